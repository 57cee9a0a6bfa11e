// What lets old data reach fields that changed: converters between a stored
// primitive type and the type the running code asks for, and the registry of
// old field names.
//
// Converters are keyed by (stored type name, requested type name), compared
// by content. The persistent manager fills the table with the built-in
// converters when it is created (RegisterBuiltinTypeTreeConverters) and
// empties it when it is destroyed (ClearTypeTreeConverters); files are only
// read in between.
//
// A field that was renamed registers its old name once, during class
// registration:
//
//   RegisterAllowedNameConversion("Camera", "is ortho graphic", "orthographic");
//
// The tolerant reader then accepts a stored "is ortho graphic" when the
// Camera routine asks for "orthographic". Names are stored by pointer: pass
// static literals.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class TypeTreeReadTransfer;

// Reads the stored value of the reader's current field (at its stored width
// and position, byte-reversed for swapped streams), converts it and writes it
// to data. True when it did.
typedef bool ConversionFunction(void* data, TypeTreeReadTransfer& transfer);

// The converter for a (stored type, requested type) pair; null when none is
// registered.
ConversionFunction* FindTypeTreeConverter(const char* storedType, const char* requestedType);
// Registers (or replaces) a converter; the names must be static.
void RegisterTypeTreeConverter(const char* storedType, const char* requestedType, ConversionFunction* converter);
// The 75 built-in converters: "float" to "double", "double" to "float",
// "int" to "float", and every pair of the integer types "UInt64", "int",
// "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool" (stored) and
// "UInt64", "SInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8",
// "SInt8", "bool" (requested). A stored value keeps its stored signedness
// when widened, a narrower target keeps the low-order bytes, a "bool" target
// becomes 1 for any nonzero value; a stored "bool" byte is taken as 0-255.
// A stored "SInt64" has no converter.
void RegisterBuiltinTypeTreeConverters();
void ClearTypeTreeConverters();
size_t GetTypeTreeConverterCount();

// The plain value types the built-in converters read and write.
enum class NumericKind : int8_t
{
    kNone = -1,
    kUInt64,
    kSInt64,
    kInt,
    kUnsignedInt,
    kUInt16,
    kSInt16,
    kUInt8,
    kSInt8,
    kBool,
    kFloat,
    kDouble,
};

// What a built-in converter does, so that a reader can do the same without
// calling it: the kind it reads the stored value as ("bool" is read as
// kUInt8) and the kind it writes. False for a converter that is not one of
// the built-in ones (a registered replacement, or null).
bool DescribeBuiltinConverter(ConversionFunction* converter, NumericKind& stored, NumericKind& requested);

// Old names of renamed fields, keyed by (type name, current field name).
class AllowedNameConversions
{
public:
    explicit AllowedNameConversions(MemoryLabel label = kMemSerialization);
    ~AllowedNameConversions();
    AllowedNameConversions(const AllowedNameConversions&) = delete;
    AllowedNameConversions& operator=(const AllowedNameConversions&) = delete;

    // Adds oldName to the set of (typeName, newName); a name already there is
    // not added twice.
    void Register(const char* typeName, const char* oldName, const char* newName);
    // The old names of (typeName, newName) and their count; null when none.
    const char* const* Find(const char* typeName, const char* newName, size_t& outCount) const;
    void Clear();

private:
    struct Entry
    {
        const char* typeName;
        const char* newName;
        dynamic_array<const char*> oldNames;
    };
    // Ordered by type name, then new name.
    size_t LowerBound(const char* typeName, const char* newName) const;

    MemoryLabel m_Label;
    dynamic_array<Entry> m_Entries;
};

// The process-wide registry, created at start-up and freed at shutdown.
void RegisterAllowedNameConversion(const char* typeName, const char* oldName, const char* newName);
// The same for every registered non-abstract class derived from the named
// class (the class itself when it is not abstract). Needs the numbered class
// tree, so it belongs after class registration.
void RegisterAllowedNameConversionInDerived(const char* className, const char* oldName, const char* newName);
// Null before anything was registered.
const AllowedNameConversions* GetAllowedNameConversions();
