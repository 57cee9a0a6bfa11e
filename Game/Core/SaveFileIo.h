// The save file on disk, natively (no managed objects, so a forked child may
// call it): reading with a size bound, the safe replacement of its contents
// and the one backup of a file the game could not use.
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
SaveFileReadResult ReadSaveFile(const std::string& path, std::string& text, std::string& error);

// Writes the text to "<path>.tmp", syncs it, renames it over the path and
// syncs the folder. False, with the reason in error, when any step fails;
// the file at the path is then as it was.
bool WriteSaveFileSafely(const std::string& path, const std::string& text, std::string& error);

// Keeps the file at the path as "<path>.bak", replacing an older backup.
bool BackUpSaveFile(const std::string& path, std::string& error);

inline const char* const kSaveTemporarySuffix = ".tmp";
inline const char* const kSaveBackupSuffix = ".bak";

// Called between the synced write and the rename (tests stop a process
// there); null in the game.
extern void (*g_SaveFileBeforeRename)();
