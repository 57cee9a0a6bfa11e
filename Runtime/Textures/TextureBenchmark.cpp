// The anisotropic mode change that a quality-level change makes: every live
// texture re-applies its sampler settings (found through the object
// registry, each clamping its anisotropy to the new limits), against the
// same number of sampler calls made straight to the device. Null device.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int kTextureCount = 10000;

// 10,000 textures in a class registry of their own on a null device.
class TextureSet
{
public:
    TextureSet() : m_Scope(m_Device)
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_Previous = ClassRegistry::ExchangeTables(m_Tables);
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        for (int i = 0; i < kTextureCount; ++i)
        {
            Texture2D* texture = static_cast<Texture2D*>(ClassRegistry::CreateObject(
                CLASS_Texture2D, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
            texture->Reset();
            texture->GetSettings().m_Aniso = 1 + i % 16;
            m_Textures.push_back(texture);
        }
    }
    ~TextureSet()
    {
        for (Texture2D* texture : m_Textures)
            DeleteObject(texture);
        Texture::SetAnisotropicMode(1, true);
        ClassRegistry::ExchangeTables(m_Previous);
        ClassRegistry::DestroyTables(m_Tables);
    }

    NullGfxDevice& Device() { return m_Device; }
    const std::vector<Texture2D*>& Textures() const { return m_Textures; }

private:
    NullGfxDevice m_Device;
    ScopedGlobalGfxDevice m_Scope;
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_Previous = nullptr;
    std::vector<Texture2D*> m_Textures;
};

void BM_SetAnisotropicModeOverAllTextures(benchmark::State& state)
{
    TextureSet set;
    int mode = 0;
    for (auto _ : state)
    {
        mode = mode == 2 ? 0 : 2;
        Texture::SetAnisotropicMode(mode, false);
    }
    state.SetItemsProcessed(state.iterations() * kTextureCount);
}
BENCHMARK(BM_SetAnisotropicModeOverAllTextures)->Unit(benchmark::kMicrosecond);

void BM_DirectSamplerCallsForAllTextures(benchmark::State& state)
{
    TextureSet set;
    GfxDevice& device = set.Device();
    std::vector<GfxTextureId> ids;
    for (Texture2D* texture : set.Textures())
        ids.push_back(texture->GetTextureID());
    int anisotropy = 1;
    for (auto _ : state)
    {
        anisotropy = anisotropy == 9 ? 1 : 9;
        for (GfxTextureId id : ids)
            device.ApplyTextureSampling(id, 2, 1, 0, anisotropy, 0.0f, false, 2, 0);
    }
    state.SetItemsProcessed(state.iterations() * kTextureCount);
}
BENCHMARK(BM_DirectSamplerCallsForAllTextures)->Unit(benchmark::kMicrosecond);
}  // namespace
