/*
 * Times how long a mesh takes to load from its serialized bytes in two stored forms, and how long
 * the decoding step takes alone. Each benchmark function builds its own environment, which
 * registers the mesh class in fresh registry tables, fills a source mesh and serializes it before
 * and after compression is switched on. The timed loops then decode those bytes, or a record
 * packed once in advance, into one target mesh that is reused from iteration to iteration.
 * Building and tearing down the environment stays outside the timed loops.
 */
#include "Runtime/Meshes/MeshCompression.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions.h"

// A 100,000-vertex mesh (positions, normals, one uv set, 16-bit indices)
// loaded from its serialized bytes: stored compressed at the medium level
// (decoding every attribute) against stored uncompressed (block copies);
// and DecompressMesh alone.

namespace
{
constexpr uint32_t kCompressionBenchmarkVertices = 100000;

class CompressionBenchmarkEnvironment
{
public:
    CompressionBenchmarkEnvironment()
    {
        m_Tables = ClassRegistry::CreateTables();
        // The new tables become current before Mesh registers and before an object is created; the
        // returned ones are kept so that the destructor can put them back.
        m_Previous = ClassRegistry::ExchangeTables(m_Tables);
        Mesh::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_Source = Create();
        m_Target = Create();
        Fill(*m_Source);
        // Must be written before SetMeshCompression(2): both buffers come from the same mesh and
        // differ only in that setting.
        m_Uncompressed = Write(*m_Source);
        m_Source->SetMeshCompression(2);
        m_Compressed = Write(*m_Source);
        CompressMesh(m_Record, *m_Source, GetMeshCompressionSettings(2));
    }
    ~CompressionBenchmarkEnvironment()
    {
        // The meshes go while the tables they were created under are still current, and those
        // tables are destroyed only after the previous ones are back in place.
        DeleteObject(m_Source);
        DeleteObject(m_Target);
        ClassRegistry::ExchangeTables(m_Previous);
        ClassRegistry::DestroyTables(m_Tables);
    }

    // Reader and transfer are built anew per call, so a read starts at offset 0 whatever the
    // previous one did.
    void Read(const std::vector<uint8_t>& bytes)
    {
        MemoryCacheReader source(bytes.data(), bytes.size());
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        m_Target->Transfer_BinaryRead(transfer);
        transfer.GetCachedReader().End();
    }

    Mesh& Target() { return *m_Target; }
    const CompressedMesh& Record() const { return m_Record; }
    const std::vector<uint8_t>& Uncompressed() const { return m_Uncompressed; }
    const std::vector<uint8_t>& Compressed() const { return m_Compressed; }

private:
    static Mesh* Create()
    {
        return static_cast<Mesh*>(
            ClassRegistry::CreateObject(CLASS_Mesh, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    }

    // Vertices run round a circle of radius 10, 0.001 radian apart, with z cycling through 0 to
    // 9.9. Vertex 250 has angle 0.25, z = 50 * 0.1 = 5 and uv (250 / 317, 250 / 251).
    static void Fill(Mesh& mesh)
    {
        const uint32_t n = kCompressionBenchmarkVertices;
        const uint32_t mask = ShaderChannelMask(kShaderChannelVertex) | ShaderChannelMask(kShaderChannelNormal) |
                              ShaderChannelMask(kShaderChannelTexCoord0);
        mesh.ResizeVertices(n, mask);
        VertexData& data = mesh.GetVertexDataForWriting();
        for (uint32_t v = 0; v < n; ++v)
        {
            const float angle = static_cast<float>(v) * 0.001f;
            float* p = reinterpret_cast<float*>(data.GetChannelPointer(kShaderChannelVertex, v));
            p[0] = std::cos(angle) * 10.0f;
            p[1] = std::sin(angle) * 10.0f;
            p[2] = static_cast<float>(v % 100) * 0.1f;
            float* normal = reinterpret_cast<float*>(data.GetChannelPointer(kShaderChannelNormal, v));
            normal[0] = std::cos(angle);
            normal[1] = std::sin(angle);
            normal[2] = 0.0f;
            float* uv = reinterpret_cast<float*>(data.GetChannelPointer(kShaderChannelTexCoord0, v));
            uv[0] = static_cast<float>(v % 317) / 317.0f;
            uv[1] = static_cast<float>(v % 251) / 251.0f;
        }
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        // Gives 59,998 overlapping triangles. The largest index is 59,999, which still fits 16
        // bits; vertices from 60,000 on are not referenced.
        for (uint32_t i = 0; i + 2 < 60000; ++i)
        {
            triangles.push_back(i);
            triangles.push_back(i + 1);
            triangles.push_back(i + 2);
        }
        mesh.SetIndices(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, 0, kMeshIndicesSkipBounds);
    }

    static std::vector<uint8_t> Write(Mesh& mesh)
    {
        dynamic_array<uint8_t> bytes(kMemSerialization);
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer transfer;
        transfer.GetCachedWriter().Init(&sink);
        mesh.Transfer_BinaryWrite(transfer);
        // Completed before the bytes are copied out, because the transfer writes through a cached
        // writer.
        transfer.GetCachedWriter().CompleteWriting();
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    ClassRegistryTables* m_Tables;
    ClassRegistryTables* m_Previous;
    Mesh* m_Source;
    Mesh* m_Target;
    CompressedMesh m_Record;
    std::vector<uint8_t> m_Uncompressed;
    std::vector<uint8_t> m_Compressed;
};

void BM_ReadCompressedMesh(benchmark::State& state)
{
    CompressionBenchmarkEnvironment environment;
    for (auto _ : state)
        environment.Read(environment.Compressed());
    benchmark::DoNotOptimize(environment.Target().GetVertexCount());
    // Counts stored bytes, not decoded ones, so compare the two read benchmarks by time rather
    // than by throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * environment.Compressed().size()));
}
BENCHMARK(BM_ReadCompressedMesh)->Unit(benchmark::kMillisecond);

void BM_ReadUncompressedMesh(benchmark::State& state)
{
    CompressionBenchmarkEnvironment environment;
    for (auto _ : state)
        environment.Read(environment.Uncompressed());
    benchmark::DoNotOptimize(environment.Target().GetVertexCount());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * environment.Uncompressed().size()));
}
BENCHMARK(BM_ReadUncompressedMesh)->Unit(benchmark::kMillisecond);

// Leaves out the stream reading that BM_ReadCompressedMesh includes; the record was packed at the
// same level, 2.
void BM_DecompressMesh(benchmark::State& state)
{
    CompressionBenchmarkEnvironment environment;
    for (auto _ : state)
        DecompressMesh(environment.Record(), environment.Target());
    benchmark::DoNotOptimize(environment.Target().GetVertexCount());
}
BENCHMARK(BM_DecompressMesh)->Unit(benchmark::kMillisecond);
}  // namespace
