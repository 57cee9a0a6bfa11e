/*
 * Runs compute work on OpenGL ES: it tracks which memory barriers are due, owns the compute
 * buffers and their atomic counters, builds compute programs, sets their constants and reflects
 * their bindings. Barriers rest on one running counter in the device state: a resource carries the
 * counter value of its last write, each barrier kind that of its last issue, and a barrier is due
 * when the write is newer. Binding a resource marks barriers as pending, and they are issued
 * together just before the draw or dispatch; CPU access and copies issue theirs at once. Live
 * atomic counters sit in one shared buffer whose slots change owner as buffers are bound.
 */
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"

const char* const kRandomWriteIndexOutOfBounds = "Random write target index out of bounds";

namespace
{
GLbitfield BarrierBit(int kind)
{
    return EnumTranslationGLES::GetMemoryBarrier(kind);
}

const int kComputeStage = 5;
const int kCounterBytes = 4;
// Size of the one buffer that backs the counter slots, 4 bytes for each 32-bit counter.
const int kSharedCounterBytes = ComputeStateGLES::kCounterSlots * kCounterBytes;

bool HasCounter(uint32_t flags)
{
    // Either bit gives the buffer a counter with storage of its own, made in Create.
    return (flags & (2u | 4u)) != 0;
}
}  // namespace

// ---- Barriers ----

void MarkBarrierPendingGLES(DeviceStateGLES& state, int kind, uint64_t stamp)
{
    // Equal stamps mean the last barrier of this kind already covers the write. A write stamped 6
    // against a barrier stamped 5 sets the bit; against one stamped 6 it does not.
    if (state.barrierStamps[kind] < stamp)
        state.pendingBarriers |= BarrierBit(kind);
}

void IssuePendingBarriersGLES(GLInterfaceGLES& gl, DeviceStateGLES& state)
{
    // Every draw and dispatch moves the counter on, so that what it writes
    // (stamped with the counter after it) is older than any later barrier.
    if (state.pendingBarriers == 0)
    {
        // The counter moves even with nothing to issue, because writes bound for this draw were
        // stamped with the counter plus one. The allowed mask is reset on both paths, so any other
        // mask holds for a single call.
        ++state.barrierCounter;
        state.allowedBarriers = kBarrierMaskDraw;
        return;
    }
    // 1.
    const GLbitfield issued = state.pendingBarriers & state.allowedBarriers;
    // Pending kinds outside the allowed mask are not issued; their bits stay set for a later call.
    if (issued != 0)
        gl.gl.glMemoryBarrier(issued);
    // 2.
    for (int kind = 0; kind < kBarrierKindCount; ++kind)
    {
        if ((issued & BarrierBit(kind)) == 0)
            continue;
        // The barrier takes the counter's value before the increment below. With the counter at 5,
        // the barrier is stamped 5 and a write bound for this dispatch carries 6, so the next use
        // of that resource finds 5 < 6 and asks for a barrier.
        state.barrierStamps[kind] = state.barrierCounter;
        state.pendingBarriers &= ~BarrierBit(kind);
    }
    // 3.
    ++state.barrierCounter;
    state.allowedBarriers = kBarrierMaskDraw;
}

// For work that cannot wait for the next draw, such as mapping, uploading or copying. It ignores
// the allowed mask and does not check the GL entry point, so callers must know that barriers are
// supported.
void IssueBarrierNowGLES(GLInterfaceGLES& gl, DeviceStateGLES& state, int kind, uint64_t stamp)
{
    // A stamp of 0 never leads to a barrier, since no barrier stamp is below it.
    if (state.barrierStamps[kind] >= stamp)
        return;
    gl.gl.glMemoryBarrier(BarrierBit(kind));
    state.barrierStamps[kind] = state.barrierCounter;
    ++state.barrierCounter;
    // The barrier just issued also serves whatever had this kind pending, so the next draw need
    // not repeat it.
    state.pendingBarriers &= ~BarrierBit(kind);
}

bool BindRandomWriteTextureGLES(GLInterfaceGLES& gl, DeviceStateGLES& state, int slot, uint32_t texture)
{
    TextureRecordGLES* record = FindTextureRecordGLES(GfxTextureId(texture));
    // A false result means nothing was bound and no stamp was changed.
    if (record == nullptr || record->texture == 0 || gl.gl.glBindImageTexture == nullptr)
        return false;
    // The barrier must be judged by the previous write, so this comes before the stamp is
    // replaced. The new stamp is the counter plus one, the value the counter reaches when the
    // coming draw or dispatch issues its barriers.
    MarkBarrierPendingGLES(state, kBarrierImageAccess, record->writeStamp);
    record->writeStamp = state.barrierCounter + 1;
    // Binds level 0 as a layered image, so a shader can reach every layer of an array, cube or 3D
    // texture. Access is write-only.
    gl.gl.glBindImageTexture(static_cast<GLuint>(slot), record->texture, 0, GL_TRUE, 0, GL_WRITE_ONLY,
                             record->imageFormat);
    return true;
}

void IssueFramebufferBarrierForTextureGLES(GLInterfaceGLES& gl, DeviceStateGLES& state, uint32_t texture)
{
    // Checked here because the immediate barrier calls the entry point directly, and this function
    // may be reached on devices without compute.
    if (!gl.GetCaps().hasComputeShaders || gl.gl.glMemoryBarrier == nullptr)
        return;
    if (const TextureRecordGLES* record = FindTextureRecordGLES(GfxTextureId(texture)))
        IssueBarrierNowGLES(gl, state, kBarrierFramebuffer, record->writeStamp);
}

// ---- Compute buffers ----

ComputeStateGLES::~ComputeStateGLES()
{
    // Free erases the map entry, so the loop takes the first one afresh each time instead of
    // holding an iterator that would become invalid.
    while (!m_Buffers.empty())
        Free(m_Buffers.begin()->first);
    if (m_SharedCounters != nullptr)
        GetDataBufferPoolGLES().Release(m_SharedCounters);
}

ComputeBufferGLES* ComputeStateGLES::Find(ComputeBufferID id)
{
    auto found = m_Buffers.find(id);
    return found != m_Buffers.end() ? found->second : nullptr;
}

void ComputeStateGLES::Create(ComputeBufferID id, uint32_t count, uint32_t stride, uint32_t flags)
{
    // Reusing an id first releases the old record with its storage and counter slot; overwriting
    // the map entry alone would lose them.
    Free(id);
    DataBufferPoolGLES& pool = GetDataBufferPoolGLES();
    ComputeBufferGLES* record = QUARN_NEW(ComputeBufferGLES, kMemGfxDevice)();
    record->count = count;
    record->stride = stride;
    record->flags = flags;
    // Widened before the multiplication: 70000 elements of 70000 bytes are 4.9 billion bytes,
    // which would wrap in 32 bits.
    record->data = pool.Acquire(static_cast<int64_t>(count) * stride, kDataBufferCompute, true);
    if (HasCounter(flags))
        record->counter = pool.Acquire(kCounterBytes, kDataBufferCompute, true);
    m_Buffers[id] = record;
}

void ComputeStateGLES::Free(ComputeBufferID id)
{
    ComputeBufferGLES* record = Find(id);
    if (record == nullptr)
        return;
    DataBufferPoolGLES& pool = GetDataBufferPoolGLES();
    pool.Release(record->data);
    if (record->counter != nullptr)
        pool.Release(record->counter);
    // The slot table holds plain pointers. Without this, the next buffer bound to the slot would
    // try to save the counter of a deleted record.
    if (record->atomicSlot >= 0 && m_SlotOwners[record->atomicSlot] == record)
        m_SlotOwners[record->atomicSlot] = nullptr;
    QUARN_DELETE(record, kMemGfxDevice);
    m_Buffers.erase(id);
}

void ComputeStateGLES::Write(GLInterfaceGLES& gl, DeviceStateGLES& state, ComputeBufferID id, const void* data,
                             size_t size)
{
    ComputeBufferGLES* record = Find(id);
    if (record == nullptr || data == nullptr)
        return;
    // Storage still in use is exchanged rather than overwritten, so GPU work already queued keeps
    // the contents it was given and the CPU need not wait for it.
    if (record->data->IsInUse() || record->data->GetSize() < static_cast<int64_t>(size))
    {
        DataBufferPoolGLES& pool = GetDataBufferPoolGLES();
        pool.Release(record->data);
        record->data = pool.Acquire(static_cast<int64_t>(size), kDataBufferCompute, false);
    }
    else
    {
        // The same storage is kept, so earlier shader writes have to land before the upload;
        // otherwise they could overwrite the new data.
        IssueBarrierNowGLES(gl, state, kBarrierBufferUpdate, record->stamp);
    }
    record->data->Upload(0, static_cast<int64_t>(size), data);
    // A barrier's stamp is taken before the counter is incremented, so this stamp is newer than
    // the barrier above: one issued at 9 leaves the counter at 10, and 9 < 10 marks the upload as
    // pending.
    record->stamp = state.barrierCounter;
    MarkBarrierPendingGLES(state, kBarrierBufferUpdate, record->stamp);
}

void ComputeStateGLES::Read(GLInterfaceGLES& gl, DeviceStateGLES& state, ComputeBufferID id, void* destination,
                            size_t size)
{
    ComputeBufferGLES* record = Find(id);
    if (record == nullptr || destination == nullptr || size == 0)
        return;
    // Shader writes are not coherent with buffer mapping, so the barrier must come before Map or
    // the read could return old data.
    IssueBarrierNowGLES(gl, state, kBarrierBufferUpdate, record->stamp);
    // Asking for more than the storage holds copies what there is; the rest of the destination is
    // left untouched, as is all of it when mapping fails.
    const int64_t length = std::min<int64_t>(static_cast<int64_t>(size), record->data->GetSize());
    const void* mapped = record->data->Map(0, length, GL_MAP_READ_BIT);
    if (mapped != nullptr)
        std::memcpy(destination, mapped, static_cast<size_t>(length));
    record->data->Unmap();
}

void ComputeStateGLES::SetCounter(ComputeBufferID id, uint32_t value)
{
    ComputeBufferGLES* record = Find(id);
    if (record == nullptr || record->counter == nullptr)
        return;
    record->counter->Upload(0, kCounterBytes, &value);
    // While the buffer owns a slot, its live counter is in the shared buffer, and binding it again
    // to that slot does not reload its own storage. The value therefore goes to both places; slot
    // 3 lies at byte 12.
    if (record->atomicSlot >= 0 && m_SlotOwners[record->atomicSlot] == record && m_SharedCounters != nullptr)
        m_SharedCounters->Upload(static_cast<int64_t>(record->atomicSlot) * kCounterBytes, kCounterBytes, &value);
}

void ComputeStateGLES::CopyCounter(GLInterfaceGLES& gl, DeviceStateGLES& state, ComputeBufferID sourceID,
                                   ComputeBufferID destinationID, uint32_t offset)
{
    ComputeBufferGLES* source = Find(sourceID);
    ComputeBufferGLES* destination = Find(destinationID);
    // Nothing is copied unless the source has a counter that BindStorage has bound at some time;
    // the destination is left as it was.
    if (source == nullptr || destination == nullptr || source->counterBinding < 0 || m_SharedCounters == nullptr ||
        source->counter == nullptr)
        return;
    // The value may come from the source's own storage or from the shared buffer, and the
    // destination may have shader writes in flight, so all three are settled before the copy. A
    // call already covered by an earlier barrier of its kind returns at once.
    IssueBarrierNowGLES(gl, state, kBarrierBufferUpdate, source->stamp);
    IssueBarrierNowGLES(gl, state, kBarrierAtomicCounter, source->atomicStamp);
    IssueBarrierNowGLES(gl, state, kBarrierBufferUpdate, destination->stamp);
    // The slot owner's current value is in the shared buffer; a buffer that lost its slot had the
    // value saved to its own storage. The offset is in bytes within the destination.
    const bool ownsSlot = source->atomicSlot >= 0 && m_SlotOwners[source->atomicSlot] == source;
    if (ownsSlot)
        destination->data->CopyFrom(*m_SharedCounters, static_cast<int64_t>(source->atomicSlot) * kCounterBytes, offset,
                                    kCounterBytes);
    else
        destination->data->CopyFrom(*source->counter, 0, offset, kCounterBytes);
}

bool ComputeStateGLES::BindStorage(GLInterfaceGLES& gl, DeviceStateGLES& state, ComputeBufferID id, int binding,
                                   int counterBinding, int counterOffset, bool read, bool write)
{
    // 1.
    ComputeBufferGLES* record = Find(id);
    // False here means nothing was bound. A false result further down, for a bad counter offset,
    // comes after the storage itself has been bound.
    if (record == nullptr)
        return false;
    // 2.
    if (binding >= 0)
        gl.BindShaderStorageBufferBase(binding, record->data->GetName());
    // 3.
    if (read)
        record->data->MarkUsed();
    // 4.
    MarkBarrierPendingGLES(state, kBarrierShaderStorage, record->stamp);
    // A second barrier kind for buffers with this flag, covering commands that take their
    // parameters from the buffer.
    if (record->flags & 0x100)
        MarkBarrierPendingGLES(state, kBarrierCommand, record->stamp);
    // 5.
    if (write)
    {
        // Must follow the pending checks above: they need the stamp of the previous write, which
        // this replaces with that of the coming dispatch.
        record->stamp = state.barrierCounter + 1;
        record->data->MarkWritten();
    }
    // 6.
    if (counterBinding < 0 || counterOffset < 0 || record->counter == nullptr)
        return true;
    // Keeps the slot index below kCounterSlots before it is used on the owner table. An offset of
    // 12 is slot 3.
    if (counterOffset >= kSharedCounterBytes)
    {
        LogFormat(kLogModeError, 0,
                  "Compute buffer counter offset %d lies outside the %d counter slots; the counter is not bound",
                  counterOffset, static_cast<int>(kCounterSlots));
        return false;
    }
    record->counterBinding = counterBinding;
    record->counterOffset = counterOffset;
    // The shared buffer is made when a counter is first bound and then kept until the destructor.
    if (m_SharedCounters == nullptr)
        m_SharedCounters = GetDataBufferPoolGLES().Acquire(kSharedCounterBytes, kDataBufferInternal, true);
    const int slot = counterOffset / kCounterBytes;
    ComputeBufferGLES* owner = m_SlotOwners[slot];
    if (owner != nullptr && owner != record)
    {
        // The previous owner's value goes back to its own storage.
        IssueBarrierNowGLES(gl, state, kBarrierAtomicCounter, owner->atomicStamp);
        owner->counter->CopyFrom(*m_SharedCounters, static_cast<int64_t>(slot) * kCounterBytes, 0, kCounterBytes);
        // With no slot, SetCounter and CopyCounter work on the old owner's own storage again,
        // which now holds the saved value.
        owner->atomicSlot = -1;
        m_SlotOwners[slot] = nullptr;
    }
    // The buffer is new to this slot, so its value has to be brought in. It comes from the slot
    // the buffer still owns, if there is one, and otherwise from its own storage.
    if (owner != record)
    {
        IssueBarrierNowGLES(gl, state, kBarrierAtomicCounter, record->atomicStamp);
        const bool ownsPrevious = record->atomicSlot >= 0 && m_SlotOwners[record->atomicSlot] == record;
        // Moving from slot 1 to slot 3 copies bytes 4 to 7 onto bytes 12 to 15. The two slots
        // differ whenever this branch runs, so the ranges within the one buffer do not overlap,
        // which GL requires.
        if (ownsPrevious)
            m_SharedCounters->CopyFrom(*m_SharedCounters, static_cast<int64_t>(record->atomicSlot) * kCounterBytes,
                                       static_cast<int64_t>(slot) * kCounterBytes, kCounterBytes);
        else
            m_SharedCounters->CopyFrom(*record->counter, 0, static_cast<int64_t>(slot) * kCounterBytes, kCounterBytes);
        // The old slot is given up after its value has been copied, leaving the buffer as owner of
        // one slot.
        if (ownsPrevious)
            m_SlotOwners[record->atomicSlot] = nullptr;
    }
    else
    {
        // The value is already in place and nothing is copied, so the barrier can wait and be
        // issued with the others before the dispatch.
        MarkBarrierPendingGLES(state, kBarrierAtomicCounter, record->atomicStamp);
    }
    record->atomicStamp = state.barrierCounter;
    record->atomicSlot = slot;
    m_SlotOwners[slot] = record;
    // The whole shared buffer is bound; the counter's offset in the shader's layout picks out the
    // slot.
    gl.BindAtomicCounterBufferBase(counterBinding, m_SharedCounters->GetName());
    return true;
}

// ---- Programs and constants ----

GLuint BuildComputeProgramGLES(GLInterfaceGLES& gl, const char* source, size_t length)
{
    // Zero, which GL never uses as a program name, is the result of every failure.
    if (!gl.GetCaps().hasComputeShaders || source == nullptr)
        return 0;
    // The source comes with a length and need not end in a zero byte; the copy supplies the
    // terminator that CompileShader's plain string needs.
    const std::string text(source, length);
    GLuint shader = gl.CompileShader(kComputeStage, text.c_str());
    if (!gl.CheckCompile(shader))
        return 0;
    GLuint program = gl.CreateComputeProgram(shader);
    // The linked program no longer needs the shader object, so it can go whether or not linking
    // succeeded.
    gl.DeleteShader(shader);
    GLint linked = 0;
    gl.gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        LogFormat(kLogModeError, 0, "ERROR: Unable to link compute shader!");
        gl.DeleteProgram(program);
        return 0;
    }
    return program;
}

bool WriteComputeConstantsGLES(GLInterfaceGLES& gl, GLuint program, const ComputeConstantGLES& p, const void* data,
                               size_t byteSize)
{
    // 1.
    const int expected = p.rows * p.columns * p.arraySize;
    // Counts 4-byte elements and drops a partial one. For an array of two 4-component rows 8 are
    // expected: 32 bytes fit, 48 bytes give 12 and a warning, and 28 bytes give 7 and are refused.
    const int given = static_cast<int>(byteSize / 4);
    // 2. - 3.
    if (given > expected)
        LogFormat(kLogModeWarning, 0,
                  "ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess "
                  "data is being discarded.",
                  given, expected);
    else if (given < expected)
    {
        LogFormat(kLogModeError, 0,
                  "ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set "
                  "uniform.",
                  given, expected);
        return false;
    }
    // 4.
    GLEntryPointsGLES& g = gl.gl;
    // GL reads as much as the array size and the uniform's shape call for, so surplus input is
    // ignored without being trimmed.
    const GLsizei n = p.arraySize;
    const GLfloat* f = static_cast<const GLfloat*>(data);
    const GLint* i = static_cast<const GLint*>(data);
    const GLuint* u = static_cast<const GLuint*>(data);
    const bool oneRow = p.rows == 1 && p.columns >= 1 && p.columns <= 4;
    if (p.type == 0 && p.rows >= 2 && p.rows <= 4 && p.columns >= 2 && p.columns <= 4)
    {
        // The key is rows then columns as two digits, so 3 rows of 4 columns give 34. The range
        // test admits nine shapes, eight of which have a case, leaving 44 for the default.
        switch (p.rows * 10 + p.columns)
        {
            case 22: g.glProgramUniformMatrix2fv(program, p.location, n, GL_FALSE, f); break;
            case 23: g.glProgramUniformMatrix2x3fv(program, p.location, n, GL_FALSE, f); break;
            case 24: g.glProgramUniformMatrix2x4fv(program, p.location, n, GL_FALSE, f); break;
            case 32: g.glProgramUniformMatrix3x2fv(program, p.location, n, GL_FALSE, f); break;
            case 33: g.glProgramUniformMatrix3fv(program, p.location, n, GL_FALSE, f); break;
            case 34: g.glProgramUniformMatrix3x4fv(program, p.location, n, GL_FALSE, f); break;
            case 42: g.glProgramUniformMatrix4x2fv(program, p.location, n, GL_FALSE, f); break;
            case 43: g.glProgramUniformMatrix4x3fv(program, p.location, n, GL_FALSE, f); break;
            default: g.glProgramUniformMatrix4fv(program, p.location, n, GL_FALSE, f); break;
        }
        return true;
    }
    // Past the matrices, a single row of 1 to 4 values is accepted. A float of 3 rows by 1 column
    // or an integer matrix is refused here.
    if (!oneRow || (p.type != 0 && p.rows != 1))
    {
        LogFormat(kLogModeError, 0,
                  "ComputeShader: no uniform setter for %i rows of %i columns; the uniform is not set", p.rows,
                  p.columns);
        return false;
    }
    // The type codes are those DescribeValue produces: 0 for float, 1 for int, anything else for
    // unsigned.
    switch (p.type)
    {
        case 0:
        {
            if (p.columns == 1) g.glProgramUniform1fv(program, p.location, n, f);
            else if (p.columns == 2) g.glProgramUniform2fv(program, p.location, n, f);
            else if (p.columns == 3) g.glProgramUniform3fv(program, p.location, n, f);
            else g.glProgramUniform4fv(program, p.location, n, f);
            break;
        }
        case 1:
            if (p.columns == 1) g.glProgramUniform1iv(program, p.location, n, i);
            else if (p.columns == 2) g.glProgramUniform2iv(program, p.location, n, i);
            else if (p.columns == 3) g.glProgramUniform3iv(program, p.location, n, i);
            else g.glProgramUniform4iv(program, p.location, n, i);
            break;
        default:
            if (p.columns == 1) g.glProgramUniform1uiv(program, p.location, n, u);
            else if (p.columns == 2) g.glProgramUniform2uiv(program, p.location, n, u);
            else if (p.columns == 3) g.glProgramUniform3uiv(program, p.location, n, u);
            else g.glProgramUniform4uiv(program, p.location, n, u);
            break;
    }
    return true;
}

// ---- Constant blocks ----

void SetComputeConstantBuffersGLES(GLInterfaceGLES& gl, int count, const ComputeResourceEntry* entries,
                                   uint32_t dirtyMask, size_t valueSize, const void* values)
{
    DataBufferPoolGLES& pool = GetDataBufferPoolGLES();
    for (int i = 0; i < count && entries != nullptr; ++i)
    {
        const ComputeResourceEntry& entry = entries[i];
        // Read as signed, so an unsigned value with all bits set becomes -1 and the entry is
        // skipped as unbound.
        const int32_t binding = static_cast<int32_t>(entry.value1);
        if (entry.block == nullptr || entry.block->object == nullptr || binding < 0)
            continue;
        ComputeConstantBlockGLES* block = static_cast<ComputeConstantBlockGLES*>(entry.block->object);
        // The mask has 32 bits, and a shift by 32 or more is undefined. An entry without a dirty
        // bit skips the upload and is bound with the contents it already has.
        if (i < 32 && (dirtyMask & (1u << i)) != 0)
        {
            // Added in 64 bits: an offset of 4294967280 plus 32 bytes would wrap to 16 in 32 bits
            // and pass the size test.
            const uint64_t end = static_cast<uint64_t>(entry.value0) + entry.value2;
            if (values == nullptr || end > valueSize || entry.value2 > block->size)
            {
                LogFormat(kLogModeError, 0,
                          "ComputeShader: constant block %d reads bytes %u to %llu of a %zu-byte value block into "
                          "%u bytes; not set",
                          i, entry.value0, static_cast<unsigned long long>(end), valueSize, block->size);
                // A refused entry is not bound either, so its binding point keeps whatever was
                // there.
                continue;
            }
            // Dispatches already queued may still read the old values, so fresh storage is taken.
            // It has the block's full size even when fewer bytes are uploaded.
            if (block->storage->IsInUse())
            {
                pool.Release(block->storage);
                block->storage = pool.Acquire(block->size, kDataBufferUniform, false);
            }
            if (entry.value2 != 0)
                block->storage->Upload(0, entry.value2, static_cast<const uint8_t*>(values) + entry.value0);
        }
        gl.BindUniformBufferBase(binding, block->storage->GetName());
        // Marking the storage here is what makes a later update exchange it instead of overwriting
        // it.
        block->storage->MarkUsed();
    }
}

// ---- Reflection ----

namespace
{
ComputeParameterDesc DescribeValue(const ValueParameter& value)
{
    // The layout's types: 0 float, 1 int, 2 bool, 5 unsigned; the kernel's
    // setters know float, int and the rest as unsigned.
    const int32_t type = value.type == 0 ? 0 : (value.type == 1 || value.type == 2) ? 1 : 2;
    return ComputeParameterDesc{value.nameID, type, value.location, value.arraySize, value.columns, value.rows};
}

template <typename Entry>
Entry* FindByName(dynamic_array<Entry>& list, int32_t nameID)
{
    // Returns the first match, as a pointer into the list that holds only until the list grows or
    // loses entries.
    for (Entry& entry : list)
    {
        if (entry.nameID == nameID)
            return &entry;
    }
    return nullptr;
}

// The program's random-write images: {name, binding from its layout}.
void ReflectImages(GLInterfaceGLES& gl, GLuint program, dynamic_array<ComputeNamedBinding>& out)
{
    GLint uniforms = 0;
    gl.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    char name[256];
    for (GLint i = 0; i < uniforms; ++i)
    {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        name[0] = '\0';
        gl.gl.glGetActiveUniform(program, static_cast<GLuint>(i), sizeof(name) - 1, &length, &arraySize, &type, name);
        // The length is clamped at both ends, so the name stays terminated inside the array even
        // if the query fails and leaves it at 0.
        name[std::min<size_t>(std::max<GLsizei>(length, 0), sizeof(name) - 1)] = '\0';
        if (!IsImageUniformTypeGLES(type))
            continue;
        const GLint location = gl.gl.glGetUniformLocation(program, name);
        GLint binding = 0;
        // For an image uniform the value GL returns is its image unit, which the shader's binding
        // layout set. Without a location the binding stays 0.
        if (location >= 0)
            gl.gl.glGetUniformiv(program, location, &binding);
        out.push_back(ComputeNamedBinding{GetShaderPropertyNameID(name), binding});
    }
}
}  // namespace

void ReflectComputeProgramGLES(GLInterfaceGLES& gl, GLuint program, ComputeProgramRecord& record,
                               dynamic_array<ComputeConstantBufferDesc>* descriptors,
                               dynamic_array<ComputeParameterDesc>* parameters, bool merge)
{
    // 1.
    if (!merge)
    {
        record.textures.clear();
        record.samplers.clear();
        record.images.clear();
        record.buffers.clear();
    }
    record.constantBuffers.clear();
    // 2.
    gl.MakeProgramCurrent(program, false, 0);
    GpuProgramParameters layout;
    ReflectUniformsGLES(gl, program, layout, nullptr);
    // 3.
    GLint groupSize[3] = {0, 0, 0};
    gl.gl.glGetProgramiv(program, GL_COMPUTE_WORK_GROUP_SIZE, groupSize);
    // Negative sizes become 0 before the conversion, which would otherwise turn them into huge
    // unsigned numbers.
    for (int axis = 0; axis < 3; ++axis)
        record.threadGroupSize[axis] = static_cast<uint32_t>(std::max(groupSize[axis], 0));
    // 4.
    if (parameters != nullptr)
    {
        for (const ValueParameter& value : layout.values)
            parameters->push_back(DescribeValue(value));
    }
    // 5.
    for (const ConstantBufferParameters& buffer : layout.constantBuffers)
    {
        if (descriptors != nullptr)
        {
            // The descriptor list may already describe this block from an earlier program. Its
            // size and any parameters it has are then kept, so the first program to describe a
            // block decides them.
            ComputeConstantBufferDesc* descriptor = FindByName(*descriptors, buffer.nameID);
            if (descriptor == nullptr)
            {
                descriptors->emplace_back();
                // Taken again after the insertion, since growing the list may move its elements.
                descriptor = &descriptors->back();
                descriptor->nameID = buffer.nameID;
                descriptor->sizeBytes = buffer.sizeBytes;
            }
            if (descriptor->parameters.empty())
            {
                for (const ValueParameter& value : buffer.values)
                    descriptor->parameters.push_back(DescribeValue(value));
            }
        }
        record.constantBuffers.push_back(ComputeNamedBinding{buffer.nameID, buffer.bindIndex});
    }
    // 6.
    for (const BufferParameter& buffer : layout.buffers)
    {
        if (buffer.nameID == -1 || buffer.location < 0)
            continue;  // a binding the program does not use, or a counter without its buffer
        // A negative binding means no counter; both counter fields then become -1, which
        // BindStorage takes as nothing to bind.
        const bool hasCounter = buffer.value1 >= 0;
        const ComputeBufferBinding reflected{buffer.nameID, buffer.location, hasCounter ? buffer.value1 : -1,
                                             hasCounter ? buffer.value2 : -1};
        if (merge)
        {
            // Names the record lacks are ignored, and recorded buffers this program does not use
            // keep their old binding.
            if (ComputeBufferBinding* existing = FindByName(record.buffers, buffer.nameID))
                *existing = reflected;
        }
        else
        {
            record.buffers.push_back(reflected);
        }
    }
    // 7.
    if (merge)
    {
        // Runs from the back because entries are erased on the way: removing index 1 of 3 moves
        // index 2 down, and that one has been visited already. The test before the decrement also
        // ends the unsigned loop correctly on an empty list.
        for (size_t i = record.textures.size(); i-- > 0;)
        {
            ComputeNamedBinding& entry = record.textures[i];
            const TextureParameter* found = nullptr;
            for (const TextureParameter& texture : layout.textures)
            {
                if (texture.nameID == entry.nameID)
                    found = &texture;
            }
            if (found != nullptr)
            {
                entry.binding = found->location;
                continue;
            }
            record.textures.erase(record.textures.begin() + i);
            // Samplers are matched to textures by index, so both lose the same entry; otherwise
            // the later samplers would slide onto the wrong textures. The check allows for a
            // shorter sampler list.
            if (i < record.samplers.size())
                record.samplers.erase(record.samplers.begin() + i);
        }
    }
    else
    {
        for (const TextureParameter& texture : layout.textures)
        {
            record.textures.push_back(ComputeNamedBinding{texture.nameID, texture.location});
            // One sampler entry is added per texture, keeping the index match that the merge
            // relies on.
            record.samplers.push_back(4);
        }
    }
    // 8.
    dynamic_array<ComputeNamedBinding> images(kMemTempAlloc);
    ReflectImages(gl, program, images);
    for (const ComputeNamedBinding& image : images)
    {
        if (merge)
        {
            // Unlike textures, recorded images that this program lacks are kept with their old
            // binding.
            if (ComputeNamedBinding* existing = FindByName(record.images, image.nameID))
                existing->binding = image.binding;
        }
        else
        {
            record.images.push_back(image);
        }
    }
}
