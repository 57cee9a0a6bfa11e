/*
 * Reads and writes player preferences through the shell's user defaults. Each call fetches the
 * store through Defaults and translates the key with PlayerPrefsKey; readers then check the kind
 * of the stored value before converting it. Without a store, reads give the caller's default,
 * writes log an error and return false, and Sync does nothing. The install functions connect one
 * shared instance to PlayerPrefs.
 */
#include "Runtime/Platform/iOS/PlayerPrefsStore.h"

#include <cstring>

#include "Kits/Shell/ShellUserDefaults.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
    // GetInt's integer kinds; "B" (bool) is not among them.
    const char kIntegerTypeCodes[] = "cCiIsSlLqQ";
}

std::string PlayerPrefsKey(const std::string& key)
{
    // Works on a copy, so the caller's key is unchanged: "a@b@@" is stored as "a_b__".
    std::string stored = key;
    for (char& c : stored)
    {
        if (c == '@')
            c = '_';
    }
    return stored;
}

UserDefaultsPlayerPrefs::UserDefaultsPlayerPrefs(ShellUserDefaults* defaults)
    : m_Defaults(defaults)
{
}

ShellUserDefaults* UserDefaultsPlayerPrefs::Defaults(const std::string& keyForWrite)
{
    // A non-empty keyForWrite marks the call as a write. Reads and Sync pass nothing and so stay
    // silent when there is no store.
    ShellUserDefaults* defaults = m_Defaults != nullptr ? m_Defaults : ShellStandardUserDefaults();
    if (defaults == nullptr && !keyForWrite.empty())
        LogFormat(kLogModeError, 0, "The user defaults are not available; the preference '%s' was not stored",
                  keyForWrite.c_str());
    return defaults;
}

std::string UserDefaultsPlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    ShellDefaultsValue value;
    ShellUserDefaults* defaults = Defaults();
    if (defaults == nullptr || !defaults->ObjectForKey(PlayerPrefsKey(key), value) || value.kind != ShellDefaultsValue::kString)
        return defaultValue;
    return value.text;
}

bool UserDefaultsPlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    // An empty key would look like a read to Defaults and suppress the error, so a placeholder is
    // passed for the log. The value itself is still stored under the real key.
    ShellUserDefaults* defaults = Defaults(key.empty() ? std::string("(empty)") : key);
    if (defaults == nullptr)
        return false;
    defaults->SetString(PlayerPrefsKey(key), value);
    return true;
}

int UserDefaultsPlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    ShellDefaultsValue value;
    ShellUserDefaults* defaults = Defaults();
    // The zero type code is ruled out before strchr, because strchr also finds the string's
    // terminator and would accept it as an integer kind.
    if (defaults == nullptr || !defaults->ObjectForKey(PlayerPrefsKey(key), value) || value.kind != ShellDefaultsValue::kNumber ||
        value.typeCode == '\0' || std::strchr(kIntegerTypeCodes, value.typeCode) == nullptr)
        return defaultValue;
    // The low 32 bits, as a wider integer converts to int.
    return static_cast<int>(value.integer);
}

float UserDefaultsPlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    ShellDefaultsValue value;
    ShellUserDefaults* defaults = Defaults();
    if (defaults == nullptr || !defaults->ObjectForKey(PlayerPrefsKey(key), value) || value.kind != ShellDefaultsValue::kNumber ||
        !ShellDefaultsValue::IsRealTypeCode(value.typeCode))
        return defaultValue;
    return static_cast<float>(value.real);
}

bool UserDefaultsPlayerPrefs::SetInt(const std::string& key, int value)
{
    ShellUserDefaults* defaults = Defaults(key.empty() ? std::string("(empty)") : key);
    if (defaults == nullptr)
        return false;
    defaults->SetInteger(PlayerPrefsKey(key), value);
    return true;
}

bool UserDefaultsPlayerPrefs::SetFloat(const std::string& key, float value)
{
    ShellUserDefaults* defaults = Defaults(key.empty() ? std::string("(empty)") : key);
    if (defaults == nullptr)
        return false;
    defaults->SetFloat(PlayerPrefsKey(key), value);
    return true;
}

void UserDefaultsPlayerPrefs::Sync()
{
    if (ShellUserDefaults* defaults = Defaults())
        defaults->Synchronize();
}

namespace
{
    UserDefaultsPlayerPrefs& StandardBackend()
    {
        // Made on first use with a null store, so it looks up the standard user defaults at each
        // call.
        static UserDefaultsPlayerPrefs backend;
        return backend;
    }
}

void InstallPlayerPrefsStore()
{
    PlayerPrefs::SetBackend(&StandardBackend());
}

void UninstallPlayerPrefsStore()
{
    // Clears the backend only if it is this one; a backend installed by someone else stays in
    // place.
    if (PlayerPrefs::GetBackend() == &StandardBackend())
        PlayerPrefs::SetBackend(nullptr);
}
