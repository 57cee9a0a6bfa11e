/*
 * Gives render loops the state they need before drawing a node: its world matrix, the subshader
 * under a replacement shader, the lightmap state and a quality switch. Replacement lookups go
 * through GetSubShaderIndexForReplacement, which takes the shader's tag value from the caller's
 * cache and hands it to GetReplacementSubShaderIndex for the search. Lightmap setup writes to two
 * places, keywords into the pass state and textures into the built-in parameter values, so both
 * must be the ones the following draw uses. Nothing is kept between calls apart from two property
 * names.
 */
#include "Runtime/Camera/Culling/RenderNodeDrawUtilities.h"

#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Turns one keyword of an on/off pair on and the other off.
void SetKeywordPair(ShaderKeywordMask& keywords, ShaderKeyword on, ShaderKeyword off)
{
    // Both are written whatever the mask held before, because it may still carry the keyword
    // chosen for an earlier node.
    keywords.Enable(on);
    keywords.Disable(off);
}

void SetBuiltinTexture(BuiltinShaderParamValues& builtins, BuiltinTextureParam param, GfxTextureId texture)
{
    // The property name is built from the slot number itself, so a dimension mismatch can be
    // reported by name; the texture is bound all the same.
    SetTexturePropertyChecked(builtins.GetWritableTextureParam(param), texture, kTexDim2D,
                              FastPropertyName(static_cast<int32_t>(FastPropertyName::kBuiltinTextureBits | static_cast<uint32_t>(param))));
}

FastPropertyName s_LightmapHDR("quarn_Lightmap_HDR");
FastPropertyName s_DynamicLightmapHDR("quarn_DynamicLightmap_HDR");
}  // namespace

void SetDeviceWorldMatrix(GfxDevice& device, const RenderNode& node, uint32_t transformType)
{
    device.SetModelMatrixAndFlags(node.rendererData.worldMatrix, transformType);
}

// ---------------------------------------------------------------------------
// Replacement shaders

ReplacementTagCache::ReplacementTagCache() : m_Entries(kMemTempAlloc) {}

bool ReplacementTagCache::Find(const Tintwork::RuntimeShader* shader, int32_t& outValue) const
{
    for (const Entry& entry : m_Entries)
    {
        if (entry.shader == shader)
        {
            outValue = entry.value;
            return true;
        }
    }
    return false;
}

void ReplacementTagCache::Insert(const Tintwork::RuntimeShader* shader, int32_t value)
{
    m_Entries.push_back(Entry{shader, value});
}

int GetReplacementSubShaderIndex(const Tintwork::RuntimeShader& shader, const Tintwork::RuntimeShader* replacement,
                                 int32_t tag, int32_t valueIndex)
{
    if (replacement == nullptr)
        return shader.activeSubShader;
    if (tag < 0)
        return 0;
    // kNoReplacementTagValue (-2) means the value was not looked up yet, whereas -1 is a finished
    // lookup that found nothing and is not repeated.
    if (valueIndex == kNoReplacementTagValue)
        valueIndex = shader.GetTagValue(tag, false);
    if (valueIndex < 0)
        return -1;
    for (int i = 0; i < replacement->GetSubShaderCount(); ++i)
    {
        if (replacement->GetSubShader(i)->GetTag(tag) == valueIndex)
            return i;
    }
    return -1;
}

int GetSubShaderIndexForReplacement(const Tintwork::RuntimeShader& shader, const Tintwork::RuntimeShader* replacement,
                                    int32_t tag, ReplacementTagCache* cache)
{
    if (replacement == nullptr)
        return shader.activeSubShader;
    int32_t value = kNoReplacementTagValue;
    // Entries are keyed by shader alone, so one cache must serve a single tag. A result of -1 is
    // stored too, which spares further lookups. Without a cache the value stays -2 and the call
    // below does the lookup. A negative tag skips the cache because its answer is 0 anyway.
    if (cache != nullptr && tag >= 0 && !cache->Find(&shader, value))
    {
        value = shader.GetTagValue(tag, false);
        cache->Insert(&shader, value);
    }
    return GetReplacementSubShaderIndex(shader, replacement, tag, value);
}

// ---------------------------------------------------------------------------
// Lightmaps

void SetupLightmapKeywordsAndTextures(const SharedLightmapSettingsData* data, uint32_t staticIndex,
                                      uint32_t dynamicIndex, ShaderPassContext& state,
                                      BuiltinShaderParamValues& builtins)
{
    const int32_t lightmapsMode = data != nullptr ? data->m_LightmapsMode : 1;
    const int32_t legacyMode = data != nullptr ? data->m_LegacyMode : 1;
    ShaderKeywordMask& keywords = state.keywords;

    // Either lightmap alone is enough to need a directional keyword: static 0xFFFE with dynamic 0
    // in mode 2 still turns the separate one on. Unlike the on/off pairs, these two may both end
    // off.
    if ((staticIndex >= kLightmapIndexNotLightmapped && dynamicIndex == kNoLightmap) || legacyMode == 2)
    {
        keywords.Disable(kKeywordDirLightmapCombined);
        keywords.Disable(kKeywordDirLightmapSeparate);
    }
    else if (lightmapsMode == 1)
    {
        SetKeywordPair(keywords, kKeywordDirLightmapCombined, kKeywordDirLightmapSeparate);
    }
    else if (lightmapsMode == 2)
    {
        SetKeywordPair(keywords, kKeywordDirLightmapSeparate, kKeywordDirLightmapCombined);
    }
    else
    {
        keywords.Disable(kKeywordDirLightmapCombined);
        keywords.Disable(kKeywordDirLightmapSeparate);
    }

    if (staticIndex >= kLightmapIndexNotLightmapped)
    {
        SetKeywordPair(keywords, kKeywordLightmapOff, kKeywordLightmapOn);
    }
    else
    {
        SetKeywordPair(keywords, kKeywordLightmapOn, kKeywordLightmapOff);
        LightmapTextureIDs textures;
        // An index past the list keeps the keyword on and binds the default texture IDs, so index
        // 5 with one lightmap still overwrites what the slots held.
        if (data != nullptr && staticIndex < data->m_LightmapTextureIDs.size())
            textures = data->m_LightmapTextureIDs[staticIndex];
        SetBuiltinTexture(builtins, kShaderTexQuarnLightmap, textures.color);
        SetBuiltinTexture(builtins, kShaderTexQuarnLightmapInd, textures.indirect);
    }

    // Returning here leaves the dynamic slots with their previous textures; only the keyword says
    // that they are not in use.
    if (dynamicIndex == kNoLightmap)
    {
        SetKeywordPair(keywords, kKeywordDynamicLightmapOff, kKeywordDynamicLightmapOn);
        return;
    }
    SetKeywordPair(keywords, kKeywordDynamicLightmapOn, kKeywordDynamicLightmapOff);
    DynamicLightmapTextureIDs textures;
    if (data != nullptr && dynamicIndex < data->m_DynamicLightmapTextureIDs.size())
        textures = data->m_DynamicLightmapTextureIDs[dynamicIndex];
    SetBuiltinTexture(builtins, kShaderTexQuarnDynamicLightmap, textures.ids[0]);
    if (lightmapsMode != 0)
        SetBuiltinTexture(builtins, kShaderTexQuarnDynamicDirectionality, textures.ids[1]);
    if (lightmapsMode == 2)
        SetBuiltinTexture(builtins, kShaderTexQuarnDynamicNormal, textures.ids[2]);
}

void SetLightmapHDRDecodeValues(const Vector4f& staticDecode, const Vector4f& dynamicDecode, ShaderPassContext& state)
{
    state.properties.SetVector(s_LightmapHDR, staticDecode);
    state.properties.SetVector(s_DynamicLightmapHDR, dynamicDecode);
}

bool GetSoftVegetationQuality()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().softVegetation;
}
