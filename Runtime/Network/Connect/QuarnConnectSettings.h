// The project's connect settings (a global manager) and the owner of the
// connect layer's runtime objects: the player session service, the connect
// client and three
// settings sub-records (crash reporting, a reserved one kept only for the
// stored layout, analytics). Constructing it switches the connect layer on:
// the client joins the session-state list and the session service the
// engine's event lists.
//
// It also answers the player's cloud user id: 32 lower-case hexadecimal
// digits kept under "quarn.cloud_userid" (32 zeros count as absent), taken
// from an older installation's "values" file when one has it, else made
// from a random version-4 UUID.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Network/Connect/QuarnConnectClient.h"
#include "Runtime/Network/Connect/QuarnConnectService.h"
#include "Runtime/Serialize/SerializeMacros.h"

class QuarnConnectSettings;

extern const char* const kCloudUserIdKey;

class BaseConnectSettings
{
public:
    virtual ~BaseConnectSettings() = default;
    virtual void Attach(QuarnConnectSettings* owner) { m_Owner = owner; }
    virtual void Reset() = 0;
    virtual void Shutdown() {}

    QuarnConnectSettings* GetOwner() const { return m_Owner; }

protected:
    QuarnConnectSettings* m_Owner = nullptr;
};

class CloudExceptionReporter;

// The reporter of script exceptions follows the player session: made when a
// session starts with crash reporting enabled and a cloud project
// identifier, flushed at a pause, destroyed at the stop.
class CrashReportingSettings : public BaseConnectSettings
{
public:
    QUARN_DECLARE_SERIALIZE(CrashReportingSettings)
    ~CrashReportingSettings() override;
    void Attach(QuarnConnectSettings* owner) override;
    void Reset() override { m_Enabled = false; }
    void Shutdown() override;

    void OnSessionState(int32_t state);
    CloudExceptionReporter* GetReporter() const { return m_Reporter; }

    std::string m_EventUrl;
    bool m_Enabled = false;

private:
    static void OnSessionStateCallback(const void* self, int32_t state, uint64_t id, uint64_t elapsed);
    void DestroyReporter();

    CloudExceptionReporter* m_Reporter = nullptr;
    bool m_Registered = false;
};

// Two flags this system never acts on; stored so the data keeps its layout.
class ReservedConnectSettings : public BaseConnectSettings
{
public:
    QUARN_DECLARE_SERIALIZE(ReservedConnectSettings)
    void Reset() override { m_Enabled = m_TestMode = false; }

    bool m_Enabled = false;
    bool m_TestMode = false;
};

class QuarnAnalyticsSettings : public BaseConnectSettings
{
public:
    QUARN_DECLARE_SERIALIZE(QuarnAnalyticsSettings)
    void Reset() override
    {
        m_Enabled = false;
        m_InitializeOnStartup = true;
        m_TestMode = false;
    }

    bool m_Enabled = false;
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    std::string m_TestEventUrl;
    std::string m_TestConfigUrl;
};

class QuarnConnectSettings : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(QuarnConnectSettings, GlobalGameManager, CLASS_QuarnConnectSettings)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    QuarnConnectSettings(MemoryLabel label, ObjectCreationMode mode);
    ~QuarnConnectSettings() override;

    static void RegisterClass();

    // m_Enabled and m_TestMode false, then every sub-record's Reset; the
    // URLs stay.
    void Reset() override;

    // The identifier, made and stored on first use; the same on every later
    // call and run.
    std::string GetCloudUserId();

    CrashReportingSettings& GetCrashReporting() { return m_CrashReporting; }
    ReservedConnectSettings& GetReserved() { return m_Reserved; }
    QuarnAnalyticsSettings& GetAnalytics() { return m_Analytics; }
    QuarnConnectService& GetSessionService() { return m_SessionService; }
    QuarnConnectClient& GetClient() { return m_Client; }
    const std::vector<BaseConnectSettings*>& GetSubRecords() const { return m_SubRecords; }

    bool m_Enabled = false;
    bool m_TestMode = false;
    std::string m_TestEventUrl;
    std::string m_TestConfigUrl;

private:
    CrashReportingSettings m_CrashReporting;
    ReservedConnectSettings m_Reserved;
    QuarnAnalyticsSettings m_Analytics;
    QuarnConnectService m_SessionService;
    QuarnConnectClient m_Client;
    std::vector<BaseConnectSettings*> m_SubRecords;
    std::string m_CloudUserId;
};

// GetQuarnConnectSettingsPtr: the manager in the manager context, or null
// before the global managers made it.
QUARN_DECLARE_MANAGER_GETTERS(QuarnConnectSettings)

// The "userid" of an older installation's file "values" under
// "<persistent data>/Quarn/<project>/Analytics", else ".../Cloud/Analytics":
// the text after "\"userid\":\"" up to the next quote. Only the first 4 KiB
// are read, and only a value of up to 64 hexadecimal digits and dashes is
// taken; anything else answers empty.
std::string ReadLegacyCloudUserId(const std::string& persistentDataPath, const std::string& projectId);
// The identifier in a legacy file's text by the rule above.
std::string FindLegacyCloudUserId(const std::string& text);
// 16 random bytes of a version-4 UUID as 32 lower-case hexadecimal digits.
std::string MakeRandomCloudUserId();
