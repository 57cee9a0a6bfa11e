/*
 * Checks the three stores behind in-memory files by comparing what they return with bytes worked
 * out beforehand. The multi-block and single-block stores are driven from one thread, where
 * lengths, short counts, zero filling and the address seen through LockData matter. The ring
 * buffer is also driven by a writer and a reader thread, and those tests are arranged so that
 * their expectations hold whichever thread runs first. Test data comes from a function of the
 * position in the stream, so a chunk can be checked without keeping the whole stream.
 */
#include "Runtime/Files/MemoryFileData.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // Stores are reference counted: tests hold theirs through this.
    template<class T>
    class Store
    {
    public:
        // The store starts with one reference, which belongs to this holder and is given back in
        // the destructor. Arguments after the label go to the store's constructor unchanged.
        template<class... Args>
        explicit Store(Args&&... args) : m_Data(QUARN_NEW(T, kMemFile)(kMemFile, std::forward<Args>(args)...)) {}
        ~Store() { m_Data->ReleaseData(); }
        T* operator->() { return m_Data; }
        T& operator*() { return *m_Data; }

    private:
        T* m_Data;
    };

    // Asks for size bytes and shrinks the result to the count the store reports, so comparing
    // whole vectors checks the count as well. The 0xEE filling makes a byte that was counted but
    // not written show up, where a zero could pass for a gap.
    std::vector<uint8_t> ReadAll(MemoryFileData& data, uint64_t offset, uint64_t size)
    {
        std::vector<uint8_t> bytes(size_t(size), 0xEE);
        bytes.resize(size_t(data.Read(offset, size, bytes.data())));
        return bytes;
    }

    // Depends on the position alone: position 0 gives 0, and position 1 gives 2654435761 >> 13 =
    // 324027, whose low byte is 187. Data that lands at a shifted position therefore shows as
    // mismatches.
    uint8_t Pattern(uint64_t position)
    {
        return uint8_t((position * 2654435761u) >> 13);
    }

    std::vector<uint8_t> PatternBytes(uint64_t position, size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = Pattern(position + i);
        return bytes;
    }

    // The ring tests count in whole blocks of this size, because the ring publishes and releases
    // by the block.
    const uint64_t kRingBlock = RingBufferMemoryFileData::kBlockSize;
}

TEST(Files_MemoryFileData, MultiBlockFileWrittenOnlyFarInReadsZerosBelow)
{
    Store<MultiBlocksMemoryFileData> data(kMemoryFileBlockSize);
    const std::vector<uint8_t> tail = PatternBytes(20000, 100);
    EXPECT_EQ(data->Write(20000, tail.size(), tail.data()), 100u);
    EXPECT_EQ(data->GetSize(), 20100u);
    // The expected counts in these tests fit blocks of 8192 bytes: positions 20000 to 20099 all
    // lie in the third block (16384 to 24575), and the two blocks below it stay unallocated.
    EXPECT_EQ(data->GetAllocatedBlockCount(), 1u) << "only the block written to holds memory";

    const std::vector<uint8_t> all = ReadAll(*data, 0, 30000);
    ASSERT_EQ(all.size(), 20100u) << "reads stop at the length";
    for (size_t i = 0; i < 20000; ++i)
        ASSERT_EQ(all[i], 0) << i;
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + 20000, all.end()), tail);
    // A read that starts exactly at the length gets nothing, not zeros.
    EXPECT_TRUE(ReadAll(*data, 20100, 10).empty());
}

TEST(Files_MemoryFileData, MultiBlockTruncationKeepsTheBytesBelowTheNewLength)
{
    Store<MultiBlocksMemoryFileData> data(kMemoryFileBlockSize);
    const std::vector<uint8_t> bytes = PatternBytes(0, 10000);
    ASSERT_EQ(data->Write(0, bytes.size(), bytes.data()), 10000u);
    // The cut falls inside the second block (8192 to 16383), so that block has to stay.
    data->SetSize(9000);
    EXPECT_EQ(data->GetSize(), 9000u);
    EXPECT_EQ(data->GetAllocatedBlockCount(), 2u);
    // 2000 bytes are asked for, but only 9000 - 8192 = 808 lie below the length.
    EXPECT_EQ(ReadAll(*data, 8192, 2000), std::vector<uint8_t>(bytes.begin() + 8192, bytes.begin() + 9000));

    // Growing again shows zeros where the cut bytes were, also inside the
    // kept block and past a freed one.
    data->SetSize(20000);
    const std::vector<uint8_t> grown = ReadAll(*data, 8192, 20000);
    ASSERT_EQ(grown.size(), 20000u - 8192u);
    EXPECT_EQ(std::vector<uint8_t>(grown.begin(), grown.begin() + 808), std::vector<uint8_t>(bytes.begin() + 8192, bytes.begin() + 9000));
    // Index 808 is file position 9000, the first byte that had been cut off.
    for (size_t i = 808; i < grown.size(); ++i)
        ASSERT_EQ(grown[i], 0) << 8192 + i;

    // A length right on a block edge needs no block beyond it: 8192 bytes fill exactly one.
    data->SetSize(8192);
    EXPECT_EQ(data->GetAllocatedBlockCount(), 1u);
    data->SetSize(0);
    EXPECT_EQ(data->GetAllocatedBlockCount(), 0u);
}

TEST(Files_MemoryFileData, MultiBlockGrowthNeverMovesWrittenBytes)
{
    Store<MultiBlocksMemoryFileData> data(kMemoryFileBlockSize);
    ASSERT_EQ(data->Write(0, 5, "first"), 5u);
    void* view = nullptr;
    ASSERT_TRUE(data->LockData(&view));
    // The pointer is kept after the unlock on purpose: a one-block file is viewed in place, so
    // this is the address of the store's own block.
    uint8_t* const firstBlock = static_cast<uint8_t*>(view);
    data->UnlockData(view);

    // Many blocks later the first block is where it was, untouched.
    const std::vector<uint8_t> bytes = PatternBytes(5, 100 * kMemoryFileBlockSize);
    // Starting at 5, the 100 blocks' worth of bytes end 5 bytes into another block, hence the 101
    // blocks expected below.
    ASSERT_EQ(data->Write(5, bytes.size(), bytes.data()), bytes.size());
    EXPECT_EQ(std::memcmp(firstBlock, "first", 5), 0);
    EXPECT_EQ(data->GetAllocatedBlockCount(), 101u);
    // Back to exactly one block, so that LockData can again hand out the block itself.
    data->SetSize(kMemoryFileBlockSize);
    ASSERT_TRUE(data->LockData(&view));
    EXPECT_EQ(view, firstBlock) << "a file of one block is viewed in place";
    data->UnlockData(view);

    // A longer file is viewed through a contiguous copy.
    ASSERT_EQ(data->Write(kMemoryFileBlockSize, 3, "end"), 3u);
    ASSERT_TRUE(data->LockData(&view));
    ASSERT_NE(view, firstBlock);
    EXPECT_EQ(std::memcmp(view, "first", 5), 0);
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(view) + kMemoryFileBlockSize, "end", 3), 0);
    data->UnlockData(view);

    Store<MultiBlocksMemoryFileData> empty(kMemoryFileBlockSize);
    // Locking an empty store succeeds with a null view, so callers must go by the return value and
    // not by the pointer. The view still holds the address from the lock above, which proves that
    // LockData wrote the null.
    ASSERT_TRUE(empty->LockData(&view));
    EXPECT_EQ(view, nullptr);
    empty->UnlockData(view);
}

TEST(Files_MemoryFileData, BorrowedSingleBlockNeverWritesPastTheCallersBuffer)
{
    uint8_t buffer[32];
    std::memset(buffer, '#', sizeof(buffer));
    std::memcpy(buffer + 8, "0123456789abcdef", 16);
    // The store sees the 16 bytes in the middle; the rest are guards.
    Store<SingleBlockMemoryFileData> data(buffer + 8, 16, false);
    EXPECT_FALSE(data->OwnsBuffer());

    struct Case
    {
        uint64_t offset;
        const char* text;
        uint64_t stored;
    };
    // At offset 14 only two of the four bytes fit (14 and 15). Offset 16 is the first byte behind
    // the store's range, and 40 lies outside the whole array; both store nothing.
    const Case cases[] = {{0, "AB", 2}, {14, "XYZW", 2}, {16, "Q", 0}, {40, "Q", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(data->Write(c.offset, std::strlen(c.text), c.text), c.stored) << c.offset;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), sizeof(buffer)), "########AB23456789abcdXY########");
    // A borrowed buffer counts as filled from the start, so its size is 16 whatever was written.
    EXPECT_EQ(data->GetSize(), 16u);

    // Growing past the buffer continues in a copy; the caller's bytes stay.
    data->SetSize(20);
    EXPECT_TRUE(data->OwnsBuffer());
    EXPECT_EQ(data->Write(16, 4, "tail"), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), sizeof(buffer)), "########AB23456789abcdXY########");
    const std::vector<uint8_t> all = ReadAll(*data, 0, 100);
    EXPECT_EQ(std::string(all.begin(), all.end()), "AB23456789abcdXYtail");
}

TEST(Files_MemoryFileData, OwnedSingleBlockGrowsAndFillsGapsWithZeros)
{
    // Without a buffer from the caller the store allocates its own, even though ownership is
    // passed as false. The size then means room, not length.
    Store<SingleBlockMemoryFileData> data(nullptr, 4, false);
    EXPECT_TRUE(data->OwnsBuffer());
    EXPECT_EQ(data->GetSize(), 0u) << "room for 4 bytes, none written";
    // Any value but null will do here, so that the null expected below must come from LockData.
    void* view = reinterpret_cast<void*>(1);
    ASSERT_TRUE(data->LockData(&view));
    EXPECT_EQ(view, nullptr);
    data->UnlockData(view);

    // Writing at 10 goes beyond both the length 0 and the room of 4: the buffer grows, bytes 0 to
    // 9 become zeros and the length is 10 + 3 = 13.
    EXPECT_EQ(data->Write(10, 3, "abc"), 3u);
    EXPECT_EQ(data->GetSize(), 13u);
    const std::vector<uint8_t> all = ReadAll(*data, 0, 13);
    EXPECT_EQ(std::string(all.begin(), all.end()), std::string(10, '\0') + "abc");
    data->SetSize(2);
    data->SetSize(6);
    const std::vector<uint8_t> regrown = ReadAll(*data, 0, 6);
    EXPECT_EQ(regrown, std::vector<uint8_t>(6, 0));
}

TEST(Files_MemoryFileData, RingBufferWriterStopsAtTheBlockLimit)
{
    Store<RingBufferMemoryFileData> ring;
    ring->SetUnbounded(false);
    // Needed because this test has a single thread: a blocking writer would wait here for a reader
    // that doesn't exist.
    ring->SetBlocking(false);
    const std::vector<uint8_t> bytes = PatternBytes(0, size_t(5 * kRingBlock));

    // Without waiting, the fifth block is refused: the short count.
    EXPECT_EQ(ring->Write(0, bytes.size(), bytes.data()), 4 * kRingBlock);
    EXPECT_EQ(ring->GetAllocatedBlockCount(), 4u);
    EXPECT_EQ(ring->GetSize(), 4 * kRingBlock);

    // Released bytes are gone; a released block is reused, not a new one.
    std::vector<uint8_t> buffer(static_cast<size_t>(kRingBlock));
    EXPECT_EQ(ring->Read(0, kRingBlock, buffer.data()), kRingBlock);
    ring->ReleaseBefore(kRingBlock);
    EXPECT_EQ(ring->Read(0, 1, buffer.data()), 0u);
    EXPECT_EQ(ring->Read(kRingBlock - 1, 1, buffer.data()), 0u);
    // The ring takes no notice of the offset: a write goes on where the last one stopped. This
    // stores the refused fifth block at 4 * kRingBlock, as the read below shows, although 0 is
    // passed.
    EXPECT_EQ(ring->Write(0, kRingBlock, bytes.data() + 4 * kRingBlock), kRingBlock);
    EXPECT_EQ(ring->GetAllocatedBlockCount(), 4u);
    EXPECT_EQ(ring->Read(4 * kRingBlock, kRingBlock, buffer.data()), kRingBlock);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), bytes.begin() + 4 * kRingBlock));

    // The limit only rises.
    ring->SetMaxBlocks(2);
    EXPECT_EQ(ring->GetMaxBlocks(), 4u);
    ring->SetMaxBlocks(6);
    EXPECT_EQ(ring->GetMaxBlocks(), 6u);
}

TEST(Files_MemoryFileData, RingBufferFifthBlockWaitsUntilTheReaderReleasesOne)
{
    Store<RingBufferMemoryFileData> ring;
    ring->SetUnbounded(false);
    const std::vector<uint8_t> bytes = PatternBytes(0, size_t(5 * kRingBlock));
    std::atomic<bool> writeReturned{false};
    std::atomic<uint64_t> stored{0};
    // The ring blocks unless told otherwise, so this write stores four blocks and then waits
    // inside the call.
    std::thread writer([&]() {
        stored = ring->Write(0, bytes.size(), bytes.data());
        writeReturned = true;
    });

    // The reader sees all four full blocks; the writer cannot get a fifth.
    std::vector<uint8_t> buffer(size_t(4 * kRingBlock));
    // Waits until all four blocks are published, which makes the checks below independent of how
    // fast the writer runs.
    ASSERT_EQ(ring->Read(0, buffer.size(), buffer.data()), buffer.size());
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), bytes.begin()));
    EXPECT_EQ(ring->GetAllocatedBlockCount(), 4u);
    // Holds at any timing, since the write cannot finish before a block is released below.
    EXPECT_FALSE(writeReturned.load());

    ring->ReleaseBefore(kRingBlock + 100);  // frees block 0 only
    // Has to come after the release, or both threads would wait forever.
    writer.join();
    EXPECT_EQ(stored.load(), 5 * kRingBlock);
    EXPECT_EQ(ring->GetAllocatedBlockCount(), 4u);
    EXPECT_EQ(ring->Read(100, 10, buffer.data()), 0u) << "released bytes read as nothing";
    // This byte lies below the position passed to ReleaseBefore, yet it can be read, because its
    // block was only partly released and so was kept.
    EXPECT_EQ(ring->Read(kRingBlock, 1, buffer.data()), 1u);
}

TEST(Files_MemoryFileData, RingBufferHidesThePartBlockUntilTheStreamEnds)
{
    Store<RingBufferMemoryFileData> ring;
    ASSERT_EQ(ring->Write(0, 10, "0123456789"), 10u);
    // The ten bytes are stored but don't count yet: a block becomes visible when it is full or
    // when the stream ends.
    EXPECT_EQ(ring->GetSize(), 0u);
    void* view = nullptr;
    EXPECT_FALSE(ring->LockData(&view));

    std::atomic<uint64_t> got{0};
    char buffer[32] = {};
    // Asks for more than will ever come. Whether the read starts before or after EndOfStream, it
    // returns the 10 bytes.
    std::thread reader([&]() { got = ring->Read(0, 32, buffer); });
    ring->EndOfStream();
    reader.join();
    // The stream ended short of the request: the reader gets what there is.
    EXPECT_EQ(got.load(), 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(ring->GetSize(), 10u);
    EXPECT_EQ(ring->Write(0, 3, "abc"), 0u) << "nothing after the end";
    EXPECT_EQ(ring->Read(10, 5, buffer), 0u);
    ring->ReleaseBefore(10);
    // The size counts the whole stream, including bytes already released, so it stays at 10
    // although nothing is left to read.
    EXPECT_EQ(ring->GetSize(), 10u);
    EXPECT_EQ(ring->Read(0, 5, buffer), 0u);
}

TEST(Files_MemoryFileData, RingBufferStopsWaitingWhenBlockingIsTurnedOff)
{
    Store<RingBufferMemoryFileData> ring;
    // Starts at a value no read of 8 bytes can return, so the 0 below must come from Read.
    std::atomic<uint64_t> got{99};
    uint8_t buffer[8];
    std::thread reader([&]() { got = ring->Read(0, sizeof(buffer), buffer); });
    ring->SetBlocking(false);
    // The first reader must be done before blocking is turned on again, or it could still wait and
    // pick up the block meant for the second.
    reader.join();
    EXPECT_EQ(got.load(), 0u);

    // Blocking again: a reader waits for the next published block.
    ring->SetBlocking(true);
    std::vector<uint8_t> block = PatternBytes(0, size_t(kRingBlock));
    std::thread lateReader([&]() { got = ring->Read(0, sizeof(buffer), buffer); });
    // A whole block is written because a smaller write would stay hidden and leave the reader
    // waiting.
    ASSERT_EQ(ring->Write(0, block.size(), block.data()), kRingBlock);
    lateReader.join();
    EXPECT_EQ(got.load(), sizeof(buffer));
    EXPECT_TRUE(std::equal(buffer, buffer + sizeof(buffer), block.begin()));
}

TEST(Files_MemoryFileData, RingBufferCarriesAStreamBetweenThreadsInOrder)
{
    // Odd-sized writes and reads across block edges; the reader releases as
    // it goes, so four blocks carry the whole stream.
    Store<RingBufferMemoryFileData> ring;
    ring->SetUnbounded(false);
    const uint64_t total = 40 * kRingBlock + 12345;
    std::thread writer([&]() {
        std::vector<uint8_t> chunk;
        uint64_t position = 0;
        size_t size = 0;
        while (position < total)
        {
            // Gives sizes from 1 to 70001, starting 5004, 40032, 5224. A chunk is therefore never
            // empty, and the next line cuts the last one to what is left of the total.
            size = (size * 7 + 5003) % 70001 + 1;
            chunk = PatternBytes(position, size_t(std::min<uint64_t>(size, total - position)));
            position += ring->Write(0, chunk.size(), chunk.data());
        }
        // Publishes a part-filled last block and lets the reader's final, short read return;
        // without it the reader would wait forever.
        ring->EndOfStream();
    });

    std::vector<uint8_t> buffer(50000);
    uint64_t position = 0;
    uint64_t mismatches = 0;
    size_t size = 0;
    for (;;)
    {
        // Gives sizes from 1 to 49999 (3002, 18012, 43063, ...), which fit the buffer. Since a
        // size is never 0, a read that gets nothing counts as short and ends the loop.
        size = (size * 5 + 3001) % 49999 + 1;
        const uint64_t got = ring->Read(position, size, buffer.data());
        for (uint64_t i = 0; i < got; ++i)
            mismatches += buffer[size_t(i)] != Pattern(position + i);
        position += got;
        // Without this the writer would run out of blocks and the reader out of data, each waiting
        // for the other.
        ring->ReleaseBefore(position);
        // A blocking read comes back short only once the stream has ended, so this is the end and
        // not a pause.
        if (got < size)
            break;
    }
    writer.join();
    EXPECT_EQ(position, total);
    EXPECT_EQ(mismatches, 0u);
    EXPECT_LE(ring->GetAllocatedBlockCount(), 4u);
}
