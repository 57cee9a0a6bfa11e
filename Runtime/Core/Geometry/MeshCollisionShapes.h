// The cooked collision shapes a mesh keeps for its colliders: at most one
// triangle mesh and one convex mesh of the physics kit, made through the
// physics module after the mesh was read, flagged stale when the mesh's
// geometry changes under them, and released with the mesh.
//
// Embedded in the mesh; main thread only. Without a physics module nothing
// is ever cooked.
#pragma once

class Mesh;
class PhysicsKitMesh;

class MeshCollisionShapes
{
public:
    MeshCollisionShapes() { Clear(); }
    // Gives back whatever is still held, so no kit object outlives its mesh.
    ~MeshCollisionShapes() { Release(); }

    MeshCollisionShapes(const MeshCollisionShapes&) = delete;
    MeshCollisionShapes& operator=(const MeshCollisionShapes&) = delete;

    // Forgets every shape without releasing it (construction).
    void Clear();

    // After the mesh's data was read: cooks each shape the mesh's usage flags
    // ask for and that does not exist yet.
    void CreateRequested(Mesh* mesh);

    // A shape the physics module built from the baked bytes stored with the
    // mesh (null when it built none), in place of the one held before, which
    // is released.
    void SetBaked(PhysicsKitMesh* kitMesh, bool convex);

    // The mesh's vertices or indices changed: existing shapes no longer match.
    void MarkStale();

    // Releases both shapes through the physics module.
    void Release();

    PhysicsKitMesh* GetTriangleMesh() const { return m_TriangleMesh; }
    PhysicsKitMesh* GetConvexMesh() const { return m_ConvexMesh; }
    bool IsStale() const { return m_Stale; }

private:
    PhysicsKitMesh* m_TriangleMesh;
    PhysicsKitMesh* m_ConvexMesh;
    bool m_Stale;
};
