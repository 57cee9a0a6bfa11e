/*
 * Places newly started particles on or in an emitter shape and turns their velocity to match.
 * Start picks a sampler by type, EachParticle runs it from first to the end of the buffer, and
 * ApplySample writes each result. Position and velocity must be set before Start, because the
 * offset is added to the position and the speed is taken from the old velocity. The samplers draw
 * from one stream, m_Random, so changing the number or order of draws changes every later
 * particle. GetProceduralBounds describes the same shapes as boxes and has to follow any change to
 * the samplers.
 */
#include "Runtime/Particles/ShapeModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr float kShapePi = 3.1415927f;
constexpr float kShapeTwoPi = 2.0f * kShapePi;
constexpr float kShapeDirectionEpsilon = 0.00001f;
// Compared with squared lengths, so it stands for a length of 0.1.
constexpr float kShapeAxisEpsilonSquared = 0.01f;
constexpr float kShapeMinRadius = 0.01f;
// One third: the cube root that spreads points evenly through a ball.
constexpr float kShapeBallExponent = 0.33333334f;
constexpr float kShapeCircleInnerRadius = 0.00001f;
// Half thickness given to the bounds of circles and lines, which are flat themselves.
constexpr float kShapeFlatExtent = 0.1f;

// The angle of a draw: (1 - u) * 2 pi.
float ShapeAngle(float u)
{
    return (1.0f - u) * kShapeTwoPi;
}

// Sine and cosine of a shape angle (within a few turns of 0) with plain
// double operations, so every processor gives the same bits: the angle is
// reduced by the nearest multiple of pi/2 (pi/2 split in two parts, exact
// for the few multiples shape angles need), then the sine and cosine series
// of the remainder in [-pi/4, pi/4] are evaluated to double precision.
// Larger angles take the general portable routine.
void ShapeSinCos(float angle, float& sine, float& cosine)
{
    const double x = angle;
    // Written as a negated test so that NaN also takes the general routine; below, it would reach
    // the cast of q to int.
    if (!(std::fabs(x) <= 64.0))
    {
        double s = 0.0, c = 0.0;
        PortableSinCos(x, s, c);
        sine = static_cast<float>(s);
        cosine = static_cast<float>(c);
        return;
    }
    constexpr double kTwoOverPi = 6.36619772367581382433e-01;
    constexpr double kHalfPiHigh = 1.57079632673412561417e+00;
    constexpr double kHalfPiLow = 6.07710050650619224932e-11;
    // q is the nearest count of quarter turns. For 3.0: 3 * 0.6366 + 0.5 = 2.41, so q = 2 and r =
    // 3 - pi = -0.1416.
    const double q = std::floor(x * kTwoOverPi + 0.5);
    const double r = (x - q * kHalfPiHigh) - q * kHalfPiLow;
    const double z = r * r;
    const double s = r + r * z *
                             (-1.66666666666666324348e-01 +
                              z * (8.33333333332248946124e-03 +
                                   z * (-1.98412698298579493134e-04 +
                                        z * (2.75573137070700676789e-06 +
                                             z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
    const double c = 1.0 - 0.5 * z +
                     z * z *
                         (4.16666666666666019037e-02 +
                          z * (-1.38888888888741095749e-03 +
                               z * (2.48015872894767294178e-05 +
                                    z * (-2.75573143513906633035e-07 +
                                         z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
    // The quarter turn decides which series is the sine and with which sign. In the example q = 2
    // gives sine = -sin(-0.1416) = 0.1411. The mask also works for negative q: -1 & 3 is 3, three
    // quarters forward instead of one back.
    switch (static_cast<int>(q) & 3)
    {
        case 0: sine = static_cast<float>(s); cosine = static_cast<float>(c); break;
        case 1: sine = static_cast<float>(c); cosine = static_cast<float>(-s); break;
        case 2: sine = static_cast<float>(-s); cosine = static_cast<float>(-c); break;
        default: sine = static_cast<float>(-c); cosine = static_cast<float>(s); break;
    }
}

// A vector of length 0.00001 or less becomes zero instead of being divided by a tiny number, so
// callers must expect a zero direction as well as a unit one.
Vector3f ShapeNormalized(const Vector3f& d)
{
    const float length = Magnitude(d);
    return length > kShapeDirectionEpsilon ? d / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// NaN fails the comparison and becomes 0 too.
float ShapeAtLeastZero(float value)
{
    return value > 0.0f ? value : 0.0f;
}
}  // namespace

// The default is an enabled cone base of radius 1 that opens 25 degrees from the z axis; angle and
// arc are in degrees. The mesh cache starts empty, with a zero box as its bounds.
ShapeModule::ShapeModule()
    : ParticleSystemModule(true),
      type(kShapeConeBase),
      radius(1.0f),
      angle(25.0f),
      length(5.0f),
      boxX(1.0f),
      boxY(1.0f),
      boxZ(1.0f),
      arc(360.0f),
      placementMode(0),
      m_MeshMaterialIndex(0),
      m_MeshNormalOffset(0.0f),
      m_UseMeshMaterialIndex(false),
      m_UseMeshColors(true),
      randomDirection(false),
      m_MeshTotalArea(0.0f),
      m_CachedMesh(nullptr),
      m_MeshBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)),
      m_HeldMeshData(nullptr),
      m_Triangles(kMemParticles),
      m_MaxTableIndex(0),
      m_Skinning(nullptr)
{
}

// Copies the settings and the mesh references only. The enabled switch, the random stream and the
// cached mesh data (area, bounds, triangles) are not touched here, so the cache may still describe
// the previous mesh after the call.
void ShapeModule::CopyFrom(const ShapeModule& other)
{
    type = other.type;
    radius = other.radius;
    angle = other.angle;
    length = other.length;
    boxX = other.boxX;
    boxY = other.boxY;
    boxZ = other.boxZ;
    arc = other.arc;
    placementMode = other.placementMode;
    m_Mesh = other.m_Mesh;
    m_MeshRenderer = other.m_MeshRenderer;
    m_SkinnedMeshRenderer = other.m_SkinnedMeshRenderer;
    m_MeshMaterialIndex = other.m_MeshMaterialIndex;
    m_MeshNormalOffset = other.m_MeshNormalOffset;
    m_UseMeshMaterialIndex = other.m_UseMeshMaterialIndex;
    m_UseMeshColors = other.m_UseMeshColors;
    randomDirection = other.randomDirection;
}

// Uniform over the unit sphere, because equal slices of z cover equal areas. With u1 = 0.25, z is
// 0.5 and the circle at that height has radius sqrt(0.75) = 0.866.
Vector3f ShapeModule::UnitSpherePoint(float u1, float u2) const
{
    const float z = 1.0f - 2.0f * u1;
    // Rounding can push 1 - z * z slightly below 0 near the poles; the max keeps the square root
    // from giving NaN.
    const float s = std::sqrt(std::max(1.0f - z * z, 0.0f));
    float sine, cosine;
    ShapeSinCos(ShapeAngle(u2), sine, cosine);
    return Vector3f(s * cosine, s * sine, z);
}

// A point uniform over the unit disc: the angle from one draw, the radius
// sqrt(1 - u) from the next.
void ShapeModule::DiscPoint(float& x, float& y)
{
    const float phi = ShapeAngle(m_Random.NextFloat());
    // The square root makes equal areas equally likely: a quarter of the draws fall within half
    // the radius, just as a quarter of the area does.
    const float rho = std::sqrt(1.0f - m_Random.NextFloat());
    float sine, cosine;
    ShapeSinCos(phi, sine, cosine);
    x = rho * cosine;
    y = rho * sine;
}

// Applies one sample to particle i: p is the point in shape space, d a direction of any length.
// With drawDirection, d is replaced by a random direction that takes two more draws, after those
// of the sampler.
void ShapeModule::ApplySample(ParticleBuffer& b, size_t i, const Matrix4x4f& matrix, const Vector3f& shapeScale,
                              const Vector3f& p, const Vector3f& d, bool drawDirection, bool computeAxis)
{
    Vector3f direction = d;
    if (drawDirection)
    {
        const float u1 = m_Random.NextFloat();
        const float u2 = m_Random.NextFloat();
        direction = UnitSpherePoint(u1, u2);
    }
    const Vector3f n = ShapeNormalized(direction);
    const Vector3f scaled(p.x * shapeScale.x, p.y * shapeScale.y, p.z * shapeScale.z);
    // The scale applies to the point before the matrix and never to the direction, so a stretched
    // shape does not bend the velocities.
    const Vector3f offset = matrix.MultiplyVector3(scaled);
    b.position[0][i] += offset.x;
    b.position[1][i] += offset.y;
    b.position[2][i] += offset.z;
    // The speed has to be read before the components are overwritten below. A zero n, from a
    // sample at the very centre for example, leaves the particle with no velocity.
    const float speed = Magnitude(Vector3f(b.velocity[0][i], b.velocity[1][i], b.velocity[2][i]));
    const Vector3f velocity = matrix.MultiplyVector3(n * speed);
    b.velocity[0][i] = velocity.x;
    b.velocity[1][i] = velocity.y;
    b.velocity[2][i] = velocity.z;
    if (b.usesAxisOfRotation && computeAxis)
    {
        // This is z cross n, an axis in the xy plane at right angles to the direction. It shrinks
        // to nothing as n nears the z axis, as for the box, whose n is (0, 0, 1).
        Vector3f axis(-n.y, n.x, 0.0f);
        // Within about 6 degrees of the z axis the offset is used instead: an offset of (0, 0.3,
        // 0) gives (-0.3, 0, 0), normalized to (-1, 0, 0). If that is too short as well, the y
        // axis is taken.
        if (SqrMagnitude(axis) <= kShapeAxisEpsilonSquared)
            axis = Vector3f(-offset.y, offset.x, 0.0f);
        const float squared = SqrMagnitude(axis);
        axis = squared > kShapeAxisEpsilonSquared ? axis / std::sqrt(squared) : Vector3f(0.0f, 1.0f, 0.0f);
        b.axisOfRotation[0][i] = axis.x;
        b.axisOfRotation[1][i] = axis.y;
        b.axisOfRotation[2][i] = axis.z;
    }
}

// The sampler fills p and d and returns whether ApplySample should replace d by a random
// direction. Sampling and applying alternate particle by particle, so both share the stream in a
// fixed order.
template<class Sampler>
void ShapeModule::EachParticle(ParticleBuffer& b, const Matrix4x4f& matrix, size_t first, const Vector3f& shapeScale,
                               bool computeAxis, Sampler sampler)
{
    const size_t count = b.GetCount();
    for (size_t i = first; i < count; ++i)
    {
        Vector3f p, d;
        const bool drawDirection = sampler(p, d);
        ApplySample(b, i, matrix, shapeScale, p, d, drawDirection, computeAxis);
    }
}

void ShapeModule::Start(ParticleBuffer& b, const Matrix4x4f& matrix, size_t first, const Vector3f& shapeScale,
                        bool computeAxis)
{
    float sA = 0.0f, cA = 1.0f;
    // Sine and cosine of the cone's half angle, computed once for all particles; at 25 degrees
    // they are 0.4226 and 0.9063.
    ShapeSinCos(angle / 360.0f * 2.0f * kShapePi, sA, cA);
    const float R = radius;
    const bool r = randomDirection;
    ParticleRandom& random = m_Random;
    switch (type)
    {
        case kShapeSphere:
        case kShapeHemisphere:
        {
            const bool half = type == kShapeHemisphere;
            EachParticle(b, matrix, first, shapeScale, computeAxis, [&](Vector3f& p, Vector3f& d) {
                const float u1 = random.NextFloat();
                const float u2 = random.NextFloat();
                // The cube root keeps the density even through the ball: a draw of 0.125 gives
                // half the radius, and that inner ball holds an eighth of the volume.
                const float rho = static_cast<float>(PortablePow(random.NextFloat(), kShapeBallExponent));
                Vector3f point = UnitSpherePoint(u1, u2);
                if (half)
                    point.z = std::fabs(point.z);
                p = point * (R * rho);
                // Particles move away from the centre, so the point itself serves as the
                // direction.
                d = p;
                return r;
            });
            break;
        }
        case kShapeSphereSurface:
        case kShapeHemisphereSurface:
        {
            const bool half = type == kShapeHemisphereSurface;
            EachParticle(b, matrix, first, shapeScale, computeAxis, [&](Vector3f& p, Vector3f& d) {
                const float u1 = random.NextFloat();
                const float u2 = random.NextFloat();
                Vector3f point = UnitSpherePoint(u1, u2);
                if (half)
                    point.z = std::fabs(point.z);
                p = point * R;
                d = p;
                return r;
            });
            break;
        }
        case kShapeConeBase:
            EachParticle(b, matrix, first, shapeScale, computeAxis, [&](Vector3f& p, Vector3f& d) {
                float qx, qy;
                // The same disc point sets both place and direction: a particle in the centre goes
                // straight along z, one on the rim leans out by the full angle.
                DiscPoint(qx, qy);
                p = Vector3f(R * qx, R * qy, 0.0f);
                // Random directions of a cone base stay inside the cone: a second disc point tilts
                // d, and the sampler returns false so that ApplySample does not pick one from the
                // whole sphere.
                if (r)
                    DiscPoint(qx, qy);
                d = Vector3f(sA * qx, sA * qy, cA);
                return false;
            });
            break;
        case kShapeConeBaseEdge:
            EachParticle(b, matrix, first, shapeScale, computeAxis, [&](Vector3f& p, Vector3f& d) {
                float qy, qx;
                // The sine goes to qy and the cosine to qx, which puts the point on the rim.
                ShapeSinCos(ShapeAngle(random.NextFloat()), qy, qx);
                p = Vector3f(R * qx, R * qy, 0.0f);
                if (r)
                    DiscPoint(qx, qy);
                d = Vector3f(sA * qx, sA * qy, cA);
                return false;
            });
            break;
        case kShapeBox:
            EachParticle(b, matrix, first, shapeScale, computeAxis, [&](Vector3f& p, Vector3f& d) {
                const float u1 = random.NextFloat();
                const float u2 = random.NextFloat();
                const float u3 = random.NextFloat();
                // Each factor runs from -1 to 1 and the division by 2 turns full sizes into half
                // sizes: boxX = 2 with u1 = 0.25 gives x = 0.5.
                p = Vector3f(boxX * (1.0f - 2.0f * u1), boxY * (1.0f - 2.0f * u2), boxZ * (1.0f - 2.0f * u3)) / 2.0f;
                d = Vector3f(0.0f, 0.0f, 1.0f);
                return r;
            });
            break;
        case kShapeConeVolume:
        case kShapeConeVolumeEdge:
        {
            const bool edge = type == kShapeConeVolumeEdge;
            EachParticle(b, matrix, first, shapeScale, computeAxis, [&](Vector3f& p, Vector3f& d) {
                float qx, qy;
                if (edge)
                    ShapeSinCos(ShapeAngle(random.NextFloat()), qy, qx);
                else
                    DiscPoint(qx, qy);
                const float u = random.NextFloat();
                d = Vector3f(sA * qx, sA * qy, cA);
                // The base point moves along the unit direction by up to length. Normalizing
                // matters because d is shorter than 1 inside the rim; without it inner particles
                // would not travel the full distance.
                p = Vector3f(R * qx, R * qy, 0.0f) + ShapeNormalized(d) * (length * u);
                // Unlike the cone base types, a random direction here comes from the whole sphere.
                return r;
            });
            break;
        }
        case kShapeCircle:
            EachParticle(b, matrix, first, shapeScale, computeAxis, [&](Vector3f& p, Vector3f& d) {
                // Only the first arc degrees are used: an arc of 90 gives angles from 0 to a
                // quarter turn, counted from the x axis.
                const float theta = (1.0f - random.NextFloat()) * arc / 360.0f * kShapeTwoPi;
                const float u2 = random.NextFloat();
                // The radius is linear in the draw, so points are denser towards the centre than
                // those of DiscPoint.
                const float rho = kShapeCircleInnerRadius * u2 + R * (1.0f - u2);
                float sine, cosine;
                ShapeSinCos(theta, sine, cosine);
                p = Vector3f(rho * cosine, rho * sine, 0.0f);
                d = p;
                return r;
            });
            break;
        case kShapeCircleEdge:
            EachParticle(b, matrix, first, shapeScale, computeAxis, [&](Vector3f& p, Vector3f& d) {
                const float theta = (1.0f - random.NextFloat()) * arc / 360.0f * kShapeTwoPi;
                float sine, cosine;
                ShapeSinCos(theta, sine, cosine);
                p = Vector3f(R * cosine, R * sine, 0.0f);
                d = p;
                return r;
            });
            break;
        case kShapeLine:
            EachParticle(b, matrix, first, shapeScale, computeAxis, [&](Vector3f& p, Vector3f& d) {
                // Spread along x from -R to R, all moving along y.
                p = Vector3f(R * (1.0f - 2.0f * random.NextFloat()), 0.0f, 0.0f);
                d = Vector3f(0.0f, 1.0f, 0.0f);
                return r;
            });
            break;
        default:
            // The mesh shapes sample the held mesh data (without it the
            // particles keep the initial module's start).
            if (IsMeshType(type))
                StartMesh(b, matrix, first, shapeScale, computeAxis);
            break;
    }
}

// Takes the box of the shape, scales it by S, then widens it by the reach of F from the shape and
// of N from the origin. A type without a box of its own keeps the box passed in.
void ShapeModule::GetProceduralBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& S, float N,
                                      float F) const
{
    float sA = 0.0f, cA = 1.0f;
    ShapeSinCos(angle / 360.0f * 2.0f * kShapePi, sA, cA);
    const float R = radius;
    Vector3f lo = boundsMin, hi = boundsMax;
    switch (type)
    {
        case kShapeSphere:
        case kShapeSphereSurface:
            lo = Vector3f(-R, -R, -R);
            hi = Vector3f(R, R, R);
            break;
        case kShapeHemisphere:
        case kShapeHemisphereSurface:
            lo = Vector3f(-R, -R, 0.0f);
            hi = Vector3f(R, R, R);
            break;
        case kShapeConeBase:
        case kShapeConeBaseEdge:
            lo = Vector3f(-R, -R, -0.0f);
            hi = Vector3f(R, R, 0.0f);
            break;
        case kShapeBox:
            lo = Vector3f(-boxX, -boxY, -boxZ) / 2.0f;
            hi = Vector3f(boxX, boxY, boxZ) / 2.0f;
            break;
        case kShapeConeVolume:
        case kShapeConeVolumeEdge:
        {
            // Points inside the base move along directions closer to the
            // axis than the rim's, up to the full length: only the edge type
            // stops at length * cos(angle).
            const float w = R + length * sA;
            lo = Vector3f(-w, -w, -0.0f);
            hi = Vector3f(w, w, type == kShapeConeVolume ? length : length * cA);
            break;
        }
        case kShapeCircle:
        case kShapeCircleEdge:
            lo = Vector3f(-R, -R, -kShapeFlatExtent);
            hi = Vector3f(R, R, kShapeFlatExtent);
            break;
        case kShapeLine:
            lo = Vector3f(-R, -kShapeFlatExtent, -kShapeFlatExtent);
            hi = Vector3f(R, kShapeFlatExtent, kShapeFlatExtent);
            break;
        default:
            // The mesh shapes take the box of their mesh's bounds (the zero
            // box without a mesh).
            if (IsMeshType(type))
            {
                lo = m_MeshBounds.GetMin();
                hi = m_MeshBounds.GetMax();
            }
            break;
    }
    lo = Vector3f(lo.x * S.x, lo.y * S.y, lo.z * S.z);
    hi = Vector3f(hi.x * S.x, hi.y * S.y, hi.z * S.z);

    // Direction limits per axis: m is the lowest x and y component, t the lowest z, and lx, ly, lz
    // the highest. The starting values allow every direction.
    float m = -1.0f, t = -1.0f, lx = 1.0f, ly = 1.0f, lz = 1.0f;
    const bool cone = type == kShapeConeBase || type == kShapeConeBaseEdge;
    if (randomDirection)
    {
        // Matches Start, where the cone bases keep random directions inside the cone, so sideways
        // motion is limited to sA and z never goes below 0.
        if (cone)
        {
            lx = ly = sA;
            m = -sA;
            t = 0.0f;
        }
        else
        {
            // A random direction reaches both ways on each axis, so only the size of N and F
            // counts.
            N = std::fabs(N);
            F = std::fabs(F);
        }
    }
    else if (type == kShapeHemisphere || type == kShapeHemisphereSurface)
    {
        // Outward from a hemisphere never points below z = 0.
        t = 0.0f;
    }
    else if (cone || type == kShapeConeVolume || type == kShapeConeVolumeEdge)
    {
        lx = ly = sA;
        m = -sA;
        t = 0.0f;
    }
    else if (type == kShapeBox)
    {
        lx = ly = 0.0f;
        lz = 1.0f;
        m = t = 0.0f;
    }
    else if (type == kShapeLine)
    {
        lx = lz = 0.0f;
        ly = 1.0f;
        m = t = 0.0f;
    }

    // Each side can only move outwards, and only where the limits allow motion. A box with boxZ =
    // 1 and F = 4 grows from 0.5 to 4.5 in z and stays as it is in x and y.
    lo.x = std::min(lo.x, lo.x + m * F);
    lo.y = std::min(lo.y, lo.y + m * F);
    lo.z = std::min(lo.z, lo.z + t * F);
    hi.x = std::max(hi.x, hi.x + lx * F);
    hi.y = std::max(hi.y, hi.y + ly * F);
    hi.z = std::max(hi.z, hi.z + lz * F);

    // This part starts at the origin, not at the shape's faces. Both products are compared on each
    // side, so a negative N extends the opposite side.
    lo.x = std::min(std::min(lx * N, m * N), lo.x);
    lo.y = std::min(std::min(ly * N, m * N), lo.y);
    lo.z = std::min(std::min(lz * N, t * N), lo.z);
    hi.x = std::max(std::max(m * N, lx * N), hi.x);
    hi.y = std::max(std::max(m * N, ly * N), hi.y);
    hi.z = std::max(std::max(t * N, lz * N), hi.z);
    boundsMin = lo;
    boundsMax = hi;
}

// Brings settings into the ranges that Start and GetProceduralBounds work with.
void ShapeModule::CheckConsistency()
{
    type = std::clamp<int32_t>(type, 0, kShapeTypeCount - 1);
    placementMode = std::clamp<int32_t>(placementMode, 0, 2);
    // std::clamp hands NaN back unchanged, so it is replaced by 0 first.
    angle = std::clamp(std::isnan(angle) ? 0.0f : angle, 0.0f, 90.0f);
    // Written with the comparison this way round, NaN also ends at the minimum radius.
    radius = radius > kShapeMinRadius ? radius : kShapeMinRadius;
    length = ShapeAtLeastZero(length);
    boxX = ShapeAtLeastZero(boxX);
    boxY = ShapeAtLeastZero(boxY);
    boxZ = ShapeAtLeastZero(boxZ);
    arc = std::clamp(std::isnan(arc) ? 0.0f : arc, 0.0f, 360.0f);
    // The submesh index is checked against the sampled mesh, which the mesh
    // shapes cache when they sample one.
}

// The order of these calls is the serialized layout, so fields cannot be moved freely. Align comes
// after the run of bools.
template<class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(type, "type");
    transfer.Transfer(radius, "radius");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxX, "boxX");
    transfer.Transfer(boxY, "boxY");
    transfer.Transfer(boxZ, "boxZ");
    transfer.Transfer(arc, "arc");
    transfer.Transfer(placementMode, "placementMode");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
    transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
    transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
    transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
    transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
    transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
    transfer.Transfer(randomDirection, "randomDirection");
    transfer.Align();
    // Version 1 data with a cone base always gets random directions. This must follow the reads
    // above: it needs the type just read, and an earlier assignment would be overwritten by the
    // stored randomDirection.
    if (transfer.IsReading() && transfer.IsOldVersion(1) && type == kShapeConeBase)
        randomDirection = true;
}

// Transfer's body is defined in this source file, so its instantiations have to be made here for
// other files to link to them.
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(ShapeModule)
