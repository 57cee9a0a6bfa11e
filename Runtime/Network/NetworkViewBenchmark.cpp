// Synchronising 500 network views in mode 1 on a server with one player
// (a recording peer), 10 of their transforms moving per tick: each view
// packs its message against its last image and sends only when it changed.
// The baseline packs the same 500 transforms' values against their own
// images with the state packer alone, into the same kind of stream.

#include <benchmark/benchmark.h>

#include <vector>

#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/Testing/NetKitTestSupport.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStatePacker.h"
#include "Runtime/Network/NetworkView.h"

namespace
{
// Both benchmarks take their size from here so that their times can be compared. The index formula
// in the two tick loops steps by 50, so 10 moves cover 500 views exactly; with 400 views, c = 0
// and c = 8 would hit the same transform and fewer than 10 would change.
const int kSyncViews = 500;
const int kSyncChanged = 10;

// Points at the peer the manager got through CreateBenchPeer, so that the benchmark can queue
// messages and count sends. It does not own the peer, which DestroyBenchPeer deletes, and may be
// used only while that peer lives.
netkittest::RecordingPeer* s_BenchPeer = nullptr;
RakNet::RakPeerInterface* CreateBenchPeer()
{
    s_BenchPeer = new netkittest::RecordingPeer();
    return s_BenchPeer;
}
void DestroyBenchPeer(RakNet::RakPeerInterface* peer)
{
    delete peer;
}

// A class registry of the benchmark's own with transforms, network views
// and a server manager with one player.
class ViewBenchEnvironment
{
public:
    ViewBenchEnvironment()
    {
        // The order matters from here on: the new tables must be current before the RegisterClass
        // calls, so that these fill the benchmark's own registry, and the previous tables,
        // hierarchy interface and manager context are kept for the destructor to put back.
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        m_PreviousContext = GetManagerContext();
        GetManagerContext() = ManagerContext();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        NetworkManager::RegisterClass();
        NetworkView::RegisterClass();
        // Runs after the last RegisterClass call, because the ranges are built from the classes
        // registered by then.
        ClassRegistry::BuildDerivedRanges();
        GameObject::InitializeClass();
        MessageHandler::Create();
        Behaviour::InitializeClass();
        GetMessageHandler().ResolveAll();
        // The hooks go in before the manager is created, so that its peer is the recording one at
        // whichever step it is made; the join below relies on s_BenchPeer being set.
        NetworkManager::SetPeerCreationForTests(&CreateBenchPeer, &DestroyBenchPeer);
        manager = static_cast<NetworkManager*>(ClassRegistry::CreateObject(
            CLASS_NetworkManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        manager->Reset();
        GetManagerContext().SetManager(ManagerContext::kNetworkManager, manager);
        manager->InitializeServer(8, 25000);
        // Queues the message a joining client would send and lets one frame update handle it,
        // which gives the server its single player. Without a player there would be nobody to send
        // view state to.
        RakNet::BitStream join;
        join.Write(static_cast<uint8_t>(kRequestClientInitMessage));
        join.Write(int32_t(1));
        const std::string bytes = join.ToByteString();
        s_BenchPeer->Queue(std::vector<uint8_t>(bytes.begin(), bytes.end()), RakNet::SystemAddress("10.0.0.2", 4000));
        manager->NetworkFrameUpdate();
        // Drops what was sent while starting up and answering the join, so that only view state is
        // counted later.
        s_BenchPeer->sent.clear();
    }
    ~ViewBenchEnvironment()
    {
        // Newest first, so that a view and its transform go before the game object they were added
        // to, and all of them while the manager and the class tables still exist.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DeleteObject(*it);
        // The context lets go of the manager before it is deleted, so that no lookup during its
        // destruction finds it.
        GetManagerContext().SetManager(ManagerContext::kNetworkManager, nullptr);
        DeleteObject(manager);
        // Only now, since deleting the manager may still need the destroy hook for its peer.
        NetworkManager::SetPeerCreationForTests(nullptr, nullptr);
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        GetManagerContext() = m_PreviousContext;
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        // The previous tables become current again before the benchmark's own are destroyed, so
        // the registry is never left on freed tables.
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        // The environment owns what it makes: the destructor deletes it, so callers must not.
        m_Objects.push_back(object);
        return object;
    }
    // A view of its own ID observing a transform at a position of its own.
    NetworkView* MakeView(int index, Transform** transformOut)
    {
        GameObject* go = Make<GameObject>();
        Transform* transform = Make<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        // The same start values as the baseline's, so both benchmarks pack equal positions: view 7
        // starts at (7, 1, -2).
        transform->SetLocalPosition(Vector3f(static_cast<float>(index), 1.0f, -2.0f));
        NetworkView* view = Make<NetworkView>();
        go->AddComponentInternal(view);
        view->Reset();
        view->SetStateSynchronization(1);
        view->SetViewID(NetworkViewID::Allocated(static_cast<uint32_t>(1 + index % 99)));
        *transformOut = transform;
        return view;
    }

    NetworkManager* manager = nullptr;

private:
    // Made and destroyed by this object, whereas m_PreviousTables is only held to be put back.
    ClassRegistryTables* m_Tables;
    ClassRegistryTables* m_PreviousTables;
    TransformHierarchyInterface* m_PreviousHierarchy;
    ManagerContext m_PreviousContext;
    std::vector<Object*> m_Objects;
};

void BM_NetworkView_Sync500ViewsMode1_10Changing(benchmark::State& state)
{
    ViewBenchEnvironment environment;
    std::vector<NetworkView*> views(kSyncViews);
    std::vector<Transform*> transforms(kSyncViews);
    for (int i = 0; i < kSyncViews; ++i)
        views[i] = environment.MakeView(i, &transforms[i]);
    // The first tick sends every initial state.
    for (NetworkView* view : views)
        view->SendStateToOthers();
    // Leaves the initial states out of the count, so the timed ticks start with each view having
    // an image to compare with.
    s_BenchPeer->sent.clear();
    int frame = 0;
    size_t sent = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int c = 0; c < kSyncChanged; ++c)
        {
            // Picks 10 different transforms, 50 apart, and shifts the set each tick: frame 1 moves
            // 37, 87, up to 487; frame 2 moves 74, 124, up to 474 and then 24, as 524 wraps round.
            // Since 37 and 50 share no factor, 50 ticks move each transform once.
            Transform* moved = transforms[(frame * 37 + c * 50) % kSyncViews];
            Vector3f position = moved->GetLocalPosition();
            position.y += 0.5f;
            moved->SetLocalPosition(position);
        }
        // All views are asked, moved or not, so the time includes finding out that 490 of them
        // have nothing to send.
        for (NetworkView* view : views)
            view->SendStateToOthers();
        sent += s_BenchPeer->sent.size();
        // Emptied each tick, or the recorded messages would pile up over the run and their memory
        // cost would enter the time.
        s_BenchPeer->sent.clear();
    }
    benchmark::DoNotOptimize(sent);
    // An item is one view visited in one tick, not one message sent.
    state.SetItemsProcessed(state.iterations() * kSyncViews);
}
BENCHMARK(BM_NetworkView_Sync500ViewsMode1_10Changing)->Unit(benchmark::kMicrosecond);

// The values the baseline packs for one transform, held without any object or component around
// them.
struct PackedTransform
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

void BM_NetworkView_Packer500TransformsAlone_10Changing(benchmark::State& state)
{
    std::vector<PackedTransform> transforms(kSyncViews);
    std::vector<dynamic_array<uint8_t>> images(kSyncViews);
    RakNet::BitStream stream;
    // Packs one transform into the emptied stream, writes its new image to `image` and tells
    // whether it differs from `previous`. A null `previous` means there is no earlier image, as in
    // the first packing.
    auto pack = [&](int i, dynamic_array<uint8_t>* image, const dynamic_array<uint8_t>* previous) {
        stream.Reset();
        NetworkStatePacker packer(&stream, image, previous != nullptr ? previous->data() : nullptr,
                                  previous != nullptr ? static_cast<int>(previous->size()) : 0, false);
        packer.Serialize(transforms[i].position, 0.00001f);
        packer.Serialize(transforms[i].rotation, 0.0001f);
        packer.Serialize(transforms[i].scale, 0.00001f);
        return packer.HasChanged();
    };
    for (int i = 0; i < kSyncViews; ++i)
    {
        transforms[i].position = Vector3f(static_cast<float>(i), 1.0f, -2.0f);
        transforms[i].rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        transforms[i].scale = Vector3f(1.0f, 1.0f, 1.0f);
        // Fills the first images before timing starts; the result is not needed.
        pack(i, &images[i], nullptr);
    }
    int frame = 0;
    size_t changed = 0;
    dynamic_array<uint8_t> next;
    for (auto _ : state)
    {
        ++frame;
        for (int c = 0; c < kSyncChanged; ++c)
            transforms[(frame * 37 + c * 50) % kSyncViews].position.y += 0.5f;
        for (int i = 0; i < kSyncViews; ++i)
        {
            // One buffer serves all transforms, so it must be emptied before each packing or it
            // would still hold the image of the one before.
            next.clear();
            if (pack(i, &next, &images[i]))
            {
                ++changed;
                // Only a change replaces the image, so an unchanged transform is next compared
                // with the values last counted as a change. It is a copy, since `next` is used
                // again.
                images[i] = next;
            }
        }
    }
    benchmark::DoNotOptimize(changed);
    state.SetItemsProcessed(state.iterations() * kSyncViews);
}
BENCHMARK(BM_NetworkView_Packer500TransformsAlone_10Changing)->Unit(benchmark::kMicrosecond);
}  // namespace
