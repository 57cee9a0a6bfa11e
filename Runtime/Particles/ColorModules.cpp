/*
 * Multiplies particle colours by a gradient, sampled by age in one module and by speed in the
 * other. Each Apply passes a small time functor to a shared template: TintFast picks the gradient
 * mode once per call and samples prebuilt key tables, while TintGeneral evaluates the gradient for
 * each particle. Random modes draw from the particle's seed plus a per-module constant, so no
 * random state is kept between calls.
 */
#include "Runtime/Particles/ColorModules.h"

#include <cmath>

#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleModuleMath.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Sets only the mode; the keys are those MinMaxGradient constructs with.
MinMaxGradient MakeWhiteGradient()
{
    MinMaxGradient g;
    g.minMaxState = kMMGGradient;
    return g;
}

// A fresh generator per call makes the draw depend on the seed alone: a particle keeps its blend
// from frame to frame. The constant separates the draws of the two modules, and the unsigned sum
// may wrap.
inline uint32_t ColorDraw(uint32_t seed, uint32_t constant)
{
    ParticleRandom random(seed + constant);
    return random.NextColorByte();
}

inline void Tint(uint32_t* colors, size_t i, ColorRGBA32 c)
{
    // Multiplies onto the colour already there, so several modules can tint the same array in
    // turn.
    colors[i] = MultiplyParticleColor(ColorRGBA32(colors[i]), c).GetUInt32();
}

// Normalized age or normalized speed of particle i.
struct AgeTime
{
    const ParticleBuffer& b;
    // Percent to fraction: an age of 25 samples at 0.25.
    float operator()(size_t i) const { return b.agePercent[i] * 0.01f; }
};

struct SpeedTime
{
    const ParticleBuffer& b;
    float scale;
    float offset;
    float operator()(size_t i) const
    {
        // Uses the total velocity, so motion from the animated part counts towards the speed.
        const float vx = b.velocity[0][i] + b.animatedVelocity[0][i];
        const float vy = b.velocity[1][i] + b.animatedVelocity[1][i];
        const float vz = b.velocity[2][i] + b.animatedVelocity[2][i];
        return NormalizedSpeed(std::sqrt(vx * vx + vy * vy + vz * vz), scale, offset);
    }
};

template<class Time>
void TintFast(const ParticleBuffer& b, const MinMaxGradient& g, uint32_t constant, Time time, uint32_t* colors)
{
    const size_t count = b.GetCount();
    switch (g.minMaxState)
    {
        case kMMGColor:
            // The time functor is never called here, which spares the speed module its square
            // root.
            for (size_t i = 0; i < count; ++i)
                Tint(colors, i, g.maxColor);
            return;
        case kMMGGradient:
        {
            // Built once per call and kept on the stack; a single gradient samples only the upper
            // table.
            BakedGradient upper, lower;
            g.BuildKeyTables(upper, lower);
            for (size_t i = 0; i < count; ++i)
                Tint(colors, i, EvaluateGradientKeyTable(upper, time(i)));
            return;
        }
        case kMMGRandomBetweenTwoGradients:
        {
            BakedGradient upper, lower;
            g.BuildKeyTables(upper, lower);
            for (size_t i = 0; i < count; ++i)
            {
                // Both gradients are sampled at the same time, then mixed by the particle's own
                // draw.
                const float t = time(i);
                const uint32_t low = EvaluateGradientKeyTable(lower, t).GetUInt32();
                const uint32_t high = EvaluateGradientKeyTable(upper, t).GetUInt32();
                Tint(colors, i, ColorRGBA32(BlendPackedColors(low, high, ColorDraw(b.randomSeed[i], constant))));
            }
            return;
        }
        default:
            // The remaining modes have no table and take the same route as TintGeneral.
            for (size_t i = 0; i < count; ++i)
                Tint(colors, i, g.Evaluate(time(i), ColorDraw(b.randomSeed[i], constant)));
            return;
    }
}

template<class Time>
void TintGeneral(const ParticleBuffer& b, const MinMaxGradient& g, uint32_t constant, Time time, uint32_t* colors)
{
    const size_t count = b.GetCount();
    for (size_t i = 0; i < count; ++i)
        Tint(colors, i, g.Evaluate(time(i), ColorDraw(b.randomSeed[i], constant)));
}
}  // namespace

ColorModule::ColorModule() : ParticleSystemModule(false), gradient(MakeWhiteGradient())
{
}

// The colour array must hold at least GetCount() entries; its size is not checked.
void ColorModule::Apply(const ParticleBuffer& b, uint32_t* colors) const
{
    TintFast(b, gradient, kColorModuleRandomConstant, AgeTime{b}, colors);
}

void ColorModule::ApplyGeneral(const ParticleBuffer& b, uint32_t* colors) const
{
    TintGeneral(b, gradient, kColorModuleRandomConstant, AgeTime{b}, colors);
}

void ColorModule::ResetSettings()
{
    // Copies only the gradient from a default module, leaving the base class's state untouched.
    const ColorModule defaults;
    gradient = defaults.gradient;
}

template<class TransferFunction>
void ColorModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(gradient, "gradient");
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(ColorModule)

ColorBySpeedModule::ColorBySpeedModule()
    : ParticleSystemModule(false), gradient(MakeWhiteGradient()), range(0.0f, 1.0f)
{
}

void ColorBySpeedModule::Apply(const ParticleBuffer& b, uint32_t* colors) const
{
    float scale, offset;
    // Worked out once per call, since the range is the same for every particle.
    SpeedRangeToSafeScaleOffset(range.x, range.y, scale, offset);
    TintFast(b, gradient, kColorBySpeedModuleRandomConstant, SpeedTime{b, scale, offset}, colors);
}

void ColorBySpeedModule::ApplyGeneral(const ParticleBuffer& b, uint32_t* colors) const
{
    float scale, offset;
    SpeedRangeToSafeScaleOffset(range.x, range.y, scale, offset);
    TintGeneral(b, gradient, kColorBySpeedModuleRandomConstant, SpeedTime{b, scale, offset}, colors);
}

void ColorBySpeedModule::CheckConsistency()
{
    // Keeps the lower end at least 0.001 below the upper one, moving only the lower: (5, 5)
    // becomes (4.999, 5).
    const float highest = range.y - 0.001f;
    if (range.x > highest)
        range.x = highest;
}

void ColorBySpeedModule::ResetSettings()
{
    const ColorBySpeedModule defaults;
    gradient = defaults.gradient;
    range = defaults.range;
}

template<class TransferFunction>
void ColorBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(gradient, "gradient");
    // The wrapper points at range, so a read through it lands in the member itself.
    ParticleSpeedRangeField field{&range};
    transfer.Transfer(field, "range", kParticleSpeedRangeMetaFlags);
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(ColorBySpeedModule)
