// QuarnEngine's audio classes as scripts see them: AudioBehaviour and
// AudioSource (thin wrappers of the source's 60 internal calls; the engine's
// AudioSource answers them), AudioListener's global volume, AudioClip's
// length and its two script callbacks, and AudioSettings' configuration
// event.
//
//   AudioSource.Play ()                 Play (delay 0)
//   AudioSource.PlayOneShot (clip)      PlayOneShot (clip, volume scale 1)
//   AudioSource.Pause (), UnPause ()    INTERNAL_CALL_Pause / _UnPause (self)
//   AudioSource.GetOutputData (samples, channel)
//   AudioSource.GetSpectrumData (samples, channel, window)
//                                       the helpers: the engine fills the
//                                       whole array
//   AudioClip.InvokePCMReaderCallback_Internal (data)
//   AudioClip.InvokePCMSetPositionCallback_Internal (position)
//                                       called by the engine, on its audio
//                                       threads, by name: each invokes its
//                                       callback when one is set
//   AudioSettings.InvokeOnAudioConfigurationChanged (deviceWasChanged)
//                                       called by the engine on the main
//                                       thread: invokes the event when it has
//                                       subscribers
//
// Enumerations cross as 32-bit integers.
#pragma once

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedAssets.h"

namespace QuarnEngine
{
enum class AudioVelocityUpdateMode : int32_t
{
    Auto = 0,
    Fixed = 1,
    Dynamic = 2,
};
enum class AudioRolloffMode : int32_t
{
    Logarithmic = 0,
    Linear = 1,
    Custom = 2,
};
enum class FFTWindow : int32_t
{
    Rectangular = 0,
    Triangle = 1,
    Hamming = 2,
    Hanning = 3,
    Blackman = 4,
    BlackmanHarris = 5,
};

namespace Audio
{
struct AudioMixerGroup : Object {};
}

struct AudioBehaviour : Behaviour {};

struct AudioSource : AudioBehaviour
{
    // Internal calls: the accessors.
    float get_volume();
    void set_volume(float value);
    float get_pitch();
    void set_pitch(float value);
    float get_time();
    void set_time(float value);
    float get_panStereo();
    void set_panStereo(float value);
    float get_spatialBlend();
    void set_spatialBlend(float value);
    float get_reverbZoneMix();
    void set_reverbZoneMix(float value);
    float get_dopplerLevel();
    void set_dopplerLevel(float value);
    float get_spread();
    void set_spread(float value);
    float get_minDistance();
    void set_minDistance(float value);
    float get_maxDistance();
    void set_maxDistance(float value);
    int32_t get_timeSamples();
    void set_timeSamples(int32_t value);
    int32_t get_priority();
    void set_priority(int32_t value);
    Bool get_loop();
    void set_loop(Bool value);
    Bool get_ignoreListenerVolume();
    void set_ignoreListenerVolume(Bool value);
    Bool get_playOnAwake();
    void set_playOnAwake(Bool value);
    Bool get_ignoreListenerPause();
    void set_ignoreListenerPause(Bool value);
    Bool get_bypassEffects();
    void set_bypassEffects(Bool value);
    Bool get_bypassListenerEffects();
    void set_bypassListenerEffects(Bool value);
    Bool get_bypassReverbZones();
    void set_bypassReverbZones(Bool value);
    Bool get_mute();
    void set_mute(Bool value);
    AudioVelocityUpdateMode get_velocityUpdateMode();
    void set_velocityUpdateMode(AudioVelocityUpdateMode value);
    AudioRolloffMode get_rolloffMode();
    void set_rolloffMode(AudioRolloffMode value);
    AudioClip* get_clip();
    void set_clip(AudioClip* value);
    Audio::AudioMixerGroup* get_outputAudioMixerGroup();
    void set_outputAudioMixerGroup(Audio::AudioMixerGroup* value);

    // Internal calls: playing.
    void Play(uint64_t delay);
    void PlayDelayed(float delay);
    void PlayScheduled(double time);
    void SetScheduledStartTime(double time);
    void SetScheduledEndTime(double time);
    void Stop();
    static void INTERNAL_CALL_Pause(AudioSource* self);
    static void INTERNAL_CALL_UnPause(AudioSource* self);
    Bool get_isPlaying();
    void PlayOneShot(AudioClip* clip, float volumeScale);
    void GetOutputDataHelper(ManagedArrayOf<float>* samples, int32_t channel);
    void GetSpectrumDataHelper(ManagedArrayOf<float>* samples, int32_t channel, FFTWindow window);

    // Members over them.
    void Play();
    void PlayOneShot(AudioClip* clip);
    void Pause();
    void UnPause();
    void GetOutputData(ManagedArrayOf<float>* samples, int32_t channel);
    void GetSpectrumData(ManagedArrayOf<float>* samples, int32_t channel, FFTWindow window);
};

struct AudioListener : Behaviour
{
    static float get_volume();
};

struct AudioConfigurationChangedCallback : mr::DelegateOf<void, Bool> {};

struct AudioSettingsStatics
{
    AudioConfigurationChangedCallback* OnAudioConfigurationChanged;
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AudioVelocityUpdateMode);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AudioRolloffMode);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::FFTWindow);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Audio::AudioMixerGroup);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AudioBehaviour);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AudioSource);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AudioListener);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AudioConfigurationChangedCallback);

namespace quarnapi
{
void AudioSettingsInvokeOnAudioConfigurationChanged(Bool deviceWasChanged);
void AudioSettingsAddOnAudioConfigurationChanged(QuarnEngine::AudioConfigurationChangedCallback* handler);
void AudioSettingsRemoveOnAudioConfigurationChanged(QuarnEngine::AudioConfigurationChangedCallback* handler);
// Gives AudioSettings (a core class) its event and the engine's raiser.
void DescribeAudioSettings(mr::ClassBuilderOf<QuarnEngine::AudioSettings>& builder);
// Gives AudioClip its callbacks, its length and its invokers.
void DescribeAudioClip(mr::ClassBuilderOf<QuarnEngine::AudioClip>& builder);
void AddAudioSourceClasses(mr::AssemblyBuilder& assembly);
}
