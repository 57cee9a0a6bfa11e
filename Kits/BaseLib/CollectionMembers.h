// Members of the core library's untyped collections and of DateTime that
// native code calls by name:
//
// - ArrayList: .ctor, Add, get_Count, get_Item, set_Item, Clear and
//   GetEnumerator (an enumerator over the items, which raises
//   InvalidOperationException when the list changed under it);
// - Hashtable: GetEnumerator, an IDictionaryEnumerator over the entries in
//   their order (get_Key, get_Value, get_Entry, get_Current as a boxed
//   DictionaryEntry), and .ctor;
// - DateTime: .ctor (ticks) and .ctor (ticks, kind), get_Ticks, get_Kind,
//   ToUniversalTime and ToLocalTime. A local value converts through the
//   process's time zone (the C library's, so TZ), an unspecified one counts
//   as local for ToUniversalTime and as universal for ToLocalTime, as on the
//   reference platform. Ticks outside 0 to 3155378975999999999 raise
//   ArgumentOutOfRangeException.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/CoreLibrary.h"

namespace System
{
enum class DateTimeKind : int32_t
{
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};

namespace Collections
{
struct IDictionaryEnumerator : ManagedObject {};

struct DictionaryEntry
{
    ManagedObject* key;
    ManagedObject* value;
};

// Walks an ArrayList's items; the list's version is checked at each step.
struct ArrayListEnumerator : ManagedObject
{
    ArrayList* list;
    int32_t index;
    int32_t version;
    ManagedObject* current;
};

// Walks a Hashtable's entries in their order.
struct HashtableEnumerator : ManagedObject
{
    Hashtable* table;
    int32_t index;
    int32_t version;
    ManagedObject* key;
    ManagedObject* value;
};
}
}

namespace baselib
{
// For native callers (tests, benchmarks): the same operations as the members.
int32_t ArrayListAdd(System::Collections::ArrayList* list, ManagedObject* item);
ManagedObject* ArrayListGetItem(System::Collections::ArrayList* list, int32_t index);

// 100-nanosecond ticks since 0001-01-01 of the value, and its kind.
int64_t DateTimeTicks(const System::DateTime& value);
System::DateTimeKind DateTimeKindOf(const System::DateTime& value);
System::DateTime MakeDateTime(int64_t ticks, System::DateTimeKind kind);
}

QUARN_DECLARE_MANAGED_TYPE(System::DateTimeKind);
QUARN_DECLARE_MANAGED_TYPE(System::Collections::IDictionaryEnumerator);
QUARN_DECLARE_MANAGED_TYPE(System::Collections::DictionaryEntry);
QUARN_DECLARE_MANAGED_TYPE(System::Collections::ArrayListEnumerator);
QUARN_DECLARE_MANAGED_TYPE(System::Collections::HashtableEnumerator);
