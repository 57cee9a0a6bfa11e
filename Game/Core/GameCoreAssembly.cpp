/*
 * Gathers the class registrations of the core areas and of any added extensions into one callback,
 * which is handed to the runtime under the assembly's file name. The extension list is a static
 * shared by the adder and the callback, so an extension counts only if it is in the list when the
 * callback runs.
 */
#include "Game/Core/GameCoreAssembly.h"

#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/DataTables.h"
#include "Game/Core/LevelData.h"
#include "Game/Core/Localization.h"
#include "Game/Core/Preferences.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveManager.h"
#include "Game/Core/ShellBridge.h"
#include "Game/Core/TextFileUtil.h"
#include "Game/Tween/GameAssembly.h"
#include "Game/Tween/TweenEngine.h"

#include <vector>

namespace
{
std::vector<mr::AssemblyRegistrationFunction>& Extensions()
{
    // Built on first use, so a static initialiser in another source file can add an extension
    // without depending on the order in which files are initialised.
    static std::vector<mr::AssemblyRegistrationFunction> extensions;
    return extensions;
}

void RegisterGameClasses(mr::AssemblyBuilder& assembly)
{
    AddEventHubClasses(assembly);
    AddShellBridgeClasses(assembly);
    AddPreferencesClasses(assembly);
    AddResourceCacheClasses(assembly);
    AddGameUtilClasses(assembly);
    AddGameFlowClasses(assembly);
    AddTweenClasses(assembly);
    AddLevelDataClasses(assembly);
    AddDataTableClasses(assembly);
    AddLocalizationClasses(assembly);
    AddSaveDataClasses(assembly);
    AddTextFileUtilClasses(assembly);
    AddSaveManagerClasses(assembly);
    AddLevelStateClasses(assembly);
    for (mr::AssemblyRegistrationFunction extension : Extensions())
        extension(assembly);
}
}  // namespace

void RegisterGameAssembly()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    mr::RegisterAssembly(kGameAssemblyFileName, &RegisterGameClasses);
}

void AddGameAssemblyExtension(mr::AssemblyRegistrationFunction registerClasses)
{
    if (registerClasses == nullptr)
        return;
    for (mr::AssemblyRegistrationFunction existing : Extensions())
    {
        // Compared by function address, so two different functions that register the same classes
        // would both be kept.
        if (existing == registerClasses)
            return;
    }
    Extensions().push_back(registerClasses);
}
