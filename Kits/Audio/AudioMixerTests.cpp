/*
 * Builds small networks of units and channel groups, renders them through a recording system, and
 * checks the samples that come out. Generator units overwrite their output and AddOne raises it,
 * so a sample's value tells which units ran, in what order, and which volumes were applied. Levels
 * are chosen as sums of powers of two, which floats hold without rounding, so nearly all
 * comparisons are exact. Units reach their parameters through a user data pointer to locals of the
 * test, so those locals must stay alive while rendering. Each test creates its own system, and
 * nothing carries over between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Kits/Audio/Testing/AudioKitTestSupport.h"

using audiokittest::AddOne;
using audiokittest::RecordingSystem;
using audiokittest::WriteConstant;

namespace
{
// Compares with exact equality, so callers must pick values that floats represent without
// rounding. A failing ASSERT returns from this helper only: the calling test goes on with its next
// statement.
void ExpectAll(const std::vector<float>& samples, float expected, const char* what)
{
    // An empty vector would pass the loop below without checking a single sample.
    ASSERT_FALSE(samples.empty()) << what;
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(expected, samples[i]) << what << " at sample " << i;
}

// The state of one sine generator, handed to WriteSine as user data. The rate must equal the
// system's own rate, or the tone lands at another frequency than the one written here.
struct Sine
{
    double frequency;
    double rate;
    // Counts frames over the whole life of the generator, not within a block.
    uint64_t frame;
};

// Ignores its input and overwrites the output, which makes it a source. The samples are
// interleaved, so frame f of channel c sits at f * outChannels + c.
FMOD_RESULT WriteSine(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                      int outChannels)
{
    void* user = nullptr;
    reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&user);
    Sine* sine = static_cast<Sine*>(user);
    // The frame counter moves on in the shared state, so the next block continues the wave where
    // this one ended. Starting from zero in each block would put a phase jump at every block edge
    // and smear the spectrum.
    for (unsigned int f = 0; f < length; ++f, ++sine->frame)
    {
        // Test signal only: the peak bin is compared with a tolerance.
        const float value = static_cast<float>(std::sin(2.0 * M_PI * sine->frequency * sine->frame / sine->rate));
        // Both channels carry the same value, so the spectrum test can read channel 0 alone.
        for (int c = 0; c < outChannels; ++c)
            out[f * outChannels + c] = value;
    }
    return FMOD_OK;
}
}  // namespace

TEST(AudioKit_Mixer, ClockAdvancesByExactlyTheRenderedFrames)
{
    RecordingSystem kit(48000, 256);
    EXPECT_EQ(0u, kit.Clock());
    // Lengths just below, at and above the 256-frame block, plus longer ones, catch a clock that
    // counts whole blocks. The running totals are 1, 256, 512, 769, 1769 and 5865.
    const unsigned int counts[] = {1, 255, 256, 257, 1000, 4096};
    uint64_t total = 0;
    for (unsigned int n : counts)
    {
        ASSERT_EQ(FMOD_OK, AudioKitRenderFrames(kit.system, n));
        total += n;
        EXPECT_EQ(total, kit.Clock()) << "after rendering " << n << " frames";
    }
}

TEST(AudioKit_Mixer, ConstantUnderAGroupAtHalfVolumeGivesExactlyHalf)
{
    RecordingSystem kit;
    float value = 0.75f;
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("half", &group));
    // A new group already plays into the master, so this call repeats an existing link. Were the
    // link doubled, the result would be 0.75 instead of 0.375.
    ASSERT_EQ(FMOD_OK, kit.master->addGroup(group));
    FMOD::DSP* unit = kit.MakeUnit(&WriteConstant, &value);
    ASSERT_EQ(FMOD_OK, group->addDSP(unit, nullptr));
    ASSERT_EQ(FMOD_OK, group->setVolume(0.5f));
    // 700 frames are two full blocks of 256 and a partial one of 188, so the volume is also
    // checked on a short block.
    ExpectAll(kit.Render(700), 0.375f, "half volume");
}

TEST(AudioKit_Mixer, NestedVolumesMultiply)
{
    RecordingSystem kit;
    float value = 1.0f;
    FMOD::ChannelGroup* outer = nullptr;
    FMOD::ChannelGroup* middle = nullptr;
    FMOD::ChannelGroup* inner = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("outer", &outer));
    ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("middle", &middle));
    ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("inner", &inner));
    // Only the two lower links are made by hand; outer reaches the master through the default
    // parent of a new group.
    ASSERT_EQ(FMOD_OK, outer->addGroup(middle));
    ASSERT_EQ(FMOD_OK, middle->addGroup(inner));
    ASSERT_EQ(FMOD_OK, inner->addDSP(kit.MakeUnit(&WriteConstant, &value), nullptr));
    ASSERT_EQ(FMOD_OK, outer->setVolume(0.5f));
    ASSERT_EQ(FMOD_OK, middle->setVolume(0.25f));
    ASSERT_EQ(FMOD_OK, inner->setVolume(0.5f));
    // A volume above one is accepted and amplifies: 0.5 x 0.25 x 0.5 is 0.0625, and doubling it in
    // the master gives 0.125.
    ASSERT_EQ(FMOD_OK, kit.master->setVolume(2.0f));
    ExpectAll(kit.Render(300), 0.125f, "0.5 x 0.25 x 0.5 x 2");
}

TEST(AudioKit_Mixer, BypassedUnitPassesItsInputAndInactiveUnitIsSilent)
{
    RecordingSystem kit;
    float value = 0.25f;
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("chain", &group));
    FMOD::DSP* source = kit.MakeUnit(&WriteConstant, &value);
    FMOD::DSP* adder = kit.MakeUnit(&AddOne);
    ASSERT_EQ(FMOD_OK, group->addDSP(source, nullptr));
    // The unit added last becomes the head, so the signal runs from source to adder: 0.25 + 1 =
    // 1.25.
    ASSERT_EQ(FMOD_OK, group->addDSP(adder, nullptr));
    ExpectAll(kit.Render(256), 1.25f, "both units run");
    ASSERT_EQ(FMOD_OK, adder->setBypass(true));
    bool bypass = false;
    ASSERT_EQ(FMOD_OK, adder->getBypass(&bypass));
    EXPECT_TRUE(bypass);
    ExpectAll(kit.Render(256), 0.25f, "bypassed unit passes its input");
    ASSERT_EQ(FMOD_OK, adder->setBypass(false));
    // The adder runs again here, so the expected 1.0 is silence plus one. A result of 1.25 would
    // mean the inactive source was still heard.
    ASSERT_EQ(FMOD_OK, source->setActive(false));
    ExpectAll(kit.Render(256), 1.0f, "inactive source gives silence to the adder");
}

TEST(AudioKit_Mixer, GroupsSumTheirChildren)
{
    RecordingSystem kit;
    float a = 0.25f, b = 0.5f;
    FMOD::ChannelGroup* first = nullptr;
    FMOD::ChannelGroup* second = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("a", &first));
    ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("b", &second));
    ASSERT_EQ(FMOD_OK, first->addDSP(kit.MakeUnit(&WriteConstant, &a), nullptr));
    ASSERT_EQ(FMOD_OK, second->addDSP(kit.MakeUnit(&WriteConstant, &b), nullptr));
    // Neither group is attached explicitly; both play into the master by default, where 0.25 + 0.5
    // makes 0.75.
    ExpectAll(kit.Render(256), 0.75f, "two children of the master");
}

TEST(AudioKit_Mixer, AddGroupMovesTheChildAndReleaseHandsChildrenUp)
{
    RecordingSystem kit;
    float value = 1.0f;
    FMOD::ChannelGroup* quiet = nullptr;
    FMOD::ChannelGroup* loud = nullptr;
    FMOD::ChannelGroup* child = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("quiet", &quiet));
    ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("loud", &loud));
    ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("child", &child));
    ASSERT_EQ(FMOD_OK, quiet->setVolume(0.5f));
    ASSERT_EQ(FMOD_OK, child->addDSP(kit.MakeUnit(&WriteConstant, &value), nullptr));

    FMOD::ChannelGroup* parent = nullptr;
    ASSERT_EQ(FMOD_OK, child->getParentGroup(&parent));
    EXPECT_EQ(kit.master, parent) << "a new group plays into the master";

    ASSERT_EQ(FMOD_OK, quiet->addGroup(child));
    // No removal comes between the two calls: adding the child to loud must take it out of quiet.
    // If it stayed in both, the mix below would be 1.0 + 0.5 = 1.5.
    ASSERT_EQ(FMOD_OK, loud->addGroup(child));
    ASSERT_EQ(FMOD_OK, child->getParentGroup(&parent));
    EXPECT_EQ(loud, parent);
    // Starts at a value no count can have, so a call that succeeds without writing the result is
    // noticed.
    int count = -1;
    ASSERT_EQ(FMOD_OK, quiet->getNumGroups(&count));
    EXPECT_EQ(0, count) << "the child left its former parent";
    ExpectAll(kit.Render(256), 1.0f, "heard once, through its new parent");

    // The path is now child, loud, quiet, master, and only quiet lowers the level.
    ASSERT_EQ(FMOD_OK, quiet->addGroup(loud));
    ExpectAll(kit.Render(256), 0.5f, "under the quiet group");
    // At this point quiet is two levels above child, so the check has to follow the whole line of
    // ancestors and not just the direct parent. The two calls after it cover the group itself and
    // the root.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, child->addGroup(quiet)) << "a group cannot hold its parent";
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, child->addGroup(child));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, child->addGroup(kit.master));

    // Releasing the middle group must hand the child to quiet and not to the master. The render
    // tells the two apart: 0.5 under quiet, 1.0 directly under the master.
    ASSERT_EQ(FMOD_OK, loud->release());
    ASSERT_EQ(FMOD_OK, child->getParentGroup(&parent));
    EXPECT_EQ(quiet, parent) << "the released group's child moves to its parent";
    ExpectAll(kit.Render(256), 0.5f, "still under the quiet group");
    // The root of the tree cannot be released through this call, unlike the groups made by the
    // test.
    EXPECT_EQ(FMOD_ERR_BADCOMMAND, kit.master->release());
}

TEST(AudioKit_Mixer, AddDSPPutsTheUnitAtTheHeadAndRemoveJoinsTheChain)
{
    RecordingSystem kit;
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("chain", &group));
    FMOD::DSP* own = nullptr;
    // The group's own unit is fetched before anything is added, because it is the head only while
    // the chain is otherwise empty. Later it is the far end that the first adder reads from.
    ASSERT_EQ(FMOD_OK, group->getDSPHead(&own));
    FMOD::DSP* first = kit.MakeUnit(&AddOne);
    FMOD::DSP* second = kit.MakeUnit(&AddOne);
    ASSERT_EQ(FMOD_OK, group->addDSP(first, nullptr));
    // Each added unit goes in front of the former head, so the signal now runs own, first, second.
    // The two getInput calls below walk that chain backwards.
    ASSERT_EQ(FMOD_OK, group->addDSP(second, nullptr));
    FMOD::DSP* head = nullptr;
    ASSERT_EQ(FMOD_OK, group->getDSPHead(&head));
    EXPECT_EQ(second, head);
    FMOD::DSP* input = nullptr;
    ASSERT_EQ(FMOD_OK, second->getInput(0, &input, nullptr));
    EXPECT_EQ(first, input);
    ASSERT_EQ(FMOD_OK, first->getInput(0, &input, nullptr));
    EXPECT_EQ(own, input);
    ExpectAll(kit.Render(256), 2.0f, "two adders");

    // Taking out the head must make its input the new head and keep the group audible; a broken
    // chain would render 0.0.
    ASSERT_EQ(FMOD_OK, second->remove());
    ASSERT_EQ(FMOD_OK, group->getDSPHead(&head));
    EXPECT_EQ(first, head);
    ExpectAll(kit.Render(256), 1.0f, "one adder left");
    // The volume applies to what leaves the head: (0 + 1) x 0.5 = 0.5. Applied at the group's own
    // unit instead, it would scale silence and the adder would still give 1.0.
    ASSERT_EQ(FMOD_OK, group->setVolume(0.5f));
    ExpectAll(kit.Render(256), 0.5f, "the volume follows the head");

    // Placing a unit again first takes it from where it was.
    ASSERT_EQ(FMOD_OK, kit.master->addDSP(first, nullptr));
    // The group now yields silence and the master adds one. Had the unit also stayed in the group,
    // the result would be 0.5 + 1 = 1.5.
    ExpectAll(kit.Render(256), 1.0f, "the adder moved to the master");
}

TEST(AudioKit_Mixer, UnitWithoutAChannelCountTakesWhateverReachesIt)
{
    RecordingSystem kit;
    // The counts start at -1, so the checks fail if the callback never runs.
    struct Seen
    {
        int in = -1;
        int out = -1;
        unsigned int length = 0;
    } seen;
    // The lambda captures nothing, which is what lets it convert to a plain function pointer; it
    // reaches seen through the user data instead.
    auto record = [](FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                     int outChannels) -> FMOD_RESULT {
        void* user = nullptr;
        reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&user);
        Seen* s = static_cast<Seen*>(user);
        s->in = inChannels;
        s->out = outChannels;
        s->length = length;
        std::memcpy(out, in, sizeof(float) * length * inChannels);
        return FMOD_OK;
    };
    FMOD::DSP* unit = kit.MakeUnit(record, &seen);
    ASSERT_EQ(FMOD_OK, kit.master->addDSP(unit, nullptr));
    // 300 frames are mixed as a block of 256 and one of 44. The callback overwrites its record
    // each time, so the length left at the end is 44.
    kit.Render(300);
    EXPECT_EQ(2, seen.in);
    EXPECT_EQ(2, seen.out);
    EXPECT_EQ(300u - 256u, seen.length) << "the last, shorter block";

    // A mono generator feeds both output channels.
    float value = 0.5f;
    FMOD::DSP* mono = kit.MakeUnit(&WriteConstant, &value, 1);
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("mono", &group));
    ASSERT_EQ(FMOD_OK, group->addDSP(mono, nullptr));
    // The recording unit still sits on the master and copies its input unchanged, so the samples
    // are those of the mono unit.
    ExpectAll(kit.Render(256), 0.5f, "mono on both channels");
}

TEST(AudioKit_Mixer, NetworkRefusesLoopsAndWalksLikeTheReverbRerouting)
{
    RecordingSystem kit;
    FMOD::DSP* a = kit.MakeUnit(&AddOne);
    FMOD::DSP* b = kit.MakeUnit(&AddOne);
    // From here b feeds a. The reverse link would close a loop, leaving neither unit able to run
    // first, and a unit feeding itself is the shortest loop.
    ASSERT_EQ(FMOD_OK, a->addInput(b, nullptr));
    EXPECT_EQ(FMOD_ERR_DSP_CONNECTION, b->addInput(a, nullptr));
    EXPECT_EQ(FMOD_ERR_DSP_CONNECTION, a->addInput(a, nullptr));

    // The walk the engine makes to find reverb units: none is named so.
    FMOD::DSP* head = nullptr;
    ASSERT_EQ(FMOD_OK, kit.master->getDSPHead(&head));
    FMOD::DSP* parent = nullptr;
    // The master's head has an output of its own: one more unit stands above it, with the master
    // as its single input.
    ASSERT_EQ(FMOD_OK, head->getOutput(0, &parent, nullptr));
    ASSERT_NE(nullptr, parent);
    int inputs = 0;
    ASSERT_EQ(FMOD_OK, parent->getNumInputs(&inputs));
    EXPECT_EQ(1, inputs);
    for (int n = 0; n < inputs; ++n)
    {
        FMOD::DSP* unit = nullptr;
        ASSERT_EQ(FMOD_OK, parent->getInput(n, &unit, nullptr));
        char name[256] = {};
        ASSERT_EQ(FMOD_OK, unit->getInfo(name, nullptr, nullptr, nullptr, nullptr));
        EXPECT_STRNE("SFX Reverb", name);
    }
    // A bogus non-null pointer, never dereferenced, shows that the failing call resets the result
    // to null instead of leaving it as it was.
    FMOD::DSP* missing = reinterpret_cast<FMOD::DSP*>(1);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, head->getInput(5, &missing, nullptr));
    EXPECT_EQ(nullptr, missing);
}

TEST(AudioKit_Mixer, NonFiniteVolumesAreRefused)
{
    RecordingSystem kit;
    float value = 1.0f;
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("g", &group));
    ASSERT_EQ(FMOD_OK, group->addDSP(kit.MakeUnit(&WriteConstant, &value), nullptr));
    ASSERT_EQ(FMOD_OK, group->setVolume(0.5f));
    // NaN compares false with every number, so a plain range test can let it through, and one NaN
    // sample turns every sum it enters into NaN.
    const float bad[] = {NAN, INFINITY, -INFINITY};
    for (float v : bad)
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, group->setVolume(v)) << v;
    float volume = 0.0f;
    // Checks the stored volume as well as the rendered one, since a refused call must change
    // neither.
    ASSERT_EQ(FMOD_OK, group->getVolume(&volume));
    EXPECT_EQ(0.5f, volume);
    ExpectAll(kit.Render(256), 0.5f, "the mix kept the last finite volume");
}

TEST(AudioKit_Mixer, WaveDataReadsTheGroupsLastFrames)
{
    RecordingSystem kit(48000, 256);
    float value = 0.5f;
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("g", &group));
    ASSERT_EQ(FMOD_OK, group->addDSP(kit.MakeUnit(&WriteConstant, &value), nullptr));
    ASSERT_EQ(FMOD_OK, group->setVolume(0.5f));
    // Filled with -1 so that the zeros expected next must have been written by the call.
    std::vector<float> wave(256, -1.0f);
    ASSERT_EQ(FMOD_OK, group->getWaveData(wave.data(), 256, 1));
    ExpectAll(wave, 0.0f, "nothing kept before the first read");
    // Twice the 256 values read below, so the whole window holds rendered frames and no leading
    // silence.
    kit.Render(512);
    ASSERT_EQ(FMOD_OK, group->getWaveData(wave.data(), 256, 1));
    // 0.5 from the unit times the group volume 0.5 is 0.25; reading 0.5 would mean the samples
    // were taken before the volume.
    ExpectAll(wave, 0.25f, "the group's output after its volume");

    struct Case
    {
        int count;
        int channel;
    };
    // Zero, 32 and 16384 are refused for their size and 100 for not being a power of two, while
    // 256 is accepted above. Channels 2 and -1 lie just outside the stereo range of 0 to 1.
    const Case refused[] = {{0, 0}, {32, 0}, {100, 0}, {16384, 0}, {256, 2}, {256, -1}};
    for (const Case& c : refused)
    {
        // At least one element, because data() of an empty vector may be null, and the refusal
        // should come from the count alone.
        std::vector<float> out(c.count > 0 ? c.count : 1);
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, group->getWaveData(out.data(), c.count, c.channel))
            << c.count << " values of channel " << c.channel;
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, group->getSpectrum(out.data(), c.count, c.channel,
                                                             FMOD_DSP_FFT_WINDOW_HANNING))
            << c.count << " values of channel " << c.channel;
    }
    // The end marker of the window enumeration is one past the last usable window.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, group->getSpectrum(wave.data(), 256, 0, FMOD_DSP_FFT_WINDOW_MAX));
}

TEST(AudioKit_Mixer, SpectrumOfOneKilohertzPeaksInBin21ForEveryWindow)
{
    RecordingSystem kit(48000, 512);
    // With 1024 values at 48000 Hz a bin spans 46.875 Hz, and 1000 / 46.875 is 21.33. The tone
    // falls between bins 21 and 22, hence the tolerance of one bin.
    Sine sine = {1000.0, 48000.0, 0};
    FMOD::DSP* unit = kit.MakeUnit(&WriteSine, &sine);
    ASSERT_EQ(FMOD_OK, kit.master->addDSP(unit, nullptr));
    std::vector<float> spectrum(1024);
    // Reads once before rendering, as the wave data test does, so that frames are kept from here
    // on; the 2048 frames rendered next fill the 1024-value window.
    ASSERT_EQ(FMOD_OK, kit.master->getSpectrum(spectrum.data(), 1024, 0, FMOD_DSP_FFT_WINDOW_RECT));
    kit.Render(2048);
    for (int window = FMOD_DSP_FFT_WINDOW_RECT; window < FMOD_DSP_FFT_WINDOW_MAX; ++window)
    {
        ASSERT_EQ(FMOD_OK, kit.master->getSpectrum(spectrum.data(), 1024, 0,
                                                   static_cast<FMOD_DSP_FFT_WINDOW>(window)));
        int peak = 0;
        for (int k = 1; k < 1024; ++k)
            if (spectrum[k] > spectrum[peak])
                peak = k;
        EXPECT_NEAR(21, peak, 1) << "window " << window;
        // The spectrum is scaled so that a full-scale sine reads about one. Lying a third of a bin
        // off centre costs some height, about 0.83 remaining with the rectangular window, and the
        // upper bound leaves room for rounding.
        EXPECT_GT(spectrum[peak], 0.5f) << "window " << window;
        EXPECT_LE(spectrum[peak], 1.01f) << "window " << window;
        // Bin 512 is exactly half the rate, 24000 Hz, so the part that must be zero begins one bin
        // later.
        for (int k = 513; k < 1024; ++k)
            ASSERT_EQ(0.0f, spectrum[k]) << "above half the rate, window " << window;
    }
}

TEST(AudioKit_Mixer, DisconnectAllAndAddInputMoveAUnitsOutput)
{
    RecordingSystem kit;
    float value = 0.5f;
    FMOD::ChannelGroup* quiet = nullptr;
    FMOD::ChannelGroup* feeder = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("quiet", &quiet));
    ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("feeder", &feeder));
    ASSERT_EQ(FMOD_OK, quiet->setVolume(0.5f));
    FMOD::DSP* unit = kit.MakeUnit(&WriteConstant, &value);
    ASSERT_EQ(FMOD_OK, feeder->addDSP(unit, nullptr));
    ExpectAll(kit.Render(256), 0.5f, "straight into the master");

    // Outputs only: the unit keeps its inputs and feeds the quiet group.
    ASSERT_EQ(FMOD_OK, unit->disconnectAll(false, true));
    int outputs = -1, inputs = -1;
    ASSERT_EQ(FMOD_OK, unit->getNumOutputs(&outputs));
    ASSERT_EQ(FMOD_OK, unit->getNumInputs(&inputs));
    EXPECT_EQ(0, outputs);
    // The remaining input is the feeder's own unit, which stays linked below this one.
    EXPECT_EQ(1, inputs);
    ExpectAll(kit.Render(256), 0.0f, "feeding nothing");
    FMOD::DSP* quietHead = nullptr;
    ASSERT_EQ(FMOD_OK, quiet->getDSPHead(&quietHead));
    FMOD::DSPConnection* connection = nullptr;
    // The unit enters ahead of the quiet group's volume, so 0.5 becomes 0.25 although the unit was
    // added to another group.
    ASSERT_EQ(FMOD_OK, quietHead->addInput(unit, &connection));
    ASSERT_NE(nullptr, connection);
    ExpectAll(kit.Render(256), 0.25f, "through the quiet group");
    ASSERT_EQ(FMOD_OK, connection->setMix(0.5f));
    // The render after this refusal also proves that the earlier mix of 0.5 was kept: 0.5 x 0.5 x
    // 0.5 = 0.125.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, connection->setMix(NAN));
    ExpectAll(kit.Render(256), 0.125f, "the connection's level");
    ASSERT_EQ(FMOD_OK, quietHead->disconnectFrom(unit));
    // The first call already removed the link, so the repeat reports that there is none.
    EXPECT_EQ(FMOD_ERR_DSP_NOTFOUND, quietHead->disconnectFrom(unit));
    ExpectAll(kit.Render(256), 0.0f, "disconnected");
}
