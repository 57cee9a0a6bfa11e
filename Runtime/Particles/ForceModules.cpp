/*
 * Accelerates particles, by three force curves or by wind zones, and gives the closed form of the
 * curve force. The stepped force finds out once per call whether its space differs from the
 * simulation's, picks a loop by the kinds of curve, and leaves mixtures to a general loop. The
 * closed form takes the same random values from the particle's seed, in the same x, y, z order, so
 * both ways describe one motion. Wind passes through the system's state: samples are captured
 * before the update, read by it for a range of particles, and freed once the ranges are done.
 */
#include "Runtime/Particles/ForceModules.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Callbacks/ActiveWindZoneList.h"
#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleModuleMath.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/VelocityModule.h"
#include "Runtime/Particles/WindZone/WindZone.h"
#include "Runtime/Serialize/TransferFunctions.h"

ForceModule::ForceModule() : ParticleSystemModule(false), inWorldSpace(false), randomizePerFrame(false), random(0u)
{
    for (MinMaxCurve* curve : {&x, &y, &z})
    {
        // The scalar is set first because the polynomials are built from what the curve holds at
        // that moment. The update loops read them without rebuilding, so code that changes a curve
        // has to build again.
        curve->scalar = 0.0f;
        curve->BuildPolynomials();
    }
}

void ForceModule::ResetSettings()
{
    // Copying from a fresh module keeps the defaults in one place, the constructor. A new setting
    // needs its own line here.
    const ForceModule defaults;
    x = defaults.x;
    y = defaults.y;
    z = defaults.z;
    inWorldSpace = defaults.inWorldSpace;
    randomizePerFrame = defaults.randomizePerFrame;
}

namespace
{
// The matrix is read only when turn is set, so callers can pass one that holds nothing useful
// otherwise.
inline void AddForce(ParticleBuffer& b, size_t i, Vector3f f, bool turn, const Matrix4x4f& matrix, float dt)
{
    if (turn)
        f = matrix.MultiplyVector3(f);
    b.velocity[0][i] += f.x * dt;
    b.velocity[1][i] += f.y * dt;
    b.velocity[2][i] += f.z * dt;
}

// The double integral of a module curve from 0 to t over normalized age,
// blended with r like the curve itself; ModuleCurveIntegral's twin.
class ForceCurveDoubleIntegral
{
public:
    ForceCurveDoubleIntegral(const MinMaxCurve& curve, bool twoSegment)
        : m_Scalar(curve.scalar), m_Mode(curve.minMaxState), m_TwoSegment(twoSegment)
    {
        // The polynomial members stay unfilled for a constant; Evaluate tests the mode before it
        // would read them.
        if (m_Mode == kMMCScalar)
            return;
        if (m_TwoSegment)
        {
            m_Max2 = curve.maxPolynomial;
            m_Min2 = curve.minPolynomial;
            // Integrates the copies in place, so the module's curve keeps the plain form that the
            // stepped loops evaluate.
            m_Max2.DoubleIntegrate();
            m_Min2.DoubleIntegrate();
        }
        else
        {
            curve.BuildEightSegmentPair(m_Max8, m_Min8);
            m_Max8.DoubleIntegrate();
            m_Min8.DoubleIntegrate();
        }
    }

    float Evaluate(float t, float r) const
    {
        // A constant 3 at t = 0.5 gives 3 * 0.25 * 0.5 = 0.375.
        if (m_Mode == kMMCScalar)
            return m_Scalar * t * t * 0.5f;
        const float upper = m_TwoSegment ? m_Max2.EvaluateDoubleIntegral(t) : m_Max8.EvaluateDoubleIntegral(t);
        if (!IsRandomCurveMode(m_Mode))
            return upper;
        const float lower = m_TwoSegment ? m_Min2.EvaluateDoubleIntegral(t) : m_Min8.EvaluateDoubleIntegral(t);
        // Blending after integrating is valid because r is the same for the whole life. With r =
        // 0.25, lower 1 and upper 3 the result is 0.75 + 0.75 = 1.5.
        return (1.0f - r) * lower + r * upper;
    }

private:
    TwoSegmentPolynomial m_Max2, m_Min2;
    EightSegmentPolynomial m_Max8, m_Min8;
    float m_Scalar;
    int m_Mode;
    bool m_TwoSegment;
};
}  // namespace

void ForceModule::UpdateGeneral(ParticleBuffer& b, size_t first, size_t end, const ParticleModuleSpace& space,
                                float dt)
{
    Matrix4x4f matrix;
    const bool turn =
        GetModuleSpaceTransform(space.simulateInWorld, inWorldSpace, space.localToWorld, space.worldToLocal, matrix);
    for (size_t i = first; i < end; ++i)
    {
        const float t = b.agePercent[i] * 0.01f;
        // Three values are drawn whatever the modes, so y gets the second and z the third even
        // when x is a constant that ignores its own. Skipping one would shift the other axes away
        // from what ApplyProcedural draws.
        float r[3];
        if (randomizePerFrame)
        {
            for (float& value : r)
                value = random.NextFloat();
        }
        else
        {
            // Rebuilt from the seed at every step, which gives a particle the same three values
            // for life without storing them in the buffer.
            ParticleRandom fixed = MakeParticlePropertyRandom(b.randomSeed[i], kForceModuleSeedConstant);
            for (float& value : r)
                value = fixed.NextFloat();
        }
        AddForce(b, i,
                 Vector3f(EvaluateModuleCurve(x, t, r[0]), EvaluateModuleCurve(y, t, r[1]),
                          EvaluateModuleCurve(z, t, r[2])),
                 turn, matrix, dt);
    }
}

void ForceModule::Update(ParticleBuffer& b, size_t first, size_t end, const ParticleModuleSpace& space, float dt)
{
    Matrix4x4f matrix;
    const bool turn =
        GetModuleSpaceTransform(space.simulateInWorld, inWorldSpace, space.localToWorld, space.worldToLocal, matrix);
    MinMaxCurve* curves[3] = {&x, &y, &z};
    // Both random flags are needed: a mix of random and plain axes sets anyRandom but not
    // allRandom, fits neither polynomial loop and ends in UpdateGeneral.
    bool allConstant = true, allPolynomial = true, allRandom = true, anyRandom = false;
    for (const MinMaxCurve* curve : curves)
    {
        allConstant = allConstant && curve->minMaxState == kMMCScalar;
        allPolynomial = allPolynomial && curve->polynomialValid;
        allRandom = allRandom && IsRandomCurveMode(curve->minMaxState);
        anyRandom = anyRandom || IsRandomCurveMode(curve->minMaxState);
    }

    if (allConstant)
    {
        // One vector for every particle, no draws.
        const Vector3f f(x.scalar, y.scalar, z.scalar);
        for (size_t i = first; i < end; ++i)
            AddForce(b, i, f, turn, matrix, dt);
        return;
    }
    if (allPolynomial && allRandom)
    {
        for (size_t i = first; i < end; ++i)
        {
            const float t = b.agePercent[i] * 0.01f;
            ParticleRandom fixed = MakeParticlePropertyRandom(b.randomSeed[i], kForceModuleSeedConstant);
            // A reference, not a copy: the module's generator has to move on from particle to
            // particle, or all of them would get the same draws.
            ParticleRandom& draws = randomizePerFrame ? random : fixed;
            float f[3];
            for (int axis = 0; axis < 3; ++axis)
            {
                const float r = draws.NextFloat();
                f[axis] = (1.0f - r) * curves[axis]->minPolynomial.Evaluate(t) +
                          r * curves[axis]->maxPolynomial.Evaluate(t);
            }
            AddForce(b, i, Vector3f(f[0], f[1], f[2]), turn, matrix, dt);
        }
        return;
    }
    // Plain curves with randomizePerFrame set go to UpdateGeneral instead. The forces are the
    // same, but the generator then advances by three draws per particle.
    if (allPolynomial && !anyRandom && !randomizePerFrame)
    {
        // No random blend: each axis is its scalar or its upper polynomial.
        for (size_t i = first; i < end; ++i)
        {
            const float t = b.agePercent[i] * 0.01f;
            float f[3];
            for (int axis = 0; axis < 3; ++axis)
            {
                const MinMaxCurve& curve = *curves[axis];
                f[axis] = curve.minMaxState == kMMCScalar ? curve.scalar : curve.maxPolynomial.Evaluate(t);
            }
            AddForce(b, i, Vector3f(f[0], f[1], f[2]), turn, matrix, dt);
        }
        return;
    }
    UpdateGeneral(b, first, end, space, dt);
}

bool ForceModule::AllowsProcedural() const
{
    // The closed form needs one r per axis for the whole life, which values drawn anew at each
    // step cannot give.
    return x.FitsEightSegments() && y.FitsEightSegments() && z.FitsEightSegments() && !randomizePerFrame;
}

void ForceModule::ApplyProcedural(ParticleBuffer& b, const ParticleModuleSpace& space)
{
    Matrix4x4f matrix;
    const bool turn =
        GetModuleSpaceTransform(space.simulateInWorld, inWorldSpace, space.localToWorld, space.worldToLocal, matrix);
    // The two-segment forms serve only when all three curves have them.
    const bool twoSegment = x.polynomialValid && y.polynomialValid && z.polynomialValid;
    // The copies carry the shared choice of form in polynomialValid, so the single and double
    // integrals agree on it while the module's own curves keep their flags.
    MinMaxCurve twoOrEight[3] = {};
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    for (int axis = 0; axis < 3; ++axis)
    {
        twoOrEight[axis] = *curves[axis];
        twoOrEight[axis].polynomialValid = twoSegment;
    }
    const ModuleCurveIntegral integrals[3] = {ModuleCurveIntegral(twoOrEight[0]), ModuleCurveIntegral(twoOrEight[1]),
                                              ModuleCurveIntegral(twoOrEight[2])};
    const ForceCurveDoubleIntegral doubles[3] = {ForceCurveDoubleIntegral(x, twoSegment),
                                                 ForceCurveDoubleIntegral(y, twoSegment),
                                                 ForceCurveDoubleIntegral(z, twoSegment)};
    const size_t count = b.GetCount();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = b.agePercent[i] * 0.01f;
        // Needs a nonzero invStartLifetime; 0 would make the lifetime infinite.
        const float lifetime = 1.0f / b.invStartLifetime[i];
        ParticleRandom draws = MakeParticlePropertyRandom(b.randomSeed[i], kForceModuleSeedConstant);
        float dv[3], dp[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            const float r = draws.NextFloat();
            // The integrals run over normalized age, so each integration brings in one factor of
            // the lifetime. A constant 1 at t = 0.8 of a 2 s life gives 2 * 0.8 = 1.6 for velocity
            // and 4 * 0.32 = 1.28 for position.
            dv[axis] = lifetime * integrals[axis].Evaluate(t, r);
            dp[axis] = lifetime * lifetime * doubles[axis].Evaluate(t, r);
        }
        Vector3f v(dv[0], dv[1], dv[2]);
        Vector3f p(dp[0], dp[1], dp[2]);
        if (turn)
        {
            // Both are differences rather than points, so the displacement is turned as a vector
            // too.
            v = matrix.MultiplyVector3(v);
            p = matrix.MultiplyVector3(p);
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            // Adds the force's share alone; the distance covered by the start velocity is not part
            // of it. A second call on the same buffer would count the force twice.
            b.position[axis][i] += p[axis];
            b.velocity[axis][i] += v[axis];
        }
    }
}

MinMaxAABB ForceModule::CalculateBounds(float maxLifetime, const Matrix4x4f& worldToLocal) const
{
    float lo[3], hi[3];
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    for (int axis = 0; axis < 3; ++axis)
    {
        const MinMaxCurve& curve = *curves[axis];
        // A constant moves by scalar * t^2 / 2: its curves play no part.
        if (curve.minMaxState == kMMCScalar)
        {
            // Taking in 0 keeps the point of birth inside the box. A scalar of -3 gives -1.5 to 0,
            // and a life of 2 s scales that to -6 to 0.
            lo[axis] = std::min(curve.scalar * 0.5f, 0.0f);
            hi[axis] = std::max(curve.scalar * 0.5f, 0.0f);
        }
        else
        {
            curve.DoubleIntegralRange(lo[axis], hi[axis]);
        }
    }
    const float square = maxLifetime * maxLifetime;
    MinMaxAABB box(Vector3f(lo[0], lo[1], lo[2]) * square, Vector3f(hi[0], hi[1], hi[2]) * square);
    if (inWorldSpace)
    {
        Matrix4x4f rotation = worldToLocal;
        // The box holds displacements, so the system's position must not shift it.
        rotation.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        MinMaxAABB turned;
        TransformMinMaxBoxByCorners(box, rotation, turned);
        box = turned;
    }
    return box;
}

template<class TransferFunction>
void ForceModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    // The order of these calls is the order of the stored fields, so moving one changes the data
    // layout. The generator is not stored.
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.Transfer(randomizePerFrame, "randomizePerFrame");
    transfer.Align();
}

// The template's body is in this source file, so other files can link to it only if it is
// instantiated here.
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(ForceModule)

// ---------------------------------------------------------------------------
// External forces

float ComputeWindZoneStrength(float windMain, float pulseMagnitude, float pulseFrequency, double t)
{
    const float a = static_cast<float>(t) * 3.1415927f * pulseFrequency;
    const float pulse =
        (PortableCosf(a) + PortableCosf(0.375f * a) + PortableCosf(0.05f * a)) * 0.333f;
    // Magnitude 0 gives windMain exactly. The cosine sum can be negative, so a large magnitude can
    // reverse the wind: at a = 3 pi the pulse is about -0.34, and magnitude 4 makes the factor
    // about -0.38.
    return windMain * (pulseMagnitude * pulse + 1.0f);
}

ExternalForcesModule::ExternalForcesModule() : ParticleSystemModule(false), multiplier(1.0f)
{
}

void ExternalForcesModule::BeginUpdate(ParticleSystemState& state, double windTime)
{
    // Frees samples left from an earlier update before the pointer is overwritten, and leaves null
    // and 0 behind for the early returns below. Update takes that state as no wind.
    EndUpdate(state);
    state.windTime = windTime;
    ActiveWindZoneList* list = GetActiveWindZoneList();
    if (list == nullptr)
        return;
    const size_t count = list->GetCount();
    if (count == 0)
        return;
    WindZoneSample* samples = static_cast<WindZoneSample*>(MallocLabeled(
        sizeof(WindZoneSample) * count, alignof(WindZoneSample), kMemTempJobAlloc, kAllocateOptionNone, __FILE__,
        __LINE__));
    if (samples == nullptr)
        return;
    uint32_t written = 0;
    // The bound on written keeps the loop inside the allocation. Nodes without an owner are
    // skipped, so fewer samples than count may be filled; windZoneCount takes the number written.
    for (WindZoneListNode* node = list->First(); node != list->End() && written < count; node = node->next)
    {
        const WindZone* zone = static_cast<const WindZone*>(node->owner);
        if (zone == nullptr)
            continue;
        samples[written++] = zone->CaptureSample(windTime);
    }
    state.windZoneSamples = samples;
    state.windZoneCount = written;
}

void ExternalForcesModule::EndUpdate(ParticleSystemState& state)
{
    // Clearing the pointer after the free makes a repeated call harmless, which BeginUpdate relies
    // on.
    if (state.windZoneSamples != nullptr)
        FreeLabeled(state.windZoneSamples, kMemTempJobAlloc);
    state.windZoneSamples = nullptr;
    state.windZoneCount = 0;
}

void ExternalForcesModule::Update(const ParticleSystemState& state, ParticleBuffer& b, size_t first, size_t end,
                                  const ParticleModuleSpace& space, float dt) const
{
    if (first >= end || state.windZoneSamples == nullptr)
        return;
    // The bounds are compared with the zone's position after its conversion below, so they have to
    // be in the space the system simulates in.
    const AABB bounds = AABB::FromMinMax(state.boundsMin, state.boundsMax);
    for (uint32_t k = 0; k < state.windZoneCount; ++k)
    {
        const WindZoneSample& sample = state.windZoneSamples[k];
        Vector3f position = sample.position;
        Vector3f direction = sample.direction;
        if (!space.simulateInWorld)
        {
            position = space.worldToLocal.MultiplyPoint3(position);
            direction = space.worldToLocal.MultiplyVector3(direction);
        }
        const float s = sample.strength * multiplier;
        if (sample.mode == 0)
        {
            // The push is the same for all particles, so it is computed once; radius and bounds
            // play no part for this mode.
            const Vector3f push = direction * (s * dt);
            for (size_t i = first; i < end; ++i)
            {
                b.velocity[0][i] += push.x;
                b.velocity[1][i] += push.y;
                b.velocity[2][i] += push.z;
            }
            continue;
        }
        const float radius = sample.radius;
        // Written as a negated comparison so that NaN is caught as well. An infinite radius would
        // make reach 0 and pull at full strength from any distance.
        if (!(radius > 0.0f) || !std::isfinite(radius))
            continue;
        const float sphere[4] = {position.x, position.y, position.z, radius};
        if (!SphereIntersectsAABB(bounds, sphere))
            continue;
        for (size_t i = first; i < end; ++i)
        {
            const Vector3f d(position.x - b.position[0][i], position.y - b.position[1][i],
                             position.z - b.position[2][i]);
            const float g = Magnitude(d);
            // At the centre d / g would be 0 / 0, and the NaN would stay in the particle's
            // velocity.
            const Vector3f unit = g <= 0.00001f ? Vector3f(0.0f, 0.0f, 0.0f) : d / g;
            // Without the clamp, f would turn negative beyond the radius and push particles away.
            // At distance 2 with radius 4, reach is 0.5 and f is 0.75.
            const float reach = std::clamp(g / radius, 0.0f, 1.0f);
            const float f = 1.0f - reach * reach;
            const Vector3f push = unit * (s * dt * f);
            b.velocity[0][i] += push.x;
            b.velocity[1][i] += push.y;
            b.velocity[2][i] += push.z;
        }
    }
}

template<class TransferFunction>
void ExternalForcesModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(multiplier, "multiplier");
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(ExternalForcesModule)
