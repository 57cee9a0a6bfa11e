// A particle world for tests, benchmarks and fuzzing: a class registry,
// message handler and manager context of its own, the particles module
// started (its hooks and manager), a clock the caller sets, a job queue with
// a chosen number of workers, and helpers that build game objects with
// particle systems fed by their own modules or by the test emitter, and
// particle renderers. Never
// used by the player.
#pragma once

#include <memory>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Meshes/Renderer/Renderer.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Particles/Testing/TestParticleEmitter.h"
#include "Runtime/Particles/WindZone/WindZone.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"

namespace particlestest
{
inline ParticleFrameClock& TestClock()
{
    static ParticleFrameClock clock{0.02f, 0.02f, 0.0, 0};
    return clock;
}

inline ParticleFrameClock ReadTestClock()
{
    return TestClock();
}

// The object world and the particles module, without a test framework (the
// fuzz target and the benchmark use it directly).
class ParticleWorld
{
public:
    explicit ParticleWorld(unsigned workers = 0)
    {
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
        ParticleSystem::RegisterClass();
        Mesh::RegisterClass();
        Renderer::RegisterClass();
        Quarn::MeshRenderer::RegisterClass();
        ParticleSystemRenderer::RegisterClass();
        Behaviour::RegisterClass();
        WindZone::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        GameObject::InitializeClass();
        MessageHandler::Create();
        Renderer::InitializeClass();
        ParticleSystemRenderer::InitializeClass();
        TestClock() = ParticleFrameClock{0.02f, 0.02f, 0.0, 0};
        m_PreviousClock = SetParticleFrameClockSource(&ReadTestClock);
        ParticleSystem::InitializeClass();
        WindZone::InitializeClass();
        GetMessageHandler().ResolveAll();
        SetWorkers(workers);
    }

    ~ParticleWorld()
    {
        ParticleSystem::SyncJobs(false);
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        m_Created.clear();
        ParticleSystem::CleanupClass();
        WindZone::CleanupClass();
        GetPlayerLoopHookTable().SetHook(kHookWindZonesUpdate, nullptr);
        Renderer::CleanupClass();
        SetQueue(nullptr);
        GetPlayerLoopHookTable().SetHook(kHookParticlesBegin, nullptr);
        GetPlayerLoopHookTable().SetHook(kHookParticlesFinish, nullptr);
        SetParticleFrameClockSource(m_PreviousClock);
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        GetManagerContext() = m_PreviousContext;
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    ParticleWorld(const ParticleWorld&) = delete;
    ParticleWorld& operator=(const ParticleWorld&) = delete;

    // A queue of its own with that many workers (0: the jobs run on the
    // main thread while it waits).
    void SetWorkers(unsigned workers)
    {
        ParticleSystem::SyncJobs(false);
        SetQueue(nullptr);
        m_Queue = std::make_unique<JobQueue>(workers, 262144, -1, 3, "Particle test jobs", "Particle worker");
        GetParticleSystemManager().SetQueue(m_Queue.get());
    }

    template<class T>
    T* Make()
    {
        Object* created =
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
        T* object = static_cast<T*>(created);
        if (object != nullptr)
            m_Created.push_back(object->GetInstanceID());
        return object;
    }

    Transform* MakeNode(const char* name, Transform* parent = nullptr, bool active = true)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        Transform* transform = Make<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        if (parent != nullptr)
            transform->SetParent(parent, Transform::kLocalPositionStays);
        if (active)
            go->SetActive(true);
        return transform;
    }

    // A particle system on the node, fed by emitter (may be null), set up as
    // one loaded from a file; setup runs before its awake.
    template<class Setup>
    ParticleSystem* AddSystem(Transform& node, TestParticleEmitter* emitter, Setup setup)
    {
        ParticleSystem* system = Make<ParticleSystem>();
        system->Reset();
        system->GetMainSettings().autoRandomSeed = false;
        system->GetMainSettings().randomSeed = 12345;
        system->SetBirthModules(emitter);
        setup(*system);
        node.GetGameObject().AddComponentInternal(system);
        system->AwakeFromLoad(kAwakeFromLoadFromFile);
        return system;
    }
    ParticleSystem* AddSystem(Transform& node, TestParticleEmitter* emitter)
    {
        return AddSystem(node, emitter, [](ParticleSystem&) {});
    }

    // A particle system that emits through its own initial, shape and
    // emission modules (seed 12345), set up as one loaded from a file.
    template<class Setup>
    ParticleSystem* AddModuleSystem(Transform& node, Setup setup)
    {
        return AddSystem(node, nullptr, [&setup](ParticleSystem& system) {
            system.UseOwnBirthModules();
            setup(system);
        });
    }
    ParticleSystem* AddModuleSystem(Transform& node)
    {
        return AddModuleSystem(node, [](ParticleSystem&) {});
    }

    // A particle renderer with those settings on the node, set up as one
    // loaded from a file.
    ParticleSystemRenderer* AddRenderer(Transform& node,
                                        const ParticleRendererSettings& settings = ParticleRendererSettings())
    {
        ParticleSystemRenderer* renderer = Make<ParticleSystemRenderer>();
        renderer->Reset();
        renderer->SetSettings(settings);
        node.GetGameObject().AddComponentInternal(renderer);
        renderer->AwakeFromLoad(kAwakeFromLoadFromFile);
        return renderer;
    }

    // A wind zone with those settings on the node, set up as one loaded
    // from a file (it joins the active list when the node is active).
    template<class Setup>
    WindZone* AddWindZone(Transform& node, Setup setup)
    {
        WindZone* zone = Make<WindZone>();
        zone->Reset();
        setup(*zone);
        node.GetGameObject().AddComponentInternal(zone);
        zone->AwakeFromLoad(kAwakeFromLoadFromFile);
        return zone;
    }

    // One player-loop frame of the particle hooks with that delta time.
    void Frame(float dt)
    {
        TestClock().deltaTime = dt;
        TestClock().currentTime += dt;
        TestClock().timeSinceLevelLoad += dt;
        GetPlayerLoopHookTable().Call(kHookParticlesBegin);
        GetPlayerLoopHookTable().Call(kHookParticlesFinish);
    }

private:
    void SetQueue(JobQueue* queue)
    {
        if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
            manager->SetQueue(queue);
        if (m_Queue != nullptr)
        {
            m_Queue->Stop(JobQueue::kStopImmediately);
            m_Queue.reset();
        }
    }

    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    ManagerContext m_PreviousContext;
    ParticleFrameClockSource m_PreviousClock = nullptr;
    std::unique_ptr<JobQueue> m_Queue;
    std::vector<InstanceID> m_Created;
};

}  // namespace particlestest
