// Test support of the animator: the managed runtime started once per test
// binary (or joined, when another fixture of the program started it) with
// the engine's API assembly and the program's test assembly, and a fixture with a class registry of its own (game objects, transforms,
// script components, sprites and sprite renderers, clips, controllers, the
// director player and the animator, 2D rigid bodies and box colliders), the
// animation module over a fresh binding cache installed before the class
// start-ups, the 2D physics module with its world on a stepped clock, a
// fresh director scheduler and a scripting manager over both assemblies.
//
// The program defines kTestAssemblyName and RegisterTestAssembly: the
// animator's tests in AnimatorTests.cpp ("AnimatorTests.dll", its script
// classes there and in the other test files), the player's animator frames,
// the scripting API's benchmarks of their own. The state machine behaviours'
// script method slots are entered for each test, before any script class
// is cached.
//
// Scenes are made in code; clips and controllers come from the data
// builder's writers. Frame(delta) advances every playing graph by the delta
// and runs the director's phases 3 and 4, as one frame of the player loop
// does for animators of the normal update; FixedStep runs phases 0 and 1
// around a physics step.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/BaseLib/BaseLib.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Bindings/AnimationModule.h"
#include "Runtime/Animation/Bindings/BindingCache.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/Director/PlaybackState.h"
#include "Runtime/Animation/StateMachine/StateMachineBehaviourSlots.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TimeManagerInterface.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Testing/ScriptWorldTeardown.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "Tools/DataBuilder/Animation/ClipWriter.h"
#include "Tools/DataBuilder/Animation/ControllerWriter.h"

namespace animatortest
{
extern const char* const kTestAssemblyName;
void RegisterTestAssembly();
// The behaviour classes of the state machine message tests
// (AnimatorStateMachineMessagesTests.cpp), added by the animator's tests.
void AddStateMachineMessageTestClasses(mr::AssemblyBuilder& assembly);

// What the scripts heard, "<game object>.<method>[=<argument>]", in order.
inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> entries;
    return entries;
}

// "OnAnimatorMove" handler.
struct MoveScript : QuarnEngine::MonoBehaviour
{
    void OnAnimatorMove();
};
// Animation event handlers: Step journals its argument, Release makes the
// animator of its game object drop its controller (as a script's
// assignment would).
struct EventScript : QuarnEngine::MonoBehaviour
{
    void Step(int32_t value);
    void Release();
};

inline int QuietConsole(int, const char*, va_list)
{
    return 0;
}

inline bool EnsureAnimatorTestRuntime()
{
    static const bool ready = [] {
        const std::string folder = ::testing::TempDir();
        const char* argv[] = {"AnimatorTests"};
        // (The base class library joins only a runtime that has not started.)
        const bool running = mr::RuntimeIsStarted();
        if (!running)
            baselib::RegisterBaseLibrary();
        quarnapi::RegisterQuarnEngineAssembly();
        RegisterTestAssembly();
        const bool started = running || ManagedRuntimeStart(folder.c_str(), folder.c_str(), 1, argv);
        return started && ManagedDomainAssemblyOpen("QuarnEngine.dll") != nullptr &&
               ManagedDomainAssemblyOpen(kTestAssemblyName) != nullptr;
    }();
    return ready;
}

class StillClock : public TimeManagerInterface
{
public:
    double GetFixedTime() const override { return time; }
    double GetFrameTime() const override { return time; }
    double GetCurTime() const override { return time; }
    int32_t GetFrameCount() const override { return frame; }

    double time = 1.0;
    int32_t frame = 1;
};

inline Physics2DTime& AnimatorTestClock()
{
    static Physics2DTime clock{0.02f, 0.0, 0.0, 50.0f};
    return clock;
}
inline Physics2DTime ReadAnimatorTestClock()
{
    return AnimatorTestClock();
}

// The hop: below the animated root, "HopSprite" moves from x 0 to 1 over
// half a second and shows the second sprite from 0.05 s on.
inline ClipDesc HopClipDesc(InstanceID first, InstanceID second)
{
    ClipDesc desc;
    desc.name = "Hop";
    desc.sampleRate = 20.0f;
    desc.stopTime = 0.5f;
    desc.positions.push_back(
        ClipVectorCurveDesc{"HopSprite", {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}, {0.5f, Vector3f(1.0f, 0.0f, 0.0f)}}});
    desc.objects.push_back(SpriteCurve("HopSprite", {{0.0f, first}, {0.05f, second}}));
    return desc;
}

// An animator on "Hopper" with its child "HopSprite" and the hop's
// controller.
struct HopScene
{
    Transform* hopper = nullptr;
    Transform* sprite = nullptr;
    SpriteRenderer* renderer = nullptr;
    Sprite* first = nullptr;
    Sprite* second = nullptr;
    AnimationClip* clip = nullptr;
    AnimatorController* controller = nullptr;
    Animator* animator = nullptr;
};

class AnimatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureAnimatorTestRuntime());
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
        MonoBehaviour::RegisterClass();
        NamedObject::RegisterClass();
        MonoScript::RegisterClass();
        MonoManager::RegisterClass();
        DelayedCallManager::RegisterClass();
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Sprite::RegisterClass();
        SpriteRenderer::RegisterClass();
        RegisterClassCallbacks(CLASS_Motion, &Motion::RegisterClass, nullptr, nullptr, nullptr);
        AnimationClip::RegisterClass();
        RuntimeAnimatorController::RegisterClass();
        AnimatorController::RegisterClass();
        Animator::RegisterClass();
        Physics2DSettings::RegisterClass();
        Rigidbody2D::RegisterClass();
        Collider2D::RegisterClass();
        BoxCollider2D::RegisterClass();
        ClassRegistry::BuildDerivedRanges();

        DestroyBindingCache();
        CreateBindingCache();
        InitializeAnimationModule();

        GameObject::InitializeClass();
        MessageHandler::Create();
        Behaviour::InitializeClass();
        MonoBehaviour::InitializeClass();
        SpriteRenderer::InitializeClass();
        AnimatorController::InitializeClass();
        Animator::InitializeClass();
        Rigidbody2D::InitializeClass();
        GetMessageHandler().ResolveAll();

        AnimatorTestClock() = Physics2DTime{0.02f, 0.0, 0.0, 50.0f};
        m_PreviousPhysicsClock = SetPhysics2DTimeSource(&ReadAnimatorTestClock);
        m_PreviousPhysics = GetIPhysics2D();
        InitializePhysics2DModule();
        Physics2DSettings::InitializeClass();
        RegisterStateMachineBehaviourSlots();
        m_Settings = Make<Physics2DSettings>();
        m_Settings->Reset();
        GetManagerContext().SetManager(ManagerContext::kPhysics2DSettings, m_Settings);

        m_PreviousTime = SetTimeManagerInterface(&m_Clock);
        m_Delayed = Make<DelayedCallManager>();
        m_PreviousDelayed = SetDelayedCallManager(m_Delayed);
        m_Manager = Make<MonoManager>();
        m_Manager->GetAssemblyNames() = {kTestAssemblyName, "QuarnEngine.dll"};
        GetManagerContext().SetManager(ManagerContext::kMonoManager, m_Manager);
        {
            ConsolePrintHook previous = GetConsolePrintHook();
            SetConsolePrintHook(&QuietConsole);
            m_Manager->AwakeFromLoad(kAwakeFromLoadFromFile);
            SetConsolePrintHook(previous);
        }
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
        Journal().clear();
    }

    void TearDown() override
    {
        scripttest::DestroyScriptWorldObjects(m_Created, m_Manager, m_Delayed, m_PreviousDelayed);
        DirectorScheduler::Get().ExitPlayMode();
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
        SetTimeManagerInterface(m_PreviousTime);
        GetManagerContext() = ManagerContext();
        Physics2DSettings::CleanupClass();
        CleanupPhysics2DModule();
        SetIPhysics2D(m_PreviousPhysics);
        SetPhysics2DTimeSource(m_PreviousPhysicsClock);
        UnregisterStateMachineBehaviourSlots();
        Animator::CleanupClass();
        SpriteRenderer::CleanupClass();
        MonoBehaviour::CleanupClass();
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        CleanupAnimationModule();
        DestroyBindingCache();
        CreateBindingCache();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        GetManagerContext() = m_PreviousContext;
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
        Journal().clear();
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

    // A named, active game object with a transform at the local position.
    Transform* MakeNode(const char* name, Transform* parent = nullptr, Vector3f position = Vector3f())
    {
        GameObject* gameObject = Make<GameObject>();
        gameObject->SetName(name);
        Transform* transform = Make<Transform>();
        transform->Reset();
        gameObject->AddComponentInternal(transform);
        if (parent != nullptr)
            transform->SetParent(parent, Transform::kLocalPositionStays);
        transform->SetLocalPositionNotify(position);
        gameObject->SetActive(true);
        return transform;
    }

    Sprite* MakeSprite(const char* name)
    {
        Sprite* sprite = Make<Sprite>();
        sprite->SetName(name);
        return sprite;
    }

    SpriteRenderer* AddSpriteRenderer(Transform& node, Sprite* sprite)
    {
        SpriteRenderer* renderer = Make<SpriteRenderer>();
        renderer->Reset();
        node.GetGameObject().AddComponentInternal(renderer);
        renderer->SetSprite(sprite != nullptr ? sprite->GetInstanceID() : kInstanceIDNone);
        return renderer;
    }

    AnimationClip* MakeClip(const ClipDesc& desc)
    {
        AnimationClip* clip = Make<AnimationClip>();
        std::string error;
        EXPECT_TRUE(WriteAnimationClip(desc, *clip, &error)) << error;
        clip->AwakeFromLoad(kAwakeFromLoadFromFile);
        return clip;
    }

    // One layer whose one state plays the clip (looping or not).
    AnimatorController* MakeController(AnimationClip* clip, bool loop = false, const char* name = "Controller")
    {
        ControllerDesc desc;
        desc.name = name;
        ControllerLayerDesc layer;
        layer.states = {ControllerStateDesc{"Play", 0, 1.0f, loop, {}}};
        desc.layers = {layer};
        desc.clips = {clip};
        return MakeController(desc);
    }
    AnimatorController* MakeController(const ControllerDesc& desc)
    {
        AnimatorController* controller = Make<AnimatorController>();
        std::string error;
        EXPECT_TRUE(WriteAnimatorController(desc, *controller, &error)) << error;
        controller->AwakeFromLoad(kAwakeFromLoadFromFile);
        return controller;
    }

    // An animator on the node's game object, set up by the callback before
    // it is added (and woken, as a loaded one is).
    template<class Setup>
    Animator* AddAnimator(Transform& node, RuntimeAnimatorController* controller, Setup setup)
    {
        Animator* animator = Make<Animator>();
        animator->Reset();
        animator->SetEnabled(true);
        if (controller != nullptr)
            animator->SetControllerID(controller->GetInstanceID());
        setup(*animator);
        node.GetGameObject().AddComponentInternal(animator);
        return animator;
    }
    Animator* AddAnimator(Transform& node, RuntimeAnimatorController* controller)
    {
        return AddAnimator(node, controller, [](Animator&) {});
    }

    template<class Setup>
    HopScene MakeHopScene(Setup setup)
    {
        HopScene scene;
        scene.hopper = MakeNode("Hopper", nullptr, Vector3f(-2.5f, 0.5f, 0.0f));
        scene.sprite = MakeNode("HopSprite", scene.hopper);
        scene.first = MakeSprite("Quadrants");
        scene.second = MakeSprite("QuadrantsRed");
        scene.renderer = AddSpriteRenderer(*scene.sprite, scene.first);
        scene.clip = MakeClip(HopClipDesc(scene.first->GetInstanceID(), scene.second->GetInstanceID()));
        scene.controller = MakeController(scene.clip);
        scene.animator = AddAnimator(*scene.hopper, scene.controller, setup);
        return scene;
    }
    HopScene MakeHopScene()
    {
        return MakeHopScene([](Animator&) {});
    }

    // A script component of the test assembly's class.
    template<class T>
    MonoBehaviour* AddScript(GameObject& gameObject)
    {
        std::string error;
        Component* added = AddComponent(gameObject, CLASS_MonoBehaviour, mr::ClassOf<T>(), &error);
        EXPECT_TRUE(error.empty()) << error;
        if (added != nullptr)
            m_Created.push_back(added->GetInstanceID());
        return static_cast<MonoBehaviour*>(added);
    }

    // One frame: every graph of the frame clock advanced by delta, then the
    // update and evaluate phases.
    void Frame(float delta)
    {
        DirectorScheduler& scheduler = DirectorScheduler::Get();
        for (PlaybackState* state : scheduler.GetFrameTimePlayers())
            state->AdvanceTime(delta);
        scheduler.RunPhase(3);
        scheduler.RunPhase(4);
        ++m_Clock.frame;
    }
    // One fixed step: the fixed-time graphs advanced, phase 0, the 2D
    // world's step, phase 1.
    void FixedStep(float delta)
    {
        DirectorScheduler& scheduler = DirectorScheduler::Get();
        for (PlaybackState* state : scheduler.GetFixedTimePlayers())
            state->AdvanceTime(delta);
        scheduler.RunPhase(0);
        AnimatorTestClock().fixedDeltaTime = delta;
        AnimatorTestClock().fixedTime += delta;
        AnimatorTestClock().currentTime = AnimatorTestClock().fixedTime;
        GetPhysics2DManager()->Simulate();
        scheduler.RunPhase(1);
    }

    MonoManager* m_Manager = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    Physics2DSettings* m_Settings = nullptr;
    StillClock m_Clock;

private:
    jobstest::GlobalQueueScope m_JobQueue;
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    ManagerContext m_PreviousContext;
    Physics2DTimeSource m_PreviousPhysicsClock = nullptr;
    IPhysics2D* m_PreviousPhysics = nullptr;
    DelayedCallManager* m_PreviousDelayed = nullptr;
    TimeManagerInterface* m_PreviousTime = nullptr;
    std::vector<InstanceID> m_Created;
};
}  // namespace animatortest

QUARN_DECLARE_MANAGED_TYPE(animatortest::MoveScript);
QUARN_DECLARE_MANAGED_TYPE(animatortest::EventScript);
