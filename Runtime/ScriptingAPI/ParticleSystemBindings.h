// Native bodies of the internal calls of QuarnEngine.ParticleSystem, over
// the engine's particle system (Runtime/Particles/ParticleSystem.h). Each
// completes the frame's particle jobs first (ParticleSystem::SyncJobs):
//
//   "get_isPlaying"   whether the system plays (stopped systems play on
//                     until their last particle dies)
//   "set_time"        the playback time, unclamped; not finite: ignored
//   "Internal_Play"   plays (a stopped system restarts its cycle)
//   "Internal_Stop"   stops emitting; without particles it stops at once
//
// A destroyed or missing component raises NullReferenceException.
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"

Bool ParticleSystemGetIsPlaying(ManagedObject* self);
void ParticleSystemSetTime(ManagedObject* self, float value);
void ParticleSystemInternalPlay(ManagedObject* self);
void ParticleSystemInternalStop(ManagedObject* self);
