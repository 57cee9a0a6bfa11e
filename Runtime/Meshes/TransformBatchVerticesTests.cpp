// The batch vertex transform: the kernel choice, every fast and general
// kernel against a plain per-vertex reference over random vertices (bit for
// bit), and the default values of missing channels.

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/TransformBatchVertices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// A source layout: position at 0, then optionally a normal at 12, the
// copied words, optionally a tangent; stride = the sum plus padding.
struct BatchTestLayout
{
    bool normal;
    bool tangent;
    int copyWords;
    // Bytes at the end of each vertex that no channel uses; they make the stride larger than the
    // sum of the channels.
    int padding;
    uint32_t flags;

    // With a normal, a tangent, 3 words and 4 bytes of padding the offsets are: normal 12, copied
    // words 24, tangent 24 + 12 = 36, stride 36 + 16 + 4 = 56. A missing normal moves the later
    // channels down by 12; a missing channel reports -1, the routine's sign for absent.
    int NormalOffset() const { return normal ? 12 : -1; }
    int CopyOffset() const { return normal ? 24 : 12; }
    int TangentOffset() const { return tangent ? CopyOffset() + copyWords * 4 : -1; }
    uint32_t Stride() const { return (uint32_t)(CopyOffset() + copyWords * 4 + (tangent ? 16 : 0) + padding); }
};

// The routine's contract written out per vertex, in the destination order.
std::vector<uint8_t> ReferenceBatchTransform(const Matrix4x4f& matrix, const std::vector<uint8_t>& source,
                                             uint32_t count, const BatchTestLayout& layout, int copyStride)
{
    // Both matrices are read by columns: row r of column c is m[4 * c + r] here and n[3 * c + r]
    // in the normal matrix, and the translation is m[12] to m[14].
    const float* m = matrix.m_Data;
    Matrix3x3f normalMatrix(matrix);
    // The normal matrix is a separate copy, so inverting it leaves the positions and tangents on
    // the plain world matrix.
    if ((layout.flags & kTransformBatchInverseTransposeNormals) != 0)
        normalMatrix.InvertTranspose();
    const float* n = normalMatrix.GetPtr();
    std::vector<uint8_t> out;
    auto put = [&out](const void* data, size_t size) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        out.insert(out.end(), bytes, bytes + size);
    };
    for (uint32_t v = 0; v < count; ++v)
    {
        const uint8_t* vertex = source.data() + (size_t)v * layout.Stride();
        float p[3];
        std::memcpy(p, vertex, 12);
        float position[3];
        // The order of the additions is part of the expected result: x, y and z terms, then the
        // translation. Float addition is not associative, so another grouping could differ in the
        // last bit and fail the byte comparison.
        for (int r = 0; r < 3; ++r)
            position[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
        put(position, 12);
        // The default goes through the same product as a real normal, so a missing normal comes
        // out as the third column of the normal matrix.
        float normalIn[3] = {0.0f, 0.0f, 1.0f};
        if (layout.normal)
            std::memcpy(normalIn, vertex + 12, 12);
        // One normal is written even when the mesh has one and the flag is set too; the mesh's own
        // normal then wins. The tangent below follows the same rule.
        if (layout.normal || (layout.flags & kTransformBatchDefaultNormal) != 0)
        {
            float normal[3];
            for (int r = 0; r < 3; ++r)
                normal[r] = n[r] * normalIn[0] + n[3 + r] * normalIn[1] + n[6 + r] * normalIn[2];
            put(normal, 12);
        }
        // Colour and uv defaults depend on their flags alone. The copied words are not looked at,
        // so a layout with both gets the defaults first and the copied words after them.
        if ((layout.flags & kTransformBatchDefaultColor) != 0)
        {
            const uint32_t white = 0xFFFFFFFF;
            put(&white, 4);
        }
        if ((layout.flags & kTransformBatchDefaultUV) != 0)
        {
            const float uv[2] = {0.0f, 0.0f};
            put(uv, 8);
        }
        // The copied words advance by their own stride, which may differ from that of the vertex.
        // With zero words nothing is added.
        put(source.data() + layout.CopyOffset() + (size_t)v * copyStride, layout.copyWords * 4);
        if (layout.tangent)
        {
            float t[4];
            std::memcpy(t, vertex + layout.TangentOffset(), 16);
            float tangent[4];
            // A tangent is a direction, so the translation column is left out, and w passes
            // through unchanged.
            for (int r = 0; r < 3; ++r)
                tangent[r] = m[r] * t[0] + m[4 + r] * t[1] + m[8 + r] * t[2];
            tangent[3] = t[3];
            put(tangent, 16);
        }
        else if ((layout.flags & kTransformBatchDefaultTangent) != 0)
        {
            const float tangent[4] = {m[0], m[1], m[2], 1.0f};
            put(tangent, 16);
        }
    }
    return out;
}

Matrix4x4f RandomBatchMatrix(std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    Matrix4x4f m;
    for (float& element : m.m_Data)
        element = value(random);
    // Makes the matrix affine: elements 3, 7, 11 and 15 form the bottom row (0, 0, 0, 1). The
    // reference computes no w and would not stand for a projective matrix.
    m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
    m.m_Data[15] = 1.0f;
    return m;
}

std::vector<uint8_t> RandomBatchVertices(std::mt19937& random, size_t bytes)
{
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    // Leaves 16 filled bytes behind the requested size, so a read that runs up to 16 bytes past
    // the last vertex still stays inside the buffer.
    std::vector<uint8_t> data(bytes + 16);
    for (size_t i = 0; i + 4 <= data.size(); i += 4)
    {
        const float f = value(random);
        std::memcpy(&data[i], &f, 4);
    }
    return data;
}

// Runs the routine on `count` random vertices of the layout (copy stream =
// the vertex stream unless copyStride says otherwise) and compares with the
// reference; the routine must also return the cursor after what it wrote.
void ExpectBatchTransformMatchesReference(const BatchTestLayout& layout, std::mt19937& random, int copyStride = 0)
{
    // 37 is odd, so a kernel that takes vertices in groups of two, four or eight is left with a
    // remainder to handle.
    const uint32_t count = 37;
    const uint32_t stride = layout.Stride();
    if (copyStride == 0)
        copyStride = (int)stride;
    // Both streams live in this one buffer, so the larger stride sets its size. With a vertex
    // stride of 32 and a copy stride of 40 it holds 37 * 40 bytes plus the spare ones, and the
    // last copied words end at 24 + 36 * 40 + 8 = 1472.
    const std::vector<uint8_t> source = RandomBatchVertices(random, (size_t)count * std::max<uint32_t>(stride, copyStride));
    const Matrix4x4f matrix = RandomBatchMatrix(random);
    const std::vector<uint8_t> expected = ReferenceBatchTransform(matrix, source, count, layout, copyStride);
    // The 64 bytes after the expected output hold a marker, which the loop at the end checks for
    // stray writes.
    std::vector<uint8_t> written(expected.size() + 64, 0xCD);
    const uint8_t* copySource = layout.copyWords != 0 ? source.data() + layout.CopyOffset() : nullptr;
    uint8_t* end = TransformBatchVertices(written.data(), matrix, count, source.data(), layout.NormalOffset(),
                                          layout.TangentOffset(), stride, copySource,
                                          MakeTransformBatchCopyDesc(layout.copyWords * 4, copyStride), layout.flags);
    // The size has to match first; a failure here leaves the helper before the contents are
    // compared.
    ASSERT_EQ(end - written.data(), (ptrdiff_t)expected.size());
    EXPECT_EQ(std::memcmp(written.data(), expected.data(), expected.size()), 0);
    // The scalar kernels of the fast path agree as well.
    std::vector<uint8_t> scalar(expected.size(), 0);
    // For a layout that no fast kernel fits, this call takes the general path, so the comparison
    // holds for every layout passed in.
    TransformBatchVerticesScalar(scalar.data(), matrix, count, source.data(), layout.NormalOffset(),
                                 layout.TangentOffset(), stride, copySource,
                                 MakeTransformBatchCopyDesc(layout.copyWords * 4, copyStride), layout.flags);
    EXPECT_EQ(std::memcmp(scalar.data(), expected.data(), expected.size()), 0);
    for (size_t i = expected.size(); i < written.size(); ++i)
        ASSERT_EQ(written[i], 0xCD) << "written past the end";
}
}  // namespace

TEST(Meshes_TransformBatchVertices, KernelChoice)
{
    // Its address only serves as a copy source that is not null.
    const uint8_t copy = 0;
    struct Case
    {
        const char* name;
        int normalOffset;
        int tangentOffset;
        uint32_t stride;
        const void* copySource;
        uint32_t copyBytes;
        uint32_t copyStride;
        uint32_t flags;
        TransformBatchKernelChoice expected;
    };
    // Each refused case breaks a condition of the fast path. 24 copied bytes are 6 words, one more
    // than the longest fast copy of 5; the copy stream of stride 8 does not follow the vertex
    // stride of 24; a normal at 16 leaves a gap after the 12 bytes of position. In the accepted
    // tangent case the channels touch: 12 + 12 + 12 = 36 is the tangent's offset and 36 + 16 = 52
    // the stride.
    const Case cases[] = {
        {"position, normal, colour, uv", 12, -1, 36, &copy, 12, 36, 0, {true, 1, 3}},
        {"position only", -1, -1, 12, nullptr, 0, 0, 0, {true, 0, 0}},
        {"position and five words", -1, -1, 32, &copy, 20, 32, 0, {true, 0, 5}},
        {"normal and tangent", 12, 36, 52, &copy, 12, 52, 0, {true, 2, 3}},
        {"24 copied bytes", 12, -1, 48, &copy, 24, 48, 0, {false, 0, 0}},
        {"copy stream of another stride", 12, -1, 24, &copy, 8, 8, 0, {false, 0, 0}},
        {"tangent without normal", -1, 12, 28, nullptr, 0, 0, 0, {false, 0, 0}},
        {"tangent with a default flag", 12, 24, 40, nullptr, 0, 0, kTransformBatchDefaultColor, {false, 0, 0}},
        {"default normal", -1, -1, 12, nullptr, 0, 0, kTransformBatchDefaultNormal, {false, 0, 0}},
        {"inverse transpose", 12, -1, 24, nullptr, 0, 0, kTransformBatchInverseTransposeNormals, {false, 0, 0}},
        {"normal not after the position", 16, -1, 28, nullptr, 0, 0, 0, {false, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const TransformBatchKernelChoice choice = ChooseTransformBatchKernel(
            c.normalOffset, c.tangentOffset, c.stride, c.copySource, MakeTransformBatchCopyDesc(c.copyBytes, c.copyStride),
            c.flags);
        EXPECT_EQ(choice.fast, c.expected.fast) << c.name;
        // Kind and word count are compared for fast choices only; the zeros in the refused rows
        // are fillers.
        if (c.expected.fast)
        {
            EXPECT_EQ(choice.kind, c.expected.kind) << c.name;
            EXPECT_EQ(choice.copyWords, c.expected.copyWords) << c.name;
        }
    }
}

TEST(Meshes_TransformBatchVertices, EveryFastKernelMatchesTheReferenceBitForBit)
{
    std::mt19937 random(224);
    for (int kind = 0; kind < 3; ++kind)
    {
        for (int words = 0; words <= 5; ++words)
        {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " words " << words);
            // The 4 bytes of padding make the stride larger than the data, so a kernel that
            // stepped by the channel sizes would fail. Kind 2 with 5 words gives 24 + 20 + 16 + 4
            // = 64.
            const BatchTestLayout layout = {kind >= 1, kind == 2, words, 4, 0};
            // Without this check a layout refused by the fast path would still match the reference
            // through the general kernels, and the test would pass without running what it is
            // named after. The layout's address is just a copy source that is not null.
            ASSERT_TRUE(ChooseTransformBatchKernel(layout.NormalOffset(), layout.TangentOffset(), layout.Stride(),
                                                   words != 0 ? &layout : nullptr,
                                                   MakeTransformBatchCopyDesc(words * 4, layout.Stride()), 0)
                            .fast);
            ExpectBatchTransformMatchesReference(layout, random);
        }
    }
}

TEST(Meshes_TransformBatchVertices, EveryGeneralKernelMatchesTheReferenceBitForBit)
{
    std::mt19937 random(12224);
    // All eight kernels (normal, tangent, defaults), under every flag set,
    // with and without copied words (six words force the general path on
    // their own).
    for (int normal = 0; normal < 2; ++normal)
    {
        for (int tangent = 0; tangent < 2; ++tangent)
        {
            // 0 to 31 covers every combination of the four default flags and the inverse transpose
            // flag. Flags 0 is not always general: a bare position, for one, still fits a fast
            // kernel.
            for (uint32_t flags = 0; flags < 32; ++flags)
            {
                for (int words : {0, 2, 6})
                {
                    SCOPED_TRACE(testing::Message() << "normal " << normal << " tangent " << tangent << " flags "
                                                    << flags << " words " << words);
                    const BatchTestLayout layout = {normal != 0, tangent != 0, words, 0, flags};
                    ExpectBatchTransformMatchesReference(layout, random);
                }
            }
        }
    }
    // A copy stream of its own stride.
    const BatchTestLayout layout = {true, false, 2, 0, 0};
    // The vertex stride is 24 + 8 = 32 and the copy stride 40, so the copied words of vertex v
    // start at 24 + 40 * v and drift away from the vertex they are written with.
    ExpectBatchTransformMatchesReference(layout, random, 40);
}

TEST(Meshes_TransformBatchVertices, MissingChannelsGetTheirDefaults)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    // A translation of 5 along x moves the position from (1, 2, 3) to (6, 2, 3) and must leave the
    // default normal and tangent alone.
    matrix.m_Data[12] = 5.0f;
    const float source[3] = {1.0f, 2.0f, 3.0f};
    float out[16] = {};
    uint8_t* end = TransformBatchVertices(reinterpret_cast<uint8_t*>(out), matrix, 1,
                                          reinterpret_cast<const uint8_t*>(source), -1, -1, 12, nullptr, 0,
                                          kTransformBatchDefaultMask);
    // 12 + 12 + 4 + 8 + 16 = 52 bytes, or 13 floats: position at 0, normal at 3, colour at 6, uv
    // at 7, tangent at 9.
    EXPECT_EQ(end, reinterpret_cast<uint8_t*>(out) + 52);
    const float position[3] = {6.0f, 2.0f, 3.0f};
    EXPECT_EQ(std::memcmp(out, position, 12), 0);
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    EXPECT_EQ(std::memcmp(out + 3, normal, 12), 0);
    // The colour is compared as an integer, because its bits read as a float are a NaN, which
    // equals nothing.
    uint32_t colour;
    std::memcpy(&colour, out + 6, 4);
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    EXPECT_EQ(out[7], 0.0f);
    EXPECT_EQ(out[8], 0.0f);
    const float tangent[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(std::memcmp(out + 9, tangent, 16), 0);
}

TEST(Meshes_TransformBatchVertices, UniformScaleScalesNormalsUnlessTheInverseTransposeIsAsked)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    // The inverse transpose of a scale by 2 is a scale by 0.5, so the normal (0, 1, 0) comes out
    // with y = 2 or y = 0.5. Neither has unit length, which shows that nothing normalises it.
    matrix.m_Data[0] = matrix.m_Data[5] = matrix.m_Data[10] = 2.0f;
    const float source[6] = {1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    struct Case
    {
        uint32_t flags;
        float normalY;
    };
    for (const Case& c : {Case{0, 2.0f}, Case{kTransformBatchInverseTransposeNormals, 0.5f}})
    {
        float out[6] = {};
        TransformBatchVertices(reinterpret_cast<uint8_t*>(out), matrix, 1, reinterpret_cast<const uint8_t*>(source),
                               12, -1, 24, nullptr, 0, c.flags);
        EXPECT_EQ(out[0], 2.0f);
        EXPECT_EQ(out[4], c.normalY) << "no renormalisation";
    }
}
