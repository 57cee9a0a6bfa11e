#pragma once

// GLInterfaceGLES: the one object every OpenGL ES call of the back end goes
// through. It holds the table of GL entry points (resolved by name once at
// start-up), answers extension queries, owns the enum translation tables and
// caches the bound GL state so that redundant GL calls are skipped. The same
// code serves OpenGL ES 2.0 to 3.1 and desktop OpenGL 3.2 to 4.5 contexts;
// which entry points exist and which paths run is decided by the context
// level and the capability flags of GfxDeviceCaps (and its OpenGL ES block).
//
// The GLES device embeds one and initialises it when it starts; a global
// pointer names the current interface object, and the texture, buffer,
// program and render-target code reaches GL only through it.
//
// The state cache is trusted only while the cache-valid flag is set: it is
// false until the first ResetState, and while it is false every cached
// setter issues its GL call (framebuffer binds and stencil state excepted, as
// their setters say). Between resets the cache is the only record of what is
// bound: any GL call made around it (a native plug-in, say) must be followed
// by a reset.
//
// Threads: everything runs on the thread that owns the GL context (the main
// thread; the GLES device is never wrapped by the threaded client). Only the
// one-time opening of the symbol namespace is guarded.

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/EnumTranslationGLES.h"
#include "Runtime/GfxDevice/opengles/GLEntryPointsGLES.h"

#include <cstdint>
#include <string>
#include <vector>

struct GfxDeviceCaps;
class GLInterfaceGLES;

// --- Entry points ---

// Looks a GL entry point up by name: in the program's own symbols (dlopen
// of the null path, opened once, then dlsym), which hold every core entry
// point of the linked GLES library; a name not found there is asked of the
// GLES kit, which answers extension-only names whose extension the current
// context lists. Null when neither has it; nothing is reported.
void* ResolveGLEntryPointGLES(const char* name);
typedef void* (*GLResolveFunctionGLES)(const char* name);

// --- GL forms of the device's state objects ---

// A blend state with its factors and operations translated to GL, and its
// kind: 0 ordinary, 1 min or max operations, 2 extended blend equations, 3
// both.
struct BlendStateGLES : DeviceBlendState
{
    uint16_t srcColor, dstColor, srcAlpha, dstAlpha;
    uint16_t colorOperation, alphaOperation;
    uint16_t kind;
};
BlendStateGLES BuildBlendStateGLES(const GfxBlendStateDesc& desc);

// A stencil state with its functions and operations translated to GL.
struct StencilStateGLES : DeviceStencilState
{
    uint16_t frontFunction, frontPass, frontFail, frontDepthFail;
    uint16_t backFunction, backPass, backFail, backDepthFail;
};
StencilStateGLES BuildStencilStateGLES(const GfxStencilStateDesc& desc);

// --- What the interface asks of the layers around it ---

// The current context's default framebuffer and default vertex array, which
// the context registry knows. While none is installed both are 0.
struct GLContextQueriesGLES
{
    GLuint (*defaultFramebuffer)(void* user);
    GLuint (*defaultVertexArray)(void* user);
    void* user;
};

// The capability detection that Initialise runs (step 4: fill the
// capabilities for the context and lower the level when the context cannot
// reach it; step 6: probe the render-texture formats). Installed process-wide
// by the detection (null uninstalls; the previous one is returned). While
// none is installed Initialise keeps the capabilities the caller put in the
// record and the requested level.
struct GLCapabilityDetectionGLES
{
    void (*detect)(GLInterfaceGLES& gl, GfxDeviceCaps& caps, int& inOutLevel);
    void (*probeRenderTextureFormats)(GLInterfaceGLES& gl, GfxDeviceCaps& caps);
};
const GLCapabilityDetectionGLES* SetGLCapabilityDetectionGLES(const GLCapabilityDetectionGLES* detection);
const GLCapabilityDetectionGLES* GetGLCapabilityDetectionGLES();

// One cached vertex-attribute binding.
struct VertexAttributeRecordGLES
{
    uint64_t pointer;  // client pointer or buffer offset
    uint32_t stride;
    GLuint buffer;
    uint8_t descriptor;  // EnumTranslationGLES::GetVertexAttributeDescriptor
};

class GLInterfaceGLES
{
public:
    enum
    {
        kMaxTextureUnits = 32,
        kMaxVertexAttributes = 11,
        kCachedBufferTargets = 10,
        kMaxUniformBufferSlots = 64,
        kMaxTransformFeedbackSlots = 4,
        kMaxStorageBufferSlots = 24,
        kMaxAtomicCounterSlots = 8,
    };

    // All entry-point slots null, the translation tables allocated, the
    // cached state zeroed, the current context and thread recorded, the
    // cache not valid. Reads the process-wide capabilities until Initialise
    // or SetCapabilities names another record.
    GLInterfaceGLES();
    ~GLInterfaceGLES();
    GLInterfaceGLES(const GLInterfaceGLES&) = delete;
    GLInterfaceGLES& operator=(const GLInterfaceGLES&) = delete;

    // The entry-point table. Callers call through it directly.
    GLEntryPointsGLES gl;

    // --- Start-up ---

    // In order: records the current context and makes this the current
    // interface; stores the requested level in the capabilities; loads the
    // entry points for it; runs the capability detection (which may lower
    // the level, written back to inOutLevel); fills the translation tables
    // from the capabilities and the final level; probes the render-texture
    // formats. `resolve` stands in for the real look-up in tests.
    void Initialise(GfxDeviceCaps& caps, int& inOutLevel, GLResolveFunctionGLES resolve = ResolveGLEntryPointGLES);
    // Fills the entry-point table for the level (the core names, then the
    // alternative names in their fixed order). `resolve` stands in for the
    // real look-up in tests.
    void LoadEntryPoints(int contextLevel, GLResolveFunctionGLES resolve = ResolveGLEntryPointGLES);

    // The capabilities the cache and the tables read.
    void SetCapabilities(GfxDeviceCaps* caps) { m_Caps = caps; }
    const GfxDeviceCaps& GetCaps() const { return *m_Caps; }
    // A number no other interface of the process had or will have: GL
    // objects made through this interface are known by it, never by the
    // interface's address, which a later interface may reuse.
    uint64_t GetSerial() const { return m_Serial; }
    int GetContextLevel() const;

    EnumTranslationGLES& GetTranslation() { return *m_Translation; }
    const EnumTranslationGLES& GetTranslation() const { return *m_Translation; }

    // --- Queries ---

    // Whether the context lists the extension. Always false with
    // "no-extensions" on the command line. At level 1 the name must occur in
    // the GL_EXTENSIONS text as a whole blank-separated word (any occurrence,
    // not only the first); at other levels one glGetStringi name must equal
    // it. The glGetStringi names are asked once and kept (asked again after
    // Initialise, when the count GL_NUM_EXTENSIONS answers changes, or for
    // another context or entry point): each glGetStringi of a driver may
    // walk its whole table.
    bool HasExtension(const char* name) const;
    // Level 1: the whole GL_EXTENSIONS text; other levels: each glGetStringi
    // name preceded by one blank.
    std::string GetExtensionString() const;
    // glGetString(GL_VENDOR + which): 0 vendor, 1 renderer, 2 version, 3
    // extensions. "" when GL answers nothing.
    const char* GetString(int which) const;
    // 0 glFlush, 1 glFinish, anything else nothing.
    void FlushOrFinish(int kind);
    // With GL_EXT_debug_label (capabilities): labels the object of the kind
    // (GLObjectKindGLES); otherwise nothing.
    void LabelObject(int objectKind, GLuint name, const char* label);
    // The label under the same condition; "" otherwise.
    std::string GetObjectLabel(int objectKind, GLuint name);

    void* GetContextHandle() const { return m_ContextHandle; }
    Thread::ThreadID GetOwnerThread() const { return m_OwnerThread; }
    bool IsCacheValid() const { return m_CacheValid; }

    // --- Hooks into the device and the context registry ---

    // The device state record's transform dirty bits: bits 0-2 are set when
    // a new element-array buffer is bound and when a program is made current
    // for the device (null: nothing is marked).
    void SetDeviceTransformDirtyBits(uint32_t* bits) { m_DeviceDirtyBits = bits; }
    void SetContextQueries(const GLContextQueriesGLES* queries) { m_ContextQueries = queries; }

    // --- The state cache ---

    // Brings the context into a known state in fifteen fixed steps and sets
    // the cache-valid flag. Called when a context becomes current and when
    // the device forgets its cached state.
    void ResetState();

    // Programs.
    void UseProgram(GLuint program, bool usesPatches);
    // The device's and the GLSL programs' entry: uses the program when it
    // differs, sets the patch vertex count for a program with patches where
    // tessellation exists, and in every case marks the device's transforms
    // dirty.
    void MakeProgramCurrent(GLuint program, bool usesPatches, int patchVertexCount);
    GLuint GetCurrentProgram() const { return m_Program; }
    // Nothing for 0 or an invalid name; unbinds a current program first
    // (glUseProgram(0)); the handle becomes invalid.
    void DeleteProgram(GLuint& program);
    void DeleteShader(GLuint& shader);

    // Framebuffers: index 0 draw, 1 read. Skipped when the cached name for
    // the index is equal, even while the cache is not valid; a GL_FRAMEBUFFER
    // target (no separate read and draw targets) updates both.
    void BindFramebuffer(int index, GLuint framebuffer);
    GLuint GetBoundFramebuffer(int index) const { return m_Framebuffers[index & 1]; }
    // Nothing for 0 or an invalid name. A binding of the name switches to the
    // fallback first (a fallback equal to the name counts as 0).
    void DeleteFramebuffer(GLuint& framebuffer, GLuint fallback);
    GLuint GenFramebuffer();
    // More than one buffer or an ES level: glDrawBuffers; one buffer on a
    // desktop level: glDrawBuffer.
    void DrawBuffers(int count, const GLenum* buffers);

    // Capabilities by index (GLCapabilityGLES).
    void Enable(int capability);
    void Disable(int capability);
    bool IsEnabled(int capability) const { return (m_CapabilityMask >> capability) & 1u; }

    // Textures and samplers.
    void ActiveTexture(int unit);
    // Compares only the name bound at the active unit, not its dimension.
    void BindTexture(GLuint texture, int dimension);
    void BindTextureAtUnit(int unit, GLuint texture, int dimension);
    void BindSampler(int unit, GLuint sampler);
    GLuint GetBoundTexture(int unit) const { return m_TextureUnits[unit].texture; }
    int GetBoundTextureDimension(int unit) const { return m_TextureUnits[unit].dimension; }
    GLuint GetBoundSampler(int unit) const { return m_TextureUnits[unit].sampler; }
    int GetActiveTextureUnit() const { return m_ActiveTextureUnit; }

    // Buffers. BindBuffer binds at the capabilities' common target unless
    // buffers keep their own (Mali); the result is the GL target the next
    // buffer call must use.
    GLenum BindBuffer(int targetIndex, GLuint buffer);
    // Also marks the device's vertex input dirty on a change.
    void BindElementArrayBuffer(GLuint buffer);
    void BindDrawIndirectBuffer(GLuint buffer);
    void BindDispatchIndirectBuffer(GLuint buffer);
    void BindUniformBufferBase(int slot, GLuint buffer);
    void BindTransformFeedbackBufferBase(int slot, GLuint buffer);
    void BindShaderStorageBufferBase(int slot, GLuint buffer);
    void BindAtomicCounterBufferBase(int slot, GLuint buffer);
    GLuint GetBoundBuffer(int targetIndex) const { return m_Buffers[targetIndex]; }
    // Unbinds the name from every cached place first; the handle becomes
    // invalid.
    void DeleteBuffer(GLuint& buffer);

    // Vertex arrays and attributes.
    GLuint GenVertexArray();
    void BindVertexArray(GLuint vertexArray);
    bool IsVertexArray(GLuint vertexArray);
    GLuint GetBoundVertexArray() const { return m_VertexArray; }
    // Kind 0 float, 1 normalised, 2 integer.
    void SetVertexAttribute(int attribute, GLuint buffer, int kind, int dimension, int channelFormat, uint32_t stride,
                            uint64_t pointer);
    void DisableVertexAttribute(int attribute);
    uint32_t GetEnabledVertexAttributes() const { return m_EnabledAttributes; }

    // Fixed-function state.
    void SetPatchVertices(int count);
    // Skipped when the same state object and reference are current (no
    // cache-valid test).
    void SetStencil(const StencilStateGLES* state, int reference);
    void SetWireframe(bool on);
    // 0 off, 1 front, 2 back; any other value is only stored.
    void SetCullMode(int mode);
    int GetCullMode() const { return m_CullMode; }

    // Draws.
    void DrawArrays(int topology, int first, int count, int instances);
    // Indices are always 16-bit. Without base-vertex draws the base vertex
    // is dropped.
    void DrawElements(int topology, uintptr_t byteOffset, int indexCount, int baseVertex, int instances);
    void DrawWithTransformFeedback(int topology, int count);
    void DrawArraysIndirect(int topology, uintptr_t byteOffset);
    // Mask 0 does nothing; alpha only brackets the clear with colour masks
    // (false, false, false, true) and (true, true, true, true).
    void Clear(GLbitfield mask, const float color[4], bool alphaOnly, float depth, int stencil);

    // Red, green, blue, alpha, depth, stencil bits; samples and sample
    // buffers (with multisampling); coverage buffers and samples (with NV
    // coverage sampling). Zero unless queried.
    void QueryFramebufferBits(int outBits[10]);
    // Binds the framebuffer as draw framebuffer, reads its status, binds the
    // previous draw framebuffer again: complete or not. Reports nothing (the
    // capability probes and the render-target manager use it).
    bool IsFramebufferComplete(GLuint framebuffer);

    // --- Textures, renderbuffers and samplers (GLTexturesGLES.cpp) ---
    //
    // Dimensions 2 2D, 3 3D, 4 cube map, 5 2D array; formats are rows of the
    // GL format table. Every operation that binds a texture to work on it
    // binds it at the active unit through the cache and binds the texture
    // that was there again afterwards.

    GLuint GenTexture();
    // The mip levels a texture of the format can use out of `mipCount`
    // (levels below the format's smallest block size are left out): 2-bit
    // PVRTC rows stop at 16 x 16, 4-bit PVRTC rows at 8 x 8 in 2D (16 x 16
    // otherwise), ETC-family rows at 4 x 4, all other rows go down to 1 x 1.
    int UsableMipCount(FormatIndexGLES format, int dimension, int mipCount) const;
    // Allocates the texture's storage for the device (immutable storage,
    // compressed or plain images, mipmaps generated for plain images of
    // several levels) and sets its level range; a texture that already has
    // immutable storage is left as it is. Returns the usable mip count.
    int CreateTexture(GLuint texture, int dimension, FormatIndexGLES format, int mipCount, int width, int height,
                      int depth);
    // glGenTextures first; the new name (the usable count in outMipCount
    // when asked).
    GLuint GenAndCreateTexture(int dimension, FormatIndexGLES format, int mipCount, int width, int height, int depth,
                               int* outMipCount = nullptr);
    // One whole level of one face (cube maps) or slice (2D arrays).
    void UploadTextureLevel(GLuint texture, int dimension, int faceOrSlice, FormatIndexGLES format, int level,
                            int width, int height, int depth, int imageSize, const void* data);
    void UploadTextureRegion(GLuint texture, int dimension, FormatIndexGLES format, int level, int x, int y, int z,
                             int width, int height, int depth, int imageSize, const void* data);
    // Copies `elementCount` elements (slices, faces) of `mipCount` levels
    // from one texture to another with glCopyImageSubData, sizes halved per
    // level (never below 1), offsets as given; nothing without image copies.
    void CopyTextureRegion(GLuint source, int sourceDimension, int sourceElement, int sourceLevel, int sourceX,
                           int sourceY, int sourceZ, GLuint destination, int destinationDimension,
                           int destinationElement, int destinationLevel, int destinationX, int destinationY,
                           int destinationZ, int elementCount, int mipCount, int width, int height, int depth);
    void GenerateMipmaps(GLuint texture, int dimension);
    // Nothing for 0 or an invalid name. Every unit that holds the texture
    // gets texture 0 first (the active unit stays); the handle becomes
    // invalid.
    void DeleteTexture(GLuint& texture);
    // Sampling state of the texture bound at the active unit. Filter 0
    // point, 1 bilinear, 2 trilinear (callers pass bilinear for a texture
    // without mipmaps); wrap 0 repeat, 1 clamp; compare mode 0 on, 1 off,
    // others unchanged; sRGB decode 0 decode, 1 skip, others unchanged.
    void ApplyTextureSampling(int dimension, int filter, int wrap, int anisotropy, bool hasMipmaps, int compareMode,
                              float mipBias, int sRGBDecode);
    // The swizzle row's sources for the texture bound at the active unit.
    void ApplyTextureSwizzle(int dimension, int swizzleRow);
    // A sampler object without mipmap filtering.
    GLuint CreateSampler(int filter, int wrap, int anisotropy);
    void DeleteSampler(GLuint& sampler);
    // Sparse storage for the texture bound at the active unit. False (and
    // the error logged) when a side is not a multiple of the format's page
    // size; otherwise the page size and the number of sparse levels, with
    // the mip tail below them committed.
    bool CreateSparseTexture(int dimension, FormatIndexGLES format, int mipCount, int width, int height,
                             int& outTileWidth, int& outTileHeight, int& outSparseLevels);
    void CommitSparsePage(int dimension, int level, int x, int y, int z, int width, int height, int depth, bool commit);
    // Multisampled storage with more than one sample where multisampled
    // render targets exist (through whichever multisample entry point the
    // loading put in the slot), plain storage otherwise.
    GLuint CreateRenderbuffer(int samples, FormatIndexGLES format, int width, int height);
    void DeleteRenderbuffer(GLuint& renderbuffer);

    // --- Shaders, programs and GL errors (GLShadersGLES.cpp) ---

    // Stage 0-5 (vertex, tessellation control and evaluation, geometry,
    // fragment, compute). No status is read.
    GLuint CompileShader(int stage, const char* source);
    // True when compiled. Otherwise prints the failure (source, stage and
    // info log; or logs that there is no log), deletes the shader and
    // invalidates the handle.
    bool CheckCompile(GLuint& shader);
    void LinkProgram(GLuint program);
    // True when linked. Otherwise logs the link error, deletes the program
    // (program 0 bound first when it is current) and invalidates the handle.
    bool CheckLink(GLuint& program);
    GLuint CreateProgram();
    // Attaches the stages that are not 0 (linking is the caller's).
    GLuint CreateProgramWithStages(GLuint vertex, GLuint tessControl, GLuint tessEvaluation, GLuint geometry,
                                   GLuint fragment);
    // Creates, attaches and links.
    GLuint CreateComputeProgram(GLuint compute);
    // Drains the GL error queue, reporting each error as an assert-type log
    // entry ("context: text", or the text alone) with the caller's file and
    // line; after eleven reports prints that it stops and leaves the rest
    // queued. Nothing without the glGetError entry point.
    void CheckGLErrors(const char* context, const char* file, int line);

    // --- Buffer objects (GLBuffersGLES.cpp) ---
    //
    // Each binds the buffer with BindBuffer's rule and uses the GL target it
    // answers. Sizes and offsets are in bytes.

    GLuint CreateBuffer(int targetIndex, int64_t size, const void* data, GLenum usageHint);
    void RespecifyBuffer(GLuint buffer, int targetIndex, int64_t size, const void* data, GLenum usageHint);
    void BufferSubData(GLuint buffer, int targetIndex, int64_t offset, int64_t size, const void* data);
    void* MapBufferRange(GLuint buffer, int targetIndex, int64_t offset, int64_t length, GLbitfield access);
    void UnmapBuffer(GLuint buffer, int targetIndex);
    void FlushMappedBufferRange(GLuint buffer, int targetIndex, int64_t offset, int64_t length);
    // Zeroes the whole buffer (glClearBufferData; callers check the
    // capability).
    void ClearBuffer(GLuint buffer, int targetIndex);
    // Zeroes `length` bytes from `offset`: glClearBufferSubData where it
    // exists, else through a mapping (length / 4 words), else nothing.
    void ClearBufferRange(GLuint buffer, int targetIndex, int64_t offset, int64_t length);
    // The buffer bound for copies (GL_COPY_READ_BUFFER, cached).
    void BindCopyReadBuffer(GLuint buffer);

private:
    GLenum PrimitiveMode(int topology) const;
    void BindBufferAtIndex(int targetIndex, GLuint buffer);
    void MarkDeviceDirty();
    bool HasPolygonMode() const;

    struct TextureUnitGLES
    {
        GLuint texture;
        int32_t dimension;
        GLuint sampler;
    };

    GfxDeviceCaps* m_Caps;
    EnumTranslationGLES* m_Translation;
    uint64_t m_Serial;

    // Cached GL state.
    GLuint m_Program;
    int32_t m_ProgramUsesPatches;
    GLuint m_Framebuffers[2];
    GLuint m_Buffers[kCachedBufferTargets];
    GLuint m_UniformBuffers[kMaxUniformBufferSlots];
    GLuint m_TransformFeedbackBuffers[kMaxTransformFeedbackSlots];
    GLuint m_StorageBuffers[kMaxStorageBufferSlots];
    GLuint m_AtomicCounterBuffers[kMaxAtomicCounterSlots];
    GLuint m_VertexArray;
    VertexAttributeRecordGLES m_Attributes[kMaxVertexAttributes];
    GLuint m_DefaultVertexArray;
    uint32_t m_EnabledAttributes;
    int32_t m_CullMode;
    int32_t m_PatchVertices;
    const StencilStateGLES* m_StencilState;
    int32_t m_StencilReference;
    uint64_t m_CapabilityMask;
    int32_t m_Wireframe;
    int32_t m_ActiveTextureUnit;
    TextureUnitGLES m_TextureUnits[kMaxTextureUnits];

    void* m_ContextHandle;
    Thread::ThreadID m_OwnerThread;
    bool m_CacheValid;

    // The glGetStringi names HasExtension asked, with what they were asked
    // of (a name GL answered null for is empty).
    mutable std::vector<std::string> m_ListedExtensions;
    mutable void* m_ListedExtensionsContext = nullptr;
    mutable const void* m_ListedExtensionsEntryPoint = nullptr;
    mutable bool m_ExtensionsListed = false;

    uint32_t* m_DeviceDirtyBits;
    const GLContextQueriesGLES* m_ContextQueries;
};

// The current interface object (set by Initialise; null before).
GLInterfaceGLES* GetCurrentGLInterfaceGLES();
// Makes an interface current (null clears); returns the previous one.
GLInterfaceGLES* SetCurrentGLInterfaceGLES(GLInterfaceGLES* gl);
