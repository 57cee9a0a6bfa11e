#pragma once

// GfxDeviceGLES: the graphics device of the OpenGL ES back end. It serves
// OpenGL ES 2.0 to 3.1 and, through the same code, desktop OpenGL core
// contexts. It is always a direct device (never behind the threaded
// client): every call arrives on the thread that owns the GL context. All GL
// calls go through the embedded interface object and its state cache.
//
// This class holds the device's creation and initialisation, the frame, the
// context services, the device state record with the immutable render-state
// objects (made once per description, compared by address), viewport and
// scissor, clears, the render-target binding through the current context's
// RenderTargetManagerGLES and the constant-buffer set. Programs, texture
// units and draw preparation live in GfxDeviceGLESPrograms.cpp, buffers and
// draws in GfxDeviceGLESDraws.cpp, texture loads in GfxDeviceGLESTextures.cpp,
// render surfaces, resolves, copies and read-back in RenderSurfaceOpsGLES.cpp.
// Operations whose back-end work is not part of this build (compute) do
// nothing or answer failure, as their comments in the .cpp say; they never
// pretend to work.
//
// Threads: main thread only.

#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/opengles/ConstantBufferSetGLES.h"
#include "Runtime/GfxDevice/opengles/DrawBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderTargetManagerGLES.h"

class ContextRegistryGLES;
class ComputeStateGLES;
class GlslGpuProgramGLES;

// The device state record (beside the GL state cache of the interface).
struct DeviceStateGLES
{
    struct TextureUnit
    {
        uint32_t texture;
        int32_t samplerKind;  // 0-3 built-in sampler objects, 4 none
        int32_t dimension;
    };

    GLInterfaceGLES* gl = nullptr;
    uint32_t transformDirty = 0;  // bits 0 model, 1 view, 2 projection
    ConstantBufferSetGLES constantBuffers;
    TextureUnit units[32] = {};
    int32_t unitsInUse = 0;
    uint32_t samplers[4] = {};
    int32_t activeUnit = -1;
    const DeviceDepthState* depth = nullptr;
    const DeviceStencilState* stencil = nullptr;
    const DeviceBlendState* blend = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceDepthState* defaultDepth = nullptr;
    const DeviceBlendState* colorOffBlend = nullptr;
    RectInt viewport;
    RectInt scissor;
    int32_t stencilReference = -1;
    uint8_t mirroredWinding = 0;
    uint8_t scissorEnabled = 0;
    int32_t highestRandomWriteSlot = -1;
    uint32_t randomWriteTextures[8] = {};
    uint32_t randomWriteBuffers[8] = {};
    uint64_t barrierStamps[13] = {};
    uint64_t barrierCounter = 1;
    uint32_t pendingBarriers = 0;
    uint32_t allowedBarriers = 0;
    // The program ApplyGpuProgram made current and its parameters.
    GlslGpuProgramGLES* program = nullptr;
    const GpuProgramParameters* programParameters = nullptr;
};

// The GL form of a depth state: the description and the compare function.
struct DepthStateGLES : DeviceDepthState
{
    uint16_t function;
};

class GfxDeviceGLES : public GfxThreadableDevice, private RenderTargetOwnerGLES
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // Initialises the device at a context level. False when no GL context is
    // current or a core entry point the device calls is missing (logged);
    // the caller then destroys the device. `resolve` stands in for the GL
    // entry-point look-up in tests.
    bool Init(int contextLevel, GLResolveFunctionGLES resolve = ResolveGLEntryPointGLES);

    // Selects (creating on first use) the record of a platform context
    // handle; 1 stands for the master context.
    void SetActiveContext(void* handle);

    GLInterfaceGLES& GetInterface() { return m_GL; }
    DeviceStateGLES& GetState() { return m_State; }
    ContextRegistryGLES* GetContextRegistry() { return m_Registry; }
    // The current context's manager (null before initialisation).
    RenderTargetManagerGLES* GetRenderTargetManager();

    // Clear with forced write masks (flags 1 colour, 2 depth, 4 stencil):
    // binds the write-enabled variants of the current states, which stay
    // bound, and clears.
    void ClearWithForcedMasks(uint32_t flags, const float color[4], float depth, int stencil) override;
    // Pending mipmaps (surfaces whose texture regenerates its mip chain
    // after rendering).
    void GeneratePendingMipmaps() override;
    void AddPendingMipmap(GfxRenderSurfaceGLES* surface) override;
    void RemovePendingMipmap(GfxRenderSurfaceGLES* surface) override;
    size_t GetPendingMipmapCount() const { return m_PendingMipmaps.size(); }
    // The bound depth buffer's contents are no longer known to be the far
    // value alone (another target, a blit or resolve, a discard).
    void ForgetDepthContents() override { m_DepthHoldsFar = false; }
    // Whether the bound depth buffer holds only the far value (cleared to 1
    // and written by no draw since): a LEqual or Always test without depth
    // writes then passes every fragment, and the device leaves the test off.
    bool DepthHoldsFar() const { return m_DepthHoldsFar; }
    // Whether the scissor box covers the whole depth buffer of the bound
    // target (a scissored clear then clears all of it).
    bool ScissorCoversDepthBuffer();

    // Binds a texture at a unit for the device (sampler kind 4: none).
    void BindTextureAtUnit(int unit, GfxTextureId texture, int dimension);
    // Binds a GL texture at a unit with a sampler kind (0-3 the built-in
    // sampler objects, 4 none) through the device's unit records: the unit
    // is made active, the sampler changed only where sampler objects exist
    // and the kind differs, and the texture bound unless the unit (below
    // the units in use) already holds it.
    void BindTextureNameAtUnit(int unit, uint32_t texture, int dimension, int samplerKind);

    // Programs (kind 6 only; the vertex-stage entry, index 1, is the whole
    // GL program). See GfxThreadableDevice.h.
    void ApplyGpuProgram(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                         const uint8_t* const* values) override;
    GlslGpuProgramGLES* GetCurrentProgram() const { return m_State.program; }
    VertexDeclarationCacheGLES& GetVertexDeclarationCache() { return m_VertexDeclarations; }
    // Makes a GL program current through the device state.
    void MakeProgramCurrent(GLuint program);
    // Registers the main display's colour and depth surfaces (framebuffer 0
    // of the given size) on the current context's manager and as the screen
    // surfaces: what the display layer does when its display is set up.
    void SetDisplaySurfaces(int width, int height, int samples);
    // The ID's texture record (made when missing) with its GL texture
    // generated on first use; null without a texture-ID map.
    TextureRecordGLES* PrepareTextureRecord(GfxTextureId texture, int dimension);
    // The render-target manager's constant word (0).
    uint32_t GetManagerWord();
    // Shared surface storage: a new reference counter (value 1) and its slot
    // (never 0); one more reference; one less, answering the references
    // left (the slot is freed at 0). Slot 0 counts as a single owner.
    uint32_t NewSurfaceShareSlot();
    void AddSurfaceShare(uint32_t slot);
    int ReleaseSurfaceShare(uint32_t slot);
    void SetAntialiasedLines(bool enable);

    // Operations every implementation provides.
#define QUARN_GLES_DECLARE_BASE(result, name, parameters)
#define QUARN_GLES_DECLARE_ABSTRACT(result, name, parameters) result name parameters override;
#define QUARN_GLES_DECLARE(kind, result, name, parameters, arguments) QUARN_GLES_DECLARE_##kind(result, name, parameters)
    QUARN_GFX_DEVICE_OPERATIONS(QUARN_GLES_DECLARE)
#undef QUARN_GLES_DECLARE
#undef QUARN_GLES_DECLARE_ABSTRACT
#undef QUARN_GLES_DECLARE_BASE

    // Base operations with OpenGL ES behaviour.
    void ForgetCachedState() override;
    void OnSurfaceTextureIdChanged(GfxRenderSurface* surface, GfxTextureId previousTextureID) override;
    void CopyDepthSurfaceToTexture(GfxRenderSurface* source, GfxRenderSurface* destination) override;
    void AdoptExternalTexture(GfxTextureId texture, void* nativeRecord, uint32_t value) override;
    bool ForgetExternalTexture(GfxTextureId texture) override;
    void* GetNativeTexture(GfxTextureId texture) override;
    void LabelTexture(GfxTextureId texture, const char* name) override;
    void LabelSurface(GfxRenderSurface* surface, const char* name) override;
    void LabelBuffer(GfxBuffer* buffer, const char* name) override;
    void LabelProgram(GpuProgram* program, const char* name) override;
    void CopyWholeTexture(GfxTextureId source, GfxTextureId destination) override;
    void CopyTextureElement(GfxTextureId source, int sourceElement, int sourceMip, GfxTextureId destination,
                            int destinationElement, int destinationMip, int value0, int value1) override;
    void CopyTextureBox(GfxTextureId source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width,
                        int height, GfxTextureId destination, int destinationElement, int destinationMip,
                        int destinationX, int destinationY, int value0, int value1) override;
    GfxTileSize NewSparseTexture(GfxTextureId texture, int width, int height, int format, int mipCount,
                                 int colorSpace) override;
    void LoadSparseTextureTile(GfxTextureId texture, int tileX, int tileY, int mip, const void* pixels, size_t size,
                               int value) override;
    void LoadTexture2DArray(GfxTextureId texture, const void* pixels, size_t sliceSize, int width, int height, int slices,
                            int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void PrepareForNativeCallback() override;
    void RecoverAfterNativeCallback() override;
    void BlendBarrier() override;
    int GetDeviceLevel() override;
    void SetModelMatrix(const Matrix4x4f& matrix) override;
    void SetCameraViewMatrix(const Matrix4x4f& matrix) override;
    void SetCameraProjection(const Matrix4x4f& matrix) override;
    void WriteConstantBlock(int blockId, uint32_t size, const void* data) override;
    bool HandleInvalidState() override;
    void FlushGpu() override;
    void BindDeviceToCurrentThread() override;
    void UnbindDeviceFromCurrentThread() override;
    int PickDefaultRenderTextureFormat() override;
    int PickSRGBFormat() override;
    void FreeGpuProgram(GpuProgram* program) override;
    IndexBuffer* NewIndexBuffer() override;
    VertexBuffer* NewVertexBuffer() override;
    // Skinning through transform feedback (SkinPoseBufferGLES.h,
    // TransformFeedbackSkinningGLES.h): no pose buffer without transform
    // feedback. RunGpuSkinning reads info.weightsBuffer as the bone
    // influences and info.vertexStride as the source's stride.
    GPUSkinPoseBuffer* NewSkinMatrixBuffer() override;
    void FreeSkinMatrixBuffer(GPUSkinPoseBuffer* buffer) override;
    void WriteSkinMatrices(GPUSkinPoseBuffer* buffer, const Matrix4x4f* matrices, int count) override;
    void RunGpuSkinning(const GPUSkinningInfo& info, GfxBuffer* source, GPUSkinPoseBuffer* poseBuffer,
                        GfxBuffer* destination, uint32_t vertexCount, uint32_t bonesPerVertex, uint32_t channelMask,
                        bool runNow) override;
    // Compute (ComputeGLES.h): programs from GLSL source (null without
    // compute support), compute buffers, random-write slots 0-7 ("Random
    // write target index out of bounds" for others, ignored), dispatches
    // after the pending barriers the dispatch mask covers.
    ComputeProgram* BuildComputeProgram(ComputeProgramHandle& handle, const void* code, size_t size) override;
    void FreeComputeProgram(ComputeProgramHandle& handle) override;
    void NewComputeBuffer(ComputeBufferID buffer, uint32_t count, uint32_t stride, uint32_t flags) override;
    void FreeComputeBuffer(ComputeBufferID buffer) override;
    void WriteComputeBuffer(ComputeBufferID buffer, const void* data, size_t size) override;
    void ReadComputeBuffer(ComputeBufferID buffer, void* destination, size_t size) override;
    void SetComputeBufferCounter(ComputeBufferID buffer, uint32_t value) override;
    void BindWritableTexture(int index, GfxTextureId texture) override;
    void BindWritableBuffer(int index, ComputeBufferID buffer) override;
    void UnbindWritables() override;
    bool HasWritables() override;
    void DispatchCompute(ComputeProgramHandle& handle, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) override;
    // The dispatch mask plus the command bit; the arguments from the buffer.
    void DispatchComputeIndirect(ComputeProgramHandle& handle, ComputeBufferID argumentBuffer, uint32_t offset) override;
    // The indirect procedural draw's mask (0x3C6F); arrays from vertex 0.
    void DrawNullGeometryIndirect(int topology, ComputeBufferID argumentBuffer, uint32_t offset) override;
    // The source's counter (its shared slot when it owns one) into the
    // destination's data at the byte offset, after the barriers it needs.
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override;
    // A uniform buffer (usage 8) of each block's size in its object; without
    // compute the objects stay null.
    // Constant blocks: each block's object is the device's entry for it
    // (ComputeConstantBlockGLES), none without compute support.
    void NewComputeConstantBlocks(int count, ComputeConstantBlock* blocks) override;
    void FreeComputeConstantBlocks(int count, ComputeConstantBlock* blocks) override;
    // Reads the program into the compute shader's records: the first value
    // points at its ComputeProgramRecord, the second at its constant-buffer
    // descriptors and the third at its parameter list (either may be 0); the
    // flag merges into the record's entries (ComputeGLES.h).
    void ReflectComputeProgram(ComputeProgram* program, uint64_t value0, uint64_t value1, uint64_t value2,
                               bool flag) override;
    // The constant blocks of the next dispatch (SetComputeConstantBuffers)
    // and its textures, buffers and random-write targets
    // (SetComputeResources); the records' fields are those of
    // GfxDeviceResources.h.
    void BindComputeResources(int count, const ComputeResourceEntry* entries, uint32_t flags, size_t valueSize,
                              const void* values) override;
    void RunComputeProgram(int tripleCount, const ComputeRunTriple* triples, int wordCount, const uint32_t* words,
                           int resourceCount, const ComputeRunResource* resources, int bindingCount,
                           const ComputeRunBinding* bindings) override;
    // Uploads the dirty blocks (bit i of the mask: entry i) and binds every
    // block at its uniform-buffer binding.
    void SetComputeConstantBuffers(int count, const ComputeResourceEntry* entries, uint32_t dirtyMask,
                                   size_t valueSize, const void* values);
    // Textures at their units with their sampler kinds (a texture a shader
    // wrote since the last texture-fetch barrier makes it pending), buffers
    // as read-only storage, random-write targets as images (binding with
    // kComputeImageBindingBit) or as storage the dispatch writes.
    void SetComputeResources(int textureCount, const ComputeRunTriple* textures, int samplerCount,
                             const uint32_t* samplerKinds, int bufferCount, const ComputeRunResource* buffers,
                             int targetCount, const ComputeRunBinding* targets);
    // A compute buffer for the next dispatch: see ComputeStateGLES::BindStorage.
    bool BindComputeBufferAsStorage(ComputeBufferID buffer, int binding, int counterBinding, int counterOffset,
                                    bool read, bool write);
    ComputeStateGLES& GetComputeState();
    void FillBuffer(GfxBuffer* buffer, int usage, int mode, uint64_t size, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size) override;
    void FinishBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten) override;
    void FreeBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* LookupVertexLayout(const VertexChannelLayout& layout) override;
    void DrawFromBuffers(IndexBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                         const GfxDrawRange* ranges, int rangeCount, VertexDeclaration* declaration,
                         const ShaderChannelBindings& bindings) override;
    // Vertices without streams: every attribute array off, PrepareDraw, then
    // arrays from vertex 0 (instanced where instancing exists). The indirect
    // form keeps the base behaviour: this back end makes no compute buffers
    // to read arguments from.
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;

private:
    struct StateMaps;

    void ResetState();
    void InitialStateSetup();
    const DeviceBlendState* BlendWithMask(const DeviceBlendState* state, uint32_t mask);
    const DeviceRasterState* RasterFor(const GfxRasterStateDesc& desc);
    void ApplyFrontFace();
    // Puts the bound depth state's test into GL (or leaves it off while it
    // cannot fail); before each draw, as the depth contents may have changed.
    void ApplyDepthTest();
    void UploadBuiltinMatrix(int entry, const Matrix4x4f& matrix);
    void SetupVertexAttributes(const ShaderChannelBindings& bindings, const VertexDeclarationGLES& declaration,
                               const GfxVertexStream* streams, int streamCount, int baseVertex, int vertexCount);

    ContextRegistryGLES* m_Registry;
    GLInterfaceGLES m_GL;
    DeviceStateGLES m_State;
    StateMaps* m_Maps;
    VertexDeclarationCacheGLES m_VertexDeclarations;
    dynamic_array<GfxRenderSurfaceGLES*> m_PendingMipmaps;
    dynamic_array<int32_t> m_SurfaceShares;  // slot - 1 -> references (0: free)
    bool m_UserWindingFlip;
    bool m_Initialised;
    bool m_DepthHoldsFar = false;
    // The make-current count when the depth buffer was cleared to far: the
    // default framebuffer may stand for another surface once it changes.
    uint32_t m_DepthFarSurfaces = 0;
    // The compare function GL's depth test has now (0 off, 0xFF unknown).
    uint8_t m_AppliedDepthFunction = 0xFF;
    // Compute buffers and the shared counters (made on first need).
    ComputeStateGLES* m_Compute = nullptr;
};

// The context level of the last initialisation (0 before).
int GetContextLevelGLES();
// The device that initialised last and is alive (null otherwise): program
// creation tells it of constant buffers.
GfxDeviceGLES* GetCurrentGfxDeviceGLES();
