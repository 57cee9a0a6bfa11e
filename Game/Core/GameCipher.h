// The save file's text cipher, natively: AES (128-bit block) in ECB mode
// with PKCS#7 padding over OpenSSL, keyed by 16, 24 or 32 bytes, and the
// standard Base64 alphabet with padding and no line breaks. Decoding is
// strict: only canonical Base64 (a multiple of four characters, padding at
// the end only, zero unused bits) is read. Nothing here logs the key or the
// texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The game's cipher key: the build setting QUARN_GAME_CIPHER_KEY (UTF-8).
const std::string& GameCipherKey();
bool GameCipherKeyLengthValid(size_t length);

// The characters of the Base64 text of that many bytes.
size_t GameBase64Length(size_t size);
std::string GameBase64Encode(const uint8_t* data, size_t size);
// Writes GameBase64Length(size) characters at out.
void GameBase64EncodeUtf16(const uint8_t* data, size_t size, char16_t* out);
// False (and nothing kept) for text that is not canonical Base64.
bool GameBase64Decode(const char* text, size_t length, std::vector<uint8_t>& out);

// False for a key that is not 16, 24 or 32 bytes long.
bool GameAesEcbEncrypt(const std::string& key, const uint8_t* data, size_t size, std::vector<uint8_t>& out);
enum GameDecryptResult
{
    kGameDecryptOk = 0,
    kGameDecryptBadKey,
    kGameDecryptBadLength, // not a whole number of blocks, or none
    kGameDecryptBadPadding,
};
GameDecryptResult GameAesEcbDecrypt(const std::string& key, const uint8_t* data, size_t size, std::vector<uint8_t>& out);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
bool GameIsValidUtf8(const uint8_t* data, size_t size);
