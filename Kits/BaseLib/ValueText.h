// The text of values: ToString of the core library's numbers, booleans,
// characters and enums, with and without a format, and the text composite
// formatting writes for any argument. Numbers follow NumberText.h (the same
// under every locale); an enum writes the name of its value ("G", "F"), its
// number ("D") or its hexadecimal digits ("X"); a format a value does not
// take raises FormatException.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedTypes.h"

namespace baselib
{
class TextBuffer;

// ToString and ToString(format) of compiled code. A null format is "G".
ManagedString* ToString(int8_t value, ManagedString* format = nullptr);
ManagedString* ToString(uint8_t value, ManagedString* format = nullptr);
ManagedString* ToString(int16_t value, ManagedString* format = nullptr);
ManagedString* ToString(uint16_t value, ManagedString* format = nullptr);
ManagedString* ToString(int32_t value, ManagedString* format = nullptr);
ManagedString* ToString(uint32_t value, ManagedString* format = nullptr);
ManagedString* ToString(int64_t value, ManagedString* format = nullptr);
ManagedString* ToString(uint64_t value, ManagedString* format = nullptr);
ManagedString* ToString(float value, ManagedString* format = nullptr);
ManagedString* ToString(double value, ManagedString* format = nullptr);
// "True" or "False".
ManagedString* ToString(Bool value);
ManagedString* ToString(char16_t value);

// The value of the enum's member named by the text (System.Enum.Parse by
// one name): false when the text is null or names no member; ignoreCase
// compares letters without their case (ASCII).
bool EnumTryParseName(const ManagedClass* enumClass, const ManagedString* text, bool ignoreCase, int64_t& value);

// An enum value of the class (its bits in value, sign-extended).
ManagedString* EnumToString(ManagedClass* enumClass, int64_t value, ManagedString* format = nullptr);
template<class E>
    requires std::is_enum_v<E>
inline ManagedString* EnumToString(E value, ManagedString* format = nullptr)
{
    return EnumToString(mr::ClassOf<E>(), static_cast<int64_t>(value), format);
}

// The text of any object with a format (null or empty: the default):
// strings as they are, numbers and enums formatted, objects implementing
// System.IFormattable through it, any other object through its virtual
// ToString (the format unused); null writes nothing.
void AppendValueText(TextBuffer& out, ManagedObject* value, const char16_t* format, int32_t formatLength);

[[noreturn]] void RaiseBadFormatSpecifier();
}
