/*
 * Runs one connection test at a time over a peer of its own, as a small state machine polled from
 * the frame loop. Start opens the peer and begins connecting; the tester's acceptance arrives as a
 * packet in Update, which calls RequestTest, and the answering packet sets m_Status and goes
 * through Finish. m_Stage is both the kind of test and the running flag: above 0 a test is in
 * progress, at 0 Update just returns the stored status. Update has to be called repeatedly after
 * Start, because packets and the timeout are handled there.
 */
#include "Runtime/Network/NetworkConnectionTester.h"

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/NetPeer.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkManager.h"

namespace
{
// Compared with the difference of two times given by the caller: a test started at 100.0 is still
// running at 160.0 and times out at the first update after that.
const double kTestTimeoutSeconds = 60.0;
}

NetworkConnectionTester::NetworkConnectionTester(const RakNet::SystemAddress& tester)
    : m_Status(kTesterUndetermined)
    , m_Stage(0)
    , m_Peer(NetworkManager::CreateKitPeer())
    , m_NatTypeClientAttached(false)
    , m_TesterAddress(tester)
    , m_StartTime(0.0)
{
}

NetworkConnectionTester::~NetworkConnectionTester()
{
    if (m_Peer == nullptr)
        return;
    // The NAT-type client is a member of this object, so the peer is stopped and lets go of it
    // before the peer is destroyed and the members go away.
    m_Peer->Shutdown(0);
    if (m_NatTypeClientAttached)
        m_Peer->DetachPlugin(&m_NatTypeClient);
    NetworkManager::DestroyKitPeer(m_Peer);
    m_Peer = nullptr;
}

int32_t NetworkConnectionTester::StatusOfNatType(uint8_t type)
{
    switch (type)
    {
        case RakNet::NAT_TYPE_NONE: return kTesterPublicAddressReachable;
        case RakNet::NAT_TYPE_FULL_CONE: return kTesterFullCone;
        case RakNet::NAT_TYPE_ADDRESS_RESTRICTED: return kTesterAddressRestricted;
        case RakNet::NAT_TYPE_PORT_RESTRICTED: return kTesterPortRestricted;
        case RakNet::NAT_TYPE_SYMMETRIC: return kTesterSymmetric;
        // Update relies on this branch too: it passes 0xFF when the result packet has no second
        // byte.
        default: return kTesterError;
    }
}

bool NetworkConnectionTester::Start(int stage, double now)
{
    m_Stage = stage;
    m_StartTime = now;
    m_Status = kTesterUndetermined;
    // A peer still active from an earlier test keeps its socket. A new one gets room for a single
    // connection, the tester's.
    if (!m_Peer->IsActive())
    {
        RakNet::SocketDescriptor any;
        if (m_Peer->Startup(1, 10, &any, 1) != RakNet::RAKNET_STARTED)
        {
            NetworkError("Failed to start the connection tester's network interface.");
            m_Stage = 0;
            m_Status = kTesterError;
            return false;
        }
    }
    // The flag keeps a second Start from attaching the same plugin again and tells the destructor
    // whether there is one to detach.
    if (!m_NatTypeClientAttached)
    {
        m_Peer->AttachPlugin(&m_NatTypeClient);
        m_NatTypeClientAttached = true;
    }
    const std::string host = m_TesterAddress.AddressText();
    if (m_Peer->Connect(host.c_str(), m_TesterAddress.port, nullptr, 0, 12, 500) != RakNet::CONNECTION_ATTEMPT_STARTED)
    {
        NetworkError("Failed to connect to connection tester at %s", m_TesterAddress.ToString().c_str());
        // With the stage back at 0, Update neither times nor polls a test that never began.
        m_Stage = 0;
        m_Status = kTesterError;
        return false;
    }
    return true;
}

// The plugin stays attached, so a later Start has only the peer to start up again.
void NetworkConnectionTester::Finish(int32_t status)
{
    m_Status = status;
    m_Stage = 0;
    m_Peer->Shutdown(200, 0, RakNet::LOW_PRIORITY);
}

// Called from Update once the tester is connected. Stage 1 leaves the exchange to the NAT-type
// client, whose result comes back to Update as a packet; otherwise the request is one id byte
// followed by the port as a 32-bit integer.
void NetworkConnectionTester::RequestTest(int localPort)
{
    if (m_Stage == 1)
    {
        NetworkInfo("Starting NAT connection test.");
        m_NatTypeClient.DetectNATType(m_TesterAddress);
        return;
    }
    RakNet::BitStream request;
    request.Write(static_cast<uint8_t>(RakNet::ID_CONNECTION_TESTER_REQUEST));
    request.Write(static_cast<int32_t>(localPort));
    m_Peer->Send(&request, RakNet::HIGH_PRIORITY, RakNet::RELIABLE, 0, m_TesterAddress, false);
    NetworkInfo("Connection Tester requesting test on external IP and port %d", localPort);
}

int32_t NetworkConnectionTester::Update(double now, int localPort)
{
    // The error is returned but not stored, so m_Status keeps the value it had during the test.
    // The check comes before the activity test, so a test times out even if its peer has stopped.
    if (m_Stage > 0 && now - m_StartTime > kTestTimeoutSeconds)
    {
        NetworkInfo("Timeout during connection test");
        m_Stage = 0;
        return kTesterError;
    }
    if (!m_Peer->IsActive() || m_Stage <= 0)
        return m_Status;
    while (RakNet::Packet* packet = m_Peer->Receive())
    {
        // The length is checked before the first byte is read; an empty packet counts as id 0.
        const uint8_t id = packet->length > 0 ? packet->data[0] : 0;
        const std::string sender = packet->systemAddress.ToString();
        // Stays true for the cases that settle the test. Those that only carry it forward, and
        // unknown messages, clear it.
        bool ends = true;
        switch (id)
        {
            case RakNet::ID_CONNECTION_REQUEST_ACCEPTED:
                RequestTest(localPort);
                ends = false;
                break;
            case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
                NetworkInfo("Failed to connect to connection tester at %s", sender.c_str());
                m_Status = kTesterError;
                break;
            case RakNet::ID_ALREADY_CONNECTED:
                NetworkInfo("Already connected to connection tester, attempting to trigger new test.");
                RequestTest(localPort);
                ends = false;
                break;
            case RakNet::ID_NO_FREE_INCOMING_CONNECTIONS:
                NetworkError("The connection tester is not accepting new connections, test finished.");
                m_Status = kTesterError;
                break;
            case RakNet::ID_DISCONNECTION_NOTIFICATION:
                NetworkInfo("Disconnected from connection tester.");
                m_Status = kTesterError;
                break;
            case RakNet::ID_CONNECTION_LOST:
                NetworkError("Lost connection to connection tester.");
                m_Status = kTesterError;
                break;
            case RakNet::ID_CONNECTION_BANNED:
                NetworkInfo("The connection tester has banned this connection.");
                m_Status = kTesterError;
                break;
            case RakNet::ID_NAT_TYPE_DETECTION_RESULT:
                m_Status = StatusOfNatType(packet->length > 1 ? packet->data[1] : 0xFF);
                if (m_Status == kTesterError)
                    NetworkError("Connection Tester returned invalid NAT type.");
                break;
            case RakNet::ID_CONNECTION_TESTER_PUBLIC_ADDRESS:
                m_Status = kTesterPublicAddressAnswered;
                break;
            default:
                NetworkInfo("Received invalid message type %d from connection tester at %s", id, sender.c_str());
                ends = false;
                break;
        }
        // The packet goes back to the peer before Finish shuts that peer down.
        m_Peer->DeallocatePacket(packet);
        if (ends)
        {
            Finish(m_Status);
            break;
        }
    }
    return m_Status;
}
