// The stored form of procedural materials and textures: bytes written by
// hand, round trips through every reader, what reading does to the flag
// words, older layouts from test-only writers, the type tree's names, the
// reference remap, and stored data that does not fit.
#include "Runtime/Textures/Substance/ProceduralMaterial.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Substance/Testing/ProceduralTestSupport.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

using namespace proceduraltest;

namespace
{
typedef std::vector<uint8_t> Bytes;

// Least significant byte first, whatever the host's byte order: 0x80004 becomes 04 00 08 00.
Bytes Le32(uint32_t value)
{
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}
Bytes Le64(uint64_t value)
{
    // The low word goes first, which keeps all eight bytes in little-endian order.
    Bytes low = Le32(uint32_t(value));
    Bytes high = Le32(uint32_t(value >> 32));
    low.insert(low.end(), high.begin(), high.end());
    return low;
}
Bytes F32(float value)
{
    // Copies the bit pattern and not the numeric value: 1.5f has the bits 0x3FC00000 and is stored
    // as 00 00 C0 3F.
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return Le32(bits);
}
Bytes Text(const std::string& text)
{
    // The count holds the length without padding. "R" gives a count of 1, one character and three
    // zero bytes, eight in all, while an empty string is just its four-byte count.
    Bytes bytes = Le32((uint32_t)text.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}
Bytes Join(std::initializer_list<Bytes> parts)
{
    // Parts are joined with no padding or separator, so each part must already end where the next
    // field begins.
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
Bytes Ref(InstanceID id)
{
    // A reference takes twelve bytes here: the instance ID, then eight zero bytes. The offset sum
    // in the damaged-data test relies on that size.
    return Join({Le32((uint32_t)id), Le32(0), Le32(0)});
}

// Two ways of reading, by fixed field order and by type tree, each in both byte orders. The
// swapped kinds need their input bytes swapped first, which ReadAs does.
enum class Reader
{
    Binary,
    Swapped,
    TypeTree,
    TypeTreeSwapped,
};
const Reader kReaders[] = {Reader::Binary, Reader::Swapped, Reader::TypeTree, Reader::TypeTreeSwapped};

void BuildTree(Object& object, TypeTree& tree, int32_t size)
{
    // The tree is emptied first, so the caller may pass one that was used before. The object
    // cannot be const: building the tree runs its Transfer, which clears
    // kProceduralInputsChangedSinceLoad in a material.
    tree.Reset();
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &object, size);
    object.Transfer_TypeTreeBuild(transfer);
}

// Little-endian bytes laid out by `tree` read into the object by the
// reader; true when nothing failed and every byte was read.
bool ReadAs(Reader reader, const TypeTree& tree, Bytes bytes, Object& object)
{
    // The bytes were passed by value, so swapping them here leaves the caller's copy as it was for
    // the next reader. The tree is needed because it tells where each field starts and how wide it
    // is.
    const bool swapped = reader == Reader::Swapped || reader == Reader::TypeTreeSwapped;
    if (swapped && !SerializedFileBuilder::SwapObjectData(tree, bytes))
        return false;
    MemoryCacheReader source(bytes.data(), bytes.size());
    bool failed = false;
    uint64_t end = 0;
    switch (reader)
    {
        case Reader::Binary:
        {
            BinaryReadTransfer transfer;
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            object.Transfer_BinaryRead(transfer);
            failed = transfer.GetCachedReader().HasFailed();
            end = transfer.GetCachedReader().End();
            break;
        }
        case Reader::Swapped:
        {
            SwappedBinaryReadTransfer transfer;
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            object.Transfer_SwappedBinaryRead(transfer);
            failed = transfer.GetCachedReader().HasFailed();
            end = transfer.GetCachedReader().End();
            break;
        }
        case Reader::TypeTree:
        case Reader::TypeTreeSwapped:
        {
            // One transfer class serves both byte orders, and the option flag tells it to swap.
            // The tree describes the stored layout, which may differ from the object's present
            // one.
            TypeTreeReadTransfer transfer(tree.Root(), 0, (int32_t)bytes.size(),
                                          swapped ? kSwapEndianess : kNoTransferOptions);
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            object.Transfer_TypeTreeRead(transfer);
            failed = transfer.GetCachedReader().HasFailed();
            end = transfer.GetCachedReader().End();
            break;
        }
    }
    // Comparing the end position catches a reader that stops early without an error, for instance
    // one that skips a trailing field.
    return !failed && end == bytes.size();
}

// A test-only writer of older procedural materials: no material part, no
// loading behaviour, and in version 2 one "m_MaximumSize" for both sizes.
struct OldProceduralMaterial
{
    int version = 3;
    std::string m_Name = "Old";
    int32_t m_MaximumSize = 10;
    int32_t m_Width = 5;
    int32_t m_Height = 6;
    bool withMipmaps = false;
    bool m_GenerateMipmaps = false;
    uint32_t m_Flags = 0x20001;
    std::string m_PrototypeName;
    static const char* GetTypeString() { return "ProceduralMaterial"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is set before the fields, so that the tree built from this writer carries it
        // and ProceduralMaterial::Transfer can choose between m_MaximumSize and the two separate
        // sizes.
        transfer.SetVersion(version);
        transfer.Transfer(m_Name, "m_Name");
        if (version <= 2)
            transfer.Transfer(m_MaximumSize, "m_MaximumSize");
        else
        {
            transfer.Transfer(m_Width, "m_Width");
            transfer.Transfer(m_Height, "m_Height");
        }
        // When this is false the field is missing from the tree as well as from the bytes, which
        // makes the reader fall back on its default.
        if (withMipmaps)
        {
            transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
            transfer.Align();
        }
        transfer.Transfer(m_Flags, "m_Flags");
        transfer.Transfer(m_PrototypeName, "m_PrototypeName");
    }
};

struct RecordingRemap : GenerateIDFunctor
{
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags) override
    {
        // The ID is recorded before it is mapped, so `seen` holds the old IDs in visiting order.
        // An ID of 0 stays 0 and 55 becomes 1055, which lets a test tell that the new ID was
        // written back.
        seen.push_back(id);
        return id == 0 ? 0 : id + 1000;
    }
    std::vector<InstanceID> seen;
};

class Procedural_StoredForm : public ProceduralTest
{
protected:
    // A material whose flags already hold what reading leaves, so that its
    // bytes read back and write again unchanged.
    ProceduralMaterial* MakeStoredMaterial()
    {
        // Nearly every field gets a value of its own, so that two fields exchanged in the stored
        // order would show up in the byte comparison.
        SubstanceInput input = MakeInput("$randomseed", kSubstanceInputInteger1, 7);
        input.label = "Seed";
        input.group = "Base";
        input.visibleIf = "x > 1";
        input.value.scalar[0] = 1.5f;
        input.value.scalar[3] = -2.0f;
        input.internalIndex = 3;
        input.internalIdentifier = 0x11223344;
        input.componentLabels = {"R", "Green"};
        input.minimum = -1.0f;
        input.maximum = 8.0f;
        input.step = 0.5f;
        // Reading sets kInputDirty and clears kInputAlwaysHint. The first is therefore present
        // here and the second absent, or the second write would differ from the first.
        input.flags = kInputDirty | kInputClamp;
        // Given out of order on purpose: the set sorts them, and the stored form must list 2
        // before 9.
        input.alteredTexturesUID = {9, 2};
        input.enumValues = {{3, "Three"}, {-1, "Minus"}};
        ProceduralMaterial* material =
            MakeMaterial("Bricks", kLoadingCached, {MakeTexture("Diffuse", 11), MakeTexture("Normal", 12)}, {input},
                         MakeArchive());
        // These are base-two logarithms, so 8 and 7 stand for 256 by 128. They differ so that
        // width and height cannot be mistaken for each other.
        material->SetSize(8, 7);
        material->SetGenerateMipmaps(false);
        material->SetFlags(kProceduralRegenerateAll | kProceduralAnimated);
        material->SetAnimationUpdateRate(33);
        // Differs from the object's name, so a prototype name that was lost and then refilled from
        // the name would be noticed.
        material->GetData().m_PrototypeName = "BricksGraph";
        for (int i = 0; i < 16; ++i)
            material->GetData().m_Hash.bytes[i] = uint8_t(i * 3);
        return material;
    }
};
}  // namespace

TEST_F(Procedural_StoredForm, AMaterialWritesItsMaterialPartThenItsFieldsInOrder)
{
    ProceduralMaterial* material = MakeStoredMaterial();
    // A plain material of the same name yields the bytes of the base part, so this test need not
    // spell out the layout of Material. The name has to match because it is among those bytes.
    Material* plain = Make<Material>("Bricks");
    const Bytes materialPart = serializetest::WriteObjectBytes(*plain);

    Bytes hash;
    for (int i = 0; i < 16; ++i)
        hash.push_back(uint8_t(i * 3));
    // One input record in field order. The enum value -1 is stored as 0xFFFFFFFF, and the altered
    // texture IDs appear sorted, as 2 then 9.
    const Bytes input = Join({
        Text("$randomseed"), Text("Seed"), Text("Base"), Text("x > 1"), Le32(7),
        F32(1.5f), F32(0), F32(0), F32(-2.0f), Ref(0),
        Le32(4), Le32(3), Le32(0x11223344),
        Le32(2), Text("R"), Text("Green"),
        F32(-1.0f), F32(8.0f), F32(0.5f), Le32(0x18),
        Le32(2), Le32(2), Le32(9),
        Le32(2), Le32(3), Text("Three"), Le32(0xFFFFFFFFu), Text("Minus"),
    });
    // The four zero bytes after the sizes are the false mipmap flag and its three bytes of
    // padding. Each list starts with its count: two textures, then later one input.
    const Bytes expected = Join({
        materialPart, Le32(8), Le32(7), {0, 0, 0, 0},
        Le32(2), Ref(material->GetTextures()[0].GetInstanceID()), Ref(material->GetTextures()[1].GetInstanceID()),
        Le32(0x80004), Le32(4), Ref(material->GetSubstancePackage().GetInstanceID()),
        Le32(1), input, Text("BricksGraph"), Le32(33), hash,
    });
    EXPECT_EQ(serializetest::WriteObjectBytes(*material), expected);
}

TEST_F(Procedural_StoredForm, EveryReaderReadsTheBytesBackAndWritesThemAgain)
{
    ProceduralMaterial* material = MakeStoredMaterial();
    TypeTree tree;
    // One tree and one run of bytes serve all four readers, so a difference between results comes
    // from the reader and not from the data.
    BuildTree(*material, tree, sizeof(ProceduralMaterial));
    const Bytes bytes = serializetest::WriteObjectBytes(*material);
    for (Reader reader : kReaders)
    {
        SCOPED_TRACE((int)reader);
        ProceduralMaterial* read = Make<ProceduralMaterial>("Bricks");
        ASSERT_TRUE(ReadAs(reader, tree, bytes, *read));
        // Writing the object again compares the whole stored form at once. The checks after it
        // look at members directly, which would expose an error that reading and writing share.
        EXPECT_EQ(serializetest::WriteObjectBytes(*read), bytes);
        EXPECT_EQ(read->GetLoadingBehavior(), kLoadingCached);
        EXPECT_EQ(read->GetWidthLog2(), 8);
        EXPECT_FALSE(read->GetGenerateMipmaps());
        ASSERT_EQ(read->GetData().m_Inputs.size(), 1u);
        const SubstanceInput& input = read->GetData().m_Inputs[0];
        EXPECT_EQ(input.alteredTexturesUID, (std::set<uint32_t>{2, 9}));
        EXPECT_EQ(input.enumValues[1].value, -1);
        EXPECT_EQ(input.componentLabels[1], "Green");
        EXPECT_EQ(input.value.scalar[3], -2.0f);
        EXPECT_EQ(read->GetData().m_Hash, material->GetData().m_Hash);
    }

    // The type tree names the fields and their types.
    std::string names;
    // Walks the top level of the tree only; the fields inside an input record are not listed.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names += std::string(child.Name()) + ":" + child.Type() + " ";
    // Searching for one unbroken run checks order, names and types together. The fields of the
    // base part come before it and are left open.
    EXPECT_NE(names.find("m_Width:int m_Height:int m_GenerateMipmaps:bool m_Textures:vector m_Flags:unsigned int "
                         "m_LoadingBehavior:int m_SubstancePackage:PPtr<SubstanceArchive> m_Inputs:vector "
                         "m_PrototypeName:string m_AnimationUpdateRate:int m_Hash:Hash128"),
              std::string::npos)
        << names;
}

TEST_F(Procedural_StoredForm, ReadingReplacesTheFlagsAndMakesEveryInputDirtyButNoHint)
{
    ProceduralMaterial* material = MakeStoredMaterial();
    // kProceduralAnimated and kProceduralBroken are expected to survive the read, while the legacy
    // bit and the changed-inputs bit are expected to go.
    material->SetFlags(kProceduralLegacyGenerate | kProceduralInputsChangedSinceLoad | kProceduralAnimated | kProceduralBroken);
    material->GetData().m_Inputs[0].flags = kInputAlwaysHint | kInputNeverHint;
    material->GetData().m_Inputs[0].alteredTexturesUID = {5};
    TypeTree tree;
    BuildTree(*material, tree, sizeof(ProceduralMaterial));
    // Writing clears the stale-cache bit in the object.
    const Bytes bytes = serializetest::WriteObjectBytes(*material);
    EXPECT_EQ(material->GetFlags() & kProceduralInputsChangedSinceLoad, 0u);
    // The write above has already cleared the bit, so it is set again to show that building a tree
    // clears it by itself.
    material->SetFlags(material->GetFlags() | kProceduralInputsChangedSinceLoad);
    TypeTree again;
    BuildTree(*material, again, sizeof(ProceduralMaterial));
    EXPECT_EQ(material->GetFlags() & kProceduralInputsChangedSinceLoad, 0u) << "so does building the tree";

    for (Reader reader : kReaders)
    {
        SCOPED_TRACE((int)reader);
        ProceduralMaterial* read = Make<ProceduralMaterial>("Bricks");
        // The object starts with an input holding 77. If reading merely inserted into the set, the
        // result would be {5, 77}.
        read->GetData().m_Inputs.resize(1);
        read->GetData().m_Inputs[0].alteredTexturesUID = {77};
        ASSERT_TRUE(ReadAs(reader, tree, bytes, *read));
        EXPECT_EQ(read->GetFlags(), kProceduralRegenerateAll | kProceduralAnimated | kProceduralBroken);
        EXPECT_EQ(read->GetLoadingBehavior(), kLoadingCached) << "a stored behaviour wins over the legacy bit";
        EXPECT_EQ(read->GetData().m_Inputs[0].flags, kInputDirty | kInputNeverHint);
        EXPECT_EQ(read->GetData().m_Inputs[0].alteredTexturesUID, std::set<uint32_t>{5}) << "cleared first";
    }
}

TEST_F(Procedural_StoredForm, OlderLayoutsReadTheLegacyBitTheMaximumSizeAndDefaultMipmaps)
{
    struct Case
    {
        int version;
        bool withMipmaps;
        uint32_t flags;
        int32_t width, height, behavior;
        bool mipmaps;
    };
    // In the first row, 0x20001 has the legacy bit, so the behaviour becomes kLoadingGenerate, and
    // mipmaps default to true because the field is absent. In the last row, 0x4 lacks that bit but
    // survives in the flags, and the single size 10 fills both sides.
    const Case cases[] = {
        {3, false, 0x20001, 5, 6, kLoadingGenerate, true},
        {3, true, 0x20000, 5, 6, kLoadingNone, false},
        {2, false, 0x1, 10, 10, kLoadingGenerate, true},
        {1, true, 0x4, 10, 10, kLoadingNone, false},
    };
    for (const Case& c : cases)
    {
        // Packs both settings into one number for the failure message: version 3 with mipmaps
        // shows as 31.
        SCOPED_TRACE(c.version * 10 + c.withMipmaps);
        OldProceduralMaterial old;
        old.version = c.version;
        old.withMipmaps = c.withMipmaps;
        old.m_Flags = c.flags;
        TypeTree tree;
        serializetest::BuildTypeTree(old, tree);
        const Bytes bytes = serializetest::WriteBytes(old);
        ProceduralMaterial* read = Make<ProceduralMaterial>("Fresh");
        // Starts from false, so a result of true must come from the default set during the read
        // and not from the new object.
        read->SetGenerateMipmaps(false);
        // Only the type-tree reader is used, since the binary readers take fields in the present
        // order and cannot tell that one is absent.
        ASSERT_TRUE(ReadAs(Reader::TypeTree, tree, bytes, *read));
        EXPECT_EQ(read->GetWidthLog2(), c.width);
        EXPECT_EQ(read->GetHeightLog2(), c.height);
        EXPECT_EQ(read->GetLoadingBehavior(), c.behavior);
        EXPECT_EQ(read->GetFlags(), (c.flags & ~0xA0001u) | kProceduralRegenerateAll);
        EXPECT_EQ(read->GetGenerateMipmaps(), c.mipmaps);
        EXPECT_EQ(read->GetData().m_PrototypeName, "Old") << "an empty prototype takes the object's name";
    }
}

TEST_F(Procedural_StoredForm, AnEmptyPrototypeNameIsWrittenEmptyAndThenTakesTheName)
{
    ProceduralMaterial* material = MakeStoredMaterial();
    material->GetData().m_PrototypeName.clear();
    const Bytes bytes = serializetest::WriteObjectBytes(*material);
    // The write itself fills the name in memory, after the empty string has gone into the bytes.
    EXPECT_EQ(material->GetData().m_PrototypeName, "Bricks");
    // An empty string and the update rate take eight bytes, and the sixteen-byte hash follows
    // them, so the comparison starts 24 bytes before the end. The size check keeps that position
    // inside the buffer.
    const Bytes tail = Join({Text(""), Le32(33)});
    ASSERT_GT(bytes.size(), tail.size() + 16);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - 16 - tail.size()));
}

TEST_F(Procedural_StoredForm, TheRemapVisitsTexturesPackageAndInputTexturesAndNamesThePrototype)
{
    ProceduralMaterial* material = MakeStoredMaterial();
    material->GetData().m_Inputs[0].value.texture = PPtr<Texture2D>::FromInstanceID(55);
    material->GetData().m_PrototypeName.clear();
    const InstanceID first = material->GetTextures()[0].GetInstanceID();
    const InstanceID second = material->GetTextures()[1].GetInstanceID();
    const InstanceID package = material->GetSubstancePackage().GetInstanceID();
    RecordingRemap remap;
    ReferenceRemapTransfer transfer(&remap, kNoTransferOptions, true);
    material->Transfer_ReferenceRemap(transfer);
    // The base class may visit references of its own first, so only the last four are compared.
    ASSERT_GE(remap.seen.size(), 4u);
    const std::vector<InstanceID> tail(remap.seen.end() - 4, remap.seen.end());
    EXPECT_EQ(tail, (std::vector<InstanceID>{first, second, package, 55}));
    EXPECT_EQ(material->GetTextures()[0].GetInstanceID(), first + 1000);
    EXPECT_EQ(material->GetSubstancePackage().GetInstanceID(), package + 1000);
    EXPECT_EQ(material->GetData().m_Inputs[0].value.texture.GetInstanceID(), 1055);
    EXPECT_EQ(material->GetData().m_PrototypeName, "Bricks");
}

TEST_F(Procedural_StoredForm, DamagedMaterialDataIsRefusedWithoutReadingPastItsBytes)
{
    ProceduralMaterial* material = MakeStoredMaterial();
    const Bytes bytes = serializetest::WriteObjectBytes(*material);
    TypeTree tree;
    BuildTree(*material, tree, sizeof(ProceduralMaterial));
    // Every cut of the stream, and an input count far beyond the bytes.
    for (size_t cut = 0; cut < bytes.size(); cut += 7)
    {
        // A new object for each cut keeps one failed read from affecting the next. Steps of seven
        // bytes make the cuts fall at different places within four-byte fields, and the first cut
        // leaves no bytes at all.
        ProceduralMaterial* read = Make<ProceduralMaterial>("Cut");
        EXPECT_FALSE(ReadAs(Reader::Binary, tree, Bytes(bytes.begin(), bytes.begin() + cut), *read)) << cut;
    }
    const Bytes materialPart = serializetest::WriteObjectBytes(*Make<Material>("Bricks"));
    Bytes huge = bytes;
    // After the base part come 12 bytes of sizes and padded mipmap flag, 4 of texture count, 24
    // for two references, 4 of flags, 4 of loading behaviour and 12 for the package: 60 in all.
    // The assertion that follows confirms that the count of 1 is there.
    const size_t inputCount = materialPart.size() + 12 + 4 + 24 + 4 + 4 + 12;
    ASSERT_EQ(serializetest::StoredAt<uint32_t>(huge, inputCount), 1u);
    // In little-endian order these bytes are 0x7FFFFFFF, the largest positive 32-bit count. The
    // reader must refuse it before making room for that many inputs, so the list is expected to
    // stay empty.
    std::memcpy(huge.data() + inputCount, "\xFF\xFF\xFF\x7F", 4);
    ProceduralMaterial* read = Make<ProceduralMaterial>("Huge");
    LogCapture log;
    EXPECT_FALSE(ReadAs(Reader::Binary, tree, huge, *read));
    EXPECT_TRUE(read->GetData().m_Inputs.empty());
    EXPECT_TRUE(read->IsBroken());
}
