#pragma once

// ClampVelocityModule (limit velocity over lifetime): slows particles that
// are faster than a limit read from curves at their normalized age, either
// their speed as a whole or each axis on its own (in the system's space or
// in world space). The excess over the limit shrinks by `dampen` per 1/30 s,
// so the result does not depend on the step length. It is the last velocity
// module of a step and the only one that rewrites velocity rather than
// adding to it: the total (velocity + animatedVelocity) is limited and the
// animated part taken back out.
//
// Runs in the system's update job over disjoint particle ranges; settings
// change on the main thread only after the jobs are complete.

#include <cstddef>
#include <cstdint>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleBuffer;
struct ParticleModuleSpace;

// Added to the particle's seed: draw 1 serves the magnitude, draws 1, 2, 3
// the axes.
enum : uint32_t
{
    kClampVelocityModuleSeedConstant = 0x13371337u,
};

class ClampVelocityModule : public ParticleSystemModule
{
public:
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    bool separateAxis;
    bool inWorldSpace;
    // Fraction of the excess removed per 1/30 s, kept in [0, 1] by every
    // writer (a NaN becomes 0).
    float dampen;

    // Disabled, four constant 1 limits, the speed as a whole, local space,
    // dampen 1.
    ClampVelocityModule();
    static const char* GetTypeString() { return "ClampVelocityModule"; }
    // Back to the constructor's settings (the switch is left alone).
    void ResetSettings();

    // One step of length dt for particles [first, end).
    void Update(ParticleBuffer& buffer, size_t first, size_t end, const ParticleModuleSpace& space, float dt);
    // dampen into [0, 1]; the limits' scalars at least 0, polynomials rebuilt.
    void CheckConsistency();
    void SetDampen(float value);

    // The factor of one step: 1 - (1 - dampen)^(30 dt), in single precision.
    static float DampingFactor(float dampen, float dt);
    // One value against its limit: beyond it, the sign kept and the size
    // k * limit + (1 - k) * |v|; else unchanged.
    static float Limit(float v, float limit, float k);

    // "x", "y", "z", "magnitude", "separateAxis", "inWorldSpace", alignment,
    // "dampen", after the base fields; reads clamp dampen.
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Clamps a damping value into [0, 1]; a NaN gives 0.
float ClampParticleDampen(float value);
