/*
 * Draws a GUID per attempt and returns the first folder it manages to create.
 */
#include "Runtime/Core/Process/TemporaryFolder.h"

#include <sys/stat.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Process/FileOperations.h"
#include "Runtime/Core/Process/GUID.h"

std::string CreateTemporaryCacheFolder(const std::string& basePath, int attempts)
{
    return CreateTemporaryCacheFolder(basePath, attempts, &NewGUID);
}

std::string CreateTemporaryCacheFolder(const std::string& basePath, int attempts, GUID (*newGUID)())
{
    if (newGUID == nullptr)
        newGUID = &NewGUID;

    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        const std::string path = basePath + GUIDToString(newGUID());

        struct stat info;
        // lstat does not follow links, so even a dangling link counts as an existing path.
        if (lstat(path.c_str(), &info) == 0)
        {
            LogFormat(kLogModeWarning, 0, "Temporary cache directory '%s' exists", path.c_str());
            continue;
        }
        // Also covers a path that appeared after the check above; the next attempt draws a new
        // GUID.
        if (!CreateDirectoryAt(path, false))
        {
            LogFormat(kLogModeWarning, 0, "Failed to create temporary cache directory '%s'", path.c_str());
            continue;
        }
        return path;
    }
    return std::string();
}
