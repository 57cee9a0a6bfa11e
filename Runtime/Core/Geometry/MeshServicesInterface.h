// What the engine core reads of meshes, which live in a module above it. The
// meshes module installs its implementation when it starts; with none
// installed the core has no meshes to serve.
#pragma once

#include <cstdint>

class Mesh;

// Bits of a mesh's usage flags: the cooked collision shapes it asks for.
enum MeshUsageFlags : uint32_t
{
    kMeshUsageConvexCollision = 0x2,
    kMeshUsageTriangleCollision = 0x4,
};

class MeshServicesInterface
{
public:
    virtual ~MeshServicesInterface() {}

    // The mesh's usage flags (MeshUsageFlags bits).
    virtual uint32_t GetMeshUsageFlags(const Mesh& mesh) const = 0;
};

// Installs the meshes module's services (null removes them); returns the
// previous ones.
MeshServicesInterface* SetMeshServicesInterface(MeshServicesInterface* services);
MeshServicesInterface* GetMeshServicesInterface();
