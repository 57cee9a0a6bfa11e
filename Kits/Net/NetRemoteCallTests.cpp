/*
 * Checks calls by name from both ends: how a call is laid out in a packet and what the handle step
 * makes of it. One test sends calls between two connected peers, takes the packets from the Pump
 * and passes them to HandleRPCPacket itself, since waiting for a packet does not run the handler.
 * The other needs no network and feeds handmade bytes to a peer that was never started. In both,
 * Record is the handler and writes each call to a log passed as its user data, so the log shows
 * which handlers ran and with what.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/Net/Testing/NetKitTestSupport.h"

using namespace RakNet;
using netkittest::AddressOf;
using netkittest::ConnectPair;
using netkittest::PeerPtr;
using netkittest::Pump;
using netkittest::StartPeer;

namespace
{
// A copy of what one call handed over. The argument bytes are valid only during the handler, so
// they have to be copied to be checked later.
struct Received
{
    std::string name;
    std::vector<unsigned char> bits;
    BitSize_t bitCount = 0;
    SystemAddress sender;
    Time timestamp = 0;
    bool hasTimestamp = false;
    void* userData = nullptr;
};

void Record(RPCParameters* parameters)
{
    // The test registers its log as user data, so the handler can reach it without a global. The
    // pointer must really be a vector of Received, as the cast can't check that.
    std::vector<Received>* log = static_cast<std::vector<Received>*>(parameters->userData);
    Received entry;
    entry.name = parameters->functionName;
    // Rounds the bits up to whole bytes: 33 bits give (33 + 7) / 8 = 5, and 0 bits give an empty
    // vector.
    entry.bits.assign(parameters->input, parameters->input + (parameters->numberOfBitsOfData + 7) / 8);
    entry.bitCount = parameters->numberOfBitsOfData;
    entry.sender = parameters->sender;
    entry.timestamp = parameters->remoteTimestamp;
    entry.hasTimestamp = parameters->hasTimestamp;
    entry.userData = parameters->userData;
    log->push_back(entry);
}
}  // namespace

// A call travels as packet 11 (behind 27 and the timestamp when one is
// given); the handle step runs the handler with the name, the argument bits
// (their count exact), the sender and the timestamp. A prefix goes in front
// and is the receiver's to skip.
TEST(NetKit_RemoteCall, CallsByNameWithTimestampAndPrefix)
{
    PeerPtr server = StartPeer(2, 2);
    PeerPtr client = StartPeer(1, 0);
    ASSERT_TRUE(server && client);
    std::vector<Received> log;
    // Both names share one handler and one log, so only the recorded name tells the calls apart.
    server->RegisterAsRemoteProcedureCall("__Hello", &Record, &log);
    server->RegisterAsRemoteProcedureCall("__Other", &Record, &log);
    EXPECT_TRUE(server->IsRemoteProcedureCallRegistered("__Hello"));
    Pump pump{server.get(), client.get()};
    ASSERT_TRUE(ConnectPair(pump, client.get(), server.get()));

    BitStream arguments;
    arguments.Write(static_cast<int32_t>(-7));
    // A bool takes a single bit, which makes the arguments 32 + 1 = 33 bits long and not a whole
    // number of bytes.
    arguments.Write(true);
    const Time stamp = 123456789012ull;
    ASSERT_TRUE(client->RPC("__Hello", &arguments, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOf(server.get()), false,
                            &stamp));
    // The timestamp goes in front of the call, so the packet's first byte is ID_TIMESTAMP and that
    // is the id to wait for.
    std::optional<netkittest::Arrival> timed = pump.WaitFor(server.get(), ID_TIMESTAMP);
    ASSERT_TRUE(timed);
    // The id and the 64-bit time fill bytes 0 to 8, so the call's own id is at 9 and the packet
    // needs at least 10 bytes.
    ASSERT_GE(timed->data.size(), 10u);
    EXPECT_EQ(timed->data[9], ID_RPC);
    EXPECT_EQ(server->HandleRPCPacket(timed->data.data(), timed->data.size(), timed->from), nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].name, "__Hello");
    EXPECT_EQ(log[0].bitCount, 33u);
    BitStream back(log[0].bits.data(), log[0].bits.size(), false);
    int32_t number = 0;
    bool flag = false;
    ASSERT_TRUE(back.Read(number) && back.Read(flag));
    EXPECT_EQ(number, -7);
    EXPECT_TRUE(flag);
    EXPECT_EQ(log[0].sender, AddressOf(client.get()));
    EXPECT_TRUE(log[0].hasTimestamp);
    EXPECT_EQ(log[0].timestamp, stamp);
    EXPECT_EQ(log[0].userData, &log);

    // The prefix is 1 + 4 + 2 = 7 bytes long, so the call begins at byte 7 and the handle step
    // below is given the data from there.
    BitStream prefix;
    prefix.Write(static_cast<uint8_t>(134));
    prefix.Write(static_cast<uint32_t>(0xF5FFFFFEu));
    prefix.Write(static_cast<uint16_t>(40000));
    ASSERT_TRUE(client->RPC("__Other", nullptr, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOf(server.get()), false,
                            nullptr, &prefix));
    // The prefix's first byte, 134, is what the receiver sees as the packet's id.
    std::optional<netkittest::Arrival> prefixed = pump.WaitFor(server.get(), 134);
    ASSERT_TRUE(prefixed);
    ASSERT_GT(prefixed->data.size(), 7u);
    EXPECT_EQ(prefixed->data[7], ID_RPC);
    EXPECT_EQ(server->HandleRPCPacket(prefixed->data.data() + 7, prefixed->data.size() - 7, prefixed->from), nullptr);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].name, "__Other");
    EXPECT_EQ(log[1].bitCount, 0u);
    EXPECT_FALSE(log[1].hasTimestamp);
}

// Malformed calls and unknown names are refused with a reason, and no
// handler runs.
TEST(NetKit_RemoteCall, HandleStepRefusesMalformedCalls)
{
    // Never started: registering names and parsing calls need neither a socket nor a connection.
    PeerPtr peer(RakPeerInterface::GetInstance());
    std::vector<Received> log;
    peer->RegisterAsRemoteProcedureCall("Known", &Record, &log);

    BitStream good;
    BitStream arguments;
    arguments.Write(static_cast<uint16_t>(9));
    ASSERT_TRUE(RakPeerInterface::WriteRPC(&good, "Known", &arguments, nullptr));
    const std::string bytes = good.ToByteString();

    BitStream unknown;
    RakPeerInterface::WriteRPC(&unknown, "Unknown", &arguments, nullptr);
    const std::string unknownBytes = unknown.ToByteString();

    // Argument bit count past the end: the count field sits after the name.
    std::string overlong = bytes;
    // One id byte, one length byte and the five letters of "Known" put the count at byte 7. With
    // 0x7F there the count is far above the 16 bits that follow, whichever end of the number that
    // byte is.
    overlong[1 + 1 + 5] = static_cast<char>(0x7F);

    struct Case
    {
        const char* what;
        // A std::string and not a plain pointer, because the data contains zero bytes. For the
        // same reason the literals below are given explicit lengths.
        std::string data;
        const char* expectedStart;
    };
    // 0x1b is the timestamp id, here with two of its eight bytes, and 0x0b is the call id. "Name
    // past the end" announces 9 letters and brings 2.
    const Case cases[] = {
        {"not a call", std::string(1, static_cast<char>(ID_USER_PACKET_ENUM)), "Malformed"},
        {"short timestamp", std::string("\x1b\x01\x02", 3), "Malformed"},
        {"no name", std::string("\x0b\x00", 2), "Malformed"},
        {"name past the end", std::string("\x0b\x09Kn", 4), "Malformed"},
        {"arguments past the end", overlong, "Malformed"},
        {"not registered", unknownBytes, "Remote procedure call 'Unknown' is not registered"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        const char* error = peer->HandleRPCPacket(reinterpret_cast<const unsigned char*>(test.data.data()),
                                                  test.data.size(), UNASSIGNED_SYSTEM_ADDRESS);
        ASSERT_NE(error, nullptr);
        // rfind with position 0 can match only at the start, so this tests that the text begins
        // with the expected words.
        EXPECT_EQ(std::string(error).rfind(test.expectedStart, 0), 0u) << error;
    }
    EXPECT_TRUE(log.empty());

    // The unaltered bytes are accepted, so the refusals above come from what was changed in them
    // and not from a faulty sample.
    EXPECT_EQ(peer->HandleRPCPacket(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                    UNASSIGNED_SYSTEM_ADDRESS),
              nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].bitCount, 16u);

    peer->UnregisterAsRemoteProcedureCall("Known");
    // The same bytes that ran a moment ago are now refused, because the name is looked up anew for
    // each call.
    EXPECT_NE(peer->HandleRPCPacket(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                    UNASSIGNED_SYSTEM_ADDRESS),
              nullptr);
    // A name longer than 255 bytes cannot be sent.
    BitStream tooLong;
    // The length is sent as one byte, in which 256 would turn into 0, so WriteRPC refuses the name
    // instead of cutting it.
    EXPECT_FALSE(RakPeerInterface::WriteRPC(&tooLong, std::string(256, 'n').c_str(), nullptr, nullptr));
}
