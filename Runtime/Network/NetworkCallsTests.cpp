/*
 * Checks how a NetworkManager relays, keeps, removes and refuses remote calls, and how it carries
 * out instantiation, destruction and view-ID batches. Most tests queue raw packets on a recording
 * peer, run NetworkFrameUpdate to have them handled, then look at the recorded sends, the
 * kept-call buffer and the objects made. The creation hook publishes that peer through a file-wide
 * pointer, so a server or client has to be started before a test can queue anything. The last
 * fixture swaps in a manager on the kit's own peer and talks to real peers over loopback, where
 * both sides have to be served in turn from one thread.
 */
#include <gtest/gtest.h>

#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/NetPeer.h"
#include "Kits/Net/Testing/NetKitTestSupport.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Transform/TransformTestSupport.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

namespace
{
using netkittest::RecordingPeer;

// Set whenever the manager asks the hook for a peer. Tests go through this pointer after each
// start or connect instead of holding on to an earlier peer.
RecordingPeer* s_Peer = nullptr;
RakNet::RakPeerInterface* CreateRecording()
{
    s_Peer = new RecordingPeer();
    return s_Peer;
}
void DestroyRecording(RakNet::RakPeerInterface* peer)
{
    delete peer;
}

// Lays out one ID byte followed by four bytes for each value, so an ID with six values makes a
// packet of 1 + 6 x 4 = 25 bytes.
std::vector<uint8_t> Int32Message(uint8_t id, std::initializer_list<int32_t> values)
{
    RakNet::BitStream stream;
    stream.Write(id);
    for (int32_t value : values)
        stream.Write(value);
    const std::string bytes = stream.ToByteString();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The packet carries a time stamp even when the test does not name one, so it begins with the
// stamp's ID byte and eight bytes of time before the call itself.
std::vector<uint8_t> CallPacket(const char* name, const RakNet::BitStream& arguments, RakNet::Time stamp = 5000)
{
    RakNet::BitStream out;
    RakNet::RakPeerInterface::WriteRPC(&out, name, &arguments, &stamp);
    const std::string bytes = out.ToByteString();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The name of the call a sent packet carries ("" for anything else).
std::string CallName(const std::vector<uint8_t>& data)
{
    // A stamped packet has 1 ID byte and 8 bytes of time in front, so the call starts at offset 9;
    // an unstamped one starts at 0.
    size_t at = 0;
    if (!data.empty() && data[0] == RakNet::ID_TIMESTAMP)
        at = 9;
    // A call is its ID byte, a length byte and the name. For a stamped "Fire4", data[9] is the ID,
    // data[10] is 5 and the name fills bytes 11 to 15. The first test must stay first: it ends the
    // check before data[at] or data[at + 1] is read from a packet that is too short, an empty one
    // included.
    if (at + 2 > data.size() || data[at] != RakNet::ID_RPC || at + 2 + data[at + 1] > data.size())
        return std::string();
    return std::string(reinterpret_cast<const char*>(&data[at + 2]), data[at + 1]);
}

// Only the last word varies, so two prefabs differ exactly when their numbers do. MakePrefab
// registers 7; any other number stands for an asset the manager does not know.
GUID PrefabGUID(uint32_t last)
{
    GUID guid;
    guid.data[0] = 0x11u;
    guid.data[1] = 0x22u;
    guid.data[2] = 0x33u;
    guid.data[3] = last;
    return guid;
}

// A server manager on a recording peer with three registered players (1 to
// 3, batches 2-3, 4-5 and 6-7) in a world with real transforms.
class Network_Calls : public transformtest::TransformTest
{
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        NetworkManager::RegisterClass();
        NetworkView::RegisterClass();
        // Comes after the last RegisterClass, so that the ranges take in all the classes
        // registered above.
        ClassRegistry::BuildDerivedRanges();
        Behaviour::InitializeClass();
        // Installed before the manager is made, so a peer it creates from here on is a recording
        // one.
        NetworkManager::SetPeerCreationForTests(&CreateRecording, &DestroyRecording);
        m_Manager = Make<NetworkManager>();
        m_Manager->Reset();
        GetManagerContext().SetManager(ManagerContext::kNetworkManager, m_Manager);
    }
    void TearDown() override
    {
        // Goes backwards through what TrackClone stored, so a root object is deleted before its
        // components and its children. IDs are looked up again for each entry: one whose object is
        // already gone gives null and is skipped, where a stored pointer would dangle.
        for (auto it = m_Extra.rbegin(); it != m_Extra.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        // The context lets go of the manager before the base class clears the world, so it is not
        // left pointing at a deleted object.
        GetManagerContext().SetManager(ManagerContext::kNetworkManager, nullptr);
        TransformTest::TearDown();
        // The hooks stay until after the base TearDown, so a manager destroyed there can still
        // hand its peer to DestroyRecording.
        NetworkManager::SetPeerCreationForTests(nullptr, nullptr);
        Behaviour::CleanupClass();
        s_Peer = nullptr;
    }

    // Queues one init request per player and handles them all in a single update. Players are
    // numbered in queue order, so Player(n) becomes player n. The replies are cleared at the end,
    // so a test's counts start from zero.
    void StartServerWithPlayers(int players)
    {
        ASSERT_EQ(m_Manager->InitializeServer(8, 25000), 0);
        for (int i = 0; i < players; ++i)
            s_Peer->Queue(Int32Message(kRequestClientInitMessage, {1}), Player(i + 1));
        m_Manager->NetworkFrameUpdate();
        ASSERT_EQ(m_Manager->GetConnectionCount(), players);
        s_Peer->sent.clear();
    }
    static RakNet::SystemAddress Player(int index)
    {
        return RakNet::SystemAddress(("10.0.0." + std::to_string(index)).c_str(), 4000);
    }
    // Keeps the order of sending and leaves out packets that are not calls, such as the init
    // reply, so a result can be compared directly with a list of names.
    std::vector<std::string> CallsSentTo(const RakNet::SystemAddress& target) const
    {
        std::vector<std::string> names;
        for (const RecordingPeer::Sent& send : s_Peer->SentTo(target))
            if (!CallName(send.data).empty())
                names.push_back(CallName(send.data));
        return names;
    }

    // A prefab: a root with a network view and a child with another one.
    GameObject* MakePrefab(NetworkView** rootView = nullptr, NetworkView** childView = nullptr)
    {
        Transform* root = MakeNode("Ship", nullptr, true);
        Transform* child = MakeNode("Turret", root, true);
        NetworkView* first = Make<NetworkView>();
        root->GetGameObject().AddComponentInternal(first);
        NetworkView* second = Make<NetworkView>();
        child->GetGameObject().AddComponentInternal(second);
        if (rootView != nullptr)
            *rootView = first;
        if (childView != nullptr)
            *childView = second;
        // Registered under 7, the number Payload uses by default, so a payload finds this prefab
        // unless the test passes another number.
        m_Manager->GetAssetToPrefabForWriting()[PrefabGUID(7)] = PPtr<GameObject>(&root->GetGameObject());
        // Runs after the entry is written, so the manager's load step sees the new prefab.
        m_Manager->AwakeFromLoad(0);
        return &root->GetGameObject();
    }
    // The position is fixed at (1, 2, 3) with no rotation, which InstantiatesFromTheServer checks
    // on the clone. The ID list may be shorter than the prefab's number of views, or empty, to
    // test mismatches.
    static RakNet::BitStream Payload(uint8_t component, std::vector<NetworkViewID> ids, uint32_t prefab = 7)
    {
        RakNet::BitStream out;
        NetworkManager::WriteInstantiatePayload(out, 0, PrefabGUID(prefab), component, Vector3f(1.0f, 2.0f, 3.0f),
                                                Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), ids);
        return out;
    }
    // The copies an instantiation made, for clean-up.
    void TrackClone(GameObject* root)
    {
        // Accepts null, so a test may pass the result of an instantiation before asserting that it
        // succeeded.
        if (root == nullptr)
            return;
        Transform* transform = static_cast<Transform*>(root->GetTransform());
        // Children are stored before their parent, and components before their object. For the
        // prefab here the order is the turret's components, Turret, the ship's components, Ship;
        // TearDown walks it in reverse.
        for (size_t i = 0; transform != nullptr && i < transform->GetChildrenCount(); ++i)
            TrackClone(transform->GetChild(i).GetGameObjectPtr());
        for (size_t i = 0; i < root->GetComponentCount(); ++i)
            m_Extra.push_back(root->GetComponentAtIndex(i).GetInstanceID());
        m_Extra.push_back(root->GetInstanceID());
    }
    NetworkManager* m_Manager = nullptr;
    // Instance IDs of objects the tests did not make themselves. They are added by TrackClone, and
    // a clone that is not tracked is not deleted by this fixture.
    std::vector<InstanceID> m_Extra;
};
}  // namespace

// The receivers and the keep bit: mode 0 stays with the server, 1 and 2 go
// to every other player, 4 is only kept, 5 and 6 both; a kept call goes to
// a player who connects later, after its 129, in the order kept.
TEST_F(Network_Calls, ModesRelayAndKeepCalls)
{
    StartServerWithPlayers(3);
    struct Case
    {
        int32_t mode;
        bool relayed;
        bool kept;
    };
    // The value 4 is the keep bit and the rest picks the receivers: 5 is 4 + 1 and 6 is 4 + 2, so
    // both relay and keep. Mode 3 does neither.
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, true, false}, {3, false, false},
                          {4, false, true},  {5, true, true},  {6, true, true}};
    RakNet::BitStream arguments;
    arguments.Write(int32_t(42));
    // Running total of calls that should be in the buffer. It stays 0 through mode 3, then goes to
    // 1, 2 and 3.
    size_t kept = 0;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mode);
        s_Peer->sent.clear();
        const RakNet::Time stamp = 900;
        // Each call has its mode in its name, so the replay to the late player shows both which
        // calls were kept and in what order.
        m_Manager->RelayRPC(("Fire" + std::to_string(test.mode)).c_str(), test.mode, NetworkViewID::Allocated(120), 0,
                            &stamp, Player(1), arguments);
        EXPECT_TRUE(CallsSentTo(Player(1)).empty()) << "never back to the caller";
        EXPECT_EQ(CallsSentTo(Player(2)).size(), test.relayed ? 1u : 0u);
        EXPECT_EQ(CallsSentTo(Player(3)).size(), test.relayed ? 1u : 0u);
        if (test.relayed)
        {
            const RecordingPeer::Sent send = s_Peer->SentTo(Player(2))[0];
            EXPECT_EQ(send.reliability, RakNet::RELIABLE_ORDERED);
            EXPECT_EQ(send.data[0], RakNet::ID_TIMESTAMP) << "with the caller's time";
        }
        kept += test.kept ? 1 : 0;
        EXPECT_EQ(m_Manager->GetRPCBuffer().size(), kept);
    }
    // The buffer stores a player number, found from the caller's address passed to RelayRPC.
    EXPECT_EQ(m_Manager->GetRPCBuffer()[0].sender, 1);

    // A late player gets 129, then the kept calls in order.
    s_Peer->sent.clear();
    s_Peer->Queue(Int32Message(kRequestClientInitMessage, {1}), Player(4));
    m_Manager->NetworkFrameUpdate();
    const std::vector<RecordingPeer::Sent> late = s_Peer->SentTo(Player(4));
    // One init reply and the three kept calls. The reply has to come first, as the next check
    // shows.
    ASSERT_EQ(late.size(), 4u);
    EXPECT_EQ(late[0].data[0], kClientInitMessage);
    EXPECT_EQ(CallsSentTo(Player(4)), std::vector<std::string>({"Fire4", "Fire5", "Fire6"}));

    // A disconnect forgets the kept calls.
    m_Manager->Disconnect(0, true);
    EXPECT_TRUE(m_Manager->GetRPCBuffer().empty());
}

// Removal: by group mask, view ID (any when unassigned) and sender (any for
// -1); a client's 130 removes only its own calls whatever player it names.
TEST_F(Network_Calls, RemovingKeptCalls)
{
    StartServerWithPlayers(2);
    RakNet::BitStream arguments;
    // Empties the buffer with the widest filter and then adds the same three calls, so each case
    // starts alike. A and B come from player 1, C from player 2; A and C share view 100 in group
    // 0, while B has view 101 in group 3.
    auto fill = [&] {
        m_Manager->RemoveRPCs(kNoPlayerIndex, NetworkViewID(), 0xFFFFFFFFu);
        m_Manager->AddRPCToBuffer("A", 1, NetworkViewID::Allocated(100), 0, arguments);
        m_Manager->AddRPCToBuffer("B", 1, NetworkViewID::Allocated(101), 3, arguments);
        m_Manager->AddRPCToBuffer("C", 2, NetworkViewID::Allocated(100), 0, arguments);
    };
    struct Case
    {
        NetworkPlayer player;
        NetworkViewID view;
        uint32_t mask;
        int removed;
    };
    // A call goes only if player, view and mask all match. Player 1 takes A and B; view 100 takes
    // A and C; 1u << 3 takes B, the one call in group 3. The last case removes nothing, although
    // player 2 has a call and view 101 has one, because no call has both. A mask of 0 selects no
    // group.
    const Case cases[] = {
        {kNoPlayerIndex, NetworkViewID(), 0xFFFFFFFFu, 3},
        {kNoPlayerIndex, NetworkViewID(), 0u, 0},
        {1, NetworkViewID(), 0xFFFFFFFFu, 2},
        {kNoPlayerIndex, NetworkViewID::Allocated(100), 0xFFFFFFFFu, 2},
        {kNoPlayerIndex, NetworkViewID(), 1u << 3, 1},
        {2, NetworkViewID::Allocated(101), 0xFFFFFFFFu, 0},
    };
    for (const Case& test : cases)
    {
        fill();
        EXPECT_EQ(m_Manager->RemoveRPCs(test.player, test.view, test.mask), test.removed);
        EXPECT_EQ(m_Manager->GetRPCBuffer().size(), 3u - test.removed);
    }

    // Player 2 asks to remove every call of every player: only its own go.
    fill();
    // The fields must be written in this order: message ID, player, view ID, group mask. The
    // values ask for every call of every player.
    RakNet::BitStream message;
    message.Write(static_cast<uint8_t>(kRemoveRPCsMessage));
    message.Write(int32_t(-1));
    NetworkViewID().Write(message);
    message.Write(0xFFFFFFFFu);
    const std::string bytes = message.ToByteString();
    s_Peer->Queue(std::vector<uint8_t>(bytes.begin(), bytes.end()), Player(2));
    m_Manager->NetworkFrameUpdate();
    // C, the call of player 2, is gone and A and B remain in their old order: the server limits
    // the removal to the player the packet came from.
    ASSERT_EQ(m_Manager->GetRPCBuffer().size(), 2u);
    EXPECT_EQ(m_Manager->GetRPCBuffer()[0].name, "A");
    EXPECT_EQ(m_Manager->GetRPCBuffer()[1].name, "B");
}

// Instantiation on a client from the server: the whole prefab (255) at the
// payload's position with the IDs handed out depth first; one ID for two
// views leaves the second without one and says so; the failure texts.
TEST_F(Network_Calls, InstantiatesFromTheServer)
{
    NetworkView* prefabRoot = nullptr;
    GameObject* prefab = MakePrefab(&prefabRoot);
    const RakNet::SystemAddress server("10.0.0.100", 25000);
    ASSERT_EQ(m_Manager->Connect("10.0.0.100", 25000), 0);
    // The client counts as connected only after both packets, and they are handled in queue order:
    // first the accepted connection, then the init message. Both must carry the server's address.
    s_Peer->Queue({RakNet::ID_CONNECTION_REQUEST_ACCEPTED}, server);
    s_Peer->Queue(Int32Message(kClientInitMessage, {1, 0, 3, 50, 1, 6}), server);
    m_Manager->NetworkFrameUpdate();
    ASSERT_TRUE(m_Manager->IsClient());

    {
        LogCapture log;
        // IDs are given out depth first, so the root's view gets 10 and nothing is left for the
        // turret's view. The clone is still made, with a message in the log.
        RakNet::BitStream payload = Payload(255, {NetworkViewID::Allocated(10)});
        GameObject* clone = m_Manager->InstantiateFromPayload(payload, server, nullptr);
        ASSERT_NE(clone, nullptr);
        TrackClone(clone);
        EXPECT_NE(clone, prefab);
        EXPECT_EQ(std::string(clone->GetName()), "Ship(Clone)");
        Transform* transform = static_cast<Transform*>(clone->GetTransform());
        EXPECT_EQ(transform->GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f));
        NetworkView* rootView = clone->QueryComponent<NetworkView>();
        ASSERT_NE(rootView, nullptr);
        EXPECT_EQ(rootView->GetViewID(), NetworkViewID::Allocated(10));
        ASSERT_EQ(transform->GetChildrenCount(), 1u);
        NetworkView* childView = transform->GetChild(0).GetGameObject().QueryComponent<NetworkView>();
        ASSERT_NE(childView, nullptr);
        EXPECT_TRUE(childView->GetViewID().IsUnassigned());
        EXPECT_TRUE(log.Contains("Network.Instantiate received non-matching number of view id's as contained in prefab"));
        EXPECT_TRUE(prefabRoot->GetViewID().IsUnassigned()) << "the prefab keeps its own";
    }
    {
        LogCapture log;
        // Two IDs for two views, so nothing may be logged. They are new numbers because the first
        // clone still holds 10.
        RakNet::BitStream payload = Payload(255, {NetworkViewID::Allocated(11), NetworkViewID::Allocated(12)});
        GameObject* clone = m_Manager->InstantiateFromPayload(payload, server, nullptr);
        TrackClone(clone);
        ASSERT_NE(clone, nullptr);
        EXPECT_TRUE(log.Entries().empty());
    }
    struct Refusal
    {
        const char* what;
        RakNet::BitStream payload;
        RakNet::SystemAddress from;
        const char* logged;
    };
    // Each entry breaks one condition: 99 is not registered, component 9 is past the root's last
    // one, and Player(5) is not the server this client joined. That sender is refused with a
    // different text depending on whether the payload names an ID.
    Refusal refusals[] = {
        {"unknown asset", Payload(255, {}, 99), server,
         "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project"},
        {"component index", Payload(9, {}), server, "Network.Instantiate component index is out of bounds."},
        {"not the server", Payload(255, {NetworkViewID::Allocated(13)}), Player(5), "is not the sender's"},
        {"not the server, no IDs", Payload(255, {}), Player(5), "it is not the server"},
    };
    // The reference is not const because reading a payload moves its read position; each payload
    // is used once.
    for (Refusal& test : refusals)
    {
        SCOPED_TRACE(test.what);
        LogCapture log;
        EXPECT_EQ(m_Manager->InstantiateFromPayload(test.payload, test.from, nullptr), nullptr);
        EXPECT_TRUE(log.Contains(test.logged));
    }
    // A count the arguments cannot hold is refused before any array is made.
    {
        RakNet::BitStream payload;
        NetworkManager::WriteInstantiatePayload(payload, 0, PrefabGUID(7), 255, Vector3f(0, 0, 0),
                                                Quaternionf(0, 0, 0, 1), {});
        // With no IDs the payload ends in its 32-bit count. Moving the write position back by 32
        // bits lets the next write replace that count with 2,147,483,647 and leave the fields
        // before it intact, so the count alone is wrong.
        payload.SetWriteOffset(payload.GetNumberOfBitsUsed() - 32);
        payload.Write(int32_t(0x7FFFFFFF));
        LogCapture log;
        EXPECT_EQ(m_Manager->InstantiateFromPayload(payload, server, nullptr), nullptr);
        EXPECT_TRUE(log.Contains("malformed payload"));
    }
}

// On a server: an instantiation call from the player that owns the IDs is
// made, relayed to the others with mode 6 and kept; one naming another
// player's ID is refused and goes nowhere. Destruction likewise.
TEST_F(Network_Calls, ServerTakesCallsOnlyFromTheOwner)
{
    MakePrefab();
    StartServerWithPlayers(2);
    // Player 1 owns batches 2 and 3 (IDs 100 to 199), player 2 4 and 5.
    {
        LogCapture log;
        // With 50 IDs to a batch, 200 and 201 fall in batch 4 (200 / 50), which is player 2's,
        // while the packet comes from player 1.
        s_Peer->Queue(CallPacket(NetworkManager::kInstantiateCall,
                                 Payload(255, {NetworkViewID::Allocated(200), NetworkViewID::Allocated(201)})),
                      Player(1));
        m_Manager->NetworkFrameUpdate();
        EXPECT_TRUE(log.Contains("is not the sender's"));
        EXPECT_TRUE(CallsSentTo(Player(2)).empty());
        EXPECT_TRUE(m_Manager->GetRPCBuffer().empty());
    }
    // The same call with IDs from the caller's own batch: 120 / 50 is 2, one of player 1's.
    s_Peer->Queue(CallPacket(NetworkManager::kInstantiateCall,
                             Payload(255, {NetworkViewID::Allocated(120), NetworkViewID::Allocated(121)})),
                  Player(1));
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(CallsSentTo(Player(2)), std::vector<std::string>({NetworkManager::kInstantiateCall}));
    EXPECT_TRUE(CallsSentTo(Player(1)).empty());
    ASSERT_EQ(m_Manager->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(m_Manager->GetRPCBuffer()[0].sender, 1);

    NetworkView* made = static_cast<NetworkView*>(m_Manager->FindNetworkView(NetworkViewID::Allocated(120)));
    ASSERT_NE(made, nullptr);
    TrackClone(made->GetGameObjectPtr());
    EXPECT_EQ(made->GetOwnerAddress(), Player(1)) << "owned by the player whose batch holds it";

    // A destroy call carries just the view ID; the server works out the owner from it and compares
    // that with the sender.
    RakNet::BitStream destroy;
    NetworkViewID::Allocated(120).Write(destroy);
    {
        LogCapture log;
        // Drops the relayed instantiation, so what is recorded from here on can only come from the
        // two destroy calls.
        s_Peer->sent.clear();
        s_Peer->Queue(CallPacket(NetworkManager::kDestroyCall, destroy), Player(2));
        m_Manager->NetworkFrameUpdate();
        EXPECT_TRUE(log.Contains("refused: the sender does not own it"));
        EXPECT_TRUE(made->GetEnabled());
        EXPECT_TRUE(CallsSentTo(Player(1)).empty());
    }
    s_Peer->Queue(CallPacket(NetworkManager::kDestroyCall, destroy), Player(1));
    m_Manager->NetworkFrameUpdate();
    // The view is still read through the pointer found earlier; its disabled state is what shows
    // that the call took effect.
    EXPECT_FALSE(made->GetEnabled()) << "destroyed at once: its behaviours are off";
    // Nothing was cleared between the two attempts, so a single name here comes from the accepted
    // call alone.
    EXPECT_EQ(CallsSentTo(Player(2)), std::vector<std::string>({NetworkManager::kDestroyCall}));
    EXPECT_TRUE(CallsSentTo(Player(1)).empty());
}

// View-ID batches: the server hands one to a connected caller; a client
// takes one only from its server.
TEST_F(Network_Calls, ViewIDBatches)
{
    StartServerWithPlayers(1);
    RakNet::BitStream none;
    // The request has no arguments; the server takes the player from the packet's address.
    s_Peer->Queue(CallPacket(NetworkManager::kRequestViewIDBatchCall, none), Player(1));
    m_Manager->NetworkFrameUpdate();
    const std::vector<RecordingPeer::Sent> sent = s_Peer->SentTo(Player(1));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(CallName(sent[0].data), NetworkManager::kReceiveViewIDBatchCall);
    // The player got batches 2 and 3 on joining, so the next one is 4, and 4 x 50 = 200 is its
    // first ID.
    EXPECT_EQ(m_Manager->GetOwner(NetworkViewID::Allocated(4 * 50)), 1) << "batch 4 is the player's";

    // The same manager now changes from server to client, so the server side has to be shut down
    // before Connect.
    m_Manager->Disconnect(0, true);
    const RakNet::SystemAddress server("10.0.0.100", 25000);
    ASSERT_EQ(m_Manager->Connect("10.0.0.100", 25000), 0);
    s_Peer->Queue({RakNet::ID_CONNECTION_REQUEST_ACCEPTED}, server);
    s_Peer->Queue(Int32Message(kClientInitMessage, {1, 0, 3, 50, 1, 6}), server);
    m_Manager->NetworkFrameUpdate();
    RakNet::BitStream batch;
    batch.Write(int32_t(9));
    {
        LogCapture log;
        // Player(7) is not the address this client connected to, so the batch is refused and ID 9
        // x 50 = 450 stays with owner 0.
        s_Peer->Queue(CallPacket(NetworkManager::kReceiveViewIDBatchCall, batch), Player(7));
        m_Manager->NetworkFrameUpdate();
        EXPECT_TRUE(log.Contains("Failed receiving RPC batch index"));
        EXPECT_EQ(m_Manager->GetOwner(NetworkViewID::Allocated(9 * 50)), 0);
    }
    // The same packet from the server's address is accepted, so only the sender decides the
    // outcome.
    s_Peer->Queue(CallPacket(NetworkManager::kReceiveViewIDBatchCall, batch), server);
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(m_Manager->GetOwner(NetworkViewID::Allocated(9 * 50)), 3);
}

namespace
{
class Network_CallsOverLoopback : public Network_Calls
{
protected:
    void SetUp() override
    {
        // The base setup comes first because it registers the classes and builds the world that
        // the new manager needs.
        Network_Calls::SetUp();
        // The kit's own peer in place of the recording one.
        GetManagerContext().SetManager(ManagerContext::kNetworkManager, nullptr);
        // The recording manager is deleted while its hooks are still installed, so its peer goes
        // back to DestroyRecording; only then are the hooks removed.
        DeleteObject(m_Manager);
        NetworkManager::SetPeerCreationForTests(nullptr, nullptr);
        // Created directly and not through Make, so this fixture owns the manager and deletes it
        // in its own TearDown.
        m_Manager = static_cast<NetworkManager*>(ClassRegistry::CreateObject(
            CLASS_NetworkManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        m_Manager->Reset();
        GetManagerContext().SetManager(ManagerContext::kNetworkManager, m_Manager);
    }
    void TearDown() override
    {
        GetManagerContext().SetManager(ManagerContext::kNetworkManager, nullptr);
        // Clones go before the manager. The list is then emptied and the pointer reset, which
        // leaves the base TearDown nothing of this fixture's to delete again.
        for (auto it = m_Extra.rbegin(); it != m_Extra.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        m_Extra.clear();
        DeleteObject(m_Manager);
        m_Manager = nullptr;
        Network_Calls::TearDown();
    }

    // Serves the manager and the kit peers until the peer has a call (a
    // timestamped packet) or the deadline passes.
    std::optional<netkittest::Arrival> CallAt(netkittest::Pump& pump, RakNet::RakPeerInterface* peer, int timeoutMs = 5000)
    {
        // A single deadline covers the whole wait. Each pass polls with a timeout of 0, since
        // blocking on the peer would stop the manager, which runs on this same thread, from
        // sending what is awaited. The arrival is checked before the clock, so a packet that comes
        // in on the last pass still counts.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;)
        {
            m_Manager->NetworkFrameUpdate();
            if (std::optional<netkittest::Arrival> arrival = pump.WaitFor(peer, RakNet::ID_TIMESTAMP, 0))
                return arrival;
            if (std::chrono::steady_clock::now() >= until)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Connects a kit peer and completes the init exchange, returning false if the attempt cannot
    // start or takes more than five seconds. The server numbers players as they join, so the order
    // of Join calls decides who owns which batch.
    bool Join(netkittest::Pump& pump, RakNet::RakPeerInterface* client)
    {
        const RakNet::SystemAddress server = m_Manager->GetPeer()->GetInternalID();
        if (client->Connect("127.0.0.1", server.port, nullptr, 0) != RakNet::CONNECTION_ATTEMPT_STARTED)
            return false;
        const std::vector<uint8_t> request = Int32Message(kRequestClientInitMessage, {1});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Makes the request go out once, after the connection is accepted, and holds back the
        // check for the init reply until then.
        bool sent = false;
        while (std::chrono::steady_clock::now() < until)
        {
            m_Manager->NetworkFrameUpdate();
            if (!sent && pump.WaitFor(client, RakNet::ID_CONNECTION_REQUEST_ACCEPTED, 0))
            {
                client->Send(reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()),
                             RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, server, false);
                sent = true;
            }
            if (sent && pump.WaitFor(client, kClientInitMessage, 0))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};
}  // namespace

// Over the network: player 1 instantiates a prefab with IDs of its own
// batch; the server makes it, relays the call to player 2 and keeps it, and
// a player who joins later gets it after its 129.
TEST_F(Network_CallsOverLoopback, InstantiationIsRelayedAndKept)
{
    MakePrefab();
    // Port 0 lets the system choose a free one, so the tests do not depend on a fixed port; Join
    // reads the chosen port from the manager's peer.
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, "127.0.0.1"), 0);
    netkittest::PeerPtr first = netkittest::StartPeer(1, 0);
    netkittest::PeerPtr second = netkittest::StartPeer(1, 0);
    netkittest::PeerPtr late = netkittest::StartPeer(1, 0);
    ASSERT_TRUE(first && second && late);
    // The pump needs all three peers from the start, including the one that joins last, because it
    // is what receives their packets.
    netkittest::Pump pump{first.get(), second.get(), late.get()};
    ASSERT_TRUE(Join(pump, first.get()));
    ASSERT_TRUE(Join(pump, second.get()));

    // The first peer to join is player 1 and owns batch 2, so IDs 100 and 101 are its own and the
    // server accepts the call.
    const RakNet::BitStream payload = Payload(255, {NetworkViewID::Allocated(100), NetworkViewID::Allocated(101)});
    const RakNet::Time stamp = 1234;
    ASSERT_TRUE(first->RPC(NetworkManager::kInstantiateCall, &payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED,
                           0, m_Manager->GetPeer()->GetInternalID(), false, &stamp));
    std::optional<netkittest::Arrival> relayed = CallAt(pump, second.get());
    ASSERT_TRUE(relayed);
    EXPECT_EQ(CallName(relayed->data), NetworkManager::kInstantiateCall);
    // The caller's bits, and its time as the kit carries it across peers
    // (each side's clock offset moves it by a millisecond or so).
    const std::vector<uint8_t> expected = CallPacket(NetworkManager::kInstantiateCall, payload, stamp);
    ASSERT_EQ(relayed->data.size(), expected.size());
    // Skips the stamp's ID byte and its eight bytes of time, which may differ a little, and
    // compares the rest byte for byte.
    EXPECT_TRUE(std::equal(expected.begin() + 9, expected.end(), relayed->data.begin() + 9));
    RakNet::BitStream stamped(relayed->data.data(), relayed->data.size(), false);
    // Steps over the 8-bit ID, so the next 64 bits read are the time.
    stamped.IgnoreBits(8);
    uint64_t carried = 0;
    ASSERT_TRUE(stamped.Read(carried));
    EXPECT_NEAR(static_cast<double>(carried), static_cast<double>(stamp), 50.0);
    NetworkView* made = static_cast<NetworkView*>(m_Manager->FindNetworkView(NetworkViewID::Allocated(100)));
    ASSERT_NE(made, nullptr);
    TrackClone(made->GetGameObjectPtr());
    ASSERT_EQ(m_Manager->GetRPCBuffer().size(), 1u);

    ASSERT_TRUE(Join(pump, late.get()));
    std::optional<netkittest::Arrival> replayed = CallAt(pump, late.get());
    ASSERT_TRUE(replayed);
    EXPECT_EQ(CallName(replayed->data), NetworkManager::kInstantiateCall);
    // Allows 200 ms more for a call wrongly sent back to the first peer to arrive; without the
    // wait the check below could pass too early.
    pump.RunFor(200);
    for (const netkittest::Arrival& arrival : pump.Take(first.get(), RakNet::ID_TIMESTAMP))
        EXPECT_EQ(CallName(arrival.data), "") << "never back to the caller (state messages are stamped too)";
}
