// The text forms of the math values: one fixed format text per type over its
// items, each float boxed as System.Single and written by the base library's
// composite formatting (String.Format: the invariant number text, "{n:F1}"
// rounding halves away from zero).
#pragma once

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
}
