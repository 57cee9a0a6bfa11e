// A custom animation binding over a small table of named float properties of
// one engine class, each with its getter, setter and value type, so that a
// class makes its properties animatable by registering functions instead of
// writing a binding of its own. A bound curve carries the index of its
// property in the table.
//
// Names are matched by their hash, the CRC-32 of the name's bytes (the
// attribute the animation system stores for a curve). The table holds 16
// properties; a name registered twice answers from its first entry.
#pragma once

#include <cstdint>

#include "Runtime/Core/Transform/AnimationBindingInterface.h"

class GenericPropertyBinding : public IAnimationBinding
{
public:
    typedef float (*Getter)(Object* target, const AnimationBoundCurve& bound);
    typedef void (*Setter)(Object* target, const AnimationBoundCurve& bound, float value);

    enum { kMaxProperties = 16 };

    GenericPropertyBinding();

    // Appends a property; false (with a logged error, the table unchanged)
    // once the table is full.
    bool AddProperty(const char* name, int32_t valueType, Getter getter, Setter setter);
    uint32_t GetPropertyCount() const { return m_Count; }

    // The getter and setter of the bound curve's property.
    float GetFloatValue(const AnimationBoundCurve& bound) const override;
    void SetFloatValue(const AnimationBoundCurve& bound, float value) const override;
    // The properties are floats: object references are neither kept nor read.
    void SetObjectReferenceValue(const AnimationBoundCurve&, InstanceID) const override {}
    InstanceID GetObjectReferenceValue(const AnimationBoundCurve&) const override { return kInstanceIDNone; }
    // Float curves on a registered name: the attribute becomes the name's
    // hash.
    bool GenerateBinding(const char* attributeName, AnimationGenericBinding& inOutBinding) const override;
    // The property's value type for a float curve whose attribute is a
    // registered hash, the bound curve getting its index; -1 otherwise.
    int32_t BindValue(Object* target, const AnimationGenericBinding& binding,
                      AnimationBoundCurve& outBound) const override;
    const char* GetAttributeName(const char*) const override { return ""; }
    void GetAnimatableAttributeNames(dynamic_array<const char*>&) const override {}

    // The hash names are matched by.
    static uint32_t HashPropertyName(const char* name);

private:
    // The first entry with the hash; -1 when none.
    int FindProperty(uint32_t hash) const;

    uint32_t m_Hashes[kMaxProperties];
    Getter m_Getters[kMaxProperties];
    Setter m_Setters[kMaxProperties];
    int32_t m_ValueTypes[kMaxProperties];
    uint32_t m_Count;
};
