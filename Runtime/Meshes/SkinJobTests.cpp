// CPU skinning and blend shapes over skin job records: the record's block,
// the blend-frame choice, the kernels (generic against vectorised, bit for
// bit, on exact-size buffers), DeformMesh's paths and the job entry.
#include "Runtime/Meshes/SkinJob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/TransformKernels.h"
#include "Runtime/Meshes/BlendShapeData.h"
#include "Runtime/Meshes/SharedMeshData.h"

namespace
{
// Get takes row, then column, so the offset sits in the fourth column and moves points but not
// directions.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

// Worked example: the point (1, 2, 3) turns to (-2, 1, 3) and then moves to (3, 7, 10). Several
// expectations below use these numbers, with or without the move.
Matrix4x4f QuarterTurnAboutZ()
{
    // (x, y, z) -> (-y, x, z), then moved by (5, 6, 7).
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 0.0f;
    m.Get(0, 1) = -1.0f;
    m.Get(1, 0) = 1.0f;
    m.Get(1, 1) = 0.0f;
    m.Get(0, 3) = 5.0f;
    m.Get(1, 3) = 6.0f;
    m.Get(2, 3) = 7.0f;
    return m;
}

// Vertices of a stride with position at 0, normal and tangent where given.
struct Layout
{
    int stride;
    int normalOffset;  // -1: none
    int tangentOffset;  // -1: none
};

// Reinterprets the bytes as floats by copying, which avoids alignment and aliasing trouble. Float
// i comes from byte 4 * i, and a tail shorter than four bytes is dropped.
std::vector<float> Floats(const std::vector<uint8_t>& bytes)
{
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

// Writes the values back to back from byte offset at. Nothing checks the range, so at plus 4 bytes
// per value must fit in the vector.
void PutFloats(std::vector<uint8_t>& bytes, size_t at, std::initializer_list<float> values)
{
    std::memcpy(bytes.data() + at, values.begin(), values.size() * sizeof(float));
}

// The offset is in bytes, not floats: in a 40-byte layout, vertex 1's normal is at 40 + 12 = 52.
Vector3f Read3(const std::vector<uint8_t>& bytes, size_t at)
{
    Vector3f v;
    std::memcpy(&v, bytes.data() + at, sizeof(v));
    return v;
}

// A record over the caller's buffers, freed by the test.
struct Record
{
    // Owned by this wrapper and released in the destructor. A copied Record would release the
    // block twice, and a record handed to a job that frees it must not be wrapped in one.
    SkinJobData* data;
    Record(int32_t bones, int32_t channels, int32_t matricesWithoutBones = 0)
        : data(SkinJobData::Allocate(bones, channels, matricesWithoutBones))
    {
    }
    ~Record() { SkinJobData::Release(data); }
    SkinJobData* operator->() { return data; }

    // Points the record at one layout for both source and destination. Bone count, bone data and
    // blend fields are not touched, so a test that needs them sets them afterwards. The buffers
    // are borrowed and must outlive the calls that use the record.
    void Over(const Layout& layout, int32_t vertexCount, const void* source, void* destination)
    {
        data->source = source;
        data->destination = destination;
        data->sourceStride = layout.stride;
        data->destinationStride = layout.stride;
        data->vertexCount = vertexCount;
        data->hasNormals = layout.normalOffset >= 0;
        data->hasTangents = layout.tangentOffset >= 0;
        // The -1 marker turns into a cleared flag and an offset of 0, so no negative offset
        // reaches the code under test.
        data->normalOffset = layout.normalOffset >= 0 ? layout.normalOffset : 0;
        data->tangentOffset = layout.tangentOffset >= 0 ? layout.tangentOffset : 0;
    }
};
}  // namespace

// Checks the addresses inside the block as well as the zeroed fields, because the record's arrays
// are not separate allocations.
TEST(Meshes_SkinJob, TheBlockHoldsTheMatricesThenTheWeights)
{
    struct Case
    {
        int32_t bones, channels, withoutBones;
        int32_t matrices;
    };
    // The last column is the number of matrices expected in the block. With 5 bones and 7 as the
    // count without bones, 5 wins; the 7 would matter for a bone count of 0 alone.
    const Case cases[] = {{3, 2, 0, 3}, {0, 2, 1, 1}, {0, 0, 0, 0}, {0, 4, 0, 0}, {5, 0, 7, 5}};
    for (const Case& c : cases)
    {
        SkinJobData* record = SkinJobData::Allocate(c.bones, c.channels, c.withoutBones);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(record) % 64, 0u);
        EXPECT_TRUE(record->releaseAfterRun);
        EXPECT_FALSE(record->skinOnDevice);
        EXPECT_EQ(record->destination, nullptr);
        EXPECT_EQ(record->payload, nullptr);
        EXPECT_FALSE(record->dependencyFence.IsScheduled());
        // The struct is aligned to 64, so its size is a multiple of 64 and the matrices can follow
        // it directly without padding.
        const uint8_t* tail = reinterpret_cast<const uint8_t*>(record) + sizeof(SkinJobData);
        if (c.matrices > 0)
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(record->boneMatrices), tail);
        else
            EXPECT_EQ(record->boneMatrices, nullptr);
        // The weights start after the matrices, 64 bytes each: for 3 bones that is tail + 192.
        // Without matrices they start at tail itself.
        if (c.channels > 0)
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(record->blendWeights), tail + 64 * c.matrices);
        else
            EXPECT_EQ(record->blendWeights, nullptr);
        // Every slot is writable inside the block.
        for (int32_t i = 0; i < c.matrices; ++i)
            record->boneMatrices[i].SetIdentity();
        for (int32_t i = 0; i < c.channels; ++i)
            record->blendWeights[i] = 1.0f;
        // The fence was never scheduled, so this release has nothing to wait for.
        SkinJobData::Release(record);
    }
    SkinJobData::Release(nullptr);
}

TEST(Meshes_SkinJob, ReleaseGivesBackThePayloadReference)
{
    // A new payload starts with one reference. The second one is handed to the record, while the
    // test keeps the first so that the count can still be read after the record is gone.
    SharedMeshData* payload = SharedMeshData::Create();
    payload->AddRef();
    SkinJobData* record = SkinJobData::Allocate(1, 0, 0);
    record->payload = payload;
    EXPECT_EQ(payload->GetRefCount(), 2);
    SkinJobData::Release(record);
    EXPECT_EQ(payload->GetRefCount(), 1);
    payload->Release(kMemVertexData);
}

// Each channel is a slice of the shared fullWeights list, and the chosen frames are indices into
// that whole list, not into the channel.
TEST(Meshes_SkinJob, BlendFramesByWeight)
{
    BlendShapeData shapes;
    // Channel 0: frames at 50 and 100; channel 1: one frame at 100; channel 2:
    // a first full weight of 0; channel 3: three frames at 10, 20, 20.
    const float full[] = {50.0f, 100.0f, 100.0f, 0.0f, 10.0f, 20.0f, 20.0f, 0.0f};
    for (float f : full)
        shapes.fullWeights.push_back(f);
    // Pairs of first frame and frame count. Channel 3 starts at index 4, so its first two frames
    // are reported as 4 and 5; channel 4 is empty.
    const int32_t starts[][2] = {{0, 2}, {2, 1}, {3, 1}, {4, 3}, {7, 0}};
    for (const auto& range : starts)
    {
        MeshBlendShapeChannel channel;
        channel.frameIndex = range[0];
        channel.frameCount = range[1];
        shapes.channels.push_back(channel);
    }
    struct Case
    {
        int32_t channel;
        float weight;
        bool drives;
        int32_t first;
        float firstWeight;
        int32_t second;
        float secondWeight;
    };
    // Between two full weights the share is linear: 75 between 50 and 100 gives (75 - 50) / 50 =
    // 0.5 to each frame. Below the first full weight a single frame is scaled, 25 / 50 = 0.5.
    // Exactly at 50 the second frame is still named, with weight 0. In a channel of one frame the
    // ratio may pass 1, as 250 / 100 = 2.5 shows.
    const Case cases[] = {
        {0, 0.00005f, false, -1, 0.0f, -1, 0.0f},  // below the threshold
        {0, 0.0001f, false, -1, 0.0f, -1, 0.0f},   // at it
        {0, 75.0f, true, 0, 0.5f, 1, 0.5f},
        {0, 25.0f, true, 0, 0.5f, -1, 0.0f},
        {0, 50.0f, true, 0, 1.0f, 1, 0.0f},
        {0, 150.0f, true, 1, 1.0f, -1, 0.0f},     // past the last full weight
        {1, 40.0f, true, 2, 0.4f, -1, 0.0f},
        {1, 250.0f, true, 2, 2.5f, -1, 0.0f},     // limited to 1 when applied
        {2, 10.0f, true, 3, 1.0f, -1, 0.0f},      // a first full weight of 0
        {3, 15.0f, true, 4, 0.5f, 5, 0.5f},
        {3, 19.0f, true, 4, 0.1f, 5, 0.9f},
        {4, 30.0f, false, -1, 0.0f, -1, 0.0f},    // no frames
        {9, 30.0f, false, -1, 0.0f, -1, 0.0f},    // no such channel
    };
    for (const Case& c : cases)
    {
        // A fresh choice for each case, so the cases that drive nothing also check that the
        // defaults of -1 and 0 are still there.
        BlendFrameChoice choice;
        EXPECT_EQ(ChooseBlendFrames(shapes, c.channel, c.weight, choice), c.drives) << c.channel << " " << c.weight;
        EXPECT_EQ(choice.first, c.first) << c.channel << " " << c.weight;
        // Compared with a tolerance because shares such as 0.9 have no exact float value.
        EXPECT_NEAR(choice.firstWeight, c.firstWeight, 1e-6f) << c.channel << " " << c.weight;
        EXPECT_EQ(choice.second, c.second) << c.channel << " " << c.weight;
        EXPECT_NEAR(choice.secondWeight, c.secondWeight, 1e-6f) << c.channel << " " << c.weight;
    }
}

TEST(Meshes_SkinJob, BlendShapesAddWeightedDeltasWithinOne)
{
    // Two vertices of position, normal and tangent (40 bytes); one channel of
    // two frames at 50 and 100: frame 0 moves vertex 1 by (2, 0, 0) with a
    // normal delta, frame 1 moves vertex 1 by (0, 4, 0) with a tangent delta.
    const Layout layout{40, 12, 24};
    std::vector<uint8_t> source(80, 0);
    // Ten floats fill vertex 1: position (1, 1, 1), normal (0, 0, 1), tangent (1, 0, 0) and w -1.
    // Vertex 0 stays all zero.
    PutFloats(source, 40, {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f});
    BlendShapeData shapes;
    BlendShapeVertex a;
    a.vertex = Vector3f(2.0f, 0.0f, 0.0f);
    a.normal = Vector3f(0.0f, 2.0f, 0.0f);
    // The index names the mesh vertex to change. It is separate from the delta's place in
    // shapes.vertices, which the frames address through firstVertex and vertexCount.
    a.index = 1;
    BlendShapeVertex b;
    b.vertex = Vector3f(0.0f, 4.0f, 0.0f);
    b.tangent = Vector3f(0.0f, 0.0f, 8.0f);
    b.index = 1;
    shapes.vertices.push_back(a);
    shapes.vertices.push_back(b);
    MeshBlendShape frame0;
    frame0.firstVertex = 0;
    frame0.vertexCount = 1;
    frame0.hasNormals = true;
    MeshBlendShape frame1;
    frame1.firstVertex = 1;
    frame1.vertexCount = 1;
    // Delta b sets no normal although its frame claims normals; the case at weight 100 expects the
    // normal unchanged, so the unset delta has to count as zero.
    frame1.hasNormals = true;
    frame1.hasTangents = true;
    shapes.shapes.push_back(frame0);
    shapes.shapes.push_back(frame1);
    shapes.fullWeights.push_back(50.0f);
    shapes.fullWeights.push_back(100.0f);
    MeshBlendShapeChannel channel;
    channel.frameIndex = 0;
    channel.frameCount = 2;
    shapes.channels.push_back(channel);

    struct Case
    {
        float weight;
        bool normals, tangents;
        Vector3f position, normal;
        float tangentZ;
    };
    // At 75 both frames weigh 0.5: position (1, 1, 1) + (1, 0, 0) + (0, 2, 0) = (2, 3, 1), normal
    // (0, 0, 1) + (0, 1, 0), tangent z 0.5 * 8 = 4. At 25 frame 0 acts alone at 0.5. A weight of
    // 500 must give the same result as 100, since past the last full weight the last frame applies
    // in full.
    const Case cases[] = {
        {75.0f, true, true, Vector3f(2.0f, 3.0f, 1.0f), Vector3f(0.0f, 1.0f, 1.0f), 4.0f},
        {25.0f, true, true, Vector3f(2.0f, 1.0f, 1.0f), Vector3f(0.0f, 1.0f, 1.0f), 0.0f},
        {100.0f, true, true, Vector3f(1.0f, 5.0f, 1.0f), Vector3f(0.0f, 0.0f, 1.0f), 8.0f},
        {500.0f, true, true, Vector3f(1.0f, 5.0f, 1.0f), Vector3f(0.0f, 0.0f, 1.0f), 8.0f},
        {0.00005f, true, true, Vector3f(1.0f, 1.0f, 1.0f), Vector3f(0.0f, 0.0f, 1.0f), 0.0f},
        // The record without normals adds neither normal nor tangent deltas.
        {75.0f, false, true, Vector3f(2.0f, 3.0f, 1.0f), Vector3f(0.0f, 0.0f, 1.0f), 0.0f},
        {75.0f, true, false, Vector3f(2.0f, 3.0f, 1.0f), Vector3f(0.0f, 1.0f, 1.0f), 0.0f},
    };
    for (const Case& c : cases)
    {
        // No bones and one channel: the block has one weight slot and no matrices.
        Record record(0, 1);
        // The record's destination stays null because ApplyBlendShapes writes to the pointer
        // passed to it.
        record.Over(layout, 2, source.data(), nullptr);
        record->hasNormals = c.normals;
        record->hasTangents = c.tangents;
        record->blendChannelCount = 1;
        record->blendWeights[0] = c.weight;
        record->blendShapes = &shapes;
        // The 0xCD fill makes bytes that the initial copy missed differ from the source.
        std::vector<uint8_t> out(80, 0xCD);
        ApplyBlendShapes(*record.data, out.data());
        EXPECT_EQ(std::memcmp(out.data(), source.data(), 40), 0) << "vertex 0 untouched";
        // The deltas, shares and results here are exact in binary floating point, so no tolerance
        // is needed.
        EXPECT_EQ(Read3(out, 40), c.position) << c.weight;
        EXPECT_EQ(Read3(out, 52), c.normal) << c.weight;
        EXPECT_EQ(Read3(out, 64).z, c.tangentZ) << c.weight;
        // Float 19 is byte 76, which is vertex 1's start 40 + tangent offset 24 + 12. Deltas have
        // three components, so w must come through unchanged.
        EXPECT_EQ(Floats(out)[19], -1.0f) << "tangent w";
    }
}

// Each bone moves the point (1, 2, 3) on its own, to (3, 2, 3) and (1, 4, 3), and the halves add
// up to (2, 3, 3). Normals and tangents see no change, because a translation does not act on
// directions.
TEST(Meshes_SkinJob, TwoHalfBonesMoveThePositionHalfWayEach)
{
    // Kernel cases: generic and vectorised; packed layouts of every content.
    const Layout layouts[] = {{12, -1, -1}, {24, 12, -1}, {40, 12, 24}};
    const Matrix4x4f bones[] = {Translation(2.0f, 0.0f, 0.0f), Translation(0.0f, 2.0f, 0.0f)};
    const BoneInfluence2 influence = {{0.5f, 0.5f}, {0, 1}};
    for (const Layout& layout : layouts)
    {
        std::vector<uint8_t> source(static_cast<size_t>(layout.stride), 0);
        PutFloats(source, 0, {1.0f, 2.0f, 3.0f});
        if (layout.normalOffset >= 0)
            PutFloats(source, 12, {0.0f, 0.6f, 0.8f});
        if (layout.tangentOffset >= 0)
            PutFloats(source, 24, {1.0f, 0.0f, 0.0f, -1.0f});
        // The same input goes through both kernel sets, each with a new record and a new output
        // buffer.
        for (bool vectorised : {false, true})
        {
            Record record(2, 0);
            std::vector<uint8_t> out(source.size(), 0xCD);
            record.Over(layout, 1, source.data(), out.data());
            record->bonesPerVertex = 2;
            record->boneCount = 2;
            record->boneWeights = &influence;
            // The block was allocated for two bones, so it has room for exactly these two
            // matrices.
            std::memcpy(record->boneMatrices, bones, sizeof(bones));
            // The content has to match the layout: asking for normals or tangents that the stride
            // does not hold would access bytes beyond the vertex.
            const int content = layout.tangentOffset >= 0 ? kSkinPositionsNormalsTangents
                                                          : (layout.normalOffset >= 0 ? kSkinPositionsNormals : kSkinPositions);
            if (vectorised)
                ASSERT_TRUE(SkinVerticesVectorized(*record.data, content, source.data(), out.data()));
            else
                SkinVerticesGeneric(*record.data, content, source.data(), out.data());
            EXPECT_EQ(Read3(out, 0), Vector3f(2.0f, 3.0f, 3.0f)) << layout.stride << vectorised;
            if (layout.normalOffset >= 0)
                EXPECT_EQ(Read3(out, 12), Vector3f(0.0f, 0.6f, 0.8f)) << "not moved, not renormalised";
            // Compares 16 bytes rather than 12, so the copied w of -1 is covered as well.
            if (layout.tangentOffset >= 0)
                EXPECT_EQ(std::memcmp(out.data() + 24, source.data() + 24, 16), 0) << "tangent with its w";
        }
    }
}

// Runs all nine pairings of bone count and content on random data. Byte equality holds only if
// both sets round in the same way, so reordering the arithmetic in just one of them can fail here.
TEST(Meshes_SkinJob, VectorisedKernelsEqualTheGenericOnesBitForBit)
{
    // A fixed seed makes a failing run repeatable.
    std::mt19937 rng(243);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    // Both ends are included, so indices run from 0 to 5 and stay below the six matrices.
    std::uniform_int_distribution<int32_t> bone(0, 5);
    std::vector<Matrix4x4f> bones(6);
    for (Matrix4x4f& m : bones)
    {
        for (float& e : m.m_Data)
            e = value(rng);
    }
    // 37 is not a multiple of 2, 4 or 8, so a kernel working in groups of such a size also has
    // leftover vertices to handle.
    const int32_t vertexCount = 37;
    std::vector<uint32_t> one(vertexCount);
    std::vector<BoneInfluence2> two(vertexCount);
    std::vector<BoneInfluence> four(vertexCount);
    for (int32_t i = 0; i < vertexCount; ++i)
    {
        one[i] = static_cast<uint32_t>(bone(rng));
        two[i] = {{0.25f, 0.75f}, {bone(rng), bone(rng)}};
        four[i] = {{0.1f, 0.2f, 0.3f, 0.4f}, {bone(rng), bone(rng), bone(rng), bone(rng)}};
    }
    const Layout layouts[] = {{12, -1, -1}, {24, 12, -1}, {40, 12, 24}};
    for (int bonesPerVertex : {1, 2, 4})
    {
        for (int content = 0; content < 3; ++content)
        {
            // The layouts stand in the order of the SkinContent values, which lets content serve
            // as the index: 0 is 12 bytes, 1 is 24 and 2 is 40.
            const Layout& layout = layouts[content];
            // Exact sizes: a kernel stepping outside shows under AddressSanitizer.
            std::vector<uint8_t> source(static_cast<size_t>(layout.stride * vertexCount));
            for (size_t i = 0; i < source.size() / 4; ++i)
            {
                const float v = value(rng);
                std::memcpy(source.data() + i * 4, &v, 4);
            }
            // The two outputs start with different fills, so a byte that neither kernel writes
            // also shows up as a difference.
            std::vector<uint8_t> generic(source.size(), 0);
            std::vector<uint8_t> vectorised(source.size(), 0xFF);
            Record record(6, 0);
            record.Over(layout, vertexCount, source.data(), nullptr);
            record->bonesPerVertex = bonesPerVertex;
            record->boneCount = 6;
            // boneWeights is an untyped pointer, and bonesPerVertex alone tells the kernels how to
            // read it. The two must be set together: one index, two influences or four per vertex.
            record->boneWeights = bonesPerVertex == 1 ? static_cast<const void*>(one.data())
                                                      : (bonesPerVertex == 2 ? static_cast<const void*>(two.data())
                                                                             : static_cast<const void*>(four.data()));
            std::memcpy(record->boneMatrices, bones.data(), 64 * bones.size());
            SkinVerticesGeneric(*record.data, content, source.data(), generic.data());
            ASSERT_TRUE(SkinVerticesVectorized(*record.data, content, source.data(), vectorised.data()));
            // This compares bytes, not float values, so it also tells 0 from -0, and identical NaN
            // patterns count as equal.
            EXPECT_EQ(generic, vectorised) << bonesPerVertex << " bones, content " << content;
        }
    }
    // A layout that is not packed is left to the generic kernels.
    Record record(1, 0);
    std::vector<uint8_t> buffer(28);
    // The 28-byte stride matches none of the packed sizes 12, 24 and 40, so the call must return
    // false.
    record.Over(Layout{28, -1, 12}, 1, buffer.data(), buffer.data());
    EXPECT_FALSE(SkinVerticesVectorized(*record.data, kSkinPositions, buffer.data(), buffer.data()));
}

// Each block below builds its own record and drives one path of DeformMesh. None of them schedules
// the dependency fence, so there is nothing to wait for.
TEST(Meshes_SkinJob, DeformMeshPaths)
{
    // One vertex: position (1, 2, 3), tangent (1, 0, 0, -1) and no normal
    // (28 bytes), or position and normal (24 bytes).
    std::vector<uint8_t> tangentOnly(28, 0);
    PutFloats(tangentOnly, 0, {1.0f, 2.0f, 3.0f, 1.0f, 0.0f, 0.0f, -1.0f});
    std::vector<uint8_t> withNormal(24, 0);
    PutFloats(withNormal, 0, {1.0f, 2.0f, 3.0f, 1.0f, 0.0f, 0.0f});
    const uint32_t boneZero = 0;

    // No bones, no blends: a copy.
    {
        Record record(0, 0);
        std::vector<uint8_t> out(24, 0xCD);
        record.Over(Layout{24, 12, -1}, 1, withNormal.data(), out.data());
        DeformMesh(*record.data);
        EXPECT_EQ(out, withNormal);
    }
    // No bones and one matrix: positions turned by its 3x3, not moved; the
    // normal copied as it is.
    {
        // The third argument provides one matrix while boneCount stays 0, the combination that
        // selects turning positions without skinning.
        Record record(0, 0, 1);
        std::vector<uint8_t> out(24, 0xCD);
        record.Over(Layout{24, 12, -1}, 1, withNormal.data(), out.data());
        record->boneMatrices[0] = QuarterTurnAboutZ();
        DeformMesh(*record.data);
        // (1, 2, 3) turns to (-2, 1, 3). Had the matrix's translation been applied too, the result
        // would be (3, 7, 10).
        EXPECT_EQ(Read3(out, 0), Vector3f(-2.0f, 1.0f, 3.0f));
        // A turned normal would read (0, 1, 0), so this value shows that the path leaves normals
        // alone.
        EXPECT_EQ(Read3(out, 12), Vector3f(1.0f, 0.0f, 0.0f));
    }
    // Bones with a tangent but no normal: positions only through the generic
    // kernels, the tangent passed through.
    {
        Record record(1, 0);
        std::vector<uint8_t> out(28, 0xCD);
        // The tangent follows the position directly: 12 + 16 = 28 bytes. That is not a packed
        // stride, so the vectorised set cannot take it.
        record.Over(Layout{28, -1, 12}, 1, tangentOnly.data(), out.data());
        record->bonesPerVertex = 1;
        record->boneCount = 1;
        record->boneWeights = &boneZero;
        record->boneMatrices[0] = QuarterTurnAboutZ();
        DeformMesh(*record.data);
        EXPECT_EQ(Read3(out, 0), Vector3f(3.0f, 7.0f, 10.0f));
        // A rotated tangent would be (0, 1, 0). All 16 bytes have to match the source, including
        // w.
        EXPECT_EQ(std::memcmp(out.data() + 12, tangentOnly.data() + 12, 16), 0);
    }
    // Blend shapes, then bones: the delta is added before the bone moves it.
    {
        // One delta, one frame and one channel. The frame's firstVertex and the channel's
        // frameIndex keep their defaults, and the expected results need those to select the first
        // entry.
        BlendShapeData shapes;
        BlendShapeVertex delta;
        delta.vertex = Vector3f(1.0f, 0.0f, 0.0f);
        delta.index = 0;
        shapes.vertices.push_back(delta);
        MeshBlendShape frame;
        frame.vertexCount = 1;
        shapes.shapes.push_back(frame);
        shapes.fullWeights.push_back(100.0f);
        MeshBlendShapeChannel channel;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        for (bool bones : {false, true})
        {
            Record record(bones ? 1 : 0, 1);
            std::vector<uint8_t> out(24, 0xCD);
            record.Over(Layout{24, 12, -1}, 1, withNormal.data(), out.data());
            record->blendChannelCount = 1;
            // Half of the full weight 100, so the delta (1, 0, 0) adds 0.5 to x.
            record->blendWeights[0] = 50.0f;
            record->blendShapes = &shapes;
            if (bones)
            {
                record->bonesPerVertex = 1;
                record->boneCount = 1;
                record->boneWeights = &boneZero;
                record->boneMatrices[0] = QuarterTurnAboutZ();
            }
            DeformMesh(*record.data);
            // With the bone, (1.5, 2, 3) turns to (-2, 1.5, 3) and moves to (3, 7.5, 10). In the
            // opposite order the delta would land on x and give (3.5, 7, 10), so the value fixes
            // the order of the two stages.
            EXPECT_EQ(Read3(out, 0), bones ? Vector3f(3.0f, 7.5f, 10.0f) : Vector3f(1.5f, 2.0f, 3.0f));
            // Blending followed by skinning needs the blended vertices as input, yet the mesh's
            // own data must stay as it was for the next loop pass.
            EXPECT_EQ(Read3(withNormal, 0), Vector3f(1.0f, 2.0f, 3.0f)) << "the source is not written";
        }
    }
    // No destination: nothing.
    {
        Record record(0, 0);
        // Both destination and outputOverride are null here. The call has to return without
        // writing, and the test passes if it does not crash.
        record.Over(Layout{24, 12, -1}, 1, withNormal.data(), nullptr);
        DeformMesh(*record.data);
    }
}

TEST(Meshes_SkinJob, TheJobSkinsIntoTheOverrideAndFreesItsRecord)
{
    // The queue is shared by the process and may already exist. The test creates one only when
    // there is none, and at the end destroys only a queue it created.
    const bool ownQueue = !IsJobQueueCreated();
    if (ownQueue)
        CreateJobQueue();
    std::vector<uint8_t> source(24, 0);
    PutFloats(source, 0, {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 1.0f});
    std::vector<uint8_t> output(24, 0);
    const uint32_t boneZero = 0;
    SharedMeshData* payload = SharedMeshData::Create();
    // One reference for the record, which the job gives back, and one for the test, which keeps
    // the payload alive for the count check.
    payload->AddRef();

    // Not wrapped in Record: Allocate leaves releaseAfterRun set, so the job frees the block. A
    // second release from the test would free it twice.
    SkinJobData* record = SkinJobData::Allocate(1, 0, 0);
    record->source = source.data();
    // With a null destination the result can reach output through the override alone.
    record->destination = nullptr;
    record->outputOverride = output.data();
    record->sourceStride = record->destinationStride = 24;
    record->normalOffset = 12;
    record->hasNormals = true;
    record->vertexCount = 1;
    record->bonesPerVertex = 1;
    record->boneCount = 1;
    record->boneWeights = &boneZero;
    record->boneMatrices[0] = Translation(0.0f, 0.0f, 10.0f);
    record->payload = payload;
    JobFence fence;
    // From here on the record belongs to the job and must not be touched. The source, the output
    // and boneZero are borrowed by it, so they have to stay alive until the fence is synced.
    ScheduleJob(fence, &SkinJob, record);
    // Waits for the job to finish. Reading the output or the reference count earlier would race
    // with it.
    SyncFence(fence);
    // The bone moves z by 10, from 3 to 13, and leaves the normal checked next unchanged.
    EXPECT_EQ(Read3(output, 0), Vector3f(1.0f, 2.0f, 13.0f));
    EXPECT_EQ(Read3(output, 12), Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(payload->GetRefCount(), 1) << "the job released its record and the reference";
    payload->Release(kMemVertexData);
    if (ownQueue)
        DestroyJobQueue();
}
