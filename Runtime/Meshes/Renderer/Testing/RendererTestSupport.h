// Test support for renderers: a concrete renderer with settable local
// bounds, a script-like component that journals "OnBecameVisible" and
// "OnBecameInvisible" and can act from inside them, a material layer double
// with counted shared data, and a fixture with its own class registry,
// message handler, real transforms and a fresh renderer scene. Included by
// tests and benchmarks only.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Meshes/Renderer/IntermediateRenderer.h"
#include "Runtime/Meshes/Renderer/Renderer.h"
#include "Runtime/Meshes/Renderer/RendererMaterialServices.h"

namespace renderertest
{
enum : int32_t
{
    kTestRendererClassID = 1210,
    kTestScriptClassID = 1211,
};

// A mesh-like component renderer whose local bounds a test sets.
class TestRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT_CLASS(TestRenderer, Renderer, kTestRendererClassID)
public:
    TestRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TestRenderer>(false); }

    void UpdateLocalBounds() override
    {
        m_RendererData.localAABB = localBounds;
        if (onUpdateLocalBounds)
            onUpdateLocalBounds();
    }
    void SetLocalBounds(const AABB& bounds)
    {
        localBounds = bounds;
        MarkBoundsDirty();
    }

    bool CanRefreshBoundsOffMainThread() const override { return refreshOffMainThread; }

    AABB localBounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    std::function<void()> onUpdateLocalBounds;
    bool refreshOffMainThread = false;
};

// The journal of visibility messages: "<game object>:visible" and
// "<game object>:invisible".
inline std::vector<std::string>& VisibilityJournal()
{
    static std::vector<std::string> journal;
    return journal;
}

// A component standing in for a script: receives the visibility messages
// and runs its hooks from inside them.
class TestScript : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(TestScript, Component, kTestScriptClassID)
public:
    TestScript(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TestScript>(false); }
    static void InitializeClass()
    {
        GetMessageHandler().AddMessageHandler(kTestScriptClassID, kOnBecameVisible, &OnVisible, kMessageParameterNone);
        GetMessageHandler().AddMessageHandler(kTestScriptClassID, kOnBecameInvisible, &OnInvisible, kMessageParameterNone);
    }

    std::function<void()> onVisible;
    std::function<void()> onInvisible;

private:
    static void OnVisible(Object* receiver, int, MessageData&)
    {
        TestScript* script = static_cast<TestScript*>(receiver);
        VisibilityJournal().push_back(std::string(script->GetGameObject().GetName()) + ":visible");
        if (script->onVisible)
            script->onVisible();
    }
    static void OnInvisible(Object* receiver, int, MessageData&)
    {
        TestScript* script = static_cast<TestScript*>(receiver);
        VisibilityJournal().push_back(std::string(script->GetGameObject().GetName()) + ":invisible");
        if (script->onInvisible)
            script->onInvisible();
    }
};

// Shared render data of a material double: a reference count the test can
// read.
struct FakeSharedData
{
    std::atomic<int> refCount{0};
    InstanceID material = 0;
};

inline SharedMaterialData* AsShared(FakeSharedData* data)
{
    return reinterpret_cast<SharedMaterialData*>(data);
}
inline FakeSharedData* FromShared(SharedMaterialData* data)
{
    return reinterpret_cast<FakeSharedData*>(data);
}

// Materials by instance ID: loaded or not, built or not, a queue, property
// values; the default material is one of them (or none).
class FakeMaterials : public RendererMaterialServices
{
public:
    struct Material
    {
        bool loaded = true;
        bool built = true;
        int32_t queue = -1;
        std::map<int32_t, float> floats;
        std::map<int32_t, Vector4f> vectors;
        std::unique_ptr<FakeSharedData> shared = std::make_unique<FakeSharedData>();
    };

    FakeMaterials() : m_Previous(SetRendererMaterialServices(this)) {}
    ~FakeMaterials() override { SetRendererMaterialServices(m_Previous); }
    FakeMaterials(const FakeMaterials&) = delete;
    FakeMaterials& operator=(const FakeMaterials&) = delete;

    Material& Add(InstanceID id, int32_t queue = -1)
    {
        Material& m = materials[id];
        m.queue = queue;
        m.shared->material = id;
        return m;
    }

    SharedMaterialData* RetainSharedData(InstanceID id, int32_t& outQueue) override
    {
        auto it = materials.find(id);
        if (it == materials.end())
            return nullptr;
        ++rebuilds;
        it->second.loaded = true;
        it->second.built = true;
        return Retain(it->second, outQueue);
    }
    SharedMaterialData* TryRetainBuiltSharedData(InstanceID id, int32_t& outQueue) override
    {
        auto it = materials.find(id);
        if (it == materials.end() || !it->second.loaded || !it->second.built)
            return nullptr;
        return Retain(it->second, outQueue);
    }
    SharedMaterialData* RetainDefaultSharedData() override
    {
        int32_t queue = 0;
        return defaultMaterial != 0 && materials.count(defaultMaterial) ? Retain(materials[defaultMaterial], queue)
                                                                       : nullptr;
    }
    void ReleaseSharedData(SharedMaterialData* data) override
    {
        if (data != nullptr)
            --FromShared(data)->refCount;
    }
    void AddSharedDataReferences(SharedMaterialData* data, int32_t count) override
    {
        if (data != nullptr)
            FromShared(data)->refCount += count;
    }
    InstanceID GetDefaultMaterial() override { return defaultMaterial; }
    InstanceID GetInstanceForRenderer(InstanceID material, Object& renderer) override
    {
        copies.push_back(material);
        return material + 1000;
    }
    bool GetFloat(InstanceID id, FastPropertyName name, float& outValue) override
    {
        auto it = materials.find(id);
        if (it == materials.end() || !it->second.floats.count(name.index))
            return false;
        outValue = it->second.floats[name.index];
        return true;
    }
    bool GetVector(InstanceID id, FastPropertyName name, Vector4f& outValue) override
    {
        auto it = materials.find(id);
        if (it == materials.end() || !it->second.vectors.count(name.index))
            return false;
        outValue = it->second.vectors[name.index];
        return true;
    }

    int RefCount(InstanceID id) { return materials[id].shared->refCount; }
    int TotalRefCount()
    {
        int total = 0;
        for (auto& entry : materials)
            total += entry.second.shared->refCount;
        return total;
    }

    std::map<InstanceID, Material> materials;
    InstanceID defaultMaterial = 0;
    std::vector<InstanceID> copies;
    int rebuilds = 0;

private:
    SharedMaterialData* Retain(Material& m, int32_t& outQueue)
    {
        ++m.shared->refCount;
        outQueue = m.queue;
        return AsShared(m.shared.get());
    }

    RendererMaterialServices* m_Previous;
};

// The fixture: renderers on game objects with a real Transform and a test
// script, a fresh renderer scene, the intermediate renderer pools.
class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        Renderer::RegisterClass();
        TestRenderer::RegisterClass();
        TestScript::RegisterClass();
        RegisterExtraClasses();
        ClassRegistry::BuildDerivedRanges();

        GameObject::InitializeClass();
        Behaviour::InitializeClass();
        MessageHandler::Create();
        Renderer::InitializeClass();
        TestScript::InitializeClass();
        InitializeExtraClasses();
        GetMessageHandler().ResolveAll();

        CreateRendererScene();
        InitializeIntermediateRendererPools();
        VisibilityJournal().clear();
    }

    void TearDown() override
    {
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        m_Created.clear();
        // Renderers still pending (inactive objects never refreshed) were
        // unlinked by their destruction.
        DestroyRendererScene();
        CleanupIntermediateRendererPools();
        Renderer::CleanupClass();
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    // Fixtures of other renderer classes register and initialise theirs
    // here (before the class tree is numbered and the handlers resolved).
    virtual void RegisterExtraClasses() {}
    virtual void InitializeExtraClasses() {}

    // Destroyed at the end of the test, after the objects made before it.
    void Adopt(Object* object)
    {
        if (object != nullptr)
            m_Created.push_back(object->GetInstanceID());
    }

    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        EXPECT_NE(object, nullptr);
        if (object != nullptr)
            m_Created.push_back(object->GetInstanceID());
        return object;
    }

    // A renderer on a game object with a Transform and a test script; the
    // game object is activated when active is set (the renderer then waits
    // in the pending list).
    TestRenderer* MakeRenderer(const char* name, bool active = true, TestScript** outScript = nullptr)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        Transform* transform = Make<Transform>();
        TestRenderer* renderer = Make<TestRenderer>();
        TestScript* script = Make<TestScript>();
        go->AddComponentInternal(transform);
        go->AddComponentInternal(renderer);
        go->AddComponentInternal(script);
        renderer->Reset();
        if (active)
            go->SetActive(true);
        if (outScript != nullptr)
            *outScript = script;
        return renderer;
    }

    // A registered renderer (made, activated, pending pass run).
    TestRenderer* MakeRegisteredRenderer(const char* name, TestScript** outScript = nullptr)
    {
        TestRenderer* renderer = MakeRenderer(name, true, outScript);
        Renderer::ProcessPendingSceneRefresh(true);
        EXPECT_TRUE(renderer->IsInScene());
        return renderer;
    }

    static RendererScene& Scene() { return *GetRendererScene(); }

    // One camera's culling result: every listed handle is visible.
    static void SeeHandles(const std::vector<int32_t>& handles)
    {
        Scene().NotifyBecameVisible(nullptr, 0, handles.data(), static_cast<int>(handles.size()));
    }

private:
    std::vector<InstanceID> m_Created;
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
};

// A page pool and one allocator over it, as a node queue gives a fill job.
struct NodeMemory
{
    NodeMemory() : pool(kMemTempJobAlloc, "RenderNodeQueue"), allocator(pool) {}
    PageAllocatorPool pool;
    PageAllocator allocator;
};
}  // namespace renderertest
