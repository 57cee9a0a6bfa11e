/*
 * Feeds the GI file kinds' readers with the baked sample room, whole and damaged, and checks what
 * they accept, what they log and what they leave behind. Most tests go through ReadAs, which reads
 * a byte array as one kind, releases the object and returns only whether it was accepted. The
 * damage is made by copying the room's bytes and then cutting them with Cut or overwriting a
 * field, so the shared sample stays intact. For the container kinds, LayoutOf finds the field
 * boundaries and CutsOf turns them into cut points. The last test works on files in a folder and
 * so also covers names, solver suffixes and the quiet flag.
 */
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/GI/EnlightenBlocks.h"
#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/GeoRGBXTexture.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GITexelBlock.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/Enlighten/QuarnGeoStream.h"
#include "Runtime/GI/Enlighten/Testing/GITestSupport.h"

namespace
{
using GITest::SampleRoom;

// Every kind, read from bytes through the file readers' stream readers.
enum class Kind
{
    // The values iws to ecm index the array of the room's bytes in the first test, so their order
    // has to match that array. The probe set kinds come last because their bytes are held per
    // probe set.
    iws,
    vis,
    caw,
    rsc,
    rgb,
    ecm,
    rpc,
    pos
};

// Reads the bytes as the kind; true when the reader accepted them.
bool ReadAs(Kind kind, const std::vector<uint8_t>& bytes)
{
    // A fresh stream over the caller's bytes for each call; the bytes are the vector's own size,
    // so a reader that runs past a cut runs past the stream's end.
    Geo::MemoryStream stream(bytes.data(), bytes.size());
    switch (kind)
    {
        case Kind::iws:
        {
            Enlighten::InputWorkspace* object = ReadGIInputWorkspace(stream, kGIInputWorkspaceMask);
            // Runs after a refused read too, with null, so that an accepted object does not
            // outlive the call. The pointer is afterwards only compared with null, never followed.
            Enlighten::ReleaseInputWorkspace(object);
            return object != nullptr;
        }
        case Kind::vis:
        {
            Enlighten::VisibilityData* object = ReadGIVisibilityData(stream);
            Enlighten::ReleaseVisibilityData(object);
            return object != nullptr;
        }
        case Kind::caw:
        {
            Enlighten::ClusterAlbedoWorkspaceMaterialData* object = ReadGIClusterAlbedoWorkspaceMaterialData(stream);
            Enlighten::ReleaseClusterAlbedoWorkspaceMaterialData(object);
            return object != nullptr;
        }
        case Kind::rsc:
        {
            Enlighten::RadSystemCore* object = ReadGIRadSystemCore(stream, kGIRadSystemCoreMask);
            Enlighten::ReleaseRadSystemCore(object);
            return object != nullptr;
        }
        case Kind::rgb:
        {
            // This kind, like ecm and pos, reads into an object made beforehand. The object
            // therefore exists even when the read fails, so the result is the reader's bool and
            // the release is needed either way.
            Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
            const bool ok = texture->ReadFromStream(stream);
            texture->Release();
            return ok;
        }
        case Kind::ecm:
        {
            GITexelBlock* block = GITexelBlock::Create(0, 0);
            const bool ok = block->Read(stream);
            GITexelBlock::Release(block);
            return ok;
        }
        case Kind::rpc:
        {
            Enlighten::RadProbeSetCore* object = ReadGIRadProbeSetCore(stream, kGIRadProbeSetCoreMask);
            Enlighten::ReleaseRadProbeSetCore(object);
            return object != nullptr;
        }
        case Kind::pos:
        {
            ProbeSetPositions* positions = ProbeSetPositions::Create();
            const bool ok = positions->Read(stream);
            ProbeSetPositions::Destroy(positions);
            return ok;
        }
    }
    // Reached only by a value outside the enumerators; each case above returns by itself.
    return false;
}

// Where a container's fields begin and end: magic, version, header, then per
// block its 8-byte head and its data.
struct ContainerLayout
{
    size_t headerEnd = 0;
    std::vector<size_t> blockStarts;  // each block's head
    std::vector<size_t> dataEnds;     // each block's data end
};

// Walks the blocks by their own lengths. The magic and version take 8 bytes, so with a 16-byte
// header the first head is at 24, its length at 28 and its data at 32; a length of 100 would put
// the data's end, and the next head, at 132. The bytes must be an undamaged container, as the
// lengths are followed unchecked.
ContainerLayout LayoutOf(const std::vector<uint8_t>& bytes, size_t headerSize, int blocks)
{
    ContainerLayout layout;
    size_t at = 8 + headerSize;
    layout.headerEnd = at;
    for (int i = 0; i < blocks; ++i)
    {
        int32_t length = 0;
        std::memcpy(&length, bytes.data() + at + 4, 4);
        layout.blockStarts.push_back(at);
        at += 8 + static_cast<size_t>(length);
        layout.dataEnds.push_back(at);
    }
    // The last block has to end exactly where the file does. A header size or block count that
    // does not fit the kind shows up here, before the cut points derived from it mislead a test.
    EXPECT_EQ(at, bytes.size());
    return layout;
}

// Cut points around every field boundary, and inside every block's data.
std::set<size_t> CutsOf(const ContainerLayout& layout)
{
    // Covers the 4-byte magic, the 4-byte version and the header's edges: none of a field, part of
    // it, all but its last byte, and all of it. The set drops the duplicates that small blocks
    // produce.
    std::set<size_t> cuts = {0, 1, 3, 4, 5, 7, 8, 9, layout.headerEnd - 1, layout.headerEnd};
    for (size_t i = 0; i < layout.blockStarts.size(); ++i)
    {
        const size_t head = layout.blockStarts[i];
        // Offsets 0 to 3 lie in the head's first field, 4 to 7 in its length, 8 is the start of
        // the data and 9 one byte into it. For a very short last block the result can reach the
        // file's size or beyond, so users of the set must filter it.
        for (size_t d = 0; d <= 9; ++d)
            cuts.insert(head + d);
        // Halfway through the data: for data from 32 to 132 the cut is at 82.
        cuts.insert((head + 8 + layout.dataEnds[i]) / 2);
        cuts.insert(layout.dataEnds[i] - 1);
    }
    return cuts;
}

// The length must not exceed the size of the bytes; it is not clamped.
std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, size_t length)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

class GIDataReadersTest : public GITest::GIFixture
{
};

TEST_F(GIDataReadersTest, TheBakedRoomReadsBackWithTheEngineMasks)
{
    const GIBakeResult& room = SampleRoom();
    for (Kind kind : {Kind::iws, Kind::vis, Kind::caw, Kind::rsc, Kind::rgb, Kind::ecm})
    {
        // Indexed by the kind's number, so its order is that of the enumerators from iws to ecm.
        const std::vector<uint8_t>* bytes[] = {&room.iws, &room.vis, &room.caw, &room.rsc, &room.rgb, &room.ecm};
        EXPECT_TRUE(ReadAs(kind, *bytes[static_cast<int>(kind)])) << static_cast<int>(kind);
    }
    // An assert rather than an expectation, because the next lines index the first probe set.
    ASSERT_EQ(room.probeSets.size(), 1u);
    EXPECT_TRUE(ReadAs(Kind::rpc, room.probeSets[0].rpc));
    EXPECT_TRUE(ReadAs(Kind::pos, room.probeSets[0].pos));

    // The radiosity core: its header's output size, its first two blocks,
    // and the third skipped by the mask (a seek over its length).
    Geo::MemoryStream stream(room.rsc.data(), room.rsc.size());
    Enlighten::RadSystemCore* core = ReadGIRadSystemCore(stream, kGIRadSystemCoreMask);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->m_Header.m_OutputWidth, 40);
    EXPECT_EQ(core->m_Header.m_OutputHeight, 16);
    // Reads the width once more by its byte offset, which pins the header at its place in memory:
    // moving the output width away from byte 16 of the object fails here even though the named
    // access above still works.
    int32_t width = 0;
    std::memcpy(&width, reinterpret_cast<const uint8_t*>(core) + 16, 4);
    EXPECT_EQ(width, 40);
    EXPECT_NE(core->m_FormFactors.m_DataStart, nullptr);
    EXPECT_EQ(core->m_FormFactors.m_BlockType, Enlighten::kBlockFormFactors);
    EXPECT_NE(core->m_TexelWeights.m_DataStart, nullptr);
    // A block left out by the mask keeps a null data pointer, which is how code using the core can
    // tell it was not loaded.
    EXPECT_EQ(core->m_BakeStatistics.m_DataStart, nullptr);
    // Skipping still moves the stream over the block's data, so the position ends at the file's
    // end as if the block had been read.
    EXPECT_EQ(stream.Tell(), room.rsc.size());
    EXPECT_EQ(std::string(GetGISolverSuffix(core)), "neo");
    Enlighten::ReleaseRadSystemCore(core);

    // All bits load the third block too.
    Geo::MemoryStream all(room.rsc.data(), room.rsc.size());
    core = ReadGIRadSystemCore(all, Enlighten::kAllBlocks);
    ASSERT_NE(core, nullptr);
    EXPECT_NE(core->m_BakeStatistics.m_DataStart, nullptr);
    Enlighten::ReleaseRadSystemCore(core);

    // The input workspace names the input system; the core too.
    Geo::MemoryStream iws(room.iws.data(), room.iws.size());
    Enlighten::InputWorkspace* workspace = ReadGIInputWorkspace(iws, kGIInputWorkspaceMask);
    ASSERT_NE(workspace, nullptr);
    // The workspace carries the room's inputSystemHash, not the radiositySystemHash that its file
    // is named after in the last test.
    EXPECT_EQ(std::memcmp(&workspace->m_SystemId, room.inputSystemHash.bytes, 16), 0);
    // The points block starts with its count as a 4-byte integer. The expected count is 16 * 16 =
    // 256 plus 2 * 12 * 16 = 384, so 640.
    uint32_t points = 0;
    std::memcpy(&points, workspace->m_Points.m_DataStart, 4);
    EXPECT_EQ(points, 16u * 16u + 2u * 12u * 16u);
    Enlighten::ReleaseInputWorkspace(workspace);
}

TEST_F(GIDataReadersTest, ABadMagicReportsInvalidFormatAndAnotherVersionIsSilent)
{
    const GIBakeResult& room = SampleRoom();
    struct Case
    {
        Kind kind;
        const std::vector<uint8_t>* bytes;
        const char* message;
    };
    const Case cases[] = {
        {Kind::iws, &room.iws, "ReadInputWorkspace failed : invalid data format"},
        {Kind::rsc, &room.rsc, "ReadRadSystemCore failed : invalid data format"},
        {Kind::rpc, &room.probeSets[0].rpc, "ReadRadProbeSetCore failed : invalid data format"},
        {Kind::caw, &room.caw, "ReadClusterAlbedoWorkspaceMaterialData failed : invalid data format"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        std::vector<uint8_t> badMagic = *c.bytes;
        // Flipping one bit of the first byte is enough to spoil the magic while leaving the rest
        // of the file valid.
        badMagic[0] ^= 0x01;
        {
            LogCapture log;
            EXPECT_FALSE(ReadAs(c.kind, badMagic));
            EXPECT_EQ(log.Count(c.message), 1);
            // The size is checked as well as the count, so that no second message can accompany
            // the expected one.
            EXPECT_EQ(log.Size(), 1u);
        }
        std::vector<uint8_t> otherVersion = *c.bytes;
        // Byte 4 is the low byte of the version, which follows the 4-byte magic. The file is
        // refused just as with a bad magic, but without any message, so the caller learns of it
        // from the null alone.
        otherVersion[4] += 1;
        {
            LogCapture log;
            EXPECT_FALSE(ReadAs(c.kind, otherVersion));
            EXPECT_EQ(log.Size(), 0u);
        }
    }
}

TEST_F(GIDataReadersTest, TruncatedContainersFailWithCorruptDataExceptWhereTheFormatAcceptsThem)
{
    const GIBakeResult& room = SampleRoom();
    struct Case
    {
        Kind kind;
        const std::vector<uint8_t>* bytes;
        size_t headerSize;
        int blocks;
        const char* corrupt;  // null: the kind has no such message
    };
    const Case cases[] = {
        {Kind::iws, &room.iws, 16, 4, "ReadInputWorkspace failed : corrupt data"},
        {Kind::rsc, &room.rsc, 48, 3, "ReadRadSystemCore failed : corrupt data"},
        {Kind::rpc, &room.probeSets[0].rpc, 128, 5, "ReadRadProbeSetCore failed : corrupt data"},
        {Kind::caw, &room.caw, 16, 2, nullptr},
    };
    for (const Case& c : cases)
    {
        const ContainerLayout layout = LayoutOf(*c.bytes, c.headerSize, c.blocks);
        for (size_t cut : CutsOf(layout))
        {
            // A cut at or past the size would leave the file whole, or ask Cut for more bytes than
            // there are.
            if (cut >= c.bytes->size())
                continue;
            SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " cut at " + std::to_string(cut));
            // Stays false for iws and rpc: their masks have every bit set, so each block is wanted
            // and no shortened file may pass.
            bool accepted = false;
            // The head of the skipped block must still arrive whole, because its length says how
            // far to seek. With that head at 1000, a cut at 1007 is refused and one at 1008 is
            // accepted.
            if (c.kind == Kind::rsc)
            {
                // The third block is skipped by a seek: a cut inside its data
                // is never read.
                accepted = cut >= layout.blockStarts[2] + 8;
            }
            else if (c.kind == Kind::caw)
            {
                // Cut inside the header: the short header read leaves the
                // position where it was, so the block fields are read from
                // the header's bytes; whatever comes of that, nothing may
                // be read past the end.
                if (cut > 8 && cut < layout.headerEnd)
                {
                    // The result is dropped on purpose, since either answer is allowed here; the
                    // call itself is the test.
                    ReadAs(c.kind, Cut(*c.bytes, cut));
                    continue;
                }
                // Accepted unless a block's length arrived whole and its data
                // did not (that length cannot be there).
                accepted = cut >= 8;
                for (size_t i = 0; i < layout.blockStarts.size(); ++i)
                {
                    // With a head at 24 and data from 32 to 132, cuts from 32 to 131 are refused.
                    // A cut at 30 leaves the length incomplete and is accepted, and so is one at
                    // 132, where the next block is simply absent.
                    if (cut >= layout.blockStarts[i] + 8 && cut < layout.dataEnds[i])
                        accepted = false;
                }
            }
            LogCapture log;
            EXPECT_EQ(ReadAs(c.kind, Cut(*c.bytes, cut)), accepted);
            // The corrupt data message needs a whole magic and version, 8 bytes; a shorter file
            // fails without it. For caw, which has no such message, the check below compares 0
            // with 0 and the acceptance check does the work.
            const bool corruptExpected = c.corrupt != nullptr && !accepted && cut >= 8;
            EXPECT_EQ(c.corrupt != nullptr ? log.Count(c.corrupt) : 0, corruptExpected ? 1 : 0);
        }
    }
}

TEST_F(GIDataReadersTest, TruncatedPlainBlocksFailSilently)
{
    const GIBakeResult& room = SampleRoom();
    struct Case
    {
        Kind kind;
        const std::vector<uint8_t>* bytes;
    };
    const Case cases[] = {{Kind::vis, &room.vis},
                          {Kind::ecm, &room.ecm},
                          {Kind::rgb, &room.rgb},
                          {Kind::pos, &room.probeSets[0].pos}};
    for (const Case& c : cases)
    {
        const size_t size = c.bytes->size();
        // The fixed cuts fall in and after the leading fields, the last two in the middle and one
        // byte short of the end. Each fixed cut has to stay below the size of every block listed,
        // or the read would be of a whole block or Cut would overrun.
        for (size_t cut : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(7), size_t(8), size_t(12), size_t(20),
                           size_t(28), size_t(36), size / 2, size - 1})
        {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " cut at " + std::to_string(cut));
            LogCapture log;
            EXPECT_FALSE(ReadAs(c.kind, Cut(*c.bytes, cut)));
            EXPECT_EQ(log.Size(), 0u);
        }
    }
}

TEST_F(GIDataReadersTest, AnInputWorkspaceCutInItsFourthBlockReleasesWhatItRead)
{
    const GIBakeResult& room = SampleRoom();
    const ContainerLayout layout = LayoutOf(room.iws, 16, 4);
    // The middle of the fourth block's data: three blocks are complete and the fourth's length is
    // known, so the reader fails while it already holds memory for the earlier ones.
    const std::vector<uint8_t> cut = Cut(room.iws, (layout.blockStarts[3] + 8 + layout.dataEnds[3]) / 2);
    // Count the kit's live blocks through its allocation hook.
    static int s_Live = 0;
    // The counter is static because a lambda that captures nothing is needed to convert to a plain
    // function pointer. Being static, it keeps its value when the test is repeated in one process,
    // hence the reset.
    s_Live = 0;
    Geo::SetAllocationHook(
        [](size_t size, size_t alignment, const char*) -> void* {
            ++s_Live;
            void* block = nullptr;
            // posix_memalign demands an alignment that is a power of two and a multiple of the
            // pointer size, so smaller requests are raised to 8. Its blocks may be given to free,
            // as the second hook does.
            return posix_memalign(&block, alignment < 8 ? 8 : alignment, size) == 0 ? block : nullptr;
        },
        [](void* block, const char*) {
            --s_Live;
            std::free(block);
        });
    {
        LogCapture log;
        EXPECT_FALSE(ReadAs(Kind::iws, cut));
        EXPECT_EQ(log.Count("ReadInputWorkspace failed : corrupt data"), 1);
    }
    // Zero means that each counted allocation was matched by a free, including the blocks read
    // before the failure. It is checked before InstallGIKitHost runs, while the counting hooks
    // still see the frees.
    EXPECT_EQ(s_Live, 0);
    InstallGIKitHost();
}

TEST_F(GIDataReadersTest, BlockLengthsThatCannotBeThereFailBeforeAnythingIsAllocated)
{
    const GIBakeResult& room = SampleRoom();
    const ContainerLayout layout = LayoutOf(room.iws, 16, 4);
    struct Case
    {
        const char* name;
        int32_t length;
    };
    // Zero is a marker, not a length to write: it stands for the block's real length plus one. The
    // second value is 15 below the largest int32_t, so adding a stream position to it in 32 bits
    // would overflow and could look small.
    const Case cases[] = {{"negative", -5}, {"past the end", 0x7FFFFFF0}, {"one byte too many", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = room.iws;
        int32_t length = c.length;
        if (length == 0)
        {
            // The fourth block is the last, so one byte more than its real length lies past the
            // end of the file. In an earlier block the extra byte would be found in the next head
            // and the length would look possible.
            std::memcpy(&length, bytes.data() + layout.blockStarts[3] + 4, 4);
            length += 1;
        }
        std::memcpy(bytes.data() + layout.blockStarts[3] + 4, &length, 4);
        LogCapture log;
        EXPECT_FALSE(ReadAs(Kind::iws, bytes));
        EXPECT_EQ(log.Count("ReadInputWorkspace failed : corrupt data"), 1);
    }
    // The texel block and the positions: counts past the bytes left.
    std::vector<uint8_t> ecm = room.ecm;
    // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits. A reader that multiplied the sides
    // that way would see no texels and accept the block, so the product has to be formed in a
    // wider type.
    const int32_t huge[2] = {0x10000, 0x10000};
    std::memcpy(ecm.data(), huge, 8);
    EXPECT_FALSE(ReadAs(Kind::ecm, ecm));
    std::vector<uint8_t> pos = room.probeSets[0].pos;
    // At 16 bytes each this asks for almost 64 GiB, so the count has to be compared with the bytes
    // left before memory is reserved for it.
    const uint32_t many = 0xFFFFFFFFu;
    std::memcpy(pos.data(), &many, 4);
    EXPECT_FALSE(ReadAs(Kind::pos, pos));
    std::vector<uint8_t> vis = room.vis;
    // Written over the first four bytes of the visibility data, which must then be refused and not
    // taken as a huge unsigned size.
    const int32_t negative = -1;
    std::memcpy(vis.data(), &negative, 4);
    EXPECT_FALSE(ReadAs(Kind::vis, vis));
}

TEST_F(GIDataReadersTest, TexelBlocksOfNoTexelsReadAsEmptySuccesses)
{
    struct Case
    {
        int32_t width;
        int32_t height;
        bool hasData;
    };
    // The pair -2 and -3 has the positive product 6, so the reader has to look at each side by
    // itself; testing the product would send it after six texels that are not there.
    const Case cases[] = {{0, 5, false}, {5, 0, false}, {-2, 3, false}, {3, -2, false}, {-2, -3, false}, {2, 2, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Geo::MemoryStream writer;
        // The block is the width, the height and then 4 bytes per texel. The empty cases write
        // nothing after the 8 bytes, so any attempt to read texels would fail.
        writer.Write(&c.width, 4, 1);
        writer.Write(&c.height, 4, 1);
        const uint32_t texels[4] = {1, 2, 3, 4};
        if (c.hasData)
            writer.Write(texels, 4, 4);
        Geo::MemoryStream reader(writer.GetData(), writer.GetLength());
        GITexelBlock* block = GITexelBlock::Create(0, 0);
        EXPECT_TRUE(block->Read(reader));
        // An empty block succeeds with null data, so code that gets a block from a successful read
        // must still check the pointer before using it.
        EXPECT_EQ(block->data != nullptr, c.hasData);
        if (c.hasData)
            EXPECT_EQ(block->data[3], 4u);
        GITexelBlock::Release(block);
    }
}

TEST_F(GIDataReadersTest, ProbePositionsOfCountZeroReadEmptyAndShortOnesFail)
{
    struct Case
    {
        uint32_t count;
        size_t positionsWritten;
        bool ok;
    };
    // The last case promises 3 * 16 = 48 bytes of positions and supplies 32, so it must fail as a
    // whole instead of returning the two that are there.
    const Case cases[] = {{0, 0, true}, {2, 2, true}, {3, 2, false}};
    for (const Case& c : cases)
    {
        Geo::MemoryStream writer;
        writer.Write(&c.count, 4, 1);
        const float position[4] = {1.0f, 2.0f, 3.0f, 0.0f};
        for (size_t i = 0; i < c.positionsWritten; ++i)
            writer.Write(position, 16, 1);
        Geo::MemoryStream reader(writer.GetData(), writer.GetLength());
        ProbeSetPositions* positions = ProbeSetPositions::Create();
        EXPECT_EQ(positions->Read(reader), c.ok) << c.count;
        if (c.ok)
        {
            EXPECT_EQ(positions->GetPositions().size(), c.count);
            // The second position shows that the stride is 16 bytes: its y lies at 4 + 16 + 4 = 24
            // in the file. A 12-byte stride would pick up another component there.
            if (c.count != 0)
                EXPECT_EQ(positions->GetPositions()[1].y, 2.0f);
        }
        ProbeSetPositions::Destroy(positions);
    }
}

// An RGBX file assembled chunk by chunk.
std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body, bool pad = true)
{
    std::vector<uint8_t> bytes(id, id + 4);
    const bool odd = (body.size() & 1) != 0 && pad;
    // The length includes the pad byte, unlike in plain IFF, where the pad is left out of it. A
    // 3-byte body is stored with length 4, and the reader can step over the chunk by the length
    // alone.
    const uint32_t length = static_cast<uint32_t>(body.size() + (odd ? 1 : 0));
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&length), reinterpret_cast<const uint8_t*>(&length) + 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    if (odd)
        bytes.push_back(0);
    return bytes;
}

// Copies each word in the host's byte order, the order the chunk lengths are written in too.
std::vector<uint8_t> Words(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes;
    for (int32_t word : words)
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&word), reinterpret_cast<const uint8_t*>(&word) + 4);
    return bytes;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

TEST_F(GIDataReadersTest, RGBXTexturesReadTheirChunksAndSkipUnknownOnes)
{
    const std::vector<uint8_t> vers = Chunk("VERS", Words({1}));
    // A width of 2, a height of 1, two further words and then 2 * 1 texels. The first of the
    // further words, 7, comes back as m_Extra[0].
    const std::vector<uint8_t> body = Chunk("BODY", Words({2, 1, 7, 9, 0x00112233, 0x00445566}));
    const std::vector<uint8_t> odd = Chunk("NOTE", {'a', 'b', 'c'});
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        bool ok;
        const char* printed;
        const char* logged;
    };
    // A file whose outer chunk is not FORM fails silently, while a FORM of another type is
    // reported. The version chunk is required, and in the last case 4 x 4 needs 16 texels where
    // the body holds one.
    const Case cases[] = {
        {"plain", Chunk("FORM", Join({{'R', 'T', 'E', 'X'}, vers, body})), true, "", nullptr},
        {"an odd unknown chunk first", Chunk("FORM", Join({{'R', 'T', 'E', 'X'}, vers, odd, body})), true,
         "Unknown block : NOTE\n", nullptr},
        {"another form type", Chunk("FORM", Join({{'R', 'T', 'E', 'Y'}, vers, body})), false, "",
         "Stream is not a GeoRGBXTexture object"},
        {"no form", Chunk("MROF", Join({{'R', 'T', 'E', 'X'}, vers, body})), false, "", nullptr},
        {"no version chunk", Chunk("FORM", Join({{'R', 'T', 'E', 'X'}, body})), false, "", nullptr},
        {"texels past the body", Chunk("FORM", Join({{'R', 'T', 'E', 'X'}, vers, Chunk("BODY", Words({4, 4, 0, 0, 1}))})),
         false, "", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Geo::MemoryStream stream(c.file.data(), c.file.size());
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        LogCapture log;
        // The note about an unknown chunk goes to standard output and not to the log, so it takes
        // a second capture. The capture is ended before the checks so that their own output is not
        // swallowed.
        testing::internal::CaptureStdout();
        const bool ok = texture->ReadFromStream(stream);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(printed, c.printed);
        if (c.logged != nullptr)
            EXPECT_EQ(log.Count(c.logged), 1);
        else
            EXPECT_EQ(log.Size(), 0u);
        if (c.ok)
        {
            EXPECT_EQ(texture->GetWidth(), 2);
            EXPECT_EQ(texture->GetHeight(), 1);
            EXPECT_EQ(texture->m_Extra[0], 7);
            EXPECT_EQ(texture->GetTexel(1, 0), 0x00445566u);
        }
        texture->Release();
    }
    // The odd chunk's length counts its pad byte.
    ASSERT_EQ(odd.size(), 12u);
    uint32_t length = 0;
    std::memcpy(&length, odd.data() + 4, 4);
    EXPECT_EQ(length, 4u);
}

TEST_F(GIDataReadersTest, TheFileReadersReadTheBakedFilesAndNameTheOnesTheyCannot)
{
    const std::string folder = WriteSampleRoom("GI");
    const GIBakeResult& room = SampleRoom();
    // The system's files share this hash and differ by kind; the probe set's two files are stored
    // under the probe set's own hash.
    const Hash128& system = room.radiositySystemHash;
    Enlighten::InputWorkspace* workspace = nullptr;
    Enlighten::VisibilityData* visibility = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* albedo = nullptr;
    Enlighten::RadSystemCore* core = nullptr;
    Geo::GeoRGBXTexture* texture = nullptr;
    GITexelBlock* block = nullptr;
    Enlighten::RadProbeSetCore* probeCore = nullptr;
    ProbeSetPositions* positions = nullptr;
    {
        LogCapture log;
        // Solver type -1 gives the suffix "neo", so this opens the "iws.neo" file; kinds such as
        // vis take no suffix.
        EXPECT_TRUE(ReadGIInputWorkspaceFile(&workspace, folder, system, -1, false));
        EXPECT_TRUE(ReadGIVisibilityFile(&visibility, folder, system, -1, false));
        EXPECT_TRUE(ReadGIClusterAlbedoFile(&albedo, folder, system, -1, false));
        EXPECT_TRUE(ReadGIRadSystemCoreFile(&core, folder, system, -1, false));
        EXPECT_TRUE(ReadGIRGBXTextureFile(&texture, folder, system, -1, false));
        EXPECT_TRUE(ReadGITexelBlockFile(&block, folder, system, -1, false));
        EXPECT_TRUE(ReadGIRadProbeSetCoreFile(&probeCore, folder, room.probeSets[0].hash, -1, false));
        EXPECT_TRUE(ReadGIProbePositionsFile(&positions, folder, room.probeSets[0].hash, -1, false));
        EXPECT_EQ(log.Size(), 0u);
    }
    // Asserted because the texture's release further down is a member call and needs an object.
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 40);
    ASSERT_NE(block, nullptr);
    // The texel map of the albedo render, twice the output a side.
    EXPECT_EQ(block->width, 80);
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(positions->GetPositions().size(), 5u);
    Enlighten::ReleaseInputWorkspace(workspace);
    Enlighten::ReleaseVisibilityData(visibility);
    Enlighten::ReleaseClusterAlbedoWorkspaceMaterialData(albedo);
    Enlighten::ReleaseRadSystemCore(core);
    texture->Release();
    GITexelBlock::Release(block);
    Enlighten::ReleaseRadProbeSetCore(probeCore);
    ProbeSetPositions::Destroy(positions);

    // Another solver's suffix is another file: missing.
    const std::string sseName = BuildGIDataFileName(system, "rsc.sse");
    {
        LogCapture log;
        // The variable still holds the address of the core released above. The null check that
        // follows thus proves that a failed open overwrites it, which keeps a caller from using or
        // releasing a stale pointer.
        EXPECT_FALSE(ReadGIRadSystemCoreFile(&core, folder, system, 1, false));
        EXPECT_EQ(core, nullptr);
        EXPECT_EQ(log.Count("Failed opening GI file: '" + sseName + "'."), 1);
    }
    // A damaged file: the reader's message and the file's name.
    WriteGIFile(folder, system, "rsc", GITest::AsText(Cut(room.rsc, 60)));
    {
        LogCapture log;
        // The cut at 60 lies 4 bytes into the first block's head, as the header ends at 8 + 48 =
        // 56. The length is missing, so the kit reports corrupt data, and then the file layer adds
        // its warning with the name, which is why the warning is the last entry.
        EXPECT_FALSE(ReadGIRadSystemCoreFile(&core, folder, system, -1, false));
        EXPECT_EQ(log.Count("ReadRadSystemCore failed : corrupt data"), 1);
        EXPECT_EQ(log.Count("Failed reading from: '" + BuildGIDataFileName(system, "rsc.neo") + "'."), 1);
        EXPECT_EQ(log.Types().back(), LogType_Warning);
    }
    // Quiet: no messages of the file layer, and still false.
    {
        LogCapture log;
        // This call meets the damaged file and the next one the missing file, so both failures of
        // the file layer are covered. Only this one reaches the kit's reader, hence a single
        // corrupt data line.
        EXPECT_FALSE(ReadGIRadSystemCoreFile(&core, folder, system, -1, true));
        EXPECT_FALSE(ReadGIRadSystemCoreFile(&core, folder, system, 1, true));
        EXPECT_EQ(log.Count("Failed opening"), 0);
        EXPECT_EQ(log.Count("Failed reading"), 0);
        EXPECT_EQ(log.Count("corrupt data"), 1);  // the kit's own line
    }
}
}  // namespace
