#pragma once

// The player preference store and the yes/no preference accessors over it.
//
// The store itself belongs to the platform layer, which installs it with
// PlayerPrefs::SetBackend when it starts. Until a backend is installed
// nothing is kept: reads give their default, writes fail with an error and
// Sync does nothing.

#include <string>

class PlayerPrefsBackend
{
public:
    virtual ~PlayerPrefsBackend() = default;
    // The stored text for key, or defaultValue when key holds no text.
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;
    virtual bool SetString(const std::string& key, const std::string& value) = 0;
    // The stored number when key holds one of an integer kind (GetInt) or of
    // a single- or double-precision kind (GetFloat); else defaultValue.
    virtual int GetInt(const std::string& key, int defaultValue) = 0;
    virtual float GetFloat(const std::string& key, float defaultValue) = 0;
    virtual bool SetInt(const std::string& key, int value) = 0;
    virtual bool SetFloat(const std::string& key, float value) = 0;
    // Writes pending changes to storage.
    virtual void Sync() = 0;
};

class PlayerPrefs
{
public:
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());
    static bool SetString(const std::string& key, const std::string& value);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    static void Sync();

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
