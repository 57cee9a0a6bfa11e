/*
 * Forwards preference reads and writes to one process-wide backend pointer and layers text and
 * yes/no accessors on top. Without a backend, reads fall back to the caller's default, while
 * writes pass through BackendForWrite, which logs the key, and then return false. The yes/no
 * values are plain strings in the same store, so GetPrefBool and SetPrefBool must agree on kYes
 * and kNo.
 */
#include "Runtime/Core/Process/Preferences.h"

#include <atomic>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
    std::atomic<PlayerPrefsBackend*> gBackend{nullptr};

    const char kYes[] = "yes";
    const char kNo[] = "no";
}

void PlayerPrefs::SetBackend(PlayerPrefsBackend* backend)
{
    // Release pairs with the acquire in GetBackend: a thread that sees the new pointer also sees
    // the writes made to the backend before it was installed.
    gBackend.store(backend, std::memory_order_release);
}

PlayerPrefsBackend* PlayerPrefs::GetBackend()
{
    return gBackend.load(std::memory_order_acquire);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    // Loaded once into a local, so the pointer tested is the pointer used even if SetBackend runs
    // in between.
    PlayerPrefsBackend* backend = GetBackend();
    if (backend == nullptr)
        return defaultValue;
    return backend->GetString(key, defaultValue);
}

namespace
{
    PlayerPrefsBackend* BackendForWrite(const std::string& key)
    {
        PlayerPrefsBackend* backend = PlayerPrefs::GetBackend();
        if (backend == nullptr)
            LogFormat(kLogModeError, 0, "No preference store is installed; the preference '%s' was not stored", key.c_str());
        return backend;
    }
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    PlayerPrefsBackend* backend = BackendForWrite(key);
    return backend != nullptr && backend->SetString(key, value);
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    PlayerPrefsBackend* backend = GetBackend();
    return backend != nullptr ? backend->GetInt(key, defaultValue) : defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    PlayerPrefsBackend* backend = GetBackend();
    return backend != nullptr ? backend->GetFloat(key, defaultValue) : defaultValue;
}

bool PlayerPrefs::SetInt(const std::string& key, int value)
{
    PlayerPrefsBackend* backend = BackendForWrite(key);
    return backend != nullptr && backend->SetInt(key, value);
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    PlayerPrefsBackend* backend = BackendForWrite(key);
    return backend != nullptr && backend->SetFloat(key, value);
}

void PlayerPrefs::Sync()
{
    if (PlayerPrefsBackend* backend = GetBackend())
        backend->Sync();
}

std::string GetPrefString(const std::string& key)
{
    return PlayerPrefs::GetString(key, std::string());
}

bool GetPrefBool(const std::string& key, bool defaultValue)
{
    // The empty default matches neither word, so an absent key ends at defaultValue just as
    // unknown text does.
    const std::string value = PlayerPrefs::GetString(key, std::string());
    if (value == kYes)
        return true;
    if (value == kNo)
        return false;
    return defaultValue;
}

void SetPrefString(const std::string& key, const std::string& value)
{
    PlayerPrefs::SetString(key, value);
}

void SetPrefBool(const std::string& key, bool value)
{
    PlayerPrefs::SetString(key, value ? kYes : kNo);
}
