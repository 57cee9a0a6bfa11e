// The engine's side of the platform queries: paths, device identity,
// hardware figures, language and identifiers, converted to engine values
// and kept. The shell's answers come from Kits/Shell; every value is worked
// out once per process (answers derived from the shell's device are worked
// out again only when the shell's device profile is replaced, which tests
// do). Main thread, like the shell, though any thread may read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Language numbers of the scripting API's SystemLanguage.
enum SystemLanguage : int32_t
{
    kSystemLanguageChinese = 6,
    kSystemLanguageEnglish = 10,
    kSystemLanguagePortuguese = 28,
    kSystemLanguageChineseSimplified = 40,
    kSystemLanguageChineseTraditional = 41,
    kSystemLanguageUnknown = 42,
};

// The language number of the first preferred language (kept).
int GetSystemLanguage();
// The rule behind it: "zh-Hans" 40, "zh-Hant" and "zh-HK" 41 by prefix, else
// by the first two letters; 42 for null, an empty text or a language outside
// the table.
int SystemLanguageForPreferredLanguage(const char* preferredLanguage);
// The two-letter code of a language number; "" for any number without one
// (40 to 42 among them).
const char* LanguageToISOCode(int language);

// Forwarded to the shell (texts are copies).
std::string GetDeviceModel();
std::string GetDeviceName();
std::string GetSystemName();
std::string GetSystemVersion();
// The vendor identifier; "" when the shell has none.
std::string GetDeviceUniqueIdentifier();
std::string GetDocumentsPath();
std::string GetCachesPath();
// "%s %s" of system name and version.
std::string GetOperatingSystem();

// The hardware model begins with "iPhone".
bool IsIPhoneDevice();
// Installed memory in MiB, kept once non-zero; 0 when it cannot be read.
int GetPhysicalMemoryMB();
// The processor's architecture name; "UNKNOWN" when the system names none.
std::string GetProcessorType();
// Not known on this platform: 0.
int GetProcessorFrequencyMHz();
// The monotonic clock in seconds from its first call is the core's
// GetMonotonicSeconds (Runtime/Core/Threads/TicksToNanoseconds.h), the
// processor count the core's GetProcessorCount.

// This platform's number in the scripting API and analytics reports, and
// its player's name.
enum { kRuntimePlatformIPhonePlayer = 8 };
int GetRuntimePlatform();
const char* GetPlayerPlatformName(); // "iPhonePlayer"

// The file system's attribute flags: only bits 1 (exclude from backup) and
// 8 (change the exclusion) mean anything. When the mask holds 1 or 8, and
// the mask holds 8 or the values hold 1 or 8, sets or clears the shell's
// exclude-from-backup attribute (set when the values hold 1 or 8) and
// answers whether that worked; otherwise true without doing anything.
bool PlatformSetFileFlags(const char* path, uint32_t mask, uint32_t values);

// The application's version text from the bundle's information record:
// "CFBundleShortVersionString", else "CFBundleVersion"; "" when it states
// neither. The shell reads the record once and keeps it.
std::string GetApplicationVersion();
// Asks the application to open the URL (UTF-8); a text that does not make a
// URL opens nothing. Nothing is reported back.
void OpenURL(const std::string& url);

// The application's idle timer (the screen manager's sleep timeout).
bool IsIdleTimerEnabled();
void SetIdleTimerEnabled(bool enabled);

// The system fonts the font module falls back to, in order.
const char* const* GetSystemFallbackFontNames(size_t& count);
