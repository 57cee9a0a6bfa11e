/*
 * Keeps a connection for each registered screen, holding its window, view and rendering surface,
 * and ties these to the engine and to the OpenGL ES device. A single manager owns the connections,
 * follows screens as they come and go, and answers the engine's display list. A surface starts as
 * an empty record; recreating it compares the wanted state with that record and remakes the
 * buffers whose inputs differ. Presenting shows the frame and then carries out a requested change
 * of resolution. For OpenGL ES a first context is made when the shell is installed, and the main
 * display's context takes over from it later.
 */
#include "Classes/Quarn/DisplayManager.h"

#include "Classes/Quarn/MetalHelper.h"

#include "Classes/Quarn/GlesHelper.h"
#include "Classes/Quarn/QuarnView.h"
#include "Classes/Quarn/RenderPluginDelegate.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/opengles/DisplaySurfacesGLES.h"
#include "Runtime/GfxDevice/opengles/ShellGLES.h"
#include "Runtime/Player/DisplayEntryPoints.h"

#include <cmath>
#include <cstring>

namespace
{
// Null before the manager is made and again from the start of Destroy. The free functions below
// test it and answer 0, false or null; they do not create the manager.
DisplayManager* s_Instance = nullptr;
// What SetDisplayShellCalls gave back in the manager's constructor; the destructor installs it
// again.
const DisplayShellCalls* s_PreviousDisplayCalls = nullptr;

// The engine's display list asks these.
int DisplayCount() { return ShellGetScreenCount(); }

bool DisplayAvailable(int index) { return ShellIsDisplayAvailable(ShellGetScreenAt(index)); }

// More than a query: a display that has no view or buffers yet gets them here, through
// EnsureDisplayIsInited.
void RenderingResolution(int index, int* outWidth, int* outHeight)
{
    ShellGetDisplayRenderingResolution(ShellGetScreenAt(index), outWidth, outHeight);
}

const DisplayShellCalls kDisplayListCalls = {DisplayCount, DisplayAvailable, RenderingResolution};

void ReportAssertion(const char* message, const char* file, int line)
{
    DebugLog(message, 0, file, line, kLogModeAssert);
}
}

// Points to pixels. The native scale wins where the screen has one, and a missing screen counts as
// 1.
float ScreenScale(const ShellScreen* screen)
{
    if (screen == nullptr)
        return 1.0f;
    if (screen->AnswersNativeScale())
    {
        const float native = screen->GetNativeScale();
        // A NaN would carry over into the surface's sizes, where its conversion to an integer is
        // undefined.
        return std::isnan(native) ? 1.0f : native;
    }
    return screen->GetScale();
}

// --- DisplayConnection ---

DisplayConnection::DisplayConnection(ShellScreen* screen)
    : m_NeedRecreateSurface(false), m_Screen(screen), m_Window(nullptr), m_View(nullptr), m_Surface(nullptr)
{
    // Negative means that nothing was requested; RecreateSurface takes sizes of zero or less as
    // the system size.
    m_RequestedRenderingSize[0] = -1.0;
    m_RequestedRenderingSize[1] = -1.0;
    m_ScreenSize[0] = 0.0;
    m_ScreenSize[1] = 0.0;
    if (screen != nullptr)
    {
        // The mode is chosen before its size is read, so that m_ScreenSize describes the preferred
        // mode and not the one the screen happened to be in.
        screen->SetCurrentModeToPreferred();
        screen->SetOverscanCompensation(2);
        m_ScreenSize[0] = screen->GetCurrentModeWidth();
        m_ScreenSize[1] = screen->GetCurrentModeHeight();
    }
}

DisplayConnection::~DisplayConnection()
{
    // The surface goes before the view, because an OpenGL ES record points at the view's layer
    // without holding a reference.
    DestroySurface();
    if (m_View != nullptr)
        m_View->Release();
    if (m_Window != nullptr)
        m_Window->Release();
}

void DisplayConnection::DestroySurface()
{
    if (m_Surface == nullptr)
        return;
    // The api field tells which structure the base pointer really is, and with it which buffers
    // have to be destroyed.
    if (m_Surface->api == apiMetal)
    {
        DestroySurfaceMTL(static_cast<QuarnDisplaySurfaceMTL*>(m_Surface));
        QUARN_FREE(kMemDefault, m_Surface);
        m_Surface = nullptr;
        return;
    }
    QuarnDisplaySurfaceGLES* surface = static_cast<QuarnDisplaySurfaceGLES*>(m_Surface);
    // The GL objects are destroyed first and the context last, as they belong to it.
    DestroyDisplayBuffersGLES(surface);
    DestroyTargetBuffersGLES(surface);
    DestroyDepthBufferGLES(surface);
    DestroyEngineSurfacesGLES(surface);
    if (surface->context != nullptr)
        GLESDestroyContext(surface->context);
    // The record came from QUARN_CALLOC and had no constructor run, so it is freed and not
    // deleted.
    QUARN_FREE(kMemDefault, m_Surface);
    m_Surface = nullptr;
}

// Both new objects are retained before the old ones are released. Passing the window already held
// would otherwise drop its last reference and leave a dangling pointer.
void DisplayConnection::CreateWithWindow(QuarnWindow* window, QuarnView* view)
{
    if (window != nullptr)
        window->Retain();
    if (view != nullptr)
        view->Retain();
    if (m_Window != nullptr)
        m_Window->Release();
    if (m_View != nullptr)
        m_View->Release();
    m_Window = window;
    m_View = view;
    if (view != nullptr)
    {
        const float scale = view->GetContentScaleFactor();
        // The bounds are rounded before they are scaled: a width of 100.4 at scale 2 gives 200,
        // not 200.8.
        m_ScreenSize[0] = static_cast<double>(std::roundf(view->GetBoundsWidth()) * scale);
        m_ScreenSize[1] = static_cast<double>(std::roundf(view->GetBoundsHeight()) * scale);
    }
}

// For screens other than the main one, whose window and view come from outside through
// CreateWithWindow. A second call leaves the existing view as it is.
void DisplayConnection::CreateView(bool rendering, bool showRightAway)
{
    if (m_Screen != nullptr && m_Screen == ShellGetMainScreen())
    {
        ReportAssertion("DisplayConnection for mainScreen should be created with createWithWindow:andView:", __FILE__,
                        __LINE__);
        return;
    }
    if (m_View != nullptr || m_Screen == nullptr)
        return;
    const float width = m_Screen->GetBoundsWidth();
    const float height = m_Screen->GetBoundsHeight();
    QuarnWindow* window = QUARN_NEW(QuarnWindow, kMemDefault)(m_Screen, width, height);
    QuarnView* view = QUARN_NEW(QuarnView, kMemDefault)(width, height, rendering);
    // Has to come before CreateWithWindow, which works out m_ScreenSize from the view's scale.
    view->SetContentScaleFactor(ScreenScale(m_Screen));
    CreateWithWindow(window, view);
    if (showRightAway)
    {
        window->AddSubview(view);
        window->MakeKeyAndVisible();
    }
    // The connection holds its own references now.
    view->Release();
    window->Release();
}

void DisplayConnection::ShouldShowWindow(bool show)
{
    if (m_Window == nullptr)
        return;
    m_Window->SetHidden(!show);
    // A hidden window is also taken off its screen, and showing it puts it back on the
    // connection's own.
    m_Window->SetScreen(show ? m_Screen : nullptr);
}

// Makes the record and, for OpenGL ES, the context, but no buffers. The record is zeroed, so its
// sizes and framebuffer of 0 make the first RecreateSurface on a view with a size treat the
// buffers as out of date. Further calls change nothing.
void DisplayConnection::InitRendering()
{
    if (m_Surface != nullptr)
        return;
    const int api = GetSelectedRenderingAPI();
    if (api == apiMetal)
    {
        QuarnDisplaySurfaceMTL* surface =
            static_cast<QuarnDisplaySurfaceMTL*>(QUARN_CALLOC(kMemDefault, 1, sizeof(QuarnDisplaySurfaceMTL)));
        InitSurfaceMTL(surface);
        m_Surface = surface;
    }
    else
    {
        QuarnDisplaySurfaceGLES* surface =
            static_cast<QuarnDisplaySurfaceGLES*>(QUARN_CALLOC(kMemDefault, 1, sizeof(QuarnDisplaySurfaceGLES)));
        surface->layer = m_View != nullptr ? m_View->GetLayer() : nullptr;
        // The same API and share group as the device's context.
        if (GLESContextHandle share = static_cast<GLESContextHandle>(EngineGetDeviceGLESContext()))
            surface->context = GLESCreateContext(api == apiOpenGLES2 ? 2 : 3, share);
        m_Surface = surface;
    }
    // The casts in DestroySurface, RecreateSurface, Present and the getters rest on this value, so
    // it has to match the structure allocated above.
    m_Surface->api = api;
}

void DisplayConnection::RecreateSurface(const RenderingSurfaceParams& params)
{
    // 1. The record.
    InitRendering();
    // Without a view there is no size to build buffers for; the record made above stays.
    if (m_Surface == nullptr || m_View == nullptr)
        return;
    QuarnDisplaySurfaceBase* surface = m_Surface;
    // 2. The new system size.
    const float scale = ScreenScale(m_Screen);
    const float systemWidth = m_View->GetBoundsWidth() * scale;
    const float systemHeight = m_View->GetBoundsHeight() * scale;
    m_ScreenSize[0] = systemWidth;
    m_ScreenSize[1] = systemHeight;
    // The fraction is cut off: bounds of 100.5 at scale 1.5 are 150.75, stored as 150. Comparing
    // whole pixels keeps a change smaller than a pixel from remaking the buffers.
    const uint32_t newWidth = static_cast<uint32_t>(systemWidth);
    const uint32_t newHeight = static_cast<uint32_t>(systemHeight);

    // 3. What changed, against the record as it was.
    const bool systemChanged = surface->systemWidth != newWidth || surface->systemHeight != newHeight;
    // Where multisampling isn't supported the wish is ignored here and stored as 0 below, so
    // asking for it again and again causes no rebuild.
    const bool msaaChanged = IsMSAASupported() && surface->sampleCount != params.sampleCount;
    const bool cvChanged = surface->useCVTextureCache != params.useCVTextureCache;
    const bool depthChanged = surface->disableDepthAndStencil != params.disableDepthAndStencil;
    // A positive size is compared with the present target, while zero or less means following the
    // system size. With a system width of 800 and a target width of 400, asking for 400 changes
    // nothing, but asking for -1 does, because the target must return to 800.
    const bool targetChanged =
        (params.width > 0 && static_cast<uint32_t>(params.width) != surface->targetWidth) ||
        (params.height > 0 && static_cast<uint32_t>(params.height) != surface->targetHeight) ||
        (params.width <= 0 && surface->targetWidth != surface->systemWidth) ||
        (params.height <= 0 && surface->targetHeight != surface->systemHeight);

    // 4. The new state.
    surface->disableDepthAndStencil = params.disableDepthAndStencil;
    surface->systemWidth = newWidth;
    surface->systemHeight = newHeight;
    // Uses the new system size, so a target that follows the display grows and shrinks with it in
    // the same call.
    surface->targetWidth = params.width > 0 ? static_cast<uint32_t>(params.width) : newWidth;
    surface->targetHeight = params.height > 0 ? static_cast<uint32_t>(params.height) : newHeight;
    surface->sampleCount = IsMSAASupported() ? params.sampleCount : 0;
    surface->useCVTextureCache = params.useCVTextureCache;
    surface->srgb = params.srgb;

    if (surface->api == apiMetal)
    {
        // The textures whose inputs changed. Their engine surfaces come with
        // the Metal back end.
        // A change of sRGB changes the layer's and the target's format.
        QuarnDisplaySurfaceMTL* metal = static_cast<QuarnDisplaySurfaceMTL*>(surface);
        // Must come after the new srgb value is stored, since the format is worked out from the
        // record and compared with the one in use.
        const bool formatChanged = metal->colorFormat != DisplayColorFormatMTL(metal);
        if (systemChanged || formatChanged)
            CreateDisplayBuffersMTL(metal);
        if (systemChanged || targetChanged || cvChanged || msaaChanged || formatChanged)
            CreateTargetBuffersMTL(metal);
        // Also covers a record that has no depth texture, even when nothing else differs.
        if (systemChanged || depthChanged || targetChanged || msaaChanged || metal->depthTexture == nullptr)
            CreateDepthBufferMTL(metal);
        return;
    }
    QuarnDisplaySurfaceGLES* gles = static_cast<QuarnDisplaySurfaceGLES*>(surface);
    // 5.-8. The buffers whose inputs changed, in order.
    bool displayRecreated = false;
    // A framebuffer of 0 means the display buffers were not made yet, as after InitRendering
    // alone.
    if (systemChanged || gles->displayFramebuffer == 0)
    {
        CreateDisplayBuffersGLES(gles);
        displayRecreated = true;
    }
    const bool targetInputsChanged = systemChanged || targetChanged || cvChanged || msaaChanged;
    if (targetInputsChanged)
        CreateTargetBuffersGLES(gles);
    // Moving the colour target into or out of the texture cache doesn't alter the depth buffer's
    // size or samples, so cvChanged is left out here.
    if (systemChanged || depthChanged || targetChanged || msaaChanged)
        CreateDepthBufferGLES(gles);
    // Last, because the engine's surfaces describe the buffers made in the steps above.
    if (targetInputsChanged || displayRecreated)
        CreateEngineSurfacesGLES(gles);
}

// Only takes note of the wish; the buffers of the frame in progress stay untouched until Present
// has shown it. Of several requests before that, the last one counts.
void DisplayConnection::RequestRenderingResolution(double width, double height)
{
    m_RequestedRenderingSize[0] = width;
    m_RequestedRenderingSize[1] = height;
    m_NeedRecreateSurface = true;
}

// Shows the frame first and changes the resolution afterwards, so a finished frame is not lost
// with its buffers. Without a surface a pending request is kept for a later call.
void DisplayConnection::Present()
{
    if (m_Surface == nullptr)
        return;
    // The presenting calls here are for OpenGL ES; a Metal surface goes straight on to the pending
    // request.
    if (m_Surface->api != apiMetal)
    {
        QuarnDisplaySurfaceGLES* surface = static_cast<QuarnDisplaySurfaceGLES*>(m_Surface);
        PreparePresentGLES(surface);
        PresentSurfaceGLES(surface);
    }
    if (!m_NeedRecreateSurface)
        return;
    // All settings but the size are taken from the present surface, so a new resolution doesn't
    // reset multisampling, sRGB or the depth choice.
    RenderingSurfaceParams params;
    params.sampleCount = m_Surface->sampleCount;
    params.width = static_cast<int32_t>(m_RequestedRenderingSize[0]);
    params.height = static_cast<int32_t>(m_RequestedRenderingSize[1]);
    params.srgb = m_Surface->srgb;
    params.disableDepthAndStencil = m_Surface->disableDepthAndStencil;
    params.useCVTextureCache = m_Surface->cvTextureCache != nullptr ? 1 : 0;
    RecreateSurface(params);
    m_NeedRecreateSurface = false;
    // Replaces the wish by what was really applied: a request of -1 x -1 on an 800 x 600 display
    // reads 800 x 600 from here on.
    m_RequestedRenderingSize[0] = m_Surface->targetWidth;
    m_RequestedRenderingSize[1] = m_Surface->targetHeight;
    // The device's back buffer follows the main display's new surfaces (its
    // records are copies of the ones just remade).
    if (s_Instance != nullptr && s_Instance->GetMainDisplay() == this)
        EngineSetBackBufferSurfaces(m_Surface->engineColorBuffer, m_Surface->engineDepthBuffer);
}

// A surface not made yet gives null quietly, whereas asking for the wrong API logs an assertion.
// Either way the caller has to handle null. GetSurfaceMTL does the same the other way round.
QuarnDisplaySurfaceGLES* DisplayConnection::GetSurfaceGLES() const
{
    if (m_Surface == nullptr)
        return nullptr;
    if (m_Surface->api == apiMetal)
    {
        ReportAssertion("_surface->api != apiMetal", __FILE__, __LINE__);
        return nullptr;
    }
    return static_cast<QuarnDisplaySurfaceGLES*>(m_Surface);
}

QuarnDisplaySurfaceMTL* DisplayConnection::GetSurfaceMTL() const
{
    if (m_Surface == nullptr)
        return nullptr;
    if (m_Surface->api != apiMetal)
    {
        ReportAssertion("_surface->api == apiMetal", __FILE__, __LINE__);
        return nullptr;
    }
    return static_cast<QuarnDisplaySurfaceMTL*>(m_Surface);
}

// --- DisplayManager ---

void DisplayManager::Initialize()
{
    // A second call is reported and keeps the first manager, as replacing it would lose the
    // connections it owns.
    if (s_Instance != nullptr)
    {
        ReportAssertion("[DisplayManager Initialize] called after creating handler", __FILE__, __LINE__);
        return;
    }
    s_Instance = QUARN_NEW(DisplayManager, kMemDefault)();
}

// Creates the manager on first use; InstancePointer is the way to look without creating one.
DisplayManager& DisplayManager::Instance()
{
    if (s_Instance == nullptr)
        s_Instance = QUARN_NEW(DisplayManager, kMemDefault)();
    return *s_Instance;
}

DisplayManager* DisplayManager::InstancePointer() { return s_Instance; }

void DisplayManager::Destroy()
{
    if (s_Instance == nullptr)
        return;
    DisplayManager* instance = s_Instance;
    // Cleared before the delete, so that whatever asks for displays during the teardown finds no
    // manager instead of one half destroyed.
    s_Instance = nullptr;
    QUARN_DELETE(instance, kMemDefault);
}

// s_Instance is still unset while this runs, so the free functions that test it report no displays
// until construction is over.
DisplayManager::DisplayManager() : m_Count(0), m_MainDisplay(nullptr)
{
    s_PreviousDisplayCalls = SetDisplayShellCalls(&kDisplayListCalls);
    ShellAddScreenObserver(this);
    for (int i = 0; i < ShellGetScreenCount(); ++i)
        RegisterScreen(ShellGetScreenAt(i));
    // Looked up after the loop, as the main screen's connection doesn't exist before it.
    m_MainDisplay = ObjectForKeyedSubscript(ShellGetMainScreen());
}

// Stops listening to screens first, so no connection is added while the rest are removed. Removing
// from the end saves moving entries.
DisplayManager::~DisplayManager()
{
    ShellRemoveScreenObserver(this);
    while (m_Count > 0)
        Remove(m_Count - 1);
    SetDisplayShellCalls(s_PreviousDisplayCalls);
    s_PreviousDisplayCalls = nullptr;
}

// Screens are compared by address; -1 means not registered.
int DisplayManager::Find(const ShellScreen* screen) const
{
    for (int i = 0; i < m_Count; ++i)
    {
        if (m_Screens[i] == screen)
            return i;
    }
    return -1;
}

// Closes the gap and keeps the order: removing index 1 from A, B, C leaves A, C. Indices above the
// removed one move down by one, so an index kept from earlier may now name another display.
void DisplayManager::Remove(int index)
{
    DisplayConnection* connection = m_Connections[index];
    for (int i = index; i + 1 < m_Count; ++i)
    {
        m_Screens[i] = m_Screens[i + 1];
        m_Connections[i] = m_Connections[i + 1];
    }
    --m_Count;
    // Forgotten before the delete, so that nothing can reach the dead connection as the main
    // display.
    if (m_MainDisplay == connection)
        m_MainDisplay = nullptr;
    QUARN_DELETE(connection, kMemDefault);
}

// A key that is no screen is reported as a mistake, while a screen that isn't registered simply
// gives null.
DisplayConnection* DisplayManager::ObjectForKeyedSubscript(const void* key) const
{
    if (!ShellIsScreen(key))
    {
        ReportAssertion("DisplayManager allows only UIScreen as subscript", __FILE__, __LINE__);
        return nullptr;
    }
    const int index = Find(static_cast<const ShellScreen*>(key));
    return index >= 0 ? m_Connections[index] : nullptr;
}

DisplayConnection* DisplayManager::GetDisplayAt(int index) const
{
    return index >= 0 && index < m_Count ? m_Connections[index] : nullptr;
}

// Ignores a null screen, and any screen once the arrays are full. The connection it adds has no
// window, view or surface yet; those follow on demand.
void DisplayManager::RegisterScreen(ShellScreen* screen)
{
    if (screen == nullptr || m_Count >= kMaxConnections)
        return;
    const int existing = Find(screen);
    DisplayConnection* connection = QUARN_NEW(DisplayConnection, kMemDefault)(screen);
    if (existing >= 0)
    {
        // A new connection replaces the one stored under the screen.
        DisplayConnection* old = m_Connections[existing];
        m_Connections[existing] = connection;
        // The main display follows the replacement before the old connection is deleted, so
        // m_MainDisplay doesn't point at freed memory in between.
        if (m_MainDisplay == old)
            m_MainDisplay = connection;
        QUARN_DELETE(old, kMemDefault);
        return;
    }
    m_Screens[m_Count] = screen;
    m_Connections[m_Count] = connection;
    ++m_Count;
}

void DisplayManager::UpdateDisplayListInQuarn() { EngineUpdateDisplayList(); }

// Passes over displays that have no surface yet, so the function called may rely on GetSurface not
// being null.
void DisplayManager::EnumerateDisplays(void (*function)(DisplayConnection& display, void* user), void* user)
{
    for (int i = 0; i < m_Count; ++i)
    {
        if (m_Connections[i]->GetSurface() != nullptr)
            function(*m_Connections[i], user);
    }
}

namespace
{
// Null for a display without a surface and for one of OpenGL ES, which lets the frame steps below
// skip both with one test.
QuarnDisplaySurfaceMTL* MetalSurfaceOf(DisplayConnection& display)
{
    QuarnDisplaySurfaceBase* surface = display.GetSurface();
    return surface != nullptr && surface->api == apiMetal ? static_cast<QuarnDisplaySurfaceMTL*>(surface) : nullptr;
}
}  // namespace

// Metal's frame steps take and drop each display's drawable; OpenGL ES has
// none.
void DisplayManager::StartFrameRendering()
{
    for (int i = 0; i < m_Count; ++i)
    {
        if (QuarnDisplaySurfaceMTL* surface = MetalSurfaceOf(*m_Connections[i]))
            StartFrameRenderingMTL(surface);
    }
}

void DisplayManager::EndFrameRendering()
{
    for (int i = 0; i < m_Count; ++i)
    {
        if (QuarnDisplaySurfaceMTL* surface = MetalSurfaceOf(*m_Connections[i]))
            EndFrameRenderingMTL(surface);
    }
}

void DisplayManager::Present()
{
    for (int i = 0; i < m_Count; ++i)
        m_Connections[i]->Present();
}

// The screen is registered before the engine is told, so that the count and sizes it asks for
// already include it.
void DisplayManager::ScreenDidConnect(ShellScreen* screen)
{
    RegisterScreen(screen);
    UpdateDisplayListInQuarn();
}

void DisplayManager::ScreenDidDisconnect(ShellScreen* screen)
{
    const int index = Find(screen);
    if (index >= 0)
    {
        QuarnDisplaySurfaceBase* surface = m_Connections[index]->GetSurface();
        // The cameras are detached while the surface's engine buffers still exist; Remove destroys
        // them, and a camera still drawing there would be left with a dead target.
        if (surface != nullptr)
            EngineDetachCamerasFromSurfaces(surface->engineColorBuffer, surface->engineDepthBuffer);
        Remove(index);
    }
    // Told after the removal, and also for a screen that was not registered.
    UpdateDisplayListInQuarn();
}

// --- Engine-to-shell functions ---

void EnsureDisplayIsInited(DisplayConnection* connection)
{
    if (connection == nullptr)
        return;
    // A screen other than the main one gets its window and view here and is shown at once.
    if (connection->GetView() == nullptr)
        connection->CreateView(true);
    const QuarnDisplaySurfaceBase* surface = connection->GetSurface();
    // For OpenGL ES a record alone is not enough: InitRendering makes one without buffers, and the
    // framebuffer of 0 gives that away.
    const bool missing = surface == nullptr ||
                         (surface->api != apiMetal &&
                          static_cast<const QuarnDisplaySurfaceGLES*>(surface)->displayFramebuffer == 0);
    if (!missing)
        return;
    // No multisampling, both sizes following the system, no sRGB, depth as the engine wants it and
    // no texture cache.
    RenderingSurfaceParams params = {0, -1, -1, 0, EngineGetDisableDepthAndStencil() ? 1 : 0, 0};
    connection->RecreateSurface(params);
    const int api = connection->GetSurface() != nullptr ? connection->GetSurface()->api : 0;
    // Making the buffers of another display may have left a different context current, so the main
    // display's is put back for the device. If there is none, the current context is cleared.
    if (api != apiMetal)
        ShellSetCurrentGLContext(ShellGetMainGLESContext());
}

void RecreateMainDisplaySurface(const RenderingSurfaceParams& params)
{
    DisplayConnection* main = s_Instance != nullptr ? s_Instance->GetMainDisplay() : nullptr;
    if (main == nullptr)
        return;
    // A copy, so that the delegate can change the settings before they are used without touching
    // the caller's.
    RenderingSurfaceParams applied = params;
    RenderPluginDelegate* delegate = GetRenderDelegate();
    if (delegate != nullptr && delegate->Answers(kRenderEventBeforeMainDisplaySurfaceRecreate))
        delegate->OnBeforeMainDisplaySurfaceRecreate(&applied);
    main->RecreateSurface(applied);
    // The device gets the new surfaces before the delegate hears that the change is done, so it
    // already finds them in place.
    if (QuarnDisplaySurfaceBase* surface = main->GetSurface())
        EngineSetBackBufferSurfaces(surface->engineColorBuffer, surface->engineDepthBuffer);
    if (delegate != nullptr && delegate->Answers(kRenderEventAfterMainDisplaySurfaceRecreate))
        delegate->OnAfterMainDisplaySurfaceRecreate();
}

int ShellGetDisplayCount() { return s_Instance != nullptr ? s_Instance->GetDisplayCount() : 0; }

bool ShellIsDisplayAvailable(const void* screen)
{
    return s_Instance != nullptr && ShellIsScreen(screen) && s_Instance->Display(screen) != nullptr;
}

// Gives the size of the screen in pixels, setting the display up first if need be. Something that
// isn't a registered screen gives 0 x 0.
void ShellGetDisplaySystemResolution(const void* screen, int* outWidth, int* outHeight)
{
    DisplayConnection* connection = s_Instance != nullptr && ShellIsScreen(screen) ? s_Instance->Display(screen)
                                                                                    : nullptr;
    EnsureDisplayIsInited(connection);
    const QuarnDisplaySurfaceBase* surface = connection != nullptr ? connection->GetSurface() : nullptr;
    *outWidth = surface != nullptr ? static_cast<int>(surface->systemWidth) : 0;
    *outHeight = surface != nullptr ? static_cast<int>(surface->systemHeight) : 0;
}

// Differs from the system resolution once a size was requested: an 800 x 600 display asked to
// render at 400 x 300 reports 400 x 300 here.
void ShellGetDisplayRenderingResolution(const void* screen, int* outWidth, int* outHeight)
{
    DisplayConnection* connection = s_Instance != nullptr && ShellIsScreen(screen) ? s_Instance->Display(screen)
                                                                                    : nullptr;
    EnsureDisplayIsInited(connection);
    const QuarnDisplaySurfaceBase* surface = connection != nullptr ? connection->GetSurface() : nullptr;
    *outWidth = surface != nullptr ? static_cast<int>(surface->targetWidth) : 0;
    *outHeight = surface != nullptr ? static_cast<int>(surface->targetHeight) : 0;
}

// The context stays the property of the display's connection and must not be destroyed by the
// caller. It is null under Metal and as long as the main display has no record.
GLESContextHandle ShellGetMainGLESContext()
{
    DisplayConnection* main = s_Instance != nullptr ? s_Instance->GetMainDisplay() : nullptr;
    const QuarnDisplaySurfaceBase* surface = main != nullptr ? main->GetSurface() : nullptr;
    if (surface == nullptr || surface->api == apiMetal)
        return nullptr;
    return static_cast<const QuarnDisplaySurfaceGLES*>(surface)->context;
}

void ShellStartFrameRendering()
{
    if (s_Instance != nullptr)
        s_Instance->StartFrameRendering();
}

void ShellEndFrameRendering()
{
    if (s_Instance != nullptr)
        s_Instance->EndFrameRendering();
}

// Takes down the engine's surfaces while the connections, their contexts and their buffers remain.
// The blit program is not tied to one display, so it goes once after the loop, with or without a
// manager.
void ShellDestroyDisplaySurfaces()
{
    if (s_Instance != nullptr)
    {
        for (int i = 0; i < s_Instance->GetDisplayCount(); ++i)
        {
            QuarnDisplaySurfaceBase* surface = s_Instance->GetDisplayAt(i)->GetSurface();
            if (surface != nullptr && surface->api != apiMetal)
                DestroyEngineSurfacesGLES(static_cast<QuarnDisplaySurfaceGLES*>(surface));
        }
    }
    DestroyDisplayBlitProgramGLES();
}

void ShellBindMainDisplayTarget()
{
    DisplayConnection* main = s_Instance != nullptr ? s_Instance->GetMainDisplay() : nullptr;
    const QuarnDisplaySurfaceBase* surface = main != nullptr ? main->GetSurface() : nullptr;
    // Without a surface the engine's present target is left as it was.
    if (surface != nullptr)
        EngineSetRenderTargetSurfaces(surface->engineColorBuffer, surface->engineDepthBuffer);
}

void ShellSetCurrentGLContext(GLESContextHandle context)
{
    if (context != nullptr)
        GLESMakeCurrent(context, nullptr);
    else
        GLESClearCurrent();
}

// --- The OpenGL ES device's shell and the engine's display list ---

namespace
{
// The context made at API selection, until the main display has its own.
GLESContextHandle s_ShellContext = nullptr;
// The calls that were in place before this shell; they return when it is uninstalled.
const ShellCallsGLES* s_PreviousCalls = nullptr;
// Keeps a second installation from storing this file's own calls as the previous ones, which would
// make them impossible to remove.
bool s_Installed = false;

// Hands over from the context made at installation to the main display's own. It fails when there
// is no main display or its surface gives no context, as under Metal, and the earlier context then
// stays.
bool CreateMasterGraphicsContext(int api)
{
    if (s_Instance == nullptr || s_Instance->GetMainDisplay() == nullptr)
        return false;
    DisplayConnection* main = s_Instance->GetMainDisplay();
    // Enough to get the context; the buffers can wait until the surface is recreated.
    main->InitRendering();
    GLESContextHandle context = ShellGetMainGLESContext();
    if (context == nullptr)
        return false;
    // The new context becomes current before the old one is destroyed, so the thread isn't left on
    // a dead context.
    ShellSetCurrentGLContext(context);
    if (s_ShellContext != nullptr)
    {
        GLESDestroyContext(s_ShellContext);
        s_ShellContext = nullptr;
    }
    return true;
}

void* CurrentContext() { return GLESGetCurrentContext(); }

bool MakeMainContextCurrent()
{
    GLESContextHandle context = ShellGetMainGLESContext();
    if (context == nullptr)
        return false;
    // Switching is skipped when the context is already current.
    if (GLESGetCurrentContext() != context)
        ShellSetCurrentGLContext(context);
    return true;
}

void ClearCurrentContext() { GLESClearCurrent(); }

void PresentFrame()
{
    if (s_Instance != nullptr)
        s_Instance->Present();
}

const ShellCallsGLES kDisplayShellCalls = {
    CreateMasterGraphicsContext, CurrentContext, MakeMainContextCurrent, ClearCurrentContext, nullptr, nullptr,
    PresentFrame, nullptr,
};

}

// Calling it again after success does nothing and returns true. After a failure a context already
// made is kept and used by the next try.
bool InstallDisplayShellGLES(int api)
{
    if (s_Installed)
        return true;
    // The context chosen at API selection: the main display's context shares
    // its objects.
    if (s_ShellContext == nullptr)
        s_ShellContext = GLESCreateContext(api == apiOpenGLES2 ? 2 : 3, nullptr);
    if (s_ShellContext == nullptr || !GLESMakeCurrent(s_ShellContext, nullptr))
        return false;
    // The calls are swapped once a context is current, so a failed installation leaves the
    // previous shell at work.
    s_PreviousCalls = SetShellCallsGLES(&kDisplayShellCalls);
    s_Installed = true;
    return true;
}

void UninstallDisplayShellGLES()
{
    if (!s_Installed)
        return;
    SetShellCallsGLES(s_PreviousCalls);
    // Still set only if the main display did not take over. The display's own context isn't
    // touched here; it goes with its connection.
    if (s_ShellContext != nullptr)
    {
        GLESDestroyContext(s_ShellContext);
        s_ShellContext = nullptr;
    }
    s_Installed = false;
}
