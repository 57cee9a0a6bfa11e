// Test support: an audio module whose operations do nothing, for test
// doubles that override the few operations they observe.
#pragma once

#include "Runtime/Player/Services/ModuleInterfaces.h"

namespace audiomoduletest
{
// Holds no state, so no answer depends on earlier calls: after SetSystemPause or
// ApplyAudioSettings each query still returns the same constant.
class NullAudioModule : public IAudio
{
public:
    void SetListenerPause(bool) override {}
    void SetSystemPause(bool) override {}
    void FixedUpdate() override {}
    void Update() override {}
    void QuitMediaPlayers() override {}
    void UpdateMediaPlayers() override {}
    void SceneLoadMediaPlayers() override {}
    void PauseMediaPlayers() override {}
    void ResumeMediaPlayers() override {}
    // Null whatever the arguments, so a caller gets no clip to own or release.
    AudioClip* CreateAudioClipFromWWW(WWW&, bool, bool, int32_t) override { return nullptr; }
    bool IsSupportedAudioFile(const char*) override { return false; }
    FMOD::DSP* GetOrCreateFilterDSP(AudioCustomFilter*) override { return nullptr; }
    // Nothing is allocated here, which is why DestroyCustomFilter can be empty.
    AudioCustomFilter* CreateCustomFilter(MonoBehaviour&) override { return nullptr; }
    void DestroyCustomFilter(AudioCustomFilter*) override {}
    FMOD::DSP* GetFilterDSP(AudioCustomFilter*) override { return nullptr; }
    int32_t SetDSPBypass(FMOD::DSP*, bool) override { return 0; }
    void ApplyAudioSettings(int32_t) override {}
    bool SetOutputDevice(const void*) override { return false; }
    void SetPreferredOutputDevice(const void*) override {}
    // Zero devices agrees with SetOutputDevice, which answers false for every argument.
    int32_t GetOutputDeviceCount() override { return 0; }
    // Reports audio as disabled; a double for code that asks this first and needs audio on must
    // override it too.
    bool IsAudioDisabled() override { return true; }
};
}  // namespace audiomoduletest
