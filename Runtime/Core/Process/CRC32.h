#pragma once

// The standard reflected CRC-32 (polynomial 0xEDB88320, as in zlib and PNG)
// and the engine's 32-bit string hash.

#include <cstddef>
#include <cstdint>

inline uint32_t CRC32Begin() { return 0xFFFFFFFFu; }
uint32_t CRC32Update(uint32_t value, const void* bytes, size_t count);
inline uint32_t CRC32End(uint32_t value) { return ~value; }

// FNV-1a over the bytes (each sign-extended first) followed by a shift-add
// avalanche. Meant for fast comparison of names in memory, not for files.
uint32_t StringHash32(const char* text);
