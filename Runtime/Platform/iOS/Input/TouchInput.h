// Touch tracking: the platform's touch callbacks become the engine's
// per-frame touch list, and an emulated mouse is derived from it.
//
// The game view hands every touch callback to the four EngineTouches entry
// points (GetEngineTouchReceiver forwards the shell's receiver calls to
// them). Touches live in a table of 128 slots between frames; once before
// each frame, unless the player is paused, UpdateTouchesForFrame fixes the
// phases of the frame, copies the live slots into the snapshot scripts read
// (GetTouchCount, GetTouch), frees finished slots, emulates the mouse (mouse
// buttons 0 to 2 as keys 323 to 325 while the input manager simulates the
// mouse with touches, the mouse position and delta, and mouse events in the
// GUI event queue) and polls the game controllers.
//
// A touch that begins and ends between two frames shows as began in one
// snapshot and as ended, with no delta, in the next; a touch without events
// in a frame shows as stationary with no delta. Finger ids are slot indices.
//
// Main thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Vector2.h"

class ShellTouch;
class ShellView;
class ShellTouchReceiver;
struct ShellTouchEvent;

enum
{
    kMaxTouchSlots = 128,
};

// The record scripts receive.
struct Touch
{
    int32_t fingerId;
    // Screen pixels, origin at the bottom left.
    Vector2f position;
    // The location in the view's own points, origin at the top left.
    Vector2f rawPosition;
    Vector2f deltaPosition;
    float deltaTime;
    int32_t tapCount;
    // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled.
    int32_t phase;
    // 0 direct, 1 indirect, 2 stylus.
    int32_t type;
    float pressure;
    float maximumPossiblePressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};

// The shell's touch callbacks: the changed touches and the event's set of
// all touches. All four behave alike; the phase comes from each touch.
void EngineTouchesBegan(ShellTouch* const* touches, int count, const ShellTouchEvent& event);
void EngineTouchesMoved(ShellTouch* const* touches, int count, const ShellTouchEvent& event);
void EngineTouchesEnded(ShellTouch* const* touches, int count, const ShellTouchEvent& event);
void EngineTouchesCancelled(ShellTouch* const* touches, int count, const ShellTouchEvent& event);
// A receiver that forwards to the four entry points above.
ShellTouchReceiver* GetEngineTouchReceiver();

// Mode 0: touches on the view are ignored; mode 1: they are located in the
// game view; other modes: neither.
void EngineSetViewTouchMode(const ShellView* view, int32_t mode);
void EngineForgetView(const ShellView* view);

// After graphics start-up: the frame counter becomes 1, every slot and the
// snapshot are freed, the acceleration queue is cleared.
void StartTouchTracking();
// At clean-up: slots, snapshot and acceleration queue cleared.
void StopInputTracking();
// The per-frame step (see above).
void UpdateTouchesForFrame();
// The frame counter: 1 after StartTouchTracking, one more per update.
uint32_t GetTouchFrameCounter();

int32_t GetTouchCount();
// The snapshot entry; the caller checks 0 <= index < GetTouchCount()
// ("Index out of bounds."). False (and nothing written) outside.
bool GetTouch(int32_t index, Touch& out);
// No mouse on this platform.
bool IsMousePresent();
// Force touch on the main screen, else a stylus-capable device on a system
// of 9.1 or later. Decided once per tracking start.
bool IsTouchPressureSupported();

// The position of a point of a view: (W x x / w, H x (1 - y / h)) with the
// view's bounds (w, h) in points and the screen manager's size (W, H) in
// pixels.
Vector2f ConvertTouchLocation(float x, float y, const ShellView* view);

// Touches not ended or cancelled, and not indirect, in the snapshot.
int32_t GetActiveTouchCount();
