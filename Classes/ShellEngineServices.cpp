#include "Classes/ShellEngineServices.h"

#include <string>

#include "Kits/Shell/ShellPaths.h"
#include "Runtime/Files/LocalFileSystemiPhone.h"
#include "Runtime/Platform/iOS/PlayerPrefsStore.h"
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"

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
}  // namespace

void InstallShellEngineServices(const char* bundlePath)
{
    if (bundlePath != nullptr && bundlePath[0] != '\0')
        BundlePathText() = bundlePath;
    SetLocalFileSystemShellServices(
        LocalFileSystemShellServices{&BundlePath, &ShellGetCachesPath, &ShellSetExcludeFromBackup});
    SetPlayerFolderShellServices(PlayerFolderShellServices{&ShellGetDocumentsPath, &ShellGetCachesPath});
    InstallPlayerPrefsStore();
}

void UninstallShellEngineServices()
{
    UninstallPlayerPrefsStore();
    ClearPlayerFolderShellServices();
    ClearLocalFileSystemShellServices();
}
