// Native bodies of the internal calls of QuarnEngine.Random, over the
// engine's one process-wide xorshift state (Runtime/Core/Process/
// ScriptingRandom.h). Main thread; the state has no lock.
//
//   set_seed (seed)                 restarts the sequence
//   Range (min, max)                one draw u in [0, 1]: u * min + (1 - u) * max
//   RandomRangeInt (min, max)       [min, max) or (max, min]; min == max gives
//                                   min and takes no draw
//   GetRandomUnitCircle (&out)      two draws: a point of the unit disc
#pragma once

#include <cstdint>

struct ScriptingRandomState;
struct Vector2f;

// One draw: the new w.
uint32_t DrawScriptingRandom(ScriptingRandomState& state);
// The draw's unit fraction, (w & 0x7FFFFF) / 8388607 rounded to float, in [0, 1].
float UnitFractionOfDraw(uint32_t draw);

void RandomSetSeed(int32_t seed);
float RandomRange(float min, float max);
int32_t RandomRangeInt(int32_t min, int32_t max);
void RandomGetRandomUnitCircle(Vector2f* value);
