// The OpenGL ES device's buffers, texture units and draws on the GL fake:
// writes through mappings and through the CPU copy, the input-slot to
// attribute map with its warnings, default streams, base vertices with and
// without base-vertex draws, statistics, refused index ranges, points, and
// texture binds and sampling.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using glesfake::Args;

namespace
{
// A vertex layout of float3 positions (stride 12) in stream 0, with more
// channels set by the test.
VertexChannelLayout PositionLayoutGLES()
{
    VertexChannelLayout layout = {};
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    return layout;
}

// The glVertexAttribPointer calls for an attribute: {size, stride, offset}.
std::vector<std::vector<double>> AttributePointersOnFake(const glesfake::FakeGLES& fake, int attribute)
{
    std::vector<std::vector<double>> found;
    for (const glesfake::Call& call : fake.Named("glVertexAttribPointer"))
    {
        if (static_cast<int>(call.args[0]) == attribute)
            found.push_back({call.args[1], call.args[4], call.args[5]});
    }
    return found;
}

struct FakeDrawSetupGLES
{
    explicit FakeDrawSetupGLES(GfxDeviceGLES& device, uint64_t vertexBytes = 4096) : device(device)
    {
        vertices = device.NewVertexBuffer();
        indices = device.NewIndexBuffer();
        device.FillBuffer(vertices, 0, 0, vertexBytes, nullptr, 0);
        static const uint16_t kIndices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        device.FillBuffer(indices, 0, 0, sizeof(kIndices), kIndices, 0);
        stream = GfxVertexStream{vertices, 12, 0};
    }
    ~FakeDrawSetupGLES()
    {
        device.FreeBuffer(vertices);
        device.FreeBuffer(indices);
    }
    FakeDrawSetupGLES(const FakeDrawSetupGLES&) = delete;
    FakeDrawSetupGLES& operator=(const FakeDrawSetupGLES&) = delete;

    void Draw(const VertexChannelLayout& layout, const ShaderChannelBindings& bindings,
              const std::vector<GfxDrawRange>& ranges, bool indexed = true)
    {
        device.DrawFromBuffers(indexed ? indices : nullptr, &stream, 1, ranges.data(), (int)ranges.size(),
                               device.LookupVertexLayout(layout), bindings);
    }

    GfxDeviceGLES& device;
    VertexBuffer* vertices;
    IndexBuffer* indices;
    GfxVertexStream stream;
};

GfxDrawRange TrianglesGLES(int indexCount, int baseVertex = 0, int vertexCount = 3)
{
    return GfxDrawRange{kPrimitiveTriangles, 0, indexCount, baseVertex, 0, vertexCount, 0, 0};
}
}  // namespace

TEST(GfxDeviceGLES_Buffers, WritesGoThroughTheCopyOrAMappingByModeAndContext)
{
    // Without mapping (OpenGL ES 2.0): the copy; a static buffer drops it
    // after the upload, a dynamic one keeps it. Length 0 runs to the end.
    glestest::FakeDeviceGLES device(1);
    ASSERT_TRUE(device.initialised);
    for (int mode : {0, 1})
    {
        GfxBuffer* buffer = device->NewVertexBuffer();
        device->FillBuffer(buffer, mode, 7, 16, nullptr, 0);
        device.fake.ClearCalls();
        uint8_t* writable = static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 4, 0));
        ASSERT_NE(nullptr, writable);
        const DrawBufferStorageGLES& storage = DrawBufferStorageOf(buffer);
        EXPECT_EQ(storage.GetCpuCopy().data() + 4, writable);
        std::memset(writable, 0xAB, 12);
        device->FinishBufferWrite(buffer, 12);
        const std::vector<glesfake::Call> uploads = device.fake.Named("glBufferSubData");
        ASSERT_EQ(1u, uploads.size()) << mode;
        EXPECT_EQ(4.0, uploads[0].args[1]);
        EXPECT_EQ(12.0, uploads[0].args[2]);
        EXPECT_EQ(mode == 0 ? 0u : 16u, storage.GetCpuCopy().size());
        EXPECT_EQ(mode == 0 ? 0u : 16u, storage.GetCpuCopy().capacity());
        EXPECT_EQ(7u, storage.GetValue());
        EXPECT_EQ(mode, storage.GetMode());
        EXPECT_EQ(mode, storage.GetUsage());
        // Beyond the buffer: nothing.
        EXPECT_EQ(nullptr, device->BeginBufferWrite(buffer, 8, 16));
        device->FreeBuffer(buffer);
    }

    // With mapping (OpenGL ES 3.0): dynamic maps invalidating, stream
    // without invalidation, static not at all.
    glestest::FakeDeviceGLES mapping(2);
    uint8_t mapped[64];
    mapping.fake.mappedPointer = mapped;
    const struct
    {
        int mode;
        double access;
    } cases[] = {{1, 0x3A}, {2, 0x32}, {0, -1}};
    for (const auto& c : cases)
    {
        GfxBuffer* buffer = mapping->NewIndexBuffer();
        mapping->FillBuffer(buffer, c.mode, 0, 64, nullptr, 0);
        EXPECT_EQ(c.mode + 4, DrawBufferStorageOf(buffer).GetUsage());
        mapping.fake.ClearCalls();
        void* writable = mapping->BeginBufferWrite(buffer, 0, 32);
        if (c.access < 0)
        {
            EXPECT_EQ(nullptr, writable);
            EXPECT_EQ(0, mapping.fake.Count("glMapBufferRange"));
        }
        else
        {
            EXPECT_EQ(static_cast<void*>(mapped), writable);
            const std::vector<glesfake::Call> maps = mapping.fake.Named("glMapBufferRange");
            ASSERT_EQ(1u, maps.size());
            EXPECT_EQ(32.0, maps[0].args[2]);
            EXPECT_EQ(c.access, maps[0].args[3]);
            mapping->FinishBufferWrite(buffer, 20);
            const std::vector<glesfake::Call> flushes = mapping.fake.Named("glFlushMappedBufferRange");
            ASSERT_EQ(1u, flushes.size());
            EXPECT_EQ(0.0, flushes[0].args[1]);
            EXPECT_EQ(20.0, flushes[0].args[2]);
            EXPECT_EQ(1, mapping.fake.Count("glUnmapBuffer"));
            EXPECT_FALSE(DrawBufferStorageOf(buffer).IsMapped());
        }
        mapping->FreeBuffer(buffer);
    }
}

TEST(GfxDeviceGLES_Buffers, APartialWriteIntoReplacedStorageKeepsTheRestOfTheBuffer)
{
    glestest::FakeDeviceGLES device(1);
    GfxBuffer* buffer = device->NewVertexBuffer();
    device->FillBuffer(buffer, 1, 0, 16, nullptr, 0);
    DrawBufferStorageGLES& storage = DrawBufferStorageOf(buffer);
    std::memset(device->BeginBufferWrite(buffer, 0, 0), 1, 16);
    device->FinishBufferWrite(buffer, 16);
    const DataBufferGLES* first = storage.GetStorage();
    // The GPU reads it in this frame: the next write takes fresh storage.
    storage.MarkUsed();
    ASSERT_TRUE(first->IsInUse());
    device.fake.ClearCalls();
    std::memset(device->BeginBufferWrite(buffer, 4, 4), 2, 4);
    device->FinishBufferWrite(buffer, 4);
    EXPECT_NE(first, storage.GetStorage());
    // All 16 bytes went to the new storage, not only the 4 written.
    std::vector<double> sizes;
    for (const glesfake::Call& call : device.fake.calls)
    {
        if (call.name == "glBufferData")
            sizes.push_back(call.args[1]);
        if (call.name == "glBufferSubData")
            sizes.push_back(call.args[2]);
    }
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(16.0, sizes.back());
    EXPECT_EQ(2, storage.GetCpuCopy()[4]);
    EXPECT_EQ(1, storage.GetCpuCopy()[0]);
    device->FreeBuffer(buffer);
}

TEST(GfxDeviceGLES_Draws, BaseVerticesWithoutBaseVertexDrawsMoveTheAttributes)
{
    for (int level : {2, 13})
    {
        glestest::FakeDeviceGLES device(level);
        ASSERT_TRUE(device.initialised);
        FakeDrawSetupGLES setup(*device);
        ShaderChannelBindings bindings;
        bindings.Bind(kShaderChannelVertex, 0);
        device.fake.ClearCalls();
        setup.Draw(PositionLayoutGLES(), bindings, {TrianglesGLES(3, 0), TrianglesGLES(3, 100)});
        const std::vector<std::vector<double>> pointers = AttributePointersOnFake(device.fake, 0);
        if (level == 2)
        {
            // Set twice, the second time 100 vertices on; both draws without
            // a base vertex.
            ASSERT_EQ(2u, pointers.size());
            EXPECT_EQ((std::vector<double>{3, 12, 0}), pointers[0]);
            EXPECT_EQ((std::vector<double>{3, 12, 1200}), pointers[1]);
            EXPECT_EQ(2, device.fake.Count("glDrawElements"));
            EXPECT_EQ(0, device.fake.Count("glDrawElementsBaseVertex"));
        }
        else
        {
            ASSERT_EQ(1u, pointers.size());
            EXPECT_EQ(1, device.fake.Count("glDrawElements"));
            const std::vector<glesfake::Call> based = device.fake.Named("glDrawElementsBaseVertex");
            ASSERT_EQ(1u, based.size());
            EXPECT_EQ(100.0, based[0].args[4]);
        }
        EXPECT_EQ(1u, device->GetStats().GetDrawCounters().calls);
        EXPECT_EQ(2u, device->GetStats().GetDrawCounters().ranges);
    }
}

TEST(GfxDeviceGLES_Draws, InputSlotsMapToAttributesWithWarningsAndDefaultStreams)
{
    glestest::FakeDeviceGLES device(2);
    FakeDrawSetupGLES setup(*device);
    VertexChannelLayout layout = PositionLayoutGLES();
    // Normals missing from the mesh (stream 1 of 1 stream): the default
    // stream; colours as four normalised bytes; the first texture
    // coordinates read by slot 3; an integer channel at slot 13.
    layout.channels[kShaderChannelNormal] = ChannelInfo{1, 0, 0, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 8, 2, 1};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 4, 0, 2};
    layout.channels[kShaderChannelTexCoord1] = ChannelInfo{0, 4, 4, 1};
    layout.channels[kShaderChannelTexCoord2] = ChannelInfo{0, 4, 0, 2};
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 0);
    bindings.Bind(kShaderChannelColor, 1);
    bindings.Bind(kShaderChannelNormal, 2);
    bindings.Bind(kShaderChannelTexCoord0, 3);
    bindings.Bind(kShaderChannelTexCoord1, 13);
    bindings.Bind(kShaderChannelTexCoord2, 27);
    glestest::ConsoleCaptureGLES console;
    device.fake.ClearCalls();
    setup.Draw(layout, bindings, {TrianglesGLES(3, 0, 5)});
    EXPECT_NE(std::string::npos, console.Get().find("Warning: unspecified texcoord bound\n"));
    EXPECT_NE(std::string::npos, console.Get().find("Warning: Exceeds maximum vertex attributes.\n"));

    // Colour: normalised, four components.
    const std::vector<glesfake::Call> pointers = device.fake.Named("glVertexAttribPointer");
    bool sawColor = false, sawNormal = false;
    for (const glesfake::Call& call : pointers)
    {
        if (call.args[0] == 1.0)
        {
            sawColor = true;
            EXPECT_EQ((Args(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 12, 8)), call.args);
        }
        if (call.args[0] == 2.0)
        {
            sawNormal = true;
            EXPECT_EQ(8.0, call.args[4]);  // the default stream's stride
        }
    }
    EXPECT_TRUE(sawColor);
    EXPECT_TRUE(sawNormal);
    ASSERT_NE(nullptr, device->GetDefaultVertexStream(1, 5));
    // Slot 13 is attribute 1 of the 12-27 range: an integer attribute.
    const std::vector<glesfake::Call> integers = device.fake.Named("glVertexAttribIPointer");
    ASSERT_EQ(1u, integers.size());
    EXPECT_EQ(1.0, integers[0].args[0]);
    // Attributes 3-10 were not set: disabled; attribute 0 never is.
    for (int attribute = 3; attribute < 11; ++attribute)
        EXPECT_EQ(0u, device->GetInterface().GetEnabledVertexAttributes() & (1u << attribute)) << attribute;
    EXPECT_NE(0u, device->GetInterface().GetEnabledVertexAttributes() & 1u);

    // Without a largest vertex count (no draw gives one) the missing channel
    // is skipped.
    device.fake.ClearCalls();
    setup.Draw(layout, bindings, {TrianglesGLES(3, 0, 0)});
    for (const glesfake::Call& call : device.fake.Named("glVertexAttribPointer"))
        EXPECT_NE(2.0, call.args[0]);
}

TEST(GfxDeviceGLES_Draws, StatisticsAndRefusedIndexRanges)
{
    glestest::FakeDeviceGLES device(2, [](GfxDeviceCaps& caps) { caps.gles.usesProgramPointSize = true; });
    FakeDrawSetupGLES setup(*device);
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 0);

    // A strip of 5 indices, 2 instances: 6 primitives, 10 vertices.
    device->GetStats().ClearAll();
    setup.Draw(PositionLayoutGLES(), bindings, {GfxDrawRange{kPrimitiveTriangleStrip, 0, 5, 0, 0, 5, 2, 0}});
    const GfxDeviceStats::DrawCounters& draws = device->GetStats().GetDrawCounters();
    EXPECT_EQ(6u, draws.primitives);
    EXPECT_EQ(6u, draws.primitivesTotal);
    EXPECT_EQ(10u, draws.vertices);
    EXPECT_EQ(1u, draws.calls);

    // Indices beyond the 16-byte index buffer: skipped, one error; the
    // range after it still draws.
    ClearLogOnceMessages();
    LogCapture log;
    device.fake.ClearCalls();
    setup.Draw(PositionLayoutGLES(), bindings,
               {GfxDrawRange{kPrimitiveTriangles, 12, 3, 0, 0, 3, 0, 0}, TrianglesGLES(3),
                GfxDrawRange{kPrimitiveTriangles, 0, -3, 0, 0, 3, 0, 0}});
    EXPECT_EQ(1, device.fake.Count("glDrawElements"));
    EXPECT_EQ(1, log.Count("Draw skipped: its index range lies outside its index buffer"));
}

// Each case has a device of its own: the data buffer pool is process-wide and
// goes with the device that is destroyed, so no other device may hold draw
// buffers meanwhile.
TEST(GfxDeviceGLES_Draws, PointsTakeTheirSizeFromTheProgramOnOpenGLES)
{
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 0);
    // OpenGL ES takes the point size from the program: a points draw never
    // names GL_PROGRAM_POINT_SIZE (an invalid enum there), even with the flag
    // set; the desktop core level brackets the draw with it.
    struct PointCase
    {
        int level;
        std::vector<std::string> order;
    };
    const PointCase pointCases[] = {
        {2, {"glDrawArrays"}},
        {9, {"glEnable", "glDrawArrays", "glDisable"}},
    };
    for (const PointCase& c : pointCases)
    {
        glestest::FakeDeviceGLES pointDevice(c.level, [](GfxDeviceCaps& caps) { caps.gles.usesProgramPointSize = true; });
        FakeDrawSetupGLES pointSetup(*pointDevice);
        pointDevice.fake.ClearCalls();
        pointSetup.Draw(PositionLayoutGLES(), bindings, {GfxDrawRange{kPrimitivePoints, 0, 0, 0, 0, 4, 0, 0}}, false);
        std::vector<std::string> order;
        for (const glesfake::Call& call : pointDevice.fake.calls)
        {
            if ((call.name == "glEnable" || call.name == "glDisable") && call.args[0] == GL_PROGRAM_POINT_SIZE)
                order.push_back(call.name);
            if (call.name == "glDrawArrays")
                order.push_back(call.name);
        }
        EXPECT_EQ(c.order, order) << c.level;
    }
}

TEST(GfxDeviceGLES_TextureUnits, UnknownTexturesBindZeroAndSamplingFollowsTheDimensionAndMipmaps)
{
    glestest::FakeDeviceGLES device(2);
    const GfxTextureBinding unknown{3, 0, 999};
    device->BindTextureUnits(kShaderStageFragment, 1, &unknown);
    const DeviceStateGLES::TextureUnit& unit = device->GetState().units[3];
    EXPECT_EQ(0u, unit.texture);
    EXPECT_EQ(2, unit.dimension);
    EXPECT_EQ(3, device->GetState().activeUnit);
    EXPECT_EQ(4, device->GetState().unitsInUse);

    // Dimensions 1 and 6 sample nothing.
    device.fake.ClearCalls();
    const GfxTextureId texture = device->CreateTextureId();
    device->ApplyTextureSampling(texture, 1, 1, 0, 1, 0.0f, false, 1, 0);
    device->ApplyTextureSampling(texture, 6, 1, 0, 1, 0.0f, false, 1, 0);
    EXPECT_TRUE(device.fake.StateCalls().empty());
    EXPECT_EQ(nullptr, FindTextureRecordGLES(texture));

    // Trilinear without mipmaps samples bilinear; the record and its GL
    // texture are made on demand and bound at unit 0.
    device->ApplyTextureSampling(texture, 2, 2, 0, 1, 0.0f, false, 1, 0);
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    ASSERT_NE(nullptr, record);
    EXPECT_NE(0u, record->texture);
    EXPECT_EQ(0, device->GetState().activeUnit);
    bool sawMinFilter = false;
    for (const glesfake::Call& call : device.fake.Named("glTexParameteri"))
    {
        if (call.args[1] == GL_TEXTURE_MIN_FILTER)
        {
            sawMinFilter = true;
            EXPECT_EQ(double(GL_LINEAR), call.args[2]);
        }
    }
    EXPECT_TRUE(sawMinFilter);
    device->FreeTexture(texture);
}

TEST(GfxDeviceGLES_Draws, ProceduralDrawsReadNoStreamsAndDrawArraysFromVertexZero)
{
    glestest::FakeDeviceGLES device(2);
    FakeDrawSetupGLES setup(*device);
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 0);
    bindings.Bind(kShaderChannelColor, 1);
    VertexChannelLayout layout = PositionLayoutGLES();
    layout.channels[kShaderChannelColor] = {0, 12, 2, 4};
    setup.Draw(layout, bindings, {TrianglesGLES(3)});
    ASSERT_NE(0u, device->GetInterface().GetEnabledVertexAttributes());

    device.fake.ClearCalls();
    device->DrawNullGeometry(kPrimitiveTriangles, 6, 1);
    device->DrawNullGeometry(kPrimitiveTriangleStrip, 4, 3);
    device->DrawNullGeometry(kPrimitiveTriangles, 0, 1);
    EXPECT_EQ(0u, device->GetInterface().GetEnabledVertexAttributes());
    EXPECT_GE(device.fake.Count("glDisableVertexAttribArray"), 2);
    std::vector<glesfake::Call> draws;
    for (const glesfake::Call& call : device.fake.calls)
    {
        if (call.name == "glDrawArrays" || call.name == "glDrawArraysInstanced")
            draws.push_back(call);
    }
    EXPECT_EQ((std::vector<glesfake::Call>{{"glDrawArrays", {GL_TRIANGLES, 0, 6}},
                                           {"glDrawArraysInstanced", {GL_TRIANGLE_STRIP, 0, 4, 3}}}),
              draws);
}
