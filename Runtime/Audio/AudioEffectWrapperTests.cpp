/*
 * Checks the effect adapter from the record layouts up to rendered samples. The mixing tests build
 * a wrapper, have it create a kit unit, add that unit to a recording system's master group and
 * compare the rendered samples or the effect state read back from the unit. Definitions come
 * either straight from the test effects or through a scoped plugin that the scan finds. The host
 * state is one global record, so tests that depend on its tick save and restore it, and entries
 * made by a scan belong to the test, which deletes them at its end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Kits/Audio/Testing/AudioKitTestSupport.h"
#include "Runtime/Audio/AudioEffectWrapper.h"
#include "Runtime/Audio/Testing/TestEffectPlugin.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
using audiokittest::RecordingSystem;

// Compares whole names, case included, and returns the first match or null. The entry stays owned
// by the list.
AudioEffectWrapperRef* Find(const std::vector<AudioEffectWrapperRef*>& entries, const char* name)
{
    for (AudioEffectWrapperRef* entry : entries)
    {
        if (std::strcmp(entry->GetName(), name) == 0)
            return entry;
    }
    return nullptr;
}

// Clears the list after deleting, so no dangling pointers stay behind for a later scan to read.
void DeleteAll(std::vector<AudioEffectWrapperRef*>& entries)
{
    for (AudioEffectWrapperRef* entry : entries)
        QUARN_DELETE(entry, kMemAudio);
    entries.clear();
}

// The adapter keeps a unit's effect state as the unit's user data. The result is null when none is
// set, so callers assert on it before reading fields.
AudioEffectState* StateOf(FMOD::DSP* dsp)
{
    void* user = nullptr;
    dsp->getUserData(&user);
    return static_cast<AudioEffectState*>(user);
}

// Copies the whole global record and writes it back at scope end, which also happens when a
// failing ASSERT leaves the test early. A tick set by one test therefore never reaches the next.
struct ScopedHostState
{
    ScopedHostState() : saved(GetAudioPluginHostState()) {}
    ~ScopedHostState() { GetAudioPluginHostState() = saved; }
    AudioPluginHostState saved;
};
}  // namespace

// The static_asserts in the header mostly pin total sizes, which two swapped fields of equal size
// would still satisfy; these offsets pin the order. For example, eight 4-byte fields and the
// 32-byte name put create at 64, and process, the fourth 8-byte pointer from there, at 64 + 3 x 8
// = 88.
TEST(Audio_EffectWrapper, RecordsHaveTheirFixedLayouts)
{
    EXPECT_EQ(offsetof(AudioEffectDefinition, parameterCount), 20u);
    EXPECT_EQ(offsetof(AudioEffectDefinition, flags), 24u);
    EXPECT_EQ(offsetof(AudioEffectDefinition, name), 32u);
    EXPECT_EQ(offsetof(AudioEffectDefinition, create), 64u);
    EXPECT_EQ(offsetof(AudioEffectDefinition, process), 88u);
    EXPECT_EQ(offsetof(AudioEffectDefinition, parameters), 104u);
    EXPECT_EQ(offsetof(AudioEffectDefinition, getFloatBuffer), 128u);
    EXPECT_EQ(offsetof(AudioEffectParameterDefinition, description), 32u);
    EXPECT_EQ(offsetof(AudioEffectParameterDefinition, defaultValue), 48u);
    EXPECT_EQ(offsetof(AudioEffectState, sideChainBuffer), 24u);
    EXPECT_EQ(offsetof(AudioEffectState, flags), 40u);
    EXPECT_EQ(offsetof(AudioEffectState, dspBufferSize), 64u);
    EXPECT_EQ(offsetof(AudioEffectState, hostVersion), 68u);
}

// The plugin's gain runs inside the kit's network on the recording output,
// its parameter reaching it through the kit; the wrapper copied the plugin's
// records.
TEST(Audio_EffectWrapper, AGainPluginRunsInTheMixWithItsParameter)
{
    ScopedHostState host;
    testeffects::ScopedTestPlugin plugin;
    std::vector<AudioEffectWrapperRef*> entries;
    ScanAudioEffectDefinitions(entries);
    ASSERT_EQ(entries.size(), 3u);
    AudioEffectWrapperRef* gain = Find(entries, "Test Gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_NE(gain->GetDefinition().parameters, testeffects::GainDefinition().parameters) << "copied";

    RecordingSystem recording(48000, 256);
    float constant = 0.25f;
    FMOD::DSP* source = recording.MakeUnit(&audiokittest::WriteConstant, &constant);
    // The constant goes in first and the gain after it, so the gain sits nearer the output and
    // receives 0.25 as its input.
    ASSERT_EQ(FMOD_OK, recording.master->addDSP(source, nullptr));
    int effectData = 7;
    FMOD::DSP* dsp = gain->CreateDSP(recording.system, &effectData, nullptr);
    ASSERT_NE(dsp, nullptr);
    // One reference belongs to the scanned entry and one to the unit, so the unit could outlive
    // the entry.
    EXPECT_EQ(gain->GetReferenceCount(), 2) << "the unit holds the wrapper";
    AudioEffectState* state = StateOf(dsp);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->structSize, 80u);
    EXPECT_EQ(state->hostVersion, kAudioEffectHostVersion);
    EXPECT_EQ(state->hostState, &GetAudioPluginHostState());
    EXPECT_EQ(state->flags & kAudioEffectStateSideChainTarget, 0u);
    ASSERT_EQ(FMOD_OK, recording.master->addDSP(dsp, nullptr));
    ASSERT_EQ(FMOD_OK, dsp->setParameter(0, 3.0f));
    float value = 0.0f;
    ASSERT_EQ(FMOD_OK, dsp->getParameter(0, &value, nullptr, 0));
    EXPECT_EQ(value, 3.0f);
    // The kit rejects the value and the parameter stays at 3, as the samples below confirm.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, dsp->setParameter(0, 5.0f)) << "above the copied maximum";

    const std::vector<float> samples = recording.Render(512);
    // 512 frames in two channels give 1024 interleaved samples, rendered as two blocks of 256.
    ASSERT_EQ(samples.size(), 1024u);
    // 0.25 x 3 is exact in binary floating point, so the samples can be compared for equality.
    for (float sample : samples)
        ASSERT_EQ(sample, 0.75f);

    ASSERT_EQ(FMOD_OK, dsp->release());
    EXPECT_EQ(gain->GetReferenceCount(), 1);
    source->release();
    DeleteAll(entries);
}

TEST(Audio_EffectWrapper, CallbackResultsReachTheKit)
{
    RecordingSystem recording;
    {
        SCOPED_TRACE("a refused create gives no unit and keeps no reference");
        AudioEffectWrapperRef failing(testeffects::FailingDefinition());
        EXPECT_EQ(failing.CreateDSP(recording.system, nullptr, nullptr), nullptr);
        EXPECT_EQ(failing.GetReferenceCount(), 1);
    }
    {
        SCOPED_TRACE("missing callbacks count as success and the unit passes its input on");
        AudioEffectWrapperRef bare(testeffects::MakeDefinition("Bare"));
        FMOD::DSP* dsp = bare.CreateDSP(recording.system, nullptr, nullptr);
        ASSERT_NE(dsp, nullptr);
        EXPECT_EQ(FMOD_OK, dsp->reset());
        float constant = 0.5f;
        FMOD::DSP* source = recording.MakeUnit(&audiokittest::WriteConstant, &constant);
        recording.master->addDSP(source, nullptr);
        recording.master->addDSP(dsp, nullptr);
        const std::vector<float> samples = recording.Render(64);
        EXPECT_EQ(samples.front(), 0.5f);
        EXPECT_EQ(samples.back(), 0.5f);
        dsp->release();
        source->release();
    }
    {
        SCOPED_TRACE("a callback answering non-zero fails with FMOD_ERR_UNSUPPORTED; no state gives 36");
        // A copy of the record with only reset replaced: the parameter callbacks still work, so
        // the failure below comes from reset alone.
        AudioEffectDefinition refusing = testeffects::GainDefinition();
        refusing.reset = &testeffects::RefuseCreate;
        AudioEffectWrapperRef gain(refusing);
        FMOD::DSP* dsp = gain.CreateDSP(recording.system, nullptr, nullptr);
        ASSERT_NE(dsp, nullptr);
        EXPECT_EQ(FMOD_OK, dsp->setParameter(0, 2.0f));
        EXPECT_EQ(FMOD_ERR_UNSUPPORTED, dsp->reset());
        void* state = nullptr;
        dsp->getUserData(&state);
        // Without user data the callbacks find no effect state. The pointer is put back before
        // release, because the release callback needs the state too.
        dsp->setUserData(nullptr);
        EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, dsp->setParameter(0, 1.0f));
        dsp->setUserData(state);
        dsp->release();
    }
}

// A side-chain effect's buffer is cleared before processing when the block
// does not follow the previous one, and after processing when it does.
TEST(Audio_EffectWrapper, ATickGapClearsTheSideChainBeforeProcessing)
{
    ScopedHostState host;
    RecordingSystem recording(48000, 256);
    AudioEffectWrapperRef sideChain(testeffects::SideChainDefinition());
    // 256 stereo frames of a marker value that is easily told from a cleared buffer. The unit
    // keeps the bare pointer, so the vector has to live until the unit is released.
    std::vector<float> buffer(256 * 2, 5.0f);
    FMOD::DSP* dsp = sideChain.CreateDSP(recording.system, nullptr, buffer.data());
    ASSERT_NE(dsp, nullptr);
    EXPECT_NE(StateOf(dsp)->flags & kAudioEffectStateSideChainTarget, 0u);
    recording.master->addDSP(dsp, nullptr);
    // Starts the log empty, so entries 0 and 1 belong to the two renders below.
    testeffects::SideChainSeen().clear();

    GetAudioPluginHostState().dspTick = 1000;  // far from the previous block
    recording.Render(256);
    EXPECT_EQ(buffer[0], 0.0f);
    std::fill(buffer.begin(), buffer.end(), 5.0f);
    // 1000 + 256 = 1256, exactly one block further, so this block counts as following the previous
    // one.
    GetAudioPluginHostState().dspTick = 1256;  // the next block
    recording.Render(256);
    EXPECT_EQ(buffer[0], 0.0f) << "cleared after processing";
    // The buffer ends up cleared in both cases; only the values the effect saw while processing
    // tell the two orders apart.
    ASSERT_EQ(testeffects::SideChainSeen().size(), 2u);
    EXPECT_EQ(testeffects::SideChainSeen()[0], 0.0f) << "cleared before processing";
    EXPECT_EQ(testeffects::SideChainSeen()[1], 5.0f) << "kept while processing";
    dsp->release();
}

TEST(Audio_EffectWrapper, TheScanKeepsOneEntryPerNameAndMovesTheLastIntoAVanishedPlace)
{
    testeffects::ScopedTestPlugin plugin;
    // A reference to the plugin's live list: changing it changes what the next scan finds. The
    // pointers are copied out first because the list is reassigned below.
    std::vector<AudioEffectDefinition*>& offered = testeffects::Offered();
    AudioEffectDefinition* gain = offered[0];
    AudioEffectDefinition* sideChain = offered[1];
    AudioEffectDefinition* failing = offered[2];
    offered.push_back(gain);  // the same name twice
    std::vector<AudioEffectWrapperRef*> entries;
    ScanAudioEffectDefinitions(entries);
    ASSERT_EQ(entries.size(), 3u);
    AudioEffectWrapperRef* keptSideChain = entries[1];
    AudioEffectWrapperRef* keptFailing = entries[2];
    ScanAudioEffectDefinitions(entries);
    EXPECT_EQ(entries.size(), 3u) << "a name seen again keeps its entry";

    // With the gain gone, [gain, side chain, failing] becomes [failing, side chain]: the last
    // entry fills index 0 and index 1 stays. Comparing pointers shows that the surviving entries
    // were kept, not rebuilt.
    offered = {sideChain, failing};
    ScanAudioEffectDefinitions(entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], keptFailing) << "the last entry moved into the vanished one's place";
    EXPECT_EQ(entries[1], keptSideChain);

    std::vector<AudioEffectWrapperRef*> spatializers;
    GetSpatializerEffectDefinitions(entries, spatializers);
    EXPECT_TRUE(spatializers.empty());
    DeleteAll(entries);
}

TEST(Audio_EffectWrapper, TheNativePluginRegistryTakesLinkedInPluginsByName)
{
    // Other plugins may already be registered, so the counts are checked relative to this one,
    // which is also the index the new plugin gets.
    const int32_t before = GetNativePluginCount();
    EXPECT_TRUE(RegisterNativePlugin("Linked", &testeffects::OfferDefinitions));
    EXPECT_FALSE(RegisterNativePlugin("Linked", &testeffects::OfferDefinitions));
    EXPECT_EQ(GetNativePluginCount(), before + 1);
    // A non-null marker, so the check below proves that an index past the end writes null and does
    // not merely leave the pointer alone.
    AudioEffectDefinition** definitions = reinterpret_cast<AudioEffectDefinition**>(1);
    EXPECT_EQ(GetNativePluginAudioEffectDefinitions(before + 5, &definitions), 0);
    EXPECT_EQ(definitions, nullptr);
    EXPECT_EQ(GetNativePluginAudioEffectDefinitions(before, &definitions), 0) << "it offers nothing yet";
    EXPECT_TRUE(UnregisterNativePlugin("Linked"));
    EXPECT_FALSE(UnregisterNativePlugin("Linked"));
    EXPECT_EQ(GetNativePluginCount(), before);
}
