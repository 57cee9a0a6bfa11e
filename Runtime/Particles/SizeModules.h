#pragma once

// The size modules: SizeModule (size over lifetime, by normalized age) and
// SizeBySpeedModule (by the speed mapped onto a range) multiply the working
// copy of the sizes the renderer's geometry job draws with; the stored sizes
// stay as they were. One random draw per particle serves all axes; a
// negative curve value gives size 0.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleBuffer;

// Subtracted from the particle's seed.
enum : uint32_t
{
    kSizeModuleSeedOffset = 1926462415u,
    kSizeBySpeedModuleSeedOffset = 209354897u,
};

class SizeModule : public ParticleSystemModule
{
public:
    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    bool separateAxes;

    // Disabled; each curve in curve mode, scalar 1, upper curve 1, lower 0.
    SizeModule();
    static const char* GetTypeString() { return "SizeModule"; }
    // Back to the constructor's settings (the switch is left alone).
    void ResetSettings();

    // sizes[0] (and [1], [2] with 3D sizes) multiplied by max(value, 0).
    void Apply(const ParticleBuffer& buffer, float* sizes[3]);
    void ApplyGeneral(const ParticleBuffer& buffer, float* sizes[3]);
    // The largest multiplier of the axes used (for the bounds' size pad).
    float GetMaxMultiplier(bool threeDSizes) const;

    // "curve", "y", "z", "separateAxes", alignment, after the base fields.
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    Vector2f range;
    bool separateAxes;

    SizeBySpeedModule();
    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    // Back to the constructor's settings (the switch is left alone).
    void ResetSettings();

    // As SizeModule at the speed |velocity + animatedVelocity| mapped by
    // range; a range whose upper end is not above its lower end reads every
    // speed at normalized speed 0.
    void Apply(const ParticleBuffer& buffer, float* sizes[3]);
    void ApplyGeneral(const ParticleBuffer& buffer, float* sizes[3]);
    float GetMaxMultiplier(bool threeDSizes) const;

    // range.x lowered to range.y - 0.001 when above it.
    void CheckConsistency();

    // "curve", "y", "z", "range", "separateAxes", alignment.
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
