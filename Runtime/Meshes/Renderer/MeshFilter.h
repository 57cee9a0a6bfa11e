#pragma once

// MeshFilter (class 33): names the mesh its game object shows and hands it
// to the game object's MeshRenderer: when the filter wakes, when its mesh is
// set, and when a component is added to the game object ("OnDidAddComponent"),
// so that a renderer added later gets the filter's mesh. A stored field named
// "m_LodMesh" is read into m_Mesh. Main thread.

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameObjects/Component.h"

class Mesh;

namespace Quarn
{
class MeshFilter : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(MeshFilter, Component, CLASS_MeshFilter)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    MeshFilter(MemoryLabel label, ObjectCreationMode mode);
    ~MeshFilter() override;

    // The component's, then AssignMeshToRenderer.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The game object's MeshRenderer (exact class) takes m_Mesh when its
    // mesh differs; nothing without a game object or renderer.
    void AssignMeshToRenderer();
    // Stores the mesh and hands it to the renderer.
    void SetSharedMesh(InstanceID mesh);
    InstanceID GetSharedMesh() const { return m_Mesh.GetInstanceID(); }
    // The filter's own instance of its mesh (Mesh::InstantiateForFilter),
    // stored as the shared mesh when it differs.
    Mesh* GetMesh();
    void SetMesh(Mesh* mesh);

    // With the "m_LodMesh" name conversion.
    static void RegisterClass();
    // The "OnDidAddComponent" handler.
    static void InitializeClass();
    static void CleanupClass() {}

private:
    PPtr<Mesh> m_Mesh;
};
}  // namespace Quarn

using Quarn::MeshFilter;
