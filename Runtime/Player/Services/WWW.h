// The download object as the engine's consumers see it (audio clips fed by a
// download read its received bytes). Reference counted: Retain adds one
// reference atomically, Release drops one and destroys the download at zero.
// The received bytes form one growing range from the first byte of the file;
// bytes once received do not change. LockPartialData/UnlockPartialData
// bracket every access to them.
#pragma once

#include <cstddef>
#include <cstdint>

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
