// MaskableCanvasGraphic: the base of the graphics that masks and rect masks
// act on (images, raw images, text, the game's own graphics).
//
// Stencil masking: the graphic counts the enabled masks above it (its depth,
// recomputed after stencilDirty was raised: construction, enable, disable,
// parent and canvas-hierarchy changes, a maskable change, RefreshMasking)
// and, at a positive depth and without a Mask of its own, draws with the
// cache's test variant of its material: ref and read mask 2^depth - 1,
// write mask 0, colour mask 15, compare equal, operation keep. The variant
// held stays held until the next acquisition or disable.
//
// Rectangular clipping: the graphic registers with the nearest enabled rect
// mask above it (not on its own object, no sorting-override canvas between)
// and follows enable, disable, parent and canvas-hierarchy changes and
// RefreshClipping; leaving a rect mask clears its cull flag. The rect mask
// sends the clip rectangle (SetClipRect: the renderer's rect clipping on or
// off) and asks it to cull (Cull: only when the renderer has moved; culled
// when the rectangle is not valid or does not overlap the graphic's rect in
// its root canvas). UpdateCull always writes the renderer's flag and, on a
// change only, raises cullStateChanged and marks geometry.
//
// maskable false: depth 0 and no clip parent. Main thread only.
#pragma once

#include "ScriptingAPI/SerializedEvents.h"
#include "UI/Graphics/CanvasGraphic.h"
#include "UI/Graphics/Mask.h"
#include "UI/Graphics/RectMask2D.h"

namespace QuarnEngine::UI
{
struct MaskableCanvasGraphic;

// The cull state's event: the new state.
struct CullStateChangedEvent : Events::SerializedEventOf<::Bool>
{
    static void ConstructEvent(ManagedObject* self);
};

struct MaskableCanvasGraphicVTable : CanvasGraphicVTable
{
    Material* (*ModifyRenderMaterial)(MaskableCanvasGraphic* self, Material* baseMaterial);
    void (*Cull)(MaskableCanvasGraphic* self, Rect clipRect, ::Bool validRect);
    void (*SetClipRect)(MaskableCanvasGraphic* self, Rect rect, ::Bool valid);
    // Obsolete: does nothing.
    void (*ParentMaskStateChanged)(MaskableCanvasGraphic* self);
    void (*RefreshClipping)(MaskableCanvasGraphic* self);
    void (*RefreshMasking)(MaskableCanvasGraphic* self);
};
extern const MaskableCanvasGraphicVTable kMaskableCanvasGraphicTable;

struct MaskableCanvasGraphic : CanvasGraphic
{
    ::Bool stencilDirty;
    Material* stencilMaterial;
    RectMask2D* clipParent;
    ::Bool maskable;
    CullStateChangedEvent* cullStateChanged;
    int32_t stencilDepth;
    ManagedArrayOf<Vector3>* corners;

    // The base constructor (derived constructors run it first).
    static void Construct(ManagedObject* self);
    const MaskableCanvasGraphicVTable* MaskableTable() const
    {
        return static_cast<const MaskableCanvasGraphicVTable*>(klass->vtable);
    }

    CullStateChangedEvent* GetCullStateChanged() const { return cullStateChanged; }
    void SetCullStateChanged(CullStateChangedEvent* value) { cullStateChanged = value; }
    ::Bool GetMaskable() const { return maskable; }
    void SetMaskable(::Bool value);

    Material* ModifyRenderMaterial(Material* baseMaterial) { return MaskableTable()->ModifyRenderMaterial(this, baseMaterial); }
    void Cull(Rect clipRect, ::Bool validRect) { MaskableTable()->Cull(this, clipRect, validRect); }
    void SetClipRect(Rect rect, ::Bool valid) { MaskableTable()->SetClipRect(this, rect, valid); }
    void RefreshClipping() { MaskableTable()->RefreshClipping(this); }
    void RefreshMasking() { MaskableTable()->RefreshMasking(this); }

    void UpdateCull(bool cull);
    void RefreshClipParent();
    Rect RectInRootCanvas();

    static Material* ModifyRenderMaterialBase(MaskableCanvasGraphic* self, Material* baseMaterial);
    static void CullBase(MaskableCanvasGraphic* self, Rect clipRect, ::Bool validRect);
    static void SetClipRectBase(MaskableCanvasGraphic* self, Rect rect, ::Bool valid);
    static void RefreshClippingBase(MaskableCanvasGraphic* self);
    static void RefreshMaskingBase(MaskableCanvasGraphic* self);
    static void OnEnableMaskable(UIComponent* self);
    static void OnDisableMaskable(UIComponent* self);
    static void OnTransformParentChangedMaskable(UIComponent* self);
    static void OnCanvasHierarchyChangedMaskable(UIComponent* self);

    // The table a derived class starts from: the graphic base's entries with
    // this class's overrides.
    static MaskableCanvasGraphicVTable MakeTable();
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::CullStateChangedEvent);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::MaskableCanvasGraphic);

namespace QuarnEngine::UI
{
void AddMaskableGraphicClasses(mr::AssemblyBuilder& assembly);
}
