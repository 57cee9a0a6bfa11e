// libFuzzer target for the walks of rendering command buffers: the input's
// first byte is the buffer's draw node count (low 7 bits) and its
// shadow-map-end flag (bit 7); the rest, cut to 4 KB, is the command stream.
// The seeds are recorder streams of every kind (mutated by the fuzzer into
// damaged ones). Prepare, Execute and the properties-only walk run over it
// on a recording device; afterwards the temporaries go back to the pool and
// none may stay in use, the stencil flag of the pass context must be back,
// and the pool may not have made more textures than the stream's
// temporary-target records allow.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Testing/RenderTextureTestSupport.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
const size_t kMaxStreamBytes = 4096;

RecordingGfxDevice* s_Device = nullptr;
ScopedGlobalGfxDevice* s_DeviceScope = nullptr;

void Prepare()
{
    basetest::EnsureObjectCore();
    RenderTexture::RegisterClass();
    s_Device = new RecordingGfxDevice();
    s_Device->SetRecording(false);
    s_DeviceScope = new ScopedGlobalGfxDevice(*s_Device);
    rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
    GetGraphicsCapabilities().maxRenderTextureSize = 64;
    ShaderPassContext::CreateGlobal();
    TempRenderTexturePool::Create();
}

std::vector<uint8_t> Seed(uint8_t header, RenderingCommandBuffer& buffer)
{
    std::vector<uint8_t> bytes{header};
    bytes.insert(bytes.end(), buffer.GetBytes().begin(), buffer.GetBytes().end());
    return bytes;
}

int WriteSeeds(const char* folder)
{
    const int32_t name = FastPropertyName("_FuzzTemp").index;
    RenderTargetRef temp;
    temp.nameID = name;
    RenderTargetRef camera;
    camera.builtinType = kBuiltinTargetCameraTarget;
    int written = 0;
    {
        RenderingCommandBuffer buffer;
        CommandBufferRecorder r(buffer);
        r.SetFloat(name, 1.0f);
        r.SetVector(name, Vector4f(1, 2, 3, 4));
        r.SetMatrix(name, Matrix4x4f::identity);
        const float floats[2] = {1, 2};
        r.SetFloatArray(name, floats, 2);
        const Vector4f vectors[1] = {Vector4f(1, 1, 1, 1)};
        r.SetVectorArray(name, vectors, 1);
        const Matrix4x4f matrices[1] = {Matrix4x4f::identity};
        r.SetMatrixArray(name, matrices, 1);
        r.NoOp(3);
        written += WriteSeedFile(std::string(folder) + "/seed-properties.bin", Seed(0x80, buffer)) ? 1 : 0;
    }
    {
        RenderingCommandBuffer buffer;
        CommandBufferRecorder r(buffer);
        r.CreateTemporaryTarget(name, 16, 16, kRTFormatARGB32, kDepthFormatNone);
        r.SetRenderTarget(temp);
        r.Clear(7, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        const RenderTargetRef colors[2] = {temp, camera};
        r.SetMultipleRenderTargets(colors, 2, temp);
        r.SetTextureFromTarget(name, temp);
        r.SetShadowSampling(temp, 1);
        r.Blit(temp, camera);
        r.SetRenderTarget(camera);
        written += WriteSeedFile(std::string(folder) + "/seed-targets.bin", Seed(0, buffer)) ? 1 : 0;
    }
    {
        RenderingCommandBuffer buffer;
        CommandBufferRecorder r(buffer);
        r.DrawRenderer(5, 6, 0, -1);
        r.DrawMesh(Matrix4x4f::identity, 7, 8, 2, -1);
        r.DrawProcedural(Matrix4x4f::identity, 9, 0, 0, 3, 1);
        r.NativeEvent(77, 1);
        r.RawKind(19);
        written += WriteSeedFile(std::string(folder) + "/seed-draws.bin",
                                 Seed(static_cast<uint8_t>(buffer.drawNodeCount), buffer))
                       ? 1
                       : 0;
    }
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget(&Prepare, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t streamSize = std::min(size - 1, kMaxStreamBytes);
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
    buffer->drawNodeCount = data[0] & 0x7Fu;
    buffer->runsAtShadowMapEnd = (data[0] & 0x80u) != 0;
    buffer->GetBytes().assign(data + 1, data + 1 + streamSize);

    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    const uint32_t createdBefore = pool.GetCreatedCount();
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    {
        RenderNodeQueue queue(kMemTempAlloc);
        buffer->Prepare(context, queue);
        buffer->Execute(context, queue);
        buffer->ExecutePropertyCommands(context);
        if (queue.GetReservedSize() > buffer->drawNodeCount)
            Fail("Prepare reserved more nodes than the buffer asks for");
    }
    if (context.bindStencilState != 1)
        Fail("the walk left the pass context's stencil flag changed");
    // A temporary-target record is 48 bytes at least: no stream can make
    // more textures than that allows.
    if (pool.GetCreatedCount() - createdBefore > streamSize / 40 + 1)
        Fail("the pool made more textures than the stream holds records");
    buffer->ReleaseTemporaries();
    if (pool.GetInUseCount() != 0)
        Fail("a temporary stayed in use after ReleaseTemporaries");
    buffer->ReleaseAndDelete();
    pool.PurgeUnused(-1);
    return 0;
}
