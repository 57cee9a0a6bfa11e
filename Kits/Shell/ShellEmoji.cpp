/*
 * Looks for emoji in UTF-16 text one sequence at a time, testing the first character against a
 * supplementary range or a sorted table and the units after it for the keycap. The UTF-8 entry
 * point checks and decodes its input strictly, builds UTF-16 from it and passes that to the same
 * walk, so both give one answer for the same valid text. No state is kept between calls.
 */
#include "Kits/Shell/ShellEmoji.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// Basic-plane emoji, as [first, last] ranges in order.
const char16_t kBasicPlaneEmoji[][2] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3},
    {0x23F8, 0x23FA}, {0x24C2, 0x24C2}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE},
    {0x2600, 0x2604}, {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D},
    {0x2620, 0x2620}, {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A},
    {0x2640, 0x2640}, {0x2642, 0x2642}, {0x2648, 0x2653}, {0x265F, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666},
    {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267E, 0x267F}, {0x2692, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C},
    {0x26A0, 0x26A1}, {0x26A7, 0x26A7}, {0x26AA, 0x26AB}, {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5},
    {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1}, {0x26D3, 0x26D4}, {0x26E9, 0x26EA}, {0x26F0, 0x26F5},
    {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702}, {0x2705, 0x2705}, {0x2708, 0x270D}, {0x270F, 0x270F},
    {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716}, {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728},
    {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755},
    {0x2757, 0x2757}, {0x2763, 0x2764}, {0x2795, 0x2797}, {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
    {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030},
    {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

bool IsBasicPlaneEmoji(char16_t unit)
{
    // These limits are the table's first and last entries, so a table that grows at either end
    // needs them changed too.
    if (unit < 0x00A9 || unit > 0x3299)
        return false;
    const auto* end = kBasicPlaneEmoji + sizeof(kBasicPlaneEmoji) / sizeof(kBasicPlaneEmoji[0]);
    // Finds the first range that ends at or after the unit, which needs the ranges sorted and
    // apart. U+2602 lands on 2600-2604 and matches; U+2605 lands on 260E, which starts after it,
    // so it does not.
    const auto* range =
        std::lower_bound(kBasicPlaneEmoji, end, unit, [](const char16_t(&r)[2], char16_t u) { return r[1] < u; });
    return range != end && range[0][0] <= unit;
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Units that extend the sequence before them: combining marks, variation
// selectors, the zero-width joiner (with the character it joins) and the
// keycap.
bool ExtendsSequence(char16_t unit)
{
    return (unit >= 0x0300 && unit <= 0x036F) || (unit >= 0x1AB0 && unit <= 0x1AFF) ||
           (unit >= 0x1DC0 && unit <= 0x1DFF) || (unit >= 0x20D0 && unit <= 0x20FF) ||
           (unit >= 0xFE00 && unit <= 0xFE0F) || (unit >= 0xFE20 && unit <= 0xFE2F) || unit == 0x200D;
}
}  // namespace

bool ShellContainsEmoji(const char16_t* text, size_t length)
{
    if (text == nullptr)
        return false;
    size_t i = 0;
    while (i < length)
    {
        const char16_t first = text[i];
        size_t end = i + 1;
        if (IsHighSurrogate(first) && end < length && IsLowSurrogate(text[end]))
        {
            // For D83D DE00: 0x3D shifted left by 10 is 0xF400, plus 0x200 and 0x10000 gives
            // U+1F600. An unpaired surrogate skips this branch and counts as an ordinary unit.
            const uint32_t codePoint = 0x10000u + ((uint32_t(first) - 0xD800u) << 10) + (uint32_t(text[end]) - 0xDC00u);
            if (codePoint >= 0x1D000 && codePoint <= 0x1F9FF)
                return true;
            ++end;
        }
        else if (IsBasicPlaneEmoji(first))
            return true;
        // In 1, FE0F, 20E3 the digit is the first unit, the selector extends it and the keycap
        // then settles the answer. The keycap must stay within the ranges of ExtendsSequence, or
        // the loop would stop before testing it.
        while (end < length && ExtendsSequence(text[end]))
        {
            if (text[end] == 0x20E3)
                return true;
            // A joiner takes the character after it into the sequence.
            if (text[end] == 0x200D && end + 1 < length)
                ++end;
            ++end;
        }
        i = end;
    }
    return false;
}

bool ShellContainsEmojiUTF8(const char* text, size_t length)
{
    if (text == nullptr)
        return false;
    std::vector<char16_t> units;
    // The byte count is always enough: one to three bytes make one unit, and four bytes make two.
    units.reserve(length);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length)
    {
        const unsigned char lead = bytes[i];
        uint32_t codePoint;
        // The number of continuation bytes after the lead. Leads C0 and C1 could only start
        // overlong forms, F5 and up would pass U+10FFFF, and 80 to BF cannot start a character, so
        // all of them are refused.
        size_t count;
        if (lead < 0x80)
            codePoint = lead, count = 0;
        else if (lead >= 0xC2 && lead <= 0xDF)
            codePoint = lead & 0x1Fu, count = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
            codePoint = lead & 0x0Fu, count = 2;
        else if (lead >= 0xF0 && lead <= 0xF4)
            codePoint = lead & 0x07u, count = 3;
        else
            return true;
        // Checked before the bytes are read; i is below length here, so the subtraction cannot
        // wrap.
        if (length - i - 1 < count)
            return true;
        for (size_t k = 1; k <= count; ++k)
        {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return true;
            // E4 BD A0 goes from 4 to 0x13D to 0x4F60.
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3Fu);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((count == 2 && codePoint < 0x800) || (count == 3 && (codePoint < 0x10000 || codePoint > 0x10FFFF)) ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return true;
        if (codePoint >= 0x10000)
        {
            // U+1F600 less 0x10000 is 0xF600, whose upper bits give D83D and whose low ten bits
            // give DE00.
            units.push_back(char16_t(0xD800 + ((codePoint - 0x10000) >> 10)));
            units.push_back(char16_t(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
        }
        else
            units.push_back(char16_t(codePoint));
        i += count + 1;
    }
    return ShellContainsEmoji(units.data(), units.size());
}
