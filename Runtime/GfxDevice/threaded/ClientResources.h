#pragma once

// Client-side resource records of the threaded device. The real device
// objects (state objects, buffers, render surfaces, skin buffers, compute
// objects) exist only on the render thread and are made some time after the
// main thread asked for them, so the client hands out a record of its own at
// once. The record's address is the handle: it travels in the command
// stream, the render thread stores the real object into the record's
// real-object slot when it runs the creating command and reads that slot in
// every later command. When the client does not serialize (not threaded, or
// the main thread owns the real device) the real object is made at once and
// stored in the same slot. Textures need no record: both sides name them by
// texture IDs.
//
// ClientResourceRecords implements the record side of the client's
// operations: the four state caches, buffers with their staging memory,
// skin-pose buffers, surface records with the bound-target mirror and
// content states, and compute records. Each operation gets a
// ClientRecordTarget saying where its work goes: a command into the
// writer's stream when serializing, else a call on the real device.
//
// Records are created and passed on by the client's thread; while threaded
// only the render thread touches their real-object slots. Records and
// staging memory are allocated under the memory label GfxThread; state
// records live as long as the client.

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceResources.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <cstring>
#include <unordered_set>

class GfxDevice;
class RenderCommandWriter;

// --- The records ---

struct ClientBlendState : DeviceBlendState
{
    const DeviceBlendState* real;
};
struct ClientDepthState : DeviceDepthState
{
    const DeviceDepthState* real;
};
struct ClientStencilState : DeviceStencilState
{
    const DeviceStencilState* real;
};
struct ClientRasterState : DeviceRasterState
{
    const DeviceRasterState* real;
};

// The client's part of a buffer record: what a BeginBufferWrite staged and
// the real buffer.
struct ThreadedBuffer
{
    void* staging = nullptr;
    uint64_t stagingOffset = 0;
    uint64_t stagingSize = 0;
    GfxBuffer* real = nullptr;
};

// Buffer records of the two kinds (the device hands out index and vertex
// buffers as their own types).
class ThreadedIndexBuffer final : public IndexBuffer
{
public:
    ThreadedBuffer record;
    void SetFill(int32_t usage, int32_t mode, uint64_t size) { SetFillParameters(usage, mode, size); }
};
class ThreadedVertexBuffer final : public VertexBuffer
{
public:
    ThreadedBuffer record;
    void SetFill(int32_t usage, int32_t mode, uint64_t size) { SetFillParameters(usage, mode, size); }
};

// The record part of a buffer the client made (null for null).
ThreadedBuffer* GetThreadedBuffer(GfxBuffer* buffer);
// Runs the record's destructor and frees it (label GfxThread).
void DestroyThreadedBuffer(GfxBuffer* buffer);

class ThreadedGPUSkinPoseBuffer final : public GPUSkinPoseBuffer
{
public:
    GPUSkinPoseBuffer* real = nullptr;
};

// Content states of a client surface record.
enum ClientSurfaceContent : uint32_t
{
    kSurfaceContentUnknown = 0,
    kSurfaceContentCleared = 1,
    kSurfaceContentDrawn = 2,
    kSurfaceContentUnbound = 3,  // written, then bound no more
};

// The client's surface record: the common description, the real surface, a
// word the client leaves 0 and the content state.
struct ClientSurface : GfxRenderSurface
{
    GfxRenderSurface* real;
    uint32_t spare;
    uint32_t contentState;
};
static_assert(sizeof(ClientSurface) == 48, "client surface records are 48 bytes");

// The real surface a client record carries (null for null).
inline GfxRenderSurface* GetRealSurface(GfxRenderSurface* surface)
{
    return surface != nullptr ? static_cast<ClientSurface*>(surface)->real : nullptr;
}

struct ThreadedComputeProgram
{
    ComputeProgram* real = nullptr;
};
struct ThreadedConstantBlock
{
    void* real = nullptr;
    uint32_t size = 0;
};

// Where one record operation's work goes.
struct ClientRecordTarget
{
    GfxDevice* real = nullptr;              // the device called when not serializing
    RenderCommandWriter* writer = nullptr;  // the current stream, when serializing
    bool serializing = false;
    bool statsRecording = false;  // the client's statistics record a frame: content states 1 to 3 are kept
    bool* notReusable = nullptr;  // the recording context's flag, set by operations that cannot be replayed
};

class ClientResourceRecords
{
public:
    enum { kMaxDirectComputeEntries = 16 };

    // `owner` is the client: buffers are linked into its lists and the
    // render-target record is its.
    explicit ClientResourceRecords(GfxDevice& owner);
    // The client's back-buffer records (client surface records), which
    // SetScreenSurfaces fills; they count as records of this client.
    void SetBackBufferRecords(GfxRenderSurface* color, GfxRenderSurface* depth);
    // Frees the state records (their real objects belong to the real
    // device).
    ~ClientResourceRecords();

    ClientResourceRecords(const ClientResourceRecords&) = delete;
    ClientResourceRecords& operator=(const ClientResourceRecords&) = delete;

    // --- State objects: one record per description (compared as raw bytes) ---

    const DeviceBlendState* MakeBlendState(const ClientRecordTarget& target, const GfxBlendStateDesc& desc);
    const DeviceDepthState* MakeDepthState(const ClientRecordTarget& target, const GfxDepthStateDesc& desc);
    const DeviceStencilState* MakeStencilState(const ClientRecordTarget& target, const GfxStencilStateDesc& desc);
    const DeviceRasterState* MakeRasterState(const ClientRecordTarget& target, const GfxRasterStateDesc& desc);
    size_t GetStateRecordCount() const;

    static const DeviceBlendState* RealState(const DeviceBlendState* record)
    {
        return record != nullptr ? static_cast<const ClientBlendState*>(record)->real : nullptr;
    }
    static const DeviceDepthState* RealState(const DeviceDepthState* record)
    {
        return record != nullptr ? static_cast<const ClientDepthState*>(record)->real : nullptr;
    }
    static const DeviceStencilState* RealState(const DeviceStencilState* record)
    {
        return record != nullptr ? static_cast<const ClientStencilState*>(record)->real : nullptr;
    }
    static const DeviceRasterState* RealState(const DeviceRasterState* record)
    {
        return record != nullptr ? static_cast<const ClientRasterState*>(record)->real : nullptr;
    }

    // --- Buffers ---

    IndexBuffer* NewIndexBuffer(const ClientRecordTarget& target);
    VertexBuffer* NewVertexBuffer(const ClientRecordTarget& target);
    void FillBuffer(const ClientRecordTarget& target, GfxBuffer* buffer, int usage, int mode, uint64_t size,
                    const void* data, uint32_t flags);
    // Serializing: offset and size 0 stage the whole buffer; the staging
    // memory (32-byte aligned) is sent by FinishBufferWrite. Null when no
    // staging memory could be had.
    void* BeginBufferWrite(const ClientRecordTarget& target, GfxBuffer* buffer, uint64_t offset, uint64_t size);
    void FinishBufferWrite(const ClientRecordTarget& target, GfxBuffer* buffer, uint64_t bytesWritten);
    void FreeBuffer(const ClientRecordTarget& target, GfxBuffer* buffer);
    static GfxBuffer* RealBuffer(GfxBuffer* buffer);

    // --- Skin-pose buffers ---

    GPUSkinPoseBuffer* NewSkinMatrixBuffer(const ClientRecordTarget& target);
    void FreeSkinMatrixBuffer(const ClientRecordTarget& target, GPUSkinPoseBuffer* buffer);
    void WriteSkinMatrices(const ClientRecordTarget& target, GPUSkinPoseBuffer* buffer, const float* matrices,
                           int count);
    void RunGpuSkinning(const ClientRecordTarget& target, const GPUSkinningInfo& info, GfxBuffer* source,
                        GPUSkinPoseBuffer* poseBuffer, GfxBuffer* destination, uint32_t vertexCount,
                        uint32_t bonesPerVertex, uint32_t channelMask, bool runNow);
    static GPUSkinPoseBuffer* RealSkinBuffer(GPUSkinPoseBuffer* buffer)
    {
        return buffer != nullptr ? static_cast<ThreadedGPUSkinPoseBuffer*>(buffer)->real : nullptr;
    }

    // --- Render surfaces ---

    GfxRenderSurface* NewSurfaceRecord(const ClientRecordTarget& target, bool isColor);
    // Serializing: the command goes and success is reported at once.
    bool BackendCreateSurface(const ClientRecordTarget& target, GfxRenderSurface* surface, uint32_t createFlags,
                              bool isColor);
    void OnSurfaceTextureIdChanged(const ClientRecordTarget& target, GfxRenderSurface* surface,
                                   GfxTextureId previousTextureID);
    void BackendDestroySurface(const ClientRecordTarget& target, GfxRenderSurface* surface);
    void ShareSurface(const ClientRecordTarget& target, GfxRenderSurface* destination, const GfxRenderSurface* source);
    void FreeSurfaceRecord(const ClientRecordTarget& target, GfxRenderSurface* surface);
    void DropSurfaceContents(const ClientRecordTarget& target, GfxRenderSurface* surface);
    void ConfigureSurface(const ClientRecordTarget& target, GfxRenderSurface* surface, uint32_t value, uint32_t mask);
    void SetScreenSurfaces(const ClientRecordTarget& target, GfxRenderSurface* color, GfxRenderSurface* depth);
    // The mirror, content states, the size check, then the command or the
    // real device's binding.
    void BindRenderTargets(const ClientRecordTarget& target, const RenderTargetSetup& setup);

    // The bound-target mirror.
    GfxRenderSurface* GetBoundColorSurface(int index) const;
    GfxRenderSurface* GetBoundDepthSurface() const { return m_BoundDepth; }
    int GetBoundColorSurfaceCount() const { return m_BoundColorCount; }
    // Nothing bound, count 0 (AdoptStateFrom).
    void ClearBoundMirror();
    // Content states of the bound surfaces: colour ones and/or the depth one.
    void SetBoundContentState(uint32_t state, bool colors, bool depth);
    static void SetContentState(GfxRenderSurface* surface, uint32_t state)
    {
        if (surface != nullptr)
            static_cast<ClientSurface*>(surface)->contentState = state;
    }
    static uint32_t GetContentState(const GfxRenderSurface* surface)
    {
        return surface != nullptr ? static_cast<const ClientSurface*>(surface)->contentState : 0;
    }

    // --- Compute ---

    ComputeProgram* BuildComputeProgram(const ClientRecordTarget& target, ComputeProgramHandle& handle,
                                        const void* code, size_t size);
    void FreeComputeProgram(const ClientRecordTarget& target, ComputeProgramHandle& handle);
    void NewComputeConstantBlocks(const ClientRecordTarget& target, int count, ComputeConstantBlock* blocks);
    void FreeComputeConstantBlocks(const ClientRecordTarget& target, int count, ComputeConstantBlock* blocks);
    void BindComputeResources(const ClientRecordTarget& target, int count, const ComputeResourceEntry* entries,
                              uint32_t flags, size_t valueSize, const void* values);
    static ComputeProgram* RealProgram(const ComputeProgramHandle& handle)
    {
        return handle.object != nullptr ? reinterpret_cast<ThreadedComputeProgram*>(handle.object)->real : nullptr;
    }

    // --- Checks of records passed in ---

    // When on, binds, draws and frees check that a record was made by this
    // client and is not freed yet; a failing check logs an error naming the
    // operation and the call is skipped. On by default in builds with
    // assertions; tests turn it on.
    void SetChecking(bool checking) { m_Checking = checking; }
    bool IsChecking() const { return m_Checking; }
    // True when the record may be used (or checking is off). Null passes.
    bool CheckRecord(const void* record, const char* operation) const;
    // Records made elsewhere that the client hands out as its own (the
    // back-buffer records).
    void AddLiveRecord(const void* record) { m_Live.insert(record); }

private:
    void ForgetRecord(const void* record);
    GfxBuffer* NewBuffer(const ClientRecordTarget& target, bool isIndex);

    struct StateCaches;
    GfxDevice& m_Owner;
    StateCaches* m_States;
    GfxRenderSurface* m_BackColor = nullptr;
    GfxRenderSurface* m_BackDepth = nullptr;
    GfxRenderSurface* m_BoundColor[kMaxColorRenderTargets];
    GfxRenderSurface* m_BoundDepth;
    int m_BoundColorCount;
    bool m_Checking;
    std::unordered_set<const void*> m_Live;
};
