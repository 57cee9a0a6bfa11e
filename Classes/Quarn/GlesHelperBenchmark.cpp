// The cost of presenting the main display at 640 x 960 on a real context
// (Mesa's llvmpipe) behind the headless host: straight from the display
// framebuffer, against an off-screen target at half the size that every
// present upscales into the display (one extra full-screen copy). Two
// measures each: the present preparation alone (finished on the GPU), and the
// whole present, which here includes reading the frame back for the host.

#include "Classes/Quarn/Testing/DisplayTestSupport.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr float kPresentWidth = 640.0f;
constexpr float kPresentHeight = 960.0f;

// args: 0 screen-sized surface, 1 off-screen target of 320 x 480.
void PrepareDisplayForBenchmark(displaytest::RealDisplay& display, bool offScreen)
{
    RecreateMainDisplaySurface(offScreen ? displaytest::Params(0, 320, 480) : displaytest::Params());
    display.DrawAndPresent({{0, 0, offScreen ? 320 : 640, offScreen ? 480 : 960, ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f)}});
}

void BM_PreparePresent(benchmark::State& state)
{
    displaytest::RealDisplay display(kPresentWidth, kPresentHeight);
    if (!display.Ready())
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    PrepareDisplayForBenchmark(display, state.range(0) != 0);
    QuarnDisplaySurfaceGLES& surface = display.Surface();
    for (auto _ : state)
    {
        PreparePresentGLES(&surface);
        display.device->FinishGpu();
    }
    state.SetLabel(state.range(0) != 0 ? "off-screen target 320x480" : "display framebuffer");
}
BENCHMARK(BM_PreparePresent)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Present(benchmark::State& state)
{
    displaytest::RealDisplay display(kPresentWidth, kPresentHeight);
    if (!display.Ready())
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    PrepareDisplayForBenchmark(display, state.range(0) != 0);
    for (auto _ : state)
        DisplayManager::Instance().Present();
    state.SetLabel(state.range(0) != 0 ? "off-screen target 320x480" : "display framebuffer");
}
BENCHMARK(BM_Present)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}
