#include "Runtime/Core/BaseClasses/InternedString.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/BaseClasses/CommonString.h"

TEST(Core_InternedString, CommonTextsPointIntoTheTable)
{
    InternedString name;
    EXPECT_EQ(CommonString::gLiteral_Empty, name.c_str());

    const std::string transform = "Transform";
    name.Assign(transform.c_str(), kMemBaseObject);
    EXPECT_EQ(CommonString::gTable + CommonString::kOffset_Transform, name.c_str());
    EXPECT_TRUE(name.IsCommonString());
    EXPECT_EQ(0, name.GetReferenceCount());

    // A text that already points into the table is kept as it is.
    name.Assign(CommonString::gLiteral_float, kMemBaseObject);
    EXPECT_EQ(CommonString::gLiteral_float, name.c_str());

    name.Assign("", kMemBaseObject);
    EXPECT_EQ(CommonString::gLiteral_Empty, name.c_str());

    name.Assign("Player", kMemBaseObject);
    name.Clear();
    EXPECT_EQ(CommonString::gLiteral_Empty, name.c_str());
    EXPECT_STREQ("", name.c_str());
}

TEST(Core_InternedString, UncommonTextsGetOwnBlocksThatCopiesShare)
{
    InternedString a("Player Ship", kMemAnimation);
    InternedString b("Player Ship", kMemAnimation);
    EXPECT_FALSE(a.IsCommonString());
    EXPECT_NE(a.c_str(), b.c_str()) << "every assignment makes its own block";
    EXPECT_EQ(1, a.GetReferenceCount());
    EXPECT_EQ(kMemAnimation, a.GetHeapLabel());
    EXPECT_TRUE(a == b);

    InternedString copy;
    copy = a;
    EXPECT_EQ(a.c_str(), copy.c_str());
    EXPECT_EQ(2, a.GetReferenceCount());
    {
        InternedString third(copy);
        EXPECT_EQ(3, a.GetReferenceCount());
    }
    EXPECT_EQ(2, a.GetReferenceCount());
    a.Clear();
    EXPECT_EQ(1, copy.GetReferenceCount());
    EXPECT_STREQ("Player Ship", copy.c_str());
}

TEST(Core_InternedString, AssigningItsOwnCharactersIsSafe)
{
    InternedString name("Only Reference", kMemBaseObject);
    ASSERT_EQ(1, name.GetReferenceCount());
    // The text lives in the block that the assignment releases.
    name.Assign(name.c_str(), kMemBaseObject);
    EXPECT_STREQ("Only Reference", name.c_str());
    EXPECT_EQ(1, name.GetReferenceCount());

    name = name;
    EXPECT_STREQ("Only Reference", name.c_str());
    EXPECT_EQ(1, name.GetReferenceCount());
}

TEST(Core_InternedString, EqualityRules)
{
    InternedString common("int", kMemBaseObject);
    EXPECT_TRUE(common == CommonString::gLiteral_int);
    EXPECT_TRUE(common == "int");
    // Two table pointers are equal only when they are the same entry, even
    // where the characters agree ("int" inside "unsigned int").
    EXPECT_FALSE(common == CommonString::gLiteral_unsigned_int + 9);
    EXPECT_FALSE(common == nullptr);

    InternedString heap("Main Camera", kMemBaseObject);
    EXPECT_TRUE(heap == "Main Camera");
    EXPECT_FALSE(heap == "Main");
    EXPECT_TRUE(heap != common);
}

TEST(Core_InternedString, CopiesReleasedOnManyThreadsFreeTheBlockOnce)
{
    InternedString original("Shared Across Threads", kMemBaseObject);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&original] {
            for (int i = 0; i < 2000; ++i)
            {
                InternedString copy(original);
                InternedString other;
                other = copy;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1, original.GetReferenceCount());
    EXPECT_STREQ("Shared Across Threads", original.c_str());
}

TEST(Core_InternedString, CountedTextsInternAsTheirTerminatedForm)
{
    // Counted texts come from streams, not ended where they are cut: each
    // must give what the text cut and ended with 0 gives.
    struct Case
    {
        const char* storage;
        size_t length;
    };
    static const char kTransformer[] = "Transformer";
    static const char kShip[] = "Player Ship!";
    static const char kZeroInside[] = "Crate\0Junk";
    static const char kHigh[] = "Caf\xC3\xA9 sign";
    const Case cases[] = {
        {kTransformer, 9},                                 // a common text cut out of a longer one
        {kTransformer, 11},                                // the longer one, not common
        {kShip, 11},                                       // an uncommon text cut short
        {kZeroInside, 10},                                 // a 0 among the characters ends the text
        {kZeroInside, 0},                                  // no characters: the empty entry
        {kHigh, 5},                                        // bytes above 0x7F
        {CommonString::gLiteral_float, 5},                 // the table's own characters
        {CommonString::gLiteral_unsigned_int, 8},          // the start of a table entry, cut
    };
    for (const Case& c : cases)
    {
        const std::string terminated(c.storage, c.length);
        InternedString expected(terminated.c_str(), kMemAnimation);
        InternedString counted;
        counted.Assign(c.storage, c.length, kMemAnimation);
        SCOPED_TRACE(terminated);
        EXPECT_STREQ(expected.c_str(), counted.c_str());
        EXPECT_EQ(expected.IsCommonString(), counted.IsCommonString());
        if (expected.IsCommonString())
            EXPECT_EQ(expected.c_str(), counted.c_str()) << "the same table entry";
        else
            EXPECT_EQ(kMemAnimation, counted.GetHeapLabel());
        EXPECT_TRUE(counted == expected);
    }
}
