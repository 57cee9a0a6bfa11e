// Pools: a recycling pool of test items with journalling callbacks, and the
// list recyclers of value and reference element types.
#include "UI/Testing/UIHarness.h"

#include <string>
#include <vector>

#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "ScriptingAPI/CoreClasses.h"
#include "UI/Graphics/RecyclingPool.h"

namespace uitest
{
// The two counters are the journal of the pool's callbacks. The first test expects exactly 2 takes
// and 1 give, so it relies on both starting at zero.
struct PooledItem : ManagedObject
{
    int32_t takes;
    int32_t gives;
};
}  // namespace uitest

QUARN_DECLARE_MANAGED_TYPE(uitest::PooledItem);

namespace
{
using QuarnEngine::UI::ListRecycler;
using QuarnEngine::UI::PoolCallback;
using uitest::PooledItem;
typedef QuarnEngine::UI::RecyclingPool<PooledItem*> ItemPool;

void AddPoolItemClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<PooledItem>();
    QuarnEngine::UI::AddRecyclingPoolClasses<PooledItem*>(assembly);
}
// Registration runs during static initialisation, before a test body can start the player. The
// comma expression discards the call's result and yields true, giving SetUp a value to assert on.
const bool s_PoolItemsAdded = (uitest::AddUITestClasses(&AddPoolItemClasses), true);

void CountTake(ManagedObject* item)
{
    ++static_cast<PooledItem*>(item)->takes;
}
void CountGive(ManagedObject* item)
{
    ++static_cast<PooledItem*>(item)->gives;
}

// GoogleTest builds a new fixture for each test, so each one gets its own world. A failed ASSERT
// in SetUp keeps the test body from running.
class UI_RecyclingPool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_PoolItemsAdded);
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        m_World = std::make_unique<uitest::UIWorld>();
    }

    std::unique_ptr<uitest::UIWorld> m_World;
};

// Follows the counts through a full cycle, where created equals active plus idle: 1 = 1 + 0 after
// the first Take, then 1 = 0 + 1 after Give.
TEST_F(UI_RecyclingPool, TakeGiveTakeHandsOutOneElementAndCountsIt)
{
    ItemPool* pool =
        ItemPool::New(mr::DelegateFromStatic<PoolCallback>(&CountTake), mr::DelegateFromStatic<PoolCallback>(&CountGive));
    PooledItem* first = pool->Take();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pool->GetCreatedCount(), 1);
    EXPECT_EQ(pool->GetActiveCount(), 1);
    EXPECT_EQ(pool->GetIdleCount(), 0);
    pool->Give(first);
    EXPECT_EQ(pool->GetActiveCount(), 0);
    EXPECT_EQ(pool->GetIdleCount(), 1);
    EXPECT_EQ(pool->Take(), first);
    EXPECT_EQ(pool->GetCreatedCount(), 1);
    EXPECT_EQ(first->takes, 2);
    EXPECT_EQ(first->gives, 1);

    // Last given back, first taken again.
    PooledItem* second = pool->Take();
    // The first item is still out at this point, so the pool has nothing idle and must create
    // another.
    EXPECT_NE(second, first);
    pool->Give(first);
    pool->Give(second);
    EXPECT_EQ(pool->Take(), second);
    EXPECT_EQ(pool->Take(), first);
    EXPECT_EQ(pool->GetCreatedCount(), 2);
    EXPECT_TRUE(uitest::LoggedErrors().empty());
}

TEST_F(UI_RecyclingPool, AnElementGivenBackTwiceIsLoggedAndReachesOneHolder)
{
    // The take callback is null here, so this test also covers a pool that journals only one
    // direction.
    ItemPool* pool = ItemPool::New(nullptr, mr::DelegateFromStatic<PoolCallback>(&CountGive));
    PooledItem* item = pool->Take();
    pool->Give(item);
    pool->Give(item);
    ASSERT_EQ(uitest::LoggedErrors().size(), 1u);
    EXPECT_NE(uitest::LoggedErrors()[0].find("given back again"), std::string::npos) << uitest::LoggedErrors()[0];
    // The refused second Give must neither run the callback again nor store the item twice, so
    // both numbers stay at 1.
    EXPECT_EQ(item->gives, 1);
    EXPECT_EQ(pool->GetIdleCount(), 1);
    EXPECT_EQ(pool->Take(), item);
    // Had the item been stored twice, this second Take would hand the same pointer to two holders.
    EXPECT_NE(pool->Take(), item);
    EXPECT_EQ(mrtest::ClassNameOf(mrtest::RaisedBy([&] { pool->Give(nullptr); })), "ArgumentNullException");
    // Both items are out and the null was refused, so nothing is idle.
    EXPECT_EQ(pool->GetIdleCount(), 0);
}

TEST_F(UI_RecyclingPool, AListComesBackEmptyWithItsCapacity)
{
    typedef ListRecycler<int32_t> IntLists;
    auto* list = IntLists::Take();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->get_Count(), 0);
    for (int32_t i = 0; i < 100; ++i)
        list->Add(i);
    // Read after 100 additions, so it reflects a grown list; the later comparison shows that Give
    // drops the contents but keeps this storage.
    const int32_t capacity = list->get_Capacity();
    // Taken while the first list is still out, so it must be a different one. It is given back
    // first, which leaves the grown list on top for the next Take.
    auto* other = IntLists::Take();
    EXPECT_NE(other, list);
    IntLists::Give(other);
    IntLists::Give(list);
    auto* again = IntLists::Take();
    EXPECT_EQ(again, list);
    EXPECT_EQ(again->get_Count(), 0);
    EXPECT_EQ(again->get_Capacity(), capacity);
    IntLists::Give(again);

    // Each element type has its own pool.
    auto* components = ListRecycler<QuarnEngine::Component*>::Take();
    components->Add(m_World->MakeObject("holder")->get_transform());
    ListRecycler<QuarnEngine::Component*>::Give(components);
    EXPECT_EQ(ListRecycler<QuarnEngine::Component*>::Take(), components);
    EXPECT_EQ(components->get_Count(), 0);
    ListRecycler<QuarnEngine::Component*>::Give(components);
    // The two pools have unrelated pointer types, so they are compared as plain addresses.
    EXPECT_NE(static_cast<void*>(ListRecycler<QuarnEngine::Component*>::GetPool()),
              static_cast<void*>(IntLists::GetPool()));
}
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(uitest::PooledItem)
{
    builder.Name("ManagedUITests", "PooledItem").Attributes(kTypeAttrPublic);
    builder.Field("takes", &uitest::PooledItem::takes).Field("gives", &uitest::PooledItem::gives);
}
