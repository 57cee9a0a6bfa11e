// The folders the player reads and writes: the data folder inside the
// application bundle and its streaming-assets folder, the persistent data
// folder and the temporary cache folder, and the name of the shared
// bundle-cache folder.
//
// The documents and caches folders come from the shell, which installs its
// services at start-up. Until it does (tools, tests), the same folders of the
// application's container are worked out here: persistent data in
// <container>/Documents and caches in <container>/Library/Caches, the
// container being $XDG_DATA_HOME/quarn3d (default ~/.local/share/quarn3d).
#pragma once

#include <string>

struct PlayerFolderShellServices
{
    // A null member keeps the Linux folder. A returned text is kept by the
    // shell for the process's life; null means the platform reports no such
    // folder.
    const char* (*getDocumentsPath)();
    const char* (*getCachesPath)();
};

void SetPlayerFolderShellServices(const PlayerFolderShellServices& services);
void ClearPlayerFolderShellServices();
// Whether the shell's folders are used (for either folder).
bool ArePlayerFolderShellServicesInstalled();

// The application contents folder (the local handler's: $QUARN_BUNDLE or the
// executable's folder unless the shell names the bundle) joined with "Data".
std::string GetDataFolderPath();
// The data folder joined with "Raw"; not checked for existence.
std::string GetStreamingAssetsPath();
// The shell's documents folder, created with its parents when missing; ""
// when the shell reports none or it cannot be created.
std::string GetPersistentDataPath();
// The same rule over the shell's caches folder.
std::string GetTemporaryCachePath();
// "Shared".
const char* GetSharedCacheFolderName();

// The container's folders used without shell services, worked out from the
// environment on each call (the installed defaults work them out once and
// keep them). XDG_DATA_HOME counts only when it holds an absolute path; ""
// when neither it nor HOME gives a folder.
std::string GetLinuxDocumentsFolder();
std::string GetLinuxCachesFolder();
