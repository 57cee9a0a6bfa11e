/*
 * Writes byte patterns through a CachedStreamWriter into the block sink and reads them back
 * through a CachedStreamReader placed over the same blocks. The sizes sit around block boundaries,
 * and block count, alignment and lock balance are checked as well. A second test calls the sink
 * directly, without a stream.
 */
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/CachedStreamReader.h"
#include "Runtime/Serialize/CachedStreamWriter.h"
#include "Runtime/Serialize/MemoryCacheReader.h"

namespace
{
// i * 7 alone repeats every 256 bytes, so all blocks would look alike. The i / 251 term shifts the
// pattern: byte 0 is 0 but byte 256 is 1, which exposes swapped blocks.
std::vector<uint8_t> BlockPattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

std::vector<uint8_t> ReadBack(const BlockMemoryCacheWriter& sink)
{
    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetFinalSize(), sink.GetCacheSize());
    CachedStreamReader reader;
    reader.Init(&source, 0, static_cast<uint64_t>(sink.GetFinalSize()));
    std::vector<uint8_t> out(static_cast<size_t>(sink.GetFinalSize()));
    // An empty vector may have a null data pointer, so size 0 skips the read and only opens and
    // ends the reader.
    if (!out.empty())
        reader.Read(out.data(), out.size());
    EXPECT_FALSE(reader.HasFailed());
    reader.End();
    return out;
}
}  // namespace

TEST(Serialize_BlockMemoryCacheWriter, WrittenBytesReadBackInPlaceAndSpareBlocksAreFreed)
{
    struct Case
    {
        size_t size;
        size_t blocksKept;
    };
    // A write that ends on a block boundary leaves the next block locked;
    // it is kept, as (n / 256) + 1 says.
    const Case cases[] = {{0, 1}, {1, 1}, {255, 1}, {256, 2}, {1000, 4}, {512, 3}, {300 * 256 + 5, 301}};
    // The largest case needs 301 blocks, more than the 256 pointers reserved at construction, so
    // the pointer list has to grow during the write.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        const std::vector<uint8_t> bytes = BlockPattern(c.size);
        BlockMemoryCacheWriter sink(kMemTempAlloc);
        CachedStreamWriter writer;
        writer.Init(&sink);
        // In uneven pieces so that values straddle blocks.
        for (size_t at = 0; at < bytes.size();)
        {
            // Pieces run from 1 to 97 bytes. In the longer cases the one starting at 247 has 1 +
            // 53 = 54 bytes and so crosses the boundary at 256.
            const size_t piece = std::min<size_t>(bytes.size() - at, 1 + at % 97);
            writer.Write(bytes.data() + at, piece);
            at += piece;
        }
        EXPECT_TRUE(writer.CompleteWriting());
        // Completing must have released the block the writer still held, or the count would stay
        // above zero.
        EXPECT_EQ(0, sink.GetLockedBlockCount());
        EXPECT_EQ(static_cast<int32_t>(c.size), sink.GetFinalSize());
        EXPECT_EQ(c.size, sink.GetSourceLength());
        EXPECT_EQ(c.blocksKept, sink.GetBlockCount());
        for (size_t i = 0; i < sink.GetBlockCount(); ++i)
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(sink.GetBlocks()[i]) % 16);
        EXPECT_EQ(bytes, ReadBack(sink));
    }
}

TEST(Serialize_BlockMemoryCacheWriter, SinkBasics)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    EXPECT_EQ(256u, sink.GetCacheSize());
    EXPECT_STREQ("MemoryStream", sink.GetPathName());
    EXPECT_EQ(0, sink.GetPendingWriteCount());
    // Locking a later block brings every block before it.
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    sink.LockCacheBlock(3, &begin, &end);
    EXPECT_EQ(4u, sink.GetBlockCount());
    EXPECT_EQ(sink.GetBlocks()[3], begin);
    EXPECT_EQ(begin + 256, end);
    sink.UnlockCacheBlock(3);
    // The failed lock must overwrite the addresses left from block 3, and it still needs its
    // unlock for the count to return to zero.
    sink.LockCacheBlock(-1, &begin, &end);
    EXPECT_EQ(nullptr, begin);
    sink.UnlockCacheBlock(-1);
    EXPECT_EQ(0, sink.GetLockedBlockCount());

    LogCapture log;
    EXPECT_EQ(nullptr, sink.GetAddressOfMemory());
    EXPECT_TRUE(log.Contains("GetAddressOfMemory called on CacheWriterBase which does not support it"));
}
