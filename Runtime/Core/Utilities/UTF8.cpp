/*
 * Converts between UTF-8 and UTF-16 in one pass that stops at the first ill-formed sequence. The
 * pointer functions do the work and write into a buffer the caller has sized; DecodeOne validates
 * and decodes each UTF-8 sequence for them. The string overloads size their output for the worst
 * case, call the pointer functions and then trim to the reported count, or to empty on failure. A
 * count is zeroed on entry and set only once the whole input has passed.
 */
#include "Runtime/Core/Utilities/UTF8.h"

namespace
{
    // Continuation bytes have the bit pattern 10xxxxxx, 0x80 to 0xBF.
    inline bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

    // Decodes one scalar value starting at utf8[i]; returns the number of
    // bytes used, or 0 when the sequence is ill-formed.
    size_t DecodeOne(const uint8_t* utf8, size_t remaining, uint32_t& outCodePoint)
    {
        const uint8_t lead = utf8[0];
        if (lead < 0x80)
        {
            outCodePoint = lead;
            return 1;
        }

        size_t length;
        // The range of the second byte depends on the lead byte. Together with the accepted lead
        // bytes this excludes every overlong form, surrogate and value above U+10FFFF, so the
        // finished code point needs no check of its own.
        uint8_t secondMin = 0x80;
        uint8_t secondMax = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            if (lead == 0xE0)
                secondMin = 0xA0;   // below: overlong
            else if (lead == 0xED)
                secondMax = 0x9F;   // above: UTF-16 surrogates
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            if (lead == 0xF0)
                secondMin = 0x90;   // below: overlong
            else if (lead == 0xF4)
                secondMax = 0x8F;   // above: beyond U+10FFFF
        }
        else
            return 0;               // continuation byte, C0, C1 or F5-FF

        // Must precede the reads below: a sequence cut off by the end of the input is refused
        // without touching bytes beyond it.
        if (remaining < length)
            return 0;
        if (utf8[1] < secondMin || utf8[1] > secondMax)
            return 0;
        // Starts at the third byte, since the second has passed its stricter test.
        for (size_t k = 2; k < length; ++k)
        {
            if (!IsContinuation(utf8[k]))
                return 0;
        }

        // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
        // Each further byte adds six bits, so E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        uint32_t codePoint = lead & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k)
            codePoint = (codePoint << 6) | (utf8[k] & 0x3F);
        outCodePoint = codePoint;
        return length;
    }
}

bool ConvertUTF8toUTF16(const char* utf8, size_t byteLength, uint16_t* outUTF16, size_t* outUnitCount)
{
    if (outUnitCount != nullptr)
        *outUnitCount = 0;
    // Empty input succeeds before the null checks, so both pointers may be null when the length is
    // 0.
    if (byteLength == 0)
        return true;
    if (utf8 == nullptr || outUTF16 == nullptr)
        return false;

    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(utf8);
    size_t units = 0;
    size_t i = 0;
    while (i < byteLength)
    {
        uint32_t codePoint;
        const size_t used = DecodeOne(bytes + i, byteLength - i, codePoint);
        // Units written so far stay in the buffer, but the count remains 0.
        if (used == 0)
            return false;
        i += used;

        if (codePoint < 0x10000)
            outUTF16[units++] = static_cast<uint16_t>(codePoint);
        else
        {
            // Splits the remaining 20 bits into two tens. U+1F600 leaves 0xF600, which gives
            // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            codePoint -= 0x10000;
            outUTF16[units++] = static_cast<uint16_t>(0xD800 + (codePoint >> 10));
            outUTF16[units++] = static_cast<uint16_t>(0xDC00 + (codePoint & 0x3FF));
        }
    }

    if (outUnitCount != nullptr)
        *outUnitCount = units;
    return true;
}

bool ConvertUTF16toUTF8(const uint16_t* utf16, size_t unitCount, char* outUTF8, size_t* outByteCount)
{
    if (outByteCount != nullptr)
        *outByteCount = 0;
    if (unitCount == 0)
        return true;
    if (utf16 == nullptr || outUTF8 == nullptr)
        return false;

    uint8_t* out = reinterpret_cast<uint8_t*>(outUTF8);
    size_t written = 0;
    for (size_t i = 0; i < unitCount; ++i)
    {
        uint32_t codePoint = utf16[i];
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF)
        {
            // The bounds test comes first so that a high surrogate in the last place does not read
            // past the input.
            if (i + 1 >= unitCount || utf16[i + 1] < 0xDC00 || utf16[i + 1] > 0xDFFF)
                return false;
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            // Skips the low half, which the next pass would otherwise refuse as unpaired.
            ++i;
        }
        else if (codePoint >= 0xDC00 && codePoint <= 0xDFFF)
            return false;

        // Picks the shortest form for the value, the only one the decoder above accepts. U+00E9
        // needs two bytes: 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
        if (codePoint < 0x80)
            out[written++] = static_cast<uint8_t>(codePoint);
        else if (codePoint < 0x800)
        {
            out[written++] = static_cast<uint8_t>(0xC0 | (codePoint >> 6));
            out[written++] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
        }
        else if (codePoint < 0x10000)
        {
            out[written++] = static_cast<uint8_t>(0xE0 | (codePoint >> 12));
            out[written++] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
            out[written++] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
        }
        else
        {
            out[written++] = static_cast<uint8_t>(0xF0 | (codePoint >> 18));
            out[written++] = static_cast<uint8_t>(0x80 | ((codePoint >> 12) & 0x3F));
            out[written++] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
            out[written++] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
        }
    }

    if (outByteCount != nullptr)
        *outByteCount = written;
    return true;
}

bool ConvertUTF8toUTF16(const std::string& utf8, std::u16string& outUTF16)
{
    outUTF16.assign(utf8.size(), u'\0');
    size_t units = 0;
    const bool ok = ConvertUTF8toUTF16(utf8.data(), utf8.size(), reinterpret_cast<uint16_t*>(outUTF16.data()), &units);
    outUTF16.resize(ok ? units : 0);
    return ok;
}

bool ConvertUTF16toUTF8(const std::u16string& utf16, std::string& outUTF8)
{
    // A single unit needs at most 3 bytes, and a surrogate pair needs 4 for its 2 units, so 3 per
    // unit covers both.
    outUTF8.assign(utf16.size() * 3, '\0');
    size_t bytes = 0;
    const bool ok = ConvertUTF16toUTF8(reinterpret_cast<const uint16_t*>(utf16.data()), utf16.size(), outUTF8.data(), &bytes);
    outUTF8.resize(ok ? bytes : 0);
    return ok;
}
