/*
 * Supplies equality, hashing and text conversion for managed objects through tables of function
 * pointers. ObjectEquals, ObjectGetHashCode and ObjectToString check the receiver for null, look
 * up its table and call the entry, which reads the object itself or the value inside its box. The
 * entries and the public hash helpers share the same folding and float rules, so values that
 * compare equal hash alike. Identity hashes are drawn from one shared counter and kept in the
 * object's monitor word. Separately, a method record can be switched to an invoker that boxes its
 * target first.
 */
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"

#include <bit>
#include <type_traits>
#include <cmath>
#include <cstring>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedObjectMethodsPrivate.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace mr
{
namespace
{
// Hashes kept in the monitor word carry this tag in its low bit; a lock
// record (an aligned pointer) never does.
constexpr uintptr_t kHashTag = 1;

// Shared by all threads and advanced atomically; relaxed order is enough because only the
// uniqueness of each number matters. The increment comes first, so the first number handed out is
// 1.
uint32_t s_IdentitySequence = 0;

// XORs the high half into the low half, so both affect the result: 0x0000000100000002 gives 3.
// Values below 2^32 come back unchanged.
uint32_t FoldWords(uint64_t bits)
{
    return static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32);
}

// FNV-1a in wrapping 32-bit arithmetic. With size 0 the data is not read and the starting value is
// returned.
uint32_t HashBytesOf(const void* data, size_t size)
{
    uint32_t hash = 2166136261u;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

// Valid only for a boxed value, whose data starts at a fixed offset from the object's start.
const void* ValueData(const ManagedObject* boxed)
{
    return reinterpret_cast<const char*>(boxed) + kManagedBoxedValueOffset;
}

// --- System.Object ---

Bool ObjectEqualsEntry(ManagedObject* self, ManagedObject* other)
{
    return Bool::From(self == other);
}

int32_t ObjectGetHashCodeEntry(ManagedObject* self)
{
    return ObjectIdentityHash(self);
}

ManagedString* ObjectToStringEntry(ManagedObject* self)
{
    char name[512];
    ClassGetFullName(self->klass, name, sizeof(name));
    return StringFromUtf8(name);
}

// --- System.ValueType: the value's bytes ---

Bool ValueTypeEqualsEntry(ManagedObject* self, ManagedObject* other)
{
    if (other == nullptr || other->klass != self->klass)
        return Bool::From(false);
    // The classes match by now, so one size serves both sides. A value without bytes equals any
    // other of its class, in step with the hash below, which is then the same constant.
    const int32_t size = self->klass->valueSize;
    return Bool::From(size <= 0 || memcmp(ValueData(self), ValueData(other), static_cast<size_t>(size)) == 0);
}

int32_t ValueTypeGetHashCodeEntry(ManagedObject* self)
{
    const int32_t size = self->klass->valueSize;
    return static_cast<int32_t>(HashBytesOf(ValueData(self), size > 0 ? static_cast<size_t>(size) : 0));
}

// --- Primitive values ---

template<class T>
T ValueOf(const ManagedObject* boxed)
{
    T value;
    // Copying the bytes out puts no alignment or aliasing demand on the box's storage.
    memcpy(&value, ValueData(boxed), sizeof(T));
    return value;
}

template<class T>
bool SameValue(T a, T b)
{
    // Floats go through the NaN-aware comparison and Bools compare by truth, not by stored byte.
    // PrimitiveHash makes the same distinctions; change the two together or equal keys may get
    // different hashes.
    if constexpr (std::is_same_v<T, float>)
        return SingleEquals(a, b);
    else if constexpr (std::is_same_v<T, double>)
        return DoubleEquals(a, b);
    else if constexpr (std::is_same_v<T, Bool>)
        return a.IsTrue() == b.IsTrue();
    else
        return a == b;
}

template<class T>
Bool PrimitiveEqualsEntry(ManagedObject* self, ManagedObject* other)
{
    if (other == nullptr || other->klass != self->klass)
        return Bool::From(false);
    return Bool::From(SameValue(ValueOf<T>(self), ValueOf<T>(other)));
}

template<class T>
int32_t PrimitiveHash(T value)
{
    // Narrow types are spread over more bits: char16_t 0x41 gives 0x00410041 and int8_t 5 gives 5
    // ^ 1280 = 1285. The int8_t case multiplies by 256 because the value may be negative.
    if constexpr (std::is_same_v<T, Bool>)
        return value.IsTrue() ? 1 : 0;
    else if constexpr (std::is_same_v<T, char16_t>)
        return static_cast<int32_t>(static_cast<uint32_t>(value) | (static_cast<uint32_t>(value) << 16));
    else if constexpr (std::is_same_v<T, int8_t>)
        return static_cast<int32_t>(value) ^ (static_cast<int32_t>(value) * 256);
    else if constexpr (std::is_same_v<T, int16_t>)
        return static_cast<int32_t>(static_cast<uint16_t>(value) | (static_cast<uint32_t>(static_cast<int32_t>(value)) << 16));
    else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> || std::is_same_v<T, int32_t> ||
                       std::is_same_v<T, uint32_t>)
        return static_cast<int32_t>(value);
    else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>)
        return static_cast<int32_t>(FoldWords(static_cast<uint64_t>(value)));
    else if constexpr (std::is_same_v<T, float>)
        return HashSingle(value);
    else if constexpr (std::is_same_v<T, double>)
        return HashDouble(value);
    else
        return HashPointer(value);
}

template<class T>
int32_t PrimitiveGetHashCodeEntry(ManagedObject* self)
{
    return PrimitiveHash(ValueOf<T>(self));
}

// --- System.Enum: the underlying value ---

int32_t EnumGetHashCodeEntry(ManagedObject* self)
{
    const void* data = ValueData(self);
    // The underlying kind decides how many bytes are read and whether they are sign-extended, so
    // an enum hashes like its plain underlying value. Kinds without a case are read as int32_t.
    switch (self->klass->elementClass->byvalType.kind)
    {
        case kManagedTypeI1: return PrimitiveHash(*static_cast<const int8_t*>(data));
        case kManagedTypeU1: return PrimitiveHash(*static_cast<const uint8_t*>(data));
        case kManagedTypeI2: return PrimitiveHash(*static_cast<const int16_t*>(data));
        case kManagedTypeU2: return PrimitiveHash(*static_cast<const uint16_t*>(data));
        case kManagedTypeI8: return PrimitiveHash(*static_cast<const int64_t*>(data));
        case kManagedTypeU8: return PrimitiveHash(*static_cast<const uint64_t*>(data));
        case kManagedTypeU4: return PrimitiveHash(*static_cast<const uint32_t*>(data));
        default: return PrimitiveHash(*static_cast<const int32_t*>(data));
    }
}

// --- System.String ---

Bool StringEqualsEntry(ManagedObject* self, ManagedObject* other)
{
    // The flag must be tested before the cast below, since other can be an object of any class.
    if (other == nullptr || (other->klass->flags & kClassString) == 0)
        return Bool::From(false);
    return Bool::From(StringEquals(static_cast<ManagedString*>(self), static_cast<ManagedString*>(other)));
}

int32_t StringGetHashCodeEntry(ManagedObject* self)
{
    return HashString(static_cast<ManagedString*>(self));
}

ManagedString* StringToStringEntry(ManagedObject* self)
{
    return static_cast<ManagedString*>(self);
}

// The invoker a record had before it was made to box its target; kept in
// the spare half of the record's function storage (a table entry is one
// function pointer).
ManagedInvoker InnerInvoker(const ManagedMethod* method)
{
    ManagedInvoker inner;
    memcpy(&inner, method->function + sizeof(void*), sizeof(inner));
    return inner;
}

// Takes the target as a raw value pointer and hands the inner invoker a box of it instead; the
// arguments and the result pass through untouched.
ManagedObject* InvokeWithBox(const ManagedMethod* method, void* target, void* const* arguments)
{
    return InnerInvoker(method)(method, ValueBox(method->klass, target), arguments);
}
}

const ObjectVTable kObjectTable = {&ObjectEqualsEntry, &ObjectGetHashCodeEntry, &ObjectToStringEntry};
const ObjectVTable kValueTypeTable = {&ValueTypeEqualsEntry, &ValueTypeGetHashCodeEntry, nullptr};
const ObjectVTable kEnumTable = {nullptr, &EnumGetHashCodeEntry, nullptr};
const ObjectVTable kStringTable = {&StringEqualsEntry, &StringGetHashCodeEntry, &StringToStringEntry};

template<class T>
const ObjectVTable* PrimitiveObjectTable()
{
    // One table per T, with an address that stays valid for the whole run.
    static const ObjectVTable table = {&PrimitiveEqualsEntry<T>, &PrimitiveGetHashCodeEntry<T>, nullptr};
    return &table;
}

// The template's body is in this file, so a further primitive type needs its own line here before
// other files can link against its table.
template const ObjectVTable* PrimitiveObjectTable<Bool>();
template const ObjectVTable* PrimitiveObjectTable<char16_t>();
template const ObjectVTable* PrimitiveObjectTable<int8_t>();
template const ObjectVTable* PrimitiveObjectTable<uint8_t>();
template const ObjectVTable* PrimitiveObjectTable<int16_t>();
template const ObjectVTable* PrimitiveObjectTable<uint16_t>();
template const ObjectVTable* PrimitiveObjectTable<int32_t>();
template const ObjectVTable* PrimitiveObjectTable<uint32_t>();
template const ObjectVTable* PrimitiveObjectTable<int64_t>();
template const ObjectVTable* PrimitiveObjectTable<uint64_t>();
template const ObjectVTable* PrimitiveObjectTable<float>();
template const ObjectVTable* PrimitiveObjectTable<double>();
template const ObjectVTable* PrimitiveObjectTable<void*>();

void InvokeWithBoxedTarget(ManagedMethod* method)
{
    static_assert(sizeof(method->function) >= 2 * sizeof(void*), "room for the entry and the inner invoker");
    // Makes a second call harmless: without this test InvokeWithBox would be saved as its own
    // inner invoker and call itself without end.
    if (method->invoker == &InvokeWithBox)
        return;
    // The old invoker has to be saved before the next line overwrites it. It goes in the second
    // pointer-sized slot, leaving the entry in the first one intact.
    memcpy(method->function + sizeof(void*), &method->invoker, sizeof(method->invoker));
    method->invoker = &InvokeWithBox;
}

bool ObjectEquals(ManagedObject* self, ManagedObject* other)
{
    // Must come before the table lookup, which depends on self. A null other is allowed; the
    // Equals entries above answer it with false.
    CheckNull(self);
    return ObjectTableOf(self)->Equals(self, other).IsTrue();
}

int32_t ObjectGetHashCode(ManagedObject* self)
{
    CheckNull(self);
    return ObjectTableOf(self)->GetHashCode(self);
}

ManagedString* ObjectToString(ManagedObject* self)
{
    CheckNull(self);
    return ObjectTableOf(self)->ToString(self);
}

// Two nulls are equal and a single null equals nothing, so ObjectEquals is reached only with two
// distinct non-null objects.
bool ObjectEqualsStatic(ManagedObject* a, ManagedObject* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    return ObjectEquals(a, b);
}

int32_t ObjectIdentityHash(ManagedObject* object)
{
    if (object == nullptr)
        return 0;
    uintptr_t word = reinterpret_cast<uintptr_t>(__atomic_load_n(&object->monitor, __ATOMIC_ACQUIRE));
    // The tag tells a stored hash from a lock record or an empty word; shifting right by one drops
    // it again.
    if ((word & kHashTag) != 0)
        return static_cast<int32_t>(static_cast<uint32_t>(word >> 1));
    // Spread the sequence over the 32 bits (odd multiplier: no two numbers
    // of the sequence share a hash until it wraps).
    const uint32_t number = __atomic_add_fetch(&s_IdentitySequence, 1u, __ATOMIC_RELAXED);
    const uint32_t hash = number * 2654435761u;
    void* expected = nullptr;
    // The shift frees the low bit for the tag: hash 5 is stored as 11. Even a hash of 0 is stored
    // as 1, so it can't be mistaken for an empty word.
    void* tagged = reinterpret_cast<void*>((static_cast<uintptr_t>(hash) << 1) | kHashTag);
    // Installs the hash only over an empty word, so a lock record or an earlier hash is never
    // overwritten. On failure, expected receives the word that was found.
    if (__atomic_compare_exchange_n(&object->monitor, &expected, tagged, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return static_cast<int32_t>(hash);
    // Another thread gave it one first.
    word = reinterpret_cast<uintptr_t>(expected);
    return (word & kHashTag) != 0 ? static_cast<int32_t>(static_cast<uint32_t>(word >> 1)) : static_cast<int32_t>(hash);
}

int32_t HashSingle(float value)
{
    uint32_t bits;
    // 0.0 and -0.0 compare equal but differ in their sign bit, and NaNs come in many bit patterns,
    // so each group is reduced to one pattern. Other values use their own bits: 1.0f gives
    // 0x3F800000.
    if (value == 0.0f)
        bits = 0;
    else if (std::isnan(value))
        bits = 0x7FC00000u;
    else
        bits = std::bit_cast<uint32_t>(value);
    return static_cast<int32_t>(bits);
}

int32_t HashDouble(double value)
{
    uint64_t bits;
    // Same reduction as in HashSingle, followed by the fold: 1.0 has the bits 0x3FF0000000000000
    // and hashes to 0x3FF00000.
    if (value == 0.0)
        bits = 0;
    else if (std::isnan(value))
        bits = 0x7FF8000000000000ull;
    else
        bits = std::bit_cast<uint64_t>(value);
    return static_cast<int32_t>(FoldWords(bits));
}

// Gives the same result as the hash of a boxed int64_t. Folding means small negatives collide with
// small positives: -1 hashes to 0, as 0 does.
int32_t HashInt64(int64_t value)
{
    return static_cast<int32_t>(FoldWords(static_cast<uint64_t>(value)));
}

int32_t HashPointer(const void* value)
{
    return static_cast<int32_t>(FoldWords(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value))));
}

int32_t HashUtf16(const char16_t* units, int32_t length)
{
    // FNV-1a over the units' values, then a final mix so that short texts
    // differing in their last unit spread over the high bits too.
    uint32_t hash = 2166136261u;
    for (int32_t i = 0; i < length; ++i)
        hash = (hash ^ units[i]) * 16777619u;
    // Each step is reversible, so the mix adds no collisions. It maps only 0 to 0, so empty text,
    // which starts from a nonzero value, never hashes to 0.
    hash ^= hash >> 15;
    hash *= 0x2C1B3C6Du;
    hash ^= hash >> 12;
    return static_cast<int32_t>(hash);
}

int32_t HashString(const ManagedString* string)
{
    // Null gets 0, which sets it apart from the empty string.
    if (string == nullptr)
        return 0;
    return HashUtf16(string->Chars(), string->length);
}

// Unlike ==, this treats any two NaNs as equal, so a NaN key can be found again; HashSingle gives
// them one hash to match.
bool SingleEquals(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool DoubleEquals(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}
}
