/*
 * Describes an emulated device and answers questions about it. The profile comes from environment
 * variables with system fallbacks, and the newest entry of a mutex-guarded list is the one in
 * force. Setters append to that list, so pointers given out from older entries keep working.
 * Generation and screen density are worked out on demand from the model text through two tables
 * and kept beside the profile. Processor count, idle timer flag and profile version are separate
 * atomics, and version comparison needs no shared state.
 */
#include "Kits/Shell/ShellDevice.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
    const char kDefaultSystemName[] = "iOS";
    const char kDefaultSystemVersion[] = "10.3";

    // The profile in force, with the answers derived from it. Replaced
    // profiles are kept (never freed) so that texts handed out stay valid.
    struct DeviceState
    {
        ShellDeviceProfile profile;
        int generation = 0; // 0: not known yet (a zero answer is not kept)
        float dpi = -1.0f;  // -1: not computed yet
    };

    // Guards the list and the answers kept in its entries. std::mutex is not recursive, so a
    // function that locks it must not be called while it is held.
    std::mutex& StateMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    // A deque, because push_back leaves references to existing elements valid. A vector would move
    // its entries when growing, and pointers into short strings, which many libraries store inside
    // the string object, would dangle.
    std::deque<DeviceState>& States()
    {
        static std::deque<DeviceState> states;
        return states;
    }

    // Raised by each ShellSetDeviceProfile; building the first default profile leaves it at 0.
    std::atomic<uint32_t> g_ProfileVersion{0};
    std::atomic<int> g_ProcessorCount{0};
    std::atomic<bool> g_IdleTimerDisabled{false};

    // The current state; the caller holds the mutex.
    DeviceState& CurrentState()
    {
        // Builds the default profile on first need. ShellDefaultDeviceProfile takes no lock, so it
        // can be called while the mutex is held.
        std::deque<DeviceState>& states = States();
        if (states.empty())
            states.push_back(DeviceState{ShellDefaultDeviceProfile()});
        return states.back();
    }

    // Treats a variable set to empty text like one that is not set, so the fallbacks apply to
    // both.
    const char* Environment(const char* name)
    {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] != '\0' ? value : nullptr;
    }

    // The number after the comma of a model text ("iPad4,7" -> 7); 0 when
    // none follows.
    int NumberAfterComma(const char* model)
    {
        const char* comma = std::strchr(model, ',');
        if (comma == nullptr)
            return 0;
        int number = 0;
        for (const char* c = comma + 1; *c >= '0' && *c <= '9'; ++c)
        {
            number = number * 10 + (*c - '0');
            // Stops long digit runs before they can overflow an int; the result is at most
            // 1000009.
            if (number > 100000)
                break;
        }
        return number;
    }

    bool HasPrefix(const char* text, const char* prefix)
    {
        return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
    }
}

std::string PreferredLanguageFromLocale(const char* locale)
{
    if (locale == nullptr)
        return std::string();
    std::string name(locale);
    // Drop the code set and the modifier: "de_DE.UTF-8@euro" -> "de_DE".
    const size_t cut = name.find_first_of(".@");
    if (cut != std::string::npos)
        name.resize(cut);
    // Checked after the cut, so "C.UTF-8" counts as "C" and names no language.
    if (name.empty() || name == "C" || name == "POSIX")
        return std::string();

    std::string language = name;
    std::string region;
    const size_t separator = name.find_first_of("_-");
    if (separator != std::string::npos)
    {
        language = name.substr(0, separator);
        region = name.substr(separator + 1);
    }
    // "_US" has a region but no language, and gives no answer.
    if (language.empty())
        return std::string();

    // "zh_TW" becomes "zh-Hant-TW" and "zh_CN" becomes "zh-Hans-CN". A bare "zh" or another region
    // goes on to the general form below.
    if (language == "zh" && !region.empty())
    {
        // The platform names Chinese by script, except for Hong Kong.
        if (region == "HK")
            return "zh-HK";
        if (region == "TW" || region == "MO")
            return "zh-Hant-" + region;
        if (region == "CN" || region == "SG")
            return "zh-Hans-" + region;
    }
    return region.empty() ? language : language + "-" + region;
}

ShellDeviceProfile ShellDefaultDeviceProfile()
{
    ShellDeviceProfile profile;

    if (const char* model = Environment("QUARN_DEVICE_MODEL"))
        profile.model = model;
    else
    {
        // If uname fails, the model stays empty, which the generation table answers with 0.
        struct utsname names;
        if (uname(&names) == 0)
            profile.model = names.machine;
    }

    if (const char* name = Environment("QUARN_DEVICE_NAME"))
        profile.deviceName = name;
    else
    {
        // Zero-filled and offered one byte short, so the name is terminated even when gethostname
        // has to cut it.
        char host[256] = {};
        if (gethostname(host, sizeof(host) - 1) == 0)
            profile.deviceName = host;
    }

    profile.systemName = kDefaultSystemName;
    const char* version = Environment("QUARN_SYSTEM_VERSION");
    profile.systemVersion = version != nullptr ? version : kDefaultSystemVersion;

    // An explicit language is taken as written; only the locale variables go through
    // PreferredLanguageFromLocale.
    if (const char* language = Environment("QUARN_PREFERRED_LANGUAGE"))
        profile.preferredLanguage = language;
    else
    {
        // LANGUAGE is a priority list ("en_GB:en"); its first entry counts.
        if (const char* list = Environment("LANGUAGE"))
        {
            std::string first(list);
            // "en_GB:en" is cut to "en_GB"; without a colon the size stays as it is.
            first.resize(first.find(':') != std::string::npos ? first.find(':') : first.size());
            profile.preferredLanguage = PreferredLanguageFromLocale(first.c_str());
        }
        const char* const fallbacks[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        // Asked in this order, and only while no language has been found, so a usable LANGUAGE
        // entry wins over these.
        for (const char* variable : fallbacks)
        {
            if (!profile.preferredLanguage.empty())
                break;
            if (const char* locale = Environment(variable))
                profile.preferredLanguage = PreferredLanguageFromLocale(locale);
        }
    }
    return profile;
}

ShellDeviceProfile ShellGetDeviceProfile()
{
    // The copy is made before the lock is released, so the caller gets one consistent profile.
    std::lock_guard<std::mutex> lock(StateMutex());
    return CurrentState().profile;
}

void ShellSetDeviceProfile(const ShellDeviceProfile& profile)
{
    std::lock_guard<std::mutex> lock(StateMutex());
    // The new entry starts with generation 0 and dpi -1, which is how answers worked out for the
    // previous profile are dropped.
    States().push_back(DeviceState{profile});
    g_ProfileVersion.fetch_add(1);
}

void ShellResetDeviceProfile()
{
    // The default is built before ShellSetDeviceProfile takes the lock. It is appended like any
    // other profile, so the version rises here too.
    ShellSetDeviceProfile(ShellDefaultDeviceProfile());
}

uint32_t ShellGetDeviceProfileVersion()
{
    return g_ProfileVersion.load();
}

const char* ShellGetDeviceModel()
{
    std::lock_guard<std::mutex> lock(StateMutex());
    // The pointer stays usable after the lock is released because the entry is neither removed nor
    // changed in its texts; the getters below rely on the same rule.
    return CurrentState().profile.model.c_str();
}

const char* ShellGetDeviceName()
{
    std::lock_guard<std::mutex> lock(StateMutex());
    return CurrentState().profile.deviceName.c_str();
}

const char* ShellGetSystemName()
{
    std::lock_guard<std::mutex> lock(StateMutex());
    return CurrentState().profile.systemName.c_str();
}

const char* ShellGetSystemVersion()
{
    std::lock_guard<std::mutex> lock(StateMutex());
    return CurrentState().profile.systemVersion.c_str();
}

const char* ShellGetPreferredLanguage()
{
    std::lock_guard<std::mutex> lock(StateMutex());
    const std::string& language = CurrentState().profile.preferredLanguage;
    // No language is answered as null and not as empty text.
    return language.empty() ? nullptr : language.c_str();
}

int ShellGetProcessorCount()
{
    // Needs no lock: threads arriving together may each ask the system and store what they got. A
    // failed answer is not stored, so the next call asks again.
    const int cached = g_ProcessorCount.load();
    if (cached > 0)
        return cached;
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    if (count <= 0)
        return 0;
    g_ProcessorCount.store(static_cast<int>(count));
    return static_cast<int>(count);
}

int DeviceGenerationForModel(const char* model)
{
    if (model == nullptr)
        return 0;
    // 0 when there is no number after the comma, so the range checks below must give a sensible
    // answer for 0 as well.
    const int n = NumberAfterComma(model);

    // Tested in this order: whole-text equality for "iPhone2,1" and
    // "iPod4,1", prefixes for the rest. A family whose numbers are not
    // listed falls through to the family's generic code.
    if (std::strcmp(model, "iPhone2,1") == 0)
        return 3;
    if (HasPrefix(model, "iPhone3,"))
        return 8;
    if (HasPrefix(model, "iPhone4,"))
        return 11;
    if (HasPrefix(model, "iPhone5,"))
        return n > 2 ? 17 : 13;
    if (HasPrefix(model, "iPhone6,"))
        return 18;
    if (HasPrefix(model, "iPhone7,2"))
        return 21;
    if (HasPrefix(model, "iPhone7,1"))
        return 22;
    if (HasPrefix(model, "iPhone8,1"))
        return 25;
    if (HasPrefix(model, "iPhone8,2"))
        return 26;
    if (HasPrefix(model, "iPhone8,4"))
        return 29;
    if (HasPrefix(model, "iPhone9,1") || HasPrefix(model, "iPhone9,3"))
        return 31;
    if (HasPrefix(model, "iPhone9,2") || HasPrefix(model, "iPhone9,4"))
        return 32;
    if (std::strcmp(model, "iPod4,1") == 0)
        return 9;
    if (HasPrefix(model, "iPod5,"))
        return 14;
    if (HasPrefix(model, "iPad2,"))
        return n > 4 ? 15 : 10;
    if (HasPrefix(model, "iPad3,"))
        return n > 3 ? 16 : 12;
    if (HasPrefix(model, "iPad4,"))
        return n < 4 ? 19 : (n <= 6 ? 20 : 23);
    // Numbers not handled inside this block or the iPad6 one fall out of it and reach the family
    // code: "iPad6,11" gives 10002.
    if (HasPrefix(model, "iPad5,"))
    {
        if (n == 1 || n == 2)
            return 28;
        if (n >= 3)
            return 24;
    }
    if (HasPrefix(model, "iPad6,"))
    {
        if (n == 7 || n == 8)
            return 27;
        if (n == 3 || n == 4)
            return 30;
    }
    // Must stay below the specific checks, since these prefixes match those models too.
    if (HasPrefix(model, "iPhone"))
        return 10001;
    if (HasPrefix(model, "iPad"))
        return 10002;
    if (HasPrefix(model, "iPod"))
        return 10003;
    return 0;
}

// Each code that DeviceGenerationForModel returns, apart from 0, has a case here. A code added
// there needs one as well, or its density becomes 0.
float ScreenDPIForGeneration(int generation)
{
    switch (generation)
    {
        case 3: case 15:
            return 163.0f;
        case 8: case 9: case 11: case 13: case 14: case 17: case 18: case 20: case 21: case 23: case 25: case 28:
        case 29: case 31: case 10001: case 10003:
            return 326.0f;
        case 10:
            return 132.0f;
        case 12: case 16: case 19: case 24: case 27: case 30: case 10002:
            return 264.0f;
        case 22: case 26: case 32:
            return 401.0f;
        default:
            return 0.0f;
    }
}

int ShellGetDeviceGeneration()
{
    std::lock_guard<std::mutex> lock(StateMutex());
    DeviceState& state = CurrentState();
    // An unknown model yields 0 again and is looked up anew on each call; other codes are kept in
    // the entry.
    if (state.generation == 0)
        state.generation = DeviceGenerationForModel(state.profile.model.c_str());
    return state.generation;
}

float ShellGetScreenDPI()
{
    const int generation = ShellGetDeviceGeneration();
    std::lock_guard<std::mutex> lock(StateMutex());
    DeviceState& state = CurrentState();
    // Negative means not computed. A density of 0 is a real answer for unknown models and is kept.
    if (state.dpi < 0.0f)
        state.dpi = ScreenDPIForGeneration(generation);
    return state.dpi;
}

bool ShellIsStylusCapableDevice()
{
    const int generation = ShellGetDeviceGeneration();
    return generation == 27 || generation == 30;
}

const char* ShellGetAdvertisingIdentifier()
{
    return nullptr;
}

bool ShellIsAdvertisingTrackingEnabled()
{
    return false;
}

bool ShellIsIdleTimerDisabled()
{
    return g_IdleTimerDisabled.load();
}

void ShellSetIdleTimerDisabled(bool disabled)
{
    g_IdleTimerDisabled.store(disabled);
}

namespace
{
// Reads the next number of a version text; -1 at its end.
long NextVersionNumber(const char*& p)
{
    // Whatever is not a digit separates numbers, so dots, dashes and letters are treated alike. At
    // the end p stays put, and further calls keep answering -1.
    while (*p != '\0' && !std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '\0')
        return -1;
    long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p)))
    {
        // Further digits are read but ignored once the value reaches 100000000, which keeps it
        // below 1000000000 and within a 32-bit long.
        if (value < 100000000)
            value = value * 10 + (*p - '0');
        ++p;
    }
    return value;
}
}  // namespace

// "9.3.5" against "10.0" is settled by 9 < 10 and gives -1. "7" against "7.0" finds 7 and 7, then
// a missing number against 0, then both at their end, and gives 0. Null is read as empty text,
// which equals "0".
int ShellCompareVersions(const char* a, const char* b)
{
    const char* pa = a != nullptr ? a : "";
    const char* pb = b != nullptr ? b : "";
    for (;;)
    {
        long x = NextVersionNumber(pa);
        long y = NextVersionNumber(pb);
        if (x < 0 && y < 0)
            return 0;
        // A missing number counts as 0: "7" equals "7.0".
        if (x < 0)
            x = 0;
        if (y < 0)
            y = 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
}
