// The director's scheduler and players: time steps and ticks by time mode,
// phase lists and callbacks, topology changes told on the main thread,
// deferred registration and destruction, handles after destruction, script
// playables' callbacks, and port sets grown and released from jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Animation/Director/PlayableHandles.h"
#include "Runtime/Animation/Director/Testing/DirectorTestClasses.h"
#include "Runtime/Animation/Director/Testing/DirectorTestSupport.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"

using directortest::DirectorTest;
using directortest::Journal;
using directortest::RecordingPlayer;

namespace
{
// PhaseCallback is a plain function pointer with no user data, so the callbacks below can reach
// their test only through these file-level variables. A test that uses one has to set it up
// itself.
std::vector<int32_t> s_PhaseLog;
// Logs the phase stored in each entry's state, which is the player's own phase and not the one
// being run: a player of phase 5 that asks for this callback in phase 4 logs 5.
void LogPhaseCallback(dynamic_array<PhaseEntry>& entries)
{
    for (const PhaseEntry& entry : entries)
        s_PhaseLog.push_back(entry.state->frame.phaseIndex);
}

// Null switches PlayDuringPhase off, so the test sets both pointers back to null before its
// players go away.
RecordingPlayer* s_LatePlayer = nullptr;
Playable* s_LateRoot = nullptr;
// Calls Play from inside a phase run, which is the case where Register has to defer. The IsPlaying
// check keeps a second run of the phase from starting the player again.
void PlayDuringPhase(dynamic_array<PhaseEntry>&)
{
    if (s_LatePlayer != nullptr && !s_LatePlayer->IsPlaying())
        s_LatePlayer->Play(s_LateRoot, nullptr);
}

// Joins class name and message into one string, so a single comparison checks both the kind of
// exception and its exact text.
std::string RaisedText(const std::function<void()>& body)
{
    ManagedObject* exception = ManagedExceptionRaisedBy(body);
    return ManagedClassNameOf(exception) + ": " + ManagedExceptionMessageOf(exception);
}
}  // namespace

using Director_Scheduler = DirectorTest;

// With tick rate 0 the time is a plain sum of seconds. With a rate, the ticks are what is counted
// and the time is derived from them in whole seconds, so the fraction shows only in the ticks.
TEST_F(Director_Scheduler, TimeStepsBySecondsOrWholeTicks)
{
    struct Case
    {
        uint32_t tickRate;
        double start;
        float delta;
        double time;
        uint64_t ticks;
    };
    // Tick rate 10 traced: start 3.0 is 30 ticks, a delta of 1.0 adds 10, and 40 / 10 gives 4.0
    // seconds. The expected times are exact in binary, which is why they can be compared without a
    // tolerance.
    const Case cases[] = {
        {0, 1.5, 0.25f, 1.75, 0},
        {0, 0.0, 0.0f, 0.0, 0},
        {60, 2.0, 0.5f, 2.0, 150},   // 120 + 30 ticks: 150 / 60 is 2 whole seconds
        {60, 0.0, 0.025f, 0.0, 1},   // 1.5 ticks truncate to 1
        {10, 3.0, 1.0f, 4.0, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tickRate);
        PlaybackState state;
        state.frame.tickRate = c.tickRate;
        state.SetTime(c.start);
        // Set by hand so that the zero expected at the end shows the step clearing the flags, not
        // just a state that started with none.
        state.frame.changeFlags = kFrameTopologyChanged;
        const uint64_t startTicks = state.frame.ticks;
        // At rate 0 the product is 0, so a state counted in seconds keeps its ticks at 0 whatever
        // its start time.
        EXPECT_EQ(static_cast<uint64_t>(c.tickRate * c.start), startTicks);
        state.AdvanceTime(c.delta);
        EXPECT_EQ(c.time, state.frame.time);
        EXPECT_EQ(c.ticks, state.frame.ticks);
        EXPECT_EQ(c.start, state.frame.previousTime);
        EXPECT_EQ(startTicks, state.frame.previousTicks);
        // SetTime does not count as a frame: only the one AdvanceTime call raises the id from 0 to
        // 1.
        EXPECT_EQ(1, state.frame.frameId);
        EXPECT_EQ(0, state.frame.changeFlags);
    }
}

TEST_F(Director_Scheduler, TimeModesDecideTheListsAndTheManualModeIsNeverStepped)
{
    struct Case
    {
        int32_t timeMode;
        int32_t phase;
        size_t frameTime, fixedTime;
    };
    // Mode 1 appears twice because the phase matters as well: in phase 5 its state is stepped per
    // frame, in phase 0 per fixed step. Mode 3 is in neither list, whatever its phase.
    const Case cases[] = {{0, 2, 1, 0}, {1, 5, 1, 0}, {2, 3, 1, 0}, {1, 0, 0, 1}, {3, 2, 0, 0}, {3, 0, 0, 0}};
    for (const Case& c : cases)
    {
        // Packs both values into one number for the failure message: mode 1 in phase 5 reads 15.
        SCOPED_TRACE(c.timeMode * 10 + c.phase);
        RecordingPlayer* player = Player();
        // Mode and phase must be set before Play, since Play registers the state and the
        // registration picks the lists from them.
        player->timeMode = c.timeMode;
        player->phase = c.phase;
        player->Play(EngineNode(), nullptr);
        DirectorScheduler& scheduler = DirectorScheduler::Get();
        EXPECT_EQ(c.frameTime, scheduler.GetFrameTimePlayers().size());
        EXPECT_EQ(c.fixedTime, scheduler.GetFixedTimePlayers().size());
        player->SetTime(4.5);
        // Both hooks run for every case. A frame id of exactly 1 therefore also shows that the
        // state was stepped by one of them and not by both.
        DirectorScheduler::FrameTimeAdvanceHook();
        DirectorScheduler::FixedTimeAdvanceHook();
        // Without a time manager every step is 0 seconds; the manual state is
        // not even counted.
        EXPECT_EQ(4.5, player->GetTime());
        EXPECT_EQ(c.timeMode == 3 ? 0 : 1, player->GetPlayback()->frame.frameId);
        player->Stop();
        // Stopping alone does not empty the lists, because removals wait for the start of the next
        // phase run. Without this run the state would also be counted in the next case.
        scheduler.RunPhase(c.phase);
        EXPECT_TRUE(scheduler.GetFrameTimePlayers().empty());
        EXPECT_TRUE(scheduler.GetFixedTimePlayers().empty());
    }
}

TEST_F(Director_Scheduler, GraphsWithoutScriptsArePreparedOnJobsAndTopologyChangesAreToldOnceOnTheMainThread)
{
    RecordingPlayer* player = Player();
    Playable* root = EngineNode();
    Playable* a = EngineNode();
    Playable* b = EngineNode();
    ASSERT_TRUE(Playable::Connect(a, root, 0, -1));
    ASSERT_TRUE(Playable::Connect(b, root, 0, -1));
    player->Play(root, nullptr);
    DirectorScheduler& scheduler = DirectorScheduler::Get();
    ASSERT_EQ(1u, scheduler.GetJobList(2).size());
    EXPECT_TRUE(scheduler.GetMainList(2).empty());
    EXPECT_EQ(1u, scheduler.GetPhaseCallbackCount(2));

    // The first walk of a graph that has not changed since Play is not reported as a change.
    scheduler.RunPhase(2);
    EXPECT_EQ(0, player->topologyCalls);
    // The two inputs change places.
    Playable::Disconnect(root, 0);
    // Nodes and number of inputs stay the same and only the order differs, so the hash has to
    // cover which input sits at which port.
    Playable::Disconnect(root, 1);
    ASSERT_TRUE(Playable::Connect(b, root, 0, 0));
    ASSERT_TRUE(Playable::Connect(a, root, 0, 1));
    // Other phases do not walk this player's graph.
    scheduler.RunPhase(3);
    EXPECT_EQ(0, player->topologyCalls);
    scheduler.RunPhase(2);
    EXPECT_EQ(1, player->topologyCalls);
    EXPECT_EQ(0, player->topologyCallsOffThread);
    EXPECT_EQ(root, player->lastTopologyRoot);
    EXPECT_EQ(kFrameTopologyChanged, player->GetPlayback()->frame.changeFlags & kFrameTopologyChanged);
    // The hash now equals the one kept from the last run, so the player is not called again. The
    // flag stays up all the same: it lasts until the next time advance clears it, so whatever runs
    // later in the same frame can still see the change.
    scheduler.RunPhase(2);
    EXPECT_EQ(1, player->topologyCalls);
    EXPECT_EQ(kFrameTopologyChanged, player->GetPlayback()->frame.changeFlags & kFrameTopologyChanged);
    DirectorScheduler::FrameTimeAdvanceHook();
    EXPECT_EQ(0, player->GetPlayback()->frame.changeFlags);
}

TEST_F(Director_Scheduler, PhaseCallbacksRunPerPhaseAndRegistrationDuringAPhaseWaitsForTheNext)
{
    RecordingPlayer* first = Player();
    // Both extra callbacks are asked for in phase 4, while the players' own phases differ: 5 for
    // the first and the default 2 for the second.
    first->extraPhaseCallback = &LogPhaseCallback;
    first->extraPhase = 4;
    first->phase = 5;
    RecordingPlayer* second = Player();
    second->extraPhaseCallback = &PlayDuringPhase;
    second->extraPhase = 4;
    s_LatePlayer = Player();
    s_LatePlayer->phase = 1;
    s_LateRoot = EngineNode();
    s_PhaseLog.clear();
    first->Play(EngineNode(), nullptr);
    second->Play(EngineNode(), nullptr);
    DirectorScheduler& scheduler = DirectorScheduler::Get();
    // Requests are grouped by callback: phase 4 has two different functions and so two groups.
    // Phase 2 has one, the processing callback of the second player.
    EXPECT_EQ(2u, scheduler.GetPhaseCallbackCount(4));
    EXPECT_EQ(1u, scheduler.GetPhaseCallbackCount(2));
    for (int32_t phase = 0; phase <= 4; ++phase)
        scheduler.RunPhase(phase);
    // One value only, although two players have a callback in phase 4: a callback receives just
    // the entries of the players that asked for it.
    EXPECT_EQ(std::vector<int32_t>{5}, s_PhaseLog);
    // The player started during phase 4 is listed at the start of the next run.
    EXPECT_TRUE(s_LatePlayer->IsPlaying());
    // Play has already returned and the player counts as playing, yet the scheduler still lists
    // two states, because the registration is waiting on the pending stack.
    EXPECT_EQ(2u, scheduler.GetFrameTimePlayers().size());
    // Any phase run applies what is waiting, not only the player's own: running phase 5 lists the
    // late player's entry under phase 1.
    scheduler.RunPhase(5);
    EXPECT_EQ(3u, scheduler.GetFrameTimePlayers().size());
    EXPECT_EQ(1u, scheduler.GetJobList(1).size());
    // A player going away takes its state out of every list at once.
    s_LatePlayer->MainThreadCleanup();
    EXPECT_EQ(2u, scheduler.GetFrameTimePlayers().size());
    EXPECT_TRUE(scheduler.GetJobList(1).empty());
    s_LatePlayer = nullptr;
    s_LateRoot = nullptr;
}

TEST_F(Director_Scheduler, HandleChecksRaiseInTheirOrder)
{
    Playable* node = EngineNode();
    const PlayableHandle live = node->GetHandle();
    EXPECT_EQ(kPrefilledHandleVersion, live.version);
    EXPECT_EQ(node, ValidateHandle(live));
    EXPECT_EQ(node, ValidateArgumentHandle(live, false));
    EXPECT_TRUE(IsValidHandle(live));
    const std::string create = "InvalidOperationException: This playable is invalid. To create a valid playable, please use the Create method for your playable type";
    const std::string argumentCreate = "ArgumentException: The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method";
    const std::string deleted = "InvalidOperationException: This playable is invalid. It may have been deleted.";
    const std::string argumentDeleted = "InvalidOperationException: The playable passed as an argument is invalid. It may have been deleted.";
    const std::string nullSelf = "NullReferenceException: This playable is null. Call IsValid() on playables to verify that they are valid before calling methods on them.";
    struct Case
    {
        PlayableHandle handle;
        std::string self, argument;
    };
    // Version 0 means never created and is tested before the node, so a null node with version 0
    // gives the same text. Any other mismatch counts as deleted, whether newer or older: with a
    // live version of 11, both 12 and 10 are refused.
    const Case cases[] = {
        {{live.node, 0}, create, argumentCreate},
        {{nullptr, 0}, create, argumentCreate},
        {{live.node, live.version + 1}, deleted, argumentDeleted},
        {{live.node, live.version - 1}, deleted, argumentDeleted},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.self);
        EXPECT_EQ(c.self, RaisedText([&] { ValidateHandle(c.handle); }));
        EXPECT_EQ(c.argument, RaisedText([&] { ValidateArgumentHandle(c.handle, false); }));
        // Allowing null lets through only the null record tested further down. Handles that were
        // never created or are stale are still refused, with the same text.
        EXPECT_EQ(c.argument, RaisedText([&] { ValidateArgumentHandle(c.handle, true); }));
        EXPECT_FALSE(IsValidHandle(c.handle));
    }
    // A null record (what an empty input reads as).
    const PlayableHandle empty = NullPlayableHandle();
    EXPECT_EQ(nullSelf, RaisedText([&] { ValidateHandle(empty); }));
    ManagedObject* refused = ManagedExceptionRaisedBy([&] { ValidateArgumentHandle(empty, false); });
    EXPECT_EQ("ArgumentNullException", ManagedClassNameOf(refused));
    // The text goes in as the parameter name.
    EXPECT_EQ("The playable passed as an argument is null. Call IsValid() on playables to verify that they are valid before you use them.",
              mr::StringToUtf8(mr::ExceptionGetParamName(refused)));
    // The outer check expects that nothing is raised, the inner one that the allowed null record
    // comes back as a null playable.
    EXPECT_EQ(nullptr, ManagedExceptionRaisedBy([&] { EXPECT_EQ(nullptr, ValidateArgumentHandle(empty, true)); }));
    EXPECT_FALSE(IsValidHandle(empty));
}

TEST_F(Director_Scheduler, HandleRecordsArePrefilledThenMadeAndNeverReused)
{
    std::vector<int32_t> versions;
    // Takes two records more than the pool was filled with. The start version tells where a record
    // came from: indexes 0 to 127 give 11 (prefilled), index 128 gives 10 (made on demand).
    for (int i = 0; i < kPrefilledHandleNodes + 2; ++i)
        versions.push_back(EngineNode()->GetHandle().version);
    EXPECT_EQ(kPrefilledHandleVersion, versions.front());
    EXPECT_EQ(kPrefilledHandleVersion, versions[kPrefilledHandleNodes - 1]);
    EXPECT_EQ(kNewHandleVersion, versions[kPrefilledHandleNodes]);
    // A node deleted by its owner leaves its record stale, not freed.
    Playable* node = EngineNode();
    const PlayableHandle handle = node->GetHandle();
    ForgetNode(node);
    QUARN_DELETE(node, kMemDirector);
    EXPECT_FALSE(IsValidHandle(handle));
    // Raising the version is what makes old handles stale. This record was made after the
    // prefilled ones ran out, so it goes from 10 to 11 while the handle still says 10.
    EXPECT_EQ(handle.version + 1, handle.node->version);
    EXPECT_EQ(nullptr, handle.node->node);
    // The stale record is not handed to the next node; a handle kept by a script can therefore
    // never come to mean another playable.
    EXPECT_NE(handle.node, EngineNode()->GetHandle().node);

    // Every record made, prefilled or new, is known as the scheduler's;
    // addresses next to them, or of anything else, are not.
    DirectorScheduler& scheduler = DirectorScheduler::Get();
    EXPECT_TRUE(scheduler.IsHandleNode(handle.node)) << "a stale record stays the scheduler's";
    EXPECT_TRUE(scheduler.IsHandleNode(EngineNode()->GetHandle().node));
    HandleNode* spare = scheduler.AcquireHandleNode();
    EXPECT_TRUE(scheduler.IsHandleNode(spare));
    // Only the exact start address of a record counts; an address inside one is refused like any
    // foreign pointer.
    EXPECT_FALSE(scheduler.IsHandleNode(reinterpret_cast<const char*>(spare) + 4));
    EXPECT_FALSE(scheduler.IsHandleNode(nullptr));
    EXPECT_FALSE(scheduler.IsHandleNode(&versions));
}

TEST_F(Director_Scheduler, GoingAwayFreesEveryHandleRecordHandedOutOrNot)
{
    // A scheduler made and destroyed again leaves none of its handle records
    // behind, whether they stayed on the free stack, were handed out (and so
    // are never given back) or were made after the prefilled ones ran out.
    // The records are counted on their own: the director's heap is shared
    // with other threads, whose blocks come and go meanwhile.
    for (int handedOut : {0, 3, kPrefilledHandleNodes + 5})
    {
        SCOPED_TRACE(handedOut);
        // The scheduler that is already running has to go first, otherwise its own records would
        // be part of the baseline.
        DirectorScheduler::Destroy();
        const int before = DirectorScheduler::LiveHandleNodeCount();
        DirectorScheduler::Create();
        EXPECT_EQ(before + kPrefilledHandleNodes, DirectorScheduler::LiveHandleNodeCount());
        for (int i = 0; i < handedOut; ++i)
            ASSERT_NE(nullptr, DirectorScheduler::Get().AcquireHandleNode());
        // Handing out 3 makes no new records, so 128 stay alive. Handing out 133 uses up the 128
        // and makes 5 more, so 133 are alive.
        EXPECT_EQ(before + std::max<int>(kPrefilledHandleNodes, handedOut), DirectorScheduler::LiveHandleNodeCount());
        DirectorScheduler::Destroy();
        EXPECT_EQ(before, DirectorScheduler::LiveHandleNodeCount());
        // Leaves a scheduler in place again, for the Destroy at the top of the next round and for
        // the end of the test.
        DirectorScheduler::Create();
    }
}

TEST_F(Director_Scheduler, DestroyingFromScriptTakesTheSubtreeAtTheNextPhaseRunAndLeavesNoLiveHandle)
{
    RecordingPlayer* player = Player();
    Playable* top = EngineNode();
    Playable* root = EngineNode();
    Playable* a = EngineNode();
    Playable* b = ScriptNode<directortest::JournalPlayable>();
    Playable* c = EngineNode();
    // The graph is top <- root <- (a <- c, b). Destroying root must take a, b and c along and
    // leave top, which the player still plays.
    ASSERT_TRUE(Playable::Connect(root, top, 0, -1));
    ASSERT_TRUE(Playable::Connect(a, root, 0, -1));
    ASSERT_TRUE(Playable::Connect(b, root, 0, -1));
    ASSERT_TRUE(Playable::Connect(c, a, 0, -1));
    player->Play(top, nullptr);
    Journal().clear();
    std::vector<PlayableHandle> handles;
    for (Playable* node : {root, a, b, c})
        handles.push_back(node->GetHandle());
    // Each node here has at most two inputs and so holds one set of level 0 (4 ports). That makes
    // the sets in use a count of the nodes.
    const size_t setsInUse = static_cast<size_t>(DirectorScheduler::Get().GetPortSetsInUse(0));

    DirectorScheduler& scheduler = DirectorScheduler::Get();
    scheduler.DestroyPlayable(root);
    scheduler.DestroyPlayable(root);  // a second request is ignored
    for (Playable* node : {root, a, b, c})
        ForgetNode(node);
    // Marked and cut loose at once; still there until the next phase run.
    EXPECT_EQ(nullptr, top->GetInput(0));
    EXPECT_EQ(nullptr, a->GetInput(0));
    for (const PlayableHandle& handle : handles)
        EXPECT_TRUE(IsValidHandle(handle));
    EXPECT_TRUE(Journal().empty());
    // The destructions are applied before any entry is prepared, so phase 0 will do even though
    // the player is listed in phase 2. Only b has a script, hence the single OnDestroy.
    scheduler.RunPhase(0);
    EXPECT_EQ(std::vector<std::string>{"Journal.OnDestroy"}, Journal());
    for (const PlayableHandle& handle : handles)
    {
        EXPECT_FALSE(IsValidHandle(handle));
        EXPECT_EQ("InvalidOperationException: This playable is invalid. It may have been deleted.",
                  RaisedText([&] { ValidateHandle(handle); }));
    }
    EXPECT_EQ(setsInUse - 4, static_cast<size_t>(scheduler.GetPortSetsInUse(0)));
    // The player's graph is walked on without them.
    scheduler.RunPhase(2);
    // Losing root changes the hash taken over top, so the player hears of it once in its own
    // phase.
    EXPECT_EQ(1, player->topologyCalls);
}

TEST_F(Director_Scheduler, ScriptPlayablesReceiveTheirCallbacksAndARaisingOneDoesNotStopTheWalk)
{
    RecordingPlayer* player = Player();
    Playable* root = ScriptNode<directortest::JournalPlayable>();
    Playable* stopper = ScriptNode<directortest::PrepareOnlyPlayable>();
    Playable* hidden = ScriptNode<directortest::JournalPlayable>();
    Playable* quiet = ScriptNode<directortest::QuietPlayable>();
    static_cast<directortest::JournalPlayable*>(root->GetManagedObject())->raiseInProcess = 1;
    // Records are kept per class and numbered from 1: the two Journal nodes share an index, and a
    // class with no callbacks gets -1. 0 means not looked up yet.
    EXPECT_GE(root->GetCallbackIndex(), 1);
    EXPECT_EQ(root->GetCallbackIndex(), hidden->GetCallbackIndex());
    EXPECT_EQ(-1, quiet->GetCallbackIndex());
    EXPECT_TRUE(quiet->HasNoScriptCallbacks());
    ASSERT_TRUE(Playable::Connect(stopper, root, 0, -1));
    ASSERT_TRUE(Playable::Connect(hidden, stopper, 0, -1));
    ASSERT_TRUE(Playable::Connect(quiet, root, 0, -1));

    // Time and play state reach the inputs until a class without the callback.
    root->SetTime(0.5);
    root->SetPlayState(kPlayStatePaused);
    // One line each, from root. The stopper's class has neither callback, so the call ends there:
    // the stopper itself is paused, but hidden behind it keeps playing and journals nothing.
    EXPECT_EQ((std::vector<std::string>{"Journal.OnSetTime 50", "Journal.OnSetPlayState 0"}), Journal());
    EXPECT_EQ(kPlayStatePaused, stopper->GetPlayState());
    EXPECT_EQ(kPlayStatePlaying, hidden->GetPlayState());
    root->SetPlayState(kPlayStatePlaying);
    stopper->SetPlayState(kPlayStatePlaying);
    Journal().clear();

    ManagedObject* user = mr::ObjectNew(mr::ClassOf<directortest::QuietPlayable>());
    player->Play(root, user);
    DirectorScheduler& scheduler = DirectorScheduler::Get();
    // One script node in the graph is enough to put the whole entry on the main-thread list.
    EXPECT_EQ(1u, scheduler.GetMainList(2).size());
    EXPECT_TRUE(scheduler.GetJobList(2).empty());
    // The number in the journal lines below follows the time advances: one advance here gives 1,
    // and the next test, which makes none, expects 0.
    DirectorScheduler::FrameTimeAdvanceHook();
    Journal().clear();
    LogCapture log;
    scheduler.RunPhase(2);
    // All preparing comes before any processing, and a node is prepared before its inputs. The
    // stopper has no ProcessFrame, yet the processing walk goes on through it to hidden, unlike
    // the time and play state calls above. Both process lines appear although root's call raises.
    EXPECT_EQ((std::vector<std::string>{"Journal.PrepareFrame 1", "PrepareOnly.PrepareFrame 1", "Journal.PrepareFrame 1",
                                        "Journal.ProcessFrame 1 user", "Journal.ProcessFrame 1 user"}),
              Journal());
    // The raising call was logged as one managed exception.
    int raised = 0;
    for (LogType type : log.Types())
        raised += type == LogType_Exception ? 1 : 0;
    EXPECT_EQ(1, raised);
    EXPECT_EQ(0, directortest::OffThreadCalls());
}

TEST_F(Director_Scheduler, AScriptNodeJoiningAJobSafeGraphIsPreparedOnTheMainThreadFromThenOn)
{
    RecordingPlayer* player = Player();
    Playable* root = EngineNode();
    player->Play(root, nullptr);
    DirectorScheduler& scheduler = DirectorScheduler::Get();
    // The graph has no script at this point, so the entry starts on the job list. The script node
    // joins only afterwards, without a new Play.
    ASSERT_EQ(1u, scheduler.GetJobList(2).size());
    ASSERT_TRUE(Playable::Connect(ScriptNode<directortest::JournalPlayable>(), root, 0, -1));
    scheduler.RunPhase(2);
    EXPECT_EQ(0, directortest::OffThreadCalls());
    EXPECT_EQ(1, player->topologyCalls);
    EXPECT_TRUE(scheduler.GetJobList(2).empty());
    EXPECT_EQ(1u, scheduler.GetMainList(2).size());
    // Exactly one prepare and one process line: moving the entry to the other list within the run
    // does not make it walked twice. The last word is null because Play was given no user object.
    EXPECT_EQ((std::vector<std::string>{"Journal.PrepareFrame 0", "Journal.ProcessFrame 0 null"}), Journal());
}

namespace
{
// Each job makes a node, grows it through every level and lets it go.
void GrowAndRelease(void*, unsigned index)
{
    Playable* node = QUARN_NEW(Playable, kMemDirector)(0);
    Playable* sources[70];
    // Gives 20 to 69 inputs, which the 70 slots of the array hold. Levels have 4, 8, 16, 32 and 64
    // ports, so 20 inputs end at level 3 and it takes 33 or more to reach level 4.
    const int count = 20 + static_cast<int>(index % 50);
    for (int i = 0; i < count; ++i)
    {
        sources[i] = QUARN_NEW(Playable, kMemDirector)(0);
        Playable::Connect(sources[i], node, 0, -1);
    }
    for (int i = 0; i < count; ++i)
        QUARN_DELETE(sources[i], kMemDirector);
    QUARN_DELETE(node, kMemDirector);
}
}  // namespace

TEST_F(Director_Scheduler, PortSetsAreGrownAndReleasedFromJobsWithoutLosingAny)
{
    DirectorScheduler& scheduler = DirectorScheduler::Get();
    for (int round = 0; round < 4; ++round)
    {
        JobFence fence;
        // 256 jobs go through all 50 input counts at least five times, so every level is used, and
        // sets are taken and given back by many jobs at once.
        ScheduleJobForEach(fence, &GrowAndRelease, nullptr, 256, nullptr);
        // The counts mean something only once every job has ended; before that, sets are rightly
        // still in use.
        SyncFence(fence);
        for (int32_t level = 0; level < kPortSetLevels; ++level)
        {
            // A set that was lost while growing, or released twice, would leave this count off
            // zero. Later rounds also run on sets that earlier ones gave back.
            EXPECT_EQ(0, scheduler.GetPortSetsInUse(level)) << level;
            EXPECT_GT(scheduler.GetCreatedPortSets(level), 0) << level;
        }
    }
}

TEST_F(Director_Scheduler, TheFrameStartRefillsALevelThatRanDry)
{
    DirectorScheduler& scheduler = DirectorScheduler::Get();
    for (int i = 0; i < 10; ++i)
        EngineNode();
    const int32_t created = scheduler.GetCreatedPortSets(0);
    EXPECT_GE(created, 10);
    // Every set made is in use, so the level is dry and has had requests it could not serve from
    // the pool.
    EXPECT_EQ(created, scheduler.GetPortSetsInUse(0));
    DirectorScheduler::FrameTimeAdvanceHook();
    // The refill adds as many sets as the level had created: 10 would become 20.
    EXPECT_EQ(2 * created, scheduler.GetCreatedPortSets(0));
    for (int i = 0; i < created; ++i)
        EngineNode();
    // These nodes use up exactly the added sets. The level is empty again, but no request went
    // unserved, and that is what triggers a refill, not an empty free stack.
    EXPECT_EQ(2 * created, scheduler.GetCreatedPortSets(0));
    // Nothing was missing since: the next frame start adds nothing.
    DirectorScheduler::FrameTimeAdvanceHook();
    EXPECT_EQ(2 * created, scheduler.GetCreatedPortSets(0));
}
