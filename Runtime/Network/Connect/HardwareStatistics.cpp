#include "Runtime/Network/Connect/HardwareStatistics.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Network/Connect/ConnectClock.h"
#include "Runtime/Network/Connect/ConnectEvents.h"
#include "Runtime/Network/Connect/QuarnConnectClient.h"
#include "Runtime/Network/Connect/QuarnConnectService.h"
#include "Runtime/Network/Connect/QuarnConnectSettings.h"
#include "Runtime/Network/WebRequest/HeaderHelper.h"
#include "Runtime/Network/WebRequest/iPhoneWWW.h"
#include "Runtime/Platform/iOS/Digests.h"
#include "Runtime/Platform/iOS/PlatformInfo.h"
#include "Runtime/Player/Services/PlayerSettings.h"

using namespace QuarnEngine::Connect;

const char* const kHardwareStatsDoneKey = "StatsDone";
const char kHardwareStatsChecksumText[29] = "quarn.device-report.sum.v1.x";

namespace
{
HardwareStatisticsSettings s_Settings;
WWW* s_FullReport = nullptr;
const int64_t kUpdateAfterSeconds = 1801;

const char kFullReportPath[] = "/HWStats.cgi";
const char kUpdatePath[] = "/HWStatsUpdate.cgi";

std::string Number(const char* format, long long value)
{
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

std::string ProductGuid(const PlayerSettings* player)
{
    if (player == nullptr)
        return std::string();
    char text[33];
    for (int i = 0; i < 4; ++i)
        std::snprintf(text + i * 8, 9, "%08x", player->productGUID.data[i]);
    return std::string(text, 32);
}

bool HasEndpoint()
{
    const HardwareStatisticsSettings& settings = GetHardwareStatisticsSettings();
    return !settings.endpoint.empty() &&
           IsAcceptedConnectEndpoint(settings.endpoint, std::vector<std::string>(), settings.allowLoopbackHttp);
}

WWW* Post(const char* path, const std::string& form)
{
    const HardwareStatisticsSettings& settings = GetHardwareStatisticsSettings();
    HeaderMap headers;
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    return iPhoneWWW::Create(settings.endpoint + path, form.data(), static_cast<int64_t>(form.size()), headers);
}

void OnPlayerGraphicsStarted() { SendFullHardwareReport(); }
}  // namespace

HardwareStatisticsSettings SetHardwareStatisticsSettings(HardwareStatisticsSettings settings)
{
    const HardwareStatisticsSettings previous = s_Settings;
    s_Settings = settings;
    return previous;
}

const HardwareStatisticsSettings& GetHardwareStatisticsSettings() { return s_Settings; }

std::string UrlEncodeForm(const std::string& text)
{
    static const char kSpecial[] = "@&;:<>=?\"'/\\!#%+";
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            out += '+';
        else if (byte < 0x20 || byte > 0x7E || std::strchr(kSpecial, c) != nullptr)
        {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 15];
        }
        else
            out += c;
    }
    return out;
}

bool HardwareStatisticsAllowed(bool requirePlayerSettings)
{
    if (!IsInteractiveSession())
        return false;
    const PlayerSettings* player = TryGetPlayerSettings();
    if (player == nullptr)
        return !requirePlayerSettings;
    return player->GetSubmitAnalytics();
}

std::string BuildHardwareReportForm()
{
    const DeviceDescription d = GatherDeviceDescription();
    const PlayerSettings* player = TryGetPlayerSettings();
    const std::string digestInput = std::string(kHardwareStatsChecksumText) + d.deviceId + d.os + d.cpu + d.gfxName +
                                    d.gfxVendor + d.gfxVersion;
    uint8_t digest[16];
    Md5Digest(digestInput.data(), digestInput.size(), digest);
    char hash[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hash + i * 2, 3, "%02x", digest[i]);

    std::string form = "os=" + UrlEncodeForm(d.os);
    form += "&cpu=" + UrlEncodeForm(d.cpu);
    form += "&gfxname=" + UrlEncodeForm(d.gfxName);
    form += "&gfxvendor=" + UrlEncodeForm(d.gfxVendor);
    form += "&gfxversion=" + UrlEncodeForm(d.gfxVersion);
    form += "&gfxdriver=" + UrlEncodeForm(d.gfxDriver);
    form += "&gfxshader=" + Number("%lli", d.gfxShader);
    if (d.hasGfxDevice)
        form += "&gfxapi=" + Number("%lli", d.gfxApi);
    form += "&gfxtex=" + Number("%llu", d.gfxTextureFormats);
    form += "&gfxrt=" + Number("%llu", d.gfxRenderTextureFormats);
    form += "&gfxflags=" + Number("%llu", d.gfxFlags);
    form += "&cpucount=" + Number("%lli", d.cpuCount);
    form += "&cpufreq=" + Number("%lli", d.cpuFrequency);
    form += "&ram=" + Number("%lli", d.ram);
    form += "&vram=" + Number("%lli", d.vram);
    form += "&screen=" + UrlEncodeForm(d.screen);
    form += "&dpi=" + Number("%lli", d.dpi);
    form += "&platform=" + Number("%lli", d.platformId);
    form += "&lang=" + UrlEncodeForm(d.language);
    form += "&sensors=" + Number("%llu", d.sensors);
    form += "&flags=" + Number("%llu", d.flags);
    form += std::string("&hash=") + hash;
    form += "&appId=" + UrlEncodeForm(player != nullptr ? player->bundleIdentifier : std::string());
    form += "&debug=" + Number("%lli", d.debugBuild ? 1 : 0);
    form += "&uuid=" + UrlEncodeForm(d.deviceId);
    form += "&model=" + UrlEncodeForm(d.model);
    form += "&quarn=" + UrlEncodeForm(d.engineVersion);
    form += "&build=" + UrlEncodeForm(d.appBuildVersion);
    const std::string project = player != nullptr ? player->cloudProjectId : std::string();
    if (!project.empty())
        form += "&projectId=" + UrlEncodeForm(project);
    form += "&localProjectId=" + ProductGuid(player);
    if (QuarnConnectSettings* settings = GetQuarnConnectSettingsPtr())
        form += "&quarnId=" + UrlEncodeForm(settings->GetCloudUserId());
    // No VR module is part of this engine: no VR fields.
    return form;
}

std::string BuildHardwareUpdateForm(const QuarnConnectService& service)
{
    const PlayerSettings* player = TryGetPlayerSettings();
    std::string form;
    if (QuarnConnectSettings* settings = GetQuarnConnectSettingsPtr())
        form += "&quarnId=" + UrlEncodeForm(settings->GetCloudUserId());
    form += "&quarn=" + UrlEncodeForm(GetCurrentEngineVersionString());
    form += "&os=" + UrlEncodeForm(GetOperatingSystem());
    const std::string device = GetDeviceUniqueIdentifier();
    // With tracking limited the advertising identifier is never sent.
    if (!service.GetAdvertisingId().empty() && service.IsTrackingEnabled())
    {
        form += "&idfa=" + UrlEncodeForm(service.GetAdvertisingId());
        form += "&limitAdTracking=0";
    }
    else if (!device.empty())
    {
        form += "&uuid=" + UrlEncodeForm(device);
    }
    form += "&platform=" + Number("%lli", GetRuntimePlatform());
    form += "&lang=" + UrlEncodeForm(SystemLanguageName(GetSystemLanguage()));
    form += "&appId=" + UrlEncodeForm(player != nullptr ? player->bundleIdentifier : std::string());
    const std::string project = player != nullptr ? player->cloudProjectId : std::string();
    if (!project.empty())
        form += "&projectId=" + UrlEncodeForm(project);
    return form;
}

void SendFullHardwareReport()
{
    // Without an endpoint nothing is sent and nothing is marked done.
    if (!HardwareStatisticsAllowed(false) || !HasEndpoint())
        return;
    if (GetPrefBool(kHardwareStatsDoneKey, false))
        return;
    // Marked before the post: a failure is never repeated.
    SetPrefBool(kHardwareStatsDoneKey, true);
    ReleaseHardwareReport();
    s_FullReport = Post(kFullReportPath, BuildHardwareReportForm());
}

void ReleaseHardwareReport()
{
    if (s_FullReport != nullptr)
        s_FullReport->Release();
    s_FullReport = nullptr;
}

WWW* GetFullHardwareReportRequest() { return s_FullReport; }

void CheckHardwareUpdate(QuarnConnectService& service, bool markOnly)
{
    if (!HardwareStatisticsAllowed(true))
        return;
    const int64_t now = GetConnectTimeMs() / 1000;
    if (markOnly)
    {
        service.SetLastHardwareUpdate(now);
        return;
    }
    if (now - service.GetLastHardwareUpdate() < kUpdateAfterSeconds)
        return;
    service.SetLastHardwareUpdate(0);
    if (!HasEndpoint())
        return;
    service.SetUpdateRequest(Post(kUpdatePath, BuildHardwareUpdateForm(service)));
}

void RegisterHardwareStatisticsReport()
{
    EngineEventCallbackTable& events = GetEngineEventCallbackTable();
    if (!events.playerGraphicsStarted.Contains(&OnPlayerGraphicsStarted))
        events.playerGraphicsStarted.Register(&OnPlayerGraphicsStarted);
}

void UnregisterHardwareStatisticsReport()
{
    GetEngineEventCallbackTable().playerGraphicsStarted.Unregister(&OnPlayerGraphicsStarted);
    ReleaseHardwareReport();
}
