/*
 * Creates temporaries named after the calling process and later clears away those whose process
 * has ended. CreateProcessTemporary writes the id into the name, ProcessOfTemporary reads it back,
 * and RemoveStaleProcessTemporaries asks the system whether that process exists. The three depend
 * on one name format and on being given the same infix.
 */
#include "Runtime/Core/Process/ProcessTemporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Runtime/Core/Utilities/PathNameUtility.h"

namespace
{
// Whether a process of that id runs (or exists under another user).
bool ProcessRuns(int pid)
{
    // Signal 0 delivers nothing and only checks that the process exists. pid must be above 0, as
    // kill takes 0 and negative values for groups of processes.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
}  // namespace

int CreateProcessTemporary(const std::string& path, const char* infix, std::string& outPath)
{
    outPath = path + infix + std::to_string(static_cast<long>(::getpid())) + "-XXXXXX";
    const int descriptor = ::mkostemp(outPath.data(), O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    // The mode mkostemp creates the file with is narrowed by the umask; this sets it exactly.
    if (::fchmod(descriptor, 0600) != 0)
    {
        // close and unlink may overwrite errno, and the caller needs the fchmod error.
        const int error = errno;
        ::close(descriptor);
        ::unlink(outPath.c_str());
        errno = error;
        return -1;
    }
    return descriptor;
}

int ProcessOfTemporary(const std::string& fileName, const std::string& targetName, const char* infix)
{
    const std::string prefix = targetName + infix;
    if (fileName.compare(0, prefix.size(), prefix) != 0)
        return 0;
    long pid = 0;
    size_t at = prefix.size();
    for (; at < fileName.size() && fileName[at] >= '0' && fileName[at] <= '9'; ++at)
    {
        pid = pid * 10 + (fileName[at] - '0');
        // Checked after each digit: 99999999999 is refused at its tenth, where 9999999999 exceeds
        // 2147483647, so the final cast to int cannot overflow.
        if (pid > 0x7fffffff)
            return 0;
    }
    if (at == prefix.size() || at >= fileName.size() || fileName[at] != '-')
        return 0;
    return static_cast<int>(pid);
}

int RemoveStaleProcessTemporaries(const std::string& path, const char* infix)
{
    std::string folder = DeleteLastPathComponent(path);
    if (folder.empty())
        folder = ".";
    const std::string target = GetLastPathComponent(path);
    const std::string prefix = target + infix;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return 0;
    int removed = 0;
    while (dirent* entry = ::readdir(directory))
    {
        const std::string name = entry->d_name;
        // ProcessOfTemporary gives 0 both for an unrelated file and for a temporary that names no
        // process. Without this test the unrelated files would be unlinked too.
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const int pid = ProcessOfTemporary(name, target, infix);
        if (pid > 0 && ProcessRuns(pid))
            continue;
        if (::unlink(JoinPath(folder, name).c_str()) == 0)
            ++removed;
    }
    ::closedir(directory);
    return removed;
}
