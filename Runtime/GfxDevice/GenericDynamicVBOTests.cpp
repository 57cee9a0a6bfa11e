/*
 * Checks handle lifetimes, chunk packing, buffer sizing, quad expansion and draw arguments against
 * devices that do no real drawing. The recording device logs its calls as text and lets a test
 * replace single operations, so expectations compare strings such as "vb1:256" or make a call
 * fail. The null device serves where the log is not needed. The frame counter is static and
 * carries over between tests, so expectations are written relative to the current frame rather
 * than to fixed numbers.
 */
#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Metal's configuration; the tests pass a null declaration, which the
// recording device logs and the null device ignores.
GenericDynamicVBO* MakeMetalStyleVBO(GfxDevice& device)
{
    // Minimum sizes of 4 MiB for vertices and 64 KiB for indices. The caller owns the result.
    return new GenericDynamicVBO(device, 2, 0x400000, 0x10000);
}

// One string per draw: index buffer, vertex streams, then ranges. Argument 2, the stream count, is
// left out.
std::vector<std::string> DrawRangeTexts(const RecordingGfxDevice& device)
{
    std::vector<std::string> texts;
    for (const RecordedGfxCall* call : device.GetCallsTo(kGfxOp_DrawFromBuffers))
        texts.push_back(call->arguments[0].text + " " + call->arguments[1].text + " " + call->arguments[3].text);
    return texts;
}

// One "buffer:bytes" string per fill, in call order, so a list comparison also proves that no
// other fill took place.
std::vector<std::string> FillSizes(const RecordingGfxDevice& device)
{
    std::vector<std::string> sizes;
    for (const RecordedGfxCall* call : device.GetCallsTo(kGfxOp_FillBuffer))
        sizes.push_back(call->arguments[0].text + ":" + call->arguments[3].text);
    return sizes;
}
}  // namespace

TEST(GfxDevice_DynamicVBO, HandlesFollowTheFrameOnTheMainThreadAndCarryBit31OffIt)
{
    const DynamicVBOChunkHandle fresh;
    EXPECT_EQ(nullptr, fresh.vertexData);
    EXPECT_EQ(nullptr, fresh.indexData);
    EXPECT_EQ(-1, fresh.chunkId);
    EXPECT_EQ(0u, fresh.frameStamp);

    NullGfxDevice device;
    GenericDynamicVBO vbo(device, 2, 256, 256);
    EXPECT_FALSE(vbo.IsChunkValid(fresh));

    // Starts a fresh frame, so that the ids below begin at 0.
    DynamicVBO::AdvanceFrame();
    const uint32_t frame = DynamicVBO::GetCurrentFrame();
    const DynamicVBOChunkHandle first = vbo.NewChunkHandle();
    const DynamicVBOChunkHandle second = vbo.NewChunkHandle();
    EXPECT_EQ(0, first.chunkId);
    EXPECT_EQ(1, second.chunkId);
    // The top bit is masked off because it is reserved for off-main-thread handles.
    EXPECT_EQ(frame & 0x7FFFFFFFu, first.frameStamp);
    EXPECT_TRUE(vbo.IsChunkValid(first));
    EXPECT_EQ(frame, DynamicVBO::AdvanceFrame()) << "the number of the frame that ended";
    EXPECT_FALSE(vbo.IsChunkValid(first));
    EXPECT_EQ(0, vbo.NewChunkHandle().chunkId) << "the counter restarts each frame";

    // A VBO made on another thread (the render thread's device).
    GenericDynamicVBO* renderThreadVBO = nullptr;
    // The thread ends before the VBO is used. Every later call on it comes from the main thread,
    // yet its handles still carry bit 31, so what counts is the thread that constructed it.
    std::thread([&] { renderThreadVBO = new GenericDynamicVBO(device, 2, 256, 256); }).join();
    ASSERT_TRUE(renderThreadVBO->IsOwnedOffMainThread());
    renderThreadVBO->EndFrame(0);
    const DynamicVBOChunkHandle other = renderThreadVBO->NewChunkHandle();
    EXPECT_EQ(0, other.chunkId);
    EXPECT_EQ(0x80000000u, other.frameStamp);
    EXPECT_EQ(1, renderThreadVBO->NewChunkHandle().chunkId);
    DynamicVBO::AdvanceFrame();
    // The frame has advanced since this handle was made, which would have invalidated a
    // main-thread handle.
    EXPECT_TRUE(renderThreadVBO->IsChunkValid(other));
    EXPECT_TRUE(vbo.IsChunkValid(other)) << "bit 31 is not tied to a frame";

    // GetChunk: a handle of an earlier frame is replaced on the main thread
    // and kept on the render thread.
    DynamicVBOChunkHandle kept;
    kept.chunkId = 5;
    // The mask keeps bit 31 clear even if the subtraction wraps, so this is a plain main-thread
    // stamp from one frame back.
    kept.frameStamp = (DynamicVBO::GetCurrentFrame() - 1) & 0x7FFFFFFFu;
    // Both VBOs get the same stale handle, so the different outcomes come from the owning thread
    // alone.
    DynamicVBOChunkHandle replaced = kept;
    EXPECT_TRUE(renderThreadVBO->GetChunk(4, 4, 0, 0, kept));
    EXPECT_EQ(5, kept.chunkId);
    EXPECT_TRUE(vbo.GetChunk(4, 4, 0, 0, replaced));
    EXPECT_EQ(0, replaced.chunkId);
    EXPECT_EQ(DynamicVBO::GetCurrentFrame() & 0x7FFFFFFFu, replaced.frameStamp);
    vbo.ReleaseChunk(replaced, 4, 0);
    renderThreadVBO->ReleaseChunk(kept, 4, 0);
    delete renderThreadVBO;
}

TEST(GfxDevice_DynamicVBO, EmptyAndUnwrittenChunksDrawNothing)
{
    RecordingGfxDevice device;
    GenericDynamicVBO vbo(device, 2, 1024, 1024);
    const ShaderChannelBindings bindings;

    DynamicVBOChunkHandle empty;
    // Reserving nothing succeeds, but leaves both pointers null.
    ASSERT_TRUE(vbo.GetChunk(16, 0, 0, DynamicVBO::kPrimitiveTriangles, empty));
    EXPECT_EQ(nullptr, empty.vertexData);
    EXPECT_EQ(nullptr, empty.indexData);
    vbo.ReleaseChunk(empty, 0, 0);
    vbo.DrawChunk(empty, bindings, 1, nullptr, nullptr, 0);

    DynamicVBOChunkHandle indexed;
    ASSERT_TRUE(vbo.GetChunk(16, 4, 6, DynamicVBO::kPrimitiveTriangles, indexed));
    EXPECT_NE(nullptr, indexed.vertexData);
    EXPECT_NE(nullptr, indexed.indexData);
    // Six indices were reserved and none is kept, so the indexed chunk has nothing to draw
    // although its vertices were written.
    vbo.ReleaseChunk(indexed, 4, 0);
    vbo.DrawChunk(indexed, bindings, 1, nullptr, nullptr, 0);
    EXPECT_EQ(0, device.CountCalls(kGfxOp_DrawFromBuffers));

    // A handle from a finished frame has no record: nothing is released or
    // drawn.
    DynamicVBOChunkHandle stale;
    ASSERT_TRUE(vbo.GetChunk(16, 4, 0, DynamicVBO::kPrimitiveTriangles, stale));
    vbo.ReleaseChunk(stale, 4, 0);
    // The frame counter does not move here. The mask keeps the stamp's low bit, which selects the
    // table to clear, so the record of this handle is the one that goes.
    vbo.EndFrame(stale.frameStamp & 0xFFFF);
    EXPECT_EQ(nullptr, vbo.GetChunkInfo(stale));
    vbo.DrawChunk(stale, bindings, 1, nullptr, nullptr, 0);
    EXPECT_EQ(0, device.CountCalls(kGfxOp_DrawFromBuffers));
}

TEST(GfxDevice_DynamicVBO, QuadsAreExpandedToTrianglesOnRelease)
{
    struct Case
    {
        const char* name;
        uint32_t vertices;
        std::vector<uint16_t> corners;  // empty: a chunk without indices
        std::vector<uint16_t> expected;
    };
    // A quad a, b, c, d becomes the triangles a, b, c and a, c, d. In the first case corners 7, 6,
    // 5, 4 give 7, 6, 5, 7, 5, 4, and the three left over are dropped. Without indices the corners
    // are numbered in order, so eight vertices make two quads and 12 indices.
    const Case cases[] = {
        {"seven corners make one quad", 8, {7, 6, 5, 4, 3, 2, 1}, {7, 6, 5, 7, 5, 4}},
        {"three corners make none", 4, {0, 1, 2}, {}},
        {"eight plain vertices", 8, {}, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingGfxDevice device;
        GenericDynamicVBO vbo(device, 2, 1024, 1024);
        DynamicVBOChunkHandle chunk;
        const uint32_t indexCount = (uint32_t)c.corners.size();
        ASSERT_TRUE(vbo.GetChunk(12, c.vertices, indexCount, DynamicVBO::kPrimitiveQuads, chunk));
        if (indexCount != 0)
        {
            // No index buffer exists yet at this point, so the corners are written to memory
            // outside the device's buffers.
            ASSERT_NE(nullptr, chunk.indexData);
            std::memcpy(chunk.indexData, c.corners.data(), indexCount * 2);
        }
        EXPECT_EQ(0, device.CountCalls(kGfxOp_NewIndexBuffer)) << "quad indices take index space at release";
        // Asking to release more than was reserved is cut to the reserve.
        vbo.ReleaseChunk(chunk, c.vertices + 100, indexCount + 100);
        const DynamicVBOChunkInfo* info = vbo.GetChunkInfo(chunk);
        ASSERT_NE(nullptr, info);
        // The record is rewritten as an indexed triangle list, even for the chunk that had no
        // indices.
        EXPECT_EQ(DynamicVBO::kPrimitiveTriangles, info->primitiveType);
        EXPECT_TRUE(info->hasIndices);
        EXPECT_EQ(c.vertices, info->vertexCount);
        ASSERT_EQ(c.expected.size(), info->indexCount);
        if (!c.expected.empty())
        {
            // Release has pointed the handle at the expanded indices, so they can be read back
            // through it.
            ASSERT_NE(nullptr, chunk.indexData);
            const uint16_t* written = static_cast<const uint16_t*>(chunk.indexData);
            EXPECT_EQ(c.expected, std::vector<uint16_t>(written, written + c.expected.size()));
        }
        vbo.DrawChunk(chunk, ShaderChannelBindings(), 1, nullptr, nullptr, 0);
        EXPECT_EQ(c.expected.empty() ? 0 : 1, device.CountCalls(kGfxOp_DrawFromBuffers));
        // Positions move by the clamped counts: 8 vertices of 12 bytes give 96, and 6 indices give
        // 12.
        EXPECT_EQ(c.vertices * 12, vbo.GetVertexWritePosition());
        EXPECT_EQ(c.expected.size() * 2, vbo.GetIndexWritePosition());
    }
}

TEST(GfxDevice_DynamicVBO, PackedChunksAlignToTheStrideAndAnExactFitOpensTheNextBuffer)
{
    RecordingGfxDevice device;
    GenericDynamicVBO vbo(device, 2, 256, 64);
    DynamicVBOChunkHandle a, b, c;
    // The 3 indices take 6 bytes, which leaves the index position off the stride for the third
    // chunk.
    ASSERT_TRUE(vbo.GetChunk(12, 10, 3, 0, a));  // 120 vertex bytes
    vbo.ReleaseChunk(a, 10, 3);
    // Byte 120 rounds up to 128 for stride 16, and 128 more bytes reach 256, which does not count
    // as fitting.
    ASSERT_TRUE(vbo.GetChunk(16, 8, 0, 0, b));  // from 128 to 256: the exact end
    vbo.ReleaseChunk(b, 8, 0);
    EXPECT_EQ(0u, vbo.GetChunkInfo(a)->vertexByteOffset);
    EXPECT_EQ(0u, vbo.GetChunkInfo(b)->vertexByteOffset) << "a chunk ending at the buffer's end opens the next";
    EXPECT_EQ(1, vbo.GetCurrentVertexBuffer());
    ASSERT_TRUE(vbo.GetChunk(12, 2, 3, 0, c));
    vbo.ReleaseChunk(c, 2, 3);
    // The second chunk left the position at 128 in the second buffer, and (128 + 11) / 12 * 12 =
    // 132.
    EXPECT_EQ(132u, vbo.GetChunkInfo(c)->vertexByteOffset) << "128 rounded up to a multiple of 12";
    EXPECT_EQ(12u, vbo.GetChunkInfo(c)->indexByteOffset) << "6 rounded up to the chunk's vertex stride";
    EXPECT_EQ(vbo.GetVertexBuffer(1), vbo.GetChunkInfo(c)->vertexBuffer);
    // The third chunk adds no fill: it fits behind earlier data in both the second vertex buffer
    // and the index buffer.
    EXPECT_EQ((std::vector<std::string>{"vb1:256", "ib1:64", "vb2:256"}), FillSizes(device));

    // The next frame starts at byte 0 of buffer 0, reusing the buffers.
    DynamicVBO::AdvanceFrame();
    // The counter has already advanced, so the frame that ended is one less.
    vbo.EndFrame(DynamicVBO::GetCurrentFrame() - 1);
    DynamicVBOChunkHandle d;
    ASSERT_TRUE(vbo.GetChunk(12, 10, 3, 0, d));
    vbo.ReleaseChunk(d, 10, 3);
    EXPECT_EQ(vbo.GetVertexBuffer(0), vbo.GetChunkInfo(d)->vertexBuffer);
    EXPECT_EQ(0u, vbo.GetChunkInfo(d)->vertexByteOffset);
    // Still the three fills from before, because mode 2 keeps a buffer that is large enough.
    EXPECT_EQ(3u, FillSizes(device).size());
    EXPECT_EQ(2u, vbo.GetVertexBufferCount());
}

TEST(GfxDevice_DynamicVBO, MetalSizesGrowToPowersOfTwoAndSingleChunkBuffersAreExact)
{
    RecordingGfxDevice device;
    std::unique_ptr<GenericDynamicVBO> metal(MakeMetalStyleVBO(device));
    DynamicVBOChunkHandle small, large;
    // Raised to the minimum, 0x400000 = 4,194,304 bytes.
    ASSERT_TRUE(metal->GetChunk(4, 25, 0, 0, small));  // 100 bytes
    metal->ReleaseChunk(small, 25, 0);
    // Starting after the first 100 bytes it cannot fit in 4,194,304, so it opens a second buffer,
    // sized to the next power of two, 8,388,608.
    ASSERT_TRUE(metal->GetChunk(4, 1250000, 0, 0, large));  // 5,000,000 bytes
    metal->ReleaseChunk(large, 1250000, 0);
    EXPECT_EQ((std::vector<std::string>{"vb1:4194304", "vb2:8388608"}), FillSizes(device));
    for (const RecordedGfxCall* call : device.GetCallsTo(kGfxOp_FillBuffer))
        EXPECT_EQ("2", call->arguments[1].text) << "the usage mode";
    metal.reset();
    // The destructor frees both vertex buffers; no index buffer was ever made, as neither chunk
    // had indices.
    EXPECT_EQ(2, device.CountCalls(kGfxOp_FreeBuffer));

    struct Case
    {
        uint32_t usage, current;
        uint64_t requested, expected;
    };
    // Columns are usage mode, current size, request and result. The last row asks for one byte
    // more than 2^31, which has no 32-bit power of two above it and gives 0.
    const Case sizes[] = {{1, 100, 100, 0},   {1, 100, 60, 60},        {4, 64, 64, 0},
                          {4, 64, 32, 32},    {2, 4096, 4096, 0},      {2, 4096, 4097, 8192},
                          {2, 0, 100, 128},   {2, 0, 0x80000001u, 0}};
    for (const Case& c : sizes)
        EXPECT_EQ(c.expected, GenericDynamicVBO::ComputeBufferSize(c.usage, c.current, c.requested))
            << c.usage << " " << c.current << " " << c.requested;

    // Usage mode 1 (OpenGL ES): every chunk its own buffer at its size; the
    // next frame reuses them and resizes only what differs.
    RecordingGfxDevice gles;
    // Minimums of 0 let the exact chunk size through.
    GenericDynamicVBO single(gles, 1, 0, 0);
    for (int frame = 0; frame < 2; ++frame)
    {
        DynamicVBOChunkHandle x, y;
        ASSERT_TRUE(single.GetChunk(8, 3, 0, 0, x));
        single.ReleaseChunk(x, 3, 0);
        // 40 bytes in the first frame and 48 in the second, so this buffer is refilled while the
        // 24-byte one is kept.
        ASSERT_TRUE(single.GetChunk(8, frame == 0 ? 5 : 6, 0, 0, y));
        // Releasing 2 vertices moves the write position to 16, but the next chunk starts at 0 of
        // another buffer anyway.
        single.ReleaseChunk(y, 2, 0);
        EXPECT_EQ(0u, single.GetChunkInfo(y)->vertexByteOffset);
        single.EndFrame(DynamicVBO::AdvanceFrame());
    }
    EXPECT_EQ((std::vector<std::string>{"vb1:24", "vb2:40", "vb2:48"}), FillSizes(gles));
}

TEST(GfxDevice_DynamicVBO, DrawRangesBecomeVertexNumbersPastTheChunkOffset)
{
    RecordingGfxDevice device;
    GenericDynamicVBO vbo(device, 2, 1024, 1024);
    DynamicVBOChunkHandle first, indexed, plain;
    ASSERT_TRUE(vbo.GetChunk(16, 4, 0, 0, first));  // 64 bytes: the next chunk starts at 80
    vbo.ReleaseChunk(first, 4, 0);
    // Byte 64 rounds up to 80 for stride 20. The 160 bytes of this chunk then end at 240, already
    // a multiple of 20, where the next one starts.
    ASSERT_TRUE(vbo.GetChunk(20, 8, 12, 0, indexed));
    vbo.ReleaseChunk(indexed, 8, 12);
    ASSERT_TRUE(vbo.GetChunk(20, 6, 0, 1, plain));
    vbo.ReleaseChunk(plain, 6, 0);
    ASSERT_EQ(80u, vbo.GetChunkInfo(indexed)->vertexByteOffset);
    ASSERT_EQ(240u, vbo.GetChunkInfo(plain)->vertexByteOffset);

    const ShaderChannelBindings bindings;
    // Drops the setup calls, so the log below starts with the first draw.
    device.ClearCalls();
    // Without ranges the whole chunk is drawn: 12 indices with base vertex 80 / 20 = 4.
    vbo.DrawChunk(indexed, bindings, 1, nullptr, nullptr, 0);
    // Fields are stride, vertex byte offset, vertex count, first index byte and index count. The
    // second range gives stride 0 and is still drawn at 20; its base vertex is (80 + 80) / 20 = 8.
    const DynamicVBODrawRange halves[2] = {{20, 0, 4, 0, 6}, {0, 80, 4, 12, 6}};
    vbo.DrawChunk(indexed, bindings, 1, nullptr, halves, 2);
    // Without indices the offset goes into the first vertex instead: (240 + 60) / 20 = 15.
    const DynamicVBODrawRange tail = {20, 60, 3, 0, 0};
    vbo.DrawChunk(plain, bindings, 1, nullptr, &tail, 1);
    // (topology, first index byte, index count, base vertex, first vertex,
    // vertex count, instances)
    EXPECT_EQ((std::vector<std::string>{
                  "ib1 [(vb1, 20)] [(0, 0, 12, 4, 0, 8, 0)]",
                  "ib1 [(vb1, 20)] [(0, 0, 6, 4, 0, 4, 0), (0, 12, 6, 8, 0, 4, 0)]",
                  "null [(vb1, 20)] [(1, 0, 0, 0, 15, 3, 0)]",
              }),
              DrawRangeTexts(device));

    // More ranges than the stack holds go through a temporary block.
    std::vector<DynamicVBODrawRange> many(DynamicVBO::kStackDrawRanges + 1, DynamicVBODrawRange{20, 0, 1, 0, 0});
    vbo.DrawChunk(plain, bindings, 1, nullptr, many.data(), (int)many.size());
    const std::vector<const RecordedGfxCall*> draws = device.GetCallsTo(kGfxOp_DrawFromBuffers);
    // Three draws came before, so index 3 is the large one. Its argument 4 is the range count,
    // which shows that all ranges went out in a single call.
    ASSERT_EQ(4u, draws.size());
    EXPECT_EQ(std::to_string(many.size()), draws[3]->arguments[4].text);
}

TEST(GfxDevice_DynamicVBO, AFailedBufferWriteFailsTheChunkAndReservesNothing)
{
    RecordingGfxDevice device;
    GenericDynamicVBO vbo(device, 2, 256, 64);
    // Buffers can still be made and sized; opening them for writing is what fails.
    device.scripts.BeginBufferWrite = [](GfxBuffer*, uint64_t, uint64_t) -> void* { return nullptr; };
    DynamicVBOChunkHandle chunk;
    EXPECT_FALSE(vbo.GetChunk(16, 4, 6, 0, chunk));
    EXPECT_EQ(nullptr, chunk.vertexData);
    EXPECT_EQ(nullptr, chunk.indexData);
    // Releasing and drawing a chunk that was never granted must have no effect.
    vbo.ReleaseChunk(chunk, 4, 6);
    EXPECT_EQ(0u, vbo.GetVertexWritePosition());
    vbo.DrawChunk(chunk, ShaderChannelBindings(), 1, nullptr, nullptr, 0);
    EXPECT_EQ(0, device.CountCalls(kGfxOp_DrawFromBuffers));

    // A buffer that does not grow as asked fails the chunk as well.
    device.scripts.BeginBufferWrite = nullptr;
    // The replacement leaves the buffer's size alone. The 1,600 bytes do not fit in the 256-byte
    // first buffer, so a second one is made. It stays at size 0, and the size check after the fill
    // rejects it.
    device.scripts.FillBuffer = [](GfxBuffer*, int, int, uint64_t, const void*, uint32_t) {};
    DynamicVBOChunkHandle unsized;
    EXPECT_FALSE(vbo.GetChunk(16, 100, 0, 0, unsized));
}

TEST(GfxDevice_DynamicVBO, ChunkTrafficAllocatesNothingInTheSteadyState)
{
    NullGfxDevice device;
    GenericDynamicVBO vbo(device, 2, 0x100000, 0x10000);
    const ShaderChannelBindings bindings;
    auto frame = [&](int chunks) {
        for (int i = 0; i < chunks; ++i)
        {
            DynamicVBOChunkHandle chunk;
            // Every third chunk is quads without indices. Its 64 vertices expand to 16 quads, or
            // 96 indices, so both kinds end up using the same index space.
            const int32_t type = i % 3 == 0 ? DynamicVBO::kPrimitiveQuads : DynamicVBO::kPrimitiveTriangles;
            if (!vbo.GetChunk(24, 64, type == DynamicVBO::kPrimitiveQuads ? 0 : 96, type, chunk))
                continue;
            std::memset(chunk.vertexData, 0, 24 * 64);
            vbo.ReleaseChunk(chunk, 64, type == DynamicVBO::kPrimitiveQuads ? 0 : 96);
            vbo.DrawChunk(chunk, bindings, 1, nullptr, nullptr, 0);
        }
        vbo.EndFrame(DynamicVBO::AdvanceFrame());
    };
    // Two warm-up frames, because records alternate between two tables by frame parity and both
    // must reach full size. At 100 chunks a frame, 153,600 vertex bytes and 19,200 index bytes
    // stay within one buffer of each kind.
    frame(100);
    frame(100);
    const uint64_t before = GetThreadAllocationCount();
    for (int i = 0; i < 100; ++i)
        frame(100);
    // Sampled before any message is built, so 100 further frames must leave the count exactly
    // where it was.
    EXPECT_EQ(before, GetThreadAllocationCount());
}
