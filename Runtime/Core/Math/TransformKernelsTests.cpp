/*
 * Checks the matrix, vertex stream, sprite and skinning kernels against their _Scalar
 * counterparts, mostly byte for byte. Inputs come from generators with fixed seeds, so a failure
 * repeats on the next run with the same standard library. Vertex kernels write into buffers with
 * guard bytes at the end, which reveals stores that run past the last record. Because two kernels
 * could agree on a wrong answer, many tests also rebuild the expected values from the matrix class
 * or from hand-picked numbers.
 */
#include "Runtime/Core/Math/TransformKernels.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// A stray store that happens to write this same value would not be noticed, and the guard sees
// overruns only within its 32 bytes.
constexpr uint8_t kGuard = 0xCD;
constexpr size_t kGuardBytes = 32;

// All 16 elements are random, so the matrix is generally not affine and its fourth row takes part
// in the matrix products too.
Matrix4x4f RandomKernelMatrix(std::mt19937& rng)
{
    std::uniform_real_distribution<float> dist(-3.0f, 3.0f);
    Matrix4x4f m;
    for (float& f : m.m_Data)
        f = dist(rng);
    return m;
}

// The rotation is normalised first because the four literals have a squared length of 0.9. The
// scale is uneven and negative on z, so axis lengths and handedness both change.
Matrix4x4f SomeTransform()
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1.5f, -2.0f, 8.0f), Normalize(Quaternionf(0.2f, 0.7f, -0.1f, 0.6f)), Vector3f(1.0f, 2.0f, -0.5f));
    return m;
}

std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t size)
{
    // Float-friendly content: every aligned 4 bytes is a finite float.
    std::uniform_real_distribution<float> dist(-10.0f, 10.0f);
    // Rounded up to a multiple of 4 so the loop can write whole floats: a size of 10 allocates 12
    // bytes, and the resize below trims it back to 10.
    std::vector<uint8_t> bytes((size + 3) & ~size_t(3));
    for (size_t i = 0; i < bytes.size(); i += 4)
    {
        float f = dist(rng);
        std::memcpy(&bytes[i], &f, 4);
    }
    bytes.resize(size);
    return bytes;
}

// An output buffer of `size` bytes followed by guard bytes that no kernel may
// touch.
struct GuardedOutput
{
    std::vector<uint8_t> bytes;
    size_t size;

    // The payload starts out filled with the guard value as well, so a byte written by just one of
    // two compared kernels normally shows up as a difference.
    explicit GuardedOutput(size_t inSize) : bytes(inSize + kGuardBytes, kGuard), size(inSize) {}
    uint8_t* data() { return bytes.data(); }
    // Looks only past the end of the payload; there is no guard in front of it.
    bool GuardIntact() const
    {
        for (size_t i = size; i < bytes.size(); ++i)
        {
            if (bytes[i] != kGuard)
                return false;
        }
        return true;
    }
    // Sizes are compared first so that memcmp stays inside both buffers. The guard bytes are left
    // out, which is why callers check GuardIntact separately.
    bool SameContent(const GuardedOutput& other) const { return size == other.size && std::memcmp(bytes.data(), other.bytes.data(), size) == 0; }
};

Vector3f ReadVector3(const uint8_t* p)
{
    Vector3f v;
    // Records are byte-addressed, so the vector is filled by memcpy; this relies on Vector3f
    // starting with its three packed floats.
    std::memcpy(&v, p, 12);
    return v;
}

Vector4f ReadVector4(const uint8_t* p)
{
    Vector4f v;
    std::memcpy(&v, p, 16);
    return v;
}

void WriteFloats(uint8_t* p, std::initializer_list<float> values)
{
    // Writes the values back to back without a bounds check, so the destination needs 4 bytes for
    // each value.
    for (float f : values)
    {
        std::memcpy(p, &f, 4);
        p += 4;
    }
}
}

// ---- Matrix kernels ---------------------------------------------------------

TEST(Core_TransformKernels, MatrixKernelsMatchScalarReferenceExactly)
{
    std::mt19937 rng(1);
    for (int i = 0; i < 20; ++i)
    {
        const Matrix4x4f a = RandomKernelMatrix(rng), b = RandomKernelMatrix(rng), base = RandomKernelMatrix(rng);
        Matrix4x4f simd, scalar;

        MultiplyMatrices4x4(&a, &b, &simd);
        MultiplyMatrices4x4_Scalar(&a, &b, &scalar);
        // A byte comparison allows no rounding tolerance and even tells +0 from -0. ASSERT stops
        // at the first differing matrix instead of repeating the failure for the remaining rounds.
        ASSERT_EQ(0, std::memcmp(&simd, &scalar, 64));

        TransposeMatrix4x4(&a, &simd);
        TransposeMatrix4x4_Scalar(&a, &scalar);
        ASSERT_EQ(0, std::memcmp(&simd, &scalar, 64));
        // Checks the transpose by element access as well, which would catch a mistake shared by
        // both kernels.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(a.Get(r, c), simd.Get(c, r));

        CopyMatrix4x4(&a, &simd);
        ASSERT_EQ(0, std::memcmp(&a, &simd, 64));

        // Each input takes a different place in the two arrays, so the three products differ and a
        // kernel that mixes up elements is caught.
        Matrix4x4f as[3] = {a, b, base}, bs[3] = {b, base, a}, outSimd[3], outScalar[3];
        MultiplyMatrixArray4x4(as, bs, outSimd, 3);
        MultiplyMatrixArray4x4_Scalar(as, bs, outScalar, 3);
        ASSERT_EQ(0, std::memcmp(outSimd, outScalar, sizeof(outSimd)));

        MultiplyMatrixArrayWithBase4x4(&base, as, bs, outSimd, 3);
        MultiplyMatrixArrayWithBase4x4_Scalar(&base, as, bs, outScalar, 3);
        ASSERT_EQ(0, std::memcmp(outSimd, outScalar, sizeof(outSimd)));
        // Rebuilds the middle element as (base * a) * b from single products. Index 1 also shows
        // that a and b advance while base stays put. The second call reads and writes the same
        // matrix, which the scalar multiply allows.
        Matrix4x4f expected;
        MultiplyMatrices4x4_Scalar(&base, &as[1], &expected);
        MultiplyMatrices4x4_Scalar(&expected, &bs[1], &expected);
        EXPECT_EQ(0, std::memcmp(&expected, &outSimd[1], 64));
    }
}

TEST(Core_TransformKernels, MatrixKernelsAllowAliasing)
{
    std::mt19937 rng(2);
    const Matrix4x4f a = RandomKernelMatrix(rng), b = RandomKernelMatrix(rng);
    Matrix4x4f expected;
    // Computed into a separate matrix first, to give the in-place calls below a result to be
    // measured against.
    MultiplyMatrices4x4_Scalar(&a, &b, &expected);

    // The output replaces the left operand here and the right operand below. The two cases fail
    // differently: a kernel that writes columns early would spoil different inputs in each.
    Matrix4x4f left = a;
    MultiplyMatrices4x4(&left, &b, &left);
    EXPECT_EQ(0, std::memcmp(&expected, &left, 64));
    Matrix4x4f right = b;
    MultiplyMatrices4x4(&a, &right, &right);
    EXPECT_EQ(0, std::memcmp(&expected, &right, 64));

    Matrix4x4f transposed = a;
    TransposeMatrix4x4(&transposed, &transposed);
    // Undoing the in-place transpose with the matrix class must bring back every bit of a.
    transposed.Transpose();
    EXPECT_EQ(0, std::memcmp(&a, &transposed, 64));
}

TEST(Core_TransformKernels, MatrixArrayWithIdentityBaseEqualsPlainArray)
{
    std::mt19937 rng(3);
    Matrix4x4f a[4], b[4], withBase[4], plain[4];
    for (int i = 0; i < 4; ++i)
    {
        a[i] = RandomKernelMatrix(rng);
        b[i] = RandomKernelMatrix(rng);
    }
    // Multiplying by identity only adds zero products to each element, so identity * a keeps the
    // bits of a and the exact comparison is valid.
    MultiplyMatrixArrayWithBase4x4(&Matrix4x4f::identity, a, b, withBase, 4);
    MultiplyMatrixArray4x4(a, b, plain, 4);
    EXPECT_EQ(0, std::memcmp(withBase, plain, sizeof(plain)));
}

// ---- Vertex stream kernels --------------------------------------------------

namespace
{
// A vertex stream: positions and normals at the start of each vertex, the
// copied attribute further in, tangents in a second stream of the same stride.
struct StreamInput
{
    // Within the 56 bytes, the position takes 0 to 11, the normal 12 to 23, and the copied
    // attribute starts at 28. The largest copy of 20 bytes ends at 48, still inside the vertex.
    static constexpr int kStride = 56;
    static constexpr int kCopyOffset = 28;
    std::vector<uint8_t> vertices;
    std::vector<uint8_t> tangents;
    int count;

    StreamInput(std::mt19937& rng, int inCount)
        : vertices(RandomBytes(rng, size_t(kStride) * inCount)), tangents(RandomBytes(rng, size_t(kStride) * inCount)), count(inCount) {}

    const uint8_t* Begin() const { return vertices.data(); }
    // The buffer holds exactly count strides, so the end pointer falls on a vertex boundary and
    // the kernel loop runs count times.
    const uint8_t* End() const { return vertices.data() + vertices.size(); }
    const uint8_t* Copy() const { return vertices.data() + kCopyOffset; }
    const uint8_t* Tangents() const { return tangents.data(); }
};

void RunStreamKernel(TransformVerticesStridedFunction kernel, const StreamInput& in, const Matrix4x4f& m, GuardedOutput& out)
{
    // Vertices, copied attribute and tangents share one stride, as the kernel signature takes just
    // one.
    kernel(in.Begin(), in.End(), in.Copy(), m, out.data(), StreamInput::kStride, in.Tangents());
}
}

TEST(Core_TransformKernels, StreamKernelTableMatchesReferenceWithoutOverrun)
{
    std::mt19937 rng(4);
    const Matrix4x4f m = SomeTransform();
    // With a single vertex, any store wider than the record lands in the guard bytes; with more, a
    // spill from an earlier record could be hidden by the next one.
    const int counts[] = {1, 2, 7};
    for (int kind = 0; kind < kTransformVerticesKindCount; ++kind)
    {
        for (int copyBytes = 0; copyBytes <= kTransformVerticesMaxCopyBytes; copyBytes += 4)
        {
            const int index = GetTransformVerticesKernelIndex(kind, copyBytes);
            // Asserted before use because the index selects from both tables. Kind 2 with 12
            // copied bytes must give 2 * 6 + 3 = 15.
            ASSERT_EQ(kind * 6 + copyBytes / 4, index);
            const int outStride = GetTransformVerticesOutputStride(kind, copyBytes);
            for (int count : counts)
            {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " K " << copyBytes << " vertices " << count);
                // Fresh random data for each combination, shared by both kernels so their outputs
                // are comparable.
                const StreamInput in(rng, count);
                GuardedOutput simd(size_t(outStride) * count), scalar(size_t(outStride) * count);
                RunStreamKernel(kTransformVerticesStridedKernels[index], in, m, simd);
                RunStreamKernel(kTransformVerticesStridedKernels_Scalar[index], in, m, scalar);
                EXPECT_TRUE(simd.GuardIntact());
                EXPECT_TRUE(scalar.GuardIntact());
                EXPECT_TRUE(simd.SameContent(scalar));

                // Independent check of the record layout.
                for (int v = 0; v < count; ++v)
                {
                    // Only the first kernel's output is decoded, since the comparison above
                    // already requires the scalar bytes to be equal.
                    const uint8_t* src = in.Begin() + v * StreamInput::kStride;
                    const uint8_t* rec = simd.data() + v * outStride;
                    EXPECT_EQ(m.MultiplyPoint3(ReadVector3(src)), ReadVector3(rec));
                    // Walks through the record as the fields are checked. For kind 2 with 8 copied
                    // bytes, the normal is at 12, the copy at 24, the tangent at 32, and the walk
                    // ends at 48.
                    int offset = 12;
                    if (kind >= 1)
                    {
                        EXPECT_EQ(m.MultiplyVector3(ReadVector3(src + 12)), ReadVector3(rec + offset));
                        offset += 12;
                    }
                    EXPECT_EQ(0, std::memcmp(in.Copy() + v * StreamInput::kStride, rec + offset, copyBytes));
                    offset += copyBytes;
                    if (kind == 2)
                    {
                        const Vector4f tangentIn = ReadVector4(in.Tangents() + v * StreamInput::kStride);
                        const Vector4f tangentOut = ReadVector4(rec + offset);
                        EXPECT_EQ(m.MultiplyVector3(tangentIn.xyz()), tangentOut.xyz());
                        EXPECT_EQ(tangentIn.w, tangentOut.w);
                        offset += 16;
                    }
                    // Ties the walked layout to the stride function: a field missing from either
                    // one would make them disagree.
                    EXPECT_EQ(outStride, offset);
                }
            }
        }
    }
}

TEST(Core_TransformKernels, StreamKernelWithIdentityReproducesInput)
{
    std::mt19937 rng(5);
    const StreamInput in(rng, 5);
    const int index = GetTransformVerticesKernelIndex(kTransformVerticesPositionsNormalsTangents, 8);
    const int outStride = GetTransformVerticesOutputStride(kTransformVerticesPositionsNormalsTangents, 8);
    // 12 position + 12 normal + 8 copied + 16 tangent bytes. The literal offsets 24 and 32 below
    // depend on this layout.
    ASSERT_EQ(48, outStride);
    GuardedOutput out(size_t(outStride) * in.count);
    // With identity, each output is the input times 1 plus zeros, which leaves the bits unchanged,
    // so the floats can be compared as bytes.
    RunStreamKernel(kTransformVerticesStridedKernels[index], in, Matrix4x4f::identity, out);
    for (int v = 0; v < in.count; ++v)
    {
        const uint8_t* src = in.Begin() + v * StreamInput::kStride;
        const uint8_t* rec = out.data() + v * outStride;
        EXPECT_EQ(0, std::memcmp(src, rec, 24));                                          // position, normal
        EXPECT_EQ(0, std::memcmp(in.Copy() + v * StreamInput::kStride, rec + 24, 8));     // copied bytes
        EXPECT_EQ(0, std::memcmp(in.Tangents() + v * StreamInput::kStride, rec + 32, 16)); // tangent
    }
}

TEST(Core_TransformKernels, NormalsKernelWithTwentyCopiedBytesWritesFortyFourByteRecords)
{
    std::mt19937 rng(6);
    const StreamInput in(rng, 3);
    // 12 + 12 + 20. The size is not a multiple of 16, so a kernel working in 16-byte stores has to
    // finish each record with a narrower or overlapping one.
    EXPECT_EQ(44, GetTransformVerticesOutputStride(kTransformVerticesPositionsNormals, 20));
    GuardedOutput out(44 * 3);
    // Kind 1 with 20 copied bytes is table entry 1 * 6 + 5 = 11.
    RunStreamKernel(kTransformVerticesStridedKernels[GetTransformVerticesKernelIndex(1, 20)], in, SomeTransform(), out);
    EXPECT_TRUE(out.GuardIntact());
    // The copied block fills bytes 24 to 43, right up to the end of the record, so it would also
    // show damage from the start of the next record being written too early.
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(0, std::memcmp(in.Copy() + v * StreamInput::kStride, out.data() + v * 44 + 24, 20));
}

// ---- Sprite kernels ---------------------------------------------------------

TEST(Core_TransformKernels, SpriteKernelsMatchReferenceAndWriteConstantNormal)
{
    std::mt19937 rng(7);
    const Matrix4x4f m = SomeTransform();
    // The four bytes all differ, so a reordered or repeated byte cannot pass as correct.
    const uint32_t colour = 0x80FF4020u;
    struct Case
    {
        TransformSpriteVerticesFunction simd;
        TransformSpriteVerticesFunction scalar;
        int outStride;
    };
    // Position, colour and UV take 12 + 4 + 8 = 24 bytes; a normal adds 12 for 36, and a tangent
    // another 16 for 52.
    const Case cases[] = {
        {TransformSpriteVertices, TransformSpriteVertices_Scalar, 24},
        {TransformSpriteVerticesNormal, TransformSpriteVerticesNormal_Scalar, 36},
        {TransformSpriteVerticesNormalTangent, TransformSpriteVerticesNormalTangent_Scalar, 52},
    };
    for (const Case& test : cases)
    {
        // The sprite kernels need at least one vertex, so no empty range is tried.
        for (int count : {1, 4})
        {
            SCOPED_TRACE(testing::Message() << "stride " << test.outStride << " vertices " << count);
            const std::vector<uint8_t> src = RandomBytes(rng, size_t(20) * count);
            GuardedOutput simd(size_t(test.outStride) * count), scalar(size_t(test.outStride) * count);
            test.simd(src.data(), src.data() + src.size(), m, simd.data(), colour);
            test.scalar(src.data(), src.data() + src.size(), m, scalar.data(), colour);
            EXPECT_TRUE(simd.GuardIntact());
            EXPECT_TRUE(scalar.GuardIntact());
            EXPECT_TRUE(simd.SameContent(scalar));

            for (int v = 0; v < count; ++v)
            {
                const uint8_t* in = src.data() + v * 20;
                const uint8_t* rec = simd.data() + v * test.outStride;
                EXPECT_EQ(m.MultiplyPoint3(ReadVector3(in)), ReadVector3(rec));
                int offset = 12;
                // The output stride doubles as the channel selector: 36 and above has a normal, 52
                // also a tangent.
                if (test.outStride >= 36)
                {
                    EXPECT_EQ(-m.GetAxisZ(), ReadVector3(rec + offset));
                    offset += 12;
                }
                uint32_t writtenColour;
                std::memcpy(&writtenColour, rec + offset, 4);
                EXPECT_EQ(colour, writtenColour);
                // The UV sits after the position at byte 12 of the source and directly after the 4
                // colour bytes in the record.
                EXPECT_EQ(0, std::memcmp(in + 12, rec + offset + 4, 8));
                offset += 12;
                if (test.outStride == 52)
                {
                    // The tangent is the matrix's x axis at its full length, with w fixed at -1.
                    EXPECT_EQ(Vector4f(m.GetAxisX(), -1.0f), ReadVector4(rec + offset));
                }
            }
        }
    }
}

// ---- Skinning kernels -------------------------------------------------------

namespace
{
template<class Influence>
using SkinFunction = void (*)(const Matrix4x4f*, const uint8_t*, const uint8_t*, const Influence*, uint8_t*);

template<class Influence>
struct SkinCase
{
    SkinFunction<Influence> simd;
    SkinFunction<Influence> scalar;
    int vertexSize;
};

// Taking the cases as a reference to an array of three lets the compiler deduce Influence and
// rejects any other number of cases.
template<class Influence>
void CheckSkinKernels(const SkinCase<Influence> (&cases)[3], const std::vector<Influence>& influences, const Matrix4x4f* bones, std::mt19937& rng)
{
    const int count = static_cast<int>(influences.size());
    for (const SkinCase<Influence>& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "vertex size " << test.vertexSize);
        const std::vector<uint8_t> src = RandomBytes(rng, size_t(test.vertexSize) * count);
        // Skinning keeps the vertex layout, so the output is as large as the input.
        GuardedOutput simd(src.size()), scalar(src.size());
        test.simd(bones, src.data(), src.data() + src.size(), influences.data(), simd.data());
        test.scalar(bones, src.data(), src.data() + src.size(), influences.data(), scalar.data());
        EXPECT_TRUE(simd.GuardIntact());
        EXPECT_TRUE(scalar.GuardIntact());
        EXPECT_TRUE(simd.SameContent(scalar));
    }
}
}

TEST(Core_TransformKernels, SkinKernelsMatchReferenceWithoutOverrun)
{
    std::mt19937 rng(8);
    Matrix4x4f bones[5];
    for (Matrix4x4f& bone : bones)
        bone = RandomKernelMatrix(rng);
    // Both bounds are inclusive, so 0 to 4 matches the five bones exactly.
    std::uniform_int_distribution<int> boneIndex(0, 4);
    // Weights are drawn independently and rarely add up to 1. That does not matter here, as only
    // agreement between the two kernels is tested.
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);

    for (int count : {1, 2, 9})
    {
        std::vector<uint32_t> one(count);
        std::vector<BoneInfluence2> two(count);
        std::vector<BoneInfluence> four(count);
        for (int v = 0; v < count; ++v)
        {
            one[v] = static_cast<uint32_t>(boneIndex(rng));
            for (int i = 0; i < 2; ++i)
            {
                two[v].weight[i] = weight(rng);
                two[v].boneIndex[i] = boneIndex(rng);
            }
            for (int i = 0; i < 4; ++i)
            {
                four[v].weight[i] = weight(rng);
                four[v].boneIndex[i] = boneIndex(rng);
            }
        }
        // Vertex sizes are 12 for a position, 24 with a normal and 40 with a tangent of four
        // floats.
        const SkinCase<uint32_t> oneCases[3] = {{SkinVertices1Bone_P, SkinVertices1Bone_P_Scalar, 12},
                                                {SkinVertices1Bone_PN, SkinVertices1Bone_PN_Scalar, 24},
                                                {SkinVertices1Bone_PNT, SkinVertices1Bone_PNT_Scalar, 40}};
        const SkinCase<BoneInfluence2> twoCases[3] = {{SkinVertices2Bones_P, SkinVertices2Bones_P_Scalar, 12},
                                                      {SkinVertices2Bones_PN, SkinVertices2Bones_PN_Scalar, 24},
                                                      {SkinVertices2Bones_PNT, SkinVertices2Bones_PNT_Scalar, 40}};
        const SkinCase<BoneInfluence> fourCases[3] = {{SkinVertices4Bones_P, SkinVertices4Bones_P_Scalar, 12},
                                                      {SkinVertices4Bones_PN, SkinVertices4Bones_PN_Scalar, 24},
                                                      {SkinVertices4Bones_PNT, SkinVertices4Bones_PNT_Scalar, 40}};
        CheckSkinKernels(oneCases, one, bones, rng);
        CheckSkinKernels(twoCases, two, bones, rng);
        CheckSkinKernels(fourCases, four, bones, rng);
    }
}

TEST(Core_TransformKernels, SkinningBlendsBoneMatrices)
{
    Matrix4x4f bones[3];
    bones[0] = SomeTransform();
    bones[1] = bones[0];
    // Same rotation and scale as the first bone, moved by (4, -2, 6), so blending the two changes
    // nothing but the translation.
    bones[1].SetPosition(bones[0].GetPosition() + Vector3f(4.0f, -2.0f, 6.0f));
    bones[2].SetScale(Vector3f(2.0f, 2.0f, 2.0f));

    uint8_t src[40];
    // Position (1, 2, 3), normal (0, 1, 0), then tangent (1, 0, 0) with w = -1: ten floats filling
    // the 40 bytes.
    WriteFloats(src, {1.0f, 2.0f, 3.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f});

    // Weights (1, 0) give the one-bone result of the first bone.
    const uint32_t firstBone = 0;
    // Weights come first, then bone indices. The second bone has weight 0 but is still read, so
    // its index must be valid too.
    const BoneInfluence2 fullFirst = {{1.0f, 0.0f}, {0, 2}};
    uint8_t oneBone[40], twoBones[40];
    SkinVertices1Bone_PNT(bones, src, src + 40, &firstBone, oneBone);
    SkinVertices2Bones_PNT(bones, src, src + 40, &fullFirst, twoBones);
    EXPECT_EQ(0, std::memcmp(oneBone, twoBones, 40));
    EXPECT_EQ(bones[0].MultiplyPoint3(Vector3f(1, 2, 3)), ReadVector3(oneBone));
    EXPECT_EQ(-1.0f, ReadVector4(oneBone + 24).w);

    // Half of a bone and half of its translated copy: the midpoint translation.
    const BoneInfluence2 halves = {{0.5f, 0.5f}, {0, 1}};
    uint8_t blended[12];
    SkinVertices2Bones_P(bones, src, src + 12, &halves, blended);
    // Half of the offset (4, -2, 6) is (2, -1, 3). A tolerance is needed because blending and
    // adding the offset afterwards round differently.
    EXPECT_TRUE(CompareApproximately(bones[0].MultiplyPoint3(Vector3f(1, 2, 3)) + Vector3f(2.0f, -1.0f, 3.0f), ReadVector3(blended), 1e-5f));

    // Four bones with one full weight equal that bone alone.
    const BoneInfluence onlyThird = {{0.0f, 0.0f, 1.0f, 0.0f}, {0, 1, 2, 0}};
    uint8_t four[24];
    SkinVertices4Bones_PN(bones, src, src + 24, &onlyThird, four);
    EXPECT_EQ(Vector3f(2, 4, 6), ReadVector3(four));
    EXPECT_EQ(Vector3f(0, 2, 0), ReadVector3(four + 12));
}
