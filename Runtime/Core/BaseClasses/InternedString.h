// InternedString: an immutable name that costs one pointer. A text that is an
// entry of the common-string table (CommonString.h) points straight at the
// entry: no allocation, comparison by address. Any other text lives in a
// small heap block that only copies of the string share:
//
//   [SInt32 reference count][SInt32 memory label][characters][0]
//                                                ^ the string points here
//
// Copies share the block through an atomic count, so copies may be made and
// released on different threads; a single InternedString is not guarded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"

class InternedString
{
public:
    // The table's empty entry.
    InternedString();
    InternedString(const char* text, MemoryLabel label);
    InternedString(const InternedString& other);
    ~InternedString();

    // Holds a copy of the text (never null). A text that is not a common
    // string gets a new block under the label on every call.
    void Assign(const char* text, MemoryLabel label);
    // The same for the first length characters of text, which need not end
    // there; a 0 among them ends the text, as it would for the form above.
    void Assign(const char* text, size_t length, MemoryLabel label);
    // Shares the other's characters.
    InternedString& operator=(const InternedString& other);
    // Releases and points at the empty entry.
    void Clear();

    // Null only between a release and the next assignment.
    const char* c_str() const { return m_Chars; }
    bool empty() const { return m_Chars == nullptr || m_Chars[0] == '\0'; }

    // A null side is equal only to the same pointer; two table entries are
    // equal when they are the same entry; otherwise the characters decide.
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator==(const InternedString& other) const { return *this == other.m_Chars; }
    bool operator!=(const InternedString& other) const { return !(*this == other.m_Chars); }

    // Whether the characters are a common-string entry.
    bool IsCommonString() const;
    // The reference count of a heap block; 0 for null and table entries.
    int32_t GetReferenceCount() const;
    // The label a heap block was allocated with; kMemDefault otherwise.
    MemoryLabel GetHeapLabel() const;

private:
    void Release();

    const char* m_Chars;
};
