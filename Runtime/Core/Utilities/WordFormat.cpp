/*
 * Converts between numbers and text, prints byte counts with a unit and wraps printf-style
 * formatting. The printing functions write into a fixed stack buffer with snprintf and return a
 * string copied from it. FormatString packs its arguments into a va_list and leaves the work to
 * VFormatString, which bounds the output by its buffer.
 */
#include "Runtime/Core/Utilities/WordFormat.h"

#include <cstdio>
#include <cstdlib>

namespace
{
    // Ample for the integers: the longest, a 64-bit value, takes 20 digits.
    const size_t kNumberBufferSize = 255;
    const size_t kFormatBufferSize = 10240;
}

long StringToLong(const char* text)
{
    return text != nullptr ? std::atol(text) : 0;
}

uint64_t StringToUInt64(const char* text)
{
    return text != nullptr ? std::strtoull(text, nullptr, 10) : 0;
}

std::string IntToString(int value)
{
    char buffer[kNumberBufferSize];
    std::snprintf(buffer, sizeof(buffer), "%i", value);
    return buffer;
}

std::string UnsignedIntToString(unsigned int value)
{
    char buffer[kNumberBufferSize];
    std::snprintf(buffer, sizeof(buffer), "%u", value);
    return buffer;
}

std::string UInt64ToString(uint64_t value)
{
    char buffer[kNumberBufferSize];
    std::snprintf(buffer, sizeof(buffer), "%llu", static_cast<unsigned long long>(value));
    return buffer;
}

float SimpleStringToFloat(const char* text, int* outConsumed)
{
    if (text == nullptr)
    {
        if (outConsumed != nullptr)
            *outConsumed = 0;
        return 0.0f;
    }

    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }

    double value = 0.0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10.0 + double(*p - '0');
        ++p;
    }

    if (*p == '.')
    {
        ++p;
        // The weight shrinks tenfold per digit: ".25" adds 2 * 0.1 and then 5 * 0.01. The sum is
        // kept in double and narrowed to float once, at the end.
        double weight = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += double(*p - '0') * weight;
            weight *= 0.1;
            ++p;
        }
    }

    // Counts the sign and the point even without digits, so "-" consumes 1 and gives zero.
    if (outConsumed != nullptr)
        *outConsumed = int(p - text);
    return static_cast<float>(negative ? -value : value);
}

std::string FormatBytes(int64_t bytes)
{
    char buffer[kNumberBufferSize];
    if (bytes < 0)
        return "Unknown";
    // A unit takes over at half its size, so 512 bytes print as "0.5 KB". From megabytes on, the
    // integer division first drops the incomplete smaller unit: 1049599 bytes are 1024 whole
    // kilobytes, hence "1.0 MB".
    if (bytes < 512)
        std::snprintf(buffer, sizeof(buffer), "%lld B", static_cast<long long>(bytes));
    else if (bytes < 512 * 1024)
        std::snprintf(buffer, sizeof(buffer), "%01.1f KB", double(bytes) / 1024.0);
    else if (bytes < 512 * 1024 * 1024)
        std::snprintf(buffer, sizeof(buffer), "%01.1f MB", double(bytes / 1024) / 1024.0);
    else
        std::snprintf(buffer, sizeof(buffer), "%01.2f GB", double(bytes / (1024 * 1024)) / 1024.0);
    return buffer;
}

int VFormatToBuffer(char* buffer, size_t size, const char* format, va_list arguments)
{
    // Returns the length the full output would have had, so a result of size or more means it was
    // cut.
    return std::vsnprintf(buffer, size, format, arguments);
}

std::string VFormatString(const char* format, va_list arguments)
{
    if (format == nullptr)
        return std::string();
    char buffer[kFormatBufferSize];
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    // A negative result is a formatting error, after which the buffer contents cannot be relied
    // on.
    if (written < 0)
        return std::string();
    return buffer;
}

std::string FormatString(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string result = VFormatString(format, arguments);
    va_end(arguments);
    return result;
}
