// The run-on-load method table: its stored form in both byte orders, its
// type-tree names, and the checks that keep bad indices from a file away
// from the code that runs the methods.
#include "Runtime/Serialize/RuntimeInitializeOnLoadManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
typedef RuntimeInitializeOnLoadManager Manager;

// Writes the stored form by hand, in either byte order, as the reader of
// another platform's file would find it.
class StoredTable
{
public:
    explicit StoredTable(bool bigEndian) : m_BigEndian(bigEndian) {}

    // Shifting an unsigned copy gives negative numbers their two's complement bytes: -5 becomes FB
    // FF FF FF in little-endian and FF FF FF FB in big-endian order.
    StoredTable& Int(int32_t value)
    {
        const uint32_t bits = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i)
        {
            // For i from 0 to 3 the shifts are 24, 16, 8, 0 in big-endian and 0, 8, 16, 24 in
            // little-endian order.
            const int shift = m_BigEndian ? 24 - 8 * i : 8 * i;
            bytes.push_back(static_cast<uint8_t>(bits >> shift));
        }
        return *this;
    }
    // Stores the length, the characters without a terminator and the padding. "Boot" takes 4 + 4
    // bytes, "C" takes 4 + 1 + 3, and an empty string is its zero length alone.
    StoredTable& String(const std::string& text)
    {
        Int(static_cast<int32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return Align();
    }
    // Leaves the position unaligned, so a caller has to add Align() where the format pads the
    // flag.
    StoredTable& Bool(bool value)
    {
        bytes.push_back(value ? 1 : 0);
        return *this;
    }
    // Aligns relative to the start of the bytes and adds nothing at an aligned position. One call
    // here therefore matches the repeated alignments of the manager's Transfer.
    StoredTable& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    // An empty list is a lone zero count whatever its element type, so the tests also use Ints({})
    // for empty lists of names, classes and methods.
    StoredTable& Ints(const std::vector<int32_t>& values)
    {
        Int(static_cast<int32_t>(values.size()));
        for (int32_t value : values)
            Int(value);
        return *this;
    }

    // The whole table as Fill() below makes it.
    StoredTable& Sample()
    {
        // Names come first, since the classes below refer to them by position: index 0 is the
        // game's assembly and the empty namespace, index 1 the engine's pair.
        Int(2).String("Game.dll").String("QuarnEngine.dll");
        Int(2).String("").String("QuarnEngine");
        Int(2);
        // The numbers before the name are the assembly and namespace indices; those after it are
        // the method count and the first method. "C" owns methods 0 and 1, "Boot" owns method 2.
        Int(0).Int(0).String("C").Int(2).Int(0).Bool(false).Align();
        Int(1).Int(1).String("Boot").Int(1).Int(2).Bool(true).Align();
        Int(3);
        // A method is stored as its class index, its name and its order number; the negative order
        // number also exercises the sign in both byte orders.
        Int(0).String("Before").Int(-5);
        Int(0).String("After").Int(0);
        Int(1).String("Init").Int(10);
        // The lists follow the stored order: engine before, engine after, game before, game after.
        // The second is empty.
        Ints({2}).Ints({}).Ints({0}).Ints({1});
        return *this;
    }

    std::vector<uint8_t> bytes;

private:
    bool m_BigEndian;
};

// Must describe the same table as StoredTable::Sample(), because the round-trip test compares the
// two. The engine's after list is not assigned, so it stays empty in a new manager.
void Fill(Manager& manager)
{
    manager.m_AssemblyNames = {"Game.dll", "QuarnEngine.dll"};
    manager.m_NamespaceNames = {"", "QuarnEngine"};
    Manager::ClassInfo game;
    game.m_ClassName = "C";
    // The assembly, namespace and method indices keep their default 0, so this class covers
    // methods 0 and 1.
    game.m_NumOfMethods = 2;
    Manager::ClassInfo engine;
    engine.m_AssemblyNameIndex = 1;
    engine.m_NamespaceIndex = 1;
    engine.m_ClassName = "Boot";
    engine.m_NumOfMethods = 1;
    // Starts right behind the two methods of the game class, so the two ranges cover the three
    // methods without overlap.
    engine.m_MethodIndex = 2;
    engine.m_IsQuarnClass = true;
    manager.m_ClassInfos = {game, engine};
    Manager::ClassMethodInfo before{0, "Before", -5};
    Manager::ClassMethodInfo after{0, "After", 0};
    Manager::ClassMethodInfo init{1, "Init", 10};
    manager.m_ClassMethodInfos = {before, after, init};
    manager.m_BeforeQuarnMethodExecutionOrders = {2};
    manager.m_BeforeMethodExecutionOrders = {0};
    manager.m_AfterMethodExecutionOrders = {1};
}

// A failed ASSERT returns from this helper alone, which keeps the loops from indexing past the
// shorter list; the calling test goes on.
void ExpectSameTable(const Manager& a, const Manager& b)
{
    EXPECT_EQ(a.m_AssemblyNames, b.m_AssemblyNames);
    EXPECT_EQ(a.m_NamespaceNames, b.m_NamespaceNames);
    ASSERT_EQ(a.m_ClassInfos.size(), b.m_ClassInfos.size());
    for (size_t i = 0; i < a.m_ClassInfos.size(); ++i)
    {
        // Adds the index of the entry to failure messages, which would otherwise not tell which
        // class differs.
        SCOPED_TRACE(i);
        const Manager::ClassInfo& x = a.m_ClassInfos[i];
        const Manager::ClassInfo& y = b.m_ClassInfos[i];
        EXPECT_EQ(x.m_AssemblyNameIndex, y.m_AssemblyNameIndex);
        EXPECT_EQ(x.m_NamespaceIndex, y.m_NamespaceIndex);
        EXPECT_EQ(x.m_ClassName, y.m_ClassName);
        EXPECT_EQ(x.m_NumOfMethods, y.m_NumOfMethods);
        EXPECT_EQ(x.m_MethodIndex, y.m_MethodIndex);
        EXPECT_EQ(x.m_IsQuarnClass, y.m_IsQuarnClass);
    }
    ASSERT_EQ(a.m_ClassMethodInfos.size(), b.m_ClassMethodInfos.size());
    for (size_t i = 0; i < a.m_ClassMethodInfos.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.m_ClassMethodInfos[i].m_ClassIndex, b.m_ClassMethodInfos[i].m_ClassIndex);
        EXPECT_EQ(a.m_ClassMethodInfos[i].m_MethodName, b.m_ClassMethodInfos[i].m_MethodName);
        EXPECT_EQ(a.m_ClassMethodInfos[i].m_OrderNumber, b.m_ClassMethodInfos[i].m_OrderNumber);
    }
    EXPECT_EQ(a.m_BeforeQuarnMethodExecutionOrders, b.m_BeforeQuarnMethodExecutionOrders);
    EXPECT_EQ(a.m_AfterQuarnMethodExecutionOrders, b.m_AfterQuarnMethodExecutionOrders);
    EXPECT_EQ(a.m_BeforeMethodExecutionOrders, b.m_BeforeMethodExecutionOrders);
    EXPECT_EQ(a.m_AfterMethodExecutionOrders, b.m_AfterMethodExecutionOrders);
}

class Serialize_RuntimeInitializeOnLoadManager : public ::testing::Test
{
protected:
    void SetUp() override { basetest::EnsureObjectCore(); }

    // GoogleTest builds a new fixture for every test, so both managers start out empty each time.
    Manager written{kMemBaseObject, ObjectCreationMode::CreateDefault};
    Manager read{kMemBaseObject, ObjectCreationMode::CreateDefault};
};

TEST_F(Serialize_RuntimeInitializeOnLoadManager, EmptyTableIsEightZeroCounts)
{
    // Eight lists with a four-byte count each make 32 bytes; the base class and the alignments add
    // none.
    EXPECT_EQ(serializetest::WriteBytes(written), std::vector<uint8_t>(32, 0));
}

TEST_F(Serialize_RuntimeInitializeOnLoadManager, OneCharacterClassNameTakesThreePaddingBytes)
{
    Manager::ClassInfo info;
    info.m_ClassName = "C";
    info.m_IsQuarnClass = true;
    written.m_ClassInfos = {info};
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(written);
    // Two empty name lists, the class count and the class's two indices come
    // before the name.
    ASSERT_EQ(bytes.size(), 60u);
    // The name takes bytes 20 to 27, the method count and method index bytes 28 to 35, and the
    // flag with its padding bytes 36 to 39. Five empty lists of four bytes then end the table at
    // 60.
    const std::vector<uint8_t> name(bytes.begin() + 20, bytes.begin() + 28);
    EXPECT_EQ(name, (std::vector<uint8_t>{1, 0, 0, 0, 'C', 0, 0, 0}));
    EXPECT_EQ(bytes[36], 1);  // m_IsQuarnClass, then three padding bytes
    // Compares the complete output as well, so a misplaced field outside the two spots checked
    // above is noticed too.
    EXPECT_EQ(bytes, StoredTable(false).Ints({}).Ints({}).Int(1).Int(0).Int(0).String("C").Int(0).Int(0)
                         .Bool(true).Align().Ints({}).Ints({}).Ints({}).Ints({}).Ints({}).bytes);
}

TEST_F(Serialize_RuntimeInitializeOnLoadManager, RoundTripsInBothByteOrders)
{
    Fill(written);
    const std::vector<uint8_t> little = serializetest::WriteBytes(written);
    // Ties the writer to the handwritten form; without this, a writer and a reader sharing the
    // same mistake would still agree with each other.
    EXPECT_EQ(little, StoredTable(false).Sample().bytes);

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        // A new manager for each byte order, so the second read cannot pass on values left by the
        // first.
        Manager loaded(kMemBaseObject, ObjectCreationMode::CreateDefault);
        // Whatever the object held before is replaced, not appended to.
        loaded.m_AssemblyNames = {"stale", "stale", "stale"};
        // The sample stores this list as empty, so reading has to clear it. A leftover 7 would
        // name none of the three methods and also show up in the log.
        loaded.m_AfterQuarnMethodExecutionOrders = {7, 7};
        const std::vector<uint8_t> bytes = StoredTable(bigEndian).Sample().bytes;
        // Has to exist before the read, because the indices are validated during it.
        LogCapture log;
        const serializetest::ReadResult result =
            bigEndian ? serializetest::ReadBytes<SwappedBinaryReadTransfer>(bytes, loaded)
                      : serializetest::ReadBytes<BinaryReadTransfer>(bytes, loaded);
        EXPECT_FALSE(result.failed);
        // Ending exactly at the last byte shows that the reader consumed the same fields and
        // padding that the sample holds.
        EXPECT_EQ(result.endPosition, bytes.size());
        EXPECT_TRUE(log.Messages().empty());
        ExpectSameTable(written, loaded);
    }
}

TEST_F(Serialize_RuntimeInitializeOnLoadManager, TypeTreeCarriesTheStoredNames)
{
    Fill(written);
    TypeTree tree;
    {
        TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &written, static_cast<int32_t>(sizeof(Manager)));
        written.Transfer_TypeTreeBuild(transfer);
    }
    std::vector<std::string> fields;
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        // Keeps the root, its direct children, the two struct nodes and the names starting with
        // "m_"; inner nodes of vectors and strings drop out. With position 0, rfind can match only
        // at the start, which makes it a prefix test.
        if (it.GetNode()->m_Level <= 1 || std::string(it.Type()) == "ClassInfo" ||
            std::string(it.Type()) == "ClassMethodInfo" || std::string(it.Name()).rfind("m_", 0) == 0)
            fields.push_back(std::string(it.Name()) + ":" + it.Type());
    }
    // The nodes come parent first, so the fields of a struct follow its "data" node before the
    // next list begins.
    const std::vector<std::string> expected = {
        "Base:RuntimeInitializeOnLoadManager",
        "m_AssemblyNames:vector",
        "m_NamespaceNames:vector",
        "m_ClassInfos:vector",
        "data:ClassInfo",
        "m_AssemblyNameIndex:int",
        "m_NamespaceIndex:int",
        "m_ClassName:string",
        "m_NumOfMethods:int",
        "m_MethodIndex:int",
        "m_IsQuarnClass:bool",
        "m_ClassMethodInfos:vector",
        "data:ClassMethodInfo",
        "m_ClassIndex:int",
        "m_MethodName:string",
        "m_OrderNumber:int",
        "m_BeforeQuarnMethodExecutionOrders:vector",
        "m_AfterQuarnMethodExecutionOrders:vector",
        "m_BeforeMethodExecutionOrders:vector",
        "m_AfterMethodExecutionOrders:vector",
    };
    // Compares order as well as names and types, so swapping two fields in Transfer fails here.
    EXPECT_EQ(fields, expected);

    // The tolerant reader over that tree reads the same table back.
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(written);
    MemoryCacheReader source(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer(tree.Root(), 0, static_cast<int32_t>(bytes.size()), kNoTransferOptions);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    read.Transfer_TypeTreeRead(transfer);
    EXPECT_FALSE(transfer.GetCachedReader().HasFailed());
    ExpectSameTable(written, read);
}

TEST_F(Serialize_RuntimeInitializeOnLoadManager, AccessorsFollowTheIndices)
{
    Fill(read);
    // Confirms that the sample has no bad index, so a null further down can come only from the
    // accessor's own arguments.
    EXPECT_EQ(read.ValidateIndices(), 0u);
    // The list holds index 2, which is "Init"; its class index 1 leads to "Boot", whose two name
    // indices of 1 lead to the engine's names.
    const Manager::ClassMethodInfo* first = read.GetExecutionOrderMethod(Manager::kBeforeQuarnMethods, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_MethodName, "Init");
    const Manager::ClassInfo* owner = read.GetClassOfMethod(*first);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->m_ClassName, "Boot");
    EXPECT_STREQ(read.GetClassAssemblyName(*owner), "QuarnEngine.dll");
    EXPECT_STREQ(read.GetClassNamespaceName(*owner), "QuarnEngine");
    // Class "C" starts at method 0, so its method 1 is entry 1 of the table; comparing addresses
    // shows that the table's own entry is returned, not a copy.
    EXPECT_EQ(read.GetMethodOfClass(read.m_ClassInfos[0], 1), &read.m_ClassMethodInfos[1]);
    // Entry 2 exists in the table but belongs to "Boot": the limit is the method count of the
    // class, not the table size.
    EXPECT_EQ(read.GetMethodOfClass(read.m_ClassInfos[0], 2), nullptr);
    EXPECT_EQ(read.GetExecutionOrderCount(Manager::kAfterQuarnMethods), 0u);
    EXPECT_EQ(read.GetExecutionOrderMethod(Manager::kAfterQuarnMethods, 0), nullptr);
}

TEST_F(Serialize_RuntimeInitializeOnLoadManager, BadIndicesAreLoggedWhenReadAndNeverFollowed)
{
    StoredTable stored(false);
    stored.Int(1).String("Game.dll");
    stored.Int(1).String("");
    stored.Int(3);
    // With one assembly stored, index 4 is bad. The method count of 0 keeps the range check quiet,
    // so this class causes a single message.
    stored.Int(4).Int(0).String("BadAssembly").Int(0).Int(0).Bool(false).Align();
    stored.Int(0).Int(-1).String("BadNamespace").Int(0).Int(0).Bool(false).Align();
    // Start 2147483647 plus 2 methods exceeds a 32-bit integer; the 64-bit sum 2147483649 is found
    // to lie past the one stored method.
    stored.Int(0).Int(0).String("BadMethods").Int(2).Int(0x7FFFFFFF).Bool(false).Align();
    // The one method of the table names class 9, while three classes are stored.
    stored.Int(1).Int(9).String("Orphan").Int(0);
    // Entry 0 is good, as method 0 exists; -1 and 1 lie just outside the table on either side.
    stored.Ints({0, -1, 1}).Ints({}).Ints({}).Ints({});

    LogCapture log;
    const serializetest::ReadResult result = serializetest::ReadBytes<BinaryReadTransfer>(stored.bytes, read);
    // A bad index is a matter of content, not of format, so the read itself succeeds.
    EXPECT_FALSE(result.failed);
    // The messages follow the order of validation: classes, then methods, then the order lists.
    const std::vector<std::string> expected = {
        "RuntimeInitializeOnLoadManager: class 0 refers to assembly name 4, outside the 1 stored; the reference is "
        "ignored.",
        "RuntimeInitializeOnLoadManager: class 1 refers to namespace -1, outside the 1 stored; the reference is "
        "ignored.",
        "RuntimeInitializeOnLoadManager: class 2 lists 2 methods from method 2147483647, outside the 1 stored; its "
        "methods are ignored.",
        "RuntimeInitializeOnLoadManager: method 0 refers to class 9, outside the 3 stored; the reference is ignored.",
        "RuntimeInitializeOnLoadManager: m_BeforeQuarnMethodExecutionOrders entry 1 refers to method -1, outside the "
        "1 stored; the reference is ignored.",
        "RuntimeInitializeOnLoadManager: m_BeforeQuarnMethodExecutionOrders entry 2 refers to method 1, outside the "
        "1 stored; the reference is ignored.",
    };
    EXPECT_EQ(log.Messages(), expected);
    for (LogType type : log.Types())
        EXPECT_EQ(type, LogType_Error);

    // The table is kept as stored; every bad reference reads as missing.
    ASSERT_EQ(read.m_ClassInfos.size(), 3u);
    EXPECT_EQ(read.GetClassAssemblyName(read.m_ClassInfos[0]), nullptr);
    // The bad assembly index of class 0 does not affect its namespace, which is an empty string
    // and not null.
    EXPECT_STREQ(read.GetClassNamespaceName(read.m_ClassInfos[0]), "");
    EXPECT_EQ(read.GetClassNamespaceName(read.m_ClassInfos[1]), nullptr);
    EXPECT_EQ(read.GetMethodOfClass(read.m_ClassInfos[2], 0), nullptr);
    EXPECT_EQ(read.GetClassOfMethod(read.m_ClassMethodInfos[0]), nullptr);
    // The method is found although its own class index is bad: this accessor checks the index in
    // the list and leaves the class to GetClassOfMethod.
    EXPECT_NE(read.GetExecutionOrderMethod(Manager::kBeforeQuarnMethods, 0), nullptr);
    EXPECT_EQ(read.GetExecutionOrderMethod(Manager::kBeforeQuarnMethods, 1), nullptr);
    EXPECT_EQ(read.GetExecutionOrderMethod(Manager::kBeforeQuarnMethods, 2), nullptr);
    // Position 3 lies behind the three entries of the list, so no stored index is read at all.
    EXPECT_EQ(read.GetExecutionOrderMethod(Manager::kBeforeQuarnMethods, 3), nullptr);
    // A value outside the enum selects no list and gives null.
    EXPECT_EQ(read.GetExecutionOrderMethod(static_cast<Manager::ExecutionOrderList>(9), 0), nullptr);
}

TEST_F(Serialize_RuntimeInitializeOnLoadManager, FloodOfBadIndicesIsSummed)
{
    StoredTable stored(false);
    // No names, classes or methods are stored, so every index in the order lists below is bad.
    stored.Ints({}).Ints({}).Ints({}).Ints({});
    stored.Ints(std::vector<int32_t>(100, 3)).Ints({}).Ints({}).Ints({});
    LogCapture log;
    serializetest::ReadBytes<BinaryReadTransfer>(stored.bytes, read);
    // The 100 bad entries give 16 single messages and one summary for the remaining 84.
    EXPECT_EQ(log.Messages().size(), 17u);
    EXPECT_TRUE(log.Contains(
        "RuntimeInitializeOnLoadManager: 84 more references of the run-on-load table name no entry."));
}

TEST_F(Serialize_RuntimeInitializeOnLoadManager, TruncatedTableFailsWithoutReadingPastTheEnd)
{
    Fill(written);
    std::vector<uint8_t> bytes = serializetest::WriteBytes(written);
    // The full table takes 208 bytes. The cut at 104 falls inside class "Boot", behind the length
    // of its name and before the characters.
    bytes.resize(bytes.size() / 2);
    LogCapture log;
    const serializetest::ReadResult result = serializetest::ReadBytes<BinaryReadTransfer>(bytes, read);
    EXPECT_TRUE(result.failed);
    // A failed read may stop early, but its position must not lie beyond the shortened data.
    EXPECT_LE(result.endPosition, bytes.size());
    // Whatever was read is still checked before use.
    for (const Manager::ClassMethodInfo& method : read.m_ClassMethodInfos)
        (void)read.GetClassOfMethod(method);
}

// Records the start-up methods the manager asks the bridge for, answering
// "called" for every method named "Missing" or not; an optional action runs
// inside a call.
class StartupMethodRecordingBridge : public ScriptingBridgeInterface
{
public:
    // The handle functions exist to complete the interface; they record nothing and play no part
    // in these tests.
    ScriptingGCHandle ManagedGCHandleNewPinned(ScriptingObjectPtr) override { return kScriptingGCHandleNone; }
    void ManagedGCHandleFree(ScriptingGCHandle) override {}
    void ClearManagedWrapperNativeObject(ScriptingObjectPtr) override {}
    bool InvokeStartupMethod(const char* assemblyName, const char* nameSpace, const char* className,
                             const char* methodName) override
    {
        // The format is assembly, space, namespace, dot, class, two colons, method. With an empty
        // namespace the dot follows the space directly, as in "Game.dll .C::Before".
        calls.push_back(std::string(assemblyName) + " " + nameSpace + "." + className + "::" + methodName);
        // Runs after the call was recorded, so an action that looks at the size of calls already
        // counts the current one.
        if (duringCall)
            duringCall();
        // The name is read after the action, which may have renamed the stored methods. This works
        // because the manager passes its own copies of the names.
        return std::strcmp(methodName, "Missing") != 0;
    }

    std::vector<std::string> calls;
    std::function<void()> duringCall;
};

// The manager filled as Fill() does, with a recording bridge installed and
// the manager in its slot; the scene-load entries registered.
class Serialize_StartupMethods : public Serialize_RuntimeInitializeOnLoadManager
{
protected:
    void SetUp() override
    {
        Serialize_RuntimeInitializeOnLoadManager::SetUp();
        Fill(written);
        // The earlier bridge and manager are kept so that TearDown can put them back and other
        // tests in the same process see no change.
        m_PreviousBridge = SetScriptingBridge(&bridge);
        m_PreviousManager = GetManagerContext().GetManager(ManagerContext::kRuntimeInitializeOnLoadManager);
        // The slot now refers to a member of this fixture, so it has to be given back before the
        // fixture is destroyed.
        GetManagerContext().SetManager(ManagerContext::kRuntimeInitializeOnLoadManager, &written);
        Manager::InitializeClass();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: first the event entries go, then the slot and the bridge they
        // rely on.
        Manager::CleanupClass();
        GetManagerContext().SetManager(ManagerContext::kRuntimeInitializeOnLoadManager, m_PreviousManager);
        SetScriptingBridge(m_PreviousBridge);
    }

    // Both scene-load events of one load in the mode, as scene loading sends
    // them.
    void LoadInMode(int mode)
    {
        // The queue is needed to call the events; the manager's callbacks ignore it, as they do
        // the scene handle 7.
        AwakeQueue queue(kMemTempAlloc);
        GetEngineEventCallbackTable().sceneLoadedBeforeAwake.Invoke(7, queue, mode);
        // Marks the moment between the two events, so the expected lists show on which side of it
        // a method ran.
        bridge.calls.push_back("-- objects awake --");
        GetEngineEventCallbackTable().sceneLoadedAfterAwake.Invoke(7, queue, mode);
    }

    StartupMethodRecordingBridge bridge;

private:
    ScriptingBridgeInterface* m_PreviousBridge = nullptr;
    Object* m_PreviousManager = nullptr;
};

TEST_F(Serialize_StartupMethods, PhasesRunTheEngineListThenTheGameList)
{
    written.m_BeforeQuarnMethodExecutionOrders = {2, 2};  // listed twice, runs twice
    // Both entries belong to class "C"; they run in list order, whatever order numbers the methods
    // carry.
    written.m_BeforeMethodExecutionOrders = {0, 1};
    written.m_AfterQuarnMethodExecutionOrders = {1};
    written.m_AfterMethodExecutionOrders = {0};
    // Two engine entries and two game entries make 4; the second phase has one of each and makes
    // 2.
    EXPECT_EQ(written.RunStartupMethods(Manager::kBeforeSceneAwake), 4u);
    EXPECT_EQ(written.RunStartupMethods(Manager::kAfterSceneAwake), 2u);
    // The bridge is not cleared between the phases: the first four calls belong to the before
    // phase, the last two to the after phase.
    const std::vector<std::string> expected = {
        "QuarnEngine.dll QuarnEngine.Boot::Init", "QuarnEngine.dll QuarnEngine.Boot::Init", "Game.dll .C::Before",
        "Game.dll .C::After", "Game.dll .C::After", "Game.dll .C::Before",
    };
    EXPECT_EQ(bridge.calls, expected);
}

TEST_F(Serialize_StartupMethods, OnlyLoadModesTwoAndFourRunTheListsAroundTheAwakening)
{
    // Covers the two active modes, their neighbours and a negative value, so a range test in place
    // of the two exact comparisons would fail.
    const struct
    {
        int mode;
        bool runs;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, true}, {5, false}, {-1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        bridge.calls.clear();
        LoadInMode(c.mode);
        // The marker comes from LoadInMode itself and therefore appears in every mode.
        std::vector<std::string> expected = {"-- objects awake --"};
        // The engine's after list is empty in the sample, so a single game method follows the
        // marker.
        if (c.runs)
            expected = {"QuarnEngine.dll QuarnEngine.Boot::Init", "Game.dll .C::Before", "-- objects awake --",
                        "Game.dll .C::After"};
        EXPECT_EQ(bridge.calls, expected);
    }

    // Without a manager in its slot, or with all lists empty, a load calls
    // nothing.
    GetManagerContext().SetManager(ManagerContext::kRuntimeInitializeOnLoadManager, nullptr);
    bridge.calls.clear();
    LoadInMode(2);
    Manager empty{kMemBaseObject, ObjectCreationMode::CreateDefault};
    GetManagerContext().SetManager(ManagerContext::kRuntimeInitializeOnLoadManager, &empty);
    LoadInMode(2);
    // Two loads leave two markers and no method call: the first found an empty slot, the second a
    // manager whose lists are empty.
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"-- objects awake --", "-- objects awake --"}));
}

TEST_F(Serialize_StartupMethods, BadIndicesAreSkippedAndAChangeDuringTheRunDoesNotDisturbIt)
{
    // Of the three entries only 2 names a method; -1 and 99 are passed over without ending the
    // run.
    written.m_BeforeQuarnMethodExecutionOrders = {-1, 2, 99};
    written.m_ClassMethodInfos.push_back(Manager::ClassMethodInfo{5, "Orphan", 0});  // class 5 does not exist
    // Index 3 is the method just added. It exists, but its class does not, so it is dropped one
    // step later than an index outside the table; 0 and 1 follow.
    written.m_BeforeMethodExecutionOrders = {3, 0, 1};
    // The first call of the game list empties it and renames the methods:
    // the pass goes on with what the list held when it started.
    bridge.duringCall = [this] {
        // The first call is the engine's "Init". The action waits for the second one, which is the
        // first of the game list.
        if (bridge.calls.size() < 2)
            return;
        written.m_BeforeMethodExecutionOrders.clear();
        for (Manager::ClassMethodInfo& method : written.m_ClassMethodInfos)
            method.m_MethodName = "Missing";
        bridge.duringCall = nullptr;
    };
    // Missing methods are not counted as called.
    EXPECT_EQ(written.RunStartupMethods(Manager::kBeforeSceneAwake), 2u);
    // "Before" is recorded under its old name because the rename happens during its call. The next
    // entry survives the cleared list but is looked up afterwards, so it arrives as "Missing".
    // That makes three calls, of which two were answered with true.
    const std::vector<std::string> expected = {"QuarnEngine.dll QuarnEngine.Boot::Init", "Game.dll .C::Before",
                                               "Game.dll .C::Missing"};
    EXPECT_EQ(bridge.calls, expected);

    // With no bridge installed nothing runs.
    SetScriptingBridge(nullptr);
    bridge.calls.clear();
    // The lists were changed above, but the engine's list still holds index 2, so the 0 results
    // from the absent bridge and not from an empty list.
    EXPECT_EQ(written.RunStartupMethods(Manager::kBeforeSceneAwake), 0u);
    SetScriptingBridge(&bridge);
    EXPECT_TRUE(bridge.calls.empty());
}

TEST_F(Serialize_RuntimeInitializeOnLoadManager, RegistersAsACreatableGlobalManager)
{
    ClassRegistryTables* tables = ClassRegistry::CreateTables();
    // Works on a separate set of tables, so the registration below does not depend on what other
    // tests registered. The former set is returned and kept.
    ClassRegistryTables* previous = ClassRegistry::ExchangeTables(tables);
    Manager::RegisterClass();
    // Follows the registration, since the ranges are worked out from the classes in the tables.
    ClassRegistry::BuildDerivedRanges();
    const ClassRecord* record = ClassRegistry::FindClass(CLASS_RuntimeInitializeOnLoadManager);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "RuntimeInitializeOnLoadManager");
    ASSERT_NE(record->base, nullptr);
    // The test registered no base class itself, so finding it here shows that RegisterClass takes
    // care of it.
    EXPECT_EQ(record->base->classID, CLASS_GlobalGameManager);
    EXPECT_FALSE(record->isAbstract);
    // Creates the object by class ID alone, so this also covers the link from the record to the
    // constructor.
    Object* created = ClassRegistry::CreateObject(CLASS_RuntimeInitializeOnLoadManager, kInstanceIDNone,
                                                  kMemBaseObject, ObjectCreationMode::CreateDefault);
    ASSERT_NE(created, nullptr);
    EXPECT_NE(dynamic_cast<Manager*>(created), nullptr);
    EXPECT_STREQ(created->GetName(), "RuntimeInitializeOnLoadManager");
    // Deleted while the tables that created it are still in use.
    DeleteObject(created);
    // The former tables go back in before the test's own set is destroyed, so the registry does
    // not refer to freed tables.
    ClassRegistry::ExchangeTables(previous);
    ClassRegistry::DestroyTables(tables);
}
}  // namespace
