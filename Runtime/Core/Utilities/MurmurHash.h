#pragma once

// Austin Appleby's published MurmurHash2A (32-bit) and MurmurHash64A (64-bit).
// Data may be of any alignment; results are those of a little-endian machine.

#include <cstddef>
#include <cstdint>

uint32_t MurmurHash2A(const void* data, size_t length, uint32_t seed);
uint64_t MurmurHash64A(const void* data, size_t length, uint64_t seed);
