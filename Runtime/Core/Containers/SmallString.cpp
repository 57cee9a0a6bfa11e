#include "Runtime/Core/Containers/SmallString.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>
#include <limits>

namespace
{
    constexpr size_t kBlockAlignment = 16;
}

SmallString::SmallString(MemoryLabel label)
    : m_Data(m_Storage.inlineChars)
    , m_Size(0)
    , m_Label(label)
{
    m_Storage.inlineChars[0] = '\0';
}

SmallString::SmallString(const char* text, MemoryLabel label)
    : SmallString(label)
{
    assign(text);
}

SmallString::SmallString(const char* text, size_t length, MemoryLabel label)
    : SmallString(label)
{
    assign(text, length);
}

SmallString::SmallString(std::string_view text, MemoryLabel label)
    : SmallString(label)
{
    assign(text.data(), text.size());
}

SmallString::SmallString(const SmallString& other)
    : SmallString(other.m_Label)
{
    assign(other.m_Data, other.m_Size);
}

SmallString::SmallString(SmallString&& other) noexcept
    : SmallString(other.m_Label)
{
    *this = static_cast<SmallString&&>(other);
}

SmallString::~SmallString()
{
    FreeBlock();
}

SmallString& SmallString::operator=(const SmallString& other)
{
    if (this != &other)
        assign(other.m_Data, other.m_Size);
    return *this;
}

SmallString& SmallString::operator=(SmallString&& other) noexcept
{
    if (this == &other)
        return *this;
    if (other.is_inline() || other.m_Label != m_Label)
    {
        // Inline characters cannot be stolen, and a block must be freed under
        // the label it was allocated with.
        assign(other.m_Data, other.m_Size);
        other.clear();
        return *this;
    }
    FreeBlock();
    m_Data = other.m_Data;
    m_Size = other.m_Size;
    m_Storage.capacity = other.m_Storage.capacity; // 0 keeps a reference a reference
    other.ResetToInline();
    return *this;
}

void SmallString::FreeBlock()
{
    if (!is_inline() && m_Storage.capacity != 0)
        FreeLabeled(m_Data, m_Label);
}

void SmallString::ResetToInline()
{
    m_Data = m_Storage.inlineChars;
    m_Size = 0;
    m_Storage.inlineChars[0] = '\0';
}

size_t SmallString::capacity() const
{
    if (is_inline())
        return kInlineCapacity;
    return m_Storage.capacity != 0 ? m_Storage.capacity : m_Size;
}

bool SmallString::SetCapacity(size_t n)
{
    if (n < m_Size)
        n = m_Size;
    if (n == std::numeric_limits<size_t>::max())
        return false;

    if (is_inline())
    {
        if (n <= kInlineCapacity)
            return true;
        char* block = static_cast<char*>(MallocLabeled(n + 1, kBlockAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        if (!block)
            return false;
        std::memcpy(block, m_Data, m_Size + 1);
        m_Data = block;
        m_Storage.capacity = n;
        return true;
    }

    if (m_Storage.capacity != 0)
    {
        if (n > kInlineCapacity)
        {
            char* block = static_cast<char*>(ReallocLabeled(m_Data, n + 1, kBlockAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
            if (!block)
                return false;
            m_Data = block;
            m_Storage.capacity = n;
            return true;
        }
        char* old = m_Data;
        std::memcpy(m_Storage.inlineChars, old, m_Size);
        m_Storage.inlineChars[m_Size] = '\0';
        m_Data = m_Storage.inlineChars;
        FreeLabeled(old, m_Label);
        return true;
    }

    // Referenced characters become owned.
    const char* external = m_Data;
    if (n > kInlineCapacity)
    {
        char* block = static_cast<char*>(MallocLabeled(n + 1, kBlockAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        if (!block)
            return false;
        std::memcpy(block, external, m_Size);
        block[m_Size] = '\0';
        m_Data = block;
        m_Storage.capacity = n;
        return true;
    }
    std::memcpy(m_Storage.inlineChars, external, m_Size);
    m_Storage.inlineChars[m_Size] = '\0';
    m_Data = m_Storage.inlineChars;
    return true;
}

bool SmallString::Grow(size_t n, bool overAllocate)
{
    size_t current = capacity();
    if (n <= current && owns_data())
        return true;
    if (overAllocate && n > current && current <= std::numeric_limits<size_t>::max() / 2 && current * 2 >= n)
        n = current * 2;
    return SetCapacity(n);
}

char* SmallString::data()
{
    if (!owns_data())
        Grow(m_Size, false);
    return m_Data;
}

void SmallString::reserve(size_t n)
{
    Grow(n, false);
}

void SmallString::shrink_to_fit()
{
    if (!is_inline() && m_Storage.capacity != 0)
        SetCapacity(m_Size);
}

SmallString& SmallString::assign(const char* text)
{
    return assign(text, text ? std::strlen(text) : 0);
}

SmallString& SmallString::assign(const char* text, size_t length)
{
    if (length == 0)
    {
        clear();
        return *this;
    }
    if (text >= m_Data && text <= m_Data + m_Size)
    {
        // A part of this string: copy it aside first.
        SmallString copy(text, length, m_Label);
        return *this = static_cast<SmallString&&>(copy);
    }
    if (!owns_data())
        ResetToInline();
    if (!Grow(length, false))
        return *this;
    std::memcpy(m_Data, text, length);
    m_Size = length;
    m_Data[m_Size] = '\0';
    return *this;
}

SmallString& SmallString::assign_external(const char* text, size_t length)
{
    FreeBlock();
    if (!text || length == 0)
    {
        ResetToInline();
        return *this;
    }
    m_Data = const_cast<char*>(text);
    m_Size = length;
    m_Storage.capacity = 0;
    return *this;
}

SmallString& SmallString::append(const char* text)
{
    return append(text, text ? std::strlen(text) : 0);
}

SmallString& SmallString::append(const char* text, size_t length)
{
    if (length == 0)
        return *this;
    if (length > std::numeric_limits<size_t>::max() - 1 - m_Size)
        return *this;
    size_t newSize = m_Size + length;
    // Appending a part of this string: remember where it sits, the block may move.
    bool aliased = text >= m_Data && text < m_Data + m_Size;
    size_t offset = aliased ? static_cast<size_t>(text - m_Data) : 0;
    if (!Grow(newSize, true))
        return *this;
    if (aliased)
        text = m_Data + offset;
    std::memmove(m_Data + m_Size, text, length);
    m_Size = newSize;
    m_Data[m_Size] = '\0';
    return *this;
}

SmallString& SmallString::append(size_t count, char c)
{
    if (count == 0 || count > std::numeric_limits<size_t>::max() - 1 - m_Size)
        return *this;
    if (!Grow(m_Size + count, true))
        return *this;
    std::memset(m_Data + m_Size, c, count);
    m_Size += count;
    m_Data[m_Size] = '\0';
    return *this;
}

void SmallString::resize(size_t n, char c)
{
    if (n == m_Size && owns_data())
        return;
    if (n == std::numeric_limits<size_t>::max() || !Grow(n, false))
        return;
    if (n > m_Size)
        std::memset(m_Data + m_Size, c, n - m_Size);
    m_Size = n;
    m_Data[m_Size] = '\0';
}

void SmallString::clear()
{
    if (!owns_data())
    {
        ResetToInline();
        return;
    }
    m_Size = 0;
    m_Data[0] = '\0';
}
