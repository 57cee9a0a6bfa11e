// The spatial half of AudioSource: the per-channel 3D update (position and
// velocity, spatial blend, spread, stereo pan, reverb mix, Doppler pitch,
// the spatializer record), the three rolloff modes and the kit's rolloff
// callback.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Kits/Audio/AudioKit.h"
#include "Runtime/Audio/AudioCheck.h"
#include "Runtime/Audio/AudioEffectWrapper.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Player/Services/TimeManager.h"

namespace
{
// File name handed to CheckFMODResult with each checked kit call.
const char* const kAudioSourceSpatialFile = "Runtime/Audio/AudioSourceSpatial.cpp";
// A macro and not a function, so that __LINE__ gives the line of the checked call.
#define SPATIAL_CHECK_TEXT(call, text) CheckFMODResult((call), kAudioSourceSpatialFile, __LINE__, text)

// Offsets of the source's values in the spatializer record's tail.
constexpr size_t kSpatialBlendOffset = 0;
// Offsets count bytes from sourceValues, not from the start of the record: four floats fill bytes
// 0 to 15 and the callback pointer follows at 16. Effects read and write the same places, so a
// changed offset breaks them.
constexpr size_t kReverbMixOffset = 4;
constexpr size_t kSpreadOffset = 8;
constexpr size_t kStereoPanOffset = 12;
constexpr size_t kAttenuationCallbackOffset = 16;

// A return of 0 means that attenuationOut is to be used; with another result
// GetDistanceAttenuation keeps its own value.
typedef int32_t (*DistanceAttenuationCallback)(AudioEffectState* state, float distance, float attenuationIn,
                                               float* attenuationOut);

// Copies the bytes, since the record's tail is addressed by byte offset and not through typed
// fields.
void StoreValue(AudioSpatializerData& data, size_t offset, float value)
{
    std::memcpy(data.sourceValues + offset, &value, sizeof(float));
}

float SourceListenerDistance(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Keeps the matrix's own element order, in which the translation sits at elements 12 to 14.
void StoreMatrix(float* out, const Matrix4x4f& matrix)
{
    std::memcpy(out, matrix.GetPtr(), sizeof(float) * 16);
}
}  // namespace

// Without a game object or a transform the source counts as standing at the world origin.
Vector3f AudioSource::GetWorldPosition() const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    Transform* transform = gameObject->QueryComponent<Transform>();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// A curve with one key is a constant, whatever the distance. With more keys the distance is scaled
// by the maximum first: 4 units with a maximum of 8 reads the curve at 0.5. The result is not
// clamped here; callers limit it to their own range.
float AudioSource::EvaluateCurveAt(const AnimationCurve& curve, float distance) const
{
    // An empty curve (emptied at run time) reads as its consistency default.
    if (curve.GetKeyCount() == 0)
    {
        // The curve is recognised by its address, so callers must pass the member itself; an empty
        // copy of it would read as 0.
        if (&curve == &m_ReverbZoneMixCustomCurve)
            return 1.0f;
        return 0.0f;
    }
    if (m_MaxDistance > 0.0f && curve.GetKeyCount() != 1)
    {
        float value = 0.0f;
        curve.EvaluateWithoutCache(distance / m_MaxDistance, value);
        return value;
    }
    // Also reached by a curve of several keys when the maximum distance is not positive, which
    // avoids the division.
    return curve.GetKey(0).value;
}

// Refreshes one channel from the source's current position and settings. Each call ends by storing
// that position in m_LastPosition, so without a rigid body only the first channel refreshed after
// a move sees the movement; a second call at the same place computes a velocity of zero.
void AudioSource::UpdateChannel3D(SoundChannelInstance& channel)
{
    bool playing = false;
    // Only a dead handle ends the refresh; the playing flag itself is not used, so a channel that
    // is not playing is still updated.
    if (channel.isPlaying(&playing) == FMOD_ERR_INVALID_HANDLE)
        return;
    AudioManager& manager = GetAudioManager();
    const Vector3f p = GetWorldPosition();

    // Velocity: a rigid body on this very object gives its own; otherwise the
    // movement since the last update over the current step.
    Vector3f v(0.0f, 0.0f, 0.0f);
    GameObject* gameObject = GetGameObjectPtr();
    Component* body = gameObject != nullptr ? gameObject->QueryComponentByClass(CLASS_Rigidbody) : nullptr;
    if (body != nullptr && body->GetClassID() == CLASS_Rigidbody && GetIPhysics() != nullptr)
    {
        v = GetIPhysics()->GetRigidbodyVelocity(*body);
    }
    else
    {
        // Stays 1 without a time manager or with a step of at most 0.00001 s, so the velocity is
        // then the plain movement since the last refresh. With an inverse step of 50, a move of
        // 0.5 units gives 25 units per second.
        float inverseStep = 1.0f;
        if (TimeManager* time = GetTimeManagerPtr())
        {
            if (time->GetDeltaTime() > 0.00001f)
                inverseStep = time->GetInvDeltaTime();
        }
        v = Vector3f((p.x - m_LastPosition.x) * inverseStep, (p.y - m_LastPosition.y) * inverseStep,
                     (p.z - m_LastPosition.z) * inverseStep);
    }
    const FMOD_VECTOR pos = {p.x, p.y, p.z};
    const FMOD_VECTOR vel = {v.x, v.y, v.z};
    channel.set3DAttributes(&pos, &vel);

    const AudioListenerBase* listener = manager.GetActiveListener();
    const Vector3f listenerPosition = listener != nullptr ? listener->GetListenerPosition() : Vector3f(0, 0, 0);
    // Without a listener the distance is 0, so the curves are read at their start.
    const float d = listener != nullptr ? SourceListenerDistance(p, listenerPosition) : 0.0f;

    // Panning.
    const float spatialBlend = std::min(std::max(EvaluateCurveAt(m_PanLevelCustomCurve, d), 0.0f), 1.0f);
    const float spreadValue = EvaluateCurveAt(m_SpreadCustomCurve, d);
    // The curve holds a fraction of a full circle: 0.5 becomes 180 degrees, and values above 1
    // stop at 360.
    const float spread = spreadValue < 0.0f ? 0.0f : (spreadValue > 1.0f ? 360.0f : spreadValue * 360.0f);
    const float stereoPan = std::min(std::max(m_Pan2D, -1.0f), 1.0f);
    // With a spatializer the kit's pan level and stereo pan are set to neutral, as the effect does
    // the placing. The real blend and pan reach it through the record below.
    if (m_SpatializerDSP != nullptr)
    {
        SPATIAL_CHECK_TEXT(channel.set3DPanLevel(0.0f), "channel->set3DPanLevel(0.0f)");
        SPATIAL_CHECK_TEXT(channel.set3DSpread(spread), "channel->set3DSpread(spread * 360.0f)");
        SPATIAL_CHECK_TEXT(channel.setPan(0.0f), "channel->setPan(0.0f)");
    }
    else
    {
        SPATIAL_CHECK_TEXT(channel.set3DPanLevel(spatialBlend), "channel->set3DPanLevel(spatialBlendLevel)");
        SPATIAL_CHECK_TEXT(channel.set3DSpread(spread), "channel->set3DSpread(spread * 360.0f)");
        SPATIAL_CHECK_TEXT(channel.setPan(stereoPan), "channel->setPan(stereoPan)");
    }
    if (m_SpatializerData != nullptr)
    {
        StoreValue(*m_SpatializerData, kSpatialBlendOffset, spatialBlend);
        StoreValue(*m_SpatializerData, kSpreadOffset, spread);
        StoreValue(*m_SpatializerData, kStereoPanOffset, stereoPan);
    }

    // Reverb mix as the Room level in millibels.
    const float mix =
        m_BypassReverbZones ? 0.0f
                            : std::min(std::max(EvaluateCurveAt(m_ReverbZoneMixCustomCurve, d), 0.0f), 1.1f);
    // Read first so that changing Room keeps the channel's other reverb properties.
    FMOD_REVERB_CHANNELPROPERTIES props = {};
    SPATIAL_CHECK_TEXT(channel.getReverbProperties(&props), "channel->getReverbProperties (&props)");
    // Up to 1 the mix is turned into a level by 2000 * log10(mix), so 0.5 gives -602 and 1 gives
    // 0. Above 1 it rises in a straight line, and the clamp at 1.1 limits it to 1000. Zero has no
    // logarithm and takes the floor of -10000.
    if (mix > 1.0f)
        props.Room = static_cast<int>((mix - 1.0f) * 10000.0f);
    else if (mix > 0.0f)
        props.Room = static_cast<int>(static_cast<float>(PortableLog(mix) / PortableLog(10.0)) * 2000.0f);
    else
        props.Room = -10000;
    SPATIAL_CHECK_TEXT(channel.setReverbProperties(&props), "channel->setReverbProperties(&props)");
    if (m_SpatializerData != nullptr)
        StoreValue(*m_SpatializerData, kReverbMixOffset, mix);

    // Doppler.
    float factor = 1.0f;
    // If any of these conditions fails the factor stays exactly 1, with no rounding from the blend
    // below.
    if (listener != nullptr && spatialBlend > 0.0f && m_DopplerLevel > 0.0f)
    {
        const float s = spatialBlend;
        const Vector3f toSource(p.x - listenerPosition.x, p.y - listenerPosition.y, p.z - listenerPosition.z);
        const float dist = std::sqrt(toSource.x * toSource.x + toSource.y * toSource.y + toSource.z * toSource.z);
        const Vector3f lv = listener->GetListenerVelocity();
        const Vector3f relative(v.x - lv.x, v.y - lv.y, v.z - lv.z);
        // The part of the relative velocity along the line from listener to source, positive when
        // the two move apart. At distance 0 there is no direction, so it counts as 0.
        const float receding =
            dist > 0.0f ? (relative.x * toSource.x + relative.y * toSource.y + relative.z * toSource.z) / dist : 0.0f;
        // With both Doppler settings at 1, receding at 34 gives (340 - 34) / 340 = 0.9 and
        // approaching at 34 gives 1.1.
        const float f = (340.0f - manager.GetSettings().dopplerFactor * m_DopplerLevel * receding) / 340.0f;
        // The floor keeps the full effect positive when a source recedes faster than 340. The
        // blend then mixes it with 1: a factor of 0.9 at half blend gives 0.95.
        factor = 1.0f - s + s * std::max(f, 0.000001f);
    }
    channel.SetDopplerPitch(factor);
    channel.UpdatePitch();

    // The spatializer's matrices.
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr && gameObject != nullptr)
    {
        if (Transform* transform = gameObject->QueryComponent<Transform>())
        {
            const Matrix4x4f sourceMatrix = transform->GetLocalToWorldMatrix();
            StoreMatrix(m_SpatializerData->sourceMatrix, sourceMatrix);
            if (listener != nullptr)
                StoreMatrix(m_SpatializerData->listenerMatrix, listener->GetListenerWorldToLocalMatrix());
            else
                StoreMatrix(m_SpatializerData->listenerMatrix, sourceMatrix);
        }
    }

    // Must come after the velocity computation, which needs the previous position.
    m_LastPosition = p;
    ApplyVolume();
}

// The final clamp to 0..1 serves all the modes: it gives full level inside the minimum distance
// and silence past the linear maximum, and it catches custom curves that overshoot.
float AudioSource::GetRolloffAttenuation(float distance) const
{
    const float minimum = m_MinDistance;
    const float maximum = m_MaxDistance;
    float attenuation = 1.0f;
    switch (m_RolloffMode)
    {
    case kRolloffLogarithmic:
    {
        float d = distance;
        const AudioManager* manager = GetAudioManagerPtr();
        const float scale = manager != nullptr ? manager->GetSettings().rolloffScale : 1.0f;
        // Only the part beyond the minimum is scaled. With a minimum of 2 and a scale of 2,
        // distance 4 counts as 6 and gives 2 / 6.
        if (scale != 1.0f && d > minimum)
            d = minimum + scale * (d - minimum);
        // The floor on the distance prevents a division by zero. A minimum distance of 0 gives 0
        // at every distance in this mode.
        attenuation = minimum / std::max(d, 0.000001f);
        break;
    }
    case kRolloffLinear:
        // A maximum at or below the minimum leaves no range to fade over, so the level stays full.
        attenuation = maximum - minimum <= 0.0f ? 1.0f : (maximum - distance) / (maximum - minimum);
        break;
    case kRolloffCustom:
        if (maximum <= 0.0f)
        {
            attenuation = 1.0f;
        }
        else if (m_RolloffCustomCurve.GetKeyCount() == 0)
        {
            // The consistency default: (0, 1) to (1, 0).
            attenuation = 1.0f - std::min(std::max(distance / maximum, 0.0f), 1.0f);
        }
        else
        {
            m_RolloffCustomCurve.EvaluateWithoutCache(distance / maximum, attenuation);
        }
        break;
    // SetRolloffMode stores any integer, so an unknown mode has to give a defined result: no
    // attenuation.
    default: attenuation = 1.0f; break;
    }
    return std::min(std::max(attenuation, 0.0f), 1.0f);
}

// Takes the rolloff at the listener's distance, then lets a spatializer's callback replace it.
// Whatever is lacking on that path (effect, record, callback or effect state) leaves the plain
// rolloff value.
float AudioSource::GetDistanceAttenuation() const
{
    const AudioManager* manager = GetAudioManagerPtr();
    const AudioListenerBase* listener = manager != nullptr ? manager->GetActiveListener() : nullptr;
    const float d = listener != nullptr ? SourceListenerDistance(GetWorldPosition(), listener->GetListenerPosition()) : 0.0f;
    const float a = GetRolloffAttenuation(d);
    if (m_SpatializerDSP == nullptr || m_SpatializerData == nullptr)
        return a;
    DistanceAttenuationCallback callback = nullptr;
    std::memcpy(&callback, m_SpatializerData->sourceValues + kAttenuationCallbackOffset, sizeof(callback));
    if (callback == nullptr)
        return a;
    void* user = nullptr;
    if (m_SpatializerDSP->getUserData(&user) != FMOD_OK || user == nullptr)
        return a;
    // Starts at the rolloff value, so a callback that returns 0 without writing its output changes
    // nothing.
    float out = a;
    if (callback(static_cast<AudioEffectState*>(user), d, a, &out) == 0)
        return out;
    return a;
}

// Gives 1 while a spatializer is present, so the kit adds no distance attenuation of its own. The
// distance argument is not used: the result comes from the source's and the listener's current
// positions.
float AudioSource::RolloffCallback(FMOD_CHANNEL* channel, float distance)
{
    SoundChannelInstance* instance = SoundChannelInstance::FromFMODChannel(reinterpret_cast<FMOD::Channel*>(channel));
    if (instance == nullptr)
        return 1.0f;
    // The owner is held as a general channel owner, so one that is not an AudioSource gives null
    // here and plays unattenuated.
    AudioSource* source = dynamic_cast<AudioSource*>(instance->GetOwner());
    if (source == nullptr || source->m_SpatializerDSP != nullptr)
        return 1.0f;
    return source->GetDistanceAttenuation();
}
