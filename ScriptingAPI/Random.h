// QuarnEngine.Random: thin wrappers of the engine's one process-wide
// xorshift generator, so every script draws from one sequence (the seed
// restarts it). Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

namespace QuarnEngine
{
struct Vector2;

struct Random : ManagedObject
{
    static void SetSeed(int32_t seed);
    // The blend u * min + (1 - u) * max of one draw: both bounds can come
    // out. An internal call itself.
    static float Range(float min, float max);
    // In [min, max) for min < max, (max, min] for min > max; min == max gives
    // min without a draw.
    static int32_t Range(int32_t min, int32_t max);
    // A point of the unit disc, boundary included, evenly over its area. An
    // internal call itself.
    static void GetRandomUnitCircle(Vector2& value);
    static Vector2 InsideUnitCircle();

    // Internal calls.
    static void set_seed(int32_t seed);
    static int32_t RandomRangeInt(int32_t min, int32_t max);
};
}
