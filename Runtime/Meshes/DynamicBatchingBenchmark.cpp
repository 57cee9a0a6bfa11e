/*
 * Measures the CPU cost of submitting many small meshes merged into dynamic batches against
 * drawing them one at a time. Both benchmarks build the same BatchBenchmarkScene outside the timed
 * loop, and it installs the mesh layer's vertex writer for its lifetime. The batched one reads the
 * mesh from CPU memory through that writer, while the other draws from the buffers filled at
 * construction. Both report meshes per second, so their results compare directly.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicBatch.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Meshes/DynamicBatching.h"
#include "Runtime/Meshes/VertexData.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// 1,000 small meshes (24 vertices of position and normal, 36 indices) with
// their own matrices, on the recording device with logging off: merged into
// dynamic batches (vertices transformed on the CPU into dynamic-VBO chunks,
// one draw per 888 meshes, the index limit) against one model matrix and
// one draw each from the mesh's own buffers.

namespace
{
constexpr int kBatchBenchmarkMeshes = 1000;
constexpr uint32_t kMeshVertices = 24;
constexpr uint32_t kMeshIndices = 36;

struct BatchBenchmarkScene
{
    BatchBenchmarkScene()
    {
        device.SetRecording(false);
        // The callback captures `this`, so the scene must stay at its address while the device can
        // still call it.
        device.scripts.MakeDynamicVBO = [this]() -> DynamicVBO* {
            return QUARN_NEW(GenericDynamicVBO, kMemGfxDevice)(device, 2, 0x100000, 0x10000);
        };
        ChannelFormat formats[kShaderChannelCount] = {};
        formats[kShaderChannelVertex] = {static_cast<uint8_t>(VertexChannelFormat::Float), 3};
        formats[kShaderChannelNormal] = {static_cast<uint8_t>(VertexChannelFormat::Float), 3};
        const uint32_t mask = ShaderChannelMask(kShaderChannelVertex) | ShaderChannelMask(kShaderChannelNormal);
        // Both channels share stream 0, which GetBatchSourceLayout needs in order to find the
        // normal at offset 12 from the position.
        const uint32_t streams[kMaxVertexStreams] = {mask, 0, 0, 0};
        mesh.Resize(kMeshVertices, mask, kShaderChannelsAll, streams, formats);
        for (uint32_t i = 0; i + 4 <= mesh.GetDataSize(); i += 4)
        {
            // Gives repeatable, finite values from 0 to 24, so the transform never works on
            // uninitialised memory.
            const float value = (float)(i % 97) * 0.25f;
            std::memcpy(mesh.GetDataPtr() + i, &value, 4);
        }
        for (uint32_t i = 0; i < kMeshIndices; ++i)
            indices[i] = (uint16_t)(i % kMeshVertices);
        matrices.resize(kBatchBenchmarkMeshes);
        for (int i = 0; i < kBatchBenchmarkMeshes; ++i)
        {
            matrices[i].SetIdentity();
            // Element 12 is the x translation, so the matrices differ from mesh to mesh.
            matrices[i].m_Data[12] = (float)i;
        }
        bindings.Bind(kShaderChannelVertex, 0);
        bindings.Bind(kShaderChannelNormal, 2);
        vertexBuffer = device.NewVertexBuffer();
        indexBuffer = device.NewIndexBuffer();
        device.FillBuffer(vertexBuffer, 0, 0, mesh.GetDataSize(), mesh.GetDataPtr(), 0);
        device.FillBuffer(indexBuffer, 0, 0, sizeof(indices), indices, 0);
        // The writer is shared beyond this device, so the previous one is kept for the destructor
        // to restore.
        previousWriter = SetDynamicBatchVertexWriter(&TransformVerticesForBatch);
    }
    ~BatchBenchmarkScene()
    {
        SetDynamicBatchVertexWriter(previousWriter);
        // The destructor's body runs before the members are destroyed, so the device is still
        // alive to take its buffers back.
        device.FreeBuffer(vertexBuffer);
        device.FreeBuffer(indexBuffer);
    }

    RecordingGfxDevice device;
    VertexData mesh;
    uint16_t indices[kMeshIndices];
    std::vector<Matrix4x4f> matrices;
    ShaderChannelBindings bindings;
    VertexBuffer* vertexBuffer;
    IndexBuffer* indexBuffer;
    DynamicBatchVertexWriter previousWriter;
};

void BM_DrawSmallMeshesDynamicallyBatched(benchmark::State& state)
{
    BatchBenchmarkScene scene;
    // 32,000 / 36 rounds down to 888, so 1,000 meshes take two batches, of 888 and 112.
    const int perBatch = kDynamicBatchMaxIndices / kMeshIndices;
    for (auto _ : state)
    {
        for (int first = 0; first < kBatchBenchmarkMeshes; first += perBatch)
        {
            const int count = std::min(perBatch, kBatchBenchmarkMeshes - first);
            // The totals are announced before anything is appended. The larger batch has 21,312
            // vertices and 31,968 indices, within both limits of the planner.
            scene.device.OpenDynamicBatch(scene.bindings, 0x03, 24, nullptr, count * kMeshVertices,
                                          count * kMeshIndices, kPrimitiveTriangles);
            for (int i = first; i < first + count; ++i)
                scene.device.AppendDynamicBatchGeometry(scene.matrices[i], scene.mesh, 0, kMeshVertices, scene.indices,
                                                        kMeshIndices, 0);
            scene.device.CloseDynamicBatch(0);
        }
        // The frame moves on once per iteration, after both batches, rather than after each batch.
        scene.device.BeginDynamicVBOFrame(DynamicVBO::AdvanceFrame());
    }
    state.SetItemsProcessed(state.iterations() * kBatchBenchmarkMeshes);
}
BENCHMARK(BM_DrawSmallMeshesDynamicallyBatched);

void BM_DrawSmallMeshesOneByOne(benchmark::State& state)
{
    BatchBenchmarkScene scene;
    const GfxVertexStream stream = {scene.vertexBuffer, 24, 0};
    const GfxDrawRange range = {kPrimitiveTriangles, 0, (int32_t)kMeshIndices, 0, 0, (int32_t)kMeshVertices, 0, 0};
    for (auto _ : state)
    {
        for (int i = 0; i < kBatchBenchmarkMeshes; ++i)
        {
            // The matrix has to be set before each draw, as these vertices stay in model space;
            // this and the draw are the per-mesh cost being compared.
            scene.device.SetModelMatrixAndFlags(scene.matrices[i], 0);
            scene.device.DrawFromBuffers(scene.indexBuffer, &stream, 1, &range, 1, nullptr, scene.bindings);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatchBenchmarkMeshes);
}
BENCHMARK(BM_DrawSmallMeshesOneByOne);
}  // namespace
