#pragma once

// The batch vertex transform: writes a mesh's vertices into a dynamic
// batch's buffer in world space, packed, in the order position, normal,
// colour, uv, the copied words, tangent (each part only when the batch needs
// it). Positions go through the whole world matrix; normals through its
// upper 3x3 part (or that part's inverse transpose with
// kTransformBatchInverseTransposeNormals) without renormalisation; tangents
// through the 3x3 part, w kept; the mesh's contiguous channels between
// normal and tangent are copied as raw 32-bit words; channels the batch
// needs and the mesh lacks get defaults (normal N·(0, 0, 1), colour opaque
// white, uv (0, 0), tangent (the matrix's x axis, 1)).
//
// Common layouts without defaults run the vectorised kernels of
// TransformKernels.h; everything else runs one of eight general kernels,
// chosen once per call. Pure functions: any thread, disjoint buffers.

#include <cstdint>

class Matrix4x4f;

enum TransformBatchFlags : uint32_t
{
    kTransformBatchDefaultNormal = 1u << 0,
    kTransformBatchDefaultColor = 1u << 1,
    kTransformBatchDefaultUV = 1u << 2,
    kTransformBatchDefaultTangent = 1u << 3,
    kTransformBatchDefaultMask = 0xF,
    kTransformBatchInverseTransposeNormals = 1u << 4,
};

// The copy description: the copied block's bytes in the high 32 bits, the
// stride of the stream the copied channels live in in the low 32 bits.
inline uint64_t MakeTransformBatchCopyDesc(uint32_t copyBytes, uint32_t copyStride)
{
    return ((uint64_t)copyBytes << 32) | copyStride;
}

// Which kernel a call runs.
struct TransformBatchKernelChoice
{
    bool fast;
    // Fast kernels: TransformVerticesKind (0 positions, 1 with normals, 2
    // with normals and tangents) and the copied word count.
    int kind;
    int copyWords;
};

TransformBatchKernelChoice ChooseTransformBatchKernel(int normalOffset, int tangentOffset, uint32_t vertexStride,
                                                      const void* copySource, uint64_t copyDesc, uint32_t flags);

// Writes vertexCount vertices at `out` and returns the cursor after the
// last one. normalOffset and tangentOffset are byte offsets within a source
// vertex, negative when the mesh lacks the channel; copySource is the first
// copied channel of the first vertex (null: nothing copied).
uint8_t* TransformBatchVertices(uint8_t* out, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source,
                                int normalOffset, int tangentOffset, uint32_t vertexStride, const uint8_t* copySource,
                                uint64_t copyDesc, uint32_t flags);

// The same with the general kernels only (no fast path): the reference the
// fast kernels are measured against.
uint8_t* TransformBatchVerticesGeneral(uint8_t* out, const Matrix4x4f& matrix, uint32_t vertexCount,
                                       const uint8_t* source, int normalOffset, int tangentOffset,
                                       uint32_t vertexStride, const uint8_t* copySource, uint64_t copyDesc,
                                       uint32_t flags);

// The same with the scalar reference kernels of the fast path (the
// vectorised ones must give the same bits); the general path where no fast
// kernel fits.
uint8_t* TransformBatchVerticesScalar(uint8_t* out, const Matrix4x4f& matrix, uint32_t vertexCount,
                                      const uint8_t* source, int normalOffset, int tangentOffset, uint32_t vertexStride,
                                      const uint8_t* copySource, uint64_t copyDesc, uint32_t flags);
