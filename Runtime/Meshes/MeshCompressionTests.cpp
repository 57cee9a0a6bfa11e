// Packed bit vectors, quaternion packing, and compressing and decompressing
// whole meshes, including stored records that do not fit together.
#include "Runtime/Meshes/MeshCompression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"

using namespace meshtest;

// Adds nothing to MeshTest. TEST_F takes the suite name from the class, so the whole-mesh tests
// get a suite of their own.
class Meshes_MeshCompression : public MeshTest
{
};

TEST(Meshes_PackedBitVector, IntsPackLeastSignificantBitFirstWithTheBitLengthOfTheLargest)
{
    struct Case
    {
        std::vector<uint32_t> values;
        uint8_t bits;
        std::vector<uint8_t> bytes;
    };
    // In the first case value i starts at bit 3i. Value 1 sets bit 3 and value 2 sets bit 7,
    // giving 0x88; 3, 4 and 5 set bits 9, 10, 14, 15 and 17, giving 0xC6 and 0x02.
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 5}, 3, {0x88, 0xC6, 0x02}},  // 000 100 010 110 001 101, LSB first
        {{65535, 1}, 16, {0xFF, 0xFF, 0x01, 0x00}},
        {{0, 0, 0}, 0, {}},
        {{1, 0, 1}, 1, {0x05}},
        {{0x80000000u}, 32, {0x00, 0x00, 0x00, 0x80}},
    };
    for (const Case& c : cases)
    {
        PackedBitVector vector;
        vector.PackInts(c.values.data(), static_cast<int>(c.values.size()));
        EXPECT_EQ(c.values.size(), vector.m_NumItems);
        EXPECT_EQ(c.bits, vector.m_BitSize);
        EXPECT_EQ(c.bytes, std::vector<uint8_t>(vector.m_Data.begin(), vector.m_Data.end()));
        // Prefilled with 99 so that the all-zero case, which has no data bytes, shows that
        // UnpackInts really writes its zeros.
        std::vector<uint32_t> back(c.values.size(), 99);
        ASSERT_TRUE(vector.UnpackInts(back.data()));
        EXPECT_EQ(c.values, back);
    }
}

TEST(Meshes_PackedBitVector, FloatsShareOneRangeAndEqualValuesTakeNoBits)
{
    PackedBitVector flat;
    const float same[] = {0.5f, 0.5f, 0.5f, 0.5f};
    flat.PackFloats(same, 4, 16, 1, 8, false);
    EXPECT_EQ(0, flat.m_BitSize);
    EXPECT_TRUE(flat.m_Data.empty());
    // With 0 bits the start alone carries the value.
    EXPECT_EQ(0.5f, flat.m_Start);
    float out[4] = {};
    // -1 resolves to 4 items / 4 per chunk = 1 chunk.
    ASSERT_TRUE(flat.UnpackFloats(out, 4, 16, 0, -1));
    for (float v : out)
        EXPECT_EQ(0.5f, v);

    // x, y, z of a flat mesh in one range: still the full bits.
    PackedBitVector positions;
    // Three chunks of three floats, 12 bytes apart. The y values are all 0, but the range spans
    // the three axes together, so they take 10 bits like the others.
    const float xyz[] = {0, 0, 0, 10, 0, 0, 10, 0, 5};
    positions.PackFloats(xyz, 3, 12, 3, 10, false);
    EXPECT_EQ(10, positions.m_BitSize);
    EXPECT_EQ(0.0f, positions.m_Start);
    EXPECT_EQ(10.0f, positions.m_Range);
    EXPECT_EQ(12u, positions.m_Data.size());  // 9 x 10 bits
    float back[9];
    ASSERT_TRUE(positions.UnpackFloats(back, 3, 12, 0, -1));
    // The tolerance is one quantisation step. 5 falls at 511.5 steps, so it comes back half a step
    // off.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(xyz[i], back[i], 10.0f / 1023);

    // A value that is not a number packs as the start of the range.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float odd[] = {1, nan, 3, 2};
    PackedBitVector packed;
    packed.PackFloats(odd, 4, 16, 1, 8, false);
    // The NaN takes no part in finding the range: 1 to 3 gives start 1 and range 2.
    EXPECT_EQ(1.0f, packed.m_Start);
    EXPECT_EQ(2.0f, packed.m_Range);
    float unpacked[4] = {};
    ASSERT_TRUE(packed.UnpackFloats(unpacked, 4, 16, 0, -1));
    EXPECT_EQ(1.0f, unpacked[1]);
    EXPECT_EQ(3.0f, unpacked[2]);

    // No values: +infinity start, -infinity range, the requested bits, no data.
    PackedBitVector empty;
    // The null pointer is never read, as there are no chunks.
    empty.PackFloats(nullptr, 3, 12, 0, 20, false);
    EXPECT_EQ(0u, empty.m_NumItems);
    EXPECT_TRUE(std::isinf(empty.m_Start) && empty.m_Start > 0);
    EXPECT_TRUE(std::isinf(empty.m_Range) && empty.m_Range < 0);
    EXPECT_EQ(20, empty.m_BitSize);
    EXPECT_TRUE(empty.m_Data.empty());
}

TEST(Meshes_PackedBitVector, WideningFollowsTheRangeAndStaysWithinOneToThirtyTwoBits)
{
    struct Case
    {
        float range;
        int requested;
        uint8_t bits;
    };
    // The bits added are ceil(log2(range)): 8 adds 3, and 1 adds 0. 1e-6 gives 8 - 19 = -11,
    // raised to 1; 1e30 gives 16 + 100 = 116, lowered to 32.
    const Case cases[] = {{8.0f, 8, 11}, {1.0f, 8, 8}, {1e-6f, 8, 1}, {1e30f, 16, 32}};
    for (const Case& c : cases)
    {
        PackedBitVector vector;
        const float values[] = {0.0f, c.range};
        vector.PackFloats(values, 2, 8, 1, c.requested, true);
        EXPECT_EQ(c.bits, vector.m_BitSize) << c.range;
        float back[2];
        ASSERT_TRUE(vector.UnpackFloats(back, 2, 8, 0, 1));
        // The ends of the range map to the lowest and highest codes, so both survive even with a
        // single bit.
        EXPECT_EQ(0.0f, back[0]);
        EXPECT_FLOAT_EQ(c.range, back[1]);
    }
}

TEST(Meshes_PackedBitVector, UnpackingRefusesRangesAndDataThatDoNotFit)
{
    PackedBitVector vector;
    const uint32_t values[] = {1, 2, 3, 4};
    vector.PackInts(values, 4);
    uint32_t out[8];
    // The largest value, 4, needs 3 bits, so four values fill 12 bits in 2 bytes. Eight values
    // would need 3 bytes.
    vector.m_NumItems = 8;  // more values than bytes
    EXPECT_FALSE(vector.UnpackInts(out));
    vector.m_NumItems = 4;
    // The count is put back first, so this refusal comes from the bit size: 40 is above the limit
    // of 32, and would need 20 bytes as well.
    vector.m_BitSize = 40;
    EXPECT_FALSE(vector.UnpackInts(out));

    PackedBitVector floats;
    const float f[] = {0, 1, 2, 3};
    floats.PackFloats(f, 4, 16, 1, 8, false);
    float back[8];
    // firstItem counts values, not chunks: two chunks of two starting at value 2 would end past
    // value 3. The single chunk below just fits.
    EXPECT_FALSE(floats.UnpackFloats(back, 2, 8, 2, 2));  // items 2..5 of 4
    EXPECT_TRUE(floats.UnpackFloats(back, 2, 8, 2, 1));
    EXPECT_FLOAT_EQ(2.0f, back[0]);
}

TEST(Meshes_PackedBitVector, QuaternionsKeepTheirLargestComponentAndSign)
{
    PackedBitVector vector;
    // Identity, its negative, a four-way tie in magnitude, and a negative largest component that
    // is not w.
    const float quaternions[] = {0, 0, 0, 1, 0, 0, 0, -1, 0.5f, -0.5f, 0.5f, -0.5f, 0, -0.8f, 0.6f, 0};
    vector.PackQuats(quaternions, 4);
    ASSERT_EQ(16u, vector.m_Data.size());
    // w is the largest, index 3, and positive, so 4 is not added; the second quaternion has the
    // same index with the sign set.
    EXPECT_EQ(3u, vector.m_Data[0] & 7u);  // identity: header 3
    float back[16];
    ASSERT_TRUE(vector.UnpackQuats(back));
    // A zero component is stored as (2^bits - 1) / 2 truncated.
    EXPECT_NEAR(-0.00196f, back[0], 1e-4f);
    // The first of the three has 9 bits, where code 255 of 511 reads back as -1 / 511. The other
    // two have 10 bits, where 511 of 1023 reads back as -1 / 1023.
    EXPECT_NEAR(-0.00098f, back[1], 1e-4f);
    EXPECT_NEAR(-0.00098f, back[2], 1e-4f);
    // The largest component is not stored but follows from unit length, so the small errors of the
    // other three leave it just under 1.
    EXPECT_NEAR(1.0f, back[3], 1e-5f);
    EXPECT_NEAR(-1.0f, back[7], 1e-5f);
    for (int i = 8; i < 16; ++i)
        EXPECT_NEAR(quaternions[i], back[i], 0.01f) << i;

    // Stored components whose squares exceed 1 give 0, not NaN.
    PackedBitVector bad;
    bad.m_NumItems = 1;
    bad.m_Data.resize_initialized(4, 0xFF);
    // The low three bits of 0xFB are 011: index 3, not negative. The other components read back as
    // 1 each, so 1 minus their squares is -2, which must not reach the square root.
    bad.m_Data[0] = 0xFB;  // header 3 (w), all other bits set
    float q[4];
    ASSERT_TRUE(bad.UnpackQuats(q));
    EXPECT_EQ(0.0f, q[3]);
    // Two quaternions need 8 bytes and the data has 4.
    bad.m_NumItems = 2;
    EXPECT_FALSE(bad.UnpackQuats(q));
}

TEST(Meshes_PackedBitVector, CompressionSettingsPerLevel)
{
    // Each row is vertex, normal, UV and colour bits for levels 0 to 3.
    const MeshCompressionSettings expected[] = {{-1, -1, -1, -1}, {20, 8, 16, 8}, {16, 8, 10, 6}, {10, 6, 8, 4}};
    for (int level = 0; level < 4; ++level)
    {
        const MeshCompressionSettings s = GetMeshCompressionSettings(level);
        EXPECT_EQ(expected[level].vertexBits, s.vertexBits);
        EXPECT_EQ(expected[level].normalBits, s.normalBits);
        EXPECT_EQ(expected[level].uvBits, s.uvBits);
        EXPECT_EQ(expected[level].colorBits, s.colorBits);
    }
}

namespace
{
// Two normals have negative z, so the separately stored signs matter. The function returns void
// because the ASSERT macros leave it with a plain return.
void FillCompressionSample(Mesh& mesh)
{
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}};
    const std::vector<Vector3f> normals = {{0, 0, 1}, {0, 0, -1}, {0.6f, 0, 0.8f}, {0, -0.6f, -0.8f}};
    const std::vector<float> uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    const std::vector<ColorRGBA32> colors(4, ColorRGBA32(255, 0, 128, 255));
    ASSERT_TRUE(mesh.SetVertices(positions.data(), 4));
    ASSERT_TRUE(mesh.SetNormals(normals.data(), 4));
    ASSERT_TRUE(mesh.SetUVs(0, uvs.data(), 2, 4));
    ASSERT_TRUE(mesh.SetColors32(colors.data(), 4));
    const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh.SetTriangles(triangles, 6, 0));
}
}  // namespace

TEST_F(Meshes_MeshCompression, CompressedMeshDecodesToTheSameGeometryWithinItsBits)
{
    Mesh* source = MakeMesh();
    FillCompressionSample(*source);
    CompressedMesh compressed;
    CompressMesh(compressed, *source, GetMeshCompressionSettings(1));
    EXPECT_EQ(12u, compressed.m_Vertices.m_NumItems);
    // The nibble of channel 0 is 4 for present plus 2 - 1 for the dimension.
    EXPECT_EQ(0x5u, compressed.m_UVInfo);  // uv present, dimension 2
    EXPECT_EQ(2, compressed.m_Triangles.m_BitSize);  // indices 0..3

    Mesh* target = MakeMesh();
    ASSERT_TRUE(DecompressMesh(compressed, *target));
    EXPECT_EQ(4u, target->GetVertexCount());
    EXPECT_EQ(source->GetChannelsMask(), target->GetChannelsMask());
    EXPECT_EQ(std::vector<uint8_t>(source->GetIndexBuffer().begin(), source->GetIndexBuffer().end()),
              std::vector<uint8_t>(target->GetIndexBuffer().begin(), target->GetIndexBuffer().end()));
    const std::vector<Vector3f> expected = ReadPositions(*source);
    const std::vector<Vector3f> actual = ReadPositions(*target);
    // At 20 bits over a range of 1 a step is about 1e-6, well inside the tolerance.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(0.0f, Magnitude(expected[i] - actual[i]), 1e-5f) << i;
    std::vector<Vector3f> normalsIn(4), normalsOut(4);
    source->ExtractNormalArray(normalsIn.data());
    target->ExtractNormalArray(normalsOut.data());
    // Looser than for positions: x and y have few bits, and z is rebuilt from them and its sign,
    // which carries their error along.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(0.0f, Magnitude(normalsIn[i] - normalsOut[i]), 0.02f) << i;
    std::vector<ColorRGBA32> colors(4);
    target->ExtractColorArray32(colors.data());
    // These colours lie within 0..1 and come back in the Color format; the test with values
    // outside that range expects Float.
    EXPECT_EQ(static_cast<int>(VertexChannelFormat::Color), target->GetVertexData().GetChannel(kShaderChannelColor).format);
    EXPECT_EQ(255, colors[2].r);
    EXPECT_EQ(128, colors[2].b);
}

TEST_F(Meshes_MeshCompression, SkinWeightsAreStoredInThirtyFirsts)
{
    Mesh* source = MakeMesh();
    const std::vector<Vector3f> positions = Positions(3);
    ASSERT_TRUE(source->SetVertices(positions.data(), 3));
    dynamic_array<BoneInfluence>& skin = source->GetSkinForWriting();
    skin.resize_uninitialized(3);
    skin[0] = BoneInfluence{{0, 0, 0, 0}, {7, 0, 0, 0}};
    skin[1] = BoneInfluence{{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}};
    skin[2] = BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f}, {3, 4, 5, 6}};
    CompressedMesh compressed;
    CompressMesh(compressed, *source, GetMeshCompressionSettings(2));
    std::vector<uint32_t> weights(compressed.m_Weights.m_NumItems);
    std::vector<uint32_t> bones(compressed.m_BoneIndices.m_NumItems);
    compressed.m_Weights.UnpackInts(weights.data());
    compressed.m_BoneIndices.UnpackInts(bones.data());
    // Vertex 0 reaches 31 with one weight and stops there. Vertex 1 stores 15 and 16, not 15
    // twice, so that the pair adds up to 31. Vertex 2 stores 12, 9 and 6 but no fourth weight.
    EXPECT_EQ((std::vector<uint32_t>{31, 15, 16, 12, 9, 6}), weights);
    // Vertex 2 still lists four bones, so this list is one longer than the weights.
    EXPECT_EQ((std::vector<uint32_t>{7, 1, 2, 3, 4, 5, 6}), bones);

    Mesh* target = MakeMesh();
    ASSERT_TRUE(DecompressMesh(compressed, *target));
    const dynamic_array<BoneInfluence>& out = target->GetSkin();
    ASSERT_EQ(3u, out.size());
    EXPECT_EQ(1.0f, out[0].weight[0]);
    EXPECT_EQ(7, out[0].boneIndex[0]);
    EXPECT_EQ(0.0f, out[0].weight[1]);
    EXPECT_EQ(static_cast<float>(15 / 31.0), out[1].weight[0]);
    EXPECT_EQ(static_cast<float>(16 / 31.0), out[1].weight[1]);
    EXPECT_EQ(2, out[1].boneIndex[1]);
    // The fourth weight is what the first three leave over: 31 - 12 - 9 - 6 = 4.
    EXPECT_EQ(static_cast<float>(4 / 31.0), out[2].weight[3]);
    EXPECT_EQ(6, out[2].boneIndex[3]);
}

// Builds the record by hand for n = 2 vertices, so the counts must be 6 position, 4 normal, 2 sign
// and 8 colour values.
TEST_F(Meshes_MeshCompression, NormalsOutsideTheUnitCircleAndFloatColours)
{
    CompressedMesh compressed;
    const float xyz[] = {0, 0, 0, 1, 1, 1};
    compressed.m_Vertices.PackFloats(xyz, 3, 12, 2, 16, false);
    // 0.8 squared twice is 1.28, more than a unit normal allows. z then becomes 0 and the rest is
    // scaled to length 1: 0.8 / sqrt(1.28) = 0.707.
    const float normals[] = {0.8f, 0.8f, 0.0f, 1.0f};
    compressed.m_Normals.PackFloats(normals, 2, 8, 2, 8, false);
    const uint32_t signs[] = {0, 1};
    compressed.m_NormalSigns.PackInts(signs, 2);
    const float colors[] = {-1.0f, 0.5f, 2.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    compressed.m_FloatColors.PackFloats(colors, 4, 16, 2, 8, false);

    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(DecompressMesh(compressed, *mesh));
    std::vector<Vector3f> n(2);
    mesh->ExtractNormalArray(n.data());
    EXPECT_NEAR(std::sqrt(0.5f), n[0].x, 0.01f);
    EXPECT_NEAR(std::sqrt(0.5f), n[0].y, 0.01f);
    EXPECT_EQ(0.0f, n[0].z);
    // Sign value 0 means negative, so z is -0. The comparison above cannot tell -0 from 0, hence
    // signbit.
    EXPECT_TRUE(std::signbit(n[0].z));
    EXPECT_EQ(static_cast<int>(VertexChannelFormat::Float), mesh->GetVertexData().GetChannel(kShaderChannelColor).format);
    std::vector<ColorRGBAf> c(2);
    mesh->ExtractColorArray(c.data());
    EXPECT_EQ(-1.0f, c[0].r);
    EXPECT_EQ(2.0f, c[0].b);
}

TEST_F(Meshes_MeshCompression, InconsistentRecordsAreRefusedAndChangeNothing)
{
    Mesh* mesh = MakeMesh();
    FillCompressionSample(*mesh);
    CompressedMesh good;
    CompressMesh(good, *mesh, GetMeshCompressionSettings(3));
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*spoil)(CompressedMesh&);
    };
    // The sample has n = 4, so a sound record holds 12 position, 8 normal, 4 sign and 16 colour
    // values. 0x70 declares a second UV channel of dimension 4, needing 16 more values than the 8
    // stored. The huge count has bit size 0, so the vector passes IsValid without any data and
    // must be refused on other grounds.
    const Case cases[] = {
        {"normal count not 2n", [](CompressedMesh& c) { c.m_Normals.m_NumItems = 6; }},
        {"vertex count not 3n", [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 11; }},
        {"sign count", [](CompressedMesh& c) { c.m_NormalSigns.m_NumItems = 3; }},
        {"colour count", [](CompressedMesh& c) { c.m_FloatColors.m_NumItems = 4; }},
        {"bit size above 32", [](CompressedMesh& c) { c.m_Triangles.m_BitSize = 33; }},
        {"data too short", [](CompressedMesh& c) { c.m_Vertices.m_Data.resize_uninitialized(2); }},
        {"uv shorter than its channels", [](CompressedMesh& c) { c.m_UVInfo |= 0x70; }},
        {"huge unbacked vertex count", [](CompressedMesh& c) { c.m_Vertices = PackedBitVector(); c.m_Vertices.m_NumItems = 3000000000u; }},
        {"bones run out", [](CompressedMesh& c) {
             // The first three weights add up to 30, short of 31, so the first vertex needs four
             // bones while the list holds one.
             const uint32_t w[] = {10, 10, 10, 10};
             const uint32_t b[] = {1};
             c.m_Weights.PackInts(w, 4);
             c.m_BoneIndices.PackInts(b, 1);
         }},
    };
    for (const Case& c : cases)
    {
        // Packed afresh for each case, so that one case's damage does not carry into the next.
        CompressedMesh spoiled;
        CompressMesh(spoiled, *mesh, GetMeshCompressionSettings(3));
        c.spoil(spoiled);
        Mesh* target = MakeMesh();
        const std::vector<Vector3f> one = Positions(1);
        // One vertex, unlike the sample's four, so the count checked at the end shows whether a
        // refused record touched the target.
        ASSERT_TRUE(target->SetVertices(one.data(), 1));
        // Created inside the loop, so the message found belongs to this case.
        LogCapture log;
        EXPECT_FALSE(DecompressMesh(spoiled, *target)) << c.name;
        EXPECT_TRUE(log.Contains("Corrupt compressed mesh")) << c.name;
        EXPECT_EQ(1u, target->GetVertexCount()) << c.name;
    }
}
