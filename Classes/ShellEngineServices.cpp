#include "Classes/ShellEngineServices.h"

#include <chrono>

#include "Classes/QuarnAppController.h"
#include "Classes/UI/QuarnAds.h"
#include "Runtime/ScriptingAPI/AdBindings.h"

#include <string>

#include "Classes/Quarn/DisplayManager.h"
#include "Classes/ShellStreamedBundles.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/Shell/ShellKeyboard.h"
#include "Kits/Shell/ShellViewSystem.h"
#include "Kits/Shell/ShellPluginFunctions.h"
#include "Kits/Shell/ShellPaths.h"
#include "Kits/Shell/ShellScreen.h"
#include "Kits/Shell/ShellSystemFonts.h"
#include "Kits/Shell/ShellWWW.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Files/LocalFileSystemiPhone.h"
#include "Runtime/Platform/iOS/PlayerPrefsStore.h"
#include "Runtime/Player/DisplayEntryPoints.h"
#include "Runtime/Player/Services/ShellServices.h"
#include "Runtime/ScriptingAPI/DisplayBindings.h"
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"
#include "Runtime/Text/SystemFontLookup.h"

namespace
{
std::string& BundlePathText()
{
    static std::string path;
    return path;
}

// Kept for the process's life once set.
const char* BundlePath()
{
    const std::string& path = BundlePathText();
    return path.empty() ? nullptr : path.c_str();
}
// The engine's keyboard functions over the shell's one keyboard.
void KeyboardShow(int32_t type, int32_t autocorrection, bool multiLine, bool secure, bool alert, const char* text, const char* placeholder)
{
    ShellKeyboardRequest request;
    request.type = type;
    request.autocorrection = autocorrection;
    request.multiLine = multiLine;
    request.secure = secure;
    request.alert = alert;
    request.text = text != nullptr ? text : "";
    request.placeholder = placeholder != nullptr ? placeholder : "";
    ShellGetKeyboard().Show(request);
}
void KeyboardResetVisibleState() { ShellGetKeyboard().ResetVisibleState(); }
void KeyboardShowNow() { ShellGetKeyboard().ShowNow(); }
void KeyboardHide() { ShellGetKeyboard().Hide(); }
void KeyboardSetText(const char* text) { ShellGetKeyboard().SetText(text); }
std::string KeyboardGetText() { return ShellGetKeyboard().GetText(); }
bool KeyboardIsActive() { return ShellGetKeyboard().IsActive(); }
// The font engine's installed-font lookup over the shell's catalogue.
SystemFontAnswer FindInstalledFont(const char* familyName, bool bold, bool italic)
{
    const ShellSystemFont found = ShellFindSystemFont(familyName, bold, italic);
    SystemFontAnswer answer;
    answer.fontName = found.fontName;
    answer.familyName = found.familyName;
    answer.styleName = found.styleName;
    answer.path = found.path;
    answer.bold = found.bold;
    answer.italic = found.italic;
    return answer;
}
bool KeyboardIsDone() { return ShellGetKeyboard().IsDone(); }
bool KeyboardIsCanceled() { return ShellGetKeyboard().IsCanceled(); }
void KeyboardSetInputHidden(bool hidden) { ShellGetKeyboard().SetInputHidden(hidden); }

// A script's display handle is a screen of the shell; no handle is the main
// screen. A screen with a display connection answers from its surface (made
// when missing); the main screen without one is the player's own display,
// the engine's display 0, whose surface has one size.
void ScriptDisplaySize(void* display, bool system, int32_t* outWidth, int32_t* outHeight)
{
    const void* screen = display != nullptr ? display : ShellGetMainScreen();
    if (screen != nullptr && ShellIsDisplayAvailable(screen))
    {
        int width = 0;
        int height = 0;
        if (system)
            ShellGetDisplaySystemResolution(screen, &width, &height);
        else
            ShellGetDisplayRenderingResolution(screen, &width, &height);
        *outWidth = width;
        *outHeight = height;
        return;
    }
    if (display != nullptr && display != ShellGetMainScreen())
        return;
    if (const DisplayRecord* record = GetDisplayRecord(0))
    {
        *outWidth = record->renderingWidth;
        *outHeight = record->renderingHeight;
    }
}
void ScriptDisplaySystemSize(void* display, int32_t* outWidth, int32_t* outHeight)
{
    ScriptDisplaySize(display, true, outWidth, outHeight);
}
void ScriptDisplayRenderingSize(void* display, int32_t* outWidth, int32_t* outHeight)
{
    ScriptDisplaySize(display, false, outWidth, outHeight);
}
const ScriptDisplayServices kScriptDisplayServices = {&ScriptDisplaySystemSize, &ScriptDisplayRenderingSize};
// The plain names the game's managed code calls them by; registering again
// changes nothing.
void RegisterShellNativeFunctions()
{
    mr::RegisterInternalCallTyped("_getDeviceLanguage", &_getDeviceLanguage);
    mr::RegisterInternalCallTyped("_ratingSetAppId", &_ratingSetAppId);
    mr::RegisterInternalCallTyped("_ratingSetAlertTitle", &_ratingSetAlertTitle);
    mr::RegisterInternalCallTyped("_ratingSetAlertMessage", &_ratingSetAlertMessage);
    mr::RegisterInternalCallTyped("_ratingSetCancelButtonTitle", &_ratingSetCancelButtonTitle);
    mr::RegisterInternalCallTyped("_ratingSetRateButtonTitle", &_ratingSetRateButtonTitle);
    mr::RegisterInternalCallTyped("_ratingSetRateLaterButtonTitle", &_ratingSetRateLaterButtonTitle);
    mr::RegisterInternalCallTyped("_ratingAppLaunched", &_ratingAppLaunched);
    mr::RegisterInternalCallTyped("_shellFetchURL", &_shellFetchURL);
}
}  // namespace

namespace
{
const ShellAdReleaseFunctions kShellAdRelease = {
    [](void* banner) { static_cast<QuarnADBanner*>(banner)->Release(); },
    [](void* interstitial) { static_cast<QuarnInterstitialAd*>(interstitial)->Release(); },
};

// A block for the main queue once its time has come: it asks for a later
// turn again until then.
struct DelayedAdBlock
{
    void (*block)(void*);
    void* user;
    std::chrono::steady_clock::time_point due;
};

void RunDelayedAdBlock(void* user)
{
    auto* delayed = static_cast<DelayedAdBlock*>(user);
    QuarnAppController* app = GetAppController();
    if (app != nullptr && std::chrono::steady_clock::now() < delayed->due)
        return app->GetPlatform().ScheduleOnMainQueue(&RunDelayedAdBlock, delayed);
    delayed->block(delayed->user);
    delete delayed;
}

void ScheduleAdBlock(void (*block)(void*), void* user, double delaySeconds)
{
    QuarnAppController* app = GetAppController();
    if (app == nullptr)
        return block(user);
    auto* delayed = new DelayedAdBlock{block, user,
                                       std::chrono::steady_clock::now() +
                                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(delaySeconds))};
    app->GetPlatform().ScheduleOnMainQueue(&RunDelayedAdBlock, delayed);
}
}  // namespace

void InstallShellAds()
{
    SetShellAdReleaseFunctions(&kShellAdRelease);
    SetAdMainQueue(&ScheduleAdBlock);
}

void UninstallShellAds()
{
    SetShellAdReleaseFunctions(nullptr);
    SetAdMainQueue(nullptr);
}

void InstallShellEngineServices(const char* bundlePath)
{
    if (bundlePath != nullptr && bundlePath[0] != '\0')
        BundlePathText() = bundlePath;
    SetLocalFileSystemShellServices(
        LocalFileSystemShellServices{&BundlePath, &ShellGetCachesPath, &ShellSetExcludeFromBackup});
    SetPlayerFolderShellServices(PlayerFolderShellServices{&ShellGetDocumentsPath, &ShellGetCachesPath});
    InstallPlayerPrefsStore();
    SetShellKeyboardServices(ShellKeyboardServices{&KeyboardShow, &KeyboardResetVisibleState, &KeyboardShowNow, &KeyboardHide,
                                                   &KeyboardSetText, &KeyboardGetText, &KeyboardIsActive, &KeyboardIsDone,
                                                   &KeyboardIsCanceled, &KeyboardSetInputHidden});
    SetScriptDisplayServices(&kScriptDisplayServices);
    SetSystemFontLookup(&FindInstalledFont);
    // The engine lets the view controllers rotate to the device's
    // orientation when the orientations allowed for autorotation change.
    PlayerShellServices shell;
    shell.attemptRotationToDeviceOrientation = &ShellViewSystemAttemptRotation;
    SetPlayerShellServices(shell);
    // The URL connection transport's queues, ready for the first request.
    ShellWWWCreateOperationQueues();
    RegisterShellNativeFunctions();
    RegisterShellStreamedBundleFunctions();
    // The sample's streamed downloads hold bundle loads with files open in
    // the engine's file systems: they go when the player quits, before the
    // engine tears those down, on every way out (a script's quit ends the
    // engine from inside its frame, not through the controller's shut-down).
    GetEngineEventCallbackTable().applicationQuit.Register(&ReleaseShellStreamedBundles);
    // The scripts' ad objects let go of the shell's banners and
    // interstitials; the ads wait for the main queue's later turns.
    InstallShellAds();
}

void UninstallShellEngineServices()
{
    UninstallShellAds();
    GetEngineEventCallbackTable().applicationQuit.Unregister(&ReleaseShellStreamedBundles);
    ReleaseShellStreamedBundles();
    ClearPlayerShellServices();
    SetScriptDisplayServices(nullptr);
    SetSystemFontLookup(nullptr);
    ClearShellKeyboardServices();
    UninstallPlayerPrefsStore();
    ClearPlayerFolderShellServices();
    ClearLocalFileSystemShellServices();
}
