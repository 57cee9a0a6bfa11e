#pragma once

// GfxDevice: the abstract graphics device, the one object through which
// every rendering part of the engine talks to the GPU. Its 208 virtual
// operations come in a fixed slot order from GfxDeviceOperations.h; an
// operation that an implementation does not override keeps the base
// behaviour written here, and the ones marked ABSTRACT there have no base
// body. Implementations: the back ends (OpenGL ES, Metal), the threaded
// client, and NullGfxDevice and RecordingGfxDevice for headless runs and
// tests. The base class is never instantiated by itself.
//
// The base keeps the state every implementation shares: the values of the
// built-in shader parameters (with the projection, view, inverse view and
// view-projection matrices it maintains itself), the model and camera
// matrices with their dirty bits, the statistics and their saved copy, the
// inside-frame flag, the default vertex streams, the back-buffer surface
// records, the dynamic VBO and the lists of live device buffers.
//
// A device object is used by one thread at a time: a direct device by the
// main thread; with threaded rendering the client by the main thread and the
// real device by the render thread. CreateTextureId and NextUniqueId use
// process-wide atomic counters and may be called from any thread. The device
// is allocated under the memory label GfxDevice.

#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDeviceOperations.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"

class AsyncCommandTable;
namespace GfxDeviceAsyncCommand { class Arg; class ArgScratch; typedef void (*ScratchFunc)(ArgScratch*, const Arg*); }
class DynamicBatchState;
class ImmediateModeState;

// A job record of RunJobsForEach: the device stores itself in it before the
// job function runs, then calls OnJobComplete.
struct GfxDeviceJobData
{
    virtual ~GfxDeviceJobData() {}
    virtual void OnJobComplete() {}

    GfxDevice* device = nullptr;
};

// The per-stage record the stage pointers point at until a back end binds a
// program's own record.
struct GfxStageParameterRecord
{
    int32_t location = -1;
    int64_t value = 0;
    uint8_t flag = 0;
};

class GfxDevice
{
public:
    // Transform dirty bits: bit 0 model matrix, bit 1 view matrix, bit 2
    // projection changed. Bits 0 and 1 mean the model-view matrix must be
    // recomputed.
    enum TransformDirtyFlags : uint32_t
    {
        kModelMatrixChanged = 1,
        kViewMatrixChanged = 2,
        kProjectionChanged = 4,
    };

    // Bit 2 of SetModelMatrixAndFlags' transform flags: mirrored winding.
    enum { kTransformFlagMirrored = 4 };

    // ReloadGfxResources flags.
    enum ReloadFlags : uint32_t
    {
        kReloadRenderTextures = 1,  // back buffer active, every render texture recreated
        kReloadShaders = 2,         // not possible on this platform: logs an error
        kReloadTextures = 4,        // every texture uploaded again
    };

    enum { kDefaultStreamCount = 2, kDefaultStreamStride = 8 };

    GfxDevice();
    // Finishes all asynchronous commands, destroys the dynamic VBO and frees
    // the buffer-list heads and the back-buffer records.
    virtual ~GfxDevice();

    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

#define QUARN_GFX_DECLARE_BASE(result, name, parameters) virtual result name parameters;
#define QUARN_GFX_DECLARE_ABSTRACT(result, name, parameters) virtual result name parameters = 0;
#define QUARN_GFX_DECLARE(kind, result, name, parameters, arguments) QUARN_GFX_DECLARE_##kind(result, name, parameters)
    QUARN_GFX_DEVICE_OPERATIONS(QUARN_GFX_DECLARE)
#undef QUARN_GFX_DECLARE
#undef QUARN_GFX_DECLARE_ABSTRACT
#undef QUARN_GFX_DECLARE_BASE

    // --- Non-virtual helpers ---

    // The sign shaders give mirrored transforms: the w component of the
    // built-in vector "quarn_WorldTransformParams" becomes -1 when mirrored,
    // else 1; x, y and z are left as they are. Pass set-up reads the built-in
    // values, so the render loops call it (after flushing queued draws) before
    // they make the next pass current.
    void SetWorldTransformSign(bool mirrored);

    // The default HDR render-texture format: what render-texture format 9
    // stands for, and the format against which linear (non-sRGB) targets are
    // decided. The PickSRGBFormat operation answers it: 2 (half float) in the
    // base; the OpenGL ES device 2 when its capabilities support format 2,
    // else its default format.
    int GetDefaultHDRRenderTextureFormat() { return PickSRGBFormat(); }

    // The dynamic VBO, made through MakeDynamicVBO on first use (null when
    // the device makes none). MakeDynamicVBO allocates under the memory label
    // GfxDevice.
    DynamicVBO* GetOrCreateDynamicVBO();
    // Destroys the dynamic VBO; the back ends call it when their context is
    // recreated.
    void ReleaseDynamicVBO();
    bool HasDynamicVBO() const { return m_DynamicVBO != nullptr; }

    // Puts a buffer at the front of the device's list for its kind, first
    // unlinking it from any list; NewIndexBuffer and NewVertexBuffer call it.
    void LinkBuffer(GfxBuffer* buffer);
    // Removes a buffer from its list; an unlinked buffer is left alone.
    void UnlinkBuffer(GfxBuffer* buffer);
    // Live buffers of a kind, front first.
    int GetLinkedBufferCount(GfxBufferKind kind) const;
    GfxBuffer* GetFirstLinkedBuffer(GfxBufferKind kind) const;

    // A constant vertex stream (index 0 or 1) of 8 bytes per vertex, made
    // with NewVertexBuffer on first use and refilled with the next power of
    // two of max(vertexCount, 2) vertices when it holds fewer than
    // max(vertexCount, 2). Stream 0 holds the words 0xFFFFFFFF, 0 per vertex;
    // stream 1 holds 0x00FF0000, 0x000000FF. Null when the device makes no
    // buffers or the index is not 0 or 1.
    VertexBuffer* GetDefaultVertexStream(int index, int vertexCount);
    // Frees the default streams and the immediate-mode state with its
    // buffers; the back ends call it from their destructors.
    void DestroyImmediateAndDefaultStreams();
    // The immediate-mode state (ImmediateMode.h), made on first use.
    ImmediateModeState& GetImmediateModeState();
    bool HasImmediateModeState() const { return m_ImmediateMode != nullptr; }
    // The asynchronous-command table (AsyncCommands.h), made on first use.
    AsyncCommandTable& GetAsyncCommandTable();
    // A new command handle for RunAsyncCommand and RunAsyncCommandBatch
    // (24-bit index, 8-bit generation; never 0).
    uint32_t AllocateAsyncCommandHandle();
    // The dynamic-batch state (DynamicBatch.h), made on first use.
    DynamicBatchState& GetDynamicBatchState();

    // Waits for the fence (and clears it), then for each record in order:
    // sets its device to this one, calls the function with the record and
    // the shared record, and calls the record's ReleaseReferences. Every
    // device kind runs the records on the calling thread.
    void RunAsyncScratches(int count, GfxDeviceAsyncCommand::ScratchFunc function,
                           GfxDeviceAsyncCommand::ArgScratch* const* scratches,
                           const GfxDeviceAsyncCommand::Arg* shared, JobFence& fence);

    // A new record of the source's kind holding a copy of it with a new
    // texture ID; OnSurfaceTextureIdChanged is told the source's ID.
    GfxRenderSurface* CopySurfaceRecordAs(GfxTextureId newTextureID, const GfxRenderSurface* source);

    // Reloads graphics resources (ReloadFlags) through the hooks the texture
    // layer installs (SetGfxResourceReloadHooks).
    void ReloadGfxResources(uint32_t flags);

    // Converts {x, y, width, height} between bottom-left and top-left origin
    // within a target of height targetHeight, clamping y and height at 0.
    static RectInt FlipRectY(const RectInt& rect, int targetHeight);

    // --- Base state ---

    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    uint32_t GetTransformDirtyFlags() const { return m_TransformDirtyFlags; }

    GfxDeviceStats& GetStats() { return m_Stats; }
    const GfxDeviceStats& GetStats() const { return m_Stats; }
    const GfxDeviceStats& GetSavedStats() const { return m_SavedStats; }

    bool IsInsideFrame() const { return m_InsideFrame; }
    // The render-target situation: four words, the first -1 at construction.
    int32_t* GetRenderTargetState() { return m_RenderTargetState; }
    int32_t GetPassMode() const { return m_PassMode; }
    void SetPassMode(int32_t mode) { m_PassMode = mode; }

    const GfxStageParameterRecord* GetStageParameterRecord(int stage) const { return m_StageParameters[stage]; }
    void SetStageParameterRecord(int stage, const GfxStageParameterRecord* record) { m_StageParameters[stage] = record; }

    float GetGlobalDepthBias() const { return m_GlobalDepthBias; }
    float GetGlobalSlopeDepthBias() const { return m_GlobalSlopeDepthBias; }
    int32_t GetExtraStencilRefBits() const { return m_ExtraStencilRefBits; }
    bool IsProjectionFlipped() const { return m_ProjectionFlipped; }
    int32_t GetForcedCullMode() const { return m_ForcedCullMode; }

    GfxRendererType GetRenderer() const { return m_Renderer; }
    int32_t GetDeviceValue() const { return m_DeviceValue; }
    // True for the real back-end devices (GfxThreadableDevice.h): they take
    // the prepared values of a pass through their ApplyGpuProgram.
    bool AppliesPreparedParameters() const { return m_AppliesPreparedParameters; }

protected:
    void SetRenderer(GfxRendererType renderer) { m_Renderer = renderer; }
    void SetInsideFrame(bool inside) { m_InsideFrame = inside; }
    void SetForcedCullMode(int32_t mode) { m_ForcedCullMode = mode; }
    void SetAppliesPreparedParameters(bool applies) { m_AppliesPreparedParameters = applies; }
    // The model, camera projection and model-view matrices and the built-in
    // projection, view, inverse view and view-projection matrices become the
    // identity, with all three dirty bits set (the threaded client's mirror
    // at its creation and at ForgetCachedState).
    void ResetTransformState();
    // Allocates the back-buffer records (of GetSurfaceRecordSize) on first
    // use.
    void EnsureBackBufferRecords();

    // Scratch space the back ends use when they upload program constants.
    dynamic_array<uint8_t>& GetConstantScratch() { return m_ConstantScratch; }

private:
    // 1. Built-in parameter values.
    BuiltinShaderParamValues m_BuiltinParamValues;
    // 2. Transform state.
    Matrix4x4f m_ModelMatrix;
    Matrix4x4f m_CameraProjection;  // as given to SetCameraProjection
    Matrix4x4f m_ModelViewMatrix;
    uint32_t m_TransformDirtyFlags;
    // 3. Statistics.
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    // 4. Frame and state flags.
    bool m_InsideFrame;
    uint8_t m_FrameFlags[2];
    int32_t m_RenderTargetState[4];
    int32_t m_PassMode;
    // 5. Default streams.
    VertexBuffer* m_DefaultStreams[kDefaultStreamCount];
    // 6. Per-stage parameter records.
    const GfxStageParameterRecord* m_StageParameters[kShaderStageCount];
    GfxStageParameterRecord m_StageRecords[kShaderStageCount];
    // 7. Depth bias, stencil bits, projection flip, forced cull mode.
    float m_GlobalDepthBias;
    float m_GlobalSlopeDepthBias;
    int32_t m_ExtraStencilRefBits;
    bool m_ProjectionFlipped;
    uint8_t m_CachedStateByte;
    bool m_AppliesPreparedParameters = false;
    int32_t m_ForcedCullMode;
    // 8. Renderer type and the values of SetDeviceValue and the Metal device.
    GfxRendererType m_Renderer;
    int32_t m_DeviceValue;
    int32_t m_BackendValue;
    // 9. Back-buffer records.
    GfxRenderSurface* m_BackBufferColor;
    GfxRenderSurface* m_BackBufferDepth;
    // 12. Constant upload scratch.
    dynamic_array<uint8_t> m_ConstantScratch;
    // 13. Dynamic VBO.
    DynamicVBO* m_DynamicVBO;
    // 14. Live buffers by kind: self-linked heads allocated apart.
    IntrusiveListNode<GfxBuffer>* m_BufferLists[2];
    // 15. Immediate mode (made on first use).
    ImmediateModeState* m_ImmediateMode = nullptr;
    // 16. Asynchronous commands (made on first use).
    AsyncCommandTable* m_AsyncCommands = nullptr;
    // 17. The dynamic batch (made on first use).
    DynamicBatchState* m_DynamicBatch = nullptr;
};

// The global device: the threaded client when one exists, else the back-end
// device. GetGfxDevice requires one (HasGfxDevice tells). Device creation
// (GfxDeviceFactory.h) installs and destroys it.
GfxDevice& GetGfxDevice();
bool HasGfxDevice();
// Installs the global device (null uninstalls); returns the previous one.
GfxDevice* SetGfxDevice(GfxDevice* device);
// The device that talks to the graphics API: the one the render thread
// registered (RegisterBackendGfxDevice) when there is one, else the global
// device. Program creation, projection conversion and plugin events use it.
GfxDevice& GetBackendGfxDevice();

// The texture layer's part of ReloadGfxResources, installed at its start-up;
// while none is installed those reloads do nothing.
struct GfxResourceReloadHooks
{
    void (*reloadAllTextures)();
    void (*activateBackBufferAndRecreateRenderTextures)();
};
// Installs the hooks (null uninstalls); returns the previous ones.
const GfxResourceReloadHooks* SetGfxResourceReloadHooks(const GfxResourceReloadHooks* hooks);
const GfxResourceReloadHooks* GetGfxResourceReloadHooks();
