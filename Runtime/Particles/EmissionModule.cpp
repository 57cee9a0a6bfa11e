/*
 * Turns a step of the system's cycle into a particle count: the rate gives a fractional amount,
 * whose whole part is released and whose rest is carried to the next step in EmissionState, and
 * bursts whose time falls in the step are added on top. The rate draw and the burst draws share
 * one generator, so their order decides what a given seed produces. Counts are summed in 64 bits
 * and capped at 32. Fields may hold unchecked values, so the counting code copes with NaN,
 * reversed limits and a burst count out of range.
 */
#include "Runtime/Particles/EmissionModule.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr float kMinSpacingAmount = 0.0001f;
// CountBursts leaves out its upper end, so a wrapping step reaches this far past the duration to
// include a burst set exactly at it.
constexpr float kWrapBurstMargin = 0.0001f;
// The most rate particles one step releases: a float just below 2^31, so the
// conversion to an integer is always defined.
constexpr float kMaxRateParticles = 2147483520.0f;

// These names identify the fields in stored data; renaming one would leave its old values unread.
const char* const kBurstTimeNames[EmissionModule::kMaxBursts] = {"time0", "time1", "time2", "time3"};
const char* const kBurstCountNames[EmissionModule::kMaxBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
const char* const kBurstCountMaxNames[EmissionModule::kMaxBursts] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};

// A rate value that emits: negative and not-a-number rates count as 0.
float EmittingRate(float value)
{
    return value > 0.0f ? value : 0.0f;
}
}  // namespace

EmissionModule::EmissionModule() : ParticleSystemModule(true), m_Type(kParticleEmitOverTime), m_BurstCount(0)
{
    rate.scalar = 10.0f;
    rate.BuildPolynomials();
    for (int i = 0; i < kMaxBursts; ++i)
    {
        time[i] = 0.0f;
        cnt[i] = 30;
        cntmax[i] = 30;
    }
}

// Copies all four burst slots, including those past m_BurstCount. A new setting has to be added
// here as well as in Transfer.
void EmissionModule::CopySettingsFrom(const EmissionModule& other)
{
    m_Type = other.m_Type;
    rate = other.rate;
    for (int i = 0; i < kMaxBursts; ++i)
    {
        time[i] = other.time[i];
        cnt[i] = other.cnt[i];
        cntmax[i] = other.cntmax[i];
    }
    m_BurstCount = other.m_BurstCount;
}

int EmissionModule::GetBurstCount() const
{
    return std::clamp<int32_t>(m_BurstCount, 0, kMaxBursts);
}

// The lower index limit can be drawn and the other end cannot: 30 and 40 give 30 + Next() % 10, so
// 30 to 39, while 40 and 30 give 31 to 40. Equal limits use no generator step, and a negative
// result counts as 0.
uint32_t EmissionModule::DrawFirstBurstCount()
{
    if (GetBurstCount() == 0)
        return 0;
    const int64_t lo = cnt[0];
    const int64_t hi = cntmax[0];
    int64_t count = lo;
    if (lo < hi)
        count = lo + static_cast<int64_t>(m_Random.Next() % static_cast<uint64_t>(hi - lo));
    else if (hi < lo)
        count = lo - static_cast<int64_t>(m_Random.Next() % static_cast<uint64_t>(lo - hi));
    return count > 0 ? static_cast<uint32_t>(std::min<int64_t>(count, std::numeric_limits<uint32_t>::max())) : 0u;
}

uint32_t EmissionModule::CountBursts(float from, float to)
{
    uint64_t total = 0;
    const int bursts = GetBurstCount();
    for (int i = 0; i < bursts; ++i)
    {
        // The interval is half open, so a burst on the border of two steps fires once, in the
        // later one. A NaN time fails the comparison and never fires.
        if (!(from <= time[i] && time[i] < to))
            continue;
        const int64_t lo = cnt[i];
        const int64_t hi = cntmax[i];
        int64_t count = lo;
        if (lo < hi)
            count = lo + static_cast<int64_t>(m_Random.Next() % static_cast<uint64_t>(hi - lo));
        else if (hi < lo)
            count = lo - static_cast<int64_t>(m_Random.Next() % static_cast<uint64_t>(lo - hi));
        if (count > 0)
            total += static_cast<uint64_t>(count);
    }
    return static_cast<uint32_t>(std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max()));
}

ParticleEmissionCount EmissionModule::ComputeEmission(EmissionState& state, const Vector3f& emitterVelocity, float t0,
                                                      float t1, float dt, float duration)
{
    // Drawn before the branches and the bursts, so each call takes this step whatever the emission
    // type.
    const float r = m_Random.NextFloat();
    const bool perDistance = IsPerDistance();
    float amount = 0.0f;
    float a = 0.0f, b = 0.0f;
    bool wrapped = false;
    if (perDistance)
    {
        amount = EmittingRate(rate.Evaluate(t1 / duration, r)) * dt * Magnitude(emitterVelocity);
    }
    else
    {
        a = std::max(t0, 0.0f);
        b = std::max(t1, 0.0f);
        float l = b;
        // A step from 4.95 to 0.05 in a 5 second cycle adds 0.05 seconds at the rate of the new
        // cycle to 0.05 seconds at the rate of the old cycle's end.
        wrapped = b < a;
        if (wrapped)
        {
            amount = b * EmittingRate(rate.Evaluate(b / duration, r));
            l = duration;
        }
        amount += (l - a) * EmittingRate(rate.Evaluate(l / duration, r));
    }
    // An infinite rate times a zero length or speed is NaN, which this test turns into 0 as well.
    if (!(amount > 0.0f))
        amount = 0.0f;

    // Spacing is measured in steps: an amount of 2.5 gives 0.4. Tiny amounts use 1, which also
    // avoids dividing by zero.
    state.spacing = amount >= kMinSpacingAmount ? 1.0f / amount : 1.0f;
    float total = amount + state.carry;
    ParticleEmissionCount count;
    // The negated test also catches infinity and NaN, whose conversion to an integer would be
    // undefined.
    if (!(total < kMaxRateParticles))
    {
        count.rateCount = static_cast<uint32_t>(kMaxRateParticles);
        state.carry = 0.0f;
    }
    else
    {
        const float whole = std::trunc(total);
        count.rateCount = static_cast<uint32_t>(whole);
        state.carry = total - whole;
    }
    uint64_t sum = count.rateCount;
    if (!perDistance)
    {
        float upper = b;
        if (wrapped)
        {
            // The start of the new cycle is counted before the end of the old one; swapping the
            // calls would change seeded results.
            sum += CountBursts(0.0f, b);
            upper = duration + kWrapBurstMargin;
        }
        sum += CountBursts(a, upper);
    }
    count.total = static_cast<uint32_t>(std::min<uint64_t>(sum, std::numeric_limits<uint32_t>::max()));
    return count;
}

void EmissionModule::CheckConsistency()
{
    // A rate that is not a number counts as 0, as a negative one.
    rate.scalar = rate.scalar > 0.0f ? rate.scalar : 0.0f;
    rate.BuildPolynomials();
    const int bursts = GetBurstCount();
    for (int i = 0; i < bursts; ++i)
    {
        time[i] = time[i] > 0.0f ? time[i] : 0.0f;
        cntmax[i] = std::max(cntmax[i], cnt[i]);
    }
}

template<class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(rate, "rate");
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(cnt[i], kBurstCountNames[i]);
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(cntmax[i], kBurstCountMaxNames[i]);
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(time[i], kBurstTimeNames[i]);
    transfer.Transfer(m_BurstCount, "m_BurstCount");
    transfer.Align();
    // Without this, cntmax would keep the value it had before reading: a stored count of 12 beside
    // the constructor's 30 would draw 12 to 29.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
    {
        for (int i = 0; i < kMaxBursts; ++i)
            cntmax[i] = cnt[i];
    }
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(EmissionModule)
