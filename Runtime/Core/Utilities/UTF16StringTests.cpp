/*
 * Checks who owns the characters after each way of filling a UTF16String: conversion, copying,
 * assignment and borrowing. A hand-built byte block plays the managed string, so no managed
 * runtime is needed. The tests read the public data, length and owns fields directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Core/Utilities/UTF16String.h"

namespace
{
    // A managed string object as the managed runtime lays it out: a two-word
    // header, the length in UTF-16 units at byte 16, the units from byte 20.
    std::vector<uint8_t> MakeManagedString(const std::u16string& text)
    {
        // 20 bytes before the units, two per unit, and two zero bytes after them: four units take
        // 20 + 8 + 2 = 30.
        std::vector<uint8_t> object(20 + text.size() * 2 + 2, 0);
        const int32_t length = static_cast<int32_t>(text.size());
        std::memcpy(object.data() + 16, &length, sizeof(length));
        std::memcpy(object.data() + 20, text.data(), text.size() * 2);
        return object;
    }

    // Builds the text from the length, since the buffer need not be terminated.
    std::u16string Units(const UTF16String& s)
    {
        return std::u16string(reinterpret_cast<const char16_t*>(s.data), size_t(s.length));
    }
}

TEST(Core_UTF16String, EmptyTextOwnsNothing)
{
    UTF16String empty("");
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.length, 0);
    EXPECT_FALSE(empty.owns);

    UTF16String none(nullptr);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_FALSE(none.owns);
}

TEST(Core_UTF16String, ConvertsIntoAnOwnedAlignedBuffer)
{
    UTF16String s("caf\xC3\xA9 \xF0\x9F\x98\x80");
    ASSERT_NE(s.data, nullptr);
    EXPECT_TRUE(s.owns);
    // Five characters take one unit each and the last takes a surrogate pair: 5 + 2 = 7.
    EXPECT_EQ(s.length, 7);
    EXPECT_EQ(Units(s), u"caf\u00E9 \U0001F600");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.data) % 16, 0u);
}

TEST(Core_UTF16String, InvalidUTF8GivesLengthZero)
{
    // The valid "ok" in front does not count either; one bad sequence voids the whole text.
    UTF16String s("ok\xC0\x80");
    EXPECT_EQ(s.length, 0);
    EXPECT_TRUE(s.owns);
}

TEST(Core_UTF16String, CopiesOwnTheirBuffer)
{
    UTF16String original("hello");
    UTF16String copy(original);
    EXPECT_TRUE(copy.owns);
    // Two owners of one buffer would free it twice.
    EXPECT_NE(copy.data, original.data);
    EXPECT_EQ(Units(copy), u"hello");

    UTF16String assigned("x");
    assigned = original;
    EXPECT_EQ(Units(assigned), u"hello");
    EXPECT_NE(assigned.data, original.data);

    const UTF16String empty("");
    UTF16String emptyCopy(empty);
    EXPECT_EQ(emptyCopy.data, nullptr);
    EXPECT_FALSE(emptyCopy.owns);
}

TEST(Core_UTF16String, BorrowManagedStringPointsAtItsCharacters)
{
    std::vector<uint8_t> managed = MakeManagedString(u"abc\u00E9");

    // Starts out owning a buffer, so borrowing has to give that up first.
    UTF16String s("owned before");
    ASSERT_TRUE(s.owns);
    s.BorrowManagedString(managed.data());
    EXPECT_FALSE(s.owns);
    EXPECT_EQ(s.length, 4);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(s.data), managed.data() + 20);
    EXPECT_EQ(Units(s), u"abc\u00E9");

    // Borrowing an empty string must also clear the pointer left from the previous borrow.
    std::vector<uint8_t> emptyManaged = MakeManagedString(u"");
    s.BorrowManagedString(emptyManaged.data());
    EXPECT_EQ(s.data, nullptr);
    EXPECT_EQ(s.length, 0);
    EXPECT_FALSE(s.owns);

    s.BorrowManagedString(nullptr);
    EXPECT_EQ(s.data, nullptr);
    EXPECT_FALSE(s.owns);
}
