/*
 * Drives the start-up and shut-down table through its passes and compares the order of the calls.
 * Callbacks receive an Item as context and append a label such as "init3" to its Recorder, so an
 * expected list shows both which callbacks ran and when. Most of the tests build a table of their
 * own; the static registration test looks into the process-wide one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Process/RuntimeInitCleanup.h"

namespace
{
// Each test runs its own table so the process-wide one stays untouched.
struct Recorder
{
    std::vector<std::string> calls;
    // Needed only by InitThatAppends, which registers into it while a pass is running; otherwise
    // it stays null.
    RuntimeInitCleanupTable* table = nullptr;
};

// The context handed to the callbacks. The table stores only its address, so an Item must outlive
// the passes that use it.
struct Item
{
    Recorder* recorder;
    int id;
};

void RecordInit(void* context)
{
    Item* item = static_cast<Item*>(context);
    item->recorder->calls.push_back("init" + std::to_string(item->id));
}

void RecordCleanup(void* context)
{
    Item* item = static_cast<Item*>(context);
    item->recorder->calls.push_back("cleanup" + std::to_string(item->id));
}

// Static because the table keeps its address after InitThatAppends returns and passes it to
// RecordInit later in the same pass.
Item s_Appended;
void InitThatAppends(void* context)
{
    RecordInit(context);
    Item* item = static_cast<Item*>(context);
    s_Appended = Item{item->recorder, 0};
    // Order 0 sorts first, but an entry appended during the pass runs after
    // the sorted part of that same pass.
    item->recorder->table->Register(&RecordInit, &RecordCleanup, 0, &s_Appended);
}
}

TEST(Core_RuntimeInitCleanup, InitsRunByOrderAndCleanupsInReverse)
{
    auto table = std::make_unique<RuntimeInitCleanupTable>();
    Recorder recorder;
    // Registered as 5, 1, 3. The id doubles as the order number, so the expected lists show the
    // sort directly.
    Item items[] = {{&recorder, 5}, {&recorder, 1}, {&recorder, 3}};
    for (Item& item : items)
        table->Register(&RecordInit, &RecordCleanup, item.id, &item);

    table->ExecuteInitializations();
    EXPECT_EQ((std::vector<std::string>{"init1", "init3", "init5"}), recorder.calls);

    recorder.calls.clear();
    table->ExecuteInitializations(); // nothing is pending
    EXPECT_TRUE(recorder.calls.empty());

    table->ExecuteCleanups();
    // The initialisation pass sorted the entries in place, so walking back gives 5, 3, 1; the
    // reverse of the registration order would be 3, 1, 5.
    EXPECT_EQ((std::vector<std::string>{"cleanup5", "cleanup3", "cleanup1"}), recorder.calls);
    EXPECT_EQ(3, table->GetCount()) << "entries stay in the table";
}

TEST(Core_RuntimeInitCleanup, EmptyCallbacksAreSkippedAndCleanupsRunWithoutInit)
{
    auto table = std::make_unique<RuntimeInitCleanupTable>();
    Recorder recorder;
    Item initOnly{&recorder, 1}, cleanupOnly{&recorder, 2}, neither{&recorder, 3};
    table->Register(&RecordInit, nullptr, 1, &initOnly);
    table->Register(nullptr, &RecordCleanup, 2, &cleanupOnly);
    table->Register(nullptr, nullptr, 3, &neither);

    // Clean-ups run whether or not their initialiser ran.
    table->ExecuteCleanups();
    EXPECT_EQ((std::vector<std::string>{"cleanup2"}), recorder.calls);
    recorder.calls.clear();
    table->ExecuteInitializations();
    // The clean-up pass leaves the done flags alone, so this initialiser was still pending.
    EXPECT_EQ((std::vector<std::string>{"init1"}), recorder.calls);
}

TEST(Core_RuntimeInitCleanup, EntriesAppendedDuringPassRunInThatPass)
{
    auto table = std::make_unique<RuntimeInitCleanupTable>();
    Recorder recorder;
    recorder.table = table.get();
    Item appender{&recorder, 2}, last{&recorder, 4};
    table->Register(&InitThatAppends, &RecordCleanup, 2, &appender);
    table->Register(&RecordInit, &RecordCleanup, 4, &last);

    table->ExecuteInitializations();
    // The appended entry lands at index 2, behind orders 2 and 4. The pass reads the count again
    // at each step and so reaches it.
    EXPECT_EQ((std::vector<std::string>{"init2", "init4", "init0"}), recorder.calls);
    EXPECT_EQ(3, table->GetCount());
}

TEST(Core_RuntimeInitCleanup, LateRegistrationWaitsForTheNextPass)
{
    auto table = std::make_unique<RuntimeInitCleanupTable>();
    Recorder recorder;
    Item early{&recorder, 1}, late{&recorder, 0};
    table->Register(&RecordInit, &RecordCleanup, 1, &early);
    table->ExecuteInitializations();
    table->Register(&RecordInit, &RecordCleanup, 0, &late);
    EXPECT_EQ((std::vector<std::string>{"init1"}), recorder.calls);

    // Shut-down without a second pass still cleans the late entry up.
    recorder.calls.clear();
    table->ExecuteCleanups();
    // No sort has run since the late entry was appended, so it is still last in the table and is
    // cleaned up first.
    EXPECT_EQ((std::vector<std::string>{"cleanup0", "cleanup1"}), recorder.calls);

    recorder.calls.clear();
    table->ExecuteInitializations();
    // The new pass sorts the late entry to the front and runs it; the early one is marked done and
    // skipped.
    EXPECT_EQ((std::vector<std::string>{"init0"}), recorder.calls);
}

TEST(Core_RuntimeInitCleanupDeathTest, RegistrationBeyondCapacityExitsWithMinusOne)
{
    // In this style the child process runs the test binary afresh instead of continuing from a
    // bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto table = std::make_unique<RuntimeInitCleanupTable>();
    for (int i = 0; i < RuntimeInitCleanupTable::kMaxEntries; ++i)
        table->Register(nullptr, nullptr, i, nullptr);
    EXPECT_EQ(400, table->GetCount());
    // An exit status keeps only its low eight bits, so -1 arrives as 255. The call runs in the
    // child, and the test process goes on.
    EXPECT_EXIT(table->Register(nullptr, nullptr, 0, nullptr), ::testing::ExitedWithCode(255), "");
}

namespace
{
int s_StaticInitRuns = 0;
void CountStaticInit(void*) { ++s_StaticInitRuns; }
// The registration form used from static initialisers passes its value through.
const int s_RegisteredValue = RegisterRuntimeInitCleanupStatic(42, &CountStaticInit, nullptr, 0, nullptr);
}

TEST(Core_RuntimeInitCleanup, StaticRegistrationPassesItsValueThrough)
{
    EXPECT_EQ(42, s_RegisteredValue);
    bool found = false;
    const RuntimeInitCleanupTable& table = GetRuntimeInitCleanupTable();
    // Other static initialisers may register in the same table, so the entry is searched for and
    // no index is assumed.
    for (int i = 0; i < table.GetCount(); ++i)
        found |= table.GetEntry(i).init == &CountStaticInit;
    EXPECT_TRUE(found);
    // The count is 0 if no initialisation pass has run in this process and 1 after the first; the
    // done flag stops a second run.
    EXPECT_LE(s_StaticInitRuns, 1);
}
