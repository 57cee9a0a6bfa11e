// Test support: a preference store in which every key reads its default and
// every write is accepted and forgotten. Tests install it where the code
// under test reads preferences (the game's language, its switches) but the
// stored values do not matter.
#pragma once

#include <string>

#include "Runtime/Core/Process/Preferences.h"

class DefaultPlayerPrefs : public PlayerPrefsBackend
{
public:
    std::string GetString(const std::string&, const std::string& defaultValue) override { return defaultValue; }
    bool SetString(const std::string&, const std::string&) override { return true; }
    int GetInt(const std::string&, int defaultValue) override { return defaultValue; }
    float GetFloat(const std::string&, float defaultValue) override { return defaultValue; }
    bool SetInt(const std::string&, int) override { return true; }
    bool SetFloat(const std::string&, float) override { return true; }
    void Sync() override {}
};
