// Skinning 10,000 vertices (position, normal, tangent: 40 bytes each) with
// four bones per vertex over 32 bone matrices: the vectorised kernels
// against the generic ones on the same record and buffers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/TransformKernels.h"
#include "Runtime/Meshes/SkinJob.h"

namespace
{
// The record, the buffers and the random bone range below are all sized from these constants, so
// changing one keeps them consistent. The 40-byte stride is 12 bytes of position, 12 of normal and
// 16 of tangent with its w.
const int32_t kVertexCount = 10000;
const int32_t kBoneCount = 32;
const int32_t kStride = 40;

// The record holds raw pointers into the three vectors, so they must keep their size and outlive
// its use. A copied scene would release the same record twice.
struct SkinScene
{
    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;
    std::vector<BoneInfluence> influences;
    SkinJobData* record;

    // Members initialise in declaration order, so source already has its 400,000 bytes when
    // destination asks for its size.
    SkinScene()
        : source(static_cast<size_t>(kVertexCount * kStride)),
          destination(source.size()),
          influences(kVertexCount),
          record(SkinJobData::Allocate(kBoneCount, 0, 0))
    {
        // The fixed seed gives both benchmarks the same vertices, influences and matrices.
        std::mt19937 rng(10000);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        std::uniform_int_distribution<int32_t> bone(0, kBoneCount - 1);
        for (size_t i = 0; i < source.size() / 4; ++i)
        {
            const float v = value(rng);
            std::memcpy(source.data() + i * 4, &v, 4);
        }
        // Indices stay in 0..31, as the kernels do not check them against the matrix count. The
        // weights add up to 1.
        for (BoneInfluence& influence : influences)
            influence = {{0.4f, 0.3f, 0.2f, 0.1f}, {bone(rng), bone(rng), bone(rng), bone(rng)}};
        for (int32_t b = 0; b < kBoneCount; ++b)
        {
            for (float& e : record->boneMatrices[b].m_Data)
                e = value(rng);
        }
        record->bonesPerVertex = 4;
        record->boneWeights = influences.data();
        record->boneCount = kBoneCount;
        record->source = source.data();
        record->destination = destination.data();
        record->sourceStride = record->destinationStride = kStride;
        record->normalOffset = 12;
        record->tangentOffset = 24;
        record->hasNormals = record->hasTangents = true;
        record->vertexCount = kVertexCount;
    }
    ~SkinScene() { SkinJobData::Release(record); }
};

void BM_SkinVectorized_10000Vertices4Bones(benchmark::State& state)
{
    SkinScene scene;
    for (auto _ : state)
    {
        // Stride 40 with offsets 12 and 24 is a packed layout, which the vectorised set requires.
        // ClobberMemory then makes the compiler treat the written vertices as observed, so the
        // work is not optimised away.
        SkinVerticesVectorized(*scene.record, kSkinPositionsNormalsTangents, scene.source.data(), scene.destination.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SkinVectorized_10000Vertices4Bones);

void BM_SkinGeneric_10000Vertices4Bones(benchmark::State& state)
{
    SkinScene scene;
    for (auto _ : state)
    {
        SkinVerticesGeneric(*scene.record, kSkinPositionsNormalsTangents, scene.source.data(), scene.destination.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SkinGeneric_10000Vertices4Bones);
}  // namespace
