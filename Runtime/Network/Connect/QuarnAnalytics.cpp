/*
 * Builds custom, transaction and scene-load events and hands them to the connect client's queue.
 * The sends first ask IsAvailable, which finds the client and the switch through ConnectClient;
 * script events then pass CheckLimits, whose hour window lives in the client's persistent values.
 * Scene loads arrive through an engine callback that holds a plain pointer to the analytics
 * client, so the destructor has to remove it. The manager creates the client on first use and
 * holds one counted reference to it.
 */
#include "Runtime/Network/Connect/QuarnAnalytics.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Network/Connect/ConnectClock.h"
#include "Runtime/Network/Connect/ConnectEvents.h"
#include "Runtime/Network/Connect/QuarnConnectService.h"
#include "Runtime/Network/Connect/QuarnConnectSettings.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Serialize/TransferFunctions.h"

const char* const kSceneLoadEventName = "quarn.sceneLoad";

// m_Parameters refers to m_ParameterStorage, so the storage must stay declared before it in the
// class. SetObject makes the parameters an empty object at once, so that they can be counted and
// added to from the start.
UserCustomEvent::UserCustomEvent(const std::string& name)
    : CloudServiceEvent("custom", 0), m_Parameters(m_EventObject, m_ParameterStorage)
{
    m_Parameters.SetObject();
    m_EventObject.AddString("name", name);
}

bool UserCustomEvent::AddParamString(const char* name, const std::string& text)
{
    // Counts the bytes of the name and the text, without quotes or escapes: "hero" with "Ada" adds
    // 4 + 3 = 7. The name must be a non-null, terminated string, as its length is found by
    // scanning.
    m_TotalSize += std::char_traits<char>::length(name) + text.size();
    return m_Parameters.AddString(name, text);
}

bool UserCustomEvent::AddParamInt(const char* name, int32_t value)
{
    // Numbers count by the width of their type, not by their printed digits: "level" adds 5 + 4 =
    // 9 whether the value is 1 or 1000000.
    m_TotalSize += std::char_traits<char>::length(name) + 4;
    return m_Parameters.AddInt(name, value);
}

bool UserCustomEvent::AddParamUInt(const char* name, uint32_t value)
{
    m_TotalSize += std::char_traits<char>::length(name) + 4;
    return m_Parameters.AddUInt(name, value);
}

bool UserCustomEvent::AddParamInt64(const char* name, int64_t value)
{
    // The 64-bit type counts 8 bytes even for a small value, so the choice of method affects the
    // size limit.
    m_TotalSize += std::char_traits<char>::length(name) + 8;
    return m_Parameters.AddInt64(name, value);
}

bool UserCustomEvent::AddParamUInt64(const char* name, uint64_t value)
{
    m_TotalSize += std::char_traits<char>::length(name) + 8;
    return m_Parameters.AddUInt64(name, value);
}

bool UserCustomEvent::AddParamBool(const char* name, bool flag)
{
    m_TotalSize += std::char_traits<char>::length(name) + 1;
    return m_Parameters.AddBool(name, flag);
}

bool UserCustomEvent::AddParamDouble(const char* name, double value)
{
    m_TotalSize += std::char_traits<char>::length(name) + 8;
    return m_Parameters.AddDouble(name, value);
}

// The parameters join the event only when it is serialized, which lets callers keep adding until
// then. An event without parameters carries no "custom_params" key at all.
void UserCustomEvent::SerializeBody()
{
    if (m_Parameters.IsObject() && !m_Parameters.IsEmpty())
        m_EventObject.AddObject("custom_params", m_Parameters);
}

TransactionEvent::TransactionEvent(const std::string& productId, double amount, const std::string& currency,
                                   const std::string& receiptData, const std::string& signature,
                                   uint64_t transactionId, bool iapService)
    : CloudServiceEvent("transaction", QuarnEngine::Connect::kEventClosesContainer)
{
    m_EventObject.AddString("productid", productId);
    m_EventObject.AddDouble("amount", amount);
    m_EventObject.AddString("currency", currency);
    m_EventObject.AddUInt64("transactionid", transactionId);
    m_EventObject.AddBool("iap_service", iapService);
    // The receipt holds just the parts that are present: data without a signature gives an object
    // with "data" alone, and with neither there is no "receipt" key.
    if (receiptData.empty() && signature.empty())
        return;
    JsonValue storage;
    JsonValueRef receipt(m_EventObject, storage);
    receipt.SetObject();
    if (!receiptData.empty())
        receipt.AddString("data", receiptData);
    if (!signature.empty())
        receipt.AddString("signature", signature);
    m_EventObject.AddObject("receipt", receipt);
}

QuarnAnalytics::QuarnAnalytics(BaseQuarnConnectClient* connectClient, const QuarnAnalyticsSettings* analyticsRecord)
    : m_ConnectClient(connectClient), m_AnalyticsRecord(analyticsRecord)
{
}

namespace
{
// userData is the this pointer given to Register; the cast removes the const that the callback
// signature adds. A scene that can no longer be found by its handle is not reported. The total
// comes from the build settings' scene list, or is 0 without build settings.
void OnSceneLoaded(const void* userData, SceneHandle handle, AwakeQueue&, int)
{
    QuarnAnalytics* analytics = static_cast<QuarnAnalytics*>(const_cast<void*>(userData));
    RuntimeSceneManager* scenes = GetSceneManager();
    LoadedScene* scene = scenes != nullptr ? scenes->GetScene(handle) : nullptr;
    if (scene == nullptr)
        return;
    const BuildSettings* build = GetBuildSettingsPtr();
    const uint32_t total = build != nullptr ? static_cast<uint32_t>(build->scenes.size()) : 0;
    analytics->ReportSceneLoad(scene->GetName(), scene->GetBuildIndex(), total);
}
}  // namespace

QuarnAnalytics::~QuarnAnalytics()
{
    // Must pass the same function and pointer as Register; an entry left behind would call into a
    // destroyed object at the next scene load.
    if (m_SceneHookRegistered)
        GetEngineEventCallbackTable().sceneLoadedAfterAwake.Unregister(&OnSceneLoaded, this);
}

void QuarnAnalytics::RegisterSceneHook()
{
    if (m_SceneHookRegistered)
        return;
    // Keeps the result of Register, so after a refusal a later call can try again and the
    // destructor has nothing to remove.
    m_SceneHookRegistered = GetEngineEventCallbackTable().sceneLoadedAfterAwake.Register(nullptr, &OnSceneLoaded, this);
}

void QuarnAnalytics::AddRef() { m_ReferenceCount.fetch_add(1, std::memory_order_seq_cst); }

void QuarnAnalytics::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference. The
    // object must come from new, and no member may be touched after this call.
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        delete this;
}

BaseQuarnConnectClient* QuarnAnalytics::ConnectClient(const QuarnAnalyticsSettings*& record) const
{
    // The client and switch given to the constructor apply as a pair; the settings' switch
    // replaces the record only when the settings' client is used too.
    record = m_AnalyticsRecord;
    if (m_ConnectClient != nullptr)
        return m_ConnectClient;
    QuarnConnectSettings* settings = GetQuarnConnectSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    record = &settings->GetAnalytics();
    return &settings->GetClient();
}

bool QuarnAnalytics::IsAvailable() const
{
    const QuarnAnalyticsSettings* record = nullptr;
    BaseQuarnConnectClient* client = ConnectClient(record);
    if (client == nullptr)
        return false;
    if (record != nullptr && !record->m_Enabled)
        return false;
    return client->GetConfiguration().analyticsEnabled;
}

int32_t QuarnAnalytics::CheckLimits(BaseQuarnConnectClient& client, const UserCustomEvent& event)
{
    const ConnectConfiguration& config = client.GetConfiguration();
    // Both size tests come before the window, so a refused event uses up none of the hourly
    // allowance. A value equal to its maximum passes.
    if (event.GetParameterCount() > config.maxNumOfItems)
        return kAnalyticsResultTooManyItems;
    if (event.GetTotalSize() > static_cast<uint64_t>(config.maxTotalItemsSize))
        return kAnalyticsResultSizeLimitReached;
    QuarnEngine::Connect::PersistentValues& values = client.GetPersistentValues();
    const uint64_t now = static_cast<uint64_t>(GetConnectTimeMs());
    const uint64_t start = values.GetCustomEventTime();
    // The subtraction is unsigned. With a start of 10,000, a time of 3,609,999 is still inside the
    // window and 3,610,000 opens a new one. A time of 9,000 wraps to a huge difference and also
    // opens a new one.
    if (now - start < kAnalyticsHourWindowMs)
    {
        // Widened before adding: a stored 4294967295 becomes 4294967296 and exceeds a limit of
        // 4294967295, where a 32-bit sum would wrap to 0 and pass. With a limit of 3, the fourth
        // event is refused and the stored count stays 3.
        const uint64_t count = static_cast<uint64_t>(values.GetCustomEventCount()) + 1;
        if (count > config.maxEventPerHour)
            return kAnalyticsResultTooManyRequests;
        values.SetCustomEventCount(static_cast<uint32_t>(count));
        return kAnalyticsResultOk;
    }
    // The new window starts at this event, which is counted as its first without being compared
    // with the limit.
    values.SetCustomEventTime(now);
    values.SetCustomEventCount(1);
    return kAnalyticsResultOk;
}

int32_t QuarnAnalytics::SendCustomEvent(UserCustomEvent& event)
{
    if (!IsAvailable())
        return kAnalyticsResultAnalyticsDisabled;
    const QuarnAnalyticsSettings* record = nullptr;
    BaseQuarnConnectClient* client = ConnectClient(record);
    // The pointer can be used without a null test because IsAvailable has just found a client. A
    // passing check has already counted the event, so nothing should be able to refuse it between
    // here and the queue.
    const int32_t limits = CheckLimits(*client, event);
    if (limits != kAnalyticsResultOk)
        return limits;
    client->QueueEvent(event, false);
    return kAnalyticsResultOk;
}

int32_t QuarnAnalytics::SendCustomEventName(const std::string& name)
{
    UserCustomEvent event(name);
    return SendCustomEvent(event);
}

int32_t QuarnAnalytics::Transaction(const std::string& productId, const std::string& currency,
                                    const std::string& receiptData, const std::string& signature, bool iapService,
                                    double amount)
{
    // Availability is tested before the arguments, so an empty product id answers 2 while
    // analytics is off and 6 only when it is on.
    if (!IsAvailable())
        return kAnalyticsResultAnalyticsDisabled;
    if (productId.empty() || currency.empty())
        return kAnalyticsResultInvalidData;
    const uint64_t id = QuarnConnectService::MakeSessionId(static_cast<uint32_t>(GetConnectMonotonicNs()));
    TransactionEvent event(productId, amount, currency, receiptData, signature, id, iapService);
    const QuarnAnalyticsSettings* record = nullptr;
    ConnectClient(record)->QueueEvent(event, false);
    return kAnalyticsResultOk;
}

int32_t QuarnAnalytics::ReportSceneLoad(const std::string& sceneName, int32_t buildIndex, uint32_t sceneCount)
{
    if (!IsAvailable())
        return kAnalyticsResultAnalyticsDisabled;
    if (sceneName.empty())
        return kAnalyticsResultInvalidData;
    UserCustomEvent event(kSceneLoadEventName);
    event.AddParamString("level_name", sceneName);
    event.AddParamInt("level_num", buildIndex);
    event.AddParamUInt("total_levels", sceneCount);
    const QuarnAnalyticsSettings* record = nullptr;
    // Queued directly rather than through SendCustomEvent, so scene loads do not use up the hourly
    // allowance of scripts.
    ConnectClient(record)->QueueEvent(event, false);
    return kAnalyticsResultOk;
}

QuarnAnalyticsManager::QuarnAnalyticsManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
}

QuarnAnalyticsManager::~QuarnAnalyticsManager()
{
    // Gives up only the manager's own reference. If a script holds another, the client lives on
    // and stays in the scene-loaded list until that one is released.
    if (m_Analytics != nullptr)
        m_Analytics->Release();
    m_Analytics = nullptr;
}

void QuarnAnalyticsManager::RegisterClass()
{
    ClassRegistry::EnsureClassRegistered(CLASS_GlobalGameManager);
    RegisterObjectClass<QuarnAnalyticsManager>(false);
}

QuarnAnalytics* QuarnAnalyticsManager::GetAnalytics()
{
    if (m_Analytics != nullptr)
        return m_Analytics;
    // The null answer is not remembered, so a call made before the connect settings exist does not
    // prevent a later one from creating the client.
    if (GetQuarnConnectSettingsPtr() == nullptr)
        return nullptr;
    // The initial count of 1 is the manager's reference; a caller that keeps the returned pointer
    // needs its own AddRef.
    m_Analytics = new QuarnAnalytics();
    m_Analytics->RegisterSceneHook();
    return m_Analytics;
}

template<class TransferFunction>
void QuarnAnalyticsManager::Transfer(TransferFunction& transfer)
{
    // Only the base class data is transferred; the analytics client is runtime state and is
    // created again on demand.
    Super::Transfer(transfer);
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(QuarnAnalyticsManager)
QUARN_IMPLEMENT_MANAGER_GETTERS(QuarnAnalyticsManager, ManagerContext::kQuarnAnalyticsManager)
