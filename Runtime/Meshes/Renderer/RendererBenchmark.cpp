// Renderers in the scene, 10,000 at a time:
// - a frame's membership work (the pending pass and the visibility step)
//   with every renderer disabled and enabled again, against the same frame
//   with no toggles, and against the same frame after the same 10,000
//   removals and additions made in a plain scene list (each entry taken out
//   by a swap with the last, the moved entry's index mended, and appended
//   again with its transform and world bounds recomputed);
// - filling one render node per renderer (one material slot each) against
//   copying their RendererData blocks into the same nodes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Meshes/Renderer/Renderer.h"

namespace
{
// The benchmark names spell this number out, so they have to change with it. It is also the item
// count per iteration, which makes the reported rates per renderer.
const int kRendererCount = 10000;

// The smallest renderer that can be created. Its local box is constant, running from -1 to 1 on
// each axis, so recomputing bounds costs little beyond the transform work.
class BenchRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT_CLASS(BenchRenderer, Renderer, 1212)
public:
    BenchRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}
    static void RegisterClass() { RegisterObjectClass<BenchRenderer>(false); }
    void UpdateLocalBounds() override { m_RendererData.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)); }
};

// 10,000 registered renderers on active game objects, in a class registry
// and renderer scene of their own.
class RendererField
{
public:
    // The order of the steps matters. The new class tables go in before any class is registered,
    // base classes are registered before those derived from them, and the derived ranges are built
    // once the full set is known. The scene has to exist before the first renderer becomes active.
    RendererField()
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        // Saved before the class set-up below, and put back by the destructor.
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        Renderer::RegisterClass();
        BenchRenderer::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        GameObject::InitializeClass();
        Behaviour::InitializeClass();
        MessageHandler::Create();
        Renderer::InitializeClass();
        GetMessageHandler().ResolveAll();
        CreateRendererScene();

        for (int i = 0; i < kRendererCount; ++i)
        {
            GameObject* go = Create<GameObject>();
            Transform* transform = Create<Transform>();
            BenchRenderer* renderer = Create<BenchRenderer>();
            go->AddComponentInternal(transform);
            go->AddComponentInternal(renderer);
            renderer->Reset();
            renderer->SetMaterialCount(1);
            // Places the renderers one unit apart along x, so that each has world bounds of its
            // own.
            transform->SetPositionNotify(Vector3f(static_cast<float>(i), 0.0f, 0.0f));
            // Activation comes last, when the transform, the renderer and its slot are in place.
            // It queues the renderer and does not yet put it in the scene.
            go->SetActive(true);
            renderers.push_back(renderer);
        }
        // Empties the queue, so that the timed loops start with the renderers already in the
        // scene.
        Renderer::ProcessPendingSceneRefresh(true);
    }

    ~RendererField()
    {
        // Goes backwards, so components are deleted before their game object. IDs are kept instead
        // of pointers because an object may already be gone by its turn; the lookup then gives
        // null and it is skipped.
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        DestroyRendererScene();
        Renderer::CleanupClass();
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        // The previous tables become current again before these are destroyed, so the registry is
        // not left pointing at freed tables.
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    // Borrowed pointers, valid until the destructor deletes the objects.
    std::vector<BenchRenderer*> renderers;

private:
    // Creates through the registry, so T must be registered first, and the cast relies on
    // T::kClassID naming T itself. The ID is recorded for the destructor.
    template<class T>
    T* Create()
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        m_Created.push_back(object->GetInstanceID());
        return object;
    }

    std::vector<InstanceID> m_Created;
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
};

// The pending pass runs first, so renderers enabled since the last frame are in the scene when the
// visibility step runs.
void RunFrame()
{
    Renderer::ProcessPendingSceneRefresh(true);
    GetRendererScene()->EndFrameVisibility();
}

// The baseline for the two toggle benchmarks. Building the field happens before the timed loop and
// is not measured.
void BM_FrameWithoutToggles(benchmark::State& state)
{
    RendererField field;
    for (auto _ : state)
        RunFrame();
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_FrameWithoutToggles)->Unit(benchmark::kMicrosecond);

void BM_FrameWith10000RendererToggles(benchmark::State& state)
{
    RendererField field;
    for (auto _ : state)
    {
        for (BenchRenderer* renderer : field.renderers)
        {
            // Disabling removes the renderer from the scene at once, while enabling just queues
            // it. The removals are therefore paid for in this loop and the additions in RunFrame.
            renderer->SetEnabled(false);
            renderer->SetEnabled(true);
        }
        RunFrame();
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_FrameWith10000RendererToggles)->Unit(benchmark::kMicrosecond);

struct PlainSceneEntry
{
    BenchRenderer* renderer;
    AABB worldBounds;
};

void BM_FrameWith10000PlainListToggles(benchmark::State& state)
{
    RendererField field;
    std::vector<PlainSceneEntry> scene;
    // Maps a renderer's number to its place in the list. slotOf below is the inverse, so
    // slotOf[indexOf[r]] == r holds between toggles.
    std::vector<int> indexOf;
    for (BenchRenderer* renderer : field.renderers)
    {
        indexOf.push_back(static_cast<int>(scene.size()));
        scene.push_back(PlainSceneEntry{renderer, AABB()});
    }
    std::vector<int> slotOf(scene.size());
    for (size_t i = 0; i < slotOf.size(); ++i)
        slotOf[i] = static_cast<int>(i);
    for (auto _ : state)
    {
        for (size_t r = 0; r < field.renderers.size(); ++r)
        {
            // Out: the last entry takes the leaving one's place.
            const int index = indexOf[r];
            // With three entries and r = 0, entry 2 moves to place 0, so slotOf[0] = 2 and
            // indexOf[2] = 0. Renderer 0 then goes back in at place 2. When the leaving entry is
            // already the last, it is copied onto itself, and its index is set again on the way
            // in.
            const int lastSlot = static_cast<int>(scene.size()) - 1;
            scene[index] = scene[lastSlot];
            slotOf[index] = slotOf[lastSlot];
            indexOf[slotOf[index]] = index;
            scene.pop_back();
            // In again at the end, its bounds recomputed.
            BenchRenderer* renderer = field.renderers[r];
            renderer->UpdateTransformAndBounds();
            indexOf[r] = static_cast<int>(scene.size());
            // Must run before the push, while the size is still the index of the new entry. slotOf
            // keeps its full length, so that index is in range.
            slotOf[scene.size()] = static_cast<int>(r);
            scene.push_back(PlainSceneEntry{renderer, renderer->GetRendererData().worldAABB});
        }
        // Makes the compiler treat the list as read here, so the updates cannot be optimised away.
        benchmark::ClobberMemory();
        RunFrame();
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_FrameWith10000PlainListToggles)->Unit(benchmark::kMicrosecond);

void BM_Fill10000RenderNodes(benchmark::State& state)
{
    RendererField field;
    std::vector<RenderNode> nodes(kRendererCount);
    PageAllocatorPool pool(kMemTempJobAlloc, "RenderNodeQueue");
    for (auto _ : state)
    {
        {
            // The inner block ends the allocator's life before the pool frees the pages it handed
            // out.
            PageAllocator allocator(pool);
            for (int i = 0; i < kRendererCount; ++i)
            {
                BenchRenderer* renderer = field.renderers[i];
                renderer->FillRenderNode(nodes.data(),
                                         RenderNodeFillRequest{renderer, 0.0f, static_cast<uint32_t>(i), &allocator});
            }
            // The nodes are reused by the next iteration, so each filled node is released first.
            // This cost is part of the measured time.
            for (int i = 0; i < kRendererCount; ++i)
                ReleaseRenderNode(nodes.data(), i);
        }
        pool.FreeAllPages();
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_Fill10000RenderNodes)->Unit(benchmark::kMicrosecond);

// A lower bound for filling nodes: the same blocks are copied with no material or allocator work.
void BM_Copy10000RendererDataBlocks(benchmark::State& state)
{
    RendererField field;
    std::vector<RenderNode> nodes(kRendererCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kRendererCount; ++i)
            std::memcpy(&nodes[i].rendererData, &field.renderers[i]->GetRendererData(), sizeof(RendererData));
        // Lets the address escape, so that the clobber after it forces the copies to be really
        // written.
        benchmark::DoNotOptimize(nodes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_Copy10000RendererDataBlocks)->Unit(benchmark::kMicrosecond);
}  // namespace
