// The manager's side of the relay proxy, which forwards traffic between a
// server and clients that cannot reach each other. A server connects to
// the proxy and asks for a relay port (136); a client connects to the proxy
// and names its server (132). The proxy hands the server what a client
// sends behind a header naming the client (135), and the server sends to
// such a client through the proxy behind the relay header (134). Addresses
// in these headers travel as the complement of the IPv4 address in network
// order, then the port.
//
// Only packets from the proxy's own address are taken as the proxy's: any
// other sender of 135 or 136 could make up players or ports.

#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/NetPeer.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Network/NetworkLocalAddress.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkManager.h"

namespace
{
// Goes out as a 32-bit integer straight after the identifier in both requests to the proxy, the
// server's and the client's.
const int32_t kProxyProtocolVersion = 1;
// The relay header: the identifier, four address bytes and the port.
const size_t kRelayHeaderBytes = 7;
}  // namespace

// Appends only the address and port, six bytes; the caller writes the identifier first, which
// makes up the seven of kRelayHeaderBytes.
void NetworkManager::WriteRelayHeader(RakNet::BitStream& out, const RakNet::SystemAddress& address)
{
    out.Write(static_cast<uint32_t>(~ntohl(address.binaryAddress)));
    out.Write(static_cast<uint16_t>(address.port));
}

// Expects the stream to stand just past the identifier. When the stream is too short it returns
// false and leaves the caller's address untouched.
bool NetworkManager::ReadRelayHeader(RakNet::BitStream& in, RakNet::SystemAddress& address)
{
    uint32_t inverted = 0;
    uint16_t port = 0;
    if (!in.Read(inverted) || !in.Read(port))
        return false;
    // Undoes WriteRelayHeader step by step: 0xF5FFFFFE complements back to 0x0A000001, and htonl
    // restores the network order that SystemAddress stores.
    address = RakNet::SystemAddress(htonl(~inverted), port);
    return true;
}

// Answers false both for a player connected directly and for an address no player has. A caller
// that must tell these apart also asks GetConnectedPlayer, as the relayed initialisation request
// does.
bool NetworkManager::IsRelayedPlayer(const RakNet::SystemAddress& address) const
{
    for (const ConnectedPlayer& player : m_Players)
        if (player.address == address)
            return player.relayed;
    return false;
}

// Lets callers address a player the same way whichever route is in use. A relayed player is
// reached by wrapping the message and sending it to the proxy; the result then speaks for the hop
// to the proxy, not for arrival at the player.
bool NetworkManager::SendToPlayerAddress(const RakNet::BitStream& stream, const RakNet::SystemAddress& address,
                                         RakNet::PacketReliability reliability)
{
    if (!IsRelayedPlayer(address))
        return m_Peer->Send(&stream, RakNet::HIGH_PRIORITY, reliability, 0, address, false) != 0;
    RakNet::BitStream relayed;
    relayed.Write(static_cast<uint8_t>(kRelayHeaderMessage));
    WriteRelayHeader(relayed, address);
    // The payload is copied by its bit count, since a stream may end inside a byte. The false says
    // that the bits of a partial last byte sit at its high end, as a BitStream stores them; with
    // true, a 13-bit message would have its last five bits taken from the wrong end.
    relayed.WriteBits(stream.GetData(), stream.GetNumberOfBitsUsed(), false);
    return m_Peer->Send(&relayed, RakNet::HIGH_PRIORITY, reliability, 0, m_ProxyAddress, false) != 0;
}

// Counterpart of SendToPlayerAddress for remote calls. The kit builds the RPC packet itself, so
// the relay header can't be wrapped around a finished stream and is handed over as a prefix
// instead.
bool NetworkManager::SendRPCToPlayerAddress(const char* name, const RakNet::BitStream* arguments,
                                            RakNet::PacketPriority priority, const RakNet::SystemAddress& address,
                                            const RakNet::Time* timestamp)
{
    if (!IsRelayedPlayer(address))
        return m_Peer->RPC(name, arguments, priority, RakNet::RELIABLE_ORDERED, 0, address, false, timestamp);
    RakNet::BitStream prefix;
    prefix.Write(static_cast<uint8_t>(kRelayHeaderMessage));
    WriteRelayHeader(prefix, address);
    return m_Peer->RPC(name, arguments, priority, RakNet::RELIABLE_ORDERED, 0, m_ProxyAddress, false, timestamp,
                       &prefix);
}

// Only starts the attempt. The proxy's acceptance arrives later as a packet, and HandleProxyPacket
// then sends the request that fits this peer's role.
bool NetworkManager::ConnectToProxy()
{
    // A zero IPv4 address means not resolved yet: ResetServices leaves zero with a port. Once
    // resolved, the address is reused and the lookup is skipped on later calls.
    if (m_ProxyAddress.binaryAddress == 0 &&
        !ResolveServiceAddress(m_ProxyAddress, GetProxyHostName(),
                               "Cannot resolve proxy address, make sure you are connected to the internet before "
                               "connecting to a server."))
    {
        FailedToConnect(-2, "Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString());
        return false;
    }
    const std::string host = m_ProxyAddress.AddressText();
    if (m_Peer->Connect(host.c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                        static_cast<int>(m_ProxyPassword.size()), 12, 500) != RakNet::CONNECTION_ATTEMPT_STARTED)
    {
        FailedToConnect(-2, "Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString());
        return false;
    }
    return true;
}

// Sent once the proxy has accepted the connection. m_ServerAddress must already hold the wanted
// server, because it is the only thing here that tells the proxy where to relay.
void NetworkManager::SendProxyClientInit()
{
    RakNet::BitStream init;
    init.Write(static_cast<uint8_t>(kProxyClientInitMessage));
    init.Write(kProxyProtocolVersion);
    WriteRelayHeader(init, m_ServerAddress);
    // No password travels to the proxy: a server's password is only
    // answered in the kit's handshake.
    init.Write0();
    // The zero bit before this and the flag itself take one bit each, so the protocol version that
    // follows starts at bit 90 (8 + 32 + 48 + 2) and not on a byte boundary. A reader has to take
    // the fields in this order, bit by bit.
    init.Write(m_NatClientAttached);
    init.Write(kNetworkProtocolVersion);
    if (!SendToAddress(init, m_ProxyAddress))
        NetworkError("Failed to send client init to server.");
    NetworkInfo("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
}

// Returns true when the packet is dealt with and false when the caller should go on handling it,
// which covers packets from other senders as well as identifiers not listed here.
bool NetworkManager::HandleProxyPacket(RakNet::Packet* packet, uint8_t id)
{
    const RakNet::SystemAddress& sender = packet->systemAddress;
    // The whole address is compared, port included, so another program on the proxy's host doesn't
    // match. An unresolved proxy address matches nobody.
    if (!m_UseProxy || m_ProxyAddress.binaryAddress == 0 || sender != m_ProxyAddress)
        return false;
    switch (id)
    {
        case RakNet::ID_CONNECTION_REQUEST_ACCEPTED:
            // A server sends just its protocol version and waits for a relay port, which
            // HandleProxyServerInit receives. A client has to name its server as well.
            if (m_PeerType == kServer)
            {
                RakNet::BitStream init;
                init.Write(static_cast<uint8_t>(kProxyServerInitMessage));
                init.Write(kProxyProtocolVersion);
                if (!SendToAddress(init, m_ProxyAddress))
                    NetworkError("Failed to send server init to proxy server.");
                NetworkInfo("Sending init req. to proxy server at %s", m_ProxyAddress.ToString().c_str());
            }
            else
                SendProxyClientInit();
            return true;
        case RakNet::ID_DISCONNECTION_NOTIFICATION:
        case RakNet::ID_CONNECTION_LOST:
            NetworkLog("Lost connection to proxy server at %s", sender.ToString().c_str());
            if (m_PeerType == kServer)
            {
                // The relayed players went with it.
                std::vector<RakNet::SystemAddress> relayed;
                // Addresses are gathered first so that RemovePlayer is never called while a loop
                // is walking m_Players. Players connected directly stay.
                for (const ConnectedPlayer& player : m_Players)
                    if (player.relayed)
                        relayed.push_back(player.address);
                for (const RakNet::SystemAddress& address : relayed)
                    RemovePlayer(address);
                return true;
            }
            // A client lost its server with the proxy.
            return false;
        default:
            return false;
    }
}

// Receives the proxy's answer to the server's request. Whether or not a port was granted,
// kOnServerInitialized is sent, and its value tells the outcome.
void NetworkManager::HandleProxyServerInit(RakNet::Packet* packet)
{
    if (!m_UseProxy || m_PeerType != kServer || packet->systemAddress != m_ProxyAddress)
    {
        NetworkError("Ignored a proxy initialisation from %s, which is not the proxy server",
                     packet->systemAddress.ToString().c_str());
        return;
    }
    RakNet::BitStream in(packet->data, packet->length, false);
    in.IgnoreBits(8);
    int32_t version = 0;
    uint16_t port = 0;
    // The version is read to reach the port behind it and is then only logged; it doesn't
    // influence what follows.
    if (!in.Read(version) || !in.Read(port))
    {
        NetworkError("Received a malformed proxy initialisation from %s", packet->systemAddress.ToString().c_str());
        return;
    }
    NetworkLog("Proxy version %d", version);
    // Port zero is the proxy's way of saying that it had none to give. m_RelayPort then keeps its
    // former value.
    if (port != 0)
    {
        m_RelayPort = port;
        NetworkLog("Successfully initialized relay service from proxy server. Using port %u.",
                   static_cast<unsigned>(port));
        // The value -2 reports a server with a relay port, while -1 below reports that the relay
        // could not be set up.
        SendNetworkMessage(kOnServerInitialized, -2);
    }
    else
    {
        NetworkLog("Failed to initialize relay service from proxy server. No available ports reported.");
        SendNetworkMessage(kOnServerInitialized, -1);
    }
}

// Unwraps what the proxy forwards for a client and dispatches it under that client's address.
// Except for an initialisation request, the address in the header must belong to a player already
// registered as relayed.
void NetworkManager::HandleRelayedMessage(RakNet::Packet* packet)
{
    if (!m_UseProxy || m_PeerType != kServer || packet->systemAddress != m_ProxyAddress)
    {
        NetworkError("Ignored a relayed message from %s, which is not the proxy server",
                     packet->systemAddress.ToString().c_str());
        return;
    }
    RakNet::BitStream in(packet->data, packet->length, false);
    in.IgnoreBits(8);
    RakNet::SystemAddress relayed;
    // A packet of exactly seven bytes is all header and has no inner identifier, so it is refused
    // too. From eight bytes on, inner[0] can be read.
    if (!ReadRelayHeader(in, relayed) || packet->length <= kRelayHeaderBytes)
    {
        NetworkError("Received a malformed relayed message from %s", packet->systemAddress.ToString().c_str());
        return;
    }
    // Points into the packet's own data, so inner is valid only as long as the packet is.
    const unsigned char* inner = packet->data + kRelayHeaderBytes;
    const size_t innerLength = packet->length - kRelayHeaderBytes;
    uint8_t id = inner[0];
    // A timestamped message holds its real identifier at index 9, behind the timestamp identifier
    // and eight bytes of time. With fewer than ten inner bytes the identifier stays ID_TIMESTAMP
    // and ends in the default case.
    if (id == RakNet::ID_TIMESTAMP)
        id = innerLength > 9 ? inner[9] : static_cast<uint8_t>(RakNet::ID_TIMESTAMP);
    switch (id)
    {
        case RakNet::ID_RPC:
            // The proxy may not speak for a player who is connected directly: such an address is
            // found among the players but isn't marked as relayed.
            if (GetConnectedPlayer(relayed) == nullptr || !IsRelayedPlayer(relayed))
            {
                NetworkError("Error receiving proxy RPC: %s is not a proxied client",
                             relayed.ToString().c_str());
                return;
            }
            // The client's address is passed in place of the packet's sender, which is the proxy;
            // otherwise the call would be credited to the proxy. A null result means success.
            if (const char* error = m_Peer->HandleRPCPacket(inner, innerLength, relayed))
                NetworkError("Error receiving proxy RPC: %s", error);
            return;
        case RakNet::ID_DISCONNECTION_NOTIFICATION:
            if (!IsRelayedPlayer(relayed))
            {
                NetworkError("Ignored the disconnection of %s, which is not a proxied client",
                             relayed.ToString().c_str());
                return;
            }
            // Logged before the removal, while the player's index can still be looked up.
            NetworkEngineLog(nullptr, "A proxied client has disconnected from this server. Player ID %d, IP %s",
                             GetPlayerIndex(relayed), relayed.ToString().c_str());
            RemovePlayer(relayed);
            return;
        case kStateUpdateMessage:
        case kInitialStateMessage:
            NetworkLog("State update from client %s, through proxy", relayed.ToString().c_str());
            if (!IsRelayedPlayer(relayed))
            {
                NetworkError("Ignored a relayed state update from %s, which is not a proxied client",
                             relayed.ToString().c_str());
                return;
            }
            HandleStateMessage(inner, innerLength, relayed);
            return;
        case kRequestClientInitMessage:
        {
            // The stream is passed on to RegisterNewPlayer positioned after the version, so what
            // is read here fixes where that method starts reading.
            RakNet::BitStream request(inner, innerLength, false);
            request.IgnoreBits(8);
            int32_t proxyVersion = 0;
            if (!request.Read(proxyVersion))
            {
                NetworkError("Received a malformed relayed initialisation request for %s", relayed.ToString().c_str());
                return;
            }
            NetworkLog("Proxy version %d", proxyVersion);
            // An unknown address passes, and so does one already relayed, which lets a client
            // repeat its request. Only a player connected directly is refused, as its route must
            // not be switched from here.
            if (GetConnectedPlayer(relayed) != nullptr && !IsRelayedPlayer(relayed))
            {
                NetworkError("Ignored a relayed initialisation request for %s, which is connected directly",
                             relayed.ToString().c_str());
                return;
            }
            RegisterNewPlayer(request, relayed, true);
            return;
        }
        default:
            NetworkError("Unhandled relayed message %d from %s", id, relayed.ToString().c_str());
            return;
    }
}
