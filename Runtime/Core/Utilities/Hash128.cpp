#include "Runtime/Core/Utilities/Hash128.h"

#include "Runtime/Core/Utilities/StringUtility.h"

std::string Hash128ToHexString(const Hash128& hash)
{
    return BytesToHexString(hash.bytes, sizeof(hash.bytes));
}

std::string Hash128ToHexString(const int32_t words[4])
{
    return BytesToHexString(words, 4 * sizeof(int32_t));
}
