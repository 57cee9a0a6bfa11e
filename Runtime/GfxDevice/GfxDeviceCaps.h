#pragma once

// The capabilities record: one process-wide GfxDeviceCaps that the active
// back end fills when it initialises, that device creation finalises once
// the device is made (Finalize) and that is reset when the device is
// destroyed. This holds the fields the device interface itself reads; back
// ends add theirs as they come.

#include "Runtime/GfxDevice/GraphicsCapsGLES.h"

#include <cstdint>
#include <string>

// Sizes of the per-format tables: texture formats 0-61, render-texture
// formats 0-22.
enum
{
    kGfxTextureFormatCount = 62,
    kGfxRenderTextureFormatCount = 23,
};

struct GfxDeviceCaps
{
    GfxDeviceCaps();

    // The driver's description: renderer, vendor and version as the API
    // reports them, the version with "OpenGL " in front where it lacks it,
    // and the driver's own version text ("n/a" when unknown).
    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    std::string fixedVersionString;
    std::string driverVersionString;
    int32_t vendorID = 0;
    int32_t rendererID = 0;
    // 30, 40, 41 or 50: what the shaders may assume of the device.
    int32_t shaderCapsLevel = 0;
    int32_t graphicsTier = 0;
    // Channels the device can supply from its default streams; dynamic
    // batching also limits its missing-channel defaults to them.
    int32_t vertexChannelMask = 0;
    float videoMemoryMB = 0.0f;
    bool usesOpenGLTextureCoords = false;

    // The API's clip space runs from -1 to 1 in depth: projections are then
    // used as given (GfxDevice::ToApiProjection).
    bool clipDepthMinusOneToOne = false;
    // Largest render-target width or height (GfxDevice::CanCreateRenderTargetOfSize).
    int32_t maxRenderTextureSize = 0;
    // Whether vertex colours stored as Color bytes (red, green, blue, alpha)
    // are already in the order the device reads; true on every supported
    // device, so meshes never reorder colour bytes and only record this.
    bool vertexColorsInDeviceOrder = true;
    // The one integer GfxDevice::SetCapsFlag stores.
    int32_t deviceFlagValue = 0;
    // The OpenGL ES back end's context level: 1 to 4 OpenGL ES levels, 6 to
    // 13 desktop core-profile levels; 0 for any other device. It decides
    // which shader program types the device can run (GpuProgram.h).
    int32_t deviceLevel = 0;
    // A desktop context's ES compatibility: it runs OpenGL ES 2.0, 3.0 and
    // 3.1 shaders ("GL_ARB_ES2_compatibility", never detected here,
    // "GL_ARB_ES3_compatibility", "GL_ARB_ES3_1_compatibility").
    bool hasES2Compatibility = false;
    bool hasES3Compatibility = false;
    bool hasES31Compatibility = false;
    // The device renders through sRGB textures and targets (set by the Metal
    // back end, clear on OpenGL ES), so a linear colour space can be used.
    bool hasSRGBReadWrite = false;
    // Render textures can be made and bound (without them cameras with a
    // target fall back to the back buffer and the deferred paths to forward).
    bool hasRenderTextures = false;
    // The rendering paths the device can run: legacy deferred lighting and
    // deferred shading. A camera asking for one the device lacks renders
    // forward.
    bool hasDeferredLighting = false;
    bool hasDeferredShading = false;
    // Pixel-exact projections are shifted by half a texel (no device of this
    // system needs it).
    bool usesHalfTexelOffset = false;
    // The graphics tier of the running device: 0, 1 or 2 (tiers 1 to 3).
    int32_t activeTier = 0;
    // Opaque lists are sorted for state changes only, not first into depth
    // buckets, unless the camera asks for buckets (set by the OpenGL ES back
    // end: its tiled GPUs gain little from a rough front-to-back order).
    bool skipsDepthBucketSort = false;

    // Features the back ends report and their state caches read.
    int32_t maxTextureImageUnits = 0;  // combined texture units, at most 32
    int32_t maxTexUnits = 0;           // the same count, for the fixed-function view
    int32_t maxTexCoords = 0;          // likewise
    int32_t maxCubeMapSize = 0;
    int32_t maxTextureArraySlices = 0;
    int32_t maxMRTs = 0;               // colour attachments, 1-8
    int32_t maxAnisotropy = 0;
    bool hasAnisotropicFiltering = false;
    bool hasMipMaxLevel = false;
    bool hasTextureLodBias = false;
    bool hasStereo = false;
    bool has3DTextures = false;
    bool has2DArrayTextures = false;
    bool hasComputeShaders = false;
    bool hasTransformFeedback = false;
    // Skinned renderers may skin on the device (RunGpuSkinning).
    bool hasGPUSkinning = false;
    // Instanced draws (procedural draws of more than one instance), and
    // draws whose arguments the GPU reads from a buffer.
    bool hasInstancing = false;
    bool hasIndirectDraw = false;
    bool hasMultisampleRenderTargets = false;
    bool hasMultisampledRenderToTexture = false;
    bool hasBlendMinMax = false;
    bool hasSeparateAlphaBlend = false;  // separate alpha factors and operations
    bool hasBlendSubtract = false;       // subtract and reverse subtract
    // Blend factors that read the source or destination colour (source
    // colour and its inverse as source factor, destination colour and its
    // inverse as destination factor) are missing; every device of this
    // system has them.
    bool lacksColorBlendFactors = false;
    bool hasBlendLogicOps = false;       // logical blend operations (codes 5-20)
    bool hasExtendedBlendEquations = false;
    bool hasExtendedBlendEquationsCoherent = false;
    bool hasS3TC = false;
    bool hasTimerQuery = false;
    bool isDesktopLevel = false;
    bool isESLevel = false;
    bool isES2 = false;
    bool isAboveES2 = false;
    bool isCoreProfile = false;
    // The same for render textures (npotSupport below for textures).
    int32_t npotRenderTextureSupport = 0;
    bool hasDepthTextures = false;
    bool hasRenderTargetStencil = false;
    bool hasDepthStencilTextures = false;
    bool hasShadowSamplers = false;
    // The device refuses soft (filtered) shadows: lights with soft shadows
    // then draw hard ones.
    bool disablesSoftShadows = false;
    bool hasNativeShadowMaps = false;
    // Vertex components the device reads as they are: 16-bit floats, and
    // signed normalised bytes. Meshes convert channels stored otherwise to
    // Float before they upload.
    bool hasHalfFloatVertexData = false;
    bool hasByteVertexData = false;
    bool hasSparseTextures = false;
    // Bits of the copy kinds between textures and surfaces; 31 all of them.
    int32_t copyTextureSupport = 0;
    bool hasLayeredRenderTextures = false;
    // Quads are drawn as they are (no back end here has them: quad chunks of
    // the dynamic VBO are expanded to triangles).
    bool hasNativeQuads = false;
    // Buffers written a piece at a time while earlier pieces are drawn: the
    // dynamic VBO then packs its chunks into shared buffers.
    bool supportsStreamingBuffers = false;
    // Immediate-mode drawing (ImmBegin to ImmEnd) streams its batches
    // through dynamic-VBO chunks instead of its own vertex buffer.
    bool useDynamicVBOForImmediateMode = false;
    // Programs read generic vertex attributes: immediate mode's default
    // bindings then use input slots 12 to 18 instead of the classic ones.
    bool usesGenericVertexAttributes = false;

    // Per texture format (TextureFormat); the constructor marks the
    // uncompressed formats 1-9 and 13-27 supported, the back end overrides.
    bool supportsTextureFormat[kGfxTextureFormatCount] = {};
    // Per render-texture format (RenderTextureFormat): usable as a render
    // target, and as a random-write target of compute programs.
    bool supportsRenderTextureFormat[kGfxRenderTextureFormatCount] = {};
    bool supportsRandomWriteFormat[kGfxRenderTextureFormatCount] = {};

    // Render textures beyond the fields above (a new record: none of them).
    // Cube and 3D render targets; native depth-only targets of the Depth
    // format (the ShadowMap format: hasNativeShadowMaps); depth surfaces
    // sampleable as textures (hasDepthTextures) unless forbidden here;
    // mipmapped targets, except cube or 3D ones where forbidden.
    bool hasCubeRenderTextures = false;
    // Point lights' cube shadow maps hold their distances in 8-bit colour
    // (ARGB32, the distance packed into four channels) instead of a float
    // format: the OpenGL ES 2 back end, whose programs pack it so.
    bool cubeShadowMapsInARGB32 = false;
    // Spot and point lights' shadow maps are drawn with twice the light's
    // shadow bias. Native shadow maps (the ShadowMap format) are always
    // sampled bilinearly (shadowMapsAlwaysFiltered); cascaded and soft
    // shadows' native maps are otherwise bilinear unless the device keeps
    // them point sampled (noFilteredSoftShadowMaps). No back end of this
    // system sets any of the three.
    bool doublesSpotAndPointShadowBias = false;
    bool shadowMapsAlwaysFiltered = false;
    bool noFilteredSoftShadowMaps = false;
    bool has3DRenderTextures = false;
    bool hasNativeDepthRenderTexture = false;
    // The deferred G-buffer's first two targets are linear (never sRGB);
    // no back end of this system asks for it.
    bool hasLinearGBufferTargets = false;
    // Depth passes over forward objects after a deferred G-buffer draw with
    // a depth bias of 1 (no back end of this system needs it).
    bool hasDepthBiasForDepthPasses = false;
    bool forbidsDepthSampling = false;
    bool hasMipMappedRenderTextures = false;
    bool noCubeRenderTextureMips = false;
    bool noVolumeRenderTextureMips = false;
    // Anti-aliased targets: supported when hasMultisampleRenderTargets is
    // set; resolved implicitly (no separate resolve surface) when
    // hasMultisampledRenderToTexture is. Sample counts per render-texture
    // format (linear and sRGB) and per depth format: bit N set = N samples.
    uint32_t renderTextureSampleMasks[kGfxRenderTextureFormatCount] = {};
    uint32_t renderTextureSampleMasksSRGB[kGfxRenderTextureFormatCount] = {};
    uint32_t depthFormatSampleMasks[3] = {};
    // Render textures are drawn without the vertical projection flip.
    bool renderTexturesNeedNoFlip = false;
    // Clears: the device can clear part of a target (a viewport smaller than
    // it); the device wants every clear drawn as a quad.
    bool hasPartialClears = false;
    bool alwaysClearWithQuad = false;

    // The OpenGL ES back end's own block.
    GraphicsCapsGLES gles;

    // What the texture layer asks when it sizes and samples textures. A new
    // record describes a device that takes any texture: the null device.
    // Non-power-of-two textures: 0 none, 1 restricted (no mip levels), 2 full.
    int32_t npotSupport = 2;
    // Under restricted non-power-of-two support, compressed textures must
    // still be powers of two.
    bool compressedTexturesNeedPowerOfTwo = false;
    // Filtering of half-float, float and depth textures.
    bool hasHalfFloatFiltering = true;
    bool hasFloatFiltering = true;
    bool hasDepthFiltering = true;
    // Largest texture width or height.
    int32_t maxTextureSize = 16384;
    // Code that changes a texture a region at a time writes into the
    // texture's CPU-side image and applies it, instead of patching regions
    // on the device.
    bool updatesTexturesThroughImage = false;

    // Back to the values of a new record.
    void Reset() { *this = GfxDeviceCaps(); }
    // Called once the device is created and its back end has filled the
    // record: invokes the engine's capabilities-ready callback list
    // (kSubsystemEventGraphicsCapsReady of the engine event table).
    void Finalize();
};

GfxDeviceCaps& GetGraphicsCapabilities();
