// The engine side of the scripts' rect-transform utility: whether a screen
// point falls inside a rect transform as a camera (or the overlay) sees it,
// and the snapping of a point or of a rect transform's rectangle to whole
// pixels of a canvas. Stateless; null arguments are answered, never
// refused. Main thread only.
#pragma once

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Transform/RectTransform.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;

namespace RectTransformUtility
{
// With a camera: its ray through the point meets the rectangle's world
// triangle (c0, c1, c2) or (c0, c2, c3), corners in the order (xMin, yMin),
// (xMin, yMax), (xMax, yMax), (xMax, yMin). Without one the overlay rule:
// the point lies in the corners' xy polygon by the even-odd rule, a point on
// an edge counting as inside. False without a rect transform.
bool RectangleContainsScreenPoint(RectTransform* rectTransform, const Vector2f& screenPoint, Camera* camera);

// The point in the element's space moved so that it lands on a whole pixel
// of the canvas. Unchanged without element or canvas, on a world canvas, at
// scale factor 0 or when the canvas has no rect transform.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas);

// The rect transform's rectangle with its edge midpoints snapped as points;
// the zero rectangle without a rect transform, the rectangle itself where
// PixelAdjustPoint leaves a point unchanged.
Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);

// The correction, in the element's space, that puts every ancestor's local
// x and y (from the element's parent up to, not including, stop) on a whole
// pixel at scale s: the sum of floor(p s + 0.4999) - p s, divided by s.
Vector3f PixelSnapOffset(const Transform& element, const Transform* stop, float scale);

// 0 when p lies inside the quadrilateral by the even-odd rule, else the
// distance to its nearest edge (all in the xy plane).
float PointDistanceToQuad(const Vector3f& q0, const Vector3f& q1, const Vector3f& q2, const Vector3f& q3,
                          const Vector2f& p);
}  // namespace RectTransformUtility
}  // namespace UI
