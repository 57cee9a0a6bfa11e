#pragma once

// File time stamp kept with file information: a count of whole seconds split
// into its upper 16 bits and lower 32 bits. All zero is the empty value that
// handlers without times report.

#include <cstdint>

struct DateTime
{
    uint16_t highSeconds = 0;
    uint16_t fraction = 0;
    uint32_t lowSeconds = 0;

    DateTime() = default;

    // Keeps bits 32-47 and 0-31 of value; the fraction stays 0.
    explicit DateTime(uint64_t value)
        : highSeconds(static_cast<uint16_t>(value >> 32)), fraction(0), lowSeconds(static_cast<uint32_t>(value))
    {
    }

    uint64_t GetSeconds() const { return (uint64_t(highSeconds) << 32) | lowSeconds; }

    friend bool operator==(const DateTime& a, const DateTime& b)
    {
        return a.highSeconds == b.highSeconds && a.fraction == b.fraction && a.lowSeconds == b.lowSeconds;
    }
};
