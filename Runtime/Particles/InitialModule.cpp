/*
 * Writes the start values of new particles and opens each simulation step. Start fills slots the
 * buffer already has, while StartProcedural appends the survivors of a batch emitted earlier; both
 * draw from m_Random and leave the fields they share to WriteRecord. Velocity first holds only a
 * direction, which ApplyStartSpeed later scales by a speed drawn from the particle's own seed.
 * GetGravity supplies the vector that, times the step, Update adds to velocity, and Update also
 * clears the arrays that other modules add to.
 */
#include "Runtime/Particles/InitialModule.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Start falls back on this floor so that a zero, negative or NaN lifetime gets a finite
// reciprocal, 1 / 0.00001 = 100000, instead of a division by zero.
constexpr float kShortestLifetime = 0.00001f;
constexpr float kInverseOfShortestLifetime = 100000.0f;
constexpr float kDirectionEpsilon = 0.00001f;
constexpr float kLargestValue = 100000.0f;
constexpr float kMinStoredLifetime = 0.05f;
// The single-precision value with bits 0x322BCC76.
constexpr float kMinVelocityDeltaSquared = 9.999999e-9f;
const char* const kStrippedPhysicsWarning =
    "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value for "
    "gravity. Disable stripping in Player Settings to fix this.";

// Shared by all systems in the process. The exchange in GetGravity lets just the first caller log,
// even when several jobs get there together.
std::atomic<bool> s_WarnedStrippedPhysics{false};

void SetStartScalar(MinMaxCurve& curve, float value)
{
    curve.scalar = value;
    curve.BuildPolynomials();
}

// Clamped into [lo, hi]; a value that is not a number counts as 0 first.
float ClampStartValue(float value, float lo, float hi)
{
    if (std::isnan(value))
        value = 0.0f;
    return std::clamp(value, lo, hi);
}

// max(0, value), a value that is not a number giving 0.
float NonNegativeSize(float value)
{
    return value > 0.0f ? value : 0.0f;
}

float LargestOfRange(const MinMaxCurve& curve)
{
    float lo = 0.0f, hi = 0.0f;
    curve.GetRange(lo, hi);
    const float largest = std::max(lo, hi);
    // An infinite or NaN result counts as 0, so callers get a finite bound.
    return std::isfinite(largest) ? largest : 0.0f;
}
}  // namespace

InitialModule::InitialModule()
    : ParticleSystemModule(true),
      randomizeRotationDirection(0.0f),
      gravityModifier(0.0f),
      maxNumParticles(1000),
      size3D(false),
      rotation3D(false),
      inheritVelocity(0.0f)
{
    SetStartScalar(startLifetime, 5.0f);
    SetStartScalar(startSpeed, 5.0f);
    startSize.BuildPolynomials();
    startSizeY.BuildPolynomials();
    startSizeZ.BuildPolynomials();
    SetStartScalar(startRotationX, 0.0f);
    SetStartScalar(startRotationY, 0.0f);
    SetStartScalar(startRotation, 0.0f);
}

void InitialModule::CopySettingsFrom(const InitialModule& other)
{
    // The generator is left out, so this module's random sequence runs on undisturbed. A new start
    // setting has to be added to this list by hand, or copies will lose it.
    startLifetime = other.startLifetime;
    startSpeed = other.startSpeed;
    startColor = other.startColor;
    startSize = other.startSize;
    startSizeY = other.startSizeY;
    startSizeZ = other.startSizeZ;
    startRotationX = other.startRotationX;
    startRotationY = other.startRotationY;
    startRotation = other.startRotation;
    randomizeRotationDirection = other.randomizeRotationDirection;
    gravityModifier = other.gravityModifier;
    maxNumParticles = other.maxNumParticles;
    size3D = other.size3D;
    rotation3D = other.rotation3D;
    inheritVelocity = other.inheritVelocity;
}

// Fills slot i except for position, velocity, age and inverse lifetime, which the callers set.
// Optional arrays are reset here rather than assumed to be zero.
void InitialModule::WriteRecord(ParticleBuffer& b, size_t i, float t, uint32_t r1, uint32_t r2, uint32_t r4,
                                uint32_t r5, float lifetime)
{
    (void)lifetime;
    // Bits 15 to 22 are the top eight of the 23 that ParticleDrawToFloat uses, giving 0 to 255. A
    // draw of 0x400000 yields 128.
    const ColorRGBA32 colour = startColor.Evaluate(t, (r1 >> 15) & 0xFFu);
    // The rotation sign, the start speed and the inherited fraction all derive from this seed,
    // each with its own constant, so they can be drawn again later without being stored.
    b.randomSeed[i] = r5;
    ParticleRandom signStream(r5 + kParticleRotationSignConstant);
    // With a share of 0.25, a draw of 0.6 keeps +1 and a draw of 0.2 turns the rotation round.
    const float sign = signStream.NextFloat() > randomizeRotationDirection ? 1.0f : -1.0f;

    // One draw serves all three axes, so a random size sits at the same point of each axis's
    // range.
    const float sizeDraw = ParticleDrawToFloat(r2);
    const float sizeX = NonNegativeSize(startSize.Evaluate(t, sizeDraw));
    b.size[0][i] = sizeX;
    if (b.uses3DSize)
    {
        // The buffer may keep three axes although this module has a single size; y and z then
        // repeat x.
        b.size[1][i] = size3D ? NonNegativeSize(startSizeY.Evaluate(t, sizeDraw)) : sizeX;
        b.size[2][i] = size3D ? NonNegativeSize(startSizeZ.Evaluate(t, sizeDraw)) : sizeX;
    }

    const float rotationDraw = ParticleDrawToFloat(r4);
    b.rotation[2][i] = sign * startRotation.Evaluate(t, rotationDraw);
    if (b.uses3DRotation)
    {
        b.rotation[0][i] = rotation3D ? sign * startRotationX.Evaluate(t, rotationDraw) : 0.0f;
        b.rotation[1][i] = rotation3D ? sign * startRotationY.Evaluate(t, rotationDraw) : 0.0f;
    }
    if (b.usesAngularVelocity)
    {
        for (int axis = b.uses3DRotation ? 0 : 2; axis < 3; ++axis)
            b.angularVelocity[axis][i] = 0.0f;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        b.animatedVelocity[axis][i] = 0.0f;
        if (b.usesEmitterVelocity)
            b.emitterVelocity[axis][i] = 0.0f;
        if (b.usesAxisOfRotation)
            b.axisOfRotation[axis][i] = axis == 2 ? 1.0f : 0.0f;
    }
    b.color[i] = colour;
    for (int k = 0; k < b.subEmitterAccumulatorCount; ++k)
        b.subEmitterAccumulators[k][i] = 0.0f;
    if (b.usesTriggerBits && i < b.triggerInsideBits.bitCount)
        b.triggerInsideBits.Set(i, false);
}

void InitialModule::Start(ParticleBuffer& b, const Matrix4x4f& matrix, size_t first, float t)
{
    Vector3f direction = matrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    const float length = Magnitude(direction);
    // Normalizing keeps the matrix's scale out of the speed: a z axis of length 2 still gives a
    // velocity of length 1. A collapsed axis gives zero velocity instead of a division by almost
    // nothing.
    direction = length > kDirectionEpsilon ? direction / length : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f origin = matrix.GetPosition();
    const size_t count = b.GetCount();
    for (size_t i = first; i < count; ++i)
    {
        // The order of the draws decides which property gets which number, so reordering them
        // changes the result of every seed.
        const uint32_t r1 = m_Random.Next();
        const uint32_t r2 = m_Random.Next();
        const uint32_t r3 = m_Random.Next();
        const uint32_t r4 = m_Random.Next();
        const float lifetime = startLifetime.Evaluate(t, ParticleDrawToFloat(r3));
        const uint32_t r5 = m_Random.Next();
        WriteRecord(b, i, t, r1, r2, r4, r5, lifetime);
        b.position[0][i] = origin.x;
        b.position[1][i] = origin.y;
        b.position[2][i] = origin.z;
        b.velocity[0][i] = direction.x;
        b.velocity[1][i] = direction.y;
        b.velocity[2][i] = direction.z;
        b.agePercent[i] = 0.0f;
        b.invStartLifetime[i] = lifetime > kShortestLifetime ? 1.0f / lifetime : kInverseOfShortestLifetime;
    }
}

void InitialModule::StartProcedural(ParticleBuffer& b, const Matrix4x4f& matrix, const ParticleEmissionBatch& batch,
                                    float t, const Vector3f& emitterVelocity)
{
    const Vector3f direction = matrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    const Vector3f origin = matrix.GetPosition();
    for (uint32_t k = 0; k < batch.count; ++k)
    {
        const uint32_t r1 = m_Random.Next();
        const uint32_t r2 = m_Random.Next();
        const uint32_t r3 = m_Random.Next();
        const uint32_t r4 = m_Random.Next();
        const float lifetime = std::max(0.0f, startLifetime.Evaluate(t, ParticleDrawToFloat(r3)));
        // The first rateCount particles are older than the batch by (k + carry) * spacing, the
        // rest are not. With lifetime 5, age 1, carry 0.5, spacing 0.1 and k = 2, 3.75 remains and
        // agePercent becomes 25.
        float remaining = lifetime - batch.age;
        if (k < batch.rateCount)
            remaining -= (static_cast<float>(k) + batch.carry) * batch.spacing;
        // The negated form skips NaN as well. The divisions by lifetime below rely on this test:
        // with an age and offset that are not negative, a positive remainder means a positive
        // lifetime.
        if (!(remaining > 0.0f))
            continue;
        const size_t i = b.GetCount();
        b.Resize(i + 1);
        WriteRecord(b, i, t, r1, r2, r4, m_Random.Next(), lifetime);
        b.position[0][i] = origin.x;
        b.position[1][i] = origin.y;
        b.position[2][i] = origin.z;
        b.velocity[0][i] = direction.x;
        b.velocity[1][i] = direction.y;
        b.velocity[2][i] = direction.z;
        b.agePercent[i] = (1.0f - remaining / lifetime) * 100.0f;
        b.invStartLifetime[i] = 1.0f / lifetime;
        // Has to follow WriteRecord, which zeroes these arrays.
        if (b.usesEmitterVelocity)
        {
            b.emitterVelocity[0][i] = emitterVelocity.x;
            b.emitterVelocity[1][i] = emitterVelocity.y;
            b.emitterVelocity[2][i] = emitterVelocity.z;
        }
    }
}

void InitialModule::ApplyStartSpeed(ParticleBuffer& b, size_t first, size_t end, float t)
{
    for (size_t i = first; i < end; ++i)
    {
        // A stream of its own makes the speed depend on the particle's seed alone, not on its slot
        // or on m_Random.
        ParticleRandom stream(b.randomSeed[i] + kParticleStartSpeedConstant);
        const float speed = startSpeed.Evaluate(t, stream.NextFloat());
        // Expects velocity to hold only the direction. A second call would scale again, turning a
        // speed of 5 into 25, and velocity inherited beforehand would be scaled too.
        b.velocity[0][i] *= speed;
        b.velocity[1][i] *= speed;
        b.velocity[2][i] *= speed;
    }
}

Vector3f InitialModule::GetGravity(bool localSpace, const Matrix4x4f& worldToLocal) const
{
    // Returning here also spares systems without gravity the warning below.
    if (gravityModifier == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f g(0.0f, -9.81f, 0.0f);
    if (IPhysics* physics = GetIPhysics())
        g = physics->GetGravity();
    else if (!s_WarnedStrippedPhysics.exchange(true))
        DebugLog(kStrippedPhysicsWarning, 0, __FILE__, __LINE__, kLogModeWarning);
    g = g * gravityModifier;
    if (localSpace)
        g = worldToLocal.MultiplyVector3(g);
    return g;
}

bool InitialModule::HasWarnedAboutMissingPhysics()
{
    return s_WarnedStrippedPhysics.load();
}

void InitialModule::Update(ParticleBuffer& b, size_t first, size_t end, bool clearAngularVelocity,
                           const Vector3f& velocityDelta)
{
    if (first >= end)
        return;
    // The limit is a length of about 0.0001. Gravity of 9.81 over a step of 0.02 s gives 0.196 and
    // passes.
    const bool addDelta = SqrMagnitude(velocityDelta) > kMinVelocityDeltaSquared;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float delta = (&velocityDelta.x)[axis];
        if (addDelta)
        {
            float* velocity = b.velocity[axis].data();
            for (size_t i = first; i < end; ++i)
                velocity[i] += delta;
        }
        // Modules add to this array with +=, so without the reset a steady contribution of 2 would
        // grow to 4 in the next step.
        std::fill(b.animatedVelocity[axis].data() + first, b.animatedVelocity[axis].data() + end, 0.0f);
    }
    if (clearAngularVelocity && b.usesAngularVelocity)
    {
        for (int axis = b.uses3DRotation ? 0 : 2; axis < 3; ++axis)
            std::fill(b.angularVelocity[axis].data() + first, b.angularVelocity[axis].data() + end, 0.0f);
    }
}

void InitialModule::CheckConsistency()
{
    // Limits apply to the scalars, each followed by a rebuild of its polynomials; the rotation
    // curves are not touched.
    SetStartScalar(startLifetime, ClampStartValue(startLifetime.scalar, kMinStoredLifetime, kLargestValue));
    SetStartScalar(startSpeed, ClampStartValue(startSpeed.scalar, -kLargestValue, kLargestValue));
    SetStartScalar(startSize, ClampStartValue(startSize.scalar, 0.0f, kLargestValue));
    SetStartScalar(startSizeY, ClampStartValue(startSizeY.scalar, 0.0f, kLargestValue));
    SetStartScalar(startSizeZ, ClampStartValue(startSizeZ.scalar, 0.0f, kLargestValue));
    gravityModifier = ClampStartValue(gravityModifier, -kLargestValue, kLargestValue);
    maxNumParticles = std::max(maxNumParticles, 0);
    randomizeRotationDirection = ClampStartValue(randomizeRotationDirection, 0.0f, 1.0f);
}

float InitialModule::GetStartSizeMax() const
{
    float size = LargestOfRange(startSize);
    // The y and z sizes are ignored without size3D because WriteRecord then uses x for them.
    if (size3D)
        size = std::max(size, std::max(LargestOfRange(startSizeY), LargestOfRange(startSizeZ)));
    return size;
}

float InitialModule::GetStartLifetimeMax() const
{
    return LargestOfRange(startLifetime);
}

template<class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    // Runs when writing too, so saving switches the flag on in the object itself.
    enabled = true;
    ParticleSystemModule::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(startLifetime, "startLifetime");
    transfer.Transfer(startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    transfer.Transfer(startSizeY, "startSizeY");
    transfer.Transfer(startSizeZ, "startSizeZ");
    transfer.Transfer(startRotationX, "startRotationX");
    transfer.Transfer(startRotationY, "startRotationY");
    transfer.Transfer(startRotation, "startRotation");
    transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
    transfer.Transfer(gravityModifier, "gravityModifier");
    transfer.Transfer(maxNumParticles, "maxNumParticles");
    transfer.Transfer(size3D, "size3D");
    transfer.Transfer(rotation3D, "rotation3D");
    transfer.Align();
    // Data of version 1 hold this value after the other fields, so it is read last. With newer
    // data the member keeps the value it had.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
        transfer.Transfer(inheritVelocity, "inheritVelocity");
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(InitialModule)
