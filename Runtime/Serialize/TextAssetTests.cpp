// TextAsset lives with the object core but serializes through this area's
// transfer functions, so its tests run here (as NamedObject's do).
#include "Runtime/Core/BaseClasses/TextAsset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

namespace
{
// Fixes the memory label and creation mode, so the tests can create assets as plain local
// variables without the class registry.
class TextAssetDouble : public TextAsset
{
public:
    TextAssetDouble() : TextAsset(kMemTextAsset, ObjectCreationMode::CreateDefault) {}
};

// Reads an asset straight from a byte vector in the byte order that ReadTransfer stands for.
// failed may be null when the caller does not need the result.
template<class ReadTransfer>
void ReadTextAsset(TextAsset& asset, const std::vector<uint8_t>& bytes, bool* failed = nullptr)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    ReadTransfer transfer;
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    // Each method takes its own transfer type, so the choice has to be made at compile time; an
    // ordinary if would also compile the call that does not fit.
    if constexpr (std::is_same_v<ReadTransfer, BinaryReadTransfer>)
        asset.Transfer_BinaryRead(transfer);
    else
        asset.Transfer_SwappedBinaryRead(transfer);
    // Taken while the reader is still set up, before End closes the pass.
    if (failed != nullptr)
        *failed = transfer.GetCachedReader().HasFailed();
    transfer.GetCachedReader().End();
}

// Lowest byte first whatever the host's order: 1000 is 0x03E8 and gives 0xE8, 3, 0, 0.
std::vector<uint8_t> Le32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
}  // namespace

TEST(Objects_TextAsset, ContentIsWrittenAsLengthBytesAndPaddingToFour)
{
    // Pairs a content with the bytes of the script field alone; name and path are the same for
    // each case and are added in the loop.
    struct Case
    {
        std::string script;
        std::vector<uint8_t> scriptBytes;
    };
    const Case cases[] = {
        // Empty: the length alone, no padding.
        {std::string(), Le32(0)},
        // Five bytes: three bytes of padding.
        {std::string("abcde"), Concat({Le32(5), {'a', 'b', 'c', 'd', 'e', 0, 0, 0}})},
        // Zero bytes are content like any other.
        {std::string("a\0b\0", 4), Concat({Le32(4), {'a', 0, 'b', 0}})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scriptBytes.size());
        TextAssetDouble asset;
        asset.SetName("Lvl");
        EXPECT_TRUE(asset.SetText(c.script.data(), c.script.size()));
        asset.SetPathName("Assets/x");
        // The fields follow in the order name, content, path. "Lvl" needs one padding byte after
        // its three characters; "Assets/x" has eight and needs none.
        const std::vector<uint8_t> expected =
            Concat({Le32(3), {'L', 'v', 'l', 0}, c.scriptBytes, Le32(8), {'A', 's', 's', 'e', 't', 's', '/', 'x'}});
        EXPECT_EQ(expected, serializetest::WriteObjectBytes(asset));
    }
}

TEST(Objects_TextAsset, ContentWithZeroBytesSurvivesBothByteOrders)
{
    // The length is given because the text begins with a zero byte: without it the string would
    // come out empty. The parts add up to 1 + 5 + 2 + 4 + 1 = 13.
    const std::string content("\0level\0\0data\xff", 13);
    TextAssetDouble source;
    source.SetName("Level7");
    source.SetScriptText(content.data(), content.size());
    source.SetPathName("Levels/7.xml");
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(source);

    TextAssetDouble read;
    // Starts as true so that the check below passes only if the read really cleared it.
    bool failed = true;
    ReadTextAsset<BinaryReadTransfer>(read, bytes, &failed);
    EXPECT_FALSE(failed);
    EXPECT_STREQ("Level7", read.GetName());
    ASSERT_EQ(content.size(), read.GetScriptSize());
    EXPECT_EQ(content, std::string(read.GetScriptBytes(), read.GetScriptSize()));
    EXPECT_EQ("Levels/7.xml", std::string(read.GetPathName().view()));

    // Big-endian: only the lengths are swapped.
    const std::vector<uint8_t> swapped = {0, 0, 0, 1, 'n', 0, 0, 0, 0, 0, 0, 5, 'a', 0, 'b', 0, 'c', 0, 0, 0, 0, 0, 0, 0};
    // The input is a name of one byte with three of padding, a content of five with three of
    // padding, and a path of length 0: 8 + 12 + 4 = 24 bytes.
    TextAssetDouble big;
    ReadTextAsset<SwappedBinaryReadTransfer>(big, swapped, &failed);
    EXPECT_FALSE(failed);
    EXPECT_STREQ("n", big.GetName());
    EXPECT_EQ(std::string("a\0b\0c", 5), std::string(big.GetScriptBytes(), big.GetScriptSize()));
    EXPECT_EQ(0u, big.GetPathName().size());

    // A length beyond the data fails the read and leaves the content empty.
    const std::vector<uint8_t> truncated = Concat({Le32(0), Le32(1000), {'x', 'y', 0, 0}});
    // After an empty name the content claims 1000 bytes while only four follow.
    TextAssetDouble damaged;
    LogCapture log;
    ReadTextAsset<BinaryReadTransfer>(damaged, truncated, &failed);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(log.Contains("is corrupted"));
    EXPECT_EQ(0u, damaged.GetScriptSize());
}

TEST(Objects_TextAsset, TypeTreeNamesTheFieldsWithTheirMetaFlags)
{
    TextAssetDouble asset;
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &asset, sizeof(asset));
    asset.Transfer_TypeTreeBuild(transfer);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("TextAsset", root.Type());
    TypeTreeIterator name = root.Children();
    EXPECT_STREQ("m_Name", name.Name());
    TypeTreeIterator script = name.Next();
    EXPECT_STREQ("m_Script", script.Name());
    EXPECT_STREQ("string", script.Type());
    // The bit that tells of aligned children is masked out, as it describes the nodes below rather
    // than this field.
    EXPECT_EQ(0x4000001u, script.GetNode()->m_MetaFlag & ~static_cast<uint32_t>(kAnyChildUsesAlignBytesFlag));
    // A string is described as an array node whose last child stands for one character.
    EXPECT_TRUE(script.Children().GetNode()->IsArray());
    EXPECT_STREQ("char", script.Children().Last().Type());
    TypeTreeIterator path = script.Next();
    EXPECT_STREQ("m_PathName", path.Name());
    EXPECT_EQ(1u, path.GetNode()->m_MetaFlag & ~static_cast<uint32_t>(kAnyChildUsesAlignBytesFlag));
    EXPECT_TRUE(path.Next().IsNull());

    // The tree reads what the binary writer wrote.
    TextAssetDouble source;
    source.SetScriptText("<Level/>", 8);
    source.SetPathName("p");
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(source);
    // The tree was built from an asset without content yet fits the bytes of source, because it
    // describes the layout and not the values.
    TextAssetDouble read;
    MemoryCacheReader memory(bytes.data(), bytes.size());
    TypeTreeReadTransfer reader(tree.Root(), 0, static_cast<int32_t>(bytes.size()));
    reader.GetCachedReader().Init(&memory, 0, bytes.size());
    read.Transfer_TypeTreeRead(reader);
    EXPECT_EQ("<Level/>", std::string(read.GetScript().view()));
    EXPECT_EQ("p", std::string(read.GetPathName().view()));
}

TEST(Objects_TextAsset, IsAConcreteNamedAssetWithoutAScriptClass)
{
    basetest::EnsureObjectCore();
    basetest::ScopedRegistry registry;
    TextAsset::RegisterClass();
    ClassRegistry::BuildDerivedRanges();
    const ClassRecord* record = ClassRegistry::FindClass(CLASS_TextAsset);
    ASSERT_NE(nullptr, record);
    EXPECT_STREQ("TextAsset", record->name);
    EXPECT_FALSE(record->isAbstract);
    ASSERT_NE(nullptr, record->base);
    EXPECT_EQ(CLASS_NamedObject, record->base->classID);

    Object* object = ClassRegistry::CreateObject(CLASS_TextAsset, kInstanceIDNone, kMemTextAsset, ObjectCreationMode::CreateDefault);
    ASSERT_NE(nullptr, object);
    TextAsset* asset = static_cast<TextAsset*>(object);
    EXPECT_EQ(CLASS_TextAsset, asset->GetClassID());
    EXPECT_STREQ("", asset->GetScriptClassName());
    // EXPECT_EQ on two C strings compares addresses, so both assets must return the same pointer
    // and not just equal text. The temporary lives until the comparison is done.
    EXPECT_EQ(asset->GetScriptClassName(), TextAssetDouble().GetScriptClassName());
    EXPECT_EQ(0u, asset->GetScriptSize());
    // The object came from the registry's CreateObject and not from a local variable, so the test
    // has to delete it.
    DeleteObject(asset);
}
