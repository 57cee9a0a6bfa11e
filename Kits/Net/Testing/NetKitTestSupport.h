/*
 * Runs peers inside a test and collects what reaches them, either over loopback or through a peer
 * that merely records calls. For real peers, StartPeer makes them, a Pump drains them into logs of
 * copied arrivals, and ConnectPair joins two of them by waiting on those logs. RecordingPeer
 * implements the same interface without sockets: the test queues packets and fills in connections,
 * then inspects the public records. The pump does not own its peers, so a peer must be removed
 * from it before being destroyed if the pump is used again.
 */
#pragma once

// Test support for the network kit: peers started on 127.0.0.1 with an
// ephemeral port, a pump that receives from every peer of a test into a log
// per peer, so that a test can wait (with a deadline) for one arrival at one
// peer while the others keep being served, and a recording peer that sends
// nowhere (what it was asked to send is kept) and hands out the packets a
// test queues.

#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <vector>
#include <algorithm>

#include "Kits/Net/NetPeer.h"

namespace netkittest
{
// Peers come from GetInstance and must go back through DestroyInstance, so the default delete of
// unique_ptr would be wrong.
struct PeerDeleter
{
    void operator()(RakNet::RakPeerInterface* peer) const { RakNet::RakPeerInterface::DestroyInstance(peer); }
};
typedef std::unique_ptr<RakNet::RakPeerInterface, PeerDeleter> PeerPtr;

// A started peer bound to 127.0.0.1 (or the given loopback address) on an
// ephemeral port; null when it could not start.
inline PeerPtr StartPeer(unsigned maxConnections, uint16_t maxIncoming, const char* address = "127.0.0.1",
                         int threadSleepMs = 5)
{
    PeerPtr peer(RakNet::RakPeerInterface::GetInstance());
    // Port 0 lets the system pick a free port, so tests running side by side do not collide;
    // PortOf tells which one it was.
    RakNet::SocketDescriptor descriptor(0, address);
    // On failure the local pointer destroys the peer as the function returns, so nothing is left
    // for the caller to release.
    if (peer->Startup(maxConnections, threadSleepMs, &descriptor, 1) != RakNet::RAKNET_STARTED)
        return PeerPtr();
    peer->SetMaximumIncomingConnections(maxIncoming);
    return peer;
}

inline uint16_t PortOf(RakNet::RakPeerInterface* peer)
{
    // The port is in host byte order, ready to be passed to Connect.
    return peer->GetInternalID().port;
}

inline RakNet::SystemAddress AddressOf(RakNet::RakPeerInterface* peer)
{
    return peer->GetInternalID();
}

// Holds copies of the packet's content, so it stays valid after the packet has been given back to
// its peer.
struct Arrival
{
    std::vector<uint8_t> data;
    RakNet::SystemAddress from;
    RakNet::RakNetGUID guid;

    // An empty message counts as identifier 0, so a search for 0 finds it too.
    uint8_t Id() const { return data.empty() ? 0 : data[0]; }
};

// Its containers have no lock, so a pump belongs to one thread at a time. Arrivals stay in the
// log, in the order received, until WaitFor or Take removes them or their peer is removed.
class Pump
{
public:
    explicit Pump(std::initializer_list<RakNet::RakPeerInterface*> peers) : m_Peers(peers) {}
    void Add(RakNet::RakPeerInterface* peer) { m_Peers.push_back(peer); }
    // Before the peer is freed: the pump no longer reads it, and forgets what
    // it had received.
    void Remove(RakNet::RakPeerInterface* peer)
    {
        // Drops all entries for the peer, even if it was added twice.
        m_Peers.erase(std::remove(m_Peers.begin(), m_Peers.end(), peer), m_Peers.end());
        // Logs are keyed by pointer, and a later peer might be allocated at the same address;
        // without this it would inherit the old arrivals.
        m_Logs.erase(peer);
    }

    // Takes everything the peers have now.
    void Drain()
    {
        for (RakNet::RakPeerInterface* peer : m_Peers)
            for (RakNet::Packet* packet = peer->Receive(); packet != nullptr; packet = peer->Receive())
            {
                // The bytes are copied before DeallocatePacket, after which the packet may no
                // longer be read. The log is created at the peer's first arrival.
                m_Logs[peer].push_back({std::vector<uint8_t>(packet->data, packet->data + packet->length),
                                        packet->systemAddress, packet->guid});
                // A packet goes back to the peer that handed it out, not to another one in the
                // list.
                peer->DeallocatePacket(packet);
            }
    }

    // The first arrival at the peer with this identifier (removed from the
    // log), waiting up to the timeout.
    std::optional<Arrival> WaitFor(RakNet::RakPeerInterface* peer, uint8_t id, int timeoutMs = 5000)
    {
        // The steady clock keeps the deadline right when the system's time is changed.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;)
        {
            // Draining and searching come before the deadline test, so a timeout of 0 still makes
            // one full attempt. An arrival logged by an earlier call also satisfies the wait at
            // once.
            Drain();
            std::vector<Arrival>& log = m_Logs[peer];
            for (auto it = log.begin(); it != log.end(); ++it)
                if (it->Id() == id)
                {
                    // Copied out first, because erase destroys the element and invalidates the
                    // iterator. Other arrivals passed over in the search remain for later calls.
                    Arrival found = *it;
                    log.erase(it);
                    return found;
                }
            if (std::chrono::steady_clock::now() >= until)
                return std::nullopt;
            // The short pause leaves processor time for the threads that produce the arrivals.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Serves every peer for a while (to see that something does not arrive).
    void RunFor(int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until)
        {
            Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Catches what came in during the last sleep, and gives one drain even when ms is 0.
        Drain();
    }

    // Every arrival at the peer not yet taken, with this identifier.
    std::vector<Arrival> Take(RakNet::RakPeerInterface* peer, uint8_t id)
    {
        std::vector<Arrival> taken;
        // This does not drain, so it sees what earlier calls have logged. Call Drain or RunFor
        // first to include newer arrivals.
        std::vector<Arrival>& log = m_Logs[peer];
        for (auto it = log.begin(); it != log.end();)
        {
            if (it->Id() == id)
            {
                taken.push_back(*it);
                // erase returns the element after the removed one, so the iterator advances only
                // in the other branch. With identifiers 5, 5, 7 and a request for 5, both are
                // taken and 7 stays.
                it = log.erase(it);
            }
            else
                ++it;
        }
        return taken;
    }

private:
    std::vector<RakNet::RakPeerInterface*> m_Peers;
    std::map<RakNet::RakPeerInterface*, std::vector<Arrival>> m_Logs;
};

// Connects the client to the server and waits for both sides' arrivals.
inline bool ConnectPair(Pump& pump, RakNet::RakPeerInterface* client, RakNet::RakPeerInterface* server,
                        const char* password = nullptr, int timeoutMs = 5000)
{
    // The length excludes the terminator; no password is passed as null with length 0.
    const int length = password != nullptr ? static_cast<int>(std::char_traits<char>::length(password)) : 0;
    // A started attempt is not yet a connection; the two arrivals below show that it was
    // completed.
    if (client->Connect("127.0.0.1", PortOf(server), password, length) != RakNet::CONNECTION_ATTEMPT_STARTED)
        return false;
    // Both peers must be in the pump, or their events are never collected. The waits run one after
    // the other, so a failure can take up to twice the timeout. The server's event may be logged
    // during the first wait and is then found at once. Both events are removed from the logs.
    return pump.WaitFor(client, RakNet::ID_CONNECTION_REQUEST_ACCEPTED, timeoutMs).has_value() &&
           pump.WaitFor(server, RakNet::ID_NEW_INCOMING_CONNECTION, timeoutMs).has_value();
}
// A peer without a network: Startup and Shutdown only change IsActive,
// sends are recorded, Receive hands out the packets queued by the test (after
// the plugins). Connections are the addresses the test declares.
class RecordingPeer : public RakNet::RakPeerInterface
{
public:
    // One accepted call of Send, with its bytes copied so that the caller may reuse its buffer.
    // The target and broadcast flag are kept as given, without working out who would receive the
    // message.
    struct Sent
    {
        std::vector<uint8_t> data;
        RakNet::SystemAddress target;
        bool broadcast;
        RakNet::PacketReliability reliability;
        char channel;
    };

    ~RecordingPeer() override
    {
        // Frees what is still queued. Packets already returned by Receive belong to the caller,
        // who gives them back through DeallocatePacket.
        for (RakNet::Packet* packet : incoming)
            FreePacket(packet);
    }

    // Queues an arrival from the address.
    void Queue(const std::vector<uint8_t>& bytes, const RakNet::SystemAddress& from,
               RakNet::RakNetGUID guid = RakNet::RakNetGUID(7))
    {
        RakNet::Packet* packet = AllocatePacket(static_cast<unsigned>(bytes.size()));
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty())
            std::memcpy(packet->data, bytes.data(), bytes.size());
        packet->systemAddress = from;
        packet->guid = guid;
        // From here the queue owns the packet. Queuing works whether or not the peer is active.
        incoming.push_back(packet);
    }
    // The sends to an address, and forgetting them.
    std::vector<Sent> SentTo(const RakNet::SystemAddress& target) const
    {
        // Returns copies and leaves the record as it is, so a second call finds the same sends
        // again. Addresses compare by IP and port, and systemIndex is ignored.
        std::vector<Sent> found;
        for (const Sent& send : sent)
            if (send.target == target)
                found.push_back(send);
        return found;
    }

    RakNet::StartupResult Startup(unsigned maxConnections, int, const RakNet::SocketDescriptor* descriptors,
                                  unsigned, int) override
    {
        active = true;
        maximum = maxConnections;
        // The port is that of the first descriptor, or 40000 when there is none or it asks for
        // port 0. The descriptor's address is not used.
        internal = RakNet::SystemAddress("127.0.0.1", descriptors != nullptr && descriptors[0].port != 0
                                                          ? descriptors[0].port
                                                          : 40000);
        return RakNet::RAKNET_STARTED;
    }
    bool IsActive() const override { return active; }
    void Shutdown(unsigned, unsigned char, RakNet::PacketPriority) override
    {
        active = false;
        // Connections end with the shutdown, while recorded sends, queued packets and the password
        // remain for the test to inspect.
        connected.clear();
    }
    void SetMaximumIncomingConnections(uint16_t numberAllowed) override { maximumIncoming = numberAllowed; }
    uint16_t GetMaximumIncomingConnections() const override { return maximumIncoming; }
    void SetIncomingPassword(const char* data, int length) override
    {
        // Null data or a length of 0 or less clears the password. The length decides the extent,
        // so zero bytes inside it are kept.
        password.assign(data != nullptr && length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string());
    }
    void GetIncomingPassword(char* data, int* length) override
    {
        *length = static_cast<int>(password.size());
        // With null data this just reports the length. The length is written and not read, so the
        // buffer must already have room for the whole password, and no terminator is added.
        if (data != nullptr)
            std::memcpy(data, password.data(), password.size());
    }
    bool HasIncomingPassword() const override { return !password.empty(); }
    RakNet::ConnectionAttemptResult Connect(const char* host, uint16_t port, const char*, int, unsigned, unsigned,
                                            uint32_t) override
    {
        // The attempt is recorded even when the peer is inactive. No connection or event follows
        // by itself: the test adds to connected and queues the packet it wants. The host should be
        // numeric, as SystemAddress does not resolve names.
        connects.push_back(RakNet::SystemAddress(host, port));
        return active ? RakNet::CONNECTION_ATTEMPT_STARTED : RakNet::NOT_STARTED;
    }
    void CloseConnection(const RakNet::SystemAddress& target, bool, unsigned char, RakNet::PacketPriority) override
    {
        // Recorded even for an address that was not connected. No notification is queued.
        closed.push_back(target);
        connected.erase(std::remove(connected.begin(), connected.end(), target), connected.end());
    }
    RakNet::ConnectionState GetConnectionState(const RakNet::SystemAddress& address) override
    {
        return std::find(connected.begin(), connected.end(), address) != connected.end() ? RakNet::IS_CONNECTED
                                                                                         : RakNet::IS_NOT_CONNECTED;
    }
    unsigned NumberOfConnections() const override { return static_cast<unsigned>(connected.size()); }
    unsigned GetMaximumNumberOfPeers() const override { return maximum; }
    bool GetConnectionList(RakNet::SystemAddress* list, unsigned short* count) const override
    {
        // On entry count is the room in the list, on return the number written. With three
        // connections and room for two, two are copied and count stays 2; a null list gives 0.
        unsigned short written = 0;
        for (const RakNet::SystemAddress& address : connected)
            if (list != nullptr && written < *count)
                list[written++] = address;
        *count = written;
        return true;
    }
    void SetTimeoutTime(uint32_t, const RakNet::SystemAddress&) override {}
    using RakNet::RakPeerInterface::Send;
    // The using declaration above keeps the base class's other Send overloads visible, which this
    // override would otherwise hide.
    uint32_t Send(const char* data, int length, RakNet::PacketPriority, RakNet::PacketReliability reliability,
                  char channel, const RakNet::SystemAddress& target, bool broadcast) override
    {
        // A refused send returns 0 and leaves no record. The target is not checked against the
        // connections.
        if (!active || data == nullptr || length <= 0)
            return 0;
        sent.push_back({std::vector<uint8_t>(data, data + length), target, broadcast, reliability, channel});
        // The number is the record's size after adding, so the first send returns 1. It starts
        // over if a test clears sent.
        return static_cast<uint32_t>(sent.size());
    }
    RakNet::Packet* Receive() override
    {
        // Plugins are updated on each call, even with nothing queued, so a test can drive them by
        // calling Receive.
        UpdatePlugins();
        while (!incoming.empty())
        {
            RakNet::Packet* packet = incoming.front();
            // Taken off the queue before the plugins see it, so a packet they push back is not
            // mixed up with this one. If they do not pass it on, the loop tries the next and does
            // not touch this one again.
            incoming.pop_front();
            if (PassThroughPlugins(packet))
                return packet;
        }
        return nullptr;
    }
    void DeallocatePacket(RakNet::Packet* packet) override { FreePacket(packet); }
    void PushBackPacket(RakNet::Packet* packet, bool pushAtHead) override
    {
        // At the head it is the next packet Receive takes, and it goes through the plugins again.
        // The queue owns it once more.
        if (pushAtHead)
            incoming.push_front(packet);
        else
            incoming.push_back(packet);
    }
    bool Ping(const char* host, uint16_t port, bool) override
    {
        // Recorded even when inactive; the result alone tells whether the peer was started.
        pings.push_back(RakNet::SystemAddress(host, port));
        return active;
    }
    void SetOccasionalPing(bool) override {}
    int GetAveragePing(const RakNet::SystemAddress&) override { return 0; }
    RakNet::SystemAddress GetInternalID(const RakNet::SystemAddress&, int) const override { return internal; }
    RakNet::SystemAddress GetExternalID(const RakNet::SystemAddress&) const override { return internal; }
    const RakNet::RakNetGUID& GetMyGUID() const override { return guid; }
    RakNet::RakNetGUID GetGuidFromSystemAddress(const RakNet::SystemAddress& address) const override
    {
        // The GUID is made from the port, so port 5000 gives GUID 5000 and two addresses with the
        // same port share one. An unassigned address yields the peer's own GUID. Queue's default
        // of 7 does not follow this rule, so pass a GUID there when the two must agree.
        return address.IsUnassigned() ? guid : RakNet::RakNetGUID(address.port);
    }
    RakNet::SystemAddress GetSystemAddressFromGuid(const RakNet::RakNetGUID&) const override
    {
        // There is no way back from GUID to address here; code under test sees each GUID as
        // unknown.
        return RakNet::UNASSIGNED_SYSTEM_ADDRESS;
    }
    void AddToBanList(const char*) override {}
    void RemoveFromBanList(const char*) override {}
    bool IsBanned(const char*) override { return false; }
    // Raw datagrams leave no record, just the active flag as result.
    bool SendRawDatagram(const RakNet::SystemAddress&, const unsigned char*, size_t) override { return active; }

    std::vector<Sent> sent;
    // Owned by the peer until Receive takes them out.
    std::deque<RakNet::Packet*> incoming;
    std::vector<RakNet::SystemAddress> connects;
    std::vector<RakNet::SystemAddress> closed;
    // Filled by the test; the methods here only remove from it.
    std::vector<RakNet::SystemAddress> connected;
    std::vector<RakNet::SystemAddress> pings;
    std::string password;
    // Starts false, so a test must call Startup or set this before sends are accepted.
    bool active = false;
    unsigned maximum = 0;
    uint16_t maximumIncoming = 0;
    RakNet::SystemAddress internal = RakNet::SystemAddress("127.0.0.1", 40000);
    RakNet::RakNetGUID guid = RakNet::RakNetGUID(1000);
};
}  // namespace netkittest
