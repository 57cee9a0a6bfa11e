#pragma once

// NAT-type detection against a tester the peer is connected to. The client
// asks (with a random token); the tester sends raw probes to the address it
// sees the client at, from a socket on another address (when it has one)
// and from one on another port of its own address, then tells the client
// that address over the connection. Half a second later the client raises
// 108 with the type in byte 1:
//
//   0 none          the tester saw this peer's own address
//   1 full cone     the probe from another address arrived
//   2 address restricted   only the probe from another port arrived
//   3 port restricted      neither arrived
//   5 unknown       the tester did not answer within 10 seconds
//
// A symmetric translation (4) would need a second tester address to compare
// the ports it maps; this detection does not tell it from 3.

#include <cstdint>

#include "Kits/Net/NetPlugin.h"
#include "Kits/Net/NetTypes.h"

namespace RakNet
{
enum NATTypeDetectionResult : uint8_t
{
    NAT_TYPE_NONE = 0,
    NAT_TYPE_FULL_CONE = 1,
    NAT_TYPE_ADDRESS_RESTRICTED = 2,
    NAT_TYPE_PORT_RESTRICTED = 3,
    NAT_TYPE_SYMMETRIC = 4,
    NAT_TYPE_UNKNOWN = 5
};

class NatTypeDetectionClient : public PluginInterface2
{
public:
    // False when the peer is not connected to the tester.
    bool DetectNATType(const SystemAddress& tester);

    void Update() override;
    PluginReceiveResult OnReceive(Packet* packet) override;
    void OnDetach() override { m_Running = false; }

private:
    void Finish(uint8_t type);

    bool m_Running = false;
    SystemAddress m_Tester;
    uint64_t m_Token = 0;
    Time m_StartedAt = 0;
    bool m_Answered = false;
    Time m_AnsweredAt = 0;
    SystemAddress m_SeenAs;
    bool m_ProbeFromOtherAddress = false;
    bool m_ProbeFromOtherPort = false;
};

// The tester's side: attached to a peer that clients connect to.
class NatTypeDetectionServer : public PluginInterface2
{
public:
    ~NatTypeDetectionServer() override;
    // Opens the probe sockets: one on another port of the peer's own bound
    // address, and, when otherAddress is a numeric address, one there.
    // False when the first cannot be opened.
    bool Startup(const char* otherAddress);
    void Shutdown();

    PluginReceiveResult OnReceive(Packet* packet) override;

private:
    int m_OtherPortSocket = -1;
    int m_OtherAddressSocket = -1;
};
}  // namespace RakNet
