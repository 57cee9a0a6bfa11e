// PNG encoding: the colour type follows the image's alpha, rows go out last
// first, other layouts are converted, and images without data fail. Each
// result is decoded again with libpng's own reader.
#include "Runtime/Textures/ImagePNGEncoding.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <vector>

#include "Runtime/Textures/Image.h"

namespace
{
struct DecodedPNG
{
    bool ok = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    png_uint_32 format = 0;
    std::vector<uint8_t> pixels;  // top row first, as the file stores them
};

// Decodes with libpng's simplified reader, keeping the file's own layout.
DecodedPNG DecodePNGForTest(const dynamic_array<uint8_t>& bytes)
{
    DecodedPNG decoded;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return decoded;
    decoded.width = image.width;
    decoded.height = image.height;
    decoded.format = image.format;
    decoded.pixels.resize(PNG_IMAGE_SIZE(image));
    decoded.ok = png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return decoded;
}
}  // namespace

TEST(Textures_ImagePNGEncoding, ImageWithAlphaGivesAnRGBAFileWithItsLastRowFirst)
{
    ImageBuffer image(2, 2, kTexFormatARGB32);
    // A, R, G, B per pixel; row 0 is the bottom of the picture.
    const uint8_t rows[2][8] = {{255, 10, 20, 30, 128, 40, 50, 60}, {0, 70, 80, 90, 255, 100, 110, 120}};
    std::memcpy(image.GetRowPtr(0), rows[0], 8);
    std::memcpy(image.GetRowPtr(1), rows[1], 8);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(image, bytes));
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(png_sig_cmp(bytes.data(), 0, 8), 0);
    const DecodedPNG decoded = DecodePNGForTest(bytes);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, 2u);
    EXPECT_EQ(decoded.height, 2u);
    EXPECT_EQ(decoded.format, static_cast<png_uint_32>(PNG_FORMAT_RGBA));
    const std::vector<uint8_t> expected = {70, 80, 90, 0, 100, 110, 120, 255, 10, 20, 30, 255, 40, 50, 60, 128};
    EXPECT_EQ(decoded.pixels, expected);
}

TEST(Textures_ImagePNGEncoding, ImageWithoutAlphaGivesAnRGBFileAfterConversion)
{
    ImageBuffer image(3, 1, kTexFormatRGB565);
    const uint16_t pixels[3] = {0xF800, 0x07E0, 0x001F};  // red, green, blue
    std::memcpy(image.GetRowPtr(0), pixels, sizeof(pixels));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(image, bytes));
    const DecodedPNG decoded = DecodePNGForTest(bytes);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));
    ASSERT_EQ(decoded.pixels.size(), 9u);
    EXPECT_EQ(decoded.pixels[0], 255);
    EXPECT_EQ(decoded.pixels[1], 0);
    EXPECT_EQ(decoded.pixels[4], 255);
    EXPECT_EQ(decoded.pixels[8], 255);
    EXPECT_EQ(decoded.pixels[6], 0);

    // An RGB24 image is written as it is.
    ImageBuffer rgb(1, 2, kTexFormatRGB24);
    const uint8_t bottom[3] = {1, 2, 3};
    const uint8_t top[3] = {4, 5, 6};
    std::memcpy(rgb.GetRowPtr(0), bottom, 3);
    std::memcpy(rgb.GetRowPtr(1), top, 3);
    dynamic_array<uint8_t> rgbBytes(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(rgb, rgbBytes));
    EXPECT_EQ(DecodePNGForTest(rgbBytes).pixels, (std::vector<uint8_t>{4, 5, 6, 1, 2, 3}));
}

TEST(Textures_ImagePNGEncoding, ImagesWithoutDataFail)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_FALSE(EncodeImageToPNG(ImageRef(), bytes));
    ImageBuffer empty(0, 4, kTexFormatRGBA32);
    EXPECT_FALSE(EncodeImageToPNG(empty, bytes));
    EXPECT_TRUE(bytes.empty());
}
