/*
 * Checks Mesh through its public calls: what a new mesh holds, how its payload is shared with
 * jobs, how channels are spread over streams, who is told of changes and what clean-up gives back.
 * The fixture cases start from MakeMesh and add data through the setters, since messages, sharing
 * and cached state follow from those edits. The payload is reference counted, so each
 * AcquireSharedMeshData here is paired with a Release. The bone index and collision cases check
 * when a cached result is reused and when it goes stale.
 */
#include "Runtime/Meshes/Mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Geometry/MeshServicesInterface.h"
#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Utilities/HandleAllocator.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"

using namespace meshtest;

class Meshes_Mesh : public MeshTest
{
};

namespace
{
// Returns a copy of the vertex bytes, so a snapshot stays comparable after the payload it came
// from is edited or released. A store without data gives an empty vector, which avoids building a
// range from a null pointer.
std::vector<uint8_t> VertexBytes(const SharedMeshData& data)
{
    const VertexData& vertices = data.m_VertexData;
    const uint8_t* bytes = vertices.GetDataPtr();
    return bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + vertices.GetDataSize()) : std::vector<uint8_t>();
}

// A mesh with positions, normals, colours, one uv set and two submeshes.
void FillSampleMesh(Mesh& mesh)
{
    const std::vector<Vector3f> positions = Positions(4);
    const std::vector<Vector3f> normals(4, Vector3f(0, 1, 0));
    const std::vector<ColorRGBA32> colors(4, ColorRGBA32(1, 2, 3, 4));
    const std::vector<float> uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    ASSERT_TRUE(mesh.SetVertices(positions.data(), 4));
    ASSERT_TRUE(mesh.SetNormals(normals.data(), 4));
    ASSERT_TRUE(mesh.SetColors32(colors.data(), 4));
    ASSERT_TRUE(mesh.SetUVs(0, uvs.data(), 2, 4));
    // A new mesh has a single submesh, so the count is raised before triangles go to submesh 1.
    mesh.SetSubMeshCount(2);
    const uint32_t first[] = {0, 1, 2};
    const uint32_t second[] = {0, 2, 3};
    ASSERT_TRUE(mesh.SetTriangles(first, 3, 0));
    ASSERT_TRUE(mesh.SetTriangles(second, 3, 1));
}
}  // namespace

TEST_F(Meshes_Mesh, ANewMeshHasNoVerticesOneZeroSubmeshBothDirtyBitsAndNoHandle)
{
    Mesh* mesh = MakeMesh();
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(CLASS_Mesh, mesh->GetClassID());
    EXPECT_STREQ("Mesh", ClassRegistry::ClassIDToName(CLASS_Mesh));
    EXPECT_TRUE(ClassRegistry::IsDerivedFrom(CLASS_Mesh, CLASS_NamedObject));
    EXPECT_EQ(0u, mesh->GetVertexCount());
    EXPECT_EQ(0u, mesh->GetChannelsMask());
    ASSERT_EQ(1u, mesh->GetSubMeshCount());
    const SubMesh& subMesh = mesh->GetSubMesh(0);
    const SubMesh zero;
    EXPECT_EQ(0, std::memcmp(&zero, &subMesh, sizeof(SubMesh)));
    EXPECT_EQ(Mesh::kVerticesDirty | Mesh::kIndicesDirty, mesh->GetStateFlags());
    EXPECT_EQ(0u, mesh->GetMeshHandle());
    EXPECT_TRUE(mesh->IsReadable());
    EXPECT_FALSE(mesh->GetKeepVertices());
    EXPECT_FALSE(mesh->GetKeepIndices());
    EXPECT_EQ(Mesh::kBoneIndexUnknown, mesh->GetMaxBoneIndexCache());
    EXPECT_EQ(AABB(), mesh->GetLocalAABB());
    // The mesh is the payload's sole holder, which is the state in which edits go in place.
    EXPECT_EQ(1, mesh->GetSharedMeshData().GetRefCount());
    EXPECT_TRUE(mesh->ClassQueryFlag());
}

// Sharing is copy on write. At a reference count of 1 the mesh writes where it stands; above 1 it
// first takes a private copy and drops its share, so a job's payload does not change while the job
// reads it.
TEST_F(Meshes_Mesh, EditsGoInPlaceWhenUnsharedAndToADeepCopyWhileAJobHoldsThePayload)
{
    Mesh* mesh = MakeMesh();
    FillSampleMesh(*mesh);

    // Nobody else holds it: the same payload is edited.
    const SharedMeshData* before = &mesh->GetSharedMeshData();
    const std::vector<Vector3f> moved = Positions(4);
    ASSERT_TRUE(mesh->SetVertices(moved.data(), 4));
    EXPECT_EQ(before, &mesh->GetSharedMeshData());

    // A job's reference: the next edit moves the mesh to a copy.
    SharedMeshData* job = mesh->AcquireSharedMeshData();
    EXPECT_EQ(2, job->GetRefCount());
    // Taken before the split, so the copy is later compared with bytes that neither payload can
    // alter.
    const std::vector<uint8_t> jobVertices = VertexBytes(*job);
    const std::vector<uint8_t> jobIndices(job->m_IndexBuffer.begin(), job->m_IndexBuffer.end());

    // The split gives the mesh a new payload with count 1 and lowers the old one from 2 to 1,
    // which leaves the job as its last holder.
    ASSERT_TRUE(mesh->UnshareMeshData());
    const SharedMeshData& copy = mesh->GetSharedMeshData();
    ASSERT_NE(job, &copy);
    EXPECT_EQ(1, job->GetRefCount());
    EXPECT_EQ(1, copy.GetRefCount());
    // Same channels, streams, offsets, bytes, indices and submeshes.
    EXPECT_EQ(0, std::memcmp(job->m_VertexData.GetChannels(), copy.m_VertexData.GetChannels(), sizeof(ChannelInfo) * 8));
    for (int s = 0; s < kMaxVertexStreams; ++s)
        EXPECT_EQ(job->m_VertexData.GetStream(s), copy.m_VertexData.GetStream(s));
    EXPECT_EQ(jobVertices, VertexBytes(copy));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(copy.m_VertexData.GetDataPtr()) % 16);
    EXPECT_EQ(jobIndices, std::vector<uint8_t>(copy.m_IndexBuffer.begin(), copy.m_IndexBuffer.end()));
    ASSERT_EQ(job->m_SubMeshes.size(), copy.m_SubMeshes.size());
    EXPECT_EQ(0, std::memcmp(job->m_SubMeshes.data(), copy.m_SubMeshes.data(), sizeof(SubMesh) * copy.m_SubMeshes.size()));

    // Edits of every kind leave the job's snapshot as it was.
    SharedMeshData* job2 = mesh->AcquireSharedMeshData();
    const std::vector<uint8_t> job2Vertices = VertexBytes(*job2);
    const std::vector<Vector3f> more = Positions(6);
    // Growing from four vertices to six detaches the mesh from job2's payload. The triangles and
    // the Clear that follow then work on the mesh's own data.
    ASSERT_TRUE(mesh->SetVertices(more.data(), 6));
    const uint32_t triangles[] = {5, 4, 3};
    ASSERT_TRUE(mesh->SetTriangles(triangles, 3, 0));
    mesh->Clear(false);
    EXPECT_EQ(job2Vertices, VertexBytes(*job2));
    EXPECT_EQ(4u, job2->m_VertexData.GetVertexCount());
    EXPECT_EQ(jobIndices, std::vector<uint8_t>(job2->m_IndexBuffer.begin(), job2->m_IndexBuffer.end()));
    EXPECT_EQ(2u, job2->m_SubMeshes.size());

    // The mesh gave up its share in both payloads when it moved on, so these two calls drop the
    // last references.
    job->Release(kMemVertexData);
    job2->Release(kMemVertexData);
}

TEST_F(Meshes_Mesh, StreamsLayoutSplitsSkinnedAndBlendShapeMeshesIntoTwoStreams)
{
    struct Case
    {
        const char* name;
        bool skin;
        bool blendShapeChannel;
        uint32_t stream0, stream1;
    };
    // The masks have one bit per channel, in ShaderChannel order. 131 is 1 + 2 + 128: positions,
    // normals and tangents. 124 is 4 + 8 + 16 + 32 + 64: colours and the four UV sets. Together
    // they make 255, so a channel belongs to exactly one stream in either layout.
    const Case cases[] = {
        {"plain", false, false, 255, 0},
        {"bone weights", true, false, 131, 124},
        {"blend-shape channel", false, true, 131, 124},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = MakeMesh();
        const std::vector<Vector3f> positions = Positions(3);
        // Positions go in before the skin or the blend shapes, so they are already stored when the
        // layout changes and have to survive the move.
        ASSERT_TRUE(mesh->SetVertices(positions.data(), 3));
        if (c.skin)
            mesh->GetSkinForWriting().resize_initialized(3, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
        if (c.blendShapeChannel)
            mesh->GetBlendShapeDataForWriting().channels.push_back(MeshBlendShapeChannel());
        uint32_t streams[kMaxVertexStreams];
        mesh->GetStreamsLayout(streams);
        EXPECT_EQ(c.stream0, streams[0]);
        EXPECT_EQ(c.stream1, streams[1]);
        EXPECT_EQ(0u, streams[2]);
        EXPECT_EQ(0u, streams[3]);

        // New channels follow the layout.
        const std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
        const std::vector<ColorRGBA32> colors(3, ColorRGBA32(9, 9, 9, 9));
        ASSERT_TRUE(mesh->SetNormals(normals.data(), 3));
        ASSERT_TRUE(mesh->SetColors32(colors.data(), 3));
        const VertexData& vertices = mesh->GetVertexData();
        // Normals are bit 1, which is in 131, so they stay in stream 0 in both layouts. Colours
        // are bit 2, which is in 124, and follow the split.
        EXPECT_EQ(0, vertices.GetChannel(kShaderChannelNormal).stream);
        EXPECT_EQ(c.stream1 != 0 ? 1 : 0, vertices.GetChannel(kShaderChannelColor).stream);
        // The loop includes streams that hold no channel; their offsets must be multiples of 16
        // too.
        for (int s = 0; s < kMaxVertexStreams; ++s)
            EXPECT_EQ(0u, vertices.GetStream(s).offset % 16) << "stream " << s;
        // The data survived the relayout.
        EXPECT_EQ(positions, ReadPositions(*mesh));
    }
}

TEST_F(Meshes_Mesh, ChannelIteratorsServeOnlyTheStoredFormatWithEnoughComponents)
{
    Mesh* mesh = MakeMesh();
    const std::vector<Vector3f> positions = Positions(5);
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 5));
    const std::vector<float> uv2(10, 0.5f);
    const std::vector<float> uv4(20, 0.25f);
    ASSERT_TRUE(mesh->SetUVs(0, uv2.data(), 2, 5));
    ASSERT_TRUE(mesh->SetUVs(1, uv4.data(), 4, 5));

    struct Case
    {
        const char* name;
        ShaderChannel channel;
        VertexChannelFormat format;
        uint32_t minimum;
        bool served;
    };
    // The stored format has to match exactly, while the component count is a minimum: four stored
    // floats serve a request for three, two do not.
    const Case cases[] = {
        {"Float x2 asked for 3", kShaderChannelTexCoord0, VertexChannelFormat::Float, 3, false},
        {"Float x2 asked for 2", kShaderChannelTexCoord0, VertexChannelFormat::Float, 2, true},
        {"Float x4 serves 3", kShaderChannelTexCoord1, VertexChannelFormat::Float, 3, true},
        {"another format", kShaderChannelVertex, VertexChannelFormat::Float16, 3, false},
        {"absent channel", kShaderChannelNormal, VertexChannelFormat::Float, 3, false},
        {"positions", kShaderChannelVertex, VertexChannelFormat::Float, 3, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StrideIterator<float> begin = mesh->GetChannelBegin<float>(c.channel, c.format, c.minimum);
        StrideIterator<float> end = mesh->GetChannelEnd<float>(c.channel, c.format, c.minimum);
        if (!c.served)
        {
            // A refused request gives null pointers with stride 0, so a caller must test IsNull
            // before reading.
            EXPECT_TRUE(begin.IsNull());
            EXPECT_EQ(0u, begin.stride);
            EXPECT_TRUE(end.IsNull());
            continue;
        }
        const uint32_t stride = mesh->GetVertexData().GetChannelStride(c.channel);
        EXPECT_EQ(stride, begin.stride);
        // The stride counts bytes, so the distance is measured on byte pointers: five whole
        // vertices lie between begin and end.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(begin.pointer) + 5 * stride, reinterpret_cast<uint8_t*>(end.pointer));
    }
    StrideIterator<Vector3f> p = mesh->GetChannelBegin<Vector3f>(kShaderChannelVertex, VertexChannelFormat::Float, 3);
    for (uint32_t v = 0; v < 5; ++v, ++p)
        EXPECT_EQ(positions[v], *p);
}

TEST_F(Meshes_Mesh, UsersGetMeshMessagesWithTheMeshAndListenersTheirCallbacks)
{
    Mesh* mesh = MakeMesh();
    MeshUser* user = MakeUser(*mesh);
    ListenerCounts counts;
    MeshListenerNode listener(&counts, &ListenerCounts::OnDeleted, &ListenerCounts::OnModified);
    mesh->AddListener(listener);
    EXPECT_EQ(1u, mesh->GetObjectUserCount());
    EXPECT_EQ(1u, mesh->GetListenerCount());

    const std::vector<Vector3f> positions = Positions(3);
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 3));
    // A new count: modified, then the bounds.
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh", "OnDidModifyMeshBounds"}), user->received);
    // The three vectors have one entry per message at this point, so one index reads them all.
    // Below, received is cleared alone.
    for (size_t i = 0; i < user->received.size(); ++i)
    {
        EXPECT_EQ(CLASS_Mesh, user->dataTypes[i]);
        EXPECT_EQ(mesh, user->dataObjects[i]);
    }
    // One callback for two messages: listeners hear of the modification and not of the bounds, so
    // the later SetBounds leaves the count at 2.
    EXPECT_EQ(1, counts.modified);

    // The same count: no bounds recomputation.
    user->received.clear();
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 3));
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh"}), user->received);

    user->received.clear();
    mesh->SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMeshBounds"}), user->received);
    EXPECT_EQ(2, counts.modified);
    EXPECT_EQ(0, counts.deleted);
}

TEST_F(Meshes_Mesh, CleanupTellsUsersAndListenersThenClearsReferencesAndHandle)
{
    Mesh* mesh = MakeMesh();
    mesh->AwakeFromLoad(kAwakeFromLoadClone);
    const uint32_t handle = mesh->GetMeshHandle();
    ASSERT_NE(0u, handle);
    EXPECT_LE(handle, static_cast<uint32_t>(HandleAllocator::kIndexMask));
    mesh->AwakeFromLoad(kAwakeFromLoadClone);
    EXPECT_EQ(handle, mesh->GetMeshHandle());

    MeshUser* user = MakeUser(*mesh);
    ListenerCounts counts;
    MeshListenerNode listener(&counts, &ListenerCounts::OnDeleted, &ListenerCounts::OnModified);
    mesh->AddListener(listener);
    SharedMeshData* job = mesh->AcquireSharedMeshData();
    // A new mesh starts with both dirty bits set. Clearing them here shows that the bits seen
    // after the clean-up were set by the clean-up.
    mesh->ClearDirtyFlags();

    mesh->MainThreadCleanup();
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMeshDelete"}), user->received);
    EXPECT_FALSE(user->node.IsInList());
    EXPECT_EQ(1, counts.deleted);
    EXPECT_FALSE(listener.link.IsInList());
    EXPECT_FALSE(mesh->HasSharedMeshData());
    EXPECT_EQ(0u, mesh->GetMeshHandle());
    EXPECT_EQ(Mesh::kVerticesDirty | Mesh::kIndicesDirty, mesh->GetStateFlags() & 3);
    {
        // The slot went back: freeing it again is refused.
        LogCapture capture;
        EXPECT_FALSE(GetMeshHandleAllocator()->FreeIndex(handle));
    }
    // The job's reference outlives the mesh's.
    EXPECT_EQ(1, job->GetRefCount());
    job->Release(kMemVertexData);
    // A second clean-up (the destruction's) finds nothing to do.
    mesh->MainThreadCleanup();
    // Still the single delete message from the first pass, which also unlinked the user.
    EXPECT_EQ(1u, user->received.size());
}

TEST_F(Meshes_Mesh, BoneIndexCheckCachesTheLargestIndexAndANegativeOneUntilTheSkinCacheIsCleared)
{
    Mesh* mesh = MakeMesh();
    const std::vector<Vector3f> positions = Positions(2);
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 2));
    EXPECT_TRUE(mesh->CheckBoneIndices(1));  // an empty skin: maximum 0
    EXPECT_EQ(0, mesh->GetMaxBoneIndexCache());
    // The empty skin left a maximum of 0 in the cache. Without this reset the skin filled below
    // would still be judged by that 0, and CheckBoneIndices(7) would pass.
    mesh->ClearSkinCache();

    dynamic_array<BoneInfluence>& skin = mesh->GetSkinForWriting();
    skin.resize_initialized(2, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
    skin[1].boneIndex[2] = 7;
    struct Case
    {
        int32_t boneCount;
        bool answer;
    };
    // The largest index must be below the bone count: 7 < 8 passes, 7 < 7 fails and 7 < 100
    // passes. One cached maximum answers for different counts.
    for (const Case& c : {Case{8, true}, Case{7, false}, Case{100, true}})
        EXPECT_EQ(c.answer, mesh->CheckBoneIndices(c.boneCount)) << c.boneCount;
    EXPECT_EQ(7, mesh->GetMaxBoneIndexCache());

    // The cache answers until cleared, even though the skin changed.
    mesh->GetSkinForWriting()[0].boneIndex[0] = -1;
    EXPECT_TRUE(mesh->CheckBoneIndices(8));
    mesh->ClearSkinCache();
    EXPECT_EQ(Mesh::kBoneIndexUnknown, mesh->GetMaxBoneIndexCache());
    // A negative index is refused whatever the bone count, so the cache holds kBoneIndexInvalid
    // instead of a maximum. That mark lasts as well: repairing the index below changes nothing
    // until the cache is cleared.
    for (int32_t boneCount : {1, 8, 1000})
        EXPECT_FALSE(mesh->CheckBoneIndices(boneCount)) << boneCount;
    EXPECT_EQ(Mesh::kBoneIndexInvalid, mesh->GetMaxBoneIndexCache());
    mesh->GetSkinForWriting()[0].boneIndex[0] = 0;
    EXPECT_FALSE(mesh->CheckBoneIndices(8));
    mesh->ClearSkinCache();
    EXPECT_TRUE(mesh->CheckBoneIndices(8));
}

TEST(Meshes_MeshChannelNames, NameEveryChannelInOrder)
{
    // The position in this table is the channel number, and so the channel's bit in the masks:
    // tangents are number 7 and bit 128.
    const char* const expected[] = {"vertices", "normals", "colors", "uv", "uv2", "uv3", "uv4", "tangents"};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        EXPECT_STREQ(expected[channel], GetShaderChannelName(static_cast<ShaderChannel>(channel)));
    EXPECT_STREQ("", GetShaderChannelName(kShaderChannelNone));
}

namespace
{
// Cooks stand-in collision shapes and records what it was asked.
class MeshTestPhysics : public IPhysics
{
public:
    // Records the kind of shape and returns a different address for each kind. The pointers serve
    // as non-null handles and must not be dereferenced, as they point at plain ints.
    PhysicsKitMesh* CreateMeshCollisionData(Mesh* mesh, bool convex, const Matrix4x4f*, int) override
    {
        cooked.push_back(convex);
        return reinterpret_cast<PhysicsKitMesh*>(&kitObjects[convex ? 1 : 0]);
    }
    PhysicsKitMesh* CreateMeshFromBakedData(int, const void*, size_t) override { return nullptr; }
    void ReleaseTriangleMesh(PhysicsKitMesh*) override { ++released; }
    void ReleaseConvexMesh(PhysicsKitMesh*) override { ++released; }
    Vector3f GetGravity() override { return Vector3f(0.0f, -9.81f, 0.0f); }

    int kitObjects[2] = {};
    std::vector<bool> cooked;
    int released = 0;
};
}  // namespace

TEST_F(Meshes_Mesh, CollisionShapesAreCookedAfterReadingAndGoStaleWithPositionsOrIndices)
{
    MeshTestPhysics physics;
    // Installed before the mesh exists, so that both cooking and release reach this object. The
    // old interface is kept for the end of the test.
    IPhysics* previous = SetIPhysics(&physics);
    ASSERT_NE(nullptr, GetMeshServicesInterface());

    Mesh* mesh = MakeMesh();
    const std::vector<Vector3f> positions = Positions(3);
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 3));
    // The usage flags choose which shapes PostReadData cooks, so they are set first. With both
    // set, the triangle shape is cooked before the convex one, hence {false, true}.
    mesh->SetMeshUsageFlags(kMeshUsageTriangleCollision | kMeshUsageConvexCollision);
    mesh->PostReadData();
    EXPECT_EQ((std::vector<bool>{false, true}), physics.cooked);
    EXPECT_FALSE(mesh->GetCollisionShapes().IsStale());

    // Normals and uvs leave the shapes as they are; positions and indices do not.
    const std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
    ASSERT_TRUE(mesh->SetNormals(normals.data(), 3));
    const std::vector<float> uvs(6, 0.0f);
    ASSERT_TRUE(mesh->SetUVs(0, uvs.data(), 2, 3));
    EXPECT_FALSE(mesh->GetCollisionShapes().IsStale());
    const uint32_t triangle[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetTriangles(triangle, 3, 0));
    EXPECT_TRUE(mesh->GetCollisionShapes().IsStale());

    // Clean-up comes before the old interface is put back, so the shapes are released through the
    // object that cooked them. Both are released although they had already gone stale.
    mesh->MainThreadCleanup();
    EXPECT_EQ(2, physics.released);
    EXPECT_EQ(nullptr, mesh->GetCollisionShapes().GetTriangleMesh());
    // The global pointer must not outlast physics, which is a local.
    SetIPhysics(previous);
}
