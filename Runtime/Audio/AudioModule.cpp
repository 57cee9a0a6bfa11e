/*
 * Ties the engine's global module lists to a single heap-allocated AudioModule and forwards that
 * module's calls to the audio manager, the clips and the script filters. The initialise callback
 * creates the module and publishes it through SetIAudio; the clean-up callback takes it back and
 * deletes it. Calls that need the manager look it up afresh, and without one they do nothing or
 * return a fallback, so they may come before it exists.
 */
#include "Runtime/Audio/AudioModule.h"

#include "Kits/Audio/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/WWWAudio.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Player/Services/WWW.h"
#include "Runtime/Audio/AudioTypes.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
AudioModule* s_Module = nullptr;

void InitializeAudioModule()
{
    // A second run of the initialise list keeps the module already made; otherwise the first one
    // would leak and the filters would be installed twice.
    if (s_Module != nullptr)
        return;
    s_Module = QUARN_NEW(AudioModule, kMemAudio)();
    SetIAudio(s_Module);
    InstallScriptAudioFilters();
}

void RegisteredAudioModule()
{
}

void CleanupAudioModule()
{
    if (s_Module == nullptr)
        return;
    UninstallScriptAudioFilters();
    // An interface that someone else has published since stays in place. The pointer must be
    // cleared before the delete, or GetIAudio would hand out freed memory.
    if (GetIAudio() == s_Module)
        SetIAudio(nullptr);
    QUARN_DELETE(s_Module, kMemAudio);
    s_Module = nullptr;
}
}  // namespace

void RegisterAudioModule()
{
    // Each list is tested on its own, so a call made when some entries are already there adds just
    // the others.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.initializedModule.Contains(&InitializeAudioModule))
        callbacks.initializedModule.Register(&InitializeAudioModule);
    if (!callbacks.registeredModule.Contains(&RegisteredAudioModule))
        callbacks.registeredModule.Register(&RegisteredAudioModule);
    if (!callbacks.cleanupModule.Contains(&CleanupAudioModule))
        callbacks.cleanupModule.Register(&CleanupAudioModule);
}

void AudioModule::SetListenerPause(bool paused)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerPause(paused);
}

void AudioModule::SetSystemPause(bool paused)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetSystemPause(paused);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    manager->Update();
    if (SoundManager* soundManager = manager->GetSoundManager())
        soundManager->Update();
    // On a fixed frame step the frame's samples are mixed now, after every
    // change the frame made.
    manager->MixSteppedFrame();
}

// The media-player registry is empty on this platform.
void AudioModule::QuitMediaPlayers() {}
void AudioModule::UpdateMediaPlayers() {}
void AudioModule::SceneLoadMediaPlayers() {}
void AudioModule::PauseMediaPlayers() {}
void AudioModule::ResumeMediaPlayers() {}

// Builds a clip that is fed from the download. On success the stream stays with the clip and must
// not be deleted here; if InitStream refuses it, stream and clip are both destroyed and the caller
// gets null.
AudioClip* AudioModule::CreateAudioClipFromWWW(WWW& download, bool stream, bool compressed, int32_t audioType)
{
    AudioClip* clip = static_cast<AudioClip*>(ClassRegistry::CreateObject(
        CLASS_AudioClip, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (clip == nullptr)
        return nullptr;
    if (download.GetKind() != 1)
        clip->m_PlainDownload = 0;
    clip->GetOrCreateLegacyData();
    download.SetAudioClip(clip);
    WWWAudio* wwwStream = QUARN_NEW(WWWAudio, kMemAudio)(download);
    if (clip->InitStream(wwwStream, download.GetUrl(), stream, compressed, audioType))
        return clip;
    // Refused: the stream lets go of the download (and its clip link) and
    // the clip goes at once.
    QUARN_DELETE(wwwStream, kMemAudio);
    DeleteObject(clip);
    return nullptr;
}

bool AudioModule::IsSupportedAudioFile(const char* path)
{
    return IsSupportedAudioExtension(path);
}

// May make the DSP on demand, whereas GetFilterDSP returns what the filter already has. Both
// accept a null filter and return null.
FMOD::DSP* AudioModule::GetOrCreateFilterDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
}

AudioCustomFilter* AudioModule::CreateCustomFilter(MonoBehaviour& behaviour)
{
    return QUARN_NEW(AudioCustomFilter, kMemAudio)(behaviour);
}

void AudioModule::DestroyCustomFilter(AudioCustomFilter* filter)
{
    if (filter != nullptr)
        QUARN_DELETE(filter, kMemAudio);
}

FMOD::DSP* AudioModule::GetFilterDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetDSP() : nullptr;
}

int32_t AudioModule::SetDSPBypass(FMOD::DSP* dsp, bool bypass)
{
    // Answers with FMOD's own code, so callers handle a null DSP like a failed FMOD call.
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return dsp->setBypass(bypass);
}

void AudioModule::ApplyAudioSettings(int32_t mode)
{
    // The mode is cast unchecked, so it has to be a valid AwakeFromLoadMode value.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AwakeFromLoad(static_cast<AwakeFromLoadMode>(mode));
}

bool AudioModule::SetOutputDevice(const void* deviceGuid)
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->SetOutputDevice(deviceGuid);
}

void AudioModule::SetPreferredOutputDevice(const void* deviceGuid)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPreferredOutputDevice(deviceGuid);
}

int32_t AudioModule::GetOutputDeviceCount()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetOutputDeviceCount() : 0;
}

bool AudioModule::IsAudioDisabled()
{
    // No manager counts as disabled, so a caller needs this one test before it tries to play.
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->GetSettings().disableAudio;
}
