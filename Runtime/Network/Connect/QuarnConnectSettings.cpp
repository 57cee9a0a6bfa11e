#include "Runtime/Network/Connect/QuarnConnectSettings.h"

#include <sys/random.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Network/Connect/CloudExceptionReporter.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"
#include "Runtime/Serialize/TransferFunctions.h"

const char* const kCloudUserIdKey = "quarn.cloud_userid";

namespace
{
const char* const kAbsentCloudUserId = "00000000000000000000000000000000";
const size_t kLegacyFileReadLimit = 4096;
const size_t kLegacyIdentifierMaxLength = 64;

bool ReadFilePrefix(const std::string& path, std::string& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[kLegacyFileReadLimit];
    const size_t count = std::fread(buffer, 1, sizeof(buffer), file);
    std::fclose(file);
    out.assign(buffer, count);
    return true;
}
}  // namespace

template<class TransferFunction>
void CrashReportingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_EventUrl, "m_EventUrl");
    transfer.Align();
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Align();
}

template<class TransferFunction>
void ReservedConnectSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Transfer(m_TestMode, "m_TestMode", 1);
    transfer.Align();
}

template<class TransferFunction>
void QuarnAnalyticsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Align();
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Align();
    transfer.Align();
}

CrashReportingSettings::~CrashReportingSettings() { Shutdown(); }

void CrashReportingSettings::Attach(QuarnConnectSettings* owner)
{
    BaseConnectSettings::Attach(owner);
    if (!m_Registered)
    {
        GetEngineEventCallbackTable().playerSessionStateChanged.Register(nullptr, &OnSessionStateCallback, this);
        m_Registered = true;
    }
}

void CrashReportingSettings::Shutdown()
{
    if (m_Registered)
    {
        GetEngineEventCallbackTable().playerSessionStateChanged.Unregister(&OnSessionStateCallback, this);
        m_Registered = false;
    }
    DestroyReporter();
}

void CrashReportingSettings::OnSessionStateCallback(const void* self, int32_t state, uint64_t, uint64_t)
{
    const_cast<CrashReportingSettings*>(static_cast<const CrashReportingSettings*>(self))->OnSessionState(state);
}

void CrashReportingSettings::OnSessionState(int32_t state)
{
    switch (state)
    {
    case kPlayerSessionStarted:
    {
        const PlayerSettings* player = TryGetPlayerSettings();
        const std::string project = player != nullptr ? player->cloudProjectId : std::string();
        if (!project.empty() && m_Enabled && m_Reporter == nullptr)
            m_Reporter = new CloudExceptionReporter(m_EventUrl, project, m_Owner != nullptr && m_Owner->m_TestMode);
        break;
    }
    case kPlayerSessionPaused:
        if (m_Reporter != nullptr)
            m_Reporter->Flush();
        break;
    case kPlayerSessionStopped: DestroyReporter(); break;
    default: break;
    }
}

void CrashReportingSettings::DestroyReporter()
{
    delete m_Reporter;
    m_Reporter = nullptr;
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(CrashReportingSettings)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(ReservedConnectSettings)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(QuarnAnalyticsSettings)

QuarnConnectSettings::QuarnConnectSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_Client.Register();
    m_SessionService.Register();
    for (BaseConnectSettings* record :
         {static_cast<BaseConnectSettings*>(&m_CrashReporting), static_cast<BaseConnectSettings*>(&m_Reserved),
          static_cast<BaseConnectSettings*>(&m_Analytics)})
    {
        m_SubRecords.push_back(record);
        record->Attach(this);
    }
}

QuarnConnectSettings::~QuarnConnectSettings()
{
    for (BaseConnectSettings* record : m_SubRecords)
        record->Shutdown();
}

void QuarnConnectSettings::RegisterClass()
{
    ClassRegistry::EnsureClassRegistered(CLASS_GlobalGameManager);
    RegisterObjectClass<QuarnConnectSettings>(false);
}

void QuarnConnectSettings::Reset()
{
    Super::Reset();
    m_Enabled = false;
    m_TestMode = false;
    for (BaseConnectSettings* record : m_SubRecords)
        record->Reset();
}

template<class TransferFunction>
void QuarnConnectSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Align();
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Align();
    transfer.Align();
    transfer.Transfer(m_CrashReporting, "CrashReportingSettings");
    transfer.Transfer(m_Reserved, "ReservedConnectSettings");
    transfer.Transfer(m_Analytics, "QuarnAnalyticsSettings");
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(QuarnConnectSettings)
QUARN_IMPLEMENT_MANAGER_GETTERS(QuarnConnectSettings, ManagerContext::kQuarnConnectSettings)

std::string QuarnConnectSettings::GetCloudUserId()
{
    if (!m_CloudUserId.empty())
        return m_CloudUserId;
    m_CloudUserId = PlayerPrefs::GetString(kCloudUserIdKey, std::string());
    if (!m_CloudUserId.empty() && m_CloudUserId != kAbsentCloudUserId)
        return m_CloudUserId;
    const PlayerSettings* player = TryGetPlayerSettings();
    m_CloudUserId = ReadLegacyCloudUserId(GetPersistentDataPath(), player != nullptr ? player->cloudProjectId : "");
    if (m_CloudUserId.empty())
    {
        m_CloudUserId = MakeRandomCloudUserId();
        PlayerPrefs::SetString(kCloudUserIdKey, m_CloudUserId);
        PlayerPrefs::Sync();
    }
    else
    {
        PlayerPrefs::SetString(kCloudUserIdKey, m_CloudUserId);
    }
    return m_CloudUserId;
}

std::string FindLegacyCloudUserId(const std::string& text)
{
    static const char kMarker[] = "\"userid\":\"";
    const size_t start = text.find(kMarker);
    if (start == std::string::npos)
        return std::string();
    const size_t from = start + sizeof(kMarker) - 1;
    const size_t end = text.find('"', from);
    if (end == std::string::npos || end - from > kLegacyIdentifierMaxLength)
        return std::string();
    const std::string value = text.substr(from, end - from);
    for (char c : value)
    {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != '-')
            return std::string();
    }
    return value;
}

std::string ReadLegacyCloudUserId(const std::string& persistentDataPath, const std::string& projectId)
{
    std::string text;
    for (const char* folder : {"%s/Quarn/%s/Analytics", "%s/Quarn/%s/Cloud/Analytics"})
    {
        char path[2048];
        const int length = std::snprintf(path, sizeof(path), folder, persistentDataPath.c_str(), projectId.c_str());
        if (length <= 0 || static_cast<size_t>(length) + 8 >= sizeof(path))
            return std::string();
        if (ReadFilePrefix(std::string(path) + "/values", text))
            return FindLegacyCloudUserId(text);
    }
    return std::string();
}

std::string MakeRandomCloudUserId()
{
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof(bytes))
    {
        const ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    if (filled < sizeof(bytes))
    {
        std::random_device device;
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(device());
    }
    // Version 4, variant 1.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    // Four 32-bit words, each most significant digit first.
    char text[33];
    for (int word = 0; word < 4; ++word)
    {
        uint32_t value = 0;
        std::memcpy(&value, bytes + word * 4, 4);
        std::snprintf(text + word * 8, 9, "%08x", value);
    }
    return std::string(text, 32);
}
