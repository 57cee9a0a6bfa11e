#pragma once

// The animation binding of particle systems: one IAnimationBinding for class
// 198 (ParticleSystem) and custom binding kind 27, through which animation
// curves drive module values. It keeps one table of every animatable module
// property, keyed by the CRC-32 of the property's path and sorted by that
// hash read as a signed 32-bit integer, and forwards reads and writes to the
// binding object of the module that owns the property (one object per
// module binding class, in alphabetical order of the class names).
//
// The particles module creates one at start-up when an animation module is
// installed and registers it; without one nothing is created. Main thread
// only; writes complete the frame's particle jobs first.

#include <cstdint>

#include "Runtime/Core/Transform/AnimationBindingInterface.h"
#include "Runtime/Particles/CollisionModule.h"
#include "Runtime/Particles/ParticleModulePropertyBindings.h"

enum
{
    kParticleSystemAnimationBindingType = 27,
};

// The force module: "ForceModule.x.scalar", ".y.scalar", ".z.scalar"
// (floats) and "ForceModule.randomizePerFrame" (boolean: reads 1 or 0, any
// value other than 0 switches it on).
class ForceModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    enum { kCount = 4 };
    void RegisterProperties(ParticlePropertyTable& table) override;
    float GetValue(ParticleSystem& system, int index) override;
    void SetValue(ParticleSystem& system, int index, float value) override;
    static const char* GetPath(int index);
};

// "ExternalForcesModule.multiplier", stored as it is.
class ExternalForcesModulePropertyBindings final : public ParticleModuleFloatBindings
{
public:
    ExternalForcesModulePropertyBindings();

protected:
    Target Resolve(ParticleSystem& system, int index) override;
};

// "ClampVelocityModule.x.scalar", ".y.scalar", ".z.scalar", ".magnitude"
// (the magnitude curve's scalar) and ".dampen", which is clamped to [0, 1]
// on write (beyond it the damping turns velocities into NaNs).
class ClampVelocityModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    enum { kCount = 5 };
    void RegisterProperties(ParticlePropertyTable& table) override;
    float GetValue(ParticleSystem& system, int index) override;
    void SetValue(ParticleSystem& system, int index, float value) override;
    static const char* GetPath(int index);
};

// "InheritVelocityModule.m_Curve.scalar".
class InheritVelocityModulePropertyBindings final : public ParticleModuleFloatBindings
{
public:
    InheritVelocityModulePropertyBindings();

protected:
    Target Resolve(ParticleSystem& system, int index) override;
};

// The main settings' and initial module's values (InitialModulePropertyBindings)
// as a module binding object: "looping" is the one boolean.
class InitialModulePropertyBindingsObject final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(ParticlePropertyTable& table) override;
    float GetValue(ParticleSystem& system, int index) override;
    void SetValue(ParticleSystem& system, int index, float value) override;
};

class ParticleSystemPropertyBinding final : public IAnimationBinding
{
public:
    // Registers the properties of every module binding object, then sorts
    // the table.
    ParticleSystemPropertyBinding();
    ~ParticleSystemPropertyBinding() override;

    // The entry of the hash: binary search for the first entry not below it
    // (as signed integers); null unless its hash equals the key.
    const ParticlePropertyEntry* Find(uint32_t hash) const;
    const ParticlePropertyTable& GetTable() const { return m_Table; }

    // IAnimationBinding, in slot order.
    float GetFloatValue(const AnimationBoundCurve& bound) const override;
    void SetFloatValue(const AnimationBoundCurve& bound, float value) const override;
    void SetObjectReferenceValue(const AnimationBoundCurve&, InstanceID) const override {}
    InstanceID GetObjectReferenceValue(const AnimationBoundCurve&) const override { return kInstanceIDNone; }
    // Stores the path's CRC-32 in the binding in every case; true when a
    // module registered it.
    bool GenerateBinding(const char* attributeName, AnimationGenericBinding& inOutBinding) const override;
    // The entry's kind (100002 float, 100001 boolean); -1 for an
    // object-reference curve or an unknown hash.
    int32_t BindValue(Object* target, const AnimationGenericBinding& binding,
                      AnimationBoundCurve& outBound) const override;
    const char* GetAttributeName(const char*) const override { return ""; }
    void GetAnimatableAttributeNames(dynamic_array<const char*>&) const override {}

private:
    ParticlePropertyTable m_Table;
    ClampVelocityModulePropertyBindings m_ClampVelocity;
    CollisionModulePropertyBindings m_Collision;
    ColorBySpeedModulePropertyBindings m_ColorBySpeed;
    ColorModulePropertyBindings m_Color;
    ExternalForcesModulePropertyBindings m_ExternalForces;
    ForceModulePropertyBindings m_Force;
    InheritVelocityModulePropertyBindings m_InheritVelocity;
    InitialModulePropertyBindingsObject m_Initial;
    RotationBySpeedModulePropertyBindings m_RotationBySpeed;
    RotationModulePropertyBindings m_Rotation;
    SizeBySpeedModulePropertyBindings m_SizeBySpeed;
    SizeModulePropertyBindings m_Size;
    VelocityModulePropertyBindings m_Velocity;
};

// Creates and registers the global binding when an animation module is
// installed (at most once); nothing otherwise.
void RegisterParticleSystemPropertyBinding();
// Destroys the global binding (the animation module must no longer use it).
void CleanupParticleSystemPropertyBinding();
// The global binding; null when none was created.
ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding();
