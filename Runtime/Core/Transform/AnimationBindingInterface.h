// What engine classes outside the animation module need of it to let curves
// drive one of their values: a custom binding object (IAnimationBinding) and
// the module's operation that registers it for a class. The animation module
// implements IAnimationModule and installs it at start-up; without it,
// nothing registers bindings (there is nothing to animate).
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class Object;

// One curve bound to one target object: the binding's own index of the
// property (for bindings that keep a table of properties), the object and the
// hash of the attribute the binding accepted.
struct AnimationBoundCurve
{
    AnimationBoundCurve() = default;
    AnimationBoundCurve(Object* target, uint32_t attribute_, int32_t propertyIndex_ = 0)
        : propertyIndex(propertyIndex_), targetObject(target), attribute(attribute_)
    {
    }

    int32_t propertyIndex = 0;
    Object* targetObject = nullptr;
    uint32_t attribute = 0;
};

// A request to bind a curve to a named attribute of a target's class.
struct AnimationGenericBinding
{
    enum : uint32_t
    {
        // The curve animates object references rather than floats.
        kObjectReferenceCurve = 0x1,
    };
    uint32_t flags;
    // Filled by the binding: the hash that later identifies the attribute.
    uint32_t attribute;
};

// A custom binding, in the order the animation module calls it.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() {}

    virtual float GetFloatValue(const AnimationBoundCurve& bound) const = 0;
    virtual void SetFloatValue(const AnimationBoundCurve& bound, float value) const = 0;
    virtual void SetObjectReferenceValue(const AnimationBoundCurve& bound, InstanceID value) const = 0;
    virtual InstanceID GetObjectReferenceValue(const AnimationBoundCurve& bound) const = 0;
    // Fills the binding's attribute hash; false when the name is not
    // animatable through this binding.
    virtual bool GenerateBinding(const char* attributeName, AnimationGenericBinding& inOutBinding) const = 0;
    // Binds a curve whose binding GenerateBinding filled to the target: fills
    // the bound curve and returns the value type code (100002 for float);
    // -1, the bound curve untouched, when this binding does not know the
    // attribute.
    virtual int32_t BindValue(Object* target, const AnimationGenericBinding& binding,
                              AnimationBoundCurve& outBound) const = 0;
    // The attribute name as the binding spells it; "" when unknown.
    virtual const char* GetAttributeName(const char* name) const = 0;
    // Appends the names of every attribute this binding animates.
    virtual void GetAnimatableAttributeNames(dynamic_array<const char*>& outNames) const = 0;
};

// BindValue of a binding whose attribute alone names the value: with a value
// type other than -1, the bound curve gets the target and the attribute.
inline int32_t BindAttributeValue(Object* target, const AnimationGenericBinding& binding,
                                  AnimationBoundCurve& outBound, int32_t valueType, int32_t propertyIndex = 0)
{
    if (valueType == -1)
        return -1;
    outBound = AnimationBoundCurve(target, binding.attribute, propertyIndex);
    return valueType;
}

// A binding of object-reference curves only: float values read 0 and are not
// stored, and it names no attributes of its own.
class ObjectReferenceAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const AnimationBoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const AnimationBoundCurve&, float) const override {}
    const char* GetAttributeName(const char*) const override { return ""; }
    void GetAnimatableAttributeNames(dynamic_array<const char*>&) const override {}
};

class IAnimationModule
{
public:
    virtual ~IAnimationModule() {}
    // The binding stays owned by the caller and must outlive the module's use
    // of it.
    virtual void RegisterCustomBinding(int32_t classID, int32_t customBindingType, IAnimationBinding* binding) = 0;
    // The owner is about to free the binding: the module forgets it (its
    // kind's slot, when the slot still holds it, and the registration). A
    // module that keeps no pointer has nothing to forget.
    virtual void UnregisterCustomBinding(int32_t classID, int32_t customBindingType, IAnimationBinding* binding) {}
};

// Installs the module (null uninstalls); returns the previous one.
IAnimationModule* SetAnimationModuleInterface(IAnimationModule* module);
IAnimationModule* GetAnimationModuleInterface();

// What a class's clean-up calls before it frees a binding it registered.
inline void UnregisterCustomAnimationBinding(int32_t classID, int32_t customBindingType, IAnimationBinding* binding)
{
    if (IAnimationModule* module = GetAnimationModuleInterface())
        module->UnregisterCustomBinding(classID, customBindingType, binding);
}
