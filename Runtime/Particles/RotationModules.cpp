/*
 * Adds curve-driven spin to particles, reading the curves by normalized age in one module and by
 * speed in the other. Update and UpdateGeneral work in blocks: a times function fills an array,
 * then a loop per axis adds signed curve values to angularVelocity. UpdateProcedural instead adds
 * the curve's integral over the particle's life so far straight to rotation. Blend factors and
 * signs are drawn again from the particle's seed whenever they are needed, so they are not stored.
 */
#include "Runtime/Particles/RotationModules.h"

#include <cmath>

#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleModuleMath.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// pi / 4 rad/s, bits 0x3F490FDB.
constexpr float kDefaultRotationRate = 0.7853982f;

void SetRotationDefaults(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& curve)
{
    x.scalar = 0.0f;
    y.scalar = 0.0f;
    curve.scalar = kDefaultRotationRate;
    for (MinMaxCurve* c : {&x, &y, &curve})
        c->BuildPolynomials();
}

// The processed pairs: (x, 0), (y, 1), (curve, 2) with separate axes, else
// (curve, 2) only.
int RotationAxes(bool separateAxes, MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& curve, MinMaxCurve* outCurves[3],
                 int outAxes[3])
{
    // Without separate axes the later entries stay unset, so callers must loop just up to the
    // returned count. The pointers refer to the caller's own curves.
    if (!separateAxes)
    {
        outCurves[0] = &curve;
        outAxes[0] = 2;
        return 1;
    }
    outCurves[0] = &x;
    outCurves[1] = &y;
    outCurves[2] = &curve;
    outAxes[0] = 0;
    outAxes[1] = 1;
    outAxes[2] = 2;
    return 3;
}

inline float RotationRandom(uint32_t seed, uint32_t constant)
{
    // A fresh generator per call makes the draw depend on seed and constant alone, so a particle
    // keeps the same blend from frame to frame and across its axes.
    ParticleRandom random(seed + constant);
    return random.NextFloat();
}

// The fast loop of one axis: t is read from times[i] (normalized age or
// speed), chosen once for the axis by the curve's mode and forms.
void AddAngularVelocity(ParticleBuffer& b, size_t first, size_t end, int axis, MinMaxCurve& c, const float* times,
                        uint32_t randomConstant, float share)
{
    float* angular = b.angularVelocity[axis].data();
    // A scalar curve needs neither times nor a blend draw, but the sign still depends on the
    // particle.
    if (c.minMaxState == kMMCScalar)
    {
        for (size_t i = first; i < end; ++i)
            angular[i] += ParticleRotationSign(b.randomSeed[i], share) * c.scalar;
        return;
    }
    // r blends the two curves: at r = 0.25, a minimum of 1 and a maximum of 3 give 0.75 + 0.75 =
    // 1.5. times is indexed from the block's start, the particle arrays by absolute index.
    if (c.polynomialValid && IsRandomCurveMode(c.minMaxState))
    {
        for (size_t i = first; i < end; ++i)
        {
            const float t = times[i - first];
            const float r = RotationRandom(b.randomSeed[i], randomConstant);
            const float value = (1.0f - r) * c.minPolynomial.Evaluate(t) + r * c.maxPolynomial.Evaluate(t);
            angular[i] += ParticleRotationSign(b.randomSeed[i], share) * value;
        }
        return;
    }
    if (c.polynomialValid)
    {
        for (size_t i = first; i < end; ++i)
            angular[i] += ParticleRotationSign(b.randomSeed[i], share) * c.maxPolynomial.Evaluate(times[i - first]);
        return;
    }
    // Reached when the curve has no valid polynomials; it is then evaluated directly for each
    // particle.
    for (size_t i = first; i < end; ++i)
    {
        const float r = RotationRandom(b.randomSeed[i], randomConstant);
        angular[i] += ParticleRotationSign(b.randomSeed[i], share) * c.Evaluate(times[i - first], r);
    }
}

// Adds the same kind of term as AddAngularVelocity without picking a loop by mode:
// EvaluateModuleCurve is called for each particle whatever the curve holds.
void AddAngularVelocityGeneral(ParticleBuffer& b, size_t first, size_t end, int axis, MinMaxCurve& c,
                               const float* times, uint32_t randomConstant, float share)
{
    for (size_t i = first; i < end; ++i)
    {
        const float r = RotationRandom(b.randomSeed[i], randomConstant);
        b.angularVelocity[axis][i] +=
            ParticleRotationSign(b.randomSeed[i], share) * EvaluateModuleCurve(c, times[i - first], r);
    }
}

// Normalized ages of [first, end) in blocks, so that the per-axis loops
// read one array.
enum { kTimeBlock = 256 };

// Scales percent to 0..1, so 50 becomes 0.5; out needs room for end - first values.
void AgeTimes(const ParticleBuffer& b, size_t first, size_t end, float* out)
{
    for (size_t i = first; i < end; ++i)
        out[i - first] = b.agePercent[i] * 0.01f;
}

void SpeedTimes(const ParticleBuffer& b, size_t first, size_t end, float scale, float offset, float* out)
{
    for (size_t i = first; i < end; ++i)
    {
        // The two velocities are added before the length is taken: (3, 0, 0) and (0, 4, 0) give a
        // speed of 5, not 7.
        const float vx = b.velocity[0][i] + b.animatedVelocity[0][i];
        const float vy = b.velocity[1][i] + b.animatedVelocity[1][i];
        const float vz = b.velocity[2][i] + b.animatedVelocity[2][i];
        out[i - first] = NormalizedSpeed(std::sqrt(vx * vx + vy * vy + vz * vz), scale, offset);
    }
}

template<class TimesFunction, class AxisFunction>
void ForEachBlock(size_t first, size_t end, TimesFunction times, AxisFunction axis)
{
    float block[kTimeBlock];
    for (size_t start = first; start < end; start += kTimeBlock)
    {
        // For first = 0 and end = 600 the blocks are 0-256, 256-512 and 512-600, so none exceeds
        // the array. times must run before axis, which reads what it wrote.
        const size_t stop = end - start > kTimeBlock ? start + kTimeBlock : end;
        times(start, stop, block);
        axis(start, stop, block);
    }
}
}  // namespace

float ParticleRotationSign(uint32_t randomSeed, float randomizeRotationDirection)
{
    ParticleRandom random(randomSeed + kParticleRotationSignConstant);
    // The parameter acts as the share of particles turned backwards: at 0.3, a draw of 0.2 gives
    // -1 and one of 0.5 gives +1. Both modules use this constant, so with equal shares they turn a
    // particle the same way.
    return random.NextFloat() > randomizeRotationDirection ? 1.0f : -1.0f;
}

RotationModule::RotationModule() : ParticleSystemModule(false), separateAxes(false)
{
    SetRotationDefaults(x, y, curve);
}

void RotationModule::Update(ParticleBuffer& b, size_t first, size_t end, float share)
{
    // The loops below index the angular velocity arrays, so nothing may run when the buffer does
    // not use them.
    if (!b.usesAngularVelocity)
        return;
    MinMaxCurve* curves[3];
    int axes[3];
    const int n = RotationAxes(separateAxes, x, y, curve, curves, axes);
    ForEachBlock(
        first, end, [&](size_t from, size_t to, float* out) { AgeTimes(b, from, to, out); },
        [&](size_t from, size_t to, const float* times) {
            for (int k = 0; k < n; ++k)
                AddAngularVelocity(b, from, to, axes[k], *curves[k], times, kRotationModuleRandomConstant, share);
        });
}

void RotationModule::UpdateGeneral(ParticleBuffer& b, size_t first, size_t end, float share)
{
    if (!b.usesAngularVelocity)
        return;
    MinMaxCurve* curves[3];
    int axes[3];
    const int n = RotationAxes(separateAxes, x, y, curve, curves, axes);
    ForEachBlock(
        first, end, [&](size_t from, size_t to, float* out) { AgeTimes(b, from, to, out); },
        [&](size_t from, size_t to, const float* times) {
            for (int k = 0; k < n; ++k)
                AddAngularVelocityGeneral(b, from, to, axes[k], *curves[k], times, kRotationModuleRandomConstant,
                                          share);
        });
}

// UpdateProcedural relies on integrating the curves in closed form. x and y count just when they
// are in use, so a complex curve left on an unused axis does not rule it out.
bool RotationModule::AllowsProcedural() const
{
    if (!curve.FitsEightSegments())
        return false;
    return !separateAxes || (x.FitsEightSegments() && y.FitsEightSegments());
}

void RotationModule::UpdateProcedural(ParticleBuffer& b, float share)
{
    MinMaxCurve* curves[3];
    int axes[3];
    const int n = RotationAxes(separateAxes, x, y, curve, curves, axes);
    const size_t count = b.GetCount();
    for (int k = 0; k < n; ++k)
    {
        // Without 3D rotation only z is kept.
        if (axes[k] != 2 && !b.uses3DRotation)
            continue;
        const ModuleCurveIntegral integral(*curves[k]);
        float* rotation = b.rotation[axes[k]].data();
        for (size_t i = 0; i < count; ++i)
        {
            const float t = b.agePercent[i] * 0.01f;
            const float r = RotationRandom(b.randomSeed[i], kRotationModuleRandomConstant);
            // The integral runs over normalized age; dividing by the inverse lifetime turns it
            // into radians. A constant 2 rad/s at half of a 4 s life gives 1 / 0.25 = 4. The whole
            // spin since birth is added, so rotation must hold the starting angle on entry.
            rotation[i] += ParticleRotationSign(b.randomSeed[i], share) * (integral.Evaluate(t, r) / b.invStartLifetime[i]);
        }
    }
}

void RotationModule::ResetSettings()
{
    // Copying from a default object keeps the constructor as the one place for default values. A
    // new setting must be added to this list too, or a reset will leave it unchanged.
    const RotationModule defaults;
    x = defaults.x;
    y = defaults.y;
    curve = defaults.curve;
    separateAxes = defaults.separateAxes;
}

template<class TransferFunction>
void RotationModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(curve, "curve");
    transfer.Transfer(separateAxes, "separateAxes");
    transfer.Align();
}

// The template's body is in this .cpp, so the versions other code links against have to be
// instantiated here.
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(RotationModule)

RotationBySpeedModule::RotationBySpeedModule() : ParticleSystemModule(false), separateAxes(false), range(0.0f, 1.0f)
{
    SetRotationDefaults(x, y, curve);
}

void RotationBySpeedModule::Update(ParticleBuffer& b, size_t first, size_t end, float share)
{
    if (!b.usesAngularVelocity)
        return;
    float scale, offset;
    // The range is the same for the whole call, so its scale and offset are worked out once,
    // outside the particle loops.
    SpeedRangeToSafeScaleOffset(range.x, range.y, scale, offset);
    MinMaxCurve* curves[3];
    int axes[3];
    const int n = RotationAxes(separateAxes, x, y, curve, curves, axes);
    ForEachBlock(
        first, end, [&](size_t from, size_t to, float* out) { SpeedTimes(b, from, to, scale, offset, out); },
        [&](size_t from, size_t to, const float* times) {
            for (int k = 0; k < n; ++k)
                AddAngularVelocity(b, from, to, axes[k], *curves[k], times, kRotationBySpeedModuleRandomConstant,
                                   share);
        });
}

void RotationBySpeedModule::UpdateGeneral(ParticleBuffer& b, size_t first, size_t end, float share)
{
    if (!b.usesAngularVelocity)
        return;
    float scale, offset;
    SpeedRangeToSafeScaleOffset(range.x, range.y, scale, offset);
    MinMaxCurve* curves[3];
    int axes[3];
    const int n = RotationAxes(separateAxes, x, y, curve, curves, axes);
    ForEachBlock(
        first, end, [&](size_t from, size_t to, float* out) { SpeedTimes(b, from, to, scale, offset, out); },
        [&](size_t from, size_t to, const float* times) {
            for (int k = 0; k < n; ++k)
                AddAngularVelocityGeneral(b, from, to, axes[k], *curves[k], times,
                                          kRotationBySpeedModuleRandomConstant, share);
        });
}

void RotationBySpeedModule::CheckConsistency()
{
    // Keeps the range about 0.001 wide or more: (2, 1) becomes (2, 2.001). The negated test also
    // replaces a NaN in range.y, which a plain range.y <= lowest would let through.
    const float lowest = range.x + 0.001f;
    if (!(range.y > lowest))
        range.y = lowest;
}

void RotationBySpeedModule::ResetSettings()
{
    const RotationBySpeedModule defaults;
    x = defaults.x;
    y = defaults.y;
    curve = defaults.curve;
    separateAxes = defaults.separateAxes;
    range = defaults.range;
}

template<class TransferFunction>
void RotationBySpeedModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(curve, "curve");
    transfer.Transfer(separateAxes, "separateAxes");
    // The single bool is followed by alignment before range, so the order of these calls is part
    // of the data layout.
    transfer.Align();
    ParticleSpeedRangeField field{&range};
    transfer.Transfer(field, "range");
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(RotationBySpeedModule)
