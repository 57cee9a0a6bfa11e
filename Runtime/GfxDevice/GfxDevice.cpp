/*
 * Holds the behaviour a graphics back end inherits: cached transforms, surface records, buffer
 * lists, statistics, ID counters, and empty or fixed-result bodies for operations a back end can
 * replace. Transform setters write into the built-in shader parameters and raise dirty flags, and
 * the model-view product is worked out when it is asked for. New surfaces pass through a record
 * allocator and then a back-end hook; freeing one waits for job fences first. The async command
 * table, dynamic batch, dynamic vertex buffer and immediate-mode state are made on first use and
 * destroyed with the device, after pending commands have finished. The ID counters and reload
 * hooks are shared by the whole process, not held per device.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/AsyncCommands.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/DynamicBatch.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <atomic>
#include <cstring>

namespace
{
// Borrowed, not owned: nothing here frees the table, so whoever installs it must keep it alive
// until another pointer replaces it. While it is null, ReloadGfxResources skips the texture and
// render-texture steps.
const GfxResourceReloadHooks* s_ReloadHooks = nullptr;

// Process-wide ID counters. The texture-ID counter starts at 10, so the first
// texture ID is 11; IDs are never reused.
std::atomic<uint32_t> s_TextureIdCounter{10};
// NextUniqueId adds one to the old value, so the first ID is 1 and a fresh counter does not hand
// out 0.
std::atomic<int32_t> s_UniqueIdCounter{0};

// The destructor pair takes slots 0 and 1, so the first operation of the list sits in slot 2. This
// table and the abstract flags expand the same list, which keeps name and flag of a slot in step
// when an operation is added. A count smaller than the list plus two would not compile; a larger
// one would leave null names at the end.
const char* const kOperationNames[kGfxDeviceOperationCount] = {
    "destructor",
    "deleting destructor",
#define QUARN_GFX_OPERATION_NAME(kind, result, name, parameters, arguments) #name,
    QUARN_GFX_DEVICE_OPERATIONS(QUARN_GFX_OPERATION_NAME)
#undef QUARN_GFX_OPERATION_NAME
};

// The kind column of the operation list is pasted onto QUARN_GFX_IS_ABSTRACT_, so an entry must
// say BASE or ABSTRACT; another word would give an undeclared name. Both helpers have to stay
// defined until the table below has been expanded.
#define QUARN_GFX_IS_ABSTRACT_BASE false
#define QUARN_GFX_IS_ABSTRACT_ABSTRACT true
const bool kOperationIsAbstract[kGfxDeviceOperationCount] = {
    false,
    false,
#define QUARN_GFX_OPERATION_ABSTRACT(kind, result, name, parameters, arguments) QUARN_GFX_IS_ABSTRACT_##kind,
    QUARN_GFX_DEVICE_OPERATIONS(QUARN_GFX_OPERATION_ABSTRACT)
#undef QUARN_GFX_OPERATION_ABSTRACT
};
#undef QUARN_GFX_IS_ABSTRACT_ABSTRACT
#undef QUARN_GFX_IS_ABSTRACT_BASE

// Rounds up to a power of two by doubling: 0 and 1 give 1, 5 gives 8, 8 stays 8. The caller passes
// a count that came from a signed int, so the result is at most 2^31 and the shift does not run
// out of bits.
uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}
}  // namespace

// A slot outside the table gives null, so callers that walk slots or print a name must be ready
// for it.
const char* GetGfxDeviceOperationName(int slot)
{
    return (slot >= 0 && slot < kGfxDeviceOperationCount) ? kOperationNames[slot] : nullptr;
}

// False covers two cases, an operation with a base body and a slot out of range. Use
// GetGfxDeviceOperationName to tell them apart.
bool IsGfxDeviceOperationAbstract(int slot)
{
    return slot >= 0 && slot < kGfxDeviceOperationCount && kOperationIsAbstract[slot];
}

// ---------------------------------------------------------------------------
// Construction and destruction

GfxDevice::GfxDevice()
    : m_TransformDirtyFlags(0),
      m_InsideFrame(false),
      m_FrameFlags{0, 0},
      m_RenderTargetState{-1, 0, 0, 0},
      m_PassMode(0),
      m_DefaultStreams{nullptr, nullptr},
      m_GlobalDepthBias(0.0f),
      m_GlobalSlopeDepthBias(0.0f),
      m_ExtraStencilRefBits(0),
      m_ProjectionFlipped(false),
      m_CachedStateByte(0),
      m_ForcedCullMode(-1),
      m_Renderer(kGfxRendererNone),
      m_DeviceValue(0),
      m_BackendValue(0),
      m_BackBufferColor(nullptr),
      m_BackBufferDepth(nullptr),
      m_ConstantScratch(kMemDynamicArray),
      m_DynamicVBO(nullptr)
{
    // The dirty flags start at zero, so GetModelViewMatrix returns the cached product untouched
    // until a setter raises one. The cache therefore needs a valid value from the start.
    m_ModelMatrix.SetIdentity();
    m_CameraProjection.SetIdentity();
    m_ModelViewMatrix.SetIdentity();
    // The stages all begin on record 0 rather than on one record each, so no stage pointer is left
    // unset.
    for (int stage = 0; stage < kShaderStageCount; ++stage)
        m_StageParameters[stage] = &m_StageRecords[0];
    // List 1 holds index buffers and list 0 the other kinds. Each is a ring closed by a head node
    // that owns no buffer; an empty list is a head pointing at itself, which lets the linking and
    // walking code do without null checks.
    for (int kind = 0; kind < 2; ++kind)
    {
        m_BufferLists[kind] = QUARN_NEW(IntrusiveListNode<GfxBuffer>, kMemGfxDevice)();
        m_BufferLists[kind]->prev = m_BufferLists[kind];
        m_BufferLists[kind]->next = m_BufferLists[kind];
    }
    m_Stats.ClearAll();
    m_SavedStats.ClearAll();
}

GfxDevice::~GfxDevice()
{
    // Pending commands must finish before the table that records them is deleted, and while the
    // helpers below still exist. The derived part of the device is already gone here, so virtual
    // calls on this device reach the bodies of this class; a back end whose commands need its own
    // overrides has to finish them in its own destructor.
    GfxDevice::FinishAllAsyncCommands();
    QUARN_DELETE(m_AsyncCommands, kMemGfxDevice);
    m_AsyncCommands = nullptr;
    QUARN_DELETE(m_DynamicBatch, kMemGfxDevice);
    m_DynamicBatch = nullptr;
    // A back end that did not free the immediate-mode state leaves its
    // buffers to the device's own clean-up; the record goes here.
    QUARN_DELETE(m_ImmediateMode, kMemGfxDevice);
    m_ImmediateMode = nullptr;
    ReleaseDynamicVBO();
    for (int kind = 0; kind < 2; ++kind)
    {
        // Destroying the head unlinks it; buffers still alive stay linked to
        // one another and unlink themselves when they are freed.
        QUARN_DELETE(m_BufferLists[kind], kMemGfxDevice);
        m_BufferLists[kind] = nullptr;
    }
    // These records were allocated as plain zeroed memory by EnsureBackBufferRecords, so they are
    // released with the matching free and not with a delete. FreeTargetSurface would refuse them
    // because they carry the back-buffer mark.
    QUARN_FREE(kMemGfxDevice, m_BackBufferColor);
    QUARN_FREE(kMemGfxDevice, m_BackBufferDepth);
}

// ---------------------------------------------------------------------------
// Non-virtual helpers

void GfxDevice::SetWorldTransformSign(bool mirrored)
{
    // Only w is written, -1 for a mirrored transform and 1 otherwise; the other three components
    // keep what they held.
    m_BuiltinParamValues.GetWritableVectorParam(kShaderVecQuarnWorldTransformParams).w = mirrored ? -1.0f : 1.0f;
}

DynamicVBO* GfxDevice::GetOrCreateDynamicVBO()
{
    // MakeDynamicVBO may yield null. Nothing is remembered in that case, so the next call tries
    // again and callers have to test the result, as BeginDynamicVBOFrame does.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = MakeDynamicVBO();
    return m_DynamicVBO;
}

void GfxDevice::ReleaseDynamicVBO()
{
    QUARN_DELETE(m_DynamicVBO, kMemGfxDevice);
    // Clearing the pointer lets a later GetOrCreateDynamicVBO build a new one instead of returning
    // the deleted object.
    m_DynamicVBO = nullptr;
}

void GfxDevice::LinkBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    IntrusiveListNode<GfxBuffer>& node = buffer->GetListNode();
    // Taking the node out first makes a second link of the same buffer a move to the front.
    // Without it the old neighbours would go on pointing at a node that now sits elsewhere.
    node.RemoveFromList();
    IntrusiveListNode<GfxBuffer>* head = m_BufferLists[buffer->GetKind() == kGfxBufferIndex ? 1 : 0];
    node.prev = head;
    node.next = head->next;
    // The old first node must be redirected before head->next is overwritten, as that is the only
    // way to reach it. In an empty list head->next is the head itself, so this sets head->prev and
    // closes a ring of two.
    head->next->prev = &node;
    head->next = &node;
}

void GfxDevice::UnlinkBuffer(GfxBuffer* buffer)
{
    // The node knows its neighbours, so neither the buffer's kind nor its list head is needed.
    if (buffer != nullptr)
        buffer->GetListNode().RemoveFromList();
}

// Walks the ring until it comes back to the head, so the cost grows with the number of buffers.
// The head itself is not counted, and an empty list gives 0.
int GfxDevice::GetLinkedBufferCount(GfxBufferKind kind) const
{
    const IntrusiveListNode<GfxBuffer>* head = m_BufferLists[kind == kGfxBufferIndex ? 1 : 0];
    int count = 0;
    for (const IntrusiveListNode<GfxBuffer>* node = head->next; node != head; node = node->next)
        ++count;
    return count;
}

GfxBuffer* GfxDevice::GetFirstLinkedBuffer(GfxBufferKind kind) const
{
    const IntrusiveListNode<GfxBuffer>* head = m_BufferLists[kind == kGfxBufferIndex ? 1 : 0];
    // New buffers go in right behind the head, so this is the one linked last. An empty list gives
    // null, and the head's own owner field is not read.
    return head->next != head ? head->next->owner : nullptr;
}

// Returns a vertex stream in which each vertex holds the same two words, chosen by index. It is
// created on first use and refilled only when it is too small, so the usual call is just a size
// test. The result is null for a bad index, or when the device makes no vertex buffers; in the
// latter case a later call tries again.
VertexBuffer* GfxDevice::GetDefaultVertexStream(int index, int vertexCount)
{
    if (index < 0 || index >= kDefaultStreamCount)
        return nullptr;
    VertexBuffer*& stream = m_DefaultStreams[index];
    if (stream == nullptr)
    {
        stream = NewVertexBuffer();
        if (stream == nullptr)
            return nullptr;
    }
    // A request for fewer than two vertices, zero and negative counts included, is raised to two,
    // so the conversion to unsigned does not see a negative number.
    const uint32_t needed = (uint32_t)(vertexCount > 2 ? vertexCount : 2);
    if (stream->GetSize() < (uint64_t)needed * kDefaultStreamStride)
    {
        // Rounding up spares a refill for slightly larger requests. A call for 5 vertices fills 8,
        // and later calls for 6, 7 or 8 reuse the stream; 9 makes it grow to 16.
        const uint32_t vertices = NextPowerOfTwo(needed);
        const uint32_t first = index == 0 ? 0xFFFFFFFFu : 0x00FF0000u;
        const uint32_t second = index == 0 ? 0u : 0x000000FFu;
        dynamic_array<uint32_t> words(kMemTempAlloc);
        // Two 32-bit words per vertex, so 8 vertices need 16 words. The fill below reads vertices
        // times kDefaultStreamStride bytes from this array, so the stride and the two-word layout
        // must change together.
        words.resize_uninitialized((size_t)vertices * 2);
        for (uint32_t v = 0; v < vertices; ++v)
        {
            words[v * 2] = first;
            words[v * 2 + 1] = second;
        }
        FillBuffer(stream, 0, 0, (uint64_t)vertices * kDefaultStreamStride, words.data(), 0);
    }
    return stream;
}

ImmediateModeState& GfxDevice::GetImmediateModeState()
{
    // The state is built with a reference to this device, so it must not outlive it; the
    // destructor and DestroyImmediateAndDefaultStreams both delete it.
    if (m_ImmediateMode == nullptr)
        m_ImmediateMode = QUARN_NEW(ImmediateModeState, kMemGfxDevice)(*this);
    return *m_ImmediateMode;
}

AsyncCommandTable& GfxDevice::GetAsyncCommandTable()
{
    if (m_AsyncCommands == nullptr)
        m_AsyncCommands = QUARN_NEW(AsyncCommandTable, kMemGfxDevice)();
    return *m_AsyncCommands;
}

// Creates the command table if there is none yet, so a handle can be taken before the first
// command has run.
uint32_t GfxDevice::AllocateAsyncCommandHandle()
{
    return GetAsyncCommandTable().AllocateHandle();
}

// Waits for the fence, then runs the function over the scratches one by one on the calling thread,
// in array order. The wait comes first because the function must not read a scratch that the
// fenced work is still using.
void GfxDevice::RunAsyncScratches(int count, GfxDeviceAsyncCommand::ScratchFunc function,
                                  GfxDeviceAsyncCommand::ArgScratch* const* scratches,
                                  const GfxDeviceAsyncCommand::Arg* shared, JobFence& fence)
{
    SyncFence(fence);
    for (int i = 0; i < count; ++i)
    {
        GfxDeviceAsyncCommand::ArgScratch* scratch = scratches[i];
        // The function receives the scratch and the shared argument but no device, so the device
        // has to be stored before the call. The references are released only after the function
        // has finished with them.
        scratch->device = this;
        function(scratch, shared);
        scratch->ReleaseReferences();
    }
}

DynamicBatchState& GfxDevice::GetDynamicBatchState()
{
    if (m_DynamicBatch == nullptr)
        m_DynamicBatch = QUARN_NEW(DynamicBatchState, kMemGfxDevice)();
    return *m_DynamicBatch;
}

// For a back end to call while it is still whole. FreeBuffer does nothing in this class, so the
// default streams have to be released while the derived override can still be reached; the base
// destructor does not release them.
void GfxDevice::DestroyImmediateAndDefaultStreams()
{
    QUARN_DELETE(m_ImmediateMode, kMemGfxDevice);
    m_ImmediateMode = nullptr;
    for (VertexBuffer*& stream : m_DefaultStreams)
    {
        if (stream != nullptr)
            FreeBuffer(stream);
        // With the pointers back at null, a later GetDefaultVertexStream creates and fills a new
        // stream.
        stream = nullptr;
    }
}

// Makes a second record for the same surface under another texture ID. No back-end surface is
// created: the bytes of the source are copied, including whatever a back end keeps behind the
// common fields. Null comes back for a null source or when no record could be made.
GfxRenderSurface* GfxDevice::CopySurfaceRecordAs(GfxTextureId newTextureID, const GfxRenderSurface* source)
{
    if (source == nullptr)
        return nullptr;
    GfxRenderSurface* copy = NewSurfaceRecord(source->colorSurface != 0);
    if (copy == nullptr)
        return nullptr;
    ShareSurface(copy, source);
    // ShareSurface has just overwritten the record, so this is the ID of the source. It has to be
    // read before the new one is stored, since the hook is given the old ID as well.
    const GfxTextureId previous = copy->textureID;
    copy->textureID = newTextureID;
    OnSurfaceTextureIdChanged(copy, previous);
    return copy;
}

void GfxDevice::ReloadGfxResources(uint32_t flags)
{
    const GfxResourceReloadHooks* hooks = s_ReloadHooks;
    if ((flags & kReloadTextures) != 0 && hooks != nullptr && hooks->reloadAllTextures != nullptr)
        hooks->reloadAllTextures();
    // A shader request only logs an error; the other flags in the same call are still carried out.
    if ((flags & kReloadShaders) != 0)
        LogFormat(kLogModeError, 0, "Cannot reload shaders on this platform");
    if ((flags & kReloadRenderTextures) != 0 && hooks != nullptr &&
        hooks->activateBackBufferAndRecreateRenderTextures != nullptr)
        hooks->activateBackBufferAndRecreateRenderTextures();
}

// Moves a rectangle between top-left and bottom-left origin and clips it at the new y of zero; x
// and width pass through. With a target height of 100, y 10 and height 30 become y 60 and height
// 30.
RectInt GfxDevice::FlipRectY(const RectInt& rect, int targetHeight)
{
    RectInt result = rect;
    const int y = targetHeight - rect.y - rect.height;
    result.y = y > 0 ? y : 0;
    // The height is measured again from the clipped y. With target height 100, y 80 and height 30,
    // y would be -10 and is raised to 0, so the height becomes 20 - 0 = 20. A rectangle starting
    // at 120 would get -20 and ends up with height 0.
    const int height = (targetHeight - rect.y) - result.y;
    result.height = height > 0 ? height : 0;
    return result;
}

// Creates the two screen records on first need, each tested by itself, so repeated calls cost two
// comparisons. They stay at the same address until the device is destroyed.
void GfxDevice::EnsureBackBufferRecords()
{
    if (m_BackBufferColor == nullptr)
    {
        const size_t size = GetSurfaceRecordSize(true);
        // At least a full base record is allocated, even when the device reports a smaller size,
        // because the fields below are written regardless. NewSurfaceRecord treats such a size as
        // a refusal instead. The memory is zeroed, so only the fields that differ from zero need
        // setting.
        m_BackBufferColor = static_cast<GfxRenderSurface*>(
            QUARN_CALLOC(kMemGfxDevice, 1, size > sizeof(GfxRenderSurface) ? size : sizeof(GfxRenderSurface)));
        m_BackBufferColor->samples = 1;
        m_BackBufferColor->colorSurface = 1;
        m_BackBufferColor->backBuffer = 1;
    }
    if (m_BackBufferDepth == nullptr)
    {
        const size_t size = GetSurfaceRecordSize(false);
        m_BackBufferDepth = static_cast<GfxRenderSurface*>(
            QUARN_CALLOC(kMemGfxDevice, 1, size > sizeof(GfxRenderSurface) ? size : sizeof(GfxRenderSurface)));
        m_BackBufferDepth->samples = 1;
        m_BackBufferDepth->colorSurface = 0;
        m_BackBufferDepth->backBuffer = 1;
    }
}

// ---------------------------------------------------------------------------
// Cached state, native callbacks, device values

void GfxDevice::ForgetCachedState()
{
    // Puts the cached values back to those of the constructor, where -1 stands for no forced cull
    // mode. Later code then does not rely on state that outside code may have changed. The
    // immediate-mode state is reset only if it exists, not created for the purpose.
    m_CachedStateByte = 0;
    m_ForcedCullMode = -1;
    if (m_ImmediateMode != nullptr)
        m_ImmediateMode->ResetCurrentVertex();
}

void GfxDevice::PrepareForNativeCallback()
{
    ForgetCachedState();
}

void GfxDevice::RecoverAfterNativeCallback()
{
    ForgetCachedState();
}

int GfxDevice::GetDeviceLevel()
{
    return 0;
}

void GfxDevice::SetCapsFlag(int value)
{
    // Writes to the shared capabilities record, not to this device, so the value is seen by other
    // code that reads the capabilities.
    GetGraphicsCapabilities().deviceFlagValue = value;
}

void GfxDevice::SetDeviceValue(int value)
{
    m_DeviceValue = value;
}

void GfxDevice::BlendBarrier()
{
}

void GfxDevice::SetExtraStencilRefBits(int bits)
{
    m_ExtraStencilRefBits = bits;
}

void GfxDevice::SetDepthBiasOffset(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
}

// ---------------------------------------------------------------------------
// Transforms

void GfxDevice::SetFlipProjectionY(bool flip)
{
    // The negations below undo themselves when run twice, so a repeated call with the same value
    // has to leave here. Otherwise setting the flip again would remove it.
    if (flip == m_ProjectionFlipped)
        return;
    m_ProjectionFlipped = flip;
    m_BuiltinParamValues.GetWritableVectorParam(kShaderVecProjectionParams).x = flip ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatGLStateMatrixProjection);
    projection[5] = -projection[5];
    projection[13] = -projection[13];
    // The view-projection product contains the projection just changed, so it is rebuilt at once.
    // The matrix kept for GetCameraProjection is not touched by the flip.
    MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kShaderMatGLStateMatrixProjection),
                        &m_BuiltinParamValues.GetMatrixParam(kShaderMatQuarnMatrixV),
                        &m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatQuarnMatrixVP));
}

void GfxDevice::ResetTransformState()
{
    m_ModelMatrix.SetIdentity();
    m_CameraProjection.SetIdentity();
    m_ModelViewMatrix.SetIdentity();
    for (int matrix : {kShaderMatGLStateMatrixProjection, kShaderMatQuarnMatrixV, kShaderMatQuarnMatrixInvV,
                       kShaderMatQuarnMatrixVP})
        m_BuiltinParamValues.GetWritableMatrixParam((BuiltinMatrixParam)matrix).SetIdentity();
    // Assigned rather than added, so the flags have a known value whatever was pending before. The
    // next GetModelViewMatrix multiplies the two identities and clears its own two bits.
    m_TransformDirtyFlags = kModelMatrixChanged | kViewMatrixChanged | kProjectionChanged;
}

// A mirroring transform reverses the winding of triangles, so matrix and winding are set together;
// with one of them stale, culling would drop the wrong faces.
void GfxDevice::SetModelMatrixAndFlags(const Matrix4x4f& matrix, uint32_t transformFlags)
{
    SetModelMatrix(matrix);
    SetMirroredModelWinding((transformFlags & kTransformFlagMirrored) != 0);
}

void GfxDevice::SetModelMatrix(const Matrix4x4f& matrix)
{
    m_ModelMatrix = matrix;
    // The multiplication is left to GetModelViewMatrix, so several model matrices set in a row
    // without a query in between cost no product.
    m_TransformDirtyFlags |= kModelMatrixChanged;
}

// Stores the view, its inverse and the new view-projection. The inverse comes from a 3x4 routine,
// so the view is expected to be affine, with no projective part.
void GfxDevice::SetCameraViewMatrix(const Matrix4x4f& matrix)
{
    m_TransformDirtyFlags |= kModelMatrixChanged | kViewMatrixChanged;
    m_BuiltinParamValues.SetMatrixParam(kShaderMatQuarnMatrixV, matrix);
    InvertMatrix3x4(matrix, m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatQuarnMatrixInvV));
    // Setting the view also discards the model matrix, so callers must set the view first and the
    // model matrix after it.
    m_ModelMatrix.SetIdentity();
    MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kShaderMatGLStateMatrixProjection),
                        &m_BuiltinParamValues.GetMatrixParam(kShaderMatQuarnMatrixV),
                        &m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatQuarnMatrixVP));
}

// Keeps two forms of the projection: the caller's matrix for GetCameraProjection and a converted
// one for the shaders. The view-projection product is not rebuilt here, so follow this with
// SetCameraViewMatrix or RecomputeViewProjection before that product is used.
void GfxDevice::SetCameraProjection(const Matrix4x4f& matrix)
{
    Matrix4x4f& apiProjection = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatGLStateMatrixProjection);
    apiProjection = matrix;
    m_CameraProjection = matrix;
    // The conversion belongs to the device that talks to the API; a device
    // that is not installed converts for itself.
    GfxDevice& backend = HasGfxDevice() ? GetBackendGfxDevice() : *this;
    backend.ToApiProjection(apiProjection, GetGraphicsCapabilities().clipDepthMinusOneToOne, m_ProjectionFlipped);
    m_TransformDirtyFlags |= kProjectionChanged;
}

void GfxDevice::RecomputeViewProjection()
{
    // Uses the converted projection, not the caller's, so the product already matches the clip
    // space and flip of the API. It is projection times view, the same order as in the other two
    // places that build it.
    MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kShaderMatGLStateMatrixProjection),
                        &m_BuiltinParamValues.GetMatrixParam(kShaderMatQuarnMatrixV),
                        &m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatQuarnMatrixVP));
}

// Recomputes view times model only if one of the two has changed since the last query. The
// returned reference is to the member, so a later query after a change alters what it shows; copy
// the matrix to keep it.
const Matrix4x4f& GfxDevice::GetModelViewMatrix()
{
    if ((m_TransformDirtyFlags & (kModelMatrixChanged | kViewMatrixChanged)) != 0)
    {
        MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kShaderMatQuarnMatrixV), &m_ModelMatrix,
                            &m_ModelViewMatrix);
        // Only the model and view bits are cleared; the projection bit stays for whoever handles
        // it. Code that tests the model or view bit must do so before this query.
        m_TransformDirtyFlags &= ~(uint32_t)(kModelMatrixChanged | kViewMatrixChanged);
    }
    return m_ModelViewMatrix;
}

const Matrix4x4f& GfxDevice::GetModelMatrix()
{
    return m_ModelMatrix;
}

const Matrix4x4f& GfxDevice::GetCameraViewMatrix()
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatQuarnMatrixV);
}

const Matrix4x4f& GfxDevice::GetCameraProjection()
{
    // The matrix as the caller gave it, before depth conversion and flip. GetApiProjection returns
    // the converted one.
    return m_CameraProjection;
}

const Matrix4x4f& GfxDevice::GetApiProjection()
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatGLStateMatrixProjection);
}

// Converts a projection in place to the clip space of the API, so running it twice on one matrix
// converts twice. If clip depth already spans -1 to 1 the matrix is left alone, and the flip
// request is ignored too.
void GfxDevice::ToApiProjection(Matrix4x4f& matrix, bool clipDepthMinusOneToOne, bool flip)
{
    if (clipDepthMinusOneToOne)
        return;
    if (flip)
    {
        // Matrices are stored by column, so indices 1, 5, 9 and 13 form the y row. Negating the
        // whole row turns clip y upside down for any input point.
        matrix[1] = -matrix[1];
        matrix[5] = -matrix[5];
        matrix[9] = -matrix[9];
        matrix[13] = -matrix[13];
    }
    // Clip depth from [-1, 1] to [0, 1]: the depth row becomes half itself
    // plus half the w row.
    for (int column = 0; column < 4; ++column)
    {
        // With w at 1, depth -1 becomes 0, 0 becomes 0.5 and 1 becomes 1. A column with depth -0.2
        // and w entry 0 becomes -0.1. The w row is read but not changed, so the order of the
        // columns does not matter.
        float& depth = matrix[column * 4 + 2];
        depth = 0.5f * depth + 0.5f * matrix[column * 4 + 3];
    }
}

// ---------------------------------------------------------------------------
// Programs

void GfxDevice::UploadProgramConstantsFromBlock(const ShaderPropertySheet& sheet)
{
    UploadProgramConstants(sheet);
}

GpuProgram* GfxDevice::BuildGpuProgram(int programType, std::string_view source, GpuProgramOutput& output)
{
    return CreateGpuProgram(programType, source, output);
}

void GfxDevice::FreeGpuProgram(GpuProgram* program)
{
    // The label has to be the one CreateGpuProgram allocates under, so a back end must create its
    // programs from kMemGfxDevice.
    QUARN_DELETE(program, kMemGfxDevice);
}

void GfxDevice::WriteConstantBlock(int blockId, uint32_t size, const void* data)
{
}

// ---------------------------------------------------------------------------
// Buffers and draws

IndexBuffer* GfxDevice::NewIndexBuffer()
{
    // Null means that the device makes no such buffers; callers must test for it, as
    // GetDefaultVertexStream does with the vertex variant.
    return nullptr;
}

VertexBuffer* GfxDevice::NewVertexBuffer()
{
    return nullptr;
}

void GfxDevice::FillBuffer(GfxBuffer* buffer, int usage, int mode, uint64_t size, const void* data, uint32_t flags)
{
}

void* GfxDevice::BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size)
{
    return nullptr;
}

void GfxDevice::FinishBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten)
{
}

void GfxDevice::FreeBuffer(GfxBuffer* buffer)
{
}

VertexDeclaration* GfxDevice::LookupVertexLayout(const VertexChannelLayout& layout)
{
    return nullptr;
}

void GfxDevice::DrawFromBuffers(IndexBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                                const GfxDrawRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                const ShaderChannelBindings& bindings)
{
}

// Asynchronous commands (AsyncCommands.h).

void GfxDevice::RunAsyncCommand(GfxAsyncCommandFunc function, const GfxAsyncCommandArgs* args, int count)
{
    // Running a command creates the table if necessary. The finish and wait calls below do not:
    // without a table no command has been recorded, so they have nothing to do.
    GetAsyncCommandTable().Run(*this, function, args, count);
}

void GfxDevice::RunAsyncCommandBatch(GfxAsyncCommandFunc function, const GfxAsyncCommandArgs* args, int count,
                                     int topology, DynamicVBOChunkHandle* chunk)
{
    GetAsyncCommandTable().RunBatch(*this, function, args, count, topology, chunk);
}

void GfxDevice::FinishAsyncCommand(uint32_t handle)
{
    if (m_AsyncCommands != nullptr)
        m_AsyncCommands->Finish(*this, handle);
}

void GfxDevice::FinishAllAsyncCommands()
{
    if (m_AsyncCommands != nullptr)
        m_AsyncCommands->FinishAll(*this);
}

// FreeTargetSurface calls this on the installed device before it destroys a surface, so an
// override must not return while a job may still be reading one.
void GfxDevice::WaitAsyncJobFences()
{
    if (m_AsyncCommands != nullptr)
        m_AsyncCommands->WaitPendingFences();
}

void GfxDevice::OpenDynamicBatch(const ShaderChannelBindings& bindings, uint32_t channelMask, uint32_t vertexStride,
                                 VertexDeclaration* declaration, uint32_t maxVertices, uint32_t maxIndices,
                                 int topology)
{
    GetDynamicBatchState().Open(*this, bindings, channelMask, vertexStride, declaration, maxVertices, maxIndices,
                                topology);
}

void GfxDevice::AppendDynamicBatchGeometry(const Matrix4x4f& transform, const VertexData& vertexData,
                                           uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                           uint32_t indexCount, uint32_t transformFlags)
{
    // Only OpenDynamicBatch creates the batch state, so geometry appended, or a batch closed,
    // before the first open is ignored without an error.
    if (m_DynamicBatch != nullptr)
        m_DynamicBatch->Append(transform, vertexData, firstVertex, vertexCount, indices, indexCount, transformFlags);
}

void GfxDevice::CloseDynamicBatch(uint32_t transformFlags)
{
    if (m_DynamicBatch != nullptr)
        m_DynamicBatch->Close(*this, transformFlags);
}

void GfxDevice::CountPassSetup()
{
    m_Stats.GetDrawCounters().setPassCalls += 1;
}

void GfxDevice::DropSharedMeshData(ThreadSharedObject* data)
{
    if (data != nullptr)
        data->Release(kMemVertexData);
}

void GfxDevice::DropSharedTextureData(ThreadSharedObject* data)
{
    if (data != nullptr)
        data->Release(kMemTexture);
}

void GfxDevice::DropSharedObject(ThreadSharedObject* object)
{
    if (object != nullptr)
        object->Release(kMemTempJobAlloc);
}

GPUSkinPoseBuffer* GfxDevice::NewSkinMatrixBuffer()
{
    return nullptr;
}

void GfxDevice::FreeSkinMatrixBuffer(GPUSkinPoseBuffer* buffer)
{
}

void GfxDevice::WriteSkinMatrices(GPUSkinPoseBuffer* buffer, const Matrix4x4f* matrices, int count)
{
}

void GfxDevice::RunGpuSkinning(const GPUSkinningInfo& info, GfxBuffer* source, GPUSkinPoseBuffer* poseBuffer,
                               GfxBuffer* destination, uint32_t vertexCount, uint32_t bonesPerVertex,
                               uint32_t channelMask, bool runNow)
{
}

// ---------------------------------------------------------------------------
// Render surfaces

GfxRenderSurface* GfxDevice::NewColorTargetSurface(GfxTextureId textureID, int width, int height, int samples,
                                                   int depth, int format, uint32_t createFlags,
                                                   uint32_t surfaceFlags)
{
    // Fills in the common fields first, then lets the back end create the real surface from the
    // record. Null means that no record could be made.
    GfxRenderSurface* surface = NewSurfaceRecord(true);
    if (surface == nullptr)
        return nullptr;
    surface->textureID = textureID;
    surface->width = width;
    surface->height = height;
    surface->depth = depth;
    surface->samples = samples;
    surface->format = format;
    surface->flags = surfaceFlags;
    surface->backBuffer = 0;
    // A failed creation still returns the record, only flagged, so callers must check for
    // kGfxSurfaceCreationFailed as well as for null. The record then still has to be freed.
    // createFlags goes to the back end only and is not kept in the record.
    if (!BackendCreateColorSurface(surface, createFlags))
        surface->flags |= kGfxSurfaceCreationFailed;
    return surface;
}

GfxRenderSurface* GfxDevice::NewDepthTargetSurface(GfxTextureId textureID, int width, int height, int samples,
                                                   int format, uint32_t createFlags, uint32_t surfaceFlags)
{
    GfxRenderSurface* surface = NewSurfaceRecord(false);
    if (surface == nullptr)
        return nullptr;
    surface->textureID = textureID;
    surface->width = width;
    surface->height = height;
    surface->depth = 1;
    surface->samples = samples;
    surface->format = format;
    surface->flags = surfaceFlags;
    surface->backBuffer = 0;
    // Failure is reported as for colour surfaces: a flagged record, not null.
    if (!BackendCreateDepthSurface(surface, createFlags))
        surface->flags |= kGfxSurfaceCreationFailed;
    return surface;
}

// Back-buffer records belong to the device, so for them nothing happens and the caller's pointer
// keeps its value. In the other cases the pointer is set to null through the reference.
void GfxDevice::FreeTargetSurface(GfxRenderSurface*& surface)
{
    if (surface == nullptr || surface->backBuffer != 0)
        return;
    // A job may still read from the surface's texture.
    if (HasGfxDevice())
        GetGfxDevice().WaitAsyncJobFences();
    // The back end reads the record to find what it must destroy, so the record's memory can go
    // only afterwards.
    BackendDestroySurface(surface);
    FreeSurfaceRecord(surface);
    surface = nullptr;
}

void GfxDevice::CopyDepthSurfaceToTexture(GfxRenderSurface* source, GfxRenderSurface* destination)
{
}

void GfxDevice::ResetBoundSurfacesContentsState()
{
}

void GfxDevice::ResetSurfaceContentsState(GfxRenderSurface* surface)
{
}

int GfxDevice::GetBoundTargetWidth()
{
    // The size is that of colour slot 0; with nothing bound there both queries return 0.
    GfxRenderSurface* surface = GetBoundColorSurface(0);
    return surface != nullptr ? surface->width : 0;
}

int GfxDevice::GetBoundTargetHeight()
{
    GfxRenderSurface* surface = GetBoundColorSurface(0);
    return surface != nullptr ? surface->height : 0;
}

GfxRenderSurface* GfxDevice::GetScreenColorSurface()
{
    EnsureBackBufferRecords();
    return m_BackBufferColor;
}

GfxRenderSurface* GfxDevice::GetScreenDepthSurface()
{
    EnsureBackBufferRecords();
    return m_BackBufferDepth;
}

// Copies the given surfaces into the device's own screen records instead of storing the pointers,
// so addresses handed out earlier by the two getters stay valid. A null argument leaves that half
// as it was.
void GfxDevice::SetScreenSurfaces(GfxRenderSurface* color, GfxRenderSurface* depth)
{
    EnsureBackBufferRecords();
    if (color != nullptr)
        ShareSurface(m_BackBufferColor, color);
    if (depth != nullptr)
        ShareSurface(m_BackBufferDepth, depth);
    // The copy also brings over the source's backBuffer field, which is 0 for an ordinary surface.
    // Without setting it again FreeTargetSurface would accept a screen record and free it.
    m_BackBufferColor->backBuffer = 1;
    m_BackBufferDepth->backBuffer = 1;
}

GfxRenderSurface* GfxDevice::NewSurfaceRecord(bool isColor)
{
    const size_t size = GetSurfaceRecordSize(isColor);
    // A device that reports less than the common part cannot back a record, so none is made, and
    // the functions that create surfaces pass the null on.
    if (size < sizeof(GfxRenderSurface))
        return nullptr;
    GfxRenderSurface* surface = static_cast<GfxRenderSurface*>(QUARN_CALLOC(kMemGfxDevice, 1, size));
    if (surface == nullptr)
        return nullptr;
    // The memory arrives zeroed, but a surface has at least one sample, so 1 is the starting
    // value.
    surface->samples = 1;
    surface->colorSurface = isColor ? 1 : 0;
    return surface;
}

void GfxDevice::FreeSurfaceRecord(GfxRenderSurface* surface)
{
    QUARN_FREE(kMemGfxDevice, surface);
}

void GfxDevice::ShareSurface(GfxRenderSurface* destination, const GfxRenderSurface* source)
{
    // Besides null, a copy onto itself is turned away, since memcpy does not allow overlapping
    // blocks.
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    // Both records are of this device's size for their kind; copy no more
    // than the smaller holds.
    const size_t sourceSize = GetSurfaceRecordSize(source->colorSurface != 0);
    // Both sizes are taken before the copy, because it overwrites colorSurface, which selects the
    // size. Being a plain byte copy, it also needs records that hold nothing with a copy
    // constructor of its own.
    const size_t destinationSize = GetSurfaceRecordSize(destination->colorSurface != 0);
    std::memcpy(destination, source, sourceSize < destinationSize ? sourceSize : destinationSize);
}

void GfxDevice::OnSurfaceTextureIdChanged(GfxRenderSurface* surface, GfxTextureId previousTextureID)
{
}

bool GfxDevice::CanCreateRenderTargetOfSize(int width, int height)
{
    const int maximum = GetGraphicsCapabilities().maxRenderTextureSize;
    // Each side is tested by itself and the limit is inclusive: a side equal to the maximum
    // passes.
    return width <= maximum && height <= maximum;
}

// ---------------------------------------------------------------------------
// Textures

GfxTextureId GfxDevice::CreateTextureId()
{
    // Relaxed ordering is enough, as callers need only distinct numbers and no other data is
    // published through the counter. This makes the call usable from several threads.
    return s_TextureIdCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void GfxDevice::FreeTextureId(GfxTextureId texture)
{
}

void GfxDevice::AdoptExternalTexture(GfxTextureId texture, void* nativeRecord, uint32_t value)
{
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr)
        return;
    const size_t position = map->Find(texture);
    if (position != map->End())
    {
        // An ID that is already known gets its record replaced in place, so the map does not end
        // up with two entries for one texture.
        map->SetValue(position, nativeRecord);
        return;
    }
    // Room is made before the insertion, after the lookup has shown that the ID is new.
    map->ReserveForInsert(1);
    map->Insert(texture, nativeRecord);
}

bool GfxDevice::ForgetExternalTexture(GfxTextureId texture)
{
    TextureIdMap* map = GetTextureIdMap();
    // False means that there is no map or that Erase reported failure. This function does not
    // itself free the native record.
    return map != nullptr && map->Erase(texture);
}

void GfxDevice::LoadTexture2DArray(GfxTextureId texture, const void* pixels, size_t sliceSize, int width, int height,
                                   int slices, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
}

void GfxDevice::CopyWholeTexture(GfxTextureId source, GfxTextureId destination)
{
}

void GfxDevice::CopyTextureElement(GfxTextureId source, int sourceElement, int sourceMip, GfxTextureId destination,
                                   int destinationElement, int destinationMip, int value0, int value1)
{
}

void GfxDevice::CopyTextureBox(GfxTextureId source, int sourceElement, int sourceMip, int sourceX, int sourceY,
                               int width, int height, GfxTextureId destination, int destinationElement,
                               int destinationMip, int destinationX, int destinationY, int value0, int value1)
{
}

GfxTileSize GfxDevice::NewSparseTexture(GfxTextureId texture, int width, int height, int format, int mipCount,
                                        int colorSpace)
{
    return GfxTileSize{1, 1};
}

void GfxDevice::LoadSparseTextureTile(GfxTextureId texture, int tileX, int tileY, int mip, const void* pixels,
                                      size_t size, int value)
{
}

// ---------------------------------------------------------------------------
// Frames

void GfxDevice::ShowFrameWithParams(const GfxPresentParams* params)
{
    ShowFrame();
}

void GfxDevice::BeginDynamicVBOFrame(uint32_t frameNumber)
{
    DynamicVBO* vbo = GetOrCreateDynamicVBO();
    // Only the low 16 bits of the frame number are passed on, so the count wraps: frame 65538
    // arrives as 2. Code in the buffer that compares frames has to allow for that.
    if (vbo != nullptr)
        vbo->EndFrame(frameNumber & 0xFFFF);
}

bool GfxDevice::HandleInvalidState()
{
    return true;
}

void GfxDevice::BackendFrameHook()
{
}

void GfxDevice::FlushGpu()
{
}

uint32_t GfxDevice::InsertCpuFence()
{
    // Fences here are a matching set: the same value comes back for each request and WaitCpuFence
    // returns at once. A back end with real fences must replace the insert, query and wait
    // operations together.
    return 0;
}

uint32_t GfxDevice::GetNextCpuFence()
{
    return 0;
}

void GfxDevice::WaitCpuFence(uint32_t fence)
{
}

void GfxDevice::BindDeviceToCurrentThread()
{
}

void GfxDevice::UnbindDeviceFromCurrentThread()
{
}

// ---------------------------------------------------------------------------
// Immediate mode

void GfxDevice::DrawImmediateShape(int shape, float x, float y, float z, float size)
{
    DrawImmediateShapeThrough(*this, shape, x, y, z, size);
}

void GfxDevice::ImmVertex(float x, float y, float z)
{
    GetImmediateModeState().Vertex(x, y, z);
}

void GfxDevice::ImmNormal(float x, float y, float z)
{
    // Changes the current vertex record in place and emits nothing; the colour and texture
    // coordinate calls work the same way. The first such call creates the immediate-mode state.
    float* normal = GetImmediateModeState().GetCurrentVertex().normal;
    normal[0] = x;
    normal[1] = y;
    normal[2] = z;
}

void GfxDevice::ImmColor(float r, float g, float b, float a)
{
    float* color = GetImmediateModeState().GetCurrentVertex().color;
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void GfxDevice::ImmTexCoordAllUnits(float x, float y, float z)
{
    ImmediateVertex& vertex = GetImmediateModeState().GetCurrentVertex();
    for (float* texCoord : vertex.texCoords)
    {
        texCoord[0] = x;
        texCoord[1] = y;
        texCoord[2] = z;
    }
}

void GfxDevice::ImmTexCoord(int unit, float x, float y, float z)
{
    // Units 0 to 3 are accepted and others ignored. The bound must follow the size of texCoords,
    // which ImmTexCoordAllUnits walks without a fixed number.
    if (unit < 0 || unit > 3)
        return;
    float* texCoord = GetImmediateModeState().GetCurrentVertex().texCoords[unit];
    texCoord[0] = x;
    texCoord[1] = y;
    texCoord[2] = z;
}

void GfxDevice::ImmBegin(int primitive, const ShaderChannelBindings* bindings)
{
    GetImmediateModeState().Begin(primitive, bindings);
}

void GfxDevice::ImmEnd()
{
    GetImmediateModeState().End();
}

// ---------------------------------------------------------------------------
// Statistics

void GfxDevice::DrawHook()
{
}

void GfxDevice::OnBackBufferChanged(int value)
{
}

void GfxDevice::ClearStats()
{
    // The stashed copy is left alone, so UnstashStats still works after a clear.
    m_Stats.ClearAll();
}

void GfxDevice::StartStatsFrame()
{
    m_Stats.BeginFrame();
}

void GfxDevice::EndStatsFrame()
{
    m_Stats.EndFrame();
}

// There is one stash, so a second call overwrites the first and stash pairs cannot be nested.
// UnstashStats copies the same two parts back and leaves the stash in place.
void GfxDevice::StashStats()
{
    GfxDeviceStats::CopyStatePart(m_SavedStats, m_Stats);
    GfxDeviceStats::CopyMemoryPart(m_SavedStats, m_Stats);
}

void GfxDevice::UnstashStats()
{
    GfxDeviceStats::CopyStatePart(m_Stats, m_SavedStats);
    GfxDeviceStats::CopyMemoryPart(m_Stats, m_SavedStats);
}

void GfxDevice::SyncStats()
{
}

// ---------------------------------------------------------------------------
// Labels, plugins, IDs

void GfxDevice::LabelTexture(GfxTextureId texture, const char* name)
{
}

void GfxDevice::LabelSurface(GfxRenderSurface* surface, const char* name)
{
}

void GfxDevice::LabelBuffer(GfxBuffer* buffer, const char* name)
{
}

void GfxDevice::LabelProgram(GpuProgram* program, const char* name)
{
}

void GfxDevice::KickRenderThread()
{
}

int GfxDevice::PickDefaultRenderTextureFormat()
{
    return 0;
}

int GfxDevice::PickSRGBFormat()
{
    return 2;
}

void* GfxDevice::GetNativeDevice()
{
    return nullptr;
}

void* GfxDevice::GetNativeTexture(GfxTextureId texture)
{
    return nullptr;
}

GfxRenderSurface* GfxDevice::ResolveSurfaceRecord(GfxRenderSurface* surface)
{
    return surface;
}

void GfxDevice::SendPluginEvent(int eventId)
{
}

void GfxDevice::CallNativeCallback(GfxNativeRenderEventFunc callback, int eventId)
{
    // The cached state is forgotten on both sides of the callback, because outside code may change
    // the API state behind the device's back. Both steps run even for a null callback.
    PrepareForNativeCallback();
    if (callback != nullptr)
        callback(eventId);
    RecoverAfterNativeCallback();
}

int GfxDevice::NextUniqueId()
{
    return s_UniqueIdCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void GfxDevice::UniqueIdHook()
{
}

// ---------------------------------------------------------------------------
// Compute

void GfxDevice::WriteComputeBuffer(ComputeBufferID buffer, const void* data, size_t size)
{
}

void GfxDevice::ReadComputeBuffer(ComputeBufferID buffer, void* destination, size_t size)
{
}

void GfxDevice::SetComputeBufferCounter(ComputeBufferID buffer, uint32_t value)
{
}

void GfxDevice::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
}

void GfxDevice::BindWritableTexture(int index, GfxTextureId texture)
{
}

void GfxDevice::BindWritableBuffer(int index, ComputeBufferID buffer)
{
}

void GfxDevice::UnbindWritables()
{
}

bool GfxDevice::HasWritables()
{
    return false;
}

ComputeProgram* GfxDevice::BuildComputeProgram(ComputeProgramHandle& handle, const void* code, size_t size)
{
    return nullptr;
}

void GfxDevice::FreeComputeProgram(ComputeProgramHandle& handle)
{
}

void GfxDevice::ReflectComputeProgram(ComputeProgram* program, uint64_t value0, uint64_t value1, uint64_t value2,
                                      bool flag)
{
}

void GfxDevice::NewComputeConstantBlocks(int count, ComputeConstantBlock* blocks)
{
}

void GfxDevice::FreeComputeConstantBlocks(int count, ComputeConstantBlock* blocks)
{
}

void GfxDevice::NewComputeBuffer(ComputeBufferID buffer, uint32_t count, uint32_t stride, uint32_t flags)
{
}

void GfxDevice::FreeComputeBuffer(ComputeBufferID buffer)
{
}

void GfxDevice::WriteComputeConstants(const ComputeBufferID* blocks, const void* values, int count)
{
}

void GfxDevice::BindComputeResources(int count, const ComputeResourceEntry* entries, uint32_t flags, size_t valueSize,
                                     const void* values)
{
}

void GfxDevice::RunComputeProgram(int tripleCount, const ComputeRunTriple* triples, int wordCount, const uint32_t* words,
                                  int resourceCount, const ComputeRunResource* resources, int bindingCount,
                                  const ComputeRunBinding* bindings)
{
}

void GfxDevice::ComputeProgramHook(ComputeProgramHandle& handle)
{
}

void GfxDevice::DispatchCompute(ComputeProgramHandle& handle, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ)
{
}

void GfxDevice::DispatchComputeIndirect(ComputeProgramHandle& handle, ComputeBufferID argumentBuffer,
                                        uint32_t offset)
{
}

void GfxDevice::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
}

void GfxDevice::DrawNullGeometryIndirect(int topology, ComputeBufferID argumentBuffer, uint32_t offset)
{
}

// ---------------------------------------------------------------------------
// Displays, back-end queries, uploads

void GfxDevice::SetStereoTarget(int eye)
{
}

void GfxDevice::SetCachedPassFlag(int value)
{
}

void GfxDevice::ForwardToVRDevice(int value0, int value1)
{
    // No virtual-reality module exists in this build.
}

bool GfxDevice::QueryBackendFlag()
{
    return true;
}

uint64_t GfxDevice::QueryBackendValue()
{
    return 0;
}

int GfxDevice::GetActiveDisplayIndex()
{
    return 0;
}

void GfxDevice::SetActiveDisplay(int displayIndex)
{
}

void GfxDevice::ServiceAsyncUploads(int timeSliceMs, int bufferSizeMB)
{
    // Without an upload manager the call does nothing, so it can be made each frame regardless.
    if (AsyncUploadManager* manager = GetAsyncUploadManager())
        manager->ProcessUploads(*this, timeSliceMs, bufferSizeMB);
}

bool GfxDevice::WaitAsyncUpload(GfxTextureId texture, AsyncUploadRequest* request, uint32_t generation,
                                int bufferSizeMB)
{
    // Without the manager there is nothing that could finish the request
    // (its records went with the manager).
    AsyncUploadManager* manager = GetAsyncUploadManager();
    // The request and its generation are what the manager receives; the texture ID is not used
    // here. False also covers the case of no manager.
    return manager != nullptr && manager->WaitForUpload(*this, request, generation, bufferSizeMB);
}

bool GfxDevice::NeedsAsyncWaitAtFrameEnd()
{
    return false;
}

// Copies the client's transforms, shader parameters and cached render state, so this device
// carries on from the same point. Owned objects such as buffer lists, default streams and the
// command table stay with their device.
void GfxDevice::AdoptStateFrom(GfxDevice& client)
{
    m_ModelMatrix = client.m_ModelMatrix;
    m_CameraProjection = client.m_CameraProjection;
    m_ModelViewMatrix = client.m_ModelViewMatrix;
    // The flags belong to the cached model-view matrix copied above. Taking one without the other
    // could make a stale product look current.
    m_TransformDirtyFlags = client.m_TransformDirtyFlags;
    m_BuiltinParamValues = client.m_BuiltinParamValues;
    m_InsideFrame = client.m_InsideFrame;
    // sizeof covers the whole state only while the member is an array; as a pointer it would copy
    // just a few bytes.
    std::memcpy(m_RenderTargetState, client.m_RenderTargetState, sizeof(m_RenderTargetState));
    m_ProjectionFlipped = client.m_ProjectionFlipped;
    m_CachedStateByte = client.m_CachedStateByte;
    m_ForcedCullMode = client.m_ForcedCullMode;
    m_GlobalDepthBias = client.m_GlobalDepthBias;
    m_GlobalSlopeDepthBias = client.m_GlobalSlopeDepthBias;
}

// Waits for the dependency if it was scheduled, then runs the jobs one after another on the
// calling thread. When it returns, the work is done and no fence is needed. A count of zero or
// less still waits but runs nothing.
void GfxDevice::RunJobsForEach(int count, GfxDeviceJobFunc function, GfxDeviceJobData* const* jobs, void* userData,
                               const JobFence& dependency)
{
    if (dependency.IsScheduled())
        WaitForFence(dependency);
    for (int i = 0; i < count; ++i)
    {
        GfxDeviceJobData* job = jobs[i];
        // The job function finds its device in the job data, so this is set before the call. The
        // completion call comes last, and the job is not touched after it.
        job->device = this;
        function(job, userData);
        job->OnJobComplete();
    }
}

const GfxResourceReloadHooks* SetGfxResourceReloadHooks(const GfxResourceReloadHooks* hooks)
{
    // Returning the old table lets a caller install its own for a while and then put the former
    // one back. Passing null removes the hooks.
    const GfxResourceReloadHooks* previous = s_ReloadHooks;
    s_ReloadHooks = hooks;
    return previous;
}

const GfxResourceReloadHooks* GetGfxResourceReloadHooks()
{
    return s_ReloadHooks;
}
