// The connect client's life-cycle events: the start, running time and stop
// of a session, the first installation, an update of the application or the
// engine, and the device description. Each event keeps its members' values
// and adds them to its JSON object when it is rendered, after "type" and the
// "ts" the client sets.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "Runtime/Network/CloudServices/CloudServiceEvent.h"

namespace QuarnEngine
{
namespace Connect
{
// Dispatch flags of the queued records: close the container with the event
// in it, write the container to disk with the event in it.
enum : int32_t
{
    kEventClosesContainer = 1,
    kEventWritesContainer = 2,
};

// What the device description reports. The short part is always sent and
// decides by its hash whether the full part is.
struct DeviceDescription
{
    // Short.
    std::string os;
    std::string appVersion;
    std::string engineVersion;
    bool rooted = false;
    bool debugBuild = false;
    std::string vrDeviceName;
    std::string vrDeviceModel;
    // Full.
    std::string make;
    std::string model;
    std::string cpu;
    int32_t cpuCount = 0;
    int32_t cpuFrequency = 0;
    int32_t ram = 0;
    int32_t vram = 0;
    std::string screen;
    int32_t dpi = 0;
    uint32_t platformId = 0;
    std::string language;
    uint32_t sensors = 0;
    uint32_t flags = 0;
    std::string deviceId;
    std::string appName;
    std::string appInstallMode;
    std::string appInstallStore;
    std::string appBuildVersion;
    std::vector<std::string> vrDevices;
    std::string gfxName;
    std::string gfxVendor;
    std::string gfxVersion;  // the driver part removed
    std::string gfxDriver;
    uint32_t gfxShader = 0;
    uint32_t gfxApi = 0;
    uint32_t gfxTextureFormats = 0;
    uint32_t gfxRenderTextureFormats = 0;
    uint32_t gfxFlags = 0;
    bool hasGfxDevice = false;
};

// The five short values last compared.
struct LastDeviceDescription
{
    std::string os;
    std::string appVersion;
    std::string engineVersion;
    bool rooted = false;
    bool debugBuild = false;
};

// The platform's, the build's and the graphics device's values now.
DeviceDescription GatherDeviceDescription();
// SpookyHash V2 (128-bit, both seeds 0x12345678) of "%s%s%s%d%d%s%s" over
// the short values; the low 32 bits of its first word.
uint32_t DeviceDescriptionHash(const DeviceDescription& description);
// The graphics version without the driver text and the one character in
// front of it, when the driver occurs first after position 1; else
// unchanged.
std::string RemoveDriverFromGraphicsVersion(const std::string& version, const std::string& driver);
// Milliseconds to add to local time to get UTC (negative east of UTC).
int32_t LocalTimeOffsetMs(time_t now);
// The name of a system language number ("Unknown" outside the table).
const char* SystemLanguageName(int language);
// "store", "dev_release", "adhoc", "enterprise", "editor" for 1-5, else "".
const char* InstallModeName(int mode);

// The thirteen graphics capability bits (1-13) of "gfx_flags", in order:
// render textures, depth textures, native shadow maps, instancing, compute
// shaders, 3D textures, 2D array textures, multisampled render targets,
// sRGB read and write, anisotropic filtering, cube render textures, timer
// queries, sparse textures. Bits 0 and 14 are always set, bit 15 with the
// threaded graphics device (mode 1).
uint32_t GraphicsFeatureFlags();

class AppStartEvent : public CloudServiceEvent
{
public:
    AppStartEvent() : CloudServiceEvent("appStart", kEventClosesContainer) {}
};

class AppStopEvent : public CloudServiceEvent
{
public:
    AppStopEvent() : CloudServiceEvent("appStop", kEventClosesContainer) {}
};

class AppInstallEvent : public CloudServiceEvent
{
public:
    AppInstallEvent() : CloudServiceEvent("appInstall", kEventClosesContainer) {}
    void SetEngineVersion(const std::string& version) { m_EngineVersion = version, m_HasEngineVersion = true; }
    void SetAppVersion(const std::string& version) { m_AppVersion = version, m_HasAppVersion = true; }
    bool HasMembers() const { return m_HasEngineVersion || m_HasAppVersion; }

protected:
    AppInstallEvent(const char* name) : CloudServiceEvent(name, kEventClosesContainer) {}
    void SerializeBody() override;

private:
    std::string m_EngineVersion;
    std::string m_AppVersion;
    bool m_HasEngineVersion = false;
    bool m_HasAppVersion = false;
};

class AppUpdateEvent : public AppInstallEvent
{
public:
    AppUpdateEvent() : AppInstallEvent("appUpdate") {}
};

class AppRunningEvent : public CloudServiceEvent
{
public:
    AppRunningEvent(uint32_t duration, uint32_t focusDuration, uint32_t playDuration, uint32_t userDuration)
        : CloudServiceEvent("appRunning", 0), m_Duration(duration), m_FocusDuration(focusDuration),
          m_PlayDuration(playDuration), m_UserDuration(userDuration)
    {
    }
    void SetLocalTimeOffset(int32_t milliseconds) { m_LocalTimeOffset = milliseconds, m_HasOffset = true; }

protected:
    void SerializeBody() override;

private:
    uint32_t m_Duration;
    uint32_t m_FocusDuration;
    uint32_t m_PlayDuration;
    uint32_t m_UserDuration;
    int32_t m_LocalTimeOffset = 0;
    bool m_HasOffset = false;
};

class DeviceInfoEvent : public CloudServiceEvent
{
public:
    // The short description of these values.
    explicit DeviceInfoEvent(const DeviceDescription& description);
    // The advertising form: only "adsid" and "ads_tracking".
    DeviceInfoEvent(const std::string& advertisingId, bool trackingEnabled);

    // Compares the short values with the last ones (and copies them there);
    // unchanged, or the hash equal to the stored one: answers the stored
    // hash. Otherwise the full description goes into the event and its hash
    // is the answer.
    uint32_t CheckChanged(LastDeviceDescription& last, uint32_t storedHash);

    uint32_t GetHash() const { return m_Hash; }
    bool IsFull() const { return m_Full; }
    const DeviceDescription& GetDescription() const { return m_Description; }

protected:
    void SerializeBody() override;

private:
    DeviceDescription m_Description;
    uint32_t m_Hash = 0;
    bool m_Full = false;
    bool m_Advertising = false;
    std::string m_AdvertisingId;
    bool m_TrackingEnabled = false;
};
}  // namespace Connect
}  // namespace QuarnEngine
