// The deferred shading loop's lights, drawn one at a time into the lighting
// target as stencil-masked volumes, the default reflection and the final
// pass that composes the lighting target into the camera's target.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/RenderLoops/DeferredShadingInternal.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/LightShaderSetup.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

// Turns each visible light into a small plan (mesh or quad, stencil mark or not, one or two
// passes) and carries that plan out in DrawDeferredLight, which sets the light's values, obtains
// its shadow map, binds the target, marks the stencil and then shades. The volume meshes have to
// be loaded before a light is drawn, otherwise the light falls back to a quad over its screen
// rectangle. Reflections are gathered in a pooled texture of their own, combined into the lighting
// target, and the final pass then reads the lighting buffer. The steps share the global shader
// pass context and the device state, so values are written before a pass is activated, and state
// overrides are bound after it.
const char* const kLightVolumeMeshNames[3] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"};

namespace
{
FastPropertyName s_LightPos("_LightPos");
FastPropertyName s_LightDir("_LightDir");
FastPropertyName s_LightColor("_LightColor");
FastPropertyName s_LightTexture0("_LightTexture0");
FastPropertyName s_LightTextureB0("_LightTextureB0");
FastPropertyName s_LightBuffer("_LightBuffer");
FastPropertyName s_LightAsQuad("_LightAsQuad");
FastPropertyName s_StencilNonBackground("_StencilNonBackground");
FastPropertyName s_CameraNormalsTexture("_CameraNormalsTexture");
FastPropertyName s_LastCameraNormalsTexture("_LastCameraNormalsTexture");
FastPropertyName s_CameraReflectionsTexture("_CameraReflectionsTexture");
FastPropertyName s_SrcBlend("_SrcBlend");
FastPropertyName s_DstBlend("_DstBlend");

// Light types and the lightmapping mode of mixed lights.
enum : int32_t
{
    kTypeSpot = 0,
    kTypeDirectional = 1,
    kTypePoint = 2,
    kTypeArea = 3,
    kLightmappingMixed = 1,
};

// Instance IDs are kept rather than pointers, so a mesh that has been unloaded shows up as a null
// Dereference instead of a dangling address. The slots follow the order of kLightVolumeMeshNames,
// and GetVolumeMesh reaches them with volume - 1; the three orders have to change together.
InstanceID s_VolumeMeshes[3] = {kInstanceIDNone, kInstanceIDNone, kInstanceIDNone};

void FireLightEvent(Camera& camera, int32_t event)
{
    RenderLoopPassHooks& hooks = GetRenderLoopPassHooks();
    // The hook is optional: with none installed the event is dropped.
    if (hooks.cameraEvent != nullptr)
        hooks.cameraEvent(camera, event);
}

void LoadLightVolumeMeshes()
{
    for (int i = 0; i < 3; ++i)
    {
        // A slot whose mesh still resolves is kept, so calling this for each frame's lights costs
        // three lookups. A mesh that could not be loaded leaves kInstanceIDNone behind and is
        // tried again on the next call.
        if (PPtr<Mesh>::FromInstanceID(s_VolumeMeshes[i]).Dereference() != nullptr)
            continue;
        Mesh* mesh = GetBuiltinResource<Mesh>(kLightVolumeMeshNames[i]);
        s_VolumeMeshes[i] = mesh != nullptr ? mesh->GetInstanceID() : kInstanceIDNone;
    }
}

Mesh* GetVolumeMesh(int32_t volume)
{
    // The range is checked before volume - 1 becomes an index. A volume without a mesh gives null,
    // which callers take as the sign to draw a quad.
    if (volume < kLightVolumeIcosahedron || volume > kLightVolumePyramid)
        return nullptr;
    return PPtr<Mesh>::FromInstanceID(s_VolumeMeshes[volume - 1]).Dereference();
}

void SetTextureProperty(ShaderPropertySheet& sheet, FastPropertyName name, Texture* texture)
{
    // A null texture leaves the sheet as it was, so a value set earlier under this name stays in
    // force.
    if (texture != nullptr)
        sheet.SetTextureId(name, texture->GetTextureID(), kTexDim2D);
}

void BindStencil(GfxDevice& device, const GfxStencilStateDesc& desc, int reference)
{
    device.BindStencilState(device.MakeStencilStateObject(desc), reference);
}

void BindDepthAndCull(GfxDevice& device, int cull, uint8_t depthFunc)
{
    GfxRasterStateDesc raster{};
    raster.cullMode = cull;
    device.BindRasterState(device.MakeRasterStateObject(raster));
    GfxDepthStateDesc depth{};
    // Light geometry is tested against the scene's depth but must not write it: the lights that
    // follow, and the second pass of the same light, compare against the same depth.
    depth.depthWrite = 0;
    depth.depthFunc = depthFunc;
    device.BindDepthState(device.MakeDepthStateObject(depth));
}

void BindBlend(GfxDevice& device, uint32_t writeMask, uint8_t src, uint8_t dst)
{
    GfxBlendStateDesc blend{};
    // One bit per colour channel: 15 writes all four, 0 writes none and leaves a draw that changes
    // the stencil alone.
    blend.renderTargetWriteMask = writeMask;
    blend.srcBlend = blend.srcBlendAlpha = src;
    blend.dstBlend = blend.dstBlendAlpha = dst;
    device.BindBlendState(device.MakeBlendStateObject(blend));
}

// The camera-space ray of a viewport point at depth z.
void DrawViewportQuad(GfxDevice& device, const Camera& camera, const ShaderChannelBindings* bindings,
                      const Vector4f& rect, float z)
{
    // rect is x, y, width, height in viewport units, walked around the rectangle's edge. For
    // example (0.25, 0.5, 0.5, 0.25) gives (0.25, 0.5), (0.25, 0.75), (0.75, 0.75), (0.75, 0.5).
    const float corners[4][2] = {
        {rect.x, rect.y}, {rect.x, rect.y + rect.w}, {rect.x + rect.z, rect.y + rect.w}, {rect.x + rect.z, rect.y}};
    device.ImmBegin(kPrimitiveQuads, bindings);
    for (const auto& corner : corners)
    {
        const Vector3f ray = camera.ViewportToCameraPoint(Vector3f(corner[0], corner[1], z));
        // The ray travels in the normal channel and is not normalized: its length belongs to the
        // depth z it was computed for. It is set before ImmVertex, which completes the vertex with
        // the attributes current at that moment.
        device.ImmNormal(ray.x, ray.y, ray.z);
        device.ImmVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmEnd();
}

void DrawLightVolume(GfxDevice& device, const Camera& camera, const ActiveLight& light, const DeferredLightPlan& plan,
                     const ShaderChannelBindings* bindings)
{
    Mesh* mesh = GetVolumeMesh(plan.volume);
    const SharedLightData& data = *light.lightData;
    // asQuad is tested first, so a plan that was switched to a quad later may keep its old volume
    // value without harm.
    if (plan.asQuad || mesh == nullptr || bindings == nullptr)
    {
        // The factor 1.001 puts the rays' end just beyond the near plane, for example 0.3003 for a
        // near distance of 0.3. It affects the rays alone, as the quad's vertices have z 0.
        DrawViewportQuad(device, camera, bindings, light.screenRect[0], camera.GetProjectionNear() * 1.001f);
        return;
    }
    const float range = data.GetEffectiveRange();
    Matrix4x4f matrix;
    if (data.m_Type == kTypePoint)
    {
        // After SetTranslate the diagonal holds ones, so overwriting it with the range gives
        // translation times uniform scale without a matrix product. A point light's rotation is
        // left out, as its volume is a sphere.
        matrix.SetTranslate(data.GetPosition());
        matrix.Get(0, 0) = range;
        matrix.Get(1, 1) = range;
        matrix.Get(2, 2) = range;
    }
    else
    {
        // range / cot(half angle) is range * tan(half angle), the half width of the cone at its
        // far end. With range 10 and a half angle of 45 degrees the cotangent is 1 and the half
        // width 10; at 30 degrees the cotangent is about 1.732 and the half width about 5.77. A
        // cotangent of 0 is replaced by 1 to avoid the division by zero.
        const float c = data.m_CotanHalfSpotAngle != 0.0f ? data.m_CotanHalfSpotAngle : 1.0f;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(range / c, range / c, range));
        // The scale applies in the light's own space, before its world matrix, so the pyramid is
        // stretched along the light's axis and not along a world axis.
        MultiplyMatrices4x4(&data.m_WorldMatrix, &scale, &matrix);
    }
    for (uint32_t s = 0; s < mesh->GetSubMeshCount(); ++s)
        DrawMeshWithMatrix(*bindings, *mesh, matrix, static_cast<int>(s));
}

struct DefaultStencil
{
    // stencilEnable stays 0 from the value initialization, so binding this state switches the
    // stencil test off. It is used wherever the test of an earlier light must not mask the next
    // draws.
    GfxStencilStateDesc desc;
    DefaultStencil() : desc{}
    {
        desc.readMask = 255;
        desc.writeMask = 255;
        desc.stencilFuncFront = desc.stencilFuncBack = kDeferredCompareAlways;
    }
};

// The shadow maps of the loop's lights, through the forward loop's shadow
// services. With forwardReceivers the record holds the camera's context, so
// maps go into its cache for the forward pass; otherwise each map goes back
// to the pool after its light.
ForwardShaderRenderLoop* MakeShadowRecord(DeferredRenderLoop& loop, CameraCullingResults& results)
{
    // The caller owns the record and gives it up with Release once the last light that uses it is
    // drawn.
    ForwardShaderRenderLoop* record = QUARN_NEW(ForwardShaderRenderLoop, kMemTempJobAlloc)();
    record->inputs.camera = loop.context->camera;
    record->inputs.nodes = loop.context->nodes;
    record->inputs.nodeCount = loop.context->nodeCount;
    record->inputs.worldToCamera = loop.context->worldToCamera;
    record->inputs.cullingResults = &results;
    const ForwardLoopQuality quality = GetForwardLoopQuality();
    record->quality = quality;
    record->shadowProjection = quality.shadowProjection;
    // Soft shadows need both a quality level of 2 or more and a positive shadow distance; with a
    // distance of 0 the flag stays off whatever the level.
    if (quality.shadows >= 2 && quality.shadowDistance > 0.0f)
        record->flags |= kForwardLoopSoftShadows;
    if (loop.classification.forwardReceivers)
    {
        // The record gets a reference of its own to the context, taken before the pointer is
        // stored, so the loop's own reference is not used up by it.
        loop.context->AddRef();
        record->context = loop.context;
    }
    return record;
}

void RenderDeferredLight(DeferredRenderLoop& loop, const ActiveLight& light, ForwardShaderRenderLoop& shadowRecord,
                         const Rectf& viewport)
{
    DeferredLightDraw draw;
    draw.material = loop.deferredMaterial;
    draw.materialPass = 0;
    draw.blendByDynamicRange = true;
    draw.color = loop.LightingColorSurface();
    draw.owner = loop.LightingTarget();
    draw.viewport = viewport;
    // The shadow culling takes the receivers' bounds as classified.
    draw.receiverMin = loop.classification.receiverMin + Vector3f(0.01f, 0.01f, 0.01f);
    // Both corners move inwards by 0.01 on each axis: classified bounds of 0 to 10 reach the
    // shadow culling as 0.01 to 9.99.
    draw.receiverMax = loop.classification.receiverMax - Vector3f(0.01f, 0.01f, 0.01f);
    DrawDeferredLight(loop, light, shadowRecord, draw);
}
}  // namespace

// ---------------------------------------------------------------------------
// Light plans

int32_t ComputeLightBakeState(const SharedLightData& light)
{
    // The result is 0 for a light without a baked index, 1 for a baked one in mixed mode and 2 for
    // the other baked ones. Area lights are 2 whatever their index, so this test has to come
    // before the index is looked at. The value selects the stencil test and the number of passes.
    if (light.m_Type == kTypeArea)
        return 2;
    if (light.m_BakedIndex < 0)
        return 0;
    if (light.m_Lightmapping == kLightmappingMixed)
        return 1;
    return 2;
}

DeferredLightPlan PlanDeferredLight(const ActiveLight& light, const LightLayerStencilTable& table)
{
    DeferredLightPlan plan{};
    // The shared data decides the type when it is present; the copy in ActiveLight is used without
    // it, and the bake state is then 0.
    const int32_t type = light.lightData != nullptr ? light.lightData->m_Type : light.lightType;
    plan.bakeState = light.lightData != nullptr ? ComputeLightBakeState(*light.lightData) : 0;
    const bool local = type == kTypeSpot || type == kTypePoint;
    // A volume that crosses both the near and the far plane has neither its front nor its back
    // faces reliably on screen, so it is drawn as a quad. Directional lights have no volume, and
    // the last term sends the remaining types, such as area lights, the same way.
    plan.asQuad = type == kTypeDirectional || (light.intersectsNear != 0 && light.intersectsFar != 0) || !local;
    // The mark counts front and back faces per pixel, which works only when no face is cut away by
    // a clip plane; hence both intersection flags must be 0. Baked lights do without the mark and
    // rely on the depth test of the shading pass.
    plan.needsStencilMark = plan.bakeState == 0 && light.intersectsNear == 0 && light.intersectsFar == 0 && local;
    plan.stencilMask = LightStencilMaskFromCullingMask(light.cullingMask, table);
    // For a point light the height of its screen rectangle picks the mesh: 0.3 of the viewport
    // takes the icosphere, while 0.25 or less takes the icosahedron, whose coarser outline matters
    // less at that size. Spot lights are what remains for the pyramid.
    if (plan.asQuad)
        plan.volume = kLightVolumeQuad;
    else if (type == kTypePoint)
        plan.volume = light.screenRect[0].w > 0.25f ? kLightVolumeIcosphere : kLightVolumeIcosahedron;
    else
        plan.volume = kLightVolumePyramid;
    // The camera's near plane cuts the volume but its far side is still visible. DrawDeferredLight
    // then draws the back faces, as the front faces may be clipped.
    plan.insideVolume = !plan.asQuad && light.intersectsNear != 0 && light.intersectsFar == 0;
    if (plan.insideVolume)
        plan.needsStencilMark = false;
    plan.passCount = plan.bakeState == 2 ? 2 : 1;
    return plan;
}

GfxStencilStateDesc MakeLightPassStencilDesc(const DeferredLightPlan& plan, int pass, int& outReference)
{
    GfxStencilStateDesc desc{};
    desc.stencilEnable = 1;
    desc.stencilFuncFront = desc.stencilFuncBack = kDeferredCompareEqual;
    if (plan.needsStencilMark)
    {
        // The test is (stencil & readMask) == (reference & readMask). Bits 0x80 and 0x10 must be
        // set and each bit of the light's layer mask must be clear. With a layer mask of 0x01 the
        // read mask is 0x91, so a stencil value of 0x90 is lit, while 0x91 and 0x80 are not.
        desc.readMask = static_cast<uint8_t>(0x90u | plan.stencilMask);
        desc.writeMask = kDeferredStencilLightVolume;
        // Pass, stencil fail and depth fail all write zero, limited by the write mask to the light
        // volume bit. The shading draw thereby wipes the mark behind itself, and the next light
        // starts from a clear bit without a stencil clear.
        desc.stencilPassOpFront = desc.stencilPassOpBack = kDeferredStencilZero;
        desc.stencilFailOpFront = desc.stencilFailOpBack = kDeferredStencilZero;
        desc.stencilZFailOpFront = desc.stencilZFailOpBack = kDeferredStencilZero;
        outReference = 0x90;
        return desc;
    }
    int extra = 0;
    if (plan.bakeState == 1)
        extra = 64;
    else if (plan.bakeState == 2)
        extra = pass == 0 ? 64 : 0;
    // Without a mark, bit 0x80 alone has to be set for bake state 0. State 1 also reads bit 0x40:
    // with an empty layer mask the read mask is 0xC0 and the reference 192, so 0xC0 is lit and
    // 0x80 is left alone. Layer mask bits are again required to be clear, as the reference does
    // not contain them.
    desc.readMask = static_cast<uint8_t>((plan.bakeState == 1 ? 0xC0u : 0x80u) | plan.stencilMask);
    desc.writeMask = 255;
    outReference = 128 + extra;
    return desc;
}

GfxStencilStateDesc MakeLightStencilMarkDesc(uint32_t lightMask)
{
    GfxStencilStateDesc desc{};
    desc.stencilEnable = 1;
    desc.readMask = 255;
    desc.writeMask = kDeferredStencilLightVolume;
    // The whole stencil byte is compared with the caller's reference, 0xC0 | lightMask. For a mask
    // of 0x01 a pixel holding exactly 0xC1 is skipped and other values go on to the depth test.
    // With an empty mask no pixel is skipped here.
    desc.stencilFuncFront = desc.stencilFuncBack = lightMask != 0 ? kDeferredCompareNotEqual : kDeferredCompareAlways;
    // Front and back faces are drawn in one go, and each one that fails the depth test flips the
    // bit. A surface inside the volume fails the back face alone: one flip, bit set. A surface in
    // front of the volume fails both: two flips, bit clear again. A surface behind it fails
    // neither. This needs the bit to be clear at the start.
    desc.stencilZFailOpFront = desc.stencilZFailOpBack = kDeferredStencilInvert;
    return desc;
}

// ---------------------------------------------------------------------------
// Lights

void RenderDeferredLights(DeferredRenderLoop& loop, CameraCullingResults& results)
{
    GfxDevice& device = GetGfxDevice();
    RenderLoopContext& context = *loop.context;
    Camera& camera = *context.camera;
    ShaderPassContext& global = *GetGlobalShaderPassContext();

    // 1-2.
    LoadLightVolumeMeshes();
    if (loop.gbuffer[2] != nullptr)
    {
        // Both names point to the same G-buffer texture, so shaders reading either one see this
        // camera's normals.
        global.properties.SetTextureId(s_CameraNormalsTexture, loop.gbuffer[2]->GetTextureID(), kTexDim2D);
        global.properties.SetTextureId(s_LastCameraNormalsTexture, loop.gbuffer[2]->GetTextureID(), kTexDim2D);
    }

    // 3.
    const bool wireframe = device.GetFillWireframe();
    device.SetFillWireframe(false);
    device.SetMirroredModelWinding(false);
    const DefaultStencil defaultStencil;
    SavedDeviceMatrices matrices(device);
    device.SetModelMatrix(Matrix4x4f::identity);
    const Rectf viewport(context.viewportRect[0], context.viewportRect[1], context.viewportRect[2],
                         context.viewportRect[3]);

    // 4.
    FireLightEvent(camera, kCameraEventLightingStart);

    // 5. Every light but the main light, then the main light.
    ForwardShaderRenderLoop* shadowRecord = MakeShadowRecord(loop, results);
    if (const ActiveLights* lights = results.activeLights)
    {
        // The main light, if there is one, sits at index 0. With three lights and a main light the
        // order is 1, 2, 0; without a main light it is 0, 1, 2.
        const size_t firstOther = lights->hasMainLight ? 1 : 0;
        for (size_t i = firstOther; i < lights->lights.size(); ++i)
        {
            const ActiveLight& light = lights->lights[i];
            if (light.isVisible != 0)
                RenderDeferredLight(loop, light, *shadowRecord, viewport);
        }
        // The visibility flag is checked for the other lights but not for the main one. The test
        // for an empty list protects lights[0].
        if (lights->hasMainLight && !lights->lights.empty())
            RenderDeferredLight(loop, lights->lights[0], *shadowRecord, viewport);
    }
    shadowRecord->Release();

    // 6.
    ClearPassLightFlags(global);
    BindStencil(device, defaultStencil.desc, 0);
    BindBlend(device, 15, kDeferredBlendOne, kDeferredBlendZero);

    // 7.
    FireLightEvent(camera, kCameraEventLightingEnd);
    matrices.Restore();
    device.SetFillWireframe(wireframe);
}

void DrawFullTargetPass(Material& material, int pass, ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices matrices(device);
    // The quad's corners run from 0 to 1 in x and y, and this projection maps that range to the
    // whole viewport.
    SetPixelProjection(device, -1.0f, 100.0f);
    device.SetModelMatrix(Matrix4x4f::identity);
    const ShaderChannelBindings* bindings = material.ActivatePass(pass, passContext);
    // A pass that cannot be activated draws nothing.
    if (bindings == nullptr)
        return;
    device.ImmBegin(kPrimitiveQuads, bindings);
    const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    for (const auto& corner : corners)
    {
        device.ImmTexCoordAllUnits(corner[0], corner[1], 0.0f);
        device.ImmVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmEnd();
}

void RenderDeferredFinalPass(DeferredRenderLoop& loop)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *loop.context->camera;
    ShaderPassContext& global = *GetGlobalShaderPassContext();

    // 1.
    device.SetMirroredModelWinding(false);
    ActivateCameraTarget(loop, 0);
    const Rectf viewport(loop.context->viewportRect[0], loop.context->viewportRect[1], loop.context->viewportRect[2],
                         loop.context->viewportRect[3]);
    SetViewportFromRect(device, viewport);
    const bool wireframe = device.GetFillWireframe();
    device.SetFillWireframe(false);

    // 2.
    global.properties.SetFloat(s_StencilNonBackground, 128.0f);
    if (ForwardRenderLoopServices* services = GetForwardRenderLoopServices())
        services->ClearCamera(camera);

    // 3.
    if (RenderTexture* lighting = loop.gbuffer[3])
        global.properties.SetTextureId(s_LightBuffer, lighting->GetTextureID(), kTexDim2D);
    else
        SetTextureProperty(global.properties, s_LightBuffer, GetBuiltinWhiteTexture());

    // 4.
    FireLightEvent(camera, kCameraEventFinalPassStart);
    // The same material serves both jobs: pass 0 shades the lights and pass 1 composes the target.
    // The two events enclose the draw, so hooks run directly before and after it.
    DrawFullTargetPass(*loop.deferredMaterial, 1, global);
    FireLightEvent(camera, kCameraEventFinalPassEnd);
    device.SetFillWireframe(wireframe);
}

// ---------------------------------------------------------------------------
// Reflections

namespace
{
const BuiltinVectorParam kSpecCube0Vectors[4] = {kShaderVecQuarnSpecCube0_HDR, kShaderVecQuarnSpecCube0_BoxMin,
                                                 kShaderVecQuarnSpecCube0_BoxMax,
                                                 kShaderVecQuarnSpecCube0_ProbePosition};

// quarn_SpecCube0 and its four vectors as one reflection draw reads them;
// the second probe never blends in (its position's w 1).
void SetReflectionDrawValues(BuiltinShaderParamValues& builtins, const DeferredReflectionDraw& draw)
{
    // The order must match kSpecCube0Vectors, since the loop pairs the two arrays by index.
    const Vector4f values[4] = {draw.hdr, draw.boxMin, draw.boxMax, draw.probePosition};
    for (int i = 0; i < 4; ++i)
        builtins.SetVectorParam(kSpecCube0Vectors[i], values[i]);
    builtins.SetVectorParam(kShaderVecQuarnSpecCube1_ProbePosition, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    SetTexturePropertyChecked(builtins.GetWritableTextureParam(kShaderTexQuarnSpecCube0), draw.texture, kTexDimCube,
                              FastPropertyName(GetBuiltinTextureName(kShaderTexQuarnSpecCube0)));
}

// One reflection over the whole viewport at the near plane, with the
// camera-space rays the shader rebuilds each pixel's world position from.
void DrawReflectionQuad(GfxDevice& device, const Camera& camera, Material& material, int pass,
                        ShaderPassContext& global, const DeviceDepthState* depth)
{
    SavedCameraMatrices matrices(device);
    SetPixelProjection(device, 0.0f, camera.GetFar());
    const ShaderChannelBindings* bindings = material.ActivatePass(pass, global);
    // Bound after ActivatePass so that it has the last word over the depth state of the pass. With
    // null the state of the pass stays.
    if (depth != nullptr)
        device.BindDepthState(depth);
    DrawViewportQuad(device, camera, bindings, Vector4f(0.0f, 0.0f, 1.0f, 1.0f), camera.GetNear() * 1.001f);
    matrices.Restore();
}
}  // namespace

void CollectDeferredReflectionDraws(const RenderLoopContext& context, std::vector<DeferredReflectionDraw>& out)
{
    // The list always holds at least one entry afterwards, and the default reflection is at index
    // 0. RenderDeferredReflections depends on that, as it gives index 0 the replacing blend.
    out.clear();
    const float infinity = std::numeric_limits<float>::infinity();
    DeferredReflectionDraw fallback;
    fallback.probeIndex = -1;
    // An infinite box contains every position, so the default reflection has no edge.
    fallback.boxMin = Vector4f(-infinity, -infinity, -infinity, 1.0f);
    fallback.boxMax = Vector4f(infinity, infinity, infinity, 1.0f);
    // w is the box projection value of a probe, as for the cube probes below; 0 leaves it off for
    // the default one.
    fallback.probePosition = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    if (context.hasReflectionProbes)
    {
        fallback.texture = context.reflectionProbes.defaultSample.slots[0].texture;
        fallback.hdr = context.reflectionProbes.defaultSample.slots[0].hdr;
    }
    out.push_back(fallback);
    if (!context.hasReflectionProbes)
        return;

    // Cube probes over the default one, the less important first and, at
    // one importance, the larger box first: the more important and the
    // smaller probe end up on top where boxes overlap.
    const ReflectionProbeCullingData& probes = context.reflectionProbes;
    // The boxes and the data are parallel arrays; the shorter one sets the count, so neither is
    // read past its end.
    const size_t count = std::min(probes.cubeBoxes.size(), probes.cubeData.size());
    std::vector<int32_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = static_cast<int32_t>(i);
    auto volume = [&](int32_t i) {
        // The extents are half sizes, so this is an eighth of the true volume, which makes no
        // difference to a comparison.
        const Vector3f& e = probes.cubeBoxes[i].m_Extent;
        return e.x * e.y * e.z;
    };
    // Probes of importance 1 with volumes 1 and 8 and one of importance 2 with volume 27 are drawn
    // as 8, 1, 27. The stable sort keeps probes equal in both respects in their incoming order, so
    // the result does not flicker between them.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        if (probes.cubeData[a].importance != probes.cubeData[b].importance)
            return probes.cubeData[a].importance < probes.cubeData[b].importance;
        return volume(a) > volume(b);
    });
    for (int32_t i : order)
    {
        const AABB& box = probes.cubeBoxes[i];
        const ReflectionProbeCubeData& cube = probes.cubeData[i];
        DeferredReflectionDraw draw;
        draw.probeIndex = i;
        draw.texture = cube.texture;
        draw.hdr = cube.hdr;
        const Vector3f low = box.GetMin();
        const Vector3f high = box.GetMax();
        draw.boxMin = Vector4f(low.x, low.y, low.z, 1.0f);
        draw.boxMax = Vector4f(high.x, high.y, high.z, 1.0f);
        draw.probePosition = Vector4f(cube.position.x, cube.position.y, cube.position.z, cube.boxProjection);
        out.push_back(draw);
    }
}

void RenderDeferredReflections(DeferredRenderLoop& loop, RenderTexture*& outTarget)
{
    // Cleared before the first early return, so a failure leaves null, and
    // CombineDeferredReflections then adds nothing.
    outTarget = nullptr;
    Material* material = loop.reflectionsMaterial;
    if (material == nullptr)
        return;
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    // 8 (ARGB2101010) stands in for a half-float target when HDR lacks one.
    enum : int { kFormatARGBHalf = 2, kFormatARGB2101010 = 8 };
    int format = 0;
    // In HDR the half-float format is tried first, then the packed one, then 0; without HDR it is
    // 0 straight away.
    if (loop.hdr)
        format = caps.supportsRenderTextureFormat[kFormatARGBHalf]
                     ? kFormatARGBHalf
                     : (caps.supportsRenderTextureFormat[kFormatARGB2101010] ? kFormatARGB2101010 : 0);
    // 1.
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    // The texture comes from the pool and is not given back here: it leaves through outTarget,
    // because the combine step still has to read it.
    RenderTexture* target = pool != nullptr ? pool->GetTempBuffer(loop.Width(), loop.Height(), 0, format, 0,
                                                                  kTempBufferReadWriteLinear, 0, 1)
                                            : nullptr;
    if (target == nullptr)
    {
        LogFormat(kLogModeWarning, kInstanceIDNone, "Failed to create RenderTexture with format %d", format);
        return;
    }
    // 2.
    target->SetName("Deferred Reflections");
    // The target has the loop's own width and height, so the combine can read texel for pixel and
    // filtering would only blur across edges.
    target->SetFilterMode(kTextureFilterPoint);
    target->Create();
    outTarget = target;
    loop.context->owner->SetTexture(kRenderLoopReflections, target);
    ShaderPassContext& global = *GetGlobalShaderPassContext();
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *loop.context->camera;
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    const Rectf viewport(loop.context->viewportRect[0], loop.context->viewportRect[1], loop.context->viewportRect[2],
                         loop.context->viewportRect[3]);

    // 3.
    GfxRenderSurface* color = target->GetColorSurface();
    RenderTexture::SetActiveTargets(1, &color, loop.CameraDepthSurface(), &target, 0, -1, 0, 0);
    SetViewportFromRect(device, viewport);
    // Colour alone is cleared. The camera's depth surface is bound as well, and its depth and
    // stencil are still needed by later steps.
    device.ClearTarget(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetMirroredModelWinding(false);

    // 4.
    FireLightEvent(camera, kCameraEventReflectionsStart);

    // 5.
    GfxDepthStateDesc depthDesc{};
    depthDesc.depthWrite = 0;
    // The quad must reach every pixel whatever the scene's depth holds there, and must leave that
    // depth unchanged.
    depthDesc.depthFunc = kDeferredCompareAlways;
    const DeviceDepthState* depth = device.MakeDepthStateObject(depthDesc);
    BindStencil(device, DefaultStencil().desc, 0);

    // 6-8. The default reflection replaces the cleared colour (One, Zero);
    // 9. each cube probe is drawn over it, weighted by the alpha its pass
    // gives pixels inside the probe's box (SrcAlpha, OneMinusSrcAlpha).
    std::vector<DeferredReflectionDraw> draws;
    CollectDeferredReflectionDraws(*loop.context, draws);
    global.properties.SetFloat(s_LightAsQuad, 1.0f);
    for (size_t i = 0; i < draws.size(); ++i)
    {
        SetReflectionDrawValues(builtins, draws[i]);
        // The blend factors are material values, so they are set before DrawReflectionQuad
        // activates the pass. For a probe pixel of 0.8 with alpha 0.25 over a default of 0.4 the
        // result is 0.25 * 0.8 + 0.75 * 0.4 = 0.5.
        material->SetFloat(s_SrcBlend, i == 0 ? 1.0f : 5.0f);
        material->SetFloat(s_DstBlend, i == 0 ? 0.0f : 10.0f);
        DrawReflectionQuad(device, camera, *material, 0, global, depth);
    }

    // 10.
    BindStencil(device, DefaultStencil().desc, 0);
    FireLightEvent(camera, kCameraEventReflectionsEnd);
}

void CombineDeferredReflections(DeferredRenderLoop& loop, RenderTexture* reflections)
{
    Material* material = loop.reflectionsMaterial;
    // A one-pass shader draws the target but never adds it; without a
    // target nothing is added (an LDR combine of nothing would blacken the
    // lighting target).
    if (material == nullptr || material->GetActivePassCount() < 2 || reflections == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& global = *GetGlobalShaderPassContext();
    // 1.
    material->SetFloat(s_SrcBlend, loop.hdr ? 1.0f : 2.0f);
    // HDR adds the reflections to the lighting (One, One); LDR multiplies the two (DstColor,
    // Zero), the same pair of modes the lights use.
    material->SetFloat(s_DstBlend, loop.hdr ? 1.0f : 0.0f);
    // 2.
    global.properties.SetTextureId(s_CameraReflectionsTexture, reflections->GetTextureID(), kTexDim2D);
    global.properties.SetFloat(s_LightAsQuad, 1.0f);
    // 3.
    GfxRenderSurface* lighting = loop.LightingColorSurface();
    RenderTexture* owner = loop.LightingTarget();
    RenderTexture::SetActiveTargets(1, &lighting, loop.CameraDepthSurface(), &owner, 0, -1, 0, 0);
    SetViewportFromRect(device, Rectf(loop.context->viewportRect[0], loop.context->viewportRect[1],
                                      loop.context->viewportRect[2], loop.context->viewportRect[3]));
    // 4.
    DrawReflectionQuad(device, *loop.context->camera, *material, 1, global, nullptr);
}

void ReleaseDeferredLightResources()
{
    // Only the IDs are dropped, the meshes themselves are not destroyed here. The next
    // LoadLightVolumeMeshes finds the slots empty and fills them again.
    for (InstanceID& mesh : s_VolumeMeshes)
        mesh = kInstanceIDNone;
}

// ---------------------------------------------------------------------------
// Shared with the legacy deferred lighting path

void DrawDeferredLight(DeferredRenderLoop& loop, const ActiveLight& light, ForwardShaderRenderLoop& shadowRecord,
                       const DeferredLightDraw& draw)
{
    if (light.lightData == nullptr || draw.material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    RenderLoopContext& context = *loop.context;
    Camera& camera = *context.camera;
    ShaderPassContext& global = *GetGlobalShaderPassContext();
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    const SharedLightData& data = *light.lightData;
    Material& material = *draw.material;
    DeferredLightPlan plan = PlanDeferredLight(light, loop.lightLayerStencil);
    // A light whose volume mesh is missing is drawn as a quad over its
    // rectangle, still tested against the stencil of the objects.
    if (!plan.asQuad && GetVolumeMesh(plan.volume) == nullptr)
    {
        plan.asQuad = true;
        plan.needsStencilMark = false;
        plan.insideVolume = false;
    }

    // The light's values: keywords, its matrix, cookie (a spot light's
    // default one without its own), position, direction and colour.
    SetLightKeywords(data, global.keywords);
    Matrix4x4f worldToLight;
    if (ComputeWorldToLightMatrix(data, worldToLight))
        builtins.SetMatrixParam(kShaderMatQuarnWorldToLight, worldToLight);
    // A cookie whose texture no longer resolves counts as none, so a spot light then takes the
    // default cookie.
    Texture* cookie = data.m_HasCookie ? PPtr<Texture>::FromInstanceID(data.m_Cookie).Dereference() : nullptr;
    if (cookie != nullptr)
    {
        global.properties.SetTextureId(s_LightTexture0, cookie->GetTextureID(),
                                       static_cast<TextureDimension>(cookie->GetDimension()));
    }
    else if (data.m_Type == kTypeSpot)
    {
        TextureBindingInfo spot;
        // Starts from an empty binding, so the ID stays 0 when there are no services, and the
        // property is then left untouched.
        GetTextureBindingInfo(spot, nullptr);
        if (ForwardRenderLoopServices* services = GetForwardRenderLoopServices())
            services->GetSpotCookie(spot);
        if (spot.textureID != 0)
            global.properties.SetTextureId(s_LightTexture0, spot.textureID, kTexDim2D);
    }
    global.properties.SetFloat(s_LightAsQuad, plan.asQuad ? 1.0f : 0.0f);
    const Vector3f position = data.GetPosition();
    const float range = data.GetEffectiveRange();
    // w is 1 / range², so a squared distance times w runs from 0 at the light to 1 at its range.
    // With range 10 it is 0.01, and a point 5 units away gives 25 * 0.01 = 0.25. A range of 0
    // gives 0 instead of dividing by zero.
    global.properties.SetVector(s_LightPos,
                                Vector4f(position.x, position.y, position.z, range > 0.0f ? 1.0f / (range * range) : 0.0f));
    const Vector3f forward = data.GetForward();
    global.properties.SetVector(s_LightDir, Vector4f(forward.x, forward.y, forward.z, 0.0f));
    global.properties.SetVector(s_LightColor, data.m_ShaderConstants.color);
    material.SetTexture(s_LightTextureB0, GetBuiltinAttenuationTexture());

    // Shadows, through the forward loop's shadow services.
    ForwardRenderLoopServices* services = GetForwardRenderLoopServices();
    ShadowedLight shadow{};
    bool shadowed = false;
    if (services != nullptr && shadowRecord.quality.shadows != 0 && light.castsShadows != 0 &&
        data.m_Shadows.m_Type != 0)
    {
        // A non-null light also records that the services have been asked, and the release at the
        // end of the method goes by it, even when preparing the shadow or rendering its map yields
        // nothing.
        shadow.light = &light;
        shadow.receiverBoundsMin = draw.receiverMin;
        shadow.receiverBoundsMax = draw.receiverMax;
        // The shadow services start from the camera's view and with the stencil test off; the test
        // of the previous light would otherwise mask what they draw.
        device.SetCameraViewMatrix(context.worldToCamera);
        BindStencil(device, DefaultStencil().desc, 0);
        if (services->PrepareShadowedLight(shadowRecord, shadow))
        {
            SavedDeviceMatrices matrices(device);
            device.ResetBoundSurfacesContentsState();
            services->RenderShadowedLight(shadowRecord, shadow, global);
            // An ID of 0 means that no map came out. The light is then drawn unshadowed rather
            // than with an unset texture.
            if (shadow.shadowTexture.textureID != 0)
            {
                SetLightShadowProperties(shadowRecord, data, shadow.shadowTexture, shadow.worldToShadow, global);
                // A collected mask replaces the cascades (SHADOWS_SCREEN).
                SetPassLightFlags(global, data.m_Type, data.m_Shadows.m_Type, shadowRecord.shadowProjection,
                                  shadow.screenSpace != 0,
                                  (shadowRecord.flags & kForwardLoopSoftShadows) != 0);
                shadowed = true;
            }
            // Rendering the map changes the device matrices, and the light volume below needs the
            // camera's again.
            matrices.Restore();
            device.SetMirroredModelWinding(false);
        }
    }
    // Without this the shadow keywords of an earlier light would select a shadowed variant for a
    // light that has no map.
    if (!shadowed)
        ClearPassLightFlags(global);

    // The target with the camera's depth.
    GfxRenderSurface* depth = loop.CameraDepthSurface();
    // Shadow rendering may have bound other surfaces, so the bound ones are compared and the
    // target is set again only on a difference. The viewport is set in either case.
    if (device.GetBoundColorSurface(0) != draw.color || device.GetBoundDepthSurface() != depth)
    {
        GfxRenderSurface* color = draw.color;
        RenderTexture* owner = draw.owner;
        RenderTexture::SetActiveTargets(1, &color, depth, &owner, 0, -1, 0, 0);
    }
    SetViewportFromRect(device, draw.viewport);

    SavedCameraMatrices cameraMatrices(device);
    // The quad's corners are in viewport units and need this projection; meshes are drawn with the
    // camera's own matrices.
    if (plan.asQuad)
        SetPixelProjection(device, 0.0f, camera.GetFar());

    // The stencil mark of the pixels inside the volume.
    if (plan.needsStencilMark)
    {
        Material* stencilWrite = Material::GetStencilWriteMaterial();
        const ShaderChannelBindings* bindings = stencilWrite != nullptr ? stencilWrite->ActivatePass(0, global) : nullptr;
        // Colour writes are off: this draw is there for the stencil alone.
        BindBlend(device, 0, kDeferredBlendOne, kDeferredBlendZero);
        // Cull mode 0 keeps both sides of the mesh, which the flipping in MakeLightStencilMarkDesc
        // depends on.
        BindDepthAndCull(device, 0, kDeferredCompareLessEqual);
        BindStencil(device, MakeLightStencilMarkDesc(plan.stencilMask), static_cast<int>(0xC0u | plan.stencilMask));
        DrawLightVolume(device, camera, light, plan, bindings);
        // Colour writes have to be on again before shading: when blendByDynamicRange is false, the
        // loop below binds no blend state of its own.
        BindBlend(device, 15, kDeferredBlendOne, kDeferredBlendZero);
    }

    // One pass, two for lights both baked and real-time.
    const Vector4f& f = loop.shadowFade;
    for (int pass = 0; pass < plan.passCount; ++pass)
    {
        const bool first = plan.bakeState == 0 || pass == 0;
        // The zw part of the fade goes either to the shadow data or to the lightmap fade. The
        // first pass puts it in the shadow data and zeros here, the second pass the other way
        // round. Bake states 0 and 1 have one pass and take the first form.
        builtins.SetVectorParam(kShaderVecQuarnLightmapFade,
                                Vector4f(f.x, f.y, first ? 0.0f : f.z, first ? 0.0f : f.w));
        // A light drawn without a shadow map darkens nothing (x 1).
        const float shadowStrength = shadowed ? data.m_Shadows.m_Strength : 0.0f;
        // x is the light left in full shadow: a strength of 0.8 gives 0.2.
        builtins.SetVectorParam(kShaderVecLightShadowData,
                                Vector4f(1.0f - shadowStrength, f.y, first ? f.z : 0.0f, first ? f.w : 0.0f));
        if (draw.blendByDynamicRange)
        {
            // 1 and 1 add the light to what is stored. 2 and 0 multiply instead: a stored 0.5 and
            // a drawn 0.25 leave 0.125, and a drawn 1 changes nothing.
            material.SetFloat(s_SrcBlend, loop.hdr ? 1.0f : 2.0f);
            material.SetFloat(s_DstBlend, loop.hdr ? 1.0f : 0.0f);
        }
        const ShaderChannelBindings* bindings = material.ActivatePass(draw.materialPass, global);
        int reference = 0;
        const GfxStencilStateDesc stencil = MakeLightPassStencilDesc(plan, pass, reference);
        // Stencil, blend and depth state are bound after ActivatePass, so that they prevail over
        // the states of the pass.
        BindStencil(device, stencil, reference);
        if (draw.blendByDynamicRange)
            BindBlend(device, 15, loop.hdr ? kDeferredBlendOne : kDeferredBlendDstColor,
                      loop.hdr ? kDeferredBlendOne : kDeferredBlendZero);
        // From inside the volume the back faces are drawn, and a pixel is lit where the back face
        // lies behind the scene's surface. From outside the front faces are drawn, lighting pixels
        // whose surface is at or behind the front face; the stencil mark, when used, removes those
        // beyond the volume.
        if (plan.insideVolume)
            BindDepthAndCull(device, 1, kDeferredCompareGreater);
        else
            BindDepthAndCull(device, 2, kDeferredCompareLessEqual);
        DrawLightVolume(device, camera, light, plan, bindings);
    }

    // The passes above sample the shadow map, so it is given back only after the last of them.
    if (shadow.light != nullptr && services != nullptr)
        services->ReleaseShadowedLight(shadow);
    cameraMatrices.Restore();
    device.SetMirroredModelWinding(false);
}

void LoadDeferredLightVolumes()
{
    LoadLightVolumeMeshes();
}

bool HasDeferredLightVolume(int32_t volume)
{
    // Before LoadDeferredLightVolumes has run this is false for every volume, as it looks the mesh
    // up without loading it.
    return GetVolumeMesh(volume) != nullptr;
}

void DrawDeferredLightGeometry(const Camera& camera, const ActiveLight& light, const DeferredLightPlan& plan,
                               const ShaderChannelBindings* bindings)
{
    // Sets no state of its own: the caller activates the pass that the bindings come from and
    // binds stencil, depth and blend first. For a quad it also sets the pixel projection.
    DrawLightVolume(GetGfxDevice(), camera, light, plan, bindings);
}

ForwardShaderRenderLoop* MakeDeferredShadowRecord(DeferredRenderLoop& loop, CameraCullingResults& results)
{
    // As with the record made by RenderDeferredLights, the caller has to Release it after its last
    // light.
    return MakeShadowRecord(loop, results);
}
