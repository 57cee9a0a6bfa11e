// AudioModule: the one implementation of the engine's audio module interface
// (IAudio, Runtime/Player/Services/ModuleInterfaces.h). It holds no state of
// its own and forwards to the audio manager. The module is made when the
// engine initialises its modules and freed at their clean-up, through the
// global callback lists RegisterAudioModule fills.
//
// This engine has no media players, so the operations that walk them do
// nothing. The filter operations make, give and destroy the script audio
// filters (AudioCustomFilter.h); the module installs the script host that
// drives them and the sources' filter services while it exists. Clips made
// from a download are fed through a WWWAudio stream.
// Main thread only.
#pragma once

#include "Runtime/Player/Services/ModuleInterfaces.h"

class AudioModule : public IAudio
{
public:
    void SetListenerPause(bool paused) override;
    void SetSystemPause(bool paused) override;
    void FixedUpdate() override;
    void Update() override;
    void QuitMediaPlayers() override;
    void UpdateMediaPlayers() override;
    void SceneLoadMediaPlayers() override;
    void PauseMediaPlayers() override;
    void ResumeMediaPlayers() override;
    AudioClip* CreateAudioClipFromWWW(WWW& download, bool stream, bool compressed, int32_t audioType) override;
    bool IsSupportedAudioFile(const char* path) override;
    FMOD::DSP* GetOrCreateFilterDSP(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateCustomFilter(MonoBehaviour& behaviour) override;
    void DestroyCustomFilter(AudioCustomFilter* filter) override;
    FMOD::DSP* GetFilterDSP(AudioCustomFilter* filter) override;
    int32_t SetDSPBypass(FMOD::DSP* dsp, bool bypass) override;
    void ApplyAudioSettings(int32_t mode) override;
    bool SetOutputDevice(const void* deviceGuid) override;
    void SetPreferredOutputDevice(const void* deviceGuid) override;
    int32_t GetOutputDeviceCount() override;
    bool IsAudioDisabled() override;
};

// Adds the module's creation, an empty entry and its clean-up to the three
// global module lists (once).
void RegisterAudioModule();
