/*
 * Holds UTF-16 text in one of two modes, told apart by owns: a labeled heap buffer filled by
 * conversion or copying, or a pointer into a managed string. Release ends either mode and resets
 * the fields. CopyFrom overwrites the fields without freeing, so assignment must call Release
 * first. No terminator is added, so length alone marks the end of the text.
 */
#include "Runtime/Core/Utilities/UTF16String.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/UTF8.h"

#include <cstring>

namespace
{
    const size_t kBufferAlignment = 16;

    // Managed string layout: two-word object header, then the length in
    // UTF-16 units as a 32-bit integer, then the units.
    const size_t kManagedStringLengthOffset = 16;
    const size_t kManagedStringCharsOffset = 20;

    uint16_t* AllocateUnits(size_t count)
    {
        return static_cast<uint16_t*>(MallocLabeled(count * sizeof(uint16_t), kBufferAlignment, kMemUTF16String));
    }
}

UTF16String::UTF16String(const char* utf8)
{
    const size_t byteLength = utf8 != nullptr ? std::strlen(utf8) : 0;
    if (byteLength == 0)
        return;

    // One unit per byte is enough, because no UTF-8 sequence yields more units than it has bytes.
    data = AllocateUnits(byteLength);
    if (data == nullptr)
        return;
    // Set before converting, so that the buffer is freed later even when the conversion fails.
    owns = true;
    size_t units = 0;
    ConvertUTF8toUTF16(utf8, byteLength, data, &units);
    length = static_cast<int>(units);
}

UTF16String::UTF16String(const UTF16String& other)
{
    CopyFrom(other);
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    // Without this test, self-assignment would release the text and then find nothing to copy.
    if (this != &other)
    {
        Release();
        CopyFrom(other);
    }
    return *this;
}

UTF16String::~UTF16String()
{
    Release();
}

void UTF16String::BorrowManagedString(const void* managedString)
{
    Release();
    if (managedString != nullptr)
    {
        const char* object = static_cast<const char*>(managedString);
        int32_t managedLength;
        std::memcpy(&managedLength, object + kManagedStringLengthOffset, sizeof(managedLength));
        if (managedLength > 0)
        {
            data = reinterpret_cast<uint16_t*>(const_cast<char*>(object + kManagedStringCharsOffset));
            length = managedLength;
        }
    }
}

void UTF16String::Release()
{
    if (owns && data != nullptr)
        FreeLabeled(data, kMemUTF16String);
    data = nullptr;
    length = 0;
    owns = false;
}

void UTF16String::CopyFrom(const UTF16String& other)
{
    if (other.length <= 0 || other.data == nullptr)
        return;
    // Copying a borrowed string also allocates, so the copy does not depend on the managed object.
    data = AllocateUnits(static_cast<size_t>(other.length));
    if (data == nullptr)
        return;
    std::memcpy(data, other.data, static_cast<size_t>(other.length) * sizeof(uint16_t));
    length = other.length;
    owns = true;
}
