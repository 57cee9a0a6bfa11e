/*
 * Builds the channel table of every image format at compile time and hands out pointers to the
 * results. Small constexpr helpers turn bit counts and shifts, or component indices, into
 * channels; four channels and a byte count make one layout constant per format, and a single
 * switch maps a format to its constant. The constants are inline variables, so the program holds
 * one copy of each and a pointer to one stays good for the whole run.
 */
#pragma once

// The channel layouts of the image formats as compile-time constants, for
// the lookups of TextureFormat.cpp and the row converters that are generated
// from them. GetPixelLayout (TextureFormat.h) is the run-time lookup.

#include "Runtime/Textures/TextureFormat.h"

namespace textureformat
{
// The mask follows from the other two values: 5 bits at shift 11 give (32 - 1) << 11 = 0xF800.
// bits must stay below 32, because shifting a 32-bit 1 by 32 is undefined.
constexpr PixelLayout::Channel IntegerChannel(int bits, int shift)
{
    return {static_cast<uint8_t>(bits), static_cast<uint8_t>(shift),
            static_cast<uint32_t>(((1u << bits) - 1u) << shift)};
}

// The index counts components, not bytes, so it holds for both 16-bit and 32-bit floats: index 3
// gives offset 3 and mask 8.
constexpr PixelLayout::Channel FloatChannel(int index)
{
    return {1, static_cast<uint8_t>(index), 1u << index};
}

// Size and mask tell an absent channel from a present one; the offset can't, since 0 is also the
// offset of a real channel.
inline constexpr PixelLayout::Channel kAbsent = {0, 0, 0};

// Channels are passed in the order A, R, G, B whatever their order in memory. They have to match
// the ChannelIndex values, as the braces fill the array by position.
constexpr PixelLayout Integer(int bytes, PixelLayout::Channel a, PixelLayout::Channel r, PixelLayout::Channel g,
                              PixelLayout::Channel b)
{
    return {PixelLayout::kInteger, static_cast<uint8_t>(bytes), {a, r, g, b}};
}

constexpr PixelLayout Floats(PixelLayout::Kind kind, int bytes, PixelLayout::Channel a, PixelLayout::Channel r,
                             PixelLayout::Channel g, PixelLayout::Channel b)
{
    return {kind, static_cast<uint8_t>(bytes), {a, r, g, b}};
}

inline constexpr PixelLayout kLayoutAlpha8 = Integer(1, IntegerChannel(8, 0), kAbsent, kAbsent, kAbsent);
inline constexpr PixelLayout kLayoutARGB4444 =
    Integer(2, IntegerChannel(4, 12), IntegerChannel(4, 8), IntegerChannel(4, 4), IntegerChannel(4, 0));
// The first byte in memory is the lowest byte of the little-endian integer, so R, stored first,
// has shift 0 and B, stored third, has shift 16.
inline constexpr PixelLayout kLayoutRGB24 = Integer(3, kAbsent, IntegerChannel(8, 0), IntegerChannel(8, 8), IntegerChannel(8, 16));
inline constexpr PixelLayout kLayoutRGBA32 =
    Integer(4, IntegerChannel(8, 24), IntegerChannel(8, 0), IntegerChannel(8, 8), IntegerChannel(8, 16));
inline constexpr PixelLayout kLayoutARGB32 =
    Integer(4, IntegerChannel(8, 0), IntegerChannel(8, 8), IntegerChannel(8, 16), IntegerChannel(8, 24));
inline constexpr PixelLayout kLayoutRGB565 = Integer(2, kAbsent, IntegerChannel(5, 11), IntegerChannel(6, 5), IntegerChannel(5, 0));
inline constexpr PixelLayout kLayoutBGR24 = Integer(3, kAbsent, IntegerChannel(8, 16), IntegerChannel(8, 8), IntegerChannel(8, 0));
inline constexpr PixelLayout kLayoutRGBA4444 =
    Integer(2, IntegerChannel(4, 0), IntegerChannel(4, 12), IntegerChannel(4, 8), IntegerChannel(4, 4));
inline constexpr PixelLayout kLayoutBGRA32 =
    Integer(4, IntegerChannel(8, 24), IntegerChannel(8, 16), IntegerChannel(8, 8), IntegerChannel(8, 0));
inline constexpr PixelLayout kLayoutABGR32 =
    Integer(4, IntegerChannel(8, 0), IntegerChannel(8, 24), IntegerChannel(8, 16), IntegerChannel(8, 8));

inline constexpr PixelLayout kLayoutRFloat = Floats(PixelLayout::kFloat32, 4, kAbsent, FloatChannel(0), kAbsent, kAbsent);
inline constexpr PixelLayout kLayoutRGFloat = Floats(PixelLayout::kFloat32, 8, kAbsent, FloatChannel(0), FloatChannel(1), kAbsent);
inline constexpr PixelLayout kLayoutRGBFloat =
    Floats(PixelLayout::kFloat32, 12, kAbsent, FloatChannel(0), FloatChannel(1), FloatChannel(2));
// Alpha comes first in the argument list but is the fourth float in memory, hence index 3.
inline constexpr PixelLayout kLayoutRGBAFloat =
    Floats(PixelLayout::kFloat32, 16, FloatChannel(3), FloatChannel(0), FloatChannel(1), FloatChannel(2));
inline constexpr PixelLayout kLayoutARGBFloat =
    Floats(PixelLayout::kFloat32, 16, FloatChannel(0), FloatChannel(1), FloatChannel(2), FloatChannel(3));
inline constexpr PixelLayout kLayoutRHalf = Floats(PixelLayout::kFloat16, 2, kAbsent, FloatChannel(0), kAbsent, kAbsent);
inline constexpr PixelLayout kLayoutRGHalf = Floats(PixelLayout::kFloat16, 4, kAbsent, FloatChannel(0), FloatChannel(1), kAbsent);
inline constexpr PixelLayout kLayoutRGBAHalf =
    Floats(PixelLayout::kFloat16, 8, FloatChannel(3), FloatChannel(0), FloatChannel(1), FloatChannel(2));


// The format's layout, or null when it has none; usable in constant expressions.
constexpr const PixelLayout* PixelLayoutOf(TextureFormat format)
{
    // A format with a new layout needs a case here as well as its constant. R16, Opaque16,
    // NoStorage and the compressed formats reach the default, so callers have to be ready for
    // null.
    switch (format)
    {
        case kTexFormatAlpha8: return &kLayoutAlpha8;
        case kTexFormatARGB4444: return &kLayoutARGB4444;
        case kTexFormatRGB24: return &kLayoutRGB24;
        case kTexFormatRGBA32: return &kLayoutRGBA32;
        case kTexFormatARGB32: return &kLayoutARGB32;
        case kTexFormatARGBFloat: return &kLayoutARGBFloat;
        case kTexFormatRGB565: return &kLayoutRGB565;
        case kTexFormatBGR24: return &kLayoutBGR24;
        case kTexFormatRGBA4444: return &kLayoutRGBA4444;
        case kTexFormatBGRA32: return &kLayoutBGRA32;
        case kTexFormatRHalf: return &kLayoutRHalf;
        case kTexFormatRGHalf: return &kLayoutRGHalf;
        case kTexFormatRGBAHalf: return &kLayoutRGBAHalf;
        case kTexFormatRFloat: return &kLayoutRFloat;
        case kTexFormatRGFloat: return &kLayoutRGFloat;
        case kTexFormatRGBAFloat: return &kLayoutRGBAFloat;
        case kTexFormatRGBFloat: return &kLayoutRGBFloat;
        case kTexFormatABGR32: return &kLayoutABGR32;
        default: return nullptr;
    }
}
}  // namespace textureformat
