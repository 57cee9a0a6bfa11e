#pragma once

// LightAnimationBinding: how animation curves drive thirteen values of a
// Light (class 108, custom binding type 25), all as float curves. Each
// attribute is the CRC-32 of its name:
//
//   "m_Color.r", "m_Color.g", "m_Color.b", "m_Color.a", "m_CookieSize",
//   "m_DrawHalo" (value type 100001, any non-zero value turns it on),
//   "m_Intensity", "m_Range" (reads the area range of an area light),
//   "m_Shadows.m_Strength", "m_Shadows.m_Bias", "m_Shadows.m_NormalBias",
//   "m_Shadows.m_NearPlane", "m_SpotAngle".
//
// Writes go through the light's own changes (copy on write, clamps and
// derived values); the shadow values are stored unclamped and nothing is
// recomputed for them. Main thread only.

#include <cstdint>

#include "Runtime/Core/Transform/AnimationBindingInterface.h"

enum : int32_t
{
    kLightAnimationBindingType = 25,
    kLightAnimatedPropertyCount = 13,
};

class LightAnimationBinding : public IAnimationBinding
{
public:
    LightAnimationBinding();

    // 0 for an attribute that is not one of the thirteen.
    float GetFloatValue(const AnimationBoundCurve& bound) const override;
    // Nothing for an attribute that is not one of the thirteen.
    void SetFloatValue(const AnimationBoundCurve& bound, float value) const override;
    void SetObjectReferenceValue(const AnimationBoundCurve&, InstanceID) const override {}
    InstanceID GetObjectReferenceValue(const AnimationBoundCurve&) const override { return kInstanceIDNone; }
    // Stores the name's hash; true when it is one of the thirteen.
    bool GenerateBinding(const char* attributeName, AnimationGenericBinding& inOutBinding) const override;
    // -1 for object-reference curves and unknown attributes; else 100001 for
    // the halo flag and 100002 for the others.
    int32_t BindValue(Object* target, const AnimationGenericBinding& binding, AnimationBoundCurve& outBound) const override;
    int32_t GetBindingValueType(const AnimationGenericBinding& binding) const;
    const char* GetAttributeName(const char*) const override { return ""; }
    void GetAnimatableAttributeNames(dynamic_array<const char*>&) const override {}

    // The property index (0..12) of an attribute hash; -1 when unknown.
    int PropertyOf(uint32_t attribute) const;
    uint32_t GetHash(int property) const { return m_Hashes[property]; }

private:
    uint32_t m_Hashes[kLightAnimatedPropertyCount];
};

// Creates the binding and registers it for class 108 when the animation
// module exists; nothing without it. CleanupLightAnimationBinding frees it.
void RegisterLightAnimationBinding();
void CleanupLightAnimationBinding();
// The registered binding; null when none was made.
LightAnimationBinding* GetLightAnimationBinding();
