/*
 * Checks the particle generator against arithmetic written out separately: the seeding rule, the
 * step, the three kinds of draw and the per-property seed. The reference starts from the
 * generator's own seeded words, so a seeding error shows in the seeding test and not in the
 * stepping one.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "Runtime/Particles/ParticleRandom.h"

namespace
{
// Marsaglia's xorshift-128 written out from its definition.
struct ReferenceXorshift
{
    uint32_t s[4];
    uint32_t Step()
    {
        // Taken before the shift below overwrites s[0]; s[3] still holds the old last word when
        // the final line reads it.
        uint32_t t = s[0] ^ (s[0] << 11);
        s[0] = s[1];
        s[1] = s[2];
        s[2] = s[3];
        s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
        return s[3];
    }
};
}

TEST(Particles_ParticleRandom, SeedingRule)
{
    ParticleRandom zero;
    EXPECT_EQ(zero.x, 0u);
    EXPECT_EQ(zero.y, 1u);
    EXPECT_EQ(zero.z, 0x6C078966u);
    EXPECT_EQ(zero.w, 0x714ACB3Fu);

    const uint32_t seeds[] = { 1u, 12345u, 0xFFFFFFFFu };
    for (uint32_t seed : seeds)
    {
        ParticleRandom random(seed);
        const uint32_t y = seed * 1812433253u + 1u;
        const uint32_t z = y * 1812433253u + 1u;
        EXPECT_EQ(random.x, seed);
        EXPECT_EQ(random.y, y);
        EXPECT_EQ(random.z, z);
        EXPECT_EQ(random.w, z * 1812433253u + 1u);
    }
}

TEST(Particles_ParticleRandom, DrawsFollowTheReference)
{
    ParticleRandom random(777u);
    ReferenceXorshift reference{ { random.x, random.y, random.z, random.w } };
    const float scale = std::bit_cast<float>(0x34000001u);
    for (int i = 0; i < 64; ++i)
    {
        const uint32_t w = reference.Step();
        // Each kind of draw must use exactly one step, or the two sequences part and later
        // comparisons fail.
        switch (i % 3)
        {
            case 0: EXPECT_EQ(random.Next(), w) << i; break;
            case 1: EXPECT_EQ(random.NextFloat(), static_cast<float>(w & 0x7FFFFFu) * scale) << i; break;
            default: EXPECT_EQ(random.NextColorByte(), (w >> 15) & 0xFFu) << i; break;
        }
    }
}

TEST(Particles_ParticleRandom, FloatDrawReachesOneOnlyWithAll23Bits)
{
    EXPECT_EQ(ParticleRandom::kFloatDrawScale, std::bit_cast<float>(0x34000001u));
    // The scale is 2^-23 * (1 + 2^-23), so (2^23 - 1) times it is 1 - 2^-46, which rounds to 1.
    EXPECT_EQ(8388607.0f * ParticleRandom::kFloatDrawScale, 1.0f);
    EXPECT_LT(8388606.0f * ParticleRandom::kFloatDrawScale, 1.0f);

    ParticleRandom random;
    // A zero x makes t zero; w >> 19 is then 0xF and fills w's four clear low bits.
    random.x = random.y = random.z = 0u;
    random.w = 0x7FFFF0u;   // next w = w ^ (w >> 19) = 0x7FFFFF
    EXPECT_EQ(random.NextFloat(), 1.0f);
}

TEST(Particles_ParticleRandom, PerPropertyGeneratorsAddTheConstant)
{
    ParticleRandom property = MakeParticlePropertyRandom(0xFFFFFFF0u, 0x20u);
    ParticleRandom expected(0x10u);   // wraps modulo 2^32
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(property.NextFloat(), expected.NextFloat()) << axis;
}
