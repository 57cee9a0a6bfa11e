// LevelScroller and HudMarker: two small hub-driven components that move or
// scale their own object.
//
// LevelScroller raises part of the level scene by riseDistance (local y)
// when the level is solved, carrying its riders along, over a time set by
// the current level's group (LevelStateManager::GetCurrentMusicGroup): 4.5 s
// below group 4, 3.5 s for groups 4-6, 3.0 s from group 7; a dip recovers in
// 2.0 s. Moves are relative local move tweens of easing 21. A level whose
// record (levelId above 0) is solved starts raised (snapped). While a move
// runs, world touches are refused (IsMoving, the interface table's
// levelScrolling). One scroller is current at a time: the last started;
// destroying any scroller clears it.
//
//   ScrollerSnapToEnd     raised, then SnapToEnd: tweens in its tree
//                         stopped, the touch layer's colliders off, local
//                         position rest + rise, riders raised by the rise,
//                         ScrollerSnapped (the scroller) posted at the end
//                         of the frame
//   LevelCompleted        ignored while raised; else colliders off, the rise,
//                         the scroller's sound
//   ScrollerAddRider/     a Transform added to or removed from the riders
//   ScrollerRemoveRider   (other data raises InvalidCastException; a null or
//                         destroyed one is ignored)
//   ScrollerDip           a boxed float d: down by d at once, back up by d
//                         over 2.0 s (riders only tweened up, no drop)
//
// Posted: ScrollerMoveStarted (the scroller) when a move begins;
// ScrollerRaised when a rise ends, ScrollerDipEnded when a dip recovery ends.
//
// HudMarker grows its object from restScale to peakScale per cent 0.5 s
// after MarkerPulseOn (StartPulse) and back on MarkerPulseOff (StopPulse,
// which also cancels a pending pulse), approaching its target every frame
// by rate x frame time (growSpeed up, shrinkSpeed down), snapping to it once
// less than 1e-4 away or once a step no longer changes the value (near 100
// a float's step is about 8e-6, so a slow shrink would otherwise stop short
// of the target and never end). Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

inline constexpr float kScrollerRiseSlow = 4.5f;   // group below 4
inline constexpr float kScrollerRiseMiddle = 3.5f; // groups 4 to 6
inline constexpr float kScrollerRiseFast = 3.0f;   // group 7 and above
inline constexpr float kScrollerDipSeconds = 2.0f;
inline constexpr int32_t kScrollerEasing = 21;

struct LevelScroller : QuarnEngine::MonoBehaviour
{
    float riseDistance;
    int32_t levelId;
    System::Collections::Generic::List<ManagedObject*>* riders; // Transform
    Bool rising;
    float moveTime;
    QuarnEngine::Vector3 restPosition;
    Bool raised;
    Bool moving;

    static LevelScroller* GetInstance();
    static Bool IsMoving();

    void Start();
    void OnDestroy();
    Bool IsRaised() { return raised; }
    void SetRaised(Bool value);
    float GetMoveTime() { return moveTime; }
    void ApplyEntryState(Bool arrived);
    void RecordRestPosition();
    void SnapToEnd();
    void Move(Bool isRise, float amount);
    void OnMoveComplete();
    // The start message of its moves; nothing to do.
    void OnScrollerMoveStart() {}

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

inline constexpr float kMarkerPulseDelay = 0.5f;
// The marker stops approaching once this close to its target.
inline constexpr float kMarkerSnapDistance = 1e-4f;

struct HudMarker : QuarnEngine::MonoBehaviour
{
    float peakScale;
    float restScale;
    float growSpeed;
    float shrinkSpeed;
    float targetScale;
    float currentScale;
    QuarnEngine::Coroutine* pulseRoutine;

    static void Construct(ManagedObject* self);
    void OnEnable();
    void OnDisable();
    void Update();
    void StartPulse();
    void StopPulse();
    void BeginPeak();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

QUARN_DECLARE_MANAGED_TYPE(LevelScroller);
QUARN_DECLARE_MANAGED_TYPE(HudMarker);

void AddLevelScrollerClasses(mr::AssemblyBuilder& assembly);
