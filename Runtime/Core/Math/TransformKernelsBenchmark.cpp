/*
 * Times the public kernels against their scalar counterparts with Google Benchmark. Each benchmark
 * function builds its inputs from fixed seeds before the timed loop, then calls the kernel it was
 * registered with and reports matrices or vertices per second. Both variants of a pair thus see
 * identical data. On targets without SSE2 the SIMD entries forward to the scalar kernels, so a
 * pair then differs by little more than the forwarding call.
 */
#include "Runtime/Core/Math/TransformKernels.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

// SIMD kernels against their scalar references on the same inputs.

namespace
{
constexpr int kVertexCount = 4096;
constexpr int kMatrixCount = 256;

// Combines translation, rotation and uneven scale with one negative axis, so the matrix is a
// general affine one and not a near-identity.
Matrix4x4f SomeTransform()
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1.5f, -2.0f, 8.0f), Normalize(Quaternionf(0.2f, 0.7f, -0.1f, 0.6f)), Vector3f(1.0f, 2.0f, -0.5f));
    return m;
}

// Returns raw bytes so that one generator can feed vertices and matrices alike. The same seed
// gives the same data on each run.
std::vector<uint8_t> RandomFloats(size_t bytes, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-10.0f, 10.0f);
    std::vector<uint8_t> out(bytes);
    // Fills whole floats only. A size of 10 would set bytes 0 to 7 and leave the last two at the
    // zero the vector starts with.
    for (size_t i = 0; i + 4 <= bytes; i += 4)
    {
        float f = dist(rng);
        std::memcpy(&out[i], &f, 4);
    }
    return out;
}

// Copies random floats over the matrix storage, so the bottom row is random too. That suits
// timing, since the kernels do the same arithmetic for any finite values.
std::vector<Matrix4x4f> RandomMatrices(int count, unsigned seed)
{
    std::vector<uint8_t> bytes = RandomFloats(sizeof(Matrix4x4f) * count, seed);
    std::vector<Matrix4x4f> out(count);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

using MultiplyArrayFunction = void (*)(const Matrix4x4f*, const Matrix4x4f*, Matrix4x4f*, size_t);

void MultiplyMatrixArray(benchmark::State& state, MultiplyArrayFunction function)
{
    const std::vector<Matrix4x4f> a = RandomMatrices(kMatrixCount, 1), b = RandomMatrices(kMatrixCount, 2);
    std::vector<Matrix4x4f> out(kMatrixCount);
    for (auto _ : state)
    {
        function(a.data(), b.data(), out.data(), kMatrixCount);
        // Together with ClobberMemory this makes the compiler assume that the output is read, so
        // the stores cannot be dropped as dead.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counts matrices, not calls, so the reported rate is per product.
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

// Takes a flag in place of a function pointer; the branch is tested once per batch of 256
// matrices, so its cost hardly shows.
void MultiplyMatrixArrayWithBase(benchmark::State& state, bool simd)
{
    const std::vector<Matrix4x4f> a = RandomMatrices(kMatrixCount, 1), b = RandomMatrices(kMatrixCount, 2);
    const Matrix4x4f base = SomeTransform();
    std::vector<Matrix4x4f> out(kMatrixCount);
    for (auto _ : state)
    {
        if (simd)
            MultiplyMatrixArrayWithBase4x4(&base, a.data(), b.data(), out.data(), kMatrixCount);
        else
            MultiplyMatrixArrayWithBase4x4_Scalar(&base, a.data(), b.data(), out.data(), kMatrixCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

// Arg 0: index into the 18-entry stream kernel table.
void TransformVertices(benchmark::State& state, const TransformVerticesStridedFunction* table)
{
    const int index = static_cast<int>(state.range(0));
    // Reverses the table's index formula: 14 / 6 = 2 is the kind, and 14 % 6 = 2 gives 2 * 4 = 8
    // copied bytes.
    const int kind = index / kTransformVerticesCopySizes;
    const int copyBytes = (index % kTransformVerticesCopySizes) * 4;
    // Position and normal take bytes 0 to 23 of each 64-byte vertex. The copied bytes start at 40,
    // and even the largest copy of 20 ends at 60, inside the last vertex.
    const int stride = 64;
    const std::vector<uint8_t> vertices = RandomFloats(size_t(stride) * kVertexCount, 3);
    // Uses the same 64-byte stride because the kernel advances all its input pointers by one
    // common step.
    const std::vector<uint8_t> tangents = RandomFloats(size_t(stride) * kVertexCount, 4);
    // Sized to the exact packed output with no padding, which relies on the kernels ending the
    // last record precisely.
    std::vector<uint8_t> out(size_t(GetTransformVerticesOutputStride(kind, copyBytes)) * kVertexCount);
    const Matrix4x4f m = SomeTransform();
    for (auto _ : state)
    {
        table[index](vertices.data(), vertices.data() + vertices.size(), vertices.data() + 40, m, out.data(), stride, tangents.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

// outStride must be the record size of the given function, since it alone sizes the output buffer.
void TransformSprites(benchmark::State& state, TransformSpriteVerticesFunction function, int outStride)
{
    const std::vector<uint8_t> vertices = RandomFloats(size_t(20) * kVertexCount, 5);
    std::vector<uint8_t> out(size_t(outStride) * kVertexCount);
    const Matrix4x4f m = SomeTransform();
    for (auto _ : state)
    {
        function(vertices.data(), vertices.data() + vertices.size(), m, out.data(), 0xFFFFFFFFu);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

template<class Influence>
using SkinFunction = void (*)(const Matrix4x4f*, const uint8_t*, const uint8_t*, const Influence*, uint8_t*);

std::vector<BoneInfluence> FourBoneInfluences()
{
    std::mt19937 rng(6);
    // Both bounds are inclusive, so indices run from 0 to 63 and match the 64 matrices made in
    // Skin4Bones.
    std::uniform_int_distribution<int> bone(0, 63);
    std::vector<BoneInfluence> influences(kVertexCount);
    for (BoneInfluence& influence : influences)
    {
        for (int i = 0; i < 4; ++i)
        {
            influence.boneIndex[i] = bone(rng);
            // Four equal weights sum to 1. A bone may occur twice in one record, which the kernels
            // simply add up.
            influence.weight[i] = 0.25f;
        }
    }
    return influences;
}

// vertexSize has to equal the stride built into the kernel, as it sizes both the input and the
// output.
void Skin4Bones(benchmark::State& state, SkinFunction<BoneInfluence> function, int vertexSize)
{
    const std::vector<Matrix4x4f> bones = RandomMatrices(64, 7);
    const std::vector<BoneInfluence> influences = FourBoneInfluences();
    const std::vector<uint8_t> vertices = RandomFloats(size_t(vertexSize) * kVertexCount, 8);
    std::vector<uint8_t> out(vertices.size());
    for (auto _ : state)
    {
        function(bones.data(), vertices.data(), vertices.data() + vertices.size(), influences.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

void Skin1Bone(benchmark::State& state, SkinFunction<uint32_t> function, int vertexSize)
{
    const std::vector<Matrix4x4f> bones = RandomMatrices(64, 7);
    std::vector<uint32_t> influences(kVertexCount);
    for (int i = 0; i < kVertexCount; ++i)
        influences[i] = static_cast<uint32_t>(i % 64);
    const std::vector<uint8_t> vertices = RandomFloats(size_t(vertexSize) * kVertexCount, 8);
    std::vector<uint8_t> out(vertices.size());
    for (auto _ : state)
    {
        function(bones.data(), vertices.data(), vertices.data() + vertices.size(), influences.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
}

// The second argument is the label shown in the results; what follows it is passed to the
// benchmark function after state.
BENCHMARK_CAPTURE(MultiplyMatrixArray, SIMD, MultiplyMatrixArray4x4);
BENCHMARK_CAPTURE(MultiplyMatrixArray, Scalar, MultiplyMatrixArray4x4_Scalar);
BENCHMARK_CAPTURE(MultiplyMatrixArrayWithBase, SIMD, true);
BENCHMARK_CAPTURE(MultiplyMatrixArrayWithBase, Scalar, false);

// Positions only, positions + normals + 8 bytes, positions + normals + tangents + 8 bytes.
BENCHMARK_CAPTURE(TransformVertices, SIMD, kTransformVerticesStridedKernels)->Arg(0)->Arg(8)->Arg(14);
// Keeps the same table indices as the SIMD line so that the results pair up: 8 is kind 1 and 14 is
// kind 2, each with 8 copied bytes.
BENCHMARK_CAPTURE(TransformVertices, Scalar, kTransformVerticesStridedKernels_Scalar)->Arg(0)->Arg(8)->Arg(14);

// 52 bytes are position 12, normal 12, colour 4, uv 8 and tangent 16.
BENCHMARK_CAPTURE(TransformSprites, SIMD_NormalTangent, TransformSpriteVerticesNormalTangent, 52);
BENCHMARK_CAPTURE(TransformSprites, Scalar_NormalTangent, TransformSpriteVerticesNormalTangent_Scalar, 52);

BENCHMARK_CAPTURE(Skin1Bone, SIMD_P, SkinVertices1Bone_P, 12);
BENCHMARK_CAPTURE(Skin1Bone, Scalar_P, SkinVertices1Bone_P_Scalar, 12);
// 40 bytes are position 12, normal 12 and tangent 16, the largest skinning layout.
BENCHMARK_CAPTURE(Skin4Bones, SIMD_PNT, SkinVertices4Bones_PNT, 40);
BENCHMARK_CAPTURE(Skin4Bones, Scalar_PNT, SkinVertices4Bones_PNT_Scalar, 40);
