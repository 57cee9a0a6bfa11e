/*
 * Follows an image through the outline code: alpha pixels become a grid of set corners, contours
 * are traced from that grid, a path keeps the corner points of its contour, and the generator adds
 * simplification and clipping. Images are drawn as text or from a condition on x and y, which lets
 * many results be compared with exact coordinates. The sign of the shoelace area separates outer
 * contours, positive, from holes, negative. Paths built by hand serve the checks of bounds and
 * automatic detail.
 */
#include "Runtime/Meshes/SpriteGeometry/SpriteOutline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Meshes/SpriteGeometry/Testing/SpriteOutlineTestSupport.h"

using namespace SpriteOutlineTesting;

namespace
{
// The corner grid drawn as text ('#' set), one string per row.
std::vector<std::string> OutlineGridRows(const OutlineBitGrid& grid)
{
    // Row 0 comes first. The grid is one wider and one taller than the image, because it holds
    // pixel corners.
    std::vector<std::string> rows;
    for (int y = 0; y < grid.GetHeight(); ++y)
    {
        std::string row;
        for (int x = 0; x < grid.GetWidth(); ++x)
            row += grid.Test(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Holds a copy of one traced contour, since the point buffer is reused for the next.
struct TracedOutlineContour
{
    std::vector<Vector2f> points;
    int kind;
    float area;
};

std::vector<TracedOutlineContour> TraceAllOutlineContours(const AlphaBitmap& bitmap, uint8_t tolerance, int extrude)
{
    OutlineGenerator generator;
    generator.BuildGrids(bitmap.pixels.data(), bitmap.width, bitmap.height, tolerance, extrude);
    std::vector<TracedOutlineContour> contours;
    dynamic_array<Vector2f> points(kMemTempAlloc);
    int kind = 0;
    float area = 0.0f;
    while (generator.TraceNextContour(points, kind, area))
    {
        // A contour dropped as too small still returns true but has no points, so it must not end
        // the loop.
        if (!points.empty())
            contours.push_back({std::vector<Vector2f>(points.begin(), points.end()), kind, area});
    }
    EXPECT_EQ(-1, generator.GetWorkingGrid().FindFirstSet()) << "tracing consumes the working grid";
    return contours;
}

// A solid 8 x 8 block, area 64, with a 4 x 4 hole in columns and rows 3 to 6.
const std::vector<std::string> kOutlineRingRows = {
    "..........",
    ".########.",
    ".########.",
    ".##....##.",
    ".##....##.",
    ".##....##.",
    ".##....##.",
    ".########.",
    ".########.",
    "..........",
};
}

TEST(SpriteGeometry_OutlineBitGrid, AccessorsIgnoreCellsOutsideTheGrid)
{
    OutlineBitGrid grid;
    ASSERT_TRUE(grid.Resize(33, 2));  // 66 bits: three words, the last partly used
    EXPECT_EQ(-1, grid.FindFirstSet());
    // One cell past each side, and one far out. (33, 0) matters most: its bit index 33 is also
    // that of the valid cell (0, 1), so checking the index alone would not catch it.
    for (const auto& xy : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {33, 0}, {0, 2}, {-5, -5}})
    {
        grid.Set(xy.first, xy.second);
        grid.Toggle(xy.first, xy.second);
        EXPECT_FALSE(grid.Test(xy.first, xy.second));
    }
    EXPECT_EQ(-1, grid.FindFirstSet()) << "writes outside the grid change nothing";

    grid.Toggle(32, 1);  // bit 65
    EXPECT_TRUE(grid.Test(32, 1));
    EXPECT_EQ(65, grid.FindFirstSet());
    // The index is y * width + x, here 33 + 1 = 34. The search returns the lowest set bit, so 34
    // now hides 65.
    grid.Toggle(1, 1);  // bit 34
    EXPECT_EQ(34, grid.FindFirstSet());
    grid.Toggle(1, 1);
    grid.Clear(32, 1);
    // A second Clear leaves the cell clear, where a second Toggle would set it again.
    grid.Clear(32, 1);
    EXPECT_EQ(-1, grid.FindFirstSet());
    EXPECT_FALSE(grid.Resize(-1, 4));
}

// A kept pixel sets its four corners, so a 3 x 2 image gives a 4 x 3 grid. The extrude first grows
// the pixels by city-block distance: one pixel becomes five, whose corners fill 12 of 16 cells.
TEST(SpriteGeometry_OutlineBitGrid, CornersOfPixelsAboveTheToleranceGrownByTheExtrude)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> pixels;
        uint8_t tolerance;
        int extrude;
        std::vector<std::string> corners;
    };
    const Case cases[] = {
        {"alpha must be above the tolerance", {"#+.", "..."}, 128, 0, {"##..", "##..", "...."}},
        {"tolerance 0 keeps any alpha", {"#+.", "..."}, 0, 0, {"###.", "###.", "...."}},
        {"one pixel grows into a plus", {"...", ".#.", "..."}, 0, 1, {".##.", "####", "####", ".##."}},
        {"city-block distance 2", {".....", ".....", "..#..", ".....", "....."}, 0, 2,
         {"..##..", ".####.", "######", "######", ".####.", "..##.."}},
        {"dilation stops at the image", {"#..", "..."}, 0, 1, {"###.", "###.", "##.."}},
        {"an empty image stays empty", {"...", "..."}, 0, 3, {"....", "....", "...."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const AlphaBitmap bitmap = DrawAlphaBitmap(c.pixels);
        OutlineBitGrid grid;
        ASSERT_TRUE(grid.Build(bitmap.pixels.data(), bitmap.width, bitmap.height, c.tolerance, c.extrude));
        EXPECT_EQ(c.corners, OutlineGridRows(grid));
    }

    // Null pixels or a zero width make Build return false, and the grid stays at width 0.
    OutlineBitGrid grid;
    EXPECT_FALSE(grid.Build(nullptr, 4, 4, 0, 1));
    const ColorRGBA32 pixel(0, 0, 0, 255);
    EXPECT_FALSE(grid.Build(&pixel, 0, 1, 0, 1));
    EXPECT_EQ(0, grid.GetWidth());
}

// The grown plus spans 3 x 3 pixels, and the contour runs diagonally across the four empty corner
// pixels: 9 - 4 * 0.5 = 7.
TEST(SpriteGeometry_OutlineGenerator, OnePixelWithExtrudeOneTracesTheOctagon)
{
    const std::vector<TracedOutlineContour> contours = TraceAllOutlineContours(DrawAlphaBitmap({"...", ".#.", "..."}), 0, 1);
    ASSERT_EQ(1u, contours.size());
    const std::vector<Vector2f> octagon = {{1, 0}, {2, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 2}, {0, 1}};
    EXPECT_EQ(octagon, contours[0].points);
    EXPECT_EQ(kOutlineOuter, contours[0].kind);
    EXPECT_EQ(7.0f, contours[0].area);
}

TEST(SpriteGeometry_OutlineGenerator, OuterContoursComePositiveAndHolesNegative)
{
    const std::vector<TracedOutlineContour> contours = TraceAllOutlineContours(DrawAlphaBitmap(kOutlineRingRows), 0, 0);
    ASSERT_EQ(2u, contours.size());
    EXPECT_EQ(kOutlineOuter, contours[0].kind);
    EXPECT_EQ(64.0f, contours[0].area);
    EXPECT_EQ(64.0, ShoelaceArea(contours[0].points));
    EXPECT_EQ(kOutlineHole, contours[1].kind);
    // The hole's corners: the 4 x 4 transparent pixels less a corner all round.
    EXPECT_EQ(4.0f, contours[1].area);
    // The unset corners run from 4 to 6 each way, so the hole's contour encloses 2 x 2. It is
    // traced in the opposite direction to an outer one, hence the minus.
    EXPECT_EQ(-4.0, ShoelaceArea(contours[1].points));

    // Separate islands are traced in turn; specks under an area of 4 are dropped.
    const std::vector<TracedOutlineContour> islands = TraceAllOutlineContours(
        DrawAlphaBitmap({"##....#", "##.....", ".......", ".......", "...####", ".......", ".......", "###...."}), 0, 0);
    ASSERT_EQ(2u, islands.size()) << "the single pixel (area 1) and the row of three (area 3) are dropped";
    // An area of exactly 4 is kept: here the 2 x 2 block, next the row of four pixels.
    EXPECT_EQ(4.0f, islands[0].area);
    EXPECT_EQ(4.0f, islands[1].area);
    EXPECT_EQ(Vector2f(3, 4), islands[1].points[0]);
}

TEST(SpriteGeometry_OutlineGenerator, GenerateKeepsHolesAsAsked)
{
    // A 20 x 20 block with a 10 x 10 hole (under a quarter of the image; the
    // extrude and the offset narrow it by two pixels each way).
    const AlphaBitmap bitmap = DrawAlphaBitmapWhere(24, 24, [](int x, int y) {
        const bool block = x >= 2 && x < 22 && y >= 2 && y < 22;
        const bool hole = x >= 7 && x < 17 && y >= 7 && y < 17;
        return block && !hole;
    });
    struct Case
    {
        const char* name;
        bool holeDetection;
        float detail;
        size_t holes;
    };
    // The hole has 100 pixels and a quarter of the 24 x 24 image is 144, so it is under the limit
    // even before the extrude narrows it.
    const Case cases[] = {
        {"explicit detail keeps the hole", true, 0.5f, 1},
        {"hole detection off", false, 0.5f, 0},
        {"automatic detail drops holes under a quarter of the image", true, -1.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OutlineGenerator generator;
        generator.Generate(bitmap.pixels.data(), bitmap.width, bitmap.height, 0, c.holeDetection, 1, 1, c.detail);
        size_t holes = 0, outer = 0;
        for (const OutlinePath& path : generator.GetPaths())
        {
            // The direction still has to match the kind after the offset, the simplification and
            // the rounding.
            const double area = ShoelaceArea(PathPositions(path));
            if (path.kind == kOutlineHole)
            {
                ++holes;
                EXPECT_LT(area, 0.0);
            }
            else
            {
                ++outer;
                EXPECT_GT(area, 0.0);
            }
            for (const OutlineVertex& v : path.vertices)
            {
                EXPECT_EQ(std::floor(v.position.x), v.position.x) << "rounded to whole corners";
                EXPECT_EQ(std::floor(v.position.y), v.position.y);
            }
        }
        EXPECT_EQ(1u, outer);
        EXPECT_EQ(c.holes, holes);
    }

    // A hole of at least a quarter of the image survives automatic detail.
    const AlphaBitmap bigHole = DrawAlphaBitmapWhere(16, 16, [](int x, int y) {
        return !(x >= 2 && x < 14 && y >= 2 && y < 14);
    });
    OutlineGenerator generator;
    // The 12 x 12 hole has 144 of 256 pixels against a limit of 64, which leaves room for the
    // narrowing. The outer path comes first, so the hole is path 1.
    generator.Generate(bigHole.pixels.data(), bigHole.width, bigHole.height, 0, true, 1, 1, -1.0f);
    ASSERT_EQ(2u, generator.GetPaths().size());
    EXPECT_EQ(kOutlineHole, generator.GetPaths()[1].kind);
}

TEST(SpriteGeometry_OutlinePath, CornersAreKeptAndVerticesMoveOutwardsAlongTheirNormals)
{
    const std::vector<Vector2f> octagon = {{1, 0}, {2, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 2}, {0, 1}};
    // Runs of at most two adjacent directions make corners 0, 2, 4 and 6; the
    // points between lie within half a span of their chords. The kept points
    // start after the first corner and end with it.
    const OutlinePath still(octagon.data(), octagon.size(), 3, 3, kOutlineOuter, 7.0f, 0.0f);
    EXPECT_EQ((std::vector<Vector2f>{{3, 1}, {2, 3}, {0, 2}, {1, 0}}), PathPositions(still));
    EXPECT_EQ(7.0f, still.area);
    EXPECT_EQ(kOutlineOuter, still.kind);
    EXPECT_EQ(still.vertices.size(), still.savedVertices.size());

    const OutlinePath moved(octagon.data(), octagon.size(), 3, 3, kOutlineOuter, 7.0f, 1.0f);
    for (size_t i = 0; i < moved.vertices.size(); ++i)
    {
        const Vector2f shift = moved.vertices[i].position - still.vertices[i].position;
        EXPECT_NEAR(1.0f, Magnitude(shift), 1e-6f);
        // (1.5, 1.5) is the octagon's centre, so a positive product means a move away from it.
        EXPECT_GT(Dot(shift, still.vertices[i].position - Vector2f(1.5f, 1.5f)), 0.0f) << "outwards, vertex " << i;
    }
    // The bounds are clamped to the image.
    EXPECT_EQ(0.0f, moved.minX);
    EXPECT_EQ(0.0f, moved.minY);
    EXPECT_EQ(3.0f, moved.maxX);
    EXPECT_EQ(3.0f, moved.maxY);

    // A long straight run keeps its two ends; a bump further than half the
    // span from the chord is kept too.
    std::vector<Vector2f> rectangle;
    // Each loop includes its first corner and stops short of the next, so the 28 points hold no
    // duplicate.
    for (int x = 0; x < 10; ++x) rectangle.push_back(Vector2f(x, 0));
    for (int y = 0; y < 4; ++y) rectangle.push_back(Vector2f(10, y));
    for (int x = 10; x > 0; --x) rectangle.push_back(Vector2f(x, 4));
    for (int y = 4; y > 0; --y) rectangle.push_back(Vector2f(0, y));
    const OutlinePath box(rectangle.data(), rectangle.size(), 10, 4, kOutlineOuter, 40.0f, 0.0f);
    EXPECT_EQ((std::vector<Vector2f>{{10, 0}, {10, 4}, {0, 4}, {0, 0}}), PathPositions(box));
}

TEST(SpriteGeometry_OutlineGenerator, TransparentImageHasNoPathAndNoBounds)
{
    const AlphaBitmap bitmap = DrawAlphaBitmap({"+++", "+++"});
    OutlineGenerator generator;
    // The '+' pixels are not above the tolerance of 128, so no corner is set.
    generator.Generate(bitmap.pixels.data(), bitmap.width, bitmap.height, 128, true, 1, 1, 0.5f);
    EXPECT_TRUE(generator.GetPaths().empty());
    // Arbitrary starting values show that a failed call leaves the rectangle as it was.
    Rectf rect{7, 7, 7, 7};
    EXPECT_FALSE(GetOutlinePathsBounds(generator.GetPaths(), rect));
    EXPECT_EQ((Rectf{7, 7, 7, 7}), rect);
}

TEST(SpriteGeometry_OutlineGenerator, OpaqueImageGivesItsWholeRectangle)
{
    const AlphaBitmap bitmap = DrawAlphaBitmapWhere(6, 4, [](int, int) { return true; });
    OutlineGenerator generator;
    // The four corners survive detail 0, as a path of four vertices is never reduced; without the
    // clipping the offset of 1 would leave the rectangle too large.
    generator.Generate(bitmap.pixels.data(), bitmap.width, bitmap.height, 0, true, 1, 1, 0.0f);
    ASSERT_EQ(1u, generator.GetPaths().size());
    const std::vector<Vector2f> outline = PathPositions(generator.GetPaths()[0]);
    EXPECT_EQ(4u, outline.size());
    EXPECT_EQ(24.0, ShoelaceArea(outline)) << "pushed out one pixel, then clipped back to the image";
    Rectf rect;
    ASSERT_TRUE(GetOutlinePathsBounds(generator.GetPaths(), rect));
    EXPECT_EQ((Rectf{0, 0, 6, 4}), rect);
}

TEST(SpriteGeometry_OutlineGenerator, BoundsCoverEveryPath)
{
    OutlinePaths paths;
    paths.push_back(MakeOutlinePath({{2, 3}, {5, 3}, {5, 6}}, kOutlineOuter, 20, 20));
    paths.push_back(MakeOutlinePath({{-4, 10}, {8, 10}, {8, 30}}, kOutlineOuter, 20, 20));
    Rectf rect;
    ASSERT_TRUE(GetOutlinePathsBounds(paths, rect));
    // Position and size: x from 0 to 8 and y from 3 to 20. The second path is held to 0 instead of
    // -4 and to 20 instead of 30.
    EXPECT_EQ((Rectf{0, 3, 8, 17}), rect) << "each path's bounds clamped to its image";

    // The larger image frees y up to 30, so the height becomes 27. This needs the path to keep its
    // points unclamped.
    paths[1].SetSize(40, 40);
    ASSERT_TRUE(GetOutlinePathsBounds(paths, rect));
    EXPECT_EQ((Rectf{0, 3, 8, 27}), rect);
}

TEST(SpriteGeometry_OutlineGenerator, AutomaticDetailFollowsAreaPerVertex)
{
    OutlinePaths paths;
    paths.push_back(MakeOutlinePath({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0.5f}, {0, 0.2f}}));  // T += 4
    paths.push_back(MakeOutlinePath({{0, 0}, {1, 0}, {1, 1}}, kOutlineHole));                   // T += 2
    // With T = 6 this is 1 - 0.5 / 6, about 0.917. A huge area would fall below 0 and a negative
    // one rise above 1, so the results are clamped.
    EXPECT_FLOAT_EQ(1.0f - (1228.8f / 2457.6f) / 6.0f, CalculateAutomaticOutlineDetail(paths, 1228.8f));
    EXPECT_EQ(0.0f, CalculateAutomaticOutlineDetail(paths, 1.0e9f));
    EXPECT_EQ(1.0f, CalculateAutomaticOutlineDetail(paths, -50.0f));
}

// The sprite call has to equal a plain Generate whose extrude is held to 1 to 32 and whose detail
// is 1 minus the user's, so 0.25 becomes 0.75 and 2.0 ends at 0. A negative detail passes through
// and stays automatic.
TEST(SpriteGeometry_OutlineGenerator, SpriteOutlineClampsTheExtrudeAndTurnsTheDetail)
{
    // An ellipse cut in two by the empty columns 19 to 22.
    const AlphaBitmap bitmap = DrawAlphaBitmapWhere(48, 40, [](int x, int y) {
        const int dx = x - 20, dy = y - 18;
        return dx * dx + 3 * dy * dy < 150 && !(x > 18 && x < 23);
    });
    auto outline = [&](bool sprite, unsigned extrude, float detail) {
        OutlineGenerator generator;
        if (sprite)
            GenerateSpriteOutline(generator, bitmap.pixels.data(), bitmap.width, bitmap.height, 0, true, extrude, 1, detail);
        else
            generator.Generate(bitmap.pixels.data(), bitmap.width, bitmap.height, 0, true, static_cast<int>(extrude), 1, detail, 1.0f);
        std::vector<std::vector<Vector2f>> paths;
        for (const OutlinePath& path : generator.GetPaths())
            paths.push_back(PathPositions(path));
        return paths;
    };
    struct Case
    {
        unsigned spriteExtrude;
        float userDetail;
        int extrude;
        float detail;
    };
    const Case cases[] = {
        {0, 0.25f, 1, 0.75f},
        {1, 1.0f, 1, 0.0f},
        {100, 0.5f, 32, 0.5f},
        {3, 2.0f, 3, 0.0f},
        {2, -1.0f, 2, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.spriteExtrude);
        const auto expected = outline(false, static_cast<unsigned>(c.extrude), c.detail);
        // Keeps two empty results from passing as equal.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(expected, outline(true, c.spriteExtrude, c.userDetail));
    }
    // An extrude of 1 leaves two of the four empty columns open, while 2 closes the gap and joins
    // the pieces.
    EXPECT_NE(outline(false, 1, 0.0f), outline(false, 2, 0.0f)) << "the extrude matters";
}

// The points are neither rounded, dropped nor clipped. The bounds alone are held to the 5 x 8
// image: x from -3 to 5.5 becomes 0 to 5, and y from 1 to 9 becomes 1 to 8.
TEST(SpriteGeometry_OutlinePath, CallerPointsAreTakenAsTheyAre)
{
    const std::vector<Vector2f> points = {{-3, 2}, {5.5f, 1}, {4, 9}, {1, 7}};
    OutlinePath path;
    path.SetPoints(points.data(), points.size(), 5, 8);
    EXPECT_EQ(points, PathPositions(path));
    EXPECT_EQ(4u, path.savedVertices.size());
    EXPECT_EQ(0.0f, path.minX);
    EXPECT_EQ(1.0f, path.minY);
    EXPECT_EQ(5.0f, path.maxX);
    EXPECT_EQ(8.0f, path.maxY);
}
