// Geometry of spheres, capsules and boxes: closest points by GJK, contact
// points (analytic for the sphere and capsule pairs, separating axes with
// face clipping for boxes), signed distances, swept tests and ray casts.
#include "Kits/Physics3D/KitGeometry.h"

#include <initializer_list>

namespace physx
{
namespace kit
{
namespace
{
// Cores are the shapes without their radius: a point for a sphere, a segment for a capsule, the
// full box for a box. Below this distance the line between two cores is too short to give a
// direction, so the callers switch to another way of finding a normal.
const PxReal kCoreOverlap = 1e-6f;

// Answers 1 for zero instead of 0. Support points and normals are multiplied by this, and a zero
// factor would drop an axis or give a normal of length zero, for instance when two box centres
// coincide.
PxReal Sign(PxReal v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

PxVec3 BoxAxis(const PxTransform& pose, int i)
{
    return i == 0 ? pose.q.getBasisVector0() : (i == 1 ? pose.q.getBasisVector1() : pose.q.getBasisVector2());
}

// Any unit vector perpendicular to the unit vector n, always the same one for n.
PxVec3 Perpendicular(const PxVec3& n)
{
    // 0.57735 is about 1 / sqrt(3). With |x| at least that large, (y, -x, 0) is at least that
    // long; otherwise y and z hold more than two thirds of the squared length and (0, z, -y) is
    // longer than 0.8. Neither branch normalizes a vector near zero.
    if (PxAbs(n.x) >= 0.57735f)
        return PxVec3(n.y, -n.x, 0.0f).getNormalized();
    return PxVec3(0.0f, n.z, -n.y).getNormalized();
}

// The segment ends are stored in world space next to the pose, so all three positions must move
// together; otherwise Support would answer from the old place for spheres and capsules.
GeomInstance Translated(const GeomInstance& g, const PxVec3& offset)
{
    GeomInstance t = g;
    t.pose.p += offset;
    t.p0 += offset;
    t.p1 += offset;
    return t;
}

// --- GJK ---------------------------------------------------------------

struct SimplexVertex
{
    // w is a - b, a point of the difference of the two shapes, with a and b the support points it
    // came from. CoreDistance needs them at the end to turn weights on w back into a point on each
    // shape.
    PxVec3 w, a, b;
};

// One to four difference points: point, segment, triangle or tetrahedron. Only the first count
// entries mean anything; ClosestOnSimplex sets their weights, which sum to 1 and express the
// closest point as a mix of the vertices.
struct Simplex
{
    SimplexVertex v[4];
    PxReal bary[4];
    int count = 0;
};

// The point of the triangle abc closest to the origin, with its barycentric
// coordinates; the simplex keeps only the feature that holds it.
PxVec3 ClosestOnTriangle(Simplex& s, int ia, int ib, int ic)
{
    // Copied before anything is written, because the result goes back into the first slots of the
    // same array, and the three indices may name slots that are about to be overwritten.
    const SimplexVertex A = s.v[ia], B = s.v[ib], C = s.v[ic];
    const PxVec3 a = A.w, b = B.w, c = C.w;
    const PxVec3 ab = b - a, ac = c - a, ap = -a;
    const PxReal d1 = ab.dot(ap), d2 = ac.dot(ap);
    // The tests go region by region: corner a, corner b, edge ab, corner c, edge ac, edge bc, then
    // the face. Here the origin lies behind both edges leaving a. With a = (1,0,0), b = (2,0,0), c
    // = (1,1,0), d1 = -1 and d2 = 0, so a itself is closest.
    if (d1 <= 0.0f && d2 <= 0.0f)
    {
        s.v[0] = A;
        s.bary[0] = 1.0f;
        s.count = 1;
        return a;
    }
    const PxVec3 bp = -b;
    const PxReal d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0.0f && d4 <= d3)
    {
        s.v[0] = B;
        s.bary[0] = 1.0f;
        s.count = 1;
        return b;
    }
    // vc is the weight of c up to scale; when it is not positive the origin lies beyond edge ab.
    // With a = (-1,1,0), b = (3,1,0), c = (0,2,0): d1 = 4, d3 = -12, vc = -16, t = 4 / 16 = 0.25,
    // and the closest point is (0,1,0) with weights 0.75 and 0.25.
    const PxReal vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
    {
        const PxReal t = d1 / (d1 - d3);
        s.v[0] = A;
        s.v[1] = B;
        s.bary[0] = 1.0f - t;
        s.bary[1] = t;
        s.count = 2;
        return a + ab * t;
    }
    const PxVec3 cp = -c;
    const PxReal d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0.0f && d5 <= d6)
    {
        s.v[0] = C;
        s.bary[0] = 1.0f;
        s.count = 1;
        return c;
    }
    const PxReal vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
    {
        const PxReal t = d2 / (d2 - d6);
        s.v[0] = A;
        s.v[1] = C;
        s.bary[0] = 1.0f - t;
        s.bary[1] = t;
        s.count = 2;
        return a + ac * t;
    }
    const PxReal va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    {
        const PxReal t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        s.v[0] = B;
        s.v[1] = C;
        s.bary[0] = 1.0f - t;
        s.bary[1] = t;
        s.count = 2;
        return b + (c - b) * t;
    }
    // No corner or edge claimed the origin, so it projects into the face. Dividing by the sum
    // makes the three weights add up to 1.
    const PxReal denom = 1.0f / (va + vb + vc);
    const PxReal v = vb * denom, w = vc * denom;
    s.v[0] = A;
    s.v[1] = B;
    s.v[2] = C;
    s.bary[0] = 1.0f - v - w;
    s.bary[1] = v;
    s.bary[2] = w;
    s.count = 3;
    return a + ab * v + ac * w;
}

// True when the origin and d lie on opposite sides of the plane abc.
bool OriginOutsidePlane(const PxVec3& a, const PxVec3& b, const PxVec3& c, const PxVec3& d)
{
    // The normal's own direction does not matter, since both signs flip with it. A product of
    // zero, such as an origin lying on the plane, does not count as outside.
    const PxVec3 n = (b - a).cross(c - a);
    const PxReal signOrigin = (-a).dot(n);
    const PxReal signD = (d - a).dot(n);
    return signOrigin * signD < 0.0f;
}

// Reduces the simplex to the feature closest to the origin. Answers that
// point; inside is set when a tetrahedron holds the origin.
PxVec3 ClosestOnSimplex(Simplex& s, bool& inside)
{
    inside = false;
    switch (s.count)
    {
        case 1:
            s.bary[0] = 1.0f;
            return s.v[0].w;
        case 2:
        {
            const PxVec3 a = s.v[0].w, b = s.v[1].w;
            const PxVec3 ab = b - a;
            const PxReal len2 = ab.magnitudeSquared();
            // Two equal points have no direction to project on; t = 0 then keeps the first one and
            // avoids a division by zero.
            const PxReal t = len2 > 0.0f ? -a.dot(ab) / len2 : 0.0f;
            if (t <= 0.0f)
            {
                s.count = 1;
                s.bary[0] = 1.0f;
                return a;
            }
            if (t >= 1.0f)
            {
                s.v[0] = s.v[1];
                s.count = 1;
                s.bary[0] = 1.0f;
                return b;
            }
            s.bary[0] = 1.0f - t;
            s.bary[1] = t;
            return a + ab * t;
        }
        case 3:
            return ClosestOnTriangle(s, 0, 1, 2);
        default:
        {
            const PxVec3 a = s.v[0].w, b = s.v[1].w, c = s.v[2].w, d = s.v[3].w;
            // Each row names the three corners of a face and then the corner opposite to it. Only
            // a face that has the origin on its outer side can hold the closest point, and the
            // nearest candidate among those wins.
            static const int faces[4][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 3, 1}, {1, 2, 3, 0}};
            const PxVec3 pts[4] = {a, b, c, d};
            PxReal best = PX_MAX_F32;
            Simplex bestSimplex;
            PxVec3 bestPoint;
            bool any = false;
            for (const auto& f : faces)
            {
                if (!OriginOutsidePlane(pts[f[0]], pts[f[1]], pts[f[2]], pts[f[3]]))
                    continue;
                // Works on a copy, since ClosestOnTriangle rewrites the simplex and the next face
                // still needs the four original vertices.
                Simplex t = s;
                const PxVec3 p = ClosestOnTriangle(t, f[0], f[1], f[2]);
                const PxReal d2 = p.magnitudeSquared();
                if (d2 < best)
                {
                    best = d2;
                    bestSimplex = t;
                    bestPoint = p;
                    any = true;
                }
            }
            if (!any)
            {
                inside = true;
                return PxVec3(0.0f);
            }
            s = bestSimplex;
            return bestPoint;
        }
    }
}

// Finds a support point that the simplex already has, to within 1e-6 in distance. Adding it again
// would bring no progress and would make the simplex degenerate.
bool Contains(const Simplex& s, const PxVec3& w)
{
    for (int i = 0; i < s.count; ++i)
    {
        if ((s.v[i].w - w).magnitudeSquared() < 1e-12f)
            return true;
    }
    return false;
}

// --- segments and boxes --------------------------------------------------

// The separation of a box (at the origin of its own frame, half extents h)
// and a segment p0-p1 of that frame along the unit axis l, and the side
// (1: the segment lies along +l).
PxReal SegmentBoxAxis(const PxVec3& h, const PxVec3& p0, const PxVec3& p1, const PxVec3& l, PxReal& side)
{
    // rb is the half width of the box along l. A negative result is an overlap. With half extents
    // 1, l = +x and a segment from x = 0.5 to x = 3, positive is -0.5 and negative is -4: the
    // segment must move 0.5 along +x to come free.
    const PxReal rb = h.x * PxAbs(l.x) + h.y * PxAbs(l.y) + h.z * PxAbs(l.z);
    const PxReal s0 = p0.dot(l), s1 = p1.dot(l);
    const PxReal mn = PxMin(s0, s1), mx = PxMax(s0, s1);
    const PxReal positive = mn - rb;
    const PxReal negative = -rb - mx;
    if (positive >= negative)
    {
        side = 1.0f;
        return positive;
    }
    side = -1.0f;
    return negative;
}

// The least-overlap axis between a box and a segment of its frame (face
// axes preferred): the separation and the unit normal from the box towards
// the segment, in the box's frame.
PxReal SegmentBoxSat(const PxVec3& h, const PxVec3& p0, const PxVec3& p1, PxVec3& normal)
{
    // The greatest separation over the axes is the least overlap, so the search starts as low as
    // possible and keeps the maximum. The three face axes come first and set the value that the
    // edge axes have to beat.
    PxReal best = -PX_MAX_F32;
    for (int i = 0; i < 3; ++i)
    {
        PxVec3 l(0.0f);
        l[static_cast<unsigned>(i)] = 1.0f;
        PxReal side;
        const PxReal s = SegmentBoxAxis(h, p0, p1, l, side);
        if (s > best)
        {
            best = s;
            normal = l * side;
        }
    }
    const PxVec3 u = p1 - p0;
    // A sphere arrives here as a segment of length zero. It has no direction to cross with the box
    // edges, so the face axes alone decide.
    if (u.magnitudeSquared() > 1e-12f)
    {
        const PxVec3 un = u.getNormalized();
        for (int i = 0; i < 3; ++i)
        {
            PxVec3 e(0.0f);
            e[static_cast<unsigned>(i)] = 1.0f;
            PxVec3 l = e.cross(un);
            // The segment runs almost along this box edge: the cross product is close to zero and
            // its direction mostly rounding noise.
            if (l.magnitudeSquared() < 1e-6f)
                continue;
            l = l.getNormalized();
            PxReal side;
            const PxReal s = SegmentBoxAxis(h, p0, p1, l, side);
            // An edge axis must win clearly, or the normal would flicker between a face and an
            // edge at nearly equal depth. With best = -0.2 it has to exceed -0.2 + 0.001 + 0.01 =
            // -0.189.
            if (s > best + 1e-3f + 0.05f * PxAbs(best))
            {
                best = s;
                normal = l * side;
            }
        }
    }
    return best;
}

// A box in world space: centre, three unit axes and the half extent along each. It saves turning
// the quaternion into axes again for each separating-axis test.
struct BoxFrame
{
    PxVec3 c;
    PxVec3 axis[3];
    PxVec3 h;
};

BoxFrame FrameOf(const GeomInstance& g)
{
    BoxFrame f;
    f.c = g.pose.p;
    for (int i = 0; i < 3; ++i)
        f.axis[i] = BoxAxis(g.pose, i);
    f.h = g.halfExtents;
    return f;
}

// Half the width of the box's shadow on l, which must be a unit vector for this to be a length. A
// cube of half extents 1 turned 45 degrees about z has about 0.707 + 0.707 = 1.414 along x.
PxReal ProjectedRadius(const BoxFrame& f, const PxVec3& l)
{
    return f.h.x * PxAbs(f.axis[0].dot(l)) + f.h.y * PxAbs(f.axis[1].dot(l)) + f.h.z * PxAbs(f.axis[2].dot(l));
}

// Separating axes of two boxes. kind: 0..2 face of a, 3..5 face of b,
// 6.. edge pair (i * 3 + j). The normal points from b towards a.
PxReal BoxBoxSat(const BoxFrame& a, const BoxFrame& b, int& kind, PxVec3& normal)
{
    // Runs from b to a, so multiplying an axis by the sign of its dot product with d makes the
    // normal point that way too. The value compared is centre distance minus both half widths:
    // negative on overlap, and the largest one is kept.
    const PxVec3 d = a.c - b.c;
    PxReal best = -PX_MAX_F32;
    kind = -1;
    for (int i = 0; i < 3; ++i)
    {
        const PxVec3 l = a.axis[i];
        const PxReal s = PxAbs(d.dot(l)) - (a.h[static_cast<unsigned>(i)] + ProjectedRadius(b, l));
        if (s > best)
        {
            best = s;
            kind = i;
            normal = l * Sign(d.dot(l));
        }
    }
    for (int j = 0; j < 3; ++j)
    {
        const PxVec3 l = b.axis[j];
        const PxReal s = PxAbs(d.dot(l)) - (ProjectedRadius(a, l) + b.h[static_cast<unsigned>(j)]);
        // A face of b must beat the faces of a by a small margin. Two stacked boxes have nearly
        // equal values on both sides, and without the margin the reference box, and with it the
        // contact points, could swap from step to step.
        if (s > best + 1e-4f + 0.02f * PxAbs(best))
        {
            best = s;
            kind = 3 + j;
            normal = l * Sign(d.dot(l));
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            PxVec3 l = a.axis[i].cross(b.axis[j]);
            // Almost parallel edges give no usable direction, and the face axes already cover that
            // case.
            if (l.magnitudeSquared() < 1e-6f)
                continue;
            l = l.getNormalized();
            const PxReal s = PxAbs(d.dot(l)) - (ProjectedRadius(a, l) + ProjectedRadius(b, l));
            if (s > best + 1e-3f + 0.05f * PxAbs(best))
            {
                best = s;
                // Packs both edge indices into one number: i = 1 and j = 2 give 6 + 3 + 2 = 11.
                // BoxBoxContacts unpacks it as (11 - 6) / 3 = 1 and (11 - 6) % 3 = 2, so the two
                // places must change together.
                kind = 6 + i * 3 + j;
                normal = l * Sign(d.dot(l));
            }
        }
    }
    return best;
}

// Keeps four of the points: the deepest, the one farthest from it, the one
// that makes the largest triangle with them, and the one farthest outside
// that triangle.
PxU32 ReduceContacts(GeneratedContact* points, PxU32 count, const PxVec3& normal)
{
    if (count <= 4)
        return count;
    // One mark per input point, so count may be at most 16; the caller here passes up to 8. The
    // marks keep a point from being picked twice.
    bool used[16] = {};
    PxU32 pick[4];
    PxU32 p0 = 0;
    for (PxU32 i = 1; i < count; ++i)
    {
        if (points[i].separation < points[p0].separation)
            p0 = i;
    }
    used[p0] = true;
    pick[0] = p0;
    PxU32 p1 = p0;
    // Starts below zero so that a point at distance 0 can still be picked. Points that coincide
    // then still give different indices.
    PxReal best = -1.0f;
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxReal d = (points[i].position - points[p0].position).magnitudeSquared();
        if (!used[i] && d > best)
        {
            best = d;
            p1 = i;
        }
    }
    used[p1] = true;
    pick[1] = p1;
    PxU32 p2 = p0;
    best = -1.0f;
    for (PxU32 i = 0; i < count; ++i)
    {
        // Twice the triangle's area as seen along the normal. Differences in depth along the
        // normal hardly count; the spread over the contact plane does.
        const PxReal area =
            PxAbs((points[p1].position - points[p0].position).cross(points[i].position - points[p0].position).dot(normal));
        if (!used[i] && area > best)
        {
            best = area;
            p2 = i;
        }
    }
    used[p2] = true;
    pick[2] = p2;
    const PxVec3 a = points[p0].position, b = points[p1].position, c = points[p2].position;
    // The picked triangle may wind either way around the normal. This sign corrects the three edge
    // tests below, so that they are positive inside the triangle in both cases.
    const PxReal orientation = Sign((b - a).cross(c - a).dot(normal));
    PxU32 p3 = p0;
    best = -PX_MAX_F32;
    for (PxU32 i = 0; i < count; ++i)
    {
        if (used[i])
            continue;
        const PxVec3 p = points[i].position;
        const PxReal e0 = (b - a).cross(p - a).dot(normal) * orientation;
        const PxReal e1 = (c - b).cross(p - b).dot(normal) * orientation;
        const PxReal e2 = (a - c).cross(p - c).dot(normal) * orientation;
        // Positive beyond an edge, negative inside. For the triangle (0,0), (1,0), (0,1) the point
        // (1,1) has edge values 1, -1, 1 and scores 1, while (0.25,0.25) has 0.25, 0.5, 0.25 and
        // scores -0.25, so the outer point is taken.
        const PxReal outside = -PxMin(e0, PxMin(e1, e2));
        if (outside > best)
        {
            best = outside;
            p3 = i;
        }
    }
    pick[3] = p3;
    // Goes through a second array because the picks may come in any order: writing points[3] to
    // slot 0 directly would destroy points[0] before a later pick could copy it.
    GeneratedContact kept[4];
    for (int i = 0; i < 4; ++i)
        kept[i] = points[pick[i]];
    for (int i = 0; i < 4; ++i)
        points[i] = kept[i];
    return 4;
}

// Appends a contact and answers the new count, which the caller must store. A full array leaves
// the count as it is and the contact is dropped.
PxU32 AddContact(GeneratedContact* out, PxU32 count, PxU32 capacity, const PxVec3& position, const PxVec3& normal,
                 PxReal separation)
{
    if (count >= capacity)
        return count;
    out[count].position = position;
    out[count].normal = normal;
    out[count].separation = separation;
    return count + 1;
}

// --- contact generation, normals from b towards a --------------------------

PxU32 PointPointContacts(const PxVec3& ca, PxReal ra, const PxVec3& cb, PxReal rb, PxReal contactDistance,
                         GeneratedContact* out)
{
    const PxVec3 d = ca - cb;
    const PxReal dist = d.magnitude();
    const PxReal sep = dist - ra - rb;
    if (sep >= contactDistance)
        return 0;
    // Centres that coincide give no direction, so up is used. The position lies midway between the
    // two surfaces: with both radii 1 and centres 1.8 apart, sep is -0.2 and the point sits 1 -
    // 0.1 = 0.9 from cb.
    const PxVec3 n = dist > kCoreOverlap ? d / dist : PxVec3(0.0f, 1.0f, 0.0f);
    return AddContact(out, 0, 1, cb + n * (rb + sep * 0.5f), n, sep);
}

// The sphere is a, the capsule b. The capsule point nearest to the sphere's centre acts as a
// sphere of the capsule's radius, which leaves a plain test of two spheres.
PxU32 SphereCapsuleContacts(const GeomInstance& a, const GeomInstance& b, PxReal contactDistance, GeneratedContact* out)
{
    const PxVec3 q = ClosestOnSegment(a.p0, b.p0, b.p1);
    return PointPointContacts(a.p0, a.radius, q, b.radius, contactDistance, out);
}

PxU32 CapsuleCapsuleContacts(const GeomInstance& a, const GeomInstance& b, PxReal contactDistance,
                             GeneratedContact* out)
{
    PxReal s, t;
    SegmentSegment(a.p0, a.p1, b.p0, b.p1, s, t);
    const PxVec3 pa = a.p0 + (a.p1 - a.p0) * s;
    const PxVec3 pb = b.p0 + (b.p1 - b.p0) * t;
    const PxVec3 d = pa - pb;
    const PxReal dist = d.magnitude();
    const PxReal rsum = a.radius + b.radius;
    const PxReal sep = dist - rsum;
    if (sep >= contactDistance)
        return 0;
    const PxVec3 ua = a.p1 - a.p0, ub = b.p1 - b.p0;
    PxVec3 n;
    if (dist > kCoreOverlap)
        n = d / dist;
    else
    {
        // The segments cross, so the way out is perpendicular to both. If they are parallel, a
        // direction across the first segment serves; if that one has no length either, one across
        // the x axis.
        n = ua.cross(ub);
        n = n.magnitudeSquared() > 1e-12f ? n.getNormalized() : Perpendicular(ua.magnitudeSquared() > 0.0f ? ua.getNormalized() : PxVec3(1.0f, 0.0f, 0.0f));
    }
    // Nearly parallel segments lying side by side touch along a line: two points.
    const PxReal la2 = ua.magnitudeSquared(), lb2 = ub.magnitudeSquared();
    // The squared cross product equals la2 * lb2 * sin^2 of the angle, so 1e-4 means a sine below
    // 0.01, a little more than half a degree. Segments without length are left to the single
    // contact below.
    if (la2 > 1e-10f && lb2 > 1e-10f && ua.cross(ub).magnitudeSquared() < 1e-4f * la2 * lb2)
    {
        PxU32 count = 0;
        const PxVec3 ubn = ub / PxSqrt(lb2);
        const PxReal lb = PxSqrt(lb2);
        PxReal ta0 = (a.p0 - b.p0).dot(ubn), ta1 = (a.p1 - b.p0).dot(ubn);
        // The stretch of b that a lies beside, measured along b from b.p0. If b runs from 0 to 4
        // and a covers 1 to 6, the contacts go to 1 and 4. One point alone would let a resting
        // capsule rock.
        PxReal lo = PxMax(PxMin(ta0, ta1), 0.0f), hi = PxMin(PxMax(ta0, ta1), lb);
        if (lo < hi - 1e-5f)
        {
            for (int k = 0; k < 2; ++k)
            {
                const PxVec3 qb = b.p0 + ubn * (k == 0 ? lo : hi);
                const PxVec3 qa = ClosestOnSegment(qb, a.p0, a.p1);
                // Measured afresh at each end, since a slight tilt makes one end deeper than the
                // other. An end beyond the contact distance is left out, and if both are, the
                // closest pair below is used.
                const PxReal sk = (qa - qb).dot(n) - rsum;
                if (sk < contactDistance)
                    count = AddContact(out, count, kMaxContactsPerPair, qb + n * (b.radius + sk * 0.5f), n, sk);
            }
            if (count > 0)
                return count;
        }
    }
    return AddContact(out, 0, 1, pb + n * (b.radius + sep * 0.5f), n, sep);
}

PxU32 SphereBoxContacts(const GeomInstance& a, const GeomInstance& b, PxReal contactDistance, GeneratedContact* out)
{
    // In the box's own frame the nearest point of the box is a clamp per axis. Clamping leaves the
    // centre unchanged exactly when it is inside the box or on its surface, which is what the
    // comparison with q detects.
    const PxVec3 c = b.pose.transformInv(a.p0);
    const PxVec3 h = b.halfExtents;
    const PxVec3 q(PxClamp(c.x, -h.x, h.x), PxClamp(c.y, -h.y, h.y), PxClamp(c.z, -h.z, h.z));
    PxVec3 nLocal;
    PxReal sep;
    PxVec3 surface = q;
    if (q != c)
    {
        const PxVec3 d = c - q;
        const PxReal dist = d.magnitude();
        sep = dist - a.radius;
        if (sep >= contactDistance)
            return 0;
        nLocal = d / dist;
    }
    else
    {
        // The centre is inside, so the sphere leaves by the nearest face. With half extents 1 and
        // c = (0.7, 0.2, 0), the depths are 0.3, 0.8 and 1: the normal is +x and sep is -0.3 minus
        // the radius.
        unsigned axis = 0;
        PxReal depth = h.x - PxAbs(c.x);
        for (unsigned i = 1; i < 3; ++i)
        {
            const PxReal di = h[i] - PxAbs(c[i]);
            if (di < depth)
            {
                depth = di;
                axis = i;
            }
        }
        nLocal = PxVec3(0.0f);
        nLocal[axis] = Sign(c[axis]);
        surface[axis] = Sign(c[axis]) * h[axis];
        sep = -depth - a.radius;
    }
    const PxVec3 n = b.pose.rotate(nLocal);
    return AddContact(out, 0, 1, b.pose.transform(surface) + n * (sep * 0.5f), n, sep);
}

PxU32 CapsuleBoxContacts(const GeomInstance& a, const GeomInstance& b, PxReal contactDistance, GeneratedContact* out)
{
    const PxVec3 h = b.halfExtents;
    const PxVec3 P0 = b.pose.transformInv(a.p0), P1 = b.pose.transformInv(a.p1);
    const PxReal r = a.radius;
    // Distance of the bare segment from the box. While they are apart its normal is exact, even if
    // the capsule's rounded skin already overlaps the box; once they touch, the least-overlap axis
    // has to supply the normal.
    const ClosestPoints cp = CoreDistance(a, b);
    PxVec3 nLocal;
    PxReal sep;
    const bool separated = cp.distance > kCoreOverlap;
    if (separated)
    {
        sep = cp.distance - r;
        if (sep >= contactDistance)
            return 0;
        nLocal = b.pose.rotateInv(cp.normal);
    }
    else
        sep = SegmentBoxSat(h, P0, P1, nLocal) - r;

    // A face-on normal: the segment clipped to that face gives up to two points.
    unsigned face = 0;
    for (unsigned i = 1; i < 3; ++i)
    {
        if (PxAbs(nLocal[i]) > PxAbs(nLocal[face]))
            face = i;
    }
    // 0.95 allows a tilt of about 18 degrees from the face normal. Within it the capsule counts as
    // lying on the face and gets the face's own normal, which keeps both contacts consistent.
    if (PxAbs(nLocal[face]) >= 0.95f)
    {
        const PxReal s = Sign(nLocal[face]);
        PxVec3 fn(0.0f);
        fn[face] = s;
        PxReal t0 = 0.0f, t1 = 1.0f;
        const PxVec3 u = P1 - P0;
        bool inside = true;
        for (unsigned j = 0; j < 3 && inside; ++j)
        {
            if (j == face)
                continue;
            // The segment runs along this pair of side planes, so dividing by u[j] is not
            // possible: it is either between them over its full length or entirely outside.
            if (PxAbs(u[j]) < 1e-9f)
            {
                if (PxAbs(P0[j]) > h[j])
                    inside = false;
                continue;
            }
            PxReal ta = (-h[j] - P0[j]) / u[j], tb = (h[j] - P0[j]) / u[j];
            if (ta > tb)
            {
                const PxReal tmp = ta;
                ta = tb;
                tb = tmp;
            }
            t0 = PxMax(t0, ta);
            t1 = PxMin(t1, tb);
            if (t0 > t1)
                inside = false;
        }
        if (inside)
        {
            PxU32 count = 0;
            const PxVec3 nWorld = b.pose.rotate(fn);
            // When the clipped part shrinks to a point, for example with a capsule standing
            // upright on the face, both samples would be the same contact.
            const int samples = (t1 - t0) * u.magnitude() > 1e-5f ? 2 : 1;
            for (int k = 0; k < samples; ++k)
            {
                const PxVec3 Q = P0 + u * (k == 0 ? t0 : t1);
                // How far the segment point lies above the face, negative inside the box. Taking
                // the radius off gives the separation, and the contact is set midway between the
                // face and the capsule's surface.
                const PxReal height = s * Q[face] - h[face];
                const PxReal sq = height - r;
                if (sq >= contactDistance)
                    continue;
                const PxVec3 onFace = Q - fn * height;
                count = AddContact(out, count, kMaxContactsPerPair, b.pose.transform(onFace) + nWorld * (sq * 0.5f),
                                   nWorld, sq);
            }
            if (count > 0)
                return count;
        }
    }
    const PxVec3 nWorld = b.pose.rotate(nLocal);
    if (separated)
        return AddContact(out, 0, 1, cp.pointB + nWorld * (sep * 0.5f), nWorld, sep);
    // The cores overlap along an edge direction. The end reaching deepest against the normal gives
    // the contact; if both are level, the middle does, so that neither end is favoured.
    const PxReal d0 = P0.dot(nLocal), d1 = P1.dot(nLocal);
    const PxVec3 Q = PxAbs(d0 - d1) < 1e-6f ? (P0 + P1) * 0.5f : (d0 < d1 ? P0 : P1);
    return AddContact(out, 0, 1, b.pose.transform(Q) - nWorld * (r + sep * 0.5f), nWorld, sep);
}

// in and out must be different arrays. Cutting a convex polygon by one plane adds at most one
// corner, so the four cuts of BoxBoxContacts turn 4 corners into at most 8, the size of its
// buffers.
PxU32 ClipPolygon(const PxVec3* in, PxU32 count, const PxVec3& planeNormal, PxReal planeOffset, PxVec3* out)
{
    // Keeps the part where dot(p, planeNormal) <= planeOffset.
    PxU32 n = 0;
    if (count == 0)
        return 0;
    // Starting from the last corner includes the closing edge of the polygon without a special
    // case.
    PxVec3 prev = in[count - 1];
    PxReal prevD = prev.dot(planeNormal) - planeOffset;
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxVec3 cur = in[i];
        const PxReal curD = cur.dot(planeNormal) - planeOffset;
        // One end is kept and the other is not, so prevD and curD differ and the division is
        // sound. With prevD = -1 and curD = 3, t = -1 / -4 = 0.25. The crossing goes out before
        // the corner to keep the order around the polygon.
        if ((prevD <= 0.0f) != (curD <= 0.0f))
        {
            const PxReal t = prevD / (prevD - curD);
            out[n++] = prev + (cur - prev) * t;
        }
        if (curD <= 0.0f)
            out[n++] = cur;
        prev = cur;
        prevD = curD;
    }
    return n;
}

PxU32 BoxBoxContacts(const GeomInstance& ga, const GeomInstance& gb, PxReal contactDistance, GeneratedContact* out)
{
    const BoxFrame a = FrameOf(ga), b = FrameOf(gb);
    int kind;
    PxVec3 n;
    const PxReal sep = BoxBoxSat(a, b, kind, n);
    if (sep >= contactDistance)
        return 0;
    if (kind < 6)
    {
        // Face contact: the incident face of the other box clipped to the reference face.
        const bool referenceIsA = kind < 3;
        const BoxFrame& ref = referenceIsA ? a : b;
        const BoxFrame& inc = referenceIsA ? b : a;
        const int refAxis = referenceIsA ? kind : kind - 3;
        // From the reference box towards the incident one.
        const PxVec3 nr = referenceIsA ? -n : n;
        // The incident face is the one most nearly parallel to the reference face. The small
        // margin keeps the lower axis on a tie, so rounding does not change the choice.
        int incAxis = 0;
        PxReal bestDot = -1.0f;
        for (int k = 0; k < 3; ++k)
        {
            const PxReal dd = PxAbs(inc.axis[k].dot(nr));
            if (dd > bestDot + 1e-6f)
            {
                bestDot = dd;
                incAxis = k;
            }
        }
        // Flipped where needed so that this face looks back at the reference box; otherwise the
        // far side of the incident box would be clipped.
        const PxVec3 incNormal = inc.axis[incAxis] * -Sign(inc.axis[incAxis].dot(nr));
        const int u = (incAxis + 1) % 3, v = (incAxis + 2) % 3;
        const PxVec3 fc = inc.c + incNormal * inc.h[static_cast<unsigned>(incAxis)];
        const PxVec3 du = inc.axis[u] * inc.h[static_cast<unsigned>(u)];
        const PxVec3 dv = inc.axis[v] * inc.h[static_cast<unsigned>(v)];
        PxVec3 polyA[8], polyB[8];
        // The corners go around the face in order, as ClipPolygon needs: a crossed order would
        // make it cut the diagonals.
        polyA[0] = fc + du + dv;
        polyA[1] = fc - du + dv;
        polyA[2] = fc - du - dv;
        polyA[3] = fc + du - dv;
        PxU32 count = 4;
        const int r1 = (refAxis + 1) % 3, r2 = (refAxis + 2) % 3;
        const int sides[2] = {r1, r2};
        PxVec3* src = polyA;
        PxVec3* dst = polyB;
        // Two cuts per side axis keep what lies between c - e and c + e. After each cut the
        // buffers trade places, so src holds the latest polygon when the loop ends.
        for (int side : sides)
        {
            const PxVec3 axis = ref.axis[side];
            const PxReal e = ref.h[static_cast<unsigned>(side)];
            const PxReal c = ref.c.dot(axis);
            count = ClipPolygon(src, count, axis, c + e, dst);
            PxVec3* t = src;
            src = dst;
            dst = t;
            count = ClipPolygon(src, count, -axis, -c + e, dst);
            t = src;
            src = dst;
            dst = t;
        }
        const PxReal planeOffset = ref.c.dot(nr) + ref.h[static_cast<unsigned>(refAxis)];
        GeneratedContact points[8];
        PxU32 kept = 0;
        for (PxU32 i = 0; i < count; ++i)
        {
            const PxReal s = src[i].dot(nr) - planeOffset;
            if (s >= contactDistance)
                continue;
            // s is negative for a corner below the reference face. The point is moved half of
            // that, midway between corner and face. The stored normal is n, not nr, so that it
            // runs from b towards a whichever box is the reference.
            kept = AddContact(points, kept, 8, src[i] - nr * (s * 0.5f), n, s);
        }
        kept = ReduceContacts(points, kept, n);
        // ReduceContacts leaves four points at most, so out needs room for four here.
        for (PxU32 i = 0; i < kept; ++i)
            out[i] = points[i];
        return kept;
    }
    // Edge against edge: the closest points of the two supporting edges.
    const int i = (kind - 6) / 3, j = (kind - 6) % 3;
    // Goes from each centre to the middle of the edge that faces the other box: the two axes
    // across the edge are followed to the side facing it, the edge's own axis is left out.
    PxVec3 pa = a.c, pb = b.c;
    for (int k = 0; k < 3; ++k)
    {
        if (k != i)
            pa += a.axis[k] * (a.h[static_cast<unsigned>(k)] * Sign(a.axis[k].dot(-n)));
        if (k != j)
            pb += b.axis[k] * (b.h[static_cast<unsigned>(k)] * Sign(b.axis[k].dot(n)));
    }
    const PxVec3 ea = a.axis[i] * a.h[static_cast<unsigned>(i)];
    const PxVec3 eb = b.axis[j] * b.h[static_cast<unsigned>(j)];
    PxReal s, t;
    SegmentSegment(pa - ea, pa + ea, pb - eb, pb + eb, s, t);
    // s runs from 0 to 1 over the whole edge, which is two half extents long; hence the factor 2.
    const PxVec3 qa = pa - ea + ea * (2.0f * s);
    const PxVec3 qb = pb - eb + eb * (2.0f * t);
    return AddContact(out, 0, 1, (qa + qb) * 0.5f, n, sep);
}

// Only the normal depends on which shape comes first. Position and separation lie midway between
// the two surfaces and stay valid after a swap.
PxU32 Flip(PxU32 count, GeneratedContact* out)
{
    for (PxU32 i = 0; i < count; ++i)
        out[i].normal = -out[i].normal;
    return count;
}

// Ranks the types so that GenerateContacts needs code for one order of each pair only. What is
// neither a sphere nor a capsule ranks as a box.
int TypeOrder(PxGeometryType::Enum t)
{
    return t == PxGeometryType::eSPHERE ? 0 : (t == PxGeometryType::eCAPSULE ? 1 : 2);
}

// --- rays ----------------------------------------------------------------

bool RaySphere(const PxVec3& center, PxReal radius, const PxVec3& o, const PxVec3& d, PxReal maxDistance,
               PxReal& t, PxVec3& normal)
{
    // d must be a unit vector, as the squared term of the quadratic is taken as 1. With the centre
    // at the origin, radius 1, o = (-3,0,0) and d = +x: c = 8, b = -3, disc = 1 and t = 3 - 1 = 2.
    const PxVec3 m = o - center;
    const PxReal c = m.magnitudeSquared() - radius * radius;
    // A start inside the sphere or on it is a hit at distance 0, with a normal against the ray
    // because no entry point exists. The capsule and box tests follow the same rule.
    if (c <= 0.0f)
    {
        t = 0.0f;
        normal = -d;
        return true;
    }
    const PxReal b = m.dot(d);
    if (b > 0.0f)
        return false;
    const PxReal disc = b * b - c;
    if (disc < 0.0f)
        return false;
    t = -b - PxSqrt(disc);
    if (t < 0.0f)
        t = 0.0f;
    if (t > maxDistance)
        return false;
    normal = (o + d * t - center).getNormalized();
    return true;
}

bool RayCapsule(const PxVec3& p0, const PxVec3& p1, PxReal radius, const PxVec3& o, const PxVec3& d,
                PxReal maxDistance, PxReal& t, PxVec3& normal)
{
    const PxVec3 axis = p1 - p0;
    const PxReal len2 = axis.magnitudeSquared();
    const PxVec3 closest = ClosestOnSegment(o, p0, p1);
    if ((o - closest).magnitudeSquared() <= radius * radius)
    {
        t = 0.0f;
        normal = -d;
        return true;
    }
    // A capsule without length is a sphere, and dividing by len below would fail. SweepGeometry
    // relies on this when it passes two spheres here.
    if (len2 < 1e-12f)
        return RaySphere(p0, radius, o, d, maxDistance, t, normal);
    // The infinite cylinder, then the end spheres.
    const PxReal len = PxSqrt(len2);
    const PxVec3 u = axis / len;
    const PxVec3 m = o - p0;
    // Without the parts along the axis the cylinder becomes a circle in a plane. dPerp is shorter
    // than 1 when the ray is tilted, so here the quadratic keeps its factor a.
    const PxVec3 dPerp = d - u * d.dot(u);
    const PxVec3 mPerp = m - u * m.dot(u);
    const PxReal a = dPerp.magnitudeSquared();
    bool found = false;
    PxReal best = PX_MAX_F32;
    PxVec3 bestNormal;
    if (a > 1e-12f)
    {
        const PxReal b = mPerp.dot(dPerp);
        const PxReal c = mPerp.magnitudeSquared() - radius * radius;
        const PxReal disc = b * b - a * c;
        if (disc >= 0.0f)
        {
            const PxReal tc = (-b - PxSqrt(disc)) / a;
            if (tc >= 0.0f && tc <= maxDistance)
            {
                const PxReal along = (m + d * tc).dot(u);
                // The cylinder has no end here, so a hit counts only between the two segment ends.
                // Beyond them the spheres decide.
                if (along >= 0.0f && along <= len)
                {
                    best = tc;
                    const PxVec3 hit = o + d * tc;
                    bestNormal = (hit - (p0 + u * along)).getNormalized();
                    found = true;
                }
            }
        }
    }
    // Full spheres are tested, not halves. Their inner halves lie within the cylinder and cannot
    // be reached before its side, so taking the earliest hit gives the right surface.
    for (const PxVec3& end : {p0, p1})
    {
        PxReal ts;
        PxVec3 ns;
        if (RaySphere(end, radius, o, d, maxDistance, ts, ns) && ts < best)
        {
            best = ts;
            bestNormal = ns;
            found = true;
        }
    }
    if (!found)
        return false;
    t = best;
    normal = bestNormal;
    return true;
}

// A ray against a box of half extents h at the origin of the ray's frame.
bool RayBoxLocal(const PxVec3& h, const PxVec3& o, const PxVec3& d, PxReal maxDistance, PxReal& t, PxVec3& normal)
{
    if (PxAbs(o.x) <= h.x && PxAbs(o.y) <= h.y && PxAbs(o.z) <= h.z)
    {
        t = 0.0f;
        normal = -d;
        return true;
    }
    PxReal tmin = 0.0f, tmax = maxDistance;
    int axis = -1;
    PxReal axisSign = 0.0f;
    for (unsigned i = 0; i < 3; ++i)
    {
        // The ray runs along these two faces: it can only hit if it already lies between them, and
        // the division below must be avoided.
        if (PxAbs(d[i]) < 1e-12f)
        {
            if (PxAbs(o[i]) > h[i])
                return false;
            continue;
        }
        const PxReal inv = 1.0f / d[i];
        PxReal t1 = (-h[i] - o[i]) * inv, t2 = (h[i] - o[i]) * inv;
        // The sign of the face where the ray enters: moving along +x it enters at -h, whose normal
        // is negative. If the two distances have to be swapped, the ray runs the other way and the
        // sign is positive.
        PxReal s = -1.0f;
        if (t1 > t2)
        {
            const PxReal tmp = t1;
            t1 = t2;
            t2 = tmp;
            s = 1.0f;
        }
        // The last slab to be entered is the face that is hit. With h = 1, o = (-3, 0.5, 0) and d
        // = +x, the x slab gives 2 and 4, so t = 2 with normal -x. An exit before the entry means
        // a miss.
        if (t1 > tmin)
        {
            tmin = t1;
            axis = static_cast<int>(i);
            axisSign = s;
        }
        tmax = PxMin(tmax, t2);
        if (tmin > tmax)
            return false;
    }
    if (axis < 0)
        return false;
    t = tmin;
    normal = PxVec3(0.0f);
    normal[static_cast<unsigned>(axis)] = axisSign;
    return true;
}

// A sphere of radius r moving along d from o against a box at the origin
// of its frame: the box grown by r (faces, then edge capsules and corner
// spheres where the grown box's entry point lies beyond two or three faces).
bool SphereSweepBoxLocal(const PxVec3& h, PxReal r, const PxVec3& o, const PxVec3& d, PxReal maxDistance,
                         PxReal& t, PxVec3& normal, PxVec3& contact)
{
    PxReal te;
    PxVec3 ne;
    // The grown box contains the rounded shape that the sphere's centre can really touch, so
    // missing it rules out a hit. Hitting it does not prove one, because its corners are square.
    if (!RayBoxLocal(h + PxVec3(r), o, d, maxDistance, te, ne))
        return false;
    const PxVec3 p = o + d * te;
    int outside = 0;
    PxVec3 corner;
    for (unsigned i = 0; i < 3; ++i)
    {
        if (PxAbs(p[i]) > h[i])
            ++outside;
        corner[i] = p[i] >= 0.0f ? h[i] : -h[i];
    }
    // Beyond one face at most, the grown and the rounded box have the same flat surface, and the
    // ray's hit is exact.
    if (outside <= 1 && te > 0.0f)
    {
        t = te;
        normal = ne;
        contact = p - ne * r;
        return true;
    }
    if (te == 0.0f)
    {
        // Starts inside the grown box: inside the rounded one only when the
        // centre is within r of the box.
        const PxVec3 q(PxClamp(o.x, -h.x, h.x), PxClamp(o.y, -h.y, h.y), PxClamp(o.z, -h.z, h.z));
        if ((o - q).magnitudeSquared() <= r * r)
        {
            t = 0.0f;
            normal = -d;
            contact = o;
            return true;
        }
    }
    // Edges meeting at the nearest corner: the earliest capsule hit.
    bool found = false;
    PxReal best = PX_MAX_F32;
    // Each capsule runs from the nearest corner along one edge to the corner at its other end.
    // Together the three cover the rounded edges, and their end spheres cover the rounded corner.
    for (unsigned i = 0; i < 3; ++i)
    {
        PxVec3 other = corner;
        other[i] = -corner[i];
        PxReal ti;
        PxVec3 ni;
        if (RayCapsule(corner, other, r, o, d, maxDistance, ti, ni) && ti < best)
        {
            best = ti;
            normal = ni;
            found = true;
        }
    }
    if (!found)
        return false;
    t = best;
    contact = o + d * t - normal * r;
    return true;
}

// Conservative advancement of a along dir against b: the cores' distance
// bounds each step, so a never passes the first contact.
bool AdvanceSweep(const GeomInstance& a, const PxVec3& dir, PxReal maxDistance, const GeomInstance& b,
                  SweepResult& result)
{
    const PxReal radii = a.radius + b.radius;
    PxReal t = 0.0f;
    ClosestPoints cp;
    for (int iteration = 0; iteration < 64; ++iteration)
    {
        // Moved from the start by the full distance each time, so rounding does not build up over
        // the steps.
        cp = CoreDistance(Translated(a, dir * t), b);
        const PxReal sep = cp.distance - radii;
        if (iteration == 0 && sep <= 0.0f)
            return false;  // an overlap at the start: the caller's business
        if (sep <= 1e-5f)
            break;
        // How fast the gap closes per unit of travel, as the normal points from b to a. With a gap
        // of 2 and a rate of 0.5 the step is 4. A plane across the normal keeps the convex shapes
        // apart until then, and a motion that does not approach it cannot hit.
        const PxReal closing = -dir.dot(cp.normal);
        if (closing <= 1e-6f)
            return false;
        t += sep / closing;
        if (t > maxDistance)
            return false;
        // The steps have run out: a gap within 1e-3 is still taken as a contact, a larger one as a
        // miss.
        if (iteration == 63 && sep > 1e-3f)
            return false;
    }
    result.distance = t;
    result.normal = cp.normal;
    result.position = cp.pointB + cp.normal * b.radius;
    return true;
}
}  // namespace

// Brings a shape into the form the tests use, with its segment ends in world space. A capsule lies
// along its local x axis; spheres and boxes have both ends at the centre. Other geometry types get
// a pose only, and their type keeps its default.
GeomInstance GeomInstance::Make(const PxGeometry& geometry, const PxTransform& pose)
{
    GeomInstance g;
    g.pose = pose;
    switch (geometry.getType())
    {
        case PxGeometryType::eSPHERE:
            g.type = PxGeometryType::eSPHERE;
            g.radius = static_cast<const PxSphereGeometry&>(geometry).radius;
            g.p0 = g.p1 = pose.p;
            break;
        case PxGeometryType::eCAPSULE:
        {
            const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(geometry);
            g.type = PxGeometryType::eCAPSULE;
            g.radius = c.radius;
            g.halfHeight = c.halfHeight;
            const PxVec3 axis = pose.q.getBasisVector0() * c.halfHeight;
            g.p0 = pose.p - axis;
            g.p1 = pose.p + axis;
            break;
        }
        case PxGeometryType::eBOX:
            g.type = PxGeometryType::eBOX;
            g.halfExtents = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
            g.p0 = g.p1 = pose.p;
            break;
        default:
            break;
    }
    return g;
}

// The core point farthest along dir, without the radius, which callers add or subtract themselves.
// Only the direction of dir matters, not its length. On a tie a capsule answers p0.
PxVec3 GeomInstance::Support(const PxVec3& dir) const
{
    switch (type)
    {
        case PxGeometryType::eCAPSULE: return p0.dot(dir) >= p1.dot(dir) ? p0 : p1;
        case PxGeometryType::eBOX:
        {
            PxVec3 s = pose.p;
            for (int i = 0; i < 3; ++i)
            {
                const PxVec3 axis = BoxAxis(pose, i);
                s += axis * (halfExtents[static_cast<unsigned>(i)] * Sign(axis.dot(dir)));
            }
            return s;
        }
        default: return p0;
    }
}

PxBounds3 GeomInstance::Bounds() const
{
    switch (type)
    {
        case PxGeometryType::eBOX: return PxBounds3::basisExtent(pose.p, PxMat33(pose.q), halfExtents);
        case PxGeometryType::eSPHERE:
        case PxGeometryType::eCAPSULE:
        {
            PxBounds3 b = PxBounds3::boundsOfPoints(p0, p1);
            b.fattenFast(radius);
            return b;
        }
        default: return PxBounds3::centerExtents(pose.p, PxVec3(0.0f));
    }
}

PxBounds3 GeometryBounds(const PxGeometry& geometry, const PxTransform& pose)
{
    return GeomInstance::Make(geometry, pose).Bounds();
}

PxVec3 ClosestOnSegment(const PxVec3& p, const PxVec3& a, const PxVec3& b)
{
    const PxVec3 ab = b - a;
    const PxReal len2 = ab.magnitudeSquared();
    if (len2 <= 0.0f)
        return a;
    const PxReal t = PxClamp((p - a).dot(ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

// Finds the positions s and t, both from 0 to 1, of the closest points on two segments. Segments
// without length count as points and are handled first, since a and e are divisors further on.
void SegmentSegment(const PxVec3& p0, const PxVec3& p1, const PxVec3& q0, const PxVec3& q1, PxReal& s, PxReal& t)
{
    const PxVec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const PxReal a = d1.magnitudeSquared(), e = d2.magnitudeSquared(), f = d2.dot(r);
    const PxReal eps = 1e-12f;
    if (a <= eps && e <= eps)
    {
        s = t = 0.0f;
        return;
    }
    if (a <= eps)
    {
        s = 0.0f;
        t = PxClamp(f / e, 0.0f, 1.0f);
        return;
    }
    const PxReal c = d1.dot(r);
    if (e <= eps)
    {
        t = 0.0f;
        s = PxClamp(-c / a, 0.0f, 1.0f);
        return;
    }
    const PxReal b = d1.dot(d2);
    const PxReal denom = a * e - b * b;
    // The limit is scaled by a * e, so it tests the angle and not the size of the segments.
    // Parallel segments have many closest pairs; s = 0 picks one, and t is then derived from it.
    s = denom > eps * a * e ? PxClamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
    t = (b * s + f) / e;
    // Clamping t moves the point on the second segment, so s must be solved again. From
    // (0,0,0)-(4,0,0) to (6,1,0)-(6,3,0): s is clamped to 1, t comes out as -0.5 and becomes 0, s
    // is again 1.5 clamped to 1.
    if (t < 0.0f)
    {
        t = 0.0f;
        s = PxClamp(-c / a, 0.0f, 1.0f);
    }
    else if (t > 1.0f)
    {
        t = 1.0f;
        s = PxClamp((b - c) / a, 0.0f, 1.0f);
    }
}

ClosestPoints CoreDistance(const GeomInstance& a, const GeomInstance& b)
{
    ClosestPoints result;
    // Point and segment cores have exact closest points.
    if (a.type != PxGeometryType::eBOX && b.type != PxGeometryType::eBOX)
    {
        PxReal s, t;
        SegmentSegment(a.p0, a.p1, b.p0, b.p1, s, t);
        result.pointA = a.p0 + (a.p1 - a.p0) * s;
        result.pointB = b.p0 + (b.p1 - b.p0) * t;
        const PxVec3 d = result.pointA - result.pointB;
        result.distance = d.magnitude();
        result.normal = result.distance > 0.0f ? d / result.distance : PxVec3(0.0f, 1.0f, 0.0f);
        return result;
    }
    Simplex s;
    // v is the present estimate of the shortest vector from b to a. The loop shrinks it; the first
    // guess only needs some direction, so coinciding centres get the x axis.
    PxVec3 v = a.pose.p - b.pose.p;
    if (v.magnitudeSquared() < 1e-12f)
        v = PxVec3(1.0f, 0.0f, 0.0f);
    {
        const PxVec3 pa = a.Support(-v), pb = b.Support(v);
        s.v[0] = {pa - pb, pa, pb};
        s.count = 1;
    }
    bool inside = false;
    for (int iteration = 0; iteration < 64; ++iteration)
    {
        v = ClosestOnSimplex(s, inside);
        const PxReal v2 = v.magnitudeSquared();
        if (inside || v2 < 1e-14f)
        {
            inside = true;
            break;
        }
        const PxVec3 pa = a.Support(-v), pb = b.Support(v);
        const PxVec3 w = pa - pb;
        // Stops when the new support point brings v no closer than one part in a million, or is
        // already known. The check on the count keeps the write below within the four slots.
        if (v2 - v.dot(w) <= 1e-6f * v2 || Contains(s, w) || s.count == 4)
            break;
        s.v[s.count] = {w, pa, pb};
        ++s.count;
    }
    // A distance of 0 tells the caller that the cores overlap. The points and the normal are then
    // only placeholders: SignedDistance and the capsule and box contacts look for the
    // least-overlap axis instead.
    if (inside)
    {
        result.distance = 0.0f;
        result.pointA = result.pointB = a.pose.p;
        result.normal = PxVec3(0.0f, 1.0f, 0.0f);
        return result;
    }
    // The weights found for the difference points apply to the points they came from as well,
    // which gives the closest point on each core.
    PxVec3 pa(0.0f), pb(0.0f);
    for (int i = 0; i < s.count; ++i)
    {
        pa += s.v[i].a * s.bary[i];
        pb += s.v[i].b * s.bary[i];
    }
    result.pointA = pa;
    result.pointB = pb;
    result.distance = v.magnitude();
    result.normal = v / result.distance;
    return result;
}

PxU32 GenerateContacts(const GeomInstance& a, const GeomInstance& b, PxReal contactDistance, GeneratedContact* out)
{
    if (a.type == PxGeometryType::eINVALID || b.type == PxGeometryType::eINVALID)
        return 0;
    // Puts the simpler shape first. The swapped call passes this test, so the recursion is one
    // level deep, and Flip turns the normals back to point from b towards a.
    if (TypeOrder(a.type) > TypeOrder(b.type))
        return Flip(GenerateContacts(b, a, contactDistance, out), out);
    switch (a.type)
    {
        case PxGeometryType::eSPHERE:
            if (b.type == PxGeometryType::eSPHERE)
                return PointPointContacts(a.p0, a.radius, b.p0, b.radius, contactDistance, out);
            if (b.type == PxGeometryType::eCAPSULE)
                return SphereCapsuleContacts(a, b, contactDistance, out);
            return SphereBoxContacts(a, b, contactDistance, out);
        case PxGeometryType::eCAPSULE:
            if (b.type == PxGeometryType::eCAPSULE)
                return CapsuleCapsuleContacts(a, b, contactDistance, out);
            return CapsuleBoxContacts(a, b, contactDistance, out);
        default: return BoxBoxContacts(a, b, contactDistance, out);
    }
}

PxReal SignedDistance(const GeomInstance& a, const GeomInstance& b, PxVec3* normal)
{
    const ClosestPoints cp = CoreDistance(a, b);
    // Exact even when the result is negative, as long as only the radii overlap: two spheres of
    // radius 0.5 with centres 0.8 apart give 0.8 - 0.5 - 0.5 = -0.2.
    if (cp.distance > kCoreOverlap)
    {
        if (normal != nullptr)
            *normal = cp.normal;
        return cp.distance - a.radius - b.radius;
    }
    // The cores overlap: the least-overlap direction.
    PxVec3 n(0.0f, 1.0f, 0.0f);
    PxReal sep;
    if (a.type == PxGeometryType::eBOX && b.type == PxGeometryType::eBOX)
    {
        int kind;
        sep = BoxBoxSat(FrameOf(a), FrameOf(b), kind, n);
    }
    else if (b.type == PxGeometryType::eBOX)
    {
        PxVec3 nl;
        sep = SegmentBoxSat(b.halfExtents, b.pose.transformInv(a.p0), b.pose.transformInv(a.p1), nl) - a.radius;
        n = b.pose.rotate(nl);
    }
    else if (a.type == PxGeometryType::eBOX)
    {
        PxVec3 nl;
        sep = SegmentBoxSat(a.halfExtents, a.pose.transformInv(b.p0), a.pose.transformInv(b.p1), nl) - b.radius;
        // SegmentBoxSat answers a normal from the box towards the segment. Here the box is a, so
        // the sign is turned; in the branch above the box is b and it already fits.
        n = -a.pose.rotate(nl);
    }
    else
    {
        // Two cores without volume that meet: any direction across both frees them, and the depth
        // is the full sum of the radii.
        const PxVec3 ua = a.p1 - a.p0, ub = b.p1 - b.p0;
        PxVec3 c = ua.cross(ub);
        if (c.magnitudeSquared() > 1e-12f)
            n = c.getNormalized();
        else if (ua.magnitudeSquared() > 1e-12f)
            n = Perpendicular(ua.getNormalized());
        else if (ub.magnitudeSquared() > 1e-12f)
            n = Perpendicular(ub.getNormalized());
        sep = -(a.radius + b.radius);
    }
    if (normal != nullptr)
        *normal = n;
    return sep;
}

namespace
{
// Whether two boxes overlap (touching counts), by their fifteen separating
// axes. Exact where the distance search of the cores is not: a box a hundred
// times longer than the other can end that search short of the origin.
bool BoxesOverlap(const BoxFrame& a, const BoxFrame& b)
{
    // One axis with a gap proves the boxes apart, so the first one found ends the search; overlap
    // is answered only after the last axis has failed to show a gap.
    const PxVec3 d = a.c - b.c;
    for (int i = 0; i < 3; ++i)
    {
        if (PxAbs(d.dot(a.axis[i])) > a.h[static_cast<unsigned>(i)] + ProjectedRadius(b, a.axis[i]))
            return false;
        if (PxAbs(d.dot(b.axis[i])) > ProjectedRadius(a, b.axis[i]) + b.h[static_cast<unsigned>(i)])
            return false;
    }
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            PxVec3 l = a.axis[i].cross(b.axis[j]);
            // Edges this close to parallel: the face axes decide.
            if (l.magnitudeSquared() < 1e-6f)
                continue;
            l = l.getNormalized();
            if (PxAbs(d.dot(l)) > ProjectedRadius(a, l) + ProjectedRadius(b, l))
                return false;
        }
    }
    return true;
}
}  // namespace

bool Overlap(const GeomInstance& a, const GeomInstance& b)
{
    if (a.type == PxGeometryType::eBOX && b.type == PxGeometryType::eBOX)
        return BoxesOverlap(FrameOf(a), FrameOf(b));
    return SignedDistance(a, b, nullptr) <= 0.0f;
}

// Moves a along unitDir against a resting b. The direction must be a unit vector, because the
// distance in the result is measured along it. On a miss nothing is written to result.
bool SweepGeometry(const GeomInstance& a, const PxVec3& unitDir, PxReal maxDistance, const GeomInstance& b,
                   SweepResult& result)
{
    if (a.type == PxGeometryType::eINVALID || b.type == PxGeometryType::eINVALID)
        return false;
    PxVec3 n;
    // A start in overlap or in touch is a hit at distance 0. The normal is the way out for a, and
    // the position is simply a's centre, not a point of contact.
    if (SignedDistance(a, b, &n) <= 0.0f)
    {
        result.distance = 0.0f;
        result.normal = n;
        result.position = a.pose.p;
        return true;
    }
    // A sphere against anything, and anything against a sphere (moving the
    // sphere the other way), have exact answers.
    if (a.type == PxGeometryType::eSPHERE || b.type == PxGeometryType::eSPHERE)
    {
        // When only b is a sphere, a is held still and b moves the opposite way, which gives the
        // same relative motion and the same distance.
        const bool reversed = a.type != PxGeometryType::eSPHERE;
        const GeomInstance& sphere = reversed ? b : a;
        const GeomInstance& other = reversed ? a : b;
        const PxVec3 dir = reversed ? -unitDir : unitDir;
        PxReal t;
        PxVec3 nrm, contact;
        bool hit;
        if (other.type == PxGeometryType::eBOX)
        {
            // A rotation and a shift keep lengths, so t found in the box's frame holds in the
            // world too; only the normal and the contact must be brought back.
            const PxVec3 o = other.pose.transformInv(sphere.p0);
            const PxVec3 d = other.pose.rotateInv(dir);
            hit = SphereSweepBoxLocal(other.halfExtents, sphere.radius, o, d, maxDistance, t, nrm, contact);
            if (hit)
            {
                nrm = other.pose.rotate(nrm);
                contact = other.pose.transform(contact);
            }
        }
        else
        {
            // Growing the resting shape by the sphere's radius shrinks the moving sphere to a
            // point: radii 1 and 0.5 become a ray against radius 1.5. Going back from the centre
            // by the sphere's own radius gives the contact.
            hit = RayCapsule(other.p0, other.p1, other.radius + sphere.radius, sphere.p0, dir, maxDistance, t, nrm);
            if (hit)
                contact = sphere.p0 + dir * t - nrm * sphere.radius;
        }
        if (!hit)
            return false;
        result.distance = t;
        if (reversed)
        {
            // The contact was found with a standing still at its start. In the real motion a has
            // travelled t by then, so the point moves along with it. The normal pointed from a to
            // the sphere b and has to be turned.
            result.normal = -nrm;
            result.position = contact + unitDir * t;
        }
        else
        {
            result.normal = nrm;
            result.position = contact;
        }
        return true;
    }
    return AdvanceSweep(a, unitDir, maxDistance, b, result);
}

bool RaycastGeometry(const GeomInstance& g, const PxVec3& origin, const PxVec3& unitDir, PxReal maxDistance,
                     RayResult& result)
{
    PxReal t = 0.0f;
    PxVec3 n;
    bool hit = false;
    switch (g.type)
    {
        case PxGeometryType::eSPHERE: hit = RaySphere(g.p0, g.radius, origin, unitDir, maxDistance, t, n); break;
        case PxGeometryType::eCAPSULE:
            hit = RayCapsule(g.p0, g.p1, g.radius, origin, unitDir, maxDistance, t, n);
            break;
        case PxGeometryType::eBOX:
        {
            PxVec3 nl;
            hit = RayBoxLocal(g.halfExtents, g.pose.transformInv(origin), g.pose.rotateInv(unitDir), maxDistance, t, nl);
            // A start inside the box uses the given direction itself, which saves it from the
            // rounding of a turn into the box's frame and back.
            if (hit)
                n = t == 0.0f ? -unitDir : g.pose.rotate(nl);
            break;
        }
        default: break;
    }
    if (!hit)
        return false;
    result.distance = t;
    result.position = origin + unitDir * t;
    result.normal = n;
    result.u = result.v = 0.0f;
    return true;
}

// Mass and inertia about the centre for a density of 1, so the mass equals the volume; both scale
// linearly with a real density. Other geometry types answer the default values of MassProperties.
MassProperties GeometryMass(const PxGeometry& geometry)
{
    MassProperties m;
    const PxReal pi = PxPi;
    switch (geometry.getType())
    {
        case PxGeometryType::eSPHERE:
        {
            const PxReal r = static_cast<const PxSphereGeometry&>(geometry).radius;
            m.mass = 4.0f / 3.0f * pi * r * r * r;
            m.inertia = PxMat33::createDiagonal(PxVec3(0.4f * m.mass * r * r));
            break;
        }
        case PxGeometryType::eBOX:
        {
            const PxVec3 h = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
            // The sides are twice the half extents, hence the factor 8. A cube with half extents 1
            // has mass 8, k = 8 / 3 and an inertia of 16 / 3, about 5.33, about each axis.
            m.mass = 8.0f * h.x * h.y * h.z;
            const PxReal k = m.mass / 3.0f;
            m.inertia = PxMat33::createDiagonal(
                PxVec3(k * (h.y * h.y + h.z * h.z), k * (h.x * h.x + h.z * h.z), k * (h.x * h.x + h.y * h.y)));
            break;
        }
        case PxGeometryType::eCAPSULE:
        {
            const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(geometry);
            const PxReal r = c.radius, hh = c.halfHeight;
            const PxReal cylinder = pi * r * r * 2.0f * hh;
            const PxReal sphere = 4.0f / 3.0f * pi * r * r * r;
            m.mass = cylinder + sphere;
            // The cylinder about its axis and across it, the two half spheres
            // at the ends (their centres 3r/8 out from the cylinder's caps).
            const PxReal axial = 0.5f * cylinder * r * r + 0.4f * sphere * r * r;
            // The half spheres' own inertia and the shift of their centres to hh + 3r/8 combine
            // into 0.4 r^2 + hh^2 + 0.75 hh r. With hh = 0 the cylinder vanishes and the plain
            // sphere's 0.4 r^2 is left.
            const PxReal across = cylinder * (3.0f * r * r + 4.0f * hh * hh) / 12.0f +
                                  sphere * (0.4f * r * r + hh * hh + 0.75f * hh * r);
            m.inertia = PxMat33::createDiagonal(PxVec3(axial, across, across));
            break;
        }
        default: break;
    }
    return m;
}

// Answers the three principal moments and, in axes, the rotation whose columns are the matching
// directions. The tensor must be symmetric: only the entries above the diagonal are looked at to
// choose each rotation and to decide when to stop.
PxVec3 DiagonalizeInertia(const PxMat33& tensor, PxQuat& axes)
{
    // Jacobi rotations on a symmetric matrix, accumulated as a rotation.
    PxMat33 a = tensor;
    PxMat33 v = PxMat33::identity();
    for (int sweep = 0; sweep < 24; ++sweep)
    {
        const PxReal off = PxAbs(a(0, 1)) + PxAbs(a(0, 2)) + PxAbs(a(1, 2));
        const PxReal diag = PxAbs(a(0, 0)) + PxAbs(a(1, 1)) + PxAbs(a(2, 2));
        if (off <= 1e-9f * diag)
            break;
        for (unsigned p = 0; p < 2; ++p)
        {
            for (unsigned q = p + 1; q < 3; ++q)
            {
                const PxReal apq = a(p, q);
                // Nothing to remove here, and theta would divide by zero.
                if (apq == 0.0f)
                    continue;
                // Picks the smaller of the two angles, at most 45 degrees, that make this entry
                // zero. With diagonal entries 2 and 4 and apq = 1: theta = 1, t = 1 / 2.414 =
                // 0.414, and the entries become 1.586 and 4.414.
                const PxReal theta = (a(q, q) - a(p, p)) / (2.0f * apq);
                const PxReal t = Sign(theta) / (PxAbs(theta) + PxSqrt(theta * theta + 1.0f));
                const PxReal c = 1.0f / PxSqrt(t * t + 1.0f), s = t * c;
                PxMat33 j = PxMat33::identity();
                j[p][p] = c;
                j[q][q] = c;
                j[q][p] = s;   // row p, column q
                j[p][q] = -s;  // row q, column p
                // Both lines must use the same j in this order, so that v keeps turning the
                // original tensor into a. A later rotation may disturb an entry cleared before,
                // which is why the sweeps repeat.
                a = j.getTranspose() * a * j;
                v = v * j;
            }
        }
    }
    // A proper rotation: the columns of v are the axes.
    if (v.getDeterminant() < 0.0f)
        v.column2 = -v.column2;
    axes = PxQuatFromMat33(v);
    return PxVec3(a(0, 0), a(1, 1), a(2, 2));
}
}  // namespace kit
}  // namespace physx
