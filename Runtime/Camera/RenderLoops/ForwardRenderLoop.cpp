/*
 * Turns a camera's render entries into sorted draw items, one for each pass to be drawn, and hands
 * them to the forward execution. PrepareForwardRenderLoop does most of the work in one walk over
 * the entries: it settles the subshader, builds or reuses a light block, widens the shadow
 * receiver bounds and appends the items, then schedules the sort. Both RunForwardRenderLoop
 * overloads follow it with PrepareShadowedLights and then RunForwardExecution, which receives the
 * sort fence. Entries, light record offsets and items are tied together by entry index, and the
 * light blocks sit in one growing buffer that is addressed by offset. BuildForwardItemState and
 * ForwardItemStateDiffers reduce an entry to a comparable state and tell whether two such states
 * differ.
 */
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Lights/PerObjectLightLists.h"
#include "Runtime/Lighting/Lights/PerObjectLights.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// A plain pointer that this code neither creates nor deletes. The setter returns the previous
// value, so a caller can put it back later.
ForwardRenderLoopServices* g_ForwardServices = nullptr;

// Infinity is the neutral start for growing a box: min(inf, x) and max(-inf, x) both give x, so
// the first receiver needs no special case.
const float kNoBound = std::numeric_limits<float>::infinity();
// Light fades that differ by no more than this count as equal, so 0.5 and 0.5000005 do not make
// two item states differ.
const float kFadeTolerance = 1e-6f;

// Bits of the per-entry state byte; the light-block builder reads them as
// its flags (PerObjectLights.h).
enum : uint32_t
{
    kEntryLightmapped = kPerObjectLightmapped,
    kEntryVertexLit = kPerObjectVertexLit,
    kEntryNoPixelLights = kPerObjectNoPixelLights,
    kEntryMainLightOnly = kPerObjectMainLightOnly,
};

// Brings a record to its empty state for one light. The bounds end up inverted, with the minimum
// above the maximum, which means that no receiver has been added yet.
void ResetShadowedLight(ShadowedLight& record, const ActiveLight* light)
{
    // The zeroing has to come first: it wipes the whole record, and the lines below then set the
    // fields whose empty value is not zero.
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.light = light;
    record.worldToShadow.SetIdentity();
    record.receiverBoundsMin = Vector3f(kNoBound, kNoBound, kNoBound);
    record.receiverBoundsMax = Vector3f(-kNoBound, -kNoBound, -kNoBound);
}

// Widens the first box in place to the union of both, axis by axis. Growing an inverted empty box
// by -1..2 gives exactly -1..2.
void GrowBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& otherMin, const Vector3f& otherMax)
{
    boundsMin = Vector3f(std::min(boundsMin.x, otherMin.x), std::min(boundsMin.y, otherMin.y),
                         std::min(boundsMin.z, otherMin.z));
    boundsMax = Vector3f(std::max(boundsMax.x, otherMax.x), std::max(boundsMax.y, otherMax.y),
                         std::max(boundsMax.z, otherMax.z));
}

// A light without light data counts as casting no shadows. The null test must stay in front, since
// the shadow type is read through that pointer.
bool LightCastsShadows(const ActiveLight& light)
{
    return light.lightData != nullptr && light.lightData->m_Shadows.m_Type != 0;
}

// Whether every pass of the subshader has light mode Always: such passes
// set no lights and take zero SH.
bool SubShaderReadsNoLighting(const Tintwork::SubShader& subShader)
{
    const int count = subShader.GetPassCount();
    for (int p = 0; p < count; ++p)
    {
        if (subShader.GetPass(p)->lightMode != kLightModeAlways)
            return false;
    }
    // A subshader with no passes is not reported as unlit, although the loop found nothing against
    // it.
    return count > 0;
}

// Whether a pass is drawn for an entry (see RunForwardRenderLoop).
bool IsPassDrawn(const Tintwork::Pass& pass, uint32_t state, const PerObjectLights* block, bool softVegetation,
                 bool rgbmLightmaps)
{
    // This test comes before any light mode, so a soft vegetation pass is dropped in both the
    // vertex-lit and the forward case when the quality level turns the feature off.
    if ((pass.lightModeFlags & Tintwork::kPassFlagSoftVegetation) != 0 && !softVegetation)
        return false;
    const bool lightmapped = (state & kEntryLightmapped) != 0;
    if ((state & kEntryVertexLit) != 0)
    {
        // Of the three vertex modes just one fits an object: Vertex without a lightmap, otherwise
        // VertexLM or VertexLMRGBM depending on how the lightmaps are encoded. A subshader may
        // hold all three without the object being lit twice.
        switch (pass.lightMode)
        {
            case kLightModeAlways:
                return true;
            case kLightModeVertex:
                return !lightmapped;
            case kLightModeVertexLM:
                return lightmapped && !rgbmLightmaps;
            case kLightModeVertexLMRGBM:
                return lightmapped && rgbmLightmaps;
            default:
                return false;
        }
    }
    switch (pass.lightMode)
    {
        case kLightModeAlways:
        case kLightModeForwardBase:
            return true;
        case kLightModeForwardAdd:
            // The additive pass needs at least one pixel light to add. The base pass above has no
            // such condition and is drawn for an object that no light reaches.
            return block != nullptr && block->pixelLightCount > 0;
        default:
            return false;
    }
}

// Without range inputs no object counts as a shadow receiver.
bool IsWithinShadowRange(const ShadowRangeInputs* range, const AABB& bounds)
{
    return range != nullptr && IsInShadowCastRegion(*range, bounds);
}
}  // namespace

ForwardRenderLoopServices* SetForwardRenderLoopServices(ForwardRenderLoopServices* services)
{
    ForwardRenderLoopServices* previous = g_ForwardServices;
    g_ForwardServices = services;
    return previous;
}

ForwardRenderLoopServices* GetForwardRenderLoopServices()
{
    return g_ForwardServices;
}

// The receiver bounds start inverted, so a loop that meets no receiver of its main shadow light
// keeps a minimum above its maximum. The context stays null unless the caller attaches one after
// preparation.
ForwardShaderRenderLoop::ForwardShaderRenderLoop()
    : context(nullptr),
      mainShadowLight(nullptr),
      spotCookie(),
      attenuationTexture(),
      entries(kMemTempJobAlloc),
      lightRecordOffsets(kMemTempJobAlloc),
      lightRecords(kMemTempJobAlloc),
      items(kMemTempJobAlloc),
      receiverBoundsMin(kNoBound, kNoBound, kNoBound),
      receiverBoundsMax(-kNoBound, -kNoBound, -kNoBound),
      additionalLightShadows(kMemTempJobAlloc),
      shadowProjection(0),
      flags(kForwardLoopAlwaysSet),
      depthBucketSort(false)
{
    ResetShadowedLight(mainLightShadows, nullptr);
    shadowFadeParams[0] = 0.0f;
    shadowFadeParams[1] = 0.0f;
}

ForwardShaderRenderLoop::~ForwardShaderRenderLoop()
{
    // Pairs with the AddRef made where the context is attached. A loop run from bare inputs has no
    // context and releases nothing.
    if (context != nullptr)
        context->Release();
}

const PerObjectLights* ForwardShaderRenderLoop::GetLightRecord(int32_t entryIndex) const
{
    // Returns null for an index outside the list and for an entry that preparation skipped, whose
    // offset is still -1. The pointer leads into the growing record buffer, so it must not be kept
    // while blocks are still being added.
    if (entryIndex < 0 || static_cast<size_t>(entryIndex) >= lightRecordOffsets.size())
        return nullptr;
    const int32_t offset = lightRecordOffsets[entryIndex];
    return offset < 0 ? nullptr : &GetPerObjectLightsAt(lightRecords, static_cast<size_t>(offset));
}

// Fills the part of the state that follows from the node and the entry. Pass and lights are left
// null for the caller to set; until the lights are set, ForwardItemStateDiffers reports a
// difference against any state.
void BuildForwardItemState(ForwardItemState& state, const RenderNode& node, const RenderObjectEntry& entry)
{
    // A node without materials, or a slot at or past the material count, gives a null material
    // instead of a read past the array.
    state.material = node.materials != nullptr && static_cast<int32_t>(entry.materialSlot) < node.materialCount
                         ? node.materials[entry.materialSlot].sharedData
                         : nullptr;
    state.shader = entry.shader;
    state.pass = nullptr;
    // The subshader index takes the masked bits and the flags are added to the same word, so one
    // integer comparison later covers all of them.
    uint32_t word = entry.subShaderIndex & ForwardItemState::kSubShaderMask;
    if ((node.rendererData.transformType & GfxDevice::kTransformFlagMirrored) != 0)
        word |= ForwardItemState::kMirrored;
    // A fade of 0 sets neither flag, 0.25 sets only the fading flag, and -0.25 sets both, so the
    // two fade directions never compare equal.
    if (node.lodFade != 0.0f)
        word |= ForwardItemState::kLODFading;
    if (node.lodFade < 0.0f)
        word |= ForwardItemState::kLODFadeNegative;
    state.stateWord = word;
    // Static index in the low 16 bits, dynamic index above them: indices 2 and 1 give 0x00010002.
    state.lightmapWord = static_cast<uint32_t>(node.rendererData.lightmapIndex) |
                         (static_cast<uint32_t>(node.rendererData.dynamicLightmapIndex) << 16);
    state.keywordMask = node.keywordMask;
    state.lights = nullptr;
}

// Tells whether two items need different draw state. The plain fields are compared first, and the
// light lists are walked only when everything cheaper matches.
bool ForwardItemStateDiffers(const ForwardItemState& previous, const ForwardItemState& next)
{
    if (previous.material != next.material || previous.shader != next.shader || previous.pass != next.pass ||
        previous.stateWord != next.stateWord || previous.lightmapWord != next.lightmapWord ||
        previous.keywordMask != next.keywordMask)
        return true;
    const PerObjectLights* a = previous.lights;
    const PerObjectLights* b = next.lights;
    // A missing light block counts as a difference, even when both are missing, so the code below
    // can read both blocks.
    if (a == nullptr || b == nullptr)
        return true;
    // Entries that share one block, as unlit objects can after preparation, end here without a
    // walk over the lights.
    if (a == b)
        return false;
    // The counts must match before the loop below, which uses the length from the first block to
    // index both lists.
    if (a->mainLight != b->mainLight || a->pixelLightCount != b->pixelLightCount ||
        a->vertexLightCount != b->vertexLightCount)
        return true;
    const int count = a->pixelLightCount + a->vertexLightCount;
    const ActiveLight* const* lightsA = a->GetLights();
    const ActiveLight* const* lightsB = b->GetLights();
    // Lights are compared by address and position, so the same lights in another order count as
    // different.
    for (int i = 0; i < count; ++i)
    {
        if (lightsA[i] != lightsB[i])
            return true;
    }
    return std::fabs(a->lastPixelLightFade - b->lastPixelLightFade) > kFadeTolerance ||
           std::fabs(a->lastVertexLightFade - b->lastVertexLightFade) > kFadeTolerance;
}

// Keeps one record per light: a light already listed has its receiver bounds widened, and a new
// one is appended if it passes the distance test.
void AddShadowReceiver(const Vector3f& boundsMin, const Vector3f& boundsMax, const ActiveLight& light,
                       const Matrix4x4f& worldToCamera, dynamic_array<ShadowedLight>& records, float shadowRange)
{
    for (ShadowedLight& record : records)
    {
        if (record.light == &light)
        {
            GrowBounds(record.receiverBoundsMin, record.receiverBoundsMax, boundsMin, boundsMax);
            return;
        }
    }
    // The distance test applies only to lights with a position. Directional lights, and lights
    // without data, are added whatever the shadow range.
    if (light.lightType != kLightDirectional && light.lightData != nullptr)
    {
        const Vector3f position = light.lightData->GetPosition();
        const Vector4f row = worldToCamera.GetRow(2);
        // View space looks down -z: the depth in front is the negated z.
        const float depth = -(row.x * position.x + row.y * position.y + row.z * position.z + row.w);
        // The nearest depth the light reaches is its own depth less its range. With a shadow range
        // of 40 and a light range of 10, a light at depth 60 is left out (40 < 50) and one at 45
        // is kept (40 is not below 35).
        if (shadowRange < depth - light.lightData->GetEffectiveRange())
            return;
    }
    ShadowedLight record;
    ResetShadowedLight(record, &light);
    record.receiverBoundsMin = boundsMin;
    record.receiverBoundsMax = boundsMax;
    records.push_back(record);
}

ForwardLoopQuality GetForwardLoopQuality()
{
    ForwardLoopQuality quality;
    QualitySettings* settings = GetQualitySettingsPtr();
    // Without quality settings the caller gets the default values of the structure.
    if (settings == nullptr)
        return quality;
    const QualitySetting& current = settings->GetCurrent();
    quality.pixelLightCount = current.pixelLightCount;
    quality.shadowDistance = current.shadowDistance;
    quality.shadows = current.shadows;
    quality.shadowProjection = current.shadowProjection;
    quality.softVegetation = current.softVegetation;
    return quality;
}

// Builds the loop object that the execution consumes. Chosen subshaders are also written back to
// the caller's entries. The inputs are copied, but what they point to still belongs to the caller
// and has to outlive the draw. The sort may still be running on return, so the items must not be
// touched before outSortFence is synced.
ForwardShaderRenderLoop* PrepareForwardRenderLoop(const ForwardRenderInputs& inputs, RenderObjectEntry* entries,
                                                  size_t entryCount, bool opaque, const ForwardLoopQuality& quality,
                                                  JobFence& outSortFence)
{
    const bool vertexLitPath = inputs.renderingPath == 0;
    // No light has shadows while the quality level turns them off.
    bool shadowsUsed = opaque && inputs.cameraHasShadows && quality.shadows != 0 && !vertexLitPath;
    // Clamped before the cast: a limit of -1 would otherwise turn into 4294967295 pixel lights.
    uint32_t pixelLightLimit = static_cast<uint32_t>(std::max(quality.pixelLightCount, 0));
    float shadowRange = quality.shadowDistance;
    if (vertexLitPath)
    {
        pixelLightLimit = 0;
        shadowRange = 0.0f;
    }

    ForwardShaderRenderLoop* loop = QUARN_NEW(ForwardShaderRenderLoop, kMemTempJobAlloc)();
    loop->inputs = inputs;
    loop->entries.assign(entries, entries + entryCount);
    loop->lightRecordOffsets.reserve(entryCount);
    // Only an estimate, a header and three light pointers for each entry. Blocks can outgrow it
    // and move the buffer, which is why entries store offsets and not pointers.
    loop->lightRecords.reserve(entryCount * (sizeof(PerObjectLights) + 3 * sizeof(const ActiveLight*)));
    loop->items.reserve(entryCount * 2);
    loop->shadowProjection = quality.shadowProjection;
    loop->quality = quality;

    // The light lists may still be being written by a job, so the fence has to be synced before
    // the size check just below reads them.
    if (inputs.lightListFence != nullptr)
        SyncFence(*inputs.lightListFence);

    // The offset list must be longer than the node count: 10 nodes need at least 11 offsets. A
    // shorter list is ignored, and objects are then built without listed lights.
    const bool haveLights = inputs.lights != nullptr && inputs.lightLists != nullptr &&
                            inputs.lightLists->offsets.size() > inputs.nodeCount;
    static const ActiveLights kEmptyLights;
    const ActiveLights& activeLights = inputs.lights != nullptr ? *inputs.lights : kEmptyLights;
    // Blocks of objects whose passes read no lighting and that no light
    // reaches hold only the main light: objects with the same one share a
    // block (the draw then sees one state for all of them, as it would for
    // equal blocks).
    const ActiveLight* unlitMainLights[2] = {nullptr, nullptr};
    // Slot 0 is for objects without a main light and slot 1 for the first main light met. An
    // offset of -1 means that no block has been stored yet.
    int32_t unlitOffsets[2] = {-1, -1};
    const Tintwork::SubShader* lastSubShader = nullptr;
    bool lastSubShaderUnlit = false;

    for (size_t i = 0; i < entryCount; ++i)
    {
        RenderObjectEntry& entry = entries[i];
        const RenderNode& node = inputs.nodes[entry.nodeIndex];
        const RendererData& data = node.rendererData;
        // Lightmap indices from kLightmapIndexNotLightmapped upwards are reserved for objects
        // without a lightmap, hence the comparison with less-than.
        uint32_t state = data.lightmapIndex < kLightmapIndexNotLightmapped ? kEntryLightmapped : 0u;
        // Pushed before any continue below, so the offsets stay parallel to the entries. A skipped
        // entry keeps its -1.
        loop->lightRecordOffsets.push_back(-1);

        Tintwork::RuntimeShader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr)
            continue;
        int subShaderIndex = entry.subShaderIndex;
        // An entry that arrives with a subshader keeps it and is handled as forward lit, because
        // the vertex-lit bit is set only inside this branch.
        if (entry.subShaderIndex == kNoSubShaderChosen)
        {
            const int forward = runtime->pathSubShaders[kRenderPathForward];
            // A shader without a forward subshader falls back to its vertex-lit one even on the
            // forward path.
            if (vertexLitPath || forward < 0)
            {
                subShaderIndex = runtime->pathSubShaders[(state & kEntryLightmapped) != 0
                                                             ? kRenderPathVertexLitLightmapped
                                                             : kRenderPathVertexLit];
                state |= kEntryVertexLit;
                if (subShaderIndex < 0)
                    continue;
            }
            else
            {
                subShaderIndex = forward;
            }
            entry.subShaderIndex = static_cast<uint16_t>(subShaderIndex);
        }
        // Also guards indices that came in with the entry, which have not been checked against
        // this shader.
        if (subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
            continue;
        const Tintwork::SubShader& subShader = *runtime->GetSubShader(subShaderIndex);
        if ((state & kEntryVertexLit) == 0)
        {
            if (!subShader.hasForwardAddPass)
                state |= kEntryNoPixelLights;
            if (subShader.hasOnlyDirectionalBasePass)
                state |= kEntryMainLightOnly;
        }

        // The light block. Passes of light mode Always read no lighting:
        // their block keeps the lights the draw compares, without SH.
        if (&subShader != lastSubShader)
        {
            // Neighbouring entries often use the same subshader, so its passes are scanned again
            // only when the subshader changes.
            lastSubShader = &subShader;
            lastSubShaderUnlit = SubShaderReadsNoLighting(subShader);
        }
        const bool unlit = (state & kEntryVertexLit) == 0 && lastSubShaderUnlit;
        uint32_t blockBits = state;
        if (unlit)
            blockBits |= kPerObjectUnlitPasses;
        const bool listed = haveLights && entry.nodeIndex < inputs.nodeCount;
        const uint32_t begin = listed ? inputs.lightLists->GetBegin(entry.nodeIndex) : 0;
        const uint32_t end = listed ? inputs.lightLists->GetEnd(entry.nodeIndex) : 0;
        int shareSlot = -1;
        // Sharing needs an empty light range, and an object that receives shadows while they are
        // in use always gets a block of its own.
        if (unlit && begin == end && !(shadowsUsed && data.GetReceiveShadows()))
        {
            const ActiveLight* main = GetCameraMainLightFor(activeLights, node);
            shareSlot = main != nullptr ? 1 : 0;
            // Suppose three objects have main lights S, S and T. The first builds a block and
            // stores it in slot 1, the second reuses that offset, and the third finds the slot
            // taken by another light, so it gets -1 and builds a private block. S keeps the slot
            // for later objects.
            if (unlitOffsets[shareSlot] >= 0 && unlitMainLights[shareSlot] == main)
                loop->lightRecordOffsets.back() = unlitOffsets[shareSlot];
            else
                shareSlot = shareSlot == 1 && unlitOffsets[1] >= 0 ? -1 : shareSlot;
        }
        if (loop->lightRecordOffsets.back() < 0)
        {
            // The builder appends to the buffer, so the size before the call is the offset of the
            // new block.
            const int32_t offset = static_cast<int32_t>(loop->lightRecords.size());
            loop->lightRecordOffsets.back() = offset;
            PerObjectLightSettings settings{PerObjectLightSettings::MakeFlags(blockBits, pixelLightLimit),
                                            inputs.probes};
            if (listed)
            {
                const PerObjectLightLists& lists = *inputs.lightLists;
                BuildPerObjectLights(loop->lightRecords, lists.entries.data() + begin, end - begin, activeLights,
                                     node, lists.HasOffscreenLights(entry.nodeIndex), settings);
            }
            else
            {
                BuildPerObjectLights(loop->lightRecords, nullptr, 0, activeLights, node, false, settings);
            }
            if (shareSlot >= 0)
            {
                unlitOffsets[shareSlot] = offset;
                unlitMainLights[shareSlot] =
                    GetPerObjectLightsAt(loop->lightRecords, static_cast<size_t>(offset)).mainLight;
            }
        }
        // Fetched only after the build, which may have moved the buffer. The reference holds for
        // this entry alone, since the next build can move it again.
        const PerObjectLights& block =
            GetPerObjectLightsAt(loop->lightRecords, static_cast<size_t>(loop->lightRecordOffsets.back()));

        // Shadow receivers.
        if (shadowsUsed && data.GetReceiveShadows() && IsWithinShadowRange(inputs.shadowRange, data.worldAABB))
        {
            const Vector3f boundsMin = data.worldAABB.m_Center - data.worldAABB.m_Extent;
            const Vector3f boundsMax = data.worldAABB.m_Center + data.worldAABB.m_Extent;
            const ActiveLight* main = block.mainLight;
            if (main != nullptr && LightCastsShadows(*main))
            {
                // The first shadow-casting main light in entry order becomes the main shadow light
                // of the whole loop. Objects with a different main light feed that light's record
                // among the additional ones, so the order of the entries matters.
                if (loop->mainShadowLight == nullptr)
                    loop->mainShadowLight = main;
                if (main == loop->mainShadowLight)
                    GrowBounds(loop->receiverBoundsMin, loop->receiverBoundsMax, boundsMin, boundsMax);
                else
                    AddShadowReceiver(boundsMin, boundsMax, *main, inputs.worldToCamera,
                                      loop->additionalLightShadows, shadowRange);
            }
            // Pixel lights need shadow records only if the additive passes sample shadows. The
            // main shadow light is passed over here because its bounds are kept on the loop
            // itself.
            if (subShader.additivePassShadows)
            {
                const ActiveLight* const* pixelLights = block.GetPixelLights();
                for (int k = 0; k < block.pixelLightCount; ++k)
                {
                    const ActiveLight& light = *pixelLights[k];
                    if (LightCastsShadows(light) && light.castsShadows != 0 && &light != loop->mainShadowLight)
                        AddShadowReceiver(boundsMin, boundsMax, light, inputs.worldToCamera,
                                          loop->additionalLightShadows, shadowRange);
                }
            }
        }

        // Pass selection: which passes of the subshader get items.
        const int passCount = subShader.GetPassCount();
        int drawnCount = 0;
        // Counting stops at two because the flags below only distinguish a single drawn pass from
        // several.
        for (int p = 0; p < passCount && drawnCount < 2; ++p)
        {
            if (IsPassDrawn(*subShader.GetPass(p), state, &block, quality.softVegetation, inputs.rgbmLightmaps))
                ++drawnCount;
        }
        bool first = true;
        // The first-pass flag goes to the first pass drawn, not to pass 0. If passes 0 and 2 of
        // three are drawn, pass 0 gets the first and multi-pass flags and pass 2 only the
        // multi-pass flag.
        for (int p = 0; p < passCount; ++p)
        {
            const Tintwork::Pass& pass = *subShader.GetPass(p);
            if (!IsPassDrawn(pass, state, &block, quality.softVegetation, inputs.rgbmLightmaps))
                continue;
            uint32_t extra = 0;
            if (first)
                extra |= kSortFirstPass;
            if (drawnCount >= 2)
                extra |= kSortMultiPass;
            if (pass.type == Tintwork::kPassTypeGrab)
                extra |= kSortGrabPass;
            first = false;
            RenderSortItem item;
            // The item points into the shader's own pass data, so the shader must stay alive and
            // unchanged until the draw is done.
            item.pass = &pass;
            item.entryIndex = static_cast<int32_t>(i);
            item.passFlags = MakeSortPassFlags(static_cast<uint32_t>(p), static_cast<uint32_t>(pass.lightMode), extra);
            loop->items.push_back(item);
        }
    }
    // The draw reads the chosen subshaders from the record's copy too.
    for (size_t i = 0; i < entryCount; ++i)
        loop->entries[i].subShaderIndex = entries[i].subShaderIndex;

    if (!shadowsUsed)
        loop->mainShadowLight = nullptr;

    loop->depthBucketSort = inputs.depthBucketSort;
    // The sort reads the loop's copy of the entries, but the nodes are still the caller's array.
    RenderSortSource source{loop->entries.data(), inputs.nodes};
    // Must come after the last push to the items and the copying of the subshader indices: the job
    // holds raw pointers to both arrays.
    outSortFence =
        ScheduleRenderObjectSort(loop->items.data(), loop->items.size(), source, opaque, loop->depthBucketSort);
    return loop;
}

void RunForwardRenderLoop(const ForwardRenderInputs& inputs, RenderObjectEntry* entries, size_t entryCount,
                          bool opaque, bool afterDeferred, bool clearTarget, uint32_t cameraSetupFlags)
{
    JobFence sortFence;
    ForwardShaderRenderLoop* loop =
        PrepareForwardRenderLoop(inputs, entries, entryCount, opaque, GetForwardLoopQuality(), sortFence);
    // The execution takes the light returned here as its main light, not the candidate found
    // during preparation, so this call has to stay between the two.
    const ActiveLight* mainLight = PrepareShadowedLights(*loop, loop->mainShadowLight);
    RunForwardExecution(loop, sortFence, mainLight, afterDeferred, clearTarget, opaque, cameraSetupFlags);
}

void RunForwardRenderLoop(RenderLoopContext& context, RenderObjectList& entries, CameraCullingResults& results,
                          bool opaque, bool afterDeferred, bool clearTarget, uint32_t cameraSetupFlags)
{
    // The draw finishes before this returns: what the inputs point to may
    // live on this stack.
    ForwardRenderInputs inputs;
    inputs.camera = context.camera;
    inputs.nodes = context.nodes;
    inputs.nodeCount = context.nodeCount;
    inputs.projectorNodeCount = context.projectorNodeCount;
    inputs.opaqueProjectorsDrawn = context.opaqueProjectorsDrawn;
    // Without a shared scene the light fields keep their defaults. The fence is passed on
    // unsynced, and preparation waits for it.
    if (SharedRendererScene* scene = context.sharedScene)
    {
        inputs.lights = scene->activeLights;
        inputs.lightLists = scene->perObjectLights;
        inputs.lightListFence = &scene->fence;
    }
    LightmapSettings* lightmapSettings = GetLightmapSettings();
    // The current render settings' ambient probe (black without them).
    LightProbeContext probes;
    InitSceneLightProbeContext(probes);
    inputs.probes = &probes;
    if (lightmapSettings != nullptr)
    {
        inputs.lightmaps = &lightmapSettings->GetSharedData();
        inputs.lightmapDecode = lightmapSettings->GetLightmapDecodeValues();
    }
    inputs.dynamicLightmapDecode = LightmapSettings::GetDynamicLightmapDecodeValues();
    inputs.worldToCamera = context.worldToCamera;
    inputs.viewportRect =
        Vector4f(context.viewportRect[0], context.viewportRect[1], context.viewportRect[2], context.viewportRect[3]);
    inputs.renderingPath = results.sceneCullingParameters.renderingPath;
    inputs.cullingResults = &results;
    // The camera test guards the call after it; a context without a camera never asks for depth
    // buckets.
    inputs.depthBucketSort = context.camera != nullptr && RenderLoopUsesDepthBucketSort(context);
    const CameraRenderData& data = context.renderData;
    ShadowRangeInputs range;
    range.hasSphere = data.hasSphere;
    range.sphereCenter = data.sphereCenter;
    range.sphereRadius = data.sphereRadius;
    range.sphereRadiusSq = data.sphereRadiusSq;
    for (int i = 0; i < 6; ++i)
        range.shadowPlanes[i] = data.shadowPlanes[i];
    inputs.shadowRange = &range;
    if (context.hasReflectionProbes)
        inputs.reflectionProbes = &context.reflectionProbes;
    // Only the camera's side of the shadow decision. Preparation also requires an opaque pass and
    // a quality level with shadows turned on.
    inputs.cameraHasShadows = inputs.renderingPath != 0 && data.shadowDistance > 0.0f;

    JobFence sortFence;
    ForwardShaderRenderLoop* loop =
        PrepareForwardRenderLoop(inputs, entries.data(), entries.size(), opaque, GetForwardLoopQuality(), sortFence);
    // The loop's destructor releases the context, so the reference must be taken before the
    // pointer is stored.
    context.AddRef();
    loop->context = &context;
    const ActiveLight* mainLight = PrepareShadowedLights(*loop, loop->mainShadowLight);
    RunForwardExecution(loop, sortFence, mainLight, afterDeferred, clearTarget, opaque, cameraSetupFlags);
}

void InstallForwardRenderLoop()
{
    // RunForwardRenderLoop is overloaded; the lambda's parameters select the version that takes a
    // context. It captures nothing, so the hook depends on no object's lifetime.
    GetRenderLoopPassHooks().forwardLoop = [](RenderLoopContext& context, RenderObjectList& entries,
                                              CameraCullingResults& results, bool opaque, bool afterDeferred,
                                              bool clearTarget, uint32_t cameraSetupFlags) {
        RunForwardRenderLoop(context, entries, results, opaque, afterDeferred, clearTarget, cameraSetupFlags);
    };
}

void UninstallForwardRenderLoop()
{
    // Clears the hook whatever it held, so a hook that was set before installation is not
    // restored.
    GetRenderLoopPassHooks().forwardLoop = nullptr;
}
