#include <gtest/gtest.h>

#include <initializer_list>

#include "Runtime/Animation/Clips/MutualLinkArray.h"

namespace
{
// Every entry's partner refers back to it (the invariant of the links).
::testing::AssertionResult LinksAgree(std::initializer_list<const MutualLinkArray*> arrays)
{
    for (const MutualLinkArray* array : arrays)
    {
        for (size_t i = 0; i < array->GetLinkCount(); ++i)
        {
            const int32_t back = array->GetPartnerIndex(i);
            if (back < 0)
            {
                const MutualLink* link = static_cast<const MutualLink*>(array->GetPartnerEnd(i));
                if (link->GetPartner() != array || link->GetIndex() != static_cast<int32_t>(i))
                    return ::testing::AssertionFailure() << "single link of entry " << i << " points elsewhere";
                continue;
            }
            const MutualLinkArray* partner = static_cast<const MutualLinkArray*>(array->GetPartnerEnd(i));
            if (static_cast<size_t>(back) >= partner->GetLinkCount() || partner->GetPartnerEnd(back) != array ||
                partner->GetPartnerIndex(back) != static_cast<int32_t>(i))
                return ::testing::AssertionFailure() << "back entry of entry " << i << " does not point here";
        }
    }
    return ::testing::AssertionSuccess();
}
}  // namespace

TEST(Animation_MutualLinks, SingleLinksMoveToTheirNewPartnerAndUnlink)
{
    MutualLinkArray a(nullptr), b(nullptr);
    MutualLink first(nullptr), second(nullptr);
    a.LinkSingle(first);
    a.LinkSingle(second);
    EXPECT_EQ(0, first.GetIndex());
    EXPECT_EQ(1, second.GetIndex());
    EXPECT_TRUE(LinksAgree({&a}));

    // Linked again elsewhere: it leaves a first, and second fills its place.
    b.LinkSingle(first);
    EXPECT_EQ(&b, first.GetPartner());
    EXPECT_EQ(1u, a.GetLinkCount());
    EXPECT_EQ(0, second.GetIndex());
    EXPECT_TRUE(LinksAgree({&a, &b}));

    second.Unlink();
    EXPECT_FALSE(second.IsLinked());
    EXPECT_EQ(-1, second.GetIndex());
    EXPECT_EQ(0u, a.GetLinkCount());

    // An array that unlinks everything leaves its single links unlinked.
    b.UnlinkAll();
    EXPECT_FALSE(first.IsLinked());
    EXPECT_EQ(-1, first.GetIndex());
}

TEST(Animation_MutualLinks, RemovingAMiddleEntryMovesTheLastIntoItsPlace)
{
    // The last entry's partner is an array, then a single link; the middle
    // entry goes away from its partner's side.
    {
        MutualLinkArray hub(nullptr), a(nullptr), c(nullptr);
        MutualLink middle(nullptr);
        hub.LinkArrays(a);
        hub.LinkSingle(middle);
        hub.LinkArrays(c);
        middle.Unlink();
        ASSERT_EQ(2u, hub.GetLinkCount());
        EXPECT_EQ(&c, hub.GetPartnerEnd(1));
        EXPECT_EQ(1, c.GetPartnerIndex(0));
        EXPECT_TRUE(LinksAgree({&hub, &a, &c}));
    }
    {
        MutualLinkArray hub(nullptr), a(nullptr), middle(nullptr);
        MutualLink last(nullptr);
        hub.LinkArrays(a);
        hub.LinkArrays(middle);
        hub.LinkSingle(last);
        middle.UnlinkAll();
        ASSERT_EQ(2u, hub.GetLinkCount());
        EXPECT_EQ(&last, hub.GetPartnerEnd(1));
        EXPECT_EQ(1, last.GetIndex());
        EXPECT_TRUE(LinksAgree({&hub, &a}));
    }
}

TEST(Animation_MutualLinks, UnlinkingAllKeepsEveryOtherLinkConsistent)
{
    MutualLinkArray hub(nullptr), a(nullptr), b(nullptr);
    MutualLink s(nullptr);
    // Two links to a (in different places), one to b, one single, one to
    // itself.
    hub.LinkArrays(a);
    hub.LinkArrays(b);
    a.LinkArrays(b);
    hub.LinkSingle(s);
    hub.LinkArrays(a);
    EXPECT_TRUE(LinksAgree({&hub, &a, &b}));

    hub.UnlinkAll();
    EXPECT_EQ(0u, hub.GetLinkCount());
    EXPECT_EQ(1u, a.GetLinkCount());
    EXPECT_EQ(1u, b.GetLinkCount());
    EXPECT_FALSE(s.IsLinked());
    EXPECT_TRUE(LinksAgree({&a, &b}));
}
