/*
 * Stores the graphics settings and hands them out to rendering code. Transfer defines the stored
 * layout, ResetFromContext puts back the run-time defaults, and the getters pick a record,
 * material or tier flag by number. Work on real shaders and materials goes through one installed
 * ShaderMaterialServices pointer, which the warm-up and GetBuiltinShaderMaterial both read; while
 * it is null they return without doing anything. A feature fetches its record by kind, then passes
 * it to GetBuiltinShaderMaterial together with a material slot that the feature keeps between
 * calls.
 */
#include "Runtime/Camera/GraphicsSettings.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Not owned: nothing here deletes it, so whoever installs an object must keep it alive until
// another pointer, or null, replaces it.
ShaderMaterialServices* s_ShaderMaterials = nullptr;
}  // namespace

// The mode is written before the shader although the struct declares them the other way round; the
// order of these calls is the stored order.
template<class TransferFunction>
void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Shader, "m_Shader");
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(BuiltinShaderSettings)

template<class TransferFunction>
void PlatformShaderSettings::Transfer(TransferFunction& transfer)
{
    // The flag takes one byte and Align pads it, so each tier record fills 4 bytes.
    transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
    transfer.Align();
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(PlatformShaderSettings)

GraphicsSettings::GraphicsSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

GraphicsSettings::~GraphicsSettings() = default;

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The binary form holds no field names, so the order of the calls below is the format. Adding,
    // moving or removing one changes the layout that version 7 stands for.
    transfer.SetVersion(7);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_ScreenSpaceShadows, "m_ScreenSpaceShadows");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_DepthNormals, "m_DepthNormals");
    transfer.Transfer(m_MotionVectors, "m_MotionVectors");
    transfer.Transfer(m_LightHalo, "m_LightHalo");
    transfer.Transfer(m_LensFlare, "m_LensFlare");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_TierSettings[0], "m_ShaderSettings_Tier1");
    transfer.Transfer(m_TierSettings[1], "m_ShaderSettings_Tier2");
    transfer.Transfer(m_TierSettings[2], "m_ShaderSettings_Tier3");
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)

void GraphicsSettings::ResetFromContext()
{
    // The records are separate members and not an array, so a new one has to be added to this list
    // as well or its mode survives the reset.
    for (BuiltinShaderSettings* settings : {&m_Deferred, &m_DeferredReflections, &m_ScreenSpaceShadows,
                                            &m_LegacyDeferred, &m_DepthNormals, &m_MotionVectors, &m_LightHalo,
                                            &m_LensFlare})
        settings->m_Mode = 1;
    for (PlatformShaderSettings& tier : m_TierSettings)
        tier.useCascadedShadowMaps = false;
}

// Returns a reference into the manager, so callers can change the record in place. The kind
// numbers do not follow the field order: kind 2 is m_LegacyDeferred, which is stored fourth.
BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int32_t kind)
{
    switch (kind)
    {
        case kBuiltinShaderDeferredReflections: return m_DeferredReflections;
        case kBuiltinShaderLegacyDeferredLighting: return m_LegacyDeferred;
        case kBuiltinShaderScreenSpaceShadows: return m_ScreenSpaceShadows;
        case kBuiltinShaderDepthNormals: return m_DepthNormals;
        case kBuiltinShaderLightHalo: return m_LightHalo;
        case kBuiltinShaderLensFlare: return m_LensFlare;
        case kBuiltinShaderMotionVectors: return m_MotionVectors;
        default: return m_Deferred;
    }
}

InstanceID GraphicsSettings::GetDefaultSpriteMaterial(int32_t kind) const
{
    return kind == 0 ? m_SpritesDefaultMaterial.instanceID : kInstanceIDNone;
}

bool GraphicsSettings::UsesCascadedShadowMaps(int32_t tierIndex) const
{
    // Out-of-range tiers use the nearest one: -1 reads tier 0 and 7 reads tier 2. The cast gives
    // std::clamp three arguments of one type.
    return m_TierSettings[std::clamp(tierIndex, 0, static_cast<int32_t>(kTierCount) - 1)].useCascadedShadowMaps;
}

void GraphicsSettings::WarmUpPreloadedShaders()
{
    ShaderMaterialServices* services = s_ShaderMaterials;
    if (services == nullptr)
        return;
    for (const ShaderVariantCollectionReference& collection : m_PreloadedShaders)
    {
        // Null entries are skipped here; an entry that is set but does not resolve is left to the
        // service, whose false result is ignored.
        if (!collection.IsNull())
            services->WarmUpShaderVariantCollection(collection.instanceID);
    }
}

void GraphicsSettings::RegisterClass()
{
    RegisterObjectClass<GraphicsSettings>(false);
}

GraphicsSettings* TryGetGraphicsSettings()
{
    // Tools and tests may keep another class of the same ID at the index.
    return dynamic_cast<GraphicsSettings*>(GetManagerContext().GetManager(ManagerContext::kGraphicsSettings));
}

// Only for callers that know the manager is set; where it may be absent, use
// TryGetGraphicsSettings and test for null.
GraphicsSettings& GetGraphicsSettings()
{
    return *TryGetGraphicsSettings();
}

// Returns the replaced pointer so that a temporary installer can put it back afterwards.
ShaderMaterialServices* SetShaderMaterialServices(ShaderMaterialServices* services)
{
    ShaderMaterialServices* previous = s_ShaderMaterials;
    s_ShaderMaterials = services;
    return previous;
}

ShaderMaterialServices* GetShaderMaterialServices()
{
    return s_ShaderMaterials;
}

// Does not look at m_Mode, so a caller that honours a switched-off feature has to test it first.
void GetBuiltinShaderMaterial(const BuiltinShaderSettings& settings, MaterialReference& slot, int32_t minimumPasses,
                              uint32_t hideFlags)
{
    ShaderMaterialServices* services = s_ShaderMaterials;
    const InstanceID shader = settings.m_Shader.instanceID;
    if (services == nullptr || shader == kInstanceIDNone || !services->ResolveShader(shader))
        return;
    int32_t passCount = 0;
    // A shader without a subshader fails whatever the minimum is. The return leaves the slot
    // alone, so a material made earlier keeps its previous shader.
    if (!services->GetChosenSubShaderPassCount(shader, passCount) || passCount < minimumPasses)
    {
        LogFormat(kLogModeError, shader, "This custom render path shader needs to have at least %i passes.",
                  static_cast<int>(minimumPasses));
        return;
    }
    // A slot whose material no longer resolves counts as empty and gets a new material below.
    if (!slot.IsNull() && services->ResolveMaterial(slot.instanceID))
    {
        if (services->GetMaterialShader(slot.instanceID) != shader)
            services->SetMaterialShader(slot.instanceID, shader);
        return;
    }
    // If no material could be made the slot stays empty, and the next call tries again.
    slot.instanceID = services->CreateMaterialFromShader(shader, hideFlags);
}
