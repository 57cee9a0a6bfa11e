/*
 * Creates, shares, releases, resolves, copies and reads back the render surfaces of the OpenGL ES
 * device. Creation gives a surface storage in a GL texture, or in a renderbuffer when it has no
 * texture name; sharers count on one slot, and the last release frees the GL objects. The colour
 * copy and the read-back take colour 0 of the current set, put the draw framebuffer on the read
 * binding and go through a single-sample temporary when a resolve is needed. FinishCopyGLES must
 * follow MakeResolvedCopyGLES, because it destroys that temporary.
 */
#include "Runtime/GfxDevice/opengles/RenderSurfaceOpsGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/MipChain.h"

#include <algorithm>

namespace
{
const int kNoSamplerGLES = 4;
const int kCompareModeUnchanged = 2;

// Depth formats are classified with 0 colours and 0 alpha, which differs from an unlisted external
// format, where classified is false and the counts say nothing.
struct ChannelClassGLES
{
    bool classified;
    int colors;
    int alpha;
};

// Colour channels and alpha of a format row, from its external format.
ChannelClassGLES ClassifyFormatChannels(const GLInterfaceGLES& gl, FormatIndexGLES row)
{
    switch (gl.GetTranslation().GetFormatDesc(row).externalFormat)
    {
        case GL_DEPTH_COMPONENT:
        case GL_DEPTH_STENCIL: return {true, 0, 0};
        case GL_RGB:
        case GL_RGB_INTEGER: return {true, 3, 0};
        case GL_RGBA:
        case GL_RGBA_INTEGER: return {true, 3, 1};
        case GL_RG:
        case GL_RG_INTEGER: return {true, 2, 0};
        case GL_RED:
        case GL_RED_INTEGER: return {true, 1, 0};
        case GL_ALPHA: return {true, 0, 1};
        default: return {false, 0, 0};
    }
}

uint32_t RowFlags(const GLInterfaceGLES& gl, FormatIndexGLES row) { return gl.GetTranslation().GetFormatDesc(row).flags; }
bool IsIntegerRow(const GLInterfaceGLES& gl, FormatIndexGLES row) { return (RowFlags(gl, row) & kGLFormatInteger) != 0; }
bool IsFloatRow(const GLInterfaceGLES& gl, FormatIndexGLES row)
{
    return (RowFlags(gl, row) & (kGLFormatFloat32 | kGLFormatHalfFloat)) != 0;
}

// With multisampled render-to-texture the driver resolves implicitly into the texture, so an
// explicit resolve step exists just for plain multisample targets.
bool HasMultisampleResolves(const GfxDeviceCaps& caps)
{
    return caps.hasMultisampleRenderTargets && !caps.hasMultisampledRenderToTexture;
}

// Depth takes part in the mip count of 3D surfaces alone. For a 2D array it is the number of
// layers, which do not shrink from level to level.
int FullMipCount(const GfxRenderSurfaceGLES& surface)
{
    return CalculateMipMapCount(surface.width, surface.height, surface.dimension == kGLTexDim3D ? surface.depth : 1);
}

// Copies and read-back use colour attachment 0 as their source; null means that the current set
// has no colour attachment there.
GfxRenderSurfaceGLES* SourceOfCurrentSet(RenderTargetManagerGLES& manager)
{
    const AttachmentSetGLES& set = manager.GetCurrentSet();
    return set.colorCount > 0 ? set.color[0] : nullptr;
}

// Clips a copy of (x, y, width, height) from a source of the given size to
// (destinationX, destinationY) of a destination of the given size, moving
// both origins together. A size of 0 or less means "not known": no clip on
// that side. False when nothing is left.
bool ClipCopyRect(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight, int& x, int& y,
                  int& width, int& height, int& destinationX, int& destinationY)
{
    // Works on one axis. With from = -2, to = 5 and length = 10, the first step gives from = 0, to
    // = 7 and length = 8; a source size of 6 then cuts the length to 6.
    auto clipAxis = [](int sourceSize, int destinationSize, int& from, int& to, int& length) {
        if (from < 0)
        {
            to -= from;
            length += from;
            from = 0;
        }
        // Raising the source origin here cannot make it negative again, so both origins are at
        // least 0 once this step is done.
        if (to < 0)
        {
            from -= to;
            length += to;
            to = 0;
        }
        // The upper limits come last because they depend on the final origins. The length may drop
        // to 0 or below, which the return value of ClipCopyRect reports.
        if (sourceSize > 0)
            length = std::min(length, sourceSize - from);
        if (destinationSize > 0)
            length = std::min(length, destinationSize - to);
    };
    clipAxis(sourceWidth, destinationWidth, x, destinationX, width);
    clipAxis(sourceHeight, destinationHeight, y, destinationY, height);
    return width > 0 && height > 0;
}
}  // namespace

FormatIndexGLES SurfaceFormatRowGLES(const GLInterfaceGLES& gl, const GfxRenderSurfaceGLES& surface)
{
    // A back buffer's own formatRow is not consulted: its row follows from the device's back
    // buffer format and the surface's sRGB flag.
    if (surface.backBuffer == 0)
        return surface.formatRow;
    return gl.GetTranslation().GetRenderTextureFormatRow(gl.GetCaps().gles.backBufferFormat,
                                                         (surface.flags & kSurfaceSRGBGLES) != 0);
}

// --- Creation, sharing, release ---

TextureRecordGLES* GetOrCreateSurfaceTextureRecordGLES(GfxDeviceGLES& device, GfxRenderSurfaceGLES& surface)
{
    // A surface without an ID or with a renderbuffer gets a lookup and no new record, so no GL
    // texture name is generated for renderbuffer storage.
    if (surface.textureID == 0 || surface.renderbuffer != 0)
        return FindTextureRecordGLES(surface.textureID);
    TextureRecordGLES* record = FindTextureRecordGLES(surface.textureID);
    if (record == nullptr)
    {
        TextureIdMap* map = GetTextureIdMap();
        if (map == nullptr)
            return nullptr;
        record = QUARN_NEW(TextureRecordGLES, kMemGfxDevice)();
        map->ReserveForInsert(1);
        if (!map->Insert(surface.textureID, record).second)
        {
            QUARN_DELETE(record, kMemGfxDevice);
            return nullptr;
        }
    }
    // A name is generated just for a record that has none. A record registered over an existing GL
    // texture keeps both its name and its dimension.
    if (record->texture == 0)
    {
        record->texture = device.GetInterface().GenTexture();
        record->dimension = surface.dimension;
    }
    return record;
}

void PrepareSurfaceGLES(GfxDeviceGLES& device, GfxRenderSurfaceGLES& surface)
{
    // A slot carried over from another surface is kept, so the surface goes on counting with its
    // sharers.
    if (surface.shareSlot == 0)
        surface.shareSlot = device.NewSurfaceShareSlot();
    const int maximum = std::max(1, static_cast<int>(device.GetInterface().GetCaps().gles.maxSamples));
    // The count is clamped to 1 up to the device's maximum: 8 samples on a device with 4 become 4,
    // and 0 becomes 1. The maximum itself is raised to 1 if the caps report 0.
    surface.samples = std::max(1, std::min(static_cast<int>(surface.samples), maximum));
    if (TextureRecordGLES* record = GetOrCreateSurfaceTextureRecordGLES(device, surface))
        record->formatRow = surface.formatRow;
}

bool CreateColorSurfaceGLES(GfxDeviceGLES& device, GfxRenderSurfaceGLES& surface, FormatIndexGLES row)
{
    // The row is tested before anything is changed, so a false result leaves the surface as it
    // was.
    if (row < 0 || row >= kGLFormatCount)
        return false;
    if (surface.dimension < kGLTexDim2D || surface.dimension > kGLTexDim2DArray)
        surface.dimension = kGLTexDim2D;
    surface.formatRow = row;
    // This has to come before the storage: it provides the record and GL name by which
    // CreateSurfaceStorageGLES chooses between a texture and a renderbuffer.
    PrepareSurfaceGLES(device, surface);
    // A placeholder still gets its share slot and texture record, but no storage.
    if (!IsPlaceholderSurfaceGLES(&surface))
        CreateSurfaceStorageGLES(device, surface, 0);
    return true;
}

bool CreateDepthSurfaceGLES(GfxDeviceGLES& device, GfxRenderSurfaceGLES& surface, FormatIndexGLES row)
{
    // Depth surfaces take the same path as colour ones, as the format row alone decides the
    // storage. What follows merely adds comparison sampling.
    if (!CreateColorSurfaceGLES(device, surface, row))
        return false;
    const TextureRecordGLES* record = FindTextureRecordGLES(surface.textureID);
    const GfxDeviceCaps& caps = device.GetInterface().GetCaps();
    if (record != nullptr && record->texture != 0 && (surface.flags & kSurfaceShadowCompareGLES) != 0 &&
        (surface.samples < 2 || caps.gles.hasMultisampleTextures))
    {
        GLInterfaceGLES& gl = device.GetInterface();
        // glTexParameteri acts on the bound texture, so the texture is bound by name first.
        device.BindTextureNameAtUnit(0, record->texture, surface.dimension, kNoSamplerGLES);
        const GLenum target = gl.GetTranslation().GetTextureTarget(surface.dimension);
        // With these two parameters a shadow sampler returns the result of reference <= stored
        // depth instead of the depth itself.
        gl.gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl.gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return true;
}

void CreateSurfaceStorageGLES(GfxDeviceGLES& device, GfxRenderSurfaceGLES& surface, int sRGBDecode)
{
    GLInterfaceGLES& gl = device.GetInterface();
    const GfxDeviceCaps& caps = gl.GetCaps();
    // 1.
    device.BindTextureAtUnit(0, surface.textureID, surface.dimension);
    // 2.
    TextureRecordGLES* record = FindTextureRecordGLES(surface.textureID);
    // A GL name on the record means texture storage, and this branch returns, so such a surface
    // gets no renderbuffer from this function.
    if (record != nullptr && record->texture != 0)
    {
        record->imageFormat = gl.GetTranslation().GetFormatDesc(surface.formatRow).internalFormat;
        const int mipCount = (surface.flags & kSurfaceMipmapsGLES) != 0 ? FullMipCount(surface) : 1;
        // A surface depth of 0 is taken as one layer.
        const int depth = std::max(1, static_cast<int>(surface.depth));
        gl.CreateTexture(record->texture, surface.dimension, surface.formatRow, mipCount, surface.width,
                         surface.height, depth);
        record->dimension = surface.dimension;
        record->width = surface.width;
        record->height = surface.height;
        // The record counts a cube map's six faces as its depth, whereas CreateTexture above was
        // given the surface's own depth.
        record->depth = surface.dimension == kGLTexDimCube ? 6 : depth;
        record->mipCount = mipCount;
        // ApplyTextureSampling receives a dimension and no texture name, so the texture is bound
        // at unit 0 just before it. Other dimensions skip this step, and sRGBDecode has no effect
        // on them.
        if (surface.dimension == kGLTexDim2D)
        {
            device.BindTextureNameAtUnit(0, record->texture, kGLTexDim2D, kNoSamplerGLES);
            gl.ApplyTextureSampling(kGLTexDim2D, 1, 1, 1, false, kCompareModeUnchanged, 0.0f, sRGBDecode);
        }
        return;
    }
    // 3.
    if (surface.renderbuffer == 0)
        surface.renderbuffer = gl.CreateRenderbuffer(surface.samples, surface.formatRow, surface.width, surface.height);
    const uint32_t flags = RowFlags(gl, surface.formatRow);
    // A second renderbuffer is needed when the format row holds both depth and stencil but the
    // device cannot pack them into one. An existing name is kept, so calling this again does not
    // replace it.
    if (surface.stencilRenderbuffer == 0 && caps.hasRenderTargetStencil && !caps.gles.hasPackedDepthStencil &&
        (flags & kGLFormatDepth) != 0 && (flags & kGLFormatStencil) != 0)
    {
        const FormatIndexGLES stencilRow = 32;  // GL_STENCIL_INDEX8
        surface.stencilRenderbuffer = gl.CreateRenderbuffer(surface.samples, stencilRow, surface.width, surface.height);
    }
}

// Lets a surface with a texture ID of its own use the GL texture of the source ID. Each ID has a
// separate record with the same GL name, and the shared counter decides when the GL objects are
// freed.
void ShareSurfaceTextureGLES(GfxDeviceGLES& device, GfxRenderSurfaceGLES& surface, GfxTextureId source)
{
    // 1. A surface that never had a counter (a display wrapper) starts one
    // for its sharers: the original answers to no counter and never
    // releases through here.
    if (surface.shareSlot == 0)
        surface.shareSlot = device.NewSurfaceShareSlot();
    // The share is counted before the early returns below, so surfaces without a texture or with
    // the same ID as the source are counted too.
    device.AddSurfaceShare(surface.shareSlot);
    // 2.-3.
    if (source == 0 || surface.textureID == 0 || source == surface.textureID)
        return;
    const TextureRecordGLES* original = FindTextureRecordGLES(source);
    TextureIdMap* map = GetTextureIdMap();
    if (original == nullptr || map == nullptr)
        return;
    // The copy takes over the GL name, sizes and format as they are now; later changes to one
    // record do not reach the other.
    TextureRecordGLES* copy = QUARN_NEW(TextureRecordGLES, kMemGfxDevice)(*original);
    const size_t position = map->Find(surface.textureID);
    if (position != map->End())
    {
        // The ID's previous record goes (it is replaced, not leaked).
        TextureRecordGLES* previous = static_cast<TextureRecordGLES*>(map->Lookup(surface.textureID));
        // The entry is switched to the copy before the old record is freed, so the map does not
        // point at freed memory in between. The old record cannot be the original, as equal IDs
        // returned earlier.
        map->SetValue(position, copy);
        if (previous != nullptr && previous != copy)
            QUARN_DELETE(previous, kMemGfxDevice);
        return;
    }
    map->ReserveForInsert(1);
    // If the map refuses the entry, the copy has no owner and is freed; the share counted above
    // stays.
    if (!map->Insert(surface.textureID, copy).second)
        QUARN_DELETE(copy, kMemGfxDevice);
}

// Gives up this surface's share. With two holders, the first release leaves 1 and drops just its
// own ID's record; the second leaves 0 and frees the texture and the renderbuffers.
void ReleaseSurfaceGLES(GfxDeviceGLES& device, GfxRenderSurfaceGLES& surface)
{
    GLInterfaceGLES& gl = device.GetInterface();
    const int left = device.ReleaseSurfaceShare(surface.shareSlot);
    // The record stops naming the counter here, whether or not other holders remain.
    surface.shareSlot = 0;
    if (left < 1)
    {
        if (surface.textureID != 0)
            device.FreeTexture(surface.textureID);
        if (surface.renderbuffer != 0)
        {
            GLuint name = surface.renderbuffer;
            gl.DeleteRenderbuffer(name);
            surface.renderbuffer = 0;
        }
        if (surface.stencilRenderbuffer != 0)
        {
            GLuint name = surface.stencilRenderbuffer;
            gl.DeleteRenderbuffer(name);
            surface.stencilRenderbuffer = 0;
        }
        return;
    }
    // Still shared: only the alias goes.
    if (surface.textureID != 0)
        UnregisterTextureGLES(surface.textureID);
}

// --- Resolves ---

bool NeedsResolveGLES(GfxDeviceGLES& device, const GfxRenderSurfaceGLES* source,
                      const GfxRenderSurfaceGLES* destination)
{
    GLInterfaceGLES& gl = device.GetInterface();
    const GfxDeviceCaps& caps = gl.GetCaps();
    // This test comes first, so without an explicit resolve step the answer is false even when the
    // formats differ.
    if (source == nullptr || !HasMultisampleResolves(caps))
        return false;
    // A change between float and non-float formats also asks for the resolve path, even from a
    // single-sample source. Passing the source as its own destination, as ReadPixelsGLES does,
    // switches this test off.
    if (destination != nullptr && caps.gles.hasBlitFramebuffer &&
        IsFloatRow(gl, SurfaceFormatRowGLES(gl, *source)) != IsFloatRow(gl, SurfaceFormatRowGLES(gl, *destination)))
        return true;
    if (source->backBuffer != 0)
    {
        GLint samples = 0;
        // GL_SAMPLES describes the bound draw framebuffer, so for a back buffer the answer holds
        // while that buffer is bound.
        gl.gl.glGetIntegerv(GL_SAMPLES, &samples);
        return samples > 0;
    }
    return source->samples > 1;
}

void ResolveColorGLES(GfxDeviceGLES& device, RenderTargetManagerGLES& manager, GfxRenderSurfaceGLES& destination,
                      GfxRenderSurfaceGLES& source)
{
    // The early return for devices without resolves precedes the first ApplyDiscardStoreActions
    // call, so the calls with true and false stay paired.
    GLInterfaceGLES& gl = device.GetInterface();
    const GfxDeviceCaps& caps = gl.GetCaps();
    // 1.
    if (!HasMultisampleResolves(caps))
        return;
    // 2.
    manager.ApplyDiscardStoreActions(true);
    // 3. The source's attachment in the current set; a source that is not
    // bound is read from its own framebuffer.
    const AttachmentSetGLES& set = manager.GetCurrentSet();
    int index = -1;
    // The loop stops at the first match, since index is then no longer negative.
    for (int i = 0; i < set.colorCount && i < kMaxColorRenderTargets && index < 0; ++i)
    {
        const GfxRenderSurfaceGLES* entry = set.color[i];
        if (entry == nullptr)
            continue;
        // Records can be copies of one surface, so comparing pointers is not enough. Renderbuffer
        // names are compared first, then texture IDs; an entry with neither matches a source
        // without a renderbuffer.
        if (entry == &source || (entry->renderbuffer != 0 ? entry->renderbuffer == source.renderbuffer
                                                           : (entry->textureID != 0 ? entry->textureID == source.textureID
                                                                                    : source.renderbuffer == 0)))
            index = i;
    }
    // Binding 0 is the draw framebuffer, to which the current set is attached. An unbound source
    // gets a framebuffer of its own, where it is attachment 0, hence the reset of index below.
    const GLuint read = index >= 0 ? gl.GetBoundFramebuffer(0) : manager.GetFramebufferForColor(&source);
    if (index < 0)
        index = 0;
    const GLuint draw = manager.GetFramebufferForColor(&destination);
    // 4.
    if (caps.gles.contextLevel == 1 && source.samples > 1)
    {
        // The APPLE resolve takes no framebuffer arguments: it reads the read binding and writes
        // the draw binding. Both are set for the call and restored afterwards.
        const GLuint rememberedRead = gl.GetBoundFramebuffer(1);
        const GLuint rememberedDraw = gl.GetBoundFramebuffer(0);
        gl.BindFramebuffer(1, read);
        gl.BindFramebuffer(0, draw);
        if (gl.gl.glResolveMultisampleFramebufferAPPLE != nullptr)
            gl.gl.glResolveMultisampleFramebufferAPPLE();
        gl.BindFramebuffer(1, rememberedRead);
        gl.BindFramebuffer(0, rememberedDraw);
    }
    // 5. Read buffer entries: 3 + i is colour attachment i.
    else if (caps.gles.hasBlitFramebuffer)
    {
        // Framebuffer 0 has no colour attachments, so it uses entry 1. Otherwise attachment 2, for
        // example, is entry 5.
        manager.Resolve(read, read == 0 ? 1 : 3 + index, draw, destination.width, destination.height, 0);
    }
    // 6.
    manager.ApplyDiscardStoreActions(false);
}

// Null means that no resolve is needed or no record could be had, and the caller goes on with its
// own source. A returned surface belongs to the caller until it is passed to FinishCopyGLES.
GfxRenderSurfaceGLES* MakeResolvedCopyGLES(GfxDeviceGLES& device, RenderTargetManagerGLES& manager,
                                           GfxRenderSurfaceGLES& source, const GfxRenderSurfaceGLES* destination)
{
    if (!NeedsResolveGLES(device, &source, destination))
        return nullptr;
    GfxRenderSurfaceGLES* temporary = static_cast<GfxRenderSurfaceGLES*>(device.NewSurfaceRecord(true));
    if (temporary == nullptr)
        return nullptr;
    temporary->textureID = device.CreateTextureId();
    temporary->width = source.width;
    temporary->height = source.height;
    temporary->depth = 1;
    temporary->samples = 1;
    temporary->dimension = kGLTexDim2D;
    temporary->flags = 0;
    temporary->backBuffer = 0;
    // The temporary takes the source's format row, so the resolve changes the sample count and not
    // the format.
    CreateColorSurfaceGLES(device, *temporary, SurfaceFormatRowGLES(device.GetInterface(), source));
    ResolveColorGLES(device, manager, *temporary, source);
    // The temporary is left on the read binding, so a following glReadPixels or
    // glCopyTexSubImage2D reads the resolved pixels.
    device.GetInterface().BindFramebuffer(1, manager.GetFramebufferForColor(temporary));
    return temporary;
}

// Without a temporary this does nothing, not even to the draw binding.
void FinishCopyGLES(GfxDeviceGLES& device, GLuint drawFramebuffer, GfxRenderSurfaceGLES* temporary)
{
    if (temporary == nullptr)
        return;
    // The draw binding is put back before the temporary is destroyed, so drawing does not stay
    // aimed at its framebuffer. The GL objects go next and the record's memory last.
    device.GetInterface().BindFramebuffer(0, drawFramebuffer);
    device.BackendDestroySurface(temporary);
    device.FreeSurfaceRecord(temporary);
}

// --- Copies into render textures ---

void CopyToRenderTextureGLES(GfxDeviceGLES& device, RenderTargetManagerGLES& manager,
                             GfxRenderSurfaceGLES& destination, int x, int y, int width, int height)
{
    GLInterfaceGLES& gl = device.GetInterface();
    const GfxDeviceCaps& caps = gl.GetCaps();
    GfxRenderSurfaceGLES* source = SourceOfCurrentSet(manager);
    if (source == nullptr)
        return;
    int destinationX = 0, destinationY = 0;
    // The destination origin starts at (0, 0) and moves with the clip: x = -10 and width = 100
    // become x = 0, width = 90 and destinationX = 10.
    if (!ClipCopyRect(source->width, source->height, destination.width, destination.height, x, y, width, height,
                      destinationX, destinationY))
        return;

    // 1.
    const GLuint draw = gl.GetBoundFramebuffer(0);
    const GLuint read = gl.GetBoundFramebuffer(1);
    // Index 0 is the draw binding and 1 the read binding. GL copies and pixel reads take their
    // data from the read binding, so the framebuffer being drawn to is bound there.
    gl.BindFramebuffer(1, draw);
    GLuint sourceFramebuffer = draw;

    // 2.
    GfxRenderSurfaceGLES* temporary = nullptr;
    if (NeedsResolveGLES(device, source, &destination))
    {
        const FormatIndexGLES g = SurfaceFormatRowGLES(gl, *source);
        const ChannelClassGLES from = ClassifyFormatChannels(gl, g);
        const ChannelClassGLES to = ClassifyFormatChannels(gl, destination.formatRow);
        // The direct resolve covers whole surfaces, so a part copy, or one clipped by a smaller
        // destination, goes through the temporary instead.
        const bool whole = x == 0 && y == 0 && width == source->width && height == source->height;
        // Alpha may be dropped but not made up: RGBA to RGB passes, RGB to RGBA does not. The
        // number of colour channels has to be equal.
        const bool compatible = g == destination.formatRow ||
                                (from.classified && to.classified && from.colors == to.colors && from.alpha >= to.alpha);
        if (whole && compatible)
        {
            ResolveColorGLES(device, manager, destination, *source);
            gl.BindFramebuffer(0, draw);
            gl.BindFramebuffer(1, read);
            return;
        }
        temporary = MakeResolvedCopyGLES(device, manager, *source, &destination);
        if (temporary != nullptr)
        {
            // From here on the single-sample copy stands in for the source, so the format and
            // texture tests below look at the temporary.
            source = temporary;
            sourceFramebuffer = manager.GetFramebufferForColor(temporary);
        }
    }

    // 3.
    const TextureRecordGLES* destinationRecord = FindTextureRecordGLES(destination.textureID);
    const GLuint destinationTexture = destinationRecord != nullptr ? destinationRecord->texture : 0;
    // glCopyTexSubImage2D writes to the bound texture, so the destination is bound here for step
    // 5.
    if (destinationTexture != 0)
        device.BindTextureNameAtUnit(0, destinationTexture, kGLTexDim2D, kNoSamplerGLES);

    // 4.
    const FormatIndexGLES g = SurfaceFormatRowGLES(gl, *source);
    const FormatIndexGLES d = destination.formatRow;
    const TextureRecordGLES* sourceRecord = FindTextureRecordGLES(source->textureID);
    // A renderbuffer cannot be sampled, so a source that has one does not count as a texture even
    // if its ID has a record.
    const bool sourceHasTexture = sourceRecord != nullptr && sourceRecord->texture != 0 && source->renderbuffer == 0;
    enum { kCopyTexSubImage, kFallback, kDone } step = kCopyTexSubImage;
    // Integer textures stay out of the blit program and are copied or blitted instead.
    if (!sourceHasTexture || IsIntegerRow(gl, g))
    {
        const ChannelClassGLES from = ClassifyFormatChannels(gl, g);
        const ChannelClassGLES to = ClassifyFormatChannels(gl, d);
        // Equal rows copy directly, and a mix of integer and other formats cannot. Below core
        // level the source must also supply the destination's channels, as GL ES demands of
        // glCopyTexSubImage2D: GL_RG to GL_RGB has 2 < 3 colours and falls back.
        if (g == d)
            step = kCopyTexSubImage;
        else if (IsIntegerRow(gl, g) != IsIntegerRow(gl, d))
            step = kFallback;
        else if (!caps.gles.isCoreLevel &&
                 (IsFloatRow(gl, g) || IsFloatRow(gl, d) || !from.classified || !to.classified ||
                  (from.colors == 0 && from.alpha == 0) || (to.colors == 0 && to.alpha == 0) ||
                  from.colors < to.colors || from.alpha < to.alpha))
            step = kFallback;
        else
            step = kCopyTexSubImage;
    }
    else
    {
        // A texture source is drawn with the blit program.
        const GLuint destinationFramebuffer = manager.GetFramebufferForColor(&destination);
        // Both bindings move to the destination, so the source texture is not attached to a bound
        // framebuffer while it is sampled. The draw binding returns right after the draw, the read
        // binding in step 7.
        gl.BindFramebuffer(0, destinationFramebuffer);
        gl.BindFramebuffer(1, destinationFramebuffer);
        BlitProgramGLES& blit = manager.GetBlitProgram();
        if (blit.Create(device, 1, false))
            blit.DrawRegion(device, source->width, source->height, source->textureID, x, y, width, height,
                            destinationX, destinationY, width, height);
        gl.BindFramebuffer(0, draw);
        step = kDone;
    }
    // A destination without a texture can only be reached by a blit.
    if (step == kCopyTexSubImage && destinationTexture == 0)
        step = kFallback;

    // 5.
    if (step == kCopyTexSubImage)
    {
        // The pixels come from the read binding, which is the framebuffer set in step 1 or the
        // temporary's.
        gl.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, destinationX, destinationY, x, y, width, height);
    }
    // 6.
    else if (step == kFallback)
    {
        // glBlitFramebuffer does not convert between integer and other colour formats, so both
        // sides have to be of the same kind.
        if (caps.gles.hasBlitFramebuffer && IsIntegerRow(gl, g) == IsIntegerRow(gl, d))
        {
            manager.Blit(sourceFramebuffer, 1, manager.GetFramebufferForColor(&destination), 0,
                         RectInt(x, y, width, height), RectInt(destinationX, destinationY, width, height), 0);
        }
        else if (d == 3 && destinationTexture != 0)
        {
            // The size is widened to size_t before multiplying, so large rectangles do not
            // overflow int. Rows of 4-byte pixels already meet the default 4-byte pack alignment
            // and carry no padding.
            const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
            void* pixels = QUARN_MALLOC(kMemTempAlloc, bytes);
            if (pixels != nullptr)
            {
                gl.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
                gl.UploadTextureRegion(destinationTexture, kGLTexDim2D, d, 0, destinationX, destinationY, 0, width,
                                       height, 1, static_cast<int>(bytes), pixels);
                QUARN_FREE(kMemTempAlloc, pixels);
            }
        }
        else
        {
            // The failure is just logged; the bindings and the temporary are still dealt with
            // below.
            LogFormat(kLogModeError, 0, "Unsupported render texture format :%d", d);
        }
    }

    // 7.
    gl.BindFramebuffer(1, read);
    // The temporary, if there is one, goes after the read binding has left its framebuffer.
    FinishCopyGLES(device, draw, temporary);
}

void CopyDepthToTargetGLES(GfxDeviceGLES& device, RenderTargetManagerGLES& manager, GfxRenderSurfaceGLES& surface)
{
    if (!device.GetInterface().GetCaps().gles.hasBlitFramebuffer)
        return;
    // Pending target changes are applied first, so that the framebuffer fetched next is the one of
    // the latest set.
    manager.ApplyPending();
    const GLuint source = manager.GetCurrentFramebuffer();
    const GLuint destination = manager.GetFramebufferForDepth(&surface);
    // One rectangle of the destination's size serves both sides, so depth is copied one to one
    // without scaling.
    const RectInt rect(0, 0, surface.width, surface.height);
    manager.Blit(source, 1, destination, 0, rect, rect, 1);
    // The blit works on other framebuffers, so the current set is made active again.
    manager.Activate(RenderTargetManagerGLES::kActivateCurrent);
}

// --- Read-back ---

namespace
{
// Size and GL format of a pixel for the image formats that can be read back. A natural format of 0
// matches no GL read format, which rules out the same-layout read.
struct ReadFormatGLES
{
    int bytesPerPixel;
    GLenum natural;  // 0: none
};

bool ReadFormatOf(int format, ReadFormatGLES& out)
{
    switch (format)
    {
        case kTexFormatAlpha8: out = {1, GL_ALPHA}; return true;
        case kTexFormatRGB24: out = {3, GL_RGB}; return true;
        case kTexFormatRGBA32: out = {4, GL_RGBA}; return true;
        // GL ES has no read format with alpha first, so this one goes through an RGBA buffer and a
        // conversion.
        case kTexFormatARGB32: out = {4, 0}; return true;
        case kTexFormatARGBFloat: out = {16, 0}; return true;
        case kTexFormatRGB565: out = {2, 0}; return true;
        case kTexFormatRGBAHalf: out = {8, GL_RGBA}; return true;
        case kTexFormatRGBAFloat: out = {16, GL_RGBA}; return true;
        default: return false;
    }
}
}  // namespace

// False is returned for an unsupported image format alone. An image without data or a rectangle
// clipped to nothing gives true with nothing read.
bool ReadPixelsGLES(GfxDeviceGLES& device, RenderTargetManagerGLES& manager, ImageRef& image, int x, int y,
                    int width, int height, int destinationX, int destinationY)
{
    GLInterfaceGLES& gl = device.GetInterface();
    const GfxDeviceCaps& caps = gl.GetCaps();
    const int format = image.GetFormat();
    ReadFormatGLES readFormat;
    if (!ReadFormatOf(format, readFormat))
        return false;
    if (image.GetImageData() == nullptr)
        return true;
    GfxRenderSurfaceGLES* colour = SourceOfCurrentSet(manager);
    // Clipped to the target and to the image.
    if (!ClipCopyRect(colour != nullptr ? colour->width : 0, colour != nullptr ? colour->height : 0,
                      image.GetWidth(), image.GetHeight(), x, y, width, height, destinationX, destinationY))
        return true;

    // 1.
    const GLuint draw = gl.GetBoundFramebuffer(0);
    const GLuint read = gl.GetBoundFramebuffer(1);
    gl.BindFramebuffer(1, draw);
    GfxRenderSurfaceGLES* temporary = nullptr;
    if (colour != nullptr)
    {
        // A format row of 0 on a surface other than the back buffer is replaced by 3, and the
        // change stays on the surface. It has to happen before the temporary takes over the row.
        if (colour->formatRow == 0 && colour->backBuffer == 0)
            colour->formatRow = 3;
        // The source is passed as its own destination, so the float comparison cannot ask for a
        // resolve and the sample count decides.
        temporary = MakeResolvedCopyGLES(device, manager, *colour, colour);
    }

    // 2.
    const EnumTranslationGLES& translation = gl.GetTranslation();
    const FormatDescGLES& own = translation.GetFormatDesc(translation.GetTextureFormatRow(format, false));
    const bool half = format == kTexFormatARGBFloat || format == kTexFormatRGBAHalf || format == kTexFormatRGBAFloat;
    // The OES extension and core ES 3 use different enum values for half floats, so the type
    // depends on the context level.
    const GLenum halfType = caps.gles.contextLevel == 1 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    GLenum readType = half ? halfType : GL_UNSIGNED_BYTE;
    GLenum readFormatEnum = GL_RGBA;
    // The implementation's pair replaces both format and type, so the tests below cannot assume
    // GL_RGBA or a byte or half-float type.
    if (caps.gles.useImplementationReadFormat)
    {
        GLint implementationFormat = 0, implementationType = 0;
        gl.gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &implementationFormat);
        gl.gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &implementationType);
        readFormatEnum = static_cast<GLenum>(implementationFormat);
        readType = static_cast<GLenum>(implementationType);
    }

    // 3.
    uint8_t* address = static_cast<uint8_t*>(image.GetImageData()) +
                       static_cast<size_t>(destinationY) * static_cast<size_t>(image.GetRowBytes()) +
                       static_cast<size_t>(destinationX) * readFormat.bytesPerPixel;

    // 4. Straight into the image: whole rows that GL packs exactly as the
    // image lays them out (4-byte row alignment).
    const bool halfRead = readType == GL_HALF_FLOAT || readType == GL_HALF_FLOAT_OES;
    const bool sameLayout = format != kTexFormatARGB32 && own.externalFormat == readFormatEnum &&
                            own.type == readType && readFormatEnum == readFormat.natural;
    // GL pads rows to 4 bytes by default: an RGB24 row of 5 pixels is 15 bytes but would be packed
    // as 16, so it is refused here, while 4 pixels give 12 and fit.
    const bool direct = width == image.GetWidth() &&
                        image.GetRowBytes() == width * readFormat.bytesPerPixel &&
                        (image.GetRowBytes() % 4) == 0 &&
                        (sameLayout || (format == kTexFormatRGBAHalf && halfRead) ||
                         (format == kTexFormatRGBAFloat && readType == GL_FLOAT && caps.gles.contextLevel >= 5));
    if (direct)
    {
        gl.gl.glReadPixels(x, y, width, height, readFormatEnum, readType, address);
    }
    else
    {
        // 5.
        const bool floatTemporary = (readType == GL_FLOAT || halfRead) &&
                                    (format == kTexFormatARGBFloat || format == kTexFormatRGBAHalf ||
                                     format == kTexFormatRGBAFloat);
        // Float pixels are kept in a float buffer when both the read type and the image are float.
        // Otherwise 8 bits per channel are read, then converted to the image's format.
        const TextureFormat temporaryFormat = floatTemporary ? kTexFormatRGBAFloat : kTexFormatRGBA32;
        const FormatDescGLES& temporaryDesc =
            translation.GetFormatDesc(translation.GetTextureFormatRow(temporaryFormat, false));
        const int temporaryRow = RowBytesForFormat(width, temporaryFormat);
        const size_t bytes = static_cast<size_t>(temporaryRow) * static_cast<size_t>(height);
        void* buffer = QUARN_MALLOC(kMemTempAlloc, bytes);
        if (buffer != nullptr)
        {
            // Format and type come from the buffer's own format and not from the pair chosen in
            // step 2, so the pixels match what the ImageRef below declares.
            gl.gl.glReadPixels(x, y, width, height, temporaryDesc.externalFormat, temporaryDesc.type, buffer);
            const ImageRef from(width, height, temporaryRow, temporaryFormat, buffer);
            // This view starts at the first destination pixel and keeps the image's row stride, so
            // the conversion writes inside the clipped rectangle and leaves the rest of the image
            // alone.
            ImageRef to(width, height, image.GetRowBytes(), static_cast<TextureFormat>(format), address);
            to.ConvertInto(from, kImageBlitCopy);
            QUARN_FREE(kMemTempAlloc, buffer);
        }
    }

    // 6.
    FinishCopyGLES(device, draw, temporary);
    // The saved read binding is restored on both the direct and the converted path, including when
    // the buffer could not be allocated.
    gl.BindFramebuffer(1, read);
    return true;
}
