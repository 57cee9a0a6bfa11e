#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/BaseClasses/EventManager.h"

namespace
{
void Ignore(void*, Object*, int32_t) {}
}  // namespace

TEST(Core_EventManagerPool, ListenerNodesComeFromTheNamedManagerPool)
{
    EventManager manager;
    const BlockPool& pool = manager.GetPool();
    EXPECT_STREQ("EventManager", pool.GetName());
    EXPECT_EQ(32u, pool.GetBlockSize());
    EXPECT_EQ(4096u, pool.GetPageSize());
    EXPECT_EQ(kMemManager, pool.GetLabel());
    EXPECT_EQ(0u, manager.GetPageCount());

    // Every block of a page serves a listener: 128 fill one page exactly.
    std::vector<int> owners(129);
    EventListNode* list = nullptr;
    for (int i = 0; i < 128; ++i)
        manager.AddEvent(list, &Ignore, &owners[i]);
    EXPECT_EQ(1u, manager.GetPageCount());
    manager.AddEvent(list, &Ignore, &owners[128]);
    EXPECT_EQ(2u, manager.GetPageCount());
    EXPECT_EQ(129u, manager.GetLiveNodeCount());

    manager.ClearEvents(list);
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0u, manager.GetLiveNodeCount());
    EXPECT_EQ(2u, manager.GetPageCount());
}
