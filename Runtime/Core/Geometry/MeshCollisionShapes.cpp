/*
 * Keeps two physics kit handles in step with one mesh: cooking fills the empty slots its usage
 * flags ask for, a baked mesh can take over a slot, and releasing empties both. The module and the
 * mesh services are looked up again on each call, so either may come or go between calls. A null
 * slot means "not built", which is what lets a later request try again.
 */
#include "Runtime/Core/Geometry/MeshCollisionShapes.h"

#include "Runtime/Core/Geometry/MeshServicesInterface.h"
#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"

void MeshCollisionShapes::Clear()
{
    m_TriangleMesh = nullptr;
    m_ConvexMesh = nullptr;
    m_Stale = false;
}

void MeshCollisionShapes::CreateRequested(Mesh* mesh)
{
    // Tested first and without a message, because running without physics is a normal setup; the
    // two checks below log errors.
    IPhysics* physics = GetIPhysics();
    if (!physics)
        return;
    if (!mesh)
    {
        LogFormat(kLogModeError, 0, "MeshCollisionShapes: no mesh given; no collision shapes cooked");
        return;
    }
    MeshServicesInterface* meshes = GetMeshServicesInterface();
    if (!meshes)
    {
        LogFormat(kLogModeError, 0, "MeshCollisionShapes: no mesh services are installed; no collision shapes cooked");
        return;
    }

    // Cooked untransformed: transform flags 0 leave the matrix unused.
    uint32_t usage = meshes->GetMeshUsageFlags(*mesh);
    // A failed cook leaves the slot null, so the next call repeats it; a filled slot, cooked or
    // baked, is kept.
    if ((usage & kMeshUsageTriangleCollision) && !m_TriangleMesh)
        m_TriangleMesh = physics->CreateMeshCollisionData(mesh, false, &Matrix4x4f::identity, 0);
    if ((usage & kMeshUsageConvexCollision) && !m_ConvexMesh)
        m_ConvexMesh = physics->CreateMeshCollisionData(mesh, true, &Matrix4x4f::identity, 0);
}

void MeshCollisionShapes::SetBaked(PhysicsKitMesh* kitMesh, bool convex)
{
    // A reference to the member itself, so the assignment at the end changes the chosen slot.
    PhysicsKitMesh*& slot = convex ? m_ConvexMesh : m_TriangleMesh;
    // Without this test, setting the held handle again would release it and then store it.
    if (slot == kitMesh)
        return;
    if (slot != nullptr)
    {
        if (IPhysics* physics = GetIPhysics())
        {
            if (convex)
                physics->ReleaseConvexMesh(slot);
            else
                physics->ReleaseTriangleMesh(slot);
        }
    }
    slot = kitMesh;
}

void MeshCollisionShapes::MarkStale()
{
    if (m_TriangleMesh || m_ConvexMesh)
        m_Stale = true;
}

void MeshCollisionShapes::Release()
{
    // Comes before the module lookup so that an empty object destroyed after physics has stopped
    // logs no error.
    if (!m_TriangleMesh && !m_ConvexMesh)
        return;
    IPhysics* physics = GetIPhysics();
    if (!physics)
    {
        // The module tears its kit down when it stops, taking these along;
        // the handles would only dangle.
        LogFormat(kLogModeError, 0, "MeshCollisionShapes: the physics module stopped before its collision meshes were released; dropping them");
        m_TriangleMesh = nullptr;
        m_ConvexMesh = nullptr;
        return;
    }
    if (m_ConvexMesh)
        physics->ReleaseConvexMesh(m_ConvexMesh);
    m_ConvexMesh = nullptr;
    if (m_TriangleMesh)
        physics->ReleaseTriangleMesh(m_TriangleMesh);
    m_TriangleMesh = nullptr;
}
