/*
 * Checks Polygon2D through its public calls, comparing path points in order, so a right shape with
 * another start point or winding fails. Tests of SetPath open a LogCapture just before the call
 * and count its messages. The sprite test swaps the installed outline provider for a fake that
 * hands out fixed paths and keeps the arguments it got, which separates the polygon's own work
 * from tracing. A guard puts the former provider back when the scope ends, so later tests are not
 * affected.
 */
#include "Runtime/Meshes/SpriteGeometry/Polygon2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
// Copies into a std::vector so that two paths can be compared with one EXPECT_EQ, whatever memory
// label the stored path has.
std::vector<Vector2f> Polygon2DPathPoints(const Polygon2D& polygon, size_t index)
{
    const Polygon2D::TPath& path = polygon.GetPath(index);
    return std::vector<Vector2f>(path.begin(), path.end());
}

Polygon2D::TPath Polygon2DPath(std::initializer_list<Vector2f> points)
{
    return Polygon2D::TPath(points, kMemTempAlloc);
}

// Starts at the lower left and goes up first, so the order is clockwise with y pointing up.
const std::vector<Vector2f> kPolygon2DDefaultSquare = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};

// Hands out fixed paths and records what it was asked.
class FixedSpriteOutline : public SpritePhysicsOutlineInterface
{
public:
    void GetPhysicsOutline(Sprite& sprite, float alphaTolerance, bool holeDetection, Polygon2D::TPaths& outPaths,
                           int extrude, float detail) override
    {
        // Has to be read before the loop below appends, or it would tell nothing about the list
        // the caller passed in.
        pathsGivenEmpty = outPaths.empty();
        askedTolerance = alphaTolerance;
        askedHoles = holeDetection;
        askedExtrude = extrude;
        askedDetail = detail;
        for (const std::vector<Vector2f>& path : paths)
        {
            outPaths.emplace_back(kMemPhysics2D);
            outPaths.back().assign(path.data(), path.data() + path.size());
        }
    }

    std::vector<std::vector<Vector2f>> paths;
    bool pathsGivenEmpty = false;
    // The -1 defaults are values that no test here asks for, so a call that never arrives cannot
    // pass as a correct one.
    float askedTolerance = -1.0f;
    bool askedHoles = false;
    int askedExtrude = -1;
    float askedDetail = -1.0f;
};

class Polygon2DOutlineSource
{
public:
    // The setter returns the provider it replaces, and that pointer is all the guard needs to undo
    // the swap.
    explicit Polygon2DOutlineSource(SpritePhysicsOutlineInterface* source)
        : m_Previous(SetSpritePhysicsOutlineInterface(source)) {}
    ~Polygon2DOutlineSource() { SetSpritePhysicsOutlineInterface(m_Previous); }

private:
    SpritePhysicsOutlineInterface* m_Previous;
};
}

TEST(SpriteGeometry_Polygon2D, NewAndResetPolygonHoldTheDefaultSquare)
{
    Polygon2D polygon;
    ASSERT_EQ(1u, polygon.GetPathCount());
    EXPECT_EQ(kPolygon2DDefaultSquare, Polygon2DPathPoints(polygon, 0));

    polygon.CreateRegularPolygon(7, Vector2f(2, 2), Vector2f(1, 1));
    // Leaves a single one-point path, so Reset has to restore the points and not just the path
    // count.
    polygon.SetPath(0, Polygon2DPath({{5, 5}}));
    polygon.Reset();
    ASSERT_EQ(1u, polygon.GetPathCount());
    EXPECT_EQ(kPolygon2DDefaultSquare, Polygon2DPathPoints(polygon, 0));
}

TEST(SpriteGeometry_Polygon2D, SetPathReplacesAPathAndRefusesIndicesOutsideTheList)
{
    struct Case
    {
        const char* name;
        int pathsBefore;  // 0: every path removed first
        int index;
        bool accepted;
    };
    const Case cases[] = {
        {"the only path", 1, 0, true},
        {"negative index", 1, -1, false},
        {"one past the last path", 1, 1, false},
        {"far past the last path", 1, 1000, false},
        {"index 0 of an empty list creates the path", 0, 0, true},
        {"index 1 of an empty list", 0, 1, false},
        {"negative index of an empty list", 0, -1, false},
    };
    const Polygon2D::TPath points = Polygon2DPath({{1, 2}, {3, 4}, {5, 6}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Polygon2D polygon;
        // A new polygon already has one path, so only the cases with an empty list need a change
        // here.
        if (c.pathsBefore == 0)
            polygon.ClearPaths();
        // Opened after the setup, so the counts below cover SetPath alone.
        LogCapture log;
        polygon.SetPath(c.index, points);
        if (c.accepted)
        {
            EXPECT_EQ(0u, log.Size());
            ASSERT_EQ(1u, polygon.GetPathCount());
            EXPECT_EQ(std::vector<Vector2f>(points.begin(), points.end()), Polygon2DPathPoints(polygon, 0));
            EXPECT_NE(points.data(), polygon.GetPath(0).data()) << "the polygon keeps a copy";
        }
        else
        {
            ASSERT_EQ(1u, log.Size());
            EXPECT_EQ("Failed setting path. Index is out of bounds.", log.Messages()[0]);
            EXPECT_EQ(LogType_Error, log.Types()[0]);
            ASSERT_EQ(static_cast<size_t>(c.pathsBefore), polygon.GetPathCount()) << "nothing changes";
            if (c.pathsBefore == 1)
            {
                EXPECT_EQ(kPolygon2DDefaultSquare, Polygon2DPathPoints(polygon, 0));
            }
        }
    }
}

TEST(SpriteGeometry_Polygon2D, SetPathWithItsOwnStoredPathKeepsIt)
{
    Polygon2D polygon;
    const Vector2f* before = polygon.GetPath(0).data();
    LogCapture log;
    // The argument is a reference to the very path being replaced. Emptying the target before
    // copying would lose the points, and the unchanged data pointer shows that the buffer was not
    // reallocated either.
    polygon.SetPath(0, polygon.GetPath(0));
    EXPECT_EQ(0u, log.Size());
    EXPECT_EQ(before, polygon.GetPath(0).data());
    EXPECT_EQ(kPolygon2DDefaultSquare, Polygon2DPathPoints(polygon, 0));
}

TEST(SpriteGeometry_Polygon2D, RegularPolygonStartsAboveTheCentreAndRunsClockwise)
{
    Polygon2D polygon;
    polygon.CreateRegularPolygon(4, Vector2f(1, 1), Vector2f(0, 0));
    ASSERT_EQ(1u, polygon.GetPathCount());
    const std::vector<Vector2f> square = Polygon2DPathPoints(polygon, 0);
    // Point i lies at (sin, cos) of i quarter turns: angle 0 gives (0, 1) and a quarter turn gives
    // (1, 0). The float sine and cosine do not hit 0 exactly at the later angles, hence the
    // tolerance below.
    const std::vector<Vector2f> expected = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    ASSERT_EQ(expected.size(), square.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(expected[i].x, square[i].x, 1e-6f) << i;
        EXPECT_NEAR(expected[i].y, square[i].y, 1e-6f) << i;
    }

    // Scale per axis and centre; the angle accumulates the float step.
    polygon.CreateRegularPolygon(5, Vector2f(2, 3), Vector2f(10, -4));
    const std::vector<Vector2f> pentagon = Polygon2DPathPoints(polygon, 0);
    ASSERT_EQ(5u, pentagon.size());
    const float step = 6.2831855f / 5.0f;
    float angle = 0.0f;
    for (size_t i = 0; i < pentagon.size(); ++i)
    {
        // Exact equality holds only while both sides do the same float operations in the same
        // order. Computing the angle as i * step instead of adding up steps could differ in the
        // last bit.
        EXPECT_EQ(10.0f + 2.0f * std::sin(angle), pentagon[i].x) << i;
        EXPECT_EQ(-4.0f + 3.0f * std::cos(angle), pentagon[i].y) << i;
        angle += step;
    }

    // A count of zero or below still leaves one path, but an empty one, instead of an empty path
    // list.
    for (int n : {0, -3})
    {
        polygon.CreateRegularPolygon(n, Vector2f(1, 1), Vector2f(0, 0));
        ASSERT_EQ(1u, polygon.GetPathCount()) << n;
        EXPECT_EQ(0u, polygon.GetPath(0).size()) << n;
    }
}

TEST(SpriteGeometry_Polygon2D, InvalidPointsBecomeTheOrigin)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Polygon2D polygon;
    polygon.SetPath(0, Polygon2DPath({{nan, 3}, {4, -inf}, {inf, nan}, {-0.0f, 7}, {std::numeric_limits<float>::max(), 1},
                                      {std::numeric_limits<float>::denorm_min(), -2}}));
    polygon.RemoveInvalidPoints();
    const std::vector<Vector2f> points = Polygon2DPathPoints(polygon, 0);
    // One bad coordinate resets the whole point: {nan, 3} becomes {0, 0}, not {0, 3}. The largest
    // float and the smallest denormal are finite and stay.
    const std::vector<Vector2f> expected = {{0, 0}, {0, 0}, {0, 0}, {-0.0f, 7}, {std::numeric_limits<float>::max(), 1},
                                            {std::numeric_limits<float>::denorm_min(), -2}};
    EXPECT_EQ(expected, points);
    // -0 compares equal to +0, so the comparison above cannot see a lost sign.
    EXPECT_TRUE(std::signbit(points[3].x)) << "valid points are not touched";
}

TEST(SpriteGeometry_Polygon2D, GenerateFromSpriteTakesTheSpritesOutlineAndAddsANonZeroOffset)
{
    FixedSpriteOutline source;
    source.paths = {{{-0.0f, 1}, {2, -0.0f}, {3, 3}}, {{5, 5}, {6, 5}, {6, 6}}};
    // Declared after source and therefore destroyed before it, so the provider is switched back
    // while source still exists.
    Polygon2DOutlineSource installed(&source);
    Sprite& sprite = *reinterpret_cast<Sprite*>(&source);  // only passed through

    Polygon2D polygon;
    polygon.GenerateFromSprite(sprite, Vector2f(0, 0), 200.0f, true, 0.25f);
    EXPECT_TRUE(source.pathsGivenEmpty) << "the old paths are destroyed first";
    EXPECT_EQ(200.0f, source.askedTolerance);
    EXPECT_TRUE(source.askedHoles);
    // GenerateFromSprite has no extrude parameter; the 0 comes from the polygon itself.
    EXPECT_EQ(0, source.askedExtrude);
    EXPECT_EQ(0.25f, source.askedDetail);
    ASSERT_EQ(2u, polygon.GetPathCount());
    EXPECT_EQ(source.paths[0], Polygon2DPathPoints(polygon, 0));
    EXPECT_EQ(source.paths[1], Polygon2DPathPoints(polygon, 1));
    EXPECT_TRUE(std::signbit(polygon.GetPath(0)[0].x)) << "a zero offset is not added (-0 + 0 would be +0)";
    EXPECT_TRUE(std::signbit(polygon.GetPath(0)[1].y));

    // The polygon still holds two paths from the first run, so a count of 2 afterwards also shows
    // that they were replaced and not added to.
    polygon.GenerateFromSprite(sprite, Vector2f(0.5f, -1), 0.0f, false, 1.0f);
    EXPECT_FALSE(source.askedHoles);
    ASSERT_EQ(2u, polygon.GetPathCount());
    // The offset (0.5, -1) applied to the first path: (-0, 1) gives (0.5, 0), (2, -0) gives (2.5,
    // -1) and (3, 3) gives (3.5, 2).
    const std::vector<Vector2f> moved = {{0.5f, 0}, {2.5f, -1}, {3.5f, 2}};
    EXPECT_EQ(moved, Polygon2DPathPoints(polygon, 0));

    // Without an outline source the polygon is left without paths.
    SetSpritePhysicsOutlineInterface(nullptr);
    // Two paths were present before this call, so the count of 0 proves they are removed even when
    // nothing can replace them. The guard still restores the provider it saved at its
    // construction.
    polygon.GenerateFromSprite(sprite, Vector2f(1, 1), 200.0f, true, 0.25f);
    EXPECT_EQ(0u, polygon.GetPathCount());
}
