// Loading and building the built-in "UI/Default" shader asset (reading the
// stored object, decompressing its program blob, parsing the text and
// building the runtime shader with its program variants, on no device)
// against decompressing its program blob alone.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/Compression.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Tools/DataBuilder/BuiltinShaders.h"
#include "Tools/DataBuilder/ShaderAssetWriter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Holds one asset in three forms made from the same description: the stored object for the load
// benchmark, and the raw and LZ4-packed program blob for the decompression benchmark, so both
// measure the same programs.
struct UIDefaultAsset
{
    UIDefaultAsset()
    {
        // The runtime is started only when there is no parser state stack yet, so one already
        // running in the process is not started a second time.
        if (Tintwork::GetParserStateStack() == nullptr)
            StartShaderRuntime();
        ShaderAssetDesc desc;
        MakeBuiltinShader("UI/Default", desc);
        stored = WriteShaderAsset(desc);
        blob = PackSubProgramBlob(desc.entries);
        compressed = CompressLz4Block(blob);
    }
    std::vector<uint8_t> stored;
    std::vector<uint8_t> blob;
    std::vector<uint8_t> compressed;
};

const UIDefaultAsset& Asset()
{
    // Built on the first call and shared afterwards. Both benchmarks call this before their timed
    // loops, which keeps the set-up out of the measured time.
    static const UIDefaultAsset asset;
    return asset;
}

void BM_LoadAndBuildUIDefault(benchmark::State& state)
{
    const UIDefaultAsset& asset = Asset();
    for (auto _ : state)
    {
        // A fresh object per iteration, so creation, cleanup and deletion are part of the measured
        // time.
        Shader* shader = QUARN_NEW(Shader, kMemShader)(kMemShader, ObjectCreationMode::CreateDefault);
        MemoryCacheReader source(asset.stored.data(), asset.stored.size());
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(&source, 0, asset.stored.size());
        shader->Transfer_BinaryRead(transfer);
        transfer.GetCachedReader().End();
        shader->PostReadData();
        shader->AwakeFromLoad(0);
        benchmark::DoNotOptimize(shader->GetRuntimeShader());
        // Must come before the delete: this is the step that frees the runtime shader on the main
        // thread.
        shader->MainThreadCleanup();
        QUARN_DELETE(shader, kMemShader);
    }
}
BENCHMARK(BM_LoadAndBuildUIDefault);

void BM_DecompressUIDefaultBlob(benchmark::State& state)
{
    const UIDefaultAsset& asset = Asset();
    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemTempAlloc);
    // Sized to the whole blob and reused, so the loop measures no allocation of the output.
    std::vector<uint8_t> out(asset.blob.size());
    for (auto _ : state)
    {
        // Both sizes are set again for each call, so nothing carries over from the previous
        // iteration.
        uint32_t inputSize = (uint32_t)asset.compressed.size();
        uint32_t outputSize = (uint32_t)out.size();
        decompressor->Decompress(asset.compressed.data(), inputSize, out.data(), outputSize);
        benchmark::DoNotOptimize(out.data());
    }
    QUARN_DELETE(decompressor, kMemTempAlloc);
}
BENCHMARK(BM_DecompressUIDefaultBlob);
}  // namespace
