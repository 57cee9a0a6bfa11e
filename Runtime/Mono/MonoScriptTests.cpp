/*
 * Checks script assets: the bytes they are stored as, the reading of data in an older layout, and
 * how they find their managed class. The storage tests compare with byte vectors put together by
 * hand from the small helpers below, or write an old-layout struct and read it back through its
 * own type tree. The class tests go through the fixture's scripting manager: Init gives a script
 * its names, RebuildScriptCache looks the class up, and the manager's waking repeats the lookup
 * for scripts that came too early.
 */
#include "Runtime/Mono/MonoScript.h"

#include <string>
#include <vector>

#include "Runtime/Mono/ManagedAssemblyImages.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Testing/ScriptTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace scripttest;

namespace
{
class Mono_MonoScript : public ScriptComponentTest {};

// Least significant byte first, whatever the machine's own order. A negative number is passed as
// its unsigned pattern: -3 becomes FD FF FF FF.
std::vector<uint8_t> ScriptLe32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

// A stored string: length, bytes, padding to 4.
std::vector<uint8_t> ScriptStoredText(const std::string& text)
{
    // The length counts the text without its padding. "Mover" takes 4 + 5 = 9 bytes and is filled
    // up to 12; an empty text is just the four length bytes.
    std::vector<uint8_t> bytes = ScriptLe32(static_cast<uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}

// Joins the parts as they are and adds no padding, so a part of one byte, like a trailing bool,
// stays one byte.
std::vector<uint8_t> ScriptJoin(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A script as data of class version 1 stored it: an assembly identifier in
// place of the assembly name.
struct StoredScriptV1
{
    // The type tree built from this struct has to carry the real class's type name, not the
    // struct's.
    static const char* GetTypeString() { return "MonoScript"; }
    SmallString name;
    int32_t executionOrder = 0;
    SmallString className;
    SmallString nameSpace;
    SmallString identifier;

    // One function serves both the type tree and the bytes, so the two agree. The order of the
    // calls is the stored layout, and the names are what the tree gives the reader for each field.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(executionOrder, "m_ExecutionOrder");
        transfer.Transfer(className, "m_ClassName");
        transfer.Transfer(nameSpace, "m_Namespace");
        transfer.Transfer(identifier, "m_AssemblyIdentifier");
    }
};
}  // namespace

TEST_F(Mono_MonoScript, StoresVersionFourWithTheHashByteByByte)
{
    MonoScript* script = MakeScript(nullptr);
    script->SetName("Mover");
    // The first argument must leave no trace: the expected bytes below have no place for it.
    script->Init("ignored text", "Mover", "Game.Things", "Game.dll", true);
    script->SetExecutionOrder(-3);
    Hash128 hash;
    // Sixteen different values, 1 to 16, so swapped or reversed bytes would show.
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = static_cast<uint8_t>(i + 1);
    script->SetPropertiesHash(hash);

    std::vector<uint8_t> hashBytes;
    for (int i = 0; i < 16; ++i)
        hashBytes.push_back(static_cast<uint8_t>(i + 1));
    // Worked out by hand: 12 bytes of name, 4 of order, 16 of hash, 12 of class name, 16 of
    // namespace, 12 of assembly name and 1 for the bool, 73 in all. Nothing pads the end.
    const std::vector<uint8_t> expected = ScriptJoin({ScriptStoredText("Mover"), ScriptLe32(static_cast<uint32_t>(-3)), hashBytes,
                                                      ScriptStoredText("Mover"), ScriptStoredText("Game.Things"),
                                                      ScriptStoredText("Game.dll"), {1}});
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*script);
    EXPECT_EQ(expected, bytes);

    // A second script reads the bytes, so the values checked below can only come from the data.
    MonoScript* read = MakeScript(nullptr);
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(kNoTransferOptions);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    read->Transfer_BinaryRead(transfer);
    EXPECT_FALSE(transfer.GetCachedReader().HasFailed());
    EXPECT_EQ(-3, read->GetExecutionOrder());
    EXPECT_EQ(hash, read->GetPropertiesHash());
    EXPECT_EQ("Game.Things.Mover", read->GetScriptFullClassName());
    EXPECT_EQ("Game.dll", read->GetAssemblyName());
    EXPECT_TRUE(read->IsEditorScript());

    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, script, sizeof(MonoScript));
    script->Transfer_TypeTreeBuild(build);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("MonoScript", root.Type());
    EXPECT_EQ(4, root.GetNode()->m_Version);
    const struct
    {
        const char* name;
        const char* type;
        // Bits that must be set in the field's flags. Other bits are not looked at, and 0 asks for
        // none.
        uint32_t flags;
    } fields[] = {
        {"m_Name", "string", 0},
        {"m_ExecutionOrder", "int", 16},
        {"m_PropertiesHash", "Hash128", 16},
        {"m_ClassName", "string", 16},
        {"m_Namespace", "string", 16},
        {"m_AssemblyName", "string", 16},
        {"m_IsEditorScript", "bool", 1},
    };
    TypeTreeIterator field = root.Children();
    for (const auto& f : fields)
    {
        // Stops the test before a missing field is read through a null iterator.
        ASSERT_FALSE(field.IsNull()) << f.name;
        EXPECT_STREQ(f.name, field.Name());
        EXPECT_STREQ(f.type, field.Type()) << f.name;
        EXPECT_EQ(f.flags, field.GetNode()->m_MetaFlag & f.flags) << f.name;
        // The hash is stored as sixteen separate one-byte fields and not as an array; the first
        // and last are checked by name.
        if (std::string(f.name) == "m_PropertiesHash")
        {
            EXPECT_STREQ("bytes[0]", field.Children().Name());
            EXPECT_STREQ("UInt8", field.Children().Type());
            EXPECT_STREQ("bytes[15]", field.Last().Name());
        }
        field = field.Next();
    }
    // No field may follow the seventh, so a newly stored field has to be added to the table as
    // well.
    EXPECT_TRUE(field.IsNull());
}

TEST_F(Mono_MonoScript, OldDataNamesTheAssemblyByIdentifier)
{
    const struct
    {
        const char* identifier;
        const char* assembly;
        // Each row is stored with the namespace "Kept". The two engine identifiers replace it
        // along with the assembly, while any other identifier, like "Tools", only becomes an
        // assembly name and leaves the namespace alone.
        const char* nameSpace;
    } cases[] = {
        {"Quarn Engine Special", "QuarnEngine.dll", "QuarnEngine"},
        {"Quarn Editor Special", "QuarnEditor.dll", "QuarnEditor"},
        {"Tools", "Assembly - Tools.dll", "Kept"},
    };
    for (const auto& c : cases)
    {
        StoredScriptV1 stored;
        stored.name = "Old";
        stored.executionOrder = 5;
        stored.className = "Mover";
        stored.nameSpace = "Kept";
        stored.identifier = c.identifier;
        TypeTree tree;
        serializetest::BuildTypeTree(stored, tree);
        const std::vector<uint8_t> bytes = serializetest::WriteBytes(stored);

        MonoScript* read = MakeScript(nullptr);
        MemoryCacheReader source(bytes.data(), bytes.size());
        // Reads by the old data's own tree, since the current layout would not fit these bytes:
        // they hold no hash and no editor flag.
        TypeTreeReadTransfer reader(tree.Root(), 0, static_cast<int32_t>(bytes.size()));
        reader.GetCachedReader().Init(&source, 0, bytes.size());
        read->Transfer_TypeTreeRead(reader);
        EXPECT_EQ(c.assembly, read->GetAssemblyName()) << c.identifier;
        EXPECT_EQ(c.nameSpace, read->GetNamespace()) << c.identifier;
        EXPECT_EQ("Mover", read->GetClassNameText());
        EXPECT_EQ(5, read->GetExecutionOrder());
    }
}

TEST_F(Mono_MonoScript, NamesTheClassAndFindsItThroughTheScriptingManager)
{
    MonoScript* order = MakeScript(mr::ClassOf<OrderScript>());
    EXPECT_EQ(mr::ClassOf<OrderScript>(), order->GetManagedClass());
    EXPECT_EQ(kScriptTypeMonoBehaviour, order->GetScriptType());
    EXPECT_STREQ("OrderScript", order->GetScriptClassName());
    // Without a namespace the full name is the bare class name, with no leading dot.
    EXPECT_EQ("OrderScript", order->GetScriptFullClassName());
    EXPECT_EQ("MonoTestScripts.dll", order->GetAssemblyName());

    // A script whose class does not exist still has a record.
    MonoScript* missing = MakeScript(nullptr);
    missing->Init("", "NoSuchClass", "Nowhere", "Game.dll", false);
    // Init only changes the names, so the lookup has to be asked for. It finds no class, and the
    // record is the one for a null class, hence the script-missing type below.
    missing->RebuildScriptCache();
    EXPECT_EQ(nullptr, missing->GetManagedClass());
    EXPECT_EQ(kScriptTypeScriptMissing, missing->GetScriptType());
    EXPECT_EQ("Nowhere.NoSuchClass", missing->GetScriptFullClassName());

    MonoScript* settings = CreateMonoScriptForClass(mr::ClassOf<SettingsObject>());
    Track(settings);
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ(kScriptTypeScriptableObject, settings->GetScriptType());
    EXPECT_EQ(nullptr, CreateMonoScriptForClass(nullptr));

    // Searches walk the set in instance-ID order; exact names only.
    EXPECT_EQ(order, m_Manager->FindScriptByClassName("OrderScript"));
    EXPECT_EQ(nullptr, m_Manager->FindScriptByClassName("orderscript"));
    EXPECT_EQ(settings, m_Manager->FindScriptByClass(mr::ClassOf<SettingsObject>()));
    // A null class matches no script, although `missing` has a null class of its own.
    EXPECT_EQ(nullptr, m_Manager->FindScriptByClass(nullptr));
    // A script registered twice is listed once; one that is gone leaves the
    // set when a search meets it.
    const size_t listed = m_Manager->GetScripts().size();
    m_Manager->RegisterScript(*order);
    EXPECT_EQ(listed, m_Manager->GetScripts().size());
    DeleteObject(order);
    // This search has to come before the size check: deleting the script leaves its entry in the
    // set, and only a search that meets the entry removes it.
    EXPECT_EQ(nullptr, m_Manager->FindScriptByClassName("OrderScript"));
    EXPECT_EQ(listed - 1, m_Manager->GetScripts().size());
}

// The scripting manager lists its scripts, so reading it reads them first,
// before it wakes and opens the assemblies: such a script found no class.
// Its waking looks again, and a script component read after it binds.
TEST_F(Mono_MonoScript, ScriptsReadBeforeTheAssembliesWereOpenFindTheirClassWhenTheManagerWakes)
{
    // With no images set there is nowhere to look for a class, as when scripts are read before the
    // manager opens its assemblies.
    SetManagedAssemblyImages(nullptr, 0);
    MonoScript* early = MakeScript(nullptr);
    early->Init("", "OrderScript", "", "MonoTestScripts.dll", false);
    early->RebuildScriptCache();
    // The counterpart: its class exists in no assembly, so the second lookup must leave it without
    // one.
    MonoScript* unknown = MakeScript(nullptr);
    unknown->Init("", "NoSuchClass", "", "MonoTestScripts.dll", false);
    unknown->RebuildScriptCache();
    // Fatal, because the checks after the waking prove nothing if the class had been found
    // already.
    ASSERT_EQ(nullptr, early->GetManagedClass());
    ASSERT_EQ(kScriptTypeScriptMissing, early->GetScriptType());

    // The test does not call RebuildScriptCache again; the waking alone has to give the early
    // script its class.
    m_Manager->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_EQ(mr::ClassOf<OrderScript>(), early->GetManagedClass());
    EXPECT_EQ(kScriptTypeMonoBehaviour, early->GetScriptType());
    EXPECT_EQ(nullptr, unknown->GetManagedClass());
    EXPECT_EQ(kScriptTypeScriptMissing, unknown->GetScriptType());

    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
        ClassRegistry::CreateObject(CLASS_MonoBehaviour, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    ASSERT_NE(nullptr, behaviour);
    Track(behaviour);
    behaviour->Reset();
    // The component refers to its script by instance ID. Setting it binds the class found on
    // waking and creates the managed instance checked below.
    behaviour->SetScript(early->GetInstanceID());
    EXPECT_EQ(mr::ClassOf<OrderScript>(), behaviour->GetManagedClass());
    EXPECT_NE(nullptr, behaviour->GetInstance());
}
