// Tags, layers and sorting layers: built-in vocabulary, reads and writes.
#include "Runtime/Core/GameObjects/TagManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

namespace
{
// The stored form of a TagManager, written field by field.
struct StoredVocabulary
{
    std::vector<std::string> tags;
    std::vector<std::string> layers;
    dynamic_array<SortingLayerEntry> sortingLayers{kMemTempAlloc};

    // Writes the fields in the order ReadVocabularies takes them, since the binary form is read by
    // position. Doing it by hand lets tests store input the manager would not write, such as empty
    // tags or 40 layers.
    std::vector<uint8_t> Bytes()
    {
        dynamic_array<uint8_t> bytes(kMemSerialization);
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer transfer;
        transfer.GetCachedWriter().Init(&sink);
        transfer.Transfer(tags, "tags");
        transfer.Transfer(layers, "layers");
        transfer.Transfer(sortingLayers, "m_SortingLayers");
        transfer.Align();
        transfer.GetCachedWriter().CompleteWriting();
        // Copied only after CompleteWriting, so the result holds everything that went through the
        // cached writer.
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
};

// Each test gets a new fixture and so its own manager. It starts with empty vocabularies until the
// test calls Reset or reads data, which resets first.
class Core_TagManager : public ::testing::Test
{
protected:
    void SetUp() override { basetest::EnsureObjectCore(); }

    TagManager manager{kMemBaseObject, ObjectCreationMode::CreateDefault};
};

std::vector<std::string> Strings(const std::vector<std::string>& v)
{
    return v;
}
}  // namespace

TEST_F(Core_TagManager, ResetRegistersTheBuiltInVocabulary)
{
    manager.Reset();
    EXPECT_EQ(manager.StringToTag("Untagged"), 0);
    EXPECT_EQ(manager.StringToTag("Player"), 6);
    EXPECT_EQ(manager.StringToTag("GameController"), 7);
    EXPECT_EQ(manager.StringToTag("Enemy"), -1);
    EXPECT_STREQ(manager.TagToString(5), "MainCamera");
    // 4 is a gap between the built-in values 3 and 5, so this checks that the search does not
    // return its larger neighbour.
    EXPECT_STREQ(manager.TagToString(4), "");
    EXPECT_EQ(manager.StringToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(manager.StringToLayer("UI"), 5);
    EXPECT_STREQ(manager.LayerToString(4), "Water");
    // Layer 3 is in range but unnamed, which also gives an empty string.
    EXPECT_STREQ(manager.LayerToString(3), "");

    LogCapture log;
    // 32 is the first index past the end and -1 the last before the start; each must log once.
    EXPECT_STREQ(manager.LayerToString(32), "");
    EXPECT_STREQ(manager.LayerToString(-1), "");
    EXPECT_EQ(log.Count("Layer index out of bounds"), 2);
    // An assertion that stops the test, because the next lines index the list.
    ASSERT_EQ(manager.GetSortingLayers().size(), 1u);
    EXPECT_EQ(manager.GetSortingLayers()[0].name, "Default");
    EXPECT_EQ(manager.GetSortingLayers()[0].uniqueID, 0u);
}

TEST_F(Core_TagManager, UserTagsAreNumberedFromTwentyThousandAndWrittenBack)
{
    StoredVocabulary stored;
    // The empty name uses up no number: A gets 20000, B 20001 and Player 20002.
    stored.tags = {"A", "", "B", "Player"};
    LogCapture log;
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(stored.Bytes(), manager).failed);
    EXPECT_EQ(manager.StringToTag("A"), 20000);
    EXPECT_EQ(manager.StringToTag("B"), 20001);
    // A user tag named like a built-in one keeps the built-in value for the
    // name but is entered under its new value.
    EXPECT_EQ(manager.StringToTag("Player"), 6);
    EXPECT_STREQ(manager.TagToString(20002), "Player");
    EXPECT_EQ(log.Count("Default GameObject Tag: Player already registered"), 1);

    // These two values sit on either side of the write limit: 30000 is still written, 30001 is
    // not.
    manager.RegisterDefaultTag(30000, "Last");
    manager.RegisterDefaultTag(30001, "Beyond");
    const std::vector<uint8_t> written = serializetest::WriteBytes(manager);
    TagManager reread(kMemBaseObject, ObjectCreationMode::CreateDefault);
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(written, reread).failed);
    EXPECT_EQ(reread.StringToTag("A"), 20000);
    EXPECT_EQ(reread.StringToTag("B"), 20001);
    // The clash with the built-in name does not keep the tag from being written, as writing goes
    // by value.
    EXPECT_STREQ(reread.TagToString(20002), "Player");
    // Only names are stored, so the fourth one written is numbered 20000 + 3 on reading, no longer
    // 30000.
    EXPECT_EQ(reread.StringToTag("Last"), 20003);
    EXPECT_EQ(reread.StringToTag("Beyond"), -1);

    // Duplicated values keep the first name.
    log.Clear();
    // The reverse clash: a new name for a value in use. It logs the message about the value, not
    // the one about the name.
    manager.RegisterDefaultTag(20000, "Other");
    EXPECT_STREQ(manager.TagToString(20000), "A");
    EXPECT_EQ(log.Count("Default GameObject Tag for name: Other already registered"), 1);
}

TEST_F(Core_TagManager, StoredLayersFillOnlyUserLayers)
{
    struct Case
    {
        size_t storedCount;
        // Where the last stored name ends up, or -1 when it was dropped.
        int32_t expectedLayerOfLast;
    };
    // Fewer than 9 names change no user layer; more than 32 are cut.
    for (const Case& c : {Case{8, -1}, Case{9, 8}, Case{40, -1}})
    {
        StoredVocabulary stored;
        // Each name carries its own index, so a name that lands in the wrong layer shows up.
        for (size_t i = 0; i < c.storedCount; ++i)
            stored.layers.push_back("L" + std::to_string(i));
        TagManager m(kMemBaseObject, ObjectCreationMode::CreateDefault);
        EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(stored.Bytes(), m).failed);
        // For 8 names this is L7, a built-in slot; for 9 it is L8, the first user layer; for 40 it
        // is L39, beyond the table.
        const std::string last = "L" + std::to_string(c.storedCount - 1);
        EXPECT_EQ(m.StringToLayer(last.c_str()), c.expectedLayerOfLast) << c.storedCount;
        // Stored names of the built-in layers are ignored.
        EXPECT_STREQ(m.LayerToString(0), "Default");
        // The ignored name must be missing from the lookup by name as well, not just from the
        // table by index.
        EXPECT_EQ(m.StringToLayer("L0"), -1);
        if (c.storedCount == 40)
        {
            // 31 is the last index kept and L32 the first name cut.
            EXPECT_STREQ(m.LayerToString(31), "L31");
            EXPECT_EQ(m.StringToLayer("L32"), -1);
        }
    }
}

TEST_F(Core_TagManager, SortingLayersOrderAroundDefault)
{
    StoredVocabulary stored;
    // "Default" is stored second on purpose, so one layer lies before it and one after.
    stored.sortingLayers.push_back(SortingLayerEntry("Back", 5));
    stored.sortingLayers.push_back(SortingLayerEntry("Default", 0));
    stored.sortingLayers.push_back(SortingLayerEntry("Front", 9));
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(stored.Bytes(), manager).failed);
    EXPECT_EQ(manager.GetDefaultSortingLayerPosition(), 1);
    EXPECT_EQ(manager.GetSortingLayerValueFromUniqueID(5), -1);
    EXPECT_EQ(manager.GetSortingLayerValueFromUniqueID(0), 0);
    EXPECT_EQ(manager.GetSortingLayerValueFromUniqueID(9), 1);
    // No layer has ID 7, yet the value equals that of "Default"; the validity check below is what
    // separates the two.
    EXPECT_EQ(manager.GetSortingLayerValueFromUniqueID(7), 0);
    EXPECT_FALSE(manager.IsSortingLayerUniqueIDValid(7));
    EXPECT_TRUE(manager.IsSortingLayerUniqueIDValid(0));
    EXPECT_TRUE(manager.IsSortingLayerUniqueIDValid(9));
    EXPECT_EQ(manager.GetSortingLayerUniqueIDFromName("Front"), 9u);
    EXPECT_EQ(manager.GetSortingLayerUniqueIDFromName(""), 0u);
    EXPECT_EQ(manager.GetSortingLayerUniqueIDFromName("Missing"), 0u);

    // Without a "Default" entry one is put in front.
    StoredVocabulary noDefault;
    noDefault.sortingLayers.push_back(SortingLayerEntry("Back", 5));
    TagManager m(kMemBaseObject, ObjectCreationMode::CreateDefault);
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(noDefault.Bytes(), m).failed);
    ASSERT_EQ(m.GetSortingLayers().size(), 2u);
    EXPECT_EQ(m.GetSortingLayers()[0].name, "Default");
    // The inserted entry takes index 0 and moves Back to index 1, so its value is 1 - 0 = 1.
    EXPECT_EQ(m.GetSortingLayerValueFromUniqueID(5), 1);
}

TEST_F(Core_TagManager, TypeTreeDescribesVersionTwoFields)
{
    manager.Reset();
    TypeTree tree;
    // Runs Transfer without reading or writing data, so this pins down field names, order and
    // flags rather than contents.
    BuildObjectTypeTree(manager, tree, kNoTransferOptions);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "TagManager");
    EXPECT_EQ(root.GetNode()->m_Version, 2);
    TypeTreeIterator tags = root.Children();
    EXPECT_STREQ(tags.Name(), "tags");
    EXPECT_EQ(tags.GetNode()->m_MetaFlag & 0x800u, 0x800u);
    EXPECT_STREQ(tags.Next().Name(), "layers");
    TypeTreeIterator sorting = tags.Next().Next();
    EXPECT_STREQ(sorting.Name(), "m_SortingLayers");
    // Steps from the list to its array node, then past that node's first child to the description
    // of one element.
    TypeTreeIterator element = sorting.Children().Children().Next();
    EXPECT_STREQ(element.Type(), "SortingLayerEntry");
    EXPECT_STREQ(element.Children().Name(), "name");
    EXPECT_STREQ(element.Last().Name(), "uniqueID");
    EXPECT_STREQ(element.Last().Type(), "unsigned int");
}

// An added sorting layer sorts after the listed ones and is written back;
// an empty name, unique ID 0 and a taken name or ID are refused with a log
// line and change nothing.
TEST_F(Core_TagManager, AnAddedSortingLayerSortsLastAndIsWrittenBack)
{
    StoredVocabulary stored;
    stored.sortingLayers.push_back(SortingLayerEntry("Back", 5));
    stored.sortingLayers.push_back(SortingLayerEntry("Default", 0));
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(stored.Bytes(), manager).failed);
    ASSERT_TRUE(manager.AddSortingLayer("Top", 7));
    EXPECT_EQ(manager.GetSortingLayerUniqueIDFromName("Top"), 7u);
    // Top is at index 2 and "Default" at index 1, so the value is 2 - 1 = 1.
    EXPECT_EQ(manager.GetSortingLayerValueFromUniqueID(7), 1);
    EXPECT_EQ(manager.GetDefaultSortingLayerPosition(), 1);

    struct Refused
    {
        const char* name;
        uint32_t uniqueID;
    };
    // Each case breaks one rule: an empty name, null treated as empty, ID 0, a name in use, and ID
    // 5, which Back holds. ID 8 is free, so the name alone causes those refusals.
    for (const Refused& r : {Refused{"", 8}, Refused{nullptr, 8}, Refused{"Zero", 0}, Refused{"Top", 8}, Refused{"Other", 5}})
    {
        // Created anew for each case, so the count of 1 belongs to that case alone.
        LogCapture log;
        EXPECT_FALSE(manager.AddSortingLayer(r.name, r.uniqueID)) << (r.name != nullptr ? r.name : "(null)") << " " << r.uniqueID;
        EXPECT_EQ(log.Count("not added"), 1);
    }
    // Back, Default and Top; a refused call that still appended would make it more.
    ASSERT_EQ(manager.GetSortingLayers().size(), 3u);

    const std::vector<uint8_t> written = serializetest::WriteBytes(manager);
    TagManager reread(kMemBaseObject, ObjectCreationMode::CreateDefault);
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(written, reread).failed);
    ASSERT_EQ(reread.GetSortingLayers().size(), 3u);
    // List order must survive the round trip, since the sort value is derived from it.
    EXPECT_EQ(reread.GetSortingLayers()[2].name, "Top");
    EXPECT_EQ(reread.GetSortingLayerValueFromUniqueID(7), 1);
}
