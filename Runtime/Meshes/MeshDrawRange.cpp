/*
 * Turns a submesh record into the range a draw uses, choosing between its stored indices and its
 * converted triangle list, and provides the index clamp and bounds check that go with it. The
 * functions keep no state; a draw clamps the index, gets the range and then checks it.
 */
#include "Runtime/Meshes/MeshDrawRange.h"

#include "Runtime/Meshes/SharedMeshData.h"

namespace
{
const int32_t kTopologyTriangles = 0;
const int32_t kTopologyStrip = 1;
const int32_t kTopologyQuads = 2;
}  // namespace

GfxDrawRange GetSubMeshDrawRange(const SubMesh& subMesh, bool tessellating)
{
    GfxDrawRange range{};
    range.topology = subMesh.topology;
    range.firstIndexByte = subMesh.firstByte;
    range.indexCount = static_cast<int32_t>(subMesh.indexCount);
    range.baseVertex = 0;
    range.firstVertex = static_cast<int32_t>(subMesh.firstVertex);
    range.vertexCount = static_cast<int32_t>(subMesh.vertexCount);
    const bool converted = (!tessellating && subMesh.topology == kTopologyQuads) ||
                           (tessellating && subMesh.topology == kTopologyStrip);
    if (converted)
    {
        range.topology = kTopologyTriangles;
        range.firstIndexByte = subMesh.convertedFirstByte;
        range.indexCount = static_cast<int32_t>(subMesh.convertedIndexCount);
    }
    // The vertex range is the same for both index lists; only topology, first byte and index count
    // are swapped.
    return range;
}

int ClampSubMeshIndex(int index, int subMeshCount)
{
    if (subMeshCount <= 0)
        return 0;
    if (index < 0 || index >= subMeshCount)
        return subMeshCount - 1;
    return index;
}

bool IsDrawRangeInsideIndexData(const GfxDrawRange& range, uint64_t indexBytes)
{
    if (range.indexCount <= 0)
        return false;
    // Summed in 64 bits so a first byte near the 32-bit limit cannot wrap to a small end.
    const uint64_t end = static_cast<uint64_t>(range.firstIndexByte) + 2ull * static_cast<uint64_t>(range.indexCount);
    return end <= indexBytes;
}
