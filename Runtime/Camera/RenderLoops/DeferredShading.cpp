// The deferred shading loop: sort and classification jobs, the G-buffer,
// the depth steps and the order of the passes. The lights and the final
// pass are in DeferredLights.cpp.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Camera/RenderLoops/DeferredShading.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/CameraRenderData.h"
#include "Runtime/Camera/Culling/RenderNodeDrawUtilities.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/BatchDrawer.h"
#include "Runtime/Camera/RenderLoops/DeferredShadingInternal.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/Projector.h"
#include "Runtime/Camera/RenderLoops/IntroSort.h"
#include "Runtime/Camera/RenderLoops/PerObjectRenderState.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbeDrawState.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/LightList.h"
#include "Runtime/Lighting/Lights/LightShaderSetup.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Lights/PerObjectLightLists.h"
#include "Runtime/Lighting/Lights/PerObjectLights.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// The _Last names receive the same texture as their plain counterparts: depth in
// RunDeferredShadingLoop, depth-normals in CombineDepthNormals.
FastPropertyName s_CameraDepthTexture("_CameraDepthTexture");
FastPropertyName s_LastCameraDepthTexture("_LastCameraDepthTexture");
FastPropertyName s_CameraDepthNormalsTexture("_CameraDepthNormalsTexture");
FastPropertyName s_LastCameraDepthNormalsTexture("_LastCameraDepthNormalsTexture");
FastPropertyName s_GBufferNames[4] = {FastPropertyName("_CameraGBufferTexture0"),
                                      FastPropertyName("_CameraGBufferTexture1"),
                                      FastPropertyName("_CameraGBufferTexture2"),
                                      FastPropertyName("_CameraGBufferTexture3")};

// Texture slot of the depth copy and of the depth-normals combine.
enum : int
{
    kSlotDeferredDepth = 5,
    kSlotDepthNormals = 4,
};

// Colour formats of the pool requests.
enum : int
{
    kFormatARGB32 = 0,
    kFormatDepth = 1,
    kFormatARGB2101010 = 8,
};

// The materials are cached by instance ID, not by pointer. An ID that no longer resolves
// dereferences to null, and the getters below then make a new material and store its ID here.
// UninstallDeferredShading deletes the three through DropMaterial.
InstanceID s_DeferredMaterial = kInstanceIDNone;
InstanceID s_ReflectionsMaterial = kInstanceIDNone;
InstanceID s_CombineMaterial = kInstanceIDNone;

// The material of a graphics-settings shader, made once with the built-in
// hide flags and following the setting's shader.
Material* GetSettingsMaterial(int kind, int minimumPasses, InstanceID& cache)
{
    // Null comes back for missing settings, mode 0, an unset or unresolved shader, or too few
    // passes, and callers take null as "this step is off". These tests run on each call, before
    // the cache is looked at, so a setting switched off takes effect even while its material is
    // still cached.
    GraphicsSettings* settings = TryGetGraphicsSettings();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& record = settings->GetBuiltinShaderSettings(kind);
    if (record.m_Mode == 0 || record.m_Shader.instanceID == kInstanceIDNone)
        return nullptr;
    Shader* shader = PPtr<Shader>::FromInstanceID(record.m_Shader.instanceID).Dereference();
    if (shader == nullptr)
        return nullptr;
    const Tintwork::RuntimeShader* runtime = shader->GetRuntimeShader();
    const Tintwork::SubShader* active = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    // The pass count is checked up front because the callers draw passes by index. The deferred
    // shading shader must bring two and the reflections shader one, and only the active
    // sub-shader's passes are counted.
    if (active == nullptr || active->GetPassCount() < minimumPasses)
    {
        LogFormat(kLogModeError, shader->GetInstanceID(),
                  "This custom render path shader needs to have at least %i passes.", minimumPasses);
        return nullptr;
    }
    Material* material = PPtr<Material>::FromInstanceID(cache).Dereference();
    if (material == nullptr)
    {
        material = Material::NewFromShader(shader, kBuiltinShaderMaterialHideFlags);
        cache = material != nullptr ? material->GetInstanceID() : kInstanceIDNone;
    }
    else if (material->GetShader() != shader)
    {
        // A changed setting reuses the cached material with the new shader, so its instance ID
        // stays valid in the cache.
        material->SetShader(shader);
    }
    return material;
}

// Unlike GetSettingsMaterial, this returns a cached material at once and never compares its shader
// again, which suits a shader looked up by a fixed name. The name lookup runs only while the cache
// holds no live material.
Material* GetNamedMaterial(const char* shaderName, InstanceID& cache)
{
    if (Material* material = PPtr<Material>::FromInstanceID(cache).Dereference())
        return material;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->LookupShaderByName(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::NewFromShader(shader, kBuiltinShaderMaterialHideFlags);
    cache = material != nullptr ? material->GetInstanceID() : kInstanceIDNone;
    return material;
}

// The cache is cleared even when the ID no longer resolves, so a later install starts from
// kInstanceIDNone and makes a new material.
void DropMaterial(InstanceID& cache)
{
    if (Material* material = PPtr<Material>::FromInstanceID(cache).Dereference())
        DeleteObject(material);
    cache = kInstanceIDNone;
}

// Missing build settings count as batching enabled. Jobified rendering overrides the setting and
// turns batching off; a missing global context counts as not jobified.
bool DynamicBatchingAllowed()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    const bool enabled = settings == nullptr || settings->enableDynamicBatching;
    const ShaderPassContext* global = GetGlobalShaderPassContext();
    return enabled && (global == nullptr || global->jobifiedRendering == 0);
}

// The record is heap-allocated by the loop and deleted by Run, so the scheduler must not touch it
// after ScheduleJob. The objects pointer aims into loop->objects, which therefore must not be
// resized or freed until the job has finished.
struct SortJobRecord
{
    RenderObjectEntry* objects;
    size_t count;
    bool depthBucket;
    const RenderNode* nodes;

    static void Run(void* userData)
    {
        SortJobRecord* record = static_cast<SortJobRecord*>(userData);
        SortDeferredObjects(record->objects, record->count, record->nodes, record->depthBucket);
        QUARN_DELETE(record, kMemTempJobAlloc);
    }
};

// In contrast to SortJobRecord, Run does not delete this record: it lives on the stack of
// RunDeferredShadingLoop. That function may not return before the classification fence is done.
// The results go into loop.classification and the caller's forward list, so neither may be read or
// changed earlier.
struct ClassifyJobRecord
{
    DeferredRenderLoop* loop;
    DeferredClassifyInputs inputs;

    static void Run(void* userData)
    {
        ClassifyJobRecord* record = static_cast<ClassifyJobRecord*>(userData);
        DeferredRenderLoop& loop = *record->loop;
        ClassifyDeferredObjects(loop.objects.data(), loop.objects.size(), record->inputs, loop.classification,
                                *loop.forwardList);
    }
};

void FireCameraEvent(Camera& camera, int32_t event)
{
    RenderLoopPassHooks& hooks = GetRenderLoopPassHooks();
    if (hooks.cameraEvent != nullptr)
        hooks.cameraEvent(camera, event);
}

void ClearCameraTarget(Camera& camera)
{
    if (ForwardRenderLoopServices* services = GetForwardRenderLoopServices())
        services->ClearCamera(camera);
}

// A null texture leaves whatever the property held before, it does not unbind it.
void SetGlobalTexture(ShaderPassContext& global, FastPropertyName name, RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    global.properties.SetTextureId(name, texture->GetTextureID(), kTexDim2D);
}

// The draw key of one G-buffer draw.
struct GBufferDrawKey
{
    // Two consecutive draws may share a batch only when all these fields match. The key has to
    // cover the state set in the key-change block of DeferredGBufferJob: the material pass, the
    // lightmap pair, the transform sign, the fade keyword and the stencil reference. State added
    // there without a field here would leak from one object to the next.
    const SharedMaterialData* material;
    const Shader* shader;
    const Tintwork::Pass* pass;
    uint32_t subShaderWord;
    uint32_t lightmapWord;
    uint32_t stencil;
    uint32_t propertiesHash;

    bool operator!=(const GBufferDrawKey& o) const
    {
        return material != o.material || shader != o.shader || pass != o.pass || subShaderWord != o.subShaderWord ||
               lightmapWord != o.lightmapWord || stencil != o.stencil || propertiesHash != o.propertiesHash;
    }
};
}  // namespace

// ---------------------------------------------------------------------------
// Stencil codes

void BuildLightLayerStencilTable(LightLayerStencilTable& table, uint32_t mask)
{
    // Gives the first four layers of the mask a layer stencil bit, from bit 3 downwards. With
    // layers 2, 5, 9, 10 and 11 in the mask, layers 2, 5, 9 and 10 get bits 3, 2, 1 and 0, layer
    // 11 keeps -1, and count ends at 5.
    table.layerMask = mask;
    table.count = 0;
    // -1 marks a layer without a stencil bit. Both readers of the table test for it before
    // shifting.
    for (int8_t& bit : table.bits)
        bit = -1;
    for (int layer = 0; layer < 32; ++layer)
    {
        if ((mask & (1u << layer)) == 0)
            continue;
        if (table.count < 4)
            table.bits[layer] = static_cast<int8_t>(3 - table.count);
        // The count covers the layers beyond the fourth as well, so it can exceed the number of
        // bits handed out.
        ++table.count;
    }
}

// Collects the layers that at least one light leaves out, by AND-ing the culling masks and
// inverting the result. Masks 0xFFFFFFFF and 0xFFFFFFDF give 0xFFFFFFDF, inverted 0x20, so layer 5
// needs a stencil bit. A null argument selects the global light list; with no lights the result is
// 0.
uint32_t GetLightExcludedLayers(const ActiveLights* lights)
{
    uint32_t all = 0xFFFFFFFFu;
    bool any = false;
    if (lights != nullptr)
    {
        for (const ActiveLight& light : lights->lights)
        {
            // A light that reaches no layer is left out. Its zero mask would otherwise mark all 32
            // layers as excluded and use up the four bits.
            if (light.cullingMask == 0)
                continue;
            all &= light.cullingMask;
            any = true;
        }
    }
    else if (LightList* list = GetLightList())
    {
        for (LightListNode* node = list->First(); node != list->End(); node = node->next)
        {
            const SharedLightData* data = node->owner != nullptr ? node->owner->GetSharedLightData() : nullptr;
            if (data == nullptr || data->m_CullingMask == 0)
                continue;
            all &= data->m_CullingMask;
            any = true;
        }
    }
    return any ? ~all : 0u;
}

// Translates the layers a light does not reach into the bits ComputeDeferredStencilCode writes for
// objects on them. If layer 5 owns bit 2 and the light leaves out only layer 5, the mask is 4, and
// pixels of layer 5 carry that same 4 in their code. Excluded layers without a bit add nothing.
uint32_t LightStencilMaskFromCullingMask(uint32_t cullingMask, const LightLayerStencilTable& table)
{
    if (cullingMask == 0xFFFFFFFFu)
        return 0;
    uint32_t mask = 0;
    for (int layer = 0; layer < 32; ++layer)
    {
        if ((cullingMask & (1u << layer)) == 0 && table.bits[layer] >= 0)
            mask |= 1u << table.bits[layer];
    }
    return mask;
}

// Builds the stencil value of one object from its lighting state and layer. The covered flag is
// part of every code. The two conditions are stored inverted: a bit is added when the object is
// not lightmapped or probe lit, and another when it lies outside the shadow distance.
uint32_t ComputeDeferredStencilCode(bool lightmappedOrProbeLit, bool withinShadowDistance, uint32_t layer,
                                    const LightLayerStencilTable& table)
{
    uint32_t code = kDeferredStencilCovered;
    if (!lightmappedOrProbeLit)
        code |= kDeferredStencilNotLightmapped;
    if (!withinShadowDistance)
        code |= kDeferredStencilBeyondShadows;
    // The range test comes first because the table has entries for layers 0 to 31 only.
    if (layer < 32 && table.bits[layer] >= 0)
        code |= 1u << table.bits[layer];
    return code;
}

GfxStencilStateDesc MakeGBufferStencilDesc()
{
    // A fragment that passes the depth test replaces the stencil value with the reference, limited
    // to the write mask; a hidden one leaves it alone. Front and back faces are set alike, so
    // winding makes no difference. The reference is not part of this description:
    // DeferredGBufferJob supplies it when it binds the state, which lets one state object serve
    // all objects.
    GfxStencilStateDesc desc{};
    desc.stencilEnable = 1;
    desc.readMask = 255;
    desc.writeMask = kDeferredStencilWriteMask;
    desc.stencilFuncFront = desc.stencilFuncBack = kDeferredCompareAlways;
    desc.stencilPassOpFront = desc.stencilPassOpBack = kDeferredStencilReplace;
    desc.stencilFailOpFront = desc.stencilFailOpBack = kDeferredStencilKeep;
    desc.stencilZFailOpFront = desc.stencilZFailOpBack = kDeferredStencilKeep;
    return desc;
}

// ---------------------------------------------------------------------------
// Sort and classification

bool CompareDeferredObjects(const RenderObjectEntry& a, const RenderObjectEntry& b, const RenderNode* nodes,
                            bool depthBucket)
{
    // The keys run from the strictest to the weakest: layering and queue fix the drawing order,
    // while the later ones bring objects with equal state next to each other so that
    // DeferredGBufferJob changes state less often. The result must stay a strict ordering, with
    // equal entries comparing false both ways, because the sort relies on it.
    const RendererData& na = nodes[a.nodeIndex].rendererData;
    const RendererData& nb = nodes[b.nodeIndex].rendererData;
    if (na.layeringKey != nb.layeringKey)
        return na.layeringKey < nb.layeringKey;
    if (a.renderQueue != b.renderQueue)
        return a.renderQueue < b.renderQueue;
    if (depthBucket)
    {
        uint32_t ba;
        uint32_t bb;
        std::memcpy(&ba, &a.distanceKey, sizeof(ba));
        std::memcpy(&bb, &b.distanceKey, sizeof(bb));
        // The top byte of an IEEE float holds the sign and seven of the eight exponent bits, so
        // one bucket spans a factor of four: 2.0 (0x40000000) and 7.9 share byte 0x40, while 8.0
        // (0x41000000) starts 0x41. Objects of similar distance thus remain free to be grouped by
        // state. For negative keys the byte grows with magnitude, the same direction as the final
        // comparison below.
        if ((ba >> 24) != (bb >> 24))
            return (ba >> 24) < (bb >> 24);
    }
    // Both lightmap indices are compared as one number, with the dynamic index in the upper 16
    // bits and therefore decisive. DeferredGBufferJob packs its lightmapWord the same way, so
    // neighbours in this order also match in the draw key.
    const uint32_t la = static_cast<uint32_t>(na.lightmapIndex) | (static_cast<uint32_t>(na.dynamicLightmapIndex) << 16);
    const uint32_t lb = static_cast<uint32_t>(nb.lightmapIndex) | (static_cast<uint32_t>(nb.dynamicLightmapIndex) << 16);
    if (la != lb)
        return la < lb;
    const int32_t sa = static_cast<int32_t>(nodes[a.nodeIndex].staticBatchMeshID);
    const int32_t sb = static_cast<int32_t>(nodes[b.nodeIndex].staticBatchMeshID);
    if (sa != sb)
        return sa > sb;
    if (a.materialInstanceID != b.materialInstanceID)
        return a.materialInstanceID < b.materialInstanceID;
    if (a.meshSubsetKey != b.meshSubsetKey)
        return a.meshSubsetKey > b.meshSubsetKey;
    return a.distanceKey > b.distanceKey;
}

// The comparator carries the node array because several sort keys live on the render node, not on
// the entry. Those nodes must stay unchanged while the sort runs.
void SortDeferredObjects(RenderObjectEntry* objects, size_t count, const RenderNode* nodes, bool depthBucket)
{
    struct Less
    {
        const RenderNode* nodes;
        bool depthBucket;
        bool operator()(const RenderObjectEntry& a, const RenderObjectEntry& b) const
        {
            return CompareDeferredObjects(a, b, nodes, depthBucket);
        }
    };
    introsort::Sort(objects, count, Less{nodes, depthBucket});
}

// A sub-shader already chosen on the entry wins over the shader's own choice for the deferred
// path. A negative result means there is nothing to draw deferred. Classification and the G-buffer
// job both call this, so they agree on which objects go forward.
int GetDeferredSubShaderIndex(const RenderObjectEntry& entry)
{
    if (entry.subShaderIndex != kNoSubShaderChosen)
        return entry.subShaderIndex;
    const Tintwork::RuntimeShader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return -1;
    return runtime->pathSubShaders[kRenderPathDeferred];
}

// The bounds start inside out, so the first box that grows them replaces both ends. Bounds still
// infinite afterwards mean that no shadow receiver was found.
DeferredClassification::DeferredClassification()
    : flags(kMemTempJobAlloc),
      receiverMin(INFINITY, INFINITY, INFINITY),
      receiverMax(-INFINITY, -INFINITY, -INFINITY),
      forwardReceivers(false)
{
}

// A lightmap index below the kLightmapIndexNotLightmapped limit settles it; the probe test matters
// only for objects without a lightmap.
bool IsDeferredNodeLightmappedOrProbeLit(const RenderNode& node, bool probesHaveTetrahedra, bool probesPresent)
{
    if (node.rendererData.lightmapIndex < kLightmapIndexNotLightmapped)
        return true;
    return ObjectUsesLightProbes(node, probesHaveTetrahedra, probesPresent);
}

// Expects the objects in their final order: flags[i] belongs to objects[i], and DeferredGBufferJob
// looks flags up by the same index. The forward list is appended to, not cleared, and takes over
// the sorted order. The receiver bounds are grown from their present values, so a fresh
// DeferredClassification is needed for each camera.
void ClassifyDeferredObjects(const RenderObjectEntry* objects, size_t count, const DeferredClassifyInputs& inputs,
                             DeferredClassification& out, RenderObjectList& forwardList)
{
    out.flags.resize_initialized(count, 0);
    out.forwardReceivers = false;
    const Matrix4x4f& view = inputs.worldToCamera;
    // The absolute values of the view matrix's depth row. Their dot product with a box's extents
    // gives half the box's depth along the view axis, whichever way the camera is turned.
    const Vector3f v(std::fabs(view.Get(2, 0)), std::fabs(view.Get(2, 1)), std::fabs(view.Get(2, 2)));
    auto grow = [&out](const AABB& box) {
        const Vector3f lo = box.m_Center - box.m_Extent;
        const Vector3f hi = box.m_Center + box.m_Extent;
        out.receiverMin = Vector3f(std::min(out.receiverMin.x, lo.x), std::min(out.receiverMin.y, lo.y),
                                   std::min(out.receiverMin.z, lo.z));
        out.receiverMax = Vector3f(std::max(out.receiverMax.x, hi.x), std::max(out.receiverMax.y, hi.y),
                                   std::max(out.receiverMax.z, hi.z));
    };
    for (size_t i = 0; i < count; ++i)
    {
        const RenderObjectEntry& entry = objects[i];
        const RenderNode& node = inputs.nodes[entry.nodeIndex];
        const int subShader = GetDeferredSubShaderIndex(entry);

        const AABB& box = node.rendererData.worldAABB;
        const float reach = v.x * box.m_Extent.x + v.y * box.m_Extent.y + v.z * box.m_Extent.z;
        const float d = inputs.shadowDistance;
        // An object is beyond the shadows only when even the nearest end of its box is. With a
        // shadow distance of 50, a depth of 55 and a reach of 10, the near end is at 45 and the
        // object still counts as within; at depth 65 the near end is 55 and it is beyond.
        const bool beyond = entry.viewDepthKey > d && entry.viewDepthKey - reach > d;
        const bool receives = node.rendererData.GetReceiveShadows();
        bool grew = false;
        if (!beyond)
        {
            out.flags[i] |= kDeferredWithinShadowDistance;
            if (receives)
            {
                // Receivers within the distance enlarge the bounds whether they are drawn deferred
                // or forward; forwardReceivers records separately that a forward one was among
                // them.
                grow(box);
                grew = true;
            }
        }
        if (subShader < 0)
        {
            if (grew)
                out.forwardReceivers = true;
            // No kDeferredDrawnForward flag is needed here, since DeferredGBufferJob finds the
            // same negative sub-shader and skips the object by itself.
            forwardList.push_back(entry);
            continue;
        }
        // With a mixed main light, lightmapped and probe-lit objects go forward although their
        // shader has a deferred sub-shader.
        if (inputs.mainLightMixed &&
            IsDeferredNodeLightmappedOrProbeLit(node, inputs.probesHaveTetrahedra, inputs.probesPresent))
        {
            if (!beyond && receives)
            {
                grow(box);
                out.forwardReceivers = true;
            }
            forwardList.push_back(entry);
            // Without this flag the object would be drawn twice, once into the G-buffer and once
            // by the forward loop, because its deferred sub-shader is valid.
            out.flags[i] |= kDeferredDrawnForward;
        }
    }
}

// ---------------------------------------------------------------------------
// Materials

Material* GetDeferredShadingMaterial()
{
    return GetSettingsMaterial(kBuiltinShaderDeferredShading, 2, s_DeferredMaterial);
}

Material* GetDeferredReflectionsMaterial()
{
    return GetSettingsMaterial(kBuiltinShaderDeferredReflections, 1, s_ReflectionsMaterial);
}

// Four simultaneous colour targets are the minimum because the G-buffer binds four, in HDR and
// without it.
bool DeviceCanRunDeferredShading()
{
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    return caps.maxMRTs >= 4 && caps.hasDepthTextures && caps.hasRenderTextures;
}

// ---------------------------------------------------------------------------
// The loop record

DeferredRenderLoop::DeferredRenderLoop()
    : context(nullptr),
      objects(kMemTempJobAlloc),
      forwardList(nullptr),
      reflectionsEnabled(false),
      dynamicBatching(true),
      hdr(false),
      cameraTarget(nullptr),
      lightmapDecode(1.0f, 1.0f, 0.0f, 0.0f),
      dynamicLightmapDecode(1.0f, 1.0f, 0.0f, 0.0f)
{
    for (RenderTexture*& target : gbuffer)
        target = nullptr;
    // An empty mask sets the bit of every layer to -1, so stencil codes carry no layer bits until
    // the loop builds the real table.
    BuildLightLayerStencilTable(lightLayerStencil, 0);
    ambientSH.SetZero();
}

// A camera without a render texture draws to the screen, so the device's screen surfaces stand in.
// CameraDepthSurface makes the same choice, which keeps colour and depth from the same target.
GfxRenderSurface* DeferredRenderLoop::CameraColorSurface() const
{
    return cameraTarget != nullptr ? cameraTarget->GetColorSurface() : GetGfxDevice().GetScreenColorSurface();
}

GfxRenderSurface* DeferredRenderLoop::CameraDepthSurface() const
{
    return cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : GetGfxDevice().GetScreenDepthSurface();
}

// Rounded to the nearest integer, so a viewport width stored as 1919.9999 gives 1920 and not 1919.
// The context must be set before this or Height is called.
int DeferredRenderLoop::Width() const
{
    return static_cast<int>(std::lround(context->viewportRect[2]));
}

int DeferredRenderLoop::Height() const
{
    return static_cast<int>(std::lround(context->viewportRect[3]));
}

// Binds the camera's colour and depth as the single target. Steps that draw into pool textures
// leave those bound, so the loop calls this to get back to the camera.
void ActivateCameraTarget(DeferredRenderLoop& loop, uint32_t flags)
{
    GfxRenderSurface* color = loop.CameraColorSurface();
    RenderTexture* owner = loop.cameraTarget;
    RenderTexture::SetActiveTargets(1, &color, loop.CameraDepthSurface(), &owner, 0, -1, 0, flags);
}

// ---------------------------------------------------------------------------
// G-buffer

DeferredRenderLoopScratch::~DeferredRenderLoopScratch()
{
    ReleaseReferences();
}

// Clearing the pointer makes a second call harmless, so an explicit release followed by the
// destructor gives back one reference, not two.
void DeferredRenderLoopScratch::ReleaseReferences()
{
    if (context != nullptr)
        context->Release();
    context = nullptr;
}

// The added one keeps the number of ranges from exceeding the number of jobs. 1000 objects over 4
// jobs give 251 per range and four ranges, the last with 247. 300 objects over 4 jobs would give
// 76, so the floor of 128 applies and three ranges suffice. Zero jobs are treated as one.
uint32_t DeferredGBufferRangeSize(uint32_t objectCount, uint32_t jobCount)
{
    return std::max<uint32_t>(128u, objectCount / std::max<uint32_t>(jobCount, 1u) + 1u);
}

// Draws the objects from first to end of one range. The loop record is shared between ranges and
// read as const here, while keyword changes go to the range's own copy of the pass context. Since
// no draw state carries over from another range, each one starts its trackers and draw key afresh.
void DeferredGBufferJob(GfxDeviceAsyncCommand::ArgScratch* record, const GfxDeviceAsyncCommand::Arg* shared)
{
    DeferredRenderLoopScratch& range = *static_cast<DeferredRenderLoopScratch*>(record);
    const DeferredRenderLoop& loop = *static_cast<const DeferredRenderLoop*>(shared);
    GfxDevice& device = *range.device;
    RenderLoopContext& context = *range.context;
    ShaderPassContext& passContext = range.passContext;
    SetLightmapHDRDecodeValues(loop.lightmapDecode, loop.dynamicLightmapDecode, passContext);
    const DeviceStencilState* stencil = range.gbufferStencil;
    const uint32_t first = range.first;
    const uint32_t end = range.end;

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

    // Reflections: black cubes when the reflections pass adds them later,
    // else each node's probes.
    ReflectionProbeDrawState probeTracker;
    // The two reflection sources exclude each other. With the reflections pass on, one black
    // sample is set before the loop and no node probes are looked up; otherwise they are sampled
    // per node, provided the context has probes.
    const bool nodeProbes = !loop.reflectionsEnabled && context.hasReflectionProbes;
    if (loop.reflectionsEnabled)
    {
        ReflectionSample black;
        Texture* cube = GetBuiltinBlackCubeTexture();
        const GfxTextureId id = cube != nullptr ? cube->GetTextureID() : GfxTextureId();
        for (ReflectionProbeSlot& slot : black.slots)
        {
            slot.texture = id;
            slot.hdr = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
        }
        black.blendWeight = 1.0f;
        ReflectionProbeDrawState blackState;
        blackState.Set(drawer, black);
    }
    if (nodeProbes)
        probeTracker.Begin(drawer);
    ReflectionSample probeSample;
    SphericalHarmonicsL2 zeroSH;
    zeroSH.SetZero();

    GBufferDrawKey previous{};
    bool havePrevious = false;
    const LightProbeContext& probes = loop.probes;
    for (uint32_t i = first; i < end; ++i)
    {
        const RenderObjectEntry& entry = loop.objects[i];
        const int subShaderIndex = GetDeferredSubShaderIndex(entry);
        // Leaves out what ClassifyDeferredObjects put on the forward list: objects without a
        // deferred sub-shader, and those flagged because of a mixed main light.
        if (subShaderIndex < 0 || (loop.classification.flags[i] & kDeferredDrawnForward) != 0)
            continue;
        const RenderNode& node = context.nodes[entry.nodeIndex];
        // The slot is checked against the node's material count, because the entry only stores an
        // index into that array.
        if (node.materials == nullptr || entry.materialSlot >= node.materialCount)
            continue;
        const SharedMaterialData* material = node.materials[entry.materialSlot].sharedData;
        Tintwork::RuntimeShader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
        if (material == nullptr || runtime == nullptr || subShaderIndex >= runtime->GetSubShaderCount())
            continue;
        const Tintwork::SubShader& subShader = *runtime->GetSubShader(subShaderIndex);

        // Packs the sub-shader index into 15 bits, with the transform flag at bit 15, "is fading"
        // at bit 16 and "fades with a negative value" at bit 17. Sub-shader 2 with the transform
        // flag and a fade of -0.5 gives 0x38002. The fade amount itself stays out of the key and
        // goes through lodFadeTracker, so differing amounts of one sign keep the same key.
        uint32_t word = static_cast<uint32_t>(subShaderIndex) & 0x7FFFu;
        if ((node.rendererData.transformType & 4u) != 0)
            word |= 1u << 15;
        if (node.lodFade != 0.0f)
            word |= 1u << 16;
        if (node.lodFade < 0.0f)
            word |= 1u << 17;
        const uint32_t lightmapWord = static_cast<uint32_t>(node.rendererData.lightmapIndex) |
                                      (static_cast<uint32_t>(node.rendererData.dynamicLightmapIndex) << 16);
        const bool probeLit = ObjectUsesLightProbes(node, probes.HasTetrahedra(), probes.HasProbes());
        const bool lightmappedOrProbeLit = node.rendererData.lightmapIndex < kLightmapIndexNotLightmapped || probeLit;

        // These per-node values are not part of GBufferDrawKey. They are passed to the trackers
        // before the node is added to the drawer, so they are in place when its draw is queued.
        lightmapTracker.Set(drawer, node);
        lodFadeTracker.Set(drawer, node.lodFade);
        shTracker.Set(drawer, probeLit ? zeroSH : loop.ambientSH);
        probeVolumeTracker.Set(drawer, node.lightProbeProxyVolume);
        if (nodeProbes)
        {
            ReflectionProbeManager::GetNodeReflectionSample(context.reflectionProbes, node, probeSample);
            probeTracker.Set(drawer, probeSample);
        }

        const uint32_t code = ComputeDeferredStencilCode(
            lightmappedOrProbeLit, (loop.classification.flags[i] & kDeferredWithinShadowDistance) != 0, node.layer,
            loop.lightLayerStencil);

        for (int p = 0; p < subShader.GetPassCount(); ++p)
        {
            Tintwork::Pass& pass = *subShader.GetPass(p);
            // A sub-shader may hold passes for other light modes; only its deferred ones write the
            // G-buffer. An object with two such passes is added twice, and the pass pointer in the
            // key forces a state change between them.
            if (pass.lightMode != kLightModeDeferred)
                continue;
            GBufferDrawKey key{material, entry.shader, &pass, word, lightmapWord, code, node.propertiesHash};
            // havePrevious forces the first draw to set its state, since a zeroed key does not
            // describe anything that has been bound.
            if (!havePrevious || key != previous)
            {
                // Nodes already queued must be drawn with the state they were added under, so the
                // flush has to come before the keyword, sign, lightmap, pass and stencil changes.
                drawer.Flush();
                SetLODFadeKeyword(passContext, node.lodFade);
                device.SetWorldTransformSign((word & (1u << 15)) != 0);
                SetupLightmapKeywordsAndTextures(loop.lightmaps, node.rendererData.lightmapIndex,
                                                 node.rendererData.dynamicLightmapIndex, passContext,
                                                 device.GetBuiltinParamValues());
                drawer.ApplyPass(passContext, *material, entry.shader, pass, p, false, nullptr);
                // The stencil is bound after ApplyPass so that the G-buffer's own state is the one
                // in force for the draws. The object's code is merged with the reference bits the
                // device adds.
                device.BindStencilState(stencil, static_cast<int>(code) | device.GetExtraStencilRefBits());
                previous = key;
                havePrevious = true;
            }
            else if (entry.shader->IsBatchingDisabled(node.lodFade))
            {
                // The state is unchanged, but this shader does not allow batching at this fade.
                // Flushing before the add keeps the node out of the batch of the one before it.
                drawer.Flush();
            }
            drawer.Add(entry.nodeIndex, entry.subsetIndex);
        }
    }
    // Draws the last batch, which no later key change would flush.
    drawer.Flush();
}

bool RenderDeferredGBuffer(DeferredRenderLoop& loop, JobFence& classification, bool mainLightMixed)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *loop.context->camera;
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    device.SetMirroredModelWinding(false);

    // 2. The targets.
    const int width = loop.Width();
    const int height = loop.Height();
    const bool wide = caps.supportsRenderTextureFormat[kFormatARGB2101010];
    // The last two targets use the 10-bit colour format where the device supports it and fall back
    // to eight bits per channel elsewhere. The first two are always 8-bit and differ only in their
    // read-write mode.
    const int formats[4] = {kFormatARGB32, kFormatARGB32, wide ? kFormatARGB2101010 : kFormatARGB32,
                            wide ? kFormatARGB2101010 : kFormatARGB32};
    const int modes[4] = {caps.hasLinearGBufferTargets ? kTempBufferReadWriteLinear : kTempBufferReadWriteDefault,
                          caps.hasLinearGBufferTargets ? kTempBufferReadWriteLinear : kTempBufferReadWriteDefault,
                          kTempBufferReadWriteLinear, kTempBufferReadWriteLinear};
    // In HDR the fourth target is the camera's own, so three temporaries are enough.
    const int temporaries = loop.hdr ? 3 : 4;
    for (int i = 0; i < temporaries; ++i)
    {
        RenderTexture* texture =
            pool != nullptr ? pool->GetTempBuffer(width, height, 0, formats[i], 0, modes[i], 0, 1) : nullptr;
        if (texture == nullptr)
        {
            // The targets taken go back when the camera's slots are released.
            LogFormat(kLogModeError, camera.GetInstanceID(), "Deferred shading: the G-buffer targets cannot be made; the camera renders forward");
            // The classification job may still be running and writes to the loop, the forward list
            // and the caller's stack record. It has to finish before the caller refills the list
            // and drops the loop.
            SyncFence(classification);
            return false;
        }
        texture->SetFilterMode(kTextureFilterPoint);
        texture->SetName("Deferred GBuffer");
        loop.gbuffer[i] = texture;
        // Filing the texture in the camera's slot is what gets it returned to the pool later; this
        // also holds for targets taken before a failure further on in this loop.
        loop.context->owner->SetTexture(kRenderLoopGBuffer0 + i, texture);
    }
    if (loop.hdr)
        loop.gbuffer[3] = loop.cameraTarget;

    // 3. In HDR the camera's own target is cleared as the camera clears.
    if (loop.hdr)
    {
        ActivateCameraTarget(loop, 1);
        ClearCameraTarget(camera);
    }

    // 4. The temporaries with the camera's depth, cleared.
    const bool keepDepth = camera.GetClearFlags() == Camera::kClearNothing;
    // A camera that clears nothing keeps its depth and stencil: the clear call below then covers
    // colour alone, and the flags leave out their last bit to match.
    uint32_t flags = (loop.hdr ? 1u : 0u) | 4u | (keepDepth ? 0u : 8u);
    GfxRenderSurface* colors[4];
    RenderTexture* owners[4];
    for (int i = 0; i < 4; ++i)
    {
        owners[i] = loop.gbuffer[i];
        colors[i] = i < temporaries ? loop.gbuffer[i]->GetColorSurface() : loop.CameraColorSurface();
    }
    // In HDR only the three temporaries are bound for the clear. The camera's target was just
    // cleared with the camera's own settings, and clearing it here would overwrite that with
    // black. The fourth target joins afterwards.
    RenderTexture::SetActiveTargets(temporaries, colors, loop.CameraDepthSurface(), owners, 0, -1, 0, flags);
    device.ClearTarget(keepDepth ? kGfxClearColor : (kGfxClearColor | kGfxClearDepth | kGfxClearStencil),
                       ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    // 5. In HDR all four, the fourth the camera's target.
    if (loop.hdr)
        RenderTexture::SetActiveTargets(4, colors, loop.CameraDepthSurface(), owners, 0, -1, 0, flags);

    device.SetCameraViewMatrix(loop.context->worldToCamera);
    // The event fires with targets, clear and view matrix in place, so what a hook draws here
    // lands in the prepared G-buffer.
    FireCameraEvent(camera, kCameraEventGBufferStart);
    loop.dynamicBatching = DynamicBatchingAllowed();

    // 8-9. One record per range of at least 128 objects (one for all of them
    // unless rendering is spread over jobs); the device runs them in order
    // once the classification is done.
    ShaderPassContext& global = *GetGlobalShaderPassContext();
    const uint32_t jobs = global.jobifiedRendering != 0 ? std::max(GetJobQueueThreadCount(), 1u) : 1u;
    const uint32_t n = static_cast<uint32_t>(loop.objects.size());
    const uint32_t perRecord = DeferredGBufferRangeSize(n, jobs);
    const DeviceStencilState* stencil = device.MakeStencilStateObject(MakeGBufferStencilDesc());
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> records(kMemTempJobAlloc);
    uint32_t first = 0;
    // The body runs before the test, so an empty object list still yields one record with an empty
    // range. The job then draws nothing, but the run still takes the usual path.
    do
    {
        DeferredRenderLoopScratch* record = QUARN_NEW(DeferredRenderLoopScratch, kMemTempJobAlloc)();
        // The copy is taken from the global context now, so global settings the draws depend on,
        // such as bindStencilState, must be made before this point.
        record->passContext.CopyFrom(global);
        record->gbufferStencil = stencil;
        record->mainLightMixed = mainLightMixed;
        record->context = loop.context;
        // Each record holds its own reference to the context, which the record's destructor gives
        // back.
        loop.context->AddRef();
        record->first = first;
        record->end = std::min(first + perRecord, n);
        first = record->end;
        records.push_back(record);
    } while (first < n);
    loop.gbufferRecords = static_cast<int>(records.size());
    device.RunAsyncScratches(static_cast<int>(records.size()), &DeferredGBufferJob, records.data(), &loop,
                             classification);

    FireCameraEvent(camera, kCameraEventGBufferEnd);
    // The records are released through the device, not deleted directly, as the device has handled
    // them as well. This ends this function's own use of them.
    for (GfxDeviceAsyncCommand::ArgScratch* record : records)
        device.DropSharedObject(record);
    return true;
}

// ---------------------------------------------------------------------------
// Depth steps

void RenderForwardOpaqueDepth(RenderLoopContext& context, RenderTexture* colorTarget, GfxRenderSurface* depthSurface,
                              const RenderObjectList& forwardList, bool onlyReceivers)
{
    // Puts the depth of forward-drawn opaque objects into the depth surface, so that it covers
    // them as well as the G-buffer objects. With onlyReceivers set, the list is cut down to
    // objects that receive shadows and whose shader has a shadow caster pass.
    if (forwardList.empty() || colorTarget == nullptr)
        return;
    const RenderObjectList* list = &forwardList;
    RenderObjectList receivers(kMemTempAlloc);
    if (onlyReceivers)
    {
        receivers.reserve(forwardList.size() / 4);
        for (const RenderObjectEntry& entry : forwardList)
        {
            const RenderNode& node = context.nodes[entry.nodeIndex];
            const Tintwork::RuntimeShader* runtime =
                entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
            bool caster = false;
            if (runtime != nullptr)
            {
                // One sub-shader with a caster pass is enough, whichever sub-shader the object is
                // later drawn with.
                for (int s = 0; s < runtime->GetSubShaderCount() && !caster; ++s)
                    caster = runtime->GetSubShader(s)->shadowCasterPass >= 0;
            }
            if (node.rendererData.GetReceiveShadows() && caster)
                receivers.push_back(entry);
        }
        // Returning here leaves the bound targets and the depth bias untouched.
        if (receivers.empty())
            return;
        list = &receivers;
    }
    GfxDevice& device = GetGfxDevice();
    GfxRenderSurface* color = colorTarget->GetColorSurface();
    RenderTexture::SetActiveTargets(1, &color, depthSurface, &colorTarget, 0, -1, 0, 0);
    const bool bias = GetGraphicsCapabilities().hasDepthBiasForDepthPasses;
    if (bias)
        device.SetDepthBiasOffset(1.0f, 0.0f);
    RenderLoopPassHooks& hooks = GetRenderLoopPassHooks();
    ShaderPassContext* global = GetGlobalShaderPassContext();
    if (hooks.depthPass != nullptr)
        hooks.depthPass(context, *list, context.depthPassState, true, global != nullptr ? &global->properties : nullptr);
    // The bias is device state and would affect later draws if it were not set back to zero.
    if (bias)
        device.SetDepthBiasOffset(0.0f, 0.0f);
}

void CopyDeferredDepthTexture(DeferredRenderLoop& loop, int depthFormat, GfxTextureId& depthTextureID,
                              DeferredPassOutput& output)
{
    const GfxRendererType renderer = GetGfxDevice().GetRenderer();
    // On the other renderers the function does nothing: depthTextureID keeps the ID of the camera
    // target's depth and depthResolved stays false. The same happens when the pool has no texture
    // to give, so callers can go on with the ID in either case.
    if (renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererMetal && renderer != kGfxRendererOpenGLCore)
        return;
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    RenderTexture* depth = pool != nullptr ? pool->GetTempBuffer(loop.Width(), loop.Height(), depthFormat, kFormatDepth,
                                                                 kTempBufferExtraDepthFlag, kTempBufferReadWriteLinear, 0, 1)
                                           : nullptr;
    if (depth == nullptr)
        return;
    depth->SetName("Deferred Depth");
    depth->SetFilterMode(kTextureFilterPoint);
    depth->Create();
    loop.context->owner->SetTexture(kSlotDeferredDepth, depth);
    // The copy holds the depth as it is at this moment, so it must come after the G-buffer and the
    // forward depth step. Depth drawn later is not in it.
    GetGfxDevice().CopyDepthSurfaceToTexture(loop.CameraDepthSurface(), depth->GetDepthSurface());
    output.depthTexture = depth;
    depthTextureID = depth->GetTextureID();
    output.depthResolved = true;
}

// Draws a full-target pass into a pool texture and publishes it under both depth-normals names. It
// leaves that texture as the active target, so the caller must bind the camera's target again.
// Null means no material or no texture, and the globals then keep their old values.
RenderTexture* CombineDepthNormals(RenderLoopContext& context)
{
    Material* material = GetNamedMaterial("Hidden/Internal-CombineDepthNormals", s_CombineMaterial);
    if (material == nullptr)
        return nullptr;
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    const int width = static_cast<int>(std::lround(context.viewportRect[2]));
    const int height = static_cast<int>(std::lround(context.viewportRect[3]));
    RenderTexture* texture = pool != nullptr ? pool->GetTempBuffer(width, height, 0, kFormatARGB32, 0,
                                                                   kTempBufferReadWriteLinear, 0, 1)
                                             : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->SetFilterMode(kTextureFilterPoint);
    texture->SetName("Camera DepthNormals");
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    GfxDevice& device = GetGfxDevice();
    device.ClearTarget(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    DrawFullTargetPass(*material, 0, *GetGlobalShaderPassContext());
    context.owner->SetTexture(kSlotDepthNormals, texture);
    ShaderPassContext& global = *GetGlobalShaderPassContext();
    SetGlobalTexture(global, s_CameraDepthNormalsTexture, texture);
    SetGlobalTexture(global, s_LastCameraDepthNormalsTexture, texture);
    return texture;
}

// ---------------------------------------------------------------------------
// The loop

void RunDeferredShadingLoop(RenderLoopContext& context, RenderObjectList& opaqueList, CameraCullingResults& results,
                            RenderObjectList& forwardList, DeferredPassOutput& output)
{
    // 1.
    output = DeferredPassOutput{nullptr, nullptr, false};
    // Both tests come before anything is allocated or scheduled, so this return needs no cleanup.
    // The output is already reset and the forward list is untouched.
    Material* deferredMaterial = GetDeferredShadingMaterial();
    if (deferredMaterial == nullptr || context.camera == nullptr)
        return;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& global = *GetGlobalShaderPassContext();
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();

    // 2.
    DeferredRenderLoop* loop = QUARN_NEW(DeferredRenderLoop, kMemTempJobAlloc)();
    loop->context = &context;
    loop->deferredMaterial = deferredMaterial;
    loop->dynamicBatching = DynamicBatchingAllowed();
    // The sort works on a copy. The caller's list keeps its order and contents, and the fallback
    // below needs it whole when the G-buffer cannot be made.
    loop->objects.assign(opaqueList.begin(), opaqueList.end());
    loop->forwardList = &forwardList;
    loop->cameraTarget = camera.GetCurrentTarget() != kInstanceIDNone
                             ? PPtr<RenderTexture>::FromInstanceID(camera.GetCurrentTarget()).Dereference()
                             : nullptr;
    // HDR needs a render texture to serve as the fourth G-buffer target. A camera drawing to the
    // screen therefore takes the non-HDR path even if it asks for HDR.
    loop->hdr = camera.GetUsingHDR() && loop->cameraTarget != nullptr;

    // 3. The sort job.
    JobFence sortFence;
    SortJobRecord* sort = QUARN_NEW(SortJobRecord, kMemTempJobAlloc)();
    sort->objects = loop->objects.data();
    sort->count = loop->objects.size();
    sort->depthBucket = RenderLoopUsesDepthBucketSort(context);
    sort->nodes = context.nodes;
    ScheduleJob(sortFence, &SortJobRecord::Run, sort);

    // 4. Lighting settings: ambient probe and probe availability.
    InitSceneLightProbeContext(loop->probes);
    // The probe context is filled before the classification is scheduled, because the job's inputs
    // below take their probe answers from it.
    loop->ambientSH = loop->probes.ambientProbe;

    // 5. Classification after the sort.
    const ActiveLights* lights = results.activeLights;
    const ActiveLight* mainLight =
        lights != nullptr && lights->hasMainLight && !lights->lights.empty() ? &lights->lights[0] : nullptr;
    ClassifyJobRecord classify;
    classify.loop = loop;
    classify.inputs.nodes = context.nodes;
    classify.inputs.worldToCamera = context.worldToCamera;
    classify.inputs.shadowDistance = context.renderData.shadowDistance;
    if (mainLight != nullptr && mainLight->lightData != nullptr)
    {
        const SharedLightData& data = *mainLight->lightData;
        // An area light is replaced by 2 here and so never counts as mixed, whatever its
        // lightmapping field says.
        classify.inputs.mainLightMixed = (data.m_Type == kLightArea ? 2 : data.m_Lightmapping) == 1;
    }
    classify.inputs.probesHaveTetrahedra = loop->probes.HasTetrahedra();
    classify.inputs.probesPresent = loop->probes.HasProbes();
    JobFence classifyFence;
    // Depending on the sort fence keeps the flags in step with the final order. Run side by side,
    // the job would flag objects the sort is still moving.
    ScheduleJobDepends(classifyFence, &ClassifyJobRecord::Run, &classify, sortFence);

    // 6. Shadow fade values.
    float centre[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float fadeDistance = 0.0f;
    float fadeRadius = 0.0f;
    ComputeShadowFadeCenter(camera, centre, fadeDistance, fadeRadius);
    builtins.SetVectorParam(kShaderVecQuarnShadowFadeCenterAndType, Vector4f(centre[0], centre[1], centre[2], centre[3]));
    float fade[4];
    ComputeLightShadowFadeParams(camera, fade, 1.0f, fadeDistance, fadeRadius);
    loop->shadowFade = Vector4f(fade[0], fade[1], fade[2], fade[3]);

    // 7. Ambient.
    ColorRGBAf ambient(0.0f, 0.0f, 0.0f, 0.0f);
    if (const RenderSettings* settings = GetRenderSettings())
        ambient = settings->GetAmbientSkyColor();
    if (GetActiveColorSpace() == 1)
    {
        // The three colour channels are converted, while alpha is passed on unchanged.
        ambient.r = GammaToLinearSpace(ambient.r);
        ambient.g = GammaToLinearSpace(ambient.g);
        ambient.b = GammaToLinearSpace(ambient.b);
    }
    builtins.SetVectorParam(kShaderVecQuarnAmbient, Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));

    // 8.
    if (loop->cameraTarget != nullptr && !loop->cameraTarget->IsCreated())
        loop->cameraTarget->Create();
    // The lights the scene lists; without a list, the camera's.
    BuildLightLayerStencilTable(loop->lightLayerStencil,
                                GetLightExcludedLayers(GetLightList() != nullptr ? nullptr : results.activeLights));

    // 9.
    GraphicsSettings* graphics = TryGetGraphicsSettings();
    loop->reflectionsMaterial = GetDeferredReflectionsMaterial();
    loop->reflectionsEnabled =
        graphics != nullptr &&
        graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).m_Shader.instanceID != kInstanceIDNone &&
        loop->reflectionsMaterial != nullptr;

    // 10.
    global.bindStencilState = 0;
    // For the G-buffer pass only the first two fade values are real and the other two are 1. The
    // full shadowFade replaces them just before the lights are drawn.
    builtins.SetVectorParam(kShaderVecQuarnLightmapFade, Vector4f(fade[0], fade[1], 1.0f, 1.0f));

    if (LightmapSettings* lightmapSettings = GetLightmapSettings())
    {
        loop->lightmaps = &lightmapSettings->GetSharedData();
        loop->lightmapDecode = lightmapSettings->GetLightmapDecodeValues();
    }
    loop->dynamicLightmapDecode = LightmapSettings::GetDynamicLightmapDecodeValues();

    // 11.
    if (!RenderDeferredGBuffer(*loop, classifyFence, classify.inputs.mainLightMixed))
    {
        // The whole list is drawn forward instead.
        global.bindStencilState = 1;
        // The classification may already have pushed some entries. They are dropped so that
        // refilling from the opaque list does not draw those objects twice. No job is writing any
        // more, as RenderDeferredGBuffer waited for the fence before failing.
        forwardList.clear_dealloc();
        forwardList.assign(opaqueList.begin(), opaqueList.end());
        device.DropSharedObject(loop);
        return;
    }
    output.depthTexture = loop->gbuffer[0];

    // 12.
    DeferredClassification& classes = loop->classification;
    // The results are read without a wait of their own, so the classification must be finished
    // once RenderDeferredGBuffer has returned. Bounds that no receiver has touched stay infinite
    // and are not padded; others grow by 0.01 on each side, which also gives a flat box some
    // thickness.
    if (classes.receiverMin.x != INFINITY && classes.receiverMax.x != -INFINITY)
    {
        classes.receiverMin -= Vector3f(0.01f, 0.01f, 0.01f);
        classes.receiverMax += Vector3f(0.01f, 0.01f, 0.01f);
    }

    // 14.
    GfxTextureId depthTextureID =
        loop->cameraTarget != nullptr ? loop->cameraTarget->GetDepthTextureID() : GfxTextureId();
    const int depthFormat = loop->cameraTarget != nullptr ? loop->cameraTarget->GetDepthFormat() : 2;

    // 15.
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    const bool askedDepth = (camera.GetDepthTextureMode() & Camera::kDepthTextureDepth) != 0;
    const bool shadowedSun = mainLight != nullptr && mainLight->lightData != nullptr &&
                             mainLight->lightData->m_Type == kLightDirectional &&
                             mainLight->lightData->m_Shadows.m_Type != 0;
    if (caps.hasDepthTextures)
    {
        if (askedDepth || shadowedSun)
        {
            // Forward objects are missing from the G-buffer's depth. If the camera asked for a
            // depth texture, all of them are added; if only the main directional light's shadows
            // need it, the shadow receivers are enough.
            RenderForwardOpaqueDepth(context, loop->gbuffer[0], loop->CameraDepthSurface(), forwardList, !askedDepth);
            if (loop->hdr)
                ActivateCameraTarget(*loop, 0);
        }
    }

    // 16-17.
    CopyDeferredDepthTexture(*loop, depthFormat, depthTextureID, output);
    if (caps.hasDepthTextures)
    {
        // Set after the copy, because CopyDeferredDepthTexture may have exchanged the camera
        // target's depth ID for that of its own texture.
        global.properties.SetTextureId(s_CameraDepthTexture, depthTextureID, kTexDim2D);
        global.properties.SetTextureId(s_LastCameraDepthTexture, depthTextureID, kTexDim2D);
    }

    // 18.
    for (int i = 0; i < 4; ++i)
        SetGlobalTexture(global, s_GBufferNames[i], loop->gbuffer[i]);

    // 19.
    if (loop->reflectionsEnabled)
    {
        RenderTexture* reflections = nullptr;
        RenderDeferredReflections(*loop, reflections);
        CombineDeferredReflections(*loop, reflections);
    }

    // 20.
    builtins.SetVectorParam(kShaderVecQuarnLightmapFade, loop->shadowFade);
    // The lights come after the depth and G-buffer globals, the reflections and the full fade
    // values have been set.
    RenderDeferredLights(*loop, results);

    // 21.
    global.bindStencilState = 1;

    // 22.
    if (loop->hdr)
    {
        // In HDR the fourth G-buffer target already is the camera's, so there is nothing to carry
        // over. The two events still fire, so that hooks waiting for them run.
        FireCameraEvent(camera, kCameraEventFinalPassStart);
        FireCameraEvent(camera, kCameraEventFinalPassEnd);
    }
    else
    {
        RenderDeferredFinalPass(*loop);
    }

    // 23.
    if ((camera.GetDepthTextureMode() & Camera::kDepthTextureDepthNormals) != 0)
        output.depthNormalsTexture = CombineDepthNormals(context);

    // 24.
    ActivateCameraTarget(*loop, 0);
    // The shadow, light and reflection steps may leave another target, view or winding behind.
    // These are put back for the loops that draw next.
    device.SetCameraViewMatrix(context.worldToCamera);
    device.SetMirroredModelWinding(false);
    device.SetWorldTransformSign(false);

    // Projectors of the opaque queues fall on the lit picture, tested
    // against the G-buffer pass's depth, as the forward loop draws them
    // after its opaque objects; the forward loop leaves them out then.
    DrawProjectorNodesInQueues(context.nodes, context.nodeCount, context.projectorNodeCount, 0, kOpaqueQueueLimit + 1,
                               global);
    // Tells the forward loop that the opaque projectors are done; otherwise they would be drawn a
    // second time.
    context.opaqueProjectorsDrawn = true;

    device.DropSharedObject(loop);
}

namespace
{
// Answers whether some material of the node falls outside the deferred or prepass path and so
// needs per-object lights. One such material is enough. Path 3 is checked as deferred, and other
// values as prepass.
bool DeferredNodeNeedsLights(const RenderNode& node, int32_t renderPath)
{
    const int32_t lightMode = renderPath == 3 ? kLightModeDeferred : kLightModePrepassBase;
    const int path = renderPath == 3 ? kRenderPathDeferred : kRenderPathPrepass;
    for (int32_t j = 0; j < node.materialCount; ++j)
    {
        const RenderNodeMaterial& slot = node.materials[j];
        const SharedMaterialData* material = slot.sharedData;
        // An empty slot or a material without a shader has no say, whereas a shader without
        // runtime data counts as needing lights.
        if (material == nullptr || material->shader == nullptr)
            continue;
        const Tintwork::RuntimeShader* runtime = material->shader->GetRuntimeShader();
        if (runtime == nullptr)
            return true;
        // A custom queue of zero or more on the slot overrides the shader's queue. Anything above
        // the opaque limit needs lights, even if it has a deferred sub-shader.
        const int32_t queue = slot.customRenderQueue >= 0 ? slot.customRenderQueue : runtime->renderQueue;
        if (queue > kOpaqueQueueLimit)
            return true;
        const int subShader = runtime->pathSubShaders[path];
        if (subShader < 0)
            return true;
        const Tintwork::SubShader& sub = *runtime->GetSubShader(subShader);
        bool has = false;
        // A sub-shader for the path is not enough by itself; it must also hold a pass with the
        // matching light mode, the kind DeferredGBufferJob looks for.
        for (int p = 0; p < sub.GetPassCount() && !has; ++p)
            has = sub.GetPass(p)->lightMode == lightMode;
        if (!has)
            return true;
    }
    return false;
}
}  // namespace

void InstallDeferredShading()
{
    GetRenderLoopPassHooks().deferredShading = RunDeferredShadingLoop;
    SetDeferredNodeNeedsLights(DeferredNodeNeedsLights);
}

void UninstallDeferredShading()
{
    // Both hooks are removed first, so the loop can no longer be entered through them once its
    // materials and light resources are deleted.
    GetRenderLoopPassHooks().deferredShading = nullptr;
    SetDeferredNodeNeedsLights(nullptr);
    DropMaterial(s_DeferredMaterial);
    DropMaterial(s_ReflectionsMaterial);
    DropMaterial(s_CombineMaterial);
    ReleaseDeferredLightResources();
}
