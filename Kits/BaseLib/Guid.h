// System.Guid: random version-4 UUIDs (16 bytes from the system's random
// source, version 4 and the RFC 4122 variant set) and their text in the
// 36-character form of five groups of 8, 4, 4, 4 and 12 lower-case
// hexadecimal digits joined by hyphens ("D").
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

namespace System
{
struct Guid
{
    int32_t a;
    int16_t b;
    int16_t c;
    uint8_t d, e, f, g, h, i, j, k;

    static Guid NewGuid();
    // The "D" form.
    ManagedString* ToString();
    // The same 36 characters into out (no terminator).
    void WriteText(char out[36]) const;
    // The 16 bytes in the text's order.
    void GetBytesInTextOrder(uint8_t out[16]) const;
};
}

QUARN_DECLARE_MANAGED_TYPE(System::Guid);
