// The texture base: identities, the sampler settings and their way to the
// device, the setters, the anisotropy controls, the global mip reduction and
// the reload of all textures, and the interfaces the layers below call.
#include "Runtime/Textures/Texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

using namespace texturetest;

namespace
{
class Textures_Texture : public TextureTest
{
protected:
    // Every double writes into the one journal of the fixture, with its label in front, so a test
    // can check the order of events across several textures.
    JournalTexture* MakeJournal(const std::string& label)
    {
        JournalTexture* texture = Make<JournalTexture>();
        texture->label = label;
        texture->journal = &journal;
        return texture;
    }

    // Spells out the whole recorded call, so a test compares all arguments at once. SamplingOf(11,
    // 2, 1, 0, 5) gives "ApplyTextureSampling(11, 2, 1, 0, 5, 0, false, 2, 0)".
    std::string SamplingOf(GfxTextureId id, int dimension, int filter, int wrap, int aniso, const char* mips = "false")
    {
        return "ApplyTextureSampling(" + std::to_string(id) + ", " + std::to_string(dimension) + ", " +
               std::to_string(filter) + ", " + std::to_string(wrap) + ", " + std::to_string(aniso) + ", 0, " + mips +
               ", 2, 0)";
    }

    std::vector<std::string> journal;
};

// A global because the invalidator is a plain function without a context argument. The test that
// uses it sets it to 0 first.
int gSpriteRebuilds = 0;
void CountSpriteRebuild()
{
    ++gSpriteRebuilds;
}

// The device's two rebuild lists, noted in a test's journal while it lives.
std::vector<std::string>* gListJournal = nullptr;
void NoteList1()
{
    gListJournal->push_back("list 1");
}
void NoteList2()
{
    gListJournal->push_back("list 2");
}
// Registers both notes for one scope. The target is a single global pointer, so two of these must
// not be alive at once.
class ScopedRebuildListNotes
{
public:
    explicit ScopedRebuildListNotes(std::vector<std::string>& journal)
    {
        // The pointer is set before the functions are registered and cleared after they are
        // unregistered, so neither can run while it is null.
        gListJournal = &journal;
        GetGfxDeviceCallbackList1().Register(&NoteList1);
        GetGfxDeviceCallbackList2().Register(&NoteList2);
    }
    ~ScopedRebuildListNotes()
    {
        GetGfxDeviceCallbackList1().Unregister(&NoteList1);
        GetGfxDeviceCallbackList2().Unregister(&NoteList2);
        gListJournal = nullptr;
    }
};
}  // namespace

// Creates a double and then a Texture2D, so consecutive identities show how many each takes: with
// the first at n, the second holds n + 1 and n + 2, three requests in all.
TEST_F(Textures_Texture, IdentitiesComeFromTheDeviceCounterAndTexture2DTakesTwo)
{
    JournalTexture* first = MakeJournal("a");
    Texture2D* second = Make<Texture2D>();
    ASSERT_GE(first->GetTextureID(), 11u) << "the counter starts at 10";
    EXPECT_EQ(second->GetTextureID(), first->GetTextureID() + 1);
    EXPECT_EQ(second->GetUnscaledIdentity(), first->GetTextureID() + 2);
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_CreateTextureId), 3);
    // The second identity is reserved from the start, but the getter falls back to the main one
    // until an unscaled texture exists.
    EXPECT_EQ(second->GetUnscaledTextureID(), second->GetTextureID()) << "no unscaled texture yet";

    // A new texture starts with the default sampler settings.
    const GLTextureSettings& settings = first->GetSettings();
    EXPECT_EQ(settings.m_FilterMode, 1);
    EXPECT_EQ(settings.m_Aniso, 1);
    EXPECT_EQ(settings.m_MipBias, 0.0f);
    EXPECT_EQ(settings.m_WrapMode, 0);
    EXPECT_EQ(first->GetTexelSizeX(), 1.0f);
    EXPECT_EQ(first->GetMipmapCount(), 1);
    EXPECT_TRUE(first->ClassQueryFlag());
    EXPECT_EQ(first->GetClassID(), kJournalTextureClassID);
    EXPECT_TRUE(ClassRegistry::IsDerivedFrom(CLASS_Texture2D, CLASS_Texture));
    EXPECT_TRUE(ClassRegistry::FindClass(CLASS_Texture)->isAbstract);

    // Clean-up gives the identity back and clears it.
    const GfxTextureId id = first->GetTextureID();
    // The identity was copied just before, since the object cannot be asked for it once deleted.
    // Comparing the full call list also shows that deletion makes no other device call.
    m_Device.ClearCalls();
    DeleteObject(first);
    EXPECT_EQ(m_Device.GetCallTexts(), (std::vector<std::string>{"FreeTextureId(" + std::to_string(id) + ")"}));
}

TEST_F(Textures_Texture, SettingsAreSixteenBytesAndEachFieldSwapsAlone)
{
    GLTextureSettings settings;
    settings.m_FilterMode = 2;
    // Four different bytes, so a missing or partial swap changes the value.
    settings.m_Aniso = 0x01020304;
    settings.m_MipBias = -0.5f;
    settings.m_WrapMode = 1;
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(settings);
    ASSERT_EQ(bytes.size(), 16u);

    // Each group of four bytes is reversed on its own. Reversing all sixteen at once would also
    // put the fields in the opposite order.
    std::vector<uint8_t> bigEndian(bytes);
    for (size_t field = 0; field < 4; ++field)
        std::reverse(bigEndian.begin() + field * 4, bigEndian.begin() + field * 4 + 4);
    // Reader 0 takes the bytes as written, reader 1 the reversed ones through the swapping reader;
    // both must end with the same values at position 16.
    for (int reader = 0; reader < 2; ++reader)
    {
        GLTextureSettings read;
        const serializetest::ReadResult result =
            reader == 0 ? serializetest::ReadBytes<BinaryReadTransfer>(bytes, read)
                        : serializetest::ReadBytes<SwappedBinaryReadTransfer>(bigEndian, read);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(result.endPosition, 16u);
        EXPECT_EQ(read.m_FilterMode, 2);
        EXPECT_EQ(read.m_Aniso, 0x01020304);
        EXPECT_EQ(read.m_MipBias, -0.5f);
        EXPECT_EQ(read.m_WrapMode, 1);
    }

    TypeTree tree;
    serializetest::BuildTypeTree(settings, tree);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "GLTextureSettings");
    const char* names[] = {"m_FilterMode", "m_Aniso", "m_MipBias", "m_WrapMode"};
    const char* types[] = {"int", "int", "float", "int"};
    int index = 0;
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next(), ++index)
    {
        // Fatal, so that an unexpected fifth field stops the test before the name and type arrays
        // are read past their end.
        ASSERT_LT(index, 4);
        EXPECT_STREQ(child.Name(), names[index]);
        EXPECT_STREQ(child.Type(), types[index]);
        EXPECT_EQ(child.GetNode()->m_ByteSize, 4);
        // No field asks for alignment, in keeping with four fields of 4 bytes making exactly 16.
        EXPECT_EQ(child.GetNode()->m_MetaFlag & kAlignBytesFlag, 0u);
    }
    // The loop alone would accept a tree with too few children; this catches it.
    EXPECT_EQ(index, 4);
}

TEST_F(Textures_Texture, AppliedAnisotropyFollowsFilterAndLimits)
{
    struct Case
    {
        int mode;
        int filter;
        int aniso;
        int applied;
    };
    // Mode 1 limits the level to 1..16 and mode 2 to 9..16, so 5 stays 5 under the first and
    // becomes 9 under the second, while 20 becomes 16 in both. Mode 0 gives 1. Filter 0 also gives
    // 1 whatever the level, and a level of 0 yields 1 even in mode 2 instead of being raised to 9.
    const Case cases[] = {
        {1, 1, 5, 5},   {2, 1, 5, 9},  {1, 1, 20, 16}, {2, 2, 20, 16},
        {0, 1, 5, 1},   {1, 0, 12, 1}, {2, 0, 12, 1},  {2, 1, 0, 1},
    };
    JournalTexture* texture = MakeJournal("t");
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " filter " + std::to_string(c.filter) + " aniso " +
                     std::to_string(c.aniso));
        // Forced, because neighbouring cases may share a mode and an unforced repeat does nothing.
        Texture::SetAnisotropicMode(c.mode, true);
        // Written straight into the settings, past the setters, so nothing reaches the device
        // until ApplySettings below.
        texture->GetSettings().m_FilterMode = c.filter;
        texture->GetSettings().m_Aniso = c.aniso;
        // Changing the mode has already re-applied this texture; those calls must not count.
        m_Device.ClearCalls();
        texture->ApplySettings();
        EXPECT_EQ(m_Device.GetCallTexts(),
                  (std::vector<std::string>{SamplingOf(texture->GetTextureID(), 2, c.filter, 0, c.applied)}));
    }
}

TEST_F(Textures_Texture, NonPowerOfTwoTexturesAreClampedUnlessTheDeviceTakesThemFully)
{
    JournalTexture* texture = MakeJournal("t");
    // One side that is not a power of two is enough; the height of 64 is one.
    texture->width = 100;
    texture->height = 64;
    // Support 0 and 1 send wrap mode 1 to the device, support 2 sends the stored 0. As 2 comes
    // last, it also shows that the clamping changed just the value sent and not the stored
    // setting.
    for (int support = 0; support <= 2; ++support)
    {
        Caps().npotSupport = support;
        m_Device.ClearCalls();
        texture->ApplySettings();
        EXPECT_EQ(m_Device.GetCallTexts()[0], SamplingOf(texture->GetTextureID(), 2, 1, support < 2 ? 1 : 0, 1))
            << support;
    }
    // A power-of-two texture keeps its wrap mode under restricted support.
    Caps().npotSupport = 1;
    texture->width = 128;
    m_Device.ClearCalls();
    texture->ApplySettings();
    EXPECT_EQ(m_Device.GetCallTexts()[0], SamplingOf(texture->GetTextureID(), 2, 1, 0, 1));
}

TEST_F(Textures_Texture, SettersApplyOnlyWhenTheValueChanges)
{
    JournalTexture* texture = MakeJournal("t");
    m_Device.ClearCalls();
    // These are the values a new texture already has, so none of the five calls is a change.
    texture->SetFilterMode(1);
    texture->SetAnisoLevel(1);
    texture->SetWrapMode(0);
    texture->SetUsageMode(0);
    texture->SetColorSpace(0);
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_ApplyTextureSampling), 0);
    EXPECT_TRUE(journal.empty());

    texture->SetFilterMode(0);
    texture->SetAnisoLevel(4);
    texture->SetWrapMode(1);
    texture->SetUsageMode(6);
    texture->SetColorSpace(1);
    // One device call for each of the five setters, with no batching between them.
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_ApplyTextureSampling), 5);
    EXPECT_EQ(texture->GetUsageMode(), 6);
    EXPECT_EQ(texture->GetStoredColorSpace(), 1);

    // The stored colour space alone never applies.
    m_Device.ClearCalls();
    texture->SetStoredColorSpace(0);
    EXPECT_EQ(texture->GetStoredColorSpace(), 0);
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_ApplyTextureSampling), 0);
}

TEST_F(Textures_Texture, AnisotropyLimitsAreLoggedButKept)
{
    LogCapture log;
    // Both limits lie outside 1..16. They are stored as given, and each gives an error of its own,
    // the minimum first.
    SetAnisoLimits(0, 32);
    int minimum = -1;
    int maximum = -1;
    GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 32);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"gUserMinAniso < 1", "gUserMaxAniso > 16"}));
    EXPECT_EQ(log.Types(), (std::vector<LogType>{LogType_Error, LogType_Error}));
}

TEST_F(Textures_Texture, AnisotropicModeSetsTheLimitsAndReappliesEveryTexture)
{
    JournalTexture* a = MakeJournal("a");
    MakeJournal("b");
    Texture2D* plain = MakeTexture2D(4, 4, kTexFormatRGBA32);
    // The Texture2D writes nothing to the journal, so its re-application shows only in the
    // device's call count.
    plain->UploadTexture(false);
    m_Device.ClearCalls();

    // Minimum and maximum, indexed by mode.
    const int expected[3][2] = {{1, 1}, {1, 16}, {9, 16}};
    // The order 2, 0, 1 makes each later unforced call a real change from the one before, and
    // leaves mode 1 set for the repeat below.
    for (int mode : {2, 0, 1})
    {
        journal.clear();
        m_Device.ClearCalls();
        Texture::SetAnisotropicMode(mode, false);
        EXPECT_EQ(Texture::GetAnisotropicMode(), mode);
        int minimum = 0;
        int maximum = 0;
        GetAnisoLimits(minimum, maximum);
        EXPECT_EQ(minimum, expected[mode][0]) << mode;
        EXPECT_EQ(maximum, expected[mode][1]) << mode;
        // Sorted because the order in which textures are visited is not part of what is tested.
        std::sort(journal.begin(), journal.end());
        EXPECT_EQ(journal, (std::vector<std::string>{"a apply", "b apply"}));
        EXPECT_EQ(m_Device.CountCalls(kGfxOp_ApplyTextureSampling), 3) << "two doubles and the Texture2D";
    }

    // The same mode again does nothing unless forced.
    journal.clear();
    m_Device.ClearCalls();
    Texture::SetAnisotropicMode(1, false);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_ApplyTextureSampling), 0);
    Texture::SetAnisotropicMode(1, true);
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_ApplyTextureSampling), 3);
    (void)a;
    (void)plain;
}

TEST_F(Textures_Texture, HalfTexturesLoseFilteringOnDevicesThatCannotFilterThem)
{
    Caps().hasHalfFloatFiltering = false;
    Texture2D* half = MakeTexture2D(4, 4, kTexFormatRGBAHalf);
    Texture2D* floats = MakeTexture2D(4, 4, kTexFormatRGBAFloat);
    Texture2D* bytes = MakeTexture2D(4, 4, kTexFormatRGBA32);
    for (Texture2D* texture : {half, floats, bytes})
        texture->ApplySettings();
    // ApplySettings lowers the stored filter itself here, unlike the wrap clamping, which touches
    // only what is sent.
    EXPECT_EQ(half->GetFilterMode(), 0);
    EXPECT_EQ(floats->GetFilterMode(), 1);
    EXPECT_EQ(bytes->GetFilterMode(), 1);

    // Float filtering has a capability of its own: the float texture kept filter 1 while just the
    // half capability was off.
    Caps().hasFloatFiltering = false;
    floats->ApplySettings();
    EXPECT_EQ(floats->GetFilterMode(), 0);

    // Render-texture formats: half filtering for 2, float for 11, and depth
    // filtering too for 1.
    GLTextureSettings settings;
    // Format 0 depends on none of the capabilities switched here, so the filter stays although
    // half and float filtering are both off.
    settings.ValidateFilterForRenderFormat(0);
    EXPECT_EQ(settings.m_FilterMode, 1);
    settings.ValidateFilterForRenderFormat(2);
    EXPECT_EQ(settings.m_FilterMode, 0);
    // Half filtering comes back on and depth filtering goes off, while float filtering is still
    // off from above. Format 11 therefore fails on float, and format 1 fails on depth although
    // half is available.
    Caps().hasHalfFloatFiltering = true;
    Caps().hasDepthFiltering = false;
    // The filter is set to 2 again before each check, since validation overwrites it with 0 and
    // the next check would otherwise prove nothing.
    settings.m_FilterMode = 2;
    settings.ValidateFilterForRenderFormat(11);
    EXPECT_EQ(settings.m_FilterMode, 0);
    settings.m_FilterMode = 2;
    settings.ValidateFilterForRenderFormat(1);
    EXPECT_EQ(settings.m_FilterMode, 0);
}

TEST_F(Textures_Texture, ConsistencyClampsFilterAndWrap)
{
    JournalTexture* texture = MakeJournal("t");
    // Filter in, wrap in, filter out, wrap out. The filter is clamped to 0..2 and the wrap mode to
    // 0..1, so 7 becomes 2 and 9 becomes 1.
    const int cases[][4] = {{-3, -1, 0, 0}, {7, 9, 2, 1}, {2, 1, 2, 1}, {0, 0, 0, 0}};
    for (const auto& c : cases)
    {
        texture->GetSettings().m_FilterMode = c[0];
        texture->GetSettings().m_WrapMode = c[1];
        texture->CheckConsistency();
        EXPECT_EQ(texture->GetFilterMode(), c[2]);
        EXPECT_EQ(texture->GetWrapMode(), c[3]);
    }
}

TEST_F(Textures_Texture, MipReductionReuploadsTexturesWithAReloadSourceOnlyOnAChange)
{
    // The invalidator is process-wide; the previous one is kept and put back at the end, so that
    // later tests do not call this counter.
    SpriteRenderDataInvalidator previous = SetSpriteRenderDataInvalidator(&CountSpriteRebuild);
    gSpriteRebuilds = 0;
    MakeJournal("a");
    JournalTexture* noSource = MakeJournal("b");
    // Two textures must stay out of the journal below: this one has no reload source, and the
    // procedural one is passed over as well.
    noSource->reloadSource = false;
    ProceduralTextureDouble* procedural = Make<ProceduralTextureDouble>();
    procedural->label = "p";
    procedural->journal = &journal;
    ScopedRebuildListNotes lists(journal);

    Texture::SetGlobalMipReduction(0, true);
    EXPECT_TRUE(journal.empty()) << "the same value re-uploads nothing";
    EXPECT_EQ(gSpriteRebuilds, 0);

    // With false the value is stored and no texture is touched. The next call uses 1, not 2,
    // because repeating the stored value would count as no change.
    Texture::SetGlobalMipReduction(2, false);
    EXPECT_EQ(Texture::GetGlobalMipReduction(), 2);
    EXPECT_TRUE(journal.empty()) << "stored without a reload";

    // After the re-upload the device's rebuild lists run (the dynamic font
    // textures start over).
    Texture::SetGlobalMipReduction(1, true);
    EXPECT_EQ(journal, (std::vector<std::string>{"a unload", "a upload", "list 1", "list 2"}));
    // One rebuild in total over both changes, not one per texture.
    EXPECT_EQ(gSpriteRebuilds, 1);
    SetSpriteRenderDataInvalidator(previous);
}

TEST_F(Textures_Texture, ReloadAllGoesByInstanceIDAndSkipsProceduralTextures)
{
    JournalTexture* first = MakeJournal("first");
    JournalTexture* second = MakeJournal("second");
    // Unlike a change of the mip reduction, ReloadAll does not ask for a reload source, so this
    // texture still appears in the journal.
    second->reloadSource = false;
    ProceduralTextureDouble* procedural = Make<ProceduralTextureDouble>();
    procedural->label = "p";
    procedural->journal = &journal;
    ASSERT_GT(first->GetInstanceID(), second->GetInstanceID()) << "run-time IDs count down";

    ScopedRebuildListNotes lists(journal);

    Texture::ReloadAll(true, true, false);
    // The texture made second has the lower ID and so comes first. Each texture is unloaded and
    // uploaded before the next one is touched, and the rebuild lists run once, after all of them.
    EXPECT_EQ(journal, (std::vector<std::string>{"second unload", "second upload", "first unload", "first upload",
                                                 "list 1", "list 2"}));
    journal.clear();
    // Unloading alone leaves the lists for the upload that follows.
    Texture::ReloadAll(true, false, true);
    // The third argument reaches each texture as the forced flag of its unload.
    EXPECT_EQ(journal, (std::vector<std::string>{"second unload forced", "first unload forced"}));
}

TEST_F(Textures_Texture, ClassStartUpInstallsTheTextureLayerForQualityScreenAndDevice)
{
    // Nothing may be installed yet, or the checks after InitializeClass would pass without it
    // doing anything.
    ASSERT_EQ(GetTextureSettingsInterface(), nullptr);
    Texture::InitializeClass();
    ASSERT_NE(GetTextureSettingsInterface(), nullptr);
    ASSERT_NE(GetScreenBlitTextureFactoryInterface(), nullptr);

    MakeJournal("a");
    // A quality level of the settings manager reaches every texture.
    QualitySettings quality(kMemBaseObject, ObjectCreationMode::CreateDefault);
    quality.m_CurrentQuality = 0;  // "Fastest": anisotropy off, half-size textures
    quality.ApplySettings();
    EXPECT_EQ(Texture::GetAnisotropicMode(), quality.GetCurrent().anisotropicTextures);
    EXPECT_EQ(Texture::GetGlobalMipReduction(), quality.GetCurrent().textureQuality);
    // Anisotropy arrives first and only re-applies the sampler settings; the mip reduction then
    // brings the unload and upload.
    EXPECT_EQ(journal, (std::vector<std::string>{"a apply", "a unload", "a upload"}));

    // A re-created graphics context uploads every texture again.
    journal.clear();
    // Reaches the textures through what InitializeClass installed; the same call after
    // CleanupClass leaves the journal empty.
    m_Device.ReloadGfxResources(GfxDevice::kReloadTextures);
    EXPECT_EQ(journal, (std::vector<std::string>{"a unload", "a upload"}));

    Texture::CleanupClass();
    EXPECT_EQ(GetTextureSettingsInterface(), nullptr);
    EXPECT_EQ(GetScreenBlitTextureFactoryInterface(), nullptr);
    journal.clear();
    m_Device.ReloadGfxResources(GfxDevice::kReloadTextures);
    EXPECT_TRUE(journal.empty());
}
