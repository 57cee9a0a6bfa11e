// The generic collections of the core library, List`1 and Dictionary`2, as
// C++ templates. Layout of List`1: its element array "_items" is the second
// field the runtime lists (after the "_defaultCapacity" constant), its count
// "_size" at byte 24, then "_version". Every closed instance the runtime must
// see is registered (assembly.Add<System::Collections::Generic::List<Item*>>());
// instances over other reference classes are made on request
// (ClassInflateGeneric) and share the core library's List<object>.
#pragma once

#include <cstring>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace mr
{
namespace detail
{
// The equality and hash of the default comparer: references through their
// virtual Equals and GetHashCode (strings by content), floating-point values
// as their Equals (0.0 equals -0.0, NaN equals NaN), other values by bytes.
template<class T>
inline bool ElementEquals(const T& a, const T& b)
{
    if constexpr (kIsManagedReference<T>)
        return ObjectEqualsStatic(const_cast<ManagedObject*>(static_cast<const ManagedObject*>(a)),
                                  const_cast<ManagedObject*>(static_cast<const ManagedObject*>(b)));
    else if constexpr (std::is_same_v<T, float>)
        return SingleEquals(a, b);
    else if constexpr (std::is_same_v<T, double>)
        return DoubleEquals(a, b);
    else
        return memcmp(&a, &b, sizeof(T)) == 0;
}

int32_t HashBytes(const void* data, size_t size);
int32_t HashReference(const ManagedObject* object);

template<class T>
inline int32_t ElementHash(const T& value)
{
    if constexpr (kIsManagedReference<T>)
        return HashReference(value);
    else if constexpr (std::is_same_v<T, float>)
        return HashSingle(value);
    else if constexpr (std::is_same_v<T, double>)
        return HashDouble(value);
    else
        return HashBytes(&value, sizeof(T));
}

// Array storage of a generic instance: its element class is the instance's
// type argument (instances made on request share the code of another).
ManagedArray* NewArgumentArray(const ManagedObject* instance, uint32_t argument, int32_t length);
[[noreturn]] void RaiseListIndex();
[[noreturn]] void RaiseCollectionChanged();
}
}

namespace System::Collections::Generic
{
template<class T>
struct List : ManagedObject
{
    static constexpr bool kManagedGenericInstance = true;

    ManagedArrayOf<T>* items;
    int32_t size;
    int32_t version;

    // The list's enumerator (a value, as foreach holds it): MoveNext raises
    // InvalidOperationException once the list changed after the enumerator
    // was made; Current is the default value before the first and after the
    // last step. Dispose has nothing to release.
    struct Enumerator
    {
        List* list;
        int32_t index;
        int32_t version;
        T current;

        Bool MoveNext()
        {
            if (version != list->version)
                mr::detail::RaiseCollectionChanged();
            if (index < list->size)
            {
                current = list->items->Data()[index];
                ++index;
                return Bool::From(true);
            }
            index = list->size + 1;
            current = T{};
            return Bool::From(false);
        }

        T get_Current() const { return current; }

        void Dispose() {}
    };

    Enumerator GetEnumerator() { return Enumerator{this, 0, version, T{}}; }

    int32_t get_Count() const { return size; }
    int32_t get_Capacity() const { return items != nullptr ? items->length : 0; }

    void Add(T item)
    {
        Reserve(size + 1);
        items->Data()[size++] = item;
        ++version;
    }

    T get_Item(int32_t index) const
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(size))
            mr::detail::RaiseListIndex();
        return items->Data()[index];
    }

    void set_Item(int32_t index, T item)
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(size))
            mr::detail::RaiseListIndex();
        items->Data()[index] = item;
        ++version;
    }

    void Insert(int32_t index, T item)
    {
        if (static_cast<uint32_t>(index) > static_cast<uint32_t>(size))
            mr::detail::RaiseListIndex();
        Reserve(size + 1);
        T* data = items->Data();
        memmove(static_cast<void*>(data + index + 1), data + index, sizeof(T) * (size - index));
        data[index] = item;
        ++size;
        ++version;
    }

    void RemoveAt(int32_t index)
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(size))
            mr::detail::RaiseListIndex();
        T* data = items->Data();
        memmove(static_cast<void*>(data + index), data + index + 1, sizeof(T) * (size - index - 1));
        --size;
        memset(static_cast<void*>(data + size), 0, sizeof(T));
        ++version;
    }

    int32_t IndexOf(T item) const
    {
        for (int32_t i = 0; i < size; ++i)
        {
            if (mr::detail::ElementEquals(items->Data()[i], item))
                return i;
        }
        return -1;
    }

    Bool Contains(T item) const { return Bool::From(IndexOf(item) >= 0); }

    Bool Remove(T item)
    {
        const int32_t index = IndexOf(item);
        if (index < 0)
            return Bool::From(false);
        RemoveAt(index);
        return Bool::From(true);
    }

    void Clear()
    {
        if (items != nullptr)
            memset(static_cast<void*>(items->Data()), 0, sizeof(T) * size);
        size = 0;
        ++version;
    }

    ManagedArrayOf<T>* ToArray() const
    {
        ManagedArrayOf<T>* copy = static_cast<ManagedArrayOf<T>*>(mr::detail::NewArgumentArray(this, 0, size));
        if (size != 0)
            memcpy(static_cast<void*>(copy->Data()), items->Data(), sizeof(T) * size);
        return copy;
    }

private:
    void Reserve(int32_t wanted)
    {
        const int32_t capacity = get_Capacity();
        if (wanted <= capacity)
            return;
        int32_t grown = capacity == 0 ? 4 : capacity * 2;
        if (grown < wanted)
            grown = wanted;
        ManagedArrayOf<T>* larger = static_cast<ManagedArrayOf<T>*>(mr::detail::NewArgumentArray(this, 0, grown));
        if (size != 0)
            memcpy(static_cast<void*>(larger->Data()), items->Data(), sizeof(T) * size);
        items = larger;
    }
};

// Chained hashing over parallel arrays; removed entries go to a free list.
template<class K, class V>
struct Dictionary : ManagedObject
{
    static constexpr bool kManagedGenericInstance = true;

    ManagedArrayOf<int32_t>* buckets; // 1 + entry index; 0 for an empty bucket
    ManagedArrayOf<int32_t>* hashes;  // -1 for a free entry
    ManagedArrayOf<int32_t>* next;    // 1 + next entry index in the chain (or the free list)
    ManagedArrayOf<K>* keys;
    ManagedArrayOf<V>* values;
    int32_t used;
    int32_t freeList;
    int32_t freeCount;
    int32_t version;

    int32_t get_Count() const { return used - freeCount; }

    void Add(K key, V value)
    {
        if (Find(key) >= 0)
            mr::RaiseNamed("System", "ArgumentException", "An item with the same key has already been added.");
        Insert(key, value);
    }

    void set_Item(K key, V value)
    {
        const int32_t index = Find(key);
        if (index >= 0)
        {
            values->Data()[index] = value;
            ++version;
        }
        else
            Insert(key, value);
    }

    V get_Item(K key) const
    {
        const int32_t index = Find(key);
        if (index < 0)
            mr::RaiseNamed("System.Collections.Generic", "KeyNotFoundException", "The given key was not present in the dictionary.");
        return values->Data()[index];
    }

    Bool TryGetValue(K key, V& value) const
    {
        const int32_t index = Find(key);
        if (index < 0)
        {
            value = V{};
            return Bool::From(false);
        }
        value = values->Data()[index];
        return Bool::From(true);
    }

    Bool ContainsKey(K key) const { return Bool::From(Find(key) >= 0); }

    Bool Remove(K key)
    {
        CheckKey(key);
        if (buckets == nullptr)
            return Bool::From(false);
        const int32_t hash = mr::detail::ElementHash(key) & 0x7fffffff;
        int32_t* link = &buckets->Data()[hash % buckets->length];
        while (*link != 0)
        {
            const int32_t index = *link - 1;
            if (hashes->Data()[index] == hash && mr::detail::ElementEquals(keys->Data()[index], key))
            {
                *link = next->Data()[index];
                hashes->Data()[index] = -1;
                next->Data()[index] = freeList;
                keys->Data()[index] = K{};
                values->Data()[index] = V{};
                freeList = index + 1;
                ++freeCount;
                ++version;
                return Bool::From(true);
            }
            link = &next->Data()[index];
        }
        return Bool::From(false);
    }

    void Clear()
    {
        buckets = nullptr;
        hashes = nullptr;
        next = nullptr;
        keys = nullptr;
        values = nullptr;
        used = freeList = freeCount = 0;
        ++version;
    }

    // Entry access for enumeration: indices below used whose hash is not -1.
    int32_t get_EntryCount() const { return used; }
    bool IsEntryUsed(int32_t index) const { return hashes->Data()[index] >= 0; }

private:
    static void CheckKey(const K& key)
    {
        if constexpr (mr::detail::kIsManagedReference<K>)
        {
            if (key == nullptr)
                mr::RaiseArgumentNull("key");
        }
    }

    int32_t Find(const K& key) const
    {
        CheckKey(key);
        if (buckets == nullptr)
            return -1;
        const int32_t hash = mr::detail::ElementHash(key) & 0x7fffffff;
        for (int32_t link = buckets->Data()[hash % buckets->length]; link != 0; link = next->Data()[link - 1])
        {
            const int32_t index = link - 1;
            if (hashes->Data()[index] == hash && mr::detail::ElementEquals(keys->Data()[index], key))
                return index;
        }
        return -1;
    }

    void Insert(const K& key, const V& value)
    {
        CheckKey(key);
        int32_t index;
        if (freeCount > 0)
        {
            index = freeList - 1;
            freeList = next->Data()[index];
            --freeCount;
        }
        else
        {
            if (buckets == nullptr || used == keys->length)
                Grow();
            index = used++;
        }
        const int32_t hash = mr::detail::ElementHash(key) & 0x7fffffff;
        int32_t& bucket = buckets->Data()[hash % buckets->length];
        hashes->Data()[index] = hash;
        next->Data()[index] = bucket;
        keys->Data()[index] = key;
        values->Data()[index] = value;
        bucket = index + 1;
        ++version;
    }

    void Grow()
    {
        const int32_t capacity = keys != nullptr ? keys->length * 2 : 7;
        ManagedArrayOf<int32_t>* newBuckets = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), capacity));
        ManagedArrayOf<int32_t>* newHashes = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), capacity));
        ManagedArrayOf<int32_t>* newNext = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), capacity));
        ManagedArrayOf<K>* newKeys = static_cast<ManagedArrayOf<K>*>(mr::detail::NewArgumentArray(this, 0, capacity));
        ManagedArrayOf<V>* newValues = static_cast<ManagedArrayOf<V>*>(mr::detail::NewArgumentArray(this, 1, capacity));
        for (int32_t i = 0; i < used; ++i)
        {
            const int32_t hash = hashes->Data()[i];
            newHashes->Data()[i] = hash;
            newKeys->Data()[i] = keys->Data()[i];
            newValues->Data()[i] = values->Data()[i];
            int32_t& bucket = newBuckets->Data()[hash % capacity];
            newNext->Data()[i] = bucket;
            bucket = i + 1;
        }
        buckets = newBuckets;
        hashes = newHashes;
        next = newNext;
        keys = newKeys;
        values = newValues;
    }
};
}

namespace mr
{
namespace detail
{
template<class T>
inline void DescribeListMembers(ClassBuilderOf<System::Collections::Generic::List<T>>& builder)
{
    typedef System::Collections::Generic::List<T> L;
    builder.Name("System.Collections.Generic", "List`1").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.template LiteralField<int32_t>("_defaultCapacity");
    builder.Field("_items", &L::items);
    builder.Field("_size", &L::size);
    builder.Field("_version", &L::version);
    builder.Method("get_Count", &L::get_Count).Method("get_Capacity", &L::get_Capacity);
    builder.Method("Add", &L::Add).Method("get_Item", &L::get_Item).Method("set_Item", &L::set_Item);
    builder.Method("Insert", &L::Insert).Method("RemoveAt", &L::RemoveAt).Method("IndexOf", &L::IndexOf);
    builder.Method("Contains", &L::Contains).Method("Remove", &L::Remove).Method("Clear", &L::Clear).Method("ToArray", &L::ToArray);
}

template<class K, class V>
inline void DescribeDictionaryMembers(ClassBuilderOf<System::Collections::Generic::Dictionary<K, V>>& builder)
{
    typedef System::Collections::Generic::Dictionary<K, V> D;
    builder.Name("System.Collections.Generic", "Dictionary`2").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Field("_buckets", &D::buckets).Field("_hashes", &D::hashes).Field("_next", &D::next);
    builder.Field("_keys", &D::keys).Field("_values", &D::values);
    builder.Field("_count", &D::used).Field("_freeList", &D::freeList).Field("_freeCount", &D::freeCount).Field("_version", &D::version);
    builder.Method("get_Count", &D::get_Count).Method("Add", &D::Add).Method("get_Item", &D::get_Item).Method("set_Item", &D::set_Item);
    builder.Method("TryGetValue", &D::TryGetValue).Method("ContainsKey", &D::ContainsKey).Method("Remove", &D::Remove).Method("Clear", &D::Clear);
}
}

template<class T>
struct ManagedTypeInfo<System::Collections::Generic::List<T>>
{
    static inline ManagedClass* klass = nullptr;
    static void Describe(ClassBuilderOf<System::Collections::Generic::List<T>>& builder)
    {
        detail::DescribeListMembers(builder);
        if constexpr (detail::IsGenericParameter<T>::value)
            builder.template GenericDefinition<T>();
        else
            builder.template GenericInstanceOf<System::Collections::Generic::List<GenericParameter<0>>, T>();
    }
};

template<class K, class V>
struct ManagedTypeInfo<System::Collections::Generic::Dictionary<K, V>>
{
    static inline ManagedClass* klass = nullptr;
    static void Describe(ClassBuilderOf<System::Collections::Generic::Dictionary<K, V>>& builder)
    {
        detail::DescribeDictionaryMembers(builder);
        if constexpr (detail::IsGenericParameter<K>::value)
            builder.template GenericDefinition<K, V>();
        else
            builder.template GenericInstanceOf<System::Collections::Generic::Dictionary<GenericParameter<0>, GenericParameter<1>>, K, V>();
    }
};

// The definitions and the shared instances over references, for the core library.
void RegisterCoreCollections(AssemblyBuilder& assembly);
}
