/*
 * Packs a view ID into 16 or 32 bits and reads it back. The first bit tells the short form from
 * the long one, the long form adds a reserved bit, and then a type bit separates scene IDs, which
 * carry a level prefix, from allocated ones. FitsBitForm, BitFormSize, Write and Read share these
 * limits and field widths, so a change to one has to be made in all.
 */
#include "Runtime/Network/NetworkViewID.h"

#include <cstdio>

#include "Kits/Net/NetBitStream.h"

namespace
{
// Each limit is the largest value of its field: 10 bits give 1023, 4 give 15, 14 give 16383, 15
// give 32767 and 29 give 536870911.
const uint32_t kShortSceneMaxID = 1023;
const uint32_t kShortSceneMaxPrefix = 15;
const uint32_t kShortAllocatedMaxID = 16383;
const uint32_t kLongSceneMaxID = 16383;
const uint32_t kLongSceneMaxPrefix = 32767;
const uint32_t kLongAllocatedMaxID = 536870911;

// The value's bytes as they lie in little-endian memory, right-aligned.
void WriteField(RakNet::BitStream& stream, uint32_t value, RakNet::BitSize_t bits)
{
    // Shifting makes the byte order the same on any machine. For 700 in 10 bits, the byte 0xBC
    // goes first, then the low two bits of 0x02.
    const unsigned char memory[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                     static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    stream.WriteBits(memory, bits, true);
}

uint32_t ReadField(RakNet::BitStream& stream, RakNet::BitSize_t bits)
{
    // Starts at zero because a short field fills only some of the bytes. Ten bits give back 0xBC
    // and 0x02, which is 700.
    unsigned char memory[4] = {0, 0, 0, 0};
    stream.ReadBits(memory, bits, true);
    return uint32_t(memory[0]) | (uint32_t(memory[1]) << 8) | (uint32_t(memory[2]) << 16) |
           (uint32_t(memory[3]) << 24);
}
}  // namespace

std::string NetworkViewID::ToString() const
{
    char text[64];
    if (type == kScene)
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", id, levelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %u", id);
    return text;
}

bool NetworkViewID::FitsBitForm() const
{
    if (type == kScene)
        return (id <= kShortSceneMaxID && levelPrefix <= kShortSceneMaxPrefix) ||
               (id <= kLongSceneMaxID && levelPrefix <= kLongSceneMaxPrefix);
    // An allocated ID carries no prefix in its bit form.
    return type == kAllocated && levelPrefix == 0 && id <= kLongAllocatedMaxID;
}

int NetworkViewID::BitFormSize() const
{
    // Agrees with Write, which sends a default ID, 16 bits long, in place of one that does not
    // fit.
    if (!FitsBitForm())
        return 16;
    if (type == kScene)
        return id <= kShortSceneMaxID && levelPrefix <= kShortSceneMaxPrefix ? 16 : 32;
    return id <= kShortAllocatedMaxID ? 16 : 32;
}

void NetworkViewID::Write(RakNet::BitStream& stream) const
{
    if (!FitsBitForm())
    {
        NetworkViewID().Write(stream);
        return;
    }
    if (type == kScene)
    {
        // Both fields must fit the short form: ID 5 with prefix 16 already takes 32 bits.
        if (id <= kShortSceneMaxID && levelPrefix <= kShortSceneMaxPrefix)
        {
            stream.Write0();
            stream.Write0();
            WriteField(stream, levelPrefix, 4);
            WriteField(stream, id, 10);
        }
        else
        {
            stream.Write1();
            stream.Write0();
            stream.Write0();
            WriteField(stream, levelPrefix, 15);
            WriteField(stream, id, 14);
        }
        return;
    }
    if (id <= kShortAllocatedMaxID)
    {
        stream.Write0();
        stream.Write1();
        WriteField(stream, id, 14);
    }
    else
    {
        stream.Write1();
        stream.Write0();
        stream.Write1();
        WriteField(stream, id, 29);
    }
}

// Clears the ID first, so a failed read leaves a default ID, and the stream is left where it was.
bool NetworkViewID::Read(RakNet::BitStream& stream)
{
    *this = NetworkViewID();
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    const RakNet::BitSize_t start = stream.GetReadOffset();
    bool isLong = false;
    stream.Read(isLong);
    bool reserved = false;
    if (isLong)
    {
        stream.Read(reserved);
        // Two bits are already read, so 30 more complete the 32-bit form; with the reserved bit
        // set, 62 more are asked for, 64 in all.
        if (stream.GetNumberOfUnreadBits() < (reserved ? 62u : 30u))
        {
            stream.SetReadOffset(start);
            return false;
        }
    }
    bool allocated = false;
    stream.Read(allocated);
    type = allocated ? kAllocated : kScene;
    // With the reserved bit set only the type is taken; ID and prefix keep their defaults.
    if (reserved)
        return true;
    if (isLong)
    {
        if (allocated)
            id = ReadField(stream, 29);
        else
        {
            levelPrefix = ReadField(stream, 15);
            id = ReadField(stream, 14);
        }
    }
    else if (allocated)
        id = ReadField(stream, 14);
    else
    {
        // Prefix before ID, in the order Write puts them.
        levelPrefix = ReadField(stream, 4);
        id = ReadField(stream, 10);
    }
    return true;
}
