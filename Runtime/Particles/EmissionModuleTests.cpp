/*
 * Tests the emission module through ComputeEmission, CheckConsistency and its stored form. The
 * counting tests set the fields directly, mostly without CheckConsistency, so negative, NaN and
 * reversed values reach the counting code as they are. Burst tests set the rate to 0, which leaves
 * the total to the bursts alone. A small struct writes the version 1 layout, so that reading older
 * data can be checked against known values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Per-second emission does not use the velocity, and per-distance emission gets an amount of 0
// from it.
const Vector3f kStill(0.0f, 0.0f, 0.0f);

// The polynomials are rebuilt after the scalar is written, as the module's constructor does too.
// The value is not corrected, so a negative or NaN rate stays in place.
void SetEmissionRate(EmissionModule& module, float rate)
{
    module.rate.scalar = rate;
    module.rate.BuildPolynomials();
}

// The module's fields as the first layout stored them (no maximum counts).
struct FirstEmissionLayout
{
    // The same type name as the real module, so the written data presents itself as an
    // EmissionModule.
    static const char* GetTypeString() { return "EmissionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The struct has no module base class, so it writes the switch and the alignment itself to
        // match what precedes the module's own fields.
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.SetVersion(1);
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(rate, "rate");
        const char* counts[4] = {"cnt0", "cnt1", "cnt2", "cnt3"};
        const char* times[4] = {"time0", "time1", "time2", "time3"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(cnt[i], counts[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(time[i], times[i]);
        transfer.Transfer(burstCount, "m_BurstCount");
    }
    bool enabled = true;
    int32_t type = 0;
    MinMaxCurve rate;
    // The first count differs from the constructor's 30 and from the other slots, so a maximum
    // that was not filled in on reading would show.
    int32_t cnt[4] = {12, 3, 4, 5};
    float time[4] = {0.5f, 1.0f, 1.5f, 2.0f};
    int32_t burstCount = 2;
};
}  // namespace

TEST(Particles_EmissionModule, RateCountsCarryAndSpacing)
{
    EmissionModule module;
    module.SeedRandom(7);
    EmissionState state;
    // The default rate of 10 over 0.1 seconds is an amount of 1, so one particle is released,
    // nothing is carried and the spacing is 1 / 1.
    ParticleEmissionCount count = module.ComputeEmission(state, kStill, 0.0f, 0.1f, 0.1f, 5.0f);
    EXPECT_EQ(count.rateCount, 1u);
    EXPECT_EQ(count.total, 1u);
    EXPECT_FLOAT_EQ(state.spacing, 1.0f);

    // Three steps of 0.05 s: the carry reaches 1 at the second.
    EmissionModule halves;
    EmissionState halfState;
    std::vector<uint32_t> counts;
    float t = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Each step adds 10 * 0.05 = 0.5: the sums are 0.5, 1.0 and 0.5, which release 0, 1 and 0.
        // The spacing of 1 / 0.5 = 2 is longer than a step.
        const float next = t + 0.05f;
        counts.push_back(halves.ComputeEmission(halfState, kStill, t, next, 0.05f, 5.0f).total);
        t = next;
    }
    EXPECT_EQ(counts, (std::vector<uint32_t>{0, 1, 0}));
    EXPECT_FLOAT_EQ(halfState.spacing, 2.0f);
}

TEST(Particles_EmissionModule, RatesThatEmitNothingOrTooMuch)
{
    struct Row
    {
        const char* name;
        float rate;
        uint32_t expected;
        float carryAfter;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The cap 2147483520 is 2^31 - 128, the largest float below 2^31. Reaching it drops the carry,
    // while a rate counted as 0 leaves the carry of 0.25 for later steps.
    const Row rows[] = {
        {"negative keeps the carry", -3.0f, 0u, 0.25f},
        {"not a number emits nothing", std::numeric_limits<float>::quiet_NaN(), 0u, 0.25f},
        {"infinite is cut to the room left", inf, 2147483520u, 0.0f},
        {"huge is cut to the room left", 1e30f, 2147483520u, 0.0f},
    };
    for (const Row& row : rows)
    {
        EmissionModule module;
        SetEmissionRate(module, row.rate);
        EmissionState state;
        state.carry = 0.25f;
        const ParticleEmissionCount count = module.ComputeEmission(state, kStill, 1.0f, 1.5f, 0.5f, 5.0f);
        EXPECT_EQ(count.rateCount, row.expected) << row.name;
        EXPECT_EQ(count.total, row.expected) << row.name;
        EXPECT_EQ(state.carry, row.carryAfter) << row.name;
        if (row.expected == 0)
            EXPECT_EQ(state.spacing, 1.0f) << row.name;
    }
}

TEST(Particles_EmissionModule, BurstsFireInTheirIntervalAndAtTheWrap)
{
    struct Row
    {
        const char* name;
        float t0, t1;
        float burstTime;
        uint32_t expectedBursts;
    };
    // A t1 below t0 marks a wrap. The step from 4.95 to 0.05 covers 0 up to 0.05 and 4.95 up to
    // just past 5, so bursts at 0 and at 5 both fire in it; a step that ends at 5 without a wrap
    // leaves the burst at 5 out.
    const Row rows[] = {
        {"at the start of the interval", 1.0f, 1.1f, 1.0f, 6u},
        {"at the end of the interval is not in it", 0.9f, 1.0f, 1.0f, 0u},
        {"time 0 on the first step", 0.0f, 0.1f, 0.0f, 6u},
        {"time 0 in the wrapping step", 4.95f, 0.05f, 0.0f, 6u},
        {"at the duration in the wrapping step", 4.95f, 0.05f, 5.0f, 6u},
        {"at the duration without a wrap", 4.9f, 5.0f, 5.0f, 0u},
        {"before the interval", 2.0f, 2.1f, 1.0f, 0u},
    };
    for (const Row& row : rows)
    {
        EmissionModule module;
        SetEmissionRate(module, 0.0f);
        module.m_BurstCount = 1;
        module.time[0] = row.burstTime;
        // Equal limits fix the count at 6, so no draw blurs whether the burst fired.
        module.cnt[0] = module.cntmax[0] = 6;
        EmissionState state;
        const ParticleEmissionCount count = module.ComputeEmission(state, kStill, row.t0, row.t1, 0.1f, 5.0f);
        EXPECT_EQ(count.rateCount, 0u) << row.name;
        EXPECT_EQ(count.total, row.expectedBursts) << row.name;
    }
}

TEST(Particles_EmissionModule, BurstLimitsDrawTheirCounts)
{
    struct Row
    {
        int32_t cnt, cntmax;
        int64_t lo, hi;
    };
    // lo and hi are the smallest and largest totals expected. The limits -10 and -5 draw negative
    // counts only, which all become 0.
    const Row rows[] = {{30, 40, 30, 39}, {40, 30, 31, 40}, {30, 30, 30, 30}, {-10, -5, 0, 0}};
    for (const Row& row : rows)
    {
        EmissionModule module;
        SetEmissionRate(module, 0.0f);
        module.m_BurstCount = 1;
        module.cnt[0] = row.cnt;
        module.cntmax[0] = row.cntmax;
        std::set<int64_t> seen;
        // The module and its generator live through all 2000 steps, while the state is new each
        // time. The burst keeps its default time 0, which lies inside every step from 0 to 0.1.
        for (int i = 0; i < 2000; ++i)
        {
            EmissionState state;
            seen.insert(module.ComputeEmission(state, kStill, 0.0f, 0.1f, 0.1f, 5.0f).total);
        }
        EXPECT_EQ(*seen.begin(), row.lo) << row.cnt << "/" << row.cntmax;
        EXPECT_EQ(*seen.rbegin(), row.hi) << row.cnt << "/" << row.cntmax;
        // Together with the two ends, the number of distinct totals shows that each value of the
        // range came up: 30 to 39 needs 10 of them.
        EXPECT_EQ(static_cast<int64_t>(seen.size()), row.hi - row.lo + 1) << row.cnt << "/" << row.cntmax;
    }

    // The largest limits differ by more than 31 bits.
    EmissionModule wide;
    SetEmissionRate(wide, 0.0f);
    wide.m_BurstCount = 1;
    // The difference of these limits is 4294967295, which does not fit a signed 32-bit integer, so
    // the subtraction has to be done in 64 bits. Negative draws count as 0 and the upper limit
    // itself is not reached.
    wide.cnt[0] = std::numeric_limits<int32_t>::min();
    wide.cntmax[0] = std::numeric_limits<int32_t>::max();
    EmissionState state;
    EXPECT_LE(wide.ComputeEmission(state, kStill, 0.0f, 0.1f, 0.1f, 5.0f).total,
              static_cast<uint32_t>(std::numeric_limits<int32_t>::max()));
}

TEST(Particles_EmissionModule, BurstCountIsClampedOnRead)
{
    struct Row
    {
        int32_t burstCount;
        int expectedUsed;
    };
    for (const Row& row : {Row{9, 4}, Row{-3, 0}, Row{2, 2}})
    {
        EmissionModule module;
        SetEmissionRate(module, 0.0f);
        module.m_BurstCount = row.burstCount;
        // All four slots fire one particle at time 0, so the total equals the number of bursts in
        // use.
        for (int i = 0; i < EmissionModule::kMaxBursts; ++i)
            module.cnt[i] = module.cntmax[i] = 1;
        EXPECT_EQ(module.GetBurstCount(), row.expectedUsed);
        EmissionState state;
        EXPECT_EQ(module.ComputeEmission(state, kStill, 0.0f, 0.1f, 0.1f, 5.0f).total,
                  static_cast<uint32_t>(row.expectedUsed));
    }
}

TEST(Particles_EmissionModule, PerDistanceIgnoresBurstsAndOtherTypesArePerSecond)
{
    EmissionModule module;
    module.m_Type = kParticleEmitOverDistance;
    // The burst in use has the default count 30 at time 0; per second it would add 30 to the first
    // step.
    module.m_BurstCount = 1;
    EmissionState state;
    EXPECT_EQ(module.ComputeEmission(state, kStill, 0.0f, 0.1f, 0.1f, 5.0f).total, 0u);
    // 10 per unit, 2 units per second for 0.5 s.
    EXPECT_EQ(module.ComputeEmission(state, Vector3f(2.0f, 0.0f, 0.0f), 0.1f, 0.6f, 0.5f, 5.0f).total, 10u);

    EmissionModule other;
    // The default rate over 0.1 seconds then gives one particle although the emitter stands still,
    // which per-distance emission would not.
    other.m_Type = 5;
    EXPECT_FALSE(other.IsPerDistance());
    EmissionState otherState;
    EXPECT_EQ(other.ComputeEmission(otherState, kStill, 0.0f, 0.1f, 0.1f, 5.0f).total, 1u);
}

// Two modules with equal seeds and settings must agree at every step. The first burst draws 1 to
// 49 and the second, with reversed limits, 4 to 20, so both draw directions take part.
TEST(Particles_EmissionModule, SeededModulesCountAlike)
{
    EmissionModule a, b;
    for (EmissionModule* m : {&a, &b})
    {
        m->SeedRandom(99);
        m->m_BurstCount = 2;
        m->cnt[0] = 1;
        m->cntmax[0] = 50;
        m->time[1] = 0.05f;
        m->cnt[1] = 20;
        m->cntmax[1] = 3;
    }
    EmissionState sa, sb;
    float t = 0.0f;
    for (int i = 0; i < 100; ++i)
    {
        // The fmod folds the time back into a cycle of 1 second, so next falls below t about every
        // 14 steps and the wrapping path runs as well.
        const float next = std::fmod(t + 0.07f, 1.0f);
        EXPECT_EQ(a.ComputeEmission(sa, kStill, t, next, 0.07f, 1.0f).total,
                  b.ComputeEmission(sb, kStill, t, next, 0.07f, 1.0f).total);
        t = next;
    }
}

TEST(Particles_EmissionModule, CheckConsistency)
{
    EmissionModule module;
    SetEmissionRate(module, -4.0f);
    // Slots 0 to 2 are in use; slot 3 gets the same reversed limits as slot 0 to show where the
    // correction stops.
    module.m_BurstCount = 3;
    module.time[0] = std::numeric_limits<float>::quiet_NaN();
    module.time[1] = -2.0f;
    module.time[2] = 1.5f;
    module.cnt[0] = 10;
    module.cntmax[0] = 5;
    module.cnt[3] = 10;
    module.cntmax[3] = 5;
    module.CheckConsistency();
    EXPECT_EQ(module.rate.scalar, 0.0f);
    EXPECT_EQ(module.time[0], 0.0f);
    EXPECT_EQ(module.time[1], 0.0f);
    EXPECT_EQ(module.time[2], 1.5f);
    // The maximum is raised to the count of 10; the count itself is not lowered to 5.
    EXPECT_EQ(module.cntmax[0], 10);
    // Bursts past the count are left alone.
    EXPECT_EQ(module.cntmax[3], 5);

    EmissionModule unknown;
    SetEmissionRate(unknown, std::numeric_limits<float>::quiet_NaN());
    unknown.CheckConsistency();
    EXPECT_EQ(unknown.rate.scalar, 0.0f);
}

// Checks the stored layout in three ways: the field names in order, a write and read of the
// current version, and a read of version 1 data.
TEST(Particles_EmissionModule, StoredFormOrderAndFirstLayout)
{
    EmissionModule module;
    TypeTree tree;
    serializetest::BuildTypeTree(module, tree);
    std::vector<std::string> names;
    for (const TypeTreeIterator& child : settingstest::ChildrenOf(tree.Root()))
        names.push_back(child.Name());
    const std::vector<std::string> expected = {"enabled", "m_Type", "rate", "cnt0", "cnt1", "cnt2",
                                               "cnt3", "cntmax0", "cntmax1", "cntmax2", "cntmax3", "time0",
                                               "time1", "time2", "time3", "m_BurstCount"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 2);

    module.m_Type = 1;
    module.cnt[2] = 7;
    module.cntmax[2] = 9;
    module.time[2] = 0.75f;
    module.m_BurstCount = 3;
    // A default module holds other values in each field compared below, so a field that was not
    // read would fail its check.
    EmissionModule copy;
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(module);
    ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(bytes, copy).failed);
    EXPECT_EQ(copy.m_Type, 1);
    EXPECT_EQ(copy.cnt[2], 7);
    EXPECT_EQ(copy.cntmax[2], 9);
    EXPECT_EQ(copy.time[2], 0.75f);
    EXPECT_EQ(copy.m_BurstCount, 3);

    FirstEmissionLayout first;
    TypeTree firstTree;
    serializetest::BuildTypeTree(first, firstTree);
    EmissionModule read;
    // The type tree describes the layout the bytes were written in, so the reader can match fields
    // by name and see version 1.
    ASSERT_FALSE(serializetest::ReadWithTypeTree(firstTree, serializetest::WriteBytes(first), read).failed);
    EXPECT_EQ(read.cnt[0], 12);
    EXPECT_EQ(read.cntmax[0], 12);
    // Slot 3 is filled from its count although only two bursts are in use, as the upgrade runs
    // over all four slots.
    EXPECT_EQ(read.cntmax[3], 5);
    EXPECT_EQ(read.time[1], 1.0f);
    EXPECT_EQ(read.m_BurstCount, 2);
}
