// Particles over real 2D physics, for tests only: the 2D physics fixture
// (its class registry, Box2D world and settings) with the particle classes
// and the particles module started on top, a test clock for the particle
// hooks, and a message receiver component that records the particle
// messages its game object gets. Never used by the player.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/Renderer.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Particles/Testing/ParticleWorld.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"

namespace particlestest
{
enum : int32_t
{
    kParticleMessageReceiverClassID = 1320,
};

// Records "OnParticleCollision" (with the other game object's name) and
// "OnParticleTrigger" in the order they arrive; an optional action runs on
// every message.
class ParticleMessageReceiver : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(ParticleMessageReceiver, Component, kParticleMessageReceiverClassID)
public:
    ParticleMessageReceiver(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<ParticleMessageReceiver>(false); }

    static void OnCollision(Object* receiver, int, MessageData& data)
    {
        ParticleMessageReceiver& self = *static_cast<ParticleMessageReceiver*>(receiver);
        GameObject* other = static_cast<GameObject*>(data.GetObject());
        self.messages.push_back(std::string("collision:") + (other != nullptr ? other->GetName() : "null"));
        if (self.action)
            self.action();
    }
    static void OnTrigger(Object* receiver, int, MessageData&)
    {
        ParticleMessageReceiver& self = *static_cast<ParticleMessageReceiver*>(receiver);
        self.messages.push_back("trigger");
        if (self.action)
            self.action();
    }

    std::vector<std::string> messages;
    std::function<void()> action;
};

class ParticlePhysics2DTest : public physics2dtest::Physics2DTest
{
protected:
    bool WithColliderHandlers() const override { return true; }

    void RegisterMoreClasses() override
    {
        ParticleSystem::RegisterClass();
        Mesh::RegisterClass();
        Renderer::RegisterClass();
        ParticleSystemRenderer::RegisterClass();
        ParticleMessageReceiver::RegisterClass();
    }

    void AddMoreHandlers() override
    {
        Renderer::InitializeClass();
        ParticleSystemRenderer::InitializeClass();
        particlestest::TestClock() = ParticleFrameClock{0.02f, 0.02f, 0.0, 0};
        m_PreviousClock = SetParticleFrameClockSource(&particlestest::ReadTestClock);
        ParticleSystem::InitializeClass();
        GetParticleSystemManager().SetQueue(nullptr);
        MessageHandler& handler = GetMessageHandler();
        handler.AddMessageHandler(kParticleMessageReceiverClassID, kOnParticleCollision,
                                  &ParticleMessageReceiver::OnCollision, CLASS_GameObject);
        handler.AddMessageHandler(kParticleMessageReceiverClassID, kOnParticleTrigger,
                                  &ParticleMessageReceiver::OnTrigger, kMessageParameterNone);
    }

    void TearDown() override
    {
        ParticleSystem::SyncJobs(false);
        physics2dtest::Physics2DTest::TearDown();
        ParticleSystem::CleanupClass();
        Renderer::CleanupClass();
        GetPlayerLoopHookTable().SetHook(kHookParticlesBegin, nullptr);
        GetPlayerLoopHookTable().SetHook(kHookParticlesFinish, nullptr);
        SetParticleFrameClockSource(m_PreviousClock);
    }

    // A particle system on the node that emits through its own initial,
    // shape and emission modules (seed 12345), loaded as from a file (setup
    // runs before its awake).
    ParticleSystem* AddSystem(Transform& node, const std::function<void(ParticleSystem&)>& setup)
    {
        ParticleSystem* system = Make<ParticleSystem>();
        system->Reset();
        system->GetMainSettings().autoRandomSeed = false;
        system->GetMainSettings().randomSeed = 12345;
        system->UseOwnBirthModules();
        setup(*system);
        node.GetGameObject().AddComponentInternal(system);
        system->AwakeFromLoad(kAwakeFromLoadFromFile);
        return system;
    }

    ParticleMessageReceiver* AddReceiver(GameObject& gameObject)
    {
        ParticleMessageReceiver* receiver = Make<ParticleMessageReceiver>();
        gameObject.AddComponentInternal(receiver);
        return receiver;
    }

    BoxCollider2D* AddBox(const char* name, const Vector3f& position, const Vector2f& size, bool trigger)
    {
        Transform* node = MakeNode(name);
        node->SetPosition(position);
        BoxCollider2D* box = Make<BoxCollider2D>();
        box->Reset();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        node->GetGameObject().AddComponentInternal(box);
        box->AwakeFromLoad(kAwakeFromLoadFromFile);
        return box;
    }

    // One player-loop frame of the physics step and the particle hooks.
    void Frame(float dt)
    {
        Step();
        particlestest::TestClock().deltaTime = dt;
        particlestest::TestClock().currentTime += dt;
        GetPlayerLoopHookTable().Call(kHookParticlesBegin);
        GetPlayerLoopHookTable().Call(kHookParticlesFinish);
    }

private:
    ParticleFrameClockSource m_PreviousClock = nullptr;
};
}  // namespace particlestest
