#pragma once

// The records that skinning, compute and presentation pass through the
// device interface. The interface names them; devices derive from them or
// fill them (the base operations do nothing; the OpenGL ES device skins and
// runs compute).

#include "Runtime/Core/Containers/dynamic_array.h"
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

// The entries of BindComputeResources, which sets the constant blocks of the
// next dispatch: the block (null: skipped), the byte offset of its bytes in
// the call's value block, its uniform-buffer binding (as a signed word; below
// 0: not bound) and the number of bytes uploaded. The call's flags are the
// dirty mask: bit i set uploads entry i's bytes before binding it.
struct ComputeResourceEntry
{
    ComputeConstantBlock* block;
    uint32_t value0;  // byte offset in the value block
    uint32_t value1;  // binding (int32_t; below 0: none)
    uint32_t value2;  // byte size
};

// The four entry kinds of RunComputeProgram, which binds the textures,
// buffers and random-write targets of the next dispatch.
// Textures: {texture ID, dimension, unit}, each with the sampler kind of
// the same index in the word list (0-3 the built-in samplers, 4 or a missing
// word: none).
struct ComputeRunTriple
{
    uint32_t value0, value1, value2;
};
// Buffers read by the dispatch: {buffer ID, storage binding, the counter's
// binding and byte offset packed as two signed words (binding low, offset
// high; either below 0: no counter)}.
struct ComputeRunResource
{
    uint32_t value0, value1;
    uint64_t object;
};
// Random-write targets: {texture ID, buffer ID, binding, unused, the
// buffer's counter packed as for buffers}. A binding with the top bit set
// binds the texture as image at the binding without that bit; otherwise the
// buffer is bound as a storage buffer the dispatch writes.
struct ComputeRunBinding
{
    uint32_t value0, value1, value2, value3;
    uint64_t object;
};
enum : uint32_t
{
    kComputeImageBindingBit = 0x80000000u
};
inline uint64_t PackComputeCounterBinding(int32_t binding, int32_t offset)
{
    return (uint64_t)(uint32_t)binding | ((uint64_t)(uint32_t)offset << 32);
}
inline int32_t ComputeCounterBindingOf(uint64_t packed) { return (int32_t)(uint32_t)packed; }
inline int32_t ComputeCounterOffsetOf(uint64_t packed) { return (int32_t)(uint32_t)(packed >> 32); }

// What a compute shader keeps of one kernel's program, filled by the
// device's ReflectComputeProgram (its first 64-bit value points at it; the
// second at a dynamic_array<ComputeConstantBufferDesc>, the third at a
// dynamic_array<ComputeParameterDesc>). Names are property-name handles.
struct ComputeNamedBinding
{
    int32_t nameID;
    int32_t binding;  // texture unit, image binding or uniform-buffer binding
};
struct ComputeBufferBinding
{
    int32_t nameID;
    int32_t binding;
    int32_t counterBinding;  // -1: no counter
    int32_t counterOffset;   // -1: no counter
};
struct ComputeProgramRecord
{
    ComputeProgramRecord()
        : textures(kMemGfxDevice), samplers(kMemGfxDevice), images(kMemGfxDevice), buffers(kMemGfxDevice),
          constantBuffers(kMemGfxDevice)
    {
    }
    dynamic_array<ComputeNamedBinding> textures;          // {name, unit}
    dynamic_array<int32_t> samplers;                      // per texture: its sampler kind
    dynamic_array<ComputeNamedBinding> images;            // random-write textures {name, binding}
    dynamic_array<ComputeBufferBinding> buffers;          // random-write (storage) buffers
    dynamic_array<ComputeNamedBinding> constantBuffers;   // {name, binding}
    uint32_t threadGroupSize[3] = {0, 0, 0};
};
// A value the kernel reads: loose (location) or in a constant buffer (byte
// offset). Type 0 float, 1 int, other unsigned.
struct ComputeParameterDesc
{
    int32_t nameID;
    int32_t type;
    int32_t location;
    int32_t arraySize;
    int32_t columns;
    int32_t rows;
};
struct ComputeConstantBufferDesc
{
    ComputeConstantBufferDesc() : parameters(kMemGfxDevice) {}
    int32_t nameID = -1;
    int32_t sizeBytes = 0;
    dynamic_array<ComputeParameterDesc> parameters;
};
