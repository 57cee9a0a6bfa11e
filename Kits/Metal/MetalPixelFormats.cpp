/*
 * Answers layout questions from one constant table and converts single pixels between their stored
 * bytes and four linear channel values. A caller looks its format up first and passes the entry
 * found to the size and colour functions, which keep no state between calls. Sizes are counted in
 * whole blocks, so plain formats go through the same arithmetic as blocks of one pixel. Packed,
 * depth, stencil and compressed formats have a size but no colour conversion, and both colour
 * functions answer false for them.
 */
#include "Kits/Metal/MetalPixelFormats.h"

#include <cmath>
#include <cstring>

namespace mtl
{
namespace
{
// {format, kind, bytes a block, block width, block height, fewest blocks, channels, order, sRGB}
const PixelFormatInfo kFormats[] = {
    {1, PixelKind::kUnorm8, 1, 1, 1, 1, 1, {3, 0, 0, 0}, false},
    {10, PixelKind::kUnorm8, 1, 1, 1, 1, 1, {0, 0, 0, 0}, false},
    {20, PixelKind::kUnorm16, 2, 1, 1, 1, 1, {0, 0, 0, 0}, false},
    {25, PixelKind::kFloat16, 2, 1, 1, 1, 1, {0, 0, 0, 0}, false},
    {30, PixelKind::kUnorm8, 2, 1, 1, 1, 2, {0, 1, 0, 0}, false},
    {40, PixelKind::kPacked16, 2, 1, 1, 1, 3, {0, 0, 0, 0}, false},
    {41, PixelKind::kPacked16, 2, 1, 1, 1, 4, {0, 0, 0, 0}, false},
    {42, PixelKind::kPacked16, 2, 1, 1, 1, 4, {0, 0, 0, 0}, false},
    {43, PixelKind::kPacked16, 2, 1, 1, 1, 4, {0, 0, 0, 0}, false},
    {55, PixelKind::kFloat32, 4, 1, 1, 1, 1, {0, 0, 0, 0}, false},
    {65, PixelKind::kFloat16, 4, 1, 1, 1, 2, {0, 0, 0, 0}, false},
    {70, PixelKind::kUnorm8, 4, 1, 1, 1, 4, {0, 1, 2, 3}, false},
    {71, PixelKind::kUnorm8, 4, 1, 1, 1, 4, {0, 1, 2, 3}, true},
    {80, PixelKind::kUnorm8, 4, 1, 1, 1, 4, {2, 1, 0, 3}, false},
    {81, PixelKind::kUnorm8, 4, 1, 1, 1, 4, {2, 1, 0, 3}, true},
    {105, PixelKind::kFloat32, 8, 1, 1, 1, 2, {0, 0, 0, 0}, false},
    {115, PixelKind::kFloat16, 8, 1, 1, 1, 4, {0, 0, 0, 0}, false},
    {125, PixelKind::kFloat32, 16, 1, 1, 1, 4, {0, 0, 0, 0}, false},
    // PVRTC: 2-bit formats in 8 x 4 blocks, 4-bit in 4 x 4, at least 2 x 2 blocks.
    {160, PixelKind::kCompressed, 8, 8, 4, 2, 0, {}, false},
    {161, PixelKind::kCompressed, 8, 8, 4, 2, 0, {}, true},
    {162, PixelKind::kCompressed, 8, 4, 4, 2, 0, {}, false},
    {163, PixelKind::kCompressed, 8, 4, 4, 2, 0, {}, true},
    {164, PixelKind::kCompressed, 8, 8, 4, 2, 0, {}, false},
    {165, PixelKind::kCompressed, 8, 8, 4, 2, 0, {}, true},
    {166, PixelKind::kCompressed, 8, 4, 4, 2, 0, {}, false},
    {167, PixelKind::kCompressed, 8, 4, 4, 2, 0, {}, true},
    // EAC and ETC2 in 4 x 4 blocks.
    {170, PixelKind::kCompressed, 8, 4, 4, 1, 0, {}, false},
    {172, PixelKind::kCompressed, 8, 4, 4, 1, 0, {}, false},
    {174, PixelKind::kCompressed, 16, 4, 4, 1, 0, {}, false},
    {176, PixelKind::kCompressed, 16, 4, 4, 1, 0, {}, false},
    {178, PixelKind::kCompressed, 16, 4, 4, 1, 0, {}, false},
    {179, PixelKind::kCompressed, 16, 4, 4, 1, 0, {}, true},
    {180, PixelKind::kCompressed, 8, 4, 4, 1, 0, {}, false},
    {181, PixelKind::kCompressed, 8, 4, 4, 1, 0, {}, true},
    {182, PixelKind::kCompressed, 8, 4, 4, 1, 0, {}, false},
    {183, PixelKind::kCompressed, 8, 4, 4, 1, 0, {}, true},
    // ASTC, 16 bytes a block: sRGB 186-200, linear 204-218.
    {186, PixelKind::kCompressed, 16, 4, 4, 1, 0, {}, true},
    {188, PixelKind::kCompressed, 16, 5, 5, 1, 0, {}, true},
    {190, PixelKind::kCompressed, 16, 6, 6, 1, 0, {}, true},
    {194, PixelKind::kCompressed, 16, 8, 8, 1, 0, {}, true},
    {198, PixelKind::kCompressed, 16, 10, 10, 1, 0, {}, true},
    {200, PixelKind::kCompressed, 16, 12, 12, 1, 0, {}, true},
    {204, PixelKind::kCompressed, 16, 4, 4, 1, 0, {}, false},
    {206, PixelKind::kCompressed, 16, 5, 5, 1, 0, {}, false},
    {208, PixelKind::kCompressed, 16, 6, 6, 1, 0, {}, false},
    {212, PixelKind::kCompressed, 16, 8, 8, 1, 0, {}, false},
    {216, PixelKind::kCompressed, 16, 10, 10, 1, 0, {}, false},
    {218, PixelKind::kCompressed, 16, 12, 12, 1, 0, {}, false},
    {252, PixelKind::kDepth, 4, 1, 1, 1, 1, {}, false},
    {253, PixelKind::kStencil, 1, 1, 1, 1, 1, {}, false},
    {260, PixelKind::kDepthStencil, 8, 1, 1, 1, 2, {}, false},
};

// Rounds up to whole blocks and then applies the format's minimum. Nine pixels in blocks of 8 give
// (9 + 7) / 8 = 2. One pixel gives 1, which PVRTC raises to 2. Every minimum in the table is at
// least 1, so the result is never 0.
uint32_t Blocks(uint32_t pixels, uint32_t block, uint32_t minimum)
{
    const uint32_t blocks = (pixels + block - 1) / block;
    return blocks < minimum ? minimum : blocks;
}

double Clamp01(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// The sRGB transfer both ways (the standard piecewise curve).
double LinearToSRGB(double v)
{
    v = Clamp01(v);
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

double SRGBToLinear(double v)
{
    // The limit is the other curve's limit after encoding, 0.0031308 x 12.92 = 0.04045, so both
    // directions change from line to power at the same point.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Rounds to the nearest half float, with ties going to the even one. Values too large become
// infinity, and values too small become a zero that keeps its sign.
uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    // Moves the exponent from the float bias of 127 to the half bias of 15. For 1.0 this gives 127
    // - 127 + 15 = 15, stored as 0x3C00.
    const int32_t exponent = (int32_t)((bits >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = bits & 0x7FFFFFu;
    // Must come before the overflow test, which would turn NaN into infinity. The 0x200 bit keeps
    // the mantissa of a NaN from becoming zero.
    if (((bits >> 23) & 0xFF) == 0xFF)
        return (uint16_t)(sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u));
    // 65536 is 2 to the 16th, so its exponent is 16 + 15 = 31, the one reserved for infinity and
    // NaN.
    if (exponent >= 31)
        return (uint16_t)(sign | 0x7C00u);
    if (exponent <= 0)
    {
        // Such a value is below 2^-25, less than half of the smallest half float (2^-24), so it
        // rounds to zero.
        if (exponent < -10)
            return (uint16_t)sign;
        // Subnormal halves have no implied leading 1, so it is written into the mantissa before
        // shifting.
        mantissa |= 0x800000u;
        // The shift runs from 14 at exponent 0 to 24 at -10. For 2^-24 the exponent is -9 and the
        // shift 23, which leaves 1, the smallest half.
        const uint32_t shift = (uint32_t)(14 - exponent);
        uint32_t half = mantissa >> shift;
        const uint32_t rest = mantissa & ((1u << shift) - 1u);
        const uint32_t middle = 1u << (shift - 1);
        if (rest > middle || (rest == middle && (half & 1u) != 0))
            ++half;
        return (uint16_t)(sign | half);
    }
    uint32_t half = ((uint32_t)exponent << 10) | (mantissa >> 13);
    const uint32_t rest = mantissa & 0x1FFFu;
    // A carry out of the mantissa runs into the exponent, which is the correct result. 65520 gives
    // 0x7BFF with a tie, and the odd value rounds up to 0x7C00, infinity.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u) != 0))
        ++half;
    return (uint16_t)(sign | half);
}

// Exact for every finite value, since a float holds all half values, the subnormal ones as normal
// floats.
float HalfToFloat(uint16_t half)
{
    const uint32_t sign = (uint32_t)(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits;
    if (exponent == 0)
    {
        if (mantissa == 0)
            bits = sign;
        else
        {
            // Shifts a subnormal up until its leading 1 reaches the implied place, counting the
            // steps in e. Mantissa 1 takes ten shifts and ends with e = 9, so the exponent is 127
            // - 15 - 9 = 103, that is 2^-24. The loop ends because the mantissa is not zero here.
            int32_t e = -1;
            do
            {
                ++e;
                mantissa <<= 1;
            } while ((mantissa & 0x400u) == 0);
            bits = sign | ((uint32_t)(127 - 15 - e) << 23) | ((mantissa & 0x3FFu) << 13);
        }
    }
    else if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else
        bits = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}
}  // namespace

// The entry belongs to the constant table, so the pointer stays valid and is not to be freed.
// Format 0 is not listed and gives null.
const PixelFormatInfo* FindPixelFormat(uint32_t format)
{
    for (const PixelFormatInfo& info : kFormats)
    {
        if (info.format == format)
            return &info;
    }
    return nullptr;
}

bool IsPVRTCFormat(uint32_t format)
{
    return format >= 160 && format <= 167;
}

size_t PixelFormatRowBytes(const PixelFormatInfo& info, uint32_t width)
{
    return (size_t)Blocks(width, info.blockWidth, info.minimumBlocks) * info.bytesPerBlock;
}

// One depth slice only. A 5 x 5 level in 4 x 4 blocks of 8 bytes takes 2 x 2 blocks, so 32 bytes.
size_t PixelFormatLevelBytes(const PixelFormatInfo& info, uint32_t width, uint32_t height)
{
    return PixelFormatRowBytes(info, width) * Blocks(height, info.blockHeight, info.minimumBlocks);
}

// The pixel needs room for bytesPerBlock bytes. When the answer is false, nothing has been written
// to it.
bool EncodeColour(const PixelFormatInfo& info, const double colour[4], uint8_t* pixel)
{
    switch (info.kind)
    {
    case PixelKind::kUnorm8:
        for (int i = 0; i < info.channels; ++i)
        {
            // The order maps a stored byte to its channel. Opaque red in BGRA, order 2, 1, 0, 3,
            // is stored as 0, 0, 255, 255.
            const int channel = info.channelOrder[i];
            double v = Clamp01(colour[channel]);
            // Alpha, channel 3, stays linear in sRGB formats too. A linear 0.5 in a colour channel
            // becomes about 0.735 and is stored as 188, where a linear format stores 128.
            if (info.sRGB && channel < 3)
                v = LinearToSRGB(v);
            pixel[i] = (uint8_t)std::lround(v * 255.0);
        }
        return true;
    case PixelKind::kUnorm16:
        for (int i = 0; i < info.channels; ++i)
        {
            const uint16_t v = (uint16_t)std::lround(Clamp01(colour[i]) * 65535.0);
            std::memcpy(pixel + 2 * i, &v, 2);
        }
        return true;
    case PixelKind::kFloat16:
        for (int i = 0; i < info.channels; ++i)
        {
            // Not clamped, unlike the unorm kinds: a float format keeps values below 0 and above
            // 1.
            const uint16_t v = FloatToHalf((float)colour[i]);
            std::memcpy(pixel + 2 * i, &v, 2);
        }
        return true;
    case PixelKind::kFloat32:
        for (int i = 0; i < info.channels; ++i)
        {
            const float v = (float)colour[i];
            std::memcpy(pixel + 4 * i, &v, 4);
        }
        return true;
    default:
        return false;
    }
}

bool DecodeColour(const PixelFormatInfo& info, const uint8_t* pixel, double colour[4])
{
    // Set before the kind is looked at, so channels the format lacks keep these values, and a
    // false answer also leaves opaque black in colour. A format with alpha alone changes only the
    // last one.
    colour[0] = colour[1] = colour[2] = 0.0;
    colour[3] = 1.0;
    switch (info.kind)
    {
    case PixelKind::kUnorm8:
        for (int i = 0; i < info.channels; ++i)
        {
            const int channel = info.channelOrder[i];
            double v = pixel[i] / 255.0;
            if (info.sRGB && channel < 3)
                v = SRGBToLinear(v);
            colour[channel] = v;
        }
        return true;
    case PixelKind::kUnorm16:
        for (int i = 0; i < info.channels; ++i)
        {
            uint16_t v;
            std::memcpy(&v, pixel + 2 * i, 2);
            colour[i] = v / 65535.0;
        }
        return true;
    case PixelKind::kFloat16:
        for (int i = 0; i < info.channels; ++i)
        {
            uint16_t v;
            std::memcpy(&v, pixel + 2 * i, 2);
            colour[i] = HalfToFloat(v);
        }
        return true;
    case PixelKind::kFloat32:
        for (int i = 0; i < info.channels; ++i)
        {
            float v;
            std::memcpy(&v, pixel + 4 * i, 4);
            colour[i] = v;
        }
        return true;
    default:
        return false;
    }
}
}  // namespace mtl
