/*
 * Answers material and shader requests that arrive as instance IDs, turning the ID into an object
 * and handing back IDs, plain values or counted references to shared material data. Two file-level
 * service objects do this work, and the install function registers their addresses with the
 * renderer and shader sides. Lookups mostly go through a PPtr dereference, while the retain path
 * meant for other threads uses only objects already in memory. A retained data pointer carries a
 * reference that the caller returns through ReleaseSharedData.
 */
#include "Runtime/Player/PlayerMaterialServices.h"

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
PlayerRendererMaterials s_RendererMaterials;
PlayerShaderMaterials s_ShaderMaterials;

Material* FindMaterial(InstanceID id)
{
    return PPtr<Material>::FromInstanceID(id).Dereference();
}

Shader* FindShader(InstanceID id)
{
    return PPtr<Shader>::FromInstanceID(id).Dereference();
}

// Whether the material (built first) has the property in that section.
bool HasPropertyOfType(Material& material, FastPropertyName name, ShaderPropertyType type)
{
    // HasProperty comes first because the shared data read below has to be built by then. It
    // matches by name alone, so the typed search must still confirm the section.
    if (!material.HasProperty(name))
        return false;
    const SharedMaterialData* data = material.GetSharedData();
    // Index 0 is a valid hit; only a negative index means the property is absent from that
    // section.
    return data != nullptr && data->properties.FindPropertyIndex(name, type) >= 0;
}

// Maps null to kInstanceIDNone, so callers can wrap a lookup or creation result without a check of
// their own.
InstanceID IDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : kInstanceIDNone;
}
}  // namespace

// The queue is written only when data is returned; on null, outCustomRenderQueue keeps the
// caller's value.
SharedMaterialData* PlayerRendererMaterials::RetainSharedData(InstanceID id, int32_t& outCustomRenderQueue)
{
    Material* material = FindMaterial(id);
    if (material == nullptr)
        return nullptr;
    SharedMaterialData* data = material->RetainSharedData();
    if (data != nullptr)
        outCustomRenderQueue = material->GetCustomRenderQueue();
    return data;
}

SharedMaterialData* PlayerRendererMaterials::TryRetainBuiltSharedData(InstanceID id, int32_t& outCustomRenderQueue)
{
    // Off the main thread only live materials count: nothing is loaded.
    Object* object = Object::IDToPointer(id);
    // An instance ID can belong to any kind of object, so the class must be checked before the
    // static_cast below.
    if (object == nullptr || object->GetCachedClassID() != CLASS_Material)
        return nullptr;
    Material* material = static_cast<Material*>(object);
    SharedMaterialData* data = material->TryRetainSharedData();
    if (data != nullptr)
        outCustomRenderQueue = material->GetCustomRenderQueue();
    return data;
}

SharedMaterialData* PlayerRendererMaterials::RetainDefaultSharedData()
{
    Material* material = Material::GetEmptySlotMaterial();
    if (material == nullptr)
        return nullptr;
    // Other threads take the Try variant, as in TryRetainBuiltSharedData, so callers there must be
    // ready for null even when the material exists.
    return Thread::CurrentThreadIsMainThread() ? material->RetainSharedData() : material->TryRetainSharedData();
}

// Adds count references in one call: 3 means three later releases are owed. Null data and counts
// of zero or less change nothing.
void PlayerRendererMaterials::AddSharedDataReferences(SharedMaterialData* data, int32_t count)
{
    if (data != nullptr && count > 0)
        data->AddRef(count);
}

void PlayerRendererMaterials::ReleaseSharedData(SharedMaterialData* data)
{
    // Through the thread's release scope: a frame's nodes drawing one
    // material give their references back in one step.
    ReleaseThreadShared(data, kMemMaterial);
}

InstanceID PlayerRendererMaterials::GetDefaultMaterial()
{
    return IDOf(Material::GetDefaultMaterial());
}

// The returned ID may differ from the one passed in, since it names the material that now serves
// this renderer.
InstanceID PlayerRendererMaterials::GetInstanceForRenderer(InstanceID id, Object& renderer)
{
    return IDOf(Material::GetInstanceForRenderer(FindMaterial(id), renderer.GetInstanceID(), 0));
}

bool PlayerRendererMaterials::GetFloat(InstanceID id, FastPropertyName name, float& outValue)
{
    Material* material = FindMaterial(id);
    if (material == nullptr || !HasPropertyOfType(*material, name, kShaderPropFloat))
        return false;
    outValue = material->GetFloat(name);
    return true;
}

bool PlayerRendererMaterials::GetVector(InstanceID id, FastPropertyName name, Vector4f& outValue)
{
    Material* material = FindMaterial(id);
    if (material == nullptr || !HasPropertyOfType(*material, name, kShaderPropVector))
        return false;
    // Vector properties are read through the color getter, and r, g, b, a become the four
    // components in that order.
    const ColorRGBAf color = material->GetColor(name);
    outValue = Vector4f(color.r, color.g, color.b, color.a);
    return true;
}

bool PlayerShaderMaterials::ResolveShader(InstanceID shader)
{
    return FindShader(shader) != nullptr;
}

// A missing shader, runtime shader or active subshader gives false and leaves outPassCount
// untouched, so true with 0 still means a subshader was found.
bool PlayerShaderMaterials::GetChosenSubShaderPassCount(InstanceID id, int32_t& outPassCount)
{
    Shader* shader = FindShader(id);
    const Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const Tintwork::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    if (subShader == nullptr)
        return false;
    outPassCount = subShader->GetPassCount();
    return true;
}

bool PlayerShaderMaterials::ResolveMaterial(InstanceID material)
{
    return FindMaterial(material) != nullptr;
}

InstanceID PlayerShaderMaterials::GetMaterialShader(InstanceID id)
{
    Material* material = FindMaterial(id);
    // Takes the ID straight from the PPtr without dereferencing it, so this call does not resolve
    // the shader.
    return material != nullptr ? material->GetShaderPPtr().GetInstanceID() : kInstanceIDNone;
}

void PlayerShaderMaterials::SetMaterialShader(InstanceID id, InstanceID shader)
{
    if (Material* material = FindMaterial(id))
        material->SetShader(FindShader(shader));
}

InstanceID PlayerShaderMaterials::CreateMaterialFromShader(InstanceID shader, uint32_t hideFlags)
{
    return IDOf(Material::NewFromShader(FindShader(shader), hideFlags));
}

bool PlayerShaderMaterials::WarmUpShaderVariantCollection(InstanceID)
{
    return false;
}

void InstallPlayerMaterialServices()
{
    SetRendererMaterialServices(&s_RendererMaterials);
    SetShaderMaterialServices(&s_ShaderMaterials);
}

void UninstallPlayerMaterialServices()
{
    // Each slot is cleared only while it still points at this file's object, so a service
    // registered later by other code stays in place.
    if (GetRendererMaterialServices() == &s_RendererMaterials)
        SetRendererMaterialServices(nullptr);
    if (GetShaderMaterialServices() == &s_ShaderMaterials)
        SetShaderMaterialServices(nullptr);
}
