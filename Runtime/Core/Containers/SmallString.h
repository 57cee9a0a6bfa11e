// The engine's label-aware string. Up to 7 characters live inline; longer
// strings own a block under the string's memory label. A string may also
// refer to characters it does not own (assign_external); the first change
// copies them.
//
// A failed allocation leaves the string as it was (appends are then dropped):
// the string is used by the out-of-memory report itself.
#pragma once

#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class SmallString
{
public:
    static constexpr size_t kInlineCapacity = 7;
    static constexpr size_t npos = static_cast<size_t>(-1);

    explicit SmallString(MemoryLabel label = kMemString);
    SmallString(const char* text, MemoryLabel label = kMemString);
    SmallString(const char* text, size_t length, MemoryLabel label = kMemString);
    SmallString(std::string_view text, MemoryLabel label = kMemString);
    SmallString(const SmallString& other);
    SmallString(SmallString&& other) noexcept;
    ~SmallString();

    SmallString& operator=(const SmallString& other);
    SmallString& operator=(SmallString&& other) noexcept;
    SmallString& operator=(const char* text) { return assign(text); }
    SmallString& operator=(std::string_view text) { return assign(text.data(), text.size()); }

    SmallString& assign(const char* text);
    SmallString& assign(const char* text, size_t length);
    // Refers to text without copying; text must outlive the reference.
    SmallString& assign_external(const char* text, size_t length);

    SmallString& append(const char* text);
    SmallString& append(const char* text, size_t length);
    SmallString& append(std::string_view text) { return append(text.data(), text.size()); }
    SmallString& append(size_t count, char c);
    void push_back(char c) { append(1, c); }
    SmallString& operator+=(const char* text) { return append(text); }
    SmallString& operator+=(std::string_view text) { return append(text.data(), text.size()); }
    SmallString& operator+=(const SmallString& text) { return append(text.data(), text.size()); }
    SmallString& operator+=(char c) { return append(1, c); }

    // Capacity at least n, exactly n when it grows.
    void reserve(size_t n);
    // New characters are filled with c.
    void resize(size_t n, char c = '\0');
    void clear();
    void shrink_to_fit();

    size_t size() const { return m_Size; }
    size_t length() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const;
    const char* c_str() const { return m_Data; }
    const char* data() const { return m_Data; }
    // Writable characters; makes referenced characters owned first.
    char* data();
    char operator[](size_t i) const { return m_Data[i]; }
    char& operator[](size_t i) { return data()[i]; }
    const char* begin() const { return m_Data; }
    const char* end() const { return m_Data + m_Size; }
    std::string_view view() const { return std::string_view(m_Data, m_Size); }
    operator std::string_view() const { return view(); }

    size_t find(std::string_view needle, size_t from = 0) const { return view().find(needle, from); }
    size_t find(char c, size_t from = 0) const { return view().find(c, from); }
    bool starts_with(std::string_view prefix) const { return view().starts_with(prefix); }
    bool ends_with(std::string_view suffix) const { return view().ends_with(suffix); }
    int compare(std::string_view other) const { return view().compare(other); }

    MemoryLabel get_memory_label() const { return m_Label; }
    bool is_inline() const { return m_Data == m_Storage.inlineChars; }
    // Owned characters: inline or in a block of this string.
    bool owns_data() const { return is_inline() || m_Storage.capacity != 0; }

    friend bool operator==(const SmallString& a, const SmallString& b) { return a.view() == b.view(); }
    friend bool operator==(const SmallString& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const SmallString& a, const char* b) { return a.view() == std::string_view(b); }
    friend bool operator<(const SmallString& a, const SmallString& b) { return a.view() < b.view(); }

private:
    // Moves the characters to storage of exactly n characters plus terminator;
    // false when a block could not be had (nothing changed then).
    bool SetCapacity(size_t n);
    // Capacity for at least n characters; overAllocate doubles when that is enough.
    bool Grow(size_t n, bool overAllocate);
    void FreeBlock();
    void ResetToInline();

    char* m_Data;
    size_t m_Size;
    union Storage
    {
        size_t capacity; // owned block: characters it holds; 0 = characters not owned
        char inlineChars[kInlineCapacity + 1];
    } m_Storage;
    MemoryLabel m_Label;
};
