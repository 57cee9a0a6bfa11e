/*
 * Gathers UTF-16 units in storage that starts inside the object and moves to the heap once the
 * text outgrows it. The appends that take a count make room through Reserve, which calls Grow only
 * when the free space is too small, then write behind m_Length and advance it. ToManagedString
 * builds the managed string from the units so far and leaves the buffer unchanged.
 */
#include "Kits/BaseLib/TextBuffer.h"

#include <cstring>
#include <string>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace baselib
{
TextBuffer::~TextBuffer()
{
    // m_Data points at m_Inline until the first growth, and only a heap block may be deleted.
    if (m_Data != m_Inline)
        delete[] m_Data;
}

void TextBuffer::Grow(int64_t more)
{
    // Summed in 64 bits, so a huge request cannot wrap around and slip under the limit.
    const int64_t wanted = static_cast<int64_t>(m_Length) + more;
    if (wanted <= m_Capacity)
        return;
    if (wanted > kMaxTextLength)
        mr::RaiseNamedFormat("System", "OutOfMemoryException", "A text of more than %d characters cannot be made.", static_cast<int>(kMaxTextLength));
    // Doubling keeps repeated small appends cheap, but a larger request wins: with 250 of 256
    // units used, 10 more give 512, 1000 more give 1250.
    int64_t capacity = static_cast<int64_t>(m_Capacity) * 2;
    if (capacity < wanted)
        capacity = wanted;
    if (capacity > kMaxTextLength)
        capacity = kMaxTextLength;
    char16_t* larger = new char16_t[static_cast<size_t>(capacity)];
    memcpy(larger, m_Data, sizeof(char16_t) * static_cast<size_t>(m_Length));
    if (m_Data != m_Inline)
        delete[] m_Data;
    m_Data = larger;
    m_Capacity = static_cast<int32_t>(capacity);
}

void TextBuffer::Reserve(int64_t count)
{
    if (count > 0 && static_cast<int64_t>(m_Length) + count > m_Capacity)
        Grow(count);
}

void TextBuffer::Append(const char16_t* units, int32_t count)
{
    if (count <= 0)
        return;
    Reserve(count);
    memcpy(m_Data + m_Length, units, sizeof(char16_t) * static_cast<size_t>(count));
    m_Length += count;
}

void TextBuffer::AppendAscii(const char* text, int32_t count)
{
    if (count <= 0)
        return;
    Reserve(count);
    // Through unsigned char, since a signed char above 127 would widen to 0xFFxx.
    for (int32_t i = 0; i < count; ++i)
        m_Data[m_Length + i] = static_cast<unsigned char>(text[i]);
    m_Length += count;
}

void TextBuffer::AppendAscii(const char* text)
{
    AppendAscii(text, static_cast<int32_t>(strlen(text)));
}

void TextBuffer::AppendUtf8(const char* text, size_t byteCount)
{
    if (byteCount == 0)
        return;
    ManagedString* converted = mr::StringFromUtf8(text, byteCount);
    Append(converted->Chars(), converted->length);
}

void TextBuffer::AppendString(const ManagedString* string)
{
    if (string != nullptr)
        Append(string->Chars(), string->length);
}

void TextBuffer::AppendRepeated(char16_t unit, int32_t count)
{
    if (count <= 0)
        return;
    Reserve(count);
    for (int32_t i = 0; i < count; ++i)
        m_Data[m_Length + i] = unit;
    m_Length += count;
}

ManagedString* TextBuffer::ToManagedString() const
{
    return mr::StringFromUtf16(m_Data, m_Length);
}
}
