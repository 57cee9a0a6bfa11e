#pragma once

// CanvasRenderer (class 222): the drawable state of one UI element.
//
// It carries geometry (the counted shared data of a mesh), up to eight
// materials and as many pop materials (those of a second record drawn after
// the element's descendants), a main and an alpha texture, a colour, an
// optional clip rectangle, a cull flag and a pop-instruction flag. It does
// not draw: every setter ORs change bits (CanvasRendererDirty) and enters
// the renderer into its canvas's pending set; once per frame the canvas's
// update writes what changed into the renderer's one or two records of the
// canvas's CanvasRenderList (SyncToRenderList), and only the fields of the
// bits that are set. Which canvas holds the renderer and the order of its
// records are the canvas's (Canvas::RecollectRenderers).
//
// It stores only the component part. Main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/UI/CanvasRenderList.h"

class Material;
class Mesh;
class Texture;

namespace UI
{
class Canvas;
class CanvasManager;

// Which record fields the next sync rewrites.
enum CanvasRendererDirty : uint16_t
{
    kCanvasDirtyBounds = 0x001,
    kCanvasDirtyTransform = 0x002,
    kCanvasDirtyLocalBounds = 0x004,
    kCanvasDirtyMaterials = 0x008,
    kCanvasDirtyClipRect = 0x010,
    kCanvasDirtyGeometry = 0x020,
    kCanvasDirtyColor = 0x040,
    kCanvasDirtyGroupAlpha = 0x080,
    kCanvasDirtyRecordIndex = 0x100,
    kCanvasDirtyCull = 0x200,
    kCanvasDirtySyncWhenInactive = 0x400,
    kCanvasDirtyRebuildBatches = 0x800,
    // What attaching a slot marks: everything but kCanvasDirtySyncWhenInactive.
    kCanvasDirtyAllOnAttach = 0xbff,
};

// Material and pop-material lists longer than this are refused.
constexpr int32_t kCanvasRendererMaxMaterialSlots = 1024;

class CanvasRenderer : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(CanvasRenderer, Component, CLASS_CanvasRenderer)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    CanvasRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~CanvasRenderer() override;

    // Waits for the canvas's batch job when a slot is attached, detaches
    // both slots, clears and leaves the canvas.
    void WillUnregister() override;
    // With its object active, not loaded from a file and not collected yet:
    // takes the nearest canvas above as its own and asks it (and the canvases
    // above, up to the first that has records) to re-collect.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void WillDestroyGameObject() override;
    uint32_t GetMessageInterest() const override;

    // --- What the UI layer sets (each marks the bits its comment names) ---
    // Geometry, sub-meshes and local bounds from the mesh (null: none);
    // marks 0x825. More than eight sub-meshes are kept but warned about once
    // per call; only eight reach a record.
    void SetMesh(Mesh* mesh);
    // No mesh, white, no materials, no textures; marks 0xc6d, which is synced
    // even while the object is inactive.
    void Clear();
    // A different count resizes the list (new slots none) and marks 0x808;
    // a negative count, or one above 1024, is refused with an error.
    void SetMaterialCount(int32_t count);
    int32_t GetMaterialCount() const { return static_cast<int32_t>(m_Materials.size()); }
    // An index outside the list logs "Failed setting material. Index is out
    // of bounds." and changes nothing; a different material marks 0x808.
    void SetMaterial(Material* material, int32_t index);
    InstanceID GetMaterialID(int32_t index) const { return m_Materials[static_cast<size_t>(index)]; }
    void SetPopMaterialCount(int32_t count);
    int32_t GetPopMaterialCount() const { return static_cast<int32_t>(m_PopMaterials.size()); }
    void SetPopMaterial(Material* material, int32_t index);
    InstanceID GetPopMaterialID(int32_t index) const { return m_PopMaterials[static_cast<size_t>(index)]; }
    // Stores the texture's ID, texel size vector and alpha-only flag; marks
    // 0x808 when the ID or the flag changed.
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    // Stores a different colour; marks 0x840 in every case.
    void SetColor(const ColorRGBAf& colour);
    const ColorRGBAf& GetColor() const { return m_Colour; }
    void EnableRectClipping(const Rectf& rect);
    void DisableRectClipping();
    bool IsClipping() const { return m_ClippingEnabled; }
    const Rectf& GetClipRect() const { return m_ClipRect; }
    // A change marks 0xa00.
    void SetCull(bool cull);
    bool GetCull() const { return m_Cull; }
    // A change asks the canvas to re-collect; marks nothing.
    void SetHasPopInstruction(bool hasPopInstruction);
    bool GetHasPopInstruction() const { return m_HasPopInstruction; }
    // The main slot's depth in drawing order; -1 while not collected.
    int32_t GetAbsoluteDepth() const;
    // Whether a transform, bounds or clear change waits for the next sync.
    bool GetHasMoved() const;

    // --- The canvas's side -------------------------------------------------
    Canvas* GetCanvas() const { return m_Canvas; }
    // A different canvas: the renderer leaves the old canvas's pending set
    // first.
    void SetCanvas(Canvas* canvas);
    // Registers the main or the pop slot with the canvas's list and marks
    // everything but kCanvasDirtySyncWhenInactive; nothing for null.
    void AttachToRenderList(Canvas* canvas, bool pop);
    // Writes what the bits ask into the records of the attached slots, then
    // clears the bits. Nothing (the bits kept) while detached, without bits,
    // or while the object is inactive and no clear asked for a sync.
    void SyncToRenderList();
    void MarkCanvasMoved() { m_CanvasMoved = true; }
    void OnTransformChanged(uint32_t mask);
    // Takes the nearest canvas above; false when the caller must not mark
    // itself (the canvas re-collects instead).
    bool RefindCanvas();
    void OnCanvasGroupChanged();
    void OnCanvasHierarchyChanged();

    uint16_t GetDirtyBits() const { return m_Dirty; }
    const CanvasRenderSlot& GetMainSlot() const { return m_MainSlot; }
    const CanvasRenderSlot& GetPopSlot() const { return m_PopSlot; }
    int32_t GetVertexShare() const { return m_VertexCount; }
    int32_t GetIndexShare() const { return m_IndexCount; }
    const dynamic_array<SubMesh>& GetSubMeshes() const { return m_SubMeshes; }
    const MinMaxAABB& GetLocalBounds() const { return m_LocalBounds; }

    static void RegisterClass();
    static void InitializeClass();

private:
    friend class Canvas;
    friend class CanvasManager;

    // ORs the bits and enters the pending set of a canvas whose object is
    // active.
    void Mark(uint16_t bits);
    void UpdateGeometryCounts();
    void SyncRecord(CanvasRenderRecord& record, bool pop, uint16_t bits, bool rebuild);
    // Once per renderer: a sub-mesh no batch can hold is not drawn.
    void WarnOversizedSubMeshes(int32_t subMeshCount);
    void ReleaseGeometry();
    void SetMaterialSlot(dynamic_array<InstanceID>& list, Material* material, int32_t index);
    void ResizeMaterialList(dynamic_array<InstanceID>& list, int32_t count);

    ColorRGBAf m_Colour;
    SharedMeshData* m_Geometry;
    MinMaxAABB m_LocalBounds;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<InstanceID> m_Materials;
    dynamic_array<InstanceID> m_PopMaterials;
    int32_t m_MainTextureID;
    int32_t m_AlphaTextureID;
    Vector4f m_TexelSize;
    bool m_AlphaOnlyTexture;
    uint16_t m_Dirty;
    bool m_Cull;
    bool m_ClippingEnabled;
    Rectf m_ClipRect;
    bool m_HasPopInstruction;
    Canvas* m_Canvas;
    int32_t m_VertexCount;
    int32_t m_IndexCount;
    bool m_CanvasMoved;
    bool m_WarnedOversized;
    CanvasRenderSlot m_MainSlot;
    CanvasRenderSlot m_PopSlot;

    // The canvas manager's bookkeeping: the canvas whose pending set holds
    // the renderer (null when none) and the position there.
    Canvas* m_PendingCanvas;
    uint32_t m_PendingIndex;
    // Position in the owning canvas's list of its renderers.
    uint32_t m_OwnedIndex;
};
}  // namespace UI
