// A Hashtable filled with 100,000 string keys and each key looked up once,
// against std::unordered_map doing the same with the same hash codes and the
// same key comparison (the managed objects' own GetHashCode and Equals).
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace
{
const int kEntries = 100000;

// The keys and one value, made once and pinned for the whole run.
struct Keys
{
    ManagedArray* keys = nullptr;
    ManagedObject* value = nullptr;
};

const Keys* MakeKeys()
{
    // The initialiser runs once and its result is kept, so both benchmarks use the same keys, and
    // a failed start is not tried again.
    static const Keys* made = []() -> const Keys* {
        if (!mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return nullptr;
        static Keys keys;
        keys.keys = mr::ArrayNew(mr::ClassOf<ManagedObject>(), kEntries);
        // Pinned before the loop, since making the strings may start a collection. The array then
        // keeps its strings alive, so they need no handles of their own.
        mr::GCHandleNewPinned(keys.keys);
        // The keys must differ, as Add raises on a duplicate. The largest number, 99999 * 7919 =
        // 791892081, still fits an int.
        for (int i = 0; i < kEntries; ++i)
            mr::ArraySetReference(keys.keys, i, mr::StringFromUtf8(("key" + std::to_string(i * 7919)).c_str()));
        keys.value = mr::StringFromUtf8("value");
        mr::GCHandleNewPinned(keys.value);
        return &keys;
    }();
    return made;
}

struct ManagedHash
{
    // Going through uint32_t keeps a negative code from being sign-extended: -1 becomes
    // 4294967295.
    size_t operator()(ManagedObject* key) const { return static_cast<uint32_t>(mr::ObjectGetHashCode(key)); }
};
struct ManagedEqual
{
    bool operator()(ManagedObject* a, ManagedObject* b) const { return mr::ObjectEqualsStatic(a, b); }
};

void BM_Hashtable_Add100000StringKeysAndFindEach(benchmark::State& state)
{
    const Keys* keys = MakeKeys();
    if (keys == nullptr)
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    for (auto _ : state)
    {
        // Made without a capacity, so growth is part of the measured time: from 4 places it
        // doubles 15 times to 131072.
        System::Collections::Hashtable* table = System::Collections::Hashtable::New();
        for (int i = 0; i < kEntries; ++i)
            table->Add(mr::ArrayGetReference(keys->keys, i), keys->value);
        int found = 0;
        for (int i = 0; i < kEntries; ++i)
            found += table->get_Item(mr::ArrayGetReference(keys->keys, i)) != nullptr ? 1 : 0;
        // Keeps the compiler from dropping the lookups as unused.
        benchmark::DoNotOptimize(found);
    }
    // One item is an Add and a lookup together.
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_Hashtable_Add100000StringKeysAndFindEach)->Unit(benchmark::kMillisecond);

void BM_UnorderedMap_Add100000StringKeysAndFindEach(benchmark::State& state)
{
    const Keys* keys = MakeKeys();
    if (keys == nullptr)
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    for (auto _ : state)
    {
        // Its nodes are native memory and the keys live on through the pinned array. The map is
        // destroyed inside the timed loop, whereas the Hashtable above is left to the collector.
        std::unordered_map<ManagedObject*, ManagedObject*, ManagedHash, ManagedEqual> table;
        for (int i = 0; i < kEntries; ++i)
            table.emplace(mr::ArrayGetReference(keys->keys, i), keys->value);
        int found = 0;
        for (int i = 0; i < kEntries; ++i)
            found += table.find(mr::ArrayGetReference(keys->keys, i)) != table.end() ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_UnorderedMap_Add100000StringKeysAndFindEach)->Unit(benchmark::kMillisecond);
}  // namespace
