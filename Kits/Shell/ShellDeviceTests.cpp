/*
 * Checks the emulated device from its lookup tables up to the public getters. The table, locale,
 * processor and advertising tests use plain TEST, since they do not change the profile. Those that
 * replace it use a fixture that installs the default again afterwards, because the profile is
 * shared by the whole process. Environment variables are set through scoped objects around the
 * calls that read them.
 */
#include "Kits/Shell/ShellDevice.h"

#include <gtest/gtest.h>

#include <string>

#include "Kits/Shell/Testing/ShellTestSupport.h"

namespace
{
    // Puts the default device back after each test.
    class Shell_Device : public ::testing::Test
    {
    protected:
        // Runs after the test body has ended, when its ScopedEnvironment objects are already gone,
        // so the default is not read while they are in place.
        void TearDown() override { ShellResetDeviceProfile(); }

        // Changes only the model; the other fields are copied from the profile in force.
        void UseModel(const char* model)
        {
            ShellDeviceProfile profile = ShellGetDeviceProfile();
            profile.model = model;
            ShellSetDeviceProfile(profile);
        }
    };
}

TEST(Shell_DeviceTables, GenerationAndDensityOfModels)
{
    struct Case
    {
        const char* model;
        int generation;
        float dpi;
    };
    // Pairs on both sides of a limit guard the ranges: "iPad2,4" and "iPad2,5", "iPad3,3" and
    // "iPad3,4", "iPad4,6" and "iPad4,7". "iPad4,10" shows that the number is read whole and not
    // by its first digit. Unlisted members such as "iPod7,1" get their family's code, and names
    // outside the three families get 0.
    const Case cases[] = {
        {"iPhone2,1", 3, 163.0f},   {"iPhone2,10", 10001, 326.0f}, // whole-text comparison
        {"iPhone3,3", 8, 326.0f},   {"iPhone4,1", 11, 326.0f},     {"iPhone5,1", 13, 326.0f},
        {"iPhone5,2", 13, 326.0f},  {"iPhone5,3", 17, 326.0f},     {"iPhone6,2", 18, 326.0f},
        {"iPhone7,2", 21, 326.0f},  {"iPhone7,1", 22, 401.0f},     {"iPhone7,3", 10001, 326.0f},
        {"iPhone8,1", 25, 326.0f},  {"iPhone8,2", 26, 401.0f},     {"iPhone8,4", 29, 326.0f},
        {"iPhone9,1", 31, 326.0f},  {"iPhone9,3", 31, 326.0f},     {"iPhone9,2", 32, 401.0f},
        {"iPhone9,4", 32, 401.0f},  {"iPhone10,1", 10001, 326.0f}, {"iPod4,1", 9, 326.0f},
        {"iPod4,2", 10003, 326.0f}, {"iPod5,1", 14, 326.0f},       {"iPod7,1", 10003, 326.0f},
        {"iPad2,1", 10, 132.0f},    {"iPad2,4", 10, 132.0f},       {"iPad2,5", 15, 163.0f},
        {"iPad3,3", 12, 264.0f},    {"iPad3,4", 16, 264.0f},       {"iPad4,3", 19, 264.0f},
        {"iPad4,4", 20, 326.0f},    {"iPad4,6", 20, 326.0f},       {"iPad4,7", 23, 326.0f},
        {"iPad4,10", 23, 326.0f},   {"iPad5,1", 28, 326.0f},       {"iPad5,2", 28, 326.0f},
        {"iPad5,3", 24, 264.0f},    {"iPad6,7", 27, 264.0f},       {"iPad6,8", 27, 264.0f},
        {"iPad6,3", 30, 264.0f},    {"iPad6,4", 30, 264.0f},       {"iPad6,11", 10002, 264.0f},
        {"iPad7,1", 10002, 264.0f}, {"AppleTV5,3", 0, 0.0f},       {"x86_64", 0, 0.0f},
        {"", 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DeviceGenerationForModel(c.model), c.generation) << c.model;
        // Uses the expected generation and not the computed one, so a fault in one table does not
        // show up as a failure of the other.
        EXPECT_EQ(ScreenDPIForGeneration(c.generation), c.dpi) << c.model;
    }
    EXPECT_EQ(DeviceGenerationForModel(nullptr), 0);
    EXPECT_EQ(ScreenDPIForGeneration(-1), 0.0f);
    // One above the highest family code, so it has no density.
    EXPECT_EQ(ScreenDPIForGeneration(10004), 0.0f);
}

TEST_F(Shell_Device, AnswersFollowTheEmulatedModel)
{
    // The 5 after the comma is above 4, which selects generation 15 and with it 163 instead of the
    // 132 of the lower numbers.
    UseModel("iPad2,5");
    EXPECT_STREQ(ShellGetDeviceModel(), "iPad2,5");
    EXPECT_EQ(ShellGetDeviceGeneration(), 15);
    EXPECT_EQ(ShellGetScreenDPI(), 163.0f);
    EXPECT_FALSE(ShellIsStylusCapableDevice());

    // Kept across the change of model below to check that the old text is still readable.
    const char* earlierModel = ShellGetDeviceModel();
    const uint32_t earlierVersion = ShellGetDeviceProfileVersion();
    UseModel("iPad6,8");
    EXPECT_NE(ShellGetDeviceProfileVersion(), earlierVersion);
    // The generation and density were already asked for with the first model, so these checks fail
    // if kept answers survive the change.
    EXPECT_EQ(ShellGetDeviceGeneration(), 27);
    EXPECT_EQ(ShellGetScreenDPI(), 264.0f);
    EXPECT_TRUE(ShellIsStylusCapableDevice());
    EXPECT_STREQ(earlierModel, "iPad2,5") << "texts handed out stay valid when the device changes";

    // Unknown models answer 0 for both, including after a known model was in force.
    UseModel("AppleTV5,3");
    EXPECT_EQ(ShellGetDeviceGeneration(), 0);
    EXPECT_EQ(ShellGetScreenDPI(), 0.0f);
}

TEST_F(Shell_Device, ProfileFromTheEnvironment)
{
    using shelltest::ScopedEnvironment;
    {
        ScopedEnvironment model("QUARN_DEVICE_MODEL", "iPhone9,2");
        ScopedEnvironment name("QUARN_DEVICE_NAME", "Test Phone");
        ScopedEnvironment version("QUARN_SYSTEM_VERSION", "9.1");
        ScopedEnvironment language("QUARN_PREFERRED_LANGUAGE", "zh-HK");
        // Setting variables does not alter a profile already in force; the reset reads them again.
        ShellResetDeviceProfile();
        EXPECT_STREQ(ShellGetDeviceModel(), "iPhone9,2");
        EXPECT_STREQ(ShellGetDeviceName(), "Test Phone");
        EXPECT_STREQ(ShellGetSystemName(), "iOS");
        EXPECT_STREQ(ShellGetSystemVersion(), "9.1");
        EXPECT_STREQ(ShellGetPreferredLanguage(), "zh-HK");
        EXPECT_EQ(ShellGetScreenDPI(), 401.0f);
    }
    {
        ScopedEnvironment model("QUARN_DEVICE_MODEL", nullptr);
        ScopedEnvironment version("QUARN_SYSTEM_VERSION", nullptr);
        ScopedEnvironment language("QUARN_PREFERRED_LANGUAGE", nullptr);
        ScopedEnvironment list("LANGUAGE", "pt_BR:pt");
        ScopedEnvironment all("LC_ALL", "de_DE.UTF-8");
        // Asks for the default directly and leaves the profile in force alone.
        const ShellDeviceProfile profile = ShellDefaultDeviceProfile();
        EXPECT_FALSE(profile.model.empty()) << "the machine name stands for the model";
        EXPECT_EQ(profile.systemVersion, "10.3");
        // "pt_BR:pt" is cut to its first entry and rewritten, although LC_ALL names German.
        EXPECT_EQ(profile.preferredLanguage, "pt-BR") << "LANGUAGE comes first";
    }
    {
        ScopedEnvironment language("QUARN_PREFERRED_LANGUAGE", nullptr);
        // All four locale variables are covered here, since one left to the machine's own setting
        // could supply a language.
        ScopedEnvironment list("LANGUAGE", nullptr);
        ScopedEnvironment all("LC_ALL", "C");
        ScopedEnvironment messages("LC_MESSAGES", nullptr);
        ScopedEnvironment lang("LANG", "POSIX");
        ShellResetDeviceProfile();
        EXPECT_EQ(ShellGetPreferredLanguage(), nullptr) << "the C locale names no language";
    }
}

TEST(Shell_DeviceLocale, PosixLocalesInThePlatformsForm)
{
    // Covers the code set and modifier being dropped, the script chosen for each Chinese region,
    // and names that give no language, among them "_US", which has only a region.
    const char* const cases[][2] = {
        {"pt_BR.UTF-8", "pt-BR"},   {"de_DE@euro", "de-DE"},   {"en", "en"},
        {"en_US", "en-US"},         {"zh_CN.GB2312", "zh-Hans-CN"}, {"zh_SG", "zh-Hans-SG"},
        {"zh_TW.UTF-8", "zh-Hant-TW"}, {"zh_MO", "zh-Hant-MO"}, {"zh_HK.UTF-8", "zh-HK"},
        {"zh", "zh"},               {"C", ""},                 {"C.UTF-8", ""},
        {"POSIX", ""},              {"", ""},                  {"_US", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreferredLanguageFromLocale(c[0]), c[1]) << c[0];
    EXPECT_EQ(PreferredLanguageFromLocale(nullptr), "");
}

TEST(Shell_DeviceProcessors, CountIsPositiveAndKept)
{
    const int count = ShellGetProcessorCount();
    EXPECT_GT(count, 0);
    // The first positive answer is kept, so a second call must repeat it.
    EXPECT_EQ(ShellGetProcessorCount(), count);
}

TEST(Shell_DeviceAdvertising, NoFrameworkOnThisPlatform)
{
    // The identifier is null, not empty text, so callers must check before using it.
    EXPECT_EQ(ShellGetAdvertisingIdentifier(), nullptr);
    EXPECT_FALSE(ShellIsAdvertisingTrackingEnabled());
}
