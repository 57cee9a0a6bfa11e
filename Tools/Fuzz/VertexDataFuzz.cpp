// libFuzzer target for the vertex block reader: the input is a stored vertex
// block followed by one more field (after one option byte that picks the
// reader: plain, byte-swapped, or tree-guided in either byte order). What
// was read must describe a layout its block holds; the target then swaps
// its bytes, resizes it to another layout (converting), copies a part of it,
// sets default values, and checks that writing and reading it again gives
// the same store.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes valid blocks of 0, 6, 7 and 8 channel entries in both byte orders
// there, then runs as usual.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
struct FuzzVertexBlock
{
    static const char* GetTypeString() { return "FuzzVertexBlock"; }
    VertexData vertices;
    int32_t trailer = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "m_VertexData");
        transfer.Transfer(trailer, "m_Trailer");
    }
};

const TypeTree& StoredTree()
{
    static TypeTree* tree = NewStructTypeTree<FuzzVertexBlock>();
    return *tree;
}

void Read(const uint8_t* data, size_t size, Reader reader, FuzzVertexBlock& block)
{
    ReadStruct(block, StoredTree(), data, size, reader);
}

// A store that has a block must hold its whole layout in it.
void CheckLayoutFitsBlock(const VertexData& data)
{
    if (data.GetDataPtr() == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = data.GetStream(s);
        const uint64_t end = uint64_t(stream.offset) + uint64_t(data.GetVertexCount()) * stream.stride;
        if (stream.stride != 0 && end > data.GetDataSize())
        {
            std::fprintf(stderr, "stream %d ends at %llu past the block of %u bytes\n", s,
                         static_cast<unsigned long long>(end), data.GetDataSize());
            std::abort();
        }
    }
}

bool SameStore(const VertexData& a, const VertexData& b)
{
    if (std::memcmp(a.GetChannels(), b.GetChannels(), sizeof(ChannelInfo) * kShaderChannelCount) != 0 || a.GetChannelMask() != b.GetChannelMask() ||
        a.GetVertexCount() != b.GetVertexCount() || a.GetDataSize() != b.GetDataSize())
        return false;
    if ((a.GetDataPtr() == nullptr) != (b.GetDataPtr() == nullptr))
        return false;
    return a.GetDataPtr() == nullptr || std::memcmp(a.GetDataPtr(), b.GetDataPtr(), a.GetDataSize()) == 0;
}

void AppendWord(std::vector<uint8_t>& out, uint32_t value, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (bigEndian ? (3 - i) * 8 : i * 8)));
}

struct Seed
{
    const char* name;
    uint32_t mask;
    std::vector<ChannelInfo> entries;
    uint32_t stride;
};

// A stored block of three vertices with the seed's channel entries, then the
// trailing field, in either byte order.
std::vector<uint8_t> SeedBlock(const Seed& seed, bool bigEndian)
{
    const uint32_t vertexCount = 3;
    std::vector<uint8_t> bytes;
    AppendWord(bytes, seed.mask, bigEndian);
    AppendWord(bytes, vertexCount, bigEndian);
    AppendWord(bytes, static_cast<uint32_t>(seed.entries.size()), bigEndian);
    for (const ChannelInfo& entry : seed.entries)
    {
        const uint8_t raw[] = {entry.stream, entry.offset, entry.format, entry.dimension};
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    // Eight-entry seeds: 2 streams of 16 and 4 bytes, then a third of 4.
    const uint32_t dataSize = seed.stride != 0 ? seed.stride * vertexCount : (seed.entries.size() == 8 ? 96 : 8);
    AppendWord(bytes, dataSize, bigEndian);
    for (uint32_t i = 0; i < dataSize; ++i)
        bytes.push_back(static_cast<uint8_t>(i * 37 + 11));
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    AppendWord(bytes, 0x12345678, bigEndian);
    return bytes;
}

int WriteSeeds(const char* folder)
{
    const Seed seeds[] = {
        {"entries0", 0x3D, {}, 48},
        {"entries6", 0x2F, {{0, 0, 0, 3}, {0, 12, 0, 3}, {0, 24, 2, 1}, {0, 28, 0, 2}, {}, {0, 36, 0, 4}}, 52},
        {"entries7", 0x1, {{0, 0, 0, 3}, {}, {}, {}, {}, {}, {}}, 0},
        {"entries8", 0x1F, {{0, 0, 0, 3}, {0, 0, 1, 4}, {1, 0, 2, 4}, {0, 8, 3, 4}, {2, 0, 4, 1}, {}, {}, {}}, 0},
    };
    int written = 0;
    for (const Seed& seed : seeds)
    {
        const std::vector<uint8_t> big = SeedBlock(seed, true);
        written += WriteReaderSeeds(folder, seed.name, SeedBlock(seed, false), &big);
    }
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget([] { (void)StoredTree(); }, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    const Reader reader = ReaderFromBits(control);

    FuzzVertexBlock block;
    Read(data + 1, size - 1, reader, block);
    VertexData& vertices = block.vertices;
    CheckLayoutFitsBlock(vertices);

    // A written store reads back as itself.
    {
        const std::vector<uint8_t> written = WriteStruct(block);
        FuzzVertexBlock again;
        Read(written.data(), written.size(), kReaderBinary, again);
        if (!SameStore(vertices, again.vertices) || again.trailer != block.trailer)
            Fail("a written vertex block did not read back as itself");
    }

    vertices.SwapEndianness();
    vertices.SetDefaultChannelValues(control >> 4, 3, 0xA5);

    // Another layout: the channels of the second half of the option byte's
    // pattern set in every format, spread over the streams.
    ChannelFormat formats[kShaderChannelCount];
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        formats[c].format = static_cast<uint8_t>((control + c) % kVertexChannelFormatCount);
        formats[c].dimension = static_cast<uint8_t>(1 + (control + 3 * c) % 4);
    }
    const uint32_t streams[kMaxVertexStreams] = {0x0F, 0x30, 0x40, 0x80};
    const uint32_t set = static_cast<uint32_t>(control) * 0x9Du & kShaderChannelsAll;
    const uint32_t vertexCount = vertices.GetVertexCount() % 4096 + (control & 8 ? 1 : 0);
    if (vertices.Resize(vertexCount, set, ~set & 0x55u, streams, formats))
        CheckLayoutFitsBlock(vertices);

    VertexData part;
    if (part.CopyWithChannels(vertices, 0x0Fu ^ set))
        CheckLayoutFitsBlock(part);
    VertexData::CopyChannels(vertexCount, kShaderChannelsAll, vertices, part);
    part.SwapEndianness();
    return 0;
}
