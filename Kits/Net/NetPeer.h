#pragma once

// RakPeerInterface: one network endpoint of the kit. GetInstance makes the
// ENet peer (NetPeerENet.cpp); tests may derive their own (a peer that only
// records sends, for example): the calls by name and the plugin list are
// the base class's and work over any Send.
//
// The ENet peer owns one ENet host and one service thread ("NetPeerService")
// that sleeps the thread-sleep time between rounds (waking early when a
// datagram arrives or a send is queued). ENet is only touched under the
// peer's lock; arrivals are queued for the thread that calls Receive.
//
// Connections are made by a handshake of our own over ENet: the server
// sends a random nonce, the client answers with its GUID, the protocol
// number and the HMAC-SHA256 of the nonce under the password (OpenSSL),
// which the server compares in constant time. The password never travels.
// Refusals send 16, 18, 21, 22 or 23 and then disconnect; one ENet slot
// beyond the maximum is kept so that a full server can still say 18.
// Pings and the NAT clients' punches and probes are raw datagrams beside
// ENet's, recognised by their magic prefix in ENet's intercept callback.
//
// Every call is made from one thread (the engine's main thread), except
// that the service thread runs on its own.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/NetTypes.h"

namespace RakNet
{
class PluginInterface2;
class RakPeerInterface;

// A local socket to bind: a numeric address (empty for any) and a port (0
// for an ephemeral one).
struct SocketDescriptor
{
    SocketDescriptor() : port(0) { hostAddress[0] = 0; }
    SocketDescriptor(uint16_t hostPort, const char* address);
    uint16_t port;
    char hostAddress[32];
};

enum StartupResult
{
    RAKNET_STARTED,
    RAKNET_ALREADY_STARTED,
    INVALID_SOCKET_DESCRIPTORS,
    INVALID_MAX_CONNECTIONS,
    SOCKET_FAILED_TO_BIND,
    FAILED_TO_CREATE_NETWORK_THREAD
};

enum ConnectionAttemptResult
{
    CONNECTION_ATTEMPT_STARTED,
    INVALID_PARAMETER,
    CANNOT_RESOLVE_DOMAIN_NAME,
    ALREADY_CONNECTED_TO_ENDPOINT,
    CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS,
    NO_FREE_CONNECTION_SLOT,
    NOT_STARTED
};

enum ConnectionState
{
    IS_PENDING,
    IS_CONNECTING,
    IS_CONNECTED,
    IS_DISCONNECTING,
    IS_NOT_CONNECTED
};

// What a call's handler is given.
struct RPCParameters
{
    const char* functionName;
    // The argument bits (numberOfBitsOfData of them, from bit 0).
    const unsigned char* input;
    BitSize_t numberOfBitsOfData;
    SystemAddress sender;
    // The time the sender attached, or 0 when it attached none.
    Time remoteTimestamp;
    bool hasTimestamp;
    RakPeerInterface* recipient;
    // What was given when the handler was registered.
    void* userData;
};
typedef void (*RPCFunction)(RPCParameters* parameters);

class RakPeerInterface
{
public:
    // The ENet peer, not started.
    static RakPeerInterface* GetInstance();
    static void DestroyInstance(RakPeerInterface* peer);

    virtual ~RakPeerInterface();

    // maxConnections counts incoming and outgoing connections; the thread
    // sleeps threadSleepTimer milliseconds between rounds; one descriptor is
    // used (the first); threadPriority -99999 keeps the default.
    virtual StartupResult Startup(unsigned maxConnections, int threadSleepTimer, const SocketDescriptor* descriptors,
                                  unsigned descriptorCount, int threadPriority = -99999) = 0;
    virtual bool IsActive() const = 0;
    // With a block duration, connected peers are told (19) after what was
    // already sent to them, and the peer waits up to that long for them to
    // acknowledge; without, nobody is told (they lose the connection, 20).
    // Packets not yet received are dropped.
    virtual void Shutdown(unsigned blockDuration, unsigned char orderingChannel = 0,
                          PacketPriority disconnectionNotificationPriority = LOW_PRIORITY) = 0;

    // Incoming connections allowed (0 at start: the peer refuses them with 18).
    virtual void SetMaximumIncomingConnections(uint16_t numberAllowed) = 0;
    virtual uint16_t GetMaximumIncomingConnections() const = 0;
    // The password incoming connections must answer for (empty: none). It is
    // kept in memory only.
    virtual void SetIncomingPassword(const char* passwordData, int passwordDataLength) = 0;
    virtual void GetIncomingPassword(char* passwordData, int* passwordDataLength) = 0;
    virtual bool HasIncomingPassword() const = 0;

    // Starts a connection: ENet's connect, retried for attempts times
    // interval milliseconds, then the handshake. 14 arrives on success, 15,
    // 16, 18, 21, 22 or 23 on failure. timeoutMs is the connection's timeout
    // once made (0: 10 seconds).
    virtual ConnectionAttemptResult Connect(const char* host, uint16_t remotePort, const char* passwordData,
                                            int passwordDataLength, unsigned sendConnectionAttemptCount = 12,
                                            unsigned timeBetweenSendConnectionAttemptsMS = 500,
                                            uint32_t timeoutTime = 0) = 0;
    // Closes a connection, telling the other side (19) when asked.
    virtual void CloseConnection(const SystemAddress& target, bool sendDisconnectionNotification,
                                 unsigned char orderingChannel = 0,
                                 PacketPriority disconnectionNotificationPriority = LOW_PRIORITY) = 0;
    virtual ConnectionState GetConnectionState(const SystemAddress& address) = 0;
    bool IsConnected(const SystemAddress& address) { return GetConnectionState(address) == IS_CONNECTED; }
    // Connections made (handshake done), both directions.
    virtual unsigned NumberOfConnections() const = 0;
    virtual unsigned GetMaximumNumberOfPeers() const = 0;
    // The addresses of the connections made; count is the list's room in,
    // the number written out.
    virtual bool GetConnectionList(SystemAddress* remoteSystems, unsigned short* numberOfSystems) const = 0;
    // A connection's timeout (also one still being made).
    virtual void SetTimeoutTime(uint32_t timeMS, const SystemAddress& target) = 0;

    // Sends to one connected address, or with broadcast to every connected
    // address but that one (UNASSIGNED_SYSTEM_ADDRESS: to all). Messages go
    // out on the service thread's next round, packed into as few datagrams
    // as they fit; IMMEDIATE_PRIORITY sends at once. Returns 0
    // when nothing was sent (not connected, too large, bad channel), else a
    // number that grows with every send.
    virtual uint32_t Send(const char* data, int length, PacketPriority priority, PacketReliability reliability,
                          char orderingChannel, const SystemAddress& systemIdentifier, bool broadcast) = 0;
    uint32_t Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                  char orderingChannel, const SystemAddress& systemIdentifier, bool broadcast);

    // The next arrival (after the plugins have seen it), or null.
    virtual Packet* Receive() = 0;
    virtual void DeallocatePacket(Packet* packet) = 0;
    // A packet of this many data bytes, for PushBackPacket.
    Packet* AllocatePacket(unsigned dataSize);
    // Queues a packet made by AllocatePacket for Receive.
    virtual void PushBackPacket(Packet* packet, bool pushAtHead) = 0;

    // An unconnected ping: the peer at the address answers with a pong (28)
    // unless asked to answer only while it accepts connections and it does
    // not. False when the host does not resolve or the peer is not started.
    virtual bool Ping(const char* host, uint16_t remotePort, bool onlyReplyOnAcceptingConnections) = 0;
    // Connected systems' round trips are measured all the time; with the
    // occasional ping on, the peer also pings them every few seconds while
    // nothing else is sent.
    virtual void SetOccasionalPing(bool doPing) = 0;
    // Milliseconds, -1 for an address not connected.
    virtual int GetAveragePing(const SystemAddress& address) = 0;

    // This peer's first local address: the bound address, or with a socket
    // bound to any address the first IPv4 interface address that is not the
    // loopback one (127.0.0.1 when there is none), with the bound port.
    virtual SystemAddress GetInternalID(const SystemAddress& systemAddress = UNASSIGNED_SYSTEM_ADDRESS,
                                        int index = 0) const = 0;
    // This peer's address as the connected target saw it (any target when
    // unassigned); unassigned when no connection told it.
    virtual SystemAddress GetExternalID(const SystemAddress& target) const = 0;
    virtual const RakNetGUID& GetMyGUID() const = 0;
    // The GUID of a connected address (this peer's own for the unassigned
    // address), or UNASSIGNED_RAKNET_GUID.
    virtual RakNetGUID GetGuidFromSystemAddress(const SystemAddress& systemAddress) const = 0;
    virtual SystemAddress GetSystemAddressFromGuid(const RakNetGUID& guid) const = 0;

    // Addresses refused with 22 (a dotted address).
    virtual void AddToBanList(const char* ip) = 0;
    virtual void RemoveFromBanList(const char* ip) = 0;
    virtual bool IsBanned(const char* ip) = 0;

    // A datagram outside the connection protocol (the NAT plugins' punches
    // and probes). False when not started.
    virtual bool SendRawDatagram(const SystemAddress& target, const unsigned char* data, size_t length) = 0;

    // Calls by name (NetPeerRemoteCall.cpp). One handler may serve many names.
    void RegisterAsRemoteProcedureCall(const char* uniqueID, RPCFunction functionPointer, void* userData = nullptr);
    void UnregisterAsRemoteProcedureCall(const char* uniqueID);
    bool IsRemoteProcedureCallRegistered(const char* uniqueID) const;
    // Sends a call: [the prefix's bits] [27 and the timestamp when one is
    // given] 11, the name, the argument bit count and the bits. A call's
    // name is 1 to 255 bytes.
    bool RPC(const char* uniqueID, const BitStream* parameters, PacketPriority priority,
             PacketReliability reliability, char orderingChannel, const SystemAddress& systemIdentifier,
             bool broadcast, const Time* includedTimestamp, const BitStream* prefix = nullptr);
    // Writes a call as RPC sends it (after the prefix) into the stream.
    static bool WriteRPC(BitStream* out, const char* uniqueID, const BitStream* parameters,
                         const Time* includedTimestamp);
    // Runs the handler of an arrived call (a packet starting with 11, or
    // with 27 and a timestamp and 11) for the sender. Null on success, else
    // the reason (malformed call, name not registered).
    const char* HandleRPCPacket(const unsigned char* data, size_t length, const SystemAddress& sender);

    void AttachPlugin(PluginInterface2* plugin);
    void DetachPlugin(PluginInterface2* plugin);

protected:
    RakPeerInterface() = default;
    // For Receive: every plugin's Update, then a packet through the plugins;
    // true when the application is to see it.
    void UpdatePlugins();
    bool PassThroughPlugins(Packet* packet);
    void TellPluginsOfShutdown();
    static void FreePacket(Packet* packet);

private:
    struct RemoteCall
    {
        RPCFunction function;
        void* userData;
    };
    std::map<std::string, RemoteCall> m_Calls;
    std::vector<PluginInterface2*> m_Plugins;
    std::string m_CallError;
};
}  // namespace RakNet
