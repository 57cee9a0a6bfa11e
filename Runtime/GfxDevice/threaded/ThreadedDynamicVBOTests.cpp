// The threaded client's dynamic VBO: chunks staged on the client thread,
// their bytes sent when released and copied by the render thread into a
// chunk of the real device's dynamic VBO under the same number, draws sent
// as commands; what is sent for empty chunks, a chunk larger than the ring
// can hold at once, a device whose state is not valid, and a stress with a
// live render thread.

#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <random>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/RenderCommandWriters.h"
#include "Runtime/GfxDevice/threaded/Testing/StubGfxDeviceWorker.h"

namespace
{
// The real device's dynamic VBO: chunks in plain memory, every release and
// draw kept.
class FakeRealVBO final : public DynamicVBO
{
public:
    // One ReleaseChunk call, with copies of the released bytes so that later chunks cannot change
    // them.
    struct Released
    {
        int32_t chunkId;
        uint32_t vertexCount, indexCount;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };
    struct Drawn
    {
        int32_t chunkId;
        int rangeCount;
    };

    // Both pointers lead into the member vectors, so they hold only until the next GetChunk
    // reassigns those vectors.
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t, DynamicVBOChunkHandle& handle) override
    {
        ++gets;
        m_Stride = stride;
        m_Vertices.assign((size_t)stride * vertexCount, 0);
        m_Indices.assign(indexCount, 0);
        handle.vertexData = vertexCount != 0 ? m_Vertices.data() : nullptr;
        handle.indexData = indexCount != 0 ? m_Indices.data() : nullptr;
        return true;
    }
    // Copies just the counted part: 4 vertices at a stride of 12 keep 48 bytes. Counts of 0 still
    // add a record, with empty vectors, which is how a dropped chunk shows up.
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override
    {
        Released r{handle.chunkId, vertexCount, indexCount,
                   std::vector<uint8_t>(m_Vertices.begin(), m_Vertices.begin() + (long)((size_t)vertexCount * m_Stride)),
                   std::vector<uint16_t>(m_Indices.begin(), m_Indices.begin() + (long)indexCount)};
        released.push_back(std::move(r));
    }
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings&, uint32_t, VertexDeclaration*,
                   const DynamicVBODrawRange*, int rangeCount) override
    {
        drawn.push_back({handle.chunkId, rangeCount});
    }

    int gets = 0;
    std::vector<Released> released;
    std::vector<Drawn> drawn;

protected:
    void* AcquireVertexSpace(uint32_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void* AcquireIndexSpace(uint32_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void DrawChunkRanges(const DynamicVBOChunkHandle&, const ShaderChannelBindings&, uint32_t, VertexDeclaration*,
                         GfxDrawRange*, int, uint32_t) override
    {
    }
    void FinishChunkWrite(DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}

private:
    uint32_t m_Stride = 0;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
};

// Stays null until the real device's MakeDynamicVBO script runs, so some tests accept null. The
// tests look at it only after FinishGpu, when the render thread has finished the commands sent so
// far.
FakeRealVBO* s_RealVBO = nullptr;

// A threaded client over a recording device whose dynamic VBO is the fake;
// with the render thread's worker, or the stub that only decodes.
struct VBOClient
{
    // The script is installed before the worker starts with the device, so any dynamic VBO the
    // device makes through it is the fake.
    explicit VBOClient(bool stub)
    {
        client = QUARN_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(true, kGfxFactoryThreaded,
                                                                      stub ? &StubGfxDeviceWorker::Make : nullptr);
        real = QUARN_NEW(RecordingGfxDevice, kMemGfxDevice)();
        // Recording starts switched off; tests that count device calls switch it on themselves.
        real->SetRecording(false);
        real->scripts.MakeDynamicVBO = []() -> DynamicVBO* {
            s_RealVBO = QUARN_NEW(FakeRealVBO, kMemGfxDevice)();
            return s_RealVBO;
        };
        client->GetWorker()->StartWithDevice(real, true);
        client->AttachRealDevice(real);
        vbo = client->GetOrCreateDynamicVBO();
    }
    ~VBOClient()
    {
        QUARN_DELETE(client, kMemGfxDevice);
        // Cleared so that the next test does not see the previous test's fake.
        s_RealVBO = nullptr;
    }
    // A copy would delete the same client a second time.
    VBOClient(const VBOClient&) = delete;
    VBOClient& operator=(const VBOClient&) = delete;

    // The cast holds only for a VBOClient made with stub set to true.
    StubGfxDeviceWorker& Stub() { return *static_cast<StubGfxDeviceWorker*>(client->GetWorker()); }
    // Stages, fills with a pattern and releases a chunk.
    DynamicVBOChunkHandle Chunk(uint32_t stride, uint32_t vertices, uint32_t indices, uint32_t written,
                                uint32_t writtenIndices, uint8_t seed = 1)
    {
        DynamicVBOChunkHandle handle;
        EXPECT_TRUE(vbo->GetChunk(stride, vertices, indices, DynamicVBO::kPrimitiveTriangles, handle));
        // Fills all that was asked for, even when fewer vertices are released. The pattern wraps
        // at 256: with seed 3 the bytes run 3, 10, 17, and byte 37 is 262 - 256 = 6.
        for (size_t i = 0; i < (size_t)stride * vertices; ++i)
            static_cast<uint8_t*>(handle.vertexData)[i] = (uint8_t)(i * 7 + seed);
        for (uint32_t i = 0; i < indices; ++i)
            static_cast<uint16_t*>(handle.indexData)[i] = (uint16_t)(i + seed);
        // The release clears the handle's data pointers, but its chunk number and frame stamp
        // remain, and those are what DrawChunk needs.
        vbo->ReleaseChunk(handle, written, writtenIndices);
        return handle;
    }

    GfxDeviceClient* client = nullptr;
    RecordingGfxDevice* real = nullptr;
    DynamicVBO* vbo = nullptr;
};

// Returns the commands decoded since the last call and clears the list, so a call whose result is
// ignored discards earlier commands. FinishGpu makes the worker catch up first and adds one id of
// its own at the end, which is removed. Needs the stub worker.
std::vector<uint32_t> WrittenIds(VBOClient& c)
{
    c.client->FinishGpu();
    std::vector<uint32_t> ids = c.Stub().Ids();
    c.Stub().ClearIds();
    if (!ids.empty())
        ids.pop_back();  // the FinishGpu
    return ids;
}
}  // namespace

TEST(GfxThreaded_DynamicVBO, EmptyChunksAndTheirDrawsSendNothing)
{
    VBOClient c(true);
    ASSERT_NE(nullptr, c.vbo);
    // Drops whatever the setup sent, so the first case sees only its own commands.
    WrittenIds(c);
    const ShaderChannelBindings bindings;
    struct Case
    {
        const char* what;
        uint32_t vertices, indices, written, writtenIndices;
        std::vector<uint32_t> ids;
    };
    // The second and fourth cases both release 0 indices. The second sends nothing because 6 were
    // asked for; the fourth is sent because none were, and its 3 written vertices out of 4 are
    // enough.
    const Case cases[] = {
        {"4 vertices and 6 indices", 4, 6, 4, 6, {kRenderCmd_DynamicVBOSubmitChunk, kRenderCmd_DynamicVBODrawChunk}},
        {"indices asked for, none written", 4, 6, 4, 0, {}},
        {"no vertices written", 4, 6, 0, 6, {}},
        {"vertices only", 4, 0, 3, 0, {kRenderCmd_DynamicVBOSubmitChunk, kRenderCmd_DynamicVBODrawChunk}},
    };
    for (const Case& k : cases)
    {
        DynamicVBOChunkHandle handle = c.Chunk(12, k.vertices, k.indices, k.written, k.writtenIndices);
        c.vbo->DrawChunk(handle, bindings, 1, nullptr, nullptr, 0);
        EXPECT_EQ(k.ids, WrittenIds(c)) << k.what;
    }
    // Ranges whose first range has no vertices draw nothing.
    DynamicVBOChunkHandle handle = c.Chunk(12, 4, 0, 4, 0);
    // Discards the submit command, leaving only what the draw below might send.
    WrittenIds(c);
    const DynamicVBODrawRange empty = {12, 0, 0, 0, 0};
    c.vbo->DrawChunk(handle, bindings, 1, nullptr, &empty, 1);
    EXPECT_EQ(std::vector<uint32_t>{}, WrittenIds(c));
}

TEST(GfxThreaded_DynamicVBO, TheRenderThreadFillsAndDrawsTheRealChunkUnderTheSameNumber)
{
    VBOClient c(false);
    const ShaderChannelBindings bindings;
    // Seed 3 makes the six indices 3 to 8, which is what the check further down expects.
    DynamicVBOChunkHandle handle = c.Chunk(12, 4, 6, 4, 6, 3);
    const DynamicVBODrawRange range = {12, 0, 4, 0, 6};
    c.vbo->DrawChunk(handle, bindings, 1, nullptr, &range, 1);
    // 3 MiB of vertices through the 8 MiB ring, in 4096-byte pieces.
    DynamicVBOChunkHandle large = c.Chunk(48, 65536, 0, 65536, 0, 9);
    c.vbo->DrawChunk(large, bindings, 1, nullptr, nullptr, 0);
    // Waits for the render thread, so the fake's vectors no longer change while they are read and
    // the references into them stay valid.
    c.client->FinishGpu();
    ASSERT_NE(nullptr, s_RealVBO);
    ASSERT_EQ(2u, s_RealVBO->released.size());
    const FakeRealVBO::Released& small = s_RealVBO->released[0];
    EXPECT_EQ(handle.chunkId, small.chunkId);
    EXPECT_EQ(4u, small.vertexCount);
    EXPECT_EQ(6u, small.indexCount);
    for (size_t i = 0; i < small.vertices.size(); ++i)
        ASSERT_EQ((uint8_t)(i * 7 + 3), small.vertices[i]) << i;
    EXPECT_EQ((std::vector<uint16_t>{3, 4, 5, 6, 7, 8}), small.indices);
    const FakeRealVBO::Released& big = s_RealVBO->released[1];
    ASSERT_EQ((size_t)48 * 65536, big.vertices.size());
    // One flag for the whole comparison, which stops at the first wrong byte instead of making an
    // assertion for each of 3,145,728 bytes.
    bool same = true;
    for (size_t i = 0; i < big.vertices.size() && same; ++i)
        same = big.vertices[i] == (uint8_t)(i * 7 + 9);
    EXPECT_TRUE(same) << "the 3 MiB chunk arrived whole";
    ASSERT_EQ(2u, s_RealVBO->drawn.size());
    EXPECT_EQ(handle.chunkId, s_RealVBO->drawn[0].chunkId);
    EXPECT_EQ(1, s_RealVBO->drawn[0].rangeCount);
    EXPECT_EQ(large.chunkId, s_RealVBO->drawn[1].chunkId);
    EXPECT_EQ(0, s_RealVBO->drawn[1].rangeCount) << "no ranges: the whole chunk";
}

TEST(GfxThreaded_DynamicVBO, WithTheDeviceStateInvalidTheBytesAreConsumedAndTheDrawSkipped)
{
    VBOClient c(false);
    // Lets the render thread finish its earlier work before the scripts it may call are changed.
    c.client->FinishGpu();
    c.real->SetRecording(true);
    c.real->scripts.IsValidState = [] { return false; };
    const ShaderChannelBindings bindings;
    // 300 vertices of 16 bytes put 4800 bytes in the stream, which have to be read past although
    // no real chunk takes them.
    DynamicVBOChunkHandle handle = c.Chunk(16, 300, 0, 300, 0);
    c.vbo->DrawChunk(handle, bindings, 1, nullptr, nullptr, 0);
    // A marker command: if any chunk bytes were left unread, the reader would not find this
    // command at its start.
    c.client->SetDeviceValue(77);
    c.client->FinishGpu();
    EXPECT_FALSE(c.client->GetWorker()->HasStopped());
    EXPECT_TRUE(s_RealVBO == nullptr || (s_RealVBO->released.empty() && s_RealVBO->drawn.empty()));
    EXPECT_EQ(1, c.real->CountCalls(kGfxOp_SetDeviceValue)) << "the command after the chunk was read where it starts";
    // Removes the forced answer before the client is torn down.
    c.real->scripts.IsValidState = nullptr;
}

// A chunk whose staging cannot be had (more than 2 GiB of vertices) is
// refused with no memory in the handle; releasing and drawing it sends
// nothing, and the next chunk works.
TEST(GfxThreaded_DynamicVBO, AChunkThatCannotBeStagedIsRefusedAndSendsNothing)
{
    VBOClient c(true);
    WrittenIds(c);
    DynamicVBOChunkHandle handle;
    // 64 times 0x4000000 is 2^32 bytes, above the limit of 0x7FFFFFFF, so the request is refused
    // before any memory is asked for and the 6 indices are not staged either.
    EXPECT_FALSE(c.vbo->GetChunk(64, 0x4000000u, 6, DynamicVBO::kPrimitiveTriangles, handle));
    EXPECT_EQ(nullptr, handle.vertexData);
    EXPECT_EQ(nullptr, handle.indexData);
    // Passes the full counts on purpose: with nothing staged they are cut to 0, so the release
    // sends nothing and the draw that follows is recognised as empty.
    c.vbo->ReleaseChunk(handle, 0x4000000u, 6);
    c.vbo->DrawChunk(handle, ShaderChannelBindings(), 1, nullptr, nullptr, 0);
    EXPECT_EQ(std::vector<uint32_t>{}, WrittenIds(c));
    // Shows that the refusal leaves no state behind. The chunk is not drawn, so only the submit
    // command is expected.
    c.Chunk(12, 4, 6, 4, 6);
    EXPECT_EQ((std::vector<uint32_t>{kRenderCmd_DynamicVBOSubmitChunk}), WrittenIds(c));
}

// A chunk command whose counts promise more bytes than follow it is read to
// its end and dropped with an error: nothing reaches the real chunk, and the
// command after it is performed.
TEST(GfxThreaded_DynamicVBO, AChunkWhoseBytesDoNotMatchItsCountsIsDropped)
{
    VBOClient c(false);
    c.client->FinishGpu();
    c.real->SetRecording(true);
    LogCapture log;
    struct Case
    {
        const char* what;
        uint32_t vertexCount, indexCount;
        size_t vertexBytes, indexBytes;
    };
    // At 12 bytes a vertex, the counts call for 1200, 48 and 48 vertex bytes. The first case sends
    // too few and the third too many; the second sends the right 48 but only 2 of its 12 index
    // bytes.
    const Case cases[] = {
        {"100 vertices of 12 bytes, 12 bytes sent", 100, 0, 12, 0},
        {"4 vertices and 6 indices, 2 index bytes sent", 4, 6, 48, 2},
        {"4 vertices, 96 bytes sent", 4, 0, 96, 0},
    };
    // Large enough for the longest block sent from it, 96 bytes.
    const std::vector<uint8_t> bytes(256, 7);
    for (const Case& k : cases)
    {
        DynamicChunkPayload block = {};
        block.vertexStride = 12;
        block.vertexCount = k.vertexCount;
        block.indexCount = k.indexCount;
        block.primitiveType = DynamicVBO::kPrimitiveTriangles;
        // Written by hand because ReleaseChunk takes its counts and its bytes from the same
        // staging arrays. The order must match what PerformDynamicVBOSubmitChunk reads: the block,
        // the vertex bytes, then index bytes only for a nonzero index count.
        RenderCommandWriter& w = c.client->GetWriter();
        w.BeginCommand(kRenderCmd_DynamicVBOSubmitChunk);
        w.Block8(&block, (int32_t)sizeof(block));
        w.Large(bytes.data(), k.vertexBytes);
        if (k.indexCount != 0)
            w.Large(bytes.data(), k.indexBytes);
        w.EndCommand(kRenderCmd_DynamicVBOSubmitChunk);
        c.client->SetDeviceValue(5);
        c.client->FinishGpu();
        EXPECT_FALSE(c.client->GetWorker()->HasStopped()) << k.what;
        // The real chunk is taken before the mismatch is known, and is then released with zero
        // counts, so a last record with 0 vertices is the expected result.
        EXPECT_TRUE(s_RealVBO == nullptr || s_RealVBO->released.empty() ||
                    s_RealVBO->released.back().vertexCount == 0)
            << k.what;
    }
    EXPECT_EQ(3, c.real->CountCalls(kGfxOp_SetDeviceValue)) << "each command after a dropped chunk ran";
    EXPECT_EQ(3, log.Count("do not match its counts"));
}

// 500 frames of chunks of random sizes with a live render thread: every
// byte arrives, in bounded time (the thread sanitizer build checks races).
TEST(GfxThreaded_DynamicVBO, FiveHundredFramesOfRandomChunks)
{
    VBOClient c(false);
    // A fixed seed gives the same sizes on every run, so a failure can be repeated.
    std::mt19937 random(99);
    const ShaderChannelBindings bindings;
    uint64_t sentVertices = 0;
    size_t chunks = 0;
    for (int frame = 0; frame < 500; ++frame)
    {
        c.client->StartFrame();
        // One to four chunks a frame, so the staging arrays are used again several times within
        // many frames.
        const int count = 1 + (int)(random() % 4);
        for (int i = 0; i < count; ++i)
        {
            const uint32_t vertices = 1 + random() % 2000;
            // About half of the chunks have no indices, which exercises both forms of the submit
            // command. The others have as many indices as vertices, at most 2000, so the values
            // fit in 16 bits.
            const uint32_t indices = random() % 2 == 0 ? 0 : vertices;
            // Everything asked for is also written, so no chunk is empty and each must give one
            // release and one draw. The seed is the frame number cut to 8 bits, so it starts again
            // at 0 in frame 256.
            DynamicVBOChunkHandle handle = c.Chunk(20, vertices, indices, vertices, indices, (uint8_t)frame);
            c.vbo->DrawChunk(handle, bindings, 1, nullptr, nullptr, 0);
            sentVertices += vertices;
            ++chunks;
        }
        c.client->FinishFrame();
        c.client->ShowFrame();
    }
    // The totals are compared only after the render thread has performed all the commands.
    c.client->FinishGpu();
    EXPECT_FALSE(c.client->GetWorker()->HasStopped());
    ASSERT_NE(nullptr, s_RealVBO);
    EXPECT_EQ(chunks, s_RealVBO->released.size());
    EXPECT_EQ(chunks, s_RealVBO->drawn.size());
    uint64_t receivedVertices = 0;
    for (const FakeRealVBO::Released& r : s_RealVBO->released)
        receivedVertices += r.vertexCount;
    EXPECT_EQ(sentVertices, receivedVertices);
}
