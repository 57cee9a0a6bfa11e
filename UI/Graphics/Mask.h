// Stencil masks and the hierarchy walks of masking and clipping.
//
//   IStencilMaskable  what a mask tells when the stencil state above it may
//                     have changed: RefreshMasking
//   Mask              turns the graphic on its object into a stencil mask:
//                     the graphic draws with a push material that writes the
//                     mask's bit (its colour too only while showMaskGraphic),
//                     the maskable graphics below test it, and the renderer's
//                     pop instruction draws the graphic again with a material
//                     that undoes the write. Depth d (enabled masks with an
//                     active graphic above) gives bit 2^d: at depth 0 push
//                     1 / replace / always / 255 / 255 and pop 1 / zero /
//                     always; deeper push 2^d | (2^d - 1) / replace / equal,
//                     pop 2^d - 1 / replace / equal, both read 2^d - 1 and
//                     write 2^d | (2^d - 1). Depth 8 logs an error with the
//                     mask's object and keeps the base. Each new material is
//                     acquired before the old one is released. Enabled it
//                     sets the pop instruction before marking the graphic's
//                     material; disabled it marks, clears the pop
//                     instruction and count and releases both materials;
//                     both tell the maskable elements below. As a raycast
//                     filter it refuses points outside its rectangle while
//                     enabled.
//   MaskHierarchy     FindSortingRootCanvas (the nearest sorting-override
//                     canvas, else the outermost), StencilDepth (the start
//                     object never counts), NotifyStencilChange and
//                     NotifyRectMaskChange (every element below on other
//                     objects), IsSameOrAncestor, FindClippingRectMask (the
//                     nearest enabled rect mask above, not on the element's
//                     own object, unless a sorting-override canvas lies
//                     between) and CollectClippingRectMasks (the enclosing
//                     enabled rect masks, outermost first).
//
// Main thread only; every walk uses the list recyclers.
#pragma once

#include "ScriptingAPI/CoreClasses.h"
#include "UI/EventSystem/UIComponent.h"
#include "UI/Graphics/RectMask2D.h"

namespace QuarnEngine
{
struct Material;
}

namespace QuarnEngine::UI
{
struct CanvasGraphic;

struct IStencilMaskable : ManagedObject {};
struct IStencilMaskableVTable
{
    void (*RefreshMasking)(ManagedObject* self);
};
const IStencilMaskableVTable* StencilMaskableOf(ManagedObject* object);

struct Mask;
struct MaskVTable : UIComponentVTable
{
    ::Bool (*IsMaskingEnabled)(Mask* self);
    // Obsolete: does nothing.
    void (*OnSiblingGraphicEnabledDisabled)(Mask* self);
    ::Bool (*IsLocationValid)(Mask* self, Vector2 screenPoint, Camera* eventCamera);
    Material* (*ModifyRenderMaterial)(Mask* self, Material* baseMaterial);
};
extern const MaskVTable kMaskTable;

struct Mask : UIComponent
{
    RectTransform* cachedRectTransform;
    ::Bool showMaskGraphic;
    CanvasGraphic* cachedGraphic;
    Material* maskMaterial;
    Material* unmaskMaterial;

    // Stencil nesting stops at eight levels (bits 0 to 7).
    static constexpr int32_t kMaxDepth = 8;

    static void Construct(ManagedObject* self);
    const MaskVTable* MaskTable() const { return static_cast<const MaskVTable*>(klass->vtable); }

    RectTransform* GetRectTransform();
    CanvasGraphic* GetGraphic();
    ::Bool GetShowMaskGraphic() const { return showMaskGraphic; }
    void SetShowMaskGraphic(::Bool value);
    ::Bool IsMaskingEnabled() { return MaskTable()->IsMaskingEnabled(this); }
    ::Bool IsLocationValid(Vector2 screenPoint, Camera* eventCamera)
    {
        return MaskTable()->IsLocationValid(this, screenPoint, eventCamera);
    }
    Material* ModifyRenderMaterial(Material* baseMaterial) { return MaskTable()->ModifyRenderMaterial(this, baseMaterial); }

    static ::Bool IsMaskingEnabledBase(Mask* self);
    static ::Bool IsLocationValidBase(Mask* self, Vector2 screenPoint, Camera* eventCamera);
    static Material* ModifyRenderMaterialBase(Mask* self, Material* baseMaterial);
    static void OnEnableBase(UIComponent* self);
    static void OnDisableBase(UIComponent* self);
};

struct MaskHierarchy : ManagedObject
{
    static Transform* FindSortingRootCanvas(Transform* start);
    static int32_t StencilDepth(Transform* transform, Transform* stopAfter);
    static void NotifyStencilChange(Component* mask);
    static ::Bool IsSameOrAncestor(Transform* ancestor, Transform* node);
    static RectMask2D* FindClippingRectMask(IRectClippable* clippable);
    static void CollectClippingRectMasks(RectMask2D* rectMask, RectMaskList* masks);
    static void NotifyRectMaskChange(Component* rectMask);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::IStencilMaskable);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::Mask);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::MaskHierarchy);

namespace QuarnEngine::UI
{
void AddMaskClasses(mr::AssemblyBuilder& assembly);
}
