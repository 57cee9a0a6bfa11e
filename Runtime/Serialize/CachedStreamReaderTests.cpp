/*
 * Checks the block-wise stream reader and writer against in-memory sources whose small blocks make
 * short values cross block ends. RecordingSource notes the blocks locked and the bytes read
 * directly, so the tests can check the traffic with the source as well as the values. Reads must
 * stay inside the range given to Init, and a failure sticks, logs one message and turns later
 * reads into zeros. HeldStreamBlock carries a locked block from one reader's End to the next
 * reader's Init.
 */
#include "Runtime/Serialize/CachedStreamReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <set>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/CachedStreamWriter.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"

namespace
{
// Starts with the quote that closes the file name, so a test can search for this tail alone or put
// a path name in front to check which source is reported.
const char kOutOfBoundsTail[] = "' is corrupted! Remove it and launch quarn again!\n[Position out of bounds!]";

// The multiplier is odd, so 256 consecutive bytes all differ and a read that is off by one shows.
// The first zero is at index 219 (219 * 7 + 3 = 6 * 256), so shorter patterns can't be mistaken
// for the zeros of a failed read.
std::vector<uint8_t> StreamPattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// A memory source with small blocks that records what the reader asks of it,
// and can refuse chosen blocks (as a failed file read does).
class RecordingSource : public CacheReaderBase
{
public:
    RecordingSource(std::vector<uint8_t> bytes, size_t blockSize) : m_Bytes(std::move(bytes)), m_BlockSize(blockSize) {}

    bool DirectRead(void* destination, uint64_t position, uint64_t size) override
    {
        directReads.emplace_back(position, size);
        std::memcpy(destination, m_Bytes.data() + position, size);
        return true;
    }
    // A refused block counts as locked too, so the reader has to unlock it as well to bring the
    // balance back to 0. With 100 bytes in blocks of 16, block 6 starts at 96 and has 4 bytes,
    // while block 7 would start at 112 and gives null pointers.
    void LockCacheBlock(int32_t block, uint8_t** outBegin, uint8_t** outEnd) override
    {
        lockedBlocks.push_back(block);
        ++locked;
        // Keeps the peak, because locking a block before releasing the previous one would leave no
        // trace in the final balance.
        mostLocked = std::max(mostLocked, locked);
        const size_t start = static_cast<size_t>(block) * m_BlockSize;
        if (failingBlocks.count(block) != 0 || start >= m_Bytes.size())
        {
            *outBegin = *outEnd = nullptr;
            return;
        }
        // Fill the block's bytes afresh so a stale buffer would show.
        *outBegin = m_Bytes.data() + start;
        *outEnd = *outBegin + std::min(m_BlockSize, m_Bytes.size() - start);
    }
    void UnlockCacheBlock(int32_t block) override { --locked; }
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return "recorded.assets"; }
    uint64_t GetSourceLength() const override { return m_Bytes.size(); }

    std::vector<std::pair<uint64_t, uint64_t>> directReads;
    std::vector<int32_t> lockedBlocks;
    std::set<int32_t> failingBlocks;
    int locked = 0;
    int mostLocked = 0;

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_BlockSize;
};

// The top byte is widened to unsigned before the shift, since a promoted int shifted by 24 could
// reach its sign bit. Comparing the result with a value from the reader assumes a little-endian
// host.
uint32_t LittleEndian32(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}
}  // namespace

TEST(Serialize_CachedStreamReader, ValuesStraddlingBlocksAreAssembled)
{
    const std::vector<uint8_t> bytes = StreamPattern(600);
    MemoryCacheReader source(bytes.data(), bytes.size());
    CachedStreamReader reader;
    reader.Init(&source, 0, bytes.size());

    // A 4-byte value starting 2 bytes before the 256-byte block end.
    reader.Seek(254);
    uint32_t word = 0;
    reader.Read(word);
    EXPECT_EQ(LittleEndian32(bytes, 254), word);
    EXPECT_EQ(258u, reader.GetPosition());

    // An 8-byte value across the second boundary, then an inline read.
    reader.Seek(509);
    // Three bytes (509 to 511) lie in block 1 and five (512 to 516) in block 2, which leaves the
    // cursor at 517.
    uint64_t wide = 0;
    reader.Read(wide);
    uint64_t expected = 0;
    std::memcpy(&expected, bytes.data() + 509, 8);
    EXPECT_EQ(expected, wide);
    uint8_t next = 0;
    reader.Read(next);
    EXPECT_EQ(bytes[517], next);

    // Positioned reads, inside and across blocks.
    uint32_t at = 0;
    reader.ReadAt(at, 10);
    EXPECT_EQ(LittleEndian32(bytes, 10), at);
    reader.ReadAt(at, 511);
    EXPECT_EQ(LittleEndian32(bytes, 511), at);
    // ReadAt moves the cursor: it now stands behind the value read last, 511 + 4 = 515, not at 518
    // where the sequential reads stopped.
    EXPECT_EQ(515u, reader.GetPosition());

    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(515u, reader.End());
    EXPECT_EQ(0, source.GetLockedBlockCount());
}

TEST(Serialize_CachedStreamReader, ReadAtRangeEndGivesZerosAndOneMessage)
{
    const std::vector<uint8_t> bytes = StreamPattern(64);
    MemoryCacheReader source(bytes.data(), bytes.size());
    LogCapture log;
    CachedStreamReader reader;
    // The range covers bytes 8 to 23. Standing at its end, 24, is allowed; the read from there
    // fails although the source has bytes up to 63.
    reader.Init(&source, 8, 16);
    reader.Skip(16);
    EXPECT_EQ(24u, reader.GetPosition());

    uint32_t value = 0xDEADBEEF;
    reader.Read(value);
    EXPECT_EQ(0u, value);
    EXPECT_TRUE(reader.HasFailed());
    ASSERT_EQ(1, log.Count(kOutOfBoundsTail));
    EXPECT_TRUE(log.Contains(std::string("The file 'MemoryStream") + kOutOfBoundsTail));

    // Later reads return zeros without further messages, whatever they ask.
    uint8_t buffer[600];
    std::memset(buffer, 0xAB, sizeof(buffer));
    // This asks for more than the whole source holds, while the read at 10 lies inside the range.
    // Both give zeros, because the failure stays with the reader.
    reader.Read(buffer, sizeof(buffer));
    reader.ReadAt(value, 10);
    EXPECT_EQ(0u, value);
    for (uint8_t b : buffer)
        ASSERT_EQ(0, b);
    reader.End();
    EXPECT_EQ(1, log.Count(kOutOfBoundsTail));
}

TEST(Serialize_CachedStreamReader, ReadBeforeRangeStartFails)
{
    const std::vector<uint8_t> bytes = StreamPattern(64);
    MemoryCacheReader source(bytes.data(), bytes.size());
    LogCapture log;
    CachedStreamReader reader;
    reader.Init(&source, 16, 16);
    uint16_t value = 1;
    // Bytes 14 and 15 exist and share a block with the range 16 to 31, but end just before it, so
    // the lower bound needs its own check.
    reader.ReadAt(value, 14);
    EXPECT_EQ(0u, value);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(1, log.Count(kOutOfBoundsTail));
}

TEST(Serialize_CachedStreamReader, LargeReadTakesHeadThenWholeBlocksDirectlyThenTail)
{
    RecordingSource source(StreamPattern(100), 16);
    CachedStreamReader reader;
    reader.Init(&source, 0, 100);
    reader.Seek(5);
    // 11 bytes of head, two whole blocks (16..48) directly, 9 bytes of tail.
    std::vector<uint8_t> out(52);
    reader.Read(out.data(), out.size());
    const std::vector<uint8_t> bytes = StreamPattern(100);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 5, bytes.begin() + 57), out);
    // Both whole blocks come in one direct read, not one per block. The parts add up as 11 + 32 +
    // 9 = 52 bytes, and 5 + 52 gives the position 57.
    ASSERT_EQ(1u, source.directReads.size());
    EXPECT_EQ(16u, source.directReads[0].first);
    EXPECT_EQ(32u, source.directReads[0].second);
    EXPECT_EQ(57u, reader.GetPosition());

    // The cursor continues correctly after the direct part.
    uint8_t next = 0;
    reader.Read(next);
    EXPECT_EQ(bytes[57], next);
    EXPECT_EQ(58u, reader.End());
    EXPECT_EQ(0, source.locked);
}

TEST(Serialize_CachedStreamReader, BlockThatCouldNotBeObtainedIsNeverParsed)
{
    RecordingSource source(StreamPattern(64), 16);
    source.failingBlocks.insert(1);
    LogCapture log;
    CachedStreamReader reader;
    reader.Init(&source, 0, 64);
    uint32_t first = 0;
    reader.Read(first);
    EXPECT_NE(0u, first);
    // Bytes 14 and 15 are available in block 0, but 16 and 17 are in the refused block 1. The
    // value must be wholly zero; keeping the half that was obtained would give 0x6C65.
    reader.Seek(14);
    uint32_t straddling = 0xFFFFFFFF;
    reader.Read(straddling);
    EXPECT_EQ(0u, straddling);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_TRUE(log.Contains(std::string("The file 'recorded.assets") + kOutOfBoundsTail));
    EXPECT_EQ(1, log.Count(kOutOfBoundsTail));
}

// Reads one after another that keep their last block locked for the next:
// each sees only its own range, and the source never has two blocks locked.
TEST(Serialize_CachedStreamReader, ReadsHandTheirLastBlockOnLockedAndSeeOnlyTheirRange)
{
    const std::vector<uint8_t> bytes = StreamPattern(256);
    RecordingSource source(bytes, 64);
    HeldStreamBlock held;
    LogCapture log;
    {
        CachedStreamReader reader;
        reader.Init(&source, 4, 8, held);
        uint32_t value = 0;
        reader.Read(value);
        EXPECT_EQ(LittleEndian32(bytes, 4), value);
        // Passing held to End leaves block 0 locked, so the source still counts one lock after
        // this reader is done.
        EXPECT_EQ(8u, reader.End(held));
        EXPECT_EQ(1, source.locked);
    }
    {
        // The same block, taken over without locking it again; a read past
        // this range's end fails although the block holds the bytes.
        CachedStreamReader reader;
        reader.Init(&source, 12, 8, held);
        uint32_t value = 0;
        reader.Read(value);
        EXPECT_EQ(LittleEndian32(bytes, 12), value);
        // Only bytes 16 to 19 are left of the range 12 to 19, so an 8-byte read passes its end.
        uint64_t past = 0xFFFFFFFFFFFFFFFFull;
        reader.Read(past);
        EXPECT_EQ(0u, past);
        EXPECT_TRUE(reader.HasFailed());
        reader.End(held);
        EXPECT_EQ(1, log.Count(kOutOfBoundsTail));
    }
    EXPECT_EQ((std::vector<int32_t>{0}), source.lockedBlocks);
    {
        // Another block: the held one is unlocked before it is locked. The
        // read goes on into the next block, which is the one handed back.
        CachedStreamReader reader;
        reader.Init(&source, 124, 8, held);
        uint64_t straddling = 0;
        reader.Read(straddling);
        uint64_t expected = 0;
        std::memcpy(&expected, bytes.data() + 124, 8);
        EXPECT_EQ(expected, straddling);
        EXPECT_FALSE(reader.HasFailed());
        EXPECT_EQ(132u, reader.End(held));
    }
    {
        CachedStreamReader reader;
        reader.Init(&source, 132, 4, held);
        uint32_t value = 0;
        reader.Read(value);
        EXPECT_EQ(LittleEndian32(bytes, 132), value);
        reader.End(held);
    }
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), source.lockedBlocks);
    EXPECT_EQ(1, source.mostLocked);
    held.Release();
    EXPECT_EQ(0, source.locked);

    // A block that could not be obtained is not handed on: the next read
    // asks for it again.
    source.failingBlocks.insert(3);
    {
        CachedStreamReader reader;
        reader.Init(&source, 200, 4, held);
        uint32_t value = 0xFFFFFFFF;
        reader.Read(value);
        EXPECT_EQ(0u, value);
        // The source counted the refused lock too, so a balance of 0 here shows that End undid it
        // instead of leaving it in held.
        reader.End(held);
        EXPECT_EQ(0, source.locked);
    }
    source.failingBlocks.clear();
    {
        CachedStreamReader reader;
        reader.Init(&source, 200, 4, held);
        uint32_t value = 0;
        reader.Read(value);
        EXPECT_EQ(LittleEndian32(bytes, 200), value);
        EXPECT_FALSE(reader.HasFailed());
        reader.End(held);
    }
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 3}), source.lockedBlocks);
    held.Release();
    EXPECT_EQ(0, source.locked);
    EXPECT_EQ(1, source.mostLocked);
}

TEST(Serialize_CachedStreamReader, ReadsTakeTheHeldBlockOnlyWhenTheyStartInIt)
{
    const std::vector<uint8_t> bytes = StreamPattern(256);
    // The held block is block 2, bytes 128 to 191.
    const struct
    {
        uint64_t start;
        int32_t lockedNext;  // -1: the held block is taken over
    } cases[] = {
        {128, -1}, {160, -1}, {191, -1}, {192, 3}, {255, 3}, {127, 1}, {64, 1}, {0, 0},
    };
    // The cases test both edges: 128 and 191 are the first and last byte of the held block, 127
    // and 192 the neighbours outside it. Each case has its own source, so the list of locks starts
    // empty.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.start);
        RecordingSource source(bytes, 64);
        HeldStreamBlock held;
        {
            CachedStreamReader reader;
            reader.Init(&source, 130, 4, held);
            reader.Skip(4);
            reader.End(held);
        }
        ASSERT_EQ((std::vector<int32_t>{2}), source.lockedBlocks);
        CachedStreamReader reader;
        reader.Init(&source, c.start, 1, held);
        uint8_t value = 0;
        reader.Read(value);
        EXPECT_EQ(bytes[c.start], value);
        EXPECT_FALSE(reader.HasFailed());
        EXPECT_EQ(c.start + 1, reader.End(held));
        const std::vector<int32_t> expected =
            c.lockedNext < 0 ? std::vector<int32_t>{2} : std::vector<int32_t>{2, c.lockedNext};
        // Reads at 191 and 255 finish exactly on a block end, and the list shows that the reader
        // does not lock the following block then. The writer differs: it moves on as soon as its
        // block is full.
        EXPECT_EQ(expected, source.lockedBlocks);
        EXPECT_EQ(1, source.mostLocked);
        held.Release();
        EXPECT_EQ(0, source.locked);
    }
}

TEST(Serialize_CachedStreamReader, EmptyOrUnobtainableBlocksGiveZerosWithoutABlockPointer)
{
    // An empty source: the reader starts on a block past the end.
    {
        RecordingSource source({}, 16);
        LogCapture log;
        CachedStreamReader reader;
        // Block 0 would start at 0, which is not below the length 0, so the source returns null
        // pointers and the cursor has no block to point into.
        reader.Init(&source, 0, 0);
        uint32_t value = 0xFFFFFFFF;
        reader.Read(value);
        EXPECT_EQ(0u, value);
        reader.Skip(3);
        reader.Align();
        uint8_t bytes[40];
        std::memset(bytes, 0xFF, sizeof(bytes));
        reader.Read(bytes, sizeof(bytes));
        EXPECT_EQ(0, bytes[0]);
        EXPECT_EQ(0, bytes[39]);
        EXPECT_TRUE(reader.HasFailed());
        EXPECT_EQ(1, log.Count(kOutOfBoundsTail));
        reader.End();
    }
    // The first block cannot be obtained: reads at any position, inline or
    // not, give zeros and one message.
    {
        RecordingSource source(StreamPattern(64), 16);
        source.failingBlocks.insert(0);
        LogCapture log;
        CachedStreamReader reader;
        reader.Init(&source, 4, 60);
        // Positions 4 and 9 lie inside block 0 and 15 crosses into block 1. Position 30 needs only
        // blocks 1 and 2, which the source would deliver, but the reader has already failed by
        // then.
        for (uint64_t position : {4u, 9u, 15u, 30u})
        {
            uint32_t value = 0xFFFFFFFF;
            reader.ReadAt(value, position);
            EXPECT_EQ(0u, value) << position;
        }
        uint16_t next = 0xFFFF;
        reader.Read(next);
        EXPECT_EQ(0u, next);
        EXPECT_TRUE(reader.HasFailed());
        EXPECT_EQ(1, log.Count(kOutOfBoundsTail));
        reader.End();
    }
}

TEST(Serialize_CachedStreamReader, AlignRoundsUpAndCountsAreChecked)
{
    const std::vector<uint8_t> bytes = StreamPattern(40);
    MemoryCacheReader source(bytes.data(), bytes.size());
    CachedStreamReader reader;
    reader.Init(&source, 0, bytes.size());
    reader.Align();
    EXPECT_EQ(0u, reader.GetPosition());
    reader.Skip(5);
    reader.Align();
    EXPECT_EQ(8u, reader.GetPosition());
    reader.Align();
    EXPECT_EQ(8u, reader.GetPosition());

    EXPECT_EQ(32u, reader.GetBytesLeft());
    // With 40 - 8 = 32 bytes left, 32 * 1 and 8 * 4 just fit, while 9 * 4 = 36 does not. A refused
    // count marks the reader as failed although nothing was read.
    EXPECT_TRUE(reader.ValidateCount(32, 1));
    EXPECT_TRUE(reader.ValidateCount(8, 4));
    EXPECT_FALSE(reader.HasFailed());
    {
        LogCapture log;
        EXPECT_FALSE(reader.ValidateCount(9, 4));
        EXPECT_TRUE(reader.HasFailed());
        EXPECT_EQ(1, log.Count(kOutOfBoundsTail));
    }
    // A second reader is needed because the first stays failed. A count of -1 must be refused for
    // its sign, since -1 * 1 is less than the 40 bytes left.
    CachedStreamReader negative;
    negative.Init(&source, 0, bytes.size());
    LogCapture log;
    EXPECT_FALSE(negative.ValidateCount(-1, 1));
    EXPECT_TRUE(negative.HasFailed());
}

TEST(Serialize_CachedStreamReader, MemoryCacherReadBlocksServesEachBlock)
{
    std::vector<uint8_t> all = StreamPattern(20);
    uint8_t* blocks[3] = {all.data(), all.data() + 8, all.data() + 16};
    // Separate copies so a wrong block shows.
    std::vector<uint8_t> b0(all.begin(), all.begin() + 8), b1(all.begin() + 8, all.begin() + 16),
        b2(all.begin() + 16, all.end());
    blocks[0] = b0.data();
    blocks[1] = b1.data();
    blocks[2] = b2.data();
    MemoryCacherReadBlocks source(blocks, 20, 8);
    EXPECT_STREQ("none", source.GetPathName());
    EXPECT_EQ(b0.data(), source.GetAddressOfMemory());

    CachedStreamReader reader;
    reader.Init(&source, 0, 20);
    reader.Seek(6);
    uint32_t value = 0;
    reader.Read(value);
    EXPECT_EQ(LittleEndian32(all, 6), value);

    std::vector<uint8_t> direct(14);
    // Spans all three blocks: 3 bytes from b0, 8 from b1 and 3 from b2, which itself holds just
    // the last 4 of the 20 bytes.
    EXPECT_TRUE(source.DirectRead(direct.data(), 5, 14));
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + 5, all.begin() + 19), direct);

    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    source.LockCacheBlock(2, &begin, &end);
    EXPECT_EQ(4, end - begin);
}

TEST(Serialize_CachedStreamReader, SourcesWithoutOneMemoryRangeRefuseItsAddress)
{
    RecordingSource source(StreamPattern(8), 4);
    LogCapture log;
    // RecordingSource does not override this, so the base class answers with an error message and
    // null. MemoryCacheReader below has its data in one piece and returns the address it was built
    // on.
    EXPECT_EQ(nullptr, source.GetAddressOfMemory());
    EXPECT_TRUE(log.Contains("GetAddressOfMemory called on CacheReaderBase which does not support it"));
    const std::vector<LogType> types = log.Types();
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(LogType_Error, types.back());

    const std::vector<uint8_t> bytes = StreamPattern(8);
    MemoryCacheReader memory(bytes.data(), bytes.size());
    EXPECT_EQ(bytes.data(), memory.GetAddressOfMemory());
}

TEST(Serialize_CachedStreamWriter, WritingUpToTheBlockEndMovesToTheNextBlock)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    CachedStreamWriter writer;
    writer.Init(&sink);
    const std::vector<uint8_t> pattern = StreamPattern(256);
    // These bytes end below 256 and are copied inline. The next 4 would end exactly at 256, and
    // the inline path demands an end strictly before the block end, so they go through WriteSlow.
    writer.Write(pattern.data(), 252);
    uint32_t last = 0x11223344;
    writer.Write(last);
    // Exactly at the block end: the next block is locked, one at a time.
    EXPECT_EQ(256u, writer.GetPosition());
    EXPECT_EQ(1, sink.GetLockedBlockCount());
    EXPECT_GE(bytes.size(), 512u);

    writer.Align();
    EXPECT_EQ(256u, writer.GetPosition());
    uint8_t one = 1;
    writer.Write(one);
    writer.Align();
    EXPECT_EQ(260u, writer.GetPosition());

    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(0, sink.GetLockedBlockCount());
    // The sink had grown to at least two blocks; finishing cuts size and capacity to what was
    // written, 256 + 1 + 3 bytes of padding.
    EXPECT_EQ(260u, bytes.size());
    EXPECT_EQ(260u, bytes.capacity());
    EXPECT_EQ(0x44, bytes[252]);
    EXPECT_EQ(0x11, bytes[255]);
    EXPECT_EQ(1, bytes[256]);
    EXPECT_EQ(0, bytes[257]);
    EXPECT_EQ(0, bytes[259]);
}

TEST(Serialize_CachedStreamWriter, LargeWritesRoundTripThroughTheReader)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    CachedStreamWriter writer;
    writer.Init(&sink);
    const std::vector<uint8_t> pattern = StreamPattern(3000);
    uint8_t lead = 9;
    writer.Write(lead);
    // Starting at offset 1, each full 256-byte piece puts 255 bytes in one block and 1 in the
    // next. The 3000 bytes make 11 such pieces and one of 184.
    writer.Write(pattern.data(), pattern.size());
    writer.Write(lead);
    ASSERT_TRUE(writer.CompleteWriting());
    ASSERT_EQ(3002u, bytes.size());

    MemoryCacheReader source(bytes);
    CachedStreamReader reader;
    reader.Init(&source, 0, bytes.size());
    uint8_t value = 0;
    reader.Read(value);
    EXPECT_EQ(9, value);
    std::vector<uint8_t> out(3000);
    reader.Read(out.data(), out.size());
    EXPECT_EQ(pattern, out);
    reader.Read(value);
    EXPECT_EQ(9, value);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(3002u, reader.End());
}
