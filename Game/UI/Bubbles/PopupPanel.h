// PopupPanel: the in-level notice panel, one per level scene (the level
// builder asks for it through the core's UI table: EnsureInstance makes it
// from the prefab "Prefabs/" + kPopupPanelPrefabPath when there is no live
// one; a missing prefab leaves it absent, the cache logging it). A canvas
// group with one line of localized text on a background sized to it.
//
// Hub events (the text key is the event's argument):
//   PopupMessage (the world's "ShowNotice")  the key's text shown (a 0.8 s
//                      fade in, interactive and blocking), fitted 0.1 s
//                      later, hidden 2.0 s later
//   PopupMessageHeld   the same without the timed hide
//   HidePopup          Hide
// Earlier timers are not cancelled by a new message: a held message within
// 2 s of a timed one is hidden by the earlier timer; Hide cancels them.
//
//   Start       a listener of the three events; label font 40; alpha 0,
//               neither interactable nor blocking; on a first visit of the
//               level (showOnFirstVisit set) the scene's text shown for
//               2.0 s (0.5 s fade in, fitted after 0.1 s) with a marker
//               (prefab kPopupMarkerPrefabPath) under each anchor point;
//               the marker hidden; the canvas's world camera the UI camera
//   FitToText   the label's layout refreshed; background (w + 260, its
//               height) and label at (290 - w, 0, 0) for the label width w
//   Hide        neither interactable nor blocking; a 0.5 s fade out when
//               the alpha is above 0.1; the spawned markers destroyed;
//               PopupHidden posted (always); the timed hide cancelled; the
//               marker hidden
//   OnActorFlag (argument)  Hide when the argument is an ActorFlag that is
//               set; anything else does nothing
//
// The panel removes itself from the hub when disabled. Main thread only.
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
struct Image;
struct Text;
}  // namespace UI
}  // namespace QuarnEngine

extern const char* const kPopupPanelPrefabPath;   // "PopupPanel"
extern const char* const kPopupMarkerPrefabPath;  // "GuideMarker"
extern const char* const kPopupFitMethod;         // "FitToText"
extern const char* const kPopupHideMethod;        // "HideDelayed"
inline constexpr int32_t kPopupFontSize = 40;
inline constexpr float kPopupShowSeconds = 0.8f;
inline constexpr float kPopupFirstVisitShowSeconds = 0.5f;
inline constexpr float kPopupHideSeconds = 0.5f;
inline constexpr float kPopupFitDelay = 0.1f;
inline constexpr float kPopupHideDelay = 2.0f;
inline constexpr float kPopupMargin = 260.0f;
inline constexpr float kPopupLabelEdge = 290.0f;

struct PopupPanel : QuarnEngine::MonoBehaviour
{
    QuarnEngine::CanvasGroup* panelGroup;
    QuarnEngine::UI::Image* background;
    QuarnEngine::UI::Text* label;
    QuarnEngine::GameObject* marker;
    QuarnEngine::Component* markerTarget;
    Bool showOnFirstVisit;
    ManagedArrayOf<QuarnEngine::Transform*>* anchorPoints;
    System::Collections::Generic::List<ManagedObject*>* spawnedMarkers;  // GameObject

    // The live instance, or null.
    static PopupPanel* Current();
    static void EnsureInstance();
    void Awake();
    void Start();
    void OnDisable();
    void ShowOnFirstVisit();
    void ShowMessage(ManagedString* key, Bool timed);
    void FitToText();
    void Hide();
    void HideDelayed() { Hide(); }
    void ShowMarker();
    void HideMarker();
    void OnActorFlag(ManagedObject* argument);

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

QUARN_DECLARE_MANAGED_TYPE(PopupPanel);

void AddPopupPanelClasses(mr::AssemblyBuilder& assembly);
