#pragma once

// The network kit's value types: addresses, GUIDs, the kit's clock, send
// priorities and reliabilities, and the packet record Receive hands out.
//
// The kit is our own stand-in for the UDP networking kit the engine's legacy
// multiplayer layer drives, written over ENet under the names that layer
// calls (namespace RakNet). Addresses are IPv4 only.

#include <cstddef>
#include <cstdint>
#include <string>

namespace RakNet
{
typedef uint32_t BitSize_t;
// Milliseconds of the kit's clock (GetTime).
typedef uint64_t Time;

// The largest packet the kit sends or accepts, in bytes. Larger ones are
// refused and counted (GetKitCounters).
const size_t kMaximumPacketBytes = 1024 * 1024;

// An IPv4 address and port. binaryAddress is in network byte order, port in
// host byte order; systemIndex is the connection slot the address was
// reached through (65535 when unknown) and takes no part in comparisons.
struct SystemAddress
{
    uint32_t binaryAddress;
    uint16_t port;
    uint16_t systemIndex;

    // The unassigned address: every bit set.
    SystemAddress() : binaryAddress(0xFFFFFFFFu), port(0xFFFF), systemIndex(0xFFFF) {}
    SystemAddress(uint32_t binaryAddressNetworkOrder, uint16_t hostPort)
        : binaryAddress(binaryAddressNetworkOrder), port(hostPort), systemIndex(0xFFFF) {}
    // A numeric dotted address; a text that is not one leaves the address
    // unassigned (with the port set).
    SystemAddress(const char* dottedAddress, uint16_t hostPort);

    // Numeric dotted text only ("10.0.0.1"); false leaves the address as it was.
    bool SetBinaryAddress(const char* dottedAddress);
    // "a.b.c.d:port", or "a.b.c.d" without the port.
    std::string ToString(bool writePort = true) const;
    // The dotted address alone.
    std::string AddressText() const { return ToString(false); }
    // "a.b.c.d" or "a.b.c.d:port"; false for any other text (the address
    // is then left as it was).
    bool FromString(const char* text);

    bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFF; }

    bool operator==(const SystemAddress& other) const
    {
        return binaryAddress == other.binaryAddress && port == other.port;
    }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    bool operator<(const SystemAddress& other) const
    {
        return binaryAddress != other.binaryAddress ? binaryAddress < other.binaryAddress : port < other.port;
    }
};

extern const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;

// A peer's identity: 64 random bits chosen when the peer is made.
struct RakNetGUID
{
    uint64_t g;
    uint16_t systemIndex;

    RakNetGUID() : g(0xFFFFFFFFFFFFFFFFull), systemIndex(0xFFFF) {}
    explicit RakNetGUID(uint64_t value) : g(value), systemIndex(0xFFFF) {}

    // Decimal text of the 64 bits.
    std::string ToString() const;
    // Decimal text; false for anything else (the GUID is left as it was).
    bool FromString(const char* text);

    bool IsUnassigned() const { return g == 0xFFFFFFFFFFFFFFFFull; }
    bool operator==(const RakNetGUID& other) const { return g == other.g; }
    bool operator!=(const RakNetGUID& other) const { return g != other.g; }
    bool operator<(const RakNetGUID& other) const { return g < other.g; }
};

extern const RakNetGUID UNASSIGNED_RAKNET_GUID;

enum PacketPriority
{
    IMMEDIATE_PRIORITY = 0,
    HIGH_PRIORITY = 1,
    MEDIUM_PRIORITY = 2,
    LOW_PRIORITY = 3,
    NUMBER_OF_PRIORITIES = 4
};

// How a message travels. Unreliable sequenced messages may be lost and are
// dropped when an older one arrives after a newer one; reliable messages
// arrive, in order on their ordering channel.
enum PacketReliability
{
    UNRELIABLE = 0,
    UNRELIABLE_SEQUENCED = 1,
    RELIABLE = 2,
    RELIABLE_ORDERED = 3,
    RELIABLE_SEQUENCED = 4,
    NUMBER_OF_RELIABILITIES = 5
};

// Ordering channels a message can name (0 to 31).
const unsigned kNumberOfOrderingChannels = 32;

// One arrival: a message from another peer, or an event of the kit (its
// first byte is then one of the identifiers of NetMessageIdentifiers.h).
// Made by the kit and given back with DeallocatePacket.
struct Packet
{
    SystemAddress systemAddress;
    RakNetGUID guid;
    uint32_t length;
    BitSize_t bitSize;
    unsigned char* data;
};

// The kit's clock: milliseconds since an arbitrary start, never falling.
Time GetTime();
// Tests may replace the clock (null restores the real one). The function is
// called from any thread.
typedef Time (*ClockSource)();
void SetClockSource(ClockSource source);

// Host-name lookup (IPv4): a dotted address, or a name resolved through the
// system's resolver. False when the name gives no IPv4 address.
bool ResolveHostName(const char* hostName, uint32_t* binaryAddressNetworkOrder);
// The same as dotted text; empty when the name does not resolve.
std::string DomainNameToIP(const char* hostName);

// What the kit refused, process-wide, since start: packets above
// kMaximumPacketBytes (sent or received), reads past the end of a bit stream,
// strings the compressor refused to decode, and datagrams dropped as damaged.
struct KitCounters
{
    uint64_t refusedPackets;
    uint64_t overReads;
    uint64_t refusedStrings;
    uint64_t damagedDatagrams;
};
KitCounters GetKitCounters();
}  // namespace RakNet
