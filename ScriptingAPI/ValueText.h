// The text forms of the math values: one fixed format text per type over its
// items, as composite formatting writes them in the invariant culture. "{n}"
// writes item n as it stands (a text as is, a float in its shortest general
// form of up to 7 significant digits) and "{n:Fd}" a float with d decimals,
// from its 7 significant digits with halves rounded away from zero. Infinity,
// negative infinity and NaN write "Infinity", "-Infinity" and "NaN".
//
// A stand-in for the base library's composite formatting until that lands;
// the math values are its only users.
#pragma once

#include <string>

#include "Kits/ManagedRuntime/ManagedTypes.h"

namespace quarnapi
{
struct ValueTextItem
{
    float number;
    // When set, the item is this text and number is unused.
    ManagedString* text;
};

ManagedString* FormatValueText(const char* format, const ValueTextItem* items, int count);
// The same, as UTF-8.
std::string FormatValueTextUtf8(const char* format, const ValueTextItem* items, int count);
// One float with `decimals` decimals, or in the general form when decimals is -1.
std::string FormatFloatText(float value, int decimals);
}
