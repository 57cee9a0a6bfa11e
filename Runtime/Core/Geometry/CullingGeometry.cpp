/*
 * Tests boxes and spheres against planes, derives frustum corners and bounding spheres, clips
 * polygons and gathers points for shadow focusing. The inside of a plane is its half-space of
 * non-negative distance throughout. GetFrustumCorners sets the ring order of the eight corners,
 * and the slice, sphere and shadow functions index into it. ClipPolygonByPlane is the step shared
 * by the two functions that cut polygons. No state is kept between calls.
 */
#include "Runtime/Core/Geometry/CullingGeometry.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
// The plain and the four-wide tests evaluate this same expression in the
// same order, so their answers agree bit for bit.
inline bool OutsideOfPlane(float nx, float ny, float nz, float d, const AABB& box)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    // The sum below is the signed distance of the box's most inward corner, so a box is outside
    // when it lies wholly behind the plane. Normal (1, 0, 0), distance 0, centre -3: extent 2
    // gives -1, outside; extent 3 gives 0, which stays in. Just the sign counts, so the normal
    // need not have unit length.
    const float centerDistance = nx * c.x + ny * c.y + nz * c.z;
    const float reach = std::fabs(nx) * e.x + std::fabs(ny) * e.y + std::fabs(nz) * e.z;
    return centerDistance + d + reach < 0.0f;
}

inline bool OutsideOfPlane(const Plane& p, const AABB& box)
{
    return OutsideOfPlane(p.normal.x, p.normal.y, p.normal.z, p.distance, box);
}

// Column-vector product with the full matrix: (x, y, z, w).
inline void Transform4(const Matrix4x4f& m, const Vector3f& p, float out[4])
{
    for (int r = 0; r < 4; ++r)
        out[r] = m.Get(r, 0) * p.x + m.Get(r, 1) * p.y + m.Get(r, 2) * p.z + m.Get(r, 3);
}

// Perspective divide. A w within 1e-7 of zero yields the origin instead of a division; a negative
// w is divided like a positive one.
inline Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    float v[4];
    Transform4(m, p, v);
    if (std::fabs(v[3]) > 1e-7f)
        return Vector3f(v[0] / v[3], v[1] / v[3], v[2] / v[3]);
    return Vector3f(0.0f, 0.0f, 0.0f);
}

float Det3(float a, float b, float c, float d, float e, float f, float g, float h, float i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Determinant of a 4 x 4 matrix given by rows.
float Det4(const float m[4][4])
{
    float result = 0.0f;
    for (int col = 0; col < 4; ++col)
    {
        // Expansion along the first row: the minor drops row 0 and the current column, and the
        // signs alternate from plus.
        float minor[9];
        int k = 0;
        for (int r = 1; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (c != col)
                    minor[k++] = m[r][c];
        const float cofactor = Det3(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5], minor[6], minor[7],
                                    minor[8]);
        result += (col % 2 == 0 ? 1.0f : -1.0f) * m[0][col] * cofactor;
    }
    return result;
}
}  // namespace

// Conservative: a large box beyond a frustum edge can be partly in front of every plane and pass
// without touching the frustum. A count of 0 passes any box.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (OutsideOfPlane(planes[i], box))
            return false;
    }
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]) { return IntersectAABBPlanes(box, planes, 6); }

// Bit i selects planes[i]. The loop ends past the highest set bit, so later planes are not read:
// mask 5 tests planes 0 and 2 and stops at i = 3, where 8 > 5. The limit of 32 keeps the shift in
// range when bit 31 is set. A mask of 0 passes the box.
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask)
{
    for (uint32_t i = 0; i < 32 && (1u << i) <= mask; ++i)
    {
        if ((mask & (1u << i)) != 0 && OutsideOfPlane(planes[i], box))
            return false;
    }
    return true;
}

int PrepareOptimizedPlanes(const Plane* planes, int count, OptimizedPlaneGroup* out)
{
    if (count <= 0)
        return 0;
    // Rounds up to whole groups of four, 6 planes giving 8 lanes, so out needs room for padded / 4
    // groups.
    const int padded = (count + 3) & ~3;
    for (int i = 0; i < padded; ++i)
    {
        // Spare lanes repeat the last plane, which cannot change an answer, whereas unset lanes
        // could reject at random.
        const Plane& p = planes[std::min(i, count - 1)];
        OptimizedPlaneGroup& group = out[i / 4];
        group.x[i % 4] = p.normal.x;
        group.y[i % 4] = p.normal.y;
        group.z[i % 4] = p.normal.z;
        group.d[i % 4] = p.distance;
    }
    // The tests need this padded count, not the plane count: they divide by 4, and a raw 6 would
    // cover just the first group.
    return padded;
}

bool IntersectAABBOptimizedPlanes(const AABB& box, const OptimizedPlaneGroup* planes, int paddedCount)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int g = 0; g < paddedCount / 4; ++g)
    {
        const OptimizedPlaneGroup& group = planes[g];
        bool outside = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            const float centerDistance = group.x[lane] * c.x + group.y[lane] * c.y + group.z[lane] * c.z;
            const float reach =
                std::fabs(group.x[lane]) * e.x + std::fabs(group.y[lane]) * e.y + std::fabs(group.z[lane]) * e.z;
            // The same sum in the same order as in OutsideOfPlane; regrouping it could make the
            // two tests disagree on a box close to a plane.
            outside |= centerDistance + group.d[lane] + reach < 0.0f;
        }
        if (outside)
            return false;
    }
    return true;
}

// The radius is compared with the raw plane distance, so unlike the box test this needs unit
// normals. A sphere at exactly -radius, touching from outside, still passes.
bool IntersectSphereOptimizedPlanes(const float sphere[4], const OptimizedPlaneGroup* planes, int paddedCount)
{
    for (int g = 0; g < paddedCount / 4; ++g)
    {
        const OptimizedPlaneGroup& group = planes[g];
        bool outside = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            const float distance = group.x[lane] * sphere[0] + group.y[lane] * sphere[1] + group.z[lane] * sphere[2];
            outside |= distance + group.d[lane] < -sphere[3];
        }
        if (outside)
            return false;
    }
    return true;
}

// Of the planes the point is behind, takes the one it is least behind and returns that distance as
// a positive number: -5, -2 and 3 give 2. The result is 0 when it is behind none.
float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count)
{
    bool found = false;
    float nearest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float distance = planes[i].GetDistanceToPoint(point);
        if (distance < 0.0f && (!found || distance > nearest))
        {
            nearest = distance;
            found = true;
        }
    }
    return found ? -nearest : 0.0f;
}

// Without non-uniform scale the sphere is brought into the box's local space and measured there.
// Otherwise the box becomes a solid in world space, and the sphere's centre is measured against
// its three pairs of faces; the result is exact for perpendicular axes and conservative for skewed
// ones.
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, uint32_t transformKind,
                                    const float sphere[4])
{
    const Vector3f s(sphere[0], sphere[1], sphere[2]);
    const float r = sphere[3];
    Vector3f axes[3] = {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};

    // 1.
    if ((transformKind & kTransformNonUniformScale) == 0)
    {
        // The product with an axis carries the scale twice, once from the transform and once from
        // the axis length, hence k * k. With scale 2, k is 0.5: an offset of 6 along x gives a
        // product of 12 and a local 3.
        const float k = transformKind != 0 ? 1.0f / Magnitude(axes[0]) : 1.0f;
        const Vector3f v = s - m.GetPosition();
        const Vector3f local(Dot(v, axes[0]) * k * k, Dot(v, axes[1]) * k * k, Dot(v, axes[2]) * k * k);
        const float radius = r * k;
        return SqrDistancePointAABB(local, box) < radius * radius;
    }

    // 2.
    const Vector3f v = s - m.MultiplyPoint3(box.m_Center);
    if (SqrMagnitude(v) < r * r)
        return true;
    float lengths[3];
    Vector3f unit[3];
    for (int i = 0; i < 3; ++i)
    {
        lengths[i] = Magnitude(axes[i]);
        // An axis scaled to nothing stays a zero vector. Its gap below comes out as 0, so that
        // direction cannot reject the sphere.
        unit[i] = lengths[i] != 0.0f ? axes[i] / lengths[i] : axes[i];
    }
    const float skew = std::max(std::max(std::fabs(Dot(unit[0], unit[1])), std::fabs(Dot(unit[1], unit[2]))),
                                std::fabs(Dot(unit[2], unit[0])));

    // 3.
    Vector3f directions[3];
    float halfSizes[3];
    const bool skewed = skew > 1e-4f;
    if (skewed)
    {
        // Rows of the inverse of the matrix whose columns are the unit axes:
        // row i = cross(column j, column k) / det.
        const float det = Dot(unit[0], Cross(unit[1], unit[2]));
        // A cross product is perpendicular to two of the axes, so the normalised rows are the
        // normals of the solid's faces.
        const Vector3f rows[3] = {Cross(unit[1], unit[2]), Cross(unit[2], unit[0]), Cross(unit[0], unit[1])};
        for (int i = 0; i < 3; ++i)
        {
            const Vector3f row = det != 0.0f ? rows[i] / det : Vector3f(0.0f, 0.0f, 0.0f);
            const float length = Magnitude(row);
            directions[i] = length > 1e-5f ? row / length : Vector3f(0.0f, 0.0f, 0.0f);
            // The other two axes run along the face and add nothing in this direction, so this one
            // axis gives the half-thickness between the two faces.
            halfSizes[i] = box.m_Extent[i] * Dot(axes[i], directions[i]);
        }
    }
    else
    {
        for (int i = 0; i < 3; ++i)
        {
            directions[i] = unit[i];
            halfSizes[i] = box.m_Extent[i] * lengths[i];
        }
    }

    // 4.-5.
    float gaps[3];
    for (int i = 0; i < 3; ++i)
        gaps[i] = std::max(0.0f, std::fabs(Dot(v, directions[i])) - std::fabs(halfSizes[i]));
    if (!skewed)
        return gaps[0] * gaps[0] + gaps[1] * gaps[1] + gaps[2] * gaps[2] < r * r;
    // Slanted normals are not perpendicular, so the gaps cannot be added as squares. The largest
    // is a lower bound on the true distance: a sphere near an edge may pass without touching, but
    // one that reaches in is not turned away.
    return std::max(std::max(gaps[0], gaps[1]), gaps[2]) < r;
}

// Unprojects the corners of the -1 to 1 clip cube, four at z = -1 and then the same ring at z = 1.
// Corners i and i + 4 are the ends of one side edge, which GetFrustumSliceCorners relies on.
void GetFrustumCorners(const Matrix4x4f& inverseViewProjection, Vector3f corners[8])
{
    static const float kCube[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                      {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i)
        corners[i] = ProjectPoint(inverseViewProjection, Vector3f(kCube[i][0], kCube[i][1], kCube[i][2]));
}

// a and b are fractions along the side edges: 0 and 1 give back the whole frustum. out must be
// another array than corners, because out[i] is written before corners[i] is read for out[i + 4].
void GetFrustumSliceCorners(const Vector3f corners[8], float a, float b, Vector3f out[8])
{
    for (int i = 0; i < 4; ++i)
    {
        out[i] = corners[i] * (1.0f - a) + corners[i + 4] * a;
        out[i + 4] = corners[i] * (1.0f - b) + corners[i + 4] * b;
    }
}

void CircumsphereOfFourPoints(const Vector3f p[4], Vector3f& center, float& radius)
{
    float rowsA[4][4], rowsX[4][4], rowsY[4][4], rowsZ[4][4], rowsC[4][4];
    for (int i = 0; i < 4; ++i)
    {
        const float q = SqrMagnitude(p[i]);
        const float x = p[i].x, y = p[i].y, z = p[i].z;
        const float a[4] = {x, y, z, 1.0f}, dx[4] = {q, y, z, 1.0f}, dy[4] = {x, q, z, 1.0f},
                    dz[4] = {x, y, q, 1.0f}, c[4] = {q, x, y, z};
        std::copy(a, a + 4, rowsA[i]);
        std::copy(dx, dx + 4, rowsX[i]);
        std::copy(dy, dy + 4, rowsY[i]);
        std::copy(dz, dz + 4, rowsZ[i]);
        std::copy(c, c + 4, rowsC[i]);
    }
    const float a = Det4(rowsA);
    if (a != 0.0f)
    {
        center = Vector3f(Det4(rowsX), Det4(rowsY), Det4(rowsZ)) * (0.5f / a);
        const float squared = SqrMagnitude(center) - Det4(rowsC) / a;
        radius = std::sqrt(squared);
        // Nearly coplanar points get past a != 0 but can overflow or make squared negative, whose
        // root is NaN; the check sends those to the fallback.
        if (IsFinite(center) && std::isfinite(radius))
            return;
    }
    // Coplanar points have no circumsphere: the sphere around their centre
    // through the farthest of them.
    center = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
    float farthest = 0.0f;
    for (int i = 0; i < 4; ++i)
        farthest = std::max(farthest, SqrDistance(center, p[i]));
    radius = std::sqrt(farthest);
}

// Looks at corners 0, 3, 5 and 7 of the ring order, 5 and 7 being opposite corners of the second
// face. Tries the sphere with C and D as its diameter, then the one on A and B, and takes the
// first that holds the other two points; failing both, the circumsphere of all four.
void GetFrustumSliceBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius)
{
    const Vector3f& A = corners[0];
    const Vector3f& B = corners[3];
    const Vector3f& C = corners[5];
    const Vector3f& D = corners[7];
    // 1.
    Vector3f candidate = (C + D) * 0.5f;
    float squared = SqrDistance(C, candidate);
    if (SqrDistance(A, candidate) <= squared && SqrDistance(B, candidate) <= squared)
    {
        center = candidate;
        radius = std::sqrt(squared);
        return;
    }
    // 2.
    candidate = (A + B) * 0.5f;
    squared = SqrDistance(A, candidate);
    if (SqrDistance(C, candidate) <= squared && SqrDistance(D, candidate) <= squared)
    {
        center = candidate;
        radius = std::sqrt(squared);
        return;
    }
    // 3.
    const Vector3f points[4] = {A, B, C, D};
    CircumsphereOfFourPoints(points, center, radius);
}

// Walks the edges and emits crossings and inside end vertices, so a triangle with one vertex
// behind the plane becomes four vertices and two cap points. outCount restarts at 0, but capCount
// is added to: the caller clears it and can gather the cap of several polygons. Points beyond a
// capacity are dropped silently.
bool ClipPolygonByPlane(int vertexCount, const Vector3f* vertices, const Plane& plane, uint8_t& outCount,
                        Vector3f* outVertices, int outCapacity, int& capCount, Vector3f* capVertices,
                        int capCapacity)
{
    outCount = 0;
    if (vertexCount < 3)
        return false;
    // outCount is a byte, hence the 255 whatever the capacity.
    const int limit = std::min(outCapacity, 255);
    int count = 0;
    auto emit = [&](const Vector3f& p) {
        if (count < limit)
            outVertices[count++] = p;
    };
    auto cap = [&](const Vector3f& p) {
        if (capCount < capCapacity)
            capVertices[capCount++] = p;
    };
    for (int k = 0; k < vertexCount; ++k)
    {
        const Vector3f& from = vertices[k];
        const Vector3f& to = vertices[(k + 1) % vertexCount];
        // A vertex on the plane counts as inside, so a polygon that merely touches the plane from
        // within keeps all its vertices.
        const bool fromInside = !(plane.GetDistanceToPoint(from) < 0.0f);
        const bool toInside = !(plane.GetDistanceToPoint(to) < 0.0f);
        Vector3f crossing;
        if (fromInside && toInside)
            emit(to);
        else if (fromInside != toInside)
        {
            // Edges almost parallel to the plane are refused here as well. The crossing is then
            // left out, while an inside end vertex is still emitted.
            if (IntersectSegmentPlane(from, to, plane, crossing))
            {
                emit(crossing);
                cap(crossing);
            }
            if (toInside)
                emit(to);
        }
    }
    outCount = (uint8_t)count;
    return count != 0;
}

// Grows box from whatever it holds on entry. The polygons lie back to back in vertices, so the
// pointer moves on by the original count, not the clipped one. Clipping comes first to keep
// vertices behind the plane away from the perspective divide.
void ProjectClippedPolygons(const Vector3f* vertices, const uint8_t* counts, int polygonCount, const Plane& plane,
                            const Matrix4x4f& matrix, MinMaxAABB& box)
{
    enum { kMaxClipped = 255, kMaxCap = 256 };
    Vector3f clipped[kMaxClipped];
    Vector3f capPoints[kMaxCap];
    const Vector3f* polygon = vertices;
    for (int i = 0; i < polygonCount; ++i)
    {
        uint8_t kept = 0;
        int capCount = 0;
        ClipPolygonByPlane(counts[i], polygon, plane, kept, clipped, kMaxClipped, capCount, capPoints, kMaxCap);
        for (int k = 0; k < kept; ++k)
            box.Encapsulate(ProjectPoint(matrix, clipped[k]));
        polygon += counts[i];
    }
    // z is left as it is. An empty box stays empty, since these limits do not move a minimum of
    // +infinity or a maximum of -infinity.
    box.m_Min.x = std::max(box.m_Min.x, -1.0f);
    box.m_Min.y = std::max(box.m_Min.y, -1.0f);
    box.m_Max.x = std::min(box.m_Max.x, 1.0f);
    box.m_Max.y = std::min(box.m_Max.y, 1.0f);
}

// Apex first, then the base in ring order. factor is the ratio of range to half the base's side,
// so with unit axes range 10 and factor 2 give a half-side of 5; it must not be 0.
void GetSpotLightPyramidPoints(const Matrix4x4f& light, float range, float factor, Vector3f points[5])
{
    const float h = range / factor;
    const Vector3f position = light.GetPosition();
    const Vector3f x = light.GetAxisX();
    const Vector3f y = light.GetAxisY();
    const Vector3f z = light.GetAxisZ();
    static const float kSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    points[0] = position;
    for (int i = 0; i < 4; ++i)
        points[i + 1] = position + z * range + x * (kSigns[i][0] * h) + y * (kSigns[i][1] * h);
}

namespace
{
enum { kFocusMaxPolygons = 128, kFocusMaxPoints = 256, kFocusMaxCap = 256 };

// Polygons packed back to back in points, with counts telling where one ends, so reading them
// means walking from the start. The counts are bytes, which limits a polygon to 255 points.
struct FocusPolygonSet
{
    uint8_t counts[kFocusMaxPolygons];
    Vector3f points[kFocusMaxPoints];
    int polygonCount = 0;
    int pointCount = 0;

    // Adds a polygon when both tables have room; false otherwise.
    bool Add(const Vector3f* vertices, int count)
    {
        if (count <= 0 || count > 255 || polygonCount >= kFocusMaxPolygons || pointCount + count > kFocusMaxPoints)
            return false;
        std::copy(vertices, vertices + count, points + pointCount);
        counts[polygonCount++] = (uint8_t)count;
        pointCount += count;
        return true;
    }
};
}  // namespace

// Cuts the frustum's six faces down to the scene box, then extends the remaining points against
// lightDirection as far as the box goes. Results are appended to out, which is not cleared;
// nothing is added when no polygon remains.
void CalculateShadowFocusPoints(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& scene,
                                dynamic_array<Vector3f>& out)
{
    // 1.
    static const int kQuads[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4},
                                     {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    FocusPolygonSet buffers[2];
    for (const int* quad : kQuads)
    {
        const Vector3f points[4] = {corners[quad[0]], corners[quad[1]], corners[quad[2]], corners[quad[3]]};
        buffers[0].Add(points, 4);
    }
    // 2.
    const Plane planes[6] = {
        {Vector3f(0, 1, 0), -scene.m_Min.y}, {Vector3f(0, -1, 0), scene.m_Max.y},
        {Vector3f(1, 0, 0), -scene.m_Min.x}, {Vector3f(-1, 0, 0), scene.m_Max.x},
        {Vector3f(0, 0, 1), -scene.m_Min.z}, {Vector3f(0, 0, -1), scene.m_Max.z},
    };
    // 3.
    int current = 0;
    Vector3f capPoints[kFocusMaxCap];
    for (int p = 0; p < 6; ++p)
    {
        const FocusPolygonSet& from = buffers[current];
        FocusPolygonSet& to = buffers[1 - current];
        // The two sets take turns as source and target, so from the second pass on the target
        // still holds older polygons.
        to.polygonCount = 0;
        to.pointCount = 0;
        int capCount = 0;
        const Vector3f* polygon = from.points;
        for (int i = 0; i < from.polygonCount; ++i)
        {
            uint8_t kept = 0;
            // The clipper writes straight into the free tail of the target, so its capacity is
            // what remains there, at most what a byte can count. Once a table is full, further
            // polygons are dropped.
            const int room = std::min(kFocusMaxPoints - to.pointCount, 255);
            if (to.polygonCount < kFocusMaxPolygons && room > 0 &&
                ClipPolygonByPlane(from.counts[i], polygon, planes[p], kept, to.points + to.pointCount, room,
                                   capCount, capPoints, kFocusMaxCap))
            {
                to.counts[to.polygonCount++] = kept;
                to.pointCount += kept;
            }
            polygon += from.counts[i];
        }
        // The points cut by this plane become a polygon of their own, so that the next planes clip
        // the cut surface too. After the last plane nothing is left to clip, and its crossings are
        // already in the clipped polygons.
        if (p < 5 && capCount != 0)
            to.Add(capPoints, capCount);
        current = 1 - current;
    }
    const FocusPolygonSet& result = buffers[current];
    if (result.polygonCount == 0)
        return;

    // 4.
    out.reserve(out.size() + 2 * (size_t)result.pointCount);
    const Vector3f& L = lightDirection;
    for (int i = 0; i < result.pointCount; ++i)
    {
        const Vector3f& P = result.points[i];
        out.push_back(P);
        // Slab test along -L: enter and exit bracket the part of the ray inside the box on the
        // axes seen so far, and starting enter at 0 ignores what lies behind P.
        float enter = 0.0f;
        float exit = 1e30f;
        bool miss = false;
        for (int axis = 2; axis >= 0 && !miss; --axis)
        {
            const float direction = -L[axis];
            const float lo = scene.m_Min[axis];
            const float hi = scene.m_Max[axis];
            // Almost parallel to this pair of faces: no division, and the axis decides something
            // just when P is outside it, which is a miss.
            if (direction >= -1e-10f && direction <= 1e-10f)
            {
                miss = P[axis] < lo || P[axis] > hi;
                continue;
            }
            // With a negative direction the hi face comes first along the ray, hence the swap: P =
            // 3 in 0 to 10 with direction -1 gives 3 and -7, reordered to -7 and 3.
            float t0 = (lo - P[axis]) / direction;
            float t1 = (hi - P[axis]) / direction;
            if (direction < 0.0f)
                std::swap(t0, t1);
            enter = std::max(enter, t0);
            exit = std::min(exit, t1);
            miss = enter > exit;
        }
        // With L = (0, -1, 0), P at y = 3 inside the box and the scene's top at 10, exit is 7 and
        // the added point sits at y = 10.
        if (!miss && exit >= 0.0f)
            out.push_back(P - L * exit);
    }
}
