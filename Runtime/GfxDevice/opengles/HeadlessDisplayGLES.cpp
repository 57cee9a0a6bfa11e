#include "Runtime/GfxDevice/opengles/HeadlessDisplayGLES.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ShellGLES.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"

#include <cstdlib>
#include <cstring>

namespace
{
HeadlessDisplayGLES* s_Active = nullptr;
}

HeadlessDisplayGLES::HeadlessDisplayGLES(int width, int height, bool softwareRasterizer)
    : m_Width(width > 0 ? width : 1),
      m_Height(height > 0 ? height : 1),
      m_Context(nullptr),
      m_Surface(nullptr),
      m_PresentCount(0),
      m_LastFrame(kMemGfxDevice),
      m_PreviousCalls(nullptr),
      m_PresentHandler(nullptr),
      m_PresentUser(nullptr),
      m_Installed(false)
{
    if (softwareRasterizer)
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    m_Context = GLESCreateContext(3, nullptr);
    if (m_Context != nullptr)
        m_Surface = GLESCreatePbufferSurface(m_Width, m_Height);
}

HeadlessDisplayGLES::~HeadlessDisplayGLES()
{
    if (m_Installed)
    {
        SetShellCallsGLES(m_PreviousCalls);
        if (s_Active == this)
            s_Active = nullptr;
    }
    if (GLESGetCurrentContext() == m_Context)
        GLESClearCurrent();
    GLESDestroySurface(m_Surface);
    GLESDestroyContext(m_Context);
}

void HeadlessDisplayGLES::Install()
{
    if (m_Installed)
        return;
    s_Active = this;
    m_PreviousCalls = SetShellCallsGLES(&kShellCalls);
    m_Installed = true;
}

void HeadlessDisplayGLES::AttachDevice(GfxDeviceGLES& device)
{
    device.SetDisplaySurfaces(m_Width, m_Height, 1);
    // As a shell's display surfaces do: the cameras' screen rects come from
    // the engine's screen size, which stays 0 x 0 until a surface reports it.
    SetScreenSizeFromSurface(m_Width, m_Height);
}

bool HeadlessDisplayGLES::ReadFrame(dynamic_array<uint8_t>& outPixels) const
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (gl == nullptr || gl->gl.glReadPixels == nullptr)
        return false;
    const size_t rowBytes = static_cast<size_t>(m_Width) * 4;
    dynamic_array<uint8_t> bottomUp(rowBytes * static_cast<size_t>(m_Height), kMemGfxDevice);
    const GLuint previousRead = gl->GetBoundFramebuffer(1);
    gl->BindFramebuffer(1, 0);
    gl->gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->gl.glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    gl->BindFramebuffer(1, previousRead);
    outPixels.resize_uninitialized(bottomUp.size());
    for (int row = 0; row < m_Height; ++row)
        std::memcpy(outPixels.data() + rowBytes * static_cast<size_t>(row),
                    bottomUp.data() + rowBytes * static_cast<size_t>(m_Height - 1 - row), rowBytes);
    return true;
}

bool HeadlessDisplayGLES::CreateMasterContext(int api)
{
    return s_Active != nullptr && s_Active->IsReady() && GLESMakeCurrent(s_Active->m_Context, s_Active->m_Surface);
}

void* HeadlessDisplayGLES::GetCurrentContext() { return GLESGetCurrentContext(); }

bool HeadlessDisplayGLES::MakeMainContextCurrent()
{
    if (s_Active == nullptr || !s_Active->IsReady())
        return false;
    if (GLESGetCurrentContext() == s_Active->m_Context)
        return true;
    return GLESMakeCurrent(s_Active->m_Context, s_Active->m_Surface);
}

void HeadlessDisplayGLES::ClearCurrentContext() { GLESClearCurrent(); }

bool HeadlessDisplayGLES::Present()
{
    if (!ReadFrame(m_LastFrame))
        return false;
    ++m_PresentCount;
    return true;
}

void HeadlessDisplayGLES::PresentFrame()
{
    if (s_Active == nullptr)
        return;
    if (s_Active->m_PresentHandler != nullptr)
        s_Active->m_PresentHandler(s_Active->m_PresentUser);
    else
        s_Active->Present();
}

const ShellCallsGLES HeadlessDisplayGLES::kShellCalls = {
    CreateMasterContext, GetCurrentContext, MakeMainContextCurrent, ClearCurrentContext, nullptr, nullptr,
    PresentFrame,        nullptr,
};
