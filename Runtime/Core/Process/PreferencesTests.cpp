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
            values[key] = value;
            return true;
        }

        std::map<std::string, std::string> values;
    };

    class Core_Preferences : public testing::Test
    {
    protected:
        void SetUp() override
        {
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
    EXPECT_EQ(backend.values["on"], "yes");
    EXPECT_EQ(backend.values["off"], "no");
    EXPECT_EQ(GetPrefString("name"), "value");
    EXPECT_EQ(GetPrefString("missing"), "");
    EXPECT_TRUE(GetPrefBool("on", false));
    EXPECT_FALSE(GetPrefBool("off", true));
}

TEST(Core_PreferencesWithoutStore, ReadsGiveDefaultsAndWritesFailWithAnError)
{
    PlayerPrefsBackend* previous = PlayerPrefs::GetBackend();
    PlayerPrefs::SetBackend(nullptr);
    {
        LogCapture capture;
        EXPECT_TRUE(GetPrefBool("flag", true));
        EXPECT_EQ(PlayerPrefs::GetString("key", "fallback"), "fallback");
        EXPECT_FALSE(PlayerPrefs::SetString("key", "value"));
        EXPECT_EQ(capture.Count("No preference store is installed; the preference 'key' was not stored"), 1);
        ASSERT_EQ(capture.Types().size(), 1u);
        EXPECT_EQ(capture.Types()[0], LogType_Error);
    }
    PlayerPrefs::SetBackend(previous);
}
