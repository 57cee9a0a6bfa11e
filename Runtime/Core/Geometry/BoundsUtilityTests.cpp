/*
 * Checks the box, ray and triangle functions against small cases worked out by hand and against
 * random input. The first test pins which comparisons include touching, the second the two corner
 * orders and known transforms. The next two compare the transforms with each other and with the
 * scalar steps, and the last covers rays, segments and triangle area. The random generators have
 * fixed seeds, so a failing index names the same input on the next run.
 */
#include "Runtime/Core/Geometry/BoundsUtility.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
// Centre first, then half-size: BoxAt(2, 0, 0, 1, 1, 1) spans 1 to 3 on x.
AABB BoxAt(float cx, float cy, float cz, float ex, float ey, float ez)
{
    return AABB(Vector3f(cx, cy, cz), Vector3f(ex, ey, ez));
}
}  // namespace

TEST(Geometry_Bounds, OverlapContainmentAndSphereTestsStateWhetherTouchingCounts)
{
    struct Case
    {
        const char* name;
        AABB a, b;
        bool overlap, strict;
    };
    // In the first case the centres are 2 apart and the extents add up to 2, so the inclusive
    // tests say yes and the strict one no. In the second, one separating axis is enough: 2.5
    // against 2 on z.
    const Case cases[] = {
        {"faces touch", BoxAt(0, 0, 0, 1, 1, 1), BoxAt(2, 0, 0, 1, 1, 1), true, false},
        {"apart on z only", BoxAt(0, 0, 0, 1, 1, 1), BoxAt(0, 0, 2.5f, 1, 1, 1), false, false},
        {"overlapping", BoxAt(0, 0, 0, 1, 1, 1), BoxAt(1, 1, 1, 1, 1, 1), true, true},
        {"inside", BoxAt(0, 0, 0, 2, 2, 2), BoxAt(0.5f, 0, 0, 0.1f, 0.1f, 0.1f), true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.overlap, AABBsOverlap(c.a, c.b));
        EXPECT_EQ(c.overlap, AABBsOverlap(c.b, c.a));
        EXPECT_EQ(c.strict, AABBsOverlapStrict(c.a, c.b));
        const MinMaxAABB ma(c.a.GetMin(), c.a.GetMax()), mb(c.b.GetMin(), c.b.GetMax());
        EXPECT_EQ(c.overlap, MinMaxAABBsOverlap(ma, mb));
        // Filled with 9, a value none of these intersections gives, so that a write on a miss
        // would show.
        MinMaxAABB common(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
        EXPECT_EQ(c.overlap, IntersectMinMaxAABBs(ma, mb, common));
        if (!c.overlap)
            EXPECT_EQ(9.0f, common.m_Min.x) << "untouched on a miss";
    }
    MinMaxAABB common;
    ASSERT_TRUE(IntersectMinMaxAABBs(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(2, 2, 2)),
                                     MinMaxAABB(Vector3f(1, -1, 1), Vector3f(3, 1, 5)), common));
    // The larger minimum and the smaller maximum per axis: x runs from max(0, 1) to min(2, 3), y
    // from max(0, -1) to min(2, 1).
    EXPECT_EQ(Vector3f(1, 0, 1), common.m_Min);
    EXPECT_EQ(Vector3f(2, 1, 2), common.m_Max);

    const AABB outer = BoxAt(0, 0, 0, 1, 1, 1);
    EXPECT_TRUE(AABBContains(outer, outer));
    // Spans 0 to 1 on x and so shares the outer face at 1; the next box, with extent 0.6, reaches
    // 1.1 and sticks out.
    EXPECT_TRUE(AABBContains(BoxAt(0.5f, 0, 0, 0.5f, 1, 1), outer));
    EXPECT_FALSE(AABBContains(BoxAt(0.5f, 0, 0, 0.6f, 1, 1), outer));
    EXPECT_FALSE(AABBContains(outer, BoxAt(0.5f, 0, 0, 0.5f, 1, 1)));

    struct SphereCase
    {
        float sphere[4];
        float sqrDistance;
        bool hits;
    };
    // The box's face is at x = 1, so a centre at 3 is 2 away: 4 < 2 * 2 fails, while 4 < 2.001 *
    // 2.001 holds.
    const SphereCase spheres[] = {
        {{3, 0, 0, 2}, 4, false},      // touches the face
        {{3, 0, 0, 2.001f}, 4, true},  // reaches into it
        {{0.5f, 0, 0, 0.01f}, 0, true},
        {{0.5f, 0, 0, 0}, 0, false},   // centre inside, radius 0
        {{-2, 3, 0, 1}, 5, false},     // beyond an edge: 1 + 4
    };
    for (const SphereCase& s : spheres)
    {
        EXPECT_EQ(s.sqrDistance, SqrDistancePointAABB(Vector3f(s.sphere[0], s.sphere[1], s.sphere[2]), outer));
        EXPECT_EQ(s.hits, SphereIntersectsAABB(outer, s.sphere)) << s.sphere[0] << " r " << s.sphere[3];
    }
}

TEST(Geometry_Bounds, CornerOrdersAndTransformedBounds)
{
    Vector3f corners[8];
    // Centre equals extent, so the low corner is the origin and an index reads off as bits: corner
    // 4 has just the z bit set and moves on z alone.
    GetAABBCorners(BoxAt(1, 2, 3, 1, 2, 3), corners);
    EXPECT_EQ(Vector3f(0, 0, 0), corners[0]);
    EXPECT_EQ(Vector3f(2, 0, 0), corners[1]);
    EXPECT_EQ(Vector3f(0, 4, 0), corners[2]);
    EXPECT_EQ(Vector3f(0, 0, 6), corners[4]);
    EXPECT_EQ(Vector3f(2, 4, 6), corners[7]);
    GetMinMaxAABBCorners(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 2, 3)), corners);
    const Vector3f ring[8] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 3}, {1, 0, 3}, {1, 2, 3}, {0, 2, 3}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ring[i], corners[i]) << i;

    // A unit cube turned 45 degrees about z.
    Matrix4x4f turned;
    // The turn brings the cube's half diagonal onto x and y: sqrt(0.5 * 0.5 + 0.5 * 0.5) = 0.7071.
    // The z extent is left alone.
    turned.SetTR(Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f::zAxis, 3.14159265358979f / 4));
    const AABB cube = BoxAt(0, 0, 0, 0.5f, 0.5f, 0.5f);
    AABB fast, exact;
    TransformBounds(cube, turned, fast);
    TransformBoundsByCorners(cube, turned, exact);
    for (const AABB& box : {fast, exact})
    {
        EXPECT_NEAR(std::sqrt(2.0f) * 0.5f, box.m_Extent.x, 1e-6f);
        EXPECT_NEAR(std::sqrt(2.0f) * 0.5f, box.m_Extent.y, 1e-6f);
        EXPECT_NEAR(0.5f, box.m_Extent.z, 1e-6f);
        EXPECT_NEAR(0.0f, box.m_Center.x, 1e-6f);
    }
    // Translation and a negative scale: identical results, extents positive.
    Matrix4x4f scaled;
    scaled.SetScale(Vector3f(-2, 3, 1));
    // Expected to leave the scale in place: the centre becomes (-2 + 5, 3 + 6, 1 + 7) = (3, 9, 8).
    scaled.SetPosition(Vector3f(5, 6, 7));
    const AABB box = BoxAt(1, 1, 1, 1, 2, 3);
    TransformBounds(box, scaled, fast);
    TransformBoundsByCorners(box, scaled, exact);
    EXPECT_EQ(fast, exact);
    EXPECT_EQ(AABB(Vector3f(3, 9, 8), Vector3f(2, 6, 3)), fast);
    MinMaxAABB moved;
    // The box spans 0 to 2 on x, which -2 * x + 5 maps to 5 and 1, so the negative scale swaps
    // which corner gives the minimum.
    TransformMinMaxBoxByCorners(MinMaxAABB(box.GetMin(), box.GetMax()), scaled, moved);
    EXPECT_EQ(Vector3f(1, 3, 5), moved.m_Min);
    EXPECT_EQ(Vector3f(5, 15, 11), moved.m_Max);
}

TEST(Geometry_Bounds, FastTransformContainsTheExactOneForRandomMatrices)
{
    std::mt19937 random(63);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    for (int i = 0; i < 2000; ++i)
    {
        Matrix4x4f m;
        m.SetIdentity();
        // The last row stays that of the identity, because the corner transforms hold for affine
        // matrices.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                m.Get(r, c) = value(random);
        const AABB box = BoxAt(value(random), value(random), value(random), std::fabs(value(random)),
                               std::fabs(value(random)), std::fabs(value(random)));
        AABB fast, exact;
        TransformBounds(box, m, fast);
        TransformBoundsByCorners(box, m, exact);
        for (int axis = 0; axis < 3; ++axis)
        {
            // Rounding error grows with the size of the numbers, and so does the allowance: centre
            // 10 and extent 9 give 0.0001 * 20 = 0.002.
            const float slack = 1e-4f * (1.0f + std::fabs(exact.m_Center[axis]) + exact.m_Extent[axis]);
            // One-sided: the fast box may be larger than the exact one but must not cut into it.
            EXPECT_LE(fast.m_Center[axis] - fast.m_Extent[axis], exact.m_Center[axis] - exact.m_Extent[axis] + slack);
            EXPECT_GE(fast.m_Center[axis] + fast.m_Extent[axis], exact.m_Center[axis] + exact.m_Extent[axis] - slack);
        }
    }
}

// The corner bounds are those of the corners put through MultiplyPoint3 and
// gathered with Encapsulate, bit for bit: stored bounds and culling answers
// do not depend on how the corners are computed.
TEST(Geometry_Bounds, CornerBoundsEqualTheScalarCornersBitForBit)
{
    std::mt19937 random(91);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 4000; ++i)
    {
        Matrix4x4f m;
        m.SetIdentity();
        // Every seventh matrix has a zero diagonal in these rows, and the divisor runs from 1 to
        // 13 to vary the magnitudes.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                m.Get(r, c) = i % 7 == 0 && c == r ? 0.0f : value(random) / (1.0f + float(i % 13));
        // A NaN in this row spoils y for all eight corners, so neither path takes a y value and
        // the results hold NaN and infinity, which must agree too.
        if (i % 50 == 1)
            m.Get(1, 2) = nan;
        if (i % 50 == 2)
            m.Get(0, 3) = -0.0f;
        AABB box = BoxAt(value(random), value(random), i % 5 == 0 ? 0.0f : value(random), std::fabs(value(random)),
                         std::fabs(value(random)), i % 3 == 0 ? 0.0f : std::fabs(value(random)));
        if (i % 50 == 3)
            box.m_Extent.y = nan;
        Vector3f corners[8];
        GetAABBCorners(box, corners);
        MinMaxAABB scalar;
        for (const Vector3f& corner : corners)
            scalar.Encapsulate(m.MultiplyPoint3(corner));
        // Written with the same operand order as the function under test, so that rounding cannot
        // differ.
        const Vector3f center = (scalar.m_Max + scalar.m_Min) * 0.5f;
        const Vector3f extent = (scalar.m_Max - scalar.m_Min) * 0.5f;
        AABB exact;
        TransformBoundsByCorners(box, m, exact);
        // Bytes are compared because == would call 0 and -0 equal and a NaN unequal to itself.
        EXPECT_EQ(0, std::memcmp(&center, &exact.m_Center, sizeof(center))) << i;
        EXPECT_EQ(0, std::memcmp(&extent, &exact.m_Extent, sizeof(extent))) << i;
    }
}

TEST(Geometry_Bounds, RaysSegmentsAndTriangles)
{
    const Plane floor{Vector3f(0, 1, 0), -1};  // y = 1
    float t = -7.0f;
    EXPECT_FALSE(IntersectRayPlane(Ray{Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, floor, t));
    EXPECT_EQ(-7.0f, t) << "a parallel ray writes nothing";
    EXPECT_TRUE(IntersectRayPlane(Ray{Vector3f(0, 0, 0), Vector3f(0, 2, 0)}, floor, t));
    // The direction is 2 long, so the plane 1 unit up is reached at half a direction.
    EXPECT_EQ(0.5f, t);
    EXPECT_FALSE(IntersectRayPlane(Ray{Vector3f(0, 1, 0), Vector3f(0, 1, 0)}, floor, t)) << "t = 0 misses";
    EXPECT_EQ(0.0f, t);
    // The product with the normal is 1e-7, under the 1e-6 limit, so the ray counts as parallel
    // although it would meet the plane far out.
    EXPECT_FALSE(IntersectRayPlane(Ray{Vector3f(0, 0, 0), Vector3f(1, 1e-7f, 0)}, floor, t));

    Vector3f point;
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(0, 1, 0), floor, point));
    EXPECT_EQ(Vector3f(0, 1, 0), point) << "an end on the plane hits";
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(3, 3, 0), floor, point));
    // Ends at 0.99, so the plane lies at t = 1 / 0.99, just past 1. The segment after it lies in
    // the plane and misses as parallel.
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(0, 0.99f, 0), floor, point));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(5, 1, 0), floor, point));

    // With this triangle u is the hit's x and v its y, so the cases read off directly: (0.75,
    // 0.75) sums to 1.5 and misses, (0.5, 0.5) sums to 1 and hits.
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case
    {
        const char* name;
        Ray ray;
        bool hits;
        float t;
    };
    const Case cases[] = {
        {"through the middle", {Vector3f(0.25f, 0.25f, -2), Vector3f(0, 0, 1)}, true, 2},
        {"from behind", {Vector3f(0.25f, 0.25f, 2), Vector3f(0, 0, -1)}, true, 2},
        {"on the edge u + v = 1", {Vector3f(0.5f, 0.5f, -1), Vector3f(0, 0, 1)}, true, 1},
        {"starting on the triangle", {Vector3f(0.2f, 0.2f, 0), Vector3f(0, 0, 1)}, true, 0},
        {"beside it", {Vector3f(0.75f, 0.75f, -1), Vector3f(0, 0, 1)}, false, 0},
        {"pointing away", {Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, 1)}, false, 0},
        {"in its plane", {Vector3f(-1, 0.25f, 0), Vector3f(1, 0, 0)}, false, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        float hit = -1.0f;
        EXPECT_EQ(k.hits, IntersectRayTriangle(k.ray, a, b, c, hit));
        // Swapping b and c turns the sign of the determinant, which must not change the answer.
        EXPECT_EQ(k.hits, IntersectRayTriangle(k.ray, a, c, b)) << "the other winding";
        if (k.hits)
            EXPECT_FLOAT_EQ(k.t, hit);
    }
    EXPECT_EQ(0.5f, TriangleArea(a, b, c));
    EXPECT_EQ(2.0f, TriangleArea(Vector3f(0, 0, 0), Vector3f(0, 0, 2), Vector3f(0, 2, 0)));
}
