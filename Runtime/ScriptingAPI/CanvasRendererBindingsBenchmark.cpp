// The canvas renderer's vertex-stream conversions from a script's side: a
// 4,096-vertex UI stream split into its six channel lists and its indices,
// then built again from them (the managed members, the internal calls and
// the lists filled in place), against a plain loop that copies the same
// channels out of the same 60-byte records into six arrays and back through
// the same indices.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedText.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
namespace qe = QuarnEngine;
using System::Collections::Generic::List;

// Shared by both benchmarks, so that their items per second can be compared.
const int kStreamVertices = 4096;

// The lambda runs on the first call and its result is kept, so a failed start is reported again on
// later calls rather than retried.
bool EnsureStreamRuntime()
{
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        // A runtime that is already running is used as it is; starting is tried just when none is.
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        RegisterAllInternalCalls();
        return ManagedDomainAssemblyOpen("QuarnEngine.dll") != nullptr;
    }();
    return ready;
}

// Most fields vary with i, so vertices differ: i = 2 gives position (2, 1, 0) and uv1 (0, 2).
qe::UIVertex StreamVertex(int i)
{
    const float f = static_cast<float>(i);
    qe::UIVertex vertex{};
    vertex.position = qe::Vector3(f, f * 0.5f, 0.0f);
    vertex.normal = qe::Vector3(0.0f, 0.0f, -1.0f);
    // The cast keeps the low 8 bits, so red repeats every 256 vertices: i = 300 gives 44.
    vertex.color = qe::Color32(static_cast<uint8_t>(i), 128, 255, 255);
    // Runs from 0 to 4095/4096, staying below 1.
    vertex.uv0 = qe::Vector2(f / kStreamVertices, 0.5f);
    vertex.uv1 = qe::Vector2(0.0f, f);
    vertex.tangent = qe::Vector4(1.0f, 0.0f, 0.0f, -1.0f);
    return vertex;
}

void BM_UIStream_SplitAndRebuildThroughScripts(benchmark::State& state)
{
    if (!EnsureStreamRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    List<qe::UIVertex>* vertices = mr::New<List<qe::UIVertex>>();
    for (int i = 0; i < kStreamVertices; ++i)
        vertices->Add(StreamVertex(i));
    // The lists start empty and live across iterations. The conversions replace an array just when
    // it is too short, so growth falls in the first iteration and later ones reuse the arrays.
    auto* positions = mr::New<List<qe::Vector3>>();
    auto* colours = mr::New<List<qe::Color32>>();
    auto* uv0 = mr::New<List<qe::Vector2>>();
    auto* uv1 = mr::New<List<qe::Vector2>>();
    auto* normals = mr::New<List<qe::Vector3>>();
    auto* tangents = mr::New<List<qe::Vector4>>();
    auto* indices = mr::New<List<int32_t>>();
    for (auto _ : state)
    {
        // The split writes the indices 0 to 4095 in order, so the rebuild below puts each vertex
        // back where it was and every iteration starts from the same data.
        qe::CanvasRenderer::SplitUIVertexStreams(vertices, positions, colours, uv0, uv1, normals, tangents, indices);
        qe::CanvasRenderer::CreateUIVertexStream(vertices, positions, colours, uv0, uv1, normals, tangents, indices);
        // Together with the clobber below, this keeps the compiler from treating the written
        // vertices as unused.
        benchmark::DoNotOptimize(vertices->items);
        benchmark::ClobberMemory();
    }
    // A vertex counts once per iteration although it is both split and rebuilt. The plain loop
    // counts the same way.
    state.SetItemsProcessed(state.iterations() * kStreamVertices);
}
BENCHMARK(BM_UIStream_SplitAndRebuildThroughScripts);

void BM_UIStream_PlainChannelCopy(benchmark::State& state)
{
    std::vector<qe::UIVertex> vertices;
    for (int i = 0; i < kStreamVertices; ++i)
        vertices.push_back(StreamVertex(i));
    // Sized before the timed loop, so the loop itself allocates nothing.
    std::vector<qe::Vector3> positions(kStreamVertices), normals(kStreamVertices);
    std::vector<qe::Color32> colours(kStreamVertices);
    std::vector<qe::Vector2> uv0(kStreamVertices), uv1(kStreamVertices);
    std::vector<qe::Vector4> tangents(kStreamVertices);
    std::vector<int32_t> indices(kStreamVertices);
    for (auto _ : state)
    {
        for (int i = 0; i < kStreamVertices; ++i)
        {
            const qe::UIVertex& v = vertices[static_cast<size_t>(i)];
            positions[static_cast<size_t>(i)] = v.position;
            normals[static_cast<size_t>(i)] = v.normal;
            colours[static_cast<size_t>(i)] = v.color;
            uv0[static_cast<size_t>(i)] = v.uv0;
            uv1[static_cast<size_t>(i)] = v.uv1;
            tangents[static_cast<size_t>(i)] = v.tangent;
            indices[static_cast<size_t>(i)] = i;
        }
        for (int j = 0; j < kStreamVertices; ++j)
        {
            // Equal to j here, but read from the array so that the loop does the same indirect
            // lookup as the rebuild it is measured against.
            const size_t at = static_cast<size_t>(indices[static_cast<size_t>(j)]);
            qe::UIVertex& v = vertices[static_cast<size_t>(j)];
            v.position = positions[at];
            v.normal = normals[at];
            v.color = colours[at];
            v.uv0 = uv0[at];
            v.uv1 = uv1[at];
            v.tangent = tangents[at];
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kStreamVertices);
}
BENCHMARK(BM_UIStream_PlainChannelCopy);
}  // namespace
