#pragma once

// Gradient: the serialized colour-over-time value (up to eight colour keys and
// eight alpha keys on a 0..65535 time axis), and BakedGradient, the merged
// lookup table built from it for fast per-particle evaluation. Plain values,
// no locking.
//
// Colour key i and alpha key i share key[i]: the colour key owns its r, g, b
// and the alpha key its a. Key times are expected in ascending order; nothing
// here sorts them, evaluation only clamps and searches.

#include <cstdint>

#include "Runtime/Core/Math/Color.h"

struct BakedGradient;

struct Gradient
{
    enum { kMaxKeys = 8 };
    enum { kTimeOne = 65535 };

    ColorRGBA32 key[kMaxKeys];
    uint16_t ctime[kMaxKeys];
    uint16_t atime[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;

    // White opaque from time 0 to 1: two colour keys and two alpha keys.
    Gradient();
    ~Gradient();

    // Colour at a time on the 0..65535 axis, interpolated in fixed point
    // exactly as BakedGradient bakes it.
    ColorRGBA32 EvaluateKeyTime(uint32_t time) const;
    // Colour at a time in 0..1 (clamped; NaN counts as 0).
    ColorRGBA32 Evaluate(float time) const;

    // Repairs key counts after the gradient was read from data: fewer than two
    // colour (alpha) keys become a constant pair at times 0 and 1 holding key
    // 0's colour (alpha); counts above the eight stored keys are cut to eight.
    void FixupKeyCountsAfterRead();

    // The key table of this gradient (BakedGradient::Build).
    void BuildKeyTable(BakedGradient& out) const;

    static const char* GetTypeString() { return "GradientNEW"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One transfer routine for every transfer function. It expects of the
// transfer function: Transfer(field, name) for each field (compound fields
// such as ColorRGBA32 describe themselves through their own Transfer and
// GetTypeString), Align(), IsReading(), and for ColorRGBA32 SetVersion(n) and
// ConvertEndianess().
template<class TransferFunction>
void Gradient::Transfer(TransferFunction& transfer)
{
    static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                          "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                          "atime4", "atime5", "atime6", "atime7"};
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(key[i], kKeyNames[i]);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(ctime[i], kColorTimeNames[i]);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(atime[i], kAlphaTimeNames[i]);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys");
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys");
    transfer.Align();
    if (transfer.IsReading())
        FixupKeyCountsAfterRead();
}

// Every distinct colour and alpha key time, in ascending order, with the
// gradient's colour there; rcp[j] (j >= 1) is 2^24 / (times[j] - times[j-1]) + 1
// so that evaluation can find the fraction in a segment with a multiply.
struct BakedGradient
{
    enum { kMaxTimes = 2 * Gradient::kMaxKeys };

    ColorRGBA32 colors[kMaxTimes];
    uint32_t times[kMaxTimes];
    uint32_t rcp[kMaxTimes];
    uint32_t count;

    BakedGradient();
    void Build(const Gradient& gradient);
};
// As 49 32-bit words: colours 0-15, times 16-31, reciprocals 32-47 (word 32
// unused), the count in word 48.
static_assert(sizeof(BakedGradient) == 49 * 4, "the key table is 49 words");
