/*
 * Checks the wind zone list both as the process-wide instance and as local lists. Walk copies the
 * node addresses in link order, so each comparison covers membership and order together. The
 * clean-up test drives creation and destruction through a start-up table of its own.
 */
#include "Runtime/Core/Callbacks/ActiveWindZoneList.h"

#include "Runtime/Core/Process/RuntimeStatic.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<WindZoneListNode*> Walk(ActiveWindZoneList& list)
{
    std::vector<WindZoneListNode*> nodes;
    for (WindZoneListNode* node = list.First(); node != list.End(); node = node->next)
        nodes.push_back(node);
    return nodes;
}
}  // namespace

TEST(Core_ActiveWindZoneList, ExistsEmptyOnceTheRuntimeStarted)
{
    ActiveWindZoneList* list = GetActiveWindZoneList();
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(0u, list->GetCount());
}

TEST(Core_ActiveWindZoneList, NodesKeepLinkOrderAndLeaveOnTheirOwn)
{
    ActiveWindZoneList list;
    WindZoneListNode a, b, c;
    list.PushBack(a);
    list.PushBack(b);
    list.PushBack(c);
    EXPECT_EQ((std::vector<WindZoneListNode*>{&a, &b, &c}), Walk(list));

    // Linking again moves the node to the back rather than linking it twice.
    list.PushBack(a);
    EXPECT_EQ((std::vector<WindZoneListNode*>{&b, &c, &a}), Walk(list));

    c.RemoveFromList();
    EXPECT_FALSE(c.IsInList());
    EXPECT_EQ((std::vector<WindZoneListNode*>{&b, &a}), Walk(list));
    {
        // The node's destructor unlinks it at the closing brace, so the count of three falls back
        // to two without an explicit removal.
        WindZoneListNode gone;
        list.PushBack(gone);
        EXPECT_EQ(3u, list.GetCount());
    }
    EXPECT_EQ((std::vector<WindZoneListNode*>{&b, &a}), Walk(list));

    b.RemoveFromList();
    a.RemoveFromList();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(Core_ActiveWindZoneList, CleanUpUnlinksEveryNodeStillInTheList)
{
    // A private table lets the test run the clean-up pass without freeing the process-wide list
    // that other tests use.
    RuntimeInitCleanupTable table;
    RuntimeStatic<ActiveWindZoneList> list(kMemPhysics, 16, "Physics", "TestWindZones",
                                           kRuntimeStaticCreateAtInitialization, 0, &table);
    table.ExecuteInitializations();
    ASSERT_TRUE(list.IsCreated());
    ASSERT_TRUE(list->IsEmpty());

    WindZoneListNode first, second;
    list->PushBack(first);
    list->PushBack(second);
    // Destroys the list while both nodes are still linked and alive, so the checks below see what
    // its destructor left in them.
    table.ExecuteCleanups();

    EXPECT_FALSE(list.IsCreated());
    EXPECT_FALSE(first.IsInList());
    EXPECT_FALSE(second.IsInList());
    EXPECT_EQ(nullptr, first.next);
    EXPECT_EQ(nullptr, second.next);
    // Unlinking a node whose list is gone touches nothing.
    first.RemoveFromList();
}
