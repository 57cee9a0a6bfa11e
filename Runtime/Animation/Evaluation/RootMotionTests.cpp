/*
 * Checks root motion against a second transform algebra written in doubles, so that an error in
 * the float code cannot hide in the expected values. The fixture builds a small looping clip whose
 * motion ClipMotionAt gives in closed form, evaluates it over chosen time spans, and compares
 * velocities and transforms. The blending tests fill records from a single number, combine them
 * and look at which fields moved. Tolerances follow the accuracy of the sine, cosine and arcsine
 * polynomials, while values that must stay untouched are compared exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Evaluation/ClipSampling.h"
#include "Runtime/Animation/Evaluation/RootMotion.h"
#include "Runtime/Animation/Evaluation/Testing/TestClipBuilder.h"

using namespace motari;
using namespace motari::animation;
using evaltest::ClipDescription;
using evaltest::StreamFrame;
using evaltest::StreamKey;
using math::float3;
using math::float4;
using math::xform;

namespace
{
// Reference transform algebra in doubles (unit scale).
struct RefX
{
    double t[3] = {0, 0, 0};
    double q[4] = {0, 0, 0, 1};
};

RefX RefFrom(const xform& x)
{
    RefX r;
    r.t[0] = x.t.x, r.t[1] = x.t.y, r.t[2] = x.t.z;
    r.q[0] = x.q.x, r.q[1] = x.q.y, r.q[2] = x.q.z, r.q[3] = x.q.w;
    return r;
}

// Quaternion product in x, y, z, w order, the rotation b followed by a. The result is gathered in
// a local array first, so out may be the same array as a or b.
void RefMul(const double* a, const double* b, double* out)
{
    const double r[4] = {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
                         a[3] * b[1] + a[1] * b[3] + a[2] * b[0] - a[0] * b[2],
                         a[3] * b[2] + a[2] * b[3] + a[0] * b[1] - a[1] * b[0],
                         a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
    std::memcpy(out, r, sizeof(r));
}

// Computes q v q* with the conjugate in place of the inverse, which holds for unit quaternions.
void RefRotate(const double* q, const double* v, double* out)
{
    const double p[4] = {v[0], v[1], v[2], 0.0};
    const double c[4] = {-q[0], -q[1], -q[2], q[3]};
    double tmp[4], res[4];
    RefMul(q, p, tmp);
    RefMul(tmp, c, res);
    out[0] = res[0], out[1] = res[1], out[2] = res[2];
}

RefX RefCompose(const RefX& a, const RefX& b)
{
    RefX r;
    double rotated[3];
    RefRotate(a.q, b.t, rotated);
    for (int i = 0; i < 3; ++i)
        r.t[i] = a.t[i] + rotated[i];
    RefMul(a.q, b.q, r.q);
    return r;
}

// The inverse translation is -t turned by the inverse rotation, so r.q has to be filled before
// r.t.
RefX RefInverse(const RefX& a)
{
    RefX r;
    r.q[0] = -a.q[0], r.q[1] = -a.q[1], r.q[2] = -a.q[2], r.q[3] = a.q[3];
    const double negative[3] = {-a.t[0], -a.t[1], -a.t[2]};
    RefRotate(r.q, negative, r.t);
    return r;
}

// Compares translation and rotation but not scale, which RefX does not carry. Components are
// reached by index from x, so they have to lie next to one another.
void ExpectSameMotion(const RefX& expected, const xform& actual, double tolerance, const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(expected.t[i], (&actual.t.x)[i], tolerance) << what << " t" << i;
    // q and -q are one rotation.
    const double sign = expected.q[0] * actual.q.x + expected.q[1] * actual.q.y + expected.q[2] * actual.q.z +
                                    expected.q[3] * actual.q.w <
                                0
                            ? -1.0
                            : 1.0;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected.q[i], sign * (&actual.q.x)[i], tolerance) << what << " q" << i;
}

// Normalises the rotation, so callers can write simple numbers such as (0, 0.3, 0, 1). An all-zero
// rotation would divide by zero.
xform MakeX(float tx, float ty, float tz, float qx, float qy, float qz, float qw)
{
    xform x;
    x.t = float3{tx, ty, tz, 0.0f};
    const float length = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    x.q = float4{qx / length, qy / length, qz / length, qw / length};
    return x;
}

// The motion of the looping test clip at clip time t: x = 2t, turn
// q = normalise(0, 0.5t, 0, 1) about Y.
RefX ClipMotionAt(double t)
{
    RefX r;
    r.t[0] = 2.0 * t;
    // At t = 1 the length is sqrt(1.25) = 1.118, so q is (0, 0.447, 0, 0.894), with x at 2.
    const double length = std::sqrt(0.25 * t * t + 1.0);
    r.q[1] = 0.5 * t / length;
    r.q[3] = 1.0 / length;
    return r;
}

// The rotation vector per second of a transform's rotation.
void RefAngularVelocity(const RefX& d, double deltaTime, double* out)
{
    // Flips a rotation with negative w to its other sign, so the angle is the short way round and
    // stays within pi.
    const double sign = d.q[3] < 0 ? -1.0 : 1.0;
    const double a = std::sqrt(d.q[0] * d.q[0] + d.q[1] * d.q[1] + d.q[2] * d.q[2]);
    const double angle = 2.0 * std::asin(std::min(a, 1.0));
    for (int i = 0; i < 3; ++i)
        out[i] = a == 0 ? 0.0 : sign * d.q[i] / a * angle / deltaTime;
}

class Animation_RootMotion : public ::testing::Test
{
protected:
    // Looping one-second clip whose motion curves move 2 units along x and
    // turn about Y (streamed MotionT.x, dense MotionQ.y).
    ClipMuscleConstant* MotionClip()
    {
        ClipDescription d;
        // The 2.0 in the key is the slope of the curve, giving x = 2t.
        d.streamWords = evaltest::StreamWords({StreamFrame{0.0f, {StreamKey{0, 0.0f, 0.0f, 2.0f, 0.0f}}}});
        d.streamedCurves = 1;
        // Eleven samples at 10 per second cover 0 to 1 s, and 0.05 * i climbs from 0 to 0.5, which
        // matches the 0.5t in ClipMotionAt.
        d.denseFrames = 11;
        d.denseCurves = 1;
        d.denseRate = 10.0f;
        for (int i = 0; i <= 10; ++i)
            d.denseSamples.push_back(0.05f * static_cast<float>(i));
        // Pairs of slot and curve index: slot 0 reads curve 0, the streamed one, and slot 4 reads
        // curve 1, the dense one.
        d.slots = {{0, 0}, {4, 1}};
        // The start and stop value of each curve, from which the motion at the ends of the cycle
        // is taken: x goes from 0 to 2 and the turn from 0 to 0.5.
        d.deltas = {{0.0f, 2.0f}, {0.0f, 0.5f}};
        d.loopTime = true;
        return evaltest::BuildClip(m_Blobs, d);
    }

    // Builds a new sampling state per call, so results do not depend on earlier evaluations. The
    // foot speeds of the returned record are never set, neither by the reset nor by the
    // evaluation, so tests must not read them.
    RootMotionOutput Evaluate(const ClipMuscleConstant& clip, float previous, float current, float speed)
    {
        ClipSamplingState* state = CreateClipSamplingState(*clip.m_Clip.Get(), GetClipCurveCount(clip), m_Allocator);
        RootMotionOutput out;
        ResetRootMotionOutput(out);
        ClipTimeInput input;
        input.previousNormalizedTime = previous;
        input.normalizedTime = current;
        input.speed = speed;
        EvaluateGenericRootMotion(clip, input, out, *state);
        DestroyClipSamplingState(state, m_Allocator);
        return out;
    }

    memory::ChainedAllocator m_Blobs{4096};
    memory::MotariAllocator m_Allocator{kMemAnimation};
};

TEST(Animation_RootMotionMath, PolynomialSineAndCosineStayCloseToTheCircle)
{
    // Several angles lie beyond pi in both directions, up to -12, to cover the reduction to the
    // polynomial's range as well as the polynomial itself.
    const float angles[] = {0.0f, 0.3f, -0.3f, 1.0f, 1.5707964f, 2.5f, 3.1415927f, -2.0f, 4.0f, 7.5f, -12.0f};
    for (float angle : angles)
    {
        // The degree-5 polynomial is good to about 4e-4.
        EXPECT_NEAR(std::sin(angle), RootMotionSin(angle), 5e-4) << angle;
        EXPECT_NEAR(std::cos(angle), RootMotionCos(angle), 5e-4) << angle;
    }
    // Exact, because an offset of 0 degrees should give the identity without a residue.
    EXPECT_EQ(0.0f, RootMotionSin(0.0f));
}

TEST(Animation_RootMotionMath, OrientationOffsetsWrapAndClampTheHalfAngle)
{
    const struct
    {
        // The input angle, followed by the expected y and w. 450 and -450 have to match 90 and
        // -90, which shows that whole turns are removed for either sign.
        float degrees;
        float y, w;
    } cases[] = {
        {0.0f, 0.0f, 1.0f},   {90.0f, 0.70710677f, 0.70710677f}, {450.0f, 0.70710677f, 0.70710677f},
        {-90.0f, -0.70710677f, 0.70710677f}, {-450.0f, -0.70710677f, 0.70710677f}, {60.0f, 0.5f, 0.8660254f},
        // 180 degrees wraps to -pi; its half angle is held just short of
        // -pi/2, so the turn is (almost) half a turn the negative way.
        {180.0f, -1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        const float4 q = OrientationOffsetRotation(c.degrees);
        // x and z are written as literal zeros and normalising keeps them so, hence the exact
        // comparison.
        EXPECT_EQ(0.0f, q.x) << c.degrees;
        EXPECT_EQ(0.0f, q.z) << c.degrees;
        EXPECT_NEAR(c.y, q.y, 1e-3f) << c.degrees;
        EXPECT_NEAR(c.w, q.w, 1e-3f) << c.degrees;
    }
    const float4 wrapped = OrientationOffsetRotation(450.0f);
    const float4 plain = OrientationOffsetRotation(90.0f);
    // Much tighter than the table's 1e-3: both angles go through the same polynomials, so their
    // error cancels and only the rounding of the wrap remains.
    EXPECT_NEAR(plain.y, wrapped.y, 1e-5f);
    EXPECT_NEAR(plain.w, wrapped.w, 1e-5f);
    const float4 half = OrientationOffsetRotation(180.0f);
    // Shows that the clamp stops short of the quarter turn in half angle: w has not gone negative,
    // and the turn is the negative one.
    EXPECT_GE(half.w, 0.0f);
    EXPECT_LT(half.y, 0.0f);
}

TEST(Animation_RootMotionMath, VelocitiesAndDeltasConvertBothWays)
{
    RootMotionOutput out;
    ResetRootMotionOutput(out);
    // Zero angular velocity: the identity.
    const float4 none = DeltaRotation(out);
    EXPECT_EQ(0.0f, none.x);
    EXPECT_EQ(1.0f, none.w);
    // deltaTime 0 leaves both velocities 0.
    ComputeRootVelocities(out, MakeX(1.0f, 2.0f, 3.0f, 0.0f, 0.3f, 0.0f, 1.0f));
    // The delta has both a translation and a turn, so these zeros come from the deltaTime test and
    // not from an empty input.
    EXPECT_EQ(0.0f, out.velocity.x);
    EXPECT_EQ(0.0f, out.angularVelocity.y);
    // An identity rotation gives no angular velocity.
    out.deltaTime = 0.5f;
    ComputeRootVelocities(out, MakeX(1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f));
    // 1 unit in 0.5 s is 2 per second, and 3 units are 6.
    EXPECT_FLOAT_EQ(2.0f, out.velocity.x);
    EXPECT_FLOAT_EQ(6.0f, out.velocity.z);
    EXPECT_EQ(0.0f, out.angularVelocity.x);
    EXPECT_EQ(0.0f, out.angularVelocity.y);
    // A turn there and back through the velocities.
    const xform turn = MakeX(0.5f, 0.0f, -1.0f, 0.2f, 0.5f, -0.1f, 1.0f);
    // deltaTime is still 0.5 here and must be the same for both directions, since DeltaTransform
    // multiplies by what ComputeRootVelocities divided by.
    ComputeRootVelocities(out, turn);
    const xform back = DeltaTransform(out);
    // The arcsine and sine polynomials lose a little of the angle.
    ExpectSameMotion(RefFrom(turn), back, 1e-3, "round trip");
    EXPECT_EQ(1.0f, back.s.y);
}

TEST_F(Animation_RootMotion, AClipWithoutMotionOrRootCurvesOnlyClearsItsVelocities)
{
    ClipDescription d;
    d.constants = {1.0f};
    // Slot 42 is a body muscle, so the clip has a curve but no source of root motion.
    d.slots = {{42, 0}};
    ClipMuscleConstant* clip = evaltest::BuildClip(m_Blobs, d);
    ClipSamplingState* state = CreateClipSamplingState(*clip->m_Clip.Get(), 1, m_Allocator);
    RootMotionOutput out;
    ResetRootMotionOutput(out);
    // Odd starting values tell a field that was cleared from one that was left alone.
    out.deltaTime = 7.0f;
    out.velocity.x = 3.0f;
    out.angularVelocity.y = 3.0f;
    out.motionX.t.x = 5.0f;
    out.motionStartX.t.x = 6.0f;
    ClipTimeInput input;
    input.previousNormalizedTime = 0.1f;
    input.normalizedTime = 0.4f;
    EvaluateGenericRootMotion(*clip, input, out, *state);
    EXPECT_EQ(0.0f, out.velocity.x);
    EXPECT_EQ(0.0f, out.angularVelocity.y);
    // motionX is set to the identity even without a source, whereas deltaTime and motionStartX
    // below keep the values planted above.
    EXPECT_EQ(0.0f, out.motionX.t.x);
    EXPECT_EQ(1.0f, out.motionX.q.w);
    EXPECT_EQ(7.0f, out.deltaTime);
    EXPECT_EQ(6.0f, out.motionStartX.t.x);
    DestroyClipSamplingState(state, m_Allocator);
}

TEST_F(Animation_RootMotion, StillTimesAndZeroSpeedGiveNoMotion)
{
    ClipMuscleConstant* clip = MotionClip();
    // Time moves from 0.2 to 0.6, so the zeros below come from the speed alone.
    RootMotionOutput stopped = Evaluate(*clip, 0.2f, 0.6f, 0.0f);
    EXPECT_EQ(0.0f, stopped.deltaTime);
    EXPECT_EQ(0.0f, stopped.velocity.x);
    EXPECT_EQ(0.0f, stopped.angularVelocity.y);
    // The motion transforms are still written.
    EXPECT_NEAR(1.2f, stopped.motionX.t.x, 1e-5f);
    EXPECT_NEAR(2.0f, stopped.motionStopX.t.x, 1e-6f);

    // Without looping, equal times take the branch that sets the delta to the identity instead of
    // composing two samples.
    clip->m_LoopTime = false;
    RootMotionOutput still = Evaluate(*clip, 0.4f, 0.4f, 1.0f);
    EXPECT_EQ(0.0f, still.deltaTime);
    EXPECT_EQ(0.0f, still.velocity.x);
    EXPECT_EQ(0.0f, still.angularVelocity.y);
}

TEST_F(Animation_RootMotion, WithinACycleTheDeltaRunsFromThePreviousToTheCurrentMotion)
{
    ClipMuscleConstant* clip = MotionClip();
    const RootMotionOutput out = Evaluate(*clip, 0.2f, 0.5f, 2.0f);
    EXPECT_NEAR(0.15f, out.deltaTime, 1e-6f);  // 0.3 of a 1 s clip at speed 2
    // The 0.6 travelled along x is seen from the previous frame, which is turned by about 11.4
    // degrees. That leaves about 0.588 in x and 0.119 in z, so a delta taken in world axes would
    // fail here.
    const RefX expected = RefCompose(RefInverse(ClipMotionAt(0.2)), ClipMotionAt(0.5));
    EXPECT_NEAR(expected.t[0] / 0.15, out.velocity.x, 1e-3);
    EXPECT_NEAR(expected.t[2] / 0.15, out.velocity.z, 1e-3);
    double angular[3];
    RefAngularVelocity(expected, 0.15, angular);
    // The arcsine polynomial of the angular velocity is good to about 1%
    // at small angles.
    EXPECT_NEAR(angular[1], out.angularVelocity.y, 0.015 * std::fabs(angular[1]));
    // The clip turns about Y alone and no x part may creep in through the composition.
    EXPECT_EQ(0.0f, out.angularVelocity.x);
}

TEST_F(Animation_RootMotion, OneLoopBoundaryGoesThroughTheStopAndTheStart)
{
    ClipMuscleConstant* clip = MotionClip();
    const RefX start = ClipMotionAt(0.0), stop = ClipMotionAt(1.0);
    // Forward from 0.9 to 1.1: P^-1 o E o S^-1 o C.
    {
        const RootMotionOutput out = Evaluate(*clip, 0.9f, 1.1f, 1.0f);
        // 1.1 lies in the second cycle and becomes clip time 0.1. The path is 0.9 to the stop,
        // then from the start to 0.1.
        const RefX previous = ClipMotionAt(0.9), current = ClipMotionAt(0.1);
        const RefX expected =
            RefCompose(RefCompose(RefInverse(previous), stop), RefCompose(RefInverse(start), current));
        EXPECT_NEAR(0.2f, out.deltaTime, 1e-6f);
        EXPECT_NEAR(expected.t[0] / 0.2, out.velocity.x, 2e-3);
        EXPECT_NEAR(expected.t[2] / 0.2, out.velocity.z, 2e-3);
        double angular[3];
        RefAngularVelocity(expected, 0.2, angular);
        EXPECT_NEAR(angular[1], out.angularVelocity.y, 0.015 * std::fabs(angular[1]));
        // motionX is the pose within the cycle, 2 * 0.1, without the distance of the completed
        // cycle.
        EXPECT_NEAR(0.2f, out.motionX.t.x, 1e-5f);
    }
    // Backwards (speed -1) from 1.1 to 0.9: one boundary the other way and
    // a negative speed, so start and stop are not exchanged; the clip times
    // are 0.9 and 0.1 again.
    {
        // At negative speed clip time runs mirrored, which is how 1.1 becomes 0.9 and 0.9 becomes
        // 0.1.
        const RootMotionOutput out = Evaluate(*clip, 1.1f, 0.9f, -1.0f);
        const RefX previous = ClipMotionAt(0.9), current = ClipMotionAt(0.1);
        const RefX expected =
            RefCompose(RefCompose(RefInverse(previous), stop), RefCompose(RefInverse(start), current));
        // Time went back by 0.2 at a speed whose size is 1, so deltaTime is negative. The expected
        // velocities are divided by the same -0.2.
        EXPECT_NEAR(-0.2f, out.deltaTime, 1e-6f);
        EXPECT_NEAR(expected.t[0] / -0.2, out.velocity.x, 2e-3);
        EXPECT_NEAR(expected.t[2] / -0.2, out.velocity.z, 2e-3);
    }
    // A seek back across the boundary at positive speed exchanges them.
    {
        const RootMotionOutput out = Evaluate(*clip, 1.1f, 0.9f, 1.0f);
        // Here the clip is not mirrored: 1.1 is clip time 0.1 and 0.9 stays 0.9. The path runs
        // from 0.1 back to the start, then from the stop back to 0.9, hence the exchanged roles in
        // the expectation.
        const RefX previous = ClipMotionAt(0.1), current = ClipMotionAt(0.9);
        const RefX expected =
            RefCompose(RefCompose(RefInverse(previous), start), RefCompose(RefInverse(stop), current));
        EXPECT_NEAR(expected.t[0] / -0.2, out.velocity.x, 2e-3);
    }
}

TEST_F(Animation_RootMotion, SeveralBoundariesEqualSteppingOneBoundaryAtATime)
{
    // The poses mix turns about different axes with translations, so they do not commute and a
    // wrong order of composition shows up.
    const xform start = MakeX(0.5f, 0.0f, -0.25f, 0.0f, 0.1f, 0.0f, 1.0f);
    const xform stop = MakeX(2.0f, 0.3f, 1.0f, 0.05f, 0.6f, -0.02f, 1.0f);
    const xform previous = MakeX(1.7f, 0.2f, 0.8f, 0.04f, 0.5f, 0.0f, 1.0f);
    const xform middle = MakeX(1.1f, 0.1f, 0.3f, 0.02f, 0.3f, 0.01f, 1.0f);
    const xform current = MakeX(0.9f, 0.05f, 0.1f, 0.0f, 0.25f, 0.0f, 1.0f);
    for (uint32_t boundaries = 1; boundaries <= 3; ++boundaries)
    {
        // previous -> middle of the next cycle -> ... -> current.
        RefX stepped = RefFrom(MotionDeltaAcrossCycles(middle, previous, start, stop, 1));
        for (uint32_t i = 1; i < boundaries; ++i)
        {
            // Intermediate steps end at middle, and the last one ends at current. Each step begins
            // where the one before ended, so middle cancels out of the product.
            const xform& to = i + 1 == boundaries ? current : middle;
            stepped = RefCompose(stepped, RefFrom(MotionDeltaAcrossCycles(to, middle, start, stop, 1)));
        }
        // With a single boundary the first step has already crossed it and stopped at middle. The
        // remaining piece to current lies within the cycle, so it uses a count of 0.
        if (boundaries == 1)
            stepped = RefCompose(stepped, RefFrom(MotionDeltaAcrossCycles(current, middle, start, stop, 0)));
        const xform direct = MotionDeltaAcrossCycles(current, previous, start, stop, boundaries);
        // The tolerance allows for float rounding alone, since no polynomial takes part in these
        // compositions.
        ExpectSameMotion(stepped, direct, 2e-5, boundaries == 1 ? "1" : boundaries == 2 ? "2" : "3");
        EXPECT_EQ(1.0f, direct.s.x);
    }
    // Powers by squaring match repeated composition.
    const xform d = MakeX(0.3f, 0.0f, 0.1f, 0.0f, 0.2f, 0.05f, 1.0f);
    // Starts as the identity. Five is 101 in binary, so the squaring loop meets both set and clear
    // bits.
    RefX repeated;
    for (int i = 0; i < 5; ++i)
        repeated = RefCompose(repeated, RefFrom(d));
    ExpectSameMotion(repeated, CycleTransformPower(d, 5), 2e-5, "fifth power");
    // Tolerance 0, because these powers return the identity directly without composing.
    ExpectSameMotion(RefX{}, CycleTransformPower(d, 0), 0.0, "zeroth power");
    ExpectSameMotion(RefX{}, CycleTransformPower(d, -3), 0.0, "negative power");

    // Through the clip: 0.9 to 3.1 crosses three boundaries.
    ClipMuscleConstant* clip = MotionClip();
    // The boundaries at 1, 2 and 3 leave two whole cycles between the first and the last, which is
    // why cycle appears twice in the expectation.
    const RootMotionOutput out = Evaluate(*clip, 0.9f, 3.1f, 1.0f);
    const RefX s = ClipMotionAt(0.0), e = ClipMotionAt(1.0);
    const RefX cycle = RefCompose(RefInverse(s), e);
    const RefX expected = RefCompose(
        RefCompose(RefCompose(RefCompose(RefInverse(ClipMotionAt(0.9)), e), cycle), cycle),
        RefCompose(RefInverse(s), ClipMotionAt(0.1)));
    EXPECT_NEAR(2.2f, out.deltaTime, 1e-5f);
    EXPECT_NEAR(expected.t[0] / 2.2, out.velocity.x, 2e-3);
    EXPECT_NEAR(expected.t[2] / 2.2, out.velocity.z, 2e-3);
}

TEST_F(Animation_RootMotion, RootCurvesKeepOnlyTheTurnAboutY)
{
    // Root rotation (0.3, 0.8 t, 0.2, 1) pitches and rolls while it turns.
    ClipDescription d;
    d.streamWords = evaltest::StreamWords({StreamFrame{0.0f, {StreamKey{0, 0.0f, 0.0f, 0.8f, 0.0f}}}});
    d.streamedCurves = 1;
    d.constants = {0.3f, 0.2f, 1.0f};
    // Slot 11 is the rising y of the rotation, slots 10 and 12 its constant x of 0.3 and z of 0.2,
    // and slot 7 the constant x position 1. Curve 0 is streamed, and curves 1 to 3 are the
    // constants in their order.
    d.slots = {{11, 0}, {10, 1}, {12, 2}, {7, 3}};
    d.deltas = {{0.0f, 0.8f}, {0.3f, 0.3f}, {0.2f, 0.2f}, {1.0f, 1.0f}};
    ClipMuscleConstant* clip = evaltest::BuildClip(m_Blobs, d);
    // The ground projection applies when there are root curves and no motion curves, so the clip
    // is checked for both first.
    EXPECT_FALSE(HasMotionCurves(*clip));
    EXPECT_TRUE(HasRootCurves(*clip));
    const RootMotionOutput out = Evaluate(*clip, 0.1f, 0.6f, 1.0f);
    // Exactly zero, because x and z of the delta are replaced by zeros before the velocity is
    // formed.
    EXPECT_EQ(0.0f, out.angularVelocity.x);
    EXPECT_EQ(0.0f, out.angularVelocity.z);
    EXPECT_GT(out.angularVelocity.y, 0.1f);
    // The motion transforms stand upright.
    EXPECT_EQ(0.0f, out.motionX.q.x);
    EXPECT_EQ(0.0f, out.motionX.q.z);
    // Dropping the pitch and roll must still leave a unit rotation.
    EXPECT_NEAR(1.0f, out.motionX.q.y * out.motionX.q.y + out.motionX.q.w * out.motionX.q.w, 1e-5f);
    // m_Level lifts them.
    clip->m_Level = 0.5f;
    EXPECT_NEAR(1.0f, Evaluate(*clip, 0.1f, 0.6f, 1.0f).motionX.t.x, 1e-5f);
    // The clip has no y position curve, so the height comes wholly from m_Level, while x stays at
    // its constant 1.
    EXPECT_NEAR(0.5f, Evaluate(*clip, 0.1f, 0.6f, 1.0f).motionX.t.y, 1e-5f);
}

// ---- Blending ----

RootMotionOutput Filled(float base)
{
    RootMotionOutput out;
    // Clears the padding too, because records are later compared byte by byte with memcmp. It also
    // gives defined values to the fields the reset skips.
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    ResetRootMotionOutput(out);
    // The reset does not touch previousMotionX, which after the memset would hold a zero
    // quaternion.
    out.previousMotionX = xform{};
    out.velocity = float4{base, 2 * base, 3 * base, 0.0f};
    out.angularVelocity = float4{0.0f, base, 0.0f, 0.0f};
    out.gravityWeight = base;
    out.horizontalMotionWeight = base;
    xform* transforms[] = {&out.motionX, &out.motionStartX, &out.motionStopX, &out.previousRootX,
                           &out.leftFootX, &out.rightFootX, &out.targetX};
    for (xform* x : transforms)
        *x = MakeX(base, -base, 0.5f * base, 0.0f, base, 0.0f, 1.0f);
    out.leftFootLinearSpeed = base;
    // Falls while base rises, so the record with the faster linear speed has the slower angular
    // one. Keeping the faster of each then has to take fields from both records, which a plain
    // copy would not do.
    out.leftFootAngularSpeed = 10.0f - base;
    out.rightFootLinearSpeed = base;
    out.rightFootAngularSpeed = 10.0f - base;
    return out;
}

TEST(Animation_RootMotionBlend, RecordLayoutResetAndClear)
{
    EXPECT_EQ(464u, sizeof(RootMotionOutput));
    EXPECT_EQ(16u, alignof(RootMotionOutput));
    RootMotionOutput out = Filled(0.5f);
    out.deltaTime = 0.25f;
    out.previousMotionX.t.x = 9.0f;
    ClearRootMotionOutput(out);
    // deltaTime and previousMotionX belong to neither the sums nor their starting values, so
    // clearing keeps them.
    EXPECT_EQ(0.25f, out.deltaTime);
    EXPECT_EQ(9.0f, out.previousMotionX.t.x);
    // A zero rotation, unlike the identity that the reset writes below.
    EXPECT_EQ(0.0f, out.targetX.q.w);
    EXPECT_EQ(1.0f, out.targetX.s.z);
    EXPECT_EQ(0.0f, out.leftFootAngularSpeed);
    out = Filled(0.5f);
    out.deltaTime = 0.25f;
    out.previousMotionX.t.x = 9.0f;
    ResetRootMotionOutput(out);
    EXPECT_EQ(0.0f, out.deltaTime);
    EXPECT_EQ(9.0f, out.previousMotionX.t.x);
    EXPECT_EQ(1.0f, out.motionStopX.q.w);
    EXPECT_EQ(0.0f, out.velocity.y);
    // Filled set it to 10 - 0.5, and the reset leaves foot speeds alone.
    EXPECT_EQ(9.5f, out.leftFootAngularSpeed);  // kept
}

TEST(Animation_RootMotionBlend, AccumulatingHalfAWeightCompletesWithHalfTheIdentity)
{
    const RootMotionOutput src = Filled(0.5f);
    HumanPoseMask mask;
    mask.word0 = 1u;
    // Both foot goals, so together with the body bit in word0 and both flags every group is
    // switched on.
    mask.word1 = (1u << 21) | (1u << 22);
    RootMotionOutput dst;
    ResetRootMotionOutput(dst);
    // Needed after the reset, whose identity rotations would otherwise join the sum with full
    // weight.
    ClearRootMotionOutput(dst);
    AccumulateRootMotionOutput(dst, src, true, true, &mask, 0.5f);
    NormalizeRootMotionOutput(dst, true, true, &mask, 0.5f);
    // 0.5 * 0.5, not divided by the total afterwards. The weights below are divided and return to
    // the source's 0.5.
    EXPECT_FLOAT_EQ(0.25f, dst.velocity.x);
    EXPECT_FLOAT_EQ(0.5f, dst.gravityWeight);  // 0.25 / 0.5
    EXPECT_FLOAT_EQ(0.5f, dst.horizontalMotionWeight);
    EXPECT_FLOAT_EQ(0.25f, dst.motionX.t.x);
    // normalise(0.5 q + (0, 0, 0, 0.5))
    const float qy = 0.5f * src.motionX.q.y, qw = 0.5f * src.motionX.q.w + 0.5f;
    // With base 0.5, qy is 0.224 and qw 0.947, the length is 0.973, and the result is about (0,
    // 0.230, 0, 0.973), a turn roughly half as large as the source's.
    const float length = std::sqrt(qy * qy + qw * qw);
    const xform* transforms[] = {&dst.motionX, &dst.motionStartX, &dst.motionStopX, &dst.previousRootX,
                                 &dst.leftFootX, &dst.rightFootX, &dst.targetX};
    for (const xform* x : transforms)
    {
        EXPECT_NEAR(qy / length, x->q.y, 1e-5f);
        EXPECT_NEAR(qw / length, x->q.w, 1e-5f);
    }
    // The full speed of the source despite its weight of 0.5, since foot speeds take the maximum.
    EXPECT_EQ(0.5f, dst.leftFootLinearSpeed);
}

TEST(Animation_RootMotionBlend, OppositeSignsOfOneRotationAccumulateToIt)
{
    RootMotionOutput a = Filled(0.4f);
    RootMotionOutput b = a;
    // The same rotation with every sign turned. Summed without alignment, the two halves would
    // cancel to zero.
    b.motionX.q = float4{-a.motionX.q.x, -a.motionX.q.y, -a.motionX.q.z, -a.motionX.q.w};
    RootMotionOutput dst;
    ResetRootMotionOutput(dst);
    ClearRootMotionOutput(dst);
    AccumulateRootMotionOutput(dst, a, true, false, nullptr, 0.5f);
    AccumulateRootMotionOutput(dst, b, true, false, nullptr, 0.5f);
    // The weights add up to 1, so no identity is mixed in and the result must be the common
    // rotation itself.
    NormalizeRootMotionOutput(dst, true, false, nullptr, 1.0f);
    EXPECT_NEAR(a.motionX.q.y, dst.motionX.q.y, 1e-5f);
    EXPECT_NEAR(a.motionX.q.w, dst.motionX.q.w, 1e-5f);
}

TEST(Animation_RootMotionBlend, BlendCopiesAtFullWeightAndOnlyKeepsFasterFeetAtZero)
{
    HumanPoseMask all;
    all.word0 = all.word1 = all.word2 = 0xFFFFFFFFu;
    const RootMotionOutput src = Filled(0.8f);
    RootMotionOutput copied = Filled(0.2f), blended = Filled(0.2f);
    CopyRootMotionOutput(copied, src, true, true, &all);
    // A weight above 1 counts as full: it must not extrapolate past the source.
    BlendRootMotionOutput(blended, src, true, true, &all, 1.5f);
    // Every field up to the last foot speed (not the padding).
    const size_t fields = offsetof(RootMotionOutput, rightFootAngularSpeed) + sizeof(float);
    // Byte equality holds for the foot speeds as well, so at full weight the angular speed drops
    // from 9.8 to 9.2 instead of keeping the faster one.
    EXPECT_EQ(0, std::memcmp(&copied, &blended, fields));
    EXPECT_EQ(0.8f, blended.motionX.t.x);

    const RootMotionOutput before = Filled(0.2f);
    RootMotionOutput untouched = before;
    BlendRootMotionOutput(untouched, src, true, true, &all, 0.0f);
    // Spans velocity up to but not including the first foot speed. Bitwise equality would fail if
    // the rotations were normalised again at weight 0.
    EXPECT_EQ(0, std::memcmp(&before.velocity, &untouched.velocity, offsetof(RootMotionOutput, leftFootLinearSpeed) -
                                                                        offsetof(RootMotionOutput, velocity)));
    EXPECT_EQ(0.8f, untouched.leftFootLinearSpeed);
    // The linear speed came from the source, the angular one stays at 9.8 because the source has
    // 9.2.
    EXPECT_EQ(9.8f, untouched.leftFootAngularSpeed);

    RootMotionOutput half = Filled(0.2f);
    BlendRootMotionOutput(half, src, true, true, &all, 0.5f);
    EXPECT_FLOAT_EQ(0.5f, half.velocity.x);
    EXPECT_FLOAT_EQ(0.5f, half.motionX.t.x);
    EXPECT_FLOAT_EQ(0.5f, half.gravityWeight);
}

TEST(Animation_RootMotionBlend, FlagsAndMaskBitsChooseTheGroups)
{
    const RootMotionOutput src = Filled(0.8f);
    HumanPoseMask feetOnly;
    feetOnly.word1 = 1u << 21;  // left foot goal
    RootMotionOutput dst = Filled(0.2f);
    // Root motion off, humanoid on, body bit clear: no velocities, gravity
    // or body transforms; the left foot and the humanoid scalars move.
    BlendRootMotionOutput(dst, src, false, true, &feetOnly, 0.5f);
    // Compared exactly, as fields of groups that are off are not written at all.
    EXPECT_EQ(0.2f, dst.velocity.x);
    EXPECT_EQ(0.2f, dst.gravityWeight);
    EXPECT_EQ(0.2f, dst.motionX.t.x);
    EXPECT_EQ(0.2f, dst.previousRootX.t.x);
    EXPECT_EQ(0.2f, dst.rightFootX.t.x);
    EXPECT_FLOAT_EQ(0.5f, dst.leftFootX.t.x);
    // Follows the humanoid flag without a mask bit, so it moves half way from 0.2 to 0.8.
    EXPECT_FLOAT_EQ(0.5f, dst.horizontalMotionWeight);

    HumanPoseMask body;
    body.word0 = 1u;
    RootMotionOutput withBody = Filled(0.2f);
    // Accumulates onto a filled record without clearing it, so the sums are 0.2 + 1.0 * 0.8 = 1.0.
    // No normalisation follows, and the test looks at translations and velocities only.
    AccumulateRootMotionOutput(withBody, src, false, true, &body, 1.0f);
    // Velocity moves although root motion is off, because the body bit of a humanoid also opens
    // the root group. The motion transforms below need the flag itself and stay.
    EXPECT_FLOAT_EQ(1.0f, withBody.velocity.x);
    EXPECT_FLOAT_EQ(1.0f, withBody.previousRootX.t.x);
    EXPECT_EQ(0.2f, withBody.motionX.t.x);
    EXPECT_EQ(0.2f, withBody.leftFootX.t.x);

    // Not humanoid: the mask is not looked at and the foot speeds stay.
    RootMotionOutput generic = Filled(0.2f);
    CopyRootMotionOutput(generic, src, true, false, &body);
    EXPECT_EQ(0.8f, generic.motionX.t.x);
    // The body bit is set in the mask, yet without the humanoid flag it has no effect.
    EXPECT_EQ(0.2f, generic.previousRootX.t.x);
    EXPECT_EQ(0.2f, generic.leftFootLinearSpeed);
}
}  // namespace
