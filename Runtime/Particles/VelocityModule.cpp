/*
 * Adds a velocity taken from three curves, one per axis, to the particles' animated velocity.
 * Update picks the cheapest loop that fits the curve modes and falls back to UpdateGeneral;
 * UpdateProcedural instead adds the whole displacement since birth, and GetProceduralBounds
 * encloses that displacement. The update functions ask GetModuleSpaceTransform once whether the
 * result must be turned into the simulation space. Random numbers are derived anew from each
 * particle's seed, with one draw per axis in the order x, y, z, so the paths agree on them.
 */
#include "Runtime/Particles/VelocityModule.h"

#include <algorithm>

#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleModuleMath.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Serialize/TransferFunctions.h"

VelocityModule::VelocityModule() : ParticleSystemModule(false), inWorldSpace(false)
{
    for (MinMaxCurve* curve : {&x, &y, &z})
    {
        curve->scalar = 0.0f;
        curve->BuildPolynomials();
    }
}

namespace
{
// Adds to what is already stored, so contributions made earlier are kept. The matrix is read only
// when turn is set.
inline void AddVelocity(ParticleBuffer& b, size_t i, Vector3f v, bool turn, const Matrix4x4f& matrix)
{
    if (turn)
        v = matrix.MultiplyVector3(v);
    b.animatedVelocity[0][i] += v.x;
    b.animatedVelocity[1][i] += v.y;
    b.animatedVelocity[2][i] += v.z;
}
}  // namespace

void VelocityModule::UpdateGeneral(ParticleBuffer& b, size_t first, size_t end, const ParticleModuleSpace& space)
{
    Matrix4x4f matrix;
    const bool turn =
        GetModuleSpaceTransform(space.simulateInWorld, inWorldSpace, space.localToWorld, space.worldToLocal, matrix);
    for (size_t i = first; i < end; ++i)
    {
        const float t = b.agePercent[i] * 0.01f;
        // A new generator from the same seed at each step gives a particle the same three draws
        // for life, so its curve blend does not flicker.
        ParticleRandom random(b.randomSeed[i] - kVelocityModuleSeedOffset);
        // Drawn in separate statements because C++ does not fix the order in which function
        // arguments are evaluated, and the axes could otherwise swap their numbers.
        const float rx = random.NextFloat();
        const float ry = random.NextFloat();
        const float rz = random.NextFloat();
        AddVelocity(b, i, Vector3f(EvaluateModuleCurve(x, t, rx), EvaluateModuleCurve(y, t, ry),
                                   EvaluateModuleCurve(z, t, rz)),
                    turn, matrix);
    }
}

void VelocityModule::Update(ParticleBuffer& b, size_t first, size_t end, const ParticleModuleSpace& space)
{
    Matrix4x4f matrix;
    const bool turn =
        GetModuleSpaceTransform(space.simulateInWorld, inWorldSpace, space.localToWorld, space.worldToLocal, matrix);
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    // Each flag holds only if all three axes agree, since every fast loop below handles the axes
    // in one way.
    bool allConstant = true, allPolynomial = true, allRandom = true;
    for (const MinMaxCurve* curve : curves)
    {
        allConstant = allConstant && curve->minMaxState == kMMCScalar;
        allPolynomial = allPolynomial && curve->polynomialValid;
        allRandom = allRandom && IsRandomCurveMode(curve->minMaxState);
    }

    if (allConstant)
    {
        // One vector for every particle, no draws.
        const Vector3f v(x.scalar, y.scalar, z.scalar);
        for (size_t i = first; i < end; ++i)
            AddVelocity(b, i, v, turn, matrix);
        return;
    }
    // Every axis blends two polynomials here. The draw inside the axis loop keeps the x, y, z
    // order of UpdateGeneral.
    if (allPolynomial && allRandom)
    {
        for (size_t i = first; i < end; ++i)
        {
            const float t = b.agePercent[i] * 0.01f;
            ParticleRandom random(b.randomSeed[i] - kVelocityModuleSeedOffset);
            float v[3];
            for (int axis = 0; axis < 3; ++axis)
            {
                const float r = random.NextFloat();
                v[axis] = (1.0f - r) * curves[axis]->minPolynomial.Evaluate(t) +
                          r * curves[axis]->maxPolynomial.Evaluate(t);
            }
            AddVelocity(b, i, Vector3f(v[0], v[1], v[2]), turn, matrix);
        }
        return;
    }
    // Covers any mix of constants and single curves, and skips the generator because no axis would
    // use a draw.
    if (allPolynomial && !ModuleCurveUsesRandom(x) && !ModuleCurveUsesRandom(y) && !ModuleCurveUsesRandom(z))
    {
        // No random blend: each axis is its scalar or its upper polynomial.
        for (size_t i = first; i < end; ++i)
        {
            const float t = b.agePercent[i] * 0.01f;
            float v[3];
            for (int axis = 0; axis < 3; ++axis)
            {
                const MinMaxCurve& curve = *curves[axis];
                v[axis] = curve.minMaxState == kMMCScalar ? curve.scalar : curve.maxPolynomial.Evaluate(t);
            }
            AddVelocity(b, i, Vector3f(v[0], v[1], v[2]), turn, matrix);
        }
        return;
    }
    // Reached by mixtures such as a constant x with a random y, or when a polynomial is not valid.
    // All three numbers are drawn there even for constant axes, so y still gets the second one.
    UpdateGeneral(b, first, end, space);
}

bool VelocityModule::AllowsProcedural() const
{
    // One unsuitable axis rules out the procedural path, because UpdateProcedural integrates all
    // three.
    return x.FitsEightSegments() && y.FitsEightSegments() && z.FitsEightSegments();
}

// The displacement covers the whole life up to the current age, so the positions must come in
// without this module's motion; a second call on the same buffer would add it twice.
void VelocityModule::UpdateProcedural(ParticleBuffer& b, const ParticleModuleSpace& space)
{
    Matrix4x4f matrix;
    const bool turn =
        GetModuleSpaceTransform(space.simulateInWorld, inWorldSpace, space.localToWorld, space.worldToLocal, matrix);
    const ModuleCurveIntegral integrals[3] = {ModuleCurveIntegral(x), ModuleCurveIntegral(y), ModuleCurveIntegral(z)};
    MinMaxCurve* curves[3] = {&x, &y, &z};
    const size_t count = b.GetCount();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = b.agePercent[i] * 0.01f;
        ParticleRandom random(b.randomSeed[i] - kVelocityModuleSeedOffset);
        float r[3];
        for (float& value : r)
            value = random.NextFloat();
        float displacement[3], velocity[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            // The integral runs over normalized age, and dividing by the inverse lifetime scales
            // it to seconds. A constant speed of 2 at half of a 5 second life gives 2 * 0.5 / 0.2
            // = 5 units. The velocity below uses the same draw, so movement and speed belong to
            // the same blended curve.
            displacement[axis] = integrals[axis].Evaluate(t, r[axis]) / b.invStartLifetime[i];
            velocity[axis] = EvaluateModuleCurve(*curves[axis], t, r[axis]);
        }
        Vector3f d(displacement[0], displacement[1], displacement[2]);
        Vector3f v(velocity[0], velocity[1], velocity[2]);
        if (turn)
        {
            d = matrix.MultiplyVector3(d);
            v = matrix.MultiplyVector3(v);
        }
        b.position[0][i] += d.x;
        b.position[1][i] += d.y;
        b.position[2][i] += d.z;
        b.animatedVelocity[0][i] += v.x;
        b.animatedVelocity[1][i] += v.y;
        b.animatedVelocity[2][i] += v.z;
    }
}

MinMaxAABB VelocityModule::GetProceduralBounds(const Matrix4x4f& worldToLocal, float maxLifetime) const
{
    float lo[3], hi[3];
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    for (int axis = 0; axis < 3; ++axis)
    {
        const MinMaxCurve& curve = *curves[axis];
        // A constant moves by scalar * t: its curves play no part.
        if (curve.minMaxState == kMMCScalar)
        {
            // Zero is included because a particle starts with no displacement: a scalar of -3
            // spans -3 to 0, and with a lifetime of 2 the box reaches from -6 to 0.
            lo[axis] = std::min(curve.scalar, 0.0f);
            hi[axis] = std::max(curve.scalar, 0.0f);
        }
        else
        {
            curve.IntegralRange(lo[axis], hi[axis]);
        }
    }
    // Scaling by the longest lifetime covers the shorter ones too, provided that each range
    // contains zero.
    MinMaxAABB box(Vector3f(lo[0], lo[1], lo[2]) * maxLifetime, Vector3f(hi[0], hi[1], hi[2]) * maxLifetime);
    if (inWorldSpace)
    {
        Matrix4x4f rotation = worldToLocal;
        // The box holds displacements, not places, so the translation of the matrix must not shift
        // it.
        rotation.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        MinMaxAABB turned;
        TransformMinMaxBoxByCorners(box, rotation, turned);
        box = turned;
    }
    return box;
}

void VelocityModule::ResetSettings()
{
    // The constructor stays the one source of the defaults; a new setting must be copied here too.
    const VelocityModule defaults;
    x = defaults.x;
    y = defaults.y;
    z = defaults.z;
    inWorldSpace = defaults.inWorldSpace;
}

template<class TransferFunction>
void VelocityModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    // Pads after the single bool, so the data that follows starts aligned.
    transfer.Align();
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(VelocityModule)
