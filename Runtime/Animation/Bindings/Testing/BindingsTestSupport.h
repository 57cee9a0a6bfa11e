// Test support of the animation module, the binding cache and the event
// dispatcher: the managed runtime started once per test binary with the
// engine's API assembly "QuarnEngine.dll" and the test assembly
// "AnimationBindingsTests.dll" of script classes (registered in
// AnimationEventDispatchTests.cpp), and a fixture with a class registry of
// its own (game objects, real transforms, script components and scripts,
// lights, textures, sprites and sprite renderers), the animation module and
// a fresh binding cache installed before the class start-ups (so the real
// lights, sprite renderers and script components register their bindings),
// a clock, a delayed-call manager and a scripting manager over both
// assemblies.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/BaseLib/BaseLib.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Animation/Bindings/AnimationModule.h"
#include "Runtime/Animation/Bindings/BindingCache.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TimeManagerInterface.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/LightList.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Testing/ScriptWorldTeardown.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedAnimation.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace bindtest
{
extern const char* const kTestAssemblyName;  // "AnimationBindingsTests.dll"
void RegisterTestAssembly();

// What the script classes did, as "<game object name>.<method>" with
// "=<value>" for an argument.
inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> entries;
    return entries;
}

// --- Script classes of the test assembly ---

enum class Mood : int32_t
{
    Calm = 0,
    Seven = 7,
};

// Handlers of every signature form the dispatcher knows, and some it
// refuses.
struct EventScript : QuarnEngine::MonoBehaviour
{
    void Plain();
    void TakeInt(int32_t value);
    void TakeFloat(float value);
    void TakeMood(Mood value);
    void TakeText(ManagedString* value);
    void TakeEvent(QuarnEngine::AnimationEvent* value);
    void TakeGameObject(QuarnEngine::GameObject* value);
    void TakeTwo(int32_t a, int32_t b);
    void TakeDouble(double value);
    System::Collections::IEnumerator* Walk();
    void Raise();
    // Destroys its own component at once (refused during an event).
    void Vanish();
};
// A second script with one of the same names.
struct OtherEventScript : QuarnEngine::MonoBehaviour
{
    void TakeInt(int32_t value);
};
// The iterator Walk returns: yields null twice, journaling each step.
struct WalkIterator : mr::Iterator
{
    int32_t taken;
    static Bool Step(mr::Iterator* self);
};

// Animatable fields of scripts.
struct FieldScript : QuarnEngine::MonoBehaviour
{
    float speed;
    Bool visible;
    QuarnEngine::GameObject* target;
    int32_t count;
};
struct DerivedFieldScript : FieldScript {};
struct OtherFieldScript : QuarnEngine::MonoBehaviour
{
    float weight;
};

inline int QuietConsole(int, const char*, va_list)
{
    return 0;
}

// Starts the runtime once; false when it cannot start.
inline bool EnsureBindingsTestRuntime()
{
    static const bool ready = [] {
        const std::string folder = ::testing::TempDir();
        const char* argv[] = {"AnimationBindingsTests"};
        baselib::RegisterBaseLibrary();
        quarnapi::RegisterQuarnEngineAssembly();
        RegisterTestAssembly();
        const bool started = ManagedRuntimeStart(folder.c_str(), folder.c_str(), 1, argv);
        return started && ManagedDomainAssemblyOpen("QuarnEngine.dll") != nullptr &&
               ManagedDomainAssemblyOpen(kTestAssemblyName) != nullptr;
    }();
    return ready;
}

// Script log entries with their context, the whole text kept; the console
// stays quiet.
class ScriptLogRecorder
{
public:
    struct Entry
    {
        std::string text;
        int mode;
        int instanceID;
    };

    ScriptLogRecorder() : m_Previous(GetScriptingLogCallback()), m_PreviousHook(GetConsolePrintHook())
    {
        Current() = this;
        SetScriptingLogCallback(&Record);
        SetConsolePrintHook(&QuietConsole);
    }
    ~ScriptLogRecorder()
    {
        SetConsolePrintHook(m_PreviousHook);
        SetScriptingLogCallback(m_Previous);
        Current() = nullptr;
    }
    ScriptLogRecorder(const ScriptLogRecorder&) = delete;
    ScriptLogRecorder& operator=(const ScriptLogRecorder&) = delete;

    std::vector<Entry> entries;

private:
    static ScriptLogRecorder*& Current()
    {
        static ScriptLogRecorder* current = nullptr;
        return current;
    }
    static void Record(const char* text, int, const char*, int, int mode, int instanceID, int, int64_t)
    {
        if (Current() != nullptr)
            Current()->entries.push_back(Entry{text != nullptr ? text : "", mode, instanceID});
    }

    ScriptingLogCallback m_Previous;
    ConsolePrintHook m_PreviousHook;
};

class StillTime : public TimeManagerInterface
{
public:
    double GetFixedTime() const override { return time; }
    double GetFrameTime() const override { return time; }
    double GetCurTime() const override { return time; }
    int32_t GetFrameCount() const override { return frame; }

    double time = 1.0;
    int32_t frame = 1;
};

// Where a script component's managed instance lies, as the player reports
// it to the type-tree builder.
inline bool TestScriptInstanceRange(Object& object, const void*& outBase, int32_t& outSize)
{
    if (object.GetClassID() != CLASS_MonoBehaviour)
        return false;
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    ManagedObject* instance = behaviour.GetInstance();
    ManagedClass* klass = instance != nullptr ? behaviour.GetManagedClass() : nullptr;
    if (klass == nullptr)
        return false;
    outBase = instance;
    outSize = static_cast<int32_t>(ManagedClassInstanceSize(klass));
    return true;
}

class BindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureBindingsTestRuntime());
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        MonoBehaviour::RegisterClass();
        NamedObject::RegisterClass();
        TextAsset::RegisterClass();
        MonoScript::RegisterClass();
        MonoManager::RegisterClass();
        DelayedCallManager::RegisterClass();
        Light::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Sprite::RegisterClass();
        SpriteRenderer::RegisterClass();
        ClassRegistry::BuildDerivedRanges();

        // A cache of the test's own, and the module over it, before the
        // class start-ups register their bindings.
        DestroyBindingCache();
        CreateBindingCache();
        InitializeAnimationModule();

        GameObject::InitializeClass();
        MessageHandler::Create();
        Behaviour::InitializeClass();
        MonoBehaviour::InitializeClass();
        Light::InitializeClass();
        SpriteRenderer::InitializeClass();
        GetMessageHandler().ResolveAll();
        CreateLightList();

        m_PreviousRange = SetScriptInstanceRangeQuery(&TestScriptInstanceRange);
        m_PreviousTime = SetTimeManagerInterface(&m_Time);
        m_Delayed = Make<DelayedCallManager>();
        m_PreviousDelayed = SetDelayedCallManager(m_Delayed);
        m_Manager = Make<MonoManager>();
        m_Manager->GetAssemblyNames() = {kTestAssemblyName, "QuarnEngine.dll"};
        GetManagerContext().SetManager(ManagerContext::kMonoManager, m_Manager);
        {
            // The engine assembly lacks bodies that the core class table names.
            ScriptLogRecorder quiet;
            ConsolePrintHook previous = GetConsolePrintHook();
            SetConsolePrintHook(&QuietConsole);
            m_Manager->AwakeFromLoad(kAwakeFromLoadFromFile);
            SetConsolePrintHook(previous);
        }
        Journal().clear();
    }

    void TearDown() override
    {
        scripttest::DestroyScriptWorldObjects(m_Created, m_Manager, m_Delayed, m_PreviousDelayed);
        SetTimeManagerInterface(m_PreviousTime);
        SetScriptInstanceRangeQuery(m_PreviousRange);
        DestroyLightList();
        SpriteRenderer::CleanupClass();
        Light::CleanupClass();
        MonoBehaviour::CleanupClass();
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        CleanupAnimationModule();
        DestroyBindingCache();
        CreateBindingCache();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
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

    // A named game object with a transform, under the parent when given.
    Transform* MakeNode(const char* name, Transform* parent = nullptr, bool active = true)
    {
        GameObject* gameObject = Make<GameObject>();
        gameObject->SetName(name);
        Transform* transform = Make<Transform>();
        transform->Reset();
        gameObject->AddComponentInternal(transform);
        if (parent != nullptr)
            transform->SetParent(parent, Transform::kLocalPositionStays);
        if (active)
            gameObject->SetActive(true);
        return transform;
    }

    // A script component of the class, added by the engine's rules.
    MonoBehaviour* AddScript(GameObject& gameObject, ManagedClass* klass)
    {
        std::string error;
        Component* added = AddComponent(gameObject, CLASS_MonoBehaviour, klass, &error);
        EXPECT_TRUE(error.empty()) << error;
        if (added != nullptr)
            m_Created.push_back(added->GetInstanceID());
        return static_cast<MonoBehaviour*>(added);
    }

    template<class T>
    T* InstanceOf(MonoBehaviour& behaviour)
    {
        return static_cast<T*>(behaviour.GetInstance());
    }

    // The delayed calls that are due, as one frame runs them.
    void RunFrame()
    {
        ++m_Time.frame;
        m_Delayed->Update(kDelayedCallFixedStep);
        m_Delayed->Update(kDelayedCallDynamicFrame);
    }

    MonoManager* m_Manager = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    StillTime m_Time;

private:
    jobstest::GlobalQueueScope m_JobQueue;
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    DelayedCallManager* m_PreviousDelayed = nullptr;
    TimeManagerInterface* m_PreviousTime = nullptr;
    ScriptInstanceRangeQuery m_PreviousRange = nullptr;
    std::vector<InstanceID> m_Created;
};
}  // namespace bindtest

QUARN_DECLARE_MANAGED_TYPE(bindtest::Mood);
QUARN_DECLARE_MANAGED_TYPE(bindtest::EventScript);
QUARN_DECLARE_MANAGED_TYPE(bindtest::OtherEventScript);
QUARN_DECLARE_MANAGED_TYPE(bindtest::WalkIterator);
QUARN_DECLARE_MANAGED_TYPE(bindtest::FieldScript);
QUARN_DECLARE_MANAGED_TYPE(bindtest::DerivedFieldScript);
QUARN_DECLARE_MANAGED_TYPE(bindtest::OtherFieldScript);
