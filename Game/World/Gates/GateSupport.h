// What the gate variants share (private to Game/World/Gates): the ready
// flag, the hero tests of 2D trigger messages, the hero query over a gate's
// area, the enter command, the walk-through panel reached through the
// interface's table, animator states, sounds, delayed actions and the
// check-later routine of the button gates. Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

struct GameAction;
struct GameEvent;
struct Hero;
namespace QuarnEngine
{
struct BoxCollider2D;
struct Collider2D;
}

// The texts the gates use: sounds, animator states, the high-button anchor
// and the passage's debug lines.
extern const char* const kGateEnterSound;         // "GateEnter"
extern const char* const kDoorOpenSound;          // "DoorOpen"
extern const char* const kDoorCloseSound;         // "DoorClose"
extern const char* const kPortalAnimatedSound;    // "PortalAnimated"
extern const char* const kPortalOpenSound;        // "PortalOpen"
extern const char* const kPortalCloseSound;       // "PortalClose"
extern const char* const kPassageOpenSound;       // "PassageOpen"
extern const char* const kPassageNoteDefault;     // "PassageNote"
extern const char* const kSlidingDoorSound;       // "SlidingDoor"
extern const char* const kGateOpenState;          // "Open"
extern const char* const kGateClosedState;        // "Closed"
extern const char* const kPortalOpenState;        // "PortalOpen"
extern const char* const kPortalClosedState;      // "PortalClosed"
extern const char* const kGateButtonHighAnchor;   // "ButtonHighAnchor"
extern const char* const kPassageLeaveLog;        // "MapGatePassage: the hero left the passage"
extern const char* const kPassageInsideLog;       // "MapGatePassage: the hero stands in the passage"
extern const char* const kPassageOutsideLog;      // "MapGatePassage: the hero is not in the passage"

// The key code of the enter command (the letter E).
inline constexpr int32_t kGateEnterKeyCode = 101;
// The world height from which a gate's enter button sits lower.
inline constexpr float kGateHighButtonY = 3.0f;

namespace gates
{
ManagedString* Text(const char* text);
bool Live(ManagedObject* object);
// GameFlow's ready flag: false only while a scene change runs.
bool Ready();
// The other collider of a trigger message is the hero's solid collider (the
// hero tag, not a trigger), or its trigger collider.
bool IsHeroSolid(QuarnEngine::Collider2D* other);
bool IsHeroTrigger(QuarnEngine::Collider2D* other);
// The first collider on the hero layer in the gate's area: the box
// collider's rectangle centred on the gate's world position plus the
// collider's offset, neither scaled nor turned. Null without an area.
QuarnEngine::Collider2D* HeroInArea(QuarnEngine::Component* gate, QuarnEngine::BoxCollider2D* area);
// An event's data as an int32: integers and floating numbers of any width,
// and texts of a decimal integer; anything else (null included) is 0.
int32_t EventInt(ManagedObject* data);
// The hub event is the enter command (data 101).
bool IsEnterCommand(GameEvent* event);
// The running level's hero, or null.
Hero* LevelHero();
// The walk-through panel among the gate's children, or null.
ManagedObject* WalkPanel(QuarnEngine::Component* gate);
// The panel plays the walk; false (nothing done) when the gate has none.
bool PlayWalk(QuarnEngine::Component* gate, bool entering);
void SetWalkCallback(ManagedObject* panel, GameAction* callback);
// The sound once (nothing for null or empty).
void PlaySound(const char* name);
void PlaySound(ManagedString* name);
// The animator's state: played by name, from its start on the default
// layer, or jumped to its end. Nothing without a live animator.
void PlayState(QuarnEngine::Animator* animator, const char* state);
void PlayStateFromStart(QuarnEngine::Animator* animator, const char* state);
void JumpToStateEnd(QuarnEngine::Animator* animator, const char* state);
// Runs the action on the host after the seconds (the behaviours' delayed action).
void StartDelayed(QuarnEngine::MonoBehaviour* host, GameAction* action, float seconds);
GameAction* Action(QuarnEngine::MonoBehaviour* host, void (*entry)(QuarnEngine::MonoBehaviour*));

// The button gates' check-later routine: waits the seconds while the scene
// is ready (at once otherwise), then runs the step on the host.
System::Collections::IEnumerator* CheckLater(QuarnEngine::MonoBehaviour* host, void (*step)(QuarnEngine::MonoBehaviour*),
                                             float seconds);
// The game object of a component made active or not; nothing when it is gone.
void SetObjectActive(QuarnEngine::Component* component, bool active);
}  // namespace gates

void AddGateSupportClasses(mr::AssemblyBuilder& assembly);
