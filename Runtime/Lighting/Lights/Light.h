#pragma once

// Light (class 108): the component that lights the scene. Its settings live
// in a reference-counted SharedLightData that culling and render jobs hold
// while the main thread keeps changing the light: before any write the light
// makes its record private (copy on write), so a job keeps the values it was
// started with until it releases its reference.
//
// While it is enabled on an active game object the light is linked into the
// global light list (LightList.h), through which culling finds lights, and
// keeps its halo and lens-flare entries (LightServices.h: with no services
// installed there are none).
//
// The stored form (version 7) and its readings of older versions are in
// LightSerialization.cpp. Main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Light;
typedef IntrusiveListNode<Light> LightListNode;

class Light : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(Light, Behaviour, CLASS_Light)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    Light(MemoryLabel label, ObjectCreationMode mode);
    // The record was already released by MainThreadCleanup.
    ~Light() override;

    // --- Object and behaviour operations ---

    // The behaviour's awake; then the record is made private and stamped with
    // the instance ID; unless awake-mode bit 0 is set an enabled light on an
    // active game object takes its transform; then UpdateAfterChange.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The record made private, then SharedLightData::CheckConsistency.
    void CheckConsistency() override;
    // The record made private, SharedLightData::Reset, bounce intensity 1.
    void Reset() override;
    void WillUnregister() override { MainThreadCleanup(); }
    // Releases the command buffers and the light's reference to its record.
    void MainThreadCleanup();
    // Takes the transform, joins the end of the light list, updates halo
    // and flare.
    void AddToManager() override;
    // Leaves the light list; deletes the halo and the flare entry.
    void RemoveFromManager() override;

    // --- Changes ---

    // Stored as given (no clamp).
    void SetColor(const ColorRGBAf& color);
    // Clamped to 0..8.
    void SetIntensity(float intensity);
    // Precalc, then the halo and the flare.
    void UpdateAfterChange();
    // Copy on write: with anyone else holding the record the light takes a
    // fresh copy (count 1, under the light's label) and drops its reference
    // to the old one.
    void UnshareLightData();
    void UpdateHalo();
    void UpdateFlare();
    // The "OnTransformChanged" message: while added, the transform is taken
    // again and UpdateAfterChange runs.
    void OnTransformChanged();

    // The record made private, for a caller that then writes to it and calls
    // UpdateAfterChange (or what the change needs).
    SharedLightData& GetWritableLightData()
    {
        UnshareLightData();
        return *m_SharedData;
    }
    const SharedLightData& GetLightData() const { return *m_SharedData; }
    // The record itself, for readers that take their own reference.
    SharedLightData* GetSharedLightData() const { return m_SharedData; }

    const ColorRGBAf& GetColor() const { return m_SharedData->m_Color; }
    float GetIntensity() const { return m_SharedData->m_Intensity; }
    int32_t GetType() const { return m_SharedData->m_Type; }
    InstanceID GetFlare() const { return m_Flare; }
    void SetFlare(InstanceID flare);
    float GetBounceIntensity() const { return m_BounceIntensity; }
    void SetBounceIntensity(float value) { m_BounceIntensity = value; }
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }

    // Linked into the light list.
    bool IsInLightList() const { return m_ListNode.IsInList(); }
    LightListNode& GetListNode() { return m_ListNode; }

    // Registration: class 108 "Light" with base Behaviour. InitializeClass
    // adds the transform-change handler, the old field name
    // "m_IndirectIntensity", the animation binding and the global light list
    // (LightList.h); CleanupClass frees the binding and the list.
    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

private:
    // The light's transform; null without one.
    Transform* GetLightTransform() const;
    bool IsActiveAndEnabled() const;

    LightListNode m_ListNode;
    SharedLightData* m_SharedData;
    InstanceID m_Flare;
    float m_BounceIntensity;
    int32_t m_HaloHandle;
    int32_t m_FlareHandle;
};
