#pragma once

// The colour modules: ColorModule tints particles by their normalized age,
// ColorBySpeedModule by their speed mapped onto a range. Both multiply the
// drawing colours the renderer's geometry job prepares (colour module
// first); the stored start colours stay as they were. Gradients are read
// through their key tables in the fast loops.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleBuffer;

// Added to the particle's seed: the colour draw of the random modes.
enum : uint32_t
{
    kColorModuleRandomConstant = 0x591BC05Cu,
    kColorBySpeedModuleRandomConstant = 0x40EB95E4u,
};

class ColorModule : public ParticleSystemModule
{
public:
    MinMaxGradient gradient;

    // Disabled; gradient mode with white gradients and colours.
    ColorModule();
    static const char* GetTypeString() { return "ColorModule"; }
    // Back to the constructor's settings (the switch is left alone).
    void ResetSettings();

    // colors[i] = (colors[i] * (c + 1)) >> 8 per channel, c the module's
    // colour of particle i.
    void Apply(const ParticleBuffer& buffer, uint32_t* colors) const;
    // The reference loop through MinMaxGradient::Evaluate.
    void ApplyGeneral(const ParticleBuffer& buffer, uint32_t* colors) const;

    // "gradient" after the base fields.
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    MinMaxGradient gradient;
    Vector2f range;

    // As ColorModule, range (0, 1).
    ColorBySpeedModule();
    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    // Back to the constructor's settings (the switch is left alone).
    void ResetSettings();

    // As ColorModule at the speed |velocity + animatedVelocity| mapped by
    // range; a range whose upper end is not above its lower end reads every
    // speed at normalized speed 0.
    void Apply(const ParticleBuffer& buffer, uint32_t* colors) const;
    void ApplyGeneral(const ParticleBuffer& buffer, uint32_t* colors) const;

    // range.x = min(range.x, range.y - 0.001).
    void CheckConsistency();

    // "gradient", then "range" (its node flagged 0x200000).
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
