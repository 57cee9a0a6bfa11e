// The touch-gesture kit as scripts see it, "Gestures.dll" in the namespace
// "Gestures": managed code over the scripting API only.
//
//   TouchManager     a script component and the kit's singleton:
//                    TouchManager.Instance is the live, awake manager or null
//                    (callers test for null and fetch it each time; a second
//                    manager stays idle with a warning). Once per frame, in
//                    its Update, it reads the engine's touch records
//                    (Input.touchCount, Input.GetTouch: the touches scripts
//                    see) and raises TouchesBegan, TouchesMoved, TouchesEnded
//                    and TouchesCancelled, each with the frame's changed
//                    touches (stationary touches raise nothing); then the
//                    gestures on the touched objects hear them. InjectTouch
//                    feeds one change at once, for tests and tools.
//   TouchPoint       one tracked touch: an id unique while the finger is down
//                    (the engine's finger id), its screen position in pixels
//                    (origin at the bottom left), where and when it began,
//                    and the object it landed on (the holder of gestures the
//                    hit test found, or null).
//   TouchEventArgs   the touches of one event.
//
// Bad input never indexes blindly: a began of an id already down, a change
// of an id not down, and a began while kMaxTouches touches are down are
// dropped, each with a warning in the log.
//
// Hit testing (HitTest): the screen point becomes a world point through
// Camera.main, Physics2D.OverlapPoint finds the 2D collider containing it
// (on the manager's layer mask), and the touch goes to the gestures on the
// collider's object or on its nearest ancestor that has some. Without a main
// camera, or over no collider, nothing is hit; the touch still raises the
// manager's events.
//
// A handler that raises is logged and the next one is called. Main thread
// only.
#pragma once

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/Input.h"
#include "ScriptingAPI/ManagedBehaviour.h"
#include "ScriptingAPI/MathValues.h"

namespace Gestures
{
struct Gesture;

struct TouchPoint : ManagedObject
{
    int32_t id;
    QuarnEngine::Vector2 position;
    QuarnEngine::Vector2 previousPosition;
    QuarnEngine::Vector2 startPosition;
    float startTime;
    // The holder of the gestures the touch went to (null: none).
    QuarnEngine::GameObject* target;
    ManagedArrayOf<Gesture*>* gestures;

    int32_t get_Id() { return id; }
    QuarnEngine::Vector2 get_Position() { return position; }
    QuarnEngine::Vector2 get_PreviousPosition() { return previousPosition; }
    QuarnEngine::Vector2 get_StartPosition() { return startPosition; }
    float get_StartTime() { return startTime; }
    QuarnEngine::GameObject* get_Target() { return target; }
};

struct TouchEventArgs : ManagedObject
{
    ManagedArrayOf<TouchPoint*>* touches;

    ManagedArrayOf<TouchPoint*>* get_Touches() { return touches; }
};

struct TouchEventHandler : mr::DelegateOf<void, ManagedObject*, TouchEventArgs*> {};

struct TouchManager : QuarnEngine::MonoBehaviour
{
    enum
    {
        kMaxTouches = 10,
    };

    // The layers the hit test looks at (all by default).
    int32_t layerMask;
    // kMaxTouches slots; a null slot is free.
    ManagedArrayOf<TouchPoint*>* tracked;
    TouchEventHandler* touchesBegan;
    TouchEventHandler* touchesMoved;
    TouchEventHandler* touchesEnded;
    TouchEventHandler* touchesCancelled;

    static void Construct(ManagedObject* self);
    static TouchManager* get_Instance();

    void Awake();
    void OnDestroy();
    void Update();

    // One change of one touch, handled at once as a frame with that change
    // alone. Phases Began, Moved, Ended and Cancelled; Stationary does
    // nothing. False when the change was dropped.
    Bool InjectTouch(int32_t id, QuarnEngine::TouchPhase phase, QuarnEngine::Vector2 position);

    int32_t get_ActiveTouchCount();
    // The tracked touch of the id, null when none is down.
    TouchPoint* FindTouch(int32_t id);
    int32_t get_LayerMask() { return layerMask; }
    void set_LayerMask(int32_t value) { layerMask = value; }

    void add_TouchesBegan(TouchEventHandler* handler) { touchesBegan = mr::Combine(touchesBegan, handler); }
    void remove_TouchesBegan(TouchEventHandler* handler) { touchesBegan = mr::Remove(touchesBegan, handler); }
    void add_TouchesMoved(TouchEventHandler* handler) { touchesMoved = mr::Combine(touchesMoved, handler); }
    void remove_TouchesMoved(TouchEventHandler* handler) { touchesMoved = mr::Remove(touchesMoved, handler); }
    void add_TouchesEnded(TouchEventHandler* handler) { touchesEnded = mr::Combine(touchesEnded, handler); }
    void remove_TouchesEnded(TouchEventHandler* handler) { touchesEnded = mr::Remove(touchesEnded, handler); }
    void add_TouchesCancelled(TouchEventHandler* handler) { touchesCancelled = mr::Combine(touchesCancelled, handler); }
    void remove_TouchesCancelled(TouchEventHandler* handler) { touchesCancelled = mr::Remove(touchesCancelled, handler); }

    // The world point under a screen point (pixels) through Camera.main;
    // false without a main camera.
    static Bool ScreenToWorld(QuarnEngine::Vector2 screen, QuarnEngine::Vector2& world);
    // The object whose gestures a touch at the screen point goes to, or null.
    static QuarnEngine::GameObject* HitTest(QuarnEngine::Vector2 screen, int32_t layerMask);
    // The live, enabled gestures on the object (an empty array for none).
    static ManagedArrayOf<Gesture*>* GesturesOn(QuarnEngine::GameObject* holder);

    // One frame's changes: the engine's records read into the four lists,
    // then handled.
    void ProcessEngineTouches();
};

// Raises the handlers one by one: one that raises is logged and the next is
// called.
void RaiseTouchEvent(TouchEventHandler* handlers, ManagedObject* sender, TouchEventArgs* args);
}  // namespace Gestures

QUARN_DECLARE_MANAGED_TYPE(Gestures::TouchPoint);
QUARN_DECLARE_MANAGED_TYPE(Gestures::TouchEventArgs);
QUARN_DECLARE_MANAGED_TYPE(Gestures::TouchEventHandler);
QUARN_DECLARE_MANAGED_TYPE(Gestures::TouchManager);
