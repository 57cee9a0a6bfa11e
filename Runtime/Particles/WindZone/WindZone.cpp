/*
 * Combines a wind zone's settings with the transform of its game object to give wind to two kinds
 * of reader. ComputeWindAt answers for a target box with a direction and the unpulsed main
 * strength, while CaptureSample copies placement, mode, radius and the pulsed strength at a given
 * time into a separate sample. Membership in the active list goes through the node embedded in the
 * zone. Class start-up and clean-up also start and stop the vegetation wind manager.
 */
#include "Runtime/Particles/WindZone/WindZone.h"

#include <cmath>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Particles/ForceModules.h"
#include "Runtime/Particles/WindZone/VegetationWindManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

WindZone::WindZone(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_Mode(kModeDirectional),
      m_Radius(20.0f),
      m_WindMain(1.0f),
      m_WindTurbulence(1.0f),
      m_WindPulseMagnitude(0.5f),
      m_WindPulseFrequency(0.01f),
      m_Node(this)
{
}

WindZone::~WindZone()
{
    // The node lives inside the zone, so leaving it linked here would keep the list pointing into
    // freed memory.
    m_Node.RemoveFromList();
}

void WindZone::Reset()
{
    Super::Reset();
    m_Mode = kModeDirectional;
    m_Radius = 20.0f;
    m_WindMain = 1.0f;
    m_WindTurbulence = 1.0f;
    m_WindPulseMagnitude = 0.5f;
    m_WindPulseFrequency = 0.01f;
}

template<class TransferFunction>
void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(WindZone)

void WindZone::AddToManager()
{
    if (ActiveWindZoneList* list = GetActiveWindZoneList())
        list->PushBack(m_Node);
}

void WindZone::RemoveFromManager()
{
    m_Node.RemoveFromList();
}

namespace
{
const Transform* ZoneTransform(const WindZone& zone)
{
    GameObject* gameObject = zone.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<const Transform*>(gameObject->GetTransform()) : nullptr;
}
}  // namespace

bool WindZone::ComputeWindAt(const AABB& bounds, Vector3f& outDirection, float& outStrength) const
{
    const Transform* transform = ZoneTransform(*this);
    if (transform == nullptr)
        return false;
    // Written before the reach checks, so a false return can still have changed outStrength;
    // outDirection is then untouched.
    outStrength = m_WindMain;
    if (!IsSpherical())
    {
        outDirection = NormalizeSafe(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
        return true;
    }
    // The negated comparison also turns away NaN, which a plain m_Radius <= 0 test would let
    // through.
    if (!(m_Radius > 0.0f) || !std::isfinite(m_Radius))
        return false;
    const Vector3f position = transform->GetPosition();
    const float squaredDistance = SqrDistancePointAABB(position, bounds);
    // With radius 5 and a box 3.5 away, 1 - 12.25 / 25 = 0.51 and the wind reaches; at a distance
    // of exactly 5 the result is 0 and it does not.
    if (!(1.0f - squaredDistance / (m_Radius * m_Radius) > 0.0f))
        return false;
    const Vector3f target(bounds.m_Center.x, bounds.m_Center.y + bounds.m_Extent.y * 0.5f, bounds.m_Center.z);
    outDirection = NormalizeSafe(target - position);
    return true;
}

float WindZone::GetStrengthAt(double t) const
{
    return ComputeWindZoneStrength(m_WindMain, m_WindPulseMagnitude, m_WindPulseFrequency, t);
}

WindZoneSample WindZone::CaptureSample(double t) const
{
    WindZoneSample sample;
    // Without a transform the sample stands at the origin and faces +z.
    sample.position = Vector3f(0.0f, 0.0f, 0.0f);
    sample.direction = Vector3f(0.0f, 0.0f, 1.0f);
    if (const Transform* transform = ZoneTransform(*this))
    {
        const Matrix4x4f matrix = transform->GetLocalToWorldMatrix();
        sample.position = matrix.GetPosition();
        sample.direction = matrix.GetAxisZ();
    }
    sample.mode = m_Mode;
    sample.radius = m_Radius;
    sample.strength = GetStrengthAt(t);
    return sample;
}

void WindZone::RegisterClass()
{
    RegisterObjectClass<WindZone>(false);
}

void WindZone::InitializeClass()
{
    VegetationWind::Startup();
}

void WindZone::CleanupClass()
{
    VegetationWind::Shutdown();
}
