#pragma once

// WindZone (class 182): a component that blows wind, either in one direction
// everywhere (directional, mode 0) or outwards from its position within a
// radius (spherical, any other mode). While it is enabled on an active game
// object it sits in the process-wide list of active wind zones
// (ActiveWindZoneList), in the order zones entered it; the particle systems'
// external forces module and the vegetation wind manager read that list.
//
// Main thread only; the particle update jobs never read a zone, only the
// samples their preparation captured.

#include <cstdint>

#include "Runtime/Core/Callbacks/ActiveWindZoneList.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

struct WindZoneSample;

class WindZone : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(WindZone, Behaviour, CLASS_WindZone)
    // The behaviour part, then "m_Mode", "m_Radius", "m_WindMain",
    // "m_WindTurbulence", "m_WindPulseMagnitude", "m_WindPulseFrequency";
    // nothing is validated on read.
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum Mode : int32_t
    {
        kModeDirectional = 0,
        kModeSpherical = 1,
    };

    WindZone(MemoryLabel label, ObjectCreationMode mode);
    ~WindZone() override;

    // Directional, radius 20, main 1, turbulence 1, pulse magnitude 0.5,
    // pulse frequency 0.01.
    void Reset() override;

    // Enters the active list at its back; leaves it.
    void AddToManager() override;
    void RemoveFromManager() override;

    // The wind this zone gives a target box: directional zones always reach
    // it, along their forward axis turned into world space and normalised;
    // spherical zones reach it when 1 - d^2 / radius^2 > 0 (d the distance
    // from the zone to the box) and blow from the zone toward the box's
    // centre raised by a quarter of its height. The strength is m_WindMain
    // (distance does not weaken it). A spherical zone whose radius is not a
    // positive finite number reaches nothing.
    bool ComputeWindAt(const AABB& bounds, Vector3f& outDirection, float& outStrength) const;
    // What the external forces module reads of the zone for one update at
    // wind time t.
    WindZoneSample CaptureSample(double t) const;
    // The pulsing strength at time t.
    float GetStrengthAt(double t) const;
    bool IsSpherical() const { return m_Mode != kModeDirectional; }

    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float value) { m_WindMain = value; }
    float GetWindTurbulence() const { return m_WindTurbulence; }
    void SetWindTurbulence(float value) { m_WindTurbulence = value; }
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    void SetWindPulseMagnitude(float value) { m_WindPulseMagnitude = value; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }
    void SetWindPulseFrequency(float value) { m_WindPulseFrequency = value; }

    bool IsInActiveList() const { return m_Node.IsInList(); }

    static void RegisterClass();
    // Class start-up and clean-up: the vegetation wind manager and its
    // player-loop slot.
    static void InitializeClass();
    static void CleanupClass();

private:
    int32_t m_Mode;
    float m_Radius;
    float m_WindMain;
    float m_WindTurbulence;
    float m_WindPulseMagnitude;
    float m_WindPulseFrequency;
    WindZoneListNode m_Node;
};
