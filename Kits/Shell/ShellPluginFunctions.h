// The plain native functions the game's managed code calls in the
// application: the device's preferred Chinese variant (or Japanese), and the
// app-rating prompt's set-up. They are exported unmangled under two sets of
// names, the application's RatingPrompt... ones and the _rating... ones the
// game's bridge calls; both reach the same prompt.
//
// The app-rating prompt is a component the application installs; Linux has
// none, so there is none until one is installed and the calls do nothing.
// A null text is ignored. Main thread only.
#pragma once

#include <cstdint>

class ShellRatingPrompt
{
public:
    virtual ~ShellRatingPrompt() = default;
    virtual void SetAppId(const char* utf8) = 0;
    virtual void SetTitle(const char* utf8) = 0;
    virtual void SetMessage(const char* utf8) = 0;
    virtual void SetCancelButtonTitle(const char* utf8) = 0;
    virtual void SetRateButtonTitle(const char* utf8) = 0;
    virtual void SetRateLaterButtonTitle(const char* utf8) = 0;
    virtual void AppLaunched() = 0;
};

// Not owned; null removes the prompt.
void ShellSetRatingPrompt(ShellRatingPrompt* prompt);
ShellRatingPrompt* ShellGetRatingPrompt();

// The language code of a preferred-language tag: 3 for Japanese ("ja..."),
// 1 for "zh-Hans...", 2 for any other "zh-...", else (and for null) 0.
int32_t ShellDeviceLanguageForTag(const char* tag);

extern "C"
{
// The code of the first preferred language, logged as
// "_getDeviceLanguage iOS:<code>".
int32_t _getDeviceLanguage();

void RatingPromptSetAppId(const char* utf8);
void RatingPromptSetTitle(const char* utf8);
void RatingPromptSetMessage(const char* utf8);
void RatingPromptSetCancelButtonTitle(const char* utf8);
void RatingPromptSetRateButtonTitle(const char* utf8);
void RatingPromptSetRateLaterButtonTitle(const char* utf8);
void RatingPromptAppLaunched();

void _ratingSetAppId(const char* utf8);
void _ratingSetAlertTitle(const char* utf8);
void _ratingSetAlertMessage(const char* utf8);
void _ratingSetCancelButtonTitle(const char* utf8);
void _ratingSetRateButtonTitle(const char* utf8);
void _ratingSetRateLaterButtonTitle(const char* utf8);
void _ratingAppLaunched();
}
