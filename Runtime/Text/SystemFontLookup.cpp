/*
 * Holds one replaceable lookup function and forwards font queries to it.
 */
#include "Runtime/Text/SystemFontLookup.h"

namespace
{
SystemFontLookupFunction s_Lookup = nullptr;
}

SystemFontLookupFunction SetSystemFontLookup(SystemFontLookupFunction lookup)
{
    SystemFontLookupFunction previous = s_Lookup;
    s_Lookup = lookup;
    return previous;
}

SystemFontLookupFunction GetSystemFontLookup()
{
    return s_Lookup;
}

SystemFontAnswer FindSystemFont(const char* familyName, bool bold, bool italic)
{
    // A null family name never reaches the installed function, so it need not check for one.
    if (s_Lookup == nullptr || familyName == nullptr)
        return SystemFontAnswer();
    return s_Lookup(familyName, bold, italic);
}
