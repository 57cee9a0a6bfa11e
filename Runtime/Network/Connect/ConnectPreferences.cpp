#include "Runtime/Network/Connect/ConnectPreferences.h"

#include <cinttypes>
#include <cstdio>

#include "Runtime/Core/Process/Preferences.h"

uint64_t ConnectStringToUInt64(const std::string& text)
{
    uint64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            break;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            break;
        value = value * 10 + digit;
    }
    return value;
}

uint64_t GetConnectPrefUInt64(const std::string& key, uint64_t defaultValue)
{
    char fallback[32];
    std::snprintf(fallback, sizeof(fallback), "%" PRIu64, defaultValue);
    return ConnectStringToUInt64(PlayerPrefs::GetString(key, fallback));
}

void SetConnectPrefUInt64(const std::string& key, uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%" PRIu64, value);
    PlayerPrefs::SetString(key, text);
}
