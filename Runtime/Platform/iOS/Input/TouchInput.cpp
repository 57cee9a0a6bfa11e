/*
 * Turns touch callbacks, which can come many times between frames, into one fixed touch list per
 * frame, then derives a mouse from that list. The entry points and the forwarder both end in
 * ProcessTouchEvent, which updates the live slots; UpdateTouchesForFrame later settles the phases,
 * copies the slots to the snapshot and runs the mouse emulation on that copy. The frame counter
 * ties the two halves together: a slot with an older stamp clears its sums at its next event, or
 * becomes stationary if none comes. StartTouchTracking has to run before the first event, since it
 * moves the counter past the stamp of an empty slot.
 */
#include "Runtime/Platform/iOS/Input/TouchInput.h"

#include <atomic>
#include <cfloat>
#include <cstdio>
#include <set>

#include "Kits/Shell/ShellDevice.h"
#include "Kits/Shell/ShellScreen.h"
#include "Kits/Shell/ShellTouch.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Platform/iOS/Input/MotionInput.h"
#include "Runtime/Platform/iOS/Input/ShellSensors.h"
#include "Runtime/Player/Services/GUIEventManager.h"
#include "Runtime/Player/Services/InputManager.h"
#include "Runtime/Player/Services/ScreenManager.h"

namespace
{
// One tracked touch, used for the live table and for the snapshot. Assigning the struct copies the
// pointer without counting, so each copy needs its own Retain and a later ReleaseSlot.
struct TouchSlot
{
    Touch touch;
    // Holds one reference while the entry is in use; null marks it free.
    ShellTouch* object;
    // The frame that last updated the slot. A value below the counter means it has had no event in
    // the current frame.
    uint32_t frameStamp;
    // Kept across frames, so that an interval runs from event to event and not from frame to
    // frame.
    double lastTimestamp;
    // An end or cancel held back because the touch also began in this frame. Zero means nothing is
    // held back, but it is also the began phase, so test this field with IsFinished.
    int32_t pendingPhase;
};

bool IsFinished(int32_t phase) { return phase == kShellTouchEnded || phase == kShellTouchCancelled; }

TouchSlot s_Slots[kMaxTouchSlots];
// One past the highest slot in use. Slots below it can be free: with 0 and 1 taken and 0 released,
// it stays 2.
int s_UsedCount = 0;
TouchSlot s_Snapshot[kMaxTouchSlots];
int s_SnapshotCount = 0;
// Read by the sensor thread when it queues acceleration samples.
std::atomic<uint32_t> s_FrameCounter{0};

// Allocated at first use and never destroyed, so a view can still be forgotten during static
// destruction. The stored addresses are only compared.
std::set<const ShellView*>& IgnoredViews()
{
    static std::set<const ShellView*>* views = new std::set<const ShellView*>();
    return *views;
}

std::set<const ShellView*>& GameViewViews()
{
    static std::set<const ShellView*>* views = new std::set<const ShellView*>();
    return *views;
}

// Mouse emulation.
Vector2f s_LastMousePosition(0.0f, 0.0f);
// Active touches at the last emulation, which tells which simulated keys may need releasing.
int32_t s_PreviousActiveCount = 0;
bool s_PreviousPressed[2] = {false, false};

// Capabilities decided once per tracking start.
int s_ForceTouch = -1;
int s_PressureSupported = -1;

// The shell's system version as major x 100 + minor, kept per device profile.
int SystemVersionCode()
{
    static uint32_t s_Profile = ~0u;
    static int s_Code = 0;
    const uint32_t profile = ShellGetDeviceProfileVersion();
    if (profile != s_Profile)
    {
        int major = 0;
        int minor = 0;
        const char* version = ShellGetSystemVersion();
        // A major number alone is enough: "9" gives 900 and "10.3" gives 1003. No string, or one
        // without a leading number, gives 0, so the version checks fail.
        if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) < 1)
            major = 0;
        s_Code = major * 100 + minor;
        s_Profile = profile;
    }
    return s_Code;
}

bool ForceTouchAvailable()
{
    // A missing main screen is remembered as no force touch until StartTouchTracking sets the
    // value back to -1.
    if (s_ForceTouch < 0)
    {
        const ShellScreen* screen = ShellGetMainScreen();
        s_ForceTouch = screen != nullptr && screen->IsForceTouchAvailable() ? 1 : 0;
    }
    return s_ForceTouch == 1;
}

// Gives up the entry's reference and zeroes it. On a free entry there is nothing to release, so
// loops may pass over whole tables.
void ReleaseSlot(TouchSlot& slot)
{
    if (slot.object != nullptr)
        slot.object->Release();
    slot = TouchSlot{};
}

void ResetTouches()
{
    for (TouchSlot& slot : s_Slots)
        ReleaseSlot(slot);
    for (TouchSlot& entry : s_Snapshot)
        ReleaseSlot(entry);
    s_UsedCount = 0;
    s_SnapshotCount = 0;
    s_LastMousePosition = Vector2f(0.0f, 0.0f);
    s_PreviousActiveCount = 0;
    s_PreviousPressed[0] = s_PreviousPressed[1] = false;
}

// Clears what is summed up or reported per frame. Position, type, radius, finger id and
// lastTimestamp stay, so the next interval still counts from the previous event.
void ResetSlot(TouchSlot& slot, int32_t phase)
{
    slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
    slot.touch.deltaTime = 0.0f;
    slot.touch.tapCount = 0;
    slot.touch.phase = phase;
    slot.pendingPhase = 0;
    // Without a reported force, 1 out of 1 reads as full pressure.
    slot.touch.pressure = 1.0f;
    slot.touch.maximumPossiblePressure = 1.0f;
    slot.touch.altitudeAngle = 0.0f;
    slot.touch.azimuthAngle = 0.0f;
}

// Matches by object address but passes over a touch that already ended in this frame or has an end
// held back. If the same object comes again, it gets another slot and the first can still show its
// end.
int FindSlot(const ShellTouch* touch, uint32_t frame)
{
    for (int i = 0; i < s_UsedCount; ++i)
    {
        const TouchSlot& slot = s_Slots[i];
        if (slot.object != touch || IsFinished(slot.pendingPhase))
            continue;
        if (slot.frameStamp >= frame && IsFinished(slot.touch.phase))
            continue;
        return i;
    }
    return -1;
}

// Scans the table from 0, not just the used part, so the lowest free index becomes the finger id.
// Returns -1 when every slot is taken.
int TakeFreeSlot(ShellTouch* touch)
{
    for (int i = 0; i < kMaxTouchSlots; ++i)
    {
        TouchSlot& slot = s_Slots[i];
        if (slot.object != nullptr)
            continue;
        slot = TouchSlot{};
        slot.touch.fingerId = i;
        slot.object = touch;
        touch->Retain();
        if (s_UsedCount < i + 1)
            s_UsedCount = i + 1;
        return i;
    }
    return -1;
}

// Applies the changed touches to their slots, then checks the live slots against the event's full
// set of touches.
void ProcessTouchEvent(ShellTouch* const* touches, int count, const ShellTouchEvent& event)
{
    const uint32_t frame = s_FrameCounter.load(std::memory_order_relaxed);
    const int version = SystemVersionCode();
    for (int t = 0; t < count; ++t)
    {
        ShellTouch* touch = touches[t];
        // This comes before the slot search, so a new touch on an ignored view takes no slot.
        if (touch == nullptr || IgnoredViews().count(touch->view) != 0)
            continue;
        int index = FindSlot(touch, frame);
        if (index < 0)
        {
            index = TakeFreeSlot(touch);
            if (index < 0)
            {
                DebugLog("Out of free touches!", 0, __FILE__, __LINE__, kLogModeError);
                // The touch is dropped for this event only; its next event searches for a slot
                // again.
                continue;
            }
        }
        TouchSlot& slot = s_Slots[index];
        const int32_t phase = touch->phase;
        if (phase == kShellTouchBegan)
        {
            // Makes the interval computed below zero for a touch that begins.
            slot.lastTimestamp = touch->timestamp;
            ResetSlot(slot, phase);
        }
        else if (slot.frameStamp < frame)
        {
            // The slot's first event in this frame drops the previous frame's sums and takes the
            // phase as it comes, an end included.
            ResetSlot(slot, phase);
        }
        else if (phase == kShellTouchMoved)
        {
            // A touch that began in this frame stays began when it moves, so that the snapshot
            // shows the start.
            if (slot.touch.phase == kShellTouchStationary)
                slot.touch.phase = kShellTouchMoved;
        }
        else if (IsFinished(phase))
        {
            // An immediate end would hide the start. For a touch that begins and ends in one
            // frame, the phase stays began, and UpdateTouchesForFrame applies the held-back end
            // one frame later.
            if (slot.touch.phase == kShellTouchBegan)
                slot.pendingPhase = phase;
            else
                slot.touch.phase = phase;
        }

        const ShellView* locationView = touch->view;
        // Current and previous location are both measured in the view chosen here; mixing two
        // views would falsify the delta.
        if (touch->view != nullptr && GameViewViews().count(touch->view) != 0)
            locationView = ShellGetGameView();
        // On older systems the type stays 0, direct, from the zeroed slot.
        if (version >= 900)
            slot.touch.type = touch->type;

        float x, y, previousX, previousY;
        touch->LocationInView(locationView, x, y);
        touch->PreviousLocationInView(locationView, previousX, previousY);
        const Vector2f position = ConvertTouchLocation(x, y, locationView);
        const Vector2f previous = ConvertTouchLocation(previousX, previousY, locationView);
        slot.touch.position = position;
        slot.touch.rawPosition = Vector2f(x, y);
        // Adds up over the frame's events. With a 320 x 480 view on a 640 x 960 screen, moving
        // from (160, 120) to (170, 120) to (180, 130) gives 20 + 20 = 40 in x and 0 - 20 = -20 in
        // y.
        slot.touch.deltaPosition.x += position.x - previous.x;
        slot.touch.deltaPosition.y += position.y - previous.y;

        if (version >= 800)
        {
            slot.touch.radius = touch->majorRadius;
            slot.touch.radiusVariance = touch->majorRadiusTolerance;
        }
        slot.touch.tapCount = touch->tapCount;
        const double interval = touch->timestamp - slot.lastTimestamp;
        // A timestamp that runs backwards adds nothing.
        slot.touch.deltaTime += interval > 0.0 ? static_cast<float>(interval) : 0.0f;
        slot.lastTimestamp = touch->timestamp;
        slot.frameStamp = frame;
        // Tests the shell's own type, because the slot's type is not filled in on systems below
        // 9.0.
        if (touch->type == kShellTouchStylus || ForceTouchAvailable())
        {
            slot.touch.pressure = touch->force;
            slot.touch.maximumPossiblePressure = touch->maximumPossibleForce;
        }
    }

    // A live slot whose object the event does not list would go on as stationary and keep its
    // slot. It is cancelled instead, shows once in the next snapshot and is then freed.
    for (int i = 0; i < s_UsedCount; ++i)
    {
        TouchSlot& slot = s_Slots[i];
        if (slot.object == nullptr || IsFinished(slot.touch.phase) || IsFinished(slot.pendingPhase))
            continue;
        if (!event.Contains(slot.object))
        {
            slot.touch.phase = kShellTouchCancelled;
            DebugLog("Stale touch detected!", 0, __FILE__, __LINE__, kLogModeError);
        }
    }
}

// Flips y, because the mouse position grows upwards and event positions grow downwards: 960 - 720
// = 240. The click count is the largest tap count among the first activeCount snapshot entries,
// and at least 1.
InputEventRecord MakeMouseEventRecord(int32_t display, const InputManager& input, int32_t activeCount)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    const float height = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    InputEventRecord record(display);
    record.mousePosition = Vector2f(input.GetMousePosition().x, height - input.GetMousePosition().y);
    record.delta = input.GetMouseDelta();
    record.pressure = 1.0f;
    record.clickCount = 1;
    for (int i = 0; i < activeCount && i < s_SnapshotCount; ++i)
    {
        if (s_Snapshot[i].touch.tapCount > record.clickCount)
            record.clickCount = s_Snapshot[i].touch.tapCount;
    }
    return record;
}

void QueueMouseButtonEvent(int32_t display, const InputManager& input, int32_t activeCount, int32_t button, bool down)
{
    InputEventRecord record = MakeMouseEventRecord(display, input, activeCount);
    record.button = button;
    record.type = down ? InputEventRecord::kMouseDown : InputEventRecord::kMouseUp;
    GetGUIEventManager().QueueEvent(record);
    if (!down)
    {
        // A release of either button is followed by a second one, for button 0, at a point outside
        // any screen.
        InputEventRecord away(display);
        away.type = InputEventRecord::kMouseUp;
        away.button = 0;
        away.mousePosition = Vector2f(FLT_MAX, FLT_MAX);
        GetGUIEventManager().QueueEvent(away);
    }
}

void SendEmulatedMouseEvents(int32_t display, const InputManager& input, int32_t activeCount, const bool pressed[3])
{
    const Vector2f& delta = input.GetMouseDelta();
    const Vector2f& scroll = input.GetScrollDelta();
    // The squares are summed, so the limit is a combined length of 0.001.
    if (delta.x * delta.x + delta.y * delta.y + scroll.x * scroll.x + scroll.y * scroll.y > 1e-6f)
    {
        InputEventRecord record = MakeMouseEventRecord(display, input, activeCount);
        record.type = InputEventRecord::kMouseMove;
        record.button = 0;
        // s_PreviousPressed still holds the last frame's state here, because the button loop runs
        // later. A new press therefore sends a plain move and then its down event; when both
        // buttons are held, button 1 wins.
        if (pressed[0] && s_PreviousPressed[0])
            record.type = InputEventRecord::kMouseDrag;
        if (pressed[1] && s_PreviousPressed[1])
        {
            record.type = InputEventRecord::kMouseDrag;
            record.button = 1;
        }
        GetGUIEventManager().QueueEvent(record);
    }
    // Only buttons 0 and 1 send events; the third exists as a key alone.
    for (int i = 0; i < 2; ++i)
    {
        if (pressed[i] != s_PreviousPressed[i])
        {
            QueueMouseButtonEvent(display, input, activeCount, i, pressed[i]);
            s_PreviousPressed[i] = pressed[i];
        }
    }
}

// Buttons stand for the number of active touches, not for finger ids: two touches hold buttons 0
// and 1, and whichever finger lifts, button 1 goes up.
void EmulateMouseFromTouches(int32_t display)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    const int32_t active = GetActiveTouchCount();
    bool pressed[3];
    for (int i = 0; i < 3; ++i)
    {
        pressed[i] = i < active;
        // A key is released only if the last frame's touches reached it, so without touches the
        // keys are left alone.
        if (input->GetSimulateMouseWithTouches())
        {
            if (pressed[i])
                input->SetKeyState(kKeyCodeMouse0 + i, true);
            else if (i < s_PreviousActiveCount)
                input->SetKeyState(kKeyCodeMouse0 + i, false);
        }
    }
    s_PreviousActiveCount = active;

    if (s_SnapshotCount > 0)
    {
        Vector2f sum(0.0f, 0.0f);
        for (int i = 0; i < s_SnapshotCount; ++i)
        {
            // Ended touches still count in the mean, so the mouse moves to the remaining fingers
            // one frame after a lift.
            if (s_Snapshot[i].touch.type == kShellTouchIndirect)
                continue;
            sum.x += s_Snapshot[i].touch.position.x;
            sum.y += s_Snapshot[i].touch.position.y;
        }
        const float count = static_cast<float>(s_SnapshotCount);
        const Vector2f position(sum.x / count, sum.y / count);
        input->SetMousePosition(position);
        input->SetMouseDelta(Vector2f(position.x - s_LastMousePosition.x, position.y - s_LastMousePosition.y));
        input->SetScrollDelta(Vector2f(0.0f, 0.0f));
        s_LastMousePosition = position;
    }
    SendEmulatedMouseEvents(display, *input, active, pressed);
}

class EngineTouchForwarder : public ShellTouchReceiver
{
public:
    void TouchesBegan(ShellTouch* const* touches, int count, const ShellTouchEvent& event) override
    {
        EngineTouchesBegan(touches, count, event);
    }
    void TouchesMoved(ShellTouch* const* touches, int count, const ShellTouchEvent& event) override
    {
        EngineTouchesMoved(touches, count, event);
    }
    void TouchesEnded(ShellTouch* const* touches, int count, const ShellTouchEvent& event) override
    {
        EngineTouchesEnded(touches, count, event);
    }
    void TouchesCancelled(ShellTouch* const* touches, int count, const ShellTouchEvent& event) override
    {
        EngineTouchesCancelled(touches, count, event);
    }
};
EngineTouchForwarder s_Forwarder;
}  // namespace

// For example, (160, 120) in a 320 x 480 view on a 640 x 960 screen becomes (320, 720). Without a
// screen manager the size is 0 and so is the result.
Vector2f ConvertTouchLocation(float x, float y, const ShellView* view)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    const float screenWidth = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    const float screenHeight = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    const float width = view != nullptr ? view->GetBoundsWidth() : 0.0f;
    const float height = view != nullptr ? view->GetBoundsHeight() : 0.0f;
    // A view without a size has no location: the origin.
    if (width <= 0.0f || height <= 0.0f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(screenWidth * (x / width), screenHeight * (1.0f - y / height));
}

void EngineTouchesBegan(ShellTouch* const* touches, int count, const ShellTouchEvent& event)
{
    ProcessTouchEvent(touches, count, event);
}

void EngineTouchesMoved(ShellTouch* const* touches, int count, const ShellTouchEvent& event)
{
    ProcessTouchEvent(touches, count, event);
}

void EngineTouchesEnded(ShellTouch* const* touches, int count, const ShellTouchEvent& event)
{
    ProcessTouchEvent(touches, count, event);
}

void EngineTouchesCancelled(ShellTouch* const* touches, int count, const ShellTouchEvent& event)
{
    ProcessTouchEvent(touches, count, event);
}

// The receiver is a static object; the caller must not delete it.
ShellTouchReceiver* GetEngineTouchReceiver() { return &s_Forwarder; }

void EngineSetViewTouchMode(const ShellView* view, int32_t mode)
{
    // Clearing both sets first keeps a view in at most one of them.
    EngineForgetView(view);
    if (mode == 0)
        IgnoredViews().insert(view);
    else if (mode == 1)
        GameViewViews().insert(view);
}

// Call this before a view is destroyed: the sets hold bare addresses, and a later view at the same
// address would take over the mode.
void EngineForgetView(const ShellView* view)
{
    IgnoredViews().erase(view);
    GameViewViews().erase(view);
}

void StartTouchTracking()
{
    // A zeroed slot is stamped 0 and has to look older than the first frame.
    s_FrameCounter.store(1, std::memory_order_relaxed);
    s_ForceTouch = -1;
    s_PressureSupported = -1;
    ResetTouches();
    AccelerationQueueClear();
}

void StopInputTracking()
{
    ResetTouches();
    AccelerationQueueClear();
}

// Relaxed order is enough because only the number is shared; no slot data is published through it.
uint32_t GetTouchFrameCounter() { return s_FrameCounter.load(std::memory_order_relaxed); }

// The order matters: held-back ends, then stationary touches, then the copy, then the counter, and
// only then the freeing of finished slots.
void UpdateTouchesForFrame()
{
    const uint32_t frame = s_FrameCounter.load(std::memory_order_relaxed);
    const int used = s_UsedCount;
    if (used == 0)
    {
        for (int i = 0; i < s_SnapshotCount; ++i)
            ReleaseSlot(s_Snapshot[i]);
        s_SnapshotCount = 0;
        s_FrameCounter.store(frame + 1, std::memory_order_relaxed);
    }
    else
    {
        for (int i = 0; i < used; ++i)
        {
            TouchSlot& slot = s_Slots[i];
            if (slot.object == nullptr || slot.frameStamp >= frame || IsFinished(slot.touch.phase))
                continue;
            if (IsFinished(slot.pendingPhase))
            {
                slot.touch.phase = slot.pendingPhase;
                slot.pendingPhase = 0;
                slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
                slot.frameStamp = frame;
            }
        }
        // Slots still unstamped had no event in this frame. Interval, tap count and pressure keep
        // their last values.
        for (int i = 0; i < used; ++i)
        {
            TouchSlot& slot = s_Slots[i];
            if (slot.object == nullptr || slot.frameStamp >= frame || IsFinished(slot.touch.phase))
                continue;
            slot.touch.phase = kShellTouchStationary;
            slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
            slot.frameStamp = frame;
        }

        int copied = 0;
        for (int i = 0; i < used; ++i)
        {
            const TouchSlot& slot = s_Slots[i];
            if (slot.object == nullptr)
                continue;
            // The snapshot needs its own reference, since the slot may be released below while the
            // copy is read until the next update.
            slot.object->Retain();
            ReleaseSlot(s_Snapshot[copied]);
            s_Snapshot[copied++] = slot;
        }
        // With fewer touches than last frame, the leftover entries would keep their objects alive.
        for (int i = copied; i < s_SnapshotCount; ++i)
            ReleaseSlot(s_Snapshot[i]);
        s_SnapshotCount = copied;

        s_FrameCounter.store(frame + 1, std::memory_order_relaxed);
        // Freed after the copy, so an end has been shown once. A touch with a held-back end is
        // still began here and survives into the next frame.
        for (int i = 0; i < used; ++i)
        {
            TouchSlot& slot = s_Slots[i];
            if (slot.object == nullptr || IsFinished(slot.touch.phase))
                ReleaseSlot(slot);
        }
    }
    // Lowers the mark past free slots at the top; gaps further down remain.
    while (s_UsedCount > 0 && s_Slots[s_UsedCount - 1].object == nullptr)
        --s_UsedCount;

    EmulateMouseFromTouches(0);
    PollGameControllers();
}

int32_t GetTouchCount() { return s_SnapshotCount; }

bool GetTouch(int32_t index, Touch& out)
{
    if (index < 0 || index >= s_SnapshotCount)
        return false;
    out = s_Snapshot[index].touch;
    return true;
}

bool IsMousePresent() { return false; }

bool IsTouchPressureSupported()
{
    if (s_PressureSupported < 0)
    {
        if (ForceTouchAvailable())
            s_PressureSupported = 1;
        else
            s_PressureSupported = SystemVersionCode() >= 901 && ShellIsStylusCapableDevice() ? 1 : 0;
    }
    return s_PressureSupported == 1;
}

int32_t GetActiveTouchCount()
{
    int32_t active = 0;
    for (int i = 0; i < s_SnapshotCount; ++i)
    {
        const TouchSlot& entry = s_Snapshot[i];
        if (entry.object != nullptr && !IsFinished(entry.touch.phase) && entry.touch.type != kShellTouchIndirect)
            ++active;
    }
    return active;
}
