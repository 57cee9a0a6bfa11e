/*
 * Runs ShapeModule over particle buffers and checks the resulting positions and velocities against
 * geometric limits, expected distributions and exact values. Most tests go through SampleShape,
 * which refills the buffer, reseeds the module and calls Start, and then read single particles
 * back through the two accessor helpers. Because the seed is fixed, two runs can be compared index
 * by index and the draws can be replayed outside the module. The remaining tests cover the
 * clamping of out-of-range settings and the serialized form, including data written in an older
 * layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// The statistical tolerances depend on this count. For a share near one half the standard
// deviation is sqrt(0.25 / 10000) = 0.005, so a tolerance of 0.02 is four deviations; fewer draws
// would need wider limits.
constexpr size_t kDraws = 10000;
// Multiply by this to turn radians into degrees, divide by it to go back.
constexpr float kDegrees = 180.0f / 3.1415927f;

// Particles as the initial module leaves them for an identity emitter: at
// the origin, moving along z with the given speed.
void StartShapeParticles(ParticleBuffer& b, size_t n, float speed = 1.0f)
{
    b.Reserve(n + 8);
    b.Resize(n);
    // Every element is overwritten, so a buffer that already went through one shape can be passed
    // in again without carrying results over.
    for (size_t i = 0; i < n; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
            b.position[axis][i] = b.velocity[axis][i] = 0.0f;
        // Must follow the axis loop, which clears all three velocity components including this
        // one.
        b.velocity[2][i] = speed;
    }
}

Vector3f ShapePositionOf(const ParticleBuffer& b, size_t i)
{
    return Vector3f(b.position[0][i], b.position[1][i], b.position[2][i]);
}

Vector3f ShapeVelocityOf(const ParticleBuffer& b, size_t i)
{
    return Vector3f(b.velocity[0][i], b.velocity[1][i], b.velocity[2][i]);
}

// Runs a shape of the type over kDraws particles.
void SampleShape(ShapeModule& shape, ParticleBuffer& b, const Vector3f& scale = Vector3f(1.0f, 1.0f, 1.0f))
{
    StartShapeParticles(b, kDraws);
    // Restarts the random sequence on each call. The scale test needs this to pair particles of
    // two runs, and the sine and cosine test replays the same seed with its own generator.
    shape.ResetSeed(1234);
    shape.Start(b, Matrix4x4f().SetIdentity(), 0, scale, true);
}

float AngleFromZ(const Vector3f& v)
{
    // Rounding can push the ratio slightly past 1, where acos returns NaN, hence the clamp. The
    // vector must not have zero length.
    return std::acos(std::clamp(v.z / Magnitude(v), -1.0f, 1.0f)) * kDegrees;
}

// The shape's fields as the first layout stored them.
struct FirstShapeLayout
{
    // Gives the name of the module that will read the data, not the name of this struct.
    static const char* GetTypeString() { return "ShapeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        // Pads after the one-byte bool so that the integer that follows starts on an aligned
        // offset.
        transfer.Align();
        // The version is a member, not a constant, so the same struct can write both version 1 and
        // version 2 data.
        transfer.SetVersion(version);
        transfer.Transfer(type, "type");
        transfer.Transfer(radius, "radius");
    }
    int version = 1;
    bool enabled = true;
    int32_t type = 4;
    // Differs from the module's default of 1, so a read that skipped the field would show up.
    float radius = 3.0f;
};
}  // namespace

TEST(Particles_ShapeModule, DefaultConeBaseStartsOnTheDiscAndOpensTo25Degrees)
{
    ShapeModule shape;
    ParticleBuffer b;
    SampleShape(shape, b);
    float widest = 0.0f;
    for (size_t i = 0; i < b.GetCount(); ++i)
    {
        const Vector3f p = ShapePositionOf(b, i);
        // The full length equals the distance from the axis only because z is zero here.
        const float rho = Magnitude(p);
        EXPECT_EQ(p.z, 0.0f);
        ASSERT_LE(rho, 1.0f + 1e-6f);
        // The direction opens in proportion to the distance from the axis.
        const Vector3f v = ShapeVelocityOf(b, i);
        EXPECT_NEAR(Magnitude(v), 1.0f, 1e-5f);
        // The tangent of the angle grows linearly with rho. At rho = 0.5 it is 0.4663 * 0.5 =
        // 0.2332, which gives about 13.1 degrees; at rho = 1 it is the full 25.
        const float expected = std::atan(std::sin(25.0f / kDegrees) * rho / std::cos(25.0f / kDegrees)) * kDegrees;
        EXPECT_NEAR(AngleFromZ(v), expected, 0.01f);
        widest = std::max(widest, AngleFromZ(v));
    }
    // Passing 24.5 degrees takes a particle beyond about 0.977 of the radius, so this shows that
    // the draws reach the rim and not just that they stay inside it.
    EXPECT_GT(widest, 24.5f);
    EXPECT_LE(widest, 25.01f);

    // Angle 0: every direction is +z.
    ShapeModule flat;
    flat.angle = 0.0f;
    SampleShape(flat, b);
    for (size_t i = 0; i < b.GetCount(); ++i)
        ASSERT_EQ(ShapeVelocityOf(b, i), Vector3f(0.0f, 0.0f, 1.0f));
}

TEST(Particles_ShapeModule, EachTypeKeepsItsInvariant)
{
    struct Row
    {
        const char* name;
        int32_t type;
        // A plain function pointer, so the row lambdas may not capture anything.
        bool (*holds)(const Vector3f& p, const Vector3f& v);
    };
    const auto unit = [](const Vector3f& v) { return std::fabs(Magnitude(v) - 1.0f) < 1e-5f; };
    // A static variable can be used inside a lambda without capturing it, which keeps the row
    // lambdas convertible to function pointers.
    static const auto kUnit = unit;
    const Row rows[] = {
        {"sphere", kShapeSphere, [](const Vector3f& p, const Vector3f&) { return Magnitude(p) <= 2.0f + 1e-5f; }},
        {"sphere surface", kShapeSphereSurface,
         [](const Vector3f& p, const Vector3f& v) { return std::fabs(Magnitude(p) - 2.0f) < 1e-5f && kUnit(v); }},
        {"hemisphere", kShapeHemisphere,
         [](const Vector3f& p, const Vector3f& v) { return p.z >= 0.0f && v.z >= 0.0f && Magnitude(p) <= 2.00001f; }},
        {"hemisphere surface", kShapeHemisphereSurface,
         [](const Vector3f& p, const Vector3f& v) { return p.z >= 0.0f && v.z >= 0.0f && kUnit(v); }},
        {"cone base edge", kShapeConeBaseEdge,
         [](const Vector3f& p, const Vector3f& v) {
             return std::fabs(Magnitude(p) - 2.0f) < 1e-5f && p.z == 0.0f && std::fabs(AngleFromZ(v) - 25.0f) < 0.01f;
         }},
        {"box", kShapeBox,
         [](const Vector3f& p, const Vector3f& v) {
             // The box is centred on the origin, so sides of 1 and 2 give limits of 0.5 and 1. A
             // zero depth pins z to exactly 0.
             return std::fabs(p.x) <= 0.5f && std::fabs(p.y) <= 1.0f && p.z == 0.0f && v == Vector3f(0.0f, 0.0f, 1.0f);
         }},
        {"cone volume", kShapeConeVolume,
         [](const Vector3f& p, const Vector3f& v) {
             // The height limit of 5 relies on the default length, which the loop below does not
             // set.
             return p.z >= 0.0f && p.z <= 5.0f + 1e-5f && AngleFromZ(v) <= 25.01f;
         }},
        {"cone volume edge", kShapeConeVolumeEdge,
         [](const Vector3f& p, const Vector3f& v) {
             // The cone widens with z, so the distance from the axis, measured with z dropped, is
             // never less than the base radius of 2.
             return p.z >= 0.0f && std::fabs(AngleFromZ(v) - 25.0f) < 0.01f &&
                    Magnitude(Vector3f(p.x, p.y, 0.0f)) >= 2.0f - 1e-5f;
         }},
        {"circle arc 90", kShapeCircle,
         [](const Vector3f& p, const Vector3f&) {
             return p.x >= 0.0f && p.y >= 0.0f && p.z == 0.0f && Magnitude(p) <= 2.00001f;
         }},
        {"circle edge arc 90", kShapeCircleEdge,
         [](const Vector3f& p, const Vector3f& v) {
             // The small negative slack is for the end of the arc, where the cosine of a rounded
             // 90 degrees can come out just below zero.
             return p.x >= -1e-6f && p.y >= -1e-6f && std::fabs(Magnitude(p) - 2.0f) < 1e-5f && kUnit(v);
         }},
        {"line", kShapeLine,
         [](const Vector3f& p, const Vector3f& v) {
             return p.y == 0.0f && p.z == 0.0f && std::fabs(p.x) <= 2.0f && v == Vector3f(0.0f, 1.0f, 0.0f);
         }},
        {"mesh (left as started)", kShapeMesh,
         [](const Vector3f& p, const Vector3f& v) {
             // No mesh is assigned, so the particles keep the origin and the +z velocity that
             // StartShapeParticles gave them.
             return p == Vector3f(0.0f, 0.0f, 0.0f) && v == Vector3f(0.0f, 0.0f, 1.0f);
         }},
    };
    for (const Row& row : rows)
    {
        ShapeModule shape;
        shape.type = row.type;
        // All rows share these settings. A radius of 2 instead of the default 1 makes a type that
        // ignores the field fail.
        shape.radius = 2.0f;
        shape.arc = 90.0f;
        shape.boxX = 1.0f;
        shape.boxY = 2.0f;
        shape.boxZ = 0.0f;
        ParticleBuffer b;
        SampleShape(shape, b);
        // Failures are counted so that a broken type yields one message with its name and the
        // later rows still run.
        size_t failures = 0;
        for (size_t i = 0; i < b.GetCount(); ++i)
            failures += row.holds(ShapePositionOf(b, i), ShapeVelocityOf(b, i)) ? 0 : 1;
        EXPECT_EQ(failures, 0u) << row.name;
    }
}

TEST(Particles_ShapeModule, BallRadiusFollowsTheCubeRootAndCircleRadiusIsLinear)
{
    ShapeModule ball;
    ball.type = kShapeSphere;
    ParticleBuffer b;
    SampleShape(ball, b);
    // P(r < x) = x^3 for a uniform ball.
    const float edges[] = {0.25f, 0.5f, 0.75f, 1.0001f};
    for (float edge : edges)
    {
        size_t inside = 0;
        for (size_t i = 0; i < b.GetCount(); ++i)
            inside += Magnitude(ShapePositionOf(b, i)) < edge ? 1 : 0;
        // An edge of 0.5 expects 0.125, about 1250 of the 10000 particles. The last edge lies just
        // above 1 so that the strict comparison includes the surface, and the cap keeps its
        // expectation at 1.
        const float expected = std::min(edge * edge * edge, 1.0f);
        EXPECT_NEAR(static_cast<float>(inside) / kDraws, expected, 0.015f) << edge;
    }

    ShapeModule circle;
    circle.type = kShapeCircle;
    SampleShape(circle, b);
    size_t innerHalf = 0;
    for (size_t i = 0; i < b.GetCount(); ++i)
        innerHalf += Magnitude(ShapePositionOf(b, i)) < 0.5f ? 1 : 0;
    // With a linear radius half of the particles fall within half the radius; a distribution
    // uniform over the area would put only a quarter there.
    EXPECT_NEAR(static_cast<float>(innerHalf) / kDraws, 0.5f, 0.02f);
}

TEST(Particles_ShapeModule, RandomDirections)
{
    // Cone base: inside the cone.
    ShapeModule cone;
    cone.randomDirection = true;
    ParticleBuffer b;
    SampleShape(cone, b);
    for (size_t i = 0; i < b.GetCount(); ++i)
        ASSERT_LE(AngleFromZ(ShapeVelocityOf(b, i)), 25.01f);

    // Any other type: uniform unit directions.
    ShapeModule line;
    line.type = kShapeLine;
    line.randomDirection = true;
    SampleShape(line, b);
    Vector3f mean(0.0f, 0.0f, 0.0f);
    size_t below = 0;
    for (size_t i = 0; i < b.GetCount(); ++i)
    {
        const Vector3f v = ShapeVelocityOf(b, i);
        ASSERT_NEAR(Magnitude(v), 1.0f, 1e-5f);
        mean = mean + v / static_cast<float>(kDraws);
        below += v.z < 0.0f ? 1 : 0;
        // Random directions replace the velocity only; the points still lie on the line.
        ASSERT_EQ(b.position[1][i], 0.0f);
    }
    // The mean of 10000 independent uniform unit vectors has a typical length of 1 / sqrt(10000) =
    // 0.01, so 0.05 leaves ample room while still catching a bias along any axis.
    EXPECT_LT(Magnitude(mean), 0.05f);
    EXPECT_NEAR(static_cast<float>(below) / kDraws, 0.5f, 0.02f);
}

TEST(Particles_ShapeModule, ShapeScaleMovesPointsButNotDirectionsAndSpeedIsKept)
{
    ShapeModule shape;
    shape.type = kShapeSphere;
    ParticleBuffer plain, scaled;
    SampleShape(shape, plain);
    SampleShape(shape, scaled, Vector3f(2.0f, 1.0f, 1.0f));
    for (size_t i = 0; i < plain.GetCount(); ++i)
    {
        // Exact equality is possible because doubling a float does not round.
        ASSERT_EQ(scaled.position[0][i], 2.0f * plain.position[0][i]);
        ASSERT_EQ(scaled.position[1][i], plain.position[1][i]);
        ASSERT_EQ(ShapeVelocityOf(scaled, i), ShapeVelocityOf(plain, i));
    }

    // The velocity keeps its length; the emitter matrix turns both.
    ParticleBuffer fast;
    StartShapeParticles(fast, 16, 3.0f);
    // Has to come before Start, so that the axis array exists when the module runs.
    fast.EnableAxisOfRotation();
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    ShapeModule line;
    line.type = kShapeLine;
    // The module is not reseeded here, as the checks below hold for whatever points are drawn.
    line.Start(fast, moved, 0, Vector3f(1.0f, 1.0f, 1.0f), true);
    for (size_t i = 0; i < fast.GetCount(); ++i)
    {
        // The start speed of 3 along z becomes a velocity of the same length along the line's own
        // direction, +y.
        EXPECT_EQ(ShapeVelocityOf(fast, i), Vector3f(0.0f, 3.0f, 0.0f));
        // Translation never moves the offset; the start position is the
        // initial module's.
        EXPECT_LE(std::fabs(fast.position[0][i]), 1.0f);
        // (0, 0, 1) x (0, 1, 0) = (-1, 0, 0).
        EXPECT_EQ(fast.axisOfRotation[0][i], -1.0f);
    }
}

TEST(Particles_ShapeModule, LongSimulationsStayInsideTheProceduralBounds)
{
    const float lifetime = 2.0f, speed = 5.0f;
    for (int32_t type = 0; type < kShapeTypeCount; ++type)
    {
        // The mesh-based types are left out because this test sets no mesh or renderer.
        if (type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer)
            continue;
        for (bool random : {false, true})
        {
            ShapeModule shape;
            shape.type = type;
            shape.radius = 1.5f;
            shape.randomDirection = random;
            // Uneven on purpose of the check: the bounds must stretch the start points per axis,
            // while the distance travelled stays unscaled.
            const Vector3f scale(2.0f, 0.5f, 1.0f);
            ParticleBuffer b;
            SampleShape(shape, b, scale);
            Vector3f lo, hi;
            shape.GetProceduralBounds(lo, hi, scale, lifetime * speed, lifetime * speed);
            size_t outside = 0;
            for (size_t i = 0; i < b.GetCount(); ++i)
            {
                const Vector3f start = ShapePositionOf(b, i);
                for (float t : {0.0f, 0.5f, lifetime})
                {
                    // SampleShape starts particles at speed 1, so the velocity is a unit direction
                    // and speed * t is the distance: 0, 2.5 and 10 for the three times. Motion is
                    // straight, so the extremes lie at the first and last of them.
                    const Vector3f p = start + ShapeVelocityOf(b, i) * (speed * t);
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        if ((&p.x)[axis] < (&lo.x)[axis] - 1e-4f || (&p.x)[axis] > (&hi.x)[axis] + 1e-4f)
                            ++outside;
                    }
                }
            }
            EXPECT_EQ(outside, 0u) << "type " << type << (random ? " random" : "");
        }
    }
}

TEST(Particles_ShapeModule, CheckConsistency)
{
    ShapeModule shape;
    shape.type = 20;
    shape.angle = 120.0f;
    shape.radius = 0.0f;
    shape.length = -1.0f;
    shape.boxX = -2.0f;
    shape.boxZ = std::numeric_limits<float>::quiet_NaN();
    shape.arc = 400.0f;
    shape.placementMode = 7;
    shape.CheckConsistency();
    EXPECT_EQ(shape.type, 14);
    EXPECT_EQ(shape.angle, 90.0f);
    // The radius has a floor above zero, unlike the length and the box sides.
    EXPECT_EQ(shape.radius, 0.01f);
    EXPECT_EQ(shape.length, 0.0f);
    EXPECT_EQ(shape.boxX, 0.0f);
    // Never changed above, so this shows that a valid value passes through untouched.
    EXPECT_EQ(shape.boxY, 1.0f);
    // NaN fails every ordered comparison, so it needs handling that does not depend on being below
    // or above a limit; it ends at the lower bound.
    EXPECT_EQ(shape.boxZ, 0.0f);
    EXPECT_EQ(shape.arc, 360.0f);
    EXPECT_EQ(shape.placementMode, 2);

    shape.type = -4;
    shape.radius = std::numeric_limits<float>::quiet_NaN();
    shape.CheckConsistency();
    EXPECT_EQ(shape.type, 0);
    EXPECT_EQ(shape.radius, 0.01f);
}

TEST(Particles_ShapeModule, StoredForm)
{
    ShapeModule shape;
    TypeTree tree;
    serializetest::BuildTypeTree(shape, tree);
    std::vector<std::string> names;
    // Visits only the direct children of the root, so fields nested inside a member do not appear
    // in the list.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    const std::vector<std::string> expected = {
        "enabled", "type", "radius", "angle", "length", "boxX", "boxY", "boxZ", "arc", "placementMode", "m_Mesh",
        "m_MeshRenderer", "m_SkinnedMeshRenderer", "m_MeshMaterialIndex", "m_MeshNormalOffset",
        "m_UseMeshMaterialIndex", "m_UseMeshColors", "randomDirection"};
    // Fixes both the names and their order; adding, renaming or moving a serialized field means
    // updating the list.
    EXPECT_EQ(names, expected);

    shape.type = kShapeCircle;
    shape.arc = 45.0f;
    shape.randomDirection = true;
    ShapeModule copy;
    ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(serializetest::WriteBytes(shape), copy).failed);
    EXPECT_EQ(copy.type, kShapeCircle);
    EXPECT_EQ(copy.arc, 45.0f);
    EXPECT_TRUE(copy.randomDirection);

    struct Row
    {
        int version;
        int32_t type;
        bool expectRandom;
    };
    // The old layout has no randomDirection, so the expected value is worked out on reading:
    // version 1 data with a cone base turns it on, while a box of version 1 or a cone base of
    // version 2 leaves it off.
    for (const Row& row : {Row{1, kShapeConeBase, true}, Row{1, kShapeBox, false}, Row{2, kShapeConeBase, false}})
    {
        FirstShapeLayout first;
        // Set before the tree is built and the bytes are written, since both go through Transfer
        // and must agree on the version.
        first.version = row.version;
        first.type = row.type;
        TypeTree firstTree;
        serializetest::BuildTypeTree(first, firstTree);
        ShapeModule read;
        ASSERT_FALSE(serializetest::ReadWithTypeTree(firstTree, serializetest::WriteBytes(first), read).failed);
        EXPECT_EQ(read.randomDirection, row.expectRandom) << row.version << " " << row.type;
        EXPECT_EQ(read.radius, 3.0f);
    }
}

TEST(Particles_ShapeModule, ShapeAnglesTurnAsThePortableSineAndCosine)
{
    // The circle edge's start point is (cos theta, sin theta) of its draw.
    ShapeModule edge;
    edge.type = kShapeCircleEdge;
    ParticleBuffer b;
    SampleShape(edge, b);
    // Uses the seed from SampleShape. The replay works only while the circle edge takes one draw
    // per particle; an extra draw would shift all the later ones.
    ParticleRandom draws(1234);
    for (size_t i = 0; i < b.GetCount(); ++i)
    {
        // A draw of 0.25 gives 0.75 of a turn, about 4.712 radians, and so the point (0, -1). The
        // tolerance below is about one float step at 1, so even a differently rounded angle could
        // fail.
        const float theta = (1.0f - draws.NextFloat()) * 360.0f / 360.0f * (2.0f * 3.1415927f);
        double s = 0.0, c = 0.0;
        PortableSinCos(theta, s, c);
        ASSERT_NEAR(b.position[0][i], static_cast<float>(c), 1.2e-7f) << theta;
        ASSERT_NEAR(b.position[1][i], static_cast<float>(s), 1.2e-7f) << theta;
    }
}
