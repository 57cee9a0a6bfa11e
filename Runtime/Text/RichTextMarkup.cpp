/*
 * Scans the text once from left to right and turns each tag into FormatChange records.
 * ParseRichTextMarkup calls ReadMarkupTag at each position; on success it jumps past the tag,
 * otherwise it moves on by one unit. ReadMarkupTag finds the name, then hands values to the
 * colour, integer and quad readers. When the scan is done, MarkupNestsProperly decides whether the
 * whole list is kept or dropped. No state is shared between calls.
 */
#include "Runtime/Text/RichTextMarkup.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <limits>

#include "Runtime/Core/Math/Color.h"

namespace TextRenderingPrivate
{
namespace
{
// The order carries meaning: a value indexes kMarkupTagNames, and kTagBold to kTagQuad are also
// shifted into flag bits. Names from kTagX on are valid only as quad attributes, which
// ReadMarkupTag tests with a single comparison.
enum MarkupTag
{
    kTagBold,
    kTagItalic,
    kTagColor,
    kTagSize,
    kTagMaterial,
    kTagQuad,
    kTagX,
    kTagY,
    kTagWidth,
    kTagHeight,
    kMarkupTagCount
};

const char* const kMarkupTagNames[kMarkupTagCount] = {"b",    "i", "color", "size",  "material",
                                                      "quad", "x", "y",     "width", "height"};

// Lowers A to Z by hand, so the result does not depend on the locale. The names in the table must
// be lower case, because only the text is converted.
inline char MarkupLowByte(uint16_t unit)
{
    char c = static_cast<char>(unit & 0xFFu);
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + ('a' - 'A'));
    return c;
}

// Whether the name stands at `at` (and ends before the text does).
bool MarkupNameAt(const uint16_t* text, int length, int at, const char* name)
{
    const int nameLength = static_cast<int>(std::strlen(name));
    // Demands one more unit after the name, so callers may read text[at + nameLength] without a
    // check of their own. The match is on a prefix ("b" also matches "blue"), so they must look at
    // that unit.
    if (at + nameLength >= length)
        return false;
    for (int k = 0; k < nameLength; ++k)
    {
        if (MarkupLowByte(text[at + k]) != name[k])
            return false;
    }
    return true;
}

// The low bytes from `from` up to the first of `stops` (or `end`), without a
// pair of matching quotes around a value of three or more characters.
std::string ReadMarkupValue(const uint16_t* text, int from, int end, bool spaceEnds, int& outEnd)
{
    std::string value;
    int k = from;
    for (; k < end; ++k)
    {
        const uint16_t unit = text[k];
        if (unit == '>' || (spaceEnds && unit == ' '))
            break;
        value.push_back(static_cast<char>(unit & 0xFFu));
    }
    outEnd = k;
    // "20" in quotes has four characters and gives 20; a bare pair of quotes has two and stays as
    // it is.
    if (value.size() >= 3 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// "%f" without the locale: leading spaces, a sign, then the longest number.
bool ReadMarkupFloat(const std::string& text, float& out)
{
    size_t k = 0;
    while (k < text.size() && (text[k] == ' ' || (text[k] >= '\t' && text[k] <= '\r')))
        ++k;
    bool negative = false;
    if (k < text.size() && (text[k] == '+' || text[k] == '-'))
    {
        negative = text[k] == '-';
        ++k;
    }
    // from_chars accepts a minus sign itself, so "--5" would otherwise be read as -5 and then
    // negated to 5.
    if (k < text.size() && (text[k] == '+' || text[k] == '-'))
        return false;
    float value = 0.0f;
    const std::from_chars_result result = std::from_chars(text.data() + k, text.data() + text.size(), value);
    if (result.ec == std::errc::invalid_argument)
        return false;
    if (result.ec == std::errc::result_out_of_range)
    {
        // A value beyond float's range: from_chars leaves it unset.
        const std::string digits(text.data() + k, result.ptr);
        // The exponent's sign tells the two cases apart: "1e-60" becomes 0 and "1e60" infinity.
        // The text's own sign is applied afterwards.
        const bool tiny = digits.find("e-") != std::string::npos || digits.find("E-") != std::string::npos;
        value = tiny ? 0.0f : std::numeric_limits<float>::infinity();
    }
    out = negative ? -value : value;
    return true;
}

void ApplyMarkupColor(const std::string& value, FormatChange& change)
{
    ColorRGBA32 color;
    ParseHtmlColor(value.c_str(), color);  // white when it is not a colour
    // Red goes into the lowest byte: r 255, g 0, b 0, a 255 gives 0xFF0000FF. The casts come
    // before the shifts because 255 << 24 does not fit a signed int.
    change.color = static_cast<uint32_t>(color.r) | (static_cast<uint32_t>(color.g) << 8) |
                   (static_cast<uint32_t>(color.b) << 16) | (static_cast<uint32_t>(color.a) << 24);
}

// The quad's attributes between `from` and the tag's end.
void ReadQuadAttributes(const uint16_t* text, int from, int end, FormatChange& change)
{
    // For "x=5 y=2>" read from 0, x matches at 0, its value ends at the space at 3, the space is
    // stepped over and y matches at 4.
    int k = from;
    while (k < end && text[k] != '>')
    {
        int tag = -1;
        for (int t = 0; t < kMarkupTagCount; ++t)
        {
            const int nameLength = static_cast<int>(std::strlen(kMarkupTagNames[t]));
            if (MarkupNameAt(text, end, k, kMarkupTagNames[t]) && text[k + nameLength] == '=')
            {
                tag = t;
                break;
            }
        }
        // Covers no match as well as names that are no quad attribute, such as "b="; both move on
        // by one unit.
        if (tag != kTagColor && tag != kTagSize && tag != kTagMaterial && tag != kTagX && tag != kTagY &&
            tag != kTagWidth && tag != kTagHeight)
        {
            ++k;
            continue;
        }
        int valueEnd = 0;
        const std::string value = ReadMarkupValue(
            text, k + static_cast<int>(std::strlen(kMarkupTagNames[tag])) + 1, end, true, valueEnd);
        switch (tag)
        {
            case kTagColor:
                ApplyMarkupColor(value, change);
                change.flags |= kFormatColor;
                break;
            case kTagSize:
                change.size = ReadMarkupInteger(value);
                change.flags |= kFormatSize;
                break;
            case kTagMaterial:
                change.material = ReadMarkupInteger(value);
                change.flags |= kFormatMaterial;
                break;
            case kTagX:
                // The result is ignored because a failed read leaves the field unchanged, so the
                // quad keeps its earlier value.
                ReadMarkupFloat(value, change.quadX);
                break;
            case kTagY:
                ReadMarkupFloat(value, change.quadY);
                break;
            case kTagWidth:
                ReadMarkupFloat(value, change.quadWidth);
                break;
            case kTagHeight:
                ReadMarkupFloat(value, change.quadHeight);
                break;
            default:
                break;
        }
        k = valueEnd > k ? valueEnd : k + 1;
    }
}

// Reads a tag at `position`; false when there is none. `outLast` is the
// index of its last code unit.
bool ReadMarkupTag(const uint16_t* text, int length, int position, std::vector<FormatChange>& out, int& outLast)
{
    if (text[position] != '<' || position + 1 >= length)
        return false;
    int at = position + 1;
    const bool closing = text[at] == '/';
    if (closing)
        ++at;

    int tag = -1;
    int nameLength = 0;
    for (int t = 0; t < kMarkupTagCount; ++t)
    {
        if (!MarkupNameAt(text, length, at, kMarkupTagNames[t]))
            continue;
        const int n = static_cast<int>(std::strlen(kMarkupTagNames[t]));
        const uint16_t next = text[at + n];
        // A value may follow an opening name only, and a space is accepted after "quad" alone, so
        // "b" followed by a space is plain text.
        if ((next == '=' && !closing) || next == '>' || (t == kTagQuad && next == ' '))
        {
            tag = t;
            nameLength = n;
            break;
        }
    }
    if (tag < 0)
        return false;

    int end = at + nameLength;
    while (end < length && text[end] != '>')
        ++end;

    FormatChange change;
    change.position = position;
    change.length = end - position + 1;
    // Without a '>' the scan stops at length, so the last index is clamped to length - 1 and the
    // parser ends there.
    outLast = end < length ? end : length - 1;

    // An attribute name used as a tag is recorded as a closing without a kind. No opening has kind
    // 0, so the nesting check fails and the whole list is dropped.
    if (tag >= kTagX)
    {
        change.flags = kFormatClosing;
        out.push_back(change);
        return true;
    }
    // Bold gives 1, italic 2, colour 4, size 8, material 16 and quad 32.
    change.flags = 1 << tag;
    if (closing)
    {
        change.flags |= kFormatClosing;
        out.push_back(change);
        return true;
    }
    const int valueStart = at + nameLength + 1;
    if (text[at + nameLength] == '=' && (tag == kTagColor || tag == kTagSize || tag == kTagMaterial))
    {
        int valueEnd = 0;
        const std::string value = ReadMarkupValue(text, valueStart, length, false, valueEnd);
        if (tag == kTagColor)
            ApplyMarkupColor(value, change);
        else if (tag == kTagSize)
            change.size = ReadMarkupInteger(value);
        else
            change.material = ReadMarkupInteger(value);
    }
    if (tag == kTagQuad)
        ReadQuadAttributes(text, at + nameLength, length, change);
    out.push_back(change);
    if (tag == kTagQuad)
    {
        // A quad closes itself.
        FormatChange close = change;
        // The pair shares one position, and the zero length keeps the tag's characters from being
        // counted twice.
        close.length = 0;
        close.flags |= kFormatClosing;
        out.push_back(close);
    }
    return true;
}
}  // namespace

int32_t ReadMarkupInteger(const std::string& text)
{
    size_t k = 0;
    while (k < text.size() && (text[k] == ' ' || (text[k] >= '\t' && text[k] <= '\r')))
        ++k;
    bool negative = false;
    if (k < text.size() && (text[k] == '+' || text[k] == '-'))
    {
        negative = text[k] == '-';
        ++k;
    }
    int64_t value = 0;
    for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k)
    {
        value = value * 10 + (text[k] - '0');
        // Capping at 2147483648 keeps the 64-bit value from overflowing however many digits
        // follow. The extra one lets "-2147483648" reach INT32_MIN exactly; without the minus sign
        // it is cut to INT32_MAX below.
        if (value > static_cast<int64_t>(INT32_MAX) + 1)
            value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool MarkupNestsProperly(const std::vector<FormatChange>& changes)
{
    std::vector<int32_t> open;
    for (const FormatChange& change : changes)
    {
        const int32_t kind = change.flags & ~kFormatClosing;
        if ((change.flags & kFormatClosing) == 0)
        {
            open.push_back(kind);
            continue;
        }
        // A closing must match the latest opening: bold, italic, then closing bold finds italic
        // (2) on top instead of 1 and fails.
        if (open.empty() || open.back() != kind)
            return false;
        open.pop_back();
    }
    // An opening that was never closed fails too.
    return open.empty();
}

void ParseRichTextMarkup(const uint16_t* text, int length, std::vector<FormatChange>& out)
{
    out.clear();
    if (text == nullptr || length <= 0)
        return;
    for (int p = 0; p < length;)
    {
        int last = p;
        if (ReadMarkupTag(text, length, p, out, last))
            p = last + 1;
        else
            ++p;
    }
    // All or nothing: one badly nested tag discards the records of the good ones as well.
    if (!MarkupNestsProperly(out))
        out.clear();
}
}  // namespace TextRenderingPrivate
