/*
 * Checks the strip conversion against triangle lists written out by hand, for both output widths,
 * and then the appending form on a list that already has content.
 */
#include "Runtime/Meshes/TriangleStrips.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Meshes_TriangleStrips, DegenerateTrianglesAreDroppedAndOddOnesKeepTheWinding)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> strip;
        std::vector<uint32_t> triangles;
    };
    // In the restart case positions 1 and 2, (1, 2, 2) and (2, 2, 3), are dropped; position 3 is
    // odd, so (2, 3, 4) becomes (3, 2, 4).
    const Case cases[] = {
        {"empty", {}, {}},
        {"two indices", {0, 1}, {}},
        {"one triangle", {4, 5, 6}, {4, 5, 6}},
        {"a quad", {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {"a restart by repeated indices", {0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {"all degenerate", {7, 7, 7, 7}, {}},
        {"first and third equal", {1, 2, 1, 3}, {1, 2, 3}},  // odd position 1: (2, 1, 3) written as (1, 2, 3)
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t count = static_cast<uint32_t>(c.strip.size());
        const uint32_t triangles = CountTrianglesInStrip(c.strip.data(), count);
        EXPECT_EQ(c.triangles.size(), triangles * 3u);

        // One extra element behind the triangles keeps its marker unless the routine writes too
        // far.
        std::vector<uint16_t> out16(triangles * 3 + 1, 0xBEEF);
        EXPECT_EQ(triangles, StripToTriangles(c.strip.data(), count, out16.data()));
        EXPECT_EQ(0xBEEF, out16.back()) << "nothing written past the triangles";
        out16.pop_back();
        EXPECT_EQ(std::vector<uint16_t>(c.triangles.begin(), c.triangles.end()), out16);

        std::vector<uint32_t> out32(triangles * 3);
        EXPECT_EQ(triangles, StripToTriangles(c.strip.data(), count, out32.data()));
        EXPECT_EQ(c.triangles, out32);
    }
}

TEST(Meshes_TriangleStrips, AppendGrowsTheListByTheStripsTriangles)
{
    dynamic_array<uint32_t> list(kMemTempAlloc);
    list.push_back(100);
    const uint16_t strip[] = {0, 1, 2, 2, 3, 4};
    AppendStripAsTriangles(strip, 6, list);
    // Two indices make no triangle, so this call must leave the list as it is. The earlier 100
    // stays in front, and the appended indices are not shifted.
    AppendStripAsTriangles(strip, 2, list);
    const std::vector<uint32_t> expected = {100, 0, 1, 2, 3, 2, 4};
    EXPECT_EQ(expected, std::vector<uint32_t>(list.begin(), list.end()));
}
