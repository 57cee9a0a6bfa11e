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
#pragma once

#include <cstdint>

class Mesh;
class SerializedFileBuilder;

// Local identifiers of the three meshes.
enum : int64_t
{
    kLightVolumeIcosphereIdentifier = 10211,
    kLightVolumeIcosahedronIdentifier = 10212,
    kLightVolumePyramidIdentifier = 10213,
};

// The meshes made and added; they live until the builder has written.
class LightVolumeMeshes
{
public:
    LightVolumeMeshes() = default;
    ~LightVolumeMeshes();
    LightVolumeMeshes(const LightVolumeMeshes&) = delete;
    LightVolumeMeshes& operator=(const LightVolumeMeshes&) = delete;

    // False (with a message) when a mesh cannot be made.
    bool AddTo(SerializedFileBuilder& builder);
    // In the order icosphere, icosahedron, pyramid; null before AddTo.
    Mesh* Get(int index) const { return m_Made[index]; }

private:
    Mesh* m_Made[3] = {};
};
