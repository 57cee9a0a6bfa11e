// The definitions of the tween test support (TweenFramesTestSupport.h):
// included by exactly one file of each test or benchmark program.
#pragma once

#include "Game/Tween/Testing/TweenFramesTestSupport.h"

#include "Game/Tween/TweenColorHolders.h"

#include <cstdio>
#include <map>

#include "Kits/BaseLib/ValueText.h"
#include "Runtime/ScriptingAPI/GUIElementBindings.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ScriptDebug.h"

namespace tweentest
{
// The runtime registers and opens the test assembly by this name, and SetUp gives the same name to
// the script manager, so every use goes through this constant.
const char* const kTweenTestAssemblyName = "GameTweenTests.dll";

std::vector<std::string>& Journal()
{
    // Built at the first call and shared by the whole program; lines stay until SetUp clears them.
    static std::vector<std::string> lines;
    return lines;
}
StandInAudio& AudioOf(ManagedObject* source)
{
    static std::map<ManagedObject*, StandInAudio> sources;
    // The first query of a source creates its record with the defaults. The reference stays valid
    // while other sources are added, since a map does not move its entries.
    return sources[source];
}
std::vector<std::string>& AudioCalls()
{
    static std::vector<std::string> lines;
    return lines;
}
std::vector<std::string>& GizmoCalls()
{
    static std::vector<std::string> lines;
    return lines;
}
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
// Returns a reference to the function pointer itself, so a test sets the action by assigning to
// the call: CompleteAction() = &Function.
void (*&CompleteAction())()
{
    static void (*action)() = nullptr;
    return action;
}

double& FrameClock()
{
    static double clock = 100.0;
    return clock;
}

namespace
{
// The time manager takes a plain function as its clock. This one reads FrameClock() at each call,
// so a step made by Frames shows at the next reading.
double ReadFrameClock()
{
    return FrameClock();
}

std::string TextOf(ManagedObject* argument)
{
    return argument != nullptr ? mr::StringToUtf8(mr::ObjectToString(argument)) : "-";
}

void JournalLine(const char* what, ManagedObject* argument)
{
    // With a null argument, "start" gives "start(-)"; with the managed string "a", "update" gives
    // "update(a)".
    Journal().push_back(std::string(what) + "(" + TextOf(argument) + ")");
}

// The script log's lines; the engine's own sink is not needed here.
void RecordLog(QuarnEngine::LogType type, ManagedString* message, QuarnEngine::Object*)
{
    // Lines of any other log type are dropped and appear in neither list.
    if (type == QuarnEngine::LogType::Error)
        LoggedErrors().push_back(mr::StringToUtf8(message));
    else if (type == QuarnEngine::LogType::Warning)
        LoggedWarnings().push_back(mr::StringToUtf8(message));
}

void RecordGizmoColor(QuarnEngine::Color* value)
{
    // The text is that of the colour's own ToString, so an expected line has to be written in its
    // format.
    GizmoCalls().push_back("gizmoColor(" + mr::StringToUtf8(value->ToString()) + ")");
}

void RecordGizmoLine(QuarnEngine::Vector3* from, QuarnEngine::Vector3* to)
{
    GizmoCalls().push_back("gizmoLine(" + mr::StringToUtf8(from->ToString()) + "," + mr::StringToUtf8(to->ToString()) + ")");
}

// The stand-ins keep their colour in their field.
template<class T>
void StandInGetColor(T* self, QuarnEngine::Color* value)
{
    *value = mr::CheckNull(self)->color;
}
template<class T>
void StandInSetColor(T* self, QuarnEngine::Color* value)
{
    mr::CheckNull(self)->color = *value;
}

// The GUI texture calls answer the stand-in from its field and hand a real
// GUI texture (the screen fade's) to the engine's own natives.
void GuiTextureGetColor(ManagedObject* self, QuarnEngine::Color* value)
{
    // The class has to match exactly. Null and every other class go on to the engine's native, and
    // the cast there relies on both colour types having the same layout.
    if (self != nullptr && self->klass == mr::ClassOf<TweenTestGuiTexture>())
        *value = static_cast<TweenTestGuiTexture*>(self)->color;
    else
        GUITextureGetColor(self, reinterpret_cast<ColorRGBAf*>(value));
}
void GuiTextureSetColor(ManagedObject* self, QuarnEngine::Color* value)
{
    if (self != nullptr && self->klass == mr::ClassOf<TweenTestGuiTexture>())
        static_cast<TweenTestGuiTexture*>(self)->color = *value;
    else
        GUITextureSetColor(self, reinterpret_cast<const ColorRGBAf*>(value));
}

std::string AudioValueText(float value)
{
    char text[32];
    // %g drops trailing zeros and keeps six significant digits: 1.0f gives "1" and 0.25f gives
    // "0.25".
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}
float StandInGetVolume(ManagedObject* self) { return AudioOf(mr::CheckNull(self)).volume; }
float StandInGetPitch(ManagedObject* self) { return AudioOf(mr::CheckNull(self)).pitch; }
void StandInSetVolume(ManagedObject* self, float value)
{
    // The record keeps the volume clamped to 0..1, while the journal line below shows the value as
    // it was asked for: setting 1.5 stores 1 and journals "volume(1.5)".
    AudioOf(mr::CheckNull(self)).volume = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    AudioCalls().push_back("volume(" + AudioValueText(value) + ")");
}
void StandInSetPitch(ManagedObject* self, float value)
{
    // Pitch is stored without a clamp, so -1 reads back as -1.
    AudioOf(mr::CheckNull(self)).pitch = value;
    AudioCalls().push_back("pitch(" + AudioValueText(value) + ")");
}

void RegisterCallsForTests()
{
    // The full set goes in first, and the test's own calls follow under the names of the calls
    // they answer for.
    RegisterAllInternalCalls();
    mr::RegisterInternalCallTyped("QuarnEngine.DebugLogHandler::Internal_Log", &RecordLog);
    mr::RegisterInternalCallTyped("QuarnEngine.Gizmos::INTERNAL_set_color", &RecordGizmoColor);
    mr::RegisterInternalCallTyped("QuarnEngine.Gizmos::INTERNAL_CALL_DrawLine", &RecordGizmoLine);
    mr::RegisterInternalCallTyped("QuarnEngine.GUITexture::INTERNAL_get_color", &GuiTextureGetColor);
    mr::RegisterInternalCallTyped("QuarnEngine.GUITexture::INTERNAL_set_color", &GuiTextureSetColor);
    mr::RegisterInternalCallTyped("QuarnEngine.Light::INTERNAL_get_color", &StandInGetColor<TweenTestLight>);
    mr::RegisterInternalCallTyped("QuarnEngine.Light::INTERNAL_set_color", &StandInSetColor<TweenTestLight>);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::get_volume", &StandInGetVolume);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::set_volume", &StandInSetVolume);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::get_pitch", &StandInGetPitch);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::set_pitch", &StandInSetPitch);
}

// Swallows a console line; SetUp installs it just for the time the script manager loads.
int QuietConsole(int, const char*, va_list)
{
    return 0;
}
}  // namespace

void TweenReceiver::OnTweenStart() { JournalLine("start", nullptr); }
void TweenReceiver::OnTweenUpdate(ManagedObject* argument) { JournalLine("update", argument); }
void TweenReceiver::OnTweenComplete() { JournalLine("complete", nullptr); }
void TweenReceiver::OnCompleteStartAgain()
{
    // Journalled before the action runs, so lines the action causes come after this one. The text
    // is the same as OnTweenComplete's. The action stays set and runs again at each later
    // completion until a test or SetUp resets it.
    JournalLine("complete", nullptr);
    if (CompleteAction() != nullptr)
        CompleteAction()();
}

void UseColorHolderStandIns(bool use)
{
    // Static because the tween code is handed its address, which has to outlive this call.
    static const TweenColorHolderClasses classes = {mr::ClassOf<TweenTestGuiTexture>(), mr::ClassOf<TweenTestLight>()};
    SetTweenColorHolderClasses(use ? &classes : nullptr);
}

ManagedArrayOf<ManagedObject*>* Pairs(std::initializer_list<ManagedObject*> values)
{
    // Values go in as given, nulls included; nothing checks that they form pairs. An empty list
    // gives an array of length 0.
    auto* array = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), static_cast<int32_t>(values.size())));
    int32_t i = 0;
    for (ManagedObject* value : values)
        array->Set(i++, value);
    return array;
}

bool EnsureTweenTestRuntime()
{
    // The lambda runs once per program and its result is kept, a failure too: a failed start is
    // not tried again, and each later SetUp stops at its first assertion.
    static const bool ready = [] {
        const std::string folder = ::testing::TempDir();
        const char* argv[] = {"GameTweenTests"};
        // In place before the runtime starts and removed right after, so the hook is set during
        // the start alone.
        SetInternalCallRegistrationFunction(&RegisterCallsForTests);
        baselib::RegisterBaseLibrary();
        quarnapi::RegisterQuarnEngineAssembly();
        mr::RegisterAssembly(kTweenTestAssemblyName, [](mr::AssemblyBuilder& assembly) {
            AddTweenClasses(assembly);
            assembly.Add<TweenReceiver>();
            assembly.Add<TweenTestGuiTexture>();
            assembly.Add<TweenTestLight>();
        });
        const bool started = ManagedRuntimeStart(folder.c_str(), folder.c_str(), 1, argv);
        SetInternalCallRegistrationFunction(nullptr);
        // When the start failed, neither assembly is opened.
        return started && ManagedDomainAssemblyOpen("QuarnEngine.dll") != nullptr &&
               ManagedDomainAssemblyOpen(kTweenTestAssemblyName) != nullptr;
    }();
    return ready;
}

template<class T>
T* TweenFramesTest::Make()
{
    T* object = static_cast<T*>(
        ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void. Null is still returned to the caller.
    EXPECT_NE(object, nullptr);
    if (object != nullptr)
        m_Created.push_back(object->GetInstanceID());
    return object;
}

void TweenFramesTest::SetUp()
{
    ASSERT_TRUE(EnsureTweenTestRuntime());
    basetest::EnsureObjectCore();
    // Each test gets class tables of its own. The exchange hands back the earlier ones, which
    // TearDown puts in place again.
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
    NamedObject::RegisterClass();
    TextAsset::RegisterClass();
    MonoScript::RegisterClass();
    MonoManager::RegisterClass();
    DelayedCallManager::RegisterClass();
    TagManager::RegisterClass();
    RegisterExtraClasses();
    // Has to follow every registration, the fixture's extra classes included, since the ranges are
    // built from the classes known at this point.
    ClassRegistry::BuildDerivedRanges();
    GameObject::InitializeClass();
    MessageHandler::Create();
    Behaviour::InitializeClass();
    MonoBehaviour::InitializeClass();
    InitializeExtraClasses();
    GetMessageHandler().ResolveAll();

    // The hooks and the loop state are copied out and replaced by defaults, so nothing set up
    // earlier runs in this test's frames; TearDown copies them back.
    m_SavedHooks = GetPlayerLoopHookTable();
    GetPlayerLoopHookTable() = PlayerLoopHookTable();
    m_SavedState = GetPlayerLoopState();
    GetPlayerLoopState() = PlayerLoopState{};
    ManagerContext& context = GetManagerContext();
    // Read before the SetManager calls below overwrite the slots.
    for (int index : {ManagerContext::kTimeManager, ManagerContext::kDelayedCallManager, ManagerContext::kMonoManager})
        m_SavedManagers.emplace_back(index, context.GetManager(index));
    m_PreviousTime = GetTimeManagerInterface();
    m_TimeManager = new TimeManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
    // Back to the start value before the time is reset, as the clock is a program-wide static that
    // earlier tests have moved.
    FrameClock() = 100.0;
    m_TimeManager->SetClock(&ReadFrameClock);
    m_TimeManager->ResetTime(true);
    // 30 matches the default step of Frames, 1/30 of a second.
    m_TimeManager->SetCaptureFramerate(30);
    context.SetManager(ManagerContext::kTimeManager, m_TimeManager);
    m_Delayed = Make<DelayedCallManager>();
    m_PreviousDelayed = SetDelayedCallManager(m_Delayed);
    m_Manager = Make<MonoManager>();
    m_Manager->GetAssemblyNames() = {kTweenTestAssemblyName, "QuarnEngine.dll"};
    context.SetManager(ManagerContext::kMonoManager, m_Manager);
    ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&QuietConsole);
    m_Manager->AwakeFromLoad(kAwakeFromLoadFromFile);
    SetConsolePrintHook(previous);

    // Emptied after the managers have loaded, so lines written during loading do not reach the
    // test.
    Journal().clear();
    GizmoCalls().clear();
    AudioCalls().clear();
    UseColorHolderStandIns(false);
    LoggedErrors().clear();
    LoggedWarnings().clear();
    CompleteAction() = nullptr;
    // The reset frame: the clock starts here.
    Frames(1, 0.0);
}

void TweenFramesTest::TearDown()
{
    // Running tweens are dropped while their game objects still exist.
    TweenEngine::Registry()->Clear();
    scripttest::DestroyScriptWorldObjects(m_Created, m_Manager, m_Delayed, m_PreviousDelayed, true);
    ManagerContext& context = GetManagerContext();
    // The earlier managers return to their slots before the time manager is deleted, so the
    // context never holds a deleted one.
    for (const auto& [index, manager] : m_SavedManagers)
        context.SetManager(index, manager);
    m_SavedManagers.clear();
    // Created with new and not through Make, so it is not among m_Created and is deleted by hand.
    delete m_TimeManager;
    m_TimeManager = nullptr;
    SetTimeManagerInterface(m_PreviousTime);
    GetPlayerLoopState() = m_SavedState;
    GetPlayerLoopHookTable() = m_SavedHooks;
    // Clean-up runs in the reverse order of initialisation, the extra classes first.
    CleanupExtraClasses();
    MonoBehaviour::CleanupClass();
    Behaviour::CleanupClass();
    GameObject::CleanupClass();
    SetTransformHierarchyInterface(m_PreviousHierarchy);
    // The earlier tables are current again before this test's own are destroyed.
    ClassRegistry::ExchangeTables(m_PreviousTables);
    ClassRegistry::DestroyTables(m_Tables);
}

void TweenFramesTest::Frames(int count, double step)
{
    for (int i = 0; i < count; ++i)
    {
        // The clock moves before the loop runs, so the frame already sees the new time: from 100,
        // Frames(3, 0.5) runs frames at 100.5, 101 and 101.5. A step of 0 runs a frame with the
        // clock standing still.
        FrameClock() += step;
        PlayerLoop(false, false, nullptr);
    }
}

QuarnEngine::GameObject* TweenFramesTest::MakeObject(const char* name, QuarnEngine::GameObject* parent)
{
    GameObject* gameObject = Make<GameObject>();
    gameObject->SetName(name);
    Transform* transform = Make<Transform>();
    transform->Reset();
    gameObject->AddComponentInternal(transform);
    if (parent != nullptr)
    {
        // The parent comes as its managed face; its instance ID leads back to the native object
        // that holds the transform.
        GameObject* parentObject = static_cast<GameObject*>(Object::IDToPointer(
            static_cast<QuarnEngine::Object*>(parent)->GetInstanceIdentifier()));
        // The child keeps its freshly reset local position, so it starts at the parent's origin.
        transform->SetParent(parentObject->QueryComponent<Transform>(), Transform::kLocalPositionStays);
    }
    // Activated last, once the name, transform and parent are in place.
    gameObject->SetActive(true);
    return static_cast<QuarnEngine::GameObject*>(ManagedWrapperForObject(gameObject));
}

void TweenFramesTest::AddReceiver(QuarnEngine::GameObject* object)
{
    object->AddComponent<TweenReceiver>();
}
}  // namespace tweentest

QUARN_DEFINE_MANAGED_TYPE(tweentest::TweenReceiver)
{
    typedef tweentest::TweenReceiver R;
    builder.Name("", "TweenReceiver").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // Callbacks are found by these strings, so a test has to name them exactly as written here.
    builder.Method("OnTweenStart", &R::OnTweenStart).Method("OnTweenUpdate", &R::OnTweenUpdate);
    builder.Method("OnTweenComplete", &R::OnTweenComplete).Method("OnCompleteStartAgain", &R::OnCompleteStartAgain);
}

QUARN_DEFINE_MANAGED_TYPE(tweentest::TweenTestGuiTexture)
{
    builder.Name("", "TweenTestGuiTexture").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("color", &tweentest::TweenTestGuiTexture::color);
}

QUARN_DEFINE_MANAGED_TYPE(tweentest::TweenTestLight)
{
    builder.Name("", "TweenTestLight").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("color", &tweentest::TweenTestLight::color);
}
