#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdlib>
#include <cstring>

const char* MakePPtrTypeString(const char* className)
{
    std::string name = "PPtr<";
    name += className;
    name += ">";
    if (const char* common = FindCommonString(name.c_str()))
        return common;
    // One copy per PPtr class for the life of the process; outside the
    // memory manager because it outlives its shut-down.
    char* copy = static_cast<char*>(std::malloc(name.size() + 1));
    if (copy == nullptr)
        return CommonString::gLiteral_PPtr_Object;
    std::memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}
