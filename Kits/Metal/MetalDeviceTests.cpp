// The Metal stand-in's command buffers: passes run their load and store
// actions on the CPU, blits and mipmaps match references computed here,
// encoder calls are recorded and validated, completion handlers run on the
// kit's thread after commit, and the layer keeps at most three drawables in
// flight.
#include "Kits/Metal/MetalDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
using namespace mtl;

// The parameters go straight into the descriptor, so a multisample texture needs both the
// multisample type and its sample count. Callers put the result in a Ref, which drops the texture
// at the end of the test.
Texture* MakeTexture(uint32_t format, uint32_t width, uint32_t height, uint32_t type = TextureType2D,
                     uint32_t samples = 1, uint32_t levels = 1)
{
    TextureDescriptor d;
    d.textureType = type;
    d.pixelFormat = format;
    d.width = width;
    d.height = height;
    d.sampleCount = samples;
    d.mipmapLevelCount = levels;
    return CreateSystemDefaultDevice()->newTextureWithDescriptor(&d);
}

// A command queue together with the autorelease pool its buffers need. The pool is declared first,
// so it is in place before the queue is made and is drained after the queue's Ref has gone. A
// buffer from Buffer() is held for the test by that pool alone: a test that drains the pool, or
// uses the buffer beyond it, has to retain the buffer first.
struct Queue
{
    Queue() : queue(CreateSystemDefaultDevice()->newCommandQueue()) {}
    CommandBuffer* Buffer() { return queue->commandBuffer(); }
    AutoreleasePool pool;
    Ref<CommandQueue> queue;
};

// Two passes over the same four textures: the first clears them to known values, the second must
// leave those values as they are.
TEST(MetalKit_Passes, ClearLoadActionsFillTheAttachmentsAndDontCareStoresLeaveThem)
{
    Queue q;
    Ref<Texture> colour(MakeTexture(PixelFormatBGRA8Unorm, 8, 4));
    Ref<Texture> depth(MakeTexture(PixelFormatDepth32Float, 8, 4));
    Ref<Texture> stencil(MakeTexture(PixelFormatStencil8, 8, 4));
    Ref<Texture> linear(MakeTexture(PixelFormatRGBA16Float, 2, 2));
    Ref<RenderPassDescriptor> pass(new RenderPassDescriptor());
    RenderPassColorAttachmentDescriptor* c = pass->colorAttachment(0);
    c->setTexture(colour.get());
    c->loadAction = LoadActionClear;
    c->storeAction = StoreActionStore;
    c->clearColor = ClearColor{1.0, 0.5, 0.0, 1.0};
    pass->colorAttachment(1)->setTexture(linear.get());
    pass->colorAttachment(1)->loadAction = LoadActionClear;
    // Red fits in 0-1, while green and blue lie outside it, so a clear that clamped to the range
    // of the 8-bit formats would show here.
    pass->colorAttachment(1)->clearColor = ClearColor{0.25, -2.0, 3.5, 1.0};
    pass->depthAttachment()->setTexture(depth.get());
    pass->depthAttachment()->loadAction = LoadActionClear;
    pass->depthAttachment()->clearDepth = 0.75;
    pass->stencilAttachment()->setTexture(stencil.get());
    pass->stencilAttachment()->loadAction = LoadActionClear;
    pass->stencilAttachment()->clearStencil = 0x5A;

    CommandBuffer* buffer = q.Buffer();
    RenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass.get());
    ASSERT_NE(nullptr, encoder);
    // The buffer is not committed until the end of the test. The pixels can be read at once
    // because the clear has been carried out on the CPU by the time the encoder ends.
    encoder->endEncoding();
    for (uint32_t y = 0; y < 4; ++y)
    {
        for (uint32_t x = 0; x < 8; ++x)
        {
            const uint8_t* p = colour->pixel(0, 0, x, y);
            // The bytes lie in the order blue, green, red, alpha: blue 0.0 gives 0, green 0.5 *
            // 255 = 127.5 rounds to 128, and red and alpha 1.0 give 255.
            ASSERT_EQ((std::vector<uint8_t>{0, 128, 255, 255}), std::vector<uint8_t>(p, p + 4)) << x << ", " << y;
            float d;
            std::memcpy(&d, depth->pixel(0, 0, x, y), 4);
            ASSERT_EQ(0.75f, d);
            ASSERT_EQ(0x5A, stencil->pixel(0, 0, x, y)[0]);
        }
    }
    double read[4];
    // 0.25, -2.0 and 3.5 are all exact in a 16-bit float, so the decoded values can be compared
    // without a tolerance.
    ASSERT_TRUE(DecodeColour(linear->formatInfo(), linear->pixel(0, 0, 1, 1), read));
    EXPECT_EQ(0.25, read[0]);
    EXPECT_EQ(-2.0, read[1]) << "float formats keep values outside 0-1";
    EXPECT_EQ(3.5, read[2]);

    // A second pass that loads and does not care to store: no action
    // changes the bytes.
    c->loadAction = LoadActionLoad;
    c->storeAction = StoreActionDontCare;
    // The clear colour now differs from what the texture holds, so a clear that ran in spite of
    // LoadActionLoad would turn the pixels to 0 and fail the check below.
    c->clearColor = ClearColor{0, 0, 0, 0};
    pass->colorAttachment(1)->loadAction = LoadActionDontCare;
    pass->depthAttachment()->loadAction = LoadActionLoad;
    pass->depthAttachment()->storeAction = StoreActionDontCare;
    pass->stencilAttachment()->loadAction = LoadActionDontCare;
    // The changed descriptor serves a second pass in the same command buffer, which can begin
    // because the first encoder has ended.
    RenderCommandEncoder* again = buffer->renderCommandEncoderWithDescriptor(pass.get());
    again->endEncoding();
    const uint8_t* p = colour->pixel(0, 0, 3, 2);
    EXPECT_EQ((std::vector<uint8_t>{0, 128, 255, 255}), std::vector<uint8_t>(p, p + 4));
    EXPECT_EQ(0x5A, stencil->pixel(0, 0, 3, 2)[0]);
    buffer->commit();
    buffer->waitUntilCompleted();
}

// sRGB formats encode the linear clear colour.
TEST(MetalKit_Passes, AnSRGBTargetIsClearedWithTheEncodedColour)
{
    Queue q;
    Ref<Texture> colour(MakeTexture(PixelFormatRGBA8Unorm_sRGB, 2, 2));
    Ref<RenderPassDescriptor> pass(new RenderPassDescriptor());
    pass->colorAttachment(0)->setTexture(colour.get());
    pass->colorAttachment(0)->loadAction = LoadActionClear;
    // Green and alpha are both 0.5, so one pixel shows the two rules side by side: the colour
    // channel goes through the sRGB curve to 188, while alpha is only scaled, 127.5 rounding to
    // 128.
    pass->colorAttachment(0)->clearColor = ClearColor{0.0, 0.5, 1.0, 0.5};
    q.Buffer()->renderCommandEncoderWithDescriptor(pass.get())->endEncoding();
    const uint8_t* p = colour->pixel(0, 0, 0, 0);
    // 0.5 is 0.7354 in sRGB, 187.5 of 255.
    EXPECT_EQ((std::vector<uint8_t>{0, 188, 255, 128}), std::vector<uint8_t>(p, p + 4)) << "alpha stays linear";
}

// Every pixel gets the same four samples, written from the CPU, and the pass then loads them and
// resolves them into single-sample textures of the same size and format.
TEST(MetalKit_Passes, AMultisampleResolveAveragesTheSamples)
{
    Queue q;
    Ref<Texture> samples(MakeTexture(PixelFormatRGBA8Unorm, 2, 2, TextureType2DMultisample, 4));
    Ref<Texture> floats(MakeTexture(PixelFormatR32Float, 2, 2, TextureType2DMultisample, 4));
    Ref<Texture> resolved(MakeTexture(PixelFormatRGBA8Unorm, 2, 2));
    Ref<Texture> resolvedFloats(MakeTexture(PixelFormatR32Float, 2, 2));
    ASSERT_TRUE(samples && floats && resolved && resolvedFloats);
    // Each row is one sample and each column one channel, so a resolved channel is the average of
    // a column. The sums leave remainders of 3, 2, 2 and 3 when divided by 4, so a resolve that
    // cut the fraction off would give 75, 11, 127 and 1 instead.
    const uint8_t values[4][4] = {{0, 10, 255, 1}, {100, 11, 255, 2}, {200, 12, 0, 2}, {3, 13, 0, 2}};
    // The sum is 4.0, so the average is exactly 1.0. The third sample is negative, which a resolve
    // that clamped to 0-1 would lose.
    const float floatValues[4] = {0.5f, 1.5f, -1.0f, 3.0f};
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x)
            for (uint32_t s = 0; s < 4; ++s)
            {
                // The last argument picks the sample within the pixel.
                std::memcpy(samples->pixel(0, 0, x, y, 0, s), values[s], 4);
                std::memcpy(floats->pixel(0, 0, x, y, 0, s), &floatValues[s], 4);
            }
    Ref<RenderPassDescriptor> pass(new RenderPassDescriptor());
    pass->colorAttachment(0)->setTexture(samples.get());
    pass->colorAttachment(0)->setResolveTexture(resolved.get());
    // The samples were written before the pass, so it has to load them; a clear here would replace
    // them before the resolve.
    pass->colorAttachment(0)->loadAction = LoadActionLoad;
    pass->colorAttachment(0)->storeAction = StoreActionMultisampleResolve;
    pass->colorAttachment(1)->setTexture(floats.get());
    pass->colorAttachment(1)->setResolveTexture(resolvedFloats.get());
    pass->colorAttachment(1)->loadAction = LoadActionLoad;
    pass->colorAttachment(1)->storeAction = StoreActionMultisampleResolve;
    q.Buffer()->renderCommandEncoderWithDescriptor(pass.get())->endEncoding();
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x)
        {
            const uint8_t* p = resolved->pixel(0, 0, x, y);
            // (0 + 100 + 200 + 3) / 4 = 75.75, (10 + 11 + 12 + 13) / 4 = 11.5,
            // 510 / 4 = 127.5, 7 / 4 = 1.75: rounded.
            EXPECT_EQ((std::vector<uint8_t>{76, 12, 128, 2}), std::vector<uint8_t>(p, p + 4));
            float f;
            std::memcpy(&f, resolvedFloats->pixel(0, 0, x, y), 4);
            EXPECT_EQ(1.0f, f);
        }
}

// Mipmaps: each level the 2 x 2 average of the one above (rounded), as
// computed here; texture and buffer copies move the exact bytes.
TEST(MetalKit_Blits, MipmapsAndCopiesMatchTheirReference)
{
    Queue q;
    // Four levels are the full chain for this size: 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    Ref<Texture> texture(MakeTexture(PixelFormatRGBA8Unorm, 8, 4, TextureType2D, 1, 4));
    ASSERT_TRUE(texture);
    std::vector<uint8_t> top(8 * 4 * 4);
    // 37 is odd, so the pattern repeats only after 256 bytes. The 128 bytes here all differ, and a
    // byte copied from the wrong place cannot match by chance.
    for (size_t i = 0; i < top.size(); ++i)
        top[i] = (uint8_t)(i * 37 + 11);
    // The last argument is the length of a source row in bytes: 8 pixels of 4 bytes.
    ASSERT_TRUE(texture->replaceRegion(MakeRegion(0, 0, 8, 4), 0, top.data(), 32));

    // The reference: level by level, clamped at the edges of odd sizes.
    std::vector<std::vector<uint8_t>> reference = {top};
    uint32_t w = 8, h = 4;
    for (int level = 1; level < 4; ++level)
    {
        // A side that has reached 1 stays at 1 while the other goes on halving, as in the step
        // from 2 x 1 to 1 x 1.
        const uint32_t nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
        std::vector<uint8_t> next(nw * nh * 4);
        const std::vector<uint8_t>& above = reference.back();
        for (uint32_t y = 0; y < nh; ++y)
            for (uint32_t x = 0; x < nw; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    // The clamp matters where a side is already 1. From 2 x 1 to 1 x 1, y0 and y1
                    // are both 0, so the single row counts twice and the divisor stays 4.
                    const uint32_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                    const uint32_t y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                    const int sum = above[(y0 * w + x0) * 4 + c] + above[(y0 * w + x1) * 4 + c] +
                                    above[(y1 * w + x0) * 4 + c] + above[(y1 * w + x1) * 4 + c];
                    // Adding 2 before the division rounds to nearest, with halves going up: a sum
                    // of 46 gives 48 / 4 = 12, where 46 / 4 would be cut to 11. The sum is an int,
                    // so four bytes of 255 do not overflow it.
                    next[(y * nw + x) * 4 + c] = (uint8_t)((sum + 2) / 4);
                }
        // This may move the vector's elements and leave the reference named above dangling, so it
        // has to come after the last read through it. The next round takes a new one.
        reference.push_back(next);
        w = nw;
        h = nh;
    }

    CommandBuffer* buffer = q.Buffer();
    BlitCommandEncoder* blit = buffer->blitCommandEncoder();
    ASSERT_NE(nullptr, blit);
    blit->generateMipmapsForTexture(texture.get());

    // A copy of a 2 x 2 corner of level 0 into another texture at (1, 1).
    Ref<Texture> target(MakeTexture(PixelFormatRGBA8Unorm, 4, 4));
    // The source starts at (6, 2) and reaches the right and bottom edges of the 8 x 4 level
    // exactly.
    blit->copyFromTexture(texture.get(), 0, 0, Origin{6, 2, 0}, Size{2, 2, 1}, target.get(), 0, 0, Origin{1, 1, 0});
    Ref<Buffer> from(CreateSystemDefaultDevice()->newBufferWithBytes(top.data(), 64));
    Ref<Buffer> to(CreateSystemDefaultDevice()->newBufferWithLength(64));
    // Both ranges fit their 64 bytes: the source ends at 8 + 40 = 48, the destination at 16 + 40 =
    // 56.
    blit->copyFromBuffer(from.get(), 8, to.get(), 16, 40);
    LogCapture log;
    // The source range would end at 40 + 40 = 80, past its 64 bytes. The copy has to be refused
    // whole, since the checks on the destination below expect only the first copy's bytes.
    blit->copyFromBuffer(from.get(), 40, to.get(), 0, 40);
    EXPECT_TRUE(log.Contains("past a buffer's end"));
    blit->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();

    for (uint32_t level = 1; level < 4; ++level)
    {
        // The whole level is compared in one go, which relies on its rows being stored without
        // padding, as they are in the reference.
        const uint8_t* stored = texture->storage(level, 0);
        EXPECT_EQ(reference[level], std::vector<uint8_t>(stored, stored + texture->storageBytes(level))) << level;
    }
    // A target pixel (1 + x, 1 + y) comes from source pixel (6 + x, 2 + y). For x = y = 0 that is
    // pixel 2 * 8 + 6 = 22 of the top level, at byte 88.
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x)
            EXPECT_EQ(0, std::memcmp(target->pixel(0, 0, 1 + x, 1 + y), &top[((2 + y) * 8 + 6 + x) * 4], 4));
    // This pixel lies outside the copied square, so it still holds the zero it started with.
    EXPECT_EQ(0, target->pixel(0, 0, 0, 0)[0]);
    EXPECT_EQ(0, std::memcmp(static_cast<uint8_t*>(to->contents()) + 16, top.data() + 8, 40));
    // The byte just before the first copy's range is untouched. Had the refused copy run, it would
    // hold top[55], which is 254.
    EXPECT_EQ(0, static_cast<uint8_t*>(to->contents())[15]);
}

// A draw is checked against the pass and the bound state; each failure is
// an error naming the command buffer and the call's place in its record.
TEST(MetalKit_Validation, DrawsAreCheckedAgainstThePassAndTheBoundState)
{
    Queue q;
    Device* device = CreateSystemDefaultDevice();
    Ref<Library> library(device->newLibraryWithSource(
        "vertex float4 v(uint i [[vertex_id]]) { return 0; }\nfragment half4 f() { return 1; }\n", nullptr, nullptr));
    Ref<Function> vertex(library->newFunctionWithName("v"));
    Ref<Function> fragment(library->newFunctionWithName("f"));
    Ref<RenderPipelineDescriptor> pipelineDescriptor(new RenderPipelineDescriptor());
    pipelineDescriptor->setVertexFunction(vertex.get());
    pipelineDescriptor->setFragmentFunction(fragment.get());
    pipelineDescriptor->colorAttachment(0)->pixelFormat = PixelFormatBGRA8Unorm;
    Ref<VertexDescriptor> layout(new VertexDescriptor());
    layout->attribute(0)->format = 30;
    // The attribute reads from buffer index 1, so a draw with this pipeline needs a vertex buffer
    // bound there. One of the cases below leaves it out.
    layout->attribute(0)->bufferIndex = 1;
    layout->layout(1)->stride = 12;
    pipelineDescriptor->setVertexDescriptor(layout.get());
    Ref<RenderPipelineState> pipeline(device->newRenderPipelineStateWithDescriptor(pipelineDescriptor.get(), nullptr));
    ASSERT_TRUE(pipeline);

    Ref<Texture> bgra(MakeTexture(PixelFormatBGRA8Unorm, 4, 4));
    Ref<Texture> rgba(MakeTexture(PixelFormatRGBA8Unorm, 4, 4));
    Ref<Buffer> vertices(device->newBufferWithLength(48));
    // Room for exactly six indices of 2 bytes, so an offset of 0 fits and an offset of 2 ends at
    // 14, past the 12 bytes.
    Ref<Buffer> indices(device->newBufferWithLength(12));

    // One draw and the error it should log. Apart from the first, each case changes a single thing
    // from the case where everything matches, so the error can have only that cause.
    struct Case
    {
        const char* what;
        Texture* target;
        bool bindVertices;
        uint32_t indexCount;
        size_t indexOffset;
        const char* error;  // null: none
    };
    const Case cases[] = {
        {"everything matches", bgra.get(), true, 6, 0, nullptr},
        {"the pass's format differs", rgba.get(), true, 6, 0, "colour 0: the pass's format 70, the pipeline's 80"},
        {"indices past the buffer", bgra.get(), true, 6, 2, "6 indices of 2 bytes from offset 2 pass the end"},
        {"no vertex buffer at the layout's index", bgra.get(), false, 6, 0, "no vertex buffer at index 1"},
    };
    for (const Case& k : cases)
    {
        Ref<RenderPassDescriptor> pass(new RenderPassDescriptor());
        pass->colorAttachment(0)->setTexture(k.target);
        CommandBuffer* buffer = q.Buffer();
        LogCapture log;
        RenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass.get());
        encoder->setRenderPipelineState(pipeline.get());
        if (k.bindVertices)
            encoder->setVertexBuffer(vertices.get(), 0, 1);
        encoder->drawIndexedPrimitives(3, k.indexCount, 0, indices.get(), k.indexOffset);
        encoder->endEncoding();
        const std::vector<std::string> record = buffer->record();
        // Calls are counted from 1: making the encoder, setting the pipeline, binding the vertex
        // buffer if the case does so, then the draw. The draw is therefore call 4, or call 3
        // without the binding, and sits one lower as an index into the record.
        const size_t drawPlace = k.bindVertices ? 4 : 3;
        ASSERT_GE(record.size(), drawPlace) << k.what;
        // A draw that fails its checks is recorded like any other, so this holds for every case.
        EXPECT_EQ(0u, record[drawPlace - 1].find("drawIndexedPrimitives: 3 indexCount: 6")) << k.what;
        if (k.error == nullptr)
        {
            // MetalKitError() starts each message with this prefix, so a count of 0 means that the
            // kit logged no error at all for the pass.
            EXPECT_EQ(0, log.Count("Metal kit:")) << k.what;
            continue;
        }
        EXPECT_TRUE(log.Contains(buffer->name() + " call " + std::to_string(drawPlace) + ": " + k.error)) << k.what;
    }
}

// The same work gives the same record, objects named by creation order.
TEST(MetalKit_Record, TwoRunsOfTheSameWorkGiveTheSameRecord)
{
    CreateSystemDefaultDevice();  // made once, before the numbers start again
    auto run = [] {
        // Both runs have to start from number 1, because the names in the record contain the
        // numbers and would otherwise differ between the runs.
        ResetMetalObjectNumbers();
        Queue q;
        Ref<Texture> target(MakeTexture(PixelFormatBGRA8Unorm, 4, 4));
        Ref<RenderPassDescriptor> pass(new RenderPassDescriptor());
        pass->colorAttachment(0)->setTexture(target.get());
        pass->colorAttachment(0)->loadAction = LoadActionClear;
        CommandBuffer* buffer = q.Buffer();
        buffer->enqueue();
        RenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass.get());
        encoder->setViewport(Viewport{0, 0, 4, 4, 0, 1});
        encoder->setScissorRect(ScissorRect{0, 0, 4, 4});
        // No pipeline state has been set, so the draw logs an error. It is recorded all the same,
        // and the capture around both runs checks for the message.
        encoder->drawPrimitives(3, 0, 3);
        encoder->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
        // The record is returned as a copy, since the pool in q is drained when the lambda ends
        // and may take the buffer with it.
        return buffer->record();
    };
    LogCapture log;
    const std::vector<std::string> first = run();
    const std::vector<std::string> second = run();
    EXPECT_EQ(first, second);
    // Stops the test before the elements below are read if the record is too short.
    ASSERT_GE(first.size(), 6u);
    EXPECT_EQ("enqueue", first[0]);
    // The queue, the texture's descriptor and the texture come first.
    EXPECT_EQ(0u, first[1].find("renderCommandEncoderWithDescriptor: MTLRenderPassDescriptor#4 -> MTLRenderCommandEncoder#"))
        << first[1];
    // The pass asked for a clear and left the store action unset, so the record shows load 2 for
    // the clear and store 0 for the default.
    EXPECT_NE(std::string::npos, first[1].find(" color0 MTLTexture#3 level 0 slice 0 load 2 store 0")) << first[1];
    EXPECT_EQ("setViewport: (0, 0, 4, 4, 0, 1)", first[2]);
    EXPECT_EQ("commit", first.back());
    EXPECT_TRUE(log.Contains("a draw without a render pipeline state")) << "recorded and still checked";
}

TEST(MetalKit_Record, TheContentHashIsSixtyFourBitFNV1a)
{
    // The hash is compared as text, which also fixes its form: 16 lower-case hex digits with no
    // prefix.
    struct Case
    {
        const char* bytes;
        const char* hash;
    };
    const Case cases[] = {
        {"", "cbf29ce484222325"},
        {"a", "af63dc4c8601ec8c"},
        {"foobar", "85944171f73967e8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatContentHash(ContentHash(c.bytes, std::strlen(c.bytes))), c.hash) << c.bytes;
    // Hashing in pieces continues from the hash so far.
    EXPECT_EQ(ContentHash("bar", 3, ContentHash("foo", 3)), ContentHash("foobar", 6));
}

// With the device's upload record on, texture uploads, buffers made with
// bytes, writes the back end names and labels go into the next command
// buffer's record, each where it happened among the encoder calls; off,
// nothing is noted.
TEST(MetalKit_Record, UploadsJoinTheRecordWithTheirSizesAndHashes)
{
    Device* device = CreateSystemDefaultDevice();
    ASSERT_FALSE(device->recordsUploads()) << "off by default";
    // Turns the upload record on for a scope. The device is shared with the other tests, so the
    // destructor has to turn it off even when a failed ASSERT leaves the test early.
    struct RecordingUploads
    {
        explicit RecordingUploads(Device* d) : device(d) { device->setRecordsUploads(true); }
        ~RecordingUploads() { device->setRecordsUploads(false); }
        Device* device;
    };
    Queue q;
    Ref<Texture> texture(MakeTexture(PixelFormatRGBA8Unorm, 4, 2));
    // Two rows of two pixels from a source whose rows are four pixels long:
    // the padding is not uploaded, so it is not hashed.
    uint8_t source[2 * 16];
    for (size_t i = 0; i < sizeof(source); ++i)
        source[i] = static_cast<uint8_t>(i * 7 + 1);
    const Region region = MakeRegion(1, 0, 2, 2);
    // The same upload as the one made below with the record on, so the empty list that follows is
    // due to the switch and not to the call.
    ASSERT_TRUE(texture->replaceRegion(region, 0, source, 16));
    EXPECT_TRUE(device->takeUploads().empty()) << "nothing noted while off";

    RecordingUploads recording(device);
    const std::string t = texture->name();
    ASSERT_TRUE(texture->replaceRegion(region, 0, source, 16));
    // A row is 2 pixels of 4 bytes, and rows start 16 bytes apart, so bytes 0-7 and 16-23 are
    // hashed, the second piece continuing from the first. That makes the 16 bytes the record
    // names.
    const uint64_t regionHash = ContentHash(source + 16, 8, ContentHash(source, 8));
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Ref<Buffer> made(device->newBufferWithBytes(bytes, sizeof(bytes)));
    // No command buffer exists yet. This label, the texture upload and the new buffer all wait on
    // the device and come first in the next buffer's record, ahead of its enqueue.
    texture->setLabel("Checker");

    CommandBuffer* buffer = q.Buffer();
    buffer->enqueue();
    BlitCommandEncoder* blit = buffer->blitCommandEncoder();
    // A write the back end names after the encoder began.
    std::memcpy(static_cast<uint8_t*>(made->contents()) + 4, "abcd", 4);
    // The bytes are in place before the call, because the record must carry the hash of what was
    // written, here "abcd", and not of the 5, 6, 7, 8 that stood there before.
    made->recordWrite(4, 4);
    blit->endEncoding();
    made->setLabel("Vertices");
    {
        LogCapture log;
        // The range would end at 6 + 4 = 10 in a buffer of 8 bytes. It is logged as an error and
        // must add nothing, so the expected record has no line for it.
        made->recordWrite(6, 4);
        EXPECT_TRUE(log.Contains("recordWrite of " + made->name() + ": 4 bytes at 6, past its 8")) << "outside";
    }
    buffer->commit();
    buffer->waitUntilCompleted();

    const std::vector<std::string> record = buffer->record();
    const std::vector<std::string> expected = {
        "upload replaceRegion: " + t + " level: 0 slice: 0 region: (1, 0, 0, 2, 2, 1) bytes: 16 hash: " +
            FormatContentHash(regionHash),
        "upload newBufferWithBytes: " + made->name() + " length: 8 hash: " +
            FormatContentHash(ContentHash(bytes, sizeof(bytes))),
        "label " + t + ": Checker",
        "enqueue",
        "blitCommandEncoder -> " + blit->name(),
        "upload contents: " + made->name() + " offset: 4 bytes: 4 hash: " + FormatContentHash(ContentHash("abcd", 4)),
        "endEncoding",
        "label " + made->name() + ": Vertices",
        "commit",
    };
    EXPECT_EQ(record, expected);
    EXPECT_EQ(made->label(), "Vertices");

    // Turned off, what still waits is dropped.
    texture->setLabel("Later");
    device->setRecordsUploads(false);
    EXPECT_TRUE(device->takeUploads().empty());
    // Switched on again only until the guard's destructor switches it off at the end of the test.
    device->setRecordsUploads(true);
}

// Handlers run on the kit's thread after commit, in the order added;
// waitUntilCompleted returns after them; presented drawables come back to
// their layer.
TEST(MetalKit_Completion, HandlersRunAfterCommitAndWaitingReturnsAfterThem)
{
    Queue q;
    CommandBuffer* buffer = q.Buffer();
    // The test holds its own reference from here to the release at the end, so the buffer can be
    // inspected after it has completed.
    buffer->retain();
    // The handlers take their places from this counter. The plain variables they write are read
    // only after waitUntilCompleted(), which returns once both handlers have run.
    std::atomic<int> order{0};
    int first = 0, second = 0;
    std::thread::id handlerThread;
    buffer->addCompletedHandler([&](CommandBuffer* done) {
        first = ++order;
        handlerThread = std::this_thread::get_id();
        EXPECT_EQ(done, buffer);
    });
    buffer->addCompletedHandler([&](CommandBuffer*) { second = ++order; });
    EXPECT_EQ(CommandBuffer::kNotEnqueued, buffer->status());
    EXPECT_EQ(0, order.load()) << "nothing runs before commit";
    buffer->commit();
    buffer->waitUntilCompleted();
    EXPECT_EQ(CommandBuffer::kCompleted, buffer->status());
    EXPECT_EQ(1, first);
    EXPECT_EQ(2, second);
    EXPECT_NE(std::this_thread::get_id(), handlerThread);
    LogCapture log;
    // The buffer is already complete, so a handler can no longer join its list, and the attempt is
    // logged.
    buffer->addCompletedHandler([](CommandBuffer*) {});
    EXPECT_TRUE(log.Contains("after commit"));
    buffer->release();
}

// When a wait returns, the completion thread is done with the buffer: what
// its handlers held is gone before the buffer says it is complete, and the
// waiter's reference is the last one, so its release destroys the buffer
// on the waiter's thread. (A program that waits for its last buffer and
// ends at once tears the heap down under anything the completion thread
// still frees.)
TEST(MetalKit_Completion, AWaiterFindsTheCompletionThreadDoneWithTheBuffer)
{
    Queue q;
    // Notes the buffer's status at the moment its last holder lets go of it. It keeps a bare
    // pointer and does not retain the buffer, so it leaves the reference count checked below as it
    // is.
    struct Witness
    {
        CommandBuffer* buffer;
        std::atomic<int>* statusAtRelease;
        ~Witness() { statusAtRelease->store((int)buffer->status()); }
    };
    // The hand-over between the two threads can fall differently each time, so it is repeated with
    // a new buffer every round.
    for (int round = 0; round < 20; ++round)
    {
        CommandBuffer* buffer = q.Buffer();
        buffer->retain();
        // Drops the pool's reference and leaves the test's as the only one, which the check for a
        // count of 1 after the wait depends on.
        q.pool.drain();
        std::atomic<int> statusAtRelease{-1};
        {
            std::shared_ptr<Witness> witness(new Witness{buffer, &statusAtRelease});
            // The handler's copy of the pointer becomes the only one when this block ends, so the
            // witness lives exactly as long as the kit keeps the handler.
            buffer->addCompletedHandler([witness](CommandBuffer*) {});
        }
        EXPECT_EQ(-1, statusAtRelease.load()) << "the handler holds the witness until the buffer completes";
        // Taken while the buffer exists, so the count includes it and has to be one lower after
        // the release.
        const int64_t aliveBefore = MetalObjectsAlive();
        buffer->commit();
        buffer->waitUntilCompleted();
        // Waits for the witness's release, however late it comes.
        while (statusAtRelease.load() == -1)
            std::this_thread::yield();
        // The handler has to be destroyed while the buffer is still scheduled. Had the kit marked
        // it complete first, the witness would have noted that status instead.
        EXPECT_EQ((int)CommandBuffer::kScheduled, statusAtRelease.load())
            << "the handler's hold outlived the buffer's completion";
        EXPECT_EQ(1u, buffer->retainCount()) << "the completion thread still holds the buffer";
        buffer->release();
        EXPECT_EQ(aliveBefore - 1, MetalObjectsAlive()) << "the waiter's release destroys the buffer";
    }
}

TEST(MetalKit_Layer, AtMostThreeDrawablesAreInFlight)
{
    Queue q;
    Ref<Layer> layer(new Layer());
    layer->setDevice(CreateSystemDefaultDevice());
    layer->setPixelFormat(PixelFormatBGRA8Unorm_sRGB);
    layer->setDrawableSize(16, 8);
    // Keeps the wait short for the fourth nextDrawable() call, which cannot succeed while three
    // are out.
    layer->maximumDrawableWait = 0.01;
    LogCapture log;
    // A format the layer does not take: the call leaves the earlier one in place.
    layer->setPixelFormat(70);
    EXPECT_EQ(PixelFormatBGRA8Unorm_sRGB, layer->pixelFormat()) << "only 80 and 81";

    std::vector<Drawable*> drawables;
    for (int i = 0; i < 3; ++i)
    {
        Drawable* drawable = layer->nextDrawable();
        ASSERT_NE(nullptr, drawable);
        // The pool would otherwise be the only holder, and draining it further down would hand
        // these drawables back to the layer as well.
        drawable->retain();
        drawables.push_back(drawable);
    }
    EXPECT_EQ(16u, drawables[0]->texture()->width());
    EXPECT_EQ(8u, drawables[0]->texture()->height());
    EXPECT_EQ(PixelFormatBGRA8Unorm_sRGB, drawables[0]->texture()->pixelFormat());
    EXPECT_EQ(3, layer->drawablesInFlight());
    EXPECT_EQ(nullptr, layer->nextDrawable()) << "a fourth waits, then gives up";

    // Presented by a buffer that completes: back to the layer.
    CommandBuffer* buffer = q.Buffer();
    buffer->presentDrawable(drawables[0]);
    buffer->commit();
    buffer->waitUntilCompleted();
    EXPECT_TRUE(drawables[0]->presented());
    // The presented drawable stops counting when its buffer completes, although the test still
    // holds a reference to it.
    EXPECT_EQ(2, layer->drawablesInFlight());
    EXPECT_NE(nullptr, layer->nextDrawable());
    EXPECT_EQ(3, layer->drawablesInFlight());
    // Released unpresented: back as well (the pool held the new one).
    q.pool.drain();
    EXPECT_EQ(2, layer->drawablesInFlight());
    drawables[1]->release();
    EXPECT_EQ(1, layer->drawablesInFlight());
    // This one was counted back when it was presented, so its release must not lower the count
    // again. Only the third drawable takes it from 1 to 0.
    drawables[0]->release();
    drawables[2]->release();
    EXPECT_EQ(0, layer->drawablesInFlight());
}

// 1,000 committed buffers, each with a handler, from two threads: every
// handler runs once and every wait returns (the thread sanitizer build
// checks the hand-over).
TEST(MetalKit_Completion, AThousandCommittedBuffersWithHandlers)
{
    Ref<CommandQueue> queue(CreateSystemDefaultDevice()->newCommandQueue());
    std::atomic<int> handled{0};
    auto commitMany = [&](int count) {
        // Pools belong to a thread, so each of the two needs its own. Without one, autoreleasing a
        // new buffer would release it at once and return null.
        AutoreleasePool pool;
        std::vector<CommandBuffer*> buffers;
        for (int i = 0; i < count; ++i)
        {
            CommandBuffer* buffer = queue->commandBuffer();
            buffer->retain();
            buffer->addCompletedHandler([&](CommandBuffer*) { handled.fetch_add(1); });
            buffer->commit();
            buffers.push_back(buffer);
        }
        // The waits start only after all of this thread's buffers are committed, so many can be
        // pending at the same time.
        for (CommandBuffer* buffer : buffers)
        {
            buffer->waitUntilCompleted();
            buffer->release();
        }
    };
    std::thread other(commitMany, 500);
    commitMany(500);
    // The other thread uses the queue and the counter, both locals of this test, so it has to
    // finish before the total is read and before they go.
    other.join();
    EXPECT_EQ(1000, handled.load());
}
}  // namespace
