/*
 * Keeps a light's settings record, its place in the light list and its halo and flare entries in
 * step with the component. A change to the record first makes it private, then writes, then runs
 * UpdateAfterChange, which calls Precalc and pushes the new values to the light services. Joining
 * the manager creates the entries and leaving it deletes them. A halo handle of 0 and a flare
 * handle of -1 both mean that no entry exists.
 */
#include "Runtime/Lighting/Lights/Light.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Lighting/Lights/LightAnimationBinding.h"
#include "Runtime/Lighting/Lights/LightList.h"
#include "Runtime/Lighting/Lights/LightServices.h"
#include "Runtime/Serialize/FieldConversion.h"

namespace
{
// The flare's occlusion test ignores layers 1 and 2.
const uint32_t kFlareIgnoreLayers = 6;

void HandleTransformChanged(Object* receiver, int, MessageData&)
{
    // The cast is unchecked: InitializeClass registers this handler for CLASS_Light, so the
    // receiver has to be a Light.
    static_cast<Light*>(receiver)->OnTransformChanged();
}

// Each channel clamped to 0..1, times 255 plus 0.5, truncated.
uint8_t PackChannel(float value)
{
    const float clamped = std::min(std::max(value, 0.0f), 1.0f);
    // Adding 0.5 makes the truncation round to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives
    // 255.5, which truncates to 255.
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

uint32_t LayerMaskOf(const GameObject& gameObject)
{
    // The modulo keeps the shift below the 32 bits of the mask: layer 5 gives 32, and layer 33
    // would wrap to layer 1 and give 2.
    return 1u << (gameObject.GetLayer() % 32u);
}
}  // namespace

Light::Light(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_ListNode(this),
      m_SharedData(SharedLightData::Create()),
      m_Flare(kInstanceIDNone),
      m_BounceIntensity(1.0f),
      m_HaloHandle(0),
      m_FlareHandle(-1)
{
}

Light::~Light() = default;

// ---------------------------------------------------------------------------
// Object and behaviour operations

void Light::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeFromLoad(mode);
    UnshareLightData();
    // The stamp is a write to the record, so it has to follow UnshareLightData; otherwise other
    // holders would see it change.
    m_SharedData->m_InstanceID = GetInstanceID();
    if ((mode & 1) == 0 && IsActiveAndEnabled())
    {
        if (Transform* transform = GetLightTransform())
            m_SharedData->UpdateTransform(*transform);
    }
    UpdateAfterChange();
}

void Light::CheckConsistency()
{
    Behaviour::CheckConsistency();
    UnshareLightData();
    m_SharedData->CheckConsistency();
}

void Light::Reset()
{
    Behaviour::Reset();
    UnshareLightData();
    m_SharedData->Reset();
    // Bounce intensity is a field of the light and not of the shared record, so it needs its own
    // reset.
    m_BounceIntensity = 1.0f;
}

void Light::MainThreadCleanup()
{
    // A second call finds the pointer null and does nothing, so the reference is dropped only
    // once.
    if (m_SharedData == nullptr)
        return;
    // Command buffers go first, because other holders may keep the record alive after the light's
    // own reference is gone.
    m_SharedData->ReleaseCommandBuffers();
    m_SharedData->Release();
    m_SharedData = nullptr;
}

void Light::AddToManager()
{
    UnshareLightData();
    // The transform is taken before the light is listed and before the halo and flare are updated,
    // since both read their position or direction from the record.
    if (Transform* transform = GetLightTransform())
        m_SharedData->UpdateTransform(*transform);
    if (LightList* list = GetLightList())
        list->Add(*this);
    UpdateHalo();
    UpdateFlare();
}

void Light::RemoveFromManager()
{
    LightList::Remove(*this);
    LightServices* services = GetLightServices();
    if (m_HaloHandle != 0)
    {
        if (services != nullptr)
            services->DeleteHalo(m_HaloHandle);
        // The handle is cleared even with no services installed, so a later AddToManager starts
        // without a stale one.
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        if (services != nullptr)
            services->DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// ---------------------------------------------------------------------------
// Changes

void Light::SetColor(const ColorRGBAf& color)
{
    UnshareLightData();
    m_SharedData->m_Color = color;
    UpdateAfterChange();
}

void Light::SetIntensity(float intensity)
{
    UnshareLightData();
    // For example, 12 is stored as 8 and -1 as 0.
    m_SharedData->m_Intensity = std::min(std::max(intensity, 0.0f), 8.0f);
    UpdateAfterChange();
}

void Light::SetFlare(InstanceID flare)
{
    // The flare ID lives in the light itself, so neither a private record nor Precalc is needed
    // here.
    m_Flare = flare;
    UpdateFlare();
}

void Light::UpdateAfterChange()
{
    UnshareLightData();
    m_SharedData->Precalc();
    UpdateHalo();
    UpdateFlare();
}

void Light::UnshareLightData()
{
    // With a count of 1 the light is the sole holder and may write in place, so repeated calls
    // within one change cost no copy.
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    // The copy is made before the release, as the old record may not outlive the light's
    // reference.
    SharedLightData* copy = SharedLightData::Clone(*m_SharedData, GetMemoryLabel());
    m_SharedData->Release();
    m_SharedData = copy;
}

void Light::UpdateHalo()
{
    LightServices* services = GetLightServices();
    const SharedLightData& data = *m_SharedData;
    // A halo that is switched off, or whose light is inactive or disabled, loses its entry;
    // switching it back on adds a new one.
    if (data.m_DrawHalo == 0 || !IsActiveAndEnabled())
    {
        if (m_HaloHandle != 0)
        {
            if (services != nullptr)
                services->DeleteHalo(m_HaloHandle);
            m_HaloHandle = 0;
        }
        return;
    }
    // Without a halo manager there is no handle to draw with.
    if (services == nullptr)
        return;
    const float strength = services->GetHaloStrength();
    if (m_HaloHandle == 0)
    {
        m_HaloHandle = services->AddHalo();
        // A failed add leaves the handle at 0, so the next update tries again.
        if (m_HaloHandle == 0)
            return;
    }
    // Only the brightness uses the gamma-converted strength; the size below uses the strength as
    // it is.
    const float gammaStrength = LinearToGammaSpace(strength);
    const ColorRGBAf color = data.m_Color * data.m_Intensity * gammaStrength;
    const ColorRGBA32 packed(PackChannel(color.r), PackChannel(color.g), PackChannel(color.b), PackChannel(color.a));
    // With strength 0.5, an area light of 2 by 3 gets size 1.5, and another type of light with
    // range 10 gets size 5.
    const float size = data.m_Type == kLightArea ? strength * std::max(data.m_AreaSize.x, data.m_AreaSize.y)
                                                 : strength * data.m_Range;
    services->UpdateHalo(m_HaloHandle, data.GetPosition(), packed, size, LayerMaskOf(GetGameObject()), *this);
}

void Light::UpdateFlare()
{
    LightServices* services = GetLightServices();
    // An ID that does not resolve counts as no flare, and an existing entry is then deleted.
    const bool hasFlare = services != nullptr && m_Flare != kInstanceIDNone && services->ResolveFlare(m_Flare);
    if (!hasFlare || !IsActiveAndEnabled())
    {
        if (m_FlareHandle != -1)
        {
            if (services != nullptr)
                services->DeleteFlare(m_FlareHandle);
            m_FlareHandle = -1;
        }
        return;
    }
    const SharedLightData& data = *m_SharedData;
    const bool infinite = data.m_Type == kLightDirectional;
    // A directional light passes its forward vector in place of a position, and the infinite flag
    // tells the services which of the two they received.
    const Vector3f position = infinite ? data.GetForward() : data.GetPosition();
    if (m_FlareHandle == -1)
        m_FlareHandle = services->AddFlare();
    services->UpdateFlare(m_FlareHandle, m_Flare, position, infinite, data.m_Color * data.m_Intensity,
                          LayerMaskOf(GetGameObject()), kFlareIgnoreLayers, services->GetFlareStrength(),
                          services->GetFlareFadeSpeed());
}

void Light::OnTransformChanged()
{
    // A light that is not added can skip the message, because AddToManager takes the current
    // transform when it joins.
    if (!IsAddedToManager())
        return;
    UnshareLightData();
    if (Transform* transform = GetLightTransform())
        m_SharedData->UpdateTransform(*transform);
    UpdateAfterChange();
}

// ---------------------------------------------------------------------------
// Helpers

Transform* Light::GetLightTransform() const
{
    GameObject* gameObject = GetGameObjectPtr();
    // Callers treat null as "leave the transform in the record as it is".
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransform()) : nullptr;
}

bool Light::IsActiveAndEnabled() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive() && GetEnabled();
}

// ---------------------------------------------------------------------------
// Class

void Light::RegisterClass()
{
    RegisterObjectClass<Light>(true);
}

void Light::InitializeClass()
{
    // Without a message handler the class still starts, but lights then get no transform messages.
    if (MessageHandler* handler = GetMessageHandlerPtr())
        handler->AddMessageHandler(CLASS_Light, kOnTransformChanged, &HandleTransformChanged, kMessageParameterInt);
    RegisterAllowedNameConversion(GetClassStringStatic(), "m_IndirectIntensity", "m_BounceIntensity");
    RegisterLightAnimationBinding();
    // The render settings, which own the list, are not part of this engine
    // yet: the class start-up makes it so that lights are listed.
    CreateLightList();
}

void Light::CleanupClass()
{
    CleanupLightAnimationBinding();
    DestroyLightList();
}
