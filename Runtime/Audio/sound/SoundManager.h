// The sound manager owns every kit sound the engine plays for a clip. Each
// kit sound is wrapped in a SoundHandle::Instance that follows its
// non-blocking open, starts the channels asked for while it was still
// opening, and is destroyed only in the manager's per-frame Update, once the
// kit has finished opening it. Everything else holds sounds through
// SoundHandle, a counted reference that reads as empty once the sound is
// destroyed or explicitly unloaded.
//
// Lists (intrusive, doubly linked): every channel in creation order; sounds
// still opening, ready sounds and sounds waiting for destruction (each sound
// is in exactly one of those three); clips whose load state differs from
// their default. A sound's load state: 0 none, 1 the bank is opening, 2 the
// bank is open and its sub-sound opening, 3 ready, 4 failed.
//
// Main thread only (each entry point checks it and logs "Function %s may only
// be called from main thread!"), except CreateSoundInstance, which the clip
// layer also runs on the loading thread and which touches no list.
#pragma once

#include <cstdint>

#include "Kits/Audio/AudioKit.h"
#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Serialize/StreamedResource.h"

class SampleClip;
class SoundChannel;
class SoundChannelInstance;

// The user data the kit carries for sounds and channels: a type tag (CRC-32
// of the owning type's name), the owner, the name. Callbacks ignore user data
// whose tag is not the one they expect.
struct SoundUserDataGeneric
{
    uint32_t tag;
    void* object;
    const char* typeText;
};

// CRC-32 (IEEE, reflected) of a type name.
uint32_t GetUserDataTag(const char* typeText);

// The clip of the sound instance a kit sound belongs to (through the
// sound's user data); null for a sound of no instance or without a clip.
SampleClip* SampleClipOfFMODSound(FMOD::Sound* sound);

// The shared record every counted reference to an owner points at; the owner
// clears the target when it goes.
class WeakPtrSharedData : public ThreadSharedObject
{
public:
    virtual void* GetTargetPointer() const = 0;
};

template<class T>
struct WeakPtr
{
    class SharedData : public WeakPtrSharedData
    {
    public:
        explicit SharedData(T* target) : m_Target(target) {}
        void* GetTargetPointer() const override { return m_Target; }
        T* GetTarget() const { return m_Target; }
        void ClearTarget() { m_Target = nullptr; }

    private:
        T* m_Target;
    };
};

// Intrusive list helpers over IntrusiveListNode: a head is a node linked to
// itself.
template<class T>
inline void SoundListInit(IntrusiveListNode<T>& head)
{
    head.prev = &head;
    head.next = &head;
}
template<class T>
inline bool SoundListEmpty(const IntrusiveListNode<T>& head)
{
    return head.next == &head;
}
template<class T>
inline void SoundListPushBack(IntrusiveListNode<T>& head, IntrusiveListNode<T>& node)
{
    node.RemoveFromList();
    node.prev = head.prev;
    node.next = &head;
    head.prev->next = &node;
    head.prev = &node;
}
// Unlinks every node, leaving the head linked to itself.
template<class T>
inline void SoundListClear(IntrusiveListNode<T>& head)
{
    while (!SoundListEmpty(head))
        head.next->RemoveFromList();
}
template<class T>
inline int SoundListCount(const IntrusiveListNode<T>& head)
{
    int count = 0;
    for (const IntrusiveListNode<T>* node = head.next; node != &head; node = node->next)
        ++count;
    return count;
}

class SoundHandle;

// What a handle offers about its sound; every operation answers for a sound
// that is gone too (through SoundHandle's own forms).
class SoundHandleAPI
{
public:
    enum LoadState : int32_t
    {
        kLoadStateNone = 0,
        kLoadStateLoadingBank = 1,
        kLoadStateLoadingSubSound = 2,
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4,
    };

    int32_t GetLoadState() const { return m_LoadState; }
    // 0 unless ready.
    uint32_t GetLengthPCM() const;
    float GetLengthMS() const;
    float GetFrequency() const;
    FMOD_MODE GetMode() const { return m_Mode; }
    // The playable sound (a sub-sound of the bank or the sound itself).
    FMOD::Sound* GetFMODSound() const { return m_Sound; }
    SampleClip* GetClip() const { return m_Clip; }
    const StreamedResource& GetResource() const { return m_Resource; }

protected:
    FMOD::Sound* m_FSB = nullptr;
    FMOD::Sound* m_Sound = nullptr;
    int32_t m_LoadState = kLoadStateNone;
    FMOD_MODE m_Mode = 0;
    SampleClip* m_Clip = nullptr;
    StreamedResource m_Resource;
};

class SoundHandle
{
public:
    class Instance;
    typedef SoundHandleAPI::LoadState LoadState;
    // Flag bit 1: at most one channel per sound instance; a second play opens
    // the sound again.
    enum : uint32_t
    {
        kOneChannelPerInstance = 2,
    };

    SoundHandle() = default;
    // Takes a reference on the instance's shared record.
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    // The instance, or null when the handle is empty or its sound is gone.
    Instance* GetInstance() const;
    SoundHandleAPI* operator->() const;
    bool IsValid() const { return GetInstance() != nullptr; }
    bool IsNull() const { return m_Shared == nullptr; }

    // The handle API answered for a missing sound too.
    int32_t GetLoadState() const;
    uint32_t GetLengthPCM() const;
    float GetLengthMS() const;
    float GetFrequency() const;

    SoundChannel CreateChannel(bool paused);
    // Empties the handle.
    void Release();

    bool operator==(const SoundHandle& other) const { return m_Shared == other.m_Shared; }
    bool operator!=(const SoundHandle& other) const { return m_Shared != other.m_Shared; }

private:
    WeakPtr<Instance>::SharedData* m_Shared = nullptr;
};

class SoundHandle::Instance : public SoundHandleAPI
{
public:
    Instance();
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    // Explicit unload: stops every channel, empties every handle, disposes.
    void Dispose();
    // Disposes a ready or failed sound that no handle refers to any more.
    void ReleaseIfNotReferenced();
    void UpdateLoadState();

    WeakPtr<Instance>::SharedData* GetSharedData() const { return m_SharedData; }
    uint32_t GetFlags() const { return m_Flags; }
    int32_t GetSubSoundIndex() const { return m_SubSoundIndex; }
    bool IsDisposed() const { return m_Disposed; }
    int GetChannelCount() const { return SoundListCount(m_Channels); }
    int GetPendingCount() const { return SoundListCount(m_PendingChannels); }

private:
    friend class SoundManager;
    friend class SoundChannelInstance;

    IntrusiveListNode<Instance> m_Node;
    SoundUserDataGeneric m_UserData;
    int32_t m_SubSoundIndex = -1;
    IntrusiveListNode<SoundChannelInstance> m_Channels;
    uint32_t m_Flags = 0;
    IntrusiveListNode<SoundChannelInstance> m_PendingChannels;
    bool m_Disposed = false;
    WeakPtr<Instance>::SharedData* m_SharedData = nullptr;
};

class SoundManager
{
public:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // A new sound instance over the resource's byte range, or an empty handle.
    SoundHandle GetHandle(const StreamedResource& resource, int32_t subSoundIndex, FMOD_MODE mode, uint32_t flags,
                          SampleClip* clip);
    FMOD_RESULT CreateSoundInternal(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                    SoundHandle& handle, uint32_t flags, SampleClip* clip);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags,
                                   int32_t subSoundIndex, int32_t loadState);
    // The one place kit sounds are made; any thread. Offsets and sizes above
    // 32 bits are refused.
    static FMOD_RESULT CreateSoundInstance(SoundHandle::Instance** instance, const char* nameOrData, FMOD_MODE mode,
                                           SampleClip* clip, uint64_t length, uint64_t offset,
                                           FMOD_CREATESOUNDEXINFO* exinfo, const char* nameForMessages = nullptr);
    // Frees an instance CreateSoundInstance made that was never integrated
    // (its kit sound included); any thread.
    static void DestroyUnintegratedInstance(SoundHandle::Instance* instance);

    void DisposeSound(SoundHandle::Instance* instance);
    // Blocks (10 ms steps) until every disposed sound is destroyed; gives up
    // after the flush timeout, naming the clips, and releases their kit
    // sounds anyway.
    void FlushDisposedSounds();
    void Update();
    void UpdateChannels();

    void RegisterModifiedClip(SampleClip* clip);
    // A clip that goes: sounds that outlive it (held by their channels) stop
    // naming it.
    void ForgetClip(const SampleClip* clip);
    void UnloadClip(SampleClip* clip);
    void OnExitPlayMode();
    static void OnExitPlayModeStatic();

    // How long a flush waits for opens to finish (5 s).
    void SetFlushTimeout(double seconds) { m_FlushTimeout = seconds; }

    int GetLoadingCount() const { return SoundListCount(m_LoadingSounds); }
    int GetLoadedCount() const { return SoundListCount(m_LoadedSounds); }
    int GetDisposedCount() const { return SoundListCount(m_DisposedSounds); }
    int GetChannelCount() const { return SoundListCount(m_Channels); }
    bool IsModifiedClip(const SampleClip* clip) const;

private:
    friend class SoundHandle::Instance;
    friend class SoundChannelInstance;
    friend class SampleClip;

    void StartPendingChannels(SoundHandle::Instance& instance);
    void DestroyInstance(SoundHandle::Instance* instance);
    void ForceDestroyDisposed(SoundHandle::Instance* instance);

    IntrusiveListNode<SoundChannelInstance> m_Channels;
    IntrusiveListNode<SoundHandle::Instance> m_LoadingSounds;
    IntrusiveListNode<SoundHandle::Instance> m_LoadedSounds;
    IntrusiveListNode<SoundHandle::Instance> m_DisposedSounds;
    IntrusiveListNode<SampleClip> m_ModifiedClips;
    double m_FlushTimeout = 5.0;
};

// The audio manager's sound manager; null when audio is not running.
SoundManager* GetSoundManager();

// Logs "Function %s may only be called from main thread!" and answers false
// off the main thread.
bool CheckSoundMainThread(const char* function);
