// The director through whole player-loop frames (no rendering): its phases
// in frame order, the fixed-step phases once per fixed step, frame-time and
// fixed-time playback stepped by the player's time manager, and a script
// playable of a test assembly receiving its callbacks frame by frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animation/Director/Testing/DirectorTestClasses.h"
#include "Runtime/Animation/Director/Testing/DirectorTestSupport.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopServices.h"
#include "Runtime/Player/Testing/PlayerLoopServicesScope.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/TimeManager.h"

namespace
{
// Test time in seconds. It moves when Frame adds to it, so frame lengths do not depend on how fast
// the machine runs.
double s_DirectorFrameClock = 0.0;
double ReadDirectorFramesClock()
{
    return s_DirectorFrameClock;
}

std::vector<int32_t> s_Phases;
// The callback is a plain function pointer whose argument does not carry the phase, so the number
// is a template argument and each phase gets its own function.
template<int32_t Phase>
void NotePhase(dynamic_array<PhaseEntry>&)
{
    s_Phases.push_back(Phase);
}
const PhaseCallback kNotePhase[kDirectorPhaseCount] = {&NotePhase<0>, &NotePhase<1>, &NotePhase<2>, &NotePhase<3>,
                                                       &NotePhase<4>, &NotePhase<5>, &NotePhase<6>};

// Runs loop frames on a time manager driven by the test clock, with empty loop services. The
// managers and loop state found at the start are saved and restored around each test.
class Player_DirectorFrames : public directortest::DirectorTest
{
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        m_SavedState = GetPlayerLoopState();
        GetPlayerLoopState() = PlayerLoopState{};
        m_PreviousTimeInterface = GetTimeManagerInterface();
        time = new TimeManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
        s_DirectorFrameClock = 10.0;
        time->SetClock(&ReadDirectorFramesClock);
        time->SetFixedDeltaTime(0.02f);
        // Well above the longest frame used here, 0.1 s, so the limit does not shorten a frame's
        // delta.
        time->SetMaximumDeltaTime(1.0f);
        // Comes after the clock and step settings, so that time starts afresh with them in place.
        time->ResetTime(true);
        GetManagerContext().SetManager(ManagerContext::kTimeManager, time);
        delayedCalls = new DelayedCallManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
        m_PreviousDelayedCalls = SetDelayedCallManager(delayedCalls);
        m_Services = std::make_unique<playerlooptest::EmptyLoopServices>();
        s_Phases.clear();
    }

    void TearDown() override
    {
        m_Services.reset();
        delayedCalls->ClearAll();
        SetDelayedCallManager(m_PreviousDelayedCalls);
        // The context lets go of the time manager before it is deleted, just as the delayed-call
        // manager is replaced first, so neither global pointer is left dangling.
        GetManagerContext().SetManager(ManagerContext::kTimeManager, nullptr);
        delete delayedCalls;
        delete time;
        SetTimeManagerInterface(m_PreviousTimeInterface);
        GetPlayerLoopState() = m_SavedState;
        DirectorTest::TearDown();
    }

    void Frame(double seconds)
    {
        // The clock moves before the loop runs, so the frame sees the new time. Frame(0.0) runs a
        // whole frame in which no time passes.
        s_DirectorFrameClock += seconds;
        PlayerLoop(false, false, nullptr);
    }

    TimeManager* time = nullptr;
    DelayedCallManager* delayedCalls = nullptr;

private:
    PlayerLoopState m_SavedState{};
    TimeManagerInterface* m_PreviousTimeInterface = nullptr;
    DelayedCallManager* m_PreviousDelayedCalls = nullptr;
    std::unique_ptr<playerlooptest::EmptyLoopServices> m_Services;
};
}  // namespace

TEST_F(Player_DirectorFrames, PhasesRunInFrameOrderAndFixedStepPhasesOncePerFixedStep)
{
    // The director is reached through the hook table; without this hook the phase log would stay
    // empty and the failure would be harder to place.
    ASSERT_TRUE(GetPlayerLoopHookTable().IsSet(kHookDirectorPhase0));
    // One player per phase callback; the fixed-time one plays in phase 0.
    for (int32_t phase = 0; phase < kDirectorPhaseCount; ++phase)
    {
        directortest::RecordingPlayer* player = Player();
        player->extraPhaseCallback = kNotePhase[phase];
        player->extraPhase = phase;
        // The first player plays in phase 0 and so advances per fixed step; the other six play in
        // phase 2, once per frame. Front and back of the list below are therefore one player of
        // each kind.
        player->phase = phase == 0 ? 0 : 2;
        player->Play(EngineNode(), nullptr);
    }
    directortest::RecordingPlayer* fixed = m_Players.front();
    directortest::RecordingPlayer* frameTime = m_Players.back();
    Frame(0.0);
    Frame(0.02);
    Frame(0.02);
    // The frames above get playback under way; their phases are dropped and the baselines taken
    // here, so the checks cover the 0.1 s frame alone.
    s_Phases.clear();
    const double fixedBefore = fixed->GetTime();
    const int32_t fixedFrames = fixed->GetPlayback()->frame.frameId;
    const double frameBefore = frameTime->GetTime();
    const float step = time->GetFixedDeltaTime();

    Frame(0.1);
    // The fixed steps the time manager took, each running phases 0 and 1,
    // then the frame's phases (6 comes with rendering only).
    int32_t steps = 0;
    // Each fixed step logs the pair 0, 1, so a step starts at every even index until the frame's
    // own phases begin. For 0, 1, 0, 1, 2, 3, 4, 5 the indexes 0 and 2 hold 0 and index 4 holds 2,
    // which gives 2 steps. The size test comes first to keep the index in range.
    while (2 * steps < static_cast<int32_t>(s_Phases.size()) && s_Phases[2 * steps] == 0)
        ++steps;
    EXPECT_GE(steps, 2) << "fixed step " << step << ", frame " << time->GetDeltaTime();
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < steps; ++i)
        expected.insert(expected.end(), {0, 1});
    expected.insert(expected.end(), {2, 3, 4, 5});
    EXPECT_EQ(expected, s_Phases);
    // A tolerance is needed because the player adds the step repeatedly while the test multiplies
    // it, and the rounding differs. The frame-time player adds one delta, so it is compared
    // exactly.
    EXPECT_NEAR(fixedBefore + steps * static_cast<double>(step), fixed->GetTime(), 1e-6);
    EXPECT_EQ(fixedFrames + steps, fixed->GetPlayback()->frame.frameId);
    EXPECT_EQ(frameBefore + static_cast<double>(time->GetDeltaTime()), frameTime->GetTime());
}

TEST_F(Player_DirectorFrames, AScriptPlayableHearsOfEveryFrameAndARaisingCallbackDoesNotStopTheFrame)
{
    directortest::RecordingPlayer* player = Player();
    Playable* root = ScriptNode<directortest::JournalPlayable>();
    Playable* input = ScriptNode<directortest::JournalPlayable>();
    ASSERT_TRUE(Playable::Connect(input, root, 0, -1));
    // The input raises an exception each time it processes a frame, while the root does not.
    static_cast<directortest::JournalPlayable*>(input->GetManagedObject())->raiseInProcess = 1;
    player->Play(root, nullptr);
    root->SetTime(0.25);
    directortest::Journal().clear();
    LogCapture log;
    Frame(0.0);
    Frame(0.1);
    // Each line appears twice per frame, once for the input and once for the root. Both
    // ProcessFrame lines are there in both frames, so the exception stops neither the other
    // playable nor the next frame.
    const std::vector<std::string> expected = {
        "Journal.PrepareFrame 1", "Journal.PrepareFrame 1", "Journal.ProcessFrame 1 null", "Journal.ProcessFrame 1 null",
        "Journal.PrepareFrame 2", "Journal.PrepareFrame 2", "Journal.ProcessFrame 2 null", "Journal.ProcessFrame 2 null",
    };
    EXPECT_EQ(expected, directortest::Journal());
    int raised = 0;
    for (LogType type : log.Types())
        raised += type == LogType_Exception ? 1 : 0;
    // One exception per frame from the input, over two frames.
    EXPECT_EQ(2, raised);
    // Destroyed from script: its "OnDestroy" at the next frame's first phase.
    directortest::Journal().clear();
    DirectorScheduler::Get().DestroyPlayable(input);
    ForgetNode(input);
    // The callback is not run by DestroyPlayable itself; it has to be the first journal entry of
    // the following frame, ahead of that frame's PrepareFrame.
    Frame(0.1);
    ASSERT_FALSE(directortest::Journal().empty());
    EXPECT_EQ("Journal.OnDestroy", directortest::Journal().front());
    EXPECT_EQ(0, directortest::OffThreadCalls());
}
