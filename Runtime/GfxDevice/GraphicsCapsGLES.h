#pragma once

// GraphicsCapsGLES: the OpenGL ES block of the capabilities record
// (GfxDeviceCaps::gles), filled once by the OpenGL ES back end's capability
// detection and read by the rest of that back end. Plain data, zeroed by its
// constructor: a field the detection does not set stays 0 or false. GL enum
// values are held as plain integers, so no GL header is needed here.
//
// Context levels (contextLevel): 1 OpenGL ES 2.0, 2 OpenGL ES 3.0, 3 OpenGL
// ES 3.1, 4 OpenGL ES 3.1 with the Android extension pack, 5 desktop OpenGL
// 2.1, 6-13 desktop OpenGL core 3.2, 3.3, 4.0, 4.1, 4.2, 4.3, 4.4 and 4.5.

#include <cstdint>

struct GraphicsCapsGLES
{
    int32_t contextLevel = 0;
    bool forceClamped = false;          // "force-clamped" on the command line
    int32_t maxVertexAttributes = 0;    // at most 11
    int32_t maxSamples = 0;             // 1 without multisampling
    int32_t hasVertexTextures = 0;
    int32_t maxUniformBufferBindings = 0;       // at most 64
    int32_t maxTransformFeedbackBuffers = 0;    // at most 4
    int32_t maxStorageBufferBindings = 0;       // at most 24
    int32_t maxAtomicCounterBufferBindings = 0; // at most 8
    int32_t maxUniformBlockSize = 0;
    int32_t maxVertexUniformComponents = 0;
    int32_t esVersionFromString = 0;
    const char* shaderPlatformNames[10] = {};
    int32_t shaderPlatformNameCount = 0;
    int32_t backBufferFormat = 0;  // render-texture format of the default framebuffer
    // The buffer-target index every buffer binds to (unless buffers keep their
    // own targets): 2 copy-write with buffer copies, else 1 array.
    int32_t copyBufferMode = 0;
    bool isPowerVR = false;
    bool isMali = false;
    bool isAdreno = false;
    bool isTegra = false;
    bool isIntel = false;
    bool isNVIDIA = false;
    bool isAMD = false;
    bool isVivante = false;
    bool isLowEndES2Renderer = false;
    bool adrenoWorkarounds = false;
    bool powerVROrMaliWorkarounds = false;
    bool hasSRGB = false;
    bool hasSRGBDecode = false;
    bool hasSRGBCompressed = false;  // sRGB forms of the S3TC formats
    bool hasPVRTCSRGB = false;
    bool canRunES2Programs = false;
    bool canRunES3Programs = false;
    bool canRunES31Programs = false;
    bool hasProgramBinary = false;
    bool hasProgramBinaryRetrievableHint = false;
    bool hasGeometryShaders = false;
    bool hasTessellationShaders = false;
    bool hasUniformBuffers = false;
    bool hasBufferStorage = false;
    bool hasKHRDebug = false;
    bool hasDebugOutput = false;
    bool hasDebugMarkers = false;
    bool hasDebugLabel = false;  // GL_EXT_debug_label: object labels
    bool hasBlitFramebuffer = false;
    bool hasSeparateReadDrawFramebuffers = false;
    int32_t drawFramebufferTarget = 0;
    bool hasSRGBWriteControl = false;
    bool hasMultisampleBlitScaled = false;
    bool hasInvalidateFramebuffer = false;
    bool hasDrawBuffers = false;
    bool needsDrawBufferNoneForDepthOnly = false;
    bool hasDepth24 = false;
    // 0 none, 1 BGRA textures, 2 texture swizzle.
    int32_t textureSwizzleMode = 0;
    bool hasTextureStorage = false;
    bool isNonCoreLevel = false;
    bool hasMultisampleTextures = false;
    bool isNotES2 = false;
    bool hasCopyImage = false;
    bool useDesktopContext = false;
    bool hasTextureStorageES2 = false;
    bool hasSamplerObjects = false;
    bool hasMapBuffer = false;
    bool hasMapBufferRange = false;
    bool hasQueryBufferObject = false;
    bool hasCopyBuffer = false;
    bool hasIndirectParameters = false;
    bool hasClearBufferObject = false;
    bool useVertexArrayObjects = false;
    bool hasDrawIndirect = false;
    bool hasMultiDrawIndirect = false;
    bool hasDrawBaseVertex = false;
    bool hasPackedDepthStencil = false;
    bool hasStencilTexturing = false;
    bool hasFenceSync = false;
    bool usesProgramPointSize = false;
    bool rebindFramebuffersBeforeBlit = false;
    bool hasHighpFragmentFloat = false;
    bool hasShaderTextureLod = false;
    bool vivanteFormatWorkaround = false;
    bool hasTextureMaxLevel = false;
    bool maliBufferWorkaround = false;  // buffers keep their own binding targets
    bool isCoreLevel = false;
    bool hasES2Compatibility = false;  // glClearDepthf and the ES 2 read formats exist
    bool hasDisjointTimerQuery = false;
    bool useImplementationReadFormat = false;
    bool hasInternalFormatQuery2 = false;
    bool hasDirectStateAccess = false;
    bool hasDepthNonlinear = false;
    bool hasCoverageSample = false;
    bool hasRenderToMipLevels = false;
    int32_t glMajorVersion = 0;
    int32_t glMinorVersion = 0;
};
