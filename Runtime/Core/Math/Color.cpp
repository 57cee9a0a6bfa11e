#include "Runtime/Core/Math/Color.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Utilities/StringUtility.h"

ColorRGBAf::ColorRGBAf(const ColorRGBA32& c)
    : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f)
{
}

namespace
{
uint8_t NormalizedFloatToByte(float f)
{
    // NaN lands on 0 through the first comparison.
    if (!(f > 0.0f))
        return 0;
    if (f >= 1.0f)
        return 255;
    return static_cast<uint8_t>(f * 255.0f + 0.5f);
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};

// Searched in this order; the first match wins.
const NamedColor kNamedColors[] = {
    {"red", ColorRGBA32(255, 0, 0, 255)},
    {"cyan", ColorRGBA32(0, 255, 255, 255)},
    {"blue", ColorRGBA32(0, 0, 255, 255)},
    {"darkblue", ColorRGBA32(0, 0, 160, 255)},
    {"lightblue", ColorRGBA32(173, 216, 230, 255)},
    {"purple", ColorRGBA32(128, 0, 128, 255)},
    {"yellow", ColorRGBA32(255, 255, 0, 255)},
    {"lime", ColorRGBA32(0, 255, 0, 255)},
    {"fuchsia", ColorRGBA32(255, 0, 255, 255)},
    {"white", ColorRGBA32(255, 255, 255, 255)},
    {"silver", ColorRGBA32(192, 192, 192, 255)},
    {"grey", ColorRGBA32(128, 128, 128, 255)},
    {"black", ColorRGBA32(0, 0, 0, 255)},
    {"orange", ColorRGBA32(255, 165, 0, 255)},
    {"brown", ColorRGBA32(165, 42, 42, 255)},
    {"maroon", ColorRGBA32(128, 0, 0, 255)},
    {"green", ColorRGBA32(0, 128, 0, 255)},
    {"olive", ColorRGBA32(128, 128, 0, 255)},
    {"navy", ColorRGBA32(0, 0, 128, 255)},
    {"teal", ColorRGBA32(0, 128, 128, 255)},
    {"aqua", ColorRGBA32(0, 255, 255, 255)},
    {"magenta", ColorRGBA32(255, 0, 255, 255)},
};

bool ParseHexColor(const char* digits, size_t digitCount, ColorRGBA32& out)
{
    for (size_t i = 0; i < digitCount; ++i)
    {
        if (!IsHexDigit(digits[i]))
            return false;
    }

    // Short forms repeat every digit (#F0A is #FF00AA), then decode as pairs.
    char expanded[8];
    size_t pairCount;
    if (digitCount == 3 || digitCount == 4)
    {
        for (size_t i = 0; i < digitCount; ++i)
            expanded[2 * i] = expanded[2 * i + 1] = digits[i];
        pairCount = digitCount;
    }
    else if (digitCount == 6 || digitCount == 8)
    {
        std::memcpy(expanded, digits, digitCount);
        pairCount = digitCount / 2;
    }
    else
        return false;

    // Channels not given (alpha of the 3- and 6-digit forms) keep the 0xFF
    // that out was primed with.
    uint8_t channels[4] = {out.r, out.g, out.b, out.a};
    HexStringToBytes(expanded, pairCount, channels);
    out = ColorRGBA32(channels[0], channels[1], channels[2], channels[3]);
    return true;
}
}

ColorRGBA32::ColorRGBA32(const ColorRGBAf& c)
    : r(NormalizedFloatToByte(c.r)), g(NormalizedFloatToByte(c.g)), b(NormalizedFloatToByte(c.b)),
      a(NormalizedFloatToByte(c.a))
{
}

void ColorToPackedColor(const ColorRGBAf& color, uint8_t* outBytes)
{
    outBytes[0] = NormalizedFloatToByte(color.r);
    outBytes[1] = NormalizedFloatToByte(color.g);
    outBytes[2] = NormalizedFloatToByte(color.b);
    outBytes[3] = NormalizedFloatToByte(color.a);
}

bool ParseHtmlColor(const char* text, ColorRGBA32& out)
{
    out = ColorRGBA32(0xFFFFFFFFu);
    if (text == nullptr)
        return false;

    if (text[0] == '#')
    {
        // strnlen: the longest valid form is 9 characters, so a long text is
        // rejected without scanning all of it.
        size_t length = strnlen(text, 10);
        if (length > 9)
            return false;
        return ParseHexColor(text + 1, length - 1, out);
    }

    for (const NamedColor& named : kNamedColors)
    {
        if (StrICmp(text, named.name) == 0)
        {
            out = named.color;
            return true;
        }
    }
    return false;
}

// sRGB decoding (IEC 61966-2-1), extended past 1 by the 2.2 power; 1 maps to 1 exactly.
float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

// sRGB encoding, extended past 1 by the 1/2.2 power; 0 and below map to 0.
float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.4166667f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454547f);
}
