/*
 * Checks keyframe curves by building small ones and asking each for values along two paths:
 * Evaluate, which keeps the last segment in a cache, and EvaluateWithoutCache, which works from
 * the keys. The helpers build keys with explicit slopes and a curve with chosen wrap modes;
 * ReferenceHermite supplies expected values computed apart from the curve class. The later tests
 * change the keys and then read the caches, where a time of kInf means that nothing valid is held.
 * Several of them therefore fill a cache first, since an invalidation is visible only if the time
 * was finite before.
 */
#include "Runtime/Core/Math/AnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Sets both slopes itself, so a key has flat tangents unless the test says otherwise.
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// Hands the keys over as a half-open pointer range in the order given; an empty vector gives an
// empty range.
void SetKeys(AnimationCurve& curve, const std::vector<Keyframe>& keys)
{
    curve.Assign(keys.data(), keys.data() + keys.size());
}

// pre governs times before the first key and post those after the last one. Both clamp by default,
// so a test that names no mode sees the end values held outside the keys.
AnimationCurve MakeCurve(const std::vector<Keyframe>& keys, int pre = kWrapClamp, int post = kWrapClamp)
{
    AnimationCurve curve;
    SetKeys(curve, keys);
    curve.SetPreInfinity(pre);
    curve.SetPostInfinity(post);
    return curve;
}

// Cubic Hermite in double precision, written from the textbook basis
// functions: an independent answer for times inside the keys.
double ReferenceHermite(const std::vector<Keyframe>& keys, double time)
{
    // Needs at least two keys in time order. A time equal to a key's time belongs to the segment
    // starting there, and the bound on i keeps the last segment for later times. With kWavyKeys
    // and time 0.6, i stops at 1: the segment runs from 0.5 to 0.75, dx is 0.25 and s is 0.4.
    size_t i = 0;
    while (i + 2 < keys.size() && time >= keys[i + 1].time)
        ++i;
    const Keyframe& a = keys[i];
    const Keyframe& b = keys[i + 1];
    double dx = double(b.time) - a.time;
    double s = (time - a.time) / dx;
    double h00 = 2 * s * s * s - 3 * s * s + 1;
    double h10 = s * s * s - 2 * s * s + s;
    double h01 = -2 * s * s * s + 3 * s * s;
    double h11 = s * s * s - s * s;
    // Slopes are per unit of time while s runs from 0 to 1, so both slope terms are multiplied by
    // dx. Only the left key's outSlope and the right key's inSlope shape a segment.
    return h00 * a.value + h10 * dx * a.outSlope + h01 * b.value + h11 * dx * b.inSlope;
}

// Segment lengths differ widely, from 0.1 (2.0 to 2.1) to 1.9 (2.1 to 4.0), and some keys have
// different in- and out-slopes, so mixing up neighbours or sides changes the result. Keep the
// times ascending: ReferenceHermite relies on it.
const std::vector<Keyframe> kWavyKeys = {Key(-1.0f, 2.0f, 0.0f, 1.5f), Key(0.5f, -1.0f, -2.0f, -2.0f),
                                         Key(0.75f, 0.25f, 4.0f, 4.0f), Key(2.0f, 3.0f, 0.5f, 0.0f),
                                         Key(2.1f, 3.0f, 0.0f, -1.0f), Key(4.0f, 0.0f, -3.0f, 0.0f)};
}

// A single key leaves no segment to interpolate, so its value comes back even for NaN and infinite
// times. With several keys a NaN time gives NaN instead, as SegmentIndexNeverNegative checks.
TEST(Core_AnimationCurve, OneKeyIsConstantEverywhere)
{
    const float times[] = {-1e9f, -1.0f, 0.0f, 3.0f, 1e9f, kInf, -kInf, kNaN};
    for (int mode : {kWrapPingPong, kWrapRepeat, kWrapClamp})
    {
        AnimationCurve curve = MakeCurve({Key(3.0f, 7.5f, 1.0f, 1.0f)}, mode, mode);
        for (float t : times)
        {
            EXPECT_EQ(7.5f, curve.Evaluate(t)) << "mode " << mode << " time " << t;
            float uncached = 0.0f;
            curve.EvaluateWithoutCache(t, uncached);
            EXPECT_EQ(7.5f, uncached) << "mode " << mode << " time " << t;
        }
    }
}

TEST(Core_AnimationCurve, EmptyOrNonFiniteEndsEvaluateToZero)
{
    AnimationCurve empty;
    EXPECT_EQ(0.0f, empty.Evaluate(0.5f));
    // Starts at 1 so that the zero below must have been written by the call.
    float uncached = 1.0f;
    empty.EvaluateWithoutCache(0.5f, uncached);
    EXPECT_EQ(0.0f, uncached);

    // The time 0.5 is finite and an end key has a finite value, yet one non-finite end time is
    // enough to make the whole curve evaluate to 0.
    AnimationCurve infiniteEnd = MakeCurve({Key(0.0f, 1.0f), Key(kInf, 2.0f)});
    EXPECT_EQ(0.0f, infiniteEnd.Evaluate(0.5f));
    AnimationCurve nanStart = MakeCurve({Key(kNaN, 1.0f), Key(1.0f, 2.0f)});
    EXPECT_EQ(0.0f, nanStart.Evaluate(0.5f));
}

TEST(Core_AnimationCurve, LinearRampWithClampedEnds)
{
    // With zero slopes the segment is 3s² - 2s³, an ease in and out. It passes through exactly 0.5
    // at the middle, but 0.25 gives 0.15625.
    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f)});
    EXPECT_EQ(0.5f, curve.Evaluate(0.5f));
    EXPECT_EQ(1.0f, curve.Evaluate(2.0f));
    EXPECT_EQ(0.0f, curve.Evaluate(-5.0f));
    EXPECT_EQ(1.0f, curve.Evaluate(1.0f));
    EXPECT_EQ(0.0f, curve.Evaluate(0.0f));
    EXPECT_EQ(0.0f, curve.Evaluate(-2000.0f)); // beyond the cached clamp span
    EXPECT_EQ(1.0f, curve.Evaluate(1e30f));
}

TEST(Core_AnimationCurve, WrapModesOutsideTheKeys)
{
    const std::vector<Keyframe> keys = {Key(0.0f, 0.0f), Key(1.0f, 1.0f)};
    AnimationCurve reference = MakeCurve(keys);
    // These two samples differ (0.15625 and 0.84375), so a time that is mirrored where it should
    // repeat, or the reverse, gives the wrong one.
    const float at25 = reference.Evaluate(0.25f);
    const float at75 = reference.Evaluate(0.75f);

    AnimationCurve repeat = MakeCurve(keys, kWrapRepeat, kWrapRepeat);
    EXPECT_EQ(at25, repeat.Evaluate(1.25f));
    EXPECT_EQ(at25, repeat.Evaluate(5.25f));
    // Before the first key, repeating still runs forwards: -0.75 lands on 0.25 and -3.25 on 0.75.
    // The comparison allows a few units of rounding, unlike the exact ones above.
    EXPECT_FLOAT_EQ(at25, repeat.Evaluate(-0.75f));
    EXPECT_FLOAT_EQ(at75, repeat.Evaluate(-3.25f));

    AnimationCurve pingPong = MakeCurve(keys, kWrapPingPong, kWrapPingPong);
    float uncachedAt75 = 0.0f;
    pingPong.EvaluateWithoutCache(0.75f, uncachedAt75);
    // 1.25 is 0.25 past the end and mirrors to 0.75. Odd passes run backwards and even ones
    // forwards, so 2.25 lands on 0.25; on the other side -0.25 mirrors to 0.25 and -1.25 to 0.75.
    EXPECT_EQ(uncachedAt75, pingPong.Evaluate(1.25f));
    EXPECT_FLOAT_EQ(at75, pingPong.Evaluate(1.25f));
    EXPECT_FLOAT_EQ(at25, pingPong.Evaluate(2.25f));
    EXPECT_FLOAT_EQ(at25, pingPong.Evaluate(-0.25f));
    EXPECT_FLOAT_EQ(at75, pingPong.Evaluate(-1.25f));
}

TEST(Core_AnimationCurve, WrapTime)
{
    struct Case
    {
        int pre, post;
        float time, expected;
    };
    // The keys span 1 to 3, so the length is 2 and wrapping must count from 1, not from 0. Repeat
    // takes 3.5 to 1.5 and 0.5 to 2.5. Ping-pong has a period of 4: 5.5 is 4.5 past the start,
    // which leaves 0.5 and gives 1.5. The last two cases mix modes: 0.0 clamps to 1.0 while 4.0
    // repeats to 2.0.
    const Case cases[] = {
        {kWrapClamp, kWrapClamp, -3.0f, 1.0f},   {kWrapClamp, kWrapClamp, 9.0f, 3.0f},
        {kWrapClamp, kWrapClamp, 2.5f, 2.5f},    {kWrapRepeat, kWrapRepeat, 3.5f, 1.5f},
        {kWrapRepeat, kWrapRepeat, 0.5f, 2.5f},  {kWrapPingPong, kWrapPingPong, 3.5f, 2.5f},
        {kWrapPingPong, kWrapPingPong, 5.5f, 1.5f}, {kWrapPingPong, kWrapPingPong, 0.5f, 1.5f},
        {kWrapClamp, kWrapRepeat, 0.0f, 1.0f},   {kWrapClamp, kWrapRepeat, 4.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({Key(1.0f, 0.0f), Key(3.0f, 1.0f)}, c.pre, c.post);
        EXPECT_EQ(c.expected, curve.WrapTime(c.time)) << c.pre << "/" << c.post << " at " << c.time;
    }
}

TEST(Core_AnimationCurve, MatchesHermiteReferenceInsideTheKeys)
{
    AnimationCurve curve = MakeCurve(kWavyKeys);
    // The step is 1/32, which a float holds exactly, so t gathers no rounding error over the 160
    // samples and the key times 0.5, 0.75 and 2.0 are hit exactly.
    for (float t = -1.0f; t < 4.0f; t += 0.03125f)
    {
        double expected = ReferenceHermite(kWavyKeys, t);
        float cached = curve.Evaluate(t);
        float uncached = 0.0f;
        curve.EvaluateWithoutCache(t, uncached);
        EXPECT_NEAR(expected, cached, 1e-4) << t;
        EXPECT_NEAR(expected, uncached, 1e-4) << t;
    }
}

TEST(Core_AnimationCurve, WarmCacheGivesSameBitsAsColdCurve)
{
    // Jumps forwards, backwards, across several segments and out of range in
    // every wrap mode: the neighbour search must find the same segment a
    // fresh binary search finds.
    const float times[] = {0.1f, 0.2f, 0.6f, 0.8f, 2.05f, 3.0f, -0.5f, 0.7f, 0.5f, 0.49f, 3.99f, 4.0f,
                           5.5f, 9.1f, -1.0f, -1.5f, -7.3f, 0.76f, 2.0f, 1.99f, 2.1f, 12.0f, -30.0f};
    for (int mode : {kWrapPingPong, kWrapRepeat, kWrapClamp})
    {
        // Built once per mode, so each lookup starts from the segment that the previous time left
        // in the cache.
        AnimationCurve warm = MakeCurve(kWavyKeys, mode, mode);
        for (float t : times)
        {
            // Rebuilt for each time, so nothing from an earlier lookup can influence the expected
            // value.
            AnimationCurve cold = MakeCurve(kWavyKeys, mode, mode);
            float expected = cold.Evaluate(t);
            float actual = warm.Evaluate(t);
            // Comparing bits is stricter than comparing floats: it tells 0 from -0 and would
            // accept two identical NaNs.
            EXPECT_EQ(FloatAsBits(expected), FloatAsBits(actual)) << "mode " << mode << " time " << t;
        }
    }
}

TEST(Core_AnimationCurve, InfiniteOutSlopeIsAStep)
{
    // The step holds the left value 2 over the whole segment, up to but not including the key at
    // 1.
    AnimationCurve step = MakeCurve({Key(0.0f, 2.0f, 0.0f, kInf), Key(1.0f, 5.0f), Key(2.0f, 0.0f)});
    for (float t : {0.0f, 0.25f, 0.5f, 0.999f})
    {
        EXPECT_EQ(2.0f, step.Evaluate(t)) << t;
        float uncached = 0.0f;
        step.EvaluateWithoutCache(t, uncached);
        EXPECT_EQ(2.0f, uncached) << t;
    }
    // A time exactly on a key belongs to the segment that starts there, so the held value ends
    // here.
    EXPECT_EQ(5.0f, step.Evaluate(1.0f));

    // An infinite in-slope on the right key steps as well.
    AnimationCurve inStep = MakeCurve({Key(0.0f, 2.0f), Key(1.0f, 5.0f, kInf, 0.0f)});
    EXPECT_EQ(2.0f, inStep.Evaluate(0.5f));

    // Minus infinity is not a step.
    AnimationCurve notStep = MakeCurve({Key(0.0f, 2.0f, 0.0f, -kInf), Key(1.0f, 5.0f)});
    // Only rules out the held value 2; what the curve returns instead is left open, and a NaN
    // would pass too.
    EXPECT_NE(2.0f, notStep.Evaluate(0.5f));
}

TEST(Core_AnimationCurve, ZeroLengthSegment)
{
    AnimationCurve curve = MakeCurve({Key(1.0f, 3.0f, 1.0f, 1.0f), Key(1.0f, 7.0f, 1.0f, 1.0f)});

    // Uncached: dx is 0, the left key's value.
    float uncached = 0.0f;
    curve.EvaluateWithoutCache(1.0f, uncached);
    EXPECT_EQ(3.0f, uncached);

    // Cached: the segment is treated as 0.0001 long, which keeps the
    // polynomial finite and anchored at the left key.
    AnimationCurve::Cache cache;
    // Calls the segment setup directly, with key 0 on the left and key 1 on the right, to look at
    // the coefficients themselves.
    curve.CalculateCacheData(cache, 0, 1, 0.0f);
    EXPECT_EQ(0, cache.index);
    EXPECT_EQ(1.0f, cache.time);
    EXPECT_EQ(1.0f, cache.timeEnd);
    // The last coefficient equals the left key's value and the one before it the left key's slope,
    // so the polynomial starts at that key.
    EXPECT_EQ(3.0f, cache.coeff[3]);
    EXPECT_EQ(1.0f, cache.coeff[2]);
    for (const float c : cache.coeff)
        EXPECT_TRUE(std::isfinite(c));
}

// The three ways a search used to find no key at or before the time.
TEST(Core_AnimationCurve, SegmentIndexNeverNegative)
{
    const std::vector<Keyframe> keys = {Key(0.0f, 0.0f), Key(1.0f, 1.0f), Key(2.0f, 0.0f)};

    // Time before the first key, cache giving no hint.
    AnimationCurve curve = MakeCurve(keys);
    // An index that is never valid, so an output left unwritten fails the checks.
    int lhs = -7, rhs = -7;
    curve.FindIndexForSampling(AnimationCurve::Cache(), -0.5f, lhs, rhs);
    EXPECT_EQ(0, lhs);
    EXPECT_EQ(1, rhs);

    // NaN time: no crash, a valid segment, and NaN out.
    curve.FindIndexForSampling(AnimationCurve::Cache(), kNaN, lhs, rhs);
    EXPECT_EQ(0, lhs);
    EXPECT_EQ(1, rhs);
    for (int mode : {kWrapPingPong, kWrapRepeat, kWrapClamp})
    {
        AnimationCurve nanCurve = MakeCurve(keys, mode, mode);
        EXPECT_TRUE(std::isnan(nanCurve.Evaluate(kNaN))) << mode;
        // The NaN lookup must still leave one of the three key indices in the cache, because the
        // next lookup starts from it.
        EXPECT_GE(nanCurve.GetCache().index, 0);
        EXPECT_LT(nanCurve.GetCache().index, 3);
        float uncached = 0.0f;
        nanCurve.EvaluateWithoutCache(kNaN, uncached);
        EXPECT_TRUE(std::isnan(uncached)) << mode;
    }

    // Zero length: every key at one time, so wrapping has nothing to wrap
    // over; every time outside maps onto that time.
    for (int mode : {kWrapPingPong, kWrapRepeat})
    {
        AnimationCurve flat = MakeCurve({Key(1.0f, 3.0f), Key(1.0f, 7.0f)}, mode, mode);
        for (float t : {5.0f, -5.0f, 1.0f})
        {
            float value = flat.Evaluate(t);
            // Two keys share the time, and either value is accepted; the test does not fix which
            // key wins.
            EXPECT_TRUE(value == 3.0f || value == 7.0f) << "mode " << mode << " time " << t << " value " << value;
            EXPECT_GE(flat.GetCache().index, 0);
            EXPECT_EQ(1.0f, flat.WrapTime(t));
        }
    }
}

TEST(Core_AnimationCurve, StaleCacheHintIsIgnored)
{
    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f), Key(2.0f, 0.0f)});
    AnimationCurve::Cache stale;
    // Far beyond the three keys, as a hint could be if it came from a longer curve. The search
    // must fall back to the keys and find 1 and 2 for time 1.5.
    stale.index = 57;
    int lhs = -1, rhs = -1;
    curve.FindIndexForSampling(stale, 1.5f, lhs, rhs);
    EXPECT_EQ(1, lhs);
    EXPECT_EQ(2, rhs);
    stale.index = -1;
    curve.FindIndexForSampling(stale, 2.5f, lhs, rhs);
    // Past the last key there is no right neighbour, so both indices name the last key.
    EXPECT_EQ(2, lhs);
    EXPECT_EQ(2, rhs);
}

TEST(Core_AnimationCurve, AddKeyKeepsTimeOrder)
{
    AnimationCurve curve;
    // The result is the index at which the key was inserted. Time 2 goes between 1 and 3 and gets
    // index 1; time 0 goes to the front, gets 0 and moves the others up.
    EXPECT_EQ(0, curve.AddKey(Key(1.0f, 10.0f)));
    EXPECT_EQ(1, curve.AddKey(Key(3.0f, 30.0f)));
    EXPECT_EQ(1, curve.AddKey(Key(2.0f, 20.0f)));
    EXPECT_EQ(0, curve.AddKey(Key(0.0f, 0.0f)));
    EXPECT_EQ(4, curve.AddKey(Key(4.0f, 40.0f)));
    ASSERT_EQ(5, curve.GetKeyCount());
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(float(i), curve.GetKey(i).time);
        EXPECT_EQ(float(i * 10), curve.GetKey(i).value);
    }

    // Fills the cache, so that the reset checked after the next AddKey is a real change.
    curve.Evaluate(2.5f);
    EXPECT_NE(kInf, curve.GetCache().time);
    // A key at an existing time is refused with -1: the count stays 5 and the old value 20 stays.
    // The cache is reset all the same.
    EXPECT_EQ(-1, curve.AddKey(Key(2.0f, 99.0f)));
    EXPECT_EQ(5, curve.GetKeyCount());
    EXPECT_EQ(20.0f, curve.GetKey(2).value);
    EXPECT_EQ(kInf, curve.GetCache().time);
    EXPECT_EQ(0, curve.GetCache().index);
}

TEST(Core_AnimationCurve, SortKeysByTimeIsATotalOrderWithNaNLast)
{
    // Enough keys for the sort's partitioning (not only its insertion pass),
    // with NaNs, infinities and repeated times among them: a comparator that
    // is no strict weak order would read past the keys or lose some.
    std::vector<Keyframe> keys;
    // A fixed seed gives the same keys in each run; the unsigned multiplication wraps by
    // definition. Picks cover 0 to 255, so ordinary times fall in -25 to 24 and must repeat among
    // 300 keys. Pick 49 is a multiple of 7 and becomes NaN, 62 becomes +infinity and 93 -infinity.
    uint32_t seed = 12345u;
    for (int i = 0; i < 300; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t pick = seed >> 24;
        float time = static_cast<float>(pick % 50) - 25.0f;
        if (pick % 7 == 0)
            time = kNaN;
        else if (pick % 31 == 0)
            time = pick % 2 == 0 ? kInf : -kInf;
        // The value records the key's original position, so each key can be recognised after
        // sorting.
        keys.push_back(Key(time, static_cast<float>(i)));
    }
    AnimationCurve curve;
    curve.Assign(keys.data(), keys.data() + keys.size());
    curve.Evaluate(0.0f);
    // Set by hand to a finite time, so that the reset by the sort shows.
    curve.GetClampCache().time = 0.0f;
    curve.SortKeysByTime();

    EXPECT_EQ(kInf, curve.GetCache().time);
    EXPECT_EQ(kInf, curve.GetClampCache().time);
    ASSERT_EQ(static_cast<int>(keys.size()), curve.GetKeyCount());
    int nans = 0;
    std::vector<int> seen(keys.size(), 0);
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        const float time = curve.GetKey(i).time;
        ++seen[static_cast<size_t>(curve.GetKey(i).value)];
        if (std::isnan(time))
        {
            ++nans;
            continue;
        }
        // Once a NaN has been seen no number may follow. Keys with equal times may come in either
        // order, hence the less-or-equal check below.
        EXPECT_EQ(0, nans) << "a number after a NaN at key " << i;
        if (i > 0)
            EXPECT_LE(curve.GetKey(i - 1).time, time) << i;
    }
    // Makes sure the data held NaNs at all; without any, the NaN-last check would pass without
    // testing a thing.
    EXPECT_GT(nans, 0);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(1, seen[i]) << "key " << i << " kept once";

    AnimationCurve three = MakeCurve({Key(2.0f, 2.0f), Key(0.0f, 0.0f), Key(1.0f, 1.0f)});
    three.SortKeysByTime();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(float(i), three.GetKey(i).time);
}

TEST(Core_AnimationCurve, KeyChangesInvalidateBothCaches)
{
    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f), Key(2.0f, 4.0f)});
    // Puts the segment from 0 to 1 in the cache, which the removal of key 0 then makes stale. The
    // remaining keys start at 1, so time 0.5 clamps to the value 1.
    EXPECT_EQ(0.5f, curve.Evaluate(0.5f));
    curve.GetClampCache().time = 0.0f;
    curve.RemoveKeys(0, 1);
    EXPECT_EQ(kInf, curve.GetCache().time);
    EXPECT_EQ(kInf, curve.GetClampCache().time);
    // The stale segment would have said 0.5.
    EXPECT_EQ(1.0f, curve.Evaluate(0.5f));

    // Fills the cache again; otherwise it might still be empty and the check after ScaleTime would
    // prove nothing.
    curve.Evaluate(1.5f);
    curve.ScaleTime(2.0f);
    EXPECT_EQ(kInf, curve.GetCache().time);
}

TEST(Core_AnimationCurve, RemoveKeysClipsTheRange)
{
    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f), Key(2.0f, 2.0f), Key(3.0f, 3.0f), Key(4.0f, 4.0f)});
    // The end index is exclusive: keys 1 and 2 go, key 3 stays.
    curve.RemoveKeys(1, 3);
    ASSERT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(0.0f, curve.GetKey(0).time);
    EXPECT_EQ(3.0f, curve.GetKey(1).time);
    EXPECT_EQ(4.0f, curve.GetKey(2).time);

    curve.RemoveKeys(2, 1); // empty range
    curve.RemoveKeys(-5, -1);
    EXPECT_EQ(3, curve.GetKeyCount());
    // The end is clipped to the key count of 3, so this removes keys 1 and 2.
    curve.RemoveKeys(1, 100);
    ASSERT_EQ(1, curve.GetKeyCount());
    EXPECT_EQ(0.0f, curve.GetKey(0).time);
    curve.RemoveKeys(0, 1);
    EXPECT_EQ(0, curve.GetKeyCount());
    EXPECT_EQ(0.0f, curve.Evaluate(1.0f));
}

TEST(Core_AnimationCurve, RemoveInvalidKeysKeepsOrder)
{
    // A key goes if its time or its value is NaN or infinite, which leaves those at 0, 2 and 5.
    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(kNaN, 1.0f), Key(1.0f, kInf), Key(2.0f, 2.0f),
                                      Key(3.0f, -kInf), Key(4.0f, kNaN), Key(5.0f, 5.0f, kNaN, kNaN)});
    curve.RemoveInvalidKeys();
    ASSERT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(0.0f, curve.GetKey(0).time);
    EXPECT_EQ(2.0f, curve.GetKey(1).time);
    EXPECT_EQ(5.0f, curve.GetKey(2).time); // slopes are not checked
}

TEST(Core_AnimationCurve, ScaleTimeStretchesTheCurve)
{
    AnimationCurve original = MakeCurve(kWavyKeys);
    AnimationCurve scaled = MakeCurve(kWavyKeys);
    // Doubling the times doubles each dx, so the shape survives only if slopes are halved: an
    // out-slope of 1.5 has to act as 0.75. The loop below runs past both ends of the keys, so the
    // clamped parts are compared too.
    scaled.ScaleTime(2.0f);
    std::pair<float, float> range = scaled.GetRange();
    EXPECT_EQ(-2.0f, range.first);
    EXPECT_EQ(8.0f, range.second);
    for (float t = -2.0f; t < 6.0f; t += 0.0625f)
        EXPECT_NEAR(original.Evaluate(t), scaled.Evaluate(2.0f * t), 1e-4f) << t;
}

TEST(Core_AnimationCurve, RangeAndKeysOfEveryValueType)
{
    AnimationCurve empty;
    // An empty range is inverted, +infinity to -infinity, so taking the minimum and maximum with
    // another range yields that other range.
    EXPECT_EQ(kInf, empty.GetRange().first);
    EXPECT_EQ(-kInf, empty.GetRange().second);

    AnimationCurveVec3 positions;
    EXPECT_EQ(kInf, positions.GetRange().first);
    EXPECT_EQ(0, positions.AddKey(KeyframeTpl<Vector3f>(2.0f, Vector3f(1.0f, 2.0f, 3.0f))));
    // Goes in front of the key at time 2, which moves to index 1; the slope checks below read that
    // moved key.
    EXPECT_EQ(0, positions.AddKey(KeyframeTpl<Vector3f>(-1.0f, Vector3f::one)));
    EXPECT_EQ(-1.0f, positions.GetRange().first);
    EXPECT_EQ(2.0f, positions.GetRange().second);
    EXPECT_EQ(Vector3f::zero, positions.GetKey(1).inSlope);
    EXPECT_EQ(Vector3f::zero, positions.GetKey(1).outSlope);
    EXPECT_EQ(kWrapClamp, positions.GetPreInfinity());
    EXPECT_EQ(kWrapClamp, positions.GetPostInfinity());
    EXPECT_EQ(4, positions.GetRotationOrder());

    AnimationCurveQuat rotations;
    rotations.AddKey(KeyframeTpl<Quaternionf>(0.5f, Quaternionf::identity()));
    rotations.AddKey(KeyframeTpl<Quaternionf>(1.5f, Quaternionf::identity()));
    EXPECT_EQ(0.5f, rotations.GetRange().first);
    EXPECT_EQ(1.5f, rotations.GetRange().second);
    // Slopes of a new key are zero, not the identity rotation.
    EXPECT_EQ(Quaternionf(0.0f, 0.0f, 0.0f, 0.0f), rotations.GetKey(0).inSlope);
}
