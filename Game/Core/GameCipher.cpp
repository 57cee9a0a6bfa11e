/*
 * Turns bytes into Base64 text and back, encrypts and decrypts with AES in ECB mode through
 * OpenSSL, and checks bytes for well-formed UTF-8. The length of the key alone selects the AES
 * variant, and the same table decides which lengths count as valid. The functions that fill an
 * output vector clear it first and swap the result in only on success, so a failed call leaves it
 * empty.
 */
#include "Game/Core/GameCipher.h"

#include <openssl/evp.h>

#include <memory>

#ifndef QUARN_GAME_CIPHER_KEY
#define QUARN_GAME_CIPHER_KEY "QuarnGame-save-file-cipher-2026!"
#endif

namespace
{
// The position of a character is its six-bit value. Base64Value computes the inverse, so the two
// have to agree.
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // Everything else, including '=', which the decoder handles before it asks for a value.
    return -1;
}

// Lengths are in bytes; null marks a length AES does not take.
const EVP_CIPHER* EcbCipherForKey(size_t length)
{
    switch (length)
    {
    case 16:
        return EVP_aes_128_ecb();
    case 24:
        return EVP_aes_192_ecb();
    case 32:
        return EVP_aes_256_ecb();
    default:
        return nullptr;
    }
}

// Frees the context on every return path, the early failures included.
struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
typedef std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> CipherContext;
}  // namespace

const std::string& GameCipherKey()
{
    static const std::string key(QUARN_GAME_CIPHER_KEY);
    return key;
}

bool GameCipherKeyLengthValid(size_t length)
{
    return EcbCipherForKey(length) != nullptr;
}

namespace
{
// Writes the Base64 text of the bytes at out (GameBase64Length characters).
template<class Char>
void Base64EncodeInto(const uint8_t* data, size_t size, Char* out)
{
    size_t i = 0;
    for (; i + 3 <= size; i += 3)
    {
        // Three bytes become four six-bit indexes: 4D 61 6E gives 19, 22, 5, 46, written as
        // "TWFu".
        const uint32_t group = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        out[0] = static_cast<Char>(kBase64Alphabet[(group >> 18) & 63]);
        out[1] = static_cast<Char>(kBase64Alphabet[(group >> 12) & 63]);
        out[2] = static_cast<Char>(kBase64Alphabet[(group >> 6) & 63]);
        out[3] = static_cast<Char>(kBase64Alphabet[group & 63]);
        out += 4;
    }
    const size_t rest = size - i;
    if (rest == 0)
        return;
    // One or two bytes remain and the missing ones count as zero: 4D gives "TQ==", and 4D 61 gives
    // "TWE=".
    const uint32_t group = (uint32_t(data[i]) << 16) | (rest == 2 ? uint32_t(data[i + 1]) << 8 : 0u);
    out[0] = static_cast<Char>(kBase64Alphabet[(group >> 18) & 63]);
    out[1] = static_cast<Char>(kBase64Alphabet[(group >> 12) & 63]);
    out[2] = static_cast<Char>(rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=');
    out[3] = static_cast<Char>('=');
}
}  // namespace

size_t GameBase64Length(size_t size)
{
    // Rounds up to whole groups of three: 0 bytes need 0 characters, 1 to 3 need 4, and 4 need 8.
    return (size + 2) / 3 * 4;
}

std::string GameBase64Encode(const uint8_t* data, size_t size)
{
    std::string text(GameBase64Length(size), '\0');
    Base64EncodeInto(data, size, text.data());
    return text;
}

void GameBase64EncodeUtf16(const uint8_t* data, size_t size, char16_t* out)
{
    // The caller provides room for GameBase64Length units; no terminator is written.
    Base64EncodeInto(data, size, out);
}

bool GameBase64Decode(const char* text, size_t length, std::vector<uint8_t>& out)
{
    out.clear();
    // Unpadded text is refused here. Empty text passes and decodes to no bytes.
    if (length % 4 != 0)
        return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(length / 4 * 3);
    for (size_t i = 0; i < length; i += 4)
    {
        const bool last = i + 4 == length;
        int values[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j)
        {
            const char c = text[i + j];
            // Padding is accepted only as the third or fourth character of the last group.
            if (c == '=' && last && j >= 2)
            {
                // Zero keeps the padded position from adding bits to the group.
                values[j] = 0;
                ++padding;
                continue;
            }
            // A character after padding, or padding anywhere else.
            if (padding != 0)
                return false;
            values[j] = Base64Value(c);
            if (values[j] < 0)
                return false;
        }
        // For "TQ==" the group is 4D0000 and yields the single byte 4D. "TR==" gives 4D1000, whose
        // low 16 bits are not zero, and is refused.
        const uint32_t group = (uint32_t(values[0]) << 18) | (uint32_t(values[1]) << 12) | (uint32_t(values[2]) << 6) | values[3];
        // Canonical form: the bits the padding drops are zero.
        if ((padding == 1 && (group & 0xff) != 0) || (padding == 2 && (group & 0xffff) != 0))
            return false;
        bytes.push_back(static_cast<uint8_t>(group >> 16));
        if (padding < 2)
            bytes.push_back(static_cast<uint8_t>(group >> 8));
        if (padding < 1)
            bytes.push_back(static_cast<uint8_t>(group));
    }
    out.swap(bytes);
    return true;
}

bool GameAesEcbEncrypt(const std::string& key, const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    out.clear();
    const EVP_CIPHER* cipher = EcbCipherForKey(key.size());
    if (cipher == nullptr)
        return false;
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_EncryptInit_ex(context.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr) != 1)
        return false;
    // OpenSSL's default padding adds 1 to 16 bytes, so 5 bytes become 16 and 16 become 32. Even
    // empty input yields one block.
    std::vector<uint8_t> bytes(size + 16);
    int written = 0, finished = 0;
    if (EVP_EncryptUpdate(context.get(), bytes.data(), &written, data, static_cast<int>(size)) != 1 ||
        EVP_EncryptFinal_ex(context.get(), bytes.data() + written, &finished) != 1)
        return false;
    bytes.resize(static_cast<size_t>(written + finished));
    out.swap(bytes);
    return true;
}

GameDecryptResult GameAesEcbDecrypt(const std::string& key, const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    out.clear();
    const EVP_CIPHER* cipher = EcbCipherForKey(key.size());
    if (cipher == nullptr)
        return kGameDecryptBadKey;
    // Padding makes encrypted data at least one block long and a multiple of 16.
    if (size == 0 || size % 16 != 0)
        return kGameDecryptBadLength;
    CipherContext context(EVP_CIPHER_CTX_new());
    // A context that could not be created is reported as a bad key as well.
    if (!context || EVP_DecryptInit_ex(context.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr) != 1)
        return kGameDecryptBadKey;
    std::vector<uint8_t> bytes(size + 16);
    int written = 0, finished = 0;
    if (EVP_DecryptUpdate(context.get(), bytes.data(), &written, data, static_cast<int>(size)) != 1)
        return kGameDecryptBadLength;
    // The last block is held back until this call, which checks its padding and strips it.
    if (EVP_DecryptFinal_ex(context.get(), bytes.data() + written, &finished) != 1)
        return kGameDecryptBadPadding;
    bytes.resize(static_cast<size_t>(written + finished));
    out.swap(bytes);
    return kGameDecryptOk;
}

bool GameIsValidUtf8(const uint8_t* data, size_t size)
{
    size_t i = 0;
    while (i < size)
    {
        const uint8_t lead = data[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        // The number of bytes after the lead, the code point built so far, and the smallest code
        // point that needs this length.
        size_t count;
        uint32_t value, minimum;
        if ((lead & 0xe0) == 0xc0)
            count = 1, value = lead & 0x1f, minimum = 0x80;
        else if ((lead & 0xf0) == 0xe0)
            count = 2, value = lead & 0x0f, minimum = 0x800;
        else if ((lead & 0xf8) == 0xf0)
            count = 3, value = lead & 0x07, minimum = 0x10000;
        else
            return false;
        // Counts the bytes left after the lead, so a sequence cut off at the end is refused before
        // it is read.
        if (size - i - 1 < count)
            return false;
        for (size_t j = 1; j <= count; ++j)
        {
            if ((data[i + j] & 0xc0) != 0x80)
                return false;
            // Each further byte adds six bits: E2 82 AC builds 2, then 82, then 20AC.
            value = (value << 6) | (data[i + j] & 0x3f);
        }
        // Refuses overlong forms, values past the Unicode range and surrogates: C0 80 gives 0,
        // below its minimum of 80 hex, and ED A0 80 gives D800.
        if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;
        i += count + 1;
    }
    return true;
}
