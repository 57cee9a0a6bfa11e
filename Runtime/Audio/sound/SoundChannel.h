// A playing sound: SoundChannelInstance exists before the kit has given it a
// channel (while its sound is still opening) and ends when that channel
// ends. Until the kit channel arrives every setter is kept in a parameter
// buffer and handed to the kit, in a fixed order, when it does; afterwards
// setters go straight to the kit. The instance deletes itself when the kit
// reports that its channel ended. Outside code holds instances through
// SoundChannel, a counted reference that reads as empty once it is gone.
//
// Main thread only. The kit's END callback runs inside Channel::stop and
// System::update, and may delete the instance: re-read the SoundChannel
// after either.
#pragma once

#include <cstdint>

#include "Kits/Audio/AudioKit.h"
#include "Runtime/Audio/sound/SoundManager.h"

class SoundChannelInstance;

// The owner of a channel (the audio source that plays it), told when the
// channel ends and when its voice becomes virtual or real.
class SoundChannelOwner
{
public:
    virtual ~SoundChannelOwner() {}
    virtual void OnChannelEnded(SoundChannelInstance* channel) = 0;
    virtual void UpdateEffectsActive(bool force) = 0;
};

class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance);
    SoundChannel(const SoundChannel& other);
    SoundChannel& operator=(const SoundChannel& other);
    ~SoundChannel();

    static SoundChannel Create(const SoundHandle& sound, bool paused);

    SoundChannelInstance* operator->() const { return GetInstance(); }
    SoundChannelInstance* GetInstance() const;
    bool IsValid() const { return GetInstance() != nullptr; }
    bool IsNull() const { return m_Shared == nullptr; }

private:
    WeakPtr<SoundChannelInstance>::SharedData* m_Shared = nullptr;
};

class SoundChannelSharedDefs
{
public:
    virtual ~SoundChannelSharedDefs() {}
};

class SoundChannelInstance : public SoundChannelSharedDefs
{
public:
    struct ParameterBuffer
    {
        // Dirty marks, one bit per parameter.
        enum : uint32_t
        {
            kMute = 1u << 0,
            kLoop = 1u << 1,
            kPositionPCM = 1u << 2,
            kGroup = 1u << 3,
            kPriority = 1u << 4,
            kReverb = 1u << 5,
            kPan = 1u << 6,
            kPos = 1u << 7,
            kVel = 1u << 8,
            kDopplerLevel = 1u << 9,
            kMinDist = 1u << 10,
            kMaxDist = 1u << 11,
            kPanLevel = 1u << 12,
            kSpread = 1u << 13,
            kDelayHi0 = 1u << 16,  // + 2 x delay type: high word; + 1: low word
        };
        static uint32_t DelayHiBit(int type) { return kDelayHi0 << (2 * type); }
        static uint32_t DelayLoBit(int type) { return kDelayHi0 << (2 * type + 1); }

        void Apply(FMOD::Channel* channel);

        bool mute = false;
        bool loop = false;
        unsigned int position_pcm = 0;
        FMOD::ChannelGroup* group = nullptr;
        int priority = 0;
        FMOD_REVERB_CHANNELPROPERTIES reverbproperties = {};
        unsigned int delayhi[FMOD_DELAYTYPE_MAX] = {};
        unsigned int delaylo[FMOD_DELAYTYPE_MAX] = {};
        float pan = 0.0f;
        FMOD_VECTOR pos = {};
        FMOD_VECTOR vel = {};
        float dopplerlevel = 0.0f;
        float minDist = 0.0f;
        float maxDist = 0.0f;
        float panlevel = 0.0f;
        float spread = 0.0f;
        uint32_t dirty = 0;
        bool pending = false;
    };

    SoundChannelInstance(const SoundHandle& sound, bool paused);
    ~SoundChannelInstance() override;
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    // Setters: buffered without a kit channel (FMOD_OK), else sent to the kit.
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT SetLoop(bool loop);
    FMOD_RESULT SetPositionPCM(unsigned int position);
    FMOD_RESULT setChannelGroup(FMOD::ChannelGroup* group);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE type, unsigned int hi, unsigned int lo);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT set3DDopplerLevel(float level);
    FMOD_RESULT set3DMinMaxDistance(float minDist, float maxDist);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT set3DSpread(float spread);

    FMOD_RESULT isPlaying(bool* playing);
    FMOD_RESULT isVirtual(bool* isVirtual);
    FMOD_RESULT GetPositionPCM(unsigned int* position);
    FMOD_RESULT GetPositionMS(unsigned int* position);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE type, unsigned int* hi, unsigned int* lo);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties);

    void SetFMODChannel(FMOD::Channel* channel);
    void ApplyBufferedParameters();
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    void Stop();
    void Update();

    static FMOD_RESULT FMODChannelCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* data1,
                                           void* data2);

    // The instance whose kit channel this is (its user data names it), else
    // null.
    static SoundChannelInstance* FromFMODChannel(FMOD::Channel* channel);

    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    const SoundHandle& GetSound() const { return m_Sound; }
    bool IsStopped() const { return m_Stopped; }
    bool IsPending() const { return m_PendingLink.IsInList(); }
    const ParameterBuffer& GetParameterBuffer() const { return m_Buffer; }
    WeakPtr<SoundChannelInstance>::SharedData* GetSharedData() const { return m_SharedData; }

    void SetOwner(SoundChannelOwner* owner) { m_Owner = owner; }
    SoundChannelOwner* GetOwner() const { return m_Owner; }
    void SetSourceVolume(float volume) { m_SourceVolume = volume; }
    void SetOneShotVolumeScale(float scale) { m_OneShotVolumeScale = scale; }
    void SetPitch(float pitch) { m_Pitch = pitch; }
    void SetDopplerPitch(float pitch) { m_DopplerPitch = pitch; }
    void SetPaused(bool paused) { m_Paused = paused; }
    bool GetPaused() const { return m_Paused; }
    void SetChannelFlags(uint32_t flags) { m_ChannelFlags = flags; }

private:
    friend class SoundHandle::Instance;
    friend class SoundManager;

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    FMOD::Channel* m_FMODChannel = nullptr;
    SoundHandle m_Sound;
    IntrusiveListNode<SoundChannelInstance> m_SoundLink;
    IntrusiveListNode<SoundChannelInstance> m_PendingLink;
    IntrusiveListNode<SoundChannelInstance> m_ManagerLink;
    float m_SourceVolume = 1.0f;
    float m_OneShotVolumeScale = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    bool m_Paused = false;
    bool m_Stopped = false;
    SoundChannelOwner* m_Owner = nullptr;
    uint32_t m_ChannelFlags = 0;
    WeakPtr<SoundChannelInstance>::SharedData* m_SharedData = nullptr;
};
