#pragma once

// The renderer's animation bindings (class 25), registered with the
// animation module when it exists:
//   custom type 21  RendererAnimationBinding: the material in a slot,
//                   object-reference curves on "m_Materials.Array.data[N]";
//   custom type 22  RendererMaterialAnimationBinding: a float, vector or
//                   colour shader property through the renderer's property
//                   block, float curves on "material.<name>[.<component>]";
//   custom type 26  a GenericPropertyBinding of the renderer's float
//                   properties: the receive-shadows flag, a float curve on
//                   "m_ReceiveShadows" (value type 100001).
// The bindings hold no state; each call gets the bound curve (target
// renderer and attribute).
//
// A material property attribute: bits 0-27 the property's name hash
// (ComputePropertyNameHash: the low 28 bits of the CRC-32 of the name) as
// GenerateBinding makes it, and the property handle once resolved
// (ResolveMaterialPropertyAttribute, what the module does before it reads or
// writes); bits 28-29 the component (r/x 0, g/y 1, b/z 2, a/w 3); bit 30 the
// component was named as a colour channel; bit 31 the whole property is a
// float.

#include <cstdint>

#include "Runtime/Core/Transform/AnimationBindingInterface.h"

enum RendererAnimationBindingType : int32_t
{
    kRendererMaterialSlotBinding = 21,
    kRendererMaterialPropertyBinding = 22,
    kRendererGenericPropertyBinding = 26,
};

enum MaterialPropertyAttributeBits : uint32_t
{
    kMaterialPropertyHashMask = 0x0FFFFFFFu,
    kMaterialPropertyComponentShift = 28,
    kMaterialPropertyComponentMask = 0x3u << kMaterialPropertyComponentShift,
    kMaterialPropertyColorBit = 1u << 30,
    kMaterialPropertyFloatBit = 1u << 31,
};

// Value type codes of the bindings.
enum : int32_t
{
    kMaterialClassID = 21,
    kBindingValueFloat = 100002,
    kBindingValueBool = 100001,
};

class RendererAnimationBinding : public ObjectReferenceAnimationBinding
{
public:
    // Stores the material in the slot when the slot exists.
    void SetObjectReferenceValue(const AnimationBoundCurve& bound, InstanceID value) const override;
    // The slot's material; 0 when the slot does not exist.
    InstanceID GetObjectReferenceValue(const AnimationBoundCurve& bound) const override;
    // Object-reference curves on "m_Materials.Array.data[N]" with N >= 0.
    bool GenerateBinding(const char* attributeName, AnimationGenericBinding& inOutBinding) const override;
    // 21, the class ID of Material.
    int32_t BindValue(Object* target, const AnimationGenericBinding& binding, AnimationBoundCurve& outBound) const override
    {
        return BindAttributeValue(target, binding, outBound, kMaterialClassID);
    }
};

class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    // The property block's value, else the first material slot whose
    // material has the property; 0 when none has it.
    float GetFloatValue(const AnimationBoundCurve& bound) const override;
    // Writes into the renderer's own property block (never the materials).
    void SetFloatValue(const AnimationBoundCurve& bound, float value) const override;
    void SetObjectReferenceValue(const AnimationBoundCurve&, InstanceID) const override {}
    InstanceID GetObjectReferenceValue(const AnimationBoundCurve&) const override { return kInstanceIDNone; }
    bool GenerateBinding(const char* attributeName, AnimationGenericBinding& inOutBinding) const override;
    int32_t BindValue(Object* target, const AnimationGenericBinding& binding, AnimationBoundCurve& outBound) const override
    {
        return BindAttributeValue(target, binding, outBound, kBindingValueFloat);
    }
    const char* GetAttributeName(const char*) const override { return ""; }
    void GetAnimatableAttributeNames(dynamic_array<const char*>&) const override {}
};

class GenericPropertyBinding;
// Registers the renderer's animatable float properties in the binding:
// "m_ReceiveShadows" (value type 100001) reads 1 when the renderer receives
// shadows, else 0, and turns receiving on for a value above 0.001 or below
// -0.001, off otherwise.
void AddRendererGenericProperties(GenericPropertyBinding& binding);

// Bits 0-27 become the handle of the registered property name with that
// hash (-1 when none), bits 28-31 are kept.
uint32_t ResolveMaterialPropertyAttribute(uint32_t attribute);

// Creates and registers the three bindings for class 25 when the animation
// module exists; CleanupRendererAnimationBindings frees them.
void RegisterRendererAnimationBindings();
void CleanupRendererAnimationBindings();
