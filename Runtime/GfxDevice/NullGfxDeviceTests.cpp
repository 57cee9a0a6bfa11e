/*
 * Drives the null device through the calls a renderer makes and checks what it can report without
 * a graphics API: bound sizes, counters, state values and buffer bytes. The first test plays a
 * whole frame in order (resources, statistics reset, frame start, target binding, draws, finish,
 * present) and then frees what it made. The other tests look at narrower promises on a device of
 * their own: shared state objects, buffer contents kept in CPU memory, and settings that can be
 * read back.
 */
#include "Runtime/GfxDevice/NullGfxDevice.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The colour is placed at 12, right behind three 4-byte position floats, so a vertex takes the 16
// bytes of one row of the frame test's vertex array.
VertexChannelLayout PositionColorLayout()
{
    VertexChannelLayout layout = {};
    layout.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    layout.channels[kShaderChannelColor] = {0, 12, 2, 4};
    return layout;
}
}  // namespace

TEST(GfxDevice_NullDevice, RunsAScriptedFrame)
{
    NullGfxDevice device;
    // Declared after the device, so it is destroyed first and does not outlive the device it
    // refers to.
    ScopedGlobalGfxDevice global(device);
    // Differs from the 64 x 64 the device starts with, so the 320 and 240 checked below can only
    // come from this call.
    device.ResizeScreen(320, 240);

    // Resources made once.
    GfxBlendStateDesc blendDesc = {};
    blendDesc.renderTargetWriteMask = 15;
    blendDesc.srcBlend = 1;
    const DeviceBlendState* blend = device.MakeBlendStateObject(blendDesc);
    GfxDepthStateDesc depthDesc = {1, 4};
    const DeviceDepthState* depth = device.MakeDepthStateObject(depthDesc);
    const DeviceRasterState* raster = device.MakeRasterStateObject(GfxRasterStateDesc{2, 0, 0.0f});

    const float vertices[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    VertexBuffer* vb = device.NewVertexBuffer();
    IndexBuffer* ib = device.NewIndexBuffer();
    device.FillBuffer(vb, 0, 0, sizeof(vertices), vertices, 0);
    device.FillBuffer(ib, 0, 0, sizeof(indices), indices, 0);
    VertexDeclaration* declaration = device.LookupVertexLayout(PositionColorLayout());
    ASSERT_NE(nullptr, declaration);
    const GfxTextureId texture = device.CreateTextureId();
    device.LoadTexture2D(texture, 2, nullptr, 0, 16, 16, 4, 5, 0, 0, 0);

    GfxRenderSurface* target = device.NewColorTargetSurface(texture, 16, 16, 1, 1, 0, 0, 0);
    GfxRenderSurface* targetDepth = device.NewDepthTargetSurface(0, 16, 16, 1, 2, 0, 0);

    // One frame: render into the texture, then to the screen.
    device.ClearStats();
    // The counters were just zeroed, so the totals checked at the end cover this frame alone and
    // leave out the buffer fills above.
    device.StartStatsFrame();
    ASSERT_TRUE(device.IsValidState());
    ASSERT_TRUE(device.CanRenderFrame());
    device.StartFrame();
    EXPECT_TRUE(device.IsInsideFrame());

    RenderTargetSetup setup = {};
    setup.color[0] = target;
    setup.depth = targetDepth;
    setup.colorCount = 1;
    // The first of the two target changes counted below; the bound size now follows the 16 x 16
    // surface instead of the screen.
    device.BindRenderTargets(setup);
    EXPECT_EQ(16, device.GetBoundTargetWidth());
    device.SetViewportRect(0, 0, 16, 16);
    device.ClearTarget(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    device.BindBlendState(blend);
    device.BindDepthState(depth);
    device.BindRasterState(raster);
    device.CountPassSetup();
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -5));
    device.SetCameraViewMatrix(view);
    Matrix4x4f projection;
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    device.SetCameraProjection(projection);
    device.RecomputeViewProjection();
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 0);
    bindings.Bind(kShaderChannelColor, 1);
    const GfxVertexStream stream = {vb, 16, 0};
    // The first range has 6 indices over 4 vertices and counts once although its seventh value is
    // 0. The second has 3 indices over 3 vertices, and its 2 there makes it count twice.
    const GfxDrawRange ranges[2] = {{kPrimitiveTriangles, 0, 6, 0, 0, 4, 0, 0},
                                    {kPrimitiveTriangles, 0, 3, 0, 0, 3, 2, 0}};
    device.SetModelMatrixAndFlags(Matrix4x4f::identity, 0);
    device.PrepareDraw();
    // One call with two ranges adds 1 to the calls and 2 to the ranges. It gives 2 + 2 = 4
    // primitives and 4 + 6 = 10 vertices.
    device.DrawFromBuffers(ib, &stream, 1, ranges, 2, declaration, bindings);

    RenderTargetSetup screen = {};
    screen.color[0] = device.GetScreenColorSurface();
    screen.depth = device.GetScreenDepthSurface();
    screen.colorCount = 1;
    device.BindRenderTargets(screen);
    EXPECT_EQ(320, device.GetBoundTargetWidth());
    EXPECT_EQ(240, device.GetBoundTargetHeight());
    device.CountPassSetup();
    // Without an index buffer the range's 4 vertices count, not its 6 indices: 4 / 3 rounds down
    // to one whole triangle.
    device.DrawFromBuffers(nullptr, &stream, 1, ranges, 1, declaration, bindings);

    device.FinishFrame();
    device.EndStatsFrame();
    device.ShowFrameWithParams(nullptr);
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_EQ(1, device.GetPresentCount());

    const GfxDeviceStats& stats = device.GetStats();
    EXPECT_EQ(2u, stats.GetTargetCounters().renderTargetChanges);
    EXPECT_EQ(2u, stats.GetDrawCounters().calls);
    EXPECT_EQ(3u, stats.GetDrawCounters().ranges);
    EXPECT_EQ(2u + 1u * 2u + 1u, stats.GetDrawCounters().primitives) << "6 indices, 3 indices twice, 4 vertices";
    EXPECT_EQ(4u + 3u * 2u + 4u, stats.GetDrawCounters().vertices);
    // Matches the two CountPassSetup calls; neither the draws nor the state bindings add to it.
    EXPECT_EQ(2u, stats.GetDrawCounters().setPassCalls);
    EXPECT_EQ(0u, stats.GetTargetCounters().vertexBufferUploads) << "uploads happened before the stats were cleared";
    EXPECT_EQ(320, stats.GetScreenParams().width);

    // Resources outlive the frame and are released through the device.
    EXPECT_EQ(1, device.GetTextureCount());
    // The count of 1 also shows that making a render surface on the texture's ID added no second
    // entry.
    NullGfxDevice::TextureInfo info;
    ASSERT_TRUE(device.GetTextureInfo(texture, info));
    EXPECT_EQ(16, info.width);
    EXPECT_EQ(5, info.mipCount);
    // The count drops at once, even though the surface made on this ID still exists.
    device.FreeTexture(texture);
    EXPECT_EQ(0, device.GetTextureCount());
    device.FreeTargetSurface(target);
    device.FreeTargetSurface(targetDepth);
    device.FreeBuffer(vb);
    device.FreeBuffer(ib);
    EXPECT_EQ(0, device.GetLinkedBufferCount(kGfxBufferVertex));
}

// Equal descriptions must give the same pointer, so callers can compare state objects by address.
// Here b differs from a in dstBlend alone, which must be enough for a separate object.
TEST(GfxDevice_NullDevice, StateObjectsAreMadeOncePerDescription)
{
    NullGfxDevice device;
    GfxBlendStateDesc a = {};
    a.renderTargetWriteMask = 15;
    GfxBlendStateDesc b = a;
    b.dstBlend = 1;
    EXPECT_EQ(device.MakeBlendStateObject(a), device.MakeBlendStateObject(a));
    EXPECT_NE(device.MakeBlendStateObject(a), device.MakeBlendStateObject(b));
    // The object carries the description it was made from, so the setting can be read back through
    // sourceState.
    EXPECT_EQ(1, device.MakeBlendStateObject(b)->sourceState.dstBlend);
    GfxStencilStateDesc stencil = {};
    stencil.stencilEnable = 1;
    EXPECT_EQ(device.MakeStencilStateObject(stencil), device.MakeStencilStateObject(stencil));
    const GfxRasterStateDesc raster = {1, 2, 0.5f};
    EXPECT_EQ(0.5f, device.MakeRasterStateObject(raster)->sourceState.slopeScaledDepthBias);
}

TEST(GfxDevice_NullDevice, BuffersKeepTheirBytesAndCountUploads)
{
    NullGfxDevice device;
    VertexBuffer* vb = device.NewVertexBuffer();
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    device.FillBuffer(vb, 1, 3, sizeof(bytes), bytes, 0);
    EXPECT_EQ(8u, vb->GetSize());
    EXPECT_EQ(1, vb->GetUsage());
    EXPECT_EQ(3, vb->GetMode());
    EXPECT_EQ(0, std::memcmp(bytes, device.GetBufferData(vb), 8));
    // The counters of a new device start at zero, so this single fill gives exactly one upload of
    // 8 bytes.
    EXPECT_EQ(1u, device.GetStats().GetTargetCounters().vertexBufferUploads);
    EXPECT_EQ(8u, device.GetStats().GetTargetCounters().vertexBufferUploadBytes);

    // A write of size 0 runs from the offset to the end of the buffer.
    uint8_t* write = static_cast<uint8_t*>(device.BeginBufferWrite(vb, 6, 0));
    // From offset 6 of 8 bytes two remain, so write[0] and write[1] are the last bytes the caller
    // may touch.
    ASSERT_NE(nullptr, write);
    write[0] = 60;
    write[1] = 70;
    device.FinishBufferWrite(vb, 2);
    EXPECT_EQ(60, device.GetBufferData(vb)[6]);
    EXPECT_EQ(70, device.GetBufferData(vb)[7]);

    device.FillBuffer(vb, 0, 0, 4, nullptr, 0);  // storage only: no upload counted
    // Still 1, so the BeginBufferWrite and FinishBufferWrite pair above was not counted as an
    // upload either.
    EXPECT_EQ(1u, device.GetStats().GetTargetCounters().vertexBufferUploads);
    // Filling an existing buffer again replaces its size, here 8 by 4, even when no data is given.
    EXPECT_EQ(4u, vb->GetSize());
    device.FreeBuffer(vb);
}

TEST(GfxDevice_NullDevice, ViewportScissorAndRenderStateAreRemembered)
{
    NullGfxDevice device;
    device.SetViewportRect(1, 2, 30, 40);
    EXPECT_EQ(RectInt(1, 2, 30, 40), device.GetViewportRect());
    EXPECT_FALSE(device.IsScissorOn());
    // Setting a box also turns the scissor on; there is no separate call to enable it.
    device.SetScissorBox(RectInt(3, 4, 5, 6));
    EXPECT_TRUE(device.IsScissorOn());
    EXPECT_EQ(RectInt(3, 4, 5, 6), device.GetScissorBox());
    device.TurnOffScissor();
    EXPECT_FALSE(device.IsScissorOn());
    device.SetFillWireframe(true);
    EXPECT_TRUE(device.GetFillWireframe());
    device.EnableSRGBOutput(true);
    EXPECT_TRUE(device.IsSRGBOutputEnabled());
    device.OverrideCullMode(1);
    EXPECT_EQ(1, device.GetForcedCullMode());
    device.ForgetCachedState();
    // Forgetting the cached state drops the forced cull mode of 1 and puts back -1.
    EXPECT_EQ(-1, device.GetForcedCullMode());
    EXPECT_FALSE(device.ReadPixelsToBuffer(nullptr, 0, 0, 1, 1, 0, 0)) << "no pixels to read";
    // Callers must be ready for null here, since this device has no dynamic VBO to offer.
    EXPECT_EQ(nullptr, device.GetOrCreateDynamicVBO());
}
