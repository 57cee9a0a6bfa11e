/*
 * Checks the index expansion by laying small submeshes into one index array, running it once and
 * comparing the appended indices and converted ranges with hand-written lists. A helper does this
 * for well-formed input and also confirms that the source indices kept their values. The second
 * test builds its submeshes directly, because it needs ranges that do not match the index data.
 */
#include "Runtime/Meshes/StripAndQuadExpansion.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/SharedMeshData.h"

namespace
{
struct ExpansionSubMesh
{
    int32_t topology;
    std::vector<uint16_t> indices;
};

// The appended indices of all submeshes together, and one range per submesh in input order,
// including those that were skipped.
struct ExpansionResult
{
    std::vector<uint16_t> appended;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // converted first byte, count
};

// Lays the submeshes one after another, expands, and returns what was
// appended and every converted range.
ExpansionResult ExpandSubMeshes(const std::vector<ExpansionSubMesh>& input)
{
    dynamic_array<SubMesh> subMeshes(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    for (const ExpansionSubMesh& in : input)
    {
        SubMesh subMesh;
        subMesh.topology = in.topology;
        // Offsets are in bytes, two per index: a submesh laid after 3 indices starts at byte 6.
        subMesh.firstByte = static_cast<uint32_t>(indices.size() * 2);
        subMesh.indexCount = static_cast<uint32_t>(in.indices.size());
        // A marker no case here produces as a real range, so an untouched range can be told from
        // one that was written, even one written with count 0.
        subMesh.convertedFirstByte = 0xBEEF;
        subMesh.convertedIndexCount = 0xBEEF;
        for (uint16_t index : in.indices)
            indices.push_back(index);
        subMeshes.push_back(subMesh);
    }
    // The boundary between source and appended indices has to be taken before the call, since the
    // array grows in it.
    const size_t own = indices.size();
    ExpandStripAndQuadIndices(subMeshes, indices);
    ExpansionResult result;
    result.appended.assign(indices.begin() + own, indices.end());
    for (const SubMesh& subMesh : subMeshes)
    {
        result.ranges.emplace_back(subMesh.convertedFirstByte, subMesh.convertedIndexCount);
        EXPECT_EQ(0u, subMesh.firstByte % 2);
    }
    // The mesh's own indices are untouched.
    size_t at = 0;
    // Walks the input in the order it was laid out, so at runs over the front part only.
    for (const ExpansionSubMesh& in : input)
        for (uint16_t index : in.indices)
            EXPECT_EQ(index, indices[at++]);
    return result;
}

// Must equal the marker that ExpandSubMeshes puts into both converted fields.
constexpr uint32_t kUnchanged = 0xBEEF;
}  // namespace

TEST(Meshes_StripAndQuadExpansion, StripsAndQuadsAppendTriangleListsAndPointTheirRangesAtThem)
{
    struct Case
    {
        const char* name;
        std::vector<ExpansionSubMesh> subMeshes;
        std::vector<uint16_t> appended;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
    };
    // Range starts are twice the index count in front of them. In the two-strip case 3 + 4 source
    // indices put the first list at byte 14, and its 3 indices put the second at byte 20. The
    // degenerate strip still gets a range, {8, 0}: it was converted, but every triangle repeats an
    // index. In the last case 14 source indices put the only list at byte 28.
    const Case cases[] = {
        {"strip of five", {{kPrimitiveTriangleStrip, {0, 1, 2, 3, 4}}}, {0, 1, 2, 2, 1, 3, 2, 3, 4}, {{10, 9}}},
        {"degenerate strip", {{kPrimitiveTriangleStrip, {0, 1, 1, 2}}}, {}, {{8, 0}}},
        {"two quads", {{kPrimitiveQuads, {0, 1, 2, 3, 4, 5, 6, 7}}}, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, {{16, 12}}},
        {"six quad indices", {{kPrimitiveQuads, {0, 1, 2, 3, 4, 5}}}, {0, 1, 2, 0, 2, 3}, {{12, 6}}},
        {"two strips one after the other",
         {{kPrimitiveTriangleStrip, {0, 1, 2}}, {kPrimitiveTriangleStrip, {5, 6, 7, 8}}},
         {0, 1, 2, 5, 6, 7, 7, 6, 8},
         {{14, 3}, {20, 6}}},
        {"triangles, lines and short runs stay",
         {{kPrimitiveTriangles, {0, 1, 2}},
          {kPrimitiveLines, {0, 1}},
          {kPrimitiveTriangleStrip, {0, 1}},
          {kPrimitiveQuads, {0, 1, 2}},
          {kPrimitiveQuads, {3, 2, 1, 0}}},
         {3, 2, 1, 3, 1, 0},
         {{kUnchanged, kUnchanged}, {kUnchanged, kUnchanged}, {kUnchanged, kUnchanged}, {kUnchanged, kUnchanged}, {28, 6}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ExpansionResult result = ExpandSubMeshes(c.subMeshes);
        EXPECT_EQ(c.appended, result.appended);
        EXPECT_EQ(c.ranges, result.ranges);
    }
}

TEST(Meshes_StripAndQuadExpansion, RangesOutsideTheIndexDataAreLeftAlone)
{
    dynamic_array<SubMesh> subMeshes(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    for (uint16_t i = 0; i < 6; ++i)
        indices.push_back(i);
    struct Range
    {
        uint32_t firstByte, indexCount;
    };
    // Past the end, running over the end, an odd byte offset, a count that
    // wraps when doubled; then a good strip that must still work.
    for (const Range& r : {Range{100, 4}, Range{8, 4}, Range{1, 4}, Range{0, 0x80000002u}, Range{0, 4}})
    {
        // The converted fields are not set here; the checks below rely on a new SubMesh having
        // them at 0.
        SubMesh subMesh;
        subMesh.topology = kPrimitiveTriangleStrip;
        subMesh.firstByte = r.firstByte;
        subMesh.indexCount = r.indexCount;
        subMeshes.push_back(subMesh);
    }
    ExpandStripAndQuadIndices(subMeshes, indices);
    // Stops one short of the end, because the last submesh is the good strip.
    for (size_t i = 0; i + 1 < subMeshes.size(); ++i)
    {
        EXPECT_EQ(0u, subMeshes[i].convertedFirstByte) << i;
        EXPECT_EQ(0u, subMeshes[i].convertedIndexCount) << i;
    }
    // None of the four bad ranges may append anything, so the good strip's list starts right after
    // the 6 source indices, at byte 12, and holds two triangles.
    EXPECT_EQ(12u, subMeshes[4].convertedFirstByte);
    EXPECT_EQ(6u, subMeshes[4].convertedIndexCount);
    // An ASSERT, because the next line steps 6 elements into the array and needs them to exist.
    ASSERT_EQ(12u, indices.size());
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), std::vector<uint16_t>(indices.begin() + 6, indices.end()));
}
