// The engine's preference store on this platform: the player preferences
// kept in the shell's user defaults (Kits/Shell/ShellUserDefaults.h).
//
// Keys are the caller's with every "@" stored as "_" (so a key with "@" and
// the same key with "_" name one value). Integers are stored as numbers of
// kind "q", floats of kind "f", strings as strings. A read takes only values
// of its own kind: GetInt a number of an integer kind ("cCiIsSlLqQ"),
// GetFloat a number of kind "f" or "d", GetString a string; anything else,
// and a missing key, gives the default. Sync writes the user defaults to
// disk; values survive a restart once synchronised.
#pragma once

#include <string>

#include "Runtime/Core/Process/Preferences.h"

class ShellUserDefaults;

class UserDefaultsPlayerPrefs : public PlayerPrefsBackend
{
public:
    // Over the given store; null means the application's standard store,
    // looked up at each call.
    explicit UserDefaultsPlayerPrefs(ShellUserDefaults* defaults = nullptr);

    std::string GetString(const std::string& key, const std::string& defaultValue) override;
    bool SetString(const std::string& key, const std::string& value) override;
    int GetInt(const std::string& key, int defaultValue) override;
    float GetFloat(const std::string& key, float defaultValue) override;
    bool SetInt(const std::string& key, int value) override;
    bool SetFloat(const std::string& key, float value) override;
    void Sync() override;

private:
    // Null (with an error logged for writes) when there is no store.
    ShellUserDefaults* Defaults(const std::string& keyForWrite = std::string());

    ShellUserDefaults* m_Defaults;
};

// The stored form of a key: every "@" replaced by "_".
std::string PlayerPrefsKey(const std::string& key);

// Installs the store over the standard user defaults as the engine's
// preference backend (one process-wide instance); uninstalling puts back no
// backend at all.
void InstallPlayerPrefsStore();
void UninstallPlayerPrefsStore();
