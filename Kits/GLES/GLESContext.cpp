/*
 * Opens one surfaceless EGL display for the process and makes OpenGL ES contexts and pbuffer
 * surfaces on it. Creation and make-current go through GLESInitializeDisplay, while the destroy,
 * release and query calls just test the ready flag and do nothing before the display exists. One
 * configuration serves contexts and pbuffers alike, so they can be made current together. Handles
 * are EGL pointers under another type. A mutex-guarded list of live contexts decides which handles
 * may be shared with or destroyed, and a per-thread counter tells callers about make-current
 * calls.
 */
#include "Kits/GLES/GLESContext.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace
{
struct GLESDisplayState
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    // Set last by OpenDisplay, so a thread that reads true also sees the finished display and
    // config. It is atomic because the destroy and release calls read it without going through the
    // once flag.
    std::atomic<bool> ready{false};
};

GLESDisplayState s_Display;
// Per thread: a make-current on another thread never changes what this
// thread's framebuffer 0 is.
thread_local uint32_t s_MakeCurrentCount = 0;
// A failed opening counts as done too: OpenDisplay returns normally, so later calls answer false
// without a second attempt or a second log line.
std::once_flag s_DisplayOnce;

// The contexts this kit made and has not destroyed: a share handle must be
// one of them.
std::mutex s_ContextsMutex;
std::vector<EGLContext>& LiveContexts()
{
    // Never destroyed: the list outlives static destruction.
    static std::vector<EGLContext>* s_Contexts = new std::vector<EGLContext>();
    return *s_Contexts;
}

bool IsLiveContext(EGLContext context)
{
    std::lock_guard<std::mutex> lock(s_ContextsMutex);
    const std::vector<EGLContext>& contexts = LiveContexts();
    return std::find(contexts.begin(), contexts.end(), context) != contexts.end();
}

void OpenDisplay()
{
    // The surfaceless platform needs no window system: the display is made
    // through the platform extension, not eglGetDisplay, so EGL_PLATFORM in
    // the environment does not matter.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // EGL answers null here when it cannot list extensions without a display. A driver that merely
    // lacks the surfaceless platform passes this test and fails below with EGL_NO_DISPLAY.
    if (clientExtensions == nullptr || getPlatformDisplay == nullptr)
    {
        LogFormat(kLogModeError, 0, "GLES kit: EGL has no platform displays (%s)",
                  clientExtensions != nullptr ? clientExtensions : "no client extensions");
        return;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE)
    {
        LogFormat(kLogModeError, 0, "GLES kit: the surfaceless EGL display did not open (EGL error 0x%x)",
                  static_cast<unsigned>(eglGetError()));
        return;
    }
    // Sizes are minimums to EGL, not exact values. The pbuffer bit is asked for because
    // GLESCreatePbufferSurface uses this same config.
    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
        EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be tested as well as
    // the result.
    if (eglChooseConfig(display, configAttributes, &config, 1, &count) != EGL_TRUE || count < 1)
    {
        LogFormat(kLogModeError, 0, "GLES kit: no OpenGL ES 3 pbuffer configuration on EGL %d.%d", major, minor);
        eglTerminate(display);
        return;
    }
    // Both fields must be in place before ready turns true, since other threads may use them from
    // that moment.
    s_Display.display = display;
    s_Display.config = config;
    s_Display.ready = true;
}

EGLContext ToEGL(GLESContextHandle context) { return reinterpret_cast<EGLContext>(context); }
EGLSurface ToEGL(GLESSurfaceHandle surface) { return reinterpret_cast<EGLSurface>(surface); }
}

bool GLESInitializeDisplay()
{
    // Threads that arrive during the opening wait here until it has finished, so the flag read
    // below is final.
    std::call_once(s_DisplayOnce, OpenDisplay);
    return s_Display.ready;
}

GLESContextHandle GLESCreateContext(int majorVersion, GLESContextHandle shareWith)
{
    if (!GLESInitializeDisplay())
        return nullptr;
    // The bound API is per-thread EGL state, so it is set with each creation and not once with the
    // display.
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
    {
        LogFormat(kLogModeError, 0, "GLES kit: EGL does not offer OpenGL ES");
        return nullptr;
    }
    // The request is folded to 2.0 or 3.0: 1 asks for 2.0, and 7 asks for 3.0. EGL may return a
    // later compatible version.
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION, majorVersion >= 3 ? 3 : 2,
        EGL_CONTEXT_MINOR_VERSION, 0,
        EGL_NONE,
    };
    EGLContext share = shareWith != nullptr ? ToEGL(shareWith) : EGL_NO_CONTEXT;
    // The handle is compared by value with the live list before EGL sees it, so a stale or foreign
    // pointer is refused without being dereferenced.
    if (share != EGL_NO_CONTEXT && !IsLiveContext(share))
    {
        LogFormat(kLogModeError, 0, "GLES kit: creating an OpenGL ES %d context failed (the context to share with "
                  "is not one of the kit's)", majorVersion);
        return nullptr;
    }
    EGLContext context = eglCreateContext(s_Display.display, s_Display.config, share, attributes);
    if (context == EGL_NO_CONTEXT)
    {
        LogFormat(kLogModeError, 0, "GLES kit: creating an OpenGL ES %d context failed (EGL error 0x%x)",
                  majorVersion, static_cast<unsigned>(eglGetError()));
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(s_ContextsMutex);
        LiveContexts().push_back(context);
    }
    return reinterpret_cast<GLESContextHandle>(context);
}

void GLESDestroyContext(GLESContextHandle context)
{
    if (context == nullptr || !s_Display.ready)
        return;
    {
        // Removing the entry under the lock settles who destroys the context: a second call with
        // the same handle finds nothing and returns. The lock ends before the EGL calls.
        std::lock_guard<std::mutex> lock(s_ContextsMutex);
        std::vector<EGLContext>& contexts = LiveContexts();
        auto found = std::find(contexts.begin(), contexts.end(), ToEGL(context));
        if (found == contexts.end())
            return;
        contexts.erase(found);
    }
    // EGL puts off destroying a context while it is current, so it is released here first. If it
    // is current on another thread, it lives on there until that thread releases it.
    if (eglGetCurrentContext() == ToEGL(context))
        eglMakeCurrent(s_Display.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(s_Display.display, ToEGL(context));
}

GLESSurfaceHandle GLESCreatePbufferSurface(int width, int height)
{
    if (!GLESInitializeDisplay())
        return nullptr;
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(s_Display.display, s_Display.config, attributes);
    if (surface == EGL_NO_SURFACE)
    {
        LogFormat(kLogModeError, 0, "GLES kit: creating a %d x %d pbuffer failed (EGL error 0x%x)", width, height,
                  static_cast<unsigned>(eglGetError()));
        return nullptr;
    }
    return reinterpret_cast<GLESSurfaceHandle>(surface);
}

void GLESDestroySurface(GLESSurfaceHandle surface)
{
    if (surface == nullptr || !s_Display.ready)
        return;
    // The surface may be bound for drawing, reading or both, and either use would delay its
    // destruction. Releasing it leaves the thread with no current context, not just without the
    // surface.
    if (eglGetCurrentSurface(EGL_DRAW) == ToEGL(surface) || eglGetCurrentSurface(EGL_READ) == ToEGL(surface))
        eglMakeCurrent(s_Display.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(s_Display.display, ToEGL(surface));
}

bool GLESMakeCurrent(GLESContextHandle context, GLESSurfaceHandle surface)
{
    return GLESMakeCurrentDrawRead(context, surface, surface);
}

bool GLESMakeCurrentDrawRead(GLESContextHandle context, GLESSurfaceHandle draw, GLESSurfaceHandle read)
{
    if (context == nullptr || !GLESInitializeDisplay())
        return false;
    EGLSurface drawSurface = draw != nullptr ? ToEGL(draw) : EGL_NO_SURFACE;
    EGLSurface readSurface = read != nullptr ? ToEGL(read) : EGL_NO_SURFACE;
    const bool made = eglMakeCurrent(s_Display.display, drawSurface, readSurface, ToEGL(context)) == EGL_TRUE;
    // Counted even when EGL refuses, so a higher count does not prove that the surfaces changed.
    ++s_MakeCurrentCount;
    return made;
}

void GLESClearCurrent()
{
    if (!s_Display.ready)
        return;
    eglMakeCurrent(s_Display.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    ++s_MakeCurrentCount;
}

uint32_t GLESGetMakeCurrentCount() { return s_MakeCurrentCount; }

GLESContextHandle GLESGetCurrentContext()
{
    // eglGetCurrentContext needs no display; before the display exists no
    // context of ours can be current.
    if (!s_Display.ready)
        return nullptr;
    EGLContext context = eglGetCurrentContext();
    return context == EGL_NO_CONTEXT ? nullptr : reinterpret_cast<GLESContextHandle>(context);
}
