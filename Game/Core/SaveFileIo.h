// The save file on disk, natively (no managed objects, so a forked child may
// call it): reading with a size bound, the safe replacement of its contents
// and the backups of a file the game could not use.
#pragma once

#include <cstddef>
#include <string>

// The largest save file read, in bytes.
inline constexpr size_t kSaveFileMaxBytes = size_t(1) << 20;

enum SaveFileReadResult
{
    kSaveFileRead = 0,
    kSaveFileMissing,
    kSaveFileTooLarge,
    kSaveFileUnreadable,  // the file exists but could not be read
};
// Anything but a regular file (a named pipe, a folder, a device) is
// unreadable, refused without waiting, its path named in error.
SaveFileReadResult ReadSaveFile(const std::string& path, std::string& text, std::string& error);

// Writes the text to a temporary of this process beside the path
// ("<path>.tmp-<pid>-XXXXXX"), syncs it, renames it over the path and syncs
// the folder; leftover temporaries of processes that are gone are removed
// first (a running process's are not). False, with the reason in error,
// when any step fails; the file at the path is then as it was.
bool WriteSaveFileSafely(const std::string& path, const std::string& text, std::string& error);

// Keeps the file at the path as "<path>.bak", the backups before it moving
// to "<path>.bak.1" and "<path>.bak.2" (kSaveBackupGenerations in all; the
// oldest drops out). False, with the reason, when the file could not be
// kept (the backup's name held by a folder, say): the file is then where it
// was, and no older backup is lost.
bool BackUpSaveFile(const std::string& path, std::string& error);
// The backup of a generation: 0 "<path>.bak", n "<path>.bak.<n>".
std::string SaveBackupPath(const std::string& path, int generation);

inline const char* const kSaveTemporaryInfix = ".tmp-";
inline const char* const kSaveBackupSuffix = ".bak";
inline constexpr int kSaveBackupGenerations = 3;

// Called between the synced write and the rename (tests stop a process
// there); null in the game.
extern void (*g_SaveFileBeforeRename)();
