// The serialized vertex block: its written bytes, its type tree, and the
// stored forms every reader accepts or refuses.
#include "Runtime/Meshes/VertexData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Meshes/Testing/VertexDataTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace vertextest;

namespace
{
// The four ways a stored block is read back. Binary and TypeTree take the bytes in little-endian
// order; Swapped and TypeTreeBigEndian take the same block laid out big-endian.
enum class BlockReader
{
    Binary,
    Swapped,
    TypeTree,
    TypeTreeBigEndian,
};

// The read tests loop over this list, so a new reader needs an entry here as well as in both
// switches below, or those loops skip it.
const BlockReader kAllBlockReaders[] = {BlockReader::Binary, BlockReader::Swapped, BlockReader::TypeTree,
                                        BlockReader::TypeTreeBigEndian};

const char* BlockReaderName(BlockReader reader)
{
    switch (reader)
    {
        case BlockReader::Binary:
            return "binary";
        case BlockReader::Swapped:
            return "byte-swapped";
        case BlockReader::TypeTree:
            return "type tree";
        case BlockReader::TypeTreeBigEndian:
            return "type tree, big-endian";
    }
    // Reached only by a value outside the enumerators; the switch returns for the four named ones.
    return "";
}

// Reads the stored block into the holder with one of the readers; true when
// the reader did not fail.
bool ReadStoredBlock(const StoredVertexBlock& block, BlockReader reader, VertexBlockHolder& holder)
{
    // One flag picks both the byte order the block is laid out in and, for the type tree reader,
    // the swap option. The two must agree, or sizes and counts would be read with their bytes
    // reversed.
    const bool bigEndian = reader == BlockReader::Swapped || reader == BlockReader::TypeTreeBigEndian;
    const std::vector<uint8_t> bytes = block.Bytes(bigEndian);
    switch (reader)
    {
        case BlockReader::Binary:
            return !serializetest::ReadBytes<BinaryReadTransfer>(bytes, holder).failed;
        case BlockReader::Swapped:
            return !serializetest::ReadBytes<SwappedBinaryReadTransfer>(bytes, holder).failed;
        case BlockReader::TypeTree:
        case BlockReader::TypeTreeBigEndian:
        {
            // A fresh holder supplies the tree, so the tree describes the field layout alone and
            // owes nothing to the block being read or to what the caller's holder contains.
            VertexBlockHolder shape;
            TypeTree tree;
            serializetest::BuildTypeTree(shape, tree);
            return !serializetest::ReadWithTypeTree(tree, bytes, holder, bigEndian ? kSwapEndianess : kNoTransferOptions)
                        .failed;
        }
    }
    return false;
}

// Gives bytes 1, 14, 27 and so on, wrapping at 256. As 13 is odd, no value repeats within 256
// bytes, so a shifted or swapped run shows up in a comparison.
std::vector<uint8_t> PatternBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    return bytes;
}

// Lets a test list channels in braces, where {} is an all-zero entry, meaning dimension 0 and so
// an unused channel. Position in the list is the channel number.
std::vector<ChannelInfo> Entries(std::initializer_list<ChannelInfo> entries)
{
    return std::vector<ChannelInfo>(entries);
}
}  // namespace

TEST(Meshes_VertexDataTransfer, WrittenBlockMatchesTheStoredLayoutByteForByte)
{
    VertexData data;
    // Float x3 takes 12 bytes and the colour 4, so a vertex is 16 bytes and two vertices fill 32.
    // The fill below runs from 0xA0 to 0xBF without wrapping.
    ASSERT_TRUE(ResizeTo(data, 2, LayoutRequest{{kShaderChannelVertex, 0, kFloat, 3}, {kShaderChannelColor, 0, kColor, 4}}));
    for (uint32_t i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPtr()[i] = static_cast<uint8_t>(0xA0 + i);

    // Multi-byte numbers are spelled out low byte first. The mask 5 is bit 0 for position plus bit
    // 2 for colour, and an unused channel still takes its four zero bytes.
    std::vector<uint8_t> expected = {
        5, 0, 0, 0,   // m_CurrentChannels: position and colour
        2, 0, 0, 0,   // m_VertexCount
        8, 0, 0, 0,   // m_Channels: always eight entries
        0, 0, 0, 3,   // position: stream 0, offset 0, Float, 3
        0, 0, 0, 0,   // normal
        0, 12, 2, 4,  // colour: stream 0, offset 12, Color, 4
    };
    expected.insert(expected.end(), 5 * 4, 0);  // uv0 to uv3, tangent
    const uint8_t size[] = {32, 0, 0, 0};       // m_DataSize: 2 x 16 bytes
    expected.insert(expected.end(), size, size + 4);
    for (uint8_t i = 0; i < 32; ++i)
        expected.push_back(static_cast<uint8_t>(0xA0 + i));
    EXPECT_EQ(expected, serializetest::WriteBytes(data));

    // An empty store: 0, 0, eight zero entries, no bytes.
    VertexData empty;
    std::vector<uint8_t> emptyBytes = {0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0};
    // Eight entries of 4 bytes and then the 4-byte size, which brings the empty block to 48 bytes.
    emptyBytes.insert(emptyBytes.end(), 32 + 4, 0);
    EXPECT_EQ(emptyBytes, serializetest::WriteBytes(empty));

    // A layout without a block writes a byte count of 0.
    VertexData layoutOnly;
    const LayoutRequest position{{kShaderChannelVertex, 0, kFloat, 3}};
    // Computes channels and streams for 4 vertices but allocates nothing, so the store has a
    // layout while its data size stays 0.
    ASSERT_TRUE(layoutOnly.ComputeLayout(4, position.mask, 0, position.streams, position.formats));
    const std::vector<uint8_t> layoutBytes = serializetest::WriteBytes(layoutOnly);
    // 12 bytes of mask, vertex count and entry count, 32 of entries and 4 of size make 48, with
    // the size starting at 44. Had the 4 x 12 vertex bytes been written too, the length would be
    // 96.
    ASSERT_EQ(48u, layoutBytes.size());
    EXPECT_EQ(0, layoutBytes[44]);
}

TEST(Meshes_VertexDataTransfer, TypeTreeDescribesTheFourFieldsHidden)
{
    VertexData data;
    TypeTree tree;
    serializetest::BuildTypeTree(data, tree);
    // One expected tree node. A byteSize of -1 marks a node whose size is not fixed, such as an
    // array or anything that contains one.
    struct Node
    {
        int level;
        const char* type;
        const char* name;
        int32_t byteSize;
    };
    // Nodes are listed depth first, each parent ahead of its children, so the index here is also
    // the index in the tree. Names, types and order are part of the stored format: a change here
    // means files would be described differently.
    const Node expected[] = {
        {0, "VertexData", "Base", -1},
        {1, "unsigned int", "m_CurrentChannels", 4},
        {1, "unsigned int", "m_VertexCount", 4},
        {1, "vector", "m_Channels", -1},
        {2, "Array", "Array", -1},
        {3, "int", "size", 4},
        {3, "ChannelInfo", "data", 4},
        {4, "UInt8", "stream", 1},
        {4, "UInt8", "offset", 1},
        {4, "UInt8", "format", 1},
        {4, "UInt8", "dimension", 1},
        {1, "TypelessData", "m_DataSize", -1},
        {2, "int", "size", 4},
        {2, "UInt8", "data", 1},
    };
    // Must be fatal: the loop below runs to the tree's node count and would index past the
    // expected table if the tree had more nodes.
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), tree.Nodes().size());
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        const TypeTreeIterator node(&tree, i);
        EXPECT_EQ(expected[i].level, node.GetNode()->m_Level);
        EXPECT_STREQ(expected[i].type, node.Type());
        EXPECT_STREQ(expected[i].name, node.Name());
        EXPECT_EQ(expected[i].byteSize, node.GetNode()->m_ByteSize);
        // The root is left out of this check; the flag is required on every node below it.
        if (i > 0)
        {
            EXPECT_NE(0u, node.GetNode()->m_MetaFlag & kHideInEditorMask);
        }
    }
    // Node 11 is m_DataSize. It is itself the array, with size and data directly below it, whereas
    // m_Channels holds its array in a separate child node.
    EXPECT_TRUE(tree.Nodes()[11].IsArray());
    EXPECT_NE(0u, tree.Nodes()[11].m_MetaFlag & kAlignBytesFlag) << "the bytes are padded to 4";
}

TEST(Meshes_VertexDataTransfer, EveryReaderReadsTheStoredForms)
{
    // The block is the input; mask, channels and dataSize are what the store must report
    // afterwards, which differs from the input where an older form is converted. A null error
    // means nothing may be logged.
    struct Case
    {
        const char* name;
        StoredVertexBlock block;
        uint32_t mask;
        // The expected entries (offsets recomputed).
        std::vector<ChannelInfo> channels;
        uint32_t dataSize;
        const char* error;
    };
    std::vector<Case> cases;
    {
        // Mask 0x19 is bits 0, 3 and 4. Stream 0 needs 3 x 20 = 60 bytes, stream 1 needs 3 x 4 =
        // 12, and the 76 leaves room for stream 1 to start at 64.
        Case c{"eight entries, two streams", {}, 0x19, {}, 76, nullptr};
        c.block.currentChannels = 0x19;
        c.block.vertexCount = 3;
        c.block.entries = Entries({{0, 0, kFloat, 3}, {}, {}, {0, 12, kFloat, 2}, {1, 0, kByte, 4}, {}, {}, {}});
        c.block.data = PatternBytes(76);
        c.channels = Entries({{0, 0, kFloat, 3}, {}, {}, {0, 12, kFloat, 2}, {1, 0, kByte, 4}, {}, {}, {}});
        cases.push_back(c);
    }
    {
        // Older form: the sixth entry is the tangent; a Color colour of
        // dimension 1 holds four bytes.
        Case c{"six entries", {}, 0x8F, {}, 104, nullptr};
        c.block.currentChannels = 0x2F;
        c.block.vertexCount = 2;
        c.block.entries = Entries({{0, 0, kFloat, 3}, {0, 12, kFloat, 3}, {0, 24, kColor, 1}, {0, 28, kFloat, 2}, {}, {0, 36, kFloat, 4}});
        c.block.data = PatternBytes(104);
        c.channels = Entries({{0, 0, kFloat, 3}, {0, 12, kFloat, 3}, {0, 24, kColor, 4}, {0, 28, kFloat, 2}, {}, {}, {}, {0, 36, kFloat, 4}});
        cases.push_back(c);
    }
    {
        // Oldest form: the mask alone, with the default formats in stream 0;
        // bit 5 (the tangent) moves to bit 7 and bit 6 is dropped.
        Case c{"no entries", {}, 0x9D, {}, 96, nullptr};
        c.block.currentChannels = 0x7D;
        c.block.vertexCount = 2;
        c.block.data = PatternBytes(96);
        c.channels = Entries({{0, 0, kFloat, 3}, {}, {0, 12, kColor, 4}, {0, 16, kFloat, 2}, {0, 24, kFloat, 2}, {}, {}, {0, 32, kFloat, 4}});
        cases.push_back(c);
    }
    {
        // Another count: no channels, the bytes are still read.
        Case c{"seven entries", {}, 0, {}, 10, "Unknown shader channel count"};
        c.block.currentChannels = 0x1;
        c.block.vertexCount = 2;
        c.block.entries = Entries({{0, 0, kFloat, 3}, {}, {}, {}, {}, {}, {}});
        c.block.data = PatternBytes(10);
        c.channels = Entries({{}, {}, {}, {}, {}, {}, {}, {}});
        cases.push_back(c);
    }
    {
        // A stored size above the layout's is kept.
        Case c{"a larger stored size", {}, 0x1, {}, 40, nullptr};
        c.block.currentChannels = 0x1;
        c.block.vertexCount = 2;
        c.block.entries = Entries({{0, 0, kFloat, 3}, {}, {}, {}, {}, {}, {}, {}});
        c.block.data = PatternBytes(40);
        c.channels = Entries({{0, 0, kFloat, 3}, {}, {}, {}, {}, {}, {}, {}});
        cases.push_back(c);
    }

    for (const Case& c : cases)
    {
        for (BlockReader reader : kAllBlockReaders)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + BlockReaderName(reader));
            VertexBlockHolder holder;
            // Whatever the store held before is replaced.
            ASSERT_TRUE(ResizeTo(holder.vertices, 9, LayoutRequest{{kShaderChannelNormal, 2, kFloat, 3}}));
            // Starts after the resize above, so it sees the messages of the read alone.
            LogCapture log;
            ASSERT_TRUE(ReadStoredBlock(c.block, reader, holder));
            if (c.error != nullptr)
            {
                EXPECT_EQ(1, log.Count(c.error));
            }
            else
            {
                EXPECT_TRUE(log.Messages().empty());
            }
            const VertexData& data = holder.vertices;
            EXPECT_EQ(c.mask, data.GetChannelMask());
            EXPECT_EQ(c.block.vertexCount, data.GetVertexCount());
            // Each expected list needs an entry for every shader channel, as the loop indexes it
            // up to kShaderChannelCount.
            for (int ch = 0; ch < kShaderChannelCount; ++ch)
                EXPECT_EQ(ChannelBytes(c.channels[ch]), ChannelBytes(data.GetChannels()[ch])) << "channel " << ch;
            EXPECT_EQ(c.dataSize, data.GetDataSize());
            ASSERT_NE(nullptr, data.GetDataPtr());
            EXPECT_EQ(c.block.data, std::vector<uint8_t>(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize()))
                << "the bytes are read as stored, in either byte order";
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data.GetDataPtr()) % 32);
            // The trailer follows the block in the stream, so it comes out right only if the
            // reader consumed the block exactly, padding included. The 10 bytes of the seven-entry
            // case take up 12.
            EXPECT_EQ(c.block.trailer, holder.trailer);
        }
    }
}

TEST(Meshes_VertexDataTransfer, BlocksThatDoNotFitTheirLayoutReadAsEmptyStores)
{
    struct Case
    {
        const char* name;
        StoredVertexBlock block;
        const char* error;
        // The stream could not be read in step: the trailer is lost too.
        bool readerFails;
    };
    // Every case has position as its only channel and 4 vertices. A storedSize of -1 leaves the
    // written size at the real byte count; another value is written in its place, so size and
    // bytes disagree.
    auto makeCase = [](const char* name, std::vector<ChannelInfo> entries, size_t bytes, int64_t storedSize,
                       const char* error, bool readerFails) {
        Case c{name, {}, error, readerFails};
        c.block.currentChannels = 0x1;
        c.block.vertexCount = 4;
        c.block.entries = entries;
        c.block.data = PatternBytes(bytes);
        c.block.storedSize = storedSize;
        return c;
    };
    const std::vector<ChannelInfo> none(8, ChannelInfo{0, 0, 0, 0});
    // Copies the blank entries before setting position, so cases do not affect each other.
    auto with = [&](ChannelInfo position) {
        std::vector<ChannelInfo> entries = none;
        entries[0] = position;
        return entries;
    };
    // Position needs 4 x 12 = 48 bytes. The first three cases carry enough bytes for their layout,
    // 4 x 20 = 80 with five components, so the channel itself is what gets refused. The short
    // block lacks just 4 bytes. 0xFFFFFFF0 is -16 when read as a signed 32-bit size.
    const Case cases[] = {
        makeCase("a fifth stream", with({4, 0, kFloat, 3}), 48, -1, "Vertex data has an invalid channel 0", false),
        makeCase("an unknown format", with({0, 0, 5, 3}), 48, -1, "Vertex data has an invalid channel 0", false),
        makeCase("five components", with({0, 0, kFloat, 5}), 80, -1, "Vertex data has an invalid channel 0", false),
        makeCase("a short block", with({0, 0, kFloat, 3}), 44, -1, "Vertex data holds 44 bytes but its layout of 4 vertices needs 48", false),
        makeCase("no block at all", with({0, 0, kFloat, 3}), 0, -1, "Vertex data holds 0 bytes", false),
        makeCase("a size past the end", with({0, 0, kFloat, 3}), 48, 1 << 20, "is corrupted", true),
        makeCase("a negative size", with({0, 0, kFloat, 3}), 48, 0xFFFFFFF0u, "is corrupted", true),
    };
    for (const Case& c : cases)
    {
        for (BlockReader reader : kAllBlockReaders)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + BlockReaderName(reader));
            VertexBlockHolder holder;
            LogCapture log;
            // A layout that is refused still counts as a successful read, since the size was
            // usable and the stream could be followed. Only a size that cannot be followed fails
            // the reader.
            EXPECT_EQ(!c.readerFails, ReadStoredBlock(c.block, reader, holder));
            EXPECT_EQ(1, log.Count(c.error));
            const VertexData& data = holder.vertices;
            // Mask, vertex count, size and pointer are cleared together, so no caller can find a
            // vertex count without the bytes behind it.
            EXPECT_EQ(0u, data.GetChannelMask());
            EXPECT_EQ(0u, data.GetVertexCount());
            EXPECT_EQ(0u, data.GetDataSize());
            EXPECT_EQ(nullptr, data.GetDataPtr());
            if (!c.readerFails)
            {
                EXPECT_EQ(c.block.trailer, holder.trailer) << "the refused bytes are skipped";
            }
        }
    }

    // No entries and a vertex count whose default layout needs 4 GiB.
    StoredVertexBlock huge;
    // With no entries the mask selects default formats. Even position alone, at 12 bytes for each
    // of 0xFFFFFFFF vertices, exceeds what 32 bits can count, so the layout must be refused
    // instead of wrapping to a smaller size.
    huge.currentChannels = 0xFF;
    huge.vertexCount = 0xFFFFFFFFu;
    huge.data = PatternBytes(8);
    for (BlockReader reader : kAllBlockReaders)
    {
        SCOPED_TRACE(BlockReaderName(reader));
        VertexBlockHolder holder;
        LogCapture log;
        // Refusing the layout does not fail the read: the 8 stored bytes are passed over and the
        // trailer is still found.
        EXPECT_TRUE(ReadStoredBlock(huge, reader, holder));
        EXPECT_EQ(1, log.Count("Vertex layout refused"));
        EXPECT_EQ(0u, holder.vertices.GetVertexCount());
        EXPECT_EQ(nullptr, holder.vertices.GetDataPtr());
        EXPECT_EQ(huge.trailer, holder.trailer);
    }
}

TEST(Meshes_VertexDataTransfer, WrittenStoresReadBackThroughEveryReader)
{
    VertexBlockHolder source;
    // Spreads five channels over four streams with five different formats. With 7 vertices,
    // streams 1 and 2 hold 28 bytes each, so the gaps between streams have to survive the round
    // trip too.
    const LayoutRequest request{{kShaderChannelVertex, 0, kFloat, 3},
                                {kShaderChannelNormal, 0, kByte, 4},
                                {kShaderChannelColor, 1, kColor, 4},
                                {kShaderChannelTexCoord0, 2, kFloat16, 2},
                                {kShaderChannelTangent, 3, kRaw32, 1}};
    ASSERT_TRUE(ResizeTo(source.vertices, 7, request));
    for (uint32_t i = 0; i < source.vertices.GetDataSize(); ++i)
        source.vertices.GetDataPtr()[i] = static_cast<uint8_t>(i * 3);
    source.trailer = -77;
    const std::vector<uint8_t> written = serializetest::WriteBytes(source);

    // The written bytes are in the writer's own order, so they go to the two readers that do not
    // swap.
    VertexBlockHolder binary;
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(written, binary).failed);
    VertexBlockHolder tree;
    TypeTree shape;
    serializetest::BuildTypeTree(source, shape);
    EXPECT_FALSE(serializetest::ReadWithTypeTree(shape, written, tree).failed);
    for (const VertexBlockHolder* read : {&binary, &tree})
    {
        EXPECT_TRUE(SameChannelLayout(source.vertices, read->vertices));
        // Streams are not in the written block, which has only the mask, vertex count, entries and
        // bytes. Equal streams show that loading rebuilds them from the entries.
        for (int s = 0; s < kMaxVertexStreams; ++s)
            EXPECT_EQ(source.vertices.GetStream(s), read->vertices.GetStream(s));
        EXPECT_EQ(source.vertices.GetDataSize(), read->vertices.GetDataSize());
        EXPECT_EQ(0, std::memcmp(source.vertices.GetDataPtr(), read->vertices.GetDataPtr(), source.vertices.GetDataSize()));
        EXPECT_EQ(-77, read->trailer);
        // Writing the loaded store again must give identical bytes. The cast is there because
        // WriteBytes takes a non-const reference.
        EXPECT_EQ(written, serializetest::WriteBytes(*const_cast<VertexBlockHolder*>(read)));
    }
}

TEST(Meshes_VertexDataTransfer, BigEndianBlocksBecomeNativeThroughSwapEndianness)
{
    // A big-endian file: position Float x3 and colour bytes, 2 vertices.
    const float positions[6] = {1.0f, -2.5f, 3.25f, 0.5f, 100.0f, -0.125f};
    StoredVertexBlock block;
    block.currentChannels = 0x5;
    block.vertexCount = 2;
    block.entries = Entries({{0, 0, kFloat, 3}, {}, {0, 12, kColor, 4}, {}, {}, {}, {}, {}});
    for (uint32_t v = 0; v < 2; ++v)
    {
        for (uint32_t k = 0; k < 3; ++k)
        {
            uint32_t bits;
            std::memcpy(&bits, &positions[v * 3 + k], 4);
            // Emits the highest byte first, so 1.0f, which is 0x3F800000, becomes 3F 80 00 00.
            for (int b = 3; b >= 0; --b)
                block.data.push_back(static_cast<uint8_t>(bits >> (b * 8)));
        }
        // The last component is 40 or 41, which tells the two vertices apart.
        const uint8_t rgba[] = {10, 20, 30, static_cast<uint8_t>(40 + v)};
        block.data.insert(block.data.end(), rgba, rgba + 4);
    }

    VertexBlockHolder holder;
    ASSERT_TRUE(ReadStoredBlock(block, BlockReader::Swapped, holder));
    // The reader has put the mask, counts and size into native order but left the vertex bytes as
    // stored. This step turns the floats around and has to come after the read, once only, as a
    // second swap would reverse them again.
    holder.vertices.SwapEndianness();
    for (uint32_t v = 0; v < 2; ++v)
    {
        const uint8_t* position = holder.vertices.GetChannelPointer(kShaderChannelVertex, v);
        for (uint32_t k = 0; k < 3; ++k)
            EXPECT_EQ(positions[v * 3 + k], LoadAt<float>(position, k));
        // Colour components are single bytes and must keep their order. Swapped as one 32-bit
        // value, the first would be 40 or 41 instead of 10.
        const uint8_t* color = holder.vertices.GetChannelPointer(kShaderChannelColor, v);
        EXPECT_EQ(10, color[0]);
        EXPECT_EQ(40 + v, color[3]);
    }
}

TEST(Meshes_VertexDataTransfer, ResizeAfterReadingALargerStoredSizeShrinksAndGrowsCleanly)
{
    StoredVertexBlock block;
    block.currentChannels = 0x1;
    block.vertexCount = 2;
    block.entries = Entries({{0, 0, kFloat, 3}, {}, {}, {}, {}, {}, {}, {}});
    block.data = PatternBytes(64);  // the layout needs 24
    VertexBlockHolder holder;
    ASSERT_TRUE(ReadStoredBlock(block, BlockReader::Binary, holder));
    ASSERT_EQ(64u, holder.vertices.GetDataSize());

    // Same layout, 3 vertices (36 bytes): reallocated in place, below the
    // stored size; then 10 vertices: the new tail is zero.
    const LayoutRequest position{{kShaderChannelVertex, 0, kFloat, 3}};
    // The first 36 bytes are kept as they were. Bytes 24 to 35, surplus under the stored 2-vertex
    // layout, become the third vertex.
    ASSERT_TRUE(ResizeTo(holder.vertices, 3, position));
    EXPECT_EQ(36u, holder.vertices.GetDataSize());
    EXPECT_EQ(std::vector<uint8_t>(block.data.begin(), block.data.begin() + 36),
              std::vector<uint8_t>(holder.vertices.GetDataPtr(), holder.vertices.GetDataPtr() + 36));
    ASSERT_TRUE(ResizeTo(holder.vertices, 10, position));
    // Fetched again after the resize, which may have moved the block.
    const uint8_t* p = holder.vertices.GetDataPtr();
    EXPECT_EQ(std::vector<uint8_t>(block.data.begin(), block.data.begin() + 36), std::vector<uint8_t>(p, p + 36));
    // Checks 100 zero bytes: the 84 new ones up to 120 and 16 more past the data size, so the
    // padding behind the data must be allocated and zeroed as well. Leftovers of the 64-byte block
    // would show here, as its byte 36 was 213.
    EXPECT_EQ(std::vector<uint8_t>(120 + 16 - 36, 0), std::vector<uint8_t>(p + 36, p + 120 + 16));
}
