// Test support for the connect layer: an in-memory preference store, a fake
// clock, and a fixture with a temporary home whose documents folder is the
// persistent data path, the player settings and the connect settings in the
// manager context. Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"
#include "Runtime/Network/Connect/ConnectClock.h"
#include "Runtime/Network/Connect/QuarnConnectSettings.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"

namespace connecttest
{
// Keeps two maps: the live values that reads and writes use, and a copy taken at Sync. Comparing
// them tells a test whether a value was only set or also flushed.
class MemoryPreferences : public PlayerPrefsBackend
{
public:
    std::string GetString(const std::string& key, const std::string& defaultValue) override
    {
        auto found = values.find(key);
        return found != values.end() ? found->second : defaultValue;
    }
    bool SetString(const std::string& key, const std::string& value) override
    {
        values[key] = value;
        return true;
    }
    int GetInt(const std::string& key, int defaultValue) override { return defaultValue; }
    float GetFloat(const std::string& key, float defaultValue) override { return defaultValue; }
    // Numbers are kept as text in the same map as strings, so 3 is stored as "3" and replaces a
    // string under the same key.
    bool SetInt(const std::string& key, int value) override { return SetString(key, std::to_string(value)); }
    bool SetFloat(const std::string& key, float value) override { return SetString(key, std::to_string(value)); }
    void Sync() override
    {
        ++syncs;
        // A full copy, so keys removed from the live values disappear here too at the next Sync.
        synced = values;
    }

    std::map<std::string, std::string> values;
    // What the last Sync wrote.
    std::map<std::string, std::string> synced;
    int syncs = 0;
};

// Milliseconds since 1970 and monotonic nanoseconds the test sets.
inline int64_t& FakeNowMs()
{
    // A static inside an inline function is one variable for the whole program. The clock
    // functions installed by SetUp capture nothing and can still reach it, and a test changes the
    // time by assigning to the returned reference.
    static int64_t now = 0;
    return now;
}
inline uint64_t& FakeMonotonicNs()
{
    static uint64_t now = 0;
    return now;
}

inline std::string& DocumentsFolder()
{
    // Has to outlive the calls to Documents(), which hands out a pointer into this string;
    // assigning a new folder makes earlier pointers invalid.
    static std::string folder;
    return folder;
}

// SetUp replaces process-wide state (class tables, manager context, preference backend, clock) and
// remembers what was there; TearDown puts it back, so one test leaves nothing for the next.
class ConnectTest : public FilesTest::FileSystemFixture
{
protected:
    void SetUp() override
    {
        FilesTest::FileSystemFixture::SetUp();
        basetest::EnsureObjectCore();
        // The test registers its classes in tables of its own, base classes before the classes
        // derived from them. The derived ranges are built after the last registration because they
        // depend on the full set.
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        PlayerSettings::RegisterClass();
        QuarnConnectSettings::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_SavedContext = GetManagerContext();
        GetManagerContext() = ManagerContext();
        DocumentsFolder() = Path("Documents");
        SetPlayerFolderShellServices(PlayerFolderShellServices{&Documents, &Documents});
        m_PreviousPrefs = PlayerPrefs::GetBackend();
        PlayerPrefs::SetBackend(&prefs);
        // Fixed starting times, so that results depending on the clock repeat from run to run.
        FakeNowMs() = 1700000000000;
        FakeMonotonicNs() = 123456789;
        ConnectClock clock;
        clock.millisecondsSince1970 = [] { return FakeNowMs(); };
        clock.monotonicNanoseconds = [] { return FakeMonotonicNs(); };
        m_PreviousClock = SetConnectClock(clock);
        player = static_cast<PlayerSettings*>(ClassRegistry::CreateObject(
            CLASS_PlayerSettings, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        // A failed assertion only leaves SetUp; TearDown still runs, which is why it checks player
        // for null.
        ASSERT_NE(player, nullptr);
        player->Reset();
        // Set after Reset, which could otherwise overwrite it. WriteLegacyFile uses the same
        // project name in its path.
        player->cloudProjectId = "project-1";
        GetManagerContext().SetManager(ManagerContext::kPlayerSettings, player);
    }
    void TearDown() override
    {
        // The connect settings go first, while the player settings, clock, preferences and class
        // tables they were created with are still in place.
        DestroySettings();
        GetManagerContext().SetManager(ManagerContext::kPlayerSettings, nullptr);
        if (player != nullptr)
            DeleteObject(player);
        SetConnectClock(m_PreviousClock);
        PlayerPrefs::SetBackend(m_PreviousPrefs);
        ClearPlayerFolderShellServices();
        GetManagerContext() = m_SavedContext;
        ClassRegistry::ExchangeTables(m_PreviousTables);
        // Only after the exchange above are these tables out of use and free to be destroyed.
        ClassRegistry::DestroyTables(m_Tables);
        FilesTest::FileSystemFixture::TearDown();
    }

    // A connect settings manager as the global managers make it, stored in
    // the manager context.
    QuarnConnectSettings* CreateSettings()
    {
        DestroySettings();
        settings = static_cast<QuarnConnectSettings*>(ClassRegistry::CreateObject(
            CLASS_QuarnConnectSettings, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        GetManagerContext().SetManager(ManagerContext::kQuarnConnectSettings, settings);
        return settings;
    }
    void DestroySettings()
    {
        if (settings == nullptr)
            return;
        // Taken out of the context before deletion, so nothing can find a deleted manager there.
        // Clearing the member afterwards makes a second call harmless.
        GetManagerContext().SetManager(ManagerContext::kQuarnConnectSettings, nullptr);
        DeleteObject(settings);
        settings = nullptr;
    }

    MemoryPreferences prefs;
    PlayerSettings* player = nullptr;
    QuarnConnectSettings* settings = nullptr;

private:
    static const char* Documents() { return DocumentsFolder().c_str(); }

    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    ManagerContext m_SavedContext;
    PlayerPrefsBackend* m_PreviousPrefs = nullptr;
    ConnectClock m_PreviousClock;
};
}  // namespace connecttest
