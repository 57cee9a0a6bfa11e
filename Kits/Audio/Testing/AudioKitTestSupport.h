// Test support for the audio kit: a system on the recording output, one on
// the stepped no-sound output, and units that write known signals.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Kits/Audio/AudioKit.h"
#include "Kits/Audio/AudioKitHooks.h"

namespace audiokittest
{
// A system on the recording output, initialised with the given rate and
// block length (stereo), released at the end of the test.
class RecordingSystem
{
public:
    explicit RecordingSystem(int rate = 48000, unsigned int blockLength = 256)
    {
        EXPECT_EQ(FMOD_OK, FMOD::System_Create(&system));
        EXPECT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_RECORDING));
        EXPECT_EQ(FMOD_OK, system->setDSPBufferSize(blockLength, 4));
        EXPECT_EQ(FMOD_OK, system->setSoftwareFormat(rate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 6,
                                                     FMOD_DSP_RESAMPLER_LINEAR));
        EXPECT_EQ(FMOD_OK, system->init(32, FMOD_INIT_NORMAL, nullptr));
        EXPECT_EQ(FMOD_OK, system->getMasterChannelGroup(&master));
    }
    ~RecordingSystem()
    {
        if (system != nullptr)
            system->release();
    }
    RecordingSystem(const RecordingSystem&) = delete;
    RecordingSystem& operator=(const RecordingSystem&) = delete;

    uint64_t Clock() const
    {
        unsigned int hi = 0, lo = 0;
        system->getDSPClock(&hi, &lo);
        return (static_cast<uint64_t>(hi) << 32) | lo;
    }

    // Renders `frames` frames and returns them (interleaved stereo).
    std::vector<float> Render(unsigned int frames)
    {
        AudioKitClearKeptFrames(system);
        EXPECT_EQ(FMOD_OK, AudioKitRenderFrames(system, frames));
        const float* samples = nullptr;
        unsigned int kept = 0;
        int channels = 0;
        EXPECT_EQ(FMOD_OK, AudioKitGetKeptFrames(system, &samples, &kept, &channels));
        EXPECT_EQ(frames, kept);
        return std::vector<float>(samples, samples + static_cast<size_t>(kept) * channels);
    }

    FMOD::DSP* MakeUnit(FMOD_DSP_READCALLBACK read, void* userData = nullptr, int channels = 0)
    {
        FMOD_DSP_DESCRIPTION description = {};
        std::strncpy(description.name, "Test unit", sizeof(description.name) - 1);
        description.read = read;
        description.userdata = userData;
        description.channels = channels;
        FMOD::DSP* dsp = nullptr;
        EXPECT_EQ(FMOD_OK, system->createDSP(&description, &dsp));
        return dsp;
    }

    FMOD::System* system = nullptr;
    FMOD::ChannelGroup* master = nullptr;
};

// A system on the no-sound output in its stepped mode, keeping up to
// `keepFrames` frames of its mix (stereo), released at the end of the test.
class SteppedNoSoundSystem
{
public:
    explicit SteppedNoSoundSystem(int rate = 44100, unsigned int blockLength = 256, unsigned int keepFrames = 1u << 20)
    {
        EXPECT_EQ(FMOD_OK, FMOD::System_Create(&system));
        EXPECT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_NOSOUND));
        EXPECT_EQ(FMOD_OK, AudioKitKeepNoSoundFrames(system, keepFrames));
        EXPECT_EQ(FMOD_OK, AudioKitSetNoSoundStepped(system, true));
        EXPECT_EQ(FMOD_OK, system->setDSPBufferSize(blockLength, 4));
        EXPECT_EQ(FMOD_OK, system->setSoftwareFormat(rate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 6,
                                                     FMOD_DSP_RESAMPLER_LINEAR));
        EXPECT_EQ(FMOD_OK, system->init(32, FMOD_INIT_NORMAL, nullptr));
        EXPECT_EQ(FMOD_OK, system->getMasterChannelGroup(&master));
    }
    ~SteppedNoSoundSystem()
    {
        if (system != nullptr)
            system->release();
    }
    SteppedNoSoundSystem(const SteppedNoSoundSystem&) = delete;
    SteppedNoSoundSystem& operator=(const SteppedNoSoundSystem&) = delete;

    // Everything kept so far (interleaved stereo).
    std::vector<float> Kept() const
    {
        const float* samples = nullptr;
        unsigned int frames = 0;
        int channels = 0;
        EXPECT_EQ(FMOD_OK, AudioKitGetKeptFrames(system, &samples, &frames, &channels));
        return std::vector<float>(samples, samples + static_cast<size_t>(frames) * channels);
    }

    FMOD::System* system = nullptr;
    FMOD::ChannelGroup* master = nullptr;
};

// Writes the float its user data points at to every sample.
inline FMOD_RESULT WriteConstant(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                                 int outChannels)
{
    void* user = nullptr;
    reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&user);
    const float value = *static_cast<const float*>(user);
    for (unsigned int i = 0; i < length * static_cast<unsigned int>(outChannels); ++i)
        out[i] = value;
    return FMOD_OK;
}

// Adds 1 to every sample of its input.
inline FMOD_RESULT AddOne(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                          int outChannels)
{
    for (unsigned int i = 0; i < length * static_cast<unsigned int>(outChannels); ++i)
        out[i] = in[i] + 1.0f;
    return FMOD_OK;
}
}  // namespace audiokittest
