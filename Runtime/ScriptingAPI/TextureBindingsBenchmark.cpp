// What a script pays to read and write a 256 x 256 texture's pixels through
// Texture2D.GetPixels and SetPixels (the readability check, a new Color[]
// and the conversion of every pixel each way) against copying the store's
// RGBA32 pixels out and back in.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace qe = QuarnEngine;

namespace
{
const int32_t kPixelBenchSize = 256;

bool EnsureTexturePixelRuntime()
{
    // The lambda runs once per process and its answer is kept, so a failed start is not retried
    // and both benchmarks skip.
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        // A runtime that is already up is reused; only a missing one is started, after the engine
        // assembly has been registered.
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        RegisterAllInternalCalls();
        return ManagedDomainAssemblyOpen("QuarnEngine.dll") != nullptr;
    }();
    return ready;
}

// A script's readable 256 x 256 RGBA32 texture, without mip levels.
class TexturePixelWorld
{
public:
    TexturePixelWorld()
    {
        // Class registration and the root belong to the process, not to one world, so they are
        // done once even though each benchmark run builds a new world.
        static const bool textureClasses = [] {
            Texture::RegisterClass();
            Texture2D::RegisterClass();
            ClassRegistry::BuildDerivedRanges();
            mr::RegisterStaticRoot(&s_Root);
            return true;
        }();
        (void)textureClasses;
        texture = quarnapi::NewTexture2D(kPixelBenchSize, kPixelBenchSize, 4, Bool::From(false));
        // The static slot keeps the managed texture alive for the collector. There is one slot, so
        // only one world may exist at a time.
        s_Root = texture;
    }
    ~TexturePixelWorld()
    {
        // The native texture is deleted in the destructor body, while m_Environment, a member,
        // still stands.
        if (texture->m_CachedPtr != nullptr)
            DeleteObject(static_cast<Object*>(texture->m_CachedPtr));
        s_Root = nullptr;
    }

    Texture2D& Native() { return *static_cast<Texture2D*>(texture->m_CachedPtr); }

    qe::Texture2D* texture = nullptr;

private:
    static inline ManagedObject* s_Root = nullptr;
    materialtest::MaterialEnvironment m_Environment;
};

void BM_Texture2D_GetSetPixelsThroughNatives(benchmark::State& state)
{
    if (!EnsureTexturePixelRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    TexturePixelWorld world;
    for (auto _ : state)
    {
        ManagedArrayOf<qe::Color>* pixels = world.texture->GetPixels();
        world.texture->SetPixels(pixels);
        benchmark::DoNotOptimize(pixels);
    }
    // One iteration counts as 65536 items, although each pixel is both read and written. The store
    // benchmark counts the same way, so the rates compare directly.
    state.SetItemsProcessed(state.iterations() * kPixelBenchSize * kPixelBenchSize);
}
BENCHMARK(BM_Texture2D_GetSetPixelsThroughNatives);

void BM_Texture2D_CopyStorePixels(benchmark::State& state)
{
    if (!EnsureTexturePixelRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    TexturePixelWorld world;
    // At 4 bytes a pixel this is 262144 bytes.
    const size_t bytes = static_cast<size_t>(kPixelBenchSize) * kPixelBenchSize * 4;
    std::vector<uint8_t> copy(bytes);
    for (auto _ : state)
    {
        // The store is fetched inside the loop, so its lookup is part of the measured time.
        SharedTextureData* store = world.Native().GetTextureDataForWriting();
        uint8_t* data = store->GetData();
        std::memcpy(copy.data(), data, bytes);
        std::memcpy(data, copy.data(), bytes);
        // Keeps the compiler from dropping copies whose result nothing else reads.
        benchmark::DoNotOptimize(data);
    }
    state.SetItemsProcessed(state.iterations() * kPixelBenchSize * kPixelBenchSize);
}
BENCHMARK(BM_Texture2D_CopyStorePixels);
}  // namespace
