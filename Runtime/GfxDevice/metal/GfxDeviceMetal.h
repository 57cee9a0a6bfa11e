#pragma once

// GfxDeviceMetal: the graphics device of the Metal back end, over the
// project's Metal stand-in (Kits/Metal). The shell owns the Metal layer,
// device and queue (ShellMetal.h); the device records every frame into one
// command buffer of that queue, commits it at the frame's end with a
// completion handler that publishes the finished frame number, and begins
// the next one at once. It runs behind the threaded client unless direct
// rendering is forced.
//
// Where things are: creation, capabilities, the frame and the simple state
// operations in GfxDeviceMetal.cpp; render targets, passes, clears,
// viewport and scissor, surfaces, copies and read-back in
// GfxDeviceMetalTargets.cpp; state objects, pipelines, vertex layouts and
// draws in GfxDeviceMetalDraws.cpp; programs, constants and texture binding
// in GfxDeviceMetalPrograms.cpp; texture loads and samplers in
// GfxDeviceMetalTextures.cpp; the built-in clear and final-blit programs in
// BuiltinProgramsMetal.cpp; the plug-in interface in
// MetalPluginInterface.cpp. Operations the Metal device has no work for
// (compute, sparse textures) keep the base behaviour.
//
// Threads: created on the main thread; used by the one thread that runs it
// (the render thread when rendering is threaded). The completion handlers
// run on the kit's thread and only store the finished frame number.

#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/metal/ConstantBufferRingMetal.h"
#include "Runtime/GfxDevice/metal/TextureMetal.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

class GpuProgramMetal;
struct GfxDeviceCaps;
struct SurfaceRecordMetal;
struct DepthSurfaceRecordMetal;

namespace mtl
{
class Buffer;
class CommandBuffer;
class CommandQueue;
class DepthStencilState;
class Device;
class RenderCommandEncoder;
class RenderPassDescriptor;
class RenderPipelineState;
class SamplerState;
class VertexDescriptor;
}  // namespace mtl

// The vertex layout of a draw: the eight channels (stream, offset, format,
// dimension; 0 = absent).
class VertexDeclarationMetal : public VertexDeclaration
{
public:
    VertexChannelLayout layout;
};

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheMetal() override;

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// The render-target set of the device (the layout BindRenderTargets takes).
struct RenderTargetSetupMetal
{
    GfxRenderSurface* color[kMaxColorRenderTargets];
    GfxRenderSurface* depth;
    int32_t colorCount;
    int32_t mipLevel;
    int32_t cubemapFace;
    int32_t depthSlice;
    uint32_t flags;
    uint8_t colorLoadActions[kMaxColorRenderTargets];
    uint8_t colorStoreActions[kMaxColorRenderTargets];
    uint8_t depthLoadAction;
    uint8_t depthStoreAction;
};

// The pipeline key, zeroed (padding included) before it is filled and
// compared as raw bytes.
struct PipelineKeyMetal
{
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const VertexDeclarationMetal* declaration;
    const DeviceBlendState* blend;
    ShaderChannelBindings bindings;
    uint8_t strides[4];
    uint64_t colorFormats[8];
    uint64_t depthFormat;
    uint64_t stencilFormat;
    uint32_t sampleCount;
    uint8_t depthWrite;
    uint8_t stencilPresent;
    uint8_t missingInput;
};

struct DepthStencilKeyMetal
{
    const DeviceDepthState* depth;
    const DeviceStencilState* stencil;
    uint8_t projectionFlipped;
    uint8_t depthPresent;
    uint8_t stencilPresent;
};

template<class T>
struct RawBytesLess
{
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

// The names of a written command record: objects renumbered class by class
// in the order the record first names them, so that objects made between
// recorded calls (programs built when the client asks for them, on either
// thread) do not shift the names of those the record shows.
//
// RenameRecord writes a command buffer's record so: each run of upload and
// label lines (what the CPU wrote before the same recorded call, all of it
// in place when that call runs) is written resource by resource in a fixed
// order of what the resources are: by label (the latest the record gave
// it), then by the first upload line of the run (its kind, region or
// length, size and hash), then by creation; each resource's own lines keep
// their order. Work that makes the same resources in another order (a
// procedural output delivered before or after a loaded texture, as the
// processing and loading threads finish) is thus written alike, while a
// missing or different upload, or a call that binds another resource,
// still shows.
class MetalRecordNames
{
public:
    std::string Rename(const std::string& line);
    std::vector<std::string> RenameRecord(const std::vector<std::string>& record);

private:
    void WriteUploadRun(const std::vector<std::string>& record, size_t begin, size_t end,
                        std::vector<std::string>& out);

    std::map<std::string, std::string> m_Names;
    std::map<std::string, int> m_Counts;
    std::map<std::string, std::string> m_Labels;
};

class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    GfxDeviceMetal(mtl::Device* device);
    ~GfxDeviceMetal() override;

    // Operations every implementation provides.
#define QUARN_METAL_DECLARE_BASE(result, name, parameters)
#define QUARN_METAL_DECLARE_ABSTRACT(result, name, parameters) result name parameters override;
#define QUARN_METAL_DECLARE(kind, result, name, parameters, arguments) QUARN_METAL_DECLARE_##kind(result, name, parameters)
    QUARN_GFX_DEVICE_OPERATIONS(QUARN_METAL_DECLARE)
#undef QUARN_METAL_DECLARE
#undef QUARN_METAL_DECLARE_ABSTRACT
#undef QUARN_METAL_DECLARE_BASE

    // Base operations with Metal behaviour.
    void ForgetCachedState() override;
    void SetFlipProjectionY(bool flip) override;
    void SetDepthBiasOffset(float bias, float slopeBias) override;
    void FreeGpuProgram(GpuProgram* program) override;
    IndexBuffer* NewIndexBuffer() override;
    VertexBuffer* NewVertexBuffer() override;
    void FillBuffer(GfxBuffer* buffer, int usage, int mode, uint64_t size, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size) override;
    void FinishBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten) override;
    void FreeBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* LookupVertexLayout(const VertexChannelLayout& layout) override;
    void DrawFromBuffers(IndexBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                         const GfxDrawRange* ranges, int rangeCount, VertexDeclaration* declaration,
                         const ShaderChannelBindings& bindings) override;
    void CopyDepthSurfaceToTexture(GfxRenderSurface* source, GfxRenderSurface* destination) override;
    void ShareSurface(GfxRenderSurface* destination, const GfxRenderSurface* source) override;
    void AdoptExternalTexture(GfxTextureId texture, void* nativeRecord, uint32_t value) override;
    bool ForgetExternalTexture(GfxTextureId texture) override;
    void LoadTexture2DArray(GfxTextureId texture, const void* pixels, size_t sliceSize, int width, int height, int slices,
                            int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void LabelTexture(GfxTextureId texture, const char* name) override;
    void LabelSurface(GfxRenderSurface* surface, const char* name) override;
    void LabelBuffer(GfxBuffer* buffer, const char* name) override;
    void LabelProgram(GpuProgram* program, const char* name) override;
    void* GetNativeDevice() override;
    void* GetNativeTexture(GfxTextureId texture) override;
    bool QueryBackendFlag() override { return true; }
    void ApplyGpuProgram(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                         const uint8_t* const* values) override;

    // --- The Metal device's own services ---

    mtl::Device* GetMetalDevice() const { return m_Device; }
    mtl::CommandBuffer* GetCommandBuffer() const { return m_CommandBuffer; }
    mtl::RenderCommandEncoder* GetRenderEncoder() const { return m_Encoder; }
    bool IsRenderPassOpen() const { return m_PassOpen; }
    ConstantBufferRingMetal& GetConstantRing() { return m_Ring; }
    const RenderTargetSetupMetal& GetRenderTargets() const { return m_Targets; }
    SurfaceRecordMetal* GetBackBufferColorRecord() const;
    DepthSurfaceRecordMetal* GetBackBufferDepthRecord() const;
    int32_t GetLastSetUpFrame() const { return m_LastSetUpFrame; }
    // Frames committed, and completion handlers of those run so far.
    int GetCommittedFrameCount() const { return m_CommittedFrames; }
    int GetCompletedHandlerCount() const;
    // Every committed command buffer's record is appended to the file (one
    // line a call, then "commit" after a frame's buffer, "commit and wait"
    // after a read-back's; objects renamed by MetalRecordNames); "" writes
    // none. The Metal device's upload record is on while the file is
    // written: the buffer's uploads (texture regions, buffers made with
    // bytes, buffer contents its encoders read, labels) go in with its
    // calls, and each frame's commit names the constant ring's buffers of
    // the frame, whole (ConstantBufferRingMetal::RecordFrameWrites). While recording, each frame's commit waits for its buffer to
    // complete, so the record does not depend on the completion thread's
    // timing.
    void SetRecordPath(const std::string& path);

    // The frame's command buffer (begun and enqueued when there is none).
    void EnsureCommandBuffer();
    // commit (and waitUntilCompleted when asked); the slot is emptied.
    void CommitCommandBuffer(bool wait);
    void BeginEncoder(mtl::RenderPassDescriptor* descriptor);
    void EndEncoder();
    void CommitFrame();
    void BeginNextFrame(GfxRenderSurface* color, GfxRenderSurface* depth);

    void BindRenderTargetSetup(const RenderTargetSetupMetal& setup);
    void EnsureRenderPass();
    void BeginRenderPass(uint32_t clearFlags, const float color[4], int stencil, float depth);
    void EndRenderPass();

    bool BindTexture(int stage, int textureSlot, int samplerSlot, GfxTextureId texture);
    mtl::SamplerState* GetSamplerState(const MetalSamplerDesc& desc);
    size_t GetSamplerStateCount() const { return m_Samplers.size(); }
    void AdoptNativeTexture(GfxTextureId id, mtl::Texture* texture, bool external);
    void ForgetNativeTexture(GfxTextureId id);

    mtl::RenderPipelineState* GetPipelineState(const PipelineKeyMetal& key);
    mtl::DepthStencilState* GetDepthStencilState(const DepthStencilKeyMetal& key);
    size_t GetPipelineCount() const { return m_Pipelines.size(); }
    size_t GetDepthStencilCount() const { return m_DepthStencils.size(); }
    // The key DrawFromBuffers builds (without its look-up).
    void BuildPipelineKey(PipelineKeyMetal& key, const GfxVertexStream* streams, int streamCount,
                          const VertexDeclarationMetal* declaration, const ShaderChannelBindings& bindings) const;

    GpuProgramMetal* GetBoundProgram(int stage) const { return m_Programs[stage]; }
    const GpuProgramParameters* GetBoundParameters(int stage) const { return m_Parameters[stage]; }
    // Writes one stage's prepared values into the current block; answers the
    // position after the texture section's records (for the caller).
    void WriteParameterValues(int stage, const GpuProgramParameters& layout, const uint8_t* values);

    // Clears inside an open pass by drawing a quad (the clear programs are
    // made on first use; false when they cannot be).
    bool DrawClearQuad(uint32_t flags, const float color[4]);
    bool HasClearPrograms() const { return m_ClearVertex != nullptr && m_ClearFragment != nullptr; }

    // Read-back of a surface: commits and waits, then reads (x, y, width,
    // height) as an image of the returned format into `out` (rows as stored).
    int ReadPixelsMetal(SurfaceRecordMetal* surface, int x, int y, int width, int height,
                        std::vector<uint8_t>& out, int& rowBytes);

private:
    friend struct GfxDeviceMetalTestAccess;

    void FillBuffers();
    void ApplyViewport();
    void ApplyScissor();
    void ReleaseClearPrograms();
    bool MakeClearPrograms();
    void UploadTexture(GfxTextureId id, int dimension, int format, const uint8_t* data, size_t dataSize,
                       size_t sliceSize, int width, int height, int depth, int mipCount, int colorSpace);
    bool CreateColorTextures(SurfaceRecordMetal* record);
    void PrepareResolvedDepth(DepthSurfaceRecordMetal* record, int depthFormat);

    mtl::Device* m_Device;
    // 1. Encoders and the command buffer.
    mtl::CommandBuffer* m_CommandBuffer = nullptr;
    mtl::RenderCommandEncoder* m_Encoder = nullptr;
    mtl::RenderPassDescriptor* m_PassDescriptor = nullptr;
    mtl::CommandQueue* m_Queue = nullptr;
    // 2. Constants.
    ConstantBufferRingMetal m_Ring;
    // 3. Bound programs by stage.
    GpuProgramMetal* m_Programs[kProgramKindCount] = {};
    const GpuProgramParameters* m_Parameters[kProgramKindCount] = {};
    // 4. Pipeline and depth-stencil caches.
    std::map<PipelineKeyMetal, mtl::RenderPipelineState*, RawBytesLess<PipelineKeyMetal>> m_Pipelines;
    std::map<DepthStencilKeyMetal, mtl::DepthStencilState*, RawBytesLess<DepthStencilKeyMetal>> m_DepthStencils;
    // 5. Current state.
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    int32_t m_StencilRef = -1;
    // 6. Binding caches.
    mtl::Buffer* m_VertexBuffers[4] = {};
    int64_t m_VertexOffsets[4] = {-1, -1, -1, -1};
    GfxTextureId m_BoundTextures[kProgramKindCount][32];
    bool m_TexturesDirty = true;
    mtl::RenderPipelineState* m_LastPipeline = nullptr;
    bool m_HasLastPipeline = false;
    // 7. State-object maps (descriptions as raw bytes -> stable copies).
    std::map<GfxBlendStateDesc, std::unique_ptr<DeviceBlendState>, RawBytesLess<GfxBlendStateDesc>> m_BlendStates;
    std::map<GfxDepthStateDesc, std::unique_ptr<DeviceDepthState>, RawBytesLess<GfxDepthStateDesc>> m_DepthStates;
    std::map<GfxStencilStateDesc, std::unique_ptr<DeviceStencilState>, RawBytesLess<GfxStencilStateDesc>>
        m_StencilStates;
    std::map<GfxRasterStateDesc, std::unique_ptr<DeviceRasterState>, RawBytesLess<GfxRasterStateDesc>> m_RasterStates;
    // 8. Vertex layouts.
    VertexDeclarationCacheMetal m_Declarations;
    // 9. Viewport and scissor as requested, and as applied (flipped).
    RectInt m_Viewport = {0, 0, 0, 0};
    RectInt m_Scissor = {0, 0, 0, 0};
    RectInt m_AppliedViewport = {0, 0, 0, 0};
    RectInt m_AppliedScissor = {0, 0, 0, 0};
    // 10. Clear programs.
    GpuProgramMetal* m_ClearVertex = nullptr;
    GpuProgramMetal* m_ClearFragment = nullptr;
    GpuProgramParameters* m_ClearVertexLayout = nullptr;
    GpuProgramParameters* m_ClearFragmentLayout = nullptr;
    ShaderChannelBindings m_ClearBindings;
    // 11. Samplers.
    std::map<uint64_t, mtl::SamplerState*> m_Samplers;
    // 12. Default attributes (four floats 1.0).
    mtl::Buffer* m_DefaultAttributes = nullptr;
    // 13. Frame and modes.
    int32_t m_LastSetUpFrame = -1;
    bool m_MirroredWinding = false;
    bool m_UserWindingFlip = false;
    uint8_t m_FillMode = 0;
    bool m_SRGBOutput = false;
    bool m_PassOpen = false;
    RenderTargetSetupMetal m_Targets;
    std::vector<uint8_t> m_Scratch;
    int m_CommittedFrames = 0;
    std::shared_ptr<std::atomic<int>> m_HandlersRun = std::make_shared<std::atomic<int>>(0);
    FILE* m_RecordFile = nullptr;
    MetalRecordNames m_RecordNames;
    bool m_CommittingFrame = false;
};

// The Metal device's creation: the descriptor classes, the shell's display
// set-up, "Init: screen size %ux%u\n", the shell's MTLDevice (null without
// one), the capabilities ("Initializing Metal device caps: %s\n"), then the
// device. With the command-line option "metal-record" the device writes its
// command buffers' records to the file it names. At its destruction the
// device waits (at most a second) for its last frame and prints "Metal: %d
// frames committed, %d completion handlers run\n".
GfxDeviceMetal* CreateMetalGfxDevice();
// Fills the capabilities record for the device (FillMetalDeviceCaps).
void FillMetalDeviceCaps(mtl::Device* device, GfxDeviceCaps& caps, int physicalMemoryMB);

// The backend device's current command buffer (null when the backend device
// is not the Metal device or has none).
mtl::CommandBuffer* GetCurrentCommandBufferMetal();
// Installs the Metal back end for device creation (renderer 16).
void InstallGfxBackendMetal();
