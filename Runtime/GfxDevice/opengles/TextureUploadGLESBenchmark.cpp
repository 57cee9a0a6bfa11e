// Texture uploads on a real OpenGL ES context (Mesa's llvmpipe): a 256 x 256
// texture with its 9 mips uploaded through the device's upload as RGBA32
// (straight), ARGB32 (converted level by level through one buffer), DXT5
// and ETC2 RGBA (decoded on the CPU, the device's support switched off),
// against raw glTexSubImage2D of the RGBA bytes.

#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureUploadGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"
#include "Runtime/Textures/MipChain.h"
#include "Runtime/Textures/TextureFormat.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Times the upload of a full mip chain. One shared routine drives UploadTextureLevelsGLES for four
// formats, and a fifth benchmark issues the plain GL calls as a baseline. Each run makes its own
// context and a single texture, uploads the same bytes in a loop and ends every iteration with
// glFinish, so the time includes the driver's work and not just the queuing of calls.
constexpr int kUploadBenchSize = 256;
// Halving 256 reaches 1 after 8 steps, so the base level and 8 smaller ones make 9.
constexpr int kUploadBenchMips = 9;

void RunUploadBenchmark(benchmark::State& state, TextureFormat format)
{
    glestest::DetectedContextGLES d(2);
    if (!d.ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    // Switched off before the first upload, so both compressed formats take the decoding path even
    // on a driver that can sample them.
    d.caps.supportsTextureFormat[kTexFormatETC2_RGBA8] = false;
    d.caps.supportsTextureFormat[kTexFormatDXT5] = false;
    const std::vector<unsigned char> data(
        CalculateMipMapsSize(kUploadBenchSize, kUploadBenchSize, format, kUploadBenchMips), 0x5A);
    TextureRecordGLES record;
    record.texture = d.gl.GenTexture();
    record.dimension = 2;
    // A decoded upload warns on the console each time, so the capture spans the whole loop.
    glestest::ConsoleCaptureGLES quiet;
    for (auto _ : state)
    {
        // The face stride can be 0 because a 2D texture has a single face.
        UploadTextureLevelsGLES(d.gl, record, format, data.data(), data.size(), 0, kUploadBenchSize,
                                kUploadBenchSize, 1, kUploadBenchMips, false);
        d.gl.gl.glFinish();
    }
    GLuint name = record.texture;
    d.gl.DeleteTexture(name);
    // Counts source bytes: DXT5 holds a quarter of RGBA32's bytes per texel, so compare times, not
    // rates, across formats.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

void BM_TextureUploadRGBA32(benchmark::State& state) { RunUploadBenchmark(state, kTexFormatRGBA32); }
BENCHMARK(BM_TextureUploadRGBA32);

void BM_TextureUploadARGB32Converted(benchmark::State& state) { RunUploadBenchmark(state, kTexFormatARGB32); }
BENCHMARK(BM_TextureUploadARGB32Converted);

void BM_TextureUploadDXT5Decompressed(benchmark::State& state) { RunUploadBenchmark(state, kTexFormatDXT5); }
BENCHMARK(BM_TextureUploadDXT5Decompressed);

void BM_TextureUploadETC2Decompressed(benchmark::State& state) { RunUploadBenchmark(state, kTexFormatETC2_RGBA8); }
BENCHMARK(BM_TextureUploadETC2Decompressed);

void BM_TextureUploadRawTexSubImage(benchmark::State& state)
{
    glestest::DetectedContextGLES d(2);
    if (!d.ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLEntryPointsGLES& gl = d.gl.gl;
    const std::vector<unsigned char> data(
        CalculateMipMapsSize(kUploadBenchSize, kUploadBenchSize, kTexFormatRGBA32, kUploadBenchMips), 0x5A);
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    // Storage is allocated once outside the loop, so the baseline measures transfers only.
    gl.glTexStorage2D(GL_TEXTURE_2D, kUploadBenchMips, GL_RGBA8, kUploadBenchSize, kUploadBenchSize);
    for (auto _ : state)
    {
        const unsigned char* level = data.data();
        for (int mip = 0; mip < kUploadBenchMips; ++mip)
        {
            // Needs no clamp to 1, since the last level is 256 >> 8 = 1.
            const int size = kUploadBenchSize >> mip;
            gl.glTexSubImage2D(GL_TEXTURE_2D, mip, 0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, level);
            // Levels are packed without gaps: level 1 starts 262144 bytes in, level 2 another
            // 65536 later.
            level += size * size * 4;
        }
        gl.glFinish();
    }
    gl.glDeleteTextures(1, &texture);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_TextureUploadRawTexSubImage);
}  // namespace
