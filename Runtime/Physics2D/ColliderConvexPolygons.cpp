/*
 * Turns closed 2D outlines into convex polygons that Box2D takes as shapes. Outlines are offset,
 * transformed and thinned, then the GLU tessellator cuts them into triangles, which are joined
 * greedily across shared edges while the union stays convex and within the vertex limit. The GLU
 * callbacks share one output record, passed as polygon data, and triangle corners are indices into
 * its vertex list. The same acceptance test guards each join and each finished piece, so a shape
 * is filled only from points that passed it.
 */
#include "Runtime/Physics2D/ColliderConvexPolygons.h"

#include <GL/glu.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
// The library's own limits: FLT_EPSILON, and its square for edge lengths.
constexpr float kPieceEpsilon = 1.1920929e-7f;
constexpr float kPieceEpsilonSquared = 1.4210855e-14f;

inline bool IsFinitePoint(const Vector2f& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

inline float DistanceSquared(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Area about the first vertex, term by term as the library sums it.
float AreaAboutFirstVertex(const Vector2f* vs, int32_t count)
{
    // Working relative to vs[0] makes p1 zero, so the first and last terms contribute nothing. The
    // result is positive for a counter-clockwise loop. For (0,0), (2,0), (2,1) only i = 1 counts:
    // 0.5 * (2 * 1 - 0 * 2) = 1.
    const Vector2f s = vs[0];
    float area = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const Vector2f p1(vs[0].x - s.x, vs[0].y - s.y);
        const Vector2f p2(vs[i].x - s.x, vs[i].y - s.y);
        const Vector2f& next = i + 1 < count ? vs[i + 1] : vs[0];
        const Vector2f p3(next.x - s.x, next.y - s.y);
        const Vector2f e1(p2.x - p1.x, p2.y - p1.y);
        const Vector2f e2(p3.x - p1.x, p3.y - p1.y);
        const float d = e1.x * e2.y - e1.y * e2.x;
        area += 0.5f * d;
    }
    return area;
}

float AreaAboutAverage(const Vector2f* vs, int32_t count)
{
    // Measuring from the average point keeps the products small for a polygon far from the origin.
    // The sum can overflow to infinity for huge input, so the caller tests the result for being
    // finite.
    Vector2f centre(0.0f, 0.0f);
    for (int32_t i = 0; i < count; ++i)
        centre += vs[i];
    centre *= 1.0f / static_cast<float>(count);
    float area = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const Vector2f a(vs[i].x - centre.x, vs[i].y - centre.y);
        const Vector2f& next = i + 1 < count ? vs[i + 1] : vs[0];
        const Vector2f b(next.x - centre.x, next.y - centre.y);
        area += 0.5f * (a.x * b.y - a.y * b.x);
    }
    return area;
}

// ---------------------------------------------------------------------------
// Tessellation

struct TessVertexRecord
{
    // gluTessVertex reads three doubles, so z is stored although it stays 0.
    double coords[3];
    int32_t index;
};

struct TessOutput
{
    // The tessellator keeps pointers to these records while the combine callback adds more. A
    // deque's emplace_back leaves existing elements where they are; a vector could reallocate and
    // leave those pointers dangling.
    std::deque<TessVertexRecord> vertices;
    dynamic_array<int32_t> corners = dynamic_array<int32_t>(kMemTempAlloc);  // three per triangle
    // The first error reported, 0 for none.
    GLenum error = 0;

    TessVertexRecord* Add(double x, double y)
    {
        TessVertexRecord& record = vertices.emplace_back();
        record.coords[0] = x;
        record.coords[1] = y;
        record.coords[2] = 0.0;
        record.index = static_cast<int32_t>(vertices.size() - 1);
        return &record;
    }
};

// Needs no primitive type: with an edge flag callback registered, everything arrives as plain
// triangles, not fans or strips.
void GLAPIENTRY OnPieceTessBegin(GLenum, void*)
{
}

// Registered so that the tessellator emits separate triangles only.
void GLAPIENTRY OnPieceTessEdgeFlag(GLboolean, void*)
{
}

// Corners arrive one at a time, and three in a row make a triangle. Storing the index rather than
// the position lets PieceMerger recognise shared edges by comparing integers.
void GLAPIENTRY OnPieceTessVertex(void* vertexData, void* polygonData)
{
    static_cast<TessOutput*>(polygonData)->corners.push_back(static_cast<TessVertexRecord*>(vertexData)->index);
}

void GLAPIENTRY OnPieceTessEnd(void*)
{
}

// Called where contours cross or vertices coincide. The new vertex is appended, so indices already
// handed out stay valid; the blend weights are not needed because a vertex carries nothing but its
// position.
void GLAPIENTRY OnPieceTessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** outData, void* polygonData)
{
    *outData = static_cast<TessOutput*>(polygonData)->Add(coords[0], coords[1]);
}

void GLAPIENTRY OnPieceTessError(GLenum error, void* polygonData)
{
    // Later errors do not overwrite the first one.
    TessOutput* output = static_cast<TessOutput*>(polygonData);
    if (output->error == 0)
        output->error = error;
}

// The argument type gluTessCallback expects. GLU calls each pointer with the signature belonging
// to its enum, so every callback above must match its _DATA variant exactly.
typedef void(GLAPIENTRY* PieceTessCallback)();

// Runs the tessellator over the contours; the output's corners index its
// vertices. False on an error.
bool RunPieceTessellator(const ColliderPaths& contours, TessOutput& output)
{
    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
        return false;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<PieceTessCallback>(&OnPieceTessBegin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<PieceTessCallback>(&OnPieceTessEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<PieceTessCallback>(&OnPieceTessVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<PieceTessCallback>(&OnPieceTessEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<PieceTessCallback>(&OnPieceTessCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<PieceTessCallback>(&OnPieceTessError));
    // Odd winding makes a contour nested in another a hole whichever way either one runs. Inside
    // an inner square the winding number is 2 or 0, both even, so the area is left out; a third
    // square within that hole is solid again.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    // The input is flat in z, so giving the normal spares GLU from estimating the plane and fixes
    // the side the winding is seen from.
    gluTessNormal(tess, 0.0, 0.0, 1.0);

    // This pointer comes back as polygonData in the callbacks, which is how they reach the output
    // without globals.
    gluTessBeginPolygon(tess, &output);
    for (const ColliderPath& contour : contours)
    {
        if (contour.size() < 3)
            continue;
        gluTessBeginContour(tess);
        for (const Vector2f& p : contour)
        {
            // The record serves both as coordinates and as vertex data. It has to stay alive and
            // unmoved until gluTessEndPolygon returns, as triangles may be emitted as late as that
            // call.
            TessVertexRecord* record = output.Add(p.x, p.y);
            gluTessVertex(tess, record->coords, record);
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    // Triangles emitted before an error may cover just part of the area, so none are kept.
    if (output.error != 0)
    {
        output.corners.clear();
        return false;
    }
    // Drops an incomplete last triangle, so readers can step by three: 7 corners become 6.
    output.corners.resize_uninitialized(output.corners.size() - output.corners.size() % 3);
    return true;
}

// ---------------------------------------------------------------------------
// Merging triangles into convex pieces

struct MergePiece
{
    // Counter-clockwise loop of position indices; entries from count onwards are not valid.
    int32_t v[kMaxColliderPieceVertices];
    // The triangle across edge k (v[k] -> v[k + 1]); -1 on the outline.
    int32_t across[kMaxColliderPieceVertices];
    // Once alive is false the piece has been absorbed by another, and its loop is stale.
    int32_t count;
    bool alive;
};

// Joins triangles with a union-find: a piece has the index of the triangle it started from, and
// m_Owner leads from any triangle to the piece now holding it. The constructor finds neighbours,
// Merge does the joining, and GetPieces also returns absorbed pieces, which the caller must skip
// by their alive flag. The positions are held by reference and must outlive the object.
class PieceMerger
{
public:
    PieceMerger(const dynamic_array<Vector2f>& positions, const dynamic_array<int32_t>& corners)
        : m_Positions(positions), m_Pieces(kMemTempAlloc)
    {
        const size_t triangleCount = corners.size() / 3;
        m_Pieces.reserve(triangleCount);
        m_Owner.reserve(triangleCount);
        for (size_t t = 0; t < triangleCount; ++t)
        {
            MergePiece piece;
            piece.count = 3;
            piece.alive = true;
            piece.v[0] = corners[t * 3];
            piece.v[1] = corners[t * 3 + 1];
            piece.v[2] = corners[t * 3 + 2];
            // Counter-clockwise, so that neighbours share edges in opposite
            // directions.
            if (Cross(piece.v[0], piece.v[1], piece.v[2]) < 0.0)
                std::swap(piece.v[1], piece.v[2]);
            // Each triangle starts as its own root, so triangle and piece indices coincide.
            m_Owner.push_back(static_cast<int32_t>(m_Pieces.size()));
            m_Pieces.push_back(piece);
        }

        // Every vertex's outgoing triangle edges, in triangle order: the
        // neighbour across a -> b is the first triangle with b -> a.
        dynamic_array<int32_t> start(kMemTempAlloc);
        // Counts go one slot late, so that after the running sum the edges leaving v occupy
        // start[v] up to start[v + 1]. Vertices with 2, 1 and 3 outgoing edges give 0, 2, 3, 6.
        start.resize_initialized(positions.size() + 1, 0);
        for (const MergePiece& piece : m_Pieces)
        {
            for (int32_t k = 0; k < 3; ++k)
                ++start[static_cast<size_t>(piece.v[k]) + 1];
        }
        for (size_t v = 1; v < start.size(); ++v)
            start[v] += start[v - 1];
        // A moving write position per vertex, kept apart because start is still needed for the
        // lookups below.
        dynamic_array<int32_t> fill(kMemTempAlloc);
        fill.assign(start.begin(), start.end() - 1);
        dynamic_array<OutgoingEdge> outgoing(kMemTempAlloc);
        outgoing.resize_uninitialized(triangleCount * 3);
        for (size_t t = 0; t < triangleCount; ++t)
        {
            const MergePiece& piece = m_Pieces[t];
            for (int32_t k = 0; k < 3; ++k)
                outgoing[static_cast<size_t>(fill[piece.v[k]]++)] =
                    OutgoingEdge{piece.v[(k + 1) % 3], static_cast<int32_t>(t)};
        }
        for (MergePiece& piece : m_Pieces)
        {
            for (int32_t k = 0; k < 3; ++k)
            {
                const int32_t a = piece.v[k];
                const int32_t b = piece.v[(k + 1) % 3];
                // Stays -1 when no triangle has the reverse edge, which marks the outline.
                piece.across[k] = -1;
                for (int32_t e = start[b]; e < start[b + 1]; ++e)
                {
                    if (outgoing[e].to == a)
                    {
                        piece.across[k] = outgoing[e].triangle;
                        break;
                    }
                }
            }
        }
    }

    // Pieces in the order of their first triangle, each grown as far as it
    // goes before the next is looked at.
    void Merge()
    {
        for (size_t i = 0; i < m_Pieces.size(); ++i)
        {
            if (!m_Pieces[i].alive)
                continue;
            bool grew = true;
            while (grew)
            {
                // A join changes the loop and its count, so the scan starts again at edge 0. It
                // ends because each join removes one live piece.
                grew = false;
                MergePiece& piece = m_Pieces[i];
                for (int32_t k = 0; k < piece.count && !grew; ++k)
                {
                    const int32_t a = piece.v[k];
                    const int32_t b = piece.v[(k + 1) % piece.count];
                    const int32_t triangle = piece.across[k];
                    if (triangle < 0)
                        continue;
                    // across names a triangle, which may since have been absorbed, so its current
                    // piece is looked up. That can be piece i itself, or a piece with a lower
                    // index that was finished earlier and can still be absorbed now.
                    const int32_t j = FindPiece(triangle);
                    if (j == static_cast<int32_t>(i) || !m_Pieces[j].alive)
                        continue;
                    grew = TryMerge(static_cast<int32_t>(i), k, j);
                }
            }
        }
    }

    const dynamic_array<MergePiece>& GetPieces() const { return m_Pieces; }

private:
    // Twice the signed area of o, a, b, positive when they turn left. Doubles keep rounding from
    // deciding the sign as readily as floats would.
    double Cross(int32_t o, int32_t a, int32_t b) const
    {
        const Vector2f& po = m_Positions[o];
        const Vector2f& pa = m_Positions[a];
        const Vector2f& pb = m_Positions[b];
        const double ax = static_cast<double>(pa.x) - po.x, ay = static_cast<double>(pa.y) - po.y;
        const double bx = static_cast<double>(pb.x) - po.x, by = static_cast<double>(pb.y) - po.y;
        return ax * by - ay * bx;
    }

    // Whether the loop turns left (or goes straight on) at every vertex and
    // visits no vertex twice.
    bool IsConvexLoop(const int32_t* loop, int32_t count) const
    {
        for (int32_t k = 0; k < count; ++k)
        {
            // Two pieces can touch at a vertex away from the joined edge; the union would then
            // pass through that vertex twice.
            for (int32_t m = k + 1; m < count; ++m)
            {
                if (loop[k] == loop[m])
                    return false;
            }
            const int32_t prev = loop[(k + count - 1) % count];
            const int32_t here = loop[k];
            const int32_t next = loop[(k + 1) % count];
            const double cross = Cross(prev, here, next);
            if (cross < 0.0)
                return false;
            // On a straight line the dot product tells going on from turning back. From (0,0) over
            // (2,0) to (3,0) it is 2 and passes; to (1,0) it is -2, a spike, and fails.
            if (cross == 0.0)
            {
                const Vector2f& pp = m_Positions[prev];
                const Vector2f& ph = m_Positions[here];
                const Vector2f& pn = m_Positions[next];
                const double dot = (static_cast<double>(ph.x) - pp.x) * (static_cast<double>(pn.x) - ph.x) +
                                   (static_cast<double>(ph.y) - pp.y) * (static_cast<double>(pn.y) - ph.y);
                if (dot <= 0.0)
                    return false;
            }
        }
        return true;
    }

    // Joins piece j onto piece i across i's edge k (i's k -> k+1 is j's
    // reverse edge) when the union is an accepted convex polygon.
    bool TryMerge(int32_t i, int32_t k, int32_t j)
    {
        MergePiece& pi = m_Pieces[i];
        MergePiece& pj = m_Pieces[j];
        // The two ends of the joined edge are counted in both pieces: two triangles give 3 + 3 - 2
        // = 4. This limit also keeps the copies into v, across and points within bounds.
        const int32_t total = pi.count + pj.count - 2;
        if (total > kMaxColliderPieceVertices)
            return false;
        const int32_t a = pi.v[k];
        const int32_t b = pi.v[(k + 1) % pi.count];
        // Position in j where the reverse edge b -> a starts. It can be missing when several
        // triangles share an edge and j has already been joined across it.
        int32_t q = -1;
        for (int32_t m = 0; m < pj.count; ++m)
        {
            if (pj.v[m] == b && pj.v[(m + 1) % pj.count] == a)
            {
                q = m;
                break;
            }
        }
        if (q < 0)
            return false;

        int32_t loop[kMaxColliderPieceVertices * 2];
        int32_t across[kMaxColliderPieceVertices * 2];
        int32_t n = 0;
        // i from b around to a, then j strictly between a and b; each
        // vertex keeps the neighbour across the edge that leaves it.
        for (int32_t m = 0; m < pi.count; ++m)
        {
            loop[n] = pi.v[(k + 1 + m) % pi.count];
            across[n++] = pi.across[(k + 1 + m) % pi.count];
        }
        // In the union a is followed by j's next vertex, so its neighbour comes from j; the entry
        // copied from i belonged to the edge that disappears. With i = (0,1,2), k = 0 and j =
        // (1,0,3), the loop is 1, 2, 0, 3 and vertex 0 takes the neighbour across 0 -> 3.
        across[n - 1] = pj.across[(q + 1) % pj.count];
        for (int32_t m = 2; m < pj.count; ++m)
        {
            loop[n] = pj.v[(q + m) % pj.count];
            across[n++] = pj.across[(q + m) % pj.count];
        }
        // Convexity has to be tested separately, since IsAcceptedConvexPolygon judges the hull and
        // would let a dent pass.
        if (!IsConvexLoop(loop, n))
            return false;
        Vector2f points[kMaxColliderPieceVertices];
        for (int32_t m = 0; m < n; ++m)
            points[m] = m_Positions[loop[m]];
        if (!IsAcceptedConvexPolygon(points, n))
            return false;

        // Nothing is written before all tests have passed, so a refused join leaves both pieces as
        // they were. This one link moves all of j's triangles to i.
        m_Owner[j] = i;
        std::memcpy(pi.v, loop, sizeof(int32_t) * n);
        std::memcpy(pi.across, across, sizeof(int32_t) * n);
        pi.count = n;
        pj.alive = false;
        return true;
    }

    // The piece a triangle went into (pieces are named by their first
    // triangle; a merged piece names the one it joined).
    int32_t FindPiece(int32_t triangle)
    {
        // The first loop finds the root, the second points the visited triangles straight at it.
        // With 5 -> 3 -> 1, triangle 5 ends up pointing to 1, which keeps later lookups short.
        int32_t root = triangle;
        while (m_Owner[root] != root)
            root = m_Owner[root];
        while (m_Owner[triangle] != root)
        {
            const int32_t next = m_Owner[triangle];
            m_Owner[triangle] = root;
            triangle = next;
        }
        return root;
    }

    struct OutgoingEdge
    {
        int32_t to;
        int32_t triangle;
    };

    const dynamic_array<Vector2f>& m_Positions;
    dynamic_array<MergePiece> m_Pieces;
    dynamic_array<int32_t> m_Owner = dynamic_array<int32_t>(kMemTempAlloc);
};
}  // namespace

// Follows the steps of b2PolygonShape::Set (weld, hull, edges, area) and answers false where Box2D
// would assert or be left with a degenerate shape. It judges the hull of the points, so true does
// not mean that the input was convex or in order.
bool IsAcceptedConvexPolygon(const Vector2f* points, int32_t count)
{
    if (count < 3 || count > kMaxColliderPieceVertices)
        return false;

    // Welding against every earlier surviving point.
    Vector2f ps[kMaxColliderPieceVertices];
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // NaN makes every comparison below false and would slip through the weld and the hull
        // choice, so it is stopped here.
        const Vector2f v = points[i];
        if (!IsFinitePoint(v))
            return false;
        bool unique = true;
        for (int32_t j = 0; j < n; ++j)
        {
            if (DistanceSquared(v, ps[j]) < kColliderWeldDistanceSquared)
            {
                unique = false;
                break;
            }
        }
        if (unique)
            ps[n++] = v;
    }
    if (n < 3)
        return false;

    // Gift wrapping from the right-most point (ties: the lower one), with
    // the library's choice of candidates.
    int32_t i0 = 0;
    // The right-most point, lowest on a tie, is sure to be a corner of the hull, so the wrap can
    // start and end there.
    float x0 = ps[0].x;
    for (int32_t i = 1; i < n; ++i)
    {
        const float x = ps[i].x;
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y))
        {
            i0 = i;
            x0 = x;
        }
    }
    int32_t hull[kMaxColliderPieceVertices];
    int32_t m = 0;
    int32_t ih = i0;
    for (;;)
    {
        // Rounding could keep the wrap from coming back to i0; without this check hull would be
        // overrun.
        if (m >= kMaxColliderPieceVertices)
            return false;
        hull[m] = ih;
        int32_t ie = 0;
        for (int32_t j = 1; j < n; ++j)
        {
            // The current hull point cannot be its own successor, and r would be a zero vector, so
            // j replaces it without a comparison.
            if (ie == ih)
            {
                ie = j;
                continue;
            }
            const Vector2f r(ps[ie].x - ps[hull[m]].x, ps[ie].y - ps[hull[m]].y);
            const Vector2f v(ps[j].x - ps[hull[m]].x, ps[j].y - ps[hull[m]].y);
            // Negative when j lies to the right of the line towards ie; taking the right-most
            // candidate gives a counter-clockwise hull. From (1,0) with ie at (0,0) and j at
            // (1,1), c = -1 * 1 - 0 * 0 = -1, so j wins.
            const float c = r.x * v.y - r.y * v.x;
            if (c < 0.0f)
                ie = j;
            // Of points on one line the farthest wins, which leaves points in the middle of a side
            // out of the hull.
            if (c == 0.0f && v.x * v.x + v.y * v.y > r.x * r.x + r.y * r.y)
                ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0)
            break;
    }
    // Points all on one line wrap to the far end and straight back, giving 2.
    if (m < 3)
        return false;

    Vector2f vs[kMaxColliderPieceVertices];
    for (int32_t i = 0; i < m; ++i)
        vs[i] = ps[hull[i]];
    for (int32_t i = 0; i < m; ++i)
    {
        const Vector2f& a = vs[i];
        const Vector2f& b = vs[i + 1 < m ? i + 1 : 0];
        const Vector2f edge(b.x - a.x, b.y - a.y);
        // Written as a negated "greater than" so that NaN fails as well.
        if (!(edge.x * edge.x + edge.y * edge.y > kPieceEpsilonSquared))
            return false;
    }
    // The area is summed in two ways because rounding differs between them, and a thin polygon may
    // pass one sum and fail the other. Both must exceed the limit.
    const float area = AreaAboutAverage(vs, m);
    if (!std::isfinite(area) || !(area > kPieceEpsilon))
        return false;
    const float libraryArea = AreaAboutFirstVertex(vs, m);
    return std::isfinite(libraryArea) && libraryArea > kPieceEpsilon;
}

// The points must have passed IsAcceptedConvexPolygon with the same count; the count is not
// checked against the local array here.
void SetAcceptedPolygonShape(b2PolygonShape& shape, const Vector2f* points, int32_t count, float radius)
{
    b2Vec2 vertices[kMaxColliderPieceVertices];
    for (int32_t i = 0; i < count; ++i)
        vertices[i].Set(points[i].x, points[i].y);
    shape.Set(vertices, count);
    // Replaces the default radius set by the b2PolygonShape constructor.
    shape.m_radius = radius;
}

// Leaves outPoints empty if any point is not finite or lies too far from the origin: the whole
// path is dropped, since leaving out single points would change its outline.
void PrepareColliderPath(const Vector2f* points, size_t count, const Vector2f& offset, const Matrix4x4f& matrix,
                         ColliderPath& outPoints)
{
    outPoints.clear();
    outPoints.reserve(count);
    // The input has z = 0, so the matrix column for z is not read.
    const float m00 = matrix.Get(0, 0), m01 = matrix.Get(0, 1), m03 = matrix.Get(0, 3);
    const float m10 = matrix.Get(1, 0), m11 = matrix.Get(1, 1), m13 = matrix.Get(1, 3);
    const float m20 = matrix.Get(2, 0), m21 = matrix.Get(2, 1), m23 = matrix.Get(2, 3);
    for (size_t i = 0; i < count; ++i)
    {
        const float x = points[i].x + offset.x;
        const float y = points[i].y + offset.y;
        const float tx = m00 * x + m01 * y + m03;
        const float ty = m10 * x + m11 * y + m13;
        // z counts towards the distance limit but is then dropped, which flattens the path onto
        // the xy plane.
        const float tz = m20 * x + m21 * y + m23;
        if (!std::isfinite(tx) || !std::isfinite(ty) || !std::isfinite(tz) ||
            tx * tx + ty * ty + tz * tz > kColliderMaxDistanceSquared)
        {
            outPoints.clear();
            return;
        }
        // Compared with the last point kept, not the last one read, so a run of small steps still
        // advances. With a weld distance of 1, points at 0, 0.6 and 1.2 keep 0 and 1.2. The last
        // point is not compared with the first.
        const Vector2f p(tx, ty);
        if (outPoints.empty() || DistanceSquared(p, outPoints.back()) > kColliderWeldDistanceSquared)
            outPoints.push_back(p);
    }
}

// Gives plain triangles without joining or welding, three points each, so two triangles yield six
// points. False, with an empty result, means the tessellator failed; contours that enclose no area
// give true and an empty result.
bool TessellateColliderContours(const ColliderPaths& contours, dynamic_array<Vector2f>& outTriangleCorners)
{
    outTriangleCorners.clear();
    TessOutput output;
    if (!RunPieceTessellator(contours, output))
        return false;
    outTriangleCorners.reserve(output.corners.size());
    for (int32_t index : output.corners)
    {
        const TessVertexRecord& record = output.vertices[static_cast<size_t>(index)];
        outTriangleCorners.push_back(Vector2f(static_cast<float>(record.coords[0]), static_cast<float>(record.coords[1])));
    }
    return true;
}

// False means that the tessellator failed. True can come with no pieces, when there is no area or
// each piece was too thin to be accepted.
bool DecomposeIntoConvexPieces(const ColliderPaths& contours, dynamic_array<ColliderPolygonPiece>& outPieces)
{
    outPieces.clear();
    TessOutput output;
    if (!RunPieceTessellator(contours, output))
        return false;
    if (output.corners.empty())
        return true;

    // Kept in the order of output.vertices, so the corner indices fit both. Joining works on the
    // rounded floats because those are what the shapes receive.
    dynamic_array<Vector2f> positions(kMemTempAlloc);
    positions.reserve(output.vertices.size());
    for (const TessVertexRecord& record : output.vertices)
        positions.push_back(Vector2f(static_cast<float>(record.coords[0]), static_cast<float>(record.coords[1])));

    PieceMerger merger(positions, output.corners);
    merger.Merge();
    for (const MergePiece& merged : merger.GetPieces())
    {
        if (!merged.alive)
            continue;
        ColliderPolygonPiece piece;
        piece.count = 0;
        for (int32_t k = 0; k < merged.count; ++k)
        {
            const Vector2f& p = positions[merged.v[k]];
            // Vertices that were distinct to the tessellator can fall within the weld distance of
            // each other; the later one is left out.
            if (piece.count > 0 && DistanceSquared(p, piece.points[piece.count - 1]) <= kColliderWeldDistanceSquared)
                continue;
            piece.points[piece.count++] = p;
        }
        // A triangle that was never joined has not been tested yet, so slivers are dropped here
        // while the remaining pieces are kept.
        if (piece.count > 2 && IsAcceptedConvexPolygon(piece.points, piece.count))
            outPieces.push_back(piece);
    }
    return true;
}

// False means that the prepared outline has too many points. Otherwise the result is true, even if
// outShapes stays empty because the input was too short, was dropped in preparation or could not
// be tessellated.
bool BuildPolygonColliderShapes(const ColliderPaths& paths, const Vector2f& offset, const Matrix4x4f& matrix,
                                float radius, dynamic_array<b2PolygonShape>& outShapes, size_t* outPointCount)
{
    outShapes.clear();
    if (outPointCount != nullptr)
        *outPointCount = 0;
    // A first path that is too short ends the build even if later ones are long enough; later
    // short paths are just skipped.
    if (paths.empty() || paths[0].size() < 3)
        return true;
    ColliderPaths contours(kMemTempAlloc);
    ColliderPath prepared(kMemTempAlloc);
    size_t points = 0;
    for (const ColliderPath& path : paths)
    {
        if (path.size() < 3)
            continue;
        PrepareColliderPath(path.data(), path.size(), offset, matrix, prepared);
        // Welding can take a path below three points, and a path out of range comes back empty.
        if (prepared.size() >= 3)
        {
            points += prepared.size();
            contours.push_back(prepared);
        }
    }
    // Counts points after welding, over the paths kept. It is written before the limit check so
    // that the caller gets the number on refusal too.
    if (outPointCount != nullptr)
        *outPointCount = points;
    if (points > static_cast<size_t>(kMaxColliderOutlinePoints))
        return false;
    if (contours.empty())
        return true;
    dynamic_array<ColliderPolygonPiece> pieces(kMemTempAlloc);
    if (!DecomposeIntoConvexPieces(contours, pieces))
        return true;
    outShapes.reserve(pieces.size());
    for (const ColliderPolygonPiece& piece : pieces)
    {
        b2PolygonShape& shape = outShapes.emplace_back();
        SetAcceptedPolygonShape(shape, piece.points, piece.count, radius);
    }
    return true;
}
