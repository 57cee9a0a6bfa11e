/*
 * Checks the seeding rule against fixed numbers, then checks that the process-wide state follows
 * the same rule from a clock seed.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "Runtime/Core/Process/ScriptingRandom.h"

TEST(Core_ScriptingRandom, SeedingRule)
{
    struct Case
    {
        uint32_t seed, x, y, z, w;
    };
    // For seed 1, z is 88293849 + 1812433254 = 1900727103 and w is 1790253981 + 1900727103 =
    // 3690981084.
    const Case cases[] = {
        { 0, 0, 1, 1812433254u, 1900727103u },
        { 1, 1, 1812433254u, 1900727103u, 3690981084u },
        { 0xFFFFFFFFu, 0xFFFFFFFFu, 2482534044u, 1724139405u, 110473122u },   // wraps modulo 2^32
        { 123456789u, 123456789u, 2139825738u, 225031475u, 1427228704u },
    };
    for (const Case& c : cases)
    {
        ScriptingRandomState state;
        SeedScriptingRandom(state, c.seed);
        EXPECT_EQ(state.x, c.x) << c.seed;
        EXPECT_EQ(state.y, c.y) << c.seed;
        EXPECT_EQ(state.z, c.z) << c.seed;
        EXPECT_EQ(state.w, c.w) << c.seed;
    }
}

TEST(Core_ScriptingRandom, ProcessStateIsSeededFromTheClock)
{
    const uint32_t after = static_cast<uint32_t>(std::time(nullptr));
    const ScriptingRandomState& state = GetScriptingRandomState();
    // The clock was read before the state was fetched, so the seed may fall one second later.
    EXPECT_LE(state.x, after + 1);
    EXPECT_GT(state.x, 1500000000u);   // a plausible time in seconds, not zero

    ScriptingRandomState expected;
    // x holds the seed unchanged, so the other three words can be recomputed from it.
    SeedScriptingRandom(expected, state.x);
    EXPECT_EQ(state.y, expected.y);
    EXPECT_EQ(state.z, expected.z);
    EXPECT_EQ(state.w, expected.w);
    EXPECT_EQ(&GetScriptingRandomState(), &state);
}
