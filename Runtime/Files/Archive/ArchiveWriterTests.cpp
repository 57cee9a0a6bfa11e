/*
 * Writes archives with ArchiveWriter and takes the finished files apart with a small parser. Parse
 * turns the file bytes into a ParsedArchive through BigEndianCursor, and DecodeDataStream uses its
 * block list and data offset to rebuild the stream, which is compared with what was added. The
 * writer is driven in a fixed order: Open, a Begin call before data is added, then Finish, after
 * which the file is read back. The last test breaks these rules on purpose and checks the logged
 * messages.
 */
#include "Runtime/Files/Archive/ArchiveWriter.h"

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"
#include "Runtime/Files/Testing/ArchiveTestData.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <random>
#include <string>
#include <vector>

namespace
{
    using archivetest::Bytes;

    using archivetest::RandomBytes;

    // The seed each test of this file was written against.
    Bytes WriterTextBytes(size_t size)
    {
        return archivetest::TextLikeBytes(size, 11);
    }

    Bytes ReadFileBytes(const std::string& path)
    {
        const std::string text = FilesTest::ReadText(path);
        return Bytes(text.begin(), text.end());
    }

    // Reads the current layout independently of the engine's reader, so a
    // fault shared by writer and reader does not hide.
    struct ParsedArchive
    {
        std::string signature, bundleVersion, engineVersion;
        uint32_t version = 0, packedSize = 0, unpackedSize = 0, flags = 0;
        uint64_t totalSize = 0, headerSize = 0, blocksInfoOffset = 0, dataOffset = 0;
        std::vector<ArchiveBlockInfo> blocks;
        std::vector<ArchiveNode> nodes;
    };

    // Walks over big-endian numbers and zero-terminated text. Reads go through At, which turns a
    // read past the end into a test failure and a zero byte, so a damaged file fails the test
    // instead of reading outside the vector.
    class BigEndianCursor
    {
    public:
        BigEndianCursor(const Bytes& bytes, size_t position) : m_Bytes(bytes), m_Position(position) {}
        uint64_t Number(int width)
        {
            uint64_t value = 0;
            // The most significant byte comes first: 00 02 00 00 read with width 4 gives 0x20000,
            // or 131072.
            for (int i = 0; i < width; ++i)
                value = (value << 8) | At(m_Position++);
            return value;
        }
        std::string Text()
        {
            std::string text;
            // The zero that At returns past the end also stops this loop, so unterminated text
            // cannot run on.
            while (At(m_Position) != 0)
                text.push_back(static_cast<char>(At(m_Position++)));
            ++m_Position;
            return text;
        }
        void Skip(size_t count) { m_Position += count; }
        size_t Position() const { return m_Position; }

    private:
        uint8_t At(size_t position)
        {
            if (position >= m_Bytes.size())
            {
                ADD_FAILURE() << "read past the end at " << position;
                return 0;
            }
            return m_Bytes[position];
        }
        // Held by reference, so the bytes must outlive the cursor.
        const Bytes& m_Bytes;
        size_t m_Position;
    };

    // The header is read first, since its flags and packed size tell where the blocks info and the
    // data lie. A second cursor then reads the blocks info as it is stored, with no decoding step.
    ParsedArchive Parse(const Bytes& file)
    {
        ParsedArchive a;
        BigEndianCursor header(file, 0);
        a.signature = header.Text();
        a.version = static_cast<uint32_t>(header.Number(4));
        a.bundleVersion = header.Text();
        a.engineVersion = header.Text();
        a.totalSize = header.Number(8);
        a.packedSize = static_cast<uint32_t>(header.Number(4));
        a.unpackedSize = static_cast<uint32_t>(header.Number(4));
        a.flags = static_cast<uint32_t>(header.Number(4));
        a.headerSize = header.Position();
        // Bit 0x80 puts the blocks info at the very end of the file and the data right after the
        // header. Without it the blocks info follows the header and the data comes after that.
        a.blocksInfoOffset = (a.flags & 0x80) ? a.totalSize - a.packedSize : a.headerSize;
        a.dataOffset = (a.flags & 0x80) ? a.headerSize : a.headerSize + a.packedSize;

        BigEndianCursor info(file, a.blocksInfoOffset);
        info.Skip(16);
        const uint32_t blockCount = static_cast<uint32_t>(info.Number(4));
        // The failure check keeps a damaged count from driving billions of reads. An earlier
        // failure in the same test stops the loop too and leaves the list empty.
        for (uint32_t i = 0; i < blockCount && !testing::Test::HasFailure(); ++i)
        {
            ArchiveBlockInfo block;
            block.uncompressedSize = static_cast<uint32_t>(info.Number(4));
            block.compressedSize = static_cast<uint32_t>(info.Number(4));
            block.flags = static_cast<uint16_t>(info.Number(2));
            a.blocks.push_back(block);
        }
        const uint32_t nodeCount = static_cast<uint32_t>(info.Number(4));
        for (uint32_t i = 0; i < nodeCount && !testing::Test::HasFailure(); ++i)
        {
            ArchiveNode node;
            node.offset = info.Number(8);
            node.size = info.Number(8);
            node.flags = static_cast<uint32_t>(info.Number(4));
            node.path = info.Text();
            a.nodes.push_back(node);
        }
        // The last node must end exactly where the packed size says, which catches a field too
        // many or too few.
        EXPECT_EQ(a.blocksInfoOffset + a.packedSize, info.Position());
        return a;
    }

    // The data stream rebuilt from the stored blocks.
    Bytes DecodeDataStream(const Bytes& file, const ParsedArchive& a)
    {
        Bytes stream;
        // Blocks lie back to back from here. Their positions are not stored, so each one is found
        // by adding up the compressed sizes before it.
        uint64_t position = a.dataOffset;
        Lz4Decompressor lz4;
        for (const ArchiveBlockInfo& block : a.blocks)
        {
            const uint8_t* stored = file.data() + position;
            // The low 6 bits hold the compression kind. A streamed block has 0x40 set as well, so
            // without the mask its kind 0 would not be recognised.
            const uint32_t kind = block.flags & 0x3f;
            if (kind == 0)
            {
                EXPECT_EQ(block.uncompressedSize, block.compressedSize);
                stream.insert(stream.end(), stored, stored + block.compressedSize);
            }
            else
            {
                EXPECT_EQ(2u, kind);
                Bytes decoded(block.uncompressedSize);
                uint32_t inputSize = block.compressedSize;
                uint32_t outputSize = block.uncompressedSize;
                EXPECT_TRUE(lz4.Decompress(stored, inputSize, decoded.data(), outputSize));
                EXPECT_EQ(block.uncompressedSize, outputSize);
                stream.insert(stream.end(), decoded.begin(), decoded.end());
            }
            position += block.compressedSize;
        }
        return stream;
    }

    class Files_ArchiveWriter : public FilesTest::FileSystemFixture
    {
    };
}

TEST_F(Files_ArchiveWriter, ChunkedLz4WithBlocksInfoAtTheEnd)
{
    const std::string path = Path("bundle.quarn");
    const Bytes data = WriterTextBytes(300000);
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str(), false));
    ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLz4, 5, 131072));
    ASSERT_TRUE(writer.AddData(data.data(), data.size()));
    ASSERT_TRUE(writer.AddNode("CAB-main", kArchiveNodeSerializedFile, 0, 250000));
    ASSERT_TRUE(writer.AddNode("CAB-main.resS", 0, 250000, 50000));
    // The nonzero start value shows that Finish sets the result: with the blocks info at the end
    // the CRC comes back as 0.
    uint32_t crc = 1;
    ASSERT_TRUE(writer.Finish(crc));
    EXPECT_EQ(0u, crc);
    EXPECT_FALSE(FilesTest::PathExists(path + ".tmp"));

    const Bytes file = ReadFileBytes(path);
    const ParsedArchive a = Parse(file);
    EXPECT_EQ("QuarnFS", a.signature);
    EXPECT_EQ(6u, a.version);
    EXPECT_EQ("5.x.x", a.bundleVersion);
    EXPECT_EQ("6.2.7x4", a.engineVersion);
    // 8 + 4 + 6 + 8 bytes for the signature, the version and two strings, terminators included,
    // then 8 + 4 + 4 + 4 for the sizes and flags.
    EXPECT_EQ(46u, a.headerSize);
    EXPECT_EQ(0xC0u, a.flags);
    EXPECT_EQ(file.size(), a.totalSize);
    EXPECT_EQ(a.packedSize, a.unpackedSize);
    // 16 bytes and the block count, 10 bytes for each of 3 blocks, the node count, then for each
    // node 20 bytes of numbers, a terminator and a path of 8 or 13 characters: 117 in all.
    EXPECT_EQ(20u + 3 * 10 + 4 + (21 + 8) + (21 + 13), a.packedSize);
    EXPECT_EQ(a.headerSize, writer.GetDataStart());

    ASSERT_EQ(3u, a.blocks.size());
    // 300000 - 2 * 131072 leaves 37856 bytes for the last chunk.
    const uint32_t sizes[] = { 131072, 131072, 37856 };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(sizes[i], a.blocks[i].uncompressedSize) << i;
        EXPECT_EQ(2, a.blocks[i].flags) << i;
        EXPECT_LT(a.blocks[i].compressedSize, a.blocks[i].uncompressedSize) << i;
    }
    EXPECT_EQ(data, DecodeDataStream(file, a));
    ASSERT_EQ(2u, a.nodes.size());
    EXPECT_EQ("CAB-main", a.nodes[0].path);
    EXPECT_EQ(4u, a.nodes[0].flags);
    EXPECT_EQ(250000u, a.nodes[0].size);
    EXPECT_EQ("CAB-main.resS", a.nodes[1].path);
    EXPECT_EQ(250000u, a.nodes[1].offset);
    EXPECT_EQ(50000u, a.nodes[1].size);
}

TEST_F(Files_ArchiveWriter, BlocksInfoAfterHeaderGoesThroughTemporaryFileAndGivesCrc)
{
    const std::string path = Path("data.quarn3d");
    const Bytes data = WriterTextBytes(100000);
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str(), true));
    // The blocks info comes before the data in this layout, but its size depends on the number of
    // blocks and on the node paths, which are not known yet. The temporary file exists from Open
    // until Finish.
    EXPECT_TRUE(FilesTest::PathExists(path + ".tmp"));
    ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLz4, 5, 16384));
    // Pieces that straddle chunk ends, hit them exactly and span several.
    const size_t pieces[] = { 1, 16383, 16384, 5, 40000, 27227 };
    // The first two pieces fill chunk one exactly, the third is a whole chunk, the fourth starts a
    // new one, and the last two each run over two chunk ends.
    size_t position = 0;
    for (size_t piece : pieces)
    {
        ASSERT_TRUE(writer.AddData(data.data() + position, piece));
        position += piece;
    }
    ASSERT_EQ(data.size(), position);
    ASSERT_TRUE(writer.AddNode("level0", 4, 0, data.size()));
    uint32_t crc = 0;
    ASSERT_TRUE(writer.Finish(crc));
    // The CRC covers the data as it was added, before compression, and carries on across pieces
    // and chunks.
    EXPECT_EQ(lzma_crc32(data.data(), data.size(), 0), crc);
    EXPECT_FALSE(FilesTest::PathExists(path + ".tmp"));

    const Bytes file = ReadFileBytes(path);
    const ParsedArchive a = Parse(file);
    EXPECT_EQ(0x40u, a.flags);
    EXPECT_EQ(file.size(), a.totalSize);
    EXPECT_EQ(a.headerSize + a.packedSize, writer.GetDataStart());
    ASSERT_EQ(7u, a.blocks.size());
    for (size_t i = 0; i + 1 < a.blocks.size(); ++i)
        EXPECT_EQ(16384u, a.blocks[i].uncompressedSize) << i;
    // 6 * 16384 = 98304, so the seventh chunk holds 1696 bytes.
    EXPECT_EQ(100000u - 6 * 16384, a.blocks.back().uncompressedSize);
    EXPECT_EQ(data, DecodeDataStream(file, a));
}

TEST_F(Files_ArchiveWriter, ChunksThatDoNotShrinkAreStoredRaw)
{
    const std::string path = Path("mixed.quarn");
    const Bytes noise = RandomBytes(8192, 3);
    const Bytes text = WriterTextBytes(8192);
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str(), false));
    ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLz4, 5, 8192));
    ASSERT_TRUE(writer.AddData(noise.data(), noise.size()));
    // Each piece is exactly one chunk long, so noise and text do not share a chunk and each is
    // judged alone.
    ASSERT_TRUE(writer.AddData(text.data(), text.size()));
    uint32_t crc = 0;
    ASSERT_TRUE(writer.Finish(crc));

    const Bytes file = ReadFileBytes(path);
    const ParsedArchive a = Parse(file);
    ASSERT_EQ(2u, a.blocks.size());
    // Noise does not shrink, so its chunk is stored as it is with kind 0, though LZ4 was asked
    // for. The kind is settled chunk by chunk, and a reader must go by each block's own flags.
    EXPECT_EQ(0, a.blocks[0].flags);
    EXPECT_EQ(8192u, a.blocks[0].compressedSize);
    EXPECT_EQ(2, a.blocks[1].flags);
    Bytes both = noise;
    both.insert(both.end(), text.begin(), text.end());
    EXPECT_EQ(both, DecodeDataStream(file, a));
}

TEST_F(Files_ArchiveWriter, StreamedAndChunkedBlocksFollowEachOther)
{
    const std::string path = Path("streamed.quarn");
    const Bytes first = WriterTextBytes(50000);
    const Bytes second = RandomBytes(70000, 4);
    const Bytes third = WriterTextBytes(20000);
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str(), true));
    ASSERT_TRUE(writer.BeginStreamedBlock(kCompressionNone, 0));
    ASSERT_TRUE(writer.AddData(first.data(), 30000));
    // A second piece extends the same streamed block, so both come out as one block of 50000 bytes
    // with flag 0x40.
    ASSERT_TRUE(writer.AddData(first.data() + 30000, 20000));
    ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionNone, 0, 65536));
    ASSERT_TRUE(writer.AddData(second.data(), second.size()));
    // Beginning a block closes the one before, so the 4464 bytes left over from 70000 become a
    // short block of their own and are not mixed with the LZ4 data.
    ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLz4, 5, 65536));
    ASSERT_TRUE(writer.AddData(third.data(), third.size()));
    uint32_t crc = 0;
    ASSERT_TRUE(writer.Finish(crc));

    Bytes all = first;
    all.insert(all.end(), second.begin(), second.end());
    all.insert(all.end(), third.begin(), third.end());
    EXPECT_EQ(lzma_crc32(all.data(), all.size(), 0), crc);

    const Bytes file = ReadFileBytes(path);
    const ParsedArchive a = Parse(file);
    ASSERT_EQ(4u, a.blocks.size());
    EXPECT_EQ(50000u, a.blocks[0].uncompressedSize);
    EXPECT_EQ(50000u, a.blocks[0].compressedSize);
    EXPECT_EQ(0x40, a.blocks[0].flags);
    EXPECT_EQ(65536u, a.blocks[1].uncompressedSize);
    EXPECT_EQ(0, a.blocks[1].flags);
    EXPECT_EQ(70000u - 65536, a.blocks[2].uncompressedSize);
    EXPECT_EQ(2, a.blocks[3].flags);
    EXPECT_EQ(all, DecodeDataStream(file, a));
}

TEST_F(Files_ArchiveWriter, RefusesMisuseWithItsMessages)
{
    const std::string path = Path("refused.quarn");
    LogCapture log;
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str(), false));
    const uint8_t byte = 1;
    EXPECT_FALSE(writer.AddData(&byte, 1));
    EXPECT_TRUE(log.Contains("BeginBlock must be called before adding any data to the archive '" + path + "'!"));

    // No compressor for LZMA or LZ4HC, and LZ4 does not stream.
    EXPECT_FALSE(writer.BeginChunkedBlock(kCompressionLzma, 5, 1024));
    EXPECT_FALSE(writer.BeginChunkedBlock(kCompressionLz4HC, 5, 1024));
    EXPECT_FALSE(writer.BeginStreamedBlock(kCompressionLz4, 5));

    ASSERT_TRUE(writer.AddNode("a", 0, 0, 10));
    // b starts where a ends: [0, 10) and [10, 20) touch but do not overlap.
    EXPECT_TRUE(writer.AddNode("b", 0, 10, 10));
    // The range from 100 to 110 is free, so the name alone causes the refusal.
    EXPECT_FALSE(writer.AddNode("a", 0, 100, 10));
    EXPECT_TRUE(log.Contains("Node 'a' already exists in the archive"));
    EXPECT_FALSE(writer.AddNode("c", 0, 5, 10));
    EXPECT_TRUE(log.Contains("Node 'c' overlaps with existing node 'a' in the archive"));
    EXPECT_EQ(2u, writer.GetNodes().size());
    // The refused path is not remembered: corrected, it is accepted.
    EXPECT_TRUE(writer.AddNode("c", 0, 20, 10));
    // A size that would wrap the end around still overlaps.
    EXPECT_FALSE(writer.AddNode("huge", 0, 25, ~uint64_t(0) - 10));
    EXPECT_EQ(3u, writer.GetNodes().size());

    uint32_t crc = 0;
    // The refused Begin calls left no block open, so there is nothing to finish.
    EXPECT_FALSE(writer.Finish(crc)) << "no block was ever begun";
    EXPECT_TRUE(log.Contains("Unable to process final block of to archive file: '" + path + "'"));

    ArchiveWriter nowhere;
    const std::string missing = Path("no/such/folder/x.quarn");
    // The folder is missing, so opening the temporary file already fails, and the message names
    // that path and not the final one.
    EXPECT_FALSE(nowhere.Open(missing.c_str(), true));
    EXPECT_TRUE(log.Contains("Unable to open archive file for writing: '" + missing + ".tmp'"));
}
