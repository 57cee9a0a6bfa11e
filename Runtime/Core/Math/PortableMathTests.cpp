/*
 * Checks the portable functions in two ways: random samples are measured against
 * quadruple-precision references, and fixed arguments are compared with stored bit patterns. The
 * samples come from generators with constant seeds, so a failure repeats on the next run with the
 * same standard library. Where the sign of a zero or the last bit matters, doubles are compared
 * through their bit patterns, since == treats both zeros as equal. The remaining tests cover
 * infinities, NaNs and domain errors, and the combined sine and cosine call.
 */
#include "Runtime/Core/Math/PortableMath.h"

#include <gtest/gtest.h>

#include <quadmath.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace
{
// Copies the representation instead of converting the value, so 0.0 and -0.0 give different
// results.
uint64_t BitsOf(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Distance in representable doubles (0 for two NaNs).
int64_t UlpDistance(double a, double b)
{
    if (std::isnan(a) && std::isnan(b))
        return 0;
    // Read as integers, positive doubles already sort by value, but negative ones sort backwards.
    // Subtracting those from the minimum mirrors them below zero: -0.0 has exactly the minimum's
    // bits and maps to 0, and the smallest negative denormal maps to -1. Neighbouring doubles
    // therefore differ by 1, even across zero.
    auto ordered = [](double d) {
        int64_t i;
        std::memcpy(&i, &d, sizeof(i));
        return i < 0 ? std::numeric_limits<int64_t>::min() - i : i;
    };
    const int64_t distance = ordered(a) - ordered(b);
    return distance < 0 ? -distance : distance;
}

// One row of the sampling table: a function, its quadruple-precision counterpart and the range its
// arguments are drawn from.
struct UnaryCase
{
    const char* name;
    double (*portable)(double);
    __float128 (*reference)(__float128);
    double low;
    double high;
};

// Random arguments over the range, a third of them scaled down towards zero.
template<class Check>
void ForRandomArguments(double low, double high, int count, Check check)
{
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> uniform(low, high);
    for (int i = 0; i < count; ++i)
    {
        double x = uniform(random);
        // Uniform draws rarely land near zero, so these are scaled by 2^0 down to 2^-39. A draw of
        // 8 can become about 1.5e-11.
        if (i % 3 == 0)
            x = std::ldexp(x, -static_cast<int>(random() % 40));
        check(x);
    }
}
}  // namespace

// Against quadruple-precision references: never more than one unit in the
// last place off the correctly rounded double, and the float each rounds to
// is the correctly rounded float.
TEST(PortableMath, StaysWithinOneUlpOfQuadruplePrecision)
{
    // The two wide rows exercise the argument reduction. Near 1e22 neighbouring doubles lie about
    // two million apart, which is many full turns, so a reduction that loses digits of pi gives an
    // unrelated sine.
    const UnaryCase cases[] = {
        {"sin", PortableSin, sinq, -10.0, 10.0},
        {"cos", PortableCos, cosq, -10.0, 10.0},
        {"tan", PortableTan, tanq, -10.0, 10.0},
        {"sin of large arguments", PortableSin, sinq, -1e22, 1e22},
        {"cos of huge arguments", PortableCos, cosq, -1e300, 1e300},
        {"asin", PortableAsin, asinq, -1.0, 1.0},
        {"acos", PortableAcos, acosq, -1.0, 1.0},
        {"atan", PortableAtan, atanq, -50.0, 50.0},
        {"log", PortableLog, logq, 0.0, 1000.0},
        {"exp", PortableExp, expq, -700.0, 700.0},
    };
    for (const UnaryCase& c : cases)
    {
        int64_t worst = 0;
        int floatMismatches = 0;
        ForRandomArguments(c.low, c.high, 20000, [&](double x) {
            const double value = c.portable(x);
            const __float128 reference = c.reference(static_cast<__float128>(x));
            worst = std::max(worst, UlpDistance(value, static_cast<double>(reference)));
            // The reference is rounded to float in one step, while value has already been rounded
            // to double. Counting mismatches shows whether rounding twice ever picks the other
            // neighbouring float.
            if (static_cast<float>(value) != static_cast<float>(reference))
                ++floatMismatches;
        });
        EXPECT_LE(worst, 1) << c.name;
        EXPECT_EQ(floatMismatches, 0) << c.name;
    }

    int64_t worstAtan2 = 0;
    int64_t worstPow = 0;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    // Bases start at zero because a negative base with a fractional exponent gives NaN. At the top
    // of both ranges the power is about 20^30, or 1e39, far from overflow.
    std::uniform_real_distribution<double> base(0.0, 20.0);
    std::uniform_real_distribution<double> exponent(-30.0, 30.0);
    for (int i = 0; i < 20000; ++i)
    {
        const double y = coordinate(random), x = coordinate(random);
        worstAtan2 = std::max(worstAtan2, UlpDistance(PortableAtan2(y, x), static_cast<double>(atan2q(y, x))));
        const double b = base(random), e = exponent(random);
        worstPow = std::max(worstPow, UlpDistance(PortablePow(b, e), static_cast<double>(powq(b, e))));
    }
    EXPECT_LE(worstAtan2, 1);
    EXPECT_LE(worstPow, 1);
}

// Fixed bits, so that a change of the series or the reduction shows as a
// change of stored results.
TEST(PortableMath, GivesTheseBits)
{
    struct Case
    {
        const char* name;
        double value;
        uint64_t bits;
    };
    // sin(pi) is not zero here: the double nearest to pi falls short of it by about 1.2e-16, and
    // that remainder is the expected sine.
    const Case cases[] = {
        {"sin(1)", PortableSin(1.0), 0x3FEAED548F090CEEULL},
        {"cos(1)", PortableCos(1.0), 0x3FE14A280FB5068CULL},
        {"tan(1)", PortableTan(1.0), 0x3FF8EB245CBEE3A6ULL},
        {"sin(pi)", PortableSin(3.141592653589793), 0x3CA1A62633145C07ULL},
        {"sin(1e300)", PortableSin(1e300), 0xBFEA2C16B010E385ULL},
        {"asin(0.5)", PortableAsin(0.5), 0x3FE0C152382D7366ULL},
        {"acos(-1)", PortableAcos(-1.0), 0x400921FB54442D18ULL},
        {"atan(1)", PortableAtan(1.0), 0x3FE921FB54442D18ULL},
        {"atan2(-1, -1)", PortableAtan2(-1.0, -1.0), 0xC002D97C7F3321D2ULL},
        {"log(10)", PortableLog(10.0), 0x40026BB1BBB55516ULL},
        {"log(denormal min)", PortableLog(4.9406564584124654e-324), 0xC0874385446D71C3ULL},
        {"exp(1)", PortableExp(1.0), 0x4005BF0A8B145769ULL},
        {"pow(2, 10)", PortablePow(2.0, 10.0), 0x4090000000000000ULL},
        {"pow(-2, 3)", PortablePow(-2.0, 3.0), 0xC020000000000000ULL},
        {"pow(10, -2)", PortablePow(10.0, -2.0), 0x3F847AE147AE147BULL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BitsOf(c.value), c.bits) << c.name << " = " << c.value;
}

TEST(PortableMath, FollowsTheLibraryRulesForSpecialValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    EXPECT_EQ(BitsOf(PortableSin(-0.0)), BitsOf(-0.0));
    EXPECT_EQ(BitsOf(PortableTan(-0.0)), BitsOf(-0.0));
    EXPECT_EQ(BitsOf(PortableAsin(-0.0)), BitsOf(-0.0));
    EXPECT_EQ(BitsOf(PortableAtan(-0.0)), BitsOf(-0.0));
    EXPECT_EQ(PortableCos(0.0), 1.0);
    EXPECT_TRUE(std::isnan(PortableSin(inf)));
    EXPECT_TRUE(std::isnan(PortableCos(-inf)));
    EXPECT_TRUE(std::isnan(PortableSin(nan)));
    EXPECT_TRUE(std::isnan(PortableAsin(1.5)));
    EXPECT_TRUE(std::isnan(PortableAcos(-1.0000001)));
    EXPECT_EQ(PortableAtan(inf), PortableAtan2(1.0, 0.0));

    // The sign of a zero still picks the side: x = -0.0 counts as the negative x axis, giving pi,
    // and y = -0.0 with a negative x gives -pi.
    EXPECT_EQ(BitsOf(PortableAtan2(0.0, -0.0)), BitsOf(3.141592653589793));
    EXPECT_EQ(BitsOf(PortableAtan2(-0.0, 1.0)), BitsOf(-0.0));
    EXPECT_EQ(PortableAtan2(-0.0, -1.0), -3.141592653589793);
    EXPECT_EQ(PortableAtan2(inf, -inf), 3.0 * 0.7853981633974483);
    EXPECT_EQ(PortableAtan2(-5.0, inf), 0.0);
    EXPECT_TRUE(std::isnan(PortableAtan2(nan, 1.0)));

    EXPECT_EQ(PortableLog(1.0), 0.0);
    EXPECT_EQ(PortableLog(0.0), -inf);
    EXPECT_EQ(PortableLog(inf), inf);
    EXPECT_TRUE(std::isnan(PortableLog(-1.0)));
    EXPECT_EQ(PortableExp(-inf), 0.0);
    EXPECT_EQ(PortableExp(inf), inf);
    EXPECT_EQ(PortableExp(1000.0), inf);

    // An exponent of 0 and a base of 1 give 1 even when the other argument is NaN.
    EXPECT_EQ(PortablePow(nan, 0.0), 1.0);
    EXPECT_EQ(PortablePow(1.0, nan), 1.0);
    EXPECT_TRUE(std::isnan(PortablePow(-2.0, 0.5)));
    EXPECT_EQ(PortablePow(-1.0, inf), 1.0);
    EXPECT_EQ(PortablePow(0.5, inf), 0.0);
    EXPECT_EQ(PortablePow(0.5, -inf), inf);
    // Odd integer exponents keep the sign of the base, including that of -0.0 and -inf.
    EXPECT_EQ(BitsOf(PortablePow(-0.0, 3.0)), BitsOf(-0.0));
    EXPECT_EQ(PortablePow(-0.0, -3.0), -inf);
    EXPECT_EQ(PortablePow(0.0, -2.0), inf);
    EXPECT_EQ(PortablePow(-inf, 3.0), -inf);
    EXPECT_EQ(BitsOf(PortablePow(-inf, -3.0)), BitsOf(-0.0));
    // 10^400 lies above the largest double, about 1.8e308, and 10^-400 below the smallest
    // denormal, about 4.9e-324.
    EXPECT_EQ(PortablePow(10.0, 400.0), inf);
    EXPECT_EQ(PortablePow(10.0, -400.0), 0.0);
}

TEST(PortableMath, SinCosMatchesTheSeparateFunctions)
{
    // Equality of bits, not closeness, lets a caller swap the combined call for the separate ones
    // without changing results.
    ForRandomArguments(-1e6, 1e6, 2000, [](double x) {
        double s, c;
        PortableSinCos(x, s, c);
        EXPECT_EQ(BitsOf(s), BitsOf(PortableSin(x))) << x;
        EXPECT_EQ(BitsOf(c), BitsOf(PortableCos(x))) << x;
    });
}
