/*
 * Moves, copies and deletes files or folder trees across mounted handlers, and offers path-based
 * helpers for single queries and whole-file reads and writes. A move tries the handler's own
 * rename first and falls back to copying and deleting; MoveFileOrDirectory can set an existing
 * target aside for that, and MoveByCopy cleans up its copy on failure. Copying recurses through
 * folders and hands files to the handler's Copy or, between handlers, to two accessors. Moves and
 * copies gather error codes on the source entry, so callers look there. The helpers build a
 * temporary entry per call and keep no state.
 */
#include "Runtime/Files/FileOperations.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/LocalFileSystem.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
    // A file of exactly this size is still read; a larger one is refused before memory is reserved
    // for it.
    const uint64_t kMaxStringFileSize = 0x7FFFFFEF;
    const uint32_t kBackupFlagsMask = 11;
    const uint32_t kBackupFlagsValues = 3;
    const int kRollbackLogMode = kLogModeError | kLogModeFatal;  // 17

    bool ShareHandler(const FileEntry& a, const FileEntry& b)
    {
        // Both pointers must match before one handler is asked to rename or copy directly. Two
        // unbound entries would match as well, so the move and the copy check IsBound first.
        return a.GetHandler() == b.GetHandler() && a.GetAccessor() == b.GetAccessor();
    }

    // Only these failures of a rename mean "do it by copying instead".
    bool CanMoveByCopy(uint32_t error)
    {
        return error == kFileSystemErrorDifferentVolume || error == kFileSystemErrorNotSupported;
    }

    void LogMoveFailure(const char* format, const FileEntry& source, const FileEntry& target, int mode)
    {
        LogFormat(mode, 0, format, source.GetPath(), target.GetPath());
    }

    void LogRollbackFailure(const FileEntry& source, const FileEntry& target, const char* backupPath)
    {
        LogFormat(kRollbackLogMode, 0,
                  "Error while rolling data back after failed file move operation from '%s' to '%s'. Backup is located at '%s'",
                  source.GetPath(), target.GetPath(), backupPath);
    }

    // Removes what a failed move left at the target. A target that is not
    // there has nothing to clean up.
    bool CleanUpTarget(FileEntry& target, bool recursive)
    {
        // Deleting comes first and existence is asked only after a failure, so a missing target
        // counts as cleaned up.
        if (target.Delete(recursive))
            return true;
        return !target.Exists();
    }

    void CleanUpTargetOrLog(FileEntry& source, FileEntry& target)
    {
        if (!CleanUpTarget(target, true))
            LogMoveFailure("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.", source, target, kLogModeError);
    }

    std::string PathWithExtension(const FileEntry& entry, const char* extension)
    {
        return AppendExtension(entry.GetPath(), extension);
    }

    // Returns true once the copy is complete and the source is removed. After a failure the copy
    // is deleted if possible, except where the source could not be restored and the target holds
    // the data as a backup.
    bool MoveByCopy(FileEntry& source, FileEntry& target, uint32_t flags)
    {
        if (!CopyFileOrDirectory(source, target, flags))
        {
            CleanUpTargetOrLog(source, target);
            return false;
        }

        if (source.GetHandler()->IsDirectory(source))
        {
            // Renaming the source aside first makes the delete that follows
            // all-or-nothing for callers that look at the source path.
            FileEntry temporary(PathWithExtension(source, "tmp").c_str());
            // Stays at source if the rename is not possible, so the delete below then works on the
            // original path; after a successful rename it must be temporary, where the data now
            // is.
            FileEntry* toDelete = &source;
            if (ShareHandler(source, temporary))
            {
                if (source.GetHandler()->Move(source, temporary))
                    toDelete = &temporary;
                else if (!CanMoveByCopy(source.GetError()))
                {
                    // Other rename errors end the move before the source is deleted, so the fresh
                    // copy is the one to drop.
                    CleanUpTargetOrLog(source, target);
                    return false;
                }
            }
            else
                source.SetError(kFileSystemErrorDifferentVolume);

            if (toDelete->Delete(true))
                return true;

            // The delete may have run on temporary, whose code callers do not see, so it is
            // carried over to source; the fallback keeps a failure from showing as no error.
            const uint32_t deleteError = toDelete->GetError();
            source.SetError(deleteError != kFileSystemErrorNone ? deleteError : kFileSystemErrorFailed);
            // Bring the data back where the caller expects it. Once it is
            // back, the copy goes too: a failed move leaves one copy of the
            // data, not two, and a kept backup can return to the target.
            if (!CopyFileOrDirectory(target, source, 4))
                LogRollbackFailure(source, target, target.GetPath());
            else
                CleanUpTargetOrLog(source, target);
            return false;
        }

        if (source.Delete(false))
            return true;
        if (source.GetError() == kFileSystemErrorNone)
            source.SetError(kFileSystemErrorFailed);
        if (!CleanUpTarget(target, false))
            LogMoveFailure("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.", source, target, kLogModeError);
        return false;
    }

    bool CopyFileAcrossHandlers(FileEntry& source, FileEntry& target)
    {
        FileAccessor reader;
        FileAccessor writer;
        // The reader opens first so that an unreadable source fails before the target is opened
        // for writing, which could create or empty it.
        if (!reader.Open(source, kReadPermission))
        {
            source.SetError(reader.GetEntry().GetError());
            return false;
        }
        if (!writer.Open(target, kWritePermission))
        {
            source.SetError(writer.GetEntry().GetError());
            return false;
        }

        // source is passed for both roles, so read and write errors end up on the same entry. The
        // writer is closed inside; the reader closes when it goes out of scope.
        return CopyFileContents(reader, writer, source, source);
    }

    FileSystem* FileSystemOrNull()
    {
        return GetFileSystemPointer();
    }
}

// Works in stages: rename, then an optional backup of the target, then copy and delete, then
// restoring the backup if that failed. Returns false at once, without setting an error code, if
// either entry is unbound.
bool MoveFileOrDirectory(FileEntry& source, FileEntry& target, uint32_t flags)
{
    if (!source.IsBound() || !target.IsBound())
        return false;

    if (ShareHandler(source, target))
    {
        if (source.GetHandler()->Move(source, target))
            return true;
        if (!CanMoveByCopy(source.GetError()))
            return false;
    }
    else
        source.SetError(kFileSystemErrorDifferentVolume);

    FileEntry backup;
    bool haveBackup = false;
    // The low two bits are compared as one value, so other flag bits do not matter here. Without
    // an existing target there is nothing to keep.
    if ((flags & 3) == kMoveKeepBackup && target.GetHandler()->Exists(target))
    {
        backup.SetPath(PathWithExtension(target, "bak").c_str());
        // The backup is made and restored by renaming, which needs one handler for both paths.
        // Nothing has been moved yet, so returning here leaves the data at source and target as it
        // was.
        if (!ShareHandler(target, backup))
        {
            target.SetError(kFileSystemErrorDifferentVolume);
            source.SetError(kFileSystemErrorDifferentVolume);
            return false;
        }
        if (!target.GetHandler()->Move(target, backup))
        {
            source.SetError(target.GetError() != kFileSystemErrorNone ? target.GetError() : kFileSystemErrorFailed);
            return false;
        }
        backup.GetHandler()->SetFlags(backup, kBackupFlagsMask, kBackupFlagsValues);
        // Set only after the rename worked; the code below would otherwise restore or delete a
        // backup that was not made.
        haveBackup = true;
    }

    if (MoveByCopy(source, target, flags))
    {
        // The data has arrived by now, so a leftover backup is logged but the move still counts as
        // done.
        if (haveBackup && !backup.Delete(true))
            LogMoveFailure("Unable to delete backup after file move operation from '%s' to '%s'.", source, target, kLogModeError);
        return true;
    }

    if (haveBackup)
    {
        // Keep the reason the move failed, not the restore's result.
        const uint32_t moveError = source.GetError();
        // Relies on MoveByCopy having cleared the target, so that the backup can take the old name
        // again. If the rename fails, the backup's path is logged so the data can be found.
        if (!ShareHandler(backup, target) || !backup.GetHandler()->Move(backup, target))
        {
            if (!ShareHandler(backup, target))
                backup.SetError(kFileSystemErrorDifferentVolume);
            LogRollbackFailure(source, target, backup.GetPath());
        }
        source.SetError(moveError);
    }
    return false;
}

// A failure stops at the first child and leaves what was copied so far; MoveByCopy does the
// cleaning up for a move.
bool CopyFileOrDirectory(FileEntry& source, FileEntry& target, uint32_t flags)
{
    if (!source.IsBound() || !target.IsBound())
        return false;

    if (flags & kCopyDeleteTargetFirst)
        target.GetHandler()->Delete(target, true);

    FileSystemHandler* sourceHandler = source.GetHandler();
    if (sourceHandler->IsDirectory(source))
    {
        dynamic_array<FileEntryInfo> contents(kMemTempAlloc);
        uint64_t context = 0;
        // An unreadable folder must not count as an empty one, or a move
        // would delete what it never copied.
        if (!sourceHandler->Enumerate(source, contents, false, &context, 0))
        {
            if (source.GetError() == kFileSystemErrorNone)
                source.SetError(kFileSystemErrorFailed);
            return false;
        }
        // An existing folder is merged into unless it was deleted above: if the target holds a and
        // b and the source only a, then a is replaced and b stays.
        target.GetHandler()->CreateDirectory(target);
        for (const FileEntryInfo& info : contents)
        {
            FileEntry child(info.path);
            // Only the last component is taken from the child: "src/x.txt" copied into "dst"
            // becomes "dst/x.txt".
            const std::string childTargetPath = std::string(target.GetPath()) + "/" + child.GetFileName();
            FileEntry childTarget(childTargetPath.c_str());
            if (!CopyFileOrDirectory(child, childTarget, kCopyDeleteTargetFirst))
            {
                // Each level passes the code up to its own source, so the entry given to the
                // outermost call ends up with it.
                source.SetError(child.GetError() != kFileSystemErrorNone ? child.GetError() : kFileSystemErrorFailed);
                return false;
            }
        }
        return true;
    }

    if (ShareHandler(source, target))
        return sourceHandler->Copy(source, target);
    return CopyFileAcrossHandlers(source, target);
}

bool DeleteFileOrDirectory(const char* path, bool recursive)
{
    FileEntry entry(path);
    return entry.Delete(recursive);
}

bool DeleteFileOrDirectoryAtPath(const char* path)
{
    return DeleteFileOrDirectory(path, true);
}

std::string ToAbsolutePath(const char* path)
{
    FileSystem* fileSystem = FileSystemOrNull();
    // Without a FileSystem the path comes back unchanged; it must not be null then, as a
    // std::string is built from it.
    return fileSystem != nullptr ? fileSystem->ToAbsolute(path) : std::string(path);
}

bool IsAbsolutePath(const char* path)
{
    FileSystem* fileSystem = FileSystemOrNull();
    return fileSystem != nullptr && fileSystem->IsAbsolute(path);
}

bool IsDirectoryCreated(const char* path)
{
    FileEntry entry(ToAbsolutePath(path).c_str());
    return entry.IsExistingDirectory();
}

bool IsDirectory(const char* path)
{
    return IsDirectoryCreated(path);
}

bool CreateDirectoryIfMissing(const char* path)
{
    FileEntry entry(ToAbsolutePath(path).c_str());
    // An existing path counts as success only if it is a folder; a file of that name gives false.
    if (entry.Exists())
        return entry.IsDirectory();
    return entry.CreateDirectory();
}

bool IsExistingFile(const char* path)
{
    // Asked first whether the path exists: a missing one (a probe for a
    // file that may be there) costs one query instead of two.
    FileEntry entry(ToAbsolutePath(path).c_str());
    return entry.Exists() && !entry.IsDirectory();
}

bool ExistsAtPath(const char* path)
{
    FileEntry entry(path);
    return entry.Exists();
}

bool IsFileInUse(const char* path)
{
    FileEntry entry(path);
    return entry.IsLocked();
}

uint64_t GetFileLength(const char* path)
{
    FileEntry entry(path);
    return entry.Size();
}

bool SetFileFlags(const char* path, uint32_t mask, uint32_t values)
{
    FileEntry entry(path);
    return entry.SetFlags(mask, values);
}

// Adds to outPaths without clearing it; the set sorts the paths and drops duplicates. The return
// value is true on both ways out, so it does not tell whether anything was listed.
bool GetFolderContentsAtPath(const char* path, uint32_t flags, std::set<std::string>& outPaths)
{
    FileSystem* fileSystem = FileSystemOrNull();
    if (fileSystem == nullptr)
        return true;
    dynamic_array<FileEntryInfo> contents(kMemTempAlloc);
    fileSystem->Enumerate(path, contents, false, flags);
    for (const FileEntryInfo& info : contents)
        outPaths.insert(info.path);
    return true;
}

bool ReadStringFromFile(std::string& outText, const char* path)
{
    outText.clear();
    FileEntry entry(path);
    // Asked before opening and used as the exact length: if fewer bytes come back later, the text
    // is cleared and the call fails.
    const uint64_t size = entry.Size();
    FileAccessor reader;
    const bool opened = reader.Open(entry, kReadPermission);
    if (!opened || size > kMaxStringFileSize)
        return false;

    outText.resize(static_cast<size_t>(size));
    bool ok = true;
    if (size != 0)
    {
        uint64_t got = 0;
        ok = reader.Read(size, &outText[0], &got) && got == size;
    }
    reader.Close();
    if (!ok)
        outText.clear();
    return ok;
}

bool WriteBytesToFile(const void* bytes, size_t size, const char* path)
{
    FileAccessor writer;
    if (!writer.Open(path, kWritePermission))
        return false;
    uint64_t written = 0;
    const bool wrote = writer.Write(size, bytes, &written) && written == size;
    // Buffered bytes reach the file only when it closes; a close that fails
    // (a full disk, a lost device) means the file is not what we wrote.
    const bool closed = writer.Close();
    return wrote && closed;
}

bool ReadFromFile(const char* path, void* buffer, uint64_t offset, uint64_t size)
{
    FileAccessor reader;
    if (!reader.Open(path, kReadPermission))
        return false;
    uint64_t got = 0;
    const bool ok = reader.ReadAt(offset, size, buffer, &got);
    reader.Close();
    return ok;
}

bool CreateDirectoryAtPath(const char* path)
{
    const std::string absolute = ToAbsolutePath(path);
    FileEntry entry(absolute.c_str());
    if (entry.Exists())
        return entry.IsDirectory();
    if (entry.CreateDirectory())
        return true;
    FileSystem* fileSystem = FileSystemOrNull();
    // Fetched right after the failed call, before another file operation can replace the text.
    const std::string reason = fileSystem != nullptr ? fileSystem->GetLastErrorText() : std::string();
    PrintConsole("CreateDirectory '%s' failed: %s\n", absolute.c_str(), reason.c_str());
    return false;
}

void SetCurrentDirectoryPath(const char* path)
{
    FileSystem::SetCurrentDirectory(path);
}

void ResetCurrentDirectory()
{
    FileSystem::SetCurrentDirectory("");
}
