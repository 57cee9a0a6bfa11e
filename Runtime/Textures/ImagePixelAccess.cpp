/*
 * Reads, writes and samples pixels of raw image memory in many texture formats. Single-pixel
 * functions translate between a format's bytes and a colour, and the rectangle functions check
 * their arguments first and then apply them row by row. For ETC and ASTC, DecompressImageRegion
 * decodes just the blocks around the wanted pixels into a temporary RGBA buffer, which the caller
 * frees; PVRTC is decoded as a whole image. Bilinear sampling builds on the single-pixel and
 * rectangle reads. No state is kept between calls, and callers must supply buffers large enough
 * for the given size and format, as most functions take no byte count.
 */
#include "Runtime/Textures/ImagePixelAccess.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Half.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/TextureDecompression.h"

namespace
{
const char kReadFormatError[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
                                "RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char kWriteFormatError[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// The file and line logged are those of this helper, so only the message text tells one failure
// from another.
void LogPixelError(const char* message)
{
    DebugLog(message, 0, __FILE__, __LINE__, kLogModeError);
}

// Joins the bytes low byte first whatever the host's byte order, and works at any address. Store16
// is the inverse.
inline uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void Store16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// memcpy because pixel memory need not be aligned for a float. index counts channels, not bytes.
inline float LoadFloat(const uint8_t* p, int index)
{
    float v;
    std::memcpy(&v, p + index * 4, 4);
    return v;
}
inline void StoreFloat(uint8_t* p, int index, float v) { std::memcpy(p + index * 4, &v, 4); }
inline float LoadHalf(const uint8_t* p, int index) { return HalfToFloat(Load16(p + index * 2)); }
inline void StoreHalf(uint8_t* p, int index, float v) { Store16(p + index * 2, FloatToHalfTruncating(v)); }

// Integer arguments pass through float, which is exact for the 0 to 255 used here. A value outside
// that range must not be passed, as its conversion to uint8_t is undefined.
inline uint8_t Byte(float v) { return static_cast<uint8_t>(v); }

// A float channel as an n-bit value with maximum m: 0 below 0 and for NaN, m
// above 1, else rounded.
inline uint32_t Quantize(float x, uint32_t m)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also gives
    // 0.
    if (!(x >= 0.0f))
        return 0;
    if (x > 1.0f)
        return m;
    // x is at most 1 here, so the result cannot exceed m: 1 * 31 + 0.5 truncates to 31, and 0.5 *
    // 255 + 0.5 gives 128.
    return static_cast<uint32_t>(x * static_cast<float>(m) + 0.5f);
}

// Relies on the order of the enum: every format numbered from ETC2_RGB to ETC2_RGBA8 is treated as
// ETC. The PVRTC test below depends on its own range in the same way.
bool IsETCFormat(TextureFormat format)
{
    return format == kTexFormatETC_RGB4 || (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8);
}

bool IsPVRTCFormat(TextureFormat format)
{
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

// Formats whose single pixels decode through DecompressImageRegion.
bool SamplesByRegion(TextureFormat format)
{
    // PVRTC is left out, so single-pixel reads and bilinear sampling refuse it; only a whole-image
    // read decodes it.
    return IsETCFormat(format) || GetASTCBlockSize(format) != 0;
}

// A coordinate brought into 0 .. size - 1 (size > 0).
inline int AddressCoordinate(int v, int size, bool clamp)
{
    if (clamp)
        return v < 0 ? 0 : (v >= size ? size - 1 : v);
    // The remainder takes the sign of v, so negative values need one more size. With size 4, -1
    // gives 3 and 5 gives 1; clamping would give 0 and 3.
    int r = v % size;
    return r < 0 ? r + size : r;
}

ColorRGBAf ColorFromBytes(const uint8_t* p)
{
    return ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

// The rectangle checks of the readers; logs and answers false on failure.
bool CheckReadRectangle(int width, int height, int x, int y, int rectWidth, int rectHeight)
{
    // Tested first and on its own, so the bounds checks below deal only with positive sizes.
    if (rectWidth <= 0 || rectHeight <= 0)
    {
        LogPixelError("Width and height must be positive");
        return false;
    }
    // Every check runs; the last failing one names the message.
    char message[256];
    bool failed = false;
    if (x < 0)
    {
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
        failed = true;
    }
    if (y < 0)
    {
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
        failed = true;
    }
    // Added in 64 bits, because x + rectWidth can exceed INT_MAX and would otherwise overflow.
    if (static_cast<int64_t>(x) + rectWidth > width)
    {
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, rectWidth, width);
        failed = true;
    }
    if (static_cast<int64_t>(y) + rectHeight > height)
    {
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, rectHeight,
                      height);
        failed = true;
    }
    // message is filled in only when a check has failed, so it must not be read otherwise.
    if (failed)
        LogPixelError(message);
    return !failed;
}

// The same bounds as CheckReadRectangle, but without logging, for callers that report in their own
// words or not at all. An empty rectangle counts as outside.
bool InsideImage(int width, int height, int x, int y, int rectWidth, int rectHeight)
{
    return rectWidth > 0 && rectHeight > 0 && x >= 0 && y >= 0 && static_cast<int64_t>(x) + rectWidth <= width &&
           static_cast<int64_t>(y) + rectHeight <= height;
}

size_t LevelBytes(TextureFormat format, int width, int height)
{
    // The raw data of a compressed format is one whole mip level: at least
    // every block the decoder reads.
    return GetSoftwareDecodeSourceSize(format, width, height);
}

// The two readers' output kinds.
inline void StoreRead(ColorRGBAf& out, const uint8_t* rgba) { out = ColorFromBytes(rgba); }
// The overloads are chosen by the output colour type, so GetImagePixelsImpl can serve float and
// byte colours with one body.
inline void StoreRead(ColorRGBA32& out, const uint8_t* rgba) { out = ColorRGBA32(rgba[0], rgba[1], rgba[2], rgba[3]); }
inline bool ReadPixel(const uint8_t* pixel, TextureFormat format, ColorRGBAf& out) { return ReadPixelColor(pixel, format, out); }
inline bool ReadPixel(const uint8_t* pixel, TextureFormat format, ColorRGBA32& out) { return ReadPixelColor32(pixel, format, out); }

// Shared body of the two rectangle readers. Rows go to out tightly packed, rectWidth colours each,
// starting with row y of the image. Failures found by the checks leave out untouched.
template<class Color>
bool GetImagePixelsImpl(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                        int rectHeight, Color* out)
{
    if (!CheckReadRectangle(width, height, x, y, rectWidth, rectHeight))
        return false;
    if (data == nullptr || out == nullptr)
        return false;

    // PVRTC is accepted only when the rectangle is the entire image. Any other PVRTC rectangle,
    // and every ASTC one, falls through to the switch and is refused with the format message.
    const bool wholeImage = x == 0 && y == 0 && rectWidth == width && rectHeight == height;
    if (IsETCFormat(format) || (IsPVRTCFormat(format) && wholeImage))
    {
        DecompressedImageRegion region;
        // The size passed is computed from the format, not taken from the caller, so data must
        // really hold that many bytes.
        if (!DecompressImageRegion(data, LevelBytes(format, width, height), width, height, format, x, y, rectWidth,
                                   rectHeight, region))
            return false;
        for (int py = 0; py < rectHeight; ++py)
        {
            // The region starts on a block boundary at or before (x, y), so the offset into it has
            // to be subtracted. For a 4-pixel block and x = 5, y = 6, the origin is (4, 4); with a
            // row width of 4 the first pixel is 2 * 4 + 1 = 9 pixels, or 36 bytes, in.
            const uint8_t* row = region.pixels + (static_cast<size_t>(y + py - region.originY) * region.rowWidth +
                                                  static_cast<size_t>(x - region.originX)) * 4;
            for (int px = 0; px < rectWidth; ++px)
                StoreRead(out[static_cast<size_t>(py) * rectWidth + px], row + px * 4);
        }
        // A successful DecompressImageRegion hands over the buffer, which must go back under the
        // label it was allocated with.
        FreeLabeled(region.pixels, kMemTempAlloc);
        return true;
    }

    // The pixel loop ignores ReadPixel's result, so a format may be listed here only if both
    // single-pixel readers support it.
    switch (format)
    {
        case kTexFormatAlpha8:
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatRGB565:
        case kTexFormatBGRA32:
        case kTexFormatRGBAHalf:
        case kTexFormatRGBAFloat:
            break;
        default:
            LogPixelError(kReadFormatError);
            return false;
    }

    const size_t rowBytes = static_cast<size_t>(RowBytesForFormat(width, format));
    const size_t bpp = static_cast<size_t>(GetTextureFormatBytesPerPixel(format));
    for (int py = 0; py < rectHeight; ++py)
    {
        const uint8_t* in = data + static_cast<size_t>(y + py) * rowBytes + static_cast<size_t>(x) * bpp;
        Color* row = out + static_cast<size_t>(py) * rectWidth;
        // Decided at compile time, since the raw copy is right only when the output is also four
        // floats in r, g, b, a order. Byte colours take the converting loop below.
        if constexpr (std::is_same_v<Color, ColorRGBAf>)
        {
            if (format == kTexFormatRGBAFloat)
            {
                std::memcpy(row, in, static_cast<size_t>(rectWidth) * sizeof(ColorRGBAf));
                continue;
            }
        }
        for (int px = 0; px < rectWidth; ++px, in += bpp)
            ReadPixel(in, format, row[px]);
    }
    return true;
}
}  // namespace

// --- One pixel ---------------------------------------------------------------

bool ReadPixelColor32(const uint8_t* p, TextureFormat format, ColorRGBA32& out)
{
    switch (format)
    {
        // A format without colour channels reads as white, and one without alpha reads as opaque.
        case kTexFormatAlpha8: out = ColorRGBA32(255, 255, 255, p[0]); return true;
        case kTexFormatRGB24: out = ColorRGBA32(p[0], p[1], p[2], 255); return true;
        case kTexFormatBGR24: out = ColorRGBA32(p[2], p[1], p[0], 255); return true;
        case kTexFormatRGBA32: out = ColorRGBA32(p[0], p[1], p[2], p[3]); return true;
        case kTexFormatARGB32: out = ColorRGBA32(p[1], p[2], p[3], p[0]); return true;
        case kTexFormatBGRA32: out = ColorRGBA32(p[2], p[1], p[0], p[3]); return true;
        case kTexFormatARGB4444:
        {
            // Multiplying by 17 repeats the nibble in both halves of the byte: 0xA becomes 0xAA,
            // and 0xF becomes 255, so the full range is reached.
            const uint32_t v = Load16(p);
            out = ColorRGBA32(Byte(((v >> 8) & 0xF) * 17), Byte(((v >> 4) & 0xF) * 17), Byte((v & 0xF) * 17),
                              Byte((v >> 12) * 17));
            return true;
        }
        case kTexFormatRGBA4444:
        {
            const uint32_t v = Load16(p);
            out = ColorRGBA32(Byte((v >> 12) * 17), Byte(((v >> 8) & 0xF) * 17), Byte(((v >> 4) & 0xF) * 17),
                              Byte((v & 0xF) * 17));
            return true;
        }
        case kTexFormatRGB565:
        {
            const uint32_t v = Load16(p);
            const uint32_t r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
            // The top bits are repeated in the low ones so that the maximum maps to 255: r = 31
            // gives 248 | 7 = 255, r = 16 gives 128 | 4 = 132, and g = 32 gives 128 | 2 = 130.
            out = ColorRGBA32(Byte((r << 3) | (r >> 2)), Byte((g << 2) | (g >> 4)), Byte((b << 3) | (b >> 2)), 255);
            return true;
        }
        case kTexFormatARGBFloat:
        case kTexFormatRHalf:
        case kTexFormatRGHalf:
        case kTexFormatRGBAHalf:
        case kTexFormatRFloat:
        case kTexFormatRGFloat:
        case kTexFormatRGBAFloat:
        case kTexFormatRGBFloat:
        {
            ColorRGBAf color;
            // Float formats are read by ReadPixelColor and then packed to bytes, while that
            // function sends the byte formats here. The two sets must stay disjoint: a format
            // delegated in both directions would recurse without end.
            ReadPixelColor(p, format, color);
            uint8_t bytes[4];
            ColorToPackedColor(color, bytes);
            out = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
            return true;
        }
        default:
            LogPixelError(kReadFormatError);
            return false;
    }
}

bool ReadPixelColor(const uint8_t* p, TextureFormat format, ColorRGBAf& out)
{
    // One fifteenth, so a nibble of 15 becomes 1. The RGB565 factors below are 1/31 and 1/63 for
    // the same reason.
    const float kNibble = 0.06666667f;
    switch (format)
    {
        case kTexFormatAlpha8:
        case kTexFormatRGB24:
        case kTexFormatBGR24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatBGRA32:
        {
            ColorRGBA32 c;
            ReadPixelColor32(p, format, c);
            out = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
            return true;
        }
        case kTexFormatARGB4444:
        {
            const uint32_t v = Load16(p);
            out = ColorRGBAf(((v >> 8) & 0xF) * kNibble, ((v >> 4) & 0xF) * kNibble, (v & 0xF) * kNibble,
                             (v >> 12) * kNibble);
            return true;
        }
        case kTexFormatRGBA4444:
        {
            const uint32_t v = Load16(p);
            out = ColorRGBAf((v >> 12) * kNibble, ((v >> 8) & 0xF) * kNibble, ((v >> 4) & 0xF) * kNibble,
                             (v & 0xF) * kNibble);
            return true;
        }
        case kTexFormatRGB565:
        {
            const uint32_t v = Load16(p);
            out = ColorRGBAf((v >> 11) * 0.032258064f, ((v >> 5) & 0x3F) * 0.015873017f, (v & 0x1F) * 0.032258064f,
                             1.0f);
            return true;
        }
        // Channels that a float or half format lacks read as 1, not 0: RFloat gives (r, 1, 1, 1).
        case kTexFormatRFloat: out = ColorRGBAf(LoadFloat(p, 0), 1.0f, 1.0f, 1.0f); return true;
        case kTexFormatRGFloat: out = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), 1.0f, 1.0f); return true;
        case kTexFormatRGBFloat: out = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), 1.0f); return true;
        case kTexFormatRGBAFloat:
            out = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3));
            return true;
        case kTexFormatARGBFloat:
            out = ColorRGBAf(LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3), LoadFloat(p, 0));
            return true;
        case kTexFormatRHalf: out = ColorRGBAf(LoadHalf(p, 0), 1.0f, 1.0f, 1.0f); return true;
        case kTexFormatRGHalf: out = ColorRGBAf(LoadHalf(p, 0), LoadHalf(p, 1), 1.0f, 1.0f); return true;
        case kTexFormatRGBAHalf:
            out = ColorRGBAf(LoadHalf(p, 0), LoadHalf(p, 1), LoadHalf(p, 2), LoadHalf(p, 3));
            return true;
        default:
            // out is left as it was; GetImagePixel relies on this for its fallback colour.
            LogPixelError(kReadFormatError);
            return false;
    }
}

bool WritePixelColor32(uint8_t* p, const ColorRGBA32& c, TextureFormat format)
{
    const float kByteToFloat = 1.0f / 255.0f;
    switch (format)
    {
        // Channels the format does not store are dropped; Alpha8 keeps only alpha.
        case kTexFormatAlpha8: p[0] = c.a; return true;
        case kTexFormatRGB24: p[0] = c.r; p[1] = c.g; p[2] = c.b; return true;
        case kTexFormatBGR24: p[0] = c.b; p[1] = c.g; p[2] = c.r; return true;
        case kTexFormatRGBA32: p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a; return true;
        case kTexFormatARGB32: p[0] = c.a; p[1] = c.r; p[2] = c.g; p[3] = c.b; return true;
        case kTexFormatBGRA32: p[0] = c.b; p[1] = c.g; p[2] = c.r; p[3] = c.a; return true;
        case kTexFormatABGR32: p[0] = c.a; p[1] = c.b; p[2] = c.g; p[3] = c.r; return true;
        case kTexFormatARGB4444:
            // Bytes are cut to their top bits, not rounded. A red of 30 gives 30 >> 4 = 1 here,
            // whereas WritePixelColor rounds 30 / 255 * 15 = 1.76 to 2. The RGB565 case cuts in
            // the same way.
            Store16(p, static_cast<uint32_t>(c.a >> 4) << 12 | static_cast<uint32_t>(c.r >> 4) << 8 |
                           static_cast<uint32_t>(c.g >> 4) << 4 | static_cast<uint32_t>(c.b >> 4));
            return true;
        case kTexFormatRGBA4444:
            Store16(p, static_cast<uint32_t>(c.r >> 4) << 12 | static_cast<uint32_t>(c.g >> 4) << 8 |
                           static_cast<uint32_t>(c.b >> 4) << 4 | static_cast<uint32_t>(c.a >> 4));
            return true;
        case kTexFormatRGB565:
            Store16(p, static_cast<uint32_t>(c.r >> 3) << 11 | static_cast<uint32_t>(c.g >> 2) << 5 |
                           static_cast<uint32_t>(c.b >> 3));
            return true;
        // Bytes are scaled to 0 to 1 before being stored in float and half formats.
        case kTexFormatRFloat: StoreFloat(p, 0, c.r * kByteToFloat); return true;
        case kTexFormatRGFloat:
            StoreFloat(p, 0, c.r * kByteToFloat);
            StoreFloat(p, 1, c.g * kByteToFloat);
            return true;
        case kTexFormatRGBFloat:
            StoreFloat(p, 0, c.r * kByteToFloat);
            StoreFloat(p, 1, c.g * kByteToFloat);
            StoreFloat(p, 2, c.b * kByteToFloat);
            return true;
        case kTexFormatRGBAFloat:
            StoreFloat(p, 0, c.r * kByteToFloat);
            StoreFloat(p, 1, c.g * kByteToFloat);
            StoreFloat(p, 2, c.b * kByteToFloat);
            StoreFloat(p, 3, c.a * kByteToFloat);
            return true;
        case kTexFormatRHalf: StoreHalf(p, 0, c.r * kByteToFloat); return true;
        case kTexFormatRGHalf:
            StoreHalf(p, 0, c.r * kByteToFloat);
            StoreHalf(p, 1, c.g * kByteToFloat);
            return true;
        case kTexFormatRGBAHalf:
            StoreHalf(p, 0, c.r * kByteToFloat);
            StoreHalf(p, 1, c.g * kByteToFloat);
            StoreHalf(p, 2, c.b * kByteToFloat);
            StoreHalf(p, 3, c.a * kByteToFloat);
            return true;
        default:
            LogPixelError(kWriteFormatError);
            return false;
    }
}

bool WritePixelColor(uint8_t* p, const ColorRGBAf& c, TextureFormat format)
{
    switch (format)
    {
        case kTexFormatAlpha8:
        case kTexFormatRGB24:
        case kTexFormatBGR24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatBGRA32:
        case kTexFormatABGR32:
        {
            // Rounds to bytes once and leaves the channel order to WritePixelColor32. These
            // formats keep a full byte per channel, so nothing is cut a second time.
            const ColorRGBA32 bytes(static_cast<uint8_t>(Quantize(c.r, 255)), static_cast<uint8_t>(Quantize(c.g, 255)),
                                    static_cast<uint8_t>(Quantize(c.b, 255)), static_cast<uint8_t>(Quantize(c.a, 255)));
            return WritePixelColor32(p, bytes, format);
        }
        case kTexFormatARGB4444:
            Store16(p, Quantize(c.a, 15) << 12 | Quantize(c.r, 15) << 8 | Quantize(c.g, 15) << 4 | Quantize(c.b, 15));
            return true;
        case kTexFormatRGBA4444:
            Store16(p, Quantize(c.r, 15) << 12 | Quantize(c.g, 15) << 8 | Quantize(c.b, 15) << 4 | Quantize(c.a, 15));
            return true;
        case kTexFormatRGB565:
            Store16(p, Quantize(c.r, 31) << 11 | Quantize(c.g, 63) << 5 | Quantize(c.b, 31));
            return true;
        // Float and half formats take the value without the 0 to 1 limit that Quantize applies, so
        // negative values and values above 1 are passed on.
        case kTexFormatRFloat: StoreFloat(p, 0, c.r); return true;
        case kTexFormatRGFloat:
            StoreFloat(p, 0, c.r);
            StoreFloat(p, 1, c.g);
            return true;
        case kTexFormatRGBFloat:
            StoreFloat(p, 0, c.r);
            StoreFloat(p, 1, c.g);
            StoreFloat(p, 2, c.b);
            return true;
        case kTexFormatRGBAFloat:
            StoreFloat(p, 0, c.r);
            StoreFloat(p, 1, c.g);
            StoreFloat(p, 2, c.b);
            StoreFloat(p, 3, c.a);
            return true;
        case kTexFormatARGBFloat:
            StoreFloat(p, 0, c.a);
            StoreFloat(p, 1, c.r);
            StoreFloat(p, 2, c.g);
            StoreFloat(p, 3, c.b);
            return true;
        case kTexFormatRHalf: StoreHalf(p, 0, c.r); return true;
        case kTexFormatRGHalf:
            StoreHalf(p, 0, c.r);
            StoreHalf(p, 1, c.g);
            return true;
        case kTexFormatRGBAHalf:
            StoreHalf(p, 0, c.r);
            StoreHalf(p, 1, c.g);
            StoreHalf(p, 2, c.b);
            StoreHalf(p, 3, c.a);
            return true;
        default:
            LogPixelError(kWriteFormatError);
            return false;
    }
}

// --- Raw images --------------------------------------------------------------

ColorRGBAf GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, bool clamp, int x, int y)
{
    // Returns white without logging. The size test also protects AddressCoordinate, whose
    // remainder would divide by zero.
    if (data == nullptr || width <= 0 || height <= 0)
        return kWhite;
    x = AddressCoordinate(x, width, clamp);
    y = AddressCoordinate(y, height, clamp);

    if (SamplesByRegion(format))
    {
        DecompressedImageRegion region;
        // A one-pixel rectangle decodes the single block that contains it, so reading many
        // neighbouring pixels this way decodes the same block again each time. On failure there is
        // no buffer to free.
        if (!DecompressImageRegion(data, LevelBytes(format, width, height), width, height, format, x, y, 1, 1, region))
            return kWhite;
        const ColorRGBAf color = ColorFromBytes(
            region.pixels + (static_cast<size_t>(y - region.originY) * region.rowWidth + (x - region.originX)) * 4);
        FreeLabeled(region.pixels, kMemTempAlloc);
        return color;
    }
    if (IsCompressedTextureFormat(format))
    {
        LogPixelError(kReadFormatError);
        return kWhite;
    }
    // White is set beforehand because an unsupported format makes ReadPixelColor log and leave the
    // colour alone.
    ColorRGBAf color = kWhite;
    ReadPixelColor(data + static_cast<size_t>(y) * static_cast<size_t>(RowBytesForFormat(width, format)) +
                       static_cast<size_t>(x) * GetTextureFormatBytesPerPixel(format),
                   format, color);
    return color;
}

namespace
{
// Splits a sample coordinate into the integer pixel below it and the
// fraction. The integer is reduced so that it and the next pixel keep their
// addressing: modulo the size when repeating, into -1 .. size - 1 when
// clamping. Infinite and NaN coordinates sample at 0.
void SplitSampleCoordinate(float coordinate, int size, bool clamp, int& outPixel, float& outFraction)
{
    if (!std::isfinite(coordinate))
        coordinate = 0.0f;
    // floor, not truncation, keeps the fraction in the right direction below zero: -0.25 gives
    // pixel -1 and fraction 0.75.
    const float below = std::floor(coordinate);
    outFraction = coordinate - below;
    if (clamp)
    {
        // The limits are compared as floats before the cast, because converting a float too large
        // for int is undefined. At -1 the pixel and its neighbour 0 both clamp to 0; at size - 1
        // the neighbour clamps back to the last pixel.
        outPixel = below < -1.0f ? -1 : (below > static_cast<float>(size - 1) ? size - 1 : static_cast<int>(below));
        return;
    }
    // Done in double, which holds every int size exactly. With size 4, -1 becomes 3, and the next
    // pixel, 4, is wrapped to 0 later by AddressCoordinate.
    const double reduced = std::fmod(static_cast<double>(below), static_cast<double>(size));
    outPixel = static_cast<int>(reduced < 0.0 ? reduced + size : reduced);
}
}  // namespace

ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, bool clamp,
                                 float u, float v)
{
    if (data == nullptr || width <= 0 || height <= 0)
        return kWhite;
    // Refused once here; otherwise each of the four pixel reads below would log the same error.
    if (IsCompressedTextureFormat(format) && !SamplesByRegion(format))
    {
        LogPixelError(kReadFormatError);
        return kWhite;
    }

    int x0, y0;
    float fx, fy;
    // There is no half-pixel shift: whole coordinates fall exactly on a pixel. With width 4, u =
    // 0.5 gives pixel 2 alone, and u = 0.625 gives 2.5, an even mix of pixels 2 and 3.
    SplitSampleCoordinate(u * static_cast<float>(width), width, clamp, x0, fx);
    SplitSampleCoordinate(v * static_cast<float>(height), height, clamp, y0, fy);

    ColorRGBAf s00, s10, s01, s11;
    ColorRGBAf block[4];
    // One rectangle read replaces four separate block decodes. It works only if the 2 x 2 square
    // lies wholly inside the image, as GetImagePixels does not wrap or clamp. If the read fails,
    // the single reads below are used. ASTC is not included because GetImagePixels refuses it.
    if (IsETCFormat(format) && x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height &&
        GetImagePixels(data, width, height, format, x0, y0, 2, 2, block))
    {
        // The block comes row by row, so the entries are (x0, y0), (x0 + 1, y0), (x0, y0 + 1) and
        // (x0 + 1, y0 + 1).
        s00 = block[0];
        s10 = block[1];
        s01 = block[2];
        s11 = block[3];
    }
    else
    {
        s00 = GetImagePixel(data, width, height, format, clamp, x0, y0);
        s10 = GetImagePixel(data, width, height, format, clamp, x0 + 1, y0);
        s01 = GetImagePixel(data, width, height, format, clamp, x0, y0 + 1);
        s11 = GetImagePixel(data, width, height, format, clamp, x0 + 1, y0 + 1);
    }

    const float gx = 1.0f - fx;
    const float gy = 1.0f - fy;
    ColorRGBAf result;
    for (int c = 0; c < 4; ++c)
    {
        // Blends along x in both rows, then along y, with weights that add up to 1. For fx = 0.25
        // and fy = 0.5 they are 0.375 for s00 and s01, and 0.125 for s10 and s11.
        const float bottom = gx * s00.GetPtr()[c] + fx * s10.GetPtr()[c];
        const float top = gx * s01.GetPtr()[c] + fx * s11.GetPtr()[c];
        result.GetPtr()[c] = bottom * gy + top * fy;
    }
    return result;
}

bool GetImagePixels(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                    int rectHeight, ColorRGBAf* outColors)
{
    return GetImagePixelsImpl(data, width, height, format, x, y, rectWidth, rectHeight, outColors);
}

// Byte formats are delivered without a detour through float, while half and float formats are
// packed to bytes.
bool GetImagePixels32(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                      int rectHeight, ColorRGBA32* outColors)
{
    return GetImagePixelsImpl(data, width, height, format, x, y, rectWidth, rectHeight, outColors);
}

// Every check comes before the first write, so a refused call leaves the image unchanged. The
// order of the checks decides which message is logged when several things are wrong. colors holds
// rows of rectWidth entries without gaps; extra entries are ignored.
bool SetImagePixels(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                    int rectHeight, int colorCount, const ColorRGBAf* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        LogPixelError(kWriteFormatError);
        return false;
    }
    if (rectWidth <= 0 || rectHeight <= 0)
    {
        LogPixelError("Width and height must be positive");
        return false;
    }
    // The product is formed in 64 bits: 65536 * 65536 would overflow an int and could let a short
    // array pass.
    if (colors == nullptr || colorCount < static_cast<int64_t>(rectWidth) * rectHeight)
    {
        LogPixelError("Array size must be at least width*height");
        return false;
    }
    if (!InsideImage(width, height, x, y, rectWidth, rectHeight))
    {
        LogPixelError("Texture rectangle is out of bounds");
        return false;
    }

    // 0 means each pixel goes through WritePixelColor; otherwise it is the number of floats copied
    // unchanged.
    int floatComponents = 0;
    switch (format)
    {
        case kTexFormatAlpha8:
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatRGB565:
        case kTexFormatRHalf:
        case kTexFormatRGHalf:
        case kTexFormatRGBAHalf:
            break;
        case kTexFormatRFloat: floatComponents = 1; break;
        case kTexFormatRGFloat: floatComponents = 2; break;
        case kTexFormatRGBAFloat: floatComponents = 4; break;
        default:
            LogPixelError(kWriteFormatError);
            return false;
    }
    // Fails without a message, unlike the argument checks above.
    if (data == nullptr)
        return false;

    const size_t rowBytes = static_cast<size_t>(RowBytesForFormat(width, format));
    const size_t bpp = static_cast<size_t>(GetTextureFormatBytesPerPixel(format));
    for (int py = 0; py < rectHeight; ++py)
    {
        uint8_t* out = data + static_cast<size_t>(y + py) * rowBytes + static_cast<size_t>(x) * bpp;
        const ColorRGBAf* row = colors + static_cast<size_t>(py) * rectWidth;
        for (int px = 0; px < rectWidth; ++px, out += bpp)
        {
            // The copy works because these formats store r, rg or rgba in the order of the
            // colour's own leading floats. The other branch drops WritePixelColor's result, so the
            // formats listed above must all be ones it can write.
            if (floatComponents != 0)
                std::memcpy(out, row[px].GetPtr(), static_cast<size_t>(floatComponents) * sizeof(float));
            else
                WritePixelColor(out, row[px], format);
        }
    }
    return true;
}

// On success the caller owns outRegion.pixels and must free it with kMemTempAlloc. On failure the
// function has released its own buffer and outRegion holds its default values.
bool DecompressImageRegion(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, int x,
                           int y, int rectWidth, int rectHeight, DecompressedImageRegion& outRegion)
{
    // Overwrites the region without freeing anything, so a buffer from an earlier call must be
    // released first.
    outRegion = DecompressedImageRegion();
    if (data == nullptr || width <= 0 || height <= 0 || !InsideImage(width, height, x, y, rectWidth, rectHeight))
        return false;

    // PVRTC ignores the requested rectangle and decodes the entire image. The origin and block
    // size keep the values from the reset above.
    if (IsPVRTCFormat(format))
    {
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
        uint8_t* pixels = static_cast<uint8_t*>(
            MallocLabeled(bytes, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (pixels == nullptr)
            return false;
        if (!DecompressNativeTextureFormat(format, width, height, data, dataSize, width, height, pixels))
        {
            FreeLabeled(pixels, kMemTempAlloc);
            return false;
        }
        outRegion.pixels = pixels;
        outRegion.rowWidth = width;
        outRegion.rows = height;
        return true;
    }

    int blockSize;
    size_t blockBytes;
    if (IsETCFormat(format))
    {
        // The other ETC formats use 8 bytes for a block of 4 x 4 pixels; ETC2_RGBA8 uses twice
        // that.
        blockSize = 4;
        blockBytes = format == kTexFormatETC2_RGBA8 ? 16 : 8;
    }
    else if (GetASTCBlockSize(format) != 0)
    {
        // One size serves both axes, so blocks are square; each takes 16 bytes whatever area it
        // covers.
        blockSize = GetASTCBlockSize(format);
        blockBytes = 16;
    }
    else
    {
        return false;
    }

    // The start is rounded down and the end up to whole blocks. For 4-pixel blocks, x = 5 and
    // rectWidth = 6, the columns run from 1 up to (5 + 6 + 3) / 4 = 3, not included, so pixels 4
    // to 11 are decoded.
    const int64_t firstColumn = x / blockSize;
    const int64_t firstRow = y / blockSize;
    const int64_t endColumn = (static_cast<int64_t>(x) + rectWidth + blockSize - 1) / blockSize;
    const int64_t endRow = (static_cast<int64_t>(y) + rectHeight + blockSize - 1) / blockSize;
    // Partial blocks at the right edge are stored in full, so a width of 10 has (10 + 3) / 4 = 3
    // blocks per row.
    const int64_t blocksPerRow = (static_cast<int64_t>(width) + blockSize - 1) / blockSize;
    // Rounding up to whole blocks can push a size past INT_MAX even though the rectangle itself
    // fits.
    if ((endColumn - firstColumn) * blockSize > INT_MAX || (endRow - firstRow) * blockSize > INT_MAX)
        return false;
    const int regionWidth = static_cast<int>((endColumn - firstColumn) * blockSize);
    const int regionRows = static_cast<int>((endRow - firstRow) * blockSize);
    // Pixels in one row of blocks: a region 8 wide with 4-pixel blocks has 32, which is 128 bytes
    // of output.
    const size_t rowPixels = static_cast<size_t>(regionWidth) * static_cast<size_t>(blockSize);

    uint8_t* pixels = static_cast<uint8_t*>(MallocLabeled(rowPixels * 4 * static_cast<size_t>(endRow - firstRow), 16,
                                                          kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory,
                                                          __FILE__, __LINE__));
    if (pixels == nullptr)
        return false;
    // Blocks of the rectangle lie side by side within a block row but not from one row to the
    // next, so each row is decoded as a separate image one block high.
    for (int64_t row = firstRow; row < endRow; ++row)
    {
        // With 3 blocks per row and 8 bytes per block, row 1 and column 1 start at (1 * 3 + 1) * 8
        // = 32.
        const size_t offset = static_cast<size_t>(row * blocksPerRow + firstColumn) * blockBytes;
        // The offset is tested first, because dataSize - offset is unsigned and would wrap to a
        // huge size if the offset were larger.
        if (offset > dataSize ||
            !DecompressNativeTextureFormat(format, regionWidth, blockSize, data + offset, dataSize - offset,
                                           regionWidth, blockSize,
                                           pixels + static_cast<size_t>(row - firstRow) * rowPixels * 4))
        {
            FreeLabeled(pixels, kMemTempAlloc);
            return false;
        }
    }
    // Set only after every row has decoded, so a caller never receives a partly filled buffer. The
    // region may begin before x and y and, at the right or top, reach past the image's last pixel,
    // so it must be read through its origin and rowWidth.
    outRegion.pixels = pixels;
    outRegion.originX = static_cast<int>(firstColumn * blockSize);
    outRegion.originY = static_cast<int>(firstRow * blockSize);
    outRegion.rowWidth = regionWidth;
    outRegion.rows = regionRows;
    outRegion.blockSize = blockSize;
    return true;
}
