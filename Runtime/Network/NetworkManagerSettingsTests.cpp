/*
 * Checks how the network manager's settings are stored, in bytes and in the type tree. The fixture
 * writes the expected stream by hand, so the manager's own writer and readers are compared with
 * something they did not produce. One test sets values, compares the written bytes, then reads
 * hand-made streams in both byte orders; the other checks the tree's nodes, then reads through a
 * tree without the map and one with it. Steps within a test build on what the earlier ones left in
 * m_Manager.
 */
#include <gtest/gtest.h>

#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Network/Testing/NetworkTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace networktest;

namespace
{
class Network_ManagerSettings : public NetworkManagerTest
{
protected:
    GUID Key(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        GUID guid;
        guid.data[0] = a;
        guid.data[1] = b;
        guid.data[2] = c;
        guid.data[3] = d;
        return guid;
    }
    // The stored form written by hand: m_DebugLevel, m_Sendrate, the count,
    // then each entry's four words and its reference.
    std::vector<uint8_t> Stored(bool bigEndian, int32_t level, float rate,
                                const std::vector<std::pair<GUID, InstanceID>>& entries)
    {
        settingstest::StreamBuilder stream(bigEndian);
        stream.Int(level);
        stream.Float(rate);
        stream.Int(static_cast<int32_t>(entries.size()));
        // Entries go out in the order given, unsorted and with duplicates kept, so a test can
        // store what the manager's map would never write itself.
        for (const auto& entry : entries)
        {
            for (uint32_t word : entry.first.data)
                stream.UInt(word);
            stream.Reference(entry.second);
        }
        return stream.bytes;
    }
    // Big-endian input counts as swapped here, so this pair of readers fits a little-endian host.
    // The reader works over bytes and source, which have to outlive it up to End.
    void ReadSwapped(const std::vector<uint8_t>& bytes)
    {
        MemoryCacheReader source(bytes.data(), bytes.size());
        SwappedBinaryReadTransfer transfer(kNoTransferOptions);
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        m_Manager->Transfer_SwappedBinaryRead(transfer);
        transfer.GetCachedReader().End();
    }
    void ReadPlain(const std::vector<uint8_t>& bytes)
    {
        MemoryCacheReader source(bytes.data(), bytes.size());
        BinaryReadTransfer transfer(kNoTransferOptions);
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        m_Manager->Transfer_BinaryRead(transfer);
        transfer.GetCachedReader().End();
    }
};

// An older layout: only the two numbers.
struct SettingsWithoutMap
{
    static const char* GetTypeString() { return "NetworkManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(level, "m_DebugLevel");
        transfer.Transfer(rate, "m_Sendrate");
    }
    // Both values differ from the manager's defaults of 0 and 15, so finding them after a read
    // proves they came from the stored bytes.
    int32_t level = 2;
    float rate = 30.0f;
};
}  // namespace

// Reset's defaults; the written form in key order (words compared as
// unsigned numbers); reading it back in either byte order; the first of two
// equal keys wins.
TEST_F(Network_ManagerSettings, RecordRoundTripsInBothByteOrders)
{
    EXPECT_EQ(m_Manager->GetDebugLevel(), 0);
    EXPECT_EQ(m_Manager->GetSendRate(), 15.0f);
    EXPECT_TRUE(m_Manager->GetAssetToPrefab().empty());

    GameObject* first = Make<GameObject>("first");
    GameObject* second = Make<GameObject>("second");
    m_Manager->SetDebugLevel(2);
    m_Manager->SetSendRate(30.0f);
    // The larger key goes in first, so insertion order can't produce the expected bytes. The first
    // three words are equal and the last decides: taken as signed, 4294967295 would be -1 and come
    // before 1.
    m_Manager->GetAssetToPrefabForWriting()[Key(1, 2, 3, 4294967295u)] = PPtr<GameObject>(first);
    m_Manager->GetAssetToPrefabForWriting()[Key(1, 2, 3, 1)] = PPtr<GameObject>(second);
    const std::vector<uint8_t> expected =
        Stored(false, 2, 30.0f, {{Key(1, 2, 3, 1), second->GetInstanceID()}, {Key(1, 2, 3, 4294967295u), first->GetInstanceID()}});
    EXPECT_EQ(serializetest::WriteObjectBytes(*m_Manager), expected) << "4294967295 sorts after 1";

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        // Without this, the second pass could succeed on the level and rate left by the first.
        m_Manager->Reset();
        // Three stored entries, out of order and with one key twice: two remain, and {0, 0, 0, 5}
        // comes first because its leading 0 is below 9.
        const std::vector<uint8_t> stored =
            Stored(bigEndian, 1, 20.0f,
                   {{Key(9, 0, 0, 0), first->GetInstanceID()}, {Key(9, 0, 0, 0), second->GetInstanceID()},
                    {Key(0, 0, 0, 5), second->GetInstanceID()}});
        if (bigEndian)
            ReadSwapped(stored);
        else
            ReadPlain(stored);
        EXPECT_EQ(m_Manager->GetDebugLevel(), 1);
        EXPECT_EQ(m_Manager->GetSendRate(), 20.0f);
        ASSERT_EQ(m_Manager->GetAssetToPrefab().size(), 2u);
        EXPECT_EQ(m_Manager->GetAssetToPrefab().at(Key(9, 0, 0, 0)).GetInstanceID(), first->GetInstanceID())
            << "the first of two equal keys wins";
        EXPECT_EQ(m_Manager->GetAssetToPrefab().begin()->first.data[3], 5u);
    }
}

// The type tree names the fields with their type names; a file without the
// map read through the type tree leaves the map as it was; one with it
// replaces it.
TEST_F(Network_ManagerSettings, TypeTreeCases)
{
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, m_Manager, static_cast<int32_t>(sizeof(NetworkManager)));
    m_Manager->Transfer_TypeTreeBuild(build);
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(tree.Root());
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_STREQ(fields[0].Name(), "m_DebugLevel");
    EXPECT_STREQ(fields[0].Type(), "int");
    EXPECT_EQ(fields[0].GetNode()->m_ByteSize, 4);
    EXPECT_STREQ(fields[1].Name(), "m_Sendrate");
    EXPECT_STREQ(fields[1].Type(), "float");
    EXPECT_STREQ(fields[2].Name(), "m_AssetToPrefab");
    EXPECT_STREQ(fields[2].Type(), "map");
    // A map is one Array node whose second child describes a single entry, a pair of the key and
    // the reference.
    const TypeTreeIterator array = fields[2].Children();
    EXPECT_STREQ(array.Name(), "Array");
    const std::vector<TypeTreeIterator> arrayChildren = settingstest::ChildrenOf(array);
    ASSERT_EQ(arrayChildren.size(), 2u);
    EXPECT_STREQ(arrayChildren[1].Name(), "data");
    EXPECT_STREQ(arrayChildren[1].Type(), "pair");
    const std::vector<TypeTreeIterator> pair = settingstest::ChildrenOf(arrayChildren[1]);
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_STREQ(pair[0].Name(), "first");
    EXPECT_STREQ(pair[0].Type(), "GUID");
    // The key is four separate word nodes, matching the four words Stored writes for each entry.
    const std::vector<TypeTreeIterator> words = settingstest::ChildrenOf(pair[0]);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_STREQ(words[3].Name(), "data[3]");
    EXPECT_STREQ(words[3].Type(), "unsigned int");
    EXPECT_STREQ(pair[1].Name(), "second");
    EXPECT_STREQ(pair[1].Type(), "PPtr<GameObject>");

    // An entry has to be there first, or a map left alone couldn't be told from one that was
    // cleared.
    GameObject* prefab = Make<GameObject>("prefab");
    m_Manager->GetAssetToPrefabForWriting()[Key(1, 1, 1, 1)] = PPtr<GameObject>(prefab);
    SettingsWithoutMap older;
    TypeTree olderTree;
    serializetest::BuildTypeTree(older, olderTree);
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(olderTree, serializetest::WriteBytes(older), *m_Manager));
    EXPECT_EQ(m_Manager->GetDebugLevel(), 2);
    EXPECT_EQ(m_Manager->GetSendRate(), 30.0f);
    ASSERT_EQ(m_Manager->GetAssetToPrefab().size(), 1u) << "the map is left as it was";

    // A count of zero is still a stored map, so the entry added above has to go.
    const std::vector<uint8_t> withMap = Stored(false, 0, 15.0f, {});
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, withMap, *m_Manager));
    EXPECT_TRUE(m_Manager->GetAssetToPrefab().empty()) << "a stored map replaces it";
}
