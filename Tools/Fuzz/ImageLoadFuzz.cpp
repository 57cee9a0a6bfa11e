// libFuzzer target for images loaded into textures on the null device: the
// first input byte picks what the rest is put behind (bit 0-1: a PNG
// signature, a JPEG start-of-image marker, or nothing), the second whether
// the load asks to make the texture non-readable. Every load must answer
// true and leave either a decoded image (ARGB32 or RGB24, within the size
// budget) or the 8 x 8 placeholder, with a store that holds level 0.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes small PNG files (RGB, palette with transparency, interlaced 16-bit
// grey with alpha) and JPEG files (RGB, grey) there, each behind the two
// option bytes, with the signature left to the option where it can be.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageDecoder.h"
#include "Runtime/Textures/ImageLoading.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Testing/EncodedImageTestSupport.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
// One seed: the option bytes, then the file with `dropped` leading bytes
// removed (the signature the first option byte puts back).
int WriteImageSeed(const char* folder, const char* name, uint8_t option, uint8_t flags,
                   const std::vector<uint8_t>& file, size_t dropped)
{
    std::vector<uint8_t> seed = {option, flags};
    seed.insert(seed.end(), file.begin() + static_cast<std::ptrdiff_t>(dropped), file.end());
    return WriteSeedFile(std::string(folder) + "/" + name, seed) ? 1 : 0;
}

int WriteSeeds(const char* folder)
{
    using namespace encodedimagetest;
    int written = 0;

    PngFixture rgb;
    rgb.width = 8;
    rgb.height = 6;
    rgb.rows = GradientRGB(rgb.width, rgb.height);
    const std::vector<uint8_t> rgbPng = WritePng(rgb);
    written += WriteImageSeed(folder, "png-rgb", 0, 0, rgbPng, 8);
    // The whole file behind no prefix, loaded non-readable.
    written += WriteImageSeed(folder, "png-rgb-whole", 2, 1, rgbPng, 0);

    PngFixture palette;
    palette.width = 5;
    palette.height = 3;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 4;
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    palette.paletteAlpha = {255, 128, 0};
    palette.rows = NoiseBytes(palette.RowBytes() * palette.height, 7);
    for (uint8_t& packed : palette.rows)
        packed &= 0x11;  // indices 0 and 1 only
    written += WriteImageSeed(folder, "png-palette", 0, 0, WritePng(palette), 8);

    PngFixture grey;
    grey.width = 9;
    grey.height = 7;
    grey.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    grey.bitDepth = 16;
    grey.interlaced = true;
    grey.gamma = 0.45455;
    grey.rows = NoiseBytes(grey.RowBytes() * grey.height, 11);
    written += WriteImageSeed(folder, "png-grey-alpha-16", 0, 1, WritePng(grey), 8);

    const std::vector<uint8_t> jpegRgb = WriteJpeg(16, 8, 3, GradientRGB(16, 8), 75);
    written += WriteImageSeed(folder, "jpeg-rgb", 1, 0, jpegRgb, 2);
    written += WriteImageSeed(folder, "jpeg-grey", 1, 1, WriteJpeg(8, 8, 1, NoiseBytes(64, 3), 50), 2);

    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Undecodable images log a warning each: the console stays quiet.
    StartTarget([] {
        static NullGfxDevice* device = new NullGfxDevice();
        SetGfxDevice(device);
        CreateTextureIdMap();
    }, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static const uint8_t kJpegStart[] = {0xFF, 0xD8};
    std::vector<uint8_t> bytes;
    switch (data[0] & 3)
    {
        case 0: bytes.assign(kPngSignature, kPngSignature + sizeof(kPngSignature)); break;
        case 1: bytes.assign(kJpegStart, kJpegStart + sizeof(kJpegStart)); break;
        default: break;
    }
    const bool makeNonReadable = (data[1] & 1) != 0;
    bytes.insert(bytes.end(), data + 2, data + size);

    Texture2D* texture = QUARN_NEW(Texture2D, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
    texture->Reset();
    if (!LoadImageIntoTexture(*texture, bytes.data(), bytes.size(), false, makeNonReadable))
        Fail("a load answered false");
    const TextureFormat format = texture->GetTextureFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatRGB24)
        Fail("a load left another format");
    if (texture->GetWidth() < 1 || texture->GetHeight() < 1 || texture->GetWidth() > ImageDecoder::kMaxDecodedImageSide ||
        texture->GetHeight() > ImageDecoder::kMaxDecodedImageSide)
        Fail("a load left a size out of range");
    ImageRef level0;
    if (!texture->GetWritableImageRef(0, 0, level0) || level0.GetWidth() != texture->GetWidth() ||
        level0.GetHeight() != texture->GetHeight())
        Fail("the store does not hold level 0");
    if (texture->IsReadable() == makeNonReadable)
        Fail("the readable flag does not follow the request");
    DestroyUnregisteredObject(texture);
    return 0;
}
