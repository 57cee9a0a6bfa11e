// Archives written by ArchiveWriter read back through ArchiveStorageReader.
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Testing/ArchiveTestData.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
    using archivetest::Bytes;

    // Half text-like (compresses), half noise (stored raw), in 10000-byte runs.
    Bytes MixedBytes(size_t size)
    {
        static const char* const kWords[] = { "mesh ", "texture ", "scene ", "bundle " };
        // The fixed seed gives the same bytes on every run, and so the same block sizes.
        std::mt19937 random(5);
        Bytes bytes;
        while (bytes.size() < size)
        {
            // The length so far picks the run: bytes 0 to 9999 are words, 10000 to 19999 noise,
            // and so on. A word may spill a few bytes into the noise run after it.
            const bool noise = (bytes.size() / 10000) % 2 == 1;
            if (noise)
                bytes.push_back(static_cast<uint8_t>(random()));
            else
            {
                const char* word = kWords[random() % 4];
                bytes.insert(bytes.end(), word, word + std::strlen(word));
            }
        }
        // The last word can overshoot size by up to 7 bytes, since the longest has 8, so the
        // excess is cut off.
        bytes.resize(size);
        return bytes;
    }

    class Files_ArchiveWriterRoundTrip : public FilesTest::FileSystemFixture, public testing::WithParamInterface<bool>
    {
    };
}

TEST_P(Files_ArchiveWriterRoundTrip, ReaderSeesWhatTheWriterWrote)
{
    const bool blocksInfoAfterHeader = GetParam();
    const std::string path = Path("roundtrip.quarn");
    const Bytes data = MixedBytes(400000);

    // Chunked LZ4 (with raw chunks among them), a raw streamed block and a
    // raw chunked tail.
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str(), blocksInfoAfterHeader));
    ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLz4, 5, 8192));
    // 250000 bytes in 8192-byte chunks make 30 full ones and a last one of 4240 bytes, which is
    // closed when the next block begins.
    ASSERT_TRUE(writer.AddData(data.data(), 250000));
    ASSERT_TRUE(writer.BeginStreamedBlock(kCompressionNone, 0));
    ASSERT_TRUE(writer.AddData(data.data() + 250000, 100000));
    // 50000 bytes at 30000 a chunk give blocks of 30000 and 20000 bytes.
    ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionNone, 0, 30000));
    ASSERT_TRUE(writer.AddData(data.data() + 350000, 50000));
    // The nodes meet at 123457, which is 577 bytes into the sixteenth LZ4 chunk (15 * 8192 =
    // 122880), and together they cover the whole 400000-byte stream.
    ASSERT_TRUE(writer.AddNode("CAB-a", kArchiveNodeSerializedFile, 0, 123457));
    ASSERT_TRUE(writer.AddNode("CAB-a.resS", 0, 123457, 276543));
    uint32_t crc = 0;
    ASSERT_TRUE(writer.Finish(crc));

    ArchiveStorageReader* reader = QUARN_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(0, reader->Open(path.c_str(), 0));
    EXPECT_TRUE(reader->IsDirectoryLoaded());
    EXPECT_EQ(writer.GetHeader().flags, reader->GetHeader().flags);
    EXPECT_EQ(writer.GetHeader().size, reader->GetHeader().size);
    // The stream size counts decoded bytes, not stored ones.
    EXPECT_EQ(data.size(), reader->GetStreamSize());
    ASSERT_EQ(writer.GetBlocks().size(), reader->GetBlocks().size());
    for (size_t i = 0; i < writer.GetBlocks().size(); ++i)
    {
        EXPECT_EQ(writer.GetBlocks()[i].uncompressedSize, reader->GetBlocks()[i].uncompressedSize) << i;
        EXPECT_EQ(writer.GetBlocks()[i].compressedSize, reader->GetBlocks()[i].compressedSize) << i;
        EXPECT_EQ(writer.GetBlocks()[i].flags, reader->GetBlocks()[i].flags) << i;
    }
    ASSERT_EQ(2u, reader->GetNodes().size());
    EXPECT_EQ("CAB-a.resS", reader->GetNodes()[1].path);
    EXPECT_EQ(123457u, reader->GetNodes()[1].offset);
    EXPECT_EQ(276543u, reader->GetNodes()[1].size);
    EXPECT_EQ(4u, reader->GetNodes()[0].flags);

    // Ranges that start inside blocks and cross block kinds.
    struct Range { uint64_t position; uint64_t size; };
    // In order: everything; the two bytes around the first chunk end; 10 bytes on each side of the
    // change from LZ4 to raw at 250000; the second node; and the last streamed byte, the whole
    // 30000-byte raw chunk and the first byte of the chunk after it (349999 + 30002 = 380001).
    for (const Range& r : { Range{ 0, data.size() }, Range{ 8191, 2 }, Range{ 249990, 20 }, Range{ 123457, 276543 }, Range{ 349999, 30002 } })
    {
        SCOPED_TRACE(r.position);
        Bytes got(r.size);
        uint64_t read = 0;
        ASSERT_TRUE(reader->Read(r.position, r.size, got.data(), &read));
        ASSERT_EQ(r.size, read);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + r.position));
    }
    // The file is let go first, then the object, under the label it was created with.
    reader->ReleaseFile();
    reader->Release(kMemFile);
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, Files_ArchiveWriterRoundTrip, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "BlocksInfoAfterHeader" : "BlocksInfoAtTheEnd"; });
