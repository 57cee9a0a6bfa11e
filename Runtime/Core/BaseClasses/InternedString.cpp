#include "Runtime/Core/BaseClasses/InternedString.h"

#include <atomic>
#include <cstring>

#include "Runtime/Core/BaseClasses/CommonString.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
struct BlockHeader
{
    int32_t referenceCount;
    int32_t label;
};
static_assert(sizeof(BlockHeader) == 8, "the characters follow two 32-bit words");

bool IsHeapPointer(const char* chars)
{
    return chars != nullptr && !CommonString::IsInTable(chars);
}

BlockHeader* HeaderOf(const char* chars)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(chars) - sizeof(BlockHeader));
}

// A heap block holding the text's length characters (none of them 0); the
// empty entry when it cannot be allocated.
const char* MakeBlock(const char* text, size_t length, MemoryLabel label)
{
    void* block = MallocLabeled(length + 9, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    if (block == nullptr)
        return CommonString::gLiteral_Empty;
    BlockHeader* header = static_cast<BlockHeader*>(block);
    header->referenceCount = 1;
    header->label = label;
    char* chars = reinterpret_cast<char*>(header + 1);
    std::memcpy(chars, text, length);
    chars[length] = '\0';
    return chars;
}

// A block for the text, or the table's entry when the text is a common string.
const char* MakeValue(const char* text, MemoryLabel label)
{
    if (const char* common = FindCommonString(text))
        return common;
    return MakeBlock(text, std::strlen(text), label);
}

// The same for at most length characters of a text that need not end there.
const char* MakeValue(const char* text, size_t length, MemoryLabel label)
{
    length = strnlen(text, length);
    if (const char* common = FindCommonString(text, length))
        return common;
    return MakeBlock(text, length, label);
}

void Retain(const char* chars)
{
    if (IsHeapPointer(chars))
        std::atomic_ref<int32_t>(HeaderOf(chars)->referenceCount).fetch_add(1, std::memory_order_seq_cst);
}
}  // namespace

InternedString::InternedString() : m_Chars(CommonString::gLiteral_Empty) {}

InternedString::InternedString(const char* text, MemoryLabel label) : m_Chars(MakeValue(text, label)) {}

InternedString::InternedString(const InternedString& other) : m_Chars(other.m_Chars)
{
    Retain(m_Chars);
}

InternedString::~InternedString()
{
    Release();
}

void InternedString::Release()
{
    const char* chars = m_Chars;
    m_Chars = nullptr;
    if (!IsHeapPointer(chars))
        return;
    BlockHeader* header = HeaderOf(chars);
    if (std::atomic_ref<int32_t>(header->referenceCount).fetch_sub(1, std::memory_order_seq_cst) == 1)
        FreeLabeled(header, static_cast<MemoryLabel>(header->label));
}

void InternedString::Assign(const char* text, MemoryLabel label)
{
    // The text may be this string's own characters: copy it before the old
    // value is released.
    const char* value = MakeValue(text, label);
    Release();
    m_Chars = value;
}

void InternedString::Assign(const char* text, size_t length, MemoryLabel label)
{
    const char* value = MakeValue(text, length, label);
    Release();
    m_Chars = value;
}

InternedString& InternedString::operator=(const InternedString& other)
{
    // Retain first, so that assigning a string to itself (or to a copy that
    // holds the last other reference) never frees the shared block.
    const char* chars = other.m_Chars;
    Retain(chars);
    Release();
    m_Chars = chars;
    return *this;
}

void InternedString::Clear()
{
    Release();
    m_Chars = CommonString::gLiteral_Empty;
}

bool InternedString::operator==(const char* text) const
{
    if (m_Chars == nullptr || text == nullptr)
        return m_Chars == text;
    if (CommonString::IsInTable(m_Chars) && CommonString::IsInTable(text))
        return m_Chars == text;
    return m_Chars == text || std::strcmp(m_Chars, text) == 0;
}

bool InternedString::IsCommonString() const
{
    return m_Chars != nullptr && CommonString::IsInTable(m_Chars);
}

int32_t InternedString::GetReferenceCount() const
{
    if (!IsHeapPointer(m_Chars))
        return 0;
    return std::atomic_ref<int32_t>(HeaderOf(m_Chars)->referenceCount).load(std::memory_order_seq_cst);
}

MemoryLabel InternedString::GetHeapLabel() const
{
    if (!IsHeapPointer(m_Chars))
        return kMemDefault;
    return static_cast<MemoryLabel>(HeaderOf(m_Chars)->label);
}
