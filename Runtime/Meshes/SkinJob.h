// CPU deformation of a mesh's skinning stream (position, then normal, then
// tangent, in one interleaved stream): blend-shape frames added at their
// weights, then every vertex transformed by its weighted bone matrices (one,
// two or four bones per vertex).
//
// SkinJobData is one block from the job-temporary allocator (64-byte
// aligned): the fixed fields, then the bone matrices, then the blend
// weights. The skinning driver fills it on the main thread, one job reads it
// (SkinJob), and either the job frees it (releaseAfterRun) or the driver does
// through SkinJobData::Release, which waits for the job's fence first.
//
// The kernels trust the record: bone indices below the matrix count and
// blend-shape vertex indices below the vertex count are the driver's checks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Jobs/JobTypes.h"

class Matrix4x4f;
class SharedMeshData;
struct BlendShapeData;

struct alignas(64) SkinJobData
{
    // When set at run time it replaces destination (the driver points it at
    // mapped device buffer memory).
    void* outputOverride;
    void* reserved0;
    void* reserved1;
    // 1, 2 or 4: the kind of bone data boneWeights points at (a 32-bit bone
    // index, BoneInfluence2, BoneInfluence).
    int32_t bonesPerVertex;
    const void* boneWeights;
    int32_t boneCount;
    const void* source;
    void* destination;
    int32_t sourceStride;
    int32_t destinationStride;
    // Byte offsets inside a vertex.
    int32_t normalOffset;
    int32_t tangentOffset;
    bool hasNormals;
    bool hasTangents;
    int32_t vertexCount;
    uint64_t reserved2;
    // In this block: boneCount matrices (or the driver's matrix count when
    // there are no bones); null when there are none.
    Matrix4x4f* boneMatrices;
    // In this block: one weight per blend channel; null when there are none.
    float* blendWeights;
    int32_t blendChannelCount;
    const BlendShapeData* blendShapes;
    // Waited for before the record is read.
    JobFence dependencyFence;
    // Set by Allocate: SkinJob frees the record when done.
    bool releaseAfterRun;
    // Set by the driver when the renderer skins on the device.
    bool skinOnDevice;
    // The driver's: the mesh's bone-data buffer when skinning on the device.
    void* deviceBuffer;
    // A reference to the mesh's shared data (the source vertices live in
    // it), released with the record; may be null.
    SharedMeshData* payload;

    // One block of the fixed fields, then 64 bytes per matrix (boneCount of
    // them, or matrixCountWithoutBones when boneCount is 0), then 4 bytes per
    // blend channel. Fields zeroed, releaseAfterRun set.
    static SkinJobData* Allocate(int32_t boneCount, int32_t blendChannelCount, int32_t matrixCountWithoutBones);
    // Waits on the dependency fence when set, releases the payload reference
    // and frees the block. Null is ignored.
    static void Release(SkinJobData* record);
};

// The job entry (a JobFunc): the output override, when set, becomes the
// destination; DeformMesh; then the record is freed when releaseAfterRun.
void SkinJob(void* record);

// Waits on the dependency fence, then deforms the source into the
// destination: a plain copy (with one matrix and no bones: positions turned
// by its upper 3x3), blend shapes, bone skinning.
void DeformMesh(SkinJobData& record);

// Copies the source into destination (vertexCount x sourceStride bytes) and
// adds every channel's frames at the record's weights.
void ApplyBlendShapes(const SkinJobData& record, uint8_t* destination);

// The frames of one channel a weight drives: frame (first) at firstWeight
// and, when second >= 0, frame second at secondWeight; weights past the
// channel's last full weight drive its last frame. False when the weight
// drives nothing (0.0001 or less, or an empty channel).
struct BlendFrameChoice
{
    int32_t first = -1;
    float firstWeight = 0.0f;
    int32_t second = -1;
    float secondWeight = 0.0f;
};
bool ChooseBlendFrames(const BlendShapeData& shapes, int32_t channel, float weight, BlendFrameChoice& outChoice);

// The skinning kernels over the record (bones, strides, offsets): the
// generic set handles any stride and layout; the vectorised set (the math
// library's kernels) needs the packed layouts of 12, 24 or 40 bytes.
// Contents: 0 positions, 1 positions and normals, 2 positions, normals and
// tangents (tangent w copied). Both write only inside the destination's
// vertexCount x destinationStride bytes.
enum SkinContent
{
    kSkinPositions = 0,
    kSkinPositionsNormals = 1,
    kSkinPositionsNormalsTangents = 2,
};
void SkinVerticesGeneric(const SkinJobData& record, int content, const uint8_t* source, uint8_t* destination);
// False when the layout is not packed (the caller then uses the generic set).
bool SkinVerticesVectorized(const SkinJobData& record, int content, const uint8_t* source, uint8_t* destination);
