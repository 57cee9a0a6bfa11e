// The level's first-visit panels, the confirmation panel and the realtime
// ticker.
//
// PausePanel: a first-visit information panel. At start a restart (the
// level state's IsRestart: the scene was entered by a restart or a reload)
// disables it for the level, it hides without a fade, and it shows at once
// (showAtStart) or listens for ShowInfoPanel naming its panelId. Show acts
// only while enabled and on the level's first visit (the level state's
// firstVisit) and never after a restart: it posts HideHud, activates
// panelObject (its canvas group interactable, blocking and fading in over
// 0.5 s) and adds one decoration (kPanelDecorationPrefab, cached) under each
// anchor. OnTriggered (a DelayedMessageTrigger's message)
// stops the hero's motor when the trigger's collider carries the hero, then
// shows. Close hides with the fade, then posts ShowHud and InfoPanelClosed.
//
// MenuPanel: the same show and hide rules without a hub listener; its close
// button's relay click (ComponentUtil) is ignored until closeDelay (1.5 s)
// after the last show.
//
// SlidePanel: a confirmation panel. Setup (a SlidePanelCallback: message,
// button bits, answer) shows the message, the first button for bit 0 and
// the second for bit 1, the first centred at local x 0 without bit 1. Show
// and Hide fade the group over 0.5 s with raycast blocking; Confirm and
// Cancel answer true and false; the panel never hides itself.
//
// RealtimeTicker: a countdown in the object's text. SetTime enables it only
// for a value above 0; it runs only while seconds is above 0. In real time
// (Time.realtimeSinceStartup) it ends once startTime + seconds is passed,
// sending messageName to messageTarget without a receiver, then disables
// itself; otherwise the whole seconds left (truncated) are shown when they
// change, behind warnPrefix below warnBelow, as format 0 (seconds), 1
// (kTickerClockFormat: hours within the day, minutes, seconds) or 2
// (kTickerDayFormat: days, hours, minutes). With useRealtime false the
// stored seconds count down by each frame's delta time and the ticker ends
// at 0 or below. Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"

namespace QuarnEngine::UI
{
struct Text;
}

extern const char* const kPanelDecorationPrefab;  // "PanelDecoration"
extern const char* const kTickerClockFormat;      // "{0:D2}:{1:D2}:{2:D2}"
extern const char* const kTickerDayFormat;        // "{0}d {1:D2}h {2:D2}m"
inline constexpr float kInfoPanelFadeSeconds = 0.5f;
inline constexpr float kMenuPanelCloseDelay = 1.5f;

struct PausePanel : QuarnEngine::MonoBehaviour
{
    Bool showAtStart;
    QuarnEngine::GameObject* panelObject;
    System::Collections::Generic::List<ManagedObject*>* decorationAnchors;  // Transform
    ManagedString* panelId;
    Bool enabledForLevel;
    Bool listening;

    static void Construct(ManagedObject* self);
    void Start();
    void OnDisable();
    void Show();
    void Hide(Bool fade);
    void Close();
    void OnTriggered(ManagedObject* sender);

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct MenuPanel : QuarnEngine::MonoBehaviour
{
    Bool showAtStart;
    QuarnEngine::Component* closeButton;
    QuarnEngine::GameObject* panelObject;
    float closeDelay;
    System::Collections::Generic::List<ManagedObject*>* decorationAnchors;  // Transform
    Bool closeAllowed;
    Bool enabledForLevel;

    static void Construct(ManagedObject* self);
    void Start();
    void Show();
    void Hide(Bool fade);
    void Close();
    void AllowClose() { closeAllowed = Bool::From(true); }
    void OnTriggered(ManagedObject* sender);
};

// The answer of a confirmation.
struct SlidePanelAnswer : mr::DelegateOf<void, Bool> {};

struct SlidePanelCallback : ManagedObject
{
    int32_t buttons;
    ManagedString* message;
    SlidePanelAnswer* answer;

    static SlidePanelCallback* New(ManagedString* message, int32_t buttons, SlidePanelAnswer* answer);
};

struct SlidePanel : QuarnEngine::MonoBehaviour
{
    QuarnEngine::CanvasGroup* group;
    QuarnEngine::UI::Text* messageText;
    QuarnEngine::Component* confirmButton;
    QuarnEngine::Component* cancelButton;
    SlidePanelCallback* request;

    void Setup(SlidePanelCallback* value);
    void Show();
    void Hide();
    void Confirm();
    void Cancel();
};

struct RealtimeTicker : QuarnEngine::MonoBehaviour
{
    int32_t format;
    float seconds;
    int32_t shownValue;
    float startTime;
    QuarnEngine::GameObject* messageTarget;
    ManagedString* messageName;
    int32_t warnBelow;
    ManagedString* warnPrefix;
    Bool useRealtime;

    static void Construct(ManagedObject* self);
    float GetSeconds() { return seconds; }
    void SetTime(float value);
    void Update();
    void Finish();
    void ShowValue(int32_t value);
    // The text of a value in a format (null for an unknown format).
    static ManagedString* FormatValue(int32_t format, int32_t value);
};

QUARN_DECLARE_MANAGED_TYPE(PausePanel);
QUARN_DECLARE_MANAGED_TYPE(MenuPanel);
QUARN_DECLARE_MANAGED_TYPE(SlidePanelAnswer);
QUARN_DECLARE_MANAGED_TYPE(SlidePanelCallback);
QUARN_DECLARE_MANAGED_TYPE(SlidePanel);
QUARN_DECLARE_MANAGED_TYPE(RealtimeTicker);

void AddInfoPanelClasses(mr::AssemblyBuilder& assembly);
