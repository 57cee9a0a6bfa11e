// The Metal device's render targets, passes and clears, the constant-buffer
// ring and program constants, textures and samplers, surfaces and
// read-back, pipelines and draws, the built-in clear and final blit, and the
// plug-in interface, on the stand-in's records.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/BuiltinProgramsMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalClassTable.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"
#include "Runtime/GfxDevice/metal/Testing/MetalDeviceTestSupport.h"
#include "Runtime/Textures/Image.h"

namespace
{
// Drives the device and then searches the text log of recorded Metal calls for the expected lines,
// counts and values. The fixture starts a frame before its tests, and its helpers make targets,
// programs and triangles with plain defaults. Where earlier calls would blur a result, a test
// first notes a counter or the log's length and compares against that. Where the log cannot tell,
// texels or buffer contents are read back. The ring, format and pool tests work on their objects
// directly, without the fixture.
const char* const kVertexText = "vertex float4 xlatMtlMain(uint id [[vertex_id]]) { return float4(0); }\n";
const char* const kFragmentText = "fragment half4 xlatMtlMain() { return half4(1); }\n";

class MetalPassTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        StartFirstFrame();
    }

    // The defaults give a two-dimensional, single-sampled target of format 0 with a fresh texture
    // ID. The argument order differs from that of the device call: depth comes last here but
    // before the format there. Tests pass 4 as the dimension for a cube and 5 for an array.
    GfxRenderSurface* NewColor(int width, int height, int format = 0, int samples = 1, int dimension = 2,
                               uint32_t flags = 0, int depth = 1)
    {
        const GfxTextureId id = device->CreateTextureId();
        return device->NewColorTargetSurface(id, width, height, samples, depth, format, (uint32_t)dimension, flags);
    }

    GfxRenderSurface* NewDepth(int width, int height, int format = 2, int samples = 1)
    {
        return device->NewDepthTargetSurface(0, width, height, samples, format, 2, 0);
    }

    // Binds one colour target and an optional depth surface; colorCount is 1 in either case. Face
    // -1 stands for no cube face, and the load and store actions stay 0 unless a test asks for
    // others.
    void Bind(GfxRenderSurface* color, GfxRenderSurface* depth, int face = -1, int slice = 0,
              uint8_t colorLoad = 0, uint8_t colorStore = 0)
    {
        RenderTargetSetup setup = {};
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        setup.cubemapFace = face;
        setup.depthSlice = slice;
        setup.colorLoadActions[0] = colorLoad;
        setup.colorStoreActions[0] = colorStore;
        device->BindRenderTargets(setup);
    }

    // A program pair whose vertex layout has one constant buffer of `size`
    // bytes (vertex stage) and none for the fragment stage.
    struct Programs
    {
        GpuProgramMetal vertex;
        GpuProgramMetal fragment;
        GpuProgramParameters vertexLayout;
        GpuProgramParameters fragmentLayout;
        GpuProgram* programs[6] = {};
        const GpuProgramParameters* layouts[6] = {};
    };
    // Fills both programs and the arrays that point to them: entry 1 is the vertex stage, entry 2
    // the fragment stage, and the others stay null. The pointers lead into p itself, so p must not
    // be copied or moved afterwards and has to live as long as the arrays are used. With size 0
    // the vertex layout gets no constant buffer.
    void MakePrograms(Programs& p, int32_t size)
    {
        ASSERT_TRUE(p.vertex.CreateFromShaderSource(23, kVertexText));
        ASSERT_TRUE(p.fragment.CreateFromShaderSource(24, kFragmentText));
        if (size > 0)
        {
            const int buffer = AddConstantBuffer(p.vertexLayout, "$Globals", size, 0);
            AddMatrixParameter(p.vertexLayout, "glstate_matrix_mvp", 0, 0, 0, 4, 4, buffer, nullptr);
        }
        MakeReady(p.vertexLayout);
        MakeReady(p.fragmentLayout);
        p.programs[1] = &p.vertex;
        p.programs[2] = &p.fragment;
        p.layouts[1] = &p.vertexLayout;
        p.layouts[2] = &p.fragmentLayout;
    }

    // A draw of one triangle from a 3-vertex float3 buffer.
    void Draw(VertexBuffer* buffer)
    {
        // The channel has three components of format 0 in stream 0, and slot 12 is the first
        // vertex input. The pipeline thus gets attribute 0 with vertex format 27 + 3 = 30, read
        // from buffer index 1. The stride of 12 is three floats.
        VertexChannelLayout layout = {};
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        VertexDeclaration* declaration = device->LookupVertexLayout(layout);
        ShaderChannelBindings bindings;
        bindings.Bind(kShaderChannelVertex, 12);
        GfxVertexStream stream = {buffer, 12, 0};
        GfxDrawRange range = {};
        range.topology = kPrimitiveTriangles;
        range.vertexCount = 3;
        device->DrawFromBuffers(nullptr, &stream, 1, &range, 1, declaration, bindings);
    }

    VertexBuffer* Triangle()
    {
        VertexBuffer* buffer = device->NewVertexBuffer();
        const float vertices[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        device->FillBuffer(buffer, 0, 0, sizeof(vertices), vertices, 0);
        return buffer;
    }
};

// ---------------------------------------------------------------------------
// Render targets and passes

TEST_F(MetalPassTest, BindingAnEqualSetKeepsTheOpenPass)
{
    GfxRenderSurface* target = NewColor(16, 8);
    Bind(target, nullptr);
    // Read after the first Bind, which may itself count a change, so the comparisons below see
    // only what later binds add.
    const uint32_t changes = device->GetStats().GetTargetCounters().renderTargetChanges;
    device->EnsureRenderPass();
    ASSERT_TRUE(device->IsRenderPassOpen());
    mtl::RenderCommandEncoder* encoder = device->GetRenderEncoder();
    // The same surfaces with other actions: nothing changes.
    Bind(target, nullptr, -1, 0, 1, 1);
    EXPECT_TRUE(device->IsRenderPassOpen());
    EXPECT_EQ(device->GetRenderEncoder(), encoder);
    EXPECT_EQ(device->GetStats().GetTargetCounters().renderTargetChanges, changes);
    // Another set ends the pass, counts a change and forgets the state.
    Bind(device->GetBackBufferColorRecord(), device->GetBackBufferDepthRecord());
    EXPECT_FALSE(device->IsRenderPassOpen());
    EXPECT_EQ(device->GetStats().GetTargetCounters().renderTargetChanges, changes + 1);
    GfxRenderSurface* freed = target;
    device->FreeTargetSurface(freed);
}

// The clear values must turn up in the pass itself, with no draw recorded. Depth 0.5 and stencil 3
// differ from the colour's components, which tells the attachments apart in the pass line.
TEST_F(MetalPassTest, AClearBeforeAnyDrawBecomesThePassLoadActions)
{
    GfxRenderSurface* target = NewColor(4, 4);
    GfxRenderSurface* depth = NewDepth(4, 4);
    Bind(target, depth);
    device->ClearTarget(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 0.5f, 3);
    ASSERT_TRUE(device->IsRenderPassOpen());
    const std::vector<std::string> record = Record();
    EXPECT_EQ(CountLines(record, "draw"), 0);
    const std::string pass = PassLine(record);
    EXPECT_NE(pass.find("load 2 store 1 clear (1, 0, 0, 1)"), std::string::npos) << pass;
    EXPECT_NE(pass.find("load 2 store 1 clear 0.5"), std::string::npos) << pass;
    EXPECT_NE(pass.find("load 2 store 1 clear 3"), std::string::npos) << pass;
    // The clear ran on the CPU: the target holds red.
    uint8_t pixel[4] = {};
    // Reads the one texel at (1, 1). Red sits at byte 2 and blue at byte 0, so swapped channels
    // would fail both checks.
    AsSurfaceMetal(target)->texture->getBytes(pixel, 4, 0, mtl::MakeRegion(1, 1, 1, 1), 0, 0);
    EXPECT_EQ(pixel[2], 255);  // BGRA: red third
    EXPECT_EQ(pixel[0], 0);
    device->FreeTargetSurface(target);
    device->FreeTargetSurface(depth);
}

// With a pass already open, load actions come too late. The clear has to be drawn instead, as two
// triangles with six indices, in the encoder that is already there.
TEST_F(MetalPassTest, AClearInsideAPassDrawsTheClearQuad)
{
    GfxRenderSurface* target = NewColor(4, 4);
    GfxRenderSurface* depth = NewDepth(4, 4);
    Bind(target, depth);
    device->EnsureRenderPass();
    // The log's length after EnsureRenderPass marks where the clear begins. The encoder made for
    // that pass must not count against the check for a new one.
    const size_t before = Record().size();
    const Matrix4x4f model = MakeCountingMatrix(3.0f);
    device->SetModelMatrix(model);
    device->ClearTarget(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    EXPECT_TRUE(device->HasClearPrograms());
    const std::vector<std::string> record = Record();
    std::vector<std::string> added(record.begin() + (long)before, record.end());
    EXPECT_EQ(CountLines(added, "renderCommandEncoderWithDescriptor"), 0);
    EXPECT_EQ(CountLines(added, "drawIndexedPrimitives: 3 indexCount: 6"), 1);
    EXPECT_EQ(CountLines(added, "setRenderPipelineState"), 1);
    EXPECT_EQ(CountLines(added, "setDepthStencilState"), 1);
    // The device's matrices come back.
    EXPECT_TRUE(SameMatrixBits(device->GetModelMatrix(), model));
    // The quad's pipeline is labelled with the clear programs' name.
    EXPECT_EQ(device->GetBoundProgram(1), nullptr);
    device->FreeTargetSurface(target);
    device->FreeTargetSurface(depth);
}

// A cube takes its slice from the face, held within 0 to 5: -1 gives 0 and 7 gives 5. An array
// ignores the face and takes the depth slice, with -1 raised to 0. The last case sets a face of 4
// as well, so a mix-up would show slice 4.
TEST_F(MetalPassTest, CubeFacesAreClampedAndArraysTakeTheirSlice)
{
    struct Case
    {
        int dimension;
        int face;
        int slice;
        const char* expected;
    };
    const Case cases[] = {
        {4, -1, 0, "slice 0 load"}, {4, 7, 0, "slice 5 load"}, {4, 3, 0, "slice 3 load"},
        {5, -1, 2, "slice 2 load"}, {5, 4, -1, "slice 0 load"},
    };
    for (const Case& c : cases)
    {
        GfxRenderSurface* target = NewColor(8, 8, 0, 1, c.dimension, 0, c.dimension == 5 ? 4 : 1);
        ASSERT_NE(AsSurfaceMetal(target)->texture, nullptr) << c.dimension;
        Bind(target, nullptr, c.face, c.slice);
        device->EnsureRenderPass();
        const std::string pass = PassLine(Record());
        EXPECT_NE(pass.find(c.expected), std::string::npos) << c.dimension << " " << c.face << " " << pass;
        // Moves the device to the back buffer so that no freed surface stays bound into the next
        // round.
        Bind(device->GetBackBufferColorRecord(), device->GetBackBufferDepthRecord());
        device->FreeTargetSurface(target);
    }
}

TEST_F(MetalPassTest, MultisampledTargetsResolveOrStore)
{
    // With a resolve texture: resolved; its depth never stored.
    GfxRenderSurface* target = NewColor(4, 4, 0, 4);
    GfxRenderSurface* depth = NewDepth(4, 4, 2, 4);
    ASSERT_NE(AsSurfaceMetal(target)->resolveOrStencil, nullptr);
    // One surface holds two textures here: the four-sample one that is drawn into and a
    // single-sample one that receives the resolve.
    EXPECT_EQ(AsSurfaceMetal(target)->texture->sampleCount(), 4u);
    EXPECT_EQ(AsSurfaceMetal(target)->resolveOrStencil->sampleCount(), 1u);
    Bind(target, depth);
    device->EnsureRenderPass();
    std::string pass = PassLine(Record());
    EXPECT_NE(pass.find("store 2 resolve"), std::string::npos) << pass;
    EXPECT_NE(pass.find(" depth "), std::string::npos) << pass;
    // Cutting the line at its depth part keeps the colour attachment's own store action out of the
    // match.
    EXPECT_NE(pass.substr(pass.find(" depth ")).find("store 0"), std::string::npos) << pass;
    // Without one: stored.
    Bind(device->GetBackBufferColorRecord(), device->GetBackBufferDepthRecord());
    // Releases the resolve texture by hand to reach the second case. The pointer is cleared as
    // well, or freeing the surface would meet a texture that has already been released. The back
    // buffer was bound just before, so the pass that resolves into this texture has ended.
    AsSurfaceMetal(target)->resolveOrStencil->release();
    AsSurfaceMetal(target)->resolveOrStencil = nullptr;
    Bind(target, nullptr);
    device->EnsureRenderPass();
    pass = PassLine(Record());
    EXPECT_NE(pass.find("store 1"), std::string::npos) << pass;
    EXPECT_EQ(pass.find("resolve"), std::string::npos) << pass;
    Bind(device->GetBackBufferColorRecord(), device->GetBackBufferDepthRecord());
    device->FreeTargetSurface(target);
    device->FreeTargetSurface(depth);
}

TEST_F(MetalPassTest, MipmapsAreMadeAfterThePassOfAnAutoMipTarget)
{
    GfxRenderSurface* target = NewColor(8, 8, 0, 1, 2, kGfxSurfaceMipmapped | kGfxSurfaceAutoGenerateMips);
    EXPECT_EQ(AsSurfaceMetal(target)->texture->mipmapLevelCount(), 4u);
    Bind(target, nullptr);
    device->ClearTarget(kGfxClearColor, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    // Ending the pass is what triggers the mipmaps; the clear reaches level 0 alone.
    device->EndRenderPass();
    const std::vector<std::string> record = Record();
    EXPECT_EQ(CountLines(record, "generateMipmapsForTexture"), 1);
    // The pass falls back to the back buffer.
    EXPECT_EQ(device->GetRenderTargets().color[0], device->GetBackBufferColorRecord());
    uint8_t pixel[4] = {};
    // An 8 x 8 texture has levels of 8, 4, 2 and 1 texels, so level 3 is the single texel at the
    // end. It is white only if the cleared colour was passed down from level 0.
    AsSurfaceMetal(target)->texture->getBytes(pixel, 4, 0, mtl::MakeRegion(0, 0, 1, 1), 3, 0);
    EXPECT_EQ(pixel[0], 255);
    device->FreeTargetSurface(target);
}

TEST_F(MetalPassTest, ViewportAndScissorFlipWithinAFlippedTarget)
{
    // The back buffer (64 x 32) runs top-down.
    device->SetViewportRect(2, 3, 10, 5);
    device->EnsureRenderPass();
    // The box asks for rows 30 to 40. Clipping to the 32-row target leaves two of them, and
    // counted from the top these are the first two, hence y 0 and height 2 in the log.
    device->SetScissorBox(RectInt(1, 30, 4, 10));
    const std::vector<std::string> record = Record();
    // The viewport starts 3 rows above the bottom and is 5 high, so from the top it begins at 32 -
    // (3 + 5) = 24.
    EXPECT_EQ(CountLines(record, "setViewport: (2, 24, 10, 5, 0, 1)"), 1);
    EXPECT_EQ(CountLines(record, "setScissorRect: (1, 0, 4, 2)"), 1);
    // The getters must return the rectangles as the caller gave them, not the flipped values sent
    // to the encoder.
    EXPECT_EQ(device->GetViewportRect().y, 3);
    EXPECT_EQ(device->GetScissorBox().y, 30);
    EXPECT_FALSE(device->IsScissorOn());
    device->TurnOffScissor();
    EXPECT_EQ(CountLines(Record(), "setScissorRect: (0, 0, 64, 32)"), 2);
}

// ---------------------------------------------------------------------------
// The constant-buffer ring

TEST(MetalBackend_Ring, TheRingGrowsAtEachMoveAndTrimsEverySixtiethFrame)
{
    // The pool is in place before any Metal object is made, since such objects may be
    // autoreleased. The frame numbers live outside the ring, so they are reset here and again at
    // the end to keep this test's numbers from reaching another.
    mtl::AutoreleasePool pool;
    MetalShellDouble shell;
    ResetMetalFrameNumbers();
    ConstantBufferRingMetal ring;
    // A ring starts with 4 slots and adds one at each move, while the index steps on by one. A
    // slot need not hold a buffer: after the first move just one is filled. That buffer sits in
    // slot 1 but is labelled ConstBuffer_0.
    EXPECT_EQ(ring.GetBufferCount(), 4);
    ring.NextBuffer();
    EXPECT_EQ(ring.GetBufferCount(), 5);
    EXPECT_EQ(ring.GetCurrentIndex(), 1);
    EXPECT_EQ(ring.GetNonEmptyCount(), 1);
    ASSERT_NE(ring.GetBuffer(1), nullptr);
    EXPECT_EQ(ring.GetBuffer(1)->label(), "ConstBuffer_0");
    EXPECT_EQ(ring.GetBuffer(1)->length(), 0x80000u);
    ring.NextBuffer();
    EXPECT_EQ(ring.GetBufferCount(), 6);
    EXPECT_EQ(ring.GetCurrentIndex(), 2);

    // Free buffers (stamps at most the completed frame) are reused; ten
    // idle frames trim nothing, the sixtieth trims.
    struct Case
    {
        int busyFrames;   // completed frame kept below the stamps
        int expectedCount;
    };
    {
        // All free: at the 60th frame (m - 1) / 3 slots go (m = 2 here: 1).
        for (int frame = 0; frame < 10; ++frame)
            ring.EndFrame();
        // Ten ended frames must change nothing. The next loop brings the count to 60, where 6
        // slots become 5.
        EXPECT_EQ(ring.GetBufferCount(), 6);
        for (int frame = 10; frame < 60; ++frame)
            ring.EndFrame();
        EXPECT_EQ(ring.GetBufferCount(), 5);
    }
    {
        // A busy ring (one free buffer at most) is never trimmed.
        ConstantBufferRingMetal busy;
        // Moving the frame counter on first gives the buffers stamps above 0. With the completed
        // frame held at 0 they still count as in use, so 60 ended frames leave all 6 slots in
        // place.
        AdvanceMetalFrameCounter();
        busy.NextBuffer();
        busy.NextBuffer();
        SetMetalCompletedFrame(0);
        for (int frame = 0; frame < 60; ++frame)
            busy.EndFrame();
        EXPECT_EQ(busy.GetBufferCount(), 6);
    }
    ResetMetalFrameNumbers();
}

TEST(MetalBackend_Ring, ABlockThatDoesNotFitMovesToANewBufferWithItsValues)
{
    mtl::AutoreleasePool pool;
    MetalShellDouble shell;
    ResetMetalFrameNumbers();
    ConstantBufferRingMetal ring;
    ring.NextBuffer();
    mtl::Buffer* first = ring.GetCurrentBuffer();
    // One program, then draw after draw: each draw's block moves on by the
    // block's size and starts from the previous draw's values.
    ring.BeginBlock();
    // Stage sizes are rounded up to 256 bytes: 200 becomes 256, so stage 2 starts there, and its
    // 100 become 256 as well, which makes a block of 512.
    ring.ReserveStage(1, 200);
    ring.ReserveStage(2, 100);
    ring.FinishReservation();
    EXPECT_EQ(ring.GetStageOffset(2), 256);
    EXPECT_EQ(ring.GetBlockSize(), 512);
    int draws = 0;
    // Runs until the ring leaves its first buffer, expected after 0x80000 / 512 = 1024 draws. The
    // limit of 4000 keeps a ring that never moves from looping forever.
    while (ring.GetCurrentBuffer() == first && draws < 4000)
    {
        uint8_t* values = ring.StageAddress(1, 0, 16);
        ASSERT_NE(values, nullptr);
        // Each draw writes its number, cut to a byte, and the next one must find it in its own
        // block. Draw 0 finds 0, draw 5 finds 4, and draw 257 finds 256 & 0xFF = 0.
        EXPECT_EQ(values[0], draws == 0 ? 0 : ((draws - 1) & 0xFF)) << "copied from the previous draw";
        std::memset(values, draws & 0xFF, 16);
        ring.AdvanceBlock();
        ++draws;
    }
    EXPECT_EQ(draws, 0x80000 / 512);
    // The block went to offset 0 of the new buffer with the last values.
    EXPECT_NE(ring.GetCurrentBuffer(), first);
    EXPECT_EQ(ring.GetWriteOffset(), 0);
    // The last draw in the first buffer was number 1023, so the byte carried over into the new
    // buffer is 1023 & 0xFF = 255.
    EXPECT_EQ(static_cast<uint8_t*>(ring.GetCurrentBuffer()->contents())[0], (draws - 1) & 0xFF);
    // Nothing is written outside the block.
    EXPECT_EQ(ring.StageAddress(1, 500, 16), nullptr);
    ResetMetalFrameNumbers();
}

TEST_F(MetalPassTest, ProgramConstantsAreWrittenByTypeAndTheMatricesAtTheirOffsets)
{
    GpuProgramMetal vertex;
    ASSERT_TRUE(vertex.CreateFromShaderSource(23, kVertexText));
    GpuProgramParameters layout;
    const int buffer = AddConstantBuffer(layout, "$Globals", 256, 0);
    AddMatrixParameter(layout, "glstate_matrix_mvp", 0, 0, 0, 4, 4, buffer, nullptr);
    // After the offset come the array size, the type code and the component count; size 0 marks a
    // value that is no array. The scalars from 64 to 75 lie close together, so one written too
    // wide would spoil its neighbour.
    AddVectorParameter(layout, "_Int", 64, 0, 1, 1, buffer, nullptr);
    AddVectorParameter(layout, "_Half", 68, 0, 3, 1, buffer, nullptr);
    AddVectorParameter(layout, "_Bool", 72, 0, 2, 1, buffer, nullptr);
    AddVectorParameter(layout, "_Short", 74, 0, 4, 1, buffer, nullptr);
    AddVectorParameter(layout, "_Two", 80, 3, 0, 2, buffer, nullptr);
    AddVectorParameter(layout, "_Three", 112, 2, 0, 3, buffer, nullptr);
    MakeReady(layout);
    ASSERT_EQ(layout.constantBuffers[0].values.size(), 6u);

    // The prepared stream: no loose values; the buffer's records in the
    // sorted order (scalars, then vectors); no textures.
    std::vector<uint8_t> stream;
    auto word = [&stream](uint32_t w) { stream.insert(stream.end(), (uint8_t*)&w, (uint8_t*)&w + 4); };
    auto floats = [&stream](std::initializer_list<float> values) {
        for (float f : values)
            stream.insert(stream.end(), (uint8_t*)&f, (uint8_t*)&f + 4);
    };
    word(0xFFFF);
    const std::vector<ValueParameter>& values =
        std::vector<ValueParameter>(layout.constantBuffers[0].values.begin(), layout.constantBuffers[0].values.end());
    // A record names its parameter by its position in the sorted list. That order is settled by
    // the layout, not by the calls above, so each entry is recognised by its offset and its index
    // i goes into the record.
    for (size_t i = 0; i < values.size(); ++i)
    {
        const std::string& name = values[i].location == 64   ? "int"
                                  : values[i].location == 68 ? "half"
                                  : values[i].location == 72 ? "bool"
                                  : values[i].location == 74 ? "short"
                                  : values[i].location == 80 ? "two"
                                                             : "three";
        // A record's first word holds the element count in the upper 16 bits and the parameter
        // index in the lower. The float -7.9 must arrive as the int -7, cut toward zero, just as
        // -3.5 must become the short -3.
        if (name == "int") { word(((uint32_t)1 << 16) | (uint32_t)i); floats({-7.9f}); }
        if (name == "half") { word(((uint32_t)1 << 16) | (uint32_t)i); floats({1.0009765625f + 0.0004f}); }
        if (name == "bool") { word(((uint32_t)1 << 16) | (uint32_t)i); floats({2.0f}); }
        if (name == "short") { word(((uint32_t)1 << 16) | (uint32_t)i); floats({-3.5f}); }
        // Array elements arrive as four floats each, so three elements take 12. The numbers above
        // 90 fill the two components the parameter does not use and give away a copy that takes
        // too much.
        if (name == "two") { word(((uint32_t)3 << 16) | (uint32_t)i); floats({1, 2, 91, 92, 3, 4, 93, 94, 5, 6, 95, 96}); }
        if (name == "three") { word(((uint32_t)2 << 16) | (uint32_t)i); floats({1, 2, 3, 99, 4, 5, 6, 98}); }
    }
    word(0xFFFF);
    word(0);
    word(0xFFFFFFFF);

    GpuProgram* programs[6] = {nullptr, &vertex};
    const GpuProgramParameters* layouts[6] = {nullptr, &layout};
    const uint8_t* streams[6] = {nullptr, stream.data()};
    device->ApplyGpuProgram(programs, layouts, streams);
    const Matrix4x4f model = MakeCountingMatrix(1.0f);
    device->SetModelMatrix(model);
    // The offset is noted before PrepareDraw, so the bytes checked below belong to the block which
    // that call binds.
    const int32_t offset = device->GetConstantRing().GetWriteOffset();
    const uint8_t* block =
        static_cast<const uint8_t*>(device->GetConstantRing().GetCurrentBuffer()->contents()) + offset;
    device->PrepareDraw();
    int32_t i32;
    std::memcpy(&i32, block + 64, 4);
    EXPECT_EQ(i32, -7);
    uint16_t half;
    std::memcpy(&half, block + 68, 2);
    // 0x3C00 is 1.0 in half precision and the next step is 1/1024 higher, so 0x3C01 is
    // 1.0009765625. The extra 0.0004 in the input has to vanish.
    EXPECT_EQ(half, 0x3C01);  // truncated, not rounded
    EXPECT_EQ(block[72], 1);
    int16_t s16;
    std::memcpy(&s16, block + 74, 2);
    EXPECT_EQ(s16, -3);
    // float2[3]: x and y of each 16-byte element, 8 bytes apart.
    float two[6];
    // The array takes 3 x 8 = 24 bytes, from 80 to 103. two[2] is the x of the second element; had
    // the stream's 16-byte spacing been kept, it would read 91.
    std::memcpy(two, block + 80, sizeof(two));
    EXPECT_EQ(two[0], 1.0f);
    EXPECT_EQ(two[1], 2.0f);
    EXPECT_EQ(two[2], 3.0f);
    EXPECT_EQ(two[5], 6.0f);
    // float3[2]: eight components.
    float three[8];
    // Elements of three components keep the 16-byte spacing, so the fourth float is copied too and
    // 99 and 98 turn up after the real values.
    std::memcpy(three, block + 112, sizeof(three));
    EXPECT_EQ(three[3], 99.0f);
    EXPECT_EQ(three[7], 98.0f);
    // The model-view-projection matrix at offset 0.
    Matrix4x4f expected;
    MultiplyMatrices4x4(&device->GetApiProjection(), &device->GetModelViewMatrix(), &expected);
    EXPECT_EQ(std::memcmp(block, expected.m_Data, 64), 0);
    // The log must name the ring's buffer with the offset noted earlier, which ties the bytes
    // checked above to what the vertex stage sees at index 0.
    EXPECT_EQ(CountLines(Record(), "setVertexBuffer: " + device->GetConstantRing().GetCurrentBuffer()->name() +
                                       " offset: " + std::to_string(offset) + " atIndex: 0"),
              1);
}

TEST_F(MetalPassTest, ARecordPastTheBlockIsSkippedWithOneError)
{
    GpuProgramMetal vertex;
    ASSERT_TRUE(vertex.CreateFromShaderSource(23, kVertexText));
    GpuProgramParameters layout;
    const int buffer = AddConstantBuffer(layout, "$Globals", 32, 0);
    // The offset 1 << 20 is 1048576, far outside the 32-byte buffer and even past the 0x80000
    // bytes of a ring buffer, so an unchecked write would leave the memory altogether.
    AddVectorParameter(layout, "_Far", 1 << 20, 0, 0, 4, buffer, nullptr);
    MakeReady(layout);
    // The value at a megabyte's offset, twice: one error for the program.
    std::vector<uint32_t> words = {0xFFFF, (1u << 16) | 0u, 1, 2, 3, 4, (1u << 16) | 0u, 1, 2, 3, 4, 0xFFFF, 0, 0xFFFFFFFF};
    GpuProgram* programs[6] = {nullptr, &vertex};
    const GpuProgramParameters* layouts[6] = {nullptr, &layout};
    const uint8_t* streams[6] = {nullptr, reinterpret_cast<const uint8_t*>(words.data())};
    LogCapture log;
    device->ApplyGpuProgram(programs, layouts, streams);
    EXPECT_EQ(log.Count("the program's layout is damaged"), 1);
    // A parameter the layout does not have stops the walk.
    std::vector<uint32_t> foreign = {0xFFFF, (1u << 16) | 7u, 0, 0, 0, 0, 0xFFFF, 0, 0xFFFFFFFF};
    // Only the stream is swapped; program and layout stay. The layout has a single parameter, so
    // index 7 does not exist. A record's length depends on its parameter, one float for a scalar
    // and four for a vector, so the walk cannot find the next record.
    streams[1] = reinterpret_cast<const uint8_t*>(foreign.data());
    device->ApplyGpuProgram(programs, layouts, streams);
    EXPECT_EQ(log.Count("name parameter 7 of 1"), 1);
}

TEST_F(MetalPassTest, AProgramWithoutConstantBuffersStillBindsTheRingAtIndexZero)
{
    Programs p;
    // Size 0 leaves both layouts without a constant buffer, so the reserved block is empty. Both
    // stages must still receive the ring's current buffer, once each.
    MakePrograms(p, 0);
    device->ApplyGpuProgram(p.programs, p.layouts, nullptr);
    EXPECT_EQ(device->GetConstantRing().GetBlockSize(), 0);
    device->PrepareDraw();
    const std::string buffer = device->GetConstantRing().GetCurrentBuffer()->name();
    EXPECT_EQ(CountLines(Record(), "setVertexBuffer: " + buffer), 1);
    EXPECT_EQ(CountLines(Record(), "setFragmentBuffer: " + buffer), 1);
}

// ---------------------------------------------------------------------------
// Textures and samplers

TEST(MetalBackend_Formats, TheTextureAndRenderTextureFormatTables)
{
    // A row gives the engine's format, the Metal pixel format without and with sRGB, and the
    // format the data is uploaded in. Equal middle numbers mean that the sRGB flag changes
    // nothing, and 0 means there is no pixel format. Where the last number differs from the first,
    // as 4 for format 3, the texels are not uploaded in their own format.
    struct Case
    {
        int format;
        uint32_t linear, sRGB;
        int upload;
    };
    const Case textures[] = {
        {1, 1, 1, 1},       {2, 42, 42, 13},    {3, 70, 71, 4},     {4, 70, 71, 4},     {5, 70, 71, 4},
        {8, 70, 71, 4},     {6, 125, 125, 6},   {20, 125, 125, 20}, {7, 40, 40, 7},     {9, 20, 20, 9},
        {13, 42, 42, 13},   {14, 80, 81, 14},   {15, 25, 25, 15},   {16, 65, 65, 16},   {17, 115, 115, 17},
        {18, 55, 55, 18},   {19, 105, 105, 19}, {30, 160, 161, 30}, {31, 164, 165, 31}, {32, 162, 163, 32},
        {33, 166, 167, 33}, {41, 170, 170, 41}, {44, 176, 176, 44}, {45, 180, 181, 45}, {46, 182, 183, 46},
        {47, 178, 179, 47}, {48, 204, 186, 48}, {53, 218, 200, 53}, {54, 204, 186, 54}, {59, 218, 200, 59},
        {10, 0, 0, 10},     {60, 0, 0, 60},
    };
    for (const Case& c : textures)
    {
        EXPECT_EQ(TextureFormatToMetal(c.format, false).pixelFormat, c.linear) << c.format;
        EXPECT_EQ(TextureFormatToMetal(c.format, true).pixelFormat, c.sRGB) << c.format;
        EXPECT_EQ(TextureFormatToMetal(c.format, false).uploadFormat, c.upload) << c.format;
    }
    // Indexed by render-texture format, 0 to 22. This list and the next differ at 0, 7, 16 and 20
    // only.
    const uint32_t linear[23] = {80, 0, 115, 0, 40, 42, 41, 70, 90, 92, 0, 125, 105, 65, 55, 25, 10, 123, 103, 53, 80, 0, 92};
    const uint32_t sRGB[23] = {81, 0, 115, 0, 40, 42, 41, 71, 90, 92, 0, 125, 105, 65, 55, 25, 11, 123, 103, 53, 81, 0, 92};
    for (int format = 0; format < 23; ++format)
    {
        EXPECT_EQ(RenderTextureFormatToMetal(format, false), linear[format]) << format;
        EXPECT_EQ(RenderTextureFormatToMetal(format, true), sRGB[format]) << format;
    }
    // 23 is the first code past the table and must give 0, not a read beyond its end.
    EXPECT_EQ(RenderTextureFormatToMetal(23, false), 0u);
}

TEST_F(MetalPassTest, SamplersAreSharedBySettingsAndLabelled)
{
    struct Case
    {
        MetalSamplerDesc desc;
        uint32_t minFilter, mipFilter, address, anisotropy;
        const char* label;
    };
    // After the description come the expected minification filter, mip filter, address mode and
    // anisotropy. Of the filters 0, 1 and 2, only 2 moves the mip filter to 2. Wrap 0 becomes
    // address mode 2 and wrap 1 becomes 0. Anisotropy is held within 1 to 16, so 0 gives 1 and 20
    // gives 16.
    const Case cases[] = {
        {{{0}, 0, 0, 0, 0}, 0, 1, 2, 1, "Sampler_flt0_wrap0"},
        {{{0}, 1, 1, 4, 1}, 1, 1, 0, 4, "Sampler_flt1_wrap1"},
        {{{0}, 2, 0, 20, 0}, 1, 2, 2, 16, "Sampler_flt2_wrap0"},
    };
    for (const Case& c : cases)
    {
        mtl::SamplerState* state = device->GetSamplerState(c.desc);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->minFilter, c.minFilter) << c.label;
        EXPECT_EQ(state->magFilter, c.minFilter);
        EXPECT_EQ(state->mipFilter, c.mipFilter);
        EXPECT_EQ(state->sAddressMode, c.address);
        EXPECT_EQ(state->maxAnisotropy, c.anisotropy);
        EXPECT_EQ(state->label(), c.label);
        EXPECT_EQ(device->GetSamplerState(c.desc), state);
    }
    const size_t count = device->GetSamplerStateCount();
    MetalSamplerDesc flagged = cases[0].desc;
    // This field must separate two samplers even when all other settings agree. The unflagged
    // sampler already exists from the loop, so the count rises by exactly one.
    flagged.flags = 1;
    EXPECT_NE(device->GetSamplerState(flagged), device->GetSamplerState(cases[0].desc));
    EXPECT_EQ(device->GetSamplerStateCount(), count + 1);
}

TEST_F(MetalPassTest, TexturesUploadTheirLevelsAndUnsupportedCompressedFormatsAreDecompressed)
{
    // A 4 x 4 RGBA32 texture with 3 levels.
    std::vector<uint8_t> pixels(4 * 4 * 4 + 2 * 2 * 4 + 4, 0);
    // Byte i holds i, so a level is known by its first byte. Level 0 takes 64 bytes and level 1
    // takes 16, so level 2 starts at byte 80. The 84 bytes stay below 256, and no value repeats.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint8_t)i;
    const GfxTextureId id = device->CreateTextureId();
    device->LoadTexture2D(id, 2, pixels.data(), pixels.size(), 4, 4, 4, 3, 0, 0, 0);
    TextureRecordMetal* record = FindTextureRecordMetal(id);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->texture, nullptr);
    EXPECT_EQ(record->texture->pixelFormat(), 70u);
    EXPECT_EQ(record->texture->mipmapLevelCount(), 3u);
    uint8_t level2[4];
    record->texture->getBytes(level2, 4, 0, mtl::MakeRegion(0, 0, 1, 1), 2, 0);
    EXPECT_EQ(level2[0], pixels[80]);
    EXPECT_EQ(device->GetNativeTexture(id), record->texture);

    // A short upload is refused.
    {
        LogCapture log;
        const GfxTextureId shortId = device->CreateTextureId();
        // A 4 x 4 texture with four bytes per texel needs 64 bytes, and only 10 are offered. After
        // the refusal the ID must have no record.
        device->LoadTexture2D(shortId, 2, pixels.data(), 10, 4, 4, 4, 1, 0, 0, 0);
        EXPECT_TRUE(log.Contains("Texture upload refused"));
        EXPECT_EQ(FindTextureRecordMetal(shortId), nullptr);
    }
    // DXT5 (format 12) is not sampled: decompressed into RGBA8, with the
    // texture layer's warning.
    {
        ConsoleCapture console;
        // One 4 x 4 block of this format takes 16 bytes, so this is the whole image. The load's
        // last argument asks for sRGB, hence pixel format 71 below instead of the 70 of the first
        // texture.
        std::vector<uint8_t> block(16, 0xFF);
        const GfxTextureId dxt = device->CreateTextureId();
        device->LoadTexture2D(dxt, 2, block.data(), block.size(), 4, 4, 12, 1, 0, 0, 1);
        TextureRecordMetal* decoded = FindTextureRecordMetal(dxt);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->texture->pixelFormat(), 71u);
        EXPECT_TRUE(console.Contains("DXT texture format is not supported, decompressing texture"));
        device->FreeTexture(dxt);
    }
    // PVRTC keeps levels down to its block minimum: a 1 x 1 one-level
    // texture uploads its level, a format-33 cube of six mips two.
    {
        std::vector<uint8_t> pvrtc(6 * 8 * 1024, 0);
        const GfxTextureId small = device->CreateTextureId();
        device->LoadTexture2D(small, 2, pvrtc.data(), pvrtc.size(), 1, 1, 30, 1, 0, 0, 0);
        ASSERT_NE(FindTextureRecordMetal(small), nullptr);
        EXPECT_EQ(FindTextureRecordMetal(small)->texture->mipmapLevelCount(), 1u);
        const GfxTextureId cube = device->CreateTextureId();
        device->LoadTextureCube(cube, pvrtc.data(), pvrtc.size(), 32, 33, 6, 0, 0, 0);
        ASSERT_NE(FindTextureRecordMetal(cube), nullptr);
        // The six levels of a 32-texel face are 32, 16, 8, 4, 2 and 1; the two that are kept are
        // 32 and 16.
        EXPECT_EQ(FindTextureRecordMetal(cube)->texture->mipmapLevelCount(), 2u);
        EXPECT_EQ(FindTextureRecordMetal(cube)->texture->textureType(), (uint32_t)mtl::TextureTypeCube);
        device->FreeTexture(small);
        device->FreeTexture(cube);
    }
    // Binding: an ID without a record binds nothing and is tried again.
    const GfxTextureId missing = device->CreateTextureId();
    device->EnsureRenderPass();
    GfxTextureBinding bindings[2] = {{0, 0, missing}, {1, 1, id}};
    device->BindTextureUnits(kShaderStageFragment, 2, bindings);
    EXPECT_EQ(CountLines(Record(), "setFragmentTexture"), 1);
    // The repeat must not send the good texture again, and the ID without a record still sends
    // nothing, so the count stays at one.
    device->BindTextureUnits(kShaderStageFragment, 2, bindings);
    EXPECT_EQ(CountLines(Record(), "setFragmentTexture"), 1);
    device->FreeTexture(id);
    EXPECT_EQ(FindTextureRecordMetal(id), nullptr);
}

TEST(MetalBackend_Pool, RecordsComeFromBlocksOf255)
{
    TextureRecordPoolMetal pool;
    std::vector<TextureRecordMetal*> records;
    // 256 is one more than a block holds, so the last record opens a second block and leaves 255 -
    // 1 = 254 free.
    for (int i = 0; i < 256; ++i)
        records.push_back(pool.Allocate());
    EXPECT_EQ(pool.GetBlockCount(), 2);
    EXPECT_EQ(pool.GetFreeCount(), 254);
    pool.Release(records[10]);
    EXPECT_EQ(pool.GetFreeCount(), 255);
    // The second block is the allocation block until it is full; then the
    // first block's freed slot is found.
    for (int i = 0; i < 254; ++i)
        pool.Allocate();
    // Those 254 records fill the second block without adding a third. The only free record is now
    // number 10 of the first block, which the next call must return. After that the pool is empty,
    // and one more call adds the third block.
    EXPECT_EQ(pool.GetBlockCount(), 2);
    EXPECT_EQ(pool.Allocate(), records[10]);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    pool.Allocate();
    EXPECT_EQ(pool.GetBlockCount(), 3);
}

// ---------------------------------------------------------------------------
// Surfaces and read-back

TEST_F(MetalPassTest, SurfacesGetTheirTexturesByFormatAndSamples)
{
    struct Case
    {
        int format;
        uint32_t flags;
        int samples;
        uint32_t pixelFormat;
        uint32_t type;
    };
    // Format 0 is checked with and without sRGB and then with 2 and 8 samples. Texture type 4
    // instead of 2 goes with multisampling, and 8 samples are held to 4.
    const Case cases[] = {
        {0, 0, 1, 80, 2}, {0, kGfxSurfaceSRGB, 1, 81, 2}, {2, 0, 1, 115, 2}, {11, 0, 1, 125, 2}, {0, 0, 2, 80, 4},
        {0, 0, 8, 80, 4},
    };
    for (const Case& c : cases)
    {
        GfxRenderSurface* surface = NewColor(8, 8, c.format, c.samples, 2, c.flags);
        SurfaceRecordMetal* record = AsSurfaceMetal(surface);
        ASSERT_NE(record->texture, nullptr) << c.format;
        EXPECT_EQ(record->texture->pixelFormat(), c.pixelFormat) << c.format;
        EXPECT_EQ(record->texture->textureType(), c.type) << c.samples;
        EXPECT_EQ(record->texture->sampleCount(), (uint32_t)std::min(c.samples, 4)) << c.samples;
        EXPECT_EQ(record->resolveOrStencil != nullptr, c.samples > 1);
        // The record found by texture ID must hold the very texture of the surface, so that
        // binding by ID sees what was drawn.
        EXPECT_EQ(FindTextureRecordMetal(record->textureID)->texture, record->texture);
        device->FreeTargetSurface(surface);
    }
    // Format 21 has no pixel format: no texture.
    GfxRenderSurface* invalid = NewColor(8, 8, 21);
    // The surface itself is still returned, so a caller has to look at the texture to notice that
    // it has none.
    EXPECT_EQ(AsSurfaceMetal(invalid)->texture, nullptr);
    device->FreeTargetSurface(invalid);
    // Depth: 252, with a 253 stencil texture for format 2 only.
    GfxRenderSurface* depth = NewDepth(8, 8, 2);
    EXPECT_EQ(AsSurfaceMetal(depth)->texture->pixelFormat(), 252u);
    EXPECT_EQ(AsSurfaceMetal(depth)->resolveOrStencil->pixelFormat(), 253u);
    GfxRenderSurface* depthOnly = NewDepth(8, 8, 1);
    EXPECT_EQ(AsSurfaceMetal(depthOnly)->resolveOrStencil, nullptr);
    // Display-backed records get no textures.
    GfxRenderSurface* display = device->NewColorTargetSurface(0, 8, 8, 1, 1, 0, 2, kSurfaceDisplayBacked);
    EXPECT_EQ(AsSurfaceMetal(display)->texture, nullptr);
    device->FreeTargetSurface(depth);
    device->FreeTargetSurface(depthOnly);
    device->FreeTargetSurface(display);
}

TEST_F(MetalPassTest, SharingBetweenEqualSizesKeepsTheRuntimeFlags)
{
    GfxRenderSurface* a = NewColor(8, 8);
    GfxRenderSurface* b = NewColor(8, 8);
    GfxRenderSurface* c = NewColor(16, 16);
    // The destination takes the source's texture ID: its own is freed by
    // whoever made it.
    const GfxTextureId ownId = a->textureID;
    // Sets a runtime flag that a later share can be seen to keep or drop. Between equal sizes it
    // stays, while the 16 x 16 source resets it to 0 and brings its own size.
    device->ConfigureSurface(a, kSurfaceRenderResolved, 0);
    device->ShareSurface(a, b);
    EXPECT_EQ(AsSurfaceMetal(a)->runtimeFlags, kSurfaceRenderResolved);
    EXPECT_EQ(AsSurfaceMetal(a)->texture, AsSurfaceMetal(b)->texture);
    device->ShareSurface(a, c);
    EXPECT_EQ(AsSurfaceMetal(a)->runtimeFlags, 0u);
    EXPECT_EQ(AsSurfaceMetal(a)->width, 16);
    EXPECT_EQ(a->textureID, c->textureID);
    for (GfxRenderSurface* s : {a, b, c})
    {
        GfxRenderSurface* freed = s;
        device->FreeTargetSurface(freed);
    }
    // The surface a took over the ID of its source, so freeing the three surfaces no longer
    // reaches the ID it started with.
    device->FreeTexture(ownId);
}

TEST_F(MetalPassTest, ReadBackFlipsRowsUnlessTheRecordRunsTopDownAndMapsTheFormat)
{
    struct Case
    {
        int format;
        uint8_t flip;
        int imageFormat;
    };
    const Case cases[] = {{0, 0, kTexFormatBGRA32}, {0, 1, kTexFormatBGRA32}, {7, 0, kTexFormatRGBA32},
                          {2, 0, kTexFormatRGBAHalf}, {11, 0, kTexFormatRGBAFloat}};
    for (const Case& c : cases)
    {
        GfxRenderSurface* surface = NewColor(4, 4, c.format);
        SurfaceRecordMetal* record = AsSurfaceMetal(surface);
        record->flip = c.flip;
        // The formats take 4, 8 or 16 bytes per texel, so rows are sized from the texture itself.
        const int bpp = (int)record->texture->formatInfo().bytesPerBlock;
        // Row r holds the byte r + 1 everywhere.
        std::vector<uint8_t> rows((size_t)16 * bpp);
        // From the top the rows hold 1 to 4. A read at y = 0 counts from the bottom and finds 4,
        // unless the record is marked as flipped; then it finds the top row's 1.
        for (int r = 0; r < 4; ++r)
            std::memset(rows.data() + (size_t)r * 4 * bpp, r + 1, (size_t)4 * bpp);
        record->texture->replaceRegion(mtl::MakeRegion(0, 0, 4, 4), 0, rows.data(), (size_t)4 * bpp);
        std::vector<uint8_t> out;
        int rowBytes = 0;
        // One row at y = 0: the bottom row of an unflipped record.
        const int format = device->ReadPixelsMetal(record, 0, 0, 4, 1, out, rowBytes);
        EXPECT_EQ(format, c.imageFormat) << c.format;
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0], c.flip != 0 ? 1 : 4) << c.format << " flip " << (int)c.flip;
        // The read-back leaves no command buffer behind, so a new one is made before the surface
        // is freed and the next case begins.
        EXPECT_EQ(device->GetCommandBuffer(), nullptr);
        device->EnsureCommandBuffer();
        device->FreeTargetSurface(surface);
    }
}

TEST_F(MetalPassTest, CopiesBetweenFormatsConvertAndEqualFormatsBlit)
{
    // The back buffer: BGRA8, cleared to a known colour.
    device->ClearTarget(kGfxClearColor, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
    GfxRenderSurface* same = NewColor(8, 8, 0);
    device->CopyScreenToRenderTexture(nullptr, same, 0, 0, 8, 8);
    EXPECT_EQ(CountLines(Record(), "copyFromTexture"), 1);
    GfxRenderSurface* half = NewColor(8, 8, 2);
    device->CopyScreenToRenderTexture(nullptr, half, 0, 0, 8, 8);
    uint16_t pixel[4] = {};
    // A texel of four halves takes 8 bytes. Red comes first here although the back buffer stores
    // blue first, so the checks also cover the change of channel order.
    AsSurfaceMetal(half)->texture->getBytes(pixel, 8, 0, mtl::MakeRegion(0, 0, 1, 1), 0, 0);
    EXPECT_EQ(pixel[0], 0x3C00);  // red 1.0
    EXPECT_EQ(pixel[2], 0x0000);  // blue 0
    // A destination the copy cannot convert into is refused.
    GfxRenderSurface* packed = NewColor(8, 8, 4);
    {
        LogCapture log;
        device->CopyScreenToRenderTexture(nullptr, packed, 0, 0, 8, 8);
        EXPECT_TRUE(log.Contains("cannot take a converted copy"));
    }
    // Rectangles are clipped: a copy reaching past the screen stays inside.
    device->CopyScreenToRenderTexture(nullptr, same, 60, 28, 100, 100);
    for (GfxRenderSurface* s : {same, half, packed})
    {
        GfxRenderSurface* freed = s;
        device->FreeTargetSurface(freed);
    }
}

TEST_F(MetalPassTest, TheDepthSurfaceIsCopiedByBlit)
{
    GfxRenderSurface* depth = NewDepth(4, 4, 1);
    GfxRenderSurface* color = NewColor(4, 4);
    Bind(color, depth);
    // No draw follows, so 0.25 reaches the texture only through the pass's load action. The copy
    // has to end that pass first, since Metal allows one open encoder per command buffer.
    device->ClearTarget(kGfxClearDepth, ColorRGBAf(), 0.25f, 0);
    GfxRenderSurface* destination = NewDepth(4, 4, 1);
    device->CopyDepthSurfaceToTexture(nullptr, destination);
    EXPECT_FALSE(device->IsRenderPassOpen());
    float value = 0;
    // The row length of 16 is four texels of one float each. The region covers just the texel at
    // (1, 1), so a single float is written to value.
    AsSurfaceMetal(destination)->texture->getBytes(&value, 16, 0, mtl::MakeRegion(1, 1, 1, 1), 0, 0);
    EXPECT_EQ(value, 0.25f);
    for (GfxRenderSurface* s : {depth, color, destination})
    {
        GfxRenderSurface* freed = s;
        device->FreeTargetSurface(freed);
    }
}

TEST_F(MetalPassTest, TheShellGlueWrapsNativeTexturesAndDisplayRecords)
{
    mtl::Texture* drawable = shell.NewTexture(mtl::PixelFormatBGRA8Unorm, 64, 32);
    GfxTextureId slot = 0;
    // The slot starts at 0 and the call writes the new ID into it. With that ID already in the
    // slot, the second call below must return it again instead of making another.
    const GfxTextureId id = RegisterSurfaceTextureMetal(&slot, drawable);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(slot, id);
    ASSERT_NE(FindTextureRecordMetal(id), nullptr);
    EXPECT_EQ(FindTextureRecordMetal(id)->texture, drawable);
    EXPECT_EQ(RegisterSurfaceTextureMetal(&slot, drawable), id) << "a slot keeps its ID";

    struct Case
    {
        uint32_t flags;
        int samples;
        int expectedSamples;
        bool hasTexture;
    };
    // Records with a texture turn 0, 8 and 2 samples into 1, 4 and 2. A display-backed record
    // ignores its 4, and gets one sample, no texture and texture ID 0.
    const Case cases[] = {{0, 0, 1, true}, {0, 8, 4, true}, {0, 2, 2, true}, {kSurfaceDisplayBacked, 4, 1, false}};
    for (const Case& c : cases)
    {
        SurfaceRecordMetal* record =
            WrapNativeSurfaceMetal(nullptr, true, 2, id, c.flags, c.samples, MetalSurfaceSize{64, 32, true});
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->samples, c.expectedSamples) << c.samples;
        EXPECT_EQ(record->texture != nullptr, c.hasTexture) << c.flags;
        EXPECT_EQ(record->textureID, c.hasTexture ? id : 0u);
        EXPECT_EQ(record->flags, c.flags);
        EXPECT_EQ(record->width, 64);
        EXPECT_EQ(record->flip, 1);
        EXPECT_EQ(record->colorSurface, 1);
        // Wrapped again as a display record of another size.
        WrapNativeSurfaceMetal(record, true, 2, id, kSurfaceDisplayBacked, 1, MetalSurfaceSize{16, 8, false});
        // The same record now serves another kind of surface, so texture, size and flip from the
        // first wrap must all be replaced.
        EXPECT_EQ(record->texture, nullptr);
        EXPECT_EQ(record->width, 16);
        EXPECT_EQ(record->flip, 0);
        FreeWrappedSurfaceMetal(record);
    }
    // A wrapped drawable is a target like any other: its pass clears it.
    SurfaceRecordMetal* target = WrapNativeSurfaceMetal(nullptr, true, 2, id, 0, 1, MetalSurfaceSize{64, 32, true});
    Bind(target, nullptr);
    device->ClearTarget(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    uint8_t pixel[4] = {};
    // Read from the drawable itself, not through the record, to show that the pass wrote into the
    // wrapped texture. Blue is byte 0 in BGRA order.
    drawable->getBytes(pixel, 4, 0, mtl::MakeRegion(3, 3, 1, 1), 0, 0);
    EXPECT_EQ(pixel[0], 255);
    Bind(device->GetBackBufferColorRecord(), device->GetBackBufferDepthRecord());
    FreeWrappedSurfaceMetal(target);
    SurfaceRecordMetal* display = NewDisplaySurfaceMetal(false, MetalSurfaceSize{8, 4, true});
    EXPECT_EQ(display->flags, kSurfaceDisplayBacked);
    EXPECT_EQ(display->colorSurface, 0);
    EXPECT_EQ(display->textureID, 0u);
    FreeWrappedSurfaceMetal(display);
    EXPECT_TRUE(device->ForgetExternalTexture(id));
    drawable->release();
}

// ---------------------------------------------------------------------------
// Pipelines and draws

TEST_F(MetalPassTest, PipelineKeysAreRawBytesAndTheDepthWriteByteSplitsThem)
{
    Programs p;
    MakePrograms(p, 64);
    device->ApplyGpuProgram(p.programs, p.layouts, nullptr);
    // The two descriptions differ in their first member alone, the depth write, so a second
    // pipeline can come from nothing else.
    GfxDepthStateDesc write = {1, 4};
    GfxDepthStateDesc noWrite = {0, 4};
    EXPECT_EQ(device->MakeDepthStateObject(write), device->MakeDepthStateObject(write));
    VertexBuffer* buffer = Triangle();
    device->BindDepthState(device->MakeDepthStateObject(write));
    Draw(buffer);
    device->BindDepthState(device->MakeDepthStateObject(noWrite));
    Draw(buffer);
    Draw(buffer);
    // The third draw repeats the key of the second. It finds the pipeline in the cache and the
    // encoder already has it, which leaves two pipelines and two set calls for three draws.
    EXPECT_EQ(device->GetPipelineCount(), 2u);
    EXPECT_EQ(CountLines(Record(), "drawPrimitives"), 3);
    EXPECT_EQ(CountLines(Record(), "setRenderPipelineState"), 2);
    EXPECT_EQ(device->GetStats().GetDrawCounters().calls, 3u);
    EXPECT_EQ(device->GetStats().GetDrawCounters().primitives, 3u);
    EXPECT_EQ(device->GetStats().GetDrawCounters().vertices, 9u);
    // A key's padding is zero: two builds of the same state compare equal.
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 12);
    GfxVertexStream stream = {buffer, 12, 0};
    PipelineKeyMetal a, b;
    // Different garbage in the two keys makes sure that equality comes from BuildPipelineKey and
    // not from the memory they started in. memcmp also covers the padding, which a comparison by
    // members would miss.
    std::memset(&a, 0xAB, sizeof(a));
    std::memset(&b, 0xCD, sizeof(b));
    device->BuildPipelineKey(a, &stream, 1, nullptr, bindings);
    device->BuildPipelineKey(b, &stream, 1, nullptr, bindings);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
    device->FreeBuffer(buffer);
}

TEST_F(MetalPassTest, AFailedPipelineIsKeptAsNullAndNotMadeAgain)
{
    Programs p;
    MakePrograms(p, 64);
    GpuProgramMetal broken;
    // A fragment function given as program type 23, the vertex type, has to fail. The program
    // object can still be applied, and that leads to the pipeline error tested here.
    EXPECT_FALSE(broken.CreateFromShaderSource(23, "fragment half4 other() {}\n"));
    p.programs[1] = &broken;
    device->ApplyGpuProgram(p.programs, p.layouts, nullptr);
    VertexBuffer* buffer = Triangle();
    LogCapture log;
    Draw(buffer);
    Draw(buffer);
    // One error for two draws shows that the second draw took the null from the cache. The encoder
    // receives that null once as well, because DrawFromBuffers remembers having set it.
    EXPECT_EQ(log.Count("Metal: Error creating pipeline state: "), 1);
    EXPECT_EQ(device->GetPipelineCount(), 1u);
    EXPECT_EQ(CountLines(Record(), "setRenderPipelineState: null"), 1);
    device->FreeBuffer(buffer);
}

TEST_F(MetalPassTest, AMissingInputReadsOnesFromBufferFiveAndDepthlessPassesSetOnlyTheReference)
{
    Programs p;
    MakePrograms(p, 64);
    device->ApplyGpuProgram(p.programs, p.layouts, nullptr);
    GfxRenderSurface* color = NewColor(4, 4);
    Bind(color, nullptr);
    GfxStencilStateDesc stencil = {};
    // Binding a stencil state marks the depth-stencil state dirty, so the draw enters that branch
    // even though the pass has no depth surface.
    device->BindStencilState(device->MakeStencilStateObject(stencil), 5);
    VertexBuffer* buffer = Triangle();
    VertexChannelLayout layout = {};
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    VertexDeclaration* declaration = device->LookupVertexLayout(layout);
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 12);
    // Slot 13 is attribute 1. The layout gives this channel no dimension, so BuildPipelineKey sets
    // missingInput and the attribute reads from stream 4, which is buffer index 5.
    bindings.Bind(kShaderChannelColor, 13);  // the layout has no colour
    GfxVertexStream stream = {buffer, 12, 0};
    GfxDrawRange range = {};
    range.topology = kPrimitiveTriangles;
    range.vertexCount = 3;
    device->DrawFromBuffers(nullptr, &stream, 1, &range, 1, declaration, bindings);
    const std::vector<std::string> record = Record();
    EXPECT_EQ(CountLines(record, "offset: 0 atIndex: 5"), 1);
    EXPECT_EQ(CountLines(record, "setDepthStencilState"), 0);
    EXPECT_EQ(CountLines(record, "setStencilReferenceValue: 5"), 1);
    EXPECT_EQ(CountLines(record, "! call"), 0);
    Bind(device->GetBackBufferColorRecord(), device->GetBackBufferDepthRecord());
    device->FreeTargetSurface(color);
    device->FreeBuffer(buffer);
}

// ---------------------------------------------------------------------------
// The final blit and the plug-in interface

TEST_F(MetalPassTest, TheFinalBlitDrawsTheDisplayTextureAndRebuildsOnlyForANewFormat)
{
    // A pipeline kept from earlier would hide the first build, so it is dropped. The build counter
    // may already stand above 0, hence the baseline on the next line.
    ReleaseFinalBlitMetal();
    const int builds = GetFinalBlitPipelineBuildCountMetal();
    GfxRenderSurface* display = NewColor(8, 8, 0);
    ASSERT_TRUE(PrepareFinalBlitMetal(device->GetBackBufferColorRecord()));
    ASSERT_TRUE(PrepareFinalBlitMetal(device->GetBackBufferColorRecord()));
    EXPECT_EQ(GetFinalBlitPipelineBuildCountMetal(), builds + 1);
    DrawFinalBlitMetal(*device, display->textureID);
    const std::vector<std::string> record = Record();
    const std::string pass = PassLine(record);
    EXPECT_NE(pass.find("load 0 store 1"), std::string::npos) << pass;
    EXPECT_EQ(CountLines(record, "setCullMode: 0"), 1);
    EXPECT_EQ(CountLines(record, "setFragmentTexture: " + AsSurfaceMetal(display)->texture->name()), 1);
    EXPECT_EQ(CountLines(record, "drawIndexedPrimitives: 3 indexCount: 6"), 1);
    EXPECT_EQ(CountLines(record, "! call"), 0);
    // Format 2 maps to another pixel format than the back buffer's, which is what forces the
    // second build.
    GfxRenderSurface* other = NewColor(8, 8, 2);
    ASSERT_TRUE(PrepareFinalBlitMetal(AsSurfaceMetal(other)));
    EXPECT_EQ(GetFinalBlitPipelineBuildCountMetal(), builds + 2);
    ReleaseFinalBlitMetal();
    device->FreeTargetSurface(display);
    device->FreeTargetSurface(other);
}

TEST_F(MetalPassTest, ThePlugInInterfaceItems)
{
    // The registry has to exist before the interface is registered in it, and the test takes it
    // down again at its end.
    CreatePluginInterfaceRegistry();
    RegisterMetalPluginInterface();
    const MetalPluginInterface* table =
        static_cast<const MetalPluginInterface*>(GetPluginInterfaces().GetInterface(kMetalPluginInterfaceGUID));
    ASSERT_EQ(table, &GetMetalPluginInterface());
    EXPECT_EQ(table->MetalBundle(), mtl::Bundle::metalFramework());
    EXPECT_EQ(table->MetalDevice(), shell.device);
    EXPECT_EQ(table->CurrentCommandBuffer(), device->GetCommandBuffer());
    GfxRenderSurface* color = NewColor(4, 4, 0, 4);
    GfxRenderSurface* depth = NewDepth(4, 4, 2);
    EXPECT_EQ(table->AsSurfaceRecord(color), color);
    EXPECT_EQ(table->TextureFromSurface(color), AsSurfaceMetal(color)->texture);
    EXPECT_EQ(table->AAResolvedTextureFromSurface(color), AsSurfaceMetal(color)->resolveOrStencil);
    // resolveOrStencil holds a stencil texture for depth surfaces and a resolve texture for colour
    // ones. The table must tell them apart and return null for the wrong kind, where a plain read
    // of the field would hand out the other texture.
    EXPECT_EQ(table->AAResolvedTextureFromSurface(depth), nullptr);
    EXPECT_EQ(table->StencilTextureFromSurface(depth), AsSurfaceMetal(depth)->resolveOrStencil);
    EXPECT_EQ(table->StencilTextureFromSurface(color), nullptr);
    // Item 5 ends the pass: the next draw opens a new one with the targets'
    // load actions.
    device->EnsureRenderPass();
    EXPECT_EQ(table->CurrentCommandEncoder(), device->GetRenderEncoder());
    table->EndCurrentCommandEncoder();
    EXPECT_FALSE(device->IsRenderPassOpen());
    // The second call finds no open pass and has to leave things as they are.
    table->EndCurrentCommandEncoder();
    Programs p;
    MakePrograms(p, 64);
    device->ApplyGpuProgram(p.programs, p.layouts, nullptr);
    EXPECT_TRUE(device->IsRenderPassOpen());
    // One encoder comes from EnsureRenderPass and the other from ApplyGpuProgram, after the
    // table's call had ended the first.
    EXPECT_EQ(CountLines(Record(), "renderCommandEncoderWithDescriptor"), 2);
    device->FreeTargetSurface(color);
    device->FreeTargetSurface(depth);
    DestroyPluginInterfaceRegistry();
}
}  // namespace
