/*
 * Builds the stencil materials of a mask and walks the transform tree for the masks and canvases
 * that affect an element. Interface calls enter through small entry functions, pass through the
 * class's table and end in the Base functions unless a derived class replaces the slot. Enabling
 * and disabling mark the graphic's material dirty and notify the elements below;
 * ModifyRenderMaterialBase works out the depth with the MaskHierarchy walks and replaces the two
 * materials the mask holds. Those materials stay acquired until they are replaced or the mask is
 * disabled. The walks gather components into scoped temporary lists.
 */
#include "UI/Graphics/Mask.h"

#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/Graphics/CanvasGraphic.h"
#include "UI/Graphics/RecyclingPool.h"
#include "UI/Graphics/StencilMaterialCache.h"

namespace QuarnEngine::UI
{
namespace
{
// Goes by Object's own conversion to bool rather than by comparing the pointer with null.
bool MaskLive(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

::Bool MaskLocationEntry(ManagedObject* self, Vector2 screenPoint, Camera* eventCamera)
{
    // Calls the virtual method, not the Base function, so a derived mask's override is also
    // reached through the interface. The cast holds because this table is registered for Mask.
    return static_cast<Mask*>(self)->IsLocationValid(screenPoint, eventCamera);
}
const IRaycastLocationFilterVTable kMaskFilterTable = {&MaskLocationEntry};

Material* MaskModifyEntry(ManagedObject* self, Material* baseMaterial)
{
    return static_cast<Mask*>(self)->ModifyRenderMaterial(baseMaterial);
}
const IRenderMaterialModifierVTable kMaskModifierTable = {&MaskModifyEntry};

// Fills the slot so that a call through the table finds a function instead of null.
void NoSiblingNotification(Mask*) {}

// The canvases of the object and its ancestors, nearest first, inactive
// objects left out.
void CanvasesAbove(Component* component, System::Collections::Generic::List<Canvas*>* canvases)
{
    component->get_gameObject()->FindComponentsInParent<Canvas>(::Bool::From(false), canvases);
}

void RectMasksAbove(Component* component, RectMaskList* masks)
{
    component->get_gameObject()->FindComponentsInParent<RectMask2D>(::Bool::From(false), masks);
}

// Whether a canvas of the list, from the outermost to the nearest, that is
// neither on the node's object nor above it overrides sorting.
bool SortingOverrideBelow(System::Collections::Generic::List<Canvas*>* canvases, Transform* node)
{
    // A canvas on the node's object or above it encloses the node and cannot separate it from what
    // lies below. With root canvas > node > overriding canvas > element, the root is skipped and
    // the inner canvas gives true.
    for (int32_t i = canvases->size - 1; i >= 0; --i)
    {
        Canvas* canvas = canvases->items->Data()[i];
        if (MaskHierarchy::IsSameOrAncestor(canvas->get_transform(), node).IsTrue())
            continue;
        if (canvas->get_overrideSorting().IsTrue())
            return true;
    }
    return false;
}
}  // namespace

const MaskVTable kMaskTable = [] {
    MaskVTable table = {};
    // The base entries are copied first; copying them after the assignments below would put the
    // base OnEnable and OnDisable back. Slots not assigned here keep the inherited behaviour.
    static_cast<UIComponentVTable&>(table) = kUIComponentTable;
    table.OnEnable = &Mask::OnEnableBase;
    table.OnDisable = &Mask::OnDisableBase;
    table.IsMaskingEnabled = &Mask::IsMaskingEnabledBase;
    table.OnSiblingGraphicEnabledDisabled = &NoSiblingNotification;
    table.IsLocationValid = &Mask::IsLocationValidBase;
    table.ModifyRenderMaterial = &Mask::ModifyRenderMaterialBase;
    return table;
}();

// Callers use a null result as the sign that the object is not maskable, so null objects get the
// same answer.
const IStencilMaskableVTable* StencilMaskableOf(ManagedObject* object)
{
    if (object == nullptr)
        return nullptr;
    return static_cast<const IStencilMaskableVTable*>(
        mr::ClassGetInterfaceTable(object->klass, mr::ClassOf<IStencilMaskable>()));
}

// --- Mask ---

void Mask::Construct(ManagedObject* self)
{
    static_cast<Mask*>(self)->showMaskGraphic = ::Bool::From(true);
}

RectTransform* Mask::GetRectTransform()
{
    // Only a found component is remembered: while the object has none, each call looks again, so
    // one added later is picked up.
    if (cachedRectTransform == nullptr)
        cachedRectTransform = GetComponent<RectTransform>();
    return cachedRectTransform;
}

CanvasGraphic* Mask::GetGraphic()
{
    // Cached like the rect transform. The result may be null, which is why callers test it or pass
    // it through CheckNull.
    if (cachedGraphic == nullptr)
        cachedGraphic = GetComponent<CanvasGraphic>();
    return cachedGraphic;
}

void Mask::SetShowMaskGraphic(::Bool value)
{
    if (showMaskGraphic.IsTrue() == value.IsTrue())
        return;
    showMaskGraphic = value;
    // The flag is part of the push material's colour mask, so the material has to be made again.
    // Without a graphic the value is only stored.
    if (CanvasGraphic* graphic = GetGraphic())
        graphic->MarkMaterialDirty();
}

::Bool Mask::IsMaskingEnabledBase(Mask* self)
{
    return ::Bool::From(self->IsActiveAndEnabled().IsTrue() && MaskLive(self->GetGraphic()));
}

::Bool Mask::IsLocationValidBase(Mask* self, Vector2 screenPoint, Camera* eventCamera)
{
    // True lets the point through. Answering false here would make a disabled mask block raycasts
    // on its object.
    if (!self->get_isActiveAndEnabled().IsTrue())
        return ::Bool::From(true);
    return RectTransformUtility::RectangleContainsScreenPoint(self->GetRectTransform(), screenPoint, eventCamera);
}

Material* Mask::ModifyRenderMaterialBase(Mask* self, Material* baseMaterial)
{
    // The early returns leave the materials from an earlier call in their fields; a later
    // successful call or OnDisableBase releases them.
    if (!self->IsMaskingEnabled().IsTrue())
        return baseMaterial;
    Transform* own = self->get_transform();
    // The root bounds the count, so masks above it don't add to the depth. With no active canvas
    // the root is null and StencilDepth walks to the top of the tree.
    Transform* root = MaskHierarchy::FindSortingRootCanvas(own);
    const int32_t depth = MaskHierarchy::StencilDepth(own, root);
    // Depth 7 uses bit 128 and a write mask of 255, which fills eight bits; depth 8 would need
    // 256.
    if (depth >= kMaxDepth)
    {
        const std::string text = "Attempting to use a stencil mask with depth " + std::to_string(depth) +
                                 ": at most 8 masks can be nested";
        ScriptDebug::ReportErrorWithContext(mr::StringFromUtf8(text.c_str()), self->get_gameObject());
        return baseMaterial;
    }
    // Only the push material takes this value. The pop draw never writes colour, as it would paint
    // the graphic over what was drawn inside the mask.
    const int32_t colour = self->showMaskGraphic.IsTrue() ? kColourMaskAll : kColourMaskNone;
    // The Base version of IsMaskingEnabled has already required a graphic, but an override may
    // return true without one, hence the check.
    CanvasRenderer* renderer = mr::CheckNull(self->GetGraphic())->GetCanvasRenderer();
    Material* push = nullptr;
    Material* pop = nullptr;
    if (depth == 0)
    {
        // No outer mask has to be tested at depth 0, so the comparison always passes. Acquiring
        // before releasing matters when the cache hands back the same material: releasing first
        // could give up its last use.
        push = StencilMaterialCache::Acquire(baseMaterial, 1, kStencilReplace, kStencilCompareAlways, colour, 255, 255);
        StencilMaterialCache::Release(self->maskMaterial);
        self->maskMaterial = push;
        pop = StencilMaterialCache::Acquire(baseMaterial, 1, kStencilZero, kStencilCompareAlways, kColourMaskNone, 255, 255);
        StencilMaterialCache::Release(self->unmaskMaterial);
        self->unmaskMaterial = pop;
    }
    else
    {
        // At depth 2, bit is 4 and bit - 1 is 3. The push has reference 7 and read mask 3, so it
        // passes only where both outer masks have set their bits, and writes 7. The pop has
        // reference 3 and passes in the same place, but writes 3 through write mask 7, which
        // clears bit 4 and keeps the outer two.
        const int32_t bit = 1 << depth;
        push = StencilMaterialCache::Acquire(baseMaterial, bit | (bit - 1), kStencilReplace, kStencilCompareEqual, colour,
                                             bit - 1, bit | (bit - 1));
        StencilMaterialCache::Release(self->maskMaterial);
        self->maskMaterial = push;
        mr::CheckNull(renderer)->set_hasPopInstruction(::Bool::From(true));
        pop = StencilMaterialCache::Acquire(baseMaterial, bit - 1, kStencilReplace, kStencilCompareEqual, kColourMaskNone,
                                            bit - 1, bit | (bit - 1));
        StencilMaterialCache::Release(self->unmaskMaterial);
        self->unmaskMaterial = pop;
    }
    // The count comes before the material because index 0 needs a slot. At depth 0 the renderer
    // has not been checked yet, and the next line relies on the check made here.
    mr::CheckNull(renderer)->set_popMaterialCount(1);
    renderer->SetPopMaterial(pop, 0);
    return push;
}

void Mask::OnEnableBase(UIComponent* self)
{
    Mask* mask = static_cast<Mask*>(self);
    if (CanvasGraphic* graphic = mask->GetGraphic())
    {
        // A missing renderer raises here, whereas OnDisableBase tolerates one.
        mr::CheckNull(graphic->GetCanvasRenderer())->set_hasPopInstruction(::Bool::From(true));
        graphic->MarkMaterialDirty();
    }
    MaskHierarchy::NotifyStencilChange(mask);
}

void Mask::OnDisableBase(UIComponent* self)
{
    Mask* mask = static_cast<Mask*>(self);
    if (CanvasGraphic* graphic = mask->GetGraphic())
    {
        graphic->MarkMaterialDirty();
        if (CanvasRenderer* renderer = graphic->GetCanvasRenderer())
        {
            renderer->set_hasPopInstruction(::Bool::From(false));
            renderer->set_popMaterialCount(0);
        }
    }
    StencilMaterialCache::Release(mask->maskMaterial);
    // Cleared after the release so that neither a second disable nor the next
    // ModifyRenderMaterialBase releases the same material twice.
    mask->maskMaterial = nullptr;
    StencilMaterialCache::Release(mask->unmaskMaterial);
    mask->unmaskMaterial = nullptr;
    MaskHierarchy::NotifyStencilChange(mask);
}

// --- MaskHierarchy ---

Transform* MaskHierarchy::FindSortingRootCanvas(Transform* start)
{
    // The list runs from nearest to outermost, so the first override found is the nearest, and the
    // last entry is the fallback. For [A, B overriding, C] the result is B; with no override it is
    // C. Without an active canvas the result is null.
    ScopedList<Canvas*> canvases;
    CanvasesAbove(start, canvases.list);
    if (canvases.Count() == 0)
        return nullptr;
    for (int32_t i = 0; i < canvases.Count(); ++i)
        if (canvases.At(i)->get_overrideSorting().IsTrue())
            return canvases.At(i)->get_transform();
    return canvases.At(canvases.Count() - 1)->get_transform();
}

// Climbs from the parent up to and including stopAfter, whose own mask counts because the stop
// test follows the count. With a mask on the root canvas and another on a panel, an element inside
// the panel gets depth 2. A null stopAfter means the climb ends at the top of the tree.
int32_t MaskHierarchy::StencilDepth(Transform* transform, Transform* stopAfter)
{
    int32_t depth = 0;
    if (transform == stopAfter)
        return depth;
    ScopedList<Component*> masks;
    for (Transform* node = mr::CheckNull(transform)->GetParent(); node != nullptr; node = node->GetParent())
    {
        // One list serves every ancestor, which relies on GetComponents replacing the content left
        // by the previous call.
        node->GetComponents(quarnapi::TypeOf<Mask>(), masks.list);
        for (int32_t i = 0; i < masks.Count(); ++i)
        {
            Mask* mask = static_cast<Mask*>(masks.At(i));
            // The Base version of IsMaskingEnabled asks only for a live graphic. One that is not
            // active and enabled writes nothing to the stencil, so its mask must not add a level.
            if (MaskLive(mask) && mask->IsMaskingEnabled().IsTrue() && mask->GetGraphic()->IsActiveAndEnabled().IsTrue())
            {
                ++depth;
                // Several masks on one object share its graphic and count as one level.
                break;
            }
        }
        if (node == stopAfter)
            break;
    }
    return depth;
}

void MaskHierarchy::NotifyStencilChange(Component* mask)
{
    ScopedList<Component*> components;
    GameObject* own = mask->get_gameObject();
    own->FindComponentsInChildren<Component>(::Bool::From(false), components.list);
    for (int32_t i = 0; i < components.Count(); ++i)
    {
        Component* component = components.At(i);
        // The components are all collected before the first is told, so liveness is tested again
        // at each step in case an earlier RefreshMasking destroyed one. The search also returns
        // the mask's own object, which is skipped.
        if (!MaskLive(component) || component->get_gameObject() == own)
            continue;
        if (const IStencilMaskableVTable* table = StencilMaskableOf(component))
            table->RefreshMasking(component);
    }
}

::Bool MaskHierarchy::IsSameOrAncestor(Transform* ancestor, Transform* node)
{
    // A null on either side gives false, so SortingOverrideBelow would treat every canvas as lying
    // below a null node.
    if (ancestor == nullptr || node == nullptr)
        return ::Bool::From(false);
    for (Transform* t = node; t != nullptr; t = t->GetParent())
        if (t == ancestor)
            return ::Bool::From(true);
    return ::Bool::From(false);
}

RectMask2D* MaskHierarchy::FindClippingRectMask(IRectClippable* clippable)
{
    const IRectClippableVTable* table = RectClippableOf(mr::CheckNull(clippable));
    RectTransform* rect = table->get_rectTransform(clippable);
    GameObject* own = table->get_gameObject(clippable);
    ScopedList<RectMask2D*> masks;
    ScopedList<Canvas*> canvases;
    RectMasksAbove(mr::CheckNull(rect), masks.list);
    for (int32_t i = 0; i < masks.Count(); ++i)
    {
        RectMask2D* mask = masks.At(i);
        // The search starts at the element's own object, so a mask there has to be filtered out by
        // hand.
        if (mask->get_gameObject() == own || !mask->get_isActiveAndEnabled().IsTrue())
            continue;
        CanvasesAbove(rect, canvases.list);
        // Farther masks are not tried after this: an overriding canvas below the nearest mask lies
        // below every mask above it too. Both outcomes return, so the canvases are collected at
        // most once.
        if (SortingOverrideBelow(canvases.list, mask->get_transform()))
            return nullptr;
        return mask;
    }
    return nullptr;
}

void MaskHierarchy::CollectClippingRectMasks(RectMask2D* rectMask, RectMaskList* list)
{
    // Cleared before the early return, so a caller that reuses its list never sees the masks of an
    // earlier call.
    list->Clear();
    ScopedList<RectMask2D*> masks;
    ScopedList<Canvas*> canvases;
    RectMasksAbove(rectMask, masks.list);
    if (masks.Count() == 0)
        return;
    CanvasesAbove(rectMask, canvases.list);
    // The search gives the nearest first, so counting down reverses it: [own, parent, root] is
    // added as root, parent, own. The mask itself is included while it is enabled.
    for (int32_t i = masks.Count() - 1; i >= 0; --i)
    {
        RectMask2D* mask = masks.At(i);
        if (!mask->IsActiveAndEnabled().IsTrue())
            continue;
        // Each mask is judged separately: one above an overriding canvas is left out while those
        // at or below that canvas are kept.
        if (!SortingOverrideBelow(canvases.list, mask->get_transform()))
            list->Add(mask);
    }
}

void MaskHierarchy::NotifyRectMaskChange(Component* rectMask)
{
    ScopedList<Component*> components;
    GameObject* own = rectMask->get_gameObject();
    own->FindComponentsInChildren<Component>(::Bool::From(false), components.list);
    for (int32_t i = 0; i < components.Count(); ++i)
    {
        Component* component = components.At(i);
        if (!MaskLive(component) || component->get_gameObject() == own)
            continue;
        // A null table marks a component that is not clippable; such components are passed over.
        if (const IRectClippableVTable* table = RectClippableOf(component))
            table->RefreshClipping(component);
    }
}

void AddMaskClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<IStencilMaskable>();
    assembly.Add<Mask>();
    assembly.Add<MaskHierarchy>();
}

const IRaycastLocationFilterVTable* MaskFilterTable()
{
    return &kMaskFilterTable;
}
const IRenderMaterialModifierVTable* MaskModifierTable()
{
    return &kMaskModifierTable;
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::IStencilMaskable)
{
    typedef QuarnEngine::UI::IStencilMaskableVTable V;
    builder.Name("QuarnEngine.UI", "IStencilMaskable").Interface().Attributes(kTypeAttrPublic);
    builder.Virtual("RefreshMasking", &V::RefreshMasking);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::Mask)
{
    typedef QuarnEngine::UI::Mask M;
    typedef QuarnEngine::UI::MaskVTable V;
    builder.Name("QuarnEngine.UI", "Mask").Base<QuarnEngine::UI::UIComponent>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("UI/Mask", 13);
    builder.VTable(&QuarnEngine::UI::kMaskTable);
    builder.Constructor(&M::Construct);
    // The interface tables lead to the entry functions above, which call the virtual methods
    // registered below.
    builder.Implements<QuarnEngine::IRaycastLocationFilter>(QuarnEngine::UI::MaskFilterTable());
    builder.Implements<QuarnEngine::UI::IRenderMaterialModifier>(QuarnEngine::UI::MaskModifierTable());
    builder.Field("cachedRectTransform", &M::cachedRectTransform);
    // The serialized name differs from the C++ member, and the second attribute lets data saved as
    // m_ShowGraphic still load. Changing either string would lose saved values.
    builder.Field("m_ShowMaskGraphic", &M::showMaskGraphic)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<QuarnEngine::Serialization::FormerlySerializedAsAttribute>("m_ShowGraphic");
    // The caches and materials carry no SerializeField attribute, unlike the flag above; they are
    // filled at run time.
    builder.Field("cachedGraphic", &M::cachedGraphic).Field("maskMaterial", &M::maskMaterial);
    builder.Field("unmaskMaterial", &M::unmaskMaterial);
    builder.Method("GetRectTransform", &M::GetRectTransform).Method("GetGraphic", &M::GetGraphic);
    builder.Method("GetShowMaskGraphic", &M::GetShowMaskGraphic).Method("SetShowMaskGraphic", &M::SetShowMaskGraphic);
    builder.Virtual("IsMaskingEnabled", &V::IsMaskingEnabled);
    builder.Virtual("OnSiblingGraphicEnabledDisabled", &V::OnSiblingGraphicEnabledDisabled)
        .Attribute<System::ObsoleteAttribute>("Not used anymore.");
    builder.Virtual("IsLocationValid", &V::IsLocationValid).Virtual("ModifyRenderMaterial", &V::ModifyRenderMaterial);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::MaskHierarchy)
{
    typedef QuarnEngine::UI::MaskHierarchy H;
    // Abstract and sealed together are how managed metadata marks a static class, which can be
    // neither instantiated nor derived from.
    builder.Name("QuarnEngine.UI", "MaskHierarchy").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed);
    builder.Method("FindSortingRootCanvas", &H::FindSortingRootCanvas).Method("StencilDepth", &H::StencilDepth);
    builder.Method("NotifyStencilChange", &H::NotifyStencilChange).Method("IsSameOrAncestor", &H::IsSameOrAncestor);
    builder.Method("FindClippingRectMask", &H::FindClippingRectMask);
    builder.Method("CollectClippingRectMasks", &H::CollectClippingRectMasks);
    builder.Method("NotifyRectMaskChange", &H::NotifyRectMaskChange);
}
