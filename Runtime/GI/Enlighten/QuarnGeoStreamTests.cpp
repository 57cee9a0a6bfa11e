/*
 * Checks the stream's paging, failure state and write buffering against real files, and the
 * ownership and stored values of the texture handle. The stream tests write a file of known bytes
 * or an empty one, run a stream over the fixture's accessor, and compare returned counts, position
 * and file read count. The read count is what tells a window hit from a refill or a direct read,
 * since the data looks the same either way.
 */
#include "Runtime/GI/Enlighten/QuarnGeoStream.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/GI/Enlighten/QuarnGPUTexture.h"
#include "Runtime/GI/Enlighten/QuarnGPUTextureUpdater.h"
#include "Runtime/GI/Enlighten/Testing/GITestSupport.h"

namespace
{
// A file of `size` bytes whose byte i is i mod 251.
std::string PatternBytes(size_t size)
{
    std::string bytes(size, '\0');
    // 4,096 mod 251 is 80, so bytes one page apart differ and data taken from the wrong page shows
    // up.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// Owns the accessor that the streams borrow; each stream is a local of its test and so is gone
// before TearDown closes the file.
class QuarnGeoStreamTest : public GITest::GIFixture
{
protected:
    // The file closes while its file system is still there.
    void TearDown() override
    {
        m_Accessor.reset();
        GITest::GIFixture::TearDown();
    }

    void OpenPattern(size_t size)
    {
        m_Size = size;
        FilesTest::WriteText(Path("pattern.bin"), PatternBytes(size));
        m_Accessor = std::make_unique<FileAccessor>();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(m_Accessor->Open(Path("pattern.bin").c_str(), kReadPermission, 3));
    }

    // True when bytes equals the file's contents starting at offset from; offset 4,098, for
    // example, must hold 82. An empty vector passes.
    bool HoldsPattern(const std::vector<uint8_t>& bytes, size_t from) const
    {
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            if (bytes[i] != static_cast<uint8_t>((from + i) % 251))
                return false;
        }
        return true;
    }

    std::unique_ptr<FileAccessor> m_Accessor;
    size_t m_Size = 0;
};

// One read made while the window holds the first page, bytes 0 to 4,095, with the results it
// should give.
struct WindowCase
{
    const char* name;
    uint64_t seekTo;
    size_t elementSize;
    size_t count;
    size_t expectedElements;
    uint64_t expectedReads;  // file reads this read makes after a read at 0
    bool expectedOk;
};

TEST_F(QuarnGeoStreamTest, ReadsServeFromTheAlignedWindowOrGoStraightToTheFile)
{
    // The page end at 4,096 decides: 4 bytes at 4,092 end exactly on it and come from the window,
    // while 4 bytes at 4,094 end at 4,098 and need a direct read.
    const WindowCase cases[] = {
        {"inside the first page", 100, 4, 1, 1, 0, true},
        {"crossing into the next page: direct", 4094, 4, 1, 1, 1, true},
        {"inside the second page: refill", 4098, 4, 1, 1, 1, true},
        {"larger than a page: direct", 0, 1, 5000, 5000, 1, true},
        {"ending exactly at the page end", 4092, 4, 1, 1, 0, true},
        {"two elements of 2,048 fill one page", 4096, 2048, 2, 2, 1, true},
    };
    OpenPattern(3 * 4096);
    for (const WindowCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new stream for each case starts with an empty window and a read count of zero.
        QuarnGeoStream stream(*m_Accessor);
        uint8_t first = 0;
        ASSERT_EQ(stream.Read(&first, 1, 1), 1u);
        // Even a one-byte read loads the whole page, which gives the baseline of one file read.
        ASSERT_EQ(stream.GetFileReadCount(), 1u);
        stream.Seek(c.seekTo);
        std::vector<uint8_t> bytes(c.elementSize * c.count);
        EXPECT_EQ(stream.Read(bytes.data(), c.elementSize, c.count), c.expectedElements);
        EXPECT_EQ(stream.GetFileReadCount(), 1u + c.expectedReads);
        EXPECT_EQ(stream.IsOk(), c.expectedOk);
        // A full read advances the position by its byte count, whichever path served it.
        EXPECT_EQ(stream.Tell(), c.seekTo + c.elementSize * c.expectedElements);
        EXPECT_TRUE(HoldsPattern(bytes, c.seekTo));
    }
}

// A direct read leaves the window as it was, here still empty, so the next small read has to load
// its page.
TEST_F(QuarnGeoStreamTest, AReadAfterTheDirectOneAt4094RefillsThePageAt4096)
{
    OpenPattern(3 * 4096);
    QuarnGeoStream stream(*m_Accessor);
    stream.Seek(4094);
    uint32_t value = 0;
    ASSERT_EQ(stream.Read(&value, 4, 1), 1u);
    EXPECT_EQ(stream.GetFileReadCount(), 1u);  // direct: the bytes cross pages
    ASSERT_EQ(stream.Read(&value, 4, 1), 1u);  // at 4,098
    EXPECT_EQ(stream.GetFileReadCount(), 2u);  // the page at 4,096
    ASSERT_EQ(stream.Read(&value, 4, 1), 1u);  // at 4,102, same page
    EXPECT_EQ(stream.GetFileReadCount(), 2u);
    std::vector<uint8_t> expected(4);
    // Copied as raw bytes, so the comparison does not depend on the machine's byte order.
    std::memcpy(expected.data(), &value, 4);
    EXPECT_TRUE(HoldsPattern(expected, 4102));
}

TEST_F(QuarnGeoStreamTest, AShortReadReturnsWholeElementsClearsOkAndKeepsThePosition)
{
    OpenPattern(1000);
    QuarnGeoStream stream(*m_Accessor);
    // 990 + 16 stays inside page 0, so the stream first loads the page, finds only 1,000 bytes,
    // and then reads directly to learn how many remain.
    stream.Seek(990);
    uint32_t values[4] = {};
    // 10 bytes are left: two whole 4-byte elements.
    EXPECT_EQ(stream.Read(values, 4, 4), 2u);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.Tell(), 990u);
    EXPECT_TRUE(stream.IsEof());
    // Cleared for good: a later good read does not set it again.
    stream.Seek(0);
    // The short read left page 0 in the window, which serves this one.
    EXPECT_EQ(stream.Read(values, 4, 1), 1u);
    EXPECT_FALSE(stream.IsOk());
}

TEST_F(QuarnGeoStreamTest, ZeroElementsAndSeeksPastTheEndChangeNothing)
{
    OpenPattern(100);
    QuarnGeoStream stream(*m_Accessor);
    uint8_t byte = 0;
    EXPECT_EQ(stream.Read(&byte, 4, 0), 0u);
    // A zero element size returns before the division by it that a short read makes.
    EXPECT_EQ(stream.Read(&byte, 0, 4), 0u);
    EXPECT_TRUE(stream.IsOk());
    EXPECT_EQ(stream.GetFileReadCount(), 0u);
    // Offset 1,048,576 in a file of 100 bytes: the seek itself touches no file, and only the read
    // at the end of this test fails.
    EXPECT_TRUE(stream.Seek(1u << 20));
    EXPECT_TRUE(stream.IsOk());
    EXPECT_EQ(stream.Tell(), 1u << 20);
    EXPECT_EQ(stream.GetBytesLeft(), 0u);
    EXPECT_EQ(stream.Read(&byte, 1, 1), 0u);
    EXPECT_FALSE(stream.IsOk());
}

TEST_F(QuarnGeoStreamTest, ReadToEndStopsAtTheEndOfTheFile)
{
    OpenPattern(2500);
    QuarnGeoStream stream(*m_Accessor);
    size_t length = 0;
    void* data = stream.ReadToEnd(&length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, 2500u);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
    EXPECT_TRUE(HoldsPattern(bytes, 0));
    // The caller owns the returned block and gives it back to the kit's allocator.
    Geo::AlignedFree(data, "IGeoStream::ReadToEnd");
    EXPECT_TRUE(stream.IsEof());
}

TEST_F(QuarnGeoStreamTest, WritesAreBufferedAndReadBackThroughTheSameStream)
{
    m_Accessor = std::make_unique<FileAccessor>();
    FileAccessor& writer = *m_Accessor;
    ASSERT_TRUE(writer.Open(Path("written.bin").c_str(), kReadWritePermission, 0));
    const std::string big = PatternBytes(6000);
    {
        // The scope ends the stream, and with it the last possible flush, before the file is
        // closed.
        QuarnGeoStream stream(writer);
        const uint32_t word = 0x11223344u;
        EXPECT_EQ(stream.Write(&word, 4, 1), 1u);
        // Bytes 0 to 3 hold the word and 4 to 6 the text, so the window now has 7 unwritten bytes.
        EXPECT_EQ(stream.Write("abc", 1, 3), 3u);
        // A read of what was just written sees it.
        stream.Seek(4);
        char text[3] = {};
        // Bytes 4 to 6 lie in the window, so they are copied from it without going to the file.
        EXPECT_EQ(stream.Read(text, 1, 3), 3u);
        EXPECT_EQ(std::string(text, 3), "abc");
        // More than a page goes straight to the file.
        stream.Seek(7);
        // The 7 buffered bytes are flushed first and the 6,000 follow directly, which makes the
        // 6,007 bytes checked below.
        EXPECT_EQ(stream.Write(big.data(), 1, big.size()), big.size());
        EXPECT_TRUE(stream.IsOk());
    }
    writer.Close();
    const std::string written = FilesTest::ReadText(Path("written.bin"));
    ASSERT_EQ(written.size(), 6007u);
    EXPECT_EQ(written.substr(4, 3), "abc");
    EXPECT_EQ(written.substr(7), big);
}

TEST(QuarnGPUTextureTest, HandlesKeepTheirUpdaterAndItsValues)
{
    EXPECT_EQ(QuarnGPUTexture::Create(nullptr), nullptr);
    uint8_t texels[64] = {};
    // The pointer is offset by 8 bytes to show that the updater hands back the address it was
    // given, not the start of a buffer.
    QuarnGPUTextureUpdater* updater = QuarnGPUTextureUpdater::Create(3, 16, texels + 8, 2, 3, 1, 5, 1);
    ASSERT_NE(updater, nullptr);
    EXPECT_TRUE(updater->IsFormatSupported(3));
    EXPECT_FALSE(updater->IsFormatSupported(1));
    EXPECT_FALSE(updater->IsFormatSupported(12));
    EXPECT_EQ(updater->GetTexelPointer(), texels + 8);
    EXPECT_EQ(updater->GetRowPitch(), 16);
    EXPECT_EQ(updater->GetPlatformTexture(), nullptr);
    EXPECT_TRUE(updater->IsReadyForWrite());
    EXPECT_EQ(updater->GetWidth(), 2);
    EXPECT_EQ(updater->GetHeight(), 3);
    EXPECT_EQ(updater->GetColorSpace(), 1);
    EXPECT_EQ(updater->GetKind(), 5);
    EXPECT_EQ(updater->GetOutputIndex(), 1);
    QuarnGPUTexture* texture = QuarnGPUTexture::Create(updater);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetUpdater(), updater);
    // Releasing the updater as well would free it twice.
    texture->Release();  // the updater goes with it
}
}  // namespace
