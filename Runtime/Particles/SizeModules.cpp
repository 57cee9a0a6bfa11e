/*
 * Scales render sizes in place by curve values, per particle and size axis. ApplyToAxes walks the
 * buffer in blocks: it fills a stack array with curve times, from age or from speed, then runs a
 * multiply loop over each axis with the curve SizeCurve picks. Apply passes in loops specialised
 * by the curve's form and ApplyGeneral one plain loop; both are expected to give the same bits.
 * The fast loops read the curves' polynomials, so BuildPolynomials has to follow a change to a
 * curve.
 */
#include "Runtime/Particles/SizeModules.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleModuleMath.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// MultiplySizes applies no scalar of its own to polynomial values, so BuildPolynomials has to run
// after scalar is set, or the fast loops would work with old coefficients.
void SetSizeDefaults(MinMaxCurve& curve)
{
    curve.minMaxState = kMMCCurve;
    curve.scalar = 1.0f;
    curve.BuildPolynomials();
}

// The curve of axis a: curve for all axes unless separate.
MinMaxCurve& SizeCurve(bool separateAxes, int axis, MinMaxCurve& curve, MinMaxCurve& y, MinMaxCurve& z)
{
    if (!separateAxes || axis == 0)
        return curve;
    return axis == 1 ? y : z;
}

// Unsigned subtraction wraps, so an offset larger than the seed is fine. The same seed and offset
// give the same number on each call, which keeps a particle's draw steady from frame to frame and
// equal for all axes without storing it.
inline float SizeRandom(uint32_t seed, uint32_t offset)
{
    ParticleRandom random(seed - offset);
    return random.NextFloat();
}

inline float NonNegative(float value)
{
    return std::max(value, 0.0f);
}

// The fast loop of one axis, chosen by the curve's mode and forms.
void MultiplySizes(const ParticleBuffer& b, size_t first, size_t end, MinMaxCurve& c, const float* times,
                   uint32_t offset, float* sizes)
{
    if (c.minMaxState == kMMCScalar)
    {
        // One factor serves all particles here, so neither the times nor the seeds are read.
        const float factor = NonNegative(c.scalar);
        for (size_t i = first; i < end; ++i)
            sizes[i] *= factor;
        return;
    }
    if (c.polynomialValid && IsRandomCurveMode(c.minMaxState))
    {
        for (size_t i = first; i < end; ++i)
        {
            const float t = times[i - first];
            const float r = SizeRandom(b.randomSeed[i], offset);
            // r moves the value from the lower to the upper curve: with 0.5 and 1.5 at t and r =
            // 0.25 the factor is 0.75 * 0.5 + 0.25 * 1.5 = 0.75. The clamp comes after the blend,
            // so a negative lower curve still pulls the result down.
            sizes[i] *= NonNegative((1.0f - r) * c.minPolynomial.Evaluate(t) + r * c.maxPolynomial.Evaluate(t));
        }
        return;
    }
    // The random modes with valid polynomials have returned above, so the upper polynomial alone
    // decides and no draw is made.
    if (c.polynomialValid)
    {
        for (size_t i = first; i < end; ++i)
            sizes[i] *= NonNegative(c.maxPolynomial.Evaluate(times[i - first]));
        return;
    }
    // Curves without valid polynomials end up here. Evaluate is handed a draw whatever the mode.
    for (size_t i = first; i < end; ++i)
        sizes[i] *= NonNegative(c.Evaluate(times[i - first], SizeRandom(b.randomSeed[i], offset)));
}

// Takes the same parameters as MultiplySizes so that ApplyToAxes can be given either one. It makes
// no choice by mode itself, which makes it the yardstick for the fast loops.
void MultiplySizesGeneral(const ParticleBuffer& b, size_t first, size_t end, MinMaxCurve& c, const float* times,
                          uint32_t offset, float* sizes)
{
    for (size_t i = first; i < end; ++i)
        sizes[i] *= NonNegative(EvaluateModuleCurve(c, times[i - first], SizeRandom(b.randomSeed[i], offset)));
}

// Curve times are made in blocks on the stack.
enum { kSizeTimeBlock = 256 };

// Writes relative to the block: particle first lands in out[0], so out needs room for end - first
// floats. An age of 25 percent becomes time 0.25.
void FillAgeTimes(const ParticleBuffer& b, size_t first, size_t end, float* out)
{
    for (size_t i = first; i < end; ++i)
        out[i - first] = b.agePercent[i] * 0.01f;
}

void FillSpeedTimes(const ParticleBuffer& b, size_t first, size_t end, float scale, float offset, float* out)
{
    for (size_t i = first; i < end; ++i)
    {
        const float vx = b.velocity[0][i] + b.animatedVelocity[0][i];
        const float vy = b.velocity[1][i] + b.animatedVelocity[1][i];
        const float vz = b.velocity[2][i] + b.animatedVelocity[2][i];
        out[i - first] = NormalizedSpeed(std::sqrt(vx * vx + vy * vy + vz * vz), scale, offset);
    }
}

// Starting from 0 matches the clamp in the loops, so curves wholly below 0 give 0. y and z count
// only with 3D sizes and separate axes, the same case in which ApplyToAxes reads them: upper ends
// of 0.5, 2 and 1 give 2 then, and 0.5 otherwise.
float MaxMultiplier(bool separateAxes, bool threeDSizes, const MinMaxCurve& curve, const MinMaxCurve& y,
                    const MinMaxCurve& z)
{
    const int axes = threeDSizes && separateAxes ? 3 : 1;
    const MinMaxCurve* curves[3] = {&curve, &y, &z};
    float largest = 0.0f;
    for (int axis = 0; axis < axes; ++axis)
    {
        const MinMaxCurve& c = *curves[axis];
        float low, high;
        if (c.minMaxState == kMMCScalar)
            low = high = c.scalar;
        else
            c.GetRange(low, high);
        largest = std::max(largest, std::max(low, high));
    }
    return largest;
}

// For each block of particles: the curve times, then every axis.
template<class Times, class Multiply>
void ApplyToAxes(const ParticleBuffer& b, bool separateAxes, MinMaxCurve& curve, MinMaxCurve& y, MinMaxCurve& z,
                 uint32_t offset, float* sizes[3], Times fillTimes, Multiply multiply)
{
    const int axes = b.uses3DSize ? 3 : 1;
    const size_t count = b.GetCount();
    float times[kSizeTimeBlock];
    for (size_t first = 0; first < count; first += kSizeTimeBlock)
    {
        // The last block is cut to the particles left: 600 particles give [0, 256), [256, 512) and
        // [512, 600).
        const size_t end = count - first > kSizeTimeBlock ? first + kSizeTimeBlock : count;
        // The times do not depend on the axis, so one fill per block serves all of them.
        fillTimes(first, end, times);
        for (int axis = 0; axis < axes; ++axis)
        {
            // An axis without an array is skipped, and so is one that shares the array of axis 0,
            // which would otherwise be multiplied twice.
            if (sizes[axis] == nullptr || (axis > 0 && sizes[axis] == sizes[0]))
                continue;
            multiply(b, first, end, SizeCurve(separateAxes, axis, curve, y, z), times, offset, sizes[axis]);
        }
    }
}
}  // namespace

SizeModule::SizeModule() : ParticleSystemModule(false), separateAxes(false)
{
    for (MinMaxCurve* c : {&curve, &y, &z})
        SetSizeDefaults(*c);
}

void SizeModule::Apply(const ParticleBuffer& b, float* sizes[3])
{
    ApplyToAxes(
        b, separateAxes, curve, y, z, kSizeModuleSeedOffset, sizes,
        [&](size_t first, size_t end, float* out) { FillAgeTimes(b, first, end, out); }, MultiplySizes);
}

void SizeModule::ApplyGeneral(const ParticleBuffer& b, float* sizes[3])
{
    ApplyToAxes(
        b, separateAxes, curve, y, z, kSizeModuleSeedOffset, sizes,
        [&](size_t first, size_t end, float* out) { FillAgeTimes(b, first, end, out); }, MultiplySizesGeneral);
}

float SizeModule::GetMaxMultiplier(bool threeDSizes) const
{
    return MaxMultiplier(separateAxes, threeDSizes, curve, y, z);
}

void SizeModule::ResetSettings()
{
    // Copying from a fresh object keeps the constructor the one place for default values. A new
    // setting has to be copied here as well.
    const SizeModule defaults;
    curve = defaults.curve;
    y = defaults.y;
    z = defaults.z;
    separateAxes = defaults.separateAxes;
}

template<class TransferFunction>
void SizeModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(separateAxes, "separateAxes");
    transfer.Align();
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(SizeModule)

SizeBySpeedModule::SizeBySpeedModule() : ParticleSystemModule(false), range(0.0f, 1.0f), separateAxes(false)
{
    for (MinMaxCurve* c : {&curve, &y, &z})
        SetSizeDefaults(*c);
}

void SizeBySpeedModule::Apply(const ParticleBuffer& b, float* sizes[3])
{
    float scale, offset;
    // Worked out once per call, as the range is the same for all particles. The lambda holds both
    // values by reference, which is fine because it runs only inside ApplyToAxes.
    SpeedRangeToSafeScaleOffset(range.x, range.y, scale, offset);
    ApplyToAxes(
        b, separateAxes, curve, y, z, kSizeBySpeedModuleSeedOffset, sizes,
        [&](size_t first, size_t end, float* out) { FillSpeedTimes(b, first, end, scale, offset, out); },
        MultiplySizes);
}

void SizeBySpeedModule::ApplyGeneral(const ParticleBuffer& b, float* sizes[3])
{
    float scale, offset;
    SpeedRangeToSafeScaleOffset(range.x, range.y, scale, offset);
    ApplyToAxes(
        b, separateAxes, curve, y, z, kSizeBySpeedModuleSeedOffset, sizes,
        [&](size_t first, size_t end, float* out) { FillSpeedTimes(b, first, end, scale, offset, out); },
        MultiplySizesGeneral);
}

float SizeBySpeedModule::GetMaxMultiplier(bool threeDSizes) const
{
    return MaxMultiplier(separateAxes, threeDSizes, curve, y, z);
}

// Only the lower end moves: (5, 5) becomes (4.999, 5), and (0, 0) becomes (-0.001, 0).
void SizeBySpeedModule::CheckConsistency()
{
    const float highest = range.y - 0.001f;
    if (range.x > highest)
        range.x = highest;
}

void SizeBySpeedModule::ResetSettings()
{
    const SizeBySpeedModule defaults;
    curve = defaults.curve;
    y = defaults.y;
    z = defaults.z;
    range = defaults.range;
    separateAxes = defaults.separateAxes;
}

template<class TransferFunction>
void SizeBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(curve, "curve");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    // The wrapper holds the address of range, not a copy of it.
    ParticleSpeedRangeField field{&range};
    transfer.Transfer(field, "range");
    transfer.Transfer(separateAxes, "separateAxes");
    transfer.Align();
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(SizeBySpeedModule)
