/*
 * Checks the life of a DSP unit in the kit: creation from a description, parameter and reset
 * calls, and release by its owner, by the system, during a mix on another thread, or from inside
 * its own read callback. The first two tests hang a Calls tally on the unit as user data, and the
 * counting callbacks write to it, so the tests can tell which calls reached the unit's code. The
 * later tests use read callbacks and rendered blocks instead. The stress test shares a Probe of
 * atomics between its mixer thread and the main thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "Kits/Audio/Testing/AudioKitTestSupport.h"

using audiokittest::RecordingSystem;

namespace
{
// Tally that the counting callbacks write and the tests read. It has to outlive each unit that
// points at it, because the release callback still writes to it.
struct Calls
{
    int create = 0;
    int release = 0;
    int reset = 0;
    int setParameter = 0;
    float lastValue = 0.0f;
    // CountCreate answers with this, so a test can make creation fail by changing it before
    // createDSP.
    FMOD_RESULT createResult = FMOD_OK;
};

// Finds the tally through the unit's user data. Only CountCreate needs this way in, since
// plugindata is not filled until it has run; it relies on the description's userdata being in
// place before the create callback is called.
Calls* CallsOf(FMOD_DSP_STATE* state)
{
    void* user = nullptr;
    reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&user);
    return static_cast<Calls*>(user);
}

FMOD_RESULT CountCreate(FMOD_DSP_STATE* state)
{
    Calls* calls = CallsOf(state);
    calls->create++;
    // The later callbacks go through plugindata, not user data, so they still find the tally after
    // a test has put another pointer in with setUserData.
    state->plugindata = calls;
    return calls->createResult;
}
FMOD_RESULT CountRelease(FMOD_DSP_STATE* state)
{
    static_cast<Calls*>(state->plugindata)->release++;
    return FMOD_OK;
}
FMOD_RESULT CountReset(FMOD_DSP_STATE* state)
{
    static_cast<Calls*>(state->plugindata)->reset++;
    return FMOD_OK;
}
FMOD_RESULT CountSetParameter(FMOD_DSP_STATE* state, int index, float value)
{
    Calls* calls = static_cast<Calls*>(state->plugindata);
    calls->setParameter++;
    calls->lastValue = value;
    return FMOD_OK;
}
// Gives back the value CountSetParameter stored, so a set followed by a get proves that both
// callbacks ran on the same tally.
FMOD_RESULT NameParameter(FMOD_DSP_STATE* state, int index, float* value, char* text)
{
    *value = static_cast<Calls*>(state->plugindata)->lastValue;
    std::strcpy(text, "gain");
    return FMOD_OK;
}

// Builds a description with no read callback and one parameter. The zeroed start leaves channels
// at 0, which getInfo is later expected to report.
FMOD_DSP_DESCRIPTION CountingDescription(Calls* calls, FMOD_DSP_PARAMETERDESC* parameter)
{
    FMOD_DSP_DESCRIPTION description = {};
    std::strcpy(description.name, "Counting");
    description.version = 7;
    description.create = &CountCreate;
    description.release = &CountRelease;
    description.reset = &CountReset;
    description.setparameter = &CountSetParameter;
    description.getparameter = &NameParameter;
    description.numparameters = 1;
    description.paramdesc = parameter;
    description.userdata = calls;
    return description;
}
}  // namespace

TEST(AudioKit_DSP, UnitFromADescriptionRunsItsCallbacks)
{
    RecordingSystem kit;
    Calls calls;
    FMOD_DSP_PARAMETERDESC parameter = {0.0f, 2.0f, 1.0f, "Gain", "x", "the gain"};
    FMOD_DSP_DESCRIPTION description = CountingDescription(&calls, &parameter);
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createDSP(&description, &dsp));
    EXPECT_EQ(1, calls.create);

    char name[32] = {};
    unsigned int version = 0;
    int channels = -1;
    ASSERT_EQ(FMOD_OK, dsp->getInfo(name, &version, &channels, nullptr, nullptr));
    EXPECT_STREQ("Counting", name);
    EXPECT_EQ(7u, version);
    EXPECT_EQ(0, channels);

    ASSERT_EQ(FMOD_OK, dsp->setParameter(0, 1.5f));
    EXPECT_EQ(1.5f, calls.lastValue);
    // NaN needs its own case: it compares false with both the minimum and the maximum, so a plain
    // range test would let it pass.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, dsp->setParameter(0, NAN));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, dsp->setParameter(0, INFINITY));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, dsp->setParameter(0, 3.0f)) << "above the maximum";
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, dsp->setParameter(1, 1.0f));
    // Still 1, from the 1.5 above: the four refused calls must be stopped before the callback.
    EXPECT_EQ(1, calls.setParameter);
    float value = 0.0f;
    char text[16] = {};
    ASSERT_EQ(FMOD_OK, dsp->getParameter(0, &value, text, sizeof(text)));
    EXPECT_EQ(1.5f, value);
    EXPECT_STREQ("gain", text);
    ASSERT_EQ(FMOD_OK, dsp->reset());
    EXPECT_EQ(1, calls.reset);

    // Replaces the tally as user data; the release count below still rises because CountRelease
    // uses plugindata.
    int other = 0;
    ASSERT_EQ(FMOD_OK, dsp->setUserData(&other));
    void* user = nullptr;
    ASSERT_EQ(FMOD_OK, dsp->getUserData(&user));
    EXPECT_EQ(&other, user);
    bool active = false;
    ASSERT_EQ(FMOD_OK, dsp->getActive(&active));
    EXPECT_TRUE(active);

    ASSERT_EQ(FMOD_OK, dsp->release());
    EXPECT_EQ(1, calls.release);

    // A create callback that fails gives no unit.
    calls.createResult = FMOD_ERR_UNSUPPORTED;
    // A non-null start value, so the null check below proves that a failed createDSP writes the
    // pointer.
    dsp = reinterpret_cast<FMOD::DSP*>(1);
    EXPECT_EQ(FMOD_ERR_UNSUPPORTED, kit.system->createDSP(&description, &dsp));
    EXPECT_EQ(nullptr, dsp);
    // The 1 comes from the first unit. A unit whose create callback failed gets no release
    // callback.
    EXPECT_EQ(1, calls.release);

    // A unit with no callbacks at all is a plain pass-through.
    FMOD_DSP_DESCRIPTION bare = {};
    ASSERT_EQ(FMOD_OK, kit.system->createDSP(&bare, &dsp));
    EXPECT_EQ(FMOD_OK, dsp->reset());
    // The zeroed description has no parameters, so even index 0 is out of range.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, dsp->setParameter(0, 1.0f));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, kit.system->createDSP(nullptr, &dsp));
}

TEST(AudioKit_DSP, UnitsLeftAtReleaseOfTheSystemAreReleased)
{
    // Declared outside the inner scope, as are the parameter and the description: the release
    // callback runs while the kit is torn down, and the count is read after that.
    Calls calls;
    FMOD_DSP_PARAMETERDESC parameter = {0.0f, 2.0f, 1.0f, "Gain", "x", "the gain"};
    FMOD_DSP_DESCRIPTION description = CountingDescription(&calls, &parameter);
    {
        RecordingSystem kit;
        FMOD::DSP* dsp = nullptr;
        ASSERT_EQ(FMOD_OK, kit.system->createDSP(&description, &dsp));
        FMOD::ChannelGroup* group = nullptr;
        ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("g", &group));
        ASSERT_EQ(FMOD_OK, group->addDSP(dsp, nullptr));
        // The group goes first; its unit stays the engine's to release.
        ASSERT_EQ(FMOD_OK, group->release());
        int outputs = -1;
        ASSERT_EQ(FMOD_OK, dsp->getNumOutputs(&outputs));
        EXPECT_EQ(0, outputs);
        EXPECT_EQ(0, calls.release);
    }
    EXPECT_EQ(1, calls.release);
}

namespace
{
// The read callback of the stress: marks itself running, spins a little,
// and counts its calls.
struct Probe
{
    // True while ProbeRead is inside its body; the main thread reads it right after release
    // returns.
    std::atomic<bool> running{false};
    // Set by the main thread once release has returned, so a callback that sees it on entry must
    // have started too late.
    std::atomic<bool> released{false};
    std::atomic<int> callsAfterRelease{0};
    std::atomic<int> calls{0};
};

FMOD_RESULT ProbeRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                      int outChannels)
{
    void* user = nullptr;
    reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&user);
    Probe* probe = static_cast<Probe*>(user);
    if (probe->released.load())
        probe->callsAfterRelease++;
    probe->running.store(true);
    probe->calls++;
    // Volatile keeps the summing in the loop, which stretches the time a release can collide with
    // the callback.
    volatile float sum = 0.0f;
    for (unsigned int i = 0; i < length * static_cast<unsigned int>(outChannels); ++i)
    {
        out[i] = in[i];
        sum = sum + in[i];
    }
    probe->running.store(false);
    return FMOD_OK;
}

// Releases its unit and then goes on writing the output, so the unit's memory and the buffers must
// survive until it returns. The ones it writes would be heard in the next block if the unit were
// still connected.
FMOD_RESULT SelfRelease(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                        int outChannels)
{
    reinterpret_cast<FMOD::DSP*>(state->instance)->release();
    for (unsigned int i = 0; i < length * static_cast<unsigned int>(outChannels); ++i)
        out[i] = 1.0f;
    return FMOD_OK;
}
}  // namespace

// A mixer thread renders all the time while the main thread adds units and
// releases them as soon as their callback has run: release must return
// only once the callback is done, and no call may start afterwards.
TEST(AudioKit_DSP, ReleaseWaitsForARunningReadCallbackAndNoneStartsAfter)
{
    RecordingSystem kit(48000, 64);
    std::atomic<bool> stop{false};
    std::thread mixer([&] {
        while (!stop.load())
        {
            AudioKitRenderFrames(kit.system, 64);
            AudioKitClearKeptFrames(kit.system);
            // Lets the main thread at the mix lock between blocks.
            std::this_thread::yield();
        }
    });
    const int kRounds = 100;
    for (int round = 0; round < kRounds; ++round)
    {
        // Lives for one round only. A callback started after release could touch a dead Probe, so
        // the promise under test also keeps this memory valid.
        Probe probe;
        FMOD::DSP* dsp = kit.MakeUnit(&ProbeRead, &probe);
        ASSERT_EQ(FMOD_OK, kit.master->addDSP(dsp, nullptr));
        // Bounded wait for the mixer to reach the unit at least once.
        for (int spin = 0; spin < 200000 && probe.calls.load() == 0; ++spin)
            std::this_thread::yield();
        ASSERT_GT(probe.calls.load(), 0) << "round " << round;
        ASSERT_EQ(FMOD_OK, dsp->release());
        // Must follow release: set earlier, it would also count calls that release is allowed to
        // wait for.
        probe.released.store(true);
        EXPECT_FALSE(probe.running.load()) << "release returned during the callback, round " << round;
        const int calls = probe.calls.load();
        // A few more blocks: the released unit is not called again.
        for (int spin = 0; spin < 1000; ++spin)
            std::this_thread::yield();
        EXPECT_EQ(calls, probe.calls.load()) << "round " << round;
        EXPECT_EQ(0, probe.callsAfterRelease.load()) << "round " << round;
    }
    stop.store(true);
    mixer.join();
}

TEST(AudioKit_DSP, ReleaseFromItsOwnReadCallbackFreesAfterTheBlock)
{
    RecordingSystem kit(48000, 64);
    FMOD::DSP* dsp = kit.MakeUnit(&SelfRelease);
    ASSERT_EQ(FMOD_OK, kit.master->addDSP(dsp, nullptr));
    // The unit leaves the network inside its callback: the block is mixed
    // without it, and its memory lasts until the block is done.
    kit.Render(64);
    // The first render runs the callback that releases the unit; this second one shows what the
    // network gives without it.
    std::vector<float> next = kit.Render(64);
    EXPECT_EQ(0.0f, next[0]) << "gone from the network";
    FMOD::DSP* head = nullptr;
    ASSERT_EQ(FMOD_OK, kit.master->getDSPHead(&head));
    EXPECT_NE(dsp, head);
}
