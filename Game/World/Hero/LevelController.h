// LevelController: the one object that knows the running level. It keeps
// the hero, the registered level objects (world touch controllers), the
// registered level items and the level's gates; counts the required and
// bonus objects and how many of them are solved; decides the level's first
// completion; commits progress to the level state; and offers the
// level-wide switches (touch of all objects, touchability under blocking
// colliders, hint highlighting, the hero's control).
//
// A plain class made on first use, registered with the event hub then and
// never removed; a new level resets it. The hero, the level objects and the
// items are reached through the gameplay world's table (GameServices.h);
// the level's sounds and the scene's readiness through the hooks below.
// An object destroyed while registered stays in its list and is skipped by
// every walk. Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

struct TouchTarget;

// The sounds of solved objects, the error texts of wrong event data and
// the notice keys the controller posts.
extern const char* const kLevelSfxObjectSolved;       // "ObjectSolved"
extern const char* const kLevelSfxBonusSolved;        // "BonusSolved"
extern const char* const kLevelMsgSolvedNotObject;    // "LevelController: the solved object is not a level object"
extern const char* const kLevelMsgUnsolvedNotObject;  // "LevelController: the unsolved object is not a level object"
extern const char* const kLevelNoticeLinkBlocked;     // "notice_link_blocked"
extern const char* const kLevelNoticeKindOne;         // "notice_kind_one"
extern const char* const kLevelNoticeKindOther;       // "notice_kind_other"

// The level's feedback from the areas that own it: the game's sound player
// plays a sound of its table by name (once or not), and the game's scene
// flow tells whether the scene is ready (false during a scene change); the
// sound player also plays a sound on a game object's own audio source and
// stops what that source plays (the hero's sounds). Without a hook no sound
// plays and the scene counts as ready (the flow's flag is true outside
// scene changes). The table is not copied.
struct LevelFeedbackHooks
{
    void (*playSound)(ManagedString* name, bool once);
    bool (*isSceneReady)();
    void (*playSoundOn)(QuarnEngine::GameObject* target, ManagedString* name);
    void (*stopSoundsOn)(QuarnEngine::GameObject* target);
};
void SetLevelFeedbackHooks(const LevelFeedbackHooks* hooks);
const LevelFeedbackHooks* GetLevelFeedbackHooks();

struct LevelController : ManagedObject
{
    int32_t requiredCount;
    int32_t requiredSolved;
    int32_t bonusSolved;  // never below 0
    int32_t bonusCount;
    Bool levelCompleted;
    Bool bonusAboveTwo;
    Bool progressDirty;
    System::Collections::Generic::List<ManagedObject*>* levelObjects;     // WorldTouchController
    System::Collections::Generic::List<ManagedObject*>* registeredItems;  // RegisteredItem
    ManagedObject* hero;                                                  // Hero
    Bool objectsHighlighted;
    TouchTarget* pressedTarget;
    ManagedObject* selectedHeroPiece;                                     // InteractivePiece
    System::Collections::Generic::List<ManagedObject*>* gates;            // MapGate

    // Made on first call (lists empty, counters 0) and added to the hub.
    static LevelController* Instance();
    void RegisterWithHub();

    // Reset, then the touch targets' input on. The level builder calls it
    // before it builds a level.
    void BeginLevel();
    // Clears the counters, the completion and bonus flags and the three
    // lists; the dirty flag, the hero, the pressed target, the highlight
    // state and the selected piece stay.
    void Reset();
    void ClearLevelObjects();
    void ClearRegisteredItems();
    void ClearGates();

    void RegisterLevelObject(ManagedObject* levelObject);
    // 1 + the largest id among the registered objects (1 when none).
    int32_t NextObjectId();
    void RegisterItem(ManagedObject* item);
    void RegisterGate(ManagedObject* gate);
    void SetHero(ManagedObject* value) { hero = value; }
    ManagedObject* GetHero() { return hero; }

    // The lists themselves (callers iterate, they do not copy).
    System::Collections::Generic::List<ManagedObject*>* GetLevelObjects() { return levelObjects; }
    System::Collections::Generic::List<ManagedObject*>* GetRegisteredItems() { return registeredItems; }
    System::Collections::Generic::List<ManagedObject*>* GetGates() { return gates; }
    // The first registered object or item with the id; null when none.
    ManagedObject* FindLevelObject(int32_t id);
    ManagedObject* FindRegisteredItem(int32_t id);
    Bool IsLevelCompleted() { return levelCompleted; }
    int32_t GetBonusSolved() { return bonusSolved; }
    int32_t GetBonusCount() { return bonusCount; }

    // The hero's control and pointer input (the motor stopped when the
    // pointer input goes off).
    void SetHeroControl(Bool control, Bool pointerInput);
    // 100: every object's touch on; an id: that id's objects' touch on;
    // -1: every object's touch off and its collider back on. Others untouched.
    void SetObjectsTouchEnabled(int32_t id);
    // Each object untouchable when a collider of the mask overlaps its
    // position and the level reaches its block level, or when a collider on
    // the second blocking layer overlaps it; touchable otherwise.
    void RefreshTouchable(int32_t layerMask, int32_t level);
    void RefreshTouchableA(int32_t level);
    void RefreshTouchableB(int32_t level);
    void SetObjectsHighlighted(Bool on);
    void ShowBlockedNotice();
    void ShowKindNotice(int32_t kind);

    // The hub listener: GateEntered, ObjectSolved, ObjectUnsolved,
    // SequenceFinished, ExitToMainScene.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
    // Only when progress changed since the last commit: the first
    // completion's event, the level state stored, LevelStateSaved,
    // ProgressCommitted.
    void CommitProgress();

    void OnObjectSolved(ManagedObject* data);
    void OnObjectUnsolved(ManagedObject* data);
    void OnLevelExit();
};

QUARN_DECLARE_MANAGED_TYPE(LevelController);

// Whether a managed reference is set and, when it is an engine object, not
// destroyed.
bool LevelObjectAlive(ManagedObject* object);
// The hub's text of a world event type key (Game/World/WorldNames.h).
ManagedString* WorldEventType(const char* key);

void AddLevelControllerClasses(mr::AssemblyBuilder& assembly);
