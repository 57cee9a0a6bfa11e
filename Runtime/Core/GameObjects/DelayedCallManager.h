// DelayedCallManager: runs functions on objects later: after a delay in
// seconds, not before the next frame, repeatedly at a fixed rate, or at a
// given point of the frame. Script invocation, coroutine resumption, the
// deferred start message of scripts and delayed destruction are built on it.
//
// Every call is bound to an object by instance ID and runs only while that
// object is alive; a call whose object is gone is dropped with its clean-up.
// The player loop runs Update several times per frame, once per phase (a
// mode bit), and each call states in which phases it may run. Calls are kept
// in time order; equal times run first in, first out. A call scheduled
// during an update waits for the next update even when it is already due.
//
// Times and the frame count come from the time manager (TimeManagerInterface.h).
// Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Managers/GameManager.h"

// The callback: (object, user data); returning 1 means the user data is no
// longer needed.
typedef int (*DelayedCallFunction)(Object* object, void* userData);
// Releases the user data.
typedef void (*CleanupUserDataFunction)(void* userData);
// Selects calls to cancel: (user data, match data), non-zero to select.
typedef int (*ShouldCancelCallFunction)(void* userData, void* matchData);

enum DelayedCallMode : uint32_t
{
    // After each fixed step; the time base includes the fixed clock.
    kDelayedCallFixedStep = 0x1,
    // After the script update and after the late update; the time base
    // includes the frame clock.
    kDelayedCallDynamicFrame = 0x2,
    // Early in the frame, before the fixed-step loop.
    kDelayedCallStartOfFrame = 0x4,
    // Not a phase: not before the next frame, at scheduling and at each repeat.
    kDelayedCallWaitForNextFrame = 0x8,
    // After a scene load has completed.
    kDelayedCallAfterLoading = 0x10,
    // At the end of the frame.
    kDelayedCallEndOfFrame = 0x20,
    // Not a phase: also runs once when the manager is cleared.
    kDelayedCallRunOnClearAll = 0x40,
};

struct DelayedCall
{
    // When the call becomes due; the ordering key.
    double time;
    // The first frame count at which it may run; -1 when unrestricted.
    int32_t frame;
    float repeatRate;
    bool repeat;
    void* userData;
    DelayedCallFunction callback;
    // May be null. Runs when the call is cancelled, when its object is gone,
    // after a non-repeating call whose callback returned 1, and when the
    // manager is cleared.
    CleanupUserDataFunction cleanup;
    InstanceID object;
    uint32_t mode;
    // The manager's update count when the call was scheduled.
    int32_t stamp;
};

class DelayedCallManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager, CLASS_DelayedCallManager)
public:
    typedef std::multimap<double, DelayedCall> Container;

    DelayedCallManager(MemoryLabel label, ObjectCreationMode mode);
    // Frees every entry without calling anything.
    ~DelayedCallManager() override;

    void WillUnregister() override;

    // Schedules callback(object, user data) delay seconds after the time base
    // that the mode selects. A repeat rate other than 0 repeats the call at
    // that rate. Returns the new entry; null when no time manager is
    // installed (nothing is scheduled then).
    DelayedCall* CallDelayed(DelayedCallFunction callback, Object* object, void* userData,
                             CleanupUserDataFunction cleanup, uint32_t mode, float delay, float repeatRate);
    DelayedCall* CallDelayed(DelayedCallFunction callback, InstanceID object, void* userData,
                             CleanupUserDataFunction cleanup, uint32_t mode, float delay, float repeatRate);

    // Removes every call of the object with the callback that the match
    // function selects (all of them without one), calling their clean-ups.
    void CancelCallDelayed(InstanceID object, DelayedCallFunction callback, ShouldCancelCallFunction match,
                           void* matchData);
    // Removes every call of the object whose callback is either one.
    void CancelCallDelayed2(InstanceID object, DelayedCallFunction callbackA, DelayedCallFunction callbackB);
    void CancelAllCallDelayed(InstanceID object, DelayedCallFunction callbackA, DelayedCallFunction callbackB)
    {
        CancelCallDelayed2(object, callbackA, callbackB);
    }
    bool HasDelayedCall(InstanceID object, DelayedCallFunction callback, ShouldCancelCallFunction match,
                        void* matchData) const;

    // Runs the due calls of one phase.
    virtual void Update(uint32_t mode);

    // Runs the calls marked kDelayedCallRunOnClearAll whose object is alive,
    // then every clean-up, then empties the manager.
    void ClearAll();

    size_t GetCallCount() const { return m_Calls.size(); }
    int32_t GetUpdateCount() const { return m_UpdateCount; }

    static void RegisterClass();

private:
    // Erases an entry, moving the running update's next entry past it first.
    Container::iterator Erase(Container::iterator it);
    template<class Selects>
    void CancelWhere(Selects selects);

    Container m_Calls;
    Container::iterator m_Next;
    int32_t m_UpdateCount;
};

// The engine's manager: manager context index 8. Null while none is stored.
DelayedCallManager* GetDelayedCallManagerPtr();
DelayedCallManager& GetDelayedCallManager();
// Stores the manager in that slot (null clears it); returns the previous one.
DelayedCallManager* SetDelayedCallManager(DelayedCallManager* manager);
