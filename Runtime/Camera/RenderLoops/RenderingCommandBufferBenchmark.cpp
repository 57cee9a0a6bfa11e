// A command buffer of 50 commands (global floats, vectors and matrices, and
// clears) prepared and executed on the recording device (logging off),
// against the same 50 calls issued directly on the global pass context and
// the device: the ratio shows what the stream walks add per command.
#include <benchmark/benchmark.h>

#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Camera/RenderLoops/Testing/ForwardLoopScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// Fifty is ten rounds of the i % 5 switch, which makes 20 floats, 10 vectors, 10 matrices and 10
// clears. The benchmark names spell out the 50 too, so they have to follow a change here.
const int kCommandBenchCount = 50;

// Keeps the environment open and holds one buffer that the constructor records in full, so neither
// timed loop pays for recording or for building property names. Direct repeats the constructor's
// switch call by call: change one switch without the other and the two timings no longer cover
// equal work.
struct CommandBenchScene : forwardtest::ForwardLoopScene
{
    CommandBenchScene()
    {
        Open();
        m_Env->Device().SetRecording(false);
        for (int i = 0; i < 10; ++i)
        {
            const std::string suffix = std::to_string(i);
            names[i] = FastPropertyName(("_BenchFloat" + suffix).c_str());
            vectors[i] = FastPropertyName(("_BenchVector" + suffix).c_str());
            matrices[i] = FastPropertyName(("_BenchMatrix" + suffix).c_str());
        }
        buffer = new RenderingCommandBuffer();
        // The stream lives in the buffer, so the recorder may end with the constructor.
        CommandBufferRecorder recorder(*buffer);
        for (int i = 0; i < kCommandBenchCount; ++i)
        {
            switch (i % 5)
            {
                case 0: recorder.SetFloat(names[i % 10].index, static_cast<float>(i)); break;
                case 1: recorder.SetVector(vectors[i % 10].index, Vector4f(1.0f, 2.0f, 3.0f, static_cast<float>(i))); break;
                case 2: recorder.SetMatrix(matrices[i % 10].index, Matrix4x4f::identity); break;
                case 3: recorder.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0); break;
                // i % 10 is 4 or 9 here, so (i + 3) % 10 gives 7 or 2. These floats therefore go
                // to other names than case 0, which writes names 0 and 5.
                default: recorder.SetFloat(names[(i + 3) % 10].index, 0.5f); break;
            }
        }
    }
    ~CommandBenchScene()
    {
        // The buffer goes while the environment is still open, the reverse of the order in the
        // constructor.
        buffer->ReleaseAndDelete();
        Close();
    }

    // The same calls, issued directly.
    void Direct(ShaderPassContext& context, GfxDevice& device) const
    {
        for (int i = 0; i < kCommandBenchCount; ++i)
        {
            switch (i % 5)
            {
                case 0: context.properties.SetFloat(names[i % 10], static_cast<float>(i)); break;
                case 1: context.properties.SetVector(vectors[i % 10], Vector4f(1.0f, 2.0f, 3.0f, static_cast<float>(i))); break;
                case 2: context.properties.SetMatrix(matrices[i % 10], Matrix4x4f::identity); break;
                case 3: device.ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0); break;
                default: context.properties.SetFloat(names[(i + 3) % 10], 0.5f); break;
            }
        }
    }

    FastPropertyName names[10];
    FastPropertyName vectors[10];
    FastPropertyName matrices[10];
    RenderingCommandBuffer* buffer = nullptr;
};

void BM_CommandBufferExecute50(benchmark::State& state)
{
    CommandBenchScene scene;
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    RenderNodeQueue queue(kMemTempAlloc);
    for (auto _ : state)
    {
        // Both walks are timed, so one iteration passes over the 50 commands twice. The queue can
        // serve every iteration because the stream holds no draws.
        scene.buffer->Prepare(context, queue);
        scene.buffer->Execute(context, queue);
    }
}
BENCHMARK(BM_CommandBufferExecute50)->Unit(benchmark::kMicrosecond);

void BM_CommandBufferSameCallsDirectly50(benchmark::State& state)
{
    CommandBenchScene scene;
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    GfxDevice& device = GetGfxDevice();
    for (auto _ : state)
        scene.Direct(context, device);
}
BENCHMARK(BM_CommandBufferSameCallsDirectly50)->Unit(benchmark::kMicrosecond);
}  // namespace
