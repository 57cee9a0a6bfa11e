/*
 * Checks the script mapper from two sides: the bytes it reads and writes, and the shader a name
 * answers. Small builders compose expected streams byte by byte, the transfer classes run a mapper
 * over them, and both halves of its map are flattened into vectors so that order is compared along
 * with content. The later tests register scoped shaders and follow a name through the retired-name
 * table and through the builder's lookup, which also parses what it finds. The last test sets the
 * current shader name, which is global, and empties it again at its end.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace shadertest;

namespace
{
// Least significant byte first, so 10 becomes 0A 00 00 00. Shifts give the same bytes whatever the
// byte order of the host.
std::vector<uint8_t> MapperLe32(uint32_t value)
{
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// Joins the parts in the order given and adds no padding, so a part that has to end on a four-byte
// boundary must bring its own, as MapperString does.
std::vector<uint8_t> MapperBytes(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// A reference in a stream without files: the instance ID, then path ID 0.
std::vector<uint8_t> MapperPPtr(uint32_t id)
{
    // 4 bytes of ID and 8 of path make 12, the size the type tree test expects for PPtr<Shader>.
    return MapperBytes({MapperLe32(id), std::vector<uint8_t>(8, 0)});
}

// Length, characters, then zeros up to a multiple of four. "B" takes 4 + 1 + 3 = 8 bytes; the 22
// characters of "Legacy Shaders/Diffuse" take 4 + 22 + 2 = 28.
std::vector<uint8_t> MapperString(const std::string& text)
{
    std::vector<uint8_t> bytes = MapperLe32((uint32_t)text.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}

// Swaps each 32- and 64-bit word of a stream laid out as count, pairs
// {int32, int64, string}, bool.
std::vector<uint8_t> MapperSwapped(const std::vector<std::pair<uint32_t, std::string>>& pairs, bool preload)
{
    auto be32 = [](uint32_t v) { return std::vector<uint8_t>{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; };
    std::vector<uint8_t> bytes = be32((uint32_t)pairs.size());
    for (const auto& pair : pairs)
    {
        // The path ID is all zeros and so reads the same in either byte order; the ID and the
        // string length do need swapping.
        for (const auto& part : {be32(pair.first), std::vector<uint8_t>(8, 0), be32((uint32_t)pair.second.size())})
            bytes.insert(bytes.end(), part.begin(), part.end());
        // Characters are single bytes and keep their order in a swapped stream.
        bytes.insert(bytes.end(), pair.second.begin(), pair.second.end());
        // Padding is counted from the start of the whole stream here. That agrees with
        // MapperString, because the fields ahead of each string add up to a multiple of four.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    bytes.push_back(preload ? 1 : 0);
    return bytes;
}

// Walks the map in key order, so the result is sorted by reference whatever order the entries were
// added in.
std::vector<std::pair<InstanceID, std::string>> Entries(const ScriptMapper& mapper)
{
    std::vector<std::pair<InstanceID, std::string>> entries;
    for (const auto& entry : mapper.GetShaders().GetObjectToName())
        entries.push_back({entry.first.GetInstanceID(), entry.second});
    return entries;
}

// Names come out sorted. A multimap keeps equal names in the order they were inserted, so this
// list also shows the order in which the index was filled.
std::vector<std::pair<std::string, InstanceID>> NameIndex(const ScriptMapper& mapper)
{
    std::vector<std::pair<std::string, InstanceID>> entries;
    for (const auto& entry : mapper.GetShaders().GetNameToObject())
        entries.push_back({entry.first, entry.second.GetInstanceID()});
    return entries;
}

// Renders one line per node, indented two blanks per level, so a wrong nesting fails the
// comparison just as a wrong size or flag does.
std::vector<std::string> DumpTypeTree(const TypeTree& tree)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        const TypeTreeNode& node = tree.Nodes()[i];
        char line[256];
        // "%*s" with an empty string prints just the indentation: level 3 gives six blanks.
        std::snprintf(line, sizeof(line), "%*s%s %s size %d meta 0x%X%s", node.m_Level * 2, "",
                      tree.GetString(node.m_TypeStrOffset), tree.GetString(node.m_NameStrOffset), node.m_ByteSize,
                      node.m_MetaFlag, node.IsArray() ? " array" : "");
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

class Shaders_ScriptMapper : public ::testing::Test
{
protected:
    void SetUp() override { basetest::EnsureObjectCore(); }

    // Adds ID 10 before ID 4 on purpose: output that starts with 4 then proves sorting by
    // reference, not order of insertion.
    static void Fill(ScriptMapper& mapper)
    {
        mapper.GetShaders().Add(PPtr<Shader>::FromInstanceID(10), "Legacy Shaders/Diffuse");
        mapper.GetShaders().Add(PPtr<Shader>::FromInstanceID(4), "B");
        mapper.SetPreloadShaders(true);
    }

    // 65 bytes: 4 for the count, 12 + 8 for the first pair, 12 + 28 for the second and 1 for the
    // flag. The flag is last and has no padding after it.
    const std::vector<uint8_t> m_Golden = MapperBytes({
        MapperLe32(2),
        MapperPPtr(4), MapperString("B"),
        MapperPPtr(10), MapperString("Legacy Shaders/Diffuse"),
        {1},
    });
};

TEST_F(Shaders_ScriptMapper, StoredFormIsTheShaderMapThenThePreloadFlag)
{
    ScriptMapper mapper(kMemBaseObject, ObjectCreationMode::CreateDefault);
    mapper.GetShaders().Add(PPtr<Shader>::FromInstanceID(10), "Legacy Shaders/Diffuse");
    mapper.GetShaders().Add(PPtr<Shader>::FromInstanceID(4), "B");
    mapper.SetPreloadShaders(true);
    EXPECT_EQ(serializetest::WriteObjectBytes(mapper), m_Golden);
    EXPECT_EQ(mapper.GetClassID(), 94);

    for (bool swapped : {false, true})
    {
        ScriptMapper read(kMemBaseObject, ObjectCreationMode::CreateDefault);
        const serializetest::ReadResult result =
            swapped ? serializetest::ReadBytes<SwappedBinaryReadTransfer>(
                          MapperSwapped({{4, "B"}, {10, "Legacy Shaders/Diffuse"}}, true), read)
                    : serializetest::ReadBytes<BinaryReadTransfer>(m_Golden, read);
        EXPECT_FALSE(result.failed);
        // Swapping changes no length, so both streams must end at byte 65. An earlier end would
        // mean that a field was left unread.
        EXPECT_EQ(result.endPosition, m_Golden.size());
        EXPECT_TRUE(read.GetPreloadShaders());
        EXPECT_EQ(Entries(read), (std::vector<std::pair<InstanceID, std::string>>{{4, "B"}, {10, "Legacy Shaders/Diffuse"}}));
        EXPECT_EQ(NameIndex(read), (std::vector<std::pair<std::string, InstanceID>>{{"B", 4}, {"Legacy Shaders/Diffuse", 10}}));
    }
}

TEST_F(Shaders_ScriptMapper, ReadingKeepsTheFirstNameOfAReferenceAndIndexesEqualNamesByID)
{
    // Reference 8 is stored twice, as "Same" and then as "Other". The first name stays, so four
    // stored pairs give three entries.
    const std::vector<uint8_t> bytes = MapperBytes({
        MapperLe32(4),
        MapperPPtr(8), MapperString("Same"),
        MapperPPtr(2), MapperString("Same"),
        MapperPPtr(8), MapperString("Other"),
        MapperPPtr(6), MapperString("A"),
        {0},
    });
    ScriptMapper read(kMemBaseObject, ObjectCreationMode::CreateDefault);
    // An entry from before the read, which has to be gone afterwards: reading replaces the map and
    // does not merge into it.
    read.GetShaders().Add(PPtr<Shader>::FromInstanceID(100), "Stale");
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(bytes, read).failed);
    EXPECT_EQ(Entries(read), (std::vector<std::pair<InstanceID, std::string>>{{2, "Same"}, {6, "A"}, {8, "Same"}}));
    // The stream has 8 ahead of 2, yet the index lists 2 first, because it is rebuilt from the map
    // sorted by reference and not filled while reading.
    EXPECT_EQ(NameIndex(read),
              (std::vector<std::pair<std::string, InstanceID>>{{"A", 6}, {"Same", 2}, {"Same", 8}}));
    EXPECT_FALSE(read.GetPreloadShaders());
}

TEST_F(Shaders_ScriptMapper, TheSkipOptionLeavesTheShaderMapOutUnlessShadersArePreloaded)
{
    ScriptMapper mapper(kMemBaseObject, ObjectCreationMode::CreateDefault);
    Fill(mapper);
    mapper.SetPreloadShaders(false);
    // With the map left out, the single byte of the preload flag is the whole stream.
    EXPECT_EQ(serializetest::WriteObjectBytes(mapper, kTransferSkipShaderMap), std::vector<uint8_t>{0});
    mapper.SetPreloadShaders(true);
    // Preloading overrides the option, so the bytes equal those written without it.
    EXPECT_EQ(serializetest::WriteObjectBytes(mapper, kTransferSkipShaderMap), m_Golden);

    // While reading, the flag in force before the read decides.
    ScriptMapper read(kMemBaseObject, ObjectCreationMode::CreateDefault);
    read.GetShaders().Add(PPtr<Shader>::FromInstanceID(100), "Kept");
    // The stream is one byte, a flag of 1. The map would come before the flag, so the choice has
    // to be made with the old value, false; with the new one the reader would look for a count
    // that is not there.
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(std::vector<uint8_t>{1}, read, kTransferSkipShaderMap).failed);
    EXPECT_TRUE(read.GetPreloadShaders());
    EXPECT_EQ(Entries(read), (std::vector<std::pair<InstanceID, std::string>>{{100, "Kept"}}));
}

TEST_F(Shaders_ScriptMapper, TypeTreeDescribesTheMapAndReadsTheWrittenBytes)
{
    ScriptMapper mapper(kMemBaseObject, ObjectCreationMode::CreateDefault);
    Fill(mapper);
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, &mapper, sizeof(mapper));
    mapper.Transfer_TypeTreeBuild(build);
    // A size of -1 appears on each node that holds a string or an array somewhere below it, or is
    // one itself. The others have fixed sizes.
    EXPECT_EQ(DumpTypeTree(tree), (std::vector<std::string>{
                                      "ScriptMapper Base size -1 meta 0x8000",
                                      "  NameToObjectMap m_Shaders size -1 meta 0x8000",
                                      "    map m_ObjectToName size -1 meta 0x8000",
                                      "      Array Array size -1 meta 0x8000 array",
                                      "        int size size 4 meta 0x0",
                                      "        pair data size -1 meta 0x8000",
                                      "          PPtr<Shader> first size 12 meta 0x0",
                                      "            int m_FileID size 4 meta 0x1",
                                      "            SInt64 m_PathID size 8 meta 0x1",
                                      "          string second size -1 meta 0x8000",
                                      "            Array Array size -1 meta 0x4001 array",
                                      "              int size size 4 meta 0x1",
                                      "              char data size 1 meta 0x1",
                                      "  bool m_PreloadShaders size 1 meta 0x0",
                                  }));

    // The tree just built now steers the read of the golden bytes, so a tree that disagreed with
    // the written layout would give other entries.
    ScriptMapper read(kMemBaseObject, ObjectCreationMode::CreateDefault);
    MemoryCacheReader memory(m_Golden.data(), m_Golden.size());
    TypeTreeReadTransfer reader(tree.Root(), 0, static_cast<int32_t>(m_Golden.size()));
    reader.GetCachedReader().Init(&memory, 0, m_Golden.size());
    read.Transfer_TypeTreeRead(reader);
    EXPECT_TRUE(read.GetPreloadShaders());
    EXPECT_EQ(Entries(read), Entries(mapper));
    EXPECT_EQ(NameIndex(read), NameIndex(mapper));
}

TEST_F(Shaders_ScriptMapper, RemappedReferencesAreWrittenBackInPlace)
{
    struct Shift : GenerateIDFunctor
    {
        // Turning 4 into 20 moves that reference from before 10 to after it, so the remap has to
        // change the order of the map and not just a value.
        InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags) override { return id == 4 ? 20 : id; }
    } shift;
    ScriptMapper mapper(kMemBaseObject, ObjectCreationMode::CreateDefault);
    Fill(mapper);
    ReferenceRemapTransfer remap(&shift, kNoTransferOptions, true);
    mapper.Transfer_ReferenceRemap(remap);
    // "B" is now second among the references but still first in the name index, so both halves
    // must have been updated.
    EXPECT_EQ(Entries(mapper), (std::vector<std::pair<InstanceID, std::string>>{{10, "Legacy Shaders/Diffuse"}, {20, "B"}}));
    EXPECT_EQ(NameIndex(mapper), (std::vector<std::pair<std::string, InstanceID>>{{"B", 20}, {"Legacy Shaders/Diffuse", 10}}));
}

TEST_F(Shaders_ScriptMapper, ANameAnswersTheLastShaderNotHiddenAndUnsaved)
{
    // Equal names are visited in ascending instance-ID order.
    struct Case
    {
        uint32_t lowerFlags, higherFlags;
        bool expectHigher;
    };
    // 61 is 32 + 16 + 8 + 4 + 1. 29 lacks the 32 and so still counts as shown; 63 adds the 2 and
    // counts as hidden. In {0, 61} the higher ID is visited last but is hidden, so the lower one
    // stands.
    const Case cases[] = {
        {61, 0, true},    // the lower one hidden and unsaved
        {0, 0, true},     // both shown: the higher instance ID
        {61, 61, false},  // both hidden: the first resolvable
        {0, 61, false},
        {0, 29, true},    // not every bit of 61
        {0, 63, false},   // every bit of 61 and more
    };
    for (const Case& c : cases)
    {
        // Mapper and shaders are made anew for each case, so no shader of an earlier case can
        // answer the shared name.
        ScopedScriptMapper mapper;
        // Created first because each new run-time ID is lower than the one before; the assertion
        // below guards this premise.
        ScopedShader higher("Same/Name");
        ScopedShader lower("Same/Name");
        ASSERT_LT(lower.id(), higher.id()) << "run-time IDs go down";
        lower->SetHideFlags(c.lowerFlags);
        higher->SetHideFlags(c.higherFlags);
        mapper.Add(higher);
        mapper.Add(lower);
        EXPECT_EQ(mapper.mapper->LookupShaderByName("Same/Name"), c.expectHigher ? higher.shader : lower.shader)
            << c.lowerFlags << " " << c.higherFlags;
    }
}

TEST_F(Shaders_ScriptMapper, RetiredNamesAreTriedUnderTheirCurrentNames)
{
    struct Case
    {
        const char* retired;
        const char* current;  // null: not retired
    };
    // A leading space belongs to some retired names, while a trailing space or another case makes
    // a name unknown: nothing is trimmed or folded before comparing.
    const Case cases[] = {
        {"Diffuse", "Legacy Shaders/Diffuse"},
        {" Diffuse", "Legacy Shaders/Diffuse"},
        {"RenderFX/Skybox", "Skybox/6 Sided"},
        {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
        {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
        {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
        {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
        {"diffuse", nullptr},
        {"Diffuse ", nullptr},
        {"Legacy Shaders/Diffuse", nullptr},
    };
    for (const Case& c : cases)
    {
        const char* current = GetLegacyShaderName(c.retired);
        if (c.current == nullptr)
            EXPECT_EQ(current, nullptr) << c.retired;
        else
            EXPECT_STREQ(current, c.current) << c.retired;
    }

    // The mapper holds the current name alone, so an answer to "Diffuse" can come only from the
    // second try under that name.
    ScopedScriptMapper mapper;
    ScopedShader legacy("Legacy Shaders/Diffuse");
    mapper.Add(legacy);
    EXPECT_EQ(mapper.mapper->LookupShaderByName("Diffuse"), legacy.shader);
    EXPECT_EQ(mapper.mapper->LookupShaderByName(" Diffuse"), legacy.shader);
    EXPECT_EQ(mapper.mapper->LookupShaderByName("diffuse"), nullptr);
    EXPECT_EQ(mapper.mapper->LookupShaderByName("Specular"), nullptr) << "its current shader is missing";

    // A reference that resolves to nothing answers null.
    mapper.mapper->GetShaders().Add(PPtr<Shader>::FromInstanceID(-999998), "Gone");
    EXPECT_EQ(mapper.mapper->LookupShaderByName("Gone"), nullptr);
}

TEST_F(Shaders_ScriptMapper, FindingShadersForTheBuilderRecordsThemOnceAndKeepsTheCurrentName)
{
    ScopedScriptMapper mapper;
    ScopedShader fallback("Legacy Shaders/VertexLit");
    ScopedShader other("Custom/Other");
    mapper.Add(fallback);
    mapper.Add(other);
    // The runtime is global and an earlier test may have started it, so it is started here only if
    // the parser state is missing.
    if (Tintwork::GetParserStateStack() == nullptr)
        StartShaderRuntime();
    // Both shaders are loaded with texts still to parse.
    const std::string passText =
        " { SubShader { Pass { Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } } } }";
    const std::string fallbackText = "Shader \"Legacy Shaders/VertexLit\"" + passText;
    const std::string otherText = "Shader \"Custom/Other\"" + passText;
    // SetScriptText only stores the text, where SetText would parse it at once. PostReadData then
    // marks the parse as pending, provided the shader still holds the default runtime shader.
    fallback->SetScriptText(fallbackText.data(), fallbackText.size());
    other->SetScriptText(otherText.data(), otherText.size());
    fallback->PostReadData();
    other->PostReadData();
    ASSERT_TRUE(fallback->NeedsParse());
    // A marker value: parsing sets the current name to that of the shader being built, so finding
    // the marker later shows that the lookup restored it.
    SetCurrentShaderName("Building/This");

    dynamic_array<InstanceID> used(kMemTempAlloc);
    EXPECT_EQ(FindShaderForParser("VertexLit", used, false), fallback.shader);
    const Tintwork::RuntimeShader* parsedOnce = fallback->GetRuntimeShader();
    EXPECT_NE(parsedOnce, nullptr);
    EXPECT_FALSE(fallback->NeedsParse());
    EXPECT_EQ(FindShaderForParser("Legacy Shaders/VertexLit", used, false), fallback.shader);
    EXPECT_EQ(FindShaderForParser("Missing", used, false), nullptr);
    // Three lookups leave one entry: the first adds the shader, the second finds it listed
    // already, and the third finds no shader.
    EXPECT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0], fallback.id());
    EXPECT_EQ(fallback->GetRuntimeShader(), parsedOnce) << "parsed once";
    EXPECT_EQ(GetCurrentShaderName(), "Building/This");

    // With the list: only listed shaders, by name or by the current name of a retired one.
    dynamic_array<InstanceID> listed(kMemTempAlloc);
    listed.push_back(-999998);  // unresolvable: skipped
    listed.push_back(other.id());
    listed.push_back(fallback.id());
    // The walk passes the unresolvable ID, parses the second entry without a match, and reaches
    // the third, which matches the current name of "VertexLit".
    EXPECT_EQ(FindShaderForParser("VertexLit", listed, true), fallback.shader);
    EXPECT_EQ(FindShaderForParser("Custom/Other", listed, true), other.shader);
    EXPECT_EQ(FindShaderForParser("Custom/Missing", listed, true), nullptr);
    EXPECT_EQ(listed.size(), 3u) << "the list is not extended";
    EXPECT_EQ(GetCurrentShaderName(), "Building/This");
    EXPECT_FALSE(other->NeedsParse()) << "the listed shader was parsed on the way";
    EXPECT_EQ(fallback->GetRuntimeShader(), parsedOnce);

    // Emptied so that later tests in the same process do not start with this name.
    SetCurrentShaderName("");
}
