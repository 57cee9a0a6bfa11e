/*
 * Lets animation curves read and write a renderer's material slots, shader properties and
 * receive-shadows flag. GenerateBinding turns a curve's attribute text into a 32-bit attribute,
 * and the get and set calls later decode that number without parsing text. For material properties
 * ResolveMaterialPropertyAttribute must run in between, because the accessors expect a property
 * handle in the low 28 bits, not the name hash. Property writes go to the renderer's property
 * block, and reads look there before the materials. Three static pointers hold the binding objects
 * from registration until cleanup.
 */
#include "Runtime/Meshes/Renderer/RendererAnimationBinding.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transform/GenericPropertyBinding.h"
#include "Runtime/Meshes/Renderer/Renderer.h"
#include "Runtime/Meshes/Renderer/RendererMaterialServices.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// The prefixes are arrays, not pointers, so that sizeof minus one gives the text length without
// the terminator.
const char kSlotPrefix[] = "m_Materials.Array.data[";
const char kMaterialPrefix[] = "material.";
const char kReceiveShadowsName[] = "m_ReceiveShadows";

// Non-null from registration to cleanup; this pointer also serves as the "already registered" mark
// for all three.
RendererAnimationBinding* s_SlotBinding = nullptr;
RendererMaterialAnimationBinding* s_PropertyBinding = nullptr;
GenericPropertyBinding* s_GenericPropertyBinding = nullptr;

// The cast is unchecked: it relies on the bindings being registered for CLASS_Renderer only, and
// on a non-null target.
Renderer& TargetOf(const AnimationBoundCurve& bound)
{
    return *static_cast<Renderer*>(bound.targetObject);
}

// The slot of a bound attribute when the renderer has it, compared
// unsigned so that no negative slot reaches the array.
bool SlotInRange(const Renderer& renderer, uint32_t slot)
{
    return slot < static_cast<uint32_t>(renderer.GetMaterialCount());
}

// Expects a resolved attribute. The handle -1 keeps only its low 28 bits there, so all ones
// (0x0FFFFFFF) has to be turned back into -1; a plain cast would give a large positive handle.
FastPropertyName HandleOf(uint32_t attribute)
{
    const uint32_t bits = attribute & kMaterialPropertyHashMask;
    return FastPropertyName(bits == kMaterialPropertyHashMask ? -1 : static_cast<int32_t>(bits));
}

bool IsFloatAttribute(uint32_t attribute)
{
    return (attribute & kMaterialPropertyFloatBit) != 0;
}

// For example 0x60000000 (channel b) masks to 0x20000000 and shifts down to 2.
int ComponentOf(uint32_t attribute)
{
    return static_cast<int>((attribute & kMaterialPropertyComponentMask) >> kMaterialPropertyComponentShift);
}

// The component of a suffix letter (bit 30 for colour channels); false for
// any other letter.
bool ComponentFromLetter(char letter, uint32_t& outBits)
{
    static const char kColor[] = "rgba";
    static const char kVector[] = "xyzw";
    for (uint32_t i = 0; i < 4; ++i)
    {
        if (letter == kColor[i])
        {
            // For example 'b' is index 2 and gives 0x60000000, while 'z' gives 0x20000000: the
            // same component, differing only in the colour bit.
            outBits = (i << kMaterialPropertyComponentShift) | kMaterialPropertyColorBit;
            return true;
        }
        if (letter == kVector[i])
        {
            outBits = i << kMaterialPropertyComponentShift;
            return true;
        }
    }
    return false;
}
}  // namespace

// ---------------------------------------------------------------------------
// Material slots

void RendererAnimationBinding::SetObjectReferenceValue(const AnimationBoundCurve& bound, InstanceID value) const
{
    Renderer& renderer = TargetOf(bound);
    // The slot is checked on every write because the material count can change after binding. A
    // curve for a slot that does not exist is ignored and does not grow the array.
    if (SlotInRange(renderer, bound.attribute))
        renderer.SetMaterialAt(value, static_cast<int>(bound.attribute));
}

InstanceID RendererAnimationBinding::GetObjectReferenceValue(const AnimationBoundCurve& bound) const
{
    const Renderer& renderer = TargetOf(bound);
    return SlotInRange(renderer, bound.attribute) ? renderer.GetMaterialID(static_cast<int>(bound.attribute))
                                                  : kInstanceIDNone;
}

bool RendererAnimationBinding::GenerateBinding(const char* attributeName, AnimationGenericBinding& inOutBinding) const
{
    if ((inOutBinding.flags & AnimationGenericBinding::kObjectReferenceCurve) == 0)
        return false;
    if (std::strncmp(attributeName, kSlotPrefix, sizeof(kSlotPrefix) - 1) != 0 ||
        std::strchr(attributeName, ']') == nullptr)
        return false;
    const char* digits = attributeName + sizeof(kSlotPrefix) - 1;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would otherwise reject a
    // good number. Where long is 32 bits, ERANGE is the only sign of a number that is too large;
    // where it is wider, the explicit upper limit catches it.
    errno = 0;
    char* end = nullptr;
    const long slot = std::strtol(digits, &end, 10);
    // A slot must be a number from 0 up: a negative one would index before
    // the material array.
    if (end == digits || errno == ERANGE || slot < 0 || slot > 0x7FFFFFFF)
        return false;
    // The attribute is the plain slot number, so "m_Materials.Array.data[2]" gives 2. The limit
    // above keeps the later casts to int from going negative.
    inOutBinding.attribute = static_cast<uint32_t>(slot);
    return true;
}

// ---------------------------------------------------------------------------
// Material properties

bool RendererMaterialAnimationBinding::GenerateBinding(const char* attributeName,
                                                       AnimationGenericBinding& inOutBinding) const
{
    if ((inOutBinding.flags & AnimationGenericBinding::kObjectReferenceCurve) != 0)
        return false;
    if (std::strncmp(attributeName, kMaterialPrefix, sizeof(kMaterialPrefix) - 1) != 0)
        return false;
    const char* property = attributeName + sizeof(kMaterialPrefix) - 1;
    const char* dot = std::strchr(property, '.');
    if (dot == nullptr)
    {
        // Without a suffix the whole property is one float, marked by bit 31; the component bits
        // stay 0.
        inOutBinding.attribute = ComputePropertyNameHash(property) | kMaterialPropertyFloatBit;
        // The result is dropped; the call is made for the registry, where
        // ResolveMaterialPropertyAttribute later looks the name up by its hash.
        GetPropertyNameRegistry().Resolve(property);
        return true;
    }
    // The suffix must be exactly one letter. Testing dot[1] first keeps dot[2] from being read
    // past the terminator.
    if (dot[1] == '\0' || dot[2] != '\0')
        return false;
    uint32_t componentBits = 0;
    if (!ComponentFromLetter(dot[1], componentBits))
        return false;
    // The hash covers the name without its suffix, so all components of a property share it. For
    // example "material._Color.g" gives the hash of "_Color" combined with 0x50000000: component 1
    // plus the colour bit.
    const std::string name(property, dot);
    inOutBinding.attribute = ComputePropertyNameHash(name.c_str()) | componentBits;
    GetPropertyNameRegistry().Resolve(name.c_str());
    return true;
}

float RendererMaterialAnimationBinding::GetFloatValue(const AnimationBoundCurve& bound) const
{
    const Renderer& renderer = TargetOf(bound);
    const FastPropertyName name = HandleOf(bound.attribute);
    const bool isFloat = IsFloatAttribute(bound.attribute);
    const int component = ComponentOf(bound.attribute);

    // The block comes first because SetFloatValue writes there, so an animated value is read back
    // instead of the material's own. A block without this property, as the wanted type, falls
    // through to the materials.
    if (const ShaderPropertySheet* block = renderer.GetPropertyBlock())
    {
        const int index = block->FindPropertyIndex(name, isFloat ? kShaderPropFloat : kShaderPropVector);
        if (index >= 0)
            return isFloat ? block->GetFloatAt(index) : block->GetVectorAt(index)[component];
    }

    RendererMaterialServices* services = GetRendererMaterialServices();
    if (services == nullptr)
        return 0.0f;
    // Slots are tried in order and the first material that has the property wins; empty slots are
    // skipped.
    for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
    {
        const InstanceID material = renderer.GetMaterialID(slot);
        if (material == kInstanceIDNone)
            continue;
        if (isFloat)
        {
            float value = 0.0f;
            if (services->GetFloat(material, name, value))
                return value;
        }
        else
        {
            Vector4f value;
            if (services->GetVector(material, name, value))
                return value[component];
        }
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(const AnimationBoundCurve& bound, float value) const
{
    Renderer& renderer = TargetOf(bound);
    const FastPropertyName name = HandleOf(bound.attribute);
    // An unresolved name leaves before GetUniquePropertySheet, which would otherwise create or
    // copy a sheet for nothing.
    if (!name.IsValid())
        return;
    ShaderPropertySheet& sheet = renderer.GetUniquePropertySheet();
    // Each curve drives a single float, so a fully animated colour arrives as four calls, one per
    // component.
    if (IsFloatAttribute(bound.attribute))
        sheet.SetFloat(name, value);
    else
        sheet.SetVectorComponent(name, ComponentOf(bound.attribute), Vector4f(0.0f, 0.0f, 0.0f, 0.0f),
                                 kPropertySetNone, value);
    // SetPropertyBlock skips its copy when the hashes match. With a stale hash, setting the
    // earlier block again could be skipped and leave the animated value in place.
    sheet.ComputeHash();
    // The real-time GI runtime would be told the "_EmissionColor" of a
    // renderer with a real-time lightmap here; this system has none.
}

// With handle 7, upper bits of 0x50000000 give 0x50000007. An unknown name gives 0x5FFFFFFF, which
// HandleOf reads as -1; masking the handle keeps that -1 from overwriting bits 28-31. Apply it
// once per attribute, since a second pass would treat the handle as a hash.
uint32_t ResolveMaterialPropertyAttribute(uint32_t attribute)
{
    const FastPropertyName handle = GetPropertyNameRegistry().FindByNameHash(attribute & kMaterialPropertyHashMask);
    return (attribute & ~kMaterialPropertyHashMask) | (static_cast<uint32_t>(handle.index) & kMaterialPropertyHashMask);
}

// ---------------------------------------------------------------------------
// Receive shadows

namespace
{
float GetReceiveShadowsValue(Object* target, const AnimationBoundCurve&)
{
    return static_cast<Renderer*>(target)->GetReceiveShadows() ? 1.0f : 0.0f;
}

void SetReceiveShadowsValue(Object* target, const AnimationBoundCurve&, float value)
{
    // A value between the keys, such as 0.5, counts as on. NaN fails both comparisons and turns
    // the flag off.
    static_cast<Renderer*>(target)->SetReceiveShadows(value > 0.001f || value < -0.001f);
}
}  // namespace

void AddRendererGenericProperties(GenericPropertyBinding& binding)
{
    binding.AddProperty(kReceiveShadowsName, kBindingValueBool, &GetReceiveShadowsValue, &SetReceiveShadowsValue);
}

// ---------------------------------------------------------------------------
// Registration

void RegisterRendererAnimationBindings()
{
    IAnimationModule* module = GetAnimationModuleInterface();
    // Without a module nothing is created, so a later call can still register; once registered,
    // further calls do nothing.
    if (module == nullptr || s_SlotBinding != nullptr)
        return;
    s_SlotBinding = QUARN_NEW_ALIGNED(RendererAnimationBinding, kMemAnimation, 16)();
    s_PropertyBinding = QUARN_NEW_ALIGNED(RendererMaterialAnimationBinding, kMemAnimation, 16)();
    s_GenericPropertyBinding = QUARN_NEW_ALIGNED(GenericPropertyBinding, kMemAnimation, 16)();
    // The properties are added before the module receives the binding, so it never sees an empty
    // one.
    AddRendererGenericProperties(*s_GenericPropertyBinding);
    module->RegisterCustomBinding(CLASS_Renderer, kRendererMaterialSlotBinding, s_SlotBinding);
    module->RegisterCustomBinding(CLASS_Renderer, kRendererMaterialPropertyBinding, s_PropertyBinding);
    module->RegisterCustomBinding(CLASS_Renderer, kRendererGenericPropertyBinding, s_GenericPropertyBinding);
}

void CleanupRendererAnimationBindings()
{
    // Unregistering comes before the deletes, since the module was given these raw pointers and
    // would otherwise be left with freed objects.
    if (s_SlotBinding != nullptr)
        UnregisterCustomAnimationBinding(CLASS_Renderer, kRendererMaterialSlotBinding, s_SlotBinding);
    if (s_PropertyBinding != nullptr)
        UnregisterCustomAnimationBinding(CLASS_Renderer, kRendererMaterialPropertyBinding, s_PropertyBinding);
    if (s_GenericPropertyBinding != nullptr)
        UnregisterCustomAnimationBinding(CLASS_Renderer, kRendererGenericPropertyBinding, s_GenericPropertyBinding);
    QUARN_DELETE(s_SlotBinding, kMemAnimation);
    QUARN_DELETE(s_PropertyBinding, kMemAnimation);
    QUARN_DELETE(s_GenericPropertyBinding, kMemAnimation);
    // Clearing the pointers lets registration run again and makes a repeated cleanup skip the
    // unregister calls.
    s_SlotBinding = nullptr;
    s_PropertyBinding = nullptr;
    s_GenericPropertyBinding = nullptr;
}
