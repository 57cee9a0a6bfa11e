// The outside services on 127.0.0.1: a connection tester of our own (a kit
// peer that answers as a test writes, or runs the kit's NAT-type detection),
// a facilitator (a kit peer with the kit's punch-through server) with a
// second manager as the client, and the NAT outcomes and pongs fed to a
// manager on a recording peer. Deadlines are at most 10 seconds; the test
// timeout and the pong wait run on the fake clock.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/NetNatPunchthrough.h"
#include "Kits/Net/NetNatTypeDetection.h"
#include "Runtime/Network/NetworkConnectionTester.h"
#include "Runtime/Network/Testing/NetworkTestSupport.h"

using namespace networktest;

class Network_ConnectionTester : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        m_TesterPeer = netkittest::StartPeer(4, 4);
        ASSERT_TRUE(m_TesterPeer);
        m_Pump.Add(m_TesterPeer.get());
        m_Manager->SetTesterAddress(netkittest::AddressOf(m_TesterPeer.get()));
    }
    void TearDown() override
    {
        m_Manager->Disconnect(0, true);
        NetworkManagerTest::TearDown();
    }
    bool UpdateUntil(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done())
        {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            m_Manager->NetworkFrameUpdate();
            m_Pump.Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // The tester's answer to the connection it accepted.
    void Answer(const RakNet::SystemAddress& to, std::vector<uint8_t> bytes)
    {
        ASSERT_NE(m_TesterPeer->Send(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                                     RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, to, false),
                  0u);
    }
    // Starts a NAT-type test and waits until the tester has the connection.
    RakNet::SystemAddress StartTest(bool natTest)
    {
        EXPECT_EQ(m_Manager->TestConnection(true, natTest), kTesterUndetermined);
        std::optional<netkittest::Arrival> incoming =
            m_Pump.WaitFor(m_TesterPeer.get(), RakNet::ID_NEW_INCOMING_CONNECTION, 0);
        UpdateUntil([&] {
            if (!incoming)
                incoming = m_Pump.WaitFor(m_TesterPeer.get(), RakNet::ID_NEW_INCOMING_CONNECTION, 0);
            return incoming.has_value();
        });
        EXPECT_TRUE(incoming.has_value());
        return incoming ? incoming->from : RakNet::SystemAddress();
    }

    netkittest::PeerPtr m_TesterPeer;
    netkittest::Pump m_Pump{};
};

// Each NAT type the tester names becomes its status, a byte it never sends
// an error; the test ends with the answer.
TEST_F(Network_ConnectionTester, NatTypesBecomeStatuses)
{
    const std::pair<uint8_t, int32_t> cases[] = {{0, 2}, {1, 7}, {2, 8}, {3, 5}, {4, 6}, {5, -2}};
    for (const auto& [type, status] : cases)
    {
        SCOPED_TRACE(static_cast<int>(type));
        const RakNet::SystemAddress client = StartTest(true);
        LogCapture log;
        Answer(client, {RakNet::ID_NAT_TYPE_DETECTION_RESULT, type});
        ASSERT_TRUE(UpdateUntil([&] { return m_Manager->GetTesterStatus() == status; }));
        EXPECT_EQ(m_Manager->GetConnectionTester()->GetStage(), 0);
        EXPECT_EQ(log.Contains("Connection Tester returned invalid NAT type."), status == -2);
        EXPECT_EQ(m_Manager->TestConnection(false, true), status) << "an ended test keeps its answer";
        m_Pump.RunFor(50);
    }
}

// The kit's own detection against a tester on this machine.
TEST_F(Network_ConnectionTester, DetectsNoTranslationOnLoopback)
{
    RakNet::NatTypeDetectionServer detection;
    m_TesterPeer->AttachPlugin(&detection);
    ASSERT_TRUE(detection.Startup(nullptr));
    EXPECT_EQ(m_Manager->TestConnection(true, true), kTesterUndetermined);
    EXPECT_TRUE(UpdateUntil([&] { return m_Manager->GetTesterStatus() != kTesterUndetermined; }, 10000));
    // The tester on this machine has no second address, so no probe from
    // one arrives: no translation, or at most an address-restricted one.
    const int32_t status = m_Manager->GetTesterStatus();
    EXPECT_TRUE(status == kTesterPublicAddressReachable || status == kTesterAddressRestricted) << status;
    EXPECT_EQ(m_Manager->GetConnectionTester()->GetStage(), 0);
    m_TesterPeer->DetachPlugin(&detection);
}

// The public-address test asks with this peer's port; the tester's 254 is
// status 3, a connection back to the server's port status 2.
TEST_F(Network_ConnectionTester, PublicAddressTest)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, "127.0.0.1"), 0);
    const RakNet::SystemAddress client = StartTest(false);
    std::optional<netkittest::Arrival> request;
    ASSERT_TRUE(UpdateUntil([&] {
        request = m_Pump.WaitFor(m_TesterPeer.get(), RakNet::ID_CONNECTION_TESTER_REQUEST, 0);
        return request.has_value();
    }));
    EXPECT_EQ(Values(request->data), std::vector<int32_t>({m_Manager->GetLocalPort()}));
    Answer(client, {RakNet::ID_CONNECTION_TESTER_PUBLIC_ADDRESS});
    ASSERT_TRUE(UpdateUntil([&] { return m_Manager->GetTesterStatus() == kTesterPublicAddressAnswered; }));

    StartTest(false);
    ASSERT_EQ(m_TesterPeer->Connect("127.0.0.1", static_cast<uint16_t>(m_Manager->GetLocalPort()), nullptr, 0),
              RakNet::CONNECTION_ATTEMPT_STARTED);
    ASSERT_TRUE(UpdateUntil([&] { return m_Manager->GetTesterStatus() == kTesterPublicAddressReachable; }));
    EXPECT_EQ(m_Manager->GetConnectionTester()->GetStage(), 0);
    EXPECT_EQ(m_Manager->GetConnectionCount(), 0) << "the tester is no player";
}

// A tester that refuses, leaves or never answers ends the test with -2; a
// test past 60 seconds answers -2 once, then the stored status.
TEST_F(Network_ConnectionTester, FailuresAndTheTimeout)
{
    StartTest(true);
    m_TesterPeer->Shutdown(100);
    ASSERT_TRUE(UpdateUntil([&] { return m_Manager->GetTesterStatus() == kTesterError; }));

    m_Pump.Remove(m_TesterPeer.get());
    m_TesterPeer = netkittest::StartPeer(4, 0);
    ASSERT_TRUE(m_TesterPeer);
    m_Pump.Add(m_TesterPeer.get());
    m_Manager->SetTesterAddress(netkittest::AddressOf(m_TesterPeer.get()));
    LogCapture log;
    EXPECT_EQ(m_Manager->TestConnection(true, true), kTesterUndetermined);
    ASSERT_TRUE(UpdateUntil([&] { return m_Manager->GetTesterStatus() == kTesterError; }));
    EXPECT_TRUE(log.Contains("The connection tester is not accepting new connections, test finished."));

    // A tester that takes the connection and never answers.
    m_TesterPeer->SetMaximumIncomingConnections(4);
    StartTest(true);
    FakeNow() += 61.0;
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(m_Manager->GetTesterStatus(), kTesterError);
    EXPECT_EQ(m_Manager->GetConnectionTester()->GetStage(), 0);
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(m_Manager->GetTesterStatus(), kTesterUndetermined) << "the stored status";
}

// NAT outcomes as they arrive at a client, and the pong that starts the
// internal connect, on a recording peer.
class Network_NatOutcomes : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        UseRecordingPeer();
        NetworkManagerTest::SetUp();
    }
};

TEST_F(Network_NatOutcomes, FailuresTellScriptsAndSuccessConnects)
{
    netkittest::RecordingPeer* peer = Recording();
    const RakNet::SystemAddress facilitator("10.0.0.9", 50005);
    m_Manager->SetFacilitatorAddress(facilitator);
    m_Manager->Connect("10.0.0.20", 25000);
    peer->connects.clear();

    const std::vector<uint8_t> guid = {0, 0, 0, 0, 0, 0, 0x10, 0x92};  // 4242
    auto with = [](std::vector<uint8_t> head, const std::vector<uint8_t>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* error;
        const char* told;
    };
    const Case cases[] = {
        {with({RakNet::ID_NAT_TARGET_NOT_CONNECTED}, guid), "NAT target 4242 not connected to NAT facilitator 10.0.0.9:50005",
         "OnFailedToConnect(69)"},
        {with({RakNet::ID_NAT_CONNECTION_TO_TARGET_LOST}, guid), "Connection to target 4242 lost", "OnFailedToConnect(71)"},
        {{RakNet::ID_NAT_PUNCHTHROUGH_FAILED, 0x80}, "Initiating NAT punchthrough attempt to target 10.0.0.9:50005 failed",
         "OnFailedToConnect(73)"},
        {{RakNet::ID_NAT_PUNCHTHROUGH_FAILED, 0x00}, "Receiving NAT punchthrough attempt from target 10.0.0.9:50005 failed",
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        heard.clear();
        LogCapture log;
        peer->Queue(c.bytes, facilitator);
        m_Manager->NetworkFrameUpdate();
        EXPECT_TRUE(log.Contains(c.error));
        if (c.told != nullptr)
            EXPECT_TRUE(Heard(c.told));
        else
            EXPECT_TRUE(heard.empty());
    }

    // Through the facilitator: a path to another GUID than the one asked
    // for is not taken; the target's is, with the password.
    ASSERT_EQ(m_Manager->OpenNAT(RakNet::RakNetGUID(4242), "pw"), 0);
    ASSERT_EQ(peer->connects.size(), 1u);
    EXPECT_EQ(peer->connects[0], facilitator) << "the facilitator first";
    EXPECT_TRUE(m_Manager->IsNatClientAttached());
    const RakNet::SystemAddress server("10.0.0.20", 25000);
    LogCapture log;
    peer->Queue({RakNet::ID_NAT_PUNCHTHROUGH_SUCCEEDED, 1}, server, RakNet::RakNetGUID(99));
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("it is not the target that was asked for"));
    EXPECT_EQ(peer->connects.size(), 1u);
    peer->Queue({RakNet::ID_NAT_PUNCHTHROUGH_SUCCEEDED, 1}, server, RakNet::RakNetGUID(4242));
    m_Manager->NetworkFrameUpdate();
    ASSERT_EQ(peer->connects.size(), 2u);
    EXPECT_EQ(peer->connects[1], server);
    EXPECT_EQ(m_Manager->GetServerAddress(), server);
}

TEST_F(Network_NatOutcomes, APongFromAPingedAddressConnects)
{
    netkittest::RecordingPeer* peer = Recording();
    ASSERT_EQ(m_Manager->ConnectAfterPong({"10.0.0.30", "10.0.0.31"}, 25000), 0);
    EXPECT_EQ(peer->pings, std::vector<RakNet::SystemAddress>({RakNet::SystemAddress("10.0.0.30", 25000),
                                                               RakNet::SystemAddress("10.0.0.31", 25000)}));
    LogCapture log;
    peer->Queue({RakNet::ID_PONG}, RakNet::SystemAddress("10.0.0.66", 25000));
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("Ignored a pong from 10.0.0.66:25000, which was not pinged"));
    EXPECT_TRUE(peer->connects.empty());
    peer->Queue({RakNet::ID_PONG}, RakNet::SystemAddress("10.0.0.31", 25000));
    m_Manager->NetworkFrameUpdate();
    ASSERT_EQ(peer->connects.size(), 1u);
    EXPECT_EQ(peer->connects[0], RakNet::SystemAddress("10.0.0.31", 25000));
    EXPECT_FALSE(m_Manager->IsConnectAfterPongPending());

    // No pong within 5 seconds.
    ASSERT_EQ(m_Manager->ConnectAfterPong({"10.0.0.30"}, 25000), 0);
    FakeNow() += 4.0;
    m_Manager->NetworkFrameUpdate();
    EXPECT_FALSE(Heard("OnFailedToConnect(-5)"));
    FakeNow() += 2.0;
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(Heard("OnFailedToConnect(-5)"));
    EXPECT_TRUE(log.Contains("Unable to connect internally to NAT target(s), no response."));
}

// A whole punch-through over 127.0.0.1: the server registers with the
// facilitator, a second manager asks for it by GUID, is given the path and
// joins; a GUID the facilitator does not know fails with 69.
class Network_NatPunchthrough : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        m_FacilitatorPeer = netkittest::StartPeer(8, 8);
        ASSERT_TRUE(m_FacilitatorPeer);
        m_FacilitatorPeer->AttachPlugin(&m_Facilitator);
        m_Client.reset(static_cast<NetworkManager*>(ClassRegistry::CreateObject(
            CLASS_NetworkManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault)));
        m_Client->Reset();
        m_Client->SetRealtimeClock(&FakeClock);
    }
    void TearDown() override
    {
        m_Client->Disconnect(0, true);
        m_Client.reset();
        m_Manager->Disconnect(0, true);
        m_FacilitatorPeer->DetachPlugin(&m_Facilitator);
        NetworkManagerTest::TearDown();
    }
    bool UpdateUntil(const std::function<bool()>& done, int timeoutMs = 10000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done())
        {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            m_Manager->NetworkFrameUpdate();
            m_Client->NetworkFrameUpdate();
            // The facilitator serves its plugin as it receives.
            while (RakNet::Packet* packet = m_FacilitatorPeer->Receive())
                m_FacilitatorPeer->DeallocatePacket(packet);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    struct ObjectDeleter
    {
        void operator()(NetworkManager* manager) const { DeleteObject(manager); }
    };

    netkittest::PeerPtr m_FacilitatorPeer;
    RakNet::NatPunchthroughServer m_Facilitator;
    std::unique_ptr<NetworkManager, ObjectDeleter> m_Client;
};

TEST_F(Network_NatPunchthrough, AClientJoinsAServerKnownByItsGUID)
{
    const RakNet::SystemAddress facilitator = netkittest::AddressOf(m_FacilitatorPeer.get());
    m_Manager->SetFacilitatorAddress(facilitator);
    m_Client->SetFacilitatorAddress(facilitator);
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, "127.0.0.1"), 0);
    ASSERT_TRUE(m_Manager->UseNatPunchthrough());
    ASSERT_TRUE(UpdateUntil([&] { return m_Manager->GetPeer()->IsConnected(facilitator); }));

    ASSERT_EQ(m_Client->OpenNAT(RakNet::RakNetGUID(12345)), 0);
    ASSERT_TRUE(UpdateUntil([&] { return Heard("OnFailedToConnect(69)"); }));

    heard.clear();
    ASSERT_EQ(m_Client->OpenNAT(m_Manager->GetPeer()->GetMyGUID()), 0);
    ASSERT_TRUE(UpdateUntil([&] { return Heard("OnConnectedToServer"); }));
    EXPECT_TRUE(Heard("OnPlayerConnected(1)"));
    EXPECT_EQ(m_Client->GetServerAddress().port, m_Manager->GetLocalPort());
    EXPECT_EQ(m_Manager->GetConnectionCount(), 1) << "the facilitator is no player";
}
