/*
 * Polls a download once a frame through delayed calls. CallWhenDone packs the callback and its
 * data into a heap record and queues LookAtDownload, which queues itself again until IsDone
 * answers true. The record travels as the data of each call, and EndWait frees it, also when the
 * first queueing fails.
 */
#include "Runtime/Player/Services/WWW.h"

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
const uint32_t kWhenDoneModes = kDelayedCallDynamicFrame | kDelayedCallWaitForNextFrame;

struct WhenDoneWait
{
    WWW* www;
    WWW::DoneCallback callback;
    void* userData;
    CleanupUserDataFunction cleanup;
};

void EndWait(void* data)
{
    WhenDoneWait* wait = static_cast<WhenDoneWait*>(data);
    WWW* www = wait->www;
    // The fields are copied out first because the record is freed before they are used. The
    // cleanup comes last, when neither the record nor its reference is held any more.
    const CleanupUserDataFunction cleanup = wait->cleanup;
    void* userData = wait->userData;
    QUARN_DELETE(wait, kMemWebRequest);
    www->Release();
    if (cleanup != nullptr)
        cleanup(userData);
}

// Once a frame: the callback once the download is done (the wait ends with
// it), else the same wait again on the next frame.
int LookAtDownload(Object* owner, void* data)
{
    WhenDoneWait* wait = static_cast<WhenDoneWait*>(data);
    if (wait->www->IsDone())
    {
        wait->callback(owner, wait->userData);
        return 1;
    }
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    // The new call takes over the same record, so this one answers 0 to leave it alive. It answers
    // 1 when the wait is over or could not be queued again.
    if (manager != nullptr && manager->CallDelayed(&LookAtDownload, owner, data, &EndWait, kWhenDoneModes, 0.0f, 0.0f) != nullptr)
        return 0;
    return 1;
}
}  // namespace

bool WWW::CallWhenDone(DoneCallback callback, Object* owner, void* userData, CleanupUserDataFunction cleanup)
{
    // Taken before queueing, so the download outlives the wait; on failure EndWait below gives it
    // back.
    Retain();
    WhenDoneWait* wait = QUARN_NEW(WhenDoneWait, kMemWebRequest){this, callback, userData, cleanup};
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager != nullptr && owner != nullptr &&
        manager->CallDelayed(&LookAtDownload, owner, wait, &EndWait, kWhenDoneModes, 0.0f, 0.0f) != nullptr)
        return true;
    EndWait(wait);
    return false;
}

void WWW::CancelCallWhenDone(InstanceID owner, void* userData)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr)
        return;
    manager->CancelCallDelayed(
        owner, &LookAtDownload,
        [](void* data, void* match) -> int { return static_cast<WhenDoneWait*>(data)->userData == match ? 1 : 0; },
        userData);
}
