/*
 * Checks the wind record in two ways: a long run is compared bit for bit with ReferenceWind, a
 * second model of the same arithmetic, and smaller tests pin single rules with values worked by
 * hand. In the long run both sides get the same inputs and times, and each draws from its own
 * generator started at the same words, so a missed, extra or reordered draw shifts the gusts that
 * follow. Tests that run gusts or draw directly hold a ScopedWindRandom, because the record's
 * generator is shared by the whole process. Many cases write the record's public state directly
 * instead of stepping up to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Particles/WindZone/VegetationWindState.h"

namespace
{

// Restarts the shared generator at seed 0 for the test's duration and puts
// the previous words back afterwards.
struct ScopedWindRandom
{
    ParticleRandom saved;
    // saved is copied in the initialiser list, before the body replaces the shared words;
    // assigning it after the reseed would lose them.
    ScopedWindRandom() : saved(GetVegetationWindRandom()) { GetVegetationWindRandom() = ParticleRandom(0u); }
    // Runs also when an ASSERT leaves the test early, so a failing test doesn't change the draws
    // of the next one.
    ~ScopedWindRandom() { GetVegetationWindRandom() = saved; }
};

// Comparing bits is stricter than comparing values: it tells 0 from -0, and it lets two identical
// NaNs match.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// The last term adds 0, 0.026, 0.052, 0.013, 0.039 and then repeats, so the table isn't a straight
// line. On a straight line, blending the wrong pair of samples could still land on the right
// value.
void FillTable(float* table, float first, float step)
{
    for (int k = 0; k < kVegetationWindStrengthSamples; ++k)
        table[k] = first + step * static_cast<float>(k) + 0.013f * static_cast<float>((k * 7) % 5);
}

// A table of one value, for a quantity that must not vary with strength.
void FillTable(float* table, float value)
{
    for (int k = 0; k < kVegetationWindStrengthSamples; ++k)
        table[k] = value;
}

// Settings with every table distinct and every factor away from 0 and 1.
VegetationWindSettings MakeSettings()
{
    VegetationWindSettings s;
    s.strengthResponseTime = 0.6f;
    s.directionResponseTime = 1.3f;
    s.anchorOffset = 0.35f;
    s.anchorDistanceScale = 1.7f;
    // Each row has its own start and slope, so a phase advanced with another row's rate shows up.
    // The rates are positive, so the twitch periods of rows 5 and 8 take the dividing path.
    for (int i = 0; i < kVegetationWindPhaseCount; ++i)
        FillTable(s.phaseRates[i], 0.4f + 0.37f * static_cast<float>(i), 0.21f + 0.05f * static_cast<float>(i));
    s.globalDivisor = 3.0f;
    s.globalW = 0.8f;
    FillTable(s.globalAmplitude, 0.05f, 0.07f);
    FillTable(s.globalAdherence, 0.1f, 0.03f);
    VegetationWindBranchSettings* branches[2] = { &s.branch1, &s.branch2 };
    for (int b = 0; b < 2; ++b)
    {
        // Shifts the second branch by 0.1 against the first, so swapping the two changes the
        // outputs.
        const float o = 0.1f * static_cast<float>(b + 1);
        FillTable(branches[b]->amplitude, 0.2f + o, 0.11f);
        FillTable(branches[b]->adherence, 0.3f + o, 0.02f);
        FillTable(branches[b]->whip, 0.15f + o, 0.09f);
        branches[b]->turbulence = 0.7f + o;
        branches[b]->twitch = 0.45f + o;
        branches[b]->twitchFactor = 1.9f + o;
    }
    VegetationWindLeafSettings* leaves[2] = { &s.leaf1, &s.leaf2 };
    for (int l = 0; l < 2; ++l)
    {
        const float o = 0.05f * static_cast<float>(l + 1);
        FillTable(leaves[l]->rippleAmplitude, 0.3f + o, 0.04f);
        FillTable(leaves[l]->tumbleY, 0.1f + o, 0.06f);
        FillTable(leaves[l]->tumbleZ, 0.2f + o, 0.08f);
        FillTable(leaves[l]->tumbleW, 0.25f + o, 0.01f);
        FillTable(leaves[l]->twitchAmplitude, 0.12f + o, 0.05f);
        leaves[l]->twitchPeriodScale = 0.9f + o;
        leaves[l]->rippleZ = 0.33f + o;
    }
    FillTable(s.frondRippleAmplitude, 0.02f, 0.03f);
    s.frondRippleZ = 0.6f;
    s.frondRippleW = 0.4f;
    s.offsetScale = 0.75f;
    s.gustChance = 35.0f;
    s.gustStrengthA = 0.15f;
    s.gustStrengthB = 0.85f;
    s.gustHoldA = 0.1f;
    s.gustHoldB = 0.4f;
    s.gustRiseScale = 0.8f;
    s.gustFallScale = 1.2f;
    s.anchorBase = Vector3f(0.2f, 1.1f, -0.3f);
    s.displacementScale = 1.4f;
    // With both flags set, displacementScale (1.4) enters both branch adherences and the long run
    // covers that factor.
    s.optionFlags[3] = 1;
    s.optionFlags[9] = 1;
    return s;
}

// An independent single-precision model of the wind step, written from the
// formulas the record follows; it shares only the settings' data with it.
struct ReferenceWind
{
    // A reference, not a copy: the settings must outlive the model.
    const VegetationWindSettings& cfg;
    // The same four words that seed 0 gives the shared generator. If they differ, the gusts part
    // at the first draw.
    uint32_t rx = 0u, ry = 1u, rz = 0x6C078966u, rw = 0x714ACB3Fu;

    float strength = 0.0f;
    float dir[3] = { 1.0f, 0.0f, 0.0f };
    // The same mark as the record's lastTime: exactly -1 means no step yet.
    double last = -1.0;
    float gust = 0.0f;
    double gTarget = 0.0, gPeak = 0.0, gEnd = 0.0, gStart = 0.0, gStartValue = 0.0, gHoldEnd = 0.0;
    float sTarget = 0.0f, sStartValue = 0.0f;
    double sStart = 0.0, sEnd = 0.0;
    float dTarget[3] = { 1.0f, 0.0f, 0.0f }, dMiddle[3] = { 1.0f, 0.0f, 0.0f }, dStartValue[3] = { 1.0f, 0.0f, 0.0f };
    double dStart = 0.0, dEnd = 0.0;
    float offset[2] = { 0.0f, 0.0f };
    float phases[10] = {};
    // Components that Step passes back unchanged, such as out[4][2], keep this 0 for the whole
    // run, so the comparison also demands that the record leaves its own at 0.
    float out[15][4] = {};
    // Not part of the model: it lets the test prove that its run really contained gusts.
    int gustsStarted = 0;

    explicit ReferenceWind(const VegetationWindSettings& settings) : cfg(settings) {}

    // t has to be taken from rx before the words move down, and rw is replaced last because rz
    // takes its old value. The low 23 bits convert to float exactly, and the factor maps them onto
    // 0 to 1 with both ends included.
    float Draw()
    {
        uint32_t t = rx ^ (rx << 11);
        rx = ry;
        ry = rz;
        rz = rw;
        rw = rw ^ (rw >> 19) ^ t ^ (t >> 8);
        return static_cast<float>(rw & 0x7FFFFFu) * 1.1920930376163597e-07f;
    }

    // z is 6 - 12g, so g = 0 gives about 0.0025, 0.5 gives 0.5 and 1 gives about 0.9975: the curve
    // doesn't quite reach its ends. The two-term form and the narrowing of the exponential to
    // float fix the rounding, and simplifying either can change the last bit.
    static float Logistic(float g)
    {
        float z = -(6.0f * g - 6.0f * (1.0f - g));
        return 1.0f / (1.0f + static_cast<float>(PortableExp(z)));
    }

    void Target(float x, float y, float z, float w)
    {
        // Compared with the last target, not the current direction, so sending the same input
        // again leaves a running window alone.
        if (x != dTarget[0] || y != dTarget[1] || z != dTarget[2])
        {
            float c = dir[0] * x + dir[1] * y + dir[2] * z;
            float m[3] = { (dir[0] + x) * 0.5f, (dir[1] + y) * 0.5f, (dir[2] + z) * 0.5f };
            float len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
            for (int i = 0; i < 3; ++i)
            {
                dStartValue[i] = dir[i];
                // Opposite directions sum to zero; the middle then stays zero instead of being
                // divided by 0.
                dMiddle[i] = len == 0.0f ? 0.0f : m[i] / len;
            }
            dTarget[0] = x;
            dTarget[1] = y;
            dTarget[2] = z;
            // l grows from 0 for no turn to 1 for a half turn, and the window from half the
            // response time to all of it. Turning from (1, 0, 0) to (0.8, 0, 0.6): c = 0.8, l =
            // 0.1, so 1.3 x 0.1 + 0.65 x 0.9 = 0.715 seconds.
            float l = 1.0f - (c + 1.0f) * 0.5f;
            dStart = last;
            dEnd = last + cfg.directionResponseTime * l + 0.5f * cfg.directionResponseTime * (1.0f - l);
        }
        if (w != sTarget)
        {
            // Measured from the strength reached so far, so a target that changes in mid-blend
            // starts from the current value without a jump. From 0.35 to 0.55 with a response of
            // 0.6: 0.12 + 0.24 = 0.36 seconds.
            float delta = std::fabs(w - strength);
            sStart = last;
            sEnd = last + cfg.strengthResponseTime * delta + 0.5f * cfg.strengthResponseTime * (1.0f - delta);
            sStartValue = strength;
            sTarget = w;
        }
    }

    void Gust(double t, double dt)
    {
        // A new gust may start after the last one has ended or while it holds, but not during its
        // rise or fall. A fresh record has gEnd = 0 and so is eligible at any time above 0.
        if (gEnd < t || (gPeak < t && t < gHoldEnd))
        {
            // Drawn on each eligible step, whether or not a gust starts, so the number of draws
            // depends on eligibility alone.
            float r = Draw();
            float x = static_cast<float>(dt) * (1.0f - r);
            // dt stands on both sides and cancels, which makes the chance one per step and not per
            // second: 35 percent means 1 - r < 0.35. With dt = 0 the test is 0 < 0, so no gust
            // starts. The long constant is 0.01f widened to double.
            if (static_cast<double>(x) < static_cast<double>(cfg.gustChance) * dt * 0.009999999776482582)
            {
                ++gustsStarted;
                gStart = t;
                // A gust that replaces a holding one rises or sinks from the present value, not
                // from 0.
                gStartValue = gust;
                // Four more draws follow, in the order strength, rise, hold, fall. Reordering them
                // would give each quantity another one's random number.
                r = Draw();
                float target = cfg.gustStrengthA * r + cfg.gustStrengthB * (1.0f - r);
                // The gust may take what the strength leaves below 1. The strength can still grow
                // afterwards, so Step clamps the sum as well.
                if (target > 1.0f - strength)
                    target = 1.0f - strength;
                gTarget = target;
                float delta = std::fabs(target - strength);
                // The form of the strength window: half the response time for a delta of 0, all of
                // it for 1. Rise and fall are both multiples of this base.
                float base = cfg.strengthResponseTime * delta + 0.5f * cfg.strengthResponseTime * (1.0f - delta);
                // A target below the current gust, possible when a holding gust is replaced, moves
                // downwards and so uses the fall scale.
                float factor = target > gust ? cfg.gustRiseScale : cfg.gustFallScale;
                r = Draw();
                // Between one and two times base, then scaled; r = 1 gives the short end.
                float rise = factor * (base * r + 2.0f * base * (1.0f - r));
                gPeak = t + rise;
                r = Draw();
                float hold = cfg.gustHoldA * r + cfg.gustHoldB * (1.0f - r);
                gHoldEnd = gPeak + hold;
                r = Draw();
                // Between two and three times base, so at equal scales a fall lasts at least as
                // long as the longest rise.
                float fall = cfg.gustFallScale * (2.0f * base * r + 3.0f * base * (1.0f - r));
                gEnd = gHoldEnd + fall;
            }
        }
        // Also runs on the step that has just started a gust, with a fraction of 0. While time
        // moves forward, gStart is at or before t, so t < gPeak keeps the divisor above 0.
        if (t < gPeak)
        {
            float l = Logistic(static_cast<float>((t - gStart) / (gPeak - gStart)));
            gust = static_cast<float>(gTarget * l + gStartValue * (1.0f - l));
        }
        else if (gHoldEnd < t && gEnd > 0.0 && gEnd > gHoldEnd)
        {
            float g = static_cast<float>((t - gHoldEnd) / (gEnd - gHoldEnd));
            // Half straight line, half logistic: 0 at the start gives about 0.0012 and 1 gives
            // about 0.9988. Beyond the end g keeps growing, k passes 1 and the gust turns negative
            // until the clamp below makes it 0.
            float k = 0.5f * g + 0.5f * Logistic(g);
            gust = static_cast<float>(gTarget * (1.0f - k));
        }
        if (gust >= 1.0f)
            gust = 1.0f;
        if (gust <= 0.0f)
            gust = 0.0f;
    }

    // Divides in double and narrows once at the end. Callers handle b == a themselves, as the
    // quotient has no use there.
    static float Fraction(double t, double a, double b)
    {
        double v = (t - a) / (b - a);
        return static_cast<float>(v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v));
    }

    void Step(double t)
    {
        // Taken before last is overwritten. The first step gets 0, since measuring from the mark
        // -1 would give a huge time step.
        double dt = last == -1.0 ? 0.0 : t - last;
        last = t;
        // Runs before the blends, so the gust is cut and timed with the strength of the previous
        // step. Moving it below them would change the target and the durations.
        Gust(t, dt);

        float h = dEnd == dStart ? 1.0f : Fraction(t, dStart, dEnd);
        // Half linear, half smoothstep, so the turn doesn't start from rest as a plain smoothstep
        // would. For h = 0.25: 0.125 + 0.5 x 0.0625 x 2.5 = 0.203.
        float e = 0.5f * h + 0.5f * (h * h) * (3.0f - 2.0f * h);
        float d[3];
        for (int i = 0; i < 3; ++i)
        {
            // The first half goes from start to middle, the second from middle to target. At
            // exactly 0.5 the second form applies and gives the middle itself.
            if (e < 0.5f)
                d[i] = dStartValue[i] * (1.0f - 2.0f * e) + dMiddle[i] * (2.0f * e);
            else
                d[i] = dMiddle[i] * (1.0f - 2.0f * (e - 0.5f)) + dTarget[i] * (2.0f * (e - 0.5f));
        }
        // Mixing two unit vectors shortens them, so the result is brought back to length 1; a zero
        // vector stays zero.
        float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int i = 0; i < 3; ++i)
            dir[i] = len == 0.0f ? 0.0f : d[i] / len;

        // Equal times mean no window or a response time of 0. The target then applies at once, and
        // Fraction isn't asked to divide by 0.
        if (sEnd != sStart)
        {
            float v = Fraction(t, sStart, sEnd);
            float b = v * v * (3.0f - 2.0f * v);
            strength = sTarget * b + sStartValue * (1.0f - b);
        }
        else
        {
            strength = sTarget;
        }
        // The effective strength used from here on. strength itself stays unclamped, so a sum cut
        // to 1 doesn't disturb the blend.
        float s = std::max(std::min(gust + strength, 1.0f), 0.0f);

        // dt is a double, so the sum is formed in double and narrowed once. The phases below
        // narrow the product first and add in float; using one form for both would change bits.
        offset[0] = static_cast<float>(offset[0] + dt * (cfg.offsetScale * (dir[0] * s)));
        offset[1] = static_cast<float>(offset[1] + dt * (cfg.offsetScale * (dir[1] * s)));

        // The ten samples span nine intervals: s = 0.5 gives p = 4.5, that is samples 4 and 5 at
        // half weight each.
        float p = s * 9.0f;
        int c = static_cast<int>(p), dIndex = c + 1;
        float f = p - static_cast<float>(c);
        // Full strength reaches p = 9, where dIndex would be 10, one past the table. Both indices
        // become the last sample.
        if (c >= 9)
        {
            c = dIndex = 9;
            f = 0.0f;
        }
        auto I = [&](const float* table) { return (1.0f - f) * table[c] + f * table[dIndex]; };
        for (int i = 0; i < 10; ++i)
            phases[i] = phases[i] + static_cast<float>(dt * I(cfg.phaseRates[i]));

        // Rows follow the VegetationWindOutput order. Passing a component back as itself leaves it
        // as it was.
        auto set = [&](int row, float x, float y, float z, float w) {
            out[row][0] = x;
            out[row][1] = y;
            out[row][2] = z;
            out[row][3] = w;
        };
        // A period from a rate: rate 2 at scale 0.9 gives 0.5 x 0.9 x 10 = 4.5. Rates below 2^-23,
        // negative ones included, give 0, so there is no division by zero or by a tiny number.
        auto twitch = [&](int rateRow, float scale) {
            float rate = I(cfg.phaseRates[rateRow]);
            return rate < std::ldexp(1.0f, -23) ? 0.0f : (1.0f / rate) * scale * 10.0f;
        };
        // The direction is tilted by anchorOffset along y, made unit length, scaled by both
        // factors and added to the base point.
        float a[3] = { dir[0], dir[1] + cfg.anchorOffset, dir[2] };
        float al = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        const float* anchorBase = &cfg.anchorBase.x;
        float anchor[3];
        for (int i = 0; i < 3; ++i)
            anchor[i] = anchorBase[i] + (al == 0.0f ? 0.0f : a[i] / al) * cfg.displacementScale * cfg.anchorDistanceScale;
        // The output holds the unit direction to the anchor in x, y, z and this length in w, so a
        // zero length needs its own case.
        float anchorLength = std::sqrt(anchor[0] * anchor[0] + anchor[1] * anchor[1] + anchor[2] * anchor[2]);

        set(0, dir[0], dir[1], dir[2], s);
        set(1, phases[0], I(cfg.globalAmplitude), cfg.globalDivisor == 0.0f ? 1.0f : 1.0f / cfg.globalDivisor, cfg.globalW);
        set(2, phases[1], I(cfg.branch1.amplitude), phases[2], I(cfg.branch2.amplitude));
        set(3, cfg.branch1.twitch, cfg.branch1.twitchFactor, cfg.branch2.twitch, cfg.branch2.twitchFactor);
        set(4, I(cfg.branch1.whip), I(cfg.branch2.whip), out[4][2], out[4][3]);
        if (anchorLength == 0.0f)
            set(5, 0.0f, 0.0f, 0.0f, 0.0f);
        else
            set(5, anchor[0] / anchorLength, anchor[1] / anchorLength, anchor[2] / anchorLength, anchorLength);
        set(6, I(cfg.globalAdherence), I(cfg.branch1.adherence) * (cfg.optionFlags[3] ? cfg.displacementScale : 1.0f),
            I(cfg.branch2.adherence) * (cfg.optionFlags[9] ? cfg.displacementScale : 1.0f), out[6][3]);
        set(7, cfg.branch1.turbulence, cfg.branch2.turbulence, out[7][2], out[7][3]);
        set(8, phases[3], I(cfg.leaf1.rippleAmplitude), cfg.leaf1.rippleZ, out[8][3]);
        set(9, phases[4], I(cfg.leaf1.tumbleY), I(cfg.leaf1.tumbleZ), I(cfg.leaf1.tumbleW));
        set(10, I(cfg.leaf1.twitchAmplitude), twitch(5, cfg.leaf1.twitchPeriodScale), phases[5], out[10][3]);
        set(11, phases[6], I(cfg.leaf2.rippleAmplitude), cfg.leaf2.rippleZ, out[11][3]);
        set(12, phases[7], I(cfg.leaf2.tumbleY), I(cfg.leaf2.tumbleZ), I(cfg.leaf2.tumbleW));
        set(13, I(cfg.leaf2.twitchAmplitude), twitch(8, cfg.leaf2.twitchPeriodScale), phases[8], out[13][3]);
        set(14, phases[9], I(cfg.frondRippleAmplitude), cfg.frondRippleZ, cfg.frondRippleW);
    }
};

// The record in its state after construction, with the test settings.
VegetationWindState MakeRecord(const VegetationWindSettings& settings)
{
    VegetationWindState state;
    // Assigns the settings base alone; the state keeps its constructed values, lastTime = -1 among
    // them.
    static_cast<VegetationWindSettings&>(state) = settings;
    return state;
}

// A failed ASSERT returns from this helper and not from the test, so the caller has to check
// HasFatalFailure. Direction and effective strength are covered through output 0.
void ExpectSameBits(const VegetationWindState& state, const ReferenceWind& ref, int step)
{
    for (int row = 0; row < kVegetationWindOutputCount; ++row)
    {
        // Reads the vector as four floats from x on, so x, y, z, w must stay adjacent and in this
        // order.
        const float* actual = &state.outputs[row].x;
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(Bits(actual[c]), Bits(ref.out[row][c])) << "step " << step << " output " << row << "." << c
                                                              << ": " << actual[c] << " vs " << ref.out[row][c];
    }
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(Bits(state.offset[i]), Bits(ref.offset[i])) << "step " << step << " offset " << i;
    for (int i = 0; i < kVegetationWindPhaseCount; ++i)
        ASSERT_EQ(Bits(state.phases[i]), Bits(ref.phases[i])) << "step " << step << " phase " << i;
    ASSERT_EQ(Bits(state.gust), Bits(ref.gust)) << "step " << step;
}
}

TEST(Particles_VegetationWindState, NewRecordHasNeverBeenStepped)
{
    VegetationWindState state;
    EXPECT_EQ(state.lastTime, -1.0);
    // These two vectors have a 1 among their disabled values, so outputs that were merely zeroed
    // would fail.
    EXPECT_EQ(state.outputs[kWindOutputWindVector], Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(state.outputs[kWindOutputFrondRipple], Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST(Particles_VegetationWindState, GoldenStepsMatchIndependentReferenceBitForBit)
{
    const VegetationWindSettings settings = MakeSettings();
    // Two rates land on different points of the curves and give a different series of eligible
    // steps.
    for (int stepsPerSecond : { 30, 60 })
    {
        // Made inside the loop so each rate starts from the same words as its new ReferenceWind.
        ScopedWindRandom random;
        VegetationWindState state = MakeRecord(settings);
        state.gustsEnabled = true;
        ReferenceWind ref(settings);
        for (int step = 0; step < 200; ++step)
        {
            // Frame times as the player passes them: single precision, widened.
            const double time = static_cast<float>(12.5 + static_cast<double>(step) / stepsPerSecond);
            struct Input
            {
                int step;
                float x, y, z, w;
            };
            const Input inputs[] = {
                { 0, 0.8f, 0.0f, 0.6f, 0.35f },
                { 40, 0.8f, 0.0f, 0.6f, 0.55f },     // strength only
                { 90, -0.8f, 0.0f, -0.6f, 0.55f },   // a half turn
                { 150, 0.0f, 0.6f, 0.8f, 0.1f },
            };
            for (const Input& input : inputs)
            {
                // Targets go in before the step, so a window opens at the previous step's time. At
                // step 0 that time is -1: the window has closed long before 12.5, and the first
                // step stands on the target. The later inputs give real blends.
                if (input.step == step)
                {
                    state.SetTarget(Vector4f(input.x, input.y, input.z, input.w));
                    ref.Target(input.x, input.y, input.z, input.w);
                }
            }
            state.Advance(true, time);
            ref.Step(time);
            ExpectSameBits(state, ref, step);
            // Phases, offsets and gusts carry over, so after the first difference later steps
            // would mostly repeat it.
            if (HasFatalFailure())
                return;
        }
        EXPECT_GE(ref.gustsStarted, 2) << stepsPerSecond << " steps per second: the run must cover gusts";
    }
}

TEST(Particles_VegetationWindState, GeneratorFirstFiveDraws)
{
    ScopedWindRandom random;
    // First draw by hand: x = 0 makes t = 0, so w becomes 0x714ACB3F ^ 0xE29 = 0x714AC516. Its low
    // 23 bits are 4900118, and divided by 8388607 that is about 0.5841.
    const uint32_t expectedW[] = { 0x714AC516u, 0x714AC336u, 0x215638C0u, 0x06621CE6u, 0x21270B49u };
    const uint32_t expectedBits[] = { 0x3F158A2Du, 0x3F15866Du, 0x3F2C7181u, 0x3F4439CEu, 0x3E9C2D25u };
    for (int i = 0; i < 5; ++i)
    {
        const float r = DrawVegetationWindRandom();
        EXPECT_EQ(GetVegetationWindRandom().w, expectedW[i]) << i;
        EXPECT_EQ(Bits(r), expectedBits[i]) << i;
    }
}

TEST(Particles_VegetationWindState, GeneratorReachesBothEnds)
{
    ScopedWindRandom random;
    ParticleRandom& words = GetVegetationWindRandom();
    // With x = 0, t = 0 and w' = w ^ (w >> 19): 0x7FFFF0 ^ 0xF = 0x7FFFFF.
    words.x = words.y = words.z = 0u;
    words.w = 0x7FFFF0u;
    EXPECT_EQ(DrawVegetationWindRandom(), 0x7FFFFF * 1.1920930376163597e-07f);
    EXPECT_EQ(0x7FFFFF * 1.1920930376163597e-07f, 1.0f);
    // One draw later x and y are still 0 and the old w has moved to z, so t is 0 again and w stays
    // 0.
    words.w = 0u;
    EXPECT_EQ(DrawVegetationWindRandom(), 0.0f);
}

TEST(Particles_VegetationWindState, FirstStepHasZeroTimeStepAndDrawsOnceWithoutAGust)
{
    ScopedWindRandom random;
    VegetationWindSettings settings = MakeSettings();
    // At this chance nearly any draw starts a gust once the time step is above 0, so the zero time
    // step is what prevents it here.
    settings.gustChance = 100.0f;
    VegetationWindState state = MakeRecord(settings);
    state.gustsEnabled = true;
    state.Advance(true, 5.0);
    EXPECT_EQ(state.lastTime, 5.0);
    for (int i = 0; i < kVegetationWindPhaseCount; ++i)
    {
        EXPECT_EQ(state.phaseSteps[i], 0.0f) << i;
        EXPECT_EQ(state.phases[i], 0.0f) << i;
    }
    EXPECT_EQ(state.offset[0], 0.0f);
    EXPECT_EQ(state.offset[1], 0.0f);
    EXPECT_EQ(state.gustStartTime, 0.0);   // no gust
    EXPECT_EQ(GetVegetationWindRandom().w, 0x714AC516u);   // exactly one draw

    // A zero step later on starts none either.
    state.Advance(true, 5.0);
    EXPECT_EQ(state.gustStartTime, 0.0);
    EXPECT_EQ(GetVegetationWindRandom().w, 0x714AC336u);
}

TEST(Particles_VegetationWindState, GustChanceIsPerEligibleStepAtAnyStepLength)
{
    struct Case
    {
        float chance;
        double step;
        // 10 percent of 10,000 steps is 1000, with a standard deviation of 30; the limits leave
        // more than three of them on each side. The generator restarts for each case, so the count
        // is the same in each run.
        int low, high;
    };
    const Case cases[] = {
        { 0.0f, 1.0 / 30.0, 0, 0 },
        { 0.0f, 1.0 / 60.0, 0, 0 },
        { 10.0f, 1.0 / 30.0, 900, 1100 },
        { 10.0f, 1.0 / 60.0, 900, 1100 },
    };
    for (const Case& c : cases)
    {
        ScopedWindRandom random;
        VegetationWindSettings settings = MakeSettings();
        settings.gustChance = c.chance;
        VegetationWindState state = MakeRecord(settings);
        state.gustsEnabled = true;
        int started = 0;
        double time = 1.0;
        state.Advance(true, time);
        for (int i = 0; i < 10000; ++i)
        {
            // Every call eligible: no gust in progress.
            state.gustEndTime = state.gustPeakTime = state.gustHoldEndTime = 0.0;
            time += c.step;
            state.Advance(true, time);
            // Exact comparison works because a starting gust stores the step's own time.
            if (state.gustStartTime == time)
                ++started;
        }
        EXPECT_GE(started, c.low) << c.chance << " at " << c.step;
        EXPECT_LE(started, c.high) << c.chance << " at " << c.step;
    }
}

TEST(Particles_VegetationWindState, GustTargetIsCutToWhatTheStrengthLeaves)
{
    ScopedWindRandom random;
    VegetationWindSettings settings = MakeSettings();
    settings.gustChance = 1.0e6f;   // every eligible step with a time step starts one
    settings.gustStrengthA = settings.gustStrengthB = 0.9f;
    VegetationWindState state = MakeRecord(settings);
    state.gustsEnabled = true;
    // Both are set because the window times are equal, so a step copies targetStrength into
    // strength; with one alone the 0.7 would be lost.
    state.strength = state.targetStrength = 0.7f;
    state.Advance(true, 1.0);
    state.Advance(true, 1.1);
    EXPECT_EQ(state.gustStartTime, 1.1);
    // The settings ask for 0.9, but strength 0.7 leaves 0.3. The expected value is subtracted in
    // float and then widened, as the model does it.
    EXPECT_EQ(state.gustTarget, static_cast<double>(1.0f - 0.7f));
}

TEST(Particles_VegetationWindState, GustRisesHoldsFallsAndEnds)
{
    ScopedWindRandom random;
    VegetationWindSettings settings = MakeSettings();
    settings.gustChance = 1.0e6f;
    // Equal ends take the draw out of the strength and the hold, so just the rise and fall lengths
    // stay random.
    settings.gustStrengthA = settings.gustStrengthB = 0.5f;
    settings.gustHoldA = settings.gustHoldB = 1.0f;
    VegetationWindState state = MakeRecord(settings);
    state.gustsEnabled = true;
    state.Advance(true, 1.0);
    state.Advance(true, 2.0);
    ASSERT_EQ(state.gustStartTime, 2.0);
    EXPECT_EQ(state.gustTarget, 0.5);
    // Strength 0: base = 0.6 x 0.5 + 0.5 x 0.6 x 0.5; the rise lies between
    // base and twice base, scaled.
    const double base = 0.6f * 0.5f + 0.5f * 0.6f * (1.0f - 0.5f);
    // base is 0.45, so with a rise scale of 0.8 this lies between 0.36 and 0.72 seconds. The
    // factors 0.999 and 1.001 allow for float rounding.
    const double rise = state.gustPeakTime - 2.0;
    EXPECT_GE(rise, settings.gustRiseScale * base * 0.999);
    EXPECT_LE(rise, settings.gustRiseScale * 2.0 * base * 1.001);
    EXPECT_NEAR(state.gustHoldEndTime - state.gustPeakTime, 1.0, 1e-6);
    // At the start of the rise the logistic curve is at about 0.0025.
    EXPECT_NEAR(state.gust, 0.5 * 0.0024726, 1e-6);

    state.gustChance = 0.0f;   // no new gust may replace this one
    const double peak = state.gustPeakTime, holdEnd = state.gustHoldEndTime, end = state.gustEndTime;
    state.Advance(true, 2.0 + 0.5 * rise);
    EXPECT_NEAR(state.gust, 0.25, 1e-6);   // logistic 0.5 halfway
    // Just short of the peak, because from the peak on no branch writes gust and the last value
    // written is what the hold keeps.
    state.Advance(true, peak - 1e-9);
    const float riseEnd = state.gust;
    EXPECT_NEAR(riseEnd, 0.5 * 0.9975274, 1e-5);
    state.Advance(true, peak + 0.25);
    EXPECT_EQ(state.gust, riseEnd);   // holding
    state.Advance(true, holdEnd - 1e-9);
    EXPECT_EQ(state.gust, riseEnd);
    state.Advance(true, holdEnd + 0.5 * (end - holdEnd));
    EXPECT_NEAR(state.gust, 0.25, 1e-6);   // k = 0.5 halfway down
    // At the exact end the fall has g = 1 and still leaves about 0.0006; the gust doesn't land on
    // 0 here.
    state.Advance(true, end);
    EXPECT_NEAR(state.gust, 0.5 * (1.0 - (0.5 + 0.5 * 0.9975274)), 1e-6);
    // A little beyond the end is needed for k to pass 1: at 1.003 it is 0.5015 + 0.4988 = 1.0003.
    state.Advance(true, holdEnd + 1.003 * (end - holdEnd));
    EXPECT_EQ(state.gust, 0.0f);   // past its end the fall turns negative and is clamped
}

TEST(Particles_VegetationWindState, GustKeepsItsValueWhileGustsAreOff)
{
    // gustsEnabled stays false and the target strength is 0, so the w checked below comes from the
    // gust alone.
    VegetationWindState state = MakeRecord(MakeSettings());
    state.gust = 0.4f;
    state.gustPeakTime = 100.0;   // would be a rise if gusts ran
    state.Advance(true, 1.0);
    state.Advance(true, 2.0);
    EXPECT_EQ(state.gust, 0.4f);
    EXPECT_EQ(state.outputs[kWindOutputWindVector].w, 0.4f);   // still adds to the strength
}

TEST(Particles_VegetationWindState, DisabledStepWritesDisabledOutputsAndKeepsEverythingElse)
{
    ScopedWindRandom random;
    VegetationWindSettings settings = MakeSettings();
    settings.strengthResponseTime = 0.0f;
    VegetationWindState state = MakeRecord(settings);
    state.gustsEnabled = true;
    state.SetTarget(Vector4f(0.0f, 1.0f, 0.0f, 1.0f));   // full strength at once: the last samples
    state.Advance(true, 1.0);
    state.Advance(true, 1.5);
    // A value the disabled outputs don't contain, so a component that is left alone can be told
    // from one written as 0 or 1.
    for (Vector4f& output : state.outputs)
        output = Vector4f(7.0f, 7.0f, 7.0f, 7.0f);
    const VegetationWindState before = state;
    const ParticleRandom wordsBefore = GetVegetationWindRandom();

    state.Advance(false, 2.0);
    // lastTime moves although the rest stays; otherwise the first enabled step would jump over the
    // whole disabled period.
    EXPECT_EQ(state.lastTime, 2.0);
    EXPECT_EQ(GetVegetationWindRandom().w, wordsBefore.w);   // no gust step
    const float k = 7.0f;   // kept
    const Vector4f expected[kVegetationWindOutputCount] = {
        { 1, 0, 0, 0 }, { 0, 0, 1, 1 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, k, k },
        { 0, 0, 0, k }, { 0, 0, 0, k }, { 0, 0, k, k }, { 0, 0, 1, k }, { 0, 0, 0, 0 },
        { 0, 0, 0, k }, { 0, 0, 1, k }, { 0, 0, 0, 0 }, { 0, 0, 0, k }, { 0, 0, 0, 1 },
    };
    for (int i = 0; i < kVegetationWindOutputCount; ++i)
        EXPECT_EQ(state.outputs[i], expected[i]) << "output " << i;
    EXPECT_EQ(state.strength, before.strength);
    EXPECT_EQ(state.direction, before.direction);
    EXPECT_EQ(state.gust, before.gust);
    EXPECT_EQ(state.gustEndTime, before.gustEndTime);
    EXPECT_EQ(state.offset[0], before.offset[0]);
    EXPECT_EQ(state.offset[1], before.offset[1]);
    for (int i = 0; i < kVegetationWindPhaseCount; ++i)
    {
        EXPECT_EQ(state.phases[i], before.phases[i]);
        EXPECT_EQ(state.phaseSteps[i], before.phaseSteps[i]);
    }

    // The next enabled step measures its time step from the disabled one.
    state.Advance(true, 2.25);
    // Strength 1 puts the tables on sample 9 with no blending, which makes the next value exact.
    // The step is 2.25 - 2.0 = 0.25; measured from the last enabled step it would be 0.75.
    ASSERT_EQ(state.outputs[kWindOutputWindVector].w, 1.0f);
    EXPECT_EQ(state.phaseSteps[0], static_cast<float>(0.25 * state.phaseRates[0][9]));
}

TEST(Particles_VegetationWindState, DirectionWindows)
{
    VegetationWindSettings settings = MakeSettings();
    settings.directionResponseTime = 1.0f;
    {
        // A window whose start and end are equal gives the target at once.
        settings.directionResponseTime = 0.0f;
        VegetationWindState state = MakeRecord(settings);
        state.Advance(true, 0.0);
        state.SetTarget(Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
        state.Advance(true, 0.001);
        EXPECT_EQ(state.direction, Vector3f(0.0f, 0.0f, 1.0f));
        settings.directionResponseTime = 1.0f;
    }
    {
        // A quarter turn: l = 0.5, the window is three quarters of the response.
        VegetationWindState state = MakeRecord(settings);
        // Stepped first so that the window opens at 2.0 and not at the mark -1.
        state.Advance(true, 2.0);
        state.SetTarget(Vector4f(0.0f, 1.0f, 0.0f, 0.0f));
        EXPECT_EQ(state.directionStartTime, 2.0);
        EXPECT_EQ(state.directionEndTime, 2.75);
        EXPECT_EQ(state.startDirection, Vector3f(1.0f, 0.0f, 0.0f));
        EXPECT_NEAR(state.middleDirection.x, std::sqrt(0.5f), 1e-7);
        EXPECT_NEAR(state.middleDirection.y, std::sqrt(0.5f), 1e-7);
        state.Advance(true, 2.375);   // h = 0.5, e = 0.5: the middle direction
        EXPECT_NEAR(state.direction.x, state.middleDirection.x, 1e-7);
        EXPECT_NEAR(state.direction.y, state.middleDirection.y, 1e-7);
        EXPECT_EQ(state.direction.z, 0.0f);
        // Past the window's end the fraction is clamped to 1, so the target comes out exactly.
        state.Advance(true, 3.0);
        EXPECT_EQ(state.direction, Vector3f(0.0f, 1.0f, 0.0f));
    }
    {
        // Opposite directions: the middle is zero, so the start holds while
        // e < 0.5, zero at exactly 0.5, then the target.
        VegetationWindState state = MakeRecord(settings);
        state.Advance(true, 0.0);
        state.SetTarget(Vector4f(-1.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(state.middleDirection, Vector3f(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(state.directionEndTime, 1.0);   // a half turn takes the whole response
        const struct
        {
            double time;
            Vector3f direction;
        } cases[] = {
            { 0.1, { 1, 0, 0 } }, { 0.49, { 1, 0, 0 } }, { 0.5, { 0, 0, 0 } }, { 0.51, { -1, 0, 0 } }, { 1.5, { -1, 0, 0 } },
        };
        for (const auto& c : cases)
        {
            // Within a window the direction depends on the time and the stored ends, not on the
            // steps before. At 0.51, e is about 0.5125 and the blend is only 0.025 long, yet
            // normalising gives the full (-1, 0, 0).
            state.Advance(true, c.time);
            EXPECT_EQ(state.direction, c.direction) << c.time;
        }
    }
}

TEST(Particles_VegetationWindState, StrengthWindows)
{
    VegetationWindSettings settings = MakeSettings();
    settings.strengthResponseTime = 2.0f;
    VegetationWindState state = MakeRecord(settings);
    state.Advance(true, 1.0);
    state.SetTarget(Vector4f(1.0f, 0.0f, 0.0f, 0.5f));
    // delta 0.5: 2 x 0.5 + 0.5 x 2 x 0.5 = 1.5 seconds.
    EXPECT_EQ(state.strengthStartTime, 1.0);
    EXPECT_EQ(state.strengthEndTime, 2.5);
    EXPECT_EQ(state.startStrength, 0.0f);
    state.Advance(true, 1.75);   // v = 0.5, smoothstep 0.5
    EXPECT_EQ(state.strength, 0.25f);
    state.Advance(true, 4.0);
    EXPECT_EQ(state.strength, 0.5f);

    // A response time of 0 takes the target strength at once.
    settings.strengthResponseTime = 0.0f;
    VegetationWindState instant = MakeRecord(settings);
    instant.Advance(true, 1.0);
    instant.SetTarget(Vector4f(1.0f, 0.0f, 0.0f, 0.8f));
    EXPECT_EQ(instant.strengthEndTime, instant.strengthStartTime);
    // The same time again: the time step is 0, and the target strength still applies because no
    // window is open.
    instant.Advance(true, 1.0);
    EXPECT_EQ(instant.strength, 0.8f);
}

TEST(Particles_VegetationWindState, StrengthTableEndsAndClamp)
{
    struct Case
    {
        float gust, strength;
        float s;
        int sample;   // -1: between samples
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 0 },
        { 0.0f, 1.0f, 1.0f, 9 },
        { 0.6f, 0.7f, 1.0f, 9 },      // clamped before the table
        { 0.0f, -0.4f, 0.0f, 0 },
        { 0.0f, 0.5f, 0.5f, -1 },
    };
    for (const Case& c : cases)
    {
        VegetationWindState state = MakeRecord(MakeSettings());
        state.gust = c.gust;
        // Written directly, so no window opens and the step takes the value as it is. Gusts are
        // off, so the gust of the case stays too.
        state.targetStrength = c.strength;
        state.Advance(true, 1.0);
        EXPECT_EQ(state.outputs[kWindOutputWindVector].w, c.s) << c.gust << " + " << c.strength;
        if (c.sample >= 0)
        {
            EXPECT_EQ(state.outputs[kWindOutputGlobal].y, state.globalAmplitude[c.sample]) << c.strength;
            EXPECT_EQ(state.outputs[kWindOutputFrondRipple].y, state.frondRippleAmplitude[c.sample]) << c.strength;
        }
        else
        {
            // p = 4.5: halfway between samples 4 and 5.
            EXPECT_EQ(state.outputs[kWindOutputGlobal].y,
                      0.5f * state.globalAmplitude[4] + 0.5f * state.globalAmplitude[5]);
        }
    }
}

TEST(Particles_VegetationWindState, GlobalDivisorTwitchRatesAndAnchor)
{
    {
        VegetationWindSettings settings = MakeSettings();
        for (float divisor : { 0.0f, 4.0f })
        {
            // A divisor of 0 stands for a factor of 1, so a record with zeroed settings doesn't
            // divide by 0.
            settings.globalDivisor = divisor;
            VegetationWindState state = MakeRecord(settings);
            state.Advance(true, 1.0);
            EXPECT_EQ(state.outputs[kWindOutputGlobal].z, divisor == 0.0f ? 1.0f : 0.25f);
        }
    }
    {
        struct Case
        {
            float rate;
            float period;
        };
        const float scale = 0.9f;
        // 2^-24 lies below the limit and gives 0; 2^-23 lies on it and is still divided, giving
        // about 7.5e7. The pair pins the comparison as "less than".
        const Case cases[] = {
            { 0.0f, 0.0f },
            { -2.0f, 0.0f },
            { std::ldexp(1.0f, -24), 0.0f },
            { std::ldexp(1.0f, -23), (1.0f / std::ldexp(1.0f, -23)) * scale * 10.0f },
            { 2.0f, 0.5f * scale * 10.0f },
        };
        for (const Case& c : cases)
        {
            VegetationWindSettings settings = MakeSettings();
            // The strength is 0 here, so sample 0 is read with full weight and the rate is exactly
            // the value of the case.
            FillTable(settings.phaseRates[5], c.rate);
            FillTable(settings.phaseRates[8], c.rate);
            settings.leaf1.twitchPeriodScale = settings.leaf2.twitchPeriodScale = scale;
            VegetationWindState state = MakeRecord(settings);
            state.Advance(true, 1.0);
            EXPECT_EQ(state.outputs[kWindOutputLeaf1Twitch].y, c.period) << c.rate;
            EXPECT_EQ(state.outputs[kWindOutputLeaf2Twitch].y, c.period) << c.rate;
        }
    }
    {
        VegetationWindSettings settings = MakeSettings();
        settings.anchorBase = Vector3f(0.0f, 0.0f, 0.0f);
        // Removes the direction's share, and with a zero base the anchor has length 0: the output
        // must be zeros, not NaN.
        settings.displacementScale = 0.0f;
        VegetationWindState state = MakeRecord(settings);
        state.Advance(true, 1.0);
        EXPECT_EQ(state.outputs[kWindOutputBranchAnchor], Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
    {
        // Direction (1, 0, 0), offset 0.75 up: u = (0.8, 0.6, 0); anchor =
        // (0, 2, 0) + u x 2 x 1.25 = (2, 3.5, 0), length sqrt(16.25).
        VegetationWindSettings settings = MakeSettings();
        settings.anchorOffset = 0.75f;
        settings.anchorBase = Vector3f(0.0f, 2.0f, 0.0f);
        settings.displacementScale = 2.0f;
        settings.anchorDistanceScale = 1.25f;
        VegetationWindState state = MakeRecord(settings);
        state.Advance(true, 1.0);
        const Vector4f anchor = state.outputs[kWindOutputBranchAnchor];
        EXPECT_NEAR(anchor.w, std::sqrt(16.25f), 1e-6);
        EXPECT_NEAR(anchor.x, 2.0f / std::sqrt(16.25f), 1e-6);
        EXPECT_NEAR(anchor.y, 3.5f / std::sqrt(16.25f), 1e-6);
        EXPECT_EQ(anchor.z, 0.0f);
    }
}

TEST(Particles_VegetationWindState, AdherenceFlagsScaleByDisplacement)
{
    for (uint8_t flag : { 0, 1 })
    {
        VegetationWindSettings settings = MakeSettings();
        settings.optionFlags[3] = settings.optionFlags[9] = flag;
        VegetationWindState state = MakeRecord(settings);
        state.Advance(true, 1.0);
        // The strength is 0, so sample 0 applies. The flags act on the two branch adherences; the
        // global one in x stays unscaled with either value.
        const float scale = flag ? settings.displacementScale : 1.0f;
        EXPECT_EQ(state.outputs[kWindOutputBranchAdherences].y, settings.branch1.adherence[0] * scale);
        EXPECT_EQ(state.outputs[kWindOutputBranchAdherences].z, settings.branch2.adherence[0] * scale);
        EXPECT_EQ(state.outputs[kWindOutputBranchAdherences].x, settings.globalAdherence[0]);
    }
}

TEST(Particles_VegetationWindState, NonFiniteInputLeavesTheRecordUnchanged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    VegetationWindState state = MakeRecord(MakeSettings());
    state.Advance(true, 1.0);
    state.Advance(true, 1.5);
    // Phases add up from step to step, so one NaN let in would stay in them for good.
    const float phase = state.phases[0];

    state.Advance(true, std::numeric_limits<double>::quiet_NaN());
    state.Advance(false, std::numeric_limits<double>::infinity());
    state.SetLastTime(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(state.lastTime, 1.5);
    EXPECT_EQ(state.phases[0], phase);

    // NaN compares unequal to everything, so without the finite check this would count as a new
    // target strength and open a window ending at NaN. The direction equals the current target, so
    // w alone is at issue.
    state.SetTarget(Vector4f(1.0f, 0.0f, 0.0f, nan));
    state.SetTarget(Vector4f(inf, 0.0f, 0.0f, 0.5f));
    EXPECT_EQ(state.targetStrength, 0.0f);
    EXPECT_EQ(state.targetDirection, Vector3f(1.0f, 0.0f, 0.0f));
    // A normal step afterwards shows that nothing non-finite was left behind in the windows or the
    // time.
    state.Advance(true, 2.0);
    EXPECT_TRUE(std::isfinite(state.phases[0]));
    EXPECT_TRUE(std::isfinite(state.outputs[kWindOutputWindVector].w));

    state.SetLastTime(7.0);
    EXPECT_EQ(state.lastTime, 7.0);
}
