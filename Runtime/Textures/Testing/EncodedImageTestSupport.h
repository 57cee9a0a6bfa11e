// Test support for image decoding: PNG files written with libpng's writer
// and JPEG files with libjpeg's compressor, made in the test from pixels it
// chooses, and a direct libjpeg decode to compare the engine's decoder
// with. Included by tests only.
#pragma once

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

namespace encodedimagetest
{
// A PNG to write. `rows` holds the raw rows top first in PNG's own layout
// (packed sub-byte pixels, 16-bit samples big-endian).
struct PngFixture
{
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    double gamma = 0.0;                // 0: no gAMA chunk
    std::vector<png_color> palette;    // for palette images
    std::vector<uint8_t> paletteAlpha;  // tRNS of a palette image
    bool hasTransparentColor = false;  // tRNS of a grey or RGB image
    png_color_16 transparentColor = {};
    std::vector<uint8_t> rows;

    size_t RowBytes() const
    {
        int channels = 1;
        if (colorType == PNG_COLOR_TYPE_RGB)
            channels = 3;
        else if (colorType == PNG_COLOR_TYPE_RGB_ALPHA)
            channels = 4;
        else if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            channels = 2;
        return (static_cast<size_t>(width) * channels * bitDepth + 7) / 8;
    }
};

inline void AppendToVector(png_structp png, png_bytep bytes, png_size_t count)
{
    std::vector<uint8_t>& out = *static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out.insert(out.end(), bytes, bytes + count);
}

inline void FlushNothing(png_structp)
{
}

inline std::vector<uint8_t> WritePng(const PngFixture& fixture)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &AppendToVector, &FlushNothing);
    png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bitDepth, fixture.colorType,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!fixture.palette.empty())
        png_set_PLTE(png, info, fixture.palette.data(), static_cast<int>(fixture.palette.size()));
    if (!fixture.paletteAlpha.empty())
        png_set_tRNS(png, info, fixture.paletteAlpha.data(), static_cast<int>(fixture.paletteAlpha.size()), nullptr);
    if (fixture.hasTransparentColor)
        png_set_tRNS(png, info, nullptr, 0, &fixture.transparentColor);
    if (fixture.gamma > 0.0)
        png_set_gAMA(png, info, fixture.gamma);
    png_write_info(png, info);
    const size_t rowBytes = fixture.RowBytes();
    std::vector<png_bytep> rows(fixture.height);
    for (int y = 0; y < fixture.height; ++y)
        rows[y] = const_cast<png_bytep>(fixture.rows.data() + y * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The offset of the first chunk of `type` (its length field), or 0.
inline size_t FindPngChunk(const std::vector<uint8_t>& file, const char* type)
{
    size_t at = 8;
    while (at + 8 <= file.size())
    {
        const uint32_t length = (uint32_t(file[at]) << 24) | (uint32_t(file[at + 1]) << 16) |
                                (uint32_t(file[at + 2]) << 8) | file[at + 3];
        if (std::memcmp(file.data() + at + 4, type, 4) == 0)
            return at;
        at += 12 + static_cast<size_t>(length);
    }
    return 0;
}

inline void PutBigEndian32(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

// A PNG signature and a valid IHDR claiming `width` x `height` RGB pixels,
// then an empty IDAT and IEND: a header that promises more than it holds.
inline std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&file](const char* type, const std::vector<uint8_t>& data) {
        uint8_t length[4];
        PutBigEndian32(length, static_cast<uint32_t>(data.size()));
        file.insert(file.end(), length, length + 4);
        const size_t typeAt = file.size();
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data.begin(), data.end());
        uint8_t crc[4];
        PutBigEndian32(crc, static_cast<uint32_t>(crc32(0, file.data() + typeAt, static_cast<uInt>(4 + data.size()))));
        file.insert(file.end(), crc, crc + 4);
    };
    std::vector<uint8_t> ihdr(13, 0);
    PutBigEndian32(ihdr.data(), width);
    PutBigEndian32(ihdr.data() + 4, height);
    ihdr[8] = 8;
    ihdr[9] = PNG_COLOR_TYPE_RGB;
    chunk("IHDR", ihdr);
    chunk("IDAT", {});
    chunk("IEND", {});
    return file;
}

// A JPEG of `components` (1 grey, 3 RGB) interleaved samples, top row first.
inline std::vector<uint8_t> WriteJpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                                      int quality = 90)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + info.next_scanline * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

// libjpeg's own decode of a whole file into RGB, top row first.
inline std::vector<uint8_t> DecodeJpegDirect(const std::vector<uint8_t>& file, int& outWidth, int& outHeight)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    outWidth = info.output_width;
    outHeight = info.output_height;
    std::vector<uint8_t> pixels(static_cast<size_t>(outWidth) * outHeight * 3);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = pixels.data() + info.output_scanline * outWidth * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

// Deterministic noise bytes (a linear congruential generator).
inline std::vector<uint8_t> NoiseBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

// A smooth RGB picture (compresses without surprises), top row first.
inline std::vector<uint8_t> GradientRGB(int width, int height)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
            p[0] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = static_cast<uint8_t>((x + y) * 4);
        }
    return rgb;
}
}  // namespace encodedimagetest
