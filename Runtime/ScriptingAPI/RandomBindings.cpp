/*
 * Produces the script-visible random values from one shared generator state. A call advances that
 * state, reduces the 32-bit draw to a fraction or a remainder, and maps it onto the requested
 * range. Results depend on the number and order of earlier draws, so an added or dropped draw
 * shifts every later value after the same seed.
 */
#include "Runtime/ScriptingAPI/RandomBindings.h"

#include <bit>
#include <cmath>

#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Process/ScriptingRandom.h"

namespace
{
// The float nearest 1 / 8388607.
constexpr float kUnitScale = std::bit_cast<float>(0x34000001u);
// 2 pi in single precision.
constexpr float kTwoPi = std::bit_cast<float>(0x40C90FDBu);

// The weight u belongs to the first endpoint, so RandomRange(2, 10) with u = 0.25 gives 0.25 * 2 +
// 0.75 * 10 = 8; swapping the endpoints would change seeded sequences.
float Blend(float u, float atOne, float atZero)
{
    return u * atOne + (1.0f - u) * atZero;
}
}  // namespace

uint32_t DrawScriptingRandom(ScriptingRandomState& state)
{
    // Taken before the shift below overwrites x.
    const uint32_t t = state.x ^ (state.x << 11);
    state.x = state.y;
    state.y = state.z;
    state.z = state.w;
    state.w = state.w ^ (state.w >> 19) ^ t ^ (t >> 8);
    return state.w;
}

float UnitFractionOfDraw(uint32_t draw)
{
    // 23 bits fit a float exactly, so only the scaling rounds.
    return static_cast<float>(draw & 0x7FFFFFu) * kUnitScale;
}

void RandomSetSeed(int32_t seed)
{
    SeedScriptingRandom(GetScriptingRandomState(), static_cast<uint32_t>(seed));
}

float RandomRange(float min, float max)
{
    return Blend(UnitFractionOfDraw(DrawScriptingRandom(GetScriptingRandomState())), min, max);
}

int32_t RandomRangeInt(int32_t min, int32_t max)
{
    // Equal bounds would make the remainder below divide by zero.
    if (min == max)
        return min;
    const uint32_t draw = DrawScriptingRandom(GetScriptingRandomState());
    // Unsigned arithmetic keeps spans wider than INT32_MAX from overflowing. With min -5, max 5
    // and draw 23, 23 % 10 = 3 gives -2.
    if (min < max)
        return static_cast<int32_t>(static_cast<uint32_t>(min) + draw % (static_cast<uint32_t>(max) - static_cast<uint32_t>(min)));
    // Counts down from min: 5 to 2 with draw 7 gives 5 - 7 % 3 = 4.
    return static_cast<int32_t>(static_cast<uint32_t>(min) - draw % (static_cast<uint32_t>(min) - static_cast<uint32_t>(max)));
}

void RandomGetRandomUnitCircle(Vector2f* value)
{
    ScriptingRandomState& state = GetScriptingRandomState();
    const float angle = Blend(UnitFractionOfDraw(DrawScriptingRandom(state)), 0.0f, kTwoPi);
    // The angle takes the first draw and this the second. The square root spreads points evenly by
    // area instead of crowding the centre.
    const float squaredRadius = Blend(UnitFractionOfDraw(DrawScriptingRandom(state)), 0.0f, 1.0f);
    const float radius = std::fabs(std::sqrt(squaredRadius));
    double sine, cosine;
    PortableSinCos(angle, sine, cosine);
    *value = Vector2f(static_cast<float>(cosine) * radius, static_cast<float>(sine) * radius);
}
