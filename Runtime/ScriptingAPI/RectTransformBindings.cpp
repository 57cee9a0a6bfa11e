/*
 * Connects managed rect transform calls to native objects. The property calls resolve their target
 * through RectSelf and then read or write one value, while the utility calls resolve their objects
 * as optional and leave the missing cases to UI::RectTransformUtility. Vectors and rectangles
 * travel through caller-owned pointers, which are dereferenced without a null check and so must be
 * valid even where the objects may be missing.
 */
#include "Runtime/ScriptingAPI/RectTransformBindings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransformUtility.h"

namespace
{
// Shared by the property getters and setters, so they all fail the same way on a missing target.
RectTransform& RectSelf(ManagedObject* self)
{
    return RequireNativeObject<RectTransform>(self);
}
}  // namespace

// The target is resolved before the assignment, so a raised exception leaves out unwritten; the
// other getters follow the same order.
void RectTransformGetRect(ManagedObject* self, Rectf* out)
{
    *out = RectSelf(self).GetRect();
}

void RectTransformGetAnchorMin(ManagedObject* self, Vector2f* out)
{
    *out = RectSelf(self).GetAnchorMin();
}

void RectTransformGetAnchorMax(ManagedObject* self, Vector2f* out)
{
    *out = RectSelf(self).GetAnchorMax();
}

void RectTransformGetAnchoredPosition(ManagedObject* self, Vector2f* out)
{
    *out = RectSelf(self).GetAnchoredPosition();
}

void RectTransformGetSizeDelta(ManagedObject* self, Vector2f* out)
{
    *out = RectSelf(self).GetSizeDelta();
}

void RectTransformGetPivot(ManagedObject* self, Vector2f* out)
{
    *out = RectSelf(self).GetPivot();
}

// The target is resolved before value is read, here and in the other setters, so a missing target
// raises before any change is made.
void RectTransformSetAnchorMin(ManagedObject* self, const Vector2f* value)
{
    RectSelf(self).SetAnchorMin(*value);
}

void RectTransformSetAnchorMax(ManagedObject* self, const Vector2f* value)
{
    RectSelf(self).SetAnchorMax(*value);
}

void RectTransformSetAnchoredPosition(ManagedObject* self, const Vector2f* value)
{
    RectSelf(self).SetAnchoredPosition(*value);
}

void RectTransformSetSizeDelta(ManagedObject* self, const Vector2f* value)
{
    RectSelf(self).SetSizeDelta(*value);
}

void RectTransformSetPivot(ManagedObject* self, const Vector2f* value)
{
    RectSelf(self).SetPivot(*value);
}

// Both rect and camera may be missing, but screenPoint is read here before the utility runs and
// must point to a vector.
Bool RectTransformUtilityRectangleContainsScreenPoint(ManagedObject* rect, const Vector2f* screenPoint,
                                                      ManagedObject* camera)
{
    return BoolResult(UI::RectTransformUtility::RectangleContainsScreenPoint(
        OptionalNativeObject<RectTransform>(rect), *screenPoint, OptionalNativeObject<Camera>(camera)));
}

// The element is looked up as a Transform, not a RectTransform, so the base type is enough here.
// The result is complete before it is stored, so out may be the same vector as point.
void RectTransformUtilityPixelAdjustPoint(const Vector2f* point, ManagedObject* element, ManagedObject* canvas,
                                          Vector2f* out)
{
    *out = UI::RectTransformUtility::PixelAdjustPoint(*point, OptionalNativeObject<Transform>(element),
                                                      OptionalNativeObject<UI::Canvas>(canvas));
}

// Unlike the point version, this one needs a RectTransform, since it works on a rectangle.
void RectTransformUtilityPixelAdjustRect(ManagedObject* rect, ManagedObject* canvas, Rectf* out)
{
    *out = UI::RectTransformUtility::PixelAdjustRect(OptionalNativeObject<RectTransform>(rect),
                                                     OptionalNativeObject<UI::Canvas>(canvas));
}
