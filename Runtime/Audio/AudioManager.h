// AudioManager (class 11, manager-context index 3): the project's audio
// settings and the owner of the audio kit. It creates, configures,
// re-configures and closes the kit's system, builds the fixed channel-group
// tree every sound is routed into (master <- FX_IgnoreVol <- FX_UseVol,
// master <- NoFX_IgnoreVol <- NoFX_UseVol; the master volume lives on the
// two use-volume groups only), runs the per-frame and fixed-step audio work,
// keeps the two pause flags and the DSP time scripts see, and tells the
// engine and scripts when the configuration changed.
//
// Every kit call whose result matters is checked: a failure logs
// "%s(%d) : Error executing %s (%s)" with this file, the line, the call's
// text and the kit's text, and the caller goes on. Start-up steps log their
// own message followed by the kit's text and stop.
//
// The manager runs only after a complete start-up: every operation tests
// IsRunning(), and a start-up that stops half-way leaves no groups, no master
// unit and a closed system behind (the kit object itself is kept and reused
// by the next attempt). "m_DisableAudio" keeps it stopped for the whole run.
//
// Main thread only, except the master unit's process callback (the kit's
// mixer thread), which only adds to the host DSP tick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioFrameStep.h"
#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Serialize/SerializeMacros.h"

class AudioEffectWrapperRef;
class AudioSource;
class SoundManager;
namespace FMOD
{
class ChannelGroup;
class DSP;
class System;
}

// What sources read of a listener: the listener component derives from it
// and enters itself into the manager's listener list; the newest listener in
// the list is the active one.
class AudioListenerBase
{
public:
    AudioListenerBase() : m_ListenerLink(this) {}
    virtual ~AudioListenerBase() {}
    virtual Vector3f GetListenerPosition() const = 0;
    virtual Vector3f GetListenerVelocity() const = 0;
    virtual Matrix4x4f GetListenerWorldToLocalMatrix() const = 0;
    // The manager's frame (false) and fixed-step (true) updates, oldest
    // listener first.
    virtual void ListenerUpdate(bool fixedStep) {}
    // Attaches the script filters of the listener's game object (after the
    // kit restarted) and releases their units (at shut-down).
    virtual void ApplyFilters() {}
    virtual void ReleaseFilters() {}

    IntrusiveListNode<AudioListenerBase> m_ListenerLink;
};

// The serialized settings, in file order.
struct AudioManagerSettings
{
    float volume = 1.0f;
    float rolloffScale = 1.0f;
    float dopplerFactor = 1.0f;
    int32_t defaultSpeakerMode = 2;
    int32_t sampleRate = 0;
    int32_t dspBufferSize = 0;
    int32_t virtualVoiceCount = 512;
    int32_t realVoiceCount = 32;
    std::string spatializerPlugin;
    bool disableAudio = false;
    bool virtualizeEffects = true;
};

class AudioManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager, CLASS_AudioManager)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    AudioManager(MemoryLabel label, ObjectCreationMode mode);
    ~AudioManager() override;

    // Starts the kit when it is not running, else resets it when a setting
    // that needs a restart changed; then pushes the volume and the 3D
    // settings. Nothing when audio is disabled.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The clamps of the settings (NaN floats pass).
    void CheckConsistency() override;
    void Reset() override;

    bool InitFMOD();
    void CloseFMOD();
    // Close, start again, tell everyone.
    void ResetSoundSystem();
    bool IsRunning() const { return m_Running; }

    void Update();
    void FixedUpdate();
    // On a fixed frame step (the time manager's), the mix of this frame:
    // the no-sound output mixes the frame's samples now, on this thread
    // (AudioFrameStep), so sounds started in the frame start at its first
    // sample; the audio module runs it once a frame, after the frame's
    // audio updates. Without a step, or on a device, the mix keeps the
    // output's own pace and this does nothing.
    void MixSteppedFrame();
    // The samples the stepped frames mixed since the kit started (0 when
    // the mix follows the output's pace).
    uint64_t GetSteppedSamples() const { return m_FrameStep.GetSamples(); }

    void SetSystemPause(bool paused);
    void SetListenerPause(bool paused);
    bool IsPaused(bool ignoreListenerPause) const;
    // The kit's DSP clock, 0 when not running.
    uint64_t GetDSPClock() const;
    uint64_t GetPausedDSPTicks() const { return m_PausedDSPTicks; }
    // The DSP tick of a scheduled start: t > 0 is a script DSP time (t x rate
    // plus the paused ticks), t < 0 a delay from now (|t| x rate plus the
    // clock); the product is truncated. 0 for t = 0 or when not running.
    uint64_t GetScheduledStartTick(double time) const;
    float GetVolume() const { return m_EffectiveVolume; }

    // Listeners: appended at the end (moved there when listed); the newest
    // is active, null when there is none.
    void AddListener(AudioListenerBase* listener);
    void RemoveListener(AudioListenerBase* listener);
    AudioListenerBase* GetActiveListener() const;
    // Sets the kit's 3D listener 0.
    void SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                               const Vector3f& forward);
    // Sources: the playing list and the list of sources whose play starts at
    // the next frame (time 0 now, > 0 absolute script DSP time in seconds,
    // < 0 a delay in seconds).
    void AddPlayingSource(AudioSource* source);
    void ScheduleSource(AudioSource* source, double time);
    void UnscheduleSource(AudioSource* source);
    void RemoveSource(AudioSource* source);
    // The playing sources, oldest first.
    std::vector<AudioSource*> GetPlayingSources() const;
    // Re-runs the routing of every playing source (the mixer argument is
    // unused: no mixer resolves in this engine).
    void RefreshSourcesOfMixer(const void* mixer);

    FMOD::System* GetFMODSystem() const { return m_FMODSystem; }
    FMOD::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    FMOD::DSP* GetMasterDSP() const { return m_MasterDSP; }

    // The native effect definitions of the registered plugins, scanned anew.
    const std::vector<AudioEffectWrapperRef*>& GetAudioEffectDefinitions();
    bool HasSpatializerPlugin() const { return !m_Settings.spatializerPlugin.empty(); }
    // The first spatializer definition named by "m_SpatializerPlugin".
    AudioEffectWrapperRef* GetSpatializerDefinition();

    int32_t GetOutputDeviceCount();
    // Null or 16 zero bytes: the default device.
    bool SetOutputDevice(const void* deviceGuid);
    void SetPreferredOutputDevice(const void* deviceGuid);

    // The kit's system callback (output-device changes): the kit's callback
    // type and its two data arguments, the kit's result code.
    int32_t HandleSystemCallback(int32_t type, void* commandData1, void* commandData2);
    // Whether a reset waits for the next frame.
    bool IsResetRequested() const { return m_ResetRequested; }
    // Sets the change-pending flag and runs the notification.
    void NotifyConfigurationChanged(bool deviceWasChanged);

    const AudioManagerSettings& GetSettings() const { return m_Settings; }
    AudioManagerSettings& GetSettingsForWriting() { return m_Settings; }
    // The sound manager, made at the end of a successful start-up and
    // deleted at shut-down.
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    // Keeps a kit failure as the last kit error (its code and text).
    void SetLastKitError(int32_t result);
    const std::string& GetLastErrorText() const { return m_LastErrorText; }
    int32_t GetLastErrorCode() const { return m_LastErrorCode; }
    // The speaker mode the last output initialisation gave the kit.
    int32_t GetActiveSpeakerMode() const { return m_ActiveSpeakerMode; }

    static void RegisterClass();

private:
    bool InitOutput();
    bool InitCheck(int32_t result, const char* message);
    void ReleaseGroupsAndMasterDSP();
    void UpdatePauseState();
    void RunConfigurationChangeNotification();
    void RefreshHostState();
    void RerouteReverb();
    void ProcessScheduledSources();
    static std::vector<AudioSource*> ListOwners(const IntrusiveListNode<AudioSource>& head);
    std::vector<AudioListenerBase*> ListListeners() const;
    void WriteCapture();
    // The frame step the mix follows: the time manager's (or, before one
    // exists, the one it will start with); 0 for none.
    static int32_t CurrentFrameStep();

    AudioManagerSettings m_Settings;
    // The stepped mix: whether the kit's no-sound output is stepped, and
    // the frames it mixed.
    bool m_MixStepped = false;
    AudioFrameStep m_FrameStep;

    FMOD::System* m_FMODSystem = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    FMOD::DSP* m_MasterDSP = nullptr;
    AudioEffectWrapperRef* m_MasterDefinition = nullptr;
    bool m_Running = false;
    bool m_OutputInitialized = false;

    uint32_t m_DriverCaps = 0;
    int32_t m_ControlPanelSpeakerMode = 2;
    int32_t m_ActiveSpeakerMode = 2;
    int32_t m_ActiveSampleRate = 0;
    int32_t m_ActiveDSPBufferSize = 0;
    int32_t m_ActiveVirtualVoiceCount = 512;
    int32_t m_ActiveRealVoiceCount = 32;
    bool m_ActiveVirtualizeEffects = false;
    float m_EffectiveVolume = 1.0f;
    std::string m_LastErrorText;
    int32_t m_LastErrorCode = 0;
    uint32_t m_DefaultDSPBufferSize = 0;

    uint64_t m_PausedDSPTicks = 0;
    uint64_t m_PauseStartTicks = 0;
    bool m_ListenerPause = false;
    bool m_SystemPause = false;

    bool m_ChangePending = false;
    bool m_DeviceWasChanged = false;
    bool m_ResetRequested = false;
    int32_t m_LastDeviceResult = 0;
    int32_t m_NotificationDepth = 0;

    uint8_t m_OutputDevice[16] = {};
    uint8_t m_PreferredOutputDevice[16] = {};
    std::vector<AudioEffectWrapperRef*> m_EffectDefinitions;
    SoundManager* m_SoundManager = nullptr;

    IntrusiveListNode<AudioSource> m_PlayingSources;
    IntrusiveListNode<AudioSource> m_PendingSources;
    IntrusiveListNode<AudioListenerBase> m_Listeners;
};

QUARN_DECLARE_MANAGER_GETTERS(AudioManager)

// Audio capture: with a path set before the kit starts, the no-sound output
// keeps the first kAudioCaptureMaxSeconds of its mix (at 48 kHz or less), and
// when the audio manager goes the kept mix is written there as a 16-bit PCM
// RIFF-WAVE file (samples clamped to -1..1, rounded), with a console line
// "Audio capture: N frames of C channels at R Hz written to PATH", or
// "Audio capture: PATH cannot be written (why)" when it fails, after which
// AudioCaptureFailed answers true until the next SetAudioCapturePath.
// Empty: no capture.
constexpr unsigned int kAudioCaptureMaxSeconds = 60;
void SetAudioCapturePath(const std::string& path);
const std::string& GetAudioCapturePath();
bool AudioCaptureFailed();
// Writes interleaved float frames as 16-bit PCM WAV: a missing folder is
// made, the file is written beside the path ("<path>.tmp-<pid>-XXXXXX"),
// synced and renamed over the path once whole, so the path holds a whole
// WAV or what it held before. False, with the reason in outError when
// given, when it cannot be written (the path names a folder, a device or a
// pipe; the folder cannot be made or written; the disk is full).
bool WriteAudioCaptureWav(const std::string& path, const float* samples, unsigned int frames, int channels,
                          int sampleRate, std::string* outError = nullptr);
