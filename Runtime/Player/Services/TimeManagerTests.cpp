// Time manager: frame time over sequences of clock readings (reset, pause,
// level load, stall, time scale, capture frame rate), the fixed-step line,
// the per-frame bound on fixed steps, loaded values and the stored form.
#include "Runtime/Player/Services/TimeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
double s_TimeTestClock = 0.0;

double TimeTestClock()
{
    return s_TimeTestClock;
}

class Player_TimeManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_PreviousInterface = GetTimeManagerInterface();
        time = new TimeManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
        s_TimeTestClock = 100.0;
        time->SetClock(&TimeTestClock);
        time->ResetTime(true);
    }

    void TearDown() override
    {
        delete time;
        SetTimeManagerInterface(m_PreviousInterface);
    }

    // Moves the clock by seconds and runs one frame update.
    void Frame(double seconds)
    {
        s_TimeTestClock += seconds;
        time->Update();
    }

    // Runs every due fixed step; returns how many ran.
    int FixedSteps()
    {
        int count = 0;
        while (time->StepFixedTime())
            ++count;
        return count;
    }

    TimeManager* time = nullptr;

private:
    TimeManagerInterface* m_PreviousInterface = nullptr;
};
}  // namespace

TEST_F(Player_TimeManager, ResetAndLoadedValuesFollowTheDefaultsAndTheirBounds)
{
    EXPECT_EQ(time->GetClassID(), 5);
    time->SetTimeScale(3.0f);
    time->Reset();
    EXPECT_EQ(time->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(time->GetTimeScale(), 1.0f);
    EXPECT_EQ(time->GetMaximumDeltaTime(), 0.33333334f);

    struct Case
    {
        float fixedStep;
        float maximum;
        float expectedStep;
        float expectedMaximum;
    };
    const Case cases[] = {
        {0.02f, 0.33333334f, 0.02f, 0.33333334f},
        {0.00005f, 0.1f, 0.0001f, 0.1f},
        {20.0f, 0.5f, 10.0f, 10.0f},
        {0.5f, 0.1f, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixedStep);
        TimeManager loaded(kMemBaseObject, ObjectCreationMode::CreateDefault);
        // The three floats as a file holds them, unchecked.
        std::vector<uint8_t> bytes(12);
        const float values[3] = {c.fixedStep, c.maximum, 2.0f};
        std::memcpy(bytes.data(), values, sizeof(values));
        EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(bytes, loaded).failed);
        loaded.CheckConsistency();
        loaded.AwakeFromLoad(kAwakeFromLoadFromFile);
        EXPECT_EQ(loaded.GetFixedDeltaTime(), c.expectedStep);
        EXPECT_EQ(loaded.GetMaximumDeltaTime(), c.expectedMaximum);
        EXPECT_EQ(loaded.GetTimeScale(), 2.0f);
        EXPECT_EQ(loaded.GetFixedTimeHolder().invDeltaTime, 1.0f / c.expectedStep);
        EXPECT_EQ(loaded.GetFixedTimeHolder().smoothDeltaTime, c.expectedStep);
    }
    // Destroying the installed manager leaves no clock installed.
    EXPECT_EQ(GetTimeManagerInterface(), nullptr);
}

TEST_F(Player_TimeManager, StoredFormIsThreeFloatsInOrder)
{
    time->SetFixedDeltaTime(0.25f);
    time->SetMaximumDeltaTime(0.5f);
    time->SetTimeScale(-1.5f);
    std::vector<uint8_t> expected(12);
    const float values[3] = {0.25f, 0.5f, -1.5f};
    std::memcpy(expected.data(), values, sizeof(values));
    EXPECT_EQ(serializetest::WriteObjectBytes(*time), expected);

    TypeTree tree;
    BuildObjectTypeTree(*time, tree, kNoTransferOptions);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "TimeManager");
    std::vector<std::string> names;
    for (TypeTreeIterator field = root.Children(); !field.IsNull(); field = field.Next())
    {
        names.push_back(field.Name());
        EXPECT_STREQ(field.Type(), "float");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"}));
}

TEST_F(Player_TimeManager, TheFrameAfterAResetStandsStillAndTheNextMovesByTheFirstDelta)
{
    for (float scale : {1.0f, 0.5f, 4.0f})
    {
        SCOPED_TRACE(scale);
        time->ResetTime(true);
        time->SetTimeScale(scale);
        EXPECT_EQ(time->GetDeltaTime(), 0.02f);
        EXPECT_EQ(time->GetDynamicTimeHolder().invDeltaTime, 50.0f);

        Frame(0.7);
        EXPECT_EQ(time->GetFrameTime(), 0.0);
        EXPECT_EQ(time->GetDeltaTime(), 0.02f) << "unchanged";
        EXPECT_EQ(time->GetFrameCount(), 1);

        Frame(0.7);
        EXPECT_EQ(time->GetFrameTime(), static_cast<double>(scale * 0.02f));
        EXPECT_EQ(time->GetDeltaTime(), scale * 0.02f);
        EXPECT_EQ(time->GetFrameCount(), 2);
        EXPECT_EQ(time->GetRenderedFrameCount(), 2);
        EXPECT_NEAR(time->GetCachedRealtimeSinceStartup(), 1.4, 1e-9);
        EXPECT_NEAR(time->GetUnscaledDeltaTime(), 0.7, 1e-9);
    }
    // Not playing: the first delta is 0.
    time->ResetTime(false);
    EXPECT_EQ(time->GetDeltaTime(), 0.0f);
    EXPECT_EQ(time->GetDynamicTimeHolder().invDeltaTime, 0.0f);
}

TEST_F(Player_TimeManager, FramesFollowTheClockAndAStallAdvancesByExactlyTheMaximum)
{
    Frame(0.0);
    Frame(0.0);
    const double settled = time->GetFrameTime();

    // Scale 1 follows the clock exactly.
    Frame(0.05);
    EXPECT_NEAR(time->GetFrameTime(), settled + 0.05, 1e-9);
    EXPECT_NEAR(time->GetDeltaTime(), 0.05f, 1e-6f);
    EXPECT_NEAR(time->GetInvDeltaTime(), 20.0f, 1e-3f);

    // A stall: exactly the maximum, and the next frame measures from there.
    const double beforeStall = time->GetFrameTime();
    Frame(5.0);
    EXPECT_EQ(time->GetDeltaTime(), 0.33333334f);
    EXPECT_EQ(time->GetFrameTime(), beforeStall + 0.33333334f);
    Frame(0.04);
    EXPECT_NEAR(time->GetDeltaTime(), 0.04f, 1e-6f);

    // A scaled stall: the maximum times the scale.
    time->SetTimeScale(2.0f);
    Frame(3.0);
    EXPECT_EQ(time->GetDeltaTime(), 0.33333334f * 2.0f);
    Frame(0.01);
    EXPECT_NEAR(time->GetDeltaTime(), 0.02f, 1e-6f);

    // A frame shorter than 1e-5 s still moves by 1e-5 x scale.
    time->SetTimeScale(1.0f);
    const double before = time->GetFrameTime();
    Frame(0.0);
    EXPECT_EQ(time->GetFrameTime(), before + 1e-5f);
}

TEST_F(Player_TimeManager, SmoothedDeltaWeighsFramesAndRestartsAfterAPause)
{
    Frame(0.0);
    Frame(0.0);
    // The first frame after the reset (and pause) has full weight; the
    // weight then starts again from 0.
    EXPECT_EQ(time->GetSmoothDeltaTime(), 0.02f);
    Frame(0.1);
    EXPECT_EQ(time->GetSmoothDeltaTime(), time->GetDeltaTime());
    const float previous = time->GetSmoothDeltaTime();
    Frame(0.05);
    const float weight = 0.2f * 0.8f + 0.2f;
    const float k = 0.2f / weight;
    EXPECT_NEAR(time->GetSmoothDeltaTime(), (1.0f - k) * previous + k * time->GetDeltaTime(), 1e-7f);
    EXPECT_NE(time->GetSmoothDeltaTime(), time->GetDeltaTime());

    time->SetPause(true);
    Frame(10.0);
    EXPECT_EQ(time->GetDeltaTime(), 0.02f) << "the first frame after a pause ignores the gap";
    Frame(0.04);
    EXPECT_EQ(time->GetSmoothDeltaTime(), time->GetDeltaTime()) << "smoothing restarts after the pause";
}

TEST_F(Player_TimeManager, CaptureFramerateAndTimeScaleZero)
{
    Frame(0.0);
    Frame(0.0);
    time->SetCaptureFramerate(30);
    for (double gap : {0.0, 0.5, 0.001, 7.0})
    {
        const double before = time->GetFrameTime();
        Frame(gap);
        EXPECT_EQ(time->GetFrameTime(), before + 1.0f / 30.0f) << gap;
    }

    time->SetCaptureFramerate(0);
    time->SetTimeScale(0.0f);
    Frame(0.02);
    FixedSteps();
    const double frozen = time->GetFrameTime();
    const double fixed = time->GetFixedTime();
    for (int i = 0; i < 3; ++i)
    {
        Frame(0.25);
        EXPECT_EQ(time->GetFrameTime(), frozen);
        EXPECT_EQ(time->GetDeltaTime(), 0.0f);
        EXPECT_EQ(time->GetInvDeltaTime(), 1.0f);
        EXPECT_EQ(FixedSteps(), 0);
        EXPECT_EQ(time->GetFixedTime(), fixed);
    }
}

TEST_F(Player_TimeManager, AFrameStepMovesEveryTimeLineByFramesWhateverTheClockDoes)
{
    Frame(0.0);
    Frame(0.0);
    time->SetFrameStep(30);
    EXPECT_EQ(time->GetFrameStep(), 30);
    const double realtime = time->GetCachedRealtimeSinceStartup();
    const double startFrame = time->GetFrameTime();
    // Stalls, bursts and a clock that goes back change nothing: each frame
    // is one step on the frame line, on unscaled time and on real time.
    int frames = 0;
    for (double gap : {0.0, 0.5, 0.001, 7.0, -3.0})
    {
        const double before = time->GetFrameTime();
        Frame(gap);
        ++frames;
        EXPECT_EQ(time->GetFrameTime(), before + 1.0f / 30.0f) << gap;
        EXPECT_NEAR(time->GetUnscaledDeltaTime(), 1.0 / 30.0, 1e-12) << gap;
        EXPECT_NEAR(time->GetCachedRealtimeSinceStartup(), realtime + frames / 30.0, 1e-12) << gap;
        EXPECT_NEAR(time->GetRealtimeSinceStartup(), time->GetCachedRealtimeSinceStartup(), 1e-12) << gap;
    }
    EXPECT_NEAR(time->GetFrameTime() - startFrame, 5.0 / 30.0, 1e-6);

    // A reset keeps the step: its first frame moves too, and a level load
    // does not stand a frame still.
    time->ResetTime(true);
    EXPECT_EQ(time->GetCaptureFramerate(), 30);
    Frame(1.0);
    EXPECT_EQ(time->GetFrameTime(), 1.0f / 30.0f);
    time->DidFinishLoadingLevel();
    Frame(1.0);
    EXPECT_EQ(time->GetFrameTime(), 2.0 * static_cast<double>(1.0f / 30.0f));
    EXPECT_NEAR(time->GetTimeSinceLevelLoad(), 1.0 / 30.0, 1e-6);

    // A scaled frame step scales game time only.
    time->SetTimeScale(0.5f);
    const double scaledBefore = time->GetFrameTime();
    Frame(0.0);
    EXPECT_EQ(time->GetFrameTime(), scaledBefore + (1.0f / 30.0f) * 0.5f);
    EXPECT_NEAR(time->GetUnscaledDeltaTime(), 1.0 / 30.0, 1e-12);
    time->SetTimeScale(1.0f);

    // Back on the clock, which ran on meanwhile: no time line jumps; the
    // next frame moves by what the clock moved.
    time->SetFrameStep(0);
    EXPECT_EQ(time->GetFrameStep(), 0);
    EXPECT_EQ(time->GetCaptureFramerate(), 0);
    const double frameBefore = time->GetFrameTime();
    const double realBefore = time->GetCachedRealtimeSinceStartup();
    EXPECT_NEAR(time->GetRealtimeSinceStartup(), realBefore, 1e-9);
    Frame(0.05);
    EXPECT_NEAR(time->GetFrameTime(), frameBefore + 0.05, 1e-9);
    EXPECT_NEAR(time->GetUnscaledDeltaTime(), 0.05, 1e-9);
}

TEST_F(Player_TimeManager, FixedStepsRunOncePerPassedIntervalAndTheFirstDoesNotAdvance)
{
    // The first step after a reset runs even with no frame time at all.
    ASSERT_TRUE(time->StepFixedTime());
    EXPECT_EQ(time->GetFixedTime(), 0.0);
    EXPECT_TRUE(time->IsInFixedStep());
    EXPECT_EQ(time->GetCurTime(), 0.0);
    EXPECT_FALSE(time->StepFixedTime());
    EXPECT_FALSE(time->IsInFixedStep());

    Frame(0.0);
    Frame(0.0);   // 0.02
    Frame(0.11);  // 0.13
    double expectedFixed = 0.0;
    int steps = 0;
    while (time->StepFixedTime())
    {
        ++steps;
        expectedFixed += 0.02f;
        // Code running in a fixed step sees the fixed line.
        EXPECT_EQ(time->GetCurTime(), time->GetFixedTime());
        EXPECT_EQ(time->GetDeltaTime(), 0.02f);
    }
    EXPECT_EQ(steps, 6);
    EXPECT_NEAR(time->GetFixedTime(), expectedFixed, 1e-12);
    EXPECT_EQ(time->GetCurTime(), time->GetFrameTime());
    EXPECT_LE(time->GetFixedTime(), time->GetFrameTime());
    EXPECT_GT(time->GetFixedTime() + 0.02f, time->GetFrameTime());

    // A stall runs one step per interval of the capped frame.
    Frame(2.0);
    const int due = static_cast<int>(
        std::floor((time->GetFrameTime() - time->GetFixedTime()) / time->GetFixedDeltaTime()));
    EXPECT_GE(due, 16);
    EXPECT_EQ(FixedSteps(), due);
}

// Mended: with the smallest fixed step and the largest frame advance the
// loop would run 100,000 steps in one frame. A frame runs at most 1000; the
// rest of the backlog is skipped in whole steps and the next frame runs as
// usual.
TEST_F(Player_TimeManager, AFrameRunsAtMostTheBoundOfFixedStepsAndSkipsTheBacklog)
{
    time->SetFixedDeltaTime(0.0001f);
    time->SetMaximumDeltaTime(10.0f);
    EXPECT_EQ(time->GetFixedDeltaTime(), 0.0001f);
    Frame(0.0);
    Frame(0.0);
    FixedSteps();

    ClearLogOnceMessages();
    LogCapture log;
    Frame(20.0);
    EXPECT_EQ(time->GetDeltaTime(), 10.0f);
    EXPECT_EQ(FixedSteps(), TimeManager::kMaximumFixedStepsPerFrame);
    EXPECT_FALSE(time->StepFixedTime()) << "still bounded within the frame";
    const double step = time->GetFixedDeltaTime();
    EXPECT_LE(time->GetFixedTime(), time->GetFrameTime());
    EXPECT_GT(time->GetFixedTime() + step, time->GetFrameTime() - 1e-9);
    EXPECT_EQ(time->GetCurTime(), time->GetFrameTime());
    EXPECT_EQ(log.Count("a frame runs at most 1000 fixed steps"), 1);

    // Level again: a short frame runs its own few steps.
    Frame(0.001);
    const int next = FixedSteps();
    EXPECT_GE(next, 9);
    EXPECT_LE(next, 11);
}

TEST_F(Player_TimeManager, LevelLoadRestartsTheLevelClockAndPausesOneFrame)
{
    Frame(0.0);
    Frame(0.0);
    Frame(0.5);
    const double loadedAt = time->GetFrameTime();
    time->DidFinishLoadingLevel();
    EXPECT_EQ(time->GetTimeSinceLevelLoad(), 0.0);
    Frame(3.0);
    EXPECT_EQ(time->GetFrameTime(), loadedAt);
    Frame(3.0);
    EXPECT_EQ(time->GetDeltaTime(), 0.02f);
    EXPECT_NEAR(time->GetTimeSinceLevelLoad(), 0.02, 1e-7);
}

TEST_F(Player_TimeManager, FrozenOnlyCountsFramesAndRealtimeIsReadAtTheCall)
{
    Frame(0.0);
    Frame(0.0);
    const double frameTime = time->GetFrameTime();
    time->SetFrozen(true);
    Frame(0.5);
    Frame(0.5);
    EXPECT_EQ(time->GetFrameCount(), 4);
    EXPECT_EQ(time->GetFrameTime(), frameTime);
    EXPECT_DOUBLE_EQ(time->GetRealtimeSinceStartup(), 1.0);
    s_TimeTestClock += 0.25;
    EXPECT_DOUBLE_EQ(time->GetRealtimeSinceStartup(), 1.25);
}

TEST_F(Player_TimeManager, TheNewestManagerIsTheEngineClockUntilItGoes)
{
    EXPECT_EQ(GetTimeManagerInterface(), time);
    {
        TimeManager other(kMemBaseObject, ObjectCreationMode::CreateDefault);
        EXPECT_EQ(GetTimeManagerInterface(), &other);
    }
    EXPECT_EQ(GetTimeManagerInterface(), nullptr);
    SetTimeManagerInterface(time);
    {
        // Read on the loading thread: installed when it wakes on the main
        // thread.
        TimeManager loaded(kMemBaseObject, ObjectCreationMode::CreateFromLoadingThread);
        EXPECT_EQ(GetTimeManagerInterface(), time);
        loaded.AwakeFromLoad(kAwakeFromLoadFromFile);
        EXPECT_EQ(GetTimeManagerInterface(), &loaded);
    }
    SetTimeManagerInterface(time);
    Frame(0.0);
    Frame(0.0);
    EXPECT_EQ(GetTimeManagerInterface()->GetFrameTime(), time->GetFrameTime());
    EXPECT_EQ(GetTimeManagerInterface()->GetFrameCount(), 2);
}

TEST_F(Player_TimeManager, AStartupFrameStepHoldsFromTheFirstFrameOfAManagerMadeWhileItIsSet)
{
    ASSERT_EQ(TimeManager::GetStartupFrameStep(), 0);
    EXPECT_EQ(time->GetFrameStep(), 0) << "none by default";

    TimeManager::SetStartupFrameStep(30);
    EXPECT_EQ(TimeManager::GetStartupFrameStep(), 30);
    TimeManager* stepped = new TimeManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
    TimeManager::SetStartupFrameStep(0);
    EXPECT_EQ(stepped->GetFrameStep(), 30);
    EXPECT_EQ(stepped->GetCaptureFramerate(), 30);
    // Whatever the machine's clock does, the first frames are whole steps on
    // every time line, as in every later frame.
    stepped->ResetTime(true);
    double frame = 0.0;
    for (int i = 1; i <= 4; ++i)
    {
        stepped->Update();
        frame += 1.0f / 30.0f;
        EXPECT_EQ(stepped->GetFrameTime(), frame) << i;
        EXPECT_NEAR(stepped->GetCachedRealtimeSinceStartup(), i / 30.0, 1e-12) << i;
    }
    delete stepped;
    SetTimeManagerInterface(time);

    TimeManager::SetStartupFrameStep(-5);
    EXPECT_EQ(TimeManager::GetStartupFrameStep(), 0);
    TimeManager* plain = new TimeManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
    EXPECT_EQ(plain->GetFrameStep(), 0) << "cleared, a new manager reads the clock again";
    delete plain;
    SetTimeManagerInterface(time);
}

// The look-up remembers the manager it found; a new manager in the slot, or
// one where the old one was freed, is never taken for it.
TEST_F(Player_TimeManager, TheLookUpFollowsWhatTheManagerSlotHolds)
{
    Object* previous = GetManagerContext().GetManager(ManagerContext::kTimeManager);
    GetManagerContext().SetManager(ManagerContext::kTimeManager, time);
    EXPECT_EQ(time, GetTimeManagerPtr());
    EXPECT_EQ(time, GetTimeManagerPtr());
    TimeManager* second = new TimeManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
    GetManagerContext().SetManager(ManagerContext::kTimeManager, second);
    EXPECT_EQ(second, GetTimeManagerPtr());
    delete second;
    // A new manager, possibly at the freed one's address.
    TimeManager* third = new TimeManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
    GetManagerContext().SetManager(ManagerContext::kTimeManager, third);
    EXPECT_EQ(third, GetTimeManagerPtr());
    // An empty slot, then the first manager again.
    GetManagerContext().SetManager(ManagerContext::kTimeManager, nullptr);
    EXPECT_EQ(nullptr, GetTimeManagerPtr());
    GetManagerContext().SetManager(ManagerContext::kTimeManager, time);
    EXPECT_EQ(time, GetTimeManagerPtr());
    GetManagerContext().SetManager(ManagerContext::kTimeManager, previous);
    delete third;
    SetTimeManagerInterface(time);
}
