// Test support of the scripting API's native bodies: the managed runtime
// started once per test binary the way the player starts it (the table of
// internal calls registered by the start, before the root domain exists), the
// engine's API assembly "QuarnEngine.dll" and a test assembly
// "ScriptingAPITests.dll" of test classes (listed first, so that its
// stand-in for the attribute helper is the one the engine finds), and a fixture with game
// objects and transforms, script components, script objects, a clock, a delayed-call
// manager and a scripting manager over both assemblies.
//
// The test assembly's classes are registered in ObjectBindingsTests.cpp; the
// journaled script classes of the game-object, transform and behaviour tests
// are described in GameObjectBindingsTests.cpp.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/BaseLib/BaseLib.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TimeManagerInterface.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Threads/MainThreadCallQueue.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Testing/ScriptWorldTeardown.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace apitest
{
// A script component class, a script object class and a handle class.
struct TestScript : QuarnEngine::MonoBehaviour {};
struct TestSettings : QuarnEngine::ScriptableObject {};
struct TestHandle : QuarnEngine::TrackedHandle {};
// What the journaled script classes did, as "<object name>.<method>" (with
// "=<value>" for a method that takes one).
inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> entries;
    return entries;
}
// An interface scripts implement, for the searches by interface.
struct IMarker : ManagedObject {};
// A script that journals its messages and delayed calls.
struct ReceiverScript : QuarnEngine::MonoBehaviour
{
    void Ping();
    void Take(ManagedObject* value);
    void Tick();
    void Tock();
    // Journals, then destroys its game object at once when that is named "On".
    void Vanish();
    // Moves its transform to the top of the hierarchy while
    // ReparentOnDisable() is set.
    void OnDisable();
};
inline bool& ReparentOnDisable()
{
    static bool reparent = false;
    return reparent;
}
// A receiver that implements IMarker.
struct MarkedScript : ReceiverScript {};
// A script class marked for one instance per game object, and a subclass.
struct SingleScript : QuarnEngine::MonoBehaviour {};
struct SingleScriptBelow : SingleScript {};
// A script object whose constructor runs the API's ScriptableObject
// constructor, as a compiled script class's does.
struct NewableSettings : QuarnEngine::ScriptableObject
{
    int32_t awakened;

    static void Construct(ManagedObject* self);
    void Awake();
};
// Managed classes named like engine classes outside the engine's namespace.
struct LookalikeTransform : QuarnEngine::Component {};
typedef System::Collections::Generic::List<QuarnEngine::Component*> ComponentList;
typedef System::Collections::Generic::List<MarkedScript*> MarkedList;
void AddGameObjectTestClasses(mr::AssemblyBuilder& assembly);
void AddWebRequestTestClasses(mr::AssemblyBuilder& assembly);
// The coroutine script of the coroutine tests (CoroutineBindingsTests.cpp).
void AddCoroutineTestClasses(mr::AssemblyBuilder& assembly);
// Classes of the script Collision2D's layout (Collision2DRecordsTests.cpp).
void AddCollision2DTestClasses(mr::AssemblyBuilder& assembly);
// The mouse-message receiver of the mouse-event tests (MouseEventsTests.cpp).
void AddMouseEventsTestClasses(mr::AssemblyBuilder& assembly);
// The script audio filters of the filter tests (AudioScriptFilterTests.cpp).
void AddAudioFilterTestClasses(mr::AssemblyBuilder& assembly);
// The script with a reference field of the resources tests (ResourcesBindingsTests.cpp).
void AddResourcesTestClasses(mr::AssemblyBuilder& assembly);
// The script with stored fields of the loading tests (ScriptFieldsLoadingTests.cpp).
void AddScriptFieldsLoadingTestClasses(mr::AssemblyBuilder& assembly);
// The script playables and the handle sequences of the playable handle tests
// (PlayableHandlesTests.cpp).
void AddPlayableTestClasses(mr::AssemblyBuilder& assembly);
// The proxy, callback target and script of the Java bridge tests
// (AndroidJNIBindingsTests.cpp).
void AddAndroidBridgeTestClasses(mr::AssemblyBuilder& assembly);
// The game-centre answer recorder and score-load target (GameCenterBindingsTests.cpp).
void AddGameCenterTestClasses(mr::AssemblyBuilder& assembly);
// A class whose finalizer logs and raises (UnhandledExceptionBindingsTests.cpp).
void AddUnhandledExceptionTestClasses(mr::AssemblyBuilder& assembly);
// The OnGUI probes of the GUI dispatch tests (GUIDispatchTests.cpp).
void AddGUIDispatchTestClasses(mr::AssemblyBuilder& assembly);
// The OnGUI script of the GUI dispatch benchmark (GUIDispatchBenchmark.cpp).
void AddGUIDispatchBenchmarkClasses(mr::AssemblyBuilder& assembly);
// The game-centre answer counter (GameCenterAnswersBenchmark.cpp).
void AddGameCenterBenchmarkClasses(mr::AssemblyBuilder& assembly);


extern const char* const kTestAssemblyName;  // "ScriptingAPITests.dll"
void RegisterTestAssembly();

// Whether the runtime had started (and made its root domain) when the table
// of internal calls was registered.
inline bool& RuntimeStartedAtRegistration()
{
    static bool started = true;
    return started;
}

inline void RegisterInternalCallsForTests()
{
    RuntimeStartedAtRegistration() = mr::RuntimeIsStarted();
    RegisterAllInternalCalls();
}

// Starts the runtime once; false when it cannot start.
inline bool EnsureScriptingAPITestRuntime()
{
    static const bool ready = [] {
        const std::string folder = ::testing::TempDir();
        const char* argv[] = {"ScriptingAPITests"};
        SetInternalCallRegistrationFunction(&RegisterInternalCallsForTests);
        // As the player does: the base class library before the runtime.
        baselib::RegisterBaseLibrary();
        quarnapi::RegisterQuarnEngineAssembly();
        RegisterTestAssembly();
        const bool started = ManagedRuntimeStart(folder.c_str(), folder.c_str(), 1, argv);
        SetInternalCallRegistrationFunction(nullptr);
        return started && ManagedDomainAssemblyOpen("QuarnEngine.dll") != nullptr &&
               ManagedDomainAssemblyOpen(kTestAssemblyName) != nullptr;
    }();
    return ready;
}

using mrtest::RaisedBy;
using mrtest::ClassNameOf;
using mrtest::MessageOf;

// Holds a handle object (an asynchronous operation, a request) for the rest
// of the process. A handle whose record was never set, or whose finalizer a
// test ran itself, would report its missing record from the collector's
// finalizer thread whenever a later collection found it, into the log that
// a later test records.
inline ManagedObject* KeepForProcess(ManagedObject* object)
{
    mr::GCHandleNewStrong(object);
    return object;
}

inline int QuietConsole(int, const char*, va_list)
{
    return 0;
}

// A clock that stands still unless a test moves it.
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

class ScriptingAPITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureScriptingAPITestRuntime());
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
        MonoBehaviour::RegisterClass();
        // Script assets are text assets: the base first.
        NamedObject::RegisterClass();
        TextAsset::RegisterClass();
        MonoScript::RegisterClass();
        MonoManager::RegisterClass();
        DelayedCallManager::RegisterClass();
        TagManager::RegisterClass();
        RegisterExtraClasses();
        ClassRegistry::BuildDerivedRanges();
        GameObject::InitializeClass();
        MessageHandler::Create();
        Behaviour::InitializeClass();
        MonoBehaviour::InitializeClass();
        InitializeExtraClasses();
        GetMessageHandler().ResolveAll();

        m_PreviousTime = SetTimeManagerInterface(&m_Time);
        m_Delayed = Make<DelayedCallManager>();
        m_PreviousDelayed = SetDelayedCallManager(m_Delayed);
        m_Manager = Make<MonoManager>();
        m_Manager->GetAssemblyNames() = {kTestAssemblyName, "QuarnEngine.dll"};
        GetManagerContext().SetManager(ManagerContext::kMonoManager, m_Manager);
        // The engine assembly lacks bodies that the core class table names.
        ConsolePrintHook previous = GetConsolePrintHook();
        SetConsolePrintHook(&QuietConsole);
        m_Manager->AwakeFromLoad(kAwakeFromLoadFromFile);
        SetConsolePrintHook(previous);
    }

    void TearDown() override
    {
        scripttest::DestroyScriptWorldObjects(m_Created, m_Manager, m_Delayed, m_PreviousDelayed);
        SetTimeManagerInterface(m_PreviousTime);
        MonoBehaviour::CleanupClass();
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
        // What the test left is finalized, and the records the finalizers
        // handed to the main thread are released, as the player loop releases
        // them each frame: the queue drops what is left in it at process end.
        mr::GCCollectAndFinalize();
        GetMainThreadCallQueue().RunPending();
    }

    // A fixture's own classes, registered with the others, and their message
    // handlers, added before the handlers are resolved.
    virtual void RegisterExtraClasses() {}
    virtual void InitializeExtraClasses() {}

    // An object of the class, destroyed at the end of the test when still
    // alive.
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

    // The managed wrapper of a native object.
    static ManagedObject* WrapperOf(Object* object) { return ManagedWrapperForObject(object); }

    // The delayed calls that are due, as one frame runs them.
    void RunDelayedCalls()
    {
        ++m_Time.frame;
        m_Delayed->Update(kDelayedCallFixedStep);
        m_Delayed->Update(kDelayedCallDynamicFrame);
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
    GameObject* MakeGameObject(const char* name, Transform* parent = nullptr, bool active = true)
    {
        return &MakeNode(name, parent, active)->GetGameObject();
    }

    // A script component of the test script class, added by the engine's
    // rules for adding components.
    MonoBehaviour* AddScript(GameObject& gameObject)
    {
        std::string error;
        Component* added = AddComponent(gameObject, CLASS_MonoBehaviour, mr::ClassOf<TestScript>(), &error);
        EXPECT_TRUE(error.empty()) << error;
        if (added != nullptr)
            m_Created.push_back(added->GetInstanceID());
        return static_cast<MonoBehaviour*>(added);
    }

    // A script object of the test settings class, attached to nothing.
    MonoBehaviour* MakeScriptObject(const char* name)
    {
        MonoBehaviour* object = Make<MonoBehaviour>();
        object->SetScriptClass(mr::ClassOf<TestSettings>());
        object->ResetAndAwake(true);
        object->SetName(name);
        return object;
    }

    MonoManager* m_Manager = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    StillTime m_Time;

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    DelayedCallManager* m_PreviousDelayed = nullptr;
    TimeManagerInterface* m_PreviousTime = nullptr;
    std::vector<InstanceID> m_Created;
};
}  // namespace apitest

QUARN_DECLARE_MANAGED_TYPE(apitest::TestScript);
QUARN_DECLARE_MANAGED_TYPE(apitest::TestSettings);
QUARN_DECLARE_MANAGED_TYPE(apitest::TestHandle);
QUARN_DECLARE_MANAGED_TYPE(apitest::IMarker);
QUARN_DECLARE_MANAGED_TYPE(apitest::ReceiverScript);
QUARN_DECLARE_MANAGED_TYPE(apitest::MarkedScript);
QUARN_DECLARE_MANAGED_TYPE(apitest::SingleScript);
QUARN_DECLARE_MANAGED_TYPE(apitest::SingleScriptBelow);
QUARN_DECLARE_MANAGED_TYPE(apitest::NewableSettings);
QUARN_DECLARE_MANAGED_TYPE(apitest::LookalikeTransform);
