#pragma once

// The first byte of every packet: the kit's identifiers, and the ranges the
// kit passes through untouched (the engine's own identifiers).
//
// The kit raises the events below itself; identifiers the engine defines
// (75-80 of the master server's database, 127-136 of the multiplayer
// manager, 200-202 of the master server, 253 and 254 of the connection
// tester) are ordinary messages to the kit. Identifiers 60-68 and 100-107
// are the kit's own traffic between its plugins and never reach the
// application.

#include <cstdint>

namespace RakNet
{
enum DefaultMessageIDTypes : uint8_t
{
    // Another peer pinged this one without a connection (the 64-bit time of
    // its clock follows).
    ID_UNCONNECTED_PING = 1,
    // A call by name (NetRemoteCall.h): hand it to HandleRPCPacket.
    ID_RPC = 11,
    // This peer's connection to another was accepted.
    ID_CONNECTION_REQUEST_ACCEPTED = 14,
    // A connection attempt of this peer failed (no answer, or refused
    // before the handshake finished).
    ID_CONNECTION_ATTEMPT_FAILED = 15,
    // The other side already has a connection with this peer's GUID.
    ID_ALREADY_CONNECTED = 16,
    // Another peer connected to this one.
    ID_NEW_INCOMING_CONNECTION = 17,
    // The other side has no free incoming slot.
    ID_NO_FREE_INCOMING_CONNECTIONS = 18,
    // A connected peer closed the connection.
    ID_DISCONNECTION_NOTIFICATION = 19,
    // A connected peer stopped answering for its timeout.
    ID_CONNECTION_LOST = 20,
    // The two sides speak different handshake protocols.
    ID_RSA_PUBLIC_KEY_MISMATCH = 21,
    // The other side bans this peer's address.
    ID_CONNECTION_BANNED = 22,
    // The password this peer answered with is not the other side's.
    ID_INVALID_PASSWORD = 23,
    // A datagram from a connected peer failed its checksum.
    ID_MODIFIED_PACKET = 26,
    // A 64-bit millisecond time follows, then the real identifier.
    ID_TIMESTAMP = 27,
    // The answer to Ping (the 64-bit time of the ping follows).
    ID_PONG = 28,

    // The kit's NAT punch-through traffic (NatPunchthroughClient and the
    // facilitator, NatPunchthroughServer).
    ID_NAT_PUNCHTHROUGH_REQUEST = 60,
    ID_NAT_CONNECT_AT_TIME = 61,
    ID_NAT_PUNCH_ARRIVED = 63,

    // The facilitator does not know the target GUID (the GUID follows).
    ID_NAT_TARGET_NOT_CONNECTED = 69,
    // The target left the facilitator during the attempt (the GUID follows).
    ID_NAT_CONNECTION_TO_TARGET_LOST = 71,
    // No punch arrived in time; one bit follows, 1 when this peer asked.
    ID_NAT_PUNCHTHROUGH_FAILED = 73,
    // A path is open to the packet's address; byte 1 is 1 when this peer
    // asked, 0 when the other did.
    ID_NAT_PUNCHTHROUGH_SUCCEEDED = 74,

    // The master server's database (written and read by
    // NetLightweightDatabase.h; the kit passes them through).
    ID_DATABASE_QUERY_REQUEST = 75,
    ID_DATABASE_UPDATE_ROW = 76,
    ID_DATABASE_REMOVE_ROW = 77,
    ID_DATABASE_QUERY_REPLY = 78,
    ID_DATABASE_UNKNOWN_TABLE = 79,
    ID_DATABASE_INCORRECT_PASSWORD = 80,

    // The kit's NAT-type detection traffic (NatTypeDetectionClient and the
    // tester's NatTypeDetectionServer).
    ID_NAT_TYPE_DETECTION_REQUEST = 100,
    ID_NAT_TYPE_PROBE_ARRIVED = 101,
    ID_NAT_TYPE_PROBES_SENT = 102,

    // The NAT type found by DetectNATType in byte 1 (NATTypeDetectionResult).
    ID_NAT_TYPE_DETECTION_RESULT = 108,

    // The first identifier of the engine's own messages.
    ID_USER_PACKET_ENUM = 127,

    // The connection tester's request and its public-address answer.
    ID_CONNECTION_TESTER_REQUEST = 253,
    ID_CONNECTION_TESTER_PUBLIC_ADDRESS = 254
};

// Whether an identifier is the kit's own plugin traffic.
inline bool IsKitInternalIdentifier(uint8_t id)
{
    return (id >= 60 && id <= 68) || (id >= 100 && id <= 107);
}
}  // namespace RakNet
