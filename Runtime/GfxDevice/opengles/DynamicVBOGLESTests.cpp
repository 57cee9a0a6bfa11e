// The OpenGL ES device's dynamic VBO on Mesa (llvmpipe): a quad chunk,
// expanded to triangles on release, drawn into a 16 x 16 target.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(GfxDeviceGLES_DynamicVBO, AQuadChunkIsDrawnFromItsOwnBuffer)
{
    glestest::RealDeviceGLES real(kGfxRendererOpenGLES3x, 16, 16);
    if (!real.Ready())
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    // Locals are destroyed in reverse order, so this environment, the program and the texture go
    // before the device they use.
    glestest::ScopedProgramEnvironmentGLES environment(real.device);
    GfxDeviceGLES& device = *real.device;

    GenericDynamicVBO* vbo = static_cast<GenericDynamicVBO*>(device.GetOrCreateDynamicVBO());
    ASSERT_NE(nullptr, vbo);
    EXPECT_EQ(1u, vbo->GetUsageMode()) << "no streaming buffers on OpenGL ES";

    glestest::BuiltProgramGLES built(device, 4, glestest::TexturedProgramES3());
    ASSERT_TRUE(built.Ready());
    glestest::TestTextureGLES texture(device);
    glestest::TestValueLookupGLES values;
    values.SetVector("_Color", 1.0f, 0.0f, 1.0f, 1.0f);
    values.SetVector("_MainTex_ST", 0.0f, 0.0f, 0.75f, 0.75f);  // the white texel
    values.SetTexture("_MainTex", texture.id);

    Matrix4x4f identity;
    identity.SetIdentity();
    // With identity matrices the corners are already clip coordinates: x from 0 to 1 covers pixel
    // columns 8 to 15 of 16.
    device.SetCameraProjection(identity);
    device.SetCameraViewMatrix(identity);
    device.SetModelMatrix(identity);
    device.StartFrame();
    device.SetViewportRect(0, 0, 16, 16);
    GfxRasterStateDesc noCulling = {};
    device.BindRasterState(device.MakeRasterStateObject(noCulling));
    device.ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    built.Apply(device, values);

    // The right half of the target as one quad of four corners in a ring.
    static const float kCorners[4][5] = {{0, -1, 0, 0, 0}, {1, -1, 0, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 1}};
    DynamicVBOChunkHandle chunk;
    // Each vertex is five floats, 20 bytes: a position of three and a texture coordinate of two.
    // No indices are requested, since quads get theirs on release.
    ASSERT_TRUE(vbo->GetChunk(20, 4, 0, DynamicVBO::kPrimitiveQuads, chunk));
    ASSERT_NE(nullptr, chunk.vertexData);
    std::memcpy(chunk.vertexData, kCorners, sizeof(kCorners));
    vbo->ReleaseChunk(chunk, 4, 0);
    // One quad of four corners becomes two triangles, hence 6 indices, while the vertices stay at
    // 4 x 20 = 80 bytes.
    ASSERT_EQ(6u, vbo->GetChunkInfo(chunk)->indexCount);
    EXPECT_EQ(80u, vbo->GetVertexBuffer(0)->GetSize()) << "sized exactly for the chunk";

    VertexChannelLayout layout = {};
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    // The texture coordinate starts after the three position floats, at byte 12.
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, 0, 2};
    vbo->DrawChunk(chunk, *built.Bindings(), (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0),
                   device.LookupVertexLayout(layout), nullptr, 0);
    device.FinishFrame();
    device.ShowFrame();

    // Column 3 lies left of the quad and keeps the clear colour. The two pixels in column 12 lie
    // on opposite sides of either diagonal of the quad, so a missing triangle fails one of them
    // whichever way the quad is split.
    EXPECT_TRUE(glestest::PixelNear(real.PixelAt(3, 8), 0, 0, 0, 255));
    EXPECT_TRUE(glestest::PixelNear(real.PixelAt(12, 3), 255, 0, 255, 255));
    EXPECT_TRUE(glestest::PixelNear(real.PixelAt(12, 13), 255, 0, 255, 255));
    EXPECT_EQ(2u, device.GetStats().GetDrawCounters().primitives);
    // A chunk lasts only for its frame: once the frame index advances, the handle must be refused
    // even though its buffer was drawn correctly.
    device.BeginDynamicVBOFrame(DynamicVBO::AdvanceFrame());
    EXPECT_FALSE(vbo->IsChunkValid(chunk));
}
