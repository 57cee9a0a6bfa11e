#pragma once

// Byte-string comparison, splitting, trimming and hexadecimal encoding. The
// texts are UTF-8 but nothing here looks beyond ASCII.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// True when every character of prefix matches the start of text.
bool BeginsWith(std::string_view text, std::string_view prefix);
bool BeginsWith(const char* text, const char* prefix);
// Byte prefix test; the same answer as BeginsWith.
bool StartsWith(std::string_view text, std::string_view prefix);

bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
bool EndsWith(std::string_view text, std::string_view suffix);
// ASCII case-insensitive form of EndsWith.
bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(std::string_view text, std::string_view suffix);

// Byte-wise comparison of unsigned bytes: the difference of the first bytes
// that differ, 0 when equal. A null pointer compares as the empty text.
int StrCmp(const char* a, const char* b);
// StrCmp after mapping A-Z to a-z on both sides (ASCII only).
int StrICmp(const char* a, const char* b);

inline char ToLowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The non-empty pieces between separators, in order.
std::vector<std::string> Split(const char* data, size_t length, char separator);

// Appends the non-empty pieces of text to out (which is not cleared). Empty
// pieces do not count. Once maxPieces - 1 pieces are in, the rest of the text
// after the separator that ended the last of them becomes one final piece,
// separators included. maxPieces 1 appends the whole text; 0 or less: no limit.
void SplitString(std::string_view text, char separator, std::vector<std::string>& out, int maxPieces = 0);

// text without leading and trailing characters that occur in characters.
std::string Trim(std::string_view text, std::string_view characters = " ");

// a, then separator when a and b are both non-empty, then b.
std::string JoinWithSeparator(std::string_view a, std::string_view separator, std::string_view b);

std::string Concat(const char* a, const char* b);
std::string Concat(const std::string& a, const char* b);

// n pairs of hexadecimal digits (either case, high digit first) into n bytes.
// Characters that are not hexadecimal digits, and digits missing after the
// text ends, count as 0.
void HexStringToBytes(const char* text, size_t n, uint8_t* outBytes);
// 2n lowercase hexadecimal characters, high nibble first; no terminator written.
void BytesToHex(const uint8_t* bytes, size_t n, char* outCharacters);
std::string BytesToHexString(const void* bytes, size_t n);
