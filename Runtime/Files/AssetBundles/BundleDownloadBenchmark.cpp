// A 64 MiB bundle (LZ4 chunks of 128 KiB, the blocks info after the header)
// served over loopback HTTP: downloaded through the URL transport and
// streamed into its bundle load as the bytes arrive (the converter's worker
// decodes while the download goes on), against downloading the same bytes to
// memory through the transport and feeding them to a bundle load afterwards.
// Neither caches (the archive goes to a "mem:/" folder).
#include "Runtime/Files/AssetBundles/BundleDownload.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Kits/Shell/ShellPaths.h"
#include "Kits/Shell/ShellWWW.h"
#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Core/Process/FileOperations.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/BundleCache.h"
#include "Runtime/Files/FileSystem.h"

namespace
{
const size_t kDownloadBenchSize = 64u << 20;

class BundleDownloadBench
{
public:
    BundleDownloadBench()
    {
        char pattern[] = "/tmp/quarn-bundledownload-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        m_Root = pattern;
        setenv("XDG_DATA_HOME", m_Root.c_str(), 1);
        ShellForgetPaths();
        if (GetFileSystemPointer() == nullptr)
            CreateFileSystem();
        static const char* const kWords[] = {"level ", "scene ", "gate ", "tower ", "water ", "story ", "sprite ", "mesh "};
        std::string data;
        data.reserve(kDownloadBenchSize);
        uint32_t state = 4321;
        while (data.size() < kDownloadBenchSize)
        {
            state = state * 1664525u + 1013904223u;
            data += kWords[(state >> 16) % 8];
            if ((state >> 8) % 5 == 0)
                data += std::to_string(state % 1000);
        }
        data.resize(kDownloadBenchSize);
        const std::string path = m_Root + "/bench.bundle";
        ArchiveWriter writer;
        uint32_t crc = 0;
        if (!writer.Open(path.c_str(), true) || !writer.BeginChunkedBlock(kCompressionLz4, 1, 131072) ||
            !writer.AddData(data.data(), data.size()) ||
            !writer.AddNode("CAB-download", kArchiveNodeSerializedFile, 0, data.size()) || !writer.Finish(crc))
            std::abort();
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            std::abort();
        std::fseek(file, 0, SEEK_END);
        m_Bytes.resize(size_t(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        if (std::fread(&m_Bytes[0], 1, m_Bytes.size(), file) != m_Bytes.size())
            std::abort();
        std::fclose(file);
        const std::string* bytes = &m_Bytes;
        m_Server = new wwwtest::Server([bytes](const wwwtest::Request&, wwwtest::Connection& connection) {
            connection.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes->size()) +
                             "\r\nConnection: close\r\n\r\n");
            for (size_t at = 0; at < bytes->size(); at += 1 << 20)
            {
                if (!connection.Write(bytes->substr(at, std::min<size_t>(1 << 20, bytes->size() - at))))
                    return;
            }
        });
    }

    ~BundleDownloadBench()
    {
        delete m_Server;
        // Runs at exit, after the runtime's clean-ups took the caching manager
        // down; the mutex that guards it may be destroyed by now, so only this
        // bench's own files are left to remove.
        DeletePath(m_Root, true);
    }

    std::string URL() const { return m_Server->URL("/bench.bundle"); }

private:
    std::string m_Root;
    std::string m_Bytes;
    wwwtest::Server* m_Server = nullptr;
};

BundleDownloadBench& GetBundleDownloadBench()
{
    static BundleDownloadBench bench;
    return bench;
}
}  // namespace

static void BM_StreamedBundleDownload64MiB(benchmark::State& state)
{
    BundleDownloadBench& bench = GetBundleDownloadBench();
    for (auto _ : state)
    {
        BundleDownload download(bench.URL());
        download.WaitUntilDone();
        WWWStreamedBundle* record = download.GetStreamedBundle();
        if (record == nullptr || record->IsFailed() || !record->GetOperation()->HasArchive())
            state.SkipWithError("the streamed load failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDownloadBenchSize));
}
BENCHMARK(BM_StreamedBundleDownload64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

static void BM_DownloadThenLoadBundle64MiB(benchmark::State& state)
{
    BundleDownloadBench& bench = GetBundleDownloadBench();
    for (auto _ : state)
    {
        const ShellWWWFetchResult fetched = ShellWWWFetch(bench.URL().c_str());
        auto* operation = new AssetBundleLoadFromStreamAsyncOperation(bench.URL());
        operation->SetWorkerMode(true);
        bool ok = fetched.status == 200;
        for (size_t at = 0; ok && at < fetched.body.size(); at += 16384)
            ok = operation->FeedData(fetched.body.data() + at, std::min<size_t>(16384, fetched.body.size() - at));
        if (!ok || !operation->FinishData() || !operation->HasArchive())
            state.SkipWithError("the load afterwards failed");
        operation->Release();
        operation->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDownloadBenchSize));
}
BENCHMARK(BM_DownloadThenLoadBundle64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
