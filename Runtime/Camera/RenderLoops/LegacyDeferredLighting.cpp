// Legacy deferred lighting: the normals pass, the light buffer and the final
// pass of rendering path 2. The light volumes, the stencil plans of lights
// and the depth steps are the deferred shading loop's.

#include "Runtime/Camera/RenderLoops/LegacyDeferredLighting.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/CameraRenderData.h"
#include "Runtime/Camera/Culling/RenderNodeDrawUtilities.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/BatchDrawer.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/DeferredShadingInternal.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/Projector.h"
#include "Runtime/Camera/RenderLoops/IntroSort.h"
#include "Runtime/Camera/RenderLoops/PerObjectRenderState.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbeDrawState.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbes.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/LightList.h"
#include "Runtime/Lighting/Lights/LightShaderSetup.h"
#include "Runtime/Lighting/Lights/PerObjectLights.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
FastPropertyName s_LightBuffer("_LightBuffer");
FastPropertyName s_CameraDepthTexture("_CameraDepthTexture");
FastPropertyName s_LastCameraDepthTexture("_LastCameraDepthTexture");
FastPropertyName s_CameraNormalsTexture("_CameraNormalsTexture");
FastPropertyName s_LastCameraNormalsTexture("_LastCameraNormalsTexture");
// Set to the normals target just before CombineDepthNormals runs, because the combine looks for
// the normals under this name.
FastPropertyName s_CameraGBufferTexture2("_CameraGBufferTexture2");
// 1 when the light buffer holds the light itself (high dynamic range), 0
// when it holds exp2(-light).
FastPropertyName s_LightBufferHDR("_LightBufferHDR");

// Light types, the lightmapping mode of mixed lights.
enum : int32_t
{
    kTypeSpot = 0,
    kTypeDirectional = 1,
    kTypePoint = 2,
    kTypeArea = 3,
};

enum : int
{
    kSlotBasePassDepth = 6,
    kFormatARGB32 = 0,
    kFormatDepth = 1,
    kFakeLightBufferSize = 16,
};

// The lighting material is kept by instance ID instead of by pointer. If the material has been
// destroyed meanwhile, the lookup gives null and GetLegacyDeferredMaterial makes a new one.
InstanceID s_LegacyMaterial = kInstanceIDNone;

void FireCameraEvent(Camera& camera, int32_t event)
{
    // The hook is optional; without one the event is dropped.
    RenderLoopPassHooks& hooks = GetRenderLoopPassHooks();
    if (hooks.cameraEvent != nullptr)
        hooks.cameraEvent(camera, event);
}

void BindStencil(GfxDevice& device, const GfxStencilStateDesc& desc, int reference)
{
    device.BindStencilState(device.MakeStencilStateObject(desc), reference);
}

GfxStencilStateDesc DisabledStencilDesc()
{
    // The braces zero the fields that are not set below. The comparison passes for both faces
    // whatever the stencil buffer holds.
    GfxStencilStateDesc desc{};
    desc.readMask = 255;
    desc.writeMask = 255;
    desc.stencilFuncFront = desc.stencilFuncBack = kDeferredCompareAlways;
    return desc;
}

Rectf ViewportOf(const RenderLoopContext& context)
{
    return Rectf(context.viewportRect[0], context.viewportRect[1], context.viewportRect[2], context.viewportRect[3]);
}

int CameraAntiAliasing(const DeferredRenderLoop& loop)
{
    // Gives at least 1, both for a camera without a target texture and for a target that reports 0
    // samples.
    return loop.cameraTarget != nullptr ? std::max(1, loop.cameraTarget->GetAntiAliasing()) : 1;
}

// Whether the entry's node lies within the shadow distance: its centre, or
// its nearest point along the viewing axis.
bool WithinShadowDistance(const RenderLoopContext& context, const RenderObjectEntry& entry, const RenderNode& node)
{
    const float d = context.renderData.shadowDistance;
    if (entry.viewDepthKey <= d)
        return true;
    const Matrix4x4f& view = context.worldToCamera;
    const Vector3f& extent = node.rendererData.worldAABB.m_Extent;
    // Projects the box's half extents onto the viewing axis, using the third row of the view
    // matrix. For a camera looking along z and extents of 5, reach is 5, so a centre at depth 60
    // counts as near when the shadow distance is 56, because 60 - 5 = 55.
    const float reach = std::fabs(view.Get(2, 0)) * extent.x + std::fabs(view.Get(2, 1)) * extent.y +
                        std::fabs(view.Get(2, 2)) * extent.z;
    return entry.viewDepthKey - reach <= d;
}

void GrowBounds(DeferredClassification& bounds, const AABB& box)
{
    // Widens the box of all shadow receivers and raises the flag that says the box holds
    // something. RunLegacyDeferredLoop reads the flag after the normals pass, and the lights later
    // cull their shadow casters with the box.
    const Vector3f lo = box.m_Center - box.m_Extent;
    const Vector3f hi = box.m_Center + box.m_Extent;
    bounds.receiverMin = Vector3f(std::min(bounds.receiverMin.x, lo.x), std::min(bounds.receiverMin.y, lo.y),
                                  std::min(bounds.receiverMin.z, lo.z));
    bounds.receiverMax = Vector3f(std::max(bounds.receiverMax.x, hi.x), std::max(bounds.receiverMax.y, hi.y),
                                  std::max(bounds.receiverMax.z, hi.z));
    bounds.forwardReceivers = true;
}

// The material, shader and pass of the node's entry, or false.
struct EntryDraw
{
    const SharedMaterialData* material;
    const Tintwork::SubShader* subShader;
    int subShaderIndex;
};

bool ResolveEntry(const RenderLoopContext& context, const RenderObjectEntry& entry, EntryDraw& out)
{
    // The passes of this path share this test, so they agree on which entries are theirs. An entry
    // refused here goes to the forward list in the normals pass and is skipped in the others.
    // After a false return, out may be partly filled and must not be used.
    out.subShaderIndex = GetLegacyDeferredSubShaderIndex(entry);
    if (out.subShaderIndex < 0)
        return false;
    const RenderNode& node = context.nodes[entry.nodeIndex];
    // The slot is checked against the material count before the array is indexed.
    if (node.materials == nullptr || entry.materialSlot >= node.materialCount)
        return false;
    out.material = node.materials[entry.materialSlot].sharedData;
    const Tintwork::RuntimeShader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
    // The index may come from the entry itself, so it is checked against the shader's real number
    // of sub-shaders before it is used.
    if (out.material == nullptr || runtime == nullptr || out.subShaderIndex >= runtime->GetSubShaderCount())
        return false;
    out.subShader = runtime->GetSubShader(out.subShaderIndex);
    return true;
}

uint32_t FadeBits(float fade)
{
    // Reduces a fade to its kind: 0 gives 0, 0.5 gives 1 and -0.5 gives 3. Nodes that differ just
    // in the amount keep the same key and can share a pass setup; the amount itself goes through
    // LODFadeTracker.
    return (fade != 0.0f ? 1u : 0u) | (fade < 0.0f ? 2u : 0u);
}

// One camera's path: the deferred record (targets, layer table, receiver
// bounds, shadow fade) and what only this path keeps.
struct LegacyLoop
{
    DeferredRenderLoop record;
    RenderObjectList* objects = nullptr;
    RenderTexture* normals = nullptr;
    // Null until the first light is drawn. It can still be null in the final pass, which then
    // binds a built-in texture instead.
    RenderTexture* lightBuffer = nullptr;
    // The receivers flag as it stood right after the normals pass, kept because the lighting pass
    // writes it back into the classification.
    bool receivers = false;
};

// ---------------------------------------------------------------------------
// Normals pass

RenderTexture* RenderLegacyNormalsPass(LegacyLoop& legacy, RenderObjectList& forwardList)
{
    // Draws the PrepassBase passes into a new normals target and marks the covered pixels in the
    // stencil buffer for the lights. On the way it sorts out the entries for the forward loop and
    // collects the receiver bounds. It returns null when the target cannot be had, before any
    // object has been looked at, so forwardList is still unchanged then.
    DeferredRenderLoop& loop = legacy.record;
    RenderLoopContext& context = *loop.context;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& global = *GetGlobalShaderPassContext();

    // 1.
    device.SetMirroredModelWinding(false);
    // One state object serves the whole pass. What differs between objects is the reference value,
    // bound together with it further down.
    const DeviceStencilState* stencil = device.MakeStencilStateObject(MakeGBufferStencilDesc());

    // 2.
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    // The sample count follows the camera target, because this colour surface is bound together
    // with the camera's depth surface and the two have to match.
    RenderTexture* normals = pool != nullptr ? pool->GetTempBuffer(loop.Width(), loop.Height(), 0, kFormatARGB32, 0,
                                                                   kTempBufferReadWriteLinear, 0,
                                                                   CameraAntiAliasing(loop))
                                             : nullptr;
    if (normals == nullptr)
        return nullptr;
    normals->SetFilterMode(kTextureFilterPoint);
    normals->SetName("Deferred NormalsSpec");
    normals->Create();
    // A camera that clears nothing keeps the depth and stencil it already has. The normals colour
    // is cleared in either case, since the pooled texture may hold old contents.
    const bool keep = camera.GetClearFlags() == Camera::kClearNothing;
    GfxRenderSurface* color = normals->GetColorSurface();
    RenderTexture::SetActiveTargets(1, &color, loop.CameraDepthSurface(), &normals, 0, -1, 0, keep ? 4u : 12u);
    // The target is registered in one of the camera's slots, through which it is given back; this
    // loop does not release it itself.
    context.owner->SetTexture(kRenderLoopLegacyNormals, normals);
    SetViewportFromRect(device, ViewportOf(context));

    // 3.
    device.ClearTarget(keep ? kGfxClearColor : (kGfxClearColor | kGfxClearDepth | kGfxClearStencil),
                       ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);

    // 4.
    device.SetCameraViewMatrix(context.worldToCamera);
    FireCameraEvent(camera, kCameraEventGBufferStart);

    // 5.
    RenderObjectList& objects = *legacy.objects;
    // Makes room for one refused entry in sixteen, so 1600 objects reserve 100 more places. A
    // larger share still works, with the list growing as needed.
    forwardList.reserve(forwardList.size() + objects.size() / 16);
    BatchDrawer drawer(device);
    drawer.Start(context.nodes, loop.dynamicBatching);
    LODFadeTracker lodFadeTracker;
    lodFadeTracker.Begin(drawer);
    ReflectionProbeDrawState probeTracker;
    const bool nodeProbes = context.hasReflectionProbes;
    if (nodeProbes)
        probeTracker.Begin(drawer);
    ReflectionSample probeSample;

    // 6.
    struct Key
    {
        // The state a batch depends on. As long as all of these stay equal from one entry to the
        // next, the pass need not be applied again and the objects can collect in the drawer.
        const SharedMaterialData* material;
        const Shader* shader;
        int subShader;
        const Tintwork::Pass* pass;
        uint32_t fade;
        // Two objects of one material can differ in lightmapping, shadow reception or layer. Their
        // stencil reference then differs, and they cannot share a batch.
        uint32_t stencil;
        uint32_t propertiesHash;
        bool operator!=(const Key& o) const
        {
            return material != o.material || shader != o.shader || subShader != o.subShader || pass != o.pass ||
                   fade != o.fade || stencil != o.stencil || propertiesHash != o.propertiesHash;
        }
    };
    Key previous{};
    bool havePrevious = false;
    const LightProbeContext& probes = loop.probes;
    for (RenderObjectEntry& entry : objects)
    {
        const RenderNode& node = context.nodes[entry.nodeIndex];
        // An object counts as a receiver when it is near enough and also has shadow reception
        // turned on. The result goes into the stencil code as well as into the bounds.
        const bool receives = WithinShadowDistance(context, entry, node) && node.rendererData.GetReceiveShadows();
        EntryDraw draw{};
        if (!ResolveEntry(context, entry, draw))
        {
            // Objects passed on to the forward loop take shadows from the same lights, so they
            // belong in the receiver box even though nothing is drawn for them here.
            if (receives)
                GrowBounds(loop.classification, node.rendererData.worldAABB);
            forwardList.push_back(entry);
            continue;
        }
        // The per-object values are handed to the trackers before the object is added to the
        // drawer further down.
        lodFadeTracker.Set(drawer, node.lodFade);
        if (nodeProbes)
        {
            ReflectionProbeManager::GetNodeReflectionSample(context.reflectionProbes, node, probeSample);
            probeTracker.Set(drawer, probeSample);
        }
        const bool probeLit = ObjectUsesLightProbes(node, probes.HasTetrahedra(), probes.HasProbes());
        const bool lightmappedOrProbeLit = node.rendererData.lightmapIndex < kLightmapIndexNotLightmapped || probeLit;
        // Worked out once per entry, outside the pass loop, since it depends on the node and not
        // on the pass.
        const uint32_t code =
            ComputeLegacyDeferredStencil(lightmappedOrProbeLit, receives, node.layer, loop.lightLayerStencil);
        for (int p = 0; p < draw.subShader->GetPassCount(); ++p)
        {
            Tintwork::Pass& pass = *draw.subShader->GetPass(p);
            if (pass.lightMode != kLightModePrepassBase)
                continue;
            const Key key{draw.material, entry.shader, draw.subShaderIndex, &pass, FadeBits(node.lodFade), code,
                          node.propertiesHash};
            if (!havePrevious || key != previous)
            {
                // What is waiting in the drawer was added under the previous state. It must be
                // drawn before the keyword, the transform sign, the pass or the stencil reference
                // changes.
                drawer.Flush();
                SetLODFadeKeyword(global, node.lodFade);
                device.SetWorldTransformSign((node.rendererData.transformType & 4u) != 0);
                drawer.ApplyPass(global, *draw.material, entry.shader, pass, p, false, nullptr);
                // Bound after ApplyPass, so that this loop's stencil state is the one in force.
                // The device's extra reference bits are merged into the object's code.
                device.BindStencilState(stencil, static_cast<int>(code) | device.GetExtraStencilRefBits());
                previous = key;
                havePrevious = true;
            }
            else if (entry.shader->IsBatchingDisabled(node.lodFade))
            {
                // The state is unchanged, but this shader does not allow batching at this fade.
                // Flushing first keeps the object out of the batch collected so far.
                drawer.Flush();
            }
            if (receives)
                GrowBounds(loop.classification, node.rendererData.worldAABB);
            drawer.Add(entry.nodeIndex, entry.subsetIndex);
        }
    }

    // 7.
    drawer.Flush();
    // Puts the fade keyword and the transform sign back to neutral, so that the values of the last
    // object do not leak into later draws.
    SetLODFadeKeyword(global, 0.0f);
    device.SetWorldTransformSign(false);
    FireCameraEvent(camera, kCameraEventGBufferEnd);
    return normals;
}

// The PrepassBase depth of the drawn objects into "Deferred BasePassDepth"
// (devices whose camera depth cannot be read).
RenderTexture* RenderBasePassDepth(LegacyLoop& legacy)
{
    // Goes through the same list with the same ResolveEntry test as the normals pass, so the same
    // objects end up in this depth texture. It returns null when the pool has no target, and the
    // caller then keeps the camera's own depth.
    DeferredRenderLoop& loop = legacy.record;
    RenderLoopContext& context = *loop.context;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& global = *GetGlobalShaderPassContext();
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    RenderTexture* depth = pool != nullptr ? pool->GetTempBuffer(loop.Width(), loop.Height(), kDepthFormat24,
                                                                 kFormatDepth, 0, kTempBufferReadWriteLinear, 0, 1)
                                           : nullptr;
    if (depth == nullptr)
        return nullptr;
    depth->SetName("Deferred BasePassDepth");
    depth->SetFilterMode(kTextureFilterPoint);
    depth->Create();
    RenderTexture::SetActive(depth, 0, -1, 0, 0);
    context.owner->SetTexture(kSlotBasePassDepth, depth);
    SetViewportFromRect(device, ViewportOf(context));
    device.ClearTarget(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetCameraViewMatrix(context.worldToCamera);
    BatchDrawer drawer(device);
    // Batching is off and each object is drawn directly with its pass, so there is no state key
    // and nothing to flush at the end.
    drawer.Start(context.nodes, false);
    for (const RenderObjectEntry& entry : *legacy.objects)
    {
        EntryDraw draw{};
        if (!ResolveEntry(context, entry, draw))
            continue;
        const RenderNode& node = context.nodes[entry.nodeIndex];
        device.SetWorldTransformSign((node.rendererData.transformType & 4u) != 0);
        for (int p = 0; p < draw.subShader->GetPassCount(); ++p)
        {
            Tintwork::Pass& pass = *draw.subShader->GetPass(p);
            if (pass.lightMode == kLightModePrepassBase)
                drawer.DrawNodeWithPass(global, *draw.material, entry.shader, pass, p, nullptr, entry.nodeIndex,
                                        entry.subsetIndex, false);
        }
    }
    device.SetWorldTransformSign(false);
    return depth;
}

// ---------------------------------------------------------------------------
// Lights

bool EnsureLightBuffer(LegacyLoop& legacy)
{
    // Later lights find the buffer made and return here, which keeps the light gathered so far.
    // Making it again would clear that light.
    if (legacy.lightBuffer != nullptr)
        return true;
    DeferredRenderLoop& loop = legacy.record;
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    // The half-float format needs both an HDR camera and a device that supports it; otherwise the
    // buffer is ARGB32. The clear colour and the material pass follow the HDR flag alone, not the
    // format.
    const int format = loop.hdr && caps.supportsRenderTextureFormat[kRTFormatARGBHalf]
                           ? static_cast<int>(kRTFormatARGBHalf)
                           : static_cast<int>(kFormatARGB32);
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    RenderTexture* buffer = pool != nullptr ? pool->GetTempBuffer(loop.Width(), loop.Height(), 0, format, 0,
                                                                  kTempBufferReadWriteLinear, 0, 1)
                                            : nullptr;
    if (buffer == nullptr)
        return false;
    buffer->Create();
    buffer->SetFilterMode(kTextureFilterPoint);
    buffer->SetName("Light Buffer");
    legacy.lightBuffer = buffer;
    loop.context->owner->SetTexture(kRenderLoopLegacyLightBuffer, buffer);
    GfxRenderSurface* color = buffer->GetColorSurface();
    // The camera's depth surface stays attached, since the lights test against the depth and
    // stencil that the normals pass left there.
    RenderTexture::SetActiveTargets(1, &color, loop.CameraDepthSurface(), &buffer, 0, -1, 0, 4);
    GfxDevice& device = GetGfxDevice();
    SetViewportFromRect(device, ViewportOf(*loop.context));
    // Clears colour alone. Clearing depth or stencil as well would wipe out the marks that tell
    // the lights which pixels are covered.
    device.ClearTarget(kGfxClearColor, LegacyLightBufferClearColor(loop.hdr), 1.0f, 0);
    return true;
}

void RenderLegacyLight(LegacyLoop& legacy, const ActiveLight& light, ForwardShaderRenderLoop& shadowRecord,
                       Material& material)
{
    // This comes before the buffer is made, so a list holding nothing but lights without data
    // still counts as no light drawn.
    if (light.lightData == nullptr)
        return;
    // The light buffer on first use.
    if (!EnsureLightBuffer(legacy))
        return;
    DeferredRenderLoop& loop = legacy.record;
    // The pass of the camera's range, with its own blend, into the light
    // buffer; the shadow culling takes the grown receivers' bounds.
    DeferredLightDraw draw;
    draw.material = &material;
    // Pass 1 is for HDR and pass 0 for the encoded range. This is why GetLegacyDeferredMaterial
    // insists on a shader with at least two passes.
    draw.materialPass = loop.hdr ? 1 : 0;
    draw.color = legacy.lightBuffer->GetColorSurface();
    draw.owner = legacy.lightBuffer;
    draw.viewport = ViewportOf(*loop.context);
    // These bounds already include the small margin that RunLegacyDeferredLoop adds after the
    // normals pass.
    draw.receiverMin = loop.classification.receiverMin;
    draw.receiverMax = loop.classification.receiverMax;
    DrawDeferredLight(loop, light, shadowRecord, draw);
}

void RenderLegacyLightingPass(LegacyLoop& legacy, CameraCullingResults& results, GfxTextureId depthTextureID)
{
    // Needs the normals target and a depth texture, so it runs after the normals pass and the
    // depth steps. It leaves the light buffer in legacy.lightBuffer for the final pass.
    DeferredRenderLoop& loop = legacy.record;
    RenderLoopContext& context = *loop.context;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& global = *GetGlobalShaderPassContext();

    // 1. Without the material no light is drawn and no event fires.
    Material* material = GetLegacyDeferredMaterial();
    // The light buffer stays null on this path, and the final pass falls back to a built-in
    // texture that means no light.
    if (material == nullptr)
        return;
    // 2.
    LoadDeferredLightVolumes();
    // 3.
    if (GetGraphicsCapabilities().hasDepthTextures)
    {
        global.properties.SetTextureId(s_CameraDepthTexture, depthTextureID, kTexDim2D);
        global.properties.SetTextureId(s_LastCameraDepthTexture, depthTextureID, kTexDim2D);
    }
    // Used without a null check, because the caller turns to forward rendering when the normals
    // target could not be made.
    global.properties.SetTextureId(s_CameraNormalsTexture, legacy.normals->GetTextureID(), kTexDim2D);
    global.properties.SetTextureId(s_LastCameraNormalsTexture, legacy.normals->GetTextureID(), kTexDim2D);

    // 4.
    const bool wireframe = device.GetFillWireframe();
    // The light volumes have to cover whole areas even when the camera draws wireframe. The old
    // setting was read first and is put back at the end.
    device.SetFillWireframe(false);
    // Keeps the matrices, which are changed below and while the lights are drawn, until Restore
    // after the lighting end event.
    SavedDeviceMatrices matrices(device);
    device.SetModelMatrix(Matrix4x4f::identity);

    // 5. Every light but the main one, then the main light.
    FireCameraEvent(camera, kCameraEventLightingStart);
    // Puts back the flag as it was after the normals pass, so the shadow record is made from that
    // state.
    loop.classification.forwardReceivers = legacy.receivers;
    // One shadow record serves all lights of the camera. It is released once the last light has
    // been drawn.
    ForwardShaderRenderLoop* shadowRecord = MakeDeferredShadowRecord(loop, results);
    if (const ActiveLights* lights = results.activeLights)
    {
        // The main light sits at index 0 when there is one, so the loop starts behind it. With
        // four lights and a main light the drawing order is 1, 2, 3, 0.
        const size_t firstOther = lights->hasMainLight ? 1 : 0;
        for (size_t i = firstOther; i < lights->lights.size(); ++i)
        {
            const ActiveLight& light = lights->lights[i];
            if (light.isVisible != 0)
                RenderLegacyLight(legacy, light, *shadowRecord, *material);
        }
        if (lights->hasMainLight && !lights->lights.empty())
            RenderLegacyLight(legacy, lights->lights[0], *shadowRecord, *material);
    }
    shadowRecord->Release();

    // 6.
    ClearPassLightFlags(global);
    const Vector4f& v = loop.shadowFade;
    // Keeps the first two fade values and replaces the last two with 1. The vector that
    // RunLegacyDeferredLoop set earlier is overwritten here for the final pass.
    device.GetBuiltinParamValues().SetVectorParam(kShaderVecQuarnLightmapFade, Vector4f(v.x, v.y, 1.0f, 1.0f));
    // The lights leave their own stencil tests bound. This takes them off so that they do not mask
    // later draws.
    BindStencil(device, DisabledStencilDesc(), 0);

    // 7. No light drawn: a small buffer of no light.
    if (legacy.lightBuffer == nullptr)
    {
        TempRenderTexturePool* pool = GetTempRenderTexturePool();
        RenderTexture* fake = pool != nullptr ? pool->GetTempBuffer(kFakeLightBufferSize, kFakeLightBufferSize, 0,
                                                                    kFormatARGB32, 0, kTempBufferReadWriteLinear, 0, 1)
                                              : nullptr;
        // If even this small texture cannot be had, lightBuffer stays null and the final pass
        // chooses a built-in texture.
        if (fake != nullptr)
        {
            fake->SetName("Fake Light Buffer");
            // This changes the active target and the viewport. The final pass sets both again
            // before it draws.
            RenderTexture::SetActive(fake, 0, -1, 0, 0);
            device.SetViewportRect(0, 0, kFakeLightBufferSize, kFakeLightBufferSize);
            device.ClearTarget(kGfxClearColor, LegacyLightBufferClearColor(loop.hdr), 1.0f, 0);
            context.owner->SetTexture(kRenderLoopLegacyLightBuffer, fake);
            legacy.lightBuffer = fake;
        }
    }

    // 8.
    FireCameraEvent(camera, kCameraEventLightingEnd);
    matrices.Restore();
    device.SetFillWireframe(wireframe);
}

// ---------------------------------------------------------------------------
// Final pass

void RenderLegacyFinalPass(LegacyLoop& legacy)
{
    // Draws the objects a second time, now into the camera's target with their PrepassFinal
    // passes, which read the light buffer. It uses the list in the order the normals pass had and
    // skips the entries that went to the forward list.
    DeferredRenderLoop& loop = legacy.record;
    RenderLoopContext& context = *loop.context;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& global = *GetGlobalShaderPassContext();

    // 1. The camera's target, its background cleared, its depth kept.
    device.SetMirroredModelWinding(false);
    // The lighting pass left a light buffer active, so the camera's target has to be bound again
    // before the clear.
    ActivateCameraTarget(loop, 0);
    SetViewportFromRect(device, ViewportOf(context));
    CameraRender::Clear(camera, global, true);

    // 2.
    if (legacy.lightBuffer != nullptr)
    {
        global.properties.SetTextureId(s_LightBuffer, legacy.lightBuffer->GetTextureID(), kTexDim2D);
    }
    else
    {
        // Stands for no light at all: black where the buffer holds light directly, and white where
        // it holds exp2(-light), because exp2(0) is 1.
        Texture* fallback = loop.hdr ? static_cast<Texture*>(GetBuiltinBlackTexture())
                                     : static_cast<Texture*>(GetBuiltinWhiteTexture());
        if (fallback != nullptr)
            global.properties.SetTextureId(s_LightBuffer, fallback->GetTextureID(), kTexDim2D);
    }

    // Tells the shaders how to read the buffer. It must agree with the fallback chosen above and
    // with the clear colour, both of which follow the same HDR flag.
    global.properties.SetFloat(s_LightBufferHDR, loop.hdr ? 1.0f : 0.0f);

    // 3.
    FireCameraEvent(camera, kCameraEventFinalPassStart);
    SetLightmapHDRDecodeValues(loop.lightmapDecode, loop.dynamicLightmapDecode, global);
    BatchDrawer drawer(device);
    drawer.Start(context.nodes, loop.dynamicBatching);
    SHTracker shTracker;
    shTracker.Begin(drawer);
    LightmapSTTracker lightmapTracker;
    lightmapTracker.Begin(drawer);
    ProbeVolumeTracker probeVolumeTracker;
    probeVolumeTracker.Begin(drawer);
    LODFadeTracker lodFadeTracker;
    lodFadeTracker.Begin(drawer);
    SphericalHarmonicsL2 zeroSH;
    zeroSH.SetZero();

    // 4.
    struct Key
    {
        const SharedMaterialData* material;
        const Shader* shader;
        const Tintwork::Pass* pass;
        uint32_t fade;
        // Takes the place that the stencil code has in the normals pass. Objects with different
        // lightmaps need different textures bound and so cannot share a batch.
        uint32_t lightmapWord;
        uint32_t propertiesHash;
        bool operator!=(const Key& o) const
        {
            return material != o.material || shader != o.shader || pass != o.pass || fade != o.fade ||
                   lightmapWord != o.lightmapWord || propertiesHash != o.propertiesHash;
        }
    };
    Key previous{};
    bool havePrevious = false;
    const LightProbeContext& probes = loop.probes;
    for (const RenderObjectEntry& entry : *legacy.objects)
    {
        EntryDraw draw{};
        if (!ResolveEntry(context, entry, draw))
            continue;
        const RenderNode& node = context.nodes[entry.nodeIndex];
        lightmapTracker.Set(drawer, node);
        lodFadeTracker.Set(drawer, node.lodFade);
        const bool probeLit = ObjectUsesLightProbes(node, probes.HasTetrahedra(), probes.HasProbes());
        shTracker.Set(drawer, probeLit ? zeroSH : loop.ambientSH);
        probeVolumeTracker.Set(drawer, node.lightProbeProxyVolume);
        // Packs both lightmap indices into one value, the static one in the low half and the
        // dynamic one in the high half. Static index 3 and dynamic index 1 give 65536 + 3 = 65539.
        const uint32_t lightmapWord = static_cast<uint32_t>(node.rendererData.lightmapIndex) |
                                      (static_cast<uint32_t>(node.rendererData.dynamicLightmapIndex) << 16);
        for (int p = 0; p < draw.subShader->GetPassCount(); ++p)
        {
            Tintwork::Pass& pass = *draw.subShader->GetPass(p);
            if (pass.lightMode != kLightModePrepassFinal)
                continue;
            const Key key{draw.material, entry.shader, &pass, FadeBits(node.lodFade), lightmapWord,
                          node.propertiesHash};
            if (!havePrevious || key != previous)
            {
                // Objects already collected must be drawn with their own lightmaps and pass before
                // either is replaced.
                drawer.Flush();
                SetLODFadeKeyword(global, node.lodFade);
                device.SetWorldTransformSign((node.rendererData.transformType & 4u) != 0);
                // The lightmap keywords and textures are set before ApplyPass, so that the pass is
                // applied with them in force.
                SetupLightmapKeywordsAndTextures(loop.lightmaps, node.rendererData.lightmapIndex,
                                                 node.rendererData.dynamicLightmapIndex, global,
                                                 device.GetBuiltinParamValues());
                drawer.ApplyPass(global, *draw.material, entry.shader, pass, p, false, nullptr);
                previous = key;
                havePrevious = true;
            }
            else if (entry.shader->IsBatchingDisabled(node.lodFade))
            {
                // Same state as before, but the shader refuses batching at this fade, so the
                // object must not join the waiting ones.
                drawer.Flush();
            }
            drawer.Add(entry.nodeIndex, entry.subsetIndex);
        }
    }

    // 5.
    drawer.Flush();
    // The forward draws that follow must not inherit the fade keyword or the transform sign of the
    // last object.
    SetLODFadeKeyword(global, 0.0f);
    device.SetWorldTransformSign(false);
    FireCameraEvent(camera, kCameraEventFinalPassEnd);
}
}  // namespace

// ---------------------------------------------------------------------------
// Sort and stencil

bool CompareLegacyDeferredObjects(const RenderObjectEntry& a, const RenderObjectEntry& b, const RenderNode* nodes,
                                  bool depthBucketSort)
{
    // Compares from the strongest key to the weakest: layer, render queue, optional depth bucket,
    // lightmaps, static batch, material, mesh subset, distance and canvas index. Keys that cost a
    // state change come before the exact distance, so that equal states lie next to each other and
    // form batches. Two entries equal in all keys compare false both ways, as a strict order
    // requires.
    const RenderNode& na = nodes[a.nodeIndex];
    const RenderNode& nb = nodes[b.nodeIndex];
    if (na.rendererData.layeringKey != nb.rendererData.layeringKey)
        return na.rendererData.layeringKey < nb.rendererData.layeringKey;
    if (a.renderQueue != b.renderQueue)
        return a.renderQueue < b.renderQueue;
    if (depthBucketSort)
    {
        // Takes the top byte of the key's bits as a coarse depth bucket. For a float that is the
        // sign and most of the exponent, so -2 and -4 share bucket 0xC0 while -8 falls into 0xC1
        // and sorts later. Within a bucket the state keys below decide.
        uint32_t ba;
        uint32_t bb;
        std::memcpy(&ba, &a.distanceKey, sizeof(ba));
        std::memcpy(&bb, &b.distanceKey, sizeof(bb));
        if ((ba >> 24) != (bb >> 24))
            return (ba >> 24) < (bb >> 24);
    }
    // The same packing as the lightmap word of the final pass, so objects that can share its setup
    // become neighbours.
    const uint32_t la = static_cast<uint32_t>(na.rendererData.lightmapIndex) |
                        (static_cast<uint32_t>(na.rendererData.dynamicLightmapIndex) << 16);
    const uint32_t lb = static_cast<uint32_t>(nb.rendererData.lightmapIndex) |
                        (static_cast<uint32_t>(nb.rendererData.dynamicLightmapIndex) << 16);
    if (la != lb)
        return la < lb;
    // Compared as signed values with the larger one first, so objects with ID 0 follow those with
    // positive IDs.
    const int32_t sa = static_cast<int32_t>(na.staticBatchMeshID);
    const int32_t sb = static_cast<int32_t>(nb.staticBatchMeshID);
    if (sa != sb)
        return sa > sb;
    if (a.materialInstanceID != b.materialInstanceID)
        return a.materialInstanceID < b.materialInstanceID;
    if (a.meshSubsetKey != b.meshSubsetKey)
        return a.meshSubsetKey > b.meshSubsetKey;
    // Larger keys come first. For negative keys this agrees with the bucket order above: -2 comes
    // before -8 in both.
    if (a.distanceKey != b.distanceKey)
        return a.distanceKey > b.distanceKey;
    return na.canvasSortIndex > nb.canvasSortIndex;
}

void SortLegacyDeferredObjects(RenderObjectEntry* objects, size_t count, const RenderNode* nodes, bool depthBucketSort)
{
    struct Less
    {
        const RenderNode* nodes;
        bool depthBucketSort;
        bool operator()(const RenderObjectEntry& a, const RenderObjectEntry& b) const
        {
            return CompareLegacyDeferredObjects(a, b, nodes, depthBucketSort);
        }
    };
    // Sort leaves a list that is already in order untouched. Otherwise equal entries may change
    // places, which is why the comparison goes down to the canvas index.
    introsort::Sort(objects, count, Less{nodes, depthBucketSort});
}

bool LegacyDeferredUsesDepthBuckets(int opaqueSortMode, bool deviceSkipsDepthBuckets)
{
    // Mode 1 always uses buckets and mode 0 leaves the choice to the device. With other modes
    // there are no buckets, whatever the device prefers.
    if (opaqueSortMode == 1)
        return true;
    if (opaqueSortMode != 0)
        return false;
    return !deviceSkipsDepthBuckets;
}

uint32_t ComputeLegacyDeferredStencil(bool lightmappedOrProbeLit, bool receivesShadows, uint32_t layer,
                                      const LightLayerStencilTable& table)
{
    // Two of the bits record an absence. A lightmapped object that receives shadows therefore has
    // just the covered bit and perhaps a layer bit, while an unlit-by-lightmap object beyond the
    // shadows has both extra bits.
    uint32_t code = kDeferredStencilCovered;
    if (!lightmappedOrProbeLit)
        code |= kDeferredStencilNotLightmapped;
    if (!receivesShadows)
        code |= kDeferredStencilBeyondShadows;
    // The range check protects the table, which has an entry per layer, and a negative entry means
    // that the layer has no bit. If bits[5] is 4, an object on layer 5 adds 1 << 4 = 16.
    if (layer < 32 && table.bits[layer] >= 0)
        code |= 1u << table.bits[layer];
    return code;
}

int GetLegacyDeferredSubShaderIndex(const RenderObjectEntry& entry)
{
    // An index already chosen for the entry wins. Otherwise the shader's sub-shader for the
    // prepass path is taken, and a negative result makes ResolveEntry refuse the entry, which
    // sends it to the forward loop.
    if (entry.subShaderIndex != kNoSubShaderChosen)
        return entry.subShaderIndex;
    const Tintwork::RuntimeShader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return -1;
    return runtime->pathSubShaders[kRenderPathPrepass];
}

ColorRGBAf LegacyLightBufferClearColor(bool hdr)
{
    // The value for no light. HDR stores light as it is, so that is 0; otherwise exp2(-0) = 1 is
    // stored, which is white.
    return hdr ? ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

Material* GetLegacyDeferredMaterial()
{
    // Returns null when the settings are missing, the mode is 0, or the shader is absent or has
    // too few passes. The lighting pass then draws no lights. The shader is checked on each call,
    // so a change in the settings takes effect the next time a camera renders.
    GraphicsSettings* settings = TryGetGraphicsSettings();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& record = settings->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferredLighting);
    if (record.m_Mode == 0 || record.m_Shader.instanceID == kInstanceIDNone)
        return nullptr;
    Shader* shader = PPtr<Shader>::FromInstanceID(record.m_Shader.instanceID).Dereference();
    if (shader == nullptr)
        return nullptr;
    const Tintwork::RuntimeShader* runtime = shader->GetRuntimeShader();
    const Tintwork::SubShader* active = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    // Both ranges need a pass of their own, and RenderLegacyLight picks pass 0 or 1 without
    // checking again.
    if (active == nullptr || active->GetPassCount() < 2)
    {
        LogFormat(kLogModeError, shader->GetInstanceID(),
                  "This custom render path shader needs to have at least %i passes.", 2);
        return nullptr;
    }
    Material* material = PPtr<Material>::FromInstanceID(s_LegacyMaterial).Dereference();
    if (material == nullptr)
    {
        material = Material::NewFromShader(shader, kBuiltinShaderMaterialHideFlags);
        s_LegacyMaterial = material != nullptr ? material->GetInstanceID() : kInstanceIDNone;
    }
    else if (material->GetShader() != shader)
    {
        // The material is kept and given the new shader, so its instance ID stays valid when the
        // settings name another one.
        material->SetShader(shader);
    }
    return material;
}

bool DeviceCanRunLegacyDeferredLighting()
{
    // Both are needed: render textures hold the normals and the light, and the lights read the
    // scene's depth from a texture.
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    return caps.hasRenderTextures && caps.hasDepthTextures;
}

// ---------------------------------------------------------------------------
// The loop

void RunLegacyDeferredLoop(RenderLoopContext& context, RenderObjectList& opaqueList, CameraCullingResults& results,
                           RenderObjectList& forwardList, DeferredPassOutput& output)
{
    // 1.
    output = DeferredPassOutput{nullptr, nullptr, false};
    // The output has been reset by now, so a caller sees null textures and no resolved depth after
    // this early return.
    if (context.camera == nullptr)
        return;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& global = *GetGlobalShaderPassContext();
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();

    // Made in temporary memory and deleted by hand on both ways out below. A new early return has
    // to delete it too.
    LegacyLoop* legacy = QUARN_NEW(LegacyLoop, kMemTempAlloc)();
    DeferredRenderLoop& loop = legacy->record;
    loop.context = &context;
    // The passes walk this list itself, not a copy. It is sorted in place below, so the caller's
    // list changes its order.
    legacy->objects = &opaqueList;
    loop.cameraTarget = camera.GetCurrentTarget() != kInstanceIDNone
                            ? PPtr<RenderTexture>::FromInstanceID(camera.GetCurrentTarget()).Dereference()
                            : nullptr;
    // HDR needs a target texture. A camera drawing straight to the screen takes the encoded path
    // even when HDR is turned on.
    loop.hdr = camera.GetUsingHDR() && loop.cameraTarget != nullptr;
    InitSceneLightProbeContext(loop.probes);
    loop.ambientSH = loop.probes.ambientProbe;
    if (LightmapSettings* lightmapSettings = GetLightmapSettings())
    {
        loop.lightmaps = &lightmapSettings->GetSharedData();
        loop.lightmapDecode = lightmapSettings->GetLightmapDecodeValues();
    }
    loop.dynamicLightmapDecode = LightmapSettings::GetDynamicLightmapDecodeValues();

    // 2.
    SortLegacyDeferredObjects(opaqueList.data(), opaqueList.size(), context.nodes,
                              LegacyDeferredUsesDepthBuckets(camera.GetOpaqueSortMode(),
                                                             GetGraphicsCapabilities().skipsDepthBucketSort));

    // 3.
    float centre[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float fadeDistance = 0.0f;
    float fadeRadius = 0.0f;
    ComputeShadowFadeCenter(camera, centre, fadeDistance, fadeRadius);
    builtins.SetVectorParam(kShaderVecQuarnShadowFadeCenterAndType, Vector4f(centre[0], centre[1], centre[2], centre[3]));
    float fade[4];
    ComputeLightShadowFadeParams(camera, fade, 1.0f, fadeDistance, fadeRadius);
    // Kept in the record because the lighting pass reads its first two values again when it
    // rewrites the same shader parameter.
    loop.shadowFade = Vector4f(fade[0], fade[1], fade[2], fade[3]);
    builtins.SetVectorParam(kShaderVecQuarnLightmapFade, loop.shadowFade);
    ColorRGBAf ambient(0.0f, 0.0f, 0.0f, 0.0f);
    if (const RenderSettings* settings = GetRenderSettings())
        ambient = settings->GetAmbientSkyColor();
    if (GetActiveColorSpace() == 1)
    {
        // The colour channels are converted for linear rendering, while alpha is left alone.
        ambient.r = GammaToLinearSpace(ambient.r);
        ambient.g = GammaToLinearSpace(ambient.g);
        ambient.b = GammaToLinearSpace(ambient.b);
    }
    builtins.SetVectorParam(kShaderVecQuarnAmbient, Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));

    // 4.
    if (loop.cameraTarget != nullptr && !loop.cameraTarget->IsCreated())
        loop.cameraTarget->Create();
    // The normals pass looks up layer bits in this table, so it must be filled first. The active
    // lights are consulted for excluded layers just when there is no light list.
    BuildLightLayerStencilTable(loop.lightLayerStencil,
                                GetLightExcludedLayers(GetLightList() != nullptr ? nullptr : results.activeLights));
    // Stays 0 during the normals and lighting passes, where this loop binds its own stencil
    // states. Both ways out from here set it back to 1.
    global.bindStencilState = 0;

    // 5.
    legacy->normals = RenderLegacyNormalsPass(*legacy, forwardList);
    if (legacy->normals == nullptr)
    {
        // The pool could not give the normals target: the whole list is
        // drawn forward; what was taken goes back with the camera's slots.
        LogFormat(kLogModeError, camera.GetInstanceID(),
                  "Legacy deferred lighting: the normals target cannot be made; the camera renders forward");
        global.bindStencilState = 1;
        // Replaces whatever the forward list held with the complete opaque list, so no object is
        // missing from the picture or drawn twice.
        forwardList.clear_dealloc();
        forwardList.assign(opaqueList.begin(), opaqueList.end());
        QUARN_DELETE(legacy, kMemTempAlloc);
        return;
    }
    output.depthTexture = legacy->normals;
    DeferredClassification& bounds = loop.classification;
    // Taken before the depth steps below, so that the lighting pass can start from the result of
    // the normals pass alone.
    legacy->receivers = bounds.forwardReceivers;
    if (legacy->receivers)
    {
        // The margin gives flat receivers some thickness. A floor at height 0 gets a box from
        // -0.01 to 0.01 instead of one with no height. Without receivers the bounds mean nothing
        // and are left alone.
        bounds.receiverMin -= Vector3f(0.01f, 0.01f, 0.01f);
        bounds.receiverMax += Vector3f(0.01f, 0.01f, 0.01f);
    }

    // 7. Depth textures.
    GfxTextureId depthTextureID = loop.cameraTarget != nullptr ? loop.cameraTarget->GetDepthTextureID() : GfxTextureId();
    const int depthFormat = loop.cameraTarget != nullptr ? loop.cameraTarget->GetDepthFormat() : 2;
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    const ActiveLights* lights = results.activeLights;
    // Index 0 is the main light just when the flag is set and the list has an entry; otherwise
    // there is none.
    const ActiveLight* mainLight =
        lights != nullptr && lights->hasMainLight && !lights->lights.empty() ? &lights->lights[0] : nullptr;
    const bool askedDepth = (camera.GetDepthTextureMode() & Camera::kDepthTextureDepth) != 0;
    // A directional main light with shadows needs the scene's depth even when the camera did not
    // ask for a depth texture.
    const bool shadowedSun = mainLight != nullptr && mainLight->lightData != nullptr &&
                             mainLight->lightData->m_Type == kTypeDirectional &&
                             mainLight->lightData->m_Shadows.m_Type != 0;
    RenderTexture* depthColor = legacy->normals;
    GfxRenderSurface* depthSurface = loop.CameraDepthSurface();
    if (device.GetRenderer() == kGfxRendererOpenGLES20)
    {
        // When this target cannot be made, the variables keep the normals target and the camera's
        // depth chosen above.
        if (RenderTexture* basePass = RenderBasePassDepth(*legacy))
        {
            output.depthTexture = basePass;
            output.depthResolved = true;
            depthTextureID = basePass->GetTextureID();
            depthColor = basePass;
            depthSurface = basePass->GetDepthSurface();
        }
    }
    // Adds the depth of the objects left to the forward loop, which the normals pass did not draw.
    // The last argument is true when just the shadowed main light needs the depth and the camera
    // did not ask for it.
    if (caps.hasDepthTextures && (shadowedSun || askedDepth))
        RenderForwardOpaqueDepth(context, depthColor, depthSurface, forwardList, !askedDepth);
    // Comes after the forward objects' depth so that the copy includes it, and before the lighting
    // pass, which receives depthTextureID. On OpenGL ES 2.0 the separate depth pass takes its
    // place.
    if (device.GetRenderer() != kGfxRendererOpenGLES20)
        CopyDeferredDepthTexture(loop, depthFormat, depthTextureID, output);

    // 8.
    RenderLegacyLightingPass(*legacy, results, depthTextureID);
    // Has to happen before the final pass, which draws the objects with their own materials again.
    global.bindStencilState = 1;

    // 9. The surface flags of the light buffer are the device's own.
    RenderLegacyFinalPass(*legacy);

    // 10. The combine reads the normals where deferred shading keeps them.
    if ((camera.GetDepthTextureMode() & Camera::kDepthTextureDepthNormals) != 0)
    {
        global.properties.SetTextureId(s_CameraGBufferTexture2, legacy->normals->GetTextureID(), kTexDim2D);
        output.depthNormalsTexture = CombineDepthNormals(context);
        // The camera's target is made active again after the combine, so that the projectors below
        // and the forward loop draw into the picture.
        ActivateCameraTarget(loop, 0);
    }

    // 11.
    device.SetCameraViewMatrix(context.worldToCamera);
    device.SetMirroredModelWinding(false);

    // Projectors of the opaque queues fall on the lit picture of the final
    // pass, as the forward loop draws them after its opaque objects; the
    // forward loop leaves them out then.
    DrawProjectorNodesInQueues(context.nodes, context.nodeCount, context.projectorNodeCount, 0, kOpaqueQueueLimit + 1,
                               global);
    context.opaqueProjectorsDrawn = true;
    QUARN_DELETE(legacy, kMemTempAlloc);
}

void InstallLegacyDeferredLighting()
{
    GetRenderLoopPassHooks().legacyDeferredLighting = RunLegacyDeferredLoop;
}

void UninstallLegacyDeferredLighting()
{
    // The hook goes first, so that no camera can start this loop and ask for the material while it
    // is being deleted.
    GetRenderLoopPassHooks().legacyDeferredLighting = nullptr;
    if (Material* material = PPtr<Material>::FromInstanceID(s_LegacyMaterial).Dereference())
        DeleteObject(material);
    // Forgetting the ID makes a later install start with a new material instead of looking up the
    // deleted one.
    s_LegacyMaterial = kInstanceIDNone;
}
