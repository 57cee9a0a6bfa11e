// What the connect client remembers across runs: the entity tag of the last
// configuration download, whether the installation was reported, the engine
// and application versions last reported, the device description hash, and
// the analytics client's hourly event window. Kept as one compact JSON
// object:
//   {"config_etag":..,"app_info_hash":..,"app_installed":..,"engine_ver":..,
//    "app_ver":..,"custom_event_time":..,"custom_event_count":..}
// A restore overwrites only the members present with the right JSON type.
//
// One lock guards the record: the restore runs on the service handler's job
// thread, saves on the main thread, the analytics window on the thread that
// submits events. The accessors copy under it.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Threads/Mutex.h"

class JsonValueRef;
class CloudServiceHandler;

namespace QuarnEngine
{
namespace Connect
{
extern const char* const kAnalyticsValuesKey;
extern const char* const kPersistentValuesFileName;

class BasePersistentValues
{
public:
    virtual ~BasePersistentValues() = default;
    virtual void ReadFromJson(const JsonValueRef& object);
    virtual void WriteToJson(JsonValueRef& object);

    std::string GetConfigEtag() const;
    void SetConfigEtag(const std::string& tag);
    std::string GetEngineVersion() const;
    void SetEngineVersion(const std::string& version);
    std::string GetAppVersion() const;
    void SetAppVersion(const std::string& version);
    uint32_t GetAppInfoHash() const;
    void SetAppInfoHash(uint32_t hash);
    bool GetAppInstalled() const;
    void SetAppInstalled(bool installed);

protected:
    mutable Mutex m_Mutex;
    std::string m_ConfigEtag;
    std::string m_EngineVersion;
    std::string m_AppVersion;
    uint32_t m_AppInfoHash = 0;
    bool m_AppInstalled = false;
};

class PersistentValues : public BasePersistentValues
{
public:
    void ReadFromJson(const JsonValueRef& object) override;
    void WriteToJson(JsonValueRef& object) override;

    void ToJsonText(std::string& out);
    // False for an empty text or one that is not JSON.
    bool FromJsonText(const std::string& text);

    // Into the handler's file "values" when there is a persistent data path
    // (inFile), else into the preference "quarn.analytics_values".
    void Save(CloudServiceHandler* handler, bool inFile);
    // False when nothing was restored.
    bool Restore(CloudServiceHandler* handler, bool inFile);

    uint64_t GetCustomEventTime() const;
    void SetCustomEventTime(uint64_t milliseconds);
    uint32_t GetCustomEventCount() const;
    void SetCustomEventCount(uint32_t count);

private:
    uint64_t m_CustomEventTime = 0;
    uint32_t m_CustomEventCount = 0;
};
}  // namespace Connect
}  // namespace QuarnEngine
