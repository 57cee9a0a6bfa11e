/*
 * Runs peer-to-peer messaging over one ENet host, a service thread and a queue of received
 * packets. Incoming datagrams meet the intercept before ENet parses them; what ENet then reports
 * as events is split into control messages, which drive a link's handshake, and user messages.
 * Arrivals are queued as Packet objects for Receive. Host and link state is shared under
 * m_HostMutex, while the queue has a lock of its own.
 */
#pragma once

// The ENet peer behind RakPeerInterface::GetInstance (see NetPeer.h for
// what it does). Kit-internal: the engine sees only RakPeerInterface.

#include <enet/enet.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "Kits/Net/NetPeer.h"
#include "Runtime/Core/Threads/Thread.h"

namespace RakNet
{
class RakPeerENet : public RakPeerInterface
{
public:
    RakPeerENet();
    ~RakPeerENet() override;

    StartupResult Startup(unsigned maxConnections, int threadSleepTimer, const SocketDescriptor* descriptors,
                          unsigned descriptorCount, int threadPriority) override;
    bool IsActive() const override;
    void Shutdown(unsigned blockDuration, unsigned char orderingChannel, PacketPriority priority) override;
    void SetMaximumIncomingConnections(uint16_t numberAllowed) override;
    uint16_t GetMaximumIncomingConnections() const override;
    void SetIncomingPassword(const char* passwordData, int passwordDataLength) override;
    void GetIncomingPassword(char* passwordData, int* passwordDataLength) override;
    bool HasIncomingPassword() const override;
    ConnectionAttemptResult Connect(const char* host, uint16_t remotePort, const char* passwordData,
                                    int passwordDataLength, unsigned attempts, unsigned intervalMs,
                                    uint32_t timeoutTime) override;
    void CloseConnection(const SystemAddress& target, bool notify, unsigned char orderingChannel,
                         PacketPriority priority) override;
    ConnectionState GetConnectionState(const SystemAddress& address) override;
    unsigned NumberOfConnections() const override;
    unsigned GetMaximumNumberOfPeers() const override;
    bool GetConnectionList(SystemAddress* remoteSystems, unsigned short* numberOfSystems) const override;
    void SetTimeoutTime(uint32_t timeMS, const SystemAddress& target) override;
    using RakPeerInterface::Send;
    // Declaring this overload hides the base class's other Send overloads, so the
    // using-declaration above has to stay for callers that hold this type.
    uint32_t Send(const char* data, int length, PacketPriority priority, PacketReliability reliability,
                  char orderingChannel, const SystemAddress& systemIdentifier, bool broadcast) override;
    Packet* Receive() override;
    void DeallocatePacket(Packet* packet) override;
    void PushBackPacket(Packet* packet, bool pushAtHead) override;
    bool Ping(const char* host, uint16_t remotePort, bool onlyReplyOnAcceptingConnections) override;
    void SetOccasionalPing(bool doPing) override;
    int GetAveragePing(const SystemAddress& address) override;
    SystemAddress GetInternalID(const SystemAddress& systemAddress, int index) const override;
    SystemAddress GetExternalID(const SystemAddress& target) const override;
    // Returns a reference without locking, so m_Guid must not change while other threads can call
    // this.
    const RakNetGUID& GetMyGUID() const override { return m_Guid; }
    RakNetGUID GetGuidFromSystemAddress(const SystemAddress& systemAddress) const override;
    SystemAddress GetSystemAddressFromGuid(const RakNetGUID& guid) const override;
    void AddToBanList(const char* ip) override;
    void RemoveFromBanList(const char* ip) override;
    bool IsBanned(const char* ip) override;
    bool SendRawDatagram(const SystemAddress& target, const unsigned char* data, size_t length) override;

    // Tests: sends one message whose datagrams carry a wrong checksum (and
    // so does everything else that goes out with it).
    bool SendCorruptedForTests(const char* data, int length, const SystemAddress& target);

private:
    enum class LinkState
    {
        kConnecting,
        kAwaitingAccept,
        kAwaitingHello,
        kEstablished,
        kRefused,
        kClosing
    };
    // Handshake and timing state for one remote. The class keeps no container of links:
    // DestroyLink gets just the ENetPeer, so a link is found through its peer. ENet reuses peer
    // slots, and a link left behind would pass for the next remote's.
    struct Link
    {
        bool outgoing = false;
        LinkState state = LinkState::kConnecting;
        std::string password;
        unsigned char nonce[32] = {};
        RakNetGUID remoteGuid;
        SystemAddress externalAddress;
        Time handshakeDeadline = 0;
        uint32_t timeoutMs = 0;
        Time lastTimePing = 0;
        int64_t clockOffset = 0;
        // Tells an unmeasured offset from a measured one of 0, which is a valid result when both
        // clocks agree.
        bool hasClockOffset = false;
    };

    static void* ServiceEntry(void* self);
    static int ENET_CALLBACK InterceptCallback(ENetHost* host, ENetEvent* event);
    // ENet passes neither the host nor a user pointer here, and calls it both when sending and
    // when checking arrivals. The arguments can't tell the two apart; m_VerifyingIncoming does.
    static enet_uint32 ENET_CALLBACK ChecksumCallback(const ENetBuffer* buffers, size_t bufferCount);

    // All below run with m_HostMutex held.
    void ServiceRound();
    // ENet hands over event.packet with a receive event, and it must be destroyed exactly once
    // after its bytes are used. The message handlers get a bare pointer and length, so they can't
    // free it.
    void HandleEvent(const ENetEvent& event);
    void HandleControl(ENetPeer* peer, Link* link, const unsigned char* data, size_t length);
    void HandleUserMessage(ENetPeer* peer, Link* link, const unsigned char* data, size_t length);
    // ENet reads the callback's result as 1 for a datagram already consumed, 0 to carry on parsing
    // it and -1 for an error.
    int Intercept(const ENetAddress& from, const unsigned char* data, size_t length);
    void HandleRaw(const SystemAddress& from, const unsigned char* data, size_t length);
    bool VerifyChecksum(const ENetAddress& from, const unsigned char* data, size_t length, ENetPeer** peerOut);
    void SendControl(ENetPeer* peer, const unsigned char* data, size_t length);
    void Refuse(ENetPeer* peer, Link* link, uint8_t code);
    void Establish(ENetPeer* peer, Link* link);
    // The output has no length parameter, so the caller must supply a buffer of the full answer
    // size. Both ends need the same password, nonce and client GUID to arrive at equal answers.
    void ComputeAnswer(const std::string& password, const unsigned char* nonce, uint64_t clientGuid,
                       unsigned char* out) const;
    void CheckDeadlinesAndPings();
    ENetPeer* FindPeer(const SystemAddress& address) const;
    // ENet keeps the host in network byte order but the port in host order, so the two fields
    // can't be converted alike.
    SystemAddress AddressOf(const ENetPeer* peer) const;
    // The flags narrow the count together. With three links, two of them established and one of
    // those incoming, (false, false) gives 3, (true, false) gives 2 and (true, true) gives 1.
    unsigned CountLinks(bool establishedOnly, bool incomingOnly) const;
    void ApplyTimeout(ENetPeer* peer, uint32_t timeoutMs);
    void DestroyLink(ENetPeer* peer);
    void SendRawLocked(const ENetAddress& to, const unsigned char* data, size_t length);
    void Wake();

    // Queues an arrival for Receive.
    void QueuePacket(const unsigned char* data, size_t length, const SystemAddress& from, const RakNetGUID& guid);
    void ClearQueue();

    RakNetGUID m_Guid;

    // Mutable so that const getters can lock it. It isn't recursive: a helper that runs under it
    // must not call a public method that locks it again.
    mutable std::mutex m_HostMutex;
    ENetHost* m_Host = nullptr;
    std::atomic<bool> m_Active{false};
    bool m_ShuttingDown = false;
    unsigned m_MaxConnections = 0;
    uint16_t m_MaxIncoming = 0;
    int m_ThreadSleepMs = 10;
    std::string m_IncomingPassword;
    // Entries carry no port, and adding the same address twice leaves one entry, so a single
    // removal lifts the ban.
    std::set<uint32_t> m_Banned;
    uint32_t m_DefaultTimeoutMs = 10000;
    bool m_OccasionalPing = false;
    uint32_t m_SendNumber = 0;
    SystemAddress m_InternalAddress;
    std::map<SystemAddress, Time> m_PingedAddresses;
    bool m_CorruptChecksums = false;
    // Set by the intercept when ENet is about to verify a datagram's
    // checksum: that call of the checksum callback is not a send.
    bool m_VerifyingIncoming = false;

    // -1 stands for no descriptor, since 0 is a valid one.
    int m_WakeFd = -1;
    std::atomic<bool> m_WakePending{false};
    // Members declared after this one are destroyed before it, the queue and its mutex included.
    // The thread must therefore have ended before member destruction starts.
    Thread m_Thread;

    std::mutex m_QueueMutex;
    // Holds raw pointers: erasing an element frees nothing, so each packet must be handed out or
    // released explicitly.
    std::deque<Packet*> m_Queue;
    // Has to change together with m_Queue under the same lock, or the total drifts from the
    // contents.
    size_t m_QueuedBytes = 0;
};
}  // namespace RakNet
