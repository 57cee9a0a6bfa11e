// A material's run-time operations: property writes and reads, keywords,
// override tags, new materials and copies, and the built-in materials.
#include "Runtime/Materials/Material.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Materials/TextureObjectSource.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <string>

namespace
{
// These are references, not owners: CleanupClass clears them without destroying the materials, and
// a material destroyed elsewhere reads as null at the next Dereference.
PPtr<Material> s_EmptySlotMaterial;
PPtr<Material> s_DefaultMaterial;
PPtr<Material> s_StencilWriteMaterial;
ProceduralMaterialCopyFunction s_ProceduralMaterialCopy = nullptr;

// ResolveShader gives null for a material with no shader of its own, although GetShader falls back
// to the error shader, so such a material does not count as running.
bool HasRunningShader(const Material& material)
{
    const Shader* shader = material.ResolveShader();
    return shader != nullptr && shader->GetRuntimeShader() != nullptr;
}

// The material of the named shader, else of the error shader, made once.
Material* GetBuiltinMaterial(PPtr<Material>& cache, const char* shaderName)
{
    if (Material* material = cache.Dereference())
        return material;
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        shader = mapper->LookupShaderByName(shaderName);
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    // With neither shader NewFromShader returns null, the cache stays empty and the next call
    // tries again. Once the error shader's material is cached it is kept, even if the named shader
    // can be found later.
    Material* material = Material::NewFromShader(shader, Material::kBuiltinMaterialHideFlags);
    cache = PPtr<Material>(material);
    return material;
}

void CreateEmptySlotMaterialStep()
{
    Material::CreateEmptySlotMaterial();
}
}  // namespace

ProceduralMaterialCopyFunction GetProceduralMaterialCopyFunction()
{
    return s_ProceduralMaterialCopy;
}

ProceduralMaterialCopyFunction SetProceduralMaterialCopyFunction(ProceduralMaterialCopyFunction function)
{
    ProceduralMaterialCopyFunction previous = s_ProceduralMaterialCopy;
    s_ProceduralMaterialCopy = function;
    return previous;
}

// ---------------------------------------------------------------------------
// Properties

void Material::SetFloat(FastPropertyName name, float value)
{
    // A saved entry is updated but not added. A name without one lives in the sheet alone and is
    // gone after the next rebuild.
    auto saved = m_SavedProperties.m_Floats.find(name);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    // Building comes before the write, since a value put into an unbuilt sheet could be lost to
    // the build that follows.
    EnsureBuilt();
    WritableData().properties.SetFloat(name, value);
    OnPropertyChanged(name);
}

// The saved map keeps a colour, the sheet a vector with r, g, b, a in x, y, z, w. GetColor
// reverses that mapping, so the two must change together.
void Material::SetColor(FastPropertyName name, const ColorRGBAf& color)
{
    auto saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    EnsureBuilt();
    WritableData().properties.SetVector(name, Vector4f(color.r, color.g, color.b, color.a));
    OnPropertyChanged(name);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    const InstanceID textureID = texture != nullptr ? texture->GetInstanceID() : kInstanceIDNone;
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = PPtr<Texture>::FromInstanceID(textureID);
    // The sheet is written only when the material's own shader runs; otherwise the saved entry
    // alone records the change.
    if (HasRunningShader(*this))
    {
        EnsureBuilt();
        const TextureObjectSource source(textureID);
        WritableData().properties.SetTexture(name, source.IsValid() ? &source : nullptr);
    }
    OnPropertyChanged(name);
}

// The sheet also exposes the pair as a vector named with _ST added: offset (0.5, 0.75) on _MainTex
// gives 0.75 as the alpha of GetColor on _MainTex_ST.
void Material::SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        saved->second.m_Scale = scale;
        saved->second.m_Offset = offset;
    }
    EnsureBuilt();
    const float scaleValues[2] = {scale.x, scale.y};
    const float offsetValues[2] = {offset.x, offset.y};
    WritableData().properties.SetTextureScaleOffset(name, scaleValues, offsetValues);
    OnPropertyChanged(name);
}

// No saved map is touched, so a rebuild of the sheet has no saved matrix to restore and the caller
// must set it again.
void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& matrix)
{
    EnsureBuilt();
    WritableData().properties.SetMatrix(name, matrix);
    OnPropertyChanged(name);
}

// Reads the sheet and not the saved map, so it may have to build first and cannot be const. A name
// not found there as a float gives 0.
float Material::GetFloat(FastPropertyName name)
{
    EnsureBuilt();
    if (m_SharedData == nullptr)
        return 0.0f;
    const int index = m_SharedData->properties.FindPropertyIndex(name, kShaderPropFloat);
    return index >= 0 ? m_SharedData->properties.GetFloatAt(index) : 0.0f;
}

ColorRGBAf Material::GetColor(FastPropertyName name)
{
    EnsureBuilt();
    if (m_SharedData == nullptr)
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    const int index = m_SharedData->properties.FindPropertyIndex(name, kShaderPropVector);
    if (index < 0)
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector4f value = m_SharedData->properties.GetVectorAt(index);
    return ColorRGBAf(value.x, value.y, value.z, value.w);
}

// Reads the saved entry, not the sheet, so a texture set under a name with no saved entry reads
// back as null. Building first lets the shader's own texture names get their entries.
Texture* Material::GetTexture(FastPropertyName name)
{
    EnsureBuilt();
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Texture.Dereference() : nullptr;
}

bool Material::HasProperty(FastPropertyName name)
{
    EnsureBuilt();
    return m_SharedData != nullptr && m_SharedData->properties.HasProperty(name);
}

void Material::CompleteSavedProperties()
{
    // A build has already added the shader's defaults to the saved maps, so the work below is for
    // an unbuilt material, such as one read but not awakened.
    if (m_SharedData != nullptr && m_SharedData->IsBuilt())
        return;
    const Shader* shader = ResolveShader();
    const Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // Values already saved win: a _Cutoff of 0.75 stays although the default is 0.5, while a
    // missing _Glossiness gets its default of 0.25.
    if (runtime != nullptr && runtime->GetDefaultProperties() != nullptr)
        m_SavedProperties.AddMissingFromSheet(*runtime->GetDefaultProperties());
}

// ---------------------------------------------------------------------------
// Keywords

void Material::EnableKeyword(const char* keyword)
{
    SharedMaterialData& data = WritableData();
    const ShaderKeyword index = GetShaderKeywordIndex(keyword);
    // Leaving early when the mask would not change also leaves the text alone: after
    // SetShaderKeywords with B_KW A_KW, enabling A_KW keeps that order.
    if (index == kInvalidShaderKeyword || data.keywords.IsEnabled(index))
        return;
    data.keywords.Enable(index);
    UpdateKeywordString();
}

void Material::DisableKeyword(const char* keyword)
{
    SharedMaterialData& data = WritableData();
    const ShaderKeyword index = GetShaderKeywordIndex(keyword);
    if (index == kInvalidShaderKeyword || !data.keywords.IsEnabled(index))
        return;
    data.keywords.Disable(index);
    UpdateKeywordString();
}

bool Material::IsKeywordEnabled(const char* keyword) const
{
    return m_SharedData != nullptr && m_SharedData->keywords.IsEnabled(GetShaderKeywordIndex(keyword));
}

void Material::UpdateKeywordString()
{
    if (m_SharedData == nullptr)
    {
        m_ShaderKeywords.clear();
        return;
    }
    // The mask lists its names sorted, so the order given to SetShaderKeywords is lost here: B_KW
    // A_KW with C_KW enabled becomes A_KW B_KW C_KW.
    const std::string text = m_SharedData->keywords.ToString();
    m_ShaderKeywords.assign(text.c_str(), text.size());
    // Keywords feed the shadow-caster key, so a changed mask has to be flagged or that key would
    // go stale.
    WritableData().flags |= SharedMaterialData::kFlagNeedsRefresh;
}

// Works in the opposite direction to UpdateKeywordString: the text is kept as given, order
// included, and the mask is parsed from it. Null counts as empty text.
void Material::SetShaderKeywords(const char* keywords)
{
    m_ShaderKeywords.assign(keywords != nullptr ? keywords : "");
    SharedMaterialData& data = WritableData();
    data.keywords.SetFromString(m_ShaderKeywords.c_str());
    data.flags |= SharedMaterialData::kFlagNeedsRefresh;
}

// ---------------------------------------------------------------------------
// Override tags

void Material::SetOverrideTag(const char* tag, const char* value)
{
    const int32_t tagID = GetShaderTagID(tag);
    // Null and empty values both become -1, which SetOverrideTagID takes as a request to remove
    // the tag.
    SetOverrideTagID(tagID, value != nullptr && value[0] != '\0' ? GetShaderTagID(value) : -1);
}

void Material::SetOverrideTagID(int32_t tagID, int32_t valueID)
{
    // The list stays sorted by tag ID, which the binary search relies on. With IDs 3 and 9
    // present, a search for 5 stops at 9, and inserting there gives 3, 5, 9.
    OverrideTagMap& tags = WritableData().overrideTags;
    auto found = std::lower_bound(tags.begin(), tags.end(), tagID,
                                  [](const std::pair<int32_t, int32_t>& entry, int32_t id) { return entry.first < id; });
    const bool present = found != tags.end() && found->first == tagID;
    if (valueID < 0)
    {
        if (present)
            tags.erase(found);
        return;
    }
    if (present)
        found->second = valueID;
    else
        tags.insert(found, std::make_pair(tagID, valueID));
}

int32_t Material::GetOverrideTagID(int32_t tagID) const
{
    return m_SharedData != nullptr ? m_SharedData->GetOverrideTag(tagID) : -1;
}

// ---------------------------------------------------------------------------
// Creation and copies

Material* Material::CreateMaterialObject(AwakeFromLoadMode mode, MemoryLabel label)
{
    Material* material = QUARN_NEW_ALIGNED(Material, label, 16)(label, ObjectCreationMode::CreateDefault);
    Object::RegisterNewInstance(material);
    material->Reset();
    material->AwakeFromLoad(mode);
    return material;
}

Material* Material::NewFromShader(Shader* shader, uint32_t hideFlags)
{
    if (shader == nullptr)
        return nullptr;
    Material* material = CreateMaterialObject(kAwakeFromLoadClone, kMemBaseObject);
    material->SetHideFlags(hideFlags);
    material->SetName(shader->GetName());
    material->m_Shader = PPtr<Shader>(shader);
    // m_Shader has to be set first, because ResolveShader goes by it. The material was awakened
    // before it had a shader, hence the rebuild that follows.
    material->WritableData().shader = material->ResolveShader();
    material->RebuildSharedData();
    return material;
}

Material* Material::NewFromMaterial(const Material& source, uint32_t hideFlags)
{
    Material* material = CreateMaterialObject(kAwakeFromLoadClone, kMemBaseObject);
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->WritableData().shader = material->ResolveShader();
    // The source's values go in before the rebuild. Afterwards the shader's defaults would already
    // hold those names, and adding only what is missing would skip the source's values.
    material->m_SavedProperties.AddMissingFrom(source.m_SavedProperties);
    material->RebuildSharedData();
    material->CopySettingsFrom(source);
    return material;
}

void Material::CopySettingsFrom(const Material& source)
{
    EnsureBuilt();
    // Text and mask are both copied, instead of deriving one from the other, so the source's
    // keyword order survives.
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_LightmapFlags = source.m_LightmapFlags;
    SharedMaterialData& data = WritableData();
    if (source.m_SharedData == nullptr)
        return;
    data.keywords = source.m_SharedData->keywords;
    // Assigning a container from its own range is undefined, so the tags are left alone when both
    // materials use the same record.
    if (&data != source.m_SharedData)
        data.overrideTags.assign(source.m_SharedData->overrideTags.begin(), source.m_SharedData->overrideTags.end());
}

Material* Material::GetInstanceForRenderer(Material* material, InstanceID renderer, uint32_t flags)
{
    if (material == nullptr)
        material = GetDefaultMaterial();
    if (material == nullptr)
        return nullptr;
    // A renderer that already owns this material gets it back, so repeated calls do not pile up
    // copies.
    if (material->m_InstanceOwner == renderer)
        return material;
    if ((flags & kInstanceNoEditModeError) == 0 && !IsWorldPlaying())
    {
        LogFormat(kLogModeError, renderer,
                  "Instantiating material due to calling renderer.material during edit mode. This will leak materials "
                  "into the scene. You most likely want to use renderer.sharedMaterial instead.");
    }
    material->EnsureBuilt();

    Material* copy = nullptr;
    // The hook may return null, in which case the plain path below takes over.
    if (material->GetClassID() == kClassIDProceduralMaterial && s_ProceduralMaterialCopy != nullptr)
        copy = s_ProceduralMaterialCopy(*material);
    if (copy == nullptr)
        copy = CreateMaterialObject(kAwakeFromLoadClone, kMemBaseObject);

    std::string name = material->GetName();
    name += " (Instance)";
    copy->SetName(name.c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_InstanceOwner = renderer;
    if (material->m_SharedData != nullptr)
    {
        SharedMaterialData* data = SharedMaterialData::CreateCopy(*material->m_SharedData);
        // The record belongs to the copy, not to the renderer; the renderer's ID is kept in
        // m_InstanceOwner.
        data->owner = copy->GetInstanceID();
        copy->ReplaceSharedData(data);
    }
    // Runs after ReplaceSharedData so that keywords and tags land in the copy's own record.
    copy->CopySettingsFrom(*material);
    if (copy != material)
        copy->m_SavedProperties = material->m_SavedProperties;
    return copy;
}

// ---------------------------------------------------------------------------
// Built-in materials

Material* Material::GetEmptySlotMaterial()
{
    // Creates nothing: the result is null until the graphics start-up event has run, and again
    // after CleanupClass.
    return s_EmptySlotMaterial.Dereference();
}

void Material::CreateEmptySlotMaterial()
{
    if (s_EmptySlotMaterial.Dereference() != nullptr)
        return;
    Material* material = CreateMaterialObject(kAwakeFromLoadClone, kMemBaseObject);
    material->SetHideFlags(kBuiltinMaterialHideFlags);
    s_EmptySlotMaterial = PPtr<Material>(material);
}

Material* Material::GetDefaultMaterial()
{
    return GetBuiltinMaterial(s_DefaultMaterial, "Standard");
}

Material* Material::GetStencilWriteMaterial()
{
    return GetBuiltinMaterial(s_StencilWriteMaterial, "Hidden/Internal-StencilWrite");
}

void Material::InitializeClass()
{
    GetEngineEventCallbackTable().engineGraphicsInitialized.Register(&CreateEmptySlotMaterialStep);
}

void Material::CleanupClass()
{
    // Without this, a later graphics event would make the empty-slot material again after its
    // reference is cleared.
    GetEngineEventCallbackTable().engineGraphicsInitialized.Unregister(&CreateEmptySlotMaterialStep);
    s_EmptySlotMaterial = PPtr<Material>();
    s_DefaultMaterial = PPtr<Material>();
    s_StencilWriteMaterial = PPtr<Material>();
}
