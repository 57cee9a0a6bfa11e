// 10,000 reliable ordered messages of 16 bytes from one loopback peer to
// another: through the kit (its service threads, handshake-made
// connection, the arrival queue) against the same messages through two
// plain ENet hosts serviced on this thread. Both measure the process's
// processor time, so the kit's service threads are counted.

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <cstring>
#include <thread>

#include "Kits/Net/Testing/NetKitTestSupport.h"

namespace
{
// Both benchmarks use these two constants, so the kit and plain ENet carry the same load and their
// figures compare directly.
const int kMessages = 10000;
const size_t kMessageBytes = 16;

void BM_NetKit_ReliableMessages10000(benchmark::State& state)
{
    netkittest::PeerPtr server = netkittest::StartPeer(2, 2, "127.0.0.1", 10);
    netkittest::PeerPtr client = netkittest::StartPeer(1, 0, "127.0.0.1", 10);
    netkittest::Pump pump{server.get(), client.get()};
    // The null tests come first, so ConnectPair runs only with two peers, and the early return
    // keeps the loop below from using a null pointer.
    if (!server || !client || !netkittest::ConnectPair(pump, client.get(), server.get()))
    {
        state.SkipWithError("the loopback peers did not connect");
        return;
    }
    const RakNet::SystemAddress target = netkittest::AddressOf(server.get());
    char message[kMessageBytes] = {static_cast<char>(RakNet::ID_USER_PACKET_ENUM)};
    // Starting and connecting the peers stays outside this loop and so outside the measured time.
    for (auto _ : state)
    {
        for (int i = 0; i < kMessages; ++i)
        {
            // The id stays in byte 0 and the counter goes into the bytes after it, so the messages
            // differ while the size stays 16; the remaining bytes are zero.
            std::memcpy(message + 1, &i, sizeof(i));
            client->Send(message, sizeof(message), RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, target, false);
        }
        int received = 0;
        // The iteration ends only when all 10,000 messages have come, so none is left over to be
        // counted in the next one.
        while (received < kMessages)
        {
            RakNet::Packet* packet = server->Receive();
            if (packet == nullptr)
            {
                // A game takes its packets once a frame; waiting here
                // without spinning leaves the processor to the kit's threads.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            // A packet with another id is freed below without being counted.
            if (packet->data[0] == RakNet::ID_USER_PACKET_ENUM)
                ++received;
            server->DeallocatePacket(packet);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_NetKit_ReliableMessages10000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_ENet_ReliableMessages10000(benchmark::State& state)
{
    enet_initialize();
    ENetAddress serverAddress;
    enet_address_set_host_ip(&serverAddress, "127.0.0.1");
    // Port 0 lets the system pick a free port. The client's copy of this address does the same, so
    // the two hosts do not collide.
    serverAddress.port = 0;
    ENetHost* server = enet_host_create(&serverAddress, 2, 33, 0, 0);
    ENetAddress clientAddress = serverAddress;
    ENetHost* client = enet_host_create(&clientAddress, 1, 33, 0, 0);
    if (server == nullptr || client == nullptr)
    {
        state.SkipWithError("the ENet hosts did not start");
        return;
    }
    // Both hosts need the same setting: the checksum adds four bytes to each datagram's header,
    // and a host without it would read them as commands.
    server->checksum = enet_crc32;
    client->checksum = enet_crc32;
    // The port chosen by the system is known only now, after the bind.
    enet_socket_get_address(server->socket, &serverAddress);
    ENetPeer* toServer = enet_host_connect(client, &serverAddress, 33, 0);
    bool connected = false;
    // enet_host_connect only queues the request, so both hosts are serviced in turn until the
    // client sees the connection. The client's call waits up to 1 ms, so 2000 quiet rounds give up
    // after about two seconds.
    for (int round = 0; round < 2000 && !connected; ++round)
    {
        ENetEvent event;
        while (enet_host_service(server, &event, 0) > 0)
        {
        }
        while (enet_host_service(client, &event, 1) > 0)
            connected = connected || event.type == ENET_EVENT_TYPE_CONNECT;
    }
    if (!connected)
    {
        state.SkipWithError("the ENet hosts did not connect");
        return;
    }
    char message[kMessageBytes] = {static_cast<char>(RakNet::ID_USER_PACKET_ENUM)};
    for (auto _ : state)
    {
        for (int i = 0; i < kMessages; ++i)
        {
            std::memcpy(message + 1, &i, sizeof(i));
            enet_peer_send(toServer, 1, enet_packet_create(message, sizeof(message), ENET_PACKET_FLAG_RELIABLE));
        }
        int received = 0;
        while (received < kMessages)
        {
            ENetEvent event;
            // This call sends queued messages and takes in the server's acknowledgements, which
            // ENet needs before it lets more reliable data out.
            enet_host_service(client, &event, 0);
            while (enet_host_service(server, &event, 0) > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    ++received;
                    enet_packet_destroy(event.packet);
                }
            }
        }
    }
    enet_peer_reset(toServer);
    enet_host_destroy(client);
    enet_host_destroy(server);
    enet_deinitialize();
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ENet_ReliableMessages10000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}  // namespace
