#pragma once

// Renderer (class 25, abstract): the component base of everything drawn
// from a game object (mesh, sprite and particle renderers). It contains a
// BaseRenderer, keeps the serialized renderer settings (materials, shadows,
// lightmaps, probes, sorting), decides when it belongs to the renderer
// scene, keeps its scene node up to date, turns visibility changes into
// "OnBecameVisible" / "OnBecameInvisible" and serves the script-visible
// renderer properties.
//
// Scene membership has three states: outside (handle -1, unlinked), pending
// (linked in the pending scene-refresh list) and registered. Enabling,
// activation and wake-up make a renderer pending; the next pending-list pass
// (ProcessPendingSceneRefresh) registers it when it should be drawn.
// Disabling, deactivation and destruction take it out at once (the scene
// defers a removal that happens while it renders); a visible renderer that
// leaves gets "OnBecameInvisible" at once.
//
// Main thread only; jobs read the BaseRenderer part through the scene and
// the fill requests.

#include <cstdint>

#include "Runtime/Camera/ObjectReference.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

class ShaderPropertySheet;
class Transform;

// Texts the script bindings raise as exceptions.
extern const char* const kMaterialArrayIsNullMessage;     // "material array is null"
extern const char* const kDestPropertyBlockIsNullMessage; // "dest property block is null"

namespace Quarn
{
class Renderer : public Component, public BaseRenderer
{
    QUARN_DECLARE_OBJECT_CLASS(Renderer, Component, CLASS_Renderer)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    Renderer(RendererType type, MemoryLabel label, ObjectCreationMode mode);
    // Releases the property block; the arrays free themselves.
    ~Renderer() override;

    // --- Object and component operations ---

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The component check, then FixSubsetIndices.
    void CheckConsistency() override;
    // Unlinks from the pending list (and leaves the scene when still in it).
    void WillUnregister() override { MainThreadCleanup(); }
    void MainThreadCleanup();
    // Run after Reset for a renderer made at run time: one material slot.
    void ResetFromContext() override;
    // Stores the OnWillRenderObject interest bit in the scene node.
    void MessageInterestChanged(uint32_t newInterest) override;
    // RemoveFromScene, then unlink from the pending list.
    void Deactivate(int32_t mode) override;

    // --- BaseRenderer operations ---

    void BecameVisible() override;
    void BecameInvisible() override;
    uint32_t GetLayer() const override;
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.size()); }
    InstanceID GetMaterialID(int slot) const override { return m_Materials[slot].instanceID; }
    int GetSubsetIndex(int slot) const override
    {
        return m_SubsetIndices.empty() ? slot : static_cast<int>(m_SubsetIndices[slot]);
    }
    void UpdateTransformAndBounds() override;
    Object* GetRendererObject() const override { return const_cast<Renderer*>(this); }
    // Subclasses recompute localAABB here.
    virtual void UpdateLocalBounds() {}

    // --- Scene membership and node upkeep ---

    // Enabled, renderer-active, attached, and the game object active.
    bool ShouldBeInScene() const;
    bool GetEnabled() const { return m_Enabled != 0; }
    void SetEnabled(bool enabled);
    bool GetRendererActive() const { return m_RendererActive != 0; }
    void SetRendererActive(bool active);
    void QueueSceneRefresh(bool active);
    bool IsPendingSceneRefresh() const { return m_SceneRefreshLink.IsInList(); }
    void RefreshSceneMembership();
    void AddToScene();
    void RemoveFromScene();
    void UpdateSceneNode();
    void UpdateLODInScene();
    void MarkBoundsDirty();
    void TransformChanged();
    void LayerChanged();
    bool IsVisible() const { return m_RendererData.IsVisibleFlagSet(); }

    // Every pending renderer refreshes its membership. With takeLateArrivals
    // the renderers that arrived during the previous pass go first into the
    // list (at its end). Renderers that arrive during this pass wait for the
    // next one.
    static void ProcessPendingSceneRefresh(bool takeLateArrivals);
    static size_t GetPendingSceneRefreshCount();

    // --- Transform and bounds ---

    // The game object's Transform without subset indices; else the static
    // batch root when it resolves; else null (the identity transform).
    Transform* GetTransformForRendering() const;
    // The script property `bounds`: the world bounds of the game object's
    // first renderer; an empty box when its extent is zero.
    static AABB GetScriptBounds(GameObject& gameObject);

    // --- Materials and subsets ---

    void SetMaterialCount(int count);
    void FixSubsetIndices();
    void SetSubsetIndex(int index, uint32_t value);
    void ClearSubsetIndices();
    const dynamic_array<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    // No range check: callers size the array first.
    void SetMaterialAt(InstanceID material, int index) { m_Materials[index].instanceID = material; }
    // Script `sharedMaterial` / `material` setters: at least one slot, slot
    // 0 takes the material (0 for none).
    void SetSharedMaterial(InstanceID material);
    // Script `sharedMaterials` setter; a null array (materials null) answers
    // false: the binding raises kMaterialArrayIsNullMessage.
    bool SetSharedMaterials(const InstanceID* materials, int count);
    // The slot's material replaced by the renderer's own copy; an index at or
    // beyond the count grows the count and stores a copy of the default
    // material. 0 when there is no material to copy.
    InstanceID GetMaterialInstance(int index);

    // --- Property block ---

    // Copies the block unless the renderer's sheet has the same full hash;
    // null clears the property block.
    void SetPropertyBlock(ShaderPropertySheet* block);
    void ClearPropertyBlock();
    // The renderer's own sheet (a shared one is copied first, none made).
    ShaderPropertySheet& GetUniquePropertySheet();
    ShaderPropertySheet* GetPropertyBlock() const { return m_RendererData.customProperties; }
    // Script `GetPropertyBlock`: false for a null destination (the binding
    // raises kDestPropertyBlockIsNullMessage); else a copy or a clear sheet.
    bool CopyPropertyBlockTo(ShaderPropertySheet* destination) const;

    // --- Sorting ---

    int32_t GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(int32_t id);
    void SetSortingLayerName(const char* name);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int32_t order);
    int16_t GetSortingLayerValue() const { return m_SortingLayerValue; }

    // --- Flags the scripts read and write directly ---

    bool GetReceiveShadows() const { return m_RendererData.GetReceiveShadows(); }
    void SetReceiveShadows(bool on) { m_RendererData.SetFlag(kReceiveShadowsBit, on); }
    uint32_t GetCastShadows() const { return m_RendererData.GetCastShadows(); }
    void SetCastShadows(uint32_t mode) { m_RendererData.SetFlagField(kCastShadowsMask, kCastShadowsShift, mode); }
    uint32_t GetLightProbeUsage() const { return m_RendererData.GetLightProbeUsage(); }
    void SetLightProbeUsage(uint32_t usage)
    {
        m_RendererData.SetFlagField(kLightProbeUsageMask, kLightProbeUsageShift, usage);
    }
    uint16_t GetLightmapIndex() const { return m_RendererData.lightmapIndex; }
    uint16_t GetLightmapIndexDynamic() const { return m_RendererData.dynamicLightmapIndex; }
    void SetLightmapIndices(uint16_t lightmapIndex, uint16_t dynamicIndex)
    {
        m_RendererData.lightmapIndex = lightmapIndex;
        m_RendererData.dynamicLightmapIndex = dynamicIndex;
    }
    // Where the renderer's first UV set lies in its real-time GI atlas.
    const Vector4f& GetLightmapTilingOffsetDynamic() const { return m_RendererData.dynamicLightmapST; }
    void SetLightmapTilingOffsetDynamic(const Vector4f& scaleOffset) { m_RendererData.dynamicLightmapST = scaleOffset; }

    static void RegisterClass();
    // Message handlers and animation bindings.
    static void InitializeClass();
    static void CleanupClass();

private:
    void RefreshSortingLayerValue();
    void RecomputeLayeringKey();

    dynamic_array<MaterialReference> m_Materials;
    dynamic_array<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    IntrusiveListNode<Renderer> m_SceneRefreshLink;
    uint8_t m_Enabled;
    uint8_t m_RendererActive;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    int16_t m_SortingLayerValue;
};

// The world bounds of the game object's first renderer (a dirty transform is
// refreshed first): true when an extent component is non-zero; otherwise, or
// without a renderer, the all-zero box and false.
bool GetGameObjectRendererBounds(GameObject& gameObject, AABB& outBounds);
// The first renderer's bounds in the game object's own local space (the
// renderer's local box through the Transform's world-to-local matrix times
// the renderer's world matrix): true when its local box has a non-zero
// extent; otherwise, or without a renderer, the all-zero box and false.
// Colliders size themselves with it when reset.
bool CalculateRendererBoundsForGameObject(GameObject& gameObject, AABB& outBounds);
}  // namespace Quarn

using Quarn::Renderer;
using Quarn::GetGameObjectRendererBounds;
using Quarn::CalculateRendererBoundsForGameObject;
