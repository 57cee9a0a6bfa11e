#pragma once

// StringCompressor: strings in bit streams, Huffman-coded with a fixed code
// for language 0 (built once from byte frequencies of English text; every
// byte value has a code, so any bytes survive the round trip).
//
// Encoding: the character count as a 16-bit value, then the codes. Decoding
// is bounded: a count above the caller's limit or above kMaximumCharacters,
// or codes that run past the stream's end, fail with the output empty and
// the read position where it was (counted in GetKitCounters refusedStrings).
//
// Thread-safe: the code is immutable once built.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace RakNet
{
class BitStream;

class StringCompressor
{
public:
    // The longest string written or read.
    static constexpr size_t kMaximumCharacters = 4096;

    static StringCompressor* Instance();

    // Writes at most maxCharsToWrite (and kMaximumCharacters) characters of
    // the input. False, with nothing written, for a language other than 0.
    bool EncodeString(std::string_view input, size_t maxCharsToWrite, BitStream* output, uint8_t languageId = 0) const;
    bool EncodeString(const char* input, size_t maxCharsToWrite, BitStream* output, uint8_t languageId = 0) const
    {
        return EncodeString(std::string_view(input != nullptr ? input : ""), maxCharsToWrite, output, languageId);
    }

    // Reads one string of at most maxChars (and kMaximumCharacters)
    // characters into the output.
    bool DecodeString(std::string* output, size_t maxChars, BitStream* input, uint8_t languageId = 0) const;
    // The same into a buffer of maxCharsToWrite bytes, ended by a zero byte
    // (so at most maxCharsToWrite - 1 characters); an empty string on failure.
    bool DecodeString(char* output, size_t maxCharsToWrite, BitStream* input, uint8_t languageId = 0) const;

private:
    StringCompressor();

    struct Code
    {
        uint32_t bits;
        uint8_t length;
    };
    // Child of a decoding node: a node index, or a leaf's symbol plus 512.
    struct Node
    {
        uint16_t child[2];
    };
    Code m_Codes[256];
    Node m_Nodes[255];
    uint8_t m_ShortestCode;
};
}  // namespace RakNet
