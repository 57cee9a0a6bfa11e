/*
 * Turns small engine integers into GL constants by indexing arrays, with a fallback for an index
 * outside the array. Formats take two steps: a map turns the engine format into a row number,
 * moved to its sRGB twin if asked, and the row then selects a description whose swizzle number
 * indexes a further table. Fill writes the member tables that the const getters read, so it has to
 * run before them. The static getters read constant arrays and work without an object. No GL call
 * is made here; support is judged purely from the capabilities and the level passed to Fill.
 */
#include "Runtime/GfxDevice/opengles/EnumTranslationGLES.h"

#include "Runtime/GfxDevice/GfxDeviceCaps.h"

#include <cstring>

namespace
{
// Takes the array by reference, so passing a pointer fails to compile instead of giving a wrong
// count. The result is int to keep comparisons with an int index signed: compared with a size_t,
// an index of -1 would turn into a huge number.
template <typename T, size_t N>
constexpr int CountOf(const T (&)[N])
{
    return static_cast<int>(N);
}

// The position is the engine texture format and the value a row of m_Formats. Several formats may
// share a row, as 6 and 20 both give 25, so a row cannot be turned back into its engine format.
// Positions holding 0 lead to the all-zero row. Rows named here are the linear ones;
// GetTextureFormatRow adds the sRGB step.
const FormatIndexGLES kTextureFormatRows[kGLTextureFormatCount] = {
    0, 13, 18, 1, 3, 9, 25, 15, 5, 14,       // 0-9
    34, 36, 38, 17, 7, 19, 20, 21, 22, 23,   // 10-19
    25, 0, 0, 24, 0, 0, 0, 0, 0, 0,          // 20-29
    40, 44, 42, 46, 50, 48, 49, 0, 0, 0,     // 30-39
    0, 58, 59, 60, 61, 52, 54, 56, 62, 64,   // 40-49
    66, 68, 70, 72, 62, 64, 66, 68, 70, 72,  // 50-59
    0, 0,                                    // 60-61
};

// Two values stand for "nothing usable" here: 0 is a real row whose description is all zero, while
// -1, at position 21, is no row at all. A caller that tests for -1 alone still has to expect row
// 0, for instance for format 1.
const FormatIndexGLES kRenderTextureFormatRows[kGLRenderTextureFormatCount] = {
    3, 0, 21, 0, 15, 17, 16, 0, 11, 0, 0, 25, 23, 20, 22, 19, 12, 29, 28, 27, 7, -1, 26,
};

const FormatIndexGLES kDepthFormatRows[kGLDepthFormatCount] = {0, 30, 31};

// The order must match GLBufferTargetGLES, because the enum value is used directly as the
// position; inserting an entry in one of the two shifts all later targets.
const GLenum kBufferTargets[kGLBufferTargetCount] = {
    GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER,          GL_COPY_WRITE_BUFFER,    GL_COPY_READ_BUFFER,
    GL_PIXEL_PACK_BUFFER,    GL_PIXEL_UNPACK_BUFFER,   GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER,
    GL_PARAMETER_BUFFER_ARB, GL_QUERY_BUFFER,          GL_UNIFORM_BUFFER,       GL_TRANSFORM_FEEDBACK_BUFFER,
    GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER,
};

// Ordered as GLObjectKindGLES. The names mix _OBJECT_EXT values with plain ones such as GL_TEXTURE
// and GL_SAMPLER because the debug label extension reuses the existing enum where GL already had
// one for the object kind.
const GLenum kLabelNamespaces[kGLLabelNamespaceCount] = {
    GL_BUFFER_OBJECT_EXT, GL_SHADER_OBJECT_EXT, GL_PROGRAM_OBJECT_EXT, GL_VERTEX_ARRAY_OBJECT_EXT,
    GL_QUERY_OBJECT_EXT,  GL_PROGRAM_PIPELINE_OBJECT_EXT, GL_TRANSFORM_FEEDBACK, GL_SAMPLER,
    GL_TEXTURE,           GL_RENDERBUFFER,      GL_FRAMEBUFFER,
};

// This array and those below without a declared size take their valid range from their
// initialiser, since LookUp deduces the length. Adding or removing an entry therefore changes
// which indexes are accepted. Positions 0 and 8 both give GL_ALWAYS.
const GLenum kCompareFunctions[] = {GL_ALWAYS, GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kStencilOperations[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const GLenum kBlendFactors[] = {GL_ZERO,      GL_ONE,          GL_DST_COLOR,          GL_SRC_COLOR,
                                GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA,
                                GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};
// Position 0 belongs to blend operation 21; GetBlendOperation subtracts that offset before it
// looks here.
const GLenum kAdvancedBlendOperations[] = {
    GL_MULTIPLY_KHR,  GL_SCREEN_KHR,     GL_OVERLAY_KHR,    GL_DARKEN_KHR,         GL_LIGHTEN_KHR,
    GL_COLORDODGE_KHR, GL_COLORBURN_KHR, GL_HARDLIGHT_KHR,  GL_SOFTLIGHT_KHR,      GL_DIFFERENCE_KHR,
    GL_EXCLUSION_KHR, GL_HSL_HUE_KHR,    GL_HSL_SATURATION_KHR, GL_HSL_COLOR_KHR, GL_HSL_LUMINOSITY_KHR,
};
const GLenum kShaderStages[] = {GL_VERTEX_SHADER,   GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,     GL_COMPUTE_SHADER};
// Runs parallel to kShaderStages, so a stage added or moved there needs the same change here.
const char* const kShaderStageNames[] = {"vertex shader",              "tessellation control shader",
                                         "tessellation evaluation shader", "geometry evaluation shader",
                                         "fragment evaluation shader", "compute evaluation shader"};
// The unsupported entry at position 2 holds the place of quads. Removing it would shift lines from
// 3 to 2 and break the topologies after it.
const GLenum kTopologies[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, kGLUnsupportedEnum, GL_LINES, GL_LINE_STRIP, GL_POINTS};
// From position 3 on, the colour attachment is the index minus 3, so 10 gives
// GL_COLOR_ATTACHMENT7. Position 1 is kept as a placeholder with no GL value.
const GLenum kReadBuffers[] = {GL_NONE,
                               kGLUnsupportedEnum,
                               GL_BACK,
                               GL_COLOR_ATTACHMENT0,
                               GL_COLOR_ATTACHMENT1,
                               GL_COLOR_ATTACHMENT2,
                               GL_COLOR_ATTACHMENT3,
                               GL_COLOR_ATTACHMENT4,
                               GL_COLOR_ATTACHMENT5,
                               GL_COLOR_ATTACHMENT6,
                               GL_COLOR_ATTACHMENT7};
const GLenum kMinFilters[] = {GL_NEAREST, GL_LINEAR, kGLUnsupportedEnum};
const GLenum kMinFiltersMipmapped[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
// Magnification never reads mipmaps, so trilinear falls back to GL_LINEAR here, unlike in
// kMinFilters, where position 2 is unsupported.
const GLenum kMagFilters[] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
const GLenum kWrapModes[] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
const GLbitfield kBlitMasks[] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                 GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
const GLenum kSRGBDecode[] = {GL_DECODE_EXT, GL_SKIP_DECODE_EXT};
// The position is an engine index, not the bit number of the GL flag, so the order cannot be
// derived from the GL values.
const GLbitfield kMemoryBarriers[] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT,    GL_UNIFORM_BARRIER_BIT,
    GL_TEXTURE_FETCH_BARRIER_BIT,       GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT,
    GL_PIXEL_BUFFER_BARRIER_BIT,        GL_TEXTURE_UPDATE_BARRIER_BIT,   GL_BUFFER_UPDATE_BARRIER_BIT,
    GL_FRAMEBUFFER_BARRIER_BIT,         GL_TRANSFORM_FEEDBACK_BARRIER_BIT, GL_ATOMIC_COUNTER_BARRIER_BIT,
    GL_SHADER_STORAGE_BARRIER_BIT,
};
// Ordered as GLCapabilityGLES. The same numbers serve as bits of the state cache's mask, so
// reordering this table alone would make the cache track a different capability from the one
// switched.
const GLenum kCapabilities[kGLCapabilityCount] = {
    GL_BLEND,           GL_COLOR_LOGIC_OP,       GL_CULL_FACE,
    GL_DEBUG_OUTPUT,    GL_DEBUG_OUTPUT_SYNCHRONOUS, GL_DEPTH_CLAMP,
    GL_DEPTH_TEST,      GL_DITHER,               GL_FRAMEBUFFER_SRGB,
    GL_LINE_SMOOTH,     GL_MULTISAMPLE,          GL_POLYGON_OFFSET_FILL,
    GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT, GL_POLYGON_SMOOTH,
    GL_PRIMITIVE_RESTART, GL_PRIMITIVE_RESTART_FIXED_INDEX, GL_RASTERIZER_DISCARD,
    GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_ALPHA_TO_ONE, GL_SAMPLE_COVERAGE,
    GL_SAMPLE_SHADING,  GL_SAMPLE_MASK,          GL_SCISSOR_TEST,
    GL_STENCIL_TEST,    GL_TEXTURE_CUBE_MAP_SEAMLESS, GL_PROGRAM_POINT_SIZE,
};
// Within a row, the columns say what a shader reads as R, G, B and A. Row 1 reads a one-channel
// texture as (R, 0, 0, 1), row 6 swaps red and blue, and row 7 returns the red channel as alpha
// with black colour, which alpha textures stored in GL_R8 rely on.
const GLenum kSwizzles[kGLSwizzleRowCount][4] = {
    {GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE},
    {GL_RED, GL_ZERO, GL_ZERO, GL_ONE},
    {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},
    {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},
    {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA},
    {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
    {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA},
    {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED},
    {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE},
};
// The codes are multiples of 16, which leaves bits 0-3 free for the kind and dimension in
// GetVertexAttributeDescriptor. They are not simply the index times 16: unsigned byte (2) is 48
// and byte (3) is 32.
const uint8_t kChannelFormatCodes[] = {0, 16, 48, 32, 64};

// Rows whose sRGB form is the next row.
const FormatIndexGLES kRowsWithSRGBTwin[] = {1,  3,  5,  7,  9,  34, 36, 38, 40, 42, 44,
                                             46, 50, 52, 54, 56, 62, 64, 66, 68, 70, 72};

// One entry of the reverse map from a GL internal format to a row. Several formats may name the
// same row, as GL_SRGB8_ALPHA8 and GL_SRGB_ALPHA_EXT both name 4, the sized and unsized forms of
// one format.
struct InternalFormatRow
{
    GLenum internalFormat;
    FormatIndexGLES row;
};
// Searched from the top, with the first match winning. The map does not undo Fill exactly: GL_RGB8
// fills both rows 1 and 5 but comes back as 1, so the swizzle of row 5 is lost on the way.
const InternalFormatRow kInternalFormatRows[] = {
    {GL_RGB8, 1},
    {GL_SRGB8, 2},
    {GL_SRGB8_ALPHA8, 4},
    {GL_SRGB_ALPHA_EXT, 4},
    {GL_BGRA8_EXT, 7},
    {GL_RGB10_A2, 11},
    {GL_ALPHA, 13},
    {GL_ALPHA8, 13},
    {GL_ALPHA16, 14},
    {GL_RGB565, 15},
    {GL_RGB5_A1, 16},
    {GL_RGBA4, 17},
    {GL_R16, 19},
    {GL_R16F, 19},
    {GL_RG16F, 20},
    {GL_RGBA16F, 21},
    {GL_R32F, 22},
    {GL_RG32F, 23},
    {GL_RGB32F, 24},
    {GL_RGBA32F, 25},
    {GL_R11F_G11F_B10F, 26},
    {GL_DEPTH_COMPONENT16, 30},
    {GL_DEPTH_COMPONENT16_NONLINEAR_NV, 30},
    {GL_DEPTH_COMPONENT24, 31},
    {GL_DEPTH24_STENCIL8, 31},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 34},
    {GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 35},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 36},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 37},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 38},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 39},
    {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 40},
    {GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, 41},
    {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 42},
    {GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, 43},
    {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 44},
    {GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, 45},
    {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 46},
    {GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, 47},
    {GL_ATC_RGB_AMD, 48},
    {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 49},
    {GL_ETC1_RGB8_OES, 50},
    {GL_COMPRESSED_RGB8_ETC2, 52},
    {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 54},
    {GL_COMPRESSED_RGBA8_ETC2_EAC, 56},
    {GL_COMPRESSED_R11_EAC, 58},
    {GL_COMPRESSED_SIGNED_R11_EAC, 59},
    {GL_COMPRESSED_RG11_EAC, 60},
    {GL_COMPRESSED_SIGNED_RG11_EAC, 61},
    {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 62},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, 63},
    {GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 64},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, 65},
    {GL_COMPRESSED_RGBA_ASTC_6x6_KHR, 66},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, 67},
    {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 68},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, 69},
    {GL_COMPRESSED_RGBA_ASTC_10x10_KHR, 70},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, 71},
    {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 72},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 73},
};

// Linear and sRGB forms alternate, smallest block first. Fill stores entry i in row 62 + i, which
// puts the sRGB form one row after its linear form, as GetSRGBTwin expects.
const GLenum kASTCFormats[12] = {
    GL_COMPRESSED_RGBA_ASTC_4x4_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR,
    GL_COMPRESSED_RGBA_ASTC_5x5_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR,
    GL_COMPRESSED_RGBA_ASTC_6x6_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR,
    GL_COMPRESSED_RGBA_ASTC_8x8_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR,
    GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR,
    GL_COMPRESSED_RGBA_ASTC_12x12_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR,
};

// The bounds check behind most getters. T is deduced from the table and from the fallback, and
// both must agree, which is why callers write GLbitfield(0) or uint8_t(0) where a plain 0 would be
// an int and fail to compile.
template <typename T, size_t N>
T LookUp(const T (&table)[N], int index, T fallback)
{
    return index >= 0 && index < static_cast<int>(N) ? table[index] : fallback;
}
}

// The member initialisers leave the tables at zero. Until Fill has run, an index in range
// therefore yields 0 and not kGLUnsupportedEnum, and GetRenderTextureFormatRow gives row 0 even
// for format 21.
EnumTranslationGLES::EnumTranslationGLES() = default;

// Assigns all 74 rows and every other member table, so nothing from an earlier call survives a
// second one. The capabilities must be final by then: a flag changed afterwards has no effect on
// the tables. It writes without a lock, so no other thread may be reading at that time.
void EnumTranslationGLES::Fill(const GfxDeviceCaps& caps, int level)
{
    const GraphicsCapsGLES& gles = caps.gles;
    const bool storage = gles.hasTextureStorage;
    // S carries the immutable bit into the rows that may use texture storage. Without storage it
    // is 0 and the rows keep just their other flags.
    const uint32_t S = storage ? kGLFormatImmutable : 0u;
    // Texture storage accepts sized internal formats only, so its presence forces the sized choice
    // even at level 1. Level 1 without storage is the single case that picks the unsized names
    // below.
    const bool sized = level != 1 || storage;
    const bool desktop = level >= 5;
    const bool sRGB = gles.hasSRGB;

    // 1. Framebuffer targets.
    if (gles.hasSeparateReadDrawFramebuffers)
    {
        m_FramebufferTargets[0] = GL_DRAW_FRAMEBUFFER;
        m_FramebufferTargets[1] = GL_READ_FRAMEBUFFER;
    }
    else
    {
        // With a single binding point both indexes give the same target, so binding a framebuffer
        // for reading also replaces the one for drawing.
        m_FramebufferTargets[0] = m_FramebufferTargets[1] = GL_FRAMEBUFFER;
    }

    // 2. Texture targets by dimension 2-5.
    m_TextureTargets[0] = GL_TEXTURE_2D;
    // A missing texture type is stored as the unsupported value, so GetTextureTarget needs no
    // capability check of its own. 2D and cube targets are set unconditionally.
    m_TextureTargets[1] = caps.has3DTextures ? GL_TEXTURE_3D : kGLUnsupportedEnum;
    m_TextureTargets[2] = GL_TEXTURE_CUBE_MAP;
    m_TextureTargets[3] = caps.has2DArrayTextures ? GL_TEXTURE_2D_ARRAY : kGLUnsupportedEnum;

    // 7 first: the half-float type of the format table is the vertex one.
    m_VertexChannelTypes[0] = GL_FLOAT;
    // GL_HALF_FLOAT_OES and GL_HALF_FLOAT are different numbers for the same data layout, and a
    // context accepts the one its version or extension defines. Rows 19 to 21 reuse this choice
    // through halfType.
    m_VertexChannelTypes[1] = level == 1 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    m_VertexChannelTypes[2] = GL_UNSIGNED_BYTE;
    m_VertexChannelTypes[3] = GL_BYTE;
    m_VertexChannelTypes[4] = GL_UNSIGNED_INT;
    const GLenum halfType = m_VertexChannelTypes[1];

    // 3. The GL format table.
    FormatDescGLES* f = m_Formats;
    // Replaces a whole row, with arguments in the order of the FormatDescGLES fields. The row
    // number is not checked, so it must stay below kGLFormatCount.
    auto set = [f](int row, GLenum internalFormat, GLenum externalFormat, GLenum type, uint32_t flags, int swizzle,
                   int bytes) { f[row] = FormatDescGLES{internalFormat, externalFormat, type, flags, swizzle, bytes}; };

    // Without sRGB support the sRGB rows are still filled, but with the linear format: row 2
    // becomes GL_RGB8 with GL_RGB. Asking for a twin thus always gives a described row, though
    // sampling it then performs no sRGB decoding.
    const GLenum rgbInternal = sRGB ? (sized ? GL_SRGB8 : GL_SRGB_EXT) : (sized ? GL_RGB8 : GL_RGB);
    // The unsized sRGB formats of OpenGL ES 2.0 require the external format to equal the internal
    // one, so GL_SRGB_EXT appears in both places. Sized formats take the ordinary GL_RGB.
    const GLenum rgbExternal = sRGB && !sized ? GL_SRGB_EXT : GL_RGB;
    const GLenum rgbaInternal = sRGB ? (sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT) : (sized ? GL_RGBA8 : GL_RGBA);
    const GLenum rgbaExternal = sRGB && !sized ? GL_SRGB_ALPHA_EXT : GL_RGBA;
    const bool bgraTextures = gles.textureSwizzleMode == 1;
    // Desktop GL knows BGRA just as an upload layout and stores it as GL_RGBA8. The OpenGL ES
    // extension wants BGRA as the internal format too: GL_BGRA8_EXT for texture storage, the
    // unsized GL_BGRA_EXT otherwise. In other swizzle modes the bytes are uploaded as if they were
    // RGBA.
    const GLenum bgraInternal =
        bgraTextures ? (desktop ? GL_RGBA8 : (storage ? GL_BGRA8_EXT : GL_BGRA_EXT)) : (sized ? GL_RGBA8 : GL_RGBA);
    const GLenum bgraExternal = bgraTextures ? GL_BGRA_EXT : GL_RGBA;

    set(0, 0, 0, 0, 0, 0, 0);
    set(1, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, S, 3, 3);
    set(2, rgbInternal, rgbExternal, GL_UNSIGNED_BYTE, S, 3, 3);
    set(3, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 4, 4);
    set(4, rgbaInternal, rgbaExternal, GL_UNSIGNED_BYTE, S, 4, 4);
    set(5, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, S, 5, 3);
    set(6, rgbInternal, rgbExternal, GL_UNSIGNED_BYTE, S, 5, 3);
    set(7, bgraInternal, bgraExternal, GL_UNSIGNED_BYTE, S, 6, 4);
    set(8, rgbaInternal, bgraExternal, GL_UNSIGNED_BYTE, S, 6, 4);
    set(9, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 8, 4);
    set(10, sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT, GL_RGBA, GL_UNSIGNED_BYTE, S, 8, 4);
    set(11, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, S, 4, 4);
    set(12, GL_R8, GL_RED, GL_UNSIGNED_BYTE, S, 1, 1);
    {
        // Mode 2 keeps alpha in a GL_R8 texture, as core desktop profiles have no GL_ALPHA format.
        // Swizzle row 7 then moves red back to alpha, so format and swizzle have to be changed
        // together.
        const bool swizzled = gles.textureSwizzleMode == 2;
        const uint32_t alphaFlags = (level != 1 && storage && gles.textureSwizzleMode != 0) ? kGLFormatImmutable : 0u;
        set(13, swizzled ? GL_R8 : GL_ALPHA, swizzled ? GL_RED : GL_ALPHA, GL_UNSIGNED_BYTE, alphaFlags, 7, 1);
    }
    set(14, GL_R16, GL_RED, GL_UNSIGNED_SHORT, S, 7, 2);
    set(15, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, S, 3, 2);
    set(16, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, S, 4, 2);
    set(17, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 4, 2);
    set(18, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 6, 2);
    set(19, GL_R16F, GL_RED, halfType, S | kGLFormatHalfFloat, 1, 2);
    set(20, GL_RG16F, GL_RG, halfType, S | kGLFormatHalfFloat, 2, 4);
    set(21, GL_RGBA16F, GL_RGBA, halfType, S | kGLFormatHalfFloat, 4, 8);
    set(22, GL_R32F, GL_RED, GL_FLOAT, S | kGLFormatFloat32, 1, 4);
    set(23, GL_RG32F, GL_RG, GL_FLOAT, S | kGLFormatFloat32, 2, 8);
    set(24, GL_RGB32F, GL_RGB, GL_FLOAT, S | kGLFormatFloat32, 3, 12);
    set(25, GL_RGBA32F, GL_RGBA, GL_FLOAT, S | kGLFormatFloat32, 4, 16);
    set(26, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, S, 3, 4);
    set(27, GL_R32I, GL_RED_INTEGER, GL_INT, S | kGLFormatInteger, 1, 4);
    set(28, GL_RG32I, GL_RG_INTEGER, GL_INT, S | kGLFormatInteger, 2, 8);
    set(29, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, S | kGLFormatInteger, 4, 16);
    // The nonlinear variant also has 16 bits but spreads its precision differently. It serves row
    // 30 and the last fallback of row 31; GetRowOfInternalFormat maps both variants back to 30.
    const GLenum depth16 = gles.hasDepthNonlinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    set(30, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S | kGLFormatDepth, 4, 2);
    // Row 31 takes the best depth format on offer: packed 24-bit depth with 8-bit stencil, then
    // plain 24-bit depth, then the 16-bit format of row 30. It is filled in all three cases, so
    // depth format 2 always leads to a usable description.
    if (gles.hasPackedDepthStencil)
        set(31, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, S | kGLFormatDepth | kGLFormatStencil, 4, 3);
    else if (gles.hasDepth24)
        set(31, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, S | kGLFormatDepth | kGLFormatStencil, 4, 3);
    else
        set(31, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S | kGLFormatDepth | kGLFormatStencil, 4, 3);
    set(32, GL_STENCIL_INDEX8, 0, 0, S | kGLFormatStencil, 4, 1);
    set(33, GL_COVERAGE_COMPONENT4_NV, 0, 0, S, 4, 0);

    // S3TC: no immutable storage on Vivante.
    const uint32_t X = gles.vivanteFormatWorkaround ? kGLFormatCompressed : (S | kGLFormatCompressed);
    // Where compressed sRGB is missing, the twin repeats the linear format: row 35 then equals row
    // 34. The data still loads, but the texture unit does not decode it.
    const bool srgbS3TC = gles.hasSRGBCompressed;
    set(34, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, X, 3, 8);
    set(35, srgbS3TC ? GL_COMPRESSED_SRGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, X, 3, 8);
    set(36, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, X, 4, 16);
    set(37, srgbS3TC ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, X, 4, 16);
    set(38, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, X, 4, 16);
    set(39, srgbS3TC ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, X, 4, 16);

    // Compressed rows have 0 as external format and type because the compressed upload calls take
    // none. The PVRTC, ATC and ASTC rows share this flag set.
    const uint32_t C = S | kGLFormatCompressed;
    // PVRTC has its own sRGB flag since its sRGB formats come from a separate extension. The
    // fallback to the linear format works as for S3TC.
    const bool srgbPVRTC = gles.hasPVRTCSRGB;
    set(40, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, C, 3, 32);
    set(41, srgbPVRTC ? GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT : GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, C, 3, 32);
    set(42, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, C, 3, 32);
    set(43, srgbPVRTC ? GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT : GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, C, 3, 32);
    set(44, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, C, 4, 32);
    set(45, srgbPVRTC ? GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT : GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, C, 4, 32);
    set(46, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, C, 4, 32);
    set(47, srgbPVRTC ? GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT : GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, C, 4, 32);
    set(48, GL_ATC_RGB_AMD, 0, 0, C, 3, 8);
    set(49, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, C, 4, 16);

    // Adds the ETC bit that governs small mip levels. Level 1 uses the ETC1 enum for both rows 50
    // and 51, as ETC1 has no sRGB form; higher levels name ETC2 instead, whose decoders also read
    // ETC1 data.
    const uint32_t E = S | kGLFormatCompressed | kGLFormatETCBlock;
    set(50, level == 1 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2, 0, 0, E, 3, 16);
    set(51, level == 1 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_SRGB8_ETC2, 0, 0, E, 3, 16);
    set(52, GL_COMPRESSED_RGB8_ETC2, 0, 0, E, 3, 8);
    set(53, GL_COMPRESSED_SRGB8_ETC2, 0, 0, E, 3, 8);
    set(54, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, E, 4, 8);
    set(55, GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, E, 4, 8);
    set(56, GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, E, 4, 16);
    set(57, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0, E, 4, 16);
    set(58, GL_COMPRESSED_R11_EAC, 0, 0, E, 1, 8);
    set(59, GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, E, 1, 8);
    set(60, GL_COMPRESSED_RG11_EAC, 0, 0, E, 2, 16);
    set(61, GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, E, 2, 16);
    // Fills rows 62 to 73, the end of the table. For i = 3 this writes the 5x5 sRGB format to row
    // 65, the twin of 64. An ASTC block takes 16 bytes whatever its footprint, so larger blocks
    // mean fewer bits per pixel.
    for (int i = 0; i < 12; ++i)
        set(62 + i, kASTCFormats[i], 0, 0, C, 4, 16);

    // 4-6, 8, 9: constant maps.
    std::memcpy(m_TextureFormats, kTextureFormatRows, sizeof(m_TextureFormats));
    // The byte count comes from the destination. This stays within the source because both arrays
    // are declared with the same count constant and element type; keep the two declarations tied
    // to it.
    std::memcpy(m_RenderTextureFormats, kRenderTextureFormatRows, sizeof(m_RenderTextureFormats));
    std::memcpy(m_DepthFormats, kDepthFormatRows, sizeof(m_DepthFormats));
    std::memcpy(m_BufferTargets, kBufferTargets, sizeof(m_BufferTargets));
    std::memcpy(m_LabelNamespaces, kLabelNamespaces, sizeof(m_LabelNamespaces));
}

GLenum EnumTranslationGLES::GetFramebufferTarget(int index) const
{
    return LookUp(m_FramebufferTargets, index, kGLUnsupportedEnum);
}

// Dimensions start at 2, so cube (4) reads position 2. A dimension of 0 or 1 becomes negative and
// falls out of range in LookUp.
GLenum EnumTranslationGLES::GetTextureTarget(int dimension) const
{
    return LookUp(m_TextureTargets, dimension - kGLTexDim2D, kGLUnsupportedEnum);
}

// Returns a reference into this object, valid as long as the object lives. The -1 that
// GetRenderTextureFormatRow may return is accepted and gives the all-zero row 0, so a caller who
// must tell the two apart has to test the row first.
const FormatDescGLES& EnumTranslationGLES::GetFormatDesc(FormatIndexGLES row) const
{
    return row >= 0 && row < kGLFormatCount ? m_Formats[row] : m_Formats[0];
}

// For example, format 10 gives row 34, and with sRGB row 35. A format without a twin ignores the
// request: format 1 stays at row 13 either way.
FormatIndexGLES EnumTranslationGLES::GetTextureFormatRow(int textureFormat, bool sRGB) const
{
    const FormatIndexGLES row = LookUp(m_TextureFormats, textureFormat, 0);
    return sRGB ? GetSRGBTwin(row) : row;
}

// Passes -1 through untouched, so an unknown format stays recognisable after the sRGB step. Format
// 0 gives row 3, or 4 with sRGB.
FormatIndexGLES EnumTranslationGLES::GetRenderTextureFormatRow(int renderTextureFormat, bool sRGB) const
{
    const FormatIndexGLES row = LookUp(m_RenderTextureFormats, renderTextureFormat, -1);
    return sRGB && row >= 0 ? GetSRGBTwin(row) : row;
}

FormatIndexGLES EnumTranslationGLES::GetDepthFormatRow(int depthFormat) const
{
    return LookUp(m_DepthFormats, depthFormat, 0);
}

GLenum EnumTranslationGLES::GetVertexChannelType(int channelFormat) const
{
    return LookUp(m_VertexChannelTypes, channelFormat, kGLUnsupportedEnum);
}

GLenum EnumTranslationGLES::GetBufferTarget(int targetIndex) const
{
    return LookUp(m_BufferTargets, targetIndex, kGLUnsupportedEnum);
}

GLenum EnumTranslationGLES::GetLabelNamespace(int objectKind) const
{
    return LookUp(m_LabelNamespaces, objectKind, kGLUnsupportedEnum);
}

// Leaves a row without a twin unchanged, including one that is already sRGB. Repeating the call is
// therefore harmless: 3 becomes 4, and 4 stays 4. The result depends on twins sitting next to each
// other in the format table.
FormatIndexGLES EnumTranslationGLES::GetSRGBTwin(FormatIndexGLES row)
{
    for (FormatIndexGLES withTwin : kRowsWithSRGBTwin)
    {
        if (withTwin == row)
            return row + 1;
    }
    return row;
}

FormatIndexGLES EnumTranslationGLES::GetRowOfInternalFormat(GLenum internalFormat)
{
    for (const InternalFormatRow& entry : kInternalFormatRows)
    {
        if (entry.internalFormat == internalFormat)
            return entry.row;
    }
    return 3;
}

GLenum EnumTranslationGLES::GetCompareFunction(int function) { return LookUp(kCompareFunctions, function, kGLUnsupportedEnum); }
GLenum EnumTranslationGLES::GetStencilOperation(int operation) { return LookUp(kStencilOperations, operation, kGLUnsupportedEnum); }
GLenum EnumTranslationGLES::GetBlendFactor(int factor) { return LookUp(kBlendFactors, factor, kGLUnsupportedEnum); }

// Operation 21 reads position 0 of the advanced table and 35 the last one, 14. The logical
// operations 5 to 20 turn into -16 to -1, which LookUp rejects, so they need no test of their own.
GLenum EnumTranslationGLES::GetBlendOperation(int operation)
{
    static const GLenum kBasic[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    if (operation >= 0 && operation < CountOf(kBasic))
        return kBasic[operation];
    // 5-20 are the logical operations, which OpenGL ES cannot blend with.
    return LookUp(kAdvancedBlendOperations, operation - 21, kGLUnsupportedEnum);
}

GLenum EnumTranslationGLES::GetShaderStage(int stage) { return LookUp(kShaderStages, stage, kGLUnsupportedEnum); }
const char* EnumTranslationGLES::GetShaderStageName(int stage) { return LookUp(kShaderStageNames, stage, ""); }
GLenum EnumTranslationGLES::GetTopology(int topology) { return LookUp(kTopologies, topology, kGLUnsupportedEnum); }
GLenum EnumTranslationGLES::GetReadBuffer(int buffer) { return LookUp(kReadBuffers, buffer, kGLUnsupportedEnum); }

// The two tables differ most for filter 2: GL_LINEAR_MIPMAP_LINEAR with mipmaps, unsupported
// without.
GLenum EnumTranslationGLES::GetMinFilter(int filter, bool hasMipmaps)
{
    return hasMipmaps ? LookUp(kMinFiltersMipmapped, filter, kGLUnsupportedEnum)
                      : LookUp(kMinFilters, filter, kGLUnsupportedEnum);
}

GLenum EnumTranslationGLES::GetMagFilter(int filter) { return LookUp(kMagFilters, filter, kGLUnsupportedEnum); }
GLenum EnumTranslationGLES::GetWrapMode(int wrap) { return LookUp(kWrapModes, wrap, kGLUnsupportedEnum); }
// Falls back to 0, not to kGLUnsupportedEnum: in a bit mask that value would read as many set
// bits, while 0 selects no buffer. GetMemoryBarrier does the same.
GLbitfield EnumTranslationGLES::GetBlitMask(int mask) { return LookUp(kBlitMasks, mask, GLbitfield(0)); }
GLenum EnumTranslationGLES::GetSRGBDecode(int decode) { return LookUp(kSRGBDecode, decode, kGLUnsupportedEnum); }
GLbitfield EnumTranslationGLES::GetMemoryBarrier(int barrier) { return LookUp(kMemoryBarriers, barrier, GLbitfield(0)); }
GLenum EnumTranslationGLES::GetCapability(int capability) { return LookUp(kCapabilities, capability, kGLUnsupportedEnum); }

// The pointer leads to four values in static storage, so it stays valid and must not be freed. A
// row out of range gives row 0, which reads as opaque black.
const GLenum* EnumTranslationGLES::GetSwizzle(int row)
{
    return kSwizzles[row >= 0 && row < kGLSwizzleRowCount ? row : 0];
}

uint8_t EnumTranslationGLES::GetChannelFormatCode(int channelFormat)
{
    return LookUp(kChannelFormatCodes, channelFormat, uint8_t(0));
}

// Kind 1, dimension 3 and channel format 2 give 1 | 8 | 48 = 57. Inputs are masked, not checked:
// dimension 5 yields the same bits as 1, and an unknown channel format gets code 0, the same as
// float. The largest result is 3 + 12 + 64 = 79, so the cast to uint8_t loses nothing.
uint8_t EnumTranslationGLES::GetVertexAttributeDescriptor(int kind, int dimension, int channelFormat)
{
    return static_cast<uint8_t>((kind & 3) | (((dimension - 1) & 3) << 2) | GetChannelFormatCode(channelFormat));
}
