// Scalar kernels: the reference results of TransformKernels.cpp, computed
// element by element in the SIMD kernels' order of operations (so, without
// contraction into fused multiply-adds, both give identical bits), and the
// implementation on targets without a 4-wide float unit.

#include "Runtime/Core/Math/TransformKernels.h"

#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstring>

namespace
{
// Streams are plain bytes with no promised float alignment, so floats go through memcpy instead of
// a pointer cast. The count is in floats, not bytes.
inline void LoadFloats(const uint8_t* p, float* out, int count) { std::memcpy(out, p, sizeof(float) * count); }
inline void StoreFloats(uint8_t* p, const float* in, int count) { std::memcpy(p, in, sizeof(float) * count); }

// p' = c0 x + c1 y + c2 z + c3, summed left to right.
inline void TransformPoint(const float* m, const float* p, float* out)
{
    // Matrices are stored column by column, so row 1 reads m[1], m[5], m[9] and adds m[13]. out
    // must not overlap p, because out[0] is written before p[0] is read for the next row. The
    // fourth row is never read, so there is no divide by w.
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

// Leaves out the translation column. The result is not renormalised: under a uniform scale of 2,
// the direction (0, 1, 0) comes out as (0, 2, 0).
inline void TransformDirection(const float* m, const float* v, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2];
}

inline void Multiply(const float* a, const float* b, float* out)
{
    // The product is built in a local array because out may be the same matrix as a or b.
    float r[16];
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            // Row of a times column of b. For row 2, column 1, r[6] = a[2] b[4] + a[6] b[5] +
            // a[10] b[6] + a[14] b[7].
            r[row + column * 4] = a[row] * b[column * 4] + a[row + 4] * b[column * 4 + 1] +
                a[row + 8] * b[column * 4 + 2] + a[row + 12] * b[column * 4 + 3];
        }
    }
    std::memcpy(out, r, sizeof(r));
}

// Kind 0 writes positions, 1 adds the normal found 12 bytes into the source vertex, 2 also adds a
// tangent from its own stream. K is the number of bytes copied unchanged between normal and
// tangent. Kind 2 with K = 8 gives records of 12 + 12 + 8 + 16 = 48 bytes.
template<int Kind, int K>
void TransformVerticesStrided_Scalar(const uint8_t* src, const uint8_t* srcEnd, const uint8_t* copySrc,
    const Matrix4x4f& matrix, uint8_t* dst, int srcStride, const uint8_t* tangentSrc)
{
    const float* m = matrix.m_Data;
    // Only src has an end pointer. copySrc and tangentSrc advance by the same stride, so they must
    // cover as many vertices as src does. An empty range writes nothing.
    while (src < srcEnd)
    {
        float in[4], out[3];
        LoadFloats(src, in, 3);
        TransformPoint(m, in, out);
        StoreFloats(dst, out, 3);
        dst += 12;
        if constexpr (Kind >= 1)
        {
            LoadFloats(src + 12, in, 3);
            TransformDirection(m, in, out);
            StoreFloats(dst, out, 3);
            dst += 12;
        }
        if constexpr (K > 0)
        {
            // With K = 0 this block is compiled out and copySrc is never read.
            std::memcpy(dst, copySrc, K);
            dst += K;
            copySrc += srcStride;
        }
        if constexpr (Kind == 2)
        {
            LoadFloats(tangentSrc, in, 4);
            TransformDirection(m, in, out);
            StoreFloats(dst, out, 3);
            // The tangent's w goes through untouched; only xyz is transformed.
            StoreFloats(dst + 12, in + 3, 1);
            dst += 16;
            tangentSrc += srcStride;
        }
        src += srcStride;
    }
}

enum SpriteChannels
{
    kSpriteColorUV = 0,
    kSpriteNormal = 1,
    kSpriteNormalTangent = 2
};

template<int Channels>
void TransformSpriteVerticesT_Scalar(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour)
{
    const float* m = matrix.m_Data;
    // Normal and tangent come from the matrix alone, the negated third column and the first
    // column, so they are computed once and repeated for each vertex. Neither is normalised, so a
    // scaled matrix gives scaled vectors.
    const float normal[3] = {-m[8], -m[9], -m[10]};
    const float tangent[4] = {m[0], m[1], m[2], -1.0f};
    // The body runs before the end test, so the range must hold at least one vertex.
    do
    {
        float in[5], out[3];
        // A source vertex is 20 bytes: three position floats, then two UV floats. The colour is
        // inserted ahead of the UV, giving output records of 24, 36 or 52 bytes.
        LoadFloats(src, in, 5);
        TransformPoint(m, in, out);
        StoreFloats(dst, out, 3);
        dst += 12;
        if constexpr (Channels >= kSpriteNormal)
        {
            StoreFloats(dst, normal, 3);
            dst += 12;
        }
        std::memcpy(dst, &colour, 4);
        dst += 4;
        StoreFloats(dst, in + 3, 2);
        dst += 8;
        if constexpr (Channels == kSpriteNormalTangent)
        {
            StoreFloats(dst, tangent, 4);
            dst += 16;
        }
        src += 20;
    } while (src < srcEnd);
}

// The influence type selects the overload. A bare index means one bone at full weight, so its
// matrix is copied without arithmetic.
inline void BlendBones(const Matrix4x4f* bones, uint32_t index, float* out)
{
    std::memcpy(out, bones[index].m_Data, 64);
}

inline void BlendBones(const Matrix4x4f* bones, const BoneInfluence2& influence, float* out)
{
    const float* m0 = bones[influence.boneIndex[0]].m_Data;
    const float* m1 = bones[influence.boneIndex[1]].m_Data;
    // Weights are used as given. If they do not add up to 1, the whole matrix is scaled,
    // translation included.
    for (int e = 0; e < 16; ++e)
        out[e] = m0[e] * influence.weight[0] + m1[e] * influence.weight[1];
}

inline void BlendBones(const Matrix4x4f* bones, const BoneInfluence& influence, float* out)
{
    const float* m0 = bones[influence.boneIndex[0]].m_Data;
    const float* m1 = bones[influence.boneIndex[1]].m_Data;
    const float* m2 = bones[influence.boneIndex[2]].m_Data;
    const float* m3 = bones[influence.boneIndex[3]].m_Data;
    for (int e = 0; e < 16; ++e)
        out[e] = m0[e] * influence.weight[0] + m1[e] * influence.weight[1] + m2[e] * influence.weight[2] + m3[e] * influence.weight[3];
}

template<int Channels, class Influence>
void SkinVerticesT_Scalar(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const Influence* influences, uint8_t* dst)
{
    while (src < srcEnd)
    {
        float m[16];
        // Influences advance in step with the vertices, one entry for each. Blending the matrices
        // first means every channel of the vertex uses the same blended matrix.
        BlendBones(bones, *influences++, m);

        float in[4], out[3];
        LoadFloats(src, in, 3);
        TransformPoint(m, in, out);
        StoreFloats(dst, out, 3);
        // Source vertices are tightly packed here, at 12, 24 or 40 bytes, so the source range must
        // be a whole number of vertices.
        src += 12;
        dst += 12;
        if constexpr (Channels >= 1)
        {
            LoadFloats(src, in, 3);
            TransformDirection(m, in, out);
            StoreFloats(dst, out, 3);
            src += 12;
            dst += 12;
        }
        if constexpr (Channels == 2)
        {
            LoadFloats(src, in, 4);
            TransformDirection(m, in, out);
            StoreFloats(dst, out, 3);
            StoreFloats(dst + 12, in + 3, 1);
            src += 16;
            dst += 16;
        }
    }
}
}

void CopyMatrix4x4_Scalar(const Matrix4x4f* src, Matrix4x4f* dst)
{
    // memmove keeps the copy defined when src and dst are the same matrix.
    std::memmove(dst->m_Data, src->m_Data, sizeof(float) * 16);
}

void TransposeMatrix4x4_Scalar(const Matrix4x4f* src, Matrix4x4f* dst)
{
    // The local copy allows transposing in place; direct writes would overwrite elements still to
    // be read.
    float r[16];
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            r[column + row * 4] = src->m_Data[row + column * 4];
    }
    std::memcpy(dst->m_Data, r, sizeof(r));
}

void MultiplyMatrices4x4_Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    Multiply(a->m_Data, b->m_Data, out->m_Data);
}

void MultiplyMatrixArray4x4_Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    // out may be the same array as a or b, but not one shifted by an element, since a finished
    // product would then replace a later input.
    for (size_t i = 0; i < count; ++i)
        Multiply(a[i].m_Data, b[i].m_Data, out[i].m_Data);
}

void MultiplyMatrixArrayWithBase4x4_Scalar(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // base * a is formed before multiplying by b. Float products are not associative, so
        // another grouping could change the low bits. base is read again for each element and so
        // must not lie inside out.
        float temp[16];
        Multiply(base->m_Data, a[i].m_Data, temp);
        Multiply(temp, b[i].m_Data, out[i].m_Data);
    }
}

// Ordered by kind, then by copied bytes in steps of 4, so the index is kind * 6 + K / 4. Kind 1
// with 8 bytes is entry 8.
const TransformVerticesStridedFunction kTransformVerticesStridedKernels_Scalar[kTransformVerticesKernelCount] = {
    TransformVerticesStrided_Scalar<0, 0>, TransformVerticesStrided_Scalar<0, 4>, TransformVerticesStrided_Scalar<0, 8>,
    TransformVerticesStrided_Scalar<0, 12>, TransformVerticesStrided_Scalar<0, 16>, TransformVerticesStrided_Scalar<0, 20>,
    TransformVerticesStrided_Scalar<1, 0>, TransformVerticesStrided_Scalar<1, 4>, TransformVerticesStrided_Scalar<1, 8>,
    TransformVerticesStrided_Scalar<1, 12>, TransformVerticesStrided_Scalar<1, 16>, TransformVerticesStrided_Scalar<1, 20>,
    TransformVerticesStrided_Scalar<2, 0>, TransformVerticesStrided_Scalar<2, 4>, TransformVerticesStrided_Scalar<2, 8>,
    TransformVerticesStrided_Scalar<2, 12>, TransformVerticesStrided_Scalar<2, 16>, TransformVerticesStrided_Scalar<2, 20>,
};

void TransformSpriteVertices_Scalar(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour)
{
    TransformSpriteVerticesT_Scalar<kSpriteColorUV>(src, srcEnd, matrix, dst, colour);
}

void TransformSpriteVerticesNormal_Scalar(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour)
{
    TransformSpriteVerticesT_Scalar<kSpriteNormal>(src, srcEnd, matrix, dst, colour);
}

void TransformSpriteVerticesNormalTangent_Scalar(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour)
{
    TransformSpriteVerticesT_Scalar<kSpriteNormalTangent>(src, srcEnd, matrix, dst, colour);
}

// Stamps out one exported function for each pairing of channel count and influence type; the
// influence type in turn picks the BlendBones overload.
#define QUARN_SKIN_SCALAR(Name, Channels, Influence) \
    void Name##_Scalar(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const Influence* influences, uint8_t* dst) \
    { \
        SkinVerticesT_Scalar<Channels>(bones, src, srcEnd, influences, dst); \
    }

QUARN_SKIN_SCALAR(SkinVertices1Bone_P, 0, uint32_t)
QUARN_SKIN_SCALAR(SkinVertices1Bone_PN, 1, uint32_t)
QUARN_SKIN_SCALAR(SkinVertices1Bone_PNT, 2, uint32_t)
QUARN_SKIN_SCALAR(SkinVertices2Bones_P, 0, BoneInfluence2)
QUARN_SKIN_SCALAR(SkinVertices2Bones_PN, 1, BoneInfluence2)
QUARN_SKIN_SCALAR(SkinVertices2Bones_PNT, 2, BoneInfluence2)
QUARN_SKIN_SCALAR(SkinVertices4Bones_P, 0, BoneInfluence)
QUARN_SKIN_SCALAR(SkinVertices4Bones_PN, 1, BoneInfluence)
QUARN_SKIN_SCALAR(SkinVertices4Bones_PNT, 2, BoneInfluence)

#undef QUARN_SKIN_SCALAR
