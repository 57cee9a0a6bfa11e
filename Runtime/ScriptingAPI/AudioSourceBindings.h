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
