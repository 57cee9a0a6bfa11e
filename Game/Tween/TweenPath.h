// A path tween's curve: a uniform Catmull-Rom spline over padded control
// points (a lead-in point, the path's points, a lead-out point; see
// TweenEngine::BuildControlPoints). The path keeps its own copy of the
// points it is given and never changes them. PointAt (t) evaluates the
// curve: t = 0 is the first path point, t = 1 exactly the last, equal steps
// of t equal steps of the curve parameter (not of distance); t above 1
// extrapolates the last piece, t below 0 raises IndexOutOfRangeException, as
// does a path of fewer than two points. Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"

struct TweenPath : ManagedObject
{
    ManagedArrayOf<QuarnEngine::Vector3>* controlPoints;

    // new TweenPath (points): copies them (null raises
    // NullReferenceException).
    void Construct(ManagedArrayOf<QuarnEngine::Vector3>* points);
    static TweenPath* New(ManagedArrayOf<QuarnEngine::Vector3>* points);
    QuarnEngine::Vector3 PointAt(float t);
};

QUARN_DECLARE_MANAGED_TYPE(TweenPath);

// The selector of the path and line drawing helpers' one worker.
enum class TweenDrawMethod : int32_t
{
    GizmoLines = 0,
    Handles = 1,
};

QUARN_DECLARE_MANAGED_TYPE(TweenDrawMethod);
