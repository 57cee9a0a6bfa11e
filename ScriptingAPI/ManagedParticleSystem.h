// QuarnEngine.ParticleSystem: the particle system as scripts see it, thin
// wrappers of its internal calls (the engine's ParticleSystem answers them).
// Main thread only.
//
//   isPlaying, time (set)   internal calls
//   Play (), Stop ()        with children
//   Play (withChildren)     VisitSystems with a visitor that calls
//   Stop (withChildren)     Internal_Play (Internal_Stop); each visitor is
//                           made on first use and kept in a static field
//   emission, shape         a new module value bound to this system
//
// VisitSystems (withChildren, visitor): a null visitor raises
// NullReferenceException; visitor (this), then, with children, ORed with
// VisitChildSystems (transform, visitor): child by child, a child whose game
// object holds a particle system is visited (a true answer ends the walk
// with true) and then descended into; a child without one is skipped with
// all of its descendants. Internal_Play and Internal_Stop answer false, so
// play and stop reach every system linked to the root through a chain of
// particle-system children.
//
// The modules (EmissionModule, ShapeModule) are values that hold only the
// system they came from; every property goes through a static internal call
// that takes the system. A module value made without a system (the default
// value) raises NullReferenceException "Do not create your own module
// instances, get them from a ParticleSystem instance" on every call but the
// box getter, which answers (0, 0, 0).
//
// MinMaxCurve is the script's form of a particle property: mode 0 a
// constant (constantMax), 1 a curve (max curve) times the curve scalar, 2 a
// random pick between two curves (m_CurveMin, max curve) times the scalar,
// 3 a random pick between two constants (constantMin, constantMax). A
// curve read from a system is a new, independent copy.
#pragma once

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct ParticleSystem : Component
{
    // The callable that VisitSystems hands each system to; true ends the
    // walk. EndInvoke of a null result raises NullReferenceException.
    struct ParticleSystemVisitor : mr::DelegateOf<Bool, ParticleSystem*>
    {
        Bool EndInvoke(System::AsyncResult* result);
    };

    struct MinMaxCurve
    {
        int32_t m_Mode;
        float m_CurveMultiplier;
        AnimationCurve* m_CurveMin;
        AnimationCurve* m_CurveMax;
        float m_ConstantMin;
        float m_ConstantMax;

        float get_constantMax() const { return m_ConstantMax; }
        void set_constantMax(float value) { m_ConstantMax = value; }
        void set_constantMin(float value) { m_ConstantMin = value; }
    };

    struct EmissionModule
    {
        ParticleSystem* m_ParticleSystem;

        MinMaxCurve get_rate();
        void set_rate(const MinMaxCurve& value);

        // Internal calls.
        static void SetRate(ParticleSystem* system, MinMaxCurve& curve);
        static void GetRate(ParticleSystem* system, MinMaxCurve& curve);
    };

    struct ShapeModule
    {
        ParticleSystem* m_ParticleSystem;

        Vector3 get_box();
        void set_box(const Vector3& value);
        static Vector3 GetBox(ParticleSystem* system);
        static void SetBox(ParticleSystem* system, const Vector3& value);

        // Internal calls.
        static void INTERNAL_CALL_SetBox(ParticleSystem* system, Vector3& value);
        static void INTERNAL_CALL_GetBox(ParticleSystem* system, Vector3& value);
    };

    struct Statics
    {
        ParticleSystemVisitor* playVisitor;
        ParticleSystemVisitor* stopVisitor;
    };

    EmissionModule get_emission() { return EmissionModule{this}; }
    ShapeModule get_shape() { return ShapeModule{this}; }

    void Play();
    void Play(Bool withChildren);
    void Stop();
    void Stop(Bool withChildren);

    Bool VisitSystems(Bool withChildren, ParticleSystemVisitor* visitor);
    static Bool VisitChildSystems(Transform* transform, ParticleSystemVisitor* visitor);

    // Internal calls.
    Bool get_isPlaying();
    void set_time(float value);
    static Bool Internal_Play(ParticleSystem* self);
    static Bool Internal_Stop(ParticleSystem* self);
};
static_assert(sizeof(ParticleSystem::MinMaxCurve) == 32, "the engine reads the script's curve in this layout");
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ParticleSystem);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ParticleSystem::ParticleSystemVisitor);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ParticleSystem::MinMaxCurve);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ParticleSystem::EmissionModule);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ParticleSystem::ShapeModule);

namespace quarnapi
{
void AddParticleClasses(mr::AssemblyBuilder& assembly);
}
