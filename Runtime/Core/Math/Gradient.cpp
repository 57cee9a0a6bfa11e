#include "Runtime/Core/Math/Gradient.h"

#include <algorithm>

Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        key[i] = ColorRGBA32(0u);
        ctime[i] = 0;
        atime[i] = 0;
    }
    key[0] = key[1] = ColorRGBA32(0xFFFFFFFFu);
    ctime[1] = kTimeOne;
    atime[1] = kTimeOne;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

Gradient::~Gradient()
{
}

void Gradient::FixupKeyCountsAfterRead()
{
    if (m_NumColorKeys < 2)
    {
        m_NumColorKeys = 2;
        key[1].r = key[0].r;
        key[1].g = key[0].g;
        key[1].b = key[0].b;
        ctime[0] = 0;
        ctime[1] = kTimeOne;
    }
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        key[1].a = key[0].a;
        atime[0] = 0;
        atime[1] = kTimeOne;
    }
    // The stored count is untrusted; only eight keys exist behind it.
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
}

namespace
{
// Locates time among `count` (>= 2) key times: returns the left key of the
// segment and its 0..256 fixed-point fraction. The time is clamped to the
// first and last key; the segment is the first whose right key is not before
// the time.
void FindKeySegment(const uint16_t* times, int count, uint32_t time, int& outLeft, uint32_t& outFraction)
{
    uint32_t first = times[0];
    uint32_t last = times[count - 1];
    if (time < first)
        time = first;
    else if (time > last)
        time = last;

    // Unsorted keys may leave no segment whose right key reaches the time;
    // the last segment then stands in and the fraction is clamped below.
    int left = count - 2;
    for (int k = 0; k < count - 1; ++k)
    {
        if (times[k + 1] >= time)
        {
            left = k;
            break;
        }
    }

    int32_t span = static_cast<int32_t>(times[left + 1]) - static_cast<int32_t>(times[left]);
    int32_t offset = static_cast<int32_t>(time) - static_cast<int32_t>(times[left]);
    if (span == 0)
        span = 1;
    uint32_t fraction;
    if (offset <= 0 || span < 0)
        fraction = 0;
    else if (offset >= span)
        fraction = 256;
    else
        fraction = ((static_cast<uint32_t>(offset) << 16) / static_cast<uint32_t>(span)) >> 8;

    outLeft = left;
    outFraction = fraction;
}

// c0 + ((c1 - c0) * f >> 8) with an arithmetic shift, i.e. rounding towards
// minus infinity for falling channels.
uint8_t LerpByte(uint8_t c0, uint8_t c1, uint32_t fraction)
{
    int32_t delta = (static_cast<int32_t>(c1) - static_cast<int32_t>(c0)) * static_cast<int32_t>(fraction);
    return static_cast<uint8_t>(c0 + (delta >> 8));
}

int ClampedCount(uint8_t count)
{
    return count > Gradient::kMaxKeys ? static_cast<int>(Gradient::kMaxKeys) : static_cast<int>(count);
}
}

ColorRGBA32 Gradient::EvaluateKeyTime(uint32_t time) const
{
    int colorCount = ClampedCount(m_NumColorKeys);
    int alphaCount = ClampedCount(m_NumAlphaKeys);

    ColorRGBA32 result(255, 255, 255, 255);
    if (colorCount >= 2)
    {
        int k;
        uint32_t f;
        FindKeySegment(ctime, colorCount, time, k, f);
        const ColorRGBA32& c0 = key[k];
        const ColorRGBA32& c1 = key[k + 1];
        result = ColorRGBA32(LerpByte(c0.r, c1.r, f), LerpByte(c0.g, c1.g, f), LerpByte(c0.b, c1.b, f),
                             LerpByte(c0.a, c1.a, f));
    }
    if (alphaCount >= 2)
    {
        int k;
        uint32_t f;
        FindKeySegment(atime, alphaCount, time, k, f);
        result.a = LerpByte(key[k].a, key[k + 1].a, f);
    }
    return result;
}

ColorRGBA32 Gradient::Evaluate(float time) const
{
    float clamped = time > 0.0f ? (time < 1.0f ? time : 1.0f) : 0.0f;
    // Rounded so that k / 65535 maps back to key time k exactly.
    return EvaluateKeyTime(static_cast<uint32_t>(clamped * static_cast<float>(kTimeOne) + 0.5f));
}

BakedGradient::BakedGradient()
    : count(0)
{
    for (int i = 0; i < kMaxTimes; ++i)
    {
        colors[i] = ColorRGBA32(0u);
        times[i] = 0;
        rcp[i] = 0;
    }
}

void BakedGradient::Build(const Gradient& gradient)
{
    int colorCount = ClampedCount(gradient.m_NumColorKeys);
    int alphaCount = ClampedCount(gradient.m_NumAlphaKeys);

    uint32_t merged[kMaxTimes];
    int n = 0;
    for (int i = 0; i < colorCount; ++i)
        merged[n++] = gradient.ctime[i];
    for (int i = 0; i < alphaCount; ++i)
        merged[n++] = gradient.atime[i];
    std::sort(merged, merged + n);
    n = static_cast<int>(std::unique(merged, merged + n) - merged);

    for (int j = 0; j < n; ++j)
    {
        times[j] = merged[j];
        colors[j] = gradient.EvaluateKeyTime(merged[j]);
    }
    count = static_cast<uint32_t>(n);
    rcp[0] = 0;
    for (int j = 1; j < n; ++j)
        rcp[j] = 16777216u / (times[j] - times[j - 1]) + 1u;
}

void Gradient::BuildKeyTable(BakedGradient& out) const
{
    out.Build(*this);
}
