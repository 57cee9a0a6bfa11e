// The tolerant (type-tree-guided) read against the fast binary read of the
// same object: the price of reading data whose layout differs from the
// running code's. Three tolerant cases: the stored layout equals the current
// one (fields found in order), the fields are asked for in another order
// (each found by the second scan), and every field changed its type (each
// read through a converter). The element classes declare fixed fields, so
// the tolerant reads of their array run on a compiled element plan.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
struct Particle
{
    static const char* GetTypeString() { return "Particle"; }
    // True only while Transfer visits the same fields in the same order whatever the object holds.
    // A field transferred conditionally on another's value would break this promise.
    static constexpr bool kTransfersFixedFields = true;
    int32_t id = 0;
    float x = 0;
    float y = 0;
    int16_t kind = 0;
    uint8_t flags = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(kind, "kind");
        transfer.Transfer(flags, "flags");
        // The fields above add up to 4 + 4 + 4 + 2 + 1 = 15 bytes, so without this step the next
        // element's id would not start on a multiple of four.
        transfer.Align();
    }
};

// Shares the type string and field names of Particle but asks for them in exactly the reverse
// order. It can only be read with the type tree: a plain binary read has no names to go by and
// would take the first byte of id as flags.
struct ParticleReordered
{
    static const char* GetTypeString() { return "Particle"; }
    static constexpr bool kTransfersFixedFields = true;
    int32_t id = 0;
    float x = 0;
    float y = 0;
    int16_t kind = 0;
    uint8_t flags = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flags, "flags");
        transfer.Transfer(kind, "kind");
        transfer.Transfer(y, "y");
        transfer.Transfer(x, "x");
        transfer.Transfer(id, "id");
    }
};

// Keeps the names and order of Particle and widens every field, so no stored value is lost in
// conversion: the last particle's y, -16383.75, is exact as a float and as a double.
struct ParticleRetyped
{
    static const char* GetTypeString() { return "Particle"; }
    static constexpr bool kTransfersFixedFields = true;
    int64_t id = 0;
    double x = 0;
    double y = 0;
    int32_t kind = 0;
    int32_t flags = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(kind, "kind");
        transfer.Transfer(flags, "flags");
    }
};

template<class Element>
struct System
{
    // The same string for every Element, so a System of another element type still asks for the
    // root type that was stored.
    static const char* GetTypeString() { return "ParticleSystem"; }
    SmallString name;
    dynamic_array<Element> particles;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(particles, "particles");
    }
};

const size_t kParticleCount = 64 * 1024;

// The serialized object and the tree describing its layout. Both must come from the same System,
// since the tolerant read uses the tree to locate fields in bytes.
struct Stored
{
    Stored() : bytes(kMemSerialization) {}
    dynamic_array<uint8_t> bytes;
    TypeTree tree;
};

const Stored& GetStored()
{
    static Stored stored;
    // Empty bytes mark the first call; later calls return the same data, so all benchmarks read
    // identical input.
    if (stored.bytes.empty())
    {
        System<Particle> system;
        system.name = "sparks";
        system.particles.resize_initialized(kParticleCount);
        for (size_t i = 0; i < kParticleCount; ++i)
        {
            Particle& p = system.particles[i];
            p.id = static_cast<int32_t>(i);
            p.x = static_cast<float>(i) * 0.25f;
            p.y = -p.x;
            p.kind = static_cast<int16_t>(i % 7);
            // Keeps the low eight bits: particle 300 gets flags 44.
            p.flags = static_cast<uint8_t>(i);
        }
        MemoryCacheWriter sink(stored.bytes);
        BinaryWriteTransfer transfer;
        transfer.GetCachedWriter().Init(&sink);
        system.Transfer(transfer);
        // Must come before bytes is read, because the readers take bytes.size() as the end of the
        // data.
        transfer.GetCachedWriter().CompleteWriting();

        TypeTreeBuildTransfer build(stored.tree);
        // System::Transfer describes only its members, so the root node around them is opened and
        // closed here. Running the same Transfer that wrote the bytes keeps the tree's names and
        // order in step with them.
        build.BeginTransfer("Base", System<Particle>::GetTypeString(), nullptr, kNoTransferFlags);
        system.Transfer(build);
        build.EndTransfer();
    }
    return stored;
}

void BM_BinaryRead(benchmark::State& state)
{
    // Fetched before the loop, so building the data on the first call is not timed.
    const Stored& stored = GetStored();
    // Lives across iterations, so from the second pass on the read goes into an object that is
    // already filled.
    System<Particle> system;
    for (auto _ : state)
    {
        MemoryCacheReader source(stored.bytes);
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(&source, 0, stored.bytes.size());
        system.Transfer(transfer);
        transfer.GetCachedReader().End();
        // Nothing else uses the particles, so this keeps the compiler from discarding the read.
        benchmark::DoNotOptimize(system.particles.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stored.bytes.size()));
}
BENCHMARK(BM_BinaryRead)->Unit(benchmark::kMillisecond);

template<class Element>
void BM_TypeTreeRead(benchmark::State& state)
{
    const Stored& stored = GetStored();
    // Converters must be in place before the loop, as the retyped case reads every particle field
    // through one. The matching clear follows the loop, so each instantiation registers its own
    // set, and neither step is timed.
    RegisterBuiltinTypeTreeConverters();
    System<Element> system;
    for (auto _ : state)
    {
        MemoryCacheReader source(stored.bytes);
        // Starts at the tree's root and byte offset 0. The size is narrowed to int32_t, so the
        // stored data must stay below 2 GiB.
        TypeTreeReadTransfer transfer(stored.tree.Root(), 0, static_cast<int32_t>(stored.bytes.size()));
        transfer.GetCachedReader().Init(&source, 0, stored.bytes.size());
        // Members are read, and EndTransfer called, only when the root is matched with a positive
        // result; otherwise system is left as it was.
        if (transfer.BeginTransfer("Base", System<Element>::GetTypeString(), nullptr, kTypeTreeAcceptAnyType) > 0)
        {
            system.Transfer(transfer);
            transfer.EndTransfer();
        }
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(system.particles.data());
    }
    ClearTypeTreeConverters();
    // Counts stored bytes, not the size of Element in memory, so throughput is comparable with the
    // binary read even when the fields are wider.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stored.bytes.size()));
}
BENCHMARK_TEMPLATE(BM_TypeTreeRead, Particle)->Name("BM_TypeTreeReadSameLayout")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TypeTreeRead, ParticleReordered)
    ->Name("BM_TypeTreeReadReordered")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TypeTreeRead, ParticleRetyped)->Name("BM_TypeTreeReadRetyped")->Unit(benchmark::kMillisecond);
}  // namespace
