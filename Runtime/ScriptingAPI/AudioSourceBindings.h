// Native bodies of the internal calls of QuarnEngine.AudioSource built so
// far, over the engine's audio source (Runtime/Audio/AudioSource.h):
//
//   "get_isPlaying"   whether the source plays: a pending play or a one-shot
//                     counts unless the script paused it
//   "get_clip"        the clip the source plays, null when none
//
// A destroyed or missing component raises NullReferenceException.
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"

Bool AudioSourceGetIsPlaying(ManagedObject* self);
ManagedObject* AudioSourceGetClip(ManagedObject* self);

// The members the game's audio drives (volume and pitch as the source
// stores them, the volume clamped to 0..1; Play's delay is in samples at
// 44.1 kHz, 0 for now; Stop stops the one-shots too; the clip's length in
// seconds):
float AudioSourceGetVolume(ManagedObject* self);
void AudioSourceSetVolume(ManagedObject* self, float volume);
float AudioSourceGetPitch(ManagedObject* self);
void AudioSourceSetPitch(ManagedObject* self, float pitch);
float AudioSourceGetTime(ManagedObject* self);
void AudioSourceSetClip(ManagedObject* self, ManagedObject* clip);
Bool AudioSourceGetLoop(ManagedObject* self);
void AudioSourceSetLoop(ManagedObject* self, Bool loop);
Bool AudioSourceGetPlayOnAwake(ManagedObject* self);
void AudioSourceSetPlayOnAwake(ManagedObject* self, Bool play);
void AudioSourcePlay(ManagedObject* self, uint64_t delay);
void AudioSourceStop(ManagedObject* self);
void AudioSourcePause(ManagedObject* self);
void AudioSourceUnPause(ManagedObject* self);
float AudioClipGetLength(ManagedObject* self);
