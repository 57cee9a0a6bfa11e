// Read throughput of archives through the reader's block cache, against the
// codecs decoding the same bytes directly in the same run:
// - LZ4 chunks of 128 KiB: cold (a new reader decodes every block of the
//   stream, read in 1 MiB pieces), cached (repeated reads of one decoded
//   block), LZ4 decoding the same chunks straight into a buffer, and the
//   cold read's own work done by hand: the same compressed chunks read from
//   a file with pread and decoded by LZ4 into the 1 MiB pieces;
// - one streamed LZMA block (a legacy web archive): cold (the whole stream in
//   64 KiB windows), cached (repeated reads inside the current window), and
//   the LZMA decoder decoding the whole stream in one call.
// The archives are 8 MiB of text-like data in the temporary folder.
#include <benchmark/benchmark.h>

#include <lz4.h>
#include <lzma.h>
#include <lzma/LzmaDec.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Testing/ArchiveTestData.h"

namespace
{
    const size_t kStreamSize = 8 << 20;
    const uint32_t kChunkSize = 131072;

    void AppendBigEndian(std::string& out, uint64_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i)
            out.push_back(char((value >> (8 * i)) & 0xFF));
    }

    std::string EncodeLzmaAlone(const std::vector<uint8_t>& data)
    {
        lzma_options_lzma options;
        lzma_lzma_preset(&options, 6);
        lzma_stream stream = LZMA_STREAM_INIT;
        if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
            std::abort();
        std::string out(data.size() + data.size() / 2 + 1024, '\0');
        stream.next_in = data.data();
        stream.avail_in = data.size();
        stream.next_out = reinterpret_cast<uint8_t*>(&out[0]);
        stream.avail_out = out.size();
        if (lzma_code(&stream, LZMA_FINISH) != LZMA_STREAM_END)
            std::abort();
        out.resize(out.size() - stream.avail_out);
        lzma_end(&stream);
        return out;
    }

    // The archives and the codecs' own inputs, made once.
    struct BenchArchives
    {
        std::vector<uint8_t> stream;
        std::string lz4Path;
        std::string lz4ChunksPath;        // the compressed chunks one after the other
        std::vector<uint64_t> lz4ChunkStarts;  // their offsets in that file
        std::string lzmaPath;
        std::vector<std::string> lz4Chunks;  // the same chunks, compressed
        std::string lzmaAlone;              // properties, length, coded data

        BenchArchives()
        {
            if (GetFileSystemPointer() == nullptr)
                CreateFileSystem();
            stream = archivetest::TextLikeBytes(kStreamSize, 7);
            const char* tmp = std::getenv("TMPDIR");
            const std::string base = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/quarn-archive-bench-" + std::to_string(getpid());
            lz4Path = base + "-lz4.quarn3d";
            lzmaPath = base + "-lzma.quarn3d";

            ArchiveWriter writer;
            uint32_t crc = 0;
            if (!writer.Open(lz4Path.c_str(), true) || !writer.BeginChunkedBlock(kCompressionLz4, 1, kChunkSize)
                || !writer.AddData(stream.data(), stream.size()) || !writer.AddNode("CAB-bench", kArchiveNodeSerializedFile, 0, stream.size())
                || !writer.Finish(crc))
                std::abort();
            for (size_t at = 0; at < stream.size(); at += kChunkSize)
            {
                const int size = int(std::min<size_t>(kChunkSize, stream.size() - at));
                std::string chunk(size_t(LZ4_compressBound(size)), '\0');
                chunk.resize(size_t(LZ4_compress_default(reinterpret_cast<const char*>(stream.data() + at), &chunk[0], size, int(chunk.size()))));
                lz4Chunks.push_back(chunk);
            }
            lz4ChunksPath = base + "-lz4-chunks.bin";
            FILE* chunks = std::fopen(lz4ChunksPath.c_str(), "wb");
            if (chunks == nullptr)
                std::abort();
            uint64_t chunkStart = 0;
            for (const std::string& chunk : lz4Chunks)
            {
                lz4ChunkStarts.push_back(chunkStart);
                chunkStart += chunk.size();
                std::fwrite(chunk.data(), 1, chunk.size(), chunks);
            }
            std::fclose(chunks);

            // A legacy web archive: legacy directory, then the one node.
            std::vector<uint8_t> legacyStream;
            std::string directory;
            AppendBigEndian(directory, 1, 4);
            directory += std::string("CAB-bench") + '\0';
            AppendBigEndian(directory, directory.size() + 8, 4);
            AppendBigEndian(directory, stream.size(), 4);
            legacyStream.assign(directory.begin(), directory.end());
            legacyStream.insert(legacyStream.end(), stream.begin(), stream.end());
            lzmaAlone = EncodeLzmaAlone(legacyStream);
            std::string header = "QuarnWeb";
            header.push_back('\0');
            AppendBigEndian(header, 3, 4);
            header += std::string("2.x.x") + '\0' + "3.4.0" + '\0';
            const uint32_t headerSize = uint32_t(header.size()) + 32;
            for (uint64_t value : {uint64_t(0), uint64_t(headerSize), uint64_t(1), uint64_t(1), uint64_t(lzmaAlone.size()),
                                   uint64_t(legacyStream.size()), uint64_t(headerSize + lzmaAlone.size()), uint64_t(0)})
                AppendBigEndian(header, value, 4);
            FILE* file = std::fopen(lzmaPath.c_str(), "wb");
            if (file == nullptr)
                std::abort();
            std::fwrite(header.data(), 1, header.size(), file);
            std::fwrite(lzmaAlone.data(), 1, lzmaAlone.size(), file);
            std::fclose(file);
        }
        ~BenchArchives()
        {
            std::remove(lz4Path.c_str());
            std::remove(lz4ChunksPath.c_str());
            std::remove(lzmaPath.c_str());
        }
    };

    BenchArchives& Archives()
    {
        static BenchArchives archives;
        return archives;
    }

    ArchiveStorageReader* OpenReader(const std::string& path)
    {
        ArchiveStorageReader* reader = QUARN_NEW(ArchiveStorageReader, kMemFile)();
        if (reader->Open(path.c_str(), 0) != 0)
            std::abort();
        return reader;
    }

    void CloseReader(ArchiveStorageReader* reader)
    {
        reader->ReleaseFile();
        reader->Release(kMemFile);
    }

    // A new reader reads the whole stream in pieces (1 MiB unless given).
    void ReadColdThroughReader(benchmark::State& state, const std::string& path, size_t piece = 1 << 20)
    {
        std::vector<uint8_t> buffer(piece);
        uint64_t total = 0;
        for (auto _ : state)
        {
            ArchiveStorageReader* reader = OpenReader(path);
            const uint64_t size = reader->GetStreamSize();
            for (uint64_t at = 0; at < size;)
            {
                uint64_t read = 0;
                if (!reader->Read(at, std::min<uint64_t>(buffer.size(), size - at), buffer.data(), &read) || read == 0)
                    std::abort();
                at += read;
            }
            total += size;
            CloseReader(reader);
        }
        state.SetBytesProcessed(int64_t(total));
    }

    // The same range again and again: after the first read it comes from
    // the block cache.
    void ReadCachedThroughReader(benchmark::State& state, const std::string& path, uint64_t position, uint64_t size)
    {
        ArchiveStorageReader* reader = OpenReader(path);
        std::vector<uint8_t> buffer(static_cast<size_t>(size));
        uint64_t total = 0;
        for (auto _ : state)
        {
            uint64_t read = 0;
            if (!reader->Read(position, size, buffer.data(), &read) || read != size)
                std::abort();
            total += read;
            benchmark::DoNotOptimize(buffer.data());
        }
        CloseReader(reader);
        state.SetBytesProcessed(int64_t(total));
    }

    void BM_ArchiveLz4ChunksCold(benchmark::State& state)
    {
        ReadColdThroughReader(state, Archives().lz4Path);
    }

    // In 64 KiB pieces, half a block each: every block decoded into the
    // cache and copied out in two halves.
    void BM_ArchiveLz4ChunksCold64KiBReads(benchmark::State& state)
    {
        ReadColdThroughReader(state, Archives().lz4Path, 65536);
    }

    void BM_ArchiveLz4ChunksCached(benchmark::State& state)
    {
        ReadCachedThroughReader(state, Archives().lz4Path, 3 * kChunkSize, kChunkSize);
    }

    void BM_Lz4DecodeDirect(benchmark::State& state)
    {
        BenchArchives& archives = Archives();
        std::vector<char> output(kChunkSize);
        uint64_t total = 0;
        for (auto _ : state)
        {
            for (const std::string& chunk : archives.lz4Chunks)
            {
                const int decoded = LZ4_decompress_safe(chunk.data(), output.data(), int(chunk.size()), int(output.size()));
                if (decoded <= 0)
                    std::abort();
                total += uint64_t(decoded);
            }
            benchmark::DoNotOptimize(output.data());
        }
        state.SetBytesProcessed(int64_t(total));
    }

    // The chunks file opened, each chunk's compressed bytes read with pread
    // and decoded by LZ4 to into(chunk), then done(chunk, decoded bytes);
    // the bytes decoded in all.
    template<class Into, class Done>
    uint64_t PreadAndDecodeEveryChunk(const BenchArchives& archives, std::vector<char>& input, Into into, Done done)
    {
        const int file = open(archives.lz4ChunksPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            std::abort();
        uint64_t total = 0;
        for (size_t chunk = 0; chunk < archives.lz4Chunks.size(); ++chunk)
        {
            const size_t size = archives.lz4Chunks[chunk].size();
            if (pread(file, input.data(), size, off_t(archives.lz4ChunkStarts[chunk])) != ssize_t(size))
                std::abort();
            const int decoded = LZ4_decompress_safe(input.data(), into(chunk), int(size), int(kChunkSize));
            if (decoded <= 0)
                std::abort();
            done(chunk, decoded);
            total += uint64_t(decoded);
        }
        close(file);
        return total;
    }

    // What the cold read does, by hand: the stream read in the same 1 MiB
    // pieces, each chunk decoded into its place in the piece.
    void BM_Lz4PreadAndDecode(benchmark::State& state)
    {
        const BenchArchives& archives = Archives();
        std::vector<char> buffer(1 << 20);
        std::vector<char> input(static_cast<size_t>(LZ4_compressBound(int(kChunkSize))));
        const size_t chunksPerPiece = buffer.size() / kChunkSize;
        uint64_t total = 0;
        for (auto _ : state)
        {
            total += PreadAndDecodeEveryChunk(
                archives, input, [&](size_t chunk) { return buffer.data() + (chunk % chunksPerPiece) * kChunkSize; },
                [](size_t, int) {});
            benchmark::DoNotOptimize(buffer.data());
        }
        state.SetBytesProcessed(int64_t(total));
    }

    // The same for 64 KiB pieces: each chunk decoded into a block buffer and
    // copied out in two 64 KiB pieces.
    void BM_Lz4PreadAndDecode64KiBReads(benchmark::State& state)
    {
        const BenchArchives& archives = Archives();
        std::vector<uint8_t> piece(65536);
        std::vector<char> block(kChunkSize);
        std::vector<char> input(static_cast<size_t>(LZ4_compressBound(int(kChunkSize))));
        uint64_t total = 0;
        for (auto _ : state)
        {
            total += PreadAndDecodeEveryChunk(archives, input, [&](size_t) { return block.data(); },
                                              [&](size_t, int decoded) {
                                                  for (int at = 0; at < decoded; at += int(piece.size()))
                                                  {
                                                      const size_t n = std::min(piece.size(), size_t(decoded - at));
                                                      std::memcpy(piece.data(), block.data() + at, n);
                                                      benchmark::DoNotOptimize(piece.data());
                                                  }
                                              });
        }
        state.SetBytesProcessed(int64_t(total));
    }

    void BM_ArchiveLzmaStreamedCold(benchmark::State& state)
    {
        ReadColdThroughReader(state, Archives().lzmaPath);
    }

    void BM_ArchiveLzmaStreamedCached(benchmark::State& state)
    {
        // Inside the first 64 KiB window, which stays decoded.
        ReadCachedThroughReader(state, Archives().lzmaPath, 100, 32768);
    }

    void* BenchLzmaAlloc(void*, size_t size)
    {
        return std::malloc(size);
    }
    void BenchLzmaFree(void*, void* address)
    {
        std::free(address);
    }

    void BM_LzmaDecodeDirect(benchmark::State& state)
    {
        BenchArchives& archives = Archives();
        ISzAlloc allocator = {BenchLzmaAlloc, BenchLzmaFree};
        const size_t decodedSize = archives.stream.size() + 4 + 9 + 8 + 8;
        std::vector<uint8_t> output(decodedSize + 64);
        const uint8_t* input = reinterpret_cast<const uint8_t*>(archives.lzmaAlone.data());
        uint64_t total = 0;
        for (auto _ : state)
        {
            SizeT outputSize = output.size();
            SizeT inputSize = archives.lzmaAlone.size() - 13;
            ELzmaStatus status;
            if (LzmaDecode(output.data(), &outputSize, input + 13, &inputSize, input, 5, LZMA_FINISH_ANY, &status, &allocator) != SZ_OK)
                std::abort();
            total += outputSize;
            benchmark::DoNotOptimize(output.data());
        }
        state.SetBytesProcessed(int64_t(total));
    }

    BENCHMARK(BM_ArchiveLz4ChunksCold)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_ArchiveLz4ChunksCached)->Unit(benchmark::kMicrosecond);
    BENCHMARK(BM_Lz4DecodeDirect)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_Lz4PreadAndDecode)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_ArchiveLz4ChunksCold64KiBReads)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_Lz4PreadAndDecode64KiBReads)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_ArchiveLzmaStreamedCold)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_ArchiveLzmaStreamedCached)->Unit(benchmark::kMicrosecond);
    BENCHMARK(BM_LzmaDecodeDirect)->Unit(benchmark::kMillisecond);
}  // namespace
