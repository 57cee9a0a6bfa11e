// Binding prebuilt render-state objects through the OpenGL ES device against
// the raw GL state calls they stand for, on a real context (Mesa's llvmpipe)
// behind a headless display. Each iteration makes 10,000 draws' worth of
// state: four state objects (blend, depth, stencil, raster) per draw, two
// sets alternating every 8 draws, so most binds are redundant and some
// change state, as in a frame of batched draws.

#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Times the same loop of state changes twice, once through the device's bind calls and once
// through GL entry points called directly. Both benchmarks alternate an opaque and an
// alpha-blended configuration, and neither issues a draw, so only the cost of setting state is
// measured. Each makes its own device before the timed loop and reports draws as items, which
// makes the two rates directly comparable.
constexpr int kDraws = 10000;

struct StateSetGLES
{
    // The pointers are borrowed from the device that made them, so a set is used only with that
    // device and while it lives.
    const DeviceBlendState* blend;
    const DeviceDepthState* depth;
    const DeviceStencilState* stencil;
    const DeviceRasterState* raster;
};

StateSetGLES MakeBenchmarkStateSet(GfxDeviceGLES& device, bool alpha)
{
    GfxBlendStateDesc blend = {};
    blend.renderTargetWriteMask = 15;
    blend.srcBlend = alpha ? 5 : 1;
    blend.dstBlend = alpha ? 10 : 0;
    blend.srcBlendAlpha = 1;
    blend.dstBlendAlpha = 0;
    GfxDepthStateDesc depth = {static_cast<uint8_t>(alpha ? 0 : 1), 4};
    // The stencil description does not depend on alpha. As the device makes one object per
    // description, both sets hold the same stencil pointer, and that bind stays redundant even
    // when the sets switch.
    GfxStencilStateDesc stencil = {};
    stencil.readMask = 255;
    stencil.writeMask = 255;
    stencil.stencilFuncFront = 8;
    stencil.stencilFuncBack = 8;
    GfxRasterStateDesc raster = {};
    raster.cullMode = alpha ? 0 : 2;
    return StateSetGLES{device.MakeBlendStateObject(blend), device.MakeDepthStateObject(depth),
                        device.MakeStencilStateObject(stencil), device.MakeRasterStateObject(raster)};
}

void BM_BindStateObjectsThroughDevice(benchmark::State& state)
{
    glestest::RealDeviceGLES real(kGfxRendererOpenGLES3x, 64, 64);
    if (!real.Ready())
    {
        state.SkipWithError("no OpenGL ES context");
        // SkipWithError does not leave the function, so the return is needed before the device is
        // used.
        return;
    }
    GfxDeviceGLES& device = *real.device;
    const StateSetGLES sets[2] = {MakeBenchmarkStateSet(device, false), MakeBenchmarkStateSet(device, true)};
    for (auto _ : state)
    {
        for (int draw = 0; draw < kDraws; ++draw)
        {
            // Draws 0-7 take set 0, 8-15 set 1, 16-23 set 0 again. The 10,000 draws form 1,250
            // groups, and the last one uses set 1, so the next iteration also opens with a change.
            const StateSetGLES& set = sets[(draw >> 3) & 1];
            device.BindBlendState(set.blend);
            device.BindDepthState(set.depth);
            device.BindStencilState(set.stencil, 0);
            device.BindRasterState(set.raster);
        }
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_BindStateObjectsThroughDevice)->Unit(benchmark::kMillisecond);

void BM_RawGLStateCalls(benchmark::State& state)
{
    glestest::RealDeviceGLES real(kGfxRendererOpenGLES3x, 64, 64);
    if (!real.Ready())
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    // Calling through the entry-point table bypasses the device's state records, so every repeated
    // call reaches GL: 13 per opaque draw and 14 per alpha draw, 135,000 per iteration.
    GLEntryPointsGLES& gl = real.device->GetInterface().gl;
    for (auto _ : state)
    {
        for (int draw = 0; draw < kDraws; ++draw)
        {
            const bool alpha = ((draw >> 3) & 1) != 0;
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            if (alpha)
            {
                gl.glEnable(GL_BLEND);
                gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
                gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            }
            else
            {
                // Blend factors and equations have no effect while blending is off, so this branch
                // leaves them alone.
                gl.glDisable(GL_BLEND);
            }
            gl.glEnable(GL_DEPTH_TEST);
            gl.glDepthFunc(GL_LEQUAL);
            gl.glDepthMask(alpha ? GL_FALSE : GL_TRUE);
            gl.glDisable(GL_STENCIL_TEST);
            gl.glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_ALWAYS, 0, 255);
            gl.glStencilOpSeparate(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, GL_KEEP);
            gl.glStencilMask(255);
            if (alpha)
                gl.glDisable(GL_CULL_FACE);
            else
            {
                gl.glEnable(GL_CULL_FACE);
                gl.glCullFace(GL_BACK);
            }
            gl.glPolygonOffset(0.0f, 0.0f);
            gl.glDisable(GL_POLYGON_OFFSET_FILL);
        }
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_RawGLStateCalls)->Unit(benchmark::kMillisecond);
}
