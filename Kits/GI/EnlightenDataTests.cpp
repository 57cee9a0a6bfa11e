/*
 * Checks stream reading and the data containers without any files: it runs on memory streams and
 * on a stub stream whose reads dry up after a set number of bytes. The container tests build an
 * object, write it, free it and read it back, so block lengths, empty blocks and solver types are
 * all compared after a full trip.
 */
#include "Kits/GI/EnlightenData.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/GI/EnlightenBlocks.h"

namespace
{
using namespace Enlighten;

// A stream that never reports its end and hands out a fixed number of bytes.
class EndlessStream : public Geo::IGeoStream
{
public:
    explicit EndlessStream(size_t bytes)
        : m_Left(bytes)
    {
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    // Hands out whole elements as fread does: with 5 bytes left and an element size of 2 it
    // returns 2 and keeps 1 byte. That short count is the sign of the end that ReadToEnd gets
    // here.
    size_t Read(void* destination, size_t elementSize, size_t count) override
    {
        const size_t whole = std::min(count, m_Left / elementSize);
        std::memset(destination, 0x5A, whole * elementSize);
        m_Left -= whole * elementSize;
        m_Position += whole * elementSize;
        return whole;
    }
    Geo::u64 Tell() override { return m_Position; }
    bool Seek(Geo::u64 position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() override { return false; }
    bool IsOk() override { return true; }

private:
    size_t m_Left;
    Geo::u64 m_Position = 0;
};

TEST(GIKitStreamTest, ReadToEndStopsAtAShortPieceEvenWithoutAnEnd)
{
    EndlessStream stream(2500);
    size_t length = 0;
    void* data = stream.ReadToEnd(&length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, 2500u);
    EXPECT_EQ(static_cast<unsigned char*>(data)[2499], 0x5A);
    // The block from ReadToEnd belongs to the caller and goes back through AlignedFree.
    Geo::AlignedFree(data, "IGeoStream::ReadToEnd");
}

TEST(GIKitStreamTest, MemoryStreamsReadWholeElementsAndKeepThePositionOnAShortRead)
{
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    Geo::MemoryStream stream(bytes, sizeof(bytes));
    uint16_t values[4] = {};
    EXPECT_EQ(stream.Read(values, 2, 2), 2u);
    // Four elements are asked for but 2 bytes remain, so one value arrives. It overwrites
    // values[0] with bytes 5 and 6, while the position stays at 4.
    EXPECT_EQ(stream.Read(values, 2, 4), 1u);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.Tell(), 4u);
    EXPECT_EQ(values[0], 0x0605);
    EXPECT_EQ(stream.Write(bytes, 1, 1), 0u);  // a block given to read is not written
}

TEST(GIKitContainerTest, ObjectsRoundTripWithTheirBlocksAndSolverTypes)
{
    RadSystemCore* core = CreateRadSystemCore();
    ASSERT_NE(core, nullptr);
    uint8_t ones[16];
    std::memset(ones, 0xFF, 16);
    EXPECT_EQ(std::memcmp(&core->m_Header.m_SystemId, ones, 16), 0);
    core->m_Header.m_OutputWidth = 7;
    core->m_Header.m_OutputHeight = 3;
    const uint32_t data[3] = {10, 20, 30};
    ASSERT_TRUE(SetBlockData(core->m_FormFactors, kBlockFormFactors, kSolverNeo, data, sizeof(data)));
    ASSERT_TRUE(SetBlockData(core->m_BakeStatistics, kBlockBakeStatistics, kSolverNeo, data, 4));
    Geo::MemoryStream written;
    // The length comes to 96 bytes: the unset texel weights still cost their 8-byte head.
    ASSERT_TRUE(WriteRadSystemCore(written, *core));
    // magic, version, 48-byte header, three blocks of 8-byte heads.
    EXPECT_EQ(written.GetLength(), 8u + 48u + (8u + 12u) + 8u + (8u + 4u));
    uint32_t magic = 0;
    std::memcpy(&magic, written.GetData(), 4);
    EXPECT_EQ(magic, 0xAD105174u);
    // The original is freed before the read, so the values checked below can come from the stream
    // only.
    ReleaseRadSystemCore(core);

    Geo::MemoryStream reader(written.GetData(), written.GetLength());
    RadSystemCore* read = ReadRadSystemCore(reader, kAllBlocks);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_Header.m_OutputWidth, 7);
    EXPECT_EQ(read->m_FormFactors.m_Length, 12);
    EXPECT_EQ(static_cast<uint32_t*>(read->m_FormFactors.m_DataStart)[2], 30u);
    EXPECT_EQ(read->m_TexelWeights.m_DataStart, nullptr);  // empty block
    EXPECT_EQ(read->m_BakeStatistics.m_Length, 4);
    EXPECT_EQ(GetSolverType(read), kSolverNeo);
    EXPECT_EQ(GetSolverType(static_cast<const RadSystemCore*>(nullptr)), kSolverReference);
    ReleaseRadSystemCore(read);
}

TEST(GIKitContainerTest, ProbeSetCoresAreSixteenByteAligned)
{
    RadProbeSetCore* core = CreateRadProbeSetCore();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(core) % 16, 0u);
    ReleaseRadProbeSetCore(core);
    // Releasing null must do nothing.
    ReleaseRadProbeSetCore(nullptr);
}
}  // namespace
