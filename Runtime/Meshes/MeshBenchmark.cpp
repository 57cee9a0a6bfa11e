#include "Runtime/Meshes/Mesh.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Math/Color.h"

// A 2,000-vertex mesh rebuilt every frame the way the skeleton-animation
// runtime does it (positions, colours, uvs, triangles). Argument 0: the same
// vertex count every frame (edited in place) or a count that changes every
// frame (reallocation and bounds); argument 1: whether a job holds the
// previous frame's payload while the frame is rebuilt (a deep copy per
// frame).

namespace
{
constexpr uint32_t kBenchmarkMeshVertices = 2000;

class MeshBenchmarkEnvironment
{
public:
    MeshBenchmarkEnvironment()
    {
        m_Tables = ClassRegistry::CreateTables();
        m_Previous = ClassRegistry::ExchangeTables(m_Tables);
        Mesh::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_Mesh = static_cast<Mesh*>(
            ClassRegistry::CreateObject(CLASS_Mesh, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    }
    ~MeshBenchmarkEnvironment()
    {
        DeleteObject(m_Mesh);
        ClassRegistry::ExchangeTables(m_Previous);
        ClassRegistry::DestroyTables(m_Tables);
    }
    Mesh& GetMesh() { return *m_Mesh; }

private:
    ClassRegistryTables* m_Tables;
    ClassRegistryTables* m_Previous;
    Mesh* m_Mesh;
};

void BM_RebuildSkeletonMesh(benchmark::State& state)
{
    const bool changingCount = state.range(0) != 0;
    const bool jobHolds = state.range(1) != 0;
    MeshBenchmarkEnvironment environment;
    Mesh& mesh = environment.GetMesh();

    std::vector<Vector3f> positions(kBenchmarkMeshVertices);
    std::vector<ColorRGBA32> colors(kBenchmarkMeshVertices, ColorRGBA32(255, 255, 255, 255));
    std::vector<float> uvs(kBenchmarkMeshVertices * 2, 0.5f);
    std::vector<uint32_t> triangles;
    for (uint32_t v = 0; v + 2 < kBenchmarkMeshVertices - 1; v += 3)
    {
        triangles.push_back(v);
        triangles.push_back(v + 1);
        triangles.push_back(v + 2);
    }
    uint32_t frame = 0;
    for (auto _ : state)
    {
        const uint32_t count = changingCount && (frame & 1) ? kBenchmarkMeshVertices - 1 : kBenchmarkMeshVertices;
        for (uint32_t v = 0; v < count; ++v)
            positions[v] = Vector3f(static_cast<float>(v), static_cast<float>(frame), 0.0f);
        SharedMeshData* held = jobHolds ? mesh.AcquireSharedMeshData() : nullptr;
        mesh.SetTriangles(nullptr, 0, 0);
        mesh.SetVertices(positions.data(), count);
        mesh.SetColors32(colors.data(), count);
        mesh.SetUVs(0, uvs.data(), 2, count);
        mesh.SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0);
        if (held != nullptr)
            held->Release(kMemVertexData);
        benchmark::DoNotOptimize(mesh.GetVertexData().GetDataPtr());
        ++frame;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBenchmarkMeshVertices);
}
BENCHMARK(BM_RebuildSkeletonMesh)
    ->ArgNames({"changingCount", "jobHolds"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1});
}  // namespace
