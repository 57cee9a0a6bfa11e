/*
 * Holds callbacks in a map ordered by due time and runs the due ones from Update. CallDelayed
 * works out the due time and inserts an entry; Update takes it out before calling back, so
 * callbacks are free to schedule and cancel. Update and the cancelling methods share m_Next, which
 * Erase keeps pointing at a live entry or the end. Clean-up functions release user data when a
 * call is cancelled, cleared or finds its object gone, and after a one-time callback that returns
 * 1.
 */
#include "Runtime/Core/GameObjects/DelayedCallManager.h"

#include <limits>
#include <utility>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/TimeManagerInterface.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"

// m_Next is the entry Update visits next; it rests at the end of the map when no Update is
// running.
DelayedCallManager::DelayedCallManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Next(m_Calls.end()), m_UpdateCount(0)
{
}

DelayedCallManager::~DelayedCallManager() = default;

void DelayedCallManager::WillUnregister()
{
    ClearAll();
    GlobalGameManager::WillUnregister();
}

void DelayedCallManager::RegisterClass()
{
    RegisterObjectClass<DelayedCallManager>(false);
}

DelayedCall* DelayedCallManager::CallDelayed(DelayedCallFunction callback, Object* object, void* userData,
                                             CleanupUserDataFunction cleanup, uint32_t mode, float delay,
                                             float repeatRate)
{
    return CallDelayed(callback, object != nullptr ? object->GetInstanceID() : kInstanceIDNone, userData, cleanup,
                       mode, delay, repeatRate);
}

DelayedCall* DelayedCallManager::CallDelayed(DelayedCallFunction callback, InstanceID object, void* userData,
                                             CleanupUserDataFunction cleanup, uint32_t mode, float delay,
                                             float repeatRate)
{
    const TimeManagerInterface* timeManager = GetTimeManagerInterface();
    if (timeManager == nullptr)
    {
        // The clean-up is not run on this path, so userData stays with the caller.
        LogFormat(kLogModeError, object, "A delayed call cannot be scheduled: no time manager is installed.");
        return nullptr;
    }

    // Starting from the largest double lets the earlier clock win when both mode bits are set:
    // fixed time 1.98 and frame time 2.0 with a delay of 0.5 give a due time of 2.48.
    double base = std::numeric_limits<double>::max();
    if ((mode & kDelayedCallFixedStep) != 0)
        base = timeManager->GetFixedTime();
    if ((mode & kDelayedCallDynamicFrame) != 0)
    {
        const double frameTime = timeManager->GetFrameTime();
        if (frameTime < base)
            base = frameTime;
    }
    if ((mode & (kDelayedCallFixedStep | kDelayedCallDynamicFrame)) == 0)
        base = timeManager->GetCurTime();

    DelayedCall call;
    call.time = base + static_cast<double>(delay);
    // Scheduled in frame 10, the call stores 11 and Update passes over it until the frame count
    // reaches 11; -1 sets no such limit.
    call.frame = (mode & kDelayedCallWaitForNextFrame) != 0 ? timeManager->GetFrameCount() + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.object = object;
    call.mode = mode;
    // Update raises the counter before it walks the map, so a call scheduled by a callback carries
    // the current count and is passed over until a later Update, even with a delay of 0.
    call.stamp = m_UpdateCount;
    // A multimap inserts after every entry of an equal key: first in, first out.
    Container::iterator it = m_Calls.insert(std::make_pair(call.time, call));
    // Points into the map, so it is valid only until the entry is erased. A repeating call is
    // replaced by a new entry each time it runs.
    return &it->second;
}

DelayedCallManager::Container::iterator DelayedCallManager::Erase(Container::iterator it)
{
    // Without this step, a callback that cancels the entry due next would leave Update holding an
    // erased iterator.
    if (it == m_Next)
        ++m_Next;
    return m_Calls.erase(it);
}

namespace
{
// Carries what a clean-up needs once its map entry is gone.
struct PendingCleanup
{
    CleanupUserDataFunction cleanup;
    void* userData;
};

void RunCleanups(const dynamic_array<PendingCleanup>& cleanups)
{
    for (const PendingCleanup& pending : cleanups)
    {
        if (pending.cleanup != nullptr)
            pending.cleanup(pending.userData);
    }
}
}  // namespace

template<class Selects>
void DelayedCallManager::CancelWhere(Selects selects)
{
    // Every selected entry leaves the map before any clean-up runs, so a
    // clean-up that cancels or schedules calls finds a consistent manager.
    dynamic_array<PendingCleanup> cleanups(kMemTempAlloc);
    Container::iterator it = m_Calls.begin();
    while (it != m_Calls.end())
    {
        if (!selects(it->second))
        {
            ++it;
            continue;
        }
        cleanups.push_back(PendingCleanup{it->second.cleanup, it->second.userData});
        it = Erase(it);
    }
    RunCleanups(cleanups);
}

void DelayedCallManager::CancelCallDelayed(InstanceID object, DelayedCallFunction callback,
                                           ShouldCancelCallFunction match, void* matchData)
{
    // A null match selects every call with this object and callback. The match function runs while
    // the map is being walked, so it must not cancel calls itself.
    CancelWhere([&](const DelayedCall& call) {
        return call.object == object && call.callback == callback &&
               (match == nullptr || match(call.userData, matchData) != 0);
    });
}

void DelayedCallManager::CancelCallDelayed2(InstanceID object, DelayedCallFunction callbackA,
                                            DelayedCallFunction callbackB)
{
    // Testing both callbacks in one pass takes the calls of both out before the first clean-up
    // runs.
    CancelWhere([&](const DelayedCall& call) {
        return call.object == object && (call.callback == callbackA || call.callback == callbackB);
    });
}

bool DelayedCallManager::HasDelayedCall(InstanceID object, DelayedCallFunction callback,
                                        ShouldCancelCallFunction match, void* matchData) const
{
    for (const auto& entry : m_Calls)
    {
        const DelayedCall& call = entry.second;
        // Asked from inside a callback, this no longer finds the one-time call being run, but does
        // find the next round of a repeating one.
        if (call.object == object && call.callback == callback &&
            (match == nullptr || match(call.userData, matchData) != 0))
            return true;
    }
    return false;
}

void DelayedCallManager::Update(uint32_t mode)
{
    const TimeManagerInterface* timeManager = GetTimeManagerInterface();
    if (timeManager == nullptr)
        return;
    const double now = timeManager->GetCurTime();
    const int32_t frame = timeManager->GetFrameCount();
    ++m_UpdateCount;
    if (m_Calls.empty())
        return;

    Container::iterator it = m_Calls.begin();
    // Entries are in time order, so the first one not yet due ends the walk.
    while (it != m_Calls.end() && it->first <= now)
    {
        m_Next = std::next(it);
        DelayedCall& call = it->second;
        if ((call.mode & mode) == 0 || call.stamp == m_UpdateCount || call.frame > frame)
        {
            it = m_Next;
            continue;
        }

        // Live objects only: a call never loads its object.
        Object* object = Object::IDToPointer(call.object);
        // Copied out because erasing the entry destroys what call refers to.
        const DelayedCallFunction callback = call.callback;
        const CleanupUserDataFunction cleanup = call.cleanup;
        void* userData = call.userData;
        if (object != nullptr && call.repeat)
        {
            DelayedCall copy = call;
            // Counts from the old due time, not from now, so late updates cause no drift: due at
            // 1.0 with a rate of 0.5 and run at 1.2, the next is due at 1.5.
            copy.time += static_cast<double>(copy.repeatRate);
            if ((copy.mode & kDelayedCallWaitForNextFrame) != 0)
                copy.frame = frame + 1;
            // The next round is entered before the callback runs, so the callback can cancel its
            // own repetition. The clean-up stays with the new entry.
            m_Calls.insert(std::make_pair(copy.time, copy));
            Erase(it);
            callback(object, userData);
        }
        else if (object != nullptr)
        {
            Erase(it);
            const int result = callback(object, userData);
            // Any other result leaves the user data alone here.
            if (cleanup != nullptr && result == 1)
                cleanup(userData);
        }
        else
        {
            // With its object gone even a repeating call ends here: the callback is skipped and
            // only the clean-up runs.
            Erase(it);
            if (cleanup != nullptr)
                cleanup(userData);
        }
        // Read again after the callback, since cancelling may have moved it on and ClearAll sets
        // it to the end, which stops the loop.
        it = m_Next;
    }
    m_Next = m_Calls.end();
}

void DelayedCallManager::ClearAll()
{
    // Calls scheduled by the callbacks below belong to the manager's next
    // life; the ones present now are run, cleaned up and dropped.
    Container calls;
    calls.swap(m_Calls);
    // After the swap the old iterator belongs to the local map, so an Update in progress must not
    // follow it.
    m_Next = m_Calls.end();

    for (auto& entry : calls)
    {
        const DelayedCall& call = entry.second;
        if ((call.mode & kDelayedCallRunOnClearAll) == 0)
            continue;
        // Runs whether or not the call is due, and the result is ignored because the loop below
        // cleans up in every case.
        if (Object* object = Object::IDToPointer(call.object))
            call.callback(object, call.userData);
    }
    // A separate pass, so that no user data is released before the last callback has run.
    for (auto& entry : calls)
    {
        const DelayedCall& call = entry.second;
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
}

QUARN_IMPLEMENT_MANAGER_GETTERS(DelayedCallManager, ManagerContext::kDelayedCallManager)

DelayedCallManager* SetDelayedCallManager(DelayedCallManager* manager)
{
    // Read before the slot is overwritten; the previous manager is handed back, not deleted here.
    DelayedCallManager* previous = GetDelayedCallManagerPtr();
    GetManagerContext().SetManager(ManagerContext::kDelayedCallManager, manager);
    return previous;
}
