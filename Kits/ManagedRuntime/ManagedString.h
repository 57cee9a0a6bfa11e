// Managed strings: UTF-16 with a 32-bit length, made from UTF-8 and turned
// back into UTF-8. Text from files and the network reaches these functions;
// ill-formed UTF-8 never fails: each maximal ill-formed part becomes U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Kits/ManagedRuntime/ManagedTypes.h"

namespace mr
{
// A zero-filled string of that many units; a negative length raises
// OverflowException.
ManagedString* StringNew(int32_t length);
ManagedString* StringFromUtf16(const char16_t* units, int32_t length);
// Both stop at the first zero byte; null text gives null.
ManagedString* StringFromUtf8(const char* text);
ManagedString* StringFromUtf8(const char* text, size_t byteLength);

// At most this many bytes come out of one UTF-16 unit.
enum { kMaxUtf8BytesPerUnit = 3 };
// Writes the UTF-8 form of the units to out (room for 3 bytes per unit) and
// returns the bytes written; no terminator. A surrogate pair becomes one
// 4-byte sequence; an unpaired surrogate becomes the 3-byte sequence of its
// own value.
size_t Utf16ToUtf8(const char16_t* units, size_t count, char* out);
// The same into a new std::string; null gives the empty string.
std::string StringToUtf8(const ManagedString* string);
// The same into a zero-terminated block from malloc, which the caller frees
// with std::free (for native code that takes C strings); null gives null.
// Throws std::bad_alloc when no memory is left.
char* StringToMallocUtf8(const ManagedString* string);

bool StringEquals(const ManagedString* a, const ManagedString* b);
bool StringEqualsUtf8(const ManagedString* string, const char* utf8);
}
