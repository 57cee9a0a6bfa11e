/*
 * Computes corners, transformed bounds, overlaps, distances and ray hits for boxes, planes and
 * triangles from the arguments alone. The corner-based transforms follow the two corner orders,
 * and the sphere test builds on the point distance. Comparisons are written so that touching and
 * NaN input fall on a definite side, and turning one around changes answers. Planes hold the
 * points p with dot(normal, p) + distance = 0, and ray results are measured in lengths of the
 * ray's direction, which need not be a unit vector.
 */
#include "Runtime/Core/Geometry/BoundsUtility.h"

#include <cmath>
#include <limits>

#include <xmmintrin.h>

#include "Runtime/Core/Math/Matrix4x4.h"

void GetAABBCorners(const AABB& box, Vector3f corners[8])
{
    const Vector3f lo = box.m_Center - box.m_Extent;
    const Vector3f hi = box.m_Center + box.m_Extent;
    for (int i = 0; i < 8; ++i)
        corners[i] = Vector3f((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
}

// Corners 2 and 3, and 6 and 7, are swapped against GetAABBCorners, so index-based code cannot
// move from one order to the other unchanged.
void GetMinMaxAABBCorners(const MinMaxAABB& box, Vector3f corners[8])
{
    const Vector3f& a = box.m_Min;
    const Vector3f& b = box.m_Max;
    corners[0] = Vector3f(a.x, a.y, a.z);
    corners[1] = Vector3f(b.x, a.y, a.z);
    corners[2] = Vector3f(b.x, b.y, a.z);
    corners[3] = Vector3f(a.x, b.y, a.z);
    corners[4] = Vector3f(a.x, a.y, b.z);
    corners[5] = Vector3f(b.x, a.y, b.z);
    corners[6] = Vector3f(b.x, b.y, b.z);
    corners[7] = Vector3f(a.x, b.y, b.z);
}

// Centre and extent are finished before out is written, so out may be the same object as box.
// Absolute values keep the extent positive under mirroring: a scale of (-2, 3, 1) turns extent (1,
// 2, 3) into (2, 6, 3).
void TransformBounds(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    const Vector3f center = m.MultiplyPoint3(box.m_Center);
    const Vector3f& e = box.m_Extent;
    Vector3f extent;
    for (int r = 0; r < 3; ++r)
        extent[r] = std::fabs(m.Get(r, 0) * e.x) + std::fabs(m.Get(r, 1) * e.y) + std::fabs(m.Get(r, 2) * e.z);
    out.m_Center = center;
    out.m_Extent = extent;
}

void TransformBoundsByCorners(const AABB& box, const Matrix4x4f& matrix, AABB& out)
{
    // The corners of GetAABBCorners, each through MultiplyPoint3, four lanes
    // at a time: the same products and sums in the same order, and minimum
    // and maximum taken as Encapsulate takes them (a NaN never wins), so the
    // box is the one the scalar steps give, bit for bit.
    const Vector3f lo = box.m_Center - box.m_Extent;
    const Vector3f hi = box.m_Center + box.m_Extent;
    const float* m = matrix.GetPtr();
    const __m128 column0 = _mm_setr_ps(m[0], m[1], m[2], 0.0f);
    const __m128 column1 = _mm_setr_ps(m[4], m[5], m[6], 0.0f);
    const __m128 column2 = _mm_setr_ps(m[8], m[9], m[10], 0.0f);
    const __m128 column3 = _mm_setr_ps(m[12], m[13], m[14], 0.0f);
    // Six products cover all eight corners, since a corner picks the low or the high one per axis;
    // i = 5 below adds xs[1], ys[0] and zs[1].
    const __m128 xs[2] = {_mm_mul_ps(column0, _mm_set1_ps(lo.x)), _mm_mul_ps(column0, _mm_set1_ps(hi.x))};
    const __m128 ys[2] = {_mm_mul_ps(column1, _mm_set1_ps(lo.y)), _mm_mul_ps(column1, _mm_set1_ps(hi.y))};
    const __m128 zs[2] = {_mm_mul_ps(column2, _mm_set1_ps(lo.z)), _mm_mul_ps(column2, _mm_set1_ps(hi.z))};
    __m128 low = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 high = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    for (int i = 0; i < 8; ++i)
    {
        const __m128 p = _mm_add_ps(_mm_add_ps(_mm_add_ps(xs[i & 1], ys[(i >> 1) & 1]), zs[(i >> 2) & 1]), column3);
        // The operand order matters: these instructions return the second operand when either is
        // NaN, so p has to come first for a NaN to leave the running bound as it was.
        low = _mm_min_ps(p, low);
        high = _mm_max_ps(p, high);
    }
    alignas(16) float lowValues[4];
    alignas(16) float highValues[4];
    _mm_store_ps(lowValues, low);
    _mm_store_ps(highValues, high);
    const Vector3f boundsMin(lowValues[0], lowValues[1], lowValues[2]);
    const Vector3f boundsMax(highValues[0], highValues[1], highValues[2]);
    // When every corner is NaN on an axis the bounds are still +infinity and -infinity here, which
    // gives a NaN centre and an extent of -infinity on that axis.
    out.m_Center = (boundsMax + boundsMin) * 0.5f;
    out.m_Extent = (boundsMax - boundsMin) * 0.5f;
}

void TransformMinMaxBoxByCorners(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& out)
{
    // The corners are copied out before Init, so out may be the same object as box.
    Vector3f corners[8];
    GetMinMaxAABBCorners(box, corners);
    out.Init();
    for (const Vector3f& corner : corners)
        out.Encapsulate(matrix.MultiplyPoint3(corner));
}

bool AABBsOverlap(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        // With centres 0 and 2 and extents of 1, the distance 2 equals the sum 2, which counts as
        // overlap. The negated form makes a NaN report no overlap.
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    }
    return true;
}

bool AABBsOverlapStrict(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    }
    return true;
}

bool MinMaxAABBsOverlap(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        // Unlike in the centre and extent form, a NaN bound fails both comparisons and does not
        // separate the boxes.
        if (a.m_Min[i] > b.m_Max[i] || a.m_Max[i] < b.m_Min[i])
            return false;
    }
    return true;
}

bool IntersectMinMaxAABBs(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!MinMaxAABBsOverlap(a, b))
        return false;
    // Boxes that merely touch pass the test above and give a result of zero thickness on that
    // axis.
    out.m_Min = max(a.m_Min, b.m_Min);
    out.m_Max = min(a.m_Max, b.m_Max);
    return true;
}

bool AABBContains(const AABB& inner, const AABB& outer)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(inner.m_Center[i] - inner.m_Extent[i] >= outer.m_Center[i] - outer.m_Extent[i]) ||
            !(inner.m_Center[i] + inner.m_Extent[i] <= outer.m_Center[i] + outer.m_Extent[i]))
            return false;
    }
    return true;
}

float SqrDistancePointAABB(const Vector3f& point, const AABB& box)
{
    // An axis adds something where the point lies beyond the box's slab. For the point (-2, 3, 0)
    // and a box of extent 1 at the origin that is 1 + 4 + 0 = 5; inside the box the sum is 0.
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = point[i] - box.m_Center[i];
        const float e = box.m_Extent[i];
        if (d < -e)
            sum += (d + e) * (d + e);
        else if (d > e)
            sum += (d - e) * (d - e);
    }
    return sum;
}

bool SphereIntersectsAABB(const AABB& box, const float sphere[4])
{
    // Strict, so a radius of 0 hits nothing, even with the centre inside the box.
    return SqrDistancePointAABB(Vector3f(sphere[0], sphere[1], sphere[2]), box) < sphere[3] * sphere[3];
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t)
{
    const float denominator = Dot(plane.normal, ray.direction);
    if (std::fabs(denominator) <= 1e-6f)
        return false;
    t = (-Dot(plane.normal, ray.origin) - plane.distance) / denominator;
    return t > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& point)
{
    const Vector3f d = p1 - p0;
    // The cut-off applies to the raw product, so a segment whose distance to the plane changes by
    // no more than 1e-6 counts as parallel at any angle.
    const float denominator = Dot(plane.normal, d);
    if (std::fabs(denominator) <= 1e-6f)
        return false;
    const float t = (-Dot(plane.normal, p0) - plane.distance) / denominator;
    if (t < 0.0f || t > 1.0f)
        return false;
    point = p0 + d * t;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t)
{
    // Solves for the hit as a + u * e1 + v * e2, u and v being the weights of b and c. det is near
    // zero for a ray parallel to the triangle and for a triangle without area. Its sign flips with
    // the winding, and dividing by it makes both windings give the same answer. t stays unwritten
    // on a miss.
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f p = Cross(ray.direction, e2);
    const float det = Dot(e1, p);
    if (std::fabs(det) < 1e-6f)
        return false;
    const Vector3f s = ray.origin - a;
    const float u = Dot(s, p) / det;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(s, e1);
    const float v = Dot(ray.direction, q) / det;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float hit = Dot(e2, q) / det;
    if (hit < 0.0f)
        return false;
    t = hit;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float t;
    return IntersectRayTriangle(ray, a, b, c, t);
}

float TriangleArea(const Vector3f& p, const Vector3f& q, const Vector3f& r)
{
    return 0.5f * Magnitude(Cross(q - p, r - p));
}
