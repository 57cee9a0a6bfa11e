// Rectangular clipping without the stencil buffer.
//
//   IRectClippable    what a rect mask clips (the maskable graphics): its
//                     game object, RefreshClipping (find its rect mask
//                     again), its rect transform, Cull (clip rectangle,
//                     valid) and SetClipRect (rectangle, valid)
//   CanvasRectMapper  a rect transform's rectangle in a canvas's local space
//                     (its world corners brought into the canvas's
//                     transform; the zero rectangle without a canvas)
//   RectMask2D        works out once a frame, in the clipping pass between
//                     the layout and graphic passes (RectClipperRegistry.h),
//                     its clip rectangle in its outermost canvas's space: the
//                     intersection with every enclosing rect mask (its clip
//                     chain, itself included). A rectangle different in any
//                     component, or any pass once a target was added or
//                     removed, is sent to every target; then each target
//                     culls itself against it. Removing a target turns its
//                     clipping off at once. Enabled it registers with the
//                     clipper registry and tells the clippable elements below
//                     it (on other objects) to find their rect mask again;
//                     disabled it forgets its targets and chain, unregisters
//                     and tells them again. As a raycast filter it refuses
//                     points outside its rectangle while enabled.
//
// Main thread only, inside the frame's rebuild.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "UI/EventSystem/UIComponent.h"
#include "UI/Graphics/IndexedUniqueList.h"

namespace QuarnEngine
{
struct Canvas;
}

namespace QuarnEngine::UI
{
struct IRectClippable : ManagedObject {};
struct IRectClippableVTable
{
    GameObject* (*get_gameObject)(ManagedObject* self);
    void (*RefreshClipping)(ManagedObject* self);
    RectTransform* (*get_rectTransform)(ManagedObject* self);
    void (*Cull)(ManagedObject* self, Rect clipRect, ::Bool validRect);
    void (*SetClipRect)(ManagedObject* self, Rect rect, ::Bool valid);
};
// The object's table, null when its class implements none.
const IRectClippableVTable* RectClippableOf(ManagedObject* object);

struct CanvasRectMapper : ManagedObject
{
    ManagedArrayOf<Vector3>* worldCorners;
    ManagedArrayOf<Vector3>* canvasCorners;

    static CanvasRectMapper* New();
    Rect ComputeCanvasRect(RectTransform* rect, Canvas* canvas);
};

typedef IndexedUniqueList<IRectClippable*> ClippableList;

struct RectMask2D : UIComponent
{
    CanvasRectMapper* mapper;
    RectTransform* cachedRectTransform;
    ClippableList* clipTargets;
    ::Bool clipChainDirty;
    System::Collections::Generic::List<RectMask2D*>* clipChain;
    Rect lastClipRect;
    ::Bool lastClipRectValid;
    ::Bool forceReclip;

    static void Construct(ManagedObject* self);

    RectTransform* GetRectTransform();
    Rect GetClipRectInCanvas();
    void ApplyClipping();
    void AddClipTarget(IRectClippable* target);
    void RemoveClipTarget(IRectClippable* target);
    ::Bool IsLocationValid(Vector2 screenPoint, Camera* eventCamera);

    static void OnEnableHook(UIComponent* self);
    static void OnDisableHook(UIComponent* self);
    static void OnChainChangedHook(UIComponent* self);
};

typedef System::Collections::Generic::List<RectMask2D*> RectMaskList;
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::IRectClippable);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::CanvasRectMapper);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::RectMask2D);

namespace QuarnEngine::UI
{
void AddRectMaskClasses(mr::AssemblyBuilder& assembly);
}
