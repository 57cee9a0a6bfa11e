/*
 * Owns the UTF-8 copies made for one native call and builds delegate parts over native function
 * pointers, refusing a null function first.
 */
#include "Kits/ManagedRuntime/ManagedNativeCall.h"

#include <cstdlib>
#include <new>

#include "Kits/ManagedRuntime/ManagedString.h"

namespace mr
{
namespace detail
{
NativeCallStrings::~NativeCallStrings()
{
    for (int i = 0; i < m_Count; ++i)
        std::free(i < kInline ? m_Inline[i] : m_More[i - kInline]);
    std::free(m_More);
}

const char* NativeCallStrings::Copy(const ManagedString* string)
{
    char* text = StringToMallocUtf8(string);
    if (text == nullptr)
        return nullptr;
    if (m_Count >= m_Capacity)
    {
        // m_More holds just the entries beyond the inline 8: at capacity 8 this asks for 8, giving
        // 16, then for 24, giving 32.
        const int more = m_Capacity * 2 - kInline;
        char** grown = static_cast<char**>(std::realloc(m_More, sizeof(char*) * static_cast<size_t>(more)));
        if (grown == nullptr)
        {
            // Not counted yet, so the destructor would miss this copy.
            std::free(text);
            throw std::bad_alloc();
        }
        m_More = grown;
        m_Capacity = kInline + more;
    }
    if (m_Count < kInline)
        m_Inline[m_Count] = text;
    else
        m_More[m_Count - kInline] = text;
    ++m_Count;
    return text;
}
}

System::Delegate* DelegateNewNativePart(ManagedClass* delegateClass, void* function, void* trampoline)
{
    if (function == nullptr)
        RaiseArgumentNull("ptr");
    return DelegateNewPart(delegateClass, nullptr, function, trampoline, nullptr);
}
}
