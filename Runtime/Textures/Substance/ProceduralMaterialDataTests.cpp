// The material data record: copies and their references, linked data that
// the package owns, snapshots of missing textures, stored linked data per
// prototype name, and the tables of formats, budgets and component counts.
#include "Runtime/Textures/Substance/ProceduralMaterialData.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Textures/Substance/Testing/ProceduralTestSupport.h"

using namespace proceduraltest;

namespace
{
// The caller gets the block with one reference of its own and must release it once a record has
// taken another. The bytes are left unset, so a test may count references on the block but must
// not read its contents.
SubstanceLinkedData* MakeLinkedData(uint32_t size)
{
    SubstanceLinkedData* linked = SubstanceLinkedData::Create();
    linked->bytes = static_cast<uint8_t*>(QUARN_MALLOC_ALIGNED(kMemSubstance, size, 32));
    linked->size = size;
    return linked;
}

// Reports its own end by raising a counter that the test owns, so the int must outlive the last
// record that holds the block.
struct CountedBlock : SubstanceSharedBlock
{
    explicit CountedBlock(int* destroyed) : destroyed(destroyed) {}
    ~CountedBlock() override { ++*destroyed; }
    int* destroyed;
};

// The values differ from a fresh record's defaults, so a copy that left one out would show. For
// example, the loading behaviour is kLoadingCached where a new record has kLoadingGenerate.
ProceduralMaterialData MakeRecord()
{
    ProceduralMaterialData data;
    data.materialID = 17;
    data.m_PrototypeName = "Bricks";
    data.m_Flags = kProceduralAnimated;
    data.m_Inputs.push_back(MakeInput("$randomseed", kSubstanceInputInteger1));
    data.imageInputs.resize(1);
    data.imageInputs[0].textureID = 5;
    data.outputInfos.resize(2);
    data.m_LoadingBehavior = kLoadingCached;
    data.m_Hash.bytes[0] = 9;
    return data;
}
}  // namespace

TEST(Procedural_MaterialData, DefaultsAreThoseOfTheRecord)
{
    ProceduralMaterialData data;
    EXPECT_EQ(data.m_LoadingBehavior, kLoadingGenerate);
    EXPECT_EQ(data.m_Flags, 0u);
    SubstanceInput input;
    // A fresh input starts dirty, so its value counts as not yet processed even if nobody sets it.
    EXPECT_EQ(input.flags, kInputDirty);
    EXPECT_EQ(input.type, 1);
    // This is lowest() and not min(), which for float is the smallest positive number and as a
    // lower bound would shut out zero and all negative values.
    EXPECT_EQ(input.minimum, std::numeric_limits<float>::lowest());
    EXPECT_EQ(input.maximum, std::numeric_limits<float>::max());
    SubstanceOutputInfo info;
    EXPECT_TRUE(info.alphaSourceIsGrayscale);
    EXPECT_FALSE(info.texturePresent);
    SubstanceLinkedData* linked = SubstanceLinkedData::Create();
    EXPECT_EQ(linked->budgetLevel, 0);
    EXPECT_EQ(linked->defaultBudgetLevel, 4);
    // Create hands out the first reference, so the single Release at the end of the test matches
    // it.
    EXPECT_EQ(linked->references.load(), 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(linked) % 32, 0u);
    linked->Release();
}

// Follows the counts through a record's life. The package goes from 1 (the test's own reference)
// to 2 with the source and 3 with the copy, then back down to 1. The linked data has no holder but
// the records once the test has released its reference.
TEST(Procedural_MaterialData, CopiesShareLinkedDataPackageAndBlocksThroughTheirCounts)
{
    int destroyed = 0;
    SubstancePackageData* package = QUARN_NEW(SubstancePackageData, kMemSubstance)(nullptr, 0);
    SubstanceLinkedData* linked = MakeLinkedData(64);
    {
        ProceduralMaterialData source = MakeRecord();
        source.SetLinkedData(linked);
        linked->Release();  // the record holds the only reference now
        source.SetPackageData(package);
        // The new block is stored without an extra retain, so the reference it is created with
        // becomes the record's. That is why one copy brings the count to 2 and not 3.
        source.sharedBlocks[3] = QUARN_NEW(CountedBlock, kMemSubstance)(&destroyed);
        EXPECT_EQ(linked->references.load(), 1);
        EXPECT_EQ(package->GetRefCount(), 2);

        {
            // Copy construction adds one reference to each shared object, while the name, inputs
            // and outputs are copied as values.
            ProceduralMaterialData copy(source);
            EXPECT_EQ(linked->references.load(), 2);
            EXPECT_EQ(package->GetRefCount(), 3);
            EXPECT_EQ(source.sharedBlocks[3]->GetRefCount(), 2);
            EXPECT_EQ(copy.m_PrototypeName, "Bricks");
            EXPECT_EQ(copy.m_Inputs.size(), 1u);
            EXPECT_EQ(copy.imageInputs[0].textureID, 5);
            EXPECT_EQ(copy.imageInputs[0].imageBuffer, nullptr) << "buffers are never shared";
            EXPECT_EQ(copy.outputInfos.size(), 2u);
            EXPECT_EQ(copy.m_LoadingBehavior, kLoadingCached);
            EXPECT_EQ(copy.m_Hash, source.m_Hash);
            EXPECT_EQ(copy.materialID, 17);

            // A copy onto itself changes no container and no count.
            ProceduralMaterialData& alias = copy;
            // Source and target are one object here, so an assignment that first cleared its
            // target would also empty what it is about to read. The sizes 1 and 2 checked below
            // would then be 0.
            copy = alias;
            EXPECT_EQ(linked->references.load(), 2);
            EXPECT_EQ(package->GetRefCount(), 3);
            EXPECT_EQ(source.sharedBlocks[3]->GetRefCount(), 2);
            EXPECT_EQ(copy.m_Inputs.size(), 1u);
            EXPECT_EQ(copy.outputInfos.size(), 2u);
        }
        // The copy's destructor has given back its references. The block is still alive because
        // the source holds it.
        EXPECT_EQ(linked->references.load(), 1);
        EXPECT_EQ(package->GetRefCount(), 2);
        EXPECT_EQ(destroyed, 0);

        // Assigning another record gives back what the target held.
        ProceduralMaterialData other;
        // This brings the counts to 2 and 3 again. Assigning an empty record next must return them
        // to 1 and 2 at once, without waiting for the target's destructor.
        other = source;
        other = ProceduralMaterialData();
        EXPECT_EQ(linked->references.load(), 1);
        EXPECT_EQ(package->GetRefCount(), 2);
    }
    // The source's destructor dropped the last reference to the linked data as well, so that
    // pointer must not be used from here on. The package lives on through the test's own
    // reference.
    EXPECT_EQ(destroyed, 1) << "the last record releases its shared blocks";
    EXPECT_EQ(package->GetRefCount(), 1);
    package->Release(kMemSubstance);
}

TEST(Procedural_MaterialData, ReleasingLinkedDataThePackageOwnsKeepsTheStoredBytes)
{
    SubstancePackageData* package = QUARN_NEW(SubstancePackageData, kMemSubstance)(nullptr, 0);
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(package->SaveLinkedData("Bricks", bytes, sizeof(bytes)));
    uint32_t size = 0;
    const uint8_t* stored = package->GetLinkedData("Bricks", &size);
    ASSERT_NE(stored, nullptr);
    // The package stores a copy, so the caller's array need not outlive the call. The copy is
    // placed on a 32-byte boundary, whatever the alignment of the input.
    EXPECT_NE(stored, bytes);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stored) % 32, 0u);

    SubstanceLinkedData* linked = SubstanceLinkedData::Create();
    linked->bytes = const_cast<uint8_t*>(stored);
    linked->size = size;
    // Marks the bytes as belonging to the package. Without it the block would be treated as owner
    // of the buffer, and its release would take the package's stored data with it.
    linked->notOwned = true;
    ProceduralMaterialData data;
    data.SetLinkedData(linked);
    // Leaves the record's reference as the last one, so ReleaseLinks below really ends the block
    // and does not merely lower a count.
    linked->Release();
    data.ReleaseLinks();
    EXPECT_EQ(data.linkedData, nullptr);
    // Reads the bytes back through the package after the block has gone, which is what proves that
    // they outlived it.
    EXPECT_EQ(std::memcmp(package->GetLinkedData("Bricks"), bytes, sizeof(bytes)), 0);
    package->Release(kMemSubstance);
}

// The first save under a name wins. A later one returns false, logs a warning and leaves both the
// bytes and the size as they were.
TEST(Procedural_MaterialData, SavingLinkedDataTwiceKeepsTheFirstCopyAndWarns)
{
    SubstancePackageData* package = QUARN_NEW(SubstancePackageData, kMemSubstance)(nullptr, 0);
    const uint8_t first[2] = {7, 7};
    const uint8_t second[3] = {8, 8, 8};
    LogCapture log;
    EXPECT_TRUE(package->SaveLinkedData("Bricks", first, 2));
    EXPECT_FALSE(package->SaveLinkedData("Bricks", second, 3));
    EXPECT_TRUE(log.Contains("Trying to save linked substance data to a package that already has it"));
    uint32_t size = 0;
    // The two arrays differ in value and in length, so a partial overwrite would show too: 7 with
    // size 2 is the first array, 8 or size 3 the second.
    EXPECT_EQ(package->GetLinkedData("Bricks", &size)[0], 7);
    EXPECT_EQ(size, 2u);
    EXPECT_FALSE(package->HasLinkedData("Tiles"));
    // An unknown name gives null, and the size argument may be left out.
    EXPECT_EQ(package->GetLinkedData("Tiles"), nullptr);
    package->Release(kMemSubstance);
}

TEST(Procedural_MaterialData, FormatBudgetAndComponentTables)
{
    // Just 0 and 2 have a result of their own. The other values tried, the negative one included,
    // fall back to 4.
    const std::pair<int32_t, int32_t> formats[] = {{0, 33}, {1, 4}, {2, 32}, {3, 4}, {4, 4}, {-1, 4}};
    for (const auto& c : formats)
        EXPECT_EQ(ProceduralOutputTextureFormat(c.first), c.second) << c.first;

    // Levels 0 to 2 double from 64 MiB to 256 MiB. Level 3 gives 0, and the values outside 0 to 3
    // give 1, so the two results must not be mixed up.
    const std::pair<int32_t, uint64_t> budgets[] = {
        {0, 64ull << 20}, {1, 128ull << 20}, {2, 256ull << 20}, {3, 0}, {4, 1}, {7, 1}, {-1, 1}};
    for (const auto& c : budgets)
        EXPECT_EQ(SubstanceMemoryBudgetForLevel(c.first), c.second) << c.first;

    // The integer types are not one unbroken run: 4 has one component and 10 has four, with the
    // zero-count types 5 to 7 between them. A plain range check would therefore not do.
    const std::pair<int32_t, int> components[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 0},
                                                  {6, 0}, {7, 0}, {8, 2}, {9, 3}, {10, 4}, {11, 0}};
    for (const auto& c : components)
        EXPECT_EQ(SubstanceInputComponentCount(c.first), c.second) << c.first;
    EXPECT_TRUE(IsSubstanceIntegerInputType(4));
    EXPECT_TRUE(IsSubstanceIntegerInputType(10));
    EXPECT_FALSE(IsSubstanceIntegerInputType(3));
}

using Procedural_MaterialSnapshot = ProceduralTest;

TEST_F(Procedural_MaterialSnapshot, AnOutputWhoseTextureNoLongerResolvesIsMarkedNotPresent)
{
    ProceduralTexture* kept = MakeTexture("Kept", 11);
    ProceduralTexture* gone = MakeTexture("Gone", 12);
    ProceduralMaterial* material = MakeMaterial("Bricks", kLoadingBakedKeep, {kept, gone}, {}, MakeArchive());
    material->AwakeFromLoad(kAwakeFromLoadClone);
    ASSERT_EQ(material->GetData().outputInfos.size(), 2u);
    // Both marks are set to the opposite of the truth, so the snapshot has to work out each of
    // them anew and cannot pass by copying the old ones.
    material->GetData().outputInfos[0].texturePresent = false;
    material->GetData().outputInfos[1].texturePresent = true;
    // Deleted after awakening, so the material still lists the output and the loss is first met by
    // the snapshot.
    DeleteObject(gone);

    ProceduralMaterialData snapshot;
    ProceduralMaterialData::Snapshot(snapshot, *material);
    EXPECT_TRUE(snapshot.outputInfos[0].texturePresent);
    EXPECT_FALSE(snapshot.outputInfos[1].texturePresent);
}

TEST_F(Procedural_MaterialSnapshot, PushingOutputsKeepsEachTexturesStateAndFlags)
{
    ProceduralTexture* texture = MakeTexture("Diffuse", 11);  // the placeholder: state 1, uploaded flag
    ProceduralMaterialData data;
    data.outputInfos.resize(1);
    data.outputInfos[0].textureID = texture->GetInstanceID();
    data.outputInfos[0].mipmaps = 5;
    // State 4 and flags 0 differ from what the texture already has. The push must carry over the
    // mipmap count of 5 but leave these two behind.
    data.outputInfos[0].dataState = 4;
    data.outputInfos[0].flags = 0;
    data.PushOutputsToTextures();
    EXPECT_EQ(texture->GetOutputInfo().mipmaps, 5);
    EXPECT_EQ(texture->GetOutputInfo().dataState, kProceduralDataPlaceholder);
    EXPECT_EQ(texture->GetOutputInfo().flags, kProceduralTextureUploaded);
    EXPECT_FALSE(data.outputInfos[0].texturePresent) << "the placeholder is no pixel data";
}
