/*
 * Renders per-pixel motion vectors for a camera into a pooled texture and publishes it as a global
 * shader property. RenderMotionVectorPass, installed as a render loop hook, first covers the
 * texture with a quad that accounts for camera motion, then draws moving opaque objects on top
 * with their previous matrices. Objects pass through a list of items that is built, sorted in a
 * job, cut into ranges and drawn. Items refer to render entries by index and to material data by
 * raw pointer, so the entry copy and the retained built-in material data must outlive the last
 * draw.
 */
#include "Runtime/Camera/RenderLoops/MotionVectors.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/GraphicsHelper.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/BatchDrawer.h"
#include "Runtime/Camera/RenderLoops/IntroSort.h"
#include "Runtime/Camera/RenderLoops/PerObjectRenderState.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Lower bound on range size, so short lists stay whole: 100 items give one range whatever the
// worker count.
const uint32_t kMotionVectorMinRange = 128;
// Absolute, per matrix element: a translation change of 0.00001 units or less counts as no
// movement, however large the coordinates are.
const float kMatrixTolerance = 1e-5f;
const float kMotionVectorDepthBias = -0.001f;
// Serves both as the index into the device's format support table and as the format requested from
// the pool, so the support check and the allocation cannot disagree.
const int kMotionVectorFormat = kRTFormatRGHalf;

// Holds an ID, not a pointer: when the ID no longer resolves to a live material,
// GetMotionVectorMaterial creates a new one.
InstanceID s_MotionVectorMaterial = kInstanceIDNone;

// Resolved from the settings on every call, so a changed setting takes effect on the next pass.
// Null covers missing settings, mode 0 and a shader reference that does not resolve.
Shader* SettingsShader()
{
    GraphicsSettings* settings = TryGetGraphicsSettings();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& record = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    if (record.m_Mode == 0)
        return nullptr;
    return PPtr<Shader>::FromInstanceID(record.m_Shader.instanceID).Dereference();
}

// Three-way result built from operator< alone, which lets the comparator reverse a key by negating
// it.
template <typename T>
int MotionAscending(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

struct MotionVectorLess
{
    const RenderObjectEntry* entries;
    const RenderNode* nodes;
    bool operator()(const MotionVectorItem& a, const MotionVectorItem& b) const
    {
        return CompareMotionVectorItems(a, b, entries, nodes);
    }
};

// Heap-allocated job data that Run deletes itself, so the scheduling code must not touch it after
// ScheduleJob. The arrays are borrowed and must stay in place until the fence is synced.
struct MotionVectorSortJob
{
    MotionVectorItem* items;
    size_t count;
    const RenderObjectEntry* entries;
    const RenderNode* nodes;

    static void Run(void* userData)
    {
        MotionVectorSortJob* job = static_cast<MotionVectorSortJob*>(userData);
        introsort::Sort(job->items, job->count, MotionVectorLess{job->entries, job->nodes});
        // The label has to match the one used when RenderMotionVectorPass allocates the job.
        QUARN_DELETE(job, kMemTempJobAlloc);
    }
};

// This bit matters twice: it keeps an object in the list although its matrix did not change, and
// it sets _HasLastPositionData to 1 for the draw.
bool HasPreviousPositions(const RenderNode& node)
{
    return (node.rendererData.rendererFlags & kOwnMotionVectorDrawBit) != 0;
}

void DrawMotionVectorRange(const MotionVectorRange& range, const dynamic_array<MotionVectorItem>& items,
                           const RenderObjectList& entries, const RenderNode* nodes)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext passContext(kMemTempJobAlloc);
    // Works on a copy, so the per-object values written below do not leak into the global context.
    if (ShaderPassContext* global = GetGlobalShaderPassContext())
        passContext.CopyFrom(*global);
    BatchDrawer drawer(device);
    drawer.Start(nodes, false);
    static const FastPropertyName kHasLastPositionData("_HasLastPositionData");
    static const FastPropertyName kDepthBias("_MotionVectorDepthBias");
    static const FastPropertyName kNonJitteredVP("_NonJitteredVP");
    static const FastPropertyName kPreviousVP("_PreviousVP");
    static const FastPropertyName kPreviousM("_PreviousM");
    for (uint32_t i = range.first; i < range.end; ++i)
    {
        const MotionVectorItem& item = items[i];
        const RenderObjectEntry& entry = entries[item.entryIndex];
        const RenderNode& node = nodes[entry.nodeIndex];
        // Flushing comes before the state changes, so nothing still queued for the previous item
        // is drawn with this item's fade, transform sign or matrices.
        drawer.Flush();
        SetLODFadeDirect(device, passContext, node.lodFade);
        device.SetWorldTransformSign((node.rendererData.transformType & GfxDevice::kTransformFlagMirrored) != 0);
        const bool previousPositions = HasPreviousPositions(node);
        passContext.properties.SetFloat(kHasLastPositionData, previousPositions ? 1.0f : 0.0f);
        passContext.properties.SetFloat(kDepthBias, kMotionVectorDepthBias);
        passContext.properties.SetMatrix(kNonJitteredVP, item.nonJitteredViewProjection);
        passContext.properties.SetMatrix(kPreviousVP, item.previousViewProjection);
        passContext.properties.SetMatrix(kPreviousM, item.previousWorld);
        // The final argument needs both the flag and a callback: a node with a callback but
        // without the flag passes false.
        drawer.DrawNodeWithPass(passContext, *item.material, item.shader, *item.pass, item.passIndex, nullptr,
                                entry.nodeIndex, entry.subsetIndex,
                                previousPositions && node.alternateDrawCallback != nullptr);
    }
    drawer.Flush();
}
}  // namespace

// Strict ordering for the sort; each key is consulted only when all earlier ones tie. Layering
// key, render queue and depth bucket ascend, while subset key, distance key and canvas index
// descend. With equal layer, queue and bucket, subset key 7 sorts before 3, because the ascending
// result 1 is negated to -1.
bool CompareMotionVectorItems(const MotionVectorItem& a, const MotionVectorItem& b, const RenderObjectEntry* entries,
                              const RenderNode* nodes)
{
    const RenderObjectEntry& ea = entries[a.entryIndex];
    const RenderObjectEntry& eb = entries[b.entryIndex];
    const RenderNode& na = nodes[ea.nodeIndex];
    const RenderNode& nb = nodes[eb.nodeIndex];
    int order = MotionAscending<uint32_t>(na.rendererData.layeringKey, nb.rendererData.layeringKey);
    if (order == 0)
        order = MotionAscending<int16_t>(ea.renderQueue, eb.renderQueue);
    if (order == 0)
        order = MotionAscending<uint32_t>(GetDepthBucket(ea.distanceKey), GetDepthBucket(eb.distanceKey));
    if (order == 0)
        order = -MotionAscending<uint32_t>(ea.meshSubsetKey, eb.meshSubsetKey);
    if (order == 0)
        order = -MotionAscending<float>(ea.distanceKey, eb.distanceKey);
    if (order == 0)
        order = -MotionAscending<uint16_t>(na.canvasSortIndex, nb.canvasSortIndex);
    // Entry indices are unique within one build, so two different items never tie and the result
    // does not depend on whether the sort is stable.
    if (order == 0)
        order = MotionAscending<uint32_t>(a.entryIndex, b.entryIndex);
    return order < 0;
}

// Adding 1 after the integer division keeps the number of ranges at or below the worker count. For
// 1000 items and 4 workers the size is 251; for 300 items it would be 76, so the minimum of 128
// applies. A worker count of 0 is treated as 1.
uint32_t GetMotionVectorRangeSize(uint32_t itemCount, uint32_t workerCount)
{
    return std::max(itemCount / std::max(workerCount, 1u) + 1u, kMotionVectorMinRange);
}

// Produces contiguous half-open ranges in ascending order; 1000 items and 4 workers give 0-251,
// 251-502, 502-753 and 753-1000. As the loop body runs before its test, zero items still yield one
// empty range, for which the draw loop does nothing.
void SplitMotionVectorRanges(uint32_t itemCount, uint32_t workerCount, dynamic_array<MotionVectorRange>& outRanges)
{
    outRanges.clear();
    const uint32_t size = GetMotionVectorRangeSize(itemCount, workerCount);
    uint32_t first = 0;
    do
    {
        const uint32_t end = std::min(first + size, itemCount);
        outRanges.push_back(MotionVectorRange{first, end});
        first = end;
    } while (first < itemCount);
}

bool MotionVectorMatricesEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
    {
        // Written as a negated <= so that a NaN difference counts as unequal; a plain > test would
        // let NaN pass as equal.
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= kMatrixTolerance))
            return false;
    }
    return true;
}

// Returns the first pass of the active subshader with the motion vector light mode. The index
// refers to that subshader and stays -1 whenever null is returned.
Tintwork::Pass* FindMotionVectorPass(const Shader& shader, int32_t& outPassIndex)
{
    outPassIndex = -1;
    const Tintwork::RuntimeShader* runtime = shader.GetRuntimeShader();
    const Tintwork::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    if (subShader == nullptr)
        return nullptr;
    for (int p = 0; p < subShader->GetPassCount(); ++p)
    {
        Tintwork::Pass* pass = subShader->GetPass(p);
        if (pass->lightMode == kLightModeMotionVectors)
        {
            outPassIndex = p;
            return pass;
        }
    }
    return nullptr;
}

// A true result also means that the settings shader resolved, which RenderMotionVectorPass relies
// on when it dereferences the shader without another null check.
bool MotionVectorsSupported()
{
    Shader* shader = SettingsShader();
    if (shader == nullptr || !shader->IsSupported())
        return false;
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    return caps.hasRenderTextures && caps.supportsRenderTextureFormat[kMotionVectorFormat];
}

// Creates the shared material on first use and reuses it afterwards. If creation fails, the stored
// ID returns to none and the next call tries again.
Material* GetMotionVectorMaterial()
{
    Shader* shader = SettingsShader();
    if (shader == nullptr)
        return nullptr;
    Material* material = PPtr<Material>::FromInstanceID(s_MotionVectorMaterial).Dereference();
    if (material == nullptr)
    {
        material = Material::NewFromShader(shader, kBuiltinShaderMaterialHideFlags);
        s_MotionVectorMaterial = material != nullptr ? material->GetInstanceID() : kInstanceIDNone;
    }
    else if (material->GetShader() != shader)
    {
        // The settings now name another shader; the existing material is switched over and keeps
        // its instance ID.
        material->SetShader(shader);
    }
    return material;
}

// Appends to outItems without clearing it. Material data pointers are stored without taking a
// reference, so the caller keeps them alive until drawing ends.
void BuildMotionVectorItems(const RenderObjectEntry* entries, size_t entryCount, const RenderNode* nodes,
                            const SharedMaterialData* builtinMaterial, Shader* builtinShader,
                            Tintwork::Pass* builtinPass, int32_t builtinPassIndex,
                            const Matrix4x4f& previousViewProjection, const Matrix4x4f& nonJitteredViewProjection,
                            dynamic_array<MotionVectorItem>& outItems)
{
    outItems.reserve(outItems.size() + entryCount);
    for (size_t k = 0; k < entryCount; ++k)
    {
        const RenderObjectEntry& entry = entries[k];
        const RenderNode& node = nodes[entry.nodeIndex];
        // Checked first, so a renderer that opts out is skipped even if it moved or its shader has
        // its own motion vector pass.
        if (!node.rendererData.GetMotionVectors())
            continue;
        int32_t ownPassIndex = -1;
        Tintwork::Pass* ownPass = entry.shader != nullptr ? FindMotionVectorPass(*entry.shader, ownPassIndex) : nullptr;
        // All three conditions must hold to skip: for such an object the camera quad already gives
        // the right motion. An object with an unchanged matrix whose shader has its own pass is
        // still drawn.
        if (!HasPreviousPositions(node) && ownPass == nullptr &&
            MotionVectorMatricesEqual(node.rendererData.previousWorldMatrix, node.rendererData.worldMatrix))
            continue;
        MotionVectorItem item;
        const SharedMaterialData* own = node.materials != nullptr && entry.materialSlot < node.materialCount
                                            ? node.materials[entry.materialSlot].sharedData
                                            : nullptr;
        // Both the pass and the material data are needed. An entry with its own pass but a slot
        // beyond materialCount, or a slot without shared data, falls back to the built-in pass.
        if (ownPass != nullptr && own != nullptr)
        {
            item.material = own;
            item.shader = entry.shader;
            item.pass = ownPass;
            item.passIndex = ownPassIndex;
        }
        else
        {
            // With no built-in fallback the entry is dropped; entries using their own pass are
            // unaffected.
            if (builtinMaterial == nullptr || builtinPass == nullptr)
                continue;
            item.material = builtinMaterial;
            item.shader = builtinShader;
            item.pass = builtinPass;
            item.passIndex = builtinPassIndex;
        }
        // Position in the entries array passed in, not in outItems, because sorting moves items
        // around. Sorting and drawing must therefore use that same array.
        item.entryIndex = static_cast<uint32_t>(k);
        item.previousViewProjection = previousViewProjection;
        item.previousWorld = node.rendererData.previousWorldMatrix;
        item.nonJitteredViewProjection = nonJitteredViewProjection;
        outItems.push_back(item);
    }
}

void RenderMotionVectorPass(RenderLoopContext& context, CameraCullingResults&)
{
    if (context.camera == nullptr)
        return;
    Camera& camera = *context.camera;
    const uint32_t mode = camera.GetDepthTextureMode();
    // Both bits are required: a camera that requests motion vectors without depth gets none.
    if ((mode & Camera::kDepthTextureDepth) == 0 || (mode & Camera::kDepthTextureMotionVectors) == 0)
        return;
    if (!MotionVectorsSupported())
        return;
    Shader* shader = SettingsShader();
    const Tintwork::RuntimeShader* runtime = shader->GetRuntimeShader();
    const Tintwork::SubShader* active = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    // The quad below activates pass 1 or 2 by fixed index, so at least three passes must exist.
    if (active == nullptr || active->GetPassCount() < 3)
        return;
    Material* material = GetMotionVectorMaterial();
    if (material == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    // 2. The previous and the non-jittered view-projection (this camera has
    // no jitter: its projection is the non-jittered one).
    const Matrix4x4f previousViewProjection = camera.GetPreviousViewProjection();
    // A local copy, because the conversion to the device's clip-space convention happens in place.
    // It must precede the multiplication for the combined matrix to include it.
    Matrix4x4f apiProjection = camera.GetProjectionMatrix();
    device.ToApiProjection(apiProjection, GetGraphicsCapabilities().clipDepthMinusOneToOne, false);
    Matrix4x4f nonJittered;
    MultiplyMatrices4x4(&apiProjection, &context.worldToCamera, &nonJittered);

    // 3. The built-in pass.
    int32_t builtinPassIndex = -1;
    Tintwork::Pass* builtinPass = FindMotionVectorPass(*shader, builtinPassIndex);
    if (builtinPass == nullptr)
        return;
    // From here on a reference is held, and every later exit has to release it.
    SharedMaterialData* builtinData = material->RetainSharedData();
    if (builtinData == nullptr)
        return;

    // 4-5. The target.
    RenderTexture* target = camera.GetCurrentTarget() != kInstanceIDNone
                                ? PPtr<RenderTexture>::FromInstanceID(camera.GetCurrentTarget()).Dereference()
                                : nullptr;
    // The camera target's depth buffer is shared only if it is single-sampled. A target with 4
    // samples, or no target at all, leads to a private 24-bit depth buffer sized from the camera's
    // pixel rectangle.
    const bool useTargetDepth = target != nullptr && target->GetAntiAliasing() <= 1;
    int width;
    int height;
    if (useTargetDepth)
    {
        // Color and the shared depth are bound together, so the texture takes the target's full
        // size and not the camera's rectangle.
        width = target->GetWidth();
        height = target->GetHeight();
    }
    else
    {
        const RectInt rect = camera.GetPixelRectInt();
        width = rect.width;
        height = rect.height;
    }
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    RenderTexture* texture = pool != nullptr ? pool->GetTempBuffer(width, height, useTargetDepth ? kDepthFormatNone
                                                                                                  : kDepthFormat24,
                                                                   kMotionVectorFormat, 0, kTempBufferReadWriteLinear)
                                             : nullptr;
    if (texture == nullptr)
    {
        builtinData->Release(kMemMaterial);
        return;
    }
    texture->Create();
    if (context.owner != nullptr)
    {
        // A texture already in the slot (an earlier pass of this render)
        // goes back first.
        if (RenderTexture* previous = context.owner->textures[kRenderLoopMotionVectors])
            pool->ReleaseTempBuffer(previous);
        // The owner's slot keeps the texture beyond this function; the next pass for the same
        // owner hands it back to the pool.
        context.owner->SetTexture(kRenderLoopMotionVectors, texture);
    }
    GfxRenderSurface* color = texture->GetColorSurface();
    GfxRenderSurface* depth = useTargetDepth ? target->GetDepthSurface() : texture->GetDepthSurface();
    RenderTexture* owner = texture;
    RenderTexture::SetActiveTargets(1, &color, depth, &owner, 0, -1, 0, 0);

    // 6. Camera motion.
    static const FastPropertyName kPreviousVP("_PreviousVP");
    static const FastPropertyName kNonJitteredVP("_NonJitteredVP");
    // Set before ActivatePass so the quad sees this frame's matrices, and before the shared data
    // is fetched again for the object draws.
    material->SetMatrix(kPreviousVP, previousViewProjection);
    material->SetMatrix(kNonJitteredVP, nonJittered);
    ShaderPassContext& global = *GetGlobalShaderPassContext();
    {
        // The enclosing braces end this object's lifetime right after the quad, so the pixel
        // projection does not carry over to the object draws.
        SavedDeviceMatrices saved(device);
        SetPixelProjection(device, camera.GetProjectionNear(), camera.GetProjectionFar());
        // The pass must match the depth choice made above: 1 for the target's shared depth, 2 for
        // the private buffer.
        const int quadPass = useTargetDepth ? 1 : 2;
        if (material->ActivatePass(quadPass, global) != nullptr)
        {
            device.ImmBegin(kPrimitiveQuads, nullptr);
            // View space looks down negative z, so this puts the quad on the far plane; a far
            // distance of 1000 gives -1000.
            const float z = -camera.GetProjectionFar();
            device.ImmTexCoordAllUnits(0.0f, 0.0f, 0.0f);
            device.ImmVertex(0.0f, 0.0f, z);
            device.ImmTexCoordAllUnits(0.0f, 1.0f, 0.0f);
            device.ImmVertex(0.0f, 1.0f, z);
            device.ImmTexCoordAllUnits(1.0f, 1.0f, 0.0f);
            device.ImmVertex(1.0f, 1.0f, z);
            device.ImmTexCoordAllUnits(1.0f, 0.0f, 0.0f);
            device.ImmVertex(1.0f, 0.0f, z);
            device.ImmEnd();
        }
    }

    // 7-9. Moving objects.
    RenderObjectList entries(kMemTempJobAlloc);
    // Item indices point into this copy, which must not change until the last range is drawn.
    entries.assign(context.opaqueList.begin(), context.opaqueList.end());
    dynamic_array<MotionVectorItem> items(kMemTempJobAlloc);
    // The built-in material's passes read the material's matrices; refresh
    // its shared data after setting them.
    builtinData->Release(kMemMaterial);
    builtinData = material->RetainSharedData();
    BuildMotionVectorItems(entries.data(), entries.size(), context.nodes, builtinData, shader, builtinPass,
                           builtinPassIndex, previousViewProjection, nonJittered, items);
    MotionVectorSortJob* job = QUARN_NEW(MotionVectorSortJob, kMemTempJobAlloc)();
    job->items = items.data();
    job->count = items.size();
    job->entries = entries.data();
    job->nodes = context.nodes;
    JobFence fence;
    ScheduleJob(fence, &MotionVectorSortJob::Run, job);
    // The job reorders items in place and reads arrays local to this function, so it must finish
    // before ranges are drawn or the function returns.
    SyncFence(fence);
    dynamic_array<MotionVectorRange> ranges(kMemTempAlloc);
    SplitMotionVectorRanges(static_cast<uint32_t>(items.size()), GetJobQueueThreadCount(), ranges);
    // Ranges are drawn one after another on this thread, so the sorted order also holds across
    // range boundaries. Each starts with a fresh context copy and drawer.
    for (const MotionVectorRange& range : ranges)
        DrawMotionVectorRange(range, items, entries, context.nodes);
    // Items hold this pointer without a reference of their own, so the release has to wait until
    // all ranges are drawn.
    builtinData->Release(kMemMaterial);

    // 10. Back to the camera's target.
    RenderTexture* current = camera.GetCurrentTarget() != kInstanceIDNone
                                 ? PPtr<RenderTexture>::FromInstanceID(camera.GetCurrentTarget()).Dereference()
                                 : nullptr;
    RenderTexture::SetActive(current, 0, -1, 0, 0);
    // Published last, once the camera's target has been bound again and the texture is complete.
    // The early returns above leave this global property as it was.
    global.properties.SetTextureId(FastPropertyName("_CameraMotionVectorsTexture"), texture->GetTextureID(),
                                   texture->GetDimension());
}

void InstallMotionVectorPass()
{
    GetRenderLoopPassHooks().motionVectors = RenderMotionVectorPass;
}

void UninstallMotionVectorPass()
{
    // Clears the hook only while it still points to this pass, so a different pass installed later
    // survives.
    if (GetRenderLoopPassHooks().motionVectors == RenderMotionVectorPass)
        GetRenderLoopPassHooks().motionVectors = nullptr;
}
