// Test support for the math types: readable forms for failure messages.
#pragma once

#include <string>

#include "Runtime/Core/Math/Color.h"

namespace mathtest
{
inline std::string Describe(const ColorRGBA32& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}
}  // namespace mathtest
