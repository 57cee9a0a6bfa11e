#pragma once

// ShapeModule: where a new particle starts and in which direction it
// leaves. After the initial module has written a particle at the emitter's
// origin moving along the emitter's z axis, the shape module draws a point
// and a direction in the space of one of fifteen shapes, scales the point by
// the system's shape scale, turns both by the emitter matrix, adds the point
// to the particle's position and replaces its direction (keeping the
// velocity's length). It also reports the box its particles can reach.
//
// The mesh shapes (mesh, mesh renderer, skinned mesh renderer) start
// particles on a vertex, an edge or the surface of a mesh's triangles
// (ShapeModuleMesh.cpp): the module keeps a table of the triangles with
// their areas and material colours, and holds the mesh's data (and, for a
// skinned mesh, the bone matrices of its pose) from AcquireMeshData before
// each update job to ReleaseMeshData after it.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class Mesh;
class Object;
class ParticleBuffer;
class SharedMeshData;
struct ParticleSkinningRecord;
namespace Quarn
{
class MeshRenderer;
}

// The class a skinned-mesh reference names in the stored form.
struct ShapeSkinnedMeshRendererClass
{
    static const char* GetClassStringStatic() { return "SkinnedMeshRenderer"; }
};

enum ParticleShapeType : int32_t
{
    kShapeSphere = 0,
    kShapeSphereSurface = 1,
    kShapeHemisphere = 2,
    kShapeHemisphereSurface = 3,
    kShapeConeBase = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeBaseEdge = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeEdge = 9,
    kShapeCircle = 10,
    kShapeCircleEdge = 11,
    kShapeLine = 12,
    kShapeMeshRenderer = 13,
    kShapeSkinnedMeshRenderer = 14,
    kShapeTypeCount = 15,
};

class ShapeModule : public ParticleSystemModule
{
public:
    int32_t type;
    float radius;
    // Degrees.
    float angle;
    float length;
    float boxX, boxY, boxZ;
    // Degrees.
    float arc;
    int32_t placementMode;
    PPtr<Mesh> m_Mesh;
    PPtr<Quarn::MeshRenderer> m_MeshRenderer;
    PPtr<ShapeSkinnedMeshRendererClass> m_SkinnedMeshRenderer;
    int32_t m_MeshMaterialIndex;
    float m_MeshNormalOffset;
    bool m_UseMeshMaterialIndex;
    bool m_UseMeshColors;
    bool randomDirection;

    // Cone base of radius 1 and angle 25, length 5, unit box, full arc.
    ShapeModule();
    // Releases held mesh data and leaves the mesh's user list.
    ~ShapeModule();
    static const char* GetTypeString() { return "ShapeModule"; }

    void ResetSeed(uint32_t randomSeed) { m_Random.Seed(randomSeed); }
    // Copies the shape settings (type to randomDirection), not the generator.
    void CopyFrom(const ShapeModule& other);

    // Places and aims particles [first, count) of the buffer emitted through
    // matrix, with the system's shape scale.
    void Start(ParticleBuffer& buffer, const Matrix4x4f& matrix, size_t first, const Vector3f& shapeScale,
               bool computeAxis);
    // The final step shared by every shape: point p and direction d in shape
    // space (randomDirection: d drawn anew), point scaled by shapeScale and
    // turned by matrix onto the position, d turned onto the velocity with
    // the velocity's length kept, and the rotation axis.
    void ApplySample(ParticleBuffer& buffer, size_t i, const Matrix4x4f& matrix, const Vector3f& shapeScale,
                     const Vector3f& p, const Vector3f& d, bool randomDirection, bool computeAxis);

    // Widens boundsMin/boundsMax (shape space, scaled by shapeScale) by the
    // reach of directions over the near and far distances.
    void GetProceduralBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& shapeScale, float nearDistance,
                             float farDistance) const;

    // type [0, 14], placementMode [0, 2], angle [0, 90], radius above 0.01
    // (NaN: 0.01), length and box sizes at least 0, arc [0, 360].
    void CheckConsistency();

    // Version 2; reading version 1 data with the cone base type turns
    // randomDirection on.
    static constexpr bool kMightContainPPtr = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---- Mesh shapes (ShapeModuleMesh.cpp; main thread unless noted) ----
    // One entry of the emitting triangles: colour (red in the lowest byte),
    // area in mesh space, corner indices.
    struct EmissionTriangle
    {
        uint32_t color;
        float area;
        uint16_t indices[3];
    };
    // The object the mesh's change messages reach (the particle system).
    void SetOwner(Object* owner) { m_MeshLink.owner = owner; }
    static bool IsMeshType(int32_t shapeType)
    {
        return shapeType == kShapeMesh || shapeType == kShapeMeshRenderer || shapeType == kShapeSkinnedMeshRenderer;
    }
    // Resolves the mesh and its bounds by type, joins the mesh's user list,
    // clamps the submesh index and rebuilds the triangle table.
    void RefreshMesh();
    // The table of the cached mesh's triangles (all submeshes, or the chosen
    // one), sorted by area, largest first. A submesh that is neither a list
    // nor a strip, has no indices or names a vertex past the mesh's drops
    // the mesh.
    void BuildTriangleTable();
    // "OnDidModifyMeshDelete": forgets the mesh (resolved again on the next
    // acquisition).
    void OnMeshDeleted();
    // Before the update job (and when a sub-emitter snapshot of the system
    // is taken): the mesh's data and, for a skinned mesh, its pose through
    // worldToLocal. Only for the mesh types, and only when nothing is held.
    void AcquireMeshData(const Matrix4x4f& worldToLocal);
    // After the job: drops what AcquireMeshData took.
    void ReleaseMeshData();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    const AABB& GetMeshBounds() const { return m_MeshBounds; }
    float GetMeshTotalArea() const { return m_MeshTotalArea; }
    const dynamic_array<EmissionTriangle>& GetTriangleTable() const { return m_Triangles; }
    bool HoldsMeshData() const { return m_HeldMeshData != nullptr; }
    const ParticleSkinningRecord* GetSkinningRecord() const { return m_Skinning; }

private:
    struct MeshReaders;
    // The mesh types' part of Start (job thread: reads the held data).
    void StartMesh(ParticleBuffer& buffer, const Matrix4x4f& matrix, size_t first, const Vector3f& shapeScale,
                   bool computeAxis);
    void SampleMeshVertex(const MeshReaders& readers, Vector3f& p, Vector3f& n, uint32_t& color);
    void SampleMeshSurface(const MeshReaders& readers, bool edge, Vector3f& p, Vector3f& n, uint32_t& color);
    void FetchMeshVertex(const MeshReaders& readers, uint32_t vertex, Vector3f& p, Vector3f& n,
                         uint32_t& color) const;
    void LinkToMesh(Mesh& mesh);
    void ClearMesh();

    template<class Sampler>
    void EachParticle(ParticleBuffer& buffer, const Matrix4x4f& matrix, size_t first, const Vector3f& shapeScale,
                      bool computeAxis, Sampler sampler);
    Vector3f UnitSpherePoint(float u1, float u2) const;
    void DiscPoint(float& x, float& y);

    // Mesh shapes, in this order before the generator.
    float m_MeshTotalArea;
    Mesh* m_CachedMesh;
    AABB m_MeshBounds;
    SharedMeshData* m_HeldMeshData;
    dynamic_array<EmissionTriangle> m_Triangles;
    // The largest vertex index of the table (checked against held data).
    uint32_t m_MaxTableIndex;
    IntrusiveListNode<Object> m_MeshLink;
    ParticleSkinningRecord* m_Skinning;

    ParticleRandom m_Random;
};

class MessageHandler;
// The particle system's handlers of the mesh messages of a sampled mesh:
// "OnDidModifyMesh" rebuilds the triangle table, "OnDidModifyMeshDelete"
// forgets the mesh; both complete the particle jobs first.
void RegisterShapeMeshMessages(MessageHandler& handler);
