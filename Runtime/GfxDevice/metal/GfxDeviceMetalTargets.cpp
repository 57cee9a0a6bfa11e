// Render targets, lazily opened passes, clears, viewport and scissor,
// surfaces, copies and read-back of the Metal device.

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Kits/Metal/MetalDevice.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/metal/MetalClassTable.h"
#include "Runtime/GfxDevice/metal/SurfaceRecordMetal.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cstring>

namespace
{
// Turns a rectangle measured from one horizontal edge into one measured from the opposite edge. In
// a height of 100, y 10 with height 30 becomes y 60 with height 30.
RectInt FlipWithin(const RectInt& rect, int height)
{
    const int bottom = height - rect.y - rect.height;
    const int top = height - rect.y;
    RectInt result = rect;
    // Taking the smaller edge also copes with a negative height. What falls below 0 is cut off: y
    // 80 with height 40 in a height of 100 gives edges -20 and 20, so the result is y 0 with
    // height 20.
    result.y = std::max(std::min(bottom, top), 0);
    result.height = std::max(std::max(bottom, top) - result.y, 0);
    return result;
}

// Counts the levels down to size 1 along the largest side: 256 by 64 gives 9, and a size of 1 or
// less gives 1.
int MipCountOf(int width, int height, int depth)
{
    int size = std::max(std::max(width, height), depth);
    int count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}

// Replaces an owned reference. The new texture is retained before the old one is released, so
// assigning a texture to the slot that already holds it cannot destroy it in between.
void Assign(mtl::Texture*& slot, mtl::Texture* texture)
{
    if (texture != nullptr)
        texture->retain();
    if (slot != nullptr)
        slot->release();
    slot = texture;
}

// Clearing the slot makes a second call harmless and lets creation code test for null.
void Release(mtl::Texture*& slot)
{
    if (slot != nullptr)
        slot->release();
    slot = nullptr;
}

// True while a multisampled surface is used through its single-sample textures.
// NewSurfaceDescriptor then asks for one sample, and BeginRenderPass attaches the resolved
// textures.
bool HasResolved(const SurfaceRecordMetal* record) { return (record->runtimeFlags & kSurfaceRenderResolved) != 0; }

// Builds the descriptor shared by colour, depth and stencil textures; callers adjust the pixel
// format or the sample count and reuse it. The caller owns the result and must release it, and
// null means the descriptor could not be made.
mtl::TextureDescriptor* NewSurfaceDescriptor(const SurfaceRecordMetal* record, uint32_t pixelFormat)
{
    mtl::TextureDescriptor* descriptor = NewMetalObject<mtl::TextureDescriptor>(kMetalClassTextureDescriptor);
    if (descriptor == nullptr)
        return nullptr;
    const int effectiveSamples = HasResolved(record) ? 1 : std::max(record->samples, 1);
    descriptor->arrayLength = 1;
    descriptor->depth = 1;
    // The record's depth means slices in depth for a 3D texture but array layers for a 2D array,
    // so at most one of the two fields rises above 1.
    switch (record->dimension)
    {
        case kTexDim3D:
            descriptor->textureType = mtl::TextureType3D;
            descriptor->depth = (uint32_t)std::max(record->depth, 1);
            break;
        case kTexDimCube: descriptor->textureType = mtl::TextureTypeCube; break;
        case kTexDim2DArray:
            descriptor->textureType = mtl::TextureType2DArray;
            descriptor->arrayLength = (uint32_t)std::max(record->depth, 1);
            break;
        default:
            descriptor->textureType = effectiveSamples >= 2 ? mtl::TextureType2DMultisample : mtl::TextureType2D;
            break;
    }
    descriptor->width = (uint32_t)std::max(record->width, 1);
    descriptor->height = (uint32_t)std::max(record->height, 1);
    descriptor->pixelFormat = pixelFormat;
    // Depth counts towards the levels only for 3D textures. A 64x64 volume with depth 128 has 8
    // levels, a 64x64 array with 128 layers has 7.
    descriptor->mipmapLevelCount =
        (record->flags & kGfxSurfaceMipmapped) != 0
            ? (uint32_t)MipCountOf(record->width, record->height, record->dimension == kTexDim3D ? record->depth : 1)
            : 1u;
    // Sample counts stop at 4, so a record that asks for 8 gets a 4-sample texture.
    descriptor->sampleCount = (uint32_t)std::min(effectiveSamples, 4);
    return descriptor;
}
}  // namespace

// ---------------------------------------------------------------------------
// Render targets

void GfxDeviceMetal::BindRenderTargets(const RenderTargetSetup& setup)
{
    // The surfaces, their count, the mip level, the face and the slice decide whether anything
    // changes; flags and load or store actions take no part in the comparison.
    const bool same = std::memcmp(m_Targets.color, setup.color, sizeof(setup.color)) == 0 &&
                      m_Targets.depth == setup.depth && m_Targets.colorCount == setup.colorCount &&
                      m_Targets.mipLevel == setup.mipLevel && m_Targets.cubemapFace == setup.cubemapFace &&
                      m_Targets.depthSlice == setup.depthSlice;
    if (same)
        return;
    GetStats().GetTargetCounters().renderTargetChanges += 1;
    // Another target means another encoder, and a Metal encoder starts without the bindings of the
    // one before it, so remembered state no longer holds.
    ForgetCachedState();
    RenderTargetSetupMetal metal;
    // Members that are not copied below stay zero.
    std::memset(&metal, 0, sizeof(metal));
    std::memcpy(metal.color, setup.color, sizeof(setup.color));
    metal.depth = setup.depth;
    metal.colorCount = setup.colorCount;
    metal.mipLevel = setup.mipLevel;
    metal.cubemapFace = setup.cubemapFace;
    metal.depthSlice = setup.depthSlice;
    metal.flags = setup.flags;
    std::memcpy(metal.colorLoadActions, setup.colorLoadActions, sizeof(metal.colorLoadActions));
    std::memcpy(metal.colorStoreActions, setup.colorStoreActions, sizeof(metal.colorStoreActions));
    metal.depthLoadAction = setup.depthLoadAction;
    metal.depthStoreAction = setup.depthStoreAction;
    BindRenderTargetSetup(metal);
}

// Closes the current pass and makes the setup current; the new pass opens later, at the first
// clear or draw. The setup must not be m_Targets itself, because EndRenderPass writes to m_Targets
// before the setup is copied.
void GfxDeviceMetal::BindRenderTargetSetup(const RenderTargetSetupMetal& setup)
{
    // 1. Multisampled targets that are unbound are resolved by their pass's
    // store action; rendering into them again starts unresolved.
    for (int i = 0; i < m_Targets.colorCount && i < kMaxColorRenderTargets; ++i)
    {
        // This has to run before EndRenderPass, which puts the back buffer into colour slot 0 and
        // the depth slot, so the outgoing surfaces could no longer be found there.
        GfxRenderSurface* current = m_Targets.color[i];
        if (current != nullptr && current->samples > 1 && current != setup.color[i])
            AsSurfaceMetal(current)->runtimeFlags &= ~kSurfaceRenderResolved;
    }
    if (m_Targets.depth != nullptr && m_Targets.depth->samples > 1 && m_Targets.depth != setup.depth)
        AsSurfaceMetal(m_Targets.depth)->runtimeFlags &= ~kSurfaceRenderResolved;
    // 2., 3.
    EndRenderPass();
    // Stored only after EndRenderPass, which would otherwise replace the new targets with the back
    // buffer.
    m_Targets = setup;
    m_PassOpen = false;
    // 4.
    GfxRenderSurface* color = m_Targets.color[0];
    // The size is that of the bound mip level: a width of 1024 at level 2 gives 256. Without a
    // first colour surface both rectangles start out empty.
    const int width = color != nullptr ? color->width >> std::max(m_Targets.mipLevel, 0) : 0;
    const int height = color != nullptr ? color->height >> std::max(m_Targets.mipLevel, 0) : 0;
    m_Viewport = RectInt(0, 0, width, height);
    m_Scissor = m_Viewport;
    // No flip is needed here, since a rectangle that covers the full height maps onto itself.
    m_AppliedViewport = m_Viewport;
    m_AppliedScissor = m_Viewport;
}

GfxRenderSurface* GfxDeviceMetal::GetBoundColorSurface(int index)
{
    return index >= 0 && index < kMaxColorRenderTargets ? m_Targets.color[index] : nullptr;
}

GfxRenderSurface* GfxDeviceMetal::GetBoundDepthSurface() { return m_Targets.depth; }

int GfxDeviceMetal::GetBoundColorSurfaceCount() { return m_Targets.colorCount; }

// ---------------------------------------------------------------------------
// Passes

void GfxDeviceMetal::EnsureRenderPass()
{
    // Drawing code calls this freely; only the first call after a pass was closed does any work.
    if (m_PassOpen)
        return;
    // With clear flags of 0 these values matter only for a target whose own load action asks for a
    // clear: colour 0, stencil 0 and depth 1.
    static const float kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    BeginRenderPass(0, kClear, 0, 1.0f);
}

// Describes the attachments from m_Targets, starts the encoder and applies the viewport and
// scissor. EnsureRenderPass calls it without clear flags, ClearTarget with them, so a clear at the
// start of a pass becomes a load action and needs no draw.
void GfxDeviceMetal::BeginRenderPass(uint32_t clearFlags, const float color[4], int stencil, float depth)
{
    // 1. The slice: the array or depth slice of 3D and array targets, else
    // the cube face (0-5).
    SurfaceRecordMetal* color0 = m_Targets.colorCount > 0 ? AsSurfaceMetal(m_Targets.color[0]) : nullptr;
    int slice;
    // The first colour target decides the slice for all attachments, depth and stencil included. A
    // face of -1 is raised to 0, which is also what a plain 2D target needs.
    if (color0 != nullptr && (color0->dimension == kTexDim3D || color0->dimension == kTexDim2DArray))
        slice = std::max(m_Targets.depthSlice, 0);
    else
        slice = std::min(std::max(m_Targets.cubemapFace, 0), 5);

    // 2.
    mtl::RenderPassDescriptor* descriptor = NewMetalObject<mtl::RenderPassDescriptor>(kMetalClassRenderPassDescriptor);
    if (descriptor != nullptr)
    {
        for (int i = 0; i < m_Targets.colorCount && i < kMaxColorRenderTargets; ++i)
        {
            SurfaceRecordMetal* surface = AsSurfaceMetal(m_Targets.color[i]);
            // A surface without a texture leaves its slot empty, and the later targets keep their
            // own indices.
            if (surface == nullptr || surface->texture == nullptr)
                continue;
            mtl::RenderPassColorAttachmentDescriptor* attachment =
                NewMetalObject<mtl::RenderPassColorAttachmentDescriptor>(kMetalClassRenderPassColorAttachmentDescriptor);
            if (attachment == nullptr)
                continue;
            mtl::Texture* texture = surface->texture;
            mtl::Texture* resolve = nullptr;
            // A multisampled surface is drawn into its own texture and resolved when the pass
            // ends. Once it is marked resolved, drawing goes straight into the single-sample
            // texture and no resolve is set.
            if (surface->samples > 1 && surface->resolveOrStencil != nullptr)
            {
                if (HasResolved(surface))
                    texture = surface->resolveOrStencil;
                else
                    resolve = surface->resolveOrStencil;
            }
            attachment->setTexture(texture);
            attachment->slice = (uint32_t)slice;
            attachment->clearColor = mtl::ClearColor{color[0], color[1], color[2], color[3]};
            attachment->level = (uint32_t)std::max(m_Targets.mipLevel, 0);
            const uint8_t load = m_Targets.colorLoadActions[i];
            // A colour clear applies to all colour attachments, whatever their own load actions
            // say. Otherwise 2 means don't care, 1 clear, and other values load the old contents.
            if ((clearFlags & kGfxClearColor) != 0)
                attachment->loadAction = mtl::LoadActionClear;
            else
                attachment->loadAction =
                    load == 2 ? mtl::LoadActionDontCare : (load == 1 ? mtl::LoadActionClear : mtl::LoadActionLoad);
            const uint8_t store = m_Targets.colorStoreActions[i];
            if (store == 1)
                attachment->storeAction = mtl::StoreActionDontCare;
            // The resolve wins over a store action of 1, because the single-sample texture would
            // otherwise never receive the picture.
            if (resolve != nullptr)
            {
                attachment->storeAction = mtl::StoreActionMultisampleResolve;
                attachment->setResolveTexture(resolve);
            }
            else if (store != 1)
                attachment->storeAction = mtl::StoreActionStore;
            descriptor->setColorAttachment(i, attachment);
            // The descriptor has been given the attachment, so the reference from NewMetalObject
            // ends here.
            attachment->release();
        }

        // 3.
        DepthSurfaceRecordMetal* depthSurface = AsDepthSurfaceMetal(m_Targets.depth);
        if (depthSurface != nullptr)
        {
            if (depthSurface->samples > 1)
            {
                // The single-sample depth texture is made at first need, when the resolved flag
                // was set after the surface had been created. A depth format of 0 is treated as 2,
                // which adds a stencil texture as well.
                if (HasResolved(depthSurface) && depthSurface->resolvedDepth == nullptr)
                    PrepareResolvedDepth(depthSurface,
                                         depthSurface->depthFormat != 0 ? depthSurface->depthFormat : 2);
                // Multisampled depth is not kept after the pass. The change is made in m_Targets,
                // so it also holds for later passes on the same targets.
                m_Targets.depthStoreAction = 1;
            }
            // If the resolved texture could not be made, the surface's own texture is attached.
            mtl::Texture* depthTexture =
                HasResolved(depthSurface) && depthSurface->resolvedDepth != nullptr ? depthSurface->resolvedDepth
                                                                                   : depthSurface->texture;
            const uint8_t load = m_Targets.depthLoadAction;
            const uint8_t store = m_Targets.depthStoreAction;
            if (depthTexture != nullptr && depthTexture->pixelFormat() != mtl::PixelFormatInvalid)
            {
                mtl::RenderPassDepthAttachmentDescriptor* attachment =
                    NewMetalObject<mtl::RenderPassDepthAttachmentDescriptor>(kMetalClassRenderPassDepthAttachmentDescriptor);
                if (attachment != nullptr)
                {
                    attachment->setTexture(depthTexture);
                    attachment->slice = (uint32_t)slice;
                    attachment->clearDepth = depth;
                    attachment->loadAction = ((clearFlags & kGfxClearDepth) != 0 || load == 1)
                                                 ? mtl::LoadActionClear
                                                 : (load == 2 ? mtl::LoadActionDontCare : mtl::LoadActionLoad);
                    attachment->storeAction = store == 1 ? mtl::StoreActionDontCare : mtl::StoreActionStore;
                    descriptor->setDepthAttachment(attachment);
                    attachment->release();
                }
            }
            // 4.
            mtl::Texture* stencilTexture = HasResolved(depthSurface) && depthSurface->resolvedStencil != nullptr
                                               ? depthSurface->resolvedStencil
                                               : depthSurface->resolveOrStencil;
            // In a depth surface, resolveOrStencil holds the stencil texture, not a resolve
            // target. A surface without stencil has null here and gets no stencil attachment.
            if (stencilTexture != nullptr)
            {
                mtl::RenderPassStencilAttachmentDescriptor* attachment =
                    NewMetalObject<mtl::RenderPassStencilAttachmentDescriptor>(
                        kMetalClassRenderPassStencilAttachmentDescriptor);
                if (attachment != nullptr)
                {
                    attachment->setTexture(stencilTexture);
                    attachment->slice = (uint32_t)slice;
                    attachment->clearStencil = (uint32_t)stencil;
                    // Stencil has its own clear flag but shares the depth target's load and store
                    // actions, so a load action of 1 clears both.
                    attachment->loadAction = ((clearFlags & kGfxClearStencil) != 0 || load == 1)
                                                 ? mtl::LoadActionClear
                                                 : (load == 2 ? mtl::LoadActionDontCare : mtl::LoadActionLoad);
                    attachment->storeAction = store == 1 ? mtl::StoreActionDontCare : mtl::StoreActionStore;
                    descriptor->setStencilAttachment(attachment);
                    attachment->release();
                }
            }
        }
    }

    // 5.
    BeginEncoder(descriptor);
    if (descriptor != nullptr)
        descriptor->release();
    // Must be set before the next two calls, which do nothing while no pass is open. They carry
    // over rectangles that were set between passes.
    m_PassOpen = true;
    ApplyViewport();
    ApplyScissor();
}

// Ends the encoder, generates mips where the surface asks for them and makes the back buffer the
// current target again. Code that closes a pass but wants to go on with the same targets calls
// EndEncoder directly.
void GfxDeviceMetal::EndRenderPass()
{
    if (!m_PassOpen)
        return;
    EndEncoder();
    SurfaceRecordMetal* color0 = m_Targets.colorCount > 0 ? AsSurfaceMetal(m_Targets.color[0]) : nullptr;
    // Mips come after EndEncoder for two reasons: a command buffer takes one open encoder at a
    // time, and the base level must be finished before it is scaled down.
    if (color0 != nullptr && color0->texture != nullptr && (color0->flags & kGfxSurfaceMipmapped) != 0 &&
        (color0->flags & kGfxSurfaceAutoGenerateMips) != 0 && m_CommandBuffer != nullptr)
    {
        // The blit encoder comes back autoreleased, so the pool lets it go at the end of this
        // block.
        mtl::AutoreleasePool pool;
        if (mtl::BlitCommandEncoder* blit = m_CommandBuffer->blitCommandEncoder())
        {
            blit->generateMipmapsForTexture(color0->texture);
            blit->endEncoding();
        }
    }
    m_Targets.color[0] = GetBackBufferColorRecord();
    m_Targets.depth = GetBackBufferDepthRecord();
    m_Targets.mipLevel = 0;
    // The record is read without a null test, so the back buffer's colour record has to exist
    // whenever an open pass is ended.
    const SurfaceRecordMetal* back = GetBackBufferColorRecord();
    m_Viewport = RectInt(0, 0, back->width, back->height);
    m_Scissor = m_Viewport;
    m_AppliedViewport = m_Viewport;
    m_AppliedScissor = m_Viewport;
    m_PassOpen = false;
}

void GfxDeviceMetal::ClearTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    // The colour is read as four consecutive floats, so ColorRGBAf must keep its members in the
    // order red, green, blue, alpha.
    const float* values = reinterpret_cast<const float*>(&color);
    // Before a pass starts, the clear can be its load action. Inside an open pass load actions
    // have already taken effect, so the clear is drawn.
    if (!m_PassOpen)
    {
        BeginRenderPass(clearFlags, values, stencil, depth);
        return;
    }
    DrawClearQuad(clearFlags, values);
}

// ---------------------------------------------------------------------------
// Viewport and scissor

void GfxDeviceMetal::ApplyViewport()
{
    // Without an encoder the rectangle just stays stored; BeginRenderPass applies it when the next
    // pass opens.
    if (!m_PassOpen || m_Encoder == nullptr)
        return;
    m_Encoder->setViewport(mtl::Viewport{(double)m_AppliedViewport.x, (double)m_AppliedViewport.y,
                                         (double)m_AppliedViewport.width, (double)m_AppliedViewport.height, 0.0, 1.0});
}

void GfxDeviceMetal::ApplyScissor()
{
    if (!m_PassOpen || m_Encoder == nullptr)
        return;
    // The fields are unsigned, so negative values are raised to 0 first; a plain cast would turn
    // -5 into 4294967291.
    m_Encoder->setScissorRect(mtl::ScissorRect{(uint32_t)std::max(m_AppliedScissor.x, 0),
                                               (uint32_t)std::max(m_AppliedScissor.y, 0),
                                               (uint32_t)std::max(m_AppliedScissor.width, 0),
                                               (uint32_t)std::max(m_AppliedScissor.height, 0)});
}

void GfxDeviceMetal::SetViewportRect(int x, int y, int width, int height)
{
    // Two versions are kept: m_Viewport as the caller gave it, which GetViewportRect returns, and
    // m_AppliedViewport as Metal receives it.
    m_Viewport = RectInt(x, y, width, height);
    const SurfaceRecordMetal* color0 = AsSurfaceMetal(m_Targets.color[0]);
    // On a flipped target 720 high, y 0 with height 180 is applied as y 540 with height 180.
    m_AppliedViewport = color0 != nullptr && color0->flip != 0 ? FlipWithin(m_Viewport, color0->height) : m_Viewport;
    ApplyViewport();
}

RectInt GfxDeviceMetal::GetViewportRect() { return m_Viewport; }

void GfxDeviceMetal::SetScissorBox(const RectInt& rect)
{
    // As with the viewport, the caller's rectangle is kept for GetScissorBox and the flipped one
    // goes to the encoder.
    m_Scissor = rect;
    const SurfaceRecordMetal* color0 = AsSurfaceMetal(m_Targets.color[0]);
    m_AppliedScissor = color0 != nullptr && color0->flip != 0 ? FlipWithin(rect, color0->height) : rect;
    ApplyScissor();
}

void GfxDeviceMetal::TurnOffScissor()
{
    const GfxRenderSurface* color0 = m_Targets.color[0];
    // Metal has no switch for the scissor test, so turning it off means a rectangle over the whole
    // surface. It needs no flip because it covers the full height.
    const RectInt full(0, 0, color0 != nullptr ? color0->width : 0, color0 != nullptr ? color0->height : 0);
    m_Scissor = full;
    m_AppliedScissor = full;
    ApplyScissor();
}

bool GfxDeviceMetal::IsScissorOn() { return false; }

RectInt GfxDeviceMetal::GetScissorBox() { return m_Scissor; }

// ---------------------------------------------------------------------------
// Surfaces

size_t GfxDeviceMetal::GetSurfaceRecordSize(bool isColor)
{
    // Depth records carry the resolved depth and stencil textures as well, so memory of the colour
    // size would be too small for them.
    return isColor ? sizeof(SurfaceRecordMetal) : sizeof(DepthSurfaceRecordMetal);
}

bool GfxDeviceMetal::BackendCreateColorSurface(GfxRenderSurface* surface, uint32_t createFlags)
{
    if (surface == nullptr)
        return true;
    SurfaceRecordMetal* record = AsSurfaceMetal(surface);
    // The create flags are read as a texture dimension; a value outside the range from 2D to 2D
    // array falls back to 2D.
    record->dimension = createFlags >= kTexDim2D && createFlags <= kTexDim2DArray ? (int32_t)createFlags : kTexDim2D;
    // Display-backed surfaces get no textures of their own here; only the dimension is recorded.
    if ((record->flags & kSurfaceDisplayBacked) != 0)
        return true;
    return CreateColorTextures(record);
}

// Returns true on all paths. A texture that could not be made shows only as a null pointer in the
// record, which BeginRenderPass tests before attaching it.
bool GfxDeviceMetal::CreateColorTextures(SurfaceRecordMetal* record)
{
    const uint32_t format = RenderTextureFormatToMetal(record->format, (record->flags & kGfxSurfaceSRGB) != 0);
    // A format without a Metal pixel format gets no textures (no pass
    // attachment, Invalid in pipelines).
    if (format == 0)
        return true;
    mtl::TextureDescriptor* descriptor = NewSurfaceDescriptor(record, format);
    if (descriptor == nullptr || m_Device == nullptr)
    {
        if (descriptor != nullptr)
            descriptor->release();
        return true;
    }
    // A texture already in the record is kept; only a new one is registered under the surface's
    // texture id.
    if (record->texture == nullptr)
    {
        record->texture = m_Device->newTextureWithDescriptor(descriptor);
        if (record->texture != nullptr && record->textureID != 0)
            AdoptNativeTexture(record->textureID, record->texture, false);
    }
    // The resolve texture is rebuilt on each call, so the old reference is dropped before the slot
    // is written.
    Release(record->resolveOrStencil);
    if (record->samples > 1)
    {
        // The same descriptor serves for the resolve target; only the sample count and the type
        // change, so size and pixel format match the multisampled texture, as a resolve requires.
        descriptor->sampleCount = 1;
        descriptor->textureType = mtl::TextureType2D;
        record->resolveOrStencil = m_Device->newTextureWithDescriptor(descriptor);
    }
    descriptor->release();
    return true;
}

bool GfxDeviceMetal::BackendCreateDepthSurface(GfxRenderSurface* surface, uint32_t createFlags)
{
    DepthSurfaceRecordMetal* record = AsDepthSurfaceMetal(surface);
    if (record == nullptr)
        return true;
    record->dimension = kTexDim2D;
    if ((record->flags & kSurfaceDisplayBacked) != 0)
    {
        // PrepareResolvedDepth and BeginRenderPass go by depthFormat, so it is filled in even
        // though no texture is made.
        record->depthFormat = record->format;
        return true;
    }
    const int depthFormat = record->format;
    mtl::TextureDescriptor* descriptor =
        NewSurfaceDescriptor(record, depthFormat != 0 ? (uint32_t)mtl::PixelFormatDepth32Float : 0u);
    if (descriptor == nullptr || m_Device == nullptr)
    {
        if (descriptor != nullptr)
            descriptor->release();
        return true;
    }
    if (record->texture == nullptr && depthFormat != 0)
        record->texture = m_Device->newTextureWithDescriptor(descriptor);
    // The three slots are emptied whatever the format, so a surface created again without stencil
    // does not keep its former stencil texture.
    Release(record->resolveOrStencil);
    Release(record->resolvedDepth);
    Release(record->resolvedStencil);
    // Format 2 is depth with stencil, held as two textures: Depth32Float in texture and Stencil8
    // in resolveOrStencil. Other non-zero formats get the depth texture alone.
    if (depthFormat == 2)
    {
        descriptor->pixelFormat = mtl::PixelFormatStencil8;
        record->resolveOrStencil = m_Device->newTextureWithDescriptor(descriptor);
    }
    descriptor->release();
    // Comes last because it takes labels from the textures made above and fills the slots just
    // emptied.
    PrepareResolvedDepth(record, depthFormat);
    return true;
}

// Makes the single-sample depth texture, and for format 2 the stencil one, for a surface marked as
// resolved. The format is noted even when nothing is created, so a later call can work from it.
void GfxDeviceMetal::PrepareResolvedDepth(DepthSurfaceRecordMetal* record, int depthFormat)
{
    record->depthFormat = depthFormat;
    if ((record->flags & kSurfaceDisplayBacked) != 0 || !HasResolved(record) || m_Device == nullptr)
        return;
    // The resolved flag is known to be set at this point, so NewSurfaceDescriptor asks for one
    // sample although the record itself is multisampled.
    mtl::TextureDescriptor* descriptor = NewSurfaceDescriptor(record, mtl::PixelFormatDepth32Float);
    if (descriptor == nullptr)
        return;
    Release(record->resolvedDepth);
    record->resolvedDepth = m_Device->newTextureWithDescriptor(descriptor);
    // LabelSurface may have run before this texture existed, so the name is taken over from the
    // multisampled texture.
    if (record->resolvedDepth != nullptr && record->texture != nullptr && !record->texture->label().empty())
        record->resolvedDepth->setLabel(record->texture->label());
    if (depthFormat == 2)
    {
        descriptor->pixelFormat = mtl::PixelFormatStencil8;
        Release(record->resolvedStencil);
        record->resolvedStencil = m_Device->newTextureWithDescriptor(descriptor);
        if (record->resolvedStencil != nullptr && record->resolveOrStencil != nullptr &&
            !record->resolveOrStencil->label().empty())
            record->resolvedStencil->setLabel(record->resolveOrStencil->label());
    }
    descriptor->release();
}

// Drops the record's texture references and removes the surface from the current targets. The
// memory of the record itself is not freed here.
void GfxDeviceMetal::BackendDestroySurface(GfxRenderSurface* surface)
{
    if (surface == nullptr)
        return;
    SurfaceRecordMetal* record = AsSurfaceMetal(surface);
    // The texture id is given up first, while the record still holds its reference to the texture.
    if (record->textureID != 0)
    {
        FreeTexture(record->textureID);
        ForgetNativeTexture(record->textureID);
    }
    Release(record->texture);
    Release(record->resolveOrStencil);
    // The two resolved textures exist only in depth records, so they are released only when the
    // surface is one.
    if (DepthSurfaceRecordMetal* depth = AsDepthSurfaceMetal(surface))
    {
        Release(depth->resolvedDepth);
        Release(depth->resolvedStencil);
    }
    // A surface that goes away is no longer a target.
    for (GfxRenderSurface*& color : m_Targets.color)
        if (color == surface)
            color = GetBackBufferColorRecord();
    if (m_Targets.depth == surface)
        m_Targets.depth = GetBackBufferDepthRecord();
}

// Makes the destination show the source's textures without copying pixels. Both records then refer
// to the same Metal textures, so drawing into one is visible through the other.
void GfxDeviceMetal::ShareSurface(GfxRenderSurface* destination, const GfxRenderSurface* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    SurfaceRecordMetal* to = AsSurfaceMetal(destination);
    const SurfaceRecordMetal* from = static_cast<const SurfaceRecordMetal*>(source);
    // Compared before the copy below, which overwrites the destination's size and would make the
    // two look equal.
    const bool sameSize = to->width == from->width && to->height == from->height && to->depth == from->depth;
    // These two bytes say what kind of record the destination is, so they are saved here and put
    // back after the copy. With the source's values the ownership and depth tests below would take
    // the wrong branch.
    const uint8_t backBuffer = to->backBuffer;
    const uint8_t colorSurface = to->colorSurface;
    // Fields of the common record, the dimension and the flip byte.
    std::memcpy(static_cast<GfxRenderSurface*>(to), static_cast<const GfxRenderSurface*>(from), sizeof(GfxRenderSurface));
    to->backBuffer = backBuffer;
    to->colorSurface = colorSurface;
    to->dimension = from->dimension;
    to->flip = from->flip;
    // The runtime flags, and with them the resolved state, are assigned only when the size
    // changes.
    if (!sameSize)
        to->runtimeFlags = from->runtimeFlags;
    // The back-buffer records alias the shell's textures without holding
    // them; every other record holds its own reference.
    if (backBuffer != 0)
    {
        to->texture = from->texture;
        to->resolveOrStencil = from->resolveOrStencil;
    }
    else
    {
        // Assign retains the source's texture and releases the old one, so either record can be
        // destroyed without taking the texture from the other.
        Assign(to->texture, from->texture);
        Assign(to->resolveOrStencil, from->resolveOrStencil);
    }
    DepthSurfaceRecordMetal* toDepth = AsDepthSurfaceMetal(to);
    const DepthSurfaceRecordMetal* fromDepth =
        from->colorSurface == 0 ? static_cast<const DepthSurfaceRecordMetal*>(from) : nullptr;
    // The resolved textures are taken over only between two depth records, and only along with a
    // change of size.
    if (toDepth != nullptr && fromDepth != nullptr && !sameSize)
    {
        toDepth->depthFormat = fromDepth->depthFormat;
        if (backBuffer != 0)
        {
            toDepth->resolvedDepth = fromDepth->resolvedDepth;
            toDepth->resolvedStencil = fromDepth->resolvedStencil;
        }
        else
        {
            Assign(toDepth->resolvedDepth, fromDepth->resolvedDepth);
            Assign(toDepth->resolvedStencil, fromDepth->resolvedStencil);
        }
    }
}

// Records no GPU work: the pass's store action has already resolved into the source's
// single-sample texture, and the destination simply takes a reference to it. The source must be a
// colour surface, since in a depth surface the same slot holds the stencil texture.
void GfxDeviceMetal::ResolveMultisampledColor(GfxRenderSurface* source, GfxRenderSurface* destination)
{
    if (source == nullptr || destination == nullptr)
        return;
    SurfaceRecordMetal* from = AsSurfaceMetal(source);
    SurfaceRecordMetal* to = AsSurfaceMetal(destination);
    // A source without a resolve texture leaves the destination unchanged.
    if (from->resolveOrStencil == nullptr)
        return;
    Assign(to->texture, from->resolveOrStencil);
    // The id still stands for the former texture, so it is registered again with the new one.
    if (to->textureID != 0)
        AdoptNativeTexture(to->textureID, to->texture, false);
}

void GfxDeviceMetal::CopyDepthSurfaceToTexture(GfxRenderSurface* source, GfxRenderSurface* destination)
{
    // The source argument is not read: the current depth surface is copied.
    SurfaceRecordMetal* depth = AsSurfaceMetal(m_Targets.depth);
    SurfaceRecordMetal* to = destination != nullptr ? AsSurfaceMetal(destination) : nullptr;
    // Only the encoder is ended, because a blit needs one of its own. EndRenderPass would put the
    // back buffer into m_Targets, while here the next pass is to reopen on the same targets.
    if (m_PassOpen)
    {
        EndEncoder();
        m_PassOpen = false;
    }
    EnsureCommandBuffer();
    if (depth == nullptr || to == nullptr || depth->texture == nullptr || to->texture == nullptr ||
        m_CommandBuffer == nullptr)
        return;
    mtl::AutoreleasePool pool;
    if (mtl::BlitCommandEncoder* blit = m_CommandBuffer->blitCommandEncoder())
    {
        // The copy does not scale: from 1024x768 to 512x512 it takes the 512x512 corner at the
        // origin. Level 0 and slice 0 are used on both sides.
        const uint32_t width = std::min(depth->texture->width(), to->texture->width());
        const uint32_t height = std::min(depth->texture->height(), to->texture->height());
        blit->copyFromTexture(depth->texture, 0, 0, mtl::Origin{}, mtl::Size{width, height, 1}, to->texture, 0, 0,
                              mtl::Origin{});
        blit->endEncoding();
    }
}

void GfxDeviceMetal::DropSurfaceContents(GfxRenderSurface* surface)
{
    // Only leaves a note in the record. In the load actions that BeginRenderPass reads, 2 is the
    // value for don't care.
    if (surface != nullptr)
        surface->pendingLoadAction = 2;
}

void GfxDeviceMetal::ConfigureSurface(GfxRenderSurface* surface, uint32_t value, uint32_t mask)
{
    if (surface == nullptr)
        return;
    SurfaceRecordMetal* record = AsSurfaceMetal(surface);
    // The mask names the bits to keep, not those to change: flags 6 with mask 4 and value 1 give
    // 5. The resolved flag can be set this way.
    record->runtimeFlags = (record->runtimeFlags & mask) | value;
}

void GfxDeviceMetal::LabelSurface(GfxRenderSurface* surface, const char* name)
{
    // Display-backed surfaces are passed over, so their textures keep the names they have.
    if (surface == nullptr || name == nullptr || (surface->flags & kSurfaceDisplayBacked) != 0)
        return;
    SurfaceRecordMetal* record = AsSurfaceMetal(surface);
    // Textures that do not exist yet are skipped; PrepareResolvedDepth copies the label when it
    // creates its textures later.
    for (mtl::Texture* texture : {record->texture, record->resolveOrStencil})
        if (texture != nullptr)
            texture->setLabel(name);
    if (DepthSurfaceRecordMetal* depth = AsDepthSurfaceMetal(surface))
        for (mtl::Texture* texture : {depth->resolvedDepth, depth->resolvedStencil})
            if (texture != nullptr)
                texture->setLabel(name);
}

// ---------------------------------------------------------------------------
// Read-back and copies

int GfxDeviceMetal::ReadPixelsMetal(SurfaceRecordMetal* surface, int x, int y, int width, int height,
                                    std::vector<uint8_t>& out, int& rowBytes)
{
    // 1. The next pass keeps what was drawn.
    for (GfxRenderSurface* record : {m_Targets.color[0], m_Targets.depth})
        if (record != nullptr)
            record->pendingLoadAction = 0;
    // A load action of 0 makes the reopened pass load the old contents; a clear or don't care left
    // from the first opening would wipe them.
    m_Targets.colorLoadActions[0] = 0;
    m_Targets.depthLoadAction = 0;
    // 2.
    if (m_PassOpen)
    {
        // An encoder must be ended before its command buffer is committed. The targets stay in
        // place, so drawing can go on with them afterwards.
        EndEncoder();
        m_PassOpen = false;
    }
    m_Ring.EndFrame();
    // getBytes reads the texture's memory directly and does not wait for the GPU, so pending
    // drawing has to be submitted first. The callers below ask for a new command buffer once they
    // have the pixels.
    CommitCommandBuffer(true);
    // An empty vector tells the caller that nothing was read, so it is cleared before the first
    // return.
    out.clear();
    rowBytes = 0;
    if (surface == nullptr)
        return kTexFormatBGRA32;
    // 4.
    mtl::Texture* source = surface->colorSurface != 0 && surface->resolveOrStencil != nullptr ? surface->resolveOrStencil
                                                                                              : surface->texture;
    int format = kTexFormatBGRA32;
    if (source != nullptr)
    {
        // The result tells the caller how to interpret the bytes. A pixel format without a case is
        // reported as BGRA32, and the bytes per pixel below follow from that choice, so a format
        // of another size needs its own case.
        switch (source->pixelFormat())
        {
            case 70:
            case 71: format = kTexFormatRGBA32; break;
            case 115: format = kTexFormatRGBAHalf; break;
            case 125: format = kTexFormatRGBAFloat; break;
            default: break;
        }
    }
    if (source == nullptr)
        return format;
    // 3. Metal's rows run from the top.
    if (surface->flip == 0)
        y = surface->height - y - height;
    // The rectangle is clipped to the source.
    const int sourceWidth = (int)source->width(), sourceHeight = (int)source->height();
    // From here y counts from the top: with flip 0, 100 rows from y 0 of a 720-high surface start
    // at row 620. The end values x1 and y1 lie one past the last pixel.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + width, sourceWidth), y1 = std::min(y + height, sourceHeight);
    // No overlap with the source, or a width or height of 0 or less, leaves the vector empty.
    if (x1 <= x0 || y1 <= y0)
        return format;
    const int bytesPerPixel = GetTextureFormatBytesPerPixel((TextureFormat)format);
    // The buffer has the size that was asked for, not the clipped one, and starts zeroed. Pixels
    // outside the source stay 0 and the rest keep their places.
    rowBytes = width * bytesPerPixel;
    out.assign((size_t)rowBytes * height, 0);
    // 5.
    const size_t offset = (size_t)(y0 - y) * rowBytes + (size_t)(x0 - x) * bytesPerPixel;
    // With x -2, width 10 and 4 bytes per pixel, a row is 40 bytes; 8 pixels are read and start at
    // byte 8 of each row.
    source->getBytes(out.data() + offset, (size_t)rowBytes, 0,
                     mtl::MakeRegion((uint32_t)x0, (uint32_t)y0, (uint32_t)(x1 - x0), (uint32_t)(y1 - y0)), 0, 0);
    return format;
}

bool GfxDeviceMetal::ReadPixelsToImage(int x, int y, int width, int height, ImageRef& image)
{
    // The request is cut to the image's size first, so the clip below cannot reach beyond the
    // image.
    width = std::min(width, image.GetWidth());
    height = std::min(height, image.GetHeight());
    std::vector<uint8_t> pixels;
    int rowBytes = 0;
    // The source is the back buffer, whatever target is bound at the moment.
    const int format = ReadPixelsMetal(GetBackBufferColorRecord(), x, y, width, height, pixels, rowBytes);
    if (!pixels.empty() && image.GetImageData() != nullptr)
    {
        ImageRef read(width, height, rowBytes, (TextureFormat)format, pixels.data());
        // The rows arrive top first, so they are turned over before they go into the image.
        read.FlipImageY();
        image.ClipImage(0, 0, width, height).ConvertInto(read, kImageBlitCopy);
    }
    // The read committed the command buffer, so a new one is needed even when no pixels came back.
    EnsureCommandBuffer();
    return true;
}

bool GfxDeviceMetal::ReadPixelsToBuffer(void* destination, int x, int y, int width, int height, int destinationX,
                                        int destinationY)
{
    if (destination == nullptr)
        return false;
    // The untyped pointer must refer to an ImageRef; raw pixel memory would be misread here.
    ImageRef& image = *static_cast<ImageRef*>(destination);
    std::vector<uint8_t> pixels;
    int rowBytes = 0;
    const int format =
        ReadPixelsMetal(AsSurfaceMetal(m_Targets.color[0]), x, y, width, height, pixels, rowBytes);
    // A destination position outside the image drops the pixels, but the pass has been closed and
    // the commands committed by then.
    if (!pixels.empty() && image.GetImageData() != nullptr && destinationX >= 0 && destinationY >= 0 &&
        destinationX < image.GetWidth() && destinationY < image.GetHeight())
    {
        ImageRef read(width, height, rowBytes, (TextureFormat)format, pixels.data());
        read.FlipImageY();
        // Keeps the clip inside the image: at destination 200 in an image 256 wide, a width of 100
        // is cut to 56.
        const int w = std::min(width, image.GetWidth() - destinationX);
        const int h = std::min(height, image.GetHeight() - destinationY);
        image.ClipImage(destinationX, destinationY, w, h).ConvertInto(read, kImageBlitCopy);
    }
    EnsureCommandBuffer();
    m_PassOpen = false;
    // The next pass gets a new encoder without bindings, so remembered state would suppress calls
    // that are needed.
    ForgetCachedState();
    return true;
}

void GfxDeviceMetal::CopyScreenToRenderTexture(GfxRenderSurface* source, GfxRenderSurface* destination, int x, int y,
                                               int width, int height)
{
    // The picture comes from the first bound colour target; the source argument is not read.
    SurfaceRecordMetal* color0 = AsSurfaceMetal(m_Targets.color[0]);
    SurfaceRecordMetal* to = destination != nullptr ? AsSurfaceMetal(destination) : nullptr;
    if (color0 == nullptr || to == nullptr || to->texture == nullptr)
        return;
    // For a multisampled target the resolve texture holds the finished single-sample picture, so
    // it is preferred.
    mtl::Texture* from = color0->resolveOrStencil != nullptr ? color0->resolveOrStencil : color0->texture;
    if (from == nullptr)
        return;
    for (GfxRenderSurface* record : {m_Targets.color[0], m_Targets.depth})
        if (record != nullptr)
            record->pendingLoadAction = 0;
    // The copy interrupts the pass, so the reopened pass has to load what has been drawn so far.
    m_Targets.colorLoadActions[0] = 0;
    m_Targets.depthLoadAction = 0;
    // Clipped to the source and the destination.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // Measured from the clipped start, so a negative start shortens the copy: x -10 with width 100
    // gives 90.
    const int w = std::min({x + width, (int)from->width()}) - x0;
    const int h = std::min({y + height, (int)from->height()}) - y0;
    // The destination is filled from its origin, so its own size is the remaining limit.
    const int cw = std::min(w, (int)to->texture->width()), ch = std::min(h, (int)to->texture->height());
    if (cw > 0 && ch > 0)
    {
        // A blit copies bits without converting them, so it serves only equal pixel formats.
        // Others take the slower way through the CPU.
        if (from->pixelFormat() == to->texture->pixelFormat())
        {
            if (m_PassOpen)
            {
                EndEncoder();
                m_PassOpen = false;
            }
            EnsureCommandBuffer();
            mtl::AutoreleasePool pool;
            if (m_CommandBuffer != nullptr)
                if (mtl::BlitCommandEncoder* blit = m_CommandBuffer->blitCommandEncoder())
                {
                    blit->copyFromTexture(from, 0, 0, mtl::Origin{(uint32_t)x0, (uint32_t)y0, 0},
                                          mtl::Size{(uint32_t)cw, (uint32_t)ch, 1}, to->texture, 0, 0, mtl::Origin{});
                    blit->endEncoding();
                }
        }
        else
        {
            // Read back, convert into the destination's format and upload.
            int destinationFormat = -1;
            // Only formats listed here can be written from the CPU; -1 marks the others, which are
            // logged and not copied.
            switch (to->texture->pixelFormat())
            {
                case 70:
                case 71: destinationFormat = kTexFormatRGBA32; break;
                case 80:
                case 81: destinationFormat = kTexFormatBGRA32; break;
                case 115: destinationFormat = kTexFormatRGBAHalf; break;
                case 125: destinationFormat = kTexFormatRGBAFloat; break;
                default: break;
            }
            if (destinationFormat < 0)
            {
                LogFormat(kLogModeError, 0,
                          "CopyScreenToRenderTexture: the render texture's pixel format %u cannot take a converted "
                          "copy of the screen",
                          (unsigned)to->texture->pixelFormat());
            }
            else
            {
                std::vector<uint8_t> pixels;
                int rowBytes = 0;
                // The rectangle is already clipped to both textures. The call also ends the open
                // encoder and commits the earlier commands.
                const int format = ReadPixelsMetal(color0, x0, y0, cw, ch, pixels, rowBytes);
                if (!pixels.empty())
                {
                    ImageRef read(cw, ch, rowBytes, (TextureFormat)format, pixels.data());
                    // A separate buffer is needed because pixel sizes can differ: RGBA32 takes 4
                    // bytes, RGBAHalf 8.
                    ImageBuffer converted(cw, ch, (TextureFormat)destinationFormat);
                    converted.ConvertInto(read, kImageBlitCopy);
                    // The upload writes directly into level 0 and slice 0 and needs no encoder.
                    // The row size comes from the converted image, which may have other row bytes
                    // than the one read.
                    to->texture->replaceRegion(mtl::MakeRegion(0, 0, (uint32_t)cw, (uint32_t)ch), 0, 0,
                                               converted.GetImageData(), (size_t)converted.GetRowBytes(),
                                               (size_t)converted.GetRowBytes() * ch);
                }
                // ReadPixelsMetal used up the command buffer, so later drawing needs a new one.
                EnsureCommandBuffer();
            }
        }
    }
    m_PassOpen = false;
    ForgetCachedState();
}
