/*
 * Carries calls on the managed Shader, Material and MaterialPropertyBlock classes to the native
 * material layer. Material bodies resolve the receiver, wrap the integer ID in a FastPropertyName
 * and forward; ShaderPropertyToID hands out such IDs. Property blocks work differently: the native
 * field of the managed object points directly at a ShaderPropertySheet and owns one reference to
 * it, from InitBlock until DestroyBlock.
 */
#include "Runtime/ScriptingAPI/MaterialBindings.h"

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture.h"

namespace
{
Material& MaterialOf(ManagedObject* self)
{
    return RequireNativeObject<Material>(self);
}

// Takes a void pointer so that it can also serve as the callback of PostNativeRelease. The label
// must match the one InitBlock allocates with.
void ReleaseBlockSheet(void* sheet)
{
    static_cast<ShaderPropertySheet*>(sheet)->Release(kMemShader);
}
}  // namespace

// --- Shader ---

ManagedObject* ShaderFind(ManagedString* name)
{
    if (IsNullManagedString(name))
        return nullptr;
    ScriptMapper* mapper = GetScriptMapperPtr();
    if (mapper == nullptr)
        return nullptr;
    // The copy is a named local because c_str() has to stay valid during the lookup.
    const std::string text = StringArgument(name);
    return ObjectResult(mapper->LookupShaderByName(text.c_str()));
}

Bool ShaderGetIsSupported(ManagedObject* self)
{
    return BoolResult(RequireNativeObject<Shader>(self).IsSupported());
}

int32_t ShaderPropertyToID(ManagedString* name)
{
    if (IsNullManagedString(name))
        return -1;
    const std::string text = StringArgument(name);
    return FastPropertyName(text.c_str()).index;
}

// --- Material ---

void MaterialSetShader(ManagedObject* self, ManagedObject* shader)
{
    Material& material = MaterialOf(self);
    // The shader is optional, unlike the receiver: a null argument is passed on as a null shader.
    material.SetShader(OptionalNativeObject<Shader>(shader));
}

void MaterialSetColor(ManagedObject* self, int32_t nameID, ScriptColor* color)
{
    Material& material = MaterialOf(self);
    material.SetColor(FastPropertyName(nameID), ColorRGBAf(color->r, color->g, color->b, color->a));
}

void MaterialGetColor(ManagedObject* self, int32_t nameID, ScriptColor* color)
{
    const ColorRGBAf value = MaterialOf(self).GetColor(FastPropertyName(nameID));
    *color = ScriptColor{value.r, value.g, value.b, value.a};
}

void MaterialSetTexture(ManagedObject* self, int32_t nameID, ManagedObject* texture)
{
    Material& material = MaterialOf(self);
    material.SetTexture(FastPropertyName(nameID), OptionalNativeObject<Texture>(texture));
}

ManagedObject* MaterialGetTexture(ManagedObject* self, int32_t nameID)
{
    return ObjectResult(MaterialOf(self).GetTexture(FastPropertyName(nameID)));
}

void MaterialSetFloat(ManagedObject* self, int32_t nameID, float value)
{
    MaterialOf(self).SetFloat(FastPropertyName(nameID), value);
}

Bool MaterialHasProperty(ManagedObject* self, int32_t nameID)
{
    return BoolResult(MaterialOf(self).HasProperty(FastPropertyName(nameID)));
}

void MaterialInternalCreateWithShader(ManagedObject* self, ManagedObject* shader)
{
    // The source shader is resolved before anything is created, so a null argument raises with no
    // material made. If creation itself returns null, self stays unbound.
    Shader& source = RequireNativeObject<Shader>(shader);
    if (Material* material = Material::NewFromShader(&source, 0))
        BindManagedWrapper(self, material);
}

void MaterialInternalCreateWithMaterial(ManagedObject* self, ManagedObject* source)
{
    const Material& original = RequireNativeObject<Material>(source);
    if (Material* material = Material::NewFromMaterial(original, 0))
        BindManagedWrapper(self, material);
}

void MaterialEnableKeyword(ManagedObject* self, ManagedString* keyword)
{
    Material& material = MaterialOf(self);
    const std::string text = StringArgument(keyword);
    material.EnableKeyword(text.c_str());
}

void MaterialDisableKeyword(ManagedObject* self, ManagedString* keyword)
{
    Material& material = MaterialOf(self);
    const std::string text = StringArgument(keyword);
    material.DisableKeyword(text.c_str());
}

// --- MaterialPropertyBlock ---

void MaterialPropertyBlockInitBlock(ManagedObject* self)
{
    // Checked before the allocation, so a null receiver cannot leave a sheet without an owner.
    ThrowIfNullPointer(self);
    ShaderPropertySheet* sheet = QUARN_NEW_ALIGNED(ShaderPropertySheet, kMemShader, 16)(kMemShader);
    // A block constructed twice keeps one sheet: the earlier one goes.
    if (void* previous = ManagedObjectGetNative(self))
        ReleaseBlockSheet(previous);
    ManagedObjectSetNative(self, sheet);
}

void MaterialPropertyBlockDestroyBlock(ManagedObject* self)
{
    if (self == nullptr)
        return;
    void* sheet = ManagedObjectGetNative(self);
    if (sheet == nullptr)
        return;
    // The field is cleared before the reference is given up, so a second call stops at the null
    // check above and PropertyBlockSheet returns null from here on, even while a posted release is
    // still waiting.
    ManagedObjectSetNative(self, nullptr);
    if (Thread::CurrentThreadIsMainThread())
        ReleaseBlockSheet(sheet);
    else
        mr::PostNativeRelease(&ReleaseBlockSheet, sheet);
}

// Lends the sheet without adding a reference: the block's own reference ends with DestroyBlock or
// a further InitBlock, so a caller that keeps the pointer longer needs one of its own.
ShaderPropertySheet* PropertyBlockSheet(ManagedObject* block)
{
    return block != nullptr ? static_cast<ShaderPropertySheet*>(ManagedObjectGetNative(block)) : nullptr;
}
