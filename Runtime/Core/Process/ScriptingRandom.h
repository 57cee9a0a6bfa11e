#pragma once

// State of the scripting random generator (xorshift-128). The draws belong to
// the scripting API; the engine core only keeps and seeds the state.

#include <cstdint>

struct ScriptingRandomState
{
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
    uint32_t w = 0;
};

// x = s, y = s * 1812433253 + 1, z = s * 88293849 + 1812433254,
// w = s * 1790253981 + 1900727103, all modulo 2^32.
void SeedScriptingRandom(ScriptingRandomState& state, uint32_t seed);

// The process-wide state, seeded with the current time in seconds on first use.
ScriptingRandomState& GetScriptingRandomState();
