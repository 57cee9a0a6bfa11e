// The canvas module's frame over one root canvas with 1,000 and 10,000
// renderers (each a quad of one shared mesh on its own child object):
// re-collecting the whole list and syncing every renderer it attached
// (everything marked), syncing after every renderer's colour changed, and an
// idle frame with nothing to do; against copying the same records in a plain
// loop.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
template<class T>
T* Create()
{
    return static_cast<T*>(
        ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
}

class CanvasWorld
{
public:
    explicit CanvasWorld(int count)
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        RectTransform::RegisterClass();
        Behaviour::RegisterClass();
        Mesh::RegisterClass();
        UI::CanvasGroup::RegisterClass();
        UI::Canvas::RegisterClass();
        UI::CanvasRenderer::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        GameObject::InitializeClass();
        Behaviour::InitializeClass();
        MessageHandler::Create();
        RectTransform::InitializeClass();
        UI::CanvasGroup::InitializeClass();
        UI::Canvas::InitializeClass();
        UI::CanvasRenderer::InitializeClass();
        GetMessageHandler().ResolveAll();
        UI::InitCanvasModule();

        m_Mesh = Create<Mesh>();
        const Vector3f quad[4] = {Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(10, 10, 0), Vector3f(0, 10, 0)};
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        m_Mesh->SetVertices(quad, 4);
        m_Mesh->SetTriangles(indices, 6, 0);
        m_Mesh->RecalculateBounds();

        m_Root = MakeNode(nullptr);
        canvas = Create<UI::Canvas>();
        m_Root->GetGameObject().AddComponentInternal(canvas);
        for (int i = 0; i < count; ++i)
        {
            Transform* item = MakeNode(m_Root);
            item->SetLocalPosition(Vector3f(static_cast<float>(i % 100) * 12.0f, static_cast<float>(i / 100) * 12.0f, 0));
            UI::CanvasRenderer* renderer = Create<UI::CanvasRenderer>();
            item->GetGameObject().AddComponentInternal(renderer);
            renderer->SetMesh(m_Mesh);
            renderers.push_back(renderer);
        }
        Frame();
    }

    ~CanvasWorld()
    {
        DestroyGameObjectHierarchy(m_Root->GetGameObject());
        DeleteObject(m_Mesh);
        UI::ShutdownCanvasModule();
        RectTransform::CleanupClass();
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    static void Frame() { UI::GetCanvasManagerPtr()->UpdateCanvasesForFrame(); }

    UI::Canvas* canvas = nullptr;
    std::vector<UI::CanvasRenderer*> renderers;

private:
    Transform* MakeNode(Transform* parent)
    {
        GameObject* go = Create<GameObject>();
        Transform* transform = Create<RectTransform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        if (parent != nullptr)
            transform->SetParent(parent, Transform::kLocalPositionStays);
        go->SetActive(true);
        return transform;
    }

    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    Mesh* m_Mesh = nullptr;
    Transform* m_Root = nullptr;
};

void BM_Canvas_RecollectAndSync(benchmark::State& state)
{
    CanvasWorld world(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        world.canvas->GetRenderList().SetFlags(UI::kCanvasListRecollect);
        CanvasWorld::Frame();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Canvas_RecollectAndSync)->Arg(1000)->Arg(10000);

void BM_Canvas_SyncChanged(benchmark::State& state)
{
    CanvasWorld world(static_cast<int>(state.range(0)));
    float red = 0.0f;
    for (auto _ : state)
    {
        red = red < 0.5f ? 1.0f : 0.0f;
        for (UI::CanvasRenderer* renderer : world.renderers)
            renderer->SetColor(ColorRGBAf(red, 1.0f, 1.0f, 1.0f));
        CanvasWorld::Frame();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Canvas_SyncChanged)->Arg(1000)->Arg(10000);

void BM_Canvas_IdleFrame(benchmark::State& state)
{
    CanvasWorld world(static_cast<int>(state.range(0)));
    for (auto _ : state)
        CanvasWorld::Frame();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Canvas_IdleFrame)->Arg(1000)->Arg(10000);

// The baseline: the canvas's records copied one by one into a second array.
void BM_Canvas_CopyRecords(benchmark::State& state)
{
    CanvasWorld world(static_cast<int>(state.range(0)));
    UI::CanvasRenderList& list = world.canvas->GetRenderList();
    const UI::CanvasRenderRecord* source = list.GetRecords();
    const size_t count = list.GetRecordCount();
    std::unique_ptr<UI::CanvasRenderRecord[]> copies(new UI::CanvasRenderRecord[count]);
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
            copies[i] = source[i];
        benchmark::DoNotOptimize(copies.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Canvas_CopyRecords)->Arg(1000)->Arg(10000);
}  // namespace
