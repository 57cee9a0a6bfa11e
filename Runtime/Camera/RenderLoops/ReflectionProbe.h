#pragma once

// ReflectionProbe (class 215): a component that shows the reflection
// probe manager a probe record (ReflectionProbes.h). While it is enabled on
// an active game object its record is in the manager's enabled list, in the
// order probes were enabled, standing at the game object's Transform; the
// record's name and instance ID are the game object's name and the
// component's instance ID. The record's run-time state (its real-time
// texture, pending update) is the manager's.
//
// Serialized after the behaviour part: "m_Type", "m_Mode", "m_RefreshMode",
// "m_TimeSlicingMode", "m_Resolution", "m_Importance", "m_BoxSize",
// "m_BoxOffset", "m_Intensity", "m_HDR", "m_BoxProjection", "m_NearClip",
// "m_FarClip", "m_ShadowDistance", "m_CullingMask", "m_ClearFlags",
// "m_BackGroundColor", "m_UseOcclusionCulling", "m_BakedTexture",
// "m_CustomBakedTexture". What is read is checked: the resolution is
// clamped to 16..2048, a box size that is not finite counts 0 and its sign
// is dropped, an intensity that is not finite or negative becomes 0, and the
// importance keeps its 16 bits.
//
// Main thread only.

#include "Runtime/Camera/RenderLoops/ReflectionProbes.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Serialize/SerializeMacros.h"

class ReflectionProbe : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(ReflectionProbe, Behaviour, CLASS_ReflectionProbe)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    ReflectionProbe(MemoryLabel label, ObjectCreationMode mode);
    ~ReflectionProbe() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Enters the manager's enabled list (when there is a manager); leaves it.
    void AddToManager() override;
    void RemoveFromManager() override;

    ReflectionProbeRecord& GetRecord() { return m_Record; }
    const ReflectionProbeRecord& GetRecord() const { return m_Record; }
    ReflectionProbeSettings& GetSettings() { return m_Record.settings; }
    // Sets and validates the settings.
    void SetSettings(const ReflectionProbeSettings& settings);

    static void RegisterClass();

private:
    ReflectionProbeRecord m_Record;
};
