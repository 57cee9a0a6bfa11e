// The particle renderer on the recording device: its settings, the geometry
// preparation per camera (chunks, offsets, the shared quad index list,
// reuse), its draw ranges, and the buffer reference its jobs hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/GfxDevice/AsyncCommands.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Particles/ColorModules.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Testing/ParticleTestSupport.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// A dynamic VBO that keeps every chunk request and every draw's ranges, and
// can refuse chunks.
class ParticleRecordingVBO : public GenericDynamicVBO
{
public:
    // The sizes asked for, not the memory received: GetChunk stores an entry before it decides, so
    // a refused request is listed too.
    struct Request
    {
        uint32_t stride, vertices, indices;
        int32_t primitive;
    };
    // Vertices and indices are copies taken at the moment of the draw, so a test can read them
    // later whatever the buffer does with the chunk's memory. They stay empty when the handle has
    // no chunk info or the chunk has no such data.
    struct Draw
    {
        int32_t chunkId;
        uint32_t channels;
        std::vector<DynamicVBODrawRange> ranges;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };

    explicit ParticleRecordingVBO(GfxDevice& device) : GenericDynamicVBO(device, 1, 0, 0) {}

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, int32_t primitiveType,
                  DynamicVBOChunkHandle& handle) override
    {
        requests.push_back(Request{vertexStride, vertexCount, indexCount, primitiveType});
        // The handle is left untouched on refusal, and the base class never learns of the request.
        if (refuse)
            return false;
        return GenericDynamicVBO::GetChunk(vertexStride, vertexCount, indexCount, primitiveType, handle);
    }
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& bindings,
                   uint32_t availableChannels, VertexDeclaration* declaration, const DynamicVBODrawRange* ranges,
                   int rangeCount) override
    {
        Draw draw;
        draw.chunkId = handle.chunkId;
        draw.channels = availableChannels;
        draw.ranges.assign(ranges, ranges + rangeCount);
        // Without chunk info there is no stride or count to size the copies by, so such a draw is
        // recorded with its id, channels and ranges only.
        if (const DynamicVBOChunkInfo* info = GetChunkInfo(handle))
        {
            const uint8_t* v = static_cast<const uint8_t*>(handle.vertexData);
            if (v != nullptr)
                draw.vertices.assign(v, v + static_cast<size_t>(info->vertexStride) * info->vertexCount);
            // Counts are in indices and not bytes, so the typed pointer gives the right end: 180
            // indices copy 360 bytes.
            const uint16_t* i = static_cast<const uint16_t*>(handle.indexData);
            if (i != nullptr)
                draw.indices.assign(i, i + info->indexCount);
        }
        draws.push_back(std::move(draw));
        // The base draw still runs, after the record is stored, so recording adds to the normal
        // path and does not replace it.
        GenericDynamicVBO::DrawChunk(handle, bindings, availableChannels, declaration, ranges, rangeCount);
    }

    std::vector<Request> requests;
    std::vector<Draw> draws;
    bool refuse = false;
};

// The modules of a buffer count their destruction.
int gParticleRendererModulesDestroyed = 0;
// Stands in for a buffer's own module. The destructor is virtual, so deleting it through a
// ColorBySpeedModule pointer still counts. The counter is global and keeps its value between
// tests, so a test that reads it sets it to zero first.
struct CountedColorBySpeed : ColorBySpeedModule
{
    ~CountedColorBySpeed() override { ++gParticleRendererModulesDestroyed; }
};

class Particles_Renderer : public particlestest::ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        GetGraphicsCapabilities().vertexChannelMask = static_cast<int32_t>(kDefaultSuppliedChannelMask);
        device.SetRecording(false);
        // This hook decides the buffer's real type, and the cast in VBO() relies on it; it has to
        // be in place before anything asks the device for its dynamic VBO.
        device.scripts.MakeDynamicVBO = [this]() -> DynamicVBO* {
            return QUARN_NEW(ParticleRecordingVBO, kMemGfxDevice)(device);
        };
        // Each call becomes one Batch with copies of its argument records, so the number of
        // batches tells how often geometry was really built, and the records tell which jobs were
        // asked for.
        device.scripts.RunAsyncCommandBatch = [this](GfxAsyncCommandFunc function, const GfxAsyncCommandArgs* args,
                                                     int count, int topology, DynamicVBOChunkHandle* chunk) {
            Batch batch;
            batch.topology = topology;
            for (int i = 0; i < count; ++i)
                batch.records.push_back(args[i]);
            batches.push_back(batch);
            if (holdJobs)
            {
                // The chunk is handed out, the jobs wait for the test.
                device.GfxDevice::RunAsyncCommandBatch(nullptr, args, count, topology, chunk);
                // Only the pointers a job needs are kept, not the args array. What output and
                // userData point to must therefore stay alive until the test has run the job.
                for (int i = 0; i < count; ++i)
                    held.push_back({function, args[i].output, args[i].userData});
                return;
            }
            // The call names GfxDevice explicitly and so skips the recording device's override,
            // while the real jobs still fill the chunk.
            device.GfxDevice::RunAsyncCommandBatch(function, args, count, topology, chunk);
        };
        // With identity matrices the camera sits at the world origin looking along -z, so world
        // and camera positions are equal and expected vertices can be worked out by hand.
        view.worldToCamera.SetIdentity();
        view.worldToClip.SetIdentity();
        // The far plane is 200 wide at distance 100, so at distance 5 the view is 5 * 200 / 100 =
        // 10 units wide. A particle of size 0.5 covers a twentieth of that.
        view.farPlaneWidth = 200.0f;
        view.farClip = 100.0f;
    }
    void TearDown() override
    {
        // The world is not a member declared in this fixture and would outlive the device, which
        // is. Resetting it here lets its objects go while the device and the mesh vertex format
        // manager still exist.
        world.reset();
        DestroyMeshVertexFormatManager();
    }

    // The first call creates the buffer through the hook from SetUp, and later calls return the
    // same one, so requests and draws add up over a whole test.
    ParticleRecordingVBO& VBO() { return *static_cast<ParticleRecordingVBO*>(device.GetOrCreateDynamicVBO()); }

    // A system holding n particles in a row along x, 5 units in front of
    // the camera, drawn by a renderer with those settings.
    ParticleSystemRenderer* MakeParticles(size_t n, const ParticleRendererSettings& settings = {})
    {
        // Nothing is simulated: the buffer is filled by hand, so the particles hold exactly these
        // values when geometry is prepared. Each call makes its own node, which lets a test mix
        // several systems.
        Transform* node = world->MakeNode("Particles");
        ParticleSystem* system = world->AddSystem(*node, nullptr);
        ParticleBuffer& buffer = system->GetBuffer();
        // The arrays get their length first, since the loop writes by index. With n = 0 the loop
        // does nothing and the system is present but empty.
        buffer.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            // Neighbours are 0.01 apart, so particle 0 lies at x = 0 and particle 29 at x = 0.29.
            buffer.position[0][i] = 0.01f * static_cast<float>(i);
            buffer.position[1][i] = 0.0f;
            buffer.position[2][i] = -5.0f;
            for (int axis = 0; axis < 3; ++axis)
                buffer.velocity[axis][i] = buffer.animatedVelocity[axis][i] = 0.0f;
            buffer.rotation[2][i] = 0.0f;
            buffer.size[0][i] = 0.5f;
            buffer.color[i] = ColorRGBA32(255, 0, 0, 255);
            buffer.randomSeed[i] = static_cast<uint32_t>(i);
            buffer.agePercent[i] = 0.0f;
            buffer.invStartLifetime[i] = 1.0f;
        }
        // The renderer comes last, when the system is already on the node for it to find.
        return world->AddRenderer(*node, settings);
    }

    void Prepare(std::vector<ParticleSystemRenderer*> renderers)
    {
        // The preparation takes an array of base pointers, so each pointer is converted on its
        // own. The order of the list is kept, and the tests rely on it for the records and byte
        // offsets.
        std::vector<BaseRenderer*> list(renderers.begin(), renderers.end());
        PrepareParticleGeometry(list.data(), static_cast<int>(list.size()), view);
    }

    // Node i for renderer i, then one draw of all of them as a run.
    void Draw(std::vector<ParticleSystemRenderer*> renderers)
    {
        std::vector<RenderNode> nodes(renderers.size());
        std::vector<BatchRunEntry> entries;
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            const RenderNodeFillRequest request{renderers[i], 1.0f, static_cast<uint32_t>(i), &allocator};
            // The returned index must equal the node asked for, one node per renderer. A failed
            // ASSERT leaves only this helper, not the test that called it.
            ASSERT_EQ(static_cast<int>(i), renderers[i]->FillRenderNode(nodes.data(), request));
            entries.push_back(BatchRunEntry{static_cast<uint32_t>(i), 0});
        }
        ShaderChannelBindings bindings;
        bindings.channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
        // The first node's callback draws the whole run, even if that node itself has no
        // particles, so the list of renderers must not be empty.
        nodes[0].batchDrawCallback(nodes.data(), BatchRunRecord{entries.data(), static_cast<int>(entries.size()), true},
                                   bindings);
        // Nodes are released only after the draw, because the callback reads the data they point
        // to.
        for (size_t i = 0; i < nodes.size(); ++i)
            ReleaseRenderNode(nodes.data(), static_cast<int>(i));
    }

    struct Batch
    {
        int topology = 0;
        std::vector<GfxAsyncCommandArgs> records;
    };
    // One postponed job with exactly what it is called with later.
    struct HeldJob
    {
        GfxAsyncCommandFunc function;
        GfxAsyncCommandOutput* output;
        void* userData;
    };

    // Members are built in this order and destroyed in reverse: the scope takes the device and the
    // allocator takes the pool, so each must come after what it refers to.
    RecordingGfxDevice device;
    ScopedGlobalGfxDevice scope{device};
    ParticleCameraView view;
    std::vector<Batch> batches;
    bool holdJobs = false;
    std::vector<HeldJob> held;
    PageAllocatorPool pool{kMemTempJobAlloc, "RenderNodeQueue"};
    PageAllocator allocator{pool};
};
}  // namespace

TEST_F(Particles_Renderer, ANewRendererCastsNoShadowsAndWaitsForItsSystem)
{
    // Here the renderer exists before the system, the reverse of MakeParticles, so adding the
    // system has to reach a renderer that is already there.
    Transform* node = world->MakeNode("Alone");
    ParticleSystemRenderer* alone = world->AddRenderer(*node);
    EXPECT_EQ(0u, alone->GetCastShadows());
    EXPECT_FALSE(alone->GetReceiveShadows());
    EXPECT_EQ(0u, alone->GetRendererData().GetReflectionProbeUsage());
    EXPECT_FALSE(alone->GetRendererActive());
    // A system on the object makes it renderable and tells the system how
    // it draws.
    ParticleSystem* system = world->AddSystem(*node, nullptr);
    EXPECT_TRUE(alone->GetRendererActive());
    EXPECT_TRUE(system->GetRendererTraits().hasRenderer);
}

TEST_F(Particles_Renderer, StoredFieldsFollowTheRenderersInOrderAndReadBack)
{
    // The changed values differ from the defaults, so a field that was not read back would show in
    // the copy.
    ParticleRendererSettings settings;
    settings.renderMode = kParticleRenderStretch;
    settings.sortMode = kParticleSortOldestInFront;
    settings.minParticleSize = 0.1f;
    settings.lengthScale = 3.0f;
    settings.renderAlignment = kParticleAlignLocal;
    settings.pivot = Vector3f(0.5f, -1.0f, 2.0f);
    ParticleSystemRenderer* renderer = world->AddRenderer(*world->MakeNode("stored"), settings);
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, renderer,
                                static_cast<int32_t>(sizeof(ParticleSystemRenderer)));
    renderer->Transfer_TypeTreeBuild(build);
    std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(tree.Root());
    const std::vector<std::string> expected = {
        "m_RenderMode", "m_SortMode", "m_MinParticleSize", "m_MaxParticleSize", "m_CameraVelocityScale",
        "m_VelocityScale", "m_LengthScale", "m_SortingFudge", "m_NormalDirection", "m_RenderAlignment", "m_Pivot",
        "m_Mesh", "m_Mesh1", "m_Mesh2", "m_Mesh3"};
    // This must be an ASSERT: the next line steps back from the end by the expected count, which
    // would leave the vector if it held fewer fields.
    ASSERT_GE(fields.size(), expected.size());
    // Drops everything in front of the last 15 fields, so the check does not depend on how many
    // fields the base renderer stores, only on its fields coming first.
    fields.erase(fields.begin(), fields.end() - static_cast<std::ptrdiff_t>(expected.size()));
    std::vector<std::string> names, types;
    for (const TypeTreeIterator& field : fields)
    {
        names.push_back(field.Name());
        types.push_back(field.Type());
    }
    EXPECT_EQ(expected, names);
    EXPECT_EQ((std::vector<std::string>{"UInt16", "UInt16", "float", "float", "float", "float", "float", "float",
                                        "float", "int", "Vector3f", "PPtr<Mesh>", "PPtr<Mesh>", "PPtr<Mesh>",
                                        "PPtr<Mesh>"}),
              types);
    // After the erase, index 10 is m_Pivot.
    EXPECT_EQ(0x200000u, fields[10].GetNode()->m_MetaFlag & 0x200000u);

    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*renderer);
    ParticleSystemRenderer* copy = world->Make<ParticleSystemRenderer>();
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer read;
    read.GetCachedReader().Init(&source, 0, bytes.size());
    copy->Transfer_BinaryRead(read);
    EXPECT_FALSE(read.GetCachedReader().HasFailed());
    EXPECT_EQ(kParticleRenderStretch, copy->GetSettings().renderMode);
    EXPECT_EQ(kParticleSortOldestInFront, copy->GetSettings().sortMode);
    EXPECT_EQ(3.0f, copy->GetSettings().lengthScale);
    EXPECT_EQ(Vector3f(0.5f, -1.0f, 2.0f), copy->GetSettings().pivot);
    // Writing the copy again and comparing bytes covers the fields not checked one by one, such as
    // the minimum size, the alignment and the mesh references.
    EXPECT_EQ(serializetest::WriteObjectBytes(*copy), bytes);
    // Reset brings the defaults back but leaves the shadow settings alone.
    copy->SetCastShadows(1);
    // Cast shadows were just set to 1, which is not what a new renderer has, so a Reset that
    // touched the base renderer's fields would be noticed.
    copy->Reset();
    EXPECT_EQ(kParticleRenderBillboard, copy->GetSettings().renderMode);
    EXPECT_EQ(0.5f, copy->GetSettings().maxParticleSize);
    EXPECT_EQ(1u, copy->GetCastShadows());
}

TEST_F(Particles_Renderer, MeshesOfOneSubmeshArePackedFromTheFrontAndStripsBecomeTriangles)
{
    // Topology 1 is a strip and uses all four indices; topology 0 is a triangle list and uses the
    // first three. Each submesh gets the same indices. The corners run from 0 to reach, so the
    // bounds extent is (reach / 2, reach / 2, 0).
    auto makeMesh = [&](uint32_t subMeshes, int32_t topology, float reach) {
        Mesh* mesh = world->Make<Mesh>();
        const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(reach, 0, 0), Vector3f(0, reach, 0),
                                       Vector3f(reach, reach, 0)};
        EXPECT_TRUE(mesh->SetVertices(positions, 4));
        mesh->SetSubMeshCount(subMeshes);
        const uint16_t strip[4] = {0, 1, 2, 3};
        for (uint32_t s = 0; s < subMeshes; ++s)
            EXPECT_TRUE(mesh->SetIndices(strip, topology == 1 ? 4 : 3, static_cast<int>(s), topology,
                                         kMeshIndices16Bit));
        return mesh;
    };
    Mesh* twoSubmeshes = makeMesh(2, 0, 1.0f);
    Mesh* strip = makeMesh(1, 1, 2.0f);
    Mesh* list = makeMesh(1, 0, 4.0f);
    Transform* node = world->MakeNode("meshes");
    world->AddSystem(*node, nullptr);
    ParticleSystemRenderer* renderer = world->AddRenderer(*node);
    // Slot 0 holds a mesh that must be rejected and slot 2 stays unset, so packing has to close
    // both kinds of gap: slots 1 and 3 end up as cached meshes 0 and 1.
    renderer->SetMesh(0, twoSubmeshes->GetInstanceID());
    renderer->SetMesh(1, strip->GetInstanceID());
    renderer->SetMesh(3, list->GetInstanceID());
    // SetMesh only stores a reference; the cache, the triangle lists and the radius follow with
    // this call.
    renderer->RefreshMeshes();
    EXPECT_EQ(strip, renderer->GetCachedMesh(0));
    EXPECT_EQ(list, renderer->GetCachedMesh(1));
    EXPECT_EQ(nullptr, renderer->GetCachedMesh(2));
    // The strip's second triangle keeps the winding: (2, 1, 3).
    const dynamic_array<uint16_t>& triangles = renderer->GetMeshTriangleList(0);
    // A strip of n indices gives n - 2 triangles, here two. The second would read (1, 2, 3), which
    // faces the other way, so its first two indices are swapped.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), (std::vector<uint16_t>(triangles.begin(), triangles.end())));
    EXPECT_TRUE(renderer->GetMeshTriangleList(1).empty());
    // The largest extent: the list mesh's (2, 2, 0).
    EXPECT_FLOAT_EQ(std::sqrt(8.0f), renderer->GetMaxMeshRadius());
    // The refresh also passes the radius on to the system's traits, so the two values must agree.
    EXPECT_FLOAT_EQ(std::sqrt(8.0f), renderer->GetParticleSystem()->GetRendererTraits().maxMeshRadius);
    // A deleted mesh leaves its entry alone.
    DeleteObject(list);
    // The entry becomes null and nothing is packed again, so the index of the remaining mesh still
    // matches its triangle list.
    EXPECT_EQ(nullptr, renderer->GetCachedMesh(1));
    EXPECT_EQ(strip, renderer->GetCachedMesh(0));
}

TEST_F(Particles_Renderer, ConsistencyFixesSizesAndNormalDirection)
{
    // The first three values go in, the last three are what must come out.
    struct Case
    {
        float minimum, maximum, normal;
        float expectedMinimum, expectedMaximum, expectedNormal;
    };
    // In the second row the minimum of 0.8 wins and lifts the maximum from 0.2 to 0.8. In the
    // third, NaN fails every ordered comparison, so a plain "less than zero" test would let it
    // through; it must become 0, and the maximum of 0.2 then stays.
    const Case cases[] = {
        {-1.0f, 0.2f, 1.0f, 0.0f, 0.2f, 1.0f},
        {0.8f, 0.2f, 1.0f, 0.8f, 0.8f, 1.0f},
        {NAN, 0.2f, 3.0f, 0.0f, 0.2f, 1.0f},
        {0.1f, 0.5f, -2.0f, 0.1f, 0.5f, 0.0f},
    };
    for (const Case& test : cases)
    {
        ParticleRendererSettings settings;
        settings.minParticleSize = test.minimum;
        settings.maxParticleSize = test.maximum;
        settings.normalDirection = test.normal;
        ParticleSystemRenderer* renderer = world->AddRenderer(*world->MakeNode("R"), settings);
        renderer->CheckConsistency();
        const ParticleRendererSettings& fixed = renderer->GetSettings();
        // Exact comparison is right here: each result is either the stored value itself or one of
        // the limits 0 and 1, with no arithmetic in between.
        EXPECT_EQ(test.expectedMinimum, fixed.minParticleSize);
        EXPECT_EQ(test.expectedMaximum, fixed.maxParticleSize);
        EXPECT_EQ(test.expectedNormal, fixed.normalDirection);
    }
}

TEST_F(Particles_Renderer, TwoSystemsShareOneChunkAndOneQuadIndexJob)
{
    ParticleSystemRenderer* ten = MakeParticles(10);
    ParticleSystemRenderer* thirty = MakeParticles(30);
    ParticleSystemRenderer* empty = MakeParticles(0);
    Prepare({ten, empty, thirty});
    ASSERT_EQ(1u, batches.size());
    const Batch& batch = batches[0];
    EXPECT_EQ(DynamicVBO::kPrimitiveTriangles, batch.topology);
    // No job for the empty system; the index job last: 6 x 30 indices.
    ASSERT_EQ(3u, batch.records.size());
    // Stride, vertices and indices of each record: 10 * 4 = 40 and 30 * 4 = 120 vertices of 52
    // bytes, then the index job, sized by the largest system and not by the sum of 40 quads.
    EXPECT_EQ((std::vector<uint32_t>{52, 40, 0, 52, 120, 0, 1, 0, 180}),
              (std::vector<uint32_t>{batch.records[0].vertexStride, batch.records[0].vertexCount,
                                     batch.records[0].indexCount, batch.records[1].vertexStride,
                                     batch.records[1].vertexCount, batch.records[1].indexCount,
                                     batch.records[2].vertexStride, batch.records[2].vertexCount,
                                     batch.records[2].indexCount}));
    EXPECT_EQ(0u, ten->GetGeometry().vertexByteOffset);
    // The second system starts right behind the first: 40 vertices * 52 bytes = 2080. The empty
    // one between them takes no space.
    EXPECT_EQ(2080u, thirty->GetGeometry().vertexByteOffset);
    EXPECT_EQ(0u, empty->GetGeometry().particleCount);
    ASSERT_EQ(1u, VBO().requests.size());
    EXPECT_EQ(52u, VBO().requests[0].stride);
    // Vertices add up, 40 + 120, while the indices are shared, so the request has 180 and not 60 +
    // 180.
    EXPECT_EQ(160u, VBO().requests[0].vertices);
    EXPECT_EQ(180u, VBO().requests[0].indices);

    // One draw of both, the 30 from byte 2080; the shared index list holds
    // quads 0..29.
    Draw({ten, empty, thirty});
    ASSERT_EQ(1u, VBO().draws.size());
    const ParticleRecordingVBO::Draw& draw = VBO().draws[0];
    ASSERT_EQ(2u, draw.ranges.size());
    // Both ranges start at index byte 0. The indices count from each range's first vertex byte, so
    // the ten quads use the first 60 entries of the list that the thirty use in full.
    EXPECT_EQ((std::vector<uint32_t>{52, 0, 40, 0, 60, 52, 2080, 120, 0, 180}),
              (std::vector<uint32_t>{draw.ranges[0].vertexStride, draw.ranges[0].firstVertexByte,
                                     draw.ranges[0].vertexCount, draw.ranges[0].firstIndexByte,
                                     draw.ranges[0].indexCount, draw.ranges[1].vertexStride,
                                     draw.ranges[1].firstVertexByte, draw.ranges[1].vertexCount,
                                     draw.ranges[1].firstIndexByte, draw.ranges[1].indexCount}));
    EXPECT_EQ(static_cast<uint32_t>(kParticleVertexChannelMask), draw.channels);
    ASSERT_EQ(180u, draw.indices.size());
    // Quad q uses vertices 4q to 4q + 3 as two triangles; for the last one, q = 29, that gives 116
    // to 119.
    EXPECT_EQ((std::vector<uint16_t>{116, 117, 118, 116, 118, 119}),
              (std::vector<uint16_t>(draw.indices.end() - 6, draw.indices.end())));
    // The 30's first vertex: particle 0 at (0, 0, -5), size 0.5, top left.
    ParticleVertex first;
    // The vertices are held as plain bytes, so the struct is copied out and not read through a
    // cast pointer.
    std::memcpy(&first, draw.vertices.data() + 2080, sizeof(first));
    EXPECT_EQ((std::vector<float>{-0.25f, 0.25f, -5.0f}),
              (std::vector<float>{first.position[0], first.position[1], first.position[2]}));
}

TEST_F(Particles_Renderer, LargeSystemsUseOneIndexListAndRangesOfAtMost16384Quads)
{
    ParticleSystemRenderer* large = MakeParticles(40000);
    Prepare({large});
    ASSERT_EQ(1u, batches.size());
    ASSERT_EQ(2u, batches[0].records.size());
    // The list stops at 16384 quads, 16384 * 6 = 98304 indices. Those quads have 65536 vertices,
    // so the highest index is 65535, the last one 16 bits can hold.
    EXPECT_EQ(98304u, batches[0].records[1].indexCount);
    Draw({large});
    ASSERT_EQ(1u, VBO().draws.size());
    std::vector<uint32_t> quads, bytes;
    for (const DynamicVBODrawRange& range : VBO().draws[0].ranges)
    {
        quads.push_back(range.vertexCount / 4);
        bytes.push_back(range.firstVertexByte);
        EXPECT_EQ(range.vertexCount / 4 * 6, range.indexCount);
        // Every range reuses the list from its start; only the first vertex byte moves on.
        EXPECT_EQ(0u, range.firstIndexByte);
    }
    // What is left after two full ranges: 40000 - 32768 = 7232.
    EXPECT_EQ((std::vector<uint32_t>{16384, 16384, 7232}), quads);
    // One quad is 4 vertices of 52 bytes, 208 in all, so the offsets are the quads already drawn
    // times 208.
    EXPECT_EQ((std::vector<uint32_t>{0, 16384 * 208, 32768 * 208}), bytes);
}

TEST_F(Particles_Renderer, NativeQuadDevicesGetNoIndexJob)
{
    // Has to be set before Prepare, which picks topology and jobs by it.
    GetGraphicsCapabilities().hasNativeQuads = true;
    ParticleSystemRenderer* renderer = MakeParticles(20000);
    Prepare({renderer});
    ASSERT_EQ(1u, batches.size());
    EXPECT_EQ(DynamicVBO::kPrimitiveQuads, batches[0].topology);
    // The vertex job stands alone, even though 20000 quads are more than one indexed range could
    // take.
    ASSERT_EQ(1u, batches[0].records.size());
    EXPECT_EQ(80000u, batches[0].records[0].vertexCount);
}

TEST_F(Particles_Renderer, GeometryIsReusedWhileTheCameraKeysMatch)
{
    ParticleSystemRenderer* renderer = MakeParticles(5);
    Prepare({renderer});
    // Nothing changed since the call before, so no second batch may appear.
    Prepare({renderer});
    EXPECT_EQ(1u, batches.size());
    // Another culling mask, or a view matrix one bit off, prepares again.
    view.cullingMask = 1;
    // Changes to the view stay in place from here on, so each later step differs from the one
    // before it in a single thing.
    Prepare({renderer});
    EXPECT_EQ(2u, batches.size());
    // The smallest float above zero: a comparison with any tolerance would take the matrix for
    // unchanged and reuse the old geometry.
    view.worldToCamera.m_Data[12] = std::nextafter(0.0f, 1.0f);
    Prepare({renderer});
    EXPECT_EQ(3u, batches.size());
    // A new frame makes the chunk invalid.
    VBO().EndFrame(DynamicVBO::AdvanceFrame());
    // The camera is the same as in the previous call, so only the chunk's validity can force this
    // batch.
    Prepare({renderer});
    EXPECT_EQ(4u, batches.size());
}

TEST_F(Particles_Renderer, ARefusedChunkDrawsNothingAndTheJobsLetGo)
{
    ParticleSystemRenderer* renderer = MakeParticles(8);
    ParticleBuffer& buffer = renderer->GetParticleSystem()->GetBuffer();
    VBO().refuse = true;
    Prepare({renderer});
    // The one reference left is the system's own. Those taken for the jobs must come back even
    // though there was no chunk to write to, or the buffer would never be freed.
    EXPECT_EQ(1, buffer.refCount.load());
    // The node is still filled and its callback still called, yet no DrawChunk may follow from it.
    Draw({renderer});
    EXPECT_TRUE(VBO().draws.empty());
}

TEST_F(Particles_Renderer, ASystemDestroyedWhileItsJobRunsIsFreedByTheJobOnce)
{
    ParticleSystemRenderer* renderer = MakeParticles(3);
    ParticleSystem* system = renderer->GetParticleSystem();
    ParticleSharedModules& modules = system->GetBuffer().sharedModules;
    // The buffer owns its modules, so the old one is deleted before its pointer is overwritten,
    // and the new one uses the same memory label because the buffer will delete it in turn.
    QUARN_DELETE(modules.colorBySpeed, kMemParticles);
    modules.colorBySpeed = QUARN_NEW(CountedColorBySpeed, kMemParticles)();
    gParticleRendererModulesDestroyed = 0;
    // Set before Prepare, so that the jobs are still waiting when the system is destroyed.
    holdJobs = true;
    Prepare({renderer});
    // One vertex job and one quad index job.
    ASSERT_EQ(2u, held.size());
    DestroyObjectWithChecks(system);
    // The waiting vertex job still holds its reference, so the modules outlive the system. The
    // system pointer and the modules reference must not be used by the test from here on.
    EXPECT_EQ(0, gParticleRendererModulesDestroyed);
    // The destroyed system's particles were cleared: the job writes no
    // vertex past them, and its end frees the buffer and the modules once.
    for (const HeldJob& job : held)
        job.function(job.output, job.userData);
    // A count of 0 would mean a leaked buffer, 2 a module destroyed twice.
    EXPECT_EQ(1, gParticleRendererModulesDestroyed);
}
