// The definitions of the gameplay test harness (GameplayHarness.h):
// included by exactly one file of each test or benchmark program.
#pragma once

#include "Game/World/Testing/GameplayHarness.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameCoreAssembly.h"
#include "Game/Core/SceneLoader.h"
#include "Game/World/WorldNames.h"
#include "Game/World/WorldServices.h"
#include "Kits/BaseLib/BaseLib.h"
#include "Kits/Gestures/GesturesAssembly.h"
#include "Kits/Gestures/TouchManager.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "Kits/Shell/HeadlessHost.h"
#include "Kits/Skeleton/Component/SkeletonKitAssembly.h"
#include "Kits/Shell/ShellTouch.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Platform/iOS/Input/TouchInput.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "ScriptingAPI/Random.h"
#include "ScriptingAPI/ScriptLogger.h"

namespace gameplaytest
{
// A hub listener of the test assembly: it records what it hears.
struct HubRecorder : ManagedObject
{
    // The event texts this recorder listens for. RecordHubEvents fills the list before the
    // recorder joins the hub.
    System::Collections::Generic::List<ManagedString*>* types;
};
}  // namespace gameplaytest

QUARN_DECLARE_MANAGED_TYPE(gameplaytest::HubRecorder);

namespace gameplaytest
{
const char* const kGameplayTestAssemblyName = "GameWorldTests.dll";

// Like the lists below, this one lives in a function-local static: it exists from first use and
// lasts until the process ends, while the GameplayWorld constructor empties it for each test.
std::vector<std::string>& LoggedErrors()
{
    static std::vector<std::string> lines;
    return lines;
}
std::vector<std::string>& LoggedWarnings()
{
    static std::vector<std::string> lines;
    return lines;
}
std::vector<std::string>& LoggedInfos()
{
    static std::vector<std::string> lines;
    return lines;
}

std::vector<std::string>& LoggedExceptions()
{
    static std::vector<std::string> lines;
    return lines;
}
std::vector<std::string>& HubEvents()
{
    static std::vector<std::string> lines;
    return lines;
}

namespace
{
using GameplayClassAdder = void (*)(mr::AssemblyBuilder&);

// Test files add their classes from static initialisers, whose order across files is not fixed.
// Keeping the list inside a function makes sure it is built before the first push.
std::vector<GameplayClassAdder>& ClassAdders()
{
    static std::vector<GameplayClassAdder> adders;
    return adders;
}

// Virtual seconds shared by all worlds of the process. Only the frame functions advance it, and a
// new world does not set it back, so the engine never sees time run backwards between tests.
double s_GameplayClock = 1000.0;

// The time manager calls this in place of a real clock, so frame times do not depend on how fast
// the machine runs.
double ReadGameplayClock()
{
    return s_GameplayClock;
}

// The script log goes to the harness's lists; the engine's console stays
// quiet.
void RecordScriptLog(QuarnEngine::LogType type, ManagedString* message, QuarnEngine::Object*)
{
    // A null message is still recorded, as an empty line, so that the count of lines stays right.
    const std::string text = message != nullptr ? mr::StringToUtf8(message) : std::string();
    // Asserts are listed with the errors. Types not named here are dropped; exceptions arrive
    // through the separate call below.
    if (type == QuarnEngine::LogType::Error || type == QuarnEngine::LogType::Assert)
        LoggedErrors().push_back(text);
    else if (type == QuarnEngine::LogType::Warning)
        LoggedWarnings().push_back(text);
    else if (type == QuarnEngine::LogType::Log)
        LoggedInfos().push_back(text);
}

void RecordScriptException(System::Exception* exception, QuarnEngine::Object*)
{
    LoggedExceptions().push_back(mrtest::ClassNameOf(exception) + ": " + mrtest::MessageOf(exception));
}

void RegisterGameplayCalls()
{
    // The full set comes first, then the two log calls, so that the harness's versions are the
    // ones in force.
    RegisterAllInternalCalls();
    mr::RegisterInternalCallTyped("QuarnEngine.DebugLogHandler::Internal_Log", &RecordScriptLog);
    mr::RegisterInternalCallTyped("QuarnEngine.DebugLogHandler::Internal_LogException", &RecordScriptException);
}

// Swallows the engine's console text. StartOnce installs it only while the engine starts and puts
// the earlier hook back afterwards.
int QuietGameplayConsole(int, const char*, va_list)
{
    return 0;
}

void HubRecorderHandle(ManagedObject*, GameEvent* event)
{
    // An event of type "X" that carries a boxed 3 becomes "X:3"; without data the line is just
    // "X".
    std::string line = mr::StringToUtf8(event->GetEventType());
    if (ManagedObject* data = event->GetData())
        line += ":" + mr::StringToUtf8(mr::ObjectToString(data));
    HubEvents().push_back(line);
}

// The hub asks each listener for its types through the table below. Every recorder has its own
// list, so two recorders in one world can listen for different events.
System::Collections::Generic::List<ManagedString*>* HubRecorderTypes(ManagedObject* self)
{
    return static_cast<HubRecorder*>(self)->types;
}

// The handler comes first and the type list second; the order follows the members of
// EventListenerVTable.
const EventListenerVTable kHubRecorderAsListener = {&HubRecorderHandle, &HubRecorderTypes};

// The game view the host's touches land on: the screen in points, scale 1.
class GameplayView : public ShellView
{
public:
    // The view's size equals the screen size given to the host and the engine, so one point is one
    // pixel and touches need no scaling.
    float GetBoundsWidth() const override { return kScreenWidth; }
    float GetBoundsHeight() const override { return kScreenHeight; }
};
GameplayView s_GameplayView;

// Makes each manager, sets it up and puts it in its slot. It stops with false at the first class
// that cannot be created; managers installed by then stay in place.
bool MakeGameplayManagers()
{
    // Each row is a slot of the manager context and the class of the object that fills it.
    const int32_t classes[][2] = {
        {ManagerContext::kPlayerSettings, CLASS_PlayerSettings},
        {ManagerContext::kInputManager, CLASS_InputManager},
        {ManagerContext::kTagManager, CLASS_TagManager},
        {ManagerContext::kScriptMapper, CLASS_ScriptMapper},
        {ManagerContext::kGraphicsSettings, CLASS_GraphicsSettings},
        {ManagerContext::kTimeManager, CLASS_TimeManager},
        {ManagerContext::kDelayedCallManager, CLASS_DelayedCallManager},
        {ManagerContext::kBuildSettings, CLASS_BuildSettings},
        {ManagerContext::kQualitySettings, CLASS_QualitySettings},
        {ManagerContext::kPhysics2DSettings, CLASS_Physics2DSettings},
        {ManagerContext::kMonoManager, CLASS_MonoManager},
    };
    for (const auto& entry : classes)
    {
        Object* manager =
            ClassRegistry::CreateObject(entry[1], kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
        if (manager == nullptr)
            return false;
        // Reset restores default values, so it has to come before the harness's own settings below
        // or it would undo them.
        manager->Reset();
        if (entry[1] == CLASS_TagManager)
        {
            TagManager* tags = static_cast<TagManager*>(manager);
            // Names take consecutive numbers in table order from the first user layer, so a
            // layer's number depends on its place in the world's table. Tags below are numbered
            // the same way.
            int32_t layer = TagManager::kFirstUserLayer;
            for (const worldnames::NameEntry& name : worldnames::Layers())
                tags->RegisterDefaultLayer(layer++, name.text);
            uint32_t tag = TagManager::kFirstUserTag;
            for (const worldnames::NameEntry& name : worldnames::Tags())
                tags->RegisterDefaultTag(tag++, name.text);
        }
        if (entry[1] == CLASS_MonoManager)
            static_cast<MonoManager*>(manager)->GetAssemblyNames() = {
                kGameplayTestAssemblyName, "Game.dll", "Gestures.dll", "SkeletonKit.dll", "QuarnEngine.UI.dll", "QuarnEngine.dll"};
        if (entry[1] == CLASS_TimeManager)
        {
            TimeManager* time = static_cast<TimeManager*>(manager);
            time->SetClock(&ReadGameplayClock);
            // 1 / 50 is 0.02 s, the step Frames() adds to the clock. The two must change together.
            time->SetCaptureFramerate(50);
        }
        // The manager goes into its slot before it is awoken, so code run by the awakening can
        // already look it up.
        GetManagerContext().SetManager(entry[0], manager);
        manager->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    return true;
}

// Brings the player up in a fixed order: assemblies registered, runtime started, assemblies
// opened, engine initialised, managers made, then screen, scene and touches. It returns a text for
// the first step that fails, or an empty string.
std::string StartOnce()
{
    std::vector<GameplayClassAdder> adders = ClassAdders();
    const char* argv[] = {"GameWorldTests"};
    const std::string folder = std::filesystem::temp_directory_path().string();
    SetInternalCallRegistrationFunction(&RegisterGameplayCalls);
    baselib::RegisterBaseLibrary();
    quarnapi::RegisterQuarnEngineAssembly();
    RegisterGesturesAssembly();
    RegisterSkeletonKitAssembly();
    RegisterGameWorld();
    RegisterGameAssembly();
    // The lambda captures nothing, so it can be passed as a plain function; it reads the adder
    // list when the runtime builds the assembly. HubRecorder is added here directly because the
    // harness itself needs it.
    mr::RegisterAssembly(kGameplayTestAssemblyName, [](mr::AssemblyBuilder& assembly) {
        assembly.Add<HubRecorder>();
        for (GameplayClassAdder add : ClassAdders())
            add(assembly);
    });
    const bool runtime = ManagedRuntimeStart(folder.c_str(), folder.c_str(), 1, argv);
    // Cleared whether or not the runtime started, so the registration function applies to this one
    // start.
    SetInternalCallRegistrationFunction(nullptr);
    if (!runtime)
        return "the managed runtime did not start";
    // The engine's assembly is opened first and the tests' assembly last, after those whose
    // classes it uses. The first one that fails is named in the error.
    for (const char* assembly : {"QuarnEngine.dll", "QuarnEngine.UI.dll", "Gestures.dll", "SkeletonKit.dll", "Game.dll", kGameplayTestAssemblyName})
        if (ManagedDomainAssemblyOpen(assembly) == nullptr)
            return std::string("the assembly ") + assembly + " did not load";

    ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&QuietGameplayConsole);
    PlayerEarlyInitialize();
    CreatePersistentManager();
    InitializeEngine();
    // The result is only kept here and tested further down, so that the console hook is put back
    // on the failing path too.
    const bool managers = MakeGameplayManagers();
    EngineSetScreenSize(kScreenWidth, kScreenHeight, 1);
    if (RuntimeSceneManager* scenes = GetSceneManager())
        scenes->CreateAndActivateScene();
    SetConsolePrintHook(previous);
    if (!managers)
        return "a global manager cannot be made";
    // From here on, touches delivered by a host's view reach the engine's touch step.
    SetShellTouchReceiver(GetEngineTouchReceiver());
    StartTouchTracking();
    return std::string();
}

// Goes from the script object to the native one by instance id, which gives null for an object
// already destroyed. The cast is unchecked, so pass game objects only.
GameObject* NativeObjectOf(QuarnEngine::Object* object)
{
    return object != nullptr ? static_cast<GameObject*>(Object::IDToPointer(object->GetInstanceIdentifier())) : nullptr;
}
}  // namespace

// Only the function pointer is stored; it runs later, while the test assembly is built, in the
// order the adders were added.
void AddGameplayTestClasses(void (*add)(mr::AssemblyBuilder& assembly))
{
    ClassAdders().push_back(add);
}

const std::string& StartGameplayPlayer()
{
    // The static's initialiser runs StartOnce a single time. A failure is kept as well: each later
    // call returns the same text and does not try again.
    static const std::string error = StartOnce();
    return error;
}

// Needs a started player, so tests call StartGameplayPlayer first. One world should end before the
// next begins, since the log lists, the clock and the touch tracking are shared.
GameplayWorld::GameplayWorld()
{
    LoggedErrors().clear();
    LoggedWarnings().clear();
    LoggedExceptions().clear();
    LoggedInfos().clear();
    HubEvents().clear();
    HeadlessHostConfig config;
    config.screenWidth = kScreenWidth;
    config.screenHeight = kScreenHeight;
    m_Host = std::make_unique<HeadlessHost>(config);
    // The previous world's destructor stopped the tracking, so each world starts it again.
    StartTouchTracking();
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime(true);
    // A fixed seed gives each test the same random sequence whatever ran before it; SeedRandom
    // picks another.
    QuarnEngine::Random::SetSeed(1);
    // Remembers the script assets that exist now, so that the destructor can tell which ones were
    // added during the test.
    if (ScriptingManager* scripts = GetScriptingManagerPtr())
        for (const PPtr<MonoScript>& script : scripts->GetScripts())
            m_ScriptsBefore.push_back(script.GetInstanceID());
}

// Tidies in dependency order: listeners leave the hub, objects are destroyed, one last frame runs,
// then script assets go, and touch tracking and the host end last.
GameplayWorld::~GameplayWorld()
{
    // A world kept in a static (a benchmark's scene) ends after the program's
    // run-time clean-up stopped the managed runtime: nothing is left to tidy.
    if (!mr::RuntimeIsStarted())
        return;
    EventHub* hub = EventHub::Instance();
    for (uint32_t handle : m_Listeners)
    {
        // The recorder leaves the hub while its handle still keeps it alive. Freeing the handle
        // first could let the collector take an object the hub still calls.
        hub->RemoveListener(static_cast<EventListener*>(mr::GCHandleGetTarget(handle)));
        mr::GCHandleFree(handle);
    }
    m_Listeners.clear();
    // A scene change the test started ends with it: the scene loader's host,
    // kept across scene loads, goes with its transition.
    if (SceneLoader* loader = QuarnEngine::Object::FindFirstObjectOfType<SceneLoader>())
        QuarnEngine::Object::DestroyImmediate(loader->get_gameObject(), Bool::From(false));
    // Newest first: children before their parents.
    for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            DestroyObjectWithChecks(object, true);
    m_Created.clear();
    // A frame lets delayed destructions and script clean-up finish; the
    // touches still down are forgotten.
    PlayerLoop(false, false, nullptr);
    // Then the script assets made for classes the test added as components
    // go, the world's behaviours being gone.
    if (ScriptingManager* scripts = GetScriptingManagerPtr())
    {
        // The ids are gathered before anything is destroyed, because destroying a script may
        // change the list being walked.
        std::vector<int32_t> made;
        for (const PPtr<MonoScript>& script : scripts->GetScripts())
            if (std::find(m_ScriptsBefore.begin(), m_ScriptsBefore.end(), script.GetInstanceID()) == m_ScriptsBefore.end())
                made.push_back(script.GetInstanceID());
        for (int32_t id : made)
            if (Object* script = Object::IDToPointer(id))
                DestroyObjectWithChecks(script, true);
    }
    StopInputTracking();
    m_Host.reset();
}

// The number goes up before the touches are delivered, so the first call runs frame 1 and a touch
// scripted for frame 1 arrives in it. Touches and clock are set before the player loop, which then
// reads both as the state of this frame.
void GameplayWorld::Frames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        ++m_Frame;
        m_Host->DeliverTouchesForFrame(m_Frame);
        UpdateTouchesForFrame();
        s_GameplayClock += kFrameStep;
        PlayerLoop(false, false, nullptr);
    }
}

void GameplayWorld::FramesAtRate(int count, int rate)
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager, or with a rate of 0 or less, no frame runs; this also keeps the
    // division below from dividing by zero.
    if (time == nullptr || rate <= 0)
        return;
    // The capture rate and the clock step below must agree: at rate 25 the engine counts 0.04 s a
    // frame and the clock moves by the same 0.04 s.
    time->SetCaptureFramerate(rate);
    for (int i = 0; i < count; ++i)
    {
        ++m_Frame;
        m_Host->DeliverTouchesForFrame(m_Frame);
        UpdateTouchesForFrame();
        s_GameplayClock += 1.0 / rate;
        PlayerLoop(false, false, nullptr);
    }
    // Back to 50 for later Frames() calls. Adding 0.5 before the cast rounds, so a quotient a hair
    // under 50 does not become 49.
    time->SetCaptureFramerate(static_cast<int32_t>(1.0 / kFrameStep + 0.5));
}

// All four touch functions end here and differ only in the phase they pass.
void GameplayWorld::Script(int frame, int finger, int32_t phase, QuarnEngine::Vector2 pixel)
{
    EXPECT_GT(frame, m_Frame) << "a touch scripted for a frame already run";
    HeadlessTouchStep step;
    step.frame = frame;
    step.change.id = finger;
    step.change.phase = phase;
    // Host points, origin at the top left.
    step.change.x = pixel.x;
    // Scripts count y upward from the bottom and the host counts downward from the top: pixel y
    // 100 becomes 480 - 100 = 380.
    step.change.y = static_cast<float>(kScreenHeight) - pixel.y;
    // The time the clock will show in that frame at the normal step: three frames ahead of 1000.0
    // gives 1000.06.
    step.change.timestamp = s_GameplayClock + (frame - m_Frame) * kFrameStep;
    m_Host->ScriptTouches(&s_GameplayView, &step, 1);
}

void GameplayWorld::TouchDown(int frame, int finger, QuarnEngine::Vector2 pixel) { Script(frame, finger, kShellTouchBegan, pixel); }
void GameplayWorld::TouchMove(int frame, int finger, QuarnEngine::Vector2 pixel) { Script(frame, finger, kShellTouchMoved, pixel); }
void GameplayWorld::TouchUp(int frame, int finger, QuarnEngine::Vector2 pixel) { Script(frame, finger, kShellTouchEnded, pixel); }
void GameplayWorld::TouchCancel(int frame, int finger, QuarnEngine::Vector2 pixel)
{
    Script(frame, finger, kShellTouchCancelled, pixel);
}

void GameplayWorld::Tap(int finger, QuarnEngine::Vector2 pixel, int holdFrames)
{
    // With 5 frames run and a hold of 3, the finger goes down before frame 6 and up before frame
    // 9, so scripts see it held in frames 6, 7 and 8.
    TouchDown(m_Frame + 1, finger, pixel);
    TouchUp(m_Frame + 1 + holdFrames, finger, pixel);
}

int GameplayWorld::LiveHostTouches() const { return m_Host->GetLiveTouchCount(); }

ShellView* GameplayWorld::GameView() { return &s_GameplayView; }

void GameplayWorld::SeedRandom(int32_t seed) { QuarnEngine::Random::SetSeed(seed); }

QuarnEngine::Camera* GameplayWorld::MakeMainCamera(QuarnEngine::Vector2 centre, float halfHeight)
{
    GameObject* object = CreateGameObject("Main Camera", "Transform", "Camera", nullptr);
    // The id is kept instead of a pointer because a test may destroy the object itself; the
    // destructor then finds nothing under the id and skips it.
    m_Created.push_back(object->GetInstanceID());
    object->SetTag(5);  // "MainCamera"
    // Set back to z = -10 so that objects built at z = 0 lie in front of the camera.
    object->QueryComponent<Transform>()->SetPosition(Vector3f(centre.x, centre.y, -10.0f));
    Camera* camera = object->QueryComponent<Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(halfHeight);
    return static_cast<QuarnEngine::Camera*>(ManagedWrapperForObject(camera));
}

QuarnEngine::GameObject* GameplayWorld::MakeObject(const char* name, QuarnEngine::Vector2 position,
                                                   QuarnEngine::GameObject* parent)
{
    GameObject* object = CreateGameObject(name, "Transform", nullptr);
    m_Created.push_back(object->GetInstanceID());
    Transform* transform = object->QueryComponent<Transform>();
    // A null parent, or one already destroyed, leaves the object at the root of the scene.
    if (GameObject* parentObject = NativeObjectOf(parent))
        transform->SetParent(parentObject->QueryComponent<Transform>(), Transform::kWorldPositionStays);
    // Set after parenting and in world space: under an unrotated, unscaled parent at (10, 0),
    // position (0, 0) gives the local position (-10, 0).
    transform->SetPosition(Vector3f(position.x, position.y, 0.0f));
    return static_cast<QuarnEngine::GameObject*>(ManagedWrapperForObject(object));
}

QuarnEngine::BoxCollider2D* GameplayWorld::AddBox(QuarnEngine::GameObject* object, QuarnEngine::Vector2 size)
{
    GameObject* native = NativeObjectOf(object);
    std::string error;
    auto* box = static_cast<BoxCollider2D*>(AddComponent(*native, "BoxCollider2D", &error));
    // The expectation reports the engine's own reason and the check after it returns null, so the
    // failure shows in the test instead of as a crash.
    EXPECT_NE(box, nullptr) << error;
    if (box == nullptr)
        return nullptr;
    box->SetSize(Vector2f(size.x, size.y));
    return static_cast<QuarnEngine::BoxCollider2D*>(ManagedWrapperForObject(box));
}

QuarnEngine::GameObject* GameplayWorld::MakeBox(const char* name, QuarnEngine::Vector2 position,
                                                QuarnEngine::Vector2 size, const char* layerKey, const char* tagKey,
                                                QuarnEngine::GameObject* parent)
{
    QuarnEngine::GameObject* object = MakeObject(name, position, parent);
    GameObject* native = NativeObjectOf(object);
    if (layerKey != nullptr)
    {
        const int32_t layer = LayerOf(layerKey);
        EXPECT_GE(layer, 0) << "no world layer " << layerKey;
        // An unknown key fails the test, but the object is still built and stays on its default
        // layer. The tag below is treated alike.
        if (layer >= 0)
            native->SetLayer(static_cast<uint32_t>(layer));
    }
    if (tagKey != nullptr)
    {
        const char* text = worldnames::TextOf(worldnames::Tags(), tagKey);
        auto* tags = static_cast<TagManager*>(GetManagerContext().GetManager(ManagerContext::kTagManager));
        // StringToTag needs both the text and the manager; if either is missing the result is -1,
        // which the expectation reports.
        const int32_t tag = text != nullptr && tags != nullptr ? tags->StringToTag(text) : -1;
        EXPECT_GE(tag, 0) << "no world tag " << tagKey;
        if (tag >= 0)
            native->SetTag(static_cast<uint16_t>(tag));
    }
    AddBox(object, size);
    return object;
}

Gestures::TouchManager* GameplayWorld::MakeTouchManager()
{
    QuarnEngine::GameObject* object = MakeObject("Touch Manager", QuarnEngine::Vector2(0.0f, 0.0f));
    // The component's script asset may be made by this call; the world's destructor removes it
    // again.
    return object->AddComponent<Gestures::TouchManager>();
}

void GameplayWorld::RecordHubEvents(std::initializer_list<const char*> typeKeys)
{
    // A plain managed object, not a component, so it is created by the runtime directly and is not
    // listed among the world's scene objects.
    HubRecorder* recorder = mr::New<HubRecorder>();
    recorder->types = mr::New<System::Collections::Generic::List<ManagedString*>>();
    for (const char* key : typeKeys)
    {
        const char* text = worldnames::TextOf(worldnames::EventTypes(), key);
        EXPECT_NE(text, nullptr) << "no world event type " << key;
        // An unknown key fails the test and the key itself is listed, so the list never holds a
        // null string.
        recorder->types->Add(mr::StringFromUtf8(text != nullptr ? text : key));
    }
    // The strong handle keeps the recorder from being collected while the world lives, as the
    // world holds no other reference to it. The destructor finds the recorder again through the
    // same handle.
    m_Listeners.push_back(mr::GCHandleNewStrong(recorder));
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(recorder));
}

void GameplayWorld::DestroyNow(QuarnEngine::Object* object)
{
    // Null and already destroyed objects are ignored. The id stays in the world's list, which does
    // no harm because the destructor looks each id up first.
    if (object != nullptr && QuarnEngine::Object::op_Implicit(object).IsTrue())
        QuarnEngine::Object::DestroyImmediate(object, Bool::From(false));
}

QuarnEngine::Vector2 GameplayWorld::PixelOf(QuarnEngine::Vector2 world) const
{
    QuarnEngine::Camera* camera = QuarnEngine::Camera::get_main();
    // Without a main camera the answer is (0, 0), the bottom left corner, so a test must make its
    // camera before it asks for a pixel.
    if (camera == nullptr)
        return QuarnEngine::Vector2(0.0f, 0.0f);
    // World points are taken at z = 0, where MakeObject places things; the depth of the result is
    // dropped.
    const QuarnEngine::Vector3 screen = camera->WorldToScreenPoint(QuarnEngine::Vector3(world.x, world.y, 0.0f));
    return QuarnEngine::Vector2(screen.x, screen.y);
}

// Takes two steps: the key gives the layer's text in the world's table, and the tag manager gives
// the number registered for that text. It therefore needs the started player, and also answers -1
// when there is no tag manager.
int32_t GameplayWorld::LayerOf(const char* layerKey)
{
    const char* text = worldnames::TextOf(worldnames::Layers(), layerKey);
    auto* tags = static_cast<TagManager*>(GetManagerContext().GetManager(ManagerContext::kTagManager));
    return text != nullptr && tags != nullptr ? tags->StringToLayer(text) : -1;
}
}  // namespace gameplaytest

QUARN_DEFINE_MANAGED_TYPE(gameplaytest::HubRecorder)
{
    builder.Name("GameWorldTests", "HubRecorder").Attributes(kTypeAttrPublic);
    builder.Field("types", &gameplaytest::HubRecorder::types);
    // Ties the class to its listener table, without which the hub could not call the recorder
    // through the EventListener pointer that RecordHubEvents passes.
    builder.Implements<EventListener>(&gameplaytest::kHubRecorderAsListener);
}
