/*
 * Times the mesh particle writer against a plain loop that moves the same number of vertices by
 * one matrix. Both benchmarks use one generated 24-vertex mesh and count vertices as items, so
 * their rates compare directly. For the writer, the particle buffer comes first, then the batch
 * table built from it, then output sized from the table; only the writing itself is timed.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleMeshGeometry.h"
#include "Runtime/Particles/ParticleRandom.h"

namespace
{
const size_t kMeshParticles = 2000;
const uint32_t kMeshVertices = 24;

// A 24-vertex box (four corners per face, normals), 36 indices.
SharedMeshData* MakeBoxData()
{
    SharedMeshData* data = SharedMeshData::Create();
    const uint32_t channels = ShaderChannelMask(kShaderChannelVertex) | ShaderChannelMask(kShaderChannelNormal);
    const uint32_t streams[kMaxVertexStreams] = {channels, 0, 0, 0};
    data->m_VertexData.Resize(kMeshVertices, channels, 0, streams, DefaultVertexChannelFormats);
    for (uint32_t v = 0; v < kMeshVertices; ++v)
    {
        const uint32_t face = v / 4, corner = v % 4;
        const float sign = face % 2 == 0 ? 0.5f : -0.5f;
        float p[3] = {(corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f, sign};
        // Twice the half extent gives a normal of length 1.
        float n[3] = {0.0f, 0.0f, sign * 2.0f};
        std::memcpy(data->m_VertexData.GetChannelPointer(kShaderChannelVertex, v), p, sizeof(p));
        std::memcpy(data->m_VertexData.GetChannelPointer(kShaderChannelNormal, v), n, sizeof(n));
    }
    // The size is in bytes: 36 indices take 72. The memory starts unset, and the six faces below
    // fill all of it.
    data->m_IndexBuffer.resize_uninitialized(36 * sizeof(uint16_t));
    uint16_t* indices = reinterpret_cast<uint16_t*>(data->m_IndexBuffer.data());
    for (uint16_t face = 0; face < 6; ++face)
    {
        const uint16_t b = static_cast<uint16_t>(4 * face);
        // The two triangles share the edge from b + 1 to b + 2 and wind the same way. Face 5
        // starts at vertex 20, so its last index is 23.
        const uint16_t quad[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                  static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 1),
                                  static_cast<uint16_t>(b + 3)};
        std::memcpy(indices + 6 * face, quad, sizeof(quad));
    }
    return data;
}

void FillMeshParticles(ParticleBuffer& buffer)
{
    ParticleRandom random;
    // A fixed seed gives every run the same particles, so runs measure the same work.
    random.Seed(57);
    buffer.Resize(kMeshParticles);
    buffer.EnableAxisOfRotation();
    for (size_t i = 0; i < kMeshParticles; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
            buffer.position[axis][i] = random.NextFloat() * 20.0f - 10.0f;
        buffer.rotation[2][i] = random.NextFloat() * 6.0f;
        buffer.size[0][i] = 0.5f + random.NextFloat();
        buffer.color[i] = ColorRGBA32(255, 128, 64, 255);
        buffer.randomSeed[i] = static_cast<uint32_t>(i);
    }
}

// 2,000 particles of a 24-vertex box through the job's mesh writer: each
// particle's rotation, size and position, 48,000 vertices with normals and
// colours and 72,000 indices.
void BM_MeshParticles_Write2000x24(benchmark::State& state)
{
    SharedMeshData* data = MakeBoxData();
    ParticleBuffer buffer;
    FillMeshParticles(buffer);
    ParticleMeshJobData job;
    SharedMeshData* meshes[1] = {data};
    // With null lists the job reads the mesh's own index buffer. 2000 x 24 = 48,000 vertices stay
    // under the batch limit, so one batch holds every particle.
    BuildMeshBatchTable(meshes, nullptr, nullptr, 1, buffer, job);
    ParticleRenderArrays arrays;
    arrays.Allocate(kMeshParticles, false, false);
    for (size_t i = 0; i < kMeshParticles; ++i)
    {
        std::memcpy(&arrays.color[i], &buffer.color[i], 4);
        arrays.size[0][i] = buffer.size[0][i];
    }
    ParticleGeometryParams params;
    ParticleRendererSettings settings;
    // Allocated outside the timed loop; each iteration overwrites the same memory.
    std::vector<uint8_t> vertices(static_cast<size_t>(job.table.GetTotalVertices()) * job.table.vertexStride);
    std::vector<uint16_t> indices(job.table.GetTotalIndices());
    for (auto _ : state)
    {
        WriteMeshParticles(job, params, settings, buffer, arrays, vertices.data(), indices.data());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    arrays.Free();
    // The job holds its own reference on the mesh data, so that one and the one from MakeBoxData
    // are dropped separately.
    job.Release();
    data->Release(kMemVertexData);
    state.SetItemsProcessed(state.iterations() * kMeshParticles * kMeshVertices);
}
BENCHMARK(BM_MeshParticles_Write2000x24);

// The same 48,000 vertices moved by one matrix in a plain loop (positions
// and normals, no per-particle rotation, colour or indices).
void BM_MeshParticles_PlainTransform48000(benchmark::State& state)
{
    SharedMeshData* data = MakeBoxData();
    const VertexData& source = data->m_VertexData;
    // Both channels lie in stream 0, so one stride steps through positions and normals alike.
    const uint32_t stride = source.GetChannelStride(kShaderChannelVertex);
    const uint8_t* base = const_cast<VertexData&>(source).GetChannelPointer(kShaderChannelVertex, 0);
    const uint8_t* normalBase = const_cast<VertexData&>(source).GetChannelPointer(kShaderChannelNormal, 0);
    Matrix4x4f m;
    // The quaternion is a turn of 45 degrees about y: its parts are the sine and cosine of 22.5
    // degrees.
    m.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f), Vector3f(1.5f, 1.5f, 1.5f));
    // Seven floats (28 bytes) a vertex: position, normal and one slot filled with four 0xFF bytes.
    std::vector<float> out(kMeshParticles * kMeshVertices * 7);
    for (auto _ : state)
    {
        float* o = out.data();
        for (size_t i = 0; i < kMeshParticles; ++i)
        {
            for (uint32_t v = 0; v < kMeshVertices; ++v, o += 7)
            {
                Vector3f p, n;
                std::memcpy(&p, base + v * stride, sizeof(p));
                std::memcpy(&n, normalBase + v * stride, sizeof(n));
                const Vector3f q = m.MultiplyPoint3(p), r = m.MultiplyVector3(n);
                o[0] = q.x;
                o[1] = q.y;
                o[2] = q.z;
                o[3] = r.x;
                o[4] = r.y;
                o[5] = r.z;
                std::memset(o + 6, 0xFF, 4);
            }
        }
        // Makes the compiler treat the output as read; otherwise it could drop the stores of this
        // loop.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    data->Release(kMemVertexData);
    state.SetItemsProcessed(state.iterations() * kMeshParticles * kMeshVertices);
}
BENCHMARK(BM_MeshParticles_PlainTransform48000);
}  // namespace
