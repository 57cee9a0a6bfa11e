// The download object as the engine's consumers see it (audio clips fed by a
// download read its received bytes). Reference counted: Retain adds one
// reference atomically, Release drops one and destroys the download at zero.
// The received bytes form one growing range from the first byte of the file;
// bytes once received do not change. LockPartialData/UnlockPartialData
// bracket every access to them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/GameObjects/DelayedCallManager.h"

class AudioClip;

class WWW
{
public:
    void Retain() { __atomic_fetch_add(&m_RefCount, 1, __ATOMIC_SEQ_CST); }
    void Release()
    {
        if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_SEQ_CST) == 0)
            Destroy();
    }
    int32_t GetRefCount() const { return __atomic_load_n(&m_RefCount, __ATOMIC_SEQ_CST); }

    // The download's kind; a plain download reports 1.
    virtual uint32_t GetKind() const { return 1; }
    virtual bool IsDone() const = 0;
    // The downloaded fraction, 0 to 1.
    virtual float GetProgress() const = 0;
    virtual const char* GetUrl() const = 0;
    virtual const uint8_t* GetPartialData() const = 0;
    virtual size_t GetPartialSize() const = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;

    // Calls callback(owner, userData) on the main thread once the download
    // is done, looking once a frame through a delayed call on the owner
    // (modes 10: the frame update, never before the next frame). The wait
    // holds a reference on the download; when its call goes (after the
    // callback, when the owner is gone, or through CancelCallWhenDone) the
    // reference goes and cleanup(userData) runs, when given. False (cleanup
    // run at once) when no delayed-call manager can take the wait.
    typedef void (*DoneCallback)(Object* owner, void* userData);
    bool CallWhenDone(DoneCallback callback, Object* owner, void* userData, CleanupUserDataFunction cleanup);
    // Removes the waits on the owner whose user data is userData.
    static void CancelCallWhenDone(InstanceID owner, void* userData);

    // The clip the download feeds (not owned).
    void SetAudioClip(AudioClip* clip) { m_AudioClip = clip; }
    AudioClip* GetAudioClip() const { return m_AudioClip; }

protected:
    WWW() = default;
    virtual ~WWW() {}
    // Frees the download when the last reference goes.
    virtual void Destroy() { delete this; }

private:
    int32_t m_RefCount = 1;
    AudioClip* m_AudioClip = nullptr;
};
