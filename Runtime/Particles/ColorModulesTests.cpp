/*
 * Checks the colour modules at three levels: key tables against the direct gradient evaluation,
 * Apply against ApplyGeneral, and single cases with results worked out by hand. Start colours are
 * copied out of a ParticleBuffer into packed 32-bit vectors, which the modules then multiply in
 * place, so one buffer can serve several runs. Constant colours, key times and the fixed cases are
 * compared exactly, while sampled gradients get a tolerance in channel steps.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Runtime/Particles/ColorModules.h"
#include "Runtime/Particles/ParticleModuleMath.h"
#include "Runtime/Particles/Testing/ParticleModuleFixtures.h"

using namespace particlemoduletest;

namespace
{
std::vector<uint32_t> DrawnColors(const ParticleBuffer& b)
{
    std::vector<uint32_t> colors;
    for (size_t i = 0; i < b.GetCount(); ++i)
        colors.push_back(b.color[i].GetUInt32());
    return colors;
}

// Returns the widest gap among the four bytes of two packed colours. The casts to int come before
// the subtraction, so a smaller first byte gives a negative number for abs and not an unsigned
// wrap: 0x0A05 against 0x080B differs by 6 in the lowest byte and 2 in the next, which gives 6.
int LargestChannelDifference(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8)
        largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu)));
    return largest;
}

// Sets the first two colours only and relies on the key times and counts of a default Gradient,
// which the speed cases below read as the first colour at 0 and the second at 1.
Gradient TwoKeyGradient(ColorRGBA32 from, ColorRGBA32 to)
{
    Gradient g;
    g.key[0] = from;
    g.key[1] = to;
    return g;
}
}  // namespace

TEST(Particles_ColorModules, KeyTablesGiveTheGradientEvaluation)
{
    // Gradients whose colour and alpha keys share their times: at every key
    // time the table gives the evaluation exactly; between keys its weight,
    // from the segment's reciprocal (2^24 / length + 1), is at most one
    // 1/256 step above the evaluation's divided weight, so a channel differs
    // by at most 1.
    ParticleRandom random(71);
    int largestShared = 0;
    for (int k = 0; k < 60; ++k)
    {
        // Next() % 7 is 0 to 6, so a gradient gets 2 to 8 keys.
        const int keys = 2 + static_cast<int>(random.Next() % 7u);
        Gradient g = SeedGradient(random, keys, keys, k % 3 == 0);
        for (int i = 0; i < keys; ++i)
            g.atime[i] = g.ctime[i];
        BakedGradient table;
        g.BuildKeyTable(table);
        for (uint32_t j = 0; j < table.count; ++j)
        {
            // Table times are whole steps of 1/65535, so the division gives the normalized time of
            // the key itself.
            const float t = static_cast<float>(table.times[j]) / 65535.0f;
            ASSERT_EQ(EvaluateGradientKeyTable(table, t), EvaluateParticleGradient(g, t)) << k << " key " << j;
        }
        // Steps of 7 sample each gradient at 9363 times, the last being 65534.
        for (uint32_t time = 0; time <= 65535; time += 7)
        {
            const float t = static_cast<float>(time) / 65535.0f;
            largestShared = std::max(largestShared,
                                     LargestChannelDifference(EvaluateGradientKeyTable(table, t).GetUInt32(),
                                                              EvaluateParticleGradient(g, t).GetUInt32()));
        }
    }
    EXPECT_LE(largestShared, 1);
    // Colour and alpha keys at different times: the table's merged keys are
    // rounded colours as well, one more step at most.
    int largest = 0;
    for (int k = 0; k < 60; ++k)
    {
        // The two key counts are drawn separately and the alpha times stay as seeded, so colour
        // and alpha keys need not line up.
        Gradient g = SeedGradient(random, 2 + static_cast<int>(random.Next() % 7u),
                                  2 + static_cast<int>(random.Next() % 7u), k % 2 == 0);
        BakedGradient table;
        g.BuildKeyTable(table);
        for (uint32_t time = 0; time <= 65535; time += 13)
        {
            const float t = static_cast<float>(time) / 65535.0f;
            largest = std::max(largest, LargestChannelDifference(EvaluateGradientKeyTable(table, t).GetUInt32(),
                                                                 EvaluateParticleGradient(g, t).GetUInt32()));
        }
    }
    EXPECT_LE(largest, 2);
    // Fewer than two table keys: opaque white.
    BakedGradient empty;
    EXPECT_EQ(EvaluateGradientKeyTable(empty, 0.5f), ColorRGBA32(255, 255, 255, 255));
}

// Runs both modules in sequence over one copy of the colours through Apply and over another
// through ApplyGeneral. The second module multiplies what the first left, so a difference from the
// first carries into the second.
TEST(Particles_ColorModules, FastLoopsMatchTheGeneralLoopInEveryMode)
{
    ParticleRandom random(81);
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE(mode);
        ColorModule lifetime;
        ColorBySpeedModule speed;
        speed.range = Vector2f(1.0f, 8.0f);
        for (MinMaxGradient* g : {&lifetime.gradient, &speed.gradient})
        {
            g->minMaxState = static_cast<int16_t>(mode);
            const int keys = 2 + static_cast<int>(random.Next() % 7u);
            g->maxGradient = SeedGradient(random, keys, keys, false);
            g->minGradient = SeedGradient(random, keys, keys, true);
            // Shared colour and alpha times keep each table within one step of the evaluation.
            // With separate times a table may be two steps off, and the limit of 2 for both
            // modules together would no longer hold.
            for (int i = 0; i < keys; ++i)
            {
                g->maxGradient.atime[i] = g->maxGradient.ctime[i];
                g->minGradient.atime[i] = g->minGradient.ctime[i];
            }
            g->minColor = ColorRGBA32(random.Next());
            g->maxColor = ColorRGBA32(random.Next());
        }
        ParticleBuffer b;
        FillParticles(b, 500, 90 + mode);
        std::vector<uint32_t> fast = DrawnColors(b), general = DrawnColors(b);
        lifetime.Apply(b, fast.data());
        speed.Apply(b, fast.data());
        lifetime.ApplyGeneral(b, general.data());
        speed.ApplyGeneral(b, general.data());
        // Colours and random colours bit for bit; gradients through their
        // key tables within one step per channel and module.
        if (mode == kMMGColor || mode == kMMGRandomBetweenTwoColors)
        {
            EXPECT_EQ(fast, general);
        }
        else
        {
            // A module colour one step off moves a channel by at most one: 255 * 101 >> 8 is 100
            // and 255 * 102 >> 8 is 101. The second module can add one more, hence 2.
            for (size_t i = 0; i < fast.size(); ++i)
                ASSERT_LE(LargestChannelDifference(fast[i], general[i]), 2) << i;
        }
    }
}

TEST(Particles_ColorModules, Cases)
{
    ParticleBuffer b;
    FillParticles(b, 6, 5);
    const std::vector<uint32_t> start = DrawnColors(b);
    // White keeps every channel: 255 * 256 >> 8.
    {
        ColorModule module;
        std::vector<uint32_t> colors = start;
        module.Apply(b, colors.data());
        EXPECT_EQ(colors, start);
    }
    // A black constant: (c * 1) >> 8 = 0 for the colour, alpha kept.
    {
        // The constructor leaves the module disabled and Apply still multiplies, so the switch has
        // no effect inside Apply.
        ColorModule module;
        module.gradient.minMaxState = kMMGColor;
        module.gradient.maxColor = ColorRGBA32(0, 0, 0, 255);
        std::vector<uint32_t> colors = start;
        module.Apply(b, colors.data());
        for (size_t i = 0; i < colors.size(); ++i)
            EXPECT_EQ(colors[i], ColorRGBA32(0, 0, 0, ColorRGBA32(start[i]).a).GetUInt32());
    }
    // Random between colours: equal seeds, equal colours; the two modules
    // draw from different streams.
    {
        ColorModule lifetime;
        ColorBySpeedModule speed;
        for (MinMaxGradient* g : {&lifetime.gradient, &speed.gradient})
        {
            g->minMaxState = kMMGRandomBetweenTwoColors;
            g->minColor = ColorRGBA32(0, 0, 0, 0);
            g->maxColor = ColorRGBA32(255, 255, 255, 255);
        }
        ParticleBuffer same;
        FillParticles(same, 2, 6);
        // With seed and start colour made equal, any difference between the two particles could
        // only come from the draw.
        same.randomSeed[1] = same.randomSeed[0];
        same.color[0] = same.color[1] = ColorRGBA32(255, 255, 255, 255);
        std::vector<uint32_t> a = DrawnColors(same), c = DrawnColors(same);
        lifetime.Apply(same, a.data());
        speed.Apply(same, c.data());
        EXPECT_EQ(a[0], a[1]);
        EXPECT_EQ(c[0], c[1]);
        EXPECT_NE(a[0], c[0]);
        // Repeats the module's draw by hand: the particle's seed plus the module's constant, then
        // the first colour byte as blend weight. The constant is written out, so a changed value
        // in the header fails here.
        ParticleRandom stream(same.randomSeed[0] + 0x591BC05Cu);
        const uint32_t weight = stream.NextColorByte();
        EXPECT_EQ(a[0], MultiplyParticleColor(ColorRGBA32(255, 255, 255, 255),
                                              ColorRGBA32(BlendPackedColors(0u, 0xFFFFFFFFu, weight)))
                            .GetUInt32());
    }
    // By speed: slower than range x takes the colour at 0, faster than y the
    // colour at 1; a range written with y <= x reads at 0.
    struct SpeedCase
    {
        Vector2f range;
        float speed;
        ColorRGBA32 expected;
    };
    // With range (2, 4), speed 1 maps to (1 - 2) / 2 = -0.5 and is held at 0, and speed 9 maps to
    // 3.5 and is held at 1.
    const SpeedCase cases[] = {
        {Vector2f(2.0f, 4.0f), 1.0f, ColorRGBA32(255, 0, 0, 255)},
        {Vector2f(2.0f, 4.0f), 9.0f, ColorRGBA32(0, 0, 255, 255)},
        {Vector2f(4.0f, 4.0f), 9.0f, ColorRGBA32(255, 0, 0, 255)},
    };
    for (const SpeedCase& c : cases)
    {
        ColorBySpeedModule module;
        module.gradient.maxGradient = TwoKeyGradient(ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255));
        module.range = c.range;
        ParticleBuffer one;
        FillParticles(one, 1, 7);
        // Both velocity parts are cleared because the module reads the length of their sum; with
        // one axis set afterwards, that length is exactly the case's speed.
        for (int axis = 0; axis < 3; ++axis)
            one.velocity[axis][0] = one.animatedVelocity[axis][0] = 0.0f;
        one.velocity[2][0] = c.speed;
        // White input makes the result equal the module's colour, as 255 * (c + 1) >> 8 is c for
        // every channel value c.
        uint32_t color = 0xFFFFFFFFu;
        module.Apply(one, &color);
        EXPECT_EQ(ColorRGBA32(color), c.expected) << c.range.x << ", " << c.range.y << " at " << c.speed;
    }
    // Consistency: (2, 2) is stored as (1.999, 2).
    ColorBySpeedModule module;
    module.range = Vector2f(2.0f, 2.0f);
    module.CheckConsistency();
    EXPECT_EQ(module.range.x, 2.0f - 0.001f);
    EXPECT_EQ(module.range.y, 2.0f);
    float scale = 0.0f, offset = 0.0f;
    // The scale is 1 / (6 - 2) and the offset -2 / 4, so a speed of 4 would map to 4 * 0.25 - 0.5
    // = 0.5.
    SpeedRangeToScaleOffset(2.0f, 6.0f, scale, offset);
    EXPECT_EQ(scale, 0.25f);
    EXPECT_EQ(offset, -0.5f);
}
