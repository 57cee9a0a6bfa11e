/*
 * Turns a sprite's texture rectangle into outline paths, a triangle mesh, a tight rectangle and a
 * UV transform, and can also recover an outline from an existing mesh. GenerateSpriteShape does
 * the central work: it snaps the rectangle to whole pixels, takes the outline from the caller or
 * traces it from alpha, then triangulates and measures it. GenerateTightMesh calls it to fill
 * render data, while Sprite::GenerateOutline wants just the paths. Polygon sprites bypass it there
 * and have their outline rebuilt from triangle edges that occur once.
 */
#include "Runtime/Meshes/SpriteRenderer/SpriteShape.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Meshes/SpriteGeometry/SpriteOutline.h"
#include "Runtime/Meshes/SpriteGeometry/SpriteOutlineTriangulation.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

namespace Quarn
{
// Kept paths retain their old points, so code that refills one must clear it first. Shrinking
// drops paths from the back, and added paths start empty.
void SpriteOutline::Resize(size_t count)
{
    while (m_Paths.size() > count)
        m_Paths.pop_back();
    while (m_Paths.size() < count)
        m_Paths.emplace_back(kMemDynamicArray);
}

// Returns true when there is nothing to process, false when the outputs hold a usable half-open
// pixel range. Edges snap outward: x = 10.25 with width 20.5 ends at 30.75, giving x0 = 10 and x1
// = 31. The far edge may overshoot the texture by up to one pixel and is then clamped.
bool ComputeSpritePixelRect(int width, int height, const Rectf& rect, int& x0, int& y0, int& x1, int& y1)
{
    const double fx0 = std::floor(static_cast<double>(rect.x));
    const double fy0 = std::floor(static_cast<double>(rect.y));
    const double fx1 = std::ceil(static_cast<double>(rect.x) + rect.width);
    const double fy1 = std::ceil(static_cast<double>(rect.y) + rect.height);
    // NaN fails every comparison and lands here too.
    if (!(fx0 >= 0.0) || !(fy0 >= 0.0) || !(fx1 <= width + 1.0) || !(fy1 <= height + 1.0))
        return true;
    x0 = static_cast<int>(fx0);
    y0 = static_cast<int>(fy0);
    x1 = std::min(static_cast<int>(fx1), width);
    y1 = std::min(static_cast<int>(fy1), height);
    // A rectangle starting past the far edges leaves nothing to examine.
    return x1 <= x0 || y1 <= y0;
}

// Null output pointers skip their part of the work. A missing texture or empty rectangle returns
// before any output is written; a failed pixel read returns later, when the UV transform is
// already set but outline, mesh and tight rectangle are untouched.
void GenerateSpriteShape(InstanceID textureID, const Rectf& rect, const Vector2f& offset, uint8_t alphaThreshold,
                         bool holeDetection, unsigned extrude, int simplificationMode, bool useCallerOutline,
                         float pixelsPerUnit, float detail, SpriteOutline* outline,
                         dynamic_array<SpriteVertex>* outVertices, dynamic_array<uint16_t>* outIndices,
                         Rectf* outTightRect, Vector4f* outUVTransform)
{
    // 1.
    Texture2D* texture = PPtr<Texture2D>::FromInstanceID(textureID).Dereference();
    if (texture == nullptr)
        return;
    const int W = texture->GetWidth();
    const int H = texture->GetHeight();
    // 2.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (ComputeSpritePixelRect(W, H, rect, x0, y0, x1, y1))
        return;
    // 3.
    const int bw = x1 - x0;
    const int bh = y1 - y0;
    // px and py are the pivot in block pixels, where (0, 0) is the block corner (x0, y0). With
    // rect.x = 10, bw = 20 and no offset, px is 10 and the UV transform stores 20. A vertex
    // position times pixelsPerUnit plus that value gives back the texture pixel.
    const float px = bw * 0.5f + offset.x - (rect.x - static_cast<float>(x0));
    const float py = bh * 0.5f + offset.y - (rect.y - static_cast<float>(y0));
    // 4.
    if (outUVTransform != nullptr)
        *outUVTransform = Vector4f(pixelsPerUnit, px + rect.x, pixelsPerUnit, py + rect.y);

    // 5.
    OutlineGenerator generator;
    OutlinePaths& paths = generator.GetPaths();
    // An empty or null outline falls back to tracing even when the caller asked for its own to be
    // used.
    const bool callerOutline = useCallerOutline && outline != nullptr && outline->GetPathCount() != 0;
    if (callerOutline)
    {
        for (size_t i = 0; i < outline->GetPathCount(); ++i)
        {
            const dynamic_array<Vector2f>& source = outline->GetPath(i);
            // Points are shifted in a temporary copy, so the caller's outline is not modified on
            // this branch.
            dynamic_array<Vector2f> moved(kMemTempAlloc);
            moved.reserve(source.size());
            for (const Vector2f& point : source)
                moved.push_back(Vector2f(point.x + bw * 0.5f, point.y + bh * 0.5f));
            OutlinePath& path = paths.emplace_back(kMemDynamicArray);
            path.SetPoints(moved.data(), moved.size(), bw, bh);
        }
    }
    else
    {
        const size_t texturePixels = static_cast<size_t>(W) * static_cast<size_t>(H);
        dynamic_array<ColorRGBA32> whole(kMemDefault);
        whole.resize_uninitialized(texturePixels);
        // The whole top mip is read first and the sprite's block is cut out of it afterwards.
        if (texturePixels == 0 || !texture->GetPixels32(0, whole.data(), static_cast<int>(texturePixels)))
        {
            LogFormat(kLogModeError, 0, "%s",
                      "Sprite outline generation failed - could not read texture pixel data. Did you forget to make "
                      "the texture readable?");
            return;
        }
        dynamic_array<ColorRGBA32> block(kMemDefault);
        block.resize_uninitialized(static_cast<size_t>(bw) * static_cast<size_t>(bh));
        for (int row = 0; row < bh; ++row)
        {
            // Rows are W pixels apart in the source but bw apart in the block. With W = 64, x0 =
            // 10 and y0 = 5, the first row starts at 5 * 64 + 10 = 330. The clamped x1 and y1 keep
            // the copy inside the image.
            const ColorRGBA32* source = whole.data() + static_cast<size_t>(y0 + row) * W + x0;
            std::copy(source, source + bw, block.data() + static_cast<size_t>(row) * bw);
        }
        // Frees the full-texture copy before tracing, which needs just the block.
        whole.clear_dealloc();
        GenerateSpriteOutline(generator, block.data(), bw, bh, alphaThreshold, holeDetection, extrude,
                              simplificationMode, detail);
        // Traced paths go back to the caller relative to the pivot and still in pixels, not in
        // units.
        if (outline != nullptr)
        {
            outline->Resize(paths.size());
            for (size_t i = 0; i < paths.size(); ++i)
            {
                dynamic_array<Vector2f>& target = outline->GetPath(i);
                target.clear();
                for (const OutlineVertex& vertex : paths[i].vertices)
                    target.push_back(Vector2f(vertex.position.x - px, vertex.position.y - py));
            }
        }
    }

    // 6.
    if (outVertices != nullptr && outIndices != nullptr)
    {
        dynamic_array<Vector2f> points(kMemTempAlloc);
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        TriangulateOutlinePaths(paths, points, indices, !callerOutline);
        // When triangulation yields no indices, both output arrays keep their previous contents.
        if (!indices.empty())
        {
            outIndices->resize_uninitialized(indices.size());
            // Reversing the whole list flips the winding of each triangle as well as their order:
            // 0 1 2, 2 3 0 becomes 0 3 2, 2 1 0.
            std::reverse_copy(indices.begin(), indices.end(), outIndices->begin());
            outVertices->resize_uninitialized(points.size());
            for (size_t i = 0; i < points.size(); ++i)
            {
                (*outVertices)[i].pos =
                    Vector3f((points[i].x - px) / pixelsPerUnit, (points[i].y - py) / pixelsPerUnit, 0.0f);
                (*outVertices)[i].uv = Vector2f(0.0f, 0.0f);
            }
        }
    }

    // 7.
    if (outTightRect != nullptr)
    {
        // Starts as the full block, and the result stays in block pixels, with neither pivot nor
        // unit scaling applied.
        Rectf bounds{0, 0, static_cast<float>(bw), static_cast<float>(bh)};
        GetOutlinePathsBounds(paths, bounds);
        *outTightRect = bounds;
    }
}

// A polygon sprite supplies its outline for direct use; otherwise the shape is traced with alpha
// threshold 0 and hole detection on. Without an outline, a polygon sprite is traced too.
void GenerateTightMesh(SpriteRenderData& renderData, const Rectf& rect, const Vector2f& offset, unsigned extrude,
                       bool isPolygon, float pixelsPerUnit, float detail, const SpriteOutline* outline,
                       Rectf& outTightRect)
{
    // Must precede GetSharedData, so that the reference and the writes through it go to this
    // object's own data.
    renderData.MakeUnique();
    SharedSpriteRenderData& shared = renderData.GetSharedData();
    // The generator may write the outline back; the caller's stays as given.
    SpriteOutline working;
    if (outline != nullptr)
        working = *outline;
    GenerateSpriteShape(renderData.texture.GetInstanceID(), rect, offset, 0, true, extrude, 1, isPolygon,
                        pixelsPerUnit, detail, outline != nullptr ? &working : nullptr, &shared.vertices,
                        &shared.indices, &outTightRect, &renderData.uvTransform);
}

namespace
{
// Open-addressing count map keyed by an unordered pair of vertex indices;
// (-1, -1) marks an empty bucket. Power-of-two buckets from 32, grown before
// half full; triangular probing.
class MeshEdgeCountMap
{
public:
    struct Entry
    {
        int32_t a;
        int32_t b;
        int32_t count;
    };

    MeshEdgeCountMap() : m_Entries(kMemTempAlloc), m_Size(0) { Rehash(32); }

    void Add(int32_t a, int32_t b)
    {
        // Checked before Find because Rehash moves the entries and would invalidate the slot
        // pointer. With 32 buckets the table holds up to 16 edges, and the next Add doubles it.
        // The free buckets also guarantee that probing ends.
        if ((m_Size + 1) * 2 > m_Entries.size())
            Rehash(m_Entries.size() * 2);
        Entry* slot = Find(a, b);
        // The first sighting stores the edge in its given direction, and later sightings in either
        // direction just raise the count. An edge counted once therefore still follows its
        // triangle's winding.
        if (slot->a == -1)
        {
            *slot = Entry{a, b, 1};
            ++m_Size;
        }
        else
        {
            ++slot->count;
        }
    }

    const dynamic_array<Entry>& GetBuckets() const { return m_Entries; }

private:
    static uint32_t Hash(int32_t a, int32_t b)
    {
        const uint32_t larger = static_cast<uint32_t>(std::max(a, b));
        const uint32_t smaller = static_cast<uint32_t>(std::min(a, b));
        // Ordering the pair makes both directions hash alike: (3, 5) and (5, 3) both give 5 | 3 <<
        // 16. In small tables the mask keeps mainly the larger index, so edges sharing it collide
        // and rely on probing.
        return larger | (smaller << 16);
    }

    Entry* Find(int32_t a, int32_t b)
    {
        const size_t mask = m_Entries.size() - 1;
        size_t bucket = Hash(a, b) & mask;
        for (size_t step = 1;; ++step)
        {
            Entry& entry = m_Entries[bucket];
            if (entry.a == -1 || (entry.a == a && entry.b == b) || (entry.a == b && entry.b == a))
                return &entry;
            // The growing step visits offsets 1, 3, 6 and so on, which reaches every bucket when
            // the count is a power of two.
            bucket = (bucket + step) & mask;
        }
    }

    void Rehash(size_t buckets)
    {
        dynamic_array<Entry> old(kMemTempAlloc);
        old.swap(m_Entries);
        m_Entries.resize_uninitialized(buckets);
        for (Entry& entry : m_Entries)
            entry = Entry{-1, -1, 0};
        for (const Entry& entry : old)
        {
            // Entries move with their counts, so m_Size stays unchanged.
            if (entry.a != -1)
                *Find(entry.a, entry.b) = entry;
        }
    }

    dynamic_array<Entry> m_Entries;
    size_t m_Size;
};
}  // namespace

void BuildOutlineFromMesh(const uint16_t* indices, size_t indexCount, const SpriteVertex* vertices,
                          size_t vertexCount, dynamic_array<Vector2f>& outPath)
{
    // 1.
    MeshEdgeCountMap edges;
    // A trailing incomplete triangle is ignored.
    for (size_t i = 0; i + 2 < indexCount; i += 3)
    {
        const int32_t i0 = indices[i], i1 = indices[i + 1], i2 = indices[i + 2];
        edges.Add(i0, i1);
        edges.Add(i1, i2);
        edges.Add(i2, i0);
    }
    // 2.
    struct Edge
    {
        int32_t start;
        int32_t end;
    };
    dynamic_array<Edge> boundary(kMemTempAlloc);
    for (const auto& entry : edges.GetBuckets())
    {
        // Interior edges are shared by two triangles and drop out. For 0 1 2, 2 3 0 the diagonal
        // 2-0 counts twice, leaving 0-1, 1-2, 2-3 and 3-0.
        if (entry.a != -1 && entry.count == 1)
            boundary.push_back(Edge{entry.a, entry.b});
    }
    // 3.
    for (size_t i = 1; i < boundary.size(); ++i)
    {
        // Chains edges end to start by swapping the successor of edge i - 1 into place i. If none
        // is found, the edge already there begins a new run, so separate loops follow one another
        // in the same path. The search is quadratic in the number of boundary edges.
        for (size_t j = i; j < boundary.size(); ++j)
        {
            if (boundary[j].start == boundary[i - 1].end)
            {
                std::swap(boundary[i], boundary[j]);
                break;
            }
        }
    }
    // 4. Indices past the vertices (unchecked data) give no point.
    outPath.clear();
    for (const Edge& edge : boundary)
    {
        // Emitting just the start is enough, since each edge's end is the next one's start and the
        // last edge closes the loop implicitly.
        if (static_cast<size_t>(edge.start) < vertexCount)
            outPath.push_back(Vector2f(vertices[edge.start].pos.x, vertices[edge.start].pos.y));
    }
}

void Sprite::GenerateOutline(uint8_t alphaThreshold, bool holeDetection, SpriteOutline& inOut, int extrude,
                             float detail)
{
    // 1.
    if (m_IsPolygon)
    {
        inOut.Resize(1);
        // The retained reference keeps the mesh data alive while it is read and must be matched by
        // the Release below.
        SharedSpriteRenderData* shared = m_RD.RetainSharedData();
        BuildOutlineFromMesh(shared->indices.data(), shared->indices.size(), shared->vertices.data(),
                             shared->vertices.size(), inOut.GetPath(0));
        shared->Release();
        // Returns before the scaling step because mesh positions are already in units.
        return;
    }
    // 2.
    const unsigned usedExtrude = extrude < 0 ? m_Extrude : static_cast<unsigned>(extrude);
    // Paths already in inOut are used instead of tracing, and an empty inOut is filled from the
    // pixels. The null outputs skip the mesh, tight rectangle and UV transform.
    GenerateSpriteShape(m_RD.texture.GetInstanceID(), m_Rect, m_Offset, alphaThreshold, holeDetection, usedExtrude, 1,
                        true, m_PixelsToUnits, detail, &inOut, nullptr, nullptr, nullptr, nullptr);
    // 3.
    for (size_t i = 0; i < inOut.GetPathCount(); ++i)
    {
        // Converts pixels to units, so 50 pixels at 100 pixels per unit become 0.5.
        for (Vector2f& point : inOut.GetPath(i))
            point = Vector2f(point.x / m_PixelsToUnits, point.y / m_PixelsToUnits);
    }
}
}  // namespace Quarn
