// A growing UTF-16 text that becomes a managed string at the end: the
// scratch of formatting and concatenation. Short texts stay in the object
// itself; nothing managed is made until ToManagedString.
//
// Texts built from data (format texts of scene data, say) could ask for any
// length: beyond kMaxTextLength units the buffer raises OutOfMemoryException
// before it grows.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

namespace baselib
{
enum
{
    kMaxTextLength = 1 << 24,
};

// Keeps a managed object visible to the collector up to this point, for a
// caller that goes on through a pointer into it (an array's elements).
inline void KeepAlive(const void* object)
{
    asm volatile("" : : "g"(object) : "memory");
}

class TextBuffer
{
public:
    TextBuffer() = default;
    ~TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    void Append(char16_t unit)
    {
        if (m_Length == m_Capacity)
            Grow(1);
        m_Data[m_Length++] = unit;
    }
    void Append(const char16_t* units, int32_t count);
    void AppendAscii(const char* text, int32_t count);
    void AppendAscii(const char* text);
    void AppendUtf8(const char* text, size_t byteCount);
    void AppendString(const ManagedString* string);
    void AppendRepeated(char16_t unit, int32_t count);
    // Room for count more units (raises past kMaxTextLength).
    void Reserve(int64_t count);

    int32_t Length() const { return m_Length; }
    const char16_t* Data() const { return m_Data; }
    ManagedString* ToManagedString() const;

private:
    void Grow(int64_t more);

    enum { kInlineCapacity = 256 };
    char16_t m_Inline[kInlineCapacity];
    char16_t* m_Data = m_Inline;
    int32_t m_Length = 0;
    int32_t m_Capacity = kInlineCapacity;
};
}
