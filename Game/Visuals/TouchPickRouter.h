// Touch picking: TouchPickRouter turns the gesture kit's raw touches into
// three callbacks in world coordinates (a single touch went down, a tracked
// touch went up, a double tap), and TapMarker is the animated marker it
// shows at a double tap.
//
// The router is a plain object its owner makes and keeps; SetListening
// subscribes its four handlers to the touch manager (fetched anew for each
// event; none: nothing happens) or only unsubscribes them, and always
// forgets the tracked touches first, so handlers are never subscribed
// twice.
//
// Began: an event of more than one touch is ignored. Unless
// skipWorldPieceTest, a touch that starts on a collider of the world-piece
// layers (kTouchPickPieceLayer, kTouchPickHeroLayer; a missing layer
// selects layer 31) is dropped when the hit object has no world touch
// controller, or has one that can be targeted itself (asked through the game
// core's world table; without that entry no object has one). Unless
// skipUiTest, a touch over a UI element is dropped. An accepted touch
// replaces the tracked one and calls onTouchDown with its world point.
// Moved: tracked touches' entries are replaced. Ended (and cancelled): a
// tracked touch calls onTouchUp with (0, 0); then, when it moved less than
// 2 pixels: within 0.5 s of the last quick tap and less than 80 pixels from
// it, a double tap at the last quick tap's world point (the marker shown
// first when showTapMarker, then onDoubleTap; the last tap kept); otherwise
// a touch held less than 0.2 s becomes the last quick tap. Touches the
// router did not track neither tap nor double tap. The last tap time starts
// at minus infinity, so a first tap is never a double tap. Times count in
// game time (Time.time) from the router's own making, so a router that
// outlives a scene load keeps its gaps positive and whole.
//
// The marker: the prefab at kTapMarkerPrefabPath through the resource
// cache, cloned once on first use and kept; the tap sound (kTapSoundName)
// plays through the sound player at each double tap that shows a marker,
// with or without a marker (without a sound player, nothing plays). A missing prefab is logged by the cache and the
// clone raises ArgumentException. Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace Gestures
{
struct TouchEventArgs;
}

extern const char* const kTouchPickPieceLayer;   // "Piece"
extern const char* const kTouchPickHeroLayer;    // "Hero"
extern const char* const kTapMarkerPrefabPath;   // "TapMarker" (under the cache's prefab folder)
extern const char* const kTapMarkerStateName;    // "TapMarkerShow"
extern const char* const kTapSoundName;          // "Tap"

// The router's callback: a world point (several functions combined are
// called in the order combined).
struct TouchPointHandler : mr::DelegateOf<void, QuarnEngine::Vector2> {};

struct TapMarker : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Animator* animator;

    void Awake();
    // Moves the marker to (x, y, 0) and restarts its animation (the state
    // kTapMarkerStateName on every layer from its start); a marker without
    // an animator is only moved.
    void ShowAt(QuarnEngine::Vector2 point);
};

struct TouchPickRouter : ManagedObject
{
    TouchPointHandler* onTouchDown;
    TouchPointHandler* onTouchUp;
    TouchPointHandler* onDoubleTap;
    QuarnEngine::Vector2 touchStartScreen;
    QuarnEngine::Vector2 lastTapScreen;
    float lastTapTime;
    float touchStartTime;
    // Time.time when the router was made; its times count from there.
    float startTime;
    TapMarker* tapMarker;
    Bool showTapMarker;
    Bool skipWorldPieceTest;
    Bool skipUiTest;
    // Touch id to the kit's touch object.
    System::Collections::Generic::Dictionary<int32_t, ManagedObject*>* activeTouches;

    // showTapMarker set, an empty touch table, no tap yet, its clock at 0.
    static void Construct(ManagedObject* self);
    // A new router, constructed (not listening yet).
    static TouchPickRouter* NewRouter();
    // Seconds since the router was made.
    float Now();

    void SetListening(Bool listen, Bool skipUi, Bool skipWorldPiece);
    void SetShowTapMarker(Bool show);
    int32_t GetActiveTouchCount();
    // x and y of the main camera's conversion of (x, y, 0); without a main
    // camera NullReferenceException.
    static QuarnEngine::Vector2 ScreenToWorld(QuarnEngine::Vector2 screen);
    void ShowTapMarker(QuarnEngine::Vector2 world);

    // The kit's raw touch handlers.
    void OnTouchesBegan(ManagedObject* sender, Gestures::TouchEventArgs* args);
    void OnTouchesMoved(ManagedObject* sender, Gestures::TouchEventArgs* args);
    void OnTouchesEnded(ManagedObject* sender, Gestures::TouchEventArgs* args);
    void OnTouchesCancelled(ManagedObject* sender, Gestures::TouchEventArgs* args);
};

QUARN_DECLARE_MANAGED_TYPE(TouchPointHandler);
QUARN_DECLARE_MANAGED_TYPE(TapMarker);
QUARN_DECLARE_MANAGED_TYPE(TouchPickRouter);

void AddTouchPickClasses(mr::AssemblyBuilder& assembly);
