#pragma once

// The display manager: one DisplayConnection per connected screen, each with
// its window, its view and one render-surface record holding the native GPU
// objects of that screen (OpenGL ES framebuffers and renderbuffers, or the
// Metal layer's objects) and the engine surfaces that wrap them. The manager
// follows screens being connected and disconnected, publishes the list to
// the engine and fans the frame steps (start, present, end) out to every
// display. The main screen's connection is given the main window and the
// game view at launch; other screens get theirs on first use.
//
// The OpenGL ES steps that make, present and destroy a record's buffers are
// in GlesHelper.h; the Metal steps, over the Metal stand-in (Kits/Metal),
// in MetalHelper.h: a Metal record holds the layer, its textures and the
// frame's drawable, but its engine surfaces stay null until the Metal back
// end exists.
//
// Main thread only.

#include "Kits/GLES/GLESContext.h"
#include "Kits/Shell/ShellScreen.h"

#include <cstdint>

struct GfxRenderSurface;
struct GLESDrawableLayer;
class QuarnWindow;
class QuarnView;

// Graphics API codes.
enum
{
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

// One per display, zero-filled when made; the API's record extends it.
struct QuarnDisplaySurfaceBase
{
    GfxRenderSurface* engineColorBuffer;
    GfxRenderSurface* engineDepthBuffer;
    // Only when rendering goes to an off-screen target: the display's own
    // (presentable) buffer and its depth.
    GfxRenderSurface* systemColorBuffer;
    GfxRenderSurface* systemDepthBuffer;
    void* cvTextureCache;
    void* cvTextureCacheTexture;
    void* cvPixelBuffer;
    uint32_t targetWidth;
    uint32_t targetHeight;
    uint32_t systemWidth;
    uint32_t systemHeight;
    int32_t sampleCount;
    int32_t useCVTextureCache;
    int32_t srgb;
    int32_t disableDepthAndStencil;
    int32_t allowScreenshot;
    int32_t api;
};

struct QuarnDisplaySurfaceGLES : QuarnDisplaySurfaceBase
{
    GLESDrawableLayer* layer;
    GLESContextHandle context;
    uint32_t displayFramebuffer;
    uint32_t displayColorRenderbuffer;
    uint32_t targetFramebuffer;
    uint32_t targetColorRT;  // a texture
    uint32_t msaaFramebuffer;
    uint32_t msaaColorRenderbuffer;
    // Over targetColorRT, only with both MSAA and an off-screen target.
    GfxRenderSurface* resolvedColorBuffer;
    uint32_t depthRenderbuffer;
    uint32_t colorFormat;  // 0x8058
    uint32_t depthFormat;  // 0x88F0 packed depth-stencil, else 0x81A6
};

struct QuarnDisplaySurfaceMTL : QuarnDisplaySurfaceBase
{
    void* layer;
    void* device;
    void* commandQueue;
    void* drawable;
    void* drawableTexture;
    void* targetColorRT;
    void* targetAAColorRT;
    void* depthTexture;
    void* stencilTexture;
    uint32_t colorFormat;  // 80 BGRA8, 81 BGRA8 sRGB
    uint32_t reserved;
};

struct RenderingSurfaceParams
{
    int32_t sampleCount;
    // 0 or less: the display's own size.
    int32_t width;
    int32_t height;
    int32_t srgb;
    int32_t disableDepthAndStencil;
    int32_t useCVTextureCache;
};

// The screen's native scale when it answers one (1 when that is not a
// number), else its scale. Every pixel size of the displays uses it.
float ScreenScale(const ShellScreen* screen);

class DisplayConnection
{
public:
    // The screen runs its preferred mode with overscan compensation 2.
    explicit DisplayConnection(ShellScreen* screen);
    // Destroys the record's buffers and engine surfaces, then releases the
    // view and the window.
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // Keeps (retains) the window and view; the screen size becomes the
    // view's bounds, each rounded, times its content scale.
    void CreateWithWindow(QuarnWindow* window, QuarnView* view);
    void CreateView(bool rendering) { CreateView(rendering, true); }
    // A window over the screen and a view of its size (a rendering view when
    // asked). The main screen's connection is made with CreateWithWindow:
    // asking here reports an assertion and makes nothing.
    void CreateView(bool rendering, bool showRightAway);
    // A shown window is placed on the screen, a hidden one on none.
    void ShouldShowWindow(bool show);
    // Makes the surface record once.
    void InitRendering();
    void RecreateSurface(const RenderingSurfaceParams& params);
    // Takes effect after the next present.
    void RequestRenderingResolution(double width, double height);
    void Present();

    ShellScreen* GetScreen() const { return m_Screen; }
    QuarnWindow* GetWindow() const { return m_Window; }
    QuarnView* GetView() const { return m_View; }
    double GetScreenWidth() const { return m_ScreenSize[0]; }
    double GetScreenHeight() const { return m_ScreenSize[1]; }
    QuarnDisplaySurfaceBase* GetSurface() const { return m_Surface; }
    // The record typed for one API; the other API's record reports an
    // assertion and gives null.
    QuarnDisplaySurfaceGLES* GetSurfaceGLES() const;
    QuarnDisplaySurfaceMTL* GetSurfaceMTL() const;
    bool NeedsRecreateSurface() const { return m_NeedRecreateSurface; }
    double GetRequestedRenderingWidth() const { return m_RequestedRenderingSize[0]; }
    double GetRequestedRenderingHeight() const { return m_RequestedRenderingSize[1]; }

private:
    void DestroySurface();

    bool m_NeedRecreateSurface;
    double m_RequestedRenderingSize[2];
    ShellScreen* m_Screen;
    QuarnWindow* m_Window;
    QuarnView* m_View;
    double m_ScreenSize[2];
    QuarnDisplaySurfaceBase* m_Surface;
};

class DisplayManager : private ShellScreenObserver
{
public:
    // Creates the instance; when it exists already, reports
    // "[DisplayManager Initialize] called after creating handler" and keeps
    // it.
    static void Initialize();
    // The instance, created on first use.
    static DisplayManager& Instance();
    static DisplayManager* InstancePointer();
    // Destroys the instance and its connections (shutdown and tests).
    static void Destroy();

    // The connection of a screen, null when none. Any other key reports
    // "DisplayManager allows only UIScreen as subscript" and gives null.
    DisplayConnection* ObjectForKeyedSubscript(const void* key) const;
    DisplayConnection* operator[](const void* key) const { return ObjectForKeyedSubscript(key); }
    DisplayConnection* Display(const void* screen) const { return ObjectForKeyedSubscript(screen); }
    DisplayConnection* DisplayAvailable(const void* screen) const { return ObjectForKeyedSubscript(screen); }
    DisplayConnection* GetMainDisplay() const { return m_MainDisplay; }
    int GetDisplayCount() const { return m_Count; }
    // The connection at a position in screen order (null outside).
    DisplayConnection* GetDisplayAt(int index) const;

    void RegisterScreen(ShellScreen* screen);
    // The engine rebuilds its display list.
    void UpdateDisplayListInQuarn();
    // Calls the function with every connection that has a surface.
    void EnumerateDisplays(void (*function)(DisplayConnection& display, void* user), void* user);
    void StartFrameRendering();
    void EndFrameRendering();
    void Present();

    void ScreenDidConnect(ShellScreen* screen) override;
    void ScreenDidDisconnect(ShellScreen* screen) override;

    // Use Destroy.
    ~DisplayManager();

private:
    DisplayManager();
    int Find(const ShellScreen* screen) const;
    void Remove(int index);

    enum { kMaxConnections = 16 };
    ShellScreen* m_Screens[kMaxConnections];
    DisplayConnection* m_Connections[kMaxConnections];
    int m_Count;
    DisplayConnection* m_MainDisplay;
};

// Makes sure the connection has a view and a surface (a default one: no
// samples, the display's size, depth by the player setting), then makes the
// main display's context current again.
void EnsureDisplayIsInited(DisplayConnection* connection);

// What the game view does when the main display's surface is re-created:
// tells the render delegate (before, with the parameters, and after),
// re-creates the surface and makes its engine surfaces the device's back
// buffer.
void RecreateMainDisplaySurface(const RenderingSurfaceParams& params);

// Engine-to-shell functions of the displays.
int ShellGetDisplayCount();
bool ShellIsDisplayAvailable(const void* screen);
void ShellGetDisplaySystemResolution(const void* screen, int* outWidth, int* outHeight);
void ShellGetDisplayRenderingResolution(const void* screen, int* outWidth, int* outHeight);
GLESContextHandle ShellGetMainGLESContext();
void ShellStartFrameRendering();
void ShellEndFrameRendering();
// Destroys the engine surfaces of every display (engine shutdown).
void ShellDestroyDisplaySurfaces();
// Makes the main display's engine surfaces the render target.
void ShellBindMainDisplayTarget();
// Makes the context current on the calling thread (null: none). The
// current context is answered by ShellGetCurrentGLContext (ShellGLES.h).
void ShellSetCurrentGLContext(GLESContextHandle context);

// Installs the display manager as the OpenGL ES device's shell (master
// context = the main display's, present = every display's present); the
// manager itself is the engine's display list source while it exists. The API code is 2 or 3. Returns false
// when the shell's context cannot be made.
bool InstallDisplayShellGLES(int api);
void UninstallDisplayShellGLES();
