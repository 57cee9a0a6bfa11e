#pragma once

// The connection tester's client: a second kit peer that connects to the
// tester service and learns what this device's connection looks like from
// outside. Stage 1 runs the kit's NAT-type detection; stage 2 asks the
// tester (253 and this peer's local port) to reach the manager's own port:
// it connects back (the manager then sets status 2) or answers 254 (3).
//
// Statuses: -2 error, -1 not determined, 2 and 3 public-address results,
// 5 to 8 the NAT kinds (5 port restricted, 6 symmetric, 7 full cone, 8
// address restricted). A test that runs more than 60 seconds answers -2
// once ("Timeout during connection test") and ends; later updates answer
// the stored status. Main thread only.

#include <cstdint>

#include "Kits/Net/NetNatTypeDetection.h"
#include "Kits/Net/NetTypes.h"

namespace RakNet
{
class RakPeerInterface;
}

enum ConnectionTesterStatus : int32_t
{
    kTesterError = -2,
    kTesterUndetermined = -1,
    kTesterPublicAddressReachable = 2,
    kTesterPublicAddressAnswered = 3,
    kTesterPortRestricted = 5,
    kTesterSymmetric = 6,
    kTesterFullCone = 7,
    kTesterAddressRestricted = 8
};

class NetworkConnectionTester
{
public:
    // The tester's address; the peer is made (through the manager's peer
    // factory) but not started.
    explicit NetworkConnectionTester(const RakNet::SystemAddress& tester);
    // Shuts the peer down, detaches the NAT-type client, destroys the peer.
    ~NetworkConnectionTester();
    NetworkConnectionTester(const NetworkConnectionTester&) = delete;
    NetworkConnectionTester& operator=(const NetworkConnectionTester&) = delete;

    // Starts a test of the stage (1 NAT type, 2 public address) at the time
    // in seconds: the peer starts and connects to the tester. False, status
    // -2, when the peer cannot start or connect.
    bool Start(int stage, double now);
    // One frame: the timeout, then every packet of the peer. The status, or
    // -2 once for a test that timed out. localPort is the manager's own.
    int32_t Update(double now, int localPort);

    int32_t GetStatus() const { return m_Status; }
    void SetStatus(int32_t status) { m_Status = status; }
    int GetStage() const { return m_Stage; }
    const RakNet::SystemAddress& GetTesterAddress() const { return m_TesterAddress; }
    RakNet::RakPeerInterface* GetPeer() const { return m_Peer; }
    // Ends the test and shuts the peer down (200 ms).
    void Finish(int32_t status);

    // The status of a NAT-type result byte; -2 for a value the tester does
    // not send.
    static int32_t StatusOfNatType(uint8_t type);

private:
    void RequestTest(int localPort);

    int32_t m_Status;
    int m_Stage;
    RakNet::RakPeerInterface* m_Peer;
    RakNet::NatTypeDetectionClient m_NatTypeClient;
    bool m_NatTypeClientAttached;
    RakNet::SystemAddress m_TesterAddress;
    double m_StartTime;
};
