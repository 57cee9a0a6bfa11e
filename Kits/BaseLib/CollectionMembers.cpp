/*
 * Gives managed code the members of ArrayList and DateTime and the enumeration of Hashtable, as
 * plain functions over the objects' fields that AddCollectionMembers registers by name.
 * Enumerators copy their collection's version when made, and MoveNext and Reset raise an exception
 * once the two differ, which is why every change to a list must raise its version. A DateTime is a
 * single 64-bit word, packed by MakeDateTime and read back by DateTimeTicks and DateTimeKindOf.
 * Failed checks raise managed exceptions, and the code after a check relies on not being reached
 * then.
 */
#include "Kits/BaseLib/CollectionMembers.h"

#include <cstring>
#include <ctime>

#include "Kits/BaseLib/BaseLibRegistration.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"

using System::DateTime;
using System::DateTimeKind;
using System::Collections::ArrayList;
using System::Collections::ArrayListEnumerator;
using System::Collections::DictionaryEntry;
using System::Collections::Hashtable;
using System::Collections::HashtableEnumerator;

namespace
{
// Smaller than 2 to the power 62, so a checked tick count fits in the bits kTicksMask keeps and
// leaves the two kind bits alone.
const int64_t kMaxDateTimeTicks = 3155378975999999999LL;
const uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFULL;
// The DateTime tick count at the start of Unix time, used to turn ticks into a time_t.
const int64_t kUnixEpochTicks = 621355968000000000LL;
const int64_t kTicksPerSecond = 10000000LL;

// --- ArrayList ---

void ArrayListReserve(ArrayList* list, int32_t wanted)
{
    const int32_t capacity = list->items != nullptr ? list->items->length : 0;
    if (wanted <= capacity)
        return;
    int32_t grown = capacity < 4 ? 4 : capacity * 2;
    if (grown < wanted)
        grown = wanted;
    auto* items = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), grown));
    // A list without an array has size 0, so this test also keeps the copy from reading through a
    // null items.
    if (list->size != 0)
        std::memcpy(static_cast<void*>(items->Data()), list->items->Data(), sizeof(ManagedObject*) * list->size);
    list->items = items;
}

// Compares with size, not capacity: with 3 items in an array of 4, index 3 raises although the
// slot exists.
void ArrayListCheckIndex(ArrayList* list, int32_t index)
{
    if (index < 0 || index >= list->size)
        mr::RaiseNamed("System", "ArgumentOutOfRangeException", "Index is less than zero or more than or equal to the list count.");
}

// No array is made yet; the first Add gets one through ArrayListReserve.
void ArrayListConstruct(ArrayList* list)
{
    list->items = nullptr;
    list->size = 0;
    list->version = 0;
}

int32_t ArrayListGetCount(ArrayList* list) { return list->size; }

// Replaces an existing item only, so an index equal to size raises and growth is left to Add.
// Storing a value counts as a change even when it is the same one, and ends running enumerations.
void ArrayListSetItem(ArrayList* list, int32_t index, ManagedObject* value)
{
    ArrayListCheckIndex(list, index);
    list->items->Data()[index] = value;
    ++list->version;
}

// Keeps the array and its capacity for later Adds, but zeroes the used slots so that it no longer
// refers to the removed objects. The version rises even if the list was already empty.
void ArrayListClear(ArrayList* list)
{
    if (list->items != nullptr && list->size != 0)
        std::memset(static_cast<void*>(list->items->Data()), 0, sizeof(ManagedObject*) * list->size);
    list->size = 0;
    ++list->version;
}

ManagedObject* ArrayListGetEnumerator(ArrayList* list)
{
    ArrayListEnumerator* enumerator = mr::New<ArrayListEnumerator>();
    enumerator->list = list;
    // Before the first item: Current raises until MoveNext has stepped to index 0.
    enumerator->index = -1;
    enumerator->version = list->version;
    return enumerator;
}

void CheckListVersion(ArrayListEnumerator* enumerator)
{
    if (enumerator->version != enumerator->list->version)
        mr::RaiseNamed("System", "InvalidOperationException", "Collection was modified; enumeration operation may not execute.");
}

// Steps to the next item and keeps it in current. With 2 items, the index goes from -1 to 0 and 1,
// and the third call sets it to 2 and returns false. Further calls return false again, as index +
// 1 stays above the size.
Bool ArrayListEnumeratorMoveNext(ArrayListEnumerator* enumerator)
{
    CheckListVersion(enumerator);
    if (enumerator->index + 1 >= enumerator->list->size)
    {
        // Parking the index at size is what makes Current raise after the end.
        enumerator->index = enumerator->list->size;
        enumerator->current = nullptr;
        return Bool::From(false);
    }
    ++enumerator->index;
    enumerator->current = enumerator->list->items->Data()[enumerator->index];
    return Bool::From(true);
}

// Hands out the item MoveNext stored, without checking the version, so after a set_Item on the
// list it still returns the item seen at the last step.
ManagedObject* ArrayListEnumeratorCurrent(ArrayListEnumerator* enumerator)
{
    if (enumerator->index < 0 || enumerator->index >= enumerator->list->size)
        mr::RaiseNamed("System", "InvalidOperationException", "Enumeration has either not started or has already finished.");
    return enumerator->current;
}

// Starts over on the same list, but does not take up a new version: after a change it raises, and
// a new enumerator is needed.
void ArrayListEnumeratorReset(ArrayListEnumerator* enumerator)
{
    CheckListVersion(enumerator);
    enumerator->index = -1;
    enumerator->current = nullptr;
}

// These three adapt the typed functions to the interface's signatures. The casts are unchecked, so
// the table below may be given to ArrayListEnumerator alone.
Bool ListMoveNextEntry(ManagedObject* self) { return ArrayListEnumeratorMoveNext(static_cast<ArrayListEnumerator*>(self)); }
ManagedObject* ListCurrentEntry(ManagedObject* self) { return ArrayListEnumeratorCurrent(static_cast<ArrayListEnumerator*>(self)); }
void ListResetEntry(ManagedObject* self) { ArrayListEnumeratorReset(static_cast<ArrayListEnumerator*>(self)); }
const System::Collections::IEnumeratorVTable kListEnumeratorTable = {&ListMoveNextEntry, &ListCurrentEntry, &ListResetEntry};

// --- Hashtable ---

void HashtableConstruct(Hashtable*) {}

// Like the list's enumerator, it starts before the first entry and remembers the version it was
// made at.
ManagedObject* HashtableGetEnumerator(Hashtable* table)
{
    HashtableEnumerator* enumerator = mr::New<HashtableEnumerator>();
    enumerator->table = table;
    enumerator->index = -1;
    enumerator->version = table->version;
    return enumerator;
}

void CheckTableVersion(HashtableEnumerator* enumerator)
{
    if (enumerator->version != enumerator->table->version)
        mr::RaiseNamed("System", "InvalidOperationException", "Hashtable was modified; enumeration operation may not execute.");
}

// Shared by Key, Value and Entry, and by Current through Entry: all raise before the first
// MoveNext and after the last.
void CheckTablePosition(HashtableEnumerator* enumerator)
{
    if (enumerator->index < 0 || enumerator->index >= enumerator->table->count)
        mr::RaiseNamed("System", "InvalidOperationException", "Enumeration has either not started or has already finished.");
}

// Walks the keys and values arrays side by side from 0 to count - 1, so entries come in the order
// the arrays hold them. The same index must name a key and its value in both.
Bool HashtableEnumeratorMoveNext(HashtableEnumerator* enumerator)
{
    CheckTableVersion(enumerator);
    if (enumerator->index + 1 >= enumerator->table->count)
    {
        // Puts the position outside the valid range and lets go of the last key and value.
        enumerator->index = enumerator->table->count;
        enumerator->key = nullptr;
        enumerator->value = nullptr;
        return Bool::From(false);
    }
    ++enumerator->index;
    enumerator->key = enumerator->table->keys->Data()[enumerator->index];
    enumerator->value = enumerator->table->values->Data()[enumerator->index];
    return Bool::From(true);
}

ManagedObject* HashtableEnumeratorKey(HashtableEnumerator* enumerator)
{
    CheckTablePosition(enumerator);
    return enumerator->key;
}

ManagedObject* HashtableEnumeratorValue(HashtableEnumerator* enumerator)
{
    CheckTablePosition(enumerator);
    return enumerator->value;
}

DictionaryEntry HashtableEnumeratorEntry(HashtableEnumerator* enumerator)
{
    CheckTablePosition(enumerator);
    return DictionaryEntry{enumerator->key, enumerator->value};
}

// IEnumerator's Current returns an object, so the entry struct is boxed on each call; Key and
// Value avoid that.
ManagedObject* HashtableEnumeratorCurrent(HashtableEnumerator* enumerator)
{
    const DictionaryEntry entry = HashtableEnumeratorEntry(enumerator);
    return mr::ValueBox(mr::ClassOf<DictionaryEntry>(), &entry);
}

// As with lists, a changed table cannot be restarted with this enumerator.
void HashtableEnumeratorReset(HashtableEnumerator* enumerator)
{
    CheckTableVersion(enumerator);
    enumerator->index = -1;
    enumerator->key = nullptr;
    enumerator->value = nullptr;
}

// Unchecked casts again: this table belongs to HashtableEnumerator only.
Bool TableMoveNextEntry(ManagedObject* self) { return HashtableEnumeratorMoveNext(static_cast<HashtableEnumerator*>(self)); }
ManagedObject* TableCurrentEntry(ManagedObject* self) { return HashtableEnumeratorCurrent(static_cast<HashtableEnumerator*>(self)); }
void TableResetEntry(ManagedObject* self) { HashtableEnumeratorReset(static_cast<HashtableEnumerator*>(self)); }
const System::Collections::IEnumeratorVTable kTableEnumeratorTable = {&TableMoveNextEntry, &TableCurrentEntry, &TableResetEntry};

// --- DateTime ---

void CheckTicks(int64_t ticks)
{
    if (ticks < 0 || ticks > kMaxDateTimeTicks)
        mr::RaiseNamed("System", "ArgumentOutOfRangeException", "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
}

void DateTimeConstruct(DateTime* self, int64_t ticks)
{
    CheckTicks(ticks);
    *self = baselib::MakeDateTime(ticks, DateTimeKind::Unspecified);
}

void DateTimeConstructWithKind(DateTime* self, int64_t ticks, DateTimeKind kind)
{
    CheckTicks(ticks);
    // The field has two bits, so a kind of 3 would fit and be stored; this check is what keeps it
    // out.
    if (static_cast<int32_t>(kind) < 0 || static_cast<int32_t>(kind) > 2)
        mr::RaiseNamed("System", "ArgumentException", "Invalid DateTimeKind value.");
    *self = baselib::MakeDateTime(ticks, kind);
}

int64_t DateTimeGetTicks(DateTime* self) { return baselib::DateTimeTicks(*self); }
DateTimeKind DateTimeGetKind(DateTime* self) { return baselib::DateTimeKindOf(*self); }

// The process time zone's offset from universal time at the instant, in
// seconds (the C library's tables, so TZ decides).
int64_t LocalOffsetSeconds(int64_t utcTicks)
{
    // Whole seconds since the Unix epoch, negative for earlier dates: tick 0 gives -62135596800.
    // Fractions of a second are dropped, as the offset does not depend on them.
    int64_t seconds = utcTicks / kTicksPerSecond - kUnixEpochTicks / kTicksPerSecond;
    const time_t instant = static_cast<time_t>(seconds);
    struct tm parts;
    // The C library fails when the year does not fit its fields; the time is then treated as
    // universal.
    if (localtime_r(&instant, &parts) == nullptr)
        return 0;
    // Seconds east of universal time, with daylight saving included: 3600 for a zone one hour
    // ahead.
    return parts.tm_gmtoff;
}

// A shift near either end of the range can leave it: tick 0 in a zone one hour ahead would become
// -36000000000, and gives 0 instead.
int64_t ClampTicks(int64_t ticks)
{
    return ticks < 0 ? 0 : (ticks > kMaxDateTimeTicks ? kMaxDateTimeTicks : ticks);
}

// Anything not marked Utc is read as local time, Unspecified included.
DateTime DateTimeToUniversalTime(DateTime* self)
{
    if (baselib::DateTimeKindOf(*self) == DateTimeKind::Utc)
        return *self;
    const int64_t local = baselib::DateTimeTicks(*self);
    // The offset in force at the universal instant the wall-clock time
    // stands for: first guessed from the wall-clock time itself.
    int64_t offset = LocalOffsetSeconds(local);
    // The second look corrects a guess made on the wrong side of a clock change. Say a zone goes
    // from +1 to +2 hours at 01:00 universal time, and the local time is 01:30 that day. The guess
    // at 01:30 gives +2, the look at 23:30 the day before gives +1, and the result is 00:30.
    offset = LocalOffsetSeconds(local - offset * kTicksPerSecond);
    return baselib::MakeDateTime(ClampTicks(local - offset * kTicksPerSecond), DateTimeKind::Utc);
}

// Here Unspecified is read as universal time, the opposite of DateTimeToUniversalTime. One lookup
// is enough, since the instant is already universal.
DateTime DateTimeToLocalTime(DateTime* self)
{
    if (baselib::DateTimeKindOf(*self) == DateTimeKind::Local)
        return *self;
    const int64_t utc = baselib::DateTimeTicks(*self);
    return baselib::MakeDateTime(ClampTicks(utc + LocalOffsetSeconds(utc) * kTicksPerSecond), DateTimeKind::Local);
}
}  // namespace

namespace baselib
{
// Returns the index of the new item, which is the size before the call: 0 for an empty list.
int32_t ArrayListAdd(ArrayList* list, ManagedObject* item)
{
    // Has to come first, because it may replace the items array that the next line writes to.
    ArrayListReserve(list, list->size + 1);
    list->items->Data()[list->size] = item;
    ++list->version;
    return list->size++;
}

ManagedObject* ArrayListGetItem(ArrayList* list, int32_t index)
{
    ArrayListCheckIndex(list, index);
    return list->items->Data()[index];
}

int64_t DateTimeTicks(const DateTime& value) { return static_cast<int64_t>(value.dateData & kTicksMask); }

// The shift leaves just the top two bits, so no mask is needed.
DateTimeKind DateTimeKindOf(const DateTime& value) { return static_cast<DateTimeKind>(value.dateData >> 62); }

// Checks nothing: callers pass ticks within range and a kind from 0 to 2. Kind 1 with 5 ticks
// gives 0x4000000000000005.
DateTime MakeDateTime(int64_t ticks, DateTimeKind kind)
{
    return DateTime{(static_cast<uint64_t>(ticks) & kTicksMask) | (static_cast<uint64_t>(kind) << 62)};
}

// Types new to the core library are added whole, while ArrayList, Hashtable and DateTime are
// already there and are extended.
void AddCollectionMembers(mr::AssemblyBuilder& assembly)
{
    assembly.Add<System::DateTimeKind>();
    assembly.Add<System::Collections::IDictionaryEnumerator>();
    assembly.Add<System::Collections::DictionaryEntry>();
    assembly.Add<ArrayListEnumerator>();
    assembly.Add<HashtableEnumerator>();
    assembly.Extend<ArrayList>()
        .InstanceMethod(".ctor", &ArrayListConstruct, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("Add", &ArrayListAdd)
        .InstanceMethod("get_Count", &ArrayListGetCount, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("get_Item", &ArrayListGetItem, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("set_Item", &ArrayListSetItem, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("Clear", &ArrayListClear)
        .InstanceMethod("GetEnumerator", &ArrayListGetEnumerator);
    assembly.Extend<Hashtable>()
        .InstanceMethod(".ctor", &HashtableConstruct, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("GetEnumerator", &HashtableGetEnumerator);
    // The two constructors share a name and differ only in their parameters.
    assembly.Extend<DateTime>()
        .InstanceMethod(".ctor", &DateTimeConstruct, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod(".ctor", &DateTimeConstructWithKind, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("get_Ticks", &DateTimeGetTicks, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("get_Kind", &DateTimeGetKind, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("ToUniversalTime", &DateTimeToUniversalTime)
        .InstanceMethod("ToLocalTime", &DateTimeToLocalTime);
}
}  // namespace baselib

QUARN_DEFINE_MANAGED_TYPE(System::DateTimeKind)
{
    builder.Name("System", "DateTimeKind").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    builder.Value("Unspecified", System::DateTimeKind::Unspecified);
    builder.Value("Utc", System::DateTimeKind::Utc);
    builder.Value("Local", System::DateTimeKind::Local);
}

QUARN_DEFINE_MANAGED_TYPE(System::Collections::IDictionaryEnumerator)
{
    builder.Name("System.Collections", "IDictionaryEnumerator").Interface().Attributes(kTypeAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(System::Collections::DictionaryEntry)
{
    builder.Name("System.Collections", "DictionaryEntry").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    builder.Field("_key", &DictionaryEntry::key);
    builder.Field("_value", &DictionaryEntry::value);
}

QUARN_DEFINE_MANAGED_TYPE(System::Collections::ArrayListEnumerator)
{
    builder.Name("System.Collections", "ArrayListEnumeratorSimple").Attributes(kTypeAttrSealed | kTypeAttrSerializable);
    builder.Field("list", &ArrayListEnumerator::list);
    builder.Field("index", &ArrayListEnumerator::index);
    builder.Field("version", &ArrayListEnumerator::version);
    builder.Field("currentElement", &ArrayListEnumerator::current);
    builder.Implements<System::Collections::IEnumerator>(&kListEnumeratorTable);
    builder.InstanceMethod("MoveNext", &ArrayListEnumeratorMoveNext)
        .InstanceMethod("get_Current", &ArrayListEnumeratorCurrent, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("Reset", &ArrayListEnumeratorReset);
}

QUARN_DEFINE_MANAGED_TYPE(System::Collections::HashtableEnumerator)
{
    builder.Name("System.Collections", "HashtableEnumerator").Attributes(kTypeAttrSealed | kTypeAttrSerializable);
    builder.Field("hashtable", &HashtableEnumerator::table);
    // The managed name is bucket, but the value is the entry's position in the keys and values
    // arrays.
    builder.Field("bucket", &HashtableEnumerator::index);
    builder.Field("version", &HashtableEnumerator::version);
    builder.Field("currentKey", &HashtableEnumerator::key);
    builder.Field("currentValue", &HashtableEnumerator::value);
    builder.Implements<System::Collections::IEnumerator>(&kTableEnumeratorTable);
    builder.Implements<System::Collections::IDictionaryEnumerator>();
    builder.InstanceMethod("MoveNext", &HashtableEnumeratorMoveNext)
        .InstanceMethod("get_Current", &HashtableEnumeratorCurrent, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("get_Key", &HashtableEnumeratorKey, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("get_Value", &HashtableEnumeratorValue, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("get_Entry", &HashtableEnumeratorEntry, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("Reset", &HashtableEnumeratorReset);
}
