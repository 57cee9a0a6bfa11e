#include "Runtime/Core/Threads/ThreadedByteQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
    int32_t ReadInt32At(const void* buffer, int32_t offset)
    {
        int32_t value;
        std::memcpy(&value, static_cast<const char*>(buffer) + offset, sizeof(value));
        return value;
    }

    // Deterministic byte pattern so that every byte of a transfer is checked.
    uint8_t PatternByte(uint32_t seed, uint32_t i)
    {
        uint32_t x = (seed + i) * 2654435761u;
        return static_cast<uint8_t>(x >> 24);
    }

    // Runs a function on an engine thread and joins it at the end of scope.
    class TestThread
    {
    public:
        template<class F> explicit TestThread(F* function) : m_Function(function)
        {
            m_Thread.SetName("ByteQueueTest");
            m_Thread.Run(&Entry<F>, function);
        }
        ~TestThread() { m_Thread.WaitForExit(false); }

    private:
        template<class F> static void* Entry(void* userData)
        {
            (*static_cast<F*>(userData))();
            return nullptr;
        }
        void* m_Function;
        Thread m_Thread;
    };
}

TEST(Core_ThreadedByteQueue, CreateAndDestroyFollowTheLifecycle)
{
    ThreadedByteQueue queue;
    EXPECT_EQ(ThreadedByteQueue::kModeReader, queue.GetMode());
    EXPECT_EQ(nullptr, queue.GetBuffer());
    EXPECT_EQ(0, queue.GetSize());

    ASSERT_TRUE(queue.Create(ThreadedByteQueue::kModeThreaded, 256));
    EXPECT_EQ(256, queue.GetSize());
    EXPECT_EQ(128, queue.GetHalfSize());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(queue.GetBuffer()) % 64);

    // Recreating releases the old buffer first.
    ASSERT_TRUE(queue.Create(ThreadedByteQueue::kModeGrowable, 64));
    EXPECT_EQ(0, queue.GetSize());  // the recording's length, not the capacity
    EXPECT_EQ(64, queue.GetBufferSize());

    queue.Destroy();
    EXPECT_EQ(ThreadedByteQueue::kModeReader, queue.GetMode());
    EXPECT_EQ(nullptr, queue.GetBuffer());
    EXPECT_EQ(0, queue.GetBufferSize());
}

TEST(Core_ThreadedByteQueue, RangeEndingExactlyAtTheEndDoesNotWrap)
{
    struct Case
    {
        int32_t size;
        bool wraps;
    };
    const Case cases[] = {{4, false}, {5, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        ThreadedByteQueue queue;
        ASSERT_TRUE(queue.Create(ThreadedByteQueue::kModeThreaded, 16));
        char* buffer = static_cast<char*>(queue.GetBuffer());

        for (int32_t i = 0; i < 3; ++i)
            ASSERT_TRUE(queue.WriteValueType<int32_t>(i));
        queue.CommitWrite();
        int32_t value;
        for (int32_t i = 0; i < 3; ++i)
            ASSERT_TRUE(queue.ReadValueType(value));
        queue.ReleaseRead();

        // The writer sits at 12 of 16.
        void* range = queue.GetWriteDataPointer(c.size);
        ASSERT_NE(nullptr, range);
        if (c.wraps)
        {
            EXPECT_EQ(buffer, range);
            EXPECT_EQ(c.size, queue.GetWriterPosition());
        }
        else
        {
            EXPECT_EQ(buffer + 12, range);
            EXPECT_EQ(16, queue.GetWriterPosition());
        }
        std::memset(range, 0x5A, static_cast<size_t>(c.size));
        queue.CommitWrite();

        // The reader, taking the same range, lands on the same bytes.
        const void* readRange = queue.GetReadDataPointer(c.size);
        EXPECT_EQ(range, readRange);
    }
}

namespace
{
    std::atomic<int> s_WriterSleeps{0};
    std::atomic<int> s_WriterWakes{0};
    std::atomic<int> s_ValuesWrittenAtFirstSleep{-1};
    std::atomic<int> s_ValuesWritten{0};

    void CountWriterWaits(int beginning, double total, double previous)
    {
        if (beginning)
        {
            int expected = -1;
            s_ValuesWrittenAtFirstSleep.compare_exchange_strong(expected, s_ValuesWritten.load());
            s_WriterSleeps.fetch_add(1);
        }
        else
        {
            EXPECT_GE(total, previous);
            s_WriterWakes.fetch_add(1);
        }
    }
}

TEST(Core_ThreadedByteQueue, FullRingBlocksWriterUntilFirstRelease)
{
    s_WriterSleeps = 0;
    s_WriterWakes = 0;
    s_ValuesWrittenAtFirstSleep = -1;
    s_ValuesWritten = 0;

    ThreadedByteQueue queue;
    ASSERT_TRUE(queue.Create(ThreadedByteQueue::kModeThreaded, 16));
    queue.SetSpinCount(16);
    queue.SetWriterWaitCallback(CountWriterWaits);

    auto writer = [&queue]() {
        for (int32_t v = 1; v <= 5; ++v)
        {
            queue.WriteValueType<int32_t>(v);
            queue.CommitWrite();
            s_ValuesWritten.fetch_add(1);
        }
    };
    std::vector<int32_t> received;
    {
        TestThread thread(&writer);
        // Nothing has been released, so the writer must go to sleep on the
        // fifth value (four fill the ring). Wait for that, not for a time.
        while (s_WriterSleeps.load() == 0)
            Thread::Sleep(0.0005);
        EXPECT_EQ(4, s_ValuesWrittenAtFirstSleep.load());
        EXPECT_EQ(4, s_ValuesWritten.load());

        int32_t value = 0;
        ASSERT_TRUE(queue.ReadValueType(value));
        received.push_back(value);
        queue.ReleaseRead();  // frees exactly the fifth value's room

        for (int i = 0; i < 4; ++i)
        {
            ASSERT_TRUE(queue.ReadValueType(value));
            received.push_back(value);
            queue.ReleaseRead();
        }
    }
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5}), received);
    EXPECT_EQ(5, s_ValuesWritten.load());
    EXPECT_EQ(s_WriterSleeps.load(), s_WriterWakes.load());
    EXPECT_GE(queue.GetWriterWaitSeconds(), 0.0);
}

TEST(Core_ThreadedByteQueue, GrowableModeGrowsByAtLeastTheStepAndNeverBlocks)
{
    struct Case
    {
        int32_t initialSize;
        int32_t writeSize;
        int32_t expectedBufferSize;
    };
    const Case cases[] = {
        {16, 4, 16},            // fits
        {16, 20, 16 + 8192},    // small overflow: one growth step
        {0, 4, 8192},           // an empty recording grows on the first write
        {16, 10000, 16 + 10000},  // larger than the step: grows by the range
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.writeSize);
        ThreadedByteQueue queue;
        ASSERT_TRUE(queue.Create(ThreadedByteQueue::kModeGrowable, c.initialSize));
        char* range = static_cast<char*>(queue.GetWriteDataPointer(c.writeSize));
        ASSERT_NE(nullptr, range);
        for (int32_t i = 0; i < c.writeSize; ++i)
            range[i] = static_cast<char>(PatternByte(7, static_cast<uint32_t>(i)));
        queue.CommitWrite();
        EXPECT_EQ(c.expectedBufferSize, queue.GetBufferSize());
        EXPECT_EQ(c.writeSize, queue.GetSize());

        // The recording reads back through a reader over its bytes.
        ThreadedByteQueue reader;
        reader.CreateReader(queue.GetBuffer(), queue.GetSize());
        const char* read = static_cast<const char*>(reader.GetReadDataPointer(c.writeSize));
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(0, std::memcmp(range, read, static_cast<size_t>(c.writeSize)));
    }
}

TEST(Core_ThreadedByteQueue, ReaderOverRecordedBytesReadsAllOfThemThenRefuses)
{
    int32_t recorded[25];
    for (int32_t i = 0; i < 25; ++i)
        recorded[i] = i * 3;

    ThreadedByteQueue reader;
    reader.SetReaderWaitCallback([](int, double, double) { ADD_FAILURE() << "a reader over memory never waits"; });
    reader.CreateReader(recorded, sizeof(recorded));
    for (int32_t i = 0; i < 25; ++i)
    {
        int32_t value = -1;
        ASSERT_TRUE(reader.ReadValueType(value));
        EXPECT_EQ(i * 3, value);
    }
    EXPECT_EQ(100, reader.GetReaderPosition());

    LogCapture log;
    int32_t value = -1;
    EXPECT_FALSE(reader.ReadValueType(value));
    EXPECT_TRUE(log.Contains("past the end of the recorded data"));
    EXPECT_EQ(100, reader.GetReaderPosition());
}

TEST(Core_ThreadedByteQueue, WriteStreamLayout)
{
    const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

    ThreadedByteQueue queue;
    ASSERT_TRUE(queue.Create(ThreadedByteQueue::kModeGrowable, 64));
    ASSERT_TRUE(queue.WriteStream(data, sizeof(data), 4, 8));

    // length 10 | 8 bytes | 1234 | 2 bytes + 2 padding | 1234
    ASSERT_EQ(24, queue.GetSize());
    const char* bytes = static_cast<const char*>(queue.GetBuffer());
    EXPECT_EQ(10, ReadInt32At(bytes, 0));
    EXPECT_EQ(0, std::memcmp(bytes + 4, data, 8));
    EXPECT_EQ(1234, ReadInt32At(bytes, 12));
    EXPECT_EQ(0, std::memcmp(bytes + 16, data + 8, 2));
    EXPECT_EQ(0, bytes[18]);
    EXPECT_EQ(0, bytes[19]);
    EXPECT_EQ(1234, ReadInt32At(bytes, 20));

    ThreadedByteQueue reader;
    reader.CreateReader(queue.GetBuffer(), queue.GetSize());
    uint8_t back[10] = {};
    ASSERT_TRUE(reader.ReadStream(back, sizeof(back), 4, 8));
    EXPECT_EQ(0, std::memcmp(back, data, sizeof(data)));
    EXPECT_EQ(24, reader.GetReaderPosition());
}

TEST(Core_ThreadedByteQueue, WriteStreamAlignsChunksAboveFourBytes)
{
    const uint8_t data[5] = {9, 8, 7, 6, 5};
    ThreadedByteQueue queue;
    ASSERT_TRUE(queue.Create(ThreadedByteQueue::kModeGrowable, 64));
    ASSERT_TRUE(queue.WriteStream(data, sizeof(data), 16, 8));

    // length at 0, the chunk starts at 16 and takes 16 bytes, marker at 32.
    ASSERT_EQ(36, queue.GetSize());
    const char* bytes = static_cast<const char*>(queue.GetBuffer());
    EXPECT_EQ(5, ReadInt32At(bytes, 0));
    EXPECT_EQ(0, std::memcmp(bytes + 16, data, 5));
    EXPECT_EQ(1234, ReadInt32At(bytes, 32));

    // Skipping (null destination) consumes the same ranges.
    ThreadedByteQueue reader;
    reader.CreateReader(queue.GetBuffer(), queue.GetSize());
    ASSERT_TRUE(reader.ReadStream(nullptr, sizeof(data), 16, 8));
    EXPECT_EQ(36, reader.GetReaderPosition());
}

TEST(Core_ThreadedByteQueue, BadInputIsRefusedWithAnError)
{
    LogCapture log;
    ThreadedByteQueue queue;

    EXPECT_FALSE(queue.Create(7, 16));
    EXPECT_FALSE(queue.Create(ThreadedByteQueue::kModeThreaded, 0));
    EXPECT_FALSE(queue.Create(ThreadedByteQueue::kModeGrowable, -1));

    // Nothing can be written into memory the queue only reads.
    EXPECT_EQ(nullptr, queue.GetWriteDataPointer(4));
    EXPECT_FALSE(queue.WriteStream("abc", 3, 4, 8));

    ASSERT_TRUE(queue.Create(ThreadedByteQueue::kModeThreaded, 16));
    log.Clear();

    // A range longer than the ring would wait forever: refused, nothing moves.
    EXPECT_EQ(nullptr, queue.GetWriteDataPointer(17));
    EXPECT_TRUE(log.Contains("does not fit in a ring of 16 bytes"));
    EXPECT_EQ(0, queue.GetWriterPosition());
    EXPECT_EQ(nullptr, queue.GetReadDataPointer(17));
    EXPECT_EQ(0, queue.GetReaderPosition());
    int32_t start = 0;
    int32_t end = 32;
    EXPECT_FALSE(queue.ReserveWrite(start, end));
    EXPECT_EQ(nullptr, queue.GetWriteDataPointer(-1));

    // Streams whose chunks cannot fit are refused before anything is written.
    std::vector<char> big(64, 'x');
    log.Clear();
    EXPECT_FALSE(queue.WriteStream(big.data(), big.size(), 4, 32));
    EXPECT_TRUE(log.Contains("do not fit"));
    EXPECT_EQ(0, queue.GetWriterPosition());
    EXPECT_FALSE(queue.WriteStream(big.data(), big.size(), 4, 0));
    EXPECT_FALSE(queue.WriteStream(nullptr, 10, 4, 8));
    EXPECT_FALSE(queue.WriteStream(big.data(), big.size(), 0, 8));
    EXPECT_EQ(0, queue.GetWriterPosition());

    // The whole ring is a legal range.
    EXPECT_NE(nullptr, queue.GetWriteDataPointer(16));
}

// --- Stress: bounded amounts of data between two threads ---------------------

namespace
{
    struct StreamStressContext
    {
        ThreadedByteQueue queue;
        int records = 0;
        std::vector<uint8_t> block;
    };

    std::atomic<int> s_ReaderSleeps{0};
    std::atomic<int> s_ReaderWakes{0};
    std::atomic<int> s_IdleCalls{0};

    void CountReaderWaits(int beginning, double total, double previous)
    {
        if (beginning)
            s_ReaderSleeps.fetch_add(1);
        else
            s_ReaderWakes.fetch_add(1);
    }

    bool CountIdle()
    {
        s_IdleCalls.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
}

TEST(Core_ThreadedByteQueue, StressMixedRecordsAndStreamsAcrossThreads)
{
    s_WriterSleeps = 0;
    s_WriterWakes = 0;
    s_ReaderSleeps = 0;
    s_ReaderWakes = 0;
    s_IdleCalls = 0;

    StreamStressContext context;
    // A small ring with short spins makes both sides sleep and wake often.
    ASSERT_TRUE(context.queue.Create(ThreadedByteQueue::kModeThreaded, 256));
    context.queue.SetSpinCount(50);
    context.queue.SetWriterWaitCallback(CountWriterWaits);
    context.queue.SetReaderWaitCallback(CountReaderWaits);
    context.queue.SetReaderIdleFunction(CountIdle);
    context.records = 20000;
    context.block.resize(5000);
    for (size_t i = 0; i < context.block.size(); ++i)
        context.block[i] = PatternByte(99, static_cast<uint32_t>(i));

    auto writer = [&context]() {
        ThreadedByteQueue& q = context.queue;
        for (int r = 0; r < context.records; ++r)
        {
            // Sizes 1..64 so that ranges wrap at many different offsets.
            int32_t size = 1 + static_cast<int32_t>((static_cast<uint32_t>(r) * 40503u >> 3) % 64);
            q.WriteValueType<int32_t>(size);
            uint8_t* bytes = static_cast<uint8_t*>(q.GetWriteDataPointer(size));
            for (int32_t i = 0; i < size; ++i)
                bytes[i] = PatternByte(static_cast<uint32_t>(r), static_cast<uint32_t>(i));
            // Each record is published as a unit, as a command stream does;
            // its two ranges may still land on opposite ends of the ring.
            q.CommitWrite();
            if (r % 1000 == 0)
                q.WriteStream(context.block.data(), context.block.size(), 16, q.GetHalfSize());
        }
        q.CommitWrite();
    };

    int mismatches = 0;
    int streamsRead = 0;
    {
        TestThread thread(&writer);
        ThreadedByteQueue& q = context.queue;
        std::vector<uint8_t> streamed(context.block.size());
        for (int r = 0; r < context.records; ++r)
        {
            int32_t size = 0;
            ASSERT_TRUE(q.ReadValueType(size));
            int32_t expectedSize = 1 + static_cast<int32_t>((static_cast<uint32_t>(r) * 40503u >> 3) % 64);
            ASSERT_EQ(expectedSize, size);
            const uint8_t* bytes = static_cast<const uint8_t*>(q.GetReadDataPointer(size));
            ASSERT_NE(nullptr, bytes);
            for (int32_t i = 0; i < size; ++i)
                mismatches += bytes[i] != PatternByte(static_cast<uint32_t>(r), static_cast<uint32_t>(i));
            q.ReleaseRead();
            if (r % 1000 == 0)
            {
                ASSERT_TRUE(q.ReadStream(streamed.data(), streamed.size(), 16, q.GetHalfSize()));
                mismatches += streamed != context.block;
                ++streamsRead;
            }
        }
        q.ReleaseRead();
    }
    EXPECT_EQ(0, mismatches);
    EXPECT_EQ(20, streamsRead);
    EXPECT_EQ(s_WriterSleeps.load(), s_WriterWakes.load());
    EXPECT_EQ(s_ReaderSleeps.load(), s_ReaderWakes.load());
    EXPECT_GT(s_IdleCalls.load(), 0);
}

TEST(Core_ThreadedByteQueue, HalfRingStreamAfterAnOddOffsetDoesNotStall)
{
    // Ring 64, chunk 32 aligned to 16. A 32-byte record before the stream puts
    // its length at 32..36, so the first chunk starts at 48, does not fit and
    // wraps to 0..32, and its marker needs 32..36 - room the reader can only
    // free after it has seen the length and the chunk.
    ThreadedByteQueue queue;
    ASSERT_TRUE(queue.Create(ThreadedByteQueue::kModeThreaded, 64));
    queue.SetSpinCount(8);
    std::vector<uint8_t> block(200);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = PatternByte(5, static_cast<uint32_t>(i));

    auto writer = [&queue, &block]() {
        for (int round = 0; round < 50; ++round)
        {
            queue.GetWriteDataPointer(round % 2 == 0 ? 32 : 36);
            queue.CommitWrite();
            queue.WriteStream(block.data(), block.size(), 16, queue.GetHalfSize());
        }
    };
    int mismatches = 0;
    {
        TestThread thread(&writer);
        std::vector<uint8_t> back(block.size());
        for (int round = 0; round < 50; ++round)
        {
            ASSERT_NE(nullptr, queue.GetReadDataPointer(round % 2 == 0 ? 32 : 36));
            queue.ReleaseRead();
            ASSERT_TRUE(queue.ReadStream(back.data(), back.size(), 16, queue.GetHalfSize()));
            mismatches += back != block;
        }
    }
    EXPECT_EQ(0, mismatches);
}

TEST(Core_ThreadedByteQueue, RequestAndReplyOverTwoQueuesNeverWaitForMoreData)
{
    // Each side writes one small record and then waits for the other's
    // answer, so nothing more will come until it is read: a side must take
    // what is there, not wait for the run of bytes it would like to trail.
    ThreadedByteQueue requests;
    ThreadedByteQueue replies;
    ASSERT_TRUE(requests.Create(ThreadedByteQueue::kModeThreaded, 1024 * 1024));
    ASSERT_TRUE(replies.Create(ThreadedByteQueue::kModeThreaded, 1024 * 1024));
    const int kRounds = 2000;

    auto server = [&requests, &replies, kRounds]() {
        for (int round = 0; round < kRounds; ++round)
        {
            int32_t request = 0;
            if (!requests.ReadValueType(request))
                return;
            requests.ReleaseRead();
            replies.WriteValueType<int32_t>(request * 3 + 1);
            replies.CommitWrite();
        }
    };
    int wrongReplies = 0;
    {
        TestThread thread(&server);
        for (int round = 0; round < kRounds; ++round)
        {
            requests.WriteValueType<int32_t>(round);
            requests.CommitWrite();
            int32_t reply = 0;
            ASSERT_TRUE(replies.ReadValueType(reply));
            replies.ReleaseRead();
            wrongReplies += reply != round * 3 + 1;
        }
    }
    EXPECT_EQ(0, wrongReplies);
}
