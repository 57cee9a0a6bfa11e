// Path-level file operations for the rest of the engine: moves, copies and
// deletes across handlers (with clean-up and rollback when a step fails) and
// the path utilities. Each builds FileEntry objects and uses the handler
// operations; none holds a lock of its own.
//
// (The engine core's Runtime/Core/Process/FileOperations.h is a separate,
// POSIX-only set the core uses before any handler exists.)
#pragma once

#include "Runtime/Files/FileSystemTypes.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

class FileEntry;

// Move flags: with (flags & 3) == 2 an existing target is kept aside as
// target + ".bak" while the move runs, deleted after success and restored
// after failure.
enum { kMoveKeepBackup = 2 };
// Copy flags: bit 0 deletes the target first.
enum { kCopyDeleteTargetFirst = 1 };

// A move within one handler is a rename; across handlers (or devices) the
// data is copied and the source deleted. On failure the source entry's error
// tells why; a half copy is removed, a failed source deletion is copied back,
// and every clean-up that fails is logged with the paths involved.
bool MoveFileOrDirectory(FileEntry& source, FileEntry& target, uint32_t flags);
bool CopyFileOrDirectory(FileEntry& source, FileEntry& target, uint32_t flags);
bool DeleteFileOrDirectory(const char* path, bool recursive);
bool DeleteFileOrDirectoryAtPath(const char* path);

bool IsDirectoryCreated(const char* path);
// The engine core's names for two of the queries below: the path made
// absolute is an existing directory; and a directory that exists or could be
// made here (not its parents). CreateDirectoryIfMissing is false for an
// existing file and prints nothing: its callers decide what a failure means.
bool IsDirectory(const char* path);
bool CreateDirectoryIfMissing(const char* path);
bool IsExistingFile(const char* path);
bool IsAbsolutePath(const char* path);
std::string ToAbsolutePath(const char* path);
bool ExistsAtPath(const char* path);
bool IsFileInUse(const char* path);
uint64_t GetFileLength(const char* path);
bool SetFileFlags(const char* path, uint32_t mask, uint32_t values);
// Inserts every listed path (not recursive); always true.
bool GetFolderContentsAtPath(const char* path, uint32_t flags, std::set<std::string>& outPaths);

// The whole file; false (and an empty text) when it cannot be read whole.
bool ReadStringFromFile(std::string& outText, const char* path);
// Creates or truncates the file. True only when every byte was written and
// the file closed cleanly (a failed final flush is a failure).
bool WriteBytesToFile(const void* bytes, size_t size, const char* path);
bool ReadFromFile(const char* path, void* buffer, uint64_t offset, uint64_t size);

// True for an existing folder, false for an existing file; otherwise creates
// the folder (not its parents), printing "CreateDirectory '%s' failed: %s\n"
// when that fails.
bool CreateDirectoryAtPath(const char* path);

void SetCurrentDirectoryPath(const char* path);
void ResetCurrentDirectory();
