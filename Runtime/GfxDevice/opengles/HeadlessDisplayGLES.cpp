#include "Runtime/GfxDevice/opengles/HeadlessDisplayGLES.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ShellGLES.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"

#include <cstdlib>
#include <cstring>

#include <emmintrin.h>

namespace
{
HeadlessDisplayGLES* s_Active = nullptr;

// A frame's fence is waited for in steps of a second until it signals.
const GLuint64 kFenceWaitStep = 1000000000ull;

bool HasFences(const GLInterfaceGLES& gl)
{
    return gl.gl.glFenceSync != nullptr && gl.gl.glClientWaitSync != nullptr && gl.gl.glDeleteSync != nullptr;
}

// One row of BGRA pixels as RGBA: red and blue change places, four pixels at
// a time.
void CopyRowSwappingRedAndBlue(const uint8_t* source, uint8_t* destination, size_t pixels)
{
    const __m128i greenAndAlpha = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
    const __m128i low = _mm_set1_epi32(0xFF);
    size_t i = 0;
    for (; i + 4 <= pixels; i += 4)
    {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * 4));
        const __m128i swapped = _mm_or_si128(
            _mm_and_si128(p, greenAndAlpha),
            _mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, low), 16), _mm_and_si128(_mm_srli_epi32(p, 16), low)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i * 4), swapped);
    }
    for (; i < pixels; ++i)
    {
        destination[i * 4 + 0] = source[i * 4 + 2];
        destination[i * 4 + 1] = source[i * 4 + 1];
        destination[i * 4 + 2] = source[i * 4 + 0];
        destination[i * 4 + 3] = source[i * 4 + 3];
    }
}
}

HeadlessDisplayGLES::HeadlessDisplayGLES(int width, int height, bool softwareRasterizer)
    : m_Width(width > 0 ? width : 1),
      m_Height(height > 0 ? height : 1),
      m_Context(nullptr),
      m_Surfaces(),
      m_CurrentSurface(0),
      m_FramesInFlight(0),
      m_Pending(),
      m_PendingFirst(0),
      m_PendingCount(0),
      m_PresentCount(0),
      m_LastFrame(kMemGfxDevice),
      m_ReadBuffer(kMemGfxDevice),
      m_ReadsBGRA(-1),
      m_FrameHandler(nullptr),
      m_FrameUser(nullptr),
      m_PreviousCalls(nullptr),
      m_PresentHandler(nullptr),
      m_PresentUser(nullptr),
      m_Installed(false)
{
    if (softwareRasterizer)
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    m_Context = GLESCreateContext(3, nullptr);
    if (m_Context != nullptr)
        m_Surfaces[0] = GLESCreatePbufferSurface(m_Width, m_Height);
}

HeadlessDisplayGLES::~HeadlessDisplayGLES()
{
    // Frames still in flight are read while the device's interface object
    // is there; otherwise they are dropped with their fences.
    if (m_PendingCount > 0 && GLESGetCurrentContext() == m_Context && GetCurrentGLInterfaceGLES() != nullptr)
        FinishFrames();
    if (m_Installed)
    {
        SetShellCallsGLES(m_PreviousCalls);
        if (s_Active == this)
            s_Active = nullptr;
    }
    if (GLESGetCurrentContext() == m_Context)
        GLESClearCurrent();
    for (GLESSurfaceHandle& surface : m_Surfaces)
    {
        GLESDestroySurface(surface);
        surface = nullptr;
    }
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

bool HeadlessDisplayGLES::ReadFrame(dynamic_array<uint8_t>& outPixels)
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (gl == nullptr || gl->gl.glReadPixels == nullptr)
        return false;
    const size_t rowBytes = static_cast<size_t>(m_Width) * 4;
    m_ReadBuffer.resize_uninitialized(rowBytes * static_cast<size_t>(m_Height));
    const GLuint previousRead = gl->GetBoundFramebuffer(1);
    gl->BindFramebuffer(1, 0);
    gl->gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The framebuffer's own byte order is read without conversion when it
    // is BGRA (the software rasteriser's), and the bytes are put in order
    // while the rows are turned: a tenth of the time of GL's conversion.
    if (m_ReadsBGRA < 0)
    {
        GLint format = 0, type = 0;
        gl->gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
        gl->gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
        m_ReadsBGRA = format == GL_BGRA_EXT && type == GL_UNSIGNED_BYTE ? 1 : 0;
    }
    const bool bgra = m_ReadsBGRA == 1;
    gl->gl.glReadPixels(0, 0, m_Width, m_Height, bgra ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE,
                        m_ReadBuffer.data());
    gl->BindFramebuffer(1, previousRead);
    outPixels.resize_uninitialized(m_ReadBuffer.size());
    for (int row = 0; row < m_Height; ++row)
    {
        uint8_t* destination = outPixels.data() + rowBytes * static_cast<size_t>(row);
        const uint8_t* source = m_ReadBuffer.data() + rowBytes * static_cast<size_t>(m_Height - 1 - row);
        if (bgra)
            CopyRowSwappingRedAndBlue(source, destination, static_cast<size_t>(m_Width));
        else
            std::memcpy(destination, source, rowBytes);
    }
    return true;
}

bool HeadlessDisplayGLES::CreateMasterContext(int api)
{
    return s_Active != nullptr && s_Active->IsReady() &&
           GLESMakeCurrent(s_Active->m_Context, s_Active->m_Surfaces[s_Active->m_CurrentSurface]);
}

void* HeadlessDisplayGLES::GetCurrentContext() { return GLESGetCurrentContext(); }

bool HeadlessDisplayGLES::MakeMainContextCurrent()
{
    if (s_Active == nullptr || !s_Active->IsReady())
        return false;
    if (GLESGetCurrentContext() == s_Active->m_Context)
        return true;
    return GLESMakeCurrent(s_Active->m_Context, s_Active->m_Surfaces[s_Active->m_CurrentSurface]);
}

void HeadlessDisplayGLES::ClearCurrentContext() { GLESClearCurrent(); }

void HeadlessDisplayGLES::HandOver()
{
    ++m_PresentCount;
    if (m_FrameHandler != nullptr)
        m_FrameHandler(m_LastFrame.data(), m_Width, m_Height, m_FrameUser);
}

bool HeadlessDisplayGLES::Present()
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (m_FramesInFlight == 0 || gl == nullptr || !HasFences(*gl) || GLESGetCurrentContext() != m_Context)
    {
        // Frames are handed over in order: any still in flight go first.
        FinishFrames();
        if (!ReadFrame(m_LastFrame))
            return false;
        HandOver();
        return true;
    }
    // The frame's work is flushed to the rasteriser and marked; the next
    // frame draws into another pbuffer meanwhile.
    GLsync fence = gl->gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (fence == nullptr)
    {
        FinishFrames();
        if (!ReadFrame(m_LastFrame))
            return false;
        HandOver();
        return true;
    }
    gl->gl.glFlush();
    PendingFrame& pending = m_Pending[(m_PendingFirst + m_PendingCount) % (kMaxFramesInFlight + 1)];
    pending.surface = m_CurrentSurface;
    pending.fence = fence;
    ++m_PendingCount;

    int next = m_PendingCount <= m_FramesInFlight ? FindFreeSurface() : -1;
    if (next < 0)
    {
        // The oldest frame's pbuffer is the next one: that frame is read
        // back first.
        next = m_Pending[m_PendingFirst].surface;
        FinishOldestFrame();
    }
    UseSurface(next);
    return true;
}

int HeadlessDisplayGLES::FindFreeSurface()
{
    for (int index = 0; index <= m_FramesInFlight; ++index)
    {
        bool used = index == m_CurrentSurface;
        for (int i = 0; i < m_PendingCount && !used; ++i)
            used = m_Pending[(m_PendingFirst + i) % (kMaxFramesInFlight + 1)].surface == index;
        if (used)
            continue;
        if (m_Surfaces[index] == nullptr)
            m_Surfaces[index] = GLESCreatePbufferSurface(m_Width, m_Height);
        if (m_Surfaces[index] != nullptr)
            return index;
    }
    return -1;
}

void HeadlessDisplayGLES::UseSurface(int index)
{
    if (index == m_CurrentSurface || m_Surfaces[index] == nullptr)
        return;
    if (GLESMakeCurrent(m_Context, m_Surfaces[index]))
        m_CurrentSurface = index;
}

bool HeadlessDisplayGLES::FinishOldestFrame()
{
    if (m_PendingCount == 0)
        return false;
    PendingFrame frame = m_Pending[m_PendingFirst];
    m_PendingFirst = (m_PendingFirst + 1) % (kMaxFramesInFlight + 1);
    --m_PendingCount;
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (gl == nullptr || !HasFences(*gl))
        return false;
    GLsync fence = static_cast<GLsync>(frame.fence);
    GLenum status = GL_TIMEOUT_EXPIRED;
    while (status == GL_TIMEOUT_EXPIRED)
        status = gl->gl.glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceWaitStep);
    gl->gl.glDeleteSync(fence);
    // The frame's pbuffer is read while the current one stays the draw
    // surface: the rasteriser then need not finish the frames after it.
    bool read = false;
    if (frame.surface == m_CurrentSurface)
        read = ReadFrame(m_LastFrame);
    else if (GLESMakeCurrentDrawRead(m_Context, m_Surfaces[m_CurrentSurface], m_Surfaces[frame.surface]))
    {
        read = ReadFrame(m_LastFrame);
        GLESMakeCurrent(m_Context, m_Surfaces[m_CurrentSurface]);
    }
    if (read)
        HandOver();
    return read;
}

void HeadlessDisplayGLES::FinishFrames()
{
    while (m_PendingCount > 0)
        FinishOldestFrame();
}

void HeadlessDisplayGLES::SetFramesInFlight(int frames)
{
    if (frames < 0)
        frames = 0;
    if (frames > kMaxFramesInFlight)
        frames = kMaxFramesInFlight;
    FinishFrames();
    m_FramesInFlight = frames;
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

void HeadlessDisplayGLES::ReleaseContextRecord()
{
    // The device lets go of its context: the frames in flight are read while
    // its interface object still exists.
    if (s_Active != nullptr)
        s_Active->FinishFrames();
}

const ShellCallsGLES HeadlessDisplayGLES::kShellCalls = {
    CreateMasterContext, GetCurrentContext, MakeMainContextCurrent, ClearCurrentContext, nullptr, nullptr,
    PresentFrame,        ReleaseContextRecord,
};
