// Audio sources through whole player-loop frames (no rendering): the loop's
// audio steps (the module's frame update after the late-update scripts, its
// fixed update in the fixed steps) drive the audio manager and the sound
// manager, and the kit mixes on its recording output between frames.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/Testing/AudioSourceTestSupport.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopServices.h"
#include "Runtime/Player/Testing/PlayerLoopServicesScope.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/TimeManager.h"

namespace
{
// The time that the fixture's TimeManager reads. It sits at file level because the clock is handed
// over as a plain function, which cannot carry a fixture pointer.
double s_AudioFrameClock = 0.0;

double ReadAudioFramesClock()
{
    return s_AudioFrameClock;
}

// Puts its own time manager, delayed calls, audio module and empty loop services in the global
// slots, and gives the previous ones back afterwards. Tests advance time and sound separately: the
// clock moves by one fixed step per LoopFrame, while the sound moves by the number of frames asked
// for.
class Player_AudioFrames : public sourcetest::AudioSourceTest
{
protected:
    void SetUp() override
    {
        sourcetest::AudioSourceTest::SetUp();
        m_SavedHooks = GetPlayerLoopHookTable();
        GetPlayerLoopHookTable() = PlayerLoopHookTable();
        m_SavedState = GetPlayerLoopState();
        GetPlayerLoopState() = PlayerLoopState{};
        // Read before the TimeManager is constructed, so that what TearDown restores is the
        // interface from before this fixture.
        m_PreviousTimeInterface = GetTimeManagerInterface();
        time = new TimeManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
        // The clock has its start value before the manager is given it and resets; the first
        // LoopFrame then reads 10 + 1/30.
        s_AudioFrameClock = 10.0;
        time->SetClock(&ReadAudioFramesClock);
        time->ResetTime(true);
        GetManagerContext().SetManager(ManagerContext::kTimeManager, time);
        delayedCalls = new DelayedCallManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
        m_PreviousDelayedCalls = SetDelayedCallManager(delayedCalls);
        m_PreviousAudio = SetIAudio(&m_Module);
        m_Services = std::make_unique<playerlooptest::EmptyLoopServices>();
    }

    void TearDown() override
    {
        // The loop services, created last, go first. Each global slot is then emptied or restored
        // before the object it pointed at is deleted, so no slot is left on freed memory in
        // between.
        m_Services.reset();
        SetIAudio(m_PreviousAudio);
        delayedCalls->ClearAll();
        SetDelayedCallManager(m_PreviousDelayedCalls);
        GetManagerContext().SetManager(ManagerContext::kTimeManager, nullptr);
        delete delayedCalls;
        delete time;
        SetTimeManagerInterface(m_PreviousTimeInterface);
        GetPlayerLoopState() = m_SavedState;
        GetPlayerLoopHookTable() = m_SavedHooks;
        sourcetest::AudioSourceTest::TearDown();
    }

    // One player-loop frame of 1/30 s, then `frames` frames mixed on the
    // recording output; the mixed frames (interleaved) are returned.
    std::vector<float> LoopFrame(unsigned int frames)
    {
        // Moved before the loop runs, so the frame sees the new time. The mix follows the loop, so
        // a start issued by the frame's audio step can be heard in the samples this same call
        // returns.
        s_AudioFrameClock += 1.0 / 30.0;
        PlayerLoop(false, false, nullptr);
        return Render(frames);
    }

    // Owned by the fixture: both managers are created in SetUp and deleted in TearDown.
    TimeManager* time = nullptr;
    DelayedCallManager* delayedCalls = nullptr;

private:
    AudioModule m_Module;
    PlayerLoopHookTable m_SavedHooks;
    PlayerLoopState m_SavedState{};
    TimeManagerInterface* m_PreviousTimeInterface = nullptr;
    DelayedCallManager* m_PreviousDelayedCalls = nullptr;
    IAudio* m_PreviousAudio = nullptr;
    std::unique_ptr<playerlooptest::EmptyLoopServices> m_Services;
};
}  // namespace

TEST_F(Player_AudioFrames, PlayWaitsForTheFrameResumesAPausedChannelAndRestartsAPlayingOne)
{
    AudioClip* clip = StartWithTone(80000);
    AudioSource* source = AddSource(*MakeNode("Speaker"), clip);
    source->Play();
    EXPECT_TRUE(source->IsPlaying()) << "a pending play counts as playing";
    // The start waits for the frame's audio step.
    EXPECT_EQ(Peak(Render(256)), 0.0f);
    EXPECT_GT(Peak(LoopFrame(4000)), 0.0f);
    // Fetched after a loop frame, because the pending play gets its channel in the frame's audio
    // step.
    SoundChannelInstance* channel = source->GetMainChannel().GetInstance();
    ASSERT_NE(channel, nullptr);

    // Paused, it stays silent and still over frames; played again, the same
    // channel goes on from there.
    source->Pause();
    // Taken after Pause, as the reference for the comparison two frames later.
    unsigned int paused = 0;
    channel->GetPositionPCM(&paused);
    EXPECT_GT(paused, 0u);
    EXPECT_EQ(Peak(LoopFrame(256)), 0.0f);
    EXPECT_EQ(Peak(LoopFrame(256)), 0.0f);
    unsigned int still = 0;
    channel->GetPositionPCM(&still);
    EXPECT_EQ(still, paused);
    source->Play();
    // Checked before the next frame: resuming a paused channel takes effect inside Play, unlike
    // the first start, which waited.
    EXPECT_EQ(source->GetMainChannel().GetInstance(), channel);
    EXPECT_GT(Peak(LoopFrame(256)), 0.0f);

    // Playing, Play restarts from the saved position.
    source->SetTimeSamples(100);
    source->Play();
    SoundChannelInstance* restarted = source->GetMainChannel().GetInstance();
    ASSERT_NE(restarted, nullptr);
    // Read before anything more is mixed, so the position is exactly the 100 samples that were
    // set. A frame in between would have moved it on.
    unsigned int position = 0;
    restarted->GetPositionPCM(&position);
    EXPECT_EQ(position, 100u);
    EXPECT_GT(Peak(LoopFrame(256)), 0.0f);
    EXPECT_TRUE(source->IsPlaying());

    // Stopped and disabled, it does not play and says why.
    source->Stop(true);
    source->SetEnabled(false);
    LogCapture log;
    source->Play();
    EXPECT_EQ(log.Count("Can not play a disabled audio source"), 1);
    EXPECT_EQ(Peak(LoopFrame(256)), 0.0f);
    EXPECT_TRUE(GetAudioManager().GetPlayingSources().empty());
}

TEST_F(Player_AudioFrames, DelayedAndScheduledStartsLandOnTheirFrame)
{
    AudioClip* clip = StartWithTone(80000);
    const int rate = OutputRate();
    AudioManager& manager = GetAudioManager();
    // At an output rate of 48000, for example, the two delays are 480 and 3000 frames.
    for (double delay : {0.01, 0.0625})
    {
        SCOPED_TRACE(delay);
        AudioSource* source = AddSource(*MakeNode("Delayed"), clip);
        // Nothing is mixed between this reading and LoopFrame, so index 0 of the mix is this clock
        // value and an expected clock minus it is an index into the mix.
        const uint64_t clock = manager.GetDSPClock();
        // A negative time is a delay from now; the positive one further down is an absolute time
        // on the DSP clock, in seconds.
        source->Play(-delay);
        const uint64_t expected = clock + static_cast<uint64_t>(delay * rate);
        // The extra 512 frames keep the start inside the buffer: a delay of 480 frames is looked
        // for in 992.
        std::vector<float> mix = LoopFrame(static_cast<unsigned int>(delay * rate) + 512);
        EXPECT_TRUE(source->HasScheduledStart());
        EXPECT_EQ(FirstSoundingFrame(mix), static_cast<int>(expected - clock));
        source->Stop(true);
        // A short frame after the stop, so the next source is measured without this one.
        LoopFrame(64);
    }
    AudioSource* source = AddSource(*MakeNode("Scheduled"), clip);
    const uint64_t clock = manager.GetDSPClock();
    const double at = static_cast<double>(clock + 1000) / rate;
    source->Play(at);
    std::vector<float> mix = LoopFrame(2048);
    // Converted back from seconds with the same truncation instead of written as 1000, since the
    // division and multiplication may lose a fraction and land on 999.
    EXPECT_EQ(FirstSoundingFrame(mix), static_cast<int>(static_cast<uint64_t>(at * rate) - clock));
    source->Stop(true);
}

TEST_F(Player_AudioFrames, TheSystemPauseOfTwoSecondsKeepsAScheduledStartAligned)
{
    AudioClip* clip = StartWithTone(80000);
    const int rate = OutputRate();
    AudioManager& manager = GetAudioManager();
    AudioSource* source = AddSource(*MakeNode("Scheduled"), clip);
    const uint64_t clock = manager.GetDSPClock();
    const double at = static_cast<double>(clock) / rate + 0.5;
    source->Play(at);
    // The source is scheduled and the mix has moved on 1000 frames before the pause begins, so the
    // pause falls between scheduling and start.
    LoopFrame(1000);
    // The player's pause goes through the module.
    GetIAudio()->SetSystemPause(true);
    Render(static_cast<unsigned int>(2 * rate));
    GetIAudio()->SetSystemPause(false);
    EXPECT_EQ(manager.GetPausedDSPTicks(), static_cast<uint64_t>(2 * rate));
    // The start moves by the length of the pause. With a rate of 48000 and a clock that began at
    // 0, the start was 24000 and becomes 24000 + 96000 = 120000; the clock is then at 1000 + 96000
    // = 97000, so 23000 frames remain.
    const uint64_t due = static_cast<uint64_t>(at * rate) + 2 * static_cast<uint64_t>(rate);
    const uint64_t now = manager.GetDSPClock();
    // Both values are unsigned, so a start already passed would make the subtraction below wrap to
    // a huge frame count.
    ASSERT_LT(now, due);
    const std::vector<float> mix = LoopFrame(static_cast<unsigned int>(due - now) + 512);
    EXPECT_EQ(FirstSoundingFrame(mix), static_cast<int>(due - now));
    source->Stop(true);
}

TEST_F(Player_AudioFrames, OneShotsPlayThroughPauseAndUnPauseAndLeaveWhenDone)
{
    AudioClip* clip = StartWithTone(8000);
    AudioSource* source = AddSource(*MakeNode("Shots"), clip);
    source->PlayOneShot(*clip, 1.0f);
    source->PlayOneShot(*clip, 2.5f);
    // Both shots are counted at once, before a frame has run, and the second does not replace the
    // first.
    EXPECT_EQ(source->GetOneShotCount(), 2);
    LoopFrame(256);
    source->Pause();
    EXPECT_EQ(Peak(LoopFrame(256)), 0.0f);
    source->UnPause();
    EXPECT_GT(Peak(LoopFrame(256)), 0.0f);
    // The limit turns a shot that does not leave into a failed check below instead of an endless
    // loop.
    for (int i = 0; i < 100 && source->GetOneShotCount() > 0; ++i)
        LoopFrame(4096);
    EXPECT_EQ(source->GetOneShotCount(), 0);
}
