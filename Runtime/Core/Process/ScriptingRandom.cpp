/*
 * Spreads one 32-bit seed over four state words and keeps a single process-wide state.
 */
#include "Runtime/Core/Process/ScriptingRandom.h"

#include <ctime>

void SeedScriptingRandom(ScriptingRandomState& state, uint32_t seed)
{
    state.x = seed;
    state.y = seed * 1812433253u + 1u;
    state.z = seed * 88293849u + 1812433254u;
    state.w = seed * 1790253981u + 1900727103u;
}

ScriptingRandomState& GetScriptingRandomState()
{
    // Initialised once, even when several threads make the first call.
    static ScriptingRandomState state = [] {
        ScriptingRandomState seeded;
        SeedScriptingRandom(seeded, static_cast<uint32_t>(std::time(nullptr)));
        return seeded;
    }();
    return state;
}
