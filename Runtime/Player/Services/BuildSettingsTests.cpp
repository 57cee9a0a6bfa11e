// Build settings: defaults, scene lookup, level names, hash lookups, and the
// stored form in both byte orders and through a type tree.
#include "Runtime/Player/Services/BuildSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

namespace
{
class Player_BuildSettings : public ::testing::Test
{
protected:
    void SetUp() override { basetest::EnsureObjectCore(); }

    BuildSettings settings{kMemBaseObject, ObjectCreationMode::CreateDefault};
};

Hash128 HashOf(std::initializer_list<uint8_t> bytes)
{
    Hash128 hash;
    size_t i = 0;
    for (uint8_t b : bytes)
        hash.bytes[i++] = b;
    return hash;
}

BuildSettingsClassHash ClassEntry(int32_t classID, uint8_t marker)
{
    BuildSettingsClassHash entry;
    entry.first = classID;
    entry.second.bytes[15] = marker;
    return entry;
}

BuildSettingsScriptHash ScriptEntry(const Hash128& key, uint8_t marker)
{
    BuildSettingsScriptHash entry;
    static_cast<Hash128&>(entry.first) = key;
    entry.second.bytes[0] = marker;
    return entry;
}

using settingstest::StreamBuilder;

// Scenes {"Assets/A.scene", "B"}, no plugins, one VR device, the flags given
// (0/1 per stored bool in stored order), version, token, one class hash, one
// script hash and the APIs 16 then 8.
std::vector<uint8_t> SampleStream(bool bigEndian, const uint8_t (&flags)[14])
{
    StreamBuilder s(bigEndian);
    s.Strings({"Assets/A.scene", "B"});
    s.Strings({});
    s.Strings({"cardboard"});
    for (uint8_t flag : flags)
        s.Byte(flag);
    s.Pad();
    s.String("2.0.1");
    s.String("token");
    s.Int(1);
    s.Int(114);
    s.Hash(HashOf({1, 2, 3}));
    s.Int(1);
    s.Hash(HashOf({9}));
    s.Hash(HashOf({8, 7}));
    s.Int(2);
    s.Int(16);
    s.Int(8);
    return s.bytes;
}

void ExpectSample(const BuildSettings& read, const uint8_t (&flags)[14])
{
    EXPECT_EQ(read.scenes, (std::vector<std::string>{"Assets/A.scene", "B"}));
    EXPECT_TRUE(read.preloadedPlugins.empty());
    EXPECT_EQ(read.enabledVRDevices, (std::vector<std::string>{"cardboard"}));
    const bool named[] = {read.isEmbedded,           read.hasShadows,    read.hasSoftShadows,
                          read.hasLocalLightShadows, read.enableDynamicBatching, read.isDebugBuild,
                          read.usesOnMouseEvents,    read.hasClusterRendering};
    const int namedPositions[] = {4, 6, 7, 8, 10, 11, 12, 13};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(named[i], flags[namedPositions[i]] != 0) << "stored bool " << namedPositions[i];
    EXPECT_EQ(read.m_Version, "2.0.1");
    EXPECT_EQ(read.m_AuthToken, "token");
    ASSERT_EQ(read.runtimeClassHashes.size(), 1u);
    EXPECT_EQ(read.runtimeClassHashes[0].first, 114);
    EXPECT_TRUE(read.GetRuntimeClassHash(114) == HashOf({1, 2, 3}));
    EXPECT_TRUE(read.GetScriptHash(HashOf({9})) == HashOf({8, 7}));
    ASSERT_EQ(read.m_GraphicsAPIs.size(), 2u);
    EXPECT_EQ(read.m_GraphicsAPIs[0], 16);
    EXPECT_EQ(read.m_GraphicsAPIs[1], 8);
}

void FillSample(BuildSettings& s, const uint8_t (&flags)[14])
{
    s.scenes = {"Assets/A.scene", "B"};
    s.enabledVRDevices = {"cardboard"};
    for (int i = 0; i < 4; ++i)
        s.unusedFlags[i] = flags[i] != 0;
    s.isEmbedded = flags[4] != 0;
    s.unusedFlags[4] = flags[5] != 0;
    s.hasShadows = flags[6] != 0;
    s.hasSoftShadows = flags[7] != 0;
    s.hasLocalLightShadows = flags[8] != 0;
    s.unusedFlags[5] = flags[9] != 0;
    s.enableDynamicBatching = flags[10] != 0;
    s.isDebugBuild = flags[11] != 0;
    s.usesOnMouseEvents = flags[12] != 0;
    s.hasClusterRendering = flags[13] != 0;
    s.m_Version = "2.0.1";
    s.m_AuthToken = "token";
    BuildSettingsClassHash classHash;
    classHash.first = 114;
    static_cast<Hash128&>(classHash.second) = HashOf({1, 2, 3});
    s.runtimeClassHashes.push_back(classHash);
    BuildSettingsScriptHash scriptHash;
    static_cast<Hash128&>(scriptHash.first) = HashOf({9});
    static_cast<Hash128&>(scriptHash.second) = HashOf({8, 7});
    s.scriptHashes.push_back(scriptHash);
    s.m_GraphicsAPIs.push_back(16);
    s.m_GraphicsAPIs.push_back(8);
}

const uint8_t kFlags[14] = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1};

}  // namespace

TEST_F(Player_BuildSettings, StartsWithTheBuildDefaults)
{
    EXPECT_TRUE(settings.scenes.empty());
    EXPECT_TRUE(settings.levels.empty());
    EXPECT_FALSE(settings.isEmbedded);
    EXPECT_TRUE(settings.hasShadows);
    EXPECT_TRUE(settings.hasSoftShadows);
    EXPECT_TRUE(settings.hasLocalLightShadows);
    EXPECT_TRUE(settings.enableDynamicBatching);
    EXPECT_TRUE(settings.isDebugBuild);
    EXPECT_TRUE(settings.usesOnMouseEvents);
    EXPECT_FALSE(settings.hasClusterRendering);
    EXPECT_EQ(settings.m_Version, "1.6.0");
    EXPECT_TRUE(settings.m_AuthToken.empty());
    EXPECT_TRUE(settings.m_GraphicsAPIs.empty());
    EXPECT_EQ(settings.GetClassID(), 141);
}

TEST_F(Player_BuildSettings, SceneLookupMatchesFileNameOrPathWithoutFirstFolder)
{
    settings.scenes = {"Assets/Scenes/Menu.scene", "Assets/Scenes/Level1.scene", "Intro.scene",
                       "Assets/Other/Menu.scene"};
    struct Case
    {
        const char* name;
        int32_t index;
    };
    const Case cases[] = {
        {"level1", 1},         {"LEVEL1", 1},  {"Scenes/Level1", 1}, {"Assets/Scenes/Level1", -1},
        {"Level1.scene", -1},  {"intro", 2},   {"", 2},              {"Menu", 0},
        {"Other/Menu", 3},     {"Unknown", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings.GetSceneIndexByName(c.name), c.index) << "'" << c.name << "'";

    settings.scenes.clear();
    EXPECT_EQ(settings.GetSceneIndexByName(""), -1);
}

TEST_F(Player_BuildSettings, LevelNamesFollowTheScenesAfterEveryLoad)
{
    settings.levels = {"stale", "stale", "stale", "stale"};
    settings.scenes = {"a.scene", "b.scene", "c.scene"};
    settings.AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_EQ(settings.levels, (std::vector<std::string>{"level0", "level1", "level2"}));
    EXPECT_EQ(settings.GetLevelName(0), "level0");
    EXPECT_EQ(settings.GetLevelName(2), "level2");
    EXPECT_EQ(settings.GetLevelName(-1), "");
    EXPECT_EQ(settings.GetLevelName(3), "");
}

TEST_F(Player_BuildSettings, HashLookupsSearchTheSortedEntries)
{
    for (int32_t classID : {-5, 1, 4, 114, 141, 300})
        settings.runtimeClassHashes.push_back(ClassEntry(classID, static_cast<uint8_t>(classID & 0x7F)));
    for (int32_t classID : {-5, 1, 4, 114, 141, 300})
        EXPECT_EQ(settings.GetRuntimeClassHash(classID).bytes[15], classID & 0x7F) << classID;
    for (int32_t absent : {-6, 0, 5, 142, 301})
        EXPECT_FALSE(settings.GetRuntimeClassHash(absent).IsValid()) << absent;

    // Keys order by their little-endian low word first: byte 7 outweighs
    // byte 0, and the low word outweighs the high word.
    const Hash128 keys[] = {
        HashOf({0, 0, 0, 0, 0, 0, 0, 0, 0xFF}),
        HashOf({0xFF}),
        HashOf({0, 0, 0, 0, 0, 0, 0, 1}),
        HashOf({0, 0, 0, 0, 0, 0, 0, 1, 1}),
        HashOf({0, 0, 0, 0, 0, 0, 0, 0x80}),
    };
    for (size_t i = 0; i < 5; ++i)
        settings.scriptHashes.push_back(ScriptEntry(keys[i], static_cast<uint8_t>(i + 1)));
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(settings.GetScriptHash(keys[i]).bytes[0], i + 1) << i;
    EXPECT_FALSE(settings.GetScriptHash(HashOf({1})).IsValid());
    EXPECT_FALSE(settings.GetScriptHash(Hash128()).IsValid());
}

TEST_F(Player_BuildSettings, WritesTheStoredFormFieldByField)
{
    FillSample(settings, kFlags);
    EXPECT_EQ(serializetest::WriteBytes(settings), SampleStream(false, kFlags));
}

TEST_F(Player_BuildSettings, ReadsBothByteOrders)
{
    {
        BuildSettings read(kMemBaseObject, ObjectCreationMode::CreateDefault);
        const std::vector<uint8_t> bytes = SampleStream(false, kFlags);
        const serializetest::ReadResult result = serializetest::ReadBytes<BinaryReadTransfer>(bytes, read);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(result.endPosition, bytes.size());
        ExpectSample(read, kFlags);
    }
    {
        BuildSettings read(kMemBaseObject, ObjectCreationMode::CreateDefault);
        const std::vector<uint8_t> bytes = SampleStream(true, kFlags);
        const serializetest::ReadResult result = serializetest::ReadBytes<SwappedBinaryReadTransfer>(bytes, read);
        EXPECT_FALSE(result.failed);
        ExpectSample(read, kFlags);
    }
}

TEST_F(Player_BuildSettings, ReadingFewerScenesDropsTheRest)
{
    settings.scenes = {"x", "y", "z"};
    StreamBuilder s(false);
    s.Strings({"only"});
    std::vector<uint8_t> bytes = s.bytes;
    const std::vector<uint8_t> rest = SampleStream(false, kFlags);
    // Everything after the sample's scene list.
    StreamBuilder sampleScenes(false);
    sampleScenes.Strings({"Assets/A.scene", "B"});
    bytes.insert(bytes.end(), rest.begin() + sampleScenes.bytes.size(), rest.end());
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(bytes, settings).failed);
    EXPECT_EQ(settings.scenes, std::vector<std::string>{"only"});
}

TEST_F(Player_BuildSettings, TypeTreeNamesEveryStoredField)
{
    TypeTree tree;
    BuildObjectTypeTree(settings, tree, kNoTransferOptions);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "BuildSettings");
    EXPECT_EQ(root.GetNode()->m_Version, 2);

    std::vector<std::string> names;
    std::vector<std::string> types;
    for (TypeTreeIterator field = root.Children(); !field.IsNull(); field = field.Next())
    {
        names.push_back(field.Name());
        types.push_back(field.Type());
    }
    ASSERT_EQ(names.size(), 22u);
    const char* const expectedNames[] = {"scenes", "preloadedPlugins", "enabledVRDevices"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(names[i], expectedNames[i]);
        EXPECT_EQ(types[i], "vector");
    }
    const std::pair<int, const char*> namedBools[] = {
        {7, "isEmbedded"},          {9, "hasShadows"},    {10, "hasSoftShadows"},     {11, "hasLocalLightShadows"},
        {13, "enableDynamicBatching"}, {14, "isDebugBuild"}, {15, "usesOnMouseEvents"}, {16, "hasClusterRendering"},
    };
    for (const auto& [index, name] : namedBools)
        EXPECT_EQ(names[index], name);
    for (int i = 3; i <= 16; ++i)
        EXPECT_EQ(types[i], "bool") << i;
    EXPECT_EQ(names[17], "m_Version");
    EXPECT_EQ(types[17], "string");
    EXPECT_EQ(names[18], "m_AuthToken");
    EXPECT_EQ(names[19], "runtimeClassHashes");
    EXPECT_EQ(types[19], "map");
    EXPECT_EQ(names[20], "scriptHashes");
    EXPECT_EQ(types[20], "map");
    EXPECT_EQ(names[21], "m_GraphicsAPIs");
    EXPECT_EQ(types[21], "vector");

    // runtimeClassHashes: Array -> data "pair" (first "int", second "Hash128"
    // of sixteen "UInt8" bytes[i]).
    TypeTreeIterator classHashes = root.Children();
    for (int i = 0; i < 19; ++i)
        classHashes = classHashes.Next();
    TypeTreeIterator array = classHashes.Children();
    EXPECT_STREQ(array.Name(), "Array");
    TypeTreeIterator pair = array.Children().Next();
    EXPECT_STREQ(pair.Name(), "data");
    EXPECT_STREQ(pair.Type(), "pair");
    EXPECT_STREQ(pair.Children().Name(), "first");
    EXPECT_STREQ(pair.Children().Type(), "int");
    TypeTreeIterator hash = pair.Children().Next();
    EXPECT_STREQ(hash.Name(), "second");
    EXPECT_STREQ(hash.Type(), "Hash128");
    int byteCount = 0;
    for (TypeTreeIterator b = hash.Children(); !b.IsNull(); b = b.Next(), ++byteCount)
    {
        EXPECT_EQ(std::string(b.Name()), "bytes[" + std::to_string(byteCount) + "]");
        EXPECT_STREQ(b.Type(), "UInt8");
    }
    EXPECT_EQ(byteCount, 16);
}

namespace
{
// An older stored form: only the scenes and the version text.
struct OlderBuildSettings
{
    static const char* GetTypeString() { return "BuildSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scenes, "scenes");
        transfer.Transfer(m_Version, "m_Version");
    }
    std::vector<std::string> scenes;
    std::string m_Version;
};
}  // namespace

TEST_F(Player_BuildSettings, TypeTreeReadKeepsFieldsTheDataLacks)
{
    OlderBuildSettings older;
    older.scenes = {"Assets/Old.scene"};
    older.m_Version = "0.9";
    TypeTree storedTree;
    serializetest::BuildTypeTree(older, storedTree);
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(older);

    settings.hasClusterRendering = true;
    settings.m_AuthToken = "kept";
    EXPECT_TRUE(settingstest::ReadObjectWithTypeTree(storedTree, bytes, settings));
    EXPECT_EQ(settings.scenes, std::vector<std::string>{"Assets/Old.scene"});
    EXPECT_EQ(settings.m_Version, "0.9");
    EXPECT_TRUE(settings.hasShadows);
    EXPECT_TRUE(settings.hasClusterRendering);
    EXPECT_EQ(settings.m_AuthToken, "kept");
    EXPECT_TRUE(settings.m_GraphicsAPIs.empty());

    // The full current form read through its own tree.
    BuildSettings source(kMemBaseObject, ObjectCreationMode::CreateDefault);
    FillSample(source, kFlags);
    TypeTree tree;
    BuildObjectTypeTree(source, tree, kNoTransferOptions);
    BuildSettings read(kMemBaseObject, ObjectCreationMode::CreateDefault);
    EXPECT_TRUE(settingstest::ReadObjectWithTypeTree(tree, serializetest::WriteBytes(source), read));
    ExpectSample(read, kFlags);
}

TEST_F(Player_BuildSettings, GetterAnswersOnlyABuildSettingsAtIndexTen)
{
    ManagerContext saved = GetManagerContext();
    GetManagerContext() = ManagerContext();
    EXPECT_EQ(GetBuildSettingsPtr(), nullptr);
    GetManagerContext().SetManager(ManagerContext::kBuildSettings, &settings);
    EXPECT_EQ(GetBuildSettingsPtr(), &settings);
    EXPECT_EQ(GetBuildSettings(), &settings);
    GetManagerContext() = saved;
}
