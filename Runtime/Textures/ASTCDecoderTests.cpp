/*
 * Drives the ASTC decode path through DecompressNativeTextureFormat and compares the pixels with
 * values known in advance. Most cases use constant-colour blocks from VoidExtentImage, whose
 * expected colours VoidExtentColour computes again from the block index, so those results must
 * match exactly. The gradient case instead compresses with the codec library and uses the
 * library's own decode as the reference. The threaded case releases the shared decoder contexts
 * first, then counts how many are built while eight threads decode at once.
 */
#include <gtest/gtest.h>

#include <astcenc.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/Testing/CompressedBlockTestSupport.h"
#include "Runtime/Textures/Testing/ConsoleTextCapture.h"

namespace
{
// The first six entries cover each block size once; the threaded test indexes modulo 6 and depends
// on that order.
const TextureFormat kASTCFormats[] = {
    kTexFormatASTC_RGB_4x4,   kTexFormatASTC_RGB_5x5,   kTexFormatASTC_RGB_6x6,   kTexFormatASTC_RGB_8x8,
    kTexFormatASTC_RGB_10x10, kTexFormatASTC_RGB_12x12, kTexFormatASTC_RGBA_4x4,  kTexFormatASTC_RGBA_5x5,
    kTexFormatASTC_RGBA_6x6,  kTexFormatASTC_RGBA_8x8,  kTexFormatASTC_RGBA_10x10, kTexFormatASTC_RGBA_12x12,
};

// An image of blocksX x blocksY void-extent blocks; block i has the colour
// (v, 255 - v, v / 2, 255 - v / 3) with v = (37 i + 11) mod 256, stored as
// 16-bit channels v x 257.
std::vector<uint8_t> VoidExtentImage(int blocksX, int blocksY)
{
    std::vector<uint8_t> data;
    for (int i = 0; i < blocksX * blocksY; ++i)
    {
        // Neighbouring blocks get clearly different colours: blocks 0, 1 and 5 have v = 11, 48 and
        // 196, so a misplaced block shows up.
        const int v = (37 * i + 11) % 256;
        // Multiplying by 257 repeats the byte in both halves (11 becomes 0x0B0B, 255 becomes
        // 65535), so reduction to 8 bits gives back exactly v.
        const std::vector<uint8_t> block =
            blocktest::ASTCVoidExtentBlock(static_cast<uint16_t>(v * 257), static_cast<uint16_t>((255 - v) * 257),
                                           static_cast<uint16_t>((v / 2) * 257), static_cast<uint16_t>((255 - v / 3) * 257));
        data.insert(data.end(), block.begin(), block.end());
    }
    return data;
}

// Must stay in step with the formula in VoidExtentImage. Block 0 gives (11, 244, 5, 252).
std::array<int, 4> VoidExtentColour(int blockIndex)
{
    const int v = (37 * blockIndex + 11) % 256;
    return {v, 255 - v, v / 2, 255 - v / 3};
}

// The assertion stops this helper at the first wrong pixel, but the calling test goes on.
// pitchPixels may exceed width, and pixels beyond width are not looked at here.
void ExpectVoidExtentPixels(const std::vector<uint8_t>& pixels, int pitchPixels, int width, int height, int blockSize,
                            int blocksX, const char* what)
{
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * pitchPixels + x) * 4];
            // Integer division finds the block: with blockSize 10 and blocksX 3, pixel (24, 13)
            // lies in block 1 * 3 + 2 = 5.
            ASSERT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}),
                      VoidExtentColour((y / blockSize) * blocksX + x / blockSize))
                << what << " pixel (" << x << ", " << y << ")";
        }
    }
}
}  // namespace

TEST(Textures_ASTCDecoder, VoidExtentBlocksDecodeExactlyAtEveryBlockSize)
{
    for (TextureFormat format : kASTCFormats)
    {
        const int n = GetASTCBlockSize(format);
        // Not a multiple of the block: the last column and row of blocks are partial.
        const int width = 2 * n + 3;
        // For n = 4 the image is 11 x 5 pixels, which rounds up to 3 x 2 blocks or 96 bytes. Since
        // n is at least 4, the 3 extra columns always fit in one partial block.
        const int height = n + 1;
        const std::vector<uint8_t> data = VoidExtentImage(3, 2);
        ASSERT_EQ(GetSoftwareDecodeSourceSize(format, width, height), data.size());
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
        ASSERT_TRUE(DecompressNativeTextureFormat(format, width, height, data.data(), data.size(), width, height,
                                                  pixels.data()))
            << "format " << format;
        ExpectVoidExtentPixels(pixels, width, width, height, n, 3, ("format " + std::to_string(format)).c_str());
    }
}

TEST(Textures_ASTCDecoder, TenByTenImageOf25PixelsReadsThreeBlocksASideAndWritesOnlyItsRows)
{
    // 25 pixels at 10 per block round up to 3 blocks a side; rounding down would give 2 and lose
    // the last 5 pixels.
    const std::vector<uint8_t> data = VoidExtentImage(3, 3);
    ASSERT_EQ(data.size(), 9u * 16u);
    // A larger destination: 25 rows of 100 bytes are written, nothing else.
    const int pitch = 30;
    // The 0x77 fill marks bytes that the decode must leave alone.
    std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * 28 * 4, 0x77);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatASTC_RGBA_10x10, 25, 25, data.data(), data.size(), pitch, 28,
                                              pixels.data()));
    ExpectVoidExtentPixels(pixels, pitch, 25, 25, 10, 3, "10 x 10");
    for (int y = 0; y < 28; ++y)
    {
        // Rows 0 to 24 are checked from column 25 on, rows 25 to 27 across their full width.
        for (int x = (y < 25 ? 25 : 0); x < pitch; ++x)
        {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * pitch + x) * 4];
            ASSERT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{0x77, 0x77, 0x77, 0x77}))
                << "pixel (" << x << ", " << y << ") outside the image";
        }
    }

    // One byte short of the nine blocks: refused, nothing written.
    std::vector<uint8_t> untouched(25 * 25 * 4, 0x33);
    // 143 bytes are offered where 144 are needed.
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatASTC_RGBA_10x10, 25, 25, data.data(), data.size() - 1, 25, 25,
                                               untouched.data()));
    EXPECT_EQ(untouched, std::vector<uint8_t>(untouched.size(), 0x33));
}

TEST(Textures_ASTCDecoder, LibraryCompressedGradientDecodesWithinTolerance)
{
    const int size = 32;
    // With x and y up to 31 no channel wraps: red, green and blue peak at 248, and alpha falls
    // from 255 to 131.
    std::vector<uint8_t> gradient(size * size * 4);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            uint8_t* p = &gradient[(y * size + x) * 4];
            p[0] = static_cast<uint8_t>(x * 8);
            p[1] = static_cast<uint8_t>(y * 8);
            p[2] = static_cast<uint8_t>((x + y) * 4);
            p[3] = static_cast<uint8_t>(255 - x * 4);
        }
    }
    // A block is 16 bytes at either size, so 8x8 has 2 bits per pixel against 8 for 4x4 and is
    // allowed a larger error.
    const struct
    {
        TextureFormat format;
        int tolerance;
    } cases[] = {{kTexFormatASTC_RGBA_4x4, 16}, {kTexFormatASTC_RGBA_8x8, 32}};
    for (const auto& c : cases)
    {
        const unsigned n = static_cast<unsigned>(GetASTCBlockSize(c.format));
        astcenc_config config;
        // Flags are 0 rather than decompress-only because this context also has to compress.
        ASSERT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, n, n, 1, ASTCENC_PRE_MEDIUM, 0, &config), ASTCENC_SUCCESS);
        astcenc_context* context = nullptr;
        ASSERT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
        void* slices[1] = {gradient.data()};
        astcenc_image image = {size, size, 1, ASTCENC_TYPE_U8, slices};
        const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
        // 1024 bytes for 4x4 (8 x 8 blocks) and 256 for 8x8 (4 x 4 blocks).
        std::vector<uint8_t> compressed(GetSoftwareDecodeSourceSize(c.format, size, size));
        ASSERT_EQ(astcenc_compress_image(context, &image, &identity, compressed.data(), compressed.size(), 0),
                  ASTCENC_SUCCESS);
        // The library's own decode of the same blocks.
        std::vector<uint8_t> reference(gradient.size());
        void* referenceSlices[1] = {reference.data()};
        astcenc_image referenceImage = {size, size, 1, ASTCENC_TYPE_U8, referenceSlices};
        ASSERT_EQ(astcenc_decompress_image(context, compressed.data(), compressed.size(), &referenceImage, &identity, 0),
                  ASTCENC_SUCCESS);
        astcenc_context_free(context);

        std::vector<uint8_t> decoded(gradient.size());
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, size, size, compressed.data(), compressed.size(), size, size,
                                                  decoded.data()));
        // Both sides decode the same blocks, so this comparison is exact; the tolerance below
        // covers only the loss from compression.
        EXPECT_EQ(decoded, reference) << "format " << c.format;
        int worst = 0;
        for (size_t i = 0; i < decoded.size(); ++i)
            worst = std::max(worst, std::abs(decoded[i] - gradient[i]));
        EXPECT_LE(worst, c.tolerance) << "format " << c.format;
    }
}

TEST(Textures_ASTCDecoder, FirstDecodesOnManyThreadsBuildEachContextOnce)
{
    // Contexts left by earlier decodes would hide the builds counted here. The release does not
    // reset the build count, hence the difference taken at the end.
    ReleaseAstcDecoderContexts();
    const int before = GetAstcDecoderContextBuildCount();
    const int threadCount = 8;
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
    {
        // t is copied because the loop changes it; the captured references stay valid until the
        // joins below.
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Holds every thread until all eight have started, so that the first decodes overlap.
            while (ready.load() < threadCount)
                std::this_thread::yield();
            // Each thread walks the block sizes from a different start.
            for (int k = 0; k < 6; ++k)
            {
                // Eight threads share six starting points: threads 0 and 6 both begin with 4x4, 1
                // and 7 with 5x5, which makes them compete for the same first build.
                const TextureFormat format = kASTCFormats[(t + k) % 6];
                const int n = GetASTCBlockSize(format);
                const std::vector<uint8_t> data = VoidExtentImage(2, 1);
                std::vector<uint8_t> pixels(static_cast<size_t>(2 * n) * n * 4);
                // Compares the red channel of the first row's two ends, one pixel from each block:
                // 11 on the left, 48 on the right.
                if (!DecompressNativeTextureFormat(format, 2 * n, n, data.data(), data.size(), 2 * n, n, pixels.data()) ||
                    pixels[0] != VoidExtentColour(0)[0] || pixels[(2 * n - 1) * 4] != VoidExtentColour(1)[0])
                    failures.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // One build per block size; a second build of any size would push the difference above 6.
    EXPECT_EQ(GetAstcDecoderContextBuildCount() - before, 6);
}

TEST(Textures_ASTCDecoder, InternalErrorHookPrintsFileAndLine)
{
    ConsoleTextCapture console;
    ReportAstcInternalError("astcenc_decompress.cpp", 42);
    EXPECT_EQ(console.Take(), "ASTCenc: Internal error: File=astcenc_decompress.cpp Line=42\n");
}
