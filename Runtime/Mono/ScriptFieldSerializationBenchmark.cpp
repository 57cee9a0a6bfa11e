// Script field serialization of a script object holding 10^6 floats in two
// arrays: binary write, binary read and the read guided by a stored type
// tree against a memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ScriptFieldSerialization.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
// Two public float arrays, written as two 4-byte counts and 2 * 500000 * 4 bytes of elements,
// 4000008 bytes together.
struct FieldBenchScript : QuarnEngine::MonoBehaviour
{
    ManagedArrayOf<float>* first;
    ManagedArrayOf<float>* second;
};
}  // namespace
QUARN_DECLARE_MANAGED_TYPE(FieldBenchScript);
QUARN_DEFINE_MANAGED_TYPE(FieldBenchScript)
{
    builder.Name("", "FieldBenchScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("first", &FieldBenchScript::first, kFieldAttrPublic);
    builder.Field("second", &FieldBenchScript::second, kFieldAttrPublic);
}

namespace
{
// Length of one array. Two of them make up the 10^6 floats in the benchmark names, and the byte
// totals reported below are worked out from this constant.
constexpr int32_t kFieldBenchHalf = 500000;

// The lambda initialises a function-local static, so start-up runs once in the process and its
// outcome, a failure included, is kept for the benchmarks that come later. The runtime has to be
// running before the assembly is registered, and the assembly registered before its image is
// loaded.
bool EnsureFieldBenchRuntime()
{
    static const bool ready = [] {
        if (Object::GetInstanceIDMap() == nullptr)
            ExecuteRuntimeInitializations();
        if (!ManagedRuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        mr::RegisterAssembly("FieldBenchmarks.dll", [](mr::AssemblyBuilder& assembly) { assembly.Add<FieldBenchScript>(); });
        quarnapi::RegisterQuarnEngineAssembly();
        return ManagedDomainAssemblyOpen("QuarnEngine") != nullptr && mr::ImageLoad("FieldBenchmarks.dll") != nullptr;
    }();
    return ready;
}

// Returns a script whose arrays hold different data: element i is i in the first and -i in the
// second. The arrays are allocated here once, before the timed loops start.
FieldBenchScript* MakeFieldBenchScript()
{
    FieldBenchScript* script = static_cast<FieldBenchScript*>(ManagedObjectNew(mr::ClassOf<FieldBenchScript>()));
    ManagedClass* single = ManagedClassFromName("mscorlib.dll", "System", "Single");
    script->first = static_cast<ManagedArrayOf<float>*>(ManagedArrayNew(single, kFieldBenchHalf));
    script->second = static_cast<ManagedArrayOf<float>*>(ManagedArrayNew(single, kFieldBenchHalf));
    for (int32_t i = 0; i < kFieldBenchHalf; ++i)
    {
        script->first->Data()[i] = static_cast<float>(i);
        script->second->Data()[i] = static_cast<float>(-i);
    }
    return script;
}

// The buffer is emptied first, so one array serves many iterations without growing.
// CompleteWriting has to come before the return, because values pass through a cached writer and
// the caller uses the bytes straight away.
void WriteFieldBench(FieldBenchScript* script, ScriptFieldCommandList* list, dynamic_array<uint8_t>& bytes)
{
    bytes.clear();
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Init(&sink);
    // The value true marks the target as a whole managed object, so the field offsets, which
    // include the object header, apply unchanged.
    RunScriptFieldCommands(*list, &transfer, ScriptFieldTarget{true, script, mr::ClassOf<FieldBenchScript>()});
    transfer.GetCachedWriter().CompleteWriting();
}

void BM_ScriptFieldWriteMillionFloats(benchmark::State& state)
{
    if (!EnsureFieldBenchRuntime())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    FieldBenchScript* script = MakeFieldBenchScript();
    // Built before the loop and passed in directly, so the timing covers running the commands and
    // not building a list or looking one up in a cache.
    ScriptFieldCommandList* list = BuildScriptFieldCommandList(mr::ClassOf<FieldBenchScript>(), kScriptFieldKeyBinaryWrite);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    for (auto _ : state)
    {
        WriteFieldBench(script, list, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    // 2 * 500000 * 4 is 4000000 bytes per iteration. The two array counts are left out, which
    // keeps the rate comparable with the memcpy figure.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * kFieldBenchHalf * 4);
    FreeScriptFieldCommandList(list);
}
BENCHMARK(BM_ScriptFieldWriteMillionFloats)->Unit(benchmark::kMillisecond);

void BM_ScriptFieldReadMillionFloats(benchmark::State& state)
{
    if (!EnsureFieldBenchRuntime())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    FieldBenchScript* script = MakeFieldBenchScript();
    ScriptFieldCommandList* writeList = BuildScriptFieldCommandList(mr::ClassOf<FieldBenchScript>(), kScriptFieldKeyBinaryWrite);
    ScriptFieldCommandList* readList = BuildScriptFieldCommandList(mr::ClassOf<FieldBenchScript>(), kScriptFieldKeyBinaryRead);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteFieldBench(script, writeList, bytes);
    for (auto _ : state)
    {
        // A pass uses up its source, so reader and transfer are made afresh for each one and start
        // at position 0.
        MemoryCacheReader source(bytes.data(), bytes.size());
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        // Reads into the script that supplied the bytes. Its arrays already have the stored
        // counts, so they are filled in place and the loop does not measure array allocation.
        RunScriptFieldCommands(*readList, &transfer, ScriptFieldTarget{true, script, mr::ClassOf<FieldBenchScript>()});
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(script->second->Data()[kFieldBenchHalf - 1]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * kFieldBenchHalf * 4);
    FreeScriptFieldCommandList(writeList);
    FreeScriptFieldCommandList(readList);
}
BENCHMARK(BM_ScriptFieldReadMillionFloats)->Unit(benchmark::kMillisecond);

// The stored tree names both arrays; each is read with one lookup and one
// block copy.
void BM_ScriptFieldTolerantReadMillionFloats(benchmark::State& state)
{
    if (!EnsureFieldBenchRuntime())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    FieldBenchScript* script = MakeFieldBenchScript();
    ScriptFieldCommandList* writeList = BuildScriptFieldCommandList(mr::ClassOf<FieldBenchScript>(), kScriptFieldKeyBinaryWrite);
    ScriptFieldCommandList* buildList = BuildScriptFieldCommandList(mr::ClassOf<FieldBenchScript>(), kScriptFieldKeyTypeTreeBuild);
    ScriptFieldCommandList* readList = BuildScriptFieldCommandList(mr::ClassOf<FieldBenchScript>(), kScriptFieldKeyTypeTreeRead);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteFieldBench(script, writeList, bytes);
    TypeTree tree;
    {
        // The inner block ends the build transfer before the tree is used. The root opened here is
        // the node the loop enters again as Base, which puts the script's fields below it both
        // when building and when reading.
        TypeTreeBuildTransfer build(tree);
        int32_t root = 0;
        build.BeginTransfer("Base", "MonoBehaviour", &root, 0);
        RunScriptFieldCommands(*buildList, &build, ScriptFieldTarget{true, script, mr::ClassOf<FieldBenchScript>()});
        build.EndTransfer();
    }
    for (auto _ : state)
    {
        MemoryCacheReader source(bytes.data(), bytes.size());
        TypeTreeReadTransfer transfer(tree.Root(), 0, static_cast<int32_t>(bytes.size()));
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        // No converter pointer is passed, and any root type is accepted: the root only has to be
        // entered so that the field lookups start among its children.
        transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, kTypeTreeAcceptAnyType);
        RunScriptFieldCommands(*readList, &transfer, ScriptFieldTarget{true, script, mr::ClassOf<FieldBenchScript>()});
        transfer.EndTransfer();
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(script->second->Data()[kFieldBenchHalf - 1]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * kFieldBenchHalf * 4);
    FreeScriptFieldCommandList(writeList);
    FreeScriptFieldCommandList(buildList);
    FreeScriptFieldCommandList(readList);
}
BENCHMARK(BM_ScriptFieldTolerantReadMillionFloats)->Unit(benchmark::kMillisecond);

// The floor: the same 4 * 10^6 bytes copied once.
void BM_ScriptFieldMemcpyMillionFloats(benchmark::State& state)
{
    // Both vectors are allocated and filled before timing, so the first touch of their memory
    // stays out of the loop.
    std::vector<float> from(2 * kFieldBenchHalf, 1.0f);
    std::vector<float> to(2 * kFieldBenchHalf);
    for (auto _ : state)
    {
        memcpy(to.data(), from.data(), from.size() * sizeof(float));
        benchmark::DoNotOptimize(to.data());
        // Makes the optimizer assume that memory is observed here, so it cannot drop the copy as a
        // store nobody reads.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * kFieldBenchHalf * 4);
}
BENCHMARK(BM_ScriptFieldMemcpyMillionFloats)->Unit(benchmark::kMillisecond);
}  // namespace
