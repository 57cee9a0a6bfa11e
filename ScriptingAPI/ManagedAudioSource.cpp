/*
 * Lets scripts play and control sounds: source playback and settings, the listener's volume, clip
 * queries and the audio settings event, with their descriptions for the managed runtime. The
 * source members keep no values here; they forward to engine functions chosen by managed
 * signature, and a few overloads and wrappers on top fill in defaults or pass the object
 * explicitly. Control runs the other way for the two clip callbacks and the configuration event,
 * where a stored delegate is invoked if one is set. The clip's delegates belong to the single
 * clip, while the event's delegate sits in the statics of AudioSettings and is shared by its add,
 * remove and invoke functions.
 */
#include "ScriptingAPI/ManagedAudioSource.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/StaticEvent.h"

namespace QuarnEngine
{
namespace
{
// Native shape of a property read on a source. The object comes first although the key shows an
// empty parameter list, and T must be the C++ counterpart of the property's managed type.
template<class T>
using Getter = T(AudioSource* self);
// Native shape of a property write. The value follows the object and is the one parameter named in
// the key.
template<class T>
using Setter = void(AudioSource* self, T value);
// Serves both Stop, an instance member, and the static pause calls, since in each case the engine
// function receives one source pointer.
typedef void SourceCall(AudioSource* self);
// An unsigned 64-bit delay, matching System.UInt64 in the key of Play; PlayDelayed takes a float
// and uses SecondsCall instead.
typedef void DelayCall(AudioSource* self, uint64_t delay);
typedef void SecondsCall(AudioSource* self, float seconds);
// Scheduled times are doubles, so this must not be merged with SecondsCall: the keys say
// System.Double, and a float would be passed with a different size.
typedef void TimeCall(AudioSource* self, double time);
typedef void OneShotCall(AudioSource* self, AudioClip* clip, float volumeScale);
typedef void OutputDataCall(AudioSource* self, ManagedArrayOf<float>* samples, int32_t channel);
typedef void SpectrumDataCall(AudioSource* self, ManagedArrayOf<float>* samples, int32_t channel, FFTWindow window);
// No object is passed: the listener volume is not read from a particular listener.
typedef float VolumeCall();
typedef float ClipFloatCall(AudioClip* self);
typedef int32_t ClipIntCall(AudioClip* self);
}  // namespace

// Pattern for the property reads that follow: the key selects the engine function, Getter gives
// its return type, and the result is passed back unchanged.
float AudioSource::get_volume()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_volume()", Getter<float>>()(this);
}
void AudioSource::set_volume(float value)
{
    // The key names the setter's parameter by its CLI type, System.Single for float. If the
    // property's type changes, the key, the Setter argument and the declaration must change
    // together. The value goes on without a range check, so any limits are up to the engine.
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_volume(System.Single)", Setter<float>>()(this, value);
}

float AudioSource::get_pitch()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_pitch()", Getter<float>>()(this);
}
void AudioSource::set_pitch(float value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_pitch(System.Single)", Setter<float>>()(this, value);
}

float AudioSource::get_time()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_time()", Getter<float>>()(this);
}
void AudioSource::set_time(float value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_time(System.Single)", Setter<float>>()(this, value);
}

float AudioSource::get_panStereo()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_panStereo()", Getter<float>>()(this);
}
void AudioSource::set_panStereo(float value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_panStereo(System.Single)", Setter<float>>()(this, value);
}

float AudioSource::get_spatialBlend()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_spatialBlend()", Getter<float>>()(this);
}
void AudioSource::set_spatialBlend(float value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_spatialBlend(System.Single)", Setter<float>>()(this, value);
}

float AudioSource::get_reverbZoneMix()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_reverbZoneMix()", Getter<float>>()(this);
}
void AudioSource::set_reverbZoneMix(float value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_reverbZoneMix(System.Single)", Setter<float>>()(this, value);
}

float AudioSource::get_dopplerLevel()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_dopplerLevel()", Getter<float>>()(this);
}
void AudioSource::set_dopplerLevel(float value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_dopplerLevel(System.Single)", Setter<float>>()(this, value);
}

float AudioSource::get_spread()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_spread()", Getter<float>>()(this);
}
void AudioSource::set_spread(float value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_spread(System.Single)", Setter<float>>()(this, value);
}

float AudioSource::get_minDistance()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_minDistance()", Getter<float>>()(this);
}
void AudioSource::set_minDistance(float value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_minDistance(System.Single)", Setter<float>>()(this, value);
}

float AudioSource::get_maxDistance()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_maxDistance()", Getter<float>>()(this);
}
void AudioSource::set_maxDistance(float value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_maxDistance(System.Single)", Setter<float>>()(this, value);
}

int32_t AudioSource::get_timeSamples()
{
    // The position as an integer, System.Int32 in the setter's key, where get_time and set_time
    // use a float; the two pairs are separate engine calls and no conversion between them is done
    // here.
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_timeSamples()", Getter<int32_t>>()(this);
}
void AudioSource::set_timeSamples(int32_t value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_timeSamples(System.Int32)", Setter<int32_t>>()(this, value);
}

int32_t AudioSource::get_priority()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_priority()", Getter<int32_t>>()(this);
}
void AudioSource::set_priority(int32_t value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_priority(System.Int32)", Setter<int32_t>>()(this, value);
}

Bool AudioSource::get_loop()
{
    // Bool is the runtime's counterpart of System.Boolean and is used in place of C++ bool
    // throughout, so the value crosses the call in its managed form.
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_loop()", Getter<Bool>>()(this);
}
void AudioSource::set_loop(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_loop(System.Boolean)", Setter<Bool>>()(this, value);
}

Bool AudioSource::get_ignoreListenerVolume()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_ignoreListenerVolume()", Getter<Bool>>()(this);
}
void AudioSource::set_ignoreListenerVolume(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_ignoreListenerVolume(System.Boolean)", Setter<Bool>>()(this, value);
}

Bool AudioSource::get_playOnAwake()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_playOnAwake()", Getter<Bool>>()(this);
}
void AudioSource::set_playOnAwake(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_playOnAwake(System.Boolean)", Setter<Bool>>()(this, value);
}

Bool AudioSource::get_ignoreListenerPause()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_ignoreListenerPause()", Getter<Bool>>()(this);
}
void AudioSource::set_ignoreListenerPause(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_ignoreListenerPause(System.Boolean)", Setter<Bool>>()(this, value);
}

Bool AudioSource::get_bypassEffects()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_bypassEffects()", Getter<Bool>>()(this);
}
void AudioSource::set_bypassEffects(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_bypassEffects(System.Boolean)", Setter<Bool>>()(this, value);
}

Bool AudioSource::get_bypassListenerEffects()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_bypassListenerEffects()", Getter<Bool>>()(this);
}
void AudioSource::set_bypassListenerEffects(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_bypassListenerEffects(System.Boolean)", Setter<Bool>>()(this, value);
}

Bool AudioSource::get_bypassReverbZones()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_bypassReverbZones()", Getter<Bool>>()(this);
}
void AudioSource::set_bypassReverbZones(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_bypassReverbZones(System.Boolean)", Setter<Bool>>()(this, value);
}

Bool AudioSource::get_mute()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_mute()", Getter<Bool>>()(this);
}
void AudioSource::set_mute(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_mute(System.Boolean)", Setter<Bool>>()(this, value);
}

AudioVelocityUpdateMode AudioSource::get_velocityUpdateMode()
{
    // The enum crosses the call as itself, without a cast to an integer, so its underlying type
    // must be the one the managed enum has.
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_velocityUpdateMode()", Getter<AudioVelocityUpdateMode>>()(this);
}
void AudioSource::set_velocityUpdateMode(AudioVelocityUpdateMode value)
{
    // An enum parameter appears in the key under its full managed name, the same name its type
    // description gives further down; renaming the type means changing both.
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_velocityUpdateMode(QuarnEngine.AudioVelocityUpdateMode)", Setter<AudioVelocityUpdateMode>>()(this, value);
}

AudioRolloffMode AudioSource::get_rolloffMode()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_rolloffMode()", Getter<AudioRolloffMode>>()(this);
}
void AudioSource::set_rolloffMode(AudioRolloffMode value)
{
    // As with the velocity mode, the key holds the managed name of the enum and not that of its
    // underlying integer type.
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_rolloffMode(QuarnEngine.AudioRolloffMode)", Setter<AudioRolloffMode>>()(this, value);
}

AudioClip* AudioSource::get_clip()
{
    // Returns a pointer to the managed clip object; the members of that object are described by
    // DescribeAudioClip.
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_clip()", Getter<AudioClip*>>()(this);
}
void AudioSource::set_clip(AudioClip* value)
{
    // The pointer is passed on as given, null included; no check is made on this side.
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_clip(QuarnEngine.AudioClip)", Setter<AudioClip*>>()(this, value);
}

Audio::AudioMixerGroup* AudioSource::get_outputAudioMixerGroup()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_outputAudioMixerGroup()", Getter<Audio::AudioMixerGroup*>>()(this);
}
void AudioSource::set_outputAudioMixerGroup(Audio::AudioMixerGroup* value)
{
    // The key follows the managed namespace, QuarnEngine.Audio, which the C++ side mirrors with
    // the nested namespace Audio.
    quarnapi::InternalCall<"QuarnEngine.AudioSource::set_outputAudioMixerGroup(QuarnEngine.Audio.AudioMixerGroup)", Setter<Audio::AudioMixerGroup*>>()(this, value);
}

void AudioSource::Play(uint64_t delay)
{
    // The overload that reaches the engine. Its key includes System.UInt64, which sets it apart
    // from the parameterless Play, a plain C++ method further down.
    quarnapi::InternalCall<"QuarnEngine.AudioSource::Play(System.UInt64)", DelayCall>()(this, delay);
}

void AudioSource::PlayDelayed(float delay)
{
    // Its delay is a System.Single and has its own engine function; it is not converted to the
    // integer delay of Play.
    quarnapi::InternalCall<"QuarnEngine.AudioSource::PlayDelayed(System.Single)", SecondsCall>()(this, delay);
}

void AudioSource::PlayScheduled(double time)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::PlayScheduled(System.Double)", TimeCall>()(this, time);
}

void AudioSource::SetScheduledStartTime(double time)
{
    // Same native shape as PlayScheduled and SetScheduledEndTime, so the key alone tells the three
    // apart; a wrong one would still build and would reach the wrong function.
    quarnapi::InternalCall<"QuarnEngine.AudioSource::SetScheduledStartTime(System.Double)", TimeCall>()(this, time);
}

void AudioSource::SetScheduledEndTime(double time)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::SetScheduledEndTime(System.Double)", TimeCall>()(this, time);
}

void AudioSource::Stop()
{
    // An instance call: the key has empty parentheses, yet the source is still passed as the first
    // native argument.
    quarnapi::InternalCall<"QuarnEngine.AudioSource::Stop()", SourceCall>()(this);
}

void AudioSource::INTERNAL_CALL_Pause(AudioSource* self)
{
    // Static on the managed side, so the source is an ordinary parameter and is spelled out in the
    // key, unlike Stop. The native signature is the same in both cases.
    quarnapi::InternalCall<"QuarnEngine.AudioSource::INTERNAL_CALL_Pause(QuarnEngine.AudioSource)", SourceCall>()(self);
}

void AudioSource::INTERNAL_CALL_UnPause(AudioSource* self)
{
    quarnapi::InternalCall<"QuarnEngine.AudioSource::INTERNAL_CALL_UnPause(QuarnEngine.AudioSource)", SourceCall>()(self);
}

Bool AudioSource::get_isPlaying()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_isPlaying()", Getter<Bool>>()(this);
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale)
{
    // The full form with a volume scale; the one-argument PlayOneShot ends up here with a scale of
    // 1.
    quarnapi::InternalCall<"QuarnEngine.AudioSource::PlayOneShot(QuarnEngine.AudioClip,System.Single)", OneShotCall>()(this, clip,
                                                                                                                     volumeScale);
}

void AudioSource::GetOutputDataHelper(ManagedArrayOf<float>* samples, int32_t channel)
{
    // The function returns nothing, so what it delivers has to go into the array the caller
    // supplies. The array type is written System.Single[] in the key.
    quarnapi::InternalCall<"QuarnEngine.AudioSource::GetOutputDataHelper(System.Single[],System.Int32)", OutputDataCall>()(this, samples,
                                                                                                                        channel);
}

void AudioSource::GetSpectrumDataHelper(ManagedArrayOf<float>* samples, int32_t channel, FFTWindow window)
{
    // Extends the output data call by the window, an enum that the key lists last under its
    // managed name; the order of the arguments must match that list.
    quarnapi::InternalCall<"QuarnEngine.AudioSource::GetSpectrumDataHelper(System.Single[],System.Int32,QuarnEngine.FFTWindow)",
                           SpectrumDataCall>()(this, samples, channel, window);
}

void AudioSource::Play()
{
    // The literal 0 converts to uint64_t and selects the overload with a delay, so this does not
    // call itself. Scripts thus get a start without delay through the same engine function.
    Play(0);
}

void AudioSource::PlayOneShot(AudioClip* clip)
{
    // Supplies the scale of 1; the second argument also selects the overload that makes the
    // internal call.
    PlayOneShot(clip, 1.0f);
}

void AudioSource::Pause()
{
    // Turns the instance call into the static form by passing the object explicitly. Scripts use
    // this one, as the static form is registered as private.
    INTERNAL_CALL_Pause(this);
}

void AudioSource::UnPause()
{
    INTERNAL_CALL_UnPause(this);
}

void AudioSource::GetOutputData(ManagedArrayOf<float>* samples, int32_t channel)
{
    // Public entry over the private helper; the array and channel are handed on without checks of
    // length or range.
    GetOutputDataHelper(samples, channel);
}

void AudioSource::GetSpectrumData(ManagedArrayOf<float>* samples, int32_t channel, FFTWindow window)
{
    // Same arrangement as GetOutputData, with the window passed along as well.
    GetSpectrumDataHelper(samples, channel, window);
}

float AudioListener::get_volume()
{
    // Two pairs of parentheses: the first makes the call object, the second invokes it with no
    // arguments, as no listener is involved.
    return quarnapi::InternalCall<"QuarnEngine.AudioListener::get_volume()", VolumeCall>()();
}

// --- AudioClip ---

float AudioClip::get_length()
{
    // The clip queries use their own typedefs because self is an AudioClip here and not a source.
    // Length is a float, while samples and frequency are integers.
    return quarnapi::InternalCall<"QuarnEngine.AudioClip::get_length()", ClipFloatCall>()(this);
}

int32_t AudioClip::get_samples()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioClip::get_samples()", ClipIntCall>()(this);
}

int32_t AudioClip::get_frequency()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioClip::get_frequency()", ClipIntCall>()(this);
}

void AudioClip::InvokePCMReaderCallback_Internal(ManagedArrayOf<float>* data)
{
    // The field is read once into a local, so the delegate that was tested is the one invoked.
    // With no callback set, the array is left as it was received.
    if (PCMReaderCallback* callback = pcmReaderCallback)
        callback->Invoke(data);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    // The same read, test and invoke for the position; without a callback the new position is
    // dropped.
    if (PCMSetPositionCallback* callback = pcmSetPositionCallback)
        callback->Invoke(position);
}
}  // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
// Accessors carry the CLI's special-name flag next to public; the plain public and private values
// are for ordinary methods and helpers.
const uint32_t kAudioAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
const uint32_t kAudioPublic = kMethodAttrPublic;
const uint32_t kAudioPrivate = kMethodAttrPrivate;
// CLI enums are sealed types, hence the flag next to public.
const uint32_t kAudioPublicEnum = kTypeAttrPublic | kTypeAttrSealed;

AudioSettingsStatics& SettingsStatics()
{
    // Returns a reference to the static storage, so the add and remove functions change the event
    // field itself and not a copy.
    return mr::StaticsOf<AudioSettings, AudioSettingsStatics>();
}
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AudioVelocityUpdateMode)
{
    // Described by name and attributes alone, as are the other two enums; no constants are listed.
    builder.Name("QuarnEngine", "AudioVelocityUpdateMode").Attributes(kAudioPublicEnum);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AudioRolloffMode)
{
    builder.Name("QuarnEngine", "AudioRolloffMode").Attributes(kAudioPublicEnum);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::FFTWindow)
{
    builder.Name("QuarnEngine", "FFTWindow").Attributes(kAudioPublicEnum);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Audio::AudioMixerGroup)
{
    // The managed namespace is QuarnEngine.Audio, not QuarnEngine, and has to agree with the mixer
    // group's name in the key of set_outputAudioMixerGroup.
    builder.Name("QuarnEngine.Audio", "AudioMixerGroup").Base<Object>().Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AudioConfigurationChangedCallback)
{
    // The delegate type of the settings event; its handlers receive one Bool, as the Invoke call
    // below shows.
    mr::DescribeDelegate(builder, "QuarnEngine", "AudioConfigurationChangedCallback");
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AudioBehaviour)
{
    // Sits between Behaviour and AudioSource and adds no members of its own here. AudioListener
    // does not use it and derives from Behaviour directly.
    builder.Name("QuarnEngine", "AudioBehaviour").Base<QuarnEngine::Behaviour>().Attributes(kTypeAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AudioSource)
{
    typedef QuarnEngine::AudioSource S;
    builder.Name("QuarnEngine", "AudioSource").Base<QuarnEngine::AudioBehaviour>().Attributes(kTypeAttrPublic |
                                                                                             kTypeAttrSealed);
    // From here to the helpers, members are bound as internal calls. The string is the managed
    // member name and must match the one inside the function's key, because the two are written
    // separately.
    QUARN_INTERNAL_CALL_METHOD("get_volume", &S::get_volume, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_volume", &S::set_volume, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_pitch", &S::get_pitch, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_pitch", &S::set_pitch, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_time", &S::get_time, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_time", &S::set_time, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_panStereo", &S::get_panStereo, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_panStereo", &S::set_panStereo, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_spatialBlend", &S::get_spatialBlend, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_spatialBlend", &S::set_spatialBlend, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_reverbZoneMix", &S::get_reverbZoneMix, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_reverbZoneMix", &S::set_reverbZoneMix, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_dopplerLevel", &S::get_dopplerLevel, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_dopplerLevel", &S::set_dopplerLevel, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_spread", &S::get_spread, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_spread", &S::set_spread, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_minDistance", &S::get_minDistance, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_minDistance", &S::set_minDistance, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_maxDistance", &S::get_maxDistance, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_maxDistance", &S::set_maxDistance, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_timeSamples", &S::get_timeSamples, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_timeSamples", &S::set_timeSamples, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_priority", &S::get_priority, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_priority", &S::set_priority, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_loop", &S::get_loop, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_loop", &S::set_loop, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_ignoreListenerVolume", &S::get_ignoreListenerVolume, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_ignoreListenerVolume", &S::set_ignoreListenerVolume, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_playOnAwake", &S::get_playOnAwake, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_playOnAwake", &S::set_playOnAwake, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_ignoreListenerPause", &S::get_ignoreListenerPause, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_ignoreListenerPause", &S::set_ignoreListenerPause, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_bypassEffects", &S::get_bypassEffects, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_bypassEffects", &S::set_bypassEffects, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_bypassListenerEffects", &S::get_bypassListenerEffects, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_bypassListenerEffects", &S::set_bypassListenerEffects, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_bypassReverbZones", &S::get_bypassReverbZones, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_bypassReverbZones", &S::set_bypassReverbZones, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_mute", &S::get_mute, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_mute", &S::set_mute, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_velocityUpdateMode", &S::get_velocityUpdateMode, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_velocityUpdateMode", &S::set_velocityUpdateMode, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_rolloffMode", &S::get_rolloffMode, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_rolloffMode", &S::set_rolloffMode, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_clip", &S::get_clip, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_clip", &S::set_clip, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_outputAudioMixerGroup", &S::get_outputAudioMixerGroup, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_outputAudioMixerGroup", &S::set_outputAudioMixerGroup, kAudioAccessor);
    // Two C++ functions are called Play, so the cast states which one is meant. This one, with the
    // delay, is the internal call; the other is registered near the end as an ordinary method.
    QUARN_INTERNAL_CALL_METHOD("Play", static_cast<void (S::*)(uint64_t)>(&S::Play), kAudioPublic);
    QUARN_INTERNAL_CALL_METHOD("PlayDelayed", &S::PlayDelayed, kAudioPublic);
    QUARN_INTERNAL_CALL_METHOD("PlayScheduled", &S::PlayScheduled, kAudioPublic);
    QUARN_INTERNAL_CALL_METHOD("SetScheduledStartTime", &S::SetScheduledStartTime, kAudioPublic);
    QUARN_INTERNAL_CALL_METHOD("SetScheduledEndTime", &S::SetScheduledEndTime, kAudioPublic);
    QUARN_INTERNAL_CALL_METHOD("Stop", &S::Stop, kAudioPublic);
    // The static pause functions are private, since scripts are given Pause and UnPause, which
    // pass the object for them.
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Pause", &S::INTERNAL_CALL_Pause, kAudioPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_UnPause", &S::INTERNAL_CALL_UnPause, kAudioPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_isPlaying", &S::get_isPlaying, kAudioAccessor);
    // Again chosen by cast: the form with the scale is the internal call and the shorter form is
    // not.
    QUARN_INTERNAL_CALL_METHOD("PlayOneShot", static_cast<void (S::*)(AudioClip*, float)>(&S::PlayOneShot), kAudioPublic);
    // Both data helpers stay private behind GetOutputData and GetSpectrumData.
    QUARN_INTERNAL_CALL_METHOD("GetOutputDataHelper", &S::GetOutputDataHelper, kAudioPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetSpectrumDataHelper", &S::GetSpectrumDataHelper, kAudioPrivate);
    // Members from here on have C++ bodies of their own and therefore go in through Method.
    // Binding them as internal calls would be wrong, since none of them calls the engine under its
    // own name and signature.
    builder.Method("Play", static_cast<void (S::*)()>(&S::Play), kAudioPublic);
    builder.Method("PlayOneShot", static_cast<void (S::*)(AudioClip*)>(&S::PlayOneShot), kAudioPublic);
    builder.Method("Pause", &S::Pause, kAudioPublic).Method("UnPause", &S::UnPause, kAudioPublic);
    builder.Method("GetOutputData", &S::GetOutputData, kAudioPublic).Method("GetSpectrumData", &S::GetSpectrumData, kAudioPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AudioListener)
{
    // Derived from Behaviour rather than AudioBehaviour, and sealed.
    builder.Name("QuarnEngine", "AudioListener").Base<QuarnEngine::Behaviour>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    QUARN_INTERNAL_CALL_METHOD("get_volume", &AudioListener::get_volume, kAudioAccessor);
}

namespace quarnapi
{
void AudioSettingsInvokeOnAudioConfigurationChanged(Bool deviceWasChanged)
{
    // The field is null while no handler is set, and then the change is reported to nobody. The
    // local copy keeps the test and the call on the same delegate.
    if (AudioConfigurationChangedCallback* handler = SettingsStatics().OnAudioConfigurationChanged)
        handler->Invoke(deviceWasChanged);
}

void AudioSettingsAddOnAudioConfigurationChanged(AudioConfigurationChangedCallback* handler)
{
    // Passes the static field itself, so the updated delegate is stored where the invoke function
    // reads it.
    AddToEvent(SettingsStatics().OnAudioConfigurationChanged, handler);
}

void AudioSettingsRemoveOnAudioConfigurationChanged(AudioConfigurationChangedCallback* handler)
{
    // Works on the same field as the add function, so a handler added there can be taken out here.
    RemoveFromEvent(SettingsStatics().OnAudioConfigurationChanged, handler);
}

void DescribeAudioSettings(mr::ClassBuilderOf<AudioSettings>& builder)
{
    // The statics type must be the one SettingsStatics asks for; otherwise the event field
    // described here and the one the three functions use would not be the same storage.
    builder.Statics<AudioSettingsStatics>();
    builder.StaticField("OnAudioConfigurationChanged", &AudioSettingsStatics::OnAudioConfigurationChanged);
    // These are free functions without a self parameter, so they describe static members. Raising
    // the event is private, while add and remove follow the CLI naming for event accessors.
    builder.Method("InvokeOnAudioConfigurationChanged", &AudioSettingsInvokeOnAudioConfigurationChanged, kAudioPrivate);
    builder.Method("add_OnAudioConfigurationChanged", &AudioSettingsAddOnAudioConfigurationChanged, kAudioAccessor);
    builder.Method("remove_OnAudioConfigurationChanged", &AudioSettingsRemoveOnAudioConfigurationChanged, kAudioAccessor);
}

void DescribeAudioClip(mr::ClassBuilderOf<AudioClip>& builder)
{
    // The builder already has the clip's name, base and attributes when it arrives, so this adds
    // members alone. The two delegate fields are given no attributes and are the ones the invokers
    // below read.
    builder.Field("pcmReaderCallback", &AudioClip::pcmReaderCallback);
    builder.Field("pcmSetPositionCallback", &AudioClip::pcmSetPositionCallback);
    QUARN_INTERNAL_CALL_METHOD("get_length", &AudioClip::get_length, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_samples", &AudioClip::get_samples, kAudioAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_frequency", &AudioClip::get_frequency, kAudioAccessor);
    // The engine finds both invokers by name, so these strings are part of the contract with it
    // and must survive a rename of the C++ functions.
    builder.Method("InvokePCMReaderCallback_Internal", &AudioClip::InvokePCMReaderCallback_Internal, kAudioPrivate);
    builder.Method("InvokePCMSetPositionCallback_Internal", &AudioClip::InvokePCMSetPositionCallback_Internal, kAudioPrivate);
}

void AddAudioSourceClasses(mr::AssemblyBuilder& assembly)
{
    // Enums, the mixer group and the delegate go in first, then AudioBehaviour ahead of
    // AudioSource, which derives from it. AudioClip is not in this list, because AddAssetClasses
    // registers it.
    assembly.Add<AudioVelocityUpdateMode>();
    assembly.Add<AudioRolloffMode>();
    assembly.Add<FFTWindow>();
    assembly.Add<Audio::AudioMixerGroup>();
    assembly.Add<AudioConfigurationChangedCallback>();
    assembly.Add<AudioBehaviour>();
    assembly.Add<AudioSource>();
    assembly.Add<AudioListener>();
}
}
