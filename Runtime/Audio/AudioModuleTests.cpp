/*
 * Tests the audio module: how file extensions map to types, how the global lists create and clear
 * the module, what its calls do without and with a running manager, and how repeated pauses are
 * counted. Most tests use a local AudioModule, which works because the class keeps no state, and
 * StartManager brings up the manager when a test needs it.
 */
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioTypes.h"
#include "Runtime/Audio/Testing/AudioTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

namespace
{
class Audio_Module : public audiotest::AudioManagerTest
{
};
}  // namespace

TEST(Audio_Types, TheExtensionNamesTheTypeAndOggIsNotSupported)
{
    struct Case
    {
        const char* path;
        int32_t type;
        bool supported;
    };
    // The rows include upper-case extensions, a dot that belongs to the directory ("a.b/file") and
    // names without an extension. Ogg is the one row whose type is recognised while support is
    // false.
    const Case cases[] = {
        {"music.ogg", kAudioTypeOggVorbis, false}, {"http://host/a/Music.MP3", kAudioTypeMPEG, true},
        {"b.mp2", kAudioTypeMPEG, true},           {"c.wav", kAudioTypeWAV, true},
        {"d.it", kAudioTypeIT, true},              {"e.XM", kAudioTypeXM, true},
        {"f.s3m", kAudioTypeS3M, true},            {"g.mod", kAudioTypeMOD, true},
        {"a.b/file", kAudioTypeUnknown, false},    {"noext", kAudioTypeUnknown, false},
        {"h.aiff", kAudioTypeUnknown, false},      {"", kAudioTypeUnknown, false},
    };
    AudioModule module;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetAudioTypeFromExtension(GetAudioFileExtension(c.path)), c.type);
        EXPECT_EQ(module.IsSupportedAudioFile(c.path), c.supported);
    }
}

TEST_F(Audio_Module, TheModuleIsMadeAndClearedThroughTheGlobalLists)
{
    // Takes out the interface installed so far, so the checks see just what the lists made; it is
    // put back at the end.
    IAudio* previous = SetIAudio(nullptr);
    RegisterAudioModule();
    RegisterAudioModule();  // once
    GetGlobalCallbacks().initializedModule.Invoke();
    IAudio* audio = GetIAudio();
    ASSERT_NE(audio, nullptr);
    EXPECT_NE(dynamic_cast<AudioModule*>(audio), nullptr);
    GetGlobalCallbacks().cleanupModule.Invoke();
    EXPECT_EQ(GetIAudio(), nullptr);
    SetIAudio(previous);
}

TEST_F(Audio_Module, DeviceSlotsTestTheManagerFirst)
{
    AudioModule module;
    const uint8_t guid[16] = {1};
    // No manager is running yet, so these calls must give their fallbacks and the void ones must
    // return quietly.
    EXPECT_FALSE(module.SetOutputDevice(guid));
    module.SetPreferredOutputDevice(guid);
    EXPECT_EQ(module.GetOutputDeviceCount(), 0);
    EXPECT_TRUE(module.IsAudioDisabled());
    module.SetSystemPause(true);
    module.Update();
    module.FixedUpdate();

    AudioManager* manager = StartManager();
    EXPECT_FALSE(module.IsAudioDisabled());
    EXPECT_EQ(module.GetOutputDeviceCount(), 1);
    EXPECT_TRUE(module.SetOutputDevice(nullptr));
    EXPECT_EQ(module.SetDSPBypass(manager->GetMasterDSP(), true), FMOD_OK);
    bool bypass = false;
    manager->GetMasterDSP()->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    EXPECT_EQ(module.SetDSPBypass(nullptr, true), FMOD_ERR_INVALID_PARAM);
    module.DestroyCustomFilter(nullptr);
    manager->GetSettingsForWriting().disableAudio = true;
    EXPECT_TRUE(module.IsAudioDisabled());
}

TEST_F(Audio_Module, PausingTwiceChangesOnce)
{
    AudioModule module;
    AudioManager* manager = StartManager();
    const int rate = Rate(*manager);
    AudioKitRenderFrames(manager->GetFMODSystem(), 100);
    module.SetSystemPause(true);
    // Two paused stretches of rate frames each are rendered. Had the second pause call restarted
    // the count, one stretch would be lost; at a rate of 48000 the expected total is 96000,
    // without the 100 frames before the pause.
    AudioKitRenderFrames(manager->GetFMODSystem(), static_cast<unsigned int>(rate));
    module.SetSystemPause(true);
    AudioKitRenderFrames(manager->GetFMODSystem(), static_cast<unsigned int>(rate));
    module.SetSystemPause(false);
    // A second resume must leave the total alone.
    module.SetSystemPause(false);
    EXPECT_EQ(manager->GetPausedDSPTicks(), 2u * static_cast<uint64_t>(rate));
    EXPECT_FALSE(manager->IsPaused(false));
    module.ApplyAudioSettings(0);
    EXPECT_TRUE(manager->IsRunning());
}
