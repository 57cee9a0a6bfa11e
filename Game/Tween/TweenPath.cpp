/*
 * Turns a list of points into a smooth curve through them, then measures it, places objects on it
 * or draws it; straight polylines are drawn from the raw points. BuildControlPoints first pads the
 * list with a lead-in and a lead-out point, and EvaluateSpline then reads the padded list at a
 * fraction from 0 to 1. Transform lists are turned into world positions first, so both kinds of
 * input share the same code. TweenPath and SplinePoint do no padding and expect control points
 * that already have it. The fraction counts curve pieces, not distance, so equal steps need not
 * cover equal lengths.
 */
#include "Game/Tween/TweenPath.h"

#include <cmath>

#include "Game/Tween/TweenEngine.h"
#include "Game/Tween/TweenSupport.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/ManagedGraphics.h"
#include "ScriptingAPI/ManagedTransform.h"

using QuarnEngine::Color;
using QuarnEngine::Transform;
using QuarnEngine::Vector3;
typedef ManagedArrayOf<Vector3> PointArray;
typedef ManagedArrayOf<Transform*> TransformArray;

namespace
{
const Color kTweenPathColor(1.0f, 1.0f, 1.0f, 1.0f);
// Curve pieces drawn and measured per given point.
const int32_t kTweenPathSegmentsPerPoint = 20;

// Blends one coordinate between b (u = 0) and c (u = 1). The outer values only shape the slope,
// which is (c - a) / 2 at b and (d - b) / 2 at c, so neighboring pieces join without a kink. For
// 0, 0, 10, 10 at u = 0.5 the result is 5.
float CatmullRom(float a, float b, float c, float d, float u)
{
    const float cubic = ((-a + 3.0f * b) - 3.0f * c) + d;
    const float square = ((2.0f * a - 5.0f * b) + 4.0f * c) - d;
    const float linear = -a + c;
    return 0.5f * (((cubic * (u * u * u) + square * (u * u)) + linear * u) + 2.0f * b);
}

Vector3 EvaluateSpline(const PointArray* controlPoints, float t)
{
    // Each piece needs four neighboring points, so n control points give n - 3 pieces. Six points
    // at t = 0.5 give s = 1.5: piece 1, u = 0.5, using points 1 to 4.
    const int32_t sections = controlPoints->length - 3;
    const float s = static_cast<float>(sections) * t;
    const float whole = std::floor(s);
    // The piece: floor(s), at most the last one; a negative (or undefined)
    // piece has no points.
    int32_t piece = sections - 1;
    // Written as a negated test so that NaN, which fails every comparison, is refused along with
    // negative values.
    if (!(whole >= 0.0f))
        mr::RaiseIndexOutOfRange();
    // The float is converted only when it is below the last piece, so a huge value never reaches
    // the int cast. At t = 1 the last piece is kept with u = 1, which is its end point; a larger t
    // runs on past the end along that same piece.
    if (whole < static_cast<float>(sections - 1))
        piece = static_cast<int32_t>(whole);
    // Reached with fewer than four control points, where there is no piece to read.
    if (piece < 0)
        mr::RaiseIndexOutOfRange();
    const float u = s - static_cast<float>(piece);
    const Vector3* p = controlPoints->Data() + piece;
    return Vector3(CatmullRom(p[0].x, p[1].x, p[2].x, p[3].x, u), CatmullRom(p[0].y, p[1].y, p[2].y, p[3].y, u),
                   CatmullRom(p[0].z, p[1].z, p[2].z, p[3].z, u));
}

// The world positions of the transforms, in order, read now.
PointArray* WorldPositions(TransformArray* transforms)
{
    // The list and each transform in it go through CheckNull before use. The result is a snapshot,
    // so transforms that move later do not change it.
    mr::CheckNull(transforms);
    PointArray* points = tweensupport::NewSlots<Vector3>(transforms->length);
    for (int32_t i = 0; i < transforms->length; ++i)
        points->Data()[i] = mr::CheckNull(transforms->Data()[i])->get_position();
    return points;
}

Transform* TransformOf(QuarnEngine::GameObject* target)
{
    // Tests for a live object, not just a non-null pointer, before reading its transform.
    if (!tweensupport::IsAlive(target))
        mr::RaiseNullReference();
    return target->get_transform();
}

void PlaceTransform(Transform* target, PointArray* points, float percent)
{
    if (!tweensupport::IsAlive(target))
        mr::RaiseNullReference();
    // The control points are built anew on each call, so a change to the points shows up the next
    // time an object is placed.
    target->set_position(TweenEngine::PathPointAt(points, percent));
}

void ReportHandleSegment(bool path)
{
    tweensupport::ReportError(path ? "TweenEngine: handles do not draw in the player; a path segment was not drawn."
                                   : "TweenEngine: handles do not draw in the player; a line segment was not drawn.");
}

}  // namespace

// --- TweenPath ---

void TweenPath::Construct(PointArray* points)
{
    mr::CheckNull(points);
    // The values are copied, so later changes to the caller's array do not reach the path. They
    // are stored without padding: four points give a curve running only from the second to the
    // third.
    controlPoints = tweensupport::NewSlots<Vector3>(points->length);
    for (int32_t i = 0; i < points->length; ++i)
        controlPoints->Data()[i] = points->Data()[i];
}

TweenPath* TweenPath::New(PointArray* points)
{
    TweenPath* path = mr::New<TweenPath>();
    path->Construct(points);
    return path;
}

Vector3 TweenPath::PointAt(float t)
{
    // Fails in CheckNull if Construct has not yet set the points.
    return EvaluateSpline(mr::CheckNull(controlPoints), t);
}

// --- The static path helpers ---

PointArray* TweenEngine::BuildControlPoints(PointArray* points)
{
    mr::CheckNull(points);
    const int32_t n = points->length;
    if (n < 1)
        mr::RaiseIndexOutOfRange();
    // One extra slot at each end gives the first and last given points the outer neighbor that a
    // piece needs, so n points yield n - 1 pieces. A single point passes this step but has no
    // piece, so evaluating it raises an index error.
    PointArray* padded = tweensupport::NewSlots<Vector3>(n + 2);
    Vector3* c = padded->Data();
    for (int32_t i = 0; i < n; ++i)
        c[i + 1] = points->Data()[i];
    // One point mirrors the zero lead-out through itself.
    c[0] = c[1] + (c[1] - c[2]);
    // The end points are mirrored outward: 0 and 10 on one axis become -10, 0, 10, 20.
    c[n + 1] = c[n] + (c[n] - c[n - 1]);
    // When the first and last points are equal the path is a loop, and the padding is taken from
    // across the seam to keep it smooth. A, B, C, A becomes C, A, B, C, A, B.
    if (c[1] == c[n])
    {
        PointArray* closed = tweensupport::NewSlots<Vector3>(n + 2);
        for (int32_t i = 0; i < n + 2; ++i)
            closed->Data()[i] = c[i];
        closed->Data()[0] = closed->Data()[n - 1];
        closed->Data()[n + 1] = closed->Data()[2];
        return closed;
    }
    return padded;
}

Vector3 TweenEngine::SplinePoint(PointArray* controlPoints, float t)
{
    return EvaluateSpline(mr::CheckNull(controlPoints), t);
}

float TweenEngine::MeasurePath(PointArray* points)
{
    PointArray* controlPoints = BuildControlPoints(points);
    // Twenty chords per given point, spread over one piece fewer than there are points: 3 points
    // give 60 chords, 30 on each of the 2 pieces. Summing straight chords approximates the curve's
    // length from below.
    const int32_t segments = points->length * kTweenPathSegmentsPerPoint;
    Vector3 previous = EvaluateSpline(controlPoints, 0.0f);
    float length = 0.0f;
    for (int32_t k = 1; k <= segments; ++k)
    {
        const Vector3 current = EvaluateSpline(controlPoints, static_cast<float>(k) / static_cast<float>(segments));
        length += Vector3::Distance(previous, current);
        previous = current;
    }
    return length;
}

float TweenEngine::MeasurePath(TransformArray* points)
{
    return MeasurePath(WorldPositions(points));
}

Vector3 TweenEngine::PathPointAt(PointArray* points, float percent)
{
    return EvaluateSpline(BuildControlPoints(points), percent);
}

Vector3 TweenEngine::PathPointAt(TransformArray* points, float percent)
{
    return PathPointAt(WorldPositions(points), percent);
}

void TweenEngine::PlaceOnPath(QuarnEngine::GameObject* target, PointArray* points, float percent)
{
    PlaceTransform(TransformOf(target), points, percent);
}

void TweenEngine::PlaceOnPath(QuarnEngine::GameObject* target, TransformArray* points, float percent)
{
    PlaceTransform(TransformOf(target), WorldPositions(points), percent);
}

void TweenEngine::PlaceOnPath(Transform* target, PointArray* points, float percent)
{
    PlaceTransform(target, points, percent);
}

void TweenEngine::PlaceOnPath(Transform* target, TransformArray* points, float percent)
{
    // Tested here as well as in PlaceTransform, so a dead target raises before any transform in
    // the list is read.
    if (!tweensupport::IsAlive(target))
        mr::RaiseNullReference();
    PlaceTransform(target, WorldPositions(points), percent);
}

void TweenEngine::DrawPolylineWith(PointArray* points, Color color, TweenDrawMethod method)
{
    mr::CheckNull(points);
    // An empty list leaves the gizmo color untouched.
    if (points->length == 0)
        return;
    QuarnEngine::Gizmos::set_color(color);
    // With one point the color is set but no segment follows. In handle mode each segment reports
    // its own error, so 3 points give 2 reports.
    for (int32_t k = 0; k + 1 < points->length; ++k)
    {
        if (method == TweenDrawMethod::GizmoLines)
            QuarnEngine::Gizmos::DrawLine(points->Data()[k], points->Data()[k + 1]);
        else if (method == TweenDrawMethod::Handles)
            ReportHandleSegment(false);
    }
}

void TweenEngine::DrawSmoothPathWith(PointArray* points, Color color, TweenDrawMethod method)
{
    mr::CheckNull(points);
    // Returns before BuildControlPoints, which would raise an index error on an empty list.
    if (points->length == 0)
        return;
    PointArray* controlPoints = BuildControlPoints(points);
    Vector3 previous = EvaluateSpline(controlPoints, 0.0f);
    QuarnEngine::Gizmos::set_color(color);
    // Same sampling as MeasurePath, so what is drawn is the very set of chords whose lengths are
    // summed there. Handle mode reports an error for each of them, 40 for a path of 2 points.
    const int32_t segments = points->length * kTweenPathSegmentsPerPoint;
    for (int32_t k = 1; k <= segments; ++k)
    {
        const Vector3 current = EvaluateSpline(controlPoints, static_cast<float>(k) / static_cast<float>(segments));
        if (method == TweenDrawMethod::GizmoLines)
            QuarnEngine::Gizmos::DrawLine(current, previous);
        else if (method == TweenDrawMethod::Handles)
            ReportHandleSegment(true);
        previous = current;
    }
}

// Each use defines four overloads: points or transforms, with the default white or a given color.
// Transform lists are read at the time of the call.
#define QUARN_TWEEN_DRAW_FORMS(Name, Worker, Method)                                                                   \
    void TweenEngine::Name(PointArray* points) { Worker(points, kTweenPathColor, Method); }                            \
    void TweenEngine::Name(PointArray* points, Color color) { Worker(points, color, Method); }                        \
    void TweenEngine::Name(TransformArray* points) { Worker(WorldPositions(points), kTweenPathColor, Method); }       \
    void TweenEngine::Name(TransformArray* points, Color color) { Worker(WorldPositions(points), color, Method); }

// The plain names and the Gizmos names run the same worker with the same method; only the Handles
// names differ.
QUARN_TWEEN_DRAW_FORMS(DrawPolyline, DrawPolylineWith, TweenDrawMethod::GizmoLines)
QUARN_TWEEN_DRAW_FORMS(DrawPolylineGizmos, DrawPolylineWith, TweenDrawMethod::GizmoLines)
QUARN_TWEEN_DRAW_FORMS(DrawPolylineHandles, DrawPolylineWith, TweenDrawMethod::Handles)
QUARN_TWEEN_DRAW_FORMS(DrawSmoothPath, DrawSmoothPathWith, TweenDrawMethod::GizmoLines)
QUARN_TWEEN_DRAW_FORMS(DrawSmoothPathGizmos, DrawSmoothPathWith, TweenDrawMethod::GizmoLines)
QUARN_TWEEN_DRAW_FORMS(DrawSmoothPathHandles, DrawSmoothPathWith, TweenDrawMethod::Handles)
#undef QUARN_TWEEN_DRAW_FORMS

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(TweenPath)
{
    builder.Name("", "TweenPath").Attributes(kTypeAttrPublic);
    builder.Field("controlPoints", &TweenPath::controlPoints);
    // The script constructor is the same Construct that New calls after allocating, so both routes
    // copy the points.
    builder.Method(".ctor", &TweenPath::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("PointAt", &TweenPath::PointAt);
}

QUARN_DEFINE_MANAGED_TYPE(TweenDrawMethod)
{
    builder.Name("", "TweenDrawMethod").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Value("GizmoLines", TweenDrawMethod::GizmoLines).Value("Handles", TweenDrawMethod::Handles);
}

void AddTweenPathClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TweenDrawMethod>();
    assembly.Add<TweenPath>();
}

void RegisterTweenPathMethods(mr::ClassBuilderOf<TweenEngine>& builder)
{
    typedef TweenEngine T;
    typedef PointArray P;
    typedef TransformArray R;
    builder.Method("BuildControlPoints", &T::BuildControlPoints).Method("SplinePoint", &T::SplinePoint);
    // Overloaded helpers need a cast to choose the point-array or transform-array form;
    // BuildControlPoints and SplinePoint have one form each.
    builder.Method("MeasurePath", static_cast<float (*)(P*)>(&T::MeasurePath));
    builder.Method("MeasurePath", static_cast<float (*)(R*)>(&T::MeasurePath));
    builder.Method("PathPointAt", static_cast<Vector3 (*)(P*, float)>(&T::PathPointAt));
    builder.Method("PathPointAt", static_cast<Vector3 (*)(R*, float)>(&T::PathPointAt));
    builder.Method("PlaceOnPath", static_cast<void (*)(QuarnEngine::GameObject*, P*, float)>(&T::PlaceOnPath));
    builder.Method("PlaceOnPath", static_cast<void (*)(QuarnEngine::GameObject*, R*, float)>(&T::PlaceOnPath));
    builder.Method("PlaceOnPath", static_cast<void (*)(Transform*, P*, float)>(&T::PlaceOnPath));
    builder.Method("PlaceOnPath", static_cast<void (*)(Transform*, R*, float)>(&T::PlaceOnPath));
    // The workers taking a draw method are registered as private, while the named forms below use
    // the default attributes.
    builder.Method("DrawPolylineWith", &T::DrawPolylineWith, kMethodAttrPrivate);
    builder.Method("DrawSmoothPathWith", &T::DrawSmoothPathWith, kMethodAttrPrivate);
// Registers the four overloads that the drawing macro above defines for a name, so a name added
// there needs a line here too.
#define QUARN_TWEEN_DRAW_METHODS(Name)                                              \
    builder.Method(#Name, static_cast<void (*)(P*)>(&T::Name));                     \
    builder.Method(#Name, static_cast<void (*)(P*, Color)>(&T::Name));              \
    builder.Method(#Name, static_cast<void (*)(R*)>(&T::Name));                     \
    builder.Method(#Name, static_cast<void (*)(R*, Color)>(&T::Name));
    QUARN_TWEEN_DRAW_METHODS(DrawPolyline)
    QUARN_TWEEN_DRAW_METHODS(DrawPolylineGizmos)
    QUARN_TWEEN_DRAW_METHODS(DrawPolylineHandles)
    QUARN_TWEEN_DRAW_METHODS(DrawSmoothPath)
    QUARN_TWEEN_DRAW_METHODS(DrawSmoothPathGizmos)
    QUARN_TWEEN_DRAW_METHODS(DrawSmoothPathHandles)
#undef QUARN_TWEEN_DRAW_METHODS
    builder.Method("PunchCurve", &T::PunchCurve);
}
