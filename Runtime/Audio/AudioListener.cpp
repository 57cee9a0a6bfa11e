/*
 * Feeds the kit's 3D listener from a game object's transform and hooks that object's script
 * filters into the mix. Enabling seeds the last position, joins the manager's list, attaches the
 * filters and sends a first update; after that the manager calls in from its frame and fixed-step
 * updates, and one of the two does the work. DoUpdate keeps position, velocity and matrix as the
 * state the getters hand out. Filters are attached again after a component is added or the kit is
 * restarted.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Kits/Audio/AudioKit.h"
#include "Runtime/Audio/AudioCheck.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Player/Services/TimeManager.h"

namespace
{
const char* const kAudioListenerFile = "Runtime/Audio/AudioListener.cpp";
#define LISTENER_CHECK_TEXT(call, text) CheckFMODResult((call), kAudioListenerFile, __LINE__, text)

bool ListenerObjectHasExactComponent(const GameObject& gameObject, int32_t classID)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) == classID)
            return true;
    }
    return false;
}

// A direction no longer than 1e-5 is sent as zero.
Vector3f ListenerDirection(const Vector3f& direction)
{
    const float length = Magnitude(direction);
    // A length that is NaN fails the comparison too and gives zero. (0, 0, 4) comes out as (0, 0,
    // 1).
    return length > 1e-5f ? direction / length : Vector3f(0.0f, 0.0f, 0.0f);
}

void HandleListenerDidAddComponent(Object* receiver, int, MessageData&)
{
    // ApplyFilters can run repeatedly on the same object, since it takes a unit out of the mix
    // before adding it.
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}
}  // namespace

AudioListener::AudioListener(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_WorldToLocal(Matrix4x4f::identity)
{
}

AudioListener::~AudioListener()
{
    // The manager's list holds plain pointers to its listeners, so a listener must leave it before
    // its memory goes.
    m_ListenerLink.RemoveFromList();
}

void AudioListener::RegisterClass()
{
    RegisterObjectClass<AudioListener>(false);
}

void AudioListener::InitializeClass()
{
    if (MessageHandler* handler = GetMessageHandlerPtr())
        handler->AddMessageHandler(CLASS_AudioListener, kOnDidAddComponent, &HandleListenerDidAddComponent,
                                   kOnDidAddComponent.parameterType);
}

float AudioListener::GetVolume()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetVolume() : 1.0f;
}

void AudioListener::AddToManager()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    // Seeded before DoUpdate, so the first velocity is zero. Without it a new listener at x = 100
    // would seem to have jumped there from the origin.
    if (transform != nullptr)
        m_LastPosition = transform->GetPosition();
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    manager->AddListener(this);
    ApplyFilters();
    DoUpdate();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(this);
    else
        m_ListenerLink.RemoveFromList();
}

void AudioListener::ResolveVelocityUpdateMode()
{
    if (m_VelocityUpdateMode != kVelocityAuto)
        return;
    // Set before the search, so a listener without a game object, or with no body above it,
    // settles on the frame update and the search isn't repeated.
    m_VelocityUpdateMode = kVelocityDynamic;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    for (Transform* t = gameObject->QueryComponent<Transform>(); t != nullptr; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObjectPtr();
        if (owner != nullptr && ListenerObjectHasExactComponent(*owner, CLASS_Rigidbody))
        {
            m_VelocityUpdateMode = kVelocityFixed;
            return;
        }
    }
}

void AudioListener::Update()
{
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == kVelocityDynamic)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    ResolveVelocityUpdateMode();
    if (m_VelocityUpdateMode == kVelocityFixed)
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    m_WorldToLocal = transform->GetWorldToLocalMatrix();
    const TimeManager* time = GetTimeManagerPtr();
    const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
    // Movement since the last update times the inverse step: 0.5 units at an inverse delta of 50
    // gives 25 units per second. m_LastPosition must change after this line, or the difference
    // would be zero.
    m_Velocity = (position - m_LastPosition) * inverseDelta;
    const Vector3f up = ListenerDirection(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    const Vector3f forward = ListenerDirection(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerAttributes(position, m_Velocity, up, forward);
    m_LastPosition = position;
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    GameObject* gameObject = GetGameObjectPtr();
    if (manager == nullptr || !manager->IsRunning() || gameObject == nullptr)
        return;
    std::vector<AudioCustomFilter*> filters;
    GetScriptAudioFilters(*gameObject, true, filters);
    for (AudioCustomFilter* filter : filters)
    {
        FMOD::DSP* dsp = filter->GetOrCreateDSP();
        if (dsp == nullptr)
            continue;
        // A unit can serve one place in the mix, so a filter that a source is playing through
        // stays with that source and the listener passes it over with a warning.
        if (filter->GetPlayingSource() != nullptr)
        {
            DebugLog("GameObject has both an AudioSource and an AudioListener attached. While built-in filters like "
                     "lowpass are instantiated separately, the custom script DSP filter components may only be used "
                     "by either the AudioSource or AudioListener at a time. In this case it was attached to the "
                     "AudioListener first, so it remains connected to this.",
                     0, kAudioListenerFile, 0, kLogModeWarning, GetInstanceID());
            continue;
        }
        filter->SetListener(this);
        // Taken out of its present place first, because the unit may already be in the group from
        // an earlier call.
        LISTENER_CHECK_TEXT(dsp->remove(), "dsp->remove()");
        LISTENER_CHECK_TEXT(manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr),
                            "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)");
    }
}

void AudioListener::ReleaseFilters()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    std::vector<AudioCustomFilter*> filters;
    GetScriptAudioFilters(*gameObject, false, filters);
    for (AudioCustomFilter* filter : filters)
        filter->ReleaseDSP();
}
