#pragma once

// Batched matrix and vertex-stream kernels for the renderers' hot loops:
// 4x4 matrix copy, transpose and products; transformation of whole vertex
// streams by one matrix while copying the untouched attributes into a packed
// output; sprite vertex generation; CPU skinning with 1, 2 or 4 bones per
// vertex.
//
// The default kernels are 4-wide SIMD (one matrix column per register); the
// *_Scalar kernels compute the same results in the same order of operations
// and serve as the reference and as the fallback on targets without SIMD.
// All are leaf functions without state or allocation; any thread may run them
// on disjoint buffers. Output buffers must not overlap input buffers: records
// are written with full 16-byte stores that the next record overlaps (only
// the last vertex uses exact-size stores, so nothing is written past the last
// record).
//
// Which kernel fits a vertex layout is decided by the mesh, batching and
// sprite code; this file fixes the contracts and the table order only.

#include <cstddef>
#include <cstdint>

class Matrix4x4f;

// ---- Matrix kernels ---------------------------------------------------------

void CopyMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst);
// All of src is read before dst is written, so src may equal dst.
void TransposeMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst);
// out = a * b; out may alias a or b.
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i] * b[i].
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
// out[i] = (base * a[i]) * b[i] (skin matrices: base * bone transform * bind pose).
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);

void CopyMatrix4x4_Scalar(const Matrix4x4f* src, Matrix4x4f* dst);
void TransposeMatrix4x4_Scalar(const Matrix4x4f* src, Matrix4x4f* dst);
void MultiplyMatrices4x4_Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
void MultiplyMatrixArray4x4_Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
void MultiplyMatrixArrayWithBase4x4_Scalar(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);

// ---- Vertex stream kernels --------------------------------------------------
//
// Positions are read from src, normals from src + 12 bytes, tangents (4 floats)
// from tangentSrc and the K untouched bytes from copySrc; every input pointer
// advances by srcStride per vertex. dst is written tightly packed, per vertex:
// position (12), normal (12, kinds 1 and 2), the K copied bytes, tangent (16,
// kind 2; its w copied unchanged). srcEnd - src must be a positive multiple of
// srcStride. Inputs a kind does not use may be null.

enum TransformVerticesKind
{
    kTransformVerticesPositions = 0,
    kTransformVerticesPositionsNormals = 1,
    kTransformVerticesPositionsNormalsTangents = 2,
    kTransformVerticesKindCount = 3
};

enum
{
    kTransformVerticesCopySizes = 6,   // K = 0, 4, 8, 12, 16, 20
    kTransformVerticesMaxCopyBytes = 20,
    kTransformVerticesKernelCount = kTransformVerticesKindCount * kTransformVerticesCopySizes
};

using TransformVerticesStridedFunction = void (*)(const uint8_t* src, const uint8_t* srcEnd, const uint8_t* copySrc,
    const Matrix4x4f& matrix, uint8_t* dst, int srcStride, const uint8_t* tangentSrc);

// Indexed by kind * 6 + K / 4.
extern const TransformVerticesStridedFunction kTransformVerticesStridedKernels[kTransformVerticesKernelCount];
extern const TransformVerticesStridedFunction kTransformVerticesStridedKernels_Scalar[kTransformVerticesKernelCount];

inline int GetTransformVerticesKernelIndex(int kind, int copyBytes) { return kind * kTransformVerticesCopySizes + copyBytes / 4; }
inline int GetTransformVerticesOutputStride(int kind, int copyBytes) { return 12 + (kind >= 1 ? 12 : 0) + copyBytes + (kind == 2 ? 16 : 0); }

// ---- Sprite vertex kernels --------------------------------------------------
//
// src holds packed 20-byte sprite vertices (position 3 floats, uv 2 floats);
// at least one vertex. `colour` (a packed 32-bit colour, stored as its four
// bytes in memory order) goes into every vertex. Output per vertex, packed:
//   TransformSpriteVertices:                     position, colour, uv (24 bytes)
//   TransformSpriteVerticesNormal:               position, normal = -(column 2), colour, uv (36 bytes)
//   TransformSpriteVerticesNormalTangent:        as above, then tangent = (column 0, w = -1) (52 bytes)

using TransformSpriteVerticesFunction = void (*)(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour);

void TransformSpriteVertices(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour);
void TransformSpriteVerticesNormal(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour);
void TransformSpriteVerticesNormalTangent(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour);
void TransformSpriteVertices_Scalar(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour);
void TransformSpriteVerticesNormal_Scalar(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour);
void TransformSpriteVerticesNormalTangent_Scalar(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst, uint32_t colour);

// ---- Skinning kernels -------------------------------------------------------
//
// src holds packed vertices: position (12), plus normal (12) for PN and
// tangent (16, w copied) for PNT; srcEnd - src is a positive multiple of the
// vertex size. `influences` holds one record per vertex. Each vertex is
// transformed by its blended matrix B = sum of weight_i * bones[boneIndex_i]
// (all 16 elements); with one bone B = bones[index]. Output has the input's
// layout.

struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};

struct BoneInfluence
{
    float weight[4];
    int32_t boneIndex[4];
};

static_assert(sizeof(BoneInfluence2) == 16, "two-bone influence record is 16 bytes");
static_assert(sizeof(BoneInfluence) == 32, "four-bone influence record is 32 bytes");

void SkinVertices1Bone_P(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const uint32_t* influences, uint8_t* dst);
void SkinVertices1Bone_PN(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const uint32_t* influences, uint8_t* dst);
void SkinVertices1Bone_PNT(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const uint32_t* influences, uint8_t* dst);
void SkinVertices2Bones_P(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const BoneInfluence2* influences, uint8_t* dst);
void SkinVertices2Bones_PN(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const BoneInfluence2* influences, uint8_t* dst);
void SkinVertices2Bones_PNT(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const BoneInfluence2* influences, uint8_t* dst);
void SkinVertices4Bones_P(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const BoneInfluence* influences, uint8_t* dst);
void SkinVertices4Bones_PN(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const BoneInfluence* influences, uint8_t* dst);
void SkinVertices4Bones_PNT(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const BoneInfluence* influences, uint8_t* dst);

void SkinVertices1Bone_P_Scalar(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const uint32_t* influences, uint8_t* dst);
void SkinVertices1Bone_PN_Scalar(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const uint32_t* influences, uint8_t* dst);
void SkinVertices1Bone_PNT_Scalar(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const uint32_t* influences, uint8_t* dst);
void SkinVertices2Bones_P_Scalar(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const BoneInfluence2* influences, uint8_t* dst);
void SkinVertices2Bones_PN_Scalar(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const BoneInfluence2* influences, uint8_t* dst);
void SkinVertices2Bones_PNT_Scalar(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const BoneInfluence2* influences, uint8_t* dst);
void SkinVertices4Bones_P_Scalar(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const BoneInfluence* influences, uint8_t* dst);
void SkinVertices4Bones_PN_Scalar(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const BoneInfluence* influences, uint8_t* dst);
void SkinVertices4Bones_PNT_Scalar(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const BoneInfluence* influences, uint8_t* dst);
