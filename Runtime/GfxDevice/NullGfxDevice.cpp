/*
 * Implements the device interface without a GPU: state changes are remembered, buffer contents
 * live in CPU memory, textures are kept as descriptions, and draws do no more than update the
 * statistics. State, owned by the device, holds the state objects, the vertex declarations and the
 * current bindings. Buffers are separate: they are created and linked by the New calls, filled or
 * written in place, and unlinked and deleted by FreeBuffer. Teardown order matters, because
 * helpers of the base class release their resources through this class's overrides.
 */
#include "Runtime/GfxDevice/NullGfxDevice.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <cstring>
#include <map>

namespace
{
// Device state objects, one per distinct description (compared as bytes).
template<class Desc, class Object>
class StateObjectCache
{
public:
    // The cache owns its objects, so pointers handed out by Get end with it.
    ~StateObjectCache()
    {
        for (auto& entry : m_Objects)
            QUARN_DELETE(entry.second, kMemGfxDevice);
    }

    // Equal descriptions give the same pointer, which lets a caller compare states by address.
    // Each object is its own allocation, so adding further entries does not move it.
    const Object* Get(const Desc& desc)
    {
        auto found = m_Objects.find(desc);
        if (found != m_Objects.end())
            return found->second;
        Object* object = QUARN_NEW(Object, kMemGfxDevice)();
        object->sourceState = desc;
        m_Objects.emplace(desc, object);
        return object;
    }

private:
    struct BytesLess
    {
        // The order has no meaning beyond being consistent for the map. Since raw bytes are
        // compared, 0.0f and -0.0f count as different values and padding bytes take part too, so a
        // description should be initialised completely.
        bool operator()(const Desc& a, const Desc& b) const { return std::memcmp(&a, &b, sizeof(Desc)) < 0; }
    };
    std::map<Desc, Object*, BytesLess> m_Objects;
};

// Buffers keep their bytes in CPU memory.
struct NullBufferStorage
{
    NullBufferStorage() : bytes(kMemGfxDevice) {}
    dynamic_array<uint8_t> bytes;
};

// The CPU bytes come in through a second base class. GfxBuffer knows nothing of them, so they are
// reached through StorageOf.
class NullVertexBuffer : public VertexBuffer, public NullBufferStorage
{
public:
    void SetFill(int usage, int mode, uint64_t size) { SetFillParameters(usage, mode, size); }
};

class NullIndexBuffer : public IndexBuffer, public NullBufferStorage
{
public:
    void SetFill(int usage, int mode, uint64_t size) { SetFillParameters(usage, mode, size); }
};

// The cast goes through the concrete class because the storage is a second base at its own offset
// inside the object; the compiler can adjust the pointer only when it knows the full type. The
// buffer must be non-null and made by this device's New calls.
NullBufferStorage& StorageOf(GfxBuffer* buffer)
{
    if (buffer->IsIndexBuffer())
        return *static_cast<NullIndexBuffer*>(buffer);
    return *static_cast<NullVertexBuffer*>(buffer);
}

// Keeps its own copy of the layout, so the caller's may go away.
class NullVertexDeclaration : public VertexDeclaration
{
public:
    explicit NullVertexDeclaration(const VertexChannelLayout& inLayout) : layout(inLayout) {}
    VertexChannelLayout layout;
};

class NullVertexDeclarationCache : public VertexDeclarationCache
{
public:
    // Clear has to run here and not in the base destructor: by then the object is no longer of
    // this class, and a virtual call would not reach the DestroyVertexDeclaration below.
    ~NullVertexDeclarationCache() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) override
    {
        return QUARN_NEW(NullVertexDeclaration, kMemGfxDevice)(layout);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        // Uses the memory label the declaration was created with.
        QUARN_DELETE(declaration, kMemGfxDevice);
    }
};
}  // namespace

struct NullGfxDevice::State
{
    StateObjectCache<GfxBlendStateDesc, DeviceBlendState> blendStates;
    StateObjectCache<GfxDepthStateDesc, DeviceDepthState> depthStates;
    StateObjectCache<GfxStencilStateDesc, DeviceStencilState> stencilStates;
    StateObjectCache<GfxRasterStateDesc, DeviceRasterState> rasterStates;
    // The four bound states are borrowed pointers, null until the first bind. Binding stores the
    // address and copies nothing.
    const DeviceBlendState* blendState = nullptr;
    const DeviceDepthState* depthState = nullptr;
    const DeviceStencilState* stencilState = nullptr;
    const DeviceRasterState* rasterState = nullptr;
    int stencilRef = 0;

    bool sRGBOutput = false;
    bool userWindingFlip = false;
    bool wireframe = false;
    bool mirroredWinding = false;
    // Starts with the size the constructor gives the screen. ResizeScreen leaves it alone, so a
    // caller that resizes sets the viewport itself.
    RectInt viewport = RectInt(0, 0, 64, 64);
    RectInt scissor;
    // Kept apart from the rectangle, which survives when the scissor is turned off.
    bool scissorOn = false;

    // Entries from boundColorCount upwards are null. BindRenderTargets keeps this so, and
    // BackendDestroySurface relies on it when it searches just the counted entries. The surfaces
    // are not owned.
    GfxRenderSurface* boundColor[kMaxColorRenderTargets] = {};
    GfxRenderSurface* boundDepth = nullptr;
    int boundColorCount = 0;

    std::map<GfxTextureId, TextureInfo> textures;
    NullVertexDeclarationCache declarations;
};

// The back buffer records must exist before ResizeScreen, which writes through them, and before
// the screen surfaces are bound as the initial targets. State is created first, in the initialiser
// list, because the body stores into it.
NullGfxDevice::NullGfxDevice()
    : m_State(QUARN_NEW(State, kMemGfxDevice)()), m_PresentCount(0)
{
    SetRenderer(kGfxRendererNull);
    EnsureBackBufferRecords();
    ResizeScreen(64, 64);
    m_State->boundColor[0] = GfxDevice::GetScreenColorSurface();
    m_State->boundDepth = GfxDevice::GetScreenDepthSurface();
    m_State->boundColorCount = 1;
}

NullGfxDevice::~NullGfxDevice()
{
    // Runs while this class's FreeBuffer can still be reached through the virtual table. State is
    // deleted last, as it owns the declarations that the immediate-mode state points to.
    DestroyImmediateAndDefaultStreams();
    // The dynamic VBO frees its buffers through this device: once only the
    // base part is left those calls would free nothing.
    ReleaseDynamicVBO();
    QUARN_DELETE(m_State, kMemGfxDevice);
}

void NullGfxDevice::ResizeScreen(int width, int height)
{
    // The names are qualified so that the base class's accessors run even from the constructor or
    // with an override in a derived class. Colour and depth get the same size, since they are used
    // together as one target.
    GfxRenderSurface* color = GfxDevice::GetScreenColorSurface();
    GfxRenderSurface* depth = GfxDevice::GetScreenDepthSurface();
    color->width = depth->width = width;
    color->height = depth->height = height;
    GetStats().SetScreenParams(width, height, -1, -1, -1, -1);
}

int NullGfxDevice::GetTextureCount() const
{
    return (int)m_State->textures.size();
}

bool NullGfxDevice::GetTextureInfo(GfxTextureId texture, TextureInfo& outInfo) const
{
    // For an unknown texture outInfo is left untouched, so the caller has to test the result
    // before reading it.
    auto found = m_State->textures.find(texture);
    if (found == m_State->textures.end())
        return false;
    outInfo = found->second;
    return true;
}

const uint8_t* NullGfxDevice::GetBufferData(const GfxBuffer* buffer) const
{
    if (buffer == nullptr)
        return nullptr;
    // The const_cast serves StorageOf, which takes a mutable pointer; nothing is changed. The
    // returned address holds until the buffer is refilled, grown by a write or freed.
    return StorageOf(const_cast<GfxBuffer*>(buffer)).bytes.data();
}

// --- Render state ---

void NullGfxDevice::ClearTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
}

const DeviceBlendState* NullGfxDevice::MakeBlendStateObject(const GfxBlendStateDesc& desc)
{
    // This and the three functions below return objects owned by the caches in State, valid for
    // the life of the device; callers must not delete them.
    return m_State->blendStates.Get(desc);
}

const DeviceDepthState* NullGfxDevice::MakeDepthStateObject(const GfxDepthStateDesc& desc)
{
    return m_State->depthStates.Get(desc);
}

const DeviceStencilState* NullGfxDevice::MakeStencilStateObject(const GfxStencilStateDesc& desc)
{
    return m_State->stencilStates.Get(desc);
}

const DeviceRasterState* NullGfxDevice::MakeRasterStateObject(const GfxRasterStateDesc& desc)
{
    return m_State->rasterStates.Get(desc);
}

void NullGfxDevice::BindBlendState(const DeviceBlendState* state)
{
    m_State->blendState = state;
}

void NullGfxDevice::BindRasterState(const DeviceRasterState* state)
{
    m_State->rasterState = state;
}

void NullGfxDevice::BindDepthState(const DeviceDepthState* state)
{
    m_State->depthState = state;
}

void NullGfxDevice::BindStencilState(const DeviceStencilState* state, int stencilRef)
{
    m_State->stencilState = state;
    m_State->stencilRef = stencilRef;
}

void NullGfxDevice::EnableSRGBOutput(bool enable)
{
    m_State->sRGBOutput = enable;
}

bool NullGfxDevice::IsSRGBOutputEnabled()
{
    return m_State->sRGBOutput;
}

void NullGfxDevice::SetUserWindingFlip(bool flip)
{
    m_State->userWindingFlip = flip;
}

void NullGfxDevice::OverrideCullMode(int mode)
{
    // The mode is kept by the base class and not in State.
    SetForcedCullMode(mode);
}

void NullGfxDevice::SetFillWireframe(bool wireframe)
{
    m_State->wireframe = wireframe;
}

bool NullGfxDevice::GetFillWireframe()
{
    return m_State->wireframe;
}

void NullGfxDevice::SetMirroredModelWinding(bool mirrored)
{
    m_State->mirroredWinding = mirrored;
}

void NullGfxDevice::SetViewportRect(int x, int y, int width, int height)
{
    m_State->viewport = RectInt(x, y, width, height);
}

RectInt NullGfxDevice::GetViewportRect()
{
    return m_State->viewport;
}

void NullGfxDevice::SetScissorBox(const RectInt& rect)
{
    m_State->scissor = rect;
    // Setting a rectangle also switches the scissor on, so no separate enabling call is needed.
    m_State->scissorOn = true;
}

void NullGfxDevice::TurnOffScissor()
{
    // The rectangle is kept, and GetScissorBox goes on returning the last one set.
    m_State->scissorOn = false;
}

bool NullGfxDevice::IsScissorOn()
{
    return m_State->scissorOn;
}

RectInt NullGfxDevice::GetScissorBox()
{
    return m_State->scissor;
}

// --- Programs ---

void NullGfxDevice::BindTextureUnits(ShaderStage stage, int count, const GfxTextureBinding* bindings)
{
}

void NullGfxDevice::ApplyTextureSampling(GfxTextureId texture, int dimension, int filterMode, int wrapMode,
                                         int anisotropy, float mipBias, bool hasMipMaps, int compareMode,
                                         int colorSpace)
{
}

void NullGfxDevice::UploadProgramConstants(const ShaderPropertySheet& sheet)
{
}

void NullGfxDevice::SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* parameters)
{
}

bool NullGfxDevice::HasBoundStage(ShaderStage stage)
{
    // Programs are not bound here, so no stage is ever reported.
    return false;
}

void NullGfxDevice::FreeShaderSubProgram(Tintwork::SubProgram* subProgram)
{
    DestroyShaderSubProgram(subProgram);
}

// --- Buffers and draws ---

IndexBuffer* NullGfxDevice::NewIndexBuffer()
{
    NullIndexBuffer* buffer = QUARN_NEW(NullIndexBuffer, kMemGfxDevice)();
    // Linking enters the buffer in the device's list, which FreeBuffer undoes. The new buffer has
    // no bytes until it is filled or written.
    LinkBuffer(buffer);
    return buffer;
}

VertexBuffer* NullGfxDevice::NewVertexBuffer()
{
    NullVertexBuffer* buffer = QUARN_NEW(NullVertexBuffer, kMemGfxDevice)();
    LinkBuffer(buffer);
    return buffer;
}

void NullGfxDevice::FillBuffer(GfxBuffer* buffer, int usage, int mode, uint64_t size, const void* data,
                               uint32_t flags)
{
    if (buffer == nullptr)
        return;
    // SetFill is declared separately in the two concrete classes, so the type has to be chosen
    // before the call.
    if (buffer->IsIndexBuffer())
        static_cast<NullIndexBuffer*>(buffer)->SetFill(usage, mode, size);
    else
        static_cast<NullVertexBuffer*>(buffer)->SetFill(usage, mode, size);
    dynamic_array<uint8_t>& bytes = StorageOf(buffer).bytes;
    // Nothing clears the new bytes. Without data the buffer gets its size but its contents are
    // unspecified, so they must be written before they are read. A size of 0 empties it.
    bytes.resize_uninitialized((size_t)size);
    if (data != nullptr && size != 0)
    {
        std::memcpy(bytes.data(), data, (size_t)size);
        // Counted just when bytes were copied; reserving space with null data is no upload.
        GetStats().AddBufferUpload(buffer->IsIndexBuffer(), size);
    }
}

void* NullGfxDevice::BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size)
{
    if (buffer == nullptr)
        return nullptr;
    dynamic_array<uint8_t>& bytes = StorageOf(buffer).bytes;
    // A size of 0 writes from the offset to the end of the buffer.
    const uint64_t end = size != 0 ? offset + size : buffer->GetSize();
    // Catches two cases with one test. With size 0 an offset behind the end fails: offset 100 in a
    // 64-byte buffer gives end 64. With a size given, a sum that wraps around 64 bits also ends
    // below the offset.
    if (end < offset)
        return nullptr;
    // A write past the stored bytes enlarges the storage: 32 bytes at offset 48 of a 64-byte
    // buffer make it 80. Growing may move the bytes, so pointers from earlier writes are then no
    // longer valid.
    if (bytes.size() < end)
        bytes.resize_uninitialized((size_t)end);
    return bytes.data() + offset;
}

// Nothing is left to do, because BeginBufferWrite hands out the storage itself and the caller's
// bytes are already in place.
void NullGfxDevice::FinishBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten)
{
}

void NullGfxDevice::FreeBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unlinked before deletion so that the device's list does not keep a pointer to freed memory.
    UnlinkBuffer(buffer);
    // Deleted as the concrete type, the same one the New call allocated.
    if (buffer->IsIndexBuffer())
        QUARN_DELETE(static_cast<NullIndexBuffer*>(buffer), kMemGfxDevice);
    else
        QUARN_DELETE(static_cast<NullVertexBuffer*>(buffer), kMemGfxDevice);
}

VertexDeclaration* NullGfxDevice::LookupVertexLayout(const VertexChannelLayout& layout)
{
    // The cache owns the declaration it returns; callers keep the pointer but do not free it.
    return m_State->declarations.GetVertexDeclaration(layout);
}

void NullGfxDevice::DrawFromBuffers(IndexBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                                    const GfxDrawRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                    const ShaderChannelBindings& bindings)
{
    // A draw without a declaration or without ranges is dropped before the statistics, so it
    // counts neither as a call nor as primitives.
    if (declaration == nullptr || rangeCount <= 0)
        return;
    GfxDeviceStats& stats = GetStats();
    // One call however many ranges it has; the ranges add their primitives in the loop.
    stats.GetDrawCounters().calls += 1;
    for (int i = 0; i < rangeCount; ++i)
    {
        const GfxDrawRange& range = ranges[i];
        // Primitives follow from the indices when there are some: two quads drawn as triangles
        // pass 12 indices and 8 vertices. Without an index buffer the vertex count takes both
        // places.
        stats.AddDrawRange(range.topology, indexBuffer != nullptr ? range.indexCount : range.vertexCount,
                           range.vertexCount, range.instanceCount);
    }
}

// --- Render targets ---

void NullGfxDevice::BindRenderTargets(const RenderTargetSetup& setup)
{
    // Limits the count to the range from 0 to kMaxColorRenderTargets, so the loop below stays
    // inside both arrays.
    const int count = setup.colorCount < 0 ? 0
                      : setup.colorCount > kMaxColorRenderTargets ? (int)kMaxColorRenderTargets
                                                                 : setup.colorCount;
    // Goes over the whole array and not just the new count, so that going from four targets to one
    // leaves no old surface behind.
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        m_State->boundColor[i] = i < count ? setup.color[i] : nullptr;
    m_State->boundColorCount = count;
    m_State->boundDepth = setup.depth;
    GetStats().GetTargetCounters().renderTargetChanges += 1;
}

void NullGfxDevice::ResolveMultisampledColor(GfxRenderSurface* source, GfxRenderSurface* destination)
{
}

void NullGfxDevice::DropSurfaceContents(GfxRenderSurface* surface)
{
    // The next activation of the surface need not load its contents.
    if (surface != nullptr)
        surface->pendingLoadAction = kGfxLoadActionDontCare;
}

GfxRenderSurface* NullGfxDevice::GetBoundColorSurface(int index)
{
    // An index outside the bound range gives null instead of reading the array.
    return (index >= 0 && index < m_State->boundColorCount) ? m_State->boundColor[index] : nullptr;
}

GfxRenderSurface* NullGfxDevice::GetBoundDepthSurface()
{
    return m_State->boundDepth;
}

int NullGfxDevice::GetBoundColorSurfaceCount()
{
    return m_State->boundColorCount;
}

size_t NullGfxDevice::GetSurfaceRecordSize(bool isColor)
{
    // Colour and depth use the same record, so the argument makes no difference.
    return sizeof(GfxRenderSurface);
}

bool NullGfxDevice::BackendCreateColorSurface(GfxRenderSurface* surface, uint32_t createFlags)
{
    // The record made by the caller is enough here. No pixel storage stands behind it, so creation
    // cannot fail.
    return true;
}

bool NullGfxDevice::BackendCreateDepthSurface(GfxRenderSurface* surface, uint32_t createFlags)
{
    return true;
}

void NullGfxDevice::BackendDestroySurface(GfxRenderSurface* surface)
{
    // A destroyed surface is bound no longer.
    for (int i = 0; i < m_State->boundColorCount; ++i)
    {
        // The entry becomes null but the count stays, so the other targets keep their indices. The
        // loop does not stop at a match, since a surface could be bound at more than one index.
        if (m_State->boundColor[i] == surface)
            m_State->boundColor[i] = nullptr;
    }
    if (m_State->boundDepth == surface)
        m_State->boundDepth = nullptr;
}

void NullGfxDevice::ConfigureSurface(GfxRenderSurface* surface, uint32_t value, uint32_t mask)
{
}

// --- Textures ---

void NullGfxDevice::LoadTexture2D(GfxTextureId texture, int dimension, const void* pixels, size_t size, int width,
                                  int height, int format, int mipCount, uint32_t uploadFlags, int usageMode,
                                  int colorSpace)
{
    // Loading under an id in use replaces its description. The pixels are not kept, and depth is
    // recorded as 1.
    m_State->textures[texture] = TextureInfo{dimension, width, height, 1, format, mipCount};
}

void NullGfxDevice::PatchTexture2DRegion(GfxTextureId texture, const void* pixels, size_t size, int mipLevel, int x,
                                         int y, int width, int height, int format, int colorSpace)
{
}

void NullGfxDevice::LoadTextureCube(GfxTextureId texture, const void* pixels, size_t size, int faceSize, int format,
                                    int mipCount, int colorSpace, uint32_t uploadFlags, int value)
{
    // There is no dimension parameter here, so the cube's value 4 is written directly, as 3 is for
    // volume textures below. Faces are square, hence the size given twice.
    m_State->textures[texture] = TextureInfo{4, faceSize, faceSize, 1, format, mipCount};
}

void NullGfxDevice::LoadTexture3D(GfxTextureId texture, const void* pixels, size_t size, int width, int height,
                                  int depth, int format, int mipCount, uint32_t uploadFlags)
{
    m_State->textures[texture] = TextureInfo{3, width, height, depth, format, mipCount};
}

void NullGfxDevice::FreeTexture(GfxTextureId texture)
{
    // Erasing an id that was not loaded does nothing.
    m_State->textures.erase(texture);
}

// --- Frames ---

bool NullGfxDevice::CanRenderFrame()
{
    return true;
}

void NullGfxDevice::StartFrame()
{
    SetInsideFrame(true);
}

void NullGfxDevice::FinishFrame()
{
    // Clears the flag that StartFrame set, so the two calls have to come in pairs.
    SetInsideFrame(false);
    // Frame end: no lookup runs now, so new declarations can be published.
    m_State->declarations.PublishPending();
}

void NullGfxDevice::ShowFrame()
{
    // Presenting shows nothing; the count is the one trace of it.
    ++m_PresentCount;
}

bool NullGfxDevice::IsValidState()
{
    return true;
}

void NullGfxDevice::FinishGpu()
{
}

bool NullGfxDevice::ReadPixelsToImage(int x, int y, int width, int height, ImageRef& image)
{
    // There are no pixels to read. The image is left as it was, and the caller learns this from
    // the result.
    return false;
}

bool NullGfxDevice::ReadPixelsToBuffer(void* destination, int x, int y, int width, int height, int value0,
                                       int value1)
{
    return false;
}

void NullGfxDevice::CopyScreenToRenderTexture(GfxRenderSurface* source, GfxRenderSurface* destination, int x, int y,
                                              int width, int height)
{
}

void NullGfxDevice::PrepareDraw()
{
}

void NullGfxDevice::ReloadResources()
{
}

DynamicVBO* NullGfxDevice::MakeDynamicVBO()
{
    // This device has no dynamic VBO of its own to offer.
    return nullptr;
}
