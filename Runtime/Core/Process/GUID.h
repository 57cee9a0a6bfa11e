#pragma once

// 128-bit globally unique identifiers, stored as four 32-bit words.

#include <cstdint>
#include <string>

struct GUID
{
    uint32_t data[4] = {};

    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }

    friend bool operator==(const GUID& a, const GUID& b)
    {
        return a.data[0] == b.data[0] && a.data[1] == b.data[1] && a.data[2] == b.data[2] && a.data[3] == b.data[3];
    }
};

// 16 random bytes from the system's random source. Logs an error and returns
// the all-zero GUID when the source cannot be read.
GUID NewGUID();

// 32 lowercase hexadecimal digits: the four words in order, each from its
// most significant digit.
std::string GUIDToString(const GUID& guid);
