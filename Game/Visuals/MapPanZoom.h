// The world map's paged scrolling: a script component that moves its own
// transform so that a page of a grid faces the camera, lets the player drag
// the map with a finger and, when the finger lifts, snaps to a page with a
// damped glide. Nothing zooms: the camera's orthographic size is only read.
//
// Pages: x runs 0, -1, -2, ... down to minus the x page count; y runs 0 up to
// the y page count. A touch's flipped screen point is (screen width - x,
// screen height - y, 0); `touchArea` holds points from its x inclusive to
// x + width exclusive (likewise y).
//
// Touches come from the gesture kit's touch manager (its four raw touch
// events); the map screen sets `startPage`, calls JumpToStartPage, GoToPage
// and GetTargetPage. Moving is raised every frame the position is more than
// 0.05 pages from the target on an axis, Arrived once per rest; the hub
// hears "MapMoving" and "MapSettled" once per transition.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/CoreEventArgs.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace Gestures
{
struct TouchEventArgs;
}

extern const char* const kMapMovingEvent;   // "MapMoving"
extern const char* const kMapSettledEvent;  // "MapSettled"
// The fixed text of the line logged when a drag begins ("MapPanZoom: touch
// at (x, y)" with the map point).
extern const char* const kMapTouchLogPrefix;
// Logged by the start-up (once per map) when the screen is too low to scale
// the drag.
extern const char* const kMapScreenTooLowMessage;

// The map's events: (sender, empty arguments).
struct MapEventHandler : mr::DelegateOf<void, ManagedObject*, System::EventArgs*> {};

struct MapPanZoom : QuarnEngine::MonoBehaviour
{
    enum
    {
        kHistoryLength = 5,
    };

    Bool panEnabled;
    Bool snapToPages;
    QuarnEngine::Vector2 pageSize;
    QuarnEngine::Vector2 pagesPerPixel;
    QuarnEngine::Vector2 startPage;
    QuarnEngine::Vector2 targetPage;
    QuarnEngine::Vector2 pageCount;
    QuarnEngine::Rect touchArea;
    QuarnEngine::Rect leftHalfArea;
    QuarnEngine::Rect rightHalfArea;
    QuarnEngine::Matrix4x4 touchMatrix;
    QuarnEngine::Component* indicatorTemplate;
    QuarnEngine::Component* indicatorHighlight;
    // Components: the template followed by one clone per page.
    System::Collections::Generic::List<ManagedObject*>* indicatorsX;
    System::Collections::Generic::List<ManagedObject*>* indicatorsY;
    Bool dragging;
    Bool moving;
    Bool arrived;
    QuarnEngine::Vector3 touchStart;
    QuarnEngine::Vector2 position;
    QuarnEngine::Vector2 dragOrigin;
    QuarnEngine::Vector2 snapTolerance;
    // Newest first.
    ManagedArrayOf<float>* historyX;
    ManagedArrayOf<float>* historyY;
    float lastRealTime;
    QuarnEngine::Vector2 velocity;
    QuarnEngine::Vector2 maxSpeed;
    QuarnEngine::Vector3 touchCurrent;
    QuarnEngine::Vector2 touchMapPoint;
    QuarnEngine::Vector2 overscroll;
    float flingThreshold;
    Bool ignoreTouchesOverUi;
    // Touch id to the kit's touch object.
    System::Collections::Generic::Dictionary<int32_t, ManagedObject*>* activeTouches;
    MapEventHandler* Moving;
    MapEventHandler* Arrived;

    static void Construct(ManagedObject* self);

    // Messages.
    void Start();
    void OnDestroy();
    void Update();

    // Page commands of the map screen.
    void GoToPage(Bool immediate, float x, float y);
    void JumpToStartPage();
    // The target of the axis (false x, true y) truncated toward zero.
    int32_t GetTargetPage(Bool axis);
    void StepBack(Bool axis);
    void StepForward(Bool axis);
    float AxisDistance(Bool axis);
    float RemainingScroll();
    void SetHalfAreas(QuarnEngine::Rect left, QuarnEngine::Rect right);
    void ComputeHalfAreas();

    void BuildIndicators();
    void UpdateIndicators();
    void SnapTarget();
    // One frame's movement (the body of Update while panEnabled).
    void StepFrame();

    // The kit's raw touch handlers.
    void OnTouchesBegan(ManagedObject* sender, Gestures::TouchEventArgs* args);
    void OnTouchesMoved(ManagedObject* sender, Gestures::TouchEventArgs* args);
    void OnTouchesEnded(ManagedObject* sender, Gestures::TouchEventArgs* args);
    void OnTouchesCancelled(ManagedObject* sender, Gestures::TouchEventArgs* args);

    void add_Moving(MapEventHandler* handler) { Moving = mr::Combine(Moving, handler); }
    void remove_Moving(MapEventHandler* handler) { Moving = mr::Remove(Moving, handler); }
    void add_Arrived(MapEventHandler* handler) { Arrived = mr::Combine(Arrived, handler); }
    void remove_Arrived(MapEventHandler* handler) { Arrived = mr::Remove(Arrived, handler); }

    // The flipped screen point of a screen point (pixels).
    static QuarnEngine::Vector3 FlipScreenPoint(QuarnEngine::Vector2 screen);
};

// The object behind a delayed page move.
struct MapPanZoomLink : ManagedObject
{
    float x;
    float y;
    MapPanZoom* owner;

    // Sets the owner's target to (x, y) and updates its indicators.
    void Apply();
};

// Adds the classes of this folder to "Game.dll"; once, before the runtime
// loads it (the player does it at start-up).
void RegisterGameVisuals();

QUARN_DECLARE_MANAGED_TYPE(MapEventHandler);
QUARN_DECLARE_MANAGED_TYPE(MapPanZoom);
QUARN_DECLARE_MANAGED_TYPE(MapPanZoomLink);
