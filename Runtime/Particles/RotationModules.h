#pragma once

// The rotation modules: RotationModule gives each particle an angular
// velocity read from curves at its normalized age, RotationBySpeedModule one
// read at its normalized speed. Both add into angularVelocity every step
// (the initial module cleared it first), about z only or about x, y and z
// with separateAxes, and turn the other way for particles whose start
// rotation sign is negative. The rotation over lifetime module also adds the
// integrated angle for procedural systems. Updates run in the system's
// update job; settings change on the main thread only after it.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleBuffer;

// Added to the particle's seed: the first float draw is the random value of
// the curves (one for all axes).
enum : uint32_t
{
    kRotationModuleRandomConstant = 0x6AED452Eu,
    kRotationBySpeedModuleRandomConstant = 0xDEC4AEA1u,
};

// +1 when the first draw of the particle's sign stream (shared with the
// initial module's start rotation) is above share, else -1.
float ParticleRotationSign(uint32_t randomSeed, float randomizeRotationDirection);

class RotationModule : public ParticleSystemModule
{
public:
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes;

    // Disabled; x and y constant 0, curve constant pi / 4 rad/s.
    RotationModule();
    static const char* GetTypeString() { return "RotationModule"; }
    // Back to the constructor's settings (the switch is left alone).
    void ResetSettings();

    // One step for [first, end); nothing when the buffer keeps no angular
    // velocities.
    void Update(ParticleBuffer& buffer, size_t first, size_t end, float randomizeRotationDirection);
    // The reference loop (MinMaxCurve::Evaluate-based curve evaluation for
    // each particle and axis); Update gives the same values.
    void UpdateGeneral(ParticleBuffer& buffer, size_t first, size_t end, float randomizeRotationDirection);
    // Procedural: rotation += sign * integral of the angular velocity since
    // birth, for every particle.
    void UpdateProcedural(ParticleBuffer& buffer, float randomizeRotationDirection);
    bool AllowsProcedural() const;

    // "x", "y", "curve", "separateAxes", alignment, after the base fields.
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes;
    Vector2f range;

    // As RotationModule, range (0, 1).
    RotationBySpeedModule();
    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    // Back to the constructor's settings (the switch is left alone).
    void ResetSettings();

    // One step for [first, end) at the speed |velocity + animatedVelocity|.
    // A range whose upper end is not above its lower end reads every speed
    // at normalized speed 0.
    void Update(ParticleBuffer& buffer, size_t first, size_t end, float randomizeRotationDirection);
    void UpdateGeneral(ParticleBuffer& buffer, size_t first, size_t end, float randomizeRotationDirection);

    // range.y becomes range.x + 0.001 unless it is already above that.
    void CheckConsistency();

    // As RotationModule, then "range".
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
