#pragma once

// Test support for the network kit: peers started on 127.0.0.1 with an
// ephemeral port, and a pump that receives from every peer of a test into a
// log per peer, so that a test can wait (with a deadline) for one arrival at
// one peer while the others keep being served.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "Kits/Net/NetPeer.h"

namespace netkittest
{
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
    RakNet::SocketDescriptor descriptor(0, address);
    if (peer->Startup(maxConnections, threadSleepMs, &descriptor, 1) != RakNet::RAKNET_STARTED)
        return PeerPtr();
    peer->SetMaximumIncomingConnections(maxIncoming);
    return peer;
}

inline uint16_t PortOf(RakNet::RakPeerInterface* peer)
{
    return peer->GetInternalID().port;
}

inline RakNet::SystemAddress AddressOf(RakNet::RakPeerInterface* peer)
{
    return peer->GetInternalID();
}

struct Arrival
{
    std::vector<uint8_t> data;
    RakNet::SystemAddress from;
    RakNet::RakNetGUID guid;

    uint8_t Id() const { return data.empty() ? 0 : data[0]; }
};

class Pump
{
public:
    explicit Pump(std::initializer_list<RakNet::RakPeerInterface*> peers) : m_Peers(peers) {}
    void Add(RakNet::RakPeerInterface* peer) { m_Peers.push_back(peer); }

    // Takes everything the peers have now.
    void Drain()
    {
        for (RakNet::RakPeerInterface* peer : m_Peers)
            for (RakNet::Packet* packet = peer->Receive(); packet != nullptr; packet = peer->Receive())
            {
                m_Logs[peer].push_back({std::vector<uint8_t>(packet->data, packet->data + packet->length),
                                        packet->systemAddress, packet->guid});
                peer->DeallocatePacket(packet);
            }
    }

    // The first arrival at the peer with this identifier (removed from the
    // log), waiting up to the timeout.
    std::optional<Arrival> WaitFor(RakNet::RakPeerInterface* peer, uint8_t id, int timeoutMs = 5000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;)
        {
            Drain();
            std::vector<Arrival>& log = m_Logs[peer];
            for (auto it = log.begin(); it != log.end(); ++it)
                if (it->Id() == id)
                {
                    Arrival found = *it;
                    log.erase(it);
                    return found;
                }
            if (std::chrono::steady_clock::now() >= until)
                return std::nullopt;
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
        Drain();
    }

    // Every arrival at the peer not yet taken, with this identifier.
    std::vector<Arrival> Take(RakNet::RakPeerInterface* peer, uint8_t id)
    {
        std::vector<Arrival> taken;
        std::vector<Arrival>& log = m_Logs[peer];
        for (auto it = log.begin(); it != log.end();)
        {
            if (it->Id() == id)
            {
                taken.push_back(*it);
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
    const int length = password != nullptr ? static_cast<int>(std::char_traits<char>::length(password)) : 0;
    if (client->Connect("127.0.0.1", PortOf(server), password, length) != RakNet::CONNECTION_ATTEMPT_STARTED)
        return false;
    return pump.WaitFor(client, RakNet::ID_CONNECTION_REQUEST_ACCEPTED, timeoutMs).has_value() &&
           pump.WaitFor(server, RakNet::ID_NEW_INCOMING_CONNECTION, timeoutMs).has_value();
}
}  // namespace netkittest
