/*
 * Opens FMOD sounds for audio clips, hands them out through counted handles and starts channels on
 * them. CreateSoundInstance makes the kit sound, and IntegrateFMODSound then files it in the
 * manager's loading or loaded list. Update has to be called regularly on the main thread: it polls
 * opening sounds, starts channels queued on those that became ready, and deletes disposed ones.
 * Disposing a sound moves it to another list rather than deleting it, so an instance can cause its
 * own disposal while one of its methods still runs; the deletion follows in Update or in a flush.
 */
#include "Runtime/Audio/sound/SoundManager.h"

#include <chrono>
#include <cstring>

#include "Runtime/Audio/AudioCheck.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
const char* const kSoundManagerSource = "Runtime/Audio/sound/SoundManager.cpp";
// __LINE__ and #call expand where the macro is used, so a logged failure names the calling line
// and the exact call text.
#define SOUND_MANAGER_CHECK(call) CheckFMODResult((call), kSoundManagerSource, __LINE__, #call)

const char kInstanceTypeText[] = "SoundHandle::Instance";

// Null both when there is no audio manager and when audio is not running, so callers need a single
// test before they use the kit.
FMOD::System* RunningSoundSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || !manager->IsRunning())
        return nullptr;
    return manager->GetFMODSystem();
}

// Instances may have no clip, or lose it through ForgetClip; messages about them are then logged
// with ID 0.
int32_t ClipInstanceID(const SampleClip* clip)
{
    return clip != nullptr ? clip->GetInstanceID() : 0;
}

// The sub-sound of that index; null for a sound without sub-sounds (it is
// played whole). A bank whose sub-sound the kit refuses sets refused: the
// kit cannot play a bank of several sub-sounds as a whole, so such a sound
// would read ready and then refuse every play.
FMOD::Sound* FindSubSound(FMOD::Sound* sound, int32_t index, bool& refused)
{
    refused = false;
    int numSubSounds = 0;
    SOUND_MANAGER_CHECK(sound->getNumSubSounds (&numSubSounds));
    if (numSubSounds < 1)
        return nullptr;
    FMOD::Sound* subSound = nullptr;
    // Indexes count from 0: in a bank of three sub-sounds, index 2 is the last one, and index 3
    // fails here and marks the bank as refused.
    if (sound->getSubSound(index, &subSound) != FMOD_OK)
    {
        refused = true;
        return nullptr;
    }
    return subSound;
}

void LogRefusedSubSound(const SampleClip* clip, int32_t index)
{
    LogFormat(kLogModeError, ClipInstanceID(clip), "The sample bank of audio clip '%s' has no sub-sound %d; it is not loaded",
              clip != nullptr ? clip->GetName() : "", index);
}

void LogGiveUp(const SampleClip* clip)
{
    LogFormat(kLogModeError, ClipInstanceID(clip),
              "Gave up waiting for the sound of audio clip '%s' to finish opening; it is released unopened",
              clip != nullptr ? clip->GetName() : "");
}

// The messages of a start the kit refused.
void LogPlayFailure(FMOD_RESULT result, const SampleClip* clip)
{
    // A full channel pool and a busy stream are logged as warnings; whatever else stops a start is
    // logged as an error.
    if (result == FMOD_ERR_CHANNEL_ALLOC)
        LogFormat(kLogModeWarning, ClipInstanceID(clip), "Ran out of virtual channels. Sound will not be played.");
    else if (result == FMOD_ERR_NOTREADY)
        LogFormat(kLogModeWarning, ClipInstanceID(clip), "Streaming system overload -- deferring playback. FMOD Error: %s",
                  FMOD_ErrorString(result));
    else
        LogFormat(kLogModeError, ClipInstanceID(clip), "Sound could not be played. FMOD Error: %s",
                  FMOD_ErrorString(result));
}
}  // namespace

// Hashes the characters without the terminating zero. Writer and reader of a tag must pass the
// same text, or the comparison in SampleClipOfFMODSound fails.
uint32_t GetUserDataTag(const char* typeText)
{
    return CRC32End(CRC32Update(CRC32Begin(), typeText, std::strlen(typeText)));
}

bool CheckSoundMainThread(const char* function)
{
    if (Thread::CurrentThreadIsMainThread())
        return true;
    LogFormat(kLogModeError, 0, "Function %s may only be called from main thread!", function);
    return false;
}

SoundManager* GetSoundManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSoundManager() : nullptr;
}

// --- SoundHandleAPI ---

uint32_t SoundHandleAPI::GetLengthPCM() const
{
    // m_Sound can be set before the sound is ready, because UpdateLoadState stores the sub-sound
    // while it still opens. The state therefore has to be tested as well as the pointer.
    if (m_LoadState != kLoadStateLoaded || m_Sound == nullptr)
        return 0;
    unsigned int length = 0;
    FMOD::Sound* sound = m_Sound;
    // Calls CheckFMODResult directly rather than through the macro, because the result is needed
    // here and the logged text differs from the expression in the code.
    if (!CheckFMODResult(sound->getLength(&length, FMOD_TIMEUNIT_PCM), kSoundManagerSource, __LINE__,
                         "instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_PCM)"))
        return 0;
    return length;
}

float SoundHandleAPI::GetLengthMS() const
{
    if (m_LoadState != kLoadStateLoaded || m_Sound == nullptr)
        return 0.0f;
    unsigned int length = 0;
    FMOD::Sound* sound = m_Sound;
    if (!CheckFMODResult(sound->getLength(&length, FMOD_TIMEUNIT_MS), kSoundManagerSource, __LINE__,
                         "instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_MS)"))
        return 0.0f;
    // Whole milliseconds converted to float: a sound of one and a half seconds gives 1500.0.
    return static_cast<float>(length);
}

float SoundHandleAPI::GetFrequency() const
{
    if (m_LoadState != kLoadStateLoaded || m_Sound == nullptr)
        return 0.0f;
    float frequency = 0.0f;
    FMOD::Sound* sound = m_Sound;
    if (!CheckFMODResult(sound->getDefaults(&frequency, NULL, NULL, NULL), kSoundManagerSource, __LINE__,
                         "instance->m_Sound->getDefaults(&frequency, NULL, NULL, NULL)"))
        return 0.0f;
    return frequency;
}

// --- SoundHandle ---

namespace
{
// Gives up one reference and then lets the instance check whether that was the last handle. The
// target is read before Release, since Release may free the record. The check comes after it, so
// that the count no longer includes this reference.
void DropSoundReference(WeakPtr<SoundHandle::Instance>::SharedData* shared)
{
    if (shared == nullptr)
        return;
    SoundHandle::Instance* target = shared->GetTarget();
    shared->Release(kMemAudio);
    if (target != nullptr)
        target->ReleaseIfNotReferenced();
}
}  // namespace

// Stays empty for a null instance and for one that has already let go of its shared record, as
// happens in Dispose.
SoundHandle::SoundHandle(Instance* instance)
{
    if (instance != nullptr && instance->GetSharedData() != nullptr)
    {
        m_Shared = instance->GetSharedData();
        m_Shared->AddRef();
    }
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Shared(other.m_Shared)
{
    if (m_Shared != nullptr)
        m_Shared->AddRef();
}

// The new reference is taken before the old one is dropped. Assigning a handle to itself, or to
// another handle on the same sound, therefore never brings the count down to the point where the
// sound would be disposed.
SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    WeakPtr<Instance>::SharedData* previous = m_Shared;
    m_Shared = other.m_Shared;
    if (m_Shared != nullptr)
        m_Shared->AddRef();
    DropSoundReference(previous);
    return *this;
}

SoundHandle::~SoundHandle()
{
    Release();
}

void SoundHandle::Release()
{
    // The member is cleared first, so the handle already reads as empty while the dropped
    // reference sets off a disposal.
    WeakPtr<Instance>::SharedData* previous = m_Shared;
    m_Shared = nullptr;
    DropSoundReference(previous);
}

SoundHandle::Instance* SoundHandle::GetInstance() const
{
    return m_Shared != nullptr ? m_Shared->GetTarget() : nullptr;
}

// Returns null once the sound is gone, so test IsValid before using the arrow. The handle's own
// GetLoadState, GetLengthPCM, GetLengthMS and GetFrequency need no such test.
SoundHandleAPI* SoundHandle::operator->() const
{
    return GetInstance();
}

int32_t SoundHandle::GetLoadState() const
{
    const Instance* instance = GetInstance();
    // 0 equals kLoadStateNone, so a missing sound reads like one that was never opened.
    return instance != nullptr ? instance->SoundHandleAPI::GetLoadState() : 0;
}

uint32_t SoundHandle::GetLengthPCM() const
{
    const Instance* instance = GetInstance();
    return instance != nullptr ? instance->SoundHandleAPI::GetLengthPCM() : 0;
}

float SoundHandle::GetLengthMS() const
{
    const Instance* instance = GetInstance();
    return instance != nullptr ? instance->SoundHandleAPI::GetLengthMS() : 0.0f;
}

float SoundHandle::GetFrequency() const
{
    const Instance* instance = GetInstance();
    return instance != nullptr ? instance->SoundHandleAPI::GetFrequency() : 0.0f;
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->SoundHandleAPI::GetLoadState() == SoundHandleAPI::kLoadStateFailed)
        return SoundChannel();
    // Passes this handle by reference because the instance may point it at a different instance
    // when the sound allows one channel only.
    return instance->CreateChannel(*this, paused);
}

// Works for a sub-sound as well as for a whole sound, because the instance attaches its user data
// to whichever of them it plays.
SampleClip* SampleClipOfFMODSound(FMOD::Sound* sound)
{
    void* userData = nullptr;
    if (sound == nullptr || sound->getUserData(&userData) != FMOD_OK || userData == nullptr)
        return nullptr;
    const SoundUserDataGeneric* generic = static_cast<const SoundUserDataGeneric*>(userData);
    static const uint32_t s_Tag = GetUserDataTag(kInstanceTypeText);
    // The tag must match before the object pointer is cast: the kit carries plain void pointers,
    // and the same record type also serves other owners.
    if (generic->tag != s_Tag || generic->object == nullptr)
        return nullptr;
    return static_cast<SoundHandle::Instance*>(generic->object)->GetClip();
}

// --- SoundHandle::Instance ---

SoundHandle::Instance::Instance() : m_Node(this)
{
    // The tag is computed once and shared by all instances. The kit keeps the address of
    // m_UserData, so the record has to stay in place for as long as the kit sound exists; the
    // destructor releases the sound before the members go.
    static const uint32_t s_Tag = GetUserDataTag(kInstanceTypeText);
    m_UserData.tag = s_Tag;
    m_UserData.object = this;
    m_UserData.typeText = kInstanceTypeText;
    SoundListInit(m_Channels);
    SoundListInit(m_PendingChannels);
    // The instance keeps one reference of its own on this record. A count of 1 therefore means
    // that no handle is left, which is what ReleaseIfNotReferenced tests.
    m_SharedData = QUARN_NEW(WeakPtr<Instance>::SharedData, kMemAudio)(this);
}

SoundHandle::Instance::~Instance()
{
    // Whatever the channels' handles do while they go, this sound is not
    // disposed a second time.
    m_Disposed = true;
    // The head is read again on each pass because Stop may unlink the channel. Each pass removes
    // the front channel one way or the other, which is what ends the loop.
    while (!SoundListEmpty(m_Channels))
    {
        SoundChannelInstance* channel = m_Channels.next->owner;
        if (!channel->IsStopped())
            channel->Stop();
        // A playing channel left through its end notification; one still
        // here (stopped while pending, or a kit channel that had already
        // gone without telling) is deleted now.
        if (!SoundListEmpty(m_Channels) && m_Channels.next->owner == channel)
            QUARN_DELETE(channel, kMemAudio);
    }
    // Handles that still exist keep the record alive but find no target in it from here on, so
    // they read as empty instead of pointing at freed memory.
    if (m_SharedData != nullptr)
    {
        m_SharedData->ClearTarget();
        m_SharedData->Release(kMemAudio);
        m_SharedData = nullptr;
    }
    // While m_FSB is set, m_Sound is a sub-sound owned by that bank and goes with it; releasing
    // both would free it twice. m_Sound is released on its own only when it is the whole sound,
    // and m_FSB is null in that case.
    if (m_FSB != nullptr)
        SOUND_MANAGER_CHECK(m_FSB->release());
    else if (m_Sound != nullptr)
        SOUND_MANAGER_CHECK(m_Sound->release());
    m_FSB = nullptr;
    m_Sound = nullptr;
    m_Node.RemoveFromList();
    SoundListClear(m_Channels);
    SoundListClear(m_PendingChannels);
}

// Starts or queues a channel according to the load state: a ready sound plays at once, an opening
// one keeps the channel pending until StartPendingChannels, and other states give an empty
// channel. The handle is in and out: it may refer to another instance afterwards.
SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    if (!CheckSoundMainThread("SoundHandle::Instance::CreateChannel"))
        return SoundChannel();
    if (m_LoadState == kLoadStateFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        LogFormat(kLogModeError, ClipInstanceID(m_Clip), "Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    SoundManager* manager = GetSoundManager();
    FMOD::System* system = RunningSoundSystem();
    if (manager == nullptr || system == nullptr)
        return SoundChannel();

    // With flags 2 the first play uses this instance. A second play finds m_Channels occupied,
    // opens the same resource again and moves the caller's handle to the new instance. With flags
    // 0 or 1 the channels share one instance.
    if ((m_Flags & kOneChannelPerInstance) != 0 && !SoundListEmpty(m_Channels))
    {
        // The sound already plays: open it once more for this channel.
        SoundHandle second = manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, m_Clip);
        Instance* instance = second.GetInstance();
        if (instance == nullptr)
            return SoundChannel();
        if (instance->m_LoadState == kLoadStateFailed)
        {
            manager->DisposeSound(instance);
            return SoundChannel();
        }
        // This may drop the last handle on the current instance. That only queues the instance for
        // disposal, so returning through its method is still valid.
        handle = second;
        // The recursion goes one level deep: the new instance has no channels yet, so it passes
        // the one-channel test and reaches the ready branch.
        if (instance->m_LoadState == kLoadStateLoaded)
            return instance->CreateChannel(handle, paused);
        SoundChannel channel = SoundChannel::Create(handle, paused);
        SoundListPushBack(instance->m_PendingChannels, channel->m_PendingLink);
        SoundListPushBack(instance->m_Channels, channel->m_SoundLink);
        return channel;
    }

    if (m_LoadState == kLoadStateLoaded)
    {
        SoundChannel channel = SoundChannel::Create(handle, paused);
        SoundChannelInstance* created = channel.GetInstance();
        FMOD::Channel* fmodChannel = nullptr;
        // The kit channel is started paused whatever the caller asked for, so it makes no sound
        // before it is tied to its SoundChannelInstance. The caller's own wish was handed to
        // SoundChannel::Create.
        const FMOD_RESULT result = system->playSound(FMOD_CHANNEL_FREE, m_Sound, true, &fmodChannel);
        if (result == FMOD_OK && fmodChannel != nullptr)
        {
            created->SetFMODChannel(fmodChannel);
            // Joining the list only after a successful start keeps a failed one from counting as a
            // channel in use for kOneChannelPerInstance.
            SoundListPushBack(m_Channels, created->m_SoundLink);
            return channel;
        }
        LogPlayFailure(result, m_Clip);
        // The sound is ready but its stream cannot start yet, so the channel is kept on both
        // lists, like one asked for while the sound was opening.
        if (result == FMOD_ERR_NOTREADY)
        {
            SoundListPushBack(m_PendingChannels, created->m_PendingLink);
            SoundListPushBack(m_Channels, created->m_SoundLink);
            return channel;
        }
        QUARN_DELETE(created, kMemAudio);
        return SoundChannel();
    }

    if (m_LoadState == kLoadStateLoadingBank || m_LoadState == kLoadStateLoadingSubSound)
    {
        // The pending list says which channels still have to be started, while m_Channels lets
        // Dispose and the destructor reach every channel of the sound, started or not.
        SoundChannel channel = SoundChannel::Create(handle, paused);
        SoundListPushBack(m_PendingChannels, channel->m_PendingLink);
        SoundListPushBack(m_Channels, channel->m_SoundLink);
        return channel;
    }
    return SoundChannel();
}

void SoundHandle::Instance::Dispose()
{
    if (!CheckSoundMainThread("SoundHandle::Instance::Dispose"))
        return;
    // Holds the shared record through the whole method. Without this reference, stopping the last
    // channel could bring the count to 1 and dispose the sound midway, and the record could be
    // freed while it is still being cleared.
    SoundHandle self(this);
    for (IntrusiveListNode<SoundChannelInstance>* node = m_Channels.next; node != &m_Channels;)
    {
        // The next node is read before Stop, which may unlink the channel.
        IntrusiveListNode<SoundChannelInstance>* next = node->next;
        SoundChannelInstance* channel = node->owner;
        if (!channel->IsStopped())
            channel->Stop();
        node = next;
    }
    // Handles are emptied before the sound is queued, so nobody can start a channel on it while it
    // waits for deletion. The releases that follow find no target and cause no second disposal.
    if (m_SharedData != nullptr)
    {
        m_SharedData->ClearTarget();
        m_SharedData->Release(kMemAudio);
        m_SharedData = nullptr;
    }
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
    self.Release();
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    // The count of 1 is the instance's own reference; any higher count means a handle still
    // exists.
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() != 1)
        return;
    // A sound that is still opening is left to finish, even without handles; its pending channels
    // are looked at once it is ready.
    if (m_LoadState != kLoadStateLoaded && m_LoadState != kLoadStateFailed)
        return;
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

// Moves the state on by at most one step per call. A bank with sub-sounds goes from 1 to 2 in one
// call and from 2 to 3 in a later one, while a sound without sub-sounds goes straight from 1 to 3.
// Other states are left as they are.
void SoundHandle::Instance::UpdateLoadState()
{
    if (m_LoadState == kLoadStateLoadingBank && m_FSB != nullptr)
    {
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        const FMOD_RESULT result = m_FSB->getOpenState(&state, nullptr, nullptr, nullptr);
        // The kit answers a failed open with the open's error as well as the
        // error state: the state decides.
        if (state == FMOD_OPENSTATE_ERROR)
        {
            m_LoadState = kLoadStateFailed;
            return;
        }
        // Not ready and not failed means the kit is still working: the state stays and the next
        // Update asks again.
        if (result != FMOD_OK || state != FMOD_OPENSTATE_READY)
            return;
        bool refused = false;
        m_Sound = FindSubSound(m_FSB, m_SubSoundIndex, refused);
        if (refused)
        {
            LogRefusedSubSound(m_Clip, m_SubSoundIndex);
            m_LoadState = kLoadStateFailed;
        }
        else if (m_Sound != nullptr)
        {
            // The bank being open does not make the sub-sound playable; its own open state is
            // polled from the next call on.
            m_LoadState = kLoadStateLoadingSubSound;
        }
        else
        {
            // Without sub-sounds the opened sound is itself the playable one. Moving it out of
            // m_FSB hands the ownership to m_Sound, so the destructor releases it exactly once.
            m_Sound = m_FSB;
            m_FSB = nullptr;
            m_LoadState = kLoadStateLoaded;
            SOUND_MANAGER_CHECK(m_Sound->setUserData(&m_UserData));
        }
    }
    else if (m_LoadState == kLoadStateLoadingSubSound && m_Sound != nullptr)
    {
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        const FMOD_RESULT result = m_Sound->getOpenState(&state, nullptr, nullptr, nullptr);
        if (state == FMOD_OPENSTATE_ERROR)
        {
            m_LoadState = kLoadStateFailed;
            return;
        }
        if (result != FMOD_OK || state != FMOD_OPENSTATE_READY)
            return;
        // The user data given at creation belongs to the bank. The sub-sound is a separate kit
        // object and needs the record set again, or SampleClipOfFMODSound would not find its clip.
        SOUND_MANAGER_CHECK(m_Sound->setUserData(&m_UserData));
        m_LoadState = kLoadStateLoaded;
    }
}

// --- SoundManager ---

SoundManager::SoundManager()
{
    SoundListInit(m_Channels);
    SoundListInit(m_LoadingSounds);
    SoundListInit(m_LoadedSounds);
    SoundListInit(m_DisposedSounds);
    SoundListInit(m_ModifiedClips);
}

// Lets opening sounds finish first, then disposes the ready ones and flushes. This wait and the
// flush each measure their own timeout, so with the default of 5 seconds shutdown can take about
// 10 seconds in the worst case.
SoundManager::~SoundManager()
{
    FMOD::System* system = RunningSoundSystem();
    const auto start = std::chrono::steady_clock::now();
    while (!SoundListEmpty(m_LoadingSounds))
    {
        // Update advances the load states, and system->update lets the kit do its own work between
        // two polls.
        Update();
        if (system != nullptr)
            system->update();
        if (SoundListEmpty(m_LoadingSounds))
            break;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > m_FlushTimeout)
        {
            // Opens that never finish are cancelled by releasing their sounds.
            while (!SoundListEmpty(m_LoadingSounds))
            {
                SoundHandle::Instance* instance = m_LoadingSounds.next->owner;
                LogGiveUp(instance->m_Clip);
                // Destroying the instance unlinks its node, so the loop moves on to the next
                // sound.
                DestroyInstance(instance);
            }
            break;
        }
        Thread::Sleep(0.01);
    }
    // DisposeSound moves the node to the disposed list, so the front of this list changes on each
    // pass.
    while (!SoundListEmpty(m_LoadedSounds))
        DisposeSound(m_LoadedSounds.next->owner);
    FlushDisposedSounds();
    SoundListClear(m_Channels);
    SoundListClear(m_LoadingSounds);
    SoundListClear(m_LoadedSounds);
    SoundListClear(m_DisposedSounds);
    SoundListClear(m_ModifiedClips);
}

// Makes an instance and its kit sound without touching the manager's lists; the caller must pass
// the result to IntegrateFMODSound or DestroyUnintegratedInstance. On failure *out is null,
// provided out itself was not. A caller's exinfo is changed: its userdata is always overwritten,
// and its suggested type is reset if the first open fails on the format.
FMOD_RESULT SoundManager::CreateSoundInstance(SoundHandle::Instance** out, const char* nameOrData, FMOD_MODE mode,
                                              SampleClip* clip, uint64_t length, uint64_t offset,
                                              FMOD_CREATESOUNDEXINFO* exinfo, const char* nameForMessages)
{
    if (out == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *out = nullptr;
    const char* shownName = nameForMessages != nullptr ? nameForMessages : nameOrData != nullptr ? nameOrData : "";
    // The kit's length and fileoffset are 32-bit. An offset of 4294967295 still passes; 4294967296
    // would be cut to 0 by the casts below and read the wrong bytes, so it is refused.
    if (length > 0xFFFFFFFFull || offset > 0xFFFFFFFFull)
    {
        LogFormat(kLogModeError, ClipInstanceID(clip),
                  "The audio data of clip '%s' lies beyond the first 4 GB of %s (offset %llu, size %llu) and cannot "
                  "be opened",
                  clip != nullptr ? clip->GetName() : "", shownName, static_cast<unsigned long long>(offset),
                  static_cast<unsigned long long>(length));
        return FMOD_ERR_INVALID_PARAM;
    }
    FMOD::System* system = RunningSoundSystem();
    if (system == nullptr)
        return FMOD_ERR_UNINITIALIZED;
    FMOD_CREATESOUNDEXINFO local;
    if (exinfo == nullptr)
    {
        // Fields left unset must be zero, and cbsize must hold the structure's size for the kit to
        // accept it.
        std::memset(&local, 0, sizeof(local));
        local.cbsize = sizeof(FMOD_CREATESOUNDEXINFO);
        local.length = static_cast<unsigned int>(length);
        local.fileoffset = static_cast<unsigned int>(offset);
        // Only a blocking open names the FSB type up front; a non-blocking one leaves the type for
        // the kit to detect.
        if ((mode & FMOD_NONBLOCKING) == 0)
            local.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
        exinfo = &local;
    }
    // The instance has to exist before the sound is created, because the kit is given the address
    // of its user data.
    SoundHandle::Instance* instance = QUARN_NEW(SoundHandle::Instance, kMemAudio)();
    instance->m_Mode = mode;
    instance->m_Clip = clip;
    exinfo->userdata = &instance->m_UserData;
    FMOD::Sound* sound = nullptr;
    FMOD_RESULT result = system->createSound(nameOrData, mode, exinfo, &sound);
    // The suggested type did not fit the data, so the open is tried once more with the kit free to
    // detect the format.
    if (result == FMOD_ERR_FORMAT)
    {
        exinfo->suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
        result = system->createSound(nameOrData, mode, exinfo, &sound);
    }
    if (result != FMOD_OK)
    {
        LogFormat(kLogModeError, ClipInstanceID(clip), "Error: Cannot create FMOD::Sound instance for resource %s, (%s)",
                  shownName, FMOD_ErrorString(result));
        QUARN_DELETE(instance, kMemAudio);
        return result;
    }
    // The result is held as a bank until it is known whether it has sub-sounds; integration or
    // UpdateLoadState then sorts it into m_FSB and m_Sound.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    *out = instance;
    return FMOD_OK;
}

void SoundManager::DestroyUnintegratedInstance(SoundHandle::Instance* instance)
{
    if (instance != nullptr)
        QUARN_DELETE(instance, kMemAudio);
}

// Completes an instance and puts it in one of the manager's lists, from which Update and disposal
// handle it. The returned handle is its first outside reference: if it is dropped at once, a ready
// or failed sound is queued for disposal.
SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource,
                                             uint32_t flags, int32_t subSoundIndex, int32_t loadState)
{
    if (instance == nullptr || !CheckSoundMainThread("SoundManager::IntegrateFMODSound"))
        return SoundHandle();
    // Applies only to a bank opened without FMOD_NONBLOCKING. A non-blocking one keeps its loading
    // state and is resolved later by UpdateLoadState.
    if (loadState == SoundHandleAPI::kLoadStateLoadingBank && (instance->m_Mode & FMOD_NONBLOCKING) == 0 &&
        instance->m_FSB != nullptr)
    {
        // Opened blocking: ready now.
        bool refused = false;
        instance->m_Sound = FindSubSound(instance->m_FSB, subSoundIndex, refused);
        if (refused)
        {
            LogRefusedSubSound(instance->m_Clip, subSoundIndex);
            loadState = SoundHandleAPI::kLoadStateFailed;
        }
        else
        {
            if (instance->m_Sound == nullptr)
            {
                instance->m_Sound = instance->m_FSB;
                instance->m_FSB = nullptr;
            }
            loadState = SoundHandleAPI::kLoadStateLoaded;
        }
    }
    instance->m_Flags = flags;
    instance->m_SubSoundIndex = subSoundIndex;
    instance->m_LoadState = loadState;
    instance->m_Resource = resource;
    // m_Sound is still null for a sound that is opening; UpdateLoadState attaches the record when
    // it becomes ready.
    if (instance->m_Sound != nullptr)
        SOUND_MANAGER_CHECK(instance->m_Sound->setUserData(&instance->m_UserData));
    // A refused sound also goes to the loading list: the next Update sees the failed state there
    // and disposes it.
    SoundListPushBack(loadState == SoundHandleAPI::kLoadStateLoaded ? m_LoadedSounds : m_LoadingSounds,
                      instance->m_Node);
    FMOD::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (sound != nullptr && instance->m_Clip != nullptr && instance->m_Clip->m_CompressionFormat == 7)
    {
        // Single precision, truncated.
        const float end =
            instance->m_Clip->m_Length * static_cast<float>(instance->m_Clip->m_Frequency) + 2112.0f;
        // Both loop points are in samples and shifted by 2112. For a length of 1.0 at a frequency
        // of 44100 the loop runs from 2112 to 44100 + 2112 = 46212.
        sound->setLoopPoints(2112, FMOD_TIMEUNIT_PCM, static_cast<unsigned int>(end), FMOD_TIMEUNIT_PCM);
    }
    return SoundHandle(instance);
}

// A valid handle does not mean a playable sound: it may still be opening or already have failed,
// so look at the load state. Each call opens the resource anew; nothing is shared with earlier
// handles.
SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int32_t subSoundIndex, FMOD_MODE mode,
                                    uint32_t flags, SampleClip* clip)
{
    if (!CheckSoundMainThread("SoundManager::GetHandle"))
        return SoundHandle();
    SoundHandle::Instance* instance = nullptr;
    if (CreateSoundInstance(&instance, resource.m_Source.c_str(), mode, clip, resource.m_Size, resource.m_Offset,
                            nullptr) != FMOD_OK)
        return SoundHandle();
    return IntegrateFMODSound(instance, resource, flags, subSoundIndex, SoundHandleAPI::kLoadStateLoadingBank);
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip)
{
    if (instance == nullptr || (instance->m_FSB == nullptr && instance->m_Sound == nullptr))
        return SoundHandle();
    // IntegrateFMODSound resolves a loading instance from m_FSB, so a sound held in m_Sound is put
    // back there first.
    if (instance->m_FSB == nullptr)
    {
        instance->m_FSB = instance->m_Sound;
        instance->m_Sound = nullptr;
    }
    // The index -1 is not used for a sound without sub-sounds, which is played whole.
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandleAPI::kLoadStateLoadingBank);
}

// Makes a sound that counts as ready at once and has no streamed resource. The handle is replaced
// on success and emptied on failure, so it never keeps an earlier sound.
FMOD_RESULT SoundManager::CreateSoundInternal(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                              SoundHandle& handle, uint32_t flags, SampleClip* clip)
{
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT result = CreateSoundInstance(&instance, nameOrData, mode, clip, 0, 0, exinfo);
    if (result != FMOD_OK)
    {
        handle.Release();
        return result;
    }
    // The sound is played whole, so it goes straight to m_Sound, and integrating it as loaded
    // skips the search for a sub-sound.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    handle = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandleAPI::kLoadStateLoaded);
    return FMOD_OK;
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    // The flag makes repeated disposal harmless, for instance when a handle is dropped after an
    // explicit unload.
    if (instance == nullptr || instance->m_Disposed)
        return;
    instance->m_Disposed = true;
    // Pushing unlinks the node from the loading or loaded list first, which keeps each sound in
    // one list at a time.
    SoundListPushBack(m_DisposedSounds, instance->m_Node);
}

void SoundManager::UpdateChannels()
{
    // The next node is read first, so a channel may unlink itself during its own Update.
    for (IntrusiveListNode<SoundChannelInstance>* node = m_Channels.next; node != &m_Channels;)
    {
        IntrusiveListNode<SoundChannelInstance>* next = node->next;
        node->owner->Update();
        node = next;
    }
}

// Runs when a sound in the loading list becomes ready, and decides which list it goes to next.
// Channels stopped in the meantime are dropped from the pending list; the others are started.
void SoundManager::StartPendingChannels(SoundHandle::Instance& instance)
{
    FMOD::System* system = RunningSoundSystem();
    const bool hadPending = !SoundListEmpty(instance.m_PendingChannels);
    bool allStopped = true;
    IntrusiveListNode<SoundChannelInstance>& pending = instance.m_PendingChannels;
    for (IntrusiveListNode<SoundChannelInstance>* node = pending.next; node != &pending;)
    {
        IntrusiveListNode<SoundChannelInstance>* next = node->next;
        SoundChannelInstance* channel = node->owner;
        if (channel->IsStopped())
        {
            node->RemoveFromList();
        }
        else
        {
            allStopped = false;
            FMOD::Channel* fmodChannel = nullptr;
            const FMOD_RESULT result = system != nullptr
                                           ? system->playSound(FMOD_CHANNEL_FREE, instance.m_Sound, true, &fmodChannel)
                                           : FMOD_ERR_UNINITIALIZED;
            if (result == FMOD_OK && fmodChannel != nullptr)
            {
                // The kit channel starts paused. Settings collected while the sound was opening
                // are applied first and the pause state comes last, so nothing is heard with the
                // wrong volume or parameters.
                node->RemoveFromList();
                channel->SetFMODChannel(fmodChannel);
                channel->ApplyBufferedParameters();
                channel->UpdateVolume();
                channel->UpdatePauseState();
            }
            else
            {
                LogPlayFailure(result, instance.m_Clip);
            }
        }
        node = next;
    }
    // If channels were waiting and all of them were stopped, nobody wants the sound any more and
    // it is disposed. With one of two still wanted, or with none ever queued, it is kept as ready.
    if (hadPending && allStopped)
        DisposeSound(&instance);
    else
        SoundListPushBack(m_LoadedSounds, instance.m_Node);
}

void SoundManager::DestroyInstance(SoundHandle::Instance* instance)
{
    QUARN_DELETE(instance, kMemAudio);
}

void SoundManager::Update()
{
    if (!CheckSoundMainThread("SoundManager::Update"))
        return;
    UpdateChannels();
    for (IntrusiveListNode<SoundHandle::Instance>* node = m_LoadingSounds.next; node != &m_LoadingSounds;)
    {
        // Starting or disposing moves the node to another list, so its successor has to be read
        // beforehand.
        IntrusiveListNode<SoundHandle::Instance>* next = node->next;
        SoundHandle::Instance* instance = node->owner;
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandleAPI::kLoadStateLoaded)
            StartPendingChannels(*instance);
        else if (instance->m_LoadState == SoundHandleAPI::kLoadStateFailed)
            DisposeSound(instance);
        node = next;
    }
    // Runs after the loading loop, so a sound that failed above is deleted in this same call. One
    // disposed while opening is polled instead: from state 1 it may go to 2, then 3, and is
    // deleted on the pass after that.
    for (IntrusiveListNode<SoundHandle::Instance>* node = m_DisposedSounds.next; node != &m_DisposedSounds;)
    {
        IntrusiveListNode<SoundHandle::Instance>* next = node->next;
        SoundHandle::Instance* instance = node->owner;
        if (instance->m_LoadState == SoundHandleAPI::kLoadStateLoaded ||
            instance->m_LoadState == SoundHandleAPI::kLoadStateFailed)
            DestroyInstance(instance);
        else
            instance->UpdateLoadState();
        node = next;
    }
}

// Drives Update itself, so channels and other loading sounds advance too while it blocks.
void SoundManager::FlushDisposedSounds()
{
    if (!CheckSoundMainThread("SoundManager::FlushDisposedSounds"))
        return;
    FMOD::System* system = RunningSoundSystem();
    const auto start = std::chrono::steady_clock::now();
    while (!SoundListEmpty(m_DisposedSounds))
    {
        Update();
        if (system != nullptr)
            system->update();
        if (SoundListEmpty(m_DisposedSounds))
            break;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > m_FlushTimeout)
        {
            // Releasing a sound that still opens cancels the open.
            while (!SoundListEmpty(m_DisposedSounds))
            {
                SoundHandle::Instance* instance = m_DisposedSounds.next->owner;
                LogGiveUp(instance->m_Clip);
                // The destructor unlinks the node, so the list shrinks with each pass.
                DestroyInstance(instance);
            }
            break;
        }
        Thread::Sleep(0.01);
    }
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    if (clip == nullptr || !CheckSoundMainThread("SoundManager::RegisterModifiedClip"))
        return;
    // Pushing a clip that is already listed moves it to the end, so a clip appears at most once.
    SoundListPushBack(m_ModifiedClips, clip->m_ModifiedClipNode);
}

// Instances hold a plain pointer to their clip. Disposed sounds are included because their
// messages still look up the clip's name until they are deleted.
void SoundManager::ForgetClip(const SampleClip* clip)
{
    IntrusiveListNode<SoundHandle::Instance>* const lists[] = {&m_LoadingSounds, &m_LoadedSounds, &m_DisposedSounds};
    for (IntrusiveListNode<SoundHandle::Instance>* list : lists)
    {
        for (IntrusiveListNode<SoundHandle::Instance>* node = list->next; node != list; node = node->next)
        {
            if (node->owner->m_Clip == clip)
                node->owner->m_Clip = nullptr;
        }
    }
}

bool SoundManager::IsModifiedClip(const SampleClip* clip) const
{
    for (const IntrusiveListNode<SampleClip>* node = m_ModifiedClips.next; node != &m_ModifiedClips; node = node->next)
    {
        if (node->owner == clip)
            return true;
    }
    return false;
}

// Matches by resource and sub-sound index rather than by clip pointer, so sounds opened from the
// same data for another clip object are unloaded too.
void SoundManager::UnloadClip(SampleClip* clip)
{
    if (clip == nullptr || !CheckSoundMainThread("SoundManager::UnloadClip"))
        return;
    // Clips sharing one bank differ in their sub-sound: each unloads its own.
    IntrusiveListNode<SoundHandle::Instance>* const lists[] = {&m_LoadingSounds, &m_LoadedSounds};
    for (IntrusiveListNode<SoundHandle::Instance>* list : lists)
    {
        for (IntrusiveListNode<SoundHandle::Instance>* node = list->next; node != list;)
        {
            // Dispose moves the node to the disposed list, where following its next pointer would
            // lead the walk astray.
            IntrusiveListNode<SoundHandle::Instance>* next = node->next;
            SoundHandle::Instance* instance = node->owner;
            if (instance->m_Resource == clip->m_Resource && instance->m_SubSoundIndex == clip->m_SubsoundIndex)
                instance->Dispose();
            node = next;
        }
    }
    // Waits until the sounds are really gone and their data is no longer in use. It covers all
    // disposed sounds, not only this clip's, and can block up to the flush timeout.
    FlushDisposedSounds();
    clip->m_ModifiedClipNode.RemoveFromList();
}

void SoundManager::OnExitPlayMode()
{
    if (!CheckSoundMainThread("SoundManager::OnExitPlayMode"))
        return;
    // Each restore may unlink clips: take them from the front one by one.
    while (!SoundListEmpty(m_ModifiedClips))
    {
        SampleClip* clip = m_ModifiedClips.next->owner;
        // Unlinking before the restore guarantees progress. The second removal covers a restore
        // that registers the clip again, which would otherwise keep the loop running forever.
        clip->m_ModifiedClipNode.RemoveFromList();
        clip->RestoreModifiedClip();
        clip->m_ModifiedClipNode.RemoveFromList();
    }
}

void SoundManager::OnExitPlayModeStatic()
{
    // Does nothing when there is no audio manager, so it can be called whether or not audio
    // exists.
    if (SoundManager* manager = GetSoundManager())
        manager->OnExitPlayMode();
}
