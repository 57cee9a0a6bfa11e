// A frame of 1,000 draws (each a model matrix, a state bind and a draw of
// two buffers) through a threaded client whose stub worker decodes the
// stream on another thread, and through a threaded client whose render
// thread performs every command on the recording device, against the same
// frame on the recording device called directly (its log off). All are
// measured in the main thread's processor time: the client's cost is
// writing the commands; the render thread's work is on its own thread.
#include <benchmark/benchmark.h>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/Testing/StubGfxDeviceWorker.h"

namespace
{
const int kDraws = 1000;

struct FrameObjects
{
    explicit FrameObjects(GfxDevice& device)
    {
        GfxBlendStateDesc blendDesc = {};
        blend = device.MakeBlendStateObject(blendDesc);
        vertices = device.NewVertexBuffer();
        indices = device.NewIndexBuffer();
        device.FillBuffer(vertices, 0, 0, 1024, nullptr, 0);
        device.FillBuffer(indices, 0, 0, 256, nullptr, 0);
        VertexChannelLayout layout = {};
        layout.channels[0] = {0, 0, 0, 3};
        declaration = device.LookupVertexLayout(layout);
    }
    void Free(GfxDevice& device)
    {
        device.FreeBuffer(vertices);
        device.FreeBuffer(indices);
    }

    const DeviceBlendState* blend;
    VertexBuffer* vertices;
    IndexBuffer* indices;
    VertexDeclaration* declaration;
};

void DrawFrame(GfxDevice& device, FrameObjects& objects)
{
    Matrix4x4f model;
    model.SetIdentity();
    const ShaderChannelBindings bindings;
    const GfxVertexStream stream = {objects.vertices, 12, 0};
    const GfxDrawRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
    device.StartFrame();
    for (int i = 0; i < kDraws; ++i)
    {
        model.m_Data[12] = (float)i;
        device.SetModelMatrix(model);
        device.BindBlendState(objects.blend);
        device.DrawFromBuffers(objects.indices, &stream, 1, &range, 1, objects.declaration, bindings);
    }
    device.FinishFrame();
    device.ShowFrame();
}

void BM_Client_ThousandDrawsThroughAThreadedClient(benchmark::State& state)
{
    GfxDeviceClient* client =
        QUARN_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(true, kGfxFactoryThreaded, &StubGfxDeviceWorker::Make);
    static_cast<StubGfxDeviceWorker*>(client->GetWorker())->SetKeeping(false);
    RecordingGfxDevice* real = QUARN_NEW(RecordingGfxDevice, kMemGfxDevice)();
    real->SetRecording(false);
    client->GetWorker()->StartWithDevice(real, true);
    client->AttachRealDevice(real);
    FrameObjects objects(*client);
    for (auto _ : state)
        DrawFrame(*client, objects);
    objects.Free(*client);
    QUARN_DELETE(client, kMemGfxDevice);
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_Client_ThousandDrawsThroughAThreadedClient);

// The render thread performs the frame on the recording device; each frame
// ends with the present, so at most one frame is ahead.
void BM_Client_ThousandDrawsThroughTheRenderThread(benchmark::State& state)
{
    GfxDeviceClient* client = QUARN_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(true, kGfxFactoryThreaded);
    RecordingGfxDevice* real = QUARN_NEW(RecordingGfxDevice, kMemGfxDevice)();
    real->SetRecording(false);
    client->GetWorker()->StartWithDevice(real, true);
    client->AttachRealDevice(real);
    FrameObjects objects(*client);
    for (auto _ : state)
        DrawFrame(*client, objects);
    client->FinishGpu();
    objects.Free(*client);
    QUARN_DELETE(client, kMemGfxDevice);
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_Client_ThousandDrawsThroughTheRenderThread);

// The baseline: the same frame on the recording device directly.
void BM_Client_ThousandDrawsOnTheRecordingDevice(benchmark::State& state)
{
    RecordingGfxDevice device;
    device.SetRecording(false);
    FrameObjects objects(device);
    for (auto _ : state)
        DrawFrame(device, objects);
    objects.Free(device);
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_Client_ThousandDrawsOnTheRecordingDevice);
}  // namespace

// A pass of 20 commands (a model matrix, binds, viewport and scissor, a
// draw, ...) recorded once into a display list and called 50 times a frame,
// against the same 20 commands written 50 times a frame; both through a
// threaded client whose render thread performs them on the recording device
// (its log off). Main thread processor time: the call writes the list's
// address where the baseline writes every command.
namespace
{
const int kPassesPerFrame = 50;

void WritePass(GfxDevice& device, FrameObjects& objects, float x)
{
    Matrix4x4f model;
    model.SetIdentity();
    model.m_Data[12] = x;
    const ShaderChannelBindings bindings;
    const GfxVertexStream stream = {objects.vertices, 12, 0};
    const GfxDrawRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
    for (int i = 0; i < 4; ++i)
    {
        device.SetModelMatrix(model);
        device.BindBlendState(objects.blend);
        device.SetViewportRect(0, 0, 64 + i, 64);
        device.SetScissorBox(RectInt{0, 0, 32, 32 + i});
        device.DrawFromBuffers(objects.indices, &stream, 1, &range, 1, objects.declaration, bindings);
    }
}

struct PassClient
{
    PassClient()
    {
        client = QUARN_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(true, kGfxFactoryThreaded);
        RecordingGfxDevice* real = QUARN_NEW(RecordingGfxDevice, kMemGfxDevice)();
        real->SetRecording(false);
        client->GetWorker()->StartWithDevice(real, true);
        client->AttachRealDevice(real);
        objects = new FrameObjects(*client);
    }
    ~PassClient()
    {
        client->FinishGpu();
        objects->Free(*client);
        delete objects;
        QUARN_DELETE(client, kMemGfxDevice);
    }
    GfxDeviceClient* client;
    FrameObjects* objects;
};

void BM_Client_FiftyPassesCalledAsADisplayList(benchmark::State& state)
{
    PassClient pass;
    GfxDeviceClient& client = *pass.client;
    client.BeginRecording();
    WritePass(client, *pass.objects, 1.0f);
    ThreadedDisplayList* list = nullptr;
    client.EndRecording(&list, nullptr);
    for (auto _ : state)
    {
        client.StartFrame();
        for (int i = 0; i < kPassesPerFrame; ++i)
            list->Replay(nullptr);
        client.FinishFrame();
        client.ShowFrame();
    }
    client.FinishGpu();
    list->Release(kMemGfxDevice);
    state.SetItemsProcessed(state.iterations() * kPassesPerFrame);
}
BENCHMARK(BM_Client_FiftyPassesCalledAsADisplayList);

// The baseline: the same passes written command by command.
void BM_Client_FiftyPassesWrittenEachFrame(benchmark::State& state)
{
    PassClient pass;
    GfxDeviceClient& client = *pass.client;
    for (auto _ : state)
    {
        client.StartFrame();
        for (int i = 0; i < kPassesPerFrame; ++i)
            WritePass(client, *pass.objects, 1.0f);
        client.FinishFrame();
        client.ShowFrame();
    }
    state.SetItemsProcessed(state.iterations() * kPassesPerFrame);
}
BENCHMARK(BM_Client_FiftyPassesWrittenEachFrame);
}  // namespace
