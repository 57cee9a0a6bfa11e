// The Metal device's per-draw work on the stand-in: constant writes through
// the constant-buffer ring against copying the same value bytes into one
// buffer, and pipeline look-ups in a warm cache against building the same
// keys alone. Both sides do 10,000 draws an iteration.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/Testing/MetalShellTestDouble.h"

namespace
{
constexpr int kDraws = 10000;

// A device on the shell double, with a vertex layout of one constant buffer:
// a matrix, four vectors and two scalars (128 bytes), and its prepared
// values as a pass writes them.
struct Scene
{
    Scene()
    {
        if (GetTextureIdMap() == nullptr)
        {
            CreateTextureIdMap();
            ownsMap = true;
        }
        ResetMetalFrameNumbers();
        shell.MakeSurfaces();
        device = CreateMetalGfxDevice();
        device->BeginNextFrame(shell.color, shell.depth);
        device->StartFrame();
        vertex.CreateFromShaderSource(23, "vertex float4 xlatMtlMain(uint id [[vertex_id]]) { return float4(0); }\n");
        fragment.CreateFromShaderSource(24, "fragment half4 xlatMtlMain() { return half4(1); }\n");
        const int buffer = AddConstantBuffer(layout, "$Globals", 128, 0);
        AddMatrixParameter(layout, "_Matrix", 0, 0, 0, 4, 4, buffer, nullptr);
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "_Vector" + std::to_string(i);
            AddVectorParameter(layout, name.c_str(), 64 + 16 * i, 0, 0, 4, buffer, nullptr);
        }
        AddVectorParameter(layout, "_Scalar0", 120, 0, 0, 1, buffer, nullptr);
        AddVectorParameter(layout, "_Scalar1", 124, 0, 0, 1, buffer, nullptr);
        MakeReady(layout);
        MakeReady(emptyLayout);
        auto word = [this](uint32_t w) { stream.insert(stream.end(), (uint8_t*)&w, (uint8_t*)&w + 4); };
        auto floats = [this](int n) {
            for (int i = 0; i < n; ++i)
            {
                const float f = 0.5f * (float)i;
                stream.insert(stream.end(), (const uint8_t*)&f, (const uint8_t*)&f + 4);
                valueBytes.insert(valueBytes.end(), (const uint8_t*)&f, (const uint8_t*)&f + 4);
            }
        };
        word(0xFFFF);
        const auto& values = layout.constantBuffers[0].values;
        for (size_t i = 0; i < values.size(); ++i)
        {
            word((1u << 16) | (uint32_t)i);
            floats((values[i].flags & kValueParameterMatrix) != 0 ? 16 : (values[i].columns == 1 ? 1 : 4));
        }
        word(0xFFFF);
        word(0);
        word(0xFFFFFFFF);
    }

    ~Scene()
    {
        QUARN_DELETE(device, kMemGfxDevice);
        if (ownsMap)
            DestroyTextureIdMap();
        ResetMetalFrameNumbers();
    }

    mtl::AutoreleasePool pool;
    MetalShellDouble shell;
    GfxDeviceMetal* device = nullptr;
    GpuProgramMetal vertex;
    GpuProgramMetal fragment;
    GpuProgramParameters layout;
    GpuProgramParameters emptyLayout;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> valueBytes;
    bool ownsMap = false;
};

void BM_MetalConstantWritesThroughTheRing(benchmark::State& state)
{
    Scene scene;
    ConstantBufferRingMetal& ring = scene.device->GetConstantRing();
    for (auto _ : state)
    {
        for (int draw = 0; draw < kDraws; ++draw)
        {
            ring.BeginBlock();
            ring.ReserveStage(1, 128);
            ring.FinishReservation();
            scene.device->WriteParameterValues(1, scene.layout, scene.stream.data());
            ring.AdvanceBlock();
        }
        // The frame ends and the GPU is done with it: its buffers are free.
        ring.EndFrame();
        AdvanceMetalFrameCounter();
        SetMetalCompletedFrame(GetMetalFrameCounter());
        ring.NextBuffer();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}

void BM_MetalConstantBytesCopiedIntoOneBuffer(benchmark::State& state)
{
    Scene scene;
    std::vector<uint8_t> buffer(0x80000);
    const size_t bytes = scene.valueBytes.size();
    for (auto _ : state)
    {
        size_t offset = 0;
        for (int draw = 0; draw < kDraws; ++draw)
        {
            if (offset + bytes > buffer.size())
                offset = 0;
            std::memcpy(buffer.data() + offset, scene.valueBytes.data(), bytes);
            offset += 256;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}

// Draw keys: four pipelines (two blend states, two depth states) in turn.
struct DrawKeys
{
    explicit DrawKeys(Scene& scene)
    {
        GpuProgram* programs[6] = {nullptr, &scene.vertex, &scene.fragment};
        const GpuProgramParameters* layouts[6] = {nullptr, &scene.layout, &scene.emptyLayout};
        scene.device->ApplyGpuProgram(programs, layouts, nullptr);
        VertexChannelLayout channels = {};
        channels.channels[0] = ChannelInfo{0, 0, 0, 3};
        channels.channels[3] = ChannelInfo{0, 12, 0, 2};
        declaration = static_cast<VertexDeclarationMetal*>(scene.device->LookupVertexLayout(channels));
        bindings.Bind(kShaderChannelVertex, 12);
        bindings.Bind(kShaderChannelTexCoord0, 13);
        stream = {nullptr, 20, 0};
        GfxBlendStateDesc opaque = {};
        opaque.renderTargetWriteMask = 15;
        opaque.srcBlend = 1;
        opaque.srcBlendAlpha = 1;
        GfxBlendStateDesc alpha = opaque;
        alpha.srcBlend = 5;
        alpha.dstBlend = 10;
        blends[0] = scene.device->MakeBlendStateObject(opaque);
        blends[1] = scene.device->MakeBlendStateObject(alpha);
        depths[0] = scene.device->MakeDepthStateObject(GfxDepthStateDesc{1, 4});
        depths[1] = scene.device->MakeDepthStateObject(GfxDepthStateDesc{0, 4});
    }
    void Select(GfxDeviceMetal& device, int draw) const
    {
        device.BindBlendState(blends[draw & 1]);
        device.BindDepthState(depths[(draw >> 1) & 1]);
    }
    VertexDeclarationMetal* declaration;
    ShaderChannelBindings bindings;
    GfxVertexStream stream;
    const DeviceBlendState* blends[2];
    const DeviceDepthState* depths[2];
};

void BM_MetalPipelineLookupsWarmCache(benchmark::State& state)
{
    Scene scene;
    DrawKeys keys(scene);
    PipelineKeyMetal key;
    for (int draw = 0; draw < 4; ++draw)
    {
        keys.Select(*scene.device, draw);
        scene.device->BuildPipelineKey(key, &keys.stream, 1, keys.declaration, keys.bindings);
        scene.device->GetPipelineState(key);
    }
    for (auto _ : state)
    {
        for (int draw = 0; draw < kDraws; ++draw)
        {
            keys.Select(*scene.device, draw);
            scene.device->BuildPipelineKey(key, &keys.stream, 1, keys.declaration, keys.bindings);
            benchmark::DoNotOptimize(scene.device->GetPipelineState(key));
        }
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}

void BM_MetalPipelineKeysBuiltAlone(benchmark::State& state)
{
    Scene scene;
    DrawKeys keys(scene);
    PipelineKeyMetal key;
    for (auto _ : state)
    {
        for (int draw = 0; draw < kDraws; ++draw)
        {
            keys.Select(*scene.device, draw);
            scene.device->BuildPipelineKey(key, &keys.stream, 1, keys.declaration, keys.bindings);
            benchmark::DoNotOptimize(key);
        }
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
}  // namespace

BENCHMARK(BM_MetalConstantWritesThroughTheRing);
BENCHMARK(BM_MetalConstantBytesCopiedIntoOneBuffer);
BENCHMARK(BM_MetalPipelineLookupsWarmCache);
BENCHMARK(BM_MetalPipelineKeysBuiltAlone);
