/*
 * Answers hit tests and pixel snapping for rect transforms, keeping no state between calls. A hit
 * test takes the rectangle's corners to world space, then either intersects a camera ray with two
 * triangles or measures the point against the corners' polygon. Snapping first fills a SnapSpace,
 * whose failure hands the input back unchanged. It then adds the ancestors' correction, and only
 * after that rounds in the canvas's space and maps back to the element's.
 */
#include "Runtime/UI/RectTransformUtility.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"

namespace UI
{
namespace RectTransformUtility
{
namespace
{
// The rectangle's corners in the order (xMin, yMin), (xMin, yMax),
// (xMax, yMax), (xMax, yMin), taken to world space.
void WorldCorners(RectTransform& rectTransform, Vector3f (&corners)[4])
{
    const Rectf r = rectTransform.GetRect();
    // Neighbouring entries share an edge and 0 and 2 are opposite; the polygon walk and the split
    // into two triangles both depend on this order.
    const Vector3f local[4] = {Vector3f(r.x, r.y, 0.0f), Vector3f(r.x, r.y + r.height, 0.0f),
                               Vector3f(r.x + r.width, r.y + r.height, 0.0f), Vector3f(r.x + r.width, r.y, 0.0f)};
    for (int i = 0; i < 4; ++i)
        corners[i] = rectTransform.TransformPoint(local[i]);
}

float PointSegmentDistance(const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = b - a;
    const float lengthSquared = SqrMagnitude(d);
    // A segment of no length would divide by zero below; a quad collapsed to one point gets here.
    if (lengthSquared == 0.0f)
        return Magnitude(p - a);
    // t is where p projects onto the segment, 0 at a and 1 at b. For a (4, 2), b (4, 0) and p (7,
    // 6), t is -8 / 4 = -2, so the distance is taken to a: 5.
    const float t = Dot(p - a, d) / lengthSquared;
    if (t < 0.0f)
        return Magnitude(p - a);
    if (t > 1.0f)
        return Magnitude(p - b);
    return Magnitude(p - (a + d * t));
}

// The canvas's rect transform, or null.
RectTransform* CanvasRectTransform(Canvas& canvas)
{
    GameObject* gameObject = canvas.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    // The type is checked before the downcast, so a canvas on a plain transform gives null and its
    // points stay unsnapped.
    return transform != nullptr && IsRectTransform(*transform) ? static_cast<RectTransform*>(transform) : nullptr;
}

// m applied to (v, 1) with the divide by w; false (and zeros) when |w| is
// 1e-7 or less.
bool ProjectPoint(const Matrix4x4f& m, const Vector3f& v, Vector3f& out)
{
    const Vector4f r = m.MultiplyVector4(Vector4f(v, 1.0f));
    if (std::fabs(r.w) <= 1e-7f)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    out = Vector3f(r.x / r.w, r.y / r.w, r.z / r.w);
    return true;
}

// What snapping needs of the canvas: the element-to-canvas matrix and its
// inverse, the canvas rectangle's origin and the scale. False when a point
// stays as it is.
struct SnapSpace
{
    Matrix4x4f toCanvas;
    Matrix4x4f fromCanvas;
    Vector2f origin;
    float scale;
    // Where the walk over the element's ancestors stops.
    RectTransform* canvasRect;
};

bool PrepareSnapSpace(Transform& element, Canvas* canvas, SnapSpace& out)
{
    if (canvas == nullptr || canvas->GetEffectiveRenderMode() == kRenderModeWorldPlane)
        return false;
    out.scale = canvas->GetScaleFactor();
    // Both PixelSnapOffset and SnapInCanvas divide by the scale.
    if (out.scale == 0.0f)
        return false;
    out.canvasRect = CanvasRectTransform(*canvas);
    if (out.canvasRect == nullptr)
        return false;
    out.toCanvas = out.canvasRect->GetWorldToLocalMatrix() * element.GetLocalToWorldMatrix();
    InvertMatrix4x4Full(out.toCanvas, out.fromCanvas);
    const Rectf& r = out.canvasRect->GetRect();
    out.origin = Vector2f(r.x, r.y);
    return true;
}

// Steps 4 to 6 of the point snap: into the canvas's space, onto the pixel
// grid from the canvas rectangle's origin, and back.
Vector2f SnapInCanvas(const SnapSpace& space, const Vector3f& v)
{
    Vector3f q;
    ProjectPoint(space.toCanvas, v, q);
    const float s = space.scale;
    // With scale 2, origin -160 and q.x 10.3: floor(20.6 + 160 + 0.5) is 181, and (-160 + 181) / 2
    // gives 10.5. q.z is kept as projected for the way back.
    q.x = (space.origin.x + std::floor(s * q.x - space.origin.x + 0.5f)) / s;
    q.y = (space.origin.y + std::floor(s * q.y - space.origin.y + 0.5f)) / s;
    Vector3f back;
    ProjectPoint(space.fromCanvas, q, back);
    return Vector2f(back.x, back.y);
}
}  // namespace

float PointDistanceToQuad(const Vector3f& q0, const Vector3f& q1, const Vector3f& q2, const Vector3f& q3,
                          const Vector2f& p)
{
    const Vector3f q[5] = {q0, q1, q2, q3, q0};
    bool inside = false;
    for (int i = 1; i <= 4; ++i)
    {
        const Vector3f& a = q[i];
        const Vector3f& b = q[i - 1];
        // An edge counts only when its ends fall on different sides of p.y, so a horizontal edge
        // never reaches the division by b.y - a.y and a shared corner is not counted twice.
        if ((p.y < a.y) != (p.y < b.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    if (inside)
        return 0.0f;
    const Vector3f point(p.x, p.y, 0.0f);
    // The corners may carry any z; dropping it keeps the distance in the xy plane.
    auto flat = [](const Vector3f& v) { return Vector3f(v.x, v.y, 0.0f); };
    float nearest = PointSegmentDistance(point, flat(q0), flat(q1));
    nearest = std::fmin(nearest, PointSegmentDistance(point, flat(q1), flat(q2)));
    nearest = std::fmin(nearest, PointSegmentDistance(point, flat(q2), flat(q3)));
    return std::fmin(nearest, PointSegmentDistance(point, flat(q3), flat(q0)));
}

bool RectangleContainsScreenPoint(RectTransform* rectTransform, const Vector2f& screenPoint, Camera* camera)
{
    if (rectTransform == nullptr)
        return false;
    Vector3f c[4];
    WorldCorners(*rectTransform, c);
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(Vector3f(screenPoint.x, screenPoint.y, 0.0f));
        return IntersectRayTriangle(ray, c[0], c[1], c[2]) || IntersectRayTriangle(ray, c[0], c[2], c[3]);
    }
    // An inside point returns a literal 0, and a point on an edge that the crossing count misses
    // can still measure 0 from that edge.
    return PointDistanceToQuad(c[0], c[1], c[2], c[3], screenPoint) == 0.0f;
}

Vector3f PixelSnapOffset(const Transform& element, const Transform* stop, float scale)
{
    Vector3f sum(0.0f, 0.0f, 0.0f);
    // The element's own position is left out. A null stop, or one that is not an ancestor, lets
    // the walk run to the root.
    for (const Transform* u = element.GetParent(); u != nullptr && u != stop; u = u->GetParent())
    {
        const Vector3f p = u->GetLocalPosition();
        // Adding 0.4999 sends an exact half down: 3.5 at scale 1 becomes 3, a correction of -0.5.
        sum.x += std::floor(p.x * scale + 0.4999f) - p.x * scale;
        sum.y += std::floor(p.y * scale + 0.4999f) - p.y * scale;
    }
    return Vector3f(sum.x / scale, sum.y / scale, sum.z / scale);
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas)
{
    SnapSpace space;
    if (element == nullptr || !PrepareSnapSpace(*element, canvas, space))
        return point;
    const Vector3f o = PixelSnapOffset(*element, space.canvasRect, space.scale);
    return SnapInCanvas(space, Vector3f(point.x + o.x, point.y + o.y, o.z));
}

Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    if (rectTransform == nullptr)
        return Rectf{0.0f, 0.0f, 0.0f, 0.0f};
    const Rectf r = rectTransform->GetRect();
    SnapSpace space;
    if (!PrepareSnapSpace(*rectTransform, canvas, space))
        return r;
    const Vector3f o = PixelSnapOffset(*rectTransform, space.canvasRect, space.scale);
    const float w = r.width;
    const float h = r.height;
    // Each midpoint supplies one coordinate of the result, so opposite edges round independently
    // and the size can change. At scale 2, a width of 20.2 with edges at canvas x -9.8 and 10.4
    // snaps to -10 and 10.5, giving 20.5.
    const Vector2f left = SnapInCanvas(space, Vector3f(r.x + o.x, r.y + h / 2.0f + o.y, o.z));
    const Vector2f bottom = SnapInCanvas(space, Vector3f(r.x + w / 2.0f + o.x, r.y + o.y, o.z));
    const Vector2f right = SnapInCanvas(space, Vector3f(r.x + w + o.x, r.y + h / 2.0f + o.y, o.z));
    const Vector2f top = SnapInCanvas(space, Vector3f(r.x + w / 2.0f + o.x, r.y + h + o.y, o.z));
    return Rectf{left.x, bottom.y, right.x - left.x, top.y - bottom.y};
}
}  // namespace RectTransformUtility
}  // namespace UI
