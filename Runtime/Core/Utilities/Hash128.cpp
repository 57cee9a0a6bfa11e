/*
 * Orders and prints 16-byte hashes and holds the field names that Hash128::Transfer passes along
 * with each byte. Comparison assembles its words by shifting, so the order is the same on hosts of
 * either byte order.
 */
#include "Runtime/Core/Utilities/Hash128.h"

#include "Runtime/Core/Utilities/StringUtility.h"

const char* const Hash128::kByteFieldNames[16] = {
    "bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
    "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]",
};

namespace
{
uint64_t LoadWordLittleEndian(const uint8_t* bytes)
{
    uint64_t word = 0;
    // Goes from the last byte down so that bytes[0] ends up lowest: 1, 2 and six zeros give 0x0201
    // = 513.
    for (int i = 7; i >= 0; --i)
        word = (word << 8) | bytes[i];
    return word;
}
}  // namespace

bool Hash128Less(const Hash128& a, const Hash128& b)
{
    const uint64_t a0 = LoadWordLittleEndian(a.bytes), b0 = LoadWordLittleEndian(b.bytes);
    if (a0 != b0)
        return a0 < b0;
    return LoadWordLittleEndian(a.bytes + 8) < LoadWordLittleEndian(b.bytes + 8);
}

std::string Hash128ToHexString(const Hash128& hash)
{
    return BytesToHexString(hash.bytes, sizeof(hash.bytes));
}

std::string Hash128ToHexString(const int32_t words[4])
{
    return BytesToHexString(words, 4 * sizeof(int32_t));
}
