// libFuzzer target for the compressed-texture decoders and the pixel
// readers over them. The input is a control header followed by the source
// bytes:
//   byte 0     format (an index into the formats below)
//   bytes 1-2  width and height, 1-64
//   byte 3     extra destination columns and rows (low and high nibble)
//   bytes 4-7  a rectangle: x and y in -2..61, width and height in -1..62
// The decoders get the source with its true size and exact-size destination
// buffers; the region decoder gets the rectangle. When the source holds the
// whole level, the single-pixel, bilinear and rectangle readers run on it as
// well (their callers guarantee a whole level).
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes one input of exactly the level's size for every format there, then
// runs as usual.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Textures/ImagePixelAccess.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
const TextureFormat kFuzzFormats[] = {
    kTexFormatETC_RGB4,       kTexFormatETC2_RGB,       kTexFormatETC2_RGBA1,    kTexFormatETC2_RGBA8,
    kTexFormatPVRTC_RGB2,     kTexFormatPVRTC_RGBA2,    kTexFormatPVRTC_RGB4,    kTexFormatPVRTC_RGBA4,
    kTexFormatASTC_RGB_4x4,   kTexFormatASTC_RGBA_5x5,  kTexFormatASTC_RGB_6x6,  kTexFormatASTC_RGBA_8x8,
    kTexFormatASTC_RGB_10x10, kTexFormatASTC_RGBA_12x12, kTexFormatDXT1,         kTexFormatDXT5,
    kTexFormatATC_RGBA8,      kTexFormatEAC_RG,         kTexFormatCompressed8Bits, kTexFormatRGBA32,
    kTexFormatRGB565,         kTexFormatRGBAHalf,       kTexFormatRGBAFloat,     kTexFormatAlpha8,
};
constexpr int kFuzzFormatCount = sizeof(kFuzzFormats) / sizeof(kFuzzFormats[0]);
constexpr size_t kHeaderBytes = 8;

// Bytes a whole level of the format holds.
size_t LevelSize(TextureFormat format, int width, int height)
{
    if (IsCompressedTextureFormat(format))
        return GetSoftwareDecodeSourceSize(format, width, height);
    return static_cast<size_t>(width) * height * GetTextureFormatBytesPerPixel(format);
}

int WriteSeeds(const char* folder)
{
    int written = 0;
    for (int f = 0; f < kFuzzFormatCount; ++f)
    {
        const int width = 13, height = 9;
        std::vector<uint8_t> input = {static_cast<uint8_t>(f), width - 1, height - 1, 0x21, 2, 3, 5, 4};
        size_t bytes = LevelSize(kFuzzFormats[f], width, height);
        if (bytes == 0)
            bytes = 256;
        for (size_t i = 0; i < bytes; ++i)
            input.push_back(static_cast<uint8_t>(i * 131 + f));
        written += WriteSeedFile(std::string(folder) + "/seed-format-" + std::to_string(kFuzzFormats[f]), input) ? 1 : 0;
    }
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget(nullptr, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeaderBytes)
        return 0;
    const TextureFormat format = kFuzzFormats[data[0] % kFuzzFormatCount];
    const int width = data[1] % 64 + 1;
    const int height = data[2] % 64 + 1;
    const int destinationWidth = width + (data[3] & 0x0F);
    const int destinationHeight = height + (data[3] >> 4);
    const int rectX = data[4] % 64 - 2;
    const int rectY = data[5] % 64 - 2;
    const int rectWidth = data[6] % 64 - 1;
    const int rectHeight = data[7] % 64 - 1;
    // The source in a block of its own size, so reads past it are caught.
    const std::vector<uint8_t> source(data + kHeaderBytes, data + size);

    std::vector<uint8_t> exact(static_cast<size_t>(width) * height * 4);
    DecompressNativeTextureFormat(format, width, height, source.data(), source.size(), width, height, exact.data());
    std::vector<uint8_t> larger(static_cast<size_t>(destinationWidth) * destinationHeight * 4);
    DecompressNativeTextureFormat(format, width, height, source.size(), source.data(), destinationWidth,
                                  destinationHeight, larger.data());

    DecompressedImageRegion region;
    if (DecompressImageRegion(source.data(), source.size(), width, height, format, rectX, rectY, rectWidth, rectHeight,
                              region))
    {
        if (region.pixels == nullptr || region.rowWidth <= 0 || region.rows <= 0 || region.originX > rectX ||
            region.originY > rectY || region.originX + region.rowWidth < rectX + rectWidth ||
            region.originY + region.rows < rectY + rectHeight)
            std::abort();
        // Every pixel of the region is readable.
        volatile uint8_t sink = region.pixels[static_cast<size_t>(region.rowWidth) * region.rows * 4 - 1];
        (void)sink;
        FreeLabeled(region.pixels, kMemTempAlloc);
    }

    const size_t level = LevelSize(format, width, height);
    if (level != 0 && source.size() >= level)
    {
        GetImagePixel(source.data(), width, height, format, (data[4] & 1) != 0, rectX, rectY);
        GetImagePixelBilinear(source.data(), width, height, format, (data[5] & 1) != 0, rectX / 7.0f, rectY / 5.0f);
        if (rectWidth > 0 && rectHeight > 0)
        {
            std::vector<ColorRGBA32> colors(static_cast<size_t>(rectWidth) * rectHeight);
            GetImagePixels32(source.data(), width, height, format, rectX, rectY, rectWidth, rectHeight, colors.data());
        }
    }
    return 0;
}
