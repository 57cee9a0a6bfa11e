#include "Kits/GLES/GLESFrameReader.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <atomic>
#include <cstring>

#include <emmintrin.h>

namespace
{
// A fence is waited for in steps of a second until it signals.
const GLuint64 kFenceWaitStep = 1000000000ull;

struct QueuedFrame
{
    GLESSurfaceHandle surface = nullptr;
    GLsync fence = nullptr;
    bool read = false;
    dynamic_array<uint8_t> pixels = dynamic_array<uint8_t>(kMemGfxDevice);
};
}  // namespace

struct GLESFrameReader::Shared
{
    Thread thread;
    // One signal per queued frame, and one to stop.
    Semaphore work;
    // One signal per frame read (or failed), in queue order.
    Semaphore done;
    QueuedFrame frames[kMaxQueued];
    // Frames queued so far; the reader counts the ones it has read.
    std::atomic<uint64_t> queued{0};
    uint64_t readCount = 0;
    // The reader's bottom-up rows, and whether framebuffer 0 reads as BGRA
    // (-1: not asked yet).
    dynamic_array<uint8_t> rows = dynamic_array<uint8_t>(kMemGfxDevice);
    int readsBGRA = -1;
};

namespace
{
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
}  // namespace

void GLESTurnReadRows(const uint8_t* bottomUp, int width, int height, bool bgra, uint8_t* topDownRGBA)
{
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row)
    {
        uint8_t* destination = topDownRGBA + rowBytes * static_cast<size_t>(row);
        const uint8_t* source = bottomUp + rowBytes * static_cast<size_t>(height - 1 - row);
        if (bgra)
            CopyRowSwappingRedAndBlue(source, destination, static_cast<size_t>(width));
        else
            std::memcpy(destination, source, rowBytes);
    }
}

GLESFrameReader::GLESFrameReader()
    : m_Shared(nullptr), m_Context(nullptr), m_Width(0), m_Height(0), m_Oldest(0), m_QueuedCount(0),
      m_Running(false)
{
}

GLESFrameReader::~GLESFrameReader() { Stop(); }

bool GLESFrameReader::Start(GLESContextHandle shareWith, int width, int height)
{
    if (m_Running)
        return true;
    if (shareWith == nullptr || width <= 0 || height <= 0)
        return false;
    m_Context = GLESCreateContext(3, shareWith);
    if (m_Context == nullptr)
    {
        LogFormat(kLogModeError, 0, "GLES kit: frames are read back on the drawing thread (no read-back context)");
        return false;
    }
    m_Shared = QUARN_NEW(Shared, kMemGfxDevice)();
    m_Shared->work.Create();
    m_Shared->done.Create();
    m_Width = width;
    m_Height = height;
    m_Oldest = 0;
    m_QueuedCount = 0;
    m_Shared->thread.SetName("GLESFrameReader");
    m_Shared->thread.Run(&GLESFrameReader::ReaderThread, this);
    if (!m_Shared->thread.IsRunning())
    {
        QUARN_DELETE(m_Shared, kMemGfxDevice);
        m_Shared = nullptr;
        GLESDestroyContext(m_Context);
        m_Context = nullptr;
        return false;
    }
    m_Running = true;
    return true;
}

void GLESFrameReader::Stop()
{
    if (!m_Running)
        return;
    // The pbuffers of queued frames are left before the thread ends.
    dynamic_array<uint8_t> dropped(kMemGfxDevice);
    while (m_QueuedCount > 0)
        TakeOldest(dropped);
    m_Shared->work.Signal();
    m_Shared->thread.Join();
    m_Shared->work.Destroy();
    m_Shared->done.Destroy();
    QUARN_DELETE(m_Shared, kMemGfxDevice);
    m_Shared = nullptr;
    GLESDestroyContext(m_Context);
    m_Context = nullptr;
    m_Running = false;
}

bool GLESFrameReader::Queue(GLESSurfaceHandle surface, void* fence)
{
    if (!m_Running || m_QueuedCount >= kMaxQueued || surface == nullptr)
        return false;
    QueuedFrame& frame = m_Shared->frames[(m_Oldest + static_cast<size_t>(m_QueuedCount)) % kMaxQueued];
    frame.surface = surface;
    frame.fence = static_cast<GLsync>(fence);
    frame.read = false;
    ++m_QueuedCount;
    m_Shared->queued.fetch_add(1, std::memory_order_relaxed);
    m_Shared->work.Signal();
    return true;
}

bool GLESFrameReader::TakeOldest(dynamic_array<uint8_t>& outPixels)
{
    if (!m_Running || m_QueuedCount == 0)
        return false;
    // Reads end in queue order, one signal each.
    m_Shared->done.WaitForSignal();
    QueuedFrame& frame = m_Shared->frames[m_Oldest];
    m_Oldest = (m_Oldest + 1) % kMaxQueued;
    --m_QueuedCount;
    frame.surface = nullptr;
    if (!frame.read)
        return false;
    outPixels.swap(frame.pixels);
    return true;
}

void* GLESFrameReader::ReaderThread(void* self)
{
    GLESFrameReader& reader = *static_cast<GLESFrameReader*>(self);
    Shared& shared = *reader.m_Shared;
    for (;;)
    {
        shared.work.WaitForSignal();
        // A signal without a frame behind it is the one to stop.
        if (shared.readCount == shared.queued.load(std::memory_order_relaxed))
            break;
        reader.ReadFrame(static_cast<size_t>(shared.readCount % kMaxQueued));
        ++shared.readCount;
        shared.done.Signal();
    }
    GLESClearCurrent();
    return nullptr;
}

void GLESFrameReader::ReadFrame(size_t slot)
{
    Shared& shared = *m_Shared;
    QueuedFrame& frame = shared.frames[slot];
    frame.read = false;
    if (!GLESMakeCurrent(m_Context, frame.surface))
    {
        LogFormat(kLogModeError, 0, "GLES kit: a frame's pbuffer could not be made current for its read-back");
        // The fence still goes.
        if (frame.fence != nullptr && GLESMakeCurrent(m_Context, nullptr))
        {
            glDeleteSync(frame.fence);
            GLESClearCurrent();
        }
        frame.fence = nullptr;
        return;
    }
    if (frame.fence != nullptr)
    {
        GLenum status = GL_TIMEOUT_EXPIRED;
        while (status == GL_TIMEOUT_EXPIRED)
            status = glClientWaitSync(frame.fence, 0, kFenceWaitStep);
        glDeleteSync(frame.fence);
        frame.fence = nullptr;
    }
    if (shared.readsBGRA < 0)
    {
        GLint format = 0, type = 0;
        glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
        glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
        shared.readsBGRA = format == GL_BGRA_EXT && type == GL_UNSIGNED_BYTE ? 1 : 0;
    }
    // The framebuffer's own byte order is read without conversion when it is
    // BGRA (the software rasteriser's); red and blue change places while the
    // rows are turned.
    const bool bgra = shared.readsBGRA == 1;
    const size_t rowBytes = static_cast<size_t>(m_Width) * 4;
    shared.rows.resize_uninitialized(rowBytes * static_cast<size_t>(m_Height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glReadPixels(0, 0, m_Width, m_Height, bgra ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE, shared.rows.data());
    const bool read = glGetError() == GL_NO_ERROR;
    // Leaves the pbuffer: the drawing thread may make it current again once
    // the frame is taken.
    GLESClearCurrent();
    if (!read)
    {
        LogFormat(kLogModeError, 0, "GLES kit: reading a frame back failed");
        return;
    }
    frame.pixels.resize_uninitialized(shared.rows.size());
    GLESTurnReadRows(shared.rows.data(), m_Width, m_Height, bgra, frame.pixels.data());
    frame.read = true;
}
