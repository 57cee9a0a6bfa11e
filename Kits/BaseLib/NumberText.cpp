/*
 * Turns integers and floating-point values into text under the standard numeric formats. A Format
 * function parses the format, then IntegerText or RealText reduces the value to a Digits record,
 * and WriteCommon picks the writer for the letter. Rounding to the format is done on the decimal
 * digits, not on the binary value, so all letters round alike. The writers take their Digits by
 * value because they round them, and they write the sign only after rounding, since a result of
 * zero loses it.
 */
#include "Kits/BaseLib/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace baselib
{
namespace
{
// A standard format: its letter and precision (-1 when none is given).
struct StandardFormat
{
    char letter;
    int precision;
};

// Accepts any ASCII letter; whether a number takes that letter is decided later by IntegerText or
// RealText. The contents of out count only when the result is true, as a refusal may come after
// the letter has been stored.
bool ParseFormat(const char16_t* format, int32_t length, StandardFormat& out)
{
    if (format == nullptr || length == 0)
    {
        out = StandardFormat{'G', -1};
        return true;
    }
    const char16_t letter = format[0];
    if (!((letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z')))
        return false;
    out.letter = static_cast<char>(letter);
    out.precision = -1;
    if (length == 1)
        return true;
    // A precision of more than two digits is refused before anything is made.
    if (length > 3)
        return false;
    int precision = 0;
    for (int32_t i = 1; i < length; ++i)
    {
        if (format[i] < u'0' || format[i] > u'9')
            return false;
        // Two digits at most reach this point, so precision stays within 99: "F10" gives 1, then
        // 10.
        precision = precision * 10 + (format[i] - u'0');
    }
    out.precision = precision;
    return true;
}

bool ParseFormat(const char* format, StandardFormat& out)
{
    char16_t units[4];
    int32_t length = 0;
    if (format != nullptr)
    {
        while (format[length] != '\0')
        {
            // Four characters fit the buffer, so "F100" is copied and then refused for its length
            // by the overload above. A fifth character is refused here, before it could be written
            // past the end.
            if (length == 4)
                return false;
            units[length] = static_cast<unsigned char>(format[length]);
            ++length;
        }
    }
    return ParseFormat(length != 0 ? units : nullptr, length, out);
}

// Changes ASCII letters only and so does not depend on a locale.
char Upper(char letter)
{
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

// Decimal digits of a value: 0.d1 d2 d3 ... times ten to the scale; no
// trailing zeros; zero has no digits.
struct Digits
{
    // Room for 40 digits is ample: a 64-bit integer has at most 20, and reals are taken to at most
    // 17. As examples, 12345 is "12345" with scale 5, 1000 is "1" with scale 4, and 0.001 is "1"
    // with scale -2.
    char digits[40];
    int count = 0;
    int scale = 0;
    bool negative = false;
};

void TrimTrailingZeros(Digits& d)
{
    // Dropping zeros at the end leaves the scale alone, since it counts places from the first
    // digit. Only a value with no digits left has its scale set back to 0.
    while (d.count > 0 && d.digits[d.count - 1] == '0')
        --d.count;
    if (d.count == 0)
        d.scale = 0;
}

// Keeps the digits before position (counted from the first digit), rounding
// half away from zero. A result of zero loses its sign.
void RoundTo(Digits& d, int position)
{
    if (position < 0)
    {
        // The cut lies more than one place before the first digit, so the value is below a tenth
        // of the last kept place and rounds to zero.
        d.count = 0;
    }
    else if (position < d.count)
    {
        // The first dropped digit alone decides, which is enough for rounding half away from zero.
        // Position 0 is valid: 0.005 to two decimals is "5" with scale -2, keeps no digit, rounds
        // up and becomes "1" with scale -1, which is 0.01.
        const bool up = d.digits[position] >= '5';
        d.count = position;
        if (up)
        {
            // Nines at the end are dropped instead of being turned into zeros, as missing digits
            // read as zero: "1299" followed by a 6 becomes "13" with the scale unchanged.
            int i = d.count - 1;
            while (i >= 0 && d.digits[i] == '9')
                --i;
            if (i < 0)
            {
                // 99.9 rounds to 100: one digit, one place further.
                d.digits[0] = '1';
                d.count = 1;
                ++d.scale;
            }
            else
            {
                ++d.digits[i];
                d.count = i + 1;
            }
        }
    }
    TrimTrailingZeros(d);
    if (d.count == 0)
        d.negative = false;
}

Digits DigitsOfInteger(uint64_t magnitude, bool negative)
{
    Digits d;
    char buffer[24] = {};
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), magnitude);
    const int length = static_cast<int>(result.ptr - buffer);
    // Zero is left without digits and without a sign; to_chars would have supplied a "0".
    if (magnitude != 0)
    {
        memcpy(d.digits, buffer, static_cast<size_t>(length));
        d.count = length;
        d.scale = length;
        d.negative = negative;
    }
    TrimTrailingZeros(d);
    return d;
}

// The value to that many significant digits, correctly rounded.
Digits DigitsOfReal(double value, int significant)
{
    Digits d;
    d.negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    // Covers negative zero as well: the fresh Digits has no sign.
    if (magnitude == 0.0)
        return Digits{};
    char buffer[48];
    // One digit stands before the point, hence significant - 1 decimals. To 15 digits, 1234567.891
    // comes out as 1.23456789100000e+06, which gives the digits 1234567891 and, from power 6,
    // scale 7.
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), magnitude, std::chars_format::scientific, significant - 1);
    const char* end = result.ptr;
    const char* exponent = static_cast<const char*>(memchr(buffer, 'e', static_cast<size_t>(end - buffer)));
    for (const char* c = buffer; c < exponent; ++c)
    {
        if (*c != '.')
            d.digits[d.count++] = *c;
    }
    int power = 0;
    // from_chars reads a minus sign but no plus sign, so a plus is stepped over first.
    std::from_chars(exponent[1] == '+' ? exponent + 2 : exponent + 1, end, power);
    d.scale = power + 1;
    TrimTrailingZeros(d);
    return d;
}

class Writer
{
public:
    // Resetting the length lets a NumberText be used again for another number.
    explicit Writer(NumberText& out) : m_Out(out) { m_Out.length = 0; }

    // Put does not check for room. The capacity suffices because the precision is at most 99: the
    // longest real text, P99 of the lowest Double, takes 517 characters.
    void Put(char c) { m_Out.chars[m_Out.length++] = c; }
    void Put(const char* text)
    {
        while (*text != '\0')
            Put(*text++);
    }
    // A negative count writes nothing, which the padding code relies on when the number is already
    // wide enough or no precision was given.
    void Zeros(int count)
    {
        for (int i = 0; i < count; ++i)
            Put('0');
    }

private:
    NumberText& m_Out;
};

char DigitAt(const Digits& d, int index)
{
    // Places outside the stored digits read as '0' on both sides. For 0.001, with scale -2, the
    // decimals are read at -2, -1 and 0 and give 001.
    return index >= 0 && index < d.count ? d.digits[index] : '0';
}

// The integer part, with a ',' between groups of three when asked.
void WriteIntegerPart(Writer& w, const Digits& d, bool grouped)
{
    if (d.scale <= 0)
    {
        w.Put('0');
        return;
    }
    for (int i = 0; i < d.scale; ++i)
    {
        // scale - i is the number of integer digits still to come. For 1234567 the commas fall
        // before i = 1 and i = 4, giving 1,234,567.
        if (grouped && i != 0 && (d.scale - i) % 3 == 0)
            w.Put(',');
        w.Put(DigitAt(d, i));
    }
}

void WriteFraction(Writer& w, const Digits& d, int decimals)
{
    if (decimals <= 0)
        return;
    w.Put('.');
    for (int i = 0; i < decimals; ++i)
        w.Put(DigitAt(d, d.scale + i));
}

void WriteExponent(Writer& w, int exponent, char letter, int minimumDigits)
{
    w.Put(letter);
    w.Put(exponent < 0 ? '-' : '+');
    char buffer[8];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), exponent < 0 ? -exponent : exponent);
    const int length = static_cast<int>(result.ptr - buffer);
    w.Zeros(minimumDigits - length);
    for (int i = 0; i < length; ++i)
        w.Put(buffer[i]);
}

void WriteFixed(Writer& w, Digits d, int decimals, bool grouped)
{
    // The position counts from the first digit, so the decimals are added to the scale. 99.96 with
    // one decimal is "9996" with scale 2, cut at 3; the carry leaves "1" with scale 3, written as
    // 100.0.
    RoundTo(d, d.scale + decimals);
    if (d.negative)
        w.Put('-');
    WriteIntegerPart(w, d, grouped);
    WriteFraction(w, d, decimals);
}

void WriteScientific(Writer& w, Digits d, int decimals, char letter)
{
    RoundTo(d, decimals + 1);
    if (d.negative)
        w.Put('-');
    w.Put(DigitAt(d, 0));
    if (decimals > 0)
    {
        w.Put('.');
        for (int i = 1; i <= decimals; ++i)
            w.Put(DigitAt(d, i));
    }
    // Zero has scale 0, which would give exponent -1, so its exponent is set to 0.
    WriteExponent(w, d.count == 0 ? 0 : d.scale - 1, letter, 3);
}

// "G": the shorter of the fixed and exponent forms, without trailing zeros.
void WriteGeneral(Writer& w, Digits d, int precision, char exponentLetter)
{
    RoundTo(d, precision);
    if (d.negative)
        w.Put('-');
    if (d.count == 0)
    {
        w.Put('0');
        return;
    }
    // The exponent is taken after rounding, as a carry can change the form: 9999.9 under G4 rounds
    // to 10000, has exponent 4 and is written as 1E+04.
    const int exponent = d.scale - 1;
    if (exponent >= precision || exponent < -4)
    {
        w.Put(d.digits[0]);
        if (d.count > 1)
        {
            w.Put('.');
            for (int i = 1; i < d.count; ++i)
                w.Put(d.digits[i]);
        }
        WriteExponent(w, exponent, exponentLetter, 2);
        return;
    }
    WriteIntegerPart(w, d, false);
    if (d.count > d.scale)
    {
        w.Put('.');
        for (int i = d.scale; i < d.count; ++i)
            w.Put(DigitAt(d, i));
    }
}

void WritePercent(Writer& w, Digits d, int decimals)
{
    // Moving the scale by two multiplies by 100 without floating-point error. 0.125 under P0
    // becomes "125" with scale 2 and rounds to 13 %.
    if (d.count != 0)
        d.scale += 2;
    WriteFixed(w, d, decimals, true);
    w.Put(" %");
}

// The formats every number takes once its digits are known.
bool WriteCommon(Writer& w, const Digits& d, const StandardFormat& format, int defaultGeneralPrecision)
{
    switch (Upper(format.letter))
    {
        case 'F':
            WriteFixed(w, d, format.precision >= 0 ? format.precision : 2, false);
            return true;
        case 'N':
            WriteFixed(w, d, format.precision >= 0 ? format.precision : 2, true);
            return true;
        case 'E':
            WriteScientific(w, d, format.precision >= 0 ? format.precision : 6, format.letter == 'e' ? 'e' : 'E');
            return true;
        case 'P':
            WritePercent(w, d, format.precision >= 0 ? format.precision : 2);
            return true;
        case 'G':
        {
            // A precision of 0 counts as none here, whereas the other letters take 0 as no
            // decimals.
            const int precision = format.precision > 0 ? format.precision : defaultGeneralPrecision;
            WriteGeneral(w, d, precision, format.letter == 'g' ? 'e' : 'E');
            return true;
        }
        default:
            return false;
    }
}

bool IntegerText(uint64_t value, int byteWidth, bool isSigned, const StandardFormat& format, NumberText& out)
{
    const int bits = byteWidth * 8;
    // Shifting a 64-bit value by 64 is undefined, so the full width gets its mask separately.
    const uint64_t mask = bits >= 64 ? ~0ull : ((1ull << bits) - 1);
    const bool negative = isSigned && static_cast<int64_t>(value) < 0;
    // Subtracting in unsigned arithmetic is defined for the lowest value too: INT64_MIN gives
    // 9223372036854775808.
    const uint64_t magnitude = negative ? 0 - value : (value & mask);
    Writer w(out);
    const char letter = Upper(format.letter);
    if (letter == 'D')
    {
        char buffer[24];
        const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), magnitude);
        const int length = static_cast<int>(result.ptr - buffer);
        if (negative)
            w.Put('-');
        // The sign is not counted in the padding: -1 under D3 is -001.
        w.Zeros(format.precision - length);
        for (int i = 0; i < length; ++i)
            w.Put(buffer[i]);
        return true;
    }
    if (letter == 'X')
    {
        char buffer[24];
        // Hexadecimal shows the bits of the given width without a sign, so a sign-extended -1 of
        // one byte is masked to ff.
        const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value & mask, 16);
        const int length = static_cast<int>(result.ptr - buffer);
        w.Zeros(format.precision - length);
        for (int i = 0; i < length; ++i)
            w.Put(format.letter == 'X' && buffer[i] >= 'a' ? static_cast<char>(buffer[i] - 'a' + 'A') : buffer[i]);
        return true;
    }
    const Digits d = DigitsOfInteger(magnitude, negative);
    if (letter == 'G' && format.precision <= 0)
    {
        // Every digit, never the exponent form.
        if (negative)
            w.Put('-');
        WriteIntegerPart(w, d, false);
        return true;
    }
    // The default precision of 0 is never used: G without a positive precision has returned above.
    return WriteCommon(w, d, format, 0);
}

bool SpecialText(double value, NumberText& out)
{
    const char* text = nullptr;
    if (std::isnan(value))
        text = "NaN";
    else if (std::isinf(value))
        text = value > 0 ? "Infinity" : "-Infinity";
    else
        return false;
    Writer w(out);
    w.Put(text);
    return true;
}

// Reads back as the same value with that many significant digits?
template<class T>
bool RoundTrips(T value, int significant)
{
    char buffer[48];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value), std::chars_format::scientific, significant - 1);
    // Read back in the value's own type: 0.1 parsed as a double would differ from the Single 0.1f.
    T parsed = 0;
    std::from_chars(buffer, result.ptr, parsed, std::chars_format::scientific);
    return parsed == value;
}

bool RealText(double value, bool single, const StandardFormat& format, NumberText& out)
{
    const int defaultPrecision = single ? 7 : 15;
    const int widePrecision = single ? 9 : 17;
    const char letter = Upper(format.letter);
    switch (letter)
    {
        case 'F':
        case 'N':
        case 'E':
        case 'P':
        case 'G':
        case 'R':
            break;
        default:
            return false;
    }
    // Comes after the letter check, so NaN under an unknown letter is refused, too.
    if (SpecialText(value, out))
        return true;
    Writer w(out);
    if (letter == 'R')
    {
        const bool shortEnough = single ? RoundTrips(static_cast<float>(value), defaultPrecision) : RoundTrips(value, defaultPrecision);
        const int precision = shortEnough ? defaultPrecision : widePrecision;
        WriteGeneral(w, DigitsOfReal(value, precision), precision, 'E');
        return true;
    }
    int significant = defaultPrecision;
    // A G precision counts all digits, an E precision only those after the point, hence the - 1.
    // For Single, E6 needs 7 digits and keeps the default, while E7 goes to 9.
    if ((letter == 'G' && format.precision > defaultPrecision) || (letter == 'E' && format.precision > defaultPrecision - 1))
        significant = widePrecision;
    return WriteCommon(w, DigitsOfReal(value, significant), format, defaultPrecision);
}
}

bool FormatInteger(uint64_t value, int byteWidth, bool isSigned, const char16_t* format, int32_t formatLength, NumberText& out)
{
    // Cleared first because a refused format returns before a Writer exists to do it.
    out.length = 0;
    StandardFormat parsed;
    if (!ParseFormat(format, formatLength, parsed))
        return false;
    if (!IntegerText(value, byteWidth, isSigned, parsed, out))
    {
        out.length = 0;
        return false;
    }
    return true;
}

bool FormatSingle(float value, const char16_t* format, int32_t formatLength, NumberText& out)
{
    out.length = 0;
    StandardFormat parsed;
    // The value is looked at only once the format has parsed, so parsed is never read unset. The
    // Single widens to double exactly.
    if (!ParseFormat(format, formatLength, parsed) || !RealText(value, true, parsed, out))
    {
        out.length = 0;
        return false;
    }
    return true;
}

bool FormatDouble(double value, const char16_t* format, int32_t formatLength, NumberText& out)
{
    out.length = 0;
    StandardFormat parsed;
    if (!ParseFormat(format, formatLength, parsed) || !RealText(value, false, parsed, out))
    {
        out.length = 0;
        return false;
    }
    return true;
}

bool FormatInteger(uint64_t value, int byteWidth, bool isSigned, const char* format, NumberText& out)
{
    out.length = 0;
    StandardFormat parsed;
    if (!ParseFormat(format, parsed) || !IntegerText(value, byteWidth, isSigned, parsed, out))
    {
        out.length = 0;
        return false;
    }
    return true;
}

bool FormatSingle(float value, const char* format, NumberText& out)
{
    out.length = 0;
    StandardFormat parsed;
    if (!ParseFormat(format, parsed) || !RealText(value, true, parsed, out))
    {
        out.length = 0;
        return false;
    }
    return true;
}

bool FormatDouble(double value, const char* format, NumberText& out)
{
    out.length = 0;
    StandardFormat parsed;
    if (!ParseFormat(format, parsed) || !RealText(value, false, parsed, out))
    {
        out.length = 0;
        return false;
    }
    return true;
}
}
