// The multiplayer layer's scripting classes from their natives: NetworkPlayer
// and NetworkViewID over a server manager on a recording peer, and BitStream
// over a packer (and without one).
#include "Runtime/ScriptingAPI/NetworkBindings.h"

#include <gtest/gtest.h>

#include <string>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Net/NetMessageIdentifiers.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Kits/Net/Testing/NetKitTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStatePacker.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ManagedNetwork.h"

using apitest::MessageOf;
using apitest::RaisedBy;

namespace
{
// Borrowed pointer to the peer that CreateBindingsPeer made last. The manager uses that peer
// through its interface, so this is how a test reaches Queue. It is valid until
// DestroyBindingsPeer deletes the peer.
netkittest::RecordingPeer* s_BindingsPeer = nullptr;
RakNet::RakPeerInterface* CreateBindingsPeer()
{
    s_BindingsPeer = new netkittest::RecordingPeer();
    return s_BindingsPeer;
}
void DestroyBindingsPeer(RakNet::RakPeerInterface* peer)
{
    delete peer;
}

// Turns a null managed string into the text "null", so an unexpected null shows up as a readable
// mismatch instead of being converted.
std::string NetworkText(ManagedString* text)
{
    return text != nullptr ? mr::StringToUtf8(text) : "null";
}

class ScriptingAPI_Network : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
        // The hooks must be in place before the manager exists, so that a peer it creates is the
        // recording one and no real socket is needed.
        NetworkManager::SetPeerCreationForTests(&CreateBindingsPeer, &DestroyBindingsPeer);
        m_Manager = new NetworkManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
        // Saved before the slot is overwritten, because TearDown puts it back for the tests that
        // follow in the same process.
        m_Previous = GetManagerContext().GetManager(ManagerContext::kNetworkManager);
        GetManagerContext().SetManager(ManagerContext::kNetworkManager, m_Manager);
    }
    void TearDown() override
    {
        // The order matters. The context stops pointing at the manager before it is deleted, and
        // the peer hooks go last so that a peer released during the deletion still reaches
        // DestroyBindingsPeer.
        GetManagerContext().SetManager(ManagerContext::kNetworkManager, m_Previous);
        delete m_Manager;
        NetworkManager::SetPeerCreationForTests(nullptr, nullptr);
    }

    NetworkManager* m_Manager = nullptr;
    Object* m_Previous = nullptr;
};
}  // namespace

// A server with player 1 at 10.0.0.7:4000: each player's address, port and
// GUID, unknown players' empty answers, this peer's index; view IDs' text,
// equality, owner and whether they are this peer's.
TEST_F(ScriptingAPI_Network, PlayersAndViewIDs)
{
    // A result of 0 means the server started. The port 25000 is read back below as the local port.
    ASSERT_EQ(m_Manager->InitializeServer(4, 25000), 0);
    // Queuing alone changes nothing. The message is handled by the NetworkFrameUpdate below, which
    // adds the sender as player 1, and the assertion on the connection count guards the
    // expectations that rely on that player.
    s_BindingsPeer->Queue({kRequestClientInitMessage, 0, 0, 0, 1}, RakNet::SystemAddress("10.0.0.7", 4000),
                          RakNet::RakNetGUID(99));
    m_Manager->NetworkFrameUpdate();
    ASSERT_EQ(m_Manager->GetConnectionCount(), 1);
    EXPECT_EQ(NetworkText(NetworkPlayerInternalGetIPAddress(1)), "10.0.0.7");
    EXPECT_EQ(NetworkPlayerInternalGetPort(1), 4000);
    EXPECT_EQ(NetworkText(NetworkPlayerInternalGetGUID(1)), m_Manager->GetPlayerGUID(1));
    // Only player 1 has joined, so index 5 is unknown. The natives answer with plain values and
    // raise nothing; the GUID's answer is the text "0", not an empty string.
    EXPECT_EQ(NetworkText(NetworkPlayerInternalGetIPAddress(5)), "");
    EXPECT_EQ(NetworkPlayerInternalGetPort(5), 0);
    EXPECT_EQ(NetworkText(NetworkPlayerInternalGetGUID(5)), "0");
    EXPECT_EQ(NetworkPlayerInternalGetPlayerIndex(), 0);
    EXPECT_EQ(NetworkPlayerInternalGetLocalPort(), 25000);

    // Starts with nonzero words, so the text "AllocatedID: 0" shows that the native overwrote
    // them.
    ScriptNetworkViewID unassigned{7, 7, 7};
    NetworkViewIDInternalGetUnassigned(&unassigned);
    EXPECT_EQ(NetworkText(NetworkViewIDInternalCallGetString(&unassigned)), "AllocatedID: 0");
    // The words are level prefix, ID and type, in that order. Type 1 gives the scene text with ID
    // 12 and prefix 3, while type 0 prints only the allocated ID.
    ScriptNetworkViewID scene{3, 12, 1};
    EXPECT_EQ(NetworkText(NetworkViewIDInternalCallGetString(&scene)), "SceneID: 12 Level Prefix: 3");
    ScriptNetworkViewID typeOnly{0, 12, 0};
    ScriptNetworkViewID same{3, 12, 1};
    EXPECT_EQ(NetworkViewIDInternalCallCompare(&scene, &same).value, 1);
    EXPECT_EQ(NetworkViewIDInternalCallCompare(&scene, &typeOnly).value, 0);

    // Player 1 has batches 2 and 3 (IDs 100 to 199); the server 0 and 1.
    ScriptNetworkViewID players{0, 120, 0};
    // A batch holds 50 IDs, so 120 / 50 = 2 falls in player 1's batches and 20 / 50 = 0 in the
    // server's.
    ScriptNetworkViewID servers{0, 20, 0};
    // Starts at -5, which is neither a player here nor the unassigned -1, so reading 1 afterwards
    // shows that the native wrote its result.
    int32_t owner = -5;
    NetworkViewIDInternalCallGetOwner(&players, &owner);
    EXPECT_EQ(owner, 1);
    EXPECT_EQ(NetworkViewIDInternalCallIsMine(&players).value, 0);
    EXPECT_EQ(NetworkViewIDInternalCallIsMine(&servers).value, 1);
    // No network view is created in this test, so looking up even an owned ID gives null.
    EXPECT_EQ(NetworkViewInternalCallFind(&players), nullptr);
    EXPECT_EQ(NetworkMessageInfoNullNetworkView(), nullptr);
}

// The scripts' records through the real internal calls: a player's
// address, port and GUID from the player list, this peer's own from the
// local probe and the peer; the unassigned player; the address constructor's
// error; view IDs' unassigned value, text, owner, mine, hash and equality
// (the type word counts); a message information without a view.
TEST_F(ScriptingAPI_Network, ScriptRecordsAnswerThroughTheInternalCalls)
{
    namespace qe = QuarnEngine;
    ASSERT_EQ(m_Manager->InitializeServer(4, 25000), 0);
    s_BindingsPeer->Queue({kRequestClientInitMessage, 0, 0, 0, 1}, RakNet::SystemAddress("10.0.0.7", 4000),
                          RakNet::RakNetGUID(99));
    m_Manager->NetworkFrameUpdate();
    ASSERT_EQ(m_Manager->GetConnectionCount(), 1);

    // The record holds just an index. Its address, port and GUID are looked up when asked for, so
    // the server and its player must be set up first.
    qe::NetworkPlayer player{1};
    EXPECT_EQ(NetworkText(player.get_ipAddress()), "10.0.0.7");
    EXPECT_EQ(player.get_port(), 4000);
    EXPECT_EQ(NetworkText(player.get_guid()), m_Manager->GetPlayerGUID(1));
    qe::NetworkPlayer self{0};
    // Compared with the native's answer and not with a literal, since the local address depends on
    // the machine that runs the test.
    EXPECT_EQ(NetworkText(self.get_ipAddress()), NetworkText(NetworkPlayerInternalGetLocalIP()))
        << "this peer's own index asks the local probe";
    EXPECT_EQ(self.get_port(), 25000);
    EXPECT_EQ(NetworkText(self.get_guid()), m_Manager->GetLocalGUID());
    qe::NetworkPlayer unassigned = qe::NetworkPlayer::get_unassigned();
    // The unassigned player's index of -1 is also its text and its hash code.
    EXPECT_EQ(unassigned.index, -1);
    EXPECT_EQ(NetworkText(unassigned.get_ipAddress()), "");
    EXPECT_EQ(NetworkText(unassigned.ToString()), "-1");
    EXPECT_EQ(unassigned.GetHashCode(), -1);
    // Equals takes a managed object, so the record is boxed with its class first. Index 1 equals 1
    // and differs from 0, and null compares unequal without raising.
    EXPECT_TRUE(player.Equals(mr::ValueBox(mr::ClassOf<qe::NetworkPlayer>(), &player)).IsTrue());
    EXPECT_FALSE(player.Equals(mr::ValueBox(mr::ClassOf<qe::NetworkPlayer>(), &self)).IsTrue());
    EXPECT_FALSE(player.Equals(nullptr).IsTrue());
    {
        LogCapture log;
        // Starts at index 5, so the 0 read afterwards was written by Construct. The failure is
        // reported through the log, not by an exception.
        qe::NetworkPlayer made{5};
        made.Construct(mr::StringFromUtf8("10.0.0.9"), 4000);
        EXPECT_EQ(made.index, 0);
        EXPECT_TRUE(log.Contains(quarnapi::kNetworkPlayerFromAddressError));
    }

    qe::NetworkViewID none = qe::NetworkViewID::get_unassigned();
    EXPECT_EQ(none.a, 0);
    EXPECT_EQ(none.b, 0);
    EXPECT_EQ(none.c, 0);
    EXPECT_EQ(NetworkText(none.ToString()), "AllocatedID: 0");
    qe::NetworkViewID theirs{0, 120, 0};
    qe::NetworkViewID ours{0, 20, 0};
    EXPECT_EQ(theirs.get_owner().index, 1);
    EXPECT_FALSE(theirs.get_isMine().IsTrue());
    EXPECT_TRUE(ours.get_isMine().IsTrue());
    // Has the same prefix and ID as theirs and differs only in the type word, so the unequal
    // comparison and hash below rest on that word alone.
    qe::NetworkViewID scene{0, 120, 1};
    EXPECT_EQ(NetworkText(scene.ToString()), "SceneID: 120 Level Prefix: 0");
    EXPECT_FALSE(theirs.Equals(mr::ValueBox(mr::ClassOf<qe::NetworkViewID>(), &scene)).IsTrue())
        << "the type word counts";
    EXPECT_NE(theirs.GetHashCode(), scene.GetHashCode());
    // The hash is the XOR of the three words: 0 ^ 120 ^ 1 = 121, against 120 for theirs.
    EXPECT_EQ(scene.GetHashCode(), 0 ^ 120 ^ 1);
    qe::NetworkViewID copy = theirs;
    EXPECT_TRUE(theirs.Equals(mr::ValueBox(mr::ClassOf<qe::NetworkViewID>(), &copy)).IsTrue());

    qe::NetworkMessageInfo info{2.5, qe::NetworkPlayer{1}, none};
    EXPECT_EQ(info.get_timestamp(), 2.5);
    EXPECT_EQ(info.get_sender().index, 1);
    {
        LogCapture log;
        EXPECT_EQ(info.get_networkView(), nullptr);
        EXPECT_TRUE(log.Contains(quarnapi::kMessageInfoWithoutViewError));
        // An unassigned view ID has to be refused before the look-up, or the look-up's own message
        // would be logged as well.
        EXPECT_FALSE(log.Contains("not found during lookup"));
    }
    // This ID is assigned but no view has it, so the same getter now gets as far as the look-up,
    // which logs and gives null.
    info.m_ViewID = theirs;
    {
        LogCapture log;
        EXPECT_EQ(info.get_networkView(), nullptr);
        EXPECT_EQ(qe::NetworkView::Find(theirs), nullptr);
        EXPECT_TRUE(log.Contains("View ID AllocatedID: 120 not found during lookup. Strange behaviour may occur"));
    }
}

// Each BitStream value through a writing packer, then back through a
// reading one; a character keeps its high byte when read; a stream whose
// packer is gone raises "CHECK_PTR".
TEST_F(ScriptingAPI_Network, BitStreamWritesAndReadsThroughItsPacker)
{
    // Shared by both packers: the writer appends to it and the reader then consumes the same bits
    // from the start.
    RakNet::BitStream bits;
    ScriptBitStream stream;
    NetworkStatePacker writer(&bits, false);
    stream.m_Ptr = &writer;
    // Any nonzero flag travels as true, so this 5 comes back as 1.
    int32_t flag = 5;
    uint16_t character = 0x1241;
    int16_t small = -3;
    int32_t number = 123456;
    float real = 2.5f;
    // Not a unit quaternion (its squared length is 1.25). It comes back with y 0.5 and w 1, so the
    // stream does not normalise it.
    Quaternionf turn(0.0f, 0.5f, 0.0f, 1.0f);
    Vector3f where(1.0f, 2.0f, 3.0f);
    ScriptNetworkViewID id{0, 77, 0};
    ManagedString* text = mr::StringFromUtf8("hello");
    EXPECT_EQ(BitStreamGetIsWriting(&stream).value, 1);
    EXPECT_EQ(BitStreamGetIsReading(&stream).value, 0);
    BitStreamSerializeb(&stream, &flag);
    BitStreamSerializec(&stream, &character);
    BitStreamSerializes(&stream, &small);
    BitStreamSerializei(&stream, &number);
    BitStreamSerializef(&stream, &real, 0.00001f);
    BitStreamInternalCallSerializeq(&stream, &turn, 0.00001f);
    BitStreamInternalCallSerializev(&stream, &where, 0.00001f);
    BitStreamInternalCallSerializen(&stream, &id);
    // The string is passed by the address of its pointer because a reading packer replaces the
    // pointer; a writing one leaves it as it was.
    BitStreamSerialize(&stream, &text);
    EXPECT_EQ(NetworkText(text), "hello") << "writing leaves the string";

    NetworkStatePacker reader(&bits, true);
    // The same script stream switches from writing to reading just by pointing at another packer.
    // The reads below must repeat the order and types of the writes.
    stream.m_Ptr = &reader;
    // The targets start at values other than the expected ones, so a read that did nothing would
    // be noticed.
    int32_t flagBack = 0;
    // Only the low byte travels: 0x1241 sends 0x41, and (0x7700 & 0xFF00) | 0x41 gives 0x7741.
    uint16_t characterBack = 0x7700;
    int16_t smallBack = 0;
    int32_t numberBack = 0;
    float realBack = 0.0f;
    Quaternionf turnBack(0.0f, 0.0f, 0.0f, 0.0f);
    Vector3f whereBack(0.0f, 0.0f, 0.0f);
    ScriptNetworkViewID idBack{0, 0, 0};
    ManagedString* textBack = nullptr;
    EXPECT_EQ(BitStreamGetIsReading(&stream).value, 1);
    BitStreamSerializeb(&stream, &flagBack);
    BitStreamSerializec(&stream, &characterBack);
    BitStreamSerializes(&stream, &smallBack);
    BitStreamSerializei(&stream, &numberBack);
    BitStreamSerializef(&stream, &realBack, 0.00001f);
    BitStreamInternalCallSerializeq(&stream, &turnBack, 0.00001f);
    BitStreamInternalCallSerializev(&stream, &whereBack, 0.00001f);
    BitStreamInternalCallSerializen(&stream, &idBack);
    BitStreamSerialize(&stream, &textBack);
    EXPECT_TRUE(reader.NoError());
    EXPECT_EQ(flagBack, 1);
    EXPECT_EQ(characterBack, 0x7741) << "the low byte read, the high byte kept";
    EXPECT_EQ(smallBack, -3);
    EXPECT_EQ(numberBack, 123456);
    // Exact comparison works here and below because 2.5, 0.5, 1 and 3 have exact binary forms.
    EXPECT_EQ(realBack, 2.5f);
    EXPECT_EQ(turnBack.y, 0.5f);
    EXPECT_EQ(turnBack.w, 1.0f);
    EXPECT_EQ(whereBack.z, 3.0f);
    EXPECT_EQ(idBack.id, 77);
    EXPECT_EQ(NetworkText(textBack), "hello");

    stream.m_Ptr = nullptr;
    ManagedObject* raised = RaisedBy([&] { BitStreamSerializei(&stream, &number); });
    // Stops the test if nothing was raised, before the message of a null exception is asked for.
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(MessageOf(raised), "CHECK_PTR");
}
