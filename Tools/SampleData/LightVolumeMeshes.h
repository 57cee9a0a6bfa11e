// The light-volume meshes of the sample's "quarn default resources" (see
// Tools/DataBuilder/LightVolumeMeshWriter.h for what they hold), made as
// the engine's Mesh objects from the data builder's geometry, so that the
// sample's file and the data builder's own hold the same meshes.
#pragma once

#include "Tools/DataBuilder/LightVolumeMeshWriter.h"

class Mesh;
class SerializedFileBuilder;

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
