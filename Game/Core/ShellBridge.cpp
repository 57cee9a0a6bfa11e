/*
 * Carries the game's calls to the application shell by looking each function up by name at the
 * moment of the call. A public setter goes through the platform check, then the lookup, then a
 * UTF-8 copy of its text; its underscore twin enters the same path after the check. The two
 * language methods split the same way, with the checked one falling back to 0. No state is kept
 * between calls, so the shell's functions need to be registered only before the first call that
 * reaches them. The type definitions at the end publish both layers to managed code.
 */
#include "Game/Core/ShellBridge.h"

#include "Game/Core/GameCorePrivate.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedNativeCall.h"

namespace
{
typedef void ShellTextFunction(const char* utf8);
typedef void ShellVoidFunction();
typedef int32_t ShellIntFunction();

// Fn is taken on trust: the registry hands back an untyped pointer, so the type named by the
// caller must match the signature the shell registered. Nothing is cached, so a function
// registered after a failed call is found by the next one.
template<class Fn>
Fn* ShellFunction(const char* name)
{
    const void* function = mr::LookupInternalCall(name);
    // The raise leaves the function, so a null pointer never reaches the cast or the caller.
    if (function == nullptr)
        mr::RaiseNamedFormat("System", "EntryPointNotFoundException", "Unable to find an entry point named '%s'.", name);
    return reinterpret_cast<Fn*>(const_cast<void*>(function));
}

void CallShellText(const char* name, ManagedString* text)
{
    // Looked up before the text is copied, so an unregistered name raises without any copy having
    // been made.
    ShellTextFunction* function = ShellFunction<ShellTextFunction>(name);
    // The copy lives for the call only, also when the call raises.
    mr::detail::NativeCallStrings strings;
    function(strings.Copy(text));
}

void CallShellTextOnDevice(const char* name, ManagedString* text)
{
    // The check comes before the lookup, so on other platforms a name the shell never registered
    // raises nothing.
    if (GameRunsOnIPhonePlayer())
        CallShellText(name, text);
}
}  // namespace

bool GameRunsOnIPhonePlayer()
{
    // Asked afresh on each call; a test can therefore switch the platform between two calls and
    // see both behaviours.
    return QuarnEngine::Application::get_platform() == kGameIPhonePlayerPlatform;
}

// The string is the registry key, not a label: it must equal the shell's registered name exactly,
// leading underscore included.
void RatingPromptBridge::SetAppId(ManagedString* text) { CallShellTextOnDevice("_ratingSetAppId", text); }
void RatingPromptBridge::SetAlertTitle(ManagedString* text) { CallShellTextOnDevice("_ratingSetAlertTitle", text); }
void RatingPromptBridge::SetAlertMessage(ManagedString* text) { CallShellTextOnDevice("_ratingSetAlertMessage", text); }
void RatingPromptBridge::SetCancelButtonTitle(ManagedString* text)
{
    CallShellTextOnDevice("_ratingSetCancelButtonTitle", text);
}
void RatingPromptBridge::SetRateButtonTitle(ManagedString* text) { CallShellTextOnDevice("_ratingSetRateButtonTitle", text); }
void RatingPromptBridge::SetRateLaterButtonTitle(ManagedString* text)
{
    CallShellTextOnDevice("_ratingSetRateLaterButtonTitle", text);
}
void RatingPromptBridge::AppLaunched()
{
    if (GameRunsOnIPhonePlayer())
        _ratingAppLaunched();
}

// Same key as the checked setter above, but the lookup runs on every platform, so the exception
// for an unregistered name can surface here anywhere.
void RatingPromptBridge::_ratingSetAppId(ManagedString* text) { CallShellText("_ratingSetAppId", text); }
void RatingPromptBridge::_ratingSetAlertTitle(ManagedString* text) { CallShellText("_ratingSetAlertTitle", text); }
void RatingPromptBridge::_ratingSetAlertMessage(ManagedString* text) { CallShellText("_ratingSetAlertMessage", text); }
void RatingPromptBridge::_ratingSetCancelButtonTitle(ManagedString* text) { CallShellText("_ratingSetCancelButtonTitle", text); }
void RatingPromptBridge::_ratingSetRateButtonTitle(ManagedString* text) { CallShellText("_ratingSetRateButtonTitle", text); }
void RatingPromptBridge::_ratingSetRateLaterButtonTitle(ManagedString* text)
{
    CallShellText("_ratingSetRateLaterButtonTitle", text);
}
void RatingPromptBridge::_ratingAppLaunched() { ShellFunction<ShellVoidFunction>("_ratingAppLaunched")(); }

int32_t DeviceLanguage::GetDeviceLanguage()
{
    // The fallback 0 is also the code for English, so a caller cannot tell "not on the device"
    // from an English device.
    return GameRunsOnIPhonePlayer() ? GetDeviceLanguageDirect() : 0;
}

int32_t DeviceLanguage::GetDeviceLanguageDirect()
{
    return ShellFunction<ShellIntFunction>("_getDeviceLanguage")();
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(RatingPromptBridge)
{
    using namespace gamecore;
    typedef RatingPromptBridge B;
    builder.Name("", "RatingPromptBridge").Attributes(kGameStaticClass);
    builder.Method("SetAppId", &B::SetAppId, kGamePublic).Method("SetAlertTitle", &B::SetAlertTitle, kGamePublic);
    builder.Method("SetAlertMessage", &B::SetAlertMessage, kGamePublic);
    builder.Method("SetCancelButtonTitle", &B::SetCancelButtonTitle, kGamePublic);
    builder.Method("SetRateButtonTitle", &B::SetRateButtonTitle, kGamePublic);
    builder.Method("SetRateLaterButtonTitle", &B::SetRateLaterButtonTitle, kGamePublic);
    builder.Method("AppLaunched", &B::AppLaunched, kGamePublic);
    // The unchecked twins are published under the shell's own names, next to the checked methods.
    builder.Method("_ratingSetAppId", &B::_ratingSetAppId, kGamePublic);
    builder.Method("_ratingSetAlertTitle", &B::_ratingSetAlertTitle, kGamePublic);
    builder.Method("_ratingSetAlertMessage", &B::_ratingSetAlertMessage, kGamePublic);
    builder.Method("_ratingSetCancelButtonTitle", &B::_ratingSetCancelButtonTitle, kGamePublic);
    builder.Method("_ratingSetRateButtonTitle", &B::_ratingSetRateButtonTitle, kGamePublic);
    builder.Method("_ratingSetRateLaterButtonTitle", &B::_ratingSetRateLaterButtonTitle, kGamePublic);
    builder.Method("_ratingAppLaunched", &B::_ratingAppLaunched, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(DeviceLanguage)
{
    using namespace gamecore;
    builder.Name("", "DeviceLanguage").Attributes(kGameStaticClass);
    builder.Method("GetDeviceLanguage", &DeviceLanguage::GetDeviceLanguage, kGamePublic);
    builder.Method("GetDeviceLanguageDirect", &DeviceLanguage::GetDeviceLanguageDirect, kGamePublic);
}

void AddShellBridgeClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<RatingPromptBridge>();
    assembly.Add<DeviceLanguage>();
}
