#include "Runtime/Core/Containers/FormatSmallString.h"

#include <cstdio>
#include <cstring>

SmallString FormatSmallStringV(const char* format, va_list arguments)
{
    char buffer[kFormatSmallStringBufferSize];
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    if (written < 0)
        return SmallString();
    return SmallString(buffer, std::strlen(buffer));
}

SmallString FormatSmallString(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    SmallString result = FormatSmallStringV(format, arguments);
    va_end(arguments);
    return result;
}
