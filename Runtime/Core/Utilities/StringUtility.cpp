/*
 * Text helpers for prefix and suffix tests, comparison, splitting, trimming, joining, and
 * conversion between bytes and hex digits. The view overloads of the suffix tests forward to the
 * versions that take pointers and lengths, so the rules live in one place. StrCmp, StrICmp, Concat
 * and the pointer form of BeginsWith take null as empty text. Strings that are returned or
 * appended are copies and do not depend on the input staying alive.
 */
#include "Runtime/Core/Utilities/StringUtility.h"

#include <cstring>

namespace
{
    const char kHexDigits[] = "0123456789abcdef";

    // A character that is not a hex digit counts as 0, so HexStringToBytes reads "g1" as 0x01.
    int HexDigitValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return 0;
    }

    // Both pointers must have length characters to read; the callers compare sizes first.
    bool EqualCaseInsensitive(const char* a, const char* b, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
        {
            if (ToLowerASCII(a[i]) != ToLowerASCII(b[i]))
                return false;
        }
        return true;
    }
}

bool BeginsWith(std::string_view text, std::string_view prefix)
{
    // The size test comes first, so memcmp does not read past the end of text.
    return text.size() >= prefix.size() && std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool BeginsWith(const char* text, const char* prefix)
{
    if (prefix == nullptr)
        return true;
    if (text == nullptr)
        return *prefix == '\0';
    // Needs no length check: if text ends first, its terminator differs from the non-zero prefix
    // character and the loop returns.
    for (; *prefix != '\0'; ++prefix, ++text)
    {
        if (*text != *prefix)
            return false;
    }
    return true;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return BeginsWith(text, prefix);
}

bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    // Without this test the unsigned subtraction below would wrap round and point far outside
    // text.
    if (textLength < suffixLength)
        return false;
    // An empty suffix matches without either pointer being read.
    if (suffixLength == 0)
        return true;
    return std::memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return EndsWith(text.data(), text.size(), suffix.data(), suffix.size());
}

bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    if (textLength < suffixLength)
        return false;
    return EqualCaseInsensitive(text + textLength - suffixLength, suffix, suffixLength);
}

bool EndsWithCaseInsensitive(std::string_view text, std::string_view suffix)
{
    return EndsWithCaseInsensitive(text.data(), text.size(), suffix.data(), suffix.size());
}

int StrCmp(const char* a, const char* b)
{
    // Compared as unsigned bytes, so bytes from 0x80 up sort after ASCII whether or not plain char
    // is signed.
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
    while (*pa != 0 && *pa == *pb)
    {
        ++pa;
        ++pb;
    }
    // The loop stopped at the first difference or at the common end. "ab" against "abc" gives 0 -
    // 99 = -99, so callers should rely on the sign and not on the size.
    return int(*pa) - int(*pb);
}

int StrICmp(const char* a, const char* b)
{
    const char* pa = a != nullptr ? a : "";
    const char* pb = b != nullptr ? b : "";
    for (;; ++pa, ++pb)
    {
        const unsigned char ca = static_cast<unsigned char>(ToLowerASCII(*pa));
        const unsigned char cb = static_cast<unsigned char>(ToLowerASCII(*pb));
        // When ca is 0 and equals cb, both texts have ended and the result is 0.
        if (ca != cb || ca == 0)
            return int(ca) - int(cb);
    }
}

std::vector<std::string> Split(const char* data, size_t length, char separator)
{
    std::vector<std::string> pieces;
    if (data == nullptr)
        return pieces;
    size_t start = 0;
    // i runs up to length itself, so the last piece is closed without a separator after it. The
    // end is tested before data[i], which keeps data[length] from being read. Empty pieces are
    // dropped: "a,,b" gives "a" and "b".
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || data[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(data + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

// Appends to out without clearing it and skips empty pieces. maxPieces limits the pieces added by
// this call; 0 or a negative number means no limit.
void SplitString(std::string_view text, char separator, std::vector<std::string>& out, int maxPieces)
{
    if (maxPieces == 1)
    {
        if (!text.empty())
            out.emplace_back(text);
        return;
    }

    size_t start = 0;
    while (start < text.size())
    {
        const size_t found = text.find(separator, start);
        const size_t end = found == std::string_view::npos ? text.size() : found;
        if (end > start)
        {
            out.emplace_back(text.substr(start, end - start));
            // maxPieces counts down, so 2 means that one more piece may follow. That piece is the
            // rest of the text with its separators: "a,b,c" with a limit of 2 gives "a" and "b,c",
            // and "a,,b" gives "a" and ",b".
            if (maxPieces == 2)
            {
                if (found != std::string_view::npos && found + 1 < text.size())
                    out.emplace_back(text.substr(found + 1));
                return;
            }
            if (maxPieces > 0)
                --maxPieces;
        }
        if (found == std::string_view::npos)
            break;
        start = found + 1;
    }
}

std::string Trim(std::string_view text, std::string_view characters)
{
    if (characters.empty())
        return std::string(text);
    const size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos)
        return std::string();
    // This search succeeds because first already found a character to keep. Trimming spaces from "
    // ab " gives first 2 and last 3, so two characters are copied.
    const size_t last = text.find_last_not_of(characters);
    return std::string(text.substr(first, last - first + 1));
}

std::string JoinWithSeparator(std::string_view a, std::string_view separator, std::string_view b)
{
    std::string result;
    result.reserve(a.size() + separator.size() + b.size());
    result.append(a);
    // The separator goes only between two non-empty parts, so joining with an empty part returns
    // the other one unchanged.
    if (!a.empty() && !b.empty())
        result.append(separator);
    result.append(b);
    return result;
}

std::string Concat(const char* a, const char* b)
{
    const size_t lengthA = a != nullptr ? std::strlen(a) : 0;
    const size_t lengthB = b != nullptr ? std::strlen(b) : 0;
    std::string result;
    result.reserve(lengthA + lengthB);
    result.append(a != nullptr ? a : "", lengthA);
    result.append(b != nullptr ? b : "", lengthB);
    return result;
}

std::string Concat(const std::string& a, const char* b)
{
    const size_t lengthB = b != nullptr ? std::strlen(b) : 0;
    std::string result;
    result.reserve(a.size() + lengthB);
    result.append(a);
    result.append(b != nullptr ? b : "", lengthB);
    return result;
}

void HexStringToBytes(const char* text, size_t n, uint8_t* outBytes)
{
    // A text that ends early reads as zero digits rather than past its end.
    bool ended = text == nullptr;
    // Writes exactly n bytes and reads at most 2 * n characters of text.
    for (size_t i = 0; i < n; ++i)
    {
        int digits[2] = { 0, 0 };
        for (int d = 0; d < 2; ++d)
        {
            // Once ended is set, text is not read again and the remaining digits stay 0. "abc"
            // with n = 3 gives 0xab, 0xc0 and 0x00.
            if (!ended && text[2 * i + d] == '\0')
                ended = true;
            if (!ended)
                digits[d] = HexDigitValue(text[2 * i + d]);
        }
        outBytes[i] = static_cast<uint8_t>((digits[0] << 4) | digits[1]);
    }
}

// Writes exactly 2 * n characters and no terminator, so the caller provides the room and ends the
// text if needed.
void BytesToHex(const uint8_t* bytes, size_t n, char* outCharacters)
{
    for (size_t i = 0; i < n; ++i)
    {
        // The high half comes first, so 0x3f becomes "3f", the order HexStringToBytes reads.
        outCharacters[2 * i] = kHexDigits[bytes[i] >> 4];
        outCharacters[2 * i + 1] = kHexDigits[bytes[i] & 0xF];
    }
}

std::string BytesToHexString(const void* bytes, size_t n)
{
    // The string gets its full size up front, because BytesToHex writes through data() and cannot
    // make it grow.
    std::string result(2 * n, '\0');
    BytesToHex(static_cast<const uint8_t*>(bytes), n, result.data());
    return result;
}
