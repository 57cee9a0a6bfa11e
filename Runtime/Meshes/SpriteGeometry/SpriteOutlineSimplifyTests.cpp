/*
 * Exercises the simplification one step at a time and as a whole. Some step tests write side,
 * cost, move and error straight into the vertices, so that a search or a removal starts from
 * chosen numbers. Others run Simplify on a traced star, a notched square or a diamond and check
 * vertex counts, area, clipping and that no two edges cross. The square and the notched shapes run
 * counter-clockwise, where a convex corner has side -1 and a reflex one +1.
 */
#include "Runtime/Meshes/SpriteGeometry/SpriteOutline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Meshes/SpriteGeometry/Testing/SpriteOutlineTestSupport.h"

using namespace SpriteOutlineTesting;

namespace
{
// A traced seven-pointed star in a 70 x 70 image, before simplification.
OutlinePath TracedDiscPath(double starPoints = 7.0)
{
    // The radius runs from 17 to 33 about the centre (35, 35), so the star keeps clear of the
    // image border.
    const AlphaBitmap disc = DrawAlphaBitmapWhere(70, 70, [starPoints](int x, int y) {
        const double dx = x + 0.5 - 35.0, dy = y + 0.5 - 35.0;
        const double radius = 25.0 + 8.0 * std::sin(starPoints * std::atan2(dy, dx));
        return dx * dx + dy * dy <= radius * radius;
    });
    OutlineGenerator generator;
    generator.BuildGrids(disc.pixels.data(), disc.width, disc.height, 0, 1);
    dynamic_array<Vector2f> points(kMemTempAlloc);
    int kind = 0;
    float area = 0.0f;
    // One contour is enough, as the star is a single solid piece without holes.
    EXPECT_TRUE(generator.TraceNextContour(points, kind, area));
    return OutlinePath(points.data(), points.size(), disc.width, disc.height, kind, area, 1.0f);
}

// Fills in what the Calculate methods would set, so that only the search and removal logic is
// under test.
void SetSimplifyState(OutlinePath& path, int i, int side, float cost, float move = 0.0f, float error = 0.0f)
{
    path.vertices[i].side = side;
    path.vertices[i].cost = cost;
    path.vertices[i].move = move;
    path.vertices[i].error = error;
}
}

// For vertex 1 the chord (1,1) and the offset (1,0) give 1 * 0 - 1 * 1 = -1, hence side -1 and
// cost -1.
TEST(SpriteGeometry_OutlineSimplify, CounterClockwiseSquareHasSideMinusOneEverywhere)
{
    OutlinePath square = MakeOutlinePath({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    for (int i = 0; i < 4; ++i)
    {
        square.CalculateVertexSide(i);
        EXPECT_EQ(-1, square.vertices[i].side) << i;
        square.CalculateCutCost(i);
        EXPECT_EQ(-1.0f, square.vertices[i].cost) << "a convex corner cannot be cut, vertex " << i;
    }
    // A reflex corner is on the other side and is cut at twice its triangle's area.
    OutlinePath notch = MakeOutlinePath({{0, 0}, {4, 0}, {4, 4}, {2, 2}, {0, 4}});
    notch.CalculateVertexSide(3);
    EXPECT_EQ(1, notch.vertices[3].side);
    notch.CalculateCutCost(3);
    // The triangle has base 4 and height 2, so area 4, doubled.
    EXPECT_EQ(8.0f, notch.vertices[3].cost);
    EXPECT_EQ(0.0f, notch.vertices[3].move);

    // Collinear points decide by the chord's direction.
    struct Case
    {
        Vector2f p, q, n;
        int side;
    };
    const Case collinear[] = {
        {{2, 0}, {1, 0}, {0, 0}, 1},   // same row, running to lower x
        {{0, 0}, {1, 0}, {2, 0}, -1},  // same row, running to higher x
        {{0, 0}, {0, 1}, {0, 2}, 1},   // running to higher y
        {{0, 2}, {0, 1}, {0, 0}, -1},
    };
    for (const Case& c : collinear)
    {
        // Three points are the fewest for which a side is set. The middle one sits on its chord,
        // so the cross product is 0 and the tie rule decides.
        OutlinePath line = MakeOutlinePath({c.p, c.q, c.n});
        line.CalculateVertexSide(1);
        EXPECT_EQ(c.side, line.vertices[1].side) << c.p.x << "," << c.p.y << " -> " << c.n.x << "," << c.n.y;
    }
}

// The notched square has six vertices. At detail 1 its target of 0 is raised to 5, and the passes
// from 6 and from 5 leave 4; at detail 0 the target is 6 and the single pass leaves 5. Details of
// 2 and -1 act as 1 and 0.
TEST(SpriteGeometry_OutlineSimplify, DetailSetsTheVertexTarget)
{
    const OutlinePath star = TracedDiscPath();
    // Two reflex notches on a square (counter-clockwise): cut off cheaply.
    const OutlinePath notched = MakeOutlinePath({{0, 0}, {5, 1}, {10, 0}, {10, 10}, {5, 9}, {0, 10}});
    const int n = static_cast<int>(star.savedVertices.size());
    ASSERT_GT(n, 40);
    struct Case
    {
        const OutlinePath& shape;
        float detail;
        int expected;
    };
    // Unblocked, a run ends one below its target (raised to 5), never below
    // 4; the star's seven points stop it at 7.
    const Case cases[] = {
        {notched, 1.0f, 4},
        {notched, 2.0f, 4},
        {notched, 0.0f, 5},
        {star, 1.0f, 7},
        {star, 0.5f, static_cast<int>(n * 0.5f) - 1},
        {star, 0.25f, static_cast<int>(n * 0.75f) - 1},
        {star, 0.0f, n - 1},
        {star, -1.0f, n - 1},
    };
    for (const Case& c : cases)
    {
        // A copy, as the cases share the shapes and Simplify replaces the vertices.
        OutlinePath path = c.shape;
        const int n = static_cast<int>(c.shape.savedVertices.size());
        path.kind = kOutlineHole;  // no clipping: count the simplification alone
        path.Simplify(1, c.detail);
        EXPECT_EQ(c.expected, static_cast<int>(path.vertices.size())) << "detail " << c.detail;
        EXPECT_EQ(static_cast<size_t>(n), path.savedVertices.size()) << "the saved vertices stay";
    }
}

// The run at 0.1 would show in the second result if errors or moved positions left on the vertices
// carried over.
TEST(SpriteGeometry_OutlineSimplify, RerunningEqualsAFirstRunWithThatDetail)
{
    OutlinePath first = TracedDiscPath();
    OutlinePath again = first;
    first.Simplify(1, 0.6f);
    again.Simplify(1, 0.1f);
    again.Simplify(1, 0.6f);
    ASSERT_EQ(first.vertices.size(), again.vertices.size());
    for (size_t i = 0; i < first.vertices.size(); ++i)
        EXPECT_EQ(first.vertices[i].position, again.vertices[i].position) << i;

    // The simplified disc keeps roughly its area and never crosses itself.
    const double before = ShoelaceArea(PathPositions(TracedDiscPath()));
    const double after = ShoelaceArea(PathPositions(first));
    EXPECT_NEAR(before, after, before * 0.25);
    const size_t count = first.vertices.size();
    for (size_t i = 0; i < count; ++i)
    {
        // Starts two on, because neighbouring edges share a vertex; the first and last edge do as
        // well and are skipped. As j stays below count, i + 1 is in range too.
        for (size_t j = i + 2; j < count; ++j)
        {
            if (i == 0 && j == count - 1)
                continue;
            const Vector2f a = first.vertices[i].position, b = first.vertices[i + 1].position;
            const Vector2f c = first.vertices[j].position, d = first.vertices[(j + 1) % count].position;
            // Segments cross when each has the other's ends strictly on opposite sides; a mere
            // touch gives a product of 0 and passes.
            const bool crosses = Cross(b - a, c - a) * Cross(b - a, d - a) < 0 && Cross(d - c, a - c) * Cross(d - c, b - c) < 0;
            EXPECT_FALSE(crosses) << "edges " << i << " and " << j;
        }
    }
}

// Four vertices are too few for a removal, so even detail 1 leaves clipping as the one change.
TEST(SpriteGeometry_OutlineSimplify, SmallPathsAreOnlyClippedToTheirBounds)
{
    // An outer path of four vertices reaching outside its 4 x 4 image.
    OutlinePath path = MakeOutlinePath({{-1, 2}, {2, -2}, {5, 2}, {2, 6}}, kOutlineOuter, 4, 4);
    EXPECT_EQ(0.0f, path.minX);
    EXPECT_EQ(4.0f, path.maxY);
    path.Simplify(1, 1.0f);
    const std::vector<Vector2f> clipped = PathPositions(path);
    for (const Vector2f& p : clipped)
    {
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 4.0f);
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.y, 4.0f);
    }
    // The diamond of area 24 less its four tips outside the square.
    const double tips = 2 * (0.5 * 8.0 / 3.0 * 1.0) + 2 * (0.5 * 3.0 * 2.0);
    // The left and right tips are 8/3 wide at the image edge and 1 deep, the other two 3 wide and
    // 2 deep: 8/3 + 6 in all, which leaves about 15.33.
    EXPECT_NEAR(24.0 - tips, ShoelaceArea(clipped), 1e-4);
    for (const OutlineVertex& v : path.vertices)
        EXPECT_EQ(0, v.side) << "emitted vertices carry only their position";

    // The intersection at a slope: the edge (-1,2) -> (2,-2) meets x = 0 at y = 2 - 4/3.
    bool found = false;
    // x can be compared exactly, because clipping writes the boundary itself into the new vertex;
    // y is computed and gets a tolerance.
    for (const Vector2f& p : clipped)
        found |= p.x == 0.0f && std::fabs(p.y - (2.0f - 4.0f / 3.0f)) < 1e-6f;
    EXPECT_TRUE(found);

    // A hole is never clipped.
    OutlinePath hole = MakeOutlinePath({{-1, 2}, {2, -2}, {5, 2}, {2, 6}}, kOutlineHole, 4, 4);
    hole.Simplify(1, 1.0f);
    EXPECT_EQ((std::vector<Vector2f>{{-1, 2}, {2, -2}, {5, 2}, {2, 6}}), PathPositions(hole));
}

TEST(SpriteGeometry_OutlineSimplify, CheapestVertexFirstLowerIndexOnTies)
{
    OutlinePath path = MakeOutlinePath({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    struct Case
    {
        std::vector<float> costs, errors;
        int cheapest;
    };
    // In the third case error 5 lifts vertex 1 from 1 to 6, so vertex 3 wins at 1. In the fourth,
    // 0 + 9 loses to 4 + 0 and the negative costs are passed over.
    const Case cases[] = {
        {{3, 2, 1, 2, 3}, {0, 0, 0, 0, 0}, 2},
        {{3, 1, 2, 1, 3}, {0, 0, 0, 0, 0}, 1},
        {{3, 1, 2, 1, 3}, {0, 5, 0, 0, 0}, 3},
        {{-1, -1, 4, -0.5f, 0}, {0, 0, 0, 0, 9}, 2},
        {{-1, -1, -1, -1, -1}, {0, 0, 0, 0, 0}, -1},
        {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases)
    {
        for (int i = 0; i < 5; ++i)
            SetSimplifyState(path, i, 1, c.costs[i], 0.0f, c.errors[i]);
        EXPECT_EQ(c.cheapest, path.FindCheapestVertex());
    }
}

TEST(SpriteGeometry_OutlineSimplify, RemovalThatWouldCrossThePathBarsTheVertex)
{
    // A comb: cutting corner 1 would join (0,0) to (10,10) across the
    // tooth at x = 6; cutting corner 3 is allowed.
    OutlinePath comb = MakeOutlinePath({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 2}, {4, 2}, {4, 10}, {0, 10}});
    for (int i = 0; i < 8; ++i)
        SetSimplifyState(comb, i, 1, 50.0f);
    SetSimplifyState(comb, 1, 1, 1.0f);
    SetSimplifyState(comb, 3, 1, 2.0f);
    // One call makes two attempts: the chord at corner 1 meets the tooth's edge at (6,6), so that
    // corner is barred, and corner 3 at cost 2 comes next.
    ASSERT_TRUE(comb.RemoveCheapestVertex());
    ASSERT_EQ(7u, comb.vertices.size());
    EXPECT_EQ(-1.0f, comb.vertices[1].cost) << "barred";
    EXPECT_EQ(Vector2f(10, 0), comb.vertices[1].position);
    EXPECT_EQ(Vector2f(6, 2), comb.vertices[3].position) << "corner 3 is gone";
    EXPECT_EQ(2.0f, comb.vertices[2].error) << "the neighbours take on the removed vertex's cost";
    EXPECT_EQ(2.0f, comb.vertices[3].error);
    // The neighbours were 2 and 4 before the erase, which moved 4 down to 3.
    EXPECT_EQ((std::vector<int32_t>{2, 3}), std::vector<int32_t>(comb.queue.begin(), comb.queue.end()));

    // When every removable vertex is barred the removal fails.
    OutlinePath blocked = MakeOutlinePath({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 2}, {4, 2}, {4, 10}, {0, 10}});
    for (int i = 0; i < 8; ++i)
        SetSimplifyState(blocked, i, 1, -1.0f);
    // The one candidate is blocked: the first attempt bars it and the second finds none.
    SetSimplifyState(blocked, 1, 1, 1.0f);
    EXPECT_FALSE(blocked.RemoveCheapestVertex());
    EXPECT_EQ(8u, blocked.vertices.size());

    // Four vertices are never reduced further.
    OutlinePath square = MakeOutlinePath({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    for (int i = 0; i < 4; ++i)
        SetSimplifyState(square, i, 1, 0.0f);
    // Refused by the vertex count before a cost is looked at.
    EXPECT_FALSE(square.RemoveCheapestVertex());
}

TEST(SpriteGeometry_OutlineSimplify, SegmentCrossingTouchesCountAndSharedEndsDoNot)
{
    const OutlinePath square = MakeOutlinePath({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    struct Case
    {
        const char* name;
        Vector2f p, q;
        bool crosses;
    };
    // The diagonal passes because each side of the square shares an end with it. The segment lying
    // on the bottom side passes because that side is parallel and the upright sides are beyond its
    // ends.
    const Case cases[] = {
        {"inside", {1, 1}, {3, 3}, false},
        {"through two sides", {-1, 2}, {5, 2}, true},
        {"ending on a side", {2, 2}, {4, 2}, true},
        {"from a vertex of the path", {0, 0}, {4, 4}, false},
        {"parallel to a side", {1, 0}, {3, 0}, false},
        {"outside", {5, 5}, {6, 7}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.crosses, square.SegmentCrossesPath(c.p, c.q)) << c.name;
}

TEST(SpriteGeometry_OutlineSimplify, MoveCostMovesTheNeighboursUntilTheirChordMeetsTheCorner)
{
    // A regular 12-gon, counter-clockwise: neighbours' normals meet at 60 degrees.
    std::vector<Vector2f> points;
    // The step is 30 degrees, so the normals of vertices 2 and 4 have a dot product near 0.5,
    // clear of the parallel and perpendicular cases that are refused.
    for (int i = 0; i < 12; ++i)
        points.push_back(Vector2f(50.0f + 10.0f * std::cos(i * 0.5235988f), 50.0f + 10.0f * std::sin(i * 0.5235988f)));
    OutlinePath path = MakeOutlinePath(points);
    for (int i = 0; i < 12; ++i)
    {
        path.CalculateVertexNormal(i);
        path.CalculateVertexSide(i);
    }
    EXPECT_EQ(-1, path.vertices[3].side);
    // Reads the normals of vertices 2 and 4, so the loop above has to run first.
    path.CalculateMoveCost(3);
    const OutlineVertex& q = path.vertices[3];
    ASSERT_GE(q.cost, 0.0f);
    EXPECT_GT(q.move, 0.0f);
    const Vector2f p = path.vertices[2].position + path.vertices[2].normal * q.move;
    const Vector2f n = path.vertices[4].position + path.vertices[4].normal * q.move;
    // The cross product over the chord's length is the corner's distance from the chord.
    EXPECT_NEAR(0.0f, Cross(n - p, q.position - p) / Magnitude(n - p), 1e-3f) << "the new chord passes through the corner";

    // Parallel (straight run) or perpendicular neighbour normals: not removable.
    OutlinePath box = MakeOutlinePath({{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}});
    for (int i = 0; i < 8; ++i)
        box.CalculateVertexNormal(i);
    for (int i : {1, 2})
    {
        box.CalculateMoveCost(i);
        EXPECT_EQ(-1.0f, box.vertices[i].cost) << i;
        EXPECT_EQ(0.0f, box.vertices[i].move) << i;
    }
}
