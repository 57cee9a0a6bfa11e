/*
 * Keeps the caller's side of a device whose work may be done on a render thread. Callers get
 * records in place of real objects. A call either writes a command holding the record's address to
 * target.writer or, when not serializing, goes straight to target.real with the real objects
 * swapped in. The set m_Live, shared by all resource kinds, lets checking builds refuse a record
 * that is unknown or freed. A free removes the record from that set at once, but when serializing
 * its memory has to stay until the render thread has run the command.
 */
#include "Runtime/GfxDevice/threaded/ClientResources.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/RenderCommandWriters.h"

#include <array>
#include <map>

namespace ClientRecordsDetail
{
// Owns one kind of state record, keyed by the raw bytes of its description. Entries are not
// removed one by one, so a pointer handed out stays valid until the whole cache goes.
template<class Record, class Desc>
struct StateCache
{
    // Two descriptions match only when all their bytes agree, padding included, so callers should
    // build them from zeroed memory. The array's own ordering serves as the comparison and no hash
    // is needed.
    std::map<std::array<uint8_t, sizeof(Desc)>, Record*> records;

    ~StateCache()
    {
        for (auto& entry : records)
            QUARN_DELETE(entry.second, kMemGfxThread);
    }
};

// The record of a description, made (with its real state when direct, or
// its create command when serializing) on a miss. A hit writes and calls
// nothing.
template<class Record, class Desc, class MakeReal>
Record* FindOrMakeState(StateCache<Record, Desc>& cache, std::unordered_set<const void*>& live,
                        const ClientRecordTarget& target, const Desc& desc, RenderCommandId id, MakeReal&& makeReal)
{
    // Copying bytes requires Desc to be a plain type without pointers to owned data.
    std::array<uint8_t, sizeof(Desc)> key;
    std::memcpy(key.data(), &desc, sizeof(Desc));
    auto found = cache.records.find(key);
    if (found != cache.records.end())
        return found->second;
    // The record is cached and entered in the live set before the real state is made, so the next
    // equal description finds it whichever way this one is carried out.
    Record* record = QUARN_NEW(Record, kMemGfxThread)();
    record->sourceState = desc;
    record->real = nullptr;
    cache.records.emplace(key, record);
    live.insert(record);
    // Either the command or the direct call, not both. With neither a writer in use nor a real
    // device, the record is still returned and its real pointer stays null.
    if (target.serializing)
        RenderCommandWrite::Address(*target.writer, id, record);
    else if (target.real != nullptr)
        record->real = makeReal(*target.real, desc);
    return record;
}
}  // namespace ClientRecordsDetail

using namespace ClientRecordsDetail;

namespace
{
// Valid only for surfaces that really are ClientSurface records, such as those NewSurfaceRecord
// allocates; a real device's surface must not come through here.
ClientSurface* AsClient(GfxRenderSurface* surface) { return static_cast<ClientSurface*>(surface); }

// The flag is optional and is only ever raised here, so one such command marks everything recorded
// under the same target.
void MarkNotReusable(const ClientRecordTarget& target)
{
    if (target.notReusable != nullptr)
        *target.notReusable = true;
}

// The common part of a client record into its real record.
void CopyDescription(GfxRenderSurface* real, const GfxRenderSurface* record)
{
    // Copies just the shared base part. What the real record keeps behind it, and the client's own
    // real pointer, are left untouched. Either pointer may be null.
    if (real != nullptr && record != nullptr)
        std::memcpy(real, record, sizeof(GfxRenderSurface));
}
}  // namespace

// One cache for each kind, since the same bytes mean different things in a blend and in a depth
// description.
struct ClientResourceRecords::StateCaches
{
    StateCache<ClientBlendState, GfxBlendStateDesc> blend;
    StateCache<ClientDepthState, GfxDepthStateDesc> depth;
    StateCache<ClientStencilState, GfxStencilStateDesc> stencil;
    StateCache<ClientRasterState, GfxRasterStateDesc> raster;
};

// Finds the client part inside a buffer. The index flag decides the cast, so the buffer has to be
// one of the two threaded types; a real device's buffer would be misread.
ThreadedBuffer* GetThreadedBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    if (buffer->IsIndexBuffer())
        return &static_cast<ThreadedIndexBuffer*>(buffer)->record;
    return &static_cast<ThreadedVertexBuffer*>(buffer)->record;
}

// Frees only the client side; the real buffer has to be released beforehand, as its pointer is
// lost with the record. Staging memory is still present here when a write was begun and not
// finished.
void DestroyThreadedBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedBuffer* record = GetThreadedBuffer(buffer);
    if (record->staging != nullptr)
        QUARN_FREE(kMemGfxThread, record->staging);
    record->staging = nullptr;
    // Deleted through its concrete type, the one NewBuffer created it with.
    if (buffer->IsIndexBuffer())
        QUARN_DELETE(static_cast<ThreadedIndexBuffer*>(buffer), kMemGfxThread);
    else
        QUARN_DELETE(static_cast<ThreadedVertexBuffer*>(buffer), kMemGfxThread);
}

// Record checking depends on the build: with NDEBUG defined CheckRecord lets everything pass.
ClientResourceRecords::ClientResourceRecords(GfxDevice& owner)
    : m_Owner(owner),
      m_States(QUARN_NEW(StateCaches, kMemGfxThread)()),
      m_BoundColor{},
      m_BoundDepth(nullptr),
      m_BoundColorCount(1),
#ifdef NDEBUG
      m_Checking(false)
#else
      m_Checking(true)
#endif
{
}

// The two screen records are not made by NewSurfaceRecord, so they are entered in the live set by
// hand; otherwise a checking build would refuse them. They are not owned by this object.
void ClientResourceRecords::SetBackBufferRecords(GfxRenderSurface* color, GfxRenderSurface* depth)
{
    m_BackColor = color;
    m_BackDepth = depth;
    m_Live.insert(color);
    m_Live.insert(depth);
}

// Deletes the four caches and with them all state records. Buffers, surfaces and the rest go
// through their own free calls.
ClientResourceRecords::~ClientResourceRecords()
{
    QUARN_DELETE(m_States, kMemGfxThread);
}

size_t ClientResourceRecords::GetStateRecordCount() const
{
    return m_States->blend.records.size() + m_States->depth.records.size() + m_States->stencil.records.size() +
           m_States->raster.records.size();
}

// Null passes, so optional arguments need no special case and callers that cannot take null test
// for it first. Only the address is looked up, so a freed record is not read. On false the caller
// has to return without touching the record.
bool ClientResourceRecords::CheckRecord(const void* record, const char* operation) const
{
    if (!m_Checking || record == nullptr || m_Live.count(record) != 0)
        return true;
    LogFormat(kLogModeError, 0,
              "GfxDeviceClient: %s was given a record this device did not make or has freed; the call is skipped",
              operation);
    return false;
}

// Called before the free command is written or the memory released, so a second free of the same
// pointer is caught by CheckRecord.
void ClientResourceRecords::ForgetRecord(const void* record)
{
    m_Live.erase(record);
}

// ---------------------------------------------------------------------------
// State objects

const DeviceBlendState* ClientResourceRecords::MakeBlendState(const ClientRecordTarget& target,
                                                              const GfxBlendStateDesc& desc)
{
    // The lambda runs only on a miss in direct mode. Equal descriptions get the same pointer back.
    return FindOrMakeState(m_States->blend, m_Live, target, desc, kRenderCmd_MakeBlendStateObject,
                           [](GfxDevice& real, const GfxBlendStateDesc& d) { return real.MakeBlendStateObject(d); });
}

const DeviceDepthState* ClientResourceRecords::MakeDepthState(const ClientRecordTarget& target,
                                                              const GfxDepthStateDesc& desc)
{
    return FindOrMakeState(m_States->depth, m_Live, target, desc, kRenderCmd_MakeDepthStateObject,
                           [](GfxDevice& real, const GfxDepthStateDesc& d) { return real.MakeDepthStateObject(d); });
}

const DeviceStencilState* ClientResourceRecords::MakeStencilState(const ClientRecordTarget& target,
                                                                  const GfxStencilStateDesc& desc)
{
    // Each kind has its own command id, so the reader of the stream knows which description type
    // the record holds.
    return FindOrMakeState(m_States->stencil, m_Live, target, desc, kRenderCmd_MakeStencilStateObject,
                           [](GfxDevice& real, const GfxStencilStateDesc& d) { return real.MakeStencilStateObject(d); });
}

const DeviceRasterState* ClientResourceRecords::MakeRasterState(const ClientRecordTarget& target,
                                                                const GfxRasterStateDesc& desc)
{
    return FindOrMakeState(m_States->raster, m_Live, target, desc, kRenderCmd_MakeRasterStateObject,
                           [](GfxDevice& real, const GfxRasterStateDesc& d) { return real.MakeRasterStateObject(d); });
}

// ---------------------------------------------------------------------------
// Buffers

GfxBuffer* ClientResourceRecords::NewBuffer(const ClientRecordTarget& target, bool isIndex)
{
    // Shared by both public creators; isIndex fixes the concrete type, which later casts and the
    // delete depend on.
    GfxBuffer* buffer;
    if (isIndex)
        buffer = QUARN_NEW(ThreadedIndexBuffer, kMemGfxThread)();
    else
        buffer = QUARN_NEW(ThreadedVertexBuffer, kMemGfxThread)();
    // Links the buffer into the owner device; FreeBuffer undoes this before the record goes.
    m_Owner.LinkBuffer(buffer);
    m_Live.insert(buffer);
    if (target.serializing)
    {
        // The command carries just the address. The record's real pointer is not set on this path,
        // so nothing here may rely on it yet.
        RenderCommandWrite::Address(*target.writer, isIndex ? kRenderCmd_NewIndexBuffer : kRenderCmd_NewVertexBuffer,
                                    buffer);
    }
    else if (target.real != nullptr)
    {
        // The casts bring both results to the common base, which the conditional operator needs.
        GetThreadedBuffer(buffer)->real = isIndex ? static_cast<GfxBuffer*>(target.real->NewIndexBuffer())
                                                  : static_cast<GfxBuffer*>(target.real->NewVertexBuffer());
    }
    return buffer;
}

IndexBuffer* ClientResourceRecords::NewIndexBuffer(const ClientRecordTarget& target)
{
    // The downcast holds because NewBuffer(target, true) made exactly this type.
    return static_cast<ThreadedIndexBuffer*>(NewBuffer(target, true));
}

VertexBuffer* ClientResourceRecords::NewVertexBuffer(const ClientRecordTarget& target)
{
    return static_cast<ThreadedVertexBuffer*>(NewBuffer(target, false));
}

// For the direct path, where the record's real pointer is set on creation. Null gives null.
GfxBuffer* ClientResourceRecords::RealBuffer(GfxBuffer* buffer)
{
    ThreadedBuffer* record = GetThreadedBuffer(buffer);
    return record != nullptr ? record->real : nullptr;
}

// The client record takes usage, mode and size at once in both modes, so GetSize answers without
// waiting for the render thread. BeginBufferWrite relies on this for whole-buffer writes.
void ClientResourceRecords::FillBuffer(const ClientRecordTarget& target, GfxBuffer* buffer, int usage, int mode,
                                       uint64_t size, const void* data, uint32_t flags)
{
    if (buffer == nullptr || !CheckRecord(buffer, "FillBuffer"))
        return;
    if (buffer->IsIndexBuffer())
        static_cast<ThreadedIndexBuffer*>(buffer)->SetFill(usage, mode, size);
    else
        static_cast<ThreadedVertexBuffer*>(buffer)->SetFill(usage, mode, size);
    if (target.serializing)
    {
        // Zeroed first so that no undefined bytes go into the command stream.
        FillBufferPayload block = {};
        block.buffer = buffer;
        block.usage = usage;
        block.mode = mode;
        block.size = size;
        block.flags = flags;
        // Keeps a fill without contents apart from one with data, as size is the same for both.
        block.hasData = data != nullptr ? 1 : 0;
        RenderCommandWrite::FillBuffer(*target.writer, block, data);
    }
    else if (target.real != nullptr)
    {
        target.real->FillBuffer(RealBuffer(buffer), usage, mode, size, data, flags);
    }
}

// Direct mode returns the real device's pointer. When serializing, the caller writes to staging
// memory kept in the record, and FinishBufferWrite sends it. Null is a possible answer in both
// modes and must be checked before writing.
void* ClientResourceRecords::BeginBufferWrite(const ClientRecordTarget& target, GfxBuffer* buffer, uint64_t offset,
                                              uint64_t size)
{
    if (buffer == nullptr || !CheckRecord(buffer, "BeginBufferWrite"))
        return nullptr;
    ThreadedBuffer* record = GetThreadedBuffer(buffer);
    if (!target.serializing)
        return target.real != nullptr ? target.real->BeginBufferWrite(record->real, offset, size) : nullptr;

    // Offset and size both 0 stand for the whole buffer: after a fill of 256 bytes, 256 are
    // staged. An offset of 64 with size 0 stages nothing and returns null.
    if (offset == 0 && size == 0)
        size = buffer->GetSize();
    // A second begin without a finish drops what was staged before; there is one staging block per
    // buffer.
    if (record->staging != nullptr)
        QUARN_FREE(kMemGfxThread, record->staging);
    record->staging = size != 0 ? MallocLabeled((size_t)size, 32, kMemGfxThread, kAllocateOptionReturnNullIfOutOfMemory,
                                                __FILE__, __LINE__)
                                : nullptr;
    // Offset and size are kept only with a block, so the three fields agree even when the
    // allocation failed.
    record->stagingOffset = record->staging != nullptr ? offset : 0;
    record->stagingSize = record->staging != nullptr ? size : 0;
    return record->staging;
}

// Ends a BeginBufferWrite made under the same mode. The record's staging fields are empty again
// afterwards, whether or not anything was sent.
void ClientResourceRecords::FinishBufferWrite(const ClientRecordTarget& target, GfxBuffer* buffer,
                                              uint64_t bytesWritten)
{
    if (buffer == nullptr || !CheckRecord(buffer, "FinishBufferWrite"))
        return;
    ThreadedBuffer* record = GetThreadedBuffer(buffer);
    if (!target.serializing)
    {
        if (target.real != nullptr)
            target.real->FinishBufferWrite(record->real, bytesWritten);
        return;
    }
    // With 0 bytes written no command is sent, but the staging block is still freed below.
    if (bytesWritten != 0 && record->staging != nullptr)
    {
        // If 256 bytes were staged and the caller reports 300, the size becomes 256, so the writer
        // does not read past the block.
        FinishBufferWritePayload block = {};
        block.buffer = buffer;
        block.offset = record->stagingOffset;
        // Never more than was staged.
        block.size = bytesWritten < record->stagingSize ? bytesWritten : record->stagingSize;
        // The contents have to be in the stream when this returns, because the block is freed
        // next.
        RenderCommandWrite::FinishBufferWrite(*target.writer, block, record->staging);
    }
    if (record->staging != nullptr)
        QUARN_FREE(kMemGfxThread, record->staging);
    record->staging = nullptr;
    record->stagingOffset = 0;
    record->stagingSize = 0;
}

void ClientResourceRecords::FreeBuffer(const ClientRecordTarget& target, GfxBuffer* buffer)
{
    if (buffer == nullptr || !CheckRecord(buffer, "FreeBuffer"))
        return;
    // Both steps come first in either mode: from here on the device no longer lists the buffer and
    // a checking build refuses the pointer.
    m_Owner.UnlinkBuffer(buffer);
    ForgetRecord(buffer);
    if (target.serializing)
    {
        // The render thread frees the real buffer and the record.
        RenderCommandWrite::Address(*target.writer, kRenderCmd_FreeBuffer, buffer);
        // The buffer must not be touched after the command is written, as the render thread may
        // already have deleted it.
        return;
    }
    ThreadedBuffer* record = GetThreadedBuffer(buffer);
    // The real buffer goes first, while the record still holds its pointer.
    if (target.real != nullptr && record->real != nullptr)
        target.real->FreeBuffer(record->real);
    DestroyThreadedBuffer(buffer);
}

// ---------------------------------------------------------------------------
// Skin-pose buffers

GPUSkinPoseBuffer* ClientResourceRecords::NewSkinMatrixBuffer(const ClientRecordTarget& target)
{
    // Follows the same pattern as the buffers, but without a link into the owner device.
    ThreadedGPUSkinPoseBuffer* record = QUARN_NEW(ThreadedGPUSkinPoseBuffer, kMemGfxThread)();
    m_Live.insert(record);
    if (target.serializing)
        RenderCommandWrite::Address(*target.writer, kRenderCmd_NewSkinMatrixBuffer, record);
    else if (target.real != nullptr)
        record->real = target.real->NewSkinMatrixBuffer();
    return record;
}

void ClientResourceRecords::FreeSkinMatrixBuffer(const ClientRecordTarget& target, GPUSkinPoseBuffer* buffer)
{
    if (buffer == nullptr || !CheckRecord(buffer, "FreeSkinMatrixBuffer"))
        return;
    // Forgotten right away, while the record itself lives on until the command has run or the
    // delete below.
    ForgetRecord(buffer);
    ThreadedGPUSkinPoseBuffer* record = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    if (target.serializing)
    {
        RenderCommandWrite::Address(*target.writer, kRenderCmd_FreeSkinMatrixBuffer, record);
        return;
    }
    if (target.real != nullptr && record->real != nullptr)
        target.real->FreeSkinMatrixBuffer(record->real);
    // Reached in direct mode only; the real pose buffer was released just above, if there was one.
    QUARN_DELETE(record, kMemGfxThread);
}

void ClientResourceRecords::WriteSkinMatrices(const ClientRecordTarget& target, GPUSkinPoseBuffer* buffer,
                                              const float* matrices, int count)
{
    if (buffer == nullptr || !CheckRecord(buffer, "WriteSkinMatrices"))
        return;
    ThreadedGPUSkinPoseBuffer* record = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    // A negative count is taken as 0 for the record and the command, so the unsigned length cannot
    // wrap to a huge number.
    const uint32_t k = count > 0 ? (uint32_t)count : 0;
    // Kept on the client record so that the count can be read without asking the render thread.
    record->SetBoneCount((int)k);
    if (target.serializing)
        RenderCommandWrite::WriteSkinMatrices(*target.writer, record, matrices, k);
    else if (target.real != nullptr)
        target.real->WriteSkinMatrices(record->real, reinterpret_cast<const Matrix4x4f*>(matrices), count);
}

// Takes four client pointers, one of them hidden in info. All four have to be exchanged for real
// ones before the real device sees them.
void ClientResourceRecords::RunGpuSkinning(const ClientRecordTarget& target, const GPUSkinningInfo& info,
                                           GfxBuffer* source, GPUSkinPoseBuffer* poseBuffer, GfxBuffer* destination,
                                           uint32_t vertexCount, uint32_t bonesPerVertex, uint32_t channelMask,
                                           bool runNow)
{
    // One refused record skips the whole run, before anything is written.
    if (!CheckRecord(info.weightsBuffer, "RunGpuSkinning") || !CheckRecord(source, "RunGpuSkinning") ||
        !CheckRecord(poseBuffer, "RunGpuSkinning") || !CheckRecord(destination, "RunGpuSkinning"))
        return;
    if (target.serializing)
    {
        // The payload keeps the client pointers. The real objects may not exist yet at this
        // moment, as their create commands can still be waiting in the stream.
        GpuSkinningPayload block = {};
        block.info = info;
        block.source = source;
        block.poseBuffer = poseBuffer;
        block.destination = destination;
        block.values[0] = vertexCount;
        block.values[1] = bonesPerVertex;
        block.values[2] = channelMask;
        block.flag = runNow ? 1 : 0;
        RenderCommandWrite::BlockCommand(*target.writer, kRenderCmd_RunGpuSkinning, block, 8);
        return;
    }
    if (target.real == nullptr)
        return;
    // A copy, so the caller's info keeps its client pointer.
    GPUSkinningInfo real = info;
    real.weightsBuffer = RealBuffer(info.weightsBuffer);
    target.real->RunGpuSkinning(real, RealBuffer(source), RealSkinBuffer(poseBuffer), RealBuffer(destination),
                                vertexCount, bonesPerVertex, channelMask, runNow);
}

// ---------------------------------------------------------------------------
// Render surfaces

GfxRenderSurface* ClientResourceRecords::NewSurfaceRecord(const ClientRecordTarget& target, bool isColor)
{
    // Raw memory set to zero rather than constructed, so ClientSurface has to stay a plain type.
    // FreeSurfaceRecord releases it with QUARN_FREE to match.
    ClientSurface* surface = static_cast<ClientSurface*>(QUARN_MALLOC_ALIGNED(kMemGfxThread, sizeof(ClientSurface), 16));
    std::memset(surface, 0, sizeof(ClientSurface));
    // These three fields are set after the memset, since zero is not their starting value in every
    // case.
    surface->samples = 1;
    surface->format = 2;
    surface->colorSurface = isColor ? 1 : 0;
    m_Live.insert(surface);
    if (target.serializing)
        RenderCommandWrite::NewSurfaceRecord(*target.writer, surface, isColor);
    else if (target.real != nullptr)
        surface->real = target.real->NewSurfaceRecord(isColor);
    return surface;
}

// True means different things: in direct mode the real device made the surface, when serializing
// the request was merely queued. Only the record's flags tell of a later failure there.
bool ClientResourceRecords::BackendCreateSurface(const ClientRecordTarget& target, GfxRenderSurface* surface,
                                                 uint32_t createFlags, bool isColor)
{
    if (surface == nullptr || !CheckRecord(surface, isColor ? "BackendCreateColorSurface" : "BackendCreateDepthSurface"))
        return false;
    if (target.serializing)
    {
        RenderCommandWrite::AddressAndWord(*target.writer,
                                           isColor ? kRenderCmd_BackendCreateColorSurface
                                                   : kRenderCmd_BackendCreateDepthSurface,
                                           surface, createFlags);
        // The render thread marks a failure in the record's flags.
        return true;
    }
    GfxRenderSurface* real = AsClient(surface)->real;
    if (target.real == nullptr || real == nullptr)
        return false;
    // The real record gets the caller's current description first, because the backend works from
    // the real record.
    CopyDescription(real, surface);
    return isColor ? target.real->BackendCreateColorSurface(real, createFlags)
                   : target.real->BackendCreateDepthSurface(real, createFlags);
}

// The record stays the same and only its texture id changes; the previous id travels along as a
// value of its own.
void ClientResourceRecords::OnSurfaceTextureIdChanged(const ClientRecordTarget& target, GfxRenderSurface* surface,
                                                      GfxTextureId previousTextureID)
{
    if (surface == nullptr || !CheckRecord(surface, "OnSurfaceTextureIdChanged"))
        return;
    if (target.serializing)
    {
        RenderCommandWrite::AddressAndWord(*target.writer, kRenderCmd_OnSurfaceTextureIdChanged, surface,
                                           previousTextureID);
        return;
    }
    GfxRenderSurface* real = AsClient(surface)->real;
    if (target.real == nullptr || real == nullptr)
        return;
    // Without this copy the real device would be told of a change that its own record does not
    // show.
    CopyDescription(real, surface);
    target.real->OnSurfaceTextureIdChanged(real, previousTextureID);
}

// Ends the backend's surface but not the record, which stays live until FreeSurfaceRecord.
void ClientResourceRecords::BackendDestroySurface(const ClientRecordTarget& target, GfxRenderSurface* surface)
{
    if (surface == nullptr || !CheckRecord(surface, "BackendDestroySurface"))
        return;
    if (target.serializing)
        RenderCommandWrite::Address(*target.writer, kRenderCmd_BackendDestroySurface, surface);
    else if (target.real != nullptr && AsClient(surface)->real != nullptr)
        target.real->BackendDestroySurface(AsClient(surface)->real);
}

void ClientResourceRecords::ShareSurface(const ClientRecordTarget& target, GfxRenderSurface* destination,
                                         const GfxRenderSurface* source)
{
    // Sharing a surface with itself is ignored; the copy below must not be given overlapping
    // memory.
    if (destination == nullptr || source == nullptr || destination == source ||
        !CheckRecord(destination, "ShareSurface") || !CheckRecord(source, "ShareSurface"))
        return;
    ClientSurface* to = AsClient(destination);
    const ClientSurface* from = static_cast<const ClientSurface*>(source);
    // Only the base part is copied, so destination keeps its own real pointer. Taking over the
    // source's would leave two records freeing one real surface.
    std::memcpy(static_cast<GfxRenderSurface*>(to), static_cast<const GfxRenderSurface*>(from), sizeof(GfxRenderSurface));
    // These two fields lie outside the base part and need copying by themselves.
    to->spare = from->spare;
    to->contentState = from->contentState;
    if (target.serializing)
        RenderCommandWrite::TwoAddresses(*target.writer, kRenderCmd_ShareSurface, destination, source);
    else if (target.real != nullptr && to->real != nullptr && from->real != nullptr)
        target.real->ShareSurface(to->real, from->real);
}

// Works for a surface that is still bound: the mirror is cleared before the memory can go.
void ClientResourceRecords::FreeSurfaceRecord(const ClientRecordTarget& target, GfxRenderSurface* surface)
{
    if (surface == nullptr || !CheckRecord(surface, "FreeSurfaceRecord"))
        return;
    ForgetRecord(surface);
    // Without this GetBoundColorSurface could return a freed record, and the next
    // BindRenderTargets would read its content state. The same surface may sit in several slots,
    // so the loop does not stop at the first.
    for (GfxRenderSurface*& bound : m_BoundColor)
    {
        if (bound == surface)
            bound = nullptr;
    }
    if (m_BoundDepth == surface)
        m_BoundDepth = nullptr;
    if (target.serializing)
    {
        // The render thread frees the real record and this one.
        RenderCommandWrite::Address(*target.writer, kRenderCmd_FreeSurfaceRecord, surface);
        return;
    }
    // The real record is reached through the client one, hence this order.
    if (target.real != nullptr && AsClient(surface)->real != nullptr)
        target.real->FreeSurfaceRecord(AsClient(surface)->real);
    QUARN_FREE(kMemGfxThread, surface);
}

void ClientResourceRecords::DropSurfaceContents(const ClientRecordTarget& target, GfxRenderSurface* surface)
{
    if (surface == nullptr || !CheckRecord(surface, "DropSurfaceContents"))
        return;
    // Changed on the caller's side at once, so a query made before the render thread catches up
    // already sees the new state.
    AsClient(surface)->contentState = kSurfaceContentUnknown;
    if (target.serializing)
        RenderCommandWrite::Address(*target.writer, kRenderCmd_DropSurfaceContents, surface);
    else if (target.real != nullptr)
        target.real->DropSurfaceContents(AsClient(surface)->real);
}

// There is no test for null here: a null surface passes CheckRecord and goes on with the call.
void ClientResourceRecords::ConfigureSurface(const ClientRecordTarget& target, GfxRenderSurface* surface,
                                             uint32_t value, uint32_t mask)
{
    if (!CheckRecord(surface, "ConfigureSurface"))
        return;
    if (target.serializing)
    {
        ConfigureSurfacePayload block = {};
        block.surface = surface;
        block.value = value;
        block.mask = mask;
        RenderCommandWrite::BlockCommand(*target.writer, kRenderCmd_ConfigureSurface, block, 8);
    }
    else if (target.real != nullptr)
    {
        target.real->ConfigureSurface(GetRealSurface(surface), value, mask);
    }
}

// Sends the call on and then makes the two back-buffer records describe the given surfaces. A null
// surface leaves its back-buffer record as it was.
void ClientResourceRecords::SetScreenSurfaces(const ClientRecordTarget& target, GfxRenderSurface* color,
                                              GfxRenderSurface* depth)
{
    if (!CheckRecord(color, "SetScreenSurfaces") || !CheckRecord(depth, "SetScreenSurfaces"))
        return;
    if (target.serializing)
        RenderCommandWrite::TwoAddresses(*target.writer, kRenderCmd_SetScreenSurfaces, color, depth);
    else if (target.real != nullptr)
        target.real->SetScreenSurfaces(GetRealSurface(color), GetRealSurface(depth));
    // Until SetBackBufferRecords has supplied both records there is nothing to update.
    if (m_BackColor == nullptr || m_BackDepth == nullptr)
        return;
    // The whole ClientSurface is copied, real pointer included, unlike in ShareSurface: the
    // back-buffer record is to stand for the same real surface. The test also avoids copying a
    // record onto itself.
    if (color != nullptr && color != m_BackColor)
        std::memcpy(m_BackColor, color, sizeof(ClientSurface));
    if (depth != nullptr && depth != m_BackDepth)
        std::memcpy(m_BackDepth, depth, sizeof(ClientSurface));
    // Set again because the copies above may have overwritten the flag, which the size check in
    // BindRenderTargets looks at.
    m_BackColor->backBuffer = 1;
    m_BackDepth->backBuffer = 1;
}

GfxRenderSurface* ClientResourceRecords::GetBoundColorSurface(int index) const
{
    // An index outside the array gives null instead of reading past it.
    return index >= 0 && index < kMaxColorRenderTargets ? m_BoundColor[index] : nullptr;
}

// Forgets the bindings on the client side only; no command is written and the surfaces stay live.
void ClientResourceRecords::ClearBoundMirror()
{
    for (GfxRenderSurface*& bound : m_BoundColor)
        bound = nullptr;
    m_BoundDepth = nullptr;
    m_BoundColorCount = 0;
}

void ClientResourceRecords::SetBoundContentState(uint32_t state, bool colors, bool depth)
{
    if (colors)
    {
        // Only slots up to the bound count are marked; the second bound guards the array itself.
        for (int i = 0; i < m_BoundColorCount && i < kMaxColorRenderTargets; ++i)
            SetContentState(m_BoundColor[i], state);
    }
    if (depth)
        SetContentState(m_BoundDepth, state);
}

void ClientResourceRecords::BindRenderTargets(const ClientRecordTarget& target, const RenderTargetSetup& setup)
{
    // A count of -1 becomes 0 and one above kMaxColorRenderTargets is cut to it, so the loops
    // below stay inside the arrays.
    const int count = setup.colorCount < 0 ? 0 : (setup.colorCount > kMaxColorRenderTargets ? kMaxColorRenderTargets
                                                                                            : setup.colorCount);
    // All surfaces are checked before anything changes, so a refused call leaves the mirror and
    // the device's record as they were.
    for (int i = 0; i < count; ++i)
    {
        if (!CheckRecord(setup.color[i], "BindRenderTargets"))
            return;
    }
    if (!CheckRecord(setup.depth, "BindRenderTargets"))
        return;

    // 1. Surfaces written while statistics record and bound no more.
    if (target.statsRecording)
    {
        // Has to run before step 2, which overwrites the old bindings it compares against.
        for (int i = 0; i < m_BoundColorCount && i < kMaxColorRenderTargets; ++i)
        {
            GfxRenderSurface* old = m_BoundColor[i];
            // Compared slot by slot: a surface that moves from slot 0 to slot 1 counts as no
            // longer bound in slot 0. Surfaces of unknown content keep that state.
            const bool stillBound = i < count && setup.color[i] == old;
            if (old != nullptr && !stillBound && GetContentState(old) != kSurfaceContentUnknown)
                SetContentState(old, kSurfaceContentUnbound);
        }
        if (m_BoundDepth != nullptr && m_BoundDepth != setup.depth &&
            GetContentState(m_BoundDepth) != kSurfaceContentUnknown)
            SetContentState(m_BoundDepth, kSurfaceContentUnbound);
    }

    // 2. The mirror, and the mip level and face in the device's render-target
    // record.
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        m_BoundColor[i] = i < count ? setup.color[i] : nullptr;
    m_BoundDepth = setup.depth;
    m_BoundColorCount = count;
    // Points into the owner device, so these writes are seen by its own queries.
    int32_t* state = m_Owner.GetRenderTargetState();
    state[0] = setup.mipLevel;
    state[1] = setup.cubemapFace;

    // 3. The size check (back-buffer colour surfaces are exempt).
    const GfxRenderSurface* color0 = count > 0 ? setup.color[0] : nullptr;
    // Compares slot 0 only, and merely reports: colour of 512 x 512 with depth of 512 x 256 is
    // logged, then bound all the same.
    if (color0 != nullptr && color0->backBuffer == 0 && setup.depth != nullptr &&
        (setup.depth->width != color0->width || setup.depth->height != color0->height))
        LogFormat(kLogModeError, 0, "Dimensions of color surface does not match dimensions of depth surface");

    // 4.
    if (target.serializing)
    {
        RenderCommandWrite::BlockCommand(*target.writer, kRenderCmd_BindRenderTargets, setup, 8);
        return;
    }
    if (target.real == nullptr)
        return;
    // Works on a copy, so the caller's setup keeps its client records.
    RenderTargetSetup real = setup;
    for (int i = 0; i < count; ++i)
    {
        // A slot whose record has no real surface gets the real device's screen colour surface
        // instead. With two slots and null in the second, the second becomes the screen surface.
        GfxRenderSurface* carried = GetRealSurface(setup.color[i]);
        real.color[i] = carried != nullptr ? carried : target.real->GetScreenColorSurface();
    }
    // Depth follows the same rule with the screen's depth surface.
    GfxRenderSurface* carriedDepth = GetRealSurface(setup.depth);
    real.depth = carriedDepth != nullptr ? carriedDepth : target.real->GetScreenDepthSurface();
    target.real->BindRenderTargets(real);
}

// ---------------------------------------------------------------------------
// Compute

ComputeProgram* ClientResourceRecords::BuildComputeProgram(const ClientRecordTarget& target,
                                                           ComputeProgramHandle& handle, const void* code, size_t size)
{
    ThreadedComputeProgram* record = QUARN_NEW(ThreadedComputeProgram, kMemGfxThread)();
    m_Live.insert(record);
    // The handle carries the client record under the type ComputeProgram. It may only be passed
    // back to this class, not used as a program.
    handle.object = reinterpret_cast<ComputeProgram*>(record);
    if (target.serializing)
    {
        // Raised on the serializing path alone, since only there a stream is being recorded.
        MarkNotReusable(target);
        RenderCommandWrite::LargeData(*target.writer, kRenderCmd_BuildComputeProgram, (uint64_t)(uintptr_t)record, code,
                                      size);
    }
    else if (target.real != nullptr)
    {
        ComputeProgramHandle real;
        ComputeProgram* program = target.real->BuildComputeProgram(real, code, size);
        // The real device may hand its program back in the handle or as the result; the handle
        // wins when it is set.
        record->real = real.object != nullptr ? real.object : program;
    }
    return handle.object;
}

// Clears the caller's handle on success. When the record is refused the handle is left as it was.
void ClientResourceRecords::FreeComputeProgram(const ClientRecordTarget& target, ComputeProgramHandle& handle)
{
    ThreadedComputeProgram* record = reinterpret_cast<ThreadedComputeProgram*>(handle.object);
    if (record == nullptr || !CheckRecord(record, "FreeComputeProgram"))
        return;
    ForgetRecord(record);
    if (target.serializing)
    {
        RenderCommandWrite::Address(*target.writer, kRenderCmd_FreeComputeProgram, record);
    }
    else
    {
        ComputeProgramHandle real;
        // The real handle is rebuilt from the record, which has to happen before the record is
        // deleted.
        real.object = record->real;
        if (target.real != nullptr)
            target.real->FreeComputeProgram(real);
        QUARN_DELETE(record, kMemGfxThread);
    }
    handle.object = nullptr;
}

// Fills in the object of each block with a new client record and keeps the caller's sizes. The
// count is limited only in direct mode, where fixed arrays are used.
void ClientResourceRecords::NewComputeConstantBlocks(const ClientRecordTarget& target, int count,
                                                     ComputeConstantBlock* blocks)
{
    if (count <= 0 || blocks == nullptr)
        return;
    // Refused before any record is made, so the caller's blocks are unchanged.
    if (!target.serializing && count > kMaxDirectComputeEntries)
    {
        LogFormat(kLogModeError, 0, "NewComputeConstantBlocks: %d blocks refused; at most %d are made at once", count,
                  (int)kMaxDirectComputeEntries);
        return;
    }
    const void* records[kMaxDirectComputeEntries];
    dynamic_array<const void*> manyRecords(kMemTempAlloc);
    const void** recordList = records;
    // Only the serializing path gets here with a larger count; small ones stay in the array on the
    // stack.
    if (count > kMaxDirectComputeEntries)
    {
        manyRecords.resize_uninitialized((size_t)count);
        recordList = manyRecords.data();
    }
    for (int i = 0; i < count; ++i)
    {
        ThreadedConstantBlock* record = QUARN_NEW(ThreadedConstantBlock, kMemGfxThread)();
        record->size = blocks[i].size;
        m_Live.insert(record);
        blocks[i].object = record;
        recordList[i] = record;
    }
    if (target.serializing)
    {
        RenderCommandWrite::ConstantBlockRecords(*target.writer, kRenderCmd_NewComputeConstantBlocks, (uint32_t)count,
                                                 recordList);
        return;
    }
    if (target.real == nullptr)
        return;
    // The real device fills a separate array, so its objects do not replace the client records in
    // the caller's blocks.
    ComputeConstantBlock real[kMaxDirectComputeEntries];
    for (int i = 0; i < count; ++i)
    {
        real[i].object = nullptr;
        real[i].size = blocks[i].size;
    }
    target.real->NewComputeConstantBlocks(count, real);
    // Results are matched by index: real[i] belongs to the record in blocks[i].
    for (int i = 0; i < count; ++i)
        static_cast<ThreadedConstantBlock*>(blocks[i].object)->real = real[i].object;
}

void ClientResourceRecords::FreeComputeConstantBlocks(const ClientRecordTarget& target, int count,
                                                      ComputeConstantBlock* blocks)
{
    if (count <= 0 || blocks == nullptr)
        return;
    if (!target.serializing && count > kMaxDirectComputeEntries)
    {
        LogFormat(kLogModeError, 0, "FreeComputeConstantBlocks: %d blocks refused; at most %d are freed at once",
                  count, (int)kMaxDirectComputeEntries);
        return;
    }
    // A first pass over all blocks, so that one bad entry frees nothing rather than half of the
    // list.
    for (int i = 0; i < count; ++i)
    {
        if (!CheckRecord(blocks[i].object, "FreeComputeConstantBlocks"))
            return;
    }
    if (target.serializing)
    {
        dynamic_array<const void*> records(kMemTempAlloc);
        records.resize_uninitialized((size_t)count);
        for (int i = 0; i < count; ++i)
        {
            records[i] = blocks[i].object;
            // The address is in the list already, so the record can leave the live set before the
            // command is written.
            ForgetRecord(blocks[i].object);
        }
        RenderCommandWrite::ConstantBlockRecords(*target.writer, kRenderCmd_FreeComputeConstantBlocks, (uint32_t)count,
                                                 records.data());
    }
    else
    {
        ComputeConstantBlock real[kMaxDirectComputeEntries];
        int realCount = 0;
        for (int i = 0; i < count; ++i)
        {
            ThreadedConstantBlock* record = static_cast<ThreadedConstantBlock*>(blocks[i].object);
            // Null entries are skipped and the rest moved together: a list of record, null, record
            // gives the real device two blocks.
            if (record == nullptr)
                continue;
            // Read out before the delete below, because the real device is called only after the
            // loop.
            real[realCount].object = record->real;
            real[realCount].size = record->size;
            ++realCount;
            ForgetRecord(record);
            QUARN_DELETE(record, kMemGfxThread);
        }
        if (target.real != nullptr && realCount != 0)
            target.real->FreeComputeConstantBlocks(realCount, real);
    }
    // Both modes end by clearing the caller's pointers, so freeing the same array again passes
    // over them as nulls in direct mode.
    for (int i = 0; i < count; ++i)
        blocks[i].object = nullptr;
}

void ClientResourceRecords::BindComputeResources(const ClientRecordTarget& target, int count,
                                                 const ComputeResourceEntry* entries, uint32_t flags, size_t valueSize,
                                                 const void* values)
{
    if (count <= 0 || entries == nullptr)
        return;
    if (!target.serializing && count > kMaxDirectComputeEntries)
    {
        LogFormat(kLogModeError, 0, "BindComputeResources: %d entries refused; at most %d are bound at once", count,
                  (int)kMaxDirectComputeEntries);
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        // An entry without a block is allowed; only those with one have a record to check.
        if (entries[i].block != nullptr && !CheckRecord(entries[i].block->object, "BindComputeResources"))
            return;
    }
    if (target.serializing)
    {
        // Runs parallel to entries, one address or null for each, so the writer need not follow
        // the caller's block pointers for the records.
        dynamic_array<const void*> records(kMemTempAlloc);
        records.resize_uninitialized((size_t)count);
        for (int i = 0; i < count; ++i)
            records[i] = entries[i].block != nullptr ? entries[i].block->object : nullptr;
        RenderCommandWrite::BindComputeResources(*target.writer, (uint32_t)count, flags, entries, records.data(),
                                                 valueSize, values);
        return;
    }
    if (target.real == nullptr)
        return;
    // The entries built below point into realBlocks, so both arrays have to last until the real
    // call returns.
    ComputeConstantBlock realBlocks[kMaxDirectComputeEntries];
    ComputeResourceEntry realEntries[kMaxDirectComputeEntries];
    for (int i = 0; i < count; ++i)
    {
        // The entry is copied whole and its block cleared at once; it is set again only with a
        // real object behind it, so no client record reaches the real device.
        realEntries[i] = entries[i];
        realEntries[i].block = nullptr;
        if (entries[i].block != nullptr && entries[i].block->object != nullptr)
        {
            const ThreadedConstantBlock* record = static_cast<const ThreadedConstantBlock*>(entries[i].block->object);
            realBlocks[i].object = record->real;
            realBlocks[i].size = record->size;
            realEntries[i].block = &realBlocks[i];
        }
    }
    target.real->BindComputeResources(count, realEntries, flags, valueSize, values);
}
