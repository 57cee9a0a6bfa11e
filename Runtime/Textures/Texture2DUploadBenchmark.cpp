// Texture2D upload on a null device: a 1024 x 1024 RGBA32 texture the device
// takes as it is (sent straight from the store, no copy) against a 1000 x
// 1000 one that needs a scaled main copy and a padded unscaled copy at
// 1024 x 1024 on a device without non-power-of-two support.
#include <benchmark/benchmark.h>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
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
}  // namespace
