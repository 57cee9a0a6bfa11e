// The client over the OpenGL ES device on Mesa's llvmpipe, as a
// pass-through (not threaded) and threaded with the device on the render
// thread: the same frame drawn through the client and on the device itself
// comes out pixel for pixel the same.

#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"

namespace
{
const int kSize = 32;

// A quad on the right half of the target, textured and tinted, over a clear
// colour, drawn through any device.
void DrawFrame(GfxDevice& device, GfxDeviceGLES& gles, bool throughClient)
{
    glestest::TestTextureGLES texture(gles);
    glestest::BuiltProgramGLES built(device, 4, glestest::TexturedProgramES3(), "Test/Textured");
    ASSERT_TRUE(built.Ready());

    static const float kVertices[4][5] = {{-1, -1, 0, 0, 0}, {1, -1, 0, 1, 0}, {-1, 1, 0, 0, 1}, {1, 1, 0, 1, 1}};
    static const uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    VertexBuffer* vertices = device.NewVertexBuffer();
    IndexBuffer* indices = device.NewIndexBuffer();
    device.FillBuffer(vertices, 1, 0, sizeof(kVertices), nullptr, 0);
    void* writable = device.BeginBufferWrite(vertices, 0, 0);
    ASSERT_NE(nullptr, writable);
    std::memcpy(writable, kVertices, sizeof(kVertices));
    device.FinishBufferWrite(vertices, sizeof(kVertices));
    device.FillBuffer(indices, 0, 0, sizeof(kIndices), kIndices, 0);
    VertexChannelLayout layout = {};
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, 0, 2};
    VertexDeclaration* declaration = device.LookupVertexLayout(layout);

    glestest::TestValueLookupGLES values;
    values.SetVector("_Color", 1.0f, 1.0f, 0.0f, 1.0f);
    values.SetVector("_MainTex_ST", 0.5f, 1.0f, 0.5f, 0.0f);
    values.SetTexture("_MainTex", texture.id);

    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetCameraProjection(identity);
    device.SetCameraViewMatrix(identity);
    Matrix4x4f model;
    model.SetIdentity();
    model.Get(0, 0) = 0.5f;
    model.Get(0, 3) = 0.5f;
    device.SetModelMatrix(model);

    device.StartFrame();
    device.SetViewportRect(0, 0, kSize, kSize);
    GfxRasterStateDesc noCulling = {};
    device.BindRasterState(device.MakeRasterStateObject(noCulling));
    device.ClearTarget(kGfxClearAll, ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f), 1.0f, 0);
    GpuProgram* programs[6] = {nullptr, built.program, nullptr, nullptr, nullptr, nullptr};
    const GpuProgramParameters* parameters[6] = {nullptr, built.Parameters(), nullptr, nullptr, nullptr, nullptr};
    if (throughClient)
    {
        // As a pass makes its programs current on a device that prepares
        // the values itself.
        const PassPropertyLookupScope scope(&values);
        device.SetShadersMainThread(programs, parameters);
    }
    else
    {
        built.Apply(gles, values);
    }
    const GfxVertexStream stream = {vertices, 20, 0};
    const GfxDrawRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 0, 0};
    device.DrawFromBuffers(indices, &stream, 1, &range, 1, declaration, *built.Bindings());
    device.FinishFrame();
    device.ShowFrame();
    device.FreeBuffer(vertices);
    device.FreeBuffer(indices);
}
}  // namespace

TEST(GfxThreaded_ClientOverGLES, APassThroughClientDrawsTheDevicesOwnFrame)
{
    std::vector<uint8_t> direct;
    {
        glestest::RealDeviceGLES real(kGfxRendererOpenGLES3x, kSize, kSize);
        if (!real.Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        glestest::ScopedProgramEnvironmentGLES environment(real.device);
        DrawFrame(*real.device, *real.device, false);
        direct.assign(real.display.GetLastFrame().begin(), real.display.GetLastFrame().end());
    }
    std::vector<uint8_t> throughClient;
    {
        glestest::RealDeviceGLES real(kGfxRendererOpenGLES3x, kSize, kSize);
        ASSERT_TRUE(real.Ready());
        GfxDeviceGLES* gles = real.device;
        // The client's worker owns the device from here on.
        real.device = nullptr;
        GfxDeviceClient* client = QUARN_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(false, 0u);
        client->GetWorker()->StartWithDevice(gles, false);
        client->AttachRealDevice(gles);
        {
            glestest::ScopedProgramEnvironmentGLES environment(client);
            DrawFrame(*client, *gles, true);
            EXPECT_EQ(1u, gles->GetStats().GetDrawCounters().calls);
        }
        throughClient.assign(real.display.GetLastFrame().begin(), real.display.GetLastFrame().end());
        QUARN_DELETE(client, kMemGfxDevice);
    }
    ASSERT_EQ((size_t)kSize * kSize * 4, direct.size());
    ASSERT_EQ(direct.size(), throughClient.size());
    // Not all one colour: the quad and the clear are both there.
    EXPECT_NE(0, std::memcmp(direct.data(), direct.data() + (kSize - 1) * 4, 4));
    EXPECT_TRUE(direct == throughClient) << "the frames differ";
}

namespace
{
// The device of a test display behind a threaded client: the render thread
// takes the device (its context made current there); the client's worker
// destroys it.
GfxDeviceClient* MakeThreadedClientOverGLES(glestest::RealDeviceGLES& real)
{
    GfxDeviceGLES* gles = real.device;
    real.device = nullptr;
    GfxDeviceClient* client = QUARN_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(true, kGfxFactoryThreaded);
    client->GetWorker()->StartWithDevice(gles, true);
    client->AttachRealDevice(gles);
    return client;
}
}  // namespace

namespace
{
const int kLargeSize = 64;

// A 64x64 frame: a clear, then a quad over the right half sampling a
// 1024x1536 RGBA texture (6 MiB) uploaded through the device in the same
// frame. Drawn directly (gles is the device) or through a client.
void DrawLargeTextureFrame(GfxDevice& device, GfxDeviceGLES* gles)
{
    const int width = 1024, height = 1536;
    std::vector<uint8_t> pixels((size_t)width * height * 4);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            uint8_t* texel = &pixels[((size_t)y * width + x) * 4];
            texel[0] = (uint8_t)(x / 4);
            texel[1] = (uint8_t)(y / 6);
            texel[2] = (uint8_t)(((x / 64) + (y / 96)) % 2 != 0 ? 255 : 32);
            texel[3] = 255;
        }
    }
    const GfxTextureId texture = device.CreateTextureId();
    device.LoadTexture2D(texture, 2, pixels.data(), pixels.size(), width, height, 4, 1, 0, 0, 0);
    device.ApplyTextureSampling(texture, 2, 0, 1, 1, 0.0f, false, 1, 0);

    glestest::BuiltProgramGLES built(device, 4, glestest::TexturedProgramES3(), "Test/Textured");
    ASSERT_TRUE(built.Ready());
    static const float kVertices[4][5] = {{-1, -1, 0, 0, 0}, {1, -1, 0, 1, 0}, {-1, 1, 0, 0, 1}, {1, 1, 0, 1, 1}};
    static const uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    VertexBuffer* vertices = device.NewVertexBuffer();
    IndexBuffer* indices = device.NewIndexBuffer();
    device.FillBuffer(vertices, 1, 0, sizeof(kVertices), kVertices, 0);
    device.FillBuffer(indices, 0, 0, sizeof(kIndices), kIndices, 0);
    VertexChannelLayout layout = {};
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, 0, 2};
    VertexDeclaration* declaration = device.LookupVertexLayout(layout);

    glestest::TestValueLookupGLES values;
    values.SetVector("_Color", 1.0f, 0.9f, 0.8f, 1.0f);
    values.SetVector("_MainTex_ST", 1.0f, 1.0f, 0.0f, 0.0f);
    values.SetTexture("_MainTex", texture);

    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetCameraProjection(identity);
    device.SetCameraViewMatrix(identity);
    Matrix4x4f model;
    model.SetIdentity();
    model.Get(0, 0) = 0.5f;
    model.Get(0, 3) = 0.5f;
    device.SetModelMatrix(model);

    device.StartFrame();
    device.SetViewportRect(0, 0, kLargeSize, kLargeSize);
    GfxRasterStateDesc noCulling = {};
    device.BindRasterState(device.MakeRasterStateObject(noCulling));
    device.ClearTarget(kGfxClearAll, ColorRGBAf(0.1f, 0.3f, 0.2f, 1.0f), 1.0f, 0);
    GpuProgram* programs[6] = {nullptr, built.program, nullptr, nullptr, nullptr, nullptr};
    const GpuProgramParameters* parameters[6] = {nullptr, built.Parameters(), nullptr, nullptr, nullptr, nullptr};
    if (gles == nullptr)
    {
        const PassPropertyLookupScope scope(&values);
        device.SetShadersMainThread(programs, parameters);
    }
    else
    {
        built.Apply(*gles, values);
    }
    const GfxVertexStream stream = {vertices, 20, 0};
    const GfxDrawRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 0, 0};
    device.DrawFromBuffers(indices, &stream, 1, &range, 1, declaration, *built.Bindings());
    device.FinishFrame();
    device.ShowFrame();
    device.FreeBuffer(vertices);
    device.FreeBuffer(indices);
    device.FreeTexture(texture);
    // Everything drawn and presented before the picture is read.
    device.FinishGpu();
}
}  // namespace

// The OpenGL ES device behind a threaded client, its context current on the
// render thread: the frame equals the device's own, pixel for pixel.
TEST(GfxThreaded_ClientOverGLES, TheRenderThreadDrawsTheDevicesOwnFrame)
{
    std::vector<uint8_t> direct;
    {
        glestest::RealDeviceGLES real(kGfxRendererOpenGLES3x, kLargeSize, kLargeSize);
        if (!real.Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        glestest::ScopedProgramEnvironmentGLES environment(real.device);
        DrawLargeTextureFrame(*real.device, real.device);
        direct.assign(real.display.GetLastFrame().begin(), real.display.GetLastFrame().end());
    }
    std::vector<uint8_t> threaded;
    {
        glestest::RealDeviceGLES real(kGfxRendererOpenGLES3x, kLargeSize, kLargeSize);
        ASSERT_TRUE(real.Ready());
        GfxDeviceClient* client = MakeThreadedClientOverGLES(real);
        {
            glestest::ScopedProgramEnvironmentGLES environment(client);
            DrawLargeTextureFrame(*client, nullptr);
            EXPECT_FALSE(client->GetWorker()->HasStopped());
        }
        threaded.assign(real.display.GetLastFrame().begin(), real.display.GetLastFrame().end());
        QUARN_DELETE(client, kMemGfxDevice);
    }
    ASSERT_EQ((size_t)kLargeSize * kLargeSize * 4, direct.size());
    ASSERT_EQ(direct.size(), threaded.size());
    // The clear on the left, the texture on the right.
    EXPECT_NE(0, std::memcmp(direct.data(), direct.data() + (kLargeSize - 1) * 4, 4));
    EXPECT_TRUE(direct == threaded) << "the frames differ";
}
