// Cooking: convex hulls (an incremental hull over the points, the farthest
// point first, in double precision) and triangle meshes (checked triangles
// ordered along a Morton curve), written as the kit's cooked streams.
#include "Kits/Physics3D/PxCooking.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Kits/Physics3D/KitMeshes.h"

namespace physx
{
namespace
{
using kit::Array;

struct D3
{
    double x, y, z;
};

D3 Sub(const D3& a, const D3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 Cross(const D3& a, const D3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const D3& a, const D3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Length(const D3& a)
{
    return std::sqrt(Dot(a, a));
}

// A triangle of the growing hull. Faces are never removed from the builder's array, only marked
// dead, so an index into it stays valid while new faces are appended.
struct HullFace
{
    PxU32 v[3];
    // Unit normal; a point x on the plane satisfies n.x + d = 0, and positive values lie outside
    // the hull.
    D3 n;
    double d;
    bool alive;
    // Indices of points not yet in the hull that lie beyond this face. A point sits in at most one
    // face's list, so adding a hull vertex only has to redistribute the lists of the faces it
    // removes.
    Array<PxU32> outside;
};

// Used once: Build grows the hull from a tetrahedron, then Output reads the living faces. The
// points are held by reference, so the caller's array must outlive the builder and stay unchanged.
class HullBuilder
{
public:
    HullBuilder(const Array<D3>& points, PxU32 vertexLimit) : m_Points(points), m_Limit(vertexLimit) {}

    // False when the points span no volume.
    bool Build()
    {
        double extent = 0.0;
        for (const D3& p : m_Points)
            extent = std::max(extent, std::max(std::fabs(p.x), std::max(std::fabs(p.y), std::fabs(p.z))));
        // The tolerance scales with the largest absolute coordinate, because rounding error does
        // too: coordinates up to 100 give 8e-7. The floor keeps it above zero when every point is
        // at the origin. InitialSimplex and all outside tests depend on it, so it is set first.
        m_Epsilon = 1e-9 * std::max(extent, 1e-30) * 8.0;
        PxU32 s[4];
        if (!InitialSimplex(s))
            return false;
        for (int i = 0; i < 4; ++i)
            m_Used.push_back(s[i]);
        // Faces of the tetrahedron, wound outwards.
        const PxU32 faces[4][3] = {{s[0], s[1], s[2]}, {s[0], s[3], s[1]}, {s[1], s[3], s[2]}, {s[2], s[3], s[0]}};
        for (const auto& f : faces)
            AddFace(f[0], f[1], f[2]);
        // The four faces are wound consistently with one another, but whether they point out or in
        // depends on which side s[3] fell. The centroid is strictly inside the tetrahedron, so it
        // must be on the negative side of each plane.
        const D3 inside = Centroid(s);
        for (HullFace& f : m_Faces)
        {
            if (Dot(f.n, inside) + f.d > 0.0)
            {
                std::swap(f.v[1], f.v[2]);
                // Swapping two corners reverses the winding, so the stored normal and offset have
                // to be computed again to match.
                Plane(f);
            }
        }
        // The other points are handed to the starting faces. One that is outside none of them by
        // more than the tolerance is already covered by the hull and is never looked at again.
        for (PxU32 i = 0; i < m_Points.size(); ++i)
        {
            if (std::find(m_Used.begin(), m_Used.end(), i) == m_Used.end())
                Assign(i, 0, static_cast<PxU32>(m_Faces.size()));
        }
        // Each pass adds one vertex. With a limit of 4 the tetrahedron itself is the result; when
        // the limit stops the loop early, the hull is an inner approximation and some points
        // remain outside it.
        while (m_Used.size() < m_Limit)
        {
            // The point farthest outside any face.
            PxU32 bestFace = PX_MAX_U32, bestPoint = 0;
            double bestDistance = m_Epsilon;
            for (PxU32 f = 0; f < m_Faces.size(); ++f)
            {
                const HullFace& face = m_Faces[f];
                if (!face.alive)
                    continue;
                for (PxU32 p : face.outside)
                {
                    const double d = Distance(face, p);
                    // The strict comparison lets the first of equally distant points win, which
                    // keeps the result repeatable for the same input.
                    if (d > bestDistance)
                    {
                        bestDistance = d;
                        bestFace = f;
                        bestPoint = p;
                    }
                }
            }
            // No living face has a point beyond the tolerance, so the hull is complete.
            if (bestFace == PX_MAX_U32)
                break;
            AddPoint(bestPoint);
        }
        return true;
    }

    // The hull's vertices and outward triangles, vertices renumbered in order of use.
    void Output(Array<PxVec3>& vertices, Array<PxU32>& triangles) const
    {
        // Maps a point index to its output number, PX_MAX_U32 meaning not yet numbered. Only
        // living faces are walked, so points inside the hull, and earlier hull vertices later
        // swallowed by it, are not written.
        Array<PxU32> number(m_Points.size(), PX_MAX_U32);
        for (const HullFace& f : m_Faces)
        {
            if (!f.alive)
                continue;
            for (PxU32 v : f.v)
            {
                if (number[v] == PX_MAX_U32)
                {
                    number[v] = static_cast<PxU32>(vertices.size());
                    const D3& p = m_Points[v];
                    vertices.push_back(PxVec3(static_cast<PxReal>(p.x), static_cast<PxReal>(p.y), static_cast<PxReal>(p.z)));
                }
                triangles.push_back(number[v]);
            }
        }
    }

private:
    D3 Centroid(const PxU32* s) const
    {
        D3 c = {0.0, 0.0, 0.0};
        for (int i = 0; i < 4; ++i)
        {
            c.x += m_Points[s[i]].x / 4.0;
            c.y += m_Points[s[i]].y / 4.0;
            c.z += m_Points[s[i]].z / 4.0;
        }
        return c;
    }

    // Picks four points that span a volume: two far apart, the one farthest from their line, then
    // the one farthest from their plane. Returns false when the points are nearly coincident,
    // collinear or flat. It reads point 0 unconditionally, so the array must not be empty.
    bool InitialSimplex(PxU32* s) const
    {
        const PxU32 n = static_cast<PxU32>(m_Points.size());
        // The two extreme points farthest apart along an axis.
        PxU32 lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        for (PxU32 i = 1; i < n; ++i)
        {
            const double c[3] = {m_Points[i].x, m_Points[i].y, m_Points[i].z};
            for (int k = 0; k < 3; ++k)
            {
                const double l[3] = {m_Points[lo[k]].x, m_Points[lo[k]].y, m_Points[lo[k]].z};
                const double h[3] = {m_Points[hi[k]].x, m_Points[hi[k]].y, m_Points[hi[k]].z};
                if (c[k] < l[k])
                    lo[k] = i;
                if (c[k] > h[k])
                    hi[k] = i;
            }
        }
        double best = -1.0;
        for (int k = 0; k < 3; ++k)
        {
            const double d = Length(Sub(m_Points[hi[k]], m_Points[lo[k]]));
            if (d > best)
            {
                best = d;
                s[0] = lo[k];
                s[1] = hi[k];
            }
        }
        // All points coincide within the tolerance, and no usable axis exists.
        if (best <= m_Epsilon)
            return false;
        const D3 axis = Sub(m_Points[s[1]], m_Points[s[0]]);
        best = 0.0;
        s[2] = s[0];
        for (PxU32 i = 0; i < n; ++i)
        {
            // The length of the cross product is the distance from the line times the axis length:
            // an axis of length 10 and a point 3 away from it give 30. The test after the loop
            // therefore scales the tolerance by the axis length.
            const double d = Length(Cross(axis, Sub(m_Points[i], m_Points[s[0]])));
            if (d > best)
            {
                best = d;
                s[2] = i;
            }
        }
        if (best <= m_Epsilon * Length(axis))
            return false;
        const D3 normal = Cross(axis, Sub(m_Points[s[2]], m_Points[s[0]]));
        const double normalLength = Length(normal);
        best = 0.0;
        s[3] = s[0];
        for (PxU32 i = 0; i < n; ++i)
        {
            // Dividing by the normal's length makes this a true distance. The collinearity test
            // above has already ensured that the length is not zero.
            const double d = std::fabs(Dot(normal, Sub(m_Points[i], m_Points[s[0]]))) / normalLength;
            if (d > best)
            {
                best = d;
                s[3] = i;
            }
        }
        // Thickness must clear a wider margin than the other tests: with coordinates up to 1 the
        // tolerance is 8e-9 and the fourth point must be more than 1.28e-7 off the plane.
        return best > m_Epsilon * 16.0;
    }

    // Derives the normal and offset from the current corner order, counter-clockwise as seen from
    // the side the normal points to. Call it again whenever the corners change.
    void Plane(HullFace& f) const
    {
        const D3& a = m_Points[f.v[0]];
        D3 n = Cross(Sub(m_Points[f.v[1]], a), Sub(m_Points[f.v[2]], a));
        const double len = Length(n);
        // A triangle without area keeps a zero normal instead of dividing by zero; every distance
        // to it is then 0, so it counts as seen by no point.
        if (len > 0.0)
            n = {n.x / len, n.y / len, n.z / len};
        f.n = n;
        f.d = -Dot(n, a);
    }

    // Appending may move the array's storage, so references to faces must not be held across this
    // call; the callers work with indices.
    PxU32 AddFace(PxU32 a, PxU32 b, PxU32 c)
    {
        HullFace f;
        f.v[0] = a;
        f.v[1] = b;
        f.v[2] = c;
        f.alive = true;
        Plane(f);
        m_Faces.push_back(std::move(f));
        return static_cast<PxU32>(m_Faces.size() - 1);
    }

    // Signed distance, positive outside; it is in the points' own units because the normal has
    // unit length.
    double Distance(const HullFace& f, PxU32 p) const { return Dot(f.n, m_Points[p]) + f.d; }

    // Gives the point to the first of the faces [begin, end) it lies outside of.
    void Assign(PxU32 p, PxU32 begin, PxU32 end)
    {
        for (PxU32 f = begin; f < end; ++f)
        {
            if (m_Faces[f].alive && Distance(m_Faces[f], p) > m_Epsilon)
            {
                m_Faces[f].outside.push_back(p);
                return;
            }
        }
    }

    // Replaces every face the point sees with a fan of triangles joining the point to the horizon.
    // The point comes from the outside list of a living face, so at least that face is visible.
    void AddPoint(PxU32 p)
    {
        // The faces the point sees, and the horizon: their edges whose
        // reverse belongs to a face it does not see.
        Array<PxU32> visible;
        for (PxU32 f = 0; f < m_Faces.size(); ++f)
        {
            if (m_Faces[f].alive && Distance(m_Faces[f], p) > m_Epsilon)
                visible.push_back(f);
        }
        Array<PxU64> edges;
        for (PxU32 f : visible)
        {
            const HullFace& face = m_Faces[f];
            // Each directed edge is packed into one integer, start vertex in the high half and end
            // vertex in the low half, so that it can be sorted and searched as a plain number.
            for (int k = 0; k < 3; ++k)
                edges.push_back((static_cast<PxU64>(face.v[k]) << 32) | face.v[(k + 1) % 3]);
        }
        // The sorted copy serves the binary search below, while the edges themselves keep their
        // order and with it the order in which new faces are created.
        Array<PxU64> sorted = edges;
        std::sort(sorted.begin(), sorted.end());
        Array<PxU32> orphans;
        for (PxU32 f : visible)
        {
            // The point itself is dropped from the lists here, since it becomes a vertex. The
            // others lose their face and wait until all the new faces exist.
            m_Faces[f].alive = false;
            for (PxU32 q : m_Faces[f].outside)
            {
                if (q != p)
                    orphans.push_back(q);
            }
            m_Faces[f].outside.clear();
        }
        const PxU32 firstNew = static_cast<PxU32>(m_Faces.size());
        for (PxU64 e : edges)
        {
            const PxU32 a = static_cast<PxU32>(e >> 32), b = static_cast<PxU32>(e);
            // An edge whose reverse is also listed lies between two visible faces and vanishes.
            // For visible faces (1,2,3) and (1,3,4) the edges 3-1 and 1-3 cancel, leaving 1-2,
            // 2-3, 3-4 and 4-1, and so four new faces.
            const PxU64 reverse = (static_cast<PxU64>(b) << 32) | a;
            if (std::binary_search(sorted.begin(), sorted.end(), reverse))
                continue;
            // Keeping the direction the edge had in the removed face makes the new face wind
            // outwards too, and matches it to the surviving neighbour, which runs along the same
            // edge in reverse.
            AddFace(a, b, p);
        }
        m_Used.push_back(p);
        // Sorting by point index makes the new lists independent of which old face each point came
        // from. Points outside none of the new faces are dropped.
        std::sort(orphans.begin(), orphans.end());
        for (PxU32 q : orphans)
            Assign(q, firstNew, static_cast<PxU32>(m_Faces.size()));
    }

    const Array<D3>& m_Points;
    PxU32 m_Limit;
    double m_Epsilon = 0.0;
    Array<HullFace> m_Faces;
    // Points chosen as vertices, compared with the limit. An entry stays even if later faces
    // swallow the point, so the output can have fewer vertices than this but not more.
    Array<PxU32> m_Used;
};

// Spreads the low 10 bits of v so that two zero bits separate neighbours, leaving room to
// interleave three axes. For example 5 (binary 101) becomes 65 (binary 1000001). The input must
// not exceed 1023.
PxU32 ExpandBits(PxU32 v)
{
    v = (v * 0x00010001u) & 0xFF0000FFu;
    v = (v * 0x00000101u) & 0x0F00F00Fu;
    v = (v * 0x00000011u) & 0xC30C30C3u;
    v = (v * 0x00000005u) & 0x49249249u;
    return v;
}

// Copies the three coordinates bytewise, as an arbitrary stride may leave them unaligned. The
// offset is computed in size_t so that a large index times the stride does not wrap at 32 bits.
// The caller checks the index and stride.
PxVec3 PointAt(const PxBoundedData& data, PxU32 i)
{
    PxReal v[3];
    std::memcpy(v, static_cast<const PxU8*>(data.data) + static_cast<size_t>(i) * data.stride, sizeof(v));
    return PxVec3(v[0], v[1], v[2]);
}

class Cooking final : public PxCooking
{
public:
    explicit Cooking(const PxCookingParams& params) : m_Params(params) {}

    // Deletes the object, which PxCreateCooking allocated with kit::New; it must not be used
    // afterwards.
    void release() override { kit::Delete(this); }
    void setParams(const PxCookingParams& params) override { m_Params = params; }
    const PxCookingParams& getParams() const override { return m_Params; }

    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) override
    {
        const char* what = "PxCooking::cookConvexMesh";
        if (!desc.flags.isSet(PxConvexFlag::eCOMPUTE_CONVEX))
        {
            KIT_REPORT(eINVALID_PARAMETER, "%s: the kit cooks hulls of points only (eCOMPUTE_CONVEX)", what);
            return false;
        }
        // Four is the minimum on both counts because the hull starts as a tetrahedron.
        if (desc.points.data == nullptr || desc.points.count < 4 || desc.points.stride < 12 ||
            desc.vertexLimit < 4 || desc.vertexLimit > kit::kConvexMaxVertices)
        {
            KIT_REPORT(eINVALID_PARAMETER, "%s: at least 4 points of 12 bytes and a vertex limit of 4..256 are needed", what);
            return false;
        }
        Array<D3> points;
        points.reserve(desc.points.count);
        for (PxU32 i = 0; i < desc.points.count; ++i)
        {
            const PxVec3 p = PointAt(desc.points, i);
            if (!p.isFinite())
            {
                KIT_REPORT(eINVALID_PARAMETER, "%s: point %u is not finite", what, i);
                return false;
            }
            // Widened to double, so that the builder's cross products and plane distances lose
            // less to rounding.
            points.push_back({p.x, p.y, p.z});
        }
        HullBuilder hull(points, desc.vertexLimit);
        if (!hull.Build())
        {
            KIT_REPORT(eINVALID_PARAMETER, "%s: the points span no volume", what);
            return false;
        }
        Array<PxVec3> vertices;
        Array<PxU32> triangles;
        hull.Output(vertices, triangles);
        // Each polygon of the stream is a triangle; coplanar neighbours are not merged, so a cube
        // gives 12 polygons, not 6. A closed triangle hull of V vertices has 2V - 4 faces, hence
        // 508 for 256 vertices.
        const PxU32 polygonCount = static_cast<PxU32>(triangles.size() / 3);
        if (polygonCount > kit::kConvexMaxPolygons)
        {
            KIT_REPORT(eINTERNAL_ERROR, "%s: the hull has too many faces", what);
            return false;
        }
        // Writing begins only after every check has passed, so rejected input leaves the stream
        // untouched. The order and width of the fields below form the format, and a reader must
        // match them.
        kit::CookedWriter out(stream);
        out.Bytes(kit::kConvexMagic, 4);
        out.U32(kit::kCookedVersion);
        out.U32(static_cast<PxU32>(m_Params.targetPlatform));
        out.U32(static_cast<PxU32>(vertices.size()));
        out.U32(polygonCount);
        out.U32(polygonCount * 3);
        for (const PxVec3& v : vertices)
        {
            out.F32(v.x);
            out.F32(v.y);
            out.F32(v.z);
        }
        for (PxU32 f = 0; f < polygonCount; ++f)
        {
            const PxVec3 a = vertices[triangles[f * 3]], b = vertices[triangles[f * 3 + 1]],
                         c = vertices[triangles[f * 3 + 2]];
            // Computed from the vertices as they are written and in their precision. The three dot
            // products can then differ slightly by rounding; taking the largest for the offset
            // leaves no corner in front of the plane.
            const PxVec3 n = (b - a).cross(c - a).getNormalized();
            // The plane through the face's vertices, placed at the farthest of them.
            const PxReal d = -PxMax(n.dot(a), PxMax(n.dot(b), n.dot(c)));
            out.F32(n.x);
            out.F32(n.y);
            out.F32(n.z);
            out.F32(d);
            // Start of the face's indices in the list that follows, then their number: face 7
            // starts at index 21.
            out.U16(static_cast<PxU16>(f * 3));
            out.U16(3);
        }
        // One byte per index suffices, as the vertex limit keeps indices at 255 or below.
        for (PxU32 index : triangles)
            out.U8(static_cast<PxU8>(index));
        return out.Ok();
    }

    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) override
    {
        const char* what = "PxCooking::cookTriangleMesh";
        const bool in16 = desc.flags.isSet(PxMeshFlag::e16_BIT_INDICES);
        // A triangle is three packed indices, so its stride must be at least 6 bytes for 16-bit
        // indices and 12 for 32-bit ones.
        if (desc.points.data == nullptr || desc.points.count < 3 || desc.points.stride < 12 ||
            desc.points.count > kit::kTriangleMeshMaxVertices || desc.triangles.data == nullptr ||
            desc.triangles.count < 1 || desc.triangles.count > kit::kTriangleMeshMaxTriangles ||
            desc.triangles.stride < (in16 ? 6u : 12u))
        {
            KIT_REPORT(eINVALID_PARAMETER, "%s: the points or triangles are missing or their strides too small", what);
            return false;
        }
        Array<PxVec3> vertices(desc.points.count);
        PxBounds3 bounds;
        for (PxU32 i = 0; i < desc.points.count; ++i)
        {
            vertices[i] = PointAt(desc.points, i);
            if (!vertices[i].isFinite())
            {
                KIT_REPORT(eINVALID_PARAMETER, "%s: point %u is not finite", what, i);
                return false;
            }
            bounds.include(vertices[i]);
        }
        // Triangles that name three different vertices, with the Morton code of their centres.
        struct Entry
        {
            PxU32 code, original, v[3];
        };
        Array<Entry> kept;
        const PxVec3 lo = bounds.minimum, span = bounds.getDimensions();
        const bool flip = desc.flags.isSet(PxMeshFlag::eFLIPNORMALS);
        for (PxU32 t = 0; t < desc.triangles.count; ++t)
        {
            const PxU8* p = static_cast<const PxU8*>(desc.triangles.data) + static_cast<size_t>(t) * desc.triangles.stride;
            PxU32 v[3];
            for (int k = 0; k < 3; ++k)
            {
                if (in16)
                {
                    PxU16 i16;
                    std::memcpy(&i16, p + 2 * k, 2);
                    v[k] = i16;
                }
                else
                    std::memcpy(&v[k], p + 4 * k, 4);
            }
            // Bad triangles are skipped silently; cooking fails only if none is left. The range
            // test must precede the vertex lookups below.
            if (v[0] >= desc.points.count || v[1] >= desc.points.count || v[2] >= desc.points.count ||
                v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
                continue;
            // The flip is baked into the stored winding, so a reader of the stream needs no flag
            // for it.
            if (flip)
                std::swap(v[1], v[2]);
            const PxVec3 c = (vertices[v[0]] + vertices[v[1]] + vertices[v[2]]) / 3.0f;
            PxU32 q[3];
            for (unsigned k = 0; k < 3; ++k)
            {
                // A mesh flat along an axis has no extent there; its coordinate becomes 0 instead
                // of the result of 0 / 0.
                const PxReal f = span[k] > 0.0f ? (c[k] - lo[k]) / span[k] : 0.0f;
                // Quantised to 10 bits per axis, as ExpandBits requires: 0 gives 0, 0.5 gives 511
                // and 1 gives 1023. The clamp catches a centre that rounding pushed just past the
                // bounds.
                q[k] = static_cast<PxU32>(PxClamp(f, 0.0f, 1.0f) * 1023.0f);
            }
            Entry e;
            // Interleaves the axes into a 30-bit code, x highest in each group of three: cell
            // (1,0,0) gives 4 and (0,1,1) gives 3. Sorting by it puts triangles that are close in
            // space mostly close in the list.
            e.code = (ExpandBits(q[0]) << 2) | (ExpandBits(q[1]) << 1) | ExpandBits(q[2]);
            e.original = t;
            e.v[0] = v[0];
            e.v[1] = v[1];
            e.v[2] = v[2];
            kept.push_back(e);
        }
        if (kept.empty())
        {
            KIT_REPORT(eINVALID_PARAMETER, "%s: no triangle names three different vertices in range", what);
            return false;
        }
        // Many triangles may share a code. Falling back to the original index makes the order
        // total, so the unstable sort still gives the same output for the same input.
        std::sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) {
            return a.code != b.code ? a.code < b.code : a.original < b.original;
        });
        // With 65536 vertices the highest index is 65535, which still fits 16 bits. The choice
        // depends on the vertex count, not on the width of the input indices.
        const bool out16 = desc.points.count <= 65536;
        kit::CookedWriter out(stream);
        out.Bytes(kit::kTriangleMagic, 4);
        out.U32(kit::kCookedVersion);
        out.U32(static_cast<PxU32>(m_Params.targetPlatform));
        out.U32(out16 ? static_cast<PxU32>(PxTriangleMeshFlag::eHAS_16BIT_TRIANGLE_INDICES) : 0u);
        out.U32(desc.points.count);
        // The number of triangles written, followed by the number supplied; they differ when some
        // were skipped.
        out.U32(static_cast<PxU32>(kept.size()));
        out.U32(desc.triangles.count);
        // All vertices are written in input order, even those no triangle uses, so the indices
        // need no renumbering.
        for (const PxVec3& v : vertices)
        {
            out.F32(v.x);
            out.F32(v.y);
            out.F32(v.z);
        }
        for (const Entry& e : kept)
        {
            for (PxU32 v : e.v)
            {
                if (out16)
                    out.U16(static_cast<PxU16>(v));
                else
                    out.U32(v);
            }
        }
        // For each stored triangle, its index in the caller's list, in the same order as the
        // triangles above. If triangle 1 of three was skipped, this holds 0 and 2 in Morton order.
        for (const Entry& e : kept)
            out.U32(e.original);
        return out.Ok();
    }

private:
    PxCookingParams m_Params;
};
}  // namespace

// Returns null when the version or foundation is refused; otherwise the caller owns the object and
// ends it with release.
PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params)
{
    if (!kit::CheckVersion(version, "PxCreateCooking"))
        return nullptr;
    // Compared by address: only the foundation that PxGetFoundationPtr currently returns is
    // accepted.
    if (&foundation != PxGetFoundationPtr())
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCreateCooking: not the process's foundation");
        return nullptr;
    }
    return kit::New<Cooking>("PxCooking", params);
}
}  // namespace physx
