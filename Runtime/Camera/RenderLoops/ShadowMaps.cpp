/*
 * Builds and draws the shadow map of one light. PrepareShadowMap waits for the light's caster
 * culling, starts extracting the casters' render nodes, picks size and format, and returns a
 * header whose setup job computes matrices, cascade masks and the sorted draw list.
 * RenderShadowMap waits for that job, sets up the target and the light's shader values, and splits
 * the work into scratches that RenderShadowMapCommand draws. The commands share the header
 * read-only, while each has its own caster list and pass context to change. The header must
 * outlive the commands, and its draw list may be read only after its setup fence is synced.
 */
#include "Runtime/Camera/RenderLoops/ShadowMaps.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/BatchDrawer.h"
#include "Runtime/Camera/RenderLoops/PerObjectRenderState.h"
#include "Runtime/Camera/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Camera/RenderLoops/ScreenSpaceShadows.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Geometry/CullingGeometry.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/ShadowCasterCulling.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Returns null for a node without materials or for a slot past its count, and may also return a
// null entry, so callers test the result. The slot is not checked against zero; SetupShadowMapJob
// counts up from 0.
const SharedMaterialData* ShadowSlotMaterial(const RenderNode& node, int32_t slot)
{
    if (node.materials == nullptr || slot >= node.materialCount)
        return nullptr;
    return node.materials[slot].sharedData;
}

// A node without a subset table draws subset 0 for any slot. With a table, the slot is not
// range-checked, so it has to be below the node's material count, as in the setup loop.
uint32_t ShadowSlotSubset(const RenderNode& node, int32_t slot)
{
    return node.subsetIndices != nullptr ? static_cast<uint32_t>(node.subsetIndices[slot]) : 0u;
}

// Projects the point and clamps z/w to 0..1, the range the sort key expects. A w within 1e-7 of
// zero would make the division blow up, so such a point gets depth 0. The result only orders draws
// and never places geometry.
float ShadowCasterDepth(const Matrix4x4f& worldToClip, const Vector3f& centre)
{
    const Vector4f clip = worldToClip.MultiplyVector4(Vector4f(centre.x, centre.y, centre.z, 1.0f));
    const float depth = std::fabs(clip.w) > 1e-7f ? clip.z / clip.w : 0.0f;
    return std::min(1.0f, std::max(0.0f, depth));
}

// ScheduleJob takes a plain function with an untyped pointer, so this restores the header type
// that PrepareShadowMap passed in.
void SetupShadowMapJobEntry(void* userData)
{
    SetupShadowMapJob(*static_cast<ShadowMapJobHeader*>(userData));
}

// The event indexes the array unchecked: callers pass one of the light event constants or, like
// RunLightShadowEvent, check the range first. Null entries in the list are allowed and skipped.
void PrepareLightCommandBuffers(const SharedLightData& light, int event, ShaderPassContext& passContext,
                                 RenderNodeQueue& nodes)
{
    for (RenderingCommandBuffer* buffer : light.m_CommandBuffers[event])
        if (buffer != nullptr)
            buffer->Prepare(passContext, nodes);
}

void ExecuteLightCommandBuffers(const SharedLightData& light, int event, ShaderPassContext& passContext,
                                RenderNodeQueue& nodes)
{
    for (RenderingCommandBuffer* buffer : light.m_CommandBuffers[event])
        if (buffer != nullptr)
            buffer->Execute(passContext, nodes);
}

// Bits 2-5 of a node's flags: its kind (renderers' nodes are kind 0); nodes
// of kind 1 cast without the normal bias.
const uint32_t kRenderNodeKindNoShadowNormalBias = 1;
// The shift drops the two lowest flag bits and the mask keeps the next four: flags of 0x27 give
// 0x9, so kind 9.
uint32_t GetRenderNodeKind(const RenderNode& node)
{
    return (node.nodeFlags >> 2) & 0xFu;
}

// Draws the casters whose cascade mask has the slice bit, in key order,
// with their shadow-caster passes: the depth bias at (1, 1) while they draw;
// a new batch whenever the material, shader, pass, mirroring, properties,
// two-sidedness, LOD-fade sign or the normal bias changes; two-sided casters
// drawn without culling; nodes of kind 1 without the normal bias.
void RenderShadowCasters(const ShadowMapJobHeader& header, const ShadowCasterDraw* draws, uint32_t count, int sliceBit,
                         bool dynamicBatching, ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    const RenderNode* nodes = header.drawNodes;
    if (nodes == nullptr || count == 0)
        return;
    // The draws for this slice are counted first, so that a slice without casters returns before
    // touching the depth bias, cull mode or bias parameter, and the statistics grow only by draws
    // whose mask has the bit.
    uint32_t records = 0;
    for (uint32_t i = 0; i < count; ++i)
        records += (draws[i].cascadeMask & (1u << sliceBit)) != 0 ? 1u : 0u;
    device.GetStats().GetMemoryCounters().shadowCasters += records;
    if (records == 0)
        return;
    BatchDrawer drawer(device);
    drawer.Start(nodes, dynamicBatching);
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    // The bias in force on entry is taken as the full bias and put back at the end, so the caller
    // must have set it before this call: per cascade, for the spot view, or once for all cube
    // faces.
    const Vector4f fullBias = builtins.GetVectorParam(kShaderVecQuarnLightShadowBias);
    // Only z carries the normal bias; x, y and w stay, so these casters keep their depth bias.
    const Vector4f noNormalBias(fullBias.x, fullBias.y, 0.0f, fullBias.w);
    const int32_t savedCull = device.GetForcedCullMode();
    device.SetDepthBiasOffset(1.0f, 1.0f);
    const SharedMaterialData* previousMaterial = nullptr;
    const Shader* previousShader = nullptr;
    int previousPass = -1;
    bool previousMirrored = false;
    bool previousTwoSided = false;
    bool previousNoNormalBias = false;
    int previousFadeSign = 0;
    bool havePrevious = false;
    uint32_t previousHash = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ShadowCasterDraw& draw = draws[i];
        if ((draw.cascadeMask & (1u << sliceBit)) == 0)
            continue;
        const RenderNode& node = nodes[draw.nodeIndex];
        int passIndex = 0;
        // The pass is looked up by the subshader chosen during setup. passIndex is filled in by
        // the call and is part of the batch comparison below.
        Tintwork::Pass* pass = draw.shader->GetShadowCasterPass(draw.subShader, passIndex);
        if (pass == nullptr)
            continue;
        // Mirroring reverses triangle winding, so mirrored and unmirrored casters can't share a
        // batch; the device is told the sign for each new batch.
        const bool mirrored = (node.rendererData.transformType & GfxDevice::kTransformFlagMirrored) != 0;
        const bool twoSided = draw.twoSided != 0;
        const bool kindWithoutNormalBias = GetRenderNodeKind(node) == kRenderNodeKindNoShadowNormalBias;
        // Only the sign is compared: fades of 0.3 and 0.7 both give 1 and can stay together, while
        // -0.3 gives -1 and starts a new batch.
        const int fadeSign = node.lodFade < 0.0f ? -1 : node.lodFade > 0.0f ? 1 : 0;
        // Nodes already added have not necessarily been drawn yet. They must be flushed before the
        // bias parameter changes, or they would be drawn with the next caster's bias.
        if (!havePrevious || kindWithoutNormalBias != previousNoNormalBias)
        {
            drawer.Flush();
            builtins.SetVectorParam(kShaderVecQuarnLightShadowBias, kindWithoutNormalBias ? noNormalBias : fullBias);
        }
        // havePrevious forces the first caster through this branch, since the previous values
        // start out as null, -1, false and 0 and describe no applied pass. Any state that affects
        // how a caster draws must be compared here, or a caster would inherit it from the batch
        // before.
        if (!havePrevious || kindWithoutNormalBias != previousNoNormalBias || draw.material != previousMaterial ||
            draw.shader != previousShader || passIndex != previousPass || mirrored != previousMirrored ||
            twoSided != previousTwoSided || fadeSign != previousFadeSign || node.propertiesHash != previousHash)
        {
            drawer.Flush();
            SetLODFadeDirect(device, passContext, node.lodFade);
            device.SetWorldTransformSign(mirrored);
            // Cull mode 0 draws both faces; other casters return to the mode that was forced on
            // entry, not to a fixed one.
            device.OverrideCullMode(twoSided ? 0 : savedCull);
            drawer.ApplyPass(passContext, *const_cast<SharedMaterialData*>(draw.material), draw.shader, *pass,
                             passIndex, (node.nodeFlags & kRenderNodeBatchable) == 0, nullptr);
            previousMaterial = draw.material;
            previousShader = draw.shader;
            previousPass = passIndex;
            previousMirrored = mirrored;
            previousTwoSided = twoSided;
            previousNoNormalBias = kindWithoutNormalBias;
            previousFadeSign = fadeSign;
            previousHash = node.propertiesHash;
            // The previous values are recorded only after the pass has been applied, so casters
            // skipped above for want of a pass never count as the previous one.
            havePrevious = true;
        }
        else if (draw.shader->IsBatchingDisabled(node.lodFade))
        {
            drawer.Flush();
        }
        drawer.Add(draw.nodeIndex, draw.subset);
    }
    // The last batch is still pending and depends on the state set above, so it goes out before
    // the sign, cull mode, depth offset and bias are restored.
    drawer.Flush();
    device.SetWorldTransformSign(false);
    device.OverrideCullMode(savedCull);
    device.SetDepthBiasOffset(0.0f, 0.0f);
    builtins.SetVectorParam(kShaderVecQuarnLightShadowBias, fullBias);
}

void SetLightShadowBias(const Vector4f& bias)
{
    GetGfxDevice().GetBuiltinParamValues().SetVectorParam(kShaderVecQuarnLightShadowBias, bias);
}
}  // namespace

// Runs the light's buffers for one event outside RenderShadowMap. An event out of range or without
// buffers does nothing. All buffers are prepared before the first one executes.
void RunLightShadowEvent(const SharedLightData& light, int event, ShaderPassContext& passContext,
                         RenderNodeQueue& nodes)
{
    if (event < 0 || event >= kLightEventCount || light.m_CommandBuffers[event].empty())
        return;
    PrepareLightCommandBuffers(light, event, passContext, nodes);
    ExecuteLightCommandBuffers(light, event, passContext, nodes);
}

// Rounds up to a power of two by copying the highest set bit into every lower bit and adding one.
// Subtracting one first keeps exact powers as they are: 1000 becomes 999, fills to 1023 and gives
// 1024, and 1024 also gives 1024. Both 0 and 1 give 1.
uint32_t NextShadowMapPowerOfTwo(uint32_t x)
{
    if (x <= 1)
        return 1;
    x -= 1;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x + 1;
}

int32_t GetShadowResolutionShift(int32_t lightResolution, int32_t qualityResolution)
{
    const int32_t level = lightResolution == -1 ? qualityResolution : lightResolution;
    return 3 - std::min(3, std::max(0, level));
}

// Picks the side of a square map from the light's size on screen or from its custom resolution. A
// custom value is rounded up to a power of two and skips the quality shift, but the limits at the
// end still apply to it. Area lights get a fixed size at once.
int32_t CalculateShadowMapSize(const ShadowMapSizeInputs& in)
{
    if (in.lightType == kLightArea)
        return kShadowMapAreaLightSize;
    const uint32_t custom = in.customResolution > 0 ? NextShadowMapPowerOfTwo(static_cast<uint32_t>(in.customResolution))
                                                    : 0u;
    int32_t size;
    int32_t minimum;
    int32_t maximum;
    // The rectangle's width and height are fractions of the view, so this is the light's longer
    // side in pixels: half of a 1920 by 1080 view in both directions gives 960.
    const float screen = std::max(in.rectWidth * in.pixelWidth, in.rectHeight * in.pixelHeight);
    switch (in.lightType)
    {
        case kLightDirectional:
        {
            // A directional light covers the whole view, so the view's longer side counts instead
            // of the rectangle. For 1920 pixels, 1920 * 3.8 is about 7296 and rounds up to 8192; a
            // shift of 1 gives 4096, which the big memory limit lets through and the other cuts to
            // 2048.
            const int32_t longest = static_cast<int32_t>(std::max(in.pixelWidth, in.pixelHeight));
            size = custom != 0 ? static_cast<int32_t>(custom)
                               : static_cast<int32_t>(
                                     NextShadowMapPowerOfTwo(static_cast<uint32_t>(static_cast<float>(longest) * 3.8f)) >>
                                     in.shift);
            minimum = kShadowMapMinimumDirectional;
            maximum = std::min(in.bigMemory ? 4096 : 2048, in.maxRenderTextureSize);
            break;
        }
        // For a point light this is the side of one cube face, so its limits are lower. A light
        // 960 pixels across gives 1024 at shift 0 and 512 at shift 1.
        case kLightPoint:
            size = custom != 0 ? static_cast<int32_t>(custom)
                               : static_cast<int32_t>(NextShadowMapPowerOfTwo(static_cast<uint32_t>(screen)) >> in.shift);
            minimum = kShadowMapMinimumLocal;
            maximum = std::min(in.bigMemory ? 1024 : 512, in.maxCubeMapSize);
            break;
        // Spot lights land here. The screen size is doubled before rounding: 960 pixels become
        // 1920 and then 2048.
        default:
            size = custom != 0 ? static_cast<int32_t>(custom)
                               : static_cast<int32_t>(
                                     NextShadowMapPowerOfTwo(static_cast<uint32_t>(2.0f * screen)) >> in.shift);
            minimum = kShadowMapMinimumLocal;
            maximum = std::min(in.bigMemory ? 2048 : 1024, in.maxRenderTextureSize);
            break;
    }
    // The minimum is applied last and so wins if a device limit is smaller than it.
    size = std::min(size, maximum);
    return std::max(size, minimum);
}

int64_t EstimateShadowMapBytes(int32_t width, int32_t height, bool cube)
{
    // A 32-bit depth texel (and colour texel for cube maps), six faces for
    // a cube.
    const int64_t texel = cube ? 8 : 4;
    // Widening the first factor makes the whole product 64-bit. A 4096 square map takes 64 MB, and
    // a cube with 1024 faces takes 48 MB.
    return static_cast<int64_t>(width) * height * texel * (cube ? 6 : 1);
}

// Halves both sides until the map takes less than 30% of the free video memory, keeping their
// ratio. With 1024 MB in total and 924 MB used, 100 MB are free and the budget is about 30720 KB:
// a 4096 square map needs 65536 KB and is halved once, to 16384 KB.
void ApplyShadowMapBudget(int32_t& width, int32_t& height, bool cube, float videoMemoryMB, double usedMB,
                          bool& outNoFreeMemory)
{
    const double totalKB = static_cast<double>(videoMemoryMB) * 1024.0;
    const double usedKB = usedMB * 1024.0;
    outNoFreeMemory = usedKB > totalKB;
    // Use above the total counts as zero free memory instead of going negative. The budget is then
    // 0, the loop condition is always met, and only the size test inside ends the loop.
    const double freeKB = outNoFreeMemory ? 0.0 : totalKB - usedKB;
    const int64_t budgetKB = static_cast<int64_t>(0.3 * freeKB);
    while (EstimateShadowMapBytes(width, height, cube) / 1024 >= budgetKB)
    {
        // Without this exit a zero budget would loop forever. A side below 10 stops the halving,
        // so a map is still made without free memory: a 4096 square one ends at 8 by 8.
        if (height < 10 || width <= 9)
            break;
        width /= 2;
        height /= 2;
    }
}

// Decides how many commands share the drawing. Without graphics jobs, or with no workers reported,
// the answer is 1.
int32_t GetShadowMapCommandCount(bool pointLight, bool graphicsJobs, uint32_t workers, uint32_t casters)
{
    const uint32_t j = std::max<uint32_t>(1u, graphicsJobs ? workers : 1u);
    // A point light is divided by cube faces, so only the divisors of six are used. Each step
    // needs both enough workers and enough casters: 400 casters with 8 workers give 3 commands of
    // two faces each, and 800 casters give 6.
    if (pointLight)
    {
        if (j >= 6 && casters >= 769)
            return 6;
        if (j >= 3 && casters >= 385)
            return 3;
        if (j >= 2 && casters >= 257)
            return 2;
        return 1;
    }
    // The added one gives an empty caster list one command, and the number of workers caps the
    // count.
    return static_cast<int32_t>(std::min<uint32_t>(j, casters / kShadowMapCastersPerCommand + 1));
}

// Returns an inclusive range of faces for command k of n. With n = 3 each command has two faces,
// and k = 1 gets faces 2 and 3. n has to divide six, or the faces left over would belong to no
// command.
void GetShadowMapCommandFaces(int32_t k, int32_t n, int32_t& first, int32_t& last)
{
    const int32_t per = kShadowCubeFaceCount / std::max(1, n);
    first = k * per;
    last = first + per - 1;
}

// Packs the state into one integer, so a plain ascending sort groups casters that can share a
// batch. From the top: two-sidedness in bit 63, material in 40-62, the second batching flag in 39,
// batching key in 23-38, subset in 15-22 and depth below. Depth therefore only orders draws that
// agree in everything else.
uint64_t MakeShadowCasterSortKey(float depth, uint32_t subset, uint32_t batchingKey, bool secondBatchingWord,
                                 uint32_t materialSortKey, bool twoSided)
{
    const float clamped = std::min(1.0f, std::max(0.0f, depth));
    // The largest depth, 1, gives 16383, which fits under the mask, so depth can't spill into the
    // subset bits; 0.5 gives 8191.
    uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(clamped * 16383.0f)) & 0x7FFFu;
    // The wider fields are cut to their bit ranges, so different subsets or materials may share a
    // key. That costs only grouping, because RenderShadowCasters compares the real state.
    key |= static_cast<uint64_t>(subset & 0xFFu) << 15;
    key |= static_cast<uint64_t>(batchingKey & 0xFFFFu) << 23;
    key |= static_cast<uint64_t>(secondBatchingWord ? 1u : 0u) << 39;
    key |= static_cast<uint64_t>(materialSortKey & 0x7FFFFFu) << 40;
    key |= static_cast<uint64_t>(twoSided ? 1u : 0u) << 63;
    return key;
}

// Gathers everything the shadow code needs into one value, which PrepareShadowMap copies into the
// header so that the setup job and the commands read the same settings. A manager that doesn't
// exist leaves the fields at their defaults.
ShadowMapSettings GetCurrentShadowMapSettings()
{
    ShadowMapSettings settings;
    if (const QualitySettings* quality = GetQualitySettingsPtr())
    {
        const QualitySetting& level = quality->GetCurrent();
        settings.qualityShadows = level.shadows;
        settings.shadowResolution = level.shadowResolution;
        settings.shadowProjection = level.shadowProjection;
        settings.shadowCascades = level.shadowCascades;
        settings.shadowDistance = level.shadowDistance;
        settings.shadowNearPlaneOffset = level.shadowNearPlaneOffset;
        settings.shadowCascade2Split = level.shadowCascade2Split;
        settings.shadowCascade4Split = level.shadowCascade4Split;
    }
    if (const BuildSettings* build = GetBuildSettingsPtr())
    {
        settings.hasShadows = build->hasShadows;
        settings.hasSoftShadows = build->hasSoftShadows;
        settings.dynamicBatching = build->enableDynamicBatching;
    }
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    if (const GraphicsSettings* graphics = TryGetGraphicsSettings())
        settings.useCascadedShadowMaps = graphics->UsesCascadedShadowMaps(caps.activeTier);
    settings.videoMemoryMB = caps.videoMemoryMB;
    // The render texture memory is converted from bytes to megabytes, the unit
    // ApplyShadowMapBudget expects.
    settings.usedVideoMemoryMB = static_cast<double>(GetRenderTextureMemory()) / (1024.0 * 1024.0);
    // A device that reports no limit gets a usable one; zero would push every map down to the
    // minimum size.
    settings.maxRenderTextureSize = caps.maxRenderTextureSize > 0 ? caps.maxRenderTextureSize : 4096;
    settings.maxCubeMapSize = caps.maxCubeMapSize > 0 ? caps.maxCubeMapSize : 2048;
    settings.nativeShadowMaps = caps.hasNativeShadowMaps;
    settings.cubeRenderTextures = caps.hasCubeRenderTextures;
    settings.cubeShadowMapsInARGB32 = caps.cubeShadowMapsInARGB32;
    settings.renderTextureFormats = 0;
    // One bit per format number, which ChooseCubeShadowMapFormat tests. The second bound keeps the
    // shift inside the 32-bit mask.
    for (int format = 0; format < kRTFormatCount && format < 32; ++format)
        if (caps.supportsRenderTextureFormat[format])
            settings.renderTextureFormats |= 1u << static_cast<uint32_t>(format);
    settings.disablesSoftShadows = caps.disablesSoftShadows;
    settings.shaderLevel = caps.shaderCapsLevel;
    settings.doublesSpotAndPointShadowBias = caps.doublesSpotAndPointShadowBias;
    settings.shadowMapsAlwaysFiltered = caps.shadowMapsAlwaysFiltered;
    settings.noFilteredSoftShadowMaps = caps.noFilteredSoftShadowMaps;
    return settings;
}

// Returns 1 for filtered sampling and 0 for none. Formats other than the native shadow map always
// get 0. A device that always filters shadow maps is tested first and so overrides the flag
// against filtered soft maps.
int GetShadowMapFilterMode(int32_t format, const ShadowMapSettings& settings, int32_t shadowType)
{
    if (format != kRTFormatShadowMap)
        return 0;
    if (settings.shadowMapsAlwaysFiltered)
        return 1;
    return (settings.useCascadedShadowMaps || shadowType > 1) && !settings.noFilteredSoftShadowMaps ? 1 : 0;
}

float GetSpotAndPointShadowBias(float bias, const ShadowMapSettings& settings)
{
    return settings.doublesSpotAndPointShadowBias ? bias * 2.0f : bias;
}

// Returns -1 when no usable format exists, and PrepareShadowMap then gives up on the point light's
// map. When the device wants ARGB32 there is no fallback to a float format; otherwise the first
// supported one in the list wins.
int32_t ChooseCubeShadowMapFormat(const ShadowMapSettings& settings)
{
    if (!settings.cubeRenderTextures)
        return -1;
    const auto supported = [&settings](int32_t format) {
        return (settings.renderTextureFormats & (1u << static_cast<uint32_t>(format))) != 0;
    };
    if (settings.cubeShadowMapsInARGB32)
        return supported(kRTFormatARGB32) ? kRTFormatARGB32 : -1;
    for (int32_t format : {kRTFormatRFloat, kRTFormatRGFloat, kRTFormatRHalf})
        if (supported(format))
            return format;
    return -1;
}

// --- The header ---

ShadowMapJobHeader::ShadowMapJobHeader(SharedLightData& lightData)
    : light(&lightData),
      lightType(lightData.m_Type),
      width(0),
      height(0),
      format(kRTFormatDepth),
      cube(false),
      nodes(kMemTempJobAlloc),
      drawNodes(nullptr),
      draws(kMemTempJobAlloc),
      drawBounds(kMemTempJobAlloc),
      columns(1),
      rows(1),
      tileWidth(0),
      tileHeight(0)
{
    // The header holds a reference for its whole life, as the setup job and the commands read the
    // light through this pointer. The destructor gives it back.
    light->AddRef();
    splits.count = 1;
    spotView.SetIdentity();
    spotProjection.SetIdentity();
    for (int i = 0; i < kMaxShadowCascades; ++i)
    {
        // Cascades start out as unused: a zero matrix, not valid, and a sphere whose w of minus
        // infinity lies below any squared distance. Slots past the light's cascade count go on
        // looking empty to code that reads all four.
        cascades.worldToShadow[i].SetZero();
        cascades.spheres[i] = Vector4f(0.0f, 0.0f, 0.0f, -kInfinity);
        cascades.cascades[i].valid = false;
    }
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    // The setup job writes into this object and reads its nodes and light, so the wait must come
    // before any of them is given up.
    SyncFence(setupFence);
    nodes.Clear();
    light->Release();
}

// Calls each renderer type's cull callbacks once with all of that type's casters, gathered over
// all culling lists. Types without callbacks are skipped before the lists are walked, and a type
// with no casters gets no call.
void InvokeShadowCasterTypeCallbacks(const ShadowCasterCullRecord& record, const CameraCullingResults& results,
                                     const SharedLightData& light)
{
    dynamic_array<BaseRenderer*> renderers(kMemTempAlloc);
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
    {
        RendererCullCallbackList* callbacks = GetRendererCullCallbacks(type);
        if (callbacks == nullptr || callbacks->GetCount() == 0)
            continue;
        renderers.clear();
        for (int list = 0; list < kCullingListCount; ++list)
        {
            const CullingNodeList& nodes = results.sceneCullingParameters.renderers[list];
            const VisibleIndexList& casters = record.casters[list];
            if (nodes.nodes == nullptr || casters.indices == nullptr)
                continue;
            for (uint32_t i = 0; i < casters.count; ++i)
            {
                // Caster indices refer to the node list of the same culling list number, so the
                // two must be walked in step. Nodes without a renderer are passed over.
                BaseRenderer* renderer = nodes.nodes[casters.indices[i]].renderer;
                if (renderer != nullptr && (static_cast<uint32_t>(renderer->GetRendererType()) & 0x3Fu) == type)
                    renderers.push_back(renderer);
            }
        }
        if (!renderers.empty())
            InvokeRendererTypeCallbacks(*callbacks, renderers.data(), static_cast<int>(renderers.size()),
                                        GetCurrentCamera(), light.m_WorldToLocalMatrix);
    }
}

// Returns a header the caller must release, or null when the light gets no map. On success the
// setup job is already scheduled, so the draws, cascades and matrices belong to that job until
// setupFence is synced.
ShadowMapJobHeader* PrepareShadowMap(const CameraCullingResults& results, const ActiveLight& light,
                                     const MinMaxAABB& receiverBounds, const ShadowMapSettings& settings)
{
    if (!receiverBounds.IsValid() || light.lightData == nullptr || settings.qualityShadows == 0)
        return nullptr;
    if (light.shadowCasterIndex < 0 || static_cast<uint32_t>(light.shadowCasterIndex) >= results.shadowCullRecordCount ||
        results.cameraRenderData == nullptr)
        return nullptr;
    ShadowCasterCullRecord& record = results.shadowCullRecords[light.shadowCasterIndex];
    // The caster lists are written by the culling job behind this fence, so nothing may read the
    // record earlier.
    SyncFence(record.fence);
    const SharedLightData& lightData = *light.lightData;
    // The light's casters count as seen this frame, like the camera's
    // visible renderers.
    InvokeSceneCulledCallbacks(record.casters);
    InvokeShadowCasterTypeCallbacks(record, results, lightData);

    ShadowMapJobHeader* header =
        new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeader), 16))
            ShadowMapJobHeader(*light.lightData);
    header->receiverBounds = receiverBounds;
    header->settings = settings;
    header->camera = *results.cameraRenderData;
    // The camera is copied into the header without its link to the culling parameters, so code
    // that works from the header, the setup job included, can't use that pointer.
    header->camera.cullingParameters = nullptr;
    const CameraRenderData& camera = header->camera;
    if (lightData.m_Type == kLightDirectional)
    {
        const int count = GetDirectionalShadowCascadeCount(camera.orthographic, settings.useCascadedShadowMaps,
                                                           settings.shadowCascades);
        CalculateShadowCascadeSplits(count, camera.nearClip, camera.shadowDistance, settings.shadowCascade2Split,
                                     settings.shadowCascade4Split, header->splits);
    }
    else
    {
        // Point and spot lights have no cascades: one split runs from the near plane to the shadow
        // distance.
        CalculateShadowCascadeSplits(1, camera.nearClip, camera.shadowDistance, 0.0f, Vector3f(), header->splits);
    }

    RenderNodeExtraction* extraction =
        ExtractRenderNodesBegin(header->nodes, results.sceneCullingParameters.renderers, record.casters,
                                results.sceneCullingParameters.lodData, kExtractShadowCasterFlags);
    // Nothing has been begun in this case, so releasing the header is enough. Each later exit has
    // to end the extraction first.
    if (extraction == nullptr)
    {
        header->Release();
        return nullptr;
    }

    ShadowMapSizeInputs size;
    size.lightType = lightData.m_Type;
    size.customResolution = lightData.m_Shadows.m_CustomResolution;
    size.shift = GetShadowResolutionShift(lightData.m_Shadows.m_Resolution, settings.shadowResolution);
    size.pixelWidth = camera.pixelWidth;
    size.pixelHeight = camera.pixelHeight;
    size.rectWidth = light.screenRect[0].z;
    size.rectHeight = light.screenRect[0].w;
    // With a rectangle per eye, the larger extent in each direction counts, so that the one map is
    // fine enough for both eyes.
    if (light.hasPerEyeRects != 0)
    {
        size.rectWidth = std::max(size.rectWidth, light.screenRect[1].z);
        size.rectHeight = std::max(size.rectHeight, light.screenRect[1].w);
    }
    size.bigMemory = settings.videoMemoryMB >= 480.0f;
    size.maxRenderTextureSize = settings.maxRenderTextureSize;
    size.maxCubeMapSize = settings.maxCubeMapSize;
    header->width = header->height = CalculateShadowMapSize(size);
    if (lightData.m_Type == kLightPoint)
    {
        header->format = ChooseCubeShadowMapFormat(settings);
        if (header->format < 0)
        {
            // The extraction fills the header's node queue, so it has to be ended before the
            // release can destroy that queue.
            ExtractRenderNodesEnd(extraction);
            header->Release();
            return nullptr;
        }
        header->cube = true;
    }
    else
    {
        // Two cascades use a map twice as wide as it is high, such as 2048 by 1024. The halving
        // comes before the budget so that the estimate uses the real size.
        if (header->splits.count == 2)
            header->height /= 2;
        header->format = settings.nativeShadowMaps ? kRTFormatShadowMap : kRTFormatDepth;
    }

    bool noFreeMemory = false;
    ApplyShadowMapBudget(header->width, header->height, header->cube, settings.videoMemoryMB,
                         settings.usedVideoMemoryMB, noFreeMemory);
    if (noFreeMemory)
        LogOnce("Shadow map of light " + std::to_string(lightData.m_InstanceID) +
                    " reduced: the render textures use more than the device's video memory",
                kLogModeWarning, lightData.m_InstanceID);
    // The extraction is ended before the size is tested, so it is closed on the failing path too.
    // The nodes must also be complete before the job below reads them.
    const bool prepared = ExtractRenderNodesEnd(extraction);
    if (header->width < 5 || header->height < 5 || !prepared)
    {
        header->Release();
        return nullptr;
    }
    // Scheduled last, because the job reads the size, splits, settings and nodes set above.
    ScheduleJob(header->setupFence, &SetupShadowMapJobEntry, header);
    return header;
}

// Turns the extracted nodes into sorted draws and computes the light's views. It writes only into
// the header and works from the copied camera and settings.
void SetupShadowMapJob(ShadowMapJobHeader& header)
{
    const SharedLightData& light = *header.light;
    const CameraRenderData& camera = header.camera;
    const RenderNode* nodes = header.nodes.GetNodes();
    const uint32_t nodeCount = header.nodes.GetNodeCount();
    header.drawNodes = nodes;
    // Only nodes that yield a draw widen these bounds. For a directional light, casters inside the
    // camera's frustum are kept apart from the rest, so that distant ones don't stretch the
    // cascades.
    MinMaxAABB inView;
    MinMaxAABB outside;
    for (uint32_t n = 0; n < nodeCount; ++n)
    {
        const RenderNode& node = nodes[n];
        const AABB& bounds = node.rendererData.worldAABB;
        bool added = false;
        // Each material slot with a usable shadow-caster pass becomes its own draw, so a node with
        // three such slots adds three entries, all with the same node index and bounds.
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
        {
            const SharedMaterialData* material = ShadowSlotMaterial(node, slot);
            Shader* shader = material != nullptr ? material->shader : nullptr;
            if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
                continue;
            const int32_t subShader = shader->GetChosenSubShaderIndex();
            int passIndex = 0;
            if (subShader < 0 || shader->GetShadowCasterPass(subShader, passIndex) == nullptr)
                continue;
            const bool twoSided = node.rendererData.GetCastShadows() == 2;
            ShadowCasterDraw draw;
            draw.nodeIndex = n;
            draw.subset = ShadowSlotSubset(node, slot);
            draw.shader = shader;
            draw.material = material;
            draw.subShader = subShader;
            draw.pass = passIndex;
            // A draw starts in all four slices. Cascade culling narrows this for directional
            // lights and MarkCubeFaceCasters overwrites it for each cube face; a spot light keeps
            // it and draws slice 0.
            draw.cascadeMask = 0xF;
            draw.twoSided = twoSided ? 1 : 0;
            draw.sortKey = MakeShadowCasterSortKey(ShadowCasterDepth(camera.cullingWorldToClip, bounds.m_Center),
                                                   draw.subset, node.meshID, node.staticBatchMeshID != 0,
                                                   static_cast<uint32_t>(material->owner), twoSided);
            header.draws.push_back(draw);
            // The bounds are repeated for every draw, which keeps this array index for index with
            // the draws, as the cascade culling needs.
            header.drawBounds.push_back(bounds);
            added = true;
        }
        if (!added)
            continue;
        MinMaxAABB& grow =
            light.m_Type == kLightDirectional && IntersectAABBFrustum(bounds, camera.cameraPlanes) ? inView : outside;
        grow.Encapsulate(bounds.m_Center - bounds.m_Extent);
        grow.Encapsulate(bounds.m_Center + bounds.m_Extent);
    }
    header.casterBounds = inView;
    // The outside casters count only when none is in view. For point and spot lights every caster
    // went there, so these are simply the bounds of all of them.
    if (!inView.IsValid() && outside.IsValid())
        header.casterBounds = outside;

    if (light.m_Type == kLightDirectional)
    {
        // The tile grid follows from the cascade count, and all tiles have the same size.
        // RenderShadowMapCommand uses the same columns and tile sizes to place its viewports.
        GetShadowCascadeTiles(header.splits.count, header.columns, header.rows);
        header.tileWidth = header.width / header.columns;
        header.tileHeight = header.height / header.rows;
        DirectionalShadowInputs inputs;
        inputs.lightX = light.m_WorldMatrix.GetAxisX();
        inputs.lightY = light.m_WorldMatrix.GetAxisY();
        inputs.lightDir = light.m_WorldMatrix.GetAxisZ();
        inputs.casterBounds = header.casterBounds;
        inputs.receiverBounds = header.receiverBounds;
        inputs.shadowProjection = header.settings.shadowProjection;
        inputs.shadowNearPlaneOffset = header.settings.shadowNearPlaneOffset;
        inputs.mapWidth = header.width;
        inputs.mapHeight = header.height;
        CalculateDirectionalShadowCascades(camera, inputs, header.splits, header.cascades);
        dynamic_array<uint8_t> masks(kMemTempJobAlloc);
        masks.resize_initialized(header.draws.size(), 0xF);
        CullCastersPerCascade(header.drawBounds.data(), masks.data(), static_cast<int>(masks.size()), header.cascades,
                              header.splits, inputs.lightX, inputs.lightY, inputs.lightDir, camera,
                              header.settings.shadowProjection == 1);
        // masks[i] belongs to draws[i], so the masks must be copied back before the sort at the
        // end reorders the draws.
        for (size_t i = 0; i < masks.size(); ++i)
            header.draws[i].cascadeMask = masks[i];
        FinishShadowCascades(header.splits.count, header.cascades);
    }
    else if (light.m_Type == kLightPoint)
    {
        header.tileWidth = header.width;
        header.tileHeight = header.height;
        SetupPointLightShadowFaces(header);
    }
    else
    {
        header.tileWidth = header.width;
        header.tileHeight = header.height;
        Matrix4x4f worldToShadow;
        CalculateSpotLightShadowMatrices(light.m_WorldToLocalMatrix, light.m_CotanHalfSpotAngle,
                                         light.GetEffectiveRange(), light.m_Shadows.m_NearPlane, header.spotView,
                                         header.spotProjection, worldToShadow);
        // A spot light uses the first cascade slot for its single matrix, so readers of the
        // cascades find it in the same place as a directional light's.
        header.cascades.worldToShadow[0] = worldToShadow;
        header.cascades.cascades[0].valid = true;
    }
    // Sorting comes last because the cascade step relies on the draws still matching drawBounds.
    // Afterwards only the draws are in drawing order, not the bounds.
    std::sort(header.draws.begin(), header.draws.end(),
              [](const ShadowCasterDraw& a, const ShadowCasterDraw& b) { return a.sortKey < b.sortKey; });
}

void SetupPointLightShadowFaces(ShadowMapJobHeader& header)
{
    const SharedLightData& light = *header.light;
    for (int face = 0; face < kShadowCubeFaceCount; ++face)
        CalculatePointLightFace(face, light.GetPosition(), light.GetEffectiveRange(), light.m_Shadows.m_NearPlane,
                                header.faceViews[face], header.faceProjections[face], header.faceDirections[face]);
}

// Sets bit 0 for the casters that touch this face and clears the mask otherwise, so the face is
// drawn as slice 0. It works on the command's own copy, because commands that draw other faces
// need other masks at the same time.
void MarkCubeFaceCasters(const ShadowMapJobHeader& header, int face, ShadowCasterDraw* draws, uint32_t count)
{
    Plane planes[kPlaneFrustumCount];
    ExtractFrustumPlanes(header.faceProjections[face] * header.faceViews[face], planes);
    for (uint32_t i = 0; i < count; ++i)
    {
        ShadowCasterDraw& draw = draws[i];
        // The mask 0xF tests only the first four planes of the frustum. A draw without nodes to
        // look up counts as outside.
        const bool inside = header.drawNodes != nullptr &&
                            IntersectAABBPlaneMask(header.drawNodes[draw.nodeIndex].rendererData.worldAABB, planes, 0xFu);
        draw.cascadeMask = inside ? 1 : 0;
    }
}

ShadowMapJobHeaderScratch::ShadowMapJobHeaderScratch()
    : texture(nullptr),
      passContext(kMemTempJobAlloc),
      casters(kMemTempJobAlloc),
      dynamicBatching(true),
      firstFace(0),
      lastFace(kShadowCubeFaceCount - 1)
{
}

// Appends one scratch per command to out, each with a reference the caller must release. Point
// light commands each get every caster and a share of the faces; other commands get every view and
// a share of the casters.
void MakeShadowMapCommands(const ShadowMapJobHeader& header, RenderTexture* texture, const ShaderPassContext& passContext,
                           bool graphicsJobs, uint32_t workers, dynamic_array<ShadowMapJobHeaderScratch*>& out)
{
    const bool point = header.lightType == kLightPoint;
    const uint32_t casters = static_cast<uint32_t>(header.draws.size());
    const int32_t commands = GetShadowMapCommandCount(point, graphicsJobs, workers, casters);
    const uint32_t per = casters / static_cast<uint32_t>(commands);
    for (int32_t k = 0; k < commands; ++k)
    {
        ShadowMapJobHeaderScratch* scratch =
            new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeaderScratch), 16))
                ShadowMapJobHeaderScratch();
        scratch->texture = texture;
        // Each command enables keywords on its own context, so the copy keeps commands from
        // disturbing each other or the caller.
        scratch->passContext.CopyFrom(passContext);
        scratch->dynamicBatching = header.settings.dynamicBatching && !graphicsJobs;
        const uint32_t first = point ? 0u : per * static_cast<uint32_t>(k);
        // The last command also takes the remainder: 1000 casters over 3 commands make shares of
        // 333, 333 and 334. The shares are contiguous, so each stays in sort order.
        const uint32_t end = point || k == commands - 1 ? casters : first + per;
        scratch->casters.assign(header.draws.begin() + first, header.draws.begin() + end);
        if (point)
            GetShadowMapCommandFaces(k, commands, scratch->firstFace, scratch->lastFace);
        out.push_back(scratch);
    }
}

// Draws one command's share on the device the scratch names. The header is const here because
// several commands may read it at once; whatever changes lives in the scratch or on the device.
// Wireframe, winding and the camera position are saved first and restored at the end.
void RenderShadowMapCommand(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* argHeader)
{
    ShadowMapJobHeaderScratch& scratch = *static_cast<ShadowMapJobHeaderScratch*>(argScratch);
    const ShadowMapJobHeader& header = *static_cast<const ShadowMapJobHeader*>(argHeader);
    GfxDevice& device = *scratch.device;
    const SharedLightData& light = *header.light;
    ShaderPassContext& passContext = scratch.passContext;
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    const bool point = header.lightType == kLightPoint;
    const Vector3f position = light.GetPosition();

    // 1. No wireframe; a point light's face views are rotations, without
    // the mirror of a camera's view: the casters' winding turns with them.
    const bool wireframe = device.GetFillWireframe();
    device.SetFillWireframe(false);
    const bool flipWasOn = GetRenderLoopWindingFlip();
    if (point)
        SetRenderLoopWindingFlip(true);
    // 2. The casters' view: the cube keyword for a point light's distances,
    // the light as the camera.
    const Vector4f savedCameraPosition = builtins.GetVectorParam(kShaderVecWorldSpaceCameraPos);
    if (point)
    {
        passContext.keywords.Enable(kKeywordShadowsCube);
        // Caster passes that measure distances from the camera position must see the light there.
        // The old position returns after the last face.
        builtins.SetVectorParam(kShaderVecWorldSpaceCameraPos, Vector4f(position.x, position.y, position.z, 1.0f));
    }
    else
    {
        passContext.keywords.Disable(kKeywordShadowsCube);
    }

    const uint32_t count = static_cast<uint32_t>(scratch.casters.size());
    if (point)
    {
        // 3. Each face of the command's share.
        for (int32_t face = scratch.firstFace; face <= scratch.lastFace; ++face)
        {
            // Commands own whole faces, so each face can be cleared right before it is drawn. A
            // map shared by several commands can't be cleared here, and RenderShadowMap does it
            // beforehand.
            RenderTexture::SetActive(scratch.texture, 0, face, 0, 0);
            device.ClearTarget(kGfxClearAll, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
            device.SetCameraProjection(header.faceProjections[face]);
            device.SetCameraViewMatrix(header.faceViews[face]);
            MarkCubeFaceCasters(header, face, scratch.casters.data(), count);
            RenderShadowCasters(header, scratch.casters.data(), count, 0, scratch.dynamicBatching, passContext);
        }
    }
    else if (header.lightType == kLightDirectional)
    {
        // 4. Each valid cascade in its tile.
        RenderTexture::SetActive(scratch.texture, 0, -1, 0, 0);
        // Soft cascades filtered in screen space widen the normal bias.
        const float normalBiasScale =
            header.settings.useCascadedShadowMaps && UsesSoftShadowFilter(header.settings, light.m_Shadows.m_Type) ? 2.5f
                                                                                                                  : 1.0f;
        for (int c = 0; c < header.splits.count; ++c)
        {
            const ShadowCascadeInfo& cascade = header.cascades.cascades[c];
            // A cascade without a valid view is skipped, and its tile keeps the cleared value.
            if (!cascade.valid)
                continue;
            // Tiles fill row by row: with two columns, cascade 3 lands in row 1, column 1.
            const int row = c / header.columns;
            const int column = c % header.columns;
            device.SetCameraProjection(cascade.projection);
            device.SetCameraViewMatrix(cascade.view);
            // Read only after the projection has been set, because the value comes from the
            // device's own form of that matrix. It scales the bias to this cascade's depth range.
            const float p22 = device.GetApiProjection().Get(2, 2);
            const float texel = std::max(cascade.texelSize[0], cascade.texelSize[1]);
            // The normal bias grows with the cascade's larger texel side, so coarse cascades are
            // offset further: a bias of 0.4 with 0.02 texels gives 0.008, or 0.02 with the 2.5
            // scale. It has to be set per cascade, before the casters are drawn.
            SetLightShadowBias(Vector4f(-(light.m_Shadows.m_Bias * p22), 1.0f,
                                        light.m_Shadows.m_NormalBias * normalBiasScale * texel, 0.0f));
            device.SetViewportRect(column * header.tileWidth, row * header.tileHeight, header.tileWidth,
                                   header.tileHeight);
            // A single cascade leaves a border of one texel undrawn, which keeps the cleared
            // value: a 1024 tile draws only 1022 by 1022 texels. With several cascades the tiles
            // are drawn to their edges.
            if (header.splits.count == 1)
                device.SetScissorBox(RectInt{column * header.tileWidth + 1, row * header.tileHeight + 1,
                                             header.tileWidth - 2, header.tileHeight - 2});
            RenderShadowCasters(header, scratch.casters.data(), count, c, scratch.dynamicBatching, passContext);
            if (header.splits.count == 1)
                device.TurnOffScissor();
        }
    }
    else
    {
        // 5. The spot view.
        RenderTexture::SetActive(scratch.texture, 0, -1, 0, 0);
        device.SetCameraProjection(header.spotProjection);
        device.SetCameraViewMatrix(header.spotView);
        // A spot light has no normal bias, and its depth bias is doubled on devices that ask for
        // it.
        SetLightShadowBias(
            Vector4f(GetSpotAndPointShadowBias(light.m_Shadows.m_Bias, header.settings), 0.0f, 0.0f, 0.0f));
        RenderShadowCasters(header, scratch.casters.data(), count, 0, scratch.dynamicBatching, passContext);
    }

    // 6. The view and the winding back.
    if (point)
        builtins.SetVectorParam(kShaderVecWorldSpaceCameraPos, savedCameraPosition);
    if (point)
        SetRenderLoopWindingFlip(flipWasOn);
    device.SetFillWireframe(wireframe);
}

// Returns a texture taken from the temporary pool, which the caller must give back, or null when
// the pool, the buffer or its creation fails. On those failures the header stays the caller's to
// release, and nothing has been drawn.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassContext& passContext)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    const bool point = header.lightType == kLightPoint;
    RenderTexture* texture = pool->GetTempBuffer(header.width, header.height, kDepthFormat24, header.format,
                                                 header.cube ? kTempBufferCube : 0u);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Shadowmap");
    texture->SetFilterMode(GetShadowMapFilterMode(header.format, header.settings, header.light->m_Shadows.m_Type));
    if (!texture->IsCreated() && !texture->Create())
    {
        // A buffer that couldn't be created still belongs to the pool and has to go back.
        pool->ReleaseTempBuffer(texture);
        return nullptr;
    }
    PrepareLightCommandBuffers(*header.light, kLightEventShadowMapStart, passContext, header.nodes);
    PrepareLightCommandBuffers(*header.light, kLightEventShadowMapEnd, passContext, header.nodes);
    // From here on the draws, matrices and tile sizes are read, and they are complete only once
    // the setup job has finished.
    SyncFence(header.setupFence);

    GfxDevice& device = GetGfxDevice();
    const SharedLightData& light = *header.light;
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    const Vector3f position = light.GetPosition();
    const Vector3f direction = light.GetForward();
    // A w of 0 marks a direction, negated so that it points towards the light, and a w of 1 marks
    // a position.
    builtins.SetVectorParam(kShaderVecWorldSpaceLightPos0,
                            header.lightType == kLightDirectional ? Vector4f(-direction.x, -direction.y, -direction.z, 0.0f)
                                                                  : Vector4f(position.x, position.y, position.z, 1.0f));
    if (point)
    {
        // The shader value holds the reciprocal of the range, so a range of 10 is stored as 0.1. A
        // range of zero gives 0 instead of a division by zero.
        const float range = light.GetEffectiveRange();
        builtins.SetVectorParam(kShaderVecLightPositionRange,
                                Vector4f(position.x, position.y, position.z, range > 0.0f ? 1.0f / range : 0.0f));
        // The bias is the same for all six faces, so it is set once here; directional and spot
        // commands set their own per view.
        SetLightShadowBias(
            Vector4f(GetSpotAndPointShadowBias(light.m_Shadows.m_Bias, header.settings), 0.0f, 0.0f, 0.0f));
    }
    // A cube's faces are made current and cleared one at a time by the
    // commands.
    if (!point)
    {
        RenderTexture::SetActive(texture, 0, -1, 0, 0);
        device.ClearTarget(kGfxClearAll, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    }
    // These run before the commands are made, so what they change in the pass context is in the
    // copy each scratch takes.
    ExecuteLightCommandBuffers(*header.light, kLightEventShadowMapStart, passContext, header.nodes);

    dynamic_array<ShadowMapJobHeaderScratch*> scratches(kMemTempAlloc);
    MakeShadowMapCommands(header, texture, passContext, passContext.jobifiedRendering != 0, GetJobQueueThreadCount(),
                          scratches);
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> arguments(kMemTempAlloc);
    // The device takes an array of base-class pointers, so the scratches are listed again under
    // that type.
    for (ShadowMapJobHeaderScratch* scratch : scratches)
        arguments.push_back(scratch);
    JobFence none;
    device.RunAsyncScratches(static_cast<int>(arguments.size()), &RenderShadowMapCommand, arguments.data(), &header,
                             none);
    // Gives up the references that MakeShadowMapCommands handed out through the array.
    for (ShadowMapJobHeaderScratch* scratch : scratches)
        scratch->Release();
    // After the casters only the buffers' global properties apply.
    for (RenderingCommandBuffer* buffer : header.light->m_CommandBuffers[kLightEventShadowMapEnd])
        if (buffer != nullptr)
            buffer->ExecutePropertyCommands(passContext);
    return texture;
}

namespace
{
bool s_RenderLoopWindingFlip = false;
}

// The flag is kept here as well as on the device so that a command can read the current state,
// change it for a point light and put it back. Changing the device's flip without this function
// would leave the two out of step.
void SetRenderLoopWindingFlip(bool flip)
{
    s_RenderLoopWindingFlip = flip;
    GetGfxDevice().SetUserWindingFlip(flip);
}

bool GetRenderLoopWindingFlip()
{
    return s_RenderLoopWindingFlip;
}

// Hands the receivers' side its cascade values. All four entries of each array are read whatever
// the count, so unused cascades need defined values. The first matrix isn't uploaded here and
// serves only as the base of the scales.
void SetShadowMatrices(const Matrix4x4f worldToShadow[4], int32_t cascadeCount, const float splitDistances[5],
                       const Vector4f spheres[4], ShaderPassContext& passContext)
{
    BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    builtins.SetMatrixParam(kShaderMatQuarnWorldToShadow1, worldToShadow[1]);
    builtins.SetMatrixParam(kShaderMatQuarnWorldToShadow2, worldToShadow[2]);
    builtins.SetMatrixParam(kShaderMatQuarnWorldToShadow3, worldToShadow[3]);
    // Five distances bound four cascades: cascade i starts at entry i and ends at entry i + 1, so
    // each far value equals the next near value.
    builtins.SetVectorParam(kShaderVecLightSplitsNear,
                            Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]));
    builtins.SetVectorParam(kShaderVecLightSplitsFar,
                            Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]));
    builtins.SetVectorParam(kShaderVecQuarnShadowSplitSpheres0, spheres[0]);
    builtins.SetVectorParam(kShaderVecQuarnShadowSplitSpheres1, spheres[1]);
    builtins.SetVectorParam(kShaderVecQuarnShadowSplitSpheres2, spheres[2]);
    builtins.SetVectorParam(kShaderVecQuarnShadowSplitSpheres3, spheres[3]);
    // The four w components are collected into one vector so that a shader can compare all
    // cascades at once.
    builtins.SetVectorParam(kShaderVecQuarnShadowSplitSqRadii,
                            Vector4f(spheres[0].w, spheres[1].w, spheres[2].w, spheres[3].w));
    float scales[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The length of the matrix's X axis tells how strongly a cascade scales the world, so the
    // ratio gives its size relative to the first: lengths of 0.1 and 0.05 give a scale of 2. The
    // small addend keeps a zero matrix, as unused cascades have, from dividing by zero.
    const float first = Magnitude(worldToShadow[0].GetAxisX()) + 1e-6f;
    for (int i = 1; i < 4; ++i)
        scales[i] = first / (Magnitude(worldToShadow[i].GetAxisX()) + 1e-6f);
    builtins.SetVectorParam(kShaderVecQuarnShadowCascadeScales, Vector4f(scales[0], scales[1], scales[2], scales[3]));
    // The keyword is set or cleared on every call, so a cascaded light drawn after a
    // single-cascade one doesn't inherit it.
    if (cascadeCount < 2)
        passContext.keywords.Enable(kKeywordShadowsSingleCascade);
    else
        passContext.keywords.Disable(kKeywordShadowsSingleCascade);
}
