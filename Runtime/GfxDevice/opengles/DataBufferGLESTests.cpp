// Data buffers and the buffer pool on the GL fake.

#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using glesfake::Call;

namespace
{
// Every argument is held as a double, whether it is an enum, a size, an object name or an address.
// The values used here are whole numbers far below 2^53, so a recorded call and an expected one
// can be compared exactly.
Call BufCall(const char* name, std::vector<double> args = {})
{
    return Call{name, std::move(args)};
}

// The interface on the fake, current for the pool, and a pool of its own
// (not the process-wide one).
struct PoolFixtureGLES : glestest::FakeGLInterface
{
    // The order matters: capabilities are adjusted before the pool exists, and the fake is made
    // current before the pool is constructed. The log is cleared last, so the call lists a test
    // expects start with the test's own first GL call.
    explicit PoolFixtureGLES(int level, std::function<void(GfxDeviceCaps&)> adjust = nullptr)
        : glestest::FakeGLInterface(level)
    {
        // Refill runs only after an adjustment; without one the base class's setup for the level
        // stands.
        if (adjust)
        {
            adjust(caps);
            Refill();
        }
        gl.ResetState();
        previous = SetCurrentGLInterfaceGLES(&gl);
        pool = QUARN_NEW(DataBufferPoolGLES, kMemGfxDevice)();
        fake.ClearCalls();
    }
    // Deleting the pool issues GL deletes for the buffers and fences it still holds, so it must
    // happen while the fake is still current. Only then does the earlier interface come back,
    // which lets fixtures nest as long as they end in reverse order.
    ~PoolFixtureGLES()
    {
        QUARN_DELETE(pool, kMemGfxDevice);
        SetCurrentGLInterfaceGLES(previous);
    }
    // A new pool starts in frame 4, so Advance(3) on a fresh fixture leads to frame 7. The frame
    // numbers expected in the tests below follow from this.
    void Advance(int frames)
    {
        for (int i = 0; i < frames; ++i)
            pool->AdvanceFrame();
    }

    GLInterfaceGLES* previous = nullptr;
    // Owned by the fixture. A test that deletes the pool itself has to set this to null, or the
    // destructor would delete it a second time.
    DataBufferPoolGLES* pool = nullptr;
};
}

// The numeric usage values are part of what is checked: 0 to 2 are the vertex usages, 3 is written
// by the GPU, 4 to 6 are the index usages, and 7 to 10 are the rest. Renumbering the enumeration
// means reordering the table and the loops here.
TEST(GfxDeviceGLES_DataBuffer, UsagesGiveHintsAndTargetClasses)
{
    // The position in the table is the usage value, so a new usage needs an entry here at its own
    // index, or the loop up to kDataBufferUsageCount reads past the end.
    const GLenum hints[] = {GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW,  GL_STATIC_COPY,
                            GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW,  GL_STATIC_DRAW,
                            GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};
    for (int usage = 0; usage < kDataBufferUsageCount; ++usage)
        EXPECT_EQ(hints[usage], DataBufferUsageHintGLES(usage)) << usage;
    // Values just outside the range on either side give 0, which is none of the GL hints.
    EXPECT_EQ(0u, DataBufferUsageHintGLES(11));
    EXPECT_EQ(0u, DataBufferUsageHintGLES(-1));

    struct Case
    {
        const char* what;
        bool mali, copyBuffers;
        int vertex, gpuWritten, index, other;
    };
    // The first two rows show that the Mali flag wins over copy buffer support for vertex and
    // index data. Copy buffer support then only decides where the remaining usages go.
    const Case cases[] = {
        {"buffers keep their targets", true, true, kGLBufferArray, kGLBufferCopyWrite, kGLBufferElementArray,
         kGLBufferCopyWrite},
        {"buffers keep their targets, no copies", true, false, kGLBufferArray, kGLBufferArray, kGLBufferElementArray,
         kGLBufferArray},
        {"copy buffers", false, true, kGLBufferCopyWrite, kGLBufferCopyWrite, kGLBufferCopyWrite, kGLBufferCopyWrite},
        {"neither", false, false, kGLBufferArray, kGLBufferArray, kGLBufferElementArray, kGLBufferArray},
    };
    for (const Case& c : cases)
    {
        GraphicsCapsGLES gles;
        gles.maliBufferWorkaround = c.mali;
        gles.hasCopyBuffer = c.copyBuffers;
        for (int usage : {0, 1, 2})
            EXPECT_EQ(c.vertex, DataBufferTargetIndexGLES(usage, gles)) << c.what;
        EXPECT_EQ(c.gpuWritten, DataBufferTargetIndexGLES(3, gles)) << c.what;
        for (int usage : {4, 5, 6})
            EXPECT_EQ(c.index, DataBufferTargetIndexGLES(usage, gles)) << c.what;
        // 11 is no valid usage but still gets a target, the same one as the general usages, so a
        // buffer made with it can be bound.
        for (int usage : {7, 8, 9, 10, 11})
            EXPECT_EQ(c.other, DataBufferTargetIndexGLES(usage, gles)) << c.what;
    }
}

// Each block has its own fixture, because the way to zero a buffer depends on the capabilities: a
// clear call, a mapping, or nothing at all.
TEST(GfxDeviceGLES_DataBuffer, ConstructionZeroFillAndAnInvalidUsage)
{
    {
        PoolFixtureGLES f(2);
        glestest::ConsoleCaptureGLES console;
        // Usage 11 is reported but still gives a working buffer. Its hint falls back to
        // GL_DYNAMIC_DRAW, although the lookup function itself returns 0 for 11.
        DataBufferGLES* buffer = f.pool->Acquire(64, 11, false);
        EXPECT_EQ("ERROR: Invalid DataBufferGLES usage: 11", console.Get());
        EXPECT_EQ(static_cast<GLenum>(GL_DYNAMIC_DRAW), buffer->GetUsageHint());
        EXPECT_TRUE(f.fake.calls.empty()) << "no storage until needed";
        // No pool serves it again: released, it is destroyed.
        buffer->Upload(0, 64, nullptr);
        // The buffer was never marked as used, so nothing delays its destruction. The upload
        // before gave it a GL name, which is why exactly one delete shows up.
        f.pool->Release(buffer);
        EXPECT_EQ(0u, f.pool->GetFreeCount());
        EXPECT_EQ(1, f.fake.Count("glDeleteBuffers"));
    }
    {
        // Clear-buffer support clears the whole buffer.
        PoolFixtureGLES f(12, [](GfxDeviceCaps& c) { c.gles.hasClearBufferObject = true; });
        // Fixes the name that the next glGenBuffers hands out, so the bind call can be expected
        // with 5.
        f.fake.nextName = 5;
        DataBufferGLES* buffer = f.pool->Acquire(64, kDataBufferUniform, true);
        const std::vector<Call> expected = {
            BufCall("glGenBuffers", {1}),
            BufCall("glBindBuffer", {GL_COPY_WRITE_BUFFER, 5}),
            BufCall("glBufferData", {GL_COPY_WRITE_BUFFER, 64, 0, GL_DYNAMIC_DRAW}),
            BufCall("glClearBufferData", {GL_COPY_WRITE_BUFFER, GL_R32UI, GL_RED, GL_UNSIGNED_INT}),
        };
        ASSERT_EQ(4u, f.fake.calls.size());
        EXPECT_EQ(expected[0], f.fake.calls[0]);
        EXPECT_EQ(expected[1], f.fake.calls[1]);
        EXPECT_EQ(expected[2], f.fake.calls[2]);
        EXPECT_EQ(expected[3].name, f.fake.calls[3].name);
        EXPECT_TRUE(buffer->HasStorage());
        f.pool->Release(buffer);
    }
    {
        // Otherwise whole words are zeroed through a mapping.
        PoolFixtureGLES f(2);
        unsigned char bytes[16];
        // Filled with ones so that a zeroed byte can be told from an untouched one. Ten bytes hold
        // two whole words of four, so bytes 0 to 7 become zero and 8 and 9 keep 0xFF, although the
        // mapping covers all ten.
        std::memset(bytes, 0xFF, sizeof(bytes));
        f.fake.mappedPointer = bytes;
        DataBufferGLES* buffer = f.pool->Acquire(10, kDataBufferStaticVertex, true);
        EXPECT_EQ(1, f.fake.Count("glMapBufferRange"));
        EXPECT_EQ(glesfake::Args(GL_COPY_WRITE_BUFFER, 0, 10, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT),
                  f.fake.Named("glMapBufferRange")[0].args);
        EXPECT_EQ(1, f.fake.Count("glUnmapBuffer"));
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(0, bytes[i]) << i;
        EXPECT_EQ(0xFF, bytes[8]) << "the last partial word is left";
        f.pool->Release(buffer);
    }
    {
        // Without either nothing clears.
        PoolFixtureGLES f(1);
        // The request for zeroes still makes the storage right away, unlike an acquisition without
        // it, but at this level the contents stay unspecified.
        DataBufferGLES* buffer = f.pool->Acquire(16, kDataBufferStaticIndex, true);
        EXPECT_EQ(1, f.fake.Count("glBufferData"));
        EXPECT_EQ(0, f.fake.Count("glMapBufferRange"));
        EXPECT_EQ(0, f.fake.Count("glClearBufferSubData"));
        f.pool->Release(buffer);
    }
}

// Buffers here are never marked as used, so a release makes them available at once and no frame
// has to be advanced between the steps.
TEST(GfxDeviceGLES_DataBuffer, AcquireReusesTheSmallestFreeBufferBelowOneAndAHalfTimesTheRequest)
{
    PoolFixtureGLES f(2);
    std::vector<DataBufferGLES*> held;
    // EnsureSize gives the buffer real GL storage, since Acquire alone only records the size.
    // These buffers are not put in held; the test releases them by hand where it needs them free.
    auto make = [&](int64_t size, int usage) {
        DataBufferGLES* buffer = f.pool->Acquire(size, usage, false);
        buffer->EnsureSize(size);
        return buffer;
    };
    // Whatever this returns is released at the end of the test, so a buffer obtained here must not
    // be released by hand as well.
    auto acquire = [&](int64_t size, int usage, bool zeroFill = false) {
        DataBufferGLES* buffer = f.pool->Acquire(size, usage, zeroFill);
        held.push_back(buffer);
        return buffer;
    };
    DataBufferGLES* b1499 = make(1499, kDataBufferStaticVertex);
    DataBufferGLES* b1500 = make(1500, kDataBufferStaticVertex);
    f.pool->Release(b1500);
    EXPECT_NE(b1500, acquire(1000, kDataBufferStaticVertex)) << "1500 is not below 1.5 x 1000";
    f.pool->Release(b1499);
    // 1499 is below 1.5 x 1000 = 1500, so this one fits where b1500 did not. The limit itself is
    // excluded.
    EXPECT_EQ(b1499, f.pool->Acquire(1000, kDataBufferStaticVertex, false));
    EXPECT_EQ(1499, b1499->GetSize()) << "the pooled size stays";

    // The smallest that fits, of the same usage only; equal sizes coexist.
    DataBufferGLES* a = make(1200, kDataBufferStaticVertex);
    DataBufferGLES* b = make(1100, kDataBufferStaticVertex);
    DataBufferGLES* c = make(1100, kDataBufferStaticVertex);
    DataBufferGLES* d = make(1050, kDataBufferDynamicVertex);
    for (DataBufferGLES* buffer : {a, b, c, d})
        f.pool->Release(buffer);
    DataBufferGLES* first = acquire(1060, kDataBufferStaticVertex);
    DataBufferGLES* second = acquire(1060, kDataBufferStaticVertex);
    EXPECT_TRUE((first == b && second == c) || (first == c && second == b));
    EXPECT_EQ(a, acquire(1060, kDataBufferStaticVertex));
    // b1500 was still free when a was made, and 1500 is below 1.5 x 1200 = 1800, so a is that same
    // buffer with its 1500 bytes. It also fits 1060, whose limit is 1590. That leaves no static
    // vertex buffer in the pool, only d with its other usage.
    EXPECT_EQ(1u, f.pool->GetFreeCount()) << "the dynamic buffer stays";

    // Sizes beyond 32 bits: one and a half times two billion is no overflow.
    f.pool->Release(f.pool->Acquire(3000000000LL, kDataBufferStreamVertex, false));
    // The limit is 1.5 x 2,000,000,000 = 3,000,000,000, so a free buffer of exactly that size is
    // refused and a new one is made. One byte less, as in the index case below, is accepted. No
    // storage is specified for these sizes.
    DataBufferGLES* fresh = acquire(2000000000LL, kDataBufferStreamVertex);
    EXPECT_EQ(2000000000LL, fresh->GetSize());
    f.pool->Release(f.pool->Acquire(2999999999LL, kDataBufferStreamIndex, false));
    EXPECT_EQ(2999999999LL, acquire(2000000000LL, kDataBufferStreamIndex)->GetSize());

    // A reused buffer is cleared over its own size when asked.
    unsigned char bytes[2048] = {};
    // The clear writes through this pointer, so the array must be at least as large as the reused
    // buffer's 1499 bytes, not just the 1200 asked for.
    f.fake.mappedPointer = bytes;
    f.pool->Release(b1499);
    f.fake.ClearCalls();
    EXPECT_EQ(b1499, acquire(1200, kDataBufferStaticVertex, true));
    ASSERT_EQ(1, f.fake.Count("glMapBufferRange"));
    // The third argument is the mapped length. Clearing only the 1200 requested bytes would leave
    // old contents in the tail of the buffer.
    EXPECT_EQ(1499, f.fake.Named("glMapBufferRange")[0].args[2]);
    for (DataBufferGLES* buffer : held)
        f.pool->Release(buffer);
}

// The call lists are compared whole, so they also pin down which binds are left out: once a buffer
// is bound to the copy write target, later operations on it do not bind it again.
TEST(GfxDeviceGLES_DataBuffer, UploadsMapsAndCopies)
{
    PoolFixtureGLES f(2);
    f.fake.nextName = 8;
    // From frame 4 to frame 7, so that a recorded frame of 7 cannot be mistaken for the starting
    // frame or for an unset 0.
    f.Advance(3);
    f.fake.ClearCalls();
    // Only an address to recognise in the log. The fake must not read from it, as nothing is
    // stored there.
    const void* data = reinterpret_cast<const void*>(0x2000);
    const double copyWrite = GL_COPY_WRITE_BUFFER;

    // A whole upload without storage creates the storage with its data.
    DataBufferGLES* whole = f.pool->Acquire(256, kDataBufferStaticVertex, false);
    whole->Upload(0, 256, data);
    const std::vector<Call> wholeCalls = {BufCall("glGenBuffers", {1}), BufCall("glBindBuffer", {copyWrite, 8}),
                                          BufCall("glBufferData", {copyWrite, 256, 0x2000, GL_STATIC_DRAW})};
    EXPECT_EQ(wholeCalls, f.fake.calls);
    // Data that arrives together with new storage counts as an allocation and not as a write, so
    // the write frame stays 0. The partial upload below goes into existing storage and does set
    // it.
    EXPECT_EQ(0u, whole->GetWriteFrame());
    EXPECT_EQ(7u, whole->GetAllocationFrame());

    // A part of a buffer without storage: storage first, then the bytes.
    f.fake.ClearCalls();
    DataBufferGLES* part = f.pool->Acquire(256, kDataBufferStaticIndex, false);
    part->Upload(16, 32, data);
    const std::vector<Call> partCalls = {BufCall("glGenBuffers", {1}), BufCall("glBindBuffer", {copyWrite, 9}),
                                         BufCall("glBufferData", {copyWrite, 256, 0, GL_STATIC_DRAW}),
                                         BufCall("glBufferSubData", {copyWrite, 16, 32, 0x2000})};
    EXPECT_EQ(partCalls, f.fake.calls);
    EXPECT_EQ(7u, part->GetWriteFrame());

    // Growth respecifies the same name; a smaller size keeps the storage.
    f.fake.ClearCalls();
    part->EnsureSize(128);
    EXPECT_TRUE(f.fake.calls.empty());
    // Respecifying passes no data, so the earlier contents are not carried over. A caller that
    // grows a buffer has to upload again.
    part->EnsureSize(512);
    EXPECT_EQ((std::vector<Call>{BufCall("glBufferData", {copyWrite, 512, 0, GL_STATIC_DRAW})}), f.fake.calls);
    EXPECT_EQ(512, part->GetSize());

    // A read-only mapping is no write; a writing one is.
    f.Advance(1);
    unsigned char bytes[64] = {};
    f.fake.mappedPointer = bytes;
    EXPECT_EQ(bytes, part->Map(0, 64, GL_MAP_READ_BIT));
    part->Unmap();
    EXPECT_EQ(7u, part->GetWriteFrame());
    part->Map(0, 64, GL_MAP_READ_BIT | GL_MAP_WRITE_BIT);
    part->FlushMappedRange(0, 16);
    part->Unmap();
    EXPECT_EQ(8u, part->GetWriteFrame());
    EXPECT_EQ(1, f.fake.Count("glFlushMappedBufferRange"));

    // Copies bind the source for reading.
    f.fake.ClearCalls();
    // The arguments are source offset, destination offset and length: 12 bytes from offset 4 of
    // whole go to offset 8 of part. Only the source needs a bind, because part is still bound as
    // the destination.
    part->CopyFrom(*whole, 4, 8, 12);
    const std::vector<Call> copyCalls = {BufCall("glBindBuffer", {GL_COPY_READ_BUFFER, 8}),
                                         BufCall("glCopyBufferSubData", {GL_COPY_READ_BUFFER, copyWrite, 4, 8, 12})};
    EXPECT_EQ(copyCalls, f.fake.calls);
    f.pool->Release(whole);
    f.pool->Release(part);

    // Without buffer mapping a flush does nothing.
    PoolFixtureGLES es2(1);
    DataBufferGLES* buffer = es2.pool->Acquire(16, kDataBufferStaticVertex, false);
    buffer->EnsureSize(16);
    buffer->FlushMappedRange(0, 16);
    EXPECT_EQ(0, es2.fake.Count("glFlushMappedBufferRange"));
    es2.pool->Release(buffer);
}

// Completion is assumed to lag the current frame by four. A buffer used in frame 4 is therefore
// free once frame 4 counts as completed, in frame 8.
TEST(GfxDeviceGLES_DataBuffer, WithoutFencesABufferIsReusedFourFramesAfterItsUse)
{
    PoolFixtureGLES f(1);
    ASSERT_FALSE(f.caps.gles.hasFenceSync);
    EXPECT_EQ(4u, f.pool->GetCurrentFrame());
    EXPECT_EQ(0u, f.pool->GetCompletedFrame());
    DataBufferGLES* buffer = f.pool->Acquire(100, kDataBufferDynamicVertex, false);
    buffer->MarkUsed();
    f.pool->Release(buffer);
    EXPECT_EQ(1u, f.pool->GetPendingCount());
    // Kept until the end, so that it cannot be the buffer returned in frame 8 in place of the
    // first one.
    DataBufferGLES* other = f.pool->Acquire(100, kDataBufferDynamicVertex, false);
    EXPECT_NE(buffer, other) << "not in the frame it was released";
    for (int frame = 5; frame <= 7; ++frame)
    {
        f.pool->AdvanceFrame();
        EXPECT_EQ(1u, f.pool->GetPendingCount()) << frame;
    }
    f.pool->AdvanceFrame();
    EXPECT_EQ(8u, f.pool->GetCurrentFrame());
    EXPECT_EQ(0u, f.pool->GetPendingCount());
    EXPECT_EQ(buffer, f.pool->Acquire(100, kDataBufferDynamicVertex, false));
    EXPECT_EQ(0, f.fake.Count("glFenceSync"));
    f.pool->Release(other);
    f.pool->Release(buffer);
}

// Advancing first polls the outstanding fences from the oldest on and then places a new one for
// the frame that ends. The completed frame is that of the newest fence found signalled.
TEST(GfxDeviceGLES_DataBuffer, FencesTellWhichFramesTheGPUFinished)
{
    PoolFixtureGLES f(2);
    ASSERT_TRUE(f.caps.gles.hasFenceSync);
    DataBufferGLES* buffer = f.pool->Acquire(100, kDataBufferDynamicVertex, false);
    buffer->MarkUsed();
    f.pool->Release(buffer);
    f.pool->AdvanceFrame();  // fence 1 for frame 4
    EXPECT_EQ(1u, f.pool->GetFenceCount());
    f.pool->AdvanceFrame();  // fence 1 not signalled: fence 2 for frame 5
    EXPECT_EQ(2u, f.pool->GetFenceCount());
    EXPECT_EQ(1u, f.pool->GetPendingCount());
    EXPECT_EQ(0u, f.pool->GetCompletedFrame());

    // Fences 1 and 2 now report as signalled and later ones do not. They stand for frames 4 and 5,
    // so the completed frame becomes 5 and the buffer used in frame 4 is freed.
    f.fake.signalledFences = 2;
    f.fake.ClearCalls();
    f.pool->AdvanceFrame();
    // The two zeroes are the flags and the timeout: the pool only asks for the state and never
    // blocks on the GPU. Each signalled fence is deleted before the next is polled.
    const std::vector<Call> expected = {
        BufCall("glClientWaitSync", {1, 0, 0}), BufCall("glDeleteSync", {1}),
        BufCall("glClientWaitSync", {2, 0, 0}), BufCall("glDeleteSync", {2}),
        BufCall("glFenceSync", {GL_SYNC_GPU_COMMANDS_COMPLETE, 0}),
    };
    EXPECT_EQ(expected, f.fake.calls);
    EXPECT_EQ(5u, f.pool->GetCompletedFrame());
    EXPECT_EQ(1u, f.pool->GetFenceCount());
    EXPECT_EQ(0u, f.pool->GetPendingCount());
    EXPECT_EQ(buffer, f.pool->Acquire(100, kDataBufferDynamicVertex, false));

    // The walk stops at the first fence not signalled.
    f.pool->AdvanceFrame();
    f.fake.ClearCalls();
    f.pool->AdvanceFrame();
    // Fences 3 and 4 are outstanding. Fence 3 is polled and not signalled, so fence 4 is not
    // asked, and one new fence is placed: one wait plus one fence makes 2. Asking both would give
    // 3.
    EXPECT_EQ(2, f.fake.Count("glClientWaitSync") + f.fake.Count("glFenceSync"));
    f.pool->Release(buffer);
}

// A buffer goes only when two things meet: the frame number is a multiple of ten, and the buffer
// has been unused for long enough for its size.
TEST(GfxDeviceGLES_DataBuffer, PruningRunsEveryTenthFrameAndFavoursLargeBuffers)
{
    PoolFixtureGLES f(1);
    // A small buffer last used in frame 4 is free from frame 8 on; its age
    // reaches 59 in frame 63 and it goes in frame 70.
    DataBufferGLES* small = f.pool->Acquire(100, kDataBufferStaticVertex, false);
    small->EnsureSize(100);
    small->MarkUsed();
    f.pool->Release(small);
    f.Advance(59);  // frame 63
    EXPECT_EQ(63u, f.pool->GetCurrentFrame());
    EXPECT_EQ(1u, f.pool->GetFreeCount());
    // Age alone is not enough: the buffer has been old enough since frame 63, but no pruning falls
    // between 61 and 69. In frame 60 its age was only 56.
    f.Advance(6);  // frame 69
    EXPECT_EQ(1u, f.pool->GetFreeCount());
    EXPECT_EQ(0, f.fake.Count("glDeleteBuffers"));
    f.pool->AdvanceFrame();  // frame 70
    EXPECT_EQ(0u, f.pool->GetFreeCount());
    EXPECT_EQ(1, f.fake.Count("glDeleteBuffers"));

    // From 300,000 bytes on, 9 frames of age are enough.
    f.Advance(1);  // frame 71
    DataBufferGLES* large = f.pool->Acquire(300000, kDataBufferStaticVertex, false);
    // Just below the size limit and of equal age, so only the size can explain why the other one
    // goes. The different usage keeps the two from standing in for each other.
    DataBufferGLES* smaller = f.pool->Acquire(290000, kDataBufferStaticIndex, false);
    for (DataBufferGLES* buffer : {large, smaller})
    {
        buffer->EnsureSize(buffer->GetSize());
        buffer->MarkUsed();
        f.pool->Release(buffer);
    }
    // Both were used in frame 71 and count as completed from frame 75 on, so they are already free
    // when pruning runs in frame 80.
    f.Advance(9);  // frame 80: ages 9
    EXPECT_EQ(1u, f.pool->GetFreeCount());
    EXPECT_EQ(smaller, f.pool->Acquire(290000, kDataBufferStaticIndex, false));
    f.pool->Release(smaller);
}

// One buffer is pending, one is free and one fence is outstanding, so all three kinds of
// bookkeeping have something to drop.
TEST(GfxDeviceGLES_DataBuffer, ForgetAllDropsEveryBufferWithoutAGLCall)
{
    PoolFixtureGLES f(2);
    DataBufferGLES* pending = f.pool->Acquire(64, kDataBufferUniform, false);
    DataBufferGLES* idle = f.pool->Acquire(64, kDataBufferCompute, false);
    for (DataBufferGLES* buffer : {pending, idle})
        buffer->EnsureSize(64);
    pending->MarkUsed();
    f.pool->Release(pending);
    f.pool->Release(idle);
    f.pool->AdvanceFrame();
    ASSERT_EQ(1u, f.pool->GetPendingCount());
    ASSERT_EQ(1u, f.pool->GetFreeCount());
    ASSERT_EQ(1u, f.pool->GetFenceCount());
    f.fake.ClearCalls();
    f.pool->ForgetAll();
    EXPECT_TRUE(f.fake.calls.empty());
    EXPECT_EQ(0u, f.pool->GetPendingCount());
    EXPECT_EQ(0u, f.pool->GetFreeCount());
    EXPECT_EQ(0u, f.pool->GetFenceCount());

    // The pool goes on: a new fence, and destruction deletes what is left.
    DataBufferGLES* later = f.pool->Acquire(64, kDataBufferUniform, false);
    later->EnsureSize(64);
    f.pool->Release(later);
    f.pool->AdvanceFrame();
    f.fake.ClearCalls();
    // Deleted by hand while the fake is current, so that the calls can be counted. One buffer and
    // one fence are deleted, which shows that nothing forgotten earlier comes back.
    QUARN_DELETE(f.pool, kMemGfxDevice);
    f.pool = nullptr;
    EXPECT_EQ(1, f.fake.Count("glDeleteBuffers"));
    EXPECT_EQ(1, f.fake.Count("glDeleteSync"));
}

// Uses the plain fake instead of the pool fixture, since the fixture makes a pool of its own.
TEST(GfxDeviceGLES_DataBuffer, TheProcessWidePoolIsMadeOnFirstUse)
{
    glestest::FakeGLInterface f(2);
    GLInterfaceGLES* previous = SetCurrentGLInterfaceGLES(&f.gl);
    DataBufferPoolGLES& pool = GetDataBufferPoolGLES();
    EXPECT_EQ(&pool, &GetDataBufferPoolGLES());
    EXPECT_EQ(4u, pool.GetCurrentFrame());
    // Moves the shared pool to frame 5, so that reading frame 4 after the destruction proves that
    // a new pool was made.
    pool.AdvanceFrame();
    DestroyDataBufferPoolGLES();
    EXPECT_EQ(4u, GetDataBufferPoolGLES().GetCurrentFrame());
    // The last lookup made another pool. It has to go before the interface is restored, or it
    // would outlive this fake and carry over into later tests.
    DestroyDataBufferPoolGLES();
    SetCurrentGLInterfaceGLES(previous);
}
