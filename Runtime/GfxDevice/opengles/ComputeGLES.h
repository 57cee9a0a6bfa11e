#pragma once

// Compute on the OpenGL ES device: compute programs, compute buffers with
// optional counters, and the memory barriers between shader writes and
// later uses.
//
// Barriers are deferred: a use whose resource was written by a shader after
// the last barrier of its kind only makes that kind pending, and the next
// draw or dispatch issues one glMemoryBarrier with the pending bits its
// allowed mask covers (draws 0x3C2F, dispatches 0x382C, indirect dispatches
// also the command bit, indirect procedural draws 0x3C6F); bits outside the
// mask stay pending. CPU reads and writes of compute buffers and counter
// copies issue the barrier they need at once. Every shader-writable resource
// carries the barrier counter's value at its last write (its stamp).
//
// Counters live in one shared 1024-byte atomic-counter buffer of 256 slots:
// binding a buffer whose program reads its counter at a byte offset takes
// slot offset / 4, handing the previous owner's value back to that owner's
// own counter storage first. Offsets outside the 256 slots are refused with
// an error and the counter is not bound. Main thread (the GL context's).

#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceResources.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"

class DataBufferGLES;

// A compute program handle's object on this device: the GL program.
struct ComputeProgram
{
    GLuint program;
};
class GLInterfaceGLES;
struct DeviceStateGLES;

// Barrier kinds (indexes of EnumTranslationGLES::GetMemoryBarrier).
enum BarrierKindGLES : int32_t
{
    kBarrierVertexAttribute = 0,
    kBarrierElementArray = 1,
    kBarrierUniform = 2,
    kBarrierTextureFetch = 3,
    kBarrierImageAccess = 4,
    kBarrierCommand = 5,
    kBarrierPixelBuffer = 6,
    kBarrierTextureUpdate = 7,
    kBarrierBufferUpdate = 8,
    kBarrierFramebuffer = 9,
    kBarrierTransformFeedback = 10,
    kBarrierAtomicCounter = 11,
    kBarrierShaderStorage = 12,
    kBarrierKindCount = 13,
};

enum : uint32_t
{
    kBarrierMaskDraw = 0x3C2F,
    kBarrierMaskDispatch = 0x382C,
    kBarrierMaskIndirectProceduralDraw = 0x3C6F,
};

// The kind becomes pending when its last barrier is older than the stamp.
void MarkBarrierPendingGLES(DeviceStateGLES& state, int kind, uint64_t stamp);
// One glMemoryBarrier with the pending bits the allowed mask covers (none
// when they share none); those kinds' last barrier becomes the counter;
// then the counter grows by 1 and the allowed mask returns to the draw
// mask. With nothing pending only the counter grows (a draw or dispatch
// writes at the counter after it, which a later barrier must cover).
void IssuePendingBarriersGLES(GLInterfaceGLES& gl, DeviceStateGLES& state);
// The kind's barrier now, when its last one is older than the stamp.
void IssueBarrierNowGLES(GLInterfaceGLES& gl, DeviceStateGLES& state, int kind, uint64_t stamp);
// Binds the texture as a random-write image at the slot (level 0, layered,
// write only, in its record's image format): a texture written since the
// last image-access barrier makes that barrier pending, and the texture
// counts as written by the coming draw or dispatch. False (nothing bound)
// for an ID without a record or GL texture.
bool BindRandomWriteTextureGLES(GLInterfaceGLES& gl, DeviceStateGLES& state, int slot, uint32_t texture);
// Before the framebuffer reads a texture (resolves, depth copies): the
// framebuffer barrier at once when a shader wrote the texture since the
// last one. Nothing without compute support or a record.
void IssueFramebufferBarrierForTextureGLES(GLInterfaceGLES& gl, DeviceStateGLES& state, uint32_t texture);

// A compute buffer's record.
struct ComputeBufferGLES
{
    DataBufferGLES* data = nullptr;
    uint64_t count = 0;
    uint64_t stride = 0;
    uint32_t flags = 0;  // 2 or 4: has a counter; 0x100: holds indirect arguments
    uint64_t stamp = 0;
    DataBufferGLES* counter = nullptr;
    int32_t counterBinding = -1;
    int32_t counterOffset = -1;
    int32_t atomicSlot = -1;
    uint64_t atomicStamp = 0;
};

// The parameter a constant write names: type 0 float, 1 int, other unsigned;
// its location, array size and shape.
struct ComputeConstantGLES
{
    int32_t type;
    GLint location;
    int32_t arraySize;
    int32_t columns;
    int32_t rows;
};

// The device's compute buffers and the shared counter buffer.
class ComputeStateGLES
{
public:
    enum
    {
        kCounterSlots = 256
    };
    ComputeStateGLES() = default;
    // Every storage back to the pool.
    ~ComputeStateGLES();
    ComputeStateGLES(const ComputeStateGLES&) = delete;
    ComputeStateGLES& operator=(const ComputeStateGLES&) = delete;

    ComputeBufferGLES* Find(ComputeBufferID id);
    void Create(ComputeBufferID id, uint32_t count, uint32_t stride, uint32_t flags);
    void Free(ComputeBufferID id);
    void Write(GLInterfaceGLES& gl, DeviceStateGLES& state, ComputeBufferID id, const void* data, size_t size);
    void Read(GLInterfaceGLES& gl, DeviceStateGLES& state, ComputeBufferID id, void* destination, size_t size);
    void SetCounter(ComputeBufferID id, uint32_t value);
    // Needs both records, a counter binding of the source and the shared
    // buffer: buffer-update and atomic-counter barriers for the source,
    // buffer-update for the destination, then 4 bytes at the offset from the
    // source's slot when it owns one, else from its counter storage.
    void CopyCounter(GLInterfaceGLES& gl, DeviceStateGLES& state, ComputeBufferID source, ComputeBufferID destination,
                     uint32_t offset);
    // Binds the data at the storage-buffer binding (none below 0), marks it
    // read and written as asked, and binds its counter at the counter
    // binding and byte offset (none when either is below 0). False when the
    // ID has no record or the offset lies outside the counter slots (logged).
    bool BindStorage(GLInterfaceGLES& gl, DeviceStateGLES& state, ComputeBufferID id, int binding,
                     int counterBinding, int counterOffset, bool read, bool write);
    DataBufferGLES* GetSharedCounters() const { return m_SharedCounters; }
    ComputeBufferGLES* GetSlotOwner(int slot) const { return m_SlotOwners[slot]; }

private:
    std::map<ComputeBufferID, ComputeBufferGLES*> m_Buffers;
    DataBufferGLES* m_SharedCounters = nullptr;
    ComputeBufferGLES* m_SlotOwners[kCounterSlots] = {};
};

// A compute program's GL program; null without compute support or when it
// does not compile ("ERROR: Unable to link compute shader!" for a link
// failure).
GLuint BuildComputeProgramGLES(GLInterfaceGLES& gl, const char* source, size_t length);
// Sets the parameter from byteSize / 4 values: more than rows x columns x
// array size warn ("ComputeShader: Trying to set uniform with %i elements
// whereas only %i were expected. The excess data is being discarded.") and
// set the array size; fewer log the error form and set nothing; a shape
// without a setter (several rows of one column, more than four rows or
// columns) logs an error and sets nothing. False when nothing was set.
bool WriteComputeConstantsGLES(GLInterfaceGLES& gl, GLuint program, const ComputeConstantGLES& parameter,
                               const void* data, size_t byteSize);

// A compute constant block's object on this device (the device's entry for
// the block): its uniform storage, replaced by a write while the GPU still
// reads the old one.
struct ComputeConstantBlockGLES
{
    DataBufferGLES* storage = nullptr;
    uint32_t size = 0;
};
// Uploads and binds the blocks of a dispatch (BindComputeResources' entries):
// each entry with a block and a binding not below 0 whose bytes lie inside
// the value block; with its dirty bit the bytes are uploaded first (storage
// still in use by the GPU replaced by new storage of the block's size). An
// entry whose bytes lie outside the value block is refused with an error.
void SetComputeConstantBuffersGLES(GLInterfaceGLES& gl, int count, const ComputeResourceEntry* entries,
                                   uint32_t dirtyMask, size_t valueSize, const void* values);

// Reads a linked compute program into a compute shader's program record:
// without merging the texture, sampler, image and buffer lists start empty
// and receive what the program reads; with merging the record's entries keep
// their places and take the program's bindings (textures the program does
// not read leave, with their sampler entries). The constant-buffer bindings
// always start empty. Loose values go to the parameter list; each constant
// buffer gets a descriptor of its name (parameters filled once) and a
// binding entry. The program's work-group size goes to the record. The
// program is left current.
void ReflectComputeProgramGLES(GLInterfaceGLES& gl, GLuint program, ComputeProgramRecord& record,
                               dynamic_array<ComputeConstantBufferDesc>* descriptors,
                               dynamic_array<ComputeParameterDesc>* parameters, bool merge);

extern const char* const kRandomWriteIndexOutOfBounds;  // "Random write target index out of bounds"
