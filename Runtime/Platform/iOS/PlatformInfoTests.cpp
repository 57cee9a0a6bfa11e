/*
 * Checks the platform queries and the file flag call against a simulated device and a temporary
 * home folder. The language tests call the two mapping functions directly, while the fixture's
 * tests first put a device profile into the shell and then ask the engine's functions what they
 * make of it. That profile belongs to the process, not to the fixture, so it is reset after each
 * fixture test. The last test works on a real file and needs a file system that keeps user
 * attributes.
 */
#include "Runtime/Platform/iOS/PlatformInfo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sys/xattr.h>

#include "Kits/Shell/ShellDevice.h"
#include "Kits/Shell/ShellPaths.h"
#include "Kits/Shell/ShellVendorIdentifier.h"
#include "Kits/Shell/Testing/ShellTestSupport.h"

namespace
{
    class Platform_Info : public shelltest::TemporaryHomeTest
    {
    protected:
        // The profile is reset first and the base class is torn down last, so a later test does
        // not start with this test's device.
        void TearDown() override
        {
            ShellResetDeviceProfile();
            TemporaryHomeTest::TearDown();
        }

        // Replaces the whole profile, so a test may call it repeatedly to change devices. A null
        // language becomes an empty string, which the language query answers with 42.
        void UseDevice(const char* model, const char* language, const char* version = "10.3")
        {
            ShellDeviceProfile profile;
            profile.model = model;
            profile.deviceName = "Test Device";
            profile.systemName = "iOS";
            profile.systemVersion = version;
            profile.preferredLanguage = language != nullptr ? language : "";
            ShellSetDeviceProfile(profile);
        }
    };
}

TEST(Platform_Language, PreferredLanguagesMapToLanguageNumbers)
{
    struct Case
    {
        const char* preferred;
        int language;
    };
    // Several spellings may share a number: "iw" and "he-IL" both give 17, "hr" and "sr-Latn" both
    // give 31. For Chinese the script or region decides: "zh-Hans-CN" gives 40 but "zh-CN" gives
    // 6. Text that matches nothing gives 42.
    const Case cases[] = {
        {"zh-HK", 41},      {"zh-Hant-TW", 41}, {"zh-Hans-CN", 40}, {"zh-Hans", 40}, {"zh-CN", 6},
        {"zh", 6},          {"pt-BR", 28},      {"pt", 28},         {"en-GB", 10},   {"iw", 17},
        {"he-IL", 17},      {"in", 20},         {"nb-NO", 26},      {"hr", 31},      {"sr-Latn", 31},
        {"vi-VN", 39},      {"af", 0},          {"xx", 42},         {"e", 42},       {"", 42},
        {"EN", 42} /* the table is lower case */,
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemLanguageForPreferredLanguage(c.preferred), c.language) << c.preferred;
    EXPECT_EQ(SystemLanguageForPreferredLanguage(nullptr), 42);
}

TEST(Platform_Language, IsoCodesOfLanguageNumbers)
{
    EXPECT_STREQ(LanguageToISOCode(0), "af");
    EXPECT_STREQ(LanguageToISOCode(10), "en");
    EXPECT_STREQ(LanguageToISOCode(17), "he");
    EXPECT_STREQ(LanguageToISOCode(26), "no");
    EXPECT_STREQ(LanguageToISOCode(31), "hr");
    EXPECT_STREQ(LanguageToISOCode(39), "vi");
    // Numbers 40 and 41 are valid results of the forward mapping yet have no code here, which is
    // why the loop below stops at 39.
    for (int language : {-1, 40, 41, 42, 43, 1000})
        EXPECT_STREQ(LanguageToISOCode(language), "") << language;

    // Every code reads back to the number it came from.
    for (int language = 0; language < 40; ++language)
        EXPECT_EQ(SystemLanguageForPreferredLanguage(LanguageToISOCode(language)), language) << language;
}

TEST_F(Platform_Info, DeviceAnswersComeFromTheShell)
{
    UseDevice("iPhone5,3", "pt-BR", "9.3");
    EXPECT_EQ(GetSystemLanguage(), 28);
    EXPECT_EQ(GetDeviceModel(), "iPhone5,3");
    EXPECT_EQ(GetDeviceName(), "Test Device");
    EXPECT_EQ(GetOperatingSystem(), "iOS 9.3");
    EXPECT_TRUE(IsIPhoneDevice());
    EXPECT_EQ(ShellGetDeviceGeneration(), 17);

    // The second profile replaces the first within one test, so an answer remembered from the
    // earlier device would fail here.
    UseDevice("iPad4,7", nullptr);
    EXPECT_EQ(GetSystemLanguage(), 42) << "no preferred language";
    EXPECT_FALSE(IsIPhoneDevice());
    EXPECT_EQ(GetOperatingSystem(), "iOS 10.3");

    UseDevice("iPhone10,1", "zh-HK");
    EXPECT_EQ(GetSystemLanguage(), 41);
    EXPECT_TRUE(IsIPhoneDevice());
    EXPECT_EQ(ShellGetScreenDPI(), 326.0f);
}

TEST_F(Platform_Info, FoldersAndIdentifierAreTheShells)
{
    EXPECT_EQ(GetDocumentsPath(), Container() + "/Documents");
    EXPECT_EQ(GetCachesPath(), Container() + "/Library/Caches");
    const std::string identifier = GetDeviceUniqueIdentifier();
    EXPECT_TRUE(IsVendorIdentifierText(identifier));
    // A second request must return the same text, not a newly made identifier.
    EXPECT_EQ(identifier, GetDeviceUniqueIdentifier());
}

TEST_F(Platform_Info, HardwareFigures)
{
    EXPECT_GT(GetPhysicalMemoryMB(), 0);
    EXPECT_EQ(GetPhysicalMemoryMB(), GetPhysicalMemoryMB());
    EXPECT_FALSE(GetProcessorType().empty());
    EXPECT_EQ(GetProcessorFrequencyMHz(), 0);
    EXPECT_EQ(GetRuntimePlatform(), 8);
    EXPECT_STREQ(GetPlayerPlatformName(), "iPhonePlayer");

    // The engine's flag is the inverse of the shell's: enabled false means disabled true. The last
    // call switches the timer back on, so the test ends in the state it began with.
    EXPECT_TRUE(IsIdleTimerEnabled());
    SetIdleTimerEnabled(false);
    EXPECT_FALSE(IsIdleTimerEnabled());
    EXPECT_TRUE(ShellIsIdleTimerDisabled());
    SetIdleTimerEnabled(true);
    EXPECT_TRUE(IsIdleTimerEnabled());

    size_t count = 0;
    const char* const* fonts = GetSystemFallbackFontNames(count);
    // An assertion, not an expectation, because fonts[14] may only be read when there are 15
    // entries.
    ASSERT_EQ(count, 15u);
    EXPECT_STREQ(fonts[0], "Hiragino Kaku Gothic ProN");
    EXPECT_STREQ(fonts[14], ".LastResort");
}

TEST_F(Platform_Info, FileFlagsSetAndClearTheBackupExclusion)
{
    const std::string file = m_Root + "/bundle.data";
    std::ofstream(file) << "x";
    // Tries an attribute on the file first. Only the "not supported" errors skip the test; after
    // any other failure it goes on and the steps below decide.
    if (setxattr(file.c_str(), "user.quarn.probe", "1", 1, 0) != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";

    struct Step
    {
        uint32_t mask;
        uint32_t values;
        bool result;
        bool excludedAfter;
    };
    // The steps share one file and build on each other, so their order matters: the second {8, 0}
    // fails only because the first has already cleared the exclusion. In {11, 3} the mask holds
    // bits 8, 2 and 1 and the values only 2 and 1, so bit 8 asks to clear while bit 1 asks to set,
    // and the file ends excluded.
    const Step steps[] = {
        {2, 2, true, false},    // no meaningful bit: nothing happens
        {1, 0, true, false},    // bit 1 alone can only set
        {3, 3, true, true},     // bundle files cached from a load
        {1, 0, true, true},     // a moved cache folder: no effect
        {8, 0, true, false},    // bit 8 clears
        {8, 0, false, false},   // clearing again: the system reports failure
        {10, 10, true, true},   // cache information files
        {11, 3, true, true},    // the backup copy of a move
    };
    for (const Step& step : steps)
    {
        EXPECT_EQ(PlatformSetFileFlags(file.c_str(), step.mask, step.values), step.result) << step.mask << "/" << step.values;
        EXPECT_EQ(ShellIsExcludedFromBackup(file.c_str()), step.excludedAfter) << step.mask << "/" << step.values;
    }
}
