#pragma once

#include <cstdint>

// Number of 32-bit words that hold bitCount bits.
inline uint32_t BitsToWords(uint32_t bitCount) { return (bitCount + 31) / 32; }
