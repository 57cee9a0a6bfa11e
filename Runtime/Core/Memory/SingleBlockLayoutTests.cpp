#include "Runtime/Core/Memory/SingleBlockLayout.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
    struct alignas(16) Vec4
    {
        float v[4];
    };

    struct Bucket
    {
        int32_t count;
        uint16_t* items;
    };
}

TEST(Core_SingleBlockLayout, ArraysFollowEachOtherAtTheirAlignment)
{
    uint8_t* flags = nullptr;
    Vec4* trs = nullptr;
    int32_t* parents = nullptr;
    uint16_t* small = nullptr;

    SingleBlockLayout layout;
    EXPECT_EQ(4u, layout.GetAlignment());
    EXPECT_EQ(0, layout.AddArray(flags, 3));  // 0 .. 3
    EXPECT_EQ(1, layout.AddArray(trs, 2));    // 16 .. 48
    EXPECT_EQ(2, layout.AddArray(parents, 5)); // 48 .. 68
    EXPECT_EQ(3, layout.AddArray(small, 3));  // 68 .. 74
    EXPECT_EQ(0u, layout.GetEntry(0).offset);
    EXPECT_EQ(16u, layout.GetEntry(1).offset);
    EXPECT_EQ(48u, layout.GetEntry(2).offset);
    EXPECT_EQ(68u, layout.GetEntry(3).offset);
    EXPECT_EQ(74u, layout.GetTotalSize());
    EXPECT_EQ(16u, layout.GetAlignment());

    char* block = static_cast<char*>(layout.Allocate(kMemDefault));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);
    EXPECT_EQ(block + 0, reinterpret_cast<char*>(flags));
    EXPECT_EQ(block + 16, reinterpret_cast<char*>(trs));
    EXPECT_EQ(block + 48, reinterpret_cast<char*>(parents));
    EXPECT_EQ(block + 68, reinterpret_cast<char*>(small));

    // Every array is usable to its end without touching its neighbours.
    std::memset(flags, 0x11, 3);
    for (int i = 0; i < 5; ++i)
        parents[i] = -1;
    small[2] = 0xBEEF;
    trs[1].v[3] = 2.5f;
    EXPECT_EQ(0x11, flags[2]);
    EXPECT_EQ(-1, parents[4]);
    EXPECT_EQ(2.5f, trs[1].v[3]);
    EXPECT_EQ(0xBEEF, small[2]);
    FreeLabeled(block, kMemDefault);
}

TEST(Core_SingleBlockLayout, NestedArraysArePointedToFromInsideTheirParent)
{
    Bucket* buckets = nullptr;
    SingleBlockLayout layout;
    const int parent = layout.AddArray(buckets, 3);
    ASSERT_EQ(0, parent);
    const size_t counts[3] = {2, 0, 4};
    int nested[3];
    for (int i = 0; i < 3; ++i)
        nested[i] = layout.AddNestedArray<uint16_t>(parent, i * sizeof(Bucket) + offsetof(Bucket, items), counts[i]);
    EXPECT_EQ(1, nested[0]);
    EXPECT_EQ(3, nested[2]);

    char* block = static_cast<char*>(layout.Allocate(kMemDefault));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(reinterpret_cast<char*>(buckets), block);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(block + layout.GetEntry(nested[i]).offset, reinterpret_cast<char*>(buckets[i].items));
    }
    // The arrays do not overlap the records that point at them.
    EXPECT_GE(reinterpret_cast<char*>(buckets[0].items), block + 3 * sizeof(Bucket));
    EXPECT_EQ(buckets[0].items + 2, buckets[1].items);
    EXPECT_EQ(buckets[1].items, buckets[2].items);
    buckets[2].items[3] = 7;
    EXPECT_EQ(7, buckets[2].items[3]);
    FreeLabeled(block, kMemDefault);
}

TEST(Core_SingleBlockLayout, EmptyLayoutStillGivesABlockToFree)
{
    int32_t* none = reinterpret_cast<int32_t*>(uintptr_t(1));
    SingleBlockLayout layout;
    EXPECT_EQ(0, layout.AddArray(none, 0));
    EXPECT_EQ(0u, layout.GetTotalSize());
    void* block = layout.Allocate(kMemDefault);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(block, static_cast<void*>(none));
    FreeLabeled(block, kMemDefault);
}

TEST(Core_SingleBlockLayout, RejectedArraySpoilsTheLayoutWithoutWritingPointers)
{
    struct Case
    {
        const char* what;
        const char* message;
    };
    const Case cases[] = {
        {"alignment", "is not a power of two"},
        {"overflow", "overflows the block size"},
        {"missing parent", "which does not exist"},
        {"failed parent", "which does not exist"},
        {"outside parent", "does not fit inside parent entry 0"},
        {"no location", "has no pointer location"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        Bucket* buckets = nullptr;
        int32_t* values = nullptr;
        SingleBlockLayout layout;
        ASSERT_EQ(0, layout.AddArray(buckets, 2));
        const std::string what = c.what;
        int result = 0;
        if (what == "alignment")
            result = layout.Add(reinterpret_cast<uintptr_t>(&values), SingleBlockLayout::kNoParent, 4, 4, 12);
        else if (what == "overflow")
            result = layout.Add(reinterpret_cast<uintptr_t>(&values), SingleBlockLayout::kNoParent, SIZE_MAX / 2, 4, 4);
        else if (what == "missing parent")
            result = layout.AddNestedArray<int32_t>(5, 0, 1);
        else if (what == "failed parent")
            result = layout.AddNestedArray<int32_t>(-1, 0, 1);
        else if (what == "outside parent")
            result = layout.AddNestedArray<int32_t>(0, 2 * sizeof(Bucket) - 4, 1);
        else
            result = layout.Add(0, SingleBlockLayout::kNoParent, 1, 4, 4);
        EXPECT_EQ(-1, result);
        EXPECT_EQ(1, log.Count(c.message));
        EXPECT_FALSE(layout.IsValid());
        EXPECT_EQ(1u, layout.GetEntryCount());
        EXPECT_EQ(2 * sizeof(Bucket), layout.GetTotalSize());

        EXPECT_EQ(nullptr, layout.Allocate(kMemDefault));
        EXPECT_EQ(1, log.Count("SingleBlockLayout: layout has a rejected array; nothing allocated"));
        EXPECT_EQ(nullptr, buckets);
        EXPECT_EQ(nullptr, values);
    }
}
