// The render thread's side of the command stream: each command read unit for
// unit as its writer wrote it (RenderCommandWriters.h) and performed on the
// real device. Blocks are used in place: the writer cannot reuse their bytes
// before the read position is released, which happens only after the
// device call returned. Client records resolve through their real-object
// slots, filled by the commands that created the real objects (commands
// run in order, so a slot is always set before a later command reads it).

#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadedByteQueue.h"
#include "Runtime/GfxDevice/AsyncCommands.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/threaded/ClientResources.h"
#include "Runtime/GfxDevice/threaded/RenderCommandPayloads.h"
#include "Runtime/GfxDevice/threaded/RenderCommands.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclaration.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cstring>

namespace
{
// The side streams that 10166 and 10167 switch between. Nothing in this
// system writes those two commands; the lists exist for the commands'
// handlers.
struct SideStreams
{
    // Guards both lists. The handler of ReturnToMainStream holds it while it moves a stream from
    // `active` to `finished`, so no other holder of the lock sees the stream between the two.
    Mutex mutex;
    dynamic_array<ThreadedByteQueue*> active{kMemTempJobAlloc};
    dynamic_array<ThreadedByteQueue*> finished{kMemTempJobAlloc};
};
SideStreams& GetSideStreams()
{
    // Built on the first call rather than at program start, so the two arrays and their memory
    // label do not depend on the order in which static objects are constructed.
    static SideStreams s_Streams;
    return s_Streams;
}

// Copies one unit of sizeof(T) bytes out of the stream, so T must be plain data laid out exactly
// as the writer laid it out. The copy may be changed freely and stays valid after the read
// position is released. When the stream ends early the result is a value-initialised T, which
// looks like a real payload of zeros: only reader.HasFailed() tells the two apart.
template<class T>
T ReadBlock(RenderCommandReader& reader, int32_t alignment)
{
    T value{};
    if (const void* unit = reader.Unit((int32_t)sizeof(T), alignment))
        std::memcpy(static_cast<void*>(&value), unit, sizeof(T));
    return value;
}

// Returns a pointer into the stream itself, or null when the unit could not be read. It holds only
// until the read position is released, so a handler must finish with it first. The result is const
// because the bytes may belong to a display list that is played again; a handler that has to
// replace fields copies them out.
template<class T>
const T* BlockInPlace(RenderCommandReader& reader, int32_t alignment)
{
    return static_cast<const T*>(reader.Unit((int32_t)sizeof(T), alignment));
}

// Reads 16 floats as one 64-byte unit. A failed read leaves the matrix as its default constructor
// made it, and the closing test of Perform then reports the command as cut short.
Matrix4x4f ReadMatrix(RenderCommandReader& reader)
{
    Matrix4x4f matrix;
    if (const void* unit = reader.Unit(64, 4))
        std::memcpy(matrix.m_Data, unit, 64);
    return matrix;
}

// Reinterprets the bits instead of converting the number: the word 0x3F800000 becomes 1.0f, where
// a cast would give 1065353216.0f. The memcpy does this without breaking the aliasing rules.
float AsFloat(uint32_t word)
{
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}

// Null comes back both for a null record and for a record whose real surface does not exist yet.
// Callers treat it differently: BindRenderTargets puts the screen surface in its place, others
// skip the device call, and some pass the null on. The cast goes through void, so the argument
// must be the address of the ClientSurface itself.
GfxRenderSurface* RealSurfaceOf(const void* record)
{
    return record != nullptr ? static_cast<const ClientSurface*>(record)->real : nullptr;
}

// The common description of a client surface record into its real record.
void CopySurfaceDescription(GfxRenderSurface* real, const GfxRenderSurface* record)
{
    // Only the common part is overwritten; bytes beyond sizeof(GfxRenderSurface) in either record
    // are untouched. Whatever the back end had changed in the common part of the real record is
    // replaced by the client's values.
    if (real != nullptr && record != nullptr)
        std::memcpy(real, record, sizeof(GfxRenderSurface));
}

// The commands after which the read position is released.
bool ReleasesAfter(uint32_t id)
{
    // True makes ExecuteNextCommand release the read position at once, false makes it call
    // ReleaseAtBoundary. A new command falls into the second group unless it is listed here or its
    // id lies in one of the ranges below.
    switch (id)
    {
    case 10004: case 10009: case 10010: case 10011: case 10012: case 10033: case 10038: case 10040: case 10042:
    case 10043: case 10046: case 10047: case 10080: case 10082: case 10084: case 10085: case 10086: case 10087:
    case 10088: case 10089: case 10091: case 10092: case 10094: case 10102: case 10112: case 10113: case 10114:
    case 10115: case 10124: case 10125: case 10126: case 10141: case 10150: case 10151: case 10154: case 10156:
        return true;
    default:
        // Both ranges include their ends and leave a gap between them: 10064 and 10067 give true,
        // 10065 and 10066 give false.
        return (id >= 10055 && id <= 10064) || (id >= 10067 && id <= 10077);
    }
}
}  // namespace

// A reader carries the position within its stream, so the same stream has to get the same reader
// back for each of its commands. The main stream and the playback levels have readers of their
// own; any other stream shares m_OtherReader, which serves one queue at a time.
RenderCommandReader& GfxDeviceWorker::ReaderFor(ThreadedByteQueue& stream)
{
    if (m_MainReader.GetQueue() == &stream)
        return m_MainReader;
    for (size_t level = 0; level < m_PlaybackStreams.size(); ++level)
    {
        if (m_PlaybackStreams[level] == &stream)
            return m_PlaybackReaders[level];
    }
    // Attached again only when the stream differs from the last one served, so consecutive
    // commands of one side stream go on with the reader's existing state.
    if (m_OtherReader.GetQueue() != &stream)
        m_OtherReader.SetQueue(&stream);
    return m_OtherReader;
}

bool GfxDeviceWorker::ExecuteNextCommand(ThreadedByteQueue& stream)
{
    // Kept as a reference while Perform runs, and Perform may open or close a playback level. The
    // array of playback readers must therefore never be resized by a handler, or this reference
    // would dangle when the position is released below.
    RenderCommandReader& reader = ReaderFor(stream);
    const uint32_t id = reader.U32();
    // The failure test comes first in effect: an id from a failed read means nothing, even if its
    // value happens to be a handled one.
    if (reader.HasFailed() || !IsHandledRenderCommand(id))
    {
        // The payload is not read: nothing after this id can be trusted.
        ReportUnhandledCommand(GetLastRenderCommandId(), id, &stream);
        // Stored after the report, so that the message names the command before the bad one. If
        // 10042 ran and 77 follows, the report gets 10042 as the last command and 77 as the
        // unhandled one.
        SetLastRenderCommandId(id);
        MarkStopped();
        return false;
    }
    const bool performed = Perform(id, reader);
    SetLastRenderCommandId(id);
    // Both tests are needed. A handler can return false without a failed read, as BeginDisplayList
    // does for a null list, and some handlers return the result of another function, so the
    // reader's own state is checked as well.
    if (!performed || reader.HasFailed())
    {
        LogFormat(kLogModeError, 0, "Gfx command %d (%s) ended inside its payload; the render thread stops reading",
                  (int)id, GetRenderCommandName(id));
        MarkStopped();
        return false;
    }
    // 10116 and 10117 switched streams: the reader of this one keeps its
    // position until the level below resumes.
    if (ReleasesAfter(id))
        reader.Release();
    else
        reader.ReleaseAtBoundary();
    // The reply comes last, after the handler has stored its results through the pointers in the
    // payload, so a client woken here can read them at once. Each waiting command must give
    // exactly one signal: a surplus one would let the next WaitForReply return before its command
    // ran.
    if ((GetRenderCommandFlags(id) & kRenderCmdWait) != 0)
        Signal(kReplyReady);
    return true;
}

const void* GfxDeviceWorker::ReadUploadData(RenderCommandReader& reader, size_t n, bool noCopy)
{
    // The returned data may lie in m_Scratch, so it holds only until the next read that uses that
    // array. A handler that needs several blocks at the same time must give each its own array, as
    // the shader command does.
    return reader.Upload(n, noCopy, m_Scratch);
}

void GfxDeviceWorker::FreeScratch()
{
    // Gives the memory back instead of only setting the size to zero, so one large texture does
    // not keep its bytes allocated. Handlers call it after the device call, since the pixels may
    // lie in this array. Commands such as WriteSkinMatrices and FillBuffer do not call it and
    // leave the capacity for later reads.
    m_Scratch.clear_dealloc();
}

// Contract of each case: read exactly the units the writer wrote, in the same order, even when the
// command is then dropped, because the next id is read from where this case stops. Use `break` for
// a command that was read whole but could not be carried out, and `return false` only when reading
// cannot go on, since that stops the worker for good.
bool GfxDeviceWorker::Perform(uint32_t id, RenderCommandReader& r)
{
    // Dereferenced without a test, so a real device must exist before any command is executed;
    // ReplayDisplayListNow checks this before it starts.
    GfxDevice& d = *m_RealDevice;
    switch (id)
    {
    // --- Plain state ---
    case kRenderCmd_ForgetCachedState: d.ForgetCachedState(); break;
    case kRenderCmd_SetDeviceValue: d.SetDeviceValue((int)r.U32()); break;
    case kRenderCmd_ClearTarget:
    {
        const ClearTargetPayload* block = BlockInPlace<ClearTargetPayload>(r, 4);
        if (block == nullptr)
            return false;
        const ColorRGBAf color(block->color[0], block->color[1], block->color[2], block->color[3]);
        d.ClearTarget(block->flags, color, block->depth, block->stencil);
        break;
    }
    case kRenderCmd_SetUserWindingFlip: d.SetUserWindingFlip(r.U32() != 0); break;
    case kRenderCmd_OverrideCullMode: d.OverrideCullMode((int)r.U32()); break;
    case kRenderCmd_SetFlipProjectionY: d.SetFlipProjectionY(r.U32() != 0); break;
    case kRenderCmd_BlendBarrier: d.BlendBarrier(); break;
    // The record belongs to the client and already holds the source state; only its `real` slot is
    // filled here. The bind commands further down translate a record through that slot, so this
    // command has to come before them in the stream. The three cases that follow work the same
    // way.
    case kRenderCmd_MakeBlendStateObject:
    {
        ClientBlendState* record = r.Pointer<ClientBlendState>();
        if (record != nullptr)
            record->real = d.MakeBlendStateObject(record->sourceState);
        break;
    }
    case kRenderCmd_MakeDepthStateObject:
    {
        ClientDepthState* record = r.Pointer<ClientDepthState>();
        if (record != nullptr)
            record->real = d.MakeDepthStateObject(record->sourceState);
        break;
    }
    case kRenderCmd_MakeStencilStateObject:
    {
        ClientStencilState* record = r.Pointer<ClientStencilState>();
        if (record != nullptr)
            record->real = d.MakeStencilStateObject(record->sourceState);
        break;
    }
    case kRenderCmd_MakeRasterStateObject:
    {
        ClientRasterState* record = r.Pointer<ClientRasterState>();
        if (record != nullptr)
            record->real = d.MakeRasterStateObject(record->sourceState);
        break;
    }
    case kRenderCmd_BindBlendState:
        d.BindBlendState(ClientResourceRecords::RealState(r.Pointer<const DeviceBlendState>()));
        break;
    case kRenderCmd_BindDepthState:
        d.BindDepthState(ClientResourceRecords::RealState(r.Pointer<const DeviceDepthState>()));
        break;
    case kRenderCmd_BindStencilState:
    {
        const DeviceStencilState* record = r.Pointer<const DeviceStencilState>();
        // Read in a statement of its own: C++ does not fix the order in which call arguments are
        // evaluated, so two reads inside one call could take the units in the wrong order. The
        // other cases follow the same rule and leave at most one read in a call's argument list.
        const int stencilRef = (int)r.U32();
        d.BindStencilState(ClientResourceRecords::RealState(record), stencilRef);
        break;
    }
    case kRenderCmd_BindRasterState:
        d.BindRasterState(ClientResourceRecords::RealState(r.Pointer<const DeviceRasterState>()));
        break;
    case kRenderCmd_EnableSRGBOutput: d.EnableSRGBOutput(r.U32() != 0); break;
    case kRenderCmd_SetModelMatrix: d.SetModelMatrix(ReadMatrix(r)); break;
    case kRenderCmd_SetCameraViewMatrix: d.SetCameraViewMatrix(ReadMatrix(r)); break;
    case kRenderCmd_SetCameraProjection: d.SetCameraProjection(ReadMatrix(r)); break;
    case kRenderCmd_RecomputeViewProjection: d.RecomputeViewProjection(); break;
    // Only the low byte counts: 0x00000101 is true, 0x00000100 is false. The other boolean
    // commands in this group test the whole word.
    case kRenderCmd_SetMirroredModelWinding: d.SetMirroredModelWinding((r.U32() & 0xFF) != 0); break;
    case kRenderCmd_SetViewportRect:
    {
        const int32_t* rect = static_cast<const int32_t*>(r.Unit(16, 4));
        if (rect == nullptr)
            return false;
        d.SetViewportRect(rect[0], rect[1], rect[2], rect[3]);
        break;
    }
    case kRenderCmd_SetScissorBox:
    {
        const int32_t* rect = static_cast<const int32_t*>(r.Unit(16, 4));
        if (rect == nullptr)
            return false;
        d.SetScissorBox(RectInt{rect[0], rect[1], rect[2], rect[3]});
        break;
    }
    case kRenderCmd_TurnOffScissor: d.TurnOffScissor(); break;
    case kRenderCmd_BindTextureUnits:
    {
        const uint32_t* pair = static_cast<const uint32_t*>(r.Unit(8, 4));
        if (pair == nullptr)
            return false;
        const uint32_t stage = pair[0], count = pair[1];
        const void* bindings = r.Array(count, sizeof(GfxTextureBinding), 4);
        // Failure is taken from the reader, not from a null pointer, so an empty array is not
        // mistaken for a stream that ended, whatever pointer Array returns for a count of zero.
        if (r.HasFailed())
            return false;
        d.BindTextureUnits((ShaderStage)stage, (int)count, static_cast<const GfxTextureBinding*>(bindings));
        break;
    }
    case kRenderCmd_ApplyTextureSampling:
    {
        const TextureSamplingPayload* b = BlockInPlace<TextureSamplingPayload>(r, 4);
        if (b == nullptr)
            return false;
        d.ApplyTextureSampling(b->texture, b->dimension, b->filterMode, b->wrapMode, b->anisotropy, b->mipBias,
                               b->hasMipMaps != 0, b->compareMode, b->colorSpace);
        break;
    }
    case kRenderCmd_UploadProgramConstants:
    {
        const uint64_t flatSize = r.Word64();
        const void* flat = r.Bytes((size_t)flatSize, m_Scratch);
        if (flat == nullptr)
            return false;
        ShaderPropertySheet sheet(kMemTempAlloc);
        // Damaged properties do not stop the worker: the byte count came first and all the bytes
        // have been read, so the stream already stands at the next command.
        if (sheet.ReadFlat(flat, (size_t)flatSize))
            d.UploadProgramConstants(sheet);
        else
            LogFormat(kLogModeError, 0, "UploadProgramConstants: the serialized properties are damaged; nothing uploaded");
        break;
    }
    case kRenderCmd_UploadProgramConstantsFromBlock:
    {
        // The payload is a pointer and carries one reference to the sheet. That reference keeps
        // the sheet alive until the upload and is given back right after it, so the sheet must not
        // be touched after the Release.
        ShaderPropertySheet* sheet = r.Pointer<ShaderPropertySheet>();
        if (sheet != nullptr)
        {
            d.UploadProgramConstantsFromBlock(*sheet);
            sheet->Release(kMemShader);
        }
        break;
    }
    case kRenderCmd_SetShadersMainThread:
    {
        const ShadersPayload* block = BlockInPlace<ShadersPayload>(r, 8);
        if (block == nullptr)
            return false;
        const uint8_t* values[6] = {};
        for (int stage = 0; stage < 6; ++stage)
        {
            // A stage without a program has no size word and no bytes in the stream. With programs
            // in stages 0 and 1 only, two size-and-bytes pairs follow the block; reading a pair
            // for an empty stage would consume the next command.
            if (block->programs[stage] == nullptr)
                continue;
            const uint32_t size = r.U32();
            // Each stage has its own scratch array because all the value blocks must stay valid
            // together until the device call after the loop. With one shared array, a later stage
            // could overwrite the values of an earlier one.
            values[stage] = static_cast<const uint8_t*>(r.Bytes(size, m_StageScratch[stage]));
            if (r.HasFailed())
                return false;
            // The bytes are read before this test because they are in the stream whether or not
            // the stage has parameters; only the pointer is dropped.
            if (block->parameters[stage] == nullptr)
                values[stage] = nullptr;
        }
        // The virtual call decides whether the cast below is valid: only a device that answers
        // true may be treated as a GfxThreadableDevice. For the others the prepared values have
        // been read to keep the stream in step, but are not passed on.
        if (d.AppliesPreparedParameters())
            static_cast<GfxThreadableDevice&>(d).ApplyGpuProgram(block->programs, block->parameters, values);
        else
            d.SetShadersMainThread(block->programs, block->parameters);
        break;
    }
    case kRenderCmd_FreeShaderSubProgram: d.FreeShaderSubProgram(r.Pointer<Tintwork::SubProgram>()); break;
    case kRenderCmd_WriteConstantBlock:
    {
        const ConstantBlockPayload block = ReadBlock<ConstantBlockPayload>(r, 8);
        const void* data = nullptr;
        // Without data no bytes follow the block, and the device gets the size with a null
        // pointer.
        if (block.hasData != 0)
        {
            data = r.Bytes((size_t)block.size, m_Scratch);
            if (data == nullptr)
                return false;
        }
        d.WriteConstantBlock(block.blockId, (uint32_t)block.size, data);
        break;
    }

    // --- Asynchronous commands and dynamic batches ---
    case kRenderCmd_FinishAllAsyncCommands: d.FinishAllAsyncCommands(); break;
    case kRenderCmd_FinishAsyncCommand: d.GetAsyncCommandTable().FinishIndex(d, r.U32()); break;
    case kRenderCmd_RunAsyncCommand:
    case kRenderCmd_RunAsyncCommandBatch:
    {
        // Code and data addresses travel as 64-bit words whatever the pointer size of the
        // platform, so the value is narrowed through uintptr_t.
        const GfxAsyncCommandFunc function = reinterpret_cast<GfxAsyncCommandFunc>((uintptr_t)r.Word64());
        const uint32_t count = r.U32();
        const GfxAsyncCommandArgs* args =
            static_cast<const GfxAsyncCommandArgs*>(r.Array(count, sizeof(GfxAsyncCommandArgs), 8));
        uint32_t topology = 0;
        DynamicVBOChunkHandle chunk;
        // The batch form has the same beginning and appends the topology and the chunk handle
        // after the argument records, so these two reads must stay behind the array.
        if (id == kRenderCmd_RunAsyncCommandBatch)
        {
            topology = r.U32();
            chunk = ReadBlock<DynamicVBOChunkHandle>(r, 8);
        }
        // One test after the last read covers all of them, relying on the reader to remember an
        // earlier failure. It must come before the loop below, which reads `args` for `count`
        // entries.
        if (r.HasFailed())
            return false;
        // The records name client buffers: the real ones go to the device
        // (a copy, so that a display list's bytes stay as recorded).
        dynamic_array<GfxAsyncCommandArgs> real(kMemTempAlloc);
        real.resize_uninitialized(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            // The whole record is copied first and the two buffers are replaced afterwards; in the
            // other order the copy would bring the client's buffers back. This also fills every
            // element of the uninitialised array.
            real[i] = args[i];
            real[i].vertexBuffer = ClientResourceRecords::RealBuffer(args[i].vertexBuffer);
            real[i].indexBuffer = ClientResourceRecords::RealBuffer(args[i].indexBuffer);
        }
        if (id == kRenderCmd_RunAsyncCommand)
            d.RunAsyncCommand(function, real.data(), (int)count);
        else
            d.RunAsyncCommandBatch(function, real.data(), (int)count, (int)topology, &chunk);
        break;
    }
    case kRenderCmd_OpenDynamicBatch:
    {
        const OpenDynamicBatchPayload* b = BlockInPlace<OpenDynamicBatchPayload>(r, 8);
        if (b == nullptr)
            return false;
        d.OpenDynamicBatch(b->bindings, b->channelMask, b->vertexStride, ResolveVertexDeclaration(b->declaration, d),
                           (uint32_t)b->maxVertices, (uint32_t)b->maxIndices, b->topology);
        break;
    }
    case kRenderCmd_AppendDynamicBatchGeometry:
    {
        const AppendDynamicBatchPayload* b = BlockInPlace<AppendDynamicBatchPayload>(r, 8);
        if (b == nullptr)
            return false;
        // The matrix is in the payload, but the vertex data and the indices are only pointers, so
        // what they point to must stay alive until this command has run. Without vertex data the
        // append is dropped and the stream goes on.
        Matrix4x4f transform;
        std::memcpy(transform.m_Data, b->transform, 64);
        if (b->vertexData != nullptr)
            d.AppendDynamicBatchGeometry(transform, *b->vertexData, b->firstVertex, b->vertexCount, b->indices,
                                         b->indexCount, b->transformFlags);
        break;
    }
    case kRenderCmd_CloseDynamicBatch: d.CloseDynamicBatch(r.U32()); break;
    case kRenderCmd_CountPassSetup: d.CountPassSetup(); break;
    // The three drop commands differ only in the memory label handed to Release, so the writer has
    // to choose the one that fits how the object was allocated. Each gives back one reference
    // carried by the command.
    case kRenderCmd_DropSharedMeshData:
        if (ThreadSharedObject* object = r.Pointer<ThreadSharedObject>())
            object->Release(kMemVertexData);
        break;
    case kRenderCmd_DropSharedTextureData:
        if (ThreadSharedObject* object = r.Pointer<ThreadSharedObject>())
            object->Release(kMemTexture);
        break;
    case kRenderCmd_DropSharedObject:
        if (ThreadSharedObject* object = r.Pointer<ThreadSharedObject>())
            object->Release(kMemTempJobAlloc);
        break;

    // --- Skin buffers ---
    case kRenderCmd_NewSkinMatrixBuffer:
    {
        ThreadedGPUSkinPoseBuffer* record = r.Pointer<ThreadedGPUSkinPoseBuffer>();
        if (record != nullptr)
            record->real = d.NewSkinMatrixBuffer();
        break;
    }
    // The client's record dies here on the render thread, after the commands before it in the
    // stream have used it. The client must not write the pointer into any command after this one.
    // The real buffer goes first, because its pointer is kept in the record.
    case kRenderCmd_FreeSkinMatrixBuffer:
    {
        ThreadedGPUSkinPoseBuffer* record = r.Pointer<ThreadedGPUSkinPoseBuffer>();
        if (record == nullptr)
            break;
        if (record->real != nullptr)
            d.FreeSkinMatrixBuffer(record->real);
        QUARN_DELETE(record, kMemGfxThread);
        break;
    }
    case kRenderCmd_WriteSkinMatrices:
    {
        ThreadedGPUSkinPoseBuffer* record = r.Pointer<ThreadedGPUSkinPoseBuffer>();
        const uint32_t count = r.U32();
        // The count is widened before the multiplication: 67108864 matrices of 64 bytes are
        // 4294967296 bytes, which would become 0 in 32-bit arithmetic.
        const void* data = ReadUploadData(r, (size_t)count * 64, false);
        // Null is accepted for a count of zero, where there is nothing to upload; with a count
        // above zero it means the matrices could not be read.
        if (data == nullptr && count != 0)
            return false;
        d.WriteSkinMatrices(ClientResourceRecords::RealSkinBuffer(record), static_cast<const Matrix4x4f*>(data),
                            (int)count);
        break;
    }
    case kRenderCmd_RunGpuSkinning:
    {
        const GpuSkinningPayload* b = BlockInPlace<GpuSkinningPayload>(r, 8);
        if (b == nullptr)
            return false;
        // Copied because the weights buffer has to be replaced by the real one, and the payload in
        // the stream must stay as it was written.
        GPUSkinningInfo info = b->info;
        info.weightsBuffer = ClientResourceRecords::RealBuffer(b->info.weightsBuffer);
        d.RunGpuSkinning(info, ClientResourceRecords::RealBuffer(b->source),
                         ClientResourceRecords::RealSkinBuffer(b->poseBuffer),
                         ClientResourceRecords::RealBuffer(b->destination), b->values[0], b->values[1], b->values[2],
                         b->flag != 0);
        break;
    }

    // --- Render surfaces ---
    case kRenderCmd_BackendCreateColorSurface:
    case kRenderCmd_BackendCreateDepthSurface:
    {
        ClientSurface* record = r.Pointer<ClientSurface>();
        const uint32_t createFlags = r.U32();
        GfxRenderSurface* real = RealSurfaceOf(record);
        // Both units have been read by now, so a surface without a real record can be skipped
        // without losing the position in the stream.
        if (real == nullptr)
            break;
        CopySurfaceDescription(real, record);
        const bool made = id == kRenderCmd_BackendCreateColorSurface ? d.BackendCreateColorSurface(real, createFlags)
                                                                      : d.BackendCreateDepthSurface(real, createFlags);
        if (!made)
        {
            // The failure flag goes into both records. CopySurfaceDescription later writes the
            // client's common part over the real one, so a flag set only in the real record would
            // be lost at the next texture id change.
            real->flags |= 0x40;
            record->flags |= 0x40;
        }
        break;
    }
    case kRenderCmd_OnSurfaceTextureIdChanged:
    {
        ClientSurface* record = r.Pointer<ClientSurface>();
        const GfxTextureId previous = r.U32();
        GfxRenderSurface* real = RealSurfaceOf(record);
        if (real == nullptr)
            break;
        // The description is copied again before the call, so the device finds the record's
        // present fields in the real surface, and the id passed beside it can be compared with
        // them.
        CopySurfaceDescription(real, record);
        d.OnSurfaceTextureIdChanged(real, previous);
        break;
    }
    case kRenderCmd_BackendDestroySurface:
        if (GfxRenderSurface* real = RealSurfaceOf(r.Pointer<ClientSurface>()))
            d.BackendDestroySurface(real);
        break;
    case kRenderCmd_DropSurfaceContents:
        d.DropSurfaceContents(RealSurfaceOf(r.Pointer<ClientSurface>()));
        break;
    case kRenderCmd_BindRenderTargets:
    {
        // Read as a copy because the surface pointers are rewritten below from client records to
        // real ones; in a display list the original bytes are needed again at the next playback.
        RenderTargetSetup setup = ReadBlock<RenderTargetSetup>(r, 8);
        if (r.HasFailed())
            return false;
        // Keeps the index inside the colour array: a count of -1 gives 0, so the loop does
        // nothing, and a count above the maximum gives the maximum.
        const int count = std::clamp(setup.colorCount, 0, (int)kMaxColorRenderTargets);
        for (int i = 0; i < count; ++i)
        {
            GfxRenderSurface* real = RealSurfaceOf(setup.color[i]);
            // A target without a real surface stands for the screen. The depth target below is
            // handled the same way with the screen's depth surface.
            setup.color[i] = real != nullptr ? real : d.GetScreenColorSurface();
        }
        GfxRenderSurface* realDepth = RealSurfaceOf(setup.depth);
        setup.depth = realDepth != nullptr ? realDepth : d.GetScreenDepthSurface();
        d.BindRenderTargets(setup);
        break;
    }
    case kRenderCmd_ResolveMultisampledColor:
    {
        GfxRenderSurface* source = RealSurfaceOf(r.Pointer<ClientSurface>());
        GfxRenderSurface* destination = RealSurfaceOf(r.Pointer<ClientSurface>());
        d.ResolveMultisampledColor(source, destination);
        break;
    }
    case kRenderCmd_CopyDepthSurfaceToTexture:
    {
        const SurfacePairPayload b = ReadBlock<SurfacePairPayload>(r, 8);
        d.CopyDepthSurfaceToTexture(RealSurfaceOf(b.source), RealSurfaceOf(b.destination));
        break;
    }
    case kRenderCmd_ConfigureSurface:
    {
        const ConfigureSurfacePayload b = ReadBlock<ConfigureSurfacePayload>(r, 8);
        d.ConfigureSurface(RealSurfaceOf(b.surface), b.value, b.mask);
        break;
    }
    case kRenderCmd_NewSurfaceRecord:
    {
        ClientSurface* record = r.Pointer<ClientSurface>();
        const bool isColor = (r.U32() & 0xFF) != 0;
        // This fills the slot that the create, bind and copy commands look up. Create commands do
        // nothing for a record whose slot is still null, so this command has to come first.
        if (record != nullptr)
            record->real = d.NewSurfaceRecord(isColor);
        break;
    }
    case kRenderCmd_ShareSurface:
    {
        // The destination comes first in the stream here, the reverse of ResolveMultisampledColor
        // above; swapping these two reads would share the surfaces the wrong way round.
        GfxRenderSurface* destination = RealSurfaceOf(r.Pointer<ClientSurface>());
        GfxRenderSurface* source = RealSurfaceOf(r.Pointer<ClientSurface>());
        if (destination != nullptr && source != nullptr)
            d.ShareSurface(destination, source);
        break;
    }
    case kRenderCmd_FreeSurfaceRecord:
    {
        ClientSurface* record = r.Pointer<ClientSurface>();
        if (record == nullptr)
            break;
        if (record->real != nullptr)
            d.FreeSurfaceRecord(record->real);
        // The record is freed with QUARN_FREE, where the skin buffer and compute records use
        // QUARN_DELETE; the call must match how the client allocated the record. It comes after
        // the real surface is freed, since the pointer to that surface is read from the record.
        QUARN_FREE(kMemGfxThread, record);
        break;
    }
    case kRenderCmd_SetScreenSurfaces:
    {
        GfxRenderSurface* color = RealSurfaceOf(r.Pointer<ClientSurface>());
        GfxRenderSurface* depth = RealSurfaceOf(r.Pointer<ClientSurface>());
        d.SetScreenSurfaces(color, depth);
        break;
    }
    case kRenderCmd_CopyScreenToRenderTexture:
    {
        const CopyScreenPayload b = ReadBlock<CopyScreenPayload>(r, 8);
        d.CopyScreenToRenderTexture(RealSurfaceOf(b.source), RealSurfaceOf(b.destination), b.x, b.y, b.width,
                                    b.height);
        break;
    }
    case kRenderCmd_OnBackBufferChanged:
    {
        const int value = (int)(int64_t)r.Word64();
        ClientSurface* color = r.Pointer<ClientSurface>();
        ClientSurface* depth = r.Pointer<ClientSurface>();
        // The device is told first and asked for its screen surfaces afterwards, because the
        // change may replace them. Asking earlier could leave the client's two records pointing at
        // surfaces that no longer exist.
        d.OnBackBufferChanged(value);
        if (color != nullptr)
            color->real = d.GetScreenColorSurface();
        if (depth != nullptr)
            depth->real = d.GetScreenDepthSurface();
        break;
    }

    // --- Textures ---
    case kRenderCmd_AdoptExternalTexture:
    {
        const ExternalTexturePayload b = ReadBlock<ExternalTexturePayload>(r, 8);
        d.AdoptExternalTexture(b.texture, reinterpret_cast<void*>((uintptr_t)b.nativeRecord), b.value);
        break;
    }
    case kRenderCmd_ForgetExternalTexture: d.ForgetExternalTexture(r.U32()); break;
    case kRenderCmd_LoadTexture2D:
    {
        const LoadTexture2DPayload b = ReadBlock<LoadTexture2DPayload>(r, 4);
        // Bit 0 of the upload flags selects the no-copy form: flags of 5 ask for it, flags of 4 do
        // not. The cube, 3D and array uploads use the same bit, while PatchTexture2DRegion always
        // passes false.
        const void* pixels = ReadUploadData(r, b.size, (b.uploadFlags & 1) != 0);
        if (r.HasFailed())
            return false;
        d.LoadTexture2D(b.texture, b.dimension, pixels, b.size, b.width, b.height, b.format, b.mipCount,
                        b.uploadFlags, b.usageMode, b.colorSpace);
        FreeScratch();
        break;
    }
    case kRenderCmd_PatchTexture2DRegion:
    {
        const PatchTexture2DPayload b = ReadBlock<PatchTexture2DPayload>(r, 4);
        const void* pixels = ReadUploadData(r, b.size, false);
        if (r.HasFailed())
            return false;
        d.PatchTexture2DRegion(b.texture, pixels, b.size, b.mipLevel, b.x, b.y, b.width, b.height, b.format,
                               b.colorSpace);
        FreeScratch();
        break;
    }
    case kRenderCmd_LoadTextureCube:
    {
        const LoadTextureCubePayload b = ReadBlock<LoadTextureCubePayload>(r, 4);
        const void* pixels = ReadUploadData(r, b.size, (b.uploadFlags & 1) != 0);
        if (r.HasFailed())
            return false;
        d.LoadTextureCube(b.texture, pixels, b.size, b.faceSize, b.format, b.mipCount, b.colorSpace, b.uploadFlags,
                          b.value);
        FreeScratch();
        break;
    }
    case kRenderCmd_LoadTexture3D:
    {
        const LoadTexture3DPayload b = ReadBlock<LoadTexture3DPayload>(r, 4);
        const void* pixels = ReadUploadData(r, b.size, (b.uploadFlags & 1) != 0);
        if (r.HasFailed())
            return false;
        d.LoadTexture3D(b.texture, pixels, b.size, b.width, b.height, b.depth, b.format, b.mipCount, b.uploadFlags);
        FreeScratch();
        break;
    }
    case kRenderCmd_LoadTexture2DArray:
    {
        const LoadTexture2DArrayPayload b = ReadBlock<LoadTexture2DArrayPayload>(r, 8);
        // The size covers all slices: 4096 bytes each and 6 slices make 24576. A negative slice
        // count is taken as 0; cast straight to size_t it would turn into an enormous size. The
        // device still receives the count as written.
        const size_t total = (size_t)b.sliceSize * (size_t)std::max(b.slices, 0);
        const void* pixels = ReadUploadData(r, total, (b.uploadFlags & 1) != 0);
        if (r.HasFailed())
            return false;
        d.LoadTexture2DArray(b.texture, pixels, (size_t)b.sliceSize, b.width, b.height, b.slices, b.format,
                             b.mipCount, b.uploadFlags, b.colorSpace);
        FreeScratch();
        break;
    }
    case kRenderCmd_FreeTexture: d.FreeTexture(r.U32()); break;
    case kRenderCmd_NewSparseTexture:
    {
        const SparseTexturePayload b = ReadBlock<SparseTexturePayload>(r, 8);
        const GfxTileSize size = d.NewSparseTexture(b.texture, b.width, b.height, b.format, b.mipCount, b.colorSpace);
        // The tile size goes straight into memory owned by the client, which has to keep it alive
        // until this command has run.
        if (b.result != nullptr)
            *b.result = size;
        r.Release();
        break;
    }
    case kRenderCmd_LoadSparseTextureTile:
    {
        const SparseTilePayload b = ReadBlock<SparseTilePayload>(r, 4);
        // A size of zero means that no upload data follows the payload at all, so nothing may be
        // read for it. The device is then called with null pixels and size 0.
        const void* pixels = b.size != 0 ? ReadUploadData(r, b.size, false) : nullptr;
        if (r.HasFailed())
            return false;
        d.LoadSparseTextureTile(b.texture, b.tileX, b.tileY, b.mip, pixels, b.size, b.value);
        FreeScratch();
        break;
    }
    case kRenderCmd_CopyWholeTexture:
    {
        const uint32_t* pair = static_cast<const uint32_t*>(r.Unit(8, 4));
        if (pair == nullptr)
            return false;
        d.CopyWholeTexture(pair[0], pair[1]);
        break;
    }
    case kRenderCmd_CopyTextureElement:
    {
        const CopyTextureElementPayload b = ReadBlock<CopyTextureElementPayload>(r, 4);
        d.CopyTextureElement(b.source, b.sourceElement, b.sourceMip, b.destination, b.destinationElement,
                             b.destinationMip, b.value0, b.value1);
        break;
    }
    case kRenderCmd_CopyTextureBox:
    {
        const CopyTextureBoxPayload b = ReadBlock<CopyTextureBoxPayload>(r, 4);
        d.CopyTextureBox(b.source, b.sourceElement, b.sourceMip, b.sourceX, b.sourceY, b.width, b.height,
                         b.destination, b.destinationElement, b.destinationMip, b.destinationX, b.destinationY,
                         b.value0, b.value1);
        break;
    }

    // --- Frames ---
    case kRenderCmd_StartFrame: d.StartFrame(); break;
    case kRenderCmd_FinishFrame: d.FinishFrame(); break;
    case kRenderCmd_ShowFrame:
    {
        const PresentPayload pair = ReadBlock<PresentPayload>(r, 4);
        // The parameter block is in the stream only when this word is not zero, so reading it
        // regardless would consume the next command.
        if (pair.hasParams != 0)
        {
            const GfxPresentParams params = ReadBlock<GfxPresentParams>(r, 4);
            if (r.HasFailed())
                return false;
            d.ShowFrameWithParams(&params);
        }
        else
        {
            d.ShowFrame();
        }
        // Only the lowest bit asks for the signal. It is given before the frame count is stored,
        // so a client woken by it must not assume that GetPresentedFrame() already includes this
        // frame.
        if ((pair.firstPending & 1) != 0)
            Signal(kPresentDone);
        __atomic_thread_fence(__ATOMIC_SEQ_CST);
        // Stored after the device has shown the frame, with release ordering, so a thread that
        // reads this count through GetPresentedFrame() also sees the writes made before it.
        SetPresentedFrame(pair.presentCount);
        break;
    }
    case kRenderCmd_HandleInvalidState:
    {
        uint8_t* result = r.Pointer<uint8_t>();
        const bool recovered = d.HandleInvalidState();
        if (result != nullptr)
            *result = recovered ? 1 : 0;
        // The handler signals by itself, after the result is stored. Once woken, the client may
        // reuse the byte behind `result`, so nothing may be written through it after this point.
        Signal(kReplyReady);
        break;
    }
    case kRenderCmd_FlushGpu: d.FlushGpu(); break;
    case kRenderCmd_FinishGpu: d.FinishGpu(); break;
    case kRenderCmd_InsertCpuFence:
        // The read position is released before the counter moves, so a client that sees the fence
        // reached also finds the stream bytes before it free again. The fence number is not in the
        // stream: the counter advances by one step for each of these commands, so each fence the
        // client counts needs exactly one command.
        r.Release();
        AdvanceCompletedFence();
        break;

    // --- Immediate mode ---
    case kRenderCmd_ImmVertex:
    case kRenderCmd_ImmNormal:
    case kRenderCmd_ImmTexCoordAllUnits:
    {
        // The three commands share one payload of three floats and differ only in the device call.
        const float* v = static_cast<const float*>(r.Unit(12, 4));
        if (v == nullptr)
            return false;
        if (id == kRenderCmd_ImmVertex)
            d.ImmVertex(v[0], v[1], v[2]);
        else if (id == kRenderCmd_ImmNormal)
            d.ImmNormal(v[0], v[1], v[2]);
        else
            d.ImmTexCoordAllUnits(v[0], v[1], v[2]);
        break;
    }
    case kRenderCmd_ImmColor:
    {
        const float* v = static_cast<const float*>(r.Unit(16, 4));
        if (v == nullptr)
            return false;
        d.ImmColor(v[0], v[1], v[2], v[3]);
        break;
    }
    case kRenderCmd_ImmTexCoord:
    {
        const ImmTexCoordPayload b = ReadBlock<ImmTexCoordPayload>(r, 4);
        d.ImmTexCoord(b.unit, b.value[0], b.value[1], b.value[2]);
        break;
    }
    case kRenderCmd_ImmBegin:
    {
        const uint32_t* pair = static_cast<const uint32_t*>(r.Unit(8, 4));
        if (pair == nullptr)
            return false;
        const int primitive = (int)pair[0];
        const bool hasBindings = pair[1] != 0;
        // The second word tells whether a bindings block follows. Without it the device gets a
        // null pointer, which is no failure; a block that could not be read is caught by the test
        // below.
        const ShaderChannelBindings* bindings = hasBindings ? BlockInPlace<ShaderChannelBindings>(r, 4) : nullptr;
        if (r.HasFailed())
            return false;
        d.ImmBegin(primitive, bindings);
        break;
    }
    case kRenderCmd_ImmEnd: d.ImmEnd(); break;

    // --- Read-back, statistics ---
    case kRenderCmd_ReadPixelsToImage:
    {
        const ReadPixelsToImagePayload b = ReadBlock<ReadPixelsToImagePayload>(r, 8);
        // With no image the device is not asked and the result becomes 0, so the client still gets
        // an answer.
        const bool read = b.image != nullptr && d.ReadPixelsToImage(b.x, b.y, b.width, b.height, *b.image);
        if (b.result != nullptr)
            *b.result = read ? 1 : 0;
        break;
    }
    case kRenderCmd_ReadPixelsToBuffer:
    {
        const ReadPixelsToBufferPayload b = ReadBlock<ReadPixelsToBufferPayload>(r, 8);
        const bool read = d.ReadPixelsToBuffer(b.destination, b.x, b.y, b.width, b.height, b.value0, b.value1);
        if (b.result != nullptr)
            *b.result = read ? 1 : 0;
        break;
    }
    case kRenderCmd_ClearStats: d.ClearStats(); break;
    case kRenderCmd_StartStatsFrame:
        d.StartStatsFrame();
        // The queue's wait time is a running total, so its value at the start is kept and
        // subtracted at the end of the frame. Both commands must come from the same stream, since
        // the total is taken from the queue of the reader that delivered the command.
        m_ReaderWaitAtFrameStart = r.GetQueue()->GetReaderWaitSeconds();
        break;
    case kRenderCmd_EndStatsFrame:
    {
        d.EndStatsFrame();
        // The frame time counts only the time the render thread was busy.
        const double waited = r.GetQueue()->GetReaderWaitSeconds() - m_ReaderWaitAtFrameStart;
        // Runs after EndStatsFrame, on the frame time the device holds by then. If the wait total
        // went from 12.000 to 12.004 during the frame, a frame time of 0.016 is corrected to
        // 0.012.
        d.GetStats().SetMainThreadFrameTime(d.GetStats().GetMainThreadFrameTime() - (float)waited);
        break;
    }
    case kRenderCmd_StashStats: d.StashStats(); break;
    case kRenderCmd_UnstashStats: d.UnstashStats(); break;
    case kRenderCmd_SyncStats: SyncStatsIn(); break;
    case kRenderCmd_SetDepthBiasOffset:
    {
        const float bias = AsFloat(r.U32());
        const float slopeBias = AsFloat(r.U32());
        d.SetDepthBiasOffset(bias, slopeBias);
        break;
    }
    case kRenderCmd_SetFillWireframe: d.SetFillWireframe(r.U32() != 0); break;
    // Only sets a flag. The command still finishes in the normal way, with its release and any
    // reply, and the reading loop ends afterwards.
    case kRenderCmd_Quit: SetQuit(); break;

    // --- Buffers ---
    case kRenderCmd_NewIndexBuffer:
    case kRenderCmd_NewVertexBuffer:
    {
        GfxBuffer* buffer = r.Pointer<GfxBuffer>();
        // Both branches are cast to GfxBuffer* because the conditional operator needs one common
        // type for the index and the vertex buffer.
        if (ThreadedBuffer* record = GetThreadedBuffer(buffer))
            record->real = id == kRenderCmd_NewIndexBuffer ? static_cast<GfxBuffer*>(d.NewIndexBuffer())
                                                           : static_cast<GfxBuffer*>(d.NewVertexBuffer());
        break;
    }
    case kRenderCmd_FreeBuffer:
    {
        GfxBuffer* buffer = r.Pointer<GfxBuffer>();
        if (buffer == nullptr)
            break;
        // The real buffer is looked up through the client's record, so it has to be freed before
        // the record is destroyed below. A record without a real buffer is still destroyed.
        if (GfxBuffer* real = ClientResourceRecords::RealBuffer(buffer))
            d.FreeBuffer(real);
        DestroyThreadedBuffer(buffer);
        break;
    }
    case kRenderCmd_FillBuffer:
    {
        const FillBufferPayload b = ReadBlock<FillBufferPayload>(r, 8);
        // Without data nothing more is read and the device gets the size with a null pointer. Bit
        // 0 of the flags selects the no-copy form, as for textures.
        const void* data = b.hasData != 0 ? ReadUploadData(r, (size_t)b.size, (b.flags & 1) != 0) : nullptr;
        if (r.HasFailed())
            return false;
        d.FillBuffer(ClientResourceRecords::RealBuffer(b.buffer), b.usage, b.mode, b.size, data, b.flags);
        break;
    }
    case kRenderCmd_FinishBufferWrite:
    {
        const FinishBufferWritePayload b = ReadBlock<FinishBufferWritePayload>(r, 8);
        // Read before the range is checked, so that a rejected write still leaves the stream at
        // the next command.
        const void* data = ReadUploadData(r, (size_t)b.size, false);
        if (r.HasFailed())
            return false;
        GfxBuffer* real = ClientResourceRecords::RealBuffer(b.buffer);
        const uint64_t bufferSize = real != nullptr ? real->GetSize() : 0;
        // The single tests on offset and size come before their sum, so a huge value is rejected
        // even if adding the two would wrap round to a small number. In a 128-byte buffer, offset
        // 100 with size 50 passes the first two tests and fails the last, as 150 is more than 128.
        if (real == nullptr || b.offset > bufferSize || b.size > bufferSize || b.offset + b.size > bufferSize)
        {
            LogFormat(kLogModeError, 0, "Illegal offset/size in BeginBufferWrite()");
            break;
        }
        // The client's begin, write and finish are carried out here as one sequence. If the device
        // gives no memory, there is nothing to copy and nothing to finish.
        if (void* destination = d.BeginBufferWrite(real, b.offset, b.size))
        {
            if (data != nullptr && b.size != 0)
                std::memcpy(destination, data, (size_t)b.size);
            d.FinishBufferWrite(real, b.size);
        }
        break;
    }
    case kRenderCmd_DrawFromBuffers:
    {
        const DrawFromBuffersPayload* b = BlockInPlace<DrawFromBuffersPayload>(r, 8);
        if (b == nullptr)
            return false;
        // A negative count is treated as zero; converted directly, -1 would ask the reader for
        // more than four billion records.
        const uint32_t streamCount = (uint32_t)std::max(b->streamCount, 0);
        const uint32_t rangeCount = (uint32_t)std::max(b->rangeCount, 0);
        const GfxVertexStream* streams =
            static_cast<const GfxVertexStream*>(r.Array(streamCount, sizeof(GfxVertexStream), 8));
        const GfxDrawRange* ranges = static_cast<const GfxDrawRange*>(r.Array(rangeCount, sizeof(GfxDrawRange), 4));
        if (r.HasFailed())
            return false;
        // Up to 8 streams use the stack and a ninth moves them all to the heap. The heap array is
        // declared outside the branch so that `real` still points to live memory at the draw call.
        GfxVertexStream stackStreams[8];
        dynamic_array<GfxVertexStream> heapStreams(kMemTempAlloc);
        GfxVertexStream* real = stackStreams;
        if (streamCount > 8)
        {
            heapStreams.resize_uninitialized(streamCount);
            real = heapStreams.data();
        }
        for (uint32_t i = 0; i < streamCount; ++i)
        {
            real[i] = streams[i];
            real[i].buffer = static_cast<VertexBuffer*>(ClientResourceRecords::RealBuffer(streams[i].buffer));
        }
        d.DrawFromBuffers(static_cast<IndexBuffer*>(ClientResourceRecords::RealBuffer(b->indexBuffer)), real,
                          (int)streamCount, ranges, (int)rangeCount, ResolveVertexDeclaration(b->declaration, d),
                          b->bindings);
        break;
    }
    case kRenderCmd_DynamicVBOSubmitChunk: return PerformDynamicVBOSubmitChunk(r, d);
    case kRenderCmd_DynamicVBODrawChunk: return PerformDynamicVBODrawChunk(r, d);
    case kRenderCmd_BeginDynamicVBOFrame: d.BeginDynamicVBOFrame(r.U32()); break;
    // On success the next command comes from the list's bytes, because m_CurrentStream now points
    // to them. The caller's stream continues after this call once the list has ended.
    case kRenderCmd_CallDisplayList: return BeginDisplayList(r);
    case kRenderCmd_EndDisplayList: EndDisplayList(); break;
    case kRenderCmd_UnbindDeviceFromCurrentThread:
        // The client gave the device back: the render thread takes it.
        d.BindDeviceToCurrentThread();
        SetBackendGfxDeviceThread();
        break;
    // The command names describe what the client does, so the render thread does the opposite: it
    // lets go of the device when the client binds it. Exchanging the two cases would break the
    // rule that one thread at a time holds the device.
    case kRenderCmd_BindDeviceToCurrentThread: d.UnbindDeviceFromCurrentThread(); break;

    // --- Plug-ins ---
    case kRenderCmd_SendPluginEvent: d.SendPluginEvent((int)r.U32()); break;
    case kRenderCmd_CallNativeCallback:
    {
        const GfxNativeRenderEventFunc callback = reinterpret_cast<GfxNativeRenderEventFunc>((uintptr_t)r.Word64());
        const int eventId = (int)r.U32();
        d.CallNativeCallback(callback, eventId);
        break;
    }

    // --- Compute ---
    case kRenderCmd_WriteComputeBuffer:
    {
        const ComputeBufferID buffer = r.U32();
        const uint64_t size = r.Word64();
        if (!r.LargeInto(m_Scratch))
            return false;
        // The size word and the data arrive separately, so the smaller of the two is used: a size
        // of 256 with 200 bytes received writes 200, and the device never reads beyond the scratch
        // array.
        d.WriteComputeBuffer(buffer, m_Scratch.data(), std::min<size_t>((size_t)size, m_Scratch.size()));
        break;
    }
    case kRenderCmd_ReadComputeBuffer:
    {
        const ComputeBufferID buffer = r.U32();
        const uint64_t size = r.Word64();
        void* destination = r.Pointer<void>();
        d.ReadComputeBuffer(buffer, destination, (size_t)size);
        break;
    }
    case kRenderCmd_SetComputeBufferCounter:
    {
        const uint32_t buffer = r.U32();
        d.SetComputeBufferCounter(buffer, r.U32());
        break;
    }
    case kRenderCmd_CopyComputeBufferCount:
    {
        const uint32_t source = r.U32();
        const uint32_t destination = r.U32();
        d.CopyComputeBufferCount(source, destination, r.U32());
        break;
    }
    case kRenderCmd_BindWritableTexture:
    {
        const int index = (int)r.U32();
        d.BindWritableTexture(index, r.U32());
        break;
    }
    case kRenderCmd_BindWritableBuffer:
    {
        const int index = (int)r.U32();
        d.BindWritableBuffer(index, r.U32());
        break;
    }
    case kRenderCmd_UnbindWritables: d.UnbindWritables(); break;
    case kRenderCmd_BuildComputeProgram:
    {
        ThreadedComputeProgram* record = r.Pointer<ThreadedComputeProgram>();
        // The size word is read only to step over it, because it stands in the stream before the
        // data; the size used is that of the array LargeInto filled.
        r.Word64();
        if (!r.LargeInto(m_Scratch))
            return false;
        ComputeProgramHandle handle;
        ComputeProgram* program = d.BuildComputeProgram(handle, m_Scratch.data(), m_Scratch.size());
        // The object in the handle takes precedence; the returned program is used when the handle
        // was left empty. Later compute commands find the program through this slot.
        if (record != nullptr)
            record->real = handle.object != nullptr ? handle.object : program;
        break;
    }
    case kRenderCmd_FreeComputeProgram:
    {
        ThreadedComputeProgram* record = r.Pointer<ThreadedComputeProgram>();
        if (record == nullptr)
            break;
        ComputeProgramHandle handle;
        handle.object = record->real;
        d.FreeComputeProgram(handle);
        QUARN_DELETE(record, kMemGfxThread);
        break;
    }
    case kRenderCmd_ReflectComputeProgram:
    {
        const ReflectComputePayload b = ReadBlock<ReflectComputePayload>(r, 8);
        ComputeProgramHandle handle;
        handle.object = static_cast<ComputeProgram*>(b.program);
        d.ReflectComputeProgram(ClientResourceRecords::RealProgram(handle), b.values[0], b.values[1], b.values[2],
                                b.flag != 0);
        break;
    }
    case kRenderCmd_NewComputeConstantBlocks:
    case kRenderCmd_FreeComputeConstantBlocks:
    {
        // Sized from the count: no fixed number of entries on this side.
        const uint32_t count = r.U32();
        dynamic_array<ThreadedConstantBlock*> records(kMemTempAlloc);
        records.resize_uninitialized(count);
        // Stops at the first failed read and leaves the remaining entries uninitialised, so the
        // test after the loop must return before anything looks at them.
        for (uint32_t i = 0; i < count && !r.HasFailed(); ++i)
            records[i] = r.Pointer<ThreadedConstantBlock>();
        if (r.HasFailed())
            return false;
        dynamic_array<ComputeConstantBlock> real(kMemTempAlloc);
        real.resize_initialized(count);
        if (id == kRenderCmd_NewComputeConstantBlocks)
        {
            // Sizes go in and objects come back through the same array. Null records keep their
            // place with size 0, so index i means the same record in both loops.
            for (uint32_t i = 0; i < count; ++i)
                real[i].size = records[i] != nullptr ? records[i]->size : 0;
            d.NewComputeConstantBlocks((int)count, real.data());
            for (uint32_t i = 0; i < count; ++i)
            {
                if (records[i] != nullptr)
                    records[i]->real = real[i].object;
            }
        }
        else
        {
            uint32_t realCount = 0;
            for (uint32_t i = 0; i < count; ++i)
            {
                if (records[i] == nullptr)
                    continue;
                // Null records are left out here, so the entries move together: with records A,
                // null and C, A goes to 0, C to 1, and the device gets a count of 2. Object and
                // size are copied before the record is deleted, because the device is called only
                // after the loop.
                real[realCount].object = records[i]->real;
                real[realCount].size = records[i]->size;
                ++realCount;
                QUARN_DELETE(records[i], kMemGfxThread);
            }
            if (realCount != 0)
                d.FreeComputeConstantBlocks((int)realCount, real.data());
        }
        break;
    }
    case kRenderCmd_NewComputeBuffer:
    {
        const ComputeBufferID buffer = r.U32();
        const uint64_t count = r.Word64();
        const uint64_t stride = r.Word64();
        d.NewComputeBuffer(buffer, (uint32_t)count, (uint32_t)stride, r.U32());
        break;
    }
    case kRenderCmd_FreeComputeBuffer: d.FreeComputeBuffer(r.U32()); break;
    case kRenderCmd_BindComputeResources:
    {
        const uint32_t count = r.U32();
        const uint32_t flags = r.U32();
        dynamic_array<ComputeConstantBlock> blocks(kMemTempAlloc);
        dynamic_array<ComputeResourceEntry> entries(kMemTempAlloc);
        // Brought to full size before the loop, because the entries keep pointers into this array.
        // Growing it inside the loop could move the blocks and leave those pointers dangling.
        blocks.resize_initialized(count);
        entries.resize_uninitialized(count);
        for (uint32_t i = 0; i < count && !r.HasFailed(); ++i)
        {
            const ThreadedConstantBlock* record = r.Pointer<ThreadedConstantBlock>();
            entries[i].value0 = r.U32();
            entries[i].value1 = r.U32();
            entries[i].value2 = r.U32();
            entries[i].block = nullptr;
            if (record != nullptr)
            {
                blocks[i].object = record->real;
                blocks[i].size = record->size;
                entries[i].block = &blocks[i];
            }
        }
        // A size word that is stepped over, as in BuildComputeProgram; the device gets the size of
        // the scratch array.
        r.Word64();
        if (r.HasFailed() || !r.LargeInto(m_Scratch))
            return false;
        d.BindComputeResources((int)count, entries.data(), flags, m_Scratch.size(), m_Scratch.data());
        break;
    }
    case kRenderCmd_ComputeProgramHook:
    case kRenderCmd_DispatchCompute:
    case kRenderCmd_DispatchComputeIndirect:
    {
        ComputeProgramHandle record;
        record.object = r.Pointer<ComputeProgram>();
        ComputeProgramHandle handle;
        handle.object = ClientResourceRecords::RealProgram(record);
        if (id == kRenderCmd_ComputeProgramHook)
        {
            d.ComputeProgramHook(handle);
        }
        else if (id == kRenderCmd_DispatchCompute)
        {
            const uint32_t x = r.U32();
            const uint32_t y = r.U32();
            d.DispatchCompute(handle, x, y, r.U32());
        }
        else
        {
            const uint32_t buffer = r.U32();
            d.DispatchComputeIndirect(handle, buffer, r.U32());
        }
        break;
    }
    case kRenderCmd_RunComputeProgram:
    {
        // Four lists follow one another, each with its own count in front: triples, words,
        // resources and bindings. A count can be found only after the list before it was read in
        // full, so the blocks cannot be reordered. Each loop stops at a failed read, and a single
        // test before the device call rejects the whole command.
        const uint32_t tripleCount = r.U32();
        dynamic_array<ComputeRunTriple> triples(kMemTempAlloc);
        triples.resize_uninitialized(tripleCount);
        for (uint32_t i = 0; i < tripleCount && !r.HasFailed(); ++i)
        {
            triples[i].value0 = r.U32();
            triples[i].value1 = r.U32();
            triples[i].value2 = r.U32();
        }
        const uint32_t wordCount = r.U32();
        dynamic_array<uint32_t> words(kMemTempAlloc);
        words.resize_uninitialized(wordCount);
        for (uint32_t i = 0; i < wordCount && !r.HasFailed(); ++i)
            words[i] = r.U32();
        const uint32_t resourceCount = r.U32();
        dynamic_array<ComputeRunResource> resources(kMemTempAlloc);
        resources.resize_uninitialized(resourceCount);
        for (uint32_t i = 0; i < resourceCount && !r.HasFailed(); ++i)
        {
            resources[i].value0 = r.U32();
            resources[i].value1 = r.U32();
            // An 8-byte value read with alignment 4, because it follows two 32-bit words. The
            // argument must agree with the writer, and ReadBlock copies the value, so an address
            // that is not a multiple of 8 does no harm.
            resources[i].object = ReadBlock<uint64_t>(r, 4);
        }
        const uint32_t bindingCount = r.U32();
        dynamic_array<ComputeRunBinding> bindings(kMemTempAlloc);
        bindings.resize_uninitialized(bindingCount);
        for (uint32_t i = 0; i < bindingCount && !r.HasFailed(); ++i)
        {
            bindings[i].value0 = r.U32();
            bindings[i].value1 = r.U32();
            bindings[i].value2 = r.U32();
            bindings[i].value3 = r.U32();
            bindings[i].object = ReadBlock<uint64_t>(r, 4);
        }
        if (r.HasFailed())
            return false;
        d.RunComputeProgram((int)tripleCount, triples.data(), (int)wordCount, words.data(), (int)resourceCount,
                            resources.data(), (int)bindingCount, bindings.data());
        break;
    }
    case kRenderCmd_DrawNullGeometry:
    case kRenderCmd_DrawNullGeometryIndirect:
    {
        // Both commands carry three words, so they are read before the branch; only the types the
        // device expects differ.
        const uint32_t a = r.U32();
        const uint32_t b = r.U32();
        const uint32_t c = r.U32();
        if (id == kRenderCmd_DrawNullGeometry)
            d.DrawNullGeometry((int)a, (int)b, (int)c);
        else
            d.DrawNullGeometryIndirect((int)a, b, c);
        break;
    }

    // --- Programs, labels, the rest ---
    case kRenderCmd_FreeGpuProgram: d.FreeGpuProgram(r.Pointer<GpuProgram>()); break;
    case kRenderCmd_SetStereoTarget: d.SetStereoTarget((int)r.U32()); break;
    case kRenderCmd_SetCachedPassFlag: d.SetCachedPassFlag((int)r.U32()); break;
    case kRenderCmd_ForwardToVRDevice:
    {
        const uint32_t* pair = static_cast<const uint32_t*>(r.Unit(8, 4));
        if (pair == nullptr)
            return false;
        d.ForwardToVRDevice((int)pair[0], (int)pair[1]);
        break;
    }
    case kRenderCmd_SwitchStream:
    {
        ThreadedByteQueue* side = r.Pointer<ThreadedByteQueue>();
        // Takes effect when the next command is fetched through the current stream; this command
        // still completes on the old one. A null stream leaves the current one in place.
        if (side != nullptr)
            m_CurrentStream = side;
        break;
    }
    case kRenderCmd_ReturnToMainStream:
    {
        ThreadedByteQueue* side = r.Pointer<ThreadedByteQueue>();
        // The lists are updated only when the commands do not run on the main thread. The switch
        // back to the main stream below happens in either case.
        if (!Thread::CurrentThreadIsMainThread())
        {
            SideStreams& lists = GetSideStreams();
            MutexLock lock(lists.mutex);
            for (size_t i = 0; i < lists.active.size(); ++i)
            {
                if (lists.active[i] == side)
                {
                    lists.active.erase(lists.active.begin() + i);
                    // Leaves the loop right after the erase, as the elements behind the erased one
                    // have moved down and the index no longer fits.
                    break;
                }
            }
            lists.finished.push_back(side);
        }
        m_CurrentStream = m_MainStream;
        break;
    }
    case kRenderCmd_BuildGpuProgram: ServeProgramRequests(); break;
    case kRenderCmd_LabelTexture:
    case kRenderCmd_LabelSurface:
    case kRenderCmd_LabelBuffer:
    case kRenderCmd_LabelProgram:
    {
        uint64_t object = 0;
        uint32_t length = 0;
        // Texture labels carry two 32-bit words, a texture id and a length. The other three use a
        // block with a 64-bit object, so the two layouts must not be mixed.
        if (id == kRenderCmd_LabelTexture)
        {
            const uint32_t* pair = static_cast<const uint32_t*>(r.Unit(8, 4));
            if (pair == nullptr)
                return false;
            object = pair[0];
            length = pair[1];
        }
        else
        {
            const LabelPayload b = ReadBlock<LabelPayload>(r, 8);
            object = b.object;
            length = b.lengthWithTerminator;
        }
        const char* text = static_cast<const char*>(r.Bytes(length, m_Scratch));
        // The length includes the terminator: "Sun" has length 4 and text[3] must be the zero
        // byte. The test for zero comes before the index, since length - 1 would wrap round. A
        // label that was read whole but is not terminated is dropped without stopping the worker.
        if (r.HasFailed() || text == nullptr || length == 0 || text[length - 1] != '\0')
        {
            if (r.HasFailed())
                return false;
            LogFormat(kLogModeError, 0, "%s: the label is not terminated; dropped", GetRenderCommandName(id));
            break;
        }
        if (id == kRenderCmd_LabelTexture)
            d.LabelTexture((GfxTextureId)object, text);
        else if (id == kRenderCmd_LabelSurface)
            d.LabelSurface(RealSurfaceOf(reinterpret_cast<void*>((uintptr_t)object)), text);
        else if (id == kRenderCmd_LabelBuffer)
            d.LabelBuffer(ClientResourceRecords::RealBuffer(reinterpret_cast<GfxBuffer*>((uintptr_t)object)), text);
        else
            d.LabelProgram(reinterpret_cast<GpuProgram*>((uintptr_t)object), text);
        break;
    }
    case kRenderCmd_SetActiveDisplay: d.SetActiveDisplay((int)r.U32()); break;
    case kRenderCmd_ServiceAsyncUploads:
    {
        const int timeSlice = (int)r.U32();
        d.ServiceAsyncUploads(timeSlice, (int)r.U32());
        break;
    }
    case kRenderCmd_WaitAsyncUpload:
    {
        const GfxTextureId texture = r.U32();
        const AsyncUploadPayload b = ReadBlock<AsyncUploadPayload>(r, 8);
        const int bufferSize = (int)r.U32();
        d.WaitAsyncUpload(texture, reinterpret_cast<AsyncUploadRequest*>((uintptr_t)b.request),
                          (uint32_t)b.generation, bufferSize);
        break;
    }
    default:
        // Only ids without a handler reach here, and those stop before.
        return false;
    }
    // Catches cases that end with `break` without testing their reads, such as those that take a
    // single word or pointer.
    return !r.HasFailed();
}

// ---------------------------------------------------------------------------
// Display-list levels

bool GfxDeviceWorker::OpenPlaybackLevel(PlayableDisplayList* list)
{
    // The current depth is the index of the new level: at depth 0, slot 0 is used and the depth
    // becomes 1. The caller must have checked that the depth is below the capacity, and hands over
    // one reference to the list, which EndDisplayList gives back.
    const int32_t level = m_PlaybackDepth;
    m_PlaybackLists[level] = list;
    ThreadedByteQueue* stream = m_PlaybackStreams[level];
    // The stream reads the list's own bytes, so the list must stay alive until this stream is
    // destroyed; the reference held in m_PlaybackLists sees to that.
    stream->CreateReader(list->GetCommandData(), list->GetCommandSize());
    m_PlaybackReaders[level].SetQueue(stream);
    m_CurrentStream = stream;
    m_PlaybackDepth = level + 1;
    return true;
}

bool GfxDeviceWorker::BeginDisplayList(RenderCommandReader& reader)
{
    PlayableDisplayList* list = reader.Pointer<PlayableDisplayList>();
    // A null list has to stop the worker: only the list knows how many patch units follow its
    // address, so the start of the next command cannot be found without it.
    if (reader.HasFailed() || list == nullptr)
        return false;
    // The patch units travel with the call whatever happens to it.
    if (!list->ReadPatchValues(reader))
        return false;
    // A call from the main stream carries the reference this level gives
    // back at the list's end; a call read from another list's bytes belongs
    // to that list, so the level takes a reference of its own.
    if (m_PlaybackDepth > 0)
        list->AddRef();
    if (m_PlaybackDepth >= m_Capacity)
    {
        LogFormat(kLogModeError, 0,
                  "Display list nested deeper than %d levels: the list is not played", (int)m_Capacity);
        // Balances the reference taken or received above. With a capacity of 4, a fifth nested
        // list takes a reference, finds the depth at 4 and gives it back. Returning true lets the
        // calling list go on with its next command, since the call has been read in full.
        list->Release(kMemGfxDevice);
        return true;
    }
    OpenPlaybackLevel(list);
    return true;
}

void GfxDeviceWorker::EndDisplayList()
{
    if (m_PlaybackDepth <= 0)
    {
        LogFormat(kLogModeError, 0, "End of a display list outside any list: ignored");
        return;
    }
    const int32_t level = --m_PlaybackDepth;
    PlayableDisplayList* list = m_PlaybackLists[level];
    m_PlaybackLists[level] = nullptr;
    // The reader is detached and the stream destroyed before the list is released at the end,
    // because both refer to the list's bytes and the Release may free them.
    m_PlaybackReaders[level].SetQueue(nullptr);
    m_PlaybackStreams[level]->Destroy();
    // Goes back to the caller's stream: when the second level ends, `level` is 1 and slot 0
    // resumes; when the first ends, `level` is 0 and the main stream resumes.
    m_CurrentStream = level >= 1 ? m_PlaybackStreams[level - 1] : m_MainStream;
    if (list != nullptr)
        list->Release(kMemGfxDevice);
}

void GfxDeviceWorker::ReplayDisplayListNow(PlayableDisplayList& list)
{
    if (m_RealDevice == nullptr)
        return;
    if (m_PlaybackDepth >= m_Capacity)
    {
        LogFormat(kLogModeError, 0,
                  "Display list nested deeper than %d levels: the list is not played", (int)m_Capacity);
        return;
    }
    // EndDisplayList gives back one reference for each level it closes, so one is taken here; the
    // caller's own reference is not used up.
    list.AddRef();
    ThreadedByteQueue* previous = m_CurrentStream;
    // The loop runs until the depth is back at this value, not at zero, so a list can also be
    // replayed while other levels are open. Starting at 0, a list that calls another goes through
    // depths 1, 2, 1 and 0, and the loop ends there.
    const int32_t base = m_PlaybackDepth;
    OpenPlaybackLevel(&list);
    while (m_PlaybackDepth > base && !HasStopped())
    {
        if (!ExecuteNextCommand(*m_CurrentStream))
            break;
    }
    // A list that stopped the worker: close its levels.
    while (m_PlaybackDepth > base)
        EndDisplayList();
    // EndDisplayList has chosen a stream from the depth alone, which need not be the one that was
    // current when the replay began.
    m_CurrentStream = previous;
}
