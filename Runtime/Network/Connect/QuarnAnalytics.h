// The analytics client: custom events with their typed parameters and
// purchases (transactions), sent through the connect client with the
// configuration's limits; and the global manager that owns it.
//
// Every send answers an AnalyticsSendResult and logs nothing. Custom events
// sent by scripts pass the limits test: more members than
// "max_num_of_items" give 3, more parameter bytes than
// "max_total_items_size" give 4 (the name is not counted; a refused
// duplicate still counts its bytes), and more events within an hour window
// than "max_event_per_hour" give 5. A window opens with the first event that
// comes 3,600,000 ms or more after the last window's start (or before it: a
// clock set back), and that first event always passes; only passing events
// change the window, which is kept in the connect client's persistent
// values. Transactions pass no limits test and are never counted; an empty
// product id or currency gives 6 and sends nothing. The receipt's data and
// signature are never logged and travel only in events the connect client
// posts (to https endpoints, or loopback http in its test mode).
//
// Analytics is available when the connect settings' analytics record is on
// and the downloaded configuration leaves analytics enabled; otherwise every
// send answers 2.
//
// Main thread, except AddRef and Release (the scripting layer's finalizers).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Network/CloudServices/CloudServiceEvent.h"
#include "Runtime/Serialize/SerializeMacros.h"

class BaseQuarnConnectClient;
class QuarnAnalyticsSettings;

enum AnalyticsSendResult : int32_t
{
    kAnalyticsResultOk = 0,
    kAnalyticsResultNotInitialized = 1,
    kAnalyticsResultAnalyticsDisabled = 2,
    kAnalyticsResultTooManyItems = 3,
    kAnalyticsResultSizeLimitReached = 4,
    kAnalyticsResultTooManyRequests = 5,
    kAnalyticsResultInvalidData = 6,
};

// The length of one hour window in milliseconds.
constexpr uint64_t kAnalyticsHourWindowMs = 3600000;
// The name of the engine's own scene-load events.
extern const char* const kSceneLoadEventName;

class UserCustomEvent : public CloudServiceEvent
{
public:
    explicit UserCustomEvent(const std::string& name);

    bool AddParamString(const char* name, const std::string& text);
    bool AddParamInt(const char* name, int32_t value);
    bool AddParamUInt(const char* name, uint32_t value);
    bool AddParamInt64(const char* name, int64_t value);
    bool AddParamUInt64(const char* name, uint64_t value);
    bool AddParamBool(const char* name, bool flag);
    bool AddParamDouble(const char* name, double value);

    uint32_t GetParameterCount() const { return m_Parameters.MemberCount(); }
    uint64_t GetTotalSize() const { return m_TotalSize; }

protected:
    // "custom_params" when at least one parameter was added (once).
    void SerializeBody() override;

private:
    JsonValue m_ParameterStorage;
    JsonValueRef m_Parameters;
    uint64_t m_TotalSize = 0;
};

class TransactionEvent : public CloudServiceEvent
{
public:
    TransactionEvent(const std::string& productId, double amount, const std::string& currency,
                     const std::string& receiptData, const std::string& signature, uint64_t transactionId,
                     bool iapService);
};

class BaseQuarnAnalytics
{
public:
    virtual ~BaseQuarnAnalytics() {}
};

class QuarnAnalytics : public BaseQuarnAnalytics
{
public:
    // The client sends through connectClient; analyticsRecord (may be null:
    // taken as on) is the connect settings' analytics switch. Without a
    // connect client it follows the connect settings of the manager context
    // at every send (analytics is off while there are none), so a client a
    // script still holds never reaches destroyed settings. The reference
    // count starts at 1.
    QuarnAnalytics(BaseQuarnConnectClient* connectClient = nullptr,
                   const QuarnAnalyticsSettings* analyticsRecord = nullptr);
    ~QuarnAnalytics() override;

    void AddRef();
    // The release that reaches 0 destroys the client.
    void Release();
    int32_t GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_seq_cst); }

    int32_t SendCustomEvent(UserCustomEvent& event);
    int32_t SendCustomEventName(const std::string& name);
    int32_t Transaction(const std::string& productId, const std::string& currency, const std::string& receiptData,
                        const std::string& signature, bool iapService, double amount);

    // The scene-load report of one loaded scene (the hook's body): nothing
    // when analytics is off or the name is empty; not limited, not counted.
    int32_t ReportSceneLoad(const std::string& sceneName, int32_t buildIndex, uint32_t sceneCount);

    // Joins the engine's scene-loaded list (after awake); the destructor
    // leaves it.
    void RegisterSceneHook();
    bool IsSceneHookRegistered() const { return m_SceneHookRegistered; }

    bool IsAvailable() const;

private:
    int32_t CheckLimits(BaseQuarnConnectClient& client, const UserCustomEvent& event);
    // The connect client and the analytics switch in force (see the
    // constructor); null client: none.
    BaseQuarnConnectClient* ConnectClient(const QuarnAnalyticsSettings*& record) const;

    BaseQuarnConnectClient* m_ConnectClient;
    const QuarnAnalyticsSettings* m_AnalyticsRecord;
    std::atomic<int32_t> m_ReferenceCount{1};
    bool m_SceneHookRegistered = false;
};

class QuarnAnalyticsManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(QuarnAnalyticsManager, GlobalGameManager, CLASS_QuarnAnalyticsManager)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    QuarnAnalyticsManager(MemoryLabel label, ObjectCreationMode mode);
    // Releases the manager's reference on the client.
    ~QuarnAnalyticsManager() override;

    static void RegisterClass();

    // The client, made on first use over the connect settings' connect
    // client (null without connect settings); it joins the scene-loaded
    // list then.
    QuarnAnalytics* GetAnalytics();
    bool HasAnalytics() const { return m_Analytics != nullptr; }

private:
    QuarnAnalytics* m_Analytics = nullptr;
};

// GetQuarnAnalyticsManagerPtr: entry 21 of the manager context, or null.
QUARN_DECLARE_MANAGER_GETTERS(QuarnAnalyticsManager)
