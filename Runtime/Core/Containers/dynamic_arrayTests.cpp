/*
 * Exercises dynamic_array through its public calls: how capacity grows, who owns the memory, and
 * what happens to elements as they are moved, copied or erased. Each test builds its own arrays,
 * so no state passes between tests. Within a test the steps depend on their order, since later
 * sizes and indices follow from earlier pushes, erases and resizes.
 */
#include "Runtime/Core/Containers/dynamic_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Core_dynamic_array, AppendingDoublesCapacityFromOne)
{
    dynamic_array<int> a;
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.get_memory_label(), kMemDynamicArray);
    std::vector<size_t> capacities;
    for (int i = 0; i < 9; ++i)
    {
        a.push_back(i);
        capacities.push_back(a.capacity());
    }
    // Capacity changes only when a push finds the block full: the fifth push meets 4 of 4 and gets
    // 8, the ninth meets 8 of 8 and gets 16.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a[i], i);
}

TEST(Core_dynamic_array, BorrowedMemoryIsCopiedOnGrowthAndNeverFreed)
{
    int external[4] = {1, 2, 3, 4};
    {
        // The inner scope destroys this array before external is read again, so the later checks
        // cover its destructor too.
        dynamic_array<int> a(kMemUtility);
        a.assign_external(external, external + 4);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(a.data(), external);
        EXPECT_EQ(a.size(), 4u);
        EXPECT_EQ(a.capacity(), 4u);

        a.push_back(5); // beyond the borrowed capacity: copied into a block of the array's own
        EXPECT_TRUE(a.owns_data());
        EXPECT_NE(a.data(), external);
        EXPECT_EQ(a.capacity(), 8u);
        EXPECT_EQ((std::vector<int>(a.begin(), a.end())), (std::vector<int>{1, 2, 3, 4, 5}));
        a[0] = 100;
    }
    // The borrowed memory was neither changed by the copy's writes nor freed.
    EXPECT_EQ(external[0], 1);
    EXPECT_EQ(external[3], 4);

    dynamic_array<int> b;
    b.assign_external(external, external + 2);
    // An explicit reserve also leaves borrowed memory, but gives exactly the 10 requested rather
    // than a doubled size.
    b.reserve(10);
    EXPECT_TRUE(b.owns_data());
    EXPECT_EQ(b.capacity(), 10u);
    EXPECT_EQ(b[1], 2);
}

TEST(Core_dynamic_array, ElementsWithStateSurviveGrowthEraseAndCopies)
{
    dynamic_array<std::string> a(kMemString);
    for (int i = 0; i < 20; ++i)
        a.emplace_back("a long string that does not fit inline " + std::to_string(i));
    a.push_back(a[3]); // an element of the array itself while it grows
    EXPECT_EQ(a.back(), a[3]);

    // The end is exclusive: elements 1 and 2 go, 21 becomes 19, and old element 3 slides to index
    // 1.
    a.erase(a.begin() + 1, a.begin() + 3);
    EXPECT_EQ(a.size(), 19u);
    EXPECT_EQ(a[1], "a long string that does not fit inline 3");

    dynamic_array<std::string> copy(a);
    EXPECT_EQ(copy.get_memory_label(), kMemString);
    ASSERT_EQ(copy.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(copy[i], a[i]);

    dynamic_array<std::string> moved(std::move(copy));
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_EQ(moved.size(), a.size());

    a.resize_initialized(2);
    EXPECT_EQ(a.size(), 2u);
    // Growing from 2 to 4 fills only indices 2 and 3 with the value; the first two strings stay.
    a.resize_initialized(4, "x");
    EXPECT_EQ(a[3], "x");
    a.insert(a.begin(), "front");
    EXPECT_EQ(a[0], "front");
    EXPECT_EQ(a[1], "a long string that does not fit inline 0");
}

TEST(Core_dynamic_array, ResizeUninitializedAndClear)
{
    dynamic_array<float> a(kMemUtility);
    a.resize_uninitialized(100);
    EXPECT_EQ(a.size(), 100u);
    EXPECT_GE(a.capacity(), 100u);
    // Written before it is read, because the resize gives the elements no value.
    a[99] = 1.5f;
    EXPECT_EQ(a[99], 1.5f);
    size_t capacity = a.capacity();
    // clear keeps the block for reuse, while clear_dealloc gives it up and leaves a null pointer.
    a.clear();
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), capacity);
    a.clear_dealloc();
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.data(), nullptr);
}
