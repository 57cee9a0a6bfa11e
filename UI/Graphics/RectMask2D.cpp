/*
 * Computes a mask's clip rectangle and hands it to the elements it clips. The hooks and the target
 * calls mostly just set flags; the work waits for ApplyClipping, which the registry reaches
 * through kRectMaskClipperTable. There a dirty chain is collected again, the rectangles of its
 * masks are intersected, and the result goes to the targets through their interface table.
 * Enabling and disabling put the mask into the registry and take it out, each time telling
 * MaskHierarchy afterwards.
 */
#include "UI/Graphics/RectMask2D.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/Graphics/Mask.h"
#include "UI/Graphics/RecyclingPool.h"
#include "UI/Graphics/RectClipperRegistry.h"

namespace QuarnEngine::UI
{
namespace
{
// Compares exactly, with no tolerance, so even the smallest movement counts as a new rectangle.
bool SameClipRect(const Rect& a, const Rect& b)
{
    return a.GetX() == b.GetX() && a.GetY() == b.GetY() && a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

// RectMask2D does not derive from IRectClipper in C++; the interface is attached only in the
// managed type definition. The cast therefore goes through their common base, and registering and
// unregistering both use it, so the registry sees the same pointer.
IRectClipper* AsClipper(RectMask2D* mask)
{
    return static_cast<IRectClipper*>(static_cast<ManagedObject*>(mask));
}

void RectMaskApplyEntry(ManagedObject* self)
{
    static_cast<RectMask2D*>(self)->ApplyClipping();
}
const IRectClipperVTable kRectMaskClipperTable = {&RectMaskApplyEntry};

::Bool RectMaskLocationEntry(ManagedObject* self, Vector2 screenPoint, Camera* eventCamera)
{
    return static_cast<RectMask2D*>(self)->IsLocationValid(screenPoint, eventCamera);
}
const IRaycastLocationFilterVTable kRectMaskFilterTable = {&RectMaskLocationEntry};

// Starts as a copy of the base table, so every slot not replaced here keeps the base behaviour.
// Parent and canvas changes share one hook because both only make the chain stale.
const UIComponentVTable kRectMaskTable = [] {
    UIComponentVTable table = kUIComponentTable;
    table.OnEnable = &RectMask2D::OnEnableHook;
    table.OnDisable = &RectMask2D::OnDisableHook;
    table.OnTransformParentChanged = &RectMask2D::OnChainChangedHook;
    table.OnCanvasHierarchyChanged = &RectMask2D::OnChainChangedHook;
    return table;
}();
}  // namespace

const IRectClippableVTable* RectClippableOf(ManagedObject* object)
{
    if (object == nullptr)
        return nullptr;
    return static_cast<const IRectClippableVTable*>(mr::ClassGetInterfaceTable(object->klass, mr::ClassOf<IRectClippable>()));
}

// --- CanvasRectMapper ---

CanvasRectMapper* CanvasRectMapper::New()
{
    CanvasRectMapper* mapper = mr::New<CanvasRectMapper>();
    // One slot per corner. Both arrays are made once and overwritten by every ComputeCanvasRect,
    // so a computation allocates no arrays of its own.
    mapper->worldCorners = static_cast<ManagedArrayOf<Vector3>*>(mr::ArrayNew(mr::ClassOf<Vector3>(), 4));
    mapper->canvasCorners = static_cast<ManagedArrayOf<Vector3>*>(mr::ArrayNew(mr::ClassOf<Vector3>(), 4));
    return mapper;
}

// Builds the rectangle from corners 0 and 2, which lie on a diagonal. Corners at (-50, -20) and
// (50, 30) in canvas space give (-50, -20, 100, 50). If the rect is turned so that corner 2 lies
// left of or below corner 0, a size comes out negative, and IntersectRects then yields the zero
// rectangle.
Rect CanvasRectMapper::ComputeCanvasRect(RectTransform* rect, Canvas* canvas)
{
    // The canvas is tested before the rect is touched, so a null rect raises only when there is a
    // canvas.
    if (!Object::op_Implicit(canvas).IsTrue())
        return Rect(0.0f, 0.0f, 0.0f, 0.0f);
    mr::CheckNull(rect)->FillWorldCornerPoints(worldCorners);
    Transform* canvasTransform = canvas->get_transform();
    for (int32_t i = 0; i < 4; ++i)
        canvasCorners->Set(i, canvasTransform->InverseTransformPoint(worldCorners->Get(i)));
    const Vector3 c0 = canvasCorners->Get(0);
    const Vector3 c2 = canvasCorners->Get(2);
    return Rect(c0.x, c0.y, c2.x - c0.x, c2.y - c0.y);
}

// --- RectMask2D ---

void RectMask2D::Construct(ManagedObject* self)
{
    // ApplyClipping and the hooks use these three objects without a null check, so they must exist
    // before any of them runs.
    RectMask2D* mask = static_cast<RectMask2D*>(self);
    mask->mapper = CanvasRectMapper::New();
    mask->clipTargets = ClippableList::New();
    mask->clipChain = mr::New<RectMaskList>();
}

RectTransform* RectMask2D::GetRectTransform()
{
    if (cachedRectTransform == nullptr)
        cachedRectTransform = GetComponent<RectTransform>();
    return cachedRectTransform;
}

// Every mask in a chain measures itself this way, in the space of the last canvas found above it.
// Without a canvas the mapper answers the zero rectangle, which makes the whole chain's result
// invalid.
Rect RectMask2D::GetClipRectInCanvas()
{
    System::Collections::Generic::List<Canvas*>* canvases = ListRecycler<Canvas*>::Take();
    get_gameObject()->FindComponentsInParent<Canvas>(::Bool::From(false), canvases);
    // Read before the list is given back, because giving it back empties it.
    Canvas* canvas = canvases->size > 0 ? canvases->items->Data()[canvases->size - 1] : nullptr;
    ListRecycler<Canvas*>::Give(canvases);
    return mapper->ComputeCanvasRect(GetRectTransform(), canvas);
}

void RectMask2D::ApplyClipping()
{
    if (clipChainDirty.IsTrue())
    {
        MaskHierarchy::CollectClippingRectMasks(this, clipChain);
        // Cleared only after the chain has been collected, so if collecting raises, the next pass
        // tries again.
        clipChainDirty = ::Bool::From(false);
    }
    ::Bool valid = ::Bool::From(false);
    const Rect rect = RectClipMath::IntersectMaskRects(clipChain, valid);
    // Validity needs no comparison of its own: an invalid result is the zero rectangle, which a
    // valid one never equals. forceReclip sends even an equal rectangle, so a target added while
    // the mask stands still receives it.
    if (!SameClipRect(rect, lastClipRect) || forceReclip.IsTrue())
    {
        for (int32_t i = 0; i < clipTargets->get_Count(); ++i)
        {
            IRectClippable* target = clipTargets->At(i);
            RectClippableOf(target)->SetClipRect(target, rect, valid);
        }
        lastClipRect = rect;
        lastClipRectValid = valid;
    }
    // Culling runs on every pass, even when the rectangle is unchanged, because a target may have
    // moved relative to it.
    for (int32_t i = 0; i < clipTargets->get_Count(); ++i)
    {
        IRectClippable* target = clipTargets->At(i);
        RectClippableOf(target)->Cull(target, lastClipRect, lastClipRectValid);
    }
}

void RectMask2D::AddClipTarget(IRectClippable* target)
{
    if (target == nullptr)
        return;
    clipChainDirty = ::Bool::From(true);
    clipTargets->AddUnique(target);
    forceReclip = ::Bool::From(true);
}

void RectMask2D::RemoveClipTarget(IRectClippable* target)
{
    if (target == nullptr)
        return;
    clipChainDirty = ::Bool::From(true);
    // The target is told directly, since once it is off the list no later pass reaches it.
    RectClippableOf(target)->SetClipRect(target, Rect(0.0f, 0.0f, 0.0f, 0.0f), ::Bool::From(false));
    clipTargets->Remove(target);
    forceReclip = ::Bool::From(true);
}

::Bool RectMask2D::IsLocationValid(Vector2 screenPoint, Camera* eventCamera)
{
    // A mask that is not active and enabled accepts every point, so it blocks no raycast.
    if (!get_isActiveAndEnabled().IsTrue())
        return ::Bool::From(true);
    return RectTransformUtility::RectangleContainsScreenPoint(GetRectTransform(), screenPoint, eventCamera);
}

void RectMask2D::OnEnableHook(UIComponent* self)
{
    RectMask2D* mask = static_cast<RectMask2D*>(self);
    mask->clipChainDirty = ::Bool::From(true);
    RectClipperRegistry::Register(AsClipper(mask));
    MaskHierarchy::NotifyRectMaskChange(mask);
}

void RectMask2D::OnDisableHook(UIComponent* self)
{
    RectMask2D* mask = static_cast<RectMask2D*>(self);
    // Targets and chain are emptied before the elements below are told to look for a mask again.
    // They are not sent an invalid rectangle from here.
    mask->clipTargets->Clear();
    mask->clipChain->Clear();
    RectClipperRegistry::Unregister(AsClipper(mask));
    MaskHierarchy::NotifyRectMaskChange(mask);
}

void RectMask2D::OnChainChangedHook(UIComponent* self)
{
    // Only marks the chain, so several hierarchy changes before the next pass cost a single
    // collection.
    static_cast<RectMask2D*>(self)->clipChainDirty = ::Bool::From(true);
}

void AddRectMaskClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<IRectClippable>();
    AddIndexedUniqueListClasses<IRectClippable*>(assembly);
    assembly.Add<CanvasRectMapper>();
    assembly.Add<RectMaskList>();
    assembly.Add<RectMask2D>();
    AddListRecyclerClasses<RectMask2D*>(assembly);
}

const IRectClipperVTable* RectMaskClipperTable()
{
    // The table is a constant with static lifetime, so the pointer stays good for as long as the
    // program runs.
    return &kRectMaskClipperTable;
}
const IRaycastLocationFilterVTable* RectMaskFilterTable()
{
    return &kRectMaskFilterTable;
}
const UIComponentVTable* RectMaskTable()
{
    return &kRectMaskTable;
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::IRectClippable)
{
    typedef QuarnEngine::UI::IRectClippableVTable V;
    builder.Name("QuarnEngine.UI", "IRectClippable").Interface().Attributes(kTypeAttrPublic);
    // The slots are named in the order of the members of IRectClippableVTable.
    builder.Virtual("get_gameObject", &V::get_gameObject).Virtual("RefreshClipping", &V::RefreshClipping);
    builder.Virtual("get_rectTransform", &V::get_rectTransform).Virtual("Cull", &V::Cull);
    builder.Virtual("SetClipRect", &V::SetClipRect);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::CanvasRectMapper)
{
    typedef QuarnEngine::UI::CanvasRectMapper M;
    builder.Name("QuarnEngine.UI", "CanvasRectMapper").Attributes(kTypeAttrPublic);
    builder.Field("worldCorners", &M::worldCorners).Field("canvasCorners", &M::canvasCorners);
    builder.Method("ComputeCanvasRect", &M::ComputeCanvasRect);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::RectMask2D)
{
    typedef QuarnEngine::UI::RectMask2D R;
    builder.Name("QuarnEngine.UI", "RectMask2D").Base<QuarnEngine::UI::UIComponent>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("UI/Rect Mask 2D", 13);
    builder.VTable(QuarnEngine::UI::RectMaskTable());
    builder.Constructor(&R::Construct);
    builder.Implements<QuarnEngine::UI::IRectClipper>(QuarnEngine::UI::RectMaskClipperTable());
    builder.Implements<QuarnEngine::IRaycastLocationFilter>(QuarnEngine::UI::RectMaskFilterTable());
    builder.Field("mapper", &R::mapper).Field("cachedRectTransform", &R::cachedRectTransform);
    builder.Field("clipTargets", &R::clipTargets).Field("clipChainDirty", &R::clipChainDirty);
    builder.Field("clipChain", &R::clipChain).Field("lastClipRect", &R::lastClipRect);
    builder.Field("lastClipRectValid", &R::lastClipRectValid).Field("forceReclip", &R::forceReclip);
    builder.Method("GetRectTransform", &R::GetRectTransform).Method("GetClipRectInCanvas", &R::GetClipRectInCanvas);
    builder.Method("ApplyClipping", &R::ApplyClipping).Method("AddClipTarget", &R::AddClipTarget);
    builder.Method("RemoveClipTarget", &R::RemoveClipTarget).Method("IsLocationValid", &R::IsLocationValid);
}
