#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Net/NetKitPrivate.h"
#include "Kits/Net/NetPeerENet.h"
#include "Kits/Net/Testing/NetKitTestSupport.h"

using namespace RakNet;
using netkittest::AddressOf;
using netkittest::ConnectPair;
using netkittest::PeerPtr;
using netkittest::PortOf;
using netkittest::Pump;
using netkittest::StartPeer;

namespace
{
// A UDP relay between one client and a server on 127.0.0.1 that keeps
// every byte it forwards, to see what travels.
class RecordingRelay
{
public:
    // Binds to port 0 so that the system picks a free port, then reads that port back for Port().
    // The thread starts last because Run uses the socket at once.
    explicit RecordingRelay(uint16_t serverPort) : m_ServerPort(serverPort)
    {
        m_Socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address = Loopback(0);
        bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Run(); });
    }
    ~RecordingRelay()
    {
        // The order matters: the flag ends the loop, join waits for it, and only then is the
        // socket closed. Closing it earlier would let Run poll a descriptor that is gone or
        // already reused.
        m_Stop = true;
        m_Thread.join();
        close(m_Socket);
    }
    uint16_t Port() const { return m_Port; }
    std::string Recorded()
    {
        // Returns a copy made under the lock, since the relay thread may be appending at the same
        // moment.
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Recorded;
    }

private:
    static sockaddr_in Loopback(uint16_t port)
    {
        sockaddr_in address;
        std::memset(&address, 0, sizeof(address));
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }
    void Run()
    {
        sockaddr_in client;
        bool haveClient = false;
        const sockaddr_in server = Loopback(m_ServerPort);
        while (!m_Stop)
        {
            pollfd wait = {m_Socket, POLLIN, 0};
            // The 10 ms limit lets the loop look at m_Stop even when nothing arrives. Without it
            // the destructor could wait in join for ever.
            if (poll(&wait, 1, 10) <= 0)
                continue;
            unsigned char buffer[4096];
            sockaddr_in from;
            socklen_t fromLength = sizeof(from);
            const ssize_t got = recvfrom(m_Socket, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from),
                                         &fromLength);
            if (got <= 0)
                continue;
            {
                // Recorded before it is forwarded, so whatever a peer has received through the
                // relay is already in the record.
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Recorded.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(got));
            }
            // Both ends are on the loopback address, so the port alone tells them apart. Both
            // values are in network byte order and compare directly.
            const bool fromServer = from.sin_port == server.sin_port;
            if (!fromServer)
            {
                // The client's port is not known beforehand. It is learned from its first datagram
                // and refreshed by each later one.
                client = from;
                haveClient = true;
            }
            // Until the client has sent something, client is uninitialised and there is nowhere to
            // forward a server datagram.
            if (fromServer && !haveClient)
                continue;
            const sockaddr_in& to = fromServer ? client : server;
            sendto(m_Socket, buffer, static_cast<size_t>(got), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        }
    }

    uint16_t m_ServerPort;
    uint16_t m_Port = 0;
    int m_Socket = -1;
    // Atomic because the destructor sets it on one thread while Run reads it on another.
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
    // Guards m_Recorded, which the relay thread appends to and the test thread copies.
    std::mutex m_Mutex;
    std::string m_Recorded;
};
}  // namespace

// A client and a server learn each other's GUIDs and addresses: the client
// is told 14, the server 17.
TEST(NetKit_Peer, ConnectsAndKnowsBothSides)
{
    // The first number is how many connections the peer may hold, the second how many of them may
    // be incoming. The server here takes up to four clients, while the client can hold one
    // connection and accepts none.
    PeerPtr server = StartPeer(4, 4);
    PeerPtr client = StartPeer(1, 0);
    ASSERT_TRUE(server && client);
    EXPECT_TRUE(server->IsActive());
    EXPECT_NE(server->GetMyGUID(), client->GetMyGUID());
    Pump pump{server.get(), client.get()};
    // The return value says only that the attempt began. Its outcome arrives later as a packet.
    ASSERT_EQ(client->Connect("127.0.0.1", PortOf(server.get()), nullptr, 0), CONNECTION_ATTEMPT_STARTED);
    // A second attempt is refused, as in progress, or as connected when the
    // peers' threads finished the loopback handshake in between.
    const ConnectionAttemptResult again = client->Connect("127.0.0.1", PortOf(server.get()), nullptr, 0);
    EXPECT_TRUE(again == CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS || again == ALREADY_CONNECTED_TO_ENDPOINT) << again;
    std::optional<netkittest::Arrival> accepted = pump.WaitFor(client.get(), ID_CONNECTION_REQUEST_ACCEPTED);
    std::optional<netkittest::Arrival> incoming = pump.WaitFor(server.get(), ID_NEW_INCOMING_CONNECTION);
    ASSERT_TRUE(accepted && incoming);
    EXPECT_EQ(accepted->guid, server->GetMyGUID());
    EXPECT_EQ(accepted->from, AddressOf(server.get()));
    EXPECT_EQ(incoming->guid, client->GetMyGUID());
    EXPECT_EQ(incoming->from, AddressOf(client.get()));

    EXPECT_EQ(client->NumberOfConnections(), 1u);
    EXPECT_EQ(server->NumberOfConnections(), 1u);
    EXPECT_TRUE(client->IsConnected(AddressOf(server.get())));
    EXPECT_EQ(client->Connect("127.0.0.1", PortOf(server.get()), nullptr, 0), ALREADY_CONNECTED_TO_ENDPOINT);
    // The client's address as the server sees it. Nothing translates addresses on loopback, so it
    // equals the client's own.
    EXPECT_EQ(client->GetExternalID(AddressOf(server.get())), AddressOf(client.get()));
    EXPECT_EQ(server->GetGuidFromSystemAddress(AddressOf(client.get())), client->GetMyGUID());
    EXPECT_EQ(server->GetSystemAddressFromGuid(client->GetMyGUID()), AddressOf(client.get()));
    // The unassigned address stands for the peer itself here, so the lookup gives its own GUID.
    EXPECT_EQ(client->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS), client->GetMyGUID());
    SystemAddress list[4];
    // Goes in as the room in the list, 4, and comes back as the number of entries filled, 1.
    unsigned short count = 4;
    ASSERT_TRUE(server->GetConnectionList(list, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0], AddressOf(client.get()));
    // A loopback round trip can take less than a millisecond, so 0 is a valid average.
    EXPECT_GE(client->GetAveragePing(AddressOf(server.get())), 0);
    // A second client beyond the one connection this peer allows.
    EXPECT_EQ(client->Connect("127.0.0.1", 9, nullptr, 0), NO_FREE_CONNECTION_SLOT);
}

// Reliable ordered messages all arrive in order; unreliable sequenced ones
// never arrive out of order; a broadcast skips the address it names.
TEST(NetKit_Peer, ReliableOrderedAndUnreliableSequencedMessages)
{
    PeerPtr server = StartPeer(4, 4);
    PeerPtr first = StartPeer(1, 0);
    PeerPtr second = StartPeer(1, 0);
    ASSERT_TRUE(server && first && second);
    Pump pump{server.get(), first.get(), second.get()};
    ASSERT_TRUE(ConnectPair(pump, first.get(), server.get()));
    ASSERT_TRUE(ConnectPair(pump, second.get(), server.get()));

    const SystemAddress serverAddress = AddressOf(server.get());
    for (uint32_t i = 0; i < 300; ++i)
    {
        BitStream message;
        message.Write(static_cast<uint8_t>(ID_USER_PACKET_ENUM));
        message.Write(i);
        ASSERT_NE(first->Send(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false), 0u);
    }
    for (uint32_t i = 0; i < 300; ++i)
    {
        // Each wait takes one message and the i-th must carry the number i, so a lost, repeated or
        // swapped message fails at the first place where it shows.
        std::optional<netkittest::Arrival> arrival = pump.WaitFor(server.get(), ID_USER_PACKET_ENUM);
        ASSERT_TRUE(arrival) << "message " << i;
        // One id byte and a 32-bit number make 5 bytes, so the number starts at data() + 1.
        ASSERT_EQ(arrival->data.size(), 5u);
        EXPECT_EQ(kit::GetU32(arrival->data.data() + 1), i);
        EXPECT_EQ(arrival->from, AddressOf(first.get()));
    }

    for (uint32_t i = 0; i < 50; ++i)
    {
        BitStream message;
        message.Write(static_cast<uint8_t>(ID_USER_PACKET_ENUM + 1));
        message.Write(i);
        first->Send(&message, HIGH_PRIORITY, UNRELIABLE_SEQUENCED, 0, serverAddress, false);
    }
    // Unreliable messages may be lost, so there is no number of arrivals to wait for. The test
    // gives them 300 ms and judges whatever came.
    pump.RunFor(300);
    std::vector<netkittest::Arrival> sequenced = pump.Take(server.get(), ID_USER_PACKET_ENUM + 1);
    ASSERT_FALSE(sequenced.empty());
    // Gaps are allowed but neither repeats nor steps back are: 0, 1, 4 passes, while 0, 4, 1 fails
    // at 4 < 1.
    for (size_t i = 1; i < sequenced.size(); ++i)
        EXPECT_LT(kit::GetU32(sequenced[i - 1].data.data() + 1), kit::GetU32(sequenced[i].data.data() + 1));

    BitStream everyone;
    everyone.Write(static_cast<uint8_t>(ID_USER_PACKET_ENUM + 2));
    // With broadcast set, the address names the one system to leave out instead of the one to send
    // to.
    EXPECT_NE(server->Send(&everyone, HIGH_PRIORITY, RELIABLE, 3, AddressOf(first.get()), true), 0u);
    EXPECT_TRUE(pump.WaitFor(second.get(), ID_USER_PACKET_ENUM + 2));
    // The second client already has the message. The extra 100 ms gives a wrongly sent copy time
    // to reach the first client, so that the empty result means something.
    pump.RunFor(100);
    EXPECT_TRUE(pump.Take(first.get(), ID_USER_PACKET_ENUM + 2).empty());

    // Not connected, a bad channel, nothing to send: nothing goes.
    const char byte = static_cast<char>(ID_USER_PACKET_ENUM);
    EXPECT_EQ(first->Send(&byte, 1, HIGH_PRIORITY, RELIABLE, 0, SystemAddress("127.0.0.1", 9), false), 0u);
    // RakNet's 32 ordering channels are numbered 0 to 31, so 32 is the first value out of range.
    EXPECT_EQ(first->Send(&byte, 1, HIGH_PRIORITY, RELIABLE, 32, serverAddress, false), 0u);
    EXPECT_EQ(first->Send(&byte, 0, HIGH_PRIORITY, RELIABLE, 0, serverAddress, false), 0u);
}

// Refusals: the client hears why, the server keeps no connection.
TEST(NetKit_Peer, RefusedConnectionsSayWhy)
{
    // The expected id also selects the set-up in the loop below, so a new case needs its own
    // branch there or it falls into the last one.
    struct Case
    {
        const char* name;
        uint8_t expected;
    };
    const Case cases[] = {{"wrong password", ID_INVALID_PASSWORD},
                          {"full server", ID_NO_FREE_INCOMING_CONNECTIONS},
                          {"banned address", ID_CONNECTION_BANNED},
                          {"nobody there", ID_CONNECTION_ATTEMPT_FAILED}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Peers are made anew for each case, so a password or ban from one can't affect the next.
        // The server accepts a single incoming connection, which the occupant uses up in the
        // full-server case.
        PeerPtr server = StartPeer(2, 1);
        PeerPtr occupant = StartPeer(1, 0);
        PeerPtr client = StartPeer(1, 0);
        ASSERT_TRUE(server && occupant && client);
        Pump pump{server.get(), occupant.get(), client.get()};
        const char* password = nullptr;
        uint16_t port = PortOf(server.get());
        // Attempts are made 100 ms apart. Twelve leave the server ample time to answer with its
        // reason, while the case without an answer uses three so that it gives up sooner.
        unsigned attempts = 12;
        if (test.expected == ID_INVALID_PASSWORD)
        {
            // Both passwords are five bytes long, so the refusal must come from their content and
            // not from their length.
            server->SetIncomingPassword("right", 5);
            password = "wrong";
        }
        else if (test.expected == ID_NO_FREE_INCOMING_CONNECTIONS)
            ASSERT_TRUE(ConnectPair(pump, occupant.get(), server.get()));
        else if (test.expected == ID_CONNECTION_BANNED)
            server->AddToBanList("127.0.0.1");
        else
        {
            // A port of a peer that was shut down: nothing answers.
            port = PortOf(occupant.get());
            occupant->Shutdown(0);
            attempts = 3;
        }
        ASSERT_EQ(client->Connect("127.0.0.1", port, password, password ? 5 : 0, attempts, 100),
                  CONNECTION_ATTEMPT_STARTED);
        std::optional<netkittest::Arrival> refused = pump.WaitFor(client.get(), test.expected, 8000);
        ASSERT_TRUE(refused);
        pump.RunFor(200);
        EXPECT_TRUE(pump.Take(client.get(), ID_CONNECTION_REQUEST_ACCEPTED).empty());
        // WaitFor has already taken the refusal itself. For "nobody there" this therefore checks
        // that the failure is not told twice, and for the other cases that no general failure
        // follows the specific reason.
        EXPECT_TRUE(pump.Take(client.get(), ID_CONNECTION_ATTEMPT_FAILED).empty());
        EXPECT_EQ(client->NumberOfConnections(), 0u);
        // In the full-server case the occupant did connect, so this relies on ConnectPair having
        // taken the notice of that connection.
        EXPECT_TRUE(pump.Take(server.get(), ID_NEW_INCOMING_CONNECTION).empty());
    }
}

// The right password gets in, and the password's bytes never travel: only
// the answer to the server's nonce does.
TEST(NetKit_Peer, PasswordNeverTravels)
{
    PeerPtr server = StartPeer(2, 2);
    PeerPtr client = StartPeer(1, 0);
    ASSERT_TRUE(server && client);
    const char password[] = "s3cret-Pass";
    // sizeof counts the terminating zero, so one is subtracted here and in Connect. Both sides
    // must use the same bytes for the password to match.
    server->SetIncomingPassword(password, sizeof(password) - 1);
    EXPECT_TRUE(server->HasIncomingPassword());
    // Declared after the peers and so destroyed before them. The relay thread has ended by the
    // time their sockets go away.
    RecordingRelay relay(PortOf(server.get()));
    Pump pump{server.get(), client.get()};
    // Connects to the relay's port and not to the server's, so that the whole handshake passes
    // through the recorder.
    ASSERT_EQ(client->Connect("127.0.0.1", relay.Port(), password, sizeof(password) - 1), CONNECTION_ATTEMPT_STARTED);
    ASSERT_TRUE(pump.WaitFor(client.get(), ID_CONNECTION_REQUEST_ACCEPTED));
    ASSERT_TRUE(pump.WaitFor(server.get(), ID_NEW_INCOMING_CONNECTION));
    // Taken only after both sides have reported the connection, so the exchange that proves the
    // password is in the record.
    const std::string recorded = relay.Recorded();
    // Without this the search below would also succeed if the traffic had bypassed the relay.
    EXPECT_FALSE(recorded.empty());
    // Looks for the beginning of the password only, so a partial copy would be found as well.
    EXPECT_EQ(recorded.find("s3cret"), std::string::npos);
}

// A closed connection says 19 on the other side; a peer that stops
// answering says 20 after its timeout; a server's shut-down tells its
// clients 19.
TEST(NetKit_Peer, DisconnectAndConnectionLost)
{
    PeerPtr server = StartPeer(4, 4);
    PeerPtr leaving = StartPeer(1, 0);
    PeerPtr vanishing = StartPeer(1, 0);
    PeerPtr staying = StartPeer(1, 0);
    ASSERT_TRUE(server && leaving && vanishing && staying);
    // Set before any client connects and for no particular address. The short 800 ms limit keeps
    // the wait for the lost connection brief.
    server->SetTimeoutTime(800, UNASSIGNED_SYSTEM_ADDRESS);
    Pump pump{server.get(), leaving.get(), vanishing.get(), staying.get()};
    ASSERT_TRUE(ConnectPair(pump, leaving.get(), server.get()));
    ASSERT_TRUE(ConnectPair(pump, vanishing.get(), server.get()));
    ASSERT_TRUE(ConnectPair(pump, staying.get(), server.get()));

    // The second argument asks for the other side to be notified, which is what makes the server
    // hear 19.
    leaving->CloseConnection(AddressOf(server.get()), true);
    std::optional<netkittest::Arrival> closed = pump.WaitFor(server.get(), ID_DISCONNECTION_NOTIFICATION);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->from, AddressOf(leaving.get()));
    EXPECT_EQ(closed->guid, leaving->GetMyGUID());

    // Kept before the shut-down, because the peer can't be relied on for its address afterwards
    // and the loss is compared with it below.
    const SystemAddress vanished = AddressOf(vanishing.get());
    // A wait of 0 leaves without a goodbye, so the server can notice only through its timeout and
    // reports 20 instead of 19.
    vanishing->Shutdown(0);
    std::optional<netkittest::Arrival> lost = pump.WaitFor(server.get(), ID_CONNECTION_LOST, 8000);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->from, vanished);
    // Three clients joined, one closed its connection and one was lost, which leaves one.
    EXPECT_EQ(server->NumberOfConnections(), 1u);

    // The 300 ms give the goodbye time to reach the remaining client, unlike the shut-down with 0
    // above.
    server->Shutdown(300);
    EXPECT_FALSE(server->IsActive());
    EXPECT_TRUE(pump.WaitFor(staying.get(), ID_DISCONNECTION_NOTIFICATION));
    EXPECT_EQ(staying->NumberOfConnections(), 0u);
}

// An unconnected ping is answered by a pong carrying the ping's time; the
// pinged peer hears 1. Nothing answers a port without a peer, a peer that
// answers only while it accepts connections and accepts none, or a pong
// from an address never pinged.
TEST(NetKit_Peer, UnconnectedPings)
{
    PeerPtr target = StartPeer(2, 2);
    PeerPtr closed = StartPeer(2, 0);
    PeerPtr pinger = StartPeer(2, 0);
    ASSERT_TRUE(target && closed && pinger);
    Pump pump{target.get(), closed.get(), pinger.get()};
    // Taken before the ping. The echoed time must lie between this value and the time after the
    // pong, which shows that it is the ping's own.
    const Time before = GetTime();
    ASSERT_TRUE(pinger->Ping("127.0.0.1", PortOf(target.get()), false));
    std::optional<netkittest::Arrival> pong = pump.WaitFor(pinger.get(), ID_PONG);
    ASSERT_TRUE(pong);
    // One id byte and a 64-bit time make 9 bytes.
    ASSERT_EQ(pong->data.size(), 9u);
    const Time pingTime = kit::GetU64(pong->data.data() + 1);
    EXPECT_GE(pingTime, before);
    EXPECT_LE(pingTime, GetTime());
    EXPECT_EQ(pong->from, AddressOf(target.get()));
    EXPECT_EQ(pong->guid, target->GetMyGUID());
    // The target got the ping before the pinger got the pong, so this relies on the earlier wait
    // leaving the ping to be found.
    EXPECT_TRUE(pump.WaitFor(target.get(), ID_UNCONNECTED_PING));

    // With the last argument true, only a peer that accepts connections should answer. This one
    // was started with no incoming connections.
    ASSERT_TRUE(pinger->Ping("127.0.0.1", PortOf(closed.get()), true));
    // Starting a peer and shutting it down gives a port that was free a moment ago and now has no
    // listener.
    PeerPtr gone = StartPeer(1, 0);
    const uint16_t deadPort = PortOf(gone.get());
    gone->Shutdown(0);
    ASSERT_TRUE(pinger->Ping("127.0.0.1", deadPort, false));
    // One wait covers both pings, since a pong from either would end it.
    EXPECT_FALSE(pump.WaitFor(pinger.get(), ID_PONG, 500)) << "no pong within the deadline";
    // Shows that the ping did arrive, so the silence was the peer's decision and not a lost
    // datagram.
    EXPECT_TRUE(pump.WaitFor(closed.get(), ID_UNCONNECTED_PING));

    // A forged pong from a socket that was never pinged.
    const int forger = socket(AF_INET, SOCK_DGRAM, 0);
    // Has the right form, with the magic bytes and the pong kind followed by zeros, so that it is
    // not dropped merely for being unreadable. The socket is never bound, so the system gives it a
    // port of its own that the pinger has not pinged.
    unsigned char datagram[kit::kRawHeaderBytes + 16] = {};
    std::memcpy(datagram, kit::kRawMagic, sizeof(kit::kRawMagic));
    datagram[sizeof(kit::kRawMagic)] = kit::kRawPong;
    sockaddr_in to;
    std::memset(&to, 0, sizeof(to));
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(PortOf(pinger.get()));
    sendto(forger, datagram, sizeof(datagram), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    close(forger);
    EXPECT_FALSE(pump.WaitFor(pinger.get(), ID_PONG, 300));
}

// Packets above 1 MiB are refused and counted; 1 MiB itself goes through.
TEST(NetKit_Peer, PacketsAboveOneMebibyteAreRefused)
{
    PeerPtr server = StartPeer(2, 2);
    PeerPtr client = StartPeer(1, 0);
    ASSERT_TRUE(server && client);
    Pump pump{server.get(), client.get()};
    ASSERT_TRUE(ConnectPair(pump, client.get(), server.get()));
    // One byte more than the limit. The same buffer serves for both sends, and the second leaves
    // out the last byte to hit the limit exactly.
    std::vector<char> payload(kMaximumPacketBytes + 1, 'x');
    payload[0] = static_cast<char>(ID_USER_PACKET_ENUM);
    // The counters are not tied to one peer, so the test compares with the value before the send
    // instead of expecting a fixed number.
    const uint64_t refusedBefore = GetKitCounters().refusedPackets;
    EXPECT_EQ(client->Send(payload.data(), static_cast<int>(payload.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                           AddressOf(server.get()), false),
              0u);
    EXPECT_EQ(GetKitCounters().refusedPackets, refusedBefore + 1);
    EXPECT_NE(client->Send(payload.data(), static_cast<int>(kMaximumPacketBytes), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                           AddressOf(server.get()), false),
              0u);
    std::optional<netkittest::Arrival> big = pump.WaitFor(server.get(), ID_USER_PACKET_ENUM, 8000);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->data.size(), kMaximumPacketBytes);
}

// A datagram whose checksum does not hold is dropped, counted and told as 26.
TEST(NetKit_Peer, DamagedDatagramsAreReported)
{
    PeerPtr server = StartPeer(2, 2);
    PeerPtr client = StartPeer(1, 0);
    ASSERT_TRUE(server && client);
    Pump pump{server.get(), client.get()};
    ASSERT_TRUE(ConnectPair(pump, client.get(), server.get()));
    const uint64_t damagedBefore = GetKitCounters().damagedDatagrams;
    const char message[2] = {static_cast<char>(ID_USER_PACKET_ENUM), 1};
    // SendCorruptedForTests belongs to RakPeerENet and not to the interface, so the cast is right
    // only while StartPeer creates that type.
    ASSERT_TRUE(static_cast<RakPeerENet*>(client.get())->SendCorruptedForTests(message, 2, AddressOf(server.get())));
    std::optional<netkittest::Arrival> damaged = pump.WaitFor(server.get(), ID_MODIFIED_PACKET);
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->from, AddressOf(client.get()));
    // Only growth is checked, because more than one damaged datagram may be counted.
    EXPECT_GT(GetKitCounters().damagedDatagrams, damagedBefore);
    // ENet sends the message again with a good checksum.
    EXPECT_TRUE(pump.WaitFor(server.get(), ID_USER_PACKET_ENUM));
}

// Start-up refuses what it cannot do, and a started peer says so.
TEST(NetKit_Peer, StartupChecksItsArguments)
{
    PeerPtr peer(RakPeerInterface::GetInstance());
    // Port 0 lets the system choose, so the test can't collide with a port in use.
    SocketDescriptor loopback(0, "127.0.0.1");
    SocketDescriptor nonsense(0, "not an address");
    EXPECT_EQ(peer->Startup(0, 5, &loopback, 1), INVALID_MAX_CONNECTIONS);
    EXPECT_EQ(peer->Startup(2, 5, nullptr, 0), INVALID_SOCKET_DESCRIPTORS);
    EXPECT_EQ(peer->Startup(2, 5, &nonsense, 1), INVALID_SOCKET_DESCRIPTORS);
    EXPECT_FALSE(peer->IsActive());
    // An unstarted peer refuses before it tries to reach anything, so port 9 needs no listener.
    EXPECT_EQ(peer->Connect("127.0.0.1", 9, nullptr, 0), NOT_STARTED);
    ASSERT_EQ(peer->Startup(2, 5, &loopback, 1), RAKNET_STARTED);
    EXPECT_EQ(peer->Startup(2, 5, &loopback, 1), RAKNET_ALREADY_STARTED);
    // The port the first peer has just bound, so the second one can't bind it too.
    SocketDescriptor taken(PortOf(peer.get()), "127.0.0.1");
    PeerPtr second(RakPeerInterface::GetInstance());
    EXPECT_EQ(second->Startup(2, 5, &taken, 1), SOCKET_FAILED_TO_BIND);
    EXPECT_EQ(peer->Connect("no such host.invalid", 9, nullptr, 0), CANNOT_RESOLVE_DOMAIN_NAME);
    EXPECT_EQ(peer->GetMaximumNumberOfPeers(), 2u);
    peer->Shutdown(0);
    EXPECT_FALSE(peer->IsActive());
    // The descriptor still asks for port 0, so the restart does not depend on the old port being
    // free again.
    EXPECT_EQ(peer->Startup(2, 5, &loopback, 1), RAKNET_STARTED) << "a peer starts again after its shut-down";
}

// Addresses and GUIDs in their text forms, and host-name lookup.
TEST(NetKit_Types, AddressAndGuidTexts)
{
    SystemAddress address;
    EXPECT_TRUE(address.IsUnassigned());
    EXPECT_EQ(address.systemIndex, 65535);
    ASSERT_TRUE(address.FromString("10.0.0.1:50005"));
    EXPECT_EQ(address.ToString(), "10.0.0.1:50005");
    EXPECT_EQ(address.AddressText(), "10.0.0.1");
    EXPECT_EQ(ntohl(address.binaryAddress), 0x0A000001u);
    // 70000 does not fit in a 16-bit port, whose highest value is 65535.
    EXPECT_FALSE(address.FromString("10.0.0.1:70000"));
    EXPECT_FALSE(address.FromString("host:1"));
    // Also shows that the two failed parses above left the earlier address unchanged.
    EXPECT_EQ(address, SystemAddress("10.0.0.1", 50005));
    SystemAddress withIndex("10.0.0.1", 50005);
    withIndex.systemIndex = 3;
    EXPECT_EQ(address, withIndex) << "the slot index takes no part in comparisons";

    RakNetGUID guid;
    EXPECT_TRUE(guid.IsUnassigned());
    // The unassigned GUID is the highest 64-bit value, 2^64 - 1.
    EXPECT_EQ(guid.ToString(), "18446744073709551615");
    ASSERT_TRUE(guid.FromString("12345678901234567890"));
    EXPECT_EQ(guid.g, 12345678901234567890ull);
    // One above the highest 64-bit value, which must be refused and not wrap round to 0.
    EXPECT_FALSE(guid.FromString("18446744073709551616"));
    // Digits followed by anything else are refused as a whole. The 12 is not accepted by itself.
    EXPECT_FALSE(guid.FromString("12a"));

    EXPECT_EQ(DomainNameToIP("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(DomainNameToIP("localhost"), "127.0.0.1");
    EXPECT_EQ(DomainNameToIP(""), "");
    uint32_t resolved = 0;
    EXPECT_FALSE(ResolveHostName("no such host.invalid", &resolved));
}
