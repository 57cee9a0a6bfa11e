// TouchTarget: the touch consumer of a touchable world object (the hero and
// every level object). It sits between the gesture kit's tap and press
// gestures on its object and the owner's handlers, and keeps the level-wide
// rule that at most one target is pressed: the pressed one is recorded in
// the level controller, and pressing another releases it first. A
// class-wide switch turns every target off at once (overlays, the world's
// touch logic); the level controller turns it on when a level begins.
//
// ShowIfTrigger shows or hides one object as an actor flag on its object
// announces its state by message.
//
// Handlers of the four events run in the order they were added. Main
// thread only: gesture events arrive from the kit during the frame update.
#pragma once

#include "Game/Behaviours/GameBehaviours.h"
#include "ScriptingAPI/CoreClasses.h"

namespace Gestures
{
struct TapGesture;
}

struct TouchTarget : QuarnEngine::MonoBehaviour
{
    Bool touchEnabled;
    GameAction* onPressed;
    GameAction* onRepeated;
    GameAction* onReleased;
    GameAction* onSuperseded;
    Bool pressed;
    // The tap gesture the target listens to (for the tear-down).
    Gestures::TapGesture* tapGesture;

    static void Construct(ManagedObject* self);
    // Makes sure the object has the kit's tap, long-press and press
    // gestures; the tap waits for the long press to fail.
    void Awake();
    void OnDestroy();
    static void OnTapGesture(TouchTarget* self, ManagedObject* sender, ManagedObject* args);
    static void OnPressGesture(TouchTarget* self, ManagedObject* sender, ManagedObject* args);

    // Disabled: nothing. Pressed: onRepeated. Otherwise Press.
    void HandleTouch();
    // Pressed; the recorded target released first (unless destroyed); this
    // target recorded; the previous one superseded when this object carries
    // a world touch controller; onPressed last.
    void Press();
    // Only while the class-wide input is on: not pressed, the record
    // cleared (whichever target it holds), onReleased.
    void Release();
    void RaiseSuperseded();
    Bool IsPressed() { return pressed; }
    void SetPressed(Bool value) { pressed = value; }

    static Bool GetInputEnabled();
    static void SetInputEnabled(Bool enabled);

    void AddPressed(GameAction* handler);
    void RemovePressed(GameAction* handler);
    void AddRepeated(GameAction* handler);
    void RemoveRepeated(GameAction* handler);
    void AddReleased(GameAction* handler);
    void RemoveReleased(GameAction* handler);
    void AddSuperseded(GameAction* handler);
    void RemoveSuperseded(GameAction* handler);
};

struct ShowIfTrigger : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* target;

    void SetShown(Bool on);
    // The message an actor flag sends to its own object; other arguments
    // are ignored.
    void ActorFlagChanged(ManagedObject* flag);
};

QUARN_DECLARE_MANAGED_TYPE(TouchTarget);
QUARN_DECLARE_MANAGED_TYPE(ShowIfTrigger);

void AddTouchTargetClasses(mr::AssemblyBuilder& assembly);
