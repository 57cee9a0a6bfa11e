/*
 * Deforms the vertices of one mesh on the CPU, as a job or by a direct DeformMesh call. A
 * SkinJobData record carries the whole input: source and destination, strides, bone matrices,
 * blend weights and a fence to wait for. DeformMesh first adds blend shape deltas into a temporary
 * copy, then skins that copy, or the plain source, into the destination. Packed layouts go to the
 * math library's kernels and the others to the generic templates here. SkinJob releases a record
 * marked releaseAfterRun once the work is done, so its scheduler must not touch such a record
 * afterwards.
 */
#include "Runtime/Meshes/SkinJob.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/TransformKernels.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Meshes/BlendShapeData.h"
#include "Runtime/Meshes/SharedMeshData.h"

namespace
{
const float kBlendWeightEpsilon = 0.0001f;
const size_t kMatrixBytes = 64;

// ---- The generic kernels: any stride, the normal and tangent where the
// record says; the arithmetic in the order of the math library's kernels, so
// both sets give the same bits.

inline void BlendBones(const Matrix4x4f* bones, const uint32_t& index, float* out)
{
    // With one bone there is no weight: the influence is just the matrix index.
    std::memcpy(out, bones[index].m_Data, kMatrixBytes);
}

inline void BlendBones(const Matrix4x4f* bones, const BoneInfluence2& influence, float* out)
{
    const float* m0 = bones[influence.boneIndex[0]].m_Data;
    const float* m1 = bones[influence.boneIndex[1]].m_Data;
    for (int e = 0; e < 16; ++e)
        out[e] = m0[e] * influence.weight[0] + m1[e] * influence.weight[1];
}

// Weights are used as given, not normalized: if they sum to 0.5, the blended matrix, translation
// included, is half size. All four matrices are read even at weight 0, so each index must be
// valid.
inline void BlendBones(const Matrix4x4f* bones, const BoneInfluence& influence, float* out)
{
    const float* m0 = bones[influence.boneIndex[0]].m_Data;
    const float* m1 = bones[influence.boneIndex[1]].m_Data;
    const float* m2 = bones[influence.boneIndex[2]].m_Data;
    const float* m3 = bones[influence.boneIndex[3]].m_Data;
    for (int e = 0; e < 16; ++e)
        out[e] = m0[e] * influence.weight[0] + m1[e] * influence.weight[1] + m2[e] * influence.weight[2] +
                 m3[e] * influence.weight[3];
}

// The matrix is stored by columns, with the translation in elements 12 to 14; an identity matrix
// with m[12] = 5 takes x = 1 to 6. The input is copied to locals first, so at and to may be the
// same address.
inline void TransformPoint(const float* m, const uint8_t* at, uint8_t* to)
{
    float p[3], out[3];
    std::memcpy(p, at, sizeof(p));
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    std::memcpy(to, out, sizeof(out));
}

// Like TransformPoint but without the translation. The result is not normalized: a matrix that
// scales by 2 doubles the length of a normal.
inline void TransformDirection(const float* m, const uint8_t* at, uint8_t* to)
{
    float v[3], out[3];
    std::memcpy(v, at, sizeof(v));
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2];
    std::memcpy(to, out, sizeof(out));
}

template<int Content, class Influence>
void SkinGeneric(const SkinJobData& record, const uint8_t* source, uint8_t* destination)
{
    const Influence* influences = static_cast<const Influence*>(record.boneWeights);
    const size_t sourceStride = static_cast<size_t>(record.sourceStride);
    const size_t destinationStride = static_cast<size_t>(record.destinationStride);
    // The smaller stride limits the copy, so a 40-byte source vertex going into a 24-byte
    // destination vertex carries 24 bytes and does not run into the next one.
    const size_t carried = sourceStride < destinationStride ? sourceStride : destinationStride;
    for (int32_t i = 0; i < record.vertexCount; ++i)
    {
        const uint8_t* from = source + sourceStride * static_cast<size_t>(i);
        uint8_t* to = destination + destinationStride * static_cast<size_t>(i);
        // What the kernel does not write (a tangent it ignores) passes through.
        if (from != to)
            std::memcpy(to, from, carried);
        float m[16];
        BlendBones(record.boneMatrices, influences[i], m);
        TransformPoint(m, from, to);
        // Normal and tangent offsets are shared by source and destination; the two layouts may
        // differ in stride but not in where these fields lie.
        if constexpr (Content >= kSkinPositionsNormals)
            TransformDirection(m, from + record.normalOffset, to + record.normalOffset);
        if constexpr (Content == kSkinPositionsNormalsTangents)
        {
            // x, y and z turned; w (the handedness) copied.
            TransformDirection(m, from + record.tangentOffset, to + record.tangentOffset);
            std::memcpy(to + record.tangentOffset + 12, from + record.tangentOffset + 12, 4);
        }
    }
}

template<class Influence>
void SkinGenericByContent(const SkinJobData& record, int content, const uint8_t* source, uint8_t* destination)
{
    if (content == kSkinPositionsNormalsTangents)
        SkinGeneric<kSkinPositionsNormalsTangents, Influence>(record, source, destination);
    else if (content == kSkinPositionsNormals)
        SkinGeneric<kSkinPositionsNormals, Influence>(record, source, destination);
    else
        SkinGeneric<kSkinPositions, Influence>(record, source, destination);
}

int PackedStride(int content)
{
    // Three floats of position make 12 bytes, three of normal bring it to 24, and four of tangent
    // to 40.
    return content == kSkinPositions ? 12 : (content == kSkinPositionsNormals ? 24 : 40);
}

// The record's choice of kernel content: positions only without normals
// (tangents ignored), all three with normals and tangents, else positions
// and normals.
int ContentOf(const SkinJobData& record)
{
    if (!record.hasNormals)
        return kSkinPositions;
    return record.hasTangents ? kSkinPositionsNormalsTangents : kSkinPositionsNormals;
}

// Adds one frame's deltas, scaled by weight, to vertices already in destination, which uses the
// source stride. Contributions add up, so several frames and channels can touch the same vertex.
// The negated test also rejects a NaN weight.
void ApplyFrame(const SkinJobData& record, const BlendShapeData& shapes, int32_t frame, float weight,
                uint8_t* destination)
{
    if (!(weight > kBlendWeightEpsilon))
        return;
    if (weight > 1.0f)
        weight = 1.0f;
    const MeshBlendShape& shape = shapes.shapes[static_cast<size_t>(frame)];
    // A field is changed only when both the mesh and the shape have it, and tangents also need
    // normals, in line with ContentOf, which ignores tangents without normals.
    const bool normals = record.hasNormals && shape.hasNormals;
    const bool tangents = normals && record.hasTangents && shape.hasTangents;
    const BlendShapeVertex* deltas = shapes.vertices.data() + shape.firstVertex;
    const size_t stride = static_cast<size_t>(record.sourceStride);
    for (uint32_t k = 0; k < shape.vertexCount; ++k)
    {
        const BlendShapeVertex& delta = deltas[k];
        // The deltas are sparse: index names the mesh vertex to change and must be below the
        // record's vertexCount. Values go through memcpy because a byte address need not be
        // aligned for Vector3f.
        uint8_t* vertex = destination + stride * delta.index;
        Vector3f value;
        std::memcpy(&value, vertex, sizeof(value));
        value += delta.vertex * weight;
        std::memcpy(vertex, &value, sizeof(value));
        if (normals)
        {
            std::memcpy(&value, vertex + record.normalOffset, sizeof(value));
            value += delta.normal * weight;
            std::memcpy(vertex + record.normalOffset, &value, sizeof(value));
        }
        if (tangents)
        {
            std::memcpy(&value, vertex + record.tangentOffset, sizeof(value));
            value += delta.tangent * weight;
            std::memcpy(vertex + record.tangentOffset, &value, sizeof(value));
        }
    }
}
}  // namespace

// Places the record, its matrices and its blend weights in one block, so one free returns them
// all. With 3 bones and 2 channels, the matrices take 192 bytes after the record and the 2 floats
// follow. matrixCountWithoutBones counts only when boneCount is not positive. The matrices and
// weights are left unfilled and the counts are not stored in the record, so the caller sets both.
SkinJobData* SkinJobData::Allocate(int32_t boneCount, int32_t blendChannelCount, int32_t matrixCountWithoutBones)
{
    const int32_t matrices = boneCount > 0 ? boneCount : (matrixCountWithoutBones > 0 ? matrixCountWithoutBones : 0);
    const int32_t weights = blendChannelCount > 0 ? blendChannelCount : 0;
    const size_t bytes = sizeof(SkinJobData) + kMatrixBytes * static_cast<size_t>(matrices) +
                         sizeof(float) * static_cast<size_t>(weights);
    void* block = MallocLabeled(bytes, alignof(SkinJobData), kMemTempJobAlloc);
    SkinJobData* record = new (block) SkinJobData{};
    record->releaseAfterRun = true;
    uint8_t* tail = static_cast<uint8_t*>(block) + sizeof(SkinJobData);
    if (matrices > 0)
        record->boneMatrices = reinterpret_cast<Matrix4x4f*>(tail);
    if (weights > 0)
        record->blendWeights = reinterpret_cast<float*>(tail + kMatrixBytes * static_cast<size_t>(matrices));
    return record;
}

void SkinJobData::Release(SkinJobData* record)
{
    if (record == nullptr)
        return;
    // The wait comes before anything is freed, so the work behind the fence has finished when the
    // payload reference and the block go.
    if (record->dependencyFence.IsScheduled())
        SyncFence(record->dependencyFence);
    if (record->payload != nullptr)
        record->payload->Release(kMemVertexData);
    // The record was built with placement new, so its destructor is called by hand before the
    // block is freed.
    record->~SkinJobData();
    FreeLabeled(record, kMemTempJobAlloc);
}

void SkinJob(void* userData)
{
    SkinJobData* record = static_cast<SkinJobData*>(userData);
    // The override must be in place before DeformMesh, which looks at destination alone.
    if (record->outputOverride != nullptr)
        record->destination = record->outputOverride;
    DeformMesh(*record);
    if (record->releaseAfterRun)
        SkinJobData::Release(record);
}

// Turns a channel's weight into one or two frames with their shares. Returns false when the
// channel contributes nothing: weight about zero or NaN, index out of range, or no frames.
bool ChooseBlendFrames(const BlendShapeData& shapes, int32_t channelIndex, float weight, BlendFrameChoice& outChoice)
{
    outChoice = BlendFrameChoice();
    if (!(weight > kBlendWeightEpsilon) || channelIndex < 0 ||
        static_cast<size_t>(channelIndex) >= shapes.channels.size())
        return false;
    const MeshBlendShapeChannel& channel = shapes.channels[static_cast<size_t>(channelIndex)];
    if (channel.frameCount <= 0)
        return false;
    const float* full = shapes.fullWeights.data() + channel.frameIndex;
    const int32_t last = channel.frameCount - 1;
    // A first full weight of 0 cannot scale anything, and a weight past the
    // last full weight has no frame after it: both drive the last frame.
    if (!(full[0] > 0.0f) || (last > 0 && weight >= full[last]))
    {
        outChoice.first = channel.frameIndex + last;
        outChoice.firstWeight = 1.0f;
        return true;
    }
    // Below the first full weight the first frame fades in: weight 10 of 40 gives 0.25. A single
    // frame may exceed 1 here, as 150 of 100 gives 1.5; ApplyFrame limits it to 1.
    if (weight < full[0] || last == 0)
    {
        outChoice.first = channel.frameIndex;
        outChoice.firstWeight = weight / full[0];
        return true;
    }
    // Finds the pair of frames around the weight. With full weights 30, 60, 100 and weight 70, j
    // stops at 1, the span is 40 and t is 0.25, so the second frame gets 0.75 and the third 0.25.
    // This relies on full weights in ascending order; for two equal ones t is 1.
    int32_t j = 0;
    while (j + 1 < last && full[j + 1] < weight)
        ++j;
    const float span = full[j + 1] - full[j];
    const float t = span > 0.0f ? (weight - full[j]) / span : 1.0f;
    outChoice.first = channel.frameIndex + j;
    outChoice.firstWeight = 1.0f - t;
    outChoice.second = channel.frameIndex + j + 1;
    outChoice.secondWeight = t;
    return true;
}

void ApplyBlendShapes(const SkinJobData& record, uint8_t* destination)
{
    const size_t bytes = static_cast<size_t>(record.vertexCount) * static_cast<size_t>(record.sourceStride);
    // The whole source is copied first because the deltas are added in place, and so the output is
    // complete even when no channel is active. destination needs vertexCount times sourceStride
    // bytes.
    std::memcpy(destination, record.source, bytes);
    if (record.blendShapes == nullptr || record.blendWeights == nullptr)
        return;
    const BlendShapeData& shapes = *record.blendShapes;
    for (int32_t i = 0; i < record.blendChannelCount; ++i)
    {
        BlendFrameChoice choice;
        if (!ChooseBlendFrames(shapes, i, record.blendWeights[i], choice))
            continue;
        ApplyFrame(record, shapes, choice.first, choice.firstWeight, destination);
        if (choice.second >= 0)
            ApplyFrame(record, shapes, choice.second, choice.secondWeight, destination);
    }
}

void SkinVerticesGeneric(const SkinJobData& record, int content, const uint8_t* source, uint8_t* destination)
{
    if (record.vertexCount <= 0)
        return;
    // boneWeights is untyped, and bonesPerVertex alone decides how it is read. Any value other
    // than 4 or 2 means one uint32_t bone index per vertex.
    if (record.bonesPerVertex == 4)
        SkinGenericByContent<BoneInfluence>(record, content, source, destination);
    else if (record.bonesPerVertex == 2)
        SkinGenericByContent<BoneInfluence2>(record, content, source, destination);
    else
        SkinGenericByContent<uint32_t>(record, content, source, destination);
}

bool SkinVerticesVectorized(const SkinJobData& record, int content, const uint8_t* source, uint8_t* destination)
{
    const int stride = PackedStride(content);
    // The library kernels get no stride, so both sides must be tightly packed for this content.
    // False means nothing was written and the caller has to use the generic path.
    if (record.sourceStride != stride || record.destinationStride != stride)
        return false;
    // No vertices counts as handled, so the caller does not try the generic path.
    if (record.vertexCount <= 0)
        return true;
    const uint8_t* end = source + static_cast<size_t>(stride) * static_cast<size_t>(record.vertexCount);
    const Matrix4x4f* bones = record.boneMatrices;
    if (record.bonesPerVertex == 4)
    {
        const BoneInfluence* influences = static_cast<const BoneInfluence*>(record.boneWeights);
        if (content == kSkinPositionsNormalsTangents)
            SkinVertices4Bones_PNT(bones, source, end, influences, destination);
        else if (content == kSkinPositionsNormals)
            SkinVertices4Bones_PN(bones, source, end, influences, destination);
        else
            SkinVertices4Bones_P(bones, source, end, influences, destination);
    }
    else if (record.bonesPerVertex == 2)
    {
        const BoneInfluence2* influences = static_cast<const BoneInfluence2*>(record.boneWeights);
        if (content == kSkinPositionsNormalsTangents)
            SkinVertices2Bones_PNT(bones, source, end, influences, destination);
        else if (content == kSkinPositionsNormals)
            SkinVertices2Bones_PN(bones, source, end, influences, destination);
        else
            SkinVertices2Bones_P(bones, source, end, influences, destination);
    }
    else
    {
        const uint32_t* influences = static_cast<const uint32_t*>(record.boneWeights);
        if (content == kSkinPositionsNormalsTangents)
            SkinVertices1Bone_PNT(bones, source, end, influences, destination);
        else if (content == kSkinPositionsNormals)
            SkinVertices1Bone_PN(bones, source, end, influences, destination);
        else
            SkinVertices1Bone_P(bones, source, end, influences, destination);
    }
    return true;
}

void DeformMesh(SkinJobData& record)
{
    // The wait comes before the record's buffers are read or written, and it happens even when
    // there is no destination.
    if (record.dependencyFence.IsScheduled())
        SyncFence(record.dependencyFence);
    uint8_t* destination = static_cast<uint8_t*>(record.destination);
    if (destination == nullptr)
        return;
    const uint8_t* source = static_cast<const uint8_t*>(record.source);
    const size_t count = record.vertexCount > 0 ? static_cast<size_t>(record.vertexCount) : 0;
    const size_t sourceBytes = count * static_cast<size_t>(record.sourceStride);
    const bool blends = record.blendChannelCount > 0 && record.blendShapes != nullptr;
    if (!blends && record.boneCount == 0)
    {
        std::memcpy(destination, source, sourceBytes);
        if (record.boneMatrices != nullptr)
        {
            // One transform and no bones: positions turned, not moved.
            const float* m = record.boneMatrices->m_Data;
            for (size_t i = 0; i < count; ++i)
                TransformDirection(m, source + i * static_cast<size_t>(record.sourceStride),
                                   destination + i * static_cast<size_t>(record.destinationStride));
        }
        return;
    }
    uint8_t* blended = nullptr;
    if (blends)
    {
        // Blending needs a buffer of its own because it works at the source stride and leaves the
        // source unchanged. The size is at least 1, so an empty mesh does not ask for zero bytes.
        blended = static_cast<uint8_t*>(MallocLabeled(sourceBytes > 0 ? sourceBytes : 1, 16, kMemTempAlloc));
        ApplyBlendShapes(record, blended);
        // With bones, the blended copy replaces the source for skinning and so must live until the
        // skinning below ends. Without bones it is already the final result.
        if (record.boneCount > 0)
            source = blended;
        else
            std::memcpy(destination, blended, sourceBytes);
    }
    if (record.boneCount > 0)
    {
        const int content = ContentOf(record);
        // Tangents without normals are sent to the generic path, whose per-vertex copy carries the
        // unskinned tangent along.
        const bool tangentsWithoutNormals = record.hasTangents && !record.hasNormals;
        if (tangentsWithoutNormals || !SkinVerticesVectorized(record, content, source, destination))
            SkinVerticesGeneric(record, content, source, destination);
    }
    if (blended != nullptr)
        FreeLabeled(blended, kMemTempAlloc);
}
