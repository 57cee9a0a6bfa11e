/*
 * Checks outline clean-up and triangulation, first on small hand-made shapes whose points and
 * areas can be worked out on paper, then on outlines generated from bitmaps. Most triangulation
 * tests build paths, run them through TriangulatePaths or TriangulateOutlinePaths, and pass the
 * result to ExpectWellFormedTriangulation before looking at area and coverage. Area alone would
 * miss a gap balanced by an overlap, so point probes back it up. Separate tests pin down what
 * happens to the outputs on empty input and on overflow.
 */
#include "Runtime/Meshes/SpriteGeometry/SpriteOutlineTriangulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Meshes/SpriteGeometry/Testing/SpriteOutlineTestSupport.h"

using namespace SpriteOutlineTesting;

namespace
{
// Both orders start at (x0, y0). With y pointing up, the first winds +1 around its inside and the
// second -1, which is what the nesting cases rely on.
std::vector<Vector2f> TriangulationSquare(float x0, float y0, float x1, float y1, bool counterClockwise = true)
{
    if (counterClockwise)
        return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

struct Triangulation
{
    dynamic_array<Vector2f> positions = dynamic_array<Vector2f>(kMemTempAlloc);
    dynamic_array<uint16_t> indices = dynamic_array<uint16_t>(kMemTempAlloc);
};

Triangulation TriangulatePaths(const std::vector<std::vector<Vector2f>>& paths, bool snap = false)
{
    OutlinePaths outline;
    for (const std::vector<Vector2f>& path : paths)
        outline.push_back(MakeOutlinePath(path));
    Triangulation result;
    TriangulateOutlinePaths(outline, result.positions, result.indices, snap);
    return result;
}

// Holds for any triangulation, so both fixed and random inputs can use it. The pair loop is
// quadratic in the number of positions.
void ExpectWellFormedTriangulation(const Triangulation& t)
{
    EXPECT_EQ(0u, t.indices.size() % 3);
    for (uint16_t index : t.indices)
        EXPECT_LT(index, t.positions.size());
    // Uses the welder's own tolerance: a position is stored only when no earlier one matches it,
    // so no matching pair may remain.
    for (size_t i = 0; i < t.positions.size(); ++i)
        for (size_t j = i + 1; j < t.positions.size(); ++j)
            EXPECT_FALSE(std::fabs(t.positions[i].x - t.positions[j].x) <= 1e-5f
                         && std::fabs(t.positions[i].y - t.positions[j].y) <= 1e-5f) << i << " and " << j << " are one corner";
}

// Clean-up removes points but does not move them, so callers can compare the result exactly.
std::vector<Vector2f> VertexPositions(const dynamic_array<OutlineVertex>& vertices)
{
    std::vector<Vector2f> points;
    for (const OutlineVertex& v : vertices)
        points.push_back(v.position);
    return points;
}
}

TEST(SpriteGeometry_OutlineCleanUp, PointOnSegmentWithinATenThousandth)
{
    struct Case
    {
        const char* name;
        Vector2f x;
        bool on;
    };
    // The segment lies on the x axis, so distances can be read off the cases. 10.00005 is clamped
    // to the end (10, 0) and is about 5e-5 away, within 1e-4; -0.001 is clamped to the start and
    // is 1e-3 away, outside it.
    const Vector2f a(0, 0), b(10, 0);
    const Case cases[] = {
        {"the middle", {5, 0}, true},
        {"an end", {10, 0}, true},
        {"0.5e-4 off the line", {5, 0.5e-4f}, true},
        {"2e-4 off the line", {5, 2e-4f}, false},
        {"beyond the end, close", {10.00005f, 0}, true},
        {"beyond the end on the line", {11, 0}, false},
        {"before the start", {-0.001f, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.on, IsPointOnSegment(c.x, a, b)) << c.name;
    EXPECT_TRUE(IsPointOnSegment(Vector2f(1, 1), Vector2f(1, 1), Vector2f(1, 1))) << "a segment of no length is its point";
}

TEST(SpriteGeometry_OutlineCleanUp, RedundantPointsAreRemovedInThreePasses)
{
    struct Case
    {
        const char* name;
        std::vector<Vector2f> in, out;
    };
    // The forward pass never tests index 0 or the final point, so the two cases with a redundant
    // first or last point depend on the wrap-around checks. In the repeated-point case, the first
    // (4, 0) is at distance zero from the segment that ends at its twin, so one of the two goes.
    const Case cases[] = {
        {"a collinear middle point", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"several in a row", {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {6, 6}}, {{0, 0}, {6, 0}, {6, 6}}},
        {"2e-4 off the line stays", {{0, 0}, {5, 2e-4f}, {10, 0}, {10, 10}}, {{0, 0}, {5, 2e-4f}, {10, 0}, {10, 10}}},
        {"a repeated point", {{0, 0}, {4, 0}, {4, 0}, {4, 4}}, {{0, 0}, {4, 0}, {4, 4}}},
        {"the first point between the last and the second", {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         {{10, 0}, {10, 10}, {0, 10}, {0, 0}}},
        {"the last point between the second-to-last and the first", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"two points stay", {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OutlinePath path = MakeOutlinePath(c.in);
        RemoveRedundantOutlinePoints(path.vertices);
        EXPECT_EQ(c.out, VertexPositions(path.vertices));
    }

    OutlinePaths paths;
    paths.push_back(MakeOutlinePath({{0, 0}, {5, 0}, {10, 0}, {10, 10}}, kOutlineHole, 20, 30));
    // Set by hand to show that the copy carries the area over.
    paths[0].area = 50.0f;
    const OutlinePath copy = CopyOutlinePathWithoutRedundantPoints(paths, 0);
    EXPECT_EQ((std::vector<Vector2f>{{0, 0}, {10, 0}, {10, 10}}), VertexPositions(copy.vertices));
    EXPECT_EQ(kOutlineHole, copy.kind);
    EXPECT_EQ(50.0f, copy.area);
    EXPECT_EQ(20, copy.imageWidth);
    // Only the vertices list is thinned; the saved vertices keep all four points, including (5,
    // 0).
    EXPECT_EQ(4u, copy.savedVertices.size());
    EXPECT_EQ(4u, paths[0].vertices.size()) << "the stored path is unchanged";
    // The list holds one path, so index 1 is the first one out of range.
    EXPECT_TRUE(CopyOutlinePathWithoutRedundantPoints(paths, 1).vertices.empty());
}

TEST(SpriteGeometry_OutlineTriangulation, CoverageFollowsNonZeroWinding)
{
    struct Probe
    {
        Vector2f point;
        bool covered;
    };
    struct Case
    {
        const char* name;
        std::vector<std::vector<Vector2f>> paths;
        double area;
        std::vector<Probe> probes;
    };
    // The areas follow from the shapes: the ring is 100 - 16 = 84, the merged squares are 16 + 16
    // - 4 = 28, and the L is 8 + 4 = 12. At (5, 5) opposite nesting winds 1 - 1 = 0 and stays
    // open, while equal nesting winds 2 and is filled once.
    const Case cases[] = {
        {"one square", {TriangulationSquare(0, 0, 4, 4)}, 16.0, {{{2, 2}, true}, {{5, 2}, false}}},
        {"a square traced clockwise", {TriangulationSquare(0, 0, 4, 4, false)}, 16.0, {{{1, 3}, true}}},
        {"opposite nesting makes a ring",
         {TriangulationSquare(0, 0, 10, 10), TriangulationSquare(3, 3, 7, 7, false)},
         84.0,
         {{{5, 5}, false}, {{1, 1}, true}, {{8, 5}, true}, {{11, 5}, false}}},
        {"nesting of one orientation fills",
         {TriangulationSquare(0, 0, 10, 10), TriangulationSquare(3, 3, 7, 7)},
         100.0,
         {{{5, 5}, true}, {{1, 1}, true}}},
        {"overlapping squares of one orientation merge",
         {TriangulationSquare(0, 0, 4, 4), TriangulationSquare(2, 2, 6, 6)},
         28.0,
         {{{1, 1}, true}, {{3, 3}, true}, {{5, 5}, true}, {{5, 1}, false}, {{1, 5}, false}}},
        {"an L-shape with collinear points",
         {{{0, 0}, {2, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}, {0, 2}}},
         12.0,
         {{{1, 3}, true}, {{3, 1}, true}, {{3, 3}, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Triangulation t = TriangulatePaths(c.paths);
        ExpectWellFormedTriangulation(t);
        EXPECT_NEAR(c.area, TriangleListArea(t.positions, t.indices), 1e-4);
        // The count is folded to 0 or 1 so that this loop asks only whether the point is covered;
        // the next loop limits how often.
        for (const Probe& probe : c.probes)
            EXPECT_EQ(probe.covered ? 1 : 0, TrianglesCovering(t.positions, t.indices, probe.point) > 0 ? 1 : 0)
                << probe.point.x << "," << probe.point.y;
        for (const Probe& probe : c.probes)
            EXPECT_LE(TrianglesCovering(t.positions, t.indices, probe.point), 1) << "no triangle overlaps another";
    }
}

TEST(SpriteGeometry_OutlineTriangulation, CornersWithinATenThousandthShareAPosition)
{
    // Two squares side by side whose shared side is 4e-6 apart: one
    // position per corner pair.
    const Triangulation t = TriangulatePaths({TriangulationSquare(0, 0, 1, 1), TriangulationSquare(1.000004f, 0, 2, 1)});
    ExpectWellFormedTriangulation(t);
    // Eight corners go in. Both at x = 1.000004 lie within 1e-5 of the corners at x = 1 and take
    // over their positions, which leaves 8 - 2 = 6.
    EXPECT_EQ(6u, t.positions.size());
    EXPECT_NEAR(2.0, TriangleListArea(t.positions, t.indices), 1e-4);

    // Snapping rounds every position to whole units.
    const Triangulation snapped = TriangulatePaths({{{0.4f, 0.2f}, {3.6f, -0.3f}, {3.5f, 2.7f}, {0.2f, 3.2f}}}, true);
    // Welding happens before snapping, so this counts the four distinct input corners.
    EXPECT_EQ(4u, snapped.positions.size());
    for (const Vector2f& p : snapped.positions)
    {
        EXPECT_EQ(std::floor(p.x), p.x);
        EXPECT_EQ(std::floor(p.y), p.y);
    }
    // Rounding is floor(v + 0.5): -0.3 gives floor(0.2) = 0 and 3.5 gives floor(4.0) = 4. The
    // result is a 4 by 3 rectangle.
    EXPECT_NEAR(12.0, TriangleListArea(snapped.positions, snapped.indices), 1e-6) << "(0,0), (4,0), (4,3), (0,3)";
}

TEST(SpriteGeometry_OutlineTriangulation, EmptyInputsLeaveOrEmptyTheOutputs)
{
    // The outputs start with content so that being left alone can be told apart from being
    // emptied.
    Triangulation t;
    t.positions.push_back(Vector2f(9, 9));
    t.indices.push_back(0);
    OutlinePaths none;
    TriangulateOutlinePaths(none, t.positions, t.indices, false);
    EXPECT_EQ(1u, t.positions.size()) << "an empty path list leaves the outputs untouched";
    EXPECT_EQ(1u, t.indices.size());

    // The list itself is not empty, so the early return does not apply: the outputs are cleared,
    // both contours are skipped and no triangles come back. The arrays still hold the entries from
    // above when the call starts.
    OutlinePaths empty;
    empty.push_back(MakeOutlinePath({}));
    empty.push_back(MakeOutlinePath({}));
    TriangulateOutlinePaths(empty, t.positions, t.indices, false);
    EXPECT_TRUE(t.positions.empty());
    EXPECT_TRUE(t.indices.empty());
}

TEST(SpriteGeometry_OutlineTriangulation, TooManyPositionsForShortIndicesEmptyTheOutputs)
{
    // 129 x 128 separate squares: 66,048 corners, more than 16-bit indices
    // address.
    OutlinePaths paths;
    // Squares 2 units wide on a grid of 3 leave gaps of 1 unit, so no corners are welded and no
    // squares merge. Each one needs four positions of its own.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 129; ++x)
            paths.push_back(MakeOutlinePath(TriangulationSquare(x * 3.0f, y * 3.0f, x * 3.0f + 2.0f, y * 3.0f + 2.0f)));
    Triangulation t;
    LogCapture log;
    TriangulateOutlinePaths(paths, t.positions, t.indices, false);
    // The limit is met partway through welding, when many positions and indices have already been
    // written, so this shows that the partial result is thrown away.
    EXPECT_TRUE(t.positions.empty());
    EXPECT_TRUE(t.indices.empty());
    // Overflow logs once and returns at once, rather than logging for each further corner.
    ASSERT_EQ(1u, log.Size());
    EXPECT_EQ("Outline triangulation failed: the outline needs more than 65536 vertices", log.Messages()[0]);
}

TEST(SpriteGeometry_OutlineTriangulation, GeneratedOutlinesTriangulateToTheirArea)
{
    // A 40 x 40 image: a block with a large hole and a separate island.
    const AlphaBitmap bitmap = DrawAlphaBitmapWhere(40, 40, [](int x, int y) {
        // The ranges are half-open, so the pixel sizes are plain differences: the block is 24 by
        // 36, the hole 12 by 24 and the island 7 by 10.
        const bool block = x >= 2 && x < 26 && y >= 2 && y < 38;
        const bool hole = x >= 8 && x < 20 && y >= 8 && y < 32;
        const bool island = x >= 30 && x < 37 && y >= 5 && y < 15;
        return (block && !hole) || island;
    });
    for (float detail : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(detail);
        OutlineGenerator generator;
        generator.Generate(bitmap.pixels.data(), bitmap.width, bitmap.height, 0, true, 1, 1, detail);
        // One path each for the block, its hole and the island.
        ASSERT_EQ(3u, generator.GetPaths().size());
        double expected = 0.0;
        // The hole has to enter this sum with the sign opposite to the block's, or the total could
        // not equal the area the triangles cover.
        for (const OutlinePath& path : generator.GetPaths())
            expected += ShoelaceArea(PathPositions(path));
        Triangulation t;
        // Snapping is on, so the area check below also requires that rounding the corners leaves
        // the area unchanged.
        TriangulateOutlinePaths(generator.GetPaths(), t.positions, t.indices, true);
        ExpectWellFormedTriangulation(t);
        EXPECT_NEAR(expected, TriangleListArea(t.positions, t.indices), 1e-3);
        // Each probe sits at a pixel centre well inside its region: x = 4.5 is between the block's
        // edge at 2 and the hole's at 8, and (33.5, 30.5) is right of the block and past the
        // island's last row.
        EXPECT_GT(TrianglesCovering(t.positions, t.indices, Vector2f(4.5f, 20.5f)), 0) << "the block's side";
        EXPECT_EQ(0, TrianglesCovering(t.positions, t.indices, Vector2f(14.5f, 20.5f))) << "the hole";
        EXPECT_GT(TrianglesCovering(t.positions, t.indices, Vector2f(33.5f, 10.5f)), 0) << "the island";
        EXPECT_EQ(0, TrianglesCovering(t.positions, t.indices, Vector2f(33.5f, 30.5f))) << "outside";
    }
}

TEST(SpriteGeometry_OutlineTriangulation, RandomBitmapsGiveWellFormedOutlines)
{
    // A bounded sweep over random alpha bitmaps (the fuzz target runs the
    // same checks without bound).
    std::mt19937 rng(1234);
    // The seed is fixed and the generator is drawn from in a fixed order, so a reported run number
    // identifies the same input every time.
    for (int run = 0; run < 60; ++run)
    {
        const int width = 1 + static_cast<int>(rng() % 32), height = 1 + static_cast<int>(rng() % 32);
        const uint8_t tolerance = static_cast<uint8_t>(rng() % 256);
        const int extrude = static_cast<int>(rng() % 4);
        // About one run in five passes a negative detail; the others use 0 to 1 in steps of 0.01.
        const float detail = (rng() % 5 == 0) ? -1.0f : static_cast<float>(rng() % 101) / 100.0f;
        std::vector<ColorRGBA32> pixels(static_cast<size_t>(width) * height);
        // The density is the percentage of pixels that get a random alpha. At 0 the image is
        // blank; should that give no paths, the triangulation returns early and the empty result
        // still passes the checks.
        const unsigned density = rng() % 100;
        for (ColorRGBA32& p : pixels)
            p.a = (rng() % 100) < density ? static_cast<uint8_t>(rng() % 256) : 0;
        OutlineGenerator generator;
        generator.Generate(pixels.data(), width, height, tolerance, true, extrude, 1, detail);
        for (const OutlinePath& path : generator.GetPaths())
        {
            for (const OutlineVertex& v : path.vertices)
            {
                ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y)) << "run " << run;
                // The image bounds are asserted for outer paths only; for other kinds the
                // coordinates just have to be finite.
                if (path.kind == kOutlineOuter)
                {
                    ASSERT_GE(v.position.x, 0.0f);
                    ASSERT_LE(v.position.x, static_cast<float>(width));
                    ASSERT_GE(v.position.y, 0.0f);
                    ASSERT_LE(v.position.y, static_cast<float>(height));
                }
            }
        }
        Triangulation t;
        TriangulateOutlinePaths(generator.GetPaths(), t.positions, t.indices, false);
        ExpectWellFormedTriangulation(t);
        // The EXPECT checks in the helper do not stop the test, so the sweep ends here at the
        // first bad run and names it.
        if (HasFailure())
        {
            ADD_FAILURE() << "run " << run;
            return;
        }
    }
}
