#pragma once

// Touches: the stand-ins for the platform's touch objects, the views they
// land on and the receiver of touch callbacks (the game view's side).
//
// A host tracks each finger (or the mouse) as one ShellTouch object from
// the moment it goes down until it is lifted or cancelled, and hands every
// change to the installed receiver together with the event's set of all the
// touches it tracks (the changed ones among them). The receiver keeps a
// reference (Retain) as long as it needs the object.
//
// ShellTouchTracker is what the hosts share: it keeps the live touches by
// the host's own identifier and delivers one callback per change.
//
// Main thread only, except the content orientation, which sensor threads
// read.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

// A view touches land on: its bounds in points and where it sits in its
// window (points), which is how a location moves from one view to another.
class ShellView
{
public:
    virtual float GetBoundsWidth() const = 0;
    virtual float GetBoundsHeight() const = 0;
    virtual float GetOriginX() const { return 0.0f; }
    virtual float GetOriginY() const { return 0.0f; }

protected:
    ~ShellView() {}
};

// The platform's touch phases and touch types.
enum ShellTouchPhase : int32_t
{
    kShellTouchBegan = 0,
    kShellTouchMoved = 1,
    kShellTouchStationary = 2,
    kShellTouchEnded = 3,
    kShellTouchCancelled = 4,
};

enum ShellTouchType : int32_t
{
    kShellTouchDirect = 0,
    kShellTouchIndirect = 1,
    kShellTouchStylus = 2,
};

class ShellTouch
{
public:
    // A touch of no view at (0, 0), began, one tap, direct, no force; held
    // by its creator.
    static ShellTouch* Create();
    ShellTouch();
    void Retain() { ++m_References; }
    void Release();

    // The location in another view: through window coordinates (the view
    // offsets). A null view or the touch's own view gives the location as it
    // is.
    void LocationInView(const ShellView* other, float& x, float& y) const;
    void PreviousLocationInView(const ShellView* other, float& x, float& y) const;

    ShellView* view;
    int32_t phase;
    // Points, origin at the top left of the touch's view.
    float x;
    float y;
    float previousX;
    float previousY;
    // Seconds of the platform's clock.
    double timestamp;
    int32_t tapCount;
    int32_t type;
    float force;
    float maximumPossibleForce;
    float majorRadius;
    float majorRadiusTolerance;

    // Use Release.
    ~ShellTouch() {}

private:
    int m_References;
};

// The event's set of all touches.
struct ShellTouchEvent
{
    ShellTouch* const* allTouches = nullptr;
    int count = 0;
    bool Contains(const ShellTouch* touch) const;
};

// The game view's touch callbacks. Each gets the changed touches and the
// event.
class ShellTouchReceiver
{
public:
    virtual void TouchesBegan(ShellTouch* const* touches, int count, const ShellTouchEvent& event) = 0;
    virtual void TouchesMoved(ShellTouch* const* touches, int count, const ShellTouchEvent& event) = 0;
    virtual void TouchesEnded(ShellTouch* const* touches, int count, const ShellTouchEvent& event) = 0;
    virtual void TouchesCancelled(ShellTouch* const* touches, int count, const ShellTouchEvent& event) = 0;

protected:
    ~ShellTouchReceiver() {}
};

// Installs the receiver (null: touches go nowhere); returns the previous one.
ShellTouchReceiver* SetShellTouchReceiver(ShellTouchReceiver* receiver);
ShellTouchReceiver* GetShellTouchReceiver();

// The game view (the root view controller's view); null until the shell
// sets one.
void ShellSetGameView(ShellView* view);
ShellView* ShellGetGameView();

// The game view's content orientation (the screen manager's codes: 1
// portrait, 2 upside down, 3 landscape left, 4 landscape right); 1 until the
// shell sets one. Any thread.
void ShellSetContentOrientation(int32_t orientation);
int32_t ShellGetContentOrientation();

// What a host knows of one change of a finger (or the mouse).
struct ShellTouchChange
{
    int64_t id = 0;           // the host's identifier of the finger
    int32_t phase = kShellTouchBegan;
    float x = 0.0f;           // points in the view
    float y = 0.0f;
    double timestamp = 0.0;
    int32_t tapCount = 1;
    int32_t type = kShellTouchDirect;
    float force = 0.0f;
    float maximumPossibleForce = 0.0f;
    float majorRadius = 0.0f;
    float majorRadiusTolerance = 0.0f;
};

// The live touches of one host. A began change makes a new touch on the
// view (a began of an identifier already down is taken as a move); a moved
// or stationary change updates it; an ended or cancelled change updates it
// and lets it go after the callback. A change of an identifier not down,
// other than began, is ignored. Each change is one callback to the
// installed receiver, with every live touch in the event.
class ShellTouchTracker
{
public:
    ShellTouchTracker();
    ~ShellTouchTracker();
    ShellTouchTracker(const ShellTouchTracker&) = delete;
    ShellTouchTracker& operator=(const ShellTouchTracker&) = delete;

    // False when the change was ignored.
    bool Apply(ShellView* view, const ShellTouchChange& change);
    // Cancels every live touch (one callback each).
    void CancelAll(double timestamp);
    int GetLiveCount() const { return static_cast<int>(m_Touches.size()); }
    // The live touch of an identifier; null when none.
    ShellTouch* Find(int64_t id) const;

private:
    dynamic_array<ShellTouch*> m_Touches;
    dynamic_array<int64_t> m_Ids;
};
