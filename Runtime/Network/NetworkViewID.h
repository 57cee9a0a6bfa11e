#pragma once

// NetworkViewID: the identifier of a network view. A scene view ID (type 1)
// belongs to a view saved in a level and carries that level's prefix; an
// allocated view ID (type 0) is handed out at run time. All zero is the
// unassigned ID.
//
// Bit form (written before the view's state and in call arguments): a
// field of n bits is the 32-bit value as it lies in little-endian memory,
// right-aligned (the low byte's 8 bits first, the last byte's low n mod 8
// bits). By the header bits written first:
//
//   0 0    short scene ID       prefix 4 bits, ID 10 bits     16 bits
//   0 1    short allocated ID   ID 14 bits                    16 bits
//   1 0 0  long scene ID        prefix 15 bits, ID 14 bits    32 bits
//   1 0 1  long allocated ID    ID 29 bits                    32 bits
//
// (1 1 is a reserved 64-bit form, read but never written.) An ID its bit
// form cannot hold is written as the unassigned ID, so that the reader stays
// in step with the writer.

#include <cstdint>
#include <string>

namespace RakNet
{
class BitStream;
}

struct NetworkViewID
{
    enum Type : uint32_t
    {
        kAllocated = 0,
        kScene = 1
    };

    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t type = kAllocated;

    NetworkViewID() = default;
    NetworkViewID(uint32_t prefix, uint32_t number, uint32_t kind) : levelPrefix(prefix), id(number), type(kind) {}

    static NetworkViewID GetUnassigned() { return NetworkViewID(); }
    static NetworkViewID Scene(uint32_t number, uint32_t prefix) { return NetworkViewID(prefix, number, kScene); }
    static NetworkViewID Allocated(uint32_t number) { return NetworkViewID(0, number, kAllocated); }

    bool IsUnassigned() const { return levelPrefix == 0 && id == 0 && type == 0; }
    bool IsSceneID() const { return type == kScene; }

    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u".
    std::string ToString() const;

    // Whether the bit form can hold this ID (else Write writes the
    // unassigned ID).
    bool FitsBitForm() const;
    // The bits Write takes for this ID: 16 or 32.
    int BitFormSize() const;
    void Write(RakNet::BitStream& stream) const;
    // False (the ID unassigned, the read position as it was) when too few
    // bits are left.
    bool Read(RakNet::BitStream& stream);

    // The 12-byte state image: prefix, ID, type, each a little-endian word.
    static const int kImageBytes = 12;

    bool operator==(const NetworkViewID& other) const
    {
        return levelPrefix == other.levelPrefix && id == other.id && type == other.type;
    }
    bool operator!=(const NetworkViewID& other) const { return !(*this == other); }
    bool operator<(const NetworkViewID& other) const
    {
        if (type != other.type)
            return type < other.type;
        if (levelPrefix != other.levelPrefix)
            return levelPrefix < other.levelPrefix;
        return id < other.id;
    }
};
