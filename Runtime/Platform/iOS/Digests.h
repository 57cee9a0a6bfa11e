// Message digests of byte ranges (OpenSSL libcrypto).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The SHA-1 digest as 40 lower-case hexadecimal characters, two per byte
// in digest order; the bundle cache names its folders with it.
std::string Sha1HexDigest(const void* data, size_t length);
// The 16-byte MD5 digest into output; true.
bool Md5Digest(const void* data, size_t length, uint8_t output[16]);
