// Blend shapes of a mesh: per-vertex deltas grouped into shapes (frames),
// frames grouped into named channels, and the full weight of every frame.
// Held by the Mesh itself, not by its shared payload.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/SmallString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"

struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    uint32_t index = 0;
};

// One frame: a run of BlendShapeData::vertices.
struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
};

// A named channel: a run of frames (shapes and full weights).
struct MeshBlendShapeChannel
{
    SmallString name{kMemGeometry};
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices{kMemGeometry};
    dynamic_array<MeshBlendShape> shapes{kMemGeometry};
    dynamic_array<MeshBlendShapeChannel> channels{kMemGeometry};
    // Parentheses: braces would make a one-element list holding the label.
    dynamic_array<float> fullWeights = dynamic_array<float>(kMemGeometry);

    void Clear()
    {
        vertices.clear_dealloc();
        shapes.clear_dealloc();
        channels.clear_dealloc();
        fullWeights.clear_dealloc();
    }
};
