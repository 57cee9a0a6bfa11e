/*
 * Answers folder queries and maps flag bits onto the backup attribute by calling functions the
 * shell has installed. The function pointers are shared atomics; each method loads its own once
 * into a local, then tests and calls that local, so a concurrent clear cannot make it null between
 * test and call. With no function installed, the path queries fall back to another source, while a
 * flag change that needs the attribute fails.
 */
#include "Runtime/Files/LocalFileSystemiPhone.h"

#include "Runtime/Core/Process/FileOperations.h"
#include "Runtime/Files/FileEntry.h"

#include <atomic>

namespace
{
    // Installed once at start-up, read from any thread.
    std::atomic<const char* (*)()> g_GetBundlePath{nullptr};
    std::atomic<const char* (*)()> g_GetCachesPath{nullptr};
    std::atomic<bool (*)(const char*, bool)> g_SetExcludeFromBackup{nullptr};

    const uint32_t kFlagExcludeFromBackup = 1;
    const uint32_t kFlagChangeExcludeFromBackup = 8;
}

void SetLocalFileSystemShellServices(const LocalFileSystemShellServices& services)
{
    g_GetBundlePath.store(services.getBundlePath);
    g_GetCachesPath.store(services.getCachesPath);
    g_SetExcludeFromBackup.store(services.setExcludeFromBackup);
}

void ClearLocalFileSystemShellServices()
{
    SetLocalFileSystemShellServices(LocalFileSystemShellServices{nullptr, nullptr, nullptr});
}

bool AreLocalFileSystemShellServicesInstalled()
{
    return g_GetBundlePath.load() != nullptr || g_GetCachesPath.load() != nullptr ||
           g_SetExcludeFromBackup.load() != nullptr;
}

std::string LocalFileSystemiPhone::GetApplicationPath()
{
    if (const char* (*getBundlePath)() = g_GetBundlePath.load())
    {
        const char* path = getBundlePath();
        // An installed service that returns null yields an empty string, not the fallback below.
        return path != nullptr ? std::string(path) : std::string();
    }
    return GetApplicationFolder();
}

std::string LocalFileSystemiPhone::GetApplicationContentsPath()
{
    return GetApplicationPath();
}

std::string LocalFileSystemiPhone::GetCachesPath()
{
    if (const char* (*getCachesPath)() = g_GetCachesPath.load())
    {
        const char* path = getCachesPath();
        return path != nullptr ? std::string(path) : std::string();
    }
    return LocalFileSystemPosix::GetCachesPath();
}

bool LocalFileSystemiPhone::SetFlags(FileEntry& entry, uint32_t mask, uint32_t values)
{
    const uint32_t meaningful = kFlagExcludeFromBackup | kFlagChangeExcludeFromBackup;
    if ((mask & meaningful) == 0)
        return true;
    // Bit 1 alone cannot clear: mask 1 with values 0 succeeds and changes nothing, while mask 8
    // with values 0 goes on and clears the attribute.
    if ((mask & kFlagChangeExcludeFromBackup) == 0 && (values & meaningful) == 0)
        return true;

    bool (*setExcludeFromBackup)(const char*, bool) = g_SetExcludeFromBackup.load();
    if (setExcludeFromBackup == nullptr)
    {
        // Without the shell nothing can carry the attribute.
        entry.SetError(kFileSystemErrorNotSupported);
        return false;
    }
    // Either bit in values means exclude.
    return setExcludeFromBackup(entry.GetPath(), (values & meaningful) != 0);
}
