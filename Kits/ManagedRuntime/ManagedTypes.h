// The object layout that compiled managed code, the runtime and the engine
// share. Every managed object starts with a two-word header (its class, then a
// monitor word); instance fields follow at natural alignment. Strings and
// arrays add their own fixed prefix. Nothing here may grow: native code reads
// these offsets directly.
#pragma once

#include <cstddef>
#include <cstdint>

struct ManagedClass;
struct ManagedImage;
struct ManagedType;

// The managed boolean: one byte, kept as stored. A byte of 2 written by a
// script or a file reads back as 2; only tests against zero give truth.
struct Bool
{
    uint8_t value;

    constexpr bool IsTrue() const { return value != 0; }
    constexpr explicit operator bool() const { return value != 0; }
    static constexpr Bool From(bool b) { return Bool{static_cast<uint8_t>(b ? 1 : 0)}; }
};
static_assert(sizeof(Bool) == 1, "managed booleans are one byte");

struct ManagedObject
{
    ManagedClass* klass;
    void* monitor;
};
static_assert(sizeof(ManagedObject) == 16, "the object header is two words");

enum
{
    kManagedObjectHeaderSize = 16,
    kManagedStringLengthOffset = 16,
    kManagedStringCharsOffset = 20,
    kManagedArrayBoundsOffset = 16,
    kManagedArrayLengthOffset = 24,
    kManagedArrayDataOffset = 32,
    kManagedBoxedValueOffset = 16,
};

// System.String: the length in UTF-16 units, then the units. One zero unit
// follows the last one, so the characters can be handed out as a
// zero-terminated UTF-16 text.
struct ManagedString : ManagedObject
{
    int32_t length;

    char16_t* Chars() { return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(this) + kManagedStringCharsOffset); }
    const char16_t* Chars() const { return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(this) + kManagedStringCharsOffset); }
    int32_t Length() const { return length; }
};

// One-dimensional arrays: the bounds word is null; elements start at byte 32.
struct ManagedArray : ManagedObject
{
    void* bounds;
    int32_t length;
    int32_t reserved;

    void* Data() { return reinterpret_cast<char*>(this) + kManagedArrayDataOffset; }
    const void* Data() const { return reinterpret_cast<const char*>(this) + kManagedArrayDataOffset; }
    int32_t Length() const { return length; }
};
static_assert(sizeof(ManagedArray) == kManagedArrayDataOffset, "array elements start at byte 32");
