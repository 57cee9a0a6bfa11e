#pragma once

// The player preference store and the yes/no preference accessors over it.
//
// The store itself belongs to the platform layer, which installs it with
// PlayerPrefs::SetBackend when it starts. Until a backend is installed
// nothing is kept: reads give their default and writes fail with an error.

#include <string>

class PlayerPrefsBackend
{
public:
    virtual ~PlayerPrefsBackend() = default;
    // The stored text for key, or defaultValue when key holds no text.
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;
    virtual bool SetString(const std::string& key, const std::string& value) = 0;
};

class PlayerPrefs
{
public:
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());
    static bool SetString(const std::string& key, const std::string& value);

    // The backend is not owned; pass null to remove it. The caller keeps it
    // alive while it is installed.
    static void SetBackend(PlayerPrefsBackend* backend);
    static PlayerPrefsBackend* GetBackend();
};

std::string GetPrefString(const std::string& key);
// "yes" gives true and "no" false (exact spelling); anything else, an absent
// key included, gives defaultValue.
bool GetPrefBool(const std::string& key, bool defaultValue);
void SetPrefString(const std::string& key, const std::string& value);
// Stores "yes" or "no".
void SetPrefBool(const std::string& key, bool value);
