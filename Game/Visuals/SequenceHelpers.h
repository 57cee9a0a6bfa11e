// What the level-script components of the visuals (LevelSequences.h,
// LevelStateVisuals.h, EndingScripts.h) share beside the reactions'
// helpers (ReactionSupport.h): their calls into the gameplay world, the
// volume sliders' access, the event data's integer, waits, achievements and
// the level's hero.
//
// The gameplay world sits above the visuals, so its pieces are reached
// through an installable table (the world installs it with its services).
// While the table or an entry is missing the call answers "none": an
// operation does nothing, a query answers null, false or 0, and the caller
// takes its none-path. The world's objects cross as managed references.
//
// The UI slider (the UI controls' value property) is reached the same way:
// with no access installed a slider reads as absent and takes nothing.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

struct GameEvent;
namespace System::Collections
{
struct IEnumerator;
}

struct SequenceWorldServices
{
    // --- The hero (a Hero component) ---
    // Its motor handed the world point as its walk target (Hero::MoveTo).
    void (*heroMoveTo)(ManagedObject* hero, float x, float y);
    // Its scripted walk to the point, control left as it is (Hero::WalkTo).
    void (*heroWalkTo)(ManagedObject* hero, float x, float y);
    // The operated piece moves its linked parts (Hero::OperatePiece); the
    // operated piece's links reset (InteractivePiece::ResetLinks).
    void (*heroOperatePiece)(ManagedObject* hero);
    void (*heroResetPieceLinks)(ManagedObject* hero);
    // The hero's colour on both forms (Hero::SetTint).
    void (*heroSetTint)(ManagedObject* hero, float r, float g, float b, float a);
    // --- The running level ---
    // The first registered level item with the id, or null; an item marked
    // shown or not (its shown flag, and with tell its object told).
    ManagedObject* (*findRegisteredItem)(int32_t id);
    void (*markItemShown)(ManagedObject* item, bool shown, bool tell);
    // The map-gate portal on the item's object opened or closed; nothing
    // when it has none.
    void (*setItemPortalOpen)(ManagedObject* item, bool open);
    // A level object (world touch controller) deactivated as a world piece.
    void (*deactivateWorldPiece)(ManagedObject* levelObject);
    // Whether the level controller holds an active touch target; the shared
    // release flag set and that target released.
    bool (*hasActiveTouchTarget)();
    void (*releaseActiveTouchTarget)();
    // --- Gates and pieces ---
    // A gate's own number (-1 when the object is no gate); its state set
    // (MapGate::SetState); the first gate of the level with the number
    // entered (MapGate::Enter).
    int32_t (*gateNumber)(ManagedObject* gate);
    void (*setGateState)(ManagedObject* gate, int32_t state);
    void (*enterGate)(int32_t gateNumber);
    // SlidingDoorPair::SetOnTop and SlidingDoorPair::PassRoutine (the
    // routine object; null when the object is no door pair).
    void (*setDoorPairOnTop)(ManagedObject* doorPair, bool onTop);
    System::Collections::IEnumerator* (*doorPairPassRoutine)(ManagedObject* doorPair, int32_t value);
    // HeroMimic::Reveal.
    void (*revealMimic)(ManagedObject* mimic);
    // CircleSensorObjectTimed::Activate.
    void (*activateSensor)(ManagedObject* sensor);
    // ShowHidePair::SetShown.
    void (*setPairShown)(ManagedObject* pair, bool shown);
    // HintZone::Show.
    void (*showHintZone)(ManagedObject* zone);
    // RequirementShowObject::SetShown.
    void (*setRequirementShown)(ManagedObject* showObject, bool shown);
    // --- Story pieces ---
    // StoryPiece::ShowEntry; the entry a story piece shows (0 when the
    // object is no story piece or shows none).
    void (*storyShowEntry)(ManagedObject* piece, int32_t entry);
    int32_t (*storyShownEntry)(ManagedObject* piece);
    // --- The camera-bounds trigger ---
    // The trigger on the object (null: the first one of the scene), or null.
    ManagedObject* (*cameraTriggerOn)(QuarnEngine::GameObject* object);
    // MoveMainCameraTo (x, y) over 2 s; ResumeRigs; PauseRigs; ResetMainCamera
    // and ResetBackCamera; the pan to (x, y) over the seconds with the easing.
    void (*cameraTriggerFocusOn)(ManagedObject* trigger, float x, float y);
    void (*cameraTriggerRelease)(ManagedObject* trigger);
    void (*cameraTriggerHold)(ManagedObject* trigger);
    void (*cameraTriggerCentre)(ManagedObject* trigger);
    void (*cameraTriggerPanTo)(ManagedObject* trigger, float x, float y, float seconds, int32_t easing);
    // --- The collider-switch object ---
    // Its callback slot set to the bridge's Begin (a HeroAnimatorBridge,
    // EndingScripts.h), and its end-of-scene operation.
    void (*colliderSwitchSetSlot)(ManagedObject* object, ManagedObject* bridge);
    void (*colliderSwitchEndScene)(ManagedObject* object);
};

// Null removes the table; it is not copied.
void SetSequenceWorldServices(const SequenceWorldServices* services);
const SequenceWorldServices* GetSequenceWorldServices();

// The UI slider's value property.
struct VolumeSliderAccess
{
    // False when the component is no live slider (nothing read).
    bool (*getValue)(QuarnEngine::Component* slider, float* value);
    void (*setValue)(QuarnEngine::Component* slider, float value);
};
void SetVolumeSliderAccess(const VolumeSliderAccess* access);
const VolumeSliderAccess* GetVolumeSliderAccess();

namespace sequences
{
// An event's data as an integer by the rules of the platform's
// Convert.ToInt32: null 0, integers as they are, booleans 0 or 1, floats
// rounded to even, decimal text. False, with nothing raised, for data that
// does not convert (text that is no number, values outside the int32
// range, NaN, any other object).
bool EventDataInt(ManagedObject* data, int32_t* value);
// A coroutine wait of the seconds (scaled time).
ManagedObject* Wait(float seconds);
// The achievement reported with progress 100 through the world's table.
void ReportAchievement(const char* id);
// The level's hero (a Hero component), or null.
ManagedObject* Hero();
}  // namespace sequences

namespace mr
{
class AssemblyBuilder;
}
// Adds the level-script classes (LevelStateVisuals.h, LevelSequences.h,
// EndingScripts.h) to "Game.dll" (RegisterGameVisuals adds it).
void AddLevelScriptClasses(mr::AssemblyBuilder& assembly);
