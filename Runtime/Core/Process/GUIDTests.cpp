/*
 * Checks the cleared state, the text form and the distinctness of new GUIDs.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/Core/Process/GUID.h"

TEST(Core_GUID, ClearedByConstruction)
{
    GUID guid;
    EXPECT_FALSE(guid.IsValid());
    EXPECT_EQ(GUIDToString(guid), "00000000000000000000000000000000");
}

TEST(Core_GUID, ToStringPrintsEachWordMostSignificantDigitFirst)
{
    GUID guid;
    guid.data[0] = 0x01234567;
    guid.data[1] = 0x89abcdef;
    // A small word shows that leading zeros are kept; without them the text would be shorter than
    // 32 digits.
    guid.data[2] = 0x0000000e;
    guid.data[3] = 0xffffffff;
    EXPECT_EQ(GUIDToString(guid), "0123456789abcdef0000000effffffff");
}

TEST(Core_GUID, NewGUIDsAreRandomAndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        const GUID guid = NewGUID();
        EXPECT_TRUE(guid.IsValid());
        const std::string text = GUIDToString(guid);
        EXPECT_EQ(text.size(), 32u);
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
        // The set drops repeats, so 64 entries at the end mean that no two texts were equal.
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);
}
