/*
 * Turns a host's finger changes into touch objects with a lifetime and passes each change to the
 * one installed receiver. ShellTouchTracker::Apply finds or makes the touch, updates it, delivers
 * it with the set of live touches, and lets it go only after an end or cancel has been delivered.
 * CancelAll feeds made-up changes through the same path. The receiver and the game view are plain
 * shared pointers, not owned here.
 */
#include "Kits/Shell/ShellTouch.h"

#include <atomic>

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
ShellTouchReceiver* s_Receiver = nullptr;
ShellView* s_GameView = nullptr;
// Atomic because sensor threads read it. Relaxed order is enough, as the value stands alone and
// publishes no other data.
std::atomic<int32_t> s_ContentOrientation{1};

void Deliver(ShellTouch* touch, const ShellTouchEvent& event)
{
    if (s_Receiver == nullptr)
        return;
    // Lives on the stack for this call only: a receiver may retain the touch but must not keep the
    // array.
    ShellTouch* const changed[1] = {touch};
    switch (touch->phase)
    {
    case kShellTouchBegan: s_Receiver->TouchesBegan(changed, 1, event); break;
    case kShellTouchEnded: s_Receiver->TouchesEnded(changed, 1, event); break;
    case kShellTouchCancelled: s_Receiver->TouchesCancelled(changed, 1, event); break;
    // Takes stationary changes as well as moves.
    default: s_Receiver->TouchesMoved(changed, 1, event); break;
    }
}

void Shift(const ShellView* from, const ShellView* to, float& x, float& y)
{
    if (from == nullptr || to == nullptr || from == to)
        return;
    // A point at x 1 in a view whose origin is 10 lies at 11 in the window, and so at 7 in a view
    // whose origin is 4.
    x += from->GetOriginX() - to->GetOriginX();
    y += from->GetOriginY() - to->GetOriginY();
}
}  // namespace

ShellTouch::ShellTouch()
    : view(nullptr), phase(kShellTouchBegan), x(0.0f), y(0.0f), previousX(0.0f), previousY(0.0f), timestamp(0.0),
      tapCount(1), type(kShellTouchDirect), force(0.0f), maximumPossibleForce(0.0f), majorRadius(0.0f),
      majorRadiusTolerance(0.0f), m_References(1)
{
}

ShellTouch* ShellTouch::Create() { return QUARN_NEW(ShellTouch, kMemDefault)(); }

void ShellTouch::Release()
{
    // The count starts at 1 for the creator, so Create is matched by one Release. The object may
    // be gone after this line.
    if (--m_References == 0)
        QUARN_DELETE(this, kMemDefault);
}

void ShellTouch::LocationInView(const ShellView* other, float& outX, float& outY) const
{
    outX = x;
    outY = y;
    Shift(view, other, outX, outY);
}

void ShellTouch::PreviousLocationInView(const ShellView* other, float& outX, float& outY) const
{
    outX = previousX;
    outY = previousY;
    Shift(view, other, outX, outY);
}

bool ShellTouchEvent::Contains(const ShellTouch* touch) const
{
    for (int i = 0; i < count; ++i)
    {
        if (allTouches[i] == touch)
            return true;
    }
    return false;
}

ShellTouchReceiver* SetShellTouchReceiver(ShellTouchReceiver* receiver)
{
    ShellTouchReceiver* previous = s_Receiver;
    s_Receiver = receiver;
    return previous;
}

ShellTouchReceiver* GetShellTouchReceiver() { return s_Receiver; }

void ShellSetGameView(ShellView* view) { s_GameView = view; }
ShellView* ShellGetGameView() { return s_GameView; }

void ShellSetContentOrientation(int32_t orientation) { s_ContentOrientation.store(orientation, std::memory_order_relaxed); }
int32_t ShellGetContentOrientation() { return s_ContentOrientation.load(std::memory_order_relaxed); }

ShellTouchTracker::ShellTouchTracker() : m_Touches(kMemDefault), m_Ids(kMemDefault)
{
    m_Touches.reserve(16);
    m_Ids.reserve(16);
}

ShellTouchTracker::~ShellTouchTracker()
{
    // Gives up the tracker's references without any callback. Call CancelAll first if the receiver
    // should hear that the touches ended.
    for (ShellTouch* touch : m_Touches)
        touch->Release();
}

ShellTouch* ShellTouchTracker::Find(int64_t id) const
{
    // The two arrays run in parallel: the identifier at index i belongs to the touch at index i,
    // so they must grow and shrink together.
    for (size_t i = 0; i < m_Ids.size(); ++i)
    {
        if (m_Ids[i] == id)
            return m_Touches[i];
    }
    return nullptr;
}

bool ShellTouchTracker::Apply(ShellView* view, const ShellTouchChange& change)
{
    ShellTouch* touch = Find(change.id);
    int32_t phase = change.phase;
    if (touch == nullptr)
    {
        if (phase != kShellTouchBegan)
            return false;
        touch = ShellTouch::Create();
        touch->view = view;
        // Previous and current start equal, so a new touch shows no movement.
        touch->x = touch->previousX = change.x;
        touch->y = touch->previousY = change.y;
        m_Touches.push_back(touch);
        m_Ids.push_back(change.id);
    }
    else
    {
        // Changes the local phase, so the touch is also delivered as a move. It keeps the view it
        // began on, whatever view is passed now.
        if (phase == kShellTouchBegan)
            phase = kShellTouchMoved;
        // Must come before the new location is stored: going from x 10 to 14 leaves 10 as previous
        // and 14 as current.
        touch->previousX = touch->x;
        touch->previousY = touch->y;
        touch->x = change.x;
        touch->y = change.y;
    }
    touch->phase = phase;
    touch->timestamp = change.timestamp;
    touch->tapCount = change.tapCount;
    touch->type = change.type;
    touch->force = change.force;
    touch->maximumPossibleForce = change.maximumPossibleForce;
    touch->majorRadius = change.majorRadius;
    touch->majorRadiusTolerance = change.majorRadiusTolerance;

    ShellTouchEvent event;
    // Points into the tracker's own storage, so it is taken after the push_back that may move the
    // array, and is good only during the callback.
    event.allTouches = m_Touches.data();
    event.count = static_cast<int>(m_Touches.size());
    // An ended or cancelled touch is still in the event's set here; it is removed below.
    Deliver(touch, event);

    if (phase == kShellTouchEnded || phase == kShellTouchCancelled)
    {
        // Looks the touch up by address and erases the same index from both arrays, which keeps
        // the remaining pairs matched.
        for (size_t i = 0; i < m_Touches.size(); ++i)
        {
            if (m_Touches[i] == touch)
            {
                m_Touches.erase(m_Touches.begin() + i);
                m_Ids.erase(m_Ids.begin() + i);
                break;
            }
        }
        // Frees the touch unless the receiver has retained it.
        touch->Release();
    }
    return true;
}

void ShellTouchTracker::CancelAll(double timestamp)
{
    while (!m_Touches.empty())
    {
        // Reuses the touch's own location, so Apply makes previous equal to current and the cancel
        // shows no movement. Fields not copied here, such as force and radius, are reset to 0.
        ShellTouchChange change;
        change.id = m_Ids.back();
        change.phase = kShellTouchCancelled;
        ShellTouch* touch = m_Touches.back();
        change.x = touch->x;
        change.y = touch->y;
        change.timestamp = timestamp;
        change.tapCount = touch->tapCount;
        change.type = touch->type;
        // Removes the last touch, which is what ends the loop; touches are cancelled newest first.
        Apply(touch->view, change);
    }
}
