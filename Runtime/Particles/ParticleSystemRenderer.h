#pragma once

// ParticleSystemRenderer (class 199, renderer type 7): draws the particles
// of the ParticleSystem on its own game object (found each time by exact
// class; no reference is kept). It owns no particles: the system hands it
// the particles' world bounds after each update, and for every camera that
// sees it the particle geometry is built anew by jobs into the device's
// dynamic vertex buffer (ParticleGeometry.h); the renderer keeps where that
// geometry lies and draws it. Billboards of all particle renderers in a run
// of nodes are drawn with one DrawChunk call per chunk, in ranges of at most
// 16384 quads that share one quad index list.
//
// It is renderable (enters the renderer scene) only while a particle system
// is on its game object. Shadows and reflection probes are off on a new
// renderer.
//
// The Mesh render mode keeps its meshes (RefreshMeshes: one-submesh meshes
// only, packed from the front, strips turned into triangle lists, with the
// largest bounds extent); each node of a Mesh renderer draws its batches
// (ParticleMeshGeometry.h) one range each, with the system's model matrix.
//
// Main thread only; the geometry jobs read copies of the settings.

#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Meshes/Renderer/Renderer.h"
#include "Runtime/Particles/ParticleGeometry.h"

class Mesh;
class ParticleSystem;
struct ShaderChannelBindings;

namespace Quarn
{
class ParticleSystemRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer, CLASS_ParticleSystemRenderer)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum { kMaxMeshes = 4 };

    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    // Unlinks the mesh user nodes, then the renderer's clean-up.
    void WillUnregister() override;
    // The renderer's, then RefreshMeshes, the renderable state and the
    // system's renderer traits.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Sizes: minimum at least 0 (NaN too), maximum at least the minimum;
    // normal direction in [0, 1].
    void CheckConsistency() override;
    // Stored fields back to their defaults; the renderer's are kept.
    void Reset() override;
    // The renderer's, then the system's culling hooks: an unseen system
    // that can run procedurally leaves the update until it is seen again.
    void BecameVisible() override;
    void BecameInvisible() override;
    // World bounds are the particles' world bounds, untransformed.
    void UpdateTransformAndBounds() override;
    // The world bounds through the transform's world-to-local matrix.
    void UpdateLocalBounds() override;
    // The base fill, then the particle draw block and draw functions.
    int FillRenderNode(RenderNode* nodes, const RenderNodeFillRequest& request) override;

    // From the system after each update and on play: stores the bounds and
    // marks them for the scene's next pick-up.
    void SetWorldBounds(const AABB& bounds);
    const AABB& GetParticleWorldBounds() const { return m_WorldBounds; }
    // Renderable while a particle system is on the game object; the
    // system's renderer traits follow the settings.
    void RefreshSystemLink();
    ParticleSystem* GetParticleSystem() const;

    void RefreshMeshes();
    // A deleted mesh leaves the cache (its user node is unlinked).
    void OnMeshDeleted(Mesh* mesh);
    Mesh* GetCachedMesh(int index) const { return m_CachedMeshes[index]; }
    // The triangle list of cached mesh i when its one submesh is a strip;
    // empty otherwise.
    const dynamic_array<uint16_t>& GetMeshTriangleList(int index) const { return m_MeshTriangleLists[index]; }
    float GetMaxMeshRadius() const { return m_MaxMeshRadius; }

    const ParticleRendererSettings& GetSettings() const { return m_Settings; }
    // Stores the settings and tells the system (no consistency check).
    void SetSettings(const ParticleRendererSettings& settings);
    void SetMesh(int index, InstanceID mesh) { m_Meshes[index] = PPtr<Mesh>::FromInstanceID(mesh); }
    InstanceID GetMeshID(int index) const { return m_Meshes[index].GetInstanceID(); }

    // The geometry of the last preparation (ParticleGeometry.cpp).
    struct Geometry
    {
        DynamicVBOChunkHandle chunk;
        uint32_t vertexByteOffset = 0;
        uint32_t indexByteOffset = 0;
        uint32_t particleCount = 0;
        Matrix4x4f drawMatrix;
        ParticleMeshBatchTable meshBatches;
        Matrix4x4f cachedViewMatrix;
        Matrix4x4f cachedClipMatrix;
        uint32_t cachedCameraKey = 0;
    };
    Geometry& GetGeometry() { return m_Geometry; }
    const Geometry& GetGeometry() const { return m_Geometry; }

    static void RegisterClass();
    // The "OnDidModifyMeshDelete" handler and the main-thread node fill of
    // renderer type 7.
    static void InitializeClass();

private:
    void UnlinkMeshNodes();

    ParticleRendererSettings m_Settings;
    PPtr<Mesh> m_Meshes[kMaxMeshes];
    Mesh* m_CachedMeshes[kMaxMeshes];
    IntrusiveListNode<Object> m_MeshUserNodes[kMaxMeshes];
    dynamic_array<uint16_t> m_MeshTriangleLists[kMaxMeshes];
    float m_MaxMeshRadius;
    AABB m_WorldBounds;
    Geometry m_Geometry;
};

// The block a particle render node points to (the queue's per-frame
// memory).
struct ParticleNodeData
{
    Matrix4x4f cameraToWorld;
    DynamicVBOChunkHandle chunk;
    uint32_t vertexByteOffset;
    uint32_t indexByteOffset;
    uint32_t particleCount;
    Matrix4x4f drawMatrix;
    ParticleMeshBatchTable meshBatches;
    Matrix4x4f cachedViewMatrix;
    Matrix4x4f cachedClipMatrix;
    uint32_t cachedCameraKey;
    uint16_t renderMode;
};

// Node draw functions: billboards in ranges of at most 16384 quads, one
// DrawChunk per run of nodes in the same chunk; Mesh nodes each on their own
// with their model matrix, one range per batch; nodes without particles draw
// nothing.
void DrawParticleNode(const RenderNode* nodes, int nodeIndex, const ShaderChannelBindings& bindings, int subsetIndex);
void DrawParticleNodes(const RenderNode* nodes, const BatchRunRecord& run, const ShaderChannelBindings& bindings);

// The system on a game object hands its renderer (if any) the bounds / asks
// it to follow the system's presence.
void SetParticleRendererWorldBounds(GameObject& gameObject, const AABB& bounds);
void RefreshParticleRendererOf(GameObject& gameObject);
}  // namespace Quarn

using Quarn::ParticleSystemRenderer;
using Quarn::SetParticleRendererWorldBounds;
using Quarn::RefreshParticleRendererOf;
