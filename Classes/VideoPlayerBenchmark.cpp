// A movie's frames made textures: 300 frames of 128 x 128 sampled by the
// video player through the texture cache (the reader's sample copied into a
// cache pixel buffer and made the frame's texture), against the same frames
// read from the same file through an asset reader and uploaded into one
// texture with glTexSubImage2D. Both on a real context (Mesa's llvmpipe),
// finished on the GPU after the last frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Classes/Quarn/Testing/DisplayTestSupport.h"
#include "Classes/VideoPlayer.h"
#include "Kits/Shell/ShellMedia.h"

namespace
{
constexpr uint32_t kVideoFrames = 300;
constexpr uint32_t kVideoSide = 128;
constexpr uint32_t kVideoRate = 30;

// The movie's file, written once per benchmark into a folder of its own.
class BenchMovie
{
public:
    BenchMovie()
    {
        const char* tmp = std::getenv("TMPDIR");
        m_Path = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/quarn-video-bench-" +
                 std::to_string(static_cast<long>(getpid())) + ".qfsq";
        ShellFrameSequenceHeader header;
        header.width = header.height = kVideoSide;
        header.frameRate = kVideoRate;
        header.frameCount = kVideoFrames;
        std::vector<std::vector<uint8_t>> frames(kVideoFrames, std::vector<uint8_t>(kVideoSide * kVideoSide * 4));
        for (uint32_t f = 0; f < kVideoFrames; ++f)
            for (size_t i = 0; i < frames[f].size(); ++i)
                frames[f][i] = static_cast<uint8_t>(i * 3 + f);
        m_Written = ShellWriteFrameSequence(m_Path, header, frames);
        ShellMediaReset();
        ShellMediaSetPresent(true);
    }
    ~BenchMovie()
    {
        ShellMediaReset();
        std::error_code ignored;
        std::filesystem::remove(m_Path, ignored);
    }
    bool Written() const { return m_Written; }
    std::string URL() const { return "file://" + m_Path; }

private:
    std::string m_Path;
    bool m_Written = false;
};

void BM_VideoFrames_SampledThroughTheTextureCache(benchmark::State& state)
{
    displaytest::RealDisplay display(32, 32);
    BenchMovie movie;
    if (!display.Ready() || !movie.Written())
    {
        state.SkipWithError("no OpenGL ES device or no movie file");
        return;
    }
    RecreateMainDisplaySurface(displaytest::Params());
    GLInterfaceGLES& gl = display.device->GetInterface();
    intptr_t last = 0;
    int64_t textured = 0;
    for (auto _ : state)
    {
        VideoPlayer player;
        player.loadVideo(movie.URL());
        ShellMediaRunPending();
        if (!player.playToTexture())
        {
            state.SkipWithError("the player did not start its texture path");
            return;
        }
        for (uint32_t f = 0; f < kVideoFrames; ++f)
        {
            ShellMediaAdvance(1.0 / kVideoRate);
            last = player.curFrameTexture();
            textured += last != 0 ? 1 : 0;
        }
        gl.gl.glFinish();
        player.unloadPlayer();
        ShellMediaRunPending();
    }
    benchmark::DoNotOptimize(last);
    // The player reads on to the first frame after its time: every frame is
    // read, and the last two steps find none left to show.
    if (textured != static_cast<int64_t>(state.iterations()) * (kVideoFrames - 2) ||
        ShellMediaDecodedFrameCount() != state.iterations() * kVideoFrames)
        state.SkipWithError("the player did not show every frame");
    state.SetItemsProcessed(state.iterations() * kVideoFrames);
}
BENCHMARK(BM_VideoFrames_SampledThroughTheTextureCache)->Unit(benchmark::kMillisecond);

void BM_VideoFrames_UploadedWithTexSubImage(benchmark::State& state)
{
    displaytest::RealDisplay display(32, 32);
    BenchMovie movie;
    if (!display.Ready() || !movie.Written())
    {
        state.SkipWithError("no OpenGL ES device or no movie file");
        return;
    }
    RecreateMainDisplaySurface(displaytest::Params());
    GLEntryPointsGLES& e = display.device->GetInterface().gl;
    GLuint texture = 0;
    e.glGenTextures(1, &texture);
    e.glBindTexture(GL_TEXTURE_2D, texture);
    e.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kVideoSide, kVideoSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    e.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    int64_t frames = 0;
    for (auto _ : state)
    {
        ShellAVURLAssetRef asset = ShellAVURLAsset::Create(movie.URL());
        asset->LoadValuesAsynchronously({"tracks"}, [] {});
        ShellMediaRunPending();
        ShellMediaErrorRef error;
        ShellAVAssetReaderRef reader = ShellAVAssetReader::Create(asset, error);
        auto output = std::make_shared<ShellAVAssetReaderTrackOutput>(asset, kCVPixelFormatType_32BGRA);
        reader->AddOutput(output);
        reader->StartReading();
        while (ShellCMSampleBufferRef sample = output->CopyNextSampleBuffer())
        {
            e.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sample->width, sample->height, GL_RGBA, GL_UNSIGNED_BYTE,
                              sample->bgra.data());
            ++frames;
        }
        e.glFinish();
    }
    e.glDeleteTextures(1, &texture);
    if (frames != static_cast<int64_t>(state.iterations()) * kVideoFrames)
        state.SkipWithError("the reader did not hand out every frame");
    state.SetItemsProcessed(state.iterations() * kVideoFrames);
}
BENCHMARK(BM_VideoFrames_UploadedWithTexSubImage)->Unit(benchmark::kMillisecond);
}  // namespace
