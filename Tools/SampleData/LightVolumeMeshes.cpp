/*
 * Builds a Mesh from each generated geometry and registers the set with the builder under the
 * geometries' identifiers. The meshes remain owned by LightVolumeMeshes, which deletes them in its
 * destructor.
 */
#include "Tools/SampleData/LightVolumeMeshes.h"

#include <cstdio>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Meshes/Mesh.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
Mesh* MakeLightVolumeMesh(const LightVolumeGeometry& g)
{
    Mesh* mesh = static_cast<Mesh*>(
        ClassRegistry::CreateObject(CLASS_Mesh, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->SetName(g.name);
    // The chain stops at the first setter that fails, and the half-filled mesh is deleted, so
    // callers get a complete mesh or null.
    if (!mesh->SetVertices(g.positions.data(), static_cast<uint32_t>(g.positions.size())) ||
        !mesh->SetNormals(g.normals.data(), static_cast<uint32_t>(g.normals.size())) ||
        !mesh->SetTriangles(g.triangles.data(), static_cast<uint32_t>(g.triangles.size()), 0, true))
    {
        DeleteObject(mesh);
        return nullptr;
    }
    return mesh;
}
}  // namespace

LightVolumeMeshes::~LightVolumeMeshes()
{
    for (Mesh* mesh : m_Made)
    {
        // A slot is null if AddTo never ran or that mesh failed; if only the second failed, slots
        // 0 and 2 are still freed here.
        if (mesh != nullptr)
            DeleteObject(mesh);
    }
}

bool LightVolumeMeshes::AddTo(SerializedFileBuilder& builder)
{
    const std::vector<LightVolumeGeometry> volumes = MakeLightVolumeGeometry();
    // The limit of 3 keeps writes inside m_Made: four volumes would fill three slots, then fail
    // the count check below.
    for (size_t i = 0; i < volumes.size() && i < 3; ++i)
        m_Made[i] = MakeLightVolumeMesh(volumes[i]);
    // Checking everything before the first AddObject means a failure adds nothing to the builder.
    if (volumes.size() != 3 || m_Made[0] == nullptr || m_Made[1] == nullptr || m_Made[2] == nullptr)
    {
        std::fprintf(stderr, "SampleData: the light-volume meshes cannot be made\n");
        return false;
    }
    for (size_t i = 0; i < volumes.size(); ++i)
        builder.AddObject(volumes[i].identifier, *m_Made[i]);
    return true;
}
