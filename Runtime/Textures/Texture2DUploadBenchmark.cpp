// Texture2D upload on a null device: a 1024 x 1024 RGBA32 texture the device
// takes as it is (sent straight from the store, no copy) against a 1000 x
// 1000 one that needs a scaled main copy and a padded unscaled copy at
// 1024 x 1024 on a device without non-power-of-two support. The scaled
// upload's baseline makes the same two copies without the texture:
// stb_image_resize's bilinear (triangle) filter scales the 1000 x 1000
// pixels into a fresh 1024 x 1024 buffer, and a second fresh buffer takes the
// pixels row by row with the last column and row repeated into the padding.
// The upload taken as it is has for baseline the same 1024 x 1024 image sent
// to the same null device through the device upload alone (the texture's own
// checks and settings left out).
#include <benchmark/benchmark.h>

#include <stb/stb_image_resize.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Textures/ImageScaling.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// One texture in a class registry of its own on a null device.
class UploadBenchmarkTexture
{
public:
    UploadBenchmarkTexture(int size, int npotSupport) : m_Scope(m_Device)
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_Previous = ClassRegistry::ExchangeTables(m_Tables);
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        GetGraphicsCapabilities().npotSupport = npotSupport;
        m_Texture = static_cast<Texture2D*>(ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone,
                                                                        kMemBaseObject,
                                                                        ObjectCreationMode::CreateDefault));
        m_Texture->Reset();
        m_Texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1, -1, nullptr);
    }
    ~UploadBenchmarkTexture()
    {
        DeleteObject(m_Texture);
        ClassRegistry::ExchangeTables(m_Previous);
        ClassRegistry::DestroyTables(m_Tables);
    }

    Texture2D& Get() { return *m_Texture; }

private:
    NullGfxDevice m_Device;
    ScopedGlobalGfxDevice m_Scope;
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_Previous = nullptr;
    Texture2D* m_Texture = nullptr;
};

void BM_UploadTakenAsItIs(benchmark::State& state)
{
    UploadBenchmarkTexture texture(1024, 2);
    for (auto _ : state)
        texture.Get().UploadTexture(false);
    state.SetBytesProcessed(state.iterations() * 1024 * 1024 * 4);
}
BENCHMARK(BM_UploadTakenAsItIs)->Unit(benchmark::kMicrosecond);

void BM_UploadThroughScaledAndPaddedCopies(benchmark::State& state)
{
    UploadBenchmarkTexture texture(1000, 0);
    for (auto _ : state)
        texture.Get().UploadTexture(false);
    state.SetBytesProcessed(state.iterations() * 1000 * 1000 * 4);
}
BENCHMARK(BM_UploadThroughScaledAndPaddedCopies)->Unit(benchmark::kMicrosecond);

void BM_SameCopiesWithStbAndMemcpy(benchmark::State& state)
{
    const int source = 1000, target = 1024, pixel = 4;
    std::vector<unsigned char> pixels(static_cast<size_t>(source) * source * pixel);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7 + i / 4000);
    ImageResizeAllocContext context = {kMemTempAlloc};
    for (auto _ : state)
    {
        std::vector<unsigned char> scaled(static_cast<size_t>(target) * target * pixel);
        stbir_resize_uint8_generic(pixels.data(), source, source, source * pixel, scaled.data(), target, target,
                                   target * pixel, pixel, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
                                   STBIR_COLORSPACE_LINEAR, &context);
        std::vector<unsigned char> padded(static_cast<size_t>(target) * target * pixel);
        for (int y = 0; y < target; ++y)
        {
            unsigned char* row = padded.data() + static_cast<size_t>(y) * target * pixel;
            std::memcpy(row, pixels.data() + static_cast<size_t>(std::min(y, source - 1)) * source * pixel,
                        static_cast<size_t>(source) * pixel);
            for (int x = source; x < target; ++x)
                std::memcpy(row + x * pixel, row + (source - 1) * pixel, pixel);
        }
        benchmark::DoNotOptimize(scaled.data());
        benchmark::DoNotOptimize(padded.data());
    }
    state.SetBytesProcessed(state.iterations() * 1000 * 1000 * 4);
}
BENCHMARK(BM_SameCopiesWithStbAndMemcpy)->Unit(benchmark::kMicrosecond);

void BM_DeviceUploadOfTheSameImage(benchmark::State& state)
{
    UploadBenchmarkTexture texture(1024, 2);
    std::vector<uint8_t> pixels(1024 * 1024 * 4, 0x40);
    const GfxTextureId id = texture.Get().GetTextureID();
    // Created once, then updated, as the texture's repeated uploads do.
    Texture2D::LoadTexture2DWithMipSkip(GetGfxDevice(), id, pixels.data(), static_cast<int>(pixels.size()), 1024, 1024,
                                        1, kTexFormatRGBA32, 0, 0, 0, 0);
    for (auto _ : state)
        Texture2D::LoadTexture2DWithMipSkip(GetGfxDevice(), id, pixels.data(), static_cast<int>(pixels.size()), 1024,
                                            1024, 1, kTexFormatRGBA32, 1, 0, 0, 0);
    state.SetBytesProcessed(state.iterations() * 1024 * 1024 * 4);
}
BENCHMARK(BM_DeviceUploadOfTheSameImage)->Unit(benchmark::kMicrosecond);
}  // namespace
