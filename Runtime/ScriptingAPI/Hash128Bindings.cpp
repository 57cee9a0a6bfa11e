/*
 * Gathers a hash's four unsigned words as signed ones, bits unchanged, and returns their
 * hexadecimal text as a managed string.
 */
#include "Runtime/ScriptingAPI/Hash128Bindings.h"

#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"

ManagedString* Hash128InternalHash128ToString(uint32_t u0, uint32_t u1, uint32_t u2, uint32_t u3)
{
    const int32_t words[4] = {static_cast<int32_t>(u0), static_cast<int32_t>(u1), static_cast<int32_t>(u2), static_cast<int32_t>(u3)};
    return ManagedStringFromUtf8(Hash128ToHexString(words).c_str());
}
