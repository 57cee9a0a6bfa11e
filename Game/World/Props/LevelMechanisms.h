// Level mechanisms: level furniture that holds the level objects of one
// group and moves them, switched by the numbered channel events ChannelOn
// and ChannelOff (posted by tag trigger zones and solved level objects) or
// switched on once at start (autoActivate, which then never listens).
//
// LevelMechanism, the base, takes at start the registered level objects
// whose group number is groupId (unless scene data filled `attached`),
// parents them to itself keeping their world positions, sets their sorting
// base to layerLevel + 2 when layerLevel is above 0, and calls its three
// virtual operations: OnStarted once, then Activate on its channel's
// ChannelOn and Deactivate on its ChannelOff. A channel event's data is the
// channel number: null counts as channel 0, a boxed number as its int32
// value, and anything else (text, a non-integral or out-of-range number)
// matches no channel.
//
// MechanismWheel turns at `speed` degrees a second while active; its
// objects counter-rotate so that they stay upright. MechanismMover slides
// between its start position and start + offset by a move tween at `speed`
// units a second (easing kind 1). MechanismStretcher slides its two anchors
// by the offset the same way (its objects ride on anchor A) and keeps its
// box collider stretched between them: with d the distance anchor B has
// travelled from its start (negated on the way back), the box's offset is
// its base offset + d/2 and its size its base size - d when d grows along x
// or y, else base offset - d/2 and base size + d. A repeated Activate or
// Deactivate in the same direction does nothing.
//
// Movers and stretchers keep the level controller's touchability of the
// objects under blocking colliders up to date (RefreshTouchableA with
// layerLevel): at start, on every tenth frame and, for a mover, when its
// move ends. An auto-activated mechanism attaches its objects and runs
// OnStarted before it activates itself. A missing box or anchor is
// skipped. Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct BoxCollider2D;
}
struct WorldTouchController;

extern const char* const kMechanismSfxDefault;  // "MechanismMove"

inline constexpr int32_t kMechanismDefaultSpeed = 10;
inline constexpr int32_t kMechanismMoveEasing = 1;
// Touchability is refreshed on frames whose number is a multiple of this.
inline constexpr int32_t kMechanismRefreshFrames = 10;

struct LevelMechanism;
// The mechanism's virtual operations, in slot order.
struct LevelMechanismVTable : mr::ObjectVTable
{
    void (*OnStarted)(LevelMechanism* self);
    void (*Activate)(LevelMechanism* self);
    void (*Deactivate)(LevelMechanism* self);
};

struct LevelMechanism : QuarnEngine::MonoBehaviour
{
    int32_t groupId;
    int32_t speed;
    Bool autoActivate;
    int32_t channel;
    int32_t layerLevel;
    ManagedString* moveSound;
    System::Collections::Generic::List<WorldTouchController*>* attached;
    Bool active;
    QuarnEngine::Vector2 startPosition;
    // Run time: set once Start has run, so that an enable after it joins
    // the hub again (Start joins the first time, OnDisable leaves).
    Bool started;

    // groupId -1, speed 10, channel 1, moveSound the default, attached empty.
    static void Construct(ManagedObject* self);
    void Start();
    // After Start: a mechanism that is not auto-activated rejoins the hub.
    void OnEnable();
    void OnDisable();

    // The virtual operations.
    void OnStarted();
    void Activate();
    void Deactivate();
    // The base's bodies.
    static void BaseOnStarted(LevelMechanism* self);
    static void BaseActivate(LevelMechanism* self);
    static void BaseDeactivate(LevelMechanism* self);

    // Movers and stretchers only: the level controller's RefreshTouchableA.
    void RefreshTouchable();
    void PlayMoveSound();

    // The hub listener: ChannelOn, ChannelOff.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
    // The channel number of an event's data; false when it names none.
    static bool ChannelOf(ManagedObject* data, int32_t* channel);
};

struct MechanismWheel : LevelMechanism
{
    float angle;

    void Update();
};

struct MechanismMover : LevelMechanism
{
    QuarnEngine::Vector2 offset;
    Bool atStart;

    // atStart set.
    static void Construct(ManagedObject* self);
    static void MoverActivate(LevelMechanism* self);
    static void MoverDeactivate(LevelMechanism* self);
    void MoveTo(QuarnEngine::Vector2 target);
    void Update();
    // The move's end (TweenDoneMessage).
    void OnTweenDone();
};

struct MechanismStretcher : LevelMechanism
{
    QuarnEngine::Vector2 offset;
    QuarnEngine::GameObject* anchorB;
    QuarnEngine::GameObject* anchorA;
    Bool atStart;
    QuarnEngine::BoxCollider2D* box;
    QuarnEngine::Vector2 baseOffset;
    QuarnEngine::Vector2 baseSize;
    QuarnEngine::Vector2 startB;

    // atStart set.
    static void Construct(ManagedObject* self);
    static void StretcherOnStarted(LevelMechanism* self);
    static void StretcherActivate(LevelMechanism* self);
    static void StretcherDeactivate(LevelMechanism* self);
    void MoveTo(QuarnEngine::Vector2 targetA, QuarnEngine::Vector2 targetB);
    // The box between the anchors as they stand.
    void UpdateBox();
    void Update();
    // TweenDoneMessage: nothing.
    void OnTweenDone() {}
};

QUARN_DECLARE_MANAGED_TYPE(LevelMechanism);
QUARN_DECLARE_MANAGED_TYPE(MechanismWheel);
QUARN_DECLARE_MANAGED_TYPE(MechanismMover);
QUARN_DECLARE_MANAGED_TYPE(MechanismStretcher);

void AddLevelMechanismClasses(mr::AssemblyBuilder& assembly);
