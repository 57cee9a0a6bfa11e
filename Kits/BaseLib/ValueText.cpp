/*
 * Turns primitives, enums and other objects into text and installs that behaviour in the function
 * tables of the managed classes. The typed ToString overloads hand their value to the number
 * formatters and make a managed string directly. Boxed values go through AppendValueText, which
 * chooses by class and writes into a TextBuffer. The table entries for primitives and enums share
 * its core, AppendPrimitiveText, so a virtual ToString and composite formatting agree. A format
 * that the number formatters refuse becomes a FormatException.
 */
#include "Kits/BaseLib/ValueText.h"

#include <cstring>
#include <string>

#include "Kits/BaseLib/BaseLibClasses.h"
#include "Kits/BaseLib/BaseLibRegistration.h"
#include "Kits/BaseLib/NumberText.h"
#include "Kits/BaseLib/TextBuffer.h"
#include "Kits/BaseLib/TypeNames.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace baselib
{
namespace
{
// The formatters deliver one byte per character, so the string is allocated at its final length
// and each byte is widened in place.
ManagedString* TextOf(const NumberText& text)
{
    ManagedString* string = mr::StringNew(text.length);
    for (int i = 0; i < text.length; ++i)
        string->Chars()[i] = static_cast<unsigned char>(text.chars[i]);
    return string;
}

// A null format travels on as a null pointer with length 0, so the length has to be tested before
// any character is read, as AppendEnumText does.
const char16_t* FormatChars(const ManagedString* format) { return format != nullptr ? format->Chars() : nullptr; }
int32_t FormatLength(const ManagedString* format) { return format != nullptr ? format->length : 0; }

template<class T>
ManagedString* IntegerToString(T value, const char16_t* format, int32_t formatLength)
{
    NumberText text;
    // Signed values are sign-extended to 64 bits: int8_t -1 becomes 0xFFFFFFFFFFFFFFFF, while
    // uint8_t 255 stays 0xFF. The bits alone no longer tell the type, so its width and signedness
    // are passed along with them.
    const uint64_t bits = std::is_signed_v<T> ? static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    if (!FormatInteger(bits, sizeof(T), std::is_signed_v<T>, format, formatLength, text))
        RaiseBadFormatSpecifier();
    return TextOf(text);
}

template<class T>
ManagedString* RealToString(T value, const char16_t* format, int32_t formatLength)
{
    NumberText text;
    bool done;
    // A float has its own formatter because widening it to double would bring out digits it never
    // had: 0.1f is 0.10000000149011612 as a double.
    if constexpr (std::is_same_v<T, float>)
        done = FormatSingle(value, format, formatLength, text);
    else
        done = FormatDouble(value, format, formatLength, text);
    if (!done)
        RaiseBadFormatSpecifier();
    return TextOf(text);
}

// --- Enums ---

struct EnumBits
{
    uint64_t bits;      // sign-extended for signed underlying types
    // 1, 2, 4 or 8; the hexadecimal form derives its digit count from it.
    int byteWidth;
    bool isSigned;
};

// The element class of an enum is its underlying type, which decides how many bytes are read and
// how they are extended. Tests::Suit's Minus, -2 in an int32_t, becomes 0xFFFFFFFFFFFFFFFE, the
// same pattern its constant has as 64 bits, which is what lets EnumName compare them. Kinds not
// listed are read as int32_t.
EnumBits ReadEnum(const ManagedClass* enumClass, const void* data)
{
    switch (enumClass->elementClass->byvalType.kind)
    {
        case kManagedTypeI1: return {static_cast<uint64_t>(static_cast<int64_t>(*static_cast<const int8_t*>(data))), 1, true};
        case kManagedTypeU1: return {*static_cast<const uint8_t*>(data), 1, false};
        case kManagedTypeI2: return {static_cast<uint64_t>(static_cast<int64_t>(*static_cast<const int16_t*>(data))), 2, true};
        case kManagedTypeU2: return {*static_cast<const uint16_t*>(data), 2, false};
        case kManagedTypeU4: return {*static_cast<const uint32_t*>(data), 4, false};
        case kManagedTypeI8: return {static_cast<uint64_t>(*static_cast<const int64_t*>(data)), 8, true};
        case kManagedTypeU8: return {*static_cast<const uint64_t*>(data), 8, false};
        default: return {static_cast<uint64_t>(static_cast<int64_t>(*static_cast<const int32_t*>(data))), 4, true};
    }
}

// Only a literal with exactly this value matches; when several share it, the first in field order
// wins. Null means that no name fits and the caller has to write the number.
const char* EnumName(const ManagedClass* enumClass, uint64_t bits)
{
    const int count = mr::ClassGetFieldCount(enumClass);
    for (int i = 0; i < count; ++i)
    {
        const ManagedField* field = mr::ClassGetFieldAt(enumClass, i);
        if ((field->attributes & kFieldAttrLiteral) != 0 && static_cast<uint64_t>(field->constant) == bits)
            return field->name;
    }
    return nullptr;
}

void AppendEnumText(TextBuffer& out, const ManagedClass* enumClass, const void* data, const char16_t* format, int32_t formatLength)
{
    const EnumBits value = ReadEnum(enumClass, data);
    // An empty format means "G", and format is not touched then, as it may be null.
    const char16_t letter = formatLength == 0 ? u'G' : format[0];
    // Enum formats are a single letter without a precision, so "D2" raises even though integers
    // take it.
    if (formatLength > 1)
        mr::RaiseNamed("System", "FormatException", "Format String can be only \"G\", \"g\", \"X\", \"x\", \"F\", \"f\", \"D\" or \"d\".");
    NumberText text;
    switch (letter)
    {
        case u'G':
        case u'g':
        case u'F':
        case u'f':
            // G and F both look for one literal and otherwise fall back to decimal digits: in
            // Tests::Suit, 3 gives "Spades" and 5 gives "5".
            if (const char* name = EnumName(enumClass, value.bits))
            {
                out.AppendAscii(name);
                return;
            }
            FormatInteger(value.bits, value.byteWidth, value.isSigned, "D", text);
            break;
        case u'D':
        case u'd':
            FormatInteger(value.bits, value.byteWidth, value.isSigned, "D", text);
            break;
        case u'X':
        case u'x':
        {
            // Two digits per byte: widths 1, 2 and 4 give "X2", "X4" and "X8". For width 8 the sum
            // '0' + 16 is no longer a digit, so the literal "X16" is used instead.
            const char hexFormat[4] = {'X', static_cast<char>('0' + value.byteWidth * 2), '\0', '\0'};
            FormatInteger(value.bits, value.byteWidth, value.isSigned, value.byteWidth == 8 ? "X16" : hexFormat, text);
            break;
        }
        default:
            mr::RaiseNamed("System", "FormatException", "Format String can be only \"G\", \"g\", \"X\", \"x\", \"F\", \"f\", \"D\" or \"d\".");
    }
    out.AppendAscii(text.chars, text.length);
}

// --- The value kinds composite formatting and ToString share ---

const void* DataOf(const ManagedObject* boxed)
{
    // The pointer leads into the boxed object just behind its header, so it is valid only while
    // that object lives.
    return reinterpret_cast<const char*>(boxed) + kManagedBoxedValueOffset;
}

template<class T>
T Read(const ManagedObject* boxed)
{
    // Copying the bytes avoids alignment and aliasing trouble. T must have the size of the boxed
    // value; callers choose it by the kind of the class.
    T value;
    memcpy(&value, DataOf(boxed), sizeof(T));
    return value;
}

// Appends the text of a primitive or an enum; false for other classes.
bool AppendPrimitiveText(TextBuffer& out, const ManagedObject* value, const char16_t* format, int32_t formatLength)
{
    const ManagedClass* klass = value->klass;
    // Enums are settled before the primitive kinds, since they have names and format rules of
    // their own.
    if (mr::ClassIsEnum(klass))
    {
        AppendEnumText(out, klass, DataOf(value), format, formatLength);
        return true;
    }
    if ((klass->flags & kClassPrimitive) == 0)
        return false;
    NumberText text;
    bool done = true;
    switch (klass->byvalType.kind)
    {
        // Booleans and characters ignore the format, so even an invalid one raises nothing here.
        case kManagedTypeBoolean:
            out.AppendAscii(Read<Bool>(value).IsTrue() ? "True" : "False");
            return true;
        case kManagedTypeChar:
            out.Append(Read<char16_t>(value));
            return true;
        case kManagedTypeI1: done = FormatInteger(static_cast<uint64_t>(static_cast<int64_t>(Read<int8_t>(value))), 1, true, format, formatLength, text); break;
        case kManagedTypeU1: done = FormatInteger(Read<uint8_t>(value), 1, false, format, formatLength, text); break;
        case kManagedTypeI2: done = FormatInteger(static_cast<uint64_t>(static_cast<int64_t>(Read<int16_t>(value))), 2, true, format, formatLength, text); break;
        case kManagedTypeU2: done = FormatInteger(Read<uint16_t>(value), 2, false, format, formatLength, text); break;
        case kManagedTypeI4: done = FormatInteger(static_cast<uint64_t>(static_cast<int64_t>(Read<int32_t>(value))), 4, true, format, formatLength, text); break;
        case kManagedTypeU4: done = FormatInteger(Read<uint32_t>(value), 4, false, format, formatLength, text); break;
        // All 64 bits are present already, so an unsigned read needs no extension and the signed
        // flag alone tells the formatter how to take them. Native integers share these cases and
        // are read as eight bytes.
        case kManagedTypeI8:
        case kManagedTypeI: done = FormatInteger(Read<uint64_t>(value), 8, true, format, formatLength, text); break;
        case kManagedTypeU8:
        case kManagedTypeU: done = FormatInteger(Read<uint64_t>(value), 8, false, format, formatLength, text); break;
        case kManagedTypeR4: done = FormatSingle(Read<float>(value), format, formatLength, text); break;
        case kManagedTypeR8: done = FormatDouble(Read<double>(value), format, formatLength, text); break;
        // Nothing has been appended yet, so the caller can still get the text another way.
        default:
            return false;
    }
    // Raised before the append, so a refused format leaves out unchanged.
    if (!done)
        RaiseBadFormatSpecifier();
    out.AppendAscii(text.chars, text.length);
    return true;
}

// For boxed primitives and enums only: the answer of AppendPrimitiveText is not looked at, and an
// object of another class would give an empty string.
ManagedString* PrimitiveText(ManagedObject* value, ManagedString* format)
{
    TextBuffer text;
    AppendPrimitiveText(text, value, FormatChars(format), FormatLength(format));
    return text.ToManagedString();
}

// --- Function-table entries ---

ManagedString* ObjectText(ManagedObject* self)
{
    // The default text of an object is the name of its class, with plain generic arguments: a
    // Holder of int gives "Tests.Holder`1[System.Int32]".
    const std::string name = TypeNameOf(self->klass, TypeNameForm::kText);
    return mr::StringFromUtf8(name.c_str(), name.size());
}

ManagedString* PrimitiveDefaultText(ManagedObject* self)
{
    return PrimitiveText(self, nullptr);
}

ManagedString* FormattableText(ManagedObject* self, ManagedString* format, ManagedObject* provider)
{
    // The provider is not consulted, so it may be null and no culture influences the text.
    return PrimitiveText(self, format);
}

int32_t UIntPtrHash(ManagedObject* self)
{
    // Hashes the stored value and not the address of the box, so equal values in different boxes
    // hash alike.
    return mr::HashPointer(reinterpret_cast<const void*>(Read<uintptr_t>(self)));
}

// The slots are filled by position: the second takes the hash function, the third the text
// function.
const mr::ObjectVTable kObjectTextTable = {nullptr, nullptr, &ObjectText};
const mr::ObjectVTable kPrimitiveTextTable = {nullptr, nullptr, &PrimitiveDefaultText};
const System::IFormattableVTable kFormattableTable = {&FormattableText};
const mr::ObjectVTable kUIntPtrTable = {nullptr, &UIntPtrHash, &PrimitiveDefaultText};

template<class T>
void AddNumberText(mr::AssemblyBuilder& assembly)
{
    // Both tables end in PrimitiveText: the object table without a format, the interface table
    // with the caller's.
    assembly.Extend<T>().VTable(&kPrimitiveTextTable).template Implements<System::IFormattable>(&kFormattableTable);
}
}

void RaiseBadFormatSpecifier()
{
    // Callers such as IntegerToString go straight on to use the text after this call, so they
    // depend on it never returning.
    mr::RaiseNamed("System", "FormatException", "Format specifier was invalid.");
}

// The overload chosen fixes the width and sign the formatter is told, so a cast on the argument
// matters: int8_t -1 and int32_t -1 arrive with the same bits but with widths 1 and 4.
ManagedString* ToString(int8_t value, ManagedString* format) { return IntegerToString(value, FormatChars(format), FormatLength(format)); }
ManagedString* ToString(uint8_t value, ManagedString* format) { return IntegerToString(value, FormatChars(format), FormatLength(format)); }
ManagedString* ToString(int16_t value, ManagedString* format) { return IntegerToString(value, FormatChars(format), FormatLength(format)); }
ManagedString* ToString(uint16_t value, ManagedString* format) { return IntegerToString(value, FormatChars(format), FormatLength(format)); }
ManagedString* ToString(int32_t value, ManagedString* format) { return IntegerToString(value, FormatChars(format), FormatLength(format)); }
ManagedString* ToString(uint32_t value, ManagedString* format) { return IntegerToString(value, FormatChars(format), FormatLength(format)); }
ManagedString* ToString(int64_t value, ManagedString* format) { return IntegerToString(value, FormatChars(format), FormatLength(format)); }
ManagedString* ToString(uint64_t value, ManagedString* format) { return IntegerToString(value, FormatChars(format), FormatLength(format)); }
ManagedString* ToString(float value, ManagedString* format) { return RealToString(value, FormatChars(format), FormatLength(format)); }
ManagedString* ToString(double value, ManagedString* format) { return RealToString(value, FormatChars(format), FormatLength(format)); }

ManagedString* ToString(Bool value)
{
    return mr::StringFromUtf8(value.IsTrue() ? "True" : "False");
}

ManagedString* ToString(char16_t value)
{
    return mr::StringFromUtf16(&value, 1);
}

// Matches the whole text against one literal's name; numbers, lists of names and surrounding
// spaces are not understood. Null arguments and classes that are not enums answer false instead of
// raising, and value is written only on success.
bool EnumTryParseName(const ManagedClass* enumClass, const ManagedString* text, bool ignoreCase, int64_t& value)
{
    if (enumClass == nullptr || text == nullptr || !mr::ClassIsEnum(enumClass))
        return false;
    const std::string wanted = mr::StringToUtf8(text);
    const int count = mr::ClassGetFieldCount(enumClass);
    for (int i = 0; i < count; ++i)
    {
        const ManagedField* field = mr::ClassGetFieldAt(enumClass, i);
        if ((field->attributes & kFieldAttrLiteral) == 0 || field->name == nullptr)
            continue;
        const size_t length = strlen(field->name);
        // Equal lengths keep wanted[c] in range below and stop a mere prefix from matching.
        if (length != wanted.size())
            continue;
        bool same = true;
        for (size_t c = 0; c < length && same; ++c)
        {
            char x = field->name[c], y = wanted[c];
            if (ignoreCase)
            {
                // Only ASCII letters are folded. If two names differ in case alone, the first in
                // field order wins when case is ignored.
                x = (x >= 'A' && x <= 'Z') ? static_cast<char>(x - 'A' + 'a') : x;
                y = (y >= 'A' && y <= 'Z') ? static_cast<char>(y - 'A' + 'a') : y;
            }
            same = x == y;
        }
        if (same)
        {
            value = field->constant;
            return true;
        }
    }
    return false;
}

ManagedString* EnumToString(ManagedClass* enumClass, int64_t value, ManagedString* format)
{
    // Unlike EnumTryParseName, a null class or one that is not an enum raises here.
    mr::CheckNull(enumClass);
    if (!mr::ClassIsEnum(enumClass))
        mr::RaiseNamed("System", "ArgumentException", "Type provided must be an Enum.");
    // The value as the enum stores it: the low bytes of its underlying width.
    TextBuffer text;
    // Higher bytes are dropped: for the one-byte Tests::Tiny, 257 is read as 1 and gives "One".
    // Taking the low bytes from the address of value relies on little-endian order.
    AppendEnumText(text, enumClass, &value, FormatChars(format), FormatLength(format));
    return text.ToManagedString();
}

void AppendValueText(TextBuffer& out, ManagedObject* value, const char16_t* format, int32_t formatLength)
{
    // Null adds nothing, which makes it read as empty text in formatting and concatenation.
    if (value == nullptr)
        return;
    const ManagedClass* klass = value->klass;
    // Strings are copied as they are, and any format given with them is ignored.
    if ((klass->flags & kClassString) != 0)
    {
        out.AppendString(static_cast<ManagedString*>(value));
        return;
    }
    // Primitives and enums are written straight into the buffer, without a virtual call or a
    // temporary managed string.
    if (AppendPrimitiveText(out, value, format, formatLength))
        return;
    ManagedString* text;
    // Other classes get the format only if they implement IFormattable; the rest fall back to
    // their plain ToString and the format is dropped.
    if (const void* table = mr::ClassGetInterfaceTable(klass, mr::ClassOf<System::IFormattable>()))
    {
        // An empty format is handed over as null, so implementations have to accept null for both
        // the format and the provider.
        ManagedString* formatString = formatLength != 0 ? mr::StringFromUtf16(format, formatLength) : nullptr;
        text = static_cast<const System::IFormattableVTable*>(table)->ToString(value, formatString, nullptr);
    }
    else
        text = mr::ObjectToString(value);
    // A ToString that answers null appends nothing, because AppendString skips null.
    out.AppendString(text);
}

void AddValueText(mr::AssemblyBuilder& assembly)
{
    assembly.Add<System::IFormattable>();
    assembly.Extend<ManagedObject>().VTable(&kObjectTextTable);
    // Booleans and characters get the text table but not IFormattable, in line with their ignoring
    // the format.
    assembly.Extend<Bool>().VTable(&kPrimitiveTextTable);
    assembly.Extend<char16_t>().VTable(&kPrimitiveTextTable);
    // One entry on the base class can serve different enums, because the text functions take the
    // actual class from the object.
    assembly.Extend<System::Enum>().VTable(&kPrimitiveTextTable).Implements<System::IFormattable>(&kFormattableTable);
    AddNumberText<int8_t>(assembly);
    AddNumberText<uint8_t>(assembly);
    AddNumberText<int16_t>(assembly);
    AddNumberText<uint16_t>(assembly);
    AddNumberText<int32_t>(assembly);
    AddNumberText<uint32_t>(assembly);
    AddNumberText<int64_t>(assembly);
    AddNumberText<uint64_t>(assembly);
    AddNumberText<float>(assembly);
    AddNumberText<double>(assembly);
    AddNumberText<void*>(assembly);
    AddNumberText<System::UIntPtr>(assembly);
}
}

// The primitive kind given here is what AppendPrimitiveText later switches on to format the value
// as an unsigned integer.
QUARN_DEFINE_MANAGED_TYPE(System::UIntPtr)
{
    builder.Name("System", "UIntPtr").Primitive(kManagedTypeU).Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.VTable(&baselib::kUIntPtrTable);
}

QUARN_DEFINE_MANAGED_TYPE(System::IFormattable)
{
    builder.Name("System", "IFormattable").Interface().Attributes(kTypeAttrPublic);
    // Ties the managed method name to the table member that kFormattableTable fills and
    // AppendValueText calls, so the three have to change together.
    builder.Virtual("ToString", &System::IFormattableVTable::ToString);
}
