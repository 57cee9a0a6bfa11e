#pragma once

// Strict conversion between UTF-8 and UTF-16. Ill-formed input (overlong
// forms, encoded surrogates, code points above U+10FFFF, stray or missing
// continuation bytes, unpaired surrogates) is refused as a whole: the
// functions return false and report a count of 0.

#include <cstddef>
#include <cstdint>
#include <string>

// outUTF16 must hold byteLength units; that always suffices.
bool ConvertUTF8toUTF16(const char* utf8, size_t byteLength, uint16_t* outUTF16, size_t* outUnitCount);
// outUTF8 must hold 3 * unitCount bytes; that always suffices. No terminator is written.
bool ConvertUTF16toUTF8(const uint16_t* utf16, size_t unitCount, char* outUTF8, size_t* outByteCount);

bool ConvertUTF8toUTF16(const std::string& utf8, std::u16string& outUTF16);
bool ConvertUTF16toUTF8(const std::u16string& utf16, std::string& outUTF8);
