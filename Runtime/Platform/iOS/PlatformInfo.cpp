/*
 * Answers the engine's questions about the device, system, language, folders and application,
 * mostly by asking the shell and turning its C texts into strings the caller owns. Text queries go
 * to the shell on each call, with null turned into an empty string. The language and the iPhone
 * check are kept in a DeviceAnswer, which works them out again when the shell's device profile
 * version changes. The memory figure is kept in an atomic once it is known. The remaining
 * functions pass file flags, URLs and the idle timer on to the shell, or return fixed values.
 */
#include "Runtime/Platform/iOS/PlatformInfo.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "Kits/Shell/ShellBundleInfo.h"
#include "Kits/Shell/ShellDevice.h"
#include "Kits/Shell/ShellOpenURL.h"
#include "Kits/Shell/ShellPaths.h"
#include "Kits/Shell/ShellVendorIdentifier.h"

namespace
{
    struct LanguagePrefix
    {
        const char* prefix;
        int language;
    };

    // Tested before the two-letter codes.
    const LanguagePrefix kChinesePrefixes[] = {
        {"zh-Hans", 40},
        {"zh-Hant", 41},
        {"zh-HK", 41},
    };

    // Several codes may share a number: "he" and "iw" give 17, "id" and "in" 20, "no" and "nb" 26.
    // "hr" and "sr" both give 31, which LanguageToISOCode turns back into "hr".
    const LanguagePrefix kTwoLetterCodes[] = {
        {"af", 0}, {"ar", 1}, {"eu", 2}, {"be", 3}, {"bg", 4}, {"ca", 5}, {"zh", 6}, {"hr", 31}, {"cs", 7},
        {"da", 8}, {"nl", 9}, {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15},
        {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21},
        {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28},
        {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36},
        {"tr", 37}, {"uk", 38}, {"vi", 39},
    };

    // Indexed by language number.
    const char* const kISOCodes[] = {
        "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
        "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
        "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi",
    };

    // The order is the order of fallback, so a new font belongs at the place where it should be
    // tried, ahead of ".LastResort".
    const char* const kFallbackFontNames[] = {
        "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo", ".Sukhumvit Set UI",
        "AppleGothic", "Noto Sans Yi", "Helvetica", "Helvetica Neue", "Arial Hebrew", "Kohinoor Devanagari",
        "Kohinoor Bangla", "Kohinoor Telugu", "Lao Sangam MN", ".LastResort",
    };

    const uint32_t kBitExcludeFromBackup = 1;
    const uint32_t kBitChangeExcludeFromBackup = 8;

    // An answer derived from the shell's device, worked out again when the
    // device profile is replaced.
    template<class T>
    class DeviceAnswer
    {
    public:
        // The lock is held while compute runs, so threads that ask at the same time wait for one
        // result. The mutex is not recursive: compute must not ask the same DeviceAnswer again.
        template<class Compute>
        T Get(Compute compute)
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Read before compute runs. If the profile is replaced meanwhile, the older version is
            // stored and the next call works the value out again.
            const uint32_t version = ShellGetDeviceProfileVersion();
            // The flag is needed besides the version, because a first version of 0 would equal the
            // initial m_Version and pass off the empty value as an answer.
            if (!m_Known || m_Version != version)
            {
                m_Value = compute();
                m_Version = version;
                m_Known = true;
            }
            return m_Value;
        }

    private:
        std::mutex m_Mutex;
        bool m_Known = false;
        uint32_t m_Version = 0;
        T m_Value{};
    };

    // Constructing a std::string from a null pointer is undefined, so null becomes an empty text
    // here.
    std::string Copy(const char* text)
    {
        return text != nullptr ? std::string(text) : std::string();
    }

    int ReadPhysicalMemoryMB()
    {
        // sysconf answers -1 for a figure it does not know, hence the tests for above zero. The
        // product is formed in 64 bits: 1,048,576 pages of 4096 bytes are 4 GiB, and the shift by
        // 20 gives 4096.
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0)
            return static_cast<int>((static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize)) >> 20);
        struct sysinfo info;
        // totalram counts units of mem_unit bytes, so it has to be multiplied before the shift to
        // MiB.
        if (sysinfo(&info) == 0 && info.totalram > 0)
            return static_cast<int>((static_cast<uint64_t>(info.totalram) * info.mem_unit) >> 20);
        return 0;
    }
}

int SystemLanguageForPreferredLanguage(const char* preferredLanguage)
{
    if (preferredLanguage == nullptr || preferredLanguage[0] == '\0')
        return kSystemLanguageUnknown;
    for (const LanguagePrefix& entry : kChinesePrefixes)
    {
        // The whole prefix has to match, and whatever follows is ignored: "zh-Hant-TW" gives 41.
        // "zh-TW" matches no entry here and falls through to "zh", which is 6.
        if (std::strncmp(preferredLanguage, entry.prefix, std::strlen(entry.prefix)) == 0)
            return entry.language;
    }
    for (const LanguagePrefix& entry : kTwoLetterCodes)
    {
        // Only two characters count, so "pt-BR" and "pt" both give 28. The comparison is
        // case-sensitive.
        if (std::strncmp(preferredLanguage, entry.prefix, 2) == 0)
            return entry.language;
    }
    return kSystemLanguageUnknown;
}

int GetSystemLanguage()
{
    static DeviceAnswer<int> answer;
    return answer.Get([] { return SystemLanguageForPreferredLanguage(ShellGetPreferredLanguage()); });
}

const char* LanguageToISOCode(int language)
{
    const int count = static_cast<int>(sizeof(kISOCodes) / sizeof(kISOCodes[0]));
    // The table has 40 entries, so 39 ("vi") is the last number with a code; negative numbers are
    // turned away too.
    return language >= 0 && language < count ? kISOCodes[language] : "";
}

std::string GetDeviceModel()
{
    return Copy(ShellGetDeviceModel());
}

std::string GetDeviceName()
{
    return Copy(ShellGetDeviceName());
}

std::string GetSystemName()
{
    return Copy(ShellGetSystemName());
}

std::string GetSystemVersion()
{
    return Copy(ShellGetSystemVersion());
}

std::string GetDeviceUniqueIdentifier()
{
    return Copy(ShellGetVendorIdentifier());
}

std::string GetDocumentsPath()
{
    return Copy(ShellGetDocumentsPath());
}

std::string GetCachesPath()
{
    return Copy(ShellGetCachesPath());
}

std::string GetOperatingSystem()
{
    // The space is added even when a part is empty, so a missing version leaves the name with a
    // trailing space.
    return GetSystemName() + " " + GetSystemVersion();
}

bool IsIPhoneDevice()
{
    static DeviceAnswer<bool> answer;
    return answer.Get([] {
        const char* model = ShellGetDeviceModel();
        // Compares six characters: "iPhone12,1" passes and "iPad8,1" does not.
        return model != nullptr && std::strncmp(model, "iPhone", 6) == 0;
    });
}

int GetPhysicalMemoryMB()
{
    // 0 stands for not yet known, so a failed reading is tried again on the next call. Threads
    // that arrive together may each read the figure, which does no more than store it twice.
    static std::atomic<int> cached{0};
    const int known = cached.load();
    if (known != 0)
        return known;
    const int megabytes = ReadPhysicalMemoryMB();
    if (megabytes != 0)
        cached.store(megabytes);
    return megabytes;
}

std::string GetProcessorType()
{
    struct utsname names;
    // The returned string is a copy, as names lives only until the function ends.
    if (uname(&names) == 0 && names.machine[0] != '\0')
        return names.machine;
    return "UNKNOWN";
}

int GetProcessorFrequencyMHz()
{
    return 0;
}

int GetRuntimePlatform()
{
    return kRuntimePlatformIPhonePlayer;
}

const char* GetPlayerPlatformName()
{
    return "iPhonePlayer";
}

bool PlatformSetFileFlags(const char* path, uint32_t mask, uint32_t values)
{
    const uint32_t meaningful = kBitExcludeFromBackup | kBitChangeExcludeFromBackup;
    if ((mask & meaningful) == 0)
        return true;
    // Without bit 8 in the mask, the attribute can be set but not cleared: mask 1 with values 0
    // does nothing, mask 1 with values 1 sets it, and mask 8 with values 0 clears it.
    if ((mask & kBitChangeExcludeFromBackup) == 0 && (values & meaningful) == 0)
        return true;
    return ShellSetExcludeFromBackup(path, (values & meaningful) != 0);
}

std::string GetApplicationVersion()
{
    std::string version;
    // The second key is looked up only when the first one fails.
    if (ShellGetBundleInfoString("CFBundleShortVersionString", version) ||
        ShellGetBundleInfoString("CFBundleVersion", version))
        return version;
    return std::string();
}

void OpenURL(const std::string& url)
{
    // A text cut short by a NUL would open another URL than the one asked.
    if (url.find('\0') != std::string::npos)
        return;
    ShellOpenURL(url.c_str());
}

bool IsIdleTimerEnabled()
{
    // The shell keeps the opposite sense, disabled instead of enabled, so both the getter and the
    // setter negate.
    return !ShellIsIdleTimerDisabled();
}

void SetIdleTimerEnabled(bool enabled)
{
    ShellSetIdleTimerDisabled(!enabled);
}

const char* const* GetSystemFallbackFontNames(size_t& count)
{
    // The caller gets the static table itself and must not free it; count is its only end mark, as
    // no null entry closes it.
    count = sizeof(kFallbackFontNames) / sizeof(kFallbackFontNames[0]);
    return kFallbackFontNames;
}
