// RenderTexture: defaults, the format table, the stored form, Create's checks
// and surfaces, memory accounting, the setters, AwakeFromLoad's repairs,
// screen grabs and releasing.
#include "Runtime/Textures/RenderTexture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Textures/Testing/RenderTextureTestSupport.h"

using namespace rendertexturetest;

namespace
{
class Textures_RenderTexture : public RenderTextureTest
{
};

// Copies with memcpy because a byte offset carries no alignment guarantee for an int32_t. The
// caller must make sure that offset + 4 lies within the buffer, as nothing is checked here.
int32_t ReadInt32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}
}  // namespace

// Checks a newly constructed object before any setter runs, then the lookups that depend on the
// format number alone.
TEST_F(Textures_RenderTexture, ConstructorDefaultsAndFormatTable)
{
    RenderTexture* texture = Make<RenderTexture>();
    EXPECT_EQ(texture->GetWidth(), 256);
    EXPECT_EQ(texture->GetHeight(), 256);
    EXPECT_EQ(texture->GetAntiAliasing(), 1);
    EXPECT_EQ(texture->GetDepthFormat(), kDepthFormat24);
    EXPECT_EQ(texture->GetColorFormat(), kRTFormatARGB32);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    EXPECT_EQ(texture->GetWrapMode(), kTexWrapClamp);
    EXPECT_TRUE(texture->GetGenerateMips());
    EXPECT_TRUE(texture->GetFlipped());
    EXPECT_FALSE(texture->IsCreated());
    // Both texture IDs exist from construction on, before there is any surface to carry them.
    EXPECT_NE(texture->GetTextureID(), 0u);
    EXPECT_NE(texture->GetDepthTextureID(), 0u);
    EXPECT_NE(texture->GetDepthTextureID(), texture->GetTextureID()) << "two texture IDs";

    // Indexed by format number. If a format is added without an entry here, the array is filled up
    // with 0 and the byte comparison fails for it, unless its size really is 0.
    const int bytes[kRTFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4, 4};
    for (int format = 0; format < kRTFormatCount; ++format)
    {
        EXPECT_EQ(GetRenderTextureFormatBytes(format), bytes[format]) << format;
        // These four format numbers have no Metal name, and the lookup reports that with null.
        // Callers have to test for it before using the string.
        const bool none = format == 1 || format == 3 || format == 10 || format == 21;
        EXPECT_EQ(GetRenderTextureMetalFormatName(format, false) == nullptr, none) << format;
    }
    EXPECT_STREQ(GetRenderTextureMetalFormatName(kRTFormatARGB32, true), "BGRA8Unorm_sRGB");
    EXPECT_STREQ(GetRenderTextureMetalFormatName(kRTFormatDefault, false), "RGBA8Unorm");
    // Numbers just outside the table on either side give 0 bytes instead of reading past it.
    EXPECT_EQ(GetRenderTextureFormatBytes(-1), 0);
    EXPECT_EQ(GetRenderTextureFormatBytes(kRTFormatCount), 0);
    EXPECT_EQ(GetDepthBufferFormatBytes(kDepthFormat16), 2);
    EXPECT_EQ(GetDepthBufferFormatBytes(kDepthFormat24), 4);
}

// Pins down the byte layout, so a change in field order, size or alignment fails here.
// AwakeFromLoadRepairsStoredValues patches bytes at these same offsets.
TEST_F(Textures_RenderTexture, StoredFormIsTheFieldsInOrderAlignedBeforeTheSamplerSettings)
{
    // Width and height differ, and most other fields are moved off their defaults, so swapped or
    // unwritten fields show up in the byte checks.
    RenderTexture* texture = MakeTarget(33, 17);
    texture->SetAntiAliasing(4);
    texture->SetDepthFormat(kDepthFormat16);
    texture->SetColorFormat(kRTFormatRHalf);
    texture->SetGenerateMips(false);
    texture->GetSettings().m_FilterMode = 2;
    texture->GetSettings().m_Aniso = 3;
    texture->GetSettings().m_WrapMode = 1;
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*texture);
    // An empty name (4 bytes), five ints, three bools and one pad byte, then
    // the four sampler fields.
    ASSERT_EQ(bytes.size(), 4u + 20u + 4u + 16u);
    // The five ints occupy bytes 4 to 23, the bools 24 to 26, and byte 27 is padding. The sampler
    // fields start at 28, which makes 44 bytes in all.
    EXPECT_EQ(ReadInt32At(bytes, 4), 33);
    EXPECT_EQ(ReadInt32At(bytes, 8), 17);
    EXPECT_EQ(ReadInt32At(bytes, 12), 4);
    EXPECT_EQ(ReadInt32At(bytes, 16), kDepthFormat16);
    EXPECT_EQ(ReadInt32At(bytes, 20), kRTFormatRHalf);
    EXPECT_EQ(bytes[24], 0) << "m_MipMap";
    EXPECT_EQ(bytes[25], 0) << "m_GenerateMips";
    EXPECT_EQ(bytes[26], 0) << "m_SRGB";
    EXPECT_EQ(ReadInt32At(bytes, 28), 2) << "filter";
    EXPECT_EQ(ReadInt32At(bytes, 32), 3) << "aniso";
    EXPECT_EQ(ReadInt32At(bytes, 40), 1) << "wrap";

    RenderTexture* again = Make<RenderTexture>();
    const serializetest::ReadResult read = serializetest::ReadBytes<BinaryReadTransfer>(bytes, *again);
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(again->GetWidth(), 33);
    EXPECT_EQ(again->GetColorFormat(), kRTFormatRHalf);
    // Mip generation is on by default, so false can only have come from the stored bytes.
    EXPECT_FALSE(again->GetGenerateMips());
}

// Covers the two outcomes for a size above the device limit: power-of-two sizes are halved until
// they fit, others are refused.
TEST_F(Textures_RenderTexture, TooLargeSizesFailUnlessPowersOfTwoThatHalve)
{
    LogCapture log;
    // 3000 isn't a power of two, so this size can't be halved to fit and Create gives up.
    RenderTexture* wide = MakeTarget(4096, 3000);
    EXPECT_FALSE(wide->Create());
    EXPECT_FALSE(wide->IsCreated());
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"RenderTexture.Create failed: requested size is too large."}));
    EXPECT_EQ(wide->GetWidth(), 4096) << "a refused size is kept";

    RenderTexture* square = MakeTarget(4096, 4096);
    EXPECT_TRUE(square->Create());
    // Create rewrites the texture's own size, so code that computed something from the requested
    // size must read it again afterwards.
    EXPECT_EQ(square->GetWidth(), 2048) << "the stored size is halved";
    EXPECT_EQ(square->GetHeight(), 2048);
    EXPECT_EQ(square->GetColorSurface()->width, 2048);

    // A limit of 3 lies below the smallest side that halving can reach, so no size could fit. The
    // message then names the limit and not the requested size.
    Caps().maxRenderTextureSize = 3;
    log.Clear();
    EXPECT_FALSE(MakeTarget(8, 8)->Create());
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"RenderTexture.Create failed: maxRenderTextureSize(3) is too small"}));

    // Halving stops at 4 on each side.
    Caps().maxRenderTextureSize = 4;
    // The height goes 64, 32, 16, 8, 4. The width is below the minimum and is raised from 2 to 4,
    // so a side can also grow in this step.
    RenderTexture* tall = MakeTarget(2, 64);
    EXPECT_TRUE(tall->Create());
    EXPECT_EQ(tall->GetWidth(), 4);
    EXPECT_EQ(tall->GetHeight(), 4);
}

// Each case spoils one condition of an otherwise valid 64 x 64 target and expects exactly one
// message, no surface and a false result.
TEST_F(Textures_RenderTexture, CreateRefusalsLogTheirTextAndMakeNoSurface)
{
    struct Case
    {
        const char* name;
        std::function<void(RenderTexture&, GfxDeviceCaps&)> setUp;
        const char* message;
    };
    // The 0 in the format messages is the number of the default colour format, which is also the
    // index used in the capability arrays. The depth cube is refused with the same text as a
    // device without cube support, although its capability is on.
    const Case cases[] = {
        {"empty", [](RenderTexture& t, GfxDeviceCaps&) { t.SetWidth(0); },
         "RenderTexture.Create failed: width & height must be larger than 0"},
        {"cube not square", [](RenderTexture& t, GfxDeviceCaps&) { t.SetDimension(4); t.SetHeight(32); },
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"format", [](RenderTexture& t, GfxDeviceCaps& c) { c.supportsRenderTextureFormat[0] = false; },
         "RenderTexture.Create failed: format unsupported - 0."},
        {"random write", [](RenderTexture& t, GfxDeviceCaps& c) { t.SetRandomWrite(true); c.supportsRandomWriteFormat[0] = false; },
         "RenderTexture.Create failed: format unsupported for random writes - 0."},
        {"npot", [](RenderTexture& t, GfxDeviceCaps& c) { t.SetWidth(48); c.npotRenderTextureSupport = 0; },
         "RenderTexture.Create failed: non-power-of-two sizes not supported."},
        {"cube", [](RenderTexture& t, GfxDeviceCaps& c) { t.SetDimension(4); c.hasCubeRenderTextures = false; },
         "RenderTexture.Create failed: cubemap not supported."},
        {"depth cube", [](RenderTexture& t, GfxDeviceCaps&) { t.SetDimension(4); t.SetColorFormat(kRTFormatDepth); },
         "RenderTexture.Create failed: cubemap not supported."},
        {"volume", [](RenderTexture& t, GfxDeviceCaps& c) { t.SetDimension(3); c.has3DRenderTextures = false; },
         "RenderTexture.Create failed: volume texture not supported."},
        {"array", [](RenderTexture& t, GfxDeviceCaps& c) { t.SetDimension(5); c.has2DArrayTextures = false; },
         "RenderTexture.Create failed: 2DArray textures are not supported."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Restores all capabilities, so one switched off by the previous case can't cause this
        // case's refusal.
        SetRenderTextureCaps(Caps());
        // Random-write formats are checked on OpenGL ES devices only.
        m_Device.SetRendererType(kGfxRendererOpenGLES3x);
        RenderTexture* texture = MakeTarget(64, 64);
        // Runs before the log capture starts, so messages from the setters would not be counted as
        // messages from Create.
        c.setUp(*texture, Caps());
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        EXPECT_FALSE(texture->IsCreated());
        // Comparing the whole list also shows that Create stops at the first failed check and logs
        // nothing after it.
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{c.message}));
    }
    // Elsewhere a random-write target of any format is made.
    m_Device.SetRendererType(kGfxRendererMetal);
    SetRenderTextureCaps(Caps());
    // The same capability that refused the target on OpenGL ES is off here, so the renderer type
    // makes the difference.
    Caps().supportsRandomWriteFormat[0] = false;
    RenderTexture* randomWrite = MakeTarget(64, 64);
    randomWrite->SetRandomWrite(true);
    EXPECT_TRUE(randomWrite->Create());
    EXPECT_EQ(randomWrite->GetColorSurface()->flags & kGfxSurfaceRandomWrite, kGfxSurfaceRandomWrite);
    Caps().hasRenderTextures = false;
    LogCapture quiet;
    // Create is called for a target that would otherwise succeed, so its false result comes from
    // the missing support alone.
    EXPECT_FALSE(MakeTarget(64, 64)->Create()) << "no render textures: silently false";
    EXPECT_TRUE(quiet.Messages().empty());
}

// Shows which surface carries the texture's main ID in each of three arrangements: single-sampled,
// explicitly resolved and implicitly resolved.
TEST_F(Textures_RenderTexture, SurfacesCarryTheirTextureIDsFlagsAndDimension)
{
    m_Device.ClearCalls();
    RenderTexture* plain = MakeTarget(64, 32);
    plain->SetMipMap(true);
    plain->SetSRGBReadWrite(false);
    ASSERT_TRUE(plain->Create());
    GfxRenderSurface* color = plain->GetColorSurface();
    GfxRenderSurface* depth = plain->GetDepthSurface();
    EXPECT_EQ(color->textureID, plain->GetTextureID());
    // Equality, and not a test for single bits, also proves that no other flag is set, sRGB
    // included.
    EXPECT_EQ(color->flags, kGfxSurfaceMipmapped | kGfxSurfaceAutoGenerateMips);
    EXPECT_EQ(color->samples, 1);
    EXPECT_EQ(plain->GetResolveSurface(), nullptr);
    EXPECT_EQ(depth->textureID, plain->GetDepthTextureID()) << "a sampleable depth surface";
    EXPECT_TRUE(plain->IsDepthSampleable());
    // The longer side sets the number of levels: 64, 32, 16, 8, 4, 2 and 1 make 7.
    EXPECT_EQ(plain->GetMipmapCount(), 7);
    EXPECT_EQ(RenderTexture::FindOwner(color), plain);
    EXPECT_EQ(RenderTexture::FindOwner(depth), plain);
    // The dimension travels as the create flags.
    const std::vector<const RecordedGfxCall*> made = m_Device.GetCallsTo(kGfxOp_NewColorTargetSurface);
    ASSERT_EQ(made.size(), 1u);
    // The text is that of the seventh recorded argument; 2 is the 2D dimension, the value that the
    // cases of other tests use for plain targets.
    EXPECT_EQ(made[0]->arguments[6].text, "2");

    // Anti-aliased on a device that resolves explicitly: the colour surface
    // has no texture, the resolve surface takes the main ID.
    RenderTexture* smooth = MakeTarget(64, 64);
    smooth->SetAntiAliasing(4);
    ASSERT_TRUE(smooth->Create());
    // The multisampled surface isn't sampled directly here, so it has ID 0. Whoever samples the
    // texture reads the resolve surface, which is why a resolve must come first.
    EXPECT_EQ(smooth->GetColorSurface()->textureID, 0u);
    EXPECT_EQ(smooth->GetColorSurface()->samples, 4);
    ASSERT_NE(smooth->GetResolveSurface(), nullptr);
    EXPECT_EQ(smooth->GetResolveSurface()->textureID, smooth->GetTextureID());
    EXPECT_EQ(smooth->GetResolveSurface()->samples, 1);
    // The depth surface of an explicitly resolved target gets no ID either, so its depth can't be
    // sampled.
    EXPECT_EQ(smooth->GetDepthSurface()->textureID, 0u);
    EXPECT_FALSE(smooth->IsDepthSampleable());
    // The colour and depth surfaces are the ones that get bound as render targets, and GetActive
    // only looks up bound surfaces.
    EXPECT_EQ(RenderTexture::FindOwner(smooth->GetResolveSurface()), nullptr) << "resolve surfaces are not entered";

    // Implicit resolve: the main ID on the multisampled colour surface.
    Caps().hasMultisampledRenderToTexture = true;
    RenderTexture* implicit = MakeTarget(64, 64);
    implicit->SetAntiAliasing(2);
    ASSERT_TRUE(implicit->Create());
    EXPECT_EQ(implicit->GetColorSurface()->textureID, implicit->GetTextureID());
    // With no separate surface to copy into, ResolveAntiAliasedSurface returns early for this
    // texture.
    EXPECT_EQ(implicit->GetResolveSurface(), nullptr);
}

// A target whose colour format is itself a depth format needs a depth buffer to hold its contents,
// so Create supplies one and logs the change.
TEST_F(Textures_RenderTexture, DepthOnlyTargetsWithoutDepthBufferGetSixteenBits)
{
    Caps().hasNativeDepthRenderTexture = true;
    RenderTexture* texture = MakeTarget(64, 64);
    texture->SetColorFormat(kRTFormatDepth);
    texture->SetDepthFormat(kDepthFormatNone);
    LogCapture log;
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"RenderTexture.Create: Depth|ShadowMap RenderTexture requested "
                                                        "without a depth buffer. Changing to a 16 bit depth buffer."}));
    EXPECT_EQ(texture->GetDepthFormat(), kDepthFormat16);
    EXPECT_EQ(texture->GetColorSurface()->textureID, 0u);
    // A colour surface still exists, so code that fetches it gets a pointer, but it is marked as
    // having no storage.
    EXPECT_EQ(texture->GetColorSurface()->flags & kGfxSurfaceNoStorage, kGfxSurfaceNoStorage);
    // The main ID goes to the depth surface, so sampling the texture reads the depth values.
    EXPECT_EQ(texture->GetDepthSurface()->textureID, texture->GetTextureID());
    // Only the 16 bit depth buffer counts: 64 * 64 * 2 = 8192 bytes.
    EXPECT_EQ(texture->GetChargedMemorySize(), 64 * 64 * 2) << "native depth formats charge no colour bytes";

    // A shadow map forces depth comparison.
    Caps().hasNativeShadowMaps = true;
    RenderTexture* shadow = MakeTarget(64, 64);
    shadow->SetColorFormat(kRTFormatShadowMap);
    ASSERT_TRUE(shadow->Create());
    EXPECT_EQ(shadow->GetShadowSamplingMode(), 0);
    EXPECT_EQ(shadow->GetDepthSurface()->flags & kGfxSurfaceShadowMap, kGfxSurfaceShadowMap);
}

// The count actually used is the highest one that doesn't exceed the request and that both the
// colour and the depth mask allow, or 1 if there is none.
TEST_F(Textures_RenderTexture, SampleCountsFollowTheDeviceMasks)
{
    struct Case
    {
        const char* name;
        int antiAliasing;
        // Bit n of a mask stands for n samples, so 1u << 4 allows four samples and nothing else.
        uint32_t colorMask;
        uint32_t depthMask;
        int dimension;
        bool multisampling;
        int samples;
    };
    // In the first case 8 is asked and the colour mask holds only 4, so 4 is used. In the second
    // the depth mask brings it down to 2. The cube and the array end at 1 although the masks and
    // the device would allow 4.
    const Case cases[] = {
        {"8 asked, 4 allowed", 8, 1u << 4, kAllSampleCounts, 2, true, 4},
        {"depth allows 2 only", 8, kAllSampleCounts, 1u << 2, 2, true, 2},
        {"no mask", 8, 0, 0, 2, true, 1},
        {"no multisampling", 4, kAllSampleCounts, kAllSampleCounts, 2, false, 1},
        {"cube", 4, kAllSampleCounts, kAllSampleCounts, 4, true, 1},
        {"array", 4, kAllSampleCounts, kAllSampleCounts, 5, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetRenderTextureCaps(Caps());
        // Index 0 is the default colour format and kDepthFormat24 the default depth format, the
        // pair that MakeTarget leaves in place for these targets.
        Caps().renderTextureSampleMasks[0] = c.colorMask;
        Caps().depthFormatSampleMasks[kDepthFormat24] = c.depthMask;
        Caps().hasMultisampleRenderTargets = c.multisampling;
        RenderTexture* texture = MakeTarget(32, 32);
        texture->SetDimension(c.dimension);
        texture->SetAntiAliasing(c.antiAliasing);
        ASSERT_TRUE(texture->Create());
        EXPECT_EQ(texture->GetColorSurface()->samples, c.samples);
        // A resolve surface is made only when the final count is above 1; the requested count
        // doesn't matter.
        EXPECT_EQ(texture->GetResolveSurface() != nullptr, c.samples > 1);
        texture->Release();
    }
    // The sRGB mask serves sRGB targets.
    SetRenderTextureCaps(Caps());
    // The ordinary mask allows every count, so a result of 2 can only come from the sRGB mask.
    Caps().renderTextureSampleMasks[0] = kAllSampleCounts;
    Caps().renderTextureSampleMasksSRGB[0] = 1u << 2;
    // Must be in place before SetSRGBReadWrite, which refuses sRGB outside the linear colour
    // space.
    ScopedRenderTextureColorSpace linear(1);
    RenderTexture* srgb = MakeTarget(32, 32);
    srgb->SetSRGBReadWrite(true);
    srgb->SetAntiAliasing(8);
    ASSERT_TRUE(srgb->Create());
    EXPECT_EQ(srgb->GetColorSurface()->samples, 2);
    EXPECT_EQ(srgb->GetColorSurface()->flags & kGfxSurfaceSRGB, kGfxSurfaceSRGB);
}

// Covers a failure halfway through: the colour surface is already made when the depth surface
// can't be.
TEST_F(Textures_RenderTexture, MissingSurfaceFailsAndFreesWhatWasMade)
{
    // Replaces the device's depth surface creation with one that yields null, while colour
    // creation keeps working.
    m_Device.scripts.NewDepthTargetSurface = [](GfxTextureId, int, int, int, int, uint32_t, uint32_t) -> GfxRenderSurface* {
        return nullptr;
    };
    RenderTexture* texture = MakeTarget(64, 64);
    LogCapture log;
    EXPECT_FALSE(texture->Create());
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"RenderTexture.Create failed"}));
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_FreeTargetSurface), 1) << "the colour surface made is freed";
    // No bytes may stay charged for a target that wasn't created.
    EXPECT_EQ(GetRenderTextureMemory(), 0);
}

// Checks the size formula by itself, then that Create charges that amount and Release takes it
// back.
TEST_F(Textures_RenderTexture, MemoryIsAccountedIn64Bits)
{
    struct Case
    {
        int width, height, depth, color, depthFormat, dimension;
        bool mips;
        int64_t bytes;
    };
    // Four colour bytes and four depth bytes give 8 per pixel in the first case, and a cube counts
    // its colour six times. Mips add a third in integer division: 32768 + 10922 = 43690. A volume
    // multiplies colour by its 8 slices but has one depth buffer: 2048 + 512 = 2560. The last case
    // is 85899345920 bytes, which doesn't fit in 32 bits.
    const Case cases[] = {
        {64, 64, 1, kRTFormatARGB32, kDepthFormat24, 2, false, 64 * 64 * 8},
        {64, 64, 1, kRTFormatARGB32, kDepthFormatNone, 4, false, 64 * 64 * 4 * 6},
        {64, 64, 1, kRTFormatARGBHalf, kDepthFormatNone, 2, true, 64 * 64 * 8 + 64 * 64 * 8 / 3},
        {16, 16, 8, kRTFormatR8, kDepthFormat16, 3, false, 16 * 16 * 8 + 16 * 16 * 2},
        {65536, 65536, 1, kRTFormatARGBFloat, kDepthFormat24, 2, false, int64_t(65536) * 65536 * 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenderTexture::ComputeMemorySize(c.width, c.height, c.depth, c.color, c.depthFormat, c.dimension, c.mips),
                  c.bytes);

    RenderTexture* texture = MakeTarget(64, 64);
    texture->SetAntiAliasing(4);
    // Four samples multiply colour and depth alike: 4 * 64 * 64 * 8 = 131072 bytes. The size is
    // available before Create, but nothing is charged yet.
    EXPECT_EQ(texture->GetMemorySize(), 4u * 64 * 64 * 8);
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(texture->GetChargedMemorySize(), 4 * 64 * 64 * 8);
    EXPECT_EQ(GetRenderTextureMemory(), 4 * 64 * 64 * 8);
    texture->Release();
    EXPECT_EQ(GetRenderTextureMemory(), 0);
    // Release resets the texture's own charge along with the global total, so the same bytes can't
    // be subtracted twice.
    EXPECT_EQ(texture->GetChargedMemorySize(), 0);

    // Beyond INT_MAX bytes: refused before any surface is made.
    Caps().maxRenderTextureSize = 1 << 16;
    // 32768 * 32768 * 8 is 8589934592 bytes. The device limit is raised first, because otherwise
    // the size check would act before the byte check is reached.
    RenderTexture* huge = MakeTarget(32768, 32768);
    m_Device.ClearCalls();
    LogCapture log;
    EXPECT_FALSE(huge->Create());
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"RenderTexture.Create failed"}));
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_NewColorTargetSurface), 0);
}

// Properties that shape the surfaces can't change while the surfaces exist; the texture has to be
// released first.
TEST_F(Textures_RenderTexture, SettersRefuseChangesToACreatedTarget)
{
    RenderTexture* texture = MakeTarget(64, 64);
    ASSERT_TRUE(texture->Create());
    LogCapture log;
    texture->SetColorFormat(kRTFormatARGB32);  // unchanged, still refused
    texture->SetDepthFormat(kDepthFormat24);   // unchanged: silent
    texture->SetDimension(kTexDim2D);          // unchanged: silent
    texture->SetAntiAliasing(1);               // unchanged: silent
    // The new width, height and mip setting equal the old ones, yet each is logged: these setters
    // refuse without comparing values, as the one for the colour format does.
    texture->SetWidth(64);
    texture->SetHeight(64);
    texture->SetMipMap(false);
    texture->SetDepthFormat(kDepthFormat16);
    texture->SetDimension(kTexDimCube);
    texture->SetAntiAliasing(2);
    texture->SetGenerateMips(false);
    texture->SetVRUsage(1);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "Setting color format of already created render texture is not supported!",
                                  "Setting width of already created render texture is not supported!",
                                  "Setting height of already created render texture is not supported!",
                                  "Setting mipmap mode of already created render texture is not supported!",
                                  "Setting depth format of already created render texture is not supported!",
                                  "Setting dimension of already created render texture is not supported!",
                                  "Setting anti-aliasing of already created render texture is not supported!",
                                  "Setting mipmap generation of already created render texture is not supported!",
                                  "Setting VR usage of already created render texture is not supported!",
                              }));
    // The refused values must not be stored, or the fields would no longer describe the surfaces
    // that exist.
    EXPECT_EQ(texture->GetDepthFormat(), kDepthFormat24);
    EXPECT_EQ(texture->GetAntiAliasing(), 1);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
}

// Invalid values are logged and the old value stays. Further down, valid values are adjusted to
// other settings of the texture and to the device.
TEST_F(Textures_RenderTexture, SettersRejectInvalidValues)
{
    RenderTexture* texture = MakeTarget(64, 64);
    LogCapture log;
    texture->SetAntiAliasing(3);
    texture->SetDepthFormat(3);
    texture->SetDepthFormat(-1);
    // 23 is the first number past the format table and -5 lies below it, so both ends of the range
    // check are tried.
    texture->SetColorFormat(23);
    texture->SetColorFormat(-5);
    texture->SetDimension(6);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "Invalid antiAliasing value (must be 1, 2, 4 or 8)",
                                  "Invalid DepthBufferFormat!",
                                  "Invalid DepthBufferFormat!",
                                  "Invalid RenderTextureFormat!",
                                  "Invalid RenderTextureFormat!",
                                  "Setting unsupported RenderTexture dimension 6 (only 2D, Cube, 3D, 2DArray are supported)",
                              }));
    EXPECT_EQ(texture->GetAntiAliasing(), 1);
    EXPECT_EQ(texture->GetDepthFormat(), kDepthFormat24);
    EXPECT_EQ(texture->GetColorFormat(), kRTFormatARGB32);

    // Default is replaced by the device's default format; a depth format
    // turns anisotropy off.
    m_Device.scripts.PickDefaultRenderTextureFormat = [] { return (int)kRTFormatRGB565; };
    // The replacement happens in the setter, so the getter reports the concrete format and never
    // sees the default marker here.
    texture->SetColorFormat(kRTFormatDefault);
    EXPECT_EQ(texture->GetColorFormat(), kRTFormatRGB565);
    texture->SetColorFormat(kRTFormatDepth);
    EXPECT_EQ(texture->GetAnisoLevel(), 0);

    // Manual mip generation with a depth buffer is forced back on.
    log.Clear();
    // The colour format is set back first, so that the mip checks run on an ordinary colour
    // target, which still has its 24 bit depth buffer.
    texture->SetColorFormat(kRTFormatARGB32);
    texture->SetMipMap(true);
    texture->SetGenerateMips(false);
    // The value stays true, so a caller that asked for manual generation has to read it back to
    // learn that it was refused.
    EXPECT_TRUE(texture->GetGenerateMips());
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"Mipmapped RenderTextures with manual mip generation can't have depth buffer"}));

    // Mipmaps only where the device allows them.
    Caps().hasMipMappedRenderTextures = false;
    texture->SetMipMap(true);
    // The flag was already true from above, so the setter stores false here and doesn't merely
    // ignore the request.
    EXPECT_FALSE(texture->GetMipMap());

    // sRGB only in the linear colour space and not for the HDR format.
    {
        // Confined to its own block so that the gamma setting ends before the linear one begins.
        ScopedRenderTextureColorSpace gamma(0);
        texture->SetSRGBReadWrite(true);
        EXPECT_FALSE(texture->GetSRGBReadWrite());
    }
    ScopedRenderTextureColorSpace linear(1);
    texture->SetSRGBReadWrite(true);
    EXPECT_TRUE(texture->GetSRGBReadWrite());
    // Switched off before the format changes, so that the false below shows the request being
    // refused for the half-float format.
    texture->SetSRGBReadWrite(false);
    texture->SetColorFormat(kRTFormatARGBHalf);
    texture->SetSRGBReadWrite(true);
    EXPECT_FALSE(texture->GetSRGBReadWrite());
}

// Loading writes the fields directly, so AwakeFromLoad has to restore the rules that the setters
// normally keep.
TEST_F(Textures_RenderTexture, AwakeFromLoadRepairsStoredValues)
{
    RenderTexture* texture = Make<RenderTexture>();
    // Values a file may hold; the stored form bypasses the setters.
    std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*texture);
    const int32_t stored[] = {0, -3, 12, 9, 40};  // width, height, AA, depth format, colour format
    // Skips the first 4 bytes and overwrites the five consecutive ints.
    std::memcpy(bytes.data() + 4, stored, sizeof(stored));
    bytes[24] = 1;  // mip map
    bytes[40] = 0;  // repeat
    // Reading accepts the bad values without an error; nothing is repaired until AwakeFromLoad
    // runs.
    ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(bytes, *texture).failed);
    LogCapture log;
    texture->AwakeFromLoad(kAwakeFromLoadFromFile);
    // The colour format is repaired before the depth format, and only these two repairs are
    // logged. The size and the sample count are corrected silently.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Invalid RenderTextureFormat!", "Invalid DepthBufferFormat!"}));
    EXPECT_EQ(texture->GetColorFormat(), kRTFormatARGB32);
    EXPECT_EQ(texture->GetDepthFormat(), kDepthFormat24);
    // Both 0 and -3 are raised to 1, the smallest size that Create accepts.
    EXPECT_EQ(texture->GetWidth(), 1);
    EXPECT_EQ(texture->GetHeight(), 1);
    // The stored 12 isn't a valid sample count and becomes 8, the highest valid one.
    EXPECT_EQ(texture->GetAntiAliasing(), 8);
    EXPECT_EQ(texture->GetWrapMode(), kTexWrapRepeat) << "1 x 1 is a power of two";
    // AwakeFromLoad enters the texture in the live list; a later call raises the count, while
    // construction alone doesn't.
    EXPECT_EQ(RenderTexture::GetLiveCount(), 1);

    // A depth format clears mips and clamps; a cube is square; a
    // non-power-of-two size leaves repeat.
    RenderTexture* depth = Make<RenderTexture>();
    depth->SetColorFormat(kRTFormatDepth);
    depth->SetMipMap(true);
    depth->SetWrapMode(kTexWrapRepeat);
    depth->SetDimension(kTexDimCube);
    // Makes the cube non-square on purpose. The repair copies the width of 256 into the height and
    // leaves the width alone.
    depth->SetHeight(16);
    depth->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_FALSE(depth->GetMipMap());
    EXPECT_EQ(depth->GetWrapMode(), kTexWrapClamp);
    EXPECT_EQ(depth->GetHeight(), 256);
    // 48 isn't a power of two, so repeat wrapping is replaced by clamping. The 1 x 1 texture above
    // kept it.
    RenderTexture* odd = MakeTarget(48, 64);
    odd->SetWrapMode(kTexWrapRepeat);
    odd->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_EQ(odd->GetWrapMode(), kTexWrapClamp);
    EXPECT_EQ(RenderTexture::GetLiveCount(), 3);
    EXPECT_FALSE(odd->IsCreated()) << "loading creates no surfaces";
}

// The rectangle is cut against the texture's bounds before the device copies anything, and an
// offset below zero also shortens the rectangle.
TEST_F(Textures_RenderTexture, GrabScreenClipsTheRectangleToTheTexture)
{
    RenderTexture* texture = MakeTarget(64, 32);
    m_Device.ClearCalls();
    // An x of -10 becomes 0 and leaves a width of 90, which is limited to 64. A y of -4 becomes 0
    // and leaves a height of 16, which already fits.
    texture->GrabScreen(-10, -4, 100, 20);
    ASSERT_TRUE(texture->IsCreated()) << "created first";
    const std::vector<const RecordedGfxCall*> copies = m_Device.GetCallsTo(kGfxOp_CopyScreenToRenderTexture);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->arguments[1].pointer, texture->GetColorSurface());
    EXPECT_EQ(copies[0]->arguments[2].text, "0");
    EXPECT_EQ(copies[0]->arguments[3].text, "0");
    EXPECT_EQ(copies[0]->arguments[4].text, "64") << "90 limited to the width";
    EXPECT_EQ(copies[0]->arguments[5].text, "16");
    EXPECT_EQ(GetScreenCopyCount(), 1u);

    int x = 5, y = -40, w = 10, h = 100;
    // The arguments are changed in place. The y of -40 leaves a height of 60, which is cut to 32,
    // while x and the width already fit and stay.
    texture->ClipRectToSize(x, y, w, h);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 32);

    // An anti-aliased target copies into its resolve surface.
    RenderTexture* smooth = MakeTarget(16, 16);
    smooth->SetAntiAliasing(2);
    m_Device.ClearCalls();
    // This texture wasn't created beforehand either, so GrabScreen makes its surfaces first.
    smooth->GrabScreen(0, 0, 16, 16);
    ASSERT_EQ(m_Device.GetCallsTo(kGfxOp_CopyScreenToRenderTexture).size(), 1u);
    // The resolve surface is single-sampled and carries the main texture ID, so the copied pixels
    // can be sampled without a resolve.
    EXPECT_EQ(m_Device.GetCallsTo(kGfxOp_CopyScreenToRenderTexture)[0]->arguments[1].pointer,
              smooth->GetResolveSurface());
}

// A target must not stay bound once its surfaces are gone, so Release switches to the back buffer
// and logs that it had to.
TEST_F(Textures_RenderTexture, ReleasingTheActiveTargetMakesTheBackBufferCurrent)
{
    RenderTexture* texture = MakeTarget(64, 64);
    ASSERT_TRUE(RenderTexture::SetActive(texture, 0, -1, 0, 0));
    EXPECT_EQ(RenderTexture::GetActive(0), texture);
    // Saved because Release clears the texture's own pointer. Afterwards it serves only as a key
    // to compare and look up, and must not be dereferenced.
    GfxRenderSurface* color = texture->GetColorSurface();
    LogCapture log;
    texture->Release();
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Releasing render texture that is set to be RenderTexture.active!"}));
    EXPECT_EQ(m_Device.GetBoundColorSurface(0), m_Device.GetScreenColorSurface());
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    // The owner entry is gone too, so the old address no longer leads to this texture.
    EXPECT_EQ(RenderTexture::FindOwner(color), nullptr);
    ASSERT_EQ(m_Cameras.releasedSurfaces.size(), 2u) << "cameras hear of the colour and the depth surface";
    EXPECT_EQ(m_Cameras.releasedSurfaces[0], color);

    // Releasing a target that is not current logs nothing.
    ASSERT_TRUE(texture->Create());
    log.Clear();
    texture->Release();
    EXPECT_TRUE(log.Messages().empty());
}

// Covers the two ways in which targets go in bulk or for good: ReleaseAll, which leaves the
// objects alive, and destroying an object.
TEST_F(Textures_RenderTexture, ReleaseAllAndDestructionReleaseEveryTarget)
{
    RenderTexture* a = MakeTarget(16, 16);
    RenderTexture* b = MakeTarget(32, 32);
    // Puts both textures on the live list. MakeTarget alone doesn't do that.
    a->AwakeFromLoad(kAwakeFromLoadFromFile);
    b->AwakeFromLoad(kAwakeFromLoadFromFile);
    ASSERT_TRUE(a->Create());
    // Creates b and also makes it current, which would bring the message about the active target
    // if it were released while bound.
    ASSERT_TRUE(RenderTexture::SetActive(b, 0, -1, 0, 0));
    LogCapture log;
    RenderTexture::ReleaseAll();
    EXPECT_TRUE(log.Messages().empty()) << "the back buffer is current before the releases";
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(b->IsCreated());
    EXPECT_EQ(GetRenderTextureMemory(), 0);

    // The device's render-texture reload goes through the same release.
    ASSERT_TRUE(a->Create());
    // Read before the deletion, since the object can't be asked afterwards.
    const InstanceID id = a->GetInstanceID();
    DeleteObject(a);
    EXPECT_EQ(RenderTexture::GetLiveCount(), 1) << "a destroyed target leaves the list";
    // Only the destroyed texture is reported to the cameras; the ReleaseAll above reported no
    // texture, only surfaces.
    EXPECT_EQ(m_Cameras.releasedTextures, (std::vector<InstanceID>{id}));
    EXPECT_EQ(GetRenderTextureMemory(), 0);
}

// The settings must be made before Create, which turns them into device calls and surface flags.
TEST_F(Textures_RenderTexture, PoolFlagsBecomeUsageHintsAndSurfaceFlags)
{
    RenderTexture* texture = MakeTarget(32, 32);
    texture->SetName("Pooled");
    texture->SetUsageHintPending(true);
    texture->SetDepthSurfaceExtraFlag(true);
    texture->SetVRUsage(1);
    m_Device.ClearCalls();
    ASSERT_TRUE(texture->Create());
    std::vector<std::string> calls;
    for (const std::string& text : m_Device.GetCallTexts())
    {
        // With a start position of 0, rfind matches only at the beginning of the text, so this
        // keeps calls by name prefix.
        if (text.rfind("ConfigureSurface", 0) == 0 || text.rfind("LabelSurface", 0) == 0)
            calls.push_back(text);
    }
    // Both surfaces are configured before either gets its label, and the colour surface comes
    // first each time. The texture's name is passed on as the label of both.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "ConfigureSurface(surface1, 2, 4294967292)",
                         "ConfigureSurface(surface2, 2, 4294967292)",
                         "LabelSurface(surface1, \"Pooled\")",
                         "LabelSurface(surface2, \"Pooled\")",
                     }));
    EXPECT_EQ(texture->GetColorSurface()->flags & kGfxSurfaceVRUsage, kGfxSurfaceVRUsage);
    // The extra flag is checked on the depth surface, the VR flag on the colour surface.
    EXPECT_EQ(texture->GetDepthSurface()->flags & kGfxSurfaceExtraDepthFlag, kGfxSurfaceExtraDepthFlag);
    EXPECT_EQ(texture->GetAnisoLevel(), 0) << "VR targets sample without anisotropy";
}
