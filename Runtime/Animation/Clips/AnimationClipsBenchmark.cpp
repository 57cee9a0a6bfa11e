// Reading stored curves and building blobs:
// - 10,000 float keys read by the binary reader (one block) against the same
//   keys read component by component through the same reader;
// - 10,000 small allocations from a chained allocator (then one release)
//   against the same allocations and frees through MallocLabeled;
// - a clip with a 1 MB muscle clip read into a new clip against its stored
//   bytes read as one block.
#include <benchmark/benchmark.h>

#include <vector>

#include <new>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Clips/ChainedAllocator.h"
#include "Runtime/Animation/Clips/MuscleClip.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Also the item count per iteration for both curve benchmarks, so their items-per-second figures
// compare directly.
constexpr int kKeyCount = 10000;
constexpr int kAllocationCount = 10000;

// Runs a curve through the real writer, so both readers get genuine stored bytes: 4 for the count,
// 10,000 keys of 16 bytes, then three 4-byte modes, 160,016 in all.
std::vector<uint8_t> StoredCurveBytes()
{
    AnimationCurve curve;
    std::vector<Keyframe> keys;
    for (int i = 0; i < kKeyCount; ++i)
    {
        // Times rise by 0.01, so keys stay in ascending order; values cycle through 0 to 16. Key
        // 20, for example, has time 0.2 and value 3.
        Keyframe key(static_cast<float>(i) * 0.01f, static_cast<float>(i % 17));
        key.inSlope = 0.5f;
        key.outSlope = -0.5f;
        keys.push_back(key);
    }
    curve.Assign(keys.data(), keys.data() + keys.size());
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Init(&sink);
    curve.Transfer(transfer);
    // Writing must be completed before the bytes are copied out below.
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void BM_AnimationCurve_BinaryRead10000FloatKeys(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = StoredCurveBytes();
    // Kept outside the loop so that only the first read has to grow the key storage. Later reads
    // find a capacity of 10,000 and reuse it, which leaves the count check, the key reset and the
    // block copy as the main work.
    AnimationCurve curve;
    for (auto _ : state)
    {
        MemoryCacheReader source(bytes.data(), bytes.size());
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        curve.Transfer(transfer);
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(curve.GetKeys().data());
    }
    state.SetItemsProcessed(state.iterations() * kKeyCount);
}
BENCHMARK(BM_AnimationCurve_BinaryRead10000FloatKeys);

// The same stream, each key component read on its own, as a reader that
// cannot copy the block would.
void BM_AnimationCurve_ComponentRead10000FloatKeys(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = StoredCurveBytes();
    // Reused across iterations like the curve in the block benchmark, so repeated allocation does
    // not blur the comparison.
    dynamic_array<Keyframe> keys(kMemDynamicArray);
    for (auto _ : state)
    {
        MemoryCacheReader source(bytes.data(), bytes.size());
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        int32_t count = 0;
        transfer.TransferBasicData(count);
        // Uninitialized storage is enough because the loop below writes all four floats of each
        // key. The count is the 10,000 that StoredCurveBytes wrote.
        keys.resize_uninitialized(static_cast<size_t>(count));
        for (Keyframe& key : keys)
        {
            transfer.TransferBasicData(key.time);
            transfer.TransferBasicData(key.value);
            transfer.TransferBasicData(key.inSlope);
            transfer.TransferBasicData(key.outSlope);
        }
        // The three modes after the keys are read too, so both benchmarks consume the same 160,016
        // bytes.
        int32_t modes[3];
        for (int32_t& mode : modes)
            transfer.TransferBasicData(mode);
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(keys.data());
        benchmark::DoNotOptimize(modes);
    }
    state.SetItemsProcessed(state.iterations() * kKeyCount);
}
BENCHMARK(BM_AnimationCurve_ComponentRead10000FloatKeys);

// Record sizes of a blob: 8 to 64 bytes at alignments 4 to 16.
size_t RecordSize(int i)
{
    // Sizes step by 8 and wrap after eight records: i = 0 gives 8, i = 7 gives 64, i = 8 gives 8
    // again.
    return static_cast<size_t>(8 + (i % 8) * 8);
}
size_t RecordAlignment(int i)
{
    // Shifting 4 by 0, 1 or 2 gives 4, 8 or 16, always a power of two. With a cycle of three
    // against eight sizes, the size and alignment pairs repeat every 24 records.
    return static_cast<size_t>(4) << (i % 3);
}

void BM_ChainedAllocator_10000SmallAllocations(benchmark::State& state)
{
    // One iteration requests 360,000 bytes before any alignment padding (1,250 rounds of 288), far
    // more than the 4096 given here.
    motari::memory::ChainedAllocator allocator(4096);
    for (auto _ : state)
    {
        for (int i = 0; i < kAllocationCount; ++i)
            benchmark::DoNotOptimize(allocator.Allocate(RecordSize(i), RecordAlignment(i)));
        // Releasing inside the timed loop charges the cost of freeing to this benchmark, as the
        // free loop does in the MallocLabeled one, and stops memory from piling up across
        // iterations.
        allocator.ReleaseAll();
    }
    state.SetItemsProcessed(state.iterations() * kAllocationCount);
}
BENCHMARK(BM_ChainedAllocator_10000SmallAllocations);

void BM_MallocLabeled_10000SmallAllocations(benchmark::State& state)
{
    // Each block is freed on its own, so its pointer has to be kept; the array is allocated once,
    // before timing starts.
    std::vector<void*> blocks(kAllocationCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kAllocationCount; ++i)
        {
            blocks[i] = MallocLabeled(RecordSize(i), RecordAlignment(i), kMemAnimation);
            benchmark::DoNotOptimize(blocks[i]);
        }
        // Frees start only after all 10,000 blocks are live, matching the chained allocator's
        // peak, and pass the label used to allocate.
        for (int i = 0; i < kAllocationCount; ++i)
            FreeLabeled(blocks[i], kMemAnimation);
    }
    state.SetItemsProcessed(state.iterations() * kAllocationCount);
}
BENCHMARK(BM_MallocLabeled_10000SmallAllocations);
}  // namespace

// A stored clip whose muscle clip holds 1 MB of dense samples, read by the
// binary reader into a new clip, against the same stored bytes read as one
// block through the same reader.
namespace
{
// 262,144 floats of 4 bytes are exactly 1,048,576 bytes.
constexpr uint32_t kBlobSamples = 262144;

// Installs its own class registry tables for its lifetime and keeps the stored bytes of one sample
// clip. Clips are created through the registry, so they must be created and deleted while an
// environment exists.
class ClipBenchmarkEnvironment
{
public:
    ClipBenchmarkEnvironment()
    {
        m_Tables = ClassRegistry::CreateTables();
        // The new tables go in before the class is registered, and the old ones are kept for the
        // destructor to put back.
        m_Previous = ClassRegistry::ExchangeTables(m_Tables);
        AnimationClip::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        AnimationClip* clip = NewClip();
        clip->SetName("Walk");
        motari::memory::ChainedAllocator& allocator = clip->GetBlobAllocator();
        using namespace motari::animation;
        // The blob, its Clip and the samples all come from the clip's own allocator, so none of
        // them is deleted individually here.
        ClipMuscleConstant* blob =
            new (allocator.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant();
        Clip* stores = new (allocator.Allocate(sizeof(Clip), 16)) Clip();
        blob->m_Clip.Set(stores);
        float* samples = static_cast<float*>(allocator.Allocate(kBlobSamples * sizeof(float), 16));
        for (uint32_t i = 0; i < kBlobSamples; ++i)
            samples[i] = static_cast<float>(i % 101) * 0.01f;
        stores->m_DenseClip.m_CurveCount = 64;
        // Curves times frames must equal the sample count: 64 * 4096 = 262,144.
        stores->m_DenseClip.m_FrameCount = static_cast<int32_t>(kBlobSamples / 64);
        stores->m_DenseClip.m_SampleRate = 60.0f;
        stores->m_DenseClip.m_SampleArray.size = kBlobSamples;
        stores->m_DenseClip.m_SampleArray.data.Set(samples);
        clip->SetMuscleClip(blob, kBlobSamples * sizeof(float) + 4096);
        dynamic_array<uint8_t> bytes(kMemSerialization);
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer transfer;
        transfer.GetCachedWriter().Init(&sink);
        clip->Transfer_BinaryWrite(transfer);
        transfer.GetCachedWriter().CompleteWriting();
        m_Bytes.assign(bytes.begin(), bytes.end());
        // The clip can go now because m_Bytes holds its own copy of the stream.
        DeleteObject(clip);
    }
    ~ClipBenchmarkEnvironment()
    {
        // The previous tables return before these are destroyed, so the registry is never left on
        // destroyed tables.
        ClassRegistry::ExchangeTables(m_Previous);
        ClassRegistry::DestroyTables(m_Tables);
    }
    static AnimationClip* NewClip()
    {
        return static_cast<AnimationClip*>(ClassRegistry::CreateObject(
            CLASS_AnimationClip, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    }
    // The reference is valid only as long as the environment lives.
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    ClassRegistryTables* m_Tables;
    ClassRegistryTables* m_Previous;
    std::vector<uint8_t> m_Bytes;
};

void BM_AnimationClip_Read1MBBlob(benchmark::State& state)
{
    // Registry setup and writing the sample clip happen here, before the timed loop.
    ClipBenchmarkEnvironment environment;
    const std::vector<uint8_t>& bytes = environment.Bytes();
    for (auto _ : state)
    {
        // A new clip each time means no storage is reused from an earlier read; its creation and
        // deletion are part of the measured time.
        AnimationClip* clip = ClipBenchmarkEnvironment::NewClip();
        MemoryCacheReader source(bytes.data(), bytes.size());
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        clip->Transfer_BinaryRead(transfer);
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(clip->ValidMuscleClip());
        DeleteObject(clip);
    }
    // Counts the whole stream, not just the samples, so the rate compares with the plain byte read
    // below.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_AnimationClip_Read1MBBlob);

void BM_AnimationClip_ReadBytesAlone1MB(benchmark::State& state)
{
    ClipBenchmarkEnvironment environment;
    const std::vector<uint8_t>& bytes = environment.Bytes();
    // Allocated once, so the loop measures little beyond reader setup and one copy; the gap to the
    // clip benchmark is the cost of building the object.
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state)
    {
        MemoryCacheReader source(bytes.data(), bytes.size());
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        transfer.ReadDirect(copy.data(), copy.size());
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_AnimationClip_ReadBytesAlone1MB);
}  // namespace
