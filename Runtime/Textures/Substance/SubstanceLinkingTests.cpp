// Linking batches of procedural material data: pushes per prototype, the
// linked data's references and users, linked data kept in the package,
// channel layouts and format codes, constant inputs, and every refusal's
// message.
#include "Runtime/Textures/Substance/SubstanceProcessing.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Textures/Substance/Testing/SubstanceHostTestSupport.h"

using namespace substancetest;
using namespace substancehosttest;

namespace
{
// "Tiles" (the kit's sample graph) and "Plain" in one package.
std::vector<uint8_t> TwoGraphPackage()
{
    // "Tiles" has the standard inputs and two outputs, "Plain" a single input 300 and output 301.
    // The differing UIDs let a test tell which graph an entry came from.
    SubstancePackageBuilder builder;
    SubstanceGraphBuilder& tiles = builder.AddGraph("Tiles");
    tiles.AddStandardInputs(kSizeInput, 4, 7);
    tiles.AddOutput(kCheckerOutput, 0, tiles.Checker(PackColor(240, 140, 20, 255), PackColor(20, 90, 200, 255), 4));
    tiles.AddOutput(kNoiseOutput, 0, tiles.Noise(4, 1));
    SubstanceGraphBuilder& plain = builder.AddGraph("Plain");
    plain.AddInput(300, 0, "level", 0.5f);
    plain.AddOutput(301, 0, plain.Constant(PackColor(1, 2, 3, 4)));
    return builder.Write();
}

// Holds one package, a recording host and the materials to link. Tests fill data first and then
// call Pack, more than once if they want to link again.
struct Batch
{
    SubstancePackageData* package;
    RecordingHost host;
    std::vector<ProceduralMaterialData> data;
    explicit Batch(const std::vector<uint8_t>& bytes) : package(NewPackage(bytes)) {}
    ~Batch()
    {
        // The materials go first, while the package they point to and the host's engine context
        // still exist.
        data.clear();
        package->Release(kMemSubstance);
    }
    // The pointers lead into the data vector and would dangle if it grew, so Pack builds the list
    // anew for each call.
    std::vector<ProceduralMaterialData*> List()
    {
        std::vector<ProceduralMaterialData*> list;
        for (ProceduralMaterialData& d : data)
            list.push_back(&d);
        return list;
    }
    void Pack() { PackSubstances(List(), host.GetEngineContext()); }
};
}  // namespace

// Runs two batches: two different graphs, which share one push, and the same graph twice, which
// needs a second push with new UIDs. Both must end in one linked block.
TEST(Procedural_Linking, MaterialsOfOnePackageShareLinkedDataAndASecondOfOneGraphGetsASecondCopy)
{
    struct Case
    {
        const char* second;
        bool renamed;
    };
    for (const Case& c : {Case{"Plain", false}, Case{"Tiles", true}})
    {
        SCOPED_TRACE(c.second);
        Batch batch(TwoGraphPackage());
        batch.data.push_back(MakeData(batch.package, "Tiles", {kCheckerOutput, kNoiseOutput}, 1));
        // The second "Tiles" asks for the noise output alone, which the first material also uses,
        // so its UID is bound to collide.
        batch.data.push_back(MakeData(batch.package, c.second,
                                      std::string(c.second) == "Tiles" ? std::vector<uint32_t>{kNoiseOutput}
                                                                       : std::vector<uint32_t>{301},
                                      2));
        batch.Pack();
        ProceduralMaterialData& a = batch.data[0];
        ProceduralMaterialData& b = batch.data[1];
        ASSERT_FALSE(a.IsBroken());
        ASSERT_FALSE(b.IsBroken());
        ASSERT_NE(a.linkedData, nullptr);
        EXPECT_EQ(a.linkedData, b.linkedData);
        EXPECT_EQ(a.linkedData->references.load(), 2) << "one per material; the creation reference went";
        EXPECT_EQ(a.linkedData->users.load(), 2);
        EXPECT_NE(a.m_Flags & kProceduralHoldsLinkUser, 0u);
        EXPECT_NE(a.GetEngineHandle(), nullptr);
        // Two materials were packed, so the block is a copy of its own and not the package's.
        EXPECT_FALSE(a.linkedData->notOwned);
        // The second copy of the graph gets new UIDs; its outputs follow.
        EXPECT_EQ(b.outputInfos[0].sourceUID != b.outputInfos[0].TextureUID(), c.renamed);
        // The first push meets no collision, so the first material's outputs are still copied from
        // their original UIDs.
        EXPECT_EQ(a.outputInfos[0].sourceUID, a.outputInfos[0].TextureUID());
        EXPECT_NE(a.outputInfos[0].LinkedUID(), a.outputInfos[0].TextureUID()) << "the derived output's UID";
        // Every input found in the handle, in its order.
        for (const ProceduralMaterialData* d : {&a, &b})
            for (const SubstanceInput& input : d->m_Inputs)
                EXPECT_NE(input.internalIndex, 0xFFFFFFFFu) << input.name;
        EXPECT_FALSE(batch.package->pushedInBatch) << "the batch's state is reset";
        EXPECT_TRUE(batch.package->namesPushedInBatch.empty());
    }
}

// Links the same material twice. The first pass saves the block in the package, the second has to
// find it there, and the bytes must outlive both releases.
TEST(Procedural_Linking, ASingleMaterialKeepingLinkedDataInItsPackageLinksOnceAndNeverFreesTheStoredBytes)
{
    Batch batch(TwoGraphPackage());
    batch.data.push_back(MakeData(batch.package, "Tiles", {kCheckerOutput}));
    batch.data[0].m_Flags |= kProceduralKeepLinkedDataInPackage;
    batch.Pack();
    ASSERT_FALSE(batch.data[0].IsBroken());
    uint32_t size = 0;
    const uint8_t* stored = batch.package->GetLinkedData("Tiles", &size);
    ASSERT_NE(stored, nullptr);
    // Comparing the pointers, not the contents, proves that no copy was made.
    EXPECT_EQ(batch.data[0].linkedData->bytes, stored);
    EXPECT_TRUE(batch.data[0].linkedData->notOwned);
    const std::vector<uint8_t> copy(stored, stored + size);

    // Linked again (a reload): the stored block is used as it is.
    batch.data[0].ReleaseLinks();
    // The package is set again after ReleaseLinks because PackSubstances breaks a material that
    // has none.
    batch.data[0].SetPackageData(batch.package);
    // Zeroed to show that linking sets these UIDs from the original ones and does not rely on what
    // the first pass left.
    for (SubstanceOutputInfo& info : batch.data[0].outputInfos)
        info.SetLinkedUID(0);
    // Created after the first pass, so that it catches the messages of the second alone.
    LogCapture log;
    batch.Pack();
    ASSERT_FALSE(batch.data[0].IsBroken());
    EXPECT_EQ(batch.data[0].linkedData->bytes, stored);
    EXPECT_FALSE(log.Contains("Trying to save")) << "not saved twice";
    batch.data[0].ReleaseLinks();
    EXPECT_EQ(std::vector<uint8_t>(stored, stored + size), copy) << "the package's bytes stay";
}

// Calls the layout and format functions directly, without a linker, and compares each entry with a
// table.
TEST(Procedural_Linking, ChannelLayoutsFollowTheUsageKindTheAlphaSourceAndTheFormat)
{
    struct Case
    {
        const char* what;
        int32_t usage;
        int32_t format;
        int32_t alphaSource;
        uint32_t alphaUID;
        bool grayscale, inverted;
        // Per destination entry: source UID, channel, low, high; then levels used.
        uint32_t uids[4];
        uint32_t channels[4];
        float low[4], high[4];
        uint32_t levelsUsed;
    };
    // Two distinct UIDs, so that each entry shows whether it reads the output itself or its alpha
    // source.
    const uint32_t u = 50, a = 60;
    // In the first row the alpha source is greyscale but unset, so alpha reads channel 0 of the
    // output. ARGB32 then moves it to the front, which turns channels 0, 1, 2, 0 into 0, 0, 1, 2.
    const Case cases[] = {
        {"ARGB32 without alpha source: alpha, red, green, blue", 0, kTexFormatARGB32, 0, 0, true, false,
         {u, u, u, u}, {0, 0, 1, 2}, {0, 0, 0, 0}, {1, 1, 1, 1}, 0},
        {"RGBA32 with a colour alpha source", 0, kTexFormatRGBA32, 5, a, false, false,
         {u, u, u, a}, {0, 1, 2, 3}, {0, 0, 0, 0}, {1, 1, 1, 1}, 0},
        {"an inverted grey alpha source", 0, kTexFormatRGBA32, 5, a, true, true,
         {u, u, u, a}, {0, 1, 2, 0}, {0, 0, 0, 1}, {1, 1, 1, 0}, 1},
        {"an alpha source without its UID takes the output's own", 0, kTexFormatRGBA32, 5, 0, true, false,
         {u, u, u, u}, {0, 1, 2, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, 0},
        {"usage 4: green inverted", 4, kTexFormatRGBA32, 0, 0, true, false,
         {u, u, u, u}, {0, 1, 2, 3}, {0, 1, 0, 0}, {1, 0, 1, 1}, 1},
        {"usage 3: inverted green in red, green and blue", 3, kTexFormatRGBA32, 0, 0, true, false,
         {u, u, u, u}, {1, 1, 1, 0}, {1, 1, 1, 0}, {0, 0, 0, 1}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SubstanceOutputInfo info;
        info.SetLinkedUID(u);
        info.usageKind = c.usage;
        info.textureFormat = c.format;
        info.alphaSource = c.alphaSource;
        info.SetLinkedAlphaSourceUID(c.alphaUID);
        info.alphaSourceIsGrayscale = c.grayscale;
        info.alphaSourceIsInverted = c.inverted;
        const substance::ChannelAssignment assignment = SubstanceChannelAssignmentFor(info);
        EXPECT_EQ(assignment.levelsUsed, c.levelsUsed);
        for (int e = 0; e < 4; ++e)
        {
            EXPECT_EQ(assignment.entries[e].sourceUID, c.uids[e]) << e;
            EXPECT_EQ(assignment.entries[e].sourceChannel, c.channels[e]) << e;
            EXPECT_EQ(assignment.entries[e].levelLow, c.low[e]) << e;
            EXPECT_EQ(assignment.entries[e].levelHigh, c.high[e]) << e;
        }
    }
    // The last three formats have no case of their own and fall back to 0.
    const std::pair<int32_t, uint32_t> codes[] = {{10, 1}, {12, 17}, {32, 7}, {33, 7}, {34, 11}, {4, 0}, {5, 0}, {0, 0}};
    for (const auto& code : codes)
        EXPECT_EQ(SubstanceLinkerFormatCode(code.first), code.second) << code.first;
}

// Feeds the checker output's alpha from the noise output and expects an input that alters the
// noise to be listed for the checker as well.
TEST(Procedural_Linking, AnAlphaSourcesInputsAlsoAlterTheOutputItFeeds)
{
    Batch batch(TwoGraphPackage());
    batch.data.push_back(MakeData(batch.package, "Tiles", {kCheckerOutput, kNoiseOutput}));
    ProceduralMaterialData& data = batch.data[0];
    // Any value other than 0 turns the alpha source on; the linking code finds the source by its
    // UID, not by this number.
    data.outputInfos[0].alphaSource = 2;
    // The texture's UID sits in the upper 32 bits of this 64-bit field.
    data.outputInfos[0].alphaSourceUID = static_cast<uint64_t>(kNoiseOutput) << 32;
    data.m_Inputs[1].alteredTexturesUID = {kNoiseOutput};
    batch.Pack();
    ASSERT_FALSE(data.IsBroken());
    EXPECT_EQ(data.m_Inputs[1].alteredTexturesUID, (std::set<uint32_t>{kCheckerOutput, kNoiseOutput}));
    // With a single push nothing collides, so the linked alpha source is still the original UID
    // and not that of the noise output's derived copy.
    EXPECT_EQ(data.outputInfos[0].LinkedAlphaSourceUID(), kNoiseOutput);
}

// Three materials in one batch: one with constant size and seed, one with an input the graph
// lacks, and one in order. Only the second may break, even though all of them share a link.
TEST(Procedural_Linking, AMissingConstantSeedIsAcceptedAndAnyOtherMissingInputBreaksItsMaterial)
{
    Batch batch(TwoGraphPackage());
    batch.data.push_back(MakeData(batch.package, "Tiles", {kCheckerOutput}, 1));
    batch.data.push_back(MakeData(batch.package, "Plain", {301}, 2));
    batch.data.push_back(MakeData(batch.package, "Plain", {301}, 3));
    batch.data[0].m_Flags |= kProceduralConstantSizeAndSeed;
    SubstanceInput stray;
    stray.name = "gone";
    // Neither graph has an input with this UID, so the search through the descriptors ends without
    // a match.
    stray.internalIdentifier = 999;
    batch.data[1].m_Inputs.push_back(stray);
    LogCapture log;
    batch.Pack();
    EXPECT_FALSE(batch.data[0].IsBroken()) << "size and seed are constants now";
    // Input 1 is the seed. Made constant, it is gone from the handle and keeps the mark for "not
    // found".
    EXPECT_EQ(batch.data[0].m_Inputs[1].internalIndex, 0xFFFFFFFFu);
    EXPECT_TRUE(batch.data[1].IsBroken());
    EXPECT_FALSE(batch.data[2].IsBroken());
    // Comparing the whole list also shows that the missing seed was not reported.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Failed to pack substances (SubstanceInputDesc)"});
    EXPECT_EQ(batch.data[1].linkedData, nullptr);
    // One reference each for the first and the third material; the broken one took none.
    EXPECT_EQ(batch.data[0].linkedData->references.load(), 2);
}

// Each case puts one material that must fail beside a good one, a broken one and a BakeAndDiscard
// one. The first case fails at the push, the second when the output copy is made.
TEST(Procedural_Linking, RefusalsBreakOnlyTheirMaterialsAndSayWhy)
{
    std::vector<uint8_t> damaged = TwoGraphPackage();
    // One flipped bit in the first byte is enough for the push to refuse the package.
    damaged[0] ^= 1;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> package;
        int32_t textureFormat;
        const char* message;
    };
    const Case cases[] = {
        {"a damaged package", damaged, kTexFormatRGBA32,
         "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"},
        {"a format the kit does not make", TwoGraphPackage(), 33, "Failed to pack substance (ShuffleOutputs, 4)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Batch batch(c.package);
        Batch good(TwoGraphPackage());
        batch.data.push_back(MakeData(good.package, "Tiles", {kCheckerOutput}, 5));
        // Moves the first material to the case's package, while the others stay with the good one
        // and so do not depend on its push.
        batch.data[0].SetPackageData(batch.package);
        // Format 33 becomes linker code 7, which the kit refuses with error 4, the number at the
        // end of the expected message.
        batch.data[0].outputInfos[0].textureFormat = c.textureFormat;
        batch.data.push_back(MakeData(good.package, "Plain", {301}, 6));
        batch.data.push_back(MakeData(good.package, "Plain", {301}, 7));
        batch.data[2].m_Flags |= kProceduralBroken;
        batch.data.push_back(MakeData(good.package, "Plain", {301}, 8));
        batch.data[3].m_LoadingBehavior = kLoadingBakeAndDiscard;
        LogCapture log;
        batch.Pack();
        // Exactly one message: the two skipped materials are passed over silently.
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
        EXPECT_TRUE(batch.data[0].IsBroken());
        EXPECT_FALSE(batch.data[1].IsBroken());
        EXPECT_NE(batch.data[1].linkedData, nullptr);
        EXPECT_EQ(batch.data[2].linkedData, nullptr) << "broken: skipped";
        EXPECT_EQ(batch.data[3].linkedData, nullptr) << "BakeAndDiscard: skipped";
        EXPECT_FALSE(batch.data[3].IsBroken());
    }
    // Nothing to link: nothing happens.
    LogCapture log;
    // The null context does no harm, since an empty list returns before the linker or the engine
    // is used.
    PackSubstances({}, nullptr);
    EXPECT_EQ(log.Size(), 0u);
}

// Zero identifiers stand for older data. Linking must fill them in from the descriptors, using
// each input's stored index, and then go on as usual.
TEST(Procedural_Linking, OlderDataReadsItsInputIdentifiersFromALinkOfThePackageAlone)
{
    Batch batch(TwoGraphPackage());
    batch.data.push_back(MakeData(batch.package, "Tiles", {kCheckerOutput}));
    for (SubstanceInput& input : batch.data[0].m_Inputs)
        input.internalIdentifier = 0;
    batch.Pack();
    ASSERT_FALSE(batch.data[0].IsBroken());
    // The size input comes first and the seed second, in the order of the graph's standard inputs.
    EXPECT_EQ(batch.data[0].m_Inputs[0].internalIdentifier, kSizeInput);
    EXPECT_EQ(batch.data[0].m_Inputs[1].internalIdentifier, kSeedInput);
}
