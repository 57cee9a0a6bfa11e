/*
 * Checks the number formats against literal expected texts, through the overloads that take an
 * ASCII format. Four small helpers turn a call into a string, so that a refused format can stand
 * in the case tables beside ordinary results. The tables cover zero, the extremes, rounding ties
 * and refusals; separate checks cover the longest texts and independence from the locale.
 */
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <limits>
#include <locale>
#include <string>

#include "Kits/BaseLib/NumberText.h"

namespace
{
// A number's text, or "refused" for a format it does not take.
std::string Int(int64_t value, int width, const char* format)
{
    baselib::NumberText text;
    // The cast keeps the sign-extended bits FormatInteger expects for narrow signed types: -1 with
    // width 1 arrives as 64 set bits and is masked inside.
    if (!baselib::FormatInteger(static_cast<uint64_t>(value), width, true, format, text))
        return "refused";
    // The text has no terminator, so the string is built from pointer and length.
    return std::string(text.Data(), static_cast<size_t>(text.Length()));
}

std::string UInt(uint64_t value, int width, const char* format)
{
    baselib::NumberText text;
    // Unsigned values come in without sign extension, and a set top bit is part of the number.
    if (!baselib::FormatInteger(value, width, false, format, text))
        return "refused";
    return std::string(text.Data(), static_cast<size_t>(text.Length()));
}

std::string Single(float value, const char* format)
{
    baselib::NumberText text;
    if (!baselib::FormatSingle(value, format, text))
        return "refused";
    return std::string(text.Data(), static_cast<size_t>(text.Length()));
}

std::string Double(double value, const char* format)
{
    baselib::NumberText text;
    if (!baselib::FormatDouble(value, format, text))
        return "refused";
    return std::string(text.Data(), static_cast<size_t>(text.Length()));
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const float kInfF = std::numeric_limits<float>::infinity();
const float kNaNF = std::numeric_limits<float>::quiet_NaN();

// One integer case: the value is given as int64_t whatever the width, a null format stands for
// "G", and a null expected text marks a case the loop passes over.
struct IntegerCase
{
    int64_t value;
    int width;
    const char* format;
    const char* expected;
};

// Ties show the rounding away from zero: 12355 under G4 drops a 5 and gives 1.236E+04. 12345 under
// G3 has exponent 4, not below 3, and takes the exponent form, while G5 keeps it fixed. Among the
// refusals, "R" and "Z" parse but are not integer formats, while "F100", "G1x", "1", "0.00" and "
// G" already fail in parsing.
const IntegerCase kIntegerCases[] = {
    {0, 4, nullptr, "0"},
    {0, 4, "G", "0"},
    {0, 4, "D", "0"},
    {0, 4, "D5", "00000"},
    {0, 4, "X", "0"},
    {0, 4, "X4", "0000"},
    {0, 4, "N", "0.00"},
    {0, 4, "N0", "0"},
    {0, 4, "F", "0.00"},
    {0, 4, "E", "0.000000E+000"},
    {0, 4, "P", "0.00 %"},
    {-1, 4, "G", "-1"},
    {-1, 4, "D3", "-001"},
    {-1, 4, "X", "FFFFFFFF"},
    {-1, 4, "x8", "ffffffff"},
    {-1, 4, "N", "-1.00"},
    {-1, 1, "X", "FF"},
    {-2, 2, "X", "FFFE"},
    {255, 4, "x", "ff"},
    {12345, 4, "G3", "1.23E+04"},
    {12345, 4, "g3", "1.23e+04"},
    {12355, 4, "G4", "1.236E+04"},
    {12345, 4, "G5", "12345"},
    {12345, 4, "G10", "12345"},
    {12345, 4, "E", "1.234500E+004"},
    {12345, 4, "E2", "1.23E+004"},
    {12345, 4, "F1", "12345.0"},
    {1234, 4, "P1", "123,400.0 %"},
    {999, 4, "N0", "999"},
    {1000, 4, "N0", "1,000"},
    {2147483647, 4, "G", "2147483647"},
    {2147483647, 4, "N0", "2,147,483,647"},
    {2147483647, 4, "X", "7FFFFFFF"},
    {2147483647, 4, "E2", "2.15E+009"},
    {-2147483647 - 1, 4, "G", "-2147483648"},
    {-2147483647 - 1, 4, "X", "80000000"},
    {-2147483647 - 1, 4, "N0", "-2,147,483,648"},
    {-2147483647 - 1, 4, "D12", "-002147483648"},
    {INT64_MIN, 8, "G", "-9223372036854775808"},
    {INT64_MIN, 8, "X", "8000000000000000"},
    {INT64_MIN, 8, "N0", "-9,223,372,036,854,775,808"},
    {INT64_MAX, 8, "D20", "09223372036854775807"},
    {7, 4, "D99", nullptr}, // checked for its length below
    {7, 4, "R", "refused"},
    {7, 4, "Z", "refused"},
    {7, 4, "F100", "refused"},
    {7, 4, "G1x", "refused"},
    {7, 4, "1", "refused"},
    {7, 4, "0.00", "refused"},
    {7, 4, " G", "refused"},
};
}

TEST(BaseLib_NumberText, IntegerFormatsAtZeroTheExtremesAndTheirErrors)
{
    for (const IntegerCase& c : kIntegerCases)
    {
        // A null expected text cannot be compared with a string, so such a case must be left out
        // here.
        if (c.expected == nullptr)
            continue;
        EXPECT_EQ(c.expected, Int(c.value, c.width, c.format)) << c.value << " " << (c.format != nullptr ? c.format : "(null)");
    }
    // The precision counts digits in all: 98 zeros and the 7 make 99.
    EXPECT_EQ(std::string(98, '0') + "7", Int(7, 4, "D99"));
    EXPECT_EQ("18446744073709551615", UInt(UINT64_MAX, 8, "G"));
    EXPECT_EQ("FFFFFFFFFFFFFFFF", UInt(UINT64_MAX, 8, "X"));
    EXPECT_EQ("18,446,744,073,709,551,615", UInt(UINT64_MAX, 8, "N0"));
    // All 32 bits are set, which as a signed value of this width would be -1.
    EXPECT_EQ("4294967295", UInt(0xFFFFFFFFu, 4, "D"));
    EXPECT_EQ("255", UInt(255, 1, "G"));
}

TEST(BaseLib_NumberText, SingleFormats)
{
    // Single has 7 digits by default. 1234567 has exponent 6 and stays fixed; 12345678 has
    // exponent 7 and becomes 1.234568E+07. E7 is the first E precision that takes 9 digits, and E8
    // makes the extra digit of 0.1f visible. Under R, 16777216 does not survive 7 digits, so it is
    // written with 9 and stays fixed, whereas 1E+07 does survive. The last case shows that the
    // format is checked before NaN is.
    const struct
    {
        float value;
        const char* format;
        const char* expected;
    } cases[] = {
        {0.1f, nullptr, "0.1"},
        {0.1f, "G", "0.1"},
        {1.0f / 3.0f, "G", "0.3333333"},
        {1e7f, "G", "1E+07"},
        {1234567.0f, "G", "1234567"},
        {12345678.0f, "G", "1.234568E+07"},
        {0.0001f, "G", "0.0001"},
        {0.00001f, "G", "1E-05"},
        {0.0f, "G", "0"},
        {-0.0f, "G", "0"},
        {-0.0f, "F2", "0.00"},
        {-0.0f, "E", "0.000000E+000"},
        {-1.5f, "G", "-1.5"},
        {std::numeric_limits<float>::max(), "G", "3.402823E+38"},
        {std::numeric_limits<float>::lowest(), "G", "-3.402823E+38"},
        {std::numeric_limits<float>::denorm_min(), "G", "1.401298E-45"},
        {std::numeric_limits<float>::min(), "G", "1.175494E-38"},
        {kNaNF, "G", "NaN"},
        {kNaNF, "F2", "NaN"},
        {kInfF, "G", "Infinity"},
        {-kInfF, "N", "-Infinity"},
        {0.1f, "F10", "0.1000000000"},
        {2.5f, "F0", "3"},
        {-2.5f, "F0", "-3"},
        {0.125f, "F2", "0.13"},
        {1234.5f, "N1", "1,234.5"},
        {0.1f, "R", "0.1"},
        {1.0f / 3.0f, "R", "0.333333343"},
        {16777216.0f, "R", "16777216"},
        {1e7f, "R", "1E+07"},
        {0.1f, "G9", "0.100000001"},
        {0.1f, "E6", "1.000000E-001"},
        {0.1f, "E7", "1.0000000E-001"},
        {0.1f, "E8", "1.00000001E-001"},
        {0.5f, "P0", "50 %"},
        {1.0f, "D", "refused"},
        {1.0f, "X", "refused"},
        {1.0f, "Q", "refused"},
        {1.0f, "F100", "refused"},
        {kNaNF, "Q", "refused"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Single(c.value, c.format)) << c.value << " " << (c.format != nullptr ? c.format : "(null)");
}

TEST(BaseLib_NumberText, DoubleFormats)
{
    // Double has 15 digits by default, so 0.1 + 0.2 shows as 0.3 under G, while R needs 17 digits
    // to read back the same value. F20 of 0.1 keeps to 15 digits and fills up with zeros. The sign
    // follows the rounded result: -0.001 under F2 is 0.00, but -0.005 rounds to -0.01. 9.5 under
    // F0 carries into a new place and gives 10.
    const struct
    {
        double value;
        const char* format;
        const char* expected;
    } cases[] = {
        {0.1, "G", "0.1"},
        {0.1 + 0.2, "G", "0.3"},
        {0.1 + 0.2, "R", "0.30000000000000004"},
        {0.1, "G17", "0.10000000000000001"},
        {0.1, "E16", "1.0000000000000001E-001"},
        {0.1, "F20", "0.10000000000000000000"},
        {1e15, "G", "1E+15"},
        {123456789012345.0, "G", "123456789012345"},
        {1e16, "F0", "10000000000000000"},
        {1e16, "R", "1E+16"},
        {1e-5, "G", "1E-05"},
        {-0.0, "G", "0"},
        {-0.0, "R", "0"},
        {-0.001, "F2", "0.00"},
        {-0.005, "F2", "-0.01"},
        {0.5, "F0", "1"},
        {1.5, "F0", "2"},
        {9.5, "F0", "10"},
        {99.96, "F1", "100.0"},
        {1234567.891, "N2", "1,234,567.89"},
        {1234567.891, "F3", "1234567.891"},
        {1234567.891, "E3", "1.235E+006"},
        {1234567.891, "e", "1.234568e+006"},
        {-1234567.891, "N0", "-1,234,568"},
        {0.125, "P0", "13 %"},
        {-0.5, "P", "-50.00 %"},
        {std::numeric_limits<double>::max(), "G", "1.79769313486232E+308"},
        {std::numeric_limits<double>::max(), "R", "1.7976931348623157E+308"},
        {std::numeric_limits<double>::lowest(), "E2", "-1.80E+308"},
        {std::numeric_limits<double>::denorm_min(), "G", "4.94065645841247E-324"},
        {std::numeric_limits<double>::denorm_min(), "R", "4.94065645841247E-324"},
        {std::numeric_limits<double>::denorm_min(), "F2", "0.00"},
        {kNaN, "R", "NaN"},
        {kInf, "F2", "Infinity"},
        {-kInf, "G", "-Infinity"},
        {1.0, "R3", "1"},
        {1.0, "D2", "refused"},
        {1.0, "C", "refused"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Double(c.value, c.format)) << c.value << " " << c.format;

    // The longest texts fit: 309 integer digits, groups, 99 decimals.
    const std::string longest = Double(std::numeric_limits<double>::lowest(), "N99");
    // Sign, integer digits, commas, point and decimals: 309 digits form 103 groups and so take 102
    // commas, 512 characters in all.
    EXPECT_EQ(1 + 309 + 102 + 1 + 99, static_cast<int>(longest.size()));
    // Only 15 digits of the value are kept, so zeros follow from the sixteenth on.
    EXPECT_EQ("-179,769,313,486,232,000,000", longest.substr(0, 28));
    // Multiplying by 100 adds two integer digits and one comma, and " %" adds two characters: 517
    // in all, within the capacity of 768.
    EXPECT_EQ(1 + 311 + 103 + 1 + 99 + 2, static_cast<int>(Double(std::numeric_limits<double>::lowest(), "P99").size()));
}

namespace
{
// A C++ locale whose decimal point is ',' and whose groups are split by '.'.
struct CommaPoint : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds the character of value 3, meaning groups of three digits.
    std::string do_grouping() const override { return "\3"; }
};
}

TEST(BaseLib_NumberText, TextsAreTheSameUnderAnyLocale)
{
    // Formats the samples anew at each call, so the same lambda can run before and after the
    // switch. The samples cover integers, both real types, grouping, the exponent form and R.
    const auto texts = [] {
        return Double(1234567.891, "N2") + "|" + Double(0.5, "G") + "|" + Single(0.1f, "F3") + "|" + Double(1e-7, "E2") + "|" +
               Int(-1234, 4, "N1") + "|" + Double(0.1 + 0.2, "R");
    };
    const std::string invariant = texts();
    // Pinned to a literal before the switch; otherwise the later comparison would only show that
    // both runs agree.
    EXPECT_EQ("1,234,567.89|0.5|0.100|1.00E-007|-1,234.0|0.30000000000000004", invariant);

    // The new locale takes ownership of the facet. Built from a facet, it has no name, and
    // std::locale::global is bound to set the C locale only for a named one, so that is switched
    // separately below.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    // And the C locale of the process too, where one with a ',' point exists.
    const std::string cLocale = setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null and changes nothing when a locale is not installed. The test then
    // still checks the C++ locale, and the failure message tells which case ran.
    const bool switched = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr || setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr;
    const std::string localised = texts();
    // Both locales are global to the process, so they are put back for the tests that follow. The
    // old name was copied into a string because later setlocale calls may overwrite the returned
    // buffer.
    setlocale(LC_NUMERIC, cLocale.c_str());
    std::locale::global(previous);
    EXPECT_EQ(invariant, localised) << (switched ? "with a C locale of ',' too" : "the C++ locale alone");
}
