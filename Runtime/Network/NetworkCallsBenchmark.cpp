// Relaying 10,000 calls from one client to four others through the server's
// manager (RelayRPC, receivers "others"), against sending the same calls
// with the same arguments and time stamp to the same four addresses straight
// from the kit. Both send through a recording peer, so no network time is
// measured.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/Testing/NetKitTestSupport.h"
#include "Runtime/Network/NetworkManager.h"

namespace
{
const int kCalls = 10000;

// Refers to the peer last made by CreateCallPeer, so the benchmark can reach the one its manager
// uses. DestroyCallPeer leaves it unchanged, so it must not be used once that peer is deleted.
netkittest::RecordingPeer* s_CallPeer = nullptr;
RakNet::RakPeerInterface* CreateCallPeer()
{
    s_CallPeer = new netkittest::RecordingPeer();
    return s_CallPeer;
}
void DestroyCallPeer(RakNet::RakPeerInterface* peer)
{
    delete peer;
}

RakNet::SystemAddress Client(int index)
{
    return RakNet::SystemAddress(("10.0.1." + std::to_string(index)).c_str(), 5000);
}

// Builds the same bits for both benchmarks, so a change here affects the two timings alike.
RakNet::BitStream Arguments()
{
    RakNet::BitStream arguments;
    NetworkViewID::Allocated(120).Write(arguments);
    arguments.Write(int32_t(7));
    arguments.Write(3.5f);
    return arguments;
}

void BM_NetworkManager_Relay10000CallsToFourPlayers(benchmark::State& state)
{
    // The hooks go in before the manager exists and come out after the inner block has destroyed
    // it, so one matching pair creates and deletes its peer.
    NetworkManager::SetPeerCreationForTests(&CreateCallPeer, &DestroyCallPeer);
    {
        NetworkManager manager(kMemBaseObject, ObjectCreationMode::CreateDefault);
        manager.InitializeServer(8, 25000);
        std::vector<uint8_t> request = {kRequestClientInitMessage, 0, 0, 0, 1};
        // Five players are needed because "others" leaves out the caller: client 1 calls, clients
        // 2 to 5 receive. The update below registers them before timing starts.
        for (int i = 1; i <= 5; ++i)
            s_CallPeer->Queue(request, Client(i));
        manager.NetworkFrameUpdate();
        RakNet::BitStream arguments = Arguments();
        const RakNet::Time stamp = 1000;
        const RakNet::SystemAddress caller = Client(1);
        for (auto _ : state)
        {
            for (int i = 0; i < kCalls; ++i)
            {
                arguments.ResetReadPointer();
                manager.RelayRPC("Fire", kRPCOthers, NetworkViewID::Allocated(120), 0, &stamp, caller, arguments);
            }
            // One pass records 10,000 x 4 = 40,000 sends. They are dropped with the clock stopped,
            // so the list does not grow from pass to pass and its clean-up is not timed.
            state.PauseTiming();
            s_CallPeer->sent.clear();
            state.ResumeTiming();
        }
    }
    NetworkManager::SetPeerCreationForTests(nullptr, nullptr);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_NetworkManager_Relay10000CallsToFourPlayers)->Unit(benchmark::kMillisecond);

void BM_NetworkManager_KitSends10000CallsToFourPlayers(benchmark::State& state)
{
    netkittest::RecordingPeer peer;
    RakNet::SocketDescriptor any(25000, "");
    peer.Startup(8, 10, &any, 1, 0);
    const RakNet::BitStream arguments = Arguments();
    const RakNet::Time stamp = 1000;
    const RakNet::SystemAddress targets[] = {Client(2), Client(3), Client(4), Client(5)};
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
            for (const RakNet::SystemAddress& target : targets)
                peer.RPC("Fire", &arguments, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, target, false,
                         &stamp);
        state.PauseTiming();
        peer.sent.clear();
        state.ResumeTiming();
    }
    // An item is a call and not a packet, as in the relay benchmark, so each item here covers four
    // sends.
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_NetworkManager_KitSends10000CallsToFourPlayers)->Unit(benchmark::kMillisecond);
}  // namespace
