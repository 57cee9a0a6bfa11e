/*
 * Turns the alpha of a pixel array into simplified closed paths. Generate builds two equal corner
 * grids, then takes contours out of the working grid one by one while the untouched reference grid
 * tells outer contours from holes. Each contour it accepts becomes an OutlinePath, whose
 * constructor thins the points, computes normals and moves the vertices outwards. Simplification
 * and rounding wait until all contours are traced, because automatic detail depends on the vertex
 * counts and areas of the whole set. The order of the steps matters: a contour must be cleared
 * before the next is sought, and winding must be settled before normals are taken.
 */
#include "Runtime/Meshes/SpriteGeometry/SpriteOutline.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Transform/RectTransform.h"

namespace
{
// The eight neighbours of a corner in tracing order; a direction code is a
// position in this list.
const int kNeighbourOffsets[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};

// Gives -1 for (0, 0) and for anything more than one step away. The list goes round in a circle,
// so codes that differ by 1 modulo 8 are directions 45 degrees apart.
int NeighbourCode(int dx, int dy)
{
    for (int k = 0; k < 8; ++k)
    {
        if (kNeighbourOffsets[k][0] == dx && kNeighbourOffsets[k][1] == dy)
            return k;
    }
    return -1;
}

// City-block distance of every cell to the nearest set cell (two passes);
// every cell within 'extrude' becomes set.
void DilatePixelGrid(dynamic_array<uint8_t>& solid, int width, int height, int extrude)
{
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    dynamic_array<int32_t> distance(kMemDefault);
    distance.resize_uninitialized(count);
    // Width plus height is more than any distance inside the grid, so it serves as "not reached
    // yet". The cap one below the int32 maximum leaves room for the + 1 in the passes.
    const int64_t farSum = static_cast<int64_t>(width) + height;
    const int32_t far = static_cast<int32_t>(std::min<int64_t>(farSum, std::numeric_limits<int32_t>::max() - 1));
    // The first pass carries distances down and to the right, so a cell knows just the set cells
    // that such steps reach. The second pass runs backwards and adds the other directions.
    for (int y = 0; y < height; ++y)
    {
        const size_t row = static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x)
        {
            int32_t d = solid[row + x] ? 0 : far;
            if (y > 0)
                d = std::min(d, distance[row - width + x] + 1);
            if (x > 0)
                d = std::min(d, distance[row + x - 1] + 1);
            distance[row + x] = d;
        }
    }
    for (int y = height - 1; y >= 0; --y)
    {
        const size_t row = static_cast<size_t>(y) * width;
        for (int x = width - 1; x >= 0; --x)
        {
            int32_t d = distance[row + x];
            if (y + 1 < height)
                d = std::min(d, distance[row + width + x] + 1);
            if (x + 1 < width)
                d = std::min(d, distance[row + x + 1] + 1);
            distance[row + x] = d;
            // Writing into solid here cannot spread further, since this pass reads distances and
            // not solid. A row 1 0 0 0 with extrude 2 has distances 0 1 2 3 and becomes 1 1 1 0.
            if (d <= extrude)
                solid[row + x] = 1;
        }
    }
}

// The float nearest 1/2457.6.
const float kAutomaticDetailAreaFactor = static_cast<float>(1.0 / 2457.6);

// 1 - (total area / 2457.6) / T, T adding 2 per hole and (vertex count - 2)
// per outer path, clamped to 0..1 (0 when T is 0: no path to simplify).
float AutomaticOutlineDetail(const OutlinePath* first, const OutlinePath* last, float totalArea)
{
    // For example, an outer path of 6 vertices and one hole give T = 4 + 2 = 6. With a total area
    // of 4915.2 the result is 1 - 2 / 6, about 0.67.
    float sum = 0.0f;
    for (const OutlinePath* path = first; path != last; ++path)
        sum += path->kind == kOutlineHole ? 2.0f : static_cast<float>(static_cast<int>(path->vertices.size()) - 2);
    if (sum == 0.0f)
        return 0.0f;
    return std::clamp(1.0f - (totalArea * kAutomaticDetailAreaFactor) / sum, 0.0f, 1.0f);
}

// Keeps the points of one span between corners A and B (indices into the
// point list, B may run past its end and wraps): the point farthest from
// the chord is kept while it lies further than half the span's larger side,
// and both halves are looked at again.
void SubdivideOutlineSpan(const Vector2f* points, int count, int a, int b, dynamic_array<int32_t>& outKept)
{
    // A stack of span ends still to be reached, nearest on top, while a moves forward as spans are
    // settled. Kept indices therefore come out in path order. A itself is not emitted; it is the
    // end of the span before it.
    dynamic_array<int32_t> pending(kMemTempAlloc);
    pending.push_back(b);
    while (!pending.empty())
    {
        const int end = pending.back();
        // Neighbouring points have nothing between them to test, so the end is kept at once.
        if (end == a || end == a + 1)
        {
            outKept.push_back(end % count);
            pending.pop_back();
            a = end;
            continue;
        }
        const Vector2f& A = points[a % count];
        const Vector2f& B = points[end % count];
        const Vector2f chord = B - A;
        float farthest = -1.0f;
        int farthestIndex = a + 1;
        for (int i = a + 1; i < end; ++i)
        {
            // The cross product is the distance from the chord times the chord's length, which
            // avoids a square root.
            const float distance = std::fabs(Cross(chord, points[i % count] - A));
            if (distance > farthest)
            {
                farthest = distance;
                farthestIndex = i;
            }
        }
        // Because both sides carry the chord's length, this limits the offset measured along the
        // chord's shorter axis to half a unit. For chord (4, 2), a point at (1, 1) from A gives 2
        // <= 2 and is dropped, while (2, 0) gives 4 and splits the span.
        if (farthest <= 0.5f * std::max(std::fabs(chord.x), std::fabs(chord.y)))
        {
            outKept.push_back(end % count);
            pending.pop_back();
            a = end;
        }
        else
        {
            // The far end stays on the stack below the new point, so the half next to A is
            // finished first.
            pending.push_back(farthestIndex);
        }
    }
}
}

// --- OutlineBitGrid ---

OutlineBitGrid::OutlineBitGrid()
    : m_Width(0), m_Height(0), m_Bits(kMemDefault)
{
}

bool OutlineBitGrid::Resize(int width, int height)
{
    // Old words go first, so no bit of an earlier grid survives into the new one.
    m_Bits.clear_dealloc();
    if (width < 0 || height < 0)
    {
        m_Width = m_Height = 0;
        return false;
    }
    m_Width = width;
    m_Height = height;
    // The product is taken in 64 bits because two valid int sides can overflow an int. The
    // division rounds up to whole words: 33 cells need 2.
    const uint64_t cells = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    m_Bits.resize_initialized(static_cast<size_t>((cells + 31) / 32), 0u);
    return true;
}

void OutlineBitGrid::Set(int x, int y)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    // With width 10, cell (3, 4) is bit 43, which is bit 11 of word 1. The range check above is
    // needed because an x past the row's end would otherwise land in the next row.
    const uint64_t bit = static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * m_Width;
    m_Bits[bit >> 5] |= 1u << (bit & 31);
}

// Toggling a cell twice restores it; ClearTracedContour builds its fill on that.
void OutlineBitGrid::Toggle(int x, int y)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    const uint64_t bit = static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * m_Width;
    m_Bits[bit >> 5] ^= 1u << (bit & 31);
}

void OutlineBitGrid::Clear(int x, int y)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    const uint64_t bit = static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * m_Width;
    m_Bits[bit >> 5] &= ~(1u << (bit & 31));
}

// Answering false outside the grid lets the contour walk look at all eight neighbours of an edge
// corner without checks of its own.
bool OutlineBitGrid::Test(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return false;
    const uint64_t bit = static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * m_Width;
    return (m_Bits[bit >> 5] >> (bit & 31)) & 1u;
}

// Bits run row by row, so the result is the leftmost set cell of the lowest-numbered row that has
// one. Zero words must be skipped, as __builtin_ctz is undefined for 0.
int64_t OutlineBitGrid::FindFirstSet() const
{
    for (size_t w = 0; w < m_Bits.size(); ++w)
    {
        if (m_Bits[w] != 0)
            return static_cast<int64_t>(w) * 32 + __builtin_ctz(m_Bits[w]);
    }
    return -1;
}

bool OutlineBitGrid::Build(const ColorRGBA32* pixels, int width, int height, uint8_t alphaTolerance, int extrude)
{
    // The corner grid is one larger each way.
    if (pixels == nullptr || width <= 0 || height <= 0 || width == std::numeric_limits<int>::max()
        || height == std::numeric_limits<int>::max())
    {
        Resize(0, 0);
        return false;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    dynamic_array<uint8_t> solid(kMemDefault);
    solid.resize_initialized(count, 0);
    bool any = false;
    for (size_t i = 0; i < count; ++i)
    {
        // The comparison is strict, so a tolerance of 255 makes no pixel solid.
        if (pixels[i].a > alphaTolerance)
        {
            solid[i] = 1;
            any = true;
        }
    }
    // Without a solid pixel every distance stays at width + height. In a 2 x 2 image that is 4,
    // which an extrude of 4 or more would accept, turning an empty image solid.
    if (extrude > 0 && any)
        DilatePixelGrid(solid, width, height, extrude);

    Resize(width + 1, height + 1);
    for (int y = 0; y < height; ++y)
    {
        const size_t row = static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x)
        {
            if (!solid[row + x])
                continue;
            // Neighbouring pixels share corners, so a gap one pixel wide closes: in a single row,
            // solid pixels 0 and 2 set corners 0 to 3, just as if pixel 1 were solid too.
            Set(x, y);
            Set(x + 1, y + 1);
            Set(x, y + 1);
            Set(x + 1, y);
        }
    }
    return true;
}

// --- OutlinePath ---

OutlinePath::OutlinePath(MemoryLabel label)
    : vertices(label), savedVertices(label), queue(label)
{
}

OutlinePath::OutlinePath(const Vector2f* points, size_t count, int width, int height, int pathKind, float pathArea,
                         float offset, MemoryLabel label)
    : vertices(label), imageWidth(width), imageHeight(height), kind(pathKind), area(pathArea), savedVertices(label),
      queue(label)
{
    const int n = static_cast<int>(std::min<size_t>(count, static_cast<size_t>(std::numeric_limits<int32_t>::max())));
    dynamic_array<int32_t> kept(kMemTempAlloc);
    if (n < 3)
    {
        for (int i = 0; i < n; ++i)
            kept.push_back(i);
    }
    else
    {
        dynamic_array<int32_t> corners(kMemTempAlloc);
        ReduceToCorners(points, n, corners);
        for (size_t c = 0; c < corners.size(); ++c)
        {
            const int a = corners[c];
            // The last span wraps to the first corner, written as an index past the end so that b
            // stays above a. Its end is what puts the first corner into the kept list.
            const int b = c + 1 < corners.size() ? corners[c + 1] : corners[0] + n;
            SubdivideOutlineSpan(points, n, a, b, kept);
        }
    }

    vertices.resize_initialized(kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        vertices[i].position = points[kept[i]];
    // All normals are computed before any vertex moves. Doing both in one loop would derive a
    // normal from a neighbour that has already been shifted.
    for (size_t i = 0; i < vertices.size(); ++i)
        CalculateVertexNormal(static_cast<int>(i));
    for (OutlineVertex& v : vertices)
        v.position += v.normal * offset;
    CalculateBounds();
    // Saved after the move, so restarting simplification does not apply the offset again.
    savedVertices = vertices;
}

void OutlinePath::ReduceToCorners(const Vector2f* points, int count, dynamic_array<int32_t>& outCorners) const
{
    // Point 0 counts as a corner even when the outline runs straight through it, because the spans
    // need a fixed place to start.
    outCorners.push_back(0);
    bool inRun = false;
    int runCode = 0;
    unsigned seen = 0;
    for (int i = 0; i < count; ++i)
    {
        const Vector2f& from = points[i];
        const Vector2f& to = points[(i + 1) % count];
        const int code = NeighbourCode(static_cast<int>(to.x - from.x), static_cast<int>(to.y - from.y));
        if (code < 0)
            continue;  // a zero-length edge (or none between neighbours) has no direction
        if (!inRun)
        {
            inRun = true;
            runCode = code;
            seen = 1u << code;
            continue;
        }
        // A run may mix its first direction with one direct neighbour of it, as a slanted pixel
        // edge does. Codes 4, 4, 5, 4 form one run; a following 3 is also next to 4 but would be
        // the third direction, so a new run starts at that edge's first point.
        const bool adjacent = code == runCode || code == (runCode + 1) % 8 || code == (runCode + 7) % 8;
        if (adjacent && __builtin_popcount(seen | (1u << code)) < 3)
        {
            seen |= 1u << code;
            continue;
        }
        if (i != 0)
            outCorners.push_back(i);
        runCode = code;
        seen = 1u << code;
    }
}

void OutlinePath::SetSize(int width, int height)
{
    imageWidth = width;
    imageHeight = height;
    // The bounds are clamped to the image, so they go stale whenever its size changes.
    CalculateBounds();
}

void OutlinePath::SetPoints(const Vector2f* points, size_t count, int width, int height)
{
    vertices.clear();
    vertices.resize_initialized(count);
    for (size_t i = 0; i < count; ++i)
        vertices[i].position = points[i];
    SetSize(width, height);
    savedVertices = vertices;
    queue.clear();
}

void OutlinePath::CalculateBounds()
{
    float loX = FLT_MAX, loY = FLT_MAX;
    float hiX = std::numeric_limits<float>::min(), hiY = std::numeric_limits<float>::min();
    for (const OutlineVertex& v : vertices)
    {
        loX = std::min(loX, v.position.x);
        loY = std::min(loY, v.position.y);
        hiX = std::max(hiX, v.position.x);
        hiY = std::max(hiY, v.position.y);
    }
    const float w = static_cast<float>(imageWidth);
    const float h = static_cast<float>(imageHeight);
    // A vertex pushed outside the image, say to x = -0.7, counts as 0 here but keeps its own
    // position. The inner max keeps the upper limit at or above 0, as std::clamp requires.
    minX = std::clamp(loX, 0.0f, std::max(w, 0.0f));
    maxX = std::clamp(hiX, 0.0f, std::max(w, 0.0f));
    minY = std::clamp(loY, 0.0f, std::max(h, 0.0f));
    maxY = std::clamp(hiY, 0.0f, std::max(h, 0.0f));
}

// Adds the unit perpendiculars of the two edges that meet at the vertex and normalizes the sum. In
// the square (0, 0), (4, 0), (4, 4), (0, 4), the vertex (4, 0) gets (0, -1) + (1, 0), about (0.71,
// -0.71), which points outwards. The opposite winding flips the sign, so a hole's normals point
// into the hole.
void OutlinePath::CalculateVertexNormal(int i)
{
    const int n = static_cast<int>(vertices.size());
    if (n < 3)
        return;
    const Vector2f& P = vertices[(i + n - 1) % n].position;
    const Vector2f& C = vertices[i].position;
    const Vector2f& N = vertices[(i + 1) % n].position;
    Vector2f a(-(P.y - C.y), P.x - C.x);
    const float aLength = Magnitude(a);
    // Coinciding points have no direction and add nothing. If the sum cancels out as well, as at
    // the tip of a spike, the normal is zero and the offset leaves the vertex in place.
    a = aLength > 1e-5f ? a / aLength : Vector2f::zero;
    Vector2f b(-(C.y - N.y), C.x - N.x);
    const float bLength = Magnitude(b);
    b = bLength > 1e-5f ? b / bLength : Vector2f::zero;
    const Vector2f sum = a + b;
    const float sumLength = Magnitude(sum);
    vertices[i].normal = sumLength > 1e-5f ? sum / sumLength : Vector2f::zero;
}

// --- OutlineGenerator ---

OutlineGenerator::OutlineGenerator()
    : m_Paths(kMemDefault)
{
}

bool OutlineGenerator::BuildGrids(const ColorRGBA32* pixels, int width, int height, uint8_t alphaTolerance, int extrude)
{
    const bool built = m_Reference.Build(pixels, width, height, alphaTolerance, extrude);
    // Same input, so the same result as the line above. Two copies are needed because tracing uses
    // up the working grid.
    m_Working.Build(pixels, width, height, alphaTolerance, extrude);
    return built;
}

bool OutlineGenerator::FindNextContourPoint(const Vector2f& previous, const Vector2f& current, Vector2f& outNext) const
{
    outNext = Vector2f(-1.0f, -1.0f);
    const int cx = static_cast<int>(current.x);
    const int cy = static_cast<int>(current.y);
    const int k = NeighbourCode(static_cast<int>(previous.x) - cx, static_cast<int>(previous.y) - cy);
    if (k < 0)
        return false;
    // The search starts just after the direction of the previous point and comes to that point
    // last, at step 8. A walk at a dead end thus turns back instead of stopping.
    for (int step = 1; step <= 8; ++step)
    {
        const int* offset = kNeighbourOffsets[(k + step) % 8];
        if (m_Working.Test(cx + offset[0], cy + offset[1]))
        {
            outNext = Vector2f(static_cast<float>(cx + offset[0]), static_cast<float>(cy + offset[1]));
            return true;
        }
    }
    return false;
}

bool OutlineGenerator::TraceNextContour(dynamic_array<Vector2f>& outPoints, int& outKind, float& outArea)
{
    outPoints.clear();
    outArea = 0.0f;
    const int64_t first = m_Working.FindFirstSet();
    if (first < 0)
        return false;
    const int64_t gridWidth = m_Working.GetWidth();
    const Vector2f start(static_cast<float>(first % gridWidth), static_cast<float>(first / gridWidth));
    // Clearing a contour inverts what it encloses, so a corner set here but not in the reference
    // grid must belong to a hole.
    outKind = m_Reference.Test(static_cast<int>(start.x), static_cast<int>(start.y)) ? kOutlineOuter : kOutlineHole;

    // A contour passes a corner at most once per direction it can leave it
    // in: eight steps per corner bound any walk.
    const int64_t maxSteps = 8 * static_cast<int64_t>(m_Working.GetWidth()) * m_Working.GetHeight() + 8;
    // An assumed predecessor to the left of the start. It cannot be a set corner, because the
    // start is the first set one in its row.
    Vector2f previous(start.x - 1.0f, start.y);
    Vector2f current = start;
    float area = 0.0f;
    for (int64_t step = 0; step < maxSteps; ++step)
    {
        outPoints.push_back(current);
        Vector2f next;
        if (!FindNextContourPoint(previous, current, next))
            break;
        // Shoelace sum; the closing edge back to the start is added before the test below ends the
        // walk.
        area += (current.x * next.y - current.y * next.x) / 2.0f;
        if (next == start)
            break;
        previous = current;
        current = next;
    }

    // Comes before the size check so that small contours vanish as well. Otherwise the next call
    // would find the same start corner again.
    ClearTracedContour(outPoints);

    // One solid pixel encloses an area of 1 and is dropped; a block of 2 x 2 encloses 4 and stays.
    // The result is still true, since more contours may follow.
    if (std::fabs(area) < 4.0f)
    {
        outPoints.clear();
        outArea = 0.0f;
        return true;
    }
    // CalculateVertexNormal relies on this winding to point away from the solid side for both
    // kinds.
    if ((outKind == kOutlineOuter && area < 0.0f) || (outKind == kOutlineHole && area > 0.0f))
        std::reverse(outPoints.begin(), outPoints.end());
    outArea = std::fabs(area);
    return true;
}

// Inverts the enclosed corners by toggling, at each crossing of a row, the cells between the
// contour and the fixed column xr. Cells toggled twice cancel out. With crossings at x = 2 and x =
// 7 and xr = 4, cells 2 to 3 and 4 to 6 flip, which together is the inside. Solid corners get
// cleared and the corners of holes get set, ready to be traced.
void OutlineGenerator::ClearTracedContour(const dynamic_array<Vector2f>& points)
{
    const size_t count = points.size();
    if (count == 0)
        return;
    const int xr = static_cast<int>(points[0].x);
    // The path is closed, so the row before the first point is that of the last one.
    int prevY = static_cast<int>(points[count - 1].y);
    size_t j = 0;
    while (true)
    {
        int c = static_cast<int>(points[j].x);
        const int d = static_cast<int>(points[j].y);
        ++j;
        bool rowChanged = false;
        while (j < count)
        {
            const int px = static_cast<int>(points[j].x);
            const int py = static_cast<int>(points[j].y);
            if (py != d)
            {
                rowChanged = true;
                break;
            }
            // Points that stay in one row form a single crossing. Its column only grows when the
            // contour came from a lower row number and only shrinks when it came from a higher
            // one.
            const bool right = px > c;
            if ((right && prevY < d) || (!right && prevY > d))
                c = px;
            ++j;
        }
        const int lo = std::min(c, xr);
        const int hi = std::max(c, xr);
        for (int x = lo; x < hi; ++x)
            m_Working.Toggle(x, d);
        // The contour leaves to the row it came from, so it touches this row without crossing it.
        // The second toggle undoes the first and keeps the parity right.
        if (rowChanged && prevY != d && lo < hi && static_cast<int>(points[j].y) == prevY)
        {
            for (int x = lo; x < hi; ++x)
                m_Working.Toggle(x, d);
        }
        if (j >= count)
            break;
        prevY = d;
    }
    // The toggled ranges leave out their right end, so the contour's own corners are removed
    // explicitly.
    for (const Vector2f& p : points)
        m_Working.Clear(static_cast<int>(p.x), static_cast<int>(p.y));
}

void OutlineGenerator::Generate(const ColorRGBA32* pixels, int width, int height, uint8_t alphaTolerance,
                                bool holeDetection, int extrude, int mode, float detail, float offset)
{
    if (!BuildGrids(pixels, width, height, alphaTolerance, extrude))
        return;

    float totalArea = 0.0f;
    // Paths of earlier calls lie before this index and are not counted, simplified or rounded
    // again.
    const size_t firstNew = m_Paths.size();
    const float quarterImage = static_cast<float>(static_cast<int64_t>(width) * height) / 4.0f;
    // Every contour clears at least its own start corner, so the corner
    // count bounds the number of contours.
    const int64_t maxContours = static_cast<int64_t>(m_Working.GetWidth()) * m_Working.GetHeight() + 1;
    dynamic_array<Vector2f> points(kMemTempAlloc);
    int kind = kOutlineOuter;
    float area = 0.0f;
    for (int64_t contour = 0; contour < maxContours && TraceNextContour(points, kind, area); ++contour)
    {
        if (points.empty())
            continue;
        // A skipped hole has already been taken out of the working grid, so solid parts inside it
        // are still traced later.
        if (kind == kOutlineHole && !holeDetection)
            continue;
        if (kind == kOutlineHole && detail < 0.0f && area < quarterImage)
            continue;
        m_Paths.emplace_back(points.data(), points.size(), width, height, kind, area, offset);
        totalArea += kind == kOutlineOuter ? area : -area;
    }

    if (detail < 0.0f)
        detail = AutomaticOutlineDetail(m_Paths.begin() + firstNew, m_Paths.end(), totalArea);

    for (size_t i = firstNew; i < m_Paths.size(); ++i)
    {
        OutlinePath& path = m_Paths[i];
        path.Simplify(mode, detail);
        for (OutlineVertex& v : path.vertices)
        {
            // Halves round up, also below zero: 2.5 gives 3 and -0.5 gives 0, where std::round
            // would give -1.
            v.position.x = std::floor(v.position.x + 0.5f);
            v.position.y = std::floor(v.position.y + 0.5f);
        }
    }
}

void GenerateSpriteOutline(OutlineGenerator& generator, const ColorRGBA32* pixels, int width, int height,
                           uint8_t alphaTolerance, bool holeDetection, unsigned extrude, int mode, float userDetail)
{
    // Clamped while still unsigned, so a huge value becomes 32 rather than a negative int.
    const int clampedExtrude = static_cast<int>(std::clamp(extrude, 1u, 32u));
    // The two scales run in opposite directions: a user detail of 0.25 becomes 0.75, and 3 is cut
    // to 1 and becomes 0. A negative value goes through unchanged to ask for automatic detail.
    const float detail = userDetail >= 0.0f ? 1.0f - std::clamp(userDetail, 0.0f, 1.0f) : userDetail;
    generator.Generate(pixels, width, height, alphaTolerance, holeDetection, clampedExtrude, mode, detail, 1.0f);
}

float CalculateAutomaticOutlineDetail(const OutlinePaths& paths, float totalArea)
{
    // Uses the vertex counts at the time of the call, so the answer can change once paths are
    // simplified.
    return AutomaticOutlineDetail(paths.begin(), paths.end(), totalArea);
}

bool GetOutlinePathsBounds(const OutlinePaths& paths, Rectf& outRect)
{
    if (paths.empty())
        return false;
    // Reads the stored bounds and not the vertices, so vertices edited by hand need
    // CalculateBounds first.
    float loX = paths[0].minX, loY = paths[0].minY, hiX = paths[0].maxX, hiY = paths[0].maxY;
    for (size_t i = 1; i < paths.size(); ++i)
    {
        loX = std::min(loX, paths[i].minX);
        loY = std::min(loY, paths[i].minY);
        hiX = std::max(hiX, paths[i].maxX);
        hiY = std::max(hiY, paths[i].maxY);
    }
    outRect.x = loX;
    outRect.y = loY;
    outRect.width = hiX - loX;
    outRect.height = hiY - loY;
    return true;
}
