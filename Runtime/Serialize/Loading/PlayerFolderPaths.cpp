/*
 * Works out where the player reads its data and where it may write. Two function pointers hold the
 * current source of the documents and caches folders: they start at defaults derived from the
 * environment, and the shell can replace them. The two writable getters load a pointer, copy its
 * text and pass it through one check that returns a usable folder or "". The data and
 * streaming-assets paths bypass the pointers and are only joined from the application contents
 * folder.
 */
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"

#include "Runtime/Core/Process/FileOperations.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystemiPhone.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace
{
    const char* const kApplicationFolderName = "quarn3d";

    // The application's container, laid out as the shell lays it out:
    // $XDG_DATA_HOME/quarn3d when the variable holds an absolute path, else
    // $HOME/.local/share/quarn3d; a folder below it.
    std::string LinuxContainerFolder(const char* below)
    {
        const char* value = std::getenv("XDG_DATA_HOME");
        if (value != nullptr && value[0] == '/')
            return JoinPath(JoinPath(value, kApplicationFolderName), below);
        const char* home = std::getenv("HOME");
        // An unset HOME and an empty one both give "", so no path relative to the working
        // directory is built; the defaults below turn that "" into null.
        if (home == nullptr || home[0] == '\0')
            return std::string();
        return JoinPath(JoinPath(JoinPath(home, ".local/share"), kApplicationFolderName), below);
    }

    // Platform queries are computed once and kept for the process's life.
    const char* DefaultDocumentsPath()
    {
        static std::once_flag once;
        static std::string path;
        // The string is written only inside call_once, so the returned pointer stays valid for
        // later callers, and threads racing on the first call wait until it is filled.
        std::call_once(once, [] { path = GetLinuxDocumentsFolder(); });
        return path.empty() ? nullptr : path.c_str();
    }

    const char* DefaultCachesPath()
    {
        static std::once_flag once;
        static std::string path;
        std::call_once(once, [] { path = GetLinuxCachesFolder(); });
        return path.empty() ? nullptr : path.c_str();
    }

    // Not null at any time, because the setter puts the default in place of a null member;
    // ShellFolder calls the pointer unchecked.
    std::atomic<const char* (*)()> g_GetDocumentsPath{&DefaultDocumentsPath};
    std::atomic<const char* (*)()> g_GetCachesPath{&DefaultCachesPath};

    std::string ShellFolder(const char* (*getPath)())
    {
        const char* path = getPath();
        // A std::string cannot be built from null, so "no such folder" becomes "" here.
        return path != nullptr ? std::string(path) : std::string();
    }

    // The folder when it exists or could be made, else "".
    std::string ExistingOrCreatedFolder(const std::string& path)
    {
        if (path.empty())
            return std::string();
        // Without a file system the query is skipped and the creation call alone decides.
        if (GetFileSystemPointer() != nullptr && IsDirectoryCreated(path.c_str()))
            return path;
        return CreateDirectoryRecursive(path) ? path : std::string();
    }
}

void SetPlayerFolderShellServices(const PlayerFolderShellServices& services)
{
    g_GetDocumentsPath.store(services.getDocumentsPath != nullptr ? services.getDocumentsPath : &DefaultDocumentsPath);
    g_GetCachesPath.store(services.getCachesPath != nullptr ? services.getCachesPath : &DefaultCachesPath);
}

void ClearPlayerFolderShellServices()
{
    g_GetDocumentsPath.store(&DefaultDocumentsPath);
    g_GetCachesPath.store(&DefaultCachesPath);
}

bool ArePlayerFolderShellServicesInstalled()
{
    // Installing a struct with two null members still counts as not installed.
    return g_GetDocumentsPath.load() != &DefaultDocumentsPath || g_GetCachesPath.load() != &DefaultCachesPath;
}

std::string GetLinuxDocumentsFolder()
{
    return LinuxContainerFolder("Documents");
}

std::string GetLinuxCachesFolder()
{
    return LinuxContainerFolder("Library/Caches");
}

std::string GetDataFolderPath()
{
    std::string contents;
    if (FileSystem* fileSystem = GetFileSystemPointer())
        contents = fileSystem->GetApplicationContentsPath();
    else
        contents = LocalFileSystemiPhone().GetApplicationContentsPath();
    return JoinPath(contents, "Data");
}

std::string GetStreamingAssetsPath()
{
    return JoinPath(GetDataFolderPath(), "Raw");
}

std::string GetPersistentDataPath()
{
    return ExistingOrCreatedFolder(ShellFolder(g_GetDocumentsPath.load()));
}

std::string GetTemporaryCachePath()
{
    return ExistingOrCreatedFolder(ShellFolder(g_GetCachesPath.load()));
}

const char* GetSharedCacheFolderName()
{
    return "Shared";
}
