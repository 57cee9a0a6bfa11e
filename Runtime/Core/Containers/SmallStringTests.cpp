#include "Runtime/Core/Containers/SmallString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Core_SmallString, SevenCharactersStayInline)
{
    SmallString s(kMemUtility);
    EXPECT_TRUE(s.is_inline());
    EXPECT_EQ(s.capacity(), 7u);
    EXPECT_STREQ(s.c_str(), "");
    s = "1234567";
    EXPECT_TRUE(s.is_inline());
    EXPECT_EQ(s.size(), 7u);
    EXPECT_STREQ(s.c_str(), "1234567");
    EXPECT_EQ(s.get_memory_label(), kMemUtility);
}

TEST(Core_SmallString, GrowthDoublesWhenEnoughElseTakesExactSize)
{
    SmallString s;
    s = "1234567";
    s += "8"; // 8 characters: out of the inline buffer, twice 7 is enough
    EXPECT_FALSE(s.is_inline());
    EXPECT_EQ(s.capacity(), 14u);
    EXPECT_STREQ(s.c_str(), "12345678");

    s.append(std::string(30, 'x'));
    EXPECT_EQ(s.size(), 38u);
    EXPECT_EQ(s.capacity(), 38u); // twice 14 is not enough: exactly the size

    s.reserve(50);
    EXPECT_EQ(s.capacity(), 50u);
    EXPECT_EQ(s.c_str()[38], '\0');
}

TEST(Core_SmallString, OwnedBlockMovesBackInlineWhenShrunk)
{
    SmallString s("a string longer than seven");
    EXPECT_FALSE(s.is_inline());
    s.resize(5);
    s.shrink_to_fit();
    EXPECT_TRUE(s.is_inline());
    EXPECT_STREQ(s.c_str(), "a str");
}

TEST(Core_SmallString, ReferencedCharactersAreCopiedOnChange)
{
    const char text[] = "borrowed characters";
    SmallString s;
    s.assign_external(text, std::strlen(text));
    EXPECT_FALSE(s.owns_data());
    EXPECT_EQ(static_cast<const SmallString&>(s).c_str(), text);
    EXPECT_EQ(s.capacity(), s.size()); // a reference's capacity is its size

    s += "!";
    EXPECT_TRUE(s.owns_data());
    EXPECT_NE(s.c_str(), text);
    EXPECT_STREQ(s.c_str(), "borrowed characters!");
    EXPECT_STREQ(text, "borrowed characters");

    SmallString shortRef;
    shortRef.assign_external(text, 3);
    shortRef.resize(2);
    EXPECT_TRUE(shortRef.is_inline());
    EXPECT_STREQ(shortRef.c_str(), "bo");
}

TEST(Core_SmallString, CopyMoveAndSelfAppend)
{
    SmallString a("0123456789");
    a.append(a.c_str() + 2, 4); // a piece of itself while it grows
    EXPECT_EQ(a, "01234567892345");

    SmallString b(a);
    EXPECT_EQ(b, a);
    EXPECT_NE(b.c_str(), a.c_str());

    const char* block = a.c_str();
    SmallString c(std::move(a));
    EXPECT_EQ(c.c_str(), block); // the block was taken over
    EXPECT_TRUE(a.empty());

    SmallString other(kMemUtility);
    other = std::move(c); // different label: copied, not taken
    EXPECT_EQ(other, "01234567892345");
    EXPECT_EQ(other.get_memory_label(), kMemUtility);

    SmallString inl("abc");
    SmallString inlMoved(std::move(inl));
    EXPECT_EQ(inlMoved, "abc");
    EXPECT_TRUE(inlMoved.is_inline());

    inlMoved.assign(inlMoved.c_str() + 1, 2);
    EXPECT_EQ(inlMoved, "bc");
}
