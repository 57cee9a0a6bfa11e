#pragma once

// BitField: a 32-bit set of flags (layer masks such as a camera's culling
// mask), stored as type "BitField" (version 2) holding "m_Bits", an
// "unsigned int" with meta flags 0x400001 (hidden, shown as a mask by
// editors). Masks of version 1 kept 16 layers, bit 5 standing for every
// layer above: read from such data, a set bit 5 sets bits 16 to 31 too.

#include <cstdint>

struct BitField
{
    uint32_t m_Bits;

    constexpr BitField() : m_Bits(0) {}
    constexpr explicit BitField(uint32_t bits) : m_Bits(bits) {}

    static const char* GetTypeString() { return "BitField"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001u);
        if (transfer.IsOldVersion(1) && (m_Bits & 0x20u) != 0)
            m_Bits |= 0xFFFF0000u;
    }

    bool operator==(const BitField& other) const { return m_Bits == other.m_Bits; }
    bool operator!=(const BitField& other) const { return m_Bits != other.m_Bits; }
};
