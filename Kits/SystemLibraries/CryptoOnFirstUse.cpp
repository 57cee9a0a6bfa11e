// OpenSSL libcrypto's functions the program calls, each forwarding to the
// function of libcrypto opened at the first call (see LibraryOnFirstUse.h).
// The header's declarations are C declarations, so a definition whose
// signature differs from its declaration does not compile.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "Kits/SystemLibraries/LibraryOnFirstUse.h"

// Defines the random, cipher, digest and HMAC functions under OpenSSL's own names, all routed
// through CryptoLibrary(). Cipher and digest descriptions come from forwarded getters such as
// EVP_aes_128_ecb and go back into forwarded calls such as EVP_EncryptInit_ex, so both ends meet
// in the same opened library. Contexts and return codes pass through as they are, which leaves
// checking results and freeing contexts to the caller.
#define QUARN_CRYPTO(result, name, parameters, arguments)                                                       \
    QUARN_FIRST_USE_FORWARD(CryptoLibrary(), result, name, parameters, arguments)

extern "C" {

// CRYPTO_memcmp returns 0 for equal buffers, but unlike memcmp its other results give no order. In
// the cipher calls, Update and Final each report their own output length, and the caller adds
// them: with OpenSSL's default padding, 20 bytes under AES give 16 from EncryptUpdate and 16 from
// EncryptFinal_ex, 32 in all.
QUARN_CRYPTO(int, CRYPTO_memcmp, (const void* a, const void* b, size_t length), (a, b, length))
QUARN_CRYPTO(void, OPENSSL_cleanse, (void* pointer, size_t length), (pointer, length))
QUARN_CRYPTO(int, RAND_bytes, (unsigned char* buffer, int count), (buffer, count))
QUARN_CRYPTO(EVP_CIPHER_CTX*, EVP_CIPHER_CTX_new, (void), ())
QUARN_CRYPTO(void, EVP_CIPHER_CTX_free, (EVP_CIPHER_CTX * context), (context))
QUARN_CRYPTO(int, EVP_EncryptInit_ex,
             (EVP_CIPHER_CTX * context, const EVP_CIPHER* cipher, ENGINE* engine, const unsigned char* key,
              const unsigned char* iv),
             (context, cipher, engine, key, iv))
QUARN_CRYPTO(int, EVP_EncryptUpdate,
             (EVP_CIPHER_CTX * context, unsigned char* out, int* outLength, const unsigned char* in, int inLength),
             (context, out, outLength, in, inLength))
QUARN_CRYPTO(int, EVP_EncryptFinal_ex, (EVP_CIPHER_CTX * context, unsigned char* out, int* outLength),
             (context, out, outLength))
QUARN_CRYPTO(int, EVP_DecryptInit_ex,
             (EVP_CIPHER_CTX * context, const EVP_CIPHER* cipher, ENGINE* engine, const unsigned char* key,
              const unsigned char* iv),
             (context, cipher, engine, key, iv))
QUARN_CRYPTO(int, EVP_DecryptUpdate,
             (EVP_CIPHER_CTX * context, unsigned char* out, int* outLength, const unsigned char* in, int inLength),
             (context, out, outLength, in, inLength))
QUARN_CRYPTO(int, EVP_DecryptFinal_ex, (EVP_CIPHER_CTX * context, unsigned char* out, int* outLength),
             (context, out, outLength))
QUARN_CRYPTO(int, EVP_Digest,
             (const void* data, size_t count, unsigned char* digest, unsigned int* size, const EVP_MD* type,
              ENGINE* engine),
             (data, count, digest, size, type, engine))
QUARN_CRYPTO(const EVP_CIPHER*, EVP_aes_128_ecb, (void), ())
QUARN_CRYPTO(const EVP_CIPHER*, EVP_aes_192_ecb, (void), ())
QUARN_CRYPTO(const EVP_CIPHER*, EVP_aes_256_ecb, (void), ())
QUARN_CRYPTO(const EVP_MD*, EVP_md5, (void), ())
QUARN_CRYPTO(const EVP_MD*, EVP_sha1, (void), ())
QUARN_CRYPTO(const EVP_MD*, EVP_sha256, (void), ())
QUARN_CRYPTO(unsigned char*, HMAC,
             (const EVP_MD* type, const void* key, int keyLength, const unsigned char* data, size_t dataLength,
              unsigned char* digest, unsigned int* digestLength),
             (type, key, keyLength, data, dataLength, digest, digestLength))

}  // extern "C"
