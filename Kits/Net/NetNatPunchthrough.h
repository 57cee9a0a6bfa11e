#pragma once

// NAT punch-through: a client asks a facilitator it is connected to for a
// path to another peer known by its GUID; the facilitator tells both peers
// each other's address (as it sees them) and a random token, and both send
// raw punch datagrams to each other until one arrives carrying the other's
// GUID and the token. Then the client raises 74 (byte 1 is 1 on the side
// that asked) with the other's address, from which it may connect.
//
// Raised: 69 (the facilitator does not know the GUID), 71 (the target left
// the facilitator during the attempt), each with the 64-bit GUID after the
// identifier; 73 when no punch arrived in time (one bit after the
// identifier, 1 on the side that asked); 74 on success. A punch is accepted
// only with the token of an attempt the facilitator started, from the GUID
// it named; a path offered to the asking side only for a GUID it asked for.

#include <vector>

#include "Kits/Net/NetPlugin.h"
#include "Kits/Net/NetTypes.h"

namespace RakNet
{
class NatPunchthroughClient : public PluginInterface2
{
public:
    // False when the peer is not connected to the facilitator.
    bool OpenNAT(const RakNetGUID& destination, const SystemAddress& facilitator);
    // Punches per attempt and the time between them (10 and 100 ms at first).
    void SetPunchSchedule(unsigned attempts, unsigned intervalMs);

    void Update() override;
    PluginReceiveResult OnReceive(Packet* packet) override;
    void OnDetach() override;

private:
    struct Request
    {
        RakNetGUID target;
        SystemAddress facilitator;
        Time sentAt;
    };
    struct Attempt
    {
        RakNetGUID other;
        SystemAddress target;
        uint64_t token;
        bool initiator;
        unsigned punchesSent;
        Time nextPunch;
        bool succeeded;
        Time finishedAt;
    };
    void SendPunch(const Attempt& attempt, const SystemAddress& to, bool ack);
    void Raise(uint8_t id, const SystemAddress& address, const RakNetGUID& guid, const unsigned char* extra,
               size_t extraLength);

    std::vector<Request> m_Requests;
    std::vector<Attempt> m_Attempts;
    unsigned m_PunchAttempts = 10;
    unsigned m_PunchIntervalMs = 100;
};

// The facilitator: attached to a peer that NAT clients connect to.
class NatPunchthroughServer : public PluginInterface2
{
public:
    void Update() override;
    PluginReceiveResult OnReceive(Packet* packet) override;

private:
    struct Pairing
    {
        SystemAddress requester;
        RakNetGUID target;
        SystemAddress targetAddress;
        Time startedAt;
    };
    std::vector<Pairing> m_Pairings;
};
}  // namespace RakNet
