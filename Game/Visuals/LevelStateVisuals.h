// Small scene components that connect game state to what the player sees.
//
// EventSwitch relays two hub events to the in-level HUD: a story's end
// becomes its first output, the HUD's own action event its second.
//
// LevelStateVisual shows the level's first collected item: when the level
// records are updated and the current level's record holds item 1 while
// level object 1 is active, the object goes (as a world piece, while the
// scene is settled) and the animator plays its state, animated while the
// scene is settled and shown finished, with the gate-unlock event, while a
// scene change runs. Its show-hide pair is shown again when it hides.
//
// ShowBySaveFlag (the closing result screen) shows object A when every
// item was collected, else object C, each time it is enabled, and reports
// the matching achievement; its two events load the menu scene and show
// animator B's object.
//
// AmbientSoundStarter holds the settings panel's volume sliders (five times
// the stored volume): a slider change beyond the approximate-equality
// tolerance stores the new volume once and applies it; the sound slider
// plays the interface sound while the scene is settled.
//
// The world's pieces are reached through the sequences' table and the
// sliders through their access (SequenceHelpers.h). Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

extern const char* const kSwitchStoryInput;       // "StoryEnded"
extern const char* const kSwitchHudInput;         // "HudButtonUsed"
extern const char* const kSwitchStoryOutput;      // "HudStoryEnded"
extern const char* const kSwitchHudOutput;        // "HudActionRelayed"
extern const char* const kRecordsUpdatedEvent;    // "LevelStateSaved"
extern const char* const kPairHiddenEvent;        // "PairClosed"
extern const char* const kStateVisualState;       // "ItemShown"
extern const char* const kStateVisualSound;       // "ItemShown"
extern const char* const kResultMenuEvent;        // "ResultMenu"
extern const char* const kResultExtraEvent;       // "ResultExtra"
extern const char* const kResultMenuScene;        // "Menu"
extern const char* const kResultExtraState;       // "Extra"
extern const char* const kResultAllAchievement;   // "result_all_items"
extern const char* const kResultSomeAchievement;  // "result_journey_done"

// A slider's value is this many times the stored volume.
inline constexpr float kVolumeSliderScale = 5.0f;

struct EventSwitch : QuarnEngine::MonoBehaviour
{
    void OnEnable();
    void OnDisable();
    static void HandleEvent(ManagedObject* self, GameEvent* event);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
};

struct LevelStateVisual : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Animator* animator;
    QuarnEngine::Component* pair;  // ShowHidePair

    void Awake();
    void OnEnable();
    void OnDisable();
    void OnRecordsUpdated();
    void Apply(Bool animate);
    void ShowPair();
    static void HandleEvent(ManagedObject* self, GameEvent* event);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
};

struct ShowBySaveFlag : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* objectA;
    QuarnEngine::Animator* animatorB;
    QuarnEngine::GameObject* objectC;

    void OnEnable();
    void OnDisable();
    static void HandleEvent(ManagedObject* self, GameEvent* event);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
};

struct EmptyBehaviourA : QuarnEngine::MonoBehaviour
{
    void Start();
    void Update();
};

struct QuitHelper : ManagedObject
{
    static void Quit();
};

struct AmbientSoundStarter : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* musicSlider;
    QuarnEngine::Component* soundSlider;

    void Start();
    void OnMusicChanged();
    void OnSoundChanged();
};

QUARN_DECLARE_MANAGED_TYPE(EventSwitch);
QUARN_DECLARE_MANAGED_TYPE(LevelStateVisual);
QUARN_DECLARE_MANAGED_TYPE(ShowBySaveFlag);
QUARN_DECLARE_MANAGED_TYPE(EmptyBehaviourA);
QUARN_DECLARE_MANAGED_TYPE(QuitHelper);
QUARN_DECLARE_MANAGED_TYPE(AmbientSoundStarter);

void AddLevelStateVisualClasses(mr::AssemblyBuilder& assembly);
