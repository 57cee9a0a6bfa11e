#pragma once

// What the kit's files share and the engine does not see: the refusal
// counters and the raw datagram format.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace RakNet
{
namespace kit
{
void CountRefusedPacket();
void CountOverRead();
void CountRefusedString();
void CountDamagedDatagram();

// Raw datagrams (pings, punches, NAT-type probes) go outside ENet's
// protocol, on the same socket. They start with this magic and a type byte;
// ENet's own datagrams never do (their first two bytes would name a peer
// slot beyond any host's).
const unsigned char kRawMagic[7] = {0xFE, 'Q', 'n', 'K', 'r', 'a', 'w'};
const size_t kRawHeaderBytes = sizeof(kRawMagic) + 1;
enum RawType : uint8_t
{
    kRawPing = 1,
    kRawPong = 2,
    kRawPunch = 3,
    kRawPunchAck = 4,
    kRawNatTypeProbe = 5
};

inline bool IsRawDatagram(const unsigned char* data, size_t length)
{
    return length >= kRawHeaderBytes && std::memcmp(data, kRawMagic, sizeof(kRawMagic)) == 0;
}

inline void PutU64(unsigned char* out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
}
inline uint64_t GetU64(const unsigned char* in)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | in[i];
    return value;
}
inline void PutU32(unsigned char* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}
inline uint32_t GetU32(const unsigned char* in)
{
    return (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | uint32_t(in[3]);
}

// 64 bits from the kernel's random generator, never all ones.
uint64_t RandomU64();
}  // namespace kit
}  // namespace RakNet
