#include "Runtime/GfxDevice/opengles/HeadlessDisplayGLES.h"

#include "Kits/GLES/GLESFrameReader.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ShellGLES.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"

#include <cstdlib>

namespace
{
HeadlessDisplayGLES* s_Active = nullptr;

// A frame's fence is waited for in steps of a second until it signals.
const GLuint64 kFenceWaitStep = 1000000000ull;

bool HasFences(const GLInterfaceGLES& gl)
{
    return gl.gl.glFenceSync != nullptr && gl.gl.glClientWaitSync != nullptr && gl.gl.glDeleteSync != nullptr;
}
}  // namespace

// Every frame in flight, and the one just presented, fit the reader's queue.
static_assert(GLESFrameReader::kMaxQueued >= HeadlessDisplayGLES::kMaxFramesInFlight + 1,
              "the frame reader's queue is shorter than the frames in flight");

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
      m_FrameTaken(nullptr),
      m_FrameTakenUser(nullptr),
      m_PreviousCalls(nullptr),
      m_PresentHandler(nullptr),
      m_PresentUser(nullptr),
      m_Installed(false),
      m_Reader(nullptr),
      m_ReaderTried(false)
{
    if (softwareRasterizer)
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    m_Context = GLESCreateContext(3, nullptr);
    if (m_Context != nullptr)
        m_Surfaces[0] = GLESCreatePbufferSurface(m_Width, m_Height);
}

HeadlessDisplayGLES::~HeadlessDisplayGLES()
{
    // Frames still in flight are handed over when the read-back thread has
    // them or the device's interface object is there to read them; otherwise
    // they are dropped with their fences.
    if (m_PendingCount > 0 &&
        (m_Reader != nullptr || (GLESGetCurrentContext() == m_Context && GetCurrentGLInterfaceGLES() != nullptr)))
        FinishFrames();
    if (m_Reader != nullptr)
        QUARN_DELETE(m_Reader, kMemGfxDevice);
    m_Reader = nullptr;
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
    GLESTurnReadRows(m_ReadBuffer.data(), m_Width, m_Height, bgra, outPixels.data());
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
    if (m_FrameTaken != nullptr && !m_FrameTaken(m_FrameTakenUser))
    {
        // No one takes the pixels: the frame's work is finished but not
        // read back, and the frames before it are handed over first. A
        // flush alone left the rasteriser's threads on the frame while the
        // next one began or the context went away, an order the driver's
        // own locking is not checked in (under the thread checker its
        // threads were seen locking a mutex it still counted as held).
        FinishFrames();
        if (gl == nullptr)
            return false;
        gl->gl.glFinish();
        ++m_PresentCount;
        return true;
    }
    if (m_FramesInFlight == 0 || gl == nullptr || !HasFences(*gl) || GLESGetCurrentContext() != m_Context)
    {
        // Frames are handed over in order: any still in flight go first.
        FinishFrames();
        if (!ReadFrame(m_LastFrame))
            return false;
        HandOver();
        return true;
    }
    GLESFrameReader* reader = StartedReader();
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
    const int presented = m_CurrentSurface;
    PendingFrame& pending = m_Pending[(m_PendingFirst + m_PendingCount) % (kMaxFramesInFlight + 1)];
    pending.surface = presented;
    // With the read-back thread the fence goes to it with the frame.
    pending.fence = reader != nullptr ? nullptr : fence;
    ++m_PendingCount;

    int next = m_PendingCount <= m_FramesInFlight ? FindFreeSurface() : -1;
    if (next < 0)
    {
        // The oldest frame's pbuffer is the next one: that frame is handed
        // over first.
        next = m_Pending[m_PendingFirst].surface;
        FinishOldestFrame();
    }
    UseSurface(next);
    if (reader == nullptr)
        return true;
    // The frame goes to the reader once its pbuffer is no longer current
    // here; if the next one could not be made current, it is read here.
    if (m_CurrentSurface != presented && reader->Queue(m_Surfaces[presented], fence))
        return true;
    gl->gl.glDeleteSync(fence);
    --m_PendingCount;
    FinishFrames();
    if (!ReadSurface(presented))
        return false;
    HandOver();
    return true;
}

GLESFrameReader* HeadlessDisplayGLES::StartedReader()
{
    if (m_Reader != nullptr || m_ReaderTried || m_PendingCount == 0)
        return m_Reader;
    m_ReaderTried = true;
    GLESFrameReader* reader = QUARN_NEW(GLESFrameReader, kMemGfxDevice)();
    if (!reader->Start(m_Context, m_Width, m_Height))
    {
        QUARN_DELETE(reader, kMemGfxDevice);
        return nullptr;
    }
    // Every frame in flight becomes the reader's, with its fence. A fresh
    // reader takes them all (it queues more than there can be in flight);
    // one that refuses the first takes none and is not used.
    for (int i = 0; i < m_PendingCount; ++i)
    {
        PendingFrame& pending = m_Pending[(m_PendingFirst + i) % (kMaxFramesInFlight + 1)];
        if (!reader->Queue(m_Surfaces[pending.surface], pending.fence))
        {
            QUARN_DELETE(reader, kMemGfxDevice);
            return nullptr;
        }
        pending.fence = nullptr;
    }
    m_Reader = reader;
    return m_Reader;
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
    // With the read-back thread every frame in flight is the reader's.
    if (m_Reader != nullptr)
    {
        const bool read = m_Reader->TakeOldest(m_LastFrame);
        if (read)
            HandOver();
        return read;
    }
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (gl == nullptr || !HasFences(*gl))
        return false;
    GLsync fence = static_cast<GLsync>(frame.fence);
    GLenum status = GL_TIMEOUT_EXPIRED;
    while (status == GL_TIMEOUT_EXPIRED)
        status = gl->gl.glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceWaitStep);
    gl->gl.glDeleteSync(fence);
    const bool read = ReadSurface(frame.surface);
    if (read)
        HandOver();
    return read;
}

bool HeadlessDisplayGLES::ReadSurface(int index)
{
    // Another pbuffer is read while the current one stays the draw surface.
    if (index == m_CurrentSurface)
        return ReadFrame(m_LastFrame);
    if (!GLESMakeCurrentDrawRead(m_Context, m_Surfaces[m_CurrentSurface], m_Surfaces[index]))
        return false;
    const bool read = ReadFrame(m_LastFrame);
    GLESMakeCurrent(m_Context, m_Surfaces[m_CurrentSurface]);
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
