// Execution of a prepared forward list: shadows, camera events, the draw of
// the sorted items and the release of the loop record.

#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "Runtime/Camera/Culling/CameraRenderData.h"
#include "Runtime/Camera/Culling/RenderNodeDrawUtilities.h"
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/RenderLoops/BatchDrawer.h"
#include "Runtime/Camera/RenderLoops/PerObjectRenderState.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbeDrawState.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Lights/LightShaderSetup.h"
#include "Runtime/Lighting/Lights/PerObjectLights.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// A global, so the name is set up once and not for each shadowed draw.
FastPropertyName s_ShadowMapTexture("_ShadowMapTexture");

// One draw range's shadow keywords: set while a light's shadows apply, so
// that they are cleared before the next draw without shadows.
struct ShadowStateHolder
{
    ShaderPassContext& passContext;
    const ForwardShaderRenderLoop& loop;
    bool applied;
};

// Callers pass a record from FindShadowedLight, so the texture is present and
// SetLightShadowProperties does not return early. Setting applied is what lets a later
// DropLightShadowState undo the flags.
void ApplyLightShadowState(ShadowStateHolder& holder, const SharedLightData& light, const ShadowedLight& record)
{
    SetLightShadowProperties(holder.loop, light, record.shadowTexture, record.worldToShadow, holder.passContext);
    SetPassLightFlags(holder.passContext, light.m_Type, light.m_Shadows.m_Type, holder.loop.shadowProjection,
                      record.screenSpace != 0, (holder.loop.flags & kForwardLoopSoftShadows) != 0);
    holder.applied = true;
}

// Does nothing when no shadows are applied, so callers can use it before every unshadowed draw and
// again at the end of the range.
void DropLightShadowState(ShadowStateHolder& holder)
{
    if (!holder.applied)
        return;
    ClearPassLightFlags(holder.passContext);
    holder.applied = false;
}

// The list's record of a light with a shadow texture, or null.
const ShadowedLight* FindShadowedLight(const ForwardShaderRenderLoop& loop, const ActiveLight& light)
{
    // Lights are matched by address, not by value. The main light is decided here: without a
    // texture it gives null and the additional records are not searched.
    if (loop.mainLightShadows.light == &light)
        return loop.mainLightShadows.shadowTexture.textureID != 0 ? &loop.mainLightShadows : nullptr;
    for (const ShadowedLight& record : loop.additionalLightShadows)
    {
        if (record.light == &light)
            return record.shadowTexture.textureID != 0 ? &record : nullptr;
    }
    return nullptr;
}

// Items per draw range at least; one range covers a list of this system.
const uint32_t kMinItemsPerRange = 128;

// A pass drawn without lights: every light keyword off.
void SetupNoLights(ShaderPassContext& passContext)
{
    // SetupNoLights has to switch off each of these, since the context still holds what the
    // previous pass enabled.
    static const ShaderKeyword kLightKeywords[] = {kKeywordSpot,         kKeywordDirectional, kKeywordDirectionalCookie,
                                                   kKeywordPoint,        kKeywordPointCookie, kKeywordVertexLightOn};
    for (ShaderKeyword keyword : kLightKeywords)
        passContext.keywords.Disable(keyword);
}

// Switches the node's own keywords on in the context; returns the ones it
// did not have, for RestoreContextKeywords.
uint32_t EnableNodeKeywords(ShaderPassContext& passContext, uint32_t nodeKeywords)
{
    uint32_t added = 0;
    // Each step clears the lowest set bit. For a mask of binary 10100 the loop visits keywords 2
    // and 4; if 2 was already on, only 4 is enabled and the result is binary 10000.
    for (uint32_t bits = nodeKeywords; bits != 0; bits &= bits - 1)
    {
        const ShaderKeyword keyword = static_cast<ShaderKeyword>(std::countr_zero(bits));
        if (!passContext.keywords.IsEnabled(keyword))
        {
            passContext.keywords.Enable(keyword);
            added |= 1u << keyword;
        }
    }
    return added;
}

void RestoreContextKeywords(ShaderPassContext& passContext, uint32_t added)
{
    // Only the keywords the node added go off. Disabling the node's whole mask would also remove
    // those that the light or lightmap setup had enabled.
    for (uint32_t bits = added; bits != 0; bits &= bits - 1)
        passContext.keywords.Disable(static_cast<ShaderKeyword>(std::countr_zero(bits)));
}

bool DynamicBatchingEnabled()
{
    // Without build settings dynamic batching counts as enabled.
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings == nullptr || settings->enableDynamicBatching;
}

// Does nothing unless both a hook and a camera are present.
void FireEvent(ForwardShaderRenderLoop& loop, int event)
{
    RenderLoopPassHooks& hooks = GetRenderLoopPassHooks();
    if (hooks.cameraEvent != nullptr && loop.inputs.camera != nullptr)
        hooks.cameraEvent(*loop.inputs.camera, event);
}

void RenderShadowMaps(ForwardShaderRenderLoop& loop, const ActiveLight* mainLight, ForwardRenderLoopServices& services,
                      ShaderPassContext& passContext);

// Decides the shadow flags, has the maps rendered and then brings the camera's target and setup
// back. The flags are set before the check for services, so later steps see them even when no
// service exists to render a map; FindShadowedLight then decides per light by its texture.
void RenderForwardShadows(ForwardShaderRenderLoop& loop, const ActiveLight* mainLight, const ForwardLoopQuality& quality,
                          uint32_t cameraSetupFlags, ShaderPassContext& passContext)
{
    // Read later by ApplyLightShadowState, so it must be set before any item is drawn.
    if (quality.shadows >= 2 && quality.shadowDistance > 0.0f)
        loop.flags |= kForwardLoopSoftShadows;
    if (mainLight != nullptr || !loop.additionalLightShadows.empty())
        loop.flags |= kForwardLoopShadows;
    ForwardRenderLoopServices* services = GetForwardRenderLoopServices();
    if (services == nullptr)
        return;
    // The casters must not be drawn with light flags left over from earlier work in the global
    // context.
    ClearPassLightFlags(passContext);
    RenderShadowMaps(loop, mainLight, *services, passContext);
    // Shadow maps leave other targets and matrices behind.
    RenderLoopPassHooks& hooks = GetRenderLoopPassHooks();
    // The camera is set up again only when shadows were in play; otherwise the target is still the
    // one the caller bound. The target flag is added because the maps were drawn elsewhere.
    if ((loop.flags & kForwardLoopShadows) != 0 && hooks.setupCamera != nullptr && loop.inputs.camera != nullptr)
        hooks.setupCamera(*loop.inputs.camera, cameraSetupFlags | kCameraSetupTarget);
    // Rendering the maps can leave light flags in the global context, and every draw range starts
    // from a copy of it.
    if ((loop.flags & kForwardLoopShadows) != 0)
        ClearPassLightFlags(passContext);
}

void RenderShadowMaps(ForwardShaderRenderLoop& loop, const ActiveLight* mainLight, ForwardRenderLoopServices& services,
                      ShaderPassContext& passContext)
{
    // A record with neither a cached map nor caster culling has nothing to render and is passed
    // over. The same test holds for the additional lights below.
    if (mainLight != nullptr &&
        (loop.mainLightShadows.cachedShadowMap != nullptr || loop.mainLightShadows.casterCulling != nullptr))
        services.RenderShadowedLight(loop, loop.mainLightShadows, passContext);
    for (ShadowedLight& record : loop.additionalLightShadows)
    {
        if (record.cachedShadowMap != nullptr || record.casterCulling != nullptr)
            services.RenderShadowedLight(loop, record, passContext);
    }
}

// The shadow records live inside the loop record, so they are released first. The loop must not be
// touched after its Release().
void ReleaseForwardShadows(ForwardShaderRenderLoop& loop)
{
    ForwardRenderLoopServices* services = GetForwardRenderLoopServices();
    if (services != nullptr)
    {
        if (loop.mainLightShadows.light != nullptr)
            services->ReleaseShadowedLight(loop.mainLightShadows);
        for (ShadowedLight& record : loop.additionalLightShadows)
            services->ReleaseShadowedLight(record);
    }
    loop.Release();
}

// Splits the sorted list into ranges and draws them in order on the calling thread.
void IssueForwardDraw(ForwardShaderRenderLoop& loop, JobFence& sortFence, bool opaque)
{
    // The sort job may still be writing the items, so even their count must not be read before
    // this.
    SyncFence(sortFence);
    const uint32_t itemCount = static_cast<uint32_t>(loop.items.size());
    // The itemCount + 1 makes one range enough for any list: 300 items give a range size of 301
    // and a single range from 0 to 300, while 10 items give 128, cut to 10 by the min below.
    const uint32_t perRange = std::max(kMinItemsPerRange, itemCount + 1);
    uint32_t first = 0;
    // Even an empty list issues one (empty) range.
    do
    {
        ForwardDrawRange range;
        range.first = first;
        range.end = std::min(first + perRange, itemCount);
        // Only the last range draws the projectors left over. An empty list gives first = end = 0
        // and counts as last, so its projectors are still drawn.
        range.last = range.end == itemCount;
        // The queue bounds are half open: opaque covers 0 to 2500 and transparent 2501 to 4999, so
        // no queue belongs to both.
        range.startQueue = opaque ? 0 : 2501;
        range.queueLimit = opaque ? 2501 : 5000;
        ForwardDrawBody(range, loop);
        first = range.end;
    } while (first < itemCount);
}
}  // namespace

// Asks the services to prepare each shadowed light. The main light is returned only if its
// preparation succeeded; null means that the caller should go on without main light shadows.
const ActiveLight* PrepareShadowedLights(ForwardShaderRenderLoop& loop, const ActiveLight* mainLight)
{
    ForwardRenderLoopServices* services = GetForwardRenderLoopServices();
    bool mainReady = false;
    if (mainLight != nullptr)
    {
        // Set before the service is asked, so ReleaseForwardShadows hands the record back even if
        // the preparation fails.
        loop.mainLightShadows.light = mainLight;
        loop.mainLightShadows.receiverBoundsMin = loop.receiverBoundsMin;
        loop.mainLightShadows.receiverBoundsMax = loop.receiverBoundsMax;
        mainReady = services != nullptr && services->PrepareShadowedLight(loop, loop.mainLightShadows);
    }
    if (services != nullptr)
    {
        for (ShadowedLight& record : loop.additionalLightShadows)
            services->PrepareShadowedLight(loop, record);
    }
    return mainReady ? mainLight : nullptr;
}

// Runs the frame in a fixed order: shadow maps, camera state and clear, start event, draws, end
// event, release. It takes over the loop record, which the caller must not use afterwards.
void RunForwardExecution(ForwardShaderRenderLoop* loop, JobFence& sortFence, const ActiveLight* mainShadowLight,
                         bool afterDeferred, bool clearTarget, bool opaque, uint32_t cameraSetupFlags)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = *GetGlobalShaderPassContext();
    ForwardRenderLoopServices* services = GetForwardRenderLoopServices();

    // Comes before the clear and the view matrix, because shadow maps change the target and
    // matrices and the camera is set up again only at the end of this call.
    RenderForwardShadows(*loop, mainShadowLight, loop->quality, cameraSetupFlags, passContext);

    SetLightmapHDRDecodeValues(loop->inputs.lightmapDecode, loop->inputs.dynamicLightmapDecode, passContext);
    device.SetCameraViewMatrix(loop->inputs.worldToCamera);
    if (clearTarget && services != nullptr && loop->inputs.camera != nullptr)
        services->ClearCamera(*loop->inputs.camera);
    if (services != nullptr)
        services->ApplyAmbient();

    FireEvent(*loop, opaque ? kCameraEventForwardOpaqueStart : kCameraEventForwardTransparentStart);

    // The flag is cleared first, so a value from an earlier setting can't survive when one of the
    // three conditions below fails.
    loop->flags &= static_cast<uint8_t>(~kForwardLoopDynamicBatching);
    loop->flags |= kForwardLoopAlwaysSet;
    if (DynamicBatchingEnabled() && !afterDeferred && passContext.jobifiedRendering == 0)
        loop->flags |= kForwardLoopDynamicBatching;

    loop->mainShadowLight = mainShadowLight;
    // Starts from the binding for no texture, which stays in place when there are no services to
    // supply a spot cookie. Both bindings must be filled before the draw, which reads them for
    // every lit pass.
    GetTextureBindingInfo(loop->spotCookie, nullptr);
    if (services != nullptr)
        services->GetSpotCookie(loop->spotCookie);
    GetTextureBindingInfo(loop->attenuationTexture, GetBuiltinAttenuationTexture());

    IssueForwardDraw(*loop, sortFence, opaque);

    // Drawing may leave another view matrix on the device, so the end event gets the camera's
    // again.
    device.SetCameraViewMatrix(loop->inputs.worldToCamera);
    FireEvent(*loop, opaque ? kCameraEventForwardOpaqueEnd : kCameraEventForwardTransparentEnd);

    // Must stay last: it releases the loop that the lines above still read.
    ReleaseForwardShadows(*loop);
}

// Walks the sorted items and joins neighbours with equal state into one run of the batch drawer. A
// change of state flushes the run and applies the pass again; additive items bypass the runs and
// draw once per pixel light.
void ForwardDrawBody(const ForwardDrawRange& range, ForwardShaderRenderLoop& loop)
{
    GfxDevice& device = GetGfxDevice();
    // Each range draws with its own copy of the global pass context.
    ShaderPassContext passContext(kMemTempJobAlloc);
    passContext.CopyFrom(*GetGlobalShaderPassContext());

    // Light rectangles change the scissor during the draw, so the caller's setting is kept here
    // and restored after each local light and at the end.
    const bool scissorWasOn = device.IsScissorOn();
    const RectInt savedScissor = device.GetScissorBox();
    const ForwardRenderInputs& inputs = loop.inputs;
    ShadowStateHolder shadows{passContext, loop, false};

    BatchDrawer drawer(device);
    // The drawer and its trackers begin before the first item, since every item sets its values
    // through them.
    drawer.Start(inputs.nodes, (loop.flags & kForwardLoopDynamicBatching) != 0);
    SHTracker shTracker;
    shTracker.Begin(drawer);
    ProbeVolumeTracker probeVolumeTracker;
    probeVolumeTracker.Begin(drawer);
    LightmapSTTracker lightmapTracker;
    lightmapTracker.Begin(drawer);
    LODFadeTracker lodFadeTracker;
    lodFadeTracker.Begin(drawer);
    ReflectionProbeDrawState probeTracker;
    if (inputs.reflectionProbes != nullptr)
        probeTracker.Begin(drawer);
    ReflectionSample probeSample;

    ForwardItemState previous{};
    previous.lightmapWord = 0xFFFFFFFFu;
    bool previousWasAdditive = false;
    // While this is false the next item counts as changed, so the first item always sets up its
    // full state.
    bool havePreviousHash = false;
    uint32_t previousHash = 0;
    SphericalHarmonicsL2 zeroSH;
    zeroSH.SetZero();
    const Rectf viewport{inputs.viewportRect.x, inputs.viewportRect.y, inputs.viewportRect.z, inputs.viewportRect.w};

    // Projector nodes of this list's queues not yet drawn, in node order.
    std::vector<uint32_t> projectors;
    // Projector nodes follow the ordinary ones in the same array: with 1,000 nodes and two
    // projectors they have the indices 1000 and 1001. Their layer field is read as the render
    // queue.
    for (uint32_t p = 0; p < inputs.projectorNodeCount; ++p)
    {
        const uint32_t index = inputs.nodeCount + p;
        const int32_t queue = static_cast<int32_t>(inputs.nodes[index].layer);
        // Opaque projectors that were already drawn elsewhere must not be drawn a second time.
        if (inputs.opaqueProjectorsDrawn && queue <= kOpaqueQueueLimit)
            continue;
        if (queue >= range.startQueue && queue < range.queueLimit)
            projectors.push_back(index);
    }
    int32_t currentQueue = range.startQueue;
    auto drawProjectorsUpTo = [&](int32_t queue, bool inclusive) {
        for (auto it = projectors.begin(); it != projectors.end();)
        {
            const int32_t value = static_cast<int32_t>(inputs.nodes[*it].layer);
            if (inclusive ? value <= queue : value < queue)
            {
                DrawCustomRenderNode(inputs.nodes, static_cast<int>(*it), passContext);
                // The projector drew with the same pass context, so the next item can't rely on
                // the state set before it.
                havePreviousHash = false;
                it = projectors.erase(it);
            }
            else
            {
                ++it;
            }
        }
    };

    for (uint32_t itemIndex = range.first; itemIndex < range.end; ++itemIndex)
    {
        const RenderSortItem& item = loop.items[itemIndex];
        const RenderObjectEntry& entry = loop.entries[item.entryIndex];
        // Render queues matter only while projectors are waiting; the comparison is skipped once
        // the list is empty.
        if (!projectors.empty() && entry.renderQueue > currentQueue)
        {
            // The items gathered so far belong before the projectors, so they have to reach the
            // device first.
            drawer.Flush();
            drawProjectorsUpTo(entry.renderQueue, true);
            currentQueue = entry.renderQueue;
        }
        const RenderNode& node = inputs.nodes[entry.nodeIndex];
        const PerObjectLights* lights = loop.GetLightRecord(item.entryIndex);
        Tintwork::Pass& pass = *const_cast<Tintwork::Pass*>(item.pass);
        // One word packs the pass index and the light mode; the mask and shift must match those
        // used when the items were built.
        const int passIndex = static_cast<int>(item.passFlags & kSortPassIndexMask);
        const uint32_t lightMode = (item.passFlags & kSortLightModeMask) >> kSortLightModeShift;

        ForwardItemState state;
        BuildForwardItemState(state, node, entry);
        state.pass = item.pass;
        state.lights = lights;
        // Skipped before previous is updated, so such an item neither breaks the current run nor
        // becomes the state that the next one is compared with.
        if (state.material == nullptr || lights == nullptr)
            continue;
        // Shadows apply to a node only if the list has shadows, the renderer receives them and its
        // bounds reach the shadow range. The bit is part of the compared state, so shadowed and
        // unshadowed nodes don't share a run.
        if ((loop.flags & kForwardLoopShadows) != 0 && node.rendererData.GetReceiveShadows() &&
            inputs.shadowRange != nullptr && IsInShadowCastRegion(*inputs.shadowRange, node.rendererData.worldAABB))
            state.stateWord |= ForwardItemState::kReceivesShadows;

        const bool additive = lightMode == kSortLightModeForwardAdd;
        bool changed = false;
        // An additive item always starts afresh, and so does the item after one, because the
        // additive lights have overwritten the context. Otherwise the item state and the property
        // hash must both match for the node to join the run.
        if (additive || previousWasAdditive || ForwardItemStateDiffers(previous, state) || !havePreviousHash ||
            node.propertiesHash != previousHash)
        {
            // The waiting nodes were added under the old state and must be drawn before any of it
            // changes.
            drawer.Flush();
            previous = state;
            SetLODFadeKeyword(passContext, node.lodFade);
            device.SetWorldTransformSign((state.stateWord & ForwardItemState::kMirrored) != 0);
            changed = true;
        }
        else if (entry.shader != nullptr && entry.shader->IsBatchingDisabled(node.lodFade))
        {
            // The state is still valid, but this shader does not allow batching: the flush gives
            // the node a run of its own without applying the pass again.
            drawer.Flush();
        }
        previousWasAdditive = additive;
        havePreviousHash = true;
        previousHash = node.propertiesHash;

        // The trackers are set for every item, also within a run, since these values can differ
        // between nodes of equal state.
        lightmapTracker.Set(drawer, node);
        lodFadeTracker.Set(drawer, node.lodFade);
        // Ambient harmonics go into the base pass alone. The other modes get zero, so an additive
        // pass does not add the same ambient light again for each light.
        shTracker.Set(drawer, lightMode == kSortLightModeForwardBase ? lights->sh : zeroSH);
        probeVolumeTracker.Set(drawer, node.lightProbeProxyVolume);
        if (inputs.reflectionProbes != nullptr)
        {
            ReflectionProbeManager::GetNodeReflectionSample(*inputs.reflectionProbes, node, probeSample);
            probeTracker.Set(drawer, probeSample);
        }

        SharedMaterialData& material = *const_cast<SharedMaterialData*>(state.material);
        if (additive)
        {
            const ActiveLight* const* pixelLights = lights->GetPixelLights();
            for (int k = 0; k < lights->pixelLightCount; ++k)
            {
                const ActiveLight& light = *pixelLights[k];
                // Only the last pixel light is faded: with three lights, the first two use 1.0 and
                // the third lastPixelLightFade.
                const float fade = k == lights->pixelLightCount - 1 ? lights->lastPixelLightFade : 1.0f;
                SetupPixelLight(*light.lightData, passContext, light.cookieTexture, loop.spotCookie,
                                loop.attenuationTexture, fade);
                // A directional light has no screen rectangle to cut to; for the others drawing is
                // limited to the area the light covers.
                const bool local = light.lightType != kLightDirectional;
                if (local)
                    SetLightScissorRect(light.screenRect, light.hasPerEyeRects != 0, viewport, false, device);
                // Needs both sides: a node that receives shadows and a light that casts them. If
                // either is missing, the flags of the previous light are dropped.
                const ShadowedLight* shadowed =
                    (state.stateWord & ForwardItemState::kReceivesShadows) != 0 && light.castsShadows != 0
                        ? FindShadowedLight(loop, light)
                        : nullptr;
                if (shadowed != nullptr)
                    ApplyLightShadowState(shadows, *light.lightData, *shadowed);
                else
                    DropLightShadowState(shadows);
                const uint32_t added = EnableNodeKeywords(passContext, node.keywordMask);
                drawer.DrawNodeWithPass(passContext, material, entry.shader, pass, passIndex, nullptr,
                                        entry.nodeIndex, entry.subsetIndex, false);
                // The node's keywords go off before the next light is set up, so they don't pile
                // up in the context from light to light.
                RestoreContextKeywords(passContext, added);
                if (local)
                    RestoreScissorRect(scissorWasOn, savedScissor, device);
            }
            // The node has been drawn for all its lights, so it must not also be added to a run
            // below.
            continue;
        }
        // An unchanged item skips all setup and simply joins the run whose pass is already
        // current.
        if (changed)
        {
            switch (lightMode)
            {
                case kSortLightModeVertex:
                case kSortLightModeVertexLM:
                case kSortLightModeVertexLMRGBM:
                    device.SetModelMatrix(Matrix4x4f::identity);
                    SetupVertexLitLights(lights->vertexLightCount, lights->GetVertexLights(), passContext);
                    break;
                case kSortLightModeForwardBase:
                {
                    // The main light and the other base pass lights are set up before the shadow
                    // state, which builds on them and is looked up for the main light only.
                    SetupBasePassLights(*lights, passContext, loop.spotCookie, loop.attenuationTexture);
                    const ActiveLight* main = lights->mainLight;
                    const ShadowedLight* shadowed =
                        (state.stateWord & ForwardItemState::kReceivesShadows) != 0 && main != nullptr
                            ? FindShadowedLight(loop, *main)
                            : nullptr;
                    if (shadowed != nullptr)
                        ApplyLightShadowState(shadows, *main->lightData, *shadowed);
                    else
                        DropLightShadowState(shadows);
                    break;
                }
                default:
                    SetupNoLights(passContext);
                    break;
            }
            // Must come before ApplyPass, which picks the shader variant from the keywords enabled
            // at that moment.
            SetupLightmapKeywordsAndTextures(inputs.lightmaps, node.rendererData.lightmapIndex,
                                             node.rendererData.dynamicLightmapIndex, passContext,
                                             device.GetBuiltinParamValues());
            // Dynamic batching is never forbidden per pass here: the list's
            // flag alone decides. The node's own keywords choose the variant
            // with the material's and go again once it is current (items of
            // other keywords never join this one's run).
            const uint32_t added = EnableNodeKeywords(passContext, node.keywordMask);
            drawer.ApplyPass(passContext, material, entry.shader, pass, passIndex, false, nullptr);
            RestoreContextKeywords(passContext, added);
        }
        // Only collected here; the draw happens at a later flush.
        drawer.Add(entry.nodeIndex, entry.subsetIndex);
    }

    // Draws the last run, which no further change of state would push out.
    drawer.Flush();
    // These are the projectors whose queue no item reached. The limit itself is excluded, in line
    // with the half open queue range.
    if (range.last && !projectors.empty())
        drawProjectorsUpTo(range.queueLimit, false);
    DropLightShadowState(shadows);
    if (scissorWasOn)
        device.SetScissorBox(savedScissor);
    else
        device.TurnOffScissor();
}

// Publishes one light's shadow map, matrix, fade and filter offsets. These are device-wide values,
// so they hold until the next shadowed light overwrites them.
void SetLightShadowProperties(const ForwardShaderRenderLoop& loop, const SharedLightData& light,
                              const TextureBindingInfo& texture, const Matrix4x4f& worldToShadow,
                              ShaderPassContext& passContext)
{
    // Without a texture nothing is written and the values of the previous light remain, so callers
    // check for a texture first.
    if (texture.textureID == 0)
        return;
    BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    builtins.SetMatrixParam(kShaderMatQuarnWorldToShadow0, worldToShadow);
    TextureBindingDesc desc;
    desc.textureId = texture.textureID;
    desc.dimension = texture.dimension;
    desc.texelSize[0] = texture.texelSizeX;
    desc.texelSize[1] = texture.texelSizeY;
    desc.texelSize[2] = texture.width;
    desc.texelSize[3] = texture.height;
    desc.hdrDecode[0] = texture.hdrDecode.x;
    desc.hdrDecode[1] = texture.hdrDecode.y;
    desc.hdrDecode[2] = texture.hdrDecode.z;
    desc.hdrDecode[3] = texture.hdrDecode.w;
    passContext.properties.SetTextureBinding(s_ShadowMapTexture, &desc);
    if (light.m_Type == kLightPoint)
    {
        const Vector3f p = light.GetPosition();
        const float range = light.GetEffectiveRange();
        // Stores the reciprocal of the range, so the shader can multiply: a range of 20 gives
        // 0.05. A range of zero gives 0 instead of a division by zero.
        builtins.SetVectorParam(kShaderVecLightPositionRange, Vector4f(p.x, p.y, p.z, range > 0.0f ? 1.0f / range : 0.0f));
    }
    // The values used without a camera. The first is the light left in full shadow: a strength of
    // 0.8 gives 0.2. With a camera, the distance fade is computed over these.
    float fade[4] = {1.0f - light.m_Shadows.m_Strength, kInfinity, 0.0f, 1.0f};
    if (loop.inputs.camera != nullptr)
    {
        float centre[4];
        float distance = 0.0f;
        float radius = 0.0f;
        ComputeShadowFadeCenter(*loop.inputs.camera, centre, distance, radius);
        ComputeLightShadowFadeParams(*loop.inputs.camera, fade, light.m_Shadows.m_Strength, distance, radius);
    }
    const Vector4f shadowData(fade[0], fade[1], fade[2], fade[3]);
    builtins.SetVectorParam(kShaderVecLightShadowData, shadowData);
    builtins.SetVectorParam(kShaderVecQuarnLightmapFade, shadowData);
    // Half a texel in texture coordinates: a width of 1024 gives about 0.000488. The four offsets
    // are the corners around the sample point, and an unknown size of 0 puts them all on the point
    // itself.
    const float b = texture.width > 0.0f ? 0.5f / texture.width : 0.0f;
    const float c = texture.height > 0.0f ? 0.5f / texture.height : 0.0f;
    builtins.SetVectorParam(kShaderVecShadowOffsets0, Vector4f(-b, -c, 0.0f, 0.0f));
    builtins.SetVectorParam(kShaderVecShadowOffsets1, Vector4f(b, -c, 0.0f, 0.0f));
    builtins.SetVectorParam(kShaderVecShadowOffsets2, Vector4f(-b, c, 0.0f, 0.0f));
    builtins.SetVectorParam(kShaderVecShadowOffsets3, Vector4f(b, c, 0.0f, 0.0f));
}
