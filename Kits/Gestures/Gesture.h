// The kit's gestures, script components added with AddComponent. A gesture
// hears the touches that land on its object (or on a child without gestures
// of its own, see TouchManager.h) and goes through the states Possible,
// Recognized and Failed once per touch sequence: the sequence starts when
// its first touch begins (back to Possible) and the state holds until the
// next one.
//
//   PressGesture      recognised when its first touch goes down.
//   TapGesture        recognised when its last touch is released, when no
//                     touch moved more than distanceLimit pixels from where
//                     it began, the sequence lasted at most timeLimit seconds
//                     (unscaled time) and the release is still over the
//                     object; otherwise it fails. RequireGestureToFail(other)
//                     holds a tap that is due while the other is still
//                     deciding: the tap is recognised when the other fails
//                     and fails when the other is recognised.
//   LongPressGesture  recognised once a touch has been down timeLimit seconds
//                     without moving more than distanceLimit pixels; it fails
//                     when the touch is released or moves away before, so a
//                     tap that waits for it is decided at release.
//
// Recognized: the gesture's event, with add and remove; a handler that
// raises is logged and the next one is called. A gesture whose object is
// destroyed while a touch is on it fails silently (no event) and lets its
// handlers go. Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedBehaviour.h"
#include "ScriptingAPI/MathValues.h"

namespace Gestures
{
struct TouchPoint;

enum class GestureState : int32_t
{
    Possible = 0,
    Recognized = 1,
    Failed = 2,
};

struct GestureEventHandler : mr::DelegateOf<void, ManagedObject*, ManagedObject*> {};

struct Gesture : QuarnEngine::MonoBehaviour
{
    enum Kind : int32_t
    {
        kTap = 0,
        kPress = 1,
        kLongPress = 2,
    };

    int32_t kind;
    GestureState state;
    // Pixels a touch may move from where it began; seconds a tap may last
    // or a long press must last.
    float distanceLimit;
    float timeLimit;
    int32_t activeTouches;
    float sequenceStart;
    // A recognition that waits for requireToFail to decide.
    Bool waiting;
    Gesture* requireToFail;
    // The gestures that wait for this one to fail.
    ManagedArrayOf<Gesture*>* dependents;
    GestureEventHandler* recognized;

    GestureState get_State() { return state; }
    int32_t get_ActiveTouchCount() { return activeTouches; }
    float get_DistanceLimit() { return distanceLimit; }
    void set_DistanceLimit(float value) { distanceLimit = value; }
    float get_TimeLimit() { return timeLimit; }
    void set_TimeLimit(float value) { timeLimit = value; }
    void add_Recognized(GestureEventHandler* handler) { recognized = mr::Combine(recognized, handler); }
    void remove_Recognized(GestureEventHandler* handler) { recognized = mr::Remove(recognized, handler); }
    // Recognition waits until the other gesture fails (null: no longer).
    void RequireGestureToFail(Gesture* other);
    Gesture* get_RequiredToFail() { return requireToFail; }

    void OnDestroy();

    // What the touch manager tells the gesture.
    void TouchBegan(TouchPoint* touch);
    void TouchMoved(TouchPoint* touch);
    // overObject: the release is over this gesture's object.
    void TouchEnded(TouchPoint* touch, Bool overObject);
    void TouchCancelled(TouchPoint* touch);
    // The long press's clock, from its Update.
    void CheckHeld();

    void Recognize();
    // Fails the sequence (no event); those waiting for it are recognised.
    void Fail();
    // The gesture may still be recognised in this sequence.
    bool Deciding() const { return state == GestureState::Possible && activeTouches > 0; }
};

struct TapGesture : Gesture
{
    static void Construct(ManagedObject* self);
};

struct PressGesture : Gesture
{
    static void Construct(ManagedObject* self);
};

struct LongPressGesture : Gesture
{
    static void Construct(ManagedObject* self);
    void Update();
};
}  // namespace Gestures

QUARN_DECLARE_MANAGED_TYPE(Gestures::GestureState);
QUARN_DECLARE_MANAGED_TYPE(Gestures::GestureEventHandler);
QUARN_DECLARE_MANAGED_TYPE(Gestures::Gesture);
QUARN_DECLARE_MANAGED_TYPE(Gestures::TapGesture);
QUARN_DECLARE_MANAGED_TYPE(Gestures::PressGesture);
QUARN_DECLARE_MANAGED_TYPE(Gestures::LongPressGesture);
