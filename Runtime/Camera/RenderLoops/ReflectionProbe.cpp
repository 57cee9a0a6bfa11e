/*
 * Joins a scene component to the reflection probe manager through one record that the component
 * owns. Loading and SetSettings write the settings into that record and validate them.
 * AddToManager fills in transform, ID and name and lists the record by address; RemoveFromManager
 * or the destructor takes it off again, so that no listed address outlives its record.
 */
#include "Runtime/Camera/RenderLoops/ReflectionProbe.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/Texture.h"

ReflectionProbe::ReflectionProbe(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

ReflectionProbe::~ReflectionProbe()
{
    // A probe leaves the list when it is deactivated on the main thread; the
    // batch-delete thread reads the list only for one that is still in it.
    if (!m_Record.enabled)
        return;
    // The manager may already be gone at shutdown. Its destruction leaves the enabled flag set, so
    // the pointer must be tested here.
    if (ReflectionProbeManager* manager = GetReflectionProbeManager())
        manager->RemoveProbe(m_Record);
}

void ReflectionProbe::Reset()
{
    Super::Reset();
    m_Record.settings = ReflectionProbeSettings();
}

void ReflectionProbe::CheckConsistency()
{
    Super::CheckConsistency();
    m_Record.settings.Validate();
}

void ReflectionProbe::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Validated before the base class awakes, so that anything that call sets going already reads
    // settings within their limits.
    m_Record.settings.Validate();
    Super::AwakeFromLoad(mode);
}

void ReflectionProbe::SetSettings(const ReflectionProbeSettings& settings)
{
    m_Record.settings = settings;
    // A resolution of 5000 is stored as 2048, for example. The culling arrays keep the old values
    // until the manager next rebuilds them or places this probe.
    m_Record.settings.Validate();
}

// The order of the calls is the serialized layout for reading and writing alike, so moving a field
// changes what stored data means. Align follows the narrow fields to bring the next one back to
// its boundary.
template<class TransferFunction>
void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    ReflectionProbeSettings& s = m_Record.settings;
    transfer.Transfer(s.type, "m_Type");
    transfer.Transfer(s.mode, "m_Mode");
    transfer.Transfer(s.refreshMode, "m_RefreshMode");
    transfer.Transfer(s.timeSlicingMode, "m_TimeSlicingMode");
    transfer.Transfer(s.resolution, "m_Resolution");
    transfer.Transfer(s.importance, "m_Importance");
    transfer.Align();
    transfer.Transfer(s.boxSize, "m_BoxSize");
    transfer.Transfer(s.boxOffset, "m_BoxOffset");
    transfer.Transfer(s.intensity, "m_Intensity");
    transfer.Transfer(s.hdr, "m_HDR");
    transfer.Transfer(s.boxProjection, "m_BoxProjection");
    transfer.Align();
    transfer.Transfer(s.nearClip, "m_NearClip");
    transfer.Transfer(s.farClip, "m_FarClip");
    transfer.Transfer(s.shadowDistance, "m_ShadowDistance");
    transfer.Transfer(s.cullingMask, "m_CullingMask");
    transfer.Transfer(s.clearFlags, "m_ClearFlags");
    transfer.Transfer(s.backgroundColor, "m_BackGroundColor");
    transfer.Transfer(s.occlusionCulling, "m_UseOcclusionCulling");
    transfer.Align();
    // The record holds bare instance IDs while the transfer works on object references, so both
    // textures pass through temporary PPtrs.
    PPtr<Texture> baked = PPtr<Texture>::FromInstanceID(s.bakedTexture);
    PPtr<Texture> custom = PPtr<Texture>::FromInstanceID(s.customTexture);
    transfer.Transfer(baked, "m_BakedTexture");
    transfer.Transfer(custom, "m_CustomBakedTexture");
    if constexpr (TransferFunction::IsReading())
    {
        s.bakedTexture = baked.GetInstanceID();
        s.customTexture = custom.GetInstanceID();
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(ReflectionProbe)

void ReflectionProbe::AddToManager()
{
    ReflectionProbeManager* manager = GetReflectionProbeManager();
    if (manager == nullptr)
        return;
    GameObject* object = GetGameObjectPtr();
    // Without a game object the transform is null, and the record falls back to its own matrix and
    // scale.
    m_Record.transform = object != nullptr ? static_cast<Transform*>(object->GetTransform()) : nullptr;
    m_Record.instanceID = GetInstanceID();
    m_Record.name = object != nullptr ? object->GetName() : "";
    manager->AddProbe(m_Record);
}

void ReflectionProbe::RemoveFromManager()
{
    if (ReflectionProbeManager* manager = GetReflectionProbeManager())
        manager->RemoveProbe(m_Record);
}

void ReflectionProbe::RegisterClass()
{
    RegisterObjectClass<ReflectionProbe>(false);
}
