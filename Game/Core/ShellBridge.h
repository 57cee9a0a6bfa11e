// The game's bridge to the application shell's plain native functions: the
// app-rating prompt's set-up and the device's preferred Chinese variant (or
// Japanese). The functions are the shell's, found by their plain names
// ("_ratingSetAppId", "_getDeviceLanguage", ...) in the runtime's
// internal-call registry, where the shell registers them at start-up.
//
// Each public operation calls the shell only when the engine reports the
// iPhone player platform (which the Linux player reports); elsewhere it does
// nothing and the language code is 0. A text crosses as a UTF-8 copy, made
// for the call and freed when it returns. Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

// The engine's platform code of the iPhone player.
inline constexpr int32_t kGameIPhonePlayerPlatform = 8;

struct RatingPromptBridge : ManagedObject
{
    static void SetAppId(ManagedString* text);
    static void SetAlertTitle(ManagedString* text);
    static void SetAlertMessage(ManagedString* text);
    static void SetCancelButtonTitle(ManagedString* text);
    static void SetRateButtonTitle(ManagedString* text);
    static void SetRateLaterButtonTitle(ManagedString* text);
    static void AppLaunched();

    // The native functions without the platform check; nothing in the game
    // calls them. A function the shell has not registered raises
    // System.EntryPointNotFoundException naming it.
    static void _ratingSetAppId(ManagedString* text);
    static void _ratingSetAlertTitle(ManagedString* text);
    static void _ratingSetAlertMessage(ManagedString* text);
    static void _ratingSetCancelButtonTitle(ManagedString* text);
    static void _ratingSetRateButtonTitle(ManagedString* text);
    static void _ratingSetRateLaterButtonTitle(ManagedString* text);
    static void _ratingAppLaunched();
};

// Language codes: 0 English, 1 simplified Chinese, 2 traditional Chinese,
// 3 Japanese.
struct DeviceLanguage : ManagedObject
{
    static int32_t GetDeviceLanguage();
    static int32_t GetDeviceLanguageDirect();
};

QUARN_DECLARE_MANAGED_TYPE(RatingPromptBridge);
QUARN_DECLARE_MANAGED_TYPE(DeviceLanguage);

// Whether the engine reports the iPhone player platform.
bool GameRunsOnIPhonePlayer();
void AddShellBridgeClasses(mr::AssemblyBuilder& assembly);
