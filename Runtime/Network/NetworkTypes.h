#pragma once

// What the multiplayer layer's parts share: player indices, the connected
// player record, the manager's own message identifiers, the information a
// message carries to scripts, and NetworkViewLink, what the manager asks of
// a network view.

#include <cstdint>
#include <string>

#include "Kits/Net/NetTypes.h"
#include "Runtime/Network/NetworkViewID.h"

namespace RakNet
{
class BitStream;
}
class GameObject;

// A player index. On a client the server's entry carries the index the
// server sent; -1 is none; -2 stands for the relay proxy on a server that
// uses one.
typedef int32_t NetworkPlayer;
const NetworkPlayer kNoPlayerIndex = -1;
const NetworkPlayer kProxyPlayerIndex = -2;

enum PeerRole : int32_t
{
    kDisconnected = 0,
    kServer = 1,
    kClient = 2
};

// The manager's own messages (after the kit's identifier byte; integers in
// network byte order).
enum NetworkManagerMessage : uint8_t
{
    kStateUpdateMessage = 127,
    kInitialStateMessage = 128,
    // int32 version 1, int32 server index, int32 client index, int32 batch
    // size, int32 batch count n, n int32 batch numbers.
    kClientInitMessage = 129,
    // int32 player, view ID, int32 group mask.
    kRemoveRPCsMessage = 130,
    // int32 version 1.
    kRequestClientInitMessage = 131,
    kProxyClientInitMessage = 132,
    kProxyStateUpdateMessage = 133,
    kRelayHeaderMessage = 134,
    kRelayedMessage = 135,
    kProxyServerInitMessage = 136
};

const int32_t kNetworkProtocolVersion = 1;

// One connected peer (on a client: the server).
struct ConnectedPlayer
{
    NetworkPlayer playerIndex = kNoPlayerIndex;
    int32_t scopeIndex = 0;
    RakNet::SystemAddress address;
    uint32_t receiveGroupMask = 0xFFFFFFFFu;
    uint32_t sendGroupMask = 0xFFFFFFFFu;
    bool disconnected = false;
    bool relayed = false;
    std::string guid;
};

// What scripts learn of an arriving message.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    NetworkPlayer sender = kNoPlayerIndex;
    NetworkViewID viewID;
};

// A group's bit in a group mask: the low five bits of the group.
inline uint32_t GroupBit(int32_t group)
{
    return 1u << (static_cast<uint32_t>(group) & 31u);
}

// What the manager asks of a network view; NetworkView implements it.
class NetworkViewLink
{
public:
    virtual ~NetworkViewLink() {}
    virtual NetworkViewID GetViewID() const = 0;
    virtual int32_t GetGroup() const = 0;
    // The peer that owns the view; unassigned (all zero) until an ID is set.
    virtual RakNet::SystemAddress GetOwnerAddress() const = 0;
    // Sends the view's state to the target (not broadcast) or to every
    // player but it (broadcast).
    virtual void SendState(const RakNet::SystemAddress& target, bool broadcast) = 0;
    virtual void SendStateToOthers() = 0;
    // Reads a state message, positioned after its view ID.
    virtual void ReceiveState(RakNet::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID) = 0;
    virtual void SetScope(int32_t scopeIndex, bool inScope) = 0;
    virtual void SetInitialStateSent(int32_t scopeIndex, bool sent) = 0;
    // The network went down: forgets what was sent and the owner.
    virtual void ClearNetworkState() = 0;
    // The game object the view is on (log context, destruction); may be null.
    virtual GameObject* GetViewGameObject() const = 0;
};
