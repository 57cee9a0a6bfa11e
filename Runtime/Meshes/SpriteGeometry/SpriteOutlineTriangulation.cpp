/*
 * Turns closed outlines into an indexed triangle list by way of the GLU tessellator. Each path is
 * thinned of redundant points, copied into storage owned by a TessContext and fed to GLU as one
 * contour; the callbacks then append triangle corners to that context. After GLU has finished, the
 * corners are welded through a spatial hash, which gives the positions and 16-bit indices, and
 * only then are positions optionally snapped. The context is the sole state the callbacks share,
 * so it has to outlive the gluTessEndPolygon call.
 */
#include "Runtime/Meshes/SpriteGeometry/SpriteOutlineTriangulation.h"

#include <GL/glu.h>

#include <cmath>
#include <cstdint>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Indices run from 0 to 65535, so position 65536 is the last one a uint16_t can address.
const size_t kMaxOutlineTriangulationVertices = 65536;
const size_t kTessVertexBlock = 1024;

// Vertex storage for the tessellator: the positions it reads and the ones
// its combine callback makes must stay where they are until it is done, so
// they live in fixed blocks of three doubles each.
class TessVertexStore
{
public:
    // Starting with m_Used at a full block makes the first Add allocate, so m_Blocks.back() is not
    // reached while the list is empty.
    TessVertexStore() : m_Blocks(kMemTempAlloc), m_Used(kTessVertexBlock) {}
    ~TessVertexStore()
    {
        for (double* block : m_Blocks)
            QUARN_FREE(kMemTempAlloc, block);
    }
    // The destructor frees the blocks, so a copy would free them twice.
    TessVertexStore(const TessVertexStore&) = delete;
    TessVertexStore& operator=(const TessVertexStore&) = delete;

    double* Add(double x, double y)
    {
        if (m_Used == kTessVertexBlock)
        {
            m_Blocks.push_back(static_cast<double*>(QUARN_MALLOC(kMemTempAlloc, kTessVertexBlock * 3 * sizeof(double))));
            m_Used = 0;
        }
        // Growing m_Blocks moves only the block pointers, not the blocks, so addresses handed out
        // earlier stay valid. Entry 1024 starts a second block at offset 0.
        double* v = m_Blocks.back() + m_Used * 3;
        ++m_Used;
        v[0] = x;
        v[1] = y;
        v[2] = 0.0;
        return v;
    }

private:
    dynamic_array<double*> m_Blocks;
    size_t m_Used;
};

// Passed to GLU as the polygon data, which each callback that needs it casts back.
struct TessContext
{
    TessVertexStore store;
    dynamic_array<Vector2f> corners = dynamic_array<Vector2f>(kMemTempAlloc);  // three per triangle
    GLenum error = 0;
};

void GLAPIENTRY OnTessBegin(GLenum, void*)
{
}

// Registered only so that the tessellator emits separate triangles (never
// fans or strips).
void GLAPIENTRY OnTessEdgeFlag(GLboolean, void*)
{
}

void GLAPIENTRY OnTessVertex(void* vertexData, void* polygonData)
{
    const double* v = static_cast<const double*>(vertexData);
    static_cast<TessContext*>(polygonData)->corners.push_back(Vector2f(static_cast<float>(v[0]), static_cast<float>(v[1])));
}

void GLAPIENTRY OnTessEnd(void*)
{
}

// GLU calls this where contours cross or vertices coincide. Squares 0..4 and 2..6 on both axes,
// for example, need new vertices at (4, 2) and (2, 4). The source vertices and weights go unused
// because a vertex carries nothing but its position.
void GLAPIENTRY OnTessCombine(GLdouble coords[3], void* [4], GLfloat [4], void** outData, void* polygonData)
{
    *outData = static_cast<TessContext*>(polygonData)->store.Add(coords[0], coords[1]);
}

// Keeps the first error, since one polygon can report several.
void GLAPIENTRY OnTessError(GLenum error, void* polygonData)
{
    TessContext* context = static_cast<TessContext*>(polygonData);
    if (context->error == 0)
        context->error = error;
}

// gluTessCallback takes an untyped function pointer, so the compiler does not check that a
// callback's signature fits the enum it is registered for.
typedef void (GLAPIENTRY* TessCallback)();

// Finds the first output position whose x and y both lie within 1e-5 of a
// corner: the answer of a linear search from the first position, found
// through a hash of cells twice that size (a match lies in the corner's cell
// or a neighbouring one; all of their positions are tested and the lowest
// matching index wins).
class PositionWelder
{
public:
    explicit PositionWelder(size_t expected)
        : m_Heads(kMemTempAlloc), m_Next(kMemTempAlloc)
    {
        // The count stays a power of two so that m_Mask can replace a modulo: 100 expected corners
        // give 128 buckets. Beyond the cap of 2^20 the chains just grow longer.
        size_t buckets = 64;
        while (buckets < expected && buckets < (size_t(1) << 20))
            buckets *= 2;
        m_Heads.resize_initialized(buckets, -1);
        m_Mask = buckets - 1;
    }

    int32_t Find(const dynamic_array<Vector2f>& positions, const Vector2f& p) const
    {
        // Converting a NaN cell to an integer would be undefined, so non-finite corners stay out
        // of the hash here and in Add.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
        {
            for (size_t i = 0; i < positions.size(); ++i)
            {
                if (Matches(positions[i], p))
                    return static_cast<int32_t>(i);
            }
            return -1;
        }
        const int64_t cx = Cell(p.x), cy = Cell(p.y);
        int32_t best = -1;
        for (int64_t dy = -1; dy <= 1; ++dy)
        {
            for (int64_t dx = -1; dx <= 1; ++dx)
            {
                // A chain can also hold positions from other cells, and two of the nine cells can
                // share a bucket. Neither changes the result, because Matches decides and the
                // lowest index wins.
                for (int32_t i = m_Heads[Bucket(cx + dx, cy + dy)]; i >= 0; i = m_Next[i])
                {
                    if ((best < 0 || i < best) && Matches(positions[i], p))
                        best = i;
                }
            }
        }
        return best;
    }

    // Each index may be added once; a second time would relink its entry and corrupt the chain.
    void Add(const Vector2f& p, int32_t index)
    {
        if (m_Next.size() <= static_cast<size_t>(index))
            m_Next.resize_initialized(static_cast<size_t>(index) + 1, -1);
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;  // found by the linear search only
        const size_t bucket = Bucket(Cell(p.x), Cell(p.y));
        m_Next[index] = m_Heads[bucket];
        m_Heads[bucket] = index;
    }

private:
    static bool Matches(const Vector2f& a, const Vector2f& b)
    {
        return std::fabs(a.x - b.x) <= 1e-5f && std::fabs(a.y - b.y) <= 1e-5f;
    }
    static int64_t Cell(float v)
    {
        const double cell = std::floor(static_cast<double>(v) / 2e-5);
        // The largest floats give cells far outside int64_t. Clamping to half the range keeps the
        // cast defined and leaves room for the +1 and -1 steps in Find.
        return cell < -4.0e18 ? INT64_MIN / 2 : cell > 4.0e18 ? INT64_MAX / 2 : static_cast<int64_t>(cell);
    }
    size_t Bucket(int64_t cx, int64_t cy) const
    {
        // The mask keeps only low bits, so the shift folds higher bits into them first.
        const uint64_t h = static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(cy) * 0xC2B2AE3D27D4EB4Full;
        return static_cast<size_t>((h ^ (h >> 29)) & m_Mask);
    }

    dynamic_array<int32_t> m_Heads;
    dynamic_array<int32_t> m_Next;
    size_t m_Mask;
};
}

bool IsPointOnSegment(const Vector2f& x, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab = b - a;
    const float h = Dot(ab, x - a);
    const float lengthSquared = SqrMagnitude(ab);
    Vector2f reference;
    // A segment of no length gives h = 0 and ends here, which keeps the division below from seeing
    // a zero length. For a = (0, 0), b = (10, 0), x = (5, 1), h is 50 and lengthSquared 100, so
    // the reference is (5, 0).
    if (h <= 0.0f)
        reference = a;
    else if (h >= lengthSquared)
        reference = b;
    else
        reference = a + ab * (h / lengthSquared);
    return Magnitude(x - reference) <= 1e-4f;
}

void RemoveRedundantOutlinePoints(dynamic_array<OutlineVertex>& vertices)
{
    size_t k = 0;
    while (k + 2 < vertices.size())
    {
        // After an erase k stays put, so the same anchor is tested against the next point. From
        // (0,0), (2,0), (4,0), (6,0), (6,6) this drops (2,0), then (4,0), and keeps (6,0).
        if (IsPointOnSegment(vertices[k + 1].position, vertices[k].position, vertices[k + 2].position))
            vertices.erase(vertices.begin() + k + 1);
        else
            ++k;
    }
    if (vertices.size() >= 3 && IsPointOnSegment(vertices[0].position, vertices.back().position, vertices[1].position))
        vertices.erase(vertices.begin());
    // The size is checked again because the erase above may have left only two points.
    if (vertices.size() >= 3)
    {
        const size_t last = vertices.size() - 1;
        if (IsPointOnSegment(vertices[last].position, vertices[last - 1].position, vertices[0].position))
            vertices.erase(vertices.begin() + last);
    }
}

OutlinePath CopyOutlinePathWithoutRedundantPoints(const OutlinePaths& paths, size_t i)
{
    if (i >= paths.size())
        return OutlinePath();
    OutlinePath copy(paths[i]);
    RemoveRedundantOutlinePoints(copy.vertices);
    return copy;
}

void TriangulateOutlinePaths(const OutlinePaths& paths, dynamic_array<Vector2f>& outPositions,
                             dynamic_array<uint16_t>& outIndices, bool snapToWholeUnits)
{
    if (paths.empty())
        return;
    outPositions.clear_dealloc();
    outIndices.clear_dealloc();

    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
    {
        LogFormat(kLogModeError, 0, "Outline triangulation failed: the tessellator could not be created");
        return;
    }
    TessContext context;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessCallback>(&OnTessBegin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<TessCallback>(&OnTessEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessCallback>(&OnTessVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<TessCallback>(&OnTessEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(&OnTessCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TessCallback>(&OnTessError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0.0, 0.0, 0.0);  // the tessellator finds the plane itself

    gluTessBeginPolygon(tess, &context);
    dynamic_array<OutlineVertex> contour(kMemTempAlloc);
    for (const OutlinePath& path : paths)
    {
        contour = path.vertices;
        RemoveRedundantOutlinePoints(contour);
        if (contour.empty())
            continue;
        gluTessBeginContour(tess);
        for (const OutlineVertex& v : contour)
        {
            // The same pointer serves as the coordinates GLU reads and as the vertex data it later
            // hands to OnTessVertex.
            double* stored = context.store.Add(v.position.x, v.position.y);
            gluTessVertex(tess, stored, stored);
        }
        gluTessEndContour(tess);
    }
    // The triangles arrive in context.corners during this call, so the tessellator can be deleted
    // before the error check and every later exit.
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    if (context.error != 0)
    {
        LogFormat(kLogModeError, 0, "Outline triangulation failed: tessellator error %u", static_cast<unsigned>(context.error));
        return;
    }

    // Cuts off an incomplete last triangle: 8 corners would count as 6.
    const size_t cornerCount = context.corners.size() - context.corners.size() % 3;
    outIndices.reserve(cornerCount);
    PositionWelder welder(cornerCount);
    // A corner is compared with stored positions, not with other corners. With x at 0, 8e-6 and
    // 1.6e-5 and equal y, the second joins the first, while the third is too far from 0 and gets
    // its own position.
    for (size_t c = 0; c < cornerCount; ++c)
    {
        const Vector2f& corner = context.corners[c];
        int32_t index = welder.Find(outPositions, corner);
        if (index < 0)
        {
            // Checked before the push, so the largest index stored is 65535; the partial result is
            // discarded.
            if (outPositions.size() == kMaxOutlineTriangulationVertices)
            {
                outPositions.clear_dealloc();
                outIndices.clear_dealloc();
                LogFormat(kLogModeError, 0,
                          "Outline triangulation failed: the outline needs more than %u vertices",
                          static_cast<unsigned>(kMaxOutlineTriangulationVertices));
                return;
            }
            index = static_cast<int32_t>(outPositions.size());
            outPositions.push_back(corner);
            welder.Add(corner, index);
        }
        outIndices.push_back(static_cast<uint16_t>(index));
    }

    // Runs after welding, so positions that round to the same point stay separate entries and the
    // indices do not change. Halves go up: 3.5 becomes 4 and -2.5 becomes -2.
    if (snapToWholeUnits)
    {
        for (Vector2f& p : outPositions)
        {
            p.x = std::floor(p.x + 0.5f);
            p.y = std::floor(p.y + 0.5f);
        }
    }
}
