// Binary read of about 10 MB of mixed fields, against a memcpy of the same
// bytes: the cost of the per-field inline path over raw copying.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Mixes field widths of 1, 2, 4 and 8 bytes. One routine serves both writing and reading, so the
// order of its calls is the stream layout.
struct Record
{
    static const char* GetTypeString() { return "Record"; }
    int32_t id = 0;
    float weight = 0;
    uint8_t kind = 0;
    uint16_t flags = 0;
    int64_t stamp = 0;
    double value = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(weight, "weight");
        transfer.Transfer(kind, "kind");
        transfer.Transfer(flags, "flags");
        // The four fields above take 4 + 4 + 1 + 2 = 11 bytes, so padding is needed before the
        // 8-byte fields. The reader skips the same padding because it runs the same call.
        transfer.Align();
        transfer.Transfer(stamp, "stamp");
        transfer.Transfer(value, "value");
    }
};

struct Table
{
    static const char* GetTypeString() { return "Table"; }
    std::vector<Record> records;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(records, "records");
    }
};

// 32 bytes per record in the stream.
const size_t kRecordCount = 10 * 1024 * 1024 / 32;

// Builds the stream on the first call and returns the same bytes afterwards, so both benchmarks
// process identical data.
const dynamic_array<uint8_t>& StreamBytes()
{
    static dynamic_array<uint8_t> bytes(kMemSerialization);
    if (bytes.empty())
    {
        Table table;
        table.records.resize(kRecordCount);
        for (size_t i = 0; i < kRecordCount; ++i)
        {
            Record& r = table.records[i];
            r.id = static_cast<int32_t>(i);
            r.weight = static_cast<float>(i) * 0.5f;
            // The narrow fields wrap: record 256 has kind 0 again, and record 21846 gets flags
            // 65538 - 65536 = 2.
            r.kind = static_cast<uint8_t>(i);
            r.flags = static_cast<uint16_t>(i * 3);
            // Widened before the shift, as the result needs more than 32 bits from record 4096 on.
            r.stamp = static_cast<int64_t>(i) << 20;
            r.value = static_cast<double>(i) / 7.0;
        }
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer transfer;
        transfer.GetCachedWriter().Init(&sink);
        table.Transfer(transfer);
        // Writing has to be completed before the bytes are handed out.
        transfer.GetCachedWriter().CompleteWriting();
    }
    return bytes;
}

void BM_BinaryReadMixedFields(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = StreamBytes();
    // Kept outside the loop so that later iterations can reuse the vector's storage instead of
    // timing its allocation.
    Table table;
    for (auto _ : state)
    {
        // A new reader and transfer for each iteration start again at offset 0.
        MemoryCacheReader source(bytes);
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        table.Transfer(transfer);
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(table.records.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_BinaryReadMixedFields)->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = StreamBytes();
    // Allocated before the loop, so only the copy is timed.
    std::vector<uint8_t> out(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(out.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the copied bytes as observed, so the memcpy is not dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);
}  // namespace
