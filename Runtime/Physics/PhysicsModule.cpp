/*
 * Lets engine code outside the physics module reach the kit, rigid bodies, colliders and cloth
 * through the abstract IPhysics, without seeing kit types. Calls arrive at one shared, stateless
 * object, which checks its input, casts opaque handles or components to their real types and
 * forwards to the kit, the manager or the component. Meshes made here go back through the release
 * method of their own kind.
 */
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/PhysicsModule.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CollisionMeshData.h"
#include "Runtime/Physics/PhysicsKitGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace physx;

namespace
{
class PhysicsModuleInterface : public IPhysics
{
public:
    PhysicsKitMesh* CreateMeshCollisionData(Mesh* mesh, bool convex, const Matrix4x4f* transform,
                                            int transformFlags) override
    {
        if (mesh == nullptr)
            return nullptr;
        return static_cast<PhysicsKitMesh*>(CreatePxMeshFromMesh(*mesh, convex, transform, transformFlags));
    }

    PhysicsKitMesh* CreateMeshFromBakedData(int kind, const void* bytes, size_t byteCount) override
    {
        // Without a running kit, or without bytes, the answer is null, so callers must be ready
        // for a missing mesh.
        PxPhysics* physics = GetPxPhysics();
        if (physics == nullptr || bytes == nullptr || byteCount == 0)
            return nullptr;
        // The stream only reads the caller's bytes and is released on every way out.
        MemoryStream stream(static_cast<uint8_t*>(const_cast<void*>(bytes)), static_cast<uint32_t>(byteCount));
        // Any other kind is read as a triangle mesh. The handle does not record which it is, so
        // the caller has to remember the kind for the release.
        if (kind == kPhysicsMeshConvex)
            return reinterpret_cast<PhysicsKitMesh*>(physics->createConvexMesh(stream));
        return reinterpret_cast<PhysicsKitMesh*>(physics->createTriangleMesh(stream));
    }

    void ReleaseTriangleMesh(PhysicsKitMesh* triangleMesh) override
    {
        // The cast is unchecked: only a handle made as a triangle mesh may come here.
        if (triangleMesh != nullptr)
            reinterpret_cast<PxTriangleMesh*>(triangleMesh)->release();
    }

    void ReleaseConvexMesh(PhysicsKitMesh* convexMesh) override
    {
        if (convexMesh != nullptr)
            reinterpret_cast<PxConvexMesh*>(convexMesh)->release();
    }

    Vector3f GetGravity() override
    {
        const PhysicsManager* manager = GetPhysicsManagerPtr();
        // With no manager, callers still get ordinary downward gravity.
        return manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
    }

    Vector3f GetRigidbodyVelocity(Component& rigidbody) override
    {
        // No class check here, unlike the state methods below: the caller must pass a Rigidbody.
        return static_cast<Rigidbody&>(rigidbody).GetVelocity();
    }

    bool GetRigidbodyState(Component& component, RigidbodyState& state) override
    {
        // For another component the answer is false and state keeps its old contents.
        if (!ClassRegistry::IsDerivedFrom(component.GetClassID(), CLASS_Rigidbody))
            return false;
        const Rigidbody& body = static_cast<Rigidbody&>(component);
        state.position = body.GetPosition();
        state.rotation = body.GetRotation();
        state.velocity = body.GetVelocity();
        state.angularVelocity = body.GetAngularVelocity();
        return true;
    }

    bool SetRigidbodyState(Component& component, const RigidbodyState& state) override
    {
        if (!ClassRegistry::IsDerivedFrom(component.GetClassID(), CLASS_Rigidbody))
            return false;
        Rigidbody& body = static_cast<Rigidbody&>(component);
        body.SetPositionAndRotation(state.position, state.rotation);
        body.SetVelocity(state.velocity);
        body.SetAngularVelocity(state.angularVelocity);
        return true;
    }

    int32_t GetColliderMaterial(Component& collider) override
    {
        if (!ClassRegistry::IsDerivedFrom(collider.GetClassID(), CLASS_Collider))
            return 0;
        // Hands out the material's instance ID, not a pointer; 0 also stands for a component that
        // is no collider.
        return static_cast<Collider&>(collider).GetMaterial().GetInstanceID();
    }

    void FreeMemory(void* block) override
    {
        // The block must have been allocated under this same label.
        if (block != nullptr)
            FreeLabeled(block, kMemDefault);
    }

    void UpdateClothSkinning(Cloth* cloth, void* positions, void* normals, void* tangents, int stride,
                             bool writeBack) override
    {
        if (cloth == nullptr)
            return;
        cloth->UpdateFromSkinning(positions, normals, tangents, stride);
        if (writeBack)
            cloth->FetchResults();
    }

    bool GetClothWorldBounds(Cloth* cloth, Vector3f& outCenter, Vector3f& outExtent) override
    {
        // A cloth without its kit object has no bounds to give, and both outputs stay untouched.
        if (cloth == nullptr || cloth->GetKitCloth() == nullptr)
            return false;
        outCenter = cloth->GetBoundsCenter();
        outExtent = cloth->GetBoundsExtent();
        return true;
    }
};
}  // namespace

IPhysics& GetPhysicsModuleInterface()
{
    // Made at the first call and shared by all later ones.
    static PhysicsModuleInterface s_Module;
    return s_Module;
}
