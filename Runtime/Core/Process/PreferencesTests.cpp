/*
 * Runs the preference accessors against an in-memory backend and against none. The
 * Core_Preferences fixture installs its own MapPrefsBackend for the length of a test and puts the
 * earlier backend back afterwards, so a test can look straight into the backend's maps. The test
 * without a store removes the backend itself and checks the captured log.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
    // An in-memory store standing in for the platform's.
    class MapPrefsBackend : public PlayerPrefsBackend
    {
    public:
        std::string GetString(const std::string& key, const std::string& defaultValue) override
        {
            const auto found = values.find(key);
            return found != values.end() ? found->second : defaultValue;
        }

        bool SetString(const std::string& key, const std::string& value) override
        {
            // Replaces an earlier value. Text and numbers live in separate maps, so a key may hold
            // one of each.
            values[key] = value;
            return true;
        }

        int GetInt(const std::string& key, int defaultValue) override
        {
            const auto found = numbers.find(key);
            return found != numbers.end() ? static_cast<int>(found->second) : defaultValue;
        }
        float GetFloat(const std::string& key, float defaultValue) override
        {
            const auto found = numbers.find(key);
            return found != numbers.end() ? static_cast<float>(found->second) : defaultValue;
        }
        bool SetInt(const std::string& key, int value) override
        {
            numbers[key] = value;
            return true;
        }
        bool SetFloat(const std::string& key, float value) override
        {
            numbers[key] = value;
            return true;
        }
        void Sync() override { ++syncs; }

        std::map<std::string, std::string> values;
        // A double holds each 32-bit int and each float exactly, so one map serves both kinds
        // without rounding on the way in.
        std::map<std::string, double> numbers;
        int syncs = 0;
    };

    class Core_Preferences : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // Kept so that TearDown can restore it: backend is a member of the fixture and must
            // not stay installed once the fixture is destroyed.
            m_Previous = PlayerPrefs::GetBackend();
            PlayerPrefs::SetBackend(&backend);
        }
        void TearDown() override { PlayerPrefs::SetBackend(m_Previous); }

        MapPrefsBackend backend;

    private:
        PlayerPrefsBackend* m_Previous = nullptr;
    };
}

TEST_F(Core_Preferences, BoolValuesAreExactlyYesOrNo)
{
    struct Case
    {
        const char* stored;   // null: key absent
        bool defaultValue;
        bool expected;
    };
    // "YES" appears with both defaults, and the result follows the default each time; a match that
    // ignored case would give true in both rows.
    const Case cases[] = {
        { "yes", false, true },
        { "no", true, false },
        { "YES", false, false },   // exact comparison: the default
        { "YES", true, true },
        { "No", true, true },
        { "", false, false },
        { "1", false, false },
        { nullptr, true, true },
        { nullptr, false, false },
    };
    for (const Case& c : cases)
    {
        // Each row starts from an empty store, or the null rows would find the text of the row
        // before.
        backend.values.clear();
        if (c.stored != nullptr)
            backend.values["flag"] = c.stored;
        EXPECT_EQ(GetPrefBool("flag", c.defaultValue), c.expected)
            << (c.stored ? c.stored : "(absent)") << " default " << c.defaultValue;
    }
}

TEST_F(Core_Preferences, SettersStoreThroughTheBackend)
{
    SetPrefBool("on", true);
    SetPrefBool("off", false);
    SetPrefString("name", "value");
    // Read from the map itself, which checks the exact spelling stored and not only the round trip
    // through GetPrefBool.
    EXPECT_EQ(backend.values["on"], "yes");
    EXPECT_EQ(backend.values["off"], "no");
    EXPECT_EQ(GetPrefString("name"), "value");
    EXPECT_EQ(GetPrefString("missing"), "");
    EXPECT_TRUE(GetPrefBool("on", false));
    EXPECT_FALSE(GetPrefBool("off", true));
}

TEST_F(Core_Preferences, NumbersAndSyncGoThroughTheBackend)
{
    EXPECT_TRUE(PlayerPrefs::SetInt("count", 3));
    EXPECT_TRUE(PlayerPrefs::SetFloat("volume", 0.25f));
    EXPECT_EQ(PlayerPrefs::GetInt("count", 0), 3);
    // 0.25 is exact in binary, so comparing the floats for equality holds here.
    EXPECT_EQ(PlayerPrefs::GetFloat("volume", 1.0f), 0.25f);
    EXPECT_EQ(PlayerPrefs::GetInt("missing", -4), -4);
    PlayerPrefs::Sync();
    EXPECT_EQ(backend.syncs, 1);
}

TEST(Core_PreferencesWithoutStore, ReadsGiveDefaultsAndWritesFailWithAnError)
{
    // A plain TEST has no fixture to save and restore the backend, so this is done by hand.
    PlayerPrefsBackend* previous = PlayerPrefs::GetBackend();
    PlayerPrefs::SetBackend(nullptr);
    {
        LogCapture capture;
        EXPECT_TRUE(GetPrefBool("flag", true));
        EXPECT_EQ(PlayerPrefs::GetString("key", "fallback"), "fallback");
        EXPECT_EQ(PlayerPrefs::GetInt("count", 7), 7);
        EXPECT_EQ(PlayerPrefs::GetFloat("volume", 0.5f), 0.5f);
        PlayerPrefs::Sync();
        EXPECT_FALSE(PlayerPrefs::SetString("key", "value"));
        EXPECT_FALSE(PlayerPrefs::SetInt("count", 1));
        EXPECT_FALSE(PlayerPrefs::SetFloat("volume", 1.0f));
        EXPECT_EQ(capture.Count("No preference store is installed; the preference 'key' was not stored"), 1);
        EXPECT_EQ(capture.Count("No preference store is installed; the preference 'count' was not stored"), 1);
        EXPECT_EQ(capture.Count("No preference store is installed; the preference 'volume' was not stored"), 1);
        // One error for each of the three writes; the four reads and the Sync before them log
        // nothing. The size is asserted because the next line indexes the list.
        ASSERT_EQ(capture.Types().size(), 3u);
        EXPECT_EQ(capture.Types()[0], LogType_Error);
    }
    PlayerPrefs::SetBackend(previous);
}
