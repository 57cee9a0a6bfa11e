// The material record, its life cycle, its shared render data with the
// copy-on-write rule, the derived keys and pass activation. The property
// operations, keywords, tags, copies and built-in materials are in
// MaterialProperties.cpp; the stored form in MaterialTransfer.cpp.
#include "Runtime/Materials/Material.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Serialize/Loading/GarbageCollectSharedAssets.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>

namespace
{
// What GetMemorySize adds to the sheet's flat size for a built record.
const size_t kSharedDataMemoryOverhead = 152;

// The global pass context's sheet, or none.
const ShaderPropertySheet* GlobalProperties()
{
    // There may be no global context yet; callers then work with a null sheet.
    ShaderPassContext* global = GetGlobalShaderPassContext();
    return global != nullptr ? &global->properties : nullptr;
}
}  // namespace

// No shared record exists at first; WritableData creates it on the first write.
Material::Material(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode),
      m_CustomRenderQueue(-1),
      m_InstanceOwner(kInstanceIDNone),
      m_ShaderKeywords(kMemMaterial),
      m_LightmapFlags(5),
      m_SharedData(nullptr)
{
}

Material::~Material()
{
    ReplaceSharedData(nullptr);
}

void Material::RegisterClass()
{
    RegisterObjectClass<Material>(false);
}

// ---------------------------------------------------------------------------
// Life cycle

void Material::ReplaceSharedData(SharedMaterialData* data)
{
    // Takes over the reference that comes with data and adds none. The old record is released
    // before the new one is stored, so data must carry a reference of its own. Null just drops the
    // current record.
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemMaterial);
    m_SharedData = data;
}

// The gate for changing the record: it creates a missing one and copies one that others hold too.
// Fetch the reference again after calls that may replace the record, and don't write through
// m_SharedData directly while it is shared.
SharedMaterialData& Material::WritableData()
{
    if (m_SharedData == nullptr)
        m_SharedData = SharedMaterialData::Create();
    else
        MakeDataUnique();
    return *m_SharedData;
}

void Material::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SharedMaterialData& data = WritableData();
    data.keywords.SetFromString(m_ShaderKeywords.c_str());
    data.properties.Clear(false);
    // Dropped before the rebuild, which returns early when there is no runtime shader. The record
    // then stays marked as unbuilt, and EnsureBuilt tries again later.
    data.flags &= ~SharedMaterialData::kFlagBuilt;
    RebuildSharedData();
}

void Material::Reset()
{
    Super::Reset();
    Shader* shader = ResolveShader();
    SharedMaterialData& data = WritableData();
    data.properties.Clear(false);
    data.flags &= ~SharedMaterialData::kFlagBuilt;
    m_SavedProperties.m_TexEnvs.clear();
    m_SavedProperties.m_Floats.clear();
    m_SavedProperties.m_Colors.clear();
    WritableData().shader = shader;
    // Without the material's own shader or the error shader there is nothing to build from, so the
    // record stays unbuilt with a null shader.
    if (shader == nullptr && Shader::GetErrorShader() == nullptr)
        return;
    ResetShaderOverrides();
}

void Material::ResetShaderOverrides()
{
    m_CustomRenderQueue = -1;
    SetOverrideTag("RenderType", "");
    // The keywords must be parsed before the rebuild, because the rebuild hashes them into the
    // shadow caster key.
    WritableData().keywords.SetFromString(m_ShaderKeywords.c_str());
    RebuildSharedData();
}

// Unlike Reset, this keeps the saved properties, so the rebuild can lay them over the new shader's
// defaults. The custom render queue is lost, so a caller that wants one must set it afterwards.
void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader);
    ResetShaderOverrides();
}

void Material::MainThreadCleanup()
{
    if (m_SharedData == nullptr)
        return;
    // Only this material's own view of the record changes: a record others
    // retained keeps its flags for them.
    if (m_SharedData->GetRefCount() == 1)
        m_SharedData->flags &= ~SharedMaterialData::kFlagBuilt;
    // Leaves a null pointer, so a second cleanup or the destructor finds nothing to release, and
    // later use builds a new record from the saved properties.
    ReplaceSharedData(nullptr);
}

void Material::WillUnregister()
{
    // Comes before the base class call, while this object is still registered.
    MainThreadCleanup();
    Super::WillUnregister();
}

size_t Material::GetMemorySize() const
{
    size_t size = Super::GetMemorySize();
    if (m_SharedData != nullptr && m_SharedData->IsBuilt())
        size += m_SharedData->properties.GetFlatSize() + kSharedDataMemoryOverhead;
    return size;
}

// ---------------------------------------------------------------------------
// Shader

Shader* Material::ResolveShader() const
{
    return m_Shader.Dereference();
}

// Falls back to the error shader so that there is something to draw with, yet can still return
// null. Code that needs the material's own shader uses ResolveShader.
Shader* Material::GetShader() const
{
    Shader* shader = ResolveShader();
    return shader != nullptr ? shader : Shader::GetErrorShader();
}

// ---------------------------------------------------------------------------
// Shared render data

void Material::MakeDataUnique()
{
    // With a count of 1 the record is already private. With a count of 2, this material moves to a
    // copy and the other holder keeps the old record, now at 1, with its values unchanged.
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    SharedMaterialData* copy = SharedMaterialData::CreateCopy(*m_SharedData);
    ReplaceSharedData(copy);
}

void Material::RebuildSharedData()
{
    Shader* shader = GetShader();
    Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return;
    SharedMaterialData& data = WritableData();
    // The order matters: the shader's defaults fill the sheet first and the saved values go over
    // them. Copying the defaults later would wipe out the material's own values.
    if (const ShaderPropertySheet* defaults = runtime->GetDefaultProperties())
        data.properties.CopyFrom(*defaults);
    else
        data.properties.Clear(true);
    m_SavedProperties.AddMissingFromSheet(data.properties);
    m_SavedProperties.ApplyDefinedPropertiesTo(data.properties);
    data.shader = shader;
    // Must be set before RefreshDerivedState, which leaves both keys at 0 for an unbuilt record.
    data.flags |= SharedMaterialData::kFlagBuilt;
    data.owner = GetInstanceID();
    RefreshDerivedState();
}

void Material::RefreshDerivedState()
{
    SharedMaterialData& data = WritableData();
    // The flag and keys are cleared before the early return, so a material without its own runtime
    // shader ends with keys of 0 and not with old ones. This includes a material built from the
    // error shader.
    data.flags &= ~SharedMaterialData::kFlagNeedsRefresh;
    data.shadowCasterKey = 0;
    data.stateKey = 0;
    Shader* shader = ResolveShader();
    Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || !data.IsBuilt())
        return;
    const ShaderPropertySheet* global = GlobalProperties();
    if (Tintwork::Pass* shadowCaster = shader->GetShaderShadowCasterPass())
    {
        if (ShaderPassContext* context = GetGlobalShaderPassContext())
        {
            data.shadowCasterKey =
                Tintwork::ComputePassParameterHash(shadowCaster->state, data.keywords, &data.properties, *context);
        }
        else
        {
            // The hash needs a context, so an empty one stands in when there is no global context.
            ShaderPassContext empty(kMemTempAlloc);
            data.shadowCasterKey =
                Tintwork::ComputePassParameterHash(shadowCaster->state, data.keywords, &data.properties, empty);
        }
    }
    data.stateKey = Tintwork::ComputeStateKey(runtime->stateProperties, &data.properties, global);
    // State objects come from the device; without one they are made when a
    // pass is bound.
    if (HasGfxDevice())
        runtime->EnsureStateObjects((int32_t)data.stateKey, &data.properties, global);
}

void Material::OnPropertyChanged(FastPropertyName name)
{
    Shader* shader = ResolveShader();
    // An unbuilt record needs no flag, since building it computes the keys anyway.
    if (shader == nullptr || m_SharedData == nullptr || !m_SharedData->IsBuilt())
        return;
    SharedMaterialData& data = WritableData();
    data.shader = shader;
    const Tintwork::RuntimeShader* runtime = shader->GetRuntimeShader();
    if (runtime == nullptr)
        return;
    bool feedsState = false;
    if (const Tintwork::Pass* shadowCaster = shader->GetShaderShadowCasterPass())
    {
        const dynamic_array<int32_t>& used = shadowCaster->usedProperties;
        // Binary search relies on usedProperties being sorted ascending by name index. The state
        // properties below are scanned one by one and need no order.
        feedsState = std::binary_search(used.begin(), used.end(), name.index);
    }
    if (!feedsState)
    {
        for (const FastPropertyName& stateName : runtime->stateProperties)
        {
            if (stateName.index == name.index)
            {
                feedsState = true;
                break;
            }
        }
    }
    // Only marks the record; the keys are recomputed when it is next retained or a pass is
    // applied. Three property changes in a row thus cost one refresh.
    if (feedsState)
        data.flags |= SharedMaterialData::kFlagNeedsRefresh;
}

// Empties only this material's view: if others hold the record, WritableData copies it first and
// they keep their values.
void Material::InvalidateSharedData()
{
    SharedMaterialData& data = WritableData();
    data.properties.Clear(false);
    data.flags &= ~SharedMaterialData::kFlagBuilt;
}

void Material::EnsureBuilt()
{
    // A null shader also counts as unbuilt. The rebuild can still fail, so callers must check
    // m_SharedData for null afterwards.
    if (m_SharedData == nullptr || !m_SharedData->IsBuilt() || m_SharedData->shader == nullptr)
        RebuildSharedData();
}

SharedMaterialData* Material::RetainSharedData()
{
    EnsureBuilt();
    if (m_SharedData != nullptr && m_SharedData->NeedsRefresh())
        RefreshDerivedState();
    if (m_SharedData == nullptr)
        return nullptr;
    // Read the pointer only after the build and refresh, as either may replace the record. The
    // added reference makes the next write copy, so the caller's record keeps its values until the
    // caller releases it.
    m_SharedData->AddRef();
    return m_SharedData;
}

// Never builds or refreshes, which lets it be const. Null means the record must first be brought
// up to date, as RetainSharedData does.
SharedMaterialData* Material::TryRetainSharedData() const
{
    SharedMaterialData* data = m_SharedData;
    if (data == nullptr || !data->IsBuilt() || data->NeedsRefresh())
        return nullptr;
    data->AddRef();
    return data;
}

// ---------------------------------------------------------------------------
// Pass activation

int Material::GetActivePassCount() const
{
    const Shader* shader = GetShader();
    const Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const Tintwork::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    return subShader != nullptr ? subShader->GetPassCount() : 0;
}

const ShaderChannelBindings* Material::ActivatePass(int passIndex, ShaderPassContext& context, int subShaderIndex)
{
    Shader* shader = GetShader();
    Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return nullptr;
    // The placeholder is replaced before the range check, so an active index outside the shader's
    // range is rejected as well.
    if (subShaderIndex == kActiveSubShader)
        subShaderIndex = runtime->activeSubShader;
    if (subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
        return nullptr;
    const Tintwork::SubShader* subShader = runtime->GetSubShader(subShaderIndex);
    if (passIndex < 0 || passIndex >= subShader->GetPassCount())
        return nullptr;
    return ApplyPass(*subShader->GetPass(passIndex), context, shader);
}

const ShaderChannelBindings* Material::ApplyPass(Tintwork::Pass& pass, ShaderPassContext& context, Shader* shader)
{
    EnsureBuilt();
    if (m_SharedData != nullptr && m_SharedData->NeedsRefresh())
        RefreshDerivedState();
    if (m_SharedData == nullptr)
        return nullptr;
    // The union changes the caller's context in place. If the context has keyword A and the
    // material B, the pass sees both, and the context is back to A afterwards; without the
    // restore, B would leak into later passes.
    const ShaderKeywordMask saved = context.keywords;
    context.keywords.Union(m_SharedData->keywords);
    const ShaderChannelBindings* bindings =
        pass.MakeCurrent((int32_t)m_SharedData->stateKey, &m_SharedData->properties, context, shader, nullptr, nullptr);
    context.keywords = saved;
    return bindings;
}

// ---------------------------------------------------------------------------
// Unused-asset collection

void Material::MarkReferencedAssets(GenericSlowGarbageCollector& collector) const
{
    if (m_Shader.GetInstanceID() != kInstanceIDNone)
        GenericSlowGarbageCollector::MarkInstanceID(collector, m_Shader.GetInstanceID());
    // Walks the saved properties and not the built sheet, so textures are marked even when no
    // shared record exists.
    for (const auto& entry : m_SavedProperties.m_TexEnvs)
    {
        const InstanceID texture = entry.second.m_Texture.GetInstanceID();
        if (texture != kInstanceIDNone)
            GenericSlowGarbageCollector::MarkInstanceID(collector, texture);
    }
}
