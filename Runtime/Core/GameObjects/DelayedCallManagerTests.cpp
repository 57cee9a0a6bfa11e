/*
 * Drives a real DelayedCallManager from a clock set by hand and checks which calls run, in what
 * order, and when their clean-ups follow. The callbacks write the name in their user data to a
 * shared log, and the clean-up writes the same name with a prefix, so the outcome of an update
 * compares against a plain list of strings. Run empties that log, updates one phase and returns
 * the new lines; tests that cancel, clear or delete directly read the log themselves. The fixture
 * installs the fake clock before it creates the manager and the default owner, and puts the
 * previous clock back before the base fixture tears down.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/TimeManagerInterface.h"
#include "Runtime/Core/Testing/LogCapture.h"

using namespace basetest;

namespace
{
typedef std::vector<std::string> Lines;

// The clocks are separate public fields, so a test can move one alone and see which one the
// manager reads. Time stands still until a test changes it.
class FakeTime : public TimeManagerInterface
{
public:
    double GetFixedTime() const override { return fixedTime; }
    double GetFrameTime() const override { return frameTime; }
    double GetCurTime() const override { return curTime; }
    int32_t GetFrameCount() const override { return frameCount; }

    // Both clocks at the same time.
    void Set(double time)
    {
        // The frame count is left as it is; a test of the next-frame bit has to step it
        // separately.
        fixedTime = frameTime = curTime = time;
    }

    double fixedTime = 0.0;
    double frameTime = 0.0;
    double curTime = 0.0;
    int32_t frameCount = 0;
};

// At file scope because the callbacks are plain function pointers and cannot capture the fixture.
// A test that compares it more than once without Run has to clear it in between.
std::vector<std::string> s_Log;

// The user data of a test call: its name and what its callback answers.
struct CallData
{
    std::string name;
    int answer = 0;
    // Optional; lets a test schedule or cancel calls from inside a running callback.
    std::function<void()> action;
};

// The name is logged before the action runs, so clean-ups that the action causes appear after the
// call itself.
int LogCall(Object*, void* userData)
{
    CallData* data = static_cast<CallData*>(userData);
    s_Log.push_back(data->name);
    if (data->action)
        data->action();
    return data->answer;
}

// A second function address, so that selecting by callback can be told apart from selecting by
// object.
int OtherCall(Object*, void* userData)
{
    s_Log.push_back("other " + static_cast<CallData*>(userData)->name);
    return 0;
}

// Frees nothing: the user data belongs to the fixture, and the log line is the whole effect.
void LogCleanup(void* userData)
{
    s_Log.push_back("cleanup " + static_cast<CallData*>(userData)->name);
}

// The match data must point to a std::string; names are compared in full.
int MatchName(void* userData, void* matchData)
{
    return static_cast<CallData*>(userData)->name == *static_cast<std::string*>(matchData) ? 1 : 0;
}

class Core_DelayedCallManager : public ObjectCoreTest
{
protected:
    void SetUp() override
    {
        ObjectCoreTest::SetUp();
        DelayedCallManager::RegisterClass();
        // Built after the registration so that the ranges take in the new class.
        ClassRegistry::BuildDerivedRanges();
        // The clock is a member of the fixture, so the previous one is remembered and restored
        // before this one goes away.
        m_PreviousTime = SetTimeManagerInterface(&time);
        manager = Create<DelayedCallManager>();
        ASSERT_NE(manager, nullptr);
        owner = Create<TestBase>();
        s_Log.clear();
    }

    void TearDown() override
    {
        SetTimeManagerInterface(m_PreviousTime);
        ObjectCoreTest::TearDown();
        // Cleared last, because clean-ups of calls still pending during the base tear-down would
        // write here as well.
        s_Log.clear();
    }

    // A null object stands for the default owner, so a call bound to no object has to go through
    // CallDelayed directly.
    DelayedCall* Schedule(CallData& data, uint32_t mode, float delay, float repeatRate = 0.0f, Object* object = nullptr)
    {
        return manager->CallDelayed(&LogCall, object != nullptr ? object : owner, &data, &LogCleanup, mode, delay,
                                    repeatRate);
    }

    // The result is a copy; the lines also stay in s_Log until the next clear.
    Lines Run(uint32_t mode)
    {
        s_Log.clear();
        manager->Update(mode);
        return s_Log;
    }

    // Calls may outlive a test body; their user data lives until the
    // manager is gone.
    CallData& Data(const std::string& name, int answer = 0)
    {
        m_Data.push_back(CallData{name, answer, nullptr});
        return m_Data.back();
    }

    FakeTime time;
    DelayedCallManager* manager = nullptr;
    TestBase* owner = nullptr;

private:
    TimeManagerInterface* m_PreviousTime = nullptr;
    // A deque, because push_back leaves references to its elements valid, while scheduled calls
    // hold raw pointers to them.
    std::deque<CallData> m_Data;
};
}  // namespace

TEST_F(Core_DelayedCallManager, RegistersAsAGlobalManager)
{
    const ClassRecord* record = ClassRegistry::FindClass(CLASS_DelayedCallManager);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "DelayedCallManager");
    // The first check looks at the direct base, the next one at a class further up the tree.
    EXPECT_EQ(ClassRegistry::GetBaseClassID(CLASS_DelayedCallManager), CLASS_GlobalGameManager);
    EXPECT_TRUE(ClassRegistry::IsDerivedFrom(CLASS_DelayedCallManager, CLASS_GameManager));
    EXPECT_EQ(manager->GetClassID(), CLASS_DelayedCallManager);
}

// a, b and c fall due at 1.0 + 1.0 = 2.0 and early at 1.5. Scheduling early between b and c shows
// that time decides first and the order of scheduling just among equals.
TEST_F(Core_DelayedCallManager, EqualTimesRunFirstInFirstOut)
{
    time.Set(1.0);
    CallData& a = Data("a");
    CallData& b = Data("b");
    CallData& c = Data("c");
    CallData& early = Data("early");
    Schedule(a, kDelayedCallDynamicFrame, 1.0f);
    Schedule(b, kDelayedCallDynamicFrame, 1.0f);
    Schedule(early, kDelayedCallDynamicFrame, 0.5f);
    Schedule(c, kDelayedCallDynamicFrame, 1.0f);
    time.Set(1.9);
    EXPECT_EQ(Run(kDelayedCallDynamicFrame), (Lines{"early"}));
    // A due time equal to the current time counts as due.
    time.Set(2.0);
    EXPECT_EQ(Run(kDelayedCallDynamicFrame), (Lines{"a", "b", "c"}));
    EXPECT_EQ(manager->GetCallCount(), 0u);
}

// No update runs here; the returned entries are read directly. Three different clock values show
// which one the delay was added to: 10 + 1 = 11 for the fixed clock, 12 + 1 = 13 for the frame
// clock.
TEST_F(Core_DelayedCallManager, TimeBaseFollowsTheClockBits)
{
    time.fixedTime = 10.0;
    time.frameTime = 12.0;
    time.curTime = 11.0;
    CallData& data = Data("x");
    EXPECT_EQ(Schedule(data, kDelayedCallFixedStep, 1.0f)->time, 11.0);
    EXPECT_EQ(Schedule(data, kDelayedCallDynamicFrame, 1.0f)->time, 13.0);
    EXPECT_EQ(Schedule(data, kDelayedCallFixedStep | kDelayedCallDynamicFrame, 1.0f)->time, 11.0) << "the smaller";
    // Now the frame clock is the smaller one, so the same two bits give 12 + 1 = 13 and not 14 + 1
    // = 15.
    time.fixedTime = 14.0;
    EXPECT_EQ(Schedule(data, kDelayedCallFixedStep | kDelayedCallDynamicFrame, 1.0f)->time, 13.0);
    // A negative delay is added as it stands and not clamped: 11 - 1 = 10.
    EXPECT_EQ(Schedule(data, kDelayedCallEndOfFrame, -1.0f)->time, 10.0) << "neither clock bit: current time";

    DelayedCall* call = Schedule(data, kDelayedCallDynamicFrame | kDelayedCallWaitForNextFrame, 0.0f, -1.0f);
    // The current count 0 plus 1. The rate of -1 differs from 0 and so makes the call repeat, and
    // the stamp is 0 because no update has run yet.
    EXPECT_EQ(call->frame, 1);
    EXPECT_TRUE(call->repeat);
    EXPECT_EQ(call->stamp, 0);
    EXPECT_EQ(Schedule(data, kDelayedCallDynamicFrame, 0.0f)->frame, -1);
}

TEST_F(Core_DelayedCallManager, OnlyMatchingPhasesRunACall)
{
    CallData& fixed = Data("fixed");
    CallData& frame = Data("frame");
    CallData& end = Data("end");
    Schedule(fixed, kDelayedCallFixedStep, 0.0f);
    Schedule(frame, kDelayedCallDynamicFrame, 0.0f);
    Schedule(end, kDelayedCallEndOfFrame, 0.0f);
    // The three calls are due, but none shares a bit with this phase; they stay scheduled for
    // later updates.
    EXPECT_EQ(Run(kDelayedCallStartOfFrame), Lines{});
    EXPECT_EQ(Run(kDelayedCallDynamicFrame), (Lines{"frame"}));
    // One shared bit is enough for a call to run. With equal due times, the order of scheduling
    // decides here, not the order of the bits.
    EXPECT_EQ(Run(kDelayedCallEndOfFrame | kDelayedCallFixedStep), (Lines{"fixed", "end"}));
}

TEST_F(Core_DelayedCallManager, CallScheduledDuringAnUpdateWaitsForTheNextOne)
{
    CallData& inner = Data("inner");
    CallData& outer = Data("outer");
    // With a delay of 0 inner is due the moment it is inserted, so the test checks the hold-back
    // and not the clock.
    outer.action = [&] { Schedule(inner, kDelayedCallDynamicFrame, 0.0f); };
    Schedule(outer, kDelayedCallDynamicFrame, 0.0f);
    EXPECT_EQ(Run(kDelayedCallDynamicFrame), (Lines{"outer"})) << "due, but scheduled during this update";
    // An update of another phase neither runs nor drops the waiting call.
    EXPECT_EQ(Run(kDelayedCallFixedStep), Lines{}) << "the next update of a matching phase runs it";
    EXPECT_EQ(Run(kDelayedCallDynamicFrame), (Lines{"inner"}));
}

TEST_F(Core_DelayedCallManager, NextFrameBitHoldsACallBackOneFrame)
{
    time.frameCount = 7;
    CallData& data = Data("next");
    // The delay of -5 puts the due time well in the past, so the frame limit of 7 + 1 = 8 is what
    // holds the call back.
    Schedule(data, kDelayedCallDynamicFrame | kDelayedCallWaitForNextFrame, -5.0f);
    EXPECT_EQ(Run(kDelayedCallDynamicFrame), Lines{}) << "still frame 7";
    time.frameCount = 8;
    EXPECT_EQ(Run(kDelayedCallDynamicFrame), (Lines{"next"}));
}

TEST_F(Core_DelayedCallManager, RepeatingCallIsDueAtEachMultipleOfItsRate)
{
    time.Set(9.0);
    CallData& data = Data("tick");
    // First due at 9.0 + 1.0 = 10.0. Later due times are the old one plus the rate, not the time
    // of the run plus the rate: the late run at 11.3 was due at 11.0 and leaves a copy for 11.5,
    // not for 11.8.
    Schedule(data, kDelayedCallFixedStep | kDelayedCallDynamicFrame, 1.0f, 0.5f);
    const struct
    {
        double now;
        size_t runs;
    } steps[] = {
        {9.99, 0}, {10.0, 1}, {10.2, 0}, {10.5, 1}, {11.3, 1},
        // Late by several periods: each update runs the call once (11.5, 12,
        // 12.5, 13), because the copy of the last due call waits for the next
        // update even though it is already due.
        {13.0, 1}, {13.0, 1}, {13.0, 1}, {13.0, 1}, {13.0, 0},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.now);
        time.Set(step.now);
        EXPECT_EQ(Run(kDelayedCallDynamicFrame).size(), step.runs);
        // The copy takes the place of the entry that ran, so the count stays at one whether or not
        // the call was due.
        ASSERT_EQ(manager->GetCallCount(), 1u);
    }
}

TEST_F(Core_DelayedCallManager, RepeatedCopyInsertedAtOrAfterTheNextEntryRunsAgainInTheSameUpdate)
{
    time.Set(0.0);
    CallData& tick = Data("tick");
    CallData& later = Data("later");
    Schedule(tick, kDelayedCallDynamicFrame, 1.0f, 0.5f);
    Schedule(later, kDelayedCallDynamicFrame, 1.2f);
    time.Set(2.0);
    // tick at 1.0 runs; its copy at 1.5 lands after "later" (1.2), which the
    // walk visits next, so the copy is reached too; its copy at 2.0 then
    // comes after the end and waits.
    EXPECT_EQ(Run(kDelayedCallDynamicFrame), (Lines{"tick", "later", "tick"}));
    // The clock has not moved: the copy due at 2.0 was already due in the previous update. Running
    // it leaves another copy for 2.5.
    EXPECT_EQ(Run(kDelayedCallDynamicFrame), (Lines{"tick"}));
}

TEST_F(Core_DelayedCallManager, CleanupFollowsTheCallbacksAnswer)
{
    CallData& keeps = Data("keeps", 0);
    CallData& done = Data("done", 1);
    Schedule(keeps, kDelayedCallDynamicFrame, 0.0f);
    Schedule(done, kDelayedCallDynamicFrame, 0.0f);
    // The answer 0 leaves the user data to whoever supplied it: the entry of keeps is gone and no
    // clean-up was called.
    EXPECT_EQ(Run(kDelayedCallDynamicFrame), (Lines{"keeps", "done", "cleanup done"}));

    // A repeating call keeps its user data whatever it answers.
    CallData& repeating = Data("repeating", 1);
    // The copy due at 1.0 uses the same user data, so a clean-up after the first run would leave
    // it with released data.
    Schedule(repeating, kDelayedCallDynamicFrame, 0.0f, 1.0f);
    EXPECT_EQ(Run(kDelayedCallDynamicFrame), (Lines{"repeating"}));
}

TEST_F(Core_DelayedCallManager, CallsOfDestroyedObjectsAreDroppedWithTheirCleanup)
{
    TestBase* doomed = Create<TestBase>();
    CallData& data = Data("doomed");
    CallData& none = Data("none");
    Schedule(data, kDelayedCallDynamicFrame, 1.0f, 0.0f, doomed);
    // Schedule would replace the null by the default owner. The cast selects the overload that
    // takes an object.
    manager->CallDelayed(&LogCall, static_cast<Object*>(nullptr), &none, &LogCleanup, kDelayedCallDynamicFrame, 0.0f, 0.0f);
    // Destroying the object does not touch its calls; the manager notices when a call comes up as
    // due.
    DeleteObject(doomed);
    // The call of the destroyed object is due at 1.0 and so is not dropped yet at time 0.
    EXPECT_EQ(Run(kDelayedCallDynamicFrame), (Lines{"cleanup none"})) << "a call needs a live object to run";
    time.Set(5.0);
    EXPECT_EQ(Run(kDelayedCallDynamicFrame), (Lines{"cleanup doomed"}));
    EXPECT_EQ(Run(kDelayedCallDynamicFrame), Lines{});
    EXPECT_EQ(manager->GetCallCount(), 0u);
}

TEST_F(Core_DelayedCallManager, CancellingFromInsideACallbackKeepsTheWalkValid)
{
    CallData& first = Data("first");
    CallData& second = Data("second");
    CallData& third = Data("third");
    // While first runs, second is the entry the walk visits next. Erasing it would leave the walk
    // on a removed node if the manager did not move on to third beforehand.
    first.action = [&] {
        std::string name = "second";
        manager->CancelCallDelayed(owner->GetInstanceID(), &LogCall, &MatchName, &name);
    };
    Schedule(first, kDelayedCallDynamicFrame, 0.0f);
    Schedule(second, kDelayedCallDynamicFrame, 0.0f);
    Schedule(third, kDelayedCallDynamicFrame, 0.0f);
    EXPECT_EQ(Run(kDelayedCallDynamicFrame), (Lines{"first", "cleanup second", "third"}));
    EXPECT_EQ(manager->GetCallCount(), 0u);
}

TEST_F(Core_DelayedCallManager, CancelAndQueryByObjectCallbackAndMatch)
{
    TestBase* other = Create<TestBase>();
    CallData& a = Data("a");
    CallData& b = Data("b");
    CallData& c = Data("c");
    CallData& d = Data("d");
    // The four calls share the due time 1.0, so their clean-ups come in the order of scheduling.
    Schedule(a, kDelayedCallDynamicFrame, 1.0f);
    Schedule(b, kDelayedCallDynamicFrame, 1.0f);
    Schedule(c, kDelayedCallDynamicFrame, 1.0f, 0.0f, other);
    manager->CallDelayed(&OtherCall, owner, &d, &LogCleanup, kDelayedCallDynamicFrame, 1.0f, 0.0f);

    std::string name = "b";
    std::string missing = "zz";
    EXPECT_TRUE(manager->HasDelayedCall(owner->GetInstanceID(), &LogCall, &MatchName, &name));
    EXPECT_FALSE(manager->HasDelayedCall(owner->GetInstanceID(), &LogCall, &MatchName, &missing));
    // A null match function accepts whatever call has the right object and callback.
    EXPECT_TRUE(manager->HasDelayedCall(other->GetInstanceID(), &LogCall, nullptr, nullptr));
    EXPECT_FALSE(manager->HasDelayedCall(other->GetInstanceID(), &OtherCall, nullptr, nullptr));

    manager->CancelCallDelayed(owner->GetInstanceID(), &LogCall, &MatchName, &name);
    EXPECT_EQ(s_Log, (Lines{"cleanup b"}));
    s_Log.clear();
    // Either callback is enough, but the object must still match, so c of the other object stays.
    manager->CancelCallDelayed2(owner->GetInstanceID(), &LogCall, &OtherCall);
    EXPECT_EQ(s_Log, (Lines{"cleanup a", "cleanup d"}));
    s_Log.clear();
    manager->CancelCallDelayed(other->GetInstanceID(), &LogCall, nullptr, nullptr);
    EXPECT_EQ(s_Log, (Lines{"cleanup c"}));
    EXPECT_EQ(manager->GetCallCount(), 0u);
}

TEST_F(Core_DelayedCallManager, ClearAllRunsMarkedCallsThenEveryCleanup)
{
    TestBase* doomed = Create<TestBase>();
    CallData& marked = Data("marked");
    CallData& plain = Data("plain");
    CallData& markedGone = Data("markedGone");
    Schedule(plain, kDelayedCallDynamicFrame, 2.0f);
    Schedule(marked, kDelayedCallDynamicFrame | kDelayedCallRunOnClearAll, 3.0f);
    Schedule(markedGone, kDelayedCallRunOnClearAll, 1.0f, 0.0f, doomed);
    DeleteObject(doomed);
    s_Log.clear();
    manager->ClearAll();
    // No time passes: marked runs although it is due at 3.0. markedGone has the same mark but no
    // live object and gets its clean-up alone. Clean-ups follow the due times 1, 2 and 3, not the
    // order of scheduling.
    EXPECT_EQ(s_Log, (Lines{"marked", "cleanup markedGone", "cleanup plain", "cleanup marked"}));
    EXPECT_EQ(manager->GetCallCount(), 0u);

    // Unregistering the manager clears it the same way.
    CallData& last = Data("last");
    Schedule(last, kDelayedCallDynamicFrame, 1.0f);
    s_Log.clear();
    // last lacks the mark, so its callback stays silent and just its clean-up shows.
    DeleteObject(manager);
    manager = nullptr;
    EXPECT_EQ(s_Log, (Lines{"cleanup last"}));
}

TEST_F(Core_DelayedCallManager, WithoutATimeManagerNothingIsScheduled)
{
    CallData& data = Data("x");
    // Scheduled while the clock is still installed, to show that an earlier call survives the time
    // without one.
    Schedule(data, kDelayedCallDynamicFrame, 0.0f);
    TimeManagerInterface* installed = SetTimeManagerInterface(nullptr);
    LogCapture log;
    EXPECT_EQ(Schedule(data, kDelayedCallDynamicFrame, 0.0f), nullptr);
    EXPECT_EQ(log.Count("A delayed call cannot be scheduled: no time manager is installed."), 1);
    const int32_t updates = manager->GetUpdateCount();
    EXPECT_EQ(Run(kDelayedCallDynamicFrame), Lines{});
    // An update without a clock returns without counting itself, and the waiting call is neither
    // run nor dropped.
    EXPECT_EQ(manager->GetUpdateCount(), updates);
    SetTimeManagerInterface(installed);
    EXPECT_EQ(Run(kDelayedCallDynamicFrame), (Lines{"x"}));
}

TEST_F(Core_DelayedCallManager, ManagerSlot)
{
    // The fixture has created a manager, but creating one does not store it in the slot.
    EXPECT_EQ(GetDelayedCallManagerPtr(), nullptr);
    EXPECT_EQ(SetDelayedCallManager(manager), nullptr);
    EXPECT_EQ(&GetDelayedCallManager(), manager);
    DeleteObject(manager);
    manager = nullptr;
    EXPECT_EQ(GetDelayedCallManagerPtr(), nullptr) << "a destroyed manager leaves its slot";
}
