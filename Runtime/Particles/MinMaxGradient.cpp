/*
 * Evaluates particle colours in integer arithmetic and stores the settings behind them. A time
 * becomes a 16-bit position, a search finds the key segment around it, and BlendPackedColors mixes
 * the two key colours with a weight. MinMaxGradient::Evaluate picks the route by mode and uses the
 * same blend, weighted by the random byte, to mix two colours or two evaluated gradients. Transfer
 * keeps the colours as floats in the current layout and still reads the older packed words.
 */
#include "Runtime/Particles/MinMaxGradient.h"

#include <algorithm>

#include "Runtime/Serialize/TransferFunctions.h"

uint32_t BlendPackedColors(uint32_t lower, uint32_t upper, uint32_t weight)
{
    // Red with blue and green with alpha, each pair in one word with a byte
    // of headroom per channel; a negative difference borrows only within the
    // pair's own lane, which the mask removes.
    const uint32_t lowerRB = lower & 0x00FF00FFu;
    const uint32_t upperRB = upper & 0x00FF00FFu;
    const uint32_t lowerGA = (lower & 0xFF00FF00u) >> 8;
    const uint32_t upperGA = (upper & 0xFF00FF00u) >> 8;
    // Each channel rounds down. Red going from 200 to 100 at weight 128 gives 200 + (-12800 >> 8)
    // = 150. Weight 256 gives the upper colour exactly.
    const uint32_t rb = (lowerRB + (((upperRB - lowerRB) * weight) >> 8)) & 0x00FF00FFu;
    const uint32_t ga = ((lowerGA + (((upperGA - lowerGA) * weight) >> 8)) << 8) & 0xFF00FF00u;
    return rb | ga;
}

ColorRGBA32 MultiplyParticleColor(ColorRGBA32 particle, ColorRGBA32 evaluated)
{
    // Adding 1 makes 255 the neutral factor, since c * 256 >> 8 is c. An evaluated 0 still gives
    // 0, because c is below 256.
    return ColorRGBA32(static_cast<uint8_t>((particle.r * (evaluated.r + 1u)) >> 8),
                       static_cast<uint8_t>((particle.g * (evaluated.g + 1u)) >> 8),
                       static_cast<uint8_t>((particle.b * (evaluated.b + 1u)) >> 8),
                       static_cast<uint8_t>((particle.a * (evaluated.a + 1u)) >> 8));
}

namespace
{
// The segment of times[0..count) holding time (clamped to the keys) and the
// 0..256 weight inside it.
void FindKeySegment(const uint16_t* times, int count, uint32_t time, int& outIndex, uint32_t& outWeight)
{
    // Two separate limits: keys read from a file need not be sorted.
    if (time < times[0])
        time = times[0];
    if (time > times[count - 1])
        time = times[count - 1];
    int j = 0;
    // Stops at count - 2 so that j + 1 is a valid key, which needs at least two keys. A time equal
    // to an inner key ends the earlier segment with weight 256 instead of starting the next.
    while (j < count - 2 && times[j + 1] < time)
        ++j;
    const uint32_t start = times[j];
    // Keys at the same or a falling time get length 1, which avoids a division by zero.
    const uint32_t length = times[j + 1] > start ? times[j + 1] - start : 1u;
    outIndex = j;
    // An offset of at most 65535 still fits 32 bits after the shift. Halfway through a segment
    // gives 32768 >> 8 = 128, the end gives 256.
    outWeight = (((time - start) << 16) / length) >> 8;
}
}

ColorRGBA32 EvaluateParticleGradient(const Gradient& gradient, float t)
{
    // NaN counts as 0.
    const uint32_t time = t > 1.0f ? 65535u : (t > 0.0f ? static_cast<uint32_t>(t * 65535.0f + 0.5f) : 0u);
    // The counts are capped at the array size, so a larger stored count cannot index past the
    // keys.
    const int colorKeys = std::min<int>(gradient.m_NumColorKeys, Gradient::kMaxKeys);
    const int alphaKeys = std::min<int>(gradient.m_NumAlphaKeys, Gradient::kMaxKeys);

    ColorRGBA32 color(255, 255, 255, 255);
    if (colorKeys >= 2)
    {
        int j;
        uint32_t weight;
        FindKeySegment(gradient.ctime, colorKeys, time, j, weight);
        color = ColorRGBA32(BlendPackedColors(gradient.key[j].GetUInt32(), gradient.key[j + 1].GetUInt32(), weight));
    }
    // Runs after the colour blend, which has also written an alpha from the colour words; the
    // alpha keys replace it. They take their values from the same key array but their times from
    // atime.
    if (alphaKeys >= 2)
    {
        int j;
        uint32_t weight;
        FindKeySegment(gradient.atime, alphaKeys, time, j, weight);
        const int a0 = gradient.key[j].a;
        const int a1 = gradient.key[j + 1].a;
        color.a = static_cast<uint8_t>(a0 + (((a1 - a0) * static_cast<int>(weight)) >> 8));
    }
    return color;
}

ColorRGBA32 EvaluateGradientKeyTable(const BakedGradient& table, float t)
{
    const uint32_t count = table.count < BakedGradient::kMaxTimes ? table.count : BakedGradient::kMaxTimes;
    if (count < 2)
        return ColorRGBA32(255, 255, 255, 255);
    // NaN fails the first comparison and becomes 0.
    const float clamped = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    uint32_t time = static_cast<uint32_t>(clamped * 65535.0f + 0.5f);
    if (time < table.times[0])
        time = table.times[0];
    if (time > table.times[count - 1])
        time = table.times[count - 1];
    uint32_t j = 0;
    while (j < count - 2 && table.times[j + 1] < time)
        ++j;
    // The reciprocal is stored at the index of the key that ends the segment, hence j + 1. It
    // replaces the division that FindKeySegment makes.
    const uint32_t weight = (table.rcp[j + 1] * (time - table.times[j])) >> 16;
    return ColorRGBA32(BlendPackedColors(table.colors[j].GetUInt32(), table.colors[j + 1].GetUInt32(), weight));
}

MinMaxGradient::MinMaxGradient()
    : minColor(255, 255, 255, 255), maxColor(255, 255, 255, 255), minMaxState(kMMGColor)
{
}

ColorRGBA32 MinMaxGradient::Evaluate(float t, uint32_t randomByte) const
{
    switch (minMaxState)
    {
        case kMMGRandomBetweenTwoColors:
            // The draw serves directly as the weight, so 0 gives minColor while 255 stops just
            // short of maxColor: a channel from 0 to 255 yields 255 * 255 >> 8 = 254.
            return ColorRGBA32(BlendPackedColors(minColor.GetUInt32(), maxColor.GetUInt32(), randomByte));
        case kMMGGradient:
            return EvaluateParticleGradient(maxGradient, t);
        case kMMGRandomBetweenTwoGradients:
            return ColorRGBA32(BlendPackedColors(EvaluateParticleGradient(minGradient, t).GetUInt32(),
                                                 EvaluateParticleGradient(maxGradient, t).GetUInt32(), randomByte));
        // Covers the constant mode and also any unknown mode value read from a file.
        default:
            return maxColor;
    }
}

void MinMaxGradient::BuildKeyTables(BakedGradient& outMax, BakedGradient& outMin) const
{
    outMax.Build(maxGradient);
    if (minMaxState == kMMGRandomBetweenTwoGradients)
        outMin.Build(minGradient);
}

namespace
{
// A colour field of the current layout (four floats) or of version 1 (the
// packed word "rgba"; the bytes keep their order in swapped files too).
template<class TransferFunction>
void TransferGradientColor(TransferFunction& transfer, ColorRGBA32& color, const char* name, bool packedWord)
{
    if (packedWord)
    {
        transfer.Transfer(color, name);
        return;
    }
    ColorRGBAf value(color);
    transfer.Transfer(value, name);
    // Only a read converts back to bytes; writing leaves the colour untouched.
    if (transfer.IsReading())
    {
        uint8_t bytes[4];
        ColorToPackedColor(value, bytes);
        color = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
}
}

template<class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    const bool packedWord = transfer.IsVersionSmallerOrEqual(1);
    // The order of these calls is the stored layout, so moving one changes the format of binary
    // data.
    transfer.Transfer(maxGradient, "maxGradient");
    transfer.Transfer(minGradient, "minGradient");
    TransferGradientColor(transfer, minColor, "minColor", packedWord);
    TransferGradientColor(transfer, maxColor, "maxColor", packedWord);
    transfer.Transfer(minMaxState, "minMaxState");
    // The mode takes two bytes, so padding is needed to bring the data back to a 4-byte boundary.
    transfer.Align();
}

// The body of Transfer is visible in this source file alone, so other files depend on the
// instantiations made here.
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(MinMaxGradient)
