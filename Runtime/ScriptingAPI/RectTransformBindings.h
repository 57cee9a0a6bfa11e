// Native bodies of the internal calls of QuarnEngine.RectTransform and
// QuarnEngine.RectTransformUtility. Values cross by pointer: Vector2 as two
// floats, Rect as x, y, width, height.
//
//   INTERNAL_get_rect (out)               the rectangle in the transform's own
//                                         space, brought up to date first
//   INTERNAL_get_/INTERNAL_set_ anchorMin, anchorMax, anchoredPosition,
//   sizeDelta, pivot                      the stored value; the setter's
//                                         native tolerance leaves a nearly
//                                         equal value alone, another is stored
//                                         and re-laid out with messages
//
// The rect transform's calls require their target (a null or destroyed one
// raises NullReferenceException with an empty message, BindingSupport.h).
// The utility's three calls take every object as optional and never raise
// (Runtime/UI/RectTransformUtility.h says what a missing one gives):
//
//   INTERNAL_CALL_RectangleContainsScreenPoint (rect, point, camera)
//   INTERNAL_CALL_PixelAdjustPoint (point, element, canvas, out)
//   INTERNAL_CALL_PixelAdjustRect (rect, canvas, out)
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Transform/RectTransform.h"

void RectTransformGetRect(ManagedObject* self, Rectf* out);
void RectTransformGetAnchorMin(ManagedObject* self, Vector2f* out);
void RectTransformGetAnchorMax(ManagedObject* self, Vector2f* out);
void RectTransformGetAnchoredPosition(ManagedObject* self, Vector2f* out);
void RectTransformGetSizeDelta(ManagedObject* self, Vector2f* out);
void RectTransformGetPivot(ManagedObject* self, Vector2f* out);
void RectTransformSetAnchorMin(ManagedObject* self, const Vector2f* value);
void RectTransformSetAnchorMax(ManagedObject* self, const Vector2f* value);
void RectTransformSetAnchoredPosition(ManagedObject* self, const Vector2f* value);
void RectTransformSetSizeDelta(ManagedObject* self, const Vector2f* value);
void RectTransformSetPivot(ManagedObject* self, const Vector2f* value);

Bool RectTransformUtilityRectangleContainsScreenPoint(ManagedObject* rect, const Vector2f* screenPoint,
                                                      ManagedObject* camera);
void RectTransformUtilityPixelAdjustPoint(const Vector2f* point, ManagedObject* element, ManagedObject* canvas,
                                          Vector2f* out);
void RectTransformUtilityPixelAdjustRect(ManagedObject* rect, ManagedObject* canvas, Rectf* out);
