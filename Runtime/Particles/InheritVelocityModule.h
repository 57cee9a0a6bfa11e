#pragma once

// InheritVelocityModule: passes the emitter's motion on to its particles in
// systems that simulate in world space (in local space particles move with
// the transform anyway and the module does nothing). Mode 0 (at birth): a
// constant or random-constant fraction of the emitter velocity is added to a
// new particle's velocity once; a curve fraction keeps the birth velocity
// per particle (the buffer's emitterVelocity arrays) and adds it, scaled by
// the curve over the particle's age, to the animated velocity every step.
// Mode 1 (continuously): the emitter's current velocity times the fraction is
// added every step. Other modes do nothing.
//
// Runs where particles spawn and in the system's update job, on that
// system's buffer only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleBuffer;

// Added to the particle's seed: draw 1 serves the fraction.
enum : uint32_t
{
    kInheritVelocityModuleSeedConstant = 0x0033E627u,
};

class InheritVelocityModule : public ParticleSystemModule
{
public:
    enum Mode : int32_t
    {
        kInheritAtBirth = 0,
        kInheritContinuously = 1,
    };

    int32_t m_Mode;
    MinMaxCurve m_Curve;

    // Disabled, at birth, constant 0.
    InheritVelocityModule();
    static const char* GetTypeString() { return "InheritVelocityModule"; }
    // Back to the constructor's settings (the switch is left alone).
    void ResetSettings();

    // Whether mode and curve keep the birth velocity per particle (mode 0
    // with a curve or two curves).
    bool NeedsEmitterVelocity() const;
    // For the particles [first, end) just spawned in a world-space system:
    // mode 0 with a constant fraction adds emitterVelocity * f to velocity
    // (f at normalizedEmitTime); with a curve fraction records the emitter
    // velocity per particle (when the buffer keeps those arrays).
    void ApplyAtBirth(ParticleBuffer& buffer, size_t first, size_t end, const Vector3f& emitterVelocity,
                      float normalizedEmitTime);
    // One step for particles [first, end) of a world-space system.
    void Update(ParticleBuffer& buffer, size_t first, size_t end, const Vector3f& emitterVelocity);
    // The fraction's scalar into [-100000, 100000], polynomials rebuilt.
    void CheckConsistency();

    // "m_Mode", "m_Curve", after the base fields.
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
