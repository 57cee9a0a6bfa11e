#pragma once

// EnumTranslationGLES: the one place where engine enums (texture and
// render-texture formats, compare functions, blend modes, topologies,
// filters, ...) become GL enums. Part of it is constant; the rest, above all
// the GL format table, is filled once at start-up from the context level and
// the capabilities, so that one engine format becomes an unsized format on
// OpenGL ES 2.0, a sized immutable format where texture storage exists, or an
// sRGB format where sRGB is supported. A value the device cannot express is
// kGLUnsupportedEnum (0xBEEFBEEF), which GL rejects as an invalid enum.
//
// Owned by GLInterfaceGLES; read-only after Fill, so any thread may read it.

#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"

#include <cstdint>

struct GfxDeviceCaps;

// A row of the GL format table.
typedef int32_t FormatIndexGLES;

enum
{
    kGLFormatCount = 74,
    kGLTextureFormatCount = 62,
    kGLRenderTextureFormatCount = 23,
    kGLDepthFormatCount = 3,
    kGLBufferTargetCount = 14,
    kGLLabelNamespaceCount = 11,
    kGLCapabilityCount = 27,
    kGLSwizzleRowCount = 9,
};

// Bits of FormatDescGLES::flags.
enum FormatFlagsGLES : uint32_t
{
    kGLFormatCompressed = 1,      // upload with the compressed entry points
    kGLFormatETCBlock = 2,        // mip levels below 4 x 4 are not allocated
    kGLFormatImmutable = 4,       // allocate with glTexStorage2D / glTexStorage3D
    kGLFormatDepth = 8,
    kGLFormatStencil = 16,
    kGLFormatFloat32 = 32,
    kGLFormatHalfFloat = 64,
    kGLFormatInteger = 128,
};

struct FormatDescGLES
{
    GLenum internalFormat;
    GLenum externalFormat;  // 0 for compressed and renderbuffer-only rows
    GLenum type;            // 0 likewise
    uint32_t flags;         // FormatFlagsGLES
    int32_t swizzleRow;     // row of the swizzle table (EnumTranslationGLES::GetSwizzle)
    int32_t blockBytes;     // bytes per pixel, or per block for compressed rows
};

// Object kinds of the label namespaces (glLabelObjectEXT).
enum GLObjectKindGLES : int32_t
{
    kGLObjectBuffer = 0,
    kGLObjectShader = 1,
    kGLObjectProgram = 2,
    kGLObjectVertexArray = 3,
    kGLObjectQuery = 4,
    kGLObjectProgramPipeline = 5,
    kGLObjectTransformFeedback = 6,
    kGLObjectSampler = 7,
    kGLObjectTexture = 8,
    kGLObjectRenderbuffer = 9,
    kGLObjectFramebuffer = 10,
};

// Buffer-target indexes (the first ten are the cached binding points).
enum GLBufferTargetGLES : int32_t
{
    kGLBufferElementArray = 0,
    kGLBufferArray = 1,
    kGLBufferCopyWrite = 2,
    kGLBufferCopyRead = 3,
    kGLBufferPixelPack = 4,
    kGLBufferPixelUnpack = 5,
    kGLBufferDispatchIndirect = 6,
    kGLBufferDrawIndirect = 7,
    kGLBufferParameter = 8,
    kGLBufferQuery = 9,
    kGLBufferUniform = 10,
    kGLBufferTransformFeedback = 11,
    kGLBufferShaderStorage = 12,
    kGLBufferAtomicCounter = 13,
};

// Capability indexes: the bits of the state cache's capability mask.
enum GLCapabilityGLES : int32_t
{
    kGLCapBlend = 0,
    kGLCapColorLogicOp = 1,
    kGLCapCullFace = 2,
    kGLCapDebugOutput = 3,
    kGLCapDebugOutputSynchronous = 4,
    kGLCapDepthClamp = 5,
    kGLCapDepthTest = 6,
    kGLCapDither = 7,
    kGLCapFramebufferSRGB = 8,
    kGLCapLineSmooth = 9,
    kGLCapMultisample = 10,
    kGLCapPolygonOffsetFill = 11,
    kGLCapPolygonOffsetLine = 12,
    kGLCapPolygonOffsetPoint = 13,
    kGLCapPolygonSmooth = 14,
    kGLCapPrimitiveRestart = 15,
    kGLCapPrimitiveRestartFixedIndex = 16,
    kGLCapRasterizerDiscard = 17,
    kGLCapSampleAlphaToCoverage = 18,
    kGLCapSampleAlphaToOne = 19,
    kGLCapSampleCoverage = 20,
    kGLCapSampleShading = 21,
    kGLCapSampleMask = 22,
    kGLCapScissorTest = 23,
    kGLCapStencilTest = 24,
    kGLCapTextureCubeMapSeamless = 25,
    kGLCapProgramPointSize = 26,
};

// Texture dimensions the texture targets are indexed by.
enum GLTextureDimensionGLES : int32_t
{
    kGLTexDim2D = 2,
    kGLTexDim3D = 3,
    kGLTexDimCube = 4,
    kGLTexDim2DArray = 5,
};

class EnumTranslationGLES
{
public:
    EnumTranslationGLES();

    // Builds the tables that depend on the device from the capabilities
    // (their OpenGL ES block among them) and the final context level.
    void Fill(const GfxDeviceCaps& caps, int contextLevel);

    // --- Filled tables ---
    // Index 0 draw, 1 read.
    GLenum GetFramebufferTarget(int index) const;
    // Dimension 2-5; anything else gives kGLUnsupportedEnum.
    GLenum GetTextureTarget(int dimension) const;
    // The row's six values; an out-of-range row gives row 0.
    const FormatDescGLES& GetFormatDesc(FormatIndexGLES row) const;
    // The texture-format map, then the sRGB twin when sRGB is asked. An
    // unknown format gives row 0.
    FormatIndexGLES GetTextureFormatRow(int textureFormat, bool sRGB) const;
    // The same for render-texture formats: -1 for format 21 (never passed)
    // and for unknown formats.
    FormatIndexGLES GetRenderTextureFormatRow(int renderTextureFormat, bool sRGB) const;
    // Depth-buffer format 0 none, 1 16-bit, 2 24-bit -> rows 0, 30, 31.
    FormatIndexGLES GetDepthFormatRow(int depthFormat) const;
    // Channel format 0-4: float, half, unsigned byte, byte, unsigned int.
    GLenum GetVertexChannelType(int channelFormat) const;
    GLenum GetBufferTarget(int targetIndex) const;
    GLenum GetLabelNamespace(int objectKind) const;

    // --- Constant tables ---
    static FormatIndexGLES GetSRGBTwin(FormatIndexGLES row);
    // A GL internal format to its row; every unknown value (GL_RGBA8 and
    // GL_R8 among them) gives row 3.
    static FormatIndexGLES GetRowOfInternalFormat(GLenum internalFormat);
    static GLenum GetCompareFunction(int function);   // 0-8
    static GLenum GetStencilOperation(int operation); // 0-7
    static GLenum GetBlendFactor(int factor);         // 0-10
    static GLenum GetBlendOperation(int operation);   // 0-35; 5-20 unsupported
    static GLenum GetShaderStage(int stage);          // 0-5
    static const char* GetShaderStageName(int stage); // 0-5, "" otherwise
    static GLenum GetTopology(int topology);          // 0-5; quads unsupported
    static GLenum GetReadBuffer(int buffer);          // 0-10
    // Filter 0 point, 1 bilinear, 2 trilinear. Without mipmaps trilinear has
    // no GL value: callers turn it into bilinear before asking.
    static GLenum GetMinFilter(int filter, bool hasMipmaps);
    static GLenum GetMagFilter(int filter);
    static GLenum GetWrapMode(int wrap);              // 0 repeat, 1 clamp
    static GLbitfield GetBlitMask(int mask);          // 0-3
    static GLenum GetSRGBDecode(int decode);          // 0 decode, 1 skip
    static GLbitfield GetMemoryBarrier(int barrier);  // 0-12
    static GLenum GetCapability(int capability);      // 0-26
    // The four swizzle sources (R, G, B, A) of a swizzle row 0-8.
    static const GLenum* GetSwizzle(int row);
    // Descriptor codes of a vertex attribute: kind 0-3 in bits 0-1,
    // (dimension - 1) in bits 2-3, the channel format's code in bits 4-6.
    static uint8_t GetVertexAttributeDescriptor(int kind, int dimension, int channelFormat);
    static uint8_t GetChannelFormatCode(int channelFormat);

private:
    GLenum m_FramebufferTargets[2] = {};
    GLenum m_TextureTargets[4] = {};
    FormatDescGLES m_Formats[kGLFormatCount] = {};
    FormatIndexGLES m_TextureFormats[kGLTextureFormatCount] = {};
    FormatIndexGLES m_RenderTextureFormats[kGLRenderTextureFormatCount] = {};
    FormatIndexGLES m_DepthFormats[kGLDepthFormatCount] = {};
    GLenum m_VertexChannelTypes[5] = {};
    GLenum m_BufferTargets[kGLBufferTargetCount] = {};
    GLenum m_LabelNamespaces[kGLLabelNamespaceCount] = {};
};
