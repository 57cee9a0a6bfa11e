/*
 * Exercises the fixed-capacity callback list, then the event table and module record built from
 * it. The list tests use small callbacks that append a letter and their argument to s_Calls, so
 * one comparison shows who was called, in what order and with which value. The later tests cover
 * one-time initialisation, the process-wide record and the thread flag given to log entries.
 * Callbacks are plain functions, so they share state with the tests through file-level variables
 * that must be set before the list is invoked.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
std::vector<std::string> s_Calls;

void CallA(int value) { s_Calls.push_back("A" + std::to_string(value)); }
void CallB(int value) { s_Calls.push_back("B" + std::to_string(value)); }
void CallC(int value) { s_Calls.push_back("C" + std::to_string(value)); }
// The user data is read as a C string and used as the prefix: "D" with value 1 records "D1".
void CallWithData(const void* userData, int value)
{
    s_Calls.push_back(std::string(static_cast<const char*>(userData)) + std::to_string(value));
}

typedef GlobalCallbackList<int> IntList;

// The fields start at -1 so that a recorded instance ID of 0 differs from a callback that never
// ran.
struct ScriptingRecord
{
    int mode = -1;
    int instanceID = -1;
    int count = 0;
};
ScriptingRecord s_Scripting;
void RecordScripting(const char*, int, const char*, int, int mode, int instanceID, int, int64_t)
{
    s_Scripting.mode = mode;
    s_Scripting.instanceID = instanceID;
    ++s_Scripting.count;
}

// s_Calls outlives each test, so it is emptied before each one; otherwise earlier records would
// show up in the comparisons.
class GlobalCallbackListFixture : public ::testing::Test
{
protected:
    void SetUp() override { s_Calls.clear(); }
};
using Core_GlobalCallbackList = GlobalCallbackListFixture;
}

TEST_F(Core_GlobalCallbackList, CallsInRegistrationOrderWithUserDataAndDuplicates)
{
    IntList list;
    EXPECT_TRUE(list.Register(&CallA));
    // A null first argument selects the user-data form; were both functions given, Register would
    // keep only the plain one.
    EXPECT_TRUE(list.Register(nullptr, &CallWithData, "D"));
    EXPECT_TRUE(list.Register(&CallB));
    EXPECT_TRUE(list.Register(&CallA));
    list.Invoke(1);
    EXPECT_EQ((std::vector<std::string>{"A1", "D1", "B1", "A1"}), s_Calls);
}

TEST_F(Core_GlobalCallbackList, SixtyFifthRegistrationIsRefusedAndLoggedOnce)
{
    static IntList list; // 1.5 KB of entries; keep it off the test's stack
    // The static keeps its entries if the test is repeated in one process, so it is reset before
    // being filled.
    list = IntList();
    for (int i = 0; i < IntList::kMaxCallback; ++i)
        ASSERT_TRUE(list.Register(&CallA)) << "registration " << i + 1;
    ASSERT_EQ(64u, list.GetCount());

    // The scripting log callback is process-wide, so the previous one is saved here and put back
    // once the refused registration has been logged.
    ScriptingLogCallback savedScripting = GetScriptingLogCallback();
    SetScriptingLogCallback(&RecordScripting);
    s_Scripting = ScriptingRecord();
    {
        LogCapture capture;
        EXPECT_FALSE(list.Register(&CallB));
        EXPECT_EQ((std::vector<std::string>{"Callback registration failed. Increase kMaxCallback."}),
                  capture.Messages());
        EXPECT_EQ(std::vector<LogType>{LogType_Error}, capture.Types());
    }
    SetScriptingLogCallback(savedScripting);
    EXPECT_EQ(1, s_Scripting.count);
    // 17 is the mode that ReportGlobalCallbackListFull passes to DebugLog.
    EXPECT_EQ(17, s_Scripting.mode);
    EXPECT_EQ(0, s_Scripting.instanceID);
    EXPECT_EQ(64u, list.GetCount());
    EXPECT_FALSE(list.Contains(&CallB));

    // Only the first of the 64 equal entries goes, which frees one slot. CallB then takes index 63
    // and is therefore called last.
    list.Unregister(&CallA);
    EXPECT_EQ(63u, list.GetCount());
    EXPECT_TRUE(list.Register(&CallB));
    list.Invoke(0);
    ASSERT_EQ(64u, s_Calls.size());
    EXPECT_EQ("B0", s_Calls.back());
}

TEST_F(Core_GlobalCallbackList, UnregisterRemovesFirstMatchIgnoringUserData)
{
    IntList list;
    list.Register(nullptr, &CallWithData, "first");
    list.Register(&CallA);
    list.Register(nullptr, &CallWithData, "second");
    // Without user data the first entry with this function goes, here "first", and "second" stays.
    list.Unregister(&CallWithData);
    list.Invoke(2);
    EXPECT_EQ((std::vector<std::string>{"A2", "second2"}), s_Calls);

    s_Calls.clear();
    list.Unregister(&CallC); // absent: silent, nothing changes
    EXPECT_EQ(2u, list.GetCount());
    list.Unregister(&CallA);
    list.Unregister(&CallWithData);
    EXPECT_EQ(0u, list.GetCount());
    list.Invoke(3);
    EXPECT_TRUE(s_Calls.empty());
}

TEST_F(Core_GlobalCallbackList, UnregisterWithUserDataRemovesOnlyThatObjectsEntry)
{
    static const char first[] = "first";
    static const char second[] = "second";
    IntList list;
    list.Register(nullptr, &CallWithData, first);
    list.Register(nullptr, &CallWithData, second);
    list.Register(nullptr, &CallWithData, first);
    list.Unregister(&CallWithData, second);
    list.Invoke(1);
    EXPECT_EQ((std::vector<std::string>{"first1", "first1"}), s_Calls);
    s_Calls.clear();
    list.Unregister(&CallWithData, second);  // absent: nothing changes
    // Removes one of the two equal entries, so a single "first2" is recorded.
    list.Unregister(&CallWithData, first);
    list.Invoke(2);
    EXPECT_EQ((std::vector<std::string>{"first2"}), s_Calls);
}

namespace
{
// The callbacks receive only an int, so they reach the list being invoked through this pointer. It
// must point to that list before Invoke is called.
IntList* s_ListUnderInvoke = nullptr;
void RegistersC(int value)
{
    s_Calls.push_back("R" + std::to_string(value));
    s_ListUnderInvoke->Register(&CallC);
}
void RemovesItself(int value)
{
    s_Calls.push_back("X" + std::to_string(value));
    s_ListUnderInvoke->Unregister(&RemovesItself);
}
}

TEST_F(Core_GlobalCallbackList, ChangesDuringInvokeFollowTheLiveCount)
{
    IntList list;
    s_ListUnderInvoke = &list;
    list.Register(&CallA);
    list.Register(&RegistersC);
    // RegistersC runs at index 1 and raises the count from 2 to 3, so the loop goes on to index 2
    // and calls CallC.
    list.Invoke(1);
    // The entry added during the pass is called in that same pass.
    EXPECT_EQ((std::vector<std::string>{"A1", "R1", "C1"}), s_Calls);

    IntList removing;
    s_ListUnderInvoke = &removing;
    removing.Register(&CallA);
    removing.Register(&RemovesItself);
    removing.Register(&CallB);
    removing.Register(&CallC);
    s_Calls.clear();
    // RemovesItself runs at index 1; the count falls from 4 to 3 and CallB moves to index 1. The
    // loop continues at index 2, which now holds CallC.
    removing.Invoke(2);
    // B moved into the removed entry's place and is skipped this pass.
    EXPECT_EQ((std::vector<std::string>{"A2", "X2", "C2"}), s_Calls);
    s_Calls.clear();
    removing.Invoke(3);
    EXPECT_EQ((std::vector<std::string>{"A3", "B3", "C3"}), s_Calls);
}

TEST(Core_GlobalCallbacks, EventTableHoldsFiftyThreeLists)
{
    // 18 single lists plus arrays of 21, 10 and 4 make 53. The sum works because an entry holds
    // two function pointers, a data pointer and a flag, whatever the argument types.
    static_assert(sizeof(EngineEventCallbackTable) == 53 * sizeof(GlobalCallbackList<>),
                  "the event table is 53 lists");
    EngineEventCallbackTable& table = GetEngineEventCallbackTable();
    EXPECT_EQ(&table, &GetEngineEventCallbackTable());
    // Nothing registers for the level-loaded event at start-up; the scene
    // manager, created by the start-up table, has its scene entries in.
    EXPECT_EQ(0u, table.levelLoaded.GetCount());
    EXPECT_EQ(0u, table.loadingThreadWoke.GetCount());
}

namespace
{
int s_ModuleRegistrations = 0;
int s_StartupCalls = 0;
GlobalCallbacks* s_StartupRecord = nullptr;
// Starts as true so that the later check for false passes only if Startup ran and saw the flag
// still unset.
bool s_StartedDuringStartup = true;

void Startup(GlobalCallbacks& callbacks)
{
    ++s_StartupCalls;
    s_StartupRecord = &callbacks;
    s_StartedDuringStartup = callbacks.started;
}
GlobalCallbacks* s_ModuleTarget = nullptr;
void RegisterTestModules()
{
    ++s_ModuleRegistrations;
    // Modules register during InitializeOnce; their start-up entry still
    // runs in the same call.
    s_ModuleTarget->startup.Register(&Startup);
}
}

TEST(Core_GlobalCallbacks, InitializeOnceRunsModulesThenStartupListOnce)
{
    // A separate record keeps the test's start-up entry and started flag out of the process-wide
    // one.
    static GlobalCallbacks callbacks;
    s_ModuleTarget = &callbacks;
    SetRegisterStaticModulesFunction(&RegisterTestModules);
    GlobalCallbacks::InitializeOnce(callbacks);
    // The second call returns at the started flag, so both counters must stay at 1.
    GlobalCallbacks::InitializeOnce(callbacks);
    // Uninstalls the test's function so that a later InitializeOnce on another record does not run
    // it.
    SetRegisterStaticModulesFunction(nullptr);

    EXPECT_EQ(1, s_ModuleRegistrations);
    EXPECT_EQ(1, s_StartupCalls);
    EXPECT_EQ(&callbacks, s_StartupRecord);
    EXPECT_FALSE(s_StartedDuringStartup);
    EXPECT_TRUE(callbacks.started);
}

TEST(Core_GlobalCallbacks, ProcessRecordIsCreatedOnceAligned)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    EXPECT_EQ(&callbacks, &GetGlobalCallbacks());
    // 16 is the alignment that GetGlobalCallbacks passes to its RuntimeStatic.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(&callbacks) % 16);
}

TEST(Core_GlobalCallbacks, LogEntryListIsToldWhetherItRunsOnTheMainThread)
{
    ASSERT_TRUE(Thread::CurrentThreadIsMainThread()) << "tests run on the main thread";
    LogCapture capture;
    DebugLog("on main", 0, "", 0, kLogModeLog);
    // Joining before the entries are read ensures the worker's message has been logged, and fixes
    // the order as main thread first, worker second.
    std::thread([] { DebugLog("on worker", 0, "", 0, kLogModeLog); }).join();
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_TRUE(entries[0].isMainThread);
    EXPECT_FALSE(entries[1].isMainThread);
}
