#include "Runtime/Core/Math/PortableMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// The series run in x87 extended precision: its additions, products,
// quotients and square roots are exactly rounded on every processor, and its
// 64-bit significand leaves eleven bits of margin over the double result.
typedef long double Extended;
static_assert(std::numeric_limits<Extended>::digits == 64, "the series are evaluated in 80-bit extended precision");

typedef unsigned __int128 Wide;

constexpr Extended kHalfPi = 0xC90FDAA22168C235p-63L;
constexpr Extended kPi = 0xC90FDAA22168C235p-62L;
constexpr Extended kLn2 = 0xB17217F7D1CF79ACp-64L;
// ln 2 as a 40-bit head (so that k * head is exact for |k| < 2^24) and a tail.
constexpr Extended kLn2Head = 0xB17217F7D1000000p-64L;
constexpr Extended kLn2Tail = 0xCF79ABC9E3B39804p-104L;
constexpr Extended kInvLn2 = 0xB8AA3B295C17F0BCp-63L;

// The largest double not above pi/4: arguments up to it need no reduction.
constexpr double kQuarterPiDown = 0.78539816339744827900;

// The binary digits of 2/pi, 64 to a word, from the first digit after the
// point: enough for the largest double's exponent plus 192 bits.
constexpr uint64_t kTwoOverPi[19] = {
    0xA2F9836E4E441529ULL, 0xFC2757D1F534DDC0ULL, 0xDB6295993C439041ULL, 0xFE5163ABDEBBC561ULL,
    0xB7246E3A424DD2E0ULL, 0x06492EEA09D1921CULL, 0xFE1DEB1CB129A73EULL, 0xE88235F52EBB4484ULL,
    0xE99C7026B45F7E41ULL, 0x3991D639835339F4ULL, 0x9C845F8BBDF9283BULL, 0x1FF897FFDE05980FULL,
    0xEF2F118B5A0A6D1FULL, 0x6D367ECF27CB09B7ULL, 0x4F463F669E5FEA2DULL, 0x7527BAC7EBE5F17BULL,
    0x3D0739F78A5292EAULL, 0x6BFB5FB11F8D5D08ULL, 0x56033046FC7B6BABULL,
};

// 64 digits of 2/pi from digit `first` on (digit 1 weighs 1/2); digits at or
// before the point are zero.
uint64_t TwoOverPiDigits(int first)
{
    if (first <= -63)
        return 0;
    if (first <= 0)
        return kTwoOverPi[0] >> (1 - first);
    const int word = (first - 1) / 64;
    const int shift = (first - 1) % 64;
    if (shift == 0)
        return kTwoOverPi[word];
    return (kTwoOverPi[word] << shift) | (kTwoOverPi[word + 1] >> (64 - shift));
}

// x = quadrant * pi/2 + r with |r| <= pi/4 (up to rounding); x finite.
// Arguments past pi/4 are reduced exactly on integers: the 53-bit significand
// times the 192 digits of 2/pi that matter at its exponent, whose integer
// part gives the quadrant and whose fraction, rounded to the nearest quadrant,
// times pi/2 gives r.
Extended ReduceQuadrant(double x, int& quadrant)
{
    const double magnitude = std::fabs(x);
    if (magnitude <= kQuarterPiDown)
    {
        quadrant = 0;
        return x;
    }
    uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof(bits));
    const int exponent = static_cast<int>(bits >> 52) - 1075;  // magnitude = significand * 2^exponent
    const uint64_t significand = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
    // Digit e - 1 is the first whose product is not a multiple of 4; the
    // product then carries the binary point 190 bits from its bottom.
    const int first = exponent - 1;
    const Wide p0 = static_cast<Wide>(significand) * TwoOverPiDigits(first + 128);
    const Wide p1 = static_cast<Wide>(significand) * TwoOverPiDigits(first + 64) + (p0 >> 64);
    const Wide p2 = static_cast<Wide>(significand) * TwoOverPiDigits(first) + (p1 >> 64);
    const uint64_t limb2 = static_cast<uint64_t>(p2);

    const uint64_t kMask62 = (1ULL << 62) - 1;
    const Wide kMask126 = (static_cast<Wide>(1) << 126) - 1;
    int q = static_cast<int>((limb2 >> 62) & 3);
    // The 190-bit fraction as a 126-bit head and a 64-bit tail.
    Wide head = (static_cast<Wide>(limb2 & kMask62) << 64) | static_cast<uint64_t>(p1);
    uint64_t tail = static_cast<uint64_t>(p0);
    bool negative = false;
    if (((limb2 >> 61) & 1) != 0)
    {
        // A half or more: the next quadrant, and the fraction 1 - f.
        q = (q + 1) & 3;
        negative = true;
        const uint64_t borrow = tail != 0 ? 1 : 0;
        tail = 0 - tail;
        head = (0 - head - borrow) & kMask126;
    }

    Extended fraction;
    if (head == 0)
        fraction = std::ldexp(static_cast<Extended>(tail), -190);
    else
    {
        const uint64_t upper = static_cast<uint64_t>(head >> 64);
        const int zeros = upper != 0 ? __builtin_clzll(upper) : 64 + __builtin_clzll(static_cast<uint64_t>(head));
        Wide shifted = head << zeros;
        if (zeros >= 64)
            shifted |= static_cast<Wide>(tail) << (zeros - 64);
        else if (zeros > 0)
            shifted |= static_cast<Wide>(tail >> (64 - zeros));
        fraction = std::ldexp(static_cast<Extended>(static_cast<uint64_t>(shifted >> 64)), -62 - zeros);
    }
    Extended r = fraction * kHalfPi;
    if (negative)
        r = -r;
    if (x < 0)
    {
        r = -r;
        q = (4 - q) & 3;
    }
    quadrant = q;
    return r;
}

// Taylor coefficients; at |r| <= pi/4 the first omitted term is below 2^-70
// of the result.
constexpr Extended kSinSeries[] = {
    -1.0L / 6.0L,
    1.0L / 120.0L,
    -1.0L / 5040.0L,
    1.0L / 362880.0L,
    -1.0L / 39916800.0L,
    1.0L / 6227020800.0L,
    -1.0L / 1307674368000.0L,
    1.0L / 355687428096000.0L,
    -1.0L / 121645100408832000.0L,
    1.0L / 51090942171709440000.0L,
};
constexpr Extended kCosSeries[] = {
    -1.0L / 2.0L,
    1.0L / 24.0L,
    -1.0L / 720.0L,
    1.0L / 40320.0L,
    -1.0L / 3628800.0L,
    1.0L / 479001600.0L,
    -1.0L / 87178291200.0L,
    1.0L / 20922789888000.0L,
    -1.0L / 6402373705728000.0L,
    1.0L / 2432902008176640000.0L,
    -1.0L / 1124000727777607680000.0L,
};

template<size_t N>
Extended Horner(const Extended (&coefficients)[N], Extended z)
{
    Extended sum = coefficients[N - 1];
    for (size_t i = N - 1; i-- > 0;)
        sum = sum * z + coefficients[i];
    return sum;
}

Extended SinKernel(Extended r)
{
    if (r == 0.0L)
        return r;  // keeps the sign of zero
    const Extended z = r * r;
    return r + r * z * Horner(kSinSeries, z);
}

Extended CosKernel(Extended r)
{
    const Extended z = r * r;
    return 1.0L + z * Horner(kCosSeries, z);
}

Extended SinOfQuadrant(int quadrant, Extended r)
{
    switch (quadrant)
    {
        case 0: return SinKernel(r);
        case 1: return CosKernel(r);
        case 2: return -SinKernel(r);
        default: return -CosKernel(r);
    }
}

// atan(j / 8) for j = 0..8.
constexpr Extended kAtanOfEighths[9] = {
    0.0L,
    0xFEADD4D5617B6E33p-67L,
    0xFADBAFC96406EB15p-66L,
    0xB7B0CA0F26F78474p-65L,
    0xED63382B0DDA7B45p-65L,
    0x8F005D5EF7F59F9Bp-64L,
    0xA4BC7D1934F70924p-64L,
    0xB8053E2BC2319E74p-64L,
    0xC90FDAA22168C235p-64L,
};
// atan(u) = u + u * z * P(z), z = u * u, |u| <= 1/16.
constexpr Extended kAtanSeries[] = {
    -1.0L / 3.0L, 1.0L / 5.0L, -1.0L / 7.0L, 1.0L / 9.0L, -1.0L / 11.0L, 1.0L / 13.0L, -1.0L / 15.0L, 1.0L / 17.0L, -1.0L / 19.0L,
};

// atan(t) for t >= 0, infinity included.
Extended AtanNonNegative(Extended t)
{
    const bool inverted = t > 1.0L;
    if (inverted)
        t = 1.0L / t;
    // atan(t) = atan(a) + atan((t - a) / (1 + a t)) with a the nearest eighth.
    const int eighths = static_cast<int>(t * 8.0L + 0.5L);
    const Extended a = static_cast<Extended>(eighths) * 0.125L;
    const Extended u = (t - a) / (1.0L + a * t);
    const Extended z = u * u;
    const Extended angle = kAtanOfEighths[eighths] + (u + u * z * Horner(kAtanSeries, z));
    return inverted ? kHalfPi - angle : angle;
}

// 2 atanh(s) = log((1 + s) / (1 - s)) = 2 s (1 + z Q(z)), z = s * s <= 0.0295.
constexpr Extended kLogSeries[] = {
    1.0L / 3.0L,  1.0L / 5.0L,  1.0L / 7.0L,  1.0L / 9.0L,  1.0L / 11.0L, 1.0L / 13.0L, 1.0L / 15.0L,
    1.0L / 17.0L, 1.0L / 19.0L, 1.0L / 21.0L, 1.0L / 23.0L, 1.0L / 25.0L, 1.0L / 27.0L, 1.0L / 29.0L,
};

// ln x for a finite x > 0.
Extended LogExtended(double x)
{
    int k = 0;
    if (x < std::numeric_limits<double>::min())
    {
        x *= 0x1p54;
        k = -54;
    }
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    k += static_cast<int>(bits >> 52) - 1023;
    bits = (bits & ((1ULL << 52) - 1)) | (1023ULL << 52);
    double m;
    std::memcpy(&m, &bits, sizeof(m));
    // m in [sqrt(2)/2, sqrt(2)): ln x = k ln 2 + ln m.
    if (m > 1.4142135623730951)
    {
        m *= 0.5;
        ++k;
    }
    const Extended f = static_cast<Extended>(m) - 1.0L;
    const Extended s = f / (2.0L + f);
    const Extended z = s * s;
    const Extended lnM = 2.0L * s + 2.0L * s * z * Horner(kLogSeries, z);
    return static_cast<Extended>(k) * kLn2 + lnM;
}

// 1 / n! for n = 0..17: e^r at |r| <= ln(2) / 2.
constexpr Extended kExpSeries[] = {
    1.0L,
    1.0L,
    1.0L / 2.0L,
    1.0L / 6.0L,
    1.0L / 24.0L,
    1.0L / 120.0L,
    1.0L / 720.0L,
    1.0L / 5040.0L,
    1.0L / 40320.0L,
    1.0L / 362880.0L,
    1.0L / 3628800.0L,
    1.0L / 39916800.0L,
    1.0L / 479001600.0L,
    1.0L / 6227020800.0L,
    1.0L / 87178291200.0L,
    1.0L / 1307674368000.0L,
    1.0L / 20922789888000.0L,
    1.0L / 355687428096000.0L,
};

// e^t; past the extended range it is infinity or zero.
Extended ExpExtended(Extended t)
{
    if (t > 16000.0L)
        return std::numeric_limits<Extended>::infinity();
    if (t < -16000.0L)
        return 0.0L;
    const Extended scaled = t * kInvLn2;
    const long long k = static_cast<long long>(scaled + (scaled >= 0.0L ? 0.5L : -0.5L));
    const Extended kk = static_cast<Extended>(k);
    const Extended r = (t - kk * kLn2Head) - kk * kLn2Tail;
    return std::ldexp(Horner(kExpSeries, r), static_cast<int>(k));
}

double QuietNaN()
{
    return std::numeric_limits<double>::quiet_NaN();
}

double WithSignOf(double x, Extended magnitude)
{
    const double value = static_cast<double>(magnitude);
    return std::signbit(x) ? -value : value;
}
}  // namespace

double PortableSin(double x)
{
    if (!std::isfinite(x))
        return x - x;
    int quadrant;
    const Extended r = ReduceQuadrant(x, quadrant);
    return static_cast<double>(SinOfQuadrant(quadrant, r));
}

double PortableCos(double x)
{
    if (!std::isfinite(x))
        return x - x;
    int quadrant;
    const Extended r = ReduceQuadrant(x, quadrant);
    return static_cast<double>(SinOfQuadrant((quadrant + 1) & 3, r));
}

void PortableSinCos(double x, double& sine, double& cosine)
{
    if (!std::isfinite(x))
    {
        sine = x - x;
        cosine = sine;
        return;
    }
    int quadrant;
    const Extended r = ReduceQuadrant(x, quadrant);
    sine = static_cast<double>(SinOfQuadrant(quadrant, r));
    cosine = static_cast<double>(SinOfQuadrant((quadrant + 1) & 3, r));
}

double PortableTan(double x)
{
    if (!std::isfinite(x))
        return x - x;
    int quadrant;
    const Extended r = ReduceQuadrant(x, quadrant);
    const Extended s = SinKernel(r);
    const Extended c = CosKernel(r);
    return static_cast<double>((quadrant & 1) == 0 ? s / c : -c / s);
}

double PortableAsin(double x)
{
    if (std::isnan(x))
        return x;
    if (std::fabs(x) > 1.0)
        return QuietNaN();
    const Extended magnitude = std::fabs(static_cast<Extended>(x));
    const Extended cosine = std::sqrt((1.0L - magnitude) * (1.0L + magnitude));
    return WithSignOf(x, cosine == 0.0L ? kHalfPi : AtanNonNegative(magnitude / cosine));
}

double PortableAcos(double x)
{
    if (std::isnan(x))
        return x;
    if (std::fabs(x) > 1.0)
        return QuietNaN();
    const Extended value = x;
    const Extended sine = std::sqrt((1.0L - value) * (1.0L + value));
    if (x > 0.0)
        return static_cast<double>(AtanNonNegative(sine / value));
    if (x == 0.0)
        return static_cast<double>(kHalfPi);
    return static_cast<double>(kPi - AtanNonNegative(sine / -value));
}

double PortableAtan(double x)
{
    if (std::isnan(x))
        return x;
    return WithSignOf(x, AtanNonNegative(std::fabs(static_cast<Extended>(x))));
}

double PortableAtan2(double y, double x)
{
    if (std::isnan(x) || std::isnan(y))
        return x + y;
    Extended angle;
    if (y == 0.0)
        angle = std::signbit(x) ? kPi : 0.0L;
    else if (x == 0.0)
        angle = kHalfPi;
    else if (std::isinf(x))
    {
        if (std::isinf(y))
            angle = x > 0.0 ? kPi / 4.0L : kPi - kPi / 4.0L;
        else
            angle = x > 0.0 ? 0.0L : kPi;
    }
    else if (std::isinf(y))
        angle = kHalfPi;
    else
    {
        angle = AtanNonNegative(std::fabs(static_cast<Extended>(y)) / std::fabs(static_cast<Extended>(x)));
        if (x < 0.0)
            angle = kPi - angle;
    }
    return WithSignOf(y, angle);
}

double PortableLog(double x)
{
    if (std::isnan(x))
        return x;
    if (x < 0.0)
        return QuietNaN();
    if (x == 0.0)
        return -std::numeric_limits<double>::infinity();
    if (std::isinf(x))
        return x;
    return static_cast<double>(LogExtended(x));
}

double PortableExp(double x)
{
    if (std::isnan(x))
        return x;
    return static_cast<double>(ExpExtended(x));
}

double PortablePow(double base, double exponent)
{
    const double infinity = std::numeric_limits<double>::infinity();
    if (exponent == 0.0 || base == 1.0)
        return 1.0;
    if (std::isnan(base) || std::isnan(exponent))
        return base + exponent;
    if (std::isinf(exponent))
    {
        const double magnitude = std::fabs(base);
        if (magnitude == 1.0)
            return 1.0;
        return (magnitude < 1.0) == (exponent < 0.0) ? infinity : 0.0;
    }
    // floor and fmod are exact operations: the same bits from any library.
    const bool integral = std::floor(exponent) == exponent;
    const bool odd = integral && std::fabs(exponent) < 0x1p53 && std::fmod(exponent, 2.0) != 0.0;
    if (base == 0.0)
    {
        if (exponent < 0.0)
            return odd ? std::copysign(infinity, base) : infinity;
        return odd ? base : 0.0;
    }
    if (std::isinf(base))
    {
        if (base > 0.0)
            return exponent < 0.0 ? 0.0 : infinity;
        if (exponent < 0.0)
            return odd ? -0.0 : 0.0;
        return odd ? -infinity : infinity;
    }
    if (base < 0.0 && !integral)
        return QuietNaN();
    const double magnitude = static_cast<double>(ExpExtended(static_cast<Extended>(exponent) * LogExtended(std::fabs(base))));
    return base < 0.0 && odd ? -magnitude : magnitude;
}
