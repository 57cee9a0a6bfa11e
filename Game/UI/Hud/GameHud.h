// GameHud: the in-level screen. Two hold-action buttons whose presses and
// releases become the hero's action events on the hub, a menu (level
// number, collected count, quit, quit to the map, restart), the switch of
// the HUD preference (Preferences::GetHudToggle), a pointing marker that
// level scripts aim at a control, and the collected panel that celebrates a
// collected item. It listens on the hub for the 17 events below; their data
// is read with the interface's integer rule (uievent::ConvertToInt, null 0).
//
//   CollectedCountChanged  ShowCollected (count, the game's total, the
//                          sender is the level state's "increased" text)
//   PointAtActionA         0: button A interactable, the marker on it;
//                          other values: the marker hidden
//   PointAtActionB         button B interactable, action B on, marker on it
//   PointAtFeatureToggle   marker on featureObject, the preference on
//   PointAtExtraTarget     marker on pointTargetExtra
//   HidePointer            the marker hidden
//   SetActionAEnabled/B    button and action on for non-zero, off for 0
//   SetActionAVisible      button A's object active for non-zero
//   HideHud / ShowHud      HideHud / ShowHud below
//   SetHudInteractive      hudGroup interactable and blocking for non-zero
//   SecondaryPointerDown   PressActionA; SecondaryPointerUp: ReleaseActionA
//                          without a record
//   KeyDown                only while hudGroup blocks raycasts: 102 the
//                          level highlight on, 119 PressActionB
//   KeyUp                  27 the menu closed (0.3 s) when open, else
//                          opened; 32 ActionAReleasedAway then
//                          ActionBReleasedAway; 102 the highlight off, then
//                          HighlightEnded; 119 ReleaseActionB without record
//
// A release posts the "away" event when the pointer's world point (through
// the main camera) is 1.0 world units or more from the button's world
// position, else the plain release; a disabled action posts nothing.
//
// Start: menuGroup alpha 1, inactive, blocking; menuOpener's relay click
// opens the menu; the count row laid out at 100 pixels per unit. Enable:
// hub listener added, menuGroup stops blocking and blocks again 0.2 s later,
// startHiddenA/B deactivated, the level number shown, the buttons' relays
// bound (press and release with the pointer record), button B and action B
// on exactly when the level's info entry has secondAction, the collected
// panel hidden, the preference's switch refreshed, the developer panel
// shown while DeveloperMode is set.
//
// HideHud: outside a ready scene (GameFlow::IsFirstScene false) hudGroup
// alpha 0 at once; in one, a 0.5 s fade-out from an alpha above 0.9; always
// raycasts off. ShowHud: a 0.5 s fade-in from an alpha below 0.1; raycasts
// on. A HUD fade of its own still running is stopped by the opposite call,
// which then fades from its end (so a quick hide and show never leaves the
// HUD faded out).
//
// ShowCollected stops only its own sequence (and that sequence's fades):
// 1 s fade in, particles when the count grew, the panel's effect, the count
// label scaled to 1.1 over 0.6 s, 0.3 s, back to 1 over 2 s, 2 s, a 1 s fade
// out. The marker prefab (kHudMarkerPrefabPath) is made once and reused; it
// points at the target's child kHudMarkerAnchorName (the target itself
// without one). OpenGameUrl opens only an https address (the game's link
// address, a build setting). CompleteAllPieces and the developer panel act
// only while DeveloperMode is set; nothing in the game sets it.
// Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"

namespace QuarnEngine
{
namespace UI
{
struct CanvasGraphic;
struct EventRecordBase;
struct Selectable;
struct Text;
}  // namespace UI
}  // namespace QuarnEngine
struct EffectActivator;

extern const char* const kHudMarkerPrefabPath;   // "HudPointer"
extern const char* const kHudMarkerAnchorName;   // "PointAnchor"
extern const char* const kHudPiecePrefabPath;    // "HudPiece"
extern const char* const kHudMenuSceneName;      // "LevelMenu"
extern const char* const kHudCountFormat;        // "{0}/{1}"
extern const char* const kHudCollectedSuffix;    // " found"
extern const char* const kHudTotalPrefix;        // "of "
// The count text's colour once everything of the group is collected.
inline constexpr float kHudCompleteColour[4] = {0.992f, 0.953f, 0.667f, 1.0f};
inline constexpr float kHudAwayDistance = 1.0f;
inline constexpr float kHudFadeSeconds = 0.5f;
inline constexpr float kHudMenuFadeSeconds = 0.3f;
inline constexpr float kHudMenuBlockDelay = 0.2f;
inline constexpr float kHudQuitFadeOut = 0.6f;
inline constexpr float kHudQuitFadeIn = 1.2f;

struct GameHud : QuarnEngine::MonoBehaviour
{
    QuarnEngine::CanvasGroup* menuGroup;
    QuarnEngine::Component* menuOpener;
    QuarnEngine::UI::Selectable* actionButtonA;
    QuarnEngine::Component* startHiddenA;
    QuarnEngine::Component* startHiddenB;
    QuarnEngine::Component* pointTargetExtra;
    QuarnEngine::GameObject* featureObject;
    QuarnEngine::Component* featureOffMark;
    QuarnEngine::UI::CanvasGraphic* featureIcon;
    QuarnEngine::UI::Text* levelNumberText;
    QuarnEngine::UI::Text* collectCountText;
    QuarnEngine::UI::CanvasGraphic* countRowMiddle;
    QuarnEngine::UI::CanvasGraphic* countRowLeft;
    QuarnEngine::UI::Selectable* actionButtonB;
    QuarnEngine::Component* developerPanel;
    int32_t slotCount;
    System::Collections::Generic::List<ManagedObject*>* slotEffects;  // EffectActivator
    QuarnEngine::CanvasGroup* collectGroup;
    EffectActivator* collectPanel;
    QuarnEngine::UI::Text* collectCountLabel;
    QuarnEngine::UI::Text* collectTotalLabel;
    Bool actionAEnabled;
    Bool actionBEnabled;
    QuarnEngine::CanvasGroup* hudGroup;
    QuarnEngine::GameObject* pointerMarker;
    Bool captureOnMenu;
    // Not in the inspector: the running collected sequence and its fade,
    // and the HUD's own fade with its direction and end time.
    QuarnEngine::Coroutine* collectRoutine;
    QuarnEngine::Coroutine* collectFade;
    QuarnEngine::Coroutine* hudFade;
    Bool hudFadeShows;
    float hudFadeEnds;

    static void Construct(ManagedObject* self);
    // The game-wide developer flag (false at start; nothing sets it).
    static Bool GetDeveloperMode();
    static void SetDeveloperMode(Bool value);

    void Start();
    void OnEnable();
    void OnDisable();
    // The enable step's delayed part: menuGroup blocks raycasts again.
    void BlockMenuAgain();

    void PressActionA();
    void ReleaseActionA(QuarnEngine::UI::EventRecordBase* record);
    void PressActionB();
    void ReleaseActionB(QuarnEngine::UI::EventRecordBase* record);
    Bool IsReleasedAway(QuarnEngine::UI::EventRecordBase* record, QuarnEngine::Transform* target);

    void OpenMenu();
    void CloseMenu();
    // The fourth menu action: CloseMenu, then the world canvas panel.
    void CloseMenuAndShowPanel();
    void QuitToMenu();
    void QuitToMap();
    void RestartLevel();
    void ToggleFeature();
    void RefreshFeature();
    void OpenGameUrl();
    void HidePointer();
    void HideDeveloperPanel();
    void HideHudNow();
    void HideHud();
    void ShowHud();
    void RefreshCollectCount();
    void ShowCollected(int32_t count, int32_t total, Bool grew);
    void ShowSlots(int32_t filled, int32_t visible);
    void CompleteAllPieces();
    void PointAt(QuarnEngine::Component* target);
    void PointAtObject(QuarnEngine::GameObject* target);

    // The collected sequence's steps (its coroutine calls them).
    void CollectShowPanel(Bool grew);
    void CollectScaleBack();
    void CollectFadeOut();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

QUARN_DECLARE_MANAGED_TYPE(GameHud);

void AddGameHudClasses(mr::AssemblyBuilder& assembly);
