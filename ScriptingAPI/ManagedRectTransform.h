// QuarnEngine.RectTransform (declared with the other core classes in
// CoreClasses.h) and the static QuarnEngine.RectTransformUtility: the layout
// helpers of UI scripts, done on the managed side over the rect transform's
// value calls, and the screen-point and pixel-snapping calls of the canvas
// layer. Main thread only.
//
// RectTransformUtility:
//   RectangleContainsScreenPoint (rect, point, camera)   the canvas layer's
//                                         test; false without a rect
//   PixelAdjustPoint (point, element, canvas), PixelAdjustRect (rect, canvas)
//                                         snapped to the canvas's pixels;
//                                         missing arguments never raise
//   RayFromScreenPoint (camera, point)    the live camera's screen ray, else
//                                         origin (x, y, -100), direction
//                                         (0, 0, 1)
//   ScreenPointToWorldPointOnRectanglePlane (rect, point, camera, out world)
//   ScreenPointToLocalPointInRectangle (rect, point, camera, out local)
//                                         the ray met with the rectangle's
//                                         plane in front of its origin; the
//                                         outputs stay zero on a miss; a null
//                                         rect raises NullReferenceException
//   MirrorLayoutOnAxis (rect, axis, keepPositioning, recursive)
//   SwapLayoutAxes (rect, keepPositioning, recursive)
//                                         children (exactly RectTransform,
//                                         alive) first and always with their
//                                         positions
//   SwapComponents (v)                    (v.y, v.x)
#pragma once

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct Canvas;

struct RectTransformUtility : ManagedObject
{
    static Bool RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* camera);
    static Vector2 PixelAdjustPoint(Vector2 point, Transform* element, Canvas* canvas);
    static Rect PixelAdjustRect(RectTransform* rect, Canvas* canvas);
    static Ray RayFromScreenPoint(Camera* camera, Vector2 screenPoint);
    static Bool ScreenPointToWorldPointOnRectanglePlane(RectTransform* rect, Vector2 screenPoint, Camera* camera,
                                                        Vector3& worldPoint);
    static Bool ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* camera,
                                                   Vector2& localPoint);
    static void MirrorLayoutOnAxis(RectTransform* rect, RectAxis axis, Bool keepPositioning, Bool recursive);
    static void SwapLayoutAxes(RectTransform* rect, Bool keepPositioning, Bool recursive);
    static Vector2 SwapComponents(Vector2 v);

    // --- Internal calls ---

    static Bool INTERNAL_CALL_RectangleContainsScreenPoint(RectTransform* rect, Vector2& screenPoint, Camera* camera);
    static void INTERNAL_CALL_PixelAdjustPoint(Vector2& point, Transform* element, Canvas* canvas, Vector2& value);
    static void INTERNAL_CALL_PixelAdjustRect(RectTransform* rect, Canvas* canvas, Rect& value);
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RectTransformUtility);

namespace quarnapi
{
// The texts of the corner-array errors.
extern const char* const kLocalCornersArrayError;
extern const char* const kWorldCornersArrayError;
// Adds RectAxis, RectEdge, the driven-properties handler and
// RectTransformUtility (RectTransform itself is a core class).
void AddRectTransformClasses(mr::AssemblyBuilder& assembly);
}
