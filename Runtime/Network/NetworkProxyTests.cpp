// The relay proxy: the manager's messages to and from it on a recording
// peer (the headers byte for byte, the initialisation answers, relayed
// players, their calls and state, the refusal of forged senders), and a
// whole session over 127.0.0.1 through a proxy of our own, a kit peer that
// forwards between a server manager and a client manager.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/NetPeer.h"
#include "Runtime/Network/Testing/NetworkTestSupport.h"

using namespace networktest;

namespace
{
const RakNet::SystemAddress kTestProxy("10.0.0.50", 10746);
const RakNet::SystemAddress kRelayedClient("10.0.0.7", 5000);

std::vector<uint8_t> ProxyBytes(const RakNet::BitStream& stream)
{
    const std::string bytes = stream.ToByteString();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// 135 from the proxy: the relayed sender's header, then the inner bytes.
std::vector<uint8_t> RelayedBytes(const RakNet::SystemAddress& from, const std::vector<uint8_t>& inner)
{
    RakNet::BitStream out;
    out.Write(static_cast<uint8_t>(kRelayedMessage));
    NetworkManager::WriteRelayHeader(out, from);
    std::vector<uint8_t> bytes = ProxyBytes(out);
    bytes.insert(bytes.end(), inner.begin(), inner.end());
    return bytes;
}

std::vector<uint8_t> ProxyServerInit(int32_t version, uint16_t port)
{
    RakNet::BitStream out;
    out.Write(static_cast<uint8_t>(kProxyServerInitMessage));
    out.Write(version);
    out.Write(port);
    return ProxyBytes(out);
}

std::vector<RakNet::SystemAddress>& ProxyCallSenders()
{
    static std::vector<RakNet::SystemAddress> senders;
    return senders;
}
void RecordProxyCall(RakNet::RPCParameters* call)
{
    ProxyCallSenders().push_back(call->sender);
}

class Network_ProxyDispatch : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        UseRecordingPeer();
        NetworkManagerTest::SetUp();
        ProxyCallSenders().clear();
    }
    // A server behind the proxy at kTestProxy, its relay port granted.
    void StartProxiedServer()
    {
        m_Manager->SetProxyAddress(kTestProxy);
        m_Manager->SetUseProxy(true);
        ASSERT_EQ(m_Manager->InitializeServer(4, 25000), 0);
        Recording()->Queue({RakNet::ID_CONNECTION_REQUEST_ACCEPTED}, kTestProxy);
        Recording()->Queue(ProxyServerInit(1, 40500), kTestProxy);
        m_Manager->NetworkFrameUpdate();
        ASSERT_EQ(m_Manager->GetRelayPort(), 40500);
    }
    // The proxy tells of a client that asks to join.
    void RelayJoin(const RakNet::SystemAddress& client, const RakNet::SystemAddress& from = kTestProxy)
    {
        Recording()->Queue(RelayedBytes(client, Message(kRequestClientInitMessage, {1, 1})), from);
        m_Manager->NetworkFrameUpdate();
    }
};
}  // namespace

// The relay header carries the complement of the address: 10.0.0.1 travels
// as 245, 255, 255, 254, then the port; it reads back.
TEST(Network_ProxyHeader, AddressesTravelAsTheirComplement)
{
    const struct
    {
        const char* address;
        uint16_t port;
        std::vector<uint8_t> bytes;
    } cases[] = {{"10.0.0.1", 25000, {245, 255, 255, 254, 0x61, 0xA8}},
                 {"127.0.0.1", 1, {128, 255, 255, 254, 0, 1}},
                 {"0.0.0.0", 65535, {255, 255, 255, 255, 255, 255}}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.address);
        RakNet::BitStream out;
        NetworkManager::WriteRelayHeader(out, RakNet::SystemAddress(test.address, test.port));
        EXPECT_EQ(ProxyBytes(out), test.bytes);
        RakNet::SystemAddress back;
        ASSERT_TRUE(NetworkManager::ReadRelayHeader(out, back));
        EXPECT_EQ(back, RakNet::SystemAddress(test.address, test.port));
    }
    RakNet::BitStream shortHeader;
    shortHeader.Write(static_cast<uint32_t>(1));
    RakNet::SystemAddress back;
    EXPECT_FALSE(NetworkManager::ReadRelayHeader(shortHeader, back));
}

// A client behind the proxy connects to the proxy, names its server in 132
// (version 1, the server's header, no password bit, the NAT bit, version
// 1), takes its 129 from the proxy, and from then on talks to the proxy as
// its server, its state messages marked 133.
TEST_F(Network_ProxyDispatch, ClientReachesItsServerThroughTheProxy)
{
    m_Manager->SetProxyAddress(kTestProxy);
    m_Manager->SetUseProxy(true);
    ASSERT_EQ(m_Manager->Connect("10.0.0.1", 25000, "secret"), 0);
    ASSERT_EQ(Recording()->connects.size(), 1u);
    EXPECT_EQ(Recording()->connects[0], kTestProxy) << "the proxy, not the server";

    Recording()->Queue({RakNet::ID_CONNECTION_REQUEST_ACCEPTED}, kTestProxy);
    m_Manager->NetworkFrameUpdate();
    const std::vector<netkittest::RecordingPeer::Sent> sent = Recording()->SentTo(kTestProxy);
    ASSERT_EQ(sent.size(), 1u);
    RakNet::BitStream expected;
    expected.Write(static_cast<uint8_t>(kProxyClientInitMessage));
    expected.Write(int32_t(1));
    NetworkManager::WriteRelayHeader(expected, RakNet::SystemAddress("10.0.0.1", 25000));
    expected.Write0();
    expected.Write0();
    expected.Write(int32_t(1));
    EXPECT_EQ(sent[0].data, ProxyBytes(expected)) << "no password travels";
    EXPECT_EQ(std::vector<uint8_t>(sent[0].data.begin() + 5, sent[0].data.begin() + 9),
              std::vector<uint8_t>({245, 255, 255, 254}));

    Recording()->Queue(Message(kClientInitMessage, {1, 0, 3, 50, 1, 2}), RakNet::SystemAddress("10.0.0.1", 25000));
    m_Manager->NetworkFrameUpdate();
    EXPECT_FALSE(m_Manager->IsClient()) << "the 129 comes through the proxy, not from elsewhere";
    Recording()->Queue(Message(kClientInitMessage, {1, 0, 3, 50, 1, 2}), kTestProxy);
    m_Manager->NetworkFrameUpdate();
    ASSERT_TRUE(m_Manager->IsClient());
    EXPECT_TRUE(Heard("OnConnectedToServer"));
    EXPECT_EQ(m_Manager->GetServerAddress(), kTestProxy);
    EXPECT_TRUE(m_Manager->IsProxiedClient());

    FakeView mine;
    mine.id = NetworkViewID::Allocated(100);
    mine.owner = m_Manager->GetPlayerAddress();
    m_Manager->AddView(&mine, true);
    FakeNow() += 1.0;
    m_Manager->NetworkFrameUpdate();
    ASSERT_FALSE(mine.calls.empty());
    EXPECT_EQ(mine.calls.back(), "SendState " + kTestProxy.ToString()) << "its state goes to the proxy";
    m_Manager->RemoveView(&mine);
}

// Without a proxy address nor host name the connection fails with -2.
TEST_F(Network_ProxyDispatch, UnresolvableProxyFailsTheConnection)
{
    m_Manager->SetUseProxy(true);
    LogCapture log;
    EXPECT_EQ(m_Manager->Connect("10.0.0.1", 25000), -2);
    EXPECT_TRUE(log.Contains("Cannot resolve proxy address, make sure you are connected to the internet before "
                             "connecting to a server."));
    EXPECT_TRUE(log.Contains("Failed to connect to proxy server at"));
    EXPECT_TRUE(Heard("OnFailedToConnect(-2)"));
    EXPECT_TRUE(Recording()->connects.empty());
}

// A server behind the proxy asks it for a relay port (136, version 1); the
// answer with a port tells scripts -2 and keeps the port, an answer of 0
// tells them -1 and keeps the old port; 136 from elsewhere changes nothing.
TEST_F(Network_ProxyDispatch, ServerInitialisesTheRelay)
{
    m_Manager->SetProxyAddress(kTestProxy);
    m_Manager->SetUseProxy(true);
    ASSERT_EQ(m_Manager->InitializeServer(4, 25000), 0);
    ASSERT_EQ(Recording()->connects.size(), 1u);
    EXPECT_EQ(Recording()->connects[0], kTestProxy);
    Recording()->Queue({RakNet::ID_CONNECTION_REQUEST_ACCEPTED}, kTestProxy);
    m_Manager->NetworkFrameUpdate();
    const std::vector<netkittest::RecordingPeer::Sent> sent = Recording()->SentTo(kTestProxy);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data, Message(kProxyServerInitMessage, {1}));

    struct Step
    {
        std::vector<uint8_t> bytes;
        RakNet::SystemAddress from;
        const char* heard;
        uint16_t relayPort;
    };
    const Step steps[] = {
        {ProxyServerInit(3, 40500), kTestProxy, "OnServerInitialized(-2)", 40500},
        {ProxyServerInit(3, 0), kTestProxy, "OnServerInitialized(-1)", 40500},
        {ProxyServerInit(3, 41000), RakNet::SystemAddress("10.0.0.66", 10746), nullptr, 40500},
    };
    m_Manager->SetDebugLevel(2);
    for (const Step& step : steps)
    {
        heard.clear();
        LogCapture log;
        Recording()->Queue(step.bytes, step.from);
        m_Manager->NetworkFrameUpdate();
        if (step.heard != nullptr)
        {
            EXPECT_EQ(heard, std::vector<std::string>({step.heard}));
            EXPECT_TRUE(log.Contains("Proxy version 3"));
        }
        else
        {
            EXPECT_TRUE(heard.empty()) << "a forged answer";
            EXPECT_TRUE(log.Contains("Ignored a proxy initialisation from 10.0.0.66:10746"));
        }
        EXPECT_EQ(m_Manager->GetRelayPort(), step.relayPort);
    }
    EXPECT_EQ(m_Manager->GetPlayerIPAddress(kProxyPlayerIndex), "10.0.0.50");
    EXPECT_EQ(m_Manager->GetPlayerPort(kProxyPlayerIndex), 40500);
}

// A relayed join registers a relayed player whose 129 goes back through the
// proxy behind the relay header; its calls arrive as from it; calls, kept
// calls and state go to it through the proxy; its 19 removes it. The same
// from another sender than the proxy is refused.
TEST_F(Network_ProxyDispatch, RelayedPlayersTalkThroughTheProxy)
{
    StartProxiedServer();
    m_Manager->GetPeer()->RegisterAsRemoteProcedureCall("Probe", &RecordProxyCall);
    RakNet::BitStream kept;
    kept.Write(int32_t(9));
    m_Manager->AddRPCToBuffer("Probe", 0, NetworkViewID(), 0, kept);
    Recording()->sent.clear();
    heard.clear();

    RelayJoin(kRelayedClient, RakNet::SystemAddress("10.0.0.66", 10746));
    EXPECT_EQ(m_Manager->GetConnectionCount(), 0) << "not from the proxy";
    RelayJoin(kRelayedClient);
    ASSERT_EQ(m_Manager->GetConnectionCount(), 1);
    EXPECT_TRUE(m_Manager->GetPlayers()[0].relayed);
    EXPECT_EQ(m_Manager->GetPlayers()[0].address, kRelayedClient);
    EXPECT_TRUE(Heard("OnPlayerConnected(1)"));
    EXPECT_TRUE(Recording()->SentTo(kRelayedClient).empty()) << "nothing goes to it directly";
    std::vector<netkittest::RecordingPeer::Sent> sent = Recording()->SentTo(kTestProxy);
    ASSERT_EQ(sent.size(), 2u) << "its 129 and the kept call";
    RakNet::BitStream header;
    header.Write(static_cast<uint8_t>(kRelayHeaderMessage));
    NetworkManager::WriteRelayHeader(header, kRelayedClient);
    const std::vector<uint8_t> prefix = ProxyBytes(header);
    for (const netkittest::RecordingPeer::Sent& send : sent)
        EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), send.data.begin()));
    EXPECT_EQ(sent[0].data[7], kClientInitMessage);
    EXPECT_EQ(sent[1].data[7], RakNet::ID_TIMESTAMP);
    EXPECT_EQ(sent[1].data[16], RakNet::ID_RPC);

    // A call from it, through the proxy.
    RakNet::BitStream call;
    RakNet::RakPeerInterface::WriteRPC(&call, "Probe", &kept, nullptr);
    Recording()->Queue(RelayedBytes(kRelayedClient, ProxyBytes(call)), kTestProxy);
    Recording()->Queue(RelayedBytes(RakNet::SystemAddress("10.0.0.8", 5000), ProxyBytes(call)), kTestProxy);
    LogCapture log;
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(ProxyCallSenders(), std::vector<RakNet::SystemAddress>({kRelayedClient}));
    EXPECT_TRUE(log.Contains("Error receiving proxy RPC: 10.0.0.8:5000 is not a proxied client"));

    // A call to it.
    Recording()->sent.clear();
    m_Manager->SendRPCToPlayer("Probe", &kept, 1);
    sent = Recording()->SentTo(kTestProxy);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), sent[0].data.begin()));

    // An unknown relayed message, then its leaving.
    Recording()->Queue(RelayedBytes(kRelayedClient, {200}), kTestProxy);
    Recording()->Queue(RelayedBytes(kRelayedClient, {RakNet::ID_DISCONNECTION_NOTIFICATION}), kTestProxy);
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("Unhandled relayed message 200 from 10.0.0.7:5000"));
    EXPECT_TRUE(log.Contains("A proxied client has disconnected from this server. Player ID 1, IP 10.0.0.7:5000"));
    EXPECT_TRUE(Heard("OnPlayerDisconnected(1)"));
    EXPECT_EQ(m_Manager->GetConnectionCount(), 0);
}

// State through the proxy: a relayed player's state for a view it owns
// arrives as from it; another relayed player's for the same view is
// refused; the server's own view sends to a relayed player behind the relay
// header.
TEST_F(Network_ProxyDispatch, RelayedStateMessages)
{
    StartProxiedServer();
    RelayJoin(kRelayedClient);
    RelayJoin(RakNet::SystemAddress("10.0.0.8", 5000));
    ASSERT_EQ(m_Manager->GetConnectionCount(), 2);

    FakeView theirs;
    theirs.id = NetworkViewID::Allocated(100);
    theirs.owner = kRelayedClient;
    m_Manager->AddView(&theirs, true);
    RakNet::BitStream state;
    state.Write(static_cast<uint8_t>(RakNet::ID_TIMESTAMP));
    state.Write(static_cast<uint64_t>(4000));
    state.Write(static_cast<uint8_t>(kInitialStateMessage));
    theirs.id.Write(state);
    state.Write(int32_t(5));
    LogCapture log;
    Recording()->Queue(RelayedBytes(RakNet::SystemAddress("10.0.0.8", 5000), ProxyBytes(state)), kTestProxy);
    Recording()->Queue(RelayedBytes(kRelayedClient, ProxyBytes(state)), kTestProxy);
    m_Manager->NetworkFrameUpdate();
    ASSERT_EQ(theirs.calls.size(), 1u) << "only the owner's";
    EXPECT_EQ(theirs.calls[0].rfind("ReceiveState 128", 0), 0u);
    EXPECT_EQ(theirs.lastInfo.sender, 1);
    EXPECT_EQ(theirs.lastInfo.timestamp, 4.0);
    EXPECT_TRUE(log.Contains("which does not own it"));
    m_Manager->RemoveView(&theirs);

    RakNet::BitStream update;
    update.Write(int32_t(77));
    Recording()->sent.clear();
    ASSERT_TRUE(m_Manager->SendToPlayerAddress(update, kRelayedClient, RakNet::UNRELIABLE_SEQUENCED));
    const std::vector<netkittest::RecordingPeer::Sent> sent = Recording()->SentTo(kTestProxy);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].reliability, RakNet::UNRELIABLE_SEQUENCED);
    RakNet::BitStream expected;
    expected.Write(static_cast<uint8_t>(kRelayHeaderMessage));
    NetworkManager::WriteRelayHeader(expected, kRelayedClient);
    expected.Write(int32_t(77));
    EXPECT_EQ(sent[0].data, ProxyBytes(expected));
}

// A server with a password takes no player through the proxy: the
// password is only answered in a direct connection's handshake.
TEST_F(Network_ProxyDispatch, PasswordServersRefuseRelayedPlayers)
{
    StartProxiedServer();
    m_Manager->GetPeer()->SetIncomingPassword("secret", 6);
    LogCapture log;
    RelayJoin(kRelayedClient);
    EXPECT_EQ(m_Manager->GetConnectionCount(), 0);
    EXPECT_TRUE(log.Contains("Refused the proxied client 10.0.0.7:5000"));
}

namespace
{
// A proxy of our own on 127.0.0.1: it grants relay port 40600 to the
// server that asks, passes a client's 132 on as a relayed join, a client's
// calls and state (without their 133) to the server behind its header, and
// what the server sends behind 134 on to the client it names.
class TestProxy
{
public:
    TestProxy() : m_Peer(netkittest::StartPeer(8, 8)) {}
    RakNet::RakPeerInterface* Peer() const { return m_Peer.get(); }

    void Serve()
    {
        while (RakNet::Packet* packet = m_Peer->Receive())
        {
            Handle(*packet);
            m_Peer->DeallocatePacket(packet);
        }
    }

private:
    void SendTo(const RakNet::SystemAddress& to, const std::vector<uint8_t>& bytes)
    {
        m_Peer->Send(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                     RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, to, false);
    }
    void Handle(const RakNet::Packet& packet)
    {
        const std::vector<uint8_t> data(packet.data, packet.data + packet.length);
        switch (data[0])
        {
            case kProxyServerInitMessage:
                m_Server = packet.systemAddress;
                SendTo(m_Server, ProxyServerInit(1, 40600));
                break;
            case kProxyClientInitMessage:
                SendTo(m_Server, RelayedBytes(packet.systemAddress, Message(kRequestClientInitMessage, {1, 1})));
                break;
            case kProxyStateUpdateMessage:
                SendTo(m_Server, RelayedBytes(packet.systemAddress, std::vector<uint8_t>(data.begin() + 1, data.end())));
                break;
            case RakNet::ID_RPC:
            case RakNet::ID_TIMESTAMP:
                SendTo(m_Server, RelayedBytes(packet.systemAddress, data));
                break;
            case kRelayHeaderMessage:
            {
                RakNet::BitStream in(packet.data, packet.length, false);
                in.IgnoreBits(8);
                RakNet::SystemAddress client;
                if (NetworkManager::ReadRelayHeader(in, client))
                    SendTo(client, std::vector<uint8_t>(data.begin() + 7, data.end()));
                break;
            }
            default:
                break;
        }
    }

    netkittest::PeerPtr m_Peer;
    RakNet::SystemAddress m_Server;
};

class Network_ProxyLoopback : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        ASSERT_NE(m_Proxy.Peer(), nullptr);
        m_Client.reset(static_cast<NetworkManager*>(ClassRegistry::CreateObject(
            CLASS_NetworkManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault)));
        m_Client->Reset();
        m_Client->SetRealtimeClock(&FakeClock);
        ProxyCallSenders().clear();
    }
    void TearDown() override
    {
        m_Client->Disconnect(0, true);
        m_Client.reset();
        m_Manager->Disconnect(0, true);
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
            m_Proxy.Serve();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    struct ObjectDeleter
    {
        void operator()(NetworkManager* manager) const { DeleteObject(manager); }
    };

    TestProxy m_Proxy;
    std::unique_ptr<NetworkManager, ObjectDeleter> m_Client;
};
}  // namespace

// The whole path: the server gets its relay port, the client joins through
// the proxy, and a call goes each way arriving as from the other side.
TEST_F(Network_ProxyLoopback, ASessionThroughTheProxy)
{
    const RakNet::SystemAddress proxy = netkittest::AddressOf(m_Proxy.Peer());
    for (NetworkManager* manager : {m_Manager, m_Client.get()})
    {
        manager->SetProxyAddress(proxy);
        manager->SetUseProxy(true);
        manager->GetPeer()->RegisterAsRemoteProcedureCall("Probe", &RecordProxyCall);
    }
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, "127.0.0.1"), 0);
    ASSERT_TRUE(UpdateUntil([&] { return Heard("OnServerInitialized(-2)"); }));
    EXPECT_EQ(m_Manager->GetRelayPort(), 40600);

    ASSERT_EQ(m_Client->Connect("127.0.0.1", static_cast<int>(m_Manager->GetLocalPort())), 0);
    ASSERT_TRUE(UpdateUntil([&] { return Heard("OnConnectedToServer"); }));
    EXPECT_TRUE(Heard("OnPlayerConnected(1)"));
    ASSERT_EQ(m_Manager->GetConnectionCount(), 1);
    EXPECT_TRUE(m_Manager->GetPlayers()[0].relayed);
    const RakNet::SystemAddress clientAddress = m_Manager->GetPlayers()[0].address;
    EXPECT_EQ(m_Client->GetServerAddress(), proxy);

    RakNet::BitStream arguments;
    arguments.Write(int32_t(3));
    ASSERT_TRUE(m_Client->GetPeer()->RPC("Probe", &arguments, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                                         m_Client->GetServerAddress(), false, nullptr));
    ASSERT_TRUE(UpdateUntil([&] { return ProxyCallSenders().size() == 1; }));
    EXPECT_EQ(ProxyCallSenders()[0], clientAddress) << "the server hears the client, not the proxy";
    m_Manager->SendRPCToPlayer("Probe", &arguments, 1);
    ASSERT_TRUE(UpdateUntil([&] { return ProxyCallSenders().size() == 2; }));
    EXPECT_EQ(ProxyCallSenders()[1], proxy) << "the client hears its server through the proxy";
}
