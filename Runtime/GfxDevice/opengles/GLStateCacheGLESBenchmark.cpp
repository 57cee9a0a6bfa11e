// Redundant state sets through the GL state cache against the same GL calls
// issued directly, on a real OpenGL ES context (Mesa's llvmpipe). Each
// iteration makes 100,000 sets that change nothing: a cycle of texture,
// buffer, program, capability, framebuffer and vertex-array binds that the
// context already holds.

#include "Kits/GLES/Testing/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kRedundantSets = 100000;

struct StateCacheBenchmarkContext
{
    // The context is made per benchmark run and released before the engine
    // shuts down.
    StateCacheBenchmarkContext() : caps(glestest::MakeCapsForLevel(3))
    {
        if (!context.IsCurrent())
            return;
        int level = 3;
        gl.Initialise(caps, level);
        gl.ResetState();
        gl.gl.glGenTextures(1, &texture);
        gl.gl.glGenBuffers(1, &buffer);
        vertexArray = gl.GenVertexArray();
        // The state every set below asks for.
        gl.BindTextureAtUnit(0, texture, kGLTexDim2D);
        gl.BindBuffer(kGLBufferArray, buffer);
        gl.Enable(kGLCapBlend);
        gl.BindVertexArray(vertexArray);
        ready = true;
    }
    ~StateCacheBenchmarkContext()
    {
        if (ready)
        {
            gl.gl.glDeleteTextures(1, &texture);
            gl.DeleteBuffer(buffer);
        }
        SetCurrentGLInterfaceGLES(nullptr);
    }

    glestest::ScopedGLESContext context;
    GfxDeviceCaps caps;
    GLInterfaceGLES gl;
    GLuint texture = 0;
    GLuint buffer = 0;
    GLuint vertexArray = 0;
    bool ready = false;
};

void BM_RedundantStateSetsThroughCache(benchmark::State& state)
{
    StateCacheBenchmarkContext bench;
    if (!bench.ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLInterfaceGLES& gl = bench.gl;
    for (auto _ : state)
    {
        for (int i = 0; i < kRedundantSets; i += 5)
        {
            gl.BindTexture(bench.texture, kGLTexDim2D);
            gl.BindBuffer(kGLBufferArray, bench.buffer);
            gl.UseProgram(0, false);
            gl.Enable(kGLCapBlend);
            gl.BindVertexArray(bench.vertexArray);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRedundantSets);
}
BENCHMARK(BM_RedundantStateSetsThroughCache)->Unit(benchmark::kMillisecond);

void BM_RedundantStateSetsDirect(benchmark::State& state)
{
    StateCacheBenchmarkContext bench;
    if (!bench.ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLEntryPointsGLES& gl = bench.gl.gl;
    const GLenum bufferTarget = bench.gl.GetTranslation().GetBufferTarget(
        bench.caps.gles.copyBufferMode == kGLBufferCopyWrite ? kGLBufferCopyWrite : kGLBufferArray);
    for (auto _ : state)
    {
        for (int i = 0; i < kRedundantSets; i += 5)
        {
            gl.glBindTexture(GL_TEXTURE_2D, bench.texture);
            gl.glBindBuffer(bufferTarget, bench.buffer);
            gl.glUseProgram(0);
            gl.glEnable(GL_BLEND);
            gl.glBindVertexArray(bench.vertexArray);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRedundantSets);
}
BENCHMARK(BM_RedundantStateSetsDirect)->Unit(benchmark::kMillisecond);
}
