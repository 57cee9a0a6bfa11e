#pragma once

// ParticleRandom: the one pseudo-random generator of all particle code
// (xorshift-128 over four 32-bit words). Per-particle values reseed a
// generator from the particle's seed plus a constant of the property, so a
// particle draws the same values in every step; the emission, initial,
// shape and collision modules keep generators of their own and step them.
// Plain value; any thread may use its own instance.

#include <cstdint>

struct ParticleRandom
{
    uint32_t x, y, z, w;

    // Seed 0: (0, 1, 0x6C078966, 0x714ACB3F).
    ParticleRandom() { Seed(0u); }
    explicit ParticleRandom(uint32_t seed) { Seed(seed); }

    // x = seed, then each next word is 1812433253 times the previous plus 1
    // (modulo 2^32).
    void Seed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    // One step; returns the new w.
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // A draw in [0, 1]: the low 23 bits times the float with bits 0x34000001
    // (one unit above 2^-23), in single precision; 1.0 only when all 23 bits
    // are set.
    float NextFloat() { return static_cast<float>(Next() & 0x7FFFFFu) * kFloatDrawScale; }

    // A colour weight in 0..255: bits 15-22 of the step.
    uint8_t NextColorByte() { return static_cast<uint8_t>((Next() >> 15) & 0xFFu); }

    static constexpr float kFloatDrawScale = 1.1920930376163597e-07f;
};

// The generator of one particle property: the particle's seed plus the
// property's constant; its first three steps serve x, y and z.
inline ParticleRandom MakeParticlePropertyRandom(uint32_t particleSeed, uint32_t propertyConstant)
{
    return ParticleRandom(particleSeed + propertyConstant);
}
