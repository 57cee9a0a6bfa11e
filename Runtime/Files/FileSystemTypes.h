// Small value types shared by every file-system handler and its callers:
// error codes, open modes, seek origins, lock modes and enumeration filters.
#pragma once

#include <cstdint>

// The reason for the last failure, kept in the FileEntry that failed.
enum FileSystemError : uint32_t
{
    kFileSystemErrorNone = 0,
    kFileSystemErrorNotFound = 1,
    kFileSystemErrorAccessDenied = 9,
    kFileSystemErrorDifferentVolume = 10,
    kFileSystemErrorFailed = 14,
    kFileSystemErrorNotSupported = 15,
};

enum FilePermission : int
{
    kReadPermission = 0,
    kWritePermission = 1,      // create or truncate
    kReadWritePermission = 2,  // existing file, created when absent
    kAppendPermission = 3,     // positioned at the end
};

enum FileOrigin : int
{
    kBeginning = 1,
    kCurrent = 2,
    kEnd = 3,
};

// Modes of FileSystemHandler::Lock; always non-blocking.
enum FileLockMode : int
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockRelease = 8,
};

// Filter bits of an enumeration: a matching entry is left out.
enum EnumerateFlags : uint32_t
{
    kEnumerateAll = 0,
    kSkipHiddenFiles = 2,
    kSkipHiddenDirectories = 4,
    kSkipVisibleFiles = 8,
    kSkipVisibleDirectories = 16,
    kSkipIgnoredNames = 32,    // a leading ".", "cvs" in any case, a trailing "~"
    kSkipTemporaryFiles = 64,  // files ending in ".tmp" in any case
};

// Path buffers hold at most 1039 characters and a terminator; longer paths
// are cut.
enum { kFileSystemPathCapacity = 1040, kFileSystemMaxPathLength = kFileSystemPathCapacity - 1 };
