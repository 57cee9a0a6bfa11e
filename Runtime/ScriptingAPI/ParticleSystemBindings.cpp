/*
 * Converts between the script's view of a particle system and the engine's, for playback calls and
 * for the emission rate and box size. Each entry point first resolves the managed object to its
 * native system. The system's own calls go through SyncedSystem, the module calls through
 * ModuleSystem or, for the box getter, a plain optional lookup. Rates then pass through
 * ScriptCurveToNative or NativeCurveToScript, which are inverses for two constants: one divides
 * them by a scalar, the other multiplies them back. Setters write straight into the live module
 * and then set proceduralInvalidated on the system's state.
 */
#include "Runtime/ScriptingAPI/ParticleSystemBindings.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

const char* const kParticleModuleMessage =
    "Do not create your own module instances, get them from a ParticleSystem instance";

namespace
{
// The smallest scalar of a two-constant rate: the constants are stored over it.
const float kMinTwoConstantScalar = 0.001f;

// The object is resolved before the sync, so a missing system raises without waiting for any jobs.
ParticleSystem& SyncedSystem(ManagedObject* self)
{
    ParticleSystem& system = RequireNativeObject<ParticleSystem>(self);
    ParticleSystem::SyncJobs(true);
    return system;
}

// Never returns, which is what lets ModuleSystem dereference its pointer after the null check.
[[noreturn]] void RaiseModuleRefusal(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseNullReferenceExceptionV(format, arguments);
}

// The module calls' own refusal, before anything else.
ParticleSystem& ModuleSystem(ManagedObject* system)
{
    // The optional lookup yields null instead of raising, so the refusal can carry the module
    // message rather than the empty one.
    ParticleSystem* native = OptionalNativeObject<ParticleSystem>(system);
    if (native == nullptr)
        RaiseModuleRefusal("%s", kParticleModuleMessage);
    return *native;
}

// Replaces all keys with a single flat one at time 0. The two pointers passed to Assign form a
// half-open range holding just that key.
void SetOneKeyCurve(AnimationCurve& curve, float value)
{
    Keyframe key;
    key.time = 0.0f;
    key.value = value;
    key.inSlope = 0.0f;
    key.outSlope = 0.0f;
    curve.Assign(&key, &key + 1);
}

// The engine curve behind a script AnimationCurve, or a constant 1.
void CopyScriptCurve(ManagedObject* script, AnimationCurve& target)
{
    const AnimationCurve* native =
        script != nullptr ? static_cast<const AnimationCurve*>(ManagedObjectGetNative(script)) : nullptr;
    // Null covers both a missing script object and one that has no engine curve attached.
    if (native != nullptr)
        target = *native;
    else
        SetOneKeyCurve(target, 1.0f);
}

// A new script AnimationCurve over a copy of curve; null when the class is
// not loaded.
ManagedObject* NewScriptCurve(const AnimationCurve& curve)
{
    ManagedClass* klass = GetCoreManagedClasses().animationCurve;
    if (klass == nullptr)
        return nullptr;
    ManagedObject* object = ManagedObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    // The script object gets its own heap copy, so it does not point into the module's curve,
    // which a later SetRate overwrites.
    AnimationCurve* copy = QUARN_NEW(AnimationCurve, kMemAnimation)(curve);
    ManagedObjectSetNative(object, copy);
    return object;
}

float FirstKeyValue(const AnimationCurve& curve)
{
    // A curve without keys reads as 0 instead of indexing a key that does not exist.
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}
}  // namespace

// Each case checks its numbers before its first write, and that order is what keeps a refused
// curve from leaving the target half changed. Only the values the mode reads are checked: a NaN
// constantMin passes in scalar mode, for example.
bool ScriptCurveToNative(const ScriptMinMaxCurve& source, MinMaxCurve& target)
{
    switch (source.mode)
    {
    case kMMCScalar:
        if (!std::isfinite(source.constantMax))
            return false;
        SetOneKeyCurve(target.minCurve, 1.0f);
        SetOneKeyCurve(target.maxCurve, 1.0f);
        target.scalar = source.constantMax;
        break;
    case kMMCCurve:
        if (!std::isfinite(source.curveScalar))
            return false;
        SetOneKeyCurve(target.minCurve, 1.0f);
        CopyScriptCurve(source.curveMax, target.maxCurve);
        target.scalar = source.curveScalar;
        break;
    case kMMCTwoCurves:
        if (!std::isfinite(source.curveScalar))
            return false;
        CopyScriptCurve(source.curveMin, target.minCurve);
        CopyScriptCurve(source.curveMax, target.maxCurve);
        target.scalar = source.curveScalar;
        break;
    case kMMCTwoConstants:
    {
        if (!std::isfinite(source.constantMin) || !std::isfinite(source.constantMax))
            return false;
        // Constants 24 and 40 give scalar 40 and keys 0.6 and 1. The lower bound keeps the divisor
        // positive: 0 and 0 give scalar 0.001 with keys 0, and -5 and -2 give scalar 0.001 with
        // keys -5000 and -2000.
        const float scalar = std::max(std::max(source.constantMin, source.constantMax), kMinTwoConstantScalar);
        SetOneKeyCurve(target.minCurve, source.constantMin / scalar);
        SetOneKeyCurve(target.maxCurve, source.constantMax / scalar);
        target.scalar = scalar;
        break;
    }
    default:
        return false;
    }
    // The switch has let only the four known modes through, so narrowing to 16 bits loses nothing.
    target.minMaxState = static_cast<int16_t>(source.mode);
    // Comes last, once the state, the scalar and both curves are in place, because the fast forms
    // are derived data.
    target.BuildPolynomials();
    return true;
}

// Fills in the mode and the fields that mode uses; the others keep whatever the caller had in
// them. An unknown state writes the mode alone.
void NativeCurveToScript(const MinMaxCurve& source, ScriptMinMaxCurve& target)
{
    target.mode = source.minMaxState;
    switch (source.minMaxState)
    {
    case kMMCTwoConstants:
        // Undoes the division made when the rate was set: keys 0.6 and 1 with scalar 40 come back
        // as 24 and 40.
        target.constantMin = FirstKeyValue(source.minCurve) * source.scalar;
        target.constantMax = FirstKeyValue(source.maxCurve) * source.scalar;
        break;
    case kMMCScalar:
        target.constantMin = 0.0f;
        target.constantMax = source.scalar;
        break;
    case kMMCCurve:
        target.curveScalar = source.scalar;
        target.curveMax = NewScriptCurve(source.maxCurve);
        break;
    case kMMCTwoCurves:
        target.curveScalar = source.scalar;
        target.curveMin = NewScriptCurve(source.minCurve);
        target.curveMax = NewScriptCurve(source.maxCurve);
        break;
    default:
        break;
    }
}

Bool ParticleSystemGetIsPlaying(ManagedObject* self)
{
    return BoolResult(SyncedSystem(self).IsPlaying());
}

void ParticleSystemSetTime(ManagedObject* self, float value)
{
    SyncedSystem(self).SetTime(value);
}

Bool ParticleSystemInternalPlay(ManagedObject* self)
{
    SyncedSystem(self).Play(true);
    return BoolResult(false);
}

Bool ParticleSystemInternalStop(ManagedObject* self)
{
    SyncedSystem(self).Stop();
    return BoolResult(false);
}

void ParticleEmissionSetRate(ManagedObject* system, ScriptMinMaxCurve* curve)
{
    ParticleSystem& native = ModuleSystem(system);
    ParticleSystem::SyncJobs(true);
    ThrowIfNullPointer(curve);
    // The conversion writes directly into the live rate without a temporary, relying on refusals
    // leaving it untouched. A refused curve also skips the invalidation.
    if (ScriptCurveToNative(*curve, native.GetEmissionModule().rate))
        native.GetState().proceduralInvalidated = true;
}

void ParticleEmissionGetRate(ManagedObject* system, ScriptMinMaxCurve* curve)
{
    ParticleSystem& native = ModuleSystem(system);
    ThrowIfNullPointer(curve);
    NativeCurveToScript(native.GetEmissionModule().rate, *curve);
}

void ParticleShapeSetBox(ManagedObject* system, Vector3f* value)
{
    ParticleSystem& native = ModuleSystem(system);
    ParticleSystem::SyncJobs(true);
    ThrowIfNullPointer(value);
    ShapeModule& shape = native.GetShapeModule();
    if (std::isfinite(value->x))
        shape.boxX = value->x;
    if (std::isfinite(value->y))
        shape.boxY = value->y;
    if (std::isfinite(value->z))
        shape.boxZ = value->z;
    // Set even if every component was skipped as non-finite.
    native.GetState().proceduralInvalidated = true;
}

void ParticleShapeGetBox(ManagedObject* system, Vector3f* value)
{
    // Without a place to write there is nothing to do, so this comes before the system is looked
    // at.
    if (value == nullptr)
        return;
    const ParticleSystem* native = OptionalNativeObject<ParticleSystem>(system);
    if (native == nullptr)
    {
        *value = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    // The cast is only there to reach the accessor; the shape is read and not modified.
    const ShapeModule& shape = const_cast<ParticleSystem*>(native)->GetShapeModule();
    *value = Vector3f(shape.boxX, shape.boxY, shape.boxZ);
}
