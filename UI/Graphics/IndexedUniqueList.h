// IndexedUniqueList`1: the UI layer's list of unique items with an
// item-to-index map, behind the rebuild queues and the clipper registry.
//
//   items     the items in index order (a List`1)
//   indexOf   item -> its index in items (a Dictionary`2 over the items' own
//             Equals and GetHashCode: two distinct objects that compare
//             equal count as one item)
//
// Invariant: indexOf maps exactly the items of items, each to its position;
// every operation that fails leaves both as they were. Removal is constant
// time: the last item moves into the hole, so the order is the order of
// adding only until the first removal. There is no enumeration (Enumerate
// raises NotImplementedException): callers loop over At with Count, reading
// Count again at every step. A null item is refused by the map
// (ArgumentNullException "key") in every operation that consults it;
// InsertAt always raises NotSupportedException. Clear keeps the capacity of
// both, so a list that is filled and cleared every frame allocates nothing
// once it has grown; it empties the map even of items whose hash changed
// while they were listed.
//
// Sort orders the items by a comparison (equal items in no defined order),
// with a heap sort whose indices never leave the list, so a comparison that
// is not a consistent order cannot make it read or write outside the items;
// a comparison that raises leaves the items in some order, every one mapped
// to its index, and the error goes on to the caller.
//
// A C++ template over a managed reference type; every closed instance is
// registered with the UI assembly (AddIndexedUniqueListClasses). Main thread
// only, as every user of it.
#pragma once

#include <utility>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"

namespace QuarnEngine::UI
{
// Comparison`1 and Predicate`1 of the list's operations.
template<class T>
struct ItemComparison : mr::DelegateOf<int32_t, T, T>
{
    static constexpr bool kManagedGenericInstance = true;
};
template<class T>
struct ItemPredicate : mr::DelegateOf<Bool, T>
{
    static constexpr bool kManagedGenericInstance = true;
};

namespace detail
{
[[noreturn]] void RaiseInsertNotSupported();
[[noreturn]] void RaiseEnumerateNotImplemented();
[[noreturn]] void RaiseDuplicateItem();
void CheckCopyTarget(const ManagedArray* array, int32_t position, int32_t count);

// Heap sort of n items by less(a, b); swap(i, j) exchanges two positions.
// Every index stays below n whatever less answers.
template<class Less, class Swap>
void HeapSortIndices(int32_t n, Less less, Swap swap)
{
    auto siftDown = [&](int32_t root, int32_t end) {
        while (true)
        {
            int32_t child = 2 * root + 1;
            if (child >= end)
                return;
            if (child + 1 < end && less(child, child + 1))
                ++child;
            if (!less(root, child))
                return;
            swap(root, child);
            root = child;
        }
    };
    for (int32_t start = n / 2 - 1; start >= 0; --start)
        siftDown(start, n);
    for (int32_t end = n - 1; end > 0; --end)
    {
        swap(0, end);
        siftDown(0, end);
    }
}
}  // namespace detail

template<class T>
struct IndexedUniqueList : ManagedObject
{
    static constexpr bool kManagedGenericInstance = true;
    static_assert(mr::detail::kIsManagedReference<T> || mr::detail::IsGenericParameter<T>::value, "the list holds references");

    typedef System::Collections::Generic::List<T> ItemList;
    typedef System::Collections::Generic::Dictionary<T, int32_t> IndexMap;

    ItemList* items;
    IndexMap* indexOf;

    // A new empty list (both parts made).
    static IndexedUniqueList* New()
    {
        IndexedUniqueList* list = mr::New<IndexedUniqueList>();
        list->Construct();
        return list;
    }

    void Construct()
    {
        items = mr::New<ItemList>();
        indexOf = mr::New<IndexMap>();
    }

    // The map is tested before the list grows: a mapped item raises
    // ArgumentException and changes nothing.
    void Add(T item)
    {
        indexOf->Add(item, items->size);
        items->Add(item);
    }

    // One look-up for an item already mapped, two for a new one.
    Bool AddUnique(T item)
    {
        int32_t index = -1;
        if (indexOf->TryGetValue(item, index).IsTrue())
            return Bool::From(false);
        indexOf->set_Item(item, items->size);
        items->Add(item);
        return Bool::From(true);
    }

    Bool Remove(T item)
    {
        int32_t index = -1;
        if (!indexOf->TryGetValue(item, index).IsTrue())
            return Bool::From(false);
        RemoveAt(index);
        return Bool::From(true);
    }

    void RemoveAt(int32_t index)
    {
        T item = items->get_Item(index);
        const int32_t last = items->size - 1;
        indexOf->Remove(item);
        if (index != last)
        {
            T moved = items->items->Data()[last];
            items->set_Item(index, moved);
            indexOf->set_Item(moved, index);
        }
        items->RemoveAt(last);
    }

    // From index 0: an accepted item is removed and the same index tested
    // again (another item moved in).
    void RemoveIf(ItemPredicate<T>* predicate)
    {
        mr::CheckNull(predicate);
        for (int32_t i = 0; i < items->size;)
        {
            T item = items->items->Data()[i];
            if (predicate->Invoke(item).IsTrue())
                Remove(item);
            else
                ++i;
        }
    }

    void Sort(ItemComparison<T>* comparison)
    {
        mr::CheckNull(comparison);
        T* data = items->size > 0 ? items->items->Data() : nullptr;
        try
        {
            detail::HeapSortIndices(
                items->size, [&](int32_t a, int32_t b) { return comparison->Invoke(data[a], data[b]) < 0; },
                [&](int32_t a, int32_t b) { std::swap(data[a], data[b]); });
        }
        catch (...)
        {
            Remap();
            throw;
        }
        Remap();
    }

    // The same with a key per item, smaller keys first: keys[i] belongs to
    // At(i) and moves with it (C++ callers that have the keys at hand).
    void SortByKeys(int32_t* keys)
    {
        T* data = items->size > 0 ? items->items->Data() : nullptr;
        detail::HeapSortIndices(
            items->size, [&](int32_t a, int32_t b) { return keys[a] < keys[b]; },
            [&](int32_t a, int32_t b) {
                std::swap(data[a], data[b]);
                std::swap(keys[a], keys[b]);
            });
        Remap();
    }

    // Every item mapped to its index again, after its order changed.
    void Remap()
    {
        for (int32_t i = 0; i < items->size; ++i)
            indexOf->set_Item(items->items->Data()[i], i);
        ++items->version;
    }

    // Both emptied; the map's entries go back to its free list, so both
    // keep their capacity.
    void Clear()
    {
        for (int32_t i = 0; i < items->size; ++i)
            indexOf->Remove(items->items->Data()[i]);
        // An item whose hash changed while it was listed (a pooled element
        // reset when it was told it is done) is not found by its new hash:
        // the map is emptied whole then (its capacity goes).
        if (indexOf->get_Count() != 0)
            indexOf->Clear();
        items->Clear();
    }

    Bool Contains(T item) { return indexOf->ContainsKey(item); }

    int32_t IndexOf(T item)
    {
        int32_t index = -1;
        return indexOf->TryGetValue(item, index).IsTrue() ? index : -1;
    }

    void CopyTo(ManagedArrayOf<T>* array, int32_t position)
    {
        detail::CheckCopyTarget(array, position, items->size);
        for (int32_t i = 0; i < items->size; ++i)
            array->Set(position + i, items->items->Data()[i]);
    }

    int32_t get_Count() const { return items->size; }
    Bool get_IsReadOnly() const { return Bool::From(false); }
    T At(int32_t index) const { return items->get_Item(index); }

    // The old item unmapped, the new one stored and mapped. An item mapped at
    // another index raises ArgumentException and changes nothing (two slots
    // would hold it); a null item raises before anything changes.
    void SetAt(int32_t index, T item)
    {
        T old = items->get_Item(index);
        int32_t mapped = -1;
        if (indexOf->TryGetValue(item, mapped).IsTrue() && mapped != index)
            detail::RaiseDuplicateItem();
        indexOf->Remove(old);
        items->set_Item(index, item);
        indexOf->Add(item, index);
    }

    void InsertAt(int32_t, T) { detail::RaiseInsertNotSupported(); }
    void Enumerate() { detail::RaiseEnumerateNotImplemented(); }
};
}  // namespace QuarnEngine::UI

namespace mr
{
template<class T>
struct ManagedTypeInfo<QuarnEngine::UI::ItemComparison<T>>
{
    static inline ManagedClass* klass = nullptr;
    static void Describe(ClassBuilderOf<QuarnEngine::UI::ItemComparison<T>>& builder)
    {
        DescribeDelegate(builder, "QuarnEngine.UI", "Comparison`1");
        if constexpr (detail::IsGenericParameter<T>::value)
            builder.template GenericDefinition<T>();
        else
            builder.template GenericInstanceOf<QuarnEngine::UI::ItemComparison<GenericParameter<0>>, T>();
    }
};

template<class T>
struct ManagedTypeInfo<QuarnEngine::UI::ItemPredicate<T>>
{
    static inline ManagedClass* klass = nullptr;
    static void Describe(ClassBuilderOf<QuarnEngine::UI::ItemPredicate<T>>& builder)
    {
        DescribeDelegate(builder, "QuarnEngine.UI", "Predicate`1");
        if constexpr (detail::IsGenericParameter<T>::value)
            builder.template GenericDefinition<T>();
        else
            builder.template GenericInstanceOf<QuarnEngine::UI::ItemPredicate<GenericParameter<0>>, T>();
    }
};

template<class T>
struct ManagedTypeInfo<QuarnEngine::UI::IndexedUniqueList<T>>
{
    static inline ManagedClass* klass = nullptr;
    static void Describe(ClassBuilderOf<QuarnEngine::UI::IndexedUniqueList<T>>& builder)
    {
        typedef QuarnEngine::UI::IndexedUniqueList<T> L;
        builder.Name("QuarnEngine.UI", "IndexedUniqueList`1").Attributes(kTypeAttrPublic);
        if constexpr (detail::IsGenericParameter<T>::value)
        {
            // The open definition lists no members: only closed instances
            // are made.
            builder.template GenericDefinition<T>();
        }
        else
        {
            builder.Field("items", &L::items).Field("indexOf", &L::indexOf);
            builder.Method("Add", &L::Add).Method("AddUnique", &L::AddUnique).Method("Remove", &L::Remove);
            builder.Method("RemoveAt", &L::RemoveAt).Method("RemoveIf", &L::RemoveIf).Method("Sort", &L::Sort);
            builder.Method("Clear", &L::Clear).Method("Contains", &L::Contains).Method("IndexOf", &L::IndexOf);
            builder.Method("CopyTo", &L::CopyTo).Method("get_Count", &L::get_Count);
            builder.Method("get_IsReadOnly", &L::get_IsReadOnly).Method("get_Item", &L::At).Method("set_Item", &L::SetAt);
            builder.Method("Insert", &L::InsertAt).Method("GetEnumerator", &L::Enumerate);
            builder.template GenericInstanceOf<QuarnEngine::UI::IndexedUniqueList<GenericParameter<0>>, T>();
        }
    }
};
}  // namespace mr

namespace QuarnEngine::UI
{
// Registers the list over T with what it is made of: its item list, its map
// and its two delegate forms. The open definitions are added once
// (AddIndexedUniqueListDefinitions), before any instance.
void AddIndexedUniqueListDefinitions(mr::AssemblyBuilder& assembly);
template<class T>
void AddIndexedUniqueListClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<System::Collections::Generic::List<T>>();
    assembly.Add<System::Collections::Generic::Dictionary<T, int32_t>>();
    assembly.Add<ItemComparison<T>>();
    assembly.Add<ItemPredicate<T>>();
    assembly.Add<IndexedUniqueList<T>>();
}
}  // namespace QuarnEngine::UI
