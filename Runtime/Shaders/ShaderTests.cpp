/*
 * Takes Shader objects through their life: reading a stored asset with four readers, writing it
 * back, parsing script text, falling back to a default runtime shader, deferred fixups and
 * teardown. Most tests build an asset description or a shader text in memory, give it to a
 * ScopedShader and check the object's state and the captured log or console output. Shader also
 * keeps static state, namely the error and default shaders and two fixup queues, so the fixtures
 * reset what they touch. The last fixture loads built-in resources through a persistent manager,
 * which makes a default runtime shader available; the tests before it run without one.
 */
#include "Runtime/Shaders/Shader.h"

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"
#include "Tools/DataBuilder/BuiltinShaders.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace shadertest;

namespace
{
// Two independent choices, the byte order and whether the stored type tree guides the read, give
// these four readers.
enum class ShaderReader
{
    Binary,
    Swapped,
    TypeTree,
    TypeTreeSwapped,
};
const ShaderReader kShaderReaders[] = {ShaderReader::Binary, ShaderReader::Swapped, ShaderReader::TypeTree,
                                       ShaderReader::TypeTreeSwapped};

// The stored asset in the byte order the reader expects, read into the
// shader as the file reader would (PostReadData included); true when the
// stream did not fail.
bool ReadShaderAs(ShaderReader reader, const ShaderAssetDesc& desc, Shader& shader)
{
    TypeTree tree;
    // The tree is taken for every reader: swapping needs it to find the fields in the bytes, and
    // the two type tree readers walk it.
    std::vector<uint8_t> bytes = WriteShaderAsset(desc, &tree);
    const bool swapped = reader == ShaderReader::Swapped || reader == ShaderReader::TypeTreeSwapped;
    if (swapped && !SerializedFileBuilder::SwapObjectData(tree, bytes))
        return false;
    MemoryCacheReader source(bytes.data(), bytes.size());
    bool failed = false;
    switch (reader)
    {
        case ShaderReader::Binary:
        {
            BinaryReadTransfer transfer;
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            shader.Transfer_BinaryRead(transfer);
            // The failure flag is asked for before End, while the cached reader is still attached
            // to its source. The other cases keep the same order.
            failed = transfer.GetCachedReader().HasFailed();
            transfer.GetCachedReader().End();
            break;
        }
        case ShaderReader::Swapped:
        {
            SwappedBinaryReadTransfer transfer;
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            shader.Transfer_SwappedBinaryRead(transfer);
            failed = transfer.GetCachedReader().HasFailed();
            transfer.GetCachedReader().End();
            break;
        }
        case ShaderReader::TypeTree:
        case ShaderReader::TypeTreeSwapped:
        {
            // One class serves both byte orders here; only the option flag tells it to swap. The
            // two binary readers above are separate classes instead.
            TypeTreeReadTransfer transfer(tree.Root(), 0, (int32_t)bytes.size(),
                                          swapped ? kSwapEndianess : kNoTransferOptions);
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            shader.Transfer_TypeTreeRead(transfer);
            failed = transfer.GetCachedReader().HasFailed();
            transfer.GetCachedReader().End();
            break;
        }
    }
    // Runs even after a failed stream. The result speaks for the stream alone: a blob that cannot
    // be decompressed still returns true, and the tests with damaged blobs rely on that.
    shader.PostReadData();
    return !failed;
}

// Copies one blob entry so it can be compared as a vector. A missing entry and an entry of no
// bytes both come back empty, so a test that must tell them apart has to call
// GetSubProgramBlobEntry itself.
std::vector<uint8_t> EntryBytes(const Shader& shader, int index)
{
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!shader.GetSubProgramBlobEntry(index, data, size))
        return {};
    return std::vector<uint8_t>(data, data + size);
}

// Lays out each word with its low byte first, whatever the byte order of the host: 0x04030201
// becomes 1, 2, 3, 4.
std::vector<uint8_t> Le32Bytes(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out;
    for (uint32_t word : words)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back((uint8_t)(word >> (8 * i)));
    }
    return out;
}

// One line per node: level, type, name, byte size, version, flags.
std::string DescribeShaderTree(const TypeTree& tree)
{
    std::string out;
    // The trees are compared as text, so a failed comparison shows the node and the value that
    // differ.
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        const TypeTreeNode& node = tree.Nodes()[i];
        const TypeTreeIterator it(&tree, i);
        out += std::to_string(node.m_Level) + " " + it.Type() + " " + it.Name() + " " + std::to_string(node.m_ByteSize) +
               " v" + std::to_string(node.m_Version) + " f" + std::to_string(node.m_TypeFlags) + " m" +
               std::to_string(node.m_MetaFlag) + "\n";
    }
    return out;
}

// Spliced into the pass texts of the tests below, so that those passes have both a "vp" and an
// "fp" program.
const char* const kShaderTestPrograms =
    " Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } ";

class Shaders_Shader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The runtime is started by the first test that finds no parser state stack and is left
        // running for the later ones, so starting it twice is avoided in any test order.
        if (Tintwork::GetParserStateStack() == nullptr)
            StartShaderRuntime();
        // The queues are static. Clearing them before and after each test keeps shaders queued by
        // one test out of the fixups of another.
        Shader::ClearReportQueues();
    }
    void TearDown() override
    {
        Shader::ClearReportQueues();
        // The current shader name outlives a shader as well, so it is reset to keep it out of
        // messages in later tests.
        SetCurrentShaderName("");
    }
};
}  // namespace

TEST_F(Shaders_Shader, EveryReaderDecompressesTheBlobAndReadsTheDependencies)
{
    ShaderAssetDesc desc;
    desc.name = "Stored";
    desc.script = "Shader \"Test/Stored\" { }";
    desc.pathName = "Assets/Stored.shader";
    // The empty entry in the middle checks that an entry of no bytes does not shift the one after
    // it. The 300 equal bytes give the compressor a run to shorten.
    desc.entries = {{1, 2, 3, 4, 5}, {}, std::vector<uint8_t>(300, 7)};
    desc.dependencies = {{4242, 0}, {17, 0}};
    desc.baked = false;
    for (ShaderReader reader : kShaderReaders)
    {
        SCOPED_TRACE((int)reader);
        // A fresh shader for each reader, so nothing left by the previous one can satisfy the
        // checks.
        ScopedShader shader("");
        ASSERT_TRUE(ReadShaderAs(reader, desc, *shader.shader));
        EXPECT_STREQ(shader->GetScriptBytes(), desc.script.c_str());
        EXPECT_EQ(std::string(shader->GetPathName().c_str()), desc.pathName);
        // The size is that of the packed table before compression, which shows that the shader
        // holds the decompressed blob and not the stored bytes.
        EXPECT_EQ(shader->GetSubProgramBlob().size(), PackSubProgramBlob(desc.entries).size());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(EntryBytes(*shader.shader, i), desc.entries[i]) << i;
        // Entry N and beyond: false with null and 0.
        const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
        // Starts at junk, like the pointer before it, to prove that the failing call itself writes
        // null and 0.
        uint32_t size = 99;
        EXPECT_FALSE(shader->GetSubProgramBlobEntry(3, data, size));
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_FALSE(shader->GetSubProgramBlobEntry(-1, data, size));
        ASSERT_EQ(shader->GetDependencies().size(), 2u);
        EXPECT_EQ(shader->GetDependencies()[0].GetInstanceID(), 4242) << "no file: the file ID is the instance ID";
        EXPECT_EQ(shader->GetDependencies()[1].GetInstanceID(), 17);
        EXPECT_FALSE(shader->GetShaderIsBaked());
        // Reading only stores the script text. It has not been parsed at this point.
        EXPECT_TRUE(shader->NeedsParse());
    }
}

TEST_F(Shaders_Shader, WritingKeepsTextAndDependenciesDropsTheBlobAndMarksItBaked)
{
    ShaderAssetDesc desc;
    desc.name = "Written";
    desc.script = "Shader \"Test/Written\" { }";
    desc.entries = {{9, 9, 9}};
    desc.dependencies = {{31, 0}};
    // Starts as false so that the true in the written bytes can only come from the writing.
    desc.baked = false;
    ScopedShader shader("");
    ASSERT_TRUE(ReadShaderAs(ShaderReader::Binary, desc, *shader.shader));
    ASSERT_FALSE(shader->GetSubProgramBlob().empty());

    ShaderAssetDesc expected = desc;
    // The expected asset differs from the one read in two ways only, the missing entries and the
    // baked flag. Comparing whole byte streams then checks all the other fields at once.
    expected.entries.clear();
    expected.baked = true;
    EXPECT_EQ(serializetest::WriteObjectBytes(*shader.shader), WriteShaderAsset(expected));

    // The engine's own type tree describes the same layout as the writer's.
    TypeTree engineTree, writerTree;
    {
        TypeTreeBuildTransfer transfer(engineTree, kNoTransferOptions, shader.shader, (int32_t)sizeof(Shader));
        shader->Transfer_TypeTreeBuild(transfer);
    }
    // Called for its tree; the returned bytes are not needed here.
    WriteShaderAsset(expected, &writerTree);
    EXPECT_EQ(DescribeShaderTree(engineTree), DescribeShaderTree(writerTree));
}

TEST_F(Shaders_Shader, HostileBlobsLeaveNoBlobAndEntriesOutsideItAreMissing)
{
    const std::vector<uint8_t> blob = PackSubProgramBlob({{1, 2, 3, 4}});
    const std::vector<uint8_t> compressed = CompressLz4Block(blob);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> stored;
        uint32_t decompressedSize;
        bool warns;
    };
    // Each row pairs stored bytes with a claimed decompressed size. One LZ4 byte can stand for at
    // most 255 output bytes, so a claim of 255 times the stored size plus 1000 is out of reach: 20
    // stored bytes yield at most 5100, and the row would claim 6100. The short decode row claims
    // one byte more than the block yields.
    const Case cases[] = {
        {"a size of 0 skips decompression", compressed, 0, false},
        {"a size the stored bytes cannot reach", compressed, 255u * (uint32_t)compressed.size() + 1000u, true},
        {"a size above the ceiling", compressed, 0x7FFFFFFFu, true},
        {"a short decode", compressed, (uint32_t)blob.size() + 1, true},
        {"damaged bytes", std::vector<uint8_t>(compressed.size(), 0xFF), (uint32_t)blob.size(), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShaderAssetDesc desc;
        desc.storedBlob = c.stored;
        desc.storedDecompressedSize = c.decompressedSize;
        ScopedShader shader("");
        LogCapture log;
        // A bad blob costs the shader its blob, not the read. The rest of the asset still counts
        // as loaded.
        EXPECT_TRUE(ReadShaderAs(ShaderReader::Binary, desc, *shader.shader));
        EXPECT_TRUE(shader->GetSubProgramBlob().empty());
        EXPECT_TRUE(EntryBytes(*shader.shader, 0).empty());
        // Exactly one message for each refused blob. A claimed size of 0 is a valid way to store
        // no blob, so it stays silent.
        EXPECT_EQ(log.Messages().size(), c.warns ? 1u : 0u);
    }

    // Tables that reach outside the blob: the entry is missing.
    struct TableCase
    {
        const char* what;
        std::vector<uint8_t> blob;
        int index;
        std::vector<uint8_t> entry;
    };
    // The words are an entry count, then an offset and a size per entry, with offsets counted from
    // the start of the blob. In the sound row the table takes 4 + 8 = 12 bytes, and 12 + 4 ends
    // exactly at the 16 bytes present. The wrapping row adds 0xFFFFFFF0 and 0x20, which is 0x10 in
    // 32 bits and would look as if it fitted. In the first row, 0x20000000 entries of 8 bytes wrap
    // to 0 in the same way.
    const TableCase tables[] = {
        {"count larger than the table", Le32Bytes({0x20000000u, 12, 1}), 0, {}},
        {"entry past the end", Le32Bytes({1, 12, 8, 0xAAAAAAAAu}), 0, {}},
        {"offset wrapping in 32 bits", Le32Bytes({1, 0xFFFFFFF0u, 0x20, 0}), 0, {}},
        {"a sound entry", Le32Bytes({1, 12, 4, 0x04030201u}), 0, {1, 2, 3, 4}},
        {"a blob shorter than the count", {1, 0}, 0, {}},
    };
    for (const TableCase& t : tables)
    {
        SCOPED_TRACE(t.what);
        ScopedShader shader("");
        // Sets the blob directly, without compression, so the table reaches the entry lookup
        // exactly as written above.
        shader->SetSubProgramBlob(t.blob.data(), t.blob.size());
        EXPECT_EQ(EntryBytes(*shader.shader, t.index), t.entry);
    }
}

TEST_F(Shaders_Shader, ParsingTakesTheDeclaredNameReleasesTheBlobAndFallsBackToTheDefault)
{
    ScopedShader shader("AssetName");
    EXPECT_STREQ(shader->GetName(), "AssetName") << "before any parse, the object's name";
    const uint8_t blob[] = {0, 0, 0, 0};
    // Four zero bytes, a count of 0, are enough: the test watches when the blob is released, not
    // what it holds.
    shader->SetSubProgramBlob(blob, sizeof(blob));

    const std::string good = std::string("Shader \"Test/Good\" { SubShader { Pass {") + kShaderTestPrograms + "} } }";
    {
        // Without a device the blob stays for the parse for the device.
        ShaderConsoleCapture console;
        EXPECT_TRUE(shader->SetScript(good.data(), good.size()));
        EXPECT_EQ(console.Take(), "");
        EXPECT_EQ(shader->GetSubProgramBlob().size(), sizeof(blob));
        EXPECT_EQ(shader->GetParsedRenderer(), kGfxRendererNull);
    }
    // From here to the end of the test a device exists, so the next parse is the one the blob was
    // kept for and may release it.
    shadertest::ScopedNullDevice device;
    {
        ShaderConsoleCapture console;
        EXPECT_TRUE(shader->SetScript(good.data(), good.size()));
        EXPECT_EQ(console.Take(), "");
    }
    EXPECT_STREQ(shader->GetName(), "Test/Good");
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_TRUE(shader->GetSubProgramBlob().empty());
    // An empty array can still hold its memory. A capacity of 0 shows that it was given back.
    EXPECT_EQ(shader->GetSubProgramBlob().capacity(), 0u) << "released";
    const Tintwork::RuntimeShader* first = shader->GetRuntimeShader();
    EXPECT_TRUE(shader->SetScript(good.data(), good.size()));
    EXPECT_NE(shader->GetRuntimeShader(), nullptr);
    EXPECT_NE(shader->GetRuntimeShader(), first) << "the same text is parsed again";

    // A text without a name that does not build: the default (none here).
    const std::string broken = "Shader { junk";
    ShaderConsoleCapture console;
    EXPECT_FALSE(shader->SetScript(broken.data(), broken.size()));
    EXPECT_EQ(console.Take(), "WARNING: Shader Unsupported: '' - Setting to default shader.\n");
    // No error shader has been loaded in this fixture, so the default is null and the shader ends
    // up with no runtime shader at all. The queries below have to cope with that.
    EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    EXPECT_FALSE(shader->IsSupported());
    // Without an error shader nothing is dereferenced and queries answer
    // "unsupported".
    EXPECT_EQ(Shader::GetErrorShader(), nullptr);
    // Starts at a value the query would not return here, to show that a miss also writes index 0.
    int passIndex = 7;
    EXPECT_EQ(shader->GetShadowCasterPass(0, passIndex), nullptr);
    EXPECT_EQ(passIndex, 0);
    EXPECT_EQ(shader->FindSubShaderWithTag(kShaderTagQueue, 0), -1);
    EXPECT_FALSE(shader->IsBatchingDisabled(1.0f));
    EXPECT_EQ(shader->CreatePropertySheet(kMemShader), nullptr);
}

TEST_F(Shaders_Shader, ShadowCasterPassComesFromTheSubShaderOrTheShader)
{
    const std::string caster = std::string("Pass { Name \"CASTER\" Tags { \"LightMode\"=\"ShadowCaster\" }") +
                               kShaderTestPrograms + "}";
    const std::string plain = std::string("Pass {") + kShaderTestPrograms + "}";
    // Subshader A has one plain pass. Subshader B has a plain pass followed by the caster, so the
    // caster is pass 1 of subshader 1.
    const std::string text = "Shader \"Test/Shadows\" { SubShader { Tags { \"Kind\"=\"A\" } " + plain +
                             " } SubShader { Tags { \"Kind\"=\"B\" } " + plain + " " + caster + " } }";
    ScopedShader shader("");
    ASSERT_TRUE(shader->SetScript(text.data(), text.size()));
    ASSERT_EQ(shader->GetRuntimeShader()->GetSubShaderCount(), 2);

    int passIndex = -5;
    Tintwork::Pass* own = shader->GetShadowCasterPass(1, passIndex);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->name, "CASTER");
    EXPECT_EQ(passIndex, 1);

    // The first subshader has none of its own: the shader's, with its index
    // in its own subshader.
    Tintwork::SubShader& first = *shader->GetRuntimeShader()->GetSubShader(0);
    // Both members are set by hand, so the check does not depend on what the parse stored for a
    // subshader without a caster pass. The -1 says it has none of its own, and castsShadows
    // decides whether the shader's pass may stand in.
    first.shadowCasterPass = -1;
    first.castsShadows = true;
    passIndex = -5;
    EXPECT_EQ(shader->GetShadowCasterPass(0, passIndex), own);
    // Index 1 counts within subshader B, where the caster lives. Subshader A has a single pass, so
    // a caller must not use this index on A.
    EXPECT_EQ(passIndex, 1);
    // With castsShadows off the shader's pass is no longer lent out, and the result is null with
    // index 0.
    first.castsShadows = false;
    EXPECT_EQ(shader->GetShadowCasterPass(0, passIndex), nullptr);
    EXPECT_EQ(passIndex, 0);

    EXPECT_EQ(shader->FindSubShaderWithTag(GetShaderTagID("Kind"), GetShaderTagID("B")), 1);
    // Looking up "C" gives it a tag ID of its own, so the search runs with a valid ID that neither
    // subshader carries.
    EXPECT_EQ(shader->FindSubShaderWithTag(GetShaderTagID("Kind"), GetShaderTagID("C")), -1);
}

TEST_F(Shaders_Shader, BatchingIsDisabledByTheModeAndTheLodFade)
{
    // A runtime shader with no subshaders is enough, since the answer depends on the batching mode
    // and the fade value alone.
    ScopedShader shader("", QUARN_NEW(Tintwork::RuntimeShader, kMemShader)());
    struct Case
    {
        int32_t mode;
        float lodFade;
        bool disabled;
    };
    // The normal and disabled modes give the same answer whatever the fade. The fading mode acts
    // like a comparison with 0: -0.0 equals 0 and keeps batching, while NaN equals nothing and so
    // disables it.
    const Case cases[] = {
        {Tintwork::kBatchingNormal, 1.0f, false},     {Tintwork::kBatchingDisabled, 0.0f, true},
        {Tintwork::kBatchingDisabledWhileLodFading, 0.0f, false},
        {Tintwork::kBatchingDisabledWhileLodFading, -0.0f, false},
        {Tintwork::kBatchingDisabledWhileLodFading, 0.5f, true},
        {Tintwork::kBatchingDisabledWhileLodFading, std::nanf(""), true},
    };
    for (const Case& c : cases)
    {
        shader->GetRuntimeShader()->batchingMode = c.mode;
        EXPECT_EQ(shader->IsBatchingDisabled(c.lodFade), c.disabled) << c.mode << " " << c.lodFade;
    }
}

TEST_F(Shaders_Shader, PendingFixupsStripUnusableSubShadersThenReplaceWhatIsLeftEmpty)
{
    // One shader loses one of two subshaders; one loses its only subshader
    // and is put on the default; one listed for replacement only; a gone ID.
    auto makeRuntime = [](bool firstUsable) {
        Tintwork::RuntimeShader* runtime = QUARN_NEW(Tintwork::RuntimeShader, kMemShader)();
        // The broken subshader goes in whatever the flag says, and a true flag adds a usable one
        // behind it. The one to be stripped is then at index 0, and the survivor has to move down.
        Tintwork::SubShader* broken = QUARN_NEW(Tintwork::SubShader, kMemShader)();
        broken->AddPass(MakeEmptyPass("BROKEN", nullptr));
        runtime->AddSubShader(broken);
        if (firstUsable)
        {
            Tintwork::SubShader* usable = QUARN_NEW(Tintwork::SubShader, kMemShader)();
            usable->AddPass(MakeProgramPass("OK", nullptr));
            runtime->AddSubShader(usable);
        }
        return runtime;
    };
    ScopedShader partly("", makeRuntime(true));
    ScopedShader wholly("", makeRuntime(false));
    ScopedShader replaced("", makeRuntime(true));
    InstanceID goneID;
    {
        ScopedShader gone("");
        goneID = gone.id();
        // Queued while alive and destroyed at the end of this scope, so processing has to cope
        // with a shader that no longer exists.
        Shader::QueueForPassCleanup(gone.shader);
    }
    Shader::QueueForPassCleanup(partly.shader);
    Shader::QueueForPassCleanup(wholly.shader);
    // This shader is in both queues: cleanup takes its only subshader, and the replacement then
    // puts it on the default. The shader queued next still has a usable subshader, which shows
    // that being listed is enough to be replaced.
    Shader::QueueForDefaultReplacement(wholly.shader);
    Shader::QueueForDefaultReplacement(replaced.shader);
    // A null shader may be queued; the call must cope with it without the caller checking.
    Shader::QueueForPassCleanup(nullptr);
    (void)goneID;

    ShaderConsoleCapture console;
    Shader::ProcessPendingShaderFixups();
    ASSERT_NE(partly->GetRuntimeShader(), nullptr);
    EXPECT_EQ(partly->GetRuntimeShader()->GetSubShaderCount(), 1);
    // The default is null in this fixture, so this line and the next expect the runtime shaders to
    // be gone.
    EXPECT_EQ(wholly->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    EXPECT_EQ(replaced->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    EXPECT_TRUE(Shader::GetPassCleanupQueue().empty());
    EXPECT_TRUE(Shader::GetDefaultReplacementQueue().empty());
    // Processing gives back the memory of the cleanup queue as well as emptying it.
    EXPECT_EQ(Shader::GetPassCleanupQueue().capacity(), 0u);
}

TEST_F(Shaders_Shader, TheErrorShaderIsForgottenWhenDestroyed)
{
    {
        ScopedShader error("Error");
        // The error shader is held as a plain pointer to an object owned elsewhere. If destruction
        // did not reset it, the getter would return a dangling pointer after this scope.
        Shader::SetErrorShader(error.shader);
        EXPECT_EQ(Shader::GetErrorShader(), error.shader);
    }
    EXPECT_EQ(Shader::GetErrorShader(), nullptr);
    EXPECT_EQ(Shader::GetClearShader(), nullptr) << "no built-in resources here";
}

namespace
{
// The built-in resource file written by the data builder, loaded through a
// persistent manager and the global catalog of the test's own.
class Shaders_BuiltinShaderResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        if (Tintwork::GetParserStateStack() == nullptr)
            StartShaderRuntime();
        // The order matters from here. The test's own class tables go in first, the classes are
        // registered into them, and the derived ranges are built last because they are worked out
        // from the registered classes.
        m_ClassTables.Install();
        Shader::RegisterClass();
        sceneloadtest::RegisterPlayerClassTree();
        ClassRegistry::BuildDerivedRanges();
        m_PersistentManager.Create();
        m_Folder = sceneloadtest::MakeFreshFolder("quarn-builtin-shaders");
        ASSERT_FALSE(m_Folder.empty());
        ASSERT_TRUE(WriteDefaultResourcesFile(m_Folder + "/quarn default resources"));
        // Points the library path at the file just written in the test's folder, so the test does
        // not depend on installed resources. It needs the persistent manager created above.
        GetPersistentManager().SetPathRemap("Library/quarn default resources",
                                            (m_Folder + "/quarn default resources").c_str());
        // The catalog is one global object. It is saved by value before Initialize changes it, and
        // TearDown assigns it back.
        m_SavedCatalog = GetBuiltinResourceCatalog();
        GetBuiltinResourceCatalog().Initialize();
    }
    void TearDown() override
    {
        // Teardown runs roughly backwards: the static shader pointers go first, while the objects
        // behind them still exist, then the catalog, the persistent manager and the class tables.
        // The folder is removed last, when the manager that read from it is gone.
        Shader::ShutdownShaders();
        GetBuiltinResourceCatalog().UnloadAll();
        GetBuiltinResourceCatalog() = m_SavedCatalog;
        m_PersistentManager.Destroy();
        m_ClassTables.Restore();
        sceneloadtest::RemoveFolder(m_Folder);
    }

    std::string m_Folder;

private:
    sceneloadtest::OwnClassTables m_ClassTables;
    sceneloadtest::OwnPersistentManager m_PersistentManager;
    BuiltinResourceCatalog m_SavedCatalog;
};
}  // namespace

TEST_F(Shaders_BuiltinShaderResources, TheErrorShaderBecomesTheDefaultForShadersThatCannotRun)
{
    EXPECT_EQ(Shader::GetDefaultRuntimeShader(), nullptr);
    // Loading the error shader is also what sets the default: its runtime shader becomes the one
    // that failing shaders fall back to.
    Shader::LoadErrorShader();
    Shader* error = Shader::GetErrorShader();
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->GetName(), "Hidden/InternalErrorShader");
    ASSERT_NE(Shader::GetDefaultRuntimeShader(), nullptr);
    // The same pointer, not a copy. The default and the error shader share one runtime shader,
    // which is why unloading further down has to deal with both.
    EXPECT_EQ(error->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    EXPECT_EQ(Shader::GetErrorShader(), error) << "cached";

    Shader* clear = Shader::GetClearShader();
    ASSERT_NE(clear, nullptr);
    EXPECT_STREQ(clear->GetName(), "Hidden/InternalClear");
    ASSERT_NE(clear->GetRuntimeShader(), nullptr);
    EXPECT_EQ(clear->GetRuntimeShader()->GetSubShader(0)->GetPassCount(), 8);
    // A shader whose text fails to build is put on the default, so sharing it here would mean that
    // the clear shader had not been built.
    EXPECT_NE(clear->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());

    // A shader that cannot run now shares the error shader's runtime shader;
    // freeing it leaves the default alone.
    {
        ScopedShader broken("Broken");
        ShaderConsoleCapture console;
        // The brace is never closed, so the build fails even though the name was already declared.
        const std::string text = "Shader \"Test/Broken\" {";
        EXPECT_FALSE(broken->SetScript(text.data(), text.size()));
        EXPECT_EQ(broken->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    }
    EXPECT_EQ(error->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());

    // Graphics shut-down frees the default and detaches the error shader.
    Shader::UnloadDefaultShader();
    EXPECT_EQ(Shader::GetDefaultRuntimeShader(), nullptr);
    // The error shader object outlives the unloading, so its pointer has to be reset along with
    // the default or it would refer to freed memory.
    EXPECT_EQ(error->GetRuntimeShader(), nullptr);
}
