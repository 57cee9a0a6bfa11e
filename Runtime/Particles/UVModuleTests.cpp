/*
 * Checks the sheet animation module through single particles with known ages and through random
 * settings. SheetPositionOf runs Apply on a one-particle buffer, and SheetFrame turns the position
 * into a frame number that can be worked out by hand. The tests cover the correction of read
 * values, the row and cycle arithmetic, the agreement of the two loops and the packed sheet word.
 * Settings are passed through CheckConsistency before Apply is called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Particles/Testing/ParticleModuleFixtures.h"
#include "Runtime/Particles/UVModule.h"

using namespace particlemoduletest;

namespace
{
// Compares floats by their bits, which is stricter than ==: 0 and -0 differ, and a NaN matches
// only the same NaN.
uint32_t SheetBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The renderer's frame of a sheet position.
int SheetFrame(float position, int tilesX, int tilesY)
{
    // The cast drops the fraction, so 0.49995 on 16 tiles is 7.9992 and gives frame 7.
    return static_cast<int>(position * static_cast<float>(tilesX * tilesY));
}

float SheetPositionOf(UVModule& module, float agePercent, uint32_t seed)
{
    ParticleBuffer b;
    b.Resize(1);
    b.agePercent[0] = agePercent;
    b.randomSeed[0] = seed;
    // A value Apply cannot produce, so a missing write would show up in the expectations.
    float position = -1.0f;
    module.Apply(b, &position);
    return position;
}
}  // namespace

TEST(Particles_UVModule, ReadValuesAreCorrectedInOrder)
{
    struct Case
    {
        int32_t animationType, tilesX, tilesY, rowIndex;
        float cycles, frameScalar, startScalar;
        int32_t expectType, expectX, expectY, expectRow;
        float expectCycles, expectFrame, expectStart;
    };
    // The rows exercise the order of the corrections. In the first, tilesY 0 becomes 1 before row
    // 5 is limited, so the row ends at 0; in the third, 20000 rows become 16383 and row 30000
    // becomes 16382.
    const Case cases[] = {
        {7, 4, 0, 5, 2.7f, 0.5f, 0.2f, 1, 4, 1, 0, 2.0f, 0.5f, 0.2f},
        {-3, -2, 3, -1, 1.9f, 2.0f, -1.0f, 0, 1, 3, 0, 1.0f, 0.9999f, 0.0f},
        {1, 70000, 20000, 30000, -4.0f, NAN, 0.99995f, 1, 16383, 16383, 16382, 1.0f, 0.0f, 0.9999f},
        {0, 2, 5, 3, NAN, 0.25f, 0.5f, 0, 2, 5, 3, 1.0f, 0.25f, 0.5f},
    };
    for (const Case& c : cases)
    {
        UVModule m;
        m.animationType = c.animationType;
        m.tilesX = c.tilesX;
        m.tilesY = c.tilesY;
        m.rowIndex = c.rowIndex;
        m.cycles = c.cycles;
        m.frameOverTime.scalar = c.frameScalar;
        m.startFrame.scalar = c.startScalar;
        // Cleared on purpose, so that the last expectation proves the polynomials were rebuilt.
        m.frameOverTime.polynomialValid = false;
        m.CheckConsistency();
        EXPECT_EQ(m.animationType, c.expectType);
        EXPECT_EQ(m.tilesX, c.expectX);
        EXPECT_EQ(m.tilesY, c.expectY);
        EXPECT_EQ(m.rowIndex, c.expectRow);
        EXPECT_EQ(m.cycles, c.expectCycles);
        EXPECT_EQ(m.frameOverTime.scalar, c.expectFrame);
        EXPECT_EQ(m.startFrame.scalar, c.expectStart);
        EXPECT_TRUE(m.frameOverTime.polynomialValid);
    }
}

TEST(Particles_UVModule, Cases)
{
    // A 4 x 4 sheet with the default curves: age 50 % is at 0.49995, frame 7.
    {
        UVModule m;
        m.tilesX = m.tilesY = 4;
        m.CheckConsistency();
        const float position = SheetPositionOf(m, 50.0f, 123);
        EXPECT_FLOAT_EQ(position, 0.49995f);
        EXPECT_EQ(SheetFrame(position, 4, 4), 7);
        EXPECT_EQ(SheetFrame(SheetPositionOf(m, 0.0f, 1), 4, 4), 0);
        // Full age gives 0.9999 * 16 = 15.9984, the last frame, with no wrap to the first.
        EXPECT_EQ(SheetFrame(SheetPositionOf(m, 100.0f, 1), 4, 4), 15);
    }
    // Two cycles run through the sheet twice.
    {
        UVModule m;
        m.tilesX = m.tilesY = 2;
        m.cycles = 2.7f;
        m.CheckConsistency();
        // The 2.7 cycles were cut to 2. Age 30 % gives 0.29997 * 2 = 0.59994, frame 2 of 4; age 55
        // % gives 1.09989, which wraps to 0.09989 and frame 0.
        EXPECT_EQ(SheetFrame(SheetPositionOf(m, 30.0f, 1), 2, 2), 2);
        EXPECT_EQ(SheetFrame(SheetPositionOf(m, 55.0f, 1), 2, 2), 0);
    }
    // One row, fixed row 2 of 4: every position in [0.5, 0.75).
    {
        UVModule m;
        m.tilesX = 3;
        m.tilesY = 4;
        m.animationType = UVModule::kSingleRow;
        // Random rows are on by default and would override the row index.
        m.randomRow = false;
        m.rowIndex = 2;
        m.CheckConsistency();
        // Steps of 2.5 are exact in binary, so the sweep really reaches age 100, where a position
        // could slip into the next row.
        for (float age = 0.0f; age <= 100.0f; age += 2.5f)
        {
            const float position = SheetPositionOf(m, age, 9);
            EXPECT_GE(position, 0.5f) << age;
            EXPECT_LT(position, 0.75f) << age;
        }
    }
    // Random rows: each particle keeps one row, and rows differ.
    {
        UVModule m;
        m.tilesX = 2;
        m.tilesY = 4;
        m.animationType = UVModule::kSingleRow;
        m.CheckConsistency();
        bool rows[4] = {};
        for (uint32_t seed = 0; seed < 64; ++seed)
        {
            // Each row spans a quarter of the sheet, so multiplying by 4 and truncating gives the
            // row number.
            const int row = static_cast<int>(SheetPositionOf(m, 10.0f, seed) * 4.0f);
            EXPECT_EQ(row, static_cast<int>(SheetPositionOf(m, 90.0f, seed) * 4.0f));
            // The offset is spelled out instead of using the constant, so changing the constant
            // fails here. For these small seeds the unsigned subtraction wraps around, as it does
            // in the module.
            ParticleRandom stream(seed - 1353703356u);
            EXPECT_EQ(row, static_cast<int>(std::floor(4.0f * stream.NextFloat()))) << seed;
            rows[row] = true;
        }
        EXPECT_TRUE(rows[0] && rows[1] && rows[2] && rows[3]);
    }
    // Start frame 0.5 on a 2 x 1 sheet: a newborn particle shows frame 1.
    {
        UVModule m;
        m.tilesX = 2;
        m.startFrame.scalar = 0.5f;
        m.CheckConsistency();
        // At age 0 the frame curve adds nothing, so the position is the start frame alone: 0.5 * 2
        // = 1.
        EXPECT_EQ(SheetFrame(SheetPositionOf(m, 0.0f, 4), 2, 1), 1);
    }
}

TEST(Particles_UVModule, FastLoopMatchesTheGeneralLoop)
{
    ParticleRandom picker(91);
    for (int k = 0; k < 40; ++k)
    {
        UVModule m;
        ParticleRandom random(700 + k);
        SeedMinMaxCurve(random, m.frameOverTime, k % 4, picker.Next() % 3u == 0);
        // Together with k % 4 above, this runs through all 16 pairs of curve kinds in the first 16
        // rounds.
        SeedMinMaxCurve(random, m.startFrame, (k / 4) % 4, picker.Next() % 3u == 0);
        m.tilesX = 1 + static_cast<int>(picker.Next() % 5u);
        m.tilesY = 1 + static_cast<int>(picker.Next() % 5u);
        m.animationType = static_cast<int>(picker.Next() % 2u);
        m.randomRow = picker.Next() % 2u == 0;
        // May lie past the last row; CheckConsistency below brings it back into range.
        m.rowIndex = static_cast<int>(picker.Next() % 5u);
        m.cycles = static_cast<float>(1 + picker.Next() % 3u);
        m.CheckConsistency();
        ParticleBuffer b;
        FillParticles(b, 100, 80 + k);
        std::vector<float> fast(100), general(100);
        m.Apply(b, fast.data());
        m.ApplyGeneral(b, general.data());
        for (size_t i = 0; i < 100; ++i)
        {
            // Exact bits are required: the shortcuts may save work but not change even the
            // rounding.
            ASSERT_EQ(SheetBits(fast[i]), SheetBits(general[i])) << k << " " << i;
            EXPECT_GE(fast[i], 0.0f);
            EXPECT_LT(fast[i], 1.0f);
        }
    }
}

TEST(Particles_UVModule, SheetWordPacksTilesAndTheChannelMask)
{
    EXPECT_EQ(UVModule::PackSheetFlags(1, 1, -1, false), 1u | (1u << 14));
    EXPECT_EQ(UVModule::PackSheetFlags(4, 3, -1, true), 4u | (3u << 14) | 0xF0000000u);
    // Only the low four bits of 0x12 survive, which leaves 2.
    EXPECT_EQ(UVModule::PackSheetFlags(4, 3, 0x12, true), 4u | (3u << 14) | (2u << 28));
    // Counts past 14 bits do not spill into the other fields.
    EXPECT_EQ(UVModule::PackSheetFlags(16384, 70000, 1, true), 16383u | (16383u << 14) | (1u << 28));
    // Counts below 1 are raised to 1, and the mask is left out because no sheet positions are
    // made.
    EXPECT_EQ(UVModule::PackSheetFlags(0, -5, 1, false), 1u | (1u << 14));
}
