/*
 * Transforms vertices into a batch's output buffer, either with one of the fast strided kernels or
 * with a general loop that handles the remaining layouts. ChooseTransformBatchKernel makes that
 * decision from offsets, strides and flags; the public entry points differ only in the kernel
 * table they pass on. Each path returns the output position after the last vertex, so calls can be
 * chained. Sprite geometry has its own routine at the end, which advances the caller's vertex and
 * index cursors and leaves colours to the sprite kernels.
 */
#include "Runtime/Meshes/TransformBatchVertices.h"

#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/Meshes/DynamicBatching.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/TransformKernels.h"

#include <cstring>

namespace
{
const uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// The fast kernels' order of operations: c0 x + c1 y + c2 z (+ c3), left to
// right, so that both paths give the same bits.
inline void BatchTransformPoint(const float* m, const float* p, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

// A 3x3 given as three columns of three.
inline void BatchTransformDirection(const float* c0, const float* c1, const float* c2, const float* v, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = c0[r] * v[0] + c1[r] * v[1] + c2[r] * v[2];
}

// Everything a general kernel needs that stays the same for all vertices. The matrix is only
// pointed to, so it must outlive the call; the normal matrix is a copy.
struct GeneralBatchArgs
{
    const float* matrix;       // 16, column-major
    float normalMatrix[9];     // 3 columns
    uint32_t flags;
    int normalOffset;
    int tangentOffset;
    uint32_t stride;
    const uint8_t* copySource;
    uint32_t copyBytes;
    uint32_t copyStride;
};

using GeneralBatchKernel = uint8_t* (*)(uint8_t* out, const uint8_t* source, uint32_t count, const GeneralBatchArgs& a);

// HasNormal and HasTangent say what the source holds. With Defaults false the four default flags
// below are constant false, so that instance has no filling-in work in its loop. Output per vertex
// is tightly packed in a fixed order: position, normal, colour, texture coordinate, copied block,
// tangent.
template<bool HasNormal, bool HasTangent, bool Defaults>
uint8_t* GeneralBatchKernelT(uint8_t* out, const uint8_t* source, uint32_t count, const GeneralBatchArgs& a)
{
    const float* m = a.matrix;
    const float* n = a.normalMatrix;
    // A default normal is written only when the source has none; the tangent follows the same
    // rule. Colour and texture coordinate have no such test here, so the caller must not ask for
    // them when the copied block already holds them.
    const bool defaultNormal = Defaults && !HasNormal && (a.flags & kTransformBatchDefaultNormal) != 0;
    const bool defaultColor = Defaults && (a.flags & kTransformBatchDefaultColor) != 0;
    const bool defaultUV = Defaults && (a.flags & kTransformBatchDefaultUV) != 0;
    const bool defaultTangent = Defaults && !HasTangent && (a.flags & kTransformBatchDefaultTangent) != 0;
    float normalDefault[3] = {};
    if (defaultNormal)
    {
        // All vertices share this value, so it is worked out once. Multiplying (0, 0, 1) picks the
        // normal matrix's third column; it is not normalized.
        const float up[3] = {0.0f, 0.0f, 1.0f};
        BatchTransformDirection(n, n + 3, n + 6, up, normalDefault);
    }
    // The matrix's first column is the direction (1, 0, 0) after the transform, with 1 as the
    // fourth component.
    const float tangentDefault[4] = {m[0], m[1], m[2], 1.0f};
    const uint8_t* copy = a.copySource;
    for (uint32_t v = 0; v < count; ++v)
    {
        float in[4];
        float result[3];
        // Goes through memcpy and a local array because neither source nor output has to be
        // aligned for float.
        std::memcpy(in, source, 12);
        BatchTransformPoint(m, in, result);
        std::memcpy(out, result, 12);
        out += 12;
        if constexpr (HasNormal)
        {
            std::memcpy(in, source + a.normalOffset, 12);
            BatchTransformDirection(n, n + 3, n + 6, in, result);
            std::memcpy(out, result, 12);
            out += 12;
        }
        else if (defaultNormal)
        {
            std::memcpy(out, normalDefault, 12);
            out += 12;
        }
        if (defaultColor)
        {
            std::memcpy(out, &kOpaqueWhite, 4);
            out += 4;
        }
        if (defaultUV)
        {
            std::memset(out, 0, 8);
            out += 8;
        }
        if (copy != nullptr)
        {
            // The copied block has its own pointer and step, so it may lie in another stream than
            // the positions.
            std::memcpy(out, copy, a.copyBytes);
            out += a.copyBytes;
            copy += a.copyStride;
        }
        if constexpr (HasTangent)
        {
            std::memcpy(in, source + a.tangentOffset, 16);
            // Tangents use the model matrix itself, not the normal matrix, even when normals take
            // the inverse transpose.
            BatchTransformDirection(m, m + 4, m + 8, in, result);
            std::memcpy(out, result, 12);
            // The fourth component is carried over unchanged.
            std::memcpy(out + 12, in + 3, 4);
            out += 16;
        }
        else if (defaultTangent)
        {
            std::memcpy(out, tangentDefault, 16);
            out += 16;
        }
        source += a.stride;
    }
    return out;
}

// Indexed by normal + 2 tangent + 4 defaults.
const GeneralBatchKernel kGeneralBatchKernels[8] = {
    GeneralBatchKernelT<false, false, false>, GeneralBatchKernelT<true, false, false>,
    GeneralBatchKernelT<false, true, false>,  GeneralBatchKernelT<true, true, false>,
    GeneralBatchKernelT<false, false, true>,  GeneralBatchKernelT<true, false, true>,
    GeneralBatchKernelT<false, true, true>,   GeneralBatchKernelT<true, true, true>,
};
}  // namespace

// Fast kernels are chosen only for layouts they can reproduce; anything else falls back to the
// general loop, which accepts any offsets and strides.
TransformBatchKernelChoice ChooseTransformBatchKernel(int normalOffset, int tangentOffset, uint32_t vertexStride,
                                                      const void* copySource, uint64_t copyDesc, uint32_t flags)
{
    // copyDesc packs the byte count in its upper 32 bits and the stride in its lower 32: (8 << 32)
    // | 32 copies 8 bytes per vertex from a source stepping 32.
    const uint32_t copyBytes = copySource != nullptr ? (uint32_t)(copyDesc >> 32) : 0;
    const uint32_t copyStride = (uint32_t)copyDesc;
    const TransformBatchKernelChoice general = {false, 0, 0};
    // Fast kernels take one stride for source and copied data, so the two must match. The size
    // limit together with the whole-word test below leaves 0, 4, 8, 12, 16 or 20 bytes.
    if (copyBytes >= 24 || (copySource != nullptr && copyStride != vertexStride))
        return general;
    // The fast kernels read whole words, and normals right after the
    // position.
    if (copyBytes % 4 != 0 || (normalOffset >= 0 && normalOffset != 12))
        return general;
    const int words = (int)(copyBytes / 4);
    if (tangentOffset >= 0)
    {
        // There is no fast kind for tangents without normals, and any flag, including the inverse
        // transpose, needs the general loop.
        if (normalOffset < 0 || flags != 0)
            return general;
        return {true, kTransformVerticesPositionsNormalsTangents, words};
    }
    if (flags != 0)
        return general;
    return {true, normalOffset >= 0 ? kTransformVerticesPositionsNormals : kTransformVerticesPositions, words};
}

uint8_t* TransformBatchVerticesGeneral(uint8_t* out, const Matrix4x4f& matrix, uint32_t vertexCount,
                                       const uint8_t* source, int normalOffset, int tangentOffset,
                                       uint32_t vertexStride, const uint8_t* copySource, uint64_t copyDesc,
                                       uint32_t flags)
{
    if (vertexCount == 0)
        return out;
    GeneralBatchArgs a;
    a.matrix = matrix.m_Data;
    // Takes the 3x3 part of the matrix, so translation does not reach normals; without the flag it
    // is used as it is.
    Matrix3x3f normalMatrix(matrix);
    if ((flags & kTransformBatchInverseTransposeNormals) != 0)
        normalMatrix.InvertTranspose();
    std::memcpy(a.normalMatrix, normalMatrix.GetPtr(), sizeof(a.normalMatrix));
    a.flags = flags;
    a.normalOffset = normalOffset;
    a.tangentOffset = tangentOffset;
    a.stride = vertexStride;
    a.copyBytes = copySource != nullptr ? (uint32_t)(copyDesc >> 32) : 0;
    // A zero byte count turns the copy off entirely, so the loop needs just one null test.
    a.copySource = a.copyBytes != 0 ? copySource : nullptr;
    a.copyStride = (uint32_t)copyDesc;
    // Must match the order of the kernel table: normal and tangent without defaults give 1 + 2 =
    // 3, a normal with some default flag gives 1 + 4 = 5.
    const int index = (normalOffset >= 0 ? 1 : 0) + (tangentOffset >= 0 ? 2 : 0) +
                      ((flags & kTransformBatchDefaultMask) != 0 ? 4 : 0);
    return kGeneralBatchKernels[index](out, source, vertexCount, a);
}

namespace
{
uint8_t* TransformBatchVerticesWith(const TransformVerticesStridedFunction* kernels, uint8_t* out,
                                    const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source,
                                    int normalOffset, int tangentOffset, uint32_t vertexStride,
                                    const uint8_t* copySource, uint64_t copyDesc, uint32_t flags)
{
    if (vertexCount == 0)
        return out;
    const TransformBatchKernelChoice choice =
        ChooseTransformBatchKernel(normalOffset, tangentOffset, vertexStride, copySource, copyDesc, flags);
    if (!choice.fast)
        return TransformBatchVerticesGeneral(out, matrix, vertexCount, source, normalOffset, tangentOffset,
                                             vertexStride, copySource, copyDesc, flags);
    const int copyBytes = choice.copyWords * 4;
    // The kernels take an end pointer instead of a count, and a tangent pointer only for the kind
    // that reads it.
    kernels[GetTransformVerticesKernelIndex(choice.kind, copyBytes)](
        source, source + (size_t)vertexCount * vertexStride, copyBytes != 0 ? copySource : nullptr, matrix, out,
        (int)vertexStride, choice.kind == kTransformVerticesPositionsNormalsTangents ? source + tangentOffset : nullptr);
    // The kernel's result is not used; the end is computed from the output stride, which depends
    // on the kind and the copied bytes.
    return out + (size_t)vertexCount * GetTransformVerticesOutputStride(choice.kind, copyBytes);
}
}  // namespace

uint8_t* TransformBatchVertices(uint8_t* out, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source,
                                int normalOffset, int tangentOffset, uint32_t vertexStride, const uint8_t* copySource,
                                uint64_t copyDesc, uint32_t flags)
{
    return TransformBatchVerticesWith(kTransformVerticesStridedKernels, out, matrix, vertexCount, source, normalOffset,
                                      tangentOffset, vertexStride, copySource, copyDesc, flags);
}

// Picks kernels by the same rules as TransformBatchVertices but from the scalar table; layouts
// that need the general loop run identical code in both.
uint8_t* TransformBatchVerticesScalar(uint8_t* out, const Matrix4x4f& matrix, uint32_t vertexCount,
                                      const uint8_t* source, int normalOffset, int tangentOffset, uint32_t vertexStride,
                                      const uint8_t* copySource, uint64_t copyDesc, uint32_t flags)
{
    return TransformBatchVerticesWith(kTransformVerticesStridedKernels_Scalar, out, matrix, vertexCount, source,
                                      normalOffset, tangentOffset, vertexStride, copySource, copyDesc, flags);
}

// Declared with the rest of dynamic batching; here beside the kernels it runs.
void AppendSpriteGeometry(uint8_t*& vertexCursor, uint16_t*& indexCursor, uint32_t channelFlags,
                          const uint8_t* sourceVertices, const Matrix4x4f& transform, uint32_t vertexCount,
                          const uint16_t* indices, uint32_t indexCount, uint32_t colour, uint16_t indexOffset)
{
    const bool normal = (channelFlags & (1u << kShaderChannelNormal)) != 0;
    const bool tangent = (channelFlags & (1u << kShaderChannelTangent)) != 0;
    // Bytes written per vertex: 24 without normals, 12 more with a normal, 16 more again with a
    // tangent. It must agree with what the kernel chosen below writes, since the cursor moves by
    // it.
    const uint32_t stride = normal && tangent ? 52 : (!normal ? 24 : 36);
    if (vertexCount != 0)
    {
        // Source sprite vertices are 20 bytes each, whatever the output layout.
        const uint8_t* end = sourceVertices + (size_t)vertexCount * 20;
        if (normal && tangent)
            TransformSpriteVerticesNormalTangent(sourceVertices, end, transform, vertexCursor, colour);
        else if (!normal)
            TransformSpriteVertices(sourceVertices, end, transform, vertexCursor, colour);
        else
            TransformSpriteVerticesNormal(sourceVertices, end, transform, vertexCursor, colour);
        vertexCursor += (size_t)vertexCount * stride;
    }
    // With no offset the indices can be copied as they are. Otherwise each is moved past the
    // vertices already in the batch: index 2 with offset 4 becomes 6. The sum is cut to 16 bits,
    // so the caller has to keep a batch within 65536 vertices.
    if (indexOffset == 0)
        std::memcpy(indexCursor, indices, (size_t)indexCount * 2);
    else
        for (uint32_t i = 0; i < indexCount; ++i)
            indexCursor[i] = (uint16_t)(indices[i] + indexOffset);
    indexCursor += indexCount;
}
