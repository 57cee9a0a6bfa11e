#pragma once

// GfxDeviceClient: the device the engine uses when the real back end runs
// behind it. It sits on the main thread; for each device operation it
// answers from its own mirror of the device state, writes a command into the
// render command stream for the render thread's GfxDeviceWorker to perform
// on the real device, or calls the real device directly. Not threaded it is
// a thin pass-through that can still record display lists.
//
//   threaded  serializing  mode
//   yes       yes          normal threaded operation: mirror, write a command
//   yes       no           the main thread owns the real device (between
//                          BindDeviceToCurrentThread and its unbind): mirror,
//                          call directly; draws, asynchronous commands, skin
//                          buffers, fences, texture loads and copies still
//                          go into the stream
//   no        no           not threaded: mirror, call directly
//   either    yes          recording a display list: commands go into the
//                          recording stream
//
// The operations fall into the groups of the threaded device's design:
// answered from the mirror alone, always on the real device, inherited,
// decided by the serializing flag, written whenever threaded, written when
// threaded or serializing, and GPU programs (built by the render thread
// through its request queue). Records the client hands out for device
// objects are its own (ClientResources.h); their address is the handle the
// stream carries.
//
// Waits: the client blocks only for a W command's reply, a program build, a
// present more than one frame ahead (StartFrame), a CPU fence and a full
// ring. Each wait also returns when the worker has stopped (a stream it
// could not read): the command then counts as failed, and the first such
// return logs one error.
//
// The client is used by one thread at a time, normally the main thread. It
// is allocated under the memory label GfxDevice.

#include <atomic>

#include "Runtime/Core/Threads/ThreadedByteQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/threaded/ClientResources.h"
#include "Runtime/GfxDevice/threaded/RenderCommandStream.h"

class GfxDeviceWorker;
class ThreadedDisplayList;
class ThreadedVertexDeclarationCache;

// The state of one stream the client writes: context 0 the main ring,
// context 1 the recording stream of a display list.
struct RecordingContext
{
    RecordingContext();
    ~RecordingContext();

    RecordingContext(const RecordingContext&) = delete;
    RecordingContext& operator=(const RecordingContext&) = delete;

    // Empties the context after a display list was made from it (the
    // stream's buffer is kept).
    void Reset();

    ThreadedByteQueue* stream;  // owned (label GfxThread)
    // Values inside the recorded bytes that each call of the list refreshes.
    ParamPatchLists patches;
    bool notReusable = false;
    bool shadersSet = false;
    bool stageFlags[6] = {};  // by program kind: a program of that kind is bound
    int32_t extraStencilRefBits = 0;
    // The lists a recording calls, one reference each (the list made from
    // the recording takes them over).
    dynamic_array<ThreadedDisplayList*> calledLists{kMemGfxDevice};
};

class GfxDeviceClient : public GfxDevice
{
public:
    typedef GfxDeviceWorker* (*WorkerFactory)(int capacity, ThreadedByteQueue* mainStream);

    // `threaded` is bit 0 of the factory flags; kGfxFactoryClientOnly or
    // kGfxFactoryNotGlobal make no worker (the device factory's flags,
    // GfxDeviceFactory.h). `makeWorker` (tests) replaces the worker.
    GfxDeviceClient(bool threaded, uint32_t flags, WorkerFactory makeWorker = nullptr);
    // Publishes the pending vertex declarations, writes the quit command
    // (and, unless kGfxFactoryNotGlobal, waits for the reply), releases the
    // streams and deletes the worker, which stops the render thread and
    // destroys the real device.
    ~GfxDeviceClient() override;

    // Links the client to the real device its worker made: the renderer
    // type and device values, the back-end value, the back-buffer records'
    // real surfaces; then one ownership round trip hands the real device to
    // the render thread. Called once by device creation.
    void AttachRealDevice(GfxDevice* realDevice);
    // A client without a real device (kGfxFactoryClientOnly): renderer 0,
    // device value 1, back-end value 0.
    void DetachWithoutRealDevice();

    // --- Display lists ---

    // From now on the device operations write into the recording stream
    // (also when the client is not threaded); the recording starts with the
    // stage flags of the main context. One level only: false, and nothing
    // changes, while already recording.
    bool BeginRecording();
    // Ends the recording and plays the list it made once with `sheet`'s
    // values (may be null). A list that holds an operation that must not
    // run twice (freeing programs, loading or copying textures, sparse
    // textures, compute writes and builds, labels, textures that need a
    // per-draw value) is played that once and given back: outList is null
    // and the answer false. Otherwise the caller owns outList's reference
    // (release with the label GfxDevice). False with a null list also when
    // not recording or when the recording ran out of memory.
    bool EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet* sheet);

    // --- Inspection, for the threaded parts and tests ---
    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serializing; }
    bool IsRecording() const { return m_RecordingDepth != 0; }
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    uint32_t GetCreationFlags() const { return m_Flags; }
    RenderCommandWriter& GetWriter() { return m_Writer; }
    RecordingContext& GetCurrentContext() { return *m_CurrentContext; }
    ClientResourceRecords& GetRecords() { return m_Records; }
    ThreadedByteQueue* GetMainStream() const { return m_Contexts[0].stream; }
    uint32_t GetPresentCount() const { return m_PresentCount; }
    bool IsPresentPending() const { return m_PresentPending; }
    // Publishes made through the client's writer (tests count them).
    uint64_t GetPublishCount() const { return m_Writer.GetPublishCount(); }

    // --- Table A: the mirror alone ---
    void PrepareForNativeCallback() override {}
    void RecoverAfterNativeCallback() override {}
    void ReloadResources() override {}
    bool IsSRGBOutputEnabled() override { return m_SRGBOutput; }
    bool GetFillWireframe() override { return m_Wireframe; }
    RectInt GetViewportRect() override { return m_Viewport; }
    RectInt GetScissorBox() override { return m_Scissor; }
    bool IsScissorOn() override { return m_ScissorState == 1; }
    void SetExtraStencilRefBits(int bits) override;
    bool HasBoundStage(ShaderStage stage) override;
    VertexDeclaration* LookupVertexLayout(const VertexChannelLayout& layout) override;
    void ResetBoundSurfacesContentsState() override;
    void ResetSurfaceContentsState(GfxRenderSurface* surface) override;
    GfxRenderSurface* GetBoundColorSurface(int index) override { return m_Records.GetBoundColorSurface(index); }
    GfxRenderSurface* GetBoundDepthSurface() override { return m_Records.GetBoundDepthSurface(); }
    int GetBoundColorSurfaceCount() override { return m_Records.GetBoundColorSurfaceCount(); }
    int GetBoundTargetWidth() override;
    int GetBoundTargetHeight() override;
    size_t GetSurfaceRecordSize(bool isColor) override { return sizeof(ClientSurface); }
    uint32_t GetNextCpuFence() override;
    void PrepareDraw() override;
    void KickRenderThread() override;
    GfxRenderSurface* ResolveSurfaceRecord(GfxRenderSurface* surface) override { return GetRealSurface(surface); }
    bool HasWritables() override;
    uint64_t QueryBackendValue() override { return m_BackendValue; }
    DynamicVBO* MakeDynamicVBO() override;
    void AdoptStateFrom(GfxDevice& client) override;

    // --- Table B: always the real device ---
    int GetDeviceLevel() override;
    bool CanCreateRenderTargetOfSize(int width, int height) override;
    int PickDefaultRenderTextureFormat() override;
    int PickSRGBFormat() override;
    bool QueryBackendFlag() override;
    bool CanRenderFrame() override;
    bool IsValidState() override;
    void BackendFrameHook() override;
    void* GetNativeDevice() override;
    void* GetNativeTexture(GfxTextureId texture) override;
    bool HandleInvalidState() override;

    // --- Table D: by the serializing flag ---
    void ForgetCachedState() override;
    void SetDeviceValue(int value) override;
    void ClearTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetFlipProjectionY(bool flip) override;
    void BlendBarrier() override;
    const DeviceBlendState* MakeBlendStateObject(const GfxBlendStateDesc& desc) override;
    const DeviceDepthState* MakeDepthStateObject(const GfxDepthStateDesc& desc) override;
    const DeviceStencilState* MakeStencilStateObject(const GfxStencilStateDesc& desc) override;
    const DeviceRasterState* MakeRasterStateObject(const GfxRasterStateDesc& desc) override;
    void BindBlendState(const DeviceBlendState* state) override;
    void BindRasterState(const DeviceRasterState* state) override;
    void BindDepthState(const DeviceDepthState* state) override;
    void BindStencilState(const DeviceStencilState* state, int stencilRef) override;
    void EnableSRGBOutput(bool enable) override;
    void SetUserWindingFlip(bool flip) override;
    void OverrideCullMode(int mode) override;
    void SetFillWireframe(bool wireframe) override;
    void SetModelMatrix(const Matrix4x4f& matrix) override;
    void SetCameraViewMatrix(const Matrix4x4f& matrix) override;
    void SetCameraProjection(const Matrix4x4f& matrix) override;
    void RecomputeViewProjection() override;
    void SetMirroredModelWinding(bool mirrored) override;
    void SetViewportRect(int x, int y, int width, int height) override;
    void SetScissorBox(const RectInt& rect) override;
    void TurnOffScissor() override;
    void BindTextureUnits(ShaderStage stage, int count, const GfxTextureBinding* bindings) override;
    void UploadProgramConstants(const ShaderPropertySheet& sheet) override;
    void UploadProgramConstantsFromBlock(const ShaderPropertySheet& sheet) override;
    void SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* parameters) override;
    void FreeShaderSubProgram(Tintwork::SubProgram* subProgram) override;
    void WriteConstantBlock(int blockId, uint32_t size, const void* data) override;
    IndexBuffer* NewIndexBuffer() override;
    VertexBuffer* NewVertexBuffer() override;
    void FillBuffer(GfxBuffer* buffer, int usage, int mode, uint64_t size, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size) override;
    void FinishBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten) override;
    void FreeBuffer(GfxBuffer* buffer) override;
    void BindRenderTargets(const RenderTargetSetup& setup) override;
    void ResolveMultisampledColor(GfxRenderSurface* source, GfxRenderSurface* destination) override;
    void CopyDepthSurfaceToTexture(GfxRenderSurface* source, GfxRenderSurface* destination) override;
    void ConfigureSurface(GfxRenderSurface* surface, uint32_t value, uint32_t mask) override;
    void CopyScreenToRenderTexture(GfxRenderSurface* source, GfxRenderSurface* destination, int x, int y, int width,
                                   int height) override;
    void DropSurfaceContents(GfxRenderSurface* surface) override;
    GfxRenderSurface* NewSurfaceRecord(bool isColor) override;
    void FreeSurfaceRecord(GfxRenderSurface* surface) override;
    bool BackendCreateColorSurface(GfxRenderSurface* surface, uint32_t createFlags) override;
    bool BackendCreateDepthSurface(GfxRenderSurface* surface, uint32_t createFlags) override;
    void OnSurfaceTextureIdChanged(GfxRenderSurface* surface, GfxTextureId previousTextureID) override;
    void BackendDestroySurface(GfxRenderSurface* surface) override;
    void ShareSurface(GfxRenderSurface* destination, const GfxRenderSurface* source) override;
    void SetScreenSurfaces(GfxRenderSurface* color, GfxRenderSurface* depth) override;
    void AdoptExternalTexture(GfxTextureId texture, void* nativeRecord, uint32_t value) override;
    bool ForgetExternalTexture(GfxTextureId texture) override;
    void FreeTexture(GfxTextureId texture) override;
    GfxTileSize NewSparseTexture(GfxTextureId texture, int width, int height, int format, int mipCount,
                                 int colorSpace) override;
    void LoadSparseTextureTile(GfxTextureId texture, int tileX, int tileY, int mip, const void* pixels, size_t size,
                               int value) override;
    void StartFrame() override;
    void FinishFrame() override;
    void ShowFrame() override;
    void ShowFrameWithParams(const GfxPresentParams* params) override;
    void FlushGpu() override;
    void FinishGpu() override;
    void ImmVertex(float x, float y, float z) override;
    void ImmNormal(float x, float y, float z) override;
    void ImmColor(float r, float g, float b, float a) override;
    void ImmTexCoordAllUnits(float x, float y, float z) override;
    void ImmTexCoord(int unit, float x, float y, float z) override;
    void ImmBegin(int primitive, const ShaderChannelBindings* bindings) override;
    void ImmEnd() override;
    bool ReadPixelsToImage(int x, int y, int width, int height, ImageRef& image) override;
    bool ReadPixelsToBuffer(void* destination, int x, int y, int width, int height, int value0, int value1) override;
    void OnBackBufferChanged(int value) override;
    void ClearStats() override;
    void StartStatsFrame() override;
    void EndStatsFrame() override;
    void StashStats() override;
    void UnstashStats() override;
    void SetDepthBiasOffset(float bias, float slopeBias) override;
    void SendPluginEvent(int eventId) override;
    void CallNativeCallback(GfxNativeRenderEventFunc callback, int eventId) override;
    void WriteComputeBuffer(ComputeBufferID buffer, const void* data, size_t size) override;
    void ReadComputeBuffer(ComputeBufferID buffer, void* destination, size_t size) override;
    void SetComputeBufferCounter(ComputeBufferID buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override;
    void BindWritableTexture(int index, GfxTextureId texture) override;
    void BindWritableBuffer(int index, ComputeBufferID buffer) override;
    void UnbindWritables() override;
    ComputeProgram* BuildComputeProgram(ComputeProgramHandle& handle, const void* code, size_t size) override;
    void FreeComputeProgram(ComputeProgramHandle& handle) override;
    void ReflectComputeProgram(ComputeProgram* program, uint64_t value0, uint64_t value1, uint64_t value2,
                               bool flag) override;
    void NewComputeConstantBlocks(int count, ComputeConstantBlock* blocks) override;
    void FreeComputeConstantBlocks(int count, ComputeConstantBlock* blocks) override;
    void NewComputeBuffer(ComputeBufferID buffer, uint32_t count, uint32_t stride, uint32_t flags) override;
    void FreeComputeBuffer(ComputeBufferID buffer) override;
    void BindComputeResources(int count, const ComputeResourceEntry* entries, uint32_t flags, size_t valueSize,
                              const void* values) override;
    void RunComputeProgram(int tripleCount, const ComputeRunTriple* triples, int wordCount, const uint32_t* words,
                           int resourceCount, const ComputeRunResource* resources, int bindingCount,
                           const ComputeRunBinding* bindings) override;
    void ComputeProgramHook(ComputeProgramHandle& handle) override;
    void DispatchCompute(ComputeProgramHandle& handle, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) override;
    void DispatchComputeIndirect(ComputeProgramHandle& handle, ComputeBufferID argumentBuffer, uint32_t offset) override;
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(int topology, ComputeBufferID argumentBuffer, uint32_t offset) override;
    void SetStereoTarget(int eye) override;
    void SetCachedPassFlag(int value) override;
    void ForwardToVRDevice(int value0, int value1) override;
    void SetActiveDisplay(int displayIndex) override;
    void LabelTexture(GfxTextureId texture, const char* name) override;
    void LabelSurface(GfxRenderSurface* surface, const char* name) override;
    void LabelBuffer(GfxBuffer* buffer, const char* name) override;
    void LabelProgram(GpuProgram* program, const char* name) override;
    void ServiceAsyncUploads(int timeSliceMs, int bufferSizeMB) override;
    bool WaitAsyncUpload(GfxTextureId texture, AsyncUploadRequest* request, uint32_t generation,
                         int bufferSizeMB) override;

    // --- Table E: written whenever threaded ---
    void DrawFromBuffers(IndexBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                         const GfxDrawRange* ranges, int rangeCount, VertexDeclaration* declaration,
                         const ShaderChannelBindings& bindings) override;
    void RunAsyncCommand(GfxAsyncCommandFunc function, const GfxAsyncCommandArgs* args, int count) override;
    void RunAsyncCommandBatch(GfxAsyncCommandFunc function, const GfxAsyncCommandArgs* args, int count, int topology,
                              DynamicVBOChunkHandle* chunk) override;
    void FinishAsyncCommand(uint32_t handle) override;
    void FinishAllAsyncCommands() override;
    void OpenDynamicBatch(const ShaderChannelBindings& bindings, uint32_t channelMask, uint32_t vertexStride,
                          VertexDeclaration* declaration, uint32_t maxVertices, uint32_t maxIndices,
                          int topology) override;
    void AppendDynamicBatchGeometry(const Matrix4x4f& transform, const VertexData& vertexData, uint32_t firstVertex,
                                    uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                    uint32_t transformFlags) override;
    void CloseDynamicBatch(uint32_t transformFlags) override;
    void CountPassSetup() override;
    void DropSharedMeshData(ThreadSharedObject* data) override;
    void DropSharedTextureData(ThreadSharedObject* data) override;
    void DropSharedObject(ThreadSharedObject* object) override;
    GPUSkinPoseBuffer* NewSkinMatrixBuffer() override;
    void FreeSkinMatrixBuffer(GPUSkinPoseBuffer* buffer) override;
    void WriteSkinMatrices(GPUSkinPoseBuffer* buffer, const Matrix4x4f* matrices, int count) override;
    void RunGpuSkinning(const GPUSkinningInfo& info, GfxBuffer* source, GPUSkinPoseBuffer* poseBuffer,
                        GfxBuffer* destination, uint32_t vertexCount, uint32_t bonesPerVertex, uint32_t channelMask,
                        bool runNow) override;
    void BeginDynamicVBOFrame(uint32_t frameNumber) override;
    uint32_t InsertCpuFence() override;
    void WaitCpuFence(uint32_t fence) override;
    void BindDeviceToCurrentThread() override;
    void UnbindDeviceFromCurrentThread() override;
    void SyncStats() override;

    // --- Table F: written when threaded or serializing ---
    void ApplyTextureSampling(GfxTextureId texture, int dimension, int filterMode, int wrapMode, int anisotropy,
                              float mipBias, bool hasMipMaps, int compareMode, int colorSpace) override;
    void LoadTexture2D(GfxTextureId texture, int dimension, const void* pixels, size_t size, int width, int height,
                       int format, int mipCount, uint32_t uploadFlags, int usageMode, int colorSpace) override;
    void PatchTexture2DRegion(GfxTextureId texture, const void* pixels, size_t size, int mipLevel, int x, int y,
                              int width, int height, int format, int colorSpace) override;
    void LoadTextureCube(GfxTextureId texture, const void* pixels, size_t size, int faceSize, int format, int mipCount,
                         int colorSpace, uint32_t uploadFlags, int value) override;
    void LoadTexture3D(GfxTextureId texture, const void* pixels, size_t size, int width, int height, int depth,
                       int format, int mipCount, uint32_t uploadFlags) override;
    void LoadTexture2DArray(GfxTextureId texture, const void* pixels, size_t sliceSize, int width, int height,
                            int slices, int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void CopyWholeTexture(GfxTextureId source, GfxTextureId destination) override;
    void CopyTextureElement(GfxTextureId source, int sourceElement, int sourceMip, GfxTextureId destination,
                            int destinationElement, int destinationMip, int value0, int value1) override;
    void CopyTextureBox(GfxTextureId source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width,
                        int height, GfxTextureId destination, int destinationElement, int destinationMip,
                        int destinationX, int destinationY, int value0, int value1) override;

    // --- Table G: GPU programs ---
    GpuProgram* BuildGpuProgram(int programType, std::string_view source, GpuProgramOutput& output) override;
    void FreeGpuProgram(GpuProgram* program) override;

private:
    ClientRecordTarget Target(bool serializing);
    // Table D, E and F: where each group's work goes.
    bool TableE() const { return m_Threaded || m_RecordingDepth != 0; }
    bool TableF() const { return m_Threaded || m_Serializing; }
    void MarkNotReusable() { m_CurrentContext->notReusable = true; }
    // After a W command: waits for the reply; false when the worker stopped.
    bool WaitForReply();
    // The first wait that returns because the worker stopped logs it.
    void NoteWorkerStopped();
    void WriteMatrixCommand(uint32_t id, const Matrix4x4f& matrix);
    // Every texture load goes the same way: into the stream (marking the
    // context) or directly.
    bool WritesTextureCommand();

    uint32_t m_Flags;
    GfxDeviceWorker* m_Worker = nullptr;
    GfxDevice* m_RealDevice = nullptr;
    bool m_Threaded;
    bool m_Serializing;
    int32_t m_RecordingDepth = 0;
    bool m_SerializingBeforeRecording = false;
    RecordingContext m_Contexts[2];
    RecordingContext* m_CurrentContext;
    RenderCommandWriter m_Writer;
    ClientResourceRecords m_Records;
    RectInt m_Viewport = {0, 0, 0, 0};
    RectInt m_Scissor = {0, 0, 0, 0};
    int32_t m_ScissorState = -1;
    bool m_WritablesBound = false;
    int32_t m_OwnershipDepth = 0;
    // Handed out on the main thread; a fence may be waited for on another
    // (the procedural system's thread waits for its textures' uploads).
    std::atomic<uint32_t> m_CpuFence{0};
    uint64_t m_BackendValue = 0;
    uint32_t m_PresentCount = 0;
    bool m_PresentPending = false;
    bool m_Wireframe = false;
    bool m_SRGBOutput = false;
    bool m_WorkerStopNoted = false;
    double m_WriterWaitAtFrameStart = 0.0;
    ThreadedVertexDeclarationCache* m_Declarations;
};

// The client creation device creation installs (SetGfxDeviceClientCreateFunction):
// constructs the client and, unless kGfxFactoryClientOnly, has its worker
// create the real device (and the render thread for kGfxFactoryThreaded
// without kGfxFactoryNoRenderThread) and links the two; null when no real
// device results.
GfxDevice* CreateGfxDeviceClient(GfxRendererType renderer, uint32_t flags);
// Installs CreateGfxDeviceClient as device creation's client creation.
void InstallGfxDeviceClient();
