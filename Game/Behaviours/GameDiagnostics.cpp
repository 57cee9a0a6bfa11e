/*
 * Runs the pointer, key events, diagnostics overlay and custom analytics of the game. Pointer and
 * key code meet only through EventHub: DebugKeys polls Input and sends events, while
 * CursorController listens for its own four events, stores the result in fields and redraws from
 * them in Update. CursorController and PlayTimeTracker each keep one instance in a managed statics
 * block, made from a prefab on demand. Analytics calls pass through one helper to the engine and
 * then to the installed sink, whose signature the log-appending function at the end matches. The
 * registration blocks tie the C++ members to the managed type names.
 */
#include "Game/Behaviours/GameDiagnostics.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ScriptingAPI/ManagedAnalytics.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/Preferences.h"
#include "Game/Core/ResourceCache.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/Input.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/Screen.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::List;
using QuarnEngine::GameObject;
using QuarnEngine::Input;
using QuarnEngine::Vector3;

// A namespace-scope const is local to its source file unless declared extern first, so these
// definitions link with other files only because the header's extern declarations are seen before
// them.
const char* const kCursorShowEvent = "CursorShow";
const char* const kCursorHideEvent = "CursorHide";
const char* const kCursorModeAEvent = "CursorModeA";
const char* const kCursorModeBEvent = "CursorModeB";
const char* const kKeyDownEvent = "KeyDown";
const char* const kKeyUpEvent = "KeyUp";
const char* const kMouseButtonDownEvent = "MouseButtonDown";
const char* const kMouseButtonUpEvent = "MouseButtonUp";
const char* const kCursorPrefabPath = "Cursor";
const char* const kOverlayPrefabPath = "DiagnosticsOverlay";

namespace
{
const char kDebugKeysObjectName[] = "DebugKeys";
const char kRateFormat[] = "FPS %d";
const char kLogSeparator[] = " | ";
// AddLine drops the oldest entry to keep the list at this length or below.
const int32_t kMaxLogLines = 21;

struct CursorControllerStatics
{
    CursorController* instance;
};
struct PlayTimeTrackerStatics
{
    PlayTimeTracker* instance;
};

// Callers may pass null: CursorController::Update does so when mode selects no pointer. The
// engine's truth test therefore has to come before the call.
void SetObjectActive(QuarnEngine::GameObject* object, bool active)
{
    if (QuarnEngine::Object::op_Implicit(object).IsTrue())
        object->SetActive(Bool::From(active));
}

void SetComponentObjectActive(QuarnEngine::Component* component, bool active)
{
    if (QuarnEngine::Object::op_Implicit(component).IsTrue())
        component->get_gameObject()->SetActive(Bool::From(active));
}

// Boxes the key code as the event's data, so a listener gets the type as text and the code as an
// integer object.
void SendKey(const char* type, int32_t code)
{
    EventHub::Instance()->SendWithData(mr::StringFromUtf8(type), mr::ValueBox(mr::ClassOf<int32_t>(), &code));
}

// A custom event of integer parameters through the engine's analytics (the
// result is not the game's concern: refusals and analytics being off are
// normal), then to the installed sink (the player's event log), if any.
void SendAnalytics(const char* name, const GameAnalyticsParameters& parameters)
{
    auto* values = mr::New<QuarnEngine::Analytics::EventParameterDictionary>();
    for (const auto& [key, value] : parameters)
        values->Add(mr::StringFromUtf8(key.c_str()), mr::ValueBox(mr::ClassOf<int32_t>(), &value));
    QuarnEngine::Analytics::AnalyticsGateway::ReportCustomEvent(mr::StringFromUtf8(name), values);
    // The sink gets the original native parameters, not the boxed dictionary, and is called
    // whatever the engine answered.
    if (GameAnalyticsSink sink = GetGameAnalyticsSink())
        sink(name, parameters);
}

// The component of type T on a copy of the prefab at the path (loaded
// through the resource cache, cached), or null when the prefab is missing.
template<class T>
T* FromPrefab(const char* path)
{
    // Null can mean a missing prefab, a failed copy or, depending on GetComponent, a copy without
    // a T, so callers must test the result.
    GameObject* prefab = ResourceCache::Instance()->Load(mr::StringFromUtf8(path), Bool::From(true));
    if (prefab == nullptr)
        return nullptr;
    auto* copy = static_cast<GameObject*>(QuarnEngine::Object::Instantiate(prefab));
    return copy != nullptr ? copy->GetComponent<T>() : nullptr;
}
}  // namespace

// --- The pointer ---

void CursorController::Construct(ManagedObject* self)
{
    // The pointer starts shown; mode is left untouched here.
    static_cast<CursorController*>(self)->visible = Bool::From(true);
}

CursorController* CursorController::Instance()
{
    CursorControllerStatics& statics = mr::StaticsOf<CursorController, CursorControllerStatics>();
    // A non-null reference that fails the engine's truth test also counts as no instance, so a
    // stale one is replaced. If the prefab is missing, null is stored and the next call tries the
    // load again.
    if (statics.instance == nullptr || !QuarnEngine::Object::op_Implicit(statics.instance).IsTrue())
        statics.instance = FromPrefab<CursorController>(kCursorPrefabPath);
    return statics.instance;
}

void CursorController::Awake()
{
    // Registers an instance that did not come through Instance(), such as one placed in a scene.
    // The latest to awake wins.
    mr::StaticsOf<CursorController, CursorControllerStatics>().instance = this;
}

void CursorController::Start()
{
    // The cast is needed because EventListener is not a C++ base of this class; the hub reaches
    // the handlers through the interface table registered below. OnDestroy must pass the same
    // pointer to undo this.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    QuarnEngine::Cursor::set_visible(Bool::From(false));
    QuarnEngine::Object::DontDestroyOnLoad(get_gameObject());
}

void CursorController::OnEnable()
{
    // Hides the system cursor again whenever the component is re-enabled, since Start runs only
    // once.
    QuarnEngine::Cursor::set_visible(Bool::From(false));
}

void CursorController::OnDestroy()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
    CursorControllerStatics& statics = mr::StaticsOf<CursorController, CursorControllerStatics>();
    // Clears the reference only if it is still this object. If a second controller has awoken
    // since, the reference is its own and must survive the destruction of the older one.
    if (statics.instance == this)
        statics.instance = nullptr;
}

void CursorController::Update()
{
    const Vector3 mouse = Input::GetMousePosition();
    // Without a camera the pointer keeps its last position, but its look is still refreshed below.
    if (QuarnEngine::Camera* camera = GameCamera())
    {
        Vector3 world = camera->ScreenToWorldPoint(mouse);
        // The conversion yields a depth that depends on the camera; zero keeps the pointer in the
        // plane z = 0.
        world.z = 0.0f;
        get_transform()->set_position(world);
    }
    // Both looks go off first and at most one comes back on, so no earlier state can linger. Mode
    // 0 shows pointerA, mode 1 pointerB, and any other value, say 2, shows neither.
    SetObjectActive(pointerA, false);
    SetObjectActive(pointerB, false);
    if (visible.IsTrue())
        SetObjectActive(mode == 0 ? pointerA : mode == 1 ? pointerB : nullptr, true);
    SetComponentObjectActive(releasedImage, false);
    SetComponentObjectActive(pressedImage, false);
    // Button 0 picks the image on each frame it is held, independently of visible and mode.
    SetComponentObjectActive(Input::GetMouseButton(0).IsTrue() ? pressedImage : releasedImage, true);
}

// Only stores the new state; the objects change at the next Update. Mode events work while the
// pointer is hidden, so a later show event brings up the mode chosen last. Other types are
// ignored.
void CursorController::HandleEvent(ManagedObject* self, GameEvent* event)
{
    CursorController* cursor = static_cast<CursorController*>(self);
    const std::string type = event->type != nullptr ? mr::StringToUtf8(event->type) : std::string();
    if (type == kCursorShowEvent)
        cursor->visible = Bool::From(true);
    else if (type == kCursorHideEvent)
        cursor->visible = Bool::From(false);
    else if (type == kCursorModeAEvent)
        cursor->mode = 0;
    else if (type == kCursorModeBEvent)
        cursor->mode = 1;
}

// These are the names HandleEvent compares against, so a branch added there needs its name here
// too.
List<ManagedString*>* CursorController::GetEventTypes(ManagedObject*)
{
    return EventTypeList({kCursorShowEvent, kCursorHideEvent, kCursorModeAEvent, kCursorModeBEvent});
}

// --- The keys ---

DebugKeys* DebugKeys::Create()
{
    GameObject* object = mr::New<GameObject>();
    object->Construct(mr::StringFromUtf8(kDebugKeysObjectName));
    return object->AddComponent<DebugKeys>();
}

// Tests keys that are held, not just pressed, so a held key sends a key-down event at every fixed
// step, besides the one Update sends for the press. Listeners must accept repeats. With both held,
// A wins and D sends nothing.
void DebugKeys::FixedUpdate()
{
    if (Input::GetKeyInt(kDebugKeyA).IsTrue())
        SendKey(kKeyDownEvent, kDebugKeyA);
    else if (Input::GetKeyInt(kDebugKeyD).IsTrue())
        SendKey(kKeyDownEvent, kDebugKeyD);
}

void DebugKeys::Update()
{
    // Button 1 is reported apart from button 0, which only changes the pointer image. A press
    // takes precedence over a release in the same frame.
    if (Input::GetMouseButtonDown(1).IsTrue())
        EventHub::Instance()->Send(mr::StringFromUtf8(kMouseButtonDownEvent));
    else if (Input::GetMouseButtonUp(1).IsTrue())
        EventHub::Instance()->Send(mr::StringFromUtf8(kMouseButtonUpEvent));
    // The array order is the priority, because each loop stops at its first match. If A and W go
    // down in one frame, only A is sent. Presses and releases have separate loops, so one frame
    // can send one of each.
    static const int32_t kMoveKeys[] = {kDebugKeyA, kDebugKeyD, kDebugKeyW, kDebugKeyF};
    for (int32_t key : kMoveKeys)
    {
        if (Input::GetKeyDownInt(key).IsTrue())
        {
            SendKey(kKeyDownEvent, key);
            break;
        }
    }
    for (int32_t key : kMoveKeys)
    {
        if (Input::GetKeyUpInt(key).IsTrue())
        {
            SendKey(kKeyUpEvent, key);
            break;
        }
    }
    // These keys are reported on release only. Their loop is separate from the movement keys, so a
    // frame can send two key-up events, one from each group.
    static const int32_t kActionKeys[] = {kDebugKeySpace, kDebugKeyEscape, kDebugKeyE};
    for (int32_t key : kActionKeys)
    {
        if (Input::GetKeyUpInt(key).IsTrue())
        {
            SendKey(kKeyUpEvent, key);
            break;
        }
    }
}

// --- The overlay ---

void PlayTimeTracker::Construct(ManagedObject* self)
{
    PlayTimeTracker* tracker = static_cast<PlayTimeTracker*>(self);
    tracker->rateText = mr::StringFromUtf8("");
    tracker->logText = mr::StringFromUtf8("");
}

// Looks in three places in turn: the stored reference, an existing tracker among the loaded
// objects, then the prefab. Only a copy made here is kept across scene loads; a found one keeps
// the lifetime its scene gave it. Null is returned when the prefab is missing.
PlayTimeTracker* PlayTimeTracker::Instance()
{
    PlayTimeTrackerStatics& statics = mr::StaticsOf<PlayTimeTracker, PlayTimeTrackerStatics>();
    if (statics.instance != nullptr && QuarnEngine::Object::op_Implicit(statics.instance).IsTrue())
        return statics.instance;
    statics.instance = QuarnEngine::Object::FindFirstObjectOfType<PlayTimeTracker>();
    if (statics.instance == nullptr)
    {
        statics.instance = FromPrefab<PlayTimeTracker>(kOverlayPrefabPath);
        if (statics.instance != nullptr)
            QuarnEngine::Object::DontDestroyOnLoad(statics.instance->get_gameObject());
    }
    return statics.instance;
}

void PlayTimeTracker::Start()
{
    // The first sample begins here, so time before the component started does not lower the first
    // rate.
    sampleStart = QuarnEngine::Time::get_realtimeSinceStartup();
    Preferences* preferences = Preferences::Instance();
    // The preferences are read once; later changes have to come through the two setters.
    showFrameRate = preferences->GetShowFps();
    showLog = preferences->GetShowLog();
}

void PlayTimeTracker::Update()
{
    // While the rate is hidden no frames are counted, and frameRate keeps its last value.
    if (!showFrameRate.IsTrue())
        return;
    ++frames;
    // Refreshing on every tenth counted frame avoids building new strings each frame. It runs
    // before the sample is closed below, so a new rate reaches the label at a later refresh.
    if (frames % 10 == 0)
        RefreshLabels();
    const float now = QuarnEngine::Time::get_realtimeSinceStartup();
    if (now - sampleStart > 1.0f)
    {
        // Divides by the time really elapsed, not by one second, and truncates: 61 frames in 1.016
        // seconds give 60.04, stored as 60. The guard above keeps the divisor over 1.
        frameRate = static_cast<int32_t>(static_cast<float>(frames) / (now - sampleStart));
        frames = 0;
        sampleStart = now;
    }
}

void PlayTimeTracker::RefreshLabels()
{
    const GameUiServices* ui = GetGameUiServices();
    if (showFrameRate.IsTrue())
    {
        char text[48];
        std::snprintf(text, sizeof text, kRateFormat, static_cast<int>(frameRate));
        // The text is stored even if no UI service or label can take it.
        rateText = mr::StringFromUtf8(text);
        if (ui != nullptr && ui->setLabelText != nullptr && rateLabel != nullptr)
            ui->setLabelText(rateLabel, rateText);
    }
    if (showLog.IsTrue() && ui != nullptr && ui->setLabelText != nullptr && logLabel != nullptr)
        ui->setLabelText(logLabel, logText);
}

void PlayTimeTracker::SetShowFrameRate(Bool value)
{
    // Must be set before RefreshLabels, which tests this field and would otherwise skip the rate.
    showFrameRate = value;
    SetComponentObjectActive(rateLabel, value.IsTrue());
    if (value.IsTrue())
        RefreshLabels();
}

void PlayTimeTracker::SetShowLog(Bool value)
{
    showLog = value;
    SetComponentObjectActive(logLabel, value.IsTrue());
}

// Lines arriving while the log is hidden are dropped, not saved for later. This only rebuilds
// logText; RefreshLabels hands it to the label.
void PlayTimeTracker::AddLine(ManagedString* text)
{
    if (!showLog.IsTrue())
        return;
    if (lines == nullptr)
        lines = mr::New<List<ManagedString*>>();
    // Makes room before adding: with 21 lines stored, 21 > 20 removes the oldest and the new one
    // brings the count back to 21.
    if (lines->size > kMaxLogLines - 1)
        lines->RemoveAt(0);
    char stamp[32];
    // Seven significant digits without trailing zeros: at 12.5 seconds the text "Ready" becomes
    // "12.5 | Ready".
    std::snprintf(stamp, sizeof stamp, "%.7g", static_cast<double>(QuarnEngine::Time::get_realtimeSinceStartup()));
    const std::string line = std::string(stamp) + kLogSeparator + (text != nullptr ? mr::StringToUtf8(text) : std::string());
    lines->Add(mr::StringFromUtf8(line.c_str()));
    // Rebuilds the whole text, oldest line first, because a removed line must vanish from it too.
    // Each line ends in a line feed, the last included.
    std::string joined;
    for (int32_t i = 0; i < lines->size; ++i)
        joined += mr::StringToUtf8(lines->items->Data()[i]) + "\n";
    logText = mr::StringFromUtf8(joined.c_str());
}

// --- Analytics ---

void AnalyticsReporter::ReportLevel(int32_t levelId)
{
    SendAnalytics("LevelStart", {{"levelID", levelId}});
}

// Unlike the other reports, this one also writes to the script log, for example
// "AnalyticsReporter: progress 3 of 12".
void AnalyticsReporter::ReportProgress(int32_t levelValue, int32_t total)
{
    SendAnalytics("Progress", {{"level", levelValue}, {"total", total}});
    const std::string line = "AnalyticsReporter: progress " + std::to_string(levelValue) + " of " + std::to_string(total);
    QuarnEngine::ScriptDebug::LogToDefaultLogger(mr::StringFromUtf8(line.c_str()));
}

void AnalyticsReporter::ReportInitialLanguage(int32_t language)
{
    SendAnalytics("InitialLanguage", {{"language", language}});
}

void AnalyticsReporter::ReportLanguageChange(int32_t language)
{
    SendAnalytics("LanguageChange", {{"language", language}});
}

// --- The player's analytics log ---

const char* const kAnalyticsLogFileName = "analytics.log";

namespace
{
const char* const kAnalyticsLogFolderName = "Logs";
// Lives as long as the process, and a later successful write does not reset it.
bool s_AnalyticsLogFailureReported = false;
}  // namespace

// An empty result tells the caller that there is no place to write. With a data folder of "/data",
// the path is "/data/Logs/analytics.log".
std::string AnalyticsLogPath()
{
    ManagedString* folder = QuarnEngine::Application::get_persistentDataPath();
    const std::string base = folder != nullptr ? mr::StringToUtf8(folder) : std::string();
    if (base.empty())
        return std::string();
    return base + "/" + kAnalyticsLogFolderName + "/" + kAnalyticsLogFileName;
}

// "Progress" with level 3 and total 12 becomes "Progress level=3 total=12". Names and values are
// not escaped.
std::string AnalyticsLogLine(const std::string& eventName, const GameAnalyticsParameters& parameters)
{
    std::string line = eventName;
    for (const auto& [key, value] : parameters)
        line += " " + key + "=" + std::to_string(value);
    return line;
}

void AppendAnalyticsEventToLog(const std::string& eventName, const GameAnalyticsParameters& parameters)
{
    const std::string path = AnalyticsLogPath();
    bool written = false;
    if (!path.empty())
    {
        std::error_code error;
        // The error_code overload reports failure without throwing. The code is not examined,
        // since opening the file below shows whether the folder is usable.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        // Append mode keeps earlier events, and binary mode keeps the line feed a single byte on
        // every platform. The file is opened and closed again for each event.
        std::ofstream log(path, std::ios::app | std::ios::binary);
        if (log)
        {
            log << AnalyticsLogLine(eventName, parameters) << '\n';
            // Output is buffered, so a write error may show only at the flush; the stream state is
            // read after it for that reason.
            log.flush();
            written = static_cast<bool>(log);
        }
    }
    // Reached for a missing data folder, a failed open and a failed write alike. In the first case
    // the path in the message is empty.
    if (!written && !s_AnalyticsLogFailureReported)
    {
        s_AnalyticsLogFailureReported = true;
        const std::string message = "AnalyticsReporter: the event log \"" + path + "\" cannot be written; events are dropped";
        QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8(message.c_str()));
    }
}

// --- Registration ---

namespace
{
// Routes the hub's interface calls to the static handlers, which take the object as their first
// argument.
const EventListenerVTable kCursorAsListener = {&CursorController::HandleEvent, &CursorController::GetEventTypes};
}

QUARN_DEFINE_MANAGED_TYPE(CursorController)
{
    using namespace gamecore;
    typedef CursorController C;
    builder.Name("", "CursorController").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    // The looks and the start state are the prefab's stored fields.
    builder.Field("pointerA", &C::pointerA, kFieldAttrPublic).Field("pointerB", &C::pointerB, kFieldAttrPublic);
    builder.Field("releasedImage", &C::releasedImage, kFieldAttrPublic).Field("pressedImage", &C::pressedImage, kFieldAttrPublic);
    builder.Field("visible", &C::visible, kFieldAttrPublic).Field("mode", &C::mode, kFieldAttrPublic);
    builder.Statics<CursorControllerStatics>();
    // Ties the managed static field to the same block that Instance, Awake and OnDestroy use.
    builder.StaticField("instance", &CursorControllerStatics::instance);
    builder.Constructor(&C::Construct);
    builder.Implements<EventListener>(&kCursorAsListener);
    builder.Method("Instance", &C::Instance, kGamePublic).Method("Awake", &C::Awake, kGamePrivate);
    builder.Method("Start", &C::Start, kGamePrivate).Method("OnEnable", &C::OnEnable, kGamePrivate);
    builder.Method("OnDestroy", &C::OnDestroy, kGamePrivate).Method("Update", &C::Update, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(DebugKeys)
{
    using namespace gamecore;
    typedef DebugKeys K;
    builder.Name("", "DebugKeys").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Method("Create", &K::Create, kGamePublic).Method("FixedUpdate", &K::FixedUpdate, kGamePrivate);
    builder.Method("Update", &K::Update, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(PlayTimeTracker)
{
    using namespace gamecore;
    typedef PlayTimeTracker P;
    builder.Name("", "PlayTimeTracker").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("sampleStart", &P::sampleStart).Field("frameRate", &P::frameRate).Field("frames", &P::frames);
    // The labels are the prefab's stored fields.
    builder.Field("showFrameRate", &P::showFrameRate).Field("showLog", &P::showLog).Field("rateLabel", &P::rateLabel, kFieldAttrPublic);
    builder.Field("logLabel", &P::logLabel, kFieldAttrPublic).Field("rateText", &P::rateText).Field("logText", &P::logText);
    builder.Field("lines", &P::lines);
    builder.Statics<PlayTimeTrackerStatics>();
    builder.StaticField("instance", &PlayTimeTrackerStatics::instance);
    builder.Constructor(&P::Construct);
    builder.Method("Instance", &P::Instance, kGamePublic).Method("Start", &P::Start, kGamePrivate);
    builder.Method("Update", &P::Update, kGamePrivate).Method("SetShowFrameRate", &P::SetShowFrameRate, kGamePublic);
    builder.Method("SetShowLog", &P::SetShowLog, kGamePublic).Method("AddLine", &P::AddLine, kGamePublic);
}

// Registered as a static class with no base, fields or constructor, as its methods keep no state.
QUARN_DEFINE_MANAGED_TYPE(AnalyticsReporter)
{
    using namespace gamecore;
    typedef AnalyticsReporter A;
    builder.Name("", "AnalyticsReporter").Attributes(kGameStaticClass);
    builder.Method("ReportLevel", &A::ReportLevel, kGamePublic).Method("ReportProgress", &A::ReportProgress, kGamePublic);
    builder.Method("ReportInitialLanguage", &A::ReportInitialLanguage, kGamePublic);
    builder.Method("ReportLanguageChange", &A::ReportLanguageChange, kGamePublic);
}

// Adds the four types registered above; a new class here needs both its definition block and a
// line in this list.
void AddDiagnosticsClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<CursorController>();
    assembly.Add<DebugKeys>();
    assembly.Add<PlayTimeTracker>();
    assembly.Add<AnalyticsReporter>();
}
