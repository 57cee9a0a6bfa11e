#pragma once

// MinMaxGradient: a particle colour given as a constant colour, a gradient
// over normalized age, a random pick between two colours or between two
// gradients. Evaluation is 8-bit fixed point on packed RGBA words (red in
// the lowest byte): no floating point per particle besides the time.

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Gradient.h"

enum MinMaxGradientState
{
    kMMGColor = 0,           // ConstantColor
    kMMGGradient = 1,        // GradientColor
    kMMGRandomBetweenTwoColors = 2,
    kMMGRandomBetweenTwoGradients = 3,
};

class MinMaxGradient
{
public:
    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA32 minColor;
    ColorRGBA32 maxColor;
    int16_t minMaxState;

    // Default gradients, both colours opaque white, constant mode.
    MinMaxGradient();

    // The colour at normalized time t for the colour draw randomByte (0..255).
    ColorRGBA32 Evaluate(float t, uint32_t randomByte) const;

    // Key tables of maxGradient and, in mode 3 only, of minGradient (the
    // other is left alone), for the colour modules' fast loops.
    void BuildKeyTables(BakedGradient& outMax, BakedGradient& outMin) const;

    // Version 2: "maxGradient", "minGradient", "minColor", "maxColor" (float
    // colours, packed on reading with each channel clamped), "minMaxState",
    // alignment. Version 1 data (type-tree reads only) stores the colours as
    // the packed word "rgba".
    static const char* GetTypeString() { return "MinMaxGradient"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A gradient at normalized time t in 8-bit fixed point: colour and alpha keys
// searched separately; with fewer than two colour keys the colour (and the
// provisional alpha) is white, with fewer than two alpha keys the alpha comes
// from the colour keys' words.
ColorRGBA32 EvaluateParticleGradient(const Gradient& gradient, float t);

// A key table at normalized time t: with fewer than two keys opaque white;
// else the time (65535 * t, rounded, clamped to the table's keys) is found in
// its segment and the segment's colours blended with the weight
// (reciprocal * offset) >> 16.
ColorRGBA32 EvaluateGradientKeyTable(const BakedGradient& table, float t);

// Per channel lower + ((upper - lower) * weight >> 8), weight 0..256, two
// channels at a time on the packed words.
uint32_t BlendPackedColors(uint32_t lower, uint32_t upper, uint32_t weight);

// A particle colour times an evaluated colour: per channel (c * (e + 1)) >> 8.
ColorRGBA32 MultiplyParticleColor(ColorRGBA32 particle, ColorRGBA32 evaluated);
