// A 64 MiB bundle (LZ4 chunks of 128 KiB, the blocks info right after the
// header as a streamed download needs it) fed to the stream load operation
// in 16 KiB pieces, as a download hands them over, and converted on the
// converter's worker into the bundle cache: rewritten as one raw block (cache
// compression off, so every chunk is decoded on the way) or copied as it
// came (compression on); against reading the same archive from its file
// through the archive reader (every chunk decoded as well). The stream
// benchmarks report the largest number of 32 KiB ring blocks the converter
// held at once ("PeakRingBlocks") next to the ring's bound
// ("RingBlockLimit"); the feeding here is a memcpy loop, far faster than any
// download, so the feeding thread is held back by the worker throughout.
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Kits/Shell/ShellPaths.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/FileOperations.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/AssetBundles/BundleCache.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileData.h"

namespace
{
const size_t kBundleBenchSize = 64u << 20;
const size_t kBundleBenchPiece = 16384;
const uint32_t kBundleBenchChunk = 131072;

// Text-like bytes that LZ4 compresses about as well as game data.
std::string BundleBenchData()
{
    static const char* const kWords[] = {"level ", "scene ", "gate ", "tower ", "water ", "story ", "sprite ", "mesh "};
    std::string text;
    text.reserve(kBundleBenchSize);
    uint32_t state = 12345;
    while (text.size() < kBundleBenchSize)
    {
        state = state * 1664525u + 1013904223u;
        text += kWords[(state >> 16) % 8];
        if ((state >> 8) % 5 == 0)
            text += std::to_string(state % 1000);
    }
    text.resize(kBundleBenchSize);
    return text;
}

class BundleBench
{
public:
    BundleBench()
    {
        char pattern[] = "/tmp/quarn-bundleload-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        m_Root = pattern;
        setenv("XDG_DATA_HOME", m_Root.c_str(), 1);
        ShellForgetPaths();
        if (GetFileSystemPointer() == nullptr)
            CreateFileSystem();
        m_Path = m_Root + "/bench.bundle";
        const std::string data = BundleBenchData();
        ArchiveWriter writer;
        uint32_t crc = 0;
        if (!writer.Open(m_Path.c_str(), true) || !writer.BeginChunkedBlock(kCompressionLz4, 1, kBundleBenchChunk) ||
            !writer.AddData(data.data(), data.size()) ||
            !writer.AddNode("CAB-bench", kArchiveNodeSerializedFile, 0, data.size()) || !writer.Finish(crc))
            std::abort();
        FILE* file = std::fopen(m_Path.c_str(), "rb");
        if (file == nullptr)
            std::abort();
        std::fseek(file, 0, SEEK_END);
        m_Bytes.resize(size_t(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        if (std::fread(&m_Bytes[0], 1, m_Bytes.size(), file) != m_Bytes.size())
            std::abort();
        std::fclose(file);
    }

    ~BundleBench()
    {
        // Runs at exit, after the runtime's clean-ups took the caching manager
        // down; the mutex that guards it may be destroyed by now, so only this
        // bench's own files are left to remove.
        DeletePath(m_Root, true);
    }

    const std::string& Path() const { return m_Path; }
    const std::string& Bytes() const { return m_Bytes; }

private:
    std::string m_Root;
    std::string m_Path;
    std::string m_Bytes;
};

BundleBench& GetBundleBench()
{
    static BundleBench bench;
    return bench;
}
}  // namespace

static void StreamBundle64MiB(benchmark::State& state, bool compression)
{
    BundleBench& bench = GetBundleBench();
    const std::string& bytes = bench.Bytes();
    // (The caching manager may have been made anew by the benchmarks before.)
    GetCachingManager().SetCompressionEnabled(compression);
    uint64_t peakBlocks = 0;
    uint64_t limit = 0;
    for (auto _ : state)
    {
        auto* operation = new AssetBundleLoadFromStreamAsyncOperation("https://example.com/bench.bundle");
        operation->SetWorkerMode(true);
        operation->SetCacheFolderName("bench");
        for (size_t position = 0; position < bytes.size(); position += kBundleBenchPiece)
        {
            if (!operation->FeedData(bytes.data() + position, std::min(kBundleBenchPiece, bytes.size() - position)))
            {
                state.SkipWithError("feed failed");
                break;
            }
        }
        // Ring blocks are recycled, never freed: the count is the peak.
        if (const ArchiveStorageConverter* converter = operation->GetConverter())
        {
            peakBlocks = std::max(peakBlocks, converter->GetStore()->GetAllocatedBlockCount());
            limit = converter->GetStore()->GetMaxBlocks();
        }
        if (!operation->FinishData())
            state.SkipWithError(operation->GetErrorMessage().c_str());
        operation->Release();
        operation->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBundleBenchSize));
    state.counters["PeakRingBlocks"] = double(peakBlocks);
    state.counters["RingBlockLimit"] = double(limit);
}

static void BM_StreamedBundle64MiB(benchmark::State& state)
{
    StreamBundle64MiB(state, false);
}
BENCHMARK(BM_StreamedBundle64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

static void BM_StreamedBundle64MiBCopied(benchmark::State& state)
{
    StreamBundle64MiB(state, true);
}
BENCHMARK(BM_StreamedBundle64MiBCopied)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

static void BM_ReadBundleArchiveFromFile64MiB(benchmark::State& state)
{
    BundleBench& bench = GetBundleBench();
    std::vector<uint8_t> buffer(kBundleBenchChunk);
    for (auto _ : state)
    {
        ArchiveStorageReader* reader = QUARN_NEW(ArchiveStorageReader, kMemFile)();
        if (reader->Open(bench.Path().c_str(), 0) != 0)
        {
            state.SkipWithError("open failed");
            reader->Release(kMemFile);
            break;
        }
        for (uint64_t position = 0; position < reader->GetStreamSize();)
        {
            uint64_t read = 0;
            if (!reader->Read(position, buffer.size(), buffer.data(), &read) || read == 0)
                break;
            benchmark::DoNotOptimize(buffer.data());
            position += read;
        }
        reader->ReleaseFile();
        reader->Release(kMemFile);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBundleBenchSize));
}
BENCHMARK(BM_ReadBundleArchiveFromFile64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
