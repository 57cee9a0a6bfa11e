// CanvasGraphic: the base of every drawable element of the UI layer (the
// image, the raw image, UI text and every maskable graphic derive from it).
// A graphic owns its colour, its raycast flag and its material. A change
// marks layout, geometry or material dirty and queues the graphic with the
// canvas rebuild queue; in the queue's RenderPrepare stage it rebuilds its
// geometry through the shared VertexHelper and the mesh modifiers of its
// object, then its material through the material modifiers, and hands mesh,
// material and texture to the canvas renderer of its object. It answers the
// graphic raycaster's last test (TestRaycast) and fades its renderer's colour
// through a colour tween.
//
// Marks do nothing while the graphic is not active and enabled; an equal
// colour or material marks nothing; the raycast flag never marks. Two marks
// in a frame give one rebuild. A culled renderer stops the rebuild with the
// flags kept; geometry comes before material, each flag cleared only after
// its operation returned; 65,000 or more vertices raise in WriteToMesh, so
// the renderer keeps its old mesh and geometryDirty stays set (the queue logs
// the error).
//
// Event table: dimension changes (object active) mark geometry, and layout
// outside a layout pass; enabling finds the canvas, enrols under it, fetches
// the white texture and marks everything; disabling withdraws, leaves the
// rebuild queues, clears the renderer (its colour back to white) and marks
// layout directly; re-parenting withdraws and marks layout before, finds,
// enrols and marks everything after; a canvas-hierarchy change moves the
// graphic only when the nearest active canvas really changed.
//
// CanvasGraphicDirectory: the graphics enrolled under each canvas (by object
// identity); a canvas that never had one gives the shared empty list, and a
// list emptied by withdrawals stays.
//
// Interfaces defined here: IRenderMaterialModifier (ModifyRenderMaterial)
// and IMeshModifier (ModifyMesh, legacy mesh form and builder form).
//
// Main thread only: the shared builder and work mesh are filled by one
// graphic at a time.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/SerializedEvents.h"
#include "UI/EventSystem/UIComponent.h"
#include "UI/Graphics/CanvasRebuildQueue.h"
#include "UI/Graphics/IndexedUniqueList.h"
#include "UI/Graphics/TweenDriver.h"

namespace QuarnEngine
{
struct Material;
struct Mesh;
struct Texture;
}

namespace QuarnEngine::UI
{
struct CanvasGraphic;
struct VertexHelper;

// What edits a graphic's material on its way to the renderer.
struct IRenderMaterialModifier : ManagedObject {};
struct IRenderMaterialModifierVTable
{
    Material* (*ModifyRenderMaterial)(ManagedObject* self, Material* baseMaterial);
};

// What edits a graphic's geometry after it was populated.
struct IMeshModifier : ManagedObject {};
struct IMeshModifierVTable
{
    // Obsolete: "use IMeshModifier.ModifyMesh (VertexHelper verts) instead".
    void (*ModifyMeshLegacy)(ManagedObject* self, Mesh* mesh);
    void (*ModifyMesh)(ManagedObject* self, VertexHelper* builder);
};

// Slots after the UI component's hooks.
struct CanvasGraphicVTable : UIComponentVTable
{
    Color (*GetColour)(CanvasGraphic* self);
    void (*SetColour)(CanvasGraphic* self, Color value);
    ::Bool (*GetAcceptsRaycasts)(CanvasGraphic* self);
    void (*SetAcceptsRaycasts)(CanvasGraphic* self, ::Bool value);
    void (*MarkAllDirty)(CanvasGraphic* self);
    void (*MarkLayoutDirty)(CanvasGraphic* self);
    void (*MarkGeometryDirty)(CanvasGraphic* self);
    void (*MarkMaterialDirty)(CanvasGraphic* self);
    Material* (*GetDefaultMaterial)(CanvasGraphic* self);
    Material* (*GetMaterial)(CanvasGraphic* self);
    void (*AssignMaterial)(CanvasGraphic* self, Material* value);
    Material* (*GetRenderMaterial)(CanvasGraphic* self);
    Texture* (*GetPrimaryTexture)(CanvasGraphic* self);
    void (*RunRebuildStage)(CanvasGraphic* self, RebuildStage stage);
    void (*OnLayoutRebuildDone)(CanvasGraphic* self);
    void (*OnGraphicRebuildDone)(CanvasGraphic* self);
    void (*ApplyMaterial)(CanvasGraphic* self);
    void (*RegenerateGeometry)(CanvasGraphic* self);
    // Obsolete: "Use OnPopulateMesh(VertexHelper vh) instead.".
    void (*OnPopulateMeshLegacy)(CanvasGraphic* self, Mesh* mesh);
    void (*OnPopulateMesh)(CanvasGraphic* self, VertexHelper* builder);
    void (*SnapToNativeSize)(CanvasGraphic* self);
    ::Bool (*TestRaycast)(CanvasGraphic* self, Vector2 screenPoint, Camera* eventCamera);
    void (*FadeColourTo)(CanvasGraphic* self, Color target, float duration, ::Bool ignoreTimeScale, ::Bool useAlpha);
    void (*FadeColourToChannels)(CanvasGraphic* self, Color target, float duration, ::Bool ignoreTimeScale,
                                 ::Bool useAlpha, ::Bool useRGB);
    void (*FadeAlphaTo)(CanvasGraphic* self, float alpha, float duration, ::Bool ignoreTimeScale);
};
// The base's table.
extern const CanvasGraphicVTable kCanvasGraphicTable;

struct CanvasGraphic : UIComponent
{
    typedef Events::EventAction DirtyCallback;
    typedef TweenDriver<ColorTween> ColourFader;

    Material* assignedMaterial;
    Color baseColour;
    ::Bool acceptsRaycasts;
    RectTransform* cachedRectTransform;
    CanvasRenderer* cachedCanvasRenderer;
    Canvas* cachedCanvas;
    ::Bool geometryDirty;
    ::Bool materialDirty;
    DirtyCallback* layoutDirtyListeners;
    DirtyCallback* geometryDirtyListeners;
    DirtyCallback* materialDirtyListeners;
    ColourFader* colourFader;
    ::Bool useLegacyMeshPath;

    struct Statics
    {
        Material* sharedDefaultMaterial;
        Texture2D* sharedWhiteTexture;
        Mesh* sharedWorkMesh;
        VertexHelper* sharedVertexHelper;
    };

    // The fixed name of the shared work mesh.
    static const char* const kWorkMeshName;  // "Shared UI Graphic Mesh"

    // The base constructor (derived constructors run it first).
    static void Construct(ManagedObject* self);
    static void InitStatics();

    const CanvasGraphicVTable* GraphicTable() const { return static_cast<const CanvasGraphicVTable*>(klass->vtable); }

    // --- Through the class's table ---
    Color GetColour() { return GraphicTable()->GetColour(this); }
    void SetColour(Color value) { GraphicTable()->SetColour(this, value); }
    ::Bool GetAcceptsRaycasts() { return GraphicTable()->GetAcceptsRaycasts(this); }
    void SetAcceptsRaycasts(::Bool value) { GraphicTable()->SetAcceptsRaycasts(this, value); }
    void MarkAllDirty() { GraphicTable()->MarkAllDirty(this); }
    void MarkLayoutDirty() { GraphicTable()->MarkLayoutDirty(this); }
    void MarkGeometryDirty() { GraphicTable()->MarkGeometryDirty(this); }
    void MarkMaterialDirty() { GraphicTable()->MarkMaterialDirty(this); }
    Material* GetDefaultMaterial() { return GraphicTable()->GetDefaultMaterial(this); }
    Material* GetMaterial() { return GraphicTable()->GetMaterial(this); }
    void AssignMaterial(Material* value) { GraphicTable()->AssignMaterial(this, value); }
    Material* GetRenderMaterial() { return GraphicTable()->GetRenderMaterial(this); }
    Texture* GetPrimaryTexture() { return GraphicTable()->GetPrimaryTexture(this); }
    void RunRebuildStage(RebuildStage stage) { GraphicTable()->RunRebuildStage(this, stage); }
    void ApplyMaterial() { GraphicTable()->ApplyMaterial(this); }
    void RegenerateGeometry() { GraphicTable()->RegenerateGeometry(this); }
    void OnPopulateMesh(VertexHelper* builder) { GraphicTable()->OnPopulateMesh(this, builder); }
    void SnapToNativeSize() { GraphicTable()->SnapToNativeSize(this); }
    ::Bool TestRaycast(Vector2 screenPoint, Camera* eventCamera)
    {
        return GraphicTable()->TestRaycast(this, screenPoint, eventCamera);
    }
    void FadeColourTo(Color target, float duration, ::Bool ignoreTimeScale, ::Bool useAlpha)
    {
        GraphicTable()->FadeColourTo(this, target, duration, ignoreTimeScale, useAlpha);
    }
    void FadeColourTo(Color target, float duration, ::Bool ignoreTimeScale, ::Bool useAlpha, ::Bool useRGB)
    {
        GraphicTable()->FadeColourToChannels(this, target, duration, ignoreTimeScale, useAlpha, useRGB);
    }
    void FadeAlphaTo(float alpha, float duration, ::Bool ignoreTimeScale)
    {
        GraphicTable()->FadeAlphaTo(this, alpha, duration, ignoreTimeScale);
    }

    // --- Non-virtual ---
    RectTransform* GetRectTransform();
    CanvasRenderer* GetCanvasRenderer();
    Canvas* GetCanvas();
    int32_t GetDepth();
    Vector2 SnapPointToPixels(Vector2 point);
    Rect GetPixelSnappedRect();
    ::Bool UsesLegacyMeshPath() const { return useLegacyMeshPath; }
    void SetUsesLegacyMeshPath(::Bool value) { useLegacyMeshPath = value; }
    void AddLayoutDirtyListener(DirtyCallback* callback);
    void RemoveLayoutDirtyListener(DirtyCallback* callback);
    void AddGeometryDirtyListener(DirtyCallback* callback);
    void RemoveGeometryDirtyListener(DirtyCallback* callback);
    void AddMaterialDirtyListener(DirtyCallback* callback);
    void RemoveMaterialDirtyListener(DirtyCallback* callback);
    static Material* GetSharedDefaultMaterial();
    static Mesh* GetSharedWorkMesh();
    static VertexHelper* GetSharedVertexHelper();

    // --- The base's entries, for derived tables that call them ---
    static Color GetColourBase(CanvasGraphic* self);
    static void SetColourBase(CanvasGraphic* self, Color value);
    static void MarkAllDirtyBase(CanvasGraphic* self);
    static void MarkLayoutDirtyBase(CanvasGraphic* self);
    static void MarkGeometryDirtyBase(CanvasGraphic* self);
    static void MarkMaterialDirtyBase(CanvasGraphic* self);
    static Material* GetMaterialBase(CanvasGraphic* self);
    static Material* GetRenderMaterialBase(CanvasGraphic* self);
    static Texture* GetPrimaryTextureBase(CanvasGraphic* self);
    static void RunRebuildStageBase(CanvasGraphic* self, RebuildStage stage);
    static void ApplyMaterialBase(CanvasGraphic* self);
    static void RegenerateGeometryBase(CanvasGraphic* self);
    static void OnPopulateMeshBase(CanvasGraphic* self, VertexHelper* builder);
    static ::Bool TestRaycastBase(CanvasGraphic* self, Vector2 screenPoint, Camera* eventCamera);
    static void OnEnableBase(UIComponent* self);
    static void OnDisableBase(UIComponent* self);
    static void OnRectTransformDimensionsChangeBase(UIComponent* self);
    static void OnBeforeTransformParentChangedBase(UIComponent* self);
    static void OnTransformParentChangedBase(UIComponent* self);
    static void OnDidApplyAnimationPropertiesBase(UIComponent* self);
    static void OnCanvasHierarchyChangedBase(UIComponent* self);

    // The two mesh paths of RegenerateGeometry.
    void GenerateMesh();
    void GenerateMeshLegacy();
    // The nearest active and enabled canvas at or above the graphic; kept
    // when only disabled canvases are found.
    void FindCanvas();
};

typedef IndexedUniqueList<CanvasGraphic*> CanvasGraphicList;

struct CanvasGraphicDirectory : ManagedObject
{
    System::Collections::Generic::Dictionary<Canvas*, CanvasGraphicList*>* graphicsByCanvas;

    struct Statics
    {
        CanvasGraphicDirectory* instance;
        CanvasGraphicList* emptyGraphics;
    };

    static void InitStatics();
    static CanvasGraphicDirectory* get_Instance();
    static void Enroll(Canvas* canvas, CanvasGraphic* graphic);
    static void Withdraw(Canvas* canvas, CanvasGraphic* graphic);
    static CanvasGraphicList* GetGraphics(Canvas* canvas);
};

// The interfaces' tables of an object (null when it implements none).
const IRenderMaterialModifierVTable* RenderMaterialModifierOf(ManagedObject* object);
const IMeshModifierVTable* MeshModifierOf(ManagedObject* object);
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::IRenderMaterialModifier);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::IMeshModifier);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::CanvasGraphic);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::CanvasGraphicDirectory);

namespace QuarnEngine::UI
{
void AddCanvasGraphicClasses(mr::AssemblyBuilder& assembly);
}
