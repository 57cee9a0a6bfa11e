// Unicode classification and case mapping of single UTF-16 units, as the
// core library's System.Char answers them under the invariant culture
// (ICU's character properties; simple, one-unit case mappings). A surrogate
// unit on its own is no letter and maps to itself.
#pragma once

namespace baselib
{
// General categories Lu, Ll, Lt, Lm and Lo.
bool CharIsLetter(char16_t c);
bool CharIsUpper(char16_t c);
bool CharIsLower(char16_t c);
char16_t CharToUpperInvariant(char16_t c);
char16_t CharToLowerInvariant(char16_t c);
}
