/*
 * Turns a light's shadow map into a screen-sized mask by drawing one quad with the shader chosen
 * in the graphics settings. RenderScreenSpaceShadows fetches the shared material, sets the
 * collecting keywords, draws into a pooled texture between two light events and then switches the
 * keywords over for the lighting passes. Except in stereo it also hands the shadow map back to the
 * pool, even when no mask can be made. The material is shared by all calls until
 * ReleaseScreenSpaceShadowMaterial deletes it.
 */
#include "Runtime/Camera/RenderLoops/ScreenSpaceShadows.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/ShadowMaps.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/RenderTexture.h"

const char* const kScreenSpaceShadowDisabledWarning =
    "Screenspace cascaded shadow map support is disabled in graphics settings";

namespace
{
// Kept as an ID, not a pointer: if the material is destroyed elsewhere, Dereference yields null
// and the next call makes a new one.
InstanceID s_ScreenSpaceShadowMaterial = kInstanceIDNone;

// withSoft false keeps the soft keyword as it is, which the last keyword step needs because it has
// just chosen it.
void DisableShadowKeywords(ShaderPassContext& passContext, bool withSoft)
{
    passContext.keywords.Disable(kKeywordShadowsDepth);
    passContext.keywords.Disable(kKeywordShadowsScreen);
    passContext.keywords.Disable(kKeywordShadowsCube);
    passContext.keywords.Disable(kKeywordShadowsSplitSpheres);
    if (withSoft)
        passContext.keywords.Disable(kKeywordShadowsSoft);
}

// The material of the graphics settings' screen-space shadow shader, made
// once (hide flags 61) and kept for the process: null without a shader in
// the slot, and with the error "This custom render path shader needs to
// have at least 1 passes." for a shader whose subshader has no pass.
Material* GetScreenSpaceShadowMaterial()
{
    GraphicsSettings* settings = TryGetGraphicsSettings();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& record = settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
    if (record.m_Mode == 0 || record.m_Shader.instanceID == kInstanceIDNone)
        return nullptr;
    Shader* shader = PPtr<Shader>::FromInstanceID(record.m_Shader.instanceID).Dereference();
    const Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const Tintwork::SubShader* active = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    if (shader == nullptr || active == nullptr)
        return nullptr;
    if (active->GetPassCount() < 1)
    {
        LogFormat(kLogModeError, shader->GetInstanceID(), "This custom render path shader needs to have at least %i passes.",
                  1);
        return nullptr;
    }
    Material* material = PPtr<Material>::FromInstanceID(s_ScreenSpaceShadowMaterial).Dereference();
    if (material == nullptr)
    {
        material = Material::NewFromShader(shader, kBuiltinShaderMaterialHideFlags);
        s_ScreenSpaceShadowMaterial = material != nullptr ? material->GetInstanceID() : kInstanceIDNone;
    }
    else if (material->GetShader() != shader)
    {
        // The slot now holds another shader. The existing material is switched over, so its
        // instance ID stays valid.
        material->SetShader(shader);
    }
    return material;
}
}  // namespace

// Every condition has to hold: a light of type 2 with quality 2 still gets the hard variant when
// shaderLevel is 25. The result selects the subshader only; the soft keyword of the lighting
// passes depends on shadowType alone.
bool UsesSoftShadowFilter(const ShadowMapSettings& settings, int32_t shadowType)
{
    return settings.hasShadows && settings.hasSoftShadows && settings.qualityShadows > 1 &&
           !settings.disablesSoftShadows && shadowType == 2 && settings.shadowDistance > 0.0f &&
           settings.shaderLevel >= 30;
}

// A shader without the tagged subshader falls back to index 0, so soft shadows are then collected
// with the hard variant.
int32_t ChooseScreenSpaceShadowSubShader(const Shader& shader, bool soft)
{
    if (!soft)
        return 0;
    const int32_t found = shader.FindSubShaderWithTag(GetShaderTagID("ShadowmapFilter"), GetShaderTagID("PCF_5x5"));
    return found >= 0 ? found : 0;
}

RenderTexture* RenderScreenSpaceShadows(Camera& camera, const SharedLightData& light, RenderTexture* shadowMap,
                                        int32_t shadowType, int32_t shadowProjection, ShaderPassContext& passContext,
                                        const ShadowMapSettings& settings)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    const bool stereo = camera.UsesStereo();
    // 1. The material of the graphics settings' shader.
    Material* material = GetScreenSpaceShadowMaterial();
    if (material == nullptr)
    {
        LogOnce(kScreenSpaceShadowDisabledWarning, kLogModeWarning, kInstanceIDNone);
        if (!stereo && pool != nullptr)
            pool->ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    if (pool == nullptr || shadowMap == nullptr)
        return nullptr;

    // 2. Keywords of the collecting pass.
    DisableShadowKeywords(passContext, true);
    if (shadowProjection == 1 && shadowType != 0)
        passContext.keywords.Enable(kKeywordShadowsSplitSpheres);
    passContext.keywords.Enable(kKeywordShadowsDepth);

    // 3. The mask: the camera's pixel size, no depth, cleared to (1, 0, 1, 0).
    const RectInt rect = camera.GetPixelRectInt();
    // An empty pixel rectangle still yields a texture of at least 1 x 1.
    const int width = rect.width > 0 ? rect.width : 1;
    const int height = rect.height > 0 ? rect.height : 1;
    RenderTexture* mask = pool->GetTempBuffer(width, height, kDepthFormatNone, kRTFormatARGB32, 0,
                                              kTempBufferReadWriteLinear);
    if (mask == nullptr)
    {
        if (!stereo)
            pool->ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    mask->SetName("Screenspace ShadowMap");
    GfxDevice& device = GetGfxDevice();
    // The mask has to be active first, since the viewport and the clear apply to the current
    // target.
    RenderTexture::SetActive(mask, 0, -1, 0, 0);
    device.SetViewportRect(0, 0, width, height);
    device.ClearTarget(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 1.0f, 0.0f), 1.0f, 0);

    // 4. The unit square, and the map.
    SavedDeviceMatrices matrices(device);
    SetPixelProjection(device, -1.0f, 100.0f);
    device.SetModelMatrix(Matrix4x4f::identity);
    static const FastPropertyName kShadowMapTexture("_ShadowMapTexture");
    material->SetTexture(kShadowMapTexture, shadowMap);

    // 5. Before the mask.
    RenderNodeQueue eventNodes(kMemTempJobAlloc);
    RunLightShadowEvent(light, kLightEventShadowMaskStart, passContext, eventNodes);

    // 6. Hard shadows, or the soft filter.
    const int32_t subShader =
        ChooseScreenSpaceShadowSubShader(*material->GetShader(), UsesSoftShadowFilter(settings, shadowType));
    // The keywords must be set by now, as the pass is activated with passContext. Null bindings
    // skip the quad, and the caller then gets the mask with just its clear colour or whatever the
    // event drew.
    const ShaderChannelBindings* bindings = material->ActivatePass(0, passContext, subShader);

    // 7. The rays from the camera to the far plane at the four corners.
    if (bindings != nullptr)
    {
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        // The flip acts after the camera matrix and negates z: a corner at z = -1000 in camera
        // space becomes a ray with z = 1000.
        const Matrix4x4f toView = flip * camera.GetWorldToCameraMatrix();
        const float far = camera.GetProjectionFar();
        static const float kCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        // 8. One quad.
        device.ImmBegin(kPrimitiveQuads, bindings);
        for (const auto& corner : kCorners)
        {
            // The ray travels in the normal and is not normalised, so interpolation across the
            // quad gives each pixel its own point on the far plane. Coordinates and normal come
            // before ImmVertex, which emits the vertex with the values current at that moment.
            const Vector3f ray = toView.MultiplyPoint3(camera.ViewportToWorldPoint(Vector3f(corner[0], corner[1], far)));
            device.ImmTexCoordAllUnits(corner[0], corner[1], 0.0f);
            device.ImmNormal(ray.x, ray.y, ray.z);
            device.ImmVertex(corner[0], corner[1], 0.1f);
        }
        device.ImmEnd();
    }
    matrices.Restore();

    // 9. The second eye collects from the same map.
    if (!stereo)
        pool->ReleaseTempBuffer(shadowMap);

    // 10. Keywords of the lighting passes.
    if (shadowType == 2)
        passContext.keywords.Enable(kKeywordShadowsSoft);
    else
        passContext.keywords.Disable(kKeywordShadowsSoft);
    // For type 2 with projection 1, soft, split spheres and screen end up on. With projection 0
    // the else branch drops split spheres and leaves soft alone.
    if (shadowProjection == 1 && shadowType != 0)
        passContext.keywords.Enable(kKeywordShadowsSplitSpheres);
    else
        DisableShadowKeywords(passContext, false);
    passContext.keywords.Disable(kKeywordShadowsDepth);
    passContext.keywords.Disable(kKeywordShadowsCube);
    passContext.keywords.Enable(kKeywordShadowsScreen);

    // 11. After the mask.
    RunLightShadowEvent(light, kLightEventShadowMaskEnd, passContext, eventNodes);
    // The mask is not released here, so giving it back to the pool is up to the caller.
    return mask;
}

// Clearing the ID as well lets a later call build the material afresh. Calling this when none was
// made does no harm.
void ReleaseScreenSpaceShadowMaterial()
{
    if (Material* material = PPtr<Material>::FromInstanceID(s_ScreenSpaceShadowMaterial).Dereference())
        DeleteObject(material);
    s_ScreenSpaceShadowMaterial = kInstanceIDNone;
}
