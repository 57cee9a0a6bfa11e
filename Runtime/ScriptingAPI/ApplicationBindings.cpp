/*
 * Answers the script-side Application calls by passing each on to the player service that owns the
 * fact: the input manager, build and player settings, bundle system, folder paths or frame rate.
 * Managers are fetched anew on each call and may be absent, in which case a request is dropped and
 * a query gives false or empty text. The one piece of state kept here is the platform number that
 * tests may override.
 */
#include "Runtime/ScriptingAPI/ApplicationBindings.h"

#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Platform/iOS/PlatformInfo.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/InputManager.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/TargetFrameRate.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"
#include "Runtime/Serialize/Loading/AssetBundleManagerInterface.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"

void ApplicationQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(true);
}

void ApplicationCancelQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(false);
}

Bool ApplicationCanStreamedLevelBeLoadedByName(ManagedString* levelName)
{
    const std::string name = StringArgument(levelName);
    if (const BuildSettings* build = GetBuildSettingsPtr())
    {
        // An index of -1 means the build list has no such scene; only then are the bundles asked.
        if (build->GetSceneIndexByName(name) != -1)
            return BoolResult(true);
    }
    AssetBundleManagerInterface* bundles = GetAssetBundleManagerInterface();
    if (bundles == nullptr)
        return BoolResult(false);
    const std::string path = bundles->GetScenePathFromBundles(name);
    PersistentManager* persistent = GetPersistentManagerPtr();
    // A path alone is not enough: the persistent manager must know the file as well. The checks
    // run left to right, so the manager is not used when it is null.
    return BoolResult(!path.empty() && persistent != nullptr && persistent->IsExternalStream(path.c_str()));
}

Bool ApplicationGetIsPlaying()
{
    return BoolResult(IsWorldPlaying());
}

Bool ApplicationGetIsEditor()
{
    return BoolResult(false);
}

Bool ApplicationGetIsShowingSplashScreen()
{
    return BoolResult(false);
}

namespace
{
// Negative means no override, so platform 0 can still be reported by a test.
int32_t s_ReportedPlatformForTests = -1;
}

int32_t ApplicationGetPlatform()
{
    return s_ReportedPlatformForTests >= 0 ? s_ReportedPlatformForTests : GetRuntimePlatform();
}

void ApplicationSetReportedPlatformForTests(int32_t platform)
{
    s_ReportedPlatformForTests = platform < 0 ? -1 : platform;
}

ManagedString* ApplicationGetStreamingAssetsPath()
{
    // The text returned by the path call lives until the end of this statement, long enough for
    // the conversion to read it.
    return ManagedStringFromUtf8(GetStreamingAssetsPath().c_str());
}

ManagedString* ApplicationGetPersistentDataPath()
{
    return ManagedStringFromUtf8(GetPersistentDataPath().c_str());
}

ManagedString* ApplicationGetVersion()
{
    return ManagedStringFromUtf8(GetApplicationVersion().c_str());
}

ManagedString* ApplicationGetCloudProjectId()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return ManagedStringFromUtf8(settings != nullptr ? settings->cloudProjectId.c_str() : "");
}

void ApplicationOpenURL(ManagedString* url)
{
    OpenURL(StringArgument(url));
}

void ApplicationSetTargetFrameRate(int32_t rate)
{
    SetTargetFrameRate(rate);
}

int32_t ApplicationGetSystemLanguage()
{
    return GetSystemLanguage();
}
