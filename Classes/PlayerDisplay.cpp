/*
 * Makes the drawing surface on demand, for Metal or OpenGL ES but not both at once, and shows the
 * engine's frames through it. Offers creates the surface while an API is being chosen, GfxInited
 * then ties it to the running device and lists the display with the engine, and Release undoes
 * both for good. A present from the device goes to the controller if there is one, and otherwise
 * straight to Present. The listed display is a file-level pointer, because the engine's display
 * calls are plain functions that carry no object.
 */
#include "Classes/PlayerDisplay.h"

#include "Classes/PlayerDisplayMetal.h"
#include "Classes/Quarn/MetalHelper.h"
#include "Classes/QuarnAppController.h"
#include "Classes/ShellFrameDriving.h"
#include "Kits/Shell/ShellHost.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/HeadlessDisplayGLES.h"
#include "Runtime/Player/DisplayEntryPoints.h"

namespace
{
// The engine's display list: the player's one display while it has a
// surface.
const PlayerDisplay* s_ListedDisplay = nullptr;

int ListedDisplayCount() { return s_ListedDisplay != nullptr ? 1 : 0; }
// Index 0 is the one valid index, and only while a display is listed.
bool ListedDisplayAvailable(int index) { return s_ListedDisplay != nullptr && index == 0; }
void ListedDisplayRenderingResolution(int index, int* outWidth, int* outHeight)
{
    // An unknown index yields 0x0, so both outputs are written in either case.
    const bool listed = s_ListedDisplay != nullptr && index == 0;
    *outWidth = listed ? s_ListedDisplay->GetWidth() : 0;
    *outHeight = listed ? s_ListedDisplay->GetHeight() : 0;
}
// The table's address also serves as its identity: Release compares it to see whether the
// installed calls are still these.
const DisplayShellCalls kListedDisplayCalls = {&ListedDisplayCount, &ListedDisplayAvailable,
                                               &ListedDisplayRenderingResolution};
}  // namespace

// Sizes below 1 become 1, so 0x720 gives 1x720. No surface is made yet.
PlayerDisplay::PlayerDisplay(int width, int height)
    : m_Width(width > 0 ? width : 1), m_Height(height > 0 ? height : 1), m_SizeResolver(nullptr),
      m_SizeResolverUser(nullptr), m_Display(nullptr), m_FramesInFlight(0),
      m_ReleasedPresentCount(0), m_Released(false)
{
}

// Release may already have run; a second pass finds both surfaces null and keeps the saved present
// count.
PlayerDisplay::~PlayerDisplay() { Release(); }

void PlayerDisplay::Release()
{
    if (s_ListedDisplay == this)
    {
        // Cleared before the list is refreshed, so that the engine no longer finds a display about
        // to lose its surface.
        s_ListedDisplay = nullptr;
        // Calls installed by someone else in the meantime stay in place.
        if (GetDisplayShellCalls() == &kListedDisplayCalls)
            SetDisplayShellCalls(nullptr);
        EngineUpdateDisplayList();
    }
    // Saved before the surface is deleted, so GetPresentCount still answers afterwards.
    if (m_Display != nullptr)
        m_ReleasedPresentCount = m_Display->GetPresentCount();
    if (m_Metal != nullptr)
        m_ReleasedPresentCount = m_Metal->GetPresentCount();
    QUARN_DELETE(m_Display, kMemGfxDevice);
    m_Display = nullptr;
    QUARN_DELETE(m_Metal, kMemGfxDevice);
    m_Metal = nullptr;
    // From here on Offers refuses every API; without this, a later query would make a new surface.
    m_Released = true;
}

void PlayerDisplay::DestroySurfaces()
{
    // Acts on Metal alone, and keeps the PlayerDisplayMetal object itself.
    if (m_Metal != nullptr)
        m_Metal->DestroySurfaces();
}

void PlayerDisplay::SetSizeResolver(SizeResolver resolver, void* user)
{
    m_SizeResolver = resolver;
    m_SizeResolverUser = user;
}

void PlayerDisplay::ResolveSize()
{
    if (m_SizeResolver == nullptr)
        return;
    int width = m_Width, height = m_Height;
    m_SizeResolver(width, height, m_SizeResolverUser);
    // Asked once, when the first surface is about to be made. If Metal then turns out not to be
    // ready, the OpenGL ES attempt reuses the size already resolved.
    m_SizeResolver = nullptr;
    // Both values must be positive or neither is taken: an answer of 0x720 leaves the earlier size
    // whole.
    if (width > 0 && height > 0)
    {
        m_Width = width;
        m_Height = height;
    }
}

bool PlayerDisplay::Offers(int32_t api)
{
    if (m_Released)
        return false;
    if (api == kShellApiMetal)
    {
        // An existing OpenGL ES surface rules Metal out, as a Metal one rules out OpenGL ES
        // further down.
        if (!ShellPlatformOffersMetal() || m_Display != nullptr)
            return false;
        if (m_Metal == nullptr)
        {
            ResolveSize();
            m_Metal = QUARN_NEW(PlayerDisplayMetal, kMemGfxDevice)(m_Width, m_Height);
            if (m_Metal == nullptr)
                return false;
            // A surface that is not ready is removed at once. Left in m_Metal, it would make the
            // later OpenGL ES queries fail.
            if (!m_Metal->IsReady())
            {
                QUARN_DELETE(m_Metal, kMemGfxDevice);
                m_Metal = nullptr;
                return false;
            }
            m_Metal->SetPresentHandler(&DevicePresented, this);
            m_Metal->SetFrameHandler(&FrameRead, this);
            m_Metal->Install();
        }
        return true;
    }
    if (api != kShellApiOpenGLES3 && api != kShellApiOpenGLES2)
        return false;
    if (m_Metal != nullptr)
        return false;
    // Repeated queries, for version 3 and then 2 for instance, share one surface.
    if (m_Display == nullptr)
    {
        ResolveSize();
        m_Display = QUARN_NEW(HeadlessDisplayGLES, kMemGfxDevice)(m_Width, m_Height);
        if (m_Display == nullptr)
            return false;
        if (!m_Display->IsReady())
        {
            QUARN_DELETE(m_Display, kMemGfxDevice);
            m_Display = nullptr;
            return false;
        }
        m_Display->SetPresentHandler(&DevicePresented, this);
        m_Display->SetFrameHandler(&FrameRead, this);
        m_Display->SetFrameTakenQuery(&FrameTaken, this);
        m_Display->SetFramesInFlight(m_FramesInFlight);
        m_Display->Install();
    }
    return true;
}

void PlayerDisplay::GfxInited(int32_t api)
{
    if ((m_Display == nullptr && m_Metal == nullptr) || !HasGfxDevice())
        return;
    const int renderer = GetGfxDevice().GetRenderer();
    // The choice follows the renderer of the device that runs, not the api argument. The cast to
    // GfxDeviceGLES below depends on this test.
    if (m_Display != nullptr && (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x))
    {
        // The surfaces go to the OpenGL ES device itself. Behind a threaded
        // client (a test program's run) the render thread holds its context:
        // the main thread takes the device over meanwhile.
        GfxDevice& device = GetGfxDevice();
        const bool threaded = GetGfxThreadingMode() == kGfxThreadingThreaded;
        if (threaded)
            device.BindDeviceToCurrentThread();
        m_Display->AttachDevice(static_cast<GfxDeviceGLES&>(GetBackendGfxDevice()));
        if (threaded)
            device.UnbindDeviceFromCurrentThread();
    }
    if (m_Metal != nullptr && renderer == kGfxRendererMetal)
        m_Metal->AttachDevice();
    // The engine lists the display it renders to.
    s_ListedDisplay = this;
    // The pointer and the calls are both in place before the refresh, so the engine can find the
    // display during it.
    SetDisplayShellCalls(&kListedDisplayCalls);
    EngineUpdateDisplayList();
}

void PlayerDisplay::DevicePresented(void* user)
{
    // The controller decides; without one every frame is shown.
    if (QuarnAppController* controller = GetAppController())
        controller->CallbackPresent();
    else
        static_cast<PlayerDisplay*>(user)->Present();
}

void PlayerDisplay::Present()
{
    // Nothing is shown before Offers has made a surface or after Release.
    if (m_Display == nullptr && m_Metal == nullptr)
        return;
    // A requested screenshot takes the frame before it is shown (and before
    // the next frame is drawn into another buffer).
    if (EngineIsScreenshotPending())
        EngineCaptureScreenshot();
    if (m_Metal != nullptr)
        m_Metal->Present();
    else
        m_Display->Present();
}

void PlayerDisplay::FrameRead(const uint8_t* rgbaTopDown, int width, int height, void*)
{
    ShellHostPresentFrame(nullptr, rgbaTopDown, width, height);
}

bool PlayerDisplay::FrameTaken(void*)
{
    // The pixels go to the host; without one a frame is not read back.
    return GetShellHost() != nullptr;
}

int PlayerDisplay::GetPresentCount() const
{
    // A live surface gives its own count; with none, it is the count saved by Release.
    if (m_Metal != nullptr)
        return m_Metal->GetPresentCount();
    return m_Display != nullptr ? m_Display->GetPresentCount() : m_ReleasedPresentCount;
}
