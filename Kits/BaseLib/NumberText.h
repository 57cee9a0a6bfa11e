// Number text of the base class library: the standard numeric formats of
// integers and floating-point values, always in the invariant form ('.' as
// the decimal point, ',' between groups of three digits, "NaN",
// "Infinity", "-Infinity"), whatever the process or C++ locale. Digits come
// from std::to_chars, never from printf.
//
// A format is a letter and an optional precision of at most two digits:
//   integers         G[n] D[n] X[n] (x: lowercase) N[n] F[n] E[n] P[n]
//   Single, Double   G[n] F[n] N[n] E[n] P[n] R (a precision is ignored)
// An empty or null format is "G". Floating-point values are first taken to
// 7 (Single) or 15 (Double) significant digits, 9 or 17 when a G or E
// precision asks for more, and those digits are then rounded half away from
// zero to the format; a result of zero has no sign. "G" writes the exponent
// form ("1E+07") when the exponent is below -4 or not below the precision;
// "R" writes the shortest of 15 (7) and 17 (9) digits that reads back to the
// same value. Any other format is refused: the managed callers raise
// FormatException.
//
// Pure text: nothing here allocates or touches managed objects.
#pragma once

#include <cstddef>
#include <cstdint>

namespace baselib
{
enum
{
    // Precision of a standard format: at most two digits.
    kMaxFormatPrecision = 99,
    // Room for the longest number text (F99 of the largest Double with
    // group separators, a sign and a percent sign).
    kNumberTextCapacity = 768,
};

// The longest number text fits; Length() is 0 after a refused format.
struct NumberText
{
    char chars[kNumberTextCapacity];
    int length = 0;

    const char* Data() const { return chars; }
    int Length() const { return length; }
};

// An integer of the given width in bytes (1, 2, 4 or 8) and signedness, its
// bits in value (sign-extended for signed types). False for a format
// integers do not take.
bool FormatInteger(uint64_t value, int byteWidth, bool isSigned, const char16_t* format, int32_t formatLength, NumberText& out);
bool FormatSingle(float value, const char16_t* format, int32_t formatLength, NumberText& out);
bool FormatDouble(double value, const char16_t* format, int32_t formatLength, NumberText& out);

// The same with an ASCII format (null: "G"), for native callers and tests.
bool FormatInteger(uint64_t value, int byteWidth, bool isSigned, const char* format, NumberText& out);
bool FormatSingle(float value, const char* format, NumberText& out);
bool FormatDouble(double value, const char* format, NumberText& out);
}
