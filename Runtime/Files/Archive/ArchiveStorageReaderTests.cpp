/*
 * These tests drive ArchiveStorageReader with archives assembled byte by byte in memory, so each
 * expected value comes from the text that went in. CurrentArchive::Build lays out the version 6
 * format, while the legacy and old layouts are put together inside their own tests. A test writes
 * the bytes to a memory file, opens a reader on it, then compares ranges from ReadRange with the
 * same ranges of the source text. Open returns 0 on success and leaves the file acquired;
 * ReleaseFile gives that up before the fixture releases the reader object.
 */
#include "Runtime/Files/Archive/ArchiveStorageReader.h"

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/Archive/Compression.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace FilesTest;

namespace
{
    // Big-endian byte assembly for hand-made archives.
    struct Bytes
    {
        std::string data;

        Bytes& U16(uint16_t v) { return Int(v, 2); }
        Bytes& U32(uint32_t v) { return Int(v, 4); }
        Bytes& U64(uint64_t v) { return Int(v, 8); }
        // Appends the text with its terminating zero byte, as the archive formats store strings.
        // Raw appends bytes with no terminator, which hashes and nested tables need.
        Bytes& Text(const std::string& text)
        {
            data += text;
            data.push_back('\0');
            return *this;
        }
        Bytes& Raw(const std::string& bytes)
        {
            data += bytes;
            return *this;
        }
        // Emits the low width bytes of v, most significant first: 0x0102 at width 2 gives i = 1
        // and byte 01, then i = 0 and byte 02. Returning the object lets a whole table be written
        // as one chain in file order.
        Bytes& Int(uint64_t v, int width)
        {
            for (int i = width - 1; i >= 0; --i)
                data.push_back(char((v >> (8 * i)) & 0xFF));
            return *this;
        }
    };

    struct TestBlock
    {
        std::string data;  // uncompressed
        // A kind of 0 means the bytes are stored as they are. These flags belong to one block and
        // are independent of the archive's flags, whose kind bits say how the blocks table itself
        // is packed.
        uint16_t flags;    // compression kind and streamed bit
    };

    // One directory entry. The offset counts from the start of the uncompressed stream, not from
    // the start of the file or of a block, so a node may span several blocks.
    struct TestNode
    {
        uint64_t offset;
        uint64_t size;
        uint32_t flags;
        std::string path;
    };

    // Packs data as one LZ4 block. The buffer starts at the worst-case size, because data that
    // does not shrink comes out slightly longer than it went in.
    std::string Lz4(const std::string& data)
    {
        Lz4Compressor compressor;
        std::string out(compressor.GetMaxCompressedSize(uint32_t(data.size())), '\0');
        // Passed as the capacity of the buffer and read back as the number of bytes produced,
        // which is what the resize below relies on.
        uint32_t size = uint32_t(out.size());
        EXPECT_TRUE(compressor.Compress(data.data(), uint32_t(data.size()), &out[0], size, 0));
        out.resize(size);
        return out;
    }

    // Gives the bytes a block occupies in the file. Kinds other than LZ4 pass through unpacked, so
    // a block marked LZMA here holds plain text; that is enough for tests where the open must
    // refuse the table before decoding.
    std::string StoredBytes(const TestBlock& block)
    {
        return (block.flags & kArchiveBlockCompressionTypeMask) == kCompressionLz4 ? Lz4(block.data) : block.data;
    }

    // Writes a node count, then offset, size, flags and path for each node. The numbers have fixed
    // widths, so the result's length depends on the paths alone; tests use this to measure a
    // directory before they know its offsets.
    std::string DirectoryBytes(const std::vector<TestNode>& nodes)
    {
        Bytes b;
        b.U32(uint32_t(nodes.size()));
        for (const TestNode& node : nodes)
            b.U64(node.offset).U64(node.size).U32(node.flags).Text(node.path);
        return b.data;
    }

    // Describes a version 6 archive in terms of its uncompressed content. Tests change fields and
    // call Build again, and since Build is const, one good archive can serve as the base for many
    // broken copies.
    struct CurrentArchive
    {
        std::vector<TestBlock> blocks;
        std::vector<TestNode> nodes;
        // The combined bit makes Build write the nodes after the blocks table. Without it the
        // nodes are ignored, and a test that wants a directory has to place it in the stream
        // itself.
        uint32_t flags = kArchiveBlocksAndDirectoryInfoCombined;
        std::string signature = "QuarnFS";
        uint32_t version = 6;
        // Tamper hooks, applied after the honest values are computed.
        std::function<void(std::vector<std::pair<uint32_t, uint32_t>>&)> editSizes;
        // Writes 0 as the archive's total size and leaves everything else as computed.
        bool zeroTotalSize = false;

        std::string Build() const
        {
            // One pair for each block: uncompressed size, then stored size. The hook may change
            // values but must keep the number of pairs, since the table loop below indexes them by
            // block.
            std::vector<std::pair<uint32_t, uint32_t>> sizes;
            std::string stored;
            for (const TestBlock& block : blocks)
            {
                std::string bytes = StoredBytes(block);
                sizes.emplace_back(uint32_t(block.data.size()), uint32_t(bytes.size()));
                stored += bytes;
            }
            // Edits reach the table and nothing else. The stored bytes and the total size still
            // describe the real data, so a refusal can be traced to the edited pair.
            if (editSizes)
                editSizes(sizes);
            Bytes info;
            // The table opens with 16 hash bytes and a 4-byte block count, and each block adds 10
            // bytes. With three blocks, a combined node count therefore starts 16 + 4 + 30 = 50
            // bytes into the table; the tests that patch bytes by index count on this.
            info.Raw(std::string(16, 'h')).U32(uint32_t(blocks.size()));
            for (size_t i = 0; i < blocks.size(); ++i)
                info.U32(sizes[i].first).U32(sizes[i].second).U16(blocks[i].flags);
            if (flags & kArchiveBlocksAndDirectoryInfoCombined)
                info.Raw(DirectoryBytes(nodes));
            std::string packed = (flags & kArchiveCompressionTypeMask) == kCompressionLz4 ? Lz4(info.data) : info.data;

            Bytes header;
            header.Text(signature).U32(version).Text("5.x.x").Text("6.2.7x4");
            // The total covers the whole archive, including the rest of the header: 8 bytes for
            // the total itself and 12 for the packed size, unpacked size and flags that follow it.
            uint64_t total = header.data.size() + 8 + 12 + packed.size() + stored.size();
            header.U64(zeroTotalSize ? 0 : total).U32(uint32_t(packed.size())).U32(uint32_t(info.data.size())).U32(flags);
            // The header stays in front in both layouts. Only the order of the table and the block
            // data changes, so a table at the end starts at the total size minus its packed size.
            if (flags & kArchiveBlocksInfoAtTheEnd)
                return header.data + stored + packed;
            return header.data + packed + stored;
        }
    };

    // Builds predictable text from 23 consecutive character values starting at seed. With seed
    // 'a', index 1 gives 7 % 23, so 'h', and index 13 gives (91 + 1) % 23 = 0, so 'a' again. The i
    // / 13 term shifts the pattern as it goes, and the whole repeats every 299 characters (13 *
    // 23), which gives LZ4 long matches to work with.
    std::string StreamText(size_t size, char seed)
    {
        std::string text;
        for (size_t i = 0; i < size; ++i)
            text.push_back(char(seed + (i * 7 + i / 13) % 23));
        return text;
    }

    // Owns the readers that tests create and releases them after each test, so a test that stops
    // early at a failed ASSERT does not leak them.
    class Files_ArchiveStorageReader : public FileSystemFixture
    {
    protected:
        void SetUp() override
        {
            FileSystemFixture::SetUp();
            // Memory files are reachable only while the memory handler is mounted.
            ASSERT_NE(GetFileSystem().GetMemoryFileSystem(), nullptr);
        }

        void TearDown() override
        {
            // The readers go before the base fixture is torn down, while the file system they
            // opened their files through is still in place. The label must match the one NewReader
            // allocates with.
            for (ArchiveStorageReader* reader : m_Readers)
                reader->Release(kMemFile);
            m_Readers.clear();
            FileSystemFixture::TearDown();
        }

        // ASSERT macros need a void function and return from this function alone. After a failure
        // here the test is marked failed, but the caller continues to its next statement.
        static void WriteFile(const char* path, const std::string& contents)
        {
            FileAccessor file;
            uint64_t written = 0;
            // Tests reuse one path and sometimes write shorter contents over longer ones, even an
            // empty file, so they depend on an open for writing discarding what the file held
            // before.
            ASSERT_TRUE(file.Open(path, kWritePermission));
            ASSERT_TRUE(file.Write(contents.size(), contents.data(), &written));
            ASSERT_EQ(written, contents.size());
            ASSERT_TRUE(file.Close());
        }

        // Each call makes a separate reader. The pointer stays valid until TearDown, or until a
        // test releases the list itself.
        ArchiveStorageReader* NewReader()
        {
            m_Readers.push_back(QUARN_NEW(ArchiveStorageReader, kMemFile)());
            return m_Readers.back();
        }

        // Opens bytes written to a memory file; the result code goes to result.
        ArchiveStorageReader* OpenBytes(const std::string& bytes, int& result, uint64_t startOffset = 0)
        {
            WriteFile("mem:/test.quarn3d", bytes);
            ArchiveStorageReader* reader = NewReader();
            result = reader->Open("mem:/test.quarn3d", startOffset);
            return reader;
        }

        // Reads a range and returns the bytes delivered, which may be fewer than asked for at the
        // stream's end. A failed read gives "<failed>", so a plain comparison shows it; pass ok
        // where failure is the expected outcome.
        static std::string ReadRange(ArchiveStorageReader& reader, uint64_t position, uint64_t size, bool* ok = nullptr)
        {
            std::string out(size_t(size), '\0');
            uint64_t read = 0;
            // An empty string has no element to point at, so a read of size 0 passes a null
            // buffer. The reader has to accept that.
            bool result = reader.Read(position, size, out.empty() ? nullptr : &out[0], &read);
            if (ok != nullptr)
                *ok = result;
            // Cuts the buffer to the count the reader reported, so a wrong count makes the
            // comparison fail even if the bytes are right.
            out.resize(size_t(read));
            return result ? out : "<failed>";
        }

        // Owned pointers, allocated with kMemFile. Whoever releases them early must also clear the
        // list, or TearDown releases them a second time.
        std::vector<ArchiveStorageReader*> m_Readers;
    };

    // Three blocks: stored, LZ4 and stored, 300 + 5000 + 700 bytes.
    CurrentArchive ThreeBlockArchive(std::string& stream)
    {
        CurrentArchive archive;
        stream = StreamText(6000, 'a');
        archive.blocks = {{stream.substr(0, 300), 0}, {stream.substr(300, 5000), kCompressionLz4}, {stream.substr(5300), 0}};
        // The nodes cover the stream without a gap: 0 to 1000 and 1000 to 6000. Their shared edge
        // lies inside the LZ4 block, which runs from 300 to 5300, so node and block limits differ.
        archive.nodes = {{0, 1000, kArchiveNodeSerializedFile, "CAB-one"}, {1000, 5000, 0, "CAB-one.resS"}};
        return archive;
    }
}

// Checks what the open alone provides, before any block is decoded: header fields, block table,
// directory and decode estimate.
TEST_F(Files_ArchiveStorageReader, ParsesHeaderBlocksAndCombinedDirectory)
{
    std::string stream;
    CurrentArchive archive = ThreeBlockArchive(stream);
    std::string bytes = archive.Build();
    int result = 99;
    ArchiveStorageReader* reader = OpenBytes(bytes, result);
    ASSERT_EQ(result, 0);

    const ArchiveHeader& header = reader->GetHeader();
    EXPECT_EQ(header.signature, "QuarnFS");
    EXPECT_EQ(header.version, 6u);
    EXPECT_EQ(header.bundleVersion, "5.x.x");
    EXPECT_EQ(header.engineVersion, "6.2.7x4");
    EXPECT_EQ(header.size, bytes.size());
    // 8 bytes of signature, 4 of version, 6 and 8 for the two version strings, and 20 for the
    // sizes and flags: 46, each string counted with its terminator.
    EXPECT_EQ(header.GetHeaderSize(), 46u);
    EXPECT_EQ(header.flags, uint32_t(kArchiveBlocksAndDirectoryInfoCombined));

    ASSERT_EQ(reader->GetBlocks().size(), 3u);
    EXPECT_EQ(reader->GetBlocks()[1].uncompressedSize, 5000u);
    EXPECT_EQ(reader->GetBlocks()[1].flags, uint16_t(kCompressionLz4));
    EXPECT_EQ(reader->GetStreamSize(), 6000u);
    EXPECT_FALSE(reader->HasStreamedCompressedBlocks());

    ASSERT_TRUE(reader->IsDirectoryLoaded());
    ASSERT_EQ(reader->GetNodes().size(), 2u);
    EXPECT_EQ(reader->GetNodes()[1].path, "CAB-one.resS");
    EXPECT_EQ(reader->GetNodes()[1].offset, 1000u);
    EXPECT_EQ(reader->GetNodes()[1].size, 5000u);
    EXPECT_EQ(reader->GetNodes()[0].flags, uint32_t(kArchiveNodeSerializedFile));

    // Largest non-streamed stored size is below 64 KiB, so 65536 over the
    // best ratio (the LZ4 block's).
    float ratio = float(reader->GetBlocks()[1].compressedSize) / 5000.0f;
    EXPECT_EQ(reader->GetDecodeSizeEstimate(), uint32_t(65536.0f / ratio));
    reader->ReleaseFile();
}

TEST_F(Files_ArchiveStorageReader, ReadsAnyRangeAcrossBlockBoundaries)
{
    std::string stream;
    CurrentArchive archive = ThreeBlockArchive(stream);
    int result = 99;
    ArchiveStorageReader* reader = OpenBytes(archive.Build(), result);
    ASSERT_EQ(result, 0);

    struct Case { uint64_t position, size; };
    // The blocks meet at 300 and 5300. {290, 20} and {5290, 20} cross those edges, {299, 1} is the
    // last byte of the first block, {300, 5000} is exactly the LZ4 block, and {100, 5500} takes
    // part of both stored blocks with the whole LZ4 block between them.
    const Case cases[] = {
        {0, 10}, {290, 20}, {299, 1}, {300, 5000}, {0, 6000}, {5290, 20}, {100, 5500}, {5999, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadRange(*reader, c.position, c.size), stream.substr(c.position, c.size)) << c.position << "+" << c.size;

    // 100 bytes are asked for at 5990 and 10 remain. The read succeeds with a short count, unlike
    // one that starts at 6000.
    EXPECT_EQ(ReadRange(*reader, 5990, 100), stream.substr(5990)) << "a read past the end stops at the end";
    bool ok = true;
    ReadRange(*reader, 6000, 1, &ok);
    EXPECT_FALSE(ok) << "a read starting at the stream's end fails";
    EXPECT_EQ(ReadRange(*reader, 6000, 0, &ok), "");
    EXPECT_TRUE(ok) << "a read of nothing succeeds";
    reader->ReleaseFile();
}

// A hundred blocks of 4000 bytes that LZ4 cannot shrink (more stored bytes
// than one read ahead takes), every seventh stored, with a blocks table and a
// directory longer than the windows the header is read in; each way of
// reading the stream through a new reader gives the stream's bytes.
TEST_F(Files_ArchiveStorageReader, ManyBlocksReadInAnyOrderGiveTheStreamsBytes)
{
    const size_t kBlocks = 100, kBlockSize = 4000;
    std::string stream(kBlocks * kBlockSize, '\0');
    // A fixed starting state gives the same bytes on each run. The multiplication wraps at 32
    // bits, and the top byte is used because the low bits of such a generator repeat after short
    // cycles.
    uint32_t state = 12345;
    for (char& c : stream)
    {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    CurrentArchive archive;
    // Blocks 3, 10, 17 and so on are stored, the rest marked LZ4, so runs of packed blocks are
    // broken up by plain ones.
    for (size_t i = 0; i < kBlocks; ++i)
        archive.blocks.push_back({stream.substr(i * kBlockSize, kBlockSize), uint16_t(i % 7 == 3 ? 0 : kCompressionLz4)});
    for (size_t i = 0; i < 60; ++i)
        archive.nodes.push_back({i * 100, 100, 0, "folder/with/a/rather/long/name/for/node/" + std::to_string(i) + ".resource"});
    const std::string bytes = archive.Build();
    // Guards the premise of the test: if the read-ahead size grew past the archive, one read ahead
    // could take in the whole file and the patterns would no longer exercise refilling.
    ASSERT_GT(bytes.size(), size_t(kArchiveReadAheadSize));

    struct Pattern
    {
        const char* name;
        std::vector<std::pair<uint64_t, uint64_t>> reads;
    };
    std::vector<Pattern> patterns(5);
    patterns[0].name = "front to back in whole blocks";
    patterns[1].name = "front to back in pieces of 1500 bytes";
    patterns[2].name = "back to front in whole blocks";
    patterns[3].name = "every third block, then the others";
    patterns[4].name = "one read of everything";
    for (size_t i = 0; i < kBlocks; ++i)
    {
        patterns[0].reads.push_back({i * kBlockSize, kBlockSize});
        patterns[2].reads.push_back({(kBlocks - 1 - i) * kBlockSize, kBlockSize});
    }
    // 1500 does not divide 4000, so some pieces cross a block edge, such as 3000 to 4500. The last
    // piece starts at 399000 and is cut to the 1000 bytes that remain.
    for (uint64_t at = 0; at < stream.size(); at += 1500)
        patterns[1].reads.push_back({at, std::min<uint64_t>(1500, stream.size() - at)});
    for (size_t pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < kBlocks; ++i)
            if ((i % 3 == 0) == (pass == 0))
                patterns[3].reads.push_back({i * kBlockSize + 10, kBlockSize - 10});
    patterns[4].reads.push_back({0, stream.size()});

    for (const Pattern& pattern : patterns)
    {
        int result = 99;
        ArchiveStorageReader* reader = OpenBytes(bytes, result);
        ASSERT_EQ(result, 0) << pattern.name;
        ASSERT_EQ(reader->GetBlocks().size(), kBlocks);
        EXPECT_EQ(reader->GetBlocks()[99].uncompressedSize, kBlockSize);
        ASSERT_EQ(reader->GetNodes().size(), 60u);
        EXPECT_EQ(reader->GetNodes()[59].path, "folder/with/a/rather/long/name/for/node/59.resource");
        EXPECT_EQ(reader->GetNodes()[59].offset, 5900u);
        int wrong = 0;
        // Mismatches are counted rather than compared one by one, so a failure prints one number
        // for the pattern instead of thousands of random bytes.
        for (const std::pair<uint64_t, uint64_t>& read : pattern.reads)
            wrong += ReadRange(*reader, read.first, read.second) != stream.substr(read.first, read.second) ? 1 : 0;
        EXPECT_EQ(wrong, 0) << pattern.name;
        reader->ReleaseFile();
    }
}

// Covers the remaining places and packings of the blocks table. The total size in the header
// counts the archive without the 37 bytes before it, so the reader must add the start offset to
// each position it works out.
TEST_F(Files_ArchiveStorageReader, BlocksInfoCompressedOrAtTheEndAndArchiveAtAnOffset)
{
    std::string stream;
    CurrentArchive archive = ThreeBlockArchive(stream);
    for (uint32_t flags : {uint32_t(kArchiveBlocksAndDirectoryInfoCombined) | uint32_t(kCompressionLz4),
                           uint32_t(kArchiveBlocksAndDirectoryInfoCombined | kArchiveBlocksInfoAtTheEnd),
                           uint32_t(kArchiveBlocksAndDirectoryInfoCombined | kArchiveBlocksInfoAtTheEnd) | uint32_t(kCompressionLz4)})
    {
        archive.flags = flags;
        int result = 99;
        // The archive sits 37 bytes into its file.
        ArchiveStorageReader* reader = OpenBytes(std::string(37, 'x') + archive.Build(), result, 37);
        ASSERT_EQ(result, 0) << flags;
        ASSERT_EQ(reader->GetNodes().size(), 2u);
        EXPECT_EQ(reader->GetNodes()[0].path, "CAB-one");
        // The range starts in the stored block and ends in the LZ4 block, so it goes wrong if the
        // start of the data is misplaced in either.
        EXPECT_EQ(ReadRange(*reader, 250, 2000), stream.substr(250, 2000)) << flags;
        reader->ReleaseFile();
    }
}

// With flags at 0 the directory is the first part of the stream. It can be parsed only after reads
// have passed over all of it, and IsDirectoryLoaded shows when that has happened.
TEST_F(Files_ArchiveStorageReader, DirectoryInTheStreamLoadsOnceItsBytesAreRead)
{
    // A first directory with zero offsets gives the length, 4 + 42 + 28 = 74 bytes. The real
    // offsets are then filled in and the directory is built again at the same length.
    std::vector<TestNode> nodes = {{0, 0, 0, "folder/inner.resource"}, {0, 0, kArchiveNodeSerializedFile, "CAB-two"}};
    std::string directory = DirectoryBytes(nodes);
    std::string payload = StreamText(3000, 'A');
    std::string stream = directory + payload;
    nodes[0] = {directory.size(), 1000, 0, "folder/inner.resource"};
    nodes[1] = {directory.size() + 1000, 2000, kArchiveNodeSerializedFile, "CAB-two"};
    stream = DirectoryBytes(nodes) + payload;

    CurrentArchive archive;
    archive.flags = 0;
    // The first block ends 20 bytes into the 74-byte directory, so the directory has to be
    // gathered from two blocks of different kinds.
    archive.blocks = {{stream.substr(0, 20), 0}, {stream.substr(20), kCompressionLz4}};

    // Whole directory in one read.
    {
        int result = 99;
        ArchiveStorageReader* reader = OpenBytes(archive.Build(), result);
        ASSERT_EQ(result, 0);
        EXPECT_FALSE(reader->IsDirectoryLoaded());
        EXPECT_EQ(ReadRange(*reader, 0, 200), stream.substr(0, 200));
        ASSERT_TRUE(reader->IsDirectoryLoaded());
        ASSERT_EQ(reader->GetNodes().size(), 2u);
        EXPECT_EQ(reader->GetNodes()[1].path, "CAB-two");
        EXPECT_EQ(reader->GetNodes()[1].offset, directory.size() + 1000);
        reader->ReleaseFile();
    }
    // Directory arriving in small pieces, one of them overlapping.
    {
        int result = 99;
        ArchiveStorageReader* reader = OpenBytes(archive.Build(), result);
        ASSERT_EQ(result, 0);
        // The three reads cover 0 to 7, 3 to 23 and 23 to 123. The second repeats four bytes
        // already seen, which must not be added twice, and the third passes the directory's end at
        // 74, so it is complete only then.
        ReadRange(*reader, 0, 7);
        EXPECT_FALSE(reader->IsDirectoryLoaded());
        ReadRange(*reader, 3, 20);
        EXPECT_FALSE(reader->IsDirectoryLoaded());
        ReadRange(*reader, 23, 100);
        ASSERT_TRUE(reader->IsDirectoryLoaded());
        EXPECT_EQ(reader->GetNodes()[0].path, "folder/inner.resource");
        reader->ReleaseFile();
    }
}

// The raw layout has no block table: its data is one uncompressed block with the directory in
// front. Since those bytes lie plain in the file, the open can read the directory without any
// stream read.
TEST_F(Files_ArchiveStorageReader, LegacyRawLayoutReadsItsDirectoryAtOnce)
{
    Bytes directory;
    // This version exists to be measured. It comes to 64 bytes, which puts the nodes at 64, 164
    // and 364 and the end of the stream at 564.
    directory.U32(3).Text("CAB-a").U32(0).U32(0).Text("level0.assets").U32(0).U32(0).Text("dir/movie.bytes").U32(0).U32(0);
    size_t dirSize = directory.data.size();
    std::string payload = StreamText(500, 'k');
    Bytes fixed;
    fixed.U32(3).Text("CAB-a").U32(uint32_t(dirSize)).U32(100).Text("level0.assets").U32(uint32_t(dirSize + 100)).U32(200)
        .Text("dir/movie.bytes").U32(uint32_t(dirSize + 300)).U32(200);
    std::string stream = fixed.data + payload;

    for (uint32_t version : {1u, 2u, 3u, 4u})
    {
        Bytes header;
        header.Text("QuarnRaw").U32(version).Text("2.x.x").Text("3.4.0");
        // Versions differ in which fields are present: version 4 adds 20 bytes here, version 2 and
        // up add one field after the levels, and versions above 2 add another. The headers come to
        // 57, 61, 65 and 85 bytes.
        if (version >= 4)
            header.Raw(std::string(16, 'h')).U32(0xC0FFEE);
        // minimum streamed, header size (patched below), levels before streaming, level count, levels
        size_t headerSizeAt = header.data.size() + 4;
        // Two levels are listed, with sizes 10 and then the full stream. The reads further down
        // lie well past byte 10, so they work only if the block takes its size from the last
        // level.
        header.U32(0).U32(0).U32(1).U32(2).U32(10).U32(10).U32(uint32_t(stream.size())).U32(uint32_t(stream.size()));
        if (version >= 2)
            header.U32(0);  // complete size (patched below)
        if (version > 2)
            header.U32(0);
        // Taken after the optional fields, because the size counts them too. The loop then
        // overwrites the four zero bytes in place, high byte first.
        uint32_t headerSize = uint32_t(header.data.size());
        for (int i = 0; i < 4; ++i)
            header.data[headerSizeAt + i] = char(headerSize >> (24 - 8 * i));
        std::string file = header.data + stream;

        int result = 99;
        ArchiveStorageReader* reader = OpenBytes(file, result);
        ASSERT_EQ(result, 0) << version;
        EXPECT_EQ(reader->GetHeader().signature, "QuarnRaw");
        EXPECT_EQ(reader->GetHeader().flags, 0u);
        ASSERT_EQ(reader->GetBlocks().size(), 1u);
        EXPECT_EQ(reader->GetBlocks()[0].flags, uint16_t(kArchiveBlockStreamed));
        ASSERT_TRUE(reader->IsDirectoryLoaded()) << "read from the file during the open";
        ASSERT_EQ(reader->GetNodes().size(), 3u);
        // Directory entries in this layout carry no flags, so the reader derives them from the
        // name: no extension or .assets marks a serialized file, while .bytes does not.
        EXPECT_EQ(reader->GetNodes()[0].flags, uint32_t(kArchiveNodeSerializedFile)) << "no extension";
        EXPECT_EQ(reader->GetNodes()[1].flags, uint32_t(kArchiveNodeSerializedFile)) << "assets";
        EXPECT_EQ(reader->GetNodes()[2].flags, 0u);
        EXPECT_EQ(reader->GetNodes()[2].offset, dirSize + 300);
        // Reads 154 to 184, across the edge at 164 between the first two nodes.
        EXPECT_EQ(ReadRange(*reader, dirSize + 90, 30), stream.substr(dirSize + 90, 30));
        reader->ReleaseFile();
    }
}

// This layout lists the edges of blocks rather than their sizes, so the reader has to subtract
// neighbouring entries. Two blocks need three edges in both the uncompressed and the stored table.
TEST_F(Files_ArchiveStorageReader, OldArchiveLayoutWithBoundaryTables)
{
    std::string stream = StreamText(4000, 'm');
    std::string lz4 = Lz4(stream.substr(1000));
    std::string stored = stream.substr(0, 1000) + lz4;

    Bytes info;  // at H
    info.U32(5).Text("5.x.x").Text("5.0.0").Raw(std::string(16, 'h')).U32(0).U32(0);
    // 40 bytes precede this field, so the value is 44. The same number is the index of the data
    // offset field written next, and the patch further down uses it that way.
    uint32_t directoryOffset = uint32_t(info.data.size() + 4);
    info.U32(directoryOffset);
    info.U32(0);  // data offset, patched below
    info.U32(1).U64(0).U64(4000).U32(kArchiveNodeSerializedFile).Text("CAB-old");
    // Uncompressed edges 0, 1000 and 4000 give blocks of 1000 and 3000 bytes.
    info.U32(2).U64(0).U64(1000).U64(4000);
    // Stored edges, each with two more numbers, the first of them the block's compression kind.
    // The last entry closes the second block and describes none of its own, so its kind stays 0.
    info.U64(0).U32(0).U32(0).U64(1000).U32(kCompressionLz4).U32(0).U64(1000 + lz4.size()).U32(0).U32(0);

    Bytes head;
    head.Text("QuarnArchive").U64(0);
    uint64_t h = head.data.size();
    // Counted from the start of the file: 21 bytes of head plus 156 of info gives 177. Both
    // patches have to come after the tables are complete, because adding to info moves the data.
    uint32_t dataOffset = uint32_t(h + info.data.size());
    for (int i = 0; i < 4; ++i)
        info.data[directoryOffset + i] = char(dataOffset >> (24 - 8 * i));
    for (int i = 0; i < 8; ++i)
        head.data[13 + i] = char(h >> (56 - 8 * i));
    std::string file = head.data + info.data + stored;

    int result = 99;
    ArchiveStorageReader* reader = OpenBytes(file, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(reader->GetHeader().flags, uint32_t(kArchiveBlocksAndDirectoryInfoCombined));
    ASSERT_EQ(reader->GetBlocks().size(), 2u);
    EXPECT_EQ(reader->GetBlocks()[1].uncompressedSize, 3000u);
    EXPECT_EQ(reader->GetBlocks()[1].compressedSize, lz4.size());
    EXPECT_EQ(reader->GetBlocks()[1].flags, uint16_t(kCompressionLz4));
    ASSERT_TRUE(reader->IsDirectoryLoaded());
    ASSERT_EQ(reader->GetNodes().size(), 1u);
    EXPECT_EQ(reader->GetNodes()[0].path, "CAB-old");
    EXPECT_EQ(ReadRange(*reader, 900, 300), stream.substr(900, 300));
    reader->ReleaseFile();
}

// The reader reports such an archive under the current signature and sets a flag the file did not
// contain. The header size cannot be recomputed from the reported signature: the file's own has
// one letter more, giving 47 instead of 46.
TEST_F(Files_ArchiveStorageReader, OldWebSignatureAtVersionSixIsTheCurrentLayout)
{
    std::string stream;
    CurrentArchive archive = ThreeBlockArchive(stream);
    archive.signature = "QuarnWeb";
    int result = 99;
    ArchiveStorageReader* reader = OpenBytes(archive.Build(), result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(reader->GetHeader().signature, "QuarnFS");
    EXPECT_NE(reader->GetHeader().flags & kArchiveOldWebPluginCompatibility, 0u);
    EXPECT_EQ(reader->GetHeader().GetHeaderSize(), 47u) << "the longer signature stays in the file";
    EXPECT_EQ(ReadRange(*reader, 280, 100), stream.substr(280, 100));
    reader->ReleaseFile();
}

// Each case breaks one rule of a good archive and names the code Open must return. A result of -1
// goes with the "Unable to read header" message, and a result of 1 comes without it.
TEST_F(Files_ArchiveStorageReader, MalformedArchivesAreRefused)
{
    std::string stream;
    const CurrentArchive good = ThreeBlockArchive(stream);
    const std::string goodBytes = good.Build();
    const std::string kUnsupported = "Unable to read header from archive file: mem:/test.quarn3d";

    struct Case
    {
        const char* name;
        // Run when the case is reached, not when the table is built. The functions capture good
        // and goodBytes by reference, so both must outlive the loop.
        std::function<std::string()> make;
        int result;
    };
    const Case cases[] = {
        {"wrong signature", [&] { return "QuarnFX" + goodBytes.substr(7); }, -1},
        {"empty file", [&] { return std::string(); }, 1},
        {"truncated header", [&] { return goodBytes.substr(0, 30); }, 1},
        {"format version above 6", [&] { CurrentArchive a = good; a.version = 7; return a.Build(); }, -1},
        {"truncated blocks info", [&] { return goodBytes.substr(0, 60); }, 1},
        {"unpacked size below packed", [&] {
             // In this 46-byte header the packed size is at 34 to 37, the unpacked size at 38 to
             // 41 and the flags at 42 to 45. The patches turn the sizes into 256 packed and 127
             // unpacked.
             std::string b = goodBytes;
             b[38] = b[42] = 0; b[39] = 0; b[40] = 0; b[41] = 0x7F;  // unpacked 127 after packed
             b[34] = 0; b[35] = 0; b[36] = 0x01; b[37] = 0;        // packed 256
             return b; }, -1},
        {"blocks info kind without decompressor", [&] { CurrentArchive a = good; a.flags |= 5; return a.Build(); }, -1},
        {"block count beyond the file", [&] {
             // The table starts at 46 and the count follows its 16 hash bytes. Changing the top
             // byte alone turns 3 into 0x10000003, far more entries than the file has bytes for.
             std::string b = goodBytes;
             b[46 + 16] = char(0x10);  // count 0x10000003
             return b; }, 1},
        {"node count beyond the file", [&] {
             // 20 bytes of hash and count and 30 of block entries come before the node count,
             // which goes from 2 to 0x7F000002.
             std::string b = goodBytes;
             b[46 + 20 + 30] = char(0x7F);
             return b; }, 1},
        {"stored block sizes disagree", [&] {
             CurrentArchive a = good;
             // The stored sizes become 299 and 701, so their sum still matches the data. The error
             // shows only when a stored block's two sizes are compared with each other.
             a.editSizes = [](std::vector<std::pair<uint32_t, uint32_t>>& s) { s[0].second -= 1; s[2].second += 1; };
             return a.Build(); }, 1},
        {"blocks beyond the file end", [&] { return goodBytes.substr(0, goodBytes.size() - 1); }, 1},
        {"LZ4 block claiming more than LZ4 can expand to", [&] {
             CurrentArchive a = good;
             a.editSizes = [](std::vector<std::pair<uint32_t, uint32_t>>& s) { s[1].first = 0xF0000000u; };
             // Without nodes, the refusal can come from the block table alone.
             a.nodes.clear();
             return a.Build(); }, 1},
        {"LZMA block claiming more than LZMA can expand to", [&] {
             CurrentArchive a = good;
             a.blocks[1].flags = kCompressionLzma;
             a.editSizes = [](std::vector<std::pair<uint32_t, uint32_t>>& s) { s[1].first = 0xFFFFFFF0u; };
             a.nodes.clear();
             return a.Build(); }, 1},
        {"LZ4 blocks info claiming more than its packed bytes hold", [&] {
             CurrentArchive a = good;
             a.flags |= kCompressionLz4;
             std::string b = a.Build();
             // Bytes 38 to 41 hold the unpacked size of the table, which now claims 0xFFFFFFF0
             // bytes. The packed bytes after the header are unchanged.
             b[38] = char(0xFF); b[39] = char(0xFF); b[40] = char(0xFF); b[41] = char(0xF0);
             return b; }, 1},
        {"LZMA blocks info claiming more than its packed bytes hold", [&] {
             CurrentArchive a = good;
             a.flags |= kCompressionLzma;
             std::string b = a.Build();
             b[38] = char(0xFF); b[39] = char(0xFF); b[40] = char(0xFF); b[41] = char(0xF0);
             return b; }, 1},
        {"node beyond the stream", [&] {
             CurrentArchive a = good;
             // The node starts at 1000, so it ends at 6001 in a stream of 6000 bytes.
             a.nodes[1].size = 5001;
             return a.Build(); }, 1},
        {"compressed block without stored bytes", [&] {
             CurrentArchive a = good;
             a.editSizes = [](std::vector<std::pair<uint32_t, uint32_t>>& s) {
                 // The first block takes over the second one's stored bytes, which keeps the
                 // stored total right. It is marked LZ4 below because a plain block must have
                 // equal sizes and would be refused for that instead.
                 s[0].second += s[1].second;
                 s[1].second = 0;
                 s[1].first = 1000;  // within what LZ4 could expand nothing to
             };
             a.blocks[0].flags = kCompressionLz4;
             // The stream is now 300 + 1000 + 700 = 2000 bytes, so the original nodes would reach
             // past its end and hide the rule under test.
             a.nodes.clear();
             return a.Build(); }, 1},
        {"node path climbing out of the archive", [&] {
             CurrentArchive a = good;
             a.nodes[1].path = "x/../../CAB-one.resS";
             return a.Build(); }, 1},
        {"node path from the root", [&] {
             CurrentArchive a = good;
             a.nodes[0].path = "/CAB-one";
             return a.Build(); }, 1},
        {"blocks info at the end with total size 0", [&] {
             CurrentArchive a = good;
             a.flags |= kArchiveBlocksInfoAtTheEnd;
             a.zeroTotalSize = true;
             return a.Build(); }, 1},
    };
    BaseAllocator* fileAllocator = GetMemoryManager().AllocatorForLabel(kMemFile);
    ASSERT_NE(fileAllocator, nullptr);
    for (const Case& c : cases)
    {
        LogCapture log;
        int result = 99;
        const std::string bytes = c.make();
        // The peak is a high-water mark, so the difference is how far this open raised it above
        // all earlier use. A case that stays below the old peak shows 0.
        const size_t peakBefore = fileAllocator->PeakUsedBytes();
        ArchiveStorageReader* reader = OpenBytes(bytes, result);
        EXPECT_EQ(result, c.result) << c.name;
        // Sizes the file only claims never size a buffer.
        EXPECT_LT(fileAllocator->PeakUsedBytes() - peakBefore, 16u << 20) << c.name;
        // A new capture for each case keeps messages of earlier cases out of the count.
        EXPECT_EQ(log.Count(kUnsupported), c.result < 0 ? 1 : 0) << c.name;
        bool ok = true;
        ReadRange(*reader, 0, 1, &ok);
        EXPECT_FALSE(ok) << c.name << ": a refused archive serves no reads";
    }
}

TEST_F(Files_ArchiveStorageReader, LegacyAndOldLayoutsRefuseBadTables)
{
    // Levels before streaming above the level count.
    Bytes raw;
    raw.Text("QuarnRaw").U32(3).Text("2.x.x").Text("3.4.0").U32(0).U32(60).U32(3).U32(2).U32(4).U32(4).U32(4).U32(4).U32(64).U32(0);
    raw.Raw(std::string(4, '\0'));
    // An old archive at format version 4.
    Bytes old;
    // The offset 21 points directly behind itself (13 bytes of signature and 8 of offset), so the
    // version 4 that follows is what the reader meets first.
    old.Text("QuarnArchive").U64(21).U32(4).Text("a").Text("b").Raw(std::string(40, '\0'));

    struct Case { const char* name; std::string bytes; int result; };
    const Case cases[] = {{"levels before streaming", raw.data, 1}, {"old archive version", old.data, -1}};
    for (const Case& c : cases)
    {
        LogCapture log;
        int result = 99;
        OpenBytes(c.bytes, result);
        EXPECT_EQ(result, c.result) << c.name;
    }
}

// The reader is made directly, because OpenBytes would create a file.
TEST_F(Files_ArchiveStorageReader, MissingFileIsReported)
{
    LogCapture log;
    ArchiveStorageReader* reader = NewReader();
    EXPECT_EQ(reader->Open("mem:/absent.quarn3d", 0), 1);
    EXPECT_TRUE(log.Contains("Unable to open archive file: mem:/absent.quarn3d"));
}

// Follows the number of cache entries through partial reads, whole-block reads, shared use and
// release. An entry that nobody is using should be taken over before a new one is added.
TEST_F(Files_ArchiveStorageReader, DecodedBlocksAreCachedAndEntriesReused)
{
    std::string stream = StreamText(12000, 'c');
    CurrentArchive archive;
    archive.blocks = {{stream.substr(0, 4000), kCompressionLz4}, {stream.substr(4000, 4000), kCompressionLz4}, {stream.substr(8000), kCompressionLz4}};
    archive.nodes = {{0, 12000, 0, "all"}};
    int result = 99;
    ArchiveStorageReader* reader = OpenBytes(archive.Build(), result);
    ASSERT_EQ(result, 0);

    EXPECT_EQ(ReadRange(*reader, 10, 100), stream.substr(10, 100));
    EXPECT_EQ(reader->GetCacheEntryCount(), 1u);
    EXPECT_EQ(ReadRange(*reader, 3000, 100), stream.substr(3000, 100));
    EXPECT_EQ(reader->GetCacheEntryCount(), 1u) << "the cached block is served again";
    EXPECT_EQ(ReadRange(*reader, 9000, 100), stream.substr(9000, 100));
    EXPECT_EQ(reader->GetCacheEntryCount(), 1u) << "an idle entry is reused rather than a new one made";
    // Whole blocks decode straight into the read's buffer and leave the
    // decoded block in the cache where it was.
    EXPECT_EQ(ReadRange(*reader, 0, 12000), stream);
    EXPECT_EQ(ReadRange(*reader, 4000, 4000), stream.substr(4000, 4000));
    EXPECT_EQ(ReadRange(*reader, 9100, 50), stream.substr(9100, 50));
    EXPECT_EQ(reader->GetCacheEntryCount(), 2u) << "the cached block, and the entry the whole blocks decoded through";

    // Threads sharing the reader all see the right bytes, half of them
    // reading pieces of blocks, half whole blocks.
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed, and the totals are checked
    // after the join.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
            {
                const bool whole = t % 2 == 1;
                // Whole-block readers rotate through offsets 0, 4000 and 8000. The others start at
                // most at 10999, so 1000 bytes always fit in the 12000; some ranges cross a block
                // edge, such as 3112 to 4112 for thread 0 at i = 8.
                uint64_t position = whole ? uint64_t((t + i) % 3) * 4000 : uint64_t((t * 997 + i * 389) % 11000);
                const uint64_t size = whole ? 4000 : 1000;
                std::string out(size, '\0');
                uint64_t read = 0;
                if (!reader->Read(position, size, &out[0], &read) || out != stream.substr(position, size))
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
    // Allows two entries for each of the four threads.
    EXPECT_LE(reader->GetCacheEntryCount(), 8u);

    // The last release closes the file and empties the cache.
    reader->ReleaseFile();
    EXPECT_EQ(reader->GetCacheEntryCount(), 0u);
    bool ok = true;
    ReadRange(*reader, 0, 10, &ok);
    EXPECT_FALSE(ok) << "no reads while the file is not acquired";
    // Acquiring again needs no new Open: the block table is still known, and just the file and the
    // decoded data have to come back.
    ASSERT_TRUE(reader->AcquireFile());
    EXPECT_EQ(ReadRange(*reader, 4000, 10), stream.substr(4000, 10));
    reader->ReleaseFile();
}

// A decode that fails must not leave its cache entry occupied or marked as holding the block.
// Otherwise later reads could get bad bytes, or the cache would grow with each failure.
TEST_F(Files_ArchiveStorageReader, CorruptCompressedBlockFailsAndLeavesTheEntryFree)
{
    std::string stream = StreamText(4000, 'q');
    CurrentArchive archive;
    archive.blocks = {{stream.substr(0, 2000), kCompressionLz4}, {stream.substr(2000), kCompressionLz4}};
    archive.nodes = {{0, 4000, 0, "all"}};
    // Claim one more decoded byte for block 0 than it holds: the decode comes
    // out short and must be refused rather than served.
    archive.editSizes = [](std::vector<std::pair<uint32_t, uint32_t>>& s) { s[0].first += 1; };
    archive.nodes[0].size = 4001;
    int result = 99;
    ArchiveStorageReader* reader = OpenBytes(archive.Build(), result);
    ASSERT_EQ(result, 0);
    bool ok = true;
    ReadRange(*reader, 0, 10, &ok);
    EXPECT_FALSE(ok);
    // The false size makes the stream 2001 + 2000 = 4001 bytes and moves the second block up by
    // one, so stream position 2500 holds source byte 2499.
    EXPECT_EQ(ReadRange(*reader, 2500, 10), stream.substr(2499, 10)) << "the failed entry was reused for the good block";
    EXPECT_EQ(reader->GetCacheEntryCount(), 1u);
    ReadRange(*reader, 0, 10, &ok);
    EXPECT_FALSE(ok) << "a later read retries the bad block";
    // So does a read of the whole bad block, decoded straight into the
    // read's buffer; the good block still reads whole.
    ReadRange(*reader, 0, 2001, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadRange(*reader, 2001, 2000), stream.substr(2000));
    reader->ReleaseFile();
}

// Takes the writing functions and the reader through a round trip. The position checks tie the
// size functions to what is really written, so a change to one side alone fails here.
TEST_F(Files_ArchiveStorageReader, WrittenArchiveReadsBack)
{
    std::string stream = StreamText(2500, 'w');
    std::string lz4 = Lz4(stream.substr(500));
    std::vector<ArchiveBlockInfo> blocks = {{500, 500, 0}, {2000, uint32_t(lz4.size()), kCompressionLz4}};
    std::vector<ArchiveNode> nodes = {{0, 2500, kArchiveNodeSerializedFile, "CAB-written"}};
    ArchiveHeader header;
    header.signature = kArchiveSignatureFS;
    header.version = 6;
    header.bundleVersion = kArchiveBundleVersion;
    header.engineVersion = kArchiveEngineVersion;
    header.flags = kArchiveBlocksAndDirectoryInfoCombined;
    // The table is written unpacked, so both sizes are equal. By the layout used in Build they
    // come to 40 bytes for two blocks and 36 for the one node.
    header.compressedBlocksInfoSize = header.uncompressedBlocksInfoSize = uint32_t(GetBlocksInfoSize(blocks.size()) + GetDirectorySize(nodes));
    // Computed after the strings are set, because the header's length depends on theirs.
    header.size = header.GetHeaderSize() + header.compressedBlocksInfoSize + 500 + lz4.size();
    EXPECT_EQ(header.GetInfoEnd(), header.GetHeaderSize() + header.compressedBlocksInfoSize);

    {
        FileAccessor file;
        ASSERT_TRUE(file.Open("mem:/written.quarn3d", kWritePermission));
        uint8_t hash[kArchiveHashSize] = {};
        ASSERT_TRUE(WriteArchiveHeader(file, header));
        EXPECT_EQ(file.Position(), header.GetHeaderSize());
        ASSERT_TRUE(WriteArchiveBlocksInfo(file, hash, blocks));
        ASSERT_TRUE(WriteArchiveDirectory(file, nodes));
        EXPECT_EQ(file.Position(), header.GetDataOffset());
        uint64_t written = 0;
        std::string stored = stream.substr(0, 500) + lz4;
        ASSERT_TRUE(file.Write(stored.size(), stored.data(), &written));
        ASSERT_TRUE(file.Close());
    }
    ArchiveStorageReader* reader = NewReader();
    ASSERT_EQ(reader->Open("mem:/written.quarn3d", 0), 0);
    EXPECT_EQ(reader->GetNodes()[0].path, "CAB-written");
    EXPECT_EQ(ReadRange(*reader, 400, 300), stream.substr(400, 300));
    reader->ReleaseFile();
}

// A signature counts only with its terminator: "QuarnFS" without the zero byte is refused, and so
// is a shortened name that has one. The lengths are given explicitly because a string built from a
// plain literal would stop at the first zero.
TEST_F(Files_ArchiveStorageReader, RecognisesSignatures)
{
    struct Case { std::string bytes; bool expected; };
    const Case cases[] = {
        {std::string("QuarnFS\0rest", 12), true}, {std::string("QuarnWeb\0", 9), true}, {std::string("QuarnRaw\0", 9), true},
        {std::string("QuarnArchive\0", 13), true}, {std::string("QuarnF\0", 7), false}, {"QuarnFS", false}, {std::string("\0", 1), false},
    };
    for (const Case& c : cases)
    {
        WriteFile("mem:/sig", c.bytes);
        FileAccessor file;
        ASSERT_TRUE(file.Open("mem:/sig", kReadPermission));
        EXPECT_EQ(IsArchiveSignature(file), c.expected) << c.bytes;
    }
}

// Runs with the blocks table plain and packed. A shortened file must never open, while a changed
// byte may go unnoticed, so the second half demands no particular result from the open.
TEST_F(Files_ArchiveStorageReader, EveryTruncationIsRefusedAndCorruptBytesNeverCrash)
{
    std::string stream;
    CurrentArchive archive = ThreeBlockArchive(stream);
    archive.blocks[2].flags = kCompressionLz4;
    for (uint32_t flags : {uint32_t(kArchiveBlocksAndDirectoryInfoCombined), uint32_t(kArchiveBlocksAndDirectoryInfoCombined) | uint32_t(kCompressionLz4)})
    {
        archive.flags = flags;
        const std::string bytes = archive.Build();
        LogCapture log;
        // Unpacked, header and tables end at 46 + 115 = 161 bytes, so steps of one up to 200 cut
        // inside each of their fields. The block data after that is sampled every 97 bytes.
        for (size_t length = 0; length < bytes.size(); length += (length < 200 ? 1 : 97))
        {
            int result = 99;
            OpenBytes(bytes.substr(0, length), result);
            EXPECT_NE(result, 0) << "prefix of " << length << " bytes";
        }
        // Any single corrupt byte of header, tables or data: the open may
        // succeed or fail, but reads stay inside their buffers.
        size_t tablesEnd = std::min<size_t>(bytes.size(), 400);
        for (size_t at = 0; at < bytes.size(); at += (at < tablesEnd ? 1 : 61))
        {
            std::string corrupt = bytes;
            // XOR with a value other than zero changes the byte whatever it was, so no round tests
            // the good archive by accident.
            corrupt[at] = char(corrupt[at] ^ 0xA5);
            int result = 99;
            ArchiveStorageReader* reader = OpenBytes(corrupt, result);
            if (result != 0)
                continue;
            // A damaged table may claim a huge stream, so the buffer is capped at 1 MiB and not
            // sized by the claim alone.
            std::string out(size_t(std::min<uint64_t>(reader->GetStreamSize(), 1 << 20)), '\0');
            uint64_t read = 0;
            if (!out.empty())
                reader->Read(0, out.size(), &out[0], &read);
            EXPECT_LE(read, out.size());
            reader->ReleaseFile();
        }
        // Each pass creates hundreds of readers. They are released here rather than kept until
        // TearDown, and the list is cleared so that TearDown does not release them again.
        for (ArchiveStorageReader* reader : m_Readers)
            reader->Release(kMemFile);
        m_Readers.clear();
    }
}

namespace
{
    // An LZMA "alone" stream (5 property bytes, 8-byte length, coded data;
    // 64 KiB dictionary) of a legacy web archive's data: its directory (two
    // nodes) followed by StreamText(150000, 'a').
    const uint8_t kWebLzmaStream[] = {
        0x5d, 0x00, 0x00, 0x01, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x67,
        0xfe, 0xe8, 0xe3, 0xd2, 0x5f, 0x58, 0xff, 0xca, 0xf8, 0xe2, 0x7b, 0xf1, 0x08, 0xe2, 0x75, 0x16,
        0x1c, 0x37, 0xab, 0x39, 0x09, 0x58, 0xc9, 0xeb, 0x85, 0xf4, 0x4c, 0x1a, 0xcd, 0x39, 0x9d, 0xbd,
        0xcf, 0xeb, 0x39, 0x33, 0xc4, 0xbf, 0xad, 0xdc, 0xff, 0xb1, 0x7c, 0x75, 0x93, 0x7f, 0xde, 0xb3,
        0x59, 0x8d, 0xa0, 0xed, 0x3c, 0x92, 0xf3, 0x33, 0x7b, 0x5c, 0x61, 0x65, 0x3b, 0x3b, 0x84, 0xd9,
        0x29, 0xe3, 0x04, 0x00, 0x4f, 0x74, 0x43, 0x55, 0xe5, 0xb8, 0xff, 0x61, 0xb6, 0xd6, 0x6b, 0xb9,
        0x3c, 0xec, 0x3a, 0xc2, 0xb8, 0x5b, 0x79, 0x2d, 0x86, 0x87, 0x94, 0x7b, 0xec, 0x58, 0xec, 0x74,
        0x6a, 0xb1, 0xb5, 0x49, 0x4f, 0x0c, 0xdc, 0xba, 0xb7, 0x1f, 0xf3, 0xdd, 0xd9, 0xfd, 0xb1, 0x25,
        0xe1, 0x3a, 0xdf, 0x78, 0x39, 0xad, 0x5c, 0x33, 0x67, 0xea, 0xa7, 0x22, 0x60, 0x14, 0xfc, 0xb1,
        0x7a, 0x9e, 0x66, 0x97, 0x55, 0x9b, 0x69, 0x09, 0x58, 0xb9, 0x75, 0x27, 0x4c, 0xff, 0xc3, 0x12,
        0x30, 0x00,
    };
}

// The web layout is the raw one with its data packed as a single LZMA stream. The reader cannot
// jump into such a block: it decodes forward window by window, and has to begin again to go back.
TEST_F(Files_ArchiveStorageReader, LegacyWebLayoutDecodesOneStreamedLzmaBlockInWindows)
{
    Bytes directory;
    // The directory takes 4 + 16 + 25 = 45 bytes. Its first node therefore starts at 45 and the
    // second at 100045, and the assertion below guards the fixed number.
    directory.U32(2).Text("CAB-web").U32(45).U32(100000).Text("CAB-web.resource").U32(45 + 100000).U32(50000);
    ASSERT_EQ(directory.data.size(), 45u);
    const std::string stream = directory.data + StreamText(150000, 'a');
    const std::string lzma(reinterpret_cast<const char*>(kWebLzmaStream), sizeof(kWebLzmaStream));

    Bytes header;
    header.Text("QuarnWeb").U32(3).Text("2.x.x").Text("3.4.0");
    size_t headerSizeAt = header.data.size() + 4;
    header.U32(0).U32(0).U32(1).U32(1).U32(uint32_t(lzma.size())).U32(uint32_t(stream.size())).U32(0).U32(0);
    uint32_t headerSize = uint32_t(header.data.size());
    for (int i = 0; i < 4; ++i)
        header.data[headerSizeAt + i] = char(headerSize >> (24 - 8 * i));

    int result = 99;
    ArchiveStorageReader* reader = OpenBytes(header.data + lzma, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(reader->GetHeader().signature, "QuarnWeb");
    ASSERT_EQ(reader->GetBlocks().size(), 1u);
    EXPECT_EQ(reader->GetBlocks()[0].flags, uint16_t(uint32_t(kArchiveBlockStreamed) | uint32_t(kCompressionLzma)));
    // This stream format has an 8-byte length between the 5 property bytes and the coded data. The
    // reader leaves it out of the block, so the block is 8 bytes shorter than what the file holds.
    EXPECT_EQ(reader->GetBlocks()[0].compressedSize, lzma.size() - 8) << "the stored length is hidden";
    EXPECT_TRUE(reader->HasStreamedCompressedBlocks());
    EXPECT_FALSE(reader->IsDirectoryLoaded()) << "the directory is inside the compressed stream";

    // The first 100 bytes contain the whole 45-byte directory, so this one read is enough to load
    // it.
    EXPECT_EQ(ReadRange(*reader, 0, 100), stream.substr(0, 100));
    ASSERT_TRUE(reader->IsDirectoryLoaded());
    ASSERT_EQ(reader->GetNodes().size(), 2u);
    EXPECT_EQ(reader->GetNodes()[1].path, "CAB-web.resource");
    EXPECT_EQ(reader->GetNodes()[1].offset, 100045u);
    EXPECT_EQ(reader->GetNodes()[0].flags, uint32_t(kArchiveNodeSerializedFile));
    EXPECT_EQ(reader->GetNodes()[1].flags, 0u);

    // Forward reads continue the same decoder across 64 KiB windows.
    EXPECT_EQ(ReadRange(*reader, 100, 65530), stream.substr(100, 65530));
    EXPECT_EQ(ReadRange(*reader, 65530, 20), stream.substr(65530, 20));
    // The stream has 150045 bytes, so 10045 of the 20000 asked for are delivered.
    EXPECT_EQ(ReadRange(*reader, 140000, 20000), stream.substr(140000)) << "cut at the stream's end";
    EXPECT_EQ(reader->GetCacheEntryCount(), 1u);
    // Going back starts the stream again in an idle entry.
    EXPECT_EQ(ReadRange(*reader, 10, 70000), stream.substr(10, 70000));
    EXPECT_EQ(ReadRange(*reader, 0, stream.size()), stream);
    EXPECT_EQ(reader->GetCacheEntryCount(), 1u);

    // A streamed block's decoder serves one thread at a time: threads reading
    // it together get entries of their own and each sees the right bytes.
    std::vector<std::thread> threads;
    std::vector<int> failures(3, 0);
    for (int t = 0; t < 3; ++t)
    {
        threads.emplace_back([&, t] {
            // The threads start 1000 bytes apart and move in steps of 9000, so their ranges
            // overlap without matching. The condition stops before a range would pass the stream's
            // end.
            for (uint64_t position = uint64_t(t) * 1000; position + 9000 <= stream.size(); position += 9000)
            {
                std::string out(9000, '\0');
                uint64_t read = 0;
                if (!reader->Read(position, out.size(), &out[0], &read) || out != stream.substr(position, 9000))
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(3, 0));
    EXPECT_LE(reader->GetCacheEntryCount(), 3u);
    reader->ReleaseFile();
}

// A match cannot reach back further than the start of the output, so a dictionary the size of the
// block is enough to decode it, whatever size the properties ask for.
TEST_F(Files_ArchiveStorageReader, StreamedLzmaBlockDictionaryIsNoLargerThanTheBlock)
{
    Bytes directory;
    directory.U32(2).Text("CAB-web").U32(45).U32(100000).Text("CAB-web.resource").U32(45 + 100000).U32(50000);
    const std::string stream = directory.data + StreamText(150000, 'a');
    std::string lzma(reinterpret_cast<const char*>(kWebLzmaStream), sizeof(kWebLzmaStream));
    // The properties ask for a 4 GiB dictionary.
    for (int i = 1; i < 5; ++i)
        lzma[size_t(i)] = char(0xFF);

    Bytes header;
    header.Text("QuarnWeb").U32(3).Text("2.x.x").Text("3.4.0");
    size_t headerSizeAt = header.data.size() + 4;
    header.U32(0).U32(0).U32(1).U32(1).U32(uint32_t(lzma.size())).U32(uint32_t(stream.size())).U32(0).U32(0);
    uint32_t headerSize = uint32_t(header.data.size());
    for (int i = 0; i < 4; ++i)
        header.data[headerSizeAt + i] = char(headerSize >> (24 - 8 * i));

    BaseAllocator* fileAllocator = GetMemoryManager().AllocatorForLabel(kMemFile);
    ASSERT_NE(fileAllocator, nullptr);
    // Memory in use is compared here, not the peak, because the question is what the cache entry
    // keeps after the read. The starting value is taken before the reader exists, so its own
    // buffers count towards the 4 MiB limit.
    const size_t usedBefore = fileAllocator->UsedBytes();
    int result = 99;
    ArchiveStorageReader* reader = OpenBytes(header.data + lzma, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadRange(*reader, 0, stream.size()), stream);
    // The cached entry keeps its decoder: the dictionary it holds is the
    // block's size at most.
    EXPECT_EQ(reader->GetCacheEntryCount(), 1u);
    EXPECT_LT(fileAllocator->UsedBytes() - usedBefore, 4u << 20);
    reader->ReleaseFile();
}
