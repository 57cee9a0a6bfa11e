/*
 * Renders the player through a Metal layer: each frame takes one drawable, the engine draws into
 * that drawable's texture, and a shown frame is copied out as RGBA bytes for the frame handler.
 * The constructor builds the layer, the surface records and a table of shell calls; Install hands
 * that table to the device, whose calls then come back through s_Installed. A frame runs
 * StartFrame, the engine's drawing, then EndFrame, which asks the present handler and releases the
 * drawable. Present can read pixels only between those two, while m_Drawable is held.
 */
#include "Classes/PlayerDisplayMetal.h"

#include "Classes/Quarn/MetalHelper.h"
#include "Kits/Metal/MetalDevice.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/ShellMetal.h"
#include "Runtime/GfxDevice/metal/SurfaceRecordMetal.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"

#include <cstring>

// The shell calls are captureless functions without a user argument, so they find their display
// through this pointer. It does not own the display, and each call that uses it copes with null.
PlayerDisplayMetal* PlayerDisplayMetal::s_Installed = nullptr;

namespace
{
mtl::Texture* NewTexture(mtl::Device* device, uint32_t format, int width, int height)
{
    mtl::TextureDescriptor descriptor;
    descriptor.textureType = mtl::TextureType2D;
    descriptor.pixelFormat = format;
    descriptor.width = (uint32_t)width;
    descriptor.height = (uint32_t)height;
    return device->newTextureWithDescriptor(&descriptor);
}

// The memory comes zeroed and no constructor runs, so fields not set here, such as the textures,
// start as zero. The destructor frees the depth record under the same memory label.
template<class Record>
Record* NewRecord(bool color, int width, int height)
{
    Record* record = static_cast<Record*>(QUARN_CALLOC(kMemGfxDevice, 1, sizeof(Record)));
    record->colorSurface = color ? 1 : 0;
    record->width = width;
    record->height = height;
    record->depth = 1;
    record->samples = 1;
    record->dimension = 2;
    // Metal's rows run from the top.
    record->flip = 1;
    return record;
}

// Takes the pointer by reference and clears it, so a second call on the same field does nothing.
void ReleaseTexture(mtl::Texture*& texture)
{
    if (texture != nullptr)
        texture->release();
    texture = nullptr;
}
}  // namespace

// A width of 0 or -5 becomes 1, so the layer and textures never get an empty size. Without a
// device the constructor stops early with all pointers null, which IsReady reports as false.
PlayerDisplayMetal::PlayerDisplayMetal(int width, int height)
    : m_Width(width > 0 ? width : 1), m_Height(height > 0 ? height : 1)
{
    mtl::Device* device = ShellGetMetalDevice();
    if (device == nullptr)
        return;
    m_Layer = new mtl::Layer();
    m_Layer->setDevice(device);
    m_Layer->setPixelFormat(mtl::PixelFormatBGRA8Unorm);
    m_Layer->framebufferOnly = false;
    m_Layer->setDrawableSize((uint32_t)m_Width, (uint32_t)m_Height);
    // No drawable exists yet, so the record starts with texture ID 0; StartFrame wraps it again
    // once there is a texture.
    m_Color = WrapNativeSurfaceMetal(nullptr, true, 2, 0, 0, 1, MetalSurfaceSize{m_Width, m_Height, true});
    m_Depth = NewRecord<DepthSurfaceRecordMetal>(false, m_Width, m_Height);
    m_Depth->format = 2;
    m_Depth->depthFormat = 2;
    m_Depth->texture = NewTexture(device, mtl::PixelFormatDepth32Float, m_Width, m_Height);
    m_Depth->resolveOrStencil = NewTexture(device, mtl::PixelFormatStencil8, m_Width, m_Height);
    m_Calls = new ShellCallsMetal();
    std::memset(m_Calls, 0, sizeof(*m_Calls));
    m_Calls->getBundle = [] { return ShellGetMetalBundle(); };
    m_Calls->getDevice = [] { return ShellGetMetalDevice(); };
    m_Calls->getCommandQueue = [] { return ShellGetMetalCommandQueue(); };
    m_Calls->getScreenSize = [](int* width, int* height) {
        *width = s_Installed != nullptr ? s_Installed->m_Width : 0;
        *height = s_Installed != nullptr ? s_Installed->m_Height : 0;
    };
    m_Calls->startFrameRendering = [] {
        if (s_Installed != nullptr)
            s_Installed->StartFrame();
    };
    m_Calls->endFrameRendering = [] {
        if (s_Installed != nullptr)
            s_Installed->EndFrame();
    };
    m_Calls->getMainColorSurface = []() -> GfxRenderSurface* {
        return s_Installed != nullptr ? s_Installed->m_Color : nullptr;
    };
    m_Calls->getMainDepthSurface = []() -> GfxRenderSurface* {
        return s_Installed != nullptr ? s_Installed->m_Depth : nullptr;
    };
}

// The shell calls are uninstalled before the surfaces and m_Calls go, so the device keeps no
// pointer to a deleted table. If another display has installed itself since, its calls stay in
// place.
PlayerDisplayMetal::~PlayerDisplayMetal()
{
    if (s_Installed == this)
    {
        SetShellCallsMetal(nullptr);
        s_Installed = nullptr;
    }
    DestroySurfaces();
    FreeWrappedSurfaceMetal(m_Color);
    m_Color = nullptr;
    if (m_Depth != nullptr)
    {
        ReleaseTexture(m_Depth->texture);
        ReleaseTexture(m_Depth->resolveOrStencil);
        QUARN_FREE(kMemGfxDevice, m_Depth);
    }
    if (m_Layer != nullptr)
        m_Layer->release();
    delete m_Calls;
}

bool PlayerDisplayMetal::IsReady() const
{
    return m_Layer != nullptr && m_Depth != nullptr && m_Depth->texture != nullptr &&
           m_Depth->resolveOrStencil != nullptr;
}

void PlayerDisplayMetal::Install()
{
    s_Installed = this;
    SetShellCallsMetal(m_Calls);
}

void PlayerDisplayMetal::AttachDevice()
{
    if (!HasGfxDevice())
        return;
    // The first frame's drawable, and the display's records as the screen
    // surfaces with a pending clear.
    SetScreenSizeFromSurface(m_Width, m_Height);
}

// Runs before the device is destroyed and again from the destructor; the second run finds a null
// drawable and ID 0 and does nothing.
void PlayerDisplayMetal::DestroySurfaces()
{
    if (m_Drawable != nullptr)
        m_Drawable->release();
    m_Drawable = nullptr;
    // The ID's record holds a reference to the drawable's texture until it
    // is forgotten; the device's teardown drops the records unreleased.
    if (m_ColorTextureId != 0 && HasGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererMetal)
        GetGfxDevice().ForgetExternalTexture(m_ColorTextureId);
    m_ColorTextureId = 0;
}

void PlayerDisplayMetal::SetPresentHandler(PresentHandler handler, void* user)
{
    m_PresentHandler = handler;
    m_PresentUser = user;
}

void PlayerDisplayMetal::SetFrameHandler(FrameHandler handler, void* user)
{
    m_FrameHandler = handler;
    m_FrameUser = user;
}

void PlayerDisplayMetal::StartFrame()
{
    if (m_Layer == nullptr)
        return;
    if (m_Drawable != nullptr)
        m_Drawable->release();
    m_Drawable = nullptr;
    {
        // The layer hands drawables autoreleased.
        mtl::AutoreleasePool pool;
        // The retain below must come before the pool drains at the end of this block, since the
        // drawable is used until EndFrame.
        m_Drawable = m_Layer->nextDrawable();
        if (m_Drawable != nullptr)
            m_Drawable->retain();
    }
    // The drawable's texture under the display's texture ID, and the colour
    // record wrapping it (rows top-down).
    mtl::Texture* texture = m_Drawable != nullptr ? m_Drawable->texture() : nullptr;
    if (texture != nullptr)
    {
        RegisterSurfaceTextureMetal(&m_ColorTextureId, texture);
        WrapNativeSurfaceMetal(m_Color, true, 2, m_ColorTextureId, 0, 1, MetalSurfaceSize{m_Width, m_Height, true});
    }
    else
        ReleaseTexture(m_Color->texture);
    m_FramesStarted += 1;
}

void PlayerDisplayMetal::EndFrame()
{
    // The handler decides whether to call Present, so it has to run while m_Drawable is still
    // held. A frame it does not show still has its drawable presented and released below.
    if (m_PresentHandler != nullptr)
        m_PresentHandler(m_PresentUser);
    else
        Present();
    if (m_Drawable != nullptr)
    {
        if (mtl::CommandBuffer* buffer = GetCurrentCommandBufferMetal())
            buffer->presentDrawable(m_Drawable);
        m_Drawable->release();
        m_Drawable = nullptr;
    }
}

void PlayerDisplayMetal::Present()
{
    mtl::Texture* texture = m_Drawable != nullptr ? m_Drawable->texture() : nullptr;
    if (texture == nullptr)
        return;
    const int width = (int)texture->width(), height = (int)texture->height();
    // Four bytes a pixel without row padding: 4 by 2 pixels take 32 bytes with a stride of 16. The
    // buffer is reused, so the handler's pointer holds only until the next Present.
    m_Pixels.assign((size_t)width * height * 4, 0);
    texture->getBytes(m_Pixels.data(), (size_t)width * 4, 0, mtl::MakeRegion(0, 0, (uint32_t)width, (uint32_t)height),
                      0, 0);
    // BGRA to RGBA; the rows already run from the top.
    for (size_t i = 0; i + 3 < m_Pixels.size(); i += 4)
    {
        // Blue and red swap places while green and alpha stay: 10, 20, 30, 255 becomes 30, 20, 10,
        // 255.
        const uint8_t blue = m_Pixels[i];
        m_Pixels[i] = m_Pixels[i + 2];
        m_Pixels[i + 2] = blue;
    }
    m_PresentCount += 1;
    if (m_FrameHandler != nullptr)
        m_FrameHandler(m_Pixels.data(), width, height, m_FrameUser);
}
