/*
 * Computes for each particle a position in the texture sheet from its age, its seed and the
 * module's curves. Apply and ApplyGeneral share the same path: MakeLayout prepares the values
 * common to all particles, the two curves give a start and a frame, and SheetPosition wraps and
 * places the result. Apply takes shortcuts for constant and polynomial curves, and both must give
 * identical results. CheckConsistency has to run after settings change, since it restores the
 * ranges and polynomials that the loops read.
 */
#include "Runtime/Particles/UVModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleModuleMath.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Stays just below 1 because a position of 1 would wrap to 0: at the end of life 0.9999 * 16 is
// still in frame 15, not back in frame 0.
constexpr float kMaxSheetScalar = 0.9999f;

// Starts a new generator on each call, so the number depends on the seed alone and a particle
// keeps it for life.
inline float FirstDraw(uint32_t seed)
{
    ParticleRandom random(seed);
    return random.NextFloat();
}

// The frame over time of particle i, by the curve's mode and forms.
inline float FrameOverTime(MinMaxCurve& c, float t, uint32_t seed)
{
    if (c.minMaxState == kMMCScalar)
        return c.scalar;
    const float r = FirstDraw(seed + kUVFrameOverTimeConstant);
    if (!c.polynomialValid)
        return c.Evaluate(t, r);
    // The draw blends the lower and upper curves: r = 0.25 gives three quarters of the minimum
    // plus one quarter of the maximum.
    if (IsRandomCurveMode(c.minMaxState))
        return (1.0f - r) * c.minPolynomial.Evaluate(t) + r * c.maxPolynomial.Evaluate(t);
    return c.maxPolynomial.Evaluate(t);
}

// Values that are the same for all particles, worked out once per pass over the buffer.
struct SheetLayout
{
    float cycles;
    float rowHeight;
    float tilesY;
    float fixedRowStart;
    bool singleRow;
    bool randomRow;
};

SheetLayout MakeLayout(const UVModule& m)
{
    SheetLayout layout;
    layout.cycles = m.cycles;
    const float tilesX = static_cast<float>(m.tilesX);
    layout.tilesY = static_cast<float>(m.tilesY);
    layout.rowHeight = (1.0f / (tilesX * layout.tilesY)) * tilesX;
    // Start of the chosen row as a fraction of the sheet: with 3 x 4 tiles the row height is 0.25,
    // and row 2 starts at 0.25 * floor(4 * 0.5) = 0.5.
    layout.fixedRowStart =
        layout.rowHeight * std::floor(layout.tilesY * (layout.rowHeight * static_cast<float>(m.rowIndex)));
    layout.singleRow = m.animationType == UVModule::kSingleRow;
    layout.randomRow = m.randomRow;
    return layout;
}

inline float SheetPosition(const SheetLayout& layout, float s, float f, uint32_t seed)
{
    // The cycles multiply only the frame, not the start. With start 0.5, frame 0.4 and 2 cycles, p
    // is 1.3 and q is 0.3; in a row from 0.5 to 0.75 that becomes 0.575.
    const float p = s + f * layout.cycles;
    const float q = p - std::floor(p);
    if (!layout.singleRow)
        return q;
    const float h = layout.rowHeight;
    if (!layout.randomRow)
        return layout.fixedRowStart * (1.0f - q) + (layout.fixedRowStart + h) * q;
    // The row depends on nothing but the seed, so a particle never changes rows. A draw of 0.6
    // with 4 rows gives floor(2.4), row 2.
    const float r3 = FirstDraw(seed - kUVRandomRowOffset);
    const float b = h * std::floor(layout.tilesY * r3);
    return (1.0f - q) * b + q * (b + h);
}

float ClampSheetScalar(float value)
{
    // NaN becomes 0.
    return value > 0.0f ? (value < kMaxSheetScalar ? value : kMaxSheetScalar) : 0.0f;
}

int32_t ClampTiles(int32_t tiles)
{
    if (tiles < 2)
        return 1;
    return std::min<int32_t>(tiles, UVModule::kMaxTiles);
}
}  // namespace

UVModule::UVModule()
    : ParticleSystemModule(false),
      tilesX(1),
      tilesY(1),
      animationType(kWholeSheet),
      rowIndex(0),
      cycles(1.0f),
      uvChannelMask(-1),
      randomRow(true)
{
    frameOverTime.minMaxState = kMMCCurve;
    frameOverTime.scalar = kMaxSheetScalar;
    MinMaxCurve::SetLinearRampCurve(frameOverTime.maxCurve, frameOverTime.maxPolynomial);
    MinMaxCurve::SetLinearRampCurve(frameOverTime.minCurve, frameOverTime.minPolynomial);
    // Comes after the scalar and curves are set, because the polynomials are built from them.
    frameOverTime.BuildPolynomials();
    startFrame.scalar = 0.0f;
    startFrame.BuildPolynomials();
}

// sheetPosition must have room for one float per particle in the buffer.
void UVModule::Apply(const ParticleBuffer& b, float* sheetPosition)
{
    const SheetLayout layout = MakeLayout(*this);
    const size_t count = b.GetCount();
    // The start frame is read at curve time 0; in constant mode it is the
    // same for every particle.
    const bool constantStart = startFrame.minMaxState == kMMCScalar;
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t seed = b.randomSeed[i];
        const float s = constantStart ? startFrame.scalar
                                      : EvaluateModuleCurve(startFrame, 0.0f, FirstDraw(seed + kUVStartFrameConstant));
        const float f = FrameOverTime(frameOverTime, b.agePercent[i] * 0.01f, seed);
        sheetPosition[i] = SheetPosition(layout, s, f, seed);
    }
}

// Sends both curves through the general evaluation whatever their mode, which makes it the
// yardstick for the shortcuts in Apply.
void UVModule::ApplyGeneral(const ParticleBuffer& b, float* sheetPosition)
{
    const SheetLayout layout = MakeLayout(*this);
    const size_t count = b.GetCount();
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t seed = b.randomSeed[i];
        const float s = EvaluateModuleCurve(startFrame, 0.0f, FirstDraw(seed + kUVStartFrameConstant));
        const float f =
            EvaluateModuleCurve(frameOverTime, b.agePercent[i] * 0.01f, FirstDraw(seed + kUVFrameOverTimeConstant));
        sheetPosition[i] = SheetPosition(layout, s, f, seed);
    }
}

void UVModule::CheckConsistency()
{
    animationType = std::clamp<int32_t>(animationType, kWholeSheet, kSingleRow);
    tilesX = ClampTiles(tilesX);
    tilesY = ClampTiles(tilesY);
    // NaN and values no integer holds count as one cycle.
    const float whole = std::trunc(cycles);
    // 2.7 becomes 2 and 1.9 becomes 1; the upper bound is 2^31, the first value past the int32_t
    // range.
    cycles = whole >= 2.0f && whole < 2147483648.0f ? whole : 1.0f;
    // Needs the corrected tilesY: with 0 rows read from data, the upper limit would be -1, below
    // the lower one.
    rowIndex = std::clamp<int32_t>(rowIndex, 0, tilesY - 1);
    frameOverTime.scalar = ClampSheetScalar(frameOverTime.scalar);
    frameOverTime.BuildPolynomials();
    startFrame.scalar = ClampSheetScalar(startFrame.scalar);
    startFrame.BuildPolynomials();
}

uint32_t UVModule::PackSheetFlags(int tilesX, int tilesY, int32_t uvChannelMask, bool hasSheetPositions)
{
    // Clamping keeps each count within its 14 bits, so it cannot run into the neighbouring field.
    // Tiles 4 and 3 with mask 0x12 pack to 4 | 3 << 14 | 2 << 28.
    const uint32_t x = static_cast<uint32_t>(std::clamp(tilesX, 1, static_cast<int>(kMaxTiles)));
    const uint32_t y = static_cast<uint32_t>(std::clamp(tilesY, 1, static_cast<int>(kMaxTiles)));
    const uint32_t mask = hasSheetPositions ? (static_cast<uint32_t>(uvChannelMask) & 0xFu) << 28 : 0u;
    return x | (y << 14) | mask;
}

void UVModule::ResetSettings()
{
    // Copies from a fresh module so the defaults are written down only in the constructor. A new
    // setting has to be added to this list as well.
    const UVModule defaults;
    frameOverTime = defaults.frameOverTime;
    startFrame = defaults.startFrame;
    tilesX = defaults.tilesX;
    tilesY = defaults.tilesY;
    animationType = defaults.animationType;
    rowIndex = defaults.rowIndex;
    cycles = defaults.cycles;
    uvChannelMask = defaults.uvChannelMask;
    randomRow = defaults.randomRow;
}

template<class TransferFunction>
void UVModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(frameOverTime, "frameOverTime");
    transfer.Transfer(startFrame, "startFrame");
    transfer.Transfer(tilesX, "tilesX");
    transfer.Transfer(tilesY, "tilesY");
    transfer.Transfer(animationType, "animationType");
    transfer.Transfer(rowIndex, "rowIndex");
    transfer.Transfer(cycles, "cycles");
    transfer.Transfer(uvChannelMask, "uvChannelMask");
    transfer.Transfer(randomRow, "randomRow");
    // The last field is a single bool, so the stream is realigned for whatever follows.
    transfer.Align();
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(UVModule)
