// ColliderSwitchObject: a one-way carrier of the hero (a platform, a lift, a
// boat of a level). When the hero's trigger collider enters the carrier's
// box trigger while the carrier is active, the hero loses the player's
// control, becomes a child of the carrier, and a move tween (1.2 units a
// second, easing 14) takes the carrier to its destination; on arrival the
// hero is handed back with control and the carrier is settled for good.
// Three rides: to `destination` (the hero first walks to the carrier and
// turns right), to `altDestination`, or a short one by `offsetX`. A ride to
// `destination` that ends within 0.1 of it raises onFinished (false) and
// keeps the hero parented without control (a later part of the level lets
// it go); every other ride ends in onFinished (true).
//
// At start the carrier stands at its used place (shifted by offsetX,
// settled, its blocker off) unless the hero came into the level from
// `fromLevelId`; an actor flag beside it switches it on and off; 0.5 s after
// start it posts PointOutTransform for the HUD. Once settled, MoveTo does
// nothing. Without a hero in the level the carrier still moves and sounds.
// Disabled or destroyed while the hero rides on it, it hands the hero back
// to its former parent with control (CarriedHero.h). Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct BoxCollider2D;
struct Collider2D;
}

extern const char* const kHeroCarrierSfxMove;  // "CarrierMove"

inline constexpr float kHeroCarrierSpeed = 1.2f;
inline constexpr int32_t kHeroCarrierEasing = 14;
inline constexpr float kHeroCarrierPointOutDelay = 0.5f;
// Closer than this to `destination` at the end of a ride: no release.
inline constexpr float kHeroCarrierArrivalReach = 0.1f;

// onFinished's handlers: true when the ride released the hero.
struct RideFinishedHandler : mr::DelegateOf<void, Bool> {};

struct ColliderSwitchObject : QuarnEngine::MonoBehaviour
{
    Bool active;
    int32_t fromLevelId;
    RideFinishedHandler* onFinished;
    float offsetX;
    QuarnEngine::Transform* destination;
    QuarnEngine::Transform* altDestination;
    QuarnEngine::BoxCollider2D* entryCollider;
    QuarnEngine::Behaviour* rideCollider;
    QuarnEngine::Behaviour* blocker;
    Bool settled;
    QuarnEngine::Transform* heroParent;

    // active set.
    static void Construct(ManagedObject* self);
    void Awake();
    void Start();
    void OnDisable();
    void OnTriggerEnter2D(QuarnEngine::Collider2D* collider);

    void add_onFinished(RideFinishedHandler* handler);
    void remove_onFinished(RideFinishedHandler* handler);
    // Posts PointOutTransform with the carrier's transform (invoked by name
    // 0.5 s after start).
    void PointOut();
    // The actor flag's message: its state becomes `active` and the entry
    // collider's; another argument is ignored.
    void OnActorFlagChanged(ManagedObject* flag);
    void PlaceUsed();
    void RideToDestination();
    void RideToAlternative();
    void RideShort();
    void MoveTo(float x, float y, float z);
    // The ride tween's completion (the world's TweenDoneMessage).
    void OnMoveDone();
};

QUARN_DECLARE_MANAGED_TYPE(RideFinishedHandler);
QUARN_DECLARE_MANAGED_TYPE(ColliderSwitchObject);

void AddColliderSwitchObjectClasses(mr::AssemblyBuilder& assembly);
