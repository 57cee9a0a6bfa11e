// The buffer pool against a fresh GL buffer per request, on a real OpenGL
// ES context (Mesa's llvmpipe). Each iteration is one frame of 16 requests
// of 4 KiB, each filled with data: through the pool (acquire, upload, mark
// used, release, then the frame ends with its fence) or through
// glGenBuffers + glBufferData + glDeleteBuffers per request.

#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kPoolRequestsPerFrame = 16;
constexpr int kPoolRequestSize = 4096;

void BM_BufferPoolAcquireRelease(benchmark::State& state)
{
    glestest::DetectedContextGLES d(2);
    if (!d.ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    const std::vector<unsigned char> data(kPoolRequestSize, 0x5A);
    DataBufferPoolGLES pool;
    DataBufferGLES* held[kPoolRequestsPerFrame] = {};
    for (auto _ : state)
    {
        for (DataBufferGLES*& buffer : held)
        {
            buffer = pool.Acquire(kPoolRequestSize, kDataBufferDynamicVertex, false);
            buffer->Upload(0, kPoolRequestSize, data.data());
            buffer->MarkUsed();
        }
        for (DataBufferGLES* buffer : held)
            pool.Release(buffer);
        pool.AdvanceFrame();
    }
    state.SetItemsProcessed(state.iterations() * kPoolRequestsPerFrame);
}
BENCHMARK(BM_BufferPoolAcquireRelease);

void BM_BufferPerRequestGenDataDelete(benchmark::State& state)
{
    glestest::DetectedContextGLES d(2);
    if (!d.ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLEntryPointsGLES& gl = d.gl.gl;
    const std::vector<unsigned char> data(kPoolRequestSize, 0x5A);
    GLuint names[kPoolRequestsPerFrame] = {};
    for (auto _ : state)
    {
        for (GLuint& name : names)
        {
            gl.glGenBuffers(1, &name);
            gl.glBindBuffer(GL_ARRAY_BUFFER, name);
            gl.glBufferData(GL_ARRAY_BUFFER, kPoolRequestSize, data.data(), GL_DYNAMIC_DRAW);
        }
        for (GLuint& name : names)
            gl.glDeleteBuffers(1, &name);
    }
    state.SetItemsProcessed(state.iterations() * kPoolRequestsPerFrame);
}
BENCHMARK(BM_BufferPerRequestGenDataDelete);
}
