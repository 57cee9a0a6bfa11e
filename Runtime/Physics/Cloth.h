// Cloth: simulates the mesh of a skinned renderer as a kit cloth in the
// physics manager's cloth scene. The skinned vertices pull the particles
// through per-particle motion constraints (max distance) and separation
// constraints (collision sphere distance); sphere colliders and capsules
// push them away; the simulated positions and recomputed normals go back
// into the renderer's skinned vertices.
//
// Cloth is not a registered class: it has no class ID, no stored form and
// no script access, so no scene can hold one. Engine code makes it over a
// game object that has a SkinnedMeshRenderer and calls Setup; from then
// on skinning hands it each frame's vertices (UpdateFromSkinning, through
// IPhysics::UpdateClothSkinning) and the physics manager's cloth step lets
// it write its results back (FetchResults). Messages carry the game
// object's instance ID (the cloth has none of its own). Main thread only;
// FetchResults never runs while the cloth scene simulates.
#pragma once

#include <cstdint>

#include "Kits/Physics3D/PxPhysicsAPI.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics/PrimitiveColliders.h"

namespace Quarn
{
class SkinnedMeshRenderer;
}  // namespace Quarn
using Quarn::SkinnedMeshRenderer;
class GameObject;
class Mesh;
class Transform;

extern const char* const kClothMissingRendererMessage;   // "Cannot initialize Cloth: Missing SkinnedMeshRenderer component"
extern const char* const kClothNoCollisionMeshMessage;   // "Cannot initialize Cloth: Unable to extract collision mesh"
extern const char* const kClothNoFabricMessage;          // "Cannot initialize Cloth: Could not create PhysX PxClothFabric"
extern const char* const kClothAllParticlesFixedMessage; // "All cloth particles are fixed so the Cloth component is not initialized"

// Per particle: how far it may leave its skinned position (0 or below:
// it is fixed there) and how far behind its skinned surface it must stay.
struct ClothConstrainCoefficients
{
    float maxDistance;
    float collisionSphereDistance;
};

// Two sphere colliders; both set and different make a tapered capsule.
struct ClothSphereColliderPair
{
    PPtr<SphereCollider> first;
    PPtr<SphereCollider> second;
};

// A capsule on a transform (no capsule collider class exists): the stored
// capsule record placed by the transform.
struct ClothCapsuleCollider
{
    PPtr<Transform> transform;
    CapsuleRecord capsule;
};

class Cloth
{
public:
    explicit Cloth(GameObject& gameObject);
    // Releases the kit cloth.
    ~Cloth();
    Cloth(const Cloth&) = delete;
    Cloth& operator=(const Cloth&) = delete;

    // The setters check the range (errors without an object), store the
    // value (clamped) and apply it when the kit cloth exists.
    void SetBendingStiffness(float value);
    float GetBendingStiffness() const { return m_BendingStiffness; }
    void SetStretchingStiffness(float value);
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    void SetUseTethers(bool value);
    bool GetUseTethers() const { return m_UseTethers; }
    void SetDamping(float value);
    float GetDamping() const { return m_Damping; }
    void SetFriction(float value);
    float GetFriction() const { return m_Friction; }
    void SetCollisionMassScale(float value);
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    void SetUseVirtualParticles(bool value);
    bool GetUseVirtualParticles() const { return m_UseVirtualParticles; }
    void SetSolverFrequency(float value);
    float GetSolverFrequency() const { return m_SolverFrequency; }
    void SetSleepThreshold(float value);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    // These reach the kit at the next ApplySettings.
    void SetUseGravity(bool value) { m_UseGravity = value; }
    bool GetUseGravity() const { return m_UseGravity; }
    void SetInertiaScale(float value) { m_InertiaScale = value; }
    float GetInertiaScale() const { return m_InertiaScale; }
    void SetUseContinuousCollision(bool value) { m_UseContinuousCollision = value; }
    bool GetUseContinuousCollision() const { return m_UseContinuousCollision; }
    // 1: the simulation alone; below 1 the skinned positions are mixed in.
    void SetSimulationBlend(float value) { m_SimulationBlend = value; }
    float GetSimulationBlend() const { return m_SimulationBlend; }

    // One entry per particle; an array of another length is refused with
    // an error and the coefficients stay.
    bool SetCoefficients(const dynamic_array<ClothConstrainCoefficients>& coefficients);
    const dynamic_array<ClothConstrainCoefficients>& GetCoefficients() const { return m_Coefficients; }
    // The colliders reach the kit at the next Setup.
    void SetSphereColliders(const dynamic_array<ClothSphereColliderPair>& pairs) { m_SphereColliders = pairs; }
    void SetCapsuleColliders(const dynamic_array<ClothCapsuleCollider>& capsules) { m_CapsuleColliders = capsules; }
    // The next update puts the particles on the skinned positions.
    void RequestTeleport() { m_TeleportRequested = true; }

    // Every setting to the kit cloth, in the kit's order.
    void ApplySettings();
    // Builds the kit cloth from the renderer's mesh (the set-up messages
    // above on failure, leaving no kit cloth).
    void Setup();
    // The kit cloth and its fabric go; the renderer forgets this cloth.
    void Release();
    // This frame's skinned vertices (normals may be null; tangents are not
    // used); the buffers must stay valid until FetchResults.
    void UpdateFromSkinning(void* positions, void* normals, void* tangents, int stride);
    // The simulated positions (and normals) into the last skinned buffers.
    void FetchResults();

    physx::PxCloth* GetKitCloth() const { return m_KitCloth; }
    GameObject* GetGameObject() const;
    int32_t GetInstanceID() const;
    int32_t GetParticleCount() const { return m_ParticleCount; }
    int32_t GetVertexCount() const { return m_VertexCount; }
    bool HasFixedParticles() const { return m_HasFixedParticles; }
    const dynamic_array<Vector3f>& GetParticlePositions() const { return m_ParticlePositions; }
    const dynamic_array<Vector3f>& GetParticleNormals() const { return m_ParticleNormals; }
    const dynamic_array<uint16_t>& GetTriangles() const { return m_Triangles; }
    const Vector3f& GetBoundsCenter() const { return m_BoundsCenter; }
    const Vector3f& GetBoundsExtent() const { return m_BoundsExtent; }
    // Normals of the particles from the triangles: area-weighted sums,
    // normalised, 0 where the length is not above 1e-5.
    static void ComputeClothNormals(const dynamic_array<Vector3f>& positions, const dynamic_array<uint16_t>& triangles,
                                    dynamic_array<Vector3f>& normals);

private:
    SkinnedMeshRenderer* GetRenderer() const;
    void ApplyColliders();
    void UpdateCollisionSpheres();
    void ApplyStiffness(physx::PxClothFabricPhaseType::Enum phase, float stiffness);
    void ApplyTethers();
    void ApplyVirtualParticles();
    void StoreBounds();

    PPtr<GameObject> m_GameObject;

    float m_BendingStiffness = 0.0f;
    float m_StretchingStiffness = 1.0f;
    bool m_UseTethers = true;
    bool m_UseGravity = true;
    float m_Damping = 0.0f;
    float m_InertiaScale = 1.0f;
    float m_Friction = 0.5f;
    float m_CollisionMassScale = 0.0f;
    bool m_UseContinuousCollision = true;
    bool m_UseVirtualParticles = false;
    float m_SolverFrequency = 300.0f;
    float m_SleepThreshold = 0.1f;
    float m_SimulationBlend = 1.0f;

    dynamic_array<ClothConstrainCoefficients> m_Coefficients;
    dynamic_array<ClothCapsuleCollider> m_CapsuleColliders;
    dynamic_array<ClothSphereColliderPair> m_SphereColliders;
    dynamic_array<int32_t> m_UniqueSpheres;
    dynamic_array<physx::PxClothCollisionSphere> m_CollisionSpheres;
    dynamic_array<uint32_t> m_NotedCapsules;

    PPtr<Mesh> m_Mesh;
    int32_t m_ParticleCount = 0;
    int32_t m_VertexCount = 0;
    dynamic_array<uint16_t> m_Remap;
    dynamic_array<uint16_t> m_Triangles;
    dynamic_array<Vector3f> m_ParticlePositions;
    dynamic_array<Vector3f> m_ParticleNormals;

    physx::PxCloth* m_KitCloth = nullptr;
    physx::PxScene* m_Scene = nullptr;
    Vector3f m_BoundsCenter = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_BoundsExtent = Vector3f(0.0f, 0.0f, 0.0f);
    uint8_t* m_SkinnedPositions = nullptr;
    uint8_t* m_SkinnedNormals = nullptr;
    int m_SkinnedStride = 0;
    bool m_TeleportRequested = false;
    bool m_HasFixedParticles = false;
    Vector3f m_SetupPosition = Vector3f(0.0f, 0.0f, 0.0f);
    // The mesh and vertex count the last set-up tried (a failed one is not
    // tried again until they change).
    int32_t m_TriedMesh = 0;
    uint32_t m_TriedVertexCount = 0;
};
