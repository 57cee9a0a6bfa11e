/*
 * Checks the route from outline points to Box2D polygons one stage at a time, first the acceptance
 * test, then path preparation, then the whole build. Small builders turn literal points into
 * paths, and the built shapes are measured by two independent means, their summed area and the
 * number of pieces covering a probe point. Together these catch gaps, overlaps and filled holes
 * without fixing how an area is cut. The tests share no changing state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <box2d/b2_polygon_shape.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Physics2D/ColliderConvexPolygons.h"

namespace
{
ColliderPath MakePath(std::initializer_list<Vector2f> points)
{
    ColliderPath path(kMemTempAlloc);
    for (const Vector2f& p : points)
        path.push_back(p);
    return path;
}

ColliderPaths MakePaths(std::initializer_list<ColliderPath> paths)
{
    ColliderPaths result(kMemTempAlloc);
    for (const ColliderPath& path : paths)
        result.push_back(path);
    return result;
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// Shoelace sum over the edges, positive for counter-clockwise vertices. A clockwise piece would
// count negative and pull a total below the expected value. The products are taken in double so
// that rounding stays far below the tolerances used.
double ShapeArea(const b2PolygonShape& shape)
{
    double area = 0.0;
    for (int32 i = 0; i < shape.m_count; ++i)
    {
        const b2Vec2& a = shape.m_vertices[i];
        const b2Vec2& b = shape.m_vertices[(i + 1) % shape.m_count];
        area += 0.5 * (double(a.x) * b.y - double(a.y) * b.x);
    }
    return area;
}

// Overlapping pieces count twice here, so a total that matches the outline's area speaks against
// both gaps and overlaps.
double TotalArea(const dynamic_array<b2PolygonShape>& shapes)
{
    double area = 0.0;
    for (const b2PolygonShape& shape : shapes)
        area += ShapeArea(shape);
    return area;
}

// How many pieces cover the point (pieces must not overlap: at most one).
int Coverage(const dynamic_array<b2PolygonShape>& shapes, float x, float y)
{
    // Box2D's default b2Transform constructor leaves the members unset, so SetIdentity has to run
    // before the first TestPoint.
    b2Transform identity;
    identity.SetIdentity();
    int count = 0;
    // TestPoint treats the boundary as inside, so a probe on an edge shared by two pieces can
    // count 2. Choose probes away from likely cuts.
    for (const b2PolygonShape& shape : shapes)
        count += shape.TestPoint(identity, b2Vec2(x, y)) ? 1 : 0;
    return count;
}

dynamic_array<b2PolygonShape> Build(const ColliderPaths& paths, const Vector2f& offset = Vector2f(0.0f, 0.0f),
                                    const Matrix4x4f& matrix = Identity())
{
    dynamic_array<b2PolygonShape> shapes(kMemTempAlloc);
    // The result flag is not passed on: a refused outline looks the same as one that yields no
    // piece, an empty array. Tests that must tell them apart call BuildPolygonColliderShapes
    // directly.
    BuildPolygonColliderShapes(paths, offset, matrix, 0.01f, shapes);
    return shapes;
}

struct ConvexCase
{
    const char* name;
    std::vector<Vector2f> points;
    bool accepted;
};

const float kPieceNaN = std::numeric_limits<float>::quiet_NaN();
const float kPieceInf = std::numeric_limits<float>::infinity();
}  // namespace

TEST(Physics2D_ColliderConvexPolygons, ConvexTestFollowsTheLibraryRules)
{
    // Each refusal aims at one rule. In "welded into two" the first two points are 0.001 apart,
    // under 0.0025, so two remain. "tiny area" is 0.5 * 0.1 * 1e-6 = 5e-8, below the 1.19e-7
    // limit. The concave set is accepted because (1, 0.5) lies inside the hull of the other four,
    // and the clockwise square because the hull sets its own order.
    const ConvexCase cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true},
        {"square clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"nine points", {{0, 0}, {1, 0}, {2, 0.5f}, {2, 1}, {1, 2}, {0, 2}, {-1, 1}, {-1, 0.5f}, {-0.5f, 0.1f}}, false},
        {"welded into two", {{0, 0}, {0.001f, 0}, {1, 1}}, false},
        {"all within the weld distance", {{0, 0}, {0.001f, 0}, {0, 0.001f}, {0.001f, 0.001f}}, false},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false},
        {"concave points wrap to their hull", {{0, 0}, {2, 0}, {1, 0.5f}, {2, 2}, {0, 2}}, true},
        {"tiny area", {{0, 0}, {0.1f, 0}, {0.05f, 1e-6f}}, false},
        {"not finite", {{0, 0}, {1, 0}, {kPieceNaN, 1}}, false},
        {"infinite", {{0, 0}, {kPieceInf, 0}, {0, 1}}, false},
        {"octagon", {{1, 0}, {0.7f, 0.7f}, {0, 1}, {-0.7f, 0.7f}, {-1, 0}, {-0.7f, -0.7f}, {0, -1}, {0.7f, -0.7f}}, true},
        {"box scaled to zero on one axis", {{-0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {-0.5f, 0}}, false},
    };
    for (const ConvexCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsAcceptedConvexPolygon(c.points.data(), static_cast<int32_t>(c.points.size())), c.accepted);
    }
}

// Every point set the test accepts goes through the library's polygon set-up
// and mass computation (whose checks abort the process otherwise).
TEST(Physics2D_ColliderConvexPolygons, EveryAcceptedPointSetPassesTheLibrarySetUp)
{
    // The fixed seed repeats the same generator sequence on every run, so a failure can be
    // reproduced. The distributions' results may still differ between standard libraries.
    std::mt19937 random(20261217u);
    std::uniform_real_distribution<float> wide(-10.0f, 10.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> counts(3, 8);
    int accepted = 0, refused = 0;
    for (int round = 0; round < 20000; ++round)
    {
        const int count = counts(random);
        std::vector<Vector2f> points(static_cast<size_t>(count));
        // Cycling through the kinds gives each one 4000 of the 20000 rounds.
        const int kind = round % 5;
        // Near the weld distance, near the area limit, nearly collinear,
        // repeated points, or anywhere.
        const float scale = kind == 0 ? 0.004f : kind == 1 ? 6e-4f : 1.0f;
        for (int i = 0; i < count; ++i)
        {
            switch (kind)
            {
            case 2:
                // Height varies by at most about 1e-6, yet such a sliver can still pass: 10 wide
                // and 1e-6 high gives an area of 5e-6, above the limit.
                points[i] = Vector2f(wide(random), 0.5f + 1e-6f * unit(random));
                break;
            case 3:
                // The i > 0 test comes first so that points[i - 1] is never read for the first
                // point.
                points[i] = i > 0 && unit(random) < 0.5f ? points[i - 1] : Vector2f(wide(random), wide(random));
                break;
            case 4:
                points[i] = Vector2f(wide(random), wide(random));
                break;
            default:
                // Far from the origin floats are coarse, about 6e-5 apart near 1000, so these
                // small shapes also exercise rounding in the weld, hull and area steps.
                points[i] = Vector2f(1000.0f + scale * unit(random), -50.0f + scale * unit(random));
                break;
            }
        }
        // Refused sets must stop here, since handing one to the library could trip its checks and
        // end the whole test run.
        if (!IsAcceptedConvexPolygon(points.data(), count))
        {
            ++refused;
            continue;
        }
        ++accepted;
        b2PolygonShape shape;
        SetAcceptedPolygonShape(shape, points.data(), count, 0.01f);
        b2MassData mass;
        shape.ComputeMass(&mass, 1.0f);
        EXPECT_GE(shape.m_count, 3);
        EXPECT_GT(mass.mass, 0.0f);
    }
    // Both floors keep the loop meaningful: a test that refused everything would otherwise pass
    // without a single library call, and one that accepted nearly everything would go unnoticed.
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(refused, 1000);
}

TEST(Physics2D_ColliderConvexPolygons, PreparationTransformsWeldsAndDropsPaths)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    const ColliderPath path = MakePath({{0, 0}, {0.001f, 0}, {1, 0}, {1, 1}});
    ColliderPath out(kMemTempAlloc);
    // Offset and translation add up: (0, 0) becomes (0 + 1 + 10, 0 + 2) = (11, 2), and (1, 1)
    // becomes (12, 3).
    PrepareColliderPath(path.data(), path.size(), Vector2f(1.0f, 2.0f), matrix, out);
    ASSERT_EQ(out.size(), 3u) << "the second point welds into the first";
    EXPECT_EQ(out[0], Vector2f(11.0f, 2.0f));
    EXPECT_EQ(out[2], Vector2f(12.0f, 3.0f));

    const ColliderPath withNaN = MakePath({{0, 0}, {kPieceNaN, 0}, {1, 1}});
    // The output still holds three points from the call above, so an empty result also shows that
    // old content is replaced.
    PrepareColliderPath(withNaN.data(), withNaN.size(), Vector2f(), Identity(), out);
    EXPECT_TRUE(out.empty());

    // Only z is far: the distance counts all three coordinates.
    Matrix4x4f deep;
    // 2e6 squared is 4e12, over the 1e12 limit, while x and y stay within 1 of the origin.
    deep.SetTranslate(Vector3f(0.0f, 0.0f, 2e6f));
    PrepareColliderPath(path.data(), path.size(), Vector2f(), deep, out);
    EXPECT_TRUE(out.empty());
}

TEST(Physics2D_ColliderConvexPolygons, ShapeCases)
{
    // A square: one piece of four vertices.
    dynamic_array<b2PolygonShape> square = Build(MakePaths({MakePath({{0, 0}, {2, 0}, {2, 2}, {0, 2}})}));
    // A square tessellates into triangles, so a single piece of four vertices shows that merging
    // across the shared edge took place.
    ASSERT_EQ(square.size(), 1u);
    EXPECT_EQ(square[0].m_count, 4);
    EXPECT_NEAR(TotalArea(square), 4.0, 1e-5);
    EXPECT_EQ(square[0].m_radius, 0.01f);

    // An L: at least two convex pieces covering three unit squares.
    dynamic_array<b2PolygonShape> l = Build(MakePaths({MakePath({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})}));
    EXPECT_GE(l.size(), 2u);
    EXPECT_NEAR(TotalArea(l), 3.0, 1e-5);
    EXPECT_EQ(Coverage(l, 0.3f, 1.6f), 1);
    EXPECT_EQ(Coverage(l, 1.6f, 0.3f), 1);
    EXPECT_EQ(Coverage(l, 1.5f, 1.5f), 0) << "the notch stays empty";

    // A bow-tie: the odd rule gives its two triangles.
    dynamic_array<b2PolygonShape> bowTie = Build(MakePaths({MakePath({{0, 0}, {2, 2}, {2, 0}, {0, 2}})}));
    // The outline crosses itself at (1, 1), which is not an input point, so the tessellator has to
    // create it. The two triangles, of area 1 each, meet only there and have no shared edge to
    // merge across.
    ASSERT_EQ(bowTie.size(), 2u);
    EXPECT_EQ(bowTie[0].m_count, 3);
    EXPECT_EQ(bowTie[1].m_count, 3);
    EXPECT_NEAR(TotalArea(bowTie), 2.0, 1e-5);

    // Nested squares: a ring.
    dynamic_array<b2PolygonShape> ring = Build(MakePaths(
        {MakePath({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), MakePath({{1, 1}, {3, 1}, {3, 3}, {1, 3}})}));
    EXPECT_GE(ring.size(), 2u);
    // 16 for the outer square less 4 for the hole. Both squares run counter-clockwise, so the hole
    // has winding number 2: the odd rule leaves it empty, where a non-zero rule would fill it.
    EXPECT_NEAR(TotalArea(ring), 12.0, 1e-4);
    EXPECT_EQ(Coverage(ring, 2.0f, 2.0f), 0) << "the hole";
    EXPECT_EQ(Coverage(ring, 0.5f, 2.0f), 1);
    EXPECT_EQ(Coverage(ring, 3.6f, 3.3f), 1);
    for (const b2PolygonShape& piece : ring)
        EXPECT_LE(piece.m_count, 8);

    // All points within the weld distance: nothing.
    EXPECT_TRUE(Build(MakePaths({MakePath({{0, 0}, {0.001f, 0}, {0.001f, 0.001f}, {0, 0.002f}})})).empty());

    // Path 0 with two points builds nothing even when path 1 has ten.
    ColliderPath ten(kMemTempAlloc);
    for (int i = 0; i < 10; ++i)
        ten.push_back(Vector2f(std::sin(i * 0.6283185f), std::cos(i * 0.6283185f)));
    // Only path 0 decides whether anything is built. With the order swapped, the two-point path is
    // merely skipped and the ten-sided one still gives shapes.
    EXPECT_TRUE(Build(MakePaths({MakePath({{0, 0}, {1, 0}}), ten})).empty());
    EXPECT_FALSE(Build(MakePaths({ten, MakePath({{0, 0}, {1, 0}})})).empty());
}

TEST(Physics2D_ColliderConvexPolygons, DroppedPathsLeaveTheOthers)
{
    // A path with a NaN point or one beyond 1e6 is dropped whole; the square
    // beside it stays.
    const ColliderPath square = MakePath({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    dynamic_array<b2PolygonShape> shapes =
        Build(MakePaths({square, MakePath({{5, 5}, {kPieceNaN, 6}, {6, 6}}), MakePath({{2e6f, 0}, {2e6f, 1}, {3e6f, 1}})}));
    EXPECT_NEAR(TotalArea(shapes), 1.0, 1e-5);

    // The offset first, then the matrix.
    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(2.0f, 3.0f, 1.0f));
    // Offset first, x runs from (0 + 1) * 2 = 2 to 4 and y from 0 to 3, an area of 6. Matrix first
    // would give x from 1 to 3, and the probe at x = 1 would then touch the shape.
    dynamic_array<b2PolygonShape> moved = Build(MakePaths({square}), Vector2f(1.0f, 0.0f), matrix);
    EXPECT_NEAR(TotalArea(moved), 6.0, 1e-5);
    EXPECT_EQ(Coverage(moved, 3.0f, 1.5f), 1);
    EXPECT_EQ(Coverage(moved, 1.0f, 1.5f), 0);
}

TEST(Physics2D_ColliderConvexPolygons, OutlinesOverThePointBoundAreRefusedBeforeTheTessellator)
{
    // Stars whose points all survive preparation (0.0025 apart at least); a
    // star of 65,536 points took the tessellator tens of seconds.
    auto star = [](int count, float radius) {
        ColliderPath path(kMemTempAlloc);
        for (int i = 0; i < count; ++i)
        {
            const float angle = static_cast<float>(i) * 6.2831855f / static_cast<float>(count);
            // Alternating radii put neighbouring points at least 0.4 of the radius apart, so none
            // weld. The count must be even, or the last and first points would both be tips.
            const float r = i % 2 == 0 ? radius : radius * 0.6f;
            path.push_back(Vector2f(r * std::cos(angle), r * std::sin(angle)));
        }
        return path;
    };
    // The last case has 2048 + 2050 = 4098 points. Each path alone is under the bound of 4096, so
    // it is refused only because the bound applies to the sum.
    const struct
    {
        const char* what;
        ColliderPaths paths;
        bool built;
    } cases[] = {
        {"65,536 points", MakePaths({star(65536, 400.0f)}), false},
        {"the bound exactly", MakePaths({star(kMaxColliderOutlinePoints, 100.0f)}), true},
        {"the bound over two paths", MakePaths({star(kMaxColliderOutlinePoints / 2, 100.0f),
                                                star(kMaxColliderOutlinePoints / 2 + 2, 20.0f)}), false},
    };
    for (const auto& c : cases)
    {
        dynamic_array<b2PolygonShape> shapes(kMemTempAlloc);
        size_t points = 0;
        EXPECT_EQ(BuildPolygonColliderShapes(c.paths, Vector2f(0.0f, 0.0f), Identity(), 0.01f, shapes, &points),
                  c.built)
            << c.what;
        size_t given = 0;
        for (const ColliderPath& path : c.paths)
            given += path.size();
        // The count is reported for refused outlines too, and it equals the input size only
        // because preparation dropped nothing.
        EXPECT_EQ(points, given) << c.what;
        EXPECT_EQ(shapes.empty(), !c.built) << c.what;
    }
}

TEST(Physics2D_ColliderConvexPolygons, ConcaveOutlineBecomesPiecesOfAtMostEightVertices)
{
    // A 64-point star: concave everywhere.
    ColliderPath star(kMemTempAlloc);
    // The expected area comes from the outline itself by the same shoelace sum, positive because
    // the angles increase counter-clockwise.
    double expected = 0.0;
    for (int i = 0; i < 64; ++i)
    {
        const float angle = static_cast<float>(i) * 6.2831855f / 64.0f;
        // The chord between two neighbouring tips passes at about 4 * cos(2 pi / 64) = 3.98 from
        // the centre, so every inner point at 2.5 is a deep notch.
        const float r = i % 2 == 0 ? 4.0f : 2.5f;
        star.push_back(Vector2f(r * std::cos(angle), r * std::sin(angle)));
    }
    for (size_t i = 0; i < star.size(); ++i)
    {
        const Vector2f& a = star[i];
        const Vector2f& b = star[(i + 1) % star.size()];
        expected += 0.5 * (double(a.x) * b.y - double(a.y) * b.x);
    }
    dynamic_array<b2PolygonShape> pieces = Build(MakePaths({star}));
    ASSERT_FALSE(pieces.empty());
    for (const b2PolygonShape& piece : pieces)
        EXPECT_LE(piece.m_count, 8);
    EXPECT_NEAR(TotalArea(pieces), expected, 1e-3);
    EXPECT_LT(pieces.size(), 64u) << "triangles were merged";
    EXPECT_EQ(Coverage(pieces, 0.0f, 0.0f), 1);
    EXPECT_EQ(Coverage(pieces, 3.9f, 0.0f), 1);
    // 0.0981748 is one step of 2 pi / 64, the direction of the first inner point. The outline is
    // at 2.5 there, so a probe at 3.0 lies outside.
    EXPECT_EQ(Coverage(pieces, 3.0f * std::cos(0.0981748f), 3.0f * std::sin(0.0981748f)), 0) << "between two tips";

    // The same input gives the same pieces.
    dynamic_array<b2PolygonShape> again = Build(MakePaths({star}));
    // The comparison is exact, without tolerance, and covers the order of the pieces and the
    // starting vertex of each. A merge order that varied between runs would fail here even if the
    // covered area stayed the same.
    ASSERT_EQ(again.size(), pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        ASSERT_EQ(again[i].m_count, pieces[i].m_count);
        for (int32 k = 0; k < pieces[i].m_count; ++k)
        {
            EXPECT_EQ(again[i].m_vertices[k].x, pieces[i].m_vertices[k].x);
            EXPECT_EQ(again[i].m_vertices[k].y, pieces[i].m_vertices[k].y);
        }
    }
}
