// Native body of "QuarnEngine.Hash128::Internal_Hash128ToString": the four
// words stored as 16 little-endian bytes, each written as two lower-case
// hexadecimal digits, 32 characters in byte order.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

ManagedString* Hash128InternalHash128ToString(uint32_t u0, uint32_t u1, uint32_t u2, uint32_t u3);
