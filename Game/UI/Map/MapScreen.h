// The world-map screen, its level buttons and the level info panel.
//
// The map holds nine pages side by side, page p (0-based, level p + 1) at
// map x = -p; MapPanZoom pans it and rests on whole pages. MapScreen is the
// overlay over it: arrows, one marker per page with an indicator on the
// current one and a container of nine LevelButtons, made on the first Open.
// u is the save's group count (SaveManager::GroupCount), b = max(u, 1):
// pages and buttons beyond b are grey and disabled unless the developer
// switch (shown only in developer mode) unlocks them all.
//
// MapScreen: Start registers with the hub, hides the screen (unless it was
// opened before its start, as a menu starting first may do) and refreshes
// the pages; RefreshPages colours markers white (enabled) or grey and sets
// the map's pan limit (pageCount) to 8 or b - 1 pages on x; UpdateArrows
// dims an arrow at the end of the range; MoveIndicator moves the indicator
// onto a marker more than 1 unit away and fades it in over 0.4 s; Open opens
// on page max(current group, 1) (startPage (1 - n, 0), JumpToStartPage);
// Close posts MapClosed at once and deactivates the screen after its 0.3 s
// fade. The hub's MapMoving and MapSettled fade the page controls out and
// in over 0.2 s (settled also updates the arrows and the indicator).
//
// LevelButton: locked when b is below its number; an unlocked one shows
// "value/total" (the group's best and the group table's total); a number
// the group table does not know disables the button with one error naming
// the level. Its thumbnail is the sprite resource kLevelThumbnailPrefix +
// number + kLevelThumbnailSuffix, none when missing. A locked click does
// nothing; otherwise the UI sound plays and LevelButtonPressed is posted
// with the button as data.
//
// LevelInfoPanel: title and body from the keys kLevelTitleKeyPrefix and
// kLevelBodyKeyPrefix + the target level's group; Play resets the progress
// from that group and enters the target level.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"

struct MapPanZoom;

namespace QuarnEngine::UI
{
struct CanvasGraphic;
struct Image;
struct Text;
struct Toggle;
}  // namespace QuarnEngine::UI

extern const char* const kLevelCountSeparator;   // "/"
extern const char* const kLevelNumberPrefix;     // "Level "
extern const char* const kLevelThumbnailPrefix;  // "Thumbnails/Level"
extern const char* const kLevelThumbnailSuffix;  // ""
extern const char* const kLevelTitleKeyPrefix;   // "LevelTitle"
extern const char* const kLevelBodyKeyPrefix;    // "LevelText"
extern const char* const kLevelStartSound;       // "LevelStart"
// Logged once per button whose level the group table does not know
// (the level number appended).
extern const char* const kLevelMissingEntryText;  // "LevelButton: no group entry for level "

inline constexpr int32_t kMapLevelCount = 9;
inline constexpr float kMapFadeSeconds = 0.3f;
inline constexpr float kMapControlsFadeSeconds = 0.2f;
inline constexpr float kMapIndicatorFadeSeconds = 0.4f;
inline constexpr float kLevelInfoFadeSeconds = 1.0f;

// The save's unlocked count (u) and b = max(u, 1).
int32_t MapUnlockedCount();
int32_t MapOpenCount();

struct LevelButton : QuarnEngine::MonoBehaviour
{
    QuarnEngine::UI::Text* numberText;
    QuarnEngine::UI::Text* infoText;
    QuarnEngine::Behaviour* buttonBehaviour;
    QuarnEngine::UI::Image* thumbnail;
    QuarnEngine::Component* unlockedObject;
    QuarnEngine::Component* lockedObject;
    int32_t levelNumber;
    Bool locked;
    // The group table had no entry for the level at the last refresh.
    Bool missingEntry;

    void SetLevel(int32_t number) { levelNumber = number; }
    void SetLocked(Bool value) { locked = value; }
    int32_t GetLevelNumber() { return levelNumber; }
    Bool IsLocked() { return locked; }
    void Refresh();
    void RefreshLock();
    void OnClick();
};

struct MapScreen : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* buttonContainer;
    QuarnEngine::GameObject* levelButtonPrefab;
    QuarnEngine::CanvasGroup* pageControls;
    QuarnEngine::CanvasGroup* mapGroup;
    QuarnEngine::UI::CanvasGraphic* previousArrow;
    QuarnEngine::UI::CanvasGraphic* nextArrow;
    MapPanZoom* panZoom;
    System::Collections::Generic::List<ManagedObject*>* pageMarkers;  // CanvasGraphic
    System::Collections::Generic::List<ManagedObject*>* levelButtons;  // LevelButton
    QuarnEngine::UI::Toggle* showAllToggle;
    QuarnEngine::UI::CanvasGraphic* pageIndicator;
    Bool listening;
    // Open ran: a start that comes later leaves the screen shown.
    Bool opened;

    static void Construct(ManagedObject* self);
    void Start();
    void OnDestroy();

    void RefreshPages(Bool showAll);
    void UpdateArrows(int32_t page);
    void MoveIndicator(int32_t page);
    void Open();
    void Close();
    void CreateLevelButtons();
    void SetMapInput(Bool on);
    void GoToPage(int32_t page);
    void NextPage();
    void PreviousPage();
    void OnShowAllToggle();
    // The page under the map's target (0-based).
    int32_t CurrentPage();
    void Deactivate();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct LevelInfoPanel : QuarnEngine::MonoBehaviour
{
    QuarnEngine::CanvasGroup* panelGroup;
    QuarnEngine::UI::Text* titleText;
    QuarnEngine::UI::Text* bodyText;

    void Start();
    void Play();
};

QUARN_DECLARE_MANAGED_TYPE(LevelButton);
QUARN_DECLARE_MANAGED_TYPE(MapScreen);
QUARN_DECLARE_MANAGED_TYPE(LevelInfoPanel);

void AddMapScreenClasses(mr::AssemblyBuilder& assembly);
