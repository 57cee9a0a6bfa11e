#include <gtest/gtest.h>

#include <cmath>

#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/NetPeer.h"
#include "Kits/Net/Testing/NetKitTestSupport.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
using netkittest::RecordingPeer;

RecordingPeer* s_ViewPeer = nullptr;
RakNet::RakPeerInterface* CreateViewPeer()
{
    s_ViewPeer = new RecordingPeer();
    return s_ViewPeer;
}
void DestroyViewPeer(RakNet::RakPeerInterface* peer)
{
    delete peer;
}

std::vector<uint8_t> ViewMessage(uint8_t id, std::initializer_list<int32_t> values)
{
    RakNet::BitStream stream;
    stream.Write(id);
    for (int32_t value : values)
        stream.Write(value);
    const std::string bytes = stream.ToByteString();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

RakNet::SystemAddress ViewPlayer(int index)
{
    return RakNet::SystemAddress(("10.0.0." + std::to_string(index)).c_str(), 4000);
}

// The identifier of a sent state message (behind 27 and the time).
int ViewStateID(const RecordingPeer::Sent& sent)
{
    return sent.data.size() > 9 && sent.data[0] == RakNet::ID_TIMESTAMP ? sent.data[9] : -1;
}

// Views with transforms and rigid bodies on a server (a recording peer)
// with two registered players, in a world where the physics module runs.
class Network_View : public physicstest::PhysicsComponentTest
{
protected:
    void SetUp() override
    {
        PhysicsComponentTest::SetUp();
        Behaviour::RegisterClass();
        NetworkManager::RegisterClass();
        NetworkView::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        Behaviour::InitializeClass();
        NetworkManager::SetPeerCreationForTests(&CreateViewPeer, &DestroyViewPeer);
        m_Manager = Make<NetworkManager>();
        m_Manager->Reset();
        GetManagerContext().SetManager(ManagerContext::kNetworkManager, m_Manager);
    }
    void TearDown() override
    {
        GetManagerContext().SetManager(ManagerContext::kNetworkManager, nullptr);
        PhysicsComponentTest::TearDown();
        NetworkManager::SetPeerCreationForTests(nullptr, nullptr);
        Behaviour::CleanupClass();
        s_ViewPeer = nullptr;
    }

    void StartServerWithPlayers(int players)
    {
        ASSERT_EQ(m_Manager->InitializeServer(8, 25000), 0);
        for (int i = 0; i < players; ++i)
            s_ViewPeer->Queue(ViewMessage(kRequestClientInitMessage, {1}), ViewPlayer(i + 1));
        m_Manager->NetworkFrameUpdate();
        ASSERT_EQ(m_Manager->GetConnectionCount(), players);
        s_ViewPeer->sent.clear();
    }
    int32_t ScopeOf(int player) const
    {
        for (const ConnectedPlayer& record : m_Manager->GetPlayers())
            if (record.playerIndex == player)
                return record.scopeIndex;
        return -1;
    }

    // A network view of the ID on a new game object with a transform; it
    // observes the transform.
    NetworkView* MakeView(const char* name, const NetworkViewID& id, int32_t mode, Transform** transformOut = nullptr)
    {
        Transform* transform = MakeNode(name);
        NetworkView* view = Make<NetworkView>();
        transform->GetGameObject().AddComponentInternal(view);
        view->Reset();
        view->SetStateSynchronization(mode);
        view->SetViewID(id);
        if (transformOut != nullptr)
            *transformOut = transform;
        return view;
    }

    // Hands a sent state message to a receiving view as the manager does.
    static void Deliver(NetworkView& receiver, const std::vector<uint8_t>& data)
    {
        RakNet::BitStream stream(data.data(), data.size(), false);
        uint8_t id = 0;
        uint64_t time = 0;
        NetworkViewID viewID;
        ASSERT_TRUE(stream.Read(id) && stream.Read(time) && stream.Read(id) && viewID.Read(stream));
        NetworkMessageInfo info;
        info.timestamp = static_cast<double>(time) / 1000.0;
        info.sender = 0;
        info.viewID = viewID;
        receiver.ReceiveState(stream, info, id);
    }

    NetworkManager* m_Manager = nullptr;
};
}  // namespace

// Mode 1: a new player gets the initial state (128, reliable ordered) on
// the first tick, then updates (127, reliable ordered) only when something
// changed; a move of 0.000005 is below the position's threshold and travels
// as a 0 bit, so the copy keeps the position it had while the scale that
// changed with it arrives.
TEST_F(Network_View, DeltaModeSendsTheInitialStateThenChanges)
{
    StartServerWithPlayers(2);
    Transform* moved = nullptr;
    NetworkView* view = MakeView("Marker", NetworkViewID::Allocated(10), 1, &moved);
    Transform* copy = nullptr;
    NetworkView* mirror = MakeView("Copy", NetworkViewID::Allocated(11), 1, &copy);
    moved->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));

    view->SendStateToOthers();
    for (int player : {1, 2})
    {
        const std::vector<RecordingPeer::Sent> sent = s_ViewPeer->SentTo(ViewPlayer(player));
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(ViewStateID(sent[0]), kInitialStateMessage);
        EXPECT_EQ(sent[0].reliability, RakNet::RELIABLE_ORDERED);
        EXPECT_FALSE(sent[0].broadcast);
    }
    Deliver(*mirror, s_ViewPeer->sent[0].data);
    EXPECT_EQ(copy->GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(mirror->HasReceivedInitialState());
    s_ViewPeer->sent.clear();

    view->SendStateToOthers();
    EXPECT_TRUE(s_ViewPeer->sent.empty()) << "nothing changed";

    moved->SetLocalPosition(Vector3f(1.0f, 5.0f, 3.0f));
    view->SendStateToOthers();
    ASSERT_EQ(s_ViewPeer->sent.size(), 2u);
    for (const RecordingPeer::Sent& sent : s_ViewPeer->sent)
    {
        EXPECT_EQ(ViewStateID(sent), kStateUpdateMessage);
        EXPECT_EQ(sent.reliability, RakNet::RELIABLE_ORDERED);
    }
    Deliver(*mirror, s_ViewPeer->sent[0].data);
    EXPECT_EQ(copy->GetLocalPosition(), Vector3f(1.0f, 5.0f, 3.0f));
    s_ViewPeer->sent.clear();

    moved->SetLocalPosition(Vector3f(1.000005f, 5.0f, 3.0f));
    view->SendStateToOthers();
    EXPECT_TRUE(s_ViewPeer->sent.empty()) << "a move below the threshold is no change";
    moved->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    view->SendStateToOthers();
    ASSERT_EQ(s_ViewPeer->sent.size(), 2u);
    Deliver(*mirror, s_ViewPeer->sent[0].data);
    EXPECT_EQ(copy->GetLocalScale(), Vector3f(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(copy->GetLocalPosition(), Vector3f(1.0f, 5.0f, 3.0f)) << "the position travelled as a 0 bit";
}

// Other modes: the initial state reliable and ordered, then an unreliable
// sequenced update on every tick whether anything changed or not.
TEST_F(Network_View, UnreliableModeSendsEveryTick)
{
    StartServerWithPlayers(1);
    NetworkView* view = MakeView("Marker", NetworkViewID::Allocated(10), 2);
    const struct
    {
        int id;
        RakNet::PacketReliability reliability;
    } expected[] = {{kInitialStateMessage, RakNet::RELIABLE_ORDERED},
                    {kStateUpdateMessage, RakNet::UNRELIABLE_SEQUENCED},
                    {kStateUpdateMessage, RakNet::UNRELIABLE_SEQUENCED}};
    for (const auto& tick : expected)
    {
        s_ViewPeer->sent.clear();
        view->SendStateToOthers();
        ASSERT_EQ(s_ViewPeer->sent.size(), 1u);
        EXPECT_EQ(ViewStateID(s_ViewPeer->sent[0]), tick.id);
        EXPECT_EQ(s_ViewPeer->sent[0].reliability, tick.reliability);
    }
}

// Scope: a player taken out of scope receives nothing, the others go on; a
// scope index past the end counts as in scope and grows the array; a player
// put back in scope gets updates again. The texts name the view.
TEST_F(Network_View, ScopeChoosesThePlayers)
{
    StartServerWithPlayers(2);
    m_Manager->SetDebugLevel(1);
    Transform* moved = nullptr;
    NetworkView* view = MakeView("Marker", NetworkViewID::Allocated(10), 1, &moved);
    {
        LogCapture log;
        view->SetScope(ScopeOf(1), false);
        EXPECT_TRUE(log.Contains("Scope index " + std::to_string(ScopeOf(1)) + " is now out of scope for AllocatedID: 10"));
    }
    view->SendStateToOthers();
    EXPECT_TRUE(s_ViewPeer->SentTo(ViewPlayer(1)).empty());
    EXPECT_EQ(s_ViewPeer->SentTo(ViewPlayer(2)).size(), 1u);

    {
        LogCapture log;
        EXPECT_TRUE(view->IsInScope(7)) << "an index the view does not know is in scope";
        EXPECT_TRUE(log.Contains("New scope index 7 is now in scope for AllocatedID: 10"));
        view->SetScope(7, false);
        EXPECT_TRUE(log.Contains("Scope index 7 is now out of scope for AllocatedID: 10")) << "the array grew";
        EXPECT_FALSE(view->IsInScope(7));
    }

    view->SetScope(ScopeOf(1), true);
    s_ViewPeer->sent.clear();
    moved->SetLocalPosition(Vector3f(4.0f, 0.0f, 0.0f));
    view->SendStateToOthers();
    const std::vector<RecordingPeer::Sent> first = s_ViewPeer->SentTo(ViewPlayer(1));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(ViewStateID(first[0]), kInitialStateMessage) << "it never had the initial state";
    const std::vector<RecordingPeer::Sent> second = s_ViewPeer->SentTo(ViewPlayer(2));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(ViewStateID(second[0]), kStateUpdateMessage);
}

// The manager's tick: a player who connects later gets the initial state on
// its first tick while the others get updates; a disconnect forgets who had
// the initial state.
TEST_F(Network_View, LaterPlayersGetTheInitialStateFromTheTick)
{
    StartServerWithPlayers(1);
    double now = 10.0;
    static double* s_Now = nullptr;
    s_Now = &now;
    m_Manager->SetRealtimeClock([]() { return *s_Now; });
    Transform* moved = nullptr;
    NetworkView* view = MakeView("Marker", NetworkViewID::Allocated(10), 1, &moved);
    view->GetGameObject().SetActive(true);
    m_Manager->AddView(view, true);
    m_Manager->NetworkFrameUpdate();
    ASSERT_EQ(s_ViewPeer->SentTo(ViewPlayer(1)).size(), 1u);
    s_ViewPeer->sent.clear();

    s_ViewPeer->Queue(ViewMessage(kRequestClientInitMessage, {1}), ViewPlayer(2));
    moved->SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));
    now += 1.0;
    m_Manager->NetworkFrameUpdate();
    std::vector<int> first, second;
    for (const RecordingPeer::Sent& sent : s_ViewPeer->SentTo(ViewPlayer(1)))
        if (ViewStateID(sent) >= 0)
            first.push_back(ViewStateID(sent));
    for (const RecordingPeer::Sent& sent : s_ViewPeer->SentTo(ViewPlayer(2)))
        if (ViewStateID(sent) >= 0)
            second.push_back(ViewStateID(sent));
    EXPECT_EQ(first, std::vector<int>({kStateUpdateMessage}));
    EXPECT_EQ(second, std::vector<int>({kInitialStateMessage}));
    EXPECT_TRUE(view->GetInitialStateSent(ScopeOf(2)));

    const int32_t scope = ScopeOf(1);
    m_Manager->Disconnect(0, true);
    EXPECT_FALSE(view->GetInitialStateSent(scope));
    EXPECT_TRUE(view->GetOwnerAddress().IsUnassigned() || view->GetOwnerAddress().binaryAddress == 0);
    m_Manager->RemoveView(view);
    m_Manager->SetRealtimeClock(nullptr);
}

// On a client the view's state goes to the server only, whatever the
// server's group masks.
TEST_F(Network_View, ClientSendsOnlyToTheServer)
{
    const RakNet::SystemAddress server("10.0.0.9", 25000);
    ASSERT_EQ(m_Manager->Connect("10.0.0.9", 25000), 0);
    s_ViewPeer->Queue({RakNet::ID_CONNECTION_REQUEST_ACCEPTED}, server);
    s_ViewPeer->Queue(ViewMessage(kClientInitMessage, {1, 0, 3, 50, 1, 2}), server);
    m_Manager->NetworkFrameUpdate();
    ASSERT_TRUE(m_Manager->IsClient());
    m_Manager->GetConnectedPlayer(server)->sendGroupMask = 0;
    s_ViewPeer->sent.clear();

    NetworkView* view = MakeView("Marker", NetworkViewID::Allocated(100), 1);
    EXPECT_EQ(view->GetOwnerAddress(), m_Manager->GetPlayerAddress()) << "the ID is of this client's batch";
    view->SendState(server, false);
    ASSERT_EQ(s_ViewPeer->sent.size(), 1u);
    EXPECT_EQ(s_ViewPeer->sent[0].target, server);
    EXPECT_EQ(ViewStateID(s_ViewPeer->sent[0]), kInitialStateMessage);
}

// Receiving in mode 1: an update before any initial state is refused with
// its error and changes nothing; after the initial state updates apply.
TEST_F(Network_View, UpdatesBeforeTheInitialStateAreRefused)
{
    StartServerWithPlayers(1);
    Transform* moved = nullptr;
    NetworkView* view = MakeView("Marker", NetworkViewID::Allocated(10), 1, &moved);
    Transform* copy = nullptr;
    NetworkView* mirror = MakeView("Copy", NetworkViewID::Allocated(11), 1, &copy);
    moved->SetLocalPosition(Vector3f(3.0f, 0.0f, 0.0f));
    view->SendStateToOthers();
    const std::vector<uint8_t> initial = s_ViewPeer->sent.at(0).data;
    s_ViewPeer->sent.clear();
    moved->SetLocalPosition(Vector3f(6.0f, 0.0f, 0.0f));
    view->SendStateToOthers();
    const std::vector<uint8_t> update = s_ViewPeer->sent.at(0).data;
    ASSERT_EQ(ViewStateID(s_ViewPeer->sent[0]), kStateUpdateMessage);

    {
        LogCapture log;
        Deliver(*mirror, update);
        EXPECT_TRUE(log.Contains("Received state update for view ID AllocatedID: 11 but no initial state has ever "
                                 "been sent. Ignoring message."));
    }
    EXPECT_EQ(copy->GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    Deliver(*mirror, initial);
    Deliver(*mirror, update);
    EXPECT_EQ(copy->GetLocalPosition(), Vector3f(6.0f, 0.0f, 0.0f));
}

// A rigid body travels as the physics module gives its state: position,
// rotation, velocity and angular velocity arrive in the copy's body.
TEST_F(Network_View, RigidBodiesTravelThroughThePhysicsModule)
{
    StartServerWithPlayers(1);
    Transform* moved = nullptr;
    NetworkView* view = MakeView("Crate", NetworkViewID::Allocated(10), 1, &moved);
    Rigidbody* body = Add<Rigidbody>(*moved);
    view->SetObserved(body);
    Transform* copy = nullptr;
    NetworkView* mirror = MakeView("CrateCopy", NetworkViewID::Allocated(11), 1, &copy);
    Rigidbody* copyBody = Add<Rigidbody>(*copy);
    mirror->SetObserved(copyBody);
    ASSERT_NE(GetIPhysics(), nullptr);

    RigidbodyState state;
    state.position = Vector3f(1.0f, 2.0f, 3.0f);
    state.rotation = Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    state.velocity = Vector3f(0.0f, 4.0f, 0.0f);
    state.angularVelocity = Vector3f(0.5f, 0.0f, 0.0f);
    ASSERT_TRUE(GetIPhysics()->SetRigidbodyState(*body, state));
    view->SendStateToOthers();
    ASSERT_EQ(s_ViewPeer->sent.size(), 1u);
    Deliver(*mirror, s_ViewPeer->sent[0].data);
    RigidbodyState arrived;
    ASSERT_TRUE(GetIPhysics()->GetRigidbodyState(*copyBody, arrived));
    EXPECT_EQ(arrived.position, state.position);
    EXPECT_NEAR(arrived.rotation.y, state.rotation.y, 1e-6f);
    EXPECT_NEAR(arrived.rotation.w, state.rotation.w, 1e-6f);
    EXPECT_EQ(arrived.velocity, state.velocity);
    EXPECT_EQ(arrived.angularVelocity, state.angularVelocity);

    s_ViewPeer->sent.clear();
    view->SendStateToOthers();
    EXPECT_TRUE(s_ViewPeer->sent.empty()) << "a body at rest sends nothing in mode 1";
    state.velocity = Vector3f(0.0f, 4.5f, 0.0f);
    GetIPhysics()->SetRigidbodyState(*body, state);
    view->SendStateToOthers();
    ASSERT_EQ(s_ViewPeer->sent.size(), 1u);
    Deliver(*mirror, s_ViewPeer->sent[0].data);
    GetIPhysics()->GetRigidbodyState(*copyBody, arrived);
    EXPECT_EQ(arrived.velocity, Vector3f(0.0f, 4.5f, 0.0f));

    // Without the module nothing is packed.
    IPhysics* module = SetIPhysics(nullptr);
    {
        LogCapture log;
        RakNet::BitStream stream;
        dynamic_array<uint8_t> image;
        EXPECT_FALSE(view->Pack(stream, kInitialStateMessage, nullptr, &image));
        EXPECT_TRUE(log.Contains("Network View synchronization of Rigidbody needs the physics module"));
    }
    SetIPhysics(module);
}

// What a view cannot serialise: another class is refused with the class's
// name when sending and with the engine's error when receiving; a view
// whose observed component is gone sends nothing and says so on receiving.
TEST_F(Network_View, UnsupportedAndMissingObservedComponents)
{
    StartServerWithPlayers(1);
    Transform* moved = nullptr;
    NetworkView* view = MakeView("Box", NetworkViewID::Allocated(10), 1, &moved);
    BoxCollider* box = Add<BoxCollider>(*moved);
    view->SetObserved(box);
    {
        LogCapture log;
        RakNet::BitStream stream;
        dynamic_array<uint8_t> image;
        EXPECT_FALSE(view->Pack(stream, kInitialStateMessage, nullptr, &image));
        EXPECT_TRUE(log.Contains(
            "Network View synchronization of  BoxCollider is not supported. Pack the state manually from a script."));
    }
    // A valid state message for it.
    NetworkView* other = MakeView("Source", NetworkViewID::Allocated(12), 1);
    other->SendStateToOthers();
    const std::vector<uint8_t> state = s_ViewPeer->sent.at(0).data;
    {
        LogCapture log;
        Deliver(*view, state);
        EXPECT_TRUE(log.Contains("Network View synchronization error. Received packet but the observed class is not "
                                 "supported as a synchronization type"));
    }
    view->SetObserved(nullptr);
    {
        LogCapture log;
        s_ViewPeer->sent.clear();
        view->SendStateToOthers();
        Deliver(*view, state);
        EXPECT_TRUE(log.Contains(
            "Receiving state for an object whose network view exists but the observed object no longer exists"));
    }
}

// The stored form: after the behaviour's fields m_StateSynchronization,
// m_Observed and m_ViewID (m_ID and m_Type; the level prefix is not
// stored), read back into a new view; Reset observes the own transform.
TEST_F(Network_View, StoredForm)
{
    Transform* transform = nullptr;
    NetworkView* view = MakeView("Stored", NetworkViewID::Scene(5, 9), 2, &transform);
    EXPECT_EQ(view->GetObserved(), transform) << "Reset observes the transform";

    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, view, static_cast<int32_t>(sizeof(NetworkView)));
    view->Transfer_TypeTreeBuild(build);
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(tree.Root());
    ASSERT_GE(fields.size(), 3u);
    const TypeTreeIterator& mode = fields[fields.size() - 3];
    const TypeTreeIterator& observed = fields[fields.size() - 2];
    const TypeTreeIterator& id = fields[fields.size() - 1];
    EXPECT_STREQ(mode.Name(), "m_StateSynchronization");
    EXPECT_STREQ(mode.Type(), "int");
    EXPECT_STREQ(observed.Name(), "m_Observed");
    EXPECT_STREQ(observed.Type(), "PPtr<Component>");
    EXPECT_STREQ(id.Name(), "m_ViewID");
    EXPECT_STREQ(id.Type(), "NetworkViewID");
    const std::vector<TypeTreeIterator> words = settingstest::ChildrenOf(id);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_STREQ(words[0].Name(), "m_ID");
    EXPECT_STREQ(words[0].Type(), "unsigned int");
    EXPECT_STREQ(words[1].Name(), "m_Type");
    EXPECT_STREQ(words[1].Type(), "unsigned int");

    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*view);
    NetworkView* loaded = Make<NetworkView>();
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, bytes, *loaded));
    EXPECT_EQ(loaded->GetStateSynchronization(), 2);
    EXPECT_EQ(loaded->GetObserved(), transform);
    EXPECT_EQ(loaded->GetViewID(), NetworkViewID::Scene(5, 0)) << "the level prefix is not stored";
}

// Loading: a scene ID read from a file takes the manager's current level
// prefix; an allocated ID, or a view awoken otherwise, keeps its own; every
// loaded view joins the manager's list of all views.
TEST_F(Network_View, LoadedSceneIDsTakeTheLevelPrefix)
{
    m_Manager->SetLevelPrefix(7);
    const struct
    {
        NetworkViewID stored;
        AwakeFromLoadMode mode;
        NetworkViewID awake;
    } cases[] = {
        {NetworkViewID::Scene(4, 0), kAwakeFromLoadFromFile, NetworkViewID::Scene(4, 7)},
        {NetworkViewID::Scene(4, 2), kAwakeFromLoadDefault, NetworkViewID::Scene(4, 2)},
        {NetworkViewID::Allocated(30), kAwakeFromLoadFromFile, NetworkViewID::Allocated(30)},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.stored.ToString());
        NetworkView* view = MakeView("Loaded", test.stored, 1);
        view->AwakeFromLoad(test.mode);
        EXPECT_EQ(view->GetViewID(), test.awake);
        const std::vector<NetworkViewLink*>& all = m_Manager->GetAllViews();
        EXPECT_NE(std::find(all.begin(), all.end(), view), all.end());
    }
}
