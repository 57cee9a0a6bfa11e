/*
 * Keeps two registries for reading data whose layout differs from what the code now asks for. One
 * maps a stored and a requested type name to a function that converts the value; the other maps a
 * type and a new field name to the old names accepted for it. Both are arrays sorted by a pair of
 * strings, so registration must insert at the lower bound or the binary searches miss entries.
 * They keep the name pointers as given, so the strings must outlive the entries. Lookups do not
 * create a registry and simply find nothing before it exists.
 */
#include "Runtime/Serialize/FieldConversion.h"

#include <cstring>
#include <type_traits>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/CommonString.h"
#include "Runtime/Core/Process/RuntimeStatic.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

namespace
{
// Compares contents, not pointers, so equal names from different places match. The second pair
// decides only when the first is equal, which keeps entries with the same first name next to each
// other.
int ComparePair(const char* a1, const char* a2, const char* b1, const char* b2)
{
    const int first = std::strcmp(a1, b1);
    return first != 0 ? first : std::strcmp(a2, b2);
}

// ---- Converter table ----------------------------------------------------

struct ConverterEntry
{
    const char* storedType;
    const char* requestedType;
    ConversionFunction* converter;
};

// Sorted by (stored type, requested type): looked up on every type change
// found while reading, written only while the persistent manager is created.
struct ConverterTable
{
    ConverterTable() : entries(kMemSerialization) {}
    dynamic_array<ConverterEntry> entries;

    // Gives the index of the first entry not less than the pair, which is also where a new one
    // belongs. The result equals the size when every entry is smaller, so callers check for that
    // before they look at the entry and compare it for equality.
    size_t LowerBound(const char* storedType, const char* requestedType) const
    {
        size_t low = 0;
        size_t high = entries.size();
        while (low < high)
        {
            const size_t middle = (low + high) / 2;
            const ConverterEntry& entry = entries[middle];
            if (ComparePair(entry.storedType, entry.requestedType, storedType, requestedType) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }
};

RuntimeStatic<ConverterTable> s_ConverterTable(kMemSerialization, 16, "Serialize", "ConverterTable",
                                               kRuntimeStaticCreateOnFirstUse);

// The stored value as the stored type holds it: "bool" is a byte 0-255.
template<class Stored, class Requested>
bool ConvertStored(void* data, TypeTreeReadTransfer& transfer)
{
    // Starts at zero and is read at the field's own position, which moves the reader's cursor
    // there. A failed read is recorded in the reader; the return value stays true.
    Stored stored{};
    transfer.GetCachedReader().ReadAt(stored, static_cast<uint64_t>(transfer.GetCurrentDataPosition()));
    if (transfer.ConvertEndianess())
        SwapEndianBytes(stored);
    Requested value;
    // Any nonzero value becomes true, so a stored byte 2 counts as well as 1. The other branch is
    // a plain cast: a stored int of 300 requested as uint8_t becomes 300 - 256 = 44.
    if constexpr (std::is_same_v<Requested, bool>)
        value = stored != 0;
    else
        value = static_cast<Requested>(stored);
    // Copying the bytes means that data need not be aligned for Requested.
    std::memcpy(data, &value, sizeof(Requested));
    return true;
}

// The integer kinds of the built-in converter table, in NumericKind's order.
const NumericKind kIntegerKinds[] = {NumericKind::kUInt64, NumericKind::kSInt64, NumericKind::kInt,
                                     NumericKind::kUnsignedInt, NumericKind::kUInt16, NumericKind::kSInt16,
                                     NumericKind::kUInt8, NumericKind::kSInt8, NumericKind::kBool};

// Turns the requested kind, known only at run time, into one of nine instantiations for a fixed
// Stored type. Kinds that are not integers or bool, such as kFloat, give null.
template<class Stored>
ConversionFunction* ConverterTo(NumericKind requested)
{
    switch (requested)
    {
        case NumericKind::kUInt64: return &ConvertStored<Stored, uint64_t>;
        case NumericKind::kSInt64: return &ConvertStored<Stored, int64_t>;
        case NumericKind::kInt: return &ConvertStored<Stored, int32_t>;
        case NumericKind::kUnsignedInt: return &ConvertStored<Stored, uint32_t>;
        case NumericKind::kUInt16: return &ConvertStored<Stored, uint16_t>;
        case NumericKind::kSInt16: return &ConvertStored<Stored, int16_t>;
        case NumericKind::kUInt8: return &ConvertStored<Stored, uint8_t>;
        case NumericKind::kSInt8: return &ConvertStored<Stored, int8_t>;
        case NumericKind::kBool: return &ConvertStored<Stored, bool>;
        default: return nullptr;
    }
}

// Picks the stored type and leaves the requested one to ConverterTo. kSInt64 has no case as a
// stored kind and falls to null, so a caller that loops over kIntegerKinds has to reckon with
// that.
ConversionFunction* IntegerConverter(NumericKind stored, NumericKind requested)
{
    switch (stored)
    {
        case NumericKind::kUInt64: return ConverterTo<uint64_t>(requested);
        case NumericKind::kInt: return ConverterTo<int32_t>(requested);
        case NumericKind::kUnsignedInt: return ConverterTo<uint32_t>(requested);
        case NumericKind::kUInt16: return ConverterTo<uint16_t>(requested);
        case NumericKind::kSInt16: return ConverterTo<int16_t>(requested);
        case NumericKind::kUInt8: return ConverterTo<uint8_t>(requested);
        case NumericKind::kSInt8: return ConverterTo<int8_t>(requested);
        // A stored bool is read as its byte.
        case NumericKind::kBool: return ConverterTo<uint8_t>(requested);
        default: return nullptr;
    }
}

const char* IntegerTypeName(NumericKind kind)
{
    switch (kind)
    {
        case NumericKind::kUInt64: return CommonString::gLiteral_UInt64;
        case NumericKind::kSInt64: return CommonString::gLiteral_SInt64;
        case NumericKind::kInt: return CommonString::gLiteral_int;
        case NumericKind::kUnsignedInt: return CommonString::gLiteral_unsigned_int;
        case NumericKind::kUInt16: return CommonString::gLiteral_UInt16;
        case NumericKind::kSInt16: return CommonString::gLiteral_SInt16;
        case NumericKind::kUInt8: return CommonString::gLiteral_UInt8;
        case NumericKind::kSInt8: return CommonString::gLiteral_SInt8;
        case NumericKind::kBool: return CommonString::gLiteral_bool;
        default: return nullptr;
    }
}

// ---- Name conversions ---------------------------------------------------

RuntimeStatic<AllowedNameConversions> s_AllowedNameConversions(kMemSerialization, 16, "Serialize",
                                                               "NameConversions",
                                                               kRuntimeStaticCreateAtInitialization);
}  // namespace

// Needs an exact match of both names; it does not chain conversions through a third type. Null
// means that no converter is registered for the pair.
ConversionFunction* FindTypeTreeConverter(const char* storedType, const char* requestedType)
{
    const ConverterTable* table = s_ConverterTable.GetIfCreated();
    if (table == nullptr)
        return nullptr;
    const size_t at = table->LowerBound(storedType, requestedType);
    if (at == table->entries.size())
        return nullptr;
    const ConverterEntry& entry = table->entries[at];
    if (ComparePair(entry.storedType, entry.requestedType, storedType, requestedType) != 0)
        return nullptr;
    return entry.converter;
}

void RegisterTypeTreeConverter(const char* storedType, const char* requestedType, ConversionFunction* converter)
{
    ConverterTable* table = s_ConverterTable.Get();
    if (table == nullptr)
        return;
    const size_t at = table->LowerBound(storedType, requestedType);
    if (at < table->entries.size())
    {
        ConverterEntry& entry = table->entries[at];
        if (ComparePair(entry.storedType, entry.requestedType, storedType, requestedType) == 0)
        {
            // Registering a pair again replaces its converter, so the last registration wins and
            // the count does not grow.
            entry.converter = converter;
            return;
        }
    }
    // Inserting at the lower bound keeps the array sorted without a separate sort.
    table->entries.insert(table->entries.begin() + at, ConverterEntry{storedType, requestedType, converter});
}

void RegisterBuiltinTypeTreeConverters()
{
    RegisterTypeTreeConverter(CommonString::gLiteral_float, CommonString::gLiteral_double,
                              &ConvertStored<float, double>);
    RegisterTypeTreeConverter(CommonString::gLiteral_double, CommonString::gLiteral_float,
                              &ConvertStored<double, float>);
    RegisterTypeTreeConverter(CommonString::gLiteral_int, CommonString::gLiteral_float,
                              &ConvertStored<int32_t, float>);
    // Eight stored kinds times nine requested ones make 72 registrations, 75 with the three above.
    // Pairs of the same kind, such as int to int, are included.
    for (NumericKind stored : kIntegerKinds)
    {
        // No converter reads a stored SInt64.
        if (stored == NumericKind::kSInt64)
            continue;
        for (NumericKind requested : kIntegerKinds)
            RegisterTypeTreeConverter(IntegerTypeName(stored), IntegerTypeName(requested),
                                      IntegerConverter(stored, requested));
    }
}

// Works backwards from a function's address to its kinds, so it relies on each ConvertStored
// instantiation having an address of its own. When it returns false, stored and requested are left
// as they were.
bool DescribeBuiltinConverter(ConversionFunction* converter, NumericKind& stored, NumericKind& requested)
{
    // Has to come before the loops: IntegerConverter gives null for a stored kSInt64, so a null
    // converter would match there and be described as SInt64 to UInt64.
    if (converter == nullptr)
        return false;
    if (converter == &ConvertStored<float, double>)
    {
        stored = NumericKind::kFloat;
        requested = NumericKind::kDouble;
        return true;
    }
    if (converter == &ConvertStored<double, float>)
    {
        stored = NumericKind::kDouble;
        requested = NumericKind::kFloat;
        return true;
    }
    if (converter == &ConvertStored<int32_t, float>)
    {
        stored = NumericKind::kInt;
        requested = NumericKind::kFloat;
        return true;
    }
    // A stored "bool" uses the UInt8 converters, so it is described as UInt8.
    for (NumericKind from : kIntegerKinds)
    {
        // kBool and kUInt8 yield the same functions as stored kinds. Skipping kBool keeps the
        // answer kUInt8 whatever the order of kIntegerKinds.
        if (from == NumericKind::kBool)
            continue;
        for (NumericKind to : kIntegerKinds)
        {
            if (IntegerConverter(from, to) == converter)
            {
                stored = from;
                requested = to;
                return true;
            }
        }
    }
    return false;
}

void ClearTypeTreeConverters()
{
    // Empties the table but leaves it in existence, so converters can be registered again
    // afterwards.
    if (ConverterTable* table = s_ConverterTable.GetIfCreated())
        table->entries.clear_dealloc();
}

size_t GetTypeTreeConverterCount()
{
    const ConverterTable* table = s_ConverterTable.GetIfCreated();
    return table != nullptr ? table->entries.size() : 0;
}

// The label is kept as well as passed on, because Register needs it for the list of old names
// inside each new entry.
AllowedNameConversions::AllowedNameConversions(MemoryLabel label) : m_Label(label), m_Entries(label) {}

AllowedNameConversions::~AllowedNameConversions() = default;

size_t AllowedNameConversions::LowerBound(const char* typeName, const char* newName) const
{
    size_t low = 0;
    size_t high = m_Entries.size();
    while (low < high)
    {
        const size_t middle = (low + high) / 2;
        const Entry& entry = m_Entries[middle];
        if (ComparePair(entry.typeName, entry.newName, typeName, newName) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The key is the type and the new name; old names collect in one list in the order they arrive.
// Registering "a" and then "b" for the same new name gives one entry with a, b, and a repeated "a"
// is ignored.
void AllowedNameConversions::Register(const char* typeName, const char* oldName, const char* newName)
{
    size_t at = LowerBound(typeName, newName);
    if (at == m_Entries.size() ||
        ComparePair(m_Entries[at].typeName, m_Entries[at].newName, typeName, newName) != 0)
    {
        Entry entry{typeName, newName, dynamic_array<const char*>(m_Label)};
        if (m_Entries.insert(m_Entries.begin() + at, entry) == m_Entries.end())
            return;
    }
    // Taken only after the insertion, which can move the entries in memory.
    dynamic_array<const char*>& oldNames = m_Entries[at].oldNames;
    for (const char* known : oldNames)
    {
        if (std::strcmp(known, oldName) == 0)
            return;
    }
    oldNames.push_back(oldName);
}

const char* const* AllowedNameConversions::Find(const char* typeName, const char* newName, size_t& outCount) const
{
    // Set first, so that each return of null comes with a count of 0.
    outCount = 0;
    const size_t at = LowerBound(typeName, newName);
    if (at == m_Entries.size())
        return nullptr;
    const Entry& entry = m_Entries[at];
    if (ComparePair(entry.typeName, entry.newName, typeName, newName) != 0 || entry.oldNames.empty())
        return nullptr;
    outCount = entry.oldNames.size();
    // Points into the entry's own list, so it must not be kept across a later Register or Clear.
    return entry.oldNames.data();
}

void AllowedNameConversions::Clear()
{
    m_Entries.clear_dealloc();
}

void RegisterAllowedNameConversion(const char* typeName, const char* oldName, const char* newName)
{
    if (AllowedNameConversions* registry = s_AllowedNameConversions.Get())
        registry->Register(typeName, oldName, newName);
}

// Makes one registration per class id collected at the time of the call, so a class that is added
// later does not get the conversion. An unknown class name registers nothing.
void RegisterAllowedNameConversionInDerived(const char* className, const char* oldName, const char* newName)
{
    const int32_t classID = ClassRegistry::NameToClassID(className);
    if (classID < 0)
        return;
    dynamic_array<int32_t> derived(kMemTempAlloc);
    ClassRegistry::CollectDerivedClassIDs(classID, derived, true);
    for (int32_t derivedID : derived)
        RegisterAllowedNameConversion(ClassRegistry::ClassIDToName(derivedID), oldName, newName);
}

const AllowedNameConversions* GetAllowedNameConversions()
{
    return s_AllowedNameConversions.GetIfCreated();
}
