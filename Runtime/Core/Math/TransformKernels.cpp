/*
 * Implements the public matrix, vertex-stream, sprite and skinning kernels, with SSE2 where the
 * target has it and otherwise by forwarding to the scalar versions. The SSE2 entry points load
 * matrices into four column registers and run templates whose parameters fix the record layout at
 * compile time, so the per-vertex code has no layout branches. Records are written front to back,
 * because a three-float store may spill four bytes that the next write must cover. The stream and
 * skinning loops therefore handle their final vertex separately. Both branches define the same
 * names, and one macro list at the end creates the skinning functions for either.
 */
#include "Runtime/Core/Math/TransformKernels.h"

#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstring>

#if defined(__SSE2__)

#include <emmintrin.h>

namespace
{
// A 4x4 matrix held by columns: c0 takes floats 0 to 3 of m_Data and c3 takes floats 12 to 15,
// which hold the translation in an affine matrix.
struct Columns
{
    __m128 c0, c1, c2, c3;
};

// The unaligned loads mean that matrices need no 16-byte alignment.
inline Columns LoadColumns(const float* m)
{
    return {_mm_loadu_ps(m), _mm_loadu_ps(m + 4), _mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12)};
}

inline void StoreColumns(float* m, const Columns& c)
{
    _mm_storeu_ps(m, c.c0);
    _mm_storeu_ps(m + 4, c.c1);
    _mm_storeu_ps(m + 8, c.c2);
    _mm_storeu_ps(m + 12, c.c3);
}

// Scalar reads through memcpy: vertex data has no alignment guarantee, and a
// 16-byte load of the last vertex could read past the end of its buffer.
inline __m128 Broadcast(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof(f));
    return _mm_set1_ps(f);
}

// Computes c0*x + c1*y + c2*z + c3, which treats the point as having w = 1. There is no
// perspective divide, and lane 3 of the result is a by-product that the three-float stores discard
// or let the next write cover.
inline __m128 TransformPoint(const Columns& m, const uint8_t* p)
{
    __m128 r = _mm_mul_ps(m.c0, Broadcast(p));
    r = _mm_add_ps(r, _mm_mul_ps(m.c1, Broadcast(p + 4)));
    r = _mm_add_ps(r, _mm_mul_ps(m.c2, Broadcast(p + 8)));
    return _mm_add_ps(r, m.c3);
}

// Leaves out c3, so translation does not affect directions. The result is not normalised: scale in
// the matrix changes its length.
inline __m128 TransformDirection(const Columns& m, const uint8_t* v)
{
    __m128 r = _mm_mul_ps(m.c0, Broadcast(v));
    r = _mm_add_ps(r, _mm_mul_ps(m.c1, Broadcast(v + 4)));
    return _mm_add_ps(r, _mm_mul_ps(m.c2, Broadcast(v + 8)));
}

// The xyz of `xyz` with lane 3 taken from lane 0 of `w`.
inline __m128 WithW(__m128 xyz, __m128 w)
{
    // The unpack yields (xyz[2], w[2], xyz[3], w[3]), so the value comes from lane 2 of w. Both
    // callers pass a register with four equal lanes, which makes the lane irrelevant; a new caller
    // must do the same.
    __m128 zw = _mm_unpackhi_ps(xyz, w); // (z, w, ., .)
    return _mm_shuffle_ps(xyz, zw, _MM_SHUFFLE(1, 0, 1, 0));
}

// A transformed tangent: direction part through the matrix, w copied.
inline __m128 TransformTangent(const Columns& m, const uint8_t* t)
{
    return WithW(TransformDirection(m, t), Broadcast(t + 12));
}

// Full 16-byte store: the fourth lane lands on bytes the next field or record
// overwrites.
inline void Store3Overlapping(uint8_t* dst, __m128 v)
{
    // Bytes 12 to 15 are written too, so whatever belongs there must be stored after this call,
    // not before it.
    _mm_storeu_ps(reinterpret_cast<float*>(dst), v);
}

// Writes 12 bytes in two parts: x and y as the low 64 bits, then z, which movehl brings down from
// lane 2 to lane 0. This is for a field that ends the output buffer.
inline void Store3Exact(uint8_t* dst, __m128 v)
{
    _mm_storeu_si64(dst, _mm_castps_si128(v));
    _mm_storeu_si32(dst + 8, _mm_castps_si128(_mm_movehl_ps(v, v)));
}

// Chooses the store for a three-float field at the end of a record. Before the last vertex the
// spill lands in the next record, which is written later; after the last one there is no room for
// it.
template<bool LastVertex>
inline void Store3EndOfRecord(uint8_t* dst, __m128 v)
{
    if constexpr (LastVertex)
        Store3Exact(dst, v);
    else
        Store3Overlapping(dst, v);
}

// The lane is a template parameter because the shuffle instruction needs its selector as a
// compile-time constant.
template<int Lane>
inline __m128 Splat(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}

// Uses all four elements of b, unlike TransformPoint, which assumes w = 1. For b = (0, 0, 0, 1)
// the result is a.c3.
inline __m128 MultiplyColumn(const Columns& a, __m128 b)
{
    __m128 r = _mm_mul_ps(a.c0, Splat<0>(b));
    r = _mm_add_ps(r, _mm_mul_ps(a.c1, Splat<1>(b)));
    r = _mm_add_ps(r, _mm_mul_ps(a.c2, Splat<2>(b)));
    return _mm_add_ps(r, _mm_mul_ps(a.c3, Splat<3>(b)));
}

// Column j of a * b = a's columns weighted by the four elements of b's column j.
inline Columns Multiply(const Columns& a, const Columns& b)
{
    return {MultiplyColumn(a, b.c0), MultiplyColumn(a, b.c1), MultiplyColumn(a, b.c2), MultiplyColumn(a, b.c3)};
}

// ---- Stream kernels ---------------------------------------------------------

template<int Kind, int K, bool LastVertex>
inline void TransformOneVertex(const Columns& m, const uint8_t* src, const uint8_t* copySrc, const uint8_t* tangentSrc, uint8_t* dst)
{
    // These flags mark the layouts whose last field is a three-float store. Every other layout
    // ends either in a K-byte copy or in a 16-byte tangent, both of which write exactly their own
    // size, so the last vertex needs no special store there.
    constexpr bool positionEndsRecord = Kind == 0 && K == 0;
    constexpr bool normalEndsRecord = Kind == 1 && K == 0;

    __m128 p = TransformPoint(m, src);
    if constexpr (positionEndsRecord)
        Store3EndOfRecord<LastVertex>(dst, p);
    else
        Store3Overlapping(dst, p);
    dst += 12;

    if constexpr (Kind >= 1)
    {
        __m128 n = TransformDirection(m, src + 12);
        if constexpr (normalEndsRecord)
            Store3EndOfRecord<LastVertex>(dst, n);
        else
            Store3Overlapping(dst, n);
        dst += 12;
    }
    if constexpr (K > 0)
    {
        // Must follow the position and normal stores, since it overwrites their spilled lane. The
        // smallest non-zero K in the table is 4, just enough to cover those four bytes.
        std::memcpy(dst, copySrc, K);
        dst += K;
    }
    // The tangent fills all 16 bytes of its field, so this store stays within the record. With K =
    // 0 it also covers the normal's spill.
    if constexpr (Kind == 2)
        _mm_storeu_ps(reinterpret_cast<float*>(dst), TransformTangent(m, tangentSrc));
}

// Loads the matrix once, runs the overlapping version for every vertex but the last, then finishes
// with the exact one. The tail call is unconditional, so an empty range would still read and write
// one vertex; callers must pass at least one.
template<int Kind, int K>
void TransformVerticesStrided_SSE(const uint8_t* src, const uint8_t* srcEnd, const uint8_t* copySrc,
    const Matrix4x4f& matrix, uint8_t* dst, int srcStride, const uint8_t* tangentSrc)
{
    // Has to agree with GetTransformVerticesOutputStride, which callers use to size dst. Kind 2
    // with K = 8 gives 12 + 12 + 8 + 16 = 48 bytes.
    constexpr int outStride = 12 + (Kind >= 1 ? 12 : 0) + K + (Kind == 2 ? 16 : 0);
    const Columns m = LoadColumns(matrix.m_Data);
    // For three vertices of stride 64, last is src + 128: the loop handles offsets 0 and 64 and
    // leaves src on the third vertex. This needs a range that is a whole multiple of the stride.
    const uint8_t* last = srcEnd - srcStride;

    while (src < last)
    {
        TransformOneVertex<Kind, K, false>(m, src, copySrc, tangentSrc, dst);
        src += srcStride;
        // Pointers that the layout does not use are left alone, so a null copySrc or tangentSrc is
        // neither advanced nor read.
        if constexpr (K > 0)
            copySrc += srcStride;
        if constexpr (Kind == 2)
            tangentSrc += srcStride;
        dst += outStride;
    }
    TransformOneVertex<Kind, K, true>(m, src, copySrc, tangentSrc, dst);
}

// ---- Sprite kernels ---------------------------------------------------------

// Every field but the last is followed by another one of the same record, and
// each record ends in exact-size fields (uv or tangent), so the sprite kernels
// never need a separate last-vertex path.
template<int Channels>
void TransformSpriteVerticesT_SSE(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour)
{
    const Columns m = LoadColumns(matrix.m_Data);
    // Normal and tangent depend on the matrix alone, so they are built once and repeated for each
    // vertex. Neither is normalised. Subtracting from zero turns a zero element into +0, where a
    // sign flip would give -0.
    const __m128 normal = _mm_sub_ps(_mm_setzero_ps(), m.c2);
    const __m128 tangent = WithW(m.c0, _mm_set1_ps(-1.0f));
    // The test comes after the body, so one vertex is processed even if src equals srcEnd.
    do
    {
        // The spilled lane falls on the normal or, without normals, on the colour; both are
        // written afterwards.
        Store3Overlapping(dst, TransformPoint(m, src));
        dst += 12;
        if constexpr (Channels >= 1)
        {
            Store3Overlapping(dst, normal);
            dst += 12;
        }
        // Colour goes between position and uv, so the uv moves from offset 12 in the source to 4
        // bytes after the colour in the output. Copying the colour's bytes keeps their memory
        // order.
        std::memcpy(dst, &colour, 4);
        std::memcpy(dst + 4, src + 12, 8);
        dst += 12;
        if constexpr (Channels == 2)
        {
            _mm_storeu_ps(reinterpret_cast<float*>(dst), tangent);
            dst += 16;
        }
        src += 20;
    } while (src < srcEnd);
}

// ---- Skinning kernels -------------------------------------------------------

inline Columns BlendBones(const Matrix4x4f* bones, uint32_t index)
{
    // A single bone has no weight, so its matrix is used as it is. Overload resolution on the
    // influence type selects among the BlendBones versions at compile time.
    return LoadColumns(bones[index].m_Data);
}

// Blends whole matrices, then the vertex is transformed once. Weights are used as given: if they
// do not sum to 1, the result is scaled. With weights 0.75 and 0.25 and x translations 4 and 8,
// the blend is 3 + 2 = 5. Both matrices are read even at weight 0, so both indices must be valid.
inline Columns BlendBones(const Matrix4x4f* bones, const BoneInfluence2& influence)
{
    const Columns m0 = LoadColumns(bones[influence.boneIndex[0]].m_Data);
    const Columns m1 = LoadColumns(bones[influence.boneIndex[1]].m_Data);
    const __m128 w0 = _mm_set1_ps(influence.weight[0]);
    const __m128 w1 = _mm_set1_ps(influence.weight[1]);
    return {_mm_add_ps(_mm_mul_ps(m0.c0, w0), _mm_mul_ps(m1.c0, w1)),
            _mm_add_ps(_mm_mul_ps(m0.c1, w0), _mm_mul_ps(m1.c1, w1)),
            _mm_add_ps(_mm_mul_ps(m0.c2, w0), _mm_mul_ps(m1.c2, w1)),
            _mm_add_ps(_mm_mul_ps(m0.c3, w0), _mm_mul_ps(m1.c3, w1))};
}

// Adds in the fixed order ((a + b) + c) + d. Float addition is not associative, so regrouping
// could change the last bits and break agreement with the scalar reference.
inline __m128 Blend4(__m128 a, __m128 b, __m128 c, __m128 d, __m128 wa, __m128 wb, __m128 wc, __m128 wd)
{
    __m128 r = _mm_add_ps(_mm_mul_ps(a, wa), _mm_mul_ps(b, wb));
    r = _mm_add_ps(r, _mm_mul_ps(c, wc));
    return _mm_add_ps(r, _mm_mul_ps(d, wd));
}

// Works like the two-bone version, column by column over four matrices. Unused slots still need a
// valid bone index, because their matrices are loaded whatever the weight.
inline Columns BlendBones(const Matrix4x4f* bones, const BoneInfluence& influence)
{
    const float* m0 = bones[influence.boneIndex[0]].m_Data;
    const float* m1 = bones[influence.boneIndex[1]].m_Data;
    const float* m2 = bones[influence.boneIndex[2]].m_Data;
    const float* m3 = bones[influence.boneIndex[3]].m_Data;
    const __m128 w0 = _mm_set1_ps(influence.weight[0]);
    const __m128 w1 = _mm_set1_ps(influence.weight[1]);
    const __m128 w2 = _mm_set1_ps(influence.weight[2]);
    const __m128 w3 = _mm_set1_ps(influence.weight[3]);
    Columns out;
    __m128* outColumns = &out.c0;
    for (int c = 0; c < 4; ++c)
    {
        outColumns[c] = Blend4(_mm_loadu_ps(m0 + c * 4), _mm_loadu_ps(m1 + c * 4), _mm_loadu_ps(m2 + c * 4),
                               _mm_loadu_ps(m3 + c * 4), w0, w1, w2, w3);
    }
    return out;
}

template<int Channels, bool LastVertex>
inline void SkinOneVertex(const Columns& m, const uint8_t* src, uint8_t* dst)
{
    // The position is stored before the normal is read. If dst were equal to src, the spilled lane
    // would replace the normal's x before its use, so skinning in place does not work for layouts
    // with normals.
    __m128 p = TransformPoint(m, src);
    if constexpr (Channels == 0)
        Store3EndOfRecord<LastVertex>(dst, p);
    else
        Store3Overlapping(dst, p);
    if constexpr (Channels >= 1)
    {
        __m128 n = TransformDirection(m, src + 12);
        if constexpr (Channels == 1)
            Store3EndOfRecord<LastVertex>(dst + 12, n);
        else
            Store3Overlapping(dst + 12, n);
    }
    // Written last, covering the normal's spill with a full 16-byte field, so PNT records end
    // exactly and LastVertex makes no difference to them.
    if constexpr (Channels == 2)
        _mm_storeu_ps(reinterpret_cast<float*>(dst + 24), TransformTangent(m, src + 24));
}

// Same loop shape as the strided kernel, but input and output share one stride. One influence
// record is consumed per vertex, and the final vertex is always processed, so the range must not
// be empty.
template<int Channels, class Influence>
void SkinVerticesT_SSE(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const Influence* influences, uint8_t* dst)
{
    constexpr int stride = Channels == 0 ? 12 : (Channels == 1 ? 24 : 40);
    const uint8_t* last = srcEnd - stride;
    while (src < last)
    {
        SkinOneVertex<Channels, false>(BlendBones(bones, *influences++), src, dst);
        src += stride;
        dst += stride;
    }
    SkinOneVertex<Channels, true>(BlendBones(bones, *influences), src, dst);
}
}

void CopyMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst)
{
    StoreColumns(dst->m_Data, LoadColumns(src->m_Data));
}

void TransposeMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst)
{
    Columns c = LoadColumns(src->m_Data);
    // The macro rewrites its four arguments in place, which is why c is a local copy that is not
    // const.
    _MM_TRANSPOSE4_PS(c.c0, c.c1, c.c2, c.c3);
    StoreColumns(dst->m_Data, c);
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    // Everything is in registers before the first store, so out may alias.
    const Columns ac = LoadColumns(a->m_Data);
    const Columns bc = LoadColumns(b->m_Data);
    StoreColumns(out->m_Data, Multiply(ac, bc));
}

// Each product is stored before the next pair is loaded. Hence out may be the same array as a or
// b, but an array shifted by some elements would feed results into later products.
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices4x4(&a[i], &b[i], &out[i]);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    const Columns baseColumns = LoadColumns(base->m_Data);
    for (size_t i = 0; i < count; ++i)
    {
        // Multiplies by base first and by b second. Grouping the other way is equal in exact
        // arithmetic but can round differently.
        const Columns baseTimesA = Multiply(baseColumns, LoadColumns(a[i].m_Data));
        StoreColumns(out[i].m_Data, Multiply(baseTimesA, LoadColumns(b[i].m_Data)));
    }
}

// The order is the lookup key: kind 2 with 8 copied bytes is 2 * 6 + 8 / 4 = 14, the <2, 8> entry.
// Moving an entry would compile but hand callers a kernel with another output stride.
const TransformVerticesStridedFunction kTransformVerticesStridedKernels[kTransformVerticesKernelCount] = {
    TransformVerticesStrided_SSE<0, 0>, TransformVerticesStrided_SSE<0, 4>, TransformVerticesStrided_SSE<0, 8>,
    TransformVerticesStrided_SSE<0, 12>, TransformVerticesStrided_SSE<0, 16>, TransformVerticesStrided_SSE<0, 20>,
    TransformVerticesStrided_SSE<1, 0>, TransformVerticesStrided_SSE<1, 4>, TransformVerticesStrided_SSE<1, 8>,
    TransformVerticesStrided_SSE<1, 12>, TransformVerticesStrided_SSE<1, 16>, TransformVerticesStrided_SSE<1, 20>,
    TransformVerticesStrided_SSE<2, 0>, TransformVerticesStrided_SSE<2, 4>, TransformVerticesStrided_SSE<2, 8>,
    TransformVerticesStrided_SSE<2, 12>, TransformVerticesStrided_SSE<2, 16>, TransformVerticesStrided_SSE<2, 20>,
};

// The template argument of the three sprite entry points selects the fields: 0 for none extra, 1
// for a normal, 2 for normal and tangent.
void TransformSpriteVertices(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour)
{
    TransformSpriteVerticesT_SSE<0>(src, srcEnd, matrix, dst, colour);
}

void TransformSpriteVerticesNormal(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour)
{
    TransformSpriteVerticesT_SSE<1>(src, srcEnd, matrix, dst, colour);
}

void TransformSpriteVerticesNormalTangent(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour)
{
    TransformSpriteVerticesT_SSE<2>(src, srcEnd, matrix, dst, colour);
}

// The influence type is deduced from the pointer, which in turn picks the BlendBones overload.
// Both preprocessor branches define this macro with the same parameters so that the list at the
// end fits either.
#define QUARN_SKIN_KERNEL(Name, Channels, Influence) \
    void Name(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const Influence* influences, uint8_t* dst) \
    { \
        SkinVerticesT_SSE<Channels>(bones, src, srcEnd, influences, dst); \
    }

#else // no 4-wide float unit: the scalar kernels are the implementation

// Without SSE2 the public names still exist and pass their arguments on unchanged, so callers need
// no conditional code.
void CopyMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst) { CopyMatrix4x4_Scalar(src, dst); }
void TransposeMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst) { TransposeMatrix4x4_Scalar(src, dst); }
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out) { MultiplyMatrices4x4_Scalar(a, b, out); }
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    MultiplyMatrixArray4x4_Scalar(a, b, out, count);
}
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    MultiplyMatrixArrayWithBase4x4_Scalar(base, a, b, out, count);
}

namespace
{
// Forwarders rather than a copy of the scalar table: a copy would depend on
// the order in which the two translation units are initialised.
template<int Index>
void ForwardTransformVertices(const uint8_t* src, const uint8_t* srcEnd, const uint8_t* copySrc,
    const Matrix4x4f& matrix, uint8_t* dst, int srcStride, const uint8_t* tangentSrc)
{
    // The scalar table is read when the kernel is called, not while this table is being
    // initialised.
    kTransformVerticesStridedKernels_Scalar[Index](src, srcEnd, copySrc, matrix, dst, srcStride, tangentSrc);
}
}

// Entry i forwards to scalar entry i, so both tables share the same index formula.
const TransformVerticesStridedFunction kTransformVerticesStridedKernels[kTransformVerticesKernelCount] = {
    ForwardTransformVertices<0>, ForwardTransformVertices<1>, ForwardTransformVertices<2>,
    ForwardTransformVertices<3>, ForwardTransformVertices<4>, ForwardTransformVertices<5>,
    ForwardTransformVertices<6>, ForwardTransformVertices<7>, ForwardTransformVertices<8>,
    ForwardTransformVertices<9>, ForwardTransformVertices<10>, ForwardTransformVertices<11>,
    ForwardTransformVertices<12>, ForwardTransformVertices<13>, ForwardTransformVertices<14>,
    ForwardTransformVertices<15>, ForwardTransformVertices<16>, ForwardTransformVertices<17>,
};

void TransformSpriteVertices(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour)
{
    TransformSpriteVertices_Scalar(src, srcEnd, matrix, dst, colour);
}
void TransformSpriteVerticesNormal(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour)
{
    TransformSpriteVerticesNormal_Scalar(src, srcEnd, matrix, dst, colour);
}
void TransformSpriteVerticesNormalTangent(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour)
{
    TransformSpriteVerticesNormalTangent_Scalar(src, srcEnd, matrix, dst, colour);
}

// Pastes _Scalar onto the name; Channels is unused here because the scalar function's name already
// fixes the layout.
#define QUARN_SKIN_KERNEL(Name, Channels, Influence) \
    void Name(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const Influence* influences, uint8_t* dst) \
    { \
        Name##_Scalar(bones, src, srcEnd, influences, dst); \
    }

#endif

// The channel count must match the suffix: 0 for P, 1 for PN, 2 for PNT. In the SSE2 build a
// mismatch would still compile but use the wrong stride.
QUARN_SKIN_KERNEL(SkinVertices1Bone_P, 0, uint32_t)
QUARN_SKIN_KERNEL(SkinVertices1Bone_PN, 1, uint32_t)
QUARN_SKIN_KERNEL(SkinVertices1Bone_PNT, 2, uint32_t)
QUARN_SKIN_KERNEL(SkinVertices2Bones_P, 0, BoneInfluence2)
QUARN_SKIN_KERNEL(SkinVertices2Bones_PN, 1, BoneInfluence2)
QUARN_SKIN_KERNEL(SkinVertices2Bones_PNT, 2, BoneInfluence2)
QUARN_SKIN_KERNEL(SkinVertices4Bones_P, 0, BoneInfluence)
QUARN_SKIN_KERNEL(SkinVertices4Bones_PN, 1, BoneInfluence)
QUARN_SKIN_KERNEL(SkinVertices4Bones_PNT, 2, BoneInfluence)

#undef QUARN_SKIN_KERNEL
