/*
 * Collects platform, build and graphics values into a description, hashes its short part and
 * writes the events' members into their JSON objects. GatherDeviceDescription fills the values
 * with the help of the name, mask and version functions, and a DeviceInfoEvent made from them
 * takes the hash at construction. CheckChanged has to run before the event is rendered, since it
 * alone sets the flag that lets SerializeBody go on to the full part. The caller keeps the last
 * values and the stored hash between checks; the only data held here is constant.
 */
#include "Runtime/Network/Connect/ConnectEvents.h"

#include <cstdio>

#include "Kits/Shell/ShellBundleInfo.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Core/Utilities/WordFormat.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/Platform/iOS/Input/ShellSensors.h"
#include "Runtime/Platform/iOS/Input/TouchInput.h"
#include "Runtime/Platform/iOS/PlatformInfo.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/ScreenManager.h"

namespace QuarnEngine
{
namespace Connect
{
namespace
{
const uint64_t kDescriptionHashSeed = 0x12345678;

// The engine's texture format numbers behind bits 1-9 of "gfx_tex", and its
// render-texture format numbers behind bits 1-7 of "gf_xrt".
const int kReportedTextureFormats[] = {12, 33, 34, 36, 47, 57, 20, 17, 18};
// The position decides the bit, not the format number: format 3 stands second and sets bit 2,
// format 2 stands third and sets bit 3. The loop that reads this table has its count of 7 written
// out, so a new entry needs a change there too.
const int kReportedRenderTextureFormats[] = {1, 3, 2, 11, 8, 14, 13};
const int kDepthRenderTextureFormat = 1;
const int kShadowMapRenderTextureFormat = 3;

// Indexed by the system language number, so the order is fixed: 0 is Afrikaans, 10 English, 42 the
// final "Unknown". A name inserted in the middle would shift the ones behind it.
const char* const kLanguageNames[] = {
    "Afrikaans", "Arabic",     "Basque",    "Belarusian", "Bulgarian", "Catalan",   "Chinese",    "Czech",
    "Danish",    "Dutch",      "English",   "Estonian",   "Faroese",   "Finnish",   "French",     "German",
    "Greek",     "Hebrew",     "Hungarian", "Icelandic",  "Indonesian", "Italian",  "Japanese",   "Korean",
    "Latvian",   "Lithuanian", "Norwegian", "Polish",     "Portuguese", "Romanian", "Russian",    "SerboCroatian",
    "Slovak",    "Slovenian",  "Spanish",   "Swedish",    "Thai",      "Turkish",   "Ukrainian",  "Vietnamese",
    "ChineseSimplified", "ChineseTraditional", "Unknown"};
}  // namespace

const char* SystemLanguageName(int language)
{
    const int count = static_cast<int>(sizeof(kLanguageNames) / sizeof(kLanguageNames[0]));
    return language >= 0 && language < count ? kLanguageNames[language] : "Unknown";
}

const char* InstallModeName(int mode)
{
    switch (mode)
    {
    case 1: return "store";
    case 2: return "dev_release";
    case 3: return "adhoc";
    case 4: return "enterprise";
    case 5: return "editor";
    default: return "";
    }
}

std::string RemoveDriverFromGraphicsVersion(const std::string& version, const std::string& driver)
{
    if (driver.empty())
        return version;
    const size_t at = version.find(driver);
    // At position 0 the index at - 1 would wrap around and make erase throw; at position 1 nothing
    // would be left in front. In "ab Mesa" the driver is found at 3, so 5 characters go from index
    // 2 on and "ab" remains.
    if (at == std::string::npos || at <= 1)
        return version;
    std::string out = version;
    out.erase(at - 1, driver.size() + 1);
    return out;
}

int32_t LocalTimeOffsetMs(time_t now)
{
    tm utc;
    tm local;
    gmtime_r(&now, &utc);
    localtime_r(&now, &local);
    // gmtime_r leaves the flag at 0. Without this copy mktime would read the UTC calendar as
    // standard time, and the result would be off by the summer-time shift: -3600000 instead of
    // -7200000 for a zone at UTC+2 in summer.
    utc.tm_isdst = local.tm_isdst;
    // Both calendars read back as local time: their difference is the zone's.
    const double difference = std::difftime(mktime(&utc), mktime(&local));
    return static_cast<int32_t>(difference * 1000.0);
}

uint32_t GraphicsFeatureFlags()
{
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    // Entry i becomes bit i + 1, so the order is part of the reported value. With only render
    // textures and native shadow maps present and no threaded device, the mask is 1 + 2 + 8 +
    // 16384 = 16395.
    const bool bits[13] = {caps.hasRenderTextures,
                           caps.hasDepthTextures,
                           caps.hasNativeShadowMaps,
                           caps.hasInstancing,
                           caps.hasComputeShaders,
                           caps.has3DTextures,
                           caps.has2DArrayTextures,
                           caps.hasMultisampleRenderTargets,
                           caps.hasSRGBReadWrite,
                           caps.hasAnisotropicFiltering,
                           caps.hasCubeRenderTextures,
                           caps.hasTimerQuery,
                           caps.hasSparseTextures};
    uint32_t flags = 1u | (1u << 14);
    for (int i = 0; i < 13; ++i)
        flags |= bits[i] ? 1u << (i + 1) : 0u;
    if (GetGfxThreadingMode() == 1)
        flags |= 1u << 15;
    return flags;
}

DeviceDescription GatherDeviceDescription()
{
    DeviceDescription d;
    d.os = GetOperatingSystem();
    d.appVersion = GetApplicationVersion();
    d.engineVersion = GetCurrentEngineVersionString();
    // This platform has no device-integrity query: no sign of a modified
    // system is ever reported.
    d.rooted = false;
    const BuildSettings* build = GetBuildSettingsPtr();
    d.debugBuild = build != nullptr && build->isDebugBuild;
    // No VR module is part of this engine: the VR values stay empty.
    d.make = GetPlayerPlatformName();
    d.model = GetDeviceModel();
    d.cpu = GetProcessorType();
    d.cpuCount = GetProcessorCount();
    d.cpuFrequency = GetProcessorFrequencyMHz();
    d.ram = GetPhysicalMemoryMB();
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    d.vram = static_cast<int32_t>(caps.videoMemoryMB);
    const ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager both sizes are 0 and the text becomes "0 x 0", not an empty string.
    const unsigned width = screen != nullptr ? static_cast<unsigned>(screen->GetWidth()) : 0u;
    const unsigned height = screen != nullptr ? static_cast<unsigned>(screen->GetHeight()) : 0u;
    d.screen = FormatString("%u x %u", width, height);
    d.dpi = screen != nullptr ? static_cast<int32_t>(screen->GetDPI()) : 0;
    d.platformId = static_cast<uint32_t>(GetRuntimePlatform());
    d.language = SystemLanguageName(GetSystemLanguage());
    // Bits 1 and 2 always; 0 the gyroscope, 3 the compass heading, 5 an
    // iPhone model, 6 touch pressure. The views have no multi-touch flag to
    // read here (bit 4).
    d.sensors = (1u << 1) | (1u << 2) | (IsIPhoneDevice() ? 1u << 5 : 0u) | (IsGyroAvailable() ? 1u : 0u) |
                (IsHeadingAvailable() ? 1u << 3 : 0u) | (IsTouchPressureSupported() ? 1u << 6 : 0u);
    // The fixed bits give 0xC0000840. The two formats tested next add bits 24 and 25; they also
    // head the render-texture table, so these bits repeat bits 1 and 2 of "gf_xrt".
    d.flags = (1u << 6) | (1u << 11) | (1u << 30) | (1u << 31);
    if (caps.supportsRenderTextureFormat[kDepthRenderTextureFormat])
        d.flags |= 1u << 24;
    if (caps.supportsRenderTextureFormat[kShadowMapRenderTextureFormat])
        d.flags |= 1u << 25;
    d.deviceId = GetDeviceUniqueIdentifier();
    ShellGetBundleInfoString("CFBundleName", d.appName);
    // The platform reports no install mode and no installing store here.
    d.appInstallMode = InstallModeName(0);
    if (build != nullptr)
    {
        d.appBuildVersion = build->m_Version;
        d.vrDevices = build->enabledVRDevices;
    }
    d.gfxName = caps.rendererString;
    d.gfxVendor = caps.vendorString;
    d.gfxDriver = caps.driverVersionString;
    d.gfxVersion = RemoveDriverFromGraphicsVersion(caps.versionString, caps.driverVersionString);
    d.gfxShader = static_cast<uint32_t>(caps.shaderCapsLevel);
    d.hasGfxDevice = HasGfxDevice();
    // The device is asked for its renderer only when there is one; otherwise the API number stays
    // 0.
    d.gfxApi = d.hasGfxDevice ? static_cast<uint32_t>(GetGfxDevice().GetRenderer()) : 0u;
    // Bit 0 is set whatever the device supports, which tells a gathered mask from the default 0.
    // If just the second and fifth formats, 33 and 47, are supported, the mask is 1 + 4 + 32 = 37.
    d.gfxTextureFormats = 1;
    for (int i = 0; i < 9; ++i)
        d.gfxTextureFormats |= caps.supportsTextureFormat[kReportedTextureFormats[i]] ? 1u << (i + 1) : 0u;
    d.gfxRenderTextureFormats = 1;
    for (int i = 0; i < 7; ++i)
        d.gfxRenderTextureFormats |=
            caps.supportsRenderTextureFormat[kReportedRenderTextureFormats[i]] ? 1u << (i + 1) : 0u;
    d.gfxFlags = GraphicsFeatureFlags();
    return d;
}

uint32_t DeviceDescriptionHash(const DeviceDescription& d)
{
    const std::string text = FormatString("%s%s%s%d%d%s%s", d.os.c_str(), d.appVersion.c_str(), d.engineVersion.c_str(),
                                          d.rooted ? 1 : 0, d.debugBuild ? 1 : 0, d.vrDeviceName.c_str(),
                                          d.vrDeviceModel.c_str());
    // Hash128 reads its seeds from these two variables and writes the result over them, so they
    // must be set anew for each hash. The second word is dropped.
    uint64_t first = kDescriptionHashSeed;
    uint64_t second = kDescriptionHashSeed;
    SpookyHash::Hash128(text.data(), text.size(), &first, &second);
    return static_cast<uint32_t>(first);
}

void AppInstallEvent::SerializeBody()
{
    // The flag decides, not the text: a version set to "" is still written, one never set is left
    // out. The update event inherits this body and differs just in its name.
    if (m_HasEngineVersion)
        m_EventObject.AddString("quarn_ver", m_EngineVersion);
    if (m_HasAppVersion)
        m_EventObject.AddString("app_ver", m_AppVersion);
}

void AppRunningEvent::SerializeBody()
{
    m_EventObject.AddUInt("duration", m_Duration);
    // A zero part is left out while the total is written even at 0. The offset below needs its own
    // flag because 0 is a real offset, that of UTC.
    if (m_FocusDuration != 0)
        m_EventObject.AddUInt("focus_duration", m_FocusDuration);
    if (m_PlayDuration != 0)
        m_EventObject.AddUInt("play_duration", m_PlayDuration);
    if (m_UserDuration != 0)
        m_EventObject.AddUInt("user_duration", m_UserDuration);
    if (m_HasOffset)
        m_EventObject.AddInt("local_time_offset", m_LocalTimeOffset);
}

DeviceInfoEvent::DeviceInfoEvent(const DeviceDescription& description)
    : CloudServiceEvent("deviceInfo", kEventWritesContainer), m_Description(description),
      m_Hash(DeviceDescriptionHash(description))
{
}

DeviceInfoEvent::DeviceInfoEvent(const std::string& advertisingId, bool trackingEnabled)
    : CloudServiceEvent("deviceInfo", kEventWritesContainer), m_Advertising(true), m_AdvertisingId(advertisingId),
      m_TrackingEnabled(trackingEnabled)
{
}

uint32_t DeviceInfoEvent::CheckChanged(LastDeviceDescription& last, uint32_t storedHash)
{
    const bool changed = last.os != m_Description.os || last.appVersion != m_Description.appVersion ||
                         last.engineVersion != m_Description.engineVersion || last.rooted != m_Description.rooted ||
                         last.debugBuild != m_Description.debugBuild;
    // Copied after the comparison but before the early return, so the values count as seen even
    // when nothing more is sent. A second check with the same values then finds no change.
    last.os = m_Description.os;
    last.appVersion = m_Description.appVersion;
    last.engineVersion = m_Description.engineVersion;
    last.rooted = m_Description.rooted;
    last.debugBuild = m_Description.debugBuild;
    // A fresh record holds empty strings, so the first check of a run normally counts as changed
    // and the stored hash decides. An answer that differs from storedHash therefore means that the
    // event became full.
    if (!changed || m_Hash == storedHash)
        return storedHash;
    m_Full = true;
    return m_Hash;
}

void DeviceInfoEvent::SerializeBody()
{
    JsonValueRef& o = m_EventObject;
    // Leaving early keeps the two forms apart: the advertising constructor fills neither the
    // description nor the hash.
    if (m_Advertising)
    {
        o.AddString("adsid", m_AdvertisingId);
        o.AddBool("ads_tracking", m_TrackingEnabled);
        return;
    }
    const DeviceDescription& d = m_Description;
    o.AddString("os_ver", d.os);
    o.AddString("app_ver", d.appVersion);
    o.AddString("engine_ver", d.engineVersion);
    o.AddBool("rooted_jailbroken", d.rooted);
    o.AddBool("debug_build", d.debugBuild);
    o.AddString("vr_device_name", d.vrDeviceName);
    o.AddString("vr_device_model", d.vrDeviceModel);
    o.AddUInt("device_info_hash", m_Hash);
    // The short form ends with its hash; what follows needs a CheckChanged that found a
    // difference.
    if (!m_Full)
        return;
    o.AddString("make", d.make);
    o.AddString("model", d.model);
    o.AddString("cpu", d.cpu);
    o.AddInt("cpu_count", d.cpuCount);
    o.AddInt("cpu_freq", d.cpuFrequency);
    o.AddInt("ram", d.ram);
    o.AddInt("vram", d.vram);
    o.AddString("screen", d.screen);
    o.AddInt("dpi", d.dpi);
    o.AddUInt("platformid", d.platformId);
    o.AddString("lang", d.language);
    o.AddUInt("sensors", d.sensors);
    o.AddUInt("flags", d.flags);
    o.AddString("deviceid", d.deviceId);
    o.AddString("app_name", d.appName);
    o.AddString("app_install_mode", d.appInstallMode);
    o.AddString("app_install_store", d.appInstallStore);
    o.AddString("app_build_ver", d.appBuildVersion);
    o.AddStringArray("vr_devices", d.vrDevices);
    o.AddString("gfx_name", d.gfxName);
    o.AddString("gfx_vendor", d.gfxVendor);
    o.AddString("gfx_ver", d.gfxVersion);
    o.AddString("gfx_driver", d.gfxDriver);
    o.AddUInt("gfx_shader", d.gfxShader);
    o.AddUInt("gfx_api", d.gfxApi);
    o.AddUInt("gfx_tex", d.gfxTextureFormats);
    o.AddUInt("gf_xrt", d.gfxRenderTextureFormats);
    o.AddUInt("gfx_flags", d.gfxFlags);
}
}  // namespace Connect
}  // namespace QuarnEngine
