/*
 * Plays a clip, or a script filter when there is no clip, along with overlapping one-shots for one
 * game object. Play and PlayOneShot set up an FMOD group pair, make a channel, push the stored
 * parameters to it and bring in the audio manager; Stop and OnChannelEnded take channels away
 * again. Sound runs from the channels through the dry group and the wet group to a manager or
 * mixer group. Setters store their value before pushing it to live channels, so ApplyParameters
 * can replay the stored state on a new channel. Script filters are reached through one shared
 * table of function pointers.
 */
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Kits/Audio/AudioKit.h"
#include "Runtime/Audio/AudioCheck.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectWrapper.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/mixer/AudioMixerGroup.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Utilities/WordFormat.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
const char* const kAudioSourceFile = "Runtime/Audio/AudioSource.cpp";
// Hands the call's own source text to the check along with its result, so a report can name the
// call. The other macro takes the text as an argument.
#define AUDIO_SOURCE_CHECK(call) CheckFMODResult((call), kAudioSourceFile, __LINE__, #call)
#define AUDIO_SOURCE_CHECK_TEXT(call, text) CheckFMODResult((call), kAudioSourceFile, __LINE__, text)

constexpr TransferMetaFlags kPlayOnAwakeMetaFlags = 2048;
// FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE: a script filter played as a sound.
constexpr FMOD_MODE kFilterSoundMode = 82;

// Shared by all sources and replaced whole by SetAudioFilterServices. The code here tests each
// pointer before calling it, so an entry may be null.
AudioFilterServices g_AudioFilterServices;

void SourceWarning(const AudioSource& source, const char* message)
{
    DebugLog(message, 0, kAudioSourceFile, 0, kLogModeWarning, source.GetInstanceID());
}

// A NaN comes out as NaN, because std::max and std::min return their first argument when the
// comparison is false. Setters that clamp a float with this call AcceptFinite first.
float ClampValue(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

// Replaces the whole curve with one key at time 0, which makes it a constant; keys drawn over
// distance are lost. The cache must be dropped after the edit, or an evaluation could still use
// the old keys.
void SetSingleKey(AnimationCurve& curve, float value)
{
    const AnimationCurve::KeyframeType key(0.0f, value);
    curve.Assign(&key, &key + 1);
    curve.RemoveInvalidKeys();
    curve.InvalidateCache();
}

// No keys: the default keys; one key: its value clamped.
void CheckCurve(AnimationCurve& curve, const AnimationCurve::KeyframeType* defaults, int defaultCount, float low,
                float high)
{
    // Curves with two or more keys keep their values, even outside low and high.
    if (curve.GetKeyCount() == 0)
    {
        curve.Assign(defaults, defaults + defaultCount);
    }
    else if (curve.GetKeyCount() == 1)
    {
        AnimationCurve::KeyframeType key = curve.GetKey(0);
        key.value = ClampValue(key.value, low, high);
        curve.Assign(&key, &key + 1);
    }
    curve.InvalidateCache();
}

// Distance keys become normalized-distance keys.
void NormalizeCurveTimes(AnimationCurve& curve, float maxDistance)
{
    // The negated test refuses a NaN distance as well as zero and negative ones. Slopes grow by
    // the factor by which times shrink, which keeps the shape: with a maximum of 500, a key at 250
    // with slope -0.002 becomes time 0.5 with slope -1.
    if (!(maxDistance > 0.0f) || curve.GetKeyCount() == 0)
        return;
    std::vector<AnimationCurve::KeyframeType> keys(curve.GetKeys().begin(), curve.GetKeys().end());
    for (AnimationCurve::KeyframeType& key : keys)
    {
        key.time /= maxDistance;
        key.inSlope *= maxDistance;
        key.outSlope *= maxDistance;
    }
    curve.Assign(keys.data(), keys.data() + keys.size());
    curve.InvalidateCache();
}

// Compares class IDs for equality, so a component of a derived class does not count.
bool HasExactComponent(const GameObject& gameObject, int32_t classID)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) == classID)
            return true;
    }
    return false;
}

// Volume over distance as stored in version 1: volume / ((d - 1) * rolloffFactor + 1), held
// between the two limits. With volume 1 and factor 1, distance 2 gives 0.5 and distance 4 gives
// 0.25. Near the source the divisor can reach zero or below, as it does at distance 0 with factor
// 1; the value is then 1 before the limits apply.
struct SourceLegacyRolloff
{
    float volume;
    float minVolume;
    float maxVolume;
    float rolloffFactor;

    float operator()(float d) const
    {
        const float divisor = (d - 1.0f) * rolloffFactor + 1.0f;
        const float value = divisor > 0.0f ? volume * (1.0f / divisor) : 1.0f;
        return std::min(std::max(value, minVolume), maxVolume);
    }
};
}  // namespace

const AudioFilterServices& GetAudioFilterServices()
{
    return g_AudioFilterServices;
}

void SetAudioFilterServices(const AudioFilterServices& services)
{
    g_AudioFilterServices = services;
}

// --- AudioBehaviour ---

AudioBehaviour::AudioBehaviour(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}

AudioBehaviour::~AudioBehaviour() {}

void AudioBehaviour::RegisterClass()
{
    RegisterAbstractObjectClass<AudioBehaviour>();
}

// --- AudioSource: construction, stored form, consistency ---

AudioSource::AudioSource(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    // Constructed sources are fully 3D; Reset makes them 2D.
    SetSingleKey(m_PanLevelCustomCurve, 1.0f);
    SetSingleKey(m_SpreadCustomCurve, 0.0f);
    SetSingleKey(m_ReverbZoneMixCustomCurve, 1.0f);
}

// Owner pointers are cleared before the handles are dropped, so a channel that ends now or later
// cannot call back into a destroyed source. An owner that is no longer this source is left alone.
// Both list links come out first, so the lists keep no node of a dead object.
AudioSource::~AudioSource()
{
    m_PendingLink.RemoveFromList();
    m_PlayingLink.RemoveFromList();
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        if (instance->GetOwner() == this)
            instance->SetOwner(nullptr);
    }
    for (SoundChannel& oneShot : m_OneShots)
    {
        if (SoundChannelInstance* instance = oneShot.GetInstance())
        {
            if (instance->GetOwner() == this)
                instance->SetOwner(nullptr);
        }
    }
    m_Channel = SoundChannel();
    m_OneShots.clear();
}

// Reads the version 1 layout, in which rolloff was two volume limits and a factor, and turns those
// numbers into a custom curve. Fields that are not read here keep the values they had.
template<class TransferFunction>
void AudioSource::TransferVersionOne(TransferFunction& transfer)
{
    SourceLegacyRolloff g{m_Volume, 0.0f, 1.0f, 1.0f};
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kPlayOnAwakeMetaFlags);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(g.minVolume, "m_MinVolume");
    transfer.Transfer(g.maxVolume, "m_MaxVolume");
    transfer.Transfer(g.rolloffFactor, "m_RolloffFactor");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Align();
    // g was made before m_Volume was read, so its copy is refreshed before sampling.
    g.volume = m_Volume;

    // The old rolloff over distance, sampled at 0, 0.1, 0.2, 0.4 ... and the
    // maximum distance, with slopes from a tenth of each step.
    std::vector<AnimationCurve::KeyframeType> keys;
    keys.push_back(AnimationCurve::KeyframeType(0.0f, g(0.0f)));
    // The step doubles each time, so keys lie dense near the source, where the curve bends most.
    // With a maximum distance of 500 the loop makes 13 keys, from 0.1 to 409.6, and the two ends
    // bring the total to 15.
    for (float e = 0.1f; e < m_MaxDistance; e *= 2.0f)
    {
        AnimationCurve::KeyframeType key(e, g(e));
        const float step = e / 10.0f;
        // Each side gets its own difference, so a kink where a limit sets in keeps two slopes.
        // With volume 1 and factor 1, the key at 1.6 has step 0.16, an in-slope of about -0.43 and
        // an out-slope of about -0.36.
        key.inSlope = (g(e) - g(e - step)) / step;
        key.outSlope = (g(e + step) - g(e)) / step;
        keys.push_back(key);
    }
    keys.push_back(AnimationCurve::KeyframeType(m_MaxDistance, g(m_MaxDistance)));
    keys.front().inSlope = keys.front().outSlope = 0.0f;
    keys.back().inSlope = keys.back().outSlope = 0.0f;
    m_RolloffCustomCurve.Assign(keys.data(), keys.data() + keys.size());
    m_RolloffCustomCurve.InvalidateCache();
    m_RolloffMode = kRolloffCustom;
}

// Serves reading and writing alike, so the order of the calls, the names and the Align after each
// run of bools are the stored format. Changing any of them makes existing data unreadable unless
// the version goes up and the old layout keeps a branch of its own.
template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    if constexpr (TransferFunction::IsReading())
    {
        // Version 1 has a different field order and must return before any of the current fields
        // is read. The flag set for versions 1 to 3 makes CheckConsistency look for old 2D clips.
        if (transfer.IsOldVersion(1))
        {
            m_LoadedFromOlderVersion = true;
            TransferVersionOne(transfer);
            return;
        }
        if (transfer.IsOldVersion(2) || transfer.IsOldVersion(3))
            m_LoadedFromOlderVersion = true;
    }
    transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kPlayOnAwakeMetaFlags);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Transfer(m_Spatialize, "Spatialize");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(m_ReverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if constexpr (TransferFunction::IsReading())
    {
        // Version 2 kept key times as distances. The conversion divides by m_MaxDistance, so it
        // has to wait until that field and the curves are read.
        if (transfer.IsOldVersion(2))
        {
            NormalizeCurveTimes(m_RolloffCustomCurve, m_MaxDistance);
            NormalizeCurveTimes(m_PanLevelCustomCurve, m_MaxDistance);
            NormalizeCurveTimes(m_SpreadCustomCurve, m_MaxDistance);
        }
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

void AudioSource::Reset()
{
    Super::Reset();
    m_Pitch = 1.0f;
    m_Volume = 1.0f;
    m_Priority = 128;
    m_Loop = false;
    m_Pan2D = 0.0f;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_Mute = false;
    m_Spatialize = false;
    m_BypassEffects = false;
    m_BypassListenerEffects = false;
    m_BypassReverbZones = false;
    m_IgnoreListenerPause = false;
    m_PlayOnAwake = true;
    // Emptied curves make CheckConsistency put in its defaults: rolloff from 1 down to 0, pan
    // level 0 (2D), spread 0 and reverb zone mix 1. That call therefore has to stay last.
    m_RolloffCustomCurve.Assign(nullptr, nullptr);
    m_PanLevelCustomCurve.Assign(nullptr, nullptr);
    m_SpreadCustomCurve.Assign(nullptr, nullptr);
    m_ReverbZoneMixCustomCurve.Assign(nullptr, nullptr);
    CheckConsistency();
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = ClampValue(m_Volume, 0.0f, 1.0f);
    m_Priority = std::min(std::max(m_Priority, 0), 256);
    // The limit of 3 either way holds for stored values. SetPitch takes larger ones, so a pitch of
    // 5 set by a script falls back to 3 when this runs.
    m_Pitch = ClampValue(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = ClampValue(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Uses the minimum as just corrected, so the two lines must keep their order. A stored pair of
    // -5 and -10 becomes 0 and 0.000001.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance + 0.000001f);

    const AnimationCurve::KeyframeType rolloffDefaults[] = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    const AnimationCurve::KeyframeType zero[] = {{0.0f, 0.0f}};
    const AnimationCurve::KeyframeType one[] = {{0.0f, 1.0f}};
    // Spread is kept as a fraction of 360 degrees, hence its limit of 1. The reverb zone mix may
    // go up to 1.1, the same limit as in SetReverbZoneMix.
    CheckCurve(m_RolloffCustomCurve, rolloffDefaults, 2, 0.0f, 1.0f);
    CheckCurve(m_PanLevelCustomCurve, zero, 1, 0.0f, 1.0f);
    CheckCurve(m_SpreadCustomCurve, zero, 1, 0.0f, 1.0f);
    CheckCurve(m_ReverbZoneMixCustomCurve, one, 1, 0.0f, 1.1f);

    if (m_LoadedFromOlderVersion)
    {
        // Old 2D clips stay 2D.
        AudioClip* clip = m_AudioClip;
        // Applies to a constant pan level only; a curve drawn over distance was made on purpose
        // and stays.
        if (clip != nullptr && m_PanLevelCustomCurve.GetKeyCount() == 1 && !clip->m_Legacy3D)
        {
            SetSingleKey(m_PanLevelCustomCurve, 0.0f);
            // CheckCurve has already made sure that this curve has a key, so index 0 is valid.
            // Only the first key goes to zero; later keys are kept.
            AnimationCurve::KeyframeType key = m_ReverbZoneMixCustomCurve.GetKey(0);
            key.value = 0.0f;
            std::vector<AnimationCurve::KeyframeType> keys(m_ReverbZoneMixCustomCurve.GetKeys().begin(),
                                                           m_ReverbZoneMixCustomCurve.GetKeys().end());
            keys[0] = key;
            m_ReverbZoneMixCustomCurve.Assign(keys.data(), keys.data() + keys.size());
            m_ReverbZoneMixCustomCurve.InvalidateCache();
        }
    }
}

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (IsAddedToManager())
    {
        ApplyParameters();
        // Takes the loaded position as the starting point for velocity. Otherwise the next 3D pass
        // would see the jump to it as movement and bend the pitch.
        if ((mode & (0x1 | 0x4 | 0x8)) != 0)
            m_LastPosition = GetWorldPosition();
    }
    Super::AwakeFromLoad(mode);
}

void AudioSource::RegisterClass()
{
    RegisterObjectClass<AudioSource>(false);
}

namespace
{
// The new component may be a script filter, so the filters are collected and linked again. A
// source that has no wet group yet skips this, and Play links them later.
void HandleSourceDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<AudioSource*>(receiver)->AttachFilterDSPs();
}
}  // namespace

void AudioSource::InitializeClass()
{
    if (MessageHandler* handler = GetMessageHandlerPtr())
        handler->AddMessageHandler(CLASS_AudioSource, kOnDidAddComponent, &HandleSourceDidAddComponent,
                                   kOnDidAddComponent.parameterType);
}

// --- managers and updates ---

void AudioSource::AddToManager()
{
    if (!m_PlayOnAwake || !IsWorldPlaying())
        return;
    // A source with nothing to play (a component just added, its clip set
    // later) starts quietly: only a script's play of it is told that it
    // needs a clip or a filter.
    const AudioClip* clip = m_AudioClip;
    if (clip == nullptr)
    {
        // Asks for the DSPs to be created, since Play needs them a moment later if a filter is to
        // be the sound.
        std::vector<FMOD::DSP*> filters;
        CollectFilterDSPs(true, filters);
        if (filters.empty())
            return;
    }
    Play(0.0);
}

// A disabled source gives up its channels, filter DSPs, spatializer and groups. SetupGroups makes
// the groups again at the next play.
void AudioSource::RemoveFromManager()
{
    Stop(true);
    Cleanup();
}

// Decides once whether the 3D state follows the frame or the fixed step. A Rigidbody on the object
// or on any ancestor is moved by the physics step, and sampling its position per frame would give
// an uneven velocity. The answer is kept, so a Rigidbody added later has no effect while the mode
// is already resolved.
void AudioSource::ResolveVelocityUpdateMode()
{
    if (m_VelocityUpdateMode != kVelocityAuto)
        return;
    // Set before the walk, so every way out that finds no Rigidbody leaves the per-frame mode.
    m_VelocityUpdateMode = kVelocityDynamic;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    Transform* transform = gameObject->QueryComponent<Transform>();
    for (Transform* t = transform; t != nullptr; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObjectPtr();
        if (owner != nullptr && HasExactComponent(*owner, CLASS_Rigidbody))
        {
            m_VelocityUpdateMode = kVelocityFixed;
            return;
        }
    }
}

void AudioSource::Update()
{
    // Update and FixedUpdate both resolve the mode, since either may run first. From then on only
    // one of them does the 3D pass, so movement is not measured twice.
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == kVelocityDynamic && IsAddedToManager())
        UpdateAllChannels3D();
}

void AudioSource::FixedUpdate()
{
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == kVelocityFixed && IsAddedToManager())
        UpdateAllChannels3D();
}

// Visits the main channel first, then the one-shots. The instance is fetched from its handle right
// before each call, so a channel that an earlier call ended is skipped and not used after its end.
template<class Function>
void AudioSource::ForEachChannel(Function function)
{
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        function(*instance);
    // A call may end a one-shot; walk a copy.
    const std::vector<SoundChannel> oneShots = m_OneShots;
    for (const SoundChannel& oneShot : oneShots)
    {
        if (SoundChannelInstance* instance = oneShot.GetInstance())
            function(*instance);
    }
}

void AudioSource::UpdateAllChannels3D()
{
    // One pass: the velocity comes from the position before the pass, so
    // every channel (the main one too) sees the same movement.
    const std::vector<SoundChannel> oneShots = m_OneShots;
    const Vector3f before = m_LastPosition;
    for (const SoundChannel& oneShot : oneShots)
    {
        if (SoundChannelInstance* instance = oneShot.GetInstance())
        {
            // UpdateChannel3D moves m_LastPosition on, so it is put back for each channel. Without
            // this the second channel would see no movement and get no Doppler shift.
            m_LastPosition = before;
            UpdateChannel3D(*instance);
        }
    }
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        m_LastPosition = before;
        UpdateChannel3D(*instance);
    }
}

// --- groups and routing ---

void AudioSource::ReleaseSpatializer()
{
    // This data came with the DSP and must not outlive it: ApplyVolume reads through the pointer
    // whenever it is not null.
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
    {
        AUDIO_SOURCE_CHECK(m_SpatializerDSP->release());
        m_SpatializerDSP = nullptr;
    }
}

// Makes what is missing and keeps what exists, so each play can call it. Without a running manager
// it returns and leaves the groups as they are.
void AudioSource::SetupGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || !manager->IsRunning())
        return;
    FMOD::System* system = manager->GetFMODSystem();
    if (m_DryGroup == nullptr)
        AUDIO_SOURCE_CHECK(system->createChannelGroup("ASrcDryGroup", &m_DryGroup));
    if (m_WetGroup == nullptr)
        AUDIO_SOURCE_CHECK(system->createChannelGroup("ASrcWetGroup", &m_WetGroup));
    if (!m_Spatialize)
        ReleaseSpatializer();
    // A spatializer that could not be made leaves the pointer null, so the next call tries again
    // and warns again.
    if (m_Spatialize && m_SpatializerDSP == nullptr && manager->HasSpatializerPlugin())
    {
        AudioEffectWrapperRef* definition = manager->GetSpatializerDefinition();
        if (definition == nullptr)
        {
            SourceWarning(*this,
                          "Audio source failed to initialize audio spatializer. An audio spatializer is specified in "
                          "the audio project settings, but the associated plugin was not found or initialized "
                          "properly. Please make sure that the selected spatializer is compatible with the target.");
        }
        else
        {
            m_SpatializerDSP = definition->CreateDSP(system, nullptr, nullptr, &m_SpatializerData);
            if (m_SpatializerDSP == nullptr)
            {
                m_SpatializerData = nullptr;
                SourceWarning(*this,
                              "Audio source failed to initialize audio spatializer. Please check that the project "
                              "audio settings and make sure that the selected spatializer is compatible with the "
                              "target.");
            }
            else if (m_DryGroup != nullptr)
            {
                // Placed on the dry group, the spatializer handles the main channel and the
                // one-shots together, ahead of the filters on the wet group.
                AUDIO_SOURCE_CHECK(m_DryGroup->addDSP(m_SpatializerDSP, nullptr));
            }
        }
    }
    UpdateRouting();
    UpdateAllChannels3D();
}

// A mixer group's channel group wins if there is one; otherwise two flags pick one of four manager
// groups. Bypassing listener effects and ignoring listener volume, for example, gives the
// NoFX_IgnoreVolume group. The manager is taken by reference, so it has to exist when this is
// called.
FMOD::ChannelGroup* AudioSource::GetTargetGroup() const
{
    AudioManager& manager = GetAudioManager();
    // A mixer group's mixer never resolves: sources of a group route as
    // sources without one.
    if (AudioMixerGroup* group = m_OutputAudioMixerGroup)
    {
        if (FMOD::ChannelGroup* mixerGroup = group->GetMixerChannelGroup())
            return mixerGroup;
    }
    if (!m_BypassListenerEffects)
        return m_IgnoreListenerVolume ? manager.GetChannelGroup_FX_IgnoreVolume()
                                      : manager.GetChannelGroup_FX_UseVolume();
    return m_IgnoreListenerVolume ? manager.GetChannelGroup_NoFX_IgnoreVolume()
                                  : manager.GetChannelGroup_NoFX_UseVolume();
}

// Keeps the chain dry group, wet group, target. With effects bypassed the dry group hangs directly
// on the target, so the filters on the wet group no longer see the sound. A link is changed only
// when it differs from the wanted one, as most setters that touch routing end up here. Before the
// groups exist the call does nothing, and SetupGroups applies the stored flags later.
void AudioSource::UpdateRouting()
{
    if (m_DryGroup == nullptr || m_WetGroup == nullptr)
        return;
    FMOD::ChannelGroup* target = GetTargetGroup();
    if (target == nullptr)
        return;
    FMOD::ChannelGroup* parentGroup = nullptr;
    AUDIO_SOURCE_CHECK(m_DryGroup->getParentGroup(&parentGroup));
    if (m_BypassEffects)
    {
        if (parentGroup != target)
            AUDIO_SOURCE_CHECK(target->addGroup(m_DryGroup));
    }
    else if (parentGroup != m_WetGroup)
    {
        AUDIO_SOURCE_CHECK(m_WetGroup->addGroup(m_DryGroup));
    }
    FMOD::ChannelGroup* wetParent = nullptr;
    AUDIO_SOURCE_CHECK(m_WetGroup->getParentGroup(&wetParent));
    if (wetParent != target)
        AUDIO_SOURCE_CHECK(target->addGroup(m_WetGroup));
    UpdateEffectsActive(false);
}

// Puts the spatializer to sleep while none of the source's channels is really mixed. When the
// manager does not virtualize effects, only a forced call gets through, and it switches the
// spatializer on.
void AudioSource::UpdateEffectsActive(bool force)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    const bool virtualize = manager->GetSettings().virtualizeEffects;
    if (!force && !virtualize)
        return;
    // Stays true when there is no live channel, so an idle source also sleeps. One channel that is
    // not virtual is enough to turn it false.
    bool allVirtual = true;
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        bool isVirtual = false;
        instance->isVirtual(&isVirtual);
        allVirtual = allVirtual && isVirtual;
    }
    for (const SoundChannel& oneShot : m_OneShots)
    {
        if (SoundChannelInstance* instance = oneShot.GetInstance())
        {
            bool isVirtual = false;
            instance->isVirtual(&isVirtual);
            allVirtual = allVirtual && isVirtual;
        }
    }
    const bool active = virtualize ? !allVirtual : true;
    if (m_SpatializerDSP != nullptr)
        AUDIO_SOURCE_CHECK_TEXT(m_SpatializerDSP->setActive(active), "m_SpatializerDSP->setActive (active)");
}

// Leaves the list untouched when there is no game object or no service. Playing passes create as
// true; stopping and clean-up pass false, so they do not make DSPs only to drop them.
void AudioSource::CollectFilterDSPs(bool create, std::vector<FMOD::DSP*>& outDSPs)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && g_AudioFilterServices.collectFilterDSPs != nullptr)
        g_AudioFilterServices.collectFilterDSPs(*gameObject, create, outDSPs);
}

void AudioSource::AttachFilterDSPs()
{
    if (m_WetGroup == nullptr)
        return;
    std::vector<FMOD::DSP*> dsps;
    CollectFilterDSPs(true, dsps);
    for (FMOD::DSP* dsp : dsps)
    {
        // This DSP is the sound itself and already feeds a channel, so it cannot also be an effect
        // behind that channel.
        if (dsp == m_PlayingDSP)
            continue;
        // Unlinked first because the DSP may still be linked from an earlier call; this lets the
        // method run at every play.
        AUDIO_SOURCE_CHECK(dsp->remove());
        AUDIO_SOURCE_CHECK(m_WetGroup->addDSP(dsp, nullptr));
    }
}

// Takes things down from the inside out: channels first, then the DSPs linked into the groups, and
// the groups last. The pointers are set to null so that setters, GetOutputData and a later
// SetupGroups see that there are no groups.
void AudioSource::Cleanup()
{
    Stop(true);
    std::vector<FMOD::DSP*> dsps;
    CollectFilterDSPs(false, dsps);
    for (FMOD::DSP* dsp : dsps)
    {
        // The DSPs come from the filters, so the filter side is asked to release them if it has
        // installed a way to do so.
        if (g_AudioFilterServices.releaseFilterDSP != nullptr)
            g_AudioFilterServices.releaseFilterDSP(dsp);
        else
            AUDIO_SOURCE_CHECK(dsp->release());
    }
    ReleaseSpatializer();
    if (m_DryGroup != nullptr)
        AUDIO_SOURCE_CHECK(m_DryGroup->release());
    if (m_WetGroup != nullptr)
        AUDIO_SOURCE_CHECK(m_WetGroup->release());
    m_DryGroup = nullptr;
    m_WetGroup = nullptr;
}

// --- parameters ---

bool AudioSource::AcceptFinite(float value, const char* what) const
{
    if (std::isfinite(value))
        return true;
    // One warning per source, whichever parameter comes first, so a script that sets NaN every
    // frame does not flood the log. The value itself is refused each time.
    if (!m_WarnedNonFinite)
    {
        m_WarnedNonFinite = true;
        const std::string message =
            FormatString("Attempt to set %s of an audio source to a value that is not finite ignored!", what);
        SourceWarning(*this, message.c_str());
    }
    return false;
}

void AudioSource::ApplyVolume()
{
    float volume = m_Volume;
    if (m_SpatializerData != nullptr)
    {
        float blend = 0.0f;
        // Copied as bytes, so the plugin's buffer need not be aligned for a float.
        std::memcpy(&blend, m_SpatializerData->sourceValues, sizeof(float));
        // Blends distance attenuation into the volume: a blend of 0 leaves the volume alone and 1
        // applies the attenuation in full. With attenuation 0.25 and blend 0.5 the factor is 1 -
        // 0.75 * 0.5 = 0.625.
        volume *= 1.0f + (GetDistanceAttenuation() - 1.0f) * blend;
    }
    ForEachChannel([volume](SoundChannelInstance& channel) {
        channel.SetSourceVolume(volume);
        channel.UpdateVolume();
    });
}

// Replays the stored parameters through their setters, which check them again and push them to the
// live channels. A new channel knows none of them, so both play methods call this after making
// one. The minimum distance goes before the maximum, because the maximum is limited by it.
void AudioSource::ApplyParameters()
{
    UpdateRouting();
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    m_Pan2D = ClampValue(m_Pan2D, -1.0f, 1.0f);
    UpdateAllChannels3D();
    ApplyVolume();
    SetLoop(m_Loop);
    SetMute(m_Mute);
    if (m_Spatialize != (m_SpatializerDSP != nullptr))
        SetupGroups();
}

AudioClip* AudioSource::GetClip() const
{
    return m_AudioClip;
}

void AudioSource::SetClip(AudioClip* clip)
{
    const PPtr<AudioClip> next(clip);
    // Setting the clip that is already set must not interrupt it. A different clip ends the main
    // channel and the one-shots as well.
    if (next.GetInstanceID() == m_AudioClip.GetInstanceID())
        return;
    Stop(true);
    m_AudioClip = next;
}

AudioMixerGroup* AudioSource::GetOutputAudioMixerGroup() const
{
    return m_OutputAudioMixerGroup;
}

void AudioSource::SetOutputAudioMixerGroup(AudioMixerGroup* group)
{
    const PPtr<AudioMixerGroup> next(group);
    if (next.GetInstanceID() == m_OutputAudioMixerGroup.GetInstanceID())
        return;
    m_OutputAudioMixerGroup = next;
    // Playing channels sit under the dry group, so relinking the groups moves them to the new
    // target without a restart.
    UpdateRouting();
}

void AudioSource::SetVolume(float volume)
{
    if (!AcceptFinite(volume, "the volume"))
        return;
    m_Volume = ClampValue(volume, 0.0f, 1.0f);
    ApplyVolume();
}

void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        SourceWarning(*this, "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!");
        return;
    }
    if (std::isnan(pitch))
    {
        SourceWarning(*this, "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!");
        return;
    }
    if (pitch < 0.0f)
    {
        AudioClip* clip = m_AudioClip;
        // Playing backwards needs decoded samples. A compression format of 0 or a load type of 0
        // is enough to allow it; only a clip with neither is refused.
        if (clip != nullptr && clip->GetCompressionFormat() != 0 && clip->m_LoadType != 0)
        {
            SourceWarning(*this,
                          "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only "
                          "supported for AudioClips which are stored in an uncompressed format or will be "
                          "decompressed at load time.");
            return;
        }
    }
    m_Pitch = pitch;
    ForEachChannel([pitch](SoundChannelInstance& channel) {
        channel.SetPitch(pitch);
        channel.UpdatePitch();
    });
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->SetLoop(loop);
    // One-shots are held at no loop, because a looping one would not end by itself and would keep
    // its entry in m_OneShots until a full Stop.
    for (const SoundChannel& oneShot : m_OneShots)
    {
        if (SoundChannelInstance* instance = oneShot.GetInstance())
            instance->SetLoop(false);
    }
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannel([mute](SoundChannelInstance& channel) { channel.setMute(mute); });
}

void AudioSource::SetSpatialize(bool spatialize)
{
    m_Spatialize = spatialize;
    // Before the first play there are no groups, so only the flag is stored and SetupGroups acts
    // on it later.
    if (m_Spatialize != (m_SpatializerDSP != nullptr) && m_DryGroup != nullptr)
        SetupGroups();
}

void AudioSource::SetPriority(int32_t priority)
{
    m_Priority = std::min(std::max(priority, 0), 256);
    const int32_t value = m_Priority;
    ForEachChannel([value](SoundChannelInstance& channel) { channel.setPriority(value); });
}

void AudioSource::SetDopplerLevel(float level)
{
    if (!AcceptFinite(level, "the Doppler level"))
        return;
    m_DopplerLevel = ClampValue(level, 0.0f, 5.0f);
    const float value = m_DopplerLevel;
    ForEachChannel([value](SoundChannelInstance& channel) { channel.set3DDopplerLevel(value); });
}

void AudioSource::SetMinDistance(float distance)
{
    if (!AcceptFinite(distance, "the minimum distance"))
        return;
    m_MinDistance = std::max(distance, 0.0f);
    const float low = m_MinDistance, high = m_MaxDistance;
    ForEachChannel([low, high](SoundChannelInstance& channel) { channel.set3DMinMaxDistance(low, high); });
}

void AudioSource::SetMaxDistance(float distance)
{
    if (!AcceptFinite(distance, "the maximum distance"))
        return;
    // With a minimum of 10, a requested maximum of 4 is stored as 10.
    m_MaxDistance = std::max(distance, m_MinDistance);
    const float low = m_MinDistance, high = m_MaxDistance;
    ForEachChannel([low, high](SoundChannelInstance& channel) { channel.set3DMinMaxDistance(low, high); });
}

void AudioSource::SetPanStereo(float pan)
{
    if (!AcceptFinite(pan, "the stereo pan"))
        return;
    m_Pan2D = ClampValue(pan, -1.0f, 1.0f);
    UpdateAllChannels3D();
}

float AudioSource::GetSpatialBlend() const
{
    // The first key speaks for the whole curve, so for a curve drawn over distance this is only
    // its starting value. Setting the blend flattens such a curve to a constant.
    return m_PanLevelCustomCurve.GetKeyCount() > 0 ? m_PanLevelCustomCurve.GetKey(0).value : 0.0f;
}

void AudioSource::SetSpatialBlend(float blend)
{
    if (!AcceptFinite(blend, "the spatial blend"))
        return;
    SetSingleKey(m_PanLevelCustomCurve, ClampValue(blend, 0.0f, 1.0f));
}

float AudioSource::GetReverbZoneMix() const
{
    return m_ReverbZoneMixCustomCurve.GetKeyCount() > 0 ? m_ReverbZoneMixCustomCurve.GetKey(0).value : 1.0f;
}

void AudioSource::SetReverbZoneMix(float mix)
{
    if (!AcceptFinite(mix, "the reverb zone mix"))
        return;
    SetSingleKey(m_ReverbZoneMixCustomCurve, ClampValue(mix, 0.0f, 1.1f));
}

float AudioSource::GetSpread() const
{
    return (m_SpreadCustomCurve.GetKeyCount() > 0 ? m_SpreadCustomCurve.GetKey(0).value : 0.0f) * 360.0f;
}

void AudioSource::SetSpread(float spread)
{
    if (!AcceptFinite(spread, "the spread"))
        return;
    // Stored as a fraction: 90 becomes 0.25 and GetSpread turns it back into 90, while 400 is
    // limited to 360 and stored as 1.
    SetSingleKey(m_SpreadCustomCurve, ClampValue(spread, 0.0f, 360.0f) / 360.0f);
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    UpdateRouting();
}

void AudioSource::SetBypassListenerEffects(bool bypass)
{
    m_BypassListenerEffects = bypass;
    UpdateRouting();
}

void AudioSource::SetBypassReverbZones(bool bypass)
{
    m_BypassReverbZones = bypass;
    UpdateRouting();
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    if (m_IgnoreListenerVolume == ignore)
        return;
    m_IgnoreListenerVolume = ignore;
    UpdateRouting();
}

void AudioSource::SetIgnoreListenerPause(bool ignore)
{
    if (m_IgnoreListenerPause == ignore)
        return;
    m_IgnoreListenerPause = ignore;
    // The new flag can change whether the manager's pause applies to this source, so the channels
    // are brought into line at once.
    UpdatePauseState();
}

// --- playing ---

bool AudioSource::PlayFilterAsSound()
{
    // Makes a script filter the sound source when there is no clip. It returns false, after a
    // warning or an error, if there is no filter, the listener already uses it, or FMOD gives no
    // channel.
    std::vector<FMOD::DSP*> dsps;
    CollectFilterDSPs(true, dsps);
    if (dsps.empty())
    {
        const GameObject* gameObject = GetGameObjectPtr();
        const std::string message = FormatString(
            "Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (%s).",
            gameObject != nullptr ? gameObject->GetName() : "");
        SourceWarning(*this, message.c_str());
        return false;
    }
    // Only the first filter produces the sound; AttachFilterDSPs links the others as effects
    // behind it.
    FMOD::DSP* dsp = dsps.front();
    if (g_AudioFilterServices.isAttachedToListener != nullptr && g_AudioFilterServices.isAttachedToListener(dsp))
    {
        SourceWarning(*this,
                      "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like "
                      "lowpass are instantiated separately, the custom script DSP filter components may only be used "
                      "by either the AudioSource or AudioListener at a time. In this case it was attached to the "
                      "AudioListener first, so it remains connected to this.");
        return false;
    }
    // Tells the filter which source plays it. Stop takes this back and clears m_PlayingDSP.
    if (g_AudioFilterServices.setPlayingSource != nullptr)
        g_AudioFilterServices.setPlayingSource(dsp, this);
    m_PlayingDSP = dsp;
    // The DSP may still be linked as an effect from earlier and has to leave that chain before it
    // becomes a channel.
    AUDIO_SOURCE_CHECK(m_PlayingDSP->remove());
    FMOD::System* system = GetAudioManager().GetFMODSystem();
    FMOD::Channel* channel = nullptr;
    // The third argument starts the channel paused, so its mode, frequency and group can be set
    // before any sample is heard.
    const FMOD_RESULT result = system->playDSP(FMOD_CHANNEL_FREE, m_PlayingDSP, true, &channel);
    if (result == FMOD_ERR_CHANNEL_ALLOC)
    {
        SourceWarning(*this, "Ran out of virtual channels. Sound will not be played.");
        return false;
    }
    if (result != FMOD_OK)
    {
        const std::string message = FormatString("Sound could not be played. FMOD Error: %s", FMODResultText(result));
        DebugLog(message.c_str(), 0, kAudioSourceFile, 0, kLogModeError, GetInstanceID());
        return false;
    }
    AUDIO_SOURCE_CHECK(channel->setMode(kFilterSoundMode));
    // The filter produces samples at the mixer's output rate. Giving the channel the same
    // frequency means that pitch 1 plays them without resampling.
    int rate = 0;
    AUDIO_SOURCE_CHECK(system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
    AUDIO_SOURCE_CHECK(channel->setFrequency(static_cast<float>(rate)));
    // Wraps the raw channel in the same handle a clip would give, with an empty sound, so
    // stopping, pausing and the setters need no special case.
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        instance->SetFMODChannel(channel);
        instance->SetOwner(this);
    }
    return true;
}

// Starts the main channel, or resumes it if it is paused. Without a usable manager it returns
// silently, while a disabled source gets a warning. A channel that is already playing is stopped
// and the sound starts again; the one-shots are not restarted.
void AudioSource::Play(double pendingTime)
{
    if (IsAudioDisabled())
        return;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || !manager->IsRunning())
        return;
    if (!IsAddedToManager())
    {
        SourceWarning(*this, "Can not play a disabled audio source");
        return;
    }
    SetupGroups();
    if (AudioMixerGroup* group = m_OutputAudioMixerGroup)
        group->PrepareMixer();
    AudioClip* clip = m_AudioClip;
    if (clip != nullptr && clip->GetLoadState() == 0)
        clip->LoadAudioData();

    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        instance->setChannelGroup(m_DryGroup);
        if (instance->GetPaused())
        {
            // Paused (by script or the manager): resume where it stands.
            ApplyParameters();
            m_PausedByScript = false;
            UpdatePauseState();
            return;
        }
        // False keeps the one-shots sounding: only the main sound is restarted.
        Stop(false);
    }

    if (!m_Channel.IsValid())
    {
        if (clip != nullptr)
        {
            m_Channel = clip->CreateChannel(true, 0);
            if (SoundChannelInstance* instance = m_Channel.GetInstance())
                instance->SetOwner(this);
        }
        else if (!PlayFilterAsSound())
        {
            return;
        }
    }

    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (instance == nullptr)
        return;
    instance->setChannelGroup(m_DryGroup);
    // Filters and parameters are in place before the source is scheduled, so the first samples
    // already pass through them.
    AttachFilterDSPs();
    ApplyParameters();
    m_PausedByScript = false;
    // A filter played as the sound has no position to start from.
    SoundChannelInstance* current = m_Channel.GetInstance();
    // A position set through SetTime or SetTimeSamples before Play is applied here. The instance
    // was fetched again because applying the parameters may have ended the channel.
    if (current != nullptr && m_PlayingDSP == nullptr)
        current->SetPositionPCM(m_SamplePosition);
    manager->ScheduleSource(this, pendingTime);
}

// Adds a channel of its own for each call, so sounds overlap, and leaves m_AudioClip and m_Channel
// alone. The checks before playing are the same as in Play.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    if (IsAudioDisabled())
        return;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || !manager->IsRunning())
        return;
    if (!IsAddedToManager())
    {
        SourceWarning(*this, "Can not play a disabled audio source");
        return;
    }
    SetupGroups();
    if (AudioMixerGroup* group = m_OutputAudioMixerGroup)
        group->PrepareMixer();
    if (clip.GetLoadState() == 0)
        clip.LoadAudioData();

    SoundChannel channel = clip.CreateChannel(true, 0);
    SoundChannelInstance* instance = channel.GetInstance();
    if (instance == nullptr)
        return;
    instance->SetChannelFlags(1u);
    // Kept on the channel apart from the source volume, so a later SetVolume changes the loudness
    // without losing the scale of this one-shot.
    instance->SetOneShotVolumeScale(volumeScale);
    instance->UpdateVolume();
    instance->SetLoop(false);
    instance->SetOwner(this);
    AttachFilterDSPs();
    if (m_DryGroup != nullptr)
        instance->setChannelGroup(m_DryGroup);
    const Vector3f position = GetWorldPosition();
    const FMOD_VECTOR pos = {position.x, position.y, position.z};
    const FMOD_VECTOR vel = {0.0f, 0.0f, 0.0f};
    // Starts at the source's place with zero velocity, so there is no Doppler shift from a
    // position the channel never had.
    instance->set3DAttributes(&pos, &vel);

    // Has to be in the list before ApplyParameters, because the setters reach one-shots only
    // through it.
    m_OneShots.push_back(channel);
    ApplyParameters();
    if (SoundChannelInstance* live = channel.GetInstance())
        UpdateChannel3D(*live);
    manager->AddPlayingSource(this);
    // The pause flag belongs to the whole source, so a one-shot on a paused source also lets the
    // main channel go on. A pause by the manager still holds.
    m_PausedByScript = false;
    UpdatePauseState();
}

// Ends the main channel, and the one-shots too if asked. The scheduled flags are cleared first, so
// a later resume does not try to shift times of a sound that is gone.
void AudioSource::Stop(bool stopOneShots)
{
    m_HasScheduledStartDelay = false;
    m_HasScheduledEndDelay = false;
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->Stop();
    m_Channel = SoundChannel();
    if (stopOneShots)
    {
        // Stopping ends each channel, which removes its entry: stop from a
        // copy of the distinct channels.
        std::vector<SoundChannel> stopList;
        for (const SoundChannel& oneShot : m_OneShots)
        {
            SoundChannelInstance* instance = oneShot.GetInstance();
            bool seen = false;
            // Several entries may lead to the same instance, and dead handles all compare equal as
            // null. Listing each instance once avoids stopping it twice.
            for (const SoundChannel& listed : stopList)
                seen = seen || listed.GetInstance() == instance;
            if (!seen)
                stopList.push_back(oneShot);
        }
        for (const SoundChannel& oneShot : stopList)
        {
            if (SoundChannelInstance* instance = oneShot.GetInstance())
                instance->Stop();
        }
        // Channels that never reached the kit end only when their handle
        // goes.
        m_OneShots.erase(std::remove_if(m_OneShots.begin(), m_OneShots.end(),
                                        [](const SoundChannel& c) { return !c.IsValid(); }),
                         m_OneShots.end());
    }
    // Undoes PlayFilterAsSound, so that the DSP can serve as an ordinary effect again.
    if (m_PlayingDSP != nullptr)
    {
        AUDIO_SOURCE_CHECK(m_PlayingDSP->remove());
        if (g_AudioFilterServices.setPlayingSource != nullptr)
            g_AudioFilterServices.setPlayingSource(m_PlayingDSP, nullptr);
        m_PlayingDSP = nullptr;
    }
    // While a one-shot still sounds, it needs the filters and the source has to stay with the
    // manager. Both are let go only with the last one.
    if (m_OneShots.empty())
    {
        std::vector<FMOD::DSP*> dsps;
        CollectFilterDSPs(false, dsps);
        for (FMOD::DSP* dsp : dsps)
            AUDIO_SOURCE_CHECK(dsp->remove());
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveSource(this);
    }
}

// Forgets a channel that has ended. For the main channel the schedule is dropped too, since its
// times belonged to that sound. A null argument skips that part and removes the one-shot entries
// whose handles are dead.
void AudioSource::OnChannelEnded(SoundChannelInstance* channel)
{
    if (channel != nullptr && m_Channel.GetInstance() == channel)
    {
        m_Channel = SoundChannel();
        m_HasScheduledStartDelay = false;
        m_HasScheduledEndDelay = false;
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->UnscheduleSource(this);
        return;
    }
    m_OneShots.erase(std::remove_if(m_OneShots.begin(), m_OneShots.end(),
                                    [channel](const SoundChannel& c) { return c.GetInstance() == channel; }),
                     m_OneShots.end());
}

void AudioSource::Pause()
{
    m_PausedByScript = true;
    UpdatePauseState();
}

void AudioSource::UnPause()
{
    m_PausedByScript = false;
    UpdatePauseState();
}

// Two reasons can hold a source, the manager's pause and the script's, and it runs only when
// neither applies. The source's own m_IgnoreListenerPause decides whether the listener's pause
// counts.
void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    const bool pausedByManager = manager->IsPaused(m_IgnoreListenerPause);
    // A start clock of 0 means the manager is not pausing this source. On resume, scheduled times
    // move by the length of the pause: paused at tick 48000 and resumed at 144000, they move 96000
    // ticks later. A pause by the script moves nothing.
    if (pausedByManager && m_PauseStartClock == 0)
    {
        m_PauseStartClock = manager->GetDSPClock();
    }
    else if (!pausedByManager && m_PauseStartClock != 0)
    {
        if (m_HasScheduledStartDelay || m_HasScheduledEndDelay)
            ShiftScheduledTimes(manager->GetDSPClock() - m_PauseStartClock);
        m_PauseStartClock = 0;
    }
    const bool paused = pausedByManager || m_PausedByScript;
    ForEachChannel([paused](SoundChannelInstance& channel) {
        channel.SetPaused(paused);
        channel.UpdatePauseState();
    });
    UpdateEffectsActive(false);
}

void AudioSource::ShiftScheduledTimes(uint64_t delta)
{
    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (instance == nullptr)
        return;
    const FMOD_DELAYTYPE types[2] = {FMOD_DELAYTYPE_DSPCLOCK_START, FMOD_DELAYTYPE_DSPCLOCK_END};
    const bool set[2] = {m_HasScheduledStartDelay, m_HasScheduledEndDelay};
    for (int i = 0; i < 2; ++i)
    {
        if (!set[i])
            continue;
        unsigned int hi = 0, lo = 0;
        AUDIO_SOURCE_CHECK(instance->getDelay(types[i], &hi, &lo));
        // (high, low) plus the delta, the low word's overflow carried.
        const uint64_t lowSum = static_cast<uint64_t>(lo) + (delta & 0xFFFFFFFFu);
        // With high word 1, low word 0xFFFFFFF0 and a delta of 0x20, the sum is 0x100000010: the
        // new low word is 0x10 and the carry makes the high word 2.
        const unsigned int newLo = static_cast<unsigned int>(lowSum & 0xFFFFFFFFu);
        const unsigned int newHi = hi + static_cast<unsigned int>(delta >> 32) + static_cast<unsigned int>(lowSum >> 32);
        AUDIO_SOURCE_CHECK(instance->setDelay(types[i], newHi, newLo));
    }
}

void AudioSource::SetScheduledStartTime(double time)
{
    SoundChannelInstance* instance = m_Channel.GetInstance();
    // There is nothing to schedule without a main channel, so the call has no effect before Play.
    if (instance == nullptr)
        return;
    m_HasScheduledStartDelay = true;
    AudioManager& manager = GetAudioManager();
    int rate = 0;
    AUDIO_SOURCE_CHECK(manager.GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
    // Seconds become mixer ticks, moved on by the ticks spent paused, which FMOD's clock goes on
    // counting. At 48000 Hz, 2.5 seconds with 96000 paused ticks gives 120000 + 96000 = 216000.
    // The time must not be negative, since the product is cast to an unsigned type.
    const uint64_t tick = manager.GetPausedDSPTicks() + static_cast<uint64_t>(rate * time);
    AUDIO_SOURCE_CHECK(instance->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, static_cast<unsigned int>(tick >> 32),
                                          static_cast<unsigned int>(tick & 0xFFFFFFFFu)));
}

void AudioSource::SetScheduledEndTime(double time)
{
    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (instance == nullptr)
        return;
    // Makes UpdatePauseState move the end time along with the start after a pause by the manager.
    m_HasScheduledEndDelay = true;
    AudioManager& manager = GetAudioManager();
    int rate = 0;
    AUDIO_SOURCE_CHECK(manager.GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
    const uint64_t tick = manager.GetPausedDSPTicks() + static_cast<uint64_t>(rate * time);
    AUDIO_SOURCE_CHECK(instance->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, static_cast<unsigned int>(tick >> 32),
                                          static_cast<unsigned int>(tick & 0xFFFFFFFFu)));
}

bool AudioSource::IsPlaying() const
{
    // A source waiting for its start and one with one-shots both count as playing, although the
    // main channel may be empty.
    if (!m_PausedByScript && (m_PendingLink.IsInList() || !m_OneShots.empty()))
        return true;
    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (instance == nullptr)
        return false;
    bool playing = false;
    // The query fails while the instance has no kit channel behind it; a channel that is still
    // pending then counts as playing.
    if (instance->isPlaying(&playing) != FMOD_OK)
        return instance->IsPending();
    if (!playing)
        return false;
    return !instance->GetPaused();
}

float AudioSource::GetTime() const
{
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        unsigned int position = 0;
        if (instance->GetPositionMS(&position) != FMOD_OK)
            return 0.0f;
        return static_cast<float>(position) * 0.001f;
    }
    // Without a channel this is the position the next Play starts from: 22050 samples of a 44100
    // Hz clip read as 0.5 seconds.
    if (AudioClip* clip = m_AudioClip)
    {
        const unsigned int frequency = clip->GetFrequency();
        return frequency == 0 ? 0.0f : static_cast<float>(m_SamplePosition) / static_cast<float>(frequency);
    }
    return 0.0f;
}

void AudioSource::SetTime(float time)
{
    AudioClip* clip = m_AudioClip;
    if (clip == nullptr)
    {
        m_SamplePosition = 0;
        return;
    }
    // Half a second at 44100 Hz is sample 22050. The upper test is against 2 to the power 32, the
    // first value that does not fit, because casting a float that large to uint32_t is undefined.
    // The clip's length is not looked at.
    const float samples = static_cast<float>(clip->GetFrequency()) * time;
    // Out of range or not a number: the nearest end.
    const uint32_t position =
        !(samples > 0.0f) ? 0u : (samples >= 4294967296.0f ? UINT32_MAX : static_cast<uint32_t>(samples));
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->SetPositionPCM(position);
    // Stored even when a channel was moved, because the next Play starts from this value.
    m_SamplePosition = position;
}

uint32_t AudioSource::GetTimeSamples() const
{
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        // Starts as the stored position, so a failed query that writes nothing still returns a
        // sensible value.
        unsigned int position = m_SamplePosition;
        instance->GetPositionPCM(&position);
        return position;
    }
    return m_SamplePosition;
}

void AudioSource::SetTimeSamples(uint32_t samples)
{
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->SetPositionPCM(samples);
    m_SamplePosition = samples;
}

void AudioSource::GetOutputData(float* samples, int count, int channel) const
{
    // There is no dry group before the first play or after clean-up, so the buffer is filled with
    // silence and never left unwritten. A negative count writes nothing. Otherwise the samples
    // come from the dry group, where the main channel and the one-shots are mixed and the wet
    // group's filters have not yet run.
    if (m_DryGroup == nullptr)
    {
        std::fill(samples, samples + std::max(count, 0), 0.0f);
        return;
    }
    AUDIO_SOURCE_CHECK_TEXT(m_DryGroup->getWaveData(samples, count, channel),
                            "m_dryGroup->getWaveData (samples, numSamples, channelOffset)");
}

void AudioSource::GetSpectrumData(float* samples, int count, int channel, int window) const
{
    if (m_DryGroup == nullptr)
    {
        std::fill(samples, samples + std::max(count, 0), 0.0f);
        return;
    }
    // The window number is cast unchecked, so callers must pass a valid FMOD_DSP_FFT_WINDOW value.
    AUDIO_SOURCE_CHECK_TEXT(
        m_DryGroup->getSpectrum(samples, count, channel, static_cast<FMOD_DSP_FFT_WINDOW>(window)),
        "m_dryGroup->getSpectrum (samples, numSamples, channelOffset, windowType)");
}
