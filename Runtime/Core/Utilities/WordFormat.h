#pragma once

// Number parsing and printing, human-readable byte counts and printf-style
// formatting into strings.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// Spelled exactly as the console header spells it, so either may come first.
#ifndef QUARN_PRINTF_FORMAT
#if defined(__GNUC__)
#define QUARN_PRINTF_FORMAT(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define QUARN_PRINTF_FORMAT(fmt, first)
#endif
#endif

long StringToLong(const char* text);          // decimal, as atol; null gives 0
uint64_t StringToUInt64(const char* text);    // decimal unsigned; null gives 0

std::string IntToString(int value);
std::string UnsignedIntToString(unsigned int value);
std::string UInt64ToString(uint64_t value);

// Parses an optional sign, decimal digits and an optional "." with fraction
// digits; no exponent and no leading whitespace. outConsumed (when given)
// receives the number of characters used.
float SimpleStringToFloat(const char* text, int* outConsumed = nullptr);

// "511 B", "0.5 KB", "512.0 MB", "0.50 GB"; "Unknown" for a negative count.
std::string FormatBytes(int64_t bytes);

int VFormatToBuffer(char* buffer, size_t size, const char* format, va_list arguments);
// Output longer than 10239 characters is cut.
std::string VFormatString(const char* format, va_list arguments);
std::string FormatString(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
