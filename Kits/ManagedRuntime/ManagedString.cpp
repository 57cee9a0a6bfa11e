/*
 * Builds managed strings from UTF-16 or UTF-8, turns them back into UTF-8 and compares them. New
 * strings get their memory from StringNew, which raises instead of returning null. Decoding UTF-8
 * takes two passes over the same bytes, one to count the units and one to fill a string of exactly
 * that length. Encoding takes one pass into a buffer sized for the worst case, so the encoder
 * itself checks no bounds.
 */
#include "Kits/ManagedRuntime/ManagedString.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedRuntimePrivate.h"

namespace mr
{
namespace
{
const char16_t kReplacementCharacter = 0xFFFD;

// Decodes UTF-8 up to the first zero byte or the end. Ill-formed input never
// stops the decoder: each maximal ill-formed subpart becomes U+FFFD and
// decoding resumes at the byte that broke the sequence. With out null only
// the units are counted.
size_t DecodeUtf8(const unsigned char* text, size_t byteLength, char16_t* out)
{
    size_t units = 0;
    size_t i = 0;
    // Advances units by the same amount with or without an output, which keeps the counting pass
    // and the writing pass in step.
    auto emit = [&](uint32_t codePoint) {
        if (codePoint >= 0x10000)
        {
            if (out != nullptr)
            {
                // For U+1F600 the remainder is 0xF600: its upper bits 0x3D give 0xD83D and its
                // lower ten bits 0x200 give 0xDE00.
                codePoint -= 0x10000;
                out[units] = static_cast<char16_t>(0xD800 + (codePoint >> 10));
                out[units + 1] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
            }
            units += 2;
        }
        else
        {
            if (out != nullptr)
                out[units] = static_cast<char16_t>(codePoint);
            units += 1;
        }
    };

    while (i < byteLength && text[i] != 0)
    {
        const unsigned char lead = text[i];
        if (lead < 0x80)
        {
            emit(lead);
            ++i;
            continue;
        }
        int needed;
        uint32_t codePoint;
        // Allowed range of the next continuation byte. Some leads narrow it for the first one
        // only; the loop below then restores the full range.
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        // 0xC0 and 0xC1 could only encode values below 0x80, so they land in the last branch with
        // stray continuation bytes and leads above 0xF4.
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            needed = 1;
            codePoint = lead & 0x1F;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            needed = 2;
            codePoint = lead & 0x0F;
            if (lead == 0xE0)
                lower = 0xA0; // no overlong forms
            else if (lead == 0xED)
                upper = 0x9F; // no encoded surrogates
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            needed = 3;
            codePoint = lead & 0x07;
            if (lead == 0xF0)
                lower = 0x90;
            else if (lead == 0xF4)
                upper = 0x8F; // nothing above U+10FFFF
        }
        else
        {
            emit(kReplacementCharacter);
            ++i;
            continue;
        }

        size_t j = i + 1;
        int taken = 0;
        while (taken < needed && j < byteLength && text[j] >= lower && text[j] <= upper)
        {
            // Each byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
            codePoint = (codePoint << 6) | (text[j] & 0x3F);
            lower = 0x80;
            upper = 0xBF;
            ++j;
            ++taken;
        }
        if (taken < needed)
        {
            emit(kReplacementCharacter);
            // j stands on the byte that did not fit, which is decoded afresh: C3 followed by "("
            // gives U+FFFD and then "(". It is at least i + 1, so the loop always advances.
            i = j;
            continue;
        }
        emit(codePoint);
        i = j;
    }
    return units;
}

// The caller provides the room. Surrogate values are not rejected; they take the three-byte
// branch.
void AppendUtf8(uint32_t codePoint, char* out, size_t& written)
{
    if (codePoint < 0x80)
        out[written++] = static_cast<char>(codePoint);
    else if (codePoint < 0x800)
    {
        out[written++] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[written++] = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    else if (codePoint < 0x10000)
    {
        out[written++] = static_cast<char>(0xE0 | (codePoint >> 12));
        out[written++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[written++] = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    else
    {
        out[written++] = static_cast<char>(0xF0 | (codePoint >> 18));
        out[written++] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out[written++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[written++] = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}
}

ManagedString* StringNew(int32_t length)
{
    if (length < 0)
        RaiseOverflow();
    // The units, one terminating zero unit, the 20-byte prefix.
    const uint64_t size = kManagedStringCharsOffset + (static_cast<uint64_t>(length) + 1) * sizeof(char16_t);
    if (size > 0x7FFFFFFFull)
        RaiseOutOfMemory();
    ManagedClass* stringClass = CoreStringClass();
    if (stringClass == nullptr)
        RaiseNullReference();
    ManagedObject* object = TryAllocateInstance(stringClass, static_cast<size_t>(size));
    if (object == nullptr)
        RaiseOutOfMemory();
    ManagedString* string = static_cast<ManagedString*>(object);
    // Only the length is stored here. The units and the terminator rely on the allocation being
    // zero-filled.
    string->length = length;
    return string;
}

ManagedString* StringFromUtf16(const char16_t* units, int32_t length)
{
    ManagedString* string = StringNew(length);
    // With length 0 the units pointer is not touched and may be null.
    if (length > 0)
        memcpy(string->Chars(), units, sizeof(char16_t) * length);
    return string;
}

ManagedString* StringFromUtf8(const char* text)
{
    if (text == nullptr)
        return nullptr;
    return StringFromUtf8(text, strlen(text));
}

ManagedString* StringFromUtf8(const char* text, size_t byteLength)
{
    if (text == nullptr)
        return nullptr;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t units = DecodeUtf8(bytes, byteLength, nullptr);
    // Checked before the cast, since a count above the int32_t range could turn negative and raise
    // the wrong exception.
    if (units > 0x3FFFFFF0u)
        RaiseOutOfMemory();
    ManagedString* string = StringNew(static_cast<int32_t>(units));
    // The bytes must not change between the two passes, because this one has no bound of its own
    // on what it writes.
    DecodeUtf8(bytes, byteLength, string->Chars());
    return string;
}

size_t Utf16ToUtf8(const char16_t* units, size_t count, char* out)
{
    size_t written = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t unit = units[i];
        // The test on i + 1 keeps the look-ahead inside the input; a high surrogate in the last
        // place counts as unpaired.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            // DBFF DFFF gives 0x10000 + 0xFFC00 + 0x3FF = 0x10FFFF, the highest code point.
            const uint32_t codePoint = 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            AppendUtf8(codePoint, out, written);
            ++i;
        }
        else
            AppendUtf8(unit, out, written); // an unpaired surrogate keeps its own value
    }
    return written;
}

std::string StringToUtf8(const ManagedString* string)
{
    std::string text;
    if (string == nullptr || string->length <= 0)
        return text;
    // Three bytes per unit is enough, since a pair takes four bytes for two units. Four units
    // spelling "café" reserve 12 bytes and are then cut to 5.
    text.resize(static_cast<size_t>(string->length) * kMaxUtf8BytesPerUnit);
    text.resize(Utf16ToUtf8(string->Chars(), static_cast<size_t>(string->length), text.data()));
    return text;
}

char* StringToMallocUtf8(const ManagedString* string)
{
    if (string == nullptr)
        return nullptr;
    const size_t units = static_cast<size_t>(string->Length());
    // The extra byte holds the terminator, so an empty string still yields a block to free.
    char* text = static_cast<char*>(std::malloc(units * kMaxUtf8BytesPerUnit + 1));
    if (text == nullptr)
        throw std::bad_alloc();
    text[Utf16ToUtf8(string->Chars(), units, text)] = '\0';
    return text;
}

bool StringEquals(const ManagedString* a, const ManagedString* b)
{
    if (a == b)
        return true;
    // Equal lengths are required before memcmp, which would otherwise read past the shorter
    // string.
    if (a == nullptr || b == nullptr || a->length != b->length)
        return false;
    return memcmp(a->Chars(), b->Chars(), sizeof(char16_t) * a->length) == 0;
}

bool StringEqualsUtf8(const ManagedString* string, const char* utf8)
{
    if (string == nullptr || utf8 == nullptr)
        return string == nullptr && utf8 == nullptr;
    // The C string ends at its first zero byte, so a managed string containing a zero unit never
    // matches.
    return StringToUtf8(string) == utf8;
}
}
