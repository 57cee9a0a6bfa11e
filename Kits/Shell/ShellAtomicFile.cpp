/*
 * Writes a file by way of a flushed temporary that is renamed or linked to the target, and reads
 * one back under a size limit. Both report failure as false with the cause in errno, so errno is
 * saved before any clean-up call that could change it. The order of a write matters: the data must
 * reach the disk before the target's name points to it, and the folder is flushed last.
 */
#include "Kits/Shell/ShellAtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Core/Process/ProcessTemporaries.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

namespace
{
    // Writing and stale-file removal share this infix; if they differed, leftovers would not be
    // found.
    const char kTemporaryInfix[] = ".tmp-";

    std::atomic<ShellBeforeFileReplaceHook> g_BeforeReplace{nullptr};

    bool WriteAll(int descriptor, const void* data, size_t size)
    {
        const char* bytes = static_cast<const char*>(data);
        // write may take only part of the data: if 4096 of 10000 bytes go through, the loop
        // carries on with the other 5904. A call interrupted by a signal is simply repeated.
        while (size > 0)
        {
            const ssize_t written = write(descriptor, bytes, size);
            if (written < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            bytes += written;
            size -= static_cast<size_t>(written);
        }
        return true;
    }

    // So that a rename or link survives a power cut as well.
    void SyncFolderOf(const std::string& path)
    {
        std::string folder = DeleteLastPathComponent(path);
        // A bare file name has no folder part and lies in the working directory.
        if (folder.empty())
            folder = ".";
        const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Failures here are not reported, since the file is already in place.
        if (descriptor < 0)
            return;
        fsync(descriptor);
        close(descriptor);
    }
}

bool ShellWriteFileAtomically(const std::string& path, const void* data, size_t size, ShellAtomicWriteMode mode)
{
    std::string temporary;
    const int descriptor = CreateProcessTemporary(path, kTemporaryInfix, temporary);
    if (descriptor < 0)
        return false;

    bool written = WriteAll(descriptor, data, size) && fsync(descriptor) == 0;
    int error = errno;
    // A failed close also fails the write, but its error is kept only if nothing went wrong
    // earlier, so the first cause is the one reported.
    if (close(descriptor) != 0 && written)
    {
        written = false;
        error = errno;
    }
    if (!written)
    {
        unlink(temporary.c_str());
        errno = error;
        return false;
    }

    // Loaded once, so the pointer tested is the pointer called even if another thread changes the
    // hook.
    if (ShellBeforeFileReplaceHook hook = g_BeforeReplace.load())
        hook(temporary.c_str(), path.c_str());

    const bool placed = mode == kShellAtomicWriteReplace ? rename(temporary.c_str(), path.c_str()) == 0
                                                         : link(temporary.c_str(), path.c_str()) == 0;
    error = errno;
    // After a link the file has two names and the temporary one must go; after a successful rename
    // that name no longer exists.
    if (!placed || mode == kShellAtomicWriteCreateOnly)
        unlink(temporary.c_str());
    if (!placed)
    {
        errno = error;
        return false;
    }
    SyncFolderOf(path);
    return true;
}

// Use out only when the result is true: a read that fails midway leaves the part read so far in
// it.
bool ShellReadWholeFile(const std::string& path, size_t maxSize, std::string& out)
{
    out.clear();
    // Opened without waiting: a named pipe (or a device) in the file's place
    // would otherwise block the open until a writer comes.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return false;
    struct stat info;
    // Asks about the open descriptor and not the path, so the file checked is the file read.
    const bool statted = fstat(descriptor, &info) == 0;
    if (!statted || !S_ISREG(info.st_mode))
    {
        const int error = statted ? EINVAL : errno;
        close(descriptor);
        errno = error;
        return false;
    }
    // A regular file reads the same either way; reads wait as usual.
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    if (static_cast<unsigned long long>(info.st_size) > maxSize)
    {
        close(descriptor);
        errno = EFBIG;
        return false;
    }

    // Read to the end whatever the size said: the file may have changed.
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = read(descriptor, buffer, sizeof(buffer));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            const int error = errno;
            close(descriptor);
            errno = error;
            return false;
        }
        if (got == 0)
            break;
        // Catches a file that grew after the size check: with a limit of 5000 and 4096 bytes held,
        // another 1000 are refused.
        if (out.size() + static_cast<size_t>(got) > maxSize)
        {
            close(descriptor);
            errno = EFBIG;
            return false;
        }
        out.append(buffer, static_cast<size_t>(got));
    }
    close(descriptor);
    return true;
}

void ShellRemoveStaleTemporaries(const std::string& path)
{
    RemoveStaleProcessTemporaries(path, kTemporaryInfix);
}

void ShellSetBeforeFileReplaceHook(ShellBeforeFileReplaceHook hook)
{
    g_BeforeReplace.store(hook);
}
