#pragma once

// A UTF-16 string that either owns its buffer (label UTF16String) or borrows
// the characters of a managed string.

#include <cstdint>

class UTF16String
{
public:
    UTF16String() = default;
    // Invalid UTF-8 leaves an owned buffer with length 0.
    explicit UTF16String(const char* utf8);
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    // Points at the characters of a managed string object without owning
    // them; a null or empty string leaves the object empty. The managed
    // string must outlive this object's use of the characters.
    void BorrowManagedString(const void* managedString);

    uint16_t* data = nullptr;
    int length = 0;
    bool owns = false;

private:
    void Release();
    void CopyFrom(const UTF16String& other);
};
