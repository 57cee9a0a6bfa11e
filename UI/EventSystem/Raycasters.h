// The concrete raycasters: what lies under a screen point, for the event
// system's raycast (RaycasterBase.h).
//
//   GraphicRaycaster   the UI graphics of its object's canvas. No camera for
//                      an overlay canvas or a camera canvas without camera;
//                      a world canvas without one takes the main camera.
//                      Overlay canvases rank by their sorting and render
//                      order, the others by the smallest integer. A point
//                      on another display than the canvas's, or outside the
//                      viewport (0 and 1 pass), hits nothing. Off overlay,
//                      2D colliders (blockingObjects Physics2D or All) in
//                      front block graphics at or beyond their distance
//                      (fraction times the camera's far minus near, or
//                      100). Graphics facing away (ignoreReversedGraphics)
//                      and graphics behind the camera are skipped; the hits
//                      go highest depth first. CollectGraphicHits: the
//                      canvas's graphics placed by the canvas, accepting
//                      raycasts, whose rectangle contains the point and
//                      whose own test passes, by depth descending.
//   PhysicsRaycaster   the camera of its object, else the main camera; its
//                      depth (0xFFFFFF without camera) and its culling mask
//                      AND layerFilter. Its 3D ray query waits for the 3D
//                      physics: its Raycast raises NotImplementedException.
//   Physics2DRaycaster the camera's screen ray met with the 2D colliders, in
//                      query order: distance from the camera to the hit's
//                      body (or collider) transform, the renderer's sorting.
//
// The 3D blocking modes (Physics3D, All) wait for the 3D physics too: their
// 3D part finds nothing. Main thread only; scratch lists are reused.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "UI/EventSystem/RaycasterBase.h"

namespace QuarnEngine
{
struct Canvas;
}

namespace QuarnEngine::UI
{
struct CanvasGraphic;

enum class BlockingObjectsMode : int32_t
{
    None = 0,
    Physics2D = 1,
    Physics3D = 2,
    All = 3,
};

typedef System::Collections::Generic::List<CanvasGraphic*> GraphicHitList;

struct GraphicRaycaster : RaycasterBase
{
    ::Bool ignoreReversedGraphics;
    BlockingObjectsMode blockingObjects;
    int32_t blockingLayerMask;
    Canvas* cachedCanvas;
    GraphicHitList* hitGraphics;

    struct Statics
    {
        GraphicHitList* sortedGraphicsScratch;
    };

    static void Construct(ManagedObject* self);
    Canvas* GetCanvas();
    ::Bool GetIgnoreReversedGraphics() const { return ignoreReversedGraphics; }
    void SetIgnoreReversedGraphics(::Bool value) { ignoreReversedGraphics = value; }
    BlockingObjectsMode GetBlockingObjects() const { return blockingObjects; }
    void SetBlockingObjects(BlockingObjectsMode value) { blockingObjects = value; }

    static void CollectGraphicHits(Canvas* canvas, Camera* eventCamera, Vector2 point, GraphicHitList* output);

    static void RaycastEntry(RaycasterBase* self, PointerEventRecord* record, RaycastResultList* results);
    static Camera* CameraEntry(RaycasterBase* self);
    static int32_t SortOrderEntry(RaycasterBase* self);
    static int32_t RenderOrderEntry(RaycasterBase* self);
};

struct PhysicsRaycaster : RaycasterBase
{
    Camera* cachedCamera;
    int32_t layerFilter;

    // The depth of a raycaster without a camera.
    static constexpr int32_t kNoCameraDepth = 0xFFFFFF;

    static void Construct(ManagedObject* self);
    int32_t GetCameraDepth();
    int32_t GetEffectiveLayerMask();
    int32_t GetLayerFilter() const { return layerFilter; }
    void SetLayerFilter(int32_t value) { layerFilter = value; }

    static Camera* CameraEntry(RaycasterBase* self);
};

struct Physics2DRaycaster : PhysicsRaycaster
{
    static void Construct(ManagedObject* self);
    static void RaycastEntry(RaycasterBase* self, PointerEventRecord* record, RaycastResultList* results);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::BlockingObjectsMode);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::GraphicRaycaster);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::PhysicsRaycaster);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::Physics2DRaycaster);

namespace QuarnEngine::UI
{
void AddConcreteRaycasterClasses(mr::AssemblyBuilder& assembly);
}
