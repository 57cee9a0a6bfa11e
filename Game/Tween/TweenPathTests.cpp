// Spline paths: control points with their mirrored and wrapped ends, the
// curve's evaluation and its refusals, measuring, placing on a path, and the
// drawing helpers (gizmo lines recorded by the test runtime).
#include "Game/Tween/Testing/TweenFramesTestSupport.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Game/Tween/TweenEngine.h"
#include "ScriptingAPI/ManagedTransform.h"

using namespace tweentest;
using QuarnEngine::Vector3;
// Checks the path code as pure geometry first and on scene objects last. Raw points go through
// BuildControlPoints, and the padded array it returns is what SplinePoint and TweenPath take,
// while measuring, placing and drawing start from raw points or marker transforms. Points builds
// the managed input arrays and Values copies results back for comparison. The drawing checks read
// call and error lists shared by the whole run, so these are cleared before each count.
typedef ManagedArrayOf<Vector3> PointArray;

namespace
{
// The untyped array from ArrayNew is cast to the element type it was created with. An empty list
// gives an array of length 0, not null, which the "no points" cases rely on.
PointArray* Points(std::initializer_list<Vector3> points)
{
    auto* array = static_cast<PointArray*>(mr::ArrayNew(mr::ClassOf<Vector3>(), static_cast<int32_t>(points.size())));
    int32_t i = 0;
    for (const Vector3& point : points)
        array->Data()[i++] = point;
    return array;
}

// Copies the elements out so that size and index checks run on a plain vector. The array must not
// be null.
std::vector<Vector3> Values(PointArray* array)
{
    return std::vector<Vector3>(array->Data(), array->Data() + array->length);
}

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Exact comparison, for places where the curve must hit a point rather than come near it. The
// inputs there are small whole numbers, so float rounding does not get in the way.
bool Same(const Vector3& a, const Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
}  // namespace

TEST_F(TweenFramesTest, ControlPointsMirrorOpenEndsAndWrapClosedOnes)
{
    struct Case
    {
        const char* what;
        std::vector<Vector3> points;
        // The whole padded array, ends included: a mirrored end is the end point plus its step
        // from its neighbour, so (3,1,0) after (1,1,0) gives (5,1,0).
        std::vector<Vector3> expected;
    };
    const Case cases[] = {
        {"two points", {{0, 0, 0}, {1, 0, 0}}, {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
        {"three points", {{0, 0, 0}, {1, 1, 0}, {3, 1, 0}}, {{-1, -1, 0}, {0, 0, 0}, {1, 1, 0}, {3, 1, 0}, {5, 1, 0}}},
        // Closed: the lead-in is the point before the last, the lead-out the second.
        {"a closed square",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}},
         {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}}},
        // Ends 5e-6 apart are equal (squared distance 2.5e-11); 2e-5 apart they are not.
        {"ends 5e-6 apart", {{0, 0, 0}, {1, 0, 0}, {5e-6f, 0, 0}}, {{1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {5e-6f, 0, 0}, {1, 0, 0}}},
        {"ends 2e-5 apart",
         {{0, 0, 0}, {1, 0, 0}, {2e-5f, 0, 0}},
         {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2e-5f, 0, 0}, {2e-5f - (1 - 2e-5f), 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Filled by hand because Points takes an initializer list, which cannot be made from the
        // case's vector.
        auto* given = static_cast<PointArray*>(mr::ArrayNew(mr::ClassOf<Vector3>(), static_cast<int32_t>(c.points.size())));
        for (size_t i = 0; i < c.points.size(); ++i)
            given->Data()[i] = c.points[i];
        const std::vector<Vector3> padded = Values(TweenEngine::BuildControlPoints(given));
        // A fatal check, since the loop below indexes both vectors by the size of the first.
        ASSERT_EQ(padded.size(), c.expected.size());
        // The tolerance of 1e-6 is finer than the 5e-6 gap of the nearly closed case, so moving
        // that end point onto the first one would fail.
        for (size_t i = 0; i < padded.size(); ++i)
            ExpectNear(padded[i], c.expected[i], 1e-6f);
        // The given points are not changed.
        for (size_t i = 0; i < c.points.size(); ++i)
            EXPECT_TRUE(Same(given->Data()[i], c.points[i]));
    }
}

TEST_F(TweenFramesTest, SplinePointsPassThroughThePointsAndRefuseWhatHasNoPiece)
{
    // SplinePoint expects padded points. Given the raw ones, it would take the first and last as
    // lead-in and lead-out and not pass through them.
    PointArray* line = TweenEngine::BuildControlPoints(Points({{0, 0, 0}, {1, 0, 0}}));
    PointArray* bend = TweenEngine::BuildControlPoints(Points({{0, 0, 0}, {2, 3, 1}, {5, -1, 2}}));
    struct Case
    {
        const char* what;
        PointArray* controlPoints;
        float t;
        Vector3 expected;
    };
    // Three path points make two pieces, so t = 0.5 falls on the joint between them, 0.5 x 2 = 1,
    // and must give the middle point exactly.
    const Case cases[] = {
        {"the middle of a line", line, 0.5f, {0.5f, 0, 0}},
        {"the start", bend, 0.0f, {0, 0, 0}},
        {"exactly the last point at t = 1", bend, 1.0f, {5, -1, 2}},
        {"three points at 0.5 give the middle one", bend, 0.5f, {2, 3, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Vector3 point = TweenEngine::SplinePoint(c.controlPoints, c.t);
        EXPECT_TRUE(Same(point, c.expected)) << mr::StringToUtf8(point.ToString());
    }
    // The path object evaluates its own copy of the points.
    TweenPath* path = TweenPath::New(bend);
    // Index 2 is the middle path point, because index 0 holds the lead-in. A path sharing this
    // array would return (100, 100, 100) below.
    bend->Data()[2] = Vector3(100, 100, 100);
    EXPECT_TRUE(Same(path->PointAt(0.5f), Vector3(2, 3, 1)));

    struct Refusal
    {
        const char* what;
        // Held as a function so that the call runs inside RaisedBy, which hands back the exception
        // for its class name to be compared.
        std::function<void()> call;
        const char* exception;
    };
    const Refusal refusals[] = {
        {"t below 0", [&] { TweenEngine::SplinePoint(line, -0.01f); }, "IndexOutOfRangeException"},
        {"one point", [&] { TweenEngine::SplinePoint(TweenEngine::BuildControlPoints(Points({{1, 1, 1}})), 0.5f); },
         "IndexOutOfRangeException"},
        {"no points", [&] { TweenEngine::BuildControlPoints(Points({})); }, "IndexOutOfRangeException"},
        {"no array", [&] { TweenEngine::SplinePoint(nullptr, 0.5f); }, "NullReferenceException"},
        {"an undefined t", [&] { TweenEngine::SplinePoint(line, std::nanf("")); }, "IndexOutOfRangeException"},
    };
    for (const Refusal& refusal : refusals)
    {
        SCOPED_TRACE(refusal.what);
        EXPECT_EQ(ClassNameOf(RaisedBy(refusal.call)), refusal.exception);
    }
    // Far beyond 1 the last piece is extrapolated, not refused.
    EXPECT_GT(TweenEngine::SplinePoint(line, 1.0e9f).x, 1.0f);
}

TEST_F(TweenFramesTest, AClosedSquaresTangentIsTheSameOnBothSidesOfTheJoint)
{
    PointArray* square = TweenEngine::BuildControlPoints(Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}));
    // One-sided differences on either side of t = 0 = 1; the exact tangent
    // there is 4 pieces x (second point - point before the last) / 2.
    const float h = 1.0e-4f;
    const float beforeT = 1.0f - h;
    // The step really taken: 1 - h is rounded to a float near 1, so dividing by h itself would add
    // an error to the slope.
    const float back = 1.0f - beforeT;
    const Vector3 joint = TweenEngine::SplinePoint(square, 0.0f);
    const Vector3 after = TweenEngine::SplinePoint(square, h);
    const Vector3 end = TweenEngine::SplinePoint(square, 1.0f);
    const Vector3 before = TweenEngine::SplinePoint(square, beforeT);
    EXPECT_TRUE(Same(joint, end));
    const Vector3 leaving((after.x - joint.x) / h, (after.y - joint.y) / h, 0);
    const Vector3 arriving((end.x - before.x) / back, (end.y - before.y) / back, 0);
    // 4 x ((1,0) - (0,1)) / 2 = (2, -2). The curve bends within the step, which shifts the x slope
    // by about 24h = 0.0024, so the tolerance is 0.01.
    ExpectNear(leaving, Vector3(2, -2, 0), 0.01f);
    ExpectNear(arriving, Vector3(2, -2, 0), 0.01f);
}

TEST_F(TweenFramesTest, MeasuringPlacingAndDrawingPaths)
{
    EXPECT_NEAR(TweenEngine::MeasurePath(Points({{0, 0, 0}, {1, 0, 0}})), 1.0f, 1e-5f);
    // A chord length, a little short of the arc.
    const float bent = TweenEngine::MeasurePath(Points({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}));
    // The two straight chords add up to about 2.83. Measuring the lead-in and lead-out pieces as
    // well would add roughly 2.8 more and break the upper bound.
    EXPECT_GT(bent, 2.0f * std::sqrt(2.0f) - 0.2f);
    EXPECT_LT(bent, 3.5f);

    // Placing sets the world position of a child, whatever its parent.
    QuarnEngine::GameObject* parent = MakeObject("Parent");
    // The offset and scale tell world from local placing: a local position of (1, 0, 0) under this
    // parent would be (12, 20, 30) in the world.
    parent->get_transform()->set_position(Vector3(10, 20, 30));
    parent->get_transform()->set_localScale(Vector3(2, 2, 2));
    QuarnEngine::GameObject* child = MakeObject("Child", parent);
    TweenEngine::PlaceOnPath(child, Points({{0, 0, 0}, {4, 0, 0}}), 0.25f);
    ExpectNear(child->get_transform()->get_position(), Vector3(1, 0, 0), 1e-4f);
    // The same operations also take transforms as path points, using their positions. The path
    // runs from the parent at (10, 20, 30) to an object left at the origin, where t = 1 must put
    // the child.
    auto* markers = static_cast<ManagedArrayOf<QuarnEngine::Transform*>*>(mr::ArrayNew(mr::ClassOf<QuarnEngine::Transform>(), 2));
    markers->Data()[0] = parent->get_transform();
    markers->Data()[1] = MakeObject("End")->get_transform();
    TweenEngine::PlaceOnPath(child->get_transform(), markers, 1.0f);
    ExpectNear(child->get_transform()->get_position(), Vector3(0, 0, 0), 1e-4f);
    // The cast picks the GameObject overload, as a bare nullptr would not say which one is meant.
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { TweenEngine::PlaceOnPath(static_cast<QuarnEngine::GameObject*>(nullptr), markers, 0.5f); })),
              "NullReferenceException");
    // A null element inside a valid array is refused in the same way as a null object.
    markers->Data()[1] = nullptr;
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { TweenEngine::MeasurePath(markers); })), "NullReferenceException");

    // Drawing: no points draw nothing and leave the colour; one point sets
    // only the colour; the handles forms log one error per segment.
    struct Case
    {
        const char* what;
        std::function<void()> draw;
        // Counts colour calls and lines together: three points give one colour and two lines, so
        // 3.
        size_t gizmoCalls;
        size_t errors;
    };
    const QuarnEngine::Color red(1, 0, 0, 1);
    // The two-point smooth path is drawn as 40 segments: 41 gizmo calls with the colour, or one
    // colour call and 40 errors by handles.
    const Case cases[] = {
        {"no points", [] { TweenEngine::DrawPolyline(Points({})); }, 0, 0},
        {"no points, smooth", [&] { TweenEngine::DrawSmoothPathGizmos(Points({}), red); }, 0, 0},
        {"one point", [&] { TweenEngine::DrawPolylineGizmos(Points({{1, 2, 3}}), red); }, 1, 0},
        {"three points", [] { TweenEngine::DrawPolyline(Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}})); }, 3, 0},
        {"three points by handles", [] { TweenEngine::DrawPolylineHandles(Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}})); }, 1, 2},
        {"a smooth path of two points", [] { TweenEngine::DrawSmoothPath(Points({{0, 0, 0}, {1, 0, 0}})); }, 41, 0},
        {"a smooth path by handles", [] { TweenEngine::DrawSmoothPathHandles(Points({{0, 0, 0}, {1, 0, 0}})); }, 1, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both lists keep growing across calls, so without clearing a case would also count the
        // entries of the cases before it.
        GizmoCalls().clear();
        LoggedErrors().clear();
        c.draw();
        EXPECT_EQ(GizmoCalls().size(), c.gizmoCalls);
        EXPECT_EQ(LoggedErrors().size(), c.errors);
    }
    GizmoCalls().clear();
    TweenEngine::DrawPolyline(Points({{0, 0, 0}, {1, 0, 0}}));
    ASSERT_EQ(GizmoCalls().size(), 2u);
    // The form without a colour argument still sets one, white, and does so before the first line.
    EXPECT_EQ(GizmoCalls()[0], "gizmoColor(RGBA(1.000, 1.000, 1.000, 1.000))");
    EXPECT_EQ(GizmoCalls()[1], "gizmoLine((0.0, 0.0, 0.0),(1.0, 0.0, 0.0))");
}
