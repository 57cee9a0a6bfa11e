// The buffer pool over frames on a real OpenGL ES context (Mesa's
// llvmpipe): with fence syncs at OpenGL ES 3.0, with the assumed four-frame
// lag at OpenGL ES 2.0 without extensions. Contents are read back through
// buffer mappings where the level has them.

#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
std::vector<uint8_t> ReadBackBuffer(DataBufferGLES& buffer, int64_t length)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(length), 0xEE);
    const void* mapped = buffer.Map(0, length, GL_MAP_READ_BIT);
    if (mapped != nullptr)
        std::memcpy(bytes.data(), mapped, bytes.size());
    buffer.Unmap();
    return bytes;
}

std::vector<uint8_t> Counting(size_t size, uint8_t start)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(start + i);
    return bytes;
}

GLint BufferSizeOf(GLuint name)
{
    glBindBuffer(GL_ARRAY_BUFFER, name);
    GLint size = -1;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return size;
}
}

TEST(GfxDeviceGLES_RealBufferPool, FencesReleaseBuffersOnceTheGPUHasFinished)
{
    glestest::DetectedContextGLES d(2);
    ASSERT_TRUE(d.ready);
    ASSERT_TRUE(d.caps.gles.hasFenceSync);
    DataBufferPoolGLES pool;

    // Zero-filled on acquisition, then written, partly overwritten, copied.
    DataBufferGLES* buffer = pool.Acquire(256, kDataBufferDynamicVertex, true);
    EXPECT_EQ(std::vector<uint8_t>(256, 0), ReadBackBuffer(*buffer, 256));
    const std::vector<uint8_t> bytes = Counting(256, 3);
    buffer->Upload(0, 256, bytes.data());
    const std::vector<uint8_t> patch(16, 0xAB);
    buffer->Upload(32, 16, patch.data());
    std::vector<uint8_t> expected = bytes;
    std::memcpy(expected.data() + 32, patch.data(), patch.size());
    EXPECT_EQ(expected, ReadBackBuffer(*buffer, 256));

    DataBufferGLES* copy = pool.Acquire(64, kDataBufferUniform, false);
    copy->CopyFrom(*buffer, 16, 8, 40);
    const std::vector<uint8_t> copied = ReadBackBuffer(*copy, 64);
    EXPECT_TRUE(std::equal(expected.begin() + 16, expected.begin() + 56, copied.begin() + 8));
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());

    // Used in this frame and released: not handed out again before its
    // fence has signalled.
    buffer->MarkUsed();
    copy->MarkUsed();
    const uint32_t usedIn = pool.GetCurrentFrame();
    pool.Release(buffer);
    pool.Release(copy);
    EXPECT_EQ(2u, pool.GetPendingCount());
    DataBufferGLES* other = pool.Acquire(256, kDataBufferDynamicVertex, false);
    EXPECT_NE(buffer, other);
    pool.AdvanceFrame();  // fences the frame the buffers were used in
    EXPECT_EQ(1u, pool.GetFenceCount());
    glFinish();
    pool.AdvanceFrame();  // that fence has signalled now
    EXPECT_EQ(usedIn, pool.GetCompletedFrame());
    EXPECT_EQ(0u, pool.GetPendingCount());
    EXPECT_EQ(1u, pool.GetFenceCount()) << "only the newest fence is left";
    EXPECT_EQ(buffer, pool.Acquire(200, kDataBufferDynamicVertex, false)) << "the smallest that fits";
    EXPECT_EQ(expected, ReadBackBuffer(*buffer, 256)) << "contents survive the pool";
    pool.Release(buffer);
    pool.Release(other);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

TEST(GfxDeviceGLES_RealBufferPool, WithoutFencesBuffersWaitFourFrames)
{
    glestest::DetectedContextGLES d(1, {"-no-extensions"});
    ASSERT_TRUE(d.ready);
    ASSERT_FALSE(d.caps.gles.hasFenceSync);
    ASSERT_FALSE(d.caps.gles.hasMapBufferRange);
    DataBufferPoolGLES pool;

    // A whole upload specifies the storage at once; a part needs storage
    // first.
    const std::vector<uint8_t> bytes = Counting(96, 1);
    DataBufferGLES* whole = pool.Acquire(96, kDataBufferStaticIndex, false);
    whole->Upload(0, 96, bytes.data());
    EXPECT_TRUE(whole->HasStorage());
    EXPECT_EQ(96, BufferSizeOf(whole->GetName()));
    DataBufferGLES* part = pool.Acquire(128, kDataBufferStaticVertex, true);
    part->Upload(64, 32, bytes.data());
    EXPECT_EQ(128, BufferSizeOf(part->GetName()));
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());

    whole->MarkUsed();
    pool.Release(whole);
    pool.Release(part);  // never used by the GPU: free at once
    EXPECT_EQ(1u, pool.GetPendingCount());
    EXPECT_EQ(1u, pool.GetFreeCount());
    for (int frame = 1; frame <= 3; ++frame)
    {
        pool.AdvanceFrame();
        EXPECT_EQ(1u, pool.GetPendingCount()) << frame;
    }
    pool.AdvanceFrame();
    EXPECT_EQ(0u, pool.GetPendingCount());
    EXPECT_EQ(0u, pool.GetFenceCount());
    EXPECT_EQ(whole, pool.Acquire(90, kDataBufferStaticIndex, false));
    pool.Release(whole);

    // Forgetting after a context loss leaves the GL objects alone.
    const GLuint name = whole->GetName();
    pool.ForgetAll();
    EXPECT_EQ(0u, pool.GetFreeCount());
    EXPECT_TRUE(glIsBuffer(name));
    glDeleteBuffers(1, &name);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}
