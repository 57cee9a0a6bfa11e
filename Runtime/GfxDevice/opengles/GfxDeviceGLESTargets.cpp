// The OpenGL ES device's render targets beyond the manager's framebuffer
// work: binding a set (unchanged sets do nothing), resolving multisampled
// colour, depth copies, reading pixels back, screen copies into render
// textures and copies between textures. The pixel work itself is in
// RenderSurfaceOpsGLES.cpp.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceOpsGLES.h"
#include "Runtime/Textures/Image.h"

#include <algorithm>

namespace
{
// Makes BindRenderTargets bind even an unchanged set and activate it at once.
const uint32_t kBindForceFlag = 0x10;

// The keys are compared through their ordering alone: two are equal when neither sorts before the
// other.
bool SameFramebufferKey(const AttachmentSetGLES& a, const AttachmentSetGLES& b)
{
    const FramebufferKeyGLES left = FramebufferKeyGLES::FromSet(a);
    const FramebufferKeyGLES right = FramebufferKeyGLES::FromSet(b);
    return !(left < right) && !(right < left);
}

// The two records of a copy, or false with the copy's error logged.
bool FindCopyRecordsGLES(const GLInterfaceGLES& gl, GfxTextureId source, GfxTextureId destination,
                         TextureRecordGLES*& sourceRecord, TextureRecordGLES*& destinationRecord)
{
    // Both outputs are written before any check, so after a false result either may be null and
    // must not be used.
    sourceRecord = FindTextureRecordGLES(source);
    destinationRecord = FindTextureRecordGLES(destination);
    if (sourceRecord == nullptr || sourceRecord->texture == 0)
    {
        LogFormat(kLogModeError, 0, "%s",
                  "Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is "
                  "not created yet?");
        return false;
    }
    if (destinationRecord == nullptr || destinationRecord->texture == 0)
    {
        LogFormat(kLogModeError, 0, "%s",
                  "Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture "
                  "that is not created yet?");
        return false;
    }
    const EnumTranslationGLES& translation = gl.GetTranslation();
    const FormatDescGLES& from = translation.GetFormatDesc(sourceRecord->formatRow);
    const FormatDescGLES& to = translation.GetFormatDesc(destinationRecord->formatRow);
    // Compares bytes per block, not the formats themselves, so two different formats of four
    // bytes, such as RGBA8 and R32F, may be copied into each other.
    if (from.blockBytes != to.blockBytes)
    {
        LogFormat(kLogModeError, 0,
                  "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: "
                  "src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
                  static_cast<int>(from.internalFormat), from.blockBytes, static_cast<int>(to.internalFormat),
                  to.blockBytes);
        return false;
    }
    return true;
}
}  // namespace

// Translates the setup into the manager's attachment set and hands it over only if it differs from
// the bound one or the force flag is set.
void GfxDeviceGLES::BindRenderTargets(const RenderTargetSetup& setup)
{
    RenderTargetManagerGLES* manager = GetRenderTargetManager();
    if (manager == nullptr)
        return;
    AttachmentSetGLES set;
    // Clamped at both ends so that the loop below stays inside the colour array.
    set.colorCount = setup.colorCount < 0 ? 0 : (setup.colorCount > kMaxColorRenderTargets ? kMaxColorRenderTargets
                                                                                             : setup.colorCount);
    for (int i = 0; i < set.colorCount; ++i)
        set.color[i] = static_cast<GfxRenderSurfaceGLES*>(setup.color[i]);
    set.depth = static_cast<GfxRenderSurfaceGLES*>(setup.depth);
    set.mipLevel = setup.mipLevel;
    set.face = setup.cubemapFace;
    set.slice = setup.depthSlice;
    set.colorLoadAction = setup.colorLoadAction;
    set.depthLoadAction = setup.depthLoadAction;
    // 1.
    const bool force = (setup.flags & kBindForceFlag) != 0;
    // Returns before the counter, so repeated binds of the same set are not counted as target
    // changes.
    if (!force && SameFramebufferKey(set, manager->GetBoundSet()))
        return;
    // 2.-3.
    GetStats().GetTargetCounters().renderTargetChanges += 1;
    // Without the force flag the activation stays pending until PrepareDraw, or a copy or read
    // below, calls ApplyPending. Code that works on the current target therefore has to make that
    // call first.
    manager->SetRenderTarget(set);
    // 4.
    if (force)
        manager->ApplyPending();
}

// Checks go from cheap to specific: both surfaces must be colour, then the destination needs a GL
// texture and the source a renderbuffer. Each failure logs a warning and leaves the destination as
// it was.
void GfxDeviceGLES::ResolveMultisampledColor(GfxRenderSurface* source, GfxRenderSurface* destination)
{
    if (source == nullptr || destination == nullptr || source->colorSurface == 0 || destination->colorSurface == 0)
    {
        LogFormat(kLogModeWarning, 0, "%s", "RenderTexture: Resolving non-color surfaces.");
        return;
    }
    GfxRenderSurfaceGLES* from = static_cast<GfxRenderSurfaceGLES*>(source);
    GfxRenderSurfaceGLES* to = static_cast<GfxRenderSurfaceGLES*>(destination);
    const TextureRecordGLES* record = FindTextureRecordGLES(to->textureID);
    if (record == nullptr || record->texture == 0 || from->renderbuffer == 0)
    {
        LogFormat(kLogModeWarning, 0, "%s", "RenderTexture: Resolving NULL buffers.");
        return;
    }
    // 3. What a shader wrote must have landed before the framebuffer reads it.
    IssueFramebufferBarrierForTextureGLES(m_GL, m_State, to->textureID);
    RenderTargetManagerGLES* manager = GetRenderTargetManager();
    if (manager == nullptr)
        return;
    manager->ApplyPending();
    ResolveColorGLES(*this, *manager, *to, *from);
}

// The source argument is not read; the helper gets only the manager, whose pending target is
// applied first, and the destination. The barrier comes before both, so that earlier shader writes
// to the destination texture are ordered ahead of the copy.
void GfxDeviceGLES::CopyDepthSurfaceToTexture(GfxRenderSurface* source, GfxRenderSurface* destination)
{
    RenderTargetManagerGLES* manager = GetRenderTargetManager();
    if (destination == nullptr || manager == nullptr)
        return;
    IssueFramebufferBarrierForTextureGLES(m_GL, m_State, static_cast<GfxRenderSurfaceGLES*>(destination)->textureID);
    manager->ApplyPending();
    CopyDepthToTargetGLES(*this, *manager, *static_cast<GfxRenderSurfaceGLES*>(destination));
}

// The untyped destination must point to an ImageRef, because it is cast without a check. False is
// returned when it is null or there is no target manager.
bool GfxDeviceGLES::ReadPixelsToBuffer(void* destination, int x, int y, int width, int height, int destinationX,
                                       int destinationY)
{
    RenderTargetManagerGLES* manager = GetRenderTargetManager();
    if (destination == nullptr || manager == nullptr)
        return false;
    manager->ApplyPending();
    return ReadPixelsGLES(*this, *manager, *static_cast<ImageRef*>(destination), x, y, width, height, destinationX,
                          destinationY);
}

void GfxDeviceGLES::CopyScreenToRenderTexture(GfxRenderSurface* source, GfxRenderSurface* destination, int x, int y,
                                              int width, int height)
{
    // The source argument is not read: the current target is copied.
    RenderTargetManagerGLES* manager = GetRenderTargetManager();
    // A back buffer is refused as destination, since the copy writes into a render texture.
    if (destination == nullptr || destination->backBuffer != 0 || manager == nullptr)
        return;
    manager->ApplyPending();
    CopyToRenderTextureGLES(*this, *manager, *static_cast<GfxRenderSurfaceGLES*>(destination), x, y, width, height);
}

bool GfxDeviceGLES::ReadPixelsToImage(int x, int y, int width, int height, ImageRef& image)
{
    // A missing manager does not stop the read; only the pending activation is left out.
    if (RenderTargetManagerGLES* manager = GetRenderTargetManager())
        manager->ApplyPending();
    // The rectangle is clipped to the image: nothing lands outside it.
    width = std::min(width, image.GetWidth());
    // Only the size is clipped. The start x and y go to GL as given, and the pixels land from the
    // image's first row and column.
    height = std::min(height, image.GetHeight());
    // An empty rectangle or an image without storage counts as success, with nothing read.
    if (width <= 0 || height <= 0 || image.GetImageData() == nullptr)
        return true;
    m_GL.BindFramebuffer(1, m_GL.GetBoundFramebuffer(0));
    // The device reads RGBA bytes; an image of another format (RGB24 or ARGB32
    // from Texture2D.ReadPixels) gets them converted, never written over its
    // own rows as if they were four bytes a pixel.
    if (image.GetFormat() != kTexFormatRGBA32)
    {
        // Holds just the clipped rectangle. If its memory cannot be had, the method returns false
        // before the image is touched.
        ImageBuffer rgba(width, height, kTexFormatRGBA32);
        if (rgba.GetImageData() == nullptr)
            return false;
        m_GL.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.GetImageData());
        // Clipping the image to the same width and height makes both sides of the conversion match
        // in size, even when the image is larger than the rectangle.
        image.ClipImage(0, 0, width, height).ConvertInto(rgba, kImageBlitCopy);
        return true;
    }
    // Rows of the image may be wider than the rectangle.
    const int rowBytes = image.GetRowBytes();
    // One call writes the rows back to back, which is right only if the image has no bytes between
    // them. A 64-pixel rectangle needs 256 bytes a row: an image with 256-byte rows takes the
    // single call, one with 400-byte rows goes row by row.
    if (rowBytes == width * 4)
        m_GL.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.GetImageData());
    else
    {
        for (int row = 0; row < height; ++row)
            m_GL.gl.glReadPixels(x, y + row, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, image.GetRowPtr(row));
    }
    return true;
}

// Copies all mips and elements, with the sizes taken from the source record.
void GfxDeviceGLES::CopyWholeTexture(GfxTextureId source, GfxTextureId destination)
{
    TextureRecordGLES* from = nullptr;
    TextureRecordGLES* to = nullptr;
    if (!FindCopyRecordsGLES(m_GL, source, destination, from, to))
        return;
    // The source's depth means slices for a 3D destination and separate elements otherwise. A
    // volume of 16 passes 1 element and depth 16; an array of 6 passes 6 elements and depth 1.
    const bool volume = to->dimension == kGLTexDim3D;
    m_GL.CopyTextureRegion(from->texture, from->dimension, 0, 0, 0, 0, 0, to->texture, to->dimension, 0, 0, 0, 0, 0,
                           volume ? 1 : from->depth, from->mipCount, from->width, from->height,
                           volume ? from->depth : 1);
}

void GfxDeviceGLES::CopyTextureElement(GfxTextureId source, int sourceElement, int sourceMip, GfxTextureId destination,
                                       int destinationElement, int destinationMip, int value0, int value1)
{
    TextureRecordGLES* from = nullptr;
    TextureRecordGLES* to = nullptr;
    if (!FindCopyRecordsGLES(m_GL, source, destination, from, to))
        return;
    // Clamped for the shifts below, because shifting by a negative count is undefined.
    const int mip = std::max(0, sourceMip);
    // Copies one element at one mip in full, with the size derived from the source's top level.
    // For 256 by 64, mip 3 gives 32 by 8; at mip 7 the height would shift to 0, so it is held at
    // 1. The arguments value0 and value1 are not read.
    m_GL.CopyTextureRegion(from->texture, from->dimension, sourceElement, sourceMip, 0, 0, 0, to->texture,
                           to->dimension, destinationElement, destinationMip, 0, 0, 0, 1, 1,
                           std::max(1, from->width >> mip), std::max(1, from->height >> mip), 1);
}

// Copies a rectangle of one element and mip. Position and size are passed on as given, so they
// must be in pixels of the chosen mip, not of the top level; value0 and value1 are not read.
void GfxDeviceGLES::CopyTextureBox(GfxTextureId source, int sourceElement, int sourceMip, int sourceX, int sourceY,
                                   int width, int height, GfxTextureId destination, int destinationElement,
                                   int destinationMip, int destinationX, int destinationY, int value0, int value1)
{
    TextureRecordGLES* from = nullptr;
    TextureRecordGLES* to = nullptr;
    if (!FindCopyRecordsGLES(m_GL, source, destination, from, to))
        return;
    m_GL.CopyTextureRegion(from->texture, from->dimension, sourceElement, sourceMip, sourceX, sourceY, 0, to->texture,
                           to->dimension, destinationElement, destinationMip, destinationX, destinationY, 0, 1, 1,
                           width, height, 1);
}
