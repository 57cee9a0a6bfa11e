/*
 * Keeps a sound's playback settings and moves them to an FMOD channel once there is one. A
 * buffered setter stores its value first, then marks it dirty or sends it on; SetFMODChannel ties
 * the channel to the instance through user data, installs the callback and replays the marked
 * values. Volume, pitch and pause stay outside the buffer: their setters only store, and the
 * matching Update method must run to push them. When the channel ends, the callback cuts the tie
 * and deletes the instance, whose destructor tells the owner and empties the target that
 * SoundChannel handles read.
 */
#include "Runtime/Audio/sound/SoundChannel.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Audio/AudioCheck.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
const char* const kSoundChannelSource = "Runtime/Audio/sound/SoundChannel.cpp";
#define SOUND_CHANNEL_CHECK(call) CheckFMODResult((call), kSoundChannelSource, __LINE__, #call)
// For calls already made whose code sits in a variable: stringizing the argument would log only
// the variable's name, so the text of the call is passed by hand.
#define SOUND_CHANNEL_CHECK_TEXT(call, text) CheckFMODResult((call), kSoundChannelSource, __LINE__, text)

const char kChannelTypeText[] = "SoundChannelInstance";

uint32_t ChannelTag()
{
    // Worked out once, on first use. The tag is compared before a channel's user pointer is cast,
    // so the constructor and the lookups must take it from this one function.
    static const uint32_t s_Tag = GetUserDataTag(kChannelTypeText);
    return s_Tag;
}

void DropChannelReference(WeakPtr<SoundChannelInstance>::SharedData* shared)
{
    if (shared != nullptr)
        shared->Release(kMemAudio);
}
}  // namespace

// --- SoundChannel ---

SoundChannel::SoundChannel(SoundChannelInstance* instance)
{
    // An instance without a shared block gives an empty handle, just as null does.
    if (instance != nullptr && instance->GetSharedData() != nullptr)
    {
        m_Shared = instance->GetSharedData();
        m_Shared->AddRef();
    }
}

SoundChannel::SoundChannel(const SoundChannel& other) : m_Shared(other.m_Shared)
{
    if (m_Shared != nullptr)
        m_Shared->AddRef();
}

SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    // The new block gains its reference before the old one is dropped. When both are the same
    // block, as in self-assignment, the count therefore never touches zero in between.
    WeakPtr<SoundChannelInstance>::SharedData* previous = m_Shared;
    m_Shared = other.m_Shared;
    if (m_Shared != nullptr)
        m_Shared->AddRef();
    DropChannelReference(previous);
    return *this;
}

SoundChannel::~SoundChannel()
{
    DropChannelReference(m_Shared);
}

SoundChannelInstance* SoundChannel::GetInstance() const
{
    // The block can outlive the instance, and its target is then null. For such a handle IsValid
    // is false and IsNull is false as well; IsNull is true only when the handle has no block at
    // all.
    return m_Shared != nullptr ? m_Shared->GetTarget() : nullptr;
}

SoundChannel SoundChannel::Create(const SoundHandle& sound, bool paused)
{
    // The handle counts references on the shared block, not on the instance, so letting go of the
    // returned SoundChannel neither stops the sound nor deletes the instance.
    SoundChannelInstance* instance = QUARN_NEW(SoundChannelInstance, kMemAudio)(sound, paused);
    return SoundChannel(instance);
}

// --- SoundChannelInstance ---

SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool paused)
    : m_Sound(sound), m_SoundLink(this), m_PendingLink(this), m_ManagerLink(this), m_Paused(paused)
{
    // The kit is later given the address of m_UserData, so the instance has to stay at one address
    // for as long as the channel points to it. The deleted copy operations help to keep that rule.
    m_UserData.tag = ChannelTag();
    m_UserData.object = this;
    m_UserData.typeText = kChannelTypeText;
    // The instance keeps its own hold on this block until the destructor clears the target and
    // releases it.
    m_SharedData = QUARN_NEW(WeakPtr<SoundChannelInstance>::SharedData, kMemAudio)(this);
    // Without a sound manager the instance simply stays out of the channel list; its link is then
    // unlinked at destruction like the others.
    if (SoundManager* manager = GetSoundManager())
        SoundListPushBack(manager->m_Channels, m_ManagerLink);
}

SoundChannelInstance::~SoundChannelInstance()
{
    // The owner is told while handles to this instance still resolve. m_Owner is cleared before
    // the call, so nothing the owner does in it can lead to a second notice; if Stop has already
    // told the owner, the pointer is null and this step is skipped.
    if (m_Owner != nullptr)
    {
        SoundChannelOwner* owner = m_Owner;
        m_Owner = nullptr;
        owner->OnChannelEnded(this);
    }
    m_SoundLink.RemoveFromList();
    m_PendingLink.RemoveFromList();
    m_ManagerLink.RemoveFromList();
    if (m_SharedData != nullptr)
    {
        // Handles may hold the block for longer than the instance lives, so the target must be
        // cleared before this reference is given up; otherwise they would return a dangling
        // pointer.
        m_SharedData->ClearTarget();
        m_SharedData->Release(kMemAudio);
        m_SharedData = nullptr;
    }
    m_Sound.Release();
}

// Setters: the value is kept; without a kit channel it waits, marked dirty.
#define SOUND_CHANNEL_BUFFER(bits)     \
    if (m_FMODChannel == nullptr)      \
    {                                  \
        m_Buffer.dirty |= (bits);      \
        m_Buffer.pending = true;       \
        return FMOD_OK;                \
    }                                  \
    m_Buffer.dirty &= ~(bits)

FMOD_RESULT SoundChannelInstance::setMute(bool mute)
{
    m_Buffer.mute = mute;
    // Without a kit channel the macro returns FMOD_OK from the setter right here. With one it
    // clears the dirty mark, because the value sent below replaces whatever was waiting. The store
    // therefore has to come before the macro, or a buffered value would be lost.
    SOUND_CHANNEL_BUFFER(ParameterBuffer::kMute);
    const FMOD_RESULT result = m_FMODChannel->setMute(mute);
    SOUND_CHANNEL_CHECK_TEXT(result, "m_FMODChannel->setMute(mute)");
    return result;
}

FMOD_RESULT SoundChannelInstance::SetLoop(bool loop)
{
    m_Buffer.loop = loop;
    SOUND_CHANNEL_BUFFER(ParameterBuffer::kLoop);
    const FMOD_RESULT result = m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    SOUND_CHANNEL_CHECK_TEXT(result, "m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)");
    return result;
}

FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int position)
{
    // Also what GetPositionPCM reports while there is no channel: after SetPositionPCM(44100) it
    // answers 44100 until the kit channel arrives.
    m_Buffer.position_pcm = position;
    SOUND_CHANNEL_BUFFER(ParameterBuffer::kPositionPCM);
    const FMOD_RESULT result = m_FMODChannel->setPosition(position, FMOD_TIMEUNIT_PCM);
    // The macro has just cleared the mark, so it has to be set again for Update to find it. The
    // caller gets FMOD_OK because the seek is only postponed.
    if (result == FMOD_ERR_NOTREADY)
    {
        // Tried again by Update, without a message.
        m_Buffer.dirty |= ParameterBuffer::kPositionPCM;
        m_Buffer.pending = true;
        return FMOD_OK;
    }
    SOUND_CHANNEL_CHECK_TEXT(result, "result");
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    // Only the pointer is kept, so a buffered group must still exist when Apply hands it to the
    // kit.
    m_Buffer.group = group;
    SOUND_CHANNEL_BUFFER(ParameterBuffer::kGroup);
    const FMOD_RESULT result = m_FMODChannel->setChannelGroup(group);
    SOUND_CHANNEL_CHECK_TEXT(result, "m_FMODChannel->setChannelGroup(group)");
    return result;
}

FMOD_RESULT SoundChannelInstance::setPriority(int priority)
{
    m_Buffer.priority = priority;
    SOUND_CHANNEL_BUFFER(ParameterBuffer::kPriority);
    const FMOD_RESULT result = m_FMODChannel->setPriority(priority);
    SOUND_CHANNEL_CHECK_TEXT(result, "m_FMODChannel->setPriority(priority)");
    return result;
}

FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* reverbproperties)
{
    // Null has no values to copy, so the buffer and its mark are left as they are and the call
    // matters only to an existing channel.
    if (reverbproperties == nullptr)
        return m_FMODChannel != nullptr ? m_FMODChannel->setReverbProperties(reverbproperties) : FMOD_OK;
    m_Buffer.reverbproperties = *reverbproperties;
    SOUND_CHANNEL_BUFFER(ParameterBuffer::kReverb);
    const FMOD_RESULT result = m_FMODChannel->setReverbProperties(reverbproperties);
    SOUND_CHANNEL_CHECK_TEXT(result, "m_FMODChannel->setReverbProperties(reverbproperties)");
    return result;
}

FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    // The type indexes the two delay arrays and sets the shift of the dirty bits, so it has to be
    // checked before either use.
    if (delaytype < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    m_Buffer.delayhi[delaytype] = delayhi;
    m_Buffer.delaylo[delaytype] = delaylo;
    // Both words are marked together, and Apply relies on that. Delay type 2, for example, uses
    // bits 20 and 21, since its shift from bit 16 is 2 x 2 for the high word and one more for the
    // low word.
    SOUND_CHANNEL_BUFFER(ParameterBuffer::DelayHiBit(delaytype) | ParameterBuffer::DelayLoBit(delaytype));
    const FMOD_RESULT result = m_FMODChannel->setDelay(delaytype, delayhi, delaylo);
    SOUND_CHANNEL_CHECK_TEXT(result, "m_FMODChannel->setDelay(delaytype, delayhi, delaylo)");
    return result;
}

FMOD_RESULT SoundChannelInstance::setPan(float pan)
{
    m_Buffer.pan = pan;
    SOUND_CHANNEL_BUFFER(ParameterBuffer::kPan);
    const FMOD_RESULT result = m_FMODChannel->setPan(pan);
    SOUND_CHANNEL_CHECK_TEXT(result, "m_FMODChannel->setPan(pan)");
    return result;
}

FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    uint32_t bits = 0;
    // Either vector may be null; a null one leaves the stored vector and its mark untouched.
    if (pos != nullptr)
    {
        m_Buffer.pos = *pos;
        bits |= ParameterBuffer::kPos;
    }
    if (vel != nullptr)
    {
        m_Buffer.vel = *vel;
        bits |= ParameterBuffer::kVel;
    }
    SOUND_CHANNEL_BUFFER(bits);
    const FMOD_RESULT result = m_FMODChannel->set3DAttributes(pos, vel);
    SOUND_CHANNEL_CHECK_TEXT(result, "m_FMODChannel->set3DAttributes(pos, vel)");
    return result;
}

FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float dopplerlevel)
{
    m_Buffer.dopplerlevel = dopplerlevel;
    SOUND_CHANNEL_BUFFER(ParameterBuffer::kDopplerLevel);
    const FMOD_RESULT result = m_FMODChannel->set3DDopplerLevel(dopplerlevel);
    SOUND_CHANNEL_CHECK_TEXT(result, "m_FMODChannel->set3DDopplerLevel(dopplerlevel)");
    return result;
}

FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float minDist, float maxDist)
{
    m_Buffer.minDist = minDist;
    m_Buffer.maxDist = maxDist;
    SOUND_CHANNEL_BUFFER(ParameterBuffer::kMinDist | ParameterBuffer::kMaxDist);
    // The minimum is settled first because the maximum is then raised to it: -1 and -5 are sent as
    // 0 and 0, and 5 and 2 as 5 and 5.
    minDist = std::max(minDist, 0.0f);
    maxDist = std::max(maxDist, minDist);
    const FMOD_RESULT result = m_FMODChannel->set3DMinMaxDistance(minDist, maxDist);
    SOUND_CHANNEL_CHECK_TEXT(result, "m_FMODChannel->set3DMinMaxDistance(minDist, maxDist)");
    return result;
}

FMOD_RESULT SoundChannelInstance::set3DPanLevel(float panlevel)
{
    m_Buffer.panlevel = panlevel;
    SOUND_CHANNEL_BUFFER(ParameterBuffer::kPanLevel);
    // Limits only the local copy that is sent; 1.5 goes out as 1, while the buffer keeps the
    // caller's number.
    panlevel = std::clamp(panlevel, 0.0f, 1.0f);
    const FMOD_RESULT result = m_FMODChannel->set3DPanLevel(panlevel);
    SOUND_CHANNEL_CHECK_TEXT(result, "m_FMODChannel->set3DPanLevel(panlevel)");
    return result;
}

FMOD_RESULT SoundChannelInstance::set3DSpread(float spread)
{
    m_Buffer.spread = spread;
    SOUND_CHANNEL_BUFFER(ParameterBuffer::kSpread);
    // The spread is an angle in degrees, so 400 is sent as 360.
    spread = std::clamp(spread, 0.0f, 360.0f);
    const FMOD_RESULT result = m_FMODChannel->set3DSpread(spread);
    SOUND_CHANNEL_CHECK_TEXT(result, "m_FMODChannel->set3DSpread(spread)");
    return result;
}

#undef SOUND_CHANNEL_BUFFER

FMOD_RESULT SoundChannelInstance::isPlaying(bool* playing)
{
    // A sound that is still waiting for its channel also answers false here, so false alone does
    // not mean that it has ended; IsPending tells whether the instance is in the pending list.
    if (m_FMODChannel == nullptr)
    {
        if (playing != nullptr)
            *playing = false;
        return FMOD_OK;
    }
    const FMOD_RESULT result = m_FMODChannel->isPlaying(playing);
    SOUND_CHANNEL_CHECK_TEXT(result, "m_FMODChannel->isPlaying(playing)");
    return result;
}

FMOD_RESULT SoundChannelInstance::isVirtual(bool* isVirtual)
{
    // With no kit channel there is no real voice, so the answer is true.
    if (m_FMODChannel == nullptr)
    {
        if (isVirtual != nullptr)
            *isVirtual = true;
        return FMOD_OK;
    }
    const FMOD_RESULT result = m_FMODChannel->isVirtual(isVirtual);
    SOUND_CHANNEL_CHECK_TEXT(result, "m_FMODChannel->isVirtual(isVirtual)");
    return result;
}

FMOD_RESULT SoundChannelInstance::GetPositionPCM(unsigned int* position_pcm)
{
    if (m_FMODChannel == nullptr)
    {
        // The position waiting to be applied, or 0 if none was set.
        if (position_pcm != nullptr)
            *position_pcm = m_Buffer.position_pcm;
        return FMOD_OK;
    }
    const FMOD_RESULT result = m_FMODChannel->getPosition(position_pcm, FMOD_TIMEUNIT_PCM);
    SOUND_CHANNEL_CHECK_TEXT(result, "m_FMODChannel->getPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
    return result;
}

FMOD_RESULT SoundChannelInstance::GetPositionMS(unsigned int* position_ms)
{
    // The buffer holds a position in samples only, so no time is worked out from it and the answer
    // is 0.
    if (m_FMODChannel == nullptr)
    {
        if (position_ms != nullptr)
            *position_ms = 0;
        return FMOD_OK;
    }
    const FMOD_RESULT result = m_FMODChannel->getPosition(position_ms, FMOD_TIMEUNIT_MS);
    SOUND_CHANNEL_CHECK_TEXT(result, "m_FMODChannel->getPosition(position_ms, FMOD_TIMEUNIT_MS)");
    return result;
}

FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    if (delaytype < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // Read from the buffer even when a kit channel exists. The setter stores its words on both
    // paths, so this is the last pair given to setDelay, and 0 for a type that was never set.
    if (delayhi != nullptr)
        *delayhi = m_Buffer.delayhi[delaytype];
    if (delaylo != nullptr)
        *delaylo = m_Buffer.delaylo[delaytype];
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* reverbproperties)
{
    if (reverbproperties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *reverbproperties = m_Buffer.reverbproperties;
    // The buffered copy is the whole answer without a channel; with one, the kit call below writes
    // to the same struct.
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    const FMOD_RESULT result = m_FMODChannel->getReverbProperties(reverbproperties);
    SOUND_CHANNEL_CHECK_TEXT(result, "m_FMODChannel->getReverbProperties(reverbproperties)");
    return result;
}

// Replays the waiting values on a channel. The pending flag makes a call with nothing waiting
// cheap, and each mark is cleared as its value is sent, so a second Apply does not send it again
// unless a setter has marked it anew.
void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel* channel)
{
    if (!pending || channel == nullptr)
        return;
    pending = false;
    if (dirty & kMute)
    {
        dirty &= ~kMute;
        SOUND_CHANNEL_CHECK(channel->setMute(mute));
    }
    if (dirty & kLoop)
    {
        dirty &= ~kLoop;
        channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    }
    if (dirty & kPositionPCM)
    {
        dirty &= ~kPositionPCM;
        SOUND_CHANNEL_CHECK(channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM));
    }
    if (dirty & kGroup)
    {
        dirty &= ~kGroup;
        SOUND_CHANNEL_CHECK(channel->setChannelGroup(group));
    }
    if (dirty & kPriority)
    {
        dirty &= ~kPriority;
        SOUND_CHANNEL_CHECK(channel->setPriority(priority));
    }
    if (dirty & kReverb)
    {
        dirty &= ~kReverb;
        SOUND_CHANNEL_CHECK(channel->setReverbProperties(&reverbproperties));
    }
    // Testing the high-word bit is enough, as setDelay marks both words at once; one kit call
    // carries both, so both marks are cleared.
    if (dirty & DelayHiBit(FMOD_DELAYTYPE_DSPCLOCK_START))
    {
        dirty &= ~(DelayHiBit(FMOD_DELAYTYPE_DSPCLOCK_START) | DelayLoBit(FMOD_DELAYTYPE_DSPCLOCK_START));
        SOUND_CHANNEL_CHECK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], delaylo[FMOD_DELAYTYPE_DSPCLOCK_START]));
    }
    if (dirty & DelayHiBit(FMOD_DELAYTYPE_DSPCLOCK_END))
    {
        dirty &= ~(DelayHiBit(FMOD_DELAYTYPE_DSPCLOCK_END) | DelayLoBit(FMOD_DELAYTYPE_DSPCLOCK_END));
        SOUND_CHANNEL_CHECK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], delaylo[FMOD_DELAYTYPE_DSPCLOCK_END]));
    }
    if (dirty & DelayHiBit(FMOD_DELAYTYPE_DSPCLOCK_PAUSE))
    {
        dirty &= ~(DelayHiBit(FMOD_DELAYTYPE_DSPCLOCK_PAUSE) | DelayLoBit(FMOD_DELAYTYPE_DSPCLOCK_PAUSE));
        SOUND_CHANNEL_CHECK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE]));
    }
    if (dirty & kPan)
    {
        dirty &= ~kPan;
        SOUND_CHANNEL_CHECK(channel->setPan(pan));
    }
    // Position and velocity share one kit call. If only a position was ever set, the zero velocity
    // from the buffer's defaults goes with it.
    if (dirty & kPos)
    {
        dirty &= ~(kPos | kVel);
        SOUND_CHANNEL_CHECK(channel->set3DAttributes(&pos, &vel));
    }
    if (dirty & kDopplerLevel)
    {
        dirty &= ~kDopplerLevel;
        SOUND_CHANNEL_CHECK(channel->set3DDopplerLevel(dopplerlevel));
    }
    // set3DMinMaxDistance marks both distances together, so this one bit stands for the pair.
    if (dirty & kMinDist)
    {
        dirty &= ~(kMinDist | kMaxDist);
        SOUND_CHANNEL_CHECK(channel->set3DMinMaxDistance(minDist, maxDist));
    }
    if (dirty & kPanLevel)
    {
        dirty &= ~kPanLevel;
        SOUND_CHANNEL_CHECK(channel->set3DPanLevel(panlevel));
    }
    if (dirty & kSpread)
    {
        dirty &= ~kSpread;
        SOUND_CHANNEL_CHECK(channel->set3DSpread(spread));
    }
}

void SoundChannelInstance::SetFMODChannel(FMOD::Channel* fmodchannel)
{
    m_FMODChannel = fmodchannel;
    // Null only detaches; values set from now on are buffered again.
    if (fmodchannel == nullptr)
        return;
    // The user data goes in before the callback, because the callback finds its instance through
    // it and ignores a channel that has none.
    SOUND_CHANNEL_CHECK(fmodchannel->setUserData(&m_UserData));
    SOUND_CHANNEL_CHECK(fmodchannel->setCallback(FMODChannelCallback));
    // Must be read before the replay below, since UpdatePitch multiplies by it. With the initial
    // 1.0 still in place, the channel would be set to about 1 Hz.
    SOUND_CHANNEL_CHECK(fmodchannel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    if (m_FMODChannel == nullptr)
        return;
    // Pause comes after the buffer, volume and pitch, so a channel that was handed over paused
    // starts to sound only once those have been sent. The owner's effects follow last.
    m_Buffer.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
    if (m_Owner != nullptr)
        m_Owner->UpdateEffectsActive(false);
}

void SoundChannelInstance::UpdateVolume()
{
    if (m_FMODChannel == nullptr)
        return;
    float mixVolume = m_SourceVolume;
    // The one-shot scale counts only when bit 0 of the channel flags is set: a source volume of
    // 0.5 with a scale of 0.8 gives 0.4 with the bit and 0.5 without it.
    if ((m_ChannelFlags & 1u) != 0)
        mixVolume *= m_OneShotVolumeScale;
    SOUND_CHANNEL_CHECK(m_FMODChannel->setVolume(mixVolume));
}

void SoundChannelInstance::UpdatePitch()
{
    if (m_FMODChannel == nullptr)
        return;
    // Starts from the base frequency each time, so repeated calls do not build up. A base of 44100
    // with pitch 1.5 and Doppler pitch 1 gives 66150.
    SOUND_CHANNEL_CHECK(m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency));
}

void SoundChannelInstance::UpdatePauseState()
{
    if (m_FMODChannel == nullptr)
        return;
    const bool paused = m_Paused;
    SOUND_CHANNEL_CHECK(m_FMODChannel->setPaused(paused));
}

void SoundChannelInstance::Stop()
{
    // A pending instance may have no kit channel whose end would inform the owner, so the owner is
    // told here. Clearing m_Owner first keeps the destructor from telling it again. The instance
    // itself is not deleted in this branch; m_Stopped records the request for those who ask
    // IsStopped.
    if (m_PendingLink.IsInList())
    {
        if (m_Owner != nullptr)
        {
            SoundChannelOwner* owner = m_Owner;
            m_Owner = nullptr;
            owner->OnChannelEnded(this);
        }
        m_Stopped = true;
    }
    // This has to remain the last step, as no member may be touched after it.
    if (m_FMODChannel != nullptr)
    {
        // The end notification inside the call deletes this instance.
        SOUND_CHANNEL_CHECK(m_FMODChannel->stop());
    }
}

void SoundChannelInstance::Update()
{
    // Only a postponed seek needs work here; the other parameters are not looked at.
    if (m_FMODChannel == nullptr || (m_Buffer.dirty & ParameterBuffer::kPositionPCM) == 0)
        return;
    // The result is not logged, because a channel that is not ready yet is expected here. The mark
    // stays until a call succeeds, so the seek is tried again on the next Update.
    if (m_FMODChannel->setPosition(m_Buffer.position_pcm, FMOD_TIMEUNIT_PCM) == FMOD_OK)
        m_Buffer.dirty &= ~ParameterBuffer::kPositionPCM;
}

SoundChannelInstance* SoundChannelInstance::FromFMODChannel(FMOD::Channel* channel)
{
    if (channel == nullptr)
        return nullptr;
    SoundUserDataGeneric* userData = nullptr;
    if (channel->getUserData(reinterpret_cast<void**>(&userData)) != FMOD_OK)
        return nullptr;
    // User data is an untyped pointer, so the tag must match before the object is cast. A channel
    // whose end has been handled carries null and is turned away here too.
    if (userData == nullptr || userData->tag != ChannelTag() || userData->object == nullptr)
        return nullptr;
    return static_cast<SoundChannelInstance*>(userData->object);
}

FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type,
                                                      void* data1, void* data2)
{
    FMOD::Channel* fmodchannel = reinterpret_cast<FMOD::Channel*>(channel);
    SoundUserDataGeneric* userData = nullptr;
    SOUND_CHANNEL_CHECK(fmodchannel->getUserData ((void**)&userData));
    // A channel that carries no instance of ours is left alone, and FMOD_OK is returned so that
    // the kit carries on.
    if (userData == nullptr || userData->tag != ChannelTag() || userData->object == nullptr)
        return FMOD_OK;
    SoundChannelInstance* instance = static_cast<SoundChannelInstance*>(userData->object);
    // The voice was swapped between virtual and real. The owner looks at its effects again, and
    // the instance lives on.
    if (type == FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE)
    {
        if (instance->m_Owner != nullptr)
            instance->m_Owner->UpdateEffectsActive(false);
        return FMOD_OK;
    }
    if (type != FMOD_CHANNEL_CALLBACKTYPE_END)
        return FMOD_OK;
    // The owner is called while m_FMODChannel is still set, so it can still reach the ending
    // channel through the instance.
    if (instance->m_Owner != nullptr)
        instance->m_Owner->UpdateEffectsActive(false);
    // Cut before the delete, so that FromFMODChannel on this channel gives null and not a pointer
    // to a deleted instance.
    SOUND_CHANNEL_CHECK(fmodchannel->setUserData(NULL));
    // From here on setters, and Stop if called by the owner during OnChannelEnded, no longer reach
    // the ended channel.
    instance->m_FMODChannel = nullptr;
    // A finished stream is closed: its clip drops its handle so that the
    // next play opens it again.
    if (SoundHandle::Instance* sound = instance->m_Sound.GetInstance())
    {
        // Has to happen before the delete, because m_Sound belongs to the instance. Sounds not
        // opened as streams, and those with a resource size of 0 or no clip, are passed over.
        if ((sound->GetMode() & FMOD_CREATESTREAM) != 0 && sound->GetResource().m_Size != 0 && sound->GetClip() != nullptr)
            sound->GetClip()->DropSoundIfSame(instance->m_Sound);
    }
    // The destructor does the rest: it tells the owner, unlinks the instance and empties the
    // handles. The pointer is dead afterwards, also for a Stop call further up the stack.
    QUARN_DELETE(instance, kMemAudio);
    return FMOD_OK;
}
