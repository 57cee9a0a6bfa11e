// Services of the game beside play itself: the on-screen pointer that
// follows the mouse (CursorController), the keyboard and mouse-button
// control that turns keys into hub events (DebugKeys), the diagnostics
// overlay with the frame rate and a short log (PlayTimeTracker) and the
// custom analytics events (AnalyticsReporter, through the engine's
// QuarnEngine.Analytics.AnalyticsGateway and then the installable sink of
// GameNetServices.h, which the player fills with its event log). Main
// thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Game/Behaviours/GameNetServices.h"
#include "Game/Core/EventHub.h"
#include "ScriptingAPI/CoreClasses.h"

// The hub event types of the pointer and the keys.
extern const char* const kCursorShowEvent;     // "CursorShow"
extern const char* const kCursorHideEvent;     // "CursorHide"
extern const char* const kCursorModeAEvent;    // "CursorModeA"
extern const char* const kCursorModeBEvent;    // "CursorModeB"
extern const char* const kKeyDownEvent;        // "KeyDown"
extern const char* const kKeyUpEvent;          // "KeyUp"
extern const char* const kMouseButtonDownEvent;  // "MouseButtonDown"
extern const char* const kMouseButtonUpEvent;    // "MouseButtonUp"
// The prefab paths of the pointer and the overlay, below the resource
// cache's prefab folder ("Prefabs/Cursor" and "Prefabs/DiagnosticsOverlay"
// among the resources).
extern const char* const kCursorPrefabPath;    // "Cursor"
extern const char* const kOverlayPrefabPath;   // "DiagnosticsOverlay"

// The engine's key codes the debug keys read.
enum : int32_t
{
    kDebugKeyA = 97,
    kDebugKeyD = 100,
    kDebugKeyW = 119,
    kDebugKeyF = 102,
    kDebugKeySpace = 32,
    kDebugKeyEscape = 27,
    kDebugKeyE = 101,
};

struct CursorController : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* pointerA;
    QuarnEngine::GameObject* pointerB;
    QuarnEngine::Component* releasedImage;
    QuarnEngine::Component* pressedImage;
    Bool visible;
    int32_t mode;

    // The instance, made from the pointer prefab when there is none.
    static CursorController* Instance();
    static void Construct(ManagedObject* self);
    void Awake();
    void Start();
    void OnEnable();
    void OnDestroy();
    void Update();
    static void HandleEvent(ManagedObject* self, GameEvent* event);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
};

struct DebugKeys : QuarnEngine::MonoBehaviour
{
    // A new object named "DebugKeys" with the component.
    static DebugKeys* Create();
    void FixedUpdate();
    void Update();
};

struct PlayTimeTracker : QuarnEngine::MonoBehaviour
{
    float sampleStart;
    int32_t frameRate;
    int32_t frames;
    Bool showFrameRate;
    Bool showLog;
    QuarnEngine::Component* rateLabel;
    QuarnEngine::Component* logLabel;
    ManagedString* rateText;
    ManagedString* logText;
    System::Collections::Generic::List<ManagedString*>* lines;

    static PlayTimeTracker* Instance();
    static void Construct(ManagedObject* self);
    void Start();
    void Update();
    void SetShowFrameRate(Bool value);
    void SetShowLog(Bool value);
    void AddLine(ManagedString* text);
    void RefreshLabels();
    int32_t GetFrameRate() { return frameRate; }
};

struct AnalyticsReporter : ManagedObject
{
    static void ReportLevel(int32_t levelId);
    static void ReportProgress(int32_t levelValue, int32_t total);
    static void ReportInitialLanguage(int32_t language);
    static void ReportLanguageChange(int32_t language);
};

// The player's analytics sink: each event appended as one line, its name
// followed by " key=value" per parameter, to kAnalyticsLogFileName in the
// "Logs" folder of the persistent data folder (made when missing). A log
// that cannot be written is reported as an error naming it, once a run;
// the event is dropped.
extern const char* const kAnalyticsLogFileName;  // "analytics.log"
void AppendAnalyticsEventToLog(const std::string& eventName, const GameAnalyticsParameters& parameters);
// The log's path; empty without a persistent data folder.
std::string AnalyticsLogPath();
// One event's line, without its line feed.
std::string AnalyticsLogLine(const std::string& eventName, const GameAnalyticsParameters& parameters);

QUARN_DECLARE_MANAGED_TYPE(CursorController);
QUARN_DECLARE_MANAGED_TYPE(DebugKeys);
QUARN_DECLARE_MANAGED_TYPE(PlayTimeTracker);
QUARN_DECLARE_MANAGED_TYPE(AnalyticsReporter);

void AddDiagnosticsClasses(mr::AssemblyBuilder& assembly);
