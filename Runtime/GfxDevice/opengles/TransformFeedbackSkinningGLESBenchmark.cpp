// Skinning 20 meshes of 2,000 vertices (positions and normals, four bones
// per vertex out of 32) into their vertex buffers on Mesa's llvmpipe: on
// the device through transform feedback (the bone matrices written to each
// mesh's pose buffer, the queue run by the last request) against the same
// skinning on the CPU with the vertices uploaded into the same buffers.
// Both wait for the GPU at the end of each iteration (glFinish).

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/opengles/SkinPoseBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
const int kSkinMeshes = 20;
const int kSkinVertices = 2000;
const int kSkinBones = 32;
const uint32_t kSkinFlags = kSkinWritePositions | kSkinWriteNormals;
// Six floats per vertex, position then normal: 6 x 4 = 24 bytes. It must match kSkinFlags, because
// DrawRequest derives the attribute offsets from the flags.
const uint32_t kSkinStride = 24;

// Matches the four-bone record byte for byte: weights at 0, indices at 16, 32 bytes in total.
// Reordering the fields would make the program read weights as indices.
struct BenchInfluence
{
    float weights[4];
    int32_t indices[4];
};

// Feeds the same vertices, influences and bones to both paths, so that their times can be
// compared. It owns the buffers but borrows the device, which must outlive it.
struct SkinBench
{
    explicit SkinBench(GfxDeviceGLES& device) : device(device)
    {
        for (int v = 0; v < kSkinVertices; ++v)
        {
            const float f = static_cast<float>(v);
            // The y of 1 keeps the vector away from zero: its length before normalizing is
            // sqrt(sin^2 + 1 + cos^2) = sqrt(2).
            const Vector3f n = Normalize(Vector3f(std::sin(f), 1.0f, std::cos(f)));
            vertices.insert(vertices.end(), {std::sin(f * 0.1f), f * 0.001f, std::cos(f * 0.1f), n.x, n.y, n.z});
            // The weights add up to 1 and all are above zero, so the shader takes all its weight
            // branches. The modulo keeps indices inside the palette: vertex 31 uses bones 31, 0, 4
            // and 8.
            influences.push_back(BenchInfluence{{0.4f, 0.3f, 0.2f, 0.1f},
                                                {v % kSkinBones, (v + 1) % kSkinBones, (v + 5) % kSkinBones,
                                                 (v + 9) % kSkinBones}});
        }
        for (int b = 0; b < kSkinBones; ++b)
            bones[b].SetTRS(Vector3f(0.1f * b, 0.0f, -0.05f * b),
                            AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.05f * static_cast<float>(b)), Vector3f(1, 1, 1));
        for (int m = 0; m < kSkinMeshes; ++m)
        {
            source[m] = NewBuffer(0, vertices.data(), vertices.size() * 4);
            weights[m] = NewBuffer(0, influences.data(), influences.size() * sizeof(BenchInfluence));
            // Starts without data, since both paths overwrite it. Its 2,000 x 24 = 48,000 bytes
            // equal the output size DrawRequest computes.
            destination[m] = NewBuffer(3, nullptr, vertices.size() * 4);
            poses[m] = device.NewSkinMatrixBuffer();
        }
        skinned.resize(vertices.size());
    }
    ~SkinBench()
    {
        for (int m = 0; m < kSkinMeshes; ++m)
        {
            device.FreeSkinMatrixBuffer(poses[m]);
            for (GfxBuffer* buffer : {source[m], weights[m], destination[m]})
                device.FreeBuffer(buffer);
        }
        // Empties the static program cache as well, so the next instance builds its own programs.
        FreeSkinningProgramsGLES(&device.GetInterface());
    }
    GfxBuffer* NewBuffer(int mode, const void* data, size_t size)
    {
        GfxBuffer* buffer = device.NewVertexBuffer();
        device.FillBuffer(buffer, mode, 0, size, data, 0);
        return buffer;
    }

    void SkinOnDevice()
    {
        for (int m = 0; m < kSkinMeshes; ++m)
        {
            device.WriteSkinMatrices(poses[m], bones, kSkinBones);
            const GPUSkinningInfo info = {weights[m], kSkinVertices, kSkinStride};
            // The last argument is true for m = 19 alone: the first 19 requests just queue, and
            // the last one draws all 20.
            device.RunGpuSkinning(info, source[m], poses[m], destination[m], kSkinVertices, 4, kSkinFlags,
                                  m == kSkinMeshes - 1);
        }
        device.GetInterface().gl.glFinish();
    }

    // The same weighted matrices on the CPU, then uploaded.
    void SkinOnCpu()
    {
        for (int m = 0; m < kSkinMeshes; ++m)
        {
            for (int v = 0; v < kSkinVertices; ++v)
            {
                const BenchInfluence& in = influences[static_cast<size_t>(v)];
                // Blends whole matrices first and transforms once, the same order of work as in
                // the shader.
                float blended[16] = {};
                for (int k = 0; k < 4; ++k)
                    for (int e = 0; e < 16; ++e)
                        blended[e] += bones[in.indices[k]].m_Data[e] * in.weights[k];
                const float* p = vertices.data() + static_cast<size_t>(v) * 6;
                float* out = skinned.data() + static_cast<size_t>(v) * 6;
                // Elements are stored by column: r, 4 + r and 8 + r multiply x, y and z, and 12 +
                // r is the translation. The normal loop below leaves the translation out, because
                // a direction must not move.
                for (int r = 0; r < 3; ++r)
                    out[r] = blended[r] * p[0] + blended[4 + r] * p[1] + blended[8 + r] * p[2] + blended[12 + r];
                float n[3];
                for (int r = 0; r < 3; ++r)
                    n[r] = blended[r] * p[3] + blended[4 + r] * p[4] + blended[8 + r] * p[5];
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                for (int r = 0; r < 3; ++r)
                    out[3 + r] = n[r] / length;
            }
            // One scratch array serves all meshes, so its contents are uploaded before the next
            // mesh overwrites them.
            device.FillBuffer(destination[m], 2, 0, skinned.size() * 4, skinned.data(), 0);
        }
        device.GetInterface().gl.glFinish();
    }

    GfxDeviceGLES& device;
    std::vector<float> vertices;
    std::vector<BenchInfluence> influences;
    std::vector<float> skinned;
    Matrix4x4f bones[kSkinBones];
    GfxBuffer* source[kSkinMeshes] = {};
    GfxBuffer* weights[kSkinMeshes] = {};
    GfxBuffer* destination[kSkinMeshes] = {};
    GPUSkinPoseBuffer* poses[kSkinMeshes] = {};
};

void BM_GpuSkinning_20Meshes2000Vertices(benchmark::State& state)
{
    glestest::RealDeviceGLES real(kGfxRendererOpenGLES3x, 64, 64);
    if (!real.Ready() || !GetGraphicsCapabilities().hasGPUSkinning)
    {
        state.SkipWithError("no OpenGL ES context with transform feedback");
        return;
    }
    // Declared after real and so destroyed before it, while the device its destructor uses still
    // exists.
    SkinBench bench(*real.device);
    // This untimed pass builds the skinning program, so the timed iterations find it in the cache.
    bench.SkinOnDevice();
    for (auto _ : state)
        bench.SkinOnDevice();
    // An item is one vertex, 20 x 2,000 = 40,000 per iteration, so the rates of the two benchmarks
    // compare directly.
    state.SetItemsProcessed(state.iterations() * kSkinMeshes * kSkinVertices);
}
BENCHMARK(BM_GpuSkinning_20Meshes2000Vertices)->Unit(benchmark::kMillisecond);

void BM_CpuSkinning_20Meshes2000Vertices(benchmark::State& state)
{
    glestest::RealDeviceGLES real(kGfxRendererOpenGLES3x, 64, 64);
    // A working context is enough here, because this path never runs a skinning program.
    if (!real.Ready())
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    SkinBench bench(*real.device);
    // Matches the untimed pass of the GPU benchmark, so both enter the loop with their destination
    // buffers already written once.
    bench.SkinOnCpu();
    for (auto _ : state)
        bench.SkinOnCpu();
    state.SetItemsProcessed(state.iterations() * kSkinMeshes * kSkinVertices);
}
BENCHMARK(BM_CpuSkinning_20Meshes2000Vertices)->Unit(benchmark::kMillisecond);
}  // namespace
