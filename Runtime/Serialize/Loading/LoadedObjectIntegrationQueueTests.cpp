#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Serialize/Loading/LoadedObjectIntegrationQueue.h"

namespace
{
// A record of any size whose bytes all derive from one number, so a record
// read back torn or shifted is noticed.
std::vector<uint8_t> MakeRecord(uint32_t size, uint32_t value)
{
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(value * 31u + i);
    return bytes;
}

// Pops the front record and checks it is the one expected.
void ExpectFront(ChunkedRecordQueue& queue, uint32_t value)
{
    std::vector<uint8_t> bytes(queue.GetRecordSize());
    ASSERT_TRUE(queue.PeekFront(bytes.data())) << "record " << value;
    EXPECT_EQ(bytes, MakeRecord(queue.GetRecordSize(), value)) << "record " << value;
    queue.PopFront();
}
}  // namespace

TEST(Serialize_LoadedObjectIntegrationQueue, FullChunkLinksOneAsLargeAsAllHeldAndConsumedChunksAreFreed)
{
    ChunkedRecordQueue queue(4, 16, kMemSerialization);
    EXPECT_EQ(queue.GetTotalCapacity(), 16);
    EXPECT_EQ(queue.GetChunkCount(), 1);

    // 4 + 4 + 8 + 16 records fill chunks of 16, 16, 32 and 64 bytes.
    const int32_t expectedTotals[] = {16, 32, 64, 128};
    uint32_t pushed = 0;
    for (int chunk = 0; chunk < 4; ++chunk)
    {
        const uint32_t records = chunk == 0 ? 4 : static_cast<uint32_t>(expectedTotals[chunk] - expectedTotals[chunk - 1]) / 4;
        for (uint32_t i = 0; i < records; ++i, ++pushed)
            ASSERT_TRUE(queue.Push(MakeRecord(4, pushed).data()));
        EXPECT_EQ(queue.GetTotalCapacity(), expectedTotals[chunk]);
        EXPECT_EQ(queue.GetChunkCount(), chunk + 1);
    }
    EXPECT_EQ(queue.GetQueuedBytes(), static_cast<int32_t>(pushed * 4));

    // The first chunk goes as soon as its last record is consumed.
    for (uint32_t i = 0; i < 4; ++i)
        ExpectFront(queue, i);
    EXPECT_EQ(queue.GetChunkCount(), 3);
    EXPECT_EQ(queue.GetTotalCapacity(), 112);
    for (uint32_t i = 4; i < pushed; ++i)
        ExpectFront(queue, i);
    // The last chunk stays for the producer.
    EXPECT_EQ(queue.GetChunkCount(), 1);
    EXPECT_EQ(queue.GetTotalCapacity(), 64);
    EXPECT_TRUE(queue.IsEmpty());
    uint8_t none[4];
    EXPECT_FALSE(queue.PeekFront(none));

    // Freed queues start again with a first chunk.
    queue.FreeAll();
    EXPECT_EQ(queue.GetChunkCount(), 0);
    EXPECT_EQ(queue.GetTotalCapacity(), 0);
    EXPECT_FALSE(queue.PeekFront(none));
    ASSERT_TRUE(queue.Push(MakeRecord(4, 99).data()));
    EXPECT_EQ(queue.GetTotalCapacity(), 16);
    ExpectFront(queue, 99);
}

TEST(Serialize_LoadedObjectIntegrationQueue, TheQueuesStartWithTheirFirstChunks)
{
    LoadedObjectIntegrationQueue queue;
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.GetPlainQueue().GetTotalCapacity(), 4096);
    EXPECT_EQ(queue.GetUploadQueue().GetTotalCapacity(), 32768);
    EXPECT_EQ(queue.GetPlainQueue().GetRecordSize(), 4u);
    EXPECT_EQ(queue.GetUploadQueue().GetRecordSize(), 24u);
    EXPECT_TRUE(queue.Drain(0)) << "nothing queued: done whatever the budget";

    // 4096 bytes hold 1024 plain records; one more links a second chunk.
    for (InstanceID id = 1; id <= 1025; ++id)
        ASSERT_TRUE(queue.PushPlain(id * 2));
    EXPECT_EQ(queue.GetPlainQueue().GetTotalCapacity(), 8192);
    EXPECT_FALSE(queue.IsEmpty());
    queue.FreeAll();
    EXPECT_TRUE(queue.IsEmpty());
}

// Records never straddle chunks: where a chunk's end cannot hold a whole
// record (1, 2 or 3 bytes here, and the 8 bytes 32768 leaves for 24-byte
// upload records), both sides skip it. A mixed sequence of pushes and pops
// wraps the rings, fills them and links new chunks; every record comes back
// whole and in order.
TEST(Serialize_LoadedObjectIntegrationQueue, RemaindersAtChunkEndsAreSkippedByBothSides)
{
    struct Case
    {
        uint32_t recordSize;
        uint32_t firstChunkSize;
    };
    const Case cases[] = {{5, 16}, {7, 16}, {13, 16}, {4, 16}, {24, 32768}, {24, 64}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "record " << c.recordSize << " chunk " << c.firstChunkSize);
        ChunkedRecordQueue queue(c.recordSize, c.firstChunkSize, kMemSerialization);
        std::deque<uint32_t> model;
        uint32_t next = 0;
        uint32_t state = 12345;
        const uint32_t steps = c.firstChunkSize >= 4096 ? 20000 : 3000;
        for (uint32_t step = 0; step < steps; ++step)
        {
            state = state * 1103515245u + 12345u;
            // Pushes outnumber pops early on (the queue grows), pops
            // dominate later (the chunks drain and are freed).
            const bool push = step < steps / 2 ? (state >> 16) % 3 != 0 : (state >> 16) % 3 == 0;
            if (push)
            {
                ASSERT_TRUE(queue.Push(MakeRecord(c.recordSize, next).data()));
                model.push_back(next++);
            }
            else if (!model.empty())
            {
                ExpectFront(queue, model.front());
                model.pop_front();
            }
            else
            {
                std::vector<uint8_t> bytes(c.recordSize);
                ASSERT_FALSE(queue.PeekFront(bytes.data()));
            }
        }
        while (!model.empty())
        {
            ExpectFront(queue, model.front());
            model.pop_front();
        }
        std::vector<uint8_t> bytes(c.recordSize);
        EXPECT_FALSE(queue.PeekFront(bytes.data()));
        EXPECT_EQ(queue.GetQueuedBytes(), 0) << "skipped remainders are consumed too";
        EXPECT_EQ(queue.GetChunkCount(), 1);
    }
}

TEST(Serialize_LoadedObjectIntegrationQueue, ByteLimitRefusesWholeRecordsWithoutSkippingBytes)
{
    // 6 bytes allow one 4-byte record; the 2 spare bytes must not be skipped,
    // or later records would start off the record grid.
    ChunkedRecordQueue queue(4, 16, kMemSerialization, 6);
    ASSERT_TRUE(queue.Push(MakeRecord(4, 1).data()));
    EXPECT_FALSE(queue.Push(MakeRecord(4, 2).data()));
    EXPECT_EQ(queue.GetQueuedBytes(), 4);
    ExpectFront(queue, 1);
    for (uint32_t value = 3; value < 40; ++value)
    {
        ASSERT_TRUE(queue.Push(MakeRecord(4, value).data()));
        ExpectFront(queue, value);
    }
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.GetTotalCapacity(), 16) << "a limit this small never needs a second chunk";
}

namespace
{
struct ProducerArgs
{
    ChunkedRecordQueue* queue;
    uint32_t count;
};

void* Produce(void* userData)
{
    ProducerArgs& args = *static_cast<ProducerArgs*>(userData);
    for (uint32_t i = 0; i < args.count; ++i)
    {
        const std::vector<uint8_t> record = MakeRecord(args.queue->GetRecordSize(), i);
        while (!args.queue->Push(record.data()))
            Thread::Sleep(0.0001);
    }
    return nullptr;
}
}  // namespace

// One producer thread, the test thread consuming: the chunks the consumer
// frees are never touched by the producer again, and no record is lost,
// torn or reordered.
TEST(Serialize_LoadedObjectIntegrationQueue, OneProducerOneConsumerSeeEveryRecordInOrder)
{
    const uint32_t sizes[] = {4, 24};
    for (uint32_t size : sizes)
    {
        SCOPED_TRACE(testing::Message() << "record " << size);
        ChunkedRecordQueue queue(size, 64, kMemSerialization);
        ProducerArgs args = {&queue, 100000};
        Thread producer;
        producer.Run(&Produce, &args);
        std::vector<uint8_t> bytes(size);
        for (uint32_t expected = 0; expected < args.count;)
        {
            if (!queue.PeekFront(bytes.data()))
                continue;
            ASSERT_EQ(bytes, MakeRecord(size, expected)) << "record " << expected;
            queue.PopFront();
            ++expected;
        }
        producer.WaitForExit(false);
        EXPECT_TRUE(queue.IsEmpty());
    }
}
