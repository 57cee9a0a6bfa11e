#include "Runtime/Platform/iOS/Digests.h"

#include <openssl/evp.h>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
    // One-shot digest; false (with an error logged) only when the library
    // fails, which it does not for these algorithms short of running out of
    // memory.
    bool Digest(const EVP_MD* algorithm, const void* data, size_t length, unsigned char* output)
    {
        static const unsigned char kNothing = 0;
        unsigned int size = 0;
        if (EVP_Digest(data != nullptr ? data : &kNothing, data != nullptr ? length : 0, output, &size, algorithm, nullptr) == 1)
            return true;
        LogFormat(kLogModeError, 0, "Digest computation failed");
        return false;
    }
}

std::string Sha1HexDigest(const void* data, size_t length)
{
    unsigned char digest[20] = {};
    Digest(EVP_sha1(), data, length, digest);
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(40);
    for (unsigned char byte : digest)
    {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

bool Md5Digest(const void* data, size_t length, uint8_t output[16])
{
    unsigned char digest[16] = {};
    Digest(EVP_md5(), data, length, digest);
    for (int i = 0; i < 16; ++i)
        output[i] = digest[i];
    return true;
}
