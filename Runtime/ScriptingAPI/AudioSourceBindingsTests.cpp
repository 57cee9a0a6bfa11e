// The audio source's internal calls over a real source and clip of the
// audio module, playing on the kit's recording output.
#include "Runtime/Audio/Testing/AudioSourceTestSupport.h"
#include "Runtime/ScriptingAPI/AudioSourceBindings.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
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
