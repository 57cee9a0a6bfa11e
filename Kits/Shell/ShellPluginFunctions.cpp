/*
 * Forwards the exported C calls to the installed rating prompt and turns a language tag into a
 * small code. The _rating... functions call their RatingPrompt... counterparts, and the text
 * setters all meet in SetRatingText, where a missing prompt or a null text is dropped. The prompt
 * is a bare static pointer with no lock, so whoever installs it must keep the object alive until
 * it is replaced or removed.
 */
#include "Kits/Shell/ShellPluginFunctions.h"

#include <cstdio>
#include <cstring>

#include "Kits/Shell/ShellDevice.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
ShellRatingPrompt* s_RatingPrompt = nullptr;

bool HasTagPrefix(const char* text, const char* prefix)
{
    // Case matters, and a text shorter than the prefix does not match.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A call through a pointer to a virtual member still reaches the override of the installed object.
typedef void (ShellRatingPrompt::*RatingTextSetter)(const char*);

void SetRatingText(RatingTextSetter setter, const char* utf8)
{
    if (s_RatingPrompt != nullptr && utf8 != nullptr)
        (s_RatingPrompt->*setter)(utf8);
}
}  // namespace

void ShellSetRatingPrompt(ShellRatingPrompt* prompt)
{
    s_RatingPrompt = prompt;
}

ShellRatingPrompt* ShellGetRatingPrompt()
{
    return s_RatingPrompt;
}

int32_t ShellDeviceLanguageForTag(const char* tag)
{
    if (tag == nullptr)
        return 0;
    // "ja" alone or followed by a script or region part.
    if (HasTagPrefix(tag, "ja") && (tag[2] == '\0' || tag[2] == '-'))
        return 3;
    // Must come before the "zh-" test, which this prefix also passes: the other way round
    // "zh-Hans-CN" would give 2 instead of 1.
    if (HasTagPrefix(tag, "zh-Hans"))
        return 1;
    if (HasTagPrefix(tag, "zh-"))
        return 2;
    // A bare "zh" has no hyphen and ends here, as do "en-US" and "jam".
    return 0;
}

extern "C"
{
int32_t _getDeviceLanguage()
{
    const int32_t code = ShellDeviceLanguageForTag(ShellGetPreferredLanguage());
    // The fixed text takes 23 characters and an int at most 11, so the message always fits with
    // its terminator.
    char message[64];
    std::snprintf(message, sizeof(message), "_getDeviceLanguage iOS:%d", static_cast<int>(code));
    DebugLog(message, 0, __FILE__, __LINE__, kLogModeLog);
    return code;
}

void RatingPromptSetAppId(const char* utf8) { SetRatingText(&ShellRatingPrompt::SetAppId, utf8); }
void RatingPromptSetTitle(const char* utf8) { SetRatingText(&ShellRatingPrompt::SetTitle, utf8); }
void RatingPromptSetMessage(const char* utf8) { SetRatingText(&ShellRatingPrompt::SetMessage, utf8); }
void RatingPromptSetCancelButtonTitle(const char* utf8)
{
    SetRatingText(&ShellRatingPrompt::SetCancelButtonTitle, utf8);
}
void RatingPromptSetRateButtonTitle(const char* utf8) { SetRatingText(&ShellRatingPrompt::SetRateButtonTitle, utf8); }
void RatingPromptSetRateLaterButtonTitle(const char* utf8)
{
    SetRatingText(&ShellRatingPrompt::SetRateLaterButtonTitle, utf8);
}
void RatingPromptAppLaunched()
{
    if (s_RatingPrompt != nullptr)
        s_RatingPrompt->AppLaunched();
}

void _ratingSetAppId(const char* utf8) { RatingPromptSetAppId(utf8); }
void _ratingSetAlertTitle(const char* utf8) { RatingPromptSetTitle(utf8); }
void _ratingSetAlertMessage(const char* utf8) { RatingPromptSetMessage(utf8); }
void _ratingSetCancelButtonTitle(const char* utf8) { RatingPromptSetCancelButtonTitle(utf8); }
void _ratingSetRateButtonTitle(const char* utf8) { RatingPromptSetRateButtonTitle(utf8); }
void _ratingSetRateLaterButtonTitle(const char* utf8) { RatingPromptSetRateLaterButtonTitle(utf8); }
void _ratingAppLaunched() { RatingPromptAppLaunched(); }
}
