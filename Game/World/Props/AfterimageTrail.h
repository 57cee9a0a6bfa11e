// AfterimageTrail: a level effect that reveals something in three beats when
// its actor flag becomes set. First beat: fader A fades in; after
// `stepDelay` the leader sprite flies from waypoint 0 along the waypoints
// (move tweens at 3 units per second, easing 21), trailed by ten copies of
// itself (the ghosts, alphas 0.99 down to 0.099) that follow its recent
// path; 2 x `stepDelay` later fader B and the fade trigger fade in with the
// reveal sound. While the scene is not ready (a scene change runs) the
// reveal shows the end state at once and a cleared flag hides it at once.
//
// The ghosts are made at start (only with a leader and `trailEnabled`) and
// are active only during a flight. Each step of the leader's tween records
// its position at the front of the history (cut back to 10 entries once it
// holds more than 20), pulls the chain together so that each point is at
// most 0.05 units behind its predecessor, and places ghost j at entry j.
// The step keeps each ghost's transform beside the ghost it was looked up
// from and looks again only when the list holds another ghost there or that
// transform is gone.
//
// Main thread only; the tween engine drives the flight, a coroutine the
// beats; the faders are reached through the visuals' table.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

inline constexpr int32_t kTrailGhostCount = 10;
inline constexpr int32_t kTrailHistoryLimit = 20;
inline constexpr float kTrailChainSpacing = 0.05f;
inline constexpr float kTrailSpeed = 3.0f;
inline constexpr int32_t kTrailEasing = 21;

struct AfterimageTrail : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* faderA;
    QuarnEngine::Component* faderB;
    QuarnEngine::Component* fadeTrigger;
    float stepDelay;
    QuarnEngine::Component* leader;
    ManagedArrayOf<QuarnEngine::Transform*>* waypoints;
    ManagedString* revealSound;
    System::Collections::Generic::List<ManagedObject*>* ghosts;  // GameObject
    System::Collections::Generic::List<QuarnEngine::Vector3>* history;
    Bool trailEnabled;
    // Not serialized: the step's look-ups (GameObject and Transform wrappers;
    // the collector scans them with the rest of the object).
    ManagedObject* ghostLookedUp[kTrailGhostCount];
    QuarnEngine::Transform* ghostTransform[kTrailGhostCount];

    static void Construct(ManagedObject* self);
    void Start();
    // The actor flag's message: a reveal when it is set, a hide when it is
    // cleared; an argument that is no actor flag is ignored.
    void OnActorFlagChanged(ManagedObject* flagSource);
    void HideNow();
    void ShowNow();
    void FadeOutAll();
    void SetGhostsActive(Bool on);
    void CreateGhosts();
    // The three beats, as a coroutine on this component.
    System::Collections::IEnumerator* RevealRoutine();
    // A tween from the waypoint's successor on: nothing past the last.
    void MoveToWaypoint(int32_t index);
    // The tween's completion with the reached index (a boxed number).
    void OnWaypointReached(ManagedObject* index);
    // Each step of the leader's tween.
    void OnLeaderStep();
    // Ghost j's position set (nothing for a destroyed ghost).
    void PlaceGhost(int32_t j, QuarnEngine::Vector3 position);
    int32_t WaypointCount();
};

QUARN_DECLARE_MANAGED_TYPE(AfterimageTrail);

void AddAfterimageTrailClasses(mr::AssemblyBuilder& assembly);
