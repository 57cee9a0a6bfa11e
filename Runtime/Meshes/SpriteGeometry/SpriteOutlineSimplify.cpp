// Outline simplification: greedily removes the vertex whose removal changes
// the enclosed shape least, never letting the outline cross itself. A vertex
// on the outer side of its neighbours' chord (side +1) is cut off; any other
// is removed by moving both neighbours along their normals by a common
// distance, at the cost of the area that move sweeps.
#include "Runtime/Meshes/SpriteGeometry/SpriteOutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Whether two floats lie within maxUlps representable values of each other
// (the two zeros are one value).
bool WithinUlps(float a, float b, int32_t maxUlps)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof(ia));
    std::memcpy(&ib, &b, sizeof(ib));
    // Float bits are sign and magnitude, so a negative value is mapped to minus its magnitude. The
    // integers then run in the order of the floats: -0.0 (0x80000000) becomes 0 and the smallest
    // negative float becomes -1.
    if (ia < 0)
        ia = static_cast<int32_t>(0x80000000u - static_cast<uint32_t>(ia));
    if (ib < 0)
        ib = static_cast<int32_t>(0x80000000u - static_cast<uint32_t>(ib));
    // Widened to 64 bits because floats of opposite sign can lie further apart than an int32_t
    // holds.
    const int64_t difference = static_cast<int64_t>(ia) - ib;
    return (difference < 0 ? -difference : difference) <= maxUlps;
}

// Covers the negative result of % in C++: Wrap(-1, 8) gives (-1 + 8) % 8 = 7, the vertex before
// the first.
inline int Wrap(int i, int n)
{
    return ((i % n) + n) % n;
}
}

// Restarts from savedVertices, so a call does not build on an earlier result. Paths of four
// vertices or fewer skip the removal, but an outer one is still clipped.
void OutlinePath::Simplify(int mode, float detail)
{
    (void)mode;  // one mode only
    vertices = savedVertices;
    const int n = static_cast<int>(vertices.size());
    if (n > 4)
    {
        // A higher detail value gives a lower target: 100 vertices at 0.25 aim for 75. Values
        // outside 0 to 1 are clamped.
        int target = static_cast<int>(static_cast<float>(n) * (1.0f - std::clamp(detail, 0.0f, 1.0f)));
        if (target < 5)
            target = 5;
        queue.clear();
        for (int i = 0; i < n; ++i)
            queue.push_back(i);
        // Each pass removes one vertex or stops: the vertex count bounds it.
        bool removed = true;
        int m = n;
        do
        {
            // m is the count before the removal, so a pass that starts at the target still runs:
            // with a target of 50, the pass from 51 to 50 is followed by one to 49.
            m = static_cast<int>(vertices.size());
            // Normals and sides come first for the whole queue, because a move cost reads the
            // normals of both neighbours.
            for (int32_t q : queue)
            {
                CalculateVertexNormal(q);
                CalculateVertexSide(q);
            }
            for (int32_t q : queue)
            {
                if (vertices[q].side < 1)
                    CalculateMoveCost(q);
                else
                    CalculateCutCost(q);
            }
            // Emptied before the removal, which queues the neighbours it affected for the next
            // pass.
            queue.clear();
            removed = RemoveCheapestVertex();
        }
        while (m > target && removed);
        queue.clear();
    }
    if (kind == kOutlineOuter)
        ClipToBounds();
}

// The side is the sign of a cross product. A vertex exactly on the chord still needs one: it
// counts as outer when the chord runs to higher y, or along a row to lower x.
void OutlinePath::CalculateVertexSide(int i)
{
    const int n = static_cast<int>(vertices.size());
    if (n < 3)
        return;
    const Vector2f& P = vertices[Wrap(i - 1, n)].position;
    const Vector2f& Q = vertices[i].position;
    const Vector2f& N = vertices[Wrap(i + 1, n)].position;
    const float v = Cross(N - P, Q - P);
    bool outer;
    if (v > 0.0f)
        outer = true;
    else if (v == 0.0f)
        outer = P.y == N.y ? N.x < P.x : P.y < N.y;
    else
        outer = false;
    vertices[i].side = outer ? 1 : -1;
}

// The cost is twice the area of the triangle cut away: (4,4), (2,2), (0,4) give (-4)(-2) - 0 = 8.
// A collinear vertex costs 0, and -1 marks a vertex that cannot be cut.
void OutlinePath::CalculateCutCost(int i)
{
    const int n = static_cast<int>(vertices.size());
    if (n < 3)
        return;
    const Vector2f& P = vertices[Wrap(i - 1, n)].position;
    const Vector2f& Q = vertices[i].position;
    const Vector2f& N = vertices[Wrap(i + 1, n)].position;
    const float h = Cross(N - P, Q - P);
    vertices[i].cost = h < 0.0f ? -1.0f : h;
    vertices[i].move = 0.0f;
}

// Finds the distance t at which the chord between the moved neighbours passes through the vertex.
// The five vertices read must be distinct; with fewer, cost and move stay as they were.
void OutlinePath::CalculateMoveCost(int i)
{
    const int n = static_cast<int>(vertices.size());
    if (n < 5)
        return;
    OutlineVertex& vertex = vertices[i];
    const Vector2f& PP = vertices[Wrap(i - 2, n)].position;
    const Vector2f& P = vertices[Wrap(i - 1, n)].position;
    const Vector2f& Q = vertex.position;
    const Vector2f& N = vertices[Wrap(i + 1, n)].position;
    const Vector2f& NN = vertices[Wrap(i + 2, n)].position;
    const Vector2f& np = vertices[Wrap(i - 1, n)].normal;
    const Vector2f& nn = vertices[Wrap(i + 1, n)].normal;

    // Set before the early returns, so each of those below leaves the vertex marked as not
    // removable.
    vertex.cost = -1.0f;
    vertex.move = 0.0f;
    const float d = Dot(np, nn);
    if (d < 0.0f || WithinUlps(d, 0.0f, 10) || WithinUlps(d, 1.0f, 10))
        return;

    // Putting the vertex on the line through both moved neighbours gives F * t * t - G * t + H =
    // 0. F is the cross product of the two normals and vanishes as they become parallel, which
    // leaves a linear equation.
    const float F = np.y * nn.x - nn.y * np.x;
    const float G = np.y * (P.x - N.x) - (P.y - N.y) * np.x + (nn.x - np.x) * (Q.y - P.y) - (nn.y - np.y) * (Q.x - P.x);
    const float H = (P.x - N.x) * (Q.y - P.y) - (P.y - N.y) * (Q.x - P.x);
    float t;
    if (std::fabs(F) < 1e-5f)
    {
        if (std::fabs(G) <= 1e-5f)
            return;
        t = H / G;
        if (!(t > -1.0f))
            t = -1.0f;
    }
    else
    {
        const float disc = G * G - 4.0f * F * H;
        if (disc < 0.0f)
            return;
        const float root = std::sqrt(disc);
        const float r1 = (G + root) * 0.5f / F;
        const float r2 = (G - root) * 0.5f / F;
        // Takes the smaller of two positive distances: roots 2 and 5 give 2, roots -3 and 4 give
        // 4. Two negative roots leave a negative t, which is rejected below, as NaN is.
        if (r1 > 0.0f && r2 > 0.0f)
            t = std::min(r1, r2);
        else
            t = std::max(r1, r2);
    }
    if (!(t >= 0.0f))
        return;

    const Vector2f Pm = P + np * t;
    const Vector2f Nm = N + nn * t;
    // Sums twice the signed areas of the four triangles between old and new outline. The cut cost
    // is doubled as well, so the two kinds compare directly.
    const float cost = ((N.y - Q.y) * (Nm.x - Q.x) - (Q.x - N.x) * (Q.y - Nm.y))
                     + ((Q.x - Pm.x) * (P.y - Pm.y) - (Pm.x - P.x) * (Pm.y - Q.y))
                     + ((Pm.x - PP.x) * (P.y - PP.y) - (PP.x - P.x) * (PP.y - Pm.y))
                     + ((N.y - Nm.y) * (NN.x - Nm.x) - (Nm.x - N.x) * (Nm.y - NN.y));
    vertex.cost = cost;
    vertex.move = t;
}

// Ranks by cost plus the error gathered from earlier removals nearby and keeps the lower index on
// a tie. Negative and NaN costs are passed over; -1 means that no vertex can be removed.
int OutlinePath::FindCheapestVertex() const
{
    int cheapest = -1;
    float cheapestCost = 0.0f;
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const OutlineVertex& v = vertices[i];
        if (!(v.cost >= 0.0f))
            continue;
        const float total = v.cost + v.error;
        if (cheapest < 0 || total < cheapestCost)
        {
            cheapest = static_cast<int>(i);
            cheapestCost = total;
        }
    }
    return cheapest;
}

bool OutlinePath::SegmentCrossesPath(const Vector2f& p, const Vector2f& q) const
{
    const size_t n = vertices.size();
    for (size_t i = 1; i <= n; ++i)
    {
        const Vector2f& A = vertices[i - 1].position;
        const Vector2f& B = vertices[i % n].position;
        // An edge that shares an end with the segment meets it there anyway, which is no crossing.
        if (A == p || B == q || A == q || B == p)
            continue;
        const float f = (B.y - A.y) * (q.x - p.x) - (B.x - A.x) * (q.y - p.y);
        if (std::fabs(f) < 1e-5f)
            continue;
        // u runs along the path's edge and w along the segment. Both ranges include their ends, so
        // a touch counts: (2,2) to (4,2) against the side (4,0) to (4,4) gives u = 0.5 and w = 1.
        const double u = (static_cast<double>(p.y - A.y) * (q.x - p.x) - static_cast<double>(p.x - A.x) * (q.y - p.y)) / f;
        const double w = (static_cast<double>(B.x - A.x) * (p.y - A.y) - static_cast<double>(B.y - A.y) * (p.x - A.x)) / f;
        if (u >= 0.0 && u <= 1.0 && w >= 0.0 && w <= 1.0)
            return true;
    }
    return false;
}

// Tries candidates from the cheapest up. A blocked one is barred with cost -1 until a later
// removal queues it again, so after at most n failures no candidate is left.
bool OutlinePath::RemoveCheapestVertex()
{
    const int n = static_cast<int>(vertices.size());
    if (n < 5)
        return false;
    for (int attempt = 0; attempt <= n; ++attempt)
    {
        const int i = FindCheapestVertex();
        if (i < 0)
            return false;
        OutlineVertex& Q = vertices[i];
        const int ip = Wrap(i - 1, n), in = Wrap(i + 1, n);
        OutlineVertex& P = vertices[ip];
        OutlineVertex& N = vertices[in];
        if (Q.side <= 0)
        {
            const int ipp = Wrap(i - 2, n), inn = Wrap(i + 2, n);
            const Vector2f Pm = P.position + P.normal * Q.move;
            const Vector2f Nm = N.position + N.normal * Q.move;
            if (SegmentCrossesPath(vertices[ipp].position, Pm) || SegmentCrossesPath(Pm, Nm)
                || SegmentCrossesPath(Nm, vertices[inn].position))
            {
                Q.cost = -1.0f;
                continue;
            }
            P.position = Pm;
            N.position = Nm;
            P.error += Q.cost;
            N.error += Q.cost;
            // Moving P and N also turns the edges at the vertices beyond them, so all four are
            // recomputed.
            queue.push_back(ipp);
            queue.push_back(ip);
            queue.push_back(in);
            queue.push_back(inn);
        }
        else
        {
            if (SegmentCrossesPath(P.position, N.position))
            {
                Q.cost = -1.0f;
                continue;
            }
            P.error += Q.cost;
            N.error += Q.cost;
            queue.push_back(ip);
            queue.push_back(in);
        }
        vertices.erase(vertices.begin() + i);
        // Queued indices past the erased one drop by one: removing 3 turns the queued 2 and 4 into
        // 2 and 3.
        for (int32_t& q : queue)
        {
            if (q > i)
                --q;
        }
        return true;
    }
    return false;
}

// Clips against one boundary at a time, feeding each result into the next. An edge emits its end
// if that is inside, and its crossing if it passes the boundary; points on the boundary count as
// inside. The new vertices carry a position alone, so this has to follow the simplification.
void OutlinePath::ClipToBounds()
{
    dynamic_array<OutlineVertex> clipped(vertices.get_memory_label());
    for (int edge = 0; edge < 4; ++edge)
    {
        const size_t n = vertices.size();
        if (n == 0)
            return;
        const bool isX = edge < 2;
        const float limit = edge == 0 ? minX : edge == 1 ? maxX : edge == 2 ? minY : maxY;
        auto inside = [&](const Vector2f& v) {
            switch (edge)
            {
                case 0: return v.x >= minX;
                case 1: return v.x <= maxX;
                case 2: return v.y >= minY;
                default: return v.y <= maxY;
            }
        };
        auto intersect = [&](const Vector2f& in, const Vector2f& out) {
            const double x1 = in.x, y1 = in.y, x2 = out.x, y2 = out.y;
            const double slope = (y2 - y1) / (x2 - x1);
            const double intercept = y1 - x1 * slope;
            OutlineVertex v;
            if (isX)
            {
                // The slope is finite here: the ends lie on either side of an x boundary, so their
                // x differ.
                v.position = Vector2f(limit, static_cast<float>(intercept + slope * limit));
            }
            else if (std::isinf(slope) || std::isnan(slope))
            {
                // A vertical edge has no finite slope and meets a y boundary at its own x.
                v.position = Vector2f(in.x, limit);
            }
            else
            {
                v.position = Vector2f(static_cast<float>((limit - intercept) / slope), limit);
            }
            return v;
        };
        clipped.clear();
        for (size_t i = 0; i < n; ++i)
        {
            const Vector2f& current = vertices[i].position;
            const Vector2f& next = vertices[(i + 1) % n].position;
            const bool currentInside = inside(current);
            const bool nextInside = inside(next);
            if (nextInside)
            {
                if (!currentInside)
                    clipped.push_back(intersect(next, current));
                OutlineVertex v;
                v.position = next;
                clipped.push_back(v);
            }
            else if (currentInside)
            {
                clipped.push_back(intersect(current, next));
            }
        }
        vertices.swap(clipped);
    }
}
