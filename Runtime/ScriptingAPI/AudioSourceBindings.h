// Native bodies of the internal calls of QuarnEngine.AudioSource,
// QuarnEngine.AudioClip and QuarnEngine.AudioListener over the engine's audio
// (Runtime/Audio): every body first unwraps its managed object and raises
// NullReferenceException for a null or destroyed one, before any work;
// setters go to the source's operation of the same name, which clamps and
// applies the value to the playing channels (volume 0..1, pan -1..1, spatial
// blend 0..1, reverb zone mix 0..1.1, Doppler level 0..5, priority 0..256,
// spread 0..360, a negative minimum distance 0, a maximum distance below the
// minimum raised to it). The calls with logic of their own:
//
//   set_pitch        infinity and NaN are refused with the warning
//                    "Attempt to set pitch to infinite value from script
//                    ignored!" (or "... NaN value ...") with the source's
//                    instance ID (0 for a dead source), before unwrapping:
//                    no exception, even for a dead source
//   Play (ulong)     a delay in samples at 44.1 kHz; a non-zero delay warns
//                    "Delayed playback via the optional argument of Play is
//                    deprecated. Use PlayDelayed instead!" and plays at
//                    -(delay x 2.2675736961451248e-05) seconds (a delay)
//   PlayDelayed      a negative delay plays now, else after the delay
//   PlayScheduled    a negative time plays now, else at that DSP time
//   PlayOneShot      a null or dead clip does nothing and raises nothing
//   Stop             the one-shots stop too
//   GetOutputDataHelper, GetSpectrumDataHelper
//                    fill the array (zeros while the source has no group)
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"

struct ManagedArray;

Bool AudioSourceGetIsPlaying(ManagedObject* self);
ManagedObject* AudioSourceGetClip(ManagedObject* self);
void AudioSourceSetClip(ManagedObject* self, ManagedObject* clip);
ManagedObject* AudioSourceGetOutputAudioMixerGroup(ManagedObject* self);
void AudioSourceSetOutputAudioMixerGroup(ManagedObject* self, ManagedObject* group);

float AudioSourceGetVolume(ManagedObject* self);
void AudioSourceSetVolume(ManagedObject* self, float volume);
float AudioSourceGetPitch(ManagedObject* self);
void AudioSourceSetPitch(ManagedObject* self, float pitch);
float AudioSourceGetTime(ManagedObject* self);
void AudioSourceSetTime(ManagedObject* self, float time);
int32_t AudioSourceGetTimeSamples(ManagedObject* self);
void AudioSourceSetTimeSamples(ManagedObject* self, int32_t samples);
Bool AudioSourceGetLoop(ManagedObject* self);
void AudioSourceSetLoop(ManagedObject* self, Bool loop);
Bool AudioSourceGetIgnoreListenerVolume(ManagedObject* self);
void AudioSourceSetIgnoreListenerVolume(ManagedObject* self, Bool value);
Bool AudioSourceGetPlayOnAwake(ManagedObject* self);
void AudioSourceSetPlayOnAwake(ManagedObject* self, Bool play);
Bool AudioSourceGetIgnoreListenerPause(ManagedObject* self);
void AudioSourceSetIgnoreListenerPause(ManagedObject* self, Bool value);
int32_t AudioSourceGetVelocityUpdateMode(ManagedObject* self);
void AudioSourceSetVelocityUpdateMode(ManagedObject* self, int32_t mode);
float AudioSourceGetPanStereo(ManagedObject* self);
void AudioSourceSetPanStereo(ManagedObject* self, float pan);
float AudioSourceGetSpatialBlend(ManagedObject* self);
void AudioSourceSetSpatialBlend(ManagedObject* self, float blend);
float AudioSourceGetReverbZoneMix(ManagedObject* self);
void AudioSourceSetReverbZoneMix(ManagedObject* self, float mix);
Bool AudioSourceGetBypassEffects(ManagedObject* self);
void AudioSourceSetBypassEffects(ManagedObject* self, Bool value);
Bool AudioSourceGetBypassListenerEffects(ManagedObject* self);
void AudioSourceSetBypassListenerEffects(ManagedObject* self, Bool value);
Bool AudioSourceGetBypassReverbZones(ManagedObject* self);
void AudioSourceSetBypassReverbZones(ManagedObject* self, Bool value);
float AudioSourceGetDopplerLevel(ManagedObject* self);
void AudioSourceSetDopplerLevel(ManagedObject* self, float level);
float AudioSourceGetSpread(ManagedObject* self);
void AudioSourceSetSpread(ManagedObject* self, float spread);
int32_t AudioSourceGetPriority(ManagedObject* self);
void AudioSourceSetPriority(ManagedObject* self, int32_t priority);
Bool AudioSourceGetMute(ManagedObject* self);
void AudioSourceSetMute(ManagedObject* self, Bool mute);
float AudioSourceGetMinDistance(ManagedObject* self);
void AudioSourceSetMinDistance(ManagedObject* self, float distance);
float AudioSourceGetMaxDistance(ManagedObject* self);
void AudioSourceSetMaxDistance(ManagedObject* self, float distance);
int32_t AudioSourceGetRolloffMode(ManagedObject* self);
void AudioSourceSetRolloffMode(ManagedObject* self, int32_t mode);

void AudioSourcePlay(ManagedObject* self, uint64_t delay);
void AudioSourcePlayDelayed(ManagedObject* self, float delay);
void AudioSourcePlayScheduled(ManagedObject* self, double time);
void AudioSourceSetScheduledStartTime(ManagedObject* self, double time);
void AudioSourceSetScheduledEndTime(ManagedObject* self, double time);
void AudioSourceStop(ManagedObject* self);
void AudioSourcePause(ManagedObject* self);
void AudioSourceUnPause(ManagedObject* self);
void AudioSourcePlayOneShot(ManagedObject* self, ManagedObject* clip, float volumeScale);
void AudioSourceGetOutputDataHelper(ManagedObject* self, ManagedArray* samples, int32_t channel);
void AudioSourceGetSpectrumDataHelper(ManagedObject* self, ManagedArray* samples, int32_t channel, int32_t window);

float AudioClipGetLength(ManagedObject* self);
int32_t AudioClipGetSamples(ManagedObject* self);
int32_t AudioClipGetFrequency(ManagedObject* self);
// Static: the audio manager's master volume (1 without a manager).
float AudioListenerGetVolume();
