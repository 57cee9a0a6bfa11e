#pragma once

// What the skinned-mesh emission shape asks of skinned mesh renderers: the
// renderer a reference names, its mesh, and a skinning record of its current
// pose. The layer that provides skinned mesh renderers installs itself
// (SetParticleSkinnedMeshServices returns the previous services; null
// uninstalls). Main thread.
//
// While none is installed no reference resolves to a skinned mesh renderer:
// the skinned-mesh shape has no mesh and its particles keep the initial
// module's start.

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Math/Matrix4x4.h"

class BaseRenderer;
class Mesh;

// The pose of a skinned mesh as the emission shape reads it. Influences per
// vertex: 4 bones: BoneInfluence (four weights, four indices); 2 bones:
// BoneInfluence2 (two weights, two indices); 1 bone: one int32 index. One
// matrix per bone: the matrix given to PrepareSkinning times the bone's world
// matrix times the mesh's bind pose of that bone, so skinned vertices come
// out in the space of that matrix. A bone index outside [0, boneCount)
// weighs nothing.
struct ParticleSkinningRecord
{
    int32_t bonesPerVertex = 0;
    const void* influences = nullptr;
    uint32_t vertexCount = 0;
    const Matrix4x4f* boneMatrices = nullptr;
    int32_t boneCount = 0;
};

class ParticleSkinnedMeshServices
{
public:
    virtual ~ParticleSkinnedMeshServices() {}
    // The live skinned mesh renderer of the instance ID, or null.
    virtual BaseRenderer* ResolveRenderer(InstanceID renderer) = 0;
    // Its mesh, or null.
    virtual Mesh* GetMesh(BaseRenderer& renderer) = 0;
    // A record of the current pose in the space of matrix; null when the
    // mesh has no bind poses or bone weights, or the bones do not resolve.
    virtual ParticleSkinningRecord* PrepareSkinning(BaseRenderer& renderer, const Matrix4x4f& matrix) = 0;
    // Frees a record (null allowed).
    virtual void ReleaseSkinning(ParticleSkinningRecord* record) = 0;
};

ParticleSkinnedMeshServices* SetParticleSkinnedMeshServices(ParticleSkinnedMeshServices* services);
ParticleSkinnedMeshServices* GetParticleSkinnedMeshServices();
