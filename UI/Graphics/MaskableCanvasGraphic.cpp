/*
 * Implements a graphic that draws through stencil masks and is clipped and culled by rect masks,
 * and registers it with the managed runtime. Interface calls and lifecycle hooks arrive through
 * function tables; the interface entries go on through the class's own table, so derived overrides
 * are reached. The hooks raise stencilDirty, look up the clip parent again and mark the material;
 * the next material rebuild consumes the flag and recounts the depth. Culling runs separately,
 * from the rect mask's calls through to the renderer's flag and the event.
 */
#include "UI/Graphics/MaskableCanvasGraphic.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "UI/Graphics/StencilMaterialCache.h"

namespace QuarnEngine::UI
{
namespace
{
// A plain null test would still accept a managed object whose native side has been destroyed; this
// conversion reports such an object as not live.
bool MaskableLive(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

// An unchecked downcast: self must be an instance of this class or of one derived from it.
MaskableCanvasGraphic* MaskableSelf(ManagedObject* self)
{
    return static_cast<MaskableCanvasGraphic*>(self);
}

// Presence alone counts here; the Mask's enabled state is not looked at.
bool HasOwnMask(MaskableCanvasGraphic* graphic)
{
    return MaskableLive(graphic->GetComponent<Mask>());
}

// The rectangle with a non-negative width and height.
Rect NormalisedClipRect(Rect r)
{
    float x = r.GetX();
    float y = r.GetY();
    float w = r.GetWidth();
    float h = r.GetHeight();
    if (w < 0.0f)
    {
        // The origin moves before the width changes sign. With x 10 and w -4 this gives x 6 and
        // width 4; negating first would move x to 14.
        x += w;
        w = -w;
    }
    if (h < 0.0f)
    {
        y += h;
        h = -h;
    }
    return Rect(x, y, w, h);
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: with a
// spanning x 0 to 100 and b starting at 100, 100 < 100 fails.
bool ClipRectsOverlap(Rect a, Rect b)
{
    a = NormalisedClipRect(a);
    b = NormalisedClipRect(b);
    return b.GetX() + b.GetWidth() > a.GetX() && b.GetX() < a.GetX() + a.GetWidth() &&
           b.GetY() + b.GetHeight() > a.GetY() && b.GetY() < a.GetY() + a.GetHeight();
}

// --- The interfaces' entries, through the class's table ---

Material* ModifierEntry(ManagedObject* self, Material* baseMaterial)
{
    // Calling ModifyRenderMaterialBase here would bypass a derived class's override whenever the
    // call comes through the interface.
    return MaskableSelf(self)->ModifyRenderMaterial(baseMaterial);
}
const IRenderMaterialModifierVTable kMaskableModifierTable = {&ModifierEntry};

GameObject* ClippableGameObject(ManagedObject* self)
{
    return MaskableSelf(self)->get_gameObject();
}
void ClippableRefresh(ManagedObject* self)
{
    MaskableSelf(self)->RefreshClipping();
}
RectTransform* ClippableRectTransform(ManagedObject* self)
{
    return MaskableSelf(self)->GetRectTransform();
}
void ClippableCull(ManagedObject* self, Rect clipRect, ::Bool validRect)
{
    MaskableSelf(self)->Cull(clipRect, validRect);
}
void ClippableSetClipRect(ManagedObject* self, Rect rect, ::Bool valid)
{
    MaskableSelf(self)->SetClipRect(rect, valid);
}
// The entries are matched by position. ClippableCull and ClippableSetClipRect have the same
// signature, so swapping them would still compile.
const IRectClippableVTable kClippableTable = {&ClippableGameObject, &ClippableRefresh, &ClippableRectTransform,
                                              &ClippableCull, &ClippableSetClipRect};

void MaskableRefresh(ManagedObject* self)
{
    MaskableSelf(self)->RefreshMasking();
}
const IStencilMaskableVTable kMaskableTable = {&MaskableRefresh};

// Fills the slot that MakeTable's zeroed table would otherwise leave as a null function pointer.
void NoParentMaskNotification(MaskableCanvasGraphic*) {}

// The interface is implemented through a runtime table, not C++ inheritance, so the pointer has to
// pass through ManagedObject. It still denotes the same object.
IRectClippable* AsClippable(MaskableCanvasGraphic* graphic)
{
    return static_cast<IRectClippable*>(static_cast<ManagedObject*>(graphic));
}

void ConstructMaskable(ManagedObject* self)
{
    MaskableCanvasGraphic::Construct(self);
}
}  // namespace

void CullStateChangedEvent::ConstructEvent(ManagedObject* self)
{
    static_cast<CullStateChangedEvent*>(self)->Construct();
}

MaskableCanvasGraphicVTable MaskableCanvasGraphic::MakeTable()
{
    MaskableCanvasGraphicVTable table = {};
    // Copies only the base part of the table. It must come before the assignments below, since it
    // would overwrite the lifecycle overrides if it ran after them.
    static_cast<CanvasGraphicVTable&>(table) = kCanvasGraphicTable;
    table.OnEnable = &OnEnableMaskable;
    table.OnDisable = &OnDisableMaskable;
    table.OnTransformParentChanged = &OnTransformParentChangedMaskable;
    table.OnCanvasHierarchyChanged = &OnCanvasHierarchyChangedMaskable;
    table.ModifyRenderMaterial = &ModifyRenderMaterialBase;
    table.Cull = &CullBase;
    table.SetClipRect = &SetClipRectBase;
    table.ParentMaskStateChanged = &NoParentMaskNotification;
    table.RefreshClipping = &RefreshClippingBase;
    table.RefreshMasking = &RefreshMaskingBase;
    return table;
}

const MaskableCanvasGraphicVTable kMaskableCanvasGraphicTable = MaskableCanvasGraphic::MakeTable();

void MaskableCanvasGraphic::Construct(ManagedObject* self)
{
    MaskableCanvasGraphic* graphic = MaskableSelf(self);
    graphic->stencilDirty = ::Bool::From(true);
    graphic->maskable = ::Bool::From(true);
    CullStateChangedEvent* event = mr::New<CullStateChangedEvent>();
    // The event is constructed before it is stored, so the field never exposes an unconstructed
    // one.
    CullStateChangedEvent::ConstructEvent(event);
    graphic->cullStateChanged = event;
    // One element for each corner of the rectangle. RectInRootCanvas overwrites this array on each
    // call instead of allocating a new one.
    graphic->corners = static_cast<ManagedArrayOf<Vector3>*>(mr::ArrayNew(mr::ClassOf<Vector3>(), 4));
    CanvasGraphic::Construct(self);
}

void MaskableCanvasGraphic::SetMaskable(::Bool value)
{
    if (maskable.IsTrue() == value.IsTrue())
        return;
    maskable = value;
    // Without the flag, the rebuild requested below would reuse the cached stencilDepth and ignore
    // the new value.
    stencilDirty = ::Bool::From(true);
    MarkMaterialDirty();
}

Material* MaskableCanvasGraphic::ModifyRenderMaterialBase(MaskableCanvasGraphic* self, Material* baseMaterial)
{
    if (self->stencilDirty.IsTrue())
    {
        Transform* own = self->get_transform();
        Transform* root = MaskHierarchy::FindSortingRootCanvas(own);
        self->stencilDepth = self->maskable.IsTrue() ? MaskHierarchy::StencilDepth(own, root) : 0;
        self->stencilDirty = ::Bool::From(false);
    }
    if (self->stencilDepth > 0 && !HasOwnMask(self))
    {
        // One bit for each mask above. At depth 2 the value is (1 << 2) - 1 = 3, so a pixel passes
        // only where both bits are set; a stencil value of 1, inside the outer mask alone, fails.
        const int32_t value = (1 << self->stencilDepth) - 1;
        Material* variant =
            StencilMaterialCache::Acquire(baseMaterial, value, kStencilKeep, kStencilCompareEqual, kColourMaskAll, value, 0);
        // Released after the acquisition on purpose: when both are the same variant, its count
        // goes from 1 to 2 and back to 1. The other order would drop it to 0 and discard a variant
        // about to be used again.
        StencilMaterialCache::Release(self->stencilMaterial);
        self->stencilMaterial = variant;
        return variant;
    }
    return baseMaterial;
}

// A renderer that has not moved returns before any corner is transformed, which keeps the pass
// cheap for still graphics. An invalid rectangle culls without computing the graphic's own.
void MaskableCanvasGraphic::CullBase(MaskableCanvasGraphic* self, Rect clipRect, ::Bool validRect)
{
    if (!mr::CheckNull(self->GetCanvasRenderer())->get_hasMoved().IsTrue())
        return;
    const bool cull = !validRect.IsTrue() || !ClipRectsOverlap(clipRect, self->RectInRootCanvas());
    self->UpdateCull(cull);
}

void MaskableCanvasGraphic::UpdateCull(bool cull)
{
    CanvasRenderer* renderer = mr::CheckNull(GetCanvasRenderer());
    // Must be read before set_cull; afterwards the two would agree and no change would be
    // reported.
    const bool changed = renderer->get_cull().IsTrue() != cull;
    renderer->set_cull(::Bool::From(cull));
    if (!changed)
        return;
    // The renderer already holds the new flag here, so listeners that query it see the state they
    // are told about.
    if (cullStateChanged != nullptr)
        cullStateChanged->Invoke(::Bool::From(cull));
    MarkGeometryDirty();
}

void MaskableCanvasGraphic::SetClipRectBase(MaskableCanvasGraphic* self, Rect rect, ::Bool valid)
{
    CanvasRenderer* renderer = mr::CheckNull(self->GetCanvasRenderer());
    if (valid.IsTrue())
        renderer->EnableRectClipping(rect);
    else
        renderer->DisableRectClipping();
}

void MaskableCanvasGraphic::RefreshClipParent()
{
    RectMask2D* newParent = nullptr;
    // A graphic that is inactive or not maskable keeps a null newParent, so the code below also
    // serves to unregister it.
    if (maskable.IsTrue() && IsActiveAndEnabled().IsTrue())
        newParent = MaskHierarchy::FindClippingRectMask(AsClippable(this));
    const bool newParentActive = newParent != nullptr && newParent->IsActiveAndEnabled().IsTrue();
    if (clipParent != nullptr && (newParent != clipParent || !newParentActive))
    {
        clipParent->RemoveClipTarget(AsClippable(this));
        // The old rect mask no longer tests this graphic, so a cull flag it had set would
        // otherwise keep the graphic hidden.
        UpdateCull(false);
    }
    // Runs even when the parent is unchanged, so AddClipTarget can be called again for a target
    // already registered.
    if (newParentActive)
        newParent->AddClipTarget(AsClippable(this));
    clipParent = newParent;
}

void MaskableCanvasGraphic::RefreshClippingBase(MaskableCanvasGraphic* self)
{
    self->RefreshClipParent();
}

void MaskableCanvasGraphic::RefreshMaskingBase(MaskableCanvasGraphic* self)
{
    self->stencilDirty = ::Bool::From(true);
    self->MarkMaterialDirty();
}

// Uses two opposite corners. A 40 x 40 graphic centred at (200, 0) has corners (180, -20) and
// (220, 20), giving Rect(180, -20, 40, 40); against a clip rectangle spanning x -50 to 50, 180 <
// 50 fails and it is culled. A half turn makes the differences negative, which NormalisedClipRect
// handles. Without a live canvas the result stays in world space.
Rect MaskableCanvasGraphic::RectInRootCanvas()
{
    mr::CheckNull(GetRectTransform())->FillWorldCornerPoints(corners);
    Canvas* canvas = GetCanvas();
    if (MaskableLive(canvas))
    {
        Transform* root = mr::CheckNull(canvas->get_rootCanvas())->get_transform();
        for (int32_t i = 0; i < 4; ++i)
            corners->Set(i, root->InverseTransformPoint(corners->Get(i)));
    }
    const Vector3 c0 = corners->Get(0);
    const Vector3 c2 = corners->Get(2);
    return Rect(c0.x, c0.y, c2.x - c0.x, c2.y - c0.y);
}

void MaskableCanvasGraphic::OnEnableMaskable(UIComponent* self)
{
    CanvasGraphic::OnEnableBase(self);
    MaskableCanvasGraphic* graphic = MaskableSelf(self);
    graphic->stencilDirty = ::Bool::From(true);
    graphic->RefreshClipParent();
    graphic->MarkMaterialDirty();
    // This object's Mask counts towards the depth of the graphics below it, so they must recount
    // when its graphic is enabled or disabled.
    if (HasOwnMask(graphic))
        MaskHierarchy::NotifyStencilChange(graphic);
}

void MaskableCanvasGraphic::OnDisableMaskable(UIComponent* self)
{
    CanvasGraphic::OnDisableBase(self);
    MaskableCanvasGraphic* graphic = MaskableSelf(self);
    graphic->stencilDirty = ::Bool::From(true);
    graphic->MarkMaterialDirty();
    graphic->RefreshClipParent();
    StencilMaterialCache::Release(graphic->stencilMaterial);
    // Variants are shared by count. A pointer kept here would be released a second time by the
    // next rebuild or disable, taking away another holder's count.
    graphic->stencilMaterial = nullptr;
    if (HasOwnMask(graphic))
        MaskHierarchy::NotifyStencilChange(graphic);
}

void MaskableCanvasGraphic::OnTransformParentChangedMaskable(UIComponent* self)
{
    CanvasGraphic::OnTransformParentChangedBase(self);
    MaskableCanvasGraphic* graphic = MaskableSelf(self);
    // An inactive graphic can skip this, because OnEnableMaskable does the same work when it is
    // enabled.
    if (!graphic->get_isActiveAndEnabled().IsTrue())
        return;
    graphic->stencilDirty = ::Bool::From(true);
    graphic->RefreshClipParent();
    graphic->MarkMaterialDirty();
}

void MaskableCanvasGraphic::OnCanvasHierarchyChangedMaskable(UIComponent* self)
{
    CanvasGraphic::OnCanvasHierarchyChangedBase(self);
    MaskableCanvasGraphic* graphic = MaskableSelf(self);
    if (!graphic->get_isActiveAndEnabled().IsTrue())
        return;
    // A canvas change can move the sorting root, where the depth count stops, even though the
    // graphic's own parent is the same.
    graphic->stencilDirty = ::Bool::From(true);
    graphic->RefreshClipParent();
    graphic->MarkMaterialDirty();
}

void AddMaskableGraphicClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<CullStateChangedEvent>();
    assembly.Add<MaskableCanvasGraphic>();
}

const IRenderMaterialModifierVTable* MaskableModifierTable()
{
    return &kMaskableModifierTable;
}
const IRectClippableVTable* MaskableClippableTable()
{
    return &kClippableTable;
}
const IStencilMaskableVTable* MaskableStencilTable()
{
    return &kMaskableTable;
}
// Takes no arguments and returns a pointer to a function of the form void(ManagedObject*), which
// the type definition below hands to the builder.
void (*MaskableConstructor())(ManagedObject*)
{
    return &ConstructMaskable;
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::CullStateChangedEvent)
{
    builder.Name("QuarnEngine.UI", "CullStateChangedEvent").Base<QuarnEngine::Events::SerializedEventOf<::Bool>>();
    builder.Attributes(kTypeAttrPublic | kTypeAttrSerializable).Constructor(&QuarnEngine::UI::CullStateChangedEvent::ConstructEvent);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::MaskableCanvasGraphic)
{
    typedef QuarnEngine::UI::MaskableCanvasGraphic G;
    typedef QuarnEngine::UI::MaskableCanvasGraphicVTable V;
    builder.Name("QuarnEngine.UI", "MaskableCanvasGraphic").Base<QuarnEngine::UI::CanvasGraphic>().Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    // MaskableTable() casts the class's table without a check, so a derived class must register
    // one that begins with this same layout.
    builder.VTable(&QuarnEngine::UI::kMaskableCanvasGraphicTable);
    builder.Constructor(QuarnEngine::UI::MaskableConstructor());
    builder.Implements<QuarnEngine::UI::IRenderMaterialModifier>(QuarnEngine::UI::MaskableModifierTable());
    builder.Implements<QuarnEngine::UI::IRectClippable>(QuarnEngine::UI::MaskableClippableTable());
    builder.Implements<QuarnEngine::UI::IStencilMaskable>(QuarnEngine::UI::MaskableStencilTable());
    builder.Field("stencilDirty", &G::stencilDirty).Field("stencilMaterial", &G::stencilMaterial);
    builder.Field("clipParent", &G::clipParent).Field("maskable", &G::maskable);
    // The registered name differs from the C++ member's, and this is the only field here marked
    // with SerializeField.
    builder.Field("m_CullStateChanged", &G::cullStateChanged).Attribute<QuarnEngine::SerializeField>();
    builder.Field("stencilDepth", &G::stencilDepth).Field("corners", &G::corners);
    builder.Method("GetCullStateChanged", &G::GetCullStateChanged).Method("SetCullStateChanged", &G::SetCullStateChanged);
    builder.Method("GetMaskable", &G::GetMaskable).Method("SetMaskable", &G::SetMaskable);
    // Each name is bound to a table slot, not to a function, so the entry belongs to whichever
    // class's table is in use.
    builder.Virtual("ModifyRenderMaterial", &V::ModifyRenderMaterial).Virtual("Cull", &V::Cull);
    builder.Virtual("SetClipRect", &V::SetClipRect);
    builder.Virtual("ParentMaskStateChanged", &V::ParentMaskStateChanged).Attribute<System::ObsoleteAttribute>("Not used anymore.");
    builder.Virtual("RefreshClipping", &V::RefreshClipping).Virtual("RefreshMasking", &V::RefreshMasking);
}
