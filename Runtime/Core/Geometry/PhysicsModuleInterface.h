// The 3D physics module as the rest of the engine reaches it: one interface
// object that the module installs when it starts and removes when it stops.
// Callers test for null; the engine runs without the module.
//
// Declared here are the operations the engine core calls (cooked collision
// meshes for meshes); the module's further operations join this interface
// together with the module.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

namespace Quarn
{
class Component;
}
using Quarn::Component;
class Mesh;
class Matrix4x4f;
// A cooked collision mesh of the physics kit, convex or triangle; only the
// physics module looks inside.
class PhysicsKitMesh;
// The physics module's cloth over a skinned renderer (Runtime/Physics/Cloth.h).
class Cloth;

// The kinds of kit mesh built from baked bytes.
enum PhysicsMeshKind
{
    kPhysicsMeshTriangle = 0,
    kPhysicsMeshConvex = 1,
};

// A rigid body's state as one record: world position and rotation, linear
// and angular velocity.
struct RigidbodyState
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f angularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
};

class IPhysics
{
public:
    virtual ~IPhysics() {}

    // Cooks the mesh into a kit convex mesh (convex) or triangle mesh. With
    // non-zero transformFlags the positions are first transformed by the
    // upper-left 3x3 part of transform. Null when the kit builds none.
    virtual PhysicsKitMesh* CreateMeshCollisionData(Mesh* mesh, bool convex, const Matrix4x4f* transform, int transformFlags) = 0;
    // Builds a kit mesh of the kind (kPhysicsMeshTriangle or
    // kPhysicsMeshConvex) from the baked form stored with a mesh; the kit
    // reads the bytes from a memory stream. Null when the kit builds none.
    virtual PhysicsKitMesh* CreateMeshFromBakedData(int kind, const void* bytes, size_t byteCount) = 0;
    virtual void ReleaseTriangleMesh(PhysicsKitMesh* triangleMesh) = 0;
    virtual void ReleaseConvexMesh(PhysicsKitMesh* convexMesh) = 0;
    // The physics manager's gravity setting.
    virtual Vector3f GetGravity() = 0;
    // The linear velocity of a rigid body component (class Rigidbody). A
    // module without rigid bodies has none to report and answers zero.
    virtual Vector3f GetRigidbodyVelocity(Component& rigidbody) { return Vector3f(0.0f, 0.0f, 0.0f); }
    // Reads a rigid body component's state into the record; sets position,
    // rotation, velocity and angular velocity in that order, each with the
    // body's own checks. A module without rigid bodies answers false and
    // changes nothing.
    virtual bool GetRigidbodyState(Component& rigidbody, RigidbodyState& state) { return false; }
    virtual bool SetRigidbodyState(Component& rigidbody, const RigidbodyState& state) { return false; }
    // The instance ID of a collider's physics material (0 for none).
    virtual int32_t GetColliderMaterial(Component& collider) { return 0; }
    // Frees a block of the general heap (label kMemDefault); null is ignored.
    virtual void FreeMemory(void* block) {}
    // Hands this frame's skinned vertices to the cloth (positions and, when
    // not null, normals and tangents, stride bytes apart; the arrays stay
    // valid until the cloth's results are written back into them); with
    // writeBack the cloth writes its simulated positions and normals back
    // at once. A module without cloth leaves the vertices as they are.
    virtual void UpdateClothSkinning(Cloth* cloth, void* positions, void* normals, void* tangents, int stride,
                                     bool writeBack)
    {
    }
    // The cloth's world bounds after its last simulation; false without one.
    virtual bool GetClothWorldBounds(Cloth* cloth, Vector3f& outCenter, Vector3f& outExtent) { return false; }
};

// Installs the module's interface (null removes it); returns the previous one.
IPhysics* SetIPhysics(IPhysics* physics);
IPhysics* GetIPhysics();
