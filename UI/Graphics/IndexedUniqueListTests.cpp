// The indexed unique list over items with an equality of their own: a table
// of operations on [a, b, c], each checked against the expected order and
// the map's invariant (every item mapped to its index, nothing else).
#include "UI/Testing/UIHarness.h"

#include <functional>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "UI/Graphics/IndexedUniqueList.h"

namespace uitest
{
// An item equal to every other item of the same key.
struct KeyItem : ManagedObject
{
    // Equality and hash both read this field, so changing it while the item is listed also changes
    // the hash the item is looked up by.
    int32_t key;
};
}  // namespace uitest

QUARN_DECLARE_MANAGED_TYPE(uitest::KeyItem);

namespace
{
using uitest::KeyItem;
typedef QuarnEngine::UI::IndexedUniqueList<KeyItem*> KeyList;
typedef QuarnEngine::UI::ItemComparison<KeyItem*> KeyComparison;
typedef QuarnEngine::UI::ItemPredicate<KeyItem*> KeyPredicate;

::Bool KeyEquals(ManagedObject* self, ManagedObject* other)
{
    // A null result from the cast compares unequal instead of being read.
    KeyItem* item = mr::As<KeyItem>(other);
    return ::Bool::From(item != nullptr && item->key == static_cast<KeyItem*>(self)->key);
}
// The key is its own hash, so items that compare equal have equal hashes, as a hashed map
// requires.
int32_t KeyHash(ManagedObject* self)
{
    return static_cast<KeyItem*>(self)->key;
}
const mr::ObjectVTable kKeyItemTable = {&KeyEquals, &KeyHash, nullptr};

void AddKeyItemClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<KeyItem>();
    QuarnEngine::UI::AddIndexedUniqueListClasses<KeyItem*>(assembly);
}
// The comma expression runs the registration during static initialization, then yields true
// whatever the call returns. SetUp asserts the flag before it starts the player.
const bool s_KeyItemsAdded = (uitest::AddUITestClasses(&AddKeyItemClasses), true);

// The class name of what the body raised; "" when it returned.
template<class F>
std::string RaisedName(F&& body)
{
    ManagedObject* raised = mrtest::RaisedBy(body);
    return raised != nullptr ? mrtest::ClassNameOf(raised) : std::string();
}

KeyItem* Item(int32_t key)
{
    KeyItem* item = mr::New<KeyItem>();
    item->key = key;
    return item;
}

// Key 1 gives 'a' and key 4 gives 'd'. Keys above 26 run past 'z'; in the test that lists such
// keys, ExpectMapped uses the letter only as a label for a failed check.
char Letter(const KeyItem* item)
{
    return static_cast<char>('a' + item->key - 1);
}

// "c,b": the items by their letters (a = key 1).
std::string Order(KeyList* list)
{
    std::string text;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        if (!text.empty())
            text += ",";
        text += Letter(list->At(i));
    }
    return text;
}

// The map holds exactly the items, each at its index.
void ExpectMapped(KeyList* list)
{
    // Equal counts rule out stale entries: when each of n items is found at its own index, n
    // entries are already accounted for.
    EXPECT_EQ(list->indexOf->get_Count(), list->get_Count());
    for (int32_t i = 0; i < list->get_Count(); ++i)
        EXPECT_EQ(list->IndexOf(list->At(i)), i) << Letter(list->At(i));
}

// Positive when x has the smaller key, so larger keys sort first: keys 1 and 3 give 2, which puts
// 3 ahead of 1.
int32_t CompareKeysDescending(KeyItem* x, KeyItem* y)
{
    return y->key - x->key;
}
// Raises as soon as the item with key 4 takes part, which abandons the sort at a point that
// depends on the order of its comparisons.
int32_t CompareRaisingOnD(KeyItem* x, KeyItem* y)
{
    if (x->key == 4 || y->key == 4)
        mr::RaiseNamed("System", "InvalidOperationException", "no order for d");
    return x->key - y->key;
}
uint32_t s_Noise = 12345;
// Ignores its arguments, so its answers can contradict each other. The remainder 0, 1 or 2 becomes
// -1, 0 or 1, the unsigned arithmetic wraps without overflow, and the fixed seed makes each run of
// the program draw the same sequence.
int32_t CompareAtRandom(KeyItem*, KeyItem*)
{
    s_Noise = s_Noise * 1103515245u + 12345u;
    return static_cast<int32_t>((s_Noise >> 16) % 3) - 1;
}
::Bool IsOdd(KeyItem* x)
{
    return ::Bool::From(x->key % 2 == 1);
}

// Managed objects are held in locals (the collector scans the stack, not
// the test's fixture): each test starts from Start().
class UI_IndexedUniqueList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_KeyItemsAdded);
        ASSERT_EQ(uitest::StartUIPlayer(), "");
    }
};

// Expands inside the test body, so the list and the items become locals of that test. The item d
// is created but not added, which gives the cases an absent item; the cast of b to void quiets the
// unused warning where a test doesn't touch it.
#define START_ABC()                        \
    KeyList* m_List = KeyList::New();      \
    KeyItem* a = Item(1);                  \
    KeyItem* b = Item(2);                  \
    KeyItem* c = Item(3);                  \
    KeyItem* d = Item(4);                  \
    for (KeyItem* item : {a, b, c})        \
        m_List->Add(item);                 \
    (void)b

TEST_F(UI_IndexedUniqueList, OperationsKeepEveryItemMappedToItsIndex)
{
    START_ABC();
    struct Case
    {
        const char* what;
        std::function<void()> operation;
        const char* order;
        const char* raised; // the exception's class, or null
    };
    // The lambdas capture the locals by reference and run only in the loop below. Cases that pass
    // a fresh Item(n) check that matching goes by key, not by address. For RemoveIf with odd keys,
    // removing a moves c to index 0; testing index 0 again removes c and brings b there, so "b" is
    // left. Moving on after the first removal would leave "c,b".
    const std::vector<Case> cases = {
        {"RemoveAt(0) moves the last item in", [&] { m_List->RemoveAt(0); }, "c,b", nullptr},
        {"RemoveAt of the last drops it", [&] { m_List->RemoveAt(2); }, "a,b", nullptr},
        {"RemoveAt outside", [&] { m_List->RemoveAt(3); }, "a,b,c", "ArgumentOutOfRangeException"},
        {"SetAt(1, d) unmaps b", [&] { m_List->SetAt(1, d); }, "a,d,c", nullptr},
        {"SetAt with an item mapped elsewhere", [&] { m_List->SetAt(0, Item(3)); }, "a,b,c", "ArgumentException"},
        {"SetAt with null", [&] { m_List->SetAt(0, nullptr); }, "a,b,c", "ArgumentNullException"},
        {"Remove of an equal item", [&] { EXPECT_TRUE(m_List->Remove(Item(2)).IsTrue()); }, "a,c", nullptr},
        {"Remove of an absent item", [&] { EXPECT_FALSE(m_List->Remove(d).IsTrue()); }, "a,b,c", nullptr},
        {"Add of an equal item raises before the list grows", [&] { m_List->Add(Item(2)); }, "a,b,c", "ArgumentException"},
        {"AddUnique of an equal item", [&] { EXPECT_FALSE(m_List->AddUnique(Item(1)).IsTrue()); }, "a,b,c", nullptr},
        {"AddUnique of a new item", [&] { EXPECT_TRUE(m_List->AddUnique(d).IsTrue()); }, "a,b,c,d", nullptr},
        {"Add of null", [&] { m_List->Add(nullptr); }, "a,b,c", "ArgumentNullException"},
        {"Contains of null", [&] { m_List->Contains(nullptr); }, "a,b,c", "ArgumentNullException"},
        {"InsertAt", [&] { m_List->InsertAt(0, d); }, "a,b,c", "NotSupportedException"},
        {"Enumerate", [&] { m_List->Enumerate(); }, "a,b,c", "NotImplementedException"},
        {"At outside", [&] { m_List->At(-1); }, "a,b,c", "ArgumentOutOfRangeException"},
        {"RemoveIf tests the index again after a removal",
         [&] { m_List->RemoveIf(mr::DelegateFromStatic<KeyPredicate>(&IsOdd)); }, "b", nullptr},
        {"Sort", [&] { m_List->Sort(mr::DelegateFromStatic<KeyComparison>(&CompareKeysDescending)); }, "c,b,a", nullptr},
        {"Clear", [&] { m_List->Clear(); }, "", nullptr},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.what);
        // Every case starts from [a, b, c] again, whatever the one before it left behind.
        m_List->Clear();
        for (KeyItem* each : {a, b, c})
            m_List->Add(each);
        const std::string raised = RaisedName(item.operation);
        EXPECT_EQ(raised, item.raised != nullptr ? item.raised : "");
        EXPECT_EQ(Order(m_List), item.order);
        ExpectMapped(m_List);
    }
    // The last case leaves the list empty, which these adds depend on: an equal item still listed
    // would make Add raise.
    for (KeyItem* each : {a, b, c})
        m_List->Add(each);
    EXPECT_FALSE(m_List->get_IsReadOnly().IsTrue());
    EXPECT_TRUE(m_List->Contains(Item(3)).IsTrue());
    EXPECT_EQ(m_List->IndexOf(d), -1);
}

TEST_F(UI_IndexedUniqueList, ASortThatRaisesOrHasNoOrderLeavesEveryItemMapped)
{
    START_ABC();
    m_List->Add(d);
    // Adds keys 5 to 39, 35 items, to the four already listed, which makes the 39 expected below.
    for (int32_t key = 5; key < 40; ++key)
        m_List->Add(Item(key));
    EXPECT_EQ(RaisedName([&] { m_List->Sort(mr::DelegateFromStatic<KeyComparison>(&CompareRaisingOnD)); }),
              "InvalidOperationException");
    // Where an abandoned sort leaves each item is not fixed, so only the count and the mapping are
    // checked, not the order.
    EXPECT_EQ(m_List->get_Count(), 39);
    ExpectMapped(m_List);
    for (int round = 0; round < 20; ++round)
        m_List->Sort(mr::DelegateFromStatic<KeyComparison>(&CompareAtRandom));
    EXPECT_EQ(m_List->get_Count(), 39);
    ExpectMapped(m_List);
}

TEST_F(UI_IndexedUniqueList, CopyToAndAClearedListRefilledWithoutAllocating)
{
    START_ABC();
    // Five slots with the copy starting at 1: slots 1 to 3 take a, b and c, and slot 0 must stay
    // null.
    auto* array = static_cast<ManagedArrayOf<KeyItem*>*>(mr::ArrayNew(mr::ClassOf<KeyItem>(), 5));
    m_List->CopyTo(array, 1);
    EXPECT_EQ(array->Get(0), nullptr);
    EXPECT_EQ(array->Get(1), a);
    EXPECT_EQ(array->Get(3), c);
    // From index 3 only two slots remain for three items.
    EXPECT_EQ(RaisedName([&] { m_List->CopyTo(array, 3); }), "ArgumentException");
    EXPECT_EQ(RaisedName([&] { m_List->CopyTo(nullptr, 0); }), "ArgumentNullException");

    // A list cleared and filled again every frame keeps both parts' storage.
    auto* items = static_cast<ManagedArrayOf<KeyItem*>*>(mr::ArrayNew(mr::ClassOf<KeyItem>(), 56));
    // The array holds keys 4 to 59, none of them equal to a, b or c, so the first fill brings the
    // list to 59 items. The measured rounds need only 56, which fits in storage that has already
    // grown.
    items->Set(0, d);
    for (int32_t i = 1; i < items->length; ++i)
        items->Set(i, Item(4 + i));
    for (int32_t i = 0; i < items->length; ++i)
        m_List->AddUnique(items->Get(i));
    m_List->Clear();
    // Taken after all items exist and the list has been filled once; anything allocated in the
    // rounds below would show up in the total.
    const size_t before = mr::GCTotalAllocatedBytes();
    for (int round = 0; round < 50; ++round)
    {
        for (int32_t i = 0; i < items->length; ++i)
            m_List->AddUnique(items->Get(i));
        m_List->Clear();
    }
    EXPECT_EQ(mr::GCTotalAllocatedBytes(), before);
}

TEST_F(UI_IndexedUniqueList, ClearForgetsAnItemWhoseHashChangedWhileListed)
{
    // A pooled element is reset (its hash changes) when it is told it is
    // done, before the queue clears: the cleared list takes it again.
    START_ABC();
    // b was listed under hash 2 and now hashes to 99. A Clear that looked up each item to unmap it
    // would miss this entry.
    b->key = 99;
    m_List->Clear();
    EXPECT_EQ(m_List->get_Count(), 0);
    EXPECT_FALSE(m_List->Contains(b).IsTrue());
    EXPECT_TRUE(m_List->AddUnique(b).IsTrue());
    EXPECT_TRUE(m_List->AddUnique(a).IsTrue());
    ExpectMapped(m_List);
}
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(uitest::KeyItem)
{
    builder.Name("ManagedUITests", "KeyItem").Attributes(kTypeAttrPublic).VTable(&kKeyItemTable);
    builder.Field("key", &uitest::KeyItem::key);
    // These two names are tied to the slots that kKeyItemTable fills with KeyEquals and KeyHash.
    builder.Virtual("Equals", &mr::ObjectVTable::Equals);
    builder.Virtual("GetHashCode", &mr::ObjectVTable::GetHashCode);
}
