// AudioSource (class 82) over AudioBehaviour (class 180): plays sound at the
// position of its game object. It plays its clip on one main channel and any
// number of one-shot channels, all children of its own dry channel group
// ("ASrcDryGroup"), which sits under its wet group ("ASrcWetGroup", carrying
// the script filters) or, with BypassEffects, straight under the output: one
// of the audio manager's four source groups, chosen by BypassListenerEffects
// and ignoreListenerVolume (a mixer group's mixer never resolves here).
//
// The spatial half (UpdateChannel3D, rolloff, Doppler, the spatializer
// record) lives in AudioSourceSpatial.cpp.
//
// Main thread only; the kit's rolloff callback only reads the source.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

class AudioClip;
class AudioMixerGroup;
class AudioSource;
struct AudioSpatializerData;
namespace FMOD
{
class ChannelGroup;
class DSP;
}

// Adds nothing to Behaviour; the base of sources and listeners.
class AudioBehaviour : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour, CLASS_AudioBehaviour)
public:
    AudioBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~AudioBehaviour() override;
    static void RegisterClass();
};

// The script filters of a game object, as the layer that owns script filters
// gives them (installed by it; with none installed a game object has no
// filter units). Each unit's filter may be played by one source or attached
// to one listener.
struct AudioFilterServices
{
    // Appends the filter units of the script components of `gameObject`, in
    // component order; with `create`, missing units are made first.
    void (*collectFilterDSPs)(GameObject& gameObject, bool create, std::vector<FMOD::DSP*>& outDSPs) = nullptr;
    // Whether the unit's filter is attached to a listener.
    bool (*isAttachedToListener)(FMOD::DSP* dsp) = nullptr;
    // Records (or clears, with null) the source playing the unit's filter.
    void (*setPlayingSource)(FMOD::DSP* dsp, AudioSource* source) = nullptr;
    // Releases a filter unit when the source cleans up (the filter makes a
    // new one at the next request); null: the unit is released directly.
    void (*releaseFilterDSP)(FMOD::DSP* dsp) = nullptr;
};
const AudioFilterServices& GetAudioFilterServices();
void SetAudioFilterServices(const AudioFilterServices& services);

class AudioSource : public AudioBehaviour, public SoundChannelOwner
{
    QUARN_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour, CLASS_AudioSource)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum RolloffMode : int32_t
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };
    enum VelocityUpdateMode : int32_t
    {
        kVelocityAuto = 0,
        kVelocityFixed = 1,
        kVelocityDynamic = 2,
    };
    static constexpr int32_t kStoredVersion = 4;

    AudioSource(MemoryLabel label, ObjectCreationMode mode);
    ~AudioSource() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // --- playing ---
    // pendingTime: 0 now, > 0 absolute script DSP time (s), < 0 delay (s).
    void Play(double pendingTime = 0.0);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop(bool stopOneShots);
    void Pause();
    void UnPause();
    bool IsPlaying() const;
    void UpdatePauseState();
    void SetScheduledStartTime(double time);
    void SetScheduledEndTime(double time);
    void ShiftScheduledTimes(uint64_t delta);

    float GetTime() const;
    void SetTime(float time);
    uint32_t GetTimeSamples() const;
    void SetTimeSamples(uint32_t samples);
    // The dry group's last samples (or spectrum) of one channel; zeros when
    // the source has no dry group.
    void GetOutputData(float* samples, int count, int channel) const;
    void GetSpectrumData(float* samples, int count, int channel, int window) const;

    // --- settings (each applies to every channel as its script setter does) ---
    AudioClip* GetClip() const;
    void SetClip(AudioClip* clip);
    AudioMixerGroup* GetOutputAudioMixerGroup() const;
    void SetOutputAudioMixerGroup(AudioMixerGroup* group);
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    bool GetSpatialize() const { return m_Spatialize; }
    void SetSpatialize(bool spatialize);
    int32_t GetPriority() const { return m_Priority; }
    void SetPriority(int32_t priority);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    float GetPanStereo() const { return m_Pan2D; }
    void SetPanStereo(float pan);
    int32_t GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffMode(int32_t mode) { m_RolloffMode = mode; }
    float GetSpatialBlend() const;
    void SetSpatialBlend(float blend);
    float GetReverbZoneMix() const;
    void SetReverbZoneMix(float mix);
    float GetSpread() const;
    void SetSpread(float spread);
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetBypassEffects(bool bypass);
    bool GetBypassListenerEffects() const { return m_BypassListenerEffects; }
    void SetBypassListenerEffects(bool bypass);
    bool GetBypassReverbZones() const { return m_BypassReverbZones; }
    void SetBypassReverbZones(bool bypass);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore);
    bool GetIgnoreListenerPause() const { return m_IgnoreListenerPause; }
    void SetIgnoreListenerPause(bool ignore);
    int32_t GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int32_t mode) { m_VelocityUpdateMode = mode; }

    AnimationCurve& GetRolloffCurve() { return m_RolloffCustomCurve; }
    AnimationCurve& GetSpatialBlendCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetSpreadCurve() { return m_SpreadCustomCurve; }
    AnimationCurve& GetReverbZoneMixCurve() { return m_ReverbZoneMixCustomCurve; }

    // --- the audio manager's and the channels' calls ---
    void UpdateAllChannels3D();
    void UpdateChannel3D(SoundChannelInstance& channel);
    void UpdateRouting();
    void UpdateEffectsActive(bool force) override;
    void OnChannelEnded(SoundChannelInstance* channel) override;
    void Cleanup();
    void ApplyParameters();
    // Joins the script filter units of the game object to the wet group.
    void AttachFilterDSPs();

    // --- spatial ---
    float GetRolloffAttenuation(float distance) const;
    float GetDistanceAttenuation() const;
    // The kit's rolloff callback (installed by the audio manager).
    static float RolloffCallback(FMOD_CHANNEL* channel, float distance);

    // --- state read by the manager and tests ---
    const SoundChannel& GetMainChannel() const { return m_Channel; }
    int GetOneShotCount() const { return static_cast<int>(m_OneShots.size()); }
    FMOD::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_WetGroup; }
    FMOD::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    AudioSpatializerData* GetSpatializerData() const { return m_SpatializerData; }
    FMOD::DSP* GetPlayingDSP() const { return m_PlayingDSP; }
    bool HasScheduledStart() const { return m_HasScheduledStartDelay; }
    bool HasScheduledEnd() const { return m_HasScheduledEndDelay; }
    void MarkScheduledStart() { m_HasScheduledStartDelay = true; }
    double GetPendingTime() const { return m_PendingTime; }
    void SetPendingTime(double time) { m_PendingTime = time; }
    bool IsLoadedFromOlderVersion() const { return m_LoadedFromOlderVersion; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }

    IntrusiveListNode<AudioSource> m_PlayingLink{this};
    IntrusiveListNode<AudioSource> m_PendingLink{this};

    static void RegisterClass();
    static void InitializeClass();

private:
    template<class TransferFunction>
    void TransferVersionOne(TransferFunction& transfer);
    void ResolveVelocityUpdateMode();
    void SetupGroups();
    void ReleaseSpatializer();
    FMOD::ChannelGroup* GetTargetGroup() const;
    void CollectFilterDSPs(bool create, std::vector<FMOD::DSP*>& outDSPs);
    void ApplyVolume();
    // The main channel's instance (when any), then every one-shot's.
    template<class Function>
    void ForEachChannel(Function function);
    Vector3f GetWorldPosition() const;
    // The curve value at distance d: evaluated at d / MaxDistance unless the
    // curve has exactly one key (or MaxDistance is not positive).
    float EvaluateCurveAt(const AnimationCurve& curve, float distance) const;
    bool AcceptFinite(float value, const char* what) const;
    bool PlayFilterAsSound();

    PPtr<AudioMixerGroup> m_OutputAudioMixerGroup;
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_Spatialize = false;
    int32_t m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan2D = 0.0f;
    int32_t m_RolloffMode = kRolloffLogarithmic;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_ReverbZoneMixCustomCurve;

    bool m_IgnoreListenerVolume = false;
    bool m_IgnoreListenerPause = false;
    int32_t m_VelocityUpdateMode = kVelocityAuto;
    SoundChannel m_Channel;
    std::vector<SoundChannel> m_OneShots;
    FMOD::ChannelGroup* m_DryGroup = nullptr;
    FMOD::ChannelGroup* m_WetGroup = nullptr;
    FMOD::DSP* m_PlayingDSP = nullptr;
    FMOD::DSP* m_SpatializerDSP = nullptr;
    AudioSpatializerData* m_SpatializerData = nullptr;
    bool m_PausedByScript = true;
    bool m_HasScheduledStartDelay = false;
    bool m_HasScheduledEndDelay = false;
    uint64_t m_PauseStartClock = 0;
    uint32_t m_SamplePosition = 0;
    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    double m_PendingTime = 0.0;
    bool m_LoadedFromOlderVersion = false;
    mutable bool m_WarnedNonFinite = false;
};
