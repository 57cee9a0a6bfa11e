#include <cstring>
#include <string>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace
{
using System::Collections::Hashtable;

int32_t HashtableKeyHash(ManagedObject* key)
{
    return mr::ObjectGetHashCode(key);
}

void HashtableReserve(Hashtable* table, int32_t wanted)
{
    const int32_t capacity = table->keys != nullptr ? table->keys->length : 0;
    if (wanted <= capacity)
        return;
    int32_t grown = capacity < 4 ? 4 : capacity * 2;
    if (grown < wanted)
        grown = wanted;
    auto* keys = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), grown));
    auto* values = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), grown));
    auto* hashes = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), grown));
    if (table->count != 0)
    {
        memcpy(static_cast<void*>(keys->Data()), table->keys->Data(), sizeof(ManagedObject*) * table->count);
        memcpy(static_cast<void*>(values->Data()), table->values->Data(), sizeof(ManagedObject*) * table->count);
        memcpy(hashes->Data(), table->hashes->Data(), sizeof(int32_t) * table->count);
    }
    table->keys = keys;
    table->values = values;
    table->hashes = hashes;
}

int32_t HashtableFind(Hashtable* table, ManagedObject* key, int32_t hash)
{
    for (int32_t i = 0; i < table->count; ++i)
    {
        if (table->hashes->Data()[i] == hash && mr::ObjectEqualsStatic(table->keys->Data()[i], key))
            return i;
    }
    return -1;
}

void HashtableAppend(Hashtable* table, ManagedObject* key, ManagedObject* value, int32_t hash)
{
    HashtableReserve(table, table->count + 1);
    table->keys->Data()[table->count] = key;
    table->values->Data()[table->count] = value;
    table->hashes->Data()[table->count] = hash;
    ++table->count;
    ++table->version;
}

void HashtableCheckIndex(Hashtable* table, int32_t index)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(table->count))
        mr::RaiseIndexOutOfRange();
}
}  // namespace

namespace System::Collections
{
Hashtable* Hashtable::New(int32_t capacity)
{
    if (capacity < 0)
        mr::RaiseNamed("System", "ArgumentOutOfRangeException", "Non-negative number required.");
    Hashtable* table = mr::New<Hashtable>();
    if (capacity > 0)
        HashtableReserve(table, capacity);
    return table;
}

void Hashtable::Add(ManagedObject* key, ManagedObject* value)
{
    if (key == nullptr)
        mr::RaiseArgumentNull("key");
    const int32_t hash = HashtableKeyHash(key);
    if (HashtableFind(this, key, hash) >= 0)
    {
        const std::string text = mr::StringToUtf8(mr::ObjectToString(key));
        mr::RaiseNamedFormat("System", "ArgumentException", "Item has already been added. Key in dictionary: '%s'  Key being added: '%s'",
                             text.c_str(), text.c_str());
    }
    HashtableAppend(this, key, value, hash);
}

int32_t Hashtable::IndexOfKey(ManagedObject* key)
{
    if (key == nullptr)
        mr::RaiseArgumentNull("key");
    return HashtableFind(this, key, HashtableKeyHash(key));
}

ManagedObject* Hashtable::get_Item(ManagedObject* key)
{
    const int32_t index = IndexOfKey(key);
    return index >= 0 ? values->Data()[index] : nullptr;
}

void Hashtable::set_Item(ManagedObject* key, ManagedObject* value)
{
    if (key == nullptr)
        mr::RaiseArgumentNull("key");
    const int32_t hash = HashtableKeyHash(key);
    const int32_t index = HashtableFind(this, key, hash);
    if (index >= 0)
    {
        values->Data()[index] = value;
        ++version;
        return;
    }
    HashtableAppend(this, key, value, hash);
}

Bool Hashtable::ContainsKey(ManagedObject* key)
{
    return Bool::From(IndexOfKey(key) >= 0);
}

void Hashtable::Remove(ManagedObject* key)
{
    const int32_t index = IndexOfKey(key);
    if (index < 0)
        return;
    const int32_t after = count - index - 1;
    memmove(static_cast<void*>(keys->Data() + index), keys->Data() + index + 1, sizeof(ManagedObject*) * after);
    memmove(static_cast<void*>(values->Data() + index), values->Data() + index + 1, sizeof(ManagedObject*) * after);
    memmove(hashes->Data() + index, hashes->Data() + index + 1, sizeof(int32_t) * after);
    --count;
    keys->Data()[count] = nullptr;
    values->Data()[count] = nullptr;
    ++version;
}

void Hashtable::Clear()
{
    for (int32_t i = 0; i < count; ++i)
    {
        keys->Data()[i] = nullptr;
        values->Data()[i] = nullptr;
    }
    count = 0;
    ++version;
}

Hashtable* Hashtable::Clone()
{
    Hashtable* copy = New(count);
    for (int32_t i = 0; i < count; ++i)
        HashtableAppend(copy, keys->Data()[i], values->Data()[i], hashes->Data()[i]);
    return copy;
}

ManagedObject* Hashtable::KeyAt(int32_t index)
{
    HashtableCheckIndex(this, index);
    return keys->Data()[index];
}

ManagedObject* Hashtable::ValueAt(int32_t index)
{
    HashtableCheckIndex(this, index);
    return values->Data()[index];
}

void Hashtable::SetValueAt(int32_t index, ManagedObject* value)
{
    HashtableCheckIndex(this, index);
    values->Data()[index] = value;
    ++version;
}
}  // namespace System::Collections
