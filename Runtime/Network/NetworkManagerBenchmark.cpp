// Dispatching 10,000 queued state packets (timestamped 127s from the server
// for one view, on a client) through the manager's frame update, against
// reading the same packets (stamp, identifier, view ID, value) from the peer
// in a plain loop. Both take them
// from a recording peer, so no network time is measured.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/Testing/NetKitTestSupport.h"
#include "Runtime/Network/NetworkManager.h"

namespace
{
// Both benchmarks queue this many packets per iteration and use it as the item count, so their
// items-per-second figures compare directly. The values run from 0 to 9999, so one plain pass adds
// 49,995,000 to its total.
const int kPackets = 10000;

// Stands in for a real view with the least work possible: ReceiveState reads the one value that
// StatePacket wrote and adds it up. The ID here must stay equal to the one StatePacket writes,
// since a state packet names its view by that ID.
class CountingView : public NetworkViewLink
{
public:
    NetworkViewID GetViewID() const override { return NetworkViewID::Allocated(5); }
    int32_t GetGroup() const override { return 0; }
    RakNet::SystemAddress GetOwnerAddress() const override { return RakNet::SystemAddress(0u, 0); }
    void SendState(const RakNet::SystemAddress&, bool) override {}
    void SendStateToOthers() override {}
    void ReceiveState(RakNet::BitStream& stream, const NetworkMessageInfo&, uint8_t) override
    {
        uint32_t value = 0;
        stream.Read(value);
        sum += value;
    }
    void SetScope(int32_t, bool) override {}
    void SetInitialStateSent(int32_t, bool) override {}
    void ClearNetworkState() override {}
    GameObject* GetViewGameObject() const override { return nullptr; }
    uint64_t sum = 0;
};

// Set when the manager creates its peer, so the benchmark can queue packets into it. The pointer
// does not own the peer, which is deleted through DestroyRecording.
netkittest::RecordingPeer* s_Peer = nullptr;

RakNet::RakPeerInterface* CreateRecording()
{
    s_Peer = new netkittest::RecordingPeer();
    return s_Peer;
}
void DestroyRecording(RakNet::RakPeerInterface* peer)
{
    delete peer;
}

// Builds one packet in the order the readers expect: timestamp identifier, 64-bit stamp, message
// identifier, view ID, value. A value of 7 gives the stamp 1007.
std::vector<uint8_t> StatePacket(uint32_t value)
{
    RakNet::BitStream stream;
    stream.Write(static_cast<uint8_t>(RakNet::ID_TIMESTAMP));
    stream.Write(static_cast<uint64_t>(1000 + value));
    stream.Write(static_cast<uint8_t>(kStateUpdateMessage));
    NetworkViewID::Allocated(5).Write(stream);
    stream.Write(value);
    const std::string bytes = stream.ToByteString();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> Init()
{
    return {kClientInitMessage, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 2};
}

void BM_NetworkManager_Dispatch10000StatePackets(benchmark::State& state)
{
    // The hooks must be installed before Connect, because s_Peer is used right after it. The inner
    // block ends the manager's life before they are reset.
    NetworkManager::SetPeerCreationForTests(&CreateRecording, &DestroyRecording);
    {
        NetworkManager manager(kMemBaseObject, ObjectCreationMode::CreateDefault);
        const RakNet::SystemAddress server("10.0.0.1", 25000);
        manager.Connect("10.0.0.1", 25000);
        // The acceptance comes before the init message, and one untimed frame update handles both,
        // so connecting is not part of the measurement.
        s_Peer->Queue({RakNet::ID_CONNECTION_REQUEST_ACCEPTED}, server);
        s_Peer->Queue(Init(), server);
        manager.NetworkFrameUpdate();
        manager.SetSendRate(0.0f);
        CountingView view;
        manager.AddView(&view, true);
        std::vector<std::vector<uint8_t>> packets;
        for (int i = 0; i < kPackets; ++i)
            packets.push_back(StatePacket(static_cast<uint32_t>(i)));
        for (auto _ : state)
        {
            // The queue has to be refilled for each iteration. Pausing the clock keeps that
            // copying out of the result.
            state.PauseTiming();
            for (const std::vector<uint8_t>& packet : packets)
                s_Peer->Queue(packet, server);
            state.ResumeTiming();
            manager.NetworkFrameUpdate();
        }
        benchmark::DoNotOptimize(view.sum);
        // The manager holds a plain pointer to this local, and the view is destroyed before the
        // manager, so it has to be taken out first.
        manager.RemoveView(&view);
    }
    NetworkManager::SetPeerCreationForTests(nullptr, nullptr);
    state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_NetworkManager_Dispatch10000StatePackets)->Unit(benchmark::kMillisecond);

void BM_NetworkManager_PlainReceive10000StatePackets(benchmark::State& state)
{
    netkittest::RecordingPeer peer;
    const RakNet::SystemAddress server("10.0.0.1", 25000);
    std::vector<std::vector<uint8_t>> packets;
    for (int i = 0; i < kPackets; ++i)
        packets.push_back(StatePacket(static_cast<uint32_t>(i)));
    uint64_t bytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (const std::vector<uint8_t>& packet : packets)
            peer.Queue(packet, server);
        state.ResumeTiming();
        // The same reading the manager does: the stamp, the identifier, the
        // view ID and the view's value.
        for (RakNet::Packet* packet = peer.Receive(); packet != nullptr; packet = peer.Receive())
        {
            // The false makes the stream read the packet's own memory, so the packet may be
            // released only after the last read.
            RakNet::BitStream stream(packet->data, packet->length, false);
            uint8_t id = 0;
            uint64_t time = 0;
            NetworkViewID viewID;
            uint32_t value = 0;
            // The identifier is read twice: first the timestamp marker, then the message
            // identifier behind the stamp. A failed read stops the chain and the packet adds
            // nothing.
            if (stream.Read(id) && stream.Read(time) && stream.Read(id) && viewID.Read(stream) &&
                viewID == NetworkViewID::Allocated(5) && stream.Read(value))
                bytes += value;
            peer.DeallocatePacket(packet);
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_NetworkManager_PlainReceive10000StatePackets)->Unit(benchmark::kMillisecond);
}  // namespace
