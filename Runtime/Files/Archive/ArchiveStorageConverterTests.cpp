/*
 * Drives the converter with archives built in memory or on disk, fed as a download would arrive,
 * and checks the result by reading the output back. A listener opens the output during the feed
 * and counts what it was told; after Finish the tests compare the listener's counts, the
 * converter's state and the output's stream, nodes and block flags with the source. The outcome
 * tests run both in the feeding thread and in worker mode, where a failure may show only at
 * Finish. The later tests watch the ring buffer's block count against its limit, and sample it
 * before Finish.
 */
#include "Runtime/Files/Archive/ArchiveStorageConverter.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/MemoryFileData.h"
#include "Runtime/Files/Testing/ArchiveTestBuilders.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace FilesTest;
using archivebuild::Files;

namespace
{
    // Opens the output the test asks for and records what it was told.
    class ConverterTestListener : public IArchiveStorageConverterListener
    {
    public:
        std::string outputPath;
        // The defaults ask for LZ4 chunks of 131072 bytes. The ring-bound test below puts the same
        // 131072 into its expected limit, so changing it here changes that sum too.
        CompressionKind kind = kCompressionLz4;
        uint32_t chunkSize = 131072;
        bool refuseHeader = false;
        bool refuseDirectory = false;
        int headerCalls = 0;
        int directoryCalls = 0;
        uint64_t archiveSizeAtHeader = 0;

        // The call is counted before the refusal is looked at, so a refused header still shows as
        // one call. The && keeps OpenOutput from running on a refusal, which leaves no output
        // open.
        bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
        {
            ++headerCalls;
            archiveSizeAtHeader = converter.GetArchiveSize();
            return !refuseHeader && converter.OpenOutput(outputPath.c_str(), kind, chunkSize);
        }
        // Also demands that GetNodes is already set when the directory is announced. If it were
        // still null, this returns false, the conversion stops and the test sees it as a failed
        // Finish.
        bool OnDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
        {
            ++directoryCalls;
            return !refuseDirectory && converter.GetNodes() != nullptr;
        }
    };

    // Two files with content and an empty one, 300000 + 123457 + 0 = 423457 bytes of stream. That
    // is no multiple of the chunk sizes used below, so the last chunk is a short one: 65536-byte
    // chunks give six full ones and a seventh of 30241 bytes.
    Files ConverterSourceFiles()
    {
        return {
            {"CAB-scene", archivebuild::TextOfSize(300000, 11)},
            {"CAB-scene.resS", archivebuild::TextOfSize(123457, 12)},
            {"CAB-empty", ""},
        };
    }

    // Leaves the archive on disk at path and returns its bytes for feeding. EXPECT is used because
    // the ASSERT macros can't return from a function that yields a value; a failed write is
    // recorded and the test goes on.
    std::string ConverterWriteSource(const std::string& path, const archivebuild::Layout& layout, const Files& files)
    {
        EXPECT_TRUE(archivebuild::WriteArchive(path, layout, files));
        return ReadText(path);
    }

    // Feeds bytes in uneven pieces; the last result of Feed.
    int FeedInPieces(ArchiveStorageConverter& converter, const std::string& bytes, size_t piece)
    {
        int result = 0;
        // Stops at the first negative result, so a failure is what the caller gets back and not
        // the result of a later piece. Empty input makes no Feed call and returns 0.
        for (size_t at = 0; at < bytes.size() && result >= 0;)
        {
            const size_t count = std::min(piece, bytes.size() - at);
            result = converter.Feed(bytes.data() + at, count);
            at += count;
            // Gives 1000 to 10000, so the loop moves on after each round. Starting from 777 the
            // pieces are 777, 3331, 1992, 6976 and so on, which puts piece ends at odd places
            // within headers, chunks and ring blocks.
            piece = piece * 3 % 9001 + 1000;  // vary the pieces
        }
        return result;
    }

    // The output's stream and nodes, read back through a reader.
    struct ConvertedArchive
    {
        std::string stream;
        std::vector<ArchiveNode> nodes;
        std::vector<ArchiveBlockInfo> blocks;
    };

    // False when the file doesn't open, the stream can't be read in full, or the directory is not
    // loaded afterwards. The nodes and blocks are copied out because the reader is released before
    // the caller looks at them.
    bool ConverterReadBack(const std::string& path, ConvertedArchive& out)
    {
        ArchiveStorageReader* reader = QUARN_NEW(ArchiveStorageReader, kMemFile)();
        bool ok = reader->Open(path.c_str(), 0) == 0;
        if (ok)
        {
            out.stream.assign(size_t(reader->GetStreamSize()), '\0');
            uint64_t read = 0;
            // An empty stream skips the read and counts as success. Otherwise a read that reports
            // success but delivers fewer bytes than asked is a failure, since the rest of the
            // string would still be zeros.
            ok = out.stream.empty() || (reader->Read(0, out.stream.size(), &out.stream[0], &read) && read == out.stream.size());
            if (!reader->IsDirectoryLoaded() && ok)
                ok = false;
            out.nodes = reader->GetNodes();
            out.blocks = reader->GetBlocks();
            reader->ReleaseFile();
        }
        // Runs whether or not Open succeeded, with the same memory label the reader was allocated
        // with. ReleaseFile above is for an opened file only.
        reader->Release(kMemFile);
        return ok;
    }

    class Files_ArchiveStorageConverter : public FileSystemFixture
    {
    };

    struct ConversionCase
    {
        const char* name;
        int source;  // 0 LZ4 chunks, 1 LZ4 chunks with blocks info at the end, 2 legacy web, 3 legacy raw, 4 stored chunks
        CompressionKind target;
        // The expected path: true when the source's bytes should reach the output unchanged, false
        // when the stream should be decoded and written again.
        bool copied;
    };
}

TEST_F(Files_ArchiveStorageConverter, CopiesOrConvertsEverySourceInBothModes)
{
    const Files files = ConverterSourceFiles();
    const std::string expectedStream = archivebuild::Concatenate(files);
    const archivebuild::Layout lz4AfterHeader = {"", true, false, kCompressionLz4, 65536};
    const archivebuild::Layout lz4AtEnd = {"", false, false, kCompressionLz4, 65536};
    const archivebuild::Layout storedChunks = {"", true, false, kCompressionNone, 50000};
    // The order must match the numbers in ConversionCase::source, which index this array. The two
    // legacy archives exist only in memory; the others are also written to the fixture's
    // directory.
    const std::string sources[] = {
        ConverterWriteSource(Path("lz4.quarn3d"), lz4AfterHeader, files),
        ConverterWriteSource(Path("lz4end.quarn3d"), lz4AtEnd, files),
        archivebuild::LegacyArchive(true, files),
        archivebuild::LegacyArchive(false, files),
        ConverterWriteSource(Path("stored.quarn3d"), storedChunks, files),
    };

    // The copy cases are those where no block has to change its form. Legacy raw and stored chunks
    // count as fit for LZ4 although nothing in them is compressed, so asking for LZ4 doesn't force
    // a rewrite.
    const ConversionCase cases[] = {
        {"lz4 to lz4 is a copy", 0, kCompressionLz4, true},
        {"lz4 to streamed raw converts", 0, kCompressionNone, false},
        {"lz4 at the end to streamed raw", 1, kCompressionNone, false},
        {"legacy web to lz4 always converts", 2, kCompressionLz4, false},
        {"legacy web to raw", 2, kCompressionNone, false},
        {"legacy raw to lz4 is a copy", 3, kCompressionLz4, true},
        {"stored chunks to lz4 is a copy", 4, kCompressionLz4, true},
    };
    for (const ConversionCase& c : cases)
    {
        for (bool worker : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (worker ? " (worker)" : " (in feed)"));
            const std::string& source = sources[c.source];
            ConverterTestListener listener;
            listener.outputPath = Path("out.quarn3d");
            listener.kind = c.target;
            // Declared after the listener, so it is destroyed first and the listener pointer it
            // was given stays valid for its whole life, worker thread included.
            ArchiveStorageConverter converter(&listener, worker);
            ASSERT_GE(FeedInPieces(converter, source, 777), 0);
            // Starts at 1 so that the 0 expected below proves Finish wrote the value.
            uint32_t crc = 1;
            ASSERT_TRUE(converter.Finish(crc));
            EXPECT_EQ(crc, 0u) << "the writer computes no CRC with the blocks info at the end";
            EXPECT_EQ(listener.headerCalls, 1);
            EXPECT_EQ(converter.IsConverting(), !c.copied) << "a copy is dropped once closed";
            EXPECT_FLOAT_EQ(converter.GetProgress(), 1.0f);
            EXPECT_EQ(converter.GetArchiveSize(), uint64_t(source.size()));

            // Equal bytes settle the copy case, so reading the nodes back is left out, and the
            // number of directory calls is not checked for a copy.
            if (c.copied)
            {
                EXPECT_EQ(ReadText(listener.outputPath), source) << "byte for byte";
                continue;
            }
            EXPECT_EQ(listener.directoryCalls, 1);
            ConvertedArchive output;
            ASSERT_TRUE(ConverterReadBack(listener.outputPath, output));
            // A legacy stream starts with its directory; the files follow.
            ASSERT_GE(output.stream.size(), expectedStream.size());
            // Compares only the tail, as a directory may precede the files. The size assertion
            // before it keeps the unsigned subtraction from wrapping.
            EXPECT_TRUE(output.stream.compare(output.stream.size() - expectedStream.size(), expectedStream.size(), expectedStream) == 0);
            ASSERT_EQ(output.nodes.size(), files.size());
            for (size_t i = 0; i < files.size(); ++i)
            {
                EXPECT_EQ(output.nodes[i].path, files[i].first);
                // Offsets count from the start of the whole stream, including a leading directory.
                // For an empty last file the offset may equal the stream's length, which substr
                // accepts and answers with an empty string.
                EXPECT_EQ(output.stream.substr(size_t(output.nodes[i].offset), size_t(output.nodes[i].size)), files[i].second) << files[i].first;
            }
            for (const ArchiveBlockInfo& block : output.blocks)
            {
                // The raw target compares all flag bits, so the compression kind must be 0 as
                // well. The chunk target checks only that the streamed bit is clear and leaves the
                // kind of each chunk open.
                if (c.target == kCompressionNone)
                    EXPECT_EQ(block.flags, uint16_t(kArchiveBlockStreamed)) << "one streamed raw block";
                else
                    EXPECT_EQ(block.flags & kArchiveBlockStreamed, 0) << "chunks";
            }
        }
    }
}

// Uses the in-feed mode throughout, so the state after each Feed is settled and can be checked
// without waiting for another thread.
TEST_F(Files_ArchiveStorageConverter, OpensOnlyOnceHeaderAndBlocksInfoHaveArrived)
{
    const Files files = ConverterSourceFiles();
    const std::string atEnd = ConverterWriteSource(Path("end.quarn3d"), {"", false, false, kCompressionLz4, 65536}, files);

    // Twelve bytes never open the source, not even at the end.
    {
        ConverterTestListener listener;
        listener.outputPath = Path("never.quarn3d");
        ArchiveStorageConverter converter(&listener, false);
        EXPECT_EQ(converter.Feed(atEnd.data(), 12), 1);
        uint32_t crc = 0;
        EXPECT_FALSE(converter.Finish(crc));
        EXPECT_EQ(listener.headerCalls, 0);
        EXPECT_EQ(converter.GetArchiveSize(), 0u);
        EXPECT_EQ(converter.GetUncompressedArchiveSize(), 0u);
        EXPECT_EQ(converter.GetNodes(), nullptr);
    }
    // Blocks info at the end: nothing opens before the last byte is in.
    {
        ConverterTestListener listener;
        listener.outputPath = Path("late.quarn3d");
        listener.kind = kCompressionNone;
        ArchiveStorageConverter converter(&listener, false);
        // One byte short is still "more data needed" and not an error: the listener has heard
        // nothing and progress is 0, however much has been received.
        EXPECT_EQ(converter.Feed(atEnd.data(), atEnd.size() - 1), 1);
        EXPECT_EQ(listener.headerCalls, 0);
        EXPECT_EQ(converter.GetProgress(), 0.0f);
        // The store hands bytes on a block at a time; the end of the stream
        // hands on the rest.
        EXPECT_GE(converter.Feed(atEnd.data() + atEnd.size() - 1, 1), 0);
        uint32_t crc = 0;
        EXPECT_TRUE(converter.Finish(crc));
        EXPECT_EQ(listener.headerCalls, 1);
        ASSERT_NE(converter.GetNodes(), nullptr);
        EXPECT_EQ(converter.GetNodes()->size(), files.size());
        // The stream's 423457 bytes, 46 bytes of header, the blocks info for 7 blocks (423457 /
        // 65536 = 6.46, rounded up) and the directory. The nodes loaded from the source supply the
        // directory's size.
        EXPECT_EQ(converter.GetUncompressedArchiveSize(),
                  archivebuild::Concatenate(files).size() + 46 + GetBlocksInfoSize(7) + GetDirectorySize(*converter.GetNodes()));
    }
}

TEST_F(Files_ArchiveStorageConverter, FailuresAreFinal)
{
    const Files files = ConverterSourceFiles();
    const std::string source = ConverterWriteSource(Path("src.quarn3d"), {"", true, false, kCompressionLz4, 65536}, files);
    for (bool worker : {false, true})
    {
        SCOPED_TRACE(worker ? "worker" : "in feed");
        // Not an archive.
        {
            ConverterTestListener listener;
            listener.outputPath = Path("x.quarn3d");
            ArchiveStorageConverter converter(&listener, worker);
            // Longer than one 32 KiB ring block, so a full block becomes readable within the
            // single Feed and the in-feed mode can reject it there.
            const std::string junk(40000, 'j');
            int result = converter.Feed(junk.data(), junk.size());
            uint32_t crc = 0;
            EXPECT_FALSE(converter.Finish(crc));
            // In worker mode the feeding thread may return before the worker's verdict is visible,
            // so only Finish is required to report the failure.
            if (!worker)
                EXPECT_EQ(result, -1);
            EXPECT_EQ(listener.headerCalls, 0);
        }
        // The listener refuses: every later feed fails too.
        {
            ConverterTestListener listener;
            listener.outputPath = Path("y.quarn3d");
            listener.refuseHeader = true;
            ArchiveStorageConverter converter(&listener, worker);
            int result = 0;
            // The loop ends on the first failure. The short sleep gives the worker time to run
            // between pieces, so its refusal can surface in a later Feed, though the test doesn't
            // insist on that.
            for (size_t at = 0; at < source.size() && result >= 0; at += 40000)
            {
                result = converter.Feed(source.data() + at, std::min<size_t>(40000, source.size() - at));
                if (worker && result >= 0)
                    Thread::Sleep(0.002);
            }
            uint32_t crc = 0;
            EXPECT_FALSE(converter.Finish(crc));
            // One call even though feeding may go on and Finish runs afterwards: a refused header
            // is not offered again.
            EXPECT_EQ(listener.headerCalls, 1);
            if (!worker)
                EXPECT_EQ(result, -1);
            // Finish has ended the work by now, so both modes must answer -1 here, whatever the
            // earlier feeds returned.
            EXPECT_EQ(converter.Feed("more", 4), -1);
        }
        // A source cut short before its end cannot be finished.
        {
            ConverterTestListener listener;
            listener.outputPath = Path("z.quarn3d");
            listener.kind = kCompressionNone;
            ArchiveStorageConverter converter(&listener, worker);
            // Half a source looks the same as a slow download, so Feed reports no failure. Only
            // Finish, which says that no more will come, can tell that the data is incomplete.
            EXPECT_GE(converter.Feed(source.data(), source.size() / 2), 0);
            uint32_t crc = 0;
            EXPECT_FALSE(converter.Finish(crc));
        }
    }
}

TEST_F(Files_ArchiveStorageConverter, ConversionWithoutADirectoryCannotFinish)
{
    // A current-layout archive whose directory would sit at the start of
    // its data stream (flag 0x40 clear), but whose stream holds no valid
    // directory: one LZ4 block of text.
    const std::string text = archivebuild::TextOfSize(20000, 9);
    Lz4Compressor compressor;
    // Sized for the worst case first. blockSize goes into Compress as the room available and comes
    // back as the length used, and the resize then cuts the buffer to it.
    std::string block(compressor.GetMaxCompressedSize(uint32_t(text.size())), '\0');
    uint32_t blockSize = uint32_t(block.size());
    ASSERT_TRUE(compressor.Compress(text.data(), uint32_t(text.size()), &block[0], blockSize, 1));
    block.resize(blockSize);
    // Sixteen filler bytes, then one block with its decoded size, stored size and flags: 16 + 4 +
    // 4 + 4 + 2 = 30 bytes. No directory follows.
    std::string info(16, 'h');
    archivebuild::AppendBigEndian(info, 1, 4);
    archivebuild::AppendBigEndian(info, text.size(), 4);
    archivebuild::AppendBigEndian(info, block.size(), 4);
    archivebuild::AppendBigEndian(info, kCompressionLz4, 2);
    // The terminator is added as a separate char because building a std::string from a literal
    // stops at the literal's own zero byte.
    std::string header = std::string("QuarnFS") + '\0';
    archivebuild::AppendBigEndian(header, 6, 4);
    header += std::string("5.x.x") + '\0' + "6.2.7x4" + '\0';
    // The total size. The 46 is the header itself: 8 + 4 + 6 + 8 bytes for the signature, number
    // and two strings, then 8 + 4 + 4 + 4 for the fields from here on. Changing a string's length
    // changes this number.
    archivebuild::AppendBigEndian(header, 46 + info.size() + block.size(), 8);
    // The same size is written twice because the blocks info is stored uncompressed, so its stored
    // and decoded sizes agree.
    archivebuild::AppendBigEndian(header, info.size(), 4);
    archivebuild::AppendBigEndian(header, info.size(), 4);
    archivebuild::AppendBigEndian(header, 0, 4);
    const std::string source = header + info + block;

    for (bool worker : {false, true})
    {
        ConverterTestListener listener;
        listener.outputPath = Path("nodir.quarn3d");
        listener.kind = kCompressionNone;
        ArchiveStorageConverter converter(&listener, worker);
        // The missing directory is no reason for Feed to fail: the stream can be decoded and
        // rewritten without it. The failure comes from Finish, with OnDirectoryRead not called at
        // all.
        ASSERT_GE(FeedInPieces(converter, source, 5000), 0);
        uint32_t crc = 0;
        EXPECT_FALSE(converter.Finish(crc)) << worker;
        EXPECT_EQ(listener.headerCalls, 1);
        EXPECT_EQ(listener.directoryCalls, 0);
        EXPECT_TRUE(converter.IsConverting());
        EXPECT_FLOAT_EQ(converter.GetProgress(), 1.0f) << "the whole stream was rewritten";
    }
}

TEST(Files_ArchiveStorageConverterStatic, NeedsConversionAndStoreLimit)
{
    // Builds blocks from their flags alone; the cases differ in nothing else.
    auto blocks = [](std::initializer_list<uint16_t> flags) {
        std::vector<ArchiveBlockInfo> out;
        for (uint16_t f : flags)
        {
            ArchiveBlockInfo block;
            block.flags = f;
            out.push_back(block);
        }
        return out;
    };
    const uint16_t streamed = kArchiveBlockStreamed;
    struct Case
    {
        std::vector<ArchiveBlockInfo> blocks;
        CompressionKind target;
        bool needs;
    };
    // For LZ4, kinds 0, 2 and 3 may stay, while a single block of kind 1 or 4 forces a rewrite of
    // the whole. For kind 0, a block of another kind does. The streamed bit alone changes neither
    // answer, and an empty list needs nothing.
    const Case cases[] = {
        {blocks({}), kCompressionNone, false},
        {blocks({2, 0, 3}), kCompressionLz4, false},
        {blocks({2, 1}), kCompressionLz4, true},
        {blocks({2, 4}), kCompressionLz4, true},
        {blocks({uint16_t(streamed | 1)}), kCompressionLz4, true},
        {blocks({uint16_t(streamed | 0)}), kCompressionLz4, false},
        {blocks({0, 0}), kCompressionNone, false},
        {blocks({uint16_t(streamed | 0)}), kCompressionNone, false},
        {blocks({0, 2}), kCompressionNone, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArchiveStorageConverter::NeedsConversion(c.blocks, c.target), c.needs) << c.blocks.size() << " " << c.target;

    // 2 x max(3 x estimate, chunk) / 32768 + 2, in 64 bits, and never less
    // than the largest stored block needs.
    EXPECT_EQ(ArchiveStorageConverter::GetStoreBlockLimit(65536, 0, 131072), 2u * 196608 / 32768 + 2);
    EXPECT_EQ(ArchiveStorageConverter::GetStoreBlockLimit(1000, 0, 131072), 2u * 131072 / 32768 + 2);
    EXPECT_EQ(ArchiveStorageConverter::GetStoreBlockLimit(0xFFFFFFFFu, 0, 131072), 2 * 3 * uint64_t(0xFFFFFFFFu) / 32768 + 2)
        << "three times the estimate does not wrap";
    // The estimate alone would give 10 blocks, too few for a stored block of 1000000 bytes. That
    // block fills 31 ring blocks when rounded up, and 3 more make 34.
    EXPECT_EQ(ArchiveStorageConverter::GetStoreBlockLimit(1000, 1000000, 131072), (1000000u + 32767) / 32768 + 3);
}

TEST_F(Files_ArchiveStorageConverter, WorkerKeepsTheStoreBounded)
{
    // A source several times larger than the bound, rewritten as one
    // streamed raw block: once the conversion has begun, the feeding thread
    // runs ahead of the worker only as far as the bound.
    Files files = {{"CAB-big", archivebuild::TextOfSize(12 << 20, 5)}};
    const std::string source = ConverterWriteSource(Path("big.quarn3d"), {"", true, false, kCompressionLz4, 65536}, files);
    ConverterTestListener listener;
    listener.outputPath = Path("big-out.quarn3d");
    listener.kind = kCompressionNone;
    ArchiveStorageConverter converter(&listener, true);
    const size_t head = 100000;
    ASSERT_GE(converter.Feed(source.data(), head), 0);
    // The limit rising above its default is the sign that the worker has opened the output and
    // bounded the ring. The wait is capped at 2000 short sleeps, so a conversion that doesn't
    // start fails the assertion below instead of hanging.
    for (int wait = 0; wait < 2000 && converter.GetStore()->GetMaxBlocks() <= RingBufferMemoryFileData::kDefaultMaxBlocks; ++wait)
        Thread::Sleep(0.001);
    const uint64_t limit = converter.GetStore()->GetMaxBlocks();
    ASSERT_GT(limit, uint64_t(RingBufferMemoryFileData::kDefaultMaxBlocks)) << "the conversion began";
    // If the limit came near the source's size, a ring that simply kept everything would pass too.
    ASSERT_LT(limit * RingBufferMemoryFileData::kBlockSize, source.size() / 2) << "the bound is meaningful";
    uint64_t mostBlocks = converter.GetStore()->GetAllocatedBlockCount();
    // What the ring already held when the limit was first seen. These blocks may have been
    // allocated before the limit applied, so the final check allows for the larger of the two.
    const uint64_t atBound = mostBlocks;
    for (size_t at = head; at < source.size(); at += 5000)
    {
        ASSERT_GE(converter.Feed(source.data() + at, std::min<size_t>(5000, source.size() - at)), 0);
        mostBlocks = std::max(mostBlocks, converter.GetStore()->GetAllocatedBlockCount());
    }
    uint32_t crc = 0;
    ASSERT_TRUE(converter.Finish(crc));
    EXPECT_LE(mostBlocks, std::max(limit, atBound));
    ConvertedArchive output;
    ASSERT_TRUE(ConverterReadBack(listener.outputPath, output));
    EXPECT_TRUE(output.stream == files[0].second);
}

namespace
{
    // The ring's allocated-block count never falls (blocks are recycled, not
    // freed), so after the feeding it is the most the ring ever held.
    struct StoreUse
    {
        uint64_t allocated = 0;
        uint64_t limit = 0;
        // True when the output is open, by rewrite or by copy, which is when the ring's limit is
        // in force.
        bool bounded = false;
        bool copying = false;
    };

    // Feeds the whole source in 16 KiB pieces from the first byte, as a fast
    // download does, and finishes; the ring's use before the end.
    bool ConverterStreamAll(ArchiveStorageConverter& converter, const std::string& source, StoreUse& use)
    {
        const size_t piece = 16384;
        for (size_t at = 0; at < source.size(); at += piece)
        {
            if (converter.Feed(source.data() + at, std::min(piece, source.size() - at)) < 0)
                return false;
        }
        // Read before Finish, because a copy is dropped once closed and IsCopying would then be
        // false.
        use.allocated = converter.GetStore()->GetAllocatedBlockCount();
        use.limit = converter.GetStore()->GetMaxBlocks();
        use.bounded = converter.IsConverting() || converter.IsCopying();
        use.copying = converter.IsCopying();
        uint32_t crc = 0;
        return converter.Finish(crc);
    }
}

TEST_F(Files_ArchiveStorageConverter, FeedingFromTheFirstByteStaysWithinTheRingBound)
{
    // The feeding thread runs far ahead of the worker unless held back:
    // before the output is open it waits for the worker to look at each
    // readable block, afterwards the ring's bound holds it. Both the
    // rewrite (target kind 0) and the copy (target LZ4 of an LZ4 source)
    // keep to 2 x max(3 x decode estimate, chunk size) / 32 KiB + 2 blocks.
    Files files = {{"CAB-big", archivebuild::TextOfSize(8 << 20, 7)}};
    const std::string source = ConverterWriteSource(Path("stream.quarn3d"), {"", true, false, kCompressionLz4, 131072}, files);
    ArchiveStorageReader* reader = QUARN_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(reader->Open(Path("stream.quarn3d").c_str(), 0), 0);
    // Worked out from a reader of its own over the file, so the expected limit doesn't come from
    // the converter under test. The casts keep three times the estimate in 64 bits.
    const uint64_t bound = 2 * std::max<uint64_t>(3 * uint64_t(reader->GetDecodeSizeEstimate()), 131072) / 32768 + 2;
    reader->ReleaseFile();
    reader->Release(kMemFile);
    ASSERT_LT(bound * RingBufferMemoryFileData::kBlockSize, source.size() / 3) << "the bound is meaningful";

    for (CompressionKind target : {kCompressionNone, kCompressionLz4})
    {
        SCOPED_TRACE(target == kCompressionNone ? "rewritten" : "copied");
        // How the two threads interleave differs from run to run, so each target is streamed three
        // times.
        for (int round = 0; round < 3; ++round)
        {
            ConverterTestListener listener;
            listener.outputPath = Path("stream-out.quarn3d");
            listener.kind = target;
            ArchiveStorageConverter converter(&listener, true);
            StoreUse use;
            ASSERT_TRUE(ConverterStreamAll(converter, source, use));
            ASSERT_TRUE(use.bounded);
            EXPECT_EQ(use.copying, target == kCompressionLz4);
            EXPECT_EQ(use.limit, bound);
            // No allowance for blocks taken before the limit applied, unlike the test above: the
            // waiting before the output opens must itself keep the ring this small.
            EXPECT_LE(use.allocated, bound);
            ConvertedArchive output;
            ASSERT_TRUE(ConverterReadBack(listener.outputPath, output));
            EXPECT_TRUE(output.stream == files[0].second);
            if (target == kCompressionLz4)
                EXPECT_TRUE(ReadText(listener.outputPath) == source) << "copied byte for byte";
        }
    }
}

TEST_F(Files_ArchiveStorageConverter, HeaderLargerThanTheRingBoundDoesNotStallTheRewrite)
{
    // Thousands of nodes with long names make header and directory span more
    // ring blocks than the bound allows once the rewrite begins: the blocks
    // the worker has read them from must make room, or the feeding thread
    // would wait for room the worker never frees.
    // Data LZ4 shrinks only a little (48 random bytes, then 16 of them
    // again) in chunks smaller than the decode window keeps the decode
    // estimate, and with it the bound, low.
    std::string data;
    uint32_t state = 99;
    // Each round adds 48 + 16 = 64 bytes, so 32768 rounds give exactly 2 MiB.
    while (data.size() < (2u << 20))
    {
        for (int i = 0; i < 48; ++i)
        {
            // Unsigned overflow wraps by definition, so the fixed seed yields the same bytes on
            // each platform. The top byte is used because the low bits of such a generator repeat
            // after short periods.
            state = state * 1664525u + 1013904223u;
            data.push_back(char(state >> 24));
        }
        data += data.substr(data.size() - 16);
    }
    Files files = {{"CAB-data", data}};
    // The nodes are empty, so they enlarge the directory but not the stream. Their names come to
    // over 600000 bytes before any compression, more than 18 ring blocks, and the number in each
    // keeps them distinct.
    for (int node = 0; node < 1500; ++node)
        files.push_back({"CAB-" + std::to_string(node) + "-" + archivebuild::TextOfSize(400, uint32_t(node)), std::string()});
    const std::string source = ConverterWriteSource(Path("wide.quarn3d"), {"", true, false, kCompressionLz4, 65536}, files);

    ConverterTestListener listener;
    listener.outputPath = Path("wide-out.quarn3d");
    listener.kind = kCompressionNone;
    ArchiveStorageConverter converter(&listener, true);
    StoreUse use;
    // If the worker failed to free the header's blocks, this call would hang rather than return
    // false.
    ASSERT_TRUE(ConverterStreamAll(converter, source, use));
    ArchiveStorageReader* reader = QUARN_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(reader->Open(Path("wide.quarn3d").c_str(), 0), 0);
    // Confirms that the source really creates the situation under test. It comes after the
    // streaming because the limit is known only then; with a smaller header the test would pass
    // without showing anything.
    EXPECT_GT(reader->GetDataStart(), use.limit * RingBufferMemoryFileData::kBlockSize) << "the header outgrows the bound";
    reader->ReleaseFile();
    reader->Release(kMemFile);
    ConvertedArchive output;
    ASSERT_TRUE(ConverterReadBack(listener.outputPath, output));
    EXPECT_EQ(output.nodes.size(), files.size());
    EXPECT_TRUE(output.stream == archivebuild::Concatenate(files));
}
