// The managed math of the API: Mathf, the vectors, Rect, Ray and the managed
// side of Quaternion and Matrix4x4 (what runs without an internal call),
// compared by float bits where the bits are the contract.
#include "ScriptingAPI/MathValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

using QuarnEngine::Mathf;
using QuarnEngine::Matrix4x4;
using QuarnEngine::Quaternion;
using QuarnEngine::Ray;
using QuarnEngine::Rect;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using QuarnEngine::Vector4;

namespace
{
// Comparing through the bits separates what a float comparison merges or rejects: +0 and -0 are
// equal as floats but differ here, and a NaN never equals itself as a float but matches here when
// its bits do.
uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

class MathValues : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test reaches managed
    // classes that did not load.
    void SetUp() override { ASSERT_NE(LoadQuarnEngineForTests(), nullptr); }

    // The class comes from T and the contents from the address of value, so the boxed object
    // carries its type. Equals can then reject a box of another struct even when the numbers
    // agree.
    template<class T>
    static ManagedObject* Box(const T& value)
    {
        return mr::ValueBox(mr::ClassOf<T>(), &value);
    }

    // Turns a managed exception into its class name, so a test can compare it with EXPECT_EQ. Only
    // mr::RaisedException is caught; any other C++ exception passes through and fails the test.
    template<class F>
    static std::string RaisedClass(F&& body)
    {
        try
        {
            body();
        }
        catch (const mr::RaisedException& raised)
        {
            return raised.Exception()->klass->name;
        }
        // Reached when body returns normally. The text matches no class name, so a missing
        // exception shows up as a readable mismatch.
        return "(nothing)";
    }

    static std::string Text(ManagedString* text) { return mr::StringToUtf8(text); }
};

// Has the plain function form an internal call is registered with. Its 0.5 must stay equal to the
// time step passed to the full form in ShortDampFormsTakeTheFrameDeltaTime, or the bits there no
// longer match.
float DeltaTimeForTests()
{
    return 0.5f;
}
}  // namespace

TEST_F(MathValues, ConstantsHaveTheirBits)
{
    EXPECT_EQ(Bits(Mathf::Deg2Rad), 0x3C8EFA35u);
    EXPECT_EQ(Bits(Mathf::Rad2Deg), 0x42652EE1u);
    EXPECT_EQ(Bits(Mathf::Epsilon()), 0x00800000u);  // the smallest normal float
    // These five lines call nothing in the API: they pin the float to which each decimal literal
    // is rounded.
    EXPECT_EQ(Bits(1e-6f), 0x358637BDu);
    EXPECT_EQ(Bits(0.0001f), 0x38D1B717u);
    EXPECT_EQ(Bits(0.48f), 0x3EF5C28Fu);
    EXPECT_EQ(Bits(0.235f), 0x3E70A3D7u);
    EXPECT_EQ(Bits(0.999999f), 0x3F7FFFEFu);
    // Where denormals are flushed, a value such as the one with bits 0x00000001 counts as zero,
    // which leaves the smallest normal float as the smallest usable step above zero.
    EXPECT_TRUE(quarnapi::GetMathfLimits().flushesDenormalsToZero.IsTrue());
    EXPECT_EQ(Bits(quarnapi::GetMathfLimits().smallestDenormal), 0x00000001u);
}

// Trigonometry, powers and logarithms: the correctly rounded float of the
// double result.
TEST_F(MathValues, TranscendentalFunctionsGiveTheseBits)
{
    struct Case
    {
        const char* name;
        float value;
        uint32_t bits;
    };
    // All the calls run while this table is built; the loop below only compares. The name is
    // therefore the one clue in a failure message to the call that went wrong.
    const Case cases[] = {
        {"Sin(1)", Mathf::Sin(1.0f), 0x3F576AA4u},
        {"Sin(1e6)", Mathf::Sin(1e6f), 0xBEB33259u},
        {"Cos(1)", Mathf::Cos(1.0f), 0x3F0A5140u},
        {"Cos(0.1)", Mathf::Cos(0.1f), 0x3F7EB898u},
        {"Tan(1)", Mathf::Tan(1.0f), 0x3FC75923u},
        {"Asin(0.5)", Mathf::Asin(0.5f), 0x3F060A92u},
        {"Acos(0.5)", Mathf::Acos(0.5f), 0x3F860A92u},
        {"Atan(1)", Mathf::Atan(1.0f), 0x3F490FDBu},
        {"Atan2(1, -1)", Mathf::Atan2(1.0f, -1.0f), 0x4016CBE4u},
        {"Pow(2, 0.5)", Mathf::Pow(2.0f, 0.5f), 0x3FB504F3u},
        {"Pow(10, -2)", Mathf::Pow(10.0f, -2.0f), 0x3C23D70Au},
        {"Pow(1.1, 10)", Mathf::Pow(1.1f, 10.0f), 0x4025FFE3u},
        {"Log(8, 2)", Mathf::Log(8.0f, 2.0f), 0x40400000u},
        {"Log(100, 10)", Mathf::Log(100.0f, 10.0f), 0x40000000u},
        // ln 1 / ln 0.5 is -0: returned as +0.
        {"Log(1, 0.5)", Mathf::Log(1.0f, 0.5f), 0x00000000u},
        {"Sqrt(2)", Mathf::Sqrt(2.0f), 0x3FB504F3u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bits(c.value), c.bits) << c.name << " = " << c.value;
}

TEST_F(MathValues, RoundsHalvesToEven)
{
    struct Case
    {
        float value;
        float rounded;
    };
    // The last entry is 2^23 + 1, where neighbouring floats are 1 apart. Rounding by adding 0.5
    // and taking the floor would break it: 8388609.5 is no float and becomes 8388610.
    const Case cases[] = {{2.5f, 2.0f}, {3.5f, 4.0f}, {-2.5f, -2.0f}, {-3.5f, -4.0f}, {0.5f, 0.0f}, {1.5f, 2.0f},
                          {2.4f, 2.0f}, {2.6f, 3.0f}, {-2.6f, -3.0f}, {-2.4f, -2.0f}, {8388609.0f, 8388609.0f}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Mathf::Round(c.value), c.rounded) << c.value;
        // The cast is exact because each rounded value in the table is a whole number within the
        // int32 range.
        EXPECT_EQ(Mathf::RoundToInteger(c.value), static_cast<int32_t>(c.rounded)) << c.value;
    }
    EXPECT_EQ(Mathf::CeilToInteger(2.1f), 3);
    EXPECT_EQ(Mathf::FloorToInteger(-2.1f), -3);
    // NaN and values beyond the int32 range, such as 3e9 above 2147483647, give INT32_MIN. A plain
    // C++ cast of such a value is undefined, so the conversion must not rest on one.
    EXPECT_EQ(Mathf::CeilToInteger(kNaN), INT32_MIN);
    EXPECT_EQ(Mathf::RoundToInteger(3e9f), INT32_MIN);
    EXPECT_TRUE(std::isnan(Mathf::Round(kNaN)));
}

TEST_F(MathValues, SmallFunctionsFollowTheirRules)
{
    // Both zeros and NaN count as positive. A test written as value >= 0 would send NaN to -1;
    // asking whether value is below 0 gives the results here.
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(kNaN), 1.0f);
    EXPECT_EQ(Mathf::Sign(-3.0f), -1.0f);
    // A comparison with NaN is false, and the second argument is then the result: Min(NaN, 1) is 1
    // but Min(1, NaN) is NaN. std::min keeps its first argument in that case, so it would turn
    // both results round.
    EXPECT_EQ(Mathf::Min(kNaN, 1.0f), 1.0f);
    EXPECT_EQ(Mathf::Max(kNaN, 1.0f), 1.0f);
    EXPECT_TRUE(std::isnan(Mathf::Min(1.0f, kNaN)));
    EXPECT_EQ(Mathf::Min(-3, 2), -3);
    EXPECT_EQ(Mathf::Max(-3, 2), 2);

    // Lower bound first, then the upper one: no swap of reversed bounds.
    EXPECT_EQ(Mathf::Clamp(5.0f, 10.0f, 0.0f), 10.0f);
    // With bounds 10 and 0, the 5 above is below 10 and becomes 10, and the upper bound is not
    // applied to that result. 15 is not below 10 but is above 0, so it becomes 0.
    EXPECT_EQ(Mathf::Clamp(15.0f, 10.0f, 0.0f), 0.0f);
    EXPECT_EQ(Mathf::Clamp(5, 10, 0), 10);
    EXPECT_EQ(Mathf::Clamp(15, 10, 0), 0);
    EXPECT_EQ(Mathf::ClampUnit(-0.5f), 0.0f);
    EXPECT_EQ(Mathf::ClampUnit(2.0f), 1.0f);
    EXPECT_EQ(Mathf::ClampUnit(0.25f), 0.25f);
    // NaN stays NaN through both clamps, and through what clamps its t.
    EXPECT_TRUE(std::isnan(Mathf::ClampUnit(kNaN)));
    EXPECT_TRUE(std::isnan(Mathf::Clamp(kNaN, 0.0f, 1.0f)));
    EXPECT_TRUE(std::isnan(Mathf::Lerp(2.0f, 4.0f, kNaN)));
    EXPECT_TRUE(std::isnan(Mathf::SmoothStep(0.0f, 10.0f, kNaN)));

    EXPECT_EQ(Mathf::Lerp(2.0f, 4.0f, 0.5f), 3.0f);
    EXPECT_EQ(Mathf::Lerp(2.0f, 4.0f, 7.0f), 4.0f);
    // The shorter way from 350 to 10 is +20, and half of it gives 360. The result is not wrapped
    // back to 0, so callers can get angles of 360 and more.
    EXPECT_EQ(Mathf::LerpDegrees(350.0f, 10.0f, 0.5f), 360.0f);
    // The third argument is the largest step, given without a sign: the direction comes from the
    // target, and a step longer than the way left ends on the target.
    EXPECT_EQ(Mathf::StepTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_EQ(Mathf::StepTowards(0.0f, 10.0f, 20.0f), 10.0f);
    EXPECT_EQ(Mathf::StepTowards(0.0f, -10.0f, 3.0f), -3.0f);
    // At the middle the smooth curve t t (3 - 2 t) gives 0.25 * 2 = 0.5, hence 5. A t of 2 is
    // clamped to 1 first and gives the end value.
    EXPECT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 0.5f), 5.0f);
    EXPECT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 2.0f), 10.0f);

    // The result lies above -180 and up to 180 inclusive: 190 becomes 190 - 360 = -170, while
    // exactly 180 keeps its sign.
    EXPECT_EQ(Mathf::DegreesDelta(0.0f, 190.0f), -170.0f);
    EXPECT_EQ(Mathf::DegreesDelta(0.0f, 180.0f), 180.0f);
    EXPECT_EQ(Mathf::DegreesDelta(10.0f, -10.0f), -20.0f);
    // Wrap rounds the quotient down, not towards zero: -1 / 360 goes to -1, and -1 + 360 is 359.
    // std::fmod would return -1 here.
    EXPECT_EQ(Mathf::Wrap(-1.0f, 360.0f), 359.0f);
    EXPECT_EQ(Mathf::Wrap(725.0f, 360.0f), 5.0f);
    // Equal ends give 0 by rule. The plain formula would divide 3 by 0, get infinity and clamp it
    // to 1.
    EXPECT_EQ(Mathf::LerpFactor(2.0f, 2.0f, 5.0f), 0.0f);
    EXPECT_EQ(Mathf::LerpFactor(0.0f, 10.0f, 5.0f), 0.5f);
    EXPECT_EQ(Mathf::LerpFactor(0.0f, 10.0f, 15.0f), 1.0f);

    // Near 1 a difference of about 5e-7 passes and one of 1e-5 does not. Near 0 a tolerance scaled
    // by the values shrinks with them, so a tiny fixed floor decides: it accepts 9e-38 against 0
    // and rejects 1e-30.
    EXPECT_TRUE(Mathf::NearlyEqual(1.0f, 1.0000005f).IsTrue());
    EXPECT_FALSE(Mathf::NearlyEqual(1.0f, 1.00001f).IsTrue());
    EXPECT_FALSE(Mathf::NearlyEqual(0.0f, 1e-30f).IsTrue());
    EXPECT_TRUE(Mathf::NearlyEqual(0.0f, 0.0f).IsTrue());
    EXPECT_TRUE(Mathf::NearlyEqual(0.0f, 9e-38f).IsTrue());
}

TEST_F(MathValues, DampTowardsStopsAtTheTargetItPasses)
{
    // A step long enough to pass the target returns exactly the target and
    // no speed.
    float velocity = 100.0f;
    // The velocity is passed by reference and rewritten by the call. It is the spring's memory
    // between calls, so the tests set it afresh before each separate case.
    EXPECT_EQ(Mathf::DampTowards(0.0f, 1.0f, velocity, 0.1f, Mathf::Infinity, 1.0f), 1.0f);
    EXPECT_EQ(velocity, 0.0f);

    // At the target with no time passing: still no speed, not 0 / 0.
    velocity = 3.0f;
    EXPECT_EQ(Mathf::DampTowards(5.0f, 5.0f, velocity, 0.3f, Mathf::Infinity, 0.0f), 5.0f);
    // The bit comparison also rules out -0, which EXPECT_EQ on floats would accept.
    EXPECT_EQ(Bits(velocity), Bits(0.0f));

    // Small steps approach from below, never passing, and settle.
    float value = 0.0f;
    velocity = 0.0f;
    float previous = value;
    // 200 steps of 0.02 are 4 units of time, more than 13 times the smoothing time of 0.3, which
    // is long enough to come within 0.01 of the target.
    for (int step = 0; step < 200; ++step)
    {
        // Value and velocity both go back into the next call; dropping either would restart the
        // movement at each step.
        value = Mathf::DampTowards(value, 10.0f, velocity, 0.3f, Mathf::Infinity, 0.02f);
        EXPECT_GE(value, previous);
        EXPECT_LE(value, 10.0f);
        previous = value;
    }
    EXPECT_NEAR(value, 10.0f, 0.01f);

    // The speed limit caps the change the spring sees.
    velocity = 0.0f;
    const float limited = Mathf::DampTowards(0.0f, 100.0f, velocity, 1.0f, 1.0f, 0.1f);
    // Reset because the limited call has changed it. Both calls must start from the same state, so
    // that the speed limit is the one difference between them.
    velocity = 0.0f;
    const float free = Mathf::DampTowards(0.0f, 100.0f, velocity, 1.0f, Mathf::Infinity, 0.1f);
    EXPECT_LT(limited, free);
}

TEST_F(MathValues, ShortDampFormsTakeTheFrameDeltaTime)
{
    // The short forms get their time step through this internal call, so the function has to be
    // registered under this name before the first of them runs.
    mr::RegisterInternalCall("QuarnEngine.Time::get_deltaTime", reinterpret_cast<const void*>(&DeltaTimeForTests));
    // One velocity for each form, since the first call would otherwise change the input of the
    // second.
    float shortVelocity = 1.0f, fullVelocity = 1.0f;
    const float shortForm = Mathf::DampTowards(0.0f, 10.0f, shortVelocity, 2.0f);
    const float fullForm = Mathf::DampTowards(0.0f, 10.0f, fullVelocity, 2.0f, Mathf::Infinity, 0.5f);
    EXPECT_EQ(Bits(shortForm), Bits(fullForm));
    EXPECT_EQ(Bits(shortVelocity), Bits(fullVelocity));

    // Degrees go the shorter way round: from 350 towards 10 means upwards.
    float velocity = 0.0f;
    // The target 10 is taken as 370, the equal angle nearest to 350, so the result rises above 350
    // where a plain damp would fall towards 10.
    const float angle = Mathf::DampTowardsDegrees(350.0f, 10.0f, velocity, 2.0f);
    EXPECT_GT(angle, 350.0f);
    EXPECT_GT(velocity, 0.0f);
}

TEST_F(MathValues, VectorsCompareWithToleranceAndEqualsExactly)
{
    const Vector3 origin(0.0f, 0.0f, 0.0f);
    // Equality compares the squared distance with a limit, strictly. 0.000009 squared is 8.1e-11
    // and lies below it; 0.00001 squared is the limit itself in float, so it already counts as
    // different.
    EXPECT_TRUE(origin == Vector3(0.0f, 0.0f, 0.000009f));
    EXPECT_FALSE(origin == Vector3(0.0f, 0.0f, 0.00001f));
    EXPECT_TRUE(origin != Vector3(0.0f, 0.0f, 0.00001f));
    EXPECT_TRUE(Vector2(0.0f, 0.0f) == Vector2(0.000009f, 0.0f));
    EXPECT_FALSE(Vector2(0.0f, 0.0f) == Vector2(0.00001f, 0.0f));
    EXPECT_TRUE(Vector4::Zero() == Vector4(0.0f, 0.0f, 0.0f, 0.000009f));
    EXPECT_FALSE(Vector4::Zero() == Vector4(0.0f, 0.0f, 0.0f, 0.00001f));

    // Equals has no tolerance: the difference that == accepts above is enough to fail here. The
    // boxed class must match too, and null is unequal.
    EXPECT_FALSE(origin.Equals(Box(Vector3(0.0f, 0.0f, 0.000009f))).IsTrue());
    EXPECT_TRUE(origin.Equals(Box(Vector3(0.0f, 0.0f, 0.0f))).IsTrue());
    EXPECT_FALSE(origin.Equals(Box(Vector2(0.0f, 0.0f))).IsTrue());
    EXPECT_FALSE(origin.Equals(nullptr).IsTrue());
    const Vector3 notANumber(kNaN, 1.0f, 2.0f);
    // Equals takes NaN as equal to NaN, so a value always matches its own box. The operator works
    // on differences, and NaN - NaN is NaN, which is below no limit.
    EXPECT_TRUE(notANumber.Equals(Box(notANumber)).IsTrue());
    EXPECT_FALSE(notANumber == notANumber);
    EXPECT_TRUE(Vector4(kNaN, 0.0f, 0.0f, 0.0f).Equals(Box(Vector4(kNaN, 0.0f, 0.0f, 0.0f))).IsTrue());
    EXPECT_TRUE(Vector2(1.0f, kNaN).Equals(Box(Vector2(1.0f, kNaN))).IsTrue());
}

TEST_F(MathValues, VectorsNormaliseAndMeasure)
{
    // A vector too short to have a usable direction becomes zero instead of being scaled up. The
    // static, in-place and copying forms share this rule.
    EXPECT_EQ(Vector3::Normalize(Vector3(0.000001f, 0.0f, 0.0f)).x, 0.0f);
    Vector2 v(3.0f, 4.0f);
    v.Normalize();
    EXPECT_EQ(Bits(v.x), Bits(0.6f));
    EXPECT_EQ(Bits(v.y), Bits(0.8f));
    Vector2 tiny(0.000001f, 0.0f);
    tiny.Normalize();
    EXPECT_EQ(tiny.x, 0.0f);
    Vector3 inPlace(0.0f, 0.0f, 0.000001f);
    inPlace.Normalize();
    EXPECT_EQ(inPlace.z, 0.0f);
    EXPECT_EQ(Vector3(0.0f, 5.0f, 0.0f).GetNormalizedCopy().y, 1.0f);

    // A zero vector stays zero when normalised, so the dot product is 0 and its arc cosine is 90
    // degrees, not NaN.
    EXPECT_EQ(Vector3::AngleBetween(Vector3(1.0f, 0.0f, 0.0f), Vector3::Zero()), 90.0f);
    EXPECT_EQ(Vector2::AngleBetween(Vector2(1.0f, 0.0f), Vector2(0.0f, 0.0f)), 90.0f);
    EXPECT_EQ(Vector3::AngleBetween(Vector3(1.0f, 0.0f, 0.0f), Vector3(-2.0f, 0.0f, 0.0f)), 180.0f);
    EXPECT_NEAR(Vector2::AngleBetween(Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f)), 45.0f, 1e-5f);

    // The squared length sums (x x + y y) + z z: 4e-8 twice added to 1 one at
    // a time is lost, added together first it is not.
    EXPECT_EQ(Vector3::GetSquaredLength(Vector3(1.0f, 0.0002f, 0.0002f)), 1.0f);
    // In the sum above, half the float spacing over 1 is about 6e-8, so each 4e-8 is rounded away,
    // while 8e-8 added at once would give 1.0000001.
    EXPECT_EQ(Vector3::Distance(Vector3(1.0f, 0.0002f, 0.0002f), Vector3::Zero()), 1.0f);

    EXPECT_TRUE(Vector3::StepTowards(Vector3::Zero(), Vector3(10.0f, 0.0f, 0.0f), 3.0f) == Vector3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(Vector3::StepTowards(Vector3::Zero(), Vector3(10.0f, 0.0f, 0.0f), 20.0f).x, 10.0f);
    // The distance is 0 and so is the step. Scaling the difference by step over distance would
    // give 0 / 0, so this case has to return the target directly.
    EXPECT_EQ(Vector3::StepTowards(Vector3(1.0f, 2.0f, 3.0f), Vector3(1.0f, 2.0f, 3.0f), 0.0f).z, 3.0f);

    const Vector3 lerped = Vector3::Lerp(Vector3::Zero(), Vector3(2.0f, 4.0f, 6.0f), 1.5f);
    EXPECT_EQ(lerped.z, 6.0f);
    EXPECT_EQ(Vector2::Lerp(Vector2(0.0f, 0.0f), Vector2(2.0f, 4.0f), 0.5f).y, 2.0f);
    // Works like Mathf::Min on each component: the NaN in the first argument gives way to the 2 of
    // the second.
    const Vector3 low = Vector3::ComponentMin(Vector3(kNaN, 1.0f, 5.0f), Vector3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(low.x, 2.0f);
    EXPECT_EQ(low.z, 4.0f);
}

// The vectors' arithmetic is inline in the header; its results stay the bits
// of one rounded single-precision operation at a time in the written order: a
// division stays a division (no multiply by a reciprocal), the length the
// exact square root of ((x x + y y) + z z).
TEST_F(MathValues, VectorArithmeticIsOneRoundedOperationAtATime)
{
    // A fixed seed repeats the run on one toolchain. The standard does not fix the algorithms of
    // the distributions, so another library may draw other numbers; the expected values are worked
    // out from whatever was drawn.
    std::mt19937 random(206);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-30, 30);
    // The random power of two spreads the sizes from far below 1 up to 2^30, so that sums often
    // mix large and small terms and a changed order of operations shows in the last bits.
    auto any = [&] { return std::ldexp(mantissa(random), exponent(random)); };
    // Beside ordinary vectors these hold a negative zero, components of 1e20 whose squares
    // overflow to infinity, NaN, infinity and denormals.
    std::vector<Vector3> vectors = {{3.0f, 4.0f, 12.0f}, {0.000001f, 0.0f, 0.0f}, {-0.0f, 0.0f, 0.0f},
                                    {1e20f, -1e20f, 1e20f}, {kNaN, 1.0f, 2.0f},    {kInfinity, 0.0f, 1.0f},
                                    {1e-40f, 2e-40f, 0.0f}, {0.1f, 0.2f, 0.3f}};
    for (int i = 0; i < 300; ++i)
        vectors.push_back(Vector3(any(), any(), any()));
    // Written as bits so that the limit is exact. Normalisation needs a length strictly above it.
    const float threshold = std::bit_cast<float>(0x3727C5ACu);
    // Each vector is paired with its successor, so the loop stops one early: 308 vectors make 307
    // pairs.
    for (size_t i = 0; i + 1 < vectors.size(); ++i)
    {
        const Vector3 a = vectors[i];
        const Vector3 b = vectors[i + 1];
        // The divisor comes from the second vector and may be 0: in the first pair 3 / 0 must give
        // infinity, with no special handling.
        const float d = b.y;
        // The grouping is part of the contract, as float addition is not associative. A multiply
        // and add fused into one rounding could also change the last bit.
        const float length = std::sqrt((a.x * a.x + a.y * a.y) + a.z * a.z);
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        struct Case
        {
            const char* what;
            Vector3 got;
            Vector3 expected;
        };
        // The expected side repeats each formula with plain float operations. A NaN length fails
        // the > test, so Normalize gives the zero vector for it.
        const Case cases[] = {
            {"a + b", a + b, {a.x + b.x, a.y + b.y, a.z + b.z}},
            {"a - b", a - b, {dx, dy, dz}},
            {"-a", -a, {-a.x, -a.y, -a.z}},
            {"a * d", a * d, {a.x * d, a.y * d, a.z * d}},
            {"d * a", d * a, {a.x * d, a.y * d, a.z * d}},
            {"a / d", a / d, {a.x / d, a.y / d, a.z / d}},
            {"Normalize(a)", Vector3::Normalize(a),
             length > threshold ? Vector3(a.x / length, a.y / length, a.z / length) : Vector3(0.0f, 0.0f, 0.0f)},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Bits(c.got.x), Bits(c.expected.x)) << c.what << " of vector " << i;
            EXPECT_EQ(Bits(c.got.y), Bits(c.expected.y)) << c.what << " of vector " << i;
            EXPECT_EQ(Bits(c.got.z), Bits(c.expected.z)) << c.what << " of vector " << i;
        }
        EXPECT_EQ(Bits(a.GetLength()), Bits(length)) << i;
        EXPECT_EQ(Bits(Vector3::Dot(a, b)), Bits((a.x * b.x + a.y * b.y) + a.z * b.z)) << i;
        EXPECT_EQ(Bits(Vector3::Distance(a, b)), Bits(std::sqrt((dx * dx + dy * dy) + dz * dz))) << i;
        // This ties == to a strict comparison with the limit. A NaN in either vector makes the sum
        // NaN and the comparison false, so such vectors are never equal.
        EXPECT_EQ(a == b, (dx * dx + dy * dy) + dz * dz < 9.99999944e-11f) << i;
        const Vector2 flat(a.x, a.y);
        const float flatLength = std::sqrt(a.x * a.x + a.y * a.y);
        const Vector2 unit = flat.GetNormalizedCopy();
        EXPECT_EQ(Bits(unit.x), Bits(flatLength > threshold ? a.x / flatLength : 0.0f)) << i;
        EXPECT_EQ(Bits(unit.y), Bits(flatLength > threshold ? a.y / flatLength : 0.0f)) << i;
    }
}

// Against double-precision references over random vectors.
TEST_F(MathValues, VectorResultsAgreeWithDoublePrecision)
{
    std::mt19937 random(96);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const Vector3 a(coordinate(random), coordinate(random), coordinate(random));
        const Vector3 b(coordinate(random), coordinate(random), coordinate(random));
        // Widening float to double is exact, so the references start from the very numbers the API
        // receives.
        const double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
        const double dot = ax * bx + ay * by + az * bz;
        const double length = std::sqrt(ax * ax + ay * ay + az * az);
        const double lengthB = std::sqrt(bx * bx + by * by + bz * bz);
        // The tolerance grows with both lengths and not with the result: for nearly perpendicular
        // vectors large products cancel to a small dot product, and the rounding error keeps the
        // size of the products.
        EXPECT_NEAR(Vector3::Dot(a, b), dot, 1e-4 * (length * lengthB));
        EXPECT_NEAR(a.GetLength(), length, 1e-6 * length);
        EXPECT_NEAR(Vector3::Distance(a, b),
                    std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by) + (az - bz) * (az - bz)), 1e-5 * (length + lengthB));
        const Vector3 cross = Vector3::Cross(a, b);
        EXPECT_NEAR(cross.x, ay * bz - az * by, 1e-4 * length * lengthB);
        EXPECT_NEAR(cross.y, az * bx - ax * bz, 1e-4 * length * lengthB);
        EXPECT_NEAR(cross.z, ax * by - ay * bx, 1e-4 * length * lengthB);
        const Vector3 unit = Vector3::Normalize(a);
        EXPECT_NEAR(unit.x, ax / length, 1e-6);
        EXPECT_NEAR(unit.y, ay / length, 1e-6);
        // Rounding can push the quotient slightly past 1 or -1, where std::acos returns NaN.
        const double cosine = std::max(-1.0, std::min(1.0, dot / (length * lengthB)));
        // The wide tolerance comes from the arc cosine, which is steep near 1 and -1: a cosine off
        // by 6e-8 at 1 already moves the angle by about 0.02 degrees.
        EXPECT_NEAR(Vector3::AngleBetween(a, b), std::acos(cosine) * 180.0 / 3.14159265358979323846, 2e-2);
    }
}

TEST_F(MathValues, VectorIndexersRaiseOutsideTheirRange)
{
    Vector3 v(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(v.GetComponent(2), 3.0f);
    v.SetComponent(1, 7.0f);
    EXPECT_EQ(v.y, 7.0f);
    // Both ends are checked, because an index test without the lower bound would let -1 through.
    EXPECT_EQ(RaisedClass([&] { v.GetComponent(-1); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { v.GetComponent(3); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { v.SetComponent(3, 0.0f); }), "IndexOutOfRangeException");
    EXPECT_EQ(Vector4(1.0f, 2.0f, 3.0f, 4.0f).GetComponent(3), 4.0f);
    EXPECT_EQ(RaisedClass([] { Vector4::Zero().GetComponent(4); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([] { Vector2::Zero().GetComponent(2); }), "IndexOutOfRangeException");

    // Widening fills z with 0, as the constructor with two arguments does, and narrowing drops z.
    const Vector3 widened = Vector2::ToVector3(Vector2(1.0f, 2.0f));
    EXPECT_EQ(widened.x, 1.0f);
    EXPECT_EQ(widened.z, 0.0f);
    EXPECT_EQ(Vector2::FromVector3(Vector3(1.0f, 2.0f, 3.0f)).y, 2.0f);
    EXPECT_EQ(Vector3(1.0f, 2.0f).z, 0.0f);
}

// Raw bits combined with arithmetic shifts: a negative component's sign
// spreads to the right.
TEST_F(MathValues, HashCodesShiftArithmetically)
{
    // -1.0f is 0xBF800000; shifted left by 2 it is 0xFE000000, right by 2
    // 0xEFE00000, right by 1 0xDFC00000.
    EXPECT_EQ(Vector2(0.0f, -1.0f).GetHashCode(), static_cast<int32_t>(0xFE000000u));
    // The other components are 0 and add no bits, so the hash shows one shifted component alone.
    // An unsigned right shift by 2 would give 0x2FE00000 here.
    EXPECT_EQ(Vector3(0.0f, 0.0f, -1.0f).GetHashCode(), static_cast<int32_t>(0xEFE00000u));
    EXPECT_EQ(Vector4(0.0f, 0.0f, 0.0f, -1.0f).GetHashCode(), static_cast<int32_t>(0xDFC00000u));
    EXPECT_EQ(Quaternion(0.0f, 0.0f, 0.0f, -1.0f).GetHashCode(), static_cast<int32_t>(0xDFC00000u));
    // Rect: x, then width << 2, y >> 2, height >> 1.
    EXPECT_EQ(Rect(0.0f, 0.0f, -1.0f, 0.0f).GetHashCode(), static_cast<int32_t>(0xFE000000u));
    // The constructor takes y before width, but the hash combines width before y, so the shifts do
    // not follow the argument order.
    EXPECT_EQ(Rect(0.0f, -1.0f, 0.0f, 0.0f).GetHashCode(), static_cast<int32_t>(0xEFE00000u));
    EXPECT_EQ(Rect(0.0f, 0.0f, 0.0f, -1.0f).GetHashCode(), static_cast<int32_t>(0xDFC00000u));
    EXPECT_EQ(Vector3(1.0f, 0.0f, 0.0f).GetHashCode(), 0x3F800000);
}

TEST_F(MathValues, TextFormsHaveTheirItems)
{
    EXPECT_EQ(Text(Vector2(0.6f, 0.8f).ToString()), "(0.6, 0.8)");
    // A half goes away from zero in the text, 3.25 to 3.3, unlike Mathf::Round, which takes halves
    // to even.
    EXPECT_EQ(Text(Vector3(1.0f, -2.0f, 3.25f).ToString()), "(1.0, -2.0, 3.3)");
    // -0.04 rounds to zero and is written without its minus sign; 9.96 carries over to 10.0.
    EXPECT_EQ(Text(Vector4(0.25f, -0.04f, 1e6f, 9.96f).ToString()), "(0.3, 0.0, 1000000.0, 10.0)");
    EXPECT_EQ(Text(Quaternion::Identity().ToString()), "(0.0, 0.0, 0.0, 1.0)");
    EXPECT_EQ(Text(Rect(1.0f, 2.0f, 3.0f, 4.005f).ToString()), "(x:1.00, y:2.00, width:3.00, height:4.01)");
    EXPECT_EQ(Text(Ray(Vector3::Zero(), Vector3(0.0f, 0.0f, 5.0f)).ToString()), "Origin: (0.0, 0.0, 0.0), Dir: (0.0, 0.0, 1.0)");
    // Items are separated by tabs, and every row ends with a line break, the last one included.
    EXPECT_EQ(Text(Matrix4x4::Identity().ToString()),
              "1.00000\t0.00000\t0.00000\t0.00000\n0.00000\t1.00000\t0.00000\t0.00000\n"
              "0.00000\t0.00000\t1.00000\t0.00000\n0.00000\t0.00000\t0.00000\t1.00000\n");
    EXPECT_EQ(Text(Vector3(kNaN, kInfinity, -kInfinity).ToString()), "(NaN, Infinity, -Infinity)");

}

TEST_F(MathValues, RectsAreHalfOpenAndOverlapStrictly)
{
    const Rect square(0.0f, 0.0f, 10.0f, 10.0f);
    // The lower edges belong to the rect and the upper ones do not, so a point on the common edge
    // of two adjoining rects lies in one of them only.
    EXPECT_TRUE(square.Contains(Vector2(0.0f, 0.0f)).IsTrue());
    EXPECT_FALSE(square.Contains(Vector2(10.0f, 5.0f)).IsTrue());
    EXPECT_FALSE(square.Contains(Vector2(5.0f, 10.0f)).IsTrue());
    EXPECT_TRUE(square.Contains(Vector2(9.999f, 9.999f)).IsTrue());
    // The Vector3 form ignores z.
    EXPECT_TRUE(square.Contains(Vector3(5.0f, 5.0f, 100.0f)).IsTrue());

    EXPECT_FALSE(square.Overlaps(Rect(10.0f, 0.0f, 5.0f, 5.0f)).IsTrue());
    EXPECT_TRUE(square.Overlaps(Rect(9.5f, 9.5f, 1.0f, 1.0f)).IsTrue());
    // A negative width puts the left edge at 10 and the right edge at 0, so the plain test finds
    // no overlap. Passing true puts the edges in order first, for both rects, which is why the
    // call also works the other way round.
    const Rect inverted(10.0f, 0.0f, -10.0f, 10.0f);
    EXPECT_FALSE(inverted.Overlaps(Rect(2.0f, 2.0f, 1.0f, 1.0f)).IsTrue());
    EXPECT_FALSE(inverted.Overlaps(Rect(2.0f, 2.0f, 1.0f, 1.0f), Bool::From(false)).IsTrue());
    EXPECT_TRUE(inverted.Overlaps(Rect(2.0f, 2.0f, 1.0f, 1.0f), Bool::From(true)).IsTrue());
    EXPECT_TRUE(Rect(2.0f, 2.0f, 1.0f, 1.0f).Overlaps(inverted, Bool::From(true)).IsTrue());
    // From x 10 and width -10 the edges are 10 and 0, which gives x 0 and width 10; from y 8 and
    // height -4 they are 8 and 4, which gives y 4 and height 4.
    const Rect ordered = Rect::OrderMinMax(Rect(10.0f, 8.0f, -10.0f, -4.0f));
    EXPECT_EQ(ordered, Rect(0.0f, 4.0f, 10.0f, 4.0f));

    // Each setter moves one edge and keeps the opposite one, so the size changes: with the right
    // edge at 10, a left edge of 2 leaves a width of 8. Every step starts from the result of the
    // one before.
    Rect edges = square;
    edges.SetXMin(2.0f);
    EXPECT_EQ(edges, Rect(2.0f, 0.0f, 8.0f, 10.0f));
    edges.SetXMax(4.0f);
    EXPECT_EQ(edges, Rect(2.0f, 0.0f, 2.0f, 10.0f));
    edges.SetYMin(4.0f);
    EXPECT_EQ(edges, Rect(2.0f, 4.0f, 2.0f, 6.0f));
    edges.SetYMax(5.0f);
    EXPECT_EQ(edges, Rect(2.0f, 4.0f, 2.0f, 1.0f));
    EXPECT_EQ(edges.GetCenter().x, 3.0f);
    EXPECT_EQ(edges.GetMax().y, 5.0f);

    const Rect withNaN(kNaN, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(withNaN.Equals(Box(withNaN)).IsTrue());
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_TRUE(withNaN != withNaN);
    // The four floats are the same, but a boxed Vector4 is not a Rect.
    EXPECT_FALSE(square.Equals(Box(Vector4(0.0f, 0.0f, 10.0f, 10.0f))).IsTrue());
}

TEST_F(MathValues, RaysKeepAUnitDirection)
{
    const Ray ray(Vector3(1.0f, 2.0f, 3.0f), Vector3(0.0f, 0.0f, 5.0f));
    EXPECT_EQ(ray.GetDirection().z, 1.0f);
    // The direction was normalised on construction, so the parameter is a true distance: 3 + 2 * 1
    // = 5, where the direction as given would lead to 13.
    EXPECT_EQ(ray.GetPoint(2.0f).z, 5.0f);
    // A zero direction cannot be normalised and stays zero, so every point of this ray is its
    // origin.
    const Ray still(Vector3(1.0f, 2.0f, 3.0f), Vector3::Zero());
    EXPECT_EQ(still.GetDirection().GetSquaredLength(), 0.0f);
    EXPECT_EQ(still.GetPoint(100.0f).z, 3.0f);
}

TEST_F(MathValues, QuaternionArithmeticRunsInItsOrder)
{
    // A quarter turn about z: the sine and cosine of half the angle, 45 degrees. It takes the x
    // axis to the y axis.
    const Quaternion quarterZ(0.0f, 0.0f, 0.70710677f, 0.70710677f);
    const Vector3 turned = quarterZ * Vector3(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    // Multiplying composes rotations. Two quarter turns give z = 0.5 + 0.5 = 1 and w = 0.5 - 0.5 =
    // 0, a half turn.
    const Quaternion half = quarterZ * quarterZ;
    EXPECT_NEAR(half.z, 1.0f, 1e-6f);
    EXPECT_NEAR(half.w, 0.0f, 1e-6f);
    // Identity leaves a product alone bit for bit.
    const Quaternion q(0.1f, 0.2f, 0.3f, 0.9f);
    const Quaternion same = Quaternion::Identity() * q;
    EXPECT_EQ(Bits(same.x), Bits(q.x));
    EXPECT_EQ(Bits(same.w), Bits(q.w));

    // q and -q are the same rotation but compare different.
    EXPECT_TRUE(q != Quaternion(-q.x, -q.y, -q.z, -q.w));
    EXPECT_FALSE(Quaternion::Identity() != Quaternion::Identity());
    // The dot product with the identity is just w. This rotation of about 0.16 degrees already
    // counts as different.
    EXPECT_TRUE(Quaternion::Identity() != Quaternion(0.0f, 0.0f, 0.0014f, 0.999999f));
    EXPECT_TRUE(Quaternion(kNaN, 0.0f, 0.0f, 1.0f).Equals(Box(Quaternion(kNaN, 0.0f, 0.0f, 1.0f))).IsTrue());
    EXPECT_EQ(Quaternion::Dot(Quaternion(1.0f, 2.0f, 3.0f, 4.0f), Quaternion(1.0f, 1.0f, 1.0f, 1.0f)), 10.0f);
}

TEST_F(MathValues, MatricesIndexColumnByColumn)
{
    Matrix4x4 m{};
    // Walks the sixteen fields through a pointer to the first, which relies on them lying one
    // after another in column order. Each element then holds its own index: row 1, column 2 is 2 *
    // 4 + 1 = 9, and column 3 starts at 12.
    float* elements = &m.m00;
    for (int i = 0; i < 16; ++i)
        elements[i] = static_cast<float>(i);
    EXPECT_EQ(m.GetElementAt(1, 2), m.m12);
    EXPECT_EQ(m.GetElementAt(1, 2), 9.0f);
    EXPECT_EQ(m.GetElement(15), 15.0f);
    EXPECT_EQ(m.GetColumn(3).x, 12.0f);
    EXPECT_EQ(RaisedClass([&] { m.GetElement(16); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { m.GetElement(-1); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { m.GetColumn(4); }), "IndexOutOfRangeException");

    // The affine part only, no divide by the bottom row.
    Matrix4x4 transform = Matrix4x4::Identity();
    // m03 moves x by 5, so 1 becomes 6. The bottom row would give 7 * 1 + 2 = 9 as divisor, and a
    // result of 6 shows that it is not used.
    transform.m03 = 5.0f;
    transform.m30 = 7.0f;
    transform.m33 = 2.0f;
    const Vector3 point = transform.TransformPoint(Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(point.x, 6.0f);
    EXPECT_EQ(point.y, 2.0f);

    // Matrices follow the vectors' rules: == allows the same small difference and fails at
    // 0.00001, while Equals is exact and takes NaN as equal to NaN.
    Matrix4x4 nearly = Matrix4x4::Identity();
    nearly.m23 = 0.000009f;
    EXPECT_TRUE(nearly == Matrix4x4::Identity());
    nearly.m23 = 0.00001f;
    EXPECT_FALSE(nearly == Matrix4x4::Identity());
    EXPECT_FALSE(nearly.Equals(Box(Matrix4x4::Identity())).IsTrue());
    Matrix4x4 withNaN = Matrix4x4::Zero();
    withNaN.m31 = kNaN;
    EXPECT_TRUE(withNaN.Equals(Box(withNaN)).IsTrue());
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_EQ(Matrix4x4::Zero().GetHashCode(), 0);
}
