/*
 * Wraps GL textures and renderbuffers made for the display as render surface records of the active
 * GL device, and lets those records serve as render targets, as the back buffer or as the ends of
 * a blit. A surface is created first, may then have a framebuffer registered for its colour and
 * depth pair, and is destroyed through the same device. When no GL device is active, creation
 * returns null and the other surface functions do nothing. The blit program is the only state kept
 * here; it is made by the first blit and must be torn down separately.
 */
#include "Runtime/GfxDevice/opengles/DisplaySurfacesGLES.h"

#include "Kits/GLES/GLESContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/EnumTranslationGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"

#include <cstring>

namespace
{
// Null until the first blit and again after DestroyDisplayBlitProgramGLES.
BlitProgramGLES* s_DisplayBlit = nullptr;

// The renderer check is what makes the downcast valid, so a further renderer may be listed only if
// its device derives from GfxDeviceGLES. Callers must expect null, both without a device and with
// one of another kind.
GfxDeviceGLES* ActiveDeviceGLES()
{
    if (!HasGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const GfxRendererType renderer = device.GetRenderer();
    if (renderer != kGfxRendererOpenGLES20 && renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return nullptr;
    return static_cast<GfxDeviceGLES*>(&device);
}

// A record reset to an empty display surface of the description.
GfxRenderSurfaceGLES* PrepareRecord(GfxDeviceGLES& device, GfxRenderSurface* surface, bool isColor,
                                    const DisplaySurfaceDesc& desc)
{
    GfxRenderSurfaceGLES* record = static_cast<GfxRenderSurfaceGLES*>(surface);
    if (record == nullptr)
        record = static_cast<GfxRenderSurfaceGLES*>(device.NewSurfaceRecord(isColor));
    if (record == nullptr)
        return nullptr;
    // Tests the argument and not the record, because a record fresh from the device has wrapped
    // nothing yet.
    if (surface != nullptr)
    {
        // An existing record gives up what it wrapped first.
        if (RenderTargetManagerGLES* manager = device.GetRenderTargetManager())
            manager->ForgetFramebuffersOf(*record);
        if (record->textureID != 0)
            UnregisterTextureGLES(record->textureID);
    }
    // Must come after the clean-up above, which still reads the old texture id. It also clears the
    // flags, so a former placeholder that is reused for a real surface loses its mark.
    std::memset(static_cast<void*>(record), 0, sizeof(GfxRenderSurfaceGLES));
    record->width = static_cast<int32_t>(desc.width);
    record->height = static_cast<int32_t>(desc.height);
    // Zero is accepted for depth and samples and stored as 1, so later code does not meet a
    // surface with no layers or no samples.
    record->depth = desc.depth > 0 ? static_cast<int32_t>(desc.depth) : 1;
    record->samples = desc.samples > 1 ? static_cast<int32_t>(desc.samples) : 1;
    record->colorSurface = isColor ? 1 : 0;
    record->backBuffer = 1;
    record->dimension = 2;
    return record;
}
}

bool EngineHasGLESExtension(const char* extension)
{
    GfxDeviceGLES* device = ActiveDeviceGLES();
    return device != nullptr && extension != nullptr && device->GetInterface().HasExtension(extension);
}

// Goes through the general device interface, so it works with any renderer and not only with GL.
void EngineFinishGpu()
{
    if (HasGfxDevice())
        GetGfxDevice().FinishGpu();
}

void* EngineGetDeviceGLESContext()
{
    if (GfxDeviceGLES* device = ActiveDeviceGLES())
    {
        // A device may have no handle to give; the context that is current then serves, just as it
        // does without a GL device.
        if (void* handle = device->GetInterface().GetContextHandle())
            return handle;
    }
    return GLESGetCurrentContext();
}

// Passing an existing record reuses it in place, so pointers to it stay valid while its contents
// change. Passing null makes a new one.
GfxRenderSurface* EngineCreateSurfaceGLES(GfxRenderSurface* surface, bool isColor, uint32_t texture,
                                          uint32_t renderbuffer, uint32_t format, const DisplaySurfaceDesc& desc)
{
    GfxDeviceGLES* device = ActiveDeviceGLES();
    if (device == nullptr)
        return nullptr;
    GfxRenderSurfaceGLES* record = PrepareRecord(*device, surface, isColor, desc);
    if (record == nullptr)
        return nullptr;
    record->formatRow = EnumTranslationGLES::GetRowOfInternalFormat(format);
    record->format = static_cast<int32_t>(format);
    record->renderbuffer = renderbuffer;
    // The record holds an engine texture id, and the GL name is registered under it. Without a
    // texture the id stays 0 from the reset, and such a surface cannot be the source of
    // EngineBlitToSystemSurfaces.
    if (texture != 0)
    {
        record->textureID = device->CreateTextureId();
        RegisterTextureGLES(record->textureID, texture, 2, record->width, record->height);
    }
    return record;
}

GfxRenderSurface* EngineCreateDummySurface(GfxRenderSurface* surface, bool isColor, const DisplaySurfaceDesc& desc)
{
    GfxDeviceGLES* device = ActiveDeviceGLES();
    if (device == nullptr)
        return nullptr;
    GfxRenderSurfaceGLES* record = PrepareRecord(*device, surface, isColor, desc);
    if (record != nullptr)
        record->flags |= kSurfacePlaceholderGLES;
    return record;
}

void EngineDestroySurface(GfxRenderSurface* surface)
{
    GfxDeviceGLES* device = ActiveDeviceGLES();
    if (surface == nullptr || device == nullptr)
        return;
    GfxRenderSurfaceGLES* record = static_cast<GfxRenderSurfaceGLES*>(surface);
    // Framebuffers, pending mipmap work and the texture registration all refer to the record or
    // its id, so they are dropped while it can still be read. Freeing it comes last, and the
    // pointer is dead afterwards.
    if (RenderTargetManagerGLES* manager = device->GetRenderTargetManager())
        manager->ForgetFramebuffersOf(*record);
    device->RemovePendingMipmap(record);
    if (record->textureID != 0)
        UnregisterTextureGLES(record->textureID);
    device->FreeSurfaceRecord(record);
}

void EngineRegisterFramebufferGLES(GfxRenderSurface* color, GfxRenderSurface* depth, uint32_t framebuffer)
{
    GfxDeviceGLES* device = ActiveDeviceGLES();
    RenderTargetManagerGLES* manager = device != nullptr ? device->GetRenderTargetManager() : nullptr;
    if (manager == nullptr)
        return;
    manager->RegisterFramebuffer(RenderTargetManagerGLES::SetForSurfaces(static_cast<GfxRenderSurfaceGLES*>(color),
                                                                         static_cast<GfxRenderSurfaceGLES*>(depth)),
                                 framebuffer);
}

void EngineBindFramebufferGLES(int which, uint32_t framebuffer)
{
    // Any nonzero value selects binding 1, so 5 acts like 1.
    if (GfxDeviceGLES* device = ActiveDeviceGLES())
        device->GetInterface().BindFramebuffer(which != 0 ? 1 : 0, framebuffer);
}

void EngineSetRenderTargetSurfaces(GfxRenderSurface* color, GfxRenderSurface* depth)
{
    GfxDeviceGLES* device = ActiveDeviceGLES();
    if (device == nullptr)
        return;
    RenderTargetSetup setup = {};
    setup.color[0] = color;
    // A null colour gives a count of 0, which leaves a setup with depth only.
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    setup.cubemapFace = -1;
    device->BindRenderTargets(setup);
}

void EngineSetBackBufferSurfaces(GfxRenderSurface* color, GfxRenderSurface* depth)
{
    GfxDeviceGLES* device = ActiveDeviceGLES();
    RenderTargetManagerGLES* manager = device != nullptr ? device->GetRenderTargetManager() : nullptr;
    // Both surfaces are needed, since they are dereferenced below; a display without depth can
    // pass a dummy surface.
    if (manager == nullptr || color == nullptr || depth == nullptr)
        return;
    // The new pair replaces the default records before anything binds them:
    // the records held before may name GL objects that are gone.
    GfxRenderSurfaceGLES* colorGLES = static_cast<GfxRenderSurfaceGLES*>(color);
    GfxRenderSurfaceGLES* depthGLES = static_cast<GfxRenderSurfaceGLES*>(depth);
    const GLuint framebuffer =
        manager->GetOrCreateFramebuffer(RenderTargetManagerGLES::SetForSurfaces(colorGLES, depthGLES));
    manager->SetDefaultSurfaces(*colorGLES, *depthGLES, framebuffer);
    // The device is given the manager's default records and not the ones passed in, so this has to
    // follow SetDefaultSurfaces.
    device->SetScreenSurfaces(manager->GetDefaultColorSurface(), manager->GetDefaultDepthSurface());
    // Remembered before anything changes, so that only a frame opened here is finished here.
    // Inside a running frame the new default set is bound directly, and the frame is left for its
    // owner to finish.
    const bool opened = !device->IsInsideFrame();
    if (opened)
        device->StartFrame();
    else
        manager->SetRenderTarget(manager->GetDefaultSet());
    if (opened)
        device->FinishFrame();
    SetScreenSizeFromSurface(color->width, color->height);
}

void EngineBlitToSystemSurfaces(GfxRenderSurface* source, GfxRenderSurface* systemColor,
                                GfxRenderSurface* systemDepth)
{
    GfxDeviceGLES* device = ActiveDeviceGLES();
    if (device == nullptr || source == nullptr || systemColor == nullptr || source->textureID == 0)
        return;
    // The target is bound before the program is made, so it stays changed even if Create fails and
    // nothing is drawn. The earlier target is not restored.
    EngineSetRenderTargetSurfaces(systemColor, systemDepth);
    if (s_DisplayBlit == nullptr)
        s_DisplayBlit = QUARN_NEW(BlitProgramGLES, kMemGfxDevice)();
    if (!s_DisplayBlit->Create(*device, 0, false))
        return;
    // The whole source is mapped onto the whole target, so differing sizes are scaled: a 1280 x
    // 720 source fills a 1920 x 1080 display.
    s_DisplayBlit->DrawRegion(*device, source->width, source->height, source->textureID, 0, 0, source->width,
                              source->height, 0, 0, systemColor->width, systemColor->height);
}

void DestroyDisplayBlitProgramGLES()
{
    if (s_DisplayBlit == nullptr)
        return;
    // GL objects can be deleted only while a GL device is there. Otherwise the program just
    // forgets its names, and only the C++ object is freed.
    if (ActiveDeviceGLES() != nullptr)
        s_DisplayBlit->Destroy();
    else
        s_DisplayBlit->Forget();
    QUARN_DELETE(s_DisplayBlit, kMemGfxDevice);
    s_DisplayBlit = nullptr;
}
