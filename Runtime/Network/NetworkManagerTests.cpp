/*
 * Exercises the network manager as server and as client, and the allocator behind its view IDs.
 * Network_Manager tests talk over loopback to real kit peers, so they wait for packets and script
 * messages. Network_ManagerDispatch tests put a recording peer under the manager: packets are
 * queued by hand, NetworkFrameUpdate handles them, and the test reads what was sent, closed,
 * logged or told to the scripts. Script messages collect in heard, which some tests clear so that
 * earlier ones can't satisfy a later check. Views are locals added to the manager, so a test
 * removes them at its end.
 */
#include <gtest/gtest.h>

#include "Kits/Net/NetKitPrivate.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Runtime/Network/Testing/NetworkTestSupport.h"

using namespace networktest;
using netkittest::AddressOf;
using netkittest::PeerPtr;
using netkittest::Pump;
using netkittest::StartPeer;

namespace
{
class Network_Manager : public NetworkManagerTest
{
protected:
    // A kit client connects to the manager's server and asks to be
    // initialised: the values of the 129 it gets back.
    std::vector<int32_t> JoinAsClient(Pump& pump, RakNet::RakPeerInterface* client)
    {
        // The server was started on port 0, so its real port has to be asked for. An empty result
        // means that some step failed, and callers then fail on their comparison or size check.
        const RakNet::SystemAddress server = m_Manager->GetPeer()->GetInternalID();
        if (client->Connect("127.0.0.1", server.port, nullptr, 0) != RakNet::CONNECTION_ATTEMPT_STARTED ||
            !WaitAt(pump, client, RakNet::ID_CONNECTION_REQUEST_ACCEPTED))
            return {};
        const std::vector<uint8_t> request = Message(kRequestClientInitMessage, {1});
        client->Send(reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()),
                     RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, server, false);
        std::optional<netkittest::Arrival> init = WaitAt(pump, client, kClientInitMessage);
        return init ? Values(init->data) : std::vector<int32_t>();
    }
};

class Network_ManagerDispatch : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        // Has to come before the base set-up, which then runs with the recording peer already
        // chosen.
        UseRecordingPeer();
        NetworkManagerTest::SetUp();
    }
};

}  // namespace

// As a server: a client's 131 gets 129 (version, the server's index 0, the
// new index, batch size 50, 2 batches for the minimum of 100) and the
// scripts hear "OnPlayerConnected"; indices grow and are not reused, scope
// indices are; a repeated 131 is ignored; a client's close and a client's
// loss remove it with "OnPlayerDisconnected".
TEST_F(Network_Manager, ServesClients)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, "127.0.0.1"), 0);
    EXPECT_TRUE(m_Manager->IsServer());
    EXPECT_EQ(m_Manager->GetPlayerID(), 0);
    EXPECT_EQ(m_Manager->GetMaxConnections(), 4);
    EXPECT_TRUE(Heard("OnServerInitialized(0)"));
    // A peer that vanishes without a word is noticed after 800 ms of silence, which keeps the
    // second client's loss well inside the 8000 allowed below.
    m_Manager->GetPeer()->SetTimeoutTime(800, RakNet::UNASSIGNED_SYSTEM_ADDRESS);
    FakeView view;
    view.id = NetworkViewID::Allocated(3);
    m_Manager->AddView(&view, true);

    PeerPtr first = StartPeer(1, 0);
    PeerPtr second = StartPeer(1, 0);
    ASSERT_TRUE(first && second);
    Pump pump{first.get(), second.get()};
    const std::vector<int32_t> firstInit = JoinAsClient(pump, first.get());
    // Read as version 1, server index 0, player index 1, batch size 50, then a count of 2 and the
    // batch numbers 2 and 3. The count is (100 - 1) / 50 + 1 = 2.
    EXPECT_EQ(firstInit, std::vector<int32_t>({1, 0, 1, 50, 2, 2, 3})) << "the server's own batches are 0 and 1";
    ASSERT_TRUE(UpdateUntilHeard(&pump, "OnPlayerConnected(1)"));
    const std::vector<int32_t> secondInit =
        JoinAsClient(pump, second.get());
    EXPECT_EQ(secondInit, std::vector<int32_t>({1, 0, 2, 50, 2, 4, 5}));
    ASSERT_TRUE(UpdateUntilHeard(&pump, "OnPlayerConnected(2)"));
    ASSERT_EQ(m_Manager->GetConnectionCount(), 2);
    EXPECT_EQ(m_Manager->GetPlayers()[0].scopeIndex, 0);
    EXPECT_EQ(m_Manager->GetPlayers()[1].scopeIndex, 1);
    EXPECT_EQ(m_Manager->GetPlayerGUID(1), first->GetMyGUID().ToString());
    EXPECT_EQ(m_Manager->GetPlayerIPAddress(2), "127.0.0.1");
    EXPECT_EQ(m_Manager->GetPlayerPort(2), netkittest::PortOf(second.get()));
    // An ID's batch is the ID divided by 50: 120 gives 2, handed to player 1, and 10 gives 0, kept
    // by the server.
    EXPECT_EQ(m_Manager->GetOwner(NetworkViewID::Allocated(120)), 1) << "allocated 120 lies in batch 2";
    EXPECT_EQ(m_Manager->GetOwner(NetworkViewID::Allocated(10)), 0);

    // A repeated request is ignored.
    const std::vector<uint8_t> again = Message(kRequestClientInitMessage, {1});
    first->Send(reinterpret_cast<const char*>(again.data()), static_cast<int>(again.size()), RakNet::HIGH_PRIORITY,
                RakNet::RELIABLE_ORDERED, 0, m_Manager->GetPeer()->GetInternalID(), false);
    UpdateFor(&pump, 300);
    EXPECT_TRUE(pump.Take(first.get(), kClientInitMessage).empty());
    EXPECT_EQ(m_Manager->GetConnectionCount(), 2);

    // Closing with a notice tells the server at once, while Shutdown(0) leaves without one, so the
    // second removal comes from the timeout.
    first->CloseConnection(m_Manager->GetPeer()->GetInternalID(), true);
    ASSERT_TRUE(UpdateUntilHeard(&pump, "OnPlayerDisconnected(1)"));
    second->Shutdown(0);
    ASSERT_TRUE(UpdateUntilHeard(&pump, "OnPlayerDisconnected(2)", 8000));
    EXPECT_EQ(m_Manager->GetConnectionCount(), 0);

    PeerPtr third = StartPeer(1, 0);
    Pump thirdPump{third.get()};
    // Both earlier players are gone, so this one gets the next player index, 3, but scope index 0
    // again.
    const std::vector<int32_t> thirdInit =
        JoinAsClient(thirdPump, third.get());
    ASSERT_GE(thirdInit.size(), 3u);
    EXPECT_EQ(thirdInit[2], 3) << "player indices are not reused";
    ASSERT_TRUE(UpdateUntilHeard(&thirdPump, "OnPlayerConnected(3)"));
    EXPECT_EQ(m_Manager->GetPlayers()[0].scopeIndex, 0) << "scope indices are";
    // Scope index 0 now belongs to another player, so the view has to forget that its initial
    // state went to that index; otherwise the newcomer would count as having it.
    EXPECT_NE(std::find(view.calls.begin(), view.calls.end(), "SetInitialStateSent 0 false"), view.calls.end());

    // A disconnect asked for locally is reported with 19 too, and it drops the role, the own index
    // and the view's network state.
    m_Manager->Disconnect(200, true);
    EXPECT_TRUE(Heard("OnDisconnectedFromServer(19)"));
    EXPECT_EQ(m_Manager->GetPeerType(), kDisconnected);
    EXPECT_EQ(m_Manager->GetPlayerID(), kNoPlayerIndex);
    EXPECT_NE(std::find(view.calls.begin(), view.calls.end(), "ClearNetworkState"), view.calls.end());
    m_Manager->RemoveView(&view);
}

// As a client: the connection sends 131 (version 1); the server's 129 sets
// this peer's index and batches and the scripts hear "OnConnectedToServer";
// the server's close and its loss each end the session with
// "OnDisconnectedFromServer" 19 or 20.
TEST_F(Network_Manager, JoinsAServer)
{
    for (bool lost : {false, true})
    {
        SCOPED_TRACE(lost ? "lost" : "closed");
        // Messages from the first pass would otherwise satisfy the waits of the second.
        heard.clear();
        PeerPtr server = StartPeer(4, 4);
        ASSERT_TRUE(server);
        Pump pump{server.get()};
        m_Manager->Disconnect(0, true);
        ASSERT_EQ(m_Manager->Connect("127.0.0.1", netkittest::PortOf(server.get())), 0);
        m_Manager->GetPeer()->SetTimeoutTime(800, RakNet::UNASSIGNED_SYSTEM_ADDRESS);
        std::optional<netkittest::Arrival> joined = WaitAt(pump, server.get(), RakNet::ID_NEW_INCOMING_CONNECTION);
        ASSERT_TRUE(joined);
        std::optional<netkittest::Arrival> request = WaitAt(pump, server.get(), kRequestClientInitMessage);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->data, Message(kRequestClientInitMessage, {1}));
        EXPECT_EQ(m_Manager->GetPeerType(), kDisconnected) << "no role before the answer";

        // Version 1, server index 0, own index 7, batch size 50 and two batches, 4 and 9. They
        // aren't neighbours, so a client that assumed a run of batches would fail the owner
        // checks.
        const std::vector<uint8_t> init = Message(kClientInitMessage, {1, 0, 7, 50, 2, 4, 9});
        server->Send(reinterpret_cast<const char*>(init.data()), static_cast<int>(init.size()), RakNet::HIGH_PRIORITY,
                     RakNet::RELIABLE_ORDERED, 0, joined->from, false);
        ASSERT_TRUE(UpdateUntilHeard(&pump, "OnConnectedToServer"));
        EXPECT_TRUE(m_Manager->IsClient());
        EXPECT_EQ(m_Manager->GetPlayerID(), 7);
        ASSERT_EQ(m_Manager->GetConnectionCount(), 1);
        EXPECT_EQ(m_Manager->GetPlayers()[0].playerIndex, 0);
        EXPECT_EQ(m_Manager->GetPlayers()[0].address, AddressOf(server.get()));
        // 203 / 50 = 4 and 460 / 50 = 9 are this client's batches; 10 / 50 = 0 isn't, and an ID
        // outside its own batches counts as the server's.
        EXPECT_EQ(m_Manager->GetOwner(NetworkViewID::Allocated(4 * 50 + 3)), 7);
        EXPECT_EQ(m_Manager->GetOwner(NetworkViewID::Allocated(460)), 7);
        EXPECT_EQ(m_Manager->GetOwner(NetworkViewID::Allocated(10)), 0);
        EXPECT_EQ(m_Manager->GetSendingGroupMask(), 0xFFFFFFFFu);

        // Shutdown(0) sends no notice, so the client finds out by timeout and reports 20;
        // CloseConnection with a notice gives 19.
        if (lost)
            server->Shutdown(0);
        else
            server->CloseConnection(joined->from, true);
        ASSERT_TRUE(UpdateUntilHeard(&pump, lost ? "OnDisconnectedFromServer(20)" : "OnDisconnectedFromServer(19)",
                                     8000));
        EXPECT_EQ(m_Manager->GetPeerType(), kDisconnected);
        EXPECT_EQ(m_Manager->GetConnectionCount(), 0);
    }
}

// A failed connection tells the scripts the kit's identifier.
TEST_F(Network_Manager, FailedConnectionTellsScripts)
{
    // Starting a peer and shutting it down yields a port number that was free a moment ago and has
    // no listener now.
    PeerPtr gone = StartPeer(1, 0);
    const uint16_t port = netkittest::PortOf(gone.get());
    gone->Shutdown(0);
    LogCapture log;
    ASSERT_EQ(m_Manager->GetPeer()->IsActive(), false);
    // Fewer attempts than the manager's 12 would be quicker: connect through the peer.
    RakNet::SocketDescriptor any(0, "127.0.0.1");
    ASSERT_EQ(m_Manager->GetPeer()->Startup(2, 5, &any, 1), RakNet::RAKNET_STARTED);
    ASSERT_EQ(m_Manager->GetPeer()->Connect("127.0.0.1", port, nullptr, 0, 2, 100), RakNet::CONNECTION_ATTEMPT_STARTED);
    ASSERT_TRUE(UpdateUntilHeard(nullptr, "OnFailedToConnect(15)"));
    EXPECT_TRUE(log.Contains("The connection request to 127.0.0.1:" + std::to_string(port) +
                             " failed. Are you sure the server can be connected to?"));
}

// Dispatch of what arrives, on a recording peer: the failure table, the
// unhandled texts (a 9-byte timestamped packet is 27), and 129 only from
// the server this client connected to, with its batch count bounded.
TEST_F(Network_ManagerDispatch, FailuresAndUnhandledMessages)
{
    netkittest::RecordingPeer* peer = Recording();
    ASSERT_NE(peer, nullptr);
    const RakNet::SystemAddress from("10.0.0.5", 4000);
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* logged;
        const char* told;
    };
    // A timestamped packet is 27, eight bytes of time, then the real identifier at index 9. Nine
    // bytes end before that index, so 27 itself is reported; the tenth byte of stamped makes it
    // 200.
    const std::vector<uint8_t> nineBytes = {27, 0, 0, 0, 0, 0, 0, 0, 1};
    const std::vector<uint8_t> stamped = {27, 0, 0, 0, 0, 0, 0, 0, 1, 200};
    // 131 is in the list because this manager isn't a server, and only a server answers that
    // request.
    const Case cases[] = {
        {{18}, "The system we attempted to connect to is not accepting new connections.", "OnFailedToConnect(18)"},
        {{21}, "We preset an RSA public key which does not match what the system we connected to is using.",
         "OnFailedToConnect(21)"},
        {{22}, "We are banned from the system we attempted to connect to.", "OnFailedToConnect(22)"},
        {{23}, "The remote system is using a password and has refused our connection because we did not set the correct password.",
         "OnFailedToConnect(23)"},
        {{16}, "Failed to connect to 10.0.0.5:4000 because this system is already connected.", "OnFailedToConnect(16)"},
        {{26}, "A packet has been tampered with in transit.", nullptr},
        {{200}, "Unhandled message 200 from 10.0.0.5:4000", nullptr},
        {nineBytes, "Unhandled message 27 from 10.0.0.5:4000", nullptr},
        {stamped, "Unhandled message 200 from 10.0.0.5:4000", nullptr},
        {{131}, "Unhandled message 131 from 10.0.0.5:4000", nullptr},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.logged);
        heard.clear();
        LogCapture log;
        peer->Queue(test.bytes, from);
        m_Manager->NetworkFrameUpdate();
        EXPECT_TRUE(log.Contains(test.logged));
        if (test.told != nullptr)
            EXPECT_TRUE(Heard(test.told));
        else
            EXPECT_TRUE(heard.empty());
    }
    // 17 on a peer that is not a server closes the connection.
    LogCapture log;
    peer->Queue({17}, from);
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("New incoming connection but not a server."));
    ASSERT_EQ(peer->closed.size(), 1u);
    EXPECT_EQ(peer->closed[0], from);
}

TEST_F(Network_ManagerDispatch, ClientInitialisationOnlyFromTheServer)
{
    netkittest::RecordingPeer* peer = Recording();
    // Connect only begins the attempt. The message queued next is well formed and comes from the
    // right address, and still has no effect, because acceptance is what makes that address the
    // server.
    ASSERT_EQ(m_Manager->Connect("10.0.0.1", 25000), 0);
    const RakNet::SystemAddress server("10.0.0.1", 25000);
    const RakNet::SystemAddress stranger("10.0.0.9", 25000);
    // Before the connection is accepted nobody is the server.
    peer->Queue(Message(kClientInitMessage, {1, 0, 3, 50, 1, 2}), server);
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(m_Manager->GetPeerType(), kDisconnected);

    peer->Queue({RakNet::ID_CONNECTION_REQUEST_ACCEPTED}, server);
    m_Manager->NetworkFrameUpdate();
    ASSERT_EQ(peer->SentTo(server).size(), 1u);
    EXPECT_EQ(peer->SentTo(server)[0].data, Message(kRequestClientInitMessage, {1}));
    EXPECT_EQ(peer->SentTo(server)[0].reliability, RakNet::RELIABLE_ORDERED);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        RakNet::SystemAddress from;
    };
    // After the batch size comes the batch count, then that many numbers. So 5000 is over the
    // limit, a count of 3 followed by the single number 2 promises more than it carries, -1 can't
    // be a count, and {1, 0} stops before the player index. The stranger's message is a good one,
    // wrong only in its sender.
    const Case refused[] = {
        {"from a stranger", Message(kClientInitMessage, {1, 0, 3, 50, 1, 2}), stranger},
        {"more batches than allowed", Message(kClientInitMessage, {1, 0, 3, 50, 5000}), server},
        {"more batches than bits", Message(kClientInitMessage, {1, 0, 3, 50, 3, 2}), server},
        {"a negative count", Message(kClientInitMessage, {1, 0, 3, 50, -1}), server},
        {"cut short", Message(kClientInitMessage, {1, 0}), server},
    };
    for (const Case& test : refused)
    {
        SCOPED_TRACE(test.what);
        LogCapture log;
        peer->Queue(test.bytes, test.from);
        m_Manager->NetworkFrameUpdate();
        // A refused message must leave nothing half set: four of the rows carry index 3, yet no
        // index is taken. Each refusal logs exactly one entry.
        EXPECT_EQ(m_Manager->GetPeerType(), kDisconnected);
        EXPECT_EQ(m_Manager->GetPlayerID(), kNoPlayerIndex);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    EXPECT_TRUE(heard.empty());

    // The stranger's bytes again, this time from the server: the refusals haven't spoiled the
    // connection.
    peer->Queue(Message(kClientInitMessage, {1, 0, 3, 50, 1, 2}), server);
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(m_Manager->IsClient());
    EXPECT_EQ(m_Manager->GetPlayerID(), 3);
    EXPECT_TRUE(Heard("OnConnectedToServer"));
}

// A handler that pauses the queue stops the loop after the current packet;
// nothing is taken while it stays paused.
TEST_F(Network_ManagerDispatch, PausingTheQueueStopsAfterTheCurrentPacket)
{
    netkittest::RecordingPeer* peer = Recording();
    ASSERT_EQ(m_Manager->InitializeServer(4, 25000), 0);
    // Drops the message from InitializeServer, so the exact comparison below sees just the joins.
    heard.clear();
    // Replaces the usual recording: it notes name and number itself and then pauses from inside
    // the dispatch, the moment at which the loop has to notice.
    m_Script->onMessage = [this](int index, MessageData& data) {
        heard.push_back(std::string(GetMessageHandler().GetMessageName(index)) + "(" + std::to_string(data.GetInt()) + ")");
        m_Manager->SetMessageQueueRunning(false);
    };
    peer->Queue(Message(kRequestClientInitMessage, {1}), RakNet::SystemAddress("10.0.0.2", 1));
    peer->Queue(Message(kRequestClientInitMessage, {1}), RakNet::SystemAddress("10.0.0.3", 1));
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(heard, std::vector<std::string>({"OnPlayerConnected(1)"}));
    EXPECT_EQ(peer->incoming.size(), 1u);
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(peer->incoming.size(), 1u);
    // A pause only delays: the packet left over is handled now and its sender becomes player 2.
    m_Manager->SetMessageQueueRunning(true);
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(heard.back(), "OnPlayerConnected(2)");
}

// The send tick: never while no player is connected, then once per 1 /
// m_Sendrate of real time; a client sends only its own views to the server.
TEST_F(Network_ManagerDispatch, SendTickFollowsTheSendRate)
{
    netkittest::RecordingPeer* peer = Recording();
    ASSERT_EQ(m_Manager->InitializeServer(4, 25000), 0);
    FakeView view;
    view.id = NetworkViewID::Allocated(1);
    FakeView quiet;
    quiet.id = NetworkViewID::Allocated(2);
    quiet.group = 3;
    m_Manager->AddView(&view, true);
    m_Manager->AddView(&quiet, true);
    // Clears bit 3 and leaves the others set, so quiet in group 3 is held back and view isn't.
    m_Manager->SetSendingGroupMask(~GroupBit(3));
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(view.calls.empty()) << "no player is connected";
    EXPECT_EQ(m_Manager->GetLastStateSendTime(), -1.0);

    peer->Queue(Message(kRequestClientInitMessage, {1}), RakNet::SystemAddress("10.0.0.2", 1));
    // The join and the first send happen in one update: packets are handled first, and the tick
    // after them already finds a player.
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "SendStateToOthers"), 1);
    EXPECT_EQ(m_Manager->GetLastStateSendTime(), 100.0);
    // The interval is 1 / 15, about 0.0667 s. This stops 0.001 short of it; the 0.01 added below
    // brings the total to about 0.0757 and the second send.
    FakeNow() += 1.0 / 15.0 - 0.001;
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "SendStateToOthers"), 1) << "not yet";
    FakeNow() += 0.01;
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "SendStateToOthers"), 2);
    EXPECT_TRUE(quiet.calls.end() == std::find(quiet.calls.begin(), quiet.calls.end(), "SendStateToOthers"))
        << "its group is not sent";
    m_Manager->RemoveView(&view);
    m_Manager->RemoveView(&quiet);
}

// State messages reach a view only from the right sender: on a client, the
// server, for a view this client does not own; on a server, the view's owner.
TEST_F(Network_ManagerDispatch, StateMessagesOnlyFromTheRightSender)
{
    netkittest::RecordingPeer* peer = Recording();
    const RakNet::SystemAddress server("10.0.0.1", 25000);
    ASSERT_EQ(m_Manager->Connect("10.0.0.1", 25000), 0);
    // Both packets go through one update in queue order. Swapped, the initialisation would come
    // before there is a server and be refused.
    peer->Queue({RakNet::ID_CONNECTION_REQUEST_ACCEPTED}, server);
    peer->Queue(Message(kClientInitMessage, {1, 0, 3, 50, 1, 2}), server);
    m_Manager->NetworkFrameUpdate();
    ASSERT_TRUE(m_Manager->IsClient());

    FakeView remote;
    // The client was given batch 2, IDs 100 to 149. So 5 belongs to the server and 101 to this
    // client.
    remote.id = NetworkViewID::Allocated(5);
    FakeView mine;
    mine.id = NetworkViewID::Allocated(101);
    mine.owner = RakNet::SystemAddress("127.0.0.1", 40000);
    m_Manager->AddView(&remote, true);
    m_Manager->AddView(&mine, true);
    // Lays out a state message: the timestamp mark, the time in milliseconds as 64 bits, the real
    // identifier, the view ID, then one 32-bit word as the state.
    auto state = [](uint8_t id, const NetworkViewID& view) {
        RakNet::BitStream stream;
        stream.Write(static_cast<uint8_t>(RakNet::ID_TIMESTAMP));
        stream.Write(static_cast<uint64_t>(2500));
        stream.Write(id);
        view.Write(stream);
        stream.Write(static_cast<uint32_t>(77));
        const std::string bytes = stream.ToByteString();
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        RakNet::SystemAddress from;
        const char* logged;
    };
    // The last row's sender differs from the server in the port alone, 25001 against 25000, so the
    // whole address is compared and not just the host.
    const Case cases[] = {
        {"an unknown view", state(kStateUpdateMessage, NetworkViewID::Allocated(9)), server,
         "Received state update for view id' AllocatedID: 9' but the NetworkView doesn't exist"},
        {"a view this client owns", state(kStateUpdateMessage, mine.id), server,
         "State update for an object this players owns has been received. Packet was ignored."},
        {"not the server", state(kStateUpdateMessage, remote.id), RakNet::SystemAddress("10.0.0.1", 25001),
         "Received state update for view 'AllocatedID: 5' and ignored it because the channel 0 is disabled."},
    };
    m_Manager->SetDebugLevel(1);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        LogCapture log;
        peer->Queue(test.bytes, test.from);
        m_Manager->NetworkFrameUpdate();
        EXPECT_TRUE(log.Contains(test.logged));
    }
    EXPECT_TRUE(remote.calls.empty());
    EXPECT_TRUE(mine.calls.empty());

    // The sender is right and the view isn't the client's own, so this one gets through. 2500 ms
    // becomes 2.5 s, and sender 0 is the server index from the initialisation message.
    peer->Queue(state(kInitialStateMessage, remote.id), server);
    m_Manager->NetworkFrameUpdate();
    ASSERT_EQ(remote.calls.size(), 1u);
    EXPECT_EQ(remote.calls[0], "ReceiveState 128 32");
    EXPECT_EQ(remote.lastInfo.timestamp, 2.5);
    EXPECT_EQ(remote.lastInfo.sender, 0);
    EXPECT_EQ(remote.lastInfo.viewID, remote.id);
    m_Manager->RemoveView(&remote);
    m_Manager->RemoveView(&mine);
}

// The scripts' messages reach every active game object, with the integer
// or without an argument.
TEST_F(Network_ManagerDispatch, NetworkMessagesReachActiveObjects)
{
    SendNetworkMessage(kOnPlayerConnected, 12);
    SendNetworkMessageNoArgument(kOnConnectedToServer);
    // The third message goes out with the listener inactive, so three sends leave two entries.
    m_Listener->SetActive(false);
    SendNetworkMessage(kOnPlayerDisconnected, 12);
    EXPECT_EQ(heard, std::vector<std::string>({"OnPlayerConnected(12)", "OnConnectedToServer"}));
}

// Batches for a new player: (minimum - 1) / batch size + 1.
TEST(Network_ViewIDAllocator, BatchCountsAndOwners)
{
    struct Case
    {
        int32_t batchSize, minimum, batches;
    };
    // Traced: (100 - 1) / 50 + 1 = 2, (1 - 1) / 50 + 1 = 1, (101 - 1) / 50 + 1 = 3, (100 - 1) / 10
    // + 1 = 10. A batch size of 0 can't be divided by and has to give 1.
    const Case cases[] = {{50, 100, 2}, {50, 1, 1}, {50, 101, 3}, {0, 100, 1}, {10, 100, 10}};
    for (const Case& test : cases)
    {
        NetworkViewIDAllocator allocator;
        allocator.Clear(test.batchSize, test.minimum, 0, 0);
        EXPECT_EQ(allocator.BatchesForNewPlayer(), test.batches) << test.batchSize << " " << test.minimum;
    }
    // On the server: recorded owners, -1 beyond them; scene IDs the server's.
    NetworkViewIDAllocator server;
    server.Clear(50, 100, 0, 0);
    // Each call hands the next batch, from 0 up, to the given player: 0 and 1 to the server, 2 to
    // player 4. So 120 / 50 = 2 gives 4, and 150 / 50 = 3 was handed to nobody.
    server.AllocateBatch(0);
    server.AllocateBatch(0);
    server.AllocateBatch(4);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(120)), 4);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(150)), kNoPlayerIndex);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Scene(7, 0)), 0);
    // On a client: its own batches, else the server's.
    NetworkViewIDAllocator client;
    client.Clear(50, 100, 0, 4);
    // Batch 2 covers 100 to 149: 120 is inside, 99 just below it. The first ID handed out is the
    // lowest, 100, which leaves 49 of 50.
    client.FeedAvailableBatchOnClient(2);
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(120)), 4);
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(99)), 0);
    EXPECT_EQ(client.AllocateViewID(), NetworkViewID::Allocated(100));
    EXPECT_EQ(client.AvailableCount(), 49);
    // Batch 0 never hands out the unassigned ID.
    NetworkViewIDAllocator first;
    // With two IDs per batch, batch 0 holds 0 and 1. Since 0 is the unassigned one, a single ID
    // comes out, and the next request finds nothing left and returns the unassigned ID.
    first.Clear(2, 1, 0, 0);
    first.FeedAvailableBatchOnServer(0);
    EXPECT_EQ(first.AllocateViewID(), NetworkViewID::Allocated(1));
    EXPECT_TRUE(first.AllocateViewID().IsUnassigned());
}
