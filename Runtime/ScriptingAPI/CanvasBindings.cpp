/*
 * Turns each script call on a canvas into one call on the native canvas, converting arguments and
 * results on the way. Instance calls first resolve the managed target through CanvasSelf, then
 * wrap any object or boolean result for the managed side; the two default material calls have no
 * target. No state is kept here, and the choice between root, sorting owner and the canvas itself
 * is left to the native class.
 */
#include "Runtime/ScriptingAPI/CanvasBindings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"
#include "Runtime/UI/Canvas.h"

using UI::Canvas;

namespace
{
// Gives a reference, so the callers need no null check of their own: a bad target raises before
// any of them touches the canvas.
Canvas& CanvasSelf(ManagedObject* self)
{
    return RequireNativeObject<Canvas>(self);
}
}  // namespace

int32_t CanvasGetRenderMode(ManagedObject* self)
{
    // Reads the effective mode, not the stored one, so the result can differ from the mode last
    // set.
    return CanvasSelf(self).GetEffectiveRenderMode();
}

void CanvasSetRenderMode(ManagedObject* self, int32_t mode)
{
    CanvasSelf(self).SetRenderMode(static_cast<UI::RenderMode>(mode));
}

Bool CanvasGetIsRootCanvas(ManagedObject* self)
{
    return BoolResult(CanvasSelf(self).IsRootCanvas());
}

ManagedObject* CanvasGetWorldCamera(ManagedObject* self)
{
    return ObjectResult(CanvasSelf(self).GetCamera());
}

void CanvasSetWorldCamera(ManagedObject* self, ManagedObject* camera)
{
    Canvas& canvas = CanvasSelf(self);
    Camera* native = OptionalNativeObject<Camera>(camera);
    // The canvas is handed the camera's instance ID, not a pointer; a missing camera becomes
    // kInstanceIDNone, which clears the setting.
    canvas.SetCamera(native != nullptr ? native->GetInstanceID() : kInstanceIDNone);
}

float CanvasGetScaleFactor(ManagedObject* self)
{
    return CanvasSelf(self).GetScaleFactor();
}

void CanvasSetScaleFactor(ManagedObject* self, float scale)
{
    CanvasSelf(self).SetScaleFactor(scale);
}

float CanvasGetReferencePixelsPerUnit(ManagedObject* self)
{
    return CanvasSelf(self).GetReferencePixelsPerUnit();
}

void CanvasSetReferencePixelsPerUnit(ManagedObject* self, float pixelsPerUnit)
{
    CanvasSelf(self).SetReferencePixelsPerUnit(pixelsPerUnit);
}

Bool CanvasGetPixelPerfect(ManagedObject* self)
{
    return BoolResult(CanvasSelf(self).IsPixelPerfect());
}

int32_t CanvasGetRenderOrder(ManagedObject* self)
{
    return CanvasSelf(self).GetRenderOrder();
}

Bool CanvasGetOverrideSorting(ManagedObject* self)
{
    return BoolResult(CanvasSelf(self).GetOverrideSorting());
}

void CanvasSetOverrideSorting(ManagedObject* self, Bool overrideSorting)
{
    CanvasSelf(self).SetOverrideSorting(BoolArgument(overrideSorting));
}

int32_t CanvasGetSortingOrder(ManagedObject* self)
{
    return CanvasSelf(self).GetSortingOrder();
}

void CanvasSetSortingOrder(ManagedObject* self, int32_t order)
{
    CanvasSelf(self).SetSortingOrder(order);
}

int32_t CanvasGetTargetDisplay(ManagedObject* self)
{
    return CanvasSelf(self).GetTargetDisplay();
}

int32_t CanvasGetSortingLayerID(ManagedObject* self)
{
    return CanvasSelf(self).GetSortingLayerID();
}

void CanvasSetSortingLayerID(ManagedObject* self, int32_t id)
{
    CanvasSelf(self).SetSortingLayerID(id);
}

void CanvasSetSortingLayerName(ManagedObject* self, ManagedString* name)
{
    Canvas& canvas = CanvasSelf(self);
    // Conversion and call share one expression, so a temporary string stays alive until the setter
    // returns.
    canvas.SetSortingLayerName(StringArgument(name).c_str());
}

ManagedObject* CanvasGetRootCanvas(ManagedObject* self)
{
    return ObjectResult(CanvasSelf(self).GetRootCanvas());
}

ManagedObject* CanvasGetDefaultCanvasMaterial()
{
    return ObjectResult(Canvas::GetDefaultCanvasMaterial());
}

ManagedObject* CanvasGetETC1SupportedCanvasMaterial()
{
    return ObjectResult(Canvas::GetETC1SupportedCanvasMaterial());
}
