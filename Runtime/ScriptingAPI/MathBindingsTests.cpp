// The quaternion, matrix, random and hash calls from a script's side: the
// managed values through their wrappers into the native bodies of the
// internal-call table, compared by float bits where the bits are the
// contract.
#include "Runtime/ScriptingAPI/MathBindings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <string>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Process/ScriptingRandom.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/ScriptingAPI/RandomBindings.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/MathValues.h"
#include "ScriptingAPI/Random.h"

typedef QuarnEngine::Hash128 ScriptHash128;
using QuarnEngine::Matrix4x4;
using QuarnEngine::Quaternion;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
typedef QuarnEngine::Random ScriptRandom;

namespace
{
// Comparing bits tells -0.0 from 0.0 and shows a difference in the last place, both of which a
// comparison with a tolerance would let through.
uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

class MathBindings : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test here calls
    // into a runtime that did not start.
    void SetUp() override { ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime()); }
};

void ExpectSameRotation(const Quaternion& a, const Quaternion& b, const std::string& what)
{
    // The absolute value accepts q and -q, which turn alike. For unit quaternions the dot product
    // is the cosine of half the angle between them, so the margin of 2e-6 allows about 0.23
    // degrees.
    EXPECT_GE(std::fabs(Quaternion::Dot(a, b)), 1.0f - 2e-6f) << what;
}

// What the last log entry said about where it came from.
struct LogOrigin
{
    std::string file;
    int line = -1;
    int count = 0;
};
// A global, because the log callback is a plain function and cannot capture a local of the test.
LogOrigin g_LogOrigin;

void RecordLogOrigin(const char*, int, const char* file, int line, int, int, int, int64_t)
{
    g_LogOrigin.file = file != nullptr ? file : "(null)";
    g_LogOrigin.line = line;
    ++g_LogOrigin.count;
}

// The generator written out again, to check the engine's against.
struct Xorshift
{
    uint32_t x, y, z, w;

    explicit Xorshift(uint32_t seed)
    {
        // Each further word comes from the one before by a wrapping multiply and add. Seed 0 gives
        // y = 1, so the state cannot start as all zeros, from which the shifts and xors would
        // produce only zeros.
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

// Sets the engine's state so that the next draw is `draw`.
void NextDrawWillBe(uint32_t draw)
{
    // With x at 0 the term t vanishes and the draw is w ^ (w >> 19). Putting in w = draw ^ (draw
    // >> 19) cancels the shifted part, as a shift by 38 leaves nothing of 32 bits: 0x7FFFFF is
    // stored as 0x7FFFF0 and drawn as 0x7FFFFF. This fixes one draw only, so it is called again
    // before each check that needs a chosen draw.
    ScriptingRandomState& state = GetScriptingRandomState();
    state.x = 0;
    state.y = 0;
    state.z = 0;
    state.w = draw ^ (draw >> 19);
}
}  // namespace

TEST_F(MathBindings, AngleAxisTurnsAboutTheAxis)
{
    const Quaternion none = Quaternion::AngleAxis(90.0f, Vector3::Zero());
    EXPECT_EQ(Bits(none.x), 0u);
    EXPECT_EQ(Bits(none.w), Bits(1.0f));

    // The axis has length 2, so a y of exactly 1 shows that the length is divided out. w is not
    // quite 0 because half of pi has no exact float.
    const Quaternion halfTurn = Quaternion::AngleAxis(180.0f, Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(Bits(halfTurn.x), 0u);
    EXPECT_EQ(Bits(halfTurn.y), Bits(1.0f));
    EXPECT_EQ(Bits(halfTurn.z), 0u);
    EXPECT_EQ(Bits(halfTurn.w), 0xB33BBD2Eu);  // cos(1.5707964) = -4.371139e-8

    const Vector3 turned = Quaternion::AngleAxis(90.0f, Vector3::Up()) * Vector3::Forward();
    EXPECT_NEAR(turned.x, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-6f);
}

TEST_F(MathBindings, LerpTakesTheShorterWayAndClampsT)
{
    const Quaternion identity = Quaternion::Identity();
    const Quaternion flipped(0.0f, 0.0f, 0.0f, -1.0f);
    // The two differ only in sign, so without the flip the midpoint would be all zeros and could
    // not be normalised.
    const Quaternion middle = Quaternion::Lerp(identity, flipped, 0.5f);
    EXPECT_EQ(Bits(middle.w), Bits(1.0f));
    EXPECT_EQ(Bits(middle.z), 0u);

    const Quaternion quarter = Quaternion::AngleAxis(90.0f, Vector3::Up());
    const Quaternion atTwo = Quaternion::Lerp(identity, quarter, 2.0f);
    const Quaternion atOne = Quaternion::Lerp(identity, quarter, 1.0f);
    EXPECT_EQ(Bits(atTwo.y), Bits(atOne.y));
    EXPECT_EQ(Bits(atTwo.w), Bits(atOne.w));
    const Quaternion atMinus = Quaternion::Lerp(identity, quarter, -1.0f);
    EXPECT_EQ(Bits(atMinus.w), Bits(1.0f));
}

TEST_F(MathBindings, InverseFlipsTheVectorPartOnly)
{
    // Negating 0.0 gives -0.0, hence the lone sign bit in the three words. The w of 2 stays, since
    // nothing is divided by the squared length.
    const Quaternion inverse = Quaternion::Inverse(Quaternion(0.0f, 0.0f, 0.0f, 2.0f));
    EXPECT_EQ(Bits(inverse.x), 0x80000000u);
    EXPECT_EQ(Bits(inverse.y), 0x80000000u);
    EXPECT_EQ(Bits(inverse.z), 0x80000000u);
    EXPECT_EQ(inverse.w, 2.0f);
}

TEST_F(MathBindings, EulerAnglesReadBackPositive)
{
    const Vector3 back = Quaternion::Euler(0.0f, 0.0f, -90.0f).GetEulerAngles();
    EXPECT_EQ(back.x, 0.0f);
    EXPECT_EQ(back.y, 0.0f);
    EXPECT_NEAR(back.z, 270.0f, 1e-4f);

    // Slightly negative angles are left alone: -0.01 is turned into 359.99 but -0.001 stays, so
    // the switch lies between the two.
    EXPECT_NEAR(Quaternion::Euler(0.0f, -0.01f, 0.0f).GetEulerAngles().y, 359.99f, 1e-3f);
    EXPECT_NEAR(Quaternion::Euler(0.0f, -0.001f, 0.0f).GetEulerAngles().y, -0.001f, 1e-5f);

    // Straight down the y axis: the gimbal branch, z forced to 0.
    const Vector3 pitched = Quaternion::Euler(90.0f, 0.0f, 0.0f).GetEulerAngles();
    EXPECT_NEAR(pitched.x, 90.0f, 1e-3f);
    EXPECT_EQ(pitched.z, 0.0f);
    EXPECT_NEAR(std::fmod(pitched.y + 360.0f, 360.0f), 0.0f, 1e-3f);

    Quaternion set = Quaternion::Identity();
    set.SetEulerAngles(Vector3(10.0f, 20.0f, 30.0f));
    ExpectSameRotation(set, Quaternion::Euler(10.0f, 20.0f, 30.0f), "SetEulerAngles");

    // z first, then x, then y: (qy qx) qz.
    const Quaternion composed = Quaternion::AngleAxis(20.0f, Vector3::Up()) * Quaternion::AngleAxis(10.0f, Vector3::Right()) *
                                Quaternion::AngleAxis(30.0f, Vector3::Forward());
    ExpectSameRotation(Quaternion::Euler(10.0f, 20.0f, 30.0f), composed, "order");
}

// Euler -> quaternion -> Euler -> quaternion gives the same rotation (up to
// sign) over a grid of angles, the poles included.
TEST_F(MathBindings, EulerRoundTripKeepsTheRotation)
{
    // Steps of 22.5 are exact in binary, so the loops land on 180 itself and on the poles at x =
    // 90 and -90; 17 values per axis give 4913 rotations.
    for (float x = -180.0f; x <= 180.0f; x += 22.5f)
    {
        for (float y = -180.0f; y <= 180.0f; y += 22.5f)
        {
            for (float z = -180.0f; z <= 180.0f; z += 22.5f)
            {
                const Quaternion first = Quaternion::Euler(x, y, z);
                const Vector3 angles = first.GetEulerAngles();
                // Angles read back may be slightly negative, down to about 0.0001 radian or 0.0057
                // degrees, and the top of the range sits lower by the same amount.
                EXPECT_GE(angles.x, -0.0058f);
                EXPECT_LE(angles.z, 359.9943f);
                const Quaternion second = Quaternion::Euler(angles);
                ExpectSameRotation(first, second, std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
            }
        }
    }
}

TEST_F(MathBindings, LookRotationFallsBackAndLogsAZeroDirection)
{
    const Quaternion ahead = Quaternion::LookRotation(Vector3(1.0f, 0.0f, 0.0f), Vector3::Up());
    const Vector3 forward = ahead * Vector3::Forward();
    EXPECT_NEAR(forward.x, 1.0f, 1e-6f);

    // Forward along up: the look rotation fails, the z axis is turned onto it.
    const Quaternion upwards = Quaternion::LookRotation(Vector3::Up(), Vector3::Up());
    const Quaternionf expected = FromToQuaternion(Vector3f::zAxis, Vector3f::yAxis);
    EXPECT_EQ(Bits(upwards.x), Bits(expected.x));
    EXPECT_EQ(Bits(upwards.w), Bits(expected.w));

    LogCapture capture;
    const ScriptingLogCallback previous = GetScriptingLogCallback();
    // The record is a global and may hold an earlier entry. The old callback goes back right after
    // the one call, before a failed ASSERT can leave the test early.
    g_LogOrigin = LogOrigin();
    SetScriptingLogCallback(&RecordLogOrigin);
    const Quaternion none = Quaternion::LookRotation(Vector3::Zero(), Vector3::Up());
    SetScriptingLogCallback(previous);
    EXPECT_EQ(none.w, 1.0f);
    EXPECT_EQ(none.x, 0.0f);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, kLookRotationZeroMessage);
    EXPECT_EQ(capture.Entries()[0].type, LogType_Log);
    EXPECT_EQ(g_LogOrigin.count, 1);
    // Has to change together with kLookRotationZeroLine in the native body.
    EXPECT_EQ(g_LogOrigin.line, 82);
    EXPECT_EQ(g_LogOrigin.file, "");
}

TEST_F(MathBindings, MatrixInverseIsZeroForASingularMatrix)
{
    Matrix4x4 singular = Matrix4x4::Identity();
    singular.m10 = 0.0f;
    singular.m11 = 0.0f;  // row 1 all zero
    const Matrix4x4 zero = Matrix4x4::Inverse(singular);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(zero.GetElement(i), 0.0f) << i;

    // Scales x by 2 and y by 4 and moves x by 6, so the inverse moves x by -6 / 2 = -3. Powers of
    // two keep these results exact, so plain equality will do.
    Matrix4x4 scaleMove = Matrix4x4::Identity();
    scaleMove.m00 = 2.0f;
    scaleMove.m11 = 4.0f;
    scaleMove.m03 = 6.0f;
    const Matrix4x4 inverse = scaleMove.GetInverse();
    EXPECT_EQ(inverse.m00, 0.5f);
    EXPECT_EQ(inverse.m11, 0.25f);
    EXPECT_EQ(inverse.m03, -3.0f);
    EXPECT_EQ(inverse.TransformPoint(scaleMove.TransformPoint(Vector3(1.0f, 2.0f, 3.0f))).y, 2.0f);
    // The argument is a copy: the caller's matrix is unchanged.
    EXPECT_EQ(scaleMove.m00, 2.0f);
}

TEST_F(MathBindings, RandomFollowsTheXorshiftSequence)
{
    ScriptRandom::SetSeed(0);
    const ScriptingRandomState seeded = GetScriptingRandomState();
    EXPECT_EQ(seeded.x, 0u);
    EXPECT_EQ(seeded.y, 1u);
    EXPECT_EQ(seeded.z, 1812433254u);
    EXPECT_EQ(seeded.w, 1900727103u);
    // Drawing from a copy leaves the engine's state alone, so the Range call below uses the first
    // draw again: the low 23 bits of 1900725526 are 4900118, u is 0.58414 and 0 * u + 1 * (1 - u)
    // is 0.41586.
    ScriptingRandomState copy = seeded;
    EXPECT_EQ(DrawScriptingRandom(copy), 1900725526u);
    EXPECT_EQ(DrawScriptingRandom(copy), 1900725046u);
    EXPECT_NEAR(ScriptRandom::Range(0.0f, 1.0f), 0.41586f, 1e-5f);

    // Against the generator written out in the test, through every call.
    for (uint32_t seed : {0u, 1u, 42u, 0x80000000u, 0xFFFFFFFFu})
    {
        // Seeds from 0x80000000 up become negative ints with the same bits, so both generators
        // start alike.
        ScriptRandom::SetSeed(static_cast<int32_t>(seed));
        Xorshift reference(seed);
        for (int i = 0; i < 1000; ++i)
        {
            const float u = static_cast<float>(reference.Next() & 0x7FFFFFu) * std::bit_cast<float>(0x34000001u);
            const float expected = u * -3.0f + (1.0f - u) * 7.0f;
            ASSERT_EQ(Bits(ScriptRandom::Range(-3.0f, 7.0f)), Bits(expected)) << seed << " " << i;
            // Each Range call uses one draw, so float and int calls may alternate without the two
            // sequences drifting apart.
            const uint32_t draw = reference.Next();
            ASSERT_EQ(ScriptRandom::Range(5, 12), static_cast<int32_t>(5 + draw % 7u)) << seed << " " << i;
        }
    }
}

TEST_F(MathBindings, RandomRangesKeepTheirBounds)
{
    ScriptRandom::SetSeed(7);
    EXPECT_EQ(ScriptRandom::Range(5.0f, 5.0f), 5.0f);
    // Taken after the float call, so that only the int call with equal bounds lies between the
    // snapshots: it returns the bound without using a draw.
    const ScriptingRandomState before = GetScriptingRandomState();
    EXPECT_EQ(ScriptRandom::Range(3, 3), 3);
    const ScriptingRandomState after = GetScriptingRandomState();
    EXPECT_EQ(before.w, after.w);
    EXPECT_EQ(before.x, after.x);

    for (int i = 0; i < 2000; ++i)
    {
        EXPECT_EQ(ScriptRandom::Range(0, 1), 0);
        // A downward range counts down from its first bound: 10 - draw % 10 lies in 1 to 10, so
        // the second bound is the one left out.
        const int32_t down = ScriptRandom::Range(10, 0);
        EXPECT_GE(down, 1);
        EXPECT_LE(down, 10);
        const float reversed = ScriptRandom::Range(1.0f, 0.0f);
        EXPECT_GE(reversed, 0.0f);
        EXPECT_LE(reversed, 1.0f);
    }

    // A draw that is a multiple of the span reaches the upper bound of a
    // downward range.
    NextDrawWillBe(10u);
    EXPECT_EQ(ScriptRandom::Range(10, 0), 10);
    // The whole integer range: the unsigned span 4294967295 leaves
    // int.MaxValue out of reach.
    NextDrawWillBe(0xFFFFFFFEu);
    // The draw 4294967294 is below the span, so it is added whole: -2147483648 + 4294967294 =
    // 2147483646.
    EXPECT_EQ(ScriptRandom::Range(INT_MIN, INT_MAX), INT_MAX - 1);
    NextDrawWillBe(0xFFFFFFFFu);
    EXPECT_EQ(ScriptRandom::Range(INT_MIN, INT_MAX), INT_MIN);
    // The blend's ends: u = 0 gives max, u = 1 gives min.
    NextDrawWillBe(0u);
    EXPECT_EQ(ScriptRandom::Range(2.0f, 9.0f), 9.0f);
    NextDrawWillBe(0x7FFFFFu);
    EXPECT_EQ(ScriptRandom::Range(2.0f, 9.0f), 2.0f);
}

TEST_F(MathBindings, UnitCircleDrawsStayInsideTheDisc)
{
    ScriptRandom::SetSeed(12345);
    float largest = 0.0f;
    bool anyNegativeX = false, anyNegativeY = false;
    for (int i = 0; i < 100000; ++i)
    {
        const Vector2 point = ScriptRandom::InsideUnitCircle();
        const float squared = point.x * point.x + point.y * point.y;
        ASSERT_LE(squared, 1.0000002f) << i;
        largest = std::max(largest, squared);
        anyNegativeX = anyNegativeX || point.x < 0.0f;
        anyNegativeY = anyNegativeY || point.y < 0.0f;
    }
    EXPECT_GT(largest, 0.999f);
    EXPECT_TRUE(anyNegativeX);
    EXPECT_TRUE(anyNegativeY);

    // Two draws per point.
    ScriptRandom::SetSeed(3);
    Vector2 point(0.0f, 0.0f);
    ScriptRandom::GetRandomUnitCircle(point);
    Xorshift reference(3);
    reference.Next();
    reference.Next();
    // w holds the latest draw, so comparing it with a reference that was stepped twice shows how
    // far the engine's state has moved.
    EXPECT_EQ(GetScriptingRandomState().w, reference.w);
}

TEST_F(MathBindings, Hash128PrintsItsBytesInOrder)
{
    // The lowest byte of a word is printed first: 1 begins with 01, and 0x04030201 reads 01020304.
    EXPECT_EQ(mr::StringToUtf8(ScriptHash128(1u, 0u, 0u, 0u).ToString()), "01" + std::string(30, '0'));
    EXPECT_EQ(mr::StringToUtf8(ScriptHash128(0x04030201u, 0u, 0u, 0xA0B0C0D0u).ToString()), "01020304" + std::string(16, '0') + "d0c0b0a0");
    EXPECT_EQ(mr::StringToUtf8(ScriptHash128(0u, 0u, 0u, 0u).ToString()), std::string(32, '0'));
    EXPECT_EQ(ScriptHash128(0u, 0u, 0u, 0u).GetHashCode(), 0);

    const ScriptHash128 a(1u, 2u, 3u, 0x80000000u);
    const ScriptHash128 permuted(0x80000000u, 3u, 2u, 1u);
    EXPECT_EQ(a.GetHashCode(), permuted.GetHashCode());
    // 1 ^ 2 ^ 3 is 0, so only 0x80000000 is left. Xor ignores the order of the words, so equal
    // hash codes do not mean equal values, as the next check shows.
    EXPECT_EQ(a.GetHashCode(), static_cast<int32_t>(0x80000000u));
    EXPECT_FALSE(a == permuted);
    EXPECT_FALSE(a.Equals(mr::ValueBox(mr::ClassOf<ScriptHash128>(), &permuted)).IsTrue());
    EXPECT_TRUE(a.Equals(mr::ValueBox(mr::ClassOf<ScriptHash128>(), &a)).IsTrue());
    EXPECT_FALSE(a.Equals(nullptr).IsTrue());
}
