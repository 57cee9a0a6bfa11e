#pragma once

// The records that skinning, compute and presentation pass through the
// device interface. The interface names them; devices derive from them or
// fill them. No back end of this build implements skinning or compute (their
// base operations do nothing), so these are the shapes callers and the
// threaded device agree on, nothing more.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GfxBuffer;

// A buffer of bone matrices for GPU skinning, made by NewSkinMatrixBuffer
// and written by WriteSkinMatrices. It remembers the number of matrices last
// written.
class GPUSkinPoseBuffer
{
public:
    GPUSkinPoseBuffer() {}
    virtual int GetBoneCount() const { return m_BoneCount; }
    virtual ~GPUSkinPoseBuffer() {}

    GPUSkinPoseBuffer(const GPUSkinPoseBuffer&) = delete;
    GPUSkinPoseBuffer& operator=(const GPUSkinPoseBuffer&) = delete;

    void SetBoneCount(int count) { m_BoneCount = count; }

private:
    int m_BoneCount = 0;
};

// What RunGpuSkinning skins: the buffer of bone weights (one record of
// 4, 16 or 32 bytes per vertex for one, two or four bones) and two further
// words: the vertex count and the stride of the source vertices (float
// positions, then float normals and tangents when the channel mask has
// them). RunGpuSkinning's further arguments: the vertex count, the bones
// per vertex, the channel mask (bit 0 positions, 1 normals, 7 tangents) and
// whether the requests queued so far run now.
struct GPUSkinningInfo
{
    GfxBuffer* weightsBuffer;
    uint32_t vertexCount;
    uint32_t vertexStride;
};
static_assert(sizeof(void*) != 8 || sizeof(GPUSkinningInfo) == 16, "skinning descriptions are 16 bytes");

// ShowFrameWithParams' parameters: two rectangles and a flag word.
struct GfxPresentParams
{
    int32_t sourceRect[4];
    int32_t destinationRect[4];
    uint32_t flags;
};
static_assert(sizeof(GfxPresentParams) == 36, "present parameters are 36 bytes");

// A compute program as the caller holds it: BuildComputeProgram stores the
// device's object in it (the program itself for a direct device, a record of
// the threaded client otherwise); FreeComputeProgram clears it.
struct ComputeProgram;
struct ComputeProgramHandle
{
    ComputeProgram* object = nullptr;
};

// A constant block of compute programs: the caller gives the size, the
// device's NewComputeConstantBlocks stores its object.
struct ComputeConstantBlock
{
    void* object = nullptr;
    uint32_t size = 0;
};

// The entries of BindComputeResources: a constant block and three words.
struct ComputeResourceEntry
{
    ComputeConstantBlock* block;
    uint32_t value0;
    uint32_t value1;
    uint32_t value2;
};

// The four entry kinds of RunComputeProgram.
struct ComputeRunTriple
{
    uint32_t value0, value1, value2;
};
struct ComputeRunResource
{
    uint32_t value0, value1;
    uint64_t object;
};
struct ComputeRunBinding
{
    uint32_t value0, value1, value2, value3;
    uint64_t object;
};
