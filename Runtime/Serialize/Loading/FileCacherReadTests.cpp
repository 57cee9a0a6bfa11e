/*
 * Checks the two-slot block cache against real files in the temporary folder, with a fake read
 * manager in place of the read thread. The fake only queues what the cacher asks for and reads
 * when a request is waited for, so the order, offsets and sizes of the requests are repeatable and
 * can be compared exactly. The fixture writes a file of computed bytes and keeps the same bytes in
 * memory to compare with what locks, a stream reader or a direct read give back. A manager has to
 * be installed before the cacher is made and must outlive it, because the cacher's destructor
 * still waits for its requests and closes the file.
 */
#include "Runtime/Serialize/Loading/FileCacherRead.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/CachedStreamReader.h"

namespace
{
// Starts at the quote that follows the file's path, so the same text can be counted whatever the
// temporary path is.
const char kOutOfBoundsTail[] = "' is corrupted! Remove it and launch quarn again!\n[Position out of bounds!]";

// Reads files on the caller's thread, but only when the request is waited
// for, so that queued read-ahead can be observed. Chosen offsets fail.
class FakeAsyncReadManager : public AsyncReadManagerInterface
{
public:
    // Leaves the request in progress and keeps only a pointer to it. A read-ahead therefore stays
    // busy until some wait gets to it, which makes the choice of slot in LockCacheBlock the same
    // on every run.
    void Request(AsyncReadRequest& request) override
    {
        request.status = AsyncReadRequest::kStatusInProgress;
        requested.push_back(request.position);
        requestedSizes.push_back(request.size);
        pending.push_back(&request);
    }
    // Performs the queued reads oldest first until the given one is finished, so earlier requests
    // complete on the way. With blocks 8 to 15 queued before block 30, waiting for block 30 reads
    // both.
    void WaitForCommand(AsyncReadRequest& request) override
    {
        while (request.IsInProgress() && !pending.empty())
        {
            AsyncReadRequest* next = pending.front();
            pending.pop_front();
            Perform(*next);
        }
    }
    void CloseCachedFile(const char* path) override { closed.push_back(path); }

    // Filled when a read is asked for, not when it is performed; the sizes below match these
    // offsets index by index. Blocks past the end of the file leave no entry, since StartRead
    // completes them without a request.
    std::vector<uint64_t> requested;
    std::vector<uint64_t> requestedSizes;
    std::deque<AsyncReadRequest*> pending;
    std::set<uint64_t> failingOffsets;
    // A read that reaches beyond this comes up short, as on a file that
    // shrank after its size was taken.
    uint64_t readableBytes = UINT64_MAX;
    std::vector<std::string> closed;

private:
    void Perform(AsyncReadRequest& request)
    {
        // A failing offset is compared with the first byte of a request only: 7168 fails a request
        // that starts at block 1, not a longer one that merely covers that block.
        if (failingOffsets.count(request.position) != 0 || request.position + request.size > readableBytes)
        {
            request.status = AsyncReadRequest::kStatusFailed;
            return;
        }
        std::ifstream file(request.path, std::ios::binary);
        file.seekg(static_cast<std::streamoff>(request.position));
        file.read(static_cast<char*>(request.buffer), static_cast<std::streamsize>(request.size));
        // A short read counts as failed, not as done with fewer bytes. The direct read past the
        // end of the file relies on this to return false.
        request.status = static_cast<uint64_t>(file.gcount()) == request.size ? AsyncReadRequest::kStatusDone
                                                                               : AsyncReadRequest::kStatusFailed;
    }
};

// Puts the previous manager back when the scope ends. Declared before the cacher in a test, it is
// destroyed after it, so the cacher's last wait and close still reach the fake.
class ScopedAsyncReadManager
{
public:
    explicit ScopedAsyncReadManager(AsyncReadManagerInterface* manager)
        : m_Previous(SetAsyncReadManagerInterface(manager))
    {
    }
    ~ScopedAsyncReadManager() { SetAsyncReadManagerInterface(m_Previous); }

private:
    AsyncReadManagerInterface* m_Previous;
};

class Serialize_FileCacherRead : public ::testing::Test
{
protected:
    void SetUp() override { WriteFile(20000); }
    void TearDown() override { std::filesystem::remove(m_Path); }

    void WriteFile(size_t size)
    {
        // The process ID keeps test processes that run at the same time out of each other's files.
        // Within a process the path stays the same, so a second WriteFile replaces the 20000 bytes
        // from SetUp.
        m_Path = (std::filesystem::temp_directory_path() /
                  ("quarn_filecacher_" + std::to_string(::getpid()) + ".assets"))
                     .string();
        m_Bytes.resize(size);
        // The shifted term tells the blocks apart. 7168 is 28 * 256, so i * 13 alone would give
        // the same bytes in each block and a mix-up would go unnoticed. With it, block 0 starts
        // with 0 and block 1 with 28; the pattern returns only after 64 blocks, more than these
        // files have.
        for (size_t i = 0; i < m_Bytes.size(); ++i)
            m_Bytes[i] = static_cast<uint8_t>((i * 13) ^ (i >> 8));
        std::ofstream file(m_Path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(m_Bytes.data()), static_cast<std::streamsize>(m_Bytes.size()));
    }

    // Locks each of the blocks in turn and checks that it reports exactly
    // that block's bytes of the file (nothing for blocks past its end).
    void ExpectBlocks(FileCacherRead& cacher, const std::vector<int32_t>& blocks)
    {
        const size_t blockSize = cacher.GetCacheSize();
        for (int32_t block : blocks)
        {
            uint8_t* begin = nullptr;
            uint8_t* end = nullptr;
            cacher.LockCacheBlock(block, &begin, &end);
            // Clamping makes blocks past the end expect zero bytes. With 20000 bytes, block 2
            // starts at 14336 and has 5664 bytes, while block 3 starts at 20000 and has none. Such
            // a block must still give a non-null pointer, since null means a failed read.
            const size_t from = std::min(m_Bytes.size(), static_cast<size_t>(block) * blockSize);
            const size_t length = std::min(m_Bytes.size() - from, blockSize);
            ASSERT_NE(nullptr, begin) << "block " << block;
            ASSERT_EQ(static_cast<ptrdiff_t>(length), end - begin) << "block " << block;
            EXPECT_EQ(0, std::memcmp(begin, m_Bytes.data() + from, length)) << "block " << block;
            cacher.UnlockCacheBlock(block);
        }
    }

    std::string m_Path;
    std::vector<uint8_t> m_Bytes;
};
}  // namespace

TEST_F(Serialize_FileCacherRead, ReadsBlocksWithReadAheadAndAShortLastBlock)
{
    FakeAsyncReadManager manager;
    ScopedAsyncReadManager scope(&manager);
    {
        // The inner scope ends the cacher's life before the list of closed files is checked.
        FileCacherRead cacher(m_Path.c_str(), FileCacherRead::kSerializedFileCacheSize);
        EXPECT_EQ(20000u, cacher.GetSourceLength());
        EXPECT_EQ(7168u, cacher.GetCacheSize());
        EXPECT_TRUE(std::filesystem::path(cacher.GetPathName()).is_absolute());

        CachedStreamReader reader;
        reader.Init(&cacher, 0, m_Bytes.size());
        // Block 0 was read and block 1 requested ahead of need.
        ASSERT_GE(manager.requested.size(), 2u);
        EXPECT_EQ(0u, manager.requested[0]);
        EXPECT_EQ(7168u, manager.requested[1]);

        std::vector<uint8_t> out(m_Bytes.size());
        // The first 4 bytes go through the typed read and the other 19996 through the bulk read,
        // and the two have to join without a gap.
        uint32_t head = 0;
        reader.Read(head);
        std::memcpy(out.data(), &head, 4);
        reader.Read(out.data() + 4, out.size() - 4);
        EXPECT_FALSE(reader.HasFailed());
        EXPECT_EQ(m_Bytes, out);
        EXPECT_EQ(20000u, reader.End());

        // The last block ends with the file.
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        cacher.LockCacheBlock(2, &begin, &end);
        EXPECT_EQ(20000 - 2 * 7168, end - begin);
        EXPECT_EQ(0, std::memcmp(begin, m_Bytes.data() + 2 * 7168, 20000 - 2 * 7168));
        cacher.UnlockCacheBlock(2);
    }
    // Destruction closes the manager's cached handle.
    ASSERT_EQ(1u, manager.closed.size());
    EXPECT_TRUE(manager.closed[0].ends_with(std::filesystem::path(m_Path).filename().string()));
}

TEST_F(Serialize_FileCacherRead, FailedBlockReadGivesZerosAndTheMessage)
{
    FakeAsyncReadManager manager;
    manager.failingOffsets.insert(7168);
    ScopedAsyncReadManager scope(&manager);
    FileCacherRead cacher(m_Path.c_str(), FileCacherRead::kSerializedFileCacheSize);
    LogCapture log;
    CachedStreamReader reader;
    reader.Init(&cacher, 0, m_Bytes.size());
    // The value takes bytes 7166 and 7167 from block 0 and two more from block 1, whose read
    // fails. It has to come back as zero as a whole, without the two bytes that were readable.
    reader.Seek(7166);
    uint32_t straddling = 0xFFFFFFFF;
    reader.Read(straddling);
    EXPECT_EQ(0u, straddling);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_TRUE(log.Contains(std::string("The file '") + cacher.GetPathName() + kOutOfBoundsTail));
    EXPECT_EQ(1, log.Count(kOutOfBoundsTail));
    reader.End();
}

TEST_F(Serialize_FileCacherRead, WithoutReadManagerNothingPretendsToRead)
{
    ScopedAsyncReadManager scope(nullptr);
    FileCacherRead cacher(m_Path.c_str(), FileCacherRead::kSerializedFileCacheSize);
    LogCapture log;
    CachedStreamReader reader;
    reader.Init(&cacher, 0, m_Bytes.size());
    // Starts out non-zero, so that the zero below must have been written by the failed read.
    uint64_t value = 0x1234;
    reader.Read(value);
    EXPECT_EQ(0u, value);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(1, log.Count(kOutOfBoundsTail));
    reader.End();

    std::vector<uint8_t> direct(16);
    EXPECT_FALSE(cacher.DirectRead(direct.data(), 0, direct.size()));
}

TEST_F(Serialize_FileCacherRead, DirectReadPastTheFileSizeIsReported)
{
    FakeAsyncReadManager manager;
    ScopedAsyncReadManager scope(&manager);
    FileCacherRead cacher(m_Path.c_str(), FileCacherRead::kSerializedFileCacheSize);
    LogCapture log;
    std::vector<uint8_t> out(100);
    EXPECT_TRUE(cacher.DirectRead(out.data(), 1000, 100));
    EXPECT_EQ(0, std::memcmp(out.data(), m_Bytes.data() + 1000, 100));
    EXPECT_FALSE(log.Contains("m_FileSize - position < size"));
    // Only 50 bytes are left after 19950. DirectRead logs this and still sends the request, and
    // the fake then gets 50 of 100 bytes and fails it.
    EXPECT_FALSE(cacher.DirectRead(out.data(), 19950, 100));
    EXPECT_TRUE(log.Contains("m_FileSize - position < size"));
}

TEST_F(Serialize_FileCacherRead, ReadingOnAsksForLongerSpansAndEachByteOnce)
{
    // 40 blocks and a short 41st: spans of 1, 1, 2, 4 and then 8 blocks,
    // the last one ending with the file.
    WriteFile(40 * 7168 + 1000);
    FakeAsyncReadManager manager;
    ScopedAsyncReadManager scope(&manager);
    FileCacherRead cacher(m_Path.c_str(), FileCacherRead::kSerializedFileCacheSize);

    CachedStreamReader reader;
    reader.Init(&cacher, 0, m_Bytes.size());
    std::vector<uint8_t> out(m_Bytes.size());
    // Small values, so that every block is locked through the cache.
    for (size_t at = 0; at < out.size(); at += 8)
        reader.Read(out.data() + at, std::min<size_t>(8, out.size() - at));
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(m_Bytes, out);
    EXPECT_EQ(m_Bytes.size(), reader.End());

    // Each lock that enters a span read ahead doubles the next one: block 1 asks for 2 and 3,
    // block 2 for 4 to 7, block 4 for 8 to 15. The spans of 8 then end at block 40, whose 1000
    // bytes are the last request.
    const std::vector<uint64_t> spans = {1, 1, 2, 4, 8, 8, 8, 8, 1};
    std::vector<uint64_t> expectedPositions;
    std::vector<uint64_t> expectedSizes;
    uint64_t position = 0;
    for (uint64_t blocks : spans)
    {
        expectedPositions.push_back(position);
        expectedSizes.push_back(std::min<uint64_t>(blocks * 7168, m_Bytes.size() - position));
        position += blocks * 7168;
    }
    EXPECT_EQ(expectedPositions, manager.requested);
    EXPECT_EQ(expectedSizes, manager.requestedSizes);
    EXPECT_LE(cacher.GetSlotBlockCount(0), FileCacherRead::kMaxSpanBlocks);
    EXPECT_LE(cacher.GetSlotBlockCount(1), FileCacherRead::kMaxSpanBlocks);
}

TEST_F(Serialize_FileCacherRead, EveryBlockIsItsOwnWhateverTheOrderOfLocks)
{
    WriteFile(30 * 7168 + 123);
    // Forward runs, a jump back into a span read before, jumps across the
    // file, blocks past its end, the last block again.
    const std::vector<std::vector<int32_t>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
        {0, 1, 2, 3, 4, 5, 6, 2, 3, 7, 8, 9, 10, 30, 29, 30},
        {20, 5, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 40, 0},
        {30, 30, 29, 28, 27, 26, 25, 24, 0, 1, 2, 3},
    };
    for (const std::vector<int32_t>& order : orders)
    {
        FakeAsyncReadManager manager;
        ScopedAsyncReadManager scope(&manager);
        FileCacherRead cacher(m_Path.c_str(), FileCacherRead::kSerializedFileCacheSize);
        ExpectBlocks(cacher, order);
    }
}

TEST_F(Serialize_FileCacherRead, AJumpStartsOverWithOneBlock)
{
    WriteFile(40 * 7168);
    FakeAsyncReadManager manager;
    ScopedAsyncReadManager scope(&manager);
    FileCacherRead cacher(m_Path.c_str(), FileCacherRead::kSerializedFileCacheSize);
    ExpectBlocks(cacher, {0, 1, 2, 3, 4});
    // The lock of block 4 entered the span of 4 to 7 and queued 8 to 15, which nobody has waited
    // for yet.
    ASSERT_EQ(8u * 7168, manager.requested.back());
    EXPECT_EQ(8u * 7168, manager.requestedSizes.back());

    manager.requested.clear();
    manager.requestedSizes.clear();
    ExpectBlocks(cacher, {30, 31, 32});
    // One block at a time again (block 30 found the read-ahead of 8 to 15
    // still in flight), then longer spans as the reader goes on.
    EXPECT_EQ((std::vector<uint64_t>{30u * 7168, 31u * 7168, 32u * 7168, 33u * 7168}), manager.requested);
    // Block 30 takes the idle slot and cannot read ahead, because the other slot is busy. Block 31
    // is thus a jump as well and reads 32 ahead; locking 32 then doubles the span to 33 and 34.
    EXPECT_EQ((std::vector<uint64_t>{7168, 7168, 7168, 2 * 7168}), manager.requestedSizes);
}

TEST_F(Serialize_FileCacherRead, AShortSpanStillGivesTheBlocksBeforeWhereTheFileEnds)
{
    // The file shrank to 12.5 blocks after its size was taken: every block
    // before that reads whole although the spans reach beyond, the block
    // the file now ends in is unavailable (zeros and the message), as it
    // would be read on its own.
    WriteFile(30 * 7168);
    FakeAsyncReadManager manager;
    // The span of 8 to 15 fails as a whole, so LockCacheBlock reads block 8 again alone. The same
    // happens to block 11, which was asked for together with block 12.
    manager.readableBytes = 12 * 7168 + 3584;
    ScopedAsyncReadManager scope(&manager);
    FileCacherRead cacher(m_Path.c_str(), FileCacherRead::kSerializedFileCacheSize);
    std::vector<int32_t> readable;
    for (int32_t block = 0; block < 12; ++block)
        readable.push_back(block);
    ExpectBlocks(cacher, readable);

    LogCapture log;
    CachedStreamReader reader;
    reader.Init(&cacher, 11 * 7168, m_Bytes.size() - 11 * 7168);
    // The fill value shows that the second half is really overwritten with zeros. That includes
    // the first 3584 bytes of block 12, which are still in the file but belong to a failed block.
    std::vector<uint8_t> out(2 * 7168, 0xAB);
    for (size_t at = 0; at < out.size(); at += 16)
        reader.Read(out.data() + at, 16);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(0, std::memcmp(out.data(), m_Bytes.data() + 11 * 7168, 7168));
    EXPECT_EQ(std::vector<uint8_t>(7168, 0), std::vector<uint8_t>(out.begin() + 7168, out.end()));
    // All 448 reads of 16 bytes in the failed block together give one message.
    EXPECT_EQ(1, log.Count(kOutOfBoundsTail));
    reader.End();
}
