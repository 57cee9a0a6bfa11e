// Calls to scripts through network views: script classes of a test assembly
// ("NetworkScriptTests.dll") over the engine's API assembly, on a server
// manager whose recording peer hands out the calls a test queues.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Kits/BaseLib/BaseLib.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/NetPeer.h"
#include "Kits/Net/Testing/NetKitTestSupport.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Testing/ScriptWorldTeardown.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStatePacker.h"
#include "Runtime/Network/NetworkView.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace nettest
{
// The same name is used to register the assembly, to open it and to list it for the script
// manager, so the three uses have to agree.
const char* const kAssembly = "NetworkScriptTests.dll";

// Scripts have no way to reach the fixture, so they report through this one list. It outlives each
// test, which is why SetUp and TearDown both clear it.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// %g drops trailing zeros and keeps six significant digits: 7.0 becomes "7" and 1.5 stays "1.5".
// The expected journal texts depend on that form.
std::string Number(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%g", value);
    return buffer;
}

std::string InfoText(const QuarnEngine::NetworkMessageInfo& info)
{
    return "sender " + std::to_string(info.m_Sender.index) + " at " + Number(info.m_TimeStamp) + " view " +
           std::to_string(info.m_ViewID.b);
}

// Methods of every argument form a call carries, one that cannot take one
// (double), and the instantiation message.
struct Gunner : QuarnEngine::MonoBehaviour
{
    // Arguments are decoded in parameter order, so a test has to write int, float, text and flag
    // in just this order. The message info is filled in from the packet and the view, not written
    // by the test.
    void Fire(int32_t shots, float power, ManagedString* who, Bool loud, QuarnEngine::NetworkMessageInfo info)
    {
        Journal().push_back("Gunner.Fire " + std::to_string(shots) + " " + Number(power) + " " +
                            mr::StringToUtf8(who) + (loud.value != 0 ? " loud " : " quiet ") + InfoText(info));
    }
    void Aim(QuarnEngine::Vector3 at, QuarnEngine::Quaternion turn, QuarnEngine::NetworkViewID target,
             QuarnEngine::NetworkPlayer player)
    {
        // Of the rotation only w is recorded, so a test that has to tell rotations apart by x, y
        // or z needs more text here.
        Journal().push_back("Gunner.Aim " + Number(at.x) + "," + Number(at.y) + "," + Number(at.z) + " " +
                            Number(turn.w) + " " + std::to_string(target.b) + " " + std::to_string(player.index));
    }
    void Tally(ManagedArrayOf<int32_t>* counts)
    {
        std::string text = "Gunner.Tally";
        for (int32_t i = 0; i < mr::ArrayLength(counts); ++i)
            text += " " + std::to_string(counts->Get(i));
        Journal().push_back(text);
    }
    // A double is not a form a call can carry, so an arriving "Wide" is expected to skip this
    // method and go on to the next script. A journal line from here would mean the refusal did not
    // happen.
    void Wide(double value) { Journal().push_back("Gunner.Wide " + Number(value)); }
    void OnNetworkInstantiate(QuarnEngine::NetworkMessageInfo info)
    {
        Journal().push_back("Gunner.OnNetworkInstantiate " + InfoText(info));
    }
};
// The second script: takes Wide as an int.
struct Backup : QuarnEngine::MonoBehaviour
{
    // Shares its name with Gunner's method but takes an int, so the same packet that fails there
    // can be decoded here.
    void Wide(int32_t value) { Journal().push_back("Backup.Wide " + std::to_string(value)); }
};
// A script whose state a view synchronises: its score through the stream,
// and whether the stream pointed at a packer.
struct Scorer : QuarnEngine::MonoBehaviour
{
    int32_t score;
    // One body serves both directions. The packer decides whether score is copied into the stream
    // or overwritten from it, so a test sees a sent value turn up in another instance.
    void OnSerializeNetworkView(QuarnEngine::BitStream* stream, QuarnEngine::NetworkMessageInfo info)
    {
        NetworkStatePacker* packer = static_cast<NetworkStatePacker*>(stream->m_Ptr);
        Journal().push_back(std::string("Scorer.OnSerializeNetworkView ") +
                            (packer == nullptr ? "no packer" : packer->IsReading() ? "reading" : "writing") + " " +
                            InfoText(info));
        // Remembered so that a test can look at m_Ptr after the call has returned, when it should
        // no longer point at the packer.
        LastStream() = stream;
        if (packer != nullptr)
            packer->Serialize(score);
    }
    // Returns a reference to the pointer, so the same function serves for storing the stream and
    // for reading it back. It is null until a first call has run.
    static QuarnEngine::BitStream*& LastStream()
    {
        static QuarnEngine::BitStream* stream = nullptr;
        return stream;
    }
};
// A method of a call's name without the RPC attribute.
struct Unmarked : QuarnEngine::MonoBehaviour
{
    void Fire(int32_t) { Journal().push_back("Unmarked.Fire"); }
};
}  // namespace nettest

QUARN_DECLARE_MANAGED_TYPE(nettest::Gunner);
QUARN_DECLARE_MANAGED_TYPE(nettest::Backup);
QUARN_DECLARE_MANAGED_TYPE(nettest::Unmarked);
QUARN_DECLARE_MANAGED_TYPE(nettest::Scorer);

QUARN_DEFINE_MANAGED_TYPE(nettest::Gunner)
{
    typedef nettest::Gunner S;
    builder.Name("NetworkTests", "Gunner").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // The string is the name a packet carries. The RPC attribute is what gets the method
    // registered with the peer and lets an arriving call run it.
    builder.Method("Fire", &S::Fire).Attribute<QuarnEngine::RPC>();
    builder.Method("Aim", &S::Aim).Attribute<QuarnEngine::RPC>();
    builder.Method("Tally", &S::Tally).Attribute<QuarnEngine::RPC>();
    builder.Method("Wide", &S::Wide).Attribute<QuarnEngine::RPC>();
    // Left without the attribute on purpose: the message is called by name on instantiation, and a
    // test checks that the peer has no such remote call.
    builder.Method("OnNetworkInstantiate", &S::OnNetworkInstantiate);
}
QUARN_DEFINE_MANAGED_TYPE(nettest::Backup)
{
    builder.Name("NetworkTests", "Backup").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("Wide", &nettest::Backup::Wide).Attribute<QuarnEngine::RPC>();
}
QUARN_DEFINE_MANAGED_TYPE(nettest::Scorer)
{
    builder.Name("NetworkTests", "Scorer").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("score", &nettest::Scorer::score, kFieldAttrPublic);
    builder.Method("OnSerializeNetworkView", &nettest::Scorer::OnSerializeNetworkView);
}
QUARN_DEFINE_MANAGED_TYPE(nettest::Unmarked)
{
    builder.Name("NetworkTests", "Unmarked").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // No attribute here, so a call to "Fire" finds the method and is still refused. That gives a
    // different error from a name that no script has.
    builder.Method("Fire", &nettest::Unmarked::Fire);
}

using namespace nettest;

namespace
{
// Swallows whatever is printed while it is installed as the console hook.
int QuietScriptConsole(int, const char*, va_list)
{
    return 0;
}

// The managed runtime is started once per process. The result sits in a local static, so every
// later test gets the first answer, a failure included, and no second start is tried.
bool EnsureNetworkScriptRuntime()
{
    static const bool ready = [] {
        const std::string folder = ::testing::TempDir();
        const char* argv[] = {"NetworkTests"};
        baselib::RegisterBaseLibrary();
        quarnapi::RegisterQuarnEngineAssembly();
        // The classes are registered before the runtime starts and before the assembly is opened
        // by name further down.
        mr::RegisterAssembly(kAssembly, [](mr::AssemblyBuilder& assembly) {
            assembly.Add<Gunner>();
            assembly.Add<Backup>();
            assembly.Add<Unmarked>();
            assembly.Add<Scorer>();
        });
        const bool started = ManagedRuntimeStart(folder.c_str(), folder.c_str(), 1, argv);
        return started && ManagedDomainAssemblyOpen("QuarnEngine.dll") != nullptr &&
               ManagedDomainAssemblyOpen(kAssembly) != nullptr;
    }();
    return ready;
}

// Set when the manager asks for a peer and used by the tests to queue packets and read what was
// sent. It does not own the peer, which is deleted through DestroyScriptPeer.
netkittest::RecordingPeer* s_ScriptPeer = nullptr;
RakNet::RakPeerInterface* CreateScriptPeer()
{
    s_ScriptPeer = new netkittest::RecordingPeer();
    return s_ScriptPeer;
}
void DestroyScriptPeer(RakNet::RakPeerInterface* peer)
{
    delete peer;
}

RakNet::SystemAddress ScriptPlayer(int index)
{
    return RakNet::SystemAddress(("10.0.0." + std::to_string(index)).c_str(), 4000);
}

// A call's arguments: the view ID, the mode, then what the test writes.
struct Call
{
    // The receiver reads the view ID first and then the mode, so both go in before any argument.
    // The mode takes its low three bits and no more, which leaves the arguments after it unaligned
    // to bytes.
    explicit Call(uint32_t view, uint8_t mode = kRPCServer)
    {
        NetworkViewID::Allocated(view).Write(stream);
        stream.WriteBits(&mode, 3, true);
    }
    // Returns the call itself so that arguments can be chained in parameter order, as in
    // Call(120).Int(3).Float(1.5f).
    Call& Int(int32_t value)
    {
        // False makes the packer write. Serialize works on a variable because it would store into
        // it when reading, which is why these helpers take their values by copy.
        NetworkStatePacker(&stream, false).Serialize(value);
        return *this;
    }
    Call& Float(float value)
    {
        NetworkStatePacker(&stream, false).Serialize(value, 0.0f);
        return *this;
    }
    Call& Text(std::string value)
    {
        NetworkStatePacker(&stream, false).Serialize(value);
        return *this;
    }
    Call& Flag(bool value)
    {
        NetworkStatePacker(&stream, false).Serialize(value);
        return *this;
    }
    Call& View(uint32_t id)
    {
        NetworkViewID value = NetworkViewID::Allocated(id);
        NetworkStatePacker(&stream, false).Serialize(value);
        return *this;
    }
    // Does not change the call, so one Call can be packed more than once. The stamp is in
    // milliseconds and reaches scripts in seconds: 7000 is journaled as "at 7".
    std::vector<uint8_t> Packet(const char* name, RakNet::Time stamp = 5000) const
    {
        RakNet::BitStream out;
        RakNet::RakPeerInterface::WriteRPC(&out, name, &stream, &stamp);
        const std::string bytes = out.ToByteString();
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    RakNet::BitStream stream;
};

std::string ScriptCallName(const std::vector<uint8_t>& data)
{
    // A stamped packet has one identifier byte and eight bytes of time in front, so the call
    // itself starts at byte 9.
    size_t at = !data.empty() && data[0] == RakNet::ID_TIMESTAMP ? 9 : 0;
    // The first test guarantees that the identifier and length bytes exist before they are read;
    // the last one, that the name fits. A stamped "Wide" needs 9 + 2 + 4 = 15 bytes. Anything that
    // fails gives an empty name.
    if (at + 2 > data.size() || data[at] != RakNet::ID_RPC || at + 2 + data[at + 1] > data.size())
        return std::string();
    return std::string(reinterpret_cast<const char*>(&data[at + 2]), data[at + 1]);
}
}  // namespace

// A class registry with game objects, transforms, script components, the
// network manager (a server with players 1 and 2 on a recording peer) and
// network views; a scripting manager over the test assembly and the
// engine's.
class Network_ScriptCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureNetworkScriptRuntime());
        basetest::EnsureObjectCore();
        // Each test works on its own class tables. The previous ones are kept and put back by
        // TearDown, so registrations made here do not leak into other tests.
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        MonoBehaviour::RegisterClass();
        NamedObject::RegisterClass();
        TextAsset::RegisterClass();
        MonoScript::RegisterClass();
        MonoManager::RegisterClass();
        DelayedCallManager::RegisterClass();
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        NetworkManager::RegisterClass();
        NetworkView::RegisterClass();
        // Has to follow the last RegisterClass, since it works from the classes registered so far.
        // A new class belongs above this line.
        ClassRegistry::BuildDerivedRanges();
        GameObject::InitializeClass();
        MessageHandler::Create();
        Behaviour::InitializeClass();
        MonoBehaviour::InitializeClass();
        NetworkView::InitializeClass();
        GetMessageHandler().ResolveAll();

        m_Delayed = Make<DelayedCallManager>();
        m_PreviousDelayed = SetDelayedCallManager(m_Delayed);
        // Installed before the manager exists, so that whenever it creates its peer it gets the
        // recording one and no real socket is opened.
        NetworkManager::SetPeerCreationForTests(&CreateScriptPeer, &DestroyScriptPeer);
        m_Network = Make<NetworkManager>();
        m_Network->Reset();
        GetManagerContext().SetManager(ManagerContext::kNetworkManager, m_Network);
        m_Manager = Make<MonoManager>();
        m_Manager->GetAssemblyNames() = {kAssembly, "QuarnEngine.dll"};
        GetManagerContext().SetManager(ManagerContext::kMonoManager, m_Manager);
        {
            // The console is silenced only while the assemblies load. The previous hook goes back
            // at once, so output from the tests themselves takes its usual way.
            ConsolePrintHook previous = GetConsolePrintHook();
            SetConsolePrintHook(&QuietScriptConsole);
            m_Manager->AwakeFromLoad(kAwakeFromLoadFromFile);
            SetConsolePrintHook(previous);
        }
        ASSERT_EQ(m_Network->InitializeServer(8, 25000), 0);
        for (int i = 1; i <= 2; ++i)
        {
            RakNet::BitStream request;
            request.Write(static_cast<uint8_t>(kRequestClientInitMessage));
            request.Write(int32_t(1));
            const std::string bytes = request.ToByteString();
            s_ScriptPeer->Queue(std::vector<uint8_t>(bytes.begin(), bytes.end()), ScriptPlayer(i));
        }
        m_Network->NetworkFrameUpdate();
        ASSERT_EQ(m_Network->GetConnectionCount(), 2);
        // The server's replies to the joins are dropped here, so the send counts in a test cover
        // only what that test caused.
        s_ScriptPeer->sent.clear();
        Journal().clear();
    }

    void TearDown() override
    {
        // The context lets go of the network manager before the object itself is destroyed with
        // the rest, so no lookup can return a dead manager.
        GetManagerContext().SetManager(ManagerContext::kNetworkManager, nullptr);
        scripttest::DestroyScriptWorldObjects(m_Created, m_Manager, m_Delayed, m_PreviousDelayed);
        // Reset after the objects are gone: destroying the manager may still have to hand its peer
        // to DestroyScriptPeer.
        NetworkManager::SetPeerCreationForTests(nullptr, nullptr);
        NetworkView::CleanupClass();
        MonoBehaviour::CleanupClass();
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        // The old tables become current again before this test's tables are destroyed, so the
        // registry never works on freed ones.
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
        Journal().clear();
        s_ScriptPeer = nullptr;
    }

    template<class T>
    T* Make()
    {
        // The cast relies on T::kClassID naming T itself. A failed creation is reported but does
        // not stop the test, so the caller then gets null.
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        EXPECT_NE(object, nullptr);
        if (object != nullptr)
            m_Created.push_back(object->GetInstanceID());
        return object;
    }

    // An active game object with a transform, a network view of the ID and
    // script components of the classes, in order.
    NetworkView* MakeViewed(const char* name, uint32_t id, std::initializer_list<ManagedClass*> scripts)
    {
        GameObject* gameObject = Make<GameObject>();
        gameObject->SetName(name);
        Transform* transform = Make<Transform>();
        transform->Reset();
        // The order of attachment fixes the component indices: transform 0, network view 1, first
        // script 2. The state test fetches its script by index 2.
        gameObject->AddComponentInternal(transform);
        NetworkView* view = Make<NetworkView>();
        gameObject->AddComponentInternal(view);
        view->SetStateSynchronization(0);
        for (ManagedClass* klass : scripts)
        {
            std::string error;
            Component* added = AddComponent(*gameObject, CLASS_MonoBehaviour, klass, &error);
            EXPECT_TRUE(error.empty()) << error;
            // AddComponent creates the script itself without going through Make, so its ID has to
            // be added to the teardown list by hand.
            if (added != nullptr)
                m_Created.push_back(added->GetInstanceID());
        }
        // Activated once every component is attached, so the scripts and the view become active
        // together.
        gameObject->SetActive(true);
        view->SetViewID(NetworkViewID::Allocated(id));
        return view;
    }

    // Queues the packet and runs one frame, so the call has been handled when this returns and the
    // journal can be checked on the next line.
    void Deliver(const std::vector<uint8_t>& packet, int from = 1)
    {
        s_ScriptPeer->Queue(packet, ScriptPlayer(from));
        m_Network->NetworkFrameUpdate();
    }

    MonoManager* m_Manager = nullptr;
    NetworkManager* m_Network = nullptr;
    DelayedCallManager* m_Delayed = nullptr;

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    DelayedCallManager* m_PreviousDelayed = nullptr;
    std::vector<InstanceID> m_Created;
};

// The script-class cache registers every method marked RPC with the peer;
// a call finds its view and decodes each argument by the parameter's type;
// a script whose parameters do not match passes the call to the next one.
TEST_F(Network_ScriptCalls, MarkedMethodsTakeTheirArguments)
{
    // Gunner comes first, so it is asked first. The "Wide" case below depends on this order.
    MakeViewed("Turret", 120, {mr::ClassOf<Gunner>(), mr::ClassOf<Backup>()});
    RakNet::RakPeerInterface* peer = m_Network->GetPeer();
    for (const char* name : {"Fire", "Aim", "Tally", "Wide"})
        EXPECT_TRUE(peer->IsRemoteProcedureCallRegistered(name)) << name;
    EXPECT_FALSE(peer->IsRemoteProcedureCallRegistered("OnNetworkInstantiate"));

    Deliver(Call(120).Int(3).Float(1.5f).Text("Ann").Flag(true).Packet("Fire", 7000));
    Call aim(120);
    aim.Float(1).Float(2).Float(3);
    // The rotation goes as x, y, z, w, so the last 1 is the w that the journal shows.
    aim.Float(0).Float(0).Float(0).Float(1);
    aim.View(77).Int(2);
    Deliver(aim.Packet("Aim"));
    Call counts(120);
    // An array is its element count followed by the raw elements: here 3 and then 12 bytes. The
    // elements bypass the packer, unlike the count.
    counts.Int(3);
    for (int32_t value : {4, 5, 6})
    {
        int32_t little = value;  // the byte block is the array's memory
        counts.stream.Write(reinterpret_cast<const char*>(&little), 4);
    }
    Deliver(counts.Packet("Tally"));
    LogCapture log;
    // Gunner is tried first, fails on its double and logs the mismatch. Backup still reads 9, so
    // the failed attempt must leave the arguments readable from their start.
    Deliver(Call(120).Int(9).Packet("Wide"));
    EXPECT_EQ(Journal(), std::vector<std::string>({"Gunner.Fire 3 1.5 Ann loud sender 1 at 7 view 120",
                                                   "Gunner.Aim 1,2,3 1 77 2", "Gunner.Tally 4 5 6", "Backup.Wide 9"}));
    EXPECT_TRUE(log.Contains("Failed to invoke arriving RPC method because the parameters didn't match the function "
                             "declaration. 'Wide' of 'Gunner'."));
}

// What is refused, each with its text: an unknown view, a sender that is
// not connected, a method without the attribute, a method no script has,
// an array count the arguments cannot hold, a value cut short.
TEST_F(Network_ScriptCalls, RefusedCalls)
{
    MakeViewed("Turret", 120, {mr::ClassOf<Gunner>()});
    MakeViewed("Plain", 121, {mr::ClassOf<Unmarked>()});
    struct Case
    {
        const char* what;
        std::vector<uint8_t> packet;
        int from;
        const char* logged;
    };
    Call huge(120);
    // Claims 268435456 ints, a gigabyte of elements, with none in the packet. The count has to be
    // checked against the data that is left before an array is made.
    huge.Int(0x10000000);
    // The last two entries look for just the end of the mismatch message, enough to show which
    // method of which script turned the call down. "Cut short" supplies one of Fire's four written
    // arguments.
    const Case cases[] = {
        {"unknown view", Call(999).Int(1).Packet("Fire"), 1,
         "Could't invoke RPC function 'Fire' because the networkView 'AllocatedID: 999' doesn't exist"},
        {"stranger", Call(120).Int(1).Packet("Fire"), 9, "the sender is not connected"},
        {"no attribute", Call(121).Int(1).Packet("Fire"), 1,
         "RPC call failed because the function 'Fire' in 'Unmarked' does not have the RPC attribute."},
        {"no script has it", Call(121).Packet("Wide"), 1,
         "RPC call failed because the function 'Wide' does not exist in any script attached to'Plain'"},
        {"array count", huge.Packet("Tally"), 1, "'Tally' of 'Gunner'."},
        {"cut short", Call(120).Int(1).Packet("Fire"), 1, "'Fire' of 'Gunner'."},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // A fresh capture for each case, so a message from an earlier case cannot satisfy a later
        // one.
        LogCapture log;
        Deliver(test.packet, test.from);
        EXPECT_TRUE(log.Contains(test.logged));
    }
    // Checked once after the loop: if any of the cases had run a script, its line would still be
    // here.
    EXPECT_TRUE(Journal().empty());
}

// The server passes a call on: "others" to every player but the caller
// (and runs it here), a call for one player only to that player, with the
// pass-on bit cleared, without running it here.
TEST_F(Network_ScriptCalls, ServerPassesCallsOn)
{
    MakeViewed("Turret", 120, {mr::ClassOf<Backup>()});
    // Comes from player 1, the default sender. Player 2 is then the one remaining receiver, and
    // the buffered flag makes the server keep the call.
    Deliver(Call(120, kRPCOthers | kRPCBuffered).Int(5).Packet("Wide"));
    EXPECT_EQ(Journal(), std::vector<std::string>({"Backup.Wide 5"}));
    ASSERT_EQ(s_ScriptPeer->SentTo(ScriptPlayer(2)).size(), 1u);
    EXPECT_EQ(ScriptCallName(s_ScriptPeer->SentTo(ScriptPlayer(2))[0].data), "Wide");
    EXPECT_TRUE(s_ScriptPeer->SentTo(ScriptPlayer(1)).empty());
    EXPECT_EQ(m_Network->GetRPCBuffer().size(), 1u);

    s_ScriptPeer->sent.clear();
    Journal().clear();
    Call specific(120, kRPCSpecificPlayer);
    // The set bit says that a player number follows and that the server is to pass the call on.
    // After it come player 2 and the real argument, 6.
    specific.stream.Write1();
    specific.Int(2).Int(6);
    Deliver(specific.Packet("Wide"));
    EXPECT_TRUE(Journal().empty());
    ASSERT_EQ(s_ScriptPeer->SentTo(ScriptPlayer(2)).size(), 1u);
    // What player 2 should get: the bit is 0 and the player number is gone, so the argument
    // follows the bit directly.
    Call expected(120, kRPCSpecificPlayer);
    expected.stream.Write0();
    expected.Int(6);
    const std::vector<uint8_t> sent = s_ScriptPeer->SentTo(ScriptPlayer(2))[0].data;
    const std::vector<uint8_t> plain = expected.Packet("Wide");
    ASSERT_EQ(sent.size(), plain.size());
    // The comparison starts at byte 9, behind the identifier and the time, so the stamp of the
    // passed-on packet plays no part.
    EXPECT_TRUE(std::equal(plain.begin() + 9, plain.end(), sent.begin() + 9)) << "the same call with the bit cleared";

    // That player runs it here.
    Journal().clear();
    // With the bit cleared the same mode means "run it", so the argument is decoded here and
    // nothing has to be passed on.
    Deliver(expected.Packet("Wide"), 2);
    EXPECT_EQ(Journal(), std::vector<std::string>({"Backup.Wide 6"}));
}

// A view's own call: sent to the receivers the mode names, kept when asked,
// run here for "all"; what a player receives decodes into the same call.
TEST_F(Network_ScriptCalls, ViewsSendTheirOwnCalls)
{
    NetworkView* view = MakeViewed("Turret", 120, {mr::ClassOf<Backup>()});
    struct Case
    {
        int32_t mode;
        bool runsHere;
        size_t kept;
    };
    // The view belongs to the server, so kRPCServer runs here and sends nothing, while kRPCOthers
    // sends and does not run here.
    const Case cases[] = {
        {kRPCOthers, false, 0},
        {kRPCOthers | kRPCBuffered, false, 1},
        {kRPCAll | kRPCBuffered, true, 1},
        {kRPCServer, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        s_ScriptPeer->sent.clear();
        Journal().clear();
        // Kept calls pile up over the loop, and delivering a buffered call back below adds to them
        // as well. Each round therefore compares the growth, not the total.
        const size_t keptBefore = m_Network->GetRPCBuffer().size();
        RakNet::BitStream values;
        int32_t value = 8;
        NetworkStatePacker(&values, false).Serialize(value);
        EXPECT_TRUE(view->SendRPC("Wide", c.mode, values));
        EXPECT_EQ(Journal(), c.runsHere ? std::vector<std::string>({"Backup.Wide 8"}) : std::vector<std::string>());
        EXPECT_EQ(m_Network->GetRPCBuffer().size() - keptBefore, c.kept);
        // The mask takes off the buffered flag, so kRPCAll | kRPCBuffered is judged by its
        // receivers alone. Each player gets one packet, or none when the server is the receiver.
        const size_t expectedSends = (c.mode & kRPCReceiverMask) == kRPCServer ? 0u : 1u;
        for (int player : {1, 2})
            ASSERT_EQ(s_ScriptPeer->SentTo(ScriptPlayer(player)).size(), expectedSends) << player;
        if (expectedSends == 0)
            continue;
        // The bytes a player got, arriving here, run the same method.
        Journal().clear();
        // Copied before Deliver, which makes the server pass the call on and so adds to the
        // recorded sends.
        const std::vector<uint8_t> sent = s_ScriptPeer->SentTo(ScriptPlayer(1))[0].data;
        EXPECT_EQ(ScriptCallName(sent), "Wide");
        Deliver(sent, 1);
        EXPECT_EQ(Journal(), std::vector<std::string>({"Backup.Wide 8"}));
    }

    // A peer that is neither server nor client runs an "all" call here and
    // refuses the others.
    m_Network->Disconnect(0, true);
    Journal().clear();
    RakNet::BitStream values;
    int32_t value = 9;
    NetworkStatePacker(&values, false).Serialize(value);
    // The call runs locally and still counts as sent, although there is no connection.
    EXPECT_TRUE(view->SendRPC("Wide", kRPCAll, values));
    EXPECT_EQ(Journal(), std::vector<std::string>({"Backup.Wide 9"}));
    LogCapture log;
    EXPECT_FALSE(view->SendRPC("Wide", kRPCOthers, values));
    EXPECT_TRUE(log.Contains("Can't send RPC function 'Wide' since no connection was started"));
}

// A network instantiation calls "OnNetworkInstantiate" on the copy's
// scripts with the caller and its time.
TEST_F(Network_ScriptCalls, InstantiationTellsTheCopysScripts)
{
    // The prefab's own view has number 0; the copy is given its number from the payload.
    NetworkView* prefab = MakeViewed("Ship", 0, {mr::ClassOf<Gunner>()});
    GUID asset;
    asset.data[3] = 9;
    // The payload names the prefab by GUID, so this entry and the payload have to use the same
    // one. Which bytes it holds does not matter.
    m_Network->GetAssetToPrefabForWriting()[asset] = PPtr<GameObject>(prefab->GetGameObjectPtr());
    RakNet::BitStream payload;
    NetworkManager::WriteInstantiatePayload(payload, 0, asset, 255, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1),
                                            {NetworkViewID::Allocated(100)});
    const RakNet::Time stamp = 2500;
    GameObject* copy = m_Network->InstantiateFromPayload(payload, ScriptPlayer(1), &stamp);
    ASSERT_NE(copy, nullptr);
    // The stamp of 2500 milliseconds arrives as 2.5 seconds. The view in the info is 0, not the
    // 100 given to the copy.
    EXPECT_EQ(Journal(), std::vector<std::string>({"Gunner.OnNetworkInstantiate sender 1 at 2.5 view 0"}));
    // The manager made the copy, so it is not on the teardown list and the test has to destroy it.
    DestroyGameObjectHierarchy(*copy);
}

// A view observing a script packs and unpacks through its
// OnSerializeNetworkView; the stream points at the packer only during the
// call. In delta mode an unchanged score sends nothing.
TEST_F(Network_ScriptCalls, ObservedScriptsSerialiseTheirState)
{
    NetworkView* sender = MakeViewed("Scoreboard", 120, {mr::ClassOf<Scorer>()});
    // Index 2 is the first script, after the transform and the view that MakeViewed attaches.
    MonoBehaviour* script = dynamic_cast<MonoBehaviour*>(&sender->GetGameObject().GetComponentAtIndex(2));
    ASSERT_NE(script, nullptr);
    sender->SetObserved(script);
    static_cast<Scorer*>(script->GetInstance())->score = 42;
    RakNet::BitStream stream;
    dynamic_array<uint8_t> image;
    // No earlier image is given, so the whole state is written, and image receives it as the base
    // for the next comparison.
    EXPECT_TRUE(sender->Pack(stream, kInitialStateMessage, nullptr, &image));
    EXPECT_EQ(Journal(), std::vector<std::string>({"Scorer.OnSerializeNetworkView writing sender -1 at -1 view 120"}));
    ASSERT_NE(Scorer::LastStream(), nullptr);
    EXPECT_EQ(Scorer::LastStream()->m_Ptr, nullptr) << "cleared after the call";
    RakNet::BitStream again;
    dynamic_array<uint8_t> next;
    // The first image is the base and score is still 42, so there is no difference to send and
    // Pack returns false.
    EXPECT_FALSE(sender->Pack(again, kStateUpdateMessage, &image, &next)) << "nothing changed";

    NetworkView* receiver = MakeViewed("Mirror", 121, {mr::ClassOf<Scorer>()});
    MonoBehaviour* mirror = dynamic_cast<MonoBehaviour*>(&receiver->GetGameObject().GetComponentAtIndex(2));
    receiver->SetObserved(mirror);
    receiver->SetStateSynchronization(1);
    stream.ResetReadPointer();
    uint8_t id = 0;
    uint64_t time = 0;
    NetworkViewID viewID;
    // ReceiveState starts at the state itself, so the header is read off first: identifier, time,
    // message identifier, view ID. The && keeps the reads in that order, and id ends up holding
    // the second identifier.
    ASSERT_TRUE(stream.Read(id) && stream.Read(time) && stream.Read(id) && viewID.Read(stream));
    Journal().clear();
    NetworkMessageInfo info;
    info.timestamp = 3.0;
    info.sender = 0;
    // The view ID read from the stream is the sender's, so the journal names view 120 although the
    // receiving view is 121.
    info.viewID = viewID;
    receiver->ReceiveState(stream, info, kInitialStateMessage);
    // The receiver's score was never set by the test, so 42 can only have come through the stream.
    EXPECT_EQ(static_cast<Scorer*>(mirror->GetInstance())->score, 42);
    EXPECT_EQ(Journal(), std::vector<std::string>({"Scorer.OnSerializeNetworkView reading sender 0 at 3 view 120"}));
}
