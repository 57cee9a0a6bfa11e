/*
 * Drives a mesh filter and a mesh renderer through Google Test cases: mesh changes, bounds, render
 * node fills, draws, serialization and a whole queue extraction. The cases build their objects
 * with the fixture's helpers and read state from outside, mostly as user counts on meshes and
 * reference counts on shared mesh data and materials. A count that does not return to its starting
 * value after a release is how a leaked or doubly dropped reference shows. Nodes follow one path:
 * a fill writes a slot, the test inspects or draws it, and ReleaseRenderNode or the queue's Clear
 * gives its references back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Meshes/Renderer/MeshBatchDraw.h"
#include "Runtime/Meshes/Renderer/Testing/MeshRendererTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/SerializedCopy.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

using namespace renderertest;

class Renderers_MeshRenderer : public MeshRendererTest
{
protected:
    // A node array whose memory holds garbage, as a reused queue page would.
    std::vector<RenderNode> Nodes(size_t count)
    {
        std::vector<RenderNode> nodes(count);
        // A field that a fill forgets to write then reads as 0xCD bytes, not as a harmless default
        // that would let the test pass.
        std::memset(static_cast<void*>(nodes.data()), 0xCD, sizeof(RenderNode) * count);
        return nodes;
    }

    // A fixture member outlives the tests' local node vectors, so whatever a fill takes from this
    // allocator is still there when the node is released.
    NodeMemory memory;
};

TEST_F(Renderers_MeshRenderer, AFilterHandsItsMeshToARendererAddedLaterAndToItsRendererOnEveryChange)
{
    Mesh* rock = MakeMesh("Rock");
    Mesh* tree = MakeMesh("Tree");
    MeshFilter* filter = nullptr;
    MeshRenderer* renderer = MakeMeshRenderer("Object", rock, &filter);
    ASSERT_NE(nullptr, renderer);
    // "OnDidAddComponent" gave the new renderer the filter's mesh.
    EXPECT_EQ(rock->GetInstanceID(), renderer->GetSharedMeshID());
    EXPECT_EQ(rock, renderer->GetCachedMesh());
    // One renderer showing the mesh is one user; the counts below follow that registration as it
    // moves.
    EXPECT_EQ(1u, rock->GetObjectUserCount());

    filter->SetMesh(tree);
    EXPECT_EQ(tree, renderer->GetCachedMesh());
    // The switch has to sign off from the old mesh as well as on to the new one: rock goes from 1
    // to 0 while tree goes from 0 to 1.
    EXPECT_EQ(0u, rock->GetObjectUserCount());
    EXPECT_EQ(1u, tree->GetObjectUserCount());

    // The additional streams are a second slot with a registration of its own, so rock gains a
    // user again although the filter no longer names it.
    renderer->SetAdditionalVertexStreams(rock->GetInstanceID());
    EXPECT_EQ(rock, renderer->GetCachedAdditionalMesh());
    EXPECT_EQ(1u, rock->GetObjectUserCount());

    filter->SetMesh(nullptr);
    EXPECT_EQ(nullptr, renderer->GetCachedMesh());
    EXPECT_EQ(0u, tree->GetObjectUserCount());
}

TEST_F(Renderers_MeshRenderer, MeshFilterMeshGivesTheFilterOneInstanceOfItsOwn)
{
    Mesh* rock = MakeMesh("Rock");
    MeshFilter* filter = nullptr;
    MeshRenderer* renderer = MakeMeshRenderer("Boulder", rock, &filter);

    Mesh* instance = filter->GetMesh();
    Adopt(instance);
    ASSERT_NE(nullptr, instance);
    EXPECT_NE(rock, instance);
    EXPECT_STREQ("Rock Instance", instance->GetName());
    EXPECT_EQ(filter->GetInstanceID(), instance->GetOwnerInstanceID());
    // The filter's stored reference moves from rock to the copy and the renderer's cache follows,
    // so the shared mesh is no longer what this object shows.
    EXPECT_EQ(instance->GetInstanceID(), filter->GetSharedMesh());
    EXPECT_EQ(instance, renderer->GetCachedMesh());
    // The copy carries the geometry.
    EXPECT_EQ(rock->GetVertexCount(), instance->GetVertexCount());
    EXPECT_EQ(rock->GetIndexBuffer().size(), instance->GetIndexBuffer().size());
    // The second read is the same instance.
    EXPECT_EQ(instance, filter->GetMesh());

    // A mesh without vertices is claimed, not copied; no mesh makes one.
    Mesh* empty = Make<Mesh>();
    // The name differs from the game object's, so finding "Boulder" afterwards proves that
    // claiming the mesh renamed it. The copied mesh above kept its source's name with a suffix
    // instead.
    empty->SetName("Empty");
    filter->SetMesh(empty);
    EXPECT_EQ(empty, filter->GetMesh());
    EXPECT_STREQ("Boulder", empty->GetName());
    EXPECT_EQ(filter->GetInstanceID(), empty->GetOwnerInstanceID());
    // With no mesh set, the next GetMesh has nothing to copy or claim and must create a mesh,
    // named after the game object.
    filter->SetMesh(nullptr);
    Mesh* made = filter->GetMesh();
    Adopt(made);
    ASSERT_NE(nullptr, made);
    EXPECT_STREQ("Boulder", made->GetName());
    EXPECT_EQ(made->GetInstanceID(), filter->GetSharedMesh());
}

TEST_F(Renderers_MeshRenderer, TheFiltersInstanceOfACompressedMeshIsAnExactCopy)
{
    // Positions that the mesh's compression would quantise visibly.
    Mesh* rock = MakeMesh("Rock", 5);
    const std::vector<Vector3f> positions = {Vector3f(0.1f, 0.2f, 0.3f), Vector3f(1000.0f, -3.0f, 0.001f),
                                             Vector3f(0.123456f, 7.0f, -2.5f), Vector3f(-999.0f, 0.5f, 1e-3f),
                                             Vector3f(3.3f, 3.3f, 3.3f)};
    ASSERT_TRUE(rock->SetVertices(positions.data(), 5));
    // With compression on, a copy made through the compressed form would lose precision. The level
    // itself must still reach the copy, as checked below.
    rock->SetMeshCompression(3);
    MeshFilter* filter = nullptr;
    MakeMeshRenderer("Boulder", rock, &filter);

    Mesh* instance = filter->GetMesh();
    Adopt(instance);
    ASSERT_NE(nullptr, instance);
    // Without this the comparison below could pass by comparing rock with itself.
    ASSERT_NE(rock, instance);
    EXPECT_EQ(3, instance->GetMeshCompression());
    ASSERT_EQ(5u, instance->GetVertexCount());
    std::vector<Vector3f> copied(5);
    instance->ExtractVertexArray(copied.data());
    // Comparing bytes allows no tolerance: a value rounded in its last bit fails, and the index
    // printed tells which vertex it was.
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_EQ(0, std::memcmp(&positions[i], &copied[i], sizeof(Vector3f))) << i;
    EXPECT_EQ(rock->GetIndexBuffer().size(), instance->GetIndexBuffer().size());
}

TEST_F(Renderers_MeshRenderer, MeshMessagesDirtyTheBoundsAndADestroyedMeshLeavesNoNodes)
{
    Mesh* rock = MakeMesh("Rock");
    MeshRenderer* renderer = MakeMeshRenderer("Object", rock);
    Mesh* other = MakeMesh("Other");
    renderer->SetAdditionalVertexStreams(other->GetInstanceID());
    std::vector<RenderNode> nodes = Nodes(1);
    const RenderNodeFillRequest request{renderer, 1.0f, 0, &memory.allocator};
    ASSERT_EQ(0, renderer->FillRenderNode(nodes.data(), request));
    ReleaseRenderNode(nodes.data(), 0);
    // The fill has settled the bounds. This is the baseline: without it, the dirty state after
    // SetVertices could be left over from creation.
    EXPECT_FALSE(renderer->IsBoundsDirty());

    const std::vector<Vector3f> moved(6, Vector3f(9, 9, 9));
    ASSERT_TRUE(rock->SetVertices(moved.data(), 6));
    EXPECT_TRUE(renderer->IsBoundsDirty());

    // Only rock is destroyed and the additional mesh is still alive, yet both cached pointers are
    // expected to be null afterwards.
    DeleteObject(rock);
    EXPECT_EQ(nullptr, renderer->GetCachedMesh());
    EXPECT_EQ(nullptr, renderer->GetCachedAdditionalMesh());
    EXPECT_EQ(kMeshFillSkipped, renderer->FillRenderNode(nodes.data(), request));
    // Having no mesh is final, so the main thread path answers skipped too. Deferred would be
    // wrong here, since there is no later stage to leave the work to.
    EXPECT_EQ(kMeshFillSkipped,
              FillMeshRenderNodeOnMainThread(*renderer, nodes.data(), 0, memory.allocator, kMeshFillLightingData));
}

TEST_F(Renderers_MeshRenderer, LocalBoundsComeFromTheMeshOrExactlyFromTheSubmeshesTheSubsetsName)
{
    // Submesh s spans vertices 0, s + 1 and s + 2.
    Mesh* mesh = MakeMesh("Submeshes", 6, 4);
    MeshRenderer* renderer = MakeMeshRenderer("Object", mesh);
    renderer->UpdateLocalBounds();
    EXPECT_EQ(mesh->GetLocalAABB(), renderer->GetRendererData().localAABB);
    EXPECT_EQ(kInstanceIDNone, renderer->GetStaticBatchMeshID());

    renderer->SetMaterialCount(2);
    // The first call turns the empty subset list into the identity list 0, 1 and then writes 2
    // into slot 0; the next call replaces the 1 with 3.
    renderer->SetSubsetIndex(0, 2);
    renderer->SetSubsetIndex(1, 3);
    renderer->UpdateLocalBounds();
    // Submeshes 2 and 3 use vertices 0, 3, 4 and 0, 4, 5, so the box runs from vertex 0 to vertex
    // 5.
    const AABB expected = AABB::FromMinMax(Vector3f(0, 0, 0), Vector3f(5, 10, 15));
    EXPECT_EQ(expected, renderer->GetRendererData().localAABB);
    // The static batch mesh is reported only once subset indices exist; before them the same
    // renderer answered none.
    EXPECT_EQ(mesh->GetInstanceID(), renderer->GetStaticBatchMeshID());

    // Dropping a material shortens the subset list with it, from 2, 3 to 2, so the bounds shrink
    // to submesh 2 alone.
    renderer->SetMaterialCount(1);
    renderer->UpdateLocalBounds();
    EXPECT_EQ(mesh->GetSubMesh(2).localAABB, renderer->GetRendererData().localAABB);

    // A subset naming no submesh adds nothing.
    renderer->SetMaterialCount(2);
    // Growing the list again gave slot 1 its identity value 1. It is overwritten with 40, past the
    // four submeshes, and must neither fail nor widen the box.
    renderer->SetSubsetIndex(1, 40);
    renderer->UpdateLocalBounds();
    EXPECT_EQ(mesh->GetSubMesh(2).localAABB, renderer->GetRendererData().localAABB);
}

TEST_F(Renderers_MeshRenderer, JobFillsDeferWhatNeedsTheMainThreadWhichUploadsAndFills)
{
    FakeMaterials materials;
    materials.Add(501);
    Mesh* mesh = MakeMesh("Rock");
    MeshRenderer* renderer = MakeMeshRenderer("Object", mesh);
    renderer->SetSharedMaterial(501);
    std::vector<RenderNode> nodes = Nodes(2);

    // A mesh edited this frame is dirty: the job leaves it to the main
    // thread, which uploads it.
    ASSERT_TRUE(mesh->IsDirty());
    EXPECT_EQ(kMeshFillDeferred, FillMeshRenderNodeInJob(*renderer, nodes.data(), 0, memory.allocator, 0));
    // Recording starts before the main thread fill so that the calls of its upload are counted
    // below.
    device.SetRecording(true);
    EXPECT_EQ(0, FillMeshRenderNodeOnMainThread(*renderer, nodes.data(), 0, memory.allocator, 0));
    EXPECT_FALSE(mesh->IsDirty());
    EXPECT_FALSE(renderer->IsBoundsDirty());
    EXPECT_EQ(1, device.CountCalls(kGfxOp_DropSharedMeshData));
    ReleaseRenderNode(nodes.data(), 0);
    // The one reference left is the mesh's own; the node's went with the release.
    EXPECT_EQ(1, mesh->GetSharedMeshData().GetRefCount());

    // Clean now: the job fills the node with references of its own.
    const int index = FillMeshRenderNodeInJob(*renderer, nodes.data(), 1, memory.allocator, kMeshFillLightingData);
    ASSERT_EQ(1, index);
    const RenderNode& node = nodes[1];
    const MeshRenderingData* data = static_cast<const MeshRenderingData*>(node.customData);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(&mesh->GetSharedMeshData(), data->payload);
    EXPECT_EQ(&mesh->GetSharedMeshRenderingData(), data->renderingData);
    EXPECT_EQ(nullptr, data->additionalPayload);
    EXPECT_EQ(renderer->GetInstanceID(), data->rendererInstanceID);
    // One reference belongs to the mesh and one to the node, so the node's data stays alive even
    // if the mesh lets go of it first.
    EXPECT_EQ(2, mesh->GetSharedMeshData().GetRefCount());
    EXPECT_EQ(mesh->GetMeshHandle(), node.meshID);
    EXPECT_EQ(static_cast<uint32_t>(kRenderNodeBatchable | kRenderNodeNotStaticBatched), node.nodeFlags);
    EXPECT_EQ(&MeshRenderNodeDraw, node.drawCallback);
    EXPECT_EQ(&DrawMeshNodesBatched, node.batchDrawCallback);
    EXPECT_EQ(&MeshRenderNodeRelease, node.cleanupCallback);
    EXPECT_EQ(1, materials.RefCount(501));
    ReleaseRenderNode(nodes.data(), 1);
    EXPECT_EQ(1, mesh->GetSharedMeshData().GetRefCount());
    EXPECT_EQ(0, materials.RefCount(501));

    // A material that is not built defers; shadow-caster fills skip
    // renderers that cast none.
    materials.materials[501].built = false;
    EXPECT_EQ(kMeshFillDeferred, FillMeshRenderNodeInJob(*renderer, nodes.data(), 0, memory.allocator, 0));
    // A fill that gives up must hold nothing: both counts are back at their values from before the
    // call.
    EXPECT_EQ(1, mesh->GetSharedMeshData().GetRefCount());
    EXPECT_EQ(0, materials.RefCount(501));
    // The material is still not built here, so getting skipped and not deferred shows that the
    // shadow test decides before the material does.
    renderer->SetCastShadows(0);
    EXPECT_EQ(kMeshFillSkipped,
              FillMeshRenderNodeInJob(*renderer, nodes.data(), 0, memory.allocator, kMeshFillShadowCastersOnly));
    // Moved renderers wait for the main thread too.
    renderer->TransformChanged();
    materials.materials[501].built = true;
    EXPECT_EQ(kMeshFillDeferred, FillMeshRenderNodeInJob(*renderer, nodes.data(), 0, memory.allocator, 0));
}

TEST_F(Renderers_MeshRenderer, ANodeDrawsTheSubmeshOfItsSubsetWithThePropertyBlockFirst)
{
    Mesh* mesh = MakeMesh("Submeshes", 6, 3);
    MeshRenderer* renderer = MakeMeshRenderer("Object", mesh);
    ShaderPropertySheet block(kMemShader);
    block.SetFloat(FastPropertyName(3), 1.5f);
    // The renderer copies the block's values into a sheet of its own, so the local block stays the
    // test's to destroy.
    renderer->SetPropertyBlock(&block);
    std::vector<RenderNode> nodes = Nodes(1);
    const RenderNodeFillRequest request{renderer, 1.0f, 0, &memory.allocator};
    ASSERT_EQ(0, renderer->FillRenderNode(nodes.data(), request));

    device.SetRecording(true);
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 0);
    // The third argument is the subset to draw. Subset 1 is inside the three submeshes.
    nodes[0].drawCallback(nodes.data(), 0, bindings, 1);
    // Past the last submesh: the last one.
    nodes[0].drawCallback(nodes.data(), 0, bindings, 9);
    std::vector<std::string> names;
    // Other device calls may come between, so the names are filtered down to the two whose order
    // matters: constants must be uploaded before the draw that uses them.
    for (const std::string& name : device.GetCallNames())
    {
        if (name == "UploadProgramConstantsFromBlock" || name == "DrawFromBuffers")
            names.push_back(name);
    }
    ASSERT_EQ((std::vector<std::string>{"UploadProgramConstantsFromBlock", "DrawFromBuffers",
                                        "UploadProgramConstantsFromBlock", "DrawFromBuffers"}),
              names);
    const std::vector<const RecordedGfxCall*> draws = device.GetCallsTo(kGfxOp_DrawFromBuffers);
    EXPECT_EQ("[(0, 6, 3, 0, 0, 4, 0)]", draws[0]->arguments[3].text);
    // The second field moved from 6 to 12 and the sixth from 4 to 5, which makes this submesh 2:
    // subset 9 was clamped to the last of the three and not dropped.
    EXPECT_EQ("[(0, 12, 3, 0, 0, 5, 0)]", draws[1]->arguments[3].text);

    // The release gives the node's references back.
    EXPECT_EQ(2, mesh->GetSharedMeshData().GetRefCount());
    ReleaseRenderNode(nodes.data(), 0);
    EXPECT_EQ(1, mesh->GetSharedMeshData().GetRefCount());
    EXPECT_EQ(nullptr, nodes[0].customData);
}

TEST_F(Renderers_MeshRenderer, FilterAndRendererStoreTheirMeshReferences)
{
    Mesh* rock = MakeMesh("Rock");
    Mesh* extra = MakeMesh("Extra");
    MeshFilter* filter = nullptr;
    MeshRenderer* renderer = MakeMeshRenderer("Object", rock, &filter);
    renderer->SetAdditionalVertexStreams(extra->GetInstanceID());

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*filter, bytes, kSerializeForCopy);
    MeshFilter* filterCopy = Make<MeshFilter>();
    ReadObjectFromVector(*filterCopy, bytes, kSerializeForCopy);
    EXPECT_EQ(rock->GetInstanceID(), filterCopy->GetSharedMesh());

    // The same vector is used again, so the write has to replace the filter's bytes for the read
    // below to start at the renderer's.
    WriteObjectToVector(*renderer, bytes, kSerializeForCopy);
    MeshRenderer* rendererCopy = Make<MeshRenderer>();
    ReadObjectFromVector(*rendererCopy, bytes, kSerializeForCopy);
    EXPECT_EQ(extra->GetInstanceID(), rendererCopy->GetAdditionalVertexStreamsID());
    // The mesh the filter gives is not stored with the renderer.
    EXPECT_EQ(kInstanceIDNone, rendererCopy->GetSharedMeshID());
    // Reading brings in IDs; the cached pointers are looked at only after the object has been
    // awoken.
    rendererCopy->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(extra, rendererCopy->GetCachedAdditionalMesh());
    EXPECT_EQ(nullptr, rendererCopy->GetCachedMesh());
}

namespace
{
// A filter as older data stored it: its mesh under "m_LodMesh".
struct OldMeshFilterLayout
{
    // The type tree is built under this name, so the data looks like a filter's although this
    // struct wrote it.
    static const char* GetTypeString() { return "MeshFilter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(lodMesh, "m_LodMesh", 0x800);
    }
    PPtr<GameObject> gameObject;
    PPtr<Mesh> lodMesh;
};
}  // namespace

TEST_F(Renderers_MeshRenderer, AStoredLodMeshIsReadAsTheFiltersMesh)
{
    Mesh* rock = MakeMesh("Rock");
    OldMeshFilterLayout old;
    old.lodMesh = PPtr<Mesh>::FromInstanceID(rock->GetInstanceID());
    TypeTree tree;
    // The tree and the bytes must come from the same layout, because the reader finds fields by
    // walking this tree alongside the data.
    serializetest::BuildTypeTree(old, tree);
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(old);

    MeshFilter* filter = Make<MeshFilter>();
    // The reader works on the vector's own memory, so the bytes have to outlive the transfer.
    MemoryCacheReader source(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer(tree.Root(), 0, static_cast<int32_t>(bytes.size()), kNoTransferOptions);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    filter->Transfer_TypeTreeRead(transfer);
    // Checked before the mesh so that a read running past the data is not mistaken for a field
    // that was not recognised.
    EXPECT_FALSE(transfer.GetCachedReader().HasFailed());
    EXPECT_EQ(rock->GetInstanceID(), filter->GetSharedMesh());
}

TEST_F(Renderers_MeshRenderer, TheNodeQueueFillsCleanRenderersInJobsAndDirtyOnesOnTheMainThread)
{
    // Declared first and therefore destroyed last, after the node queue and the arrays that jobs
    // read.
    jobstest::GlobalQueueScope jobs;
    FakeMaterials materials;
    materials.Add(501);
    Mesh* meshes[3] = {MakeMesh("A"), MakeMesh("B"), MakeMesh("C")};
    // Every 40th renderer has no mesh; every 5th casts no shadows.
    const int kRenderers = 400;
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < kRenderers; ++i)
    {
        // Renderers 39, 79 and so on up to 399 get no mesh, ten in all. None of them is a multiple
        // of 5, so the two special groups do not overlap.
        MeshRenderer* renderer = MakeMeshRenderer("Object", i % 40 == 39 ? nullptr : meshes[i % 3]);
        renderer->SetSharedMaterial(501);
        if (i % 5 == 0)
            renderer->SetCastShadows(0);
        renderers.push_back(renderer);
    }
    // One frame on the main thread uploads the meshes and computes the
    // transforms; then mesh C is edited.
    std::vector<RenderNode> nodes = Nodes(1);
    for (MeshRenderer* renderer : renderers)
    {
        // A negative result means that nothing was filled and the slot still holds old data, so it
        // must not be released.
        if (FillMeshRenderNodeOnMainThread(*renderer, nodes.data(), 0, memory.allocator, 0) >= 0)
            ReleaseRenderNode(nodes.data(), 0);
    }
    const std::vector<Vector3f> moved(6, Vector3f(1, 2, 3));
    // The edit makes mesh C dirty again, which forces its renderers off the job path while those
    // of A and B stay clean.
    ASSERT_TRUE(meshes[2]->SetVertices(moved.data(), 6));
    // The warm-up fills above also rebuilt materials; from here on the counter belongs to the
    // extraction alone.
    materials.rebuilds = 0;

    // The scene: even renderers in level 1 of LOD group 1, half faded.
    std::vector<RendererSceneNode> sceneNodes(kRenderers);
    std::vector<AABB> bounds(kRenderers);
    std::vector<int32_t> indices;
    for (int i = 0; i < kRenderers; ++i)
    {
        sceneNodes[i].renderer = renderers[i];
        sceneNodes[i].staticIndex = -1;
        sceneNodes[i].lodGroupIndex = 1;
        // Mask 2 has only bit 1 set, which stands for level 1. Mask 0 leaves the odd renderers
        // without a fade although they name the same group.
        sceneNodes[i].lodMask = i % 2 == 0 ? 2u : 0u;
        indices.push_back(i);
    }
    const uint16_t states[2] = {0, 3};
    // Entry 1 belongs to LOD group 1. Its fade of 0.3 reaches the nodes as 0.7, the value checked
    // further down.
    const float fades[2] = {0.0f, 0.3f};
    const LODDataEntry lodEntry{states, fades, 2};
    CullingNodeList lists[kCullingListCount] = {};
    VisibleIndexList visible[kCullingListCount] = {};
    // The lists point into the vectors' storage, so none of these vectors may grow until the
    // extraction has ended.
    lists[kCullingListDynamicRenderers] = CullingNodeList{bounds.data(), sceneNodes.data(), sceneNodes.size()};
    visible[kCullingListDynamicRenderers] = VisibleIndexList{indices.data(), static_cast<uint32_t>(indices.size())};

    RenderNodeQueue queue(kMemTempJobAlloc);
    ASSERT_TRUE(ExtractRenderNodesEnd(ExtractRenderNodesBegin(queue, lists, visible, LODDataArray{&lodEntry, 1},
                                                              kExtractCameraFlags, 3)));
    // Only the renderers of the edited mesh were filled on the main thread
    // (its fill rebuilds materials; the job fill never does).
    int withMesh = 0, ofMeshC = 0, casters = 0;
    for (int i = 0; i < kRenderers; ++i)
    {
        // The comparisons add 0 or 1. Over 400 renderers they give 390 with a mesh, 130 of mesh C
        // (133 less the three among them without a mesh) and 310 casters (320 less ten).
        withMesh += i % 40 != 39;
        ofMeshC += i % 40 != 39 && i % 3 == 2;
        casters += i % 40 != 39 && i % 5 != 0;
    }
    ASSERT_EQ(static_cast<uint32_t>(withMesh), queue.GetNodeCount());
    // All 130 are counted although the first main thread fill already uploads mesh C: the others
    // had been deferred before that.
    EXPECT_EQ(ofMeshC, materials.rebuilds);
    EXPECT_FALSE(meshes[2]->IsDirty());
    std::vector<int> seen(kRenderers, 0);
    for (uint32_t n = 0; n < queue.GetNodeCount(); ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        // Jobs may finish in any order, so a node is matched by its renderer and not by position.
        // An unknown renderer gives 400 and stops at the next check.
        const int i = static_cast<int>(std::find(renderers.begin(), renderers.end(), node.renderer) - renderers.begin());
        ASSERT_LT(i, kRenderers);
        ++seen[i];
        const MeshRenderingData* data = static_cast<const MeshRenderingData*>(node.customData);
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(&meshes[i % 3]->GetSharedMeshData(), data->payload) << i;
        EXPECT_FLOAT_EQ(i % 2 == 0 ? 0.7f : 0.0f, node.lodFade) << i;
        EXPECT_EQ(&DrawMeshNodesBatched, node.batchDrawCallback);
    }
    // Exactly once each: a 0 is a renderer lost between jobs and main thread, a 2 is one filled by
    // both.
    for (int i = 0; i < kRenderers; ++i)
        EXPECT_EQ(i % 40 == 39 ? 0 : 1, seen[i]) << i;
    // Every node holds its own reference to the one shared material, hence 390 of them until the
    // queue is cleared.
    EXPECT_EQ(withMesh, materials.RefCount(501));
    queue.Clear();
    EXPECT_EQ(0, materials.RefCount(501));
    for (Mesh* mesh : meshes)
        EXPECT_EQ(1, mesh->GetSharedMeshData().GetRefCount());

    // A shadow-casting light's extraction leaves out the renderers that
    // cast none, in jobs and on the main thread.
    ASSERT_TRUE(meshes[2]->SetVertices(moved.data(), 6));
    ASSERT_TRUE(ExtractRenderNodesEnd(ExtractRenderNodesBegin(queue, lists, visible, LODDataArray{&lodEntry, 1},
                                                              kExtractShadowCasterFlags, 3)));
    EXPECT_EQ(static_cast<uint32_t>(casters), queue.GetNodeCount());
    queue.Clear();
}
