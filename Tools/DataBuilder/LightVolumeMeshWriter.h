// The light-volume meshes of "quarn default resources", which the deferred
// paths draw their point and spot lights with: "icosphere.fbx" (10211: an
// icosahedron subdivided once), "icosahedron.fbx" (10212) and "pyramid.fbx"
// (10213). Each bounds the light under the paths' transforms: the two
// spheres hold the unit sphere (their nearest face plane lies at distance 1
// from the centre, their corners within 1.27, the reach light culling
// allows), and the pyramid has its apex at the origin and its base square at
// z 1 with corners at x, y = +-1. Their front faces face outwards (the light
// draws cull back faces, or front faces from inside); normals point
// outwards.
//
// The data builder writes them as stored mesh records of its own (the
// engine's Mesh class sits above it): positions and normals interleaved in
// one stream, one submesh of 16-bit triangle indices, the bounds, nothing
// compressed, skinned or baked, in the byte layout the Mesh class reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Vector3.h"

class SerializedFileBuilder;

// Local identifiers of the three meshes.
enum : int64_t
{
    kLightVolumeIcosphereIdentifier = 10211,
    kLightVolumeIcosahedronIdentifier = 10212,
    kLightVolumePyramidIdentifier = 10213,
};

struct LightVolumeGeometry
{
    const char* name;          // the mesh's own name, "icosphere"
    int64_t identifier;        // its local identifier
    Vector3f inside;           // a point within the volume
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;  // outwards from `inside`
    std::vector<uint32_t> triangles;
};

// The three volumes in the order icosphere, icosahedron, pyramid.
std::vector<LightVolumeGeometry> MakeLightVolumeGeometry();

// The stored record (little-endian) of a mesh of that name holding the
// positions and normals (one per vertex) and one submesh of the triangles,
// with its bounds. Empty when the counts do not fit (normals not one per
// position, an index past the vertices or above 16 bits).
std::vector<uint8_t> WriteTriangleMeshRecord(const std::string& name, const std::vector<Vector3f>& positions,
                                             const std::vector<Vector3f>& normals,
                                             const std::vector<uint32_t>& triangles);

// Adds the three meshes under their identifiers.
void AddLightVolumeMeshes(SerializedFileBuilder& builder);
