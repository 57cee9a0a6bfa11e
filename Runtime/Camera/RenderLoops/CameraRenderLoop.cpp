/*
 * Turns the nodes that survived culling into an opaque and a transparent list and takes one camera
 * through its passes in a fixed order. PrepareRenderLoopContext comes first and ties a context to
 * the loop and the shared scene; RunCameraRenderLoop then fills the lists and runs the steps;
 * ReleaseCameraRenderLoop gives back the textures and the context before the next render. The
 * drawing itself is done by functions in one shared hook table, and a null entry skips its step.
 * The lists leave here in node order: each entry carries sort keys for the pass that draws it.
 */
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"

#include <cstring>
#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Zero-initialised, so each step is off until something is installed. Code here has to test a
// pointer before calling through it.
RenderLoopPassHooks s_Hooks = {};

enum : uint32_t
{
    // A renderer that only casts shadows is never drawn by the camera.
    kCastShadowsOnly = 3,
    // Camera set-up flags of the depth passes: the target again, and also
    // the second temporary unless the targets are kept.
    kDepthSetupKeepTargets = kCameraSetupTarget,
    kDepthSetupRestoreTargets = kCameraSetupTarget | kCameraSetupSecondTemporary,
};

// The queue a shader without a runtime shader sorts in.
enum : int32_t { kDefaultShaderQueue = 2000 };

// Null is a meaningful answer for callers: SetTextureWithCameraDepth then uses the screen's depth,
// and BuildRenderObjectLists uses the camera's pixel rect.
RenderTexture* ResolveRenderTexture(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    return PPtr<RenderTexture>::FromInstanceID(id).Dereference();
}

// Puts the device's wireframe setting back when the loop leaves, whichever
// way it leaves.
class WireframeRestore
{
public:
    WireframeRestore() : m_Wireframe(GetGfxDevice().GetFillWireframe()) {}
    ~WireframeRestore() { GetGfxDevice().SetFillWireframe(m_Wireframe); }
    WireframeRestore(const WireframeRestore&) = delete;
    WireframeRestore& operator=(const WireframeRestore&) = delete;

private:
    bool m_Wireframe;
};

ShaderPropertySheet* GetGlobalShaderProperties()
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    return context != nullptr ? &context->properties : nullptr;
}

void RaiseCameraEvent(Camera& camera, int32_t event)
{
    if (s_Hooks.cameraEvent != nullptr)
        s_Hooks.cameraEvent(camera, event);
}

void SetupCameraAgain(Camera& camera, uint32_t flags)
{
    if (s_Hooks.setupCamera != nullptr)
        s_Hooks.setupCamera(camera, flags);
}

// Of the three uses in this file, just the main opaque draw asks for a clear. The forward-only
// objects and the transparent list are drawn over an image that already exists, so a clear there
// would wipe it.
void RunForwardLoop(RenderLoopContext& context, RenderObjectList& entries, CameraCullingResults& results, bool opaque,
                    bool afterDeferred, bool clearTarget, uint32_t setupFlags)
{
    if (s_Hooks.forwardLoop != nullptr)
        s_Hooks.forwardLoop(context, entries, results, opaque, afterDeferred, clearTarget, setupFlags);
}

// Makes the colour surface of the texture current with the depth surface of
// the camera's current target (the screen's when it has none).
void SetTextureWithCameraDepth(RenderTexture& texture, const Camera& camera)
{
    // The current target, not the target texture: during a render the camera may be drawing into
    // an intermediate texture, and the depth drawn so far is in that one.
    RenderTexture* target = ResolveRenderTexture(camera.GetCurrentTarget());
    GfxRenderSurface* depth = target != nullptr ? target->GetDepthSurface() : GetGfxDevice().GetScreenDepthSurface();
    GfxRenderSurface* color = texture.GetColorSurface();
    RenderTexture* owner = &texture;
    RenderTexture::SetActiveTargets(1, &color, depth, &owner, 0, -1, 0, 0);
}
}  // namespace

// Hands out the live table, not a copy. An assignment through the reference takes effect at the
// next step that looks at its hook, even in the middle of a render.
RenderLoopPassHooks& GetRenderLoopPassHooks()
{
    return s_Hooks;
}

// ---------------------------------------------------------------------------
// RenderLoopContext

RenderLoopContext::RenderLoopContext()
    : camera(nullptr),
      shadowMapCache(nullptr),
      worldToCamera(Matrix4x4f::identity),
      viewportRect{0.0f, 0.0f, 0.0f, 0.0f},
      cameraPosition(0.0f, 0.0f, 0.0f),
      sortByViewDepth(0),
      sharedScene(nullptr),
      nodes(nullptr),
      nodeCount(0),
      projectorNodeCount(0),
      opaqueProjectorsDrawn(false),
      opaqueList(kMemTempJobAlloc),
      transparentList(kMemTempJobAlloc),
      depthPassState{nullptr, -1},
      owner(nullptr),
      hasReflectionProbes(false)
{
    // The zeros remain when the culling results bring no camera render data, since
    // RunCameraRenderLoop copies over them only when there is some.
    std::memset(static_cast<void*>(&renderData), 0, sizeof(renderData));
}

// Balances the AddRef in PrepareRenderLoopContext; a context that was never tied to a scene has
// nothing to give back.
RenderLoopContext::~RenderLoopContext()
{
    if (sharedScene != nullptr)
        sharedScene->Release();
}

// ---------------------------------------------------------------------------
// CameraRenderLoop

void CameraRenderLoop::SetTexture(int index, RenderTexture* texture)
{
    // An index out of range is ignored. A texture still in its slot when the frame ends goes to
    // the temporary pool through ReleaseCameraRenderLoop, so store only textures that may be given
    // back there.
    if (index >= 0 && index < kRenderLoopTextureCount)
        textures[index] = texture;
}

RenderTexture* CameraRenderLoop::GetTexture(int index) const
{
    // This index names whatever target is active at the moment of the call rather than a slot, so
    // it is answered before the range check. SetTexture has no matching case.
    if (index == kRenderLoopActiveTexture)
        return RenderTexture::GetActive(0);
    if (index < 0 || index >= kRenderLoopTextureCount)
        return nullptr;
    return textures[index];
}

// ---------------------------------------------------------------------------
// Context and entry lists

RenderLoopContext* PrepareRenderLoopContext(Camera& camera, SharedRendererScene& scene, CameraRenderLoop& loop)
{
    // The memory comes from the engine's aligned allocator and the object is built in place, so it
    // must not be freed with a plain delete; the loop lets go of it with Release.
    RenderLoopContext* context =
        new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(RenderLoopContext), 16)) RenderLoopContext();
    context->camera = &camera;
    // The context keeps raw pointers into the scene's node queue. This reference keeps the scene
    // alive for as long as they may be read.
    scene.AddRef();
    context->sharedScene = &scene;
    // Pointer and counts are taken once, so the queue has to be complete before this call and stay
    // unchanged while the context is in use.
    context->nodes = scene.queue.GetNodes();
    context->nodeCount = scene.queue.GetNodeCount();
    context->projectorNodeCount = scene.queue.GetProjectorNodeCount();
    context->owner = &loop;
    // The loop holds one context, and this overwrites the pointer. ReleaseCameraRenderLoop has to
    // run between two prepares, or the earlier context loses its owner.
    loop.context = context;
    return context;
}

// Makes one entry per drawable material slot of each node. It appends without emptying the lists
// first, so run it once per context; a second run would enter every object twice.
void BuildRenderObjectLists(RenderLoopContext& context, Shader* replacementShader, int32_t replacementTag)
{
    const Camera& camera = *context.camera;

    // The view values of this render.
    context.worldToCamera = camera.GetWorldToCameraMatrix();
    context.cameraPosition = camera.GetPosition();
    RenderTexture* current = ResolveRenderTexture(camera.GetCurrentTarget());
    // A current target other than the camera's target texture is covered in full: a 128 x 64
    // intermediate gives 0, 0, 128, 64. In the other cases the camera's own pixel rect applies.
    if (current != nullptr && camera.GetCurrentTarget() != camera.GetTargetTexture())
    {
        context.viewportRect[0] = 0.0f;
        context.viewportRect[1] = 0.0f;
        context.viewportRect[2] = static_cast<float>(current->GetWidth());
        context.viewportRect[3] = static_cast<float>(current->GetHeight());
    }
    else
    {
        const Rectf rect = camera.GetPixelRect();
        context.viewportRect[0] = rect.x;
        context.viewportRect[1] = rect.y;
        context.viewportRect[2] = rect.width;
        context.viewportRect[3] = rect.height;
    }
    // Modes 1 and 2 force sorting by distance and by view depth. Other values follow the
    // projection: an orthographic camera sorts by view depth, a perspective one by distance.
    switch (camera.GetTransparencySortMode())
    {
        case 1:
            context.sortByViewDepth = 0;
            break;
        case 2:
            context.sortByViewDepth = 1;
            break;
        default:
            context.sortByViewDepth = camera.GetOrthographic() ? 1 : 0;
            break;
    }
    if (context.owner != nullptr)
    {
        // Forgets the slots without giving the textures to the pool; that is done by
        // ReleaseCameraRenderLoop, which must already have run for the previous frame.
        for (RenderTexture*& slot : context.owner->textures)
            slot = nullptr;
    }

    const Matrix4x4f& view = context.worldToCamera;
    const Vector3f position = context.cameraPosition;
    const bool byViewDepth = context.sortByViewDepth != 0;
    // May be null for a shader without runtime data. The queue lookup below does not reach it
    // then, because FindReplacementSubShader returns -1 first and the slot is skipped.
    const Tintwork::RuntimeShader* replacementRuntime =
        replacementShader != nullptr ? replacementShader->GetRuntimeShader() : nullptr;

    for (uint32_t i = 0; i < context.nodeCount; ++i)
    {
        const RenderNode& node = context.nodes[i];
        if (node.rendererData.GetCastShadows() == kCastShadowsOnly)
            continue;

        const Vector3f c = node.rendererData.worldAABB.m_Center;
        // Just the third row of the view matrix is needed for the depth of the bounds' centre.
        // With an identity view, a centre at (3, 0, -4) gives z = -4.
        const float z = view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
        float distance;
        if (byViewDepth)
        {
            distance = z;
        }
        else
        {
            const Vector3f d = c - position;
            // Negated, so that farther objects have smaller keys, as they do with z for a camera
            // looking along its negative z axis. The square root is left out because it would not
            // change the order: (3, 0, -4) seen from the origin gives -25.
            distance = -(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        // A positive fudge makes the object sort as if it were farther away: -25 with a fudge of 5
        // becomes -30. The unit depends on the mode, squared distance in one and plain depth in
        // the other.
        distance -= node.sortingFudge;

        for (int32_t j = 0; j < node.materialCount; ++j)
        {
            const RenderNodeMaterial& slot = node.materials[j];
            const SharedMaterialData* material = slot.sharedData;
            // An empty slot has nothing to draw.
            if (material == nullptr)
                continue;

            Shader* shader;
            int subShaderIndex = -1;
            if (replacementShader != nullptr)
            {
                // A material without a matching sub-shader is left out of the render altogether;
                // it does not fall back to its own shader.
                subShaderIndex = FindReplacementSubShader(*replacementShader, replacementTag, *material);
                if (subShaderIndex < 0)
                    continue;
                shader = replacementShader;
            }
            else
            {
                shader = material->shader;
                if (shader == nullptr)
                    continue;
            }

            int32_t queue;
            // The slot's own queue wins, and a negative one means none is set. Next comes the
            // queue of the chosen replacement sub-shader, then that of the material's shader, and
            // 2000 when that shader has no runtime data.
            if (slot.customRenderQueue >= 0)
                queue = slot.customRenderQueue;
            else if (replacementShader != nullptr)
                queue = replacementRuntime->GetSubShaderQueue(subShaderIndex);
            else
                queue = shader->GetRuntimeShader() != nullptr ? shader->GetRuntimeShader()->renderQueue
                                                              : static_cast<int32_t>(kDefaultShaderQueue);

            const uint32_t subset =
                node.subsetIndices != nullptr ? static_cast<uint32_t>(node.subsetIndices[j]) : 0u;
            RenderObjectEntry entry;
            entry.shader = shader;
            entry.materialInstanceID = material->owner;
            entry.nodeIndex = i;
            // The entry keeps 16 bits, so a queue above 32767 would not survive here. The choice
            // of list below uses the full value.
            entry.renderQueue = static_cast<int16_t>(queue);
            entry.subsetIndex = static_cast<uint16_t>(subset);
            // The field is unsigned and cannot hold -1, so a marker value tells the pass that no
            // sub-shader was picked.
            entry.subShaderIndex = static_cast<uint16_t>(subShaderIndex < 0 ? kNoSubShaderChosen : subShaderIndex);
            entry.materialSlot = static_cast<uint16_t>(j);
            entry.distanceKey = distance;
            // Positive in front of a camera looking along its negative z axis, and free of the
            // sorting fudge: z = -4 gives 4.
            entry.viewDepthKey = -z;
            // Mesh in the upper bits, subset in the lower 16, so subsets of one mesh get
            // neighbouring keys: mesh 5, subset 2 gives 0x50002.
            entry.meshSubsetKey = (node.meshID << 16) | (subset & 0xFFFFu);
            // A queue exactly at the limit still counts as opaque.
            if (queue <= kOpaqueQueueLimit)
                context.opaqueList.push_back(entry);
            else
                context.transparentList.push_back(entry);
        }
    }
}

// ---------------------------------------------------------------------------
// The loop

void RunCameraRenderLoop(CameraRenderLoop& loop, int32_t path, CameraCullingResults& results,
                         ShadowMapCache* shadowMapCache)
{
    // Nothing was prepared for this camera: nothing to draw.
    if (loop.context == nullptr || loop.context->camera == nullptr)
        return;
    RenderLoopContext& context = *loop.context;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();

    if (results.cameraRenderData != nullptr)
    {
        context.renderData = *results.cameraRenderData;
        // The copy keeps the values but drops this pointer, so a pass reading the context cannot
        // follow it into the culling's parameters.
        context.renderData.cullingParameters = nullptr;
    }
    context.shadowMapCache = shadowMapCache;
    // Without a probe manager the flag stays false from the constructor and the probe data is not
    // filled in, so readers must check the flag first.
    if (ReflectionProbeManager* probes = GetReflectionProbeManager())
    {
        context.reflectionProbes = probes->GetCullingData();
        context.hasReflectionProbes = true;
    }

    // Constructed before the first pass, so it records the setting as it was before a hook could
    // change it.
    const WireframeRestore wireframe;

    Shader* replacement = nullptr;
    // When the ID no longer resolves, the pointer is null and the lists are built from the
    // materials' own shaders.
    if (results.replacementShader != kInstanceIDNone)
        replacement = PPtr<Shader>::FromInstanceID(results.replacementShader).Dereference();
    BuildRenderObjectLists(context, replacement, results.replacementTag);

    // Colour space 1 is linear, where the device has to encode colours as sRGB when it writes
    // them.
    device.EnableSRGBOutput(GetActiveColorSpace() == 1);

    // 1. The opaque geometry of the path.
    RenderTexture* depthTexture = nullptr;
    // Filled in only by a deferred pass. After a forward render both textures are still null and
    // step 6 returns at once.
    RenderTexture* depthNormalsTexture = nullptr;
    bool depthResolved = false;
    bool ranDeferred = false;
    if (path == Camera::kRenderPathDeferredShading || path == Camera::kRenderPathDeferredLighting)
    {
        const bool shading = path == Camera::kRenderPathDeferredShading;
        // With no hook for the chosen deferred path, ranDeferred stays false and the forward loop
        // draws the whole opaque list instead, clear included.
        auto pass = shading ? s_Hooks.deferredShading : s_Hooks.legacyDeferredLighting;
        if (pass != nullptr)
        {
            RenderObjectList leftovers(shading ? kMemTempJobAlloc : kMemTempAlloc);
            DeferredPassOutput output = {nullptr, nullptr, false};
            pass(context, context.opaqueList, results, leftovers, output);
            depthTexture = output.depthTexture;
            depthNormalsTexture = output.depthNormalsTexture;
            depthResolved = output.depthResolved;
            // Runs before the skybox and the opaque image effects, so the objects the deferred
            // pass handed back are part of the opaque image those steps work on.
            RenderForwardOnlyObjects(path, context, results, depthResolved, depthTexture, depthNormalsTexture,
                                     leftovers);
            ranDeferred = true;
        }
    }
    if (!ranDeferred)
        RunForwardLoop(context, context.opaqueList, results, true, false, true, 0);

    // 2. Skybox.
    if (s_Hooks.skybox != nullptr)
        s_Hooks.skybox(camera);

    // 3. Motion vectors.
    if (s_Hooks.motionVectors != nullptr)
        s_Hooks.motionVectors(context, results);

    // 4. Opaque image effects, from the camera's target texture.
    RenderImageEffects(loop, ResolveRenderTexture(camera.GetTargetTexture()), true);

    // 5. Transparent geometry.
    RunForwardLoop(context, context.transparentList, results, false, false, false, 0);

    // 6. Depth textures of a deferred path over the transparent list.
    RenderDepthTexturesFromList(context, depthTexture, depthNormalsTexture, context.transparentList, depthResolved,
                                false, false, GetGlobalShaderProperties());
}

void RenderImageEffects(CameraRenderLoop& loop, RenderTexture* source, bool opaqueStage)
{
    // Without a prepared context there is no camera to raise events for, but the effects hook can
    // still run. With a camera both events are raised even when it has no filters, so command
    // buffers on them do not depend on image effects.
    Camera* camera = loop.context != nullptr ? loop.context->camera : nullptr;
    if (camera != nullptr)
        RaiseCameraEvent(*camera, opaqueStage ? kCameraEventBeforeImageEffectsOpaque : kCameraEventBeforeImageEffects);
    if (s_Hooks.imageEffects != nullptr && loop.imageFilters != nullptr && loop.imageFilters->HasFilters())
        s_Hooks.imageEffects(loop, source, opaqueStage);
    if (camera != nullptr)
        RaiseCameraEvent(*camera, opaqueStage ? kCameraEventAfterImageEffectsOpaque : kCameraEventAfterImageEffects);
}

void RenderForwardOnlyObjects(int32_t path, RenderLoopContext& context, CameraCullingResults& results,
                              bool depthResolved, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                              RenderObjectList& list)
{
    if (list.empty())
        return;

    // Deferred shading draws these without fog, as its lit objects had none.
    const bool switchFog =
        path == Camera::kRenderPathDeferredShading && s_Hooks.getFog != nullptr && s_Hooks.setFog != nullptr;
    // Fog is touched only when both hooks exist; without the getter the old value could not be put
    // back afterwards.
    const bool fog = switchFog ? s_Hooks.getFog() : false;
    if (switchFog)
        s_Hooks.setFog(false);

    RunForwardLoop(context, list, results, true, true, false, kCameraSetupNoTargetCopy);
    // Skips the depth texture and adds these objects to the depth-normals texture alone. The depth
    // texture is still passed because a null one would end the call.
    RenderDepthTexturesFromList(context, depthTexture, depthNormalsTexture, list, depthResolved, true, true,
                                GetGlobalShaderProperties());

    if (switchFog)
        s_Hooks.setFog(fog);
}

void RenderDepthTexturesFromList(RenderLoopContext& context, RenderTexture* depthTexture,
                                 RenderTexture* depthNormalsTexture, const RenderObjectList& list, bool depthResolved,
                                 bool skipDepth, bool keepTargets, ShaderPropertySheet* properties)
{
    // The depth texture doubles as the sign that a deferred pass produced output: when it is null,
    // a depth-normals texture is not drawn either.
    if (depthTexture == nullptr || list.empty())
        return;

    Camera& camera = *context.camera;
    const uint32_t setupFlags = keepTargets ? kDepthSetupKeepTargets : kDepthSetupRestoreTargets;

    // Depth.
    if (!skipDepth && GetGraphicsCapabilities().hasDepthTextures &&
        (camera.GetDepthTextureMode() & Camera::kDepthTextureDepth) != 0)
    {
        // A resolved depth texture is bound with its own surfaces. Otherwise it takes the colour
        // slot and is paired with the camera's depth surface.
        if (depthResolved)
            RenderTexture::SetActive(depthTexture, 0, -1, 0, 0);
        else
            SetTextureWithCameraDepth(*depthTexture, camera);
        if (s_Hooks.depthPass != nullptr)
            s_Hooks.depthPass(context, list, context.depthPassState, false, properties);
        // Needed even when no depth pass is installed, because the active target was switched
        // above and later drawing expects the camera's.
        SetupCameraAgain(camera, setupFlags);
    }

    // Depth and normals.
    if (depthNormalsTexture != nullptr && (camera.GetDepthTextureMode() & Camera::kDepthTextureDepthNormals) != 0)
    {
        GraphicsSettings* settings = TryGetGraphicsSettings();
        if (settings == nullptr)
            return;
        const BuiltinShaderSettings& shaderSettings = settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
        if (shaderSettings.m_Mode == 0)
            return;
        Shader* shader = PPtr<Shader>::FromInstanceID(shaderSettings.m_Shader.instanceID).Dereference();
        if (shader == nullptr)
            return;
        // The target is switched only after the checks above have passed, so their early returns
        // have nothing to restore.
        SetTextureWithCameraDepth(*depthNormalsTexture, camera);
        if (s_Hooks.replacementPass != nullptr)
            s_Hooks.replacementPass(context, list, shader, "RenderType", properties);
        SetupCameraAgain(camera, setupFlags);
    }
}

// Returns the sub-shader of the replacement to draw this material with, or a negative number to
// leave the material out.
int FindReplacementSubShader(const Shader& replacement, int32_t tagID, const SharedMaterialData& material)
{
    const Tintwork::RuntimeShader* runtime = replacement.GetRuntimeShader();
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return -1;
    // No tag was asked for, so every material is drawn with the first sub-shader.
    if (tagID < 0)
        return 0;
    // The material's override comes before its shader's tag: with an override of 3 and a shader
    // value of 5, the search is for 3.
    int32_t value = material.GetOverrideTag(tagID);
    if (value < 0 && material.shader != nullptr && material.shader->GetRuntimeShader() != nullptr)
        value = material.shader->GetRuntimeShader()->GetTagValue(tagID, false);
    // Neither the material nor its shader has the tag, so nothing in the replacement can match.
    if (value < 0)
        return -1;
    return replacement.FindSubShaderWithTag(tagID, value);
}

bool RenderLoopUsesDepthBucketSort(const RenderLoopContext& context)
{
    // Reads the camera without a check, so the context must have come from
    // PrepareRenderLoopContext.
    return ShouldUseDepthBucketSort(context.camera->GetOpaqueSortMode(),
                                    GetGraphicsCapabilities().skipsDepthBucketSort);
}

void ReleaseCameraRenderLoop(CameraRenderLoop& loop)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    for (RenderTexture*& slot : loop.textures)
    {
        if (slot != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(slot);
        // Cleared even when there is no pool, so the next frame cannot pick up a texture from this
        // one.
        slot = nullptr;
    }
    ReleaseFrameGrabTextures();
    // A frame whose final image-effect stage did not run gives the chain's
    // targets back here.
    if (loop.imageFilters != nullptr)
        loop.imageFilters->ReleaseTargets();
    // The camera's command buffers give back their temporaries when the
    // camera has finished its frame.
    if (loop.commandBuffers != nullptr)
        loop.commandBuffers->ReleaseTemporaries();
    if (loop.context != nullptr)
    {
        loop.context->Release();
        // With the pointer null, RunCameraRenderLoop does nothing until a context is prepared
        // again, and a repeated release skips this block.
        loop.context = nullptr;
    }
}
