/*
 * Turns the remembered values into one JSON object and back, and stores that text in a file of the
 * service handler or in a preference. Save goes through ToJsonText and WriteToJson; Restore goes
 * through FromJsonText and ReadFromJson. The derived class runs the base half first and then adds
 * its two event window members. The fields are read and written under m_Mutex, while parsing,
 * rendering and storage happen outside it.
 */
#include "Runtime/Network/Connect/PersistentValues.h"

#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Network/Analytics/JsonValueRef.h"
#include "Runtime/Network/CloudServices/CloudServiceHandler.h"

namespace QuarnEngine
{
namespace Connect
{
const char* const kAnalyticsValuesKey = "quarn.analytics_values";
const char* const kPersistentValuesFileName = "values";

void BasePersistentValues::ReadFromJson(const JsonValueRef& object)
{
    // Each current value is also passed as the default, so a missing or mistyped member leaves its
    // field as it was.
    MutexLock lock(m_Mutex);
    object.TryGetString("config_etag", m_ConfigEtag.c_str(), m_ConfigEtag);
    object.TryGetUInt("app_info_hash", m_AppInfoHash, m_AppInfoHash);
    object.TryGetBool("app_installed", m_AppInstalled, m_AppInstalled);
    object.TryGetString("engine_ver", m_EngineVersion.c_str(), m_EngineVersion);
    object.TryGetString("app_ver", m_AppVersion.c_str(), m_AppVersion);
}

void BasePersistentValues::WriteToJson(JsonValueRef& object)
{
    // The order of these calls is the member order of the stored text, which the tests compare
    // character by character.
    MutexLock lock(m_Mutex);
    object.AddString("config_etag", m_ConfigEtag);
    object.AddUInt("app_info_hash", m_AppInfoHash);
    object.AddBool("app_installed", m_AppInstalled);
    object.AddString("engine_ver", m_EngineVersion);
    object.AddString("app_ver", m_AppVersion);
}

// Defines a getter and setter pair for plain number and flag fields: the row with AppInstalled
// yields GetAppInstalled and SetAppInstalled. The string accessors are written out because their
// setters take a const reference.
#define QUARN_LOCKED_ACCESSORS(CLASS, TYPE, NAME, FIELD)        \
    TYPE CLASS::Get##NAME() const                              \
    {                                                          \
        MutexLock lock(m_Mutex);                               \
        return FIELD;                                          \
    }                                                          \
    void CLASS::Set##NAME(TYPE value)                          \
    {                                                          \
        MutexLock lock(m_Mutex);                               \
        FIELD = value;                                         \
    }

std::string BasePersistentValues::GetConfigEtag() const
{
    // The returned copy is made before the lock is released, so a concurrent setter cannot change
    // it halfway.
    MutexLock lock(m_Mutex);
    return m_ConfigEtag;
}
void BasePersistentValues::SetConfigEtag(const std::string& tag)
{
    MutexLock lock(m_Mutex);
    m_ConfigEtag = tag;
}
std::string BasePersistentValues::GetEngineVersion() const
{
    MutexLock lock(m_Mutex);
    return m_EngineVersion;
}
void BasePersistentValues::SetEngineVersion(const std::string& version)
{
    MutexLock lock(m_Mutex);
    m_EngineVersion = version;
}
std::string BasePersistentValues::GetAppVersion() const
{
    MutexLock lock(m_Mutex);
    return m_AppVersion;
}
void BasePersistentValues::SetAppVersion(const std::string& version)
{
    MutexLock lock(m_Mutex);
    m_AppVersion = version;
}
QUARN_LOCKED_ACCESSORS(BasePersistentValues, uint32_t, AppInfoHash, m_AppInfoHash)
QUARN_LOCKED_ACCESSORS(BasePersistentValues, bool, AppInstalled, m_AppInstalled)
QUARN_LOCKED_ACCESSORS(PersistentValues, uint64_t, CustomEventTime, m_CustomEventTime)
QUARN_LOCKED_ACCESSORS(PersistentValues, uint32_t, CustomEventCount, m_CustomEventCount)

#undef QUARN_LOCKED_ACCESSORS

void PersistentValues::ReadFromJson(const JsonValueRef& object)
{
    // The base call locks and unlocks m_Mutex itself, so it must come before this method's own
    // lock; otherwise one thread would take the mutex twice.
    BasePersistentValues::ReadFromJson(object);
    MutexLock lock(m_Mutex);
    object.TryGetUInt64("custom_event_time", m_CustomEventTime, m_CustomEventTime);
    object.TryGetUInt("custom_event_count", m_CustomEventCount, m_CustomEventCount);
}

void PersistentValues::WriteToJson(JsonValueRef& object)
{
    BasePersistentValues::WriteToJson(object);
    MutexLock lock(m_Mutex);
    object.AddUInt64("custom_event_time", m_CustomEventTime);
    object.AddUInt("custom_event_count", m_CustomEventCount);
}

void PersistentValues::ToJsonText(std::string& out)
{
    JsonDocument document;
    document.SetObject();
    WriteToJson(document);
    out.clear();
    document.ToString(out);
}

bool PersistentValues::FromJsonText(const std::string& text)
{
    // The three tests come before ReadFromJson, so a refused text changes no field. "[1,2]" is
    // valid JSON but fails the object test.
    if (text.empty())
        return false;
    JsonDocument document;
    if (!document.Parse(text.c_str()))
        return false;
    if (!document.IsObject())
        return false;
    ReadFromJson(document);
    return true;
}

void PersistentValues::Save(CloudServiceHandler* handler, bool inFile)
{
    std::string text;
    ToJsonText(text);
    // inFile alone picks the place: with a null handler nothing is saved, and the preference is
    // not used instead.
    if (inFile)
    {
        if (handler != nullptr)
            handler->SaveFile(kPersistentValuesFileName, text.data(), text.size());
        return;
    }
    PlayerPrefs::SetString(kAnalyticsValuesKey, text);
}

bool PersistentValues::Restore(CloudServiceHandler* handler, bool inFile)
{
    std::string text;
    if (inFile)
    {
        if (handler == nullptr || !handler->ReadFile(kPersistentValuesFileName, text))
            return false;
    }
    else
    {
        // A missing preference gives the empty default, which FromJsonText refuses, so a first run
        // answers false.
        text = PlayerPrefs::GetString(kAnalyticsValuesKey, std::string());
    }
    return FromJsonText(text);
}
}  // namespace Connect
}  // namespace QuarnEngine
