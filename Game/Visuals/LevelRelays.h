// Four small level components that pass a cue on; their entry points other
// than the hub and the per-frame step are called by name from the level's
// animation events and messages.
//
// AnimatorOnEvent: sequence event C plays its animator's cue state (without
// an animator nothing); event A is listened to and ignored.
// SensorForwarder: Arm sets pending; the next frame fires the timed sensor
// once, however often it was armed.
// StoryPieceTimer: PausePiece disables the story piece's parts; StartPose
// switches its character to state 2 and, 2 s later, enables its parts.
// HeroDistanceEvent: Begin shows the screen overlay, takes the hero's
// control, plays the carry state and hides the anchor; from then on the
// hero follows the anchor's world position and local scale (not its
// rotation) every frame; StartPose and EndPose put the hero into its
// action pose and back; EnterGates enters, in list order, every gate of
// the level whose target is the target level.
//
// The timed sensor, the story piece, the hero and the gates are reached
// through the world's table, the overlay through the interface's
// (GameServices.h). Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct SpriteRenderer;
}

extern const char* const kSequenceEventA;  // "SequenceEventA"
extern const char* const kSequenceEventC;  // "SequenceEventC"
extern const char* const kRelayCueState;   // "Cue"
extern const char* const kRelayCarryState; // "Carry"
inline constexpr int32_t kStoryPoseState = 2;
inline constexpr float kStoryPoseSeconds = 2.0f;

struct AnimatorOnEvent : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Animator* animator;

    void OnEnable();
    void OnDisable();
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct SensorForwarder : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* sensor;
    Bool pending;

    void Arm() { pending = Bool::From(true); }
    void Update();
};

struct StoryPieceTimer : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* storyPiece;

    void PausePiece();
    void StartPose();
    void EndPose();
};

struct HeroDistanceEvent : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Animator* animator;
    int32_t targetLevel;
    QuarnEngine::SpriteRenderer* anchor;
    QuarnEngine::Component* hero;
    Bool following;

    void Start();
    void Begin();
    void Update();
    void StartPose();
    void EndPose();
    void EnterGates();
};

QUARN_DECLARE_MANAGED_TYPE(AnimatorOnEvent);
QUARN_DECLARE_MANAGED_TYPE(SensorForwarder);
QUARN_DECLARE_MANAGED_TYPE(StoryPieceTimer);
QUARN_DECLARE_MANAGED_TYPE(HeroDistanceEvent);

void AddLevelRelayClasses(mr::AssemblyBuilder& assembly);
