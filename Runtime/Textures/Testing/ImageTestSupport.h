// Test support for the image tests: images filled from a seed, byte
// comparison of images, and a reference conversion of single pixels written
// straight from the channel rules with the run-time layout records (no code
// shared with the converters it checks: channels widen and narrow directly
// from n to m bits, never through 8).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Half.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

namespace imagetest
{
// The two conversion families, integer formats first.
inline const std::vector<TextureFormat>& IntegerFormats()
{
    static const std::vector<TextureFormat> formats = {
        kTexFormatAlpha8, kTexFormatARGB4444, kTexFormatRGB24,    kTexFormatRGBA32, kTexFormatARGB32,
        kTexFormatRGB565, kTexFormatBGR24,    kTexFormatRGBA4444, kTexFormatBGRA32, kTexFormatABGR32,
    };
    return formats;
}

inline const std::vector<TextureFormat>& FloatFormats()
{
    static const std::vector<TextureFormat> formats = {
        kTexFormatRFloat,    kTexFormatRGFloat, kTexFormatRGBFloat, kTexFormatRGBAFloat,
        kTexFormatARGBFloat, kTexFormatRHalf,   kTexFormatRGHalf,   kTexFormatRGBAHalf,
    };
    return formats;
}

inline std::vector<TextureFormat> AllConvertibleFormats()
{
    std::vector<TextureFormat> formats = IntegerFormats();
    formats.insert(formats.end(), FloatFormats().begin(), FloatFormats().end());
    return formats;
}

inline std::string FormatName(TextureFormat format) { return "format " + std::to_string(format); }

// A float in roughly [-0.25, 1.25], now and then one of the values the rules
// single out (0, 1, negatives, above 1, NaN, infinity, exact byte midpoints).
inline float InterestingFloat(std::mt19937& random)
{
    switch (random() % 16)
    {
        case 0: return 0.0f;
        case 1: return 1.0f;
        case 2: return -1.0f;
        case 3: return 2.0f;
        case 4: return std::nanf("");
        case 5: return INFINITY;
        case 6: return (static_cast<float>(random() % 255) + 0.5f) / 255.0f;
        default: return static_cast<float>(random() % 3000) / 2000.0f - 0.25f;
    }
}

// Fills every pixel: random bytes for integer formats, InterestingFloat values
// for float formats (halves through FloatToHalfRounded).
inline void FillImage(ImageRef& image, uint32_t seed)
{
    std::mt19937 random(seed);
    const TextureFormat format = image.GetFormat();
    const int bpp = GetTextureFormatBytesPerPixel(format);
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        if (IsFloatFormat(format))
        {
            for (int i = 0; i < image.GetWidth() * bpp / 4; ++i)
            {
                const float f = InterestingFloat(random);
                std::memcpy(row + 4 * i, &f, 4);
            }
        }
        else if (IsHalfFormat(format))
        {
            for (int i = 0; i < image.GetWidth() * bpp / 2; ++i)
            {
                const uint16_t h = FloatToHalfRounded(InterestingFloat(random));
                std::memcpy(row + 2 * i, &h, 2);
            }
        }
        else
        {
            for (int i = 0; i < image.GetWidth() * bpp; ++i)
                row[i] = static_cast<uint8_t>(random());
        }
    }
}

// Bytes of the pixels (not the row padding) of two images of one shape.
inline bool SamePixels(const ImageRef& a, const ImageRef& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetFormat() != b.GetFormat())
        return false;
    const size_t bytes = static_cast<size_t>(a.GetWidth()) * GetTextureFormatBytesPerPixel(a.GetFormat());
    for (int y = 0; y < a.GetHeight(); ++y)
    {
        if (std::memcmp(a.GetRowPtr(y), b.GetRowPtr(y), bytes) != 0)
            return false;
    }
    return true;
}

inline uint32_t ReadLittleEndian(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

inline void WriteLittleEndian(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Widening repeats the value's bits from the top; narrowing keeps the top bits.
inline uint32_t ResizeChannel(uint32_t value, int fromBits, int toBits)
{
    if (toBits <= fromBits)
        return value >> (fromBits - toBits);
    uint64_t repeated = value;
    int bits = fromBits;
    while (bits < toBits)
    {
        repeated = repeated << fromBits | value;
        bits += fromBits;
    }
    return static_cast<uint32_t>(repeated >> (bits - toBits));
}

// One channel of a source pixel as the rules see it. Integer channels carry
// their value and width; float channels their value (and bits, for copies
// between formats of one kind).
struct ReferenceChannel
{
    bool present;
    bool isFloat;
    uint32_t value;  // integer value, or the raw float / half bits
    int bits;        // integer width; 32 or 16 for float / half components
    float asFloat;
};

inline ReferenceChannel ReadReferenceChannel(TextureFormat format, const uint8_t* pixel, int channel)
{
    const PixelLayout* layout = GetPixelLayout(format);
    const PixelLayout::Channel& c = layout->channels[channel];
    ReferenceChannel out = {};
    out.present = c.size != 0;
    if (!out.present)
        return out;
    if (layout->kind == PixelLayout::kInteger)
    {
        const uint32_t word = ReadLittleEndian(pixel, layout->bytesPerPixel);
        out.value = (word & c.mask) >> c.offset;
        out.bits = c.size;
        return out;
    }
    out.isFloat = true;
    if (layout->kind == PixelLayout::kFloat32)
    {
        std::memcpy(&out.value, pixel + 4 * c.offset, 4);
        std::memcpy(&out.asFloat, &out.value, 4);
        out.bits = 32;
    }
    else
    {
        uint16_t h;
        std::memcpy(&h, pixel + 2 * c.offset, 2);
        out.value = h;
        out.asFloat = HalfToFloat(h);
        out.bits = 16;
    }
    return out;
}

inline uint8_t ReferenceFloatToByte(float x)
{
    if (std::isnan(x) || x < 0.0f)
        return 0;
    if (x > 1.0f)
        return 255;
    return static_cast<uint8_t>(x * 255.0f + 0.5f);
}

// Converts one pixel by the channel rules.
inline void ReferenceConvertPixel(TextureFormat from, const uint8_t* source, TextureFormat to, uint8_t* destination)
{
    const PixelLayout* dst = GetPixelLayout(to);
    const bool floatSource = GetPixelLayout(from)->kind != PixelLayout::kInteger;
    uint32_t word = 0;
    for (int channel = 0; channel < 4; ++channel)
    {
        const PixelLayout::Channel& d = dst->channels[channel];
        if (d.size == 0)
            continue;
        const ReferenceChannel s = ReadReferenceChannel(from, source, channel);
        if (dst->kind == PixelLayout::kInteger)
        {
            uint32_t value;
            if (!s.present)  // opaque alpha; colour 0 from Alpha8, full from a float source
                value = floatSource || channel == PixelLayout::kChannelA ? (1u << d.size) - 1u : 0u;
            else if (s.isFloat)
                value = ResizeChannel(ReferenceFloatToByte(s.asFloat), 8, d.size);
            else
                value = ResizeChannel(s.value, s.bits, d.size);
            word |= value << d.offset;
            continue;
        }
        const bool half = dst->kind == PixelLayout::kFloat16;
        if (!s.present)
        {
            // A float source lacking the channel gives 1.0; an integer source
            // lacking it gives what ARGB32 holds there (opaque alpha, colour 0).
            const float value = floatSource || channel == PixelLayout::kChannelA ? 1.0f : 0.0f;
            if (half)
            {
                const uint16_t h = FloatToHalfRounded(value);
                std::memcpy(destination + 2 * d.offset, &h, 2);
            }
            else
                std::memcpy(destination + 4 * d.offset, &value, 4);
            continue;
        }
        if (s.isFloat && s.bits == (half ? 16 : 32))
        {
            std::memcpy(destination + (half ? 2 : 4) * d.offset, &s.value, half ? 2 : 4);  // same kind: bits copied
            continue;
        }
        const float value =
            s.isFloat ? s.asFloat : static_cast<float>(ResizeChannel(s.value, s.bits, 8)) * (1.0f / 255.0f);
        if (half)
        {
            const uint16_t h = FloatToHalfRounded(value);
            std::memcpy(destination + 2 * d.offset, &h, 2);
        }
        else
            std::memcpy(destination + 4 * d.offset, &value, 4);
    }
    if (dst->kind == PixelLayout::kInteger)
        WriteLittleEndian(destination, dst->bytesPerPixel, word);
}
}  // namespace imagetest
