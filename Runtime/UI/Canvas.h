#pragma once

// Canvas (class 223): the behaviour at the top of every UI hierarchy.
//
// A canvas decides how its elements reach the screen (its RenderMode), owns
// the CanvasRenderList in which the canvas renderers below it are recorded in
// drawing order, nests under the nearest enclosing canvas that is enabled and
// active or stands as a root, and carries the sorting settings that order
// canvases among each other. A root canvas in a screen mode drives its own
// rect transform so that it covers the screen (ScreenOverlay) or sits in
// front of its camera (CameraPlane).
//
// Settings of a whole canvas tree (render mode, camera, scale factor,
// reference pixels per unit, target display) are read from the root; sorting
// belongs to the nearest canvas that overrides sorting, or the root. A
// canvas that overrides sorting keeps its parent (for those settings and for
// alpha) but is listed, collected and batched as a root.
//
// Canvases never touch their records themselves outside the frame update:
// changes set the list flags kCanvasListRebuildBatches and
// kCanvasListRecollect, and the canvas manager's frame step re-collects,
// syncs and, when asked, schedules the batch jobs (UpdateBatches,
// CanvasBatchJobs.h). Overlay canvases draw their batches themselves
// (DrawOverlay); camera-plane and world canvases hand them to cameras as
// intermediate renderers (SubmitToCamera).
//
// Main thread only.

#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Renderer/IntermediateRenderer.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/UI/CanvasRenderList.h"

class Camera;
class Material;
class Transform;

namespace UI
{
class CanvasRenderer;

// How a canvas reaches the screen. A CameraPlane canvas whose camera does not
// resolve counts as ScreenOverlay.
enum RenderMode : int32_t
{
    kRenderModeScreenOverlay = 0,
    kRenderModeCameraPlane = 1,
    kRenderModeWorldPlane = 2,
};

class Canvas : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(Canvas, Behaviour, CLASS_Canvas)
    // Version 2. The behaviour part, then "m_RenderMode" (int), "m_Camera"
    // (PPtr<Camera>, meta 0x800), "m_PlaneDistance", "m_PixelPerfect",
    // "m_ReceivesEvents", "m_OverrideSorting", "m_OverridePixelPerfect"
    // (one byte each), "m_SortingBucketNormalizedSize", aligned, then
    // "m_SortingLayerID" (int), "m_SortingOrder" (SInt16) and
    // "m_TargetDisplay" (SInt8), meta 1, with nothing aligned after the last
    // byte. Read data is repaired as it is read: a NaN plane distance becomes
    // 100, the bucket size is clamped to 0..1 (NaN to 0), a render mode
    // outside 0..2 becomes WorldPlane with a warning.
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    Canvas(MemoryLabel label, ObjectCreationMode mode);
    ~Canvas() override;

    // Resets and frees the render list, forgets the pending renderers and
    // lets go of everything that still points at this canvas (its renderers,
    // the canvases it is the parent of).
    void WillUnregister() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // A scale factor below 0.001 becomes 0.001; the canvas moves between the
    // root list and its parent's nested list as its override asks; a game
    // object without a rect transform gets one.
    void CheckConsistency() override;
    // Enters as a root, then tells the subtree the hierarchy changed (the
    // canvas's own handler finds its real parent).
    void AddToManager() override;
    void RemoveFromManager() override;
    uint32_t GetMessageInterest() const override;

    // --- Stored values ---------------------------------------------------
    RenderMode GetStoredRenderMode() const { return static_cast<RenderMode>(m_RenderMode); }
    InstanceID GetCameraID() const { return m_Camera.GetInstanceID(); }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    bool GetStoredPixelPerfect() const { return m_PixelPerfect != 0; }
    bool GetReceivesEvents() const { return m_ReceivesEvents != 0; }
    bool GetOverrideSorting() const { return m_OverrideSorting != 0; }
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect != 0; }
    float GetSortingBucketNormalizedSize() const { return m_SortingBucketNormalizedSize; }
    int32_t GetStoredSortingLayerID() const { return m_SortingLayerID; }
    int16_t GetStoredSortingOrder() const { return m_SortingOrder; }
    int8_t GetStoredTargetDisplay() const { return m_TargetDisplay; }

    // --- Values read through the hierarchy -------------------------------
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    Canvas* GetRootCanvas();
    // The nearest canvas upward (self first) that overrides sorting, or the
    // root.
    Canvas* GetSortingOwner();
    // The root's render mode, ScreenOverlay for a CameraPlane root whose
    // camera does not resolve.
    RenderMode GetEffectiveRenderMode();
    // The root's camera; null when it does not resolve.
    Camera* GetCamera();
    // The pixel-perfect flag of the nearest canvas upward (self first) that
    // overrides it, or of the root.
    bool IsPixelPerfect();
    float GetScaleFactor();
    float GetReferencePixelsPerUnit();
    int32_t GetTargetDisplay();
    int32_t GetSortingOrder();
    int32_t GetSortingLayerID();
    int16_t GetSortingLayerValue() const { return m_SortingLayerValue; }
    // Position in the canvas manager's root list; the list's length for a
    // canvas that is not in it (a nested one), 0 without a manager.
    int32_t GetRenderOrder();

    // --- Setters ---------------------------------------------------------
    // Each acts on the canvas it names; "broadcast D" below sends
    // "OnRectTransformDimensionsChange" to the root's object and every
    // descendant.
    // On the root: a different mode is stored and the root refitted; the
    // overlay mode also puts the root in the sorting layer "Default".
    void SetRenderMode(RenderMode mode);
    // On the root: a different camera is stored; in CameraPlane the root is
    // refitted and D broadcast.
    void SetCamera(InstanceID camera);
    // On the root: below 1e-4 becomes 1e-4; NaN or the stored value does
    // nothing; else stored, refitted, D broadcast.
    void SetScaleFactor(float scale);
    // On the root: NaN is ignored, below 1e-4 becomes 1e-4; a different
    // value is stored and D broadcast.
    void SetReferencePixelsPerUnit(float pixelsPerUnit);
    // Only for a canvas with a parent, only on a change.
    void SetOverrideSorting(bool overrideSorting);
    // Ignored on a nested canvas that does not override sorting; else the
    // value cut to 16 bits is stored, and overlay roots are re-sorted.
    void SetSortingOrder(int32_t order);
    // Ignored in ScreenOverlay and on a nested canvas that does not override
    // sorting; an ID the tag manager does not know becomes 0.
    void SetSortingLayerID(int32_t id);
    void SetSortingLayerName(const char* name);
    // The stored fields that have no setter of their own in the scripting
    // API, applied as an edit of the stored data would be (for loading code
    // and tests).
    void SetPlaneDistance(float distance);
    void SetPixelPerfect(bool pixelPerfect);
    void SetOverridePixelPerfect(bool overridePixelPerfect);
    void SetSortingBucketNormalizedSize(float size);
    void SetTargetDisplay(int8_t display);
    void SetReceivesEvents(bool receivesEvents) { m_ReceivesEvents = receivesEvents ? 1 : 0; }

    // --- Hierarchy -------------------------------------------------------
    // Finds the parent: the nearest canvas above that is enabled and active,
    // and moves between the root list and nested lists accordingly.
    void UpdateParentCanvas();
    void AddNestedCanvas(Canvas& parent);
    void RemoveNestedCanvas(Canvas& parent);
    void OnOverrideSortingChanged();
    // List flag 4 on every nested canvas below, recursively.
    void MarkNestedForRecollect();
    void OnCanvasHierarchyChanged();
    void OnTransformChanged(uint32_t mask);
    // Depth first from the canvas: every canvas renderer that is not under
    // another canvas learns that its canvas moved.
    void MarkRenderersCanvasMoved();
    const dynamic_array<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    // Position among the parent's nested canvases in collection order; -1
    // until the parent's collection places the canvas.
    float GetOrderIndex() const { return m_OrderIndex; }

    // --- Fitting ---------------------------------------------------------
    // Drives the rect transform of a root in a screen mode (covering the
    // screen, or at the plane in front of its camera), then fits every
    // nested canvas. A WorldPlane or nested canvas is not driven.
    static void FitToScreen(Canvas& canvas, bool place);
    // For a CameraPlane root: moves and turns it to stand at the plane
    // distance in front of its camera, unless its rect transform is an
    // ancestor of the camera's. Adds 1 and 2 to changed for what it set.
    static void PlaceInFrontOfCamera(Canvas& canvas, uint32_t& changed);
    // PlaceInFrontOfCamera, then reports what changed.
    void FollowCamera();

    // --- Collection ------------------------------------------------------
    // When flag 4 is set: rebuilds the render list from the hierarchy,
    // sorts the nested canvases and numbers the sorting owner's tree.
    void RecollectRenderers();
    // Numbers every renderer record of c's tree in drawing order, nested
    // canvases taking the place of their placeholder records.
    static void AssignAbsoluteDepths(Canvas& canvas, int32_t& counter);
    // True when a goes strictly before b in a nested list.
    static bool CompareNestedCanvases(Canvas* a, Canvas* b);

    // --- Alpha and matrices ------------------------------------------------
    // The canvas groups from this canvas's object up to the root, one canvas
    // level at a time.
    float GetCanvasAlpha();
    Matrix4x4f GetRootWorldToLocal();
    Matrix4x4f GetRootLocalToWorld();
    // Orthographic over the target display (0..w, 0..h, -1000..1000) times
    // the root's local-to-world matrix.
    Matrix4x4f GetOverlayProjection();
    // The size of the canvas's target display: a display above 0 that the
    // platform reports, else the screen.
    void GetTargetDisplaySize(float& outWidth, float& outHeight);

    CanvasRenderList& GetRenderList() { return m_RenderList; }
    // The fence of the last batch-building job.
    JobFence& GetBatchFence() { return m_BatchState.buildFence; }
    CanvasBatchState& GetBatchState() { return m_BatchState; }

    // --- Batches and drawing ---------------------------------------------
    // Waits for the last build job; refits when asked (the frame never
    // does); re-collects, syncs the pending renderers and, with flag 2,
    // schedules the batch jobs; then the nested canvases in their order.
    void UpdateBatches(bool refit);
    // max(1, trunc(larger rect side x bucket size)); 120 without a rect
    // transform.
    int32_t GetMinDepthCellSize();
    // The bucket size the batches use: the root's, 0 read as 0.1, within
    // 0.01..1.
    float GetEffectiveBucketSize();
    // Waits for the build job and the geometry command.
    void WaitForBatches();
    // The batch groups in order with the overlay matrices; a nested canvas's
    // group draws that canvas in its place.
    void DrawOverlay();
    void DrawBatchGroupDirect(const CanvasBatchGroup& group);
    // Submits the groups to the camera as intermediate renderers (nested
    // canvases in their places); the counter numbers them across a call.
    // Nothing for a camera that is not active and enabled, unless on demand.
    void SubmitToCamera(Camera* camera, uint16_t& sequence, bool onDemand);
    void SubmitBatchGroup(const CanvasBatchGroup& group, const Matrix4x4f& matrix, uint32_t layer, Camera* camera,
                          uint16_t sequence);
    // The batch bounds united with the nested canvases', recomputed when
    // marked dirty. Empty: minimum +inf or maximum -inf in all three axes.
    MinMaxAABB GetHierarchyBounds();
    // Destroys the batch state; the canvas re-collects and rebuilds.
    virtual void ReleaseBatches();
    // The intermediate renderers made from this canvas's batches.
    RendererUserList& GetListeners() { return m_Listeners; }

    // The shared default materials ("UI/Default" and "UI/DefaultETC1", the
    // error shader when missing), made on first use with hide flags 61.
    static Material* GetDefaultCanvasMaterial();
    static Material* GetETC1SupportedCanvasMaterial();

    static void RegisterClass();
    // The message handlers of the class.
    static void InitializeClass();

private:
    friend class CanvasRenderer;

    void SetListFlags(uint16_t flags) { m_RenderList.SetFlags(flags); }
    void UpdateListMatrix() { m_RenderList.SetMatrix(GetRootWorldToLocal()); }
    void MarkBoundsDirtyUpward();
    void BroadcastDimensionsChange();
    void BroadcastHierarchyChanged();
    void RefreshSortingLayerValue();
    void ApplyEditedValues();
    void SanitizeReadValues();
    bool IsNestedIn(const Canvas& parent) const;
    void CollectRenderers(Transform& transform, float& counter);
    template<class NestedStep, class GroupStep>
    void WalkBatchGroups(NestedStep&& nestedStep, GroupStep&& groupStep);
    void AppendNestedPlaceholder(Canvas& nested);
    // Renderers that name this canvas as theirs.
    void AddOwnedRenderer(CanvasRenderer& renderer);
    void RemoveOwnedRenderer(CanvasRenderer& renderer);

    // Stored.
    int32_t m_RenderMode;
    PPtr<Camera> m_Camera;
    float m_PlaneDistance;
    uint8_t m_PixelPerfect;
    uint8_t m_ReceivesEvents;
    uint8_t m_OverrideSorting;
    uint8_t m_OverridePixelPerfect;
    float m_SortingBucketNormalizedSize;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    int8_t m_TargetDisplay;

    // Run time.
    // Before the render list, which waits on the build fence when it goes.
    CanvasBatchState m_BatchState;
    CanvasRenderList m_RenderList;
    MinMaxAABB m_HierarchyBounds;
    RendererUserList m_Listeners;
    Canvas* m_ParentCanvas;
    float m_OrderIndex;
    float m_ScaleFactor;
    float m_ReferencePixelsPerUnit;
    bool m_HierarchyBoundsDirty;
    float m_AppliedPlaneDistance;
    bool m_AppliedPixelPerfect;
    bool m_AppliedOverrideSorting;
    float m_AppliedBucketSize;
    int16_t m_SortingLayerValue;
    dynamic_array<Canvas*> m_NestedCanvases;
    dynamic_array<CanvasRenderer*> m_OwnedRenderers;
};

// The nearest canvas on the transform's object or an ancestor's, enabled or
// not; null when there is none.
Canvas* FindCanvasInParents(const Transform* transform);

// Whether a box is empty: minimum +inf in x, y and z, or maximum -inf in all
// three.
bool IsEmptyCanvasBounds(const MinMaxAABB& box);
}  // namespace UI
