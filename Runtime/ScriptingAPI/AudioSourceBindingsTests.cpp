// The audio source's internal calls over a real source and clip of the
// audio module, playing on the kit's recording output.
#include <cmath>
#include <functional>
#include <string>

#include "Runtime/Audio/Testing/AudioSourceTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/ScriptingAPI/AudioSourceBindings.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedAssets.h"
#include "ScriptingAPI/ManagedAudioSource.h"

namespace
{
class ScriptingAPI_AudioSourceCalls : public sourcetest::AudioSourceTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
        sourcetest::AudioSourceTest::SetUp();
    }

    // A script wrapper of the native object (as the bridge binds one).
    template<class Managed>
    static Managed* WrapperOf(Object* native)
    {
        Managed* wrapper = mr::New<Managed>();
        wrapper->m_CachedPtr = native;
        return wrapper;
    }
};

TEST_F(ScriptingAPI_AudioSourceCalls, TheGameAudioCallsReachTheSourceAndTheClip)
{
    AudioClip* clip = StartWithTone(80000);
    AudioSource* source = AddSource(*MakeNode("Speaker"));
    ManagedObject* self = WrapperOf<QuarnEngine::AudioSource>(source);
    ManagedObject* clipWrapper = WrapperOf<QuarnEngine::AudioClip>(clip);

    // The stored length, as the clip's file gives it.
    clip->m_Length = 10.0f;
    EXPECT_EQ(AudioClipGetLength(clipWrapper), 10.0f);
    AudioSourceSetClip(self, clipWrapper);
    EXPECT_EQ(source->GetClip(), clip);

    // The volume is kept within 0..1; the pitch as given.
    const float volumes[][2] = {{0.25f, 0.25f}, {2.0f, 1.0f}, {-1.0f, 0.0f}};
    for (const auto& volume : volumes)
    {
        AudioSourceSetVolume(self, volume[0]);
        EXPECT_EQ(AudioSourceGetVolume(self), volume[1]) << volume[0];
    }
    AudioSourceSetPitch(self, 1.5f);
    EXPECT_EQ(AudioSourceGetPitch(self), 1.5f);
    AudioSourceSetPitch(self, 1.0f);
    AudioSourceSetLoop(self, Bool::From(true));
    EXPECT_TRUE(AudioSourceGetLoop(self).IsTrue());
    EXPECT_TRUE(source->GetLoop());
    AudioSourceSetPlayOnAwake(self, Bool::From(true));
    EXPECT_TRUE(AudioSourceGetPlayOnAwake(self).IsTrue());

    // Play, pause, unpause and stop; the time moves while it plays.
    AudioSourcePlay(self, 0);
    EXPECT_TRUE(source->IsPlaying());
    Frame(8000);
    EXPECT_GT(AudioSourceGetTime(self), 0.0f);
    AudioSourcePause(self);
    EXPECT_FALSE(source->IsPlaying());
    AudioSourceUnPause(self);
    EXPECT_TRUE(source->IsPlaying());
    AudioSourceStop(self);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(AudioSourceGetTime(self), 0.0f);
    // A delay in samples at 44.1 kHz: the play is pending, and counts.
    AudioSourcePlay(self, 44100);
    EXPECT_TRUE(source->IsPlaying());
    AudioSourceStop(self);

    AudioSourceSetClip(self, nullptr);
    EXPECT_EQ(source->GetClip(), nullptr);

    // A wrapper whose object is gone raises the null reference error.
    ManagedObject* gone = WrapperOf<QuarnEngine::AudioSource>(nullptr);
    ManagedObject* raised = nullptr;
    mr::CatchInto(&raised, [&] { AudioSourceSetVolume(gone, 0.5f); });
    ASSERT_NE(raised, nullptr);
    EXPECT_STREQ(raised->klass->name, "NullReferenceException");
}
}  // namespace

namespace
{
namespace qe = QuarnEngine;

class ScriptingAPI_AudioSourceWrappers : public ScriptingAPI_AudioSourceCalls
{
protected:
    // Whether the call raised NullReferenceException.
    template<class F>
    static bool RaisesNullReference(F call)
    {
        ManagedObject* raised = nullptr;
        mr::CatchInto(&raised, call);
        return raised != nullptr && std::string(raised->klass->name) == "NullReferenceException";
    }
    static size_t Count(const LogCapture& log, const std::string& text)
    {
        size_t count = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            count += entry.message == text ? 1 : 0;
        return count;
    }
};

// The members scripts call, through the API's wrappers and the table's
// natives, on a real source and clip.
TEST_F(ScriptingAPI_AudioSourceWrappers, TheMembersEdgeCasesThroughTheWrappers)
{
    AudioClip* clip = StartWithTone(8000);
    AudioSource* native = AddSource(*MakeNode("Speaker"), clip);
    qe::AudioSource* source = WrapperOf<qe::AudioSource>(native);
    qe::AudioClip* clipWrapper = WrapperOf<qe::AudioClip>(clip);
    qe::AudioSource* dead = WrapperOf<qe::AudioSource>(nullptr);
    qe::AudioClip* deadClip = WrapperOf<qe::AudioClip>(nullptr);

    // Read-backs of clamped settings.
    struct FloatCase
    {
        const char* what;
        void (qe::AudioSource::*set)(float);
        float (qe::AudioSource::*get)();
        float written;
        float read;
    };
    source->set_minDistance(2.0f);
    const FloatCase floats[] = {
        {"volume", &qe::AudioSource::set_volume, &qe::AudioSource::get_volume, 2.0f, 1.0f},
        {"pan", &qe::AudioSource::set_panStereo, &qe::AudioSource::get_panStereo, -3.0f, -1.0f},
        {"spatial blend", &qe::AudioSource::set_spatialBlend, &qe::AudioSource::get_spatialBlend, 1.5f, 1.0f},
        {"reverb zone mix", &qe::AudioSource::set_reverbZoneMix, &qe::AudioSource::get_reverbZoneMix, 2.0f, 1.1f},
        {"doppler", &qe::AudioSource::set_dopplerLevel, &qe::AudioSource::get_dopplerLevel, 9.0f, 5.0f},
        {"spread", &qe::AudioSource::set_spread, &qe::AudioSource::get_spread, 400.0f, 360.0f},
        {"max distance below min", &qe::AudioSource::set_maxDistance, &qe::AudioSource::get_maxDistance, 1.0f, 2.0f},
        {"negative min distance", &qe::AudioSource::set_minDistance, &qe::AudioSource::get_minDistance, -1.0f, 0.0f},
        {"pitch", &qe::AudioSource::set_pitch, &qe::AudioSource::get_pitch, 1.25f, 1.25f},
    };
    for (const FloatCase& c : floats)
    {
        (source->*c.set)(c.written);
        EXPECT_FLOAT_EQ((source->*c.get)(), c.read) << c.what;
        // A dead source raises before anything changes.
        EXPECT_TRUE(RaisesNullReference([&] { (dead->*c.set)(c.written); })) << c.what;
        EXPECT_TRUE(RaisesNullReference([&] { (void)(dead->*c.get)(); })) << c.what;
    }
    source->set_priority(300);
    EXPECT_EQ(source->get_priority(), 256);
    source->set_mute(Bool::From(true));
    EXPECT_TRUE(source->get_mute().IsTrue());
    EXPECT_TRUE(native->GetMute());
    source->set_mute(Bool::From(false));

    // Infinite and NaN pitches are refused with a warning, never raising,
    // also on a dead source.
    struct PitchCase
    {
        qe::AudioSource* target;
        float pitch;
        const char* warning;
    };
    const PitchCase pitches[] = {
        {source, INFINITY, "Attempt to set pitch to infinite value from script ignored!"},
        {source, -INFINITY, "Attempt to set pitch to infinite value from script ignored!"},
        {source, NAN, "Attempt to set pitch to NaN value from script ignored!"},
        {dead, INFINITY, "Attempt to set pitch to infinite value from script ignored!"},
    };
    for (const PitchCase& c : pitches)
    {
        LogCapture log;
        EXPECT_FALSE(RaisesNullReference([&] { c.target->set_pitch(c.pitch); }));
        EXPECT_EQ(Count(log, c.warning), 1u) << c.warning;
        EXPECT_EQ(native->GetPitch(), 1.25f);
    }
    source->set_pitch(1.0f);

    // The play family's times: now, a delay (negative) or a DSP time.
    struct PlayCase
    {
        const char* what;
        std::function<void()> play;
        double pendingTime;
        bool deprecated;
    };
    const PlayCase plays[] = {
        {"Play ()", [&] { source->Play(); }, 0.0, false},
        {"Play (44100)", [&] { source->Play(44100); }, -(44100 * 2.2675736961451248e-05), true},
        {"PlayDelayed (-1)", [&] { source->PlayDelayed(-1.0f); }, 0.0, false},
        {"PlayDelayed (0.5)", [&] { source->PlayDelayed(0.5f); }, -0.5, false},
        {"PlayScheduled (-5)", [&] { source->PlayScheduled(-5.0); }, 0.0, false},
        {"PlayScheduled (3)", [&] { source->PlayScheduled(3.0); }, 3.0, false},
    };
    for (const PlayCase& c : plays)
    {
        native->SetPendingTime(99.0);
        LogCapture log;
        c.play();
        EXPECT_EQ(native->GetPendingTime(), c.pendingTime) << c.what;
        EXPECT_TRUE(source->get_isPlaying().IsTrue()) << c.what;
        EXPECT_EQ(Count(log, "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"),
                  c.deprecated ? 1u : 0u)
            << c.what;
        source->Stop();
        EXPECT_FALSE(source->get_isPlaying().IsTrue()) << c.what;
    }
    // Started now, it sounds in the first frame mixed (in 2D again).
    source->set_spatialBlend(0.0f);
    source->set_panStereo(0.0f);
    source->PlayDelayed(-1.0f);
    EXPECT_EQ(FirstSoundingFrame(Frame(512)), 0);
    source->Stop();
    EXPECT_TRUE(RaisesNullReference([&] { dead->Play(); }));
    EXPECT_TRUE(RaisesNullReference([&] { dead->PlayScheduled(1.0); }));

    // One-shots: a null or dead clip does nothing and raises nothing.
    EXPECT_FALSE(RaisesNullReference([&] { source->PlayOneShot(nullptr, 1.0f); }));
    EXPECT_FALSE(RaisesNullReference([&] { source->PlayOneShot(deadClip, 1.0f); }));
    EXPECT_EQ(native->GetOneShotCount(), 0);
    source->PlayOneShot(clipWrapper, 0.5f);
    EXPECT_EQ(native->GetOneShotCount(), 1);
    EXPECT_TRUE(source->get_isPlaying().IsTrue());
    source->Stop();
    EXPECT_FALSE(source->get_isPlaying().IsTrue());

    // The clip's and the listener's reads.
    EXPECT_EQ(clipWrapper->get_samples(), static_cast<int32_t>(clip->GetSampleCount()));
    EXPECT_EQ(clipWrapper->get_frequency(), 8000);
    EXPECT_TRUE(RaisesNullReference([&] { (void)deadClip->get_samples(); }));
    GetAudioManager().GetSettingsForWriting().volume = 0.75f;
    GetAudioManager().AwakeFromLoad(0);
    EXPECT_EQ(qe::AudioListener::get_volume(), 0.75f);
}
}  // namespace
