// Computation requests and the output cache: what is pushed, what is
// regenerated, what is reported, and the cache's folders, files, checks and
// refreshes.
#include "Runtime/Textures/Substance/SubstanceProcessing.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Textures/Substance/Testing/SubstanceHostTestSupport.h"

using namespace substancetest;
using namespace substancehosttest;

namespace
{
// One linked material over the kit's "Tiles" graph (16 x 16 outputs).
struct Linked
{
    SubstancePackageData* package = NewPackage(TilesPackage(4, 7));
    RecordingHost host;
    MemoryCacheStore store;
    ProceduralMaterialData data;

    explicit Linked(int32_t behavior = kLoadingGenerate, std::vector<uint32_t> outputs = {kCheckerOutput, kNoiseOutput})
    {
        data = MakeData(package, "Tiles", outputs);
        data.m_LoadingBehavior = behavior;
        // The bytes run 1, 8, 15 up to 106, the same for every Linked, so two fixtures given the
        // same store root share a cache folder.
        for (int i = 0; i < 16; ++i)
            data.m_Hash.bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        host.store = &store;
        PackSubstances({&data}, host.GetEngineContext());
        // Asks for all outputs whatever the input flags say; the first request that is not broken
        // clears it.
        data.m_Flags |= kProceduralRegenerateAll;
    }
    ~Linked()
    {
        data.ReleaseLinks();
        package->Release(kMemSubstance);
    }
    bool Compute() { return StartComputation(data, host.ownGenerated, host); }
    // Copies the pixels, so the result outlives RecordingHost::Free. Asking for a texture that was
    // not generated adds an empty record to ownGenerated, which would upset a later check of its
    // size.
    std::vector<uint8_t> Pixels(int32_t texture)
    {
        const SubstanceOutputRecord& r = host.ownGenerated[texture];
        return r.pixels != nullptr ? std::vector<uint8_t>(r.pixels, r.pixels + SubstanceOutputPixelSize(r))
                                   : std::vector<uint8_t>();
    }
    std::string Folder() { return store.root + "/" + GetOutputCacheFolderName(data.m_Hash); }
    // Plays the part of the textures taking their pixels. Without it PushOutputs finds the outputs
    // missing and regenerates them on the next request.
    void MarkPresent()
    {
        for (SubstanceOutputInfo& info : data.outputInfos)
            info.texturePresent = true;
    }
};
}  // namespace

TEST(Procedural_Computation, AFirstComputationRegeneratesEverythingAndCleansItsInputs)
{
    Linked m;
    ASSERT_FALSE(m.data.IsBroken());
    const uint64_t before = substance::GetComputedOutputCount();
    EXPECT_TRUE(m.Compute());
    EXPECT_EQ(substance::GetComputedOutputCount(), before + 2);
    ASSERT_EQ(m.host.ownGenerated.size(), 2u);
    EXPECT_EQ(m.host.ownGenerated[1000].width, 16);
    // One entry: the linked data is made active once in a request that gets past the cache.
    EXPECT_EQ(m.host.active, std::vector<SubstanceLinkedData*>{m.data.linkedData});
    EXPECT_EQ(m.data.m_Flags & kProceduralRegenerateAll, 0u);
    for (const SubstanceInput& input : m.data.m_Inputs)
        EXPECT_EQ(input.flags & (kInputDirty | kInputChanged), 0u) << input.name;
    EXPECT_TRUE(m.host.errors.empty());

    // Nothing changed and no force: flushed, no computation.
    m.MarkPresent();
    // Empties the results so that the checks below count only what the next request generates.
    RecordingHost::Free(m.host.ownGenerated);
    EXPECT_FALSE(m.Compute());
    EXPECT_TRUE(m.host.ownGenerated.empty());
    EXPECT_EQ(substance::GetComputedOutputCount(), before + 2);

    // A changed input regenerates the outputs it alters, and only those.
    m.data.m_Inputs[1].value.scalar[0] = 8;
    // Pass 0 of ApplyInputs pushes the new value and marks the noise output; pass 1 sends the hint
    // and clears the flag. The checker output stays out.
    m.data.m_Inputs[1].flags |= kInputChanged;
    m.data.m_Inputs[1].alteredTexturesUID = {kNoiseOutput};
    EXPECT_TRUE(m.Compute());
    EXPECT_EQ(m.host.ownGenerated.size(), 1u);
    EXPECT_EQ(m.host.ownGenerated.count(1001), 1u);
}

TEST(Procedural_Computation, OutputsWithoutDataAreRegeneratedAndDirtyConstantsAreNeverPushed)
{
    Linked m;
    ASSERT_TRUE(m.Compute());
    m.MarkPresent();
    RecordingHost::Free(m.host.ownGenerated);
    // No input is dirty or changed here; the missing texture alone puts this output into the
    // regenerate set.
    m.data.outputInfos[1].texturePresent = false;
    EXPECT_TRUE(m.Compute());
    EXPECT_EQ(m.host.ownGenerated.size(), 1u) << "the output whose texture holds nothing";
    EXPECT_EQ(m.host.ownGenerated.count(1001), 1u);

    // A constant seed, dirty: changed is set, but its value is not pushed
    // (the engine keeps computing with the seed it had).
    const std::vector<uint8_t> noise = m.Pixels(1001);
    m.MarkPresent();
    RecordingHost::Free(m.host.ownGenerated);
    m.data.m_Flags |= kProceduralConstantSizeAndSeed;
    SubstanceInput& seed = m.data.m_Inputs[1];
    ASSERT_EQ(seed.name, "$randomseed");
    seed.value.scalar[0] = 99;
    // Dirty is what takes a constant past the skip in ApplyInputs. The outputs it alters are
    // regenerated while the value 99 stays with the material, so the pixels must equal those
    // computed before.
    seed.flags = kInputDirty;
    seed.alteredTexturesUID = {kNoiseOutput};
    EXPECT_TRUE(m.Compute());
    EXPECT_EQ(m.Pixels(1001), noise);
    EXPECT_EQ(seed.flags & kInputDirty, 0u);
}

TEST(Procedural_Computation, AnImageInputPastTheStoredOnesIsReportedOnceAndItsOutputsStillRegenerate)
{
    Linked m;
    ASSERT_TRUE(m.Compute());
    m.MarkPresent();
    RecordingHost::Free(m.host.ownGenerated);
    SubstanceInput image;
    image.name = "picture";
    image.internalType = kSubstanceInputImage;
    image.flags = kInputDirty;
    image.alteredTexturesUID = {kCheckerOutput};
    // The material stores no image for this input, so the index check in pass 0 fails. Pass 1 does
    // not look up images, hence a single report.
    m.data.m_Inputs.push_back(image);
    EXPECT_TRUE(m.Compute());
    // The host records the message, then the material ID, then the code: here 7 and 0.
    EXPECT_EQ(m.host.errors, std::vector<std::string>{"Failed to apply substance input image 7 0"});
    EXPECT_EQ(m.host.ownGenerated.count(1000), 1u);

    // Other failures go through the host with their codes.
    m.host.errors.clear();
    m.data.m_Inputs.back().internalType = 6;
    m.data.m_Inputs.back().flags = kInputDirty;
    m.data.m_Inputs[0].flags = kInputChanged;
    m.data.m_Inputs[0].internalIndex = 40;
    m.data.m_Flags |= kProceduralForceComputation;
    EXPECT_TRUE(m.Compute());
    // The order follows the passes. In pass 0 input 0 fails by its index and the last input by its
    // type, both reported with code 0; pass 1 then sends input 0 as a hint, and that report
    // carries the engine's own code, 1.
    EXPECT_EQ(m.host.errors, (std::vector<std::string>{"Failed to apply substance input 7 0",
                                                       "Unsupported substance input type 7 0",
                                                       "Failed to apply substance input as hint 7 1"}));
}

TEST(Procedural_Computation, ABrokenMaterialComputesNothingAndAFailedStartIsReported)
{
    Linked m;
    m.data.m_Flags |= kProceduralBroken;
    const uint64_t before = substance::GetComputedOutputCount();
    EXPECT_TRUE(m.Compute());
    EXPECT_EQ(substance::GetComputedOutputCount(), before);
    EXPECT_TRUE(m.host.active.empty());

    // A budget of one byte cannot hold the outputs: the start fails.
    m.data.m_Flags &= ~kProceduralBroken;
    substance::HardResources tiny;
    tiny.bytes[72] = 1;
    ASSERT_EQ(substance::HandleSetHardResources(m.data.GetEngineHandle(), 0, &tiny, nullptr, 0), 0);
    ASSERT_EQ(substance::HandleApplyHardResources(m.data.GetEngineHandle(), 0), 0);
    // A failed start does not change the result: the code, 5, goes to the host and the request
    // still returns true.
    EXPECT_TRUE(m.Compute());
    EXPECT_EQ(m.host.errors, std::vector<std::string>{"Failed to start substance computation 7 5"});
}

TEST(Procedural_OutputCache, FolderNamesAreTheHashBytesInDecimal)
{
    Hash128 hash;
    hash.bytes[0] = 1;
    hash.bytes[1] = 2;
    hash.bytes[2] = 255;
    // The bytes 1, 2, 255 and thirteen zeros are written without padding or separators. Bytes 12,
    // 2, 55 and thirteen zeros would give the same name, so the name alone does not identify a
    // hash.
    EXPECT_EQ(GetOutputCacheFolderName(hash), "122550000000000000");
    SubstanceOutputInfo info;
    // The file name comes from the upper half; the 5 in the lower half does not show. 4000000000
    // is above the signed 32-bit range, so the number has to be printed as unsigned.
    info.substanceTextureUID = (static_cast<uint64_t>(4000000000u) << 32) | 5;
    EXPECT_EQ(CachedOutputFileName(info), "4000000000.cache");
}

TEST(Procedural_OutputCache, CachedOutputsAreStoredOnceAndServeTheNextLoadWithoutComputing)
{
    Linked m(kLoadingCached);
    ASSERT_TRUE(m.Compute());
    const std::vector<uint8_t> checker = m.Pixels(1000);
    ASSERT_FALSE(checker.empty());
    EXPECT_NE(m.data.m_Flags & kProceduralWrittenToCache, 0u);
    const std::string folder = m.Folder();
    ASSERT_EQ(m.store.lists[folder].size(), 2u);
    const std::string file = folder + "/" + std::to_string(kCheckerOutput) + ".cache";
    EXPECT_EQ(m.store.lists[folder][0], file);
    // Each file has 20 bytes besides its packed data, so two files must come to more than 40.
    EXPECT_GT(m.store.sizes[folder], 40u);
    uint8_t magic[4];
    ASSERT_TRUE(ReadFromFile(file.c_str(), magic, 0, 4));
    EXPECT_EQ(std::vector<uint8_t>(magic, magic + 4), (std::vector<uint8_t>{0x01, 0x0D, 0x00, 0xF0}));
    const uint64_t length = GetFileLength(file.c_str());

    // A second store writes nothing.
    m.store.lists[folder].clear();
    // The empty set says that no output came from the cache, so it is not what stops this second
    // store.
    StoreOutputsInCache(m.data, m.host.ownGenerated, {}, m.host);
    EXPECT_TRUE(m.store.lists[folder].empty());
    // The listing was emptied for the check above; it is put back because the next fixture copies
    // it.
    m.store.lists[folder] = {file, folder + "/" + std::to_string(kNoiseOutput) + ".cache"};

    // A later load of the same material: every output from the cache, no
    // computation, the folder's information and time refreshed, the inputs
    // clean.
    Linked again(kLoadingCached);
    // The second fixture takes over the directory that holds the files. Swapping leaves each root
    // with one store, and folder still names the right path because it was made from the root that
    // moves.
    std::swap(again.store.root, m.store.root);
    again.store.lists = m.store.lists;
    again.store.now = 2000;
    const uint64_t before = substance::GetComputedOutputCount();
    EXPECT_TRUE(again.Compute());
    EXPECT_EQ(substance::GetComputedOutputCount(), before);
    EXPECT_EQ(again.Pixels(1000), checker);
    EXPECT_EQ(again.store.infoTimes[folder], 2000u);
    EXPECT_EQ(again.store.touched[folder], 2000u);
    for (const SubstanceInput& input : again.data.m_Inputs)
        EXPECT_EQ(input.flags & kInputDirty, 0u);
    EXPECT_EQ(GetFileLength(file.c_str()), length);
}

TEST(Procedural_OutputCache, BadFilesAreDeletedAndRegeneratedAndOtherBehavioursNeverTouchTheCache)
{
    struct Case
    {
        const char* what;
        int damage;  // 0 one byte longer, 1 another width in the header, 2 another uncompressed size, 3 another hash
    };
    const Case cases[] = {{"one byte longer than c + 20", 0},
                          {"a header of another size", 1},
                          {"u not the size the header gives", 2},
                          {"a folder of another hash with the same digits", 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One output, so that a rejected file shows as exactly one more computed output.
        Linked m(kLoadingCached, {kCheckerOutput});
        ASSERT_TRUE(m.Compute());
        const std::string folder = m.Folder();
        const std::string file = folder + "/" + std::to_string(kCheckerOutput) + ".cache";
        std::string bytes;
        ASSERT_TRUE(ReadStringFromFile(bytes, file.c_str()));
        // Case 1 changes the width, right after the four magic bytes, from 16 to 8. Case 2 adds 4
        // to the uncompressed size at offset 16, which then disagrees with the header's
        // dimensions. Case 3 leaves the output file as it was.
        if (c.damage == 0)
            bytes.push_back('x');
        else if (c.damage == 1)
            bytes[4] = 8;
        else if (c.damage == 2)
            bytes[16] = static_cast<char>(bytes[16] + 4);
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), file.c_str()));
        if (c.damage == 3)
        {
            // All zeros, while the fixture's hash starts 1, 8, 15. The folder keeps its name, so
            // this file is what tells the two hashes apart.
            uint8_t other[16] = {};
            ASSERT_TRUE(WriteBytesToFile(other, 16, (folder + "/hash").c_str()));
        }

        Linked again(kLoadingCached, {kCheckerOutput});
        std::swap(again.store.root, m.store.root);
        again.store.lists = m.store.lists;
        const uint64_t before = substance::GetComputedOutputCount();
        EXPECT_TRUE(again.Compute());
        EXPECT_EQ(substance::GetComputedOutputCount(), before + 1) << "regenerated";
        std::string written;
        ASSERT_TRUE(ReadStringFromFile(written, file.c_str()));
        // In case 0 bytes still holds the added 'x', so the fresh file is one byte shorter; in the
        // other cases the lengths match.
        EXPECT_EQ(written.size() + (c.damage == 0 ? 1 : 0), bytes.size()) << "written again, whole";
    }

    // Behaviour 1 never touches the cache; a material whose inputs changed
    // since loading neither reads nor writes it.
    Linked generated(kLoadingGenerate);
    ASSERT_TRUE(generated.Compute());
    EXPECT_EQ(generated.store.calls, 0);
    Linked changed(kLoadingCached);
    changed.data.m_Flags |= kProceduralInputsChangedSinceLoad;
    ASSERT_TRUE(changed.Compute());
    EXPECT_EQ(changed.store.calls, 0);

    // No room in the cache: nothing written, silently.
    Linked full(kLoadingCached);
    full.store.room = false;
    // Made before the request, since it has to catch whatever the request logs.
    LogCapture log;
    ASSERT_TRUE(full.Compute());
    EXPECT_TRUE(full.store.lists[full.Folder()].empty());
    EXPECT_EQ(log.Size(), 0u);
}
