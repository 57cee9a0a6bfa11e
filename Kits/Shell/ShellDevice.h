// The device the shell reports to the engine: hardware model, names, system
// version, preferred language, processor count, and what the engine derives
// from the model (device generation, screen density, stylus support).
//
// Linux has no device of the target platform, so the shell reports an
// emulated one, described by a ShellDeviceProfile. The default profile is
// worked out once from the environment:
//   model              QUARN_DEVICE_MODEL, else the machine name uname gives
//                      ("x86_64": what the platform's simulator reports too)
//   device name        QUARN_DEVICE_NAME, else the host name
//   system name        "iOS"
//   system version     QUARN_SYSTEM_VERSION, else "10.3"
//   preferred language QUARN_PREFERRED_LANGUAGE, else the POSIX locale
//                      (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) in the platform's
//                      form ("pt_BR.UTF-8" -> "pt-BR"); none for "C"/"POSIX"
//
// Every answer is computed once and kept; the texts stay valid for the
// process's life. ShellSetDeviceProfile replaces the device (tests and hosts
// that emulate a particular model): cached answers are dropped, and texts
// handed out earlier stay valid. Safe from any thread.
#pragma once

#include <cstdint>
#include <string>

struct ShellDeviceProfile
{
    std::string model;             // the "hw.machine" text, e.g. "iPhone9,1"
    std::string deviceName;
    std::string systemName;
    std::string systemVersion;
    std::string preferredLanguage; // e.g. "pt-BR"; empty when there is none
};

// The profile from the environment, as described above (not cached).
ShellDeviceProfile ShellDefaultDeviceProfile();
// The profile in force: the default until one is set.
ShellDeviceProfile ShellGetDeviceProfile();
void ShellSetDeviceProfile(const ShellDeviceProfile& profile);
// Goes back to the default profile, read again from the environment.
void ShellResetDeviceProfile();
// Changes each time the profile is replaced, so that callers caching answers
// derived from it can tell.
uint32_t ShellGetDeviceProfileVersion();

// A POSIX locale name ("pt_BR.UTF-8", "de_DE@euro", "zh_TW") as the platform
// writes a preferred language ("pt-BR", "de-DE", "zh-Hant-TW"); Chinese gets
// the script the region uses, Hong Kong stays "zh-HK". "" for "C", "POSIX"
// and empty names.
std::string PreferredLanguageFromLocale(const char* locale);

const char* ShellGetDeviceModel();
const char* ShellGetDeviceName();
const char* ShellGetSystemName();
const char* ShellGetSystemVersion();
// Numeric comparison of version texts, number by number ("9.3.5" is below
// "10.0", "7.0" equals "7"): -1, 0 or 1.
int ShellCompareVersions(const char* a, const char* b);
// Null when the device has no preferred language.
const char* ShellGetPreferredLanguage();

// Online processors; kept once positive, else the failed answer (0).
int ShellGetProcessorCount();

// The device generation code of the model; 0 for a model of no known family.
int ShellGetDeviceGeneration();
// 163, 326, 132, 264 or 401 by generation; 0 for any other generation.
float ShellGetScreenDPI();
// Generations 27 and 30.
bool ShellIsStylusCapableDevice();

// The tables behind the three above.
int DeviceGenerationForModel(const char* model);
float ScreenDPIForGeneration(int generation);

// Linux has no advertising framework: no identifier, tracking off.
const char* ShellGetAdvertisingIdentifier();
bool ShellIsAdvertisingTrackingEnabled();

// The application's idle timer (the screen dims and sleeps while it runs);
// enabled at start. The host reads it to allow or hold off the screen saver.
bool ShellIsIdleTimerDisabled();
void ShellSetIdleTimerDisabled(bool disabled);
