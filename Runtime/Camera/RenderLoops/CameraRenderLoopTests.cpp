/*
 * Checks the camera render loop by putting recorders in place of its pass hooks and comparing the
 * order of the recorded texts. A fixture builds render nodes by hand, points a prepared context at
 * them, and then either builds the entry lists alone or runs the whole loop. The recorders share
 * file-level state (pass log, copied entry lists, fog switch, fake deferred textures), which has
 * to be cleared between runs that are compared. Further tests run the motion-vector pass itself
 * and the command buffers of cameras and lights, and count the textures in use in the temporary
 * pool. Nodes must be added before the context is prepared, and the loop is released before it is
 * prepared again.
 */
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Camera/Culling/CameraCullingResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/ShadowMaps.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Camera/RenderLoops/MotionVectors.h"
#include "Runtime/Camera/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Testing/RenderTextureTestSupport.h"

namespace
{
// What the installed pass hooks were asked to do, in order.
std::vector<std::string> g_Passes;
// The entries each forward-loop call received.
std::vector<std::vector<RenderObjectEntry>> g_ForwardLists;
// Stands in for the render settings' fog switch: the loop reads and writes it through the getFog
// and setFog hooks, and recorders add "(fog off)" to their text while it is false.
bool g_Fog = true;

// The leading space belongs to the flag, so a flag that is off leaves no gap: opaque and clear on
// with after-deferred off give "forward opaque clear flags 0 ...".
std::string FlagText(bool on, const char* name)
{
    return on ? std::string(" ") + name : std::string();
}

// Writes each argument of the call into one line of text, so comparing the log also checks flags,
// entry count and the fog state at that moment.
void RecordForward(RenderLoopContext& context, RenderObjectList& entries, CameraCullingResults&, bool opaque,
                   bool afterDeferred, bool clearTarget, uint32_t setupFlags)
{
    g_Passes.push_back("forward" + FlagText(opaque, "opaque") + FlagText(afterDeferred, "after-deferred") +
                       FlagText(clearTarget, "clear") + " flags " + std::to_string(setupFlags) + " entries " +
                       std::to_string(entries.size()) + (g_Fog ? "" : " (fog off)"));
    // Copied, because the list belongs to the loop's run and may be gone when the test looks at
    // the entries.
    g_ForwardLists.emplace_back(entries.begin(), entries.end());
    // A pass may leave the device in wireframe; the loop puts it back.
    GetGfxDevice().SetFillWireframe(!GetGfxDevice().GetFillWireframe());
}

// Shared body of the deferred fakes. With two opaque entries it logs "entries 2" and hands one on,
// so the forward call that follows must report "entries 1"; an empty list leaves the leftovers
// empty.
void FakeDeferred(const char* name, RenderObjectList& opaque, RenderObjectList& leftovers)
{
    g_Passes.push_back(std::string(name) + " entries " + std::to_string(opaque.size()));
    // The last opaque entry is left to forward rendering.
    if (!opaque.empty())
        leftovers.push_back(opaque.back());
}

// Does not touch the output, so this fake offers no depth textures and the depth passes have
// nothing to draw into.
void RecordDeferredShading(RenderLoopContext&, RenderObjectList& opaque, CameraCullingResults&,
                           RenderObjectList& leftovers, DeferredPassOutput&)
{
    FakeDeferred("deferred shading", opaque, leftovers);
}

void RecordLegacyDeferred(RenderLoopContext&, RenderObjectList& opaque, CameraCullingResults&,
                          RenderObjectList& leftovers, DeferredPassOutput&)
{
    FakeDeferred("legacy deferred", opaque, leftovers);
}

void RecordSkybox(Camera&)
{
    g_Passes.push_back("skybox");
}

void RecordMotionVectors(RenderLoopContext&, CameraCullingResults&)
{
    g_Passes.push_back("motion vectors");
}

// The loop raises the events around this call, so the log shows them as separate lines before and
// after the stage's name.
void RecordImageEffects(CameraRenderLoop&, RenderTexture*, bool opaqueStage)
{
    g_Passes.push_back(opaqueStage ? "opaque effects" : "final effects");
}

void RecordCameraEvent(Camera&, int32_t event)
{
    g_Passes.push_back("event " + std::to_string(event));
}

// Installed by default although no run with the default hooks expects it: a depth pass started
// without depth textures would appear as an extra line and fail the comparison.
void RecordDepthPass(RenderLoopContext&, const RenderObjectList& entries, const ReplacementPassState&, bool,
                     ShaderPropertySheet*)
{
    g_Passes.push_back("depth pass entries " + std::to_string(entries.size()));
}

// The textures the fake deferred shading pass made (depth, depth-normals,
// a G-buffer slot it keeps in the loop).
RenderTexture* g_DepthTexture = nullptr;
// The three pointers only borrow textures from the temporary pool. They are null outside the
// depth-texture test and are set to null again when ScopedPoolAndSettings ends.
RenderTexture* g_DepthNormalsTexture = nullptr;
RenderTexture* g_GBufferTexture = nullptr;

// Which of those is the active target, for the pass logs.
std::string ActiveTargetName()
{
    RenderTexture* active = RenderTexture::GetActive(0);
    // Has to come first: while the globals are null, a null active target would otherwise compare
    // equal to g_DepthTexture and be logged as "depth".
    if (active == nullptr)
        return "screen";
    if (active == g_DepthTexture)
        return "depth";
    if (active == g_DepthNormalsTexture)
        return "depth-normals";
    return "other";
}

// Hands its textures back by two routes with different owners: the G-buffer goes into a loop slot,
// which ReleaseCameraRenderLoop returns to the pool, while the depth textures go through the
// output and stay with the test.
void DeferredWithDepthTextures(RenderLoopContext& context, RenderObjectList& opaque, CameraCullingResults&,
                               RenderObjectList& leftovers, DeferredPassOutput& output)
{
    FakeDeferred("deferred shading", opaque, leftovers);
    context.owner->SetTexture(kRenderLoopGBuffer0, g_GBufferTexture);
    output.depthTexture = g_DepthTexture;
    output.depthNormalsTexture = g_DepthNormalsTexture;
    // Tells the loop that the depth texture can be made current on its own; the transparent list's
    // depth pass is then expected with "depth" as the active target.
    output.depthResolved = true;
}

// Adds a suffix only when the state or the batching flag differs from the usual values, so a plain
// "depth pass entries 2 into depth" also proves a null shader, tag -1 and batching left on.
void RecordDepthPassTarget(RenderLoopContext&, const RenderObjectList& entries, const ReplacementPassState& state,
                           bool noBatching, ShaderPropertySheet*)
{
    g_Passes.push_back("depth pass entries " + std::to_string(entries.size()) + " into " + ActiveTargetName() +
                       (state.shader == nullptr && state.tagID == -1 ? "" : " (replaced)") +
                       (noBatching ? " (no batching)" : ""));
}

// Reads the shader's name, so it must be called with a shader. The target and fog suffix show that
// the pass runs after the right texture was made active and inside the stretch without fog.
void RecordReplacementPass(RenderLoopContext&, const RenderObjectList& entries, Shader* shader, const char* tag,
                           ShaderPropertySheet*)
{
    g_Passes.push_back(std::string("replacement ") + shader->GetName() + " by " + tag + " entries " +
                       std::to_string(entries.size()) + " into " + ActiveTargetName() + (g_Fog ? "" : " (fog off)"));
}

void RecordSetupCamera(Camera&, uint32_t flags)
{
    g_Passes.push_back("set up camera " + std::to_string(flags));
}

// The global temporary pool and a graphics settings manager for the scope.
class ScopedPoolAndSettings
{
public:
    // The previous manager is read in the initializer list, before the body replaces it; the
    // destructor needs it to restore the slot. The settings object is only borrowed.
    explicit ScopedPoolAndSettings(GraphicsSettings* settings)
        : m_PreviousSettings(GetManagerContext().GetManager(ManagerContext::kGraphicsSettings))
    {
        TempRenderTexturePool::Create();
        GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, settings);
    }
    // Runs at the end of the test body, before the fixture's TearDown. Loop slots that hold pool
    // textures therefore have to be released inside the test, while the pool still exists.
    ~ScopedPoolAndSettings()
    {
        GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, m_PreviousSettings);
        TempRenderTexturePool::Destroy();
        // The pool that handed these out is gone, so the pointers must not be compared with an
        // active target in a later test.
        g_DepthTexture = g_DepthNormalsTexture = g_GBufferTexture = nullptr;
    }
    // A copy would destroy the global pool and restore the manager a second time.
    ScopedPoolAndSettings(const ScopedPoolAndSettings&) = delete;
    ScopedPoolAndSettings& operator=(const ScopedPoolAndSettings&) = delete;

private:
    Object* m_PreviousSettings;
};

bool ReadFog()
{
    return g_Fog;
}

void WriteFog(bool on)
{
    g_Fog = on;
}

// A shader of hand-built subshaders: each with its queue (-1: the shader's)
// and, when given, a value of the "RenderType" tag.
struct SubShaderDesc
{
    int32_t queue;
    const char* renderType;
};

// Keeps the shader for the lifetime of this object. Tests declare it as a local before the
// materials and nodes that refer to it.
class BuiltShader
{
public:
    // Subshaders are added in list order, so the position in the list is the subShaderIndex the
    // tests expect: in {{-1, "Opaque"}, {2600, "Cutout"}} the "Cutout" one has index 1.
    BuiltShader(const char* name, int32_t shaderQueue, std::initializer_list<SubShaderDesc> subShaders)
    {
        Tintwork::RuntimeShader* runtime = QUARN_NEW(Tintwork::RuntimeShader, kMemShader)();
        runtime->renderQueue = shaderQueue;
        for (const SubShaderDesc& desc : subShaders)
        {
            Tintwork::SubShader* subShader = QUARN_NEW(Tintwork::SubShader, kMemShader)();
            subShader->renderQueue = desc.queue;
            // Tag names and values are both stored as shader tag IDs. Without a value the key is
            // left out altogether, which is how a shader with no "RenderType" is made.
            if (desc.renderType != nullptr)
                subShader->tags[GetShaderTagID("RenderType")] = GetShaderTagID(desc.renderType);
            runtime->AddSubShader(subShader);
        }
        scoped.reset(new shadertest::ScopedShader(name, runtime));
    }
    Shader* get() const { return scoped->shader; }

private:
    std::unique_ptr<shadertest::ScopedShader> scoped;
};

// Typical use is AddNode for the scene, then Build for the entry lists alone or Prepare and
// RunCameraRenderLoop for the passes, then a look at the lists or at g_Passes. A second run in the
// same test calls ReleaseCameraRenderLoop first.
class RenderLoops_CameraRenderLoop : public cameratest::CameraTest
{
protected:
    void SetUp() override
    {
        cameratest::CameraTest::SetUp();
        // The recording device becomes the global one before the camera is made and stays so until
        // the end of TearDown, so code that asks GetGfxDevice() reaches it.
        m_DeviceScope.reset(new ScopedGlobalGfxDevice(device));
        // Saved before the hooks are overwritten; TearDown writes the whole set back, so a test
        // may change or null any hook without undoing it.
        m_PreviousHooks = GetRenderLoopPassHooks();
        RenderLoopPassHooks& hooks = GetRenderLoopPassHooks();
        // Starts from all null, so the hooks not assigned below, replacementPass and setupCamera,
        // skip their steps unless a test installs them.
        hooks = RenderLoopPassHooks{};
        hooks.forwardLoop = RecordForward;
        hooks.deferredShading = RecordDeferredShading;
        hooks.legacyDeferredLighting = RecordLegacyDeferred;
        hooks.skybox = RecordSkybox;
        hooks.motionVectors = RecordMotionVectors;
        hooks.imageEffects = RecordImageEffects;
        hooks.cameraEvent = RecordCameraEvent;
        hooks.depthPass = RecordDepthPass;
        hooks.getFog = ReadFog;
        hooks.setFog = WriteFog;
        g_Passes.clear();
        g_ForwardLists.clear();
        g_Fog = true;

        camera = MakeCamera("Main");
        loop = CameraRenderLoop{};
        // The fixture holds the first reference to the scene and a prepared context adds one.
        // Placement new is used because the object must lie in job-temporary memory with 16-byte
        // alignment.
        scene = new (QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SharedRendererScene), 16)) SharedRendererScene();
    }

    void TearDown() override
    {
        // Also runs after tests that have already released the loop, so it must accept a loop
        // without a context. It drops the context's reference before the fixture gives up its own.
        ReleaseCameraRenderLoop(loop);
        if (scene != nullptr)
            scene->Release();
        // Matches the one reference each material got from Create in MakeMaterial.
        for (SharedMaterialData* material : m_Materials)
            material->Release(kMemMaterial);
        m_Materials.clear();
        GetRenderLoopPassHooks() = m_PreviousHooks;
        m_DeviceScope.reset();
        cameratest::CameraTest::TearDown();
    }

    // A material record of the shader, with the material instance ID and,
    // when given, an override of the "RenderType" tag.
    SharedMaterialData* MakeMaterial(Shader* shader, InstanceID id, const char* renderType = nullptr)
    {
        SharedMaterialData* material = SharedMaterialData::Create();
        material->shader = shader;
        // Entries carry this ID as materialInstanceID, which is how the tests tell materials of
        // the same shader apart.
        material->owner = id;
        if (renderType != nullptr)
            material->overrideTags.push_back({GetShaderTagID("RenderType"), GetShaderTagID(renderType)});
        // The fixture keeps the reference; callers get a borrowed pointer that is valid until
        // TearDown.
        m_Materials.push_back(material);
        return material;
    }

    // A node centred at `center` with one slot per material (custom queues
    // as given, -1 when the list is short) drawing subsets 0, 1, 2, ...
    RenderNode& AddNode(const Vector3f& center, std::initializer_list<SharedMaterialData*> materials,
                        std::initializer_list<int32_t> customQueues = {})
    {
        // Each node gets its own slot and subset arrays. When the outer vectors grow they move the
        // inner ones without moving their elements, so pointers stored in earlier nodes stay
        // valid.
        m_Slots.emplace_back();
        m_Subsets.emplace_back();
        std::vector<RenderNodeMaterial>& slots = m_Slots.back();
        std::vector<int32_t>& subsets = m_Subsets.back();
        for (SharedMaterialData* material : materials)
        {
            const size_t j = slots.size();
            // Slot j takes the j-th custom queue if there is one. With two materials and {2501},
            // slot 0 gets 2501 and slot 1 gets -1, which means the shader's queue.
            const int32_t queue = j < customQueues.size() ? customQueues.begin()[j] : -1;
            slots.push_back(RenderNodeMaterial{material, queue});
            subsets.push_back(static_cast<int32_t>(j));
        }
        // May move the nodes added before, so a reference returned by an earlier AddNode holds
        // only if the test reserved enough room first.
        nodes.emplace_back();
        RenderNode& node = nodes.back();
        // Sort keys are measured to the centre of this box; its half size of 0.5 does not enter
        // the distances the tests expect.
        node.rendererData.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
        // Value 1 leaves the node visible to the camera; a test sets 3 to make it a node that only
        // casts shadows.
        node.rendererData.SetFlagField(kCastShadowsMask, kCastShadowsShift, 1);
        node.materialCount = static_cast<int32_t>(slots.size());
        // Taken only after the loop above has added every slot, since push_back could have moved
        // the array.
        node.materials = slots.data();
        node.subsetIndices = subsets.data();
        // Gives each node a different mesh. The new node is already counted, so the first gets
        // 0x10007 and the third 0x10015.
        node.meshID = 0x10000u + 7u * static_cast<uint32_t>(nodes.size());
        return node;
    }

    // Makes the context over the scene and points it at the nodes built so
    // far.
    RenderLoopContext& Prepare()
    {
        // The scene object itself holds none of the test's nodes, so the context is pointed at the
        // vector instead. Call this after the last AddNode: a vector that grows later would leave
        // the context with an old address and count.
        RenderLoopContext* context = PrepareRenderLoopContext(*camera, *scene, loop);
        context->nodes = nodes.data();
        context->nodeCount = static_cast<uint32_t>(nodes.size());
        return *context;
    }

    // The entry lists as the loop builds them (without replacement unless
    // the results name a shader).
    void Build(Shader* replacement = nullptr, const char* tag = nullptr)
    {
        RenderLoopContext& context = Prepare();
        // Runs no pass, so g_Passes stays as it was. A null tag becomes -1, for which every slot
        // takes the replacement's first subshader.
        BuildRenderObjectLists(context, replacement, tag != nullptr ? GetShaderTagID(tag) : -1);
    }

    // Gives the camera image effects (an opaque and a final one that are
    // never called here: the stage is the recording hook).
    void SetEffectLists()
    {
        // The fixture owns the filters and the loop only points at them, so the pointer is set
        // again each time they are remade. The final-stage filter is there too, yet
        // RunCameraRenderLoop is expected to log the opaque stage only.
        m_Filters.reset(new ImageFilters());
        m_Filters->AddFilter(ImageFilter{camera, NoFilter, false, true});
        m_Filters->AddFilter(ImageFilter{camera, NoFilter, false, false});
        loop.imageFilters = m_Filters.get();
    }
    static void NoFilter(Object&, RenderTexture*, RenderTexture*) {}

    // Both list accessors read through loop.context and need a prepared context; after
    // ReleaseCameraRenderLoop it is null.
    const RenderObjectList& Opaque() const { return loop.context->opaqueList; }
    const RenderObjectList& Transparent() const { return loop.context->transparentList; }

    RecordingGfxDevice device;
    Camera* camera = nullptr;
    // A loop of the fixture's own, separate from the one camera->GetRenderLoop() returns; tests of
    // the camera's command buffers have to release that other one.
    CameraRenderLoop loop;
    SharedRendererScene* scene = nullptr;
    // Reserved so that node addresses stay put.
    std::vector<RenderNode> nodes = std::vector<RenderNode>();
    // Left as constructed, since no culling runs here and the recorders ignore it.
    CameraCullingResults results;

private:
    std::unique_ptr<ScopedGlobalGfxDevice> m_DeviceScope;
    RenderLoopPassHooks m_PreviousHooks = {};
    std::vector<SharedMaterialData*> m_Materials;
    // The nodes' materials and subsetIndices pointers lead into these inner vectors, so they must
    // not be changed once AddNode has returned.
    std::vector<std::vector<RenderNodeMaterial>> m_Slots;
    std::vector<std::vector<int32_t>> m_Subsets;
    std::unique_ptr<ImageFilters> m_Filters;
};

TEST_F(RenderLoops_CameraRenderLoop, EveryMaterialSlotOfAVisibleNodeBecomesOneEntry)
{
    BuiltShader geometry("Geometry", 2000, {{-1, nullptr}});
    SharedMaterialData* a = MakeMaterial(geometry.get(), 11);
    SharedMaterialData* b = MakeMaterial(geometry.get(), 12);
    SharedMaterialData* c = MakeMaterial(geometry.get(), 13);
    // Makes room for all three, so adding a node does not move the earlier ones.
    nodes.reserve(3);
    AddNode(Vector3f(0.0f, 0.0f, 5.0f), {a});
    // Only casts shadows: never drawn by the camera.
    AddNode(Vector3f(0.0f, 0.0f, 6.0f), {a, b}).rendererData.SetFlagField(kCastShadowsMask, kCastShadowsShift, 3);
    AddNode(Vector3f(3.0f, 0.0f, 4.0f), {a, b, c});
    Build();

    // The view values come from the camera: the whole 640 x 480 screen.
    const float* viewport = loop.context->viewportRect;
    EXPECT_EQ(std::vector<float>(viewport, viewport + 4), (std::vector<float>{0.0f, 0.0f, 640.0f, 480.0f}));
    // One entry from the first node, none from the shadow-only node despite its two slots, and
    // three from the last: 1 + 0 + 3.
    ASSERT_EQ(Opaque().size(), 4u);
    EXPECT_TRUE(Transparent().empty());
    EXPECT_EQ(Opaque()[0].nodeIndex, 0u);
    for (uint16_t j = 0; j < 3; ++j)
    {
        SCOPED_TRACE(j);
        const RenderObjectEntry& entry = Opaque()[1 + j];
        // The index is the node's place in the scene's array. The skipped node still counts, so
        // the third node is 2 and not 1.
        EXPECT_EQ(entry.nodeIndex, 2u);
        EXPECT_EQ(entry.materialSlot, j);
        EXPECT_EQ(entry.subsetIndex, j);
        EXPECT_EQ(entry.materialInstanceID, 11 + j);
        EXPECT_EQ(entry.shader, geometry.get());
        EXPECT_EQ(entry.subShaderIndex, kNoSubShaderChosen);
        EXPECT_EQ(entry.renderQueue, 2000);
        // Distance 5 from the camera at the origin, 4 in front of it.
        EXPECT_EQ(entry.distanceKey, -25.0f);
        EXPECT_EQ(entry.viewDepthKey, 4.0f);
        // The mesh ID sits above the low 16 bits and the subset index fills them, so entries of
        // the same mesh and subset share a key.
        EXPECT_EQ(entry.meshSubsetKey, ((nodes[2].meshID << 16) | j));
    }
}

TEST_F(RenderLoops_CameraRenderLoop, QueuesSplitTheListsAfter2500)
{
    // The two shaders lie on either side of the limit, so a slot in the unexpected list can only
    // have got there through its custom queue.
    BuiltShader geometry("Geometry", 2000, {{-1, nullptr}});
    BuiltShader transparent("Transparent", 3000, {{-1, nullptr}});
    SharedMaterialData* g = MakeMaterial(geometry.get(), 1);
    SharedMaterialData* t = MakeMaterial(transparent.get(), 2);
    // Custom queues override the shader's; -1 falls back to it.
    AddNode(Vector3f(0.0f, 0.0f, 5.0f), {g, g, t, t, g}, {2500, 2501, -1, 2500, -1});
    Build();

    std::vector<std::pair<uint16_t, int16_t>> opaque, transparentEntries;
    for (const RenderObjectEntry& entry : Opaque())
        opaque.push_back({entry.materialSlot, entry.renderQueue});
    for (const RenderObjectEntry& entry : Transparent())
        transparentEntries.push_back({entry.materialSlot, entry.renderQueue});
    // The limit itself is opaque, so slot 0 at 2500 stays here and slot 1 at 2501 does not. Slot 3
    // is opaque although its shader says 3000. The order is still that of the slots: building does
    // not sort, or slot 4 with 2000 would come first.
    EXPECT_EQ(opaque, (std::vector<std::pair<uint16_t, int16_t>>{{0, 2500}, {3, 2500}, {4, 2000}}));
    EXPECT_EQ(transparentEntries, (std::vector<std::pair<uint16_t, int16_t>>{{1, 2501}, {2, 3000}}));
}

TEST_F(RenderLoops_CameraRenderLoop, AReplacementShaderPicksTheSubShaderByTag)
{
    BuiltShader opaqueShader("OpaqueTagged", 2000, {{-1, "Opaque"}});
    BuiltShader plain("Untagged", 2000, {{-1, nullptr}});
    // Subshader 0 serves "Opaque" in the shader's queue, subshader 1 serves
    // "Cutout" in its own queue.
    BuiltShader replacement("Replacement", 1500, {{-1, "Opaque"}, {2600, "Cutout"}});
    SharedMaterialData* byShader = MakeMaterial(opaqueShader.get(), 1);
    SharedMaterialData* byOverride = MakeMaterial(opaqueShader.get(), 2, "Cutout");
    SharedMaterialData* untagged = MakeMaterial(plain.get(), 3);
    SharedMaterialData* unmatched = MakeMaterial(plain.get(), 4, "Sky");
    // The slots cover the four outcomes of the tag lookup: value from the shader, value from the
    // override, no value at all, and a value no subshader has.
    AddNode(Vector3f(0.0f, 0.0f, 5.0f), {byShader, byOverride, untagged, unmatched});

    struct Case
    {
        const char* tag;
        // (slot, subshader, queue) of opaque and transparent entries.
        std::vector<std::vector<int>> entries;
    };
    // Each row is {slot, subshader, queue}. Slot 1 shows a subshader's own queue at work: 2600
    // puts it in the transparent list, while subshader 0 has -1 and takes the replacement shader's
    // 1500.
    const Case cases[] = {
        // With a tag: the material's override wins over its shader's value;
        // a material with neither, or a value no subshader has, is not drawn.
        {"RenderType", {{0, 0, 1500}, {1, 1, 2600}}},
        // Without a tag every slot takes the first subshader.
        {nullptr, {{0, 0, 1500}, {1, 0, 1500}, {2, 0, 1500}, {3, 0, 1500}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag != nullptr ? c.tag : "no tag");
        // Build prepares a new context each time, so the one from the previous case has to be
        // dropped first. In the first case there is nothing to release.
        ReleaseCameraRenderLoop(loop);
        Build(replacement.get(), c.tag);
        std::vector<std::vector<int>> entries;
        // Opaque entries are gathered before transparent ones, which fixes the order of the rows
        // in the table.
        for (const RenderObjectList* list : {&Opaque(), &Transparent()})
        {
            for (const RenderObjectEntry& entry : *list)
            {
                // The entry names the shader that will draw, which is the replacement and not the
                // material's own.
                EXPECT_EQ(entry.shader, replacement.get());
                entries.push_back({entry.materialSlot, entry.subShaderIndex, entry.renderQueue});
            }
        }
        EXPECT_EQ(entries, c.entries);
    }
}

TEST_F(RenderLoops_CameraRenderLoop, DistanceKeysFollowTheProjection)
{
    BuiltShader geometry("Geometry", 2000, {{-1, nullptr}});
    SharedMaterialData* m = MakeMaterial(geometry.get(), 1);
    nodes.reserve(4);
    // The camera looks down +z from (0, 0, -1).
    AddNode(Vector3f(0.0f, 0.0f, 4.0f), {m});
    AddNode(Vector3f(3.0f, 0.0f, 3.0f), {m});
    AddNode(Vector3f(0.0f, 0.0f, 4.0f), {m}).sortingFudge = 10.0f;
    AddNode(Vector3f(0.0f, -3.0f, 3.0f), {m});
    // The view values are taken from the camera when the context is built, so moving it after the
    // nodes were added still counts.
    TransformOf(*camera).SetPositionNotify(Vector3f(0.0f, 0.0f, -1.0f));

    // Perspective: minus the squared distance, minus the fudge; the same
    // distance in another direction gives the same key.
    Build();
    ASSERT_EQ(Opaque().size(), 4u);
    EXPECT_EQ(loop.context->sortByViewDepth, 0);
    // Seen from z = -1, the node at z = 4 is 5 away, giving -(5 * 5) = -25. The node at (3, 0, 3)
    // is offset by (3, 0, 4), giving -(9 + 16) = -25 as well.
    EXPECT_EQ(Opaque()[0].distanceKey, -25.0f);
    EXPECT_EQ(Opaque()[1].distanceKey, -25.0f);
    // The fudge is subtracted from the finished key, not from the distance: -25 - 10 = -35.
    EXPECT_EQ(Opaque()[2].distanceKey, -35.0f);
    EXPECT_EQ(Opaque()[3].distanceKey, -25.0f);
    // Depth along the view axis, 3 + 1 = 4. Unlike distanceKey it is positive in front of the
    // camera, and the sideways offset of 3 plays no part.
    EXPECT_EQ(Opaque()[1].viewDepthKey, 4.0f);

    // Orthographic: the view-space z (negative in front), by depth only.
    ReleaseCameraRenderLoop(loop);
    // The projection decides how keys are made, so the lists are built again on a new context.
    camera->SetOrthographic(true);
    Build();
    ASSERT_EQ(Opaque().size(), 4u);
    EXPECT_EQ(loop.context->sortByViewDepth, 1);
    // The first two nodes tied at -25 before; by depth alone they are -5 and -4. The fudge works
    // as before: -5 - 10 = -15.
    EXPECT_EQ(Opaque()[0].distanceKey, -5.0f);
    EXPECT_EQ(Opaque()[1].distanceKey, -4.0f);
    EXPECT_EQ(Opaque()[2].distanceKey, -15.0f);
    EXPECT_EQ(Opaque()[3].distanceKey, -4.0f);
}

TEST_F(RenderLoops_CameraRenderLoop, ForwardPathRunsThePassesInOrder)
{
    BuiltShader geometry("Geometry", 2000, {{-1, nullptr}});
    BuiltShader transparent("Transparent", 3000, {{-1, nullptr}});
    AddNode(Vector3f(0.0f, 0.0f, 5.0f), {MakeMaterial(geometry.get(), 1), MakeMaterial(transparent.get(), 2)});
    // Set before ClearCalls, so this call is not in the recorded list and the first one there is
    // the loop's own read of the setting.
    device.SetFillWireframe(true);
    device.ClearCalls();
    Prepare();
    SetEffectLists();
    // No shadow-map cache is passed, since the forward recorder does not use one.
    RunCameraRenderLoop(loop, Camera::kRenderPathForward, results, nullptr);

    EXPECT_EQ(g_Passes, (std::vector<std::string>{
                            "forward opaque clear flags 0 entries 1",
                            "skybox",
                            "motion vectors",
                            "event 12",
                            "opaque effects",
                            "event 13",
                            "forward flags 0 entries 1",
                        }))
        << "the forward path makes no depth textures, so nothing is drawn into them";
    // The opaque and the transparent call each got one entry: slot 0 from queue 2000, then slot 1
    // from queue 3000.
    ASSERT_EQ(g_ForwardLists.size(), 2u);
    EXPECT_EQ(g_ForwardLists[0][0].materialSlot, 0);
    EXPECT_EQ(g_ForwardLists[1][0].materialSlot, 1);
    // The passes flipped it twice; the loop read it first and sets it back
    // last.
    const std::vector<std::string> calls = device.GetCallTexts();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "GetFillWireframe() -> true");
    EXPECT_EQ(calls.back(), "SetFillWireframe(true)");
    // Only checks that the call was made at some point, not where it falls among the passes.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "EnableSRGBOutput(false)"), calls.end());
}

TEST_F(RenderLoops_CameraRenderLoop, DeferredPathsHandTheirLeftoversToTheForwardLoop)
{
    BuiltShader geometry("Geometry", 2000, {{-1, nullptr}});
    BuiltShader transparent("Transparent", 3000, {{-1, nullptr}});
    SharedMaterialData* g = MakeMaterial(geometry.get(), 1);
    // Two opaque slots and one transparent: the deferred fake sees 2, leaves 1 to the forward
    // loop, and the last forward call gets the single transparent entry.
    AddNode(Vector3f(0.0f, 0.0f, 5.0f), {g, g, MakeMaterial(transparent.get(), 2)});

    struct Case
    {
        int32_t path;
        std::vector<std::string> passes;
    };
    // The rows differ in the name of the deferred pass and in the fog: only deferred shading turns
    // it off around the leftovers. Flags 128 is kCameraSetupNoTargetCopy, and "clear" is absent
    // because the deferred pass has already drawn into the target.
    const Case cases[] = {
        // Deferred shading draws its forward-only objects without fog.
        {Camera::kRenderPathDeferredShading,
         {"deferred shading entries 2", "forward opaque after-deferred flags 128 entries 1 (fog off)", "skybox",
          "motion vectors", "event 12", "opaque effects", "event 13", "forward flags 0 entries 1"}},
        {Camera::kRenderPathDeferredLighting,
         {"legacy deferred entries 2", "forward opaque after-deferred flags 128 entries 1", "skybox",
          "motion vectors", "event 12", "opaque effects", "event 13", "forward flags 0 entries 1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // The log runs on across renders, so each case starts from an empty one.
        g_Passes.clear();
        ReleaseCameraRenderLoop(loop);
        Prepare();
        SetEffectLists();
        RunCameraRenderLoop(loop, c.path, results, nullptr);
        EXPECT_EQ(g_Passes, c.passes);
        EXPECT_TRUE(g_Fog) << "later passes see the fog setting of before the loop";
    }

    // Without a deferred pass installed both paths render forward.
    GetRenderLoopPassHooks().deferredShading = nullptr;
    GetRenderLoopPassHooks().legacyDeferredLighting = nullptr;
    for (int32_t path : {Camera::kRenderPathDeferredShading, Camera::kRenderPathDeferredLighting})
    {
        SCOPED_TRACE(path);
        g_Passes.clear();
        ReleaseCameraRenderLoop(loop);
        Prepare();
        RunCameraRenderLoop(loop, path, results, nullptr);
        // Stops here if nothing was logged, because front() on an empty vector is undefined.
        ASSERT_FALSE(g_Passes.empty());
        EXPECT_EQ(g_Passes.front(), "forward opaque clear flags 0 entries 2");
    }
}

TEST_F(RenderLoops_CameraRenderLoop, MissingHooksSkipTheirStepsAndEmptyLeftoversDrawNothing)
{
    BuiltShader geometry("Geometry", 2000, {{-1, nullptr}});
    AddNode(Vector3f(0.0f, 0.0f, 5.0f), {MakeMaterial(geometry.get(), 1)});
    RenderLoopPassHooks& hooks = GetRenderLoopPassHooks();
    hooks.skybox = nullptr;
    hooks.motionVectors = nullptr;
    hooks.cameraEvent = nullptr;
    // A deferred pass that leaves nothing to forward rendering.
    hooks.deferredShading = [](RenderLoopContext&, RenderObjectList& opaque, CameraCullingResults&,
                               RenderObjectList&, DeferredPassOutput&) { g_Passes.push_back("deferred shading"); };
    Prepare();
    // The two forward calls treat an empty list differently: the leftovers' call is dropped, while
    // the transparent one is made with 0 entries.
    RunCameraRenderLoop(loop, Camera::kRenderPathDeferredShading, results, nullptr);
    // Image effects run only for a camera that has some.
    EXPECT_EQ(g_Passes, (std::vector<std::string>{"deferred shading", "forward flags 0 entries 0"}));
}

TEST_F(RenderLoops_CameraRenderLoop, TexturesAndTheContextAreGivenBackOnRelease)
{
    Prepare();
    RenderLoopContext* context = loop.context;
    // A job still reading the context keeps it alive.
    context->AddRef();
    // The loop's address serves as a non-null value for pointer comparison only, not as a texture.
    // This test creates no temporary pool.
    loop.SetTexture(kRenderLoopGBuffer0, reinterpret_cast<RenderTexture*>(&loop));
    loop.SetTexture(kRenderLoopMotionVectors, reinterpret_cast<RenderTexture*>(&loop));
    EXPECT_EQ(loop.GetTexture(kRenderLoopGBuffer0), reinterpret_cast<RenderTexture*>(&loop));
    EXPECT_EQ(loop.GetTexture(kRenderLoopActiveTexture), nullptr) << "index 1 answers the active target";
    // One past the last slot, so the index check has to answer null instead of reading beyond the
    // array.
    EXPECT_EQ(loop.GetTexture(16), nullptr);

    // The scene lives as long as the context.
    EXPECT_EQ(scene->GetRefCount(), 2);
    ReleaseCameraRenderLoop(loop);
    EXPECT_EQ(loop.context, nullptr);
    for (int i = 0; i < kRenderLoopTextureCount; ++i)
        EXPECT_EQ(loop.textures[i], nullptr) << i;
    // The loop has let go but the added reference remains, so the context still exists and still
    // holds the scene.
    EXPECT_EQ(context->GetRefCount(), 1);
    EXPECT_EQ(scene->GetRefCount(), 2);
    // Drops the last reference: the context is destroyed and gives up the scene, so the pointer
    // must not be used after this line.
    context->Release();
    EXPECT_EQ(scene->GetRefCount(), 1);
}

TEST_F(RenderLoops_CameraRenderLoop, OpaqueDepthBucketsFollowTheSortModeAndTheDevice)
{
    Prepare();
    // The camera keeps its default sort mode, so the device flag alone changes the answer below.
    EXPECT_TRUE(RenderLoopUsesDepthBucketSort(*loop.context));
    GetGraphicsCapabilities().skipsDepthBucketSort = true;
    EXPECT_FALSE(RenderLoopUsesDepthBucketSort(*loop.context));
}
TEST_F(RenderLoops_CameraRenderLoop, DeferredDepthTexturesAreDrawnFromTheListsAndTexturesGoBackToThePool)
{
    // Set before any texture is asked for, since the pool requests below depend on the formats the
    // device reports.
    rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
    BuiltShader depthNormals("DepthNormals", 2000, {{-1, "Opaque"}});
    GraphicsSettings* settings = Make<GraphicsSettings>();
    // The settings name the depth-normals shader by instance ID; the loop has to find it there for
    // the replacement pass to run.
    settings->m_DepthNormals.m_Shader.instanceID = depthNormals.get()->GetInstanceID();
    const ScopedPoolAndSettings scope(settings);
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    g_DepthTexture = pool.GetTempBuffer(64, 64, kDepthFormat24, kRTFormatDepth);
    g_DepthNormalsTexture = pool.GetTempBuffer(64, 64, kDepthFormatNone, kRTFormatARGB32);
    g_GBufferTexture = pool.GetTempBuffer(64, 64, kDepthFormatNone, kRTFormatARGB32);
    // A null here would make ActiveTargetName unable to tell the textures apart, so the test stops
    // instead of comparing misleading logs.
    ASSERT_NE(g_DepthTexture, nullptr);
    ASSERT_NE(g_DepthNormalsTexture, nullptr);
    ASSERT_NE(g_GBufferTexture, nullptr);


    // Steps that do not matter here are nulled to keep the log to the depth work. TearDown
    // restores the hooks.
    RenderLoopPassHooks& hooks = GetRenderLoopPassHooks();
    hooks.deferredShading = DeferredWithDepthTextures;
    hooks.depthPass = RecordDepthPassTarget;
    hooks.replacementPass = RecordReplacementPass;
    hooks.setupCamera = RecordSetupCamera;
    hooks.skybox = nullptr;
    hooks.motionVectors = nullptr;
    hooks.cameraEvent = nullptr;
    camera->SetDepthTextureMode(Camera::kDepthTextureDepth | Camera::kDepthTextureDepthNormals);

    BuiltShader geometry("Geometry", 2000, {{-1, nullptr}});
    BuiltShader transparent("Transparent", 3000, {{-1, nullptr}});
    SharedMaterialData* g = MakeMaterial(geometry.get(), 1);
    SharedMaterialData* t = MakeMaterial(transparent.get(), 2);
    // Two opaque slots, of which the fake leaves one, and two transparent ones, so the entry
    // counts in the log show which list a pass was given.
    AddNode(Vector3f(0.0f, 0.0f, 5.0f), {g, g, t, t});
    Prepare();
    RunCameraRenderLoop(loop, Camera::kRenderPathDeferredShading, results, nullptr);
    // After the leftovers the camera is set up with 4, the target flag alone. Each pass over the
    // transparent list ends with 36, which is 4 + 32: kCameraSetupTarget and
    // kCameraSetupSecondTemporary.
    EXPECT_EQ(g_Passes, (std::vector<std::string>{
                            "deferred shading entries 2",
                            // The forward-only objects: no fog, their depth
                            // is in the deferred depth already; the targets
                            // are kept.
                            "forward opaque after-deferred flags 128 entries 1 (fog off)",
                            "replacement DepthNormals by RenderType entries 1 into depth-normals (fog off)",
                            "set up camera 4",
                            "forward flags 0 entries 2",
                            // The transparent list adds its depth to both.
                            "depth pass entries 2 into depth",
                            "set up camera 36",
                            "replacement DepthNormals by RenderType entries 2 into depth-normals",
                            "set up camera 36",
                        }));

    // The G-buffer slot goes back to the pool; the depth textures are the
    // camera's to give back.
    const size_t inUse = pool.GetInUseCount();
    ReleaseCameraRenderLoop(loop);
    EXPECT_EQ(pool.GetInUseCount(), inUse - 1);
    // The returned G-buffer is kept by the pool for reuse, so it is counted as free.
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    // The fake put these in the output and not in a loop slot, so the release above left them in
    // use and the test gives them back itself.
    pool.ReleaseTempBuffer(g_DepthTexture);
    pool.ReleaseTempBuffer(g_DepthNormalsTexture);

    // The forward path has no depth textures of its own: nothing is drawn
    // into them.
    g_Passes.clear();
    // Uses the same nodes and the camera still asks for both depth textures, so the absence of
    // depth passes comes from the path alone.
    Prepare();
    RunCameraRenderLoop(loop, Camera::kRenderPathForward, results, nullptr);
    EXPECT_EQ(g_Passes, (std::vector<std::string>{"forward opaque clear flags 0 entries 2", "forward flags 0 entries 2"}));

}
}  // namespace

namespace
{
// The motion-vector pass's conditions on a camera of the loop fixture; its
// shaders are hand-built (their passes have light modes and no programs, so
// nothing is drawn: the test reads the pass's texture and material).
class RenderLoops_MotionVectorPass : public RenderLoops_CameraRenderLoop
{
protected:
    // The pass makes a Material object, so that class has to be registered in addition to those
    // the base registers.
    void RegisterMoreClasses() override { Material::RegisterClass(); }
    void TearDown() override
    {
        // The base's tear-down comes first, so the Material class is still registered while it
        // runs.
        RenderLoops_CameraRenderLoop::TearDown();
        Material::CleanupClass();
    }

    // One subshader of `passCount` passes; the last is a motion-vector pass
    // when asked.
    Shader* MakeMotionShader(const char* name, int passCount, bool motionPass)
    {
        // With three passes and motionPass set, passes 0 and 1 get the "always" light mode and
        // pass 2 the motion-vector one; without it all three are "always".
        Tintwork::RuntimeShader* runtime = QUARN_NEW(Tintwork::RuntimeShader, kMemShader)();
        Tintwork::SubShader* subShader = QUARN_NEW(Tintwork::SubShader, kMemShader)();
        for (int p = 0; p < passCount; ++p)
        {
            Tintwork::Pass* pass = QUARN_NEW(Tintwork::Pass, kMemShader)();
            pass->lightMode = motionPass && p == passCount - 1 ? kLightModeMotionVectors : kLightModeAlways;
            subShader->AddPass(pass);
        }
        runtime->AddSubShader(subShader);
        // The fixture keeps the shader, so the returned pointer stays valid for the whole test.
        m_Shaders.emplace_back(new shadertest::ScopedShader(name, runtime));
        return m_Shaders.back()->shader;
    }

    // The global "_CameraMotionVectorsTexture" (0 when not set).
    GfxTextureId GlobalMotionTexture()
    {
        // Needs the global shader pass context. A negative offset means the property was never set
        // and is turned into 0.
        const ShaderPropertySheet& sheet = GetGlobalShaderPassContext()->properties;
        const int offset = sheet.FindValueOffset(FastPropertyName("_CameraMotionVectorsTexture"), kShaderPropTexture);
        return offset < 0 ? 0 : sheet.GetTextureEntryAt(offset)->textureId;
    }

    std::vector<std::unique_ptr<shadertest::ScopedShader>> m_Shaders;
};

TEST_F(RenderLoops_MotionVectorPass, RunsOnlyWhenEveryConditionHoldsAndKeepsItsMaterial)
{
    rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
    // Read before CreateGlobal, or it would be false every time. It decides whether the test
    // destroys the context at the end or leaves one that was there before.
    const bool createdContext = GetGlobalShaderPassContext() == nullptr;
    ShaderPassContext::CreateGlobal();
    Shader* good = MakeMotionShader("Motion", 3, true);
    Shader* twoPasses = MakeMotionShader("Motion2", 2, true);
    Shader* noMotionPass = MakeMotionShader("Motion3", 3, false);
    GraphicsSettings* settings = Make<GraphicsSettings>();
    const ScopedPoolAndSettings scope(settings);
    const uint32_t both = Camera::kDepthTextureDepth | Camera::kDepthTextureMotionVectors;
    struct Case
    {
        const char* name;
        uint32_t mode;
        Shader* shader;
        int32_t settingMode;
        bool formatSupported;
        bool runs;
    };
    // The last row meets every condition and each row above it breaks just one, so a wrong result
    // points at the condition concerned. The two-pass shader, for example, does end in a
    // motion-vector pass and fails only by its pass count.
    const Case cases[] = {
        {"motion vectors without a depth texture", Camera::kDepthTextureMotionVectors, good, 1, true, false},
        {"a depth texture only", Camera::kDepthTextureDepth, good, 1, true, false},
        {"the setting disabled", both, good, 0, true, false},
        {"no shader", both, nullptr, 1, true, false},
        {"format 13 not supported", both, good, 1, false, false},
        {"two passes", both, twoPasses, 1, true, false},
        {"no motion-vector pass", both, noMotionPass, 1, true, false},
        {"every condition", both, good, 1, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        camera->SetDepthTextureMode(c.mode);
        settings->m_MotionVectors.m_Mode = c.settingMode;
        settings->m_MotionVectors.m_Shader.instanceID = c.shader != nullptr ? c.shader->GetInstanceID() : 0;
        GetGraphicsCapabilities().supportsRenderTextureFormat[kRTFormatRGHalf] = c.formatSupported;
        RenderLoopContext& context = Prepare();
        // Called directly and not through the hook, which in this fixture is only a recorder. The
        // scene has no nodes.
        RenderMotionVectorPass(context, results);
        // The filled slot is the sign that the pass ran; a pass that stops at a condition must
        // leave it null.
        RenderTexture* texture = loop.textures[kRenderLoopMotionVectors];
        EXPECT_EQ(texture != nullptr, c.runs);
        if (texture != nullptr)
        {
            EXPECT_EQ(texture->GetColorFormat(), kRTFormatRGHalf);
            EXPECT_EQ(GlobalMotionTexture(), texture->GetTextureID());
        }
        // Returns the texture while the pool still exists and empties the slot, so the next case
        // does not find the previous one's texture.
        ReleaseCameraRenderLoop(loop);
    }

    // The built-in material: made once with hide flags 61, then moved to the
    // setting's new shader.
    Material* material = GetMotionVectorMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetHideFlags(), 61u);
    // The last case in the table set this shader and ran the pass.
    EXPECT_EQ(material->GetShader(), good);
    settings->m_MotionVectors.m_Shader.instanceID = noMotionPass->GetInstanceID();
    // The same object comes back with its shader exchanged. Fetching the material does not check
    // the passes, so even a shader that the pass itself would refuse is taken.
    EXPECT_EQ(GetMotionVectorMaterial(), material);
    EXPECT_EQ(material->GetShader(), noMotionPass);
    // The pass's material is an object like any other: the player's clean-up
    // destroys it with the rest; here the test does.
    const InstanceID materialId = material->GetInstanceID();
    DeleteObject(material);
    EXPECT_EQ(PPtr<Material>::FromInstanceID(materialId).Dereference(), nullptr);
    if (createdContext)
        ShaderPassContext::DestroyGlobal();
}
}  // namespace

namespace
{
TEST_F(RenderLoops_CameraRenderLoop, ACamerasCommandBuffersRunAtTheirEventAndGiveTheirTemporariesBackAfterTheFrame)
{
    rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
    const bool createdContext = GetGlobalShaderPassContext() == nullptr;
    ShaderPassContext::CreateGlobal();
    GraphicsSettings* settings = Make<GraphicsSettings>();
    const ScopedPoolAndSettings scope(settings);
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
    CommandBufferRecorder recorder(*buffer);
    recorder.CreateTemporaryTarget(FastPropertyName("_CameraEventTemp").index, 8, 8, kRTFormatARGB32,
                                   kDepthFormatNone);
    // The float leaves a trace in the global properties, which shows whether the buffer was run.
    recorder.SetFloat(FastPropertyName("_CameraEventValue").index, 5.0f);
    // Asking for the lists does not create them; the next call does.
    EXPECT_EQ(GetCameraCommandBuffers(*camera), nullptr);
    CommandBufferEventLists& lists = GetOrCreateCameraCommandBuffers(*camera);
    lists.Add(kCameraEventFinished, buffer);
    buffer->ReleaseAndDelete();  // the list keeps its own reference

    const ShaderPropertySheet& globals = GetGlobalShaderPassContext()->properties;
    const FastPropertyName value("_CameraEventValue");
    // The buffer is registered for another event, so this must neither set the value nor take a
    // temporary.
    RunCameraCommandBuffers(*camera, kCameraEventSkyboxStart);
    EXPECT_LT(globals.FindPropertyIndex(value, kShaderPropFloat), 0) << "another event: nothing";
    RunCameraCommandBuffers(*camera, kCameraEventFinished);
    EXPECT_GE(globals.FindPropertyIndex(value, kShaderPropFloat), 0);
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    // Running the buffer does not return its target: the temporary stays in use until the camera's
    // own loop is released below.
    EXPECT_EQ(pool.GetInUseCount(), 1u);
    // The camera's frame ends: its buffers' temporaries go back.
    ReleaseCameraRenderLoop(*camera->GetRenderLoop());
    EXPECT_EQ(pool.GetInUseCount(), 0u);
    if (createdContext)
        ShaderPassContext::DestroyGlobal();
}

TEST_F(RenderLoops_CameraRenderLoop, TheLightsTheCameraSawGiveTheirBuffersTemporariesBackAfterItsFrame)
{
    rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
    const bool createdContext = GetGlobalShaderPassContext() == nullptr;
    ShaderPassContext::CreateGlobal();
    GraphicsSettings* settings = Make<GraphicsSettings>();
    const ScopedPoolAndSettings scope(settings);
    SharedLightData* light = SharedLightData::Create();
    light->Reset();
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
    CommandBufferRecorder recorder(*buffer);
    recorder.CreateTemporaryTarget(FastPropertyName("_LightEventTemp").index, 8, 8, kRTFormatARGB32, kDepthFormatNone);
    // The raw pointer is put in the list without taking a reference, so it relies on the one the
    // test holds.
    light->m_CommandBuffers[kLightEventShadowMaskStart].push_back(buffer);
    RenderNodeQueue queue(kMemTempAlloc);
    // Runs the buffer once, which takes its temporary from the pool. It stays in use because the
    // buffer does not release it itself.
    RunLightShadowEvent(*light, kLightEventShadowMaskStart, *GetGlobalShaderPassContext(), queue);
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    EXPECT_EQ(pool.GetInUseCount(), 1u);

    // The active-light list holds a reference of its own, which it drops
    // when it goes.
    ActiveLights lights;
    ActiveLight seen{};
    // Pays for the reference that the active-light list drops when it is destroyed; the test's own
    // is released further down.
    light->AddRef();
    seen.lightData = light;
    lights.lights.push_back(seen);
    // Hides the fixture's member of the same name, because this one needs a list of active lights.
    CameraCullingResults results;
    results.activeLights = &lights;
    // The light's buffers are reached through the lights in the results, so they must still be
    // listed there at this point.
    CameraRender::ReleaseTemporaries(*camera, &results);
    EXPECT_EQ(pool.GetInUseCount(), 0u) << "the light's buffer gave its temporary back";
    // The list is a local of the test, so the results are detached from it before either is
    // destroyed.
    results.activeLights = nullptr;

    // Cleared before the test gives up its reference to the buffer, so the light is not left with
    // a pointer to a deleted one.
    light->m_CommandBuffers[kLightEventShadowMaskStart].clear();
    buffer->ReleaseAndDelete();
    light->Release();
    if (createdContext)
        ShaderPassContext::DestroyGlobal();
}
}  // namespace
