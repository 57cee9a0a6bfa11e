// The definitions of the behaviour test support: included by exactly one
// file of the test program.
#pragma once

#include "Game/Behaviours/Testing/BehaviourFramesTestSupport.h"

#include <cstdarg>

#include "Game/Core/GameCoreAssembly.h"
#include "Kits/BaseLib/BaseLib.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Testing/ScriptWorldTeardown.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace behaviourtest
{
// The same name registers the assembly, opens it and heads the script manager's list. The probes
// are found only while all three agree.
const char* const kBehaviourTestAssemblyName = "GameBehavioursTests.dll";

// One journal for the whole program, because the fake engine calls are plain functions with no
// fixture to write to. SetUp replaces its content for each test.
Journal& Seen()
{
    static Journal journal;
    return journal;
}

// The time in seconds that the engine sees. It moves only when Frames adds to it, so results do
// not depend on how fast the machine runs.
double& FrameClock()
{
    static double clock = 100.0;
    return clock;
}

namespace
{
double ReadFrameClock()
{
    return FrameClock();
}

// Sorts log lines by type for the tests to count; whatever is neither an error nor a warning lands
// in infos.
void RecordLog(QuarnEngine::LogType type, ManagedString* message, QuarnEngine::Object* context)
{
    std::string line = Utf8(message);
    if (type == QuarnEngine::LogType::Error)
        Seen().errors.push_back(line);
    else if (type == QuarnEngine::LogType::Warning)
    {
        // A context can be non-null and still convert to false, and then its name is not asked
        // for. With a usable one the line reads like "text @ Name".
        if (context != nullptr && QuarnEngine::Object::op_Implicit(context).IsTrue())
            line += " @ " + Utf8(context->get_name());
        Seen().warnings.push_back(line);
    }
    else
        Seen().infos.push_back(line);
}

// Reads the journal on each call, so a test may change or clear the folder halfway through.
ManagedString* FakePersistentDataPath()
{
    return Text(Seen().dataFolder.c_str());
}

// Keeps each call, repeats included, so tests can check the order and the count as well as the
// last state.
void FakeCursorVisible(Bool visible)
{
    Seen().cursorVisible.push_back(visible.IsTrue());
}

// One camera object stands for the main camera when the test has one.
QuarnEngine::Camera* FakeMainCamera()
{
    // Tested before the cached object is looked at, so one test can go without a camera although
    // an earlier one created it.
    if (!Seen().hasCamera)
        return nullptr;
    static QuarnEngine::Camera* camera = nullptr;
    if (camera == nullptr)
    {
        camera = mr::New<QuarnEngine::Camera>();
        // The camera outlives the test that made it, and the strong handle keeps the collector
        // from freeing it while only this static points to it.
        mr::GCHandleNewStrong(camera);
        // The address belongs to no native camera and must not be followed. A camera call that
        // tests reach has to be replaced by a fake, as the size and the aspect are.
        camera->m_CachedPtr = reinterpret_cast<void*>(uintptr_t(0x1000));
    }
    return camera;
}
// The preference store: every key reads its default; writes are kept nowhere.
Bool FakeTrySetInt(ManagedString*, int32_t) { return Bool::From(true); }
Bool FakeTrySetFloat(ManagedString*, float) { return Bool::From(true); }
// Writing and then reading does not round-trip: after TrySetInt(key, 5), GetInt(key, 1) still
// answers 1. Tests thus cannot affect one another through preferences.
int32_t FakeGetInt(ManagedString*, int32_t fallback) { return fallback; }
float FakeGetFloat(ManagedString*, float fallback) { return fallback; }
void FakeSavePreferences() {}

float FakeOrthographicSize(QuarnEngine::Camera*) { return Seen().orthographicSize; }
float FakeAspect(QuarnEngine::Camera*) { return Seen().aspect; }

// Runs while the managed runtime starts. The engine's full set is registered first and the fakes
// after it under the same names, so the order decides which of the two is used.
void RegisterCallsForTests()
{
    RegisterAllInternalCalls();
    mr::RegisterInternalCallTyped("QuarnEngine.DebugLogHandler::Internal_Log", &RecordLog);
    mr::RegisterInternalCallTyped("QuarnEngine.Application::get_persistentDataPath", &FakePersistentDataPath);
    mr::RegisterInternalCallTyped("QuarnEngine.Cursor::set_visible", &FakeCursorVisible);
    mr::RegisterInternalCallTyped("QuarnEngine.Camera::get_main", &FakeMainCamera);
    mr::RegisterInternalCallTyped("QuarnEngine.Camera::get_orthographicSize", &FakeOrthographicSize);
    mr::RegisterInternalCallTyped("QuarnEngine.Camera::get_aspect", &FakeAspect);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::TrySetInt", &FakeTrySetInt);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::TrySetFloat", &FakeTrySetFloat);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::GetInt", &FakeGetInt);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::GetFloat", &FakeGetFloat);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::Save", &FakeSavePreferences);
}

// Swallows console output; SetUp installs it only while the scripts load.
int QuietConsole(int, const char*, va_list)
{
    return 0;
}

std::string ObjectName(QuarnEngine::Component* component)
{
    return Utf8(component->get_gameObject()->get_name());
}
}  // namespace

void MessageProbe::OnDelayedMessage(ManagedObject* argument)
{
    std::string from = "-";
    // The type is checked before the cast, so an argument that is not a component is written as
    // "-", just like a null one.
    if (argument != nullptr && mr::IsInstance(argument, mr::ClassOf<QuarnEngine::Component>()) != nullptr)
        from = ObjectName(static_cast<QuarnEngine::Component*>(argument));
    Seen().lines.push_back(ObjectName(this) + ".OnDelayedMessage(" + from + ")");
}
void MessageProbe::OnOther(ManagedObject*)
{
    Seen().lines.push_back(ObjectName(this) + ".OnOther");
}
namespace
{
// Writes an event as type, data and argument: a type "hit" with a boxed 3 and the argument "x"
// gives "hit(3, x)", and without either it gives "hit(-)". Data other than an int32 shows as "?".
// The receiver is not written, so two probes on one type leave equal lines.
void ProbeHandle(ManagedObject*, GameEvent* event)
{
    std::string line = Utf8(event->type) + "(";
    if (event->data == nullptr)
        line += "-";
    else if (mr::IsInstance(event->data, mr::ClassOf<int32_t>()) != nullptr)
        line += std::to_string(*static_cast<int32_t*>(mr::ObjectUnbox(event->data)));
    else
        line += "?";
    if (event->argument != nullptr)
        line += ", " + Utf8(event->argument);
    Seen().lines.push_back(line + ")");
}
// Hands out the probe's own list, not a copy.
System::Collections::Generic::List<ManagedString*>* ProbeTypes(ManagedObject* self)
{
    return static_cast<HubProbe*>(self)->types;
}
}  // namespace
// Connects the listener interface to HubProbe, which has no methods of its own for it. The entries
// are positional.
const EventListenerVTable kHubProbeAsListener = {&ProbeHandle, &ProbeTypes};

HubProbe* AddHubProbe(std::initializer_list<const char*> types)
{
    HubProbe* probe = mr::New<HubProbe>();
    // The caller holds only a native pointer, so the strong handle is what keeps the probe from
    // being collected.
    mr::GCHandleNewStrong(probe);
    // Filled in before the hub hears of the probe, so the list is there whenever the hub asks for
    // it.
    probe->types = EventTypeList(types);
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(probe));
    return probe;
}

// Passes the same pointer, cast the same way, as AddHubProbe did. The strong handle is not
// released here, so the pointer stays valid afterwards.
void RemoveHubProbe(HubProbe* probe)
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(probe));
}

// The two counters are separate because a frame may run no fixed step, one or several.
void StepCounter::FixedUpdate() { ++fixedSteps; }
void StepCounter::Update() { ++frames; }

bool EnsureBehaviourTestRuntime()
{
    // The static initializer runs once per program. A failed start is remembered and not tried
    // again, so each later test stops at the first assertion in SetUp.
    static const bool ready = [] {
        const std::string folder = ::testing::TempDir();
        const char* argv[] = {"GameBehavioursTests"};
        // Set before the start, which runs it, and cleared right after. The assemblies below
        // likewise have to be registered before the runtime starts.
        SetInternalCallRegistrationFunction(&RegisterCallsForTests);
        baselib::RegisterBaseLibrary();
        quarnapi::RegisterQuarnEngineAssembly();
        RegisterGameBehaviours();
        RegisterGameAssembly();
        mr::RegisterAssembly(kBehaviourTestAssemblyName, [](mr::AssemblyBuilder& assembly) {
            assembly.Add<MessageProbe>();
            assembly.Add<StepCounter>();
            assembly.Add<HubProbe>();
        });
        const bool started = ManagedRuntimeStart(folder.c_str(), folder.c_str(), 1, argv);
        SetInternalCallRegistrationFunction(nullptr);
        // Opening all three assemblies shows that each can be found, so a missing one is reported
        // here and not as a missing class in some test.
        return started && ManagedDomainAssemblyOpen("QuarnEngine.dll") != nullptr &&
               ManagedDomainAssemblyOpen("Game.dll") != nullptr && ManagedDomainAssemblyOpen(kBehaviourTestAssemblyName) != nullptr;
    }();
    return ready;
}

// Creates a native object through the class registry and notes its instance id for TearDown. An
// id, unlike a pointer, does no harm if the test has destroyed the object in the meantime.
template<class T>
T* BehaviourFramesTest::Make()
{
    T* object = static_cast<T*>(
        ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    EXPECT_NE(object, nullptr);
    if (object != nullptr)
        m_Created.push_back(object->GetInstanceID());
    return object;
}

void BehaviourFramesTest::SetUp()
{
    ASSERT_TRUE(EnsureBehaviourTestRuntime());
    basetest::EnsureObjectCore();
    m_Tables = ClassRegistry::CreateTables();
    // Each test registers its classes in tables of its own. The former ones are kept and come back
    // in TearDown.
    m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
    m_PreviousHierarchy = GetTransformHierarchyInterface();
    EditorExtension::RegisterClass();
    Component::RegisterClass();
    GameObject::RegisterClass();
    Transform::RegisterClass();
    RectTransform::RegisterClass();
    Behaviour::RegisterClass();
    MonoBehaviour::RegisterClass();
    NamedObject::RegisterClass();
    TextAsset::RegisterClass();
    MonoScript::RegisterClass();
    MonoManager::RegisterClass();
    DelayedCallManager::RegisterClass();
    TagManager::RegisterClass();
    InputManager::RegisterClass();
    RegisterExtraClasses();
    // Has to follow all registrations, those of RegisterExtraClasses included, because the ranges
    // are worked out from the classes known by then.
    ClassRegistry::BuildDerivedRanges();
    GameObject::InitializeClass();
    MessageHandler::Create();
    Behaviour::InitializeClass();
    MonoBehaviour::InitializeClass();
    InputManager::InitializeClass();
    InitializeExtraClasses();
    // Comes after the class initializers, the extra ones too, so that the messages they set up are
    // covered.
    GetMessageHandler().ResolveAll();

    m_SavedHooks = GetPlayerLoopHookTable();
    // Starts with an empty hook table and a fresh loop state, so hooks left by other code do not
    // run in this test's frames.
    GetPlayerLoopHookTable() = PlayerLoopHookTable();
    m_SavedState = GetPlayerLoopState();
    GetPlayerLoopState() = PlayerLoopState{};
    ManagerContext& context = GetManagerContext();
    for (int index : {ManagerContext::kTimeManager, ManagerContext::kDelayedCallManager, ManagerContext::kMonoManager,
                      ManagerContext::kInputManager})
        m_SavedManagers.emplace_back(index, context.GetManager(index));
    m_PreviousTime = GetTimeManagerInterface();
    m_TimeManager = new TimeManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
    // Put back before ResetTime, so the new time manager starts from 100 whatever the last test
    // added.
    FrameClock() = 100.0;
    m_TimeManager->SetClock(&ReadFrameClock);
    m_TimeManager->ResetTime(true);
    context.SetManager(ManagerContext::kTimeManager, m_TimeManager);
    m_Input = Make<InputManager>();
    context.SetManager(ManagerContext::kInputManager, m_Input);
    m_Delayed = Make<DelayedCallManager>();
    m_PreviousDelayed = SetDelayedCallManager(m_Delayed);
    m_Manager = Make<MonoManager>();
    // The names must be in place before AwakeFromLoad, which works from this list.
    m_Manager->GetAssemblyNames() = {kBehaviourTestAssemblyName, "Game.dll", "QuarnEngine.dll"};
    context.SetManager(ManagerContext::kMonoManager, m_Manager);
    ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&QuietConsole);
    m_Manager->AwakeFromLoad(kAwakeFromLoadFromFile);
    SetConsolePrintHook(previous);

    // The journal is emptied only after the scripts have loaded, so messages from loading do not
    // count in a test. The folder is kept because a derived fixture sets it before calling this
    // SetUp.
    const std::string keepFolder = Seen().dataFolder;
    Seen() = Journal();
    Seen().dataFolder = keepFolder;
    // The reset frame: the clock starts here.
    Frames(1, 0.0);
}

void BehaviourFramesTest::TearDown()
{
    SetGameWorldServices(nullptr);
    SetGameVisualServices(nullptr);
    SetGameUiServices(nullptr);
    // Goes ahead of the restoring below, so script objects are destroyed while the managers they
    // ran with are still installed.
    scripttest::DestroyScriptWorldObjects(m_Created, m_Manager, m_Delayed, m_PreviousDelayed, true);
    CleanupExtraObjects();
    ManagerContext& context = GetManagerContext();
    // The former managers return to the context before the time manager is deleted, so the context
    // never points to a deleted one.
    for (const auto& [index, manager] : m_SavedManagers)
        context.SetManager(index, manager);
    m_SavedManagers.clear();
    delete m_TimeManager;
    m_TimeManager = nullptr;
    SetTimeManagerInterface(m_PreviousTime);
    GetPlayerLoopState() = m_SavedState;
    GetPlayerLoopHookTable() = m_SavedHooks;
    // The cleanups run in the reverse order of the InitializeClass calls in SetUp.
    InputManager::CleanupClass();
    MonoBehaviour::CleanupClass();
    Behaviour::CleanupClass();
    GameObject::CleanupClass();
    SetTransformHierarchyInterface(m_PreviousHierarchy);
    // The former tables are made current first; this test's tables may be destroyed only once they
    // are no longer in use.
    ClassRegistry::ExchangeTables(m_PreviousTables);
    ClassRegistry::DestroyTables(m_Tables);
}

void BehaviourFramesTest::Frames(int count, double step)
{
    for (int i = 0; i < count; ++i)
    {
        FrameClock() += step;
        PlayerLoop(false, false, nullptr);
        // Cleared after the loop, so scripts see a key change in the frame that follows it and not
        // again in the next.
        m_Input->ClearFrameInput();
    }
}

void BehaviourFramesTest::Key(int32_t code, bool down)
{
    m_Input->SetKeyState(code, down);
}

void BehaviourFramesTest::MouseButton(int32_t button, bool down)
{
    // Mouse buttons share the key table, starting at code 323: button 0 is 323 and button 2 is
    // 325.
    m_Input->SetKeyState(323 + button, down);
}

float BehaviourFramesTest::Now()
{
    return QuarnEngine::Time::get_time();
}

// Builds a native object with a transform, as scripts expect, and returns its managed wrapper.
// Make has noted both parts, so TearDown destroys them.
QuarnEngine::GameObject* BehaviourFramesTest::MakeObject(const char* name, QuarnEngine::GameObject* parent)
{
    GameObject* gameObject = Make<GameObject>();
    gameObject->SetName(name);
    Transform* transform = Make<Transform>();
    transform->Reset();
    gameObject->AddComponentInternal(transform);
    if (parent != nullptr)
    {
        // The parent comes in as a managed wrapper, so its native object is looked up by instance
        // id before its transform can be used.
        GameObject* parentObject = static_cast<GameObject*>(Object::IDToPointer(
            static_cast<QuarnEngine::Object*>(parent)->GetInstanceIdentifier()));
        transform->SetParent(parentObject->QueryComponent<Transform>(), Transform::kLocalPositionStays);
    }
    // Activated last, when the transform and the parent are already in place.
    gameObject->SetActive(true);
    return static_cast<QuarnEngine::GameObject*>(ManagedWrapperForObject(gameObject));
}
}  // namespace behaviourtest

QUARN_DEFINE_MANAGED_TYPE(behaviourtest::MessageProbe)
{
    typedef behaviourtest::MessageProbe P;
    builder.Name("", "MessageProbe").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // Delayed messages name their target method by text, so these strings have to match what the
    // tests send.
    builder.Method("OnDelayedMessage", &P::OnDelayedMessage).Method("OnOther", &P::OnOther);
}

QUARN_DEFINE_MANAGED_TYPE(behaviourtest::StepCounter)
{
    typedef behaviourtest::StepCounter S;
    builder.Name("", "StepCounter").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("fixedSteps", &S::fixedSteps).Field("frames", &S::frames);
    builder.Method("FixedUpdate", &S::FixedUpdate).Method("Update", &S::Update);
}

// Unlike the other two probes this one has no MonoBehaviour base: it is created with mr::New, sits
// on no game object and hears events only through the listener table.
QUARN_DEFINE_MANAGED_TYPE(behaviourtest::HubProbe)
{
    builder.Name("", "HubProbe").Attributes(kTypeAttrPublic);
    builder.Field("types", &behaviourtest::HubProbe::types);
    builder.Implements<EventListener>(&behaviourtest::kHubProbeAsListener);
}
