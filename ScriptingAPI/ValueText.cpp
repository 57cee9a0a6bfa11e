#include "ScriptingAPI/ValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Kits/ManagedRuntime/ManagedString.h"

namespace quarnapi
{
namespace
{
// The 7 significant decimal digits of a finite float and the power of ten of
// the first: value = 0.d1d2...d7 * 10^(point), sign apart.
struct DecimalDigits
{
    bool negative;
    std::string digits;
    int point;
};

DecimalDigits SignificantDigits(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.6e", static_cast<double>(value));
    DecimalDigits result;
    const char* at = buffer;
    result.negative = *at == '-';
    if (result.negative)
        ++at;
    result.digits.push_back(*at++);
    if (*at == '.')
        ++at;
    while (*at >= '0' && *at <= '9')
        result.digits.push_back(*at++);
    result.point = (*at == 'e' ? std::atoi(at + 1) : 0) + 1;
    return result;
}

bool AllZero(const std::string& digits)
{
    return digits.find_first_not_of('0') == std::string::npos;
}

// Keeps `keep` digits, rounding halves away from zero.
void RoundDigits(DecimalDigits& number, int keep)
{
    if (keep >= static_cast<int>(number.digits.size()))
        return;
    if (keep < 0)
    {
        number.digits = "0";
        number.point = 1;
        return;
    }
    const bool up = number.digits[keep] >= '5';
    number.digits.resize(keep);
    if (up)
    {
        int i = keep - 1;
        while (i >= 0 && number.digits[i] == '9')
            number.digits[i--] = '0';
        if (i >= 0)
            ++number.digits[i];
        else
        {
            number.digits.insert(number.digits.begin(), '1');
            ++number.point;
        }
    }
    if (number.digits.empty())
    {
        number.digits = "0";
        number.point = 1;
    }
}

std::string FixedText(const DecimalDigits& number, int decimals)
{
    std::string text;
    const int size = static_cast<int>(number.digits.size());
    auto digitAt = [&](int position) { return position >= 0 && position < size ? number.digits[position] : '0'; };
    if (number.point <= 0)
        text.push_back('0');
    for (int i = 0; i < number.point; ++i)
        text.push_back(digitAt(i));
    if (decimals > 0)
    {
        text.push_back('.');
        for (int i = 0; i < decimals; ++i)
            text.push_back(digitAt(number.point + i));
    }
    return text;
}

std::string GeneralText(DecimalDigits number)
{
    while (number.digits.size() > 1 && number.digits.back() == '0')
        number.digits.pop_back();
    if (AllZero(number.digits))
        return "0";
    const int exponent = number.point - 1;
    if (exponent > -5 && exponent < 7)
    {
        const int decimals = std::max(0, static_cast<int>(number.digits.size()) - number.point);
        return FixedText(number, decimals);
    }
    std::string text(1, number.digits[0]);
    if (number.digits.size() > 1)
        text += "." + number.digits.substr(1);
    char tail[16];
    std::snprintf(tail, sizeof(tail), "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + tail;
}
}  // namespace

std::string FormatFloatText(float value, int decimals)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0.0f ? "Infinity" : "-Infinity";
    DecimalDigits number = SignificantDigits(value);
    std::string text;
    if (decimals < 0)
        text = GeneralText(number);
    else
    {
        RoundDigits(number, number.point + decimals);
        text = FixedText(number, decimals);
    }
    if (number.negative && text.find_first_not_of("0.") != std::string::npos)
        text.insert(text.begin(), '-');
    return text;
}

std::string FormatValueTextUtf8(const char* format, const ValueTextItem* items, int count)
{
    std::string out;
    for (const char* at = format; *at != 0; ++at)
    {
        if ((*at == '{' || *at == '}') && at[1] == *at)
        {
            out.push_back(*at++);
            continue;
        }
        if (*at != '{')
        {
            out.push_back(*at);
            continue;
        }
        char* end = nullptr;
        const long index = std::strtol(at + 1, &end, 10);
        int decimals = -1;
        if (*end == ':' && (end[1] == 'F' || end[1] == 'f'))
            decimals = static_cast<int>(std::strtol(end + 2, &end, 10));
        at = end;
        if (index < 0 || index >= count)
            continue;
        const ValueTextItem& item = items[index];
        out += item.text != nullptr ? mr::StringToUtf8(item.text) : FormatFloatText(item.number, decimals);
    }
    return out;
}

ManagedString* FormatValueText(const char* format, const ValueTextItem* items, int count)
{
    const std::string text = FormatValueTextUtf8(format, items, count);
    return mr::StringFromUtf8(text.c_str(), text.size());
}
}
