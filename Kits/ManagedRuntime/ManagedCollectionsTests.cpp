/*
 * Exercises the managed List, Dictionary and Hashtable from two sides: typed C++ calls, and method
 * records that are looked up by name and run through RuntimeInvoke. The tests build collections on
 * the managed heap, edit them, and compare counts, order and element identity with values worked
 * out by hand. Refused operations count as behaviour too, so raised exceptions are caught and in
 * many cases identified by class name. Two tests close generic definitions over type arguments at
 * run time and check that fields and parameters carry those arguments. Steps within a test build
 * on one another: later counts and indexes assume the earlier edits.
 */
#include <algorithm>
#include <string>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/ManagedMetadataTestClasses.h"

using namespace MetaTests;
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

namespace
{
class ManagedRuntime_Collections : public ManagedMetadataFixture
{
protected:
    // The weight doubles as an identity number: tests give each item its loop index, so a wrong
    // position or a wrong lookup shows up as a wrong weight.
    static Item* NewItem(const char* name, int32_t weight)
    {
        Item* item = mr::New<Item>();
        item->name = mr::StringFromUtf8(name);
        item->weight = weight;
        return item;
    }
};
}

TEST_F(ManagedRuntime_Collections, AListRoundTripsThroughCodeReflectionAndTheCollector)
{
    // The list hangs off a field of the inventory, which gives the collector a path of inventory,
    // list, items array, item and name to follow further down.
    Inventory* inventory = mr::New<Inventory>();
    inventory->items = mr::New<List<Item*>>();
    List<Item*>* items = inventory->items;
    for (int i = 0; i < 10; ++i)
        items->Add(NewItem(("item" + std::to_string(i)).c_str(), i));
    EXPECT_EQ(10, items->get_Count());
    // Ten adds leave room for 16, as doubling from 4 through 8 would. The version moves once per
    // Add, so it equals the count here.
    EXPECT_EQ(16, items->get_Capacity());
    EXPECT_EQ(10, items->version);

    // The layout native code relies on: count at byte 24, items array first field after the header.
    const char* raw = reinterpret_cast<const char*>(items);
    EXPECT_EQ(10, *reinterpret_cast<const int32_t*>(raw + 24));
    // The field offset comes from the class record rather than from the C++ struct, so this ties
    // the metadata to the real layout. The array found there must be an Item array and hold the
    // same pointers that get_Item returns.
    ManagedArray* array = *reinterpret_cast<ManagedArray* const*>(raw + mr::GenericListItemsField(items->klass)->offset);
    EXPECT_EQ(mr::ArrayClassOf(mr::ClassOf<Item>()), array->klass);
    EXPECT_EQ(items->get_Item(3), mr::ArrayGetReference(array, 3));

    // Only the inventory is rooted: the collector keeps every item through the list.
    const uint32_t handle = mr::GCHandleNewPinned(inventory);
    // Both locals are cleared so that the handle is what reaches the inventory during the
    // collection. They are read again from the handle afterwards.
    items = nullptr;
    inventory = nullptr;
    mr::GCCollect();
    inventory = static_cast<Inventory*>(mr::GCHandleGetTarget(handle));
    items = inventory->items;
    // The names are compared by text because each one is a separate managed string that has to
    // survive along with its item.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ("item" + std::to_string(i), mr::StringToUtf8(items->get_Item(i)->name));
    mr::GCHandleFree(handle);

    // Edits, and the checks a managed list makes.
    items->Insert(0, NewItem("front", -1));
    // After the insert, index 5 holds weight 4, since everything moved up by one. Removing it
    // leaves weights -1, 0, 1, 2, 3, 5, 6, 7, 8, 9, so the count is 10 again and index 5 now holds
    // weight 5.
    items->RemoveAt(5);
    EXPECT_EQ(10, items->get_Count());
    EXPECT_EQ(-1, items->get_Item(0)->weight);
    EXPECT_EQ(5, items->get_Item(5)->weight);
    Item* third = items->get_Item(3);
    EXPECT_EQ(3, items->IndexOf(third));
    EXPECT_TRUE(items->Remove(third).IsTrue());
    EXPECT_FALSE(items->Contains(third).IsTrue());
    ManagedObject* exception = nullptr;
    // CatchInto returns false when the body raises and leaves the exception in the slot. Nine
    // items remain after the Remove, so the valid indexes are 0 to 8 and 9 is the first one
    // refused.
    EXPECT_FALSE(mr::CatchInto(&exception, [&] { items->get_Item(9); }));
    EXPECT_STREQ("ArgumentOutOfRangeException", exception->klass->name);
    EXPECT_FALSE(mr::CatchInto(&exception, [&] { items->Insert(-1, nullptr); }));
    // The array is a snapshot: it keeps its length of 9 after the list is cleared.
    ManagedArrayOf<Item*>* copy = items->ToArray();
    EXPECT_EQ(9, copy->length);
    items->Clear();
    EXPECT_EQ(0, items->get_Count());
    EXPECT_EQ(9, copy->length);

    // Through reflection, as the engine and script code reach it.
    ManagedClass* listClass = mr::ClassOf<List<Item*>>();
    ManagedMethod* add = mr::ClassFindMethod(listClass, "Add", 1);
    ManagedMethod* get = mr::ClassFindMethod(listClass, "get_Item", 1);
    ManagedMethod* count = mr::ClassFindMethod(listClass, "get_Count", 0);
    ASSERT_NE(nullptr, add);
    EXPECT_EQ(mr::ClassOf<Item>(), mr::MethodGetParameterType(add, 0)->klass);
    // A reference argument goes into the slot as the object pointer itself, while the value
    // argument for get_Item below goes in as the address of its storage.
    void* addArguments[] = {NewItem("reflected", 77)};
    mr::RuntimeInvoke(add, items, addArguments, 1, &exception);
    // The slot still held an exception from the refused calls above, so null here also shows that
    // a successful invoke resets it.
    EXPECT_EQ(nullptr, exception);
    // The int32 result comes back boxed and must be unboxed before reading. The list was cleared,
    // so the reflected Add makes the count 1.
    EXPECT_EQ(1, *static_cast<int32_t*>(mr::ObjectUnbox(mr::RuntimeInvokeNoArgs(count, items, &exception))));
    int32_t zero = 0;
    void* getArguments[] = {&zero};
    EXPECT_EQ(77, static_cast<Item*>(mr::RuntimeInvoke(get, items, getArguments, 1, &exception))->weight);
}

TEST_F(ManagedRuntime_Collections, AListOfValues)
{
    List<int32_t>* counts = mr::New<List<int32_t>>();
    for (int32_t i = 0; i < 100; ++i)
        counts->Add(i * i);
    EXPECT_EQ(100, counts->get_Count());
    EXPECT_EQ(81, counts->get_Item(9));
    EXPECT_EQ(9, counts->IndexOf(81));
    // Squares of 0 to 99 are all different, so overwriting index 9 removes the one 81 and the next
    // search must give -1.
    counts->set_Item(9, -1);
    EXPECT_EQ(-1, counts->IndexOf(81));
    EXPECT_EQ(mr::ArrayClassOf(mr::ClassOf<int32_t>()), counts->items->klass);
    // An int32 array holds no references, and its class carries the flag that says so. The flag
    // belongs to the array class, not to the list.
    EXPECT_NE(0u, counts->items->klass->flags & kClassPointerFree);

    // Converting invocation boxes the value result.
    ManagedObject* exception = nullptr;
    // With kInvokeConvertArguments the argument is a boxed object instead of a raw address. The
    // box holds element 2, which is 4, so IndexOf must answer 2.
    void* arguments[] = {mr::ValueBox(mr::ClassOf<int32_t>(), &counts->items->Data()[2])};
    ManagedObject* found = mr::RuntimeInvoke(mr::ClassFindMethod(counts->klass, "IndexOf", 1), counts, arguments, 1, &exception,
                                             mr::kInvokeConvertArguments);
    EXPECT_EQ(2, *static_cast<int32_t*>(mr::ObjectUnbox(found)));
}

TEST_F(ManagedRuntime_Collections, ADictionaryByStringContent)
{
    Dictionary<ManagedString*, Item*>* byName = mr::New<Dictionary<ManagedString*, Item*>>();
    for (int i = 0; i < 50; ++i)
    {
        Item* item = NewItem(("key" + std::to_string(i)).c_str(), i);
        // The key is the very string stored in the item. The lookups below build new strings, so
        // they can succeed only through content comparison.
        byName->Add(item->name, item);
    }
    EXPECT_EQ(50, byName->get_Count());
    // Keys compare by content, not identity.
    EXPECT_EQ(17, byName->get_Item(mr::StringFromUtf8("key17"))->weight);
    Item* found = nullptr;
    EXPECT_TRUE(byName->TryGetValue(mr::StringFromUtf8("key49"), found).IsTrue());
    EXPECT_EQ(49, found->weight);
    // found still points at item 49 from the hit above. A miss must overwrite it with null, not
    // leave the old value behind.
    EXPECT_FALSE(byName->TryGetValue(mr::StringFromUtf8("nope"), found).IsTrue());
    EXPECT_EQ(nullptr, found);

    ManagedObject* exception = nullptr;
    // Add refuses a key that is present, whereas set_Item further down replaces its value. The
    // message is compared as well, so its wording is part of what callers get.
    EXPECT_FALSE(mr::CatchInto(&exception, [&] { byName->Add(mr::StringFromUtf8("key3"), nullptr); }));
    EXPECT_EQ("An item with the same key has already been added.", mr::StringToUtf8(mr::ExceptionGetMessage(exception)));
    // Reading an absent key raises here, unlike Hashtable, whose get_Item gives null for one.
    EXPECT_FALSE(mr::CatchInto(&exception, [&] { byName->get_Item(mr::StringFromUtf8("missing")); }));
    EXPECT_STREQ("KeyNotFoundException", exception->klass->name);
    EXPECT_FALSE(mr::CatchInto(&exception, [&] { byName->ContainsKey(nullptr); }));
    EXPECT_STREQ("ArgumentNullException", exception->klass->name);

    EXPECT_TRUE(byName->Remove(mr::StringFromUtf8("key10")).IsTrue());
    EXPECT_FALSE(byName->Remove(mr::StringFromUtf8("key10")).IsTrue());
    EXPECT_FALSE(byName->ContainsKey(mr::StringFromUtf8("key10")).IsTrue());
    // key10 was removed, so setting it adds an entry and brings 49 back to 50. key11 is still
    // present, so setting it swaps the value and leaves the count alone.
    byName->set_Item(mr::StringFromUtf8("key10"), NewItem("again", 1000));
    byName->set_Item(mr::StringFromUtf8("key11"), NewItem("replaced", 1100));
    EXPECT_EQ(50, byName->get_Count());
    EXPECT_EQ(1100, byName->get_Item(mr::StringFromUtf8("key11"))->weight);

    // Out parameter through reflection.
    ManagedMethod* tryGet = mr::ClassFindMethod(byName->klass, "TryGetValue", 2);
    ASSERT_NE(nullptr, tryGet);
    EXPECT_EQ(1, mr::MethodGetParameterType(tryGet, 1)->byRef);
    // The second slot starts as null and receives the out value: after the call it holds the item
    // itself, which is why it is read straight from the arguments array.
    void* arguments[] = {mr::StringFromUtf8("key20"), nullptr};
    ManagedObject* hit = mr::RuntimeInvoke(tryGet, byName, arguments, 2, &exception, mr::kInvokeConvertArguments);
    EXPECT_TRUE(static_cast<Bool*>(mr::ObjectUnbox(hit))->IsTrue());
    EXPECT_EQ(20, static_cast<Item*>(arguments[1])->weight);
}

TEST_F(ManagedRuntime_Collections, InstancesOverReferenceTypesAreMadeOnRequest)
{
    // The list closed over GenericParameter<0> stands for the open definition, from which the
    // closed forms are requested.
    ManagedClass* definition = mr::ClassOf<List<mr::GenericParameter<0>>>();
    ASSERT_NE(nullptr, definition);
    ManagedClass* itemArgument[] = {mr::ClassOf<Item>()};
    EXPECT_EQ(mr::ClassOf<List<Item*>>(), mr::ClassInflateGeneric(definition, itemArgument, 1)); // registered

    ManagedClass* shapeArgument[] = {mr::ClassOf<Shape>()};
    ManagedClass* shapes = mr::ClassInflateGeneric(definition, shapeArgument, 1);
    ASSERT_NE(nullptr, shapes);
    // Asking twice must give the same class pointer, because classes are compared by address
    // throughout these tests.
    EXPECT_EQ(shapes, mr::ClassInflateGeneric(definition, shapeArgument, 1));
    EXPECT_TRUE(mr::ClassIsGenericInstance(shapes));
    EXPECT_TRUE(mr::ClassIsGenericList(shapes));
    EXPECT_EQ(definition, shapes->genericDefinition);
    EXPECT_EQ(mr::ClassOf<Shape>(), shapes->genericArguments[0]);
    EXPECT_EQ(mr::ClassOf<Shape>(), mr::TypeGetElementClass(mr::GenericListItemsField(shapes)->type));
    EXPECT_EQ(mr::ClassOf<Shape>(), mr::MethodGetParameterType(mr::ClassFindMethod(shapes, "Add", 1), 0)->klass);
    // The fields must name the new class as their parent, not the class whose layout they share.
    EXPECT_EQ(shapes, mr::ClassGetFieldAt(shapes, 1)->parent);
    ManagedObject* type = mr::ClassGetTypeObject(shapes);
    // A list of Shape and a list of ManagedObject may share code, but each needs a type object of
    // its own.
    EXPECT_NE(type, mr::ClassGetTypeObject(mr::ClassOf<List<ManagedObject*>>()));

    // The shared code runs with the instance's own element class.
    ManagedObject* list = mr::ObjectNew(shapes);
    Square* square = mr::New<Square>();
    ManagedObject* exception = nullptr;
    void* arguments[] = {square};
    mr::RuntimeInvoke(mr::ClassFindMethod(shapes, "Add", 1), list, arguments, 1, &exception);
    EXPECT_EQ(nullptr, exception);
    // The list is held as a plain ManagedObject, so its items array is read by position, as the
    // first field after the header. The array class must follow the Shape argument even though the
    // stored object is a Square.
    ManagedArray* items = *reinterpret_cast<ManagedArray**>(reinterpret_cast<char*>(list) + 16);
    EXPECT_EQ(mr::ArrayClassOf(mr::ClassOf<Shape>()), items->klass);
    EXPECT_EQ(square, mr::ArrayGetReference(items, 0));

    // Value arguments need a registered instance; wrong arities and non-definitions give null.
    ManagedClass* pointArgument[] = {mr::ClassOf<Point>()};
    EXPECT_EQ(nullptr, mr::ClassInflateGeneric(definition, pointArgument, 1));
    EXPECT_EQ(nullptr, mr::ClassInflateGeneric(definition, shapeArgument, 2));
    EXPECT_EQ(nullptr, mr::ClassInflateGeneric(mr::ClassOf<Item>(), shapeArgument, 1));
    ManagedClass* pairArguments[] = {mr::ClassOf<ManagedString>(), mr::ClassOf<Shape>()};
    ManagedClass* dictionary = mr::ClassInflateGeneric(mr::ClassOf<Dictionary<mr::GenericParameter<0>, mr::GenericParameter<1>>>(), pairArguments, 2);
    ASSERT_NE(nullptr, dictionary);
    // The name keeps the arity suffix of the definition and does not list the type arguments.
    EXPECT_STREQ("Dictionary`2", dictionary->name);
}

// Each parameter of a form closed at run time carries its own type argument,
// whatever the shared instance it was cloned from was closed over (there
// keys and values may both be objects).
TEST_F(ManagedRuntime_Collections, AnInstanceMadeOnRequestLabelsEachParameterWithItsOwnArgument)
{
    ManagedClass* definition = mr::ClassOf<Dictionary<mr::GenericParameter<0>, mr::GenericParameter<1>>>();
    // The first two rows swap the same pair, so a key label mistaken for a value label fails in at
    // least one of them. The third covers equal arguments.
    ManagedClass* const orders[][2] = {
        {mr::ClassOf<Shape>(), mr::ClassOf<Item>()},
        {mr::ClassOf<Item>(), mr::ClassOf<Shape>()},
        {mr::ClassOf<Square>(), mr::ClassOf<Square>()},
    };
    for (ManagedClass* const* arguments : orders)
    {
        // Adds the pair of class names to any failure message, since all rows run the same checks.
        SCOPED_TRACE(std::string(arguments[0]->name) + ", " + arguments[1]->name);
        ManagedClass* made = mr::ClassInflateGeneric(definition, arguments, 2);
        ASSERT_NE(nullptr, made);
        const ManagedMethod* add = mr::ClassFindMethod(made, "Add", 2);
        ASSERT_NE(nullptr, add);
        EXPECT_EQ(arguments[0], mr::MethodGetParameterType(add, 0)->klass);
        EXPECT_EQ(arguments[1], mr::MethodGetParameterType(add, 1)->klass);
        const ManagedMethod* tryGet = mr::ClassFindMethod(made, "TryGetValue", 2);
        ASSERT_NE(nullptr, tryGet);
        EXPECT_EQ(arguments[0], mr::MethodGetParameterType(tryGet, 0)->klass);
        EXPECT_EQ(arguments[1], mr::MethodGetParameterType(tryGet, 1)->klass);
        // Substituting the argument must not lose the by-reference mark of the out parameter.
        EXPECT_EQ(1, mr::MethodGetParameterType(tryGet, 1)->byRef);
        EXPECT_EQ(arguments[1], mr::ClassFromType(mr::ClassFindMethod(made, "get_Item", 1)->returnType));
        // Fields: the key and value arrays hold their own element classes;
        // the count stays a plain integer.
        EXPECT_EQ(arguments[0], mr::TypeGetElementClass(mr::ClassGetFieldByName(made, "_keys")->type));
        EXPECT_EQ(arguments[1], mr::TypeGetElementClass(mr::ClassGetFieldByName(made, "_values")->type));
        EXPECT_EQ(mr::ClassOf<int32_t>(), mr::ClassGetFieldByName(made, "_count")->type->klass);
    }
}

TEST_F(ManagedRuntime_Collections, AHashtableKeepsItsEntriesInOrderAndFindsKeysByValue)
{
    using System::Collections::Hashtable;
    // The size passed is far below the twenty entries that follow, so the adds have to go past it.
    Hashtable* table = Hashtable::New(2);
    for (int i = 0; i < 20; ++i)
    {
        int32_t value = i * 10;
        table->Add(mr::StringFromUtf8(("key" + std::to_string(i)).c_str()), mr::ValueBox(mr::ClassOf<int32_t>(), &value));
    }
    EXPECT_EQ(table->get_Count(), 20);
    // Another string of the same text finds the entry; a boxed key by value.
    ManagedObject* found = table->get_Item(mr::StringFromUtf8("key7"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(mr::ObjectUnbox(found)), 70);
    EXPECT_EQ(table->get_Item(mr::StringFromUtf8("key20")), nullptr);
    float boxedKey = 1.5f;
    // The key is boxed once for storing and again for the lookup, so the two boxes are different
    // objects with equal values. This entry is the 21st.
    table->set_Item(mr::ValueBox(mr::ClassOf<float>(), &boxedKey), mr::StringFromUtf8("float"));
    EXPECT_TRUE(table->ContainsKey(mr::ValueBox(mr::ClassOf<float>(), &boxedKey)).IsTrue());

    // Replacing keeps the place; removing closes the gap in order.
    table->set_Item(mr::StringFromUtf8("key0"), nullptr);
    table->Remove(mr::StringFromUtf8("key1"));
    table->Remove(mr::StringFromUtf8("absent"));
    EXPECT_EQ(table->get_Count(), 20);
    EXPECT_EQ(mr::StringToUtf8(static_cast<ManagedString*>(table->KeyAt(0))), "key0");
    EXPECT_EQ(table->ValueAt(0), nullptr);
    EXPECT_EQ(mr::StringToUtf8(static_cast<ManagedString*>(table->KeyAt(1))), "key2");
    Hashtable* copy = table->Clone();
    table->Clear();
    EXPECT_EQ(table->get_Count(), 0);
    EXPECT_EQ(copy->get_Count(), 20);
    // Index 19 is the last entry: key0 and key2 to key19 fill indexes 0 to 18, and the float key
    // came after them.
    EXPECT_EQ(mr::StringToUtf8(static_cast<ManagedString*>(copy->ValueAt(19))), "float");

    // A key twice and a null key are refused; nothing is added.
    auto raisedClass = [](auto&& body) -> std::string {
        try
        {
            body();
        }
        catch (const mr::RaisedException& raised)
        {
            return raised.Exception()->klass->name;
        }
        return "(none)";
    };
    EXPECT_EQ(raisedClass([&] { copy->Add(mr::StringFromUtf8("key2"), nullptr); }), "ArgumentException");
    EXPECT_EQ(raisedClass([&] { copy->Add(nullptr, nullptr); }), "ArgumentNullException");
    EXPECT_EQ(raisedClass([&] { copy->get_Item(nullptr); }), "ArgumentNullException");
    EXPECT_EQ(raisedClass([&] { copy->KeyAt(20); }), "IndexOutOfRangeException");
    EXPECT_EQ(copy->get_Count(), 20);
}

// Keys are found through buckets, not by walking the entries: with 10,000
// keys every chain stays short, and after removals, re-adds, a clone and a
// clear every key still finds its own entry. Boxed integers whose codes
// differ only in their high bits still spread.
TEST_F(ManagedRuntime_Collections, AHashtableFindsItsKeysThroughShortBucketChains)
{
    using System::Collections::Hashtable;
    const int32_t kKeys = 10000;
    Hashtable* table = Hashtable::New();
    for (int32_t i = 0; i < kKeys; ++i)
    {
        // Shifting leaves the low 16 bits of every key zero, so choosing a bucket from those bits
        // alone would put all keys in one chain. The largest key, 9999 << 16, is 655294464 and
        // still fits in an int32.
        const int32_t key = i << 16;
        table->Add(mr::ValueBox(mr::ClassOf<int32_t>(), &key), mr::StringFromUtf8(std::to_string(i).c_str()));
    }
    auto longestChain = [](Hashtable* t) {
        int32_t longest = 0;
        for (int32_t b = 0; b < t->buckets->length; ++b)
        {
            int32_t length = 0;
            // Links are entry numbers plus one, so that 0 can mean the end of a chain. A link of 1
            // means entry 0, hence the minus one when reading next.
            for (int32_t link = t->buckets->Data()[b]; link != 0; link = t->next->Data()[link - 1])
                ++length;
            longest = std::max(longest, length);
        }
        return longest;
    };
    ASSERT_NE(nullptr, table->buckets);
    EXPECT_GE(table->buckets->length, kKeys);
    EXPECT_LE(longestChain(table), 12);
    // A missing key and a null value both read as "(none)", which is unambiguous here because
    // every integer key is stored with a non-null string.
    auto valueOf = [](Hashtable* t, int32_t i) -> std::string {
        const int32_t key = i << 16;
        ManagedObject* value = t->get_Item(mr::ValueBox(mr::ClassOf<int32_t>(), &key));
        return value != nullptr ? mr::StringToUtf8(static_cast<ManagedString*>(value)) : "(none)";
    };
    // Every third key goes, the first half of them comes back at the end.
    for (int32_t i = 0; i < kKeys; i += 3)
    {
        const int32_t key = i << 16;
        table->Remove(mr::ValueBox(mr::ClassOf<int32_t>(), &key));
    }
    for (int32_t i = 0; i < kKeys / 2; i += 3)
    {
        const int32_t key = i << 16;
        table->set_Item(mr::ValueBox(mr::ClassOf<int32_t>(), &key), mr::StringFromUtf8("back"));
    }
    // The copy is taken after the removals and re-adds, so it must reproduce a table with that
    // history, including working chains.
    Hashtable* copy = table->Clone();
    for (Hashtable* t : {table, copy})
    {
        for (int32_t i = 0; i < kKeys; ++i)
        {
            // For example, key 1 kept "1", key 3 was removed and came back as "back", and key 6000
            // was removed for good.
            const std::string expected = i % 3 != 0 ? std::to_string(i) : (i < kKeys / 2 ? "back" : "(none)");
            ASSERT_EQ(expected, valueOf(t, i)) << i;
        }
        EXPECT_LE(longestChain(t), 12);
    }
    // The re-added keys follow the kept ones in order.
    EXPECT_EQ(0, *static_cast<int32_t*>(mr::ObjectUnbox(copy->KeyAt(copy->get_Count() - (kKeys / 2 + 2) / 3))));
    table->Clear();
    EXPECT_EQ("(none)", valueOf(table, 1));
    table->Add(mr::StringFromUtf8("again"), nullptr);
    // Index 0 shows that Clear restarted the order. The value is null, so get_Item could not tell
    // this entry from a missing one.
    EXPECT_EQ(0, table->IndexOfKey(mr::StringFromUtf8("again")));
}
