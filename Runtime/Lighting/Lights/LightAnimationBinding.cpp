/*
 * Lets animation curves read and write a light's settings as floats. Each property path is hashed
 * once at construction; a curve's attribute hash is then matched to a property index, which picks
 * the field to read or write. Writes go through the light's own setters or its private record, so
 * render jobs holding the old record are unaffected. One binding object serves all lights, from
 * its registration with the animation module until cleanup.
 */
#include "Runtime/Lighting/Lights/LightAnimationBinding.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Lighting/Lights/Light.h"

namespace
{
// The values index both kPropertyNames and m_Hashes, so a new property must take the same position
// here and in the name table, and the count must grow with them.
enum LightProperty
{
    kColorR = 0,
    kColorG,
    kColorB,
    kColorA,
    kCookieSize,
    kDrawHalo,
    kIntensity,
    kRange,
    kShadowStrength,
    kShadowBias,
    kShadowNormalBias,
    kShadowNearPlane,
    kSpotAngle,
};

const char* const kPropertyNames[kLightAnimatedPropertyCount] = {
    "m_Color.r",
    "m_Color.g",
    "m_Color.b",
    "m_Color.a",
    "m_CookieSize",
    "m_DrawHalo",
    "m_Intensity",
    "m_Range",
    "m_Shadows.m_Strength",
    "m_Shadows.m_Bias",
    "m_Shadows.m_NormalBias",
    "m_Shadows.m_NearPlane",
    "m_SpotAngle",
};

// Value type codes of the engine's built-in types.
const int32_t kValueTypeBool = 100001;
const int32_t kValueTypeFloat = 100002;

LightAnimationBinding* s_Binding = nullptr;

uint32_t HashName(const char* name)
{
    // The terminating zero is left out of the hash. Table names and incoming attribute names both
    // pass through here, so they stay comparable.
    return CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name)));
}

Light& TargetOf(const AnimationBoundCurve& bound)
{
    // Unchecked cast: the curve must have been bound to a Light.
    return *static_cast<Light*>(bound.targetObject);
}
}  // namespace

LightAnimationBinding::LightAnimationBinding()
{
    for (int i = 0; i < kLightAnimatedPropertyCount; ++i)
        m_Hashes[i] = HashName(kPropertyNames[i]);
}

int LightAnimationBinding::PropertyOf(uint32_t attribute) const
{
    for (int i = 0; i < kLightAnimatedPropertyCount; ++i)
    {
        if (m_Hashes[i] == attribute)
            return i;
    }
    // -1 marks an attribute that is none of the light's; reads then give 0 and writes do nothing.
    return -1;
}

float LightAnimationBinding::GetFloatValue(const AnimationBoundCurve& bound) const
{
    const SharedLightData& data = TargetOf(bound).GetLightData();
    switch (PropertyOf(bound.attribute))
    {
        case kColorR: return data.m_Color.r;
        case kColorG: return data.m_Color.g;
        case kColorB: return data.m_Color.b;
        case kColorA: return data.m_Color.a;
        case kCookieSize: return data.m_CookieSize;
        // The flag travels as a float, 1 for on and 0 for off.
        case kDrawHalo: return data.m_DrawHalo != 0 ? 1.0f : 0.0f;
        case kIntensity: return data.m_Intensity;
        case kRange: return data.GetEffectiveRange();
        case kShadowStrength: return data.m_Shadows.m_Strength;
        case kShadowBias: return data.m_Shadows.m_Bias;
        case kShadowNormalBias: return data.m_Shadows.m_NormalBias;
        case kShadowNearPlane: return data.m_Shadows.m_NearPlane;
        case kSpotAngle: return data.m_SpotAngle;
        default: return 0.0f;
    }
}

void LightAnimationBinding::SetFloatValue(const AnimationBoundCurve& bound, float value) const
{
    Light& light = TargetOf(bound);
    const int property = PropertyOf(bound.attribute);
    switch (property)
    {
        case kColorR:
        case kColorG:
        case kColorB:
        case kColorA:
        {
            ColorRGBAf color = light.GetColor();
            // The channel enumerators are consecutive in r, g, b, a order, so kColorB gives index
            // 2. The other three channels keep their current values.
            color.GetPtr()[property - kColorR] = value;
            light.SetColor(color);
            break;
        }
        case kCookieSize:
        case kSpotAngle:
        {
            SharedLightData& data = light.GetWritableLightData();
            (property == kCookieSize ? data.m_CookieSize : data.m_SpotAngle) = value;
            // The raw value is stored first and then passed through the record's consistency
            // check, before UpdateAfterChange uses it.
            light.CheckConsistency();
            light.UpdateAfterChange();
            break;
        }
        case kDrawHalo:
            // Any value other than exactly 0 turns the halo on, so an interpolated 0.5 counts as
            // on. Only the halo depends on this flag here, so the flare is left alone.
            light.GetWritableLightData().m_DrawHalo = value != 0.0f ? 1 : 0;
            light.UpdateHalo();
            break;
        case kIntensity:
            light.SetIntensity(value);
            break;
        case kRange:
            // Negative values become 0, and so does NaN, since the comparison is false for it.
            light.GetWritableLightData().m_Range = value > 0.0f ? value : 0.0f;
            light.UpdateAfterChange();
            break;
        case kShadowStrength:
            // The four shadow values are written to the private record alone: the halo and flare
            // updates read none of them.
            light.GetWritableLightData().m_Shadows.m_Strength = value;
            break;
        case kShadowBias:
            light.GetWritableLightData().m_Shadows.m_Bias = value;
            break;
        case kShadowNormalBias:
            light.GetWritableLightData().m_Shadows.m_NormalBias = value;
            break;
        case kShadowNearPlane:
            light.GetWritableLightData().m_Shadows.m_NearPlane = value;
            break;
        default:
            break;
    }
}

bool LightAnimationBinding::GenerateBinding(const char* attributeName, AnimationGenericBinding& inOutBinding) const
{
    // The hash is written into the binding even when the name is unknown; the return value tells
    // the caller whether it matched.
    inOutBinding.attribute = HashName(attributeName);
    return PropertyOf(inOutBinding.attribute) >= 0;
}

int32_t LightAnimationBinding::GetBindingValueType(const AnimationGenericBinding& binding) const
{
    // Light properties are plain values, so a curve of object references is refused before its
    // attribute is looked up.
    if ((binding.flags & AnimationGenericBinding::kObjectReferenceCurve) != 0)
        return -1;
    const int property = PropertyOf(binding.attribute);
    if (property < 0)
        return -1;
    return property == kDrawHalo ? kValueTypeBool : kValueTypeFloat;
}

int32_t LightAnimationBinding::BindValue(Object* target, const AnimationGenericBinding& binding,
                                         AnimationBoundCurve& outBound) const
{
    const int32_t valueType = GetBindingValueType(binding);
    // An index of 0 stands in when the type is -1, so the -1 of a failed lookup is not passed on
    // as an index; the type alone signals the refusal.
    return BindAttributeValue(target, binding, outBound, valueType, valueType == -1 ? 0 : PropertyOf(binding.attribute));
}

void RegisterLightAnimationBinding()
{
    IAnimationModule* module = GetAnimationModuleInterface();
    // Without an animation module nothing is created, and a repeated call keeps the binding
    // already registered.
    if (module == nullptr || s_Binding != nullptr)
        return;
    s_Binding = QUARN_NEW_ALIGNED(LightAnimationBinding, kMemAnimation, 16)();
    module->RegisterCustomBinding(CLASS_Light, kLightAnimationBindingType, s_Binding);
}

void CleanupLightAnimationBinding()
{
    // The module was given this pointer, so it is unregistered before the object is deleted.
    if (s_Binding != nullptr)
        UnregisterCustomAnimationBinding(CLASS_Light, kLightAnimationBindingType, s_Binding);
    QUARN_DELETE(s_Binding, kMemAnimation);
    // Clearing the pointer lets a later registration create a new binding.
    s_Binding = nullptr;
}

LightAnimationBinding* GetLightAnimationBinding()
{
    // Null before registration, after cleanup, or when there was no animation module.
    return s_Binding;
}
