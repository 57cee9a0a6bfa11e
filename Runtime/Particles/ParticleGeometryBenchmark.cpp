/*
 * Times the billboard vertex writer and the particle sort, each beside a plain baseline that
 * handles the same number of particles or keys. Both sides of a pair start from a buffer made by
 * the same fill routine with the same seed, and the allocation and setup of the vertex, key and
 * render arrays stay outside the timed loops. Throughput is reported in particles or keys rather
 * than vertices, so the two results of a pair can be compared directly.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleRandom.h"

namespace
{
const size_t kBillboardParticles = 50000;
const size_t kSortedParticles = 20000;

// Particles spread in front of the camera with random sizes and rotations.
void FillBenchmarkBuffer(ParticleBuffer& buffer, size_t count)
{
    // The fixed seed gives every benchmark the same sequence of values, so runs differ in timing
    // and not in data. Changing the order or number of draws below changes the whole data set.
    ParticleRandom random;
    random.Seed(91);
    buffer.Resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        buffer.position[0][i] = random.NextFloat() * 20.0f - 10.0f;
        buffer.position[1][i] = random.NextFloat() * 20.0f - 10.0f;
        // Negative z lies in front of a camera that looks down -z, as the identity view does. A
        // draw of 0.5 gives -30.
        buffer.position[2][i] = -5.0f - random.NextFloat() * 50.0f;
        for (int axis = 0; axis < 3; ++axis)
            buffer.velocity[axis][i] = buffer.animatedVelocity[axis][i] = 0.0f;
        buffer.rotation[2][i] = random.NextFloat() * 6.0f;
        buffer.size[0][i] = 0.5f + random.NextFloat();
        buffer.color[i] = ColorRGBA32(255, 128, 64, 255);
        buffer.randomSeed[i] = static_cast<uint32_t>(i);
        buffer.agePercent[i] = random.NextFloat() * 100.0f;
        buffer.invStartLifetime[i] = 1.0f;
    }
}

// 50,000 camera-facing billboards, each turned by its own rotation, through
// the job's vertex writer (the render arrays already filled).
void BM_ParticleBillboards_Rotating50000(benchmark::State& state)
{
    ParticleBuffer buffer;
    FillBenchmarkBuffer(buffer, kBillboardParticles);
    ParticleGeometryJobRecord record;
    record.buffer = &buffer;
    record.arrays.Allocate(kBillboardParticles, false, false);
    // Runs once, before timing, because the vertex writer reads the constants and render arrays
    // this call fills. The record's default settings ask for no sorting, so the particles keep the
    // order they were filled in.
    ComputeGeometryParameters(record);
    std::vector<ParticleVertex> vertices(4 * kBillboardParticles);
    for (auto _ : state)
    {
        WriteBillboardVertices(record.params, record.settings, buffer, record.arrays, vertices.data());
        // The vertices are never read afterwards. Passing the pointer here and clobbering memory
        // below makes the compiler treat the writes as observed, so it can't drop them.
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    record.arrays.Free();
    state.SetItemsProcessed(state.iterations() * kBillboardParticles);
}
BENCHMARK(BM_ParticleBillboards_Rotating50000);

// The same 200,000 vertices written by a plain loop: each corner the
// particle's position plus a constant offset, constant normal, texture
// coordinates and tangent.
void BM_ParticleBillboards_PlainLoop200000(benchmark::State& state)
{
    ParticleBuffer buffer;
    FillBenchmarkBuffer(buffer, kBillboardParticles);
    std::vector<ParticleVertex> vertices(4 * kBillboardParticles);
    const float offsets[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    const float uvs[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    for (auto _ : state)
    {
        ParticleVertex* out = vertices.data();
        for (size_t i = 0; i < kBillboardParticles; ++i)
        {
            uint32_t color;
            // Copies the colour's bytes once per particle, since the vertex stores them as one
            // 32-bit value.
            std::memcpy(&color, &buffer.color[i], 4);
            for (int c = 0; c < 4; ++c, ++out)
            {
                out->position[0] = buffer.position[0][i] + offsets[c][0];
                out->position[1] = buffer.position[1][i] + offsets[c][1];
                out->position[2] = buffer.position[2][i];
                out->normal[0] = 0.0f;
                out->normal[1] = 0.0f;
                out->normal[2] = 1.0f;
                out->color = color;
                out->uv[0] = uvs[c][0];
                out->uv[1] = uvs[c][1];
                out->tangent[0] = uvs[c][0];
                out->tangent[1] = uvs[c][1];
                out->tangent[2] = 0.0f;
                out->tangent[3] = buffer.rotation[2][i];
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBillboardParticles);
}
BENCHMARK(BM_ParticleBillboards_PlainLoop200000);

// 20,000 particles sorted back to front, alternately for a camera looking
// down -z and one looking down -x, so each sort is a new permutation of
// every particle array.
void BM_ParticleSort_Distance20000(benchmark::State& state)
{
    ParticleBuffer buffer;
    FillBenchmarkBuffer(buffer, kSortedParticles);
    Matrix4x4f views[2];
    views[0].SetIdentity();
    views[1].SetIdentity();
    // Camera z becomes particle x and camera x becomes minus particle z, with y unchanged. A
    // particle at (3, 1, -20) lands at (20, 1, 3), so its depth no longer depends on z, the axis
    // the other view sorts by.
    views[1].Get(0, 0) = 0.0f;
    views[1].Get(0, 2) = -1.0f;
    views[1].Get(2, 0) = 1.0f;
    views[1].Get(2, 2) = 0.0f;
    int which = 0;
    for (auto _ : state)
    {
        Matrix4x4f inverse;
        // The inverse is computed inside the timed loop, so its small cost is part of each
        // measured sort.
        InvertMatrix3x4(views[which], inverse);
        SortParticles(views[which], inverse, buffer, kParticleSortDistance);
        which ^= 1;
        benchmark::DoNotOptimize(buffer.position[0].data());
    }
    state.SetItemsProcessed(state.iterations() * kSortedParticles);
}
BENCHMARK(BM_ParticleSort_Distance20000);

// std::sort of the same number of float keys alone (copied fresh each time).
void BM_ParticleSort_StdSortKeys20000(benchmark::State& state)
{
    ParticleBuffer buffer;
    FillBenchmarkBuffer(buffer, kSortedParticles);
    std::vector<float> keys(buffer.position[0].begin(), buffer.position[0].end());
    std::vector<float> work(kSortedParticles);
    int which = 0;
    for (auto _ : state)
    {
        // Alternates between z and x, the same two axes the distance sort uses as depth.
        const dynamic_array<float>& source = buffer.position[which == 0 ? 2 : 0];
        // Sorting happens in the work copy and the buffer keeps its random order. Without the
        // fresh copy, later iterations would sort keys that are already in order.
        std::copy(source.begin(), source.end(), work.begin());
        std::sort(work.begin(), work.end());
        which ^= 1;
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kSortedParticles);
}
BENCHMARK(BM_ParticleSort_StdSortKeys20000);
}  // namespace
