/*
 * Appends triangle lists for strips and quads behind a mesh's own 16-bit indices and records where
 * each list landed. Submeshes are handled in order, each reading from the front part and writing
 * at the current end, so one submesh's output moves the next one's start. A submesh that is
 * skipped adds nothing and keeps its converted range.
 */
#include "Runtime/Meshes/StripAndQuadExpansion.h"

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/SharedMeshData.h"

void ExpandStripAndQuadIndices(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices)
{
    // The mesh's own data: appended triangles are never a submesh's source.
    const uint64_t sourceCount = indices.size();
    for (SubMesh& subMesh : subMeshes)
    {
        const bool strip = subMesh.topology == kPrimitiveTriangleStrip && subMesh.indexCount >= 3;
        const bool quads = subMesh.topology == kPrimitiveQuads && subMesh.indexCount >= 4;
        if (!strip && !quads)
            continue;
        const uint32_t n = subMesh.indexCount;
        // The sum is 64-bit so that a huge count cannot wrap past the check, and an odd byte
        // offset cannot address a 16-bit index.
        if ((subMesh.firstByte & 1) != 0 || static_cast<uint64_t>(subMesh.firstByte / 2) + n > sourceCount)
            continue;
        const size_t first = subMesh.firstByte / 2;
        const size_t base = indices.size();
        // Upper bound before degenerate triangles are dropped: a strip of 5 reserves 9 indices,
        // and 6 quad indices reserve 6.
        const size_t room = strip ? 3 * (static_cast<size_t>(n) - 2) : 6 * static_cast<size_t>(n / 4);
        indices.resize_uninitialized(base + room);
        if (indices.size() != base + room)
        {
            indices.resize_uninitialized(base);
            continue;
        }
        // Both pointers are taken after the resize, which may move the array.
        uint16_t* out = indices.data() + base;
        const uint16_t* in = indices.data() + first;
        size_t written = 0;
        if (strip)
        {
            for (uint32_t l = 0; l + 2 < n; ++l)
            {
                const uint16_t a = in[l], b = in[l + 1], c = in[l + 2];
                if (a == b || b == c || a == c)
                    continue;
                // Exchanging the first two on odd positions keeps the winding: strip 0 1 2 3 gives
                // (0, 1, 2), then (2, 1, 3).
                out[written++] = (l & 1) ? b : a;
                out[written++] = (l & 1) ? a : b;
                out[written++] = c;
            }
        }
        else
        {
            for (uint32_t q = 0; q + 4 <= n; q += 4)
            {
                out[written++] = in[q];
                out[written++] = in[q + 1];
                out[written++] = in[q + 2];
                out[written++] = in[q];
                out[written++] = in[q + 2];
                out[written++] = in[q + 3];
            }
        }
        // Gives back the room of skipped triangles, so the next submesh starts right behind this
        // one.
        indices.resize_uninitialized(base + written);
        subMesh.convertedFirstByte = static_cast<uint32_t>(base * 2);
        subMesh.convertedIndexCount = static_cast<uint32_t>(written);
    }
}
