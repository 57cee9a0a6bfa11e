#pragma once

// Seeded particles and curves for the module tests: buffers whose every
// array holds varied values, and MinMaxCurve records of every mode, with
// polynomial forms or without (five keys never fit the two-segment form).

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleRandom.h"

namespace particlemoduletest
{
inline float DrawBetween(ParticleRandom& random, float low, float high)
{
    return low + (high - low) * random.NextFloat();
}

// n particles: ages 0..100 (and exactly 0 and 100 first), speeds up to 10,
// lifetimes 0.25..4 s, seeded colours, sizes and seeds; angular velocities,
// 3D rotations and 3D sizes on.
inline void FillParticles(ParticleBuffer& b, size_t n, uint32_t seed)
{
    ParticleRandom random(seed);
    b.Reserve(n + 4);
    b.Resize(n);
    b.EnableAngularVelocity();
    b.Enable3DRotation();
    b.Enable3DSize();
    for (size_t i = 0; i < n; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            b.position[axis][i] = DrawBetween(random, -1.0f, 1.0f);
            b.velocity[axis][i] = DrawBetween(random, -6.0f, 6.0f);
            b.animatedVelocity[axis][i] = DrawBetween(random, -1.0f, 1.0f);
            b.rotation[axis][i] = DrawBetween(random, -3.0f, 3.0f);
            b.angularVelocity[axis][i] = 0.0f;
            b.size[axis][i] = DrawBetween(random, 0.5f, 2.0f);
        }
        b.color[i] = ColorRGBA32(random.Next());
        b.randomSeed[i] = random.Next();
        b.agePercent[i] = i == 0 ? 0.0f : (i == 1 ? 100.0f : DrawBetween(random, 0.0f, 100.0f));
        b.invStartLifetime[i] = 1.0f / DrawBetween(random, 0.25f, 4.0f);
    }
}

inline Keyframe ModuleKey(float time, float value, float inSlope, float outSlope)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// keyCount keys from time 0 to 1 with seeded values and slopes.
inline void SeedModuleCurve(ParticleRandom& random, AnimationCurve& curve, int keyCount)
{
    std::vector<Keyframe> keys;
    for (int i = 0; i < keyCount; ++i)
    {
        float time = keyCount == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(keyCount - 1);
        keys.push_back(ModuleKey(time, DrawBetween(random, -2.0f, 2.0f), DrawBetween(random, -3.0f, 3.0f),
                           DrawBetween(random, -3.0f, 3.0f)));
    }
    curve.Assign(keys.data(), keys.data() + keys.size());
    curve.InvalidateCache();
}

// One curve of mode 0..3; polynomial forms valid unless fiveKeys. Mode 3
// keeps flat two-key curves (its constants are the first keys).
inline void SeedMinMaxCurve(ParticleRandom& random, MinMaxCurve& curve, int mode, bool fiveKeys)
{
    curve.minMaxState = static_cast<int16_t>(mode);
    curve.scalar = DrawBetween(random, -3.0f, 3.0f);
    if (mode == kMMCTwoConstants)
    {
        MinMaxCurve::SetConstantCurve(curve.maxCurve, curve.maxPolynomial, DrawBetween(random, -2.0f, 2.0f));
        MinMaxCurve::SetConstantCurve(curve.minCurve, curve.minPolynomial, DrawBetween(random, -2.0f, 2.0f));
        if (fiveKeys)
            SeedModuleCurve(random, curve.maxCurve, 5);
    }
    else
    {
        const int keys = fiveKeys ? 5 : 2 + static_cast<int>(random.Next() % 2u);
        SeedModuleCurve(random, curve.maxCurve, keys);
        SeedModuleCurve(random, curve.minCurve, keys);
    }
    curve.BuildPolynomials();
}

// A readable name of a curve case.
inline std::string CurveCaseName(int mode, bool fiveKeys)
{
    static const char* const kModes[] = {"constant", "curve", "two curves", "two constants"};
    return std::string(kModes[mode]) + (fiveKeys ? " (general)" : " (polynomial)");
}

// A gradient of colourKeys and alphaKeys keys at seeded times (first at 0,
// last at 65535 unless loose), colours and alphas.
inline Gradient SeedGradient(ParticleRandom& random, int colorKeys, int alphaKeys, bool loose)
{
    Gradient g;
    g.m_NumColorKeys = static_cast<uint8_t>(colorKeys);
    g.m_NumAlphaKeys = static_cast<uint8_t>(alphaKeys);
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        g.key[i] = ColorRGBA32(random.Next());
        g.ctime[i] = g.atime[i] = 0;
    }
    uint32_t ct = loose ? random.Next() % 9000u : 0u, at = loose ? random.Next() % 9000u : 0u;
    for (int i = 0; i < colorKeys; ++i)
    {
        g.ctime[i] = static_cast<uint16_t>(i + 1 == colorKeys && !loose ? 65535u : ct);
        ct = std::min<uint32_t>(ct + 1 + random.Next() % 16000u, 65535u);
    }
    for (int i = 0; i < alphaKeys; ++i)
    {
        g.atime[i] = static_cast<uint16_t>(i + 1 == alphaKeys && !loose ? 65535u : at);
        at = std::min<uint32_t>(at + 1 + random.Next() % 16000u, 65535u);
    }
    return g;
}
}  // namespace particlemoduletest
