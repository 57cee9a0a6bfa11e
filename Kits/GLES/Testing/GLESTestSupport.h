// Test support for code that needs a real OpenGL ES context: puts Mesa on
// its software rasteriser (llvmpipe) whatever the machine has, then makes an
// OpenGL ES 3 context current on the calling thread with a small pbuffer as
// framebuffer 0. Each test process opens the EGL display once; keep contexts
// few, since every test runs in a process of its own. Included by tests and
// benchmarks only.
#pragma once

#include "Kits/GLES/GLESContext.h"

#include <cstdlib>

namespace glestest
{
// Must run before the display opens: Mesa picks its driver then.
inline void UseSoftwareRasterizer()
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

class ScopedGLESContext
{
public:
    explicit ScopedGLESContext(int width = 16, int height = 16)
    {
        UseSoftwareRasterizer();
        m_Context = GLESCreateContext(3, nullptr);
        m_Surface = GLESCreatePbufferSurface(width, height);
        m_Current = m_Context != nullptr && m_Surface != nullptr && GLESMakeCurrent(m_Context, m_Surface);
    }
    ~ScopedGLESContext()
    {
        GLESClearCurrent();
        GLESDestroySurface(m_Surface);
        GLESDestroyContext(m_Context);
    }
    ScopedGLESContext(const ScopedGLESContext&) = delete;
    ScopedGLESContext& operator=(const ScopedGLESContext&) = delete;

    // True when the context exists and is current.
    bool IsCurrent() const { return m_Current; }
    GLESContextHandle GetContext() const { return m_Context; }
    GLESSurfaceHandle GetSurface() const { return m_Surface; }

private:
    GLESContextHandle m_Context = nullptr;
    GLESSurfaceHandle m_Surface = nullptr;
    bool m_Current = false;
};
}
