/*
 * Bridges managed audio calls to the native AudioSource, AudioClip and AudioListener. Most bodies
 * unwrap self through Source, forward to the native operation and convert the result back, holding
 * no state of their own. The exceptions are pitch, which filters its value before unwrapping, the
 * play calls, which encode delays and times in the sign of one number, and the data helpers, which
 * let the source write straight into a managed array.
 */
#include "Runtime/ScriptingAPI/AudioSourceBindings.h"

#include <cmath>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/mixer/AudioMixerGroup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

namespace
{
const char* const kAudioSourceBindingsFile = "Runtime/ScriptingAPI/AudioSourceBindings.cpp";
// Delays given in samples are at 44100 samples per second.
constexpr double kSecondsPerSample = 2.2675736961451248e-05;

// Returns a reference because a null or destroyed wrapper raises inside RequireNativeObject;
// callers therefore need no null check of their own.
AudioSource& Source(ManagedObject* self)
{
    return RequireNativeObject<AudioSource>(self);
}

// The instance ID ties the console message to the object concerned; kInstanceIDNone is passed when
// there is none.
void BindingWarning(const char* message, InstanceID instanceID)
{
    DebugLog(message, 0, kAudioSourceBindingsFile, 0, kLogModeWarning, instanceID);
}

// The array's elements and length (none for a null array).
float* FloatElements(ManagedArray* array, int& count)
{
    // count is set on every path. An empty array gives a null pointer just as a null one does,
    // since it has no element 0 to point at, so callers test only the pointer.
    count = array != nullptr ? ManagedArrayLength(array) : 0;
    return count > 0 ? static_cast<float*>(ManagedArrayElementAddress(array, 0, sizeof(float))) : nullptr;
}
}  // namespace

Bool AudioSourceGetIsPlaying(ManagedObject* self) { return BoolResult(Source(self).IsPlaying()); }
ManagedObject* AudioSourceGetClip(ManagedObject* self) { return ObjectResult(Source(self).GetClip()); }
void AudioSourceSetClip(ManagedObject* self, ManagedObject* clip)
{
    // Unwrapping the source in its own statement settles the order: a dead source raises before
    // the clip argument is looked at. A null or dead clip then reaches SetClip as a null pointer.
    AudioSource& source = Source(self);
    source.SetClip(OptionalNativeObject<AudioClip>(clip));
}
ManagedObject* AudioSourceGetOutputAudioMixerGroup(ManagedObject* self)
{
    return ObjectResult(Source(self).GetOutputAudioMixerGroup());
}
void AudioSourceSetOutputAudioMixerGroup(ManagedObject* self, ManagedObject* group)
{
    // Same order as in AudioSourceSetClip: the source must be alive before the group is resolved,
    // and a null group is passed on as null.
    AudioSource& source = Source(self);
    source.SetOutputAudioMixerGroup(OptionalNativeObject<AudioMixerGroup>(group));
}

float AudioSourceGetVolume(ManagedObject* self) { return Source(self).GetVolume(); }
void AudioSourceSetVolume(ManagedObject* self, float volume) { Source(self).SetVolume(volume); }
float AudioSourceGetPitch(ManagedObject* self) { return Source(self).GetPitch(); }

void AudioSourceSetPitch(ManagedObject* self, float pitch)
{
    // This test comes before Source(self) on purpose, so a bad value never raises, whatever the
    // state of the source. Moving the unwrapping up would turn the warning into an exception for a
    // dead source.
    if (std::isinf(pitch) || std::isnan(pitch))
    {
        // The optional lookup is needed here because Source would raise; a source that is gone is
        // reported with kInstanceIDNone.
        const Object* native = OptionalNativeObject<Object>(self);
        BindingWarning(std::isinf(pitch) ? "Attempt to set pitch to infinite value from script ignored!"
                                         : "Attempt to set pitch to NaN value from script ignored!",
                       native != nullptr ? native->GetInstanceID() : kInstanceIDNone);
        // The source is left untouched, so it keeps the pitch it had.
        return;
    }
    Source(self).SetPitch(pitch);
}

float AudioSourceGetTime(ManagedObject* self) { return Source(self).GetTime(); }
void AudioSourceSetTime(ManagedObject* self, float time) { Source(self).SetTime(time); }
int32_t AudioSourceGetTimeSamples(ManagedObject* self) { return static_cast<int32_t>(Source(self).GetTimeSamples()); }
void AudioSourceSetTimeSamples(ManagedObject* self, int32_t samples)
{
    // The cast keeps the bits: 500 stays 500, while -1 reaches the source as 4294967295.
    Source(self).SetTimeSamples(static_cast<uint32_t>(samples));
}
// Flags cross the managed boundary as Bool, not C++ bool; BoolResult and BoolArgument convert in
// each direction, here and in the other flag accessors.
Bool AudioSourceGetLoop(ManagedObject* self) { return BoolResult(Source(self).GetLoop()); }
void AudioSourceSetLoop(ManagedObject* self, Bool loop) { Source(self).SetLoop(BoolArgument(loop)); }
Bool AudioSourceGetIgnoreListenerVolume(ManagedObject* self) { return BoolResult(Source(self).GetIgnoreListenerVolume()); }
void AudioSourceSetIgnoreListenerVolume(ManagedObject* self, Bool value)
{
    Source(self).SetIgnoreListenerVolume(BoolArgument(value));
}
Bool AudioSourceGetPlayOnAwake(ManagedObject* self) { return BoolResult(Source(self).GetPlayOnAwake()); }
void AudioSourceSetPlayOnAwake(ManagedObject* self, Bool play) { Source(self).SetPlayOnAwake(BoolArgument(play)); }
Bool AudioSourceGetIgnoreListenerPause(ManagedObject* self) { return BoolResult(Source(self).GetIgnoreListenerPause()); }
void AudioSourceSetIgnoreListenerPause(ManagedObject* self, Bool value)
{
    Source(self).SetIgnoreListenerPause(BoolArgument(value));
}
int32_t AudioSourceGetVelocityUpdateMode(ManagedObject* self) { return Source(self).GetVelocityUpdateMode(); }
// Modes travel as plain integers and are not range-checked here; the same holds for the rolloff
// mode.
void AudioSourceSetVelocityUpdateMode(ManagedObject* self, int32_t mode) { Source(self).SetVelocityUpdateMode(mode); }
float AudioSourceGetPanStereo(ManagedObject* self) { return Source(self).GetPanStereo(); }
void AudioSourceSetPanStereo(ManagedObject* self, float pan) { Source(self).SetPanStereo(pan); }
float AudioSourceGetSpatialBlend(ManagedObject* self) { return Source(self).GetSpatialBlend(); }
void AudioSourceSetSpatialBlend(ManagedObject* self, float blend) { Source(self).SetSpatialBlend(blend); }
float AudioSourceGetReverbZoneMix(ManagedObject* self) { return Source(self).GetReverbZoneMix(); }
void AudioSourceSetReverbZoneMix(ManagedObject* self, float mix) { Source(self).SetReverbZoneMix(mix); }
Bool AudioSourceGetBypassEffects(ManagedObject* self) { return BoolResult(Source(self).GetBypassEffects()); }
void AudioSourceSetBypassEffects(ManagedObject* self, Bool value) { Source(self).SetBypassEffects(BoolArgument(value)); }
Bool AudioSourceGetBypassListenerEffects(ManagedObject* self)
{
    return BoolResult(Source(self).GetBypassListenerEffects());
}
void AudioSourceSetBypassListenerEffects(ManagedObject* self, Bool value)
{
    Source(self).SetBypassListenerEffects(BoolArgument(value));
}
Bool AudioSourceGetBypassReverbZones(ManagedObject* self) { return BoolResult(Source(self).GetBypassReverbZones()); }
void AudioSourceSetBypassReverbZones(ManagedObject* self, Bool value)
{
    Source(self).SetBypassReverbZones(BoolArgument(value));
}
float AudioSourceGetDopplerLevel(ManagedObject* self) { return Source(self).GetDopplerLevel(); }
void AudioSourceSetDopplerLevel(ManagedObject* self, float level) { Source(self).SetDopplerLevel(level); }
float AudioSourceGetSpread(ManagedObject* self) { return Source(self).GetSpread(); }
void AudioSourceSetSpread(ManagedObject* self, float spread) { Source(self).SetSpread(spread); }
int32_t AudioSourceGetPriority(ManagedObject* self) { return Source(self).GetPriority(); }
void AudioSourceSetPriority(ManagedObject* self, int32_t priority) { Source(self).SetPriority(priority); }
Bool AudioSourceGetMute(ManagedObject* self) { return BoolResult(Source(self).GetMute()); }
void AudioSourceSetMute(ManagedObject* self, Bool mute) { Source(self).SetMute(BoolArgument(mute)); }
float AudioSourceGetMinDistance(ManagedObject* self) { return Source(self).GetMinDistance(); }
void AudioSourceSetMinDistance(ManagedObject* self, float distance) { Source(self).SetMinDistance(distance); }
float AudioSourceGetMaxDistance(ManagedObject* self) { return Source(self).GetMaxDistance(); }
void AudioSourceSetMaxDistance(ManagedObject* self, float distance) { Source(self).SetMaxDistance(distance); }
int32_t AudioSourceGetRolloffMode(ManagedObject* self) { return Source(self).GetRolloffMode(); }
void AudioSourceSetRolloffMode(ManagedObject* self, int32_t mode) { Source(self).SetRolloffMode(mode); }

// The warning does not stop playback. A delay of 22050 samples times kSecondsPerSample is 0.5, so
// the source gets Play(-0.5), half a second from now. A delay of 0 gives -0.0, which compares
// equal to 0 and so is not a negative time.
void AudioSourcePlay(ManagedObject* self, uint64_t delay)
{
    AudioSource& source = Source(self);
    if (delay != 0)
        BindingWarning("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                       source.GetInstanceID());
    // A negative pending time is a delay in seconds.
    source.Play(-(static_cast<double>(delay) * kSecondsPerSample));
}

void AudioSourcePlayDelayed(ManagedObject* self, float delay)
{
    AudioSource& source = Source(self);
    // Play reads a negative number as a delay, hence the flipped sign: 1.5 becomes -1.5. A delay
    // of -2 is replaced by 0.0, because negating it would give 2.0, which Play takes as a point in
    // DSP time.
    source.Play(delay < 0.0f ? 0.0 : -static_cast<double>(delay));
}

void AudioSourcePlayScheduled(ManagedObject* self, double time)
{
    AudioSource& source = Source(self);
    // A positive time goes through unchanged as an absolute DSP time. Negative ones must be
    // replaced by 0.0: passed as it is, -3.0 would mean a delay of three seconds.
    source.Play(time < 0.0 ? 0.0 : time);
}

// Unlike the play calls, the two scheduled setters pass the time on without clamping or changing
// its sign.
void AudioSourceSetScheduledStartTime(ManagedObject* self, double time) { Source(self).SetScheduledStartTime(time); }
void AudioSourceSetScheduledEndTime(ManagedObject* self, double time) { Source(self).SetScheduledEndTime(time); }
void AudioSourceStop(ManagedObject* self) { Source(self).Stop(true); }
void AudioSourcePause(ManagedObject* self) { Source(self).Pause(); }
void AudioSourceUnPause(ManagedObject* self) { Source(self).UnPause(); }

void AudioSourcePlayOneShot(ManagedObject* self, ManagedObject* clip, float volumeScale)
{
    // Unwrapped before the clip is checked, so a dead source raises even when the clip is null
    // too.
    AudioSource& source = Source(self);
    AudioClip* native = OptionalNativeObject<AudioClip>(clip);
    if (native == nullptr)
        return;
    // PlayOneShot takes the clip by reference, which is why the null case has to return earlier.
    source.PlayOneShot(*native, volumeScale);
}

void AudioSourceGetOutputDataHelper(ManagedObject* self, ManagedArray* samples, int32_t channel)
{
    // Comes first so that a dead source raises even for a null or empty array; with a live source,
    // such an array makes the call do nothing.
    AudioSource& source = Source(self);
    int count = 0;
    float* elements = FloatElements(samples, count);
    if (elements != nullptr)
        source.GetOutputData(elements, count, channel);
}

void AudioSourceGetSpectrumDataHelper(ManagedObject* self, ManagedArray* samples, int32_t channel, int32_t window)
{
    AudioSource& source = Source(self);
    int count = 0;
    float* elements = FloatElements(samples, count);
    // The source writes count floats directly into the managed array's storage, so there is no
    // copy back. The channel and window values are passed on unchecked.
    if (elements != nullptr)
        source.GetSpectrumData(elements, count, channel, window);
}

// The clip getters unwrap an AudioClip themselves, as Source handles only AudioSource wrappers; a
// null or dead clip raises in the same way.
float AudioClipGetLength(ManagedObject* self) { return RequireNativeObject<AudioClip>(self).GetLengthSeconds(); }
int32_t AudioClipGetSamples(ManagedObject* self)
{
    // Managed code expects a signed 32-bit count, hence the cast, as for the frequency below.
    return static_cast<int32_t>(RequireNativeObject<AudioClip>(self).GetSampleCount());
}
int32_t AudioClipGetFrequency(ManagedObject* self)
{
    return static_cast<int32_t>(RequireNativeObject<AudioClip>(self).GetFrequency());
}
// Takes no managed object, so there is nothing to unwrap and no dead wrapper to raise for.
float AudioListenerGetVolume() { return AudioListener::GetVolume(); }
