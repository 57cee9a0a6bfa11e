/*
 * Each function first sets surrogate units aside, then asks ICU about the unit as a code point,
 * and case mappings pass through MappedOrSame so that one unit always yields exactly one unit.
 */
#include "Kits/BaseLib/CharClass.h"

#include <unicode/uchar.h>

namespace baselib
{
namespace
{
bool IsSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

char16_t MappedOrSame(char16_t c, UChar32 mapped)
{
    // A mapping that leaves the basic plane keeps the unit as it is.
    return mapped >= 0 && mapped <= 0xFFFF && !IsSurrogate(static_cast<char16_t>(mapped)) ? static_cast<char16_t>(mapped) : c;
}
}  // namespace

bool CharIsLetter(char16_t c)
{
    if (IsSurrogate(c))
        return false;
    const int8_t category = u_charType(c);
    return category == U_UPPERCASE_LETTER || category == U_LOWERCASE_LETTER || category == U_TITLECASE_LETTER ||
           category == U_MODIFIER_LETTER || category == U_OTHER_LETTER;
}

// Only Lu counts, so the title-case U+01C5 is a letter yet neither upper nor lower case.
bool CharIsUpper(char16_t c)
{
    return !IsSurrogate(c) && u_charType(c) == U_UPPERCASE_LETTER;
}

bool CharIsLower(char16_t c)
{
    return !IsSurrogate(c) && u_charType(c) == U_LOWERCASE_LETTER;
}

char16_t CharToUpperInvariant(char16_t c)
{
    return IsSurrogate(c) ? c : MappedOrSame(c, u_toupper(c));
}

char16_t CharToLowerInvariant(char16_t c)
{
    return IsSurrogate(c) ? c : MappedOrSame(c, u_tolower(c));
}
}  // namespace baselib
