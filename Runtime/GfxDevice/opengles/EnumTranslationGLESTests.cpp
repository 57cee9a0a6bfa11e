/*
 * Checks how the OpenGL ES translation tables turn engine indexes into GL enums, and how the
 * capabilities steer that choice. Format, target and vertex channel tables depend on the device,
 * so those tests build capabilities for a context level, override single fields, fill a fresh
 * table and read rows back. Lookups called through the class name need no filled table and are
 * compared directly with constants. Expected values are written out as literals, so renumbering a
 * row, format or index on the engine side makes these tests fail until both sides agree.
 */
#include "Runtime/GfxDevice/opengles/EnumTranslationGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Fill takes the context level as a separate argument besides the capabilities. Passing
// caps.gles.contextLevel keeps the two in agreement, so a test picks its level through the
// capabilities alone. The table comes back by value, which lets one test hold several tables
// filled from different states of the same caps object.
EnumTranslationGLES MakeTranslationTables(const GfxDeviceCaps& caps)
{
    EnumTranslationGLES tables;
    tables.Fill(caps, caps.gles.contextLevel);
    return tables;
}

// One table lookup: the inputs are the level, three capability overrides and a row, the rest is
// the expected descriptor. The initialisers are positional, so a new field must go at the end or
// be added to each case.
struct FormatRowCase
{
    const char* what;
    int level;
    bool storage;
    bool sRGB;
    // Written to textureSwizzleMode. The cases use 0, 1 and 2: mode 1 turns row 7 into a BGRA
    // format, mode 2 turns row 13 into GL_R8 read as GL_RED.
    int swizzleMode;
    FormatIndexGLES row;
    GLenum internalFormat;
    // Zero in the compressed and stencil cases, where the row names no external format.
    GLenum externalFormat;
    // Compared for equality, not as a mask, so an extra flag on a row fails the case just as a
    // lost one does.
    uint32_t flags;
};
}

TEST(GfxDeviceGLES_EnumTranslation, FormatRowsFollowLevelStorageSRGBAndSwizzleMode)
{
    // Neighbouring cases often differ in one input, which shows what that input decides. With
    // level 1, sRGB on and row 4, no storage gives GL_SRGB_ALPHA_EXT for both formats and flags 0.
    // Turning storage on gives the sized GL_SRGB8_ALPHA8 with external GL_RGBA and
    // kGLFormatImmutable, because glTexStorage2D accepts sized internal formats only.
    const FormatRowCase cases[] = {
        // OpenGL ES 2.0 without texture storage: row 3 stays sized, row 4 does not.
        {"ES2 RGBA", 1, false, false, 0, 3, GL_RGBA8, GL_RGBA, 0},
        {"ES2 RGBA twin", 1, false, false, 0, 4, GL_RGBA, GL_RGBA, 0},
        {"ES2 sRGB RGBA twin", 1, false, true, 0, 4, GL_SRGB_ALPHA_EXT, GL_SRGB_ALPHA_EXT, 0},
        {"ES2 sRGB RGB twin", 1, false, true, 0, 2, GL_SRGB_EXT, GL_SRGB_EXT, 0},
        {"ES2 storage sRGB RGBA twin", 1, true, true, 0, 4, GL_SRGB8_ALPHA8, GL_RGBA, kGLFormatImmutable},
        {"ES3 sRGB RGBA twin", 2, true, true, 2, 4, GL_SRGB8_ALPHA8, GL_RGBA, kGLFormatImmutable},
        {"ES3 no sRGB RGBA twin", 2, false, false, 2, 4, GL_RGBA8, GL_RGBA, 0},
        {"ES2 row 10", 1, false, false, 0, 10, GL_SRGB_ALPHA_EXT, GL_RGBA, 0},
        // Row 7: BGRA textures (mode 1) or plain RGBA.
        {"BGRA mode 1 with storage", 2, true, true, 1, 7, GL_BGRA8_EXT, GL_BGRA_EXT, kGLFormatImmutable},
        {"BGRA mode 1 without storage", 1, false, false, 1, 7, GL_BGRA_EXT, GL_BGRA_EXT, 0},
        {"BGRA mode 1 desktop", 9, true, true, 1, 7, GL_RGBA8, GL_BGRA_EXT, kGLFormatImmutable},
        {"BGRA mode 2", 2, true, true, 2, 7, GL_RGBA8, GL_RGBA, kGLFormatImmutable},
        {"BGRA mode 0 unsized", 1, false, false, 0, 7, GL_RGBA, GL_RGBA, 0},
        {"row 8 takes row 4 and row 7", 1, false, true, 1, 8, GL_SRGB_ALPHA_EXT, GL_BGRA_EXT, 0},
        // Row 13: alpha, or red through the swizzle.
        {"alpha with swizzle", 2, true, true, 2, 13, GL_R8, GL_RED, kGLFormatImmutable},
        {"alpha BGRA mode", 2, true, true, 1, 13, GL_ALPHA, GL_ALPHA, kGLFormatImmutable},
        {"alpha without swizzle", 2, true, true, 0, 13, GL_ALPHA, GL_ALPHA, 0},
        {"alpha on ES2", 1, true, false, 2, 13, GL_R8, GL_RED, 0},
        // ETC: level 1 uses ETC1 for rows 50 and 51.
        {"ETC1", 1, false, false, 0, 50, GL_ETC1_RGB8_OES, 0, kGLFormatCompressed | kGLFormatETCBlock},
        {"ETC1 sRGB", 1, false, false, 0, 51, GL_ETC1_RGB8_OES, 0, kGLFormatCompressed | kGLFormatETCBlock},
        {"ETC2", 2, true, true, 2, 50, GL_COMPRESSED_RGB8_ETC2, 0, 7},
        {"ETC2 sRGB", 2, true, true, 2, 51, GL_COMPRESSED_SRGB8_ETC2, 0, 7},
        {"half float", 2, true, true, 2, 21, GL_RGBA16F, GL_RGBA, kGLFormatImmutable | kGLFormatHalfFloat},
        {"integer", 2, true, true, 2, 29, GL_RGBA32I, GL_RGBA_INTEGER, kGLFormatImmutable | kGLFormatInteger},
        {"stencil", 2, true, true, 2, 32, GL_STENCIL_INDEX8, 0, kGLFormatImmutable | kGLFormatStencil},
    };
    for (const FormatRowCase& c : cases)
    {
        // The level's defaults come first and the three overrides after them. The other way round,
        // the fresh capabilities would wipe the values of the case.
        GfxDeviceCaps caps = glestest::MakeCapsForLevel(c.level);
        caps.gles.hasTextureStorage = c.storage;
        caps.gles.hasSRGB = c.sRGB;
        caps.gles.textureSwizzleMode = c.swizzleMode;
        const EnumTranslationGLES tables = MakeTranslationTables(caps);
        const FormatDescGLES& desc = tables.GetFormatDesc(c.row);
        // The case name is streamed into each check because they all share these lines; without it
        // a failure would not tell which row and capabilities were in play.
        EXPECT_EQ(c.internalFormat, desc.internalFormat) << c.what;
        EXPECT_EQ(c.externalFormat, desc.externalFormat) << c.what;
        EXPECT_EQ(c.flags, desc.flags) << c.what;
    }
}

TEST(GfxDeviceGLES_EnumTranslation, DepthHalfFloatCompressedAndVendorRows)
{
    // Starts from the poorest depth support: no packed depth-stencil and no 24-bit depth, only the
    // nonlinear 16-bit format. Rows 30 and 31 must then both fall back to that format.
    GfxDeviceCaps caps = glestest::MakeCapsForLevel(1);
    caps.gles.hasPackedDepthStencil = false;
    caps.gles.hasDepth24 = false;
    caps.gles.hasDepthNonlinear = true;
    EnumTranslationGLES es2 = MakeTranslationTables(caps);
    // The GL constants are plain integer literals, hence signed, while the descriptor fields are
    // GLenum. The casts keep gtest from comparing values of different signedness.
    EXPECT_EQ(static_cast<GLenum>(GL_DEPTH_COMPONENT16_NONLINEAR_NV), es2.GetFormatDesc(30).internalFormat);
    EXPECT_EQ(static_cast<GLenum>(GL_DEPTH_COMPONENT16_NONLINEAR_NV), es2.GetFormatDesc(31).internalFormat);
    EXPECT_EQ(static_cast<GLenum>(GL_UNSIGNED_SHORT), es2.GetFormatDesc(31).type);
    // The flags describe what the row stands for, not the GL format picked for it: row 31 keeps
    // both depth and stencil although its internal format here is depth only.
    EXPECT_EQ(static_cast<uint32_t>(kGLFormatDepth | kGLFormatStencil), es2.GetFormatDesc(31).flags);
    // The OES half-float enum and the core GL_HALF_FLOAT have different numeric values, so level 1
    // must answer the extension's value and level 2, checked further down, the core one.
    EXPECT_EQ(static_cast<GLenum>(GL_HALF_FLOAT_OES), es2.GetVertexChannelType(1));
    EXPECT_EQ(static_cast<GLenum>(GL_HALF_FLOAT_OES), es2.GetFormatDesc(19).type);

    // hasDepthNonlinear is still true from above, so this also proves that 24-bit depth wins over
    // the nonlinear format. The type has to change along with it, from GL_UNSIGNED_SHORT to
    // GL_UNSIGNED_INT.
    caps.gles.hasDepth24 = true;
    EnumTranslationGLES depth24 = MakeTranslationTables(caps);
    EXPECT_EQ(static_cast<GLenum>(GL_DEPTH_COMPONENT24), depth24.GetFormatDesc(31).internalFormat);
    EXPECT_EQ(static_cast<GLenum>(GL_UNSIGNED_INT), depth24.GetFormatDesc(31).type);

    // Assigning fresh capabilities drops the depth overrides made above, so the following
    // expectations rest on the level 2 defaults alone.
    caps = glestest::MakeCapsForLevel(2);
    EnumTranslationGLES es3 = MakeTranslationTables(caps);
    // Packed depth-stencil needs its three enums to match: GL accepts GL_DEPTH_STENCIL with
    // GL_UNSIGNED_INT_24_8 for this internal format, so a change to one of them calls for a look
    // at the others.
    EXPECT_EQ(static_cast<GLenum>(GL_DEPTH24_STENCIL8), es3.GetFormatDesc(31).internalFormat);
    EXPECT_EQ(static_cast<GLenum>(GL_DEPTH_STENCIL), es3.GetFormatDesc(31).externalFormat);
    EXPECT_EQ(static_cast<GLenum>(GL_UNSIGNED_INT_24_8), es3.GetFormatDesc(31).type);
    EXPECT_EQ(3, es3.GetFormatDesc(31).blockBytes);
    EXPECT_EQ(static_cast<GLenum>(GL_HALF_FLOAT), es3.GetFormatDesc(20).type);
    // ETC1-sized rows hold 16 block bytes, the ETC2 rows 8.
    EXPECT_EQ(16, es3.GetFormatDesc(50).blockBytes);
    EXPECT_EQ(16, es3.GetFormatDesc(51).blockBytes);
    EXPECT_EQ(8, es3.GetFormatDesc(52).blockBytes);
    EXPECT_EQ(8, es3.GetFormatDesc(53).blockBytes);
    // sRGB S3TC and PVRTC only where the capabilities say so.
    EXPECT_EQ(static_cast<GLenum>(GL_COMPRESSED_RGB_S3TC_DXT1_EXT), es3.GetFormatDesc(35).internalFormat);
    EXPECT_EQ(static_cast<GLenum>(GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG), es3.GetFormatDesc(47).internalFormat);
    // Fill reads the capabilities, so the change needs a new table. The two flags are separate
    // because S3TC and PVRTC get their sRGB forms from different extensions; row 35 follows the
    // first and row 47 the second.
    caps.gles.hasSRGBCompressed = true;
    caps.gles.hasPVRTCSRGB = true;
    EnumTranslationGLES srgb = MakeTranslationTables(caps);
    EXPECT_EQ(static_cast<GLenum>(GL_COMPRESSED_SRGB_S3TC_DXT1_EXT), srgb.GetFormatDesc(35).internalFormat);
    EXPECT_EQ(static_cast<GLenum>(GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT), srgb.GetFormatDesc(47).internalFormat);
    // S3TC rows: no immutable storage on Vivante.
    EXPECT_EQ(static_cast<uint32_t>(kGLFormatImmutable | kGLFormatCompressed), srgb.GetFormatDesc(36).flags);
    // The sRGB flags stay set here, so the only difference between the srgb and vivante tables is
    // this workaround.
    caps.gles.vivanteFormatWorkaround = true;
    EnumTranslationGLES vivante = MakeTranslationTables(caps);
    // Rows 34 to 39 must all lose kGLFormatImmutable. Row 40 is checked after the loop as the
    // first row outside the range, where the flag has to stay.
    for (int row = 34; row <= 39; ++row)
        EXPECT_EQ(static_cast<uint32_t>(kGLFormatCompressed), vivante.GetFormatDesc(row).flags) << row;
    EXPECT_EQ(static_cast<uint32_t>(kGLFormatImmutable | kGLFormatCompressed), vivante.GetFormatDesc(40).flags);
    // ASTC pairs: linear then sRGB, 16 bytes per block.
    EXPECT_EQ(static_cast<GLenum>(GL_COMPRESSED_RGBA_ASTC_4x4_KHR), es3.GetFormatDesc(62).internalFormat);
    // Rows 62 to 73 are twelve rows, that is six block sizes with two rows each; the first and
    // last row are enough to catch a shift in between. An ASTC block takes 16 bytes whatever its
    // footprint, so 12x12 answers the same size as 4x4.
    EXPECT_EQ(static_cast<GLenum>(GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR), es3.GetFormatDesc(73).internalFormat);
    EXPECT_EQ(16, es3.GetFormatDesc(73).blockBytes);
    // An out-of-range row answers row 0.
    EXPECT_EQ(0u, es3.GetFormatDesc(74).internalFormat);
    // A negative index must be caught too, not just one past the end. -1 matters because
    // GetRenderTextureFormatRow answers it for some formats.
    EXPECT_EQ(0u, es3.GetFormatDesc(-1).internalFormat);
}

TEST(GfxDeviceGLES_EnumTranslation, FormatMapsAndSRGBTwins)
{
    EnumTranslationGLES tables = MakeTranslationTables(glestest::MakeCapsForLevel(2));
    // An engine format number with the row it maps to, once for linear and once for sRGB reading.
    // Equal rows mean that the format has no separate sRGB row, as with {17, 21, 21}.
    struct MapCase
    {
        int format;
        FormatIndexGLES row;
        FormatIndexGLES sRGBRow;
    };
    // Formats without a row answer 0, among them -1 and the values past the end. Several formats
    // may share a row: 48 and 54 both give 62 or 63, and 53 and 59 both give 72 or 73, so a row
    // cannot be turned back into one format.
    const MapCase textureCases[] = {
        {0, 0, 0},    {1, 13, 13},  {3, 1, 2},    {4, 3, 4},    {5, 9, 10},   {10, 34, 35}, {14, 7, 8},
        {17, 21, 21}, {21, 0, 0},   {23, 24, 24}, {30, 40, 41}, {34, 50, 51}, {45, 52, 53}, {48, 62, 63},
        {53, 72, 73}, {54, 62, 63}, {59, 72, 73}, {61, 0, 0},   {62, 0, 0},   {-1, 0, 0},
    };
    for (const MapCase& c : textureCases)
    {
        EXPECT_EQ(c.row, tables.GetTextureFormatRow(c.format, false)) << c.format;
        EXPECT_EQ(c.sRGBRow, tables.GetTextureFormatRow(c.format, true)) << c.format;
    }
    // Render texture formats have their own numbering: 0 is row 3 here but row 0 in the texture
    // map. A format without a row answers -1 here, not 0, so callers of the two maps must test for
    // different values.
    const MapCase renderCases[] = {
        {0, 3, 4}, {2, 21, 21}, {8, 11, 11}, {16, 12, 12}, {20, 7, 8}, {21, -1, -1}, {22, 26, 26}, {23, -1, -1},
    };
    for (const MapCase& c : renderCases)
    {
        EXPECT_EQ(c.row, tables.GetRenderTextureFormatRow(c.format, false)) << c.format;
        EXPECT_EQ(c.sRGBRow, tables.GetRenderTextureFormatRow(c.format, true)) << c.format;
    }
    // Depth index 0 gives row 0; 1 and 2 give rows 30 and 31, the two depth rows checked in the
    // test above.
    EXPECT_EQ(0, tables.GetDepthFormatRow(0));
    EXPECT_EQ(30, tables.GetDepthFormatRow(1));
    EXPECT_EQ(31, tables.GetDepthFormatRow(2));

    // Exactly 22 rows have a twin, the row after them.
    int twins = 0;
    // Walks the whole table instead of sampling it. The check inside fixes where a twin may sit,
    // for example 34 and 35, and the count fixes how many there are, so a pair added or dropped by
    // mistake shows up even if each single answer looks plausible.
    for (FormatIndexGLES row = 0; row < kGLFormatCount; ++row)
    {
        const FormatIndexGLES twin = EnumTranslationGLES::GetSRGBTwin(row);
        EXPECT_TRUE(twin == row || twin == row + 1) << row;
        twins += twin != row ? 1 : 0;
    }
    EXPECT_EQ(22, twins);
}

TEST(GfxDeviceGLES_EnumTranslation, InternalFormatsFromGLFindTheirRowsAndUnknownOnesRowThree)
{
    struct Case
    {
        GLenum internalFormat;
        FormatIndexGLES row;
    };
    // The lookup is not the inverse of the format table. Several GL formats share a row, such as
    // GL_R16 and GL_R16F in 19, and GL_SRGB_ALPHA_EXT answers row 4 although row 10 can hold it
    // too.
    const Case cases[] = {
        {GL_RGB8, 1},
        {GL_SRGB8, 2},
        {GL_SRGB_ALPHA_EXT, 4},
        {GL_SRGB8_ALPHA8, 4},
        {GL_BGRA8_EXT, 7},
        {GL_ALPHA8, 13},
        {GL_ALPHA16, 14},
        {GL_R16, 19},
        {GL_R16F, 19},
        {GL_DEPTH24_STENCIL8, 31},
        {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 39},
        {GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, 45},
        {GL_ETC1_RGB8_OES, 50},
        {GL_COMPRESSED_RGBA8_ETC2_EAC, 56},
        {GL_COMPRESSED_SIGNED_RG11_EAC, 61},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 73},
        // Unknown values, the plain 8-bit formats among them, are GL_RGBA8.
        {GL_RGBA8, 3},
        {GL_R8, 3},
        {GL_COMPRESSED_SRGB8_ETC2, 3},
        {0x1234, 3},
    };
    // The lookup is static, so one pass over the cases covers it for all levels. The value is
    // printed in hexadecimal, the form in which the GL headers list their enums.
    for (const Case& c : cases)
        EXPECT_EQ(c.row, EnumTranslationGLES::GetRowOfInternalFormat(c.internalFormat)) << std::hex << c.internalFormat;
}

TEST(GfxDeviceGLES_EnumTranslation, ConstantTablesAndUnsupportedValues)
{
    // Operations 5 to 20 are a hole between two supported ranges. They must answer the unsupported
    // marker, not a neighbouring enum that GL would accept silently.
    for (int operation = 5; operation <= 20; ++operation)
        EXPECT_EQ(kGLUnsupportedEnum, EnumTranslationGLES::GetBlendOperation(operation)) << operation;
    EXPECT_EQ(static_cast<GLenum>(GL_MAX), EnumTranslationGLES::GetBlendOperation(4));
    // 21 to 35 are the fifteen advanced blend modes of the KHR extension. Testing both ends and 36
    // catches a table that is shifted or one entry short.
    EXPECT_EQ(static_cast<GLenum>(GL_MULTIPLY_KHR), EnumTranslationGLES::GetBlendOperation(21));
    EXPECT_EQ(static_cast<GLenum>(GL_HSL_LUMINOSITY_KHR), EnumTranslationGLES::GetBlendOperation(35));
    EXPECT_EQ(kGLUnsupportedEnum, EnumTranslationGLES::GetBlendOperation(36));

    EXPECT_EQ(kGLUnsupportedEnum, EnumTranslationGLES::GetTopology(2));
    EXPECT_EQ(static_cast<GLenum>(GL_POINTS), EnumTranslationGLES::GetTopology(5));
    // Filter 2 blends between mip levels, so it has no minification answer without mips.
    // Magnification never uses mips in GL, and the same index gives plain GL_LINEAR there.
    EXPECT_EQ(kGLUnsupportedEnum, EnumTranslationGLES::GetMinFilter(2, false));
    EXPECT_EQ(static_cast<GLenum>(GL_LINEAR_MIPMAP_LINEAR), EnumTranslationGLES::GetMinFilter(2, true));
    EXPECT_EQ(static_cast<GLenum>(GL_LINEAR), EnumTranslationGLES::GetMagFilter(2));
    EXPECT_EQ(static_cast<GLenum>(GL_ALWAYS), EnumTranslationGLES::GetCompareFunction(0));
    EXPECT_EQ(static_cast<GLenum>(GL_GEQUAL), EnumTranslationGLES::GetCompareFunction(7));
    EXPECT_EQ(static_cast<GLenum>(GL_DECR_WRAP), EnumTranslationGLES::GetStencilOperation(7));
    EXPECT_EQ(static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA), EnumTranslationGLES::GetBlendFactor(10));
    EXPECT_EQ(kGLUnsupportedEnum, EnumTranslationGLES::GetReadBuffer(1));
    // Index 10 is attachment 7, so the attachments do not start at index 0; index 1 above has no
    // GL read buffer at all.
    EXPECT_EQ(static_cast<GLenum>(GL_COLOR_ATTACHMENT7), EnumTranslationGLES::GetReadBuffer(10));
    EXPECT_STREQ("geometry evaluation shader", EnumTranslationGLES::GetShaderStageName(3));
    EXPECT_EQ(static_cast<GLenum>(GL_COMPUTE_SHADER), EnumTranslationGLES::GetShaderStage(5));
    EXPECT_EQ(static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT), EnumTranslationGLES::GetBlitMask(3));
    EXPECT_EQ(static_cast<GLbitfield>(GL_SHADER_STORAGE_BARRIER_BIT), EnumTranslationGLES::GetMemoryBarrier(12));

    // Capability indexes 0-26.
    EXPECT_EQ(static_cast<GLenum>(GL_BLEND), EnumTranslationGLES::GetCapability(kGLCapBlend));
    EXPECT_EQ(static_cast<GLenum>(GL_CULL_FACE), EnumTranslationGLES::GetCapability(kGLCapCullFace));
    EXPECT_EQ(static_cast<GLenum>(GL_SCISSOR_TEST), EnumTranslationGLES::GetCapability(kGLCapScissorTest));
    EXPECT_EQ(static_cast<GLenum>(GL_STENCIL_TEST), EnumTranslationGLES::GetCapability(kGLCapStencilTest));
    EXPECT_EQ(static_cast<GLenum>(GL_PROGRAM_POINT_SIZE), EnumTranslationGLES::GetCapability(26));
    EXPECT_EQ(kGLUnsupportedEnum, EnumTranslationGLES::GetCapability(27));

    // Descriptor bytes: kind | (dimension - 1) << 2 | format code.
    const uint8_t codes[] = {0, 16, 48, 32, 64};
    for (int format = 0; format < 5; ++format)
        EXPECT_EQ(codes[format], EnumTranslationGLES::GetChannelFormatCode(format));
    // The arguments are kind, dimension and format. (2, 4, 2) gives 2 | 12 | 48 = 62 and (1, 2, 3)
    // gives 1 | 4 | 32 = 37. Storing the dimension minus one lets 1 to 4 fit in two bits, and (0,
    // 1, 0) comes out as 0.
    EXPECT_EQ(0, EnumTranslationGLES::GetVertexAttributeDescriptor(0, 1, 0));
    EXPECT_EQ(2 | (3 << 2) | 48, EnumTranslationGLES::GetVertexAttributeDescriptor(2, 4, 2));
    EXPECT_EQ(1 | (1 << 2) | 32, EnumTranslationGLES::GetVertexAttributeDescriptor(1, 2, 3));

    // A swizzle is four GL enums for the red, green, blue and alpha outputs. Number 5 puts blue
    // first and forces alpha to one; number 7 reads alpha from the red channel.
    const GLenum* bgr = EnumTranslationGLES::GetSwizzle(5);
    EXPECT_EQ(static_cast<GLenum>(GL_BLUE), bgr[0]);
    EXPECT_EQ(static_cast<GLenum>(GL_ONE), bgr[3]);
    EXPECT_EQ(static_cast<GLenum>(GL_RED), EnumTranslationGLES::GetSwizzle(7)[3]);
}

TEST(GfxDeviceGLES_EnumTranslation, TargetsFollowTheCapabilities)
{
    // Level 1 has a single framebuffer binding, so the draw index 0 and the read index 1 must give
    // the same target. The 3D and array dimensions answer the unsupported marker, as does index 6.
    GfxDeviceCaps caps = glestest::MakeCapsForLevel(1);
    EnumTranslationGLES es2 = MakeTranslationTables(caps);
    EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER), es2.GetFramebufferTarget(0));
    EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER), es2.GetFramebufferTarget(1));
    EXPECT_EQ(static_cast<GLenum>(GL_TEXTURE_2D), es2.GetTextureTarget(kGLTexDim2D));
    EXPECT_EQ(kGLUnsupportedEnum, es2.GetTextureTarget(kGLTexDim3D));
    EXPECT_EQ(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP), es2.GetTextureTarget(kGLTexDimCube));
    EXPECT_EQ(kGLUnsupportedEnum, es2.GetTextureTarget(kGLTexDim2DArray));
    EXPECT_EQ(kGLUnsupportedEnum, es2.GetTextureTarget(6));

    // At level 3 the draw and read targets are distinct, and the texture dimensions refused above
    // have targets.
    EnumTranslationGLES es3 = MakeTranslationTables(glestest::MakeCapsForLevel(3));
    EXPECT_EQ(static_cast<GLenum>(GL_DRAW_FRAMEBUFFER), es3.GetFramebufferTarget(0));
    EXPECT_EQ(static_cast<GLenum>(GL_READ_FRAMEBUFFER), es3.GetFramebufferTarget(1));
    EXPECT_EQ(static_cast<GLenum>(GL_TEXTURE_3D), es3.GetTextureTarget(kGLTexDim3D));
    EXPECT_EQ(static_cast<GLenum>(GL_TEXTURE_2D_ARRAY), es3.GetTextureTarget(kGLTexDim2DArray));
    EXPECT_EQ(static_cast<GLenum>(GL_PARAMETER_BUFFER_ARB), es3.GetBufferTarget(kGLBufferParameter));
    EXPECT_EQ(static_cast<GLenum>(GL_ATOMIC_COUNTER_BUFFER), es3.GetBufferTarget(kGLBufferAtomicCounter));
    // Labels use enums of their own: a program is labelled as GL_PROGRAM_OBJECT_EXT here, while a
    // framebuffer uses the same enum as its bind target.
    EXPECT_EQ(static_cast<GLenum>(GL_PROGRAM_OBJECT_EXT), es3.GetLabelNamespace(kGLObjectProgram));
    EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER), es3.GetLabelNamespace(kGLObjectFramebuffer));
}
