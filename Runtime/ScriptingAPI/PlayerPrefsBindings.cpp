/*
 * Forwards managed preference calls to PlayerPrefs: a key passes through StringArgument first, and
 * the stored number or success flag goes straight back, so no state is kept here.
 */
#include "Runtime/ScriptingAPI/PlayerPrefsBindings.h"

#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

Bool PlayerPrefsTrySetInt(ManagedString* key, int32_t value)
{
    // A refused write reaches managed code as a false result.
    return Bool::From(PlayerPrefs::SetInt(StringArgument(key), value));
}

Bool PlayerPrefsTrySetFloat(ManagedString* key, float value)
{
    return Bool::From(PlayerPrefs::SetFloat(StringArgument(key), value));
}

int32_t PlayerPrefsGetInt(ManagedString* key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(StringArgument(key), defaultValue);
}

float PlayerPrefsGetFloat(ManagedString* key, float defaultValue)
{
    return PlayerPrefs::GetFloat(StringArgument(key), defaultValue);
}

void PlayerPrefsSave()
{
    PlayerPrefs::Sync();
}
