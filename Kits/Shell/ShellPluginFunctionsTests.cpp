/*
 * Drives the exported functions with a recording prompt and a changed device profile, then
 * compares what arrived and what was logged. The prompt and the profile are process-wide, so the
 * fixture resets both after each test.
 */
#include "Kits/Shell/ShellPluginFunctions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/Shell/ShellDevice.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
// Writes down every call the prompt gets, in order.
class RecordingRatingPrompt : public ShellRatingPrompt
{
public:
    // Each call becomes one string such as "title=..." and so a single vector comparison checks
    // which setter ran, with what text and in what order.
    std::vector<std::string> calls;

    // Adding a null pointer to a std::string is undefined, so these overrides rely on null texts
    // being dropped before they get here.
    void SetAppId(const char* utf8) override { calls.push_back(std::string("appId=") + utf8); }
    void SetTitle(const char* utf8) override { calls.push_back(std::string("title=") + utf8); }
    void SetMessage(const char* utf8) override { calls.push_back(std::string("message=") + utf8); }
    void SetCancelButtonTitle(const char* utf8) override { calls.push_back(std::string("cancel=") + utf8); }
    void SetRateButtonTitle(const char* utf8) override { calls.push_back(std::string("rate=") + utf8); }
    void SetRateLaterButtonTitle(const char* utf8) override { calls.push_back(std::string("later=") + utf8); }
    void AppLaunched() override { calls.push_back("launched"); }
};

class Shell_PluginFunctions : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The tests install a prompt that is a local variable of the test body, so the pointer
        // must not be left for a later test to call.
        ShellSetRatingPrompt(nullptr);
        ShellResetDeviceProfile();
    }

    static void UseLanguage(const char* tag)
    {
        // Changes a copy of the current profile, so the other fields keep their values.
        ShellDeviceProfile profile = ShellGetDeviceProfile();
        profile.preferredLanguage = tag;
        ShellSetDeviceProfile(profile);
    }
};
}  // namespace

TEST_F(Shell_PluginFunctions, DeviceLanguageOfTheFirstPreferredLanguage)
{
    struct Case
    {
        const char* tag;  // "" : no preferred language
        int32_t code;
    };
    // The edge cases are "jam", which starts with "ja" but is another language, and "zh" without a
    // hyphen; both give 0. "zh-HK" and "zh-TW" give 2 although they name no script.
    const Case cases[] = {
        {"zh-Hant-TW", 2}, {"zh-Hans-CN", 1}, {"zh-Hans", 1}, {"zh-HK", 2}, {"zh-TW", 2}, {"ja-JP", 3},
        {"ja", 3},         {"jam", 0},        {"en-US", 0},   {"en-GB", 0}, {"zh", 0},    {"", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag);
        UseLanguage(c.tag);
        // Made anew for each case and after the language is set, so the one expected message is
        // that of the call below.
        LogCapture log;
        EXPECT_EQ(_getDeviceLanguage(), c.code);
        const std::vector<std::string> messages = log.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "_getDeviceLanguage iOS:" + std::to_string(c.code));
    }
    EXPECT_EQ(ShellDeviceLanguageForTag(nullptr), 0);
}

TEST_F(Shell_PluginFunctions, BothNamesOfEachRatingCallReachThePrompt)
{
    RecordingRatingPrompt prompt;
    ShellSetRatingPrompt(&prompt);
    RatingPromptSetAppId("123");
    // The two escaped bytes are one UTF-8 letter, which must arrive unchanged.
    RatingPromptSetTitle("Rate \xC3\xA9");
    RatingPromptSetMessage("Enjoying it?");
    RatingPromptSetCancelButtonTitle("No");
    RatingPromptSetRateButtonTitle("Yes");
    RatingPromptSetRateLaterButtonTitle("Later");
    RatingPromptAppLaunched();
    const std::vector<std::string> expected = {"appId=123", "title=Rate \xC3\xA9", "message=Enjoying it?", "cancel=No",
                                               "rate=Yes",  "later=Later",        "launched"};
    EXPECT_EQ(prompt.calls, expected);

    // Emptying the record lets the second set of names be held to the same expected list.
    prompt.calls.clear();
    _ratingSetAppId("123");
    _ratingSetAlertTitle("Rate \xC3\xA9");
    _ratingSetAlertMessage("Enjoying it?");
    _ratingSetCancelButtonTitle("No");
    _ratingSetRateButtonTitle("Yes");
    _ratingSetRateLaterButtonTitle("Later");
    _ratingAppLaunched();
    EXPECT_EQ(prompt.calls, expected);
}

TEST_F(Shell_PluginFunctions, NullTextsAndAMissingPromptAreIgnored)
{
    RecordingRatingPrompt prompt;
    ShellSetRatingPrompt(&prompt);
    // The nulls go in through both sets of names, with a prompt installed that would record any
    // call let through.
    _ratingSetAppId(nullptr);
    RatingPromptSetTitle(nullptr);
    _ratingSetRateLaterButtonTitle(nullptr);
    EXPECT_TRUE(prompt.calls.empty());

    ShellSetRatingPrompt(nullptr);
    EXPECT_EQ(ShellGetRatingPrompt(), nullptr);
    // With the prompt removed the calls must return quietly and must not reach the earlier object,
    // which is still alive to show it.
    _ratingSetAppId("123");
    _ratingAppLaunched();
    EXPECT_TRUE(prompt.calls.empty());
}
