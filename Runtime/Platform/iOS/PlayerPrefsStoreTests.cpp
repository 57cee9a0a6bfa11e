/*
 * Exercises the preference store at two levels: directly over a private store file, and installed
 * as the backend of PlayerPrefs over the standard user defaults. The direct tests can also read
 * and write the underlying store, which lets them check the stored key and plant number kinds that
 * the setters do not produce.
 */
#include "Runtime/Platform/iOS/PlayerPrefsStore.h"

#include <gtest/gtest.h>

#include "Kits/Shell/ShellUserDefaults.h"
#include "Kits/Shell/Testing/ShellTestSupport.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
    class Platform_PlayerPrefs : public shelltest::TemporaryHomeTest
    {
    protected:
        void SetUp() override
        {
            TemporaryHomeTest::SetUp();
            // The base class is set up first because the path uses its m_Root.
            m_Store = std::make_unique<ShellUserDefaults>(m_Root + "/UserDefaults");
            m_Prefs = std::make_unique<UserDefaultsPlayerPrefs>(m_Store.get());
        }

        std::unique_ptr<ShellUserDefaults> m_Store;
        // Holds a plain pointer to m_Store. Being declared after it, it is destroyed before it.
        std::unique_ptr<UserDefaultsPlayerPrefs> m_Prefs;
    };
}

TEST_F(Platform_PlayerPrefs, AtSignsAreStoredAsUnderscores)
{
    EXPECT_EQ(PlayerPrefsKey("a@b@@"), "a_b__");
    EXPECT_TRUE(m_Prefs->SetInt("user@example", 7));
    EXPECT_EQ(m_Prefs->GetInt("user@example", 0), 7);
    EXPECT_EQ(m_Prefs->GetInt("user_example", 0), 7);
    ShellDefaultsValue value;
    // Asking the store directly shows that the key was replaced, not stored under both spellings.
    EXPECT_TRUE(m_Store->ObjectForKey("user_example", value));
    EXPECT_FALSE(m_Store->ObjectForKey("user@example", value));

    EXPECT_TRUE(m_Prefs->SetString("@name", "text"));
    EXPECT_EQ(m_Prefs->GetString("_name", ""), "text");
}

TEST_F(Platform_PlayerPrefs, ReadersTakeOnlyTheirOwnKinds)
{
    EXPECT_TRUE(m_Prefs->SetInt("int", 12));
    EXPECT_TRUE(m_Prefs->SetFloat("float", 1.5f));
    // The text is a digit on purpose: a reader that parsed strings would return 5 below instead of
    // the default.
    EXPECT_TRUE(m_Prefs->SetString("string", "5"));

    EXPECT_EQ(m_Prefs->GetInt("float", -1), -1);
    EXPECT_EQ(m_Prefs->GetInt("string", -1), -1);
    EXPECT_EQ(m_Prefs->GetFloat("int", -1.0f), -1.0f);
    EXPECT_EQ(m_Prefs->GetFloat("string", -1.0f), -1.0f);
    EXPECT_EQ(m_Prefs->GetString("int", "none"), "none");
    EXPECT_EQ(m_Prefs->GetString("float", "none"), "none");
    EXPECT_EQ(m_Prefs->GetInt("missing", 3), 3);
    EXPECT_EQ(m_Prefs->GetFloat("missing", 3.5f), 3.5f);
    EXPECT_EQ(m_Prefs->GetString("missing", "x"), "x");

    EXPECT_EQ(m_Prefs->GetInt("int", 0), 12);
    EXPECT_EQ(m_Prefs->GetFloat("float", 0.0f), 1.5f);
    EXPECT_EQ(m_Prefs->GetString("string", ""), "5");

    // Numbers of every kind the store knows: GetInt takes "cCiIsSlLqQ",
    // GetFloat "f" and "d".
    for (char code : std::string("cCsSiIlLqQB"))
    {
        // Each pass overwrites the same key. The integer part is 9 and the real part 0.0, so a
        // GetFloat that ignored the kind would not return -1.
        ASSERT_TRUE(m_Store->SetNumber("n", code, 9, 0.0));
        EXPECT_EQ(m_Prefs->GetInt("n", -1), code == 'B' ? -1 : 9) << code;
        EXPECT_EQ(m_Prefs->GetFloat("n", -1.0f), -1.0f) << code;
    }
    m_Store->SetDouble("n", 2.25);
    EXPECT_EQ(m_Prefs->GetFloat("n", -1.0f), 2.25f);
    EXPECT_EQ(m_Prefs->GetInt("n", -1), -1);

    // A wider integer gives its low 32 bits, as the conversion to int does.
    m_Store->SetInteger("wide", 0x100000005LL);
    // 0x100000005 is 2^32 + 5, which leaves 5 in the low 32 bits.
    EXPECT_EQ(m_Prefs->GetInt("wide", 0), 5);
}

TEST_F(Platform_PlayerPrefs, InstalledStoreKeepsValuesAcrossARestart)
{
    InstallPlayerPrefsStore();
    EXPECT_TRUE(PlayerPrefs::SetInt("QuarnGraphicsQuality", 2));
    EXPECT_TRUE(PlayerPrefs::SetFloat("volume", 0.75f));
    EXPECT_TRUE(PlayerPrefs::SetString("player", "Ann"));
    // Must come before the store is forgotten below, since the values are then read back from the
    // file.
    PlayerPrefs::Sync();
    EXPECT_TRUE(shelltest::IsFilePresent(Container() + "/Library/Preferences/UserDefaults"));

    // A new process: the store is read again from disk.
    ShellForgetStandardUserDefaults();
    EXPECT_EQ(PlayerPrefs::GetInt("QuarnGraphicsQuality", 0), 2);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume", 0.0f), 0.75f);
    EXPECT_EQ(PlayerPrefs::GetString("player", ""), "Ann");
    EXPECT_TRUE(GetPrefBool("missing", true));

    // The backend is shared by the process, so it is removed before the test ends. The value 2 is
    // still on disk, but without a backend the read gives its default, 0.
    UninstallPlayerPrefsStore();
    EXPECT_EQ(PlayerPrefs::GetBackend(), nullptr);
    EXPECT_EQ(PlayerPrefs::GetInt("QuarnGraphicsQuality", 0), 0);
}

TEST_F(Platform_PlayerPrefs, WithoutHomeWritesFail)
{
    shelltest::ScopedEnvironment home("HOME", nullptr);
    // HOME is already unset here, so the next lookup of the home folder finds none.
    shelltest::ForgetShellHomeState();
    UserDefaultsPlayerPrefs standard;
    LogCapture capture;
    EXPECT_FALSE(standard.SetInt("k", 1));
    EXPECT_EQ(standard.GetInt("k", 4), 4);
    standard.Sync();
    // The count of one covers the write alone; the read and the Sync after it log nothing.
    EXPECT_EQ(capture.Count("The user defaults are not available; the preference 'k' was not stored"), 1);
}
