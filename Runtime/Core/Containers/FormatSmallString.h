// printf-style formatting into a SmallString, through a 10,240-byte buffer:
// longer results are cut to 10,239 characters. The string's heap block, when
// it needs one, is under the string label.
#pragma once

#include <cstdarg>

#include "Runtime/Core/Containers/SmallString.h"
#include "Runtime/Core/Logging/Console.h"

constexpr size_t kFormatSmallStringBufferSize = 10240;

SmallString FormatSmallString(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
SmallString FormatSmallStringV(const char* format, va_list arguments);
