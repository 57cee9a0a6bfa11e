/*
 * Checks the culling and shadow-focus functions, mostly against answers that can be worked out by
 * hand from small shapes around the origin. One test draws random planes and boxes instead and
 * takes the plain plane tests as the reference for the four-wide ones. Within a test, plane
 * groups, output polygons, cap counts and point lists are reused from call to call, so the order
 * of statements matters: a check reads what the latest call left behind, and appended lists are
 * emptied before their counts are checked again.
 */
#include "Runtime/Core/Geometry/CullingGeometry.h"

#include "Runtime/Core/Math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// The front side is where dot(n, p) + d >= 0, so the plane x >= 1 is written with d = -1.
Plane PlaneOf(float nx, float ny, float nz, float d) { return Plane{Vector3f(nx, ny, nz), d}; }

// A unit cube slice around the origin in the order of frustum corners.
void CubeSliceCorners(float half, Vector3f corners[8])
{
    // Entry i + 4 is entry i moved from z = -1 to z = +1; slices are interpolated along these four
    // pairs.
    const float cube[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                              {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i)
        corners[i] = Vector3f(cube[i][0], cube[i][1], cube[i][2]) * half;
}
}  // namespace

TEST(Geometry_Culling, PlaneTestsMasksAndTheFourWideLayout)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // x >= 1 (the box's most positive corner lies on it), x >= 1.5, x <= -2.
    const Plane touching = PlaneOf(1, 0, 0, -1);
    // The most positive corner has x = 1, and 1 - 1.5 = -0.5 puts even that corner behind.
    const Plane beyond = PlaneOf(1, 0, 0, -1.5f);
    // The normal points to -x, so the corner to test is the one at x = -1: 1 - 2 = -1, outside.
    const Plane behind = PlaneOf(-1, 0, 0, -2);
    EXPECT_TRUE(IntersectAABBPlanes(box, &touching, 1)) << "touching from behind is inside";
    EXPECT_FALSE(IntersectAABBPlanes(box, &beyond, 1));
    EXPECT_TRUE(IntersectAABBPlanes(box, nullptr, 0));

    const Plane set[3] = {touching, touching, beyond};
    EXPECT_TRUE(IntersectAABBPlaneMask(box, nullptr, 0)) << "reads no plane";
    EXPECT_TRUE(IntersectAABBPlaneMask(box, set, 0b011));
    EXPECT_FALSE(IntersectAABBPlaneMask(box, set, 0b100));
    const Plane only3[3] = {beyond, beyond, touching};
    EXPECT_TRUE(IntersectAABBPlaneMask(box, only3, 0b100)) << "only the third plane";

    // The only rejecting plane comes last, so a loop that stopped after five planes would answer
    // true.
    const Plane six[6] = {touching, touching, touching, touching, touching, behind};
    EXPECT_FALSE(IntersectAABBFrustum(box, six));

    OptimizedPlaneGroup groups[2];
    // Planes 4 and 5 fill slots 0 and 1 of the second group; slots 2 and 3 repeat plane 5. A copy
    // of a real plane cannot change the answer.
    EXPECT_EQ(8, PrepareOptimizedPlanes(six, 6, groups));
    EXPECT_EQ(behind.distance, groups[1].d[3]) << "the last plane repeats";
    EXPECT_EQ(behind.normal.x, groups[1].x[2]);
    EXPECT_FALSE(IntersectAABBOptimizedPlanes(box, groups, 8));
    // Overwrites the first group with four copies of x >= 1. The sphere checks further down rely
    // on this content.
    EXPECT_EQ(4, PrepareOptimizedPlanes(&touching, 1, groups));
    EXPECT_TRUE(IntersectAABBOptimizedPlanes(box, groups, 4));

    // The centre is 0.2 in front of x >= 1.
    const float inside[4] = {1.2f, 0, 0, 0.5f};
    const float outside[4] = {0.4f, 0, 0, 0.5f};  // 0.6 behind x >= 1
    EXPECT_TRUE(IntersectSphereOptimizedPlanes(inside, groups, 4));
    EXPECT_FALSE(IntersectSphereOptimizedPlanes(outside, groups, 4));

    // Distance outside: the negative distance nearest zero, negated.
    const Plane around[3] = {PlaneOf(1, 0, 0, 0), PlaneOf(0, 1, 0, 0), PlaneOf(0, 0, 1, 5)};
    // The distances are -3, -1 and 5. Of the two negative ones -1 is nearer zero, which gives 1,
    // not the deepest value 3.
    EXPECT_EQ(1.0f, DistanceOutsidePlanes(Vector3f(-3, -1, 0), around, 3));
    EXPECT_EQ(0.0f, DistanceOutsidePlanes(Vector3f(1, 1, 0), around, 3));
    EXPECT_EQ(0.0f, DistanceOutsidePlanes(Vector3f(-3, -1, 0), around, 0));
}

TEST(Geometry_Culling, FourWideTestsAnswerAsThePlainTestsForRandomPlanes)
{
    std::mt19937 random(1063);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    // Counts from 1 to 11 cover every remainder modulo 4, so full and partly padded last groups
    // both occur; 11 pads to 12, the most that three groups hold.
    std::uniform_int_distribution<int> planeCount(1, 11);
    for (int round = 0; round < 3000; ++round)
    {
        Plane planes[12];
        const int count = planeCount(random);
        for (int i = 0; i < count; ++i)
            planes[i] = PlaneOf(value(random), value(random), value(random), value(random));
        OptimizedPlaneGroup groups[3];
        const int padded = PrepareOptimizedPlanes(planes, count, groups);
        ASSERT_EQ((count + 3) / 4 * 4, padded);
        // Extents are made non-negative because the test of the most positive corner depends on
        // it.
        const AABB box(Vector3f(value(random), value(random), value(random)),
                       Vector3f(std::fabs(value(random)), std::fabs(value(random)), 0.25f));
        EXPECT_EQ(IntersectAABBPlanes(box, planes, count), IntersectAABBOptimizedPlanes(box, groups, padded));
        const float sphere[4] = {box.m_Center.x, box.m_Center.y, box.m_Center.z, box.m_Extent.x};
        bool plain = true;
        // Uses the same strict comparison as the four-wide test, so a sphere that exactly touches
        // a plane counts as inside.
        for (int i = 0; i < count; ++i)
            plain &= !(planes[i].GetDistanceToPoint(box.m_Center) < -sphere[3]);
        EXPECT_EQ(plain, IntersectSphereOptimizedPlanes(sphere, groups, padded));
    }
}

TEST(Geometry_Culling, TransformedBoxAgainstASphere)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Matrix4x4f uniform;
    uniform.SetScale(Vector3f(2, 2, 2));
    uniform.SetPosition(Vector3f(10, 0, 0));
    // The unscaled case below uses this matrix too: with kind 0 the box counts as reaching only x
    // = 1, though the matrix stretches it to 4. The kind passed in decides, not the matrix.
    Matrix4x4f stretched;
    stretched.SetScale(Vector3f(4, 1, 1));
    Matrix4x4f skewed;
    skewed.SetIdentity();
    skewed.Get(0, 1) = 1.0f;  // y axis leans along x: (1, 1, 0)
    struct Case
    {
        const char* name;
        const Matrix4x4f* matrix;
        uint32_t kind;
        float sphere[4];
        bool hits;
    };
    // The uniform box spans x = 8 to 12: a sphere at 13 reaches it with radius 1.1 (11.9) but not
    // with 0.9 (12.1). The stretched box ends at x = 4 and y = 1, so 5 - 1.1 = 3.9 hits while 2.5
    // - 1.4 = 1.1 misses.
    const Case cases[] = {
        {"uniform, reaching the scaled box", &uniform, kTransformUniformScale, {13, 0, 0, 1.1f}, true},
        {"uniform, just short", &uniform, kTransformUniformScale, {13, 0, 0, 0.9f}, false},
        {"unscaled", &stretched, 0, {3, 0, 0, 1.5f}, false},
        {"non-uniform along the long axis", &stretched, kTransformNonUniformScale, {5, 0, 0, 1.1f}, true},
        {"non-uniform beside the short axis", &stretched, kTransformNonUniformScale, {0, 2.5f, 0, 1.4f}, false},
        {"non-uniform, centre within reach", &stretched, kTransformNonUniformScale, {0.5f, 0, 0, 1}, true},
        {"skewed, inside the slab", &skewed, kTransformNonUniformScale, {2.5f, 1.2f, 0, 0.5f}, true},
        {"skewed, beyond the slab", &skewed, kTransformNonUniformScale, {0, 0, 3, 1.5f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hits, IntersectTransformedAABBSphere(box, *c.matrix, c.kind, c.sphere)) << c.name;
}

TEST(Geometry_Culling, FrustumCornersSlicesAndSpheres)
{
    Matrix4x4f projection;
    // With 90 degrees and aspect 1, half the width equals the depth: 1 at the near plane, 3 at the
    // far one. The view looks along -z, hence the negative z values.
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 3.0f);
    Matrix4x4f inverse = projection;
    ASSERT_TRUE(inverse.Invert_Full());
    Vector3f corners[8];
    GetFrustumCorners(inverse, corners);
    EXPECT_NEAR(-1.0f, corners[0].x, 1e-4f);
    EXPECT_NEAR(-1.0f, corners[0].z, 1e-4f);
    EXPECT_NEAR(3.0f, corners[6].x, 1e-4f);
    EXPECT_NEAR(-3.0f, corners[6].z, 1e-4f);

    Matrix4x4f flat;
    flat.SetZero();  // w = 0 everywhere
    GetFrustumCorners(flat, corners);
    for (const Vector3f& corner : corners)
        EXPECT_EQ(Vector3f(0, 0, 0), corner);

    Vector3f cube[8], slice[8];
    CubeSliceCorners(1.0f, cube);
    // The way from near to far is 2 long, so the fractions 0.25 and 0.5 land on z = -0.5 and z =
    // 0.
    GetFrustumSliceCorners(cube, 0.25f, 0.5f, slice);
    EXPECT_EQ(Vector3f(-1, -1, -0.5f), slice[0]);
    EXPECT_EQ(Vector3f(1, 1, 0), slice[6]);

    Vector3f center;
    float radius = 0.0f;
    // Far face larger than the near one: its diagonal's midpoint holds all.
    Vector3f wedge[8] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-4, -4, 1}, {4, -4, 1}, {4, 4, 1}, {-4, 4, 1}};
    // The far diagonal gives a radius of about 5.66 around (0, 0, 1), while the near corners are
    // only about 1.73 away.
    GetFrustumSliceBoundingSphere(wedge, center, radius);
    EXPECT_EQ(Vector3f(0, 0, 1), center);
    EXPECT_FLOAT_EQ(4.0f * std::sqrt(2.0f), radius);
    // A cube needs the circumsphere of four corners.
    GetFrustumSliceBoundingSphere(cube, center, radius);
    // The far diagonal's sphere would have radius 1.41 around (0, 0, 1), but the near corners lie
    // 2.45 from there, so it cannot be used.
    EXPECT_NEAR(0.0f, Magnitude(center), 1e-5f);
    EXPECT_NEAR(std::sqrt(3.0f), radius, 1e-5f);

    const Vector3f coplanar[4] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}};
    CircumsphereOfFourPoints(coplanar, center, radius);
    EXPECT_EQ(Vector3f(1, 1, 0), center);
    EXPECT_FLOAT_EQ(std::sqrt(2.0f), radius);
}

TEST(Geometry_Culling, PolygonClippingProjectionAndSpotPyramids)
{
    const Plane upper = PlaneOf(0, 1, 0, 0);  // keep y >= 0
    Vector3f out[8], cap[8];
    uint8_t count = 0;
    int capCount = 0;

    // Only the first vertex is kept, and both edges that meet in it cross the plane at that same
    // point. The result is therefore three equal vertices, which are not merged.
    const Vector3f onPlane[3] = {{0, 0, 0}, {1, -1, 0}, {-1, -1, 0}};
    EXPECT_TRUE(ClipPolygonByPlane(3, onPlane, upper, count, out, 8, capCount, cap, 8));
    ASSERT_EQ(3, count);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Vector3f(0, 0, 0), out[i]);

    const Vector3f square[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // The function appends to the cap list, so the caller has to reset the count before an
    // independent clip.
    capCount = 0;
    EXPECT_TRUE(ClipPolygonByPlane(4, square, upper, count, out, 8, capCount, cap, 8));
    EXPECT_EQ(4, count);
    EXPECT_EQ(2, capCount);
    // Crossings follow the edge order: the right edge going up, then the left edge going down.
    EXPECT_EQ(Vector3f(1, 0, 0), cap[0]);
    EXPECT_EQ(Vector3f(-1, 0, 0), cap[1]);
    // Limits are kept: two output slots, one cap slot.
    capCount = 0;
    EXPECT_TRUE(ClipPolygonByPlane(4, square, upper, count, out, 2, capCount, cap, 1));
    // A truncated result still returns true, so the return value does not tell whether the
    // capacity was enough.
    EXPECT_EQ(2, count);
    EXPECT_EQ(1, capCount);
    // Two vertices form no polygon; the count left at 2 by the previous call is reset to 0.
    EXPECT_FALSE(ClipPolygonByPlane(2, square, upper, count, out, 8, capCount, cap, 8));
    EXPECT_EQ(0, count);
    const Vector3f below[3] = {{0, -1, 0}, {1, -2, 0}, {-1, -2, 0}};
    EXPECT_FALSE(ClipPolygonByPlane(3, below, upper, count, out, 8, capCount, cap, 8));

    // The upper half of a square at z = 0.5, projected by a scale of 4 in
    // x: x clamps to [-1, 1], z does not.
    Matrix4x4f scale;
    scale.SetScale(Vector3f(4, 1, 3));
    const uint8_t counts[1] = {4};
    // The box has to start empty, because the projection only extends it: a box already holding
    // the origin would give a minimum z of 0 instead of 1.5.
    MinMaxAABB rect;
    const Vector3f near[4] = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}, {-1, 1, 0.5f}};
    ProjectClippedPolygons(near, counts, 1, upper, scale, rect);
    EXPECT_EQ(Vector3f(-1, 0, 1.5f), rect.m_Min);
    EXPECT_EQ(Vector3f(1, 1, 1.5f), rect.m_Max);

    Matrix4x4f light;
    light.SetScale(Vector3f(2, 1, 1));
    light.SetPosition(Vector3f(0, 5, 0));
    Vector3f pyramid[5];
    // The half size is 4 / 2 = 2. The x axis has length 2, so x moves by 4, while y moves by 2
    // around the apex height 5, giving 3 and 7.
    GetSpotLightPyramidPoints(light, 4.0f, 2.0f, pyramid);
    EXPECT_EQ(Vector3f(0, 5, 0), pyramid[0]);
    EXPECT_EQ(Vector3f(-4, 3, 4), pyramid[1]) << "axes are not normalised";
    EXPECT_EQ(Vector3f(4, 7, 4), pyramid[3]);
}

TEST(Geometry_Culling, ShadowFocusPointsClipTheSliceToTheSceneAndFollowRaysToTheLight)
{
    Vector3f slice[8];
    CubeSliceCorners(1.0f, slice);
    dynamic_array<Vector3f> points;

    // Outside the scene box: nothing.
    CalculateShadowFocusPoints(slice, Vector3f(0, -1, 0), MinMaxAABB(Vector3f(5, 5, 5), Vector3f(6, 6, 6)), points);
    EXPECT_EQ(0u, points.size());

    // Inside: the 24 quad vertices, each followed by its exit point. Light
    // straight down (the z and x slabs are parallel): exits at y = 10.
    const MinMaxAABB scene(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    CalculateShadowFocusPoints(slice, Vector3f(0, -1, 0), scene, points);
    // Six faces of four vertices give 24 points, and each is stored with its exit point. Corners
    // shared by faces are not merged.
    ASSERT_EQ(48u, points.size());
    for (size_t i = 0; i < points.size(); i += 2)
    {
        // Even entries are slice points and odd ones their exits. The ray runs along y alone, so x
        // and z must match exactly.
        EXPECT_EQ(points[i].x, points[i + 1].x);
        EXPECT_EQ(10.0f, points[i + 1].y);
        EXPECT_EQ(points[i].z, points[i + 1].z);
    }

    // A slice half inside: every point lies in the box, and every kept point
    // has its exit point on the box's surface.
    points.clear();
    // The box starts at x = 0 and cuts the slice, which spans -1 to 1, through the middle.
    const MinMaxAABB half(Vector3f(0, -10, -10), Vector3f(10, 10, 10));
    const Vector3f diagonal = Normalize(Vector3f(-1, -2, -0.5f));
    CalculateShadowFocusPoints(slice, diagonal, half, points);
    // Without this check an empty list would pass the loop below unnoticed.
    ASSERT_FALSE(points.empty());
    for (const Vector3f& p : points)
    {
        // The tolerances absorb rounding from clipping and from following the slanted ray.
        EXPECT_GE(p.x, -1e-5f);
        EXPECT_LE(p.y, 10.0f + 1e-4f);
    }
    // A light direction with a component within 1e-10 counts as parallel.
    points.clear();
    CalculateShadowFocusPoints(slice, Vector3f(1e-11f, -1, 0), scene, points);
    EXPECT_EQ(48u, points.size());
}
