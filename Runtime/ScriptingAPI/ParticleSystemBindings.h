// Native bodies of the internal calls of QuarnEngine.ParticleSystem and its
// modules, over the engine's particle system (Runtime/Particles/ParticleSystem.h).
// Each that touches a system completes the frame's particle jobs first
// (ParticleSystem::SyncJobs), all but the rate and box getters:
//
//   "get_isPlaying"   whether the system plays (stopped systems play on
//                     until their last particle dies)
//   "set_time"        the playback time, unclamped; not finite: ignored
//   "Internal_Play"   plays (a stopped system restarts its cycle); false
//   "Internal_Stop"   stops emitting; without particles it stops at once;
//                     false
//   "EmissionModule::SetRate"   the script's curve into the emission rate:
//                     mode 3 (two constants) keeps the larger constant (at
//                     least 0.001) as the scalar and both constants over it
//                     as one-key curves; mode 0 the constant as the scalar
//                     over curves of 1; modes 1 and 2 copies of the
//                     script's curves (a missing one: constant 1) with the
//                     curve scalar. The fast forms are rebuilt and the
//                     system's closed form invalidated. A mode outside 0..3
//                     or a non-finite value the mode uses changes nothing.
//   "EmissionModule::GetRate"   the rate back in the script's form; curves
//                     come back as new, independent AnimationCurve objects
//   "ShapeModule::INTERNAL_CALL_SetBox"   the shape's box size; a
//                     non-finite component is left as it was (negative
//                     sizes are stored)
//   "ShapeModule::INTERNAL_CALL_GetBox"   the box size; (0, 0, 0) for a
//                     missing system, without raising
//
// A destroyed or missing system raises NullReferenceException: with an empty
// message for the system's own calls, with kParticleModuleMessage for the
// module calls (before anything else is done).
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

class MinMaxCurve;
struct Vector3f;

extern const char* const kParticleModuleMessage;

// QuarnEngine.ParticleSystem/MinMaxCurve as scripts lay it out (32 bytes).
struct ScriptMinMaxCurve
{
    int32_t mode;
    float curveScalar;
    ManagedObject* curveMin;  // QuarnEngine.AnimationCurve
    ManagedObject* curveMax;
    float constantMin;
    float constantMax;
};
static_assert(sizeof(ScriptMinMaxCurve) == 32, "the script's curve is 32 bytes");

Bool ParticleSystemGetIsPlaying(ManagedObject* self);
void ParticleSystemSetTime(ManagedObject* self, float value);
Bool ParticleSystemInternalPlay(ManagedObject* self);
Bool ParticleSystemInternalStop(ManagedObject* self);
void ParticleEmissionSetRate(ManagedObject* system, ScriptMinMaxCurve* curve);
void ParticleEmissionGetRate(ManagedObject* system, ScriptMinMaxCurve* curve);
void ParticleShapeSetBox(ManagedObject* system, Vector3f* value);
void ParticleShapeGetBox(ManagedObject* system, Vector3f* value);

// The conversions themselves: false (and the target untouched) for a curve
// SetRate refuses. Reading creates the managed curves through the core
// class table's AnimationCurve.
bool ScriptCurveToNative(const ScriptMinMaxCurve& source, MinMaxCurve& target);
void NativeCurveToScript(const MinMaxCurve& source, ScriptMinMaxCurve& target);
