// The preferences the connect layer keeps: numbers as decimal text.
#pragma once

#include <cstdint>
#include <string>

// The value of the leading decimal digits of the stored text; the default
// when the key holds none, 0 when the text does not start with a digit.
uint64_t GetConnectPrefUInt64(const std::string& key, uint64_t defaultValue = 0);
// Stores "%llu" of the value (no flush).
void SetConnectPrefUInt64(const std::string& key, uint64_t value);
// The value of the leading decimal digits (0 when none); stops before an
// overflow.
uint64_t ConnectStringToUInt64(const std::string& text);
