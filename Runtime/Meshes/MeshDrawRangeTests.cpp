/*
 * Checks range selection, index clamping and the index-data bounds test on hand-filled structs,
 * without a device or a mesh.
 */
#include <gtest/gtest.h>

#include "Runtime/Meshes/MeshDrawRange.h"
#include "Runtime/Meshes/SharedMeshData.h"

TEST(Meshes_MeshDrawRange, QuadsAndStripsDrawTheirConvertedRangeByTessellation)
{
    // The stored and converted ranges differ in both offset and count, so picking the wrong one,
    // or mixing the two, fails an expectation.
    SubMesh subMesh;
    subMesh.firstByte = 16;
    subMesh.indexCount = 8;
    subMesh.convertedFirstByte = 40;
    subMesh.convertedIndexCount = 12;
    subMesh.firstVertex = 2;
    subMesh.vertexCount = 8;
    struct Case
    {
        int32_t topology;
        bool tessellating;
        int32_t drawnTopology;
        uint32_t firstByte;
        int32_t indexCount;
    };
    const Case cases[] = {
        {2, false, 0, 40, 12}, {2, true, 2, 16, 8},  // quads: triangles, or the patches
        {1, false, 1, 16, 8},  {1, true, 0, 40, 12}, // strips: as stored, or triangles
        {0, false, 0, 16, 8},  {0, true, 0, 16, 8},  {3, false, 3, 16, 8},
    };
    // One SubMesh serves every case; only its topology changes between rounds.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.topology) + (c.tessellating ? " tessellating" : ""));
        subMesh.topology = c.topology;
        const GfxDrawRange range = GetSubMeshDrawRange(subMesh, c.tessellating);
        EXPECT_EQ(range.topology, c.drawnTopology);
        EXPECT_EQ(range.firstIndexByte, c.firstByte);
        EXPECT_EQ(range.indexCount, c.indexCount);
        EXPECT_EQ(range.baseVertex, 0);
        EXPECT_EQ(range.firstVertex, 2);
        EXPECT_EQ(range.vertexCount, 8);
    }
}

TEST(Meshes_MeshDrawRange, SubMeshIndicesClampAndRangesMustLieInTheUploadedIndices)
{
    EXPECT_EQ(ClampSubMeshIndex(7, 3), 2);
    EXPECT_EQ(ClampSubMeshIndex(-1, 3), 2);
    EXPECT_EQ(ClampSubMeshIndex(1, 3), 1);
    EXPECT_EQ(ClampSubMeshIndex(4, 0), 0);

    GfxDrawRange range{};
    range.firstIndexByte = 40;
    range.indexCount = 12;
    // 40 + 2 * 12 = 64, so the range ends exactly at the buffer's end and still fits; 62 bytes are
    // one index short.
    EXPECT_TRUE(IsDrawRangeInsideIndexData(range, 64));
    EXPECT_FALSE(IsDrawRangeInsideIndexData(range, 62));
    // In 32 bits 0xFFFFFFF0 + 24 would wrap to 8 and pass, so this needs the 64-bit sum.
    range.firstIndexByte = 0xFFFFFFF0u;
    EXPECT_FALSE(IsDrawRangeInsideIndexData(range, 64));
    range.firstIndexByte = 0;
    // The end would be 0 and within the 64 bytes; the range is refused because it holds no
    // indices.
    range.indexCount = 0;
    EXPECT_FALSE(IsDrawRangeInsideIndexData(range, 64));
}
