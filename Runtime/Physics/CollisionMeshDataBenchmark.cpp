// Welding a mesh of 65,536 vertices (16,384 distinct positions, each four
// times, in a scattered order; 65,536 indices) against the same welding
// with a std::unordered_map from position to welded vertex. Both copy the
// input arrays first, remap every vertex, compact the positions in place
// and rewrite the indices.
#include <benchmark/benchmark.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Physics/CollisionMeshData.h"

namespace
{
// 65,536 is the most vertices a 16-bit index can reach: the last one is 65,535.
const uint32_t kVertices = 65536;

struct Input
{
    Input()
    {
        uint32_t state = 12345u;
        std::vector<Vector3f> distinct;
        // x and y alone make a 128 by 128 grid, so no two entries are equal whatever z is. For i =
        // 300 the position is about (4.4, 0.2, 7).
        for (uint32_t i = 0; i < kVertices / 4; ++i)
            distinct.push_back(Vector3f(static_cast<float>(i % 128) * 0.1f, static_cast<float>(i / 128) * 0.1f,
                                        static_cast<float>((i * 7) % 13)));
        for (uint32_t i = 0; i < kVertices; ++i)
        {
            // The start value is fixed and unsigned arithmetic wraps, so every run draws the same
            // sequence. The shift drops the low 8 bits, which vary least in a generator of this
            // kind. Four uses per position is the mean of the draw.
            state = state * 1664525u + 1013904223u;
            positions.push_back(distinct[(state >> 8) % distinct.size()]);
            indices.push_back(static_cast<uint16_t>(i));
        }
    }
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
};

const Input& TheInput()
{
    // Built at the first call, which both benchmarks make before their timed loop.
    static Input input;
    return input;
}

void BM_WeldVertices_65536(benchmark::State& state)
{
    basetest::EnsureObjectCore();
    const Input& input = TheInput();
    dynamic_array<Vector3f> vertices;
    dynamic_array<uint16_t> indices, remap;
    for (auto _ : state)
    {
        // Welding shrinks these arrays in place, so each round needs fresh copies; otherwise the
        // second round would find nothing to merge.
        vertices.assign(input.positions.data(), input.positions.data() + input.positions.size());
        indices.assign(input.indices.data(), input.indices.data() + input.indices.size());
        WeldVertices(vertices, indices, remap);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["welded"] = static_cast<double>(vertices.size());
}
BENCHMARK(BM_WeldVertices_65536);

struct PositionKey
{
    float x, y, z;
    bool operator==(const PositionKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct PositionHash
{
    size_t operator()(const PositionKey& k) const
    {
        // Adding 0.0f turns -0 into 0. The two compare equal but differ in their bits, and a map
        // needs equal keys to have equal hashes.
        const float x = k.x + 0.0f, y = k.y + 0.0f, z = k.z + 0.0f;
        uint32_t bx, by, bz;
        std::memcpy(&bx, &x, 4);
        std::memcpy(&by, &y, 4);
        std::memcpy(&bz, &z, 4);
        return (static_cast<size_t>(bx) * 73856093u) ^ (static_cast<size_t>(by) * 19349663u) ^
               (static_cast<size_t>(bz) * 83492791u);
    }
};

void BM_UnorderedMapWeld_65536(benchmark::State& state)
{
    const Input& input = TheInput();
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> indices, remap;
    std::unordered_map<PositionKey, uint16_t, PositionHash> seen;
    for (auto _ : state)
    {
        vertices.assign(input.positions.begin(), input.positions.end());
        indices.assign(input.indices.begin(), input.indices.end());
        seen.clear();
        seen.reserve(vertices.size());
        remap.resize(vertices.size());
        uint32_t kept = 0;
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            const Vector3f p = vertices[i];
            // A position already seen keeps its first entry, so positions A, B, A give remap 0, 1,
            // 0 and kept = 2. As kept never passes i, the write below cannot hit a vertex not yet
            // read.
            auto [it, added] = seen.emplace(PositionKey{p.x, p.y, p.z}, static_cast<uint16_t>(kept));
            remap[i] = it->second;
            if (added)
                vertices[kept++] = p;
        }
        if (kept != vertices.size())
        {
            vertices.resize(kept);
            for (uint16_t& index : indices)
                index = remap[index];
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["welded"] = static_cast<double>(vertices.size());
}
BENCHMARK(BM_UnorderedMapWeld_65536);
}  // namespace
