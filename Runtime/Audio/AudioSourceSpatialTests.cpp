/*
 * Checks the spatial half of AudioSource at three levels: the attenuation formulas called
 * directly, the settings read back from the live kit channel, and the peak of the mixed output.
 * Most tests start the manager with a tone, add the fixture's listener, play a source and then
 * change a setting or move the transform. UpdateAllChannels3D carries such changes to the channel,
 * so it runs before the values are read. The last test registers its own spatializer effect and
 * follows the source's values through the shared record and back through the attenuation callback.
 */
#include <cstring>

#include "Runtime/Audio/AudioEffectWrapper.h"
#include "Runtime/Audio/Testing/AudioSourceTestSupport.h"
#include "Runtime/Audio/Testing/TestEffectPlugin.h"
#include "Runtime/Player/Services/NativePlugins.h"

namespace
{
using sourcetest::AudioSourceTest;

// Adds the start that the channel tests share: a source has to play and a short frame has to be
// mixed before its channel is inspected.
class Audio_SourceSpatial : public AudioSourceTest
{
protected:
    // A playing source with the tone at `position`, its main channel live.
    AudioSource* PlayingSource(const Vector3f& position, AudioClip* clip)
    {
        AudioSource* source = AddSource(*MakeNode("Emitter", position), clip);
        source->Play();
        Frame(64);
        EXPECT_NE(source->GetMainChannel().GetInstance(), nullptr);
        return source;
    }
};

// The spatializer of the tests: its create callback puts a distance
// attenuation callback into the record that halves the attenuation.
int32_t HalveAttenuation(AudioEffectState* state, float distance, float attenuationIn, float* attenuationOut)
{
    *attenuationOut = attenuationIn * 0.5f;
    // Zero tells GetDistanceAttenuation to take the halved value; another result would make it
    // keep the plain rolloff.
    return 0;
}

int32_t SpatializerCreate(AudioEffectState* state)
{
    auto callback = &HalveAttenuation;
    // The 16 has to match kAttenuationCallbackOffset, which is private to AudioSourceSpatial.cpp
    // and so is repeated here as a number.
    std::memcpy(state->spatializerData->sourceValues + 16, &callback, sizeof(callback));
    return 0;
}

// Passes the sound through unchanged. The copy is sized by the output channels, so it relies on
// the input having as many.
int32_t SpatializerProcess(AudioEffectState* state, float* in, float* out, uint32_t length, int32_t inChannels,
                           int32_t outChannels)
{
    std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(outChannels));
    return 0;
}

// Takes its offset from the start of the record, unlike the offsets in AudioSourceSpatial.cpp,
// which count from sourceValues.
float StoredFloat(const AudioSpatializerData& data, size_t offset)
{
    float value = 0.0f;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&data) + offset, sizeof(float));
    return value;
}
}  // namespace

// Calls the formulas directly, so no clip and no playing channel are needed.
TEST_F(Audio_SourceSpatial, RolloffModesWithAndWithoutAListener)
{
    StartManager();
    AudioSource* source = AddSource(*MakeNode("Emitter", Vector3f(0.0f, 0.0f, 8.0f)));
    source->SetMinDistance(2.0f);
    source->SetMaxDistance(10.0f);
    struct Case
    {
        int32_t mode;
        float distance;
        float expected;
    };
    // With a minimum of 2 and a maximum of 10, logarithmic at 4 gives 2 / 4 and linear at 6 gives
    // (10 - 6) / 8. Linear at 12 would be -0.25 and is clamped to 0. Mode 7 is no known mode and
    // gives full level.
    const Case cases[] = {
        {AudioSource::kRolloffLogarithmic, 0.0f, 1.0f},  // min / 0.000001 clamped
        {AudioSource::kRolloffLogarithmic, 4.0f, 0.5f},
        {AudioSource::kRolloffLogarithmic, 8.0f, 0.25f},
        {AudioSource::kRolloffLinear, 0.0f, 1.0f},  // max / (max - min) clamped
        {AudioSource::kRolloffLinear, 6.0f, 0.5f},
        {AudioSource::kRolloffLinear, 12.0f, 0.0f},
        {AudioSource::kRolloffCustom, 5.0f, 0.5f},  // keys (0, 1), (1, 0) at 5 / 10
        {7, 5.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        source->SetRolloffMode(c.mode);
        EXPECT_FLOAT_EQ(source->GetRolloffAttenuation(c.distance), c.expected) << c.mode << " at " << c.distance;
    }
    // No listener: every distance is 0.
    source->SetRolloffMode(AudioSource::kRolloffLinear);
    // Linear at distance 0 is 10 / 8, clamped to 1.
    EXPECT_EQ(source->GetDistanceAttenuation(), 1.0f);
    GetAudioManager().AddListener(&listener);
    EXPECT_FLOAT_EQ(source->GetDistanceAttenuation(), 0.25f) << "(10 - 8) / (10 - 2)";
    source->SetMinDistance(10.0f);
    // The range is 0 here, so the linear mode returns 1 and does not divide.
    EXPECT_EQ(source->GetRolloffAttenuation(3.0f), 1.0f) << "minimum equal to the maximum";
    // The rolloff scale stretches the distance beyond the minimum.
    GetAudioManager().GetSettingsForWriting().rolloffScale = 2.0f;
    // Back to 2 so that distance 4 lies beyond the minimum, as the scale leaves shorter distances
    // alone. It then counts as 2 + 2 * (4 - 2) = 6.
    source->SetMinDistance(2.0f);
    source->SetRolloffMode(AudioSource::kRolloffLogarithmic);
    EXPECT_FLOAT_EQ(source->GetRolloffAttenuation(4.0f), 2.0f / 6.0f);
    // A custom curve emptied at run time reads as its default, not past its
    // end.
    source->SetRolloffMode(AudioSource::kRolloffCustom);
    // An empty key range removes all keys. The built-in fall from 1 to 0 then applies: 1 - 2.5 /
    // 10 = 0.75.
    source->GetRolloffCurve().Assign(nullptr, nullptr);
    EXPECT_FLOAT_EQ(source->GetRolloffAttenuation(2.5f), 0.75f);
}

// Each curve gets a single key, which makes it a constant, so the expected values do not depend on
// the distance.
TEST_F(Audio_SourceSpatial, ChannelSettingsFromTheCurvesAtTheListenersDistance)
{
    AudioClip* clip = StartWithTone(80000);
    GetAudioManager().AddListener(&listener);
    AudioSource* source = PlayingSource(Vector3f(0.0f, 0.0f, 0.0f), clip);
    SoundChannelInstance* channel = source->GetMainChannel().GetInstance();
    FMOD::Channel* kit = channel->GetFMODChannel();
    struct Case
    {
        float spread;        // curve value
        float reverbMix;     // curve value
        float blend;
        float expectedSpread;
        int expectedRoom;
    };
    // The spreads show the scaling and both clamps: 0.5 gives 180 degrees, 1.2 stops at 360 and
    // -0.5 at 0. The mixes reach each branch of the Room conversion: above 1, exactly 1, between 0
    // and 1, and 0.
    const Case cases[] = {
        {0.5f, 1.1f, 1.0f, 180.0f, 1000},
        {1.2f, 1.0f, 0.25f, 360.0f, 0},
        {-0.5f, 0.5f, 0.0f, 0.0f, -602},
        {0.0f, 0.0f, 1.0f, 0.0f, -10000},
    };
    for (const Case& c : cases)
    {
        const AnimationCurve::KeyframeType spread(0.0f, c.spread);
        source->GetSpreadCurve().Assign(&spread, &spread + 1);
        const AnimationCurve::KeyframeType mix(0.0f, c.reverbMix);
        source->GetReverbZoneMixCurve().Assign(&mix, &mix + 1);
        source->SetSpatialBlend(c.blend);
        source->UpdateAllChannels3D();
        float value = 0.0f;
        kit->get3DSpread(&value);
        EXPECT_EQ(value, c.expectedSpread) << c.spread;
        FMOD_REVERB_CHANNELPROPERTIES props = {};
        kit->getReverbProperties(&props);
        EXPECT_EQ(props.Room, c.expectedRoom) << c.reverbMix;
        kit->get3DPanLevel(&value);
        EXPECT_EQ(value, c.blend);
    }
    source->SetBypassReverbZones(true);
    source->UpdateAllChannels3D();
    FMOD_REVERB_CHANNELPROPERTIES props = {};
    kit->getReverbProperties(&props);
    EXPECT_EQ(props.Room, -10000);
    // The pan is read back with no 3D refresh in between, so the setter itself has to reach the
    // live channel.
    source->SetPanStereo(0.5f);
    float pan = 0.0f;
    kit->getPan(&pan);
    EXPECT_EQ(pan, 0.5f);
}

// Moves the source along z, straight away from or towards the listener, so the whole movement
// counts for Doppler.
TEST_F(Audio_SourceSpatial, DopplerOfARecedingSource)
{
    AudioClip* clip = StartWithTone(80000);
    GetAudioManager().AddListener(&listener);
    // The time step is 0 here: the inverse step is 1, so the velocity is
    // the movement since the last update.
    AudioSource* source = PlayingSource(Vector3f(0.0f, 0.0f, 10.0f), clip);
    SoundChannelInstance* channel = source->GetMainChannel().GetInstance();
    float base = 0.0f;
    source->SetSpatialBlend(1.0f);
    // Refreshes with the source at rest, so that the base frequency holds no Doppler shift; the
    // ratios below are taken against it.
    source->UpdateAllChannels3D();
    channel->GetFMODChannel()->getFrequency(&base);
    struct Case
    {
        float blend;
        float velocityAway;
        float expectedFactor;
    };
    // A move of 34 changes the pitch by a tenth, since 34 / 340 = 0.1, and half blend halves that
    // change. A move of 1000 would make the factor negative, so the floor of 0.000001 is expected.
    const Case cases[] = {
        {1.0f, 34.0f, 0.9f},
        {0.0f, 34.0f, 1.0f},
        {1.0f, -34.0f, 1.1f},
        {0.5f, 34.0f, 0.95f},
        {1.0f, 1000.0f, 0.000001f},
    };
    float z = 10.0f;
    for (const Case& c : cases)
    {
        source->SetSpatialBlend(c.blend);
        // The position adds up from case to case because the velocity is the difference from the
        // last refresh. The source goes 10, 44, 78, 44, 78, 1078 and so stays on the same side of
        // the listener, where a negative step means approaching.
        z += c.velocityAway;
        source->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, z));
        source->UpdateAllChannels3D();
        float frequency = 0.0f;
        channel->GetFMODChannel()->getFrequency(&frequency);
        // Zero blend skips the Doppler step altogether, which is why an exact comparison holds.
        if (c.blend == 0.0f)
            EXPECT_EQ(frequency, base) << "exactly 1 without spatial blend";
        EXPECT_NEAR(frequency / base, c.expectedFactor, 1e-5f) << c.blend << " " << c.velocityAway;
    }
}

// Each channel refresh overwrites the stored last position, so the main channel sees the movement
// only if it is refreshed before the one-shots. A wrong order would leave its factor at 1 instead
// of 0.9.
TEST_F(Audio_SourceSpatial, OneShotsDoNotTakeTheMainChannelsDopplerVelocity)
{
    AudioClip* clip = StartWithTone(80000);
    GetAudioManager().AddListener(&listener);
    AudioSource* source = PlayingSource(Vector3f(0.0f, 0.0f, 10.0f), clip);
    source->SetSpatialBlend(1.0f);
    source->PlayOneShot(*clip, 1.0f);
    // Settles the stored position with both channels live, so that the base frequency is read
    // without movement.
    source->UpdateAllChannels3D();
    float base = 0.0f;
    source->GetMainChannel()->GetFMODChannel()->getFrequency(&base);
    source->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 44.0f));
    source->UpdateAllChannels3D();
    float frequency = 0.0f;
    source->GetMainChannel()->GetFMODChannel()->getFrequency(&frequency);
    EXPECT_NEAR(frequency / base, 0.9f, 1e-5f) << "the main channel sees the movement of the pass";
}

TEST_F(Audio_SourceSpatial, A3DSourceMixesAtItsAttenuation)
{
    AudioClip* clip = StartWithTone(80000);
    GetAudioManager().AddListener(&listener);
    AudioSource* near = PlayingSource(Vector3f(0.0f, 0.0f, 0.0f), clip);
    near->SetSpatialBlend(1.0f);
    near->SetRolloffMode(AudioSource::kRolloffLinear);
    // With a minimum of 0 the linear level falls from the listener outwards, which makes the
    // expected level 1 - distance / 10.
    near->SetMinDistance(0.0f);
    near->SetMaxDistance(10.0f);
    near->UpdateAllChannels3D();
    const float full = Peak(Frame(2048));
    // The full peak is the divisor below, so a silent mix has to stop the test here.
    ASSERT_GT(full, 0.0f);
    for (float distance : {2.5f, 5.0f, 7.5f})
    {
        near->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(distance, 0.0f, 0.0f));
        near->UpdateAllChannels3D();
        // These frames are mixed and dropped. The level falls with each distance, so samples still
        // at the earlier, louder level would raise the measured peak.
        Frame(512);
        const float peak = Peak(Frame(2048));
        EXPECT_NEAR(peak / full, 1.0f - distance / 10.0f, 0.02f) << distance;
    }
}

TEST_F(Audio_SourceSpatial, TheSpatializerRecordAndItsAttenuationCallback)
{
    // Static storage lets the lambda reach the list without a capture and keeps the definitions
    // valid after the test body ends.
    static AudioEffectDefinition spatializer = testeffects::MakeDefinition("Test Spatializer");
    spatializer.flags = kAudioEffectIsSpatializer;
    spatializer.create = &SpatializerCreate;
    spatializer.process = &SpatializerProcess;
    static std::vector<AudioEffectDefinition*> offered = {&spatializer};
    ASSERT_TRUE(RegisterNativePlugin("SourceSpatial", [](AudioEffectDefinition*** definitions) {
        *definitions = offered.data();
        return static_cast<int32_t>(offered.size());
    }));
    AudioClip* clip = StartWithTone(80000);
    // Has to be the same name as in the definition above, and is set before the source plays.
    GetAudioManager().GetSettingsForWriting().spatializerPlugin = "Test Spatializer";
    listener.position = Vector3f(0.0f, 0.0f, 0.0f);
    listener.worldToLocal.SetTranslate(Vector3f(-1.0f, -2.0f, -3.0f));
    GetAudioManager().AddListener(&listener);

    AudioSource* source = AddSource(*MakeNode("Spatial", Vector3f(0.0f, 0.0f, 4.0f)), clip);
    source->SetSpatialize(true);
    source->SetRolloffMode(AudioSource::kRolloffLinear);
    source->SetMinDistance(0.0f);
    source->SetMaxDistance(8.0f);
    source->SetSpatialBlend(1.0f);
    source->SetSpread(90.0f);
    source->SetReverbZoneMix(0.5f);
    source->SetPanStereo(-0.5f);
    source->Play();
    Frame(64);
    ASSERT_NE(source->GetSpatializerDSP(), nullptr);
    AudioSpatializerData* data = source->GetSpatializerData();
    ASSERT_NE(data, nullptr);
    // Blend, reverb mix, spread and pan stand one after another, four bytes each. The spread is
    // stored in degrees, so the 90 that was set comes back as 90.
    EXPECT_EQ(StoredFloat(*data, 128), 1.0f);
    EXPECT_EQ(StoredFloat(*data, 132), 0.5f);
    EXPECT_EQ(StoredFloat(*data, 136), 90.0f);
    EXPECT_EQ(StoredFloat(*data, 140), -0.5f);
    // Elements 12 to 14 hold the translation: z is 4 for the source, and x and z are -1 and -3 for
    // the listener's world-to-local matrix.
    EXPECT_EQ(data->sourceMatrix[14], 4.0f) << "the source's local-to-world translation";
    EXPECT_EQ(data->listenerMatrix[12], -1.0f);
    EXPECT_EQ(data->listenerMatrix[14], -3.0f);

    // The kit pans nothing itself; the rolloff callback gives 1; the volume
    // carries the callback's attenuation: 0.5 (linear at 4 of 8) halved.
    SoundChannelInstance* channel = source->GetMainChannel().GetInstance();
    float value = 0.0f;
    channel->GetFMODChannel()->get3DPanLevel(&value);
    EXPECT_EQ(value, 0.0f);
    channel->GetFMODChannel()->getPan(&value);
    EXPECT_EQ(value, 0.0f);
    // Full level from the rolloff callback keeps the distance from being applied twice, since the
    // channel volume below already carries it.
    EXPECT_EQ(AudioSource::RolloffCallback(reinterpret_cast<FMOD_CHANNEL*>(channel->GetFMODChannel()), 4.0f), 1.0f);
    EXPECT_FLOAT_EQ(source->GetDistanceAttenuation(), 0.25f);
    channel->GetFMODChannel()->getVolume(&value);
    EXPECT_FLOAT_EQ(value, 0.25f);

    // Switches the spatializer off while the sound plays; the same channel then has to go back to
    // the source's own rolloff.
    source->SetSpatialize(false);
    EXPECT_EQ(source->GetSpatializerDSP(), nullptr);
    // The 123 passed in has no effect: the source still stands 4 units away with a maximum of 8,
    // which gives 0.5.
    EXPECT_FLOAT_EQ(
        AudioSource::RolloffCallback(reinterpret_cast<FMOD_CHANNEL*>(channel->GetFMODChannel()), 123.0f), 0.5f)
        << "without a spatializer the callback gives the source's own attenuation";
    // The source is stopped and cleaned up first, so its channels are done with before the plugin
    // is unregistered.
    source->Stop(true);
    source->Cleanup();
    EXPECT_TRUE(UnregisterNativePlugin("SourceSpatial"));
}
