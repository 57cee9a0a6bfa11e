/*
 * Plays short generated sounds through the FMOD interface, renders a chosen number of frames and
 * checks the output sample by sample, so timing, panning, looping and voice limits are tested as
 * exact frame numbers. Helpers build the sounds (Ramp, MakeRawSound, WaveFile) and measure the
 * result (FirstNonZeroFrame, NonZeroFrames). Callbacks are free functions that report through
 * globals: the fixture resets the channel log before each test, while the rolloff counter,
 * slow-file pointer and open result are set by the tests that use them. Output is interleaved
 * stereo float, so frame f sits at indices 2f and 2f+1.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Kits/Audio/AudioKit.h"
#include "Kits/Audio/AudioKitHooks.h"
#include "Kits/Audio/Testing/AudioKitTestSupport.h"

using audiokittest::RecordingSystem;

namespace audiochanneltests
{
// A raw mono or stereo 16-bit sound from memory.
FMOD::Sound* MakeRawSound(FMOD::System* system, const std::vector<int16_t>& samples, int channels, int frequency,
                          FMOD_MODE mode = FMOD_DEFAULT)
{
    FMOD_CREATESOUNDEXINFO info = {};
    // The structure's size has to be exact: OpenErrorsAndReleaseWhileOpening expects a different
    // cbsize to be refused with FMOD_ERR_INVALID_PARAM.
    info.cbsize = sizeof(info);
    // Length is in bytes, not frames: 4000 mono samples give 8000.
    info.length = static_cast<unsigned int>(samples.size() * sizeof(int16_t));
    info.numchannels = channels;
    info.defaultfrequency = frequency;
    info.format = FMOD_SOUND_FORMAT_PCM16;
    FMOD::Sound* sound = nullptr;
    // Uses EXPECT because gtest's ASSERT macros return void and cannot stand in a function that
    // returns a value; on failure the caller gets whatever is in sound, initially null. Some
    // callers pass a temporary vector that dies right after the call, which works because
    // FMOD_OPENMEMORY, unlike FMOD_OPENMEMORY_POINT, makes FMOD keep its own copy.
    EXPECT_EQ(FMOD_OK, system->createSound(reinterpret_cast<const char*>(samples.data()),
                                           mode | FMOD_OPENMEMORY | FMOD_OPENRAW, &info, &sound));
    return sound;
}

// The + 1 keeps every sample above zero, so a played frame can be told from silence and
// NonZeroFrames counts exactly the frames heard. Values climb by one per frame, which makes an
// offset of a single frame visible, and start again at 1 on frame 30000 to stay within 16 bits.
// Each further channel is 7 higher: stereo frame 0 is {1, 8}.
std::vector<int16_t> Ramp(int frames, int channels = 1)
{
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(f) * channels + c] = static_cast<int16_t>((f % 30000) + 1 + c * 7);
    return samples;
}

// A frame counts as sounding when either side is non-zero, so a hard-panned sound is found too.
// Returns -1 when the whole buffer is silent or empty.
int FirstNonZeroFrame(const std::vector<float>& stereo)
{
    for (size_t f = 0; f < stereo.size() / 2; ++f)
        if (stereo[2 * f] != 0.0f || stereo[2 * f + 1] != 0.0f)
            return static_cast<int>(f);
    return -1;
}

// Counts sounding frames wherever they lie and does not require them to be contiguous; a gap in
// the middle lowers the count just as an early end does.
int NonZeroFrames(const std::vector<float>& stereo)
{
    int count = 0;
    for (size_t f = 0; f < stereo.size() / 2; ++f)
        if (stereo[2 * f] != 0.0f || stereo[2 * f + 1] != 0.0f)
            ++count;
    return count;
}

struct ChannelEventLog
{
    int ends = 0;
    int virtualOn = 0;
    int virtualOff = 0;
    std::thread::id thread;
    void* userDataSeen = nullptr;
    // Starts as an error so that a test expecting FMOD_OK fails if the callback never ran.
    FMOD_RESULT userDataResult = FMOD_ERR_INTERNAL;
};
// Plain, unsynchronised state: the tests read it on their own thread after calls to update() or
// stop(), which is where they expect the callbacks to run.
ChannelEventLog gChannelEvents;

// Records end and virtual-voice events for the tests to count; other callback types are ignored.
// For a virtual-voice event, a non-null data1 means the channel became virtual and null means it
// became real again.
FMOD_RESULT LogCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* data1, void*)
{
    FMOD::Channel* c = reinterpret_cast<FMOD::Channel*>(channel);
    if (type == FMOD_CHANNEL_CALLBACKTYPE_END)
    {
        ++gChannelEvents.ends;
        gChannelEvents.thread = std::this_thread::get_id();
        // The handle must still work inside the end callback, although it is invalid once the
        // callback has finished. The user data is read before the next line clears it, otherwise
        // the log would hold null.
        gChannelEvents.userDataResult = c->getUserData(&gChannelEvents.userDataSeen);
        c->setUserData(nullptr);
    }
    else if (type == FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE)
    {
        (data1 != nullptr ? gChannelEvents.virtualOn : gChannelEvents.virtualOff)++;
    }
    return FMOD_OK;
}

class AudioChannelTest : public ::testing::Test
{
protected:
    // Without this reset, counts from an earlier test in the same process would leak into the next
    // one.
    void SetUp() override { gChannelEvents = ChannelEventLog(); }
};
}  // namespace audiochanneltests
using namespace audiochanneltests;

// Checks that a clock delay is honoured to the frame. The delay is an absolute 64-bit DSP clock
// value passed as high and low words, and the clock of a new system starts at 0, so 1000 is also
// the index of the first sounding output frame.
TEST_F(AudioChannelTest, RampDelayedByDspClockStartsOnItsExactFrame)
{
    RecordingSystem kit(48000, 256);
    const std::vector<int16_t> ramp = Ramp(4000);
    FMOD::Sound* sound = MakeRawSound(kit.system, ramp, 1, 48000);
    FMOD::Channel* channel = nullptr;
    // Starts paused so that the delay is in place before the channel can produce a frame;
    // unpausing comes last.
    ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel));
    ASSERT_EQ(FMOD_OK, channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 1000));
    ASSERT_EQ(FMOD_OK, channel->setPaused(false));
    const std::vector<float> out = kit.Render(3000);
    EXPECT_EQ(1000, FirstNonZeroFrame(out));
    // Played at the output rate the ramp comes out sample for sample.
    const float centre = std::cos(0.78539816339744831f);
    // Exact equality holds only if the expected value is computed in the same float steps as the
    // mixer. The factor is cos(pi/4), about 0.7071, the gain of each side for a centred mono
    // sound. Output frame 1000 must be ramp[0], that is 1 / 32768 * 0.7071.
    for (int f = 1000; f < 3000; ++f)
        ASSERT_EQ(ramp[f - 1000] / 32768.0f * centre, out[2 * f]) << f;
    // The high word starts at 1 so that a getDelay that writes nothing is caught by the check for
    // 0.
    unsigned int hi = 1, lo = 0;
    EXPECT_EQ(FMOD_OK, channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo));
    EXPECT_EQ(0u, hi);
    EXPECT_EQ(1000u, lo);
}

TEST_F(AudioChannelTest, EndAndPauseDelaysHitTheirFrames)
{
    RecordingSystem kit(48000, 256);
    FMOD::Sound* sound = MakeRawSound(kit.system, Ramp(20000), 1, 48000);
    FMOD::Channel* ending = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, sound, false, &ending));
    // The end clock is exclusive: frames 0 to 776 sound, which makes 777.
    ASSERT_EQ(FMOD_OK, ending->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, 0, 777));
    ASSERT_EQ(FMOD_OK, ending->setCallback(LogCallback));
    std::vector<float> out = kit.Render(2000);
    EXPECT_EQ(777, NonZeroFrames(out));
    EXPECT_EQ(0, gChannelEvents.ends);  // natural ends are reported by update()
    EXPECT_EQ(FMOD_OK, kit.system->update());
    EXPECT_EQ(1, gChannelEvents.ends);
    bool playing = true;
    // The handle goes stale once update() has reported the end, not when the last frame is mixed;
    // NaturalEndIsReportedByUpdate checks the state in between.
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, ending->isPlaying(&playing));

    FMOD::Channel* pausing = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, sound, false, &pausing));
    // The delay is absolute, so the current clock is added: the first render has already moved it
    // on, and a bare 300 would lie in the past.
    ASSERT_EQ(FMOD_OK, pausing->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, 0, static_cast<unsigned int>(kit.Clock() + 300)));
    out = kit.Render(1000);
    EXPECT_EQ(300, NonZeroFrames(out));
    bool paused = false;
    EXPECT_EQ(FMOD_OK, pausing->getPaused(&paused));
    EXPECT_TRUE(paused);
    unsigned int position = 0;
    EXPECT_EQ(FMOD_OK, pausing->getPosition(&position, FMOD_TIMEUNIT_PCM));
    // A channel paused by the clock stays alive and keeps its place: 300 frames heard, position
    // 300.
    EXPECT_EQ(300u, position);
}

// At 96000 Hz on a 48000 Hz output each output frame steps over two source frames, so 2000 source
// frames last 1000 output frames.
TEST_F(AudioChannelTest, DoubleFrequencyHalvesThePlayedFrames)
{
    RecordingSystem kit(48000, 256);
    const std::vector<int16_t> ramp = Ramp(2000);
    FMOD::Sound* sound = MakeRawSound(kit.system, ramp, 1, 48000);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    ASSERT_EQ(FMOD_OK, channel->setFrequency(96000.0f));
    const std::vector<float> out = kit.Render(3000);
    EXPECT_EQ(1000, NonZeroFrames(out));
    const float centre = std::cos(0.78539816339744831f);
    // The two 2 * 10 indices mean different things: in the ramp it is source frame 20, reached at
    // output frame 10 by steps of two; in the output it is the left sample of frame 10.
    EXPECT_EQ(ramp[2 * 10] / 32768.0f * centre, out[2 * 10]);
}

// A 24000 Hz sound on a 48000 Hz output advances half a source frame per output frame. Output
// frame 1 lies at 0.5, midway between 0 and 1000, giving 500; frame 3 lies at 1.5, between 1000
// and 3000, giving 2000.
TEST_F(AudioChannelTest, HalfFrequencyInterpolatesLinearly)
{
    RecordingSystem kit(48000, 256);
    const std::vector<int16_t> samples = {0, 1000, 3000, 3000};
    FMOD::Sound* sound = MakeRawSound(kit.system, samples, 1, 24000);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    // Panned hard left, the left side carries the full sample, so the expected values need no
    // centre gain.
    ASSERT_EQ(FMOD_OK, channel->setPan(-1.0f));
    const std::vector<float> out = kit.Render(8);
    const float expected[6] = {0.0f, 500.0f, 1000.0f, 2000.0f, 3000.0f, 3000.0f};
    for (int f = 0; f < 6; ++f)
        EXPECT_NEAR(expected[f] / 32768.0f, out[2 * f], 1e-6f) << f;
}

// A mono sound is spread by cosine and sine of the pan angle: 16384 is 0.5, which gives 0.5 on one
// side at either extreme and about 0.354 on both at the centre. A stereo sound at the centre gets
// no such factor, so its samples must come out exactly.
TEST_F(AudioChannelTest, MonoPansAtConstantPowerAndStereoAtCentrePassesUnchanged)
{
    RecordingSystem kit(48000, 256);
    const std::vector<int16_t> mono(64, 16384);
    const std::vector<int16_t> stereo = Ramp(64, 2);
    struct Case
    {
        float pan;
        float left;
        float right;
    };
    const Case cases[] = {{-1.0f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.5f}, {0.0f, 0.5f * std::cos(0.78539816339744831f),
                                                                      0.5f * std::sin(0.78539816339744831f)}};
    FMOD::Sound* monoSound = MakeRawSound(kit.system, mono, 1, 48000);
    for (const Case& c : cases)
    {
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, monoSound, false, &channel));
        ASSERT_EQ(FMOD_OK, channel->setPan(c.pan));
        const std::vector<float> out = kit.Render(8);
        EXPECT_NEAR(c.left, out[0], 1e-6f) << c.pan;
        EXPECT_NEAR(c.right, out[1], 1e-6f) << c.pan;
        // Only 8 of the 64 frames have been rendered, so without this stop the channel would go on
        // sounding and add to the next case.
        channel->stop();
    }
    FMOD::Sound* stereoSound = MakeRawSound(kit.system, stereo, 2, 48000);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, stereoSound, false, &channel));
    const std::vector<float> out = kit.Render(64);
    for (size_t i = 0; i < stereo.size(); ++i)
        ASSERT_EQ(stereo[i] / 32768.0f, out[i]) << i;
}

// Separates two limits: 32 software channels can be heard, while init allows 40 channels in all.
// Playing 33 leaves one virtual, and filling up to 40 leaves none to give.
TEST_F(AudioChannelTest, BeyondTheSoftwareChannelsExactlyTheLeastImportantGoesVirtual)
{
    // Built by hand because the software channel count has to be set before init.
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_RECORDING));
    ASSERT_EQ(FMOD_OK, system->setSoftwareChannels(32));
    ASSERT_EQ(FMOD_OK, system->init(40, FMOD_INIT_NORMAL, nullptr));
    FMOD::Sound* sound = MakeRawSound(system, Ramp(48000), 1, 48000, FMOD_LOOP_NORMAL);
    std::vector<FMOD::Channel*> channels(33);
    for (FMOD::Channel*& channel : channels)
    {
        ASSERT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
        // The callback is attached after playSound, so the 33rd channel turning virtual as it
        // starts is not logged. The counts checked later cover only the swap.
        ASSERT_EQ(FMOD_OK, channel->setCallback(LogCallback));
    }
    auto virtualCount = [&]() {
        int count = 0;
        for (FMOD::Channel* channel : channels)
        {
            bool isVirtual = false;
            EXPECT_EQ(FMOD_OK, channel->isVirtual(&isVirtual));
            count += isVirtual ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(1, virtualCount());
    bool lastVirtual = false;
    channels.back()->isVirtual(&lastVirtual);
    // At equal volume the channel started last is the one that gives way.
    EXPECT_TRUE(lastVirtual);
    // The quietest goes virtual instead; the change is reported by update().
    ASSERT_EQ(FMOD_OK, channels[3]->setVolume(0.1f));
    ASSERT_EQ(FMOD_OK, system->update());
    EXPECT_EQ(1, virtualCount());
    bool quietVirtual = false;
    channels[3]->isVirtual(&quietVirtual);
    EXPECT_TRUE(quietVirtual);
    // One swap makes two events: channel 3 turns virtual and the last channel, now louder than it,
    // becomes real again.
    EXPECT_EQ(1, gChannelEvents.virtualOn);
    EXPECT_EQ(1, gChannelEvents.virtualOff);
    // A virtual channel's position still advances.
    ASSERT_EQ(FMOD_OK, AudioKitRenderFrames(system, 500));
    unsigned int position = 0;
    EXPECT_EQ(FMOD_OK, channels[3]->getPosition(&position, FMOD_TIMEUNIT_PCM));
    // These are the first frames rendered on this system, so the position equals the 500 just
    // asked for.
    EXPECT_EQ(500u, position);
    // Beyond init's maximum no channel is given.
    for (int i = 33; i < 40; ++i)
    {
        FMOD::Channel* extra = nullptr;
        ASSERT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, sound, false, &extra));
    }
    FMOD::Channel* none = nullptr;
    // 33 channels plus the 7 added above fill all 40, and since the sound loops none of them ends
    // to make room.
    EXPECT_EQ(FMOD_ERR_CHANNEL_ALLOC, system->playSound(FMOD_CHANNEL_FREE, sound, false, &none));
    system->release();
}

// Unlike a natural end, an explicit stop() reports at once, on the caller's thread and with the
// user data still readable. Afterwards each use of the old handle must fail rather than reach a
// newer channel.
TEST_F(AudioChannelTest, StopRunsTheEndCallbackInsideTheCallAndTheHandleGoesStale)
{
    RecordingSystem kit;
    FMOD::Sound* sound = MakeRawSound(kit.system, Ramp(4000), 1, 48000);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    int marker = 5;
    ASSERT_EQ(FMOD_OK, channel->setUserData(&marker));
    ASSERT_EQ(FMOD_OK, channel->setCallback(LogCallback));
    ASSERT_EQ(FMOD_OK, channel->stop());
    EXPECT_EQ(1, gChannelEvents.ends);
    EXPECT_EQ(std::this_thread::get_id(), gChannelEvents.thread);
    EXPECT_EQ(FMOD_OK, gChannelEvents.userDataResult);
    EXPECT_EQ(&marker, gChannelEvents.userDataSeen);
    bool playing = false;
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->isPlaying(&playing));
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->stop());
    // A new channel in the same slot is not reached through the old handle.
    FMOD::Channel* next = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, sound, false, &next));
    // The handles must differ even if the freed channel is used again, otherwise the setVolume
    // below would change the new sound.
    EXPECT_NE(channel, next);
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->setVolume(0.5f));
    EXPECT_EQ(FMOD_OK, next->isPlaying(&playing));
    EXPECT_TRUE(playing);
    // Releasing the sound stops its channels.
    ASSERT_EQ(FMOD_OK, sound->release());
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, next->isPlaying(&playing));
}

// Covers the span between the last mixed frame and the next update(): the handle is still valid
// and isPlaying answers false, but no callback has run. update() then reports the end once and the
// playing count drops to 0.
TEST_F(AudioChannelTest, NaturalEndIsReportedByUpdate)
{
    RecordingSystem kit;
    FMOD::Sound* sound = MakeRawSound(kit.system, Ramp(100), 1, 48000);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    ASSERT_EQ(FMOD_OK, channel->setCallback(LogCallback));
    EXPECT_EQ(100, NonZeroFrames(kit.Render(300)));
    bool playing = true;
    EXPECT_EQ(FMOD_OK, channel->isPlaying(&playing));
    EXPECT_FALSE(playing);
    EXPECT_EQ(0, gChannelEvents.ends);
    ASSERT_EQ(FMOD_OK, kit.system->update());
    EXPECT_EQ(1, gChannelEvents.ends);
    int count = -1;
    EXPECT_EQ(FMOD_OK, kit.system->getChannelsPlaying(&count));
    EXPECT_EQ(0, count);
}

// Loop points are inclusive at both ends: 1 to 2 repeats the samples 200 and 300. Playback starts
// at frame 0, so 100 is heard once, and 400, after the loop end, never is.
TEST_F(AudioChannelTest, LoopingSoundWrapsAtItsLoopPoints)
{
    RecordingSystem kit;
    const std::vector<int16_t> samples = {100, 200, 300, 400};
    FMOD::Sound* sound = MakeRawSound(kit.system, samples, 1, 48000, FMOD_LOOP_NORMAL);
    ASSERT_EQ(FMOD_OK, sound->setLoopPoints(1, FMOD_TIMEUNIT_PCM, 2, FMOD_TIMEUNIT_PCM));
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    ASSERT_EQ(FMOD_OK, channel->setPan(-1.0f));
    const std::vector<float> out = kit.Render(7);
    const int16_t expected[7] = {100, 200, 300, 200, 300, 200, 300};
    for (int f = 0; f < 7; ++f)
        EXPECT_NEAR(expected[f] / 32768.0f, out[2 * f], 1e-7f) << f;
}

namespace audiochanneltests
{
std::thread::id gRolloffThread;
int gRolloffCalls = 0;
// Ignores the distance and returns a fixed 0.5, so the expected output does not depend on any
// rolloff curve.
float HalfRolloff(FMOD_CHANNEL*, float)
{
    ++gRolloffCalls;
    gRolloffThread = std::this_thread::get_id();
    return 0.5f;
}
}  // namespace audiochanneltests
using namespace audiochanneltests;

TEST_F(AudioChannelTest, RolloffCallbackGivesTheDistanceGainFromUpdateOnly)
{
    RecordingSystem kit;
    // The fixture resets only the channel log, so this counter is cleared here.
    gRolloffCalls = 0;
    ASSERT_EQ(FMOD_OK, kit.system->set3DRolloffCallback(HalfRolloff));
    // A Doppler scale of 0 keeps the moves below from changing the pitch.
    ASSERT_EQ(FMOD_OK, kit.system->set3DSettings(0.0f, 1.0f, 1.0f));
    // The listener faces +z with +y up, so +z is straight ahead and +x is to the right.
    const FMOD_VECTOR origin = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0};
    ASSERT_EQ(FMOD_OK, kit.system->set3DListenerAttributes(0, &origin, &origin, &forward, &up));
    FMOD::Sound* sound = MakeRawSound(kit.system, std::vector<int16_t>(4096, 16384), 1, 48000, FMOD_3D);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    const FMOD_VECTOR ahead = {0, 0, 5};
    ASSERT_EQ(FMOD_OK, channel->set3DAttributes(&ahead, nullptr));
    kit.Render(256);
    EXPECT_EQ(0, gRolloffCalls);  // never from the mix
    ASSERT_EQ(FMOD_OK, kit.system->update());
    EXPECT_EQ(1, gRolloffCalls);
    EXPECT_EQ(std::this_thread::get_id(), gRolloffThread);
    const std::vector<float> out = kit.Render(16);
    const float centre = std::cos(0.78539816339744831f);
    // Sample 0.5 times rolloff 0.5 gives 0.25, and a source straight ahead is centred, so each
    // side gets about 0.177.
    EXPECT_NEAR(0.25f * centre, out[0], 1e-6f);
    EXPECT_NEAR(0.25f * centre, out[1], 1e-6f);
    // Pan level 0: plain 2D, no distance gain, whatever the position.
    const FMOD_VECTOR right = {5, 0, 0};
    ASSERT_EQ(FMOD_OK, channel->set3DAttributes(&right, nullptr));
    ASSERT_EQ(FMOD_OK, channel->set3DPanLevel(0.0f));
    // No update() comes between the setters and this render: a new position and pan level take
    // effect in the next mix.
    std::vector<float> flat = kit.Render(16);
    EXPECT_NEAR(0.5f * centre, flat[0], 1e-6f);
    EXPECT_NEAR(0.5f * centre, flat[1], 1e-6f);
    // Fully 3D, to the listener's right: all in the right channel.
    ASSERT_EQ(FMOD_OK, channel->set3DPanLevel(1.0f));
    flat = kit.Render(16);
    EXPECT_NEAR(0.0f, flat[0], 1e-6f);
    // The 0.5 distance gain is still the one obtained in the single update() above, giving 0.25
    // with nothing left for the other side.
    EXPECT_NEAR(0.25f, flat[1], 1e-6f);
    // Out-of-range 3D values are taken as their nearest valid ones.
    float level = 0.0f;
    EXPECT_EQ(FMOD_OK, channel->set3DPanLevel(1.5f));
    EXPECT_EQ(FMOD_OK, channel->get3DPanLevel(&level));
    EXPECT_EQ(1.0f, level);
    // NaN has no nearest valid value, so it is refused where 1.5 was clamped.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, channel->set3DSpread(NAN));
    float frequency = 0.0f;
    ASSERT_EQ(FMOD_OK, channel->getFrequency(&frequency));
    EXPECT_EQ(48000.0f, frequency);
}

// The unit's 0.25 arrives unscaled on both sides, without the centre gain a mono sound gets. The
// unit is handed the address of value, a local that has to live as long as the unit may run.
TEST_F(AudioChannelTest, PlayDspMixesTheUnitsOutput)
{
    RecordingSystem kit;
    float value = 0.25f;
    FMOD::DSP* unit = kit.MakeUnit(audiokittest::WriteConstant, &value, 2);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->playDSP(FMOD_CHANNEL_FREE, unit, false, &channel));
    const std::vector<float> out = kit.Render(16);
    EXPECT_EQ(0.25f, out[0]);
    EXPECT_EQ(0.25f, out[1]);
    ASSERT_EQ(FMOD_OK, channel->stop());
    EXPECT_EQ(0.0f, kit.Render(16)[0]);
}

namespace audiochanneltests
{
// A file that is not ready for its first few reads, then gives its bytes.
struct SlowFile
{
    std::vector<uint8_t> bytes;
    size_t position = 0;
    // Number of reads still to be refused; SlowRead counts it down.
    int notReady = 3;
};
// SlowOpen takes its file from here, so a test must set it before createSound and keep the
// SlowFile alive until loading has finished or the sound is released.
SlowFile* gSlow = nullptr;

FMOD_RESULT SlowOpen(const char*, int, unsigned int* size, void** handle, void**)
{
    *size = static_cast<unsigned int>(gSlow->bytes.size());
    *handle = gSlow;
    return FMOD_OK;
}
// Nothing to free: the SlowFile belongs to the test.
FMOD_RESULT SlowClose(void*, void*) { return FMOD_OK; }
// A refused read reports 0 bytes and leaves the position alone, so a retry gets the same data.
FMOD_RESULT SlowRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    SlowFile* file = static_cast<SlowFile*>(handle);
    *read = 0;
    if (file->notReady > 0)
    {
        --file->notReady;
        return FMOD_ERR_NOTREADY;
    }
    const size_t n = std::min<size_t>(size, file->bytes.size() - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, n);
    file->position += n;
    *read = static_cast<unsigned int>(n);
    // A short read delivers its bytes and reports end of file together: asking for 4096 of a
    // 2044-byte file gives 2044 and FMOD_ERR_FILE_EOF.
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
FMOD_RESULT SlowSeek(void* handle, unsigned int position, void*)
{
    static_cast<SlowFile*>(handle)->position = position;
    return FMOD_OK;
}

// Builds a 16-bit PCM file: a 44-byte header, then the samples, all little-endian. 500 stereo
// frames are 1000 samples, so the data is 2000 bytes and the file 2044.
std::vector<uint8_t> WaveFile(const std::vector<int16_t>& samples, int channels, int rate)
{
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own tag and size field, 8 bytes: 44 - 8 = 36, plus the data.
    put32(36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(static_cast<uint16_t>(channels));
    put32(static_cast<uint32_t>(rate));
    // Bytes per second, for example 22050 * 2 channels * 2 bytes = 88200; the next field is the
    // bytes per frame, here 4.
    put32(static_cast<uint32_t>(rate * channels * 2));
    put16(static_cast<uint16_t>(channels * 2));
    put16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(dataBytes);
    for (int16_t s : samples)
        put16(static_cast<uint16_t>(s));
    return out;
}

// Open information that reads through the slow file's callbacks.
FMOD_CREATESOUNDEXINFO SlowFileInfo()
{
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.useropen = SlowOpen;
    info.userclose = SlowClose;
    info.userread = SlowRead;
    info.userseek = SlowSeek;
    return info;
}
}  // namespace audiochanneltests
using namespace audiochanneltests;

namespace audiochanneltests
{
// Atomic because the open callback may run on a loading thread while the test polls. -1 means not
// called yet; FMOD_OK is 0 and errors are positive.
std::atomic<int> gOpenDone{-1};
FMOD_RESULT NoteOpenDone(FMOD_SOUND*, FMOD_RESULT result)
{
    gOpenDone.store(static_cast<int>(result));
    return FMOD_OK;
}
}  // namespace audiochanneltests

// Opens a file whose first three reads answer not-ready and checks that loading retries until the
// data comes, then that length, rate and samples match what was written. The file name is only a
// label, as SlowOpen ignores it.
TEST_F(AudioChannelTest, FileCallbackAnsweringNotReadyThenDataOpensWithoutBlocking)
{
    RecordingSystem kit;
    SlowFile file;
    const std::vector<int16_t> samples = Ramp(500, 2);
    file.bytes = WaveFile(samples, 2, 22050);
    gSlow = &file;
    FMOD_CREATESOUNDEXINFO info = SlowFileInfo();
    info.nonblockcallback = NoteOpenDone;
    gOpenDone.store(-1);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createSound("slow.wav", FMOD_NONBLOCKING | FMOD_HARDWARE, &info, &sound));
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    // Polls for 5000 rounds with a millisecond's sleep each, so a load that never finishes fails
    // the test instead of hanging it.
    for (int i = 0; i < 5000 && state == FMOD_OPENSTATE_LOADING; ++i)
    {
        ASSERT_EQ(FMOD_OK, sound->getOpenState(&state, nullptr, nullptr, nullptr));
        if (state == FMOD_OPENSTATE_LOADING)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(FMOD_OPENSTATE_READY, state);
    EXPECT_EQ(0, file.notReady);
    // Waited for separately: the state may already read ready before the callback has stored its
    // result.
    for (int i = 0; i < 5000 && gOpenDone.load() < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(FMOD_OK, gOpenDone.load());
    unsigned int length = 0;
    ASSERT_EQ(FMOD_OK, sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(500u, length);
    float frequency = 0.0f;
    ASSERT_EQ(FMOD_OK, sound->getDefaults(&frequency, nullptr, nullptr, nullptr));
    EXPECT_EQ(22050.0f, frequency);
    FMOD_MODE mode = 0;
    ASSERT_EQ(FMOD_OK, sound->getMode(&mode));
    // Hardware was asked for, but the sound must report itself as software.
    EXPECT_EQ(0u, mode & FMOD_HARDWARE);
    EXPECT_NE(0u, mode & FMOD_SOFTWARE);
    std::vector<int16_t> read(samples.size());
    unsigned int got = 0;
    // The size is in bytes: 1000 samples of two bytes each.
    ASSERT_EQ(FMOD_OK, sound->readData(read.data(), static_cast<unsigned int>(read.size() * 2), &got));
    EXPECT_EQ(samples, read);
    EXPECT_EQ(FMOD_OK, sound->release());
}

TEST_F(AudioChannelTest, OpenErrorsAndReleaseWhileOpening)
{
    RecordingSystem kit;
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, kit.system->createSound("/nonexistent/quarn.wav", FMOD_DEFAULT, nullptr, &sound));
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.suggestedsoundtype = FMOD_SOUND_TYPE_XM;
    // 15 characters and the terminating zero fill the array exactly. The XM hint does not get the
    // data opened: the result must be a format error.
    const char bytes[16] = "Extended Module";
    info.length = sizeof(bytes);
    EXPECT_EQ(FMOD_ERR_FORMAT, kit.system->createSound(bytes, FMOD_OPENMEMORY, &info, &sound));
    info.cbsize = 100;
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, kit.system->createSound(bytes, FMOD_OPENMEMORY, &info, &sound));

    // Released while its loader still waits for data.
    SlowFile file;
    file.bytes = WaveFile(Ramp(10), 1, 8000);
    // Far more refusals than the test lasts, so the loader is certain to be still waiting at each
    // check below.
    file.notReady = 1 << 30;
    gSlow = &file;
    FMOD_CREATESOUNDEXINFO slow = SlowFileInfo();
    ASSERT_EQ(FMOD_OK, kit.system->createSound("never.wav", FMOD_NONBLOCKING, &slow, &sound));
    FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
    sound->getOpenState(&state, nullptr, nullptr, nullptr);
    EXPECT_EQ(FMOD_OPENSTATE_LOADING, state);
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(FMOD_ERR_NOTREADY, kit.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    // Must not wait for the load to succeed, yet must leave the loader finished with file, which
    // is destroyed at the end of this test, before kit.
    EXPECT_EQ(FMOD_OK, sound->release());
}

// Renders uneven step sizes and checks after each one that the kept samples and the DSP clock have
// grown by exactly that many frames, so nothing is rounded up to a block.
TEST_F(AudioChannelTest, SteppedNoSoundOutputMixesExactlyTheFramesAskedForAndStartsSoundsAtTheNextOne)
{
    // Two systems given the same calls keep the same bytes; a sound played
    // between two renders starts at the first frame of the second.
    const unsigned int steps[] = {735, 735, 1000, 44, 45, 256, 257, 1};
    const std::vector<int16_t> ramp = Ramp(3000);
    std::vector<float> first;
    for (int run = 0; run < 2; ++run)
    {
        audiokittest::SteppedNoSoundSystem kit(44100, 256);
        FMOD::Sound* sound = MakeRawSound(kit.system, ramp, 1, 44100);
        uint64_t total = 0;
        uint64_t startedAt = 0;
        for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
        {
            // Played after two renders of 735, so the first sounding frame must be 1470. The steps
            // add up to 3073, leaving 1603 frames to hear, fewer than the ramp's 3000, so the
            // sound does not end early.
            if (i == 2)
            {
                FMOD::Channel* channel = nullptr;
                ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
                startedAt = total;
            }
            ASSERT_EQ(FMOD_OK, AudioKitRenderFrames(kit.system, steps[i]));
            total += steps[i];
            // Two floats are kept per frame: 1470 frames give 2940 entries.
            ASSERT_EQ(total * 2, kit.Kept().size()) << "after render " << i;
            unsigned int hi = 1, lo = 0;
            ASSERT_EQ(FMOD_OK, kit.system->getDSPClock(&hi, &lo));
            ASSERT_EQ(total, (static_cast<uint64_t>(hi) << 32) | lo);
        }
        const std::vector<float> kept = kit.Kept();
        EXPECT_EQ(static_cast<int>(startedAt), FirstNonZeroFrame(kept));
        const float centre = std::cos(0.78539816339744831f);
        for (uint64_t f = startedAt; f < total; ++f)
            ASSERT_EQ(ramp[f - startedAt] / 32768.0f * centre, kept[2 * f]) << f;
        // The first run is the reference and the second must match it bit for bit. Both have the
        // same length, as the size was asserted after each render.
        if (run == 0)
            first = kept;
        else
            EXPECT_EQ(0, std::memcmp(first.data(), kept.data(), first.size() * sizeof(float)));

        // Back to its own pace, the output refuses renders of its caller.
        ASSERT_EQ(FMOD_OK, AudioKitSetNoSoundStepped(kit.system, false));
        EXPECT_EQ(FMOD_ERR_UNSUPPORTED, AudioKitRenderFrames(kit.system, 10));
        sound->release();
    }
}

TEST_F(AudioChannelTest, SteppedNoSoundOutputFindsANonBlockingOpenDoneAtItsFirstLook)
{
    // The file answers not-ready twenty times (a millisecond's wait each):
    // the first look at the open state still finds it ready.
    audiokittest::SteppedNoSoundSystem kit(44100, 256);
    SlowFile file;
    const std::vector<int16_t> samples = Ramp(300, 1);
    file.bytes = WaveFile(samples, 1, 44100);
    file.notReady = 20;
    gSlow = &file;
    FMOD_CREATESOUNDEXINFO info = SlowFileInfo();
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createSound("slow.wav", FMOD_NONBLOCKING, &info, &sound));
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    // Asked once, with no polling loop: on a stepped system the open must be complete by the time
    // this call returns, so the result does not depend on thread timing.
    ASSERT_EQ(FMOD_OK, sound->getOpenState(&state, nullptr, nullptr, nullptr));
    EXPECT_EQ(FMOD_OPENSTATE_READY, state);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    ASSERT_EQ(FMOD_OK, AudioKitRenderFrames(kit.system, 400));
    // Rendering 400 frames runs past the end of the 300-frame sound, so the count shows that every
    // frame was played once and silence followed.
    EXPECT_EQ(300, NonZeroFrames(kit.Kept()));
    EXPECT_EQ(FMOD_OK, sound->release());
}
