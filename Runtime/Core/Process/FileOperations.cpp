// Implemented directly over POSIX calls: the engine core needs only these few
// operations, and they must work before any file-system handler is mounted.
#include "Runtime/Core/Process/FileOperations.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Core/Utilities/PathNameUtility.h"

namespace
{
    const mode_t kDirectoryMode = 0755;
    const mode_t kFileMode = 0644;

    enum PathKind { kPathMissing, kPathFile, kPathDirectory };

    PathKind GetPathKind(const std::string& path)
    {
        struct stat info;
        if (stat(path.c_str(), &info) != 0)
            return kPathMissing;
        return S_ISDIR(info.st_mode) ? kPathDirectory : kPathFile;
    }

    bool MakeOneDirectory(const std::string& path)
    {
        if (mkdir(path.c_str(), kDirectoryMode) == 0)
            return true;
        // Someone else may have made it between our check and the call.
        return errno == EEXIST && GetPathKind(path) == kPathDirectory;
    }

    bool DeleteDirectoryContents(const std::string& path)
    {
        DIR* directory = opendir(path.c_str());
        if (directory == nullptr)
            return false;
        bool ok = true;
        while (struct dirent* entry = readdir(directory))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            if (!DeletePath(JoinPath(path, name), true))
                ok = false;
        }
        closedir(directory);
        return ok;
    }
}

bool CreateDirectoryAt(const std::string& path, bool recursive)
{
    if (path.empty())
        return false;
    const PathKind kind = GetPathKind(path);
    if (kind != kPathMissing)
        return kind == kPathDirectory;
    if (recursive)
        return CreateDirectoryRecursive(path);
    return MakeOneDirectory(path);
}

bool CreateDirectoryRecursive(const std::string& path)
{
    if (path.empty())
        return true;
    const PathKind kind = GetPathKind(path);
    if (kind == kPathDirectory)
        return true;
    if (kind == kPathFile)
        return false;

    const std::string parent = DeleteLastPathComponent(path);
    if (!parent.empty() && !CreateDirectoryRecursive(parent))
        return false;
    return MakeOneDirectory(path);
}

bool EnsureFile(const std::string& path)
{
    if (path.empty())
        return false;
    const PathKind kind = GetPathKind(path);
    if (kind != kPathMissing)
        return kind == kPathFile;

    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd < 0)
        return errno == EEXIST && GetPathKind(path) == kPathFile;
    close(fd);
    return true;
}

bool DeletePath(const std::string& path, bool recursive)
{
    if (path.empty())
        return false;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return false;

    if (!S_ISDIR(info.st_mode))
        return unlink(path.c_str()) == 0;

    if (recursive && !DeleteDirectoryContents(path))
        return false;
    return rmdir(path.c_str()) == 0;
}

std::string GetApplicationFolder()
{
    if (const char* bundle = std::getenv("QUARN_BUNDLE"))
    {
        if (bundle[0] != '\0')
            return bundle;
    }

    char executable[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    if (length <= 0)
        return std::string();
    executable[length] = '\0';
    return DeleteLastPathComponent(executable);
}
