// Whole-file reads and crash-safe whole-file writes for the shell's own small
// files (the user defaults store, the vendor identifier).
//
// A write goes to a new temporary file beside the target
// ("<path>.tmp-<pid>-XXXXXX", mode 0600, named after the writing process),
// is flushed to the disk, and is then put in place in one step; the folder
// is flushed afterwards. Whatever moment the process dies at, the target
// holds either its old contents or the new ones, never a part; at worst a
// temporary file is left over, which ShellRemoveStaleTemporaries clears once
// its process is gone (ProcessTemporaries.h).
#pragma once

#include <cstddef>
#include <string>

enum ShellAtomicWriteMode
{
    // Replaces the target (rename).
    kShellAtomicWriteReplace,
    // Puts the file in place only when the target does not exist (link);
    // fails with errno EEXIST when it does.
    kShellAtomicWriteCreateOnly,
};

// False on failure, with errno telling why; the temporary is removed then.
bool ShellWriteFileAtomically(const std::string& path, const void* data, size_t size, ShellAtomicWriteMode mode);

// The whole file into out. False when it cannot be opened or read, is no
// regular file (errno EINVAL; a named pipe is refused without waiting for a
// writer) or is larger than maxSize (errno EFBIG); a missing file leaves
// errno ENOENT.
bool ShellReadWholeFile(const std::string& path, size_t maxSize, std::string& out);

// Deletes the temporaries writes of path left behind whose processes are
// gone (and those of earlier versions, "<path>.tmp-XXXXXX"); a running
// process's temporary stays.
void ShellRemoveStaleTemporaries(const std::string& path);

// Test seam: called with the complete temporary file and the target just
// before the temporary is put in place; a test may end the process there to
// stand for a crash. Null (the default) calls nothing.
typedef void (*ShellBeforeFileReplaceHook)(const char* temporaryPath, const char* path);
void ShellSetBeforeFileReplaceHook(ShellBeforeFileReplaceHook hook);
