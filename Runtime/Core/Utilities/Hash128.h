#pragma once

// A 16-byte hash value; all zero means "no hash".

#include <cstdint>
#include <string>

struct Hash128
{
    uint8_t bytes[16] = {};

    bool IsValid() const
    {
        for (uint8_t b : bytes)
        {
            if (b != 0)
                return true;
        }
        return false;
    }

    // Serialized as type "Hash128": "bytes[0]" .. "bytes[15]", each a
    // "UInt8", in order (never byte-swapped).
    static const char* GetTypeString() { return "Hash128"; }
    static constexpr bool kMightContainPPtr = false;
    static const char* const kByteFieldNames[16];
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kByteFieldNames[i]);
    }

    friend bool operator==(const Hash128& a, const Hash128& b)
    {
        for (int i = 0; i < 16; ++i)
        {
            if (a.bytes[i] != b.bytes[i])
                return false;
        }
        return true;
    }
};

// Ascending order of the first 8 bytes read as one unsigned little-endian
// 64-bit word, ties by the second 8 bytes read the same way.
bool Hash128Less(const Hash128& a, const Hash128& b);

// 32 lowercase hexadecimal digits, byte by byte.
std::string Hash128ToHexString(const Hash128& hash);
// The same over the bytes of four 32-bit words as they lie in memory.
std::string Hash128ToHexString(const int32_t words[4]);
