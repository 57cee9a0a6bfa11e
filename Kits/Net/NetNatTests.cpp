/*
 * Checks the NAT plugins from the application's end, by the packets that come out of the peers.
 * Each test starts peers, attaches the plugins it needs, joins the peers with ConnectPair and then
 * pumps them until a given identifier arrives or the wait ends. Connecting comes first because
 * OpenNAT and DetectNATType return false for an address that is not connected.
 */
#include <gtest/gtest.h>

#include "Kits/Net/NetKitPrivate.h"
#include "Kits/Net/NetNatPunchthrough.h"
#include "Kits/Net/NetNatTypeDetection.h"
#include "Kits/Net/Testing/NetKitTestSupport.h"

using namespace RakNet;
using netkittest::AddressOf;
using netkittest::ConnectPair;
using netkittest::PeerPtr;
using netkittest::Pump;
using netkittest::StartPeer;

// Through a facilitator both sides punch and are told 74 (byte 1 says who
// asked), with the other's address; the asking side can then connect. An
// unknown GUID gives 69 with it; a target that never punches back, 73.
TEST(NetKit_NatPunchthrough, OpensAPathThroughTheFacilitator)
{
    PeerPtr facilitator = StartPeer(8, 8);
    PeerPtr server = StartPeer(4, 4);
    PeerPtr client = StartPeer(4, 0);
    // This peer gets no plugin, so it does not answer punches; that is what makes the last attempt
    // fail.
    PeerPtr silent = StartPeer(2, 0);
    ASSERT_TRUE(facilitator && server && client && silent);
    NatPunchthroughServer facilitation;
    facilitator->AttachPlugin(&facilitation);
    NatPunchthroughClient serverSide, clientSide;
    server->AttachPlugin(&serverSide);
    client->AttachPlugin(&clientSide);
    // Five punches 50 ms apart end the failing attempt about 250 ms after the offer, instead of
    // about 1000 ms with the defaults.
    clientSide.SetPunchSchedule(5, 50);
    Pump pump{facilitator.get(), server.get(), client.get(), silent.get()};
    ASSERT_TRUE(ConnectPair(pump, server.get(), facilitator.get()));
    ASSERT_TRUE(ConnectPair(pump, client.get(), facilitator.get()));
    // The facilitator must know the silent peer, or asking for it would give the not-connected
    // answer and not a failed punch.
    ASSERT_TRUE(ConnectPair(pump, silent.get(), facilitator.get()));

    const SystemAddress via = AddressOf(facilitator.get());
    ASSERT_TRUE(clientSide.OpenNAT(server->GetMyGUID(), via));
    std::optional<netkittest::Arrival> asked = pump.WaitFor(client.get(), ID_NAT_PUNCHTHROUGH_SUCCEEDED);
    std::optional<netkittest::Arrival> answered = pump.WaitFor(server.get(), ID_NAT_PUNCHTHROUGH_SUCCEEDED);
    // Both optionals are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(asked && answered);
    ASSERT_EQ(asked->data.size(), 2u);
    EXPECT_EQ(asked->data[1], 1);
    EXPECT_EQ(asked->from, AddressOf(server.get()));
    EXPECT_EQ(asked->guid, server->GetMyGUID());
    EXPECT_EQ(answered->data[1], 0);
    EXPECT_EQ(answered->from, AddressOf(client.get()));
    ASSERT_TRUE(ConnectPair(pump, client.get(), server.get()));

    const RakNetGUID stranger(0x1234);
    ASSERT_TRUE(clientSide.OpenNAT(stranger, via));
    std::optional<netkittest::Arrival> unknown = pump.WaitFor(client.get(), ID_NAT_TARGET_NOT_CONNECTED);
    ASSERT_TRUE(unknown);
    // 1 identifier byte and the 8 bytes of the GUID, which the facilitator repeats from the
    // request.
    ASSERT_EQ(unknown->data.size(), 9u);
    EXPECT_EQ(kit::GetU64(unknown->data.data() + 1), stranger.g);

    ASSERT_TRUE(clientSide.OpenNAT(silent->GetMyGUID(), via));
    std::optional<netkittest::Arrival> failed = pump.WaitFor(client.get(), ID_NAT_PUNCHTHROUGH_FAILED);
    ASSERT_TRUE(failed);
    ASSERT_EQ(failed->data.size(), 2u);
    // Failure carries its flag in the top bit, unlike the whole byte of 1 checked for success
    // above.
    EXPECT_NE(failed->data[1] & 0x80, 0) << "the bit after the identifier says this peer asked";
    EXPECT_EQ(failed->guid, silent->GetMyGUID());

    // Not connected to that facilitator: nothing is asked.
    EXPECT_FALSE(clientSide.OpenNAT(server->GetMyGUID(), SystemAddress("127.0.0.1", 9)));
    // The kit's own traffic never reaches the application.
    pump.RunFor(100);
    // The client was sent two offers, for the server and for the silent peer, and its plugin
    // should have consumed both.
    EXPECT_TRUE(pump.Take(client.get(), ID_NAT_CONNECT_AT_TIME).empty());
    // The silent peer has no plugin to consume a punch, so this checks that the peer passes none
    // on by itself.
    EXPECT_TRUE(pump.Take(silent.get(), ID_NAT_PUNCH_ARRIVED).empty());
}

// A forged offer of a path (61 for a GUID this peer never asked for) and a
// punch with the wrong token raise nothing.
TEST(NetKit_NatPunchthrough, RefusesForgedOffersAndPunches)
{
    PeerPtr forger = StartPeer(4, 4);
    PeerPtr client = StartPeer(2, 0);
    ASSERT_TRUE(forger && client);
    NatPunchthroughClient clientSide;
    client->AttachPlugin(&clientSide);
    Pump pump{forger.get(), client.get()};
    ASSERT_TRUE(ConnectPair(pump, client.get(), forger.get()));

    // The forger runs no facilitator plugin; the offer is written by hand, with the fields in the
    // order WriteConnectAt uses.
    BitStream offer;
    offer.Write(static_cast<uint8_t>(ID_NAT_CONNECT_AT_TIME));
    offer.Write(static_cast<uint64_t>(77));
    const SystemAddress forgerAddress = AddressOf(forger.get());
    offer.Write(reinterpret_cast<const char*>(&forgerAddress.binaryAddress), 4);
    offer.Write(forgerAddress.port);
    // A 1 here claims that the client asked, which makes it look for a request for GUID 77. It has
    // made none, so the offer is dropped before an attempt exists.
    offer.Write(static_cast<uint8_t>(1));
    offer.Write(static_cast<uint64_t>(5));
    ASSERT_NE(forger->Send(&offer, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOf(client.get()), false), 0u);

    unsigned char punch[kit::kRawHeaderBytes + 16];
    std::memcpy(punch, kit::kRawMagic, sizeof(kit::kRawMagic));
    punch[sizeof(kit::kRawMagic)] = kit::kRawPunch;
    // The same GUID 77 and token 5 as in the offer: had the offer been accepted, this punch would
    // match its attempt and raise success.
    kit::PutU64(punch + kit::kRawHeaderBytes, 77);
    kit::PutU64(punch + kit::kRawHeaderBytes + 8, 5);
    forger->SendRawDatagram(AddressOf(client.get()), punch, sizeof(punch));
    EXPECT_FALSE(pump.WaitFor(client.get(), ID_NAT_PUNCHTHROUGH_SUCCEEDED, 400));
    EXPECT_FALSE(pump.WaitFor(client.get(), ID_NAT_PUNCHTHROUGH_FAILED, 100));
}

// On loopback the tester sees the client's own address: no translation.
TEST(NetKit_NatTypeDetection, ReportsNoTranslationOnLoopback)
{
    PeerPtr tester = StartPeer(4, 4);
    PeerPtr client = StartPeer(2, 0);
    ASSERT_TRUE(tester && client);
    NatTypeDetectionServer testing;
    // Attached before Startup, which takes the address for its first probe socket from the
    // attached peer.
    tester->AttachPlugin(&testing);
    // The second loopback address is for the other-address probe. The true returned here vouches
    // just for the other-port socket.
    ASSERT_TRUE(testing.Startup("127.0.0.2"));
    NatTypeDetectionClient detection;
    client->AttachPlugin(&detection);
    Pump pump{tester.get(), client.get()};
    EXPECT_FALSE(detection.DetectNATType(AddressOf(tester.get()))) << "not connected yet";
    ASSERT_TRUE(ConnectPair(pump, client.get(), tester.get()));
    ASSERT_TRUE(detection.DetectNATType(AddressOf(tester.get())));
    // The result comes no sooner than 500 ms after the tester's answer, so the wait has to outlast
    // that.
    std::optional<netkittest::Arrival> result = pump.WaitFor(client.get(), ID_NAT_TYPE_DETECTION_RESULT);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->data.size(), 2u);
    // The client's own address is compared before the probes are looked at, so probes that get
    // through on loopback do not turn this into full cone.
    EXPECT_EQ(result->data[1], NAT_TYPE_NONE);
    EXPECT_EQ(result->from, AddressOf(tester.get()));
}
