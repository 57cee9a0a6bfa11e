// The local handler of the player: the application bundle and the caches
// folder come from the shell, and attribute flags map onto the shell's
// exclude-from-backup attribute.
//
// The shell (the platform layer above this area) installs its services at
// start-up. Until it does, the bundle is the folder the core reports
// (GetApplicationFolder), caches follow the POSIX rule, and flag changes
// that need the attribute fail.
#pragma once

#include "Runtime/Files/LocalFileSystem.h"

struct LocalFileSystemShellServices
{
    // Each may be null. Texts are kept by the shell for the process's life;
    // a null text means the shell knows no such folder.
    const char* (*getBundlePath)();
    const char* (*getCachesPath)();
    // Sets (exclude true) or clears the exclude-from-backup attribute.
    bool (*setExcludeFromBackup)(const char* path, bool exclude);
};

void SetLocalFileSystemShellServices(const LocalFileSystemShellServices& services);
void ClearLocalFileSystemShellServices();
// Whether the shell installed any of its services.
bool AreLocalFileSystemShellServicesInstalled();

class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    std::string GetApplicationPath() override;
    std::string GetApplicationContentsPath() override;
    std::string GetCachesPath() override;
    // Only bits 1 and 8 mean anything: a mask with bit 8 sets or clears the
    // exclude-from-backup attribute, a mask with bit 1 alone can only set it.
    bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t values) override;
};
