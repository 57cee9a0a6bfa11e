// libFuzzer target for streamed bundles: the input's first byte picks the
// piece size (1 to 256) in which the rest, a download's body, reaches a
// streamed-bundle feeder as a download object hands it over (the whole
// received range each time, then finished). Bodies that begin with an
// archive signature are converted by the streamed load on its worker into a
// "mem:/" folder; every record must end finished, failed or not, with the
// bytes it was fed counted, and leave the registry once its feeder goes.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes small valid archives there (LZ4 chunks and stored blocks behind a
// piece-size byte), then runs as usual.
//
// Built and run by run-fuzz.sh.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/Archive/Compression.h"
#include "Runtime/Files/AssetBundles/WWWStreamedBundle.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
const char kStreamedSeedPath[] = "mem:/streamed-seed.quarn3d";

int WriteStreamedSeeds(const char* folder)
{
    std::string stream;
    for (int i = 0; i < 20000; ++i)
        stream.push_back(static_cast<char>('a' + (i * 5 + i / 11) % 19));
    int written = 0;
    for (CompressionKind kind : {kCompressionNone, kCompressionLz4})
    {
        ArchiveWriter writer;
        uint32_t crc = 0;
        if (!writer.Open(kStreamedSeedPath, true) || !writer.BeginChunkedBlock(kind, 1, 4096) ||
            !writer.AddData(stream.data(), stream.size()) ||
            !writer.AddNode("CAB-streamed", kArchiveNodeSerializedFile, 0, stream.size()) || !writer.Finish(crc))
            continue;
        FileAccessor file;
        if (!file.Open(kStreamedSeedPath, kReadPermission))
            continue;
        std::vector<uint8_t> bytes(1 + static_cast<size_t>(file.Size()));
        uint64_t read = 0;
        bytes[0] = kind == kCompressionLz4 ? 13 : 200;
        const bool ok = file.Read(bytes.size() - 1, bytes.data() + 1, &read) && read == bytes.size() - 1;
        file.Close();
        if (ok)
            written += WriteSeedFile(std::string(folder) + "/seed-streamed-" +
                                         (kind == kCompressionLz4 ? "lz4" : "stored") + ".bin",
                                     bytes)
                           ? 1
                           : 0;
    }
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget([] {
        CreateFileSystem();
        // The streamed loads convert into memory folders.
        if (GetFileSystem().GetMemoryFileSystem() == nullptr)
            std::abort();
    }, &WriteStreamedSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = size_t(data[0]) + 1;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    {
        StreamedBundleFeeder feeder("https://fuzz.example.com/streamed.bundle", Hash128(), 0, false);
        for (size_t received = 0; received < length;)
        {
            received = std::min(received + piece, length);
            feeder.Feed(body, received, false);
        }
        feeder.Feed(body, length, true);
        if (WWWStreamedBundle* record = feeder.GetStreamedBundle())
        {
            if (!record->IsFinished())
                Fail("a fed record did not finish");
            if (record->GetBytesFed() != length)
                Fail("a record was not fed every byte");
            record->WaitUntilDone();
        }
    }
    if (GetStreamedBundleCount() != 0 || GetLiveStreamedBundleCount() != 0)
        Fail("a record outlived its feeder");
    return 0;
}
