// A 1,000-entry nested user-info dictionary (100 keys, each a dictionary of
// ten values: integers, 64-bit integers, doubles, booleans and strings)
// converted to managed objects and back, against building the same nested
// Hashtable directly with the same boxed values.
#include <benchmark/benchmark.h>

#include <string>

#include "Runtime/Platform/iOS/Notifications/PlistConversions.h"
#include "Runtime/Platform/iOS/Notifications/Testing/NotificationTestSupport.h"

namespace
{
// Both benchmarks loop over these bounds and report 100 x 10 = 1,000 items per iteration, which
// keeps their item rates comparable.
enum
{
    kOuterKeys = 100,
    kInnerKeys = 10,
};

std::string OuterKey(int i) { return "entry" + std::to_string(i); }
std::string InnerKey(int j) { return "k" + std::to_string(j); }

// The switch in BM_NestedHashtableBuiltDirectly repeats these cases and must change with them, or
// the two benchmarks no longer build equal tables. With ten inner keys, j % 5 picks each kind
// twice.
ShellPlistRef InnerValue(int i, int j)
{
    switch (j % 5)
    {
    case 0: return ShellPlist::Int32(i * kInnerKeys + j);
    // For every i above 0 the value needs more than 32 bits: i = 1 gives 8,589,934,592.
    case 1: return ShellPlist::Int64(int64_t(i) << 33);
    case 2: return ShellPlist::Double(i + j / 8.0);
    // The two boolean slots, j = 3 and j = 8, differ in parity, so each inner dictionary holds one
    // true and one false.
    case 3: return ShellPlist::Boolean((i + j) % 2 == 0);
    default: return ShellPlist::String("value " + std::to_string(i));
    }
}

ShellPlistRef NestedDictionary()
{
    ShellPlistRef outer = ShellPlist::Dictionary();
    for (int i = 0; i < kOuterKeys; ++i)
    {
        ShellPlistRef inner = ShellPlist::Dictionary();
        for (int j = 0; j < kInnerKeys; ++j)
            inner->Set(ShellPlist::String(InnerKey(j)), InnerValue(i, j));
        outer->Set(ShellPlist::String(OuterKey(i)), inner);
    }
    return outer;
}

void BM_NestedDictionaryToManagedAndBack(benchmark::State& state)
{
    if (!notificationtest::EnsureNotificationRuntime("/tmp"))
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    // Built once before the loop, so only the conversions are timed.
    const ShellPlistRef dictionary = NestedDictionary();
    for (auto _ : state)
    {
        // One iteration covers both directions, yet the item count takes each inner entry once.
        ManagedObject* table = PlatformDictionaryToHashtable(dictionary.get());
        ShellPlistRef back = ManagedDictionaryToPlatform(table);
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations() * kOuterKeys * kInnerKeys);
}
BENCHMARK(BM_NestedDictionaryToManagedAndBack);

void BM_NestedHashtableBuiltDirectly(benchmark::State& state)
{
    using namespace notificationtest;
    if (!EnsureNotificationRuntime("/tmp"))
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    for (auto _ : state)
    {
        // The tables are built anew in each iteration, so the time includes formatting the key and
        // value texts, which the conversion benchmark does before its loop. Nothing is converted
        // back here.
        System::Collections::Hashtable* outer = NewTable();
        for (int i = 0; i < kOuterKeys; ++i)
        {
            System::Collections::Hashtable* inner = NewTable();
            for (int j = 0; j < kInnerKeys; ++j)
            {
                ManagedObject* value;
                switch (j % 5)
                {
                case 0: value = BoxedValue<int32_t>("Int32", i * kInnerKeys + j); break;
                case 1: value = BoxedValue<int64_t>("Int64", int64_t(i) << 33); break;
                case 2: value = BoxedValue<double>("Double", i + j / 8.0); break;
                case 3: value = BoxedValue<Bool>("Boolean", Bool::From((i + j) % 2 == 0)); break;
                default: value = Text(("value " + std::to_string(i)).c_str()); break;
                }
                // Filled completely before it is added to the outer table, the same order in which
                // DictionaryToHashtable finishes a nested value before adding it.
                inner->Add(Text(InnerKey(j).c_str()), value);
            }
            outer->Add(Text(OuterKey(i).c_str()), inner);
        }
        benchmark::DoNotOptimize(outer);
    }
    state.SetItemsProcessed(state.iterations() * kOuterKeys * kInnerKeys);
}
BENCHMARK(BM_NestedHashtableBuiltDirectly);
}  // namespace
