// The application's folders as the shell reports them.
//
// The platform keeps each application in a container of its own with
// "Documents", "Library" and "Library/Caches". On Linux the container is the
// application's data folder under HOME:
//   container  $XDG_DATA_HOME/quarn3d when that variable holds an absolute
//              path, else $HOME/.local/share/quarn3d
//   documents  <container>/Documents
//   library    <container>/Library
//   caches     <container>/Library/Caches
// The user configuration folder is $HOME/.config/quarn3d, as the local file
// system has it. The bundle is the folder the core reports
// (GetApplicationFolder: $QUARN_BUNDLE, else the executable's folder).
//
// Each folder is worked out once, created (mode 0700, with its parents) the
// first time it is asked for, and kept for the process's life; a null answer
// means the platform has no such folder (no HOME). ShellForgetPaths drops the
// kept answers for hosts and tests that change HOME; texts handed out
// earlier stay valid.
#pragma once

const char* ShellGetBundlePath();
const char* ShellGetDocumentsPath();
const char* ShellGetLibraryPath();
const char* ShellGetCachesPath();
const char* ShellGetUserConfigPath();

void ShellForgetPaths();

// Sets (exclude) or removes the exclude-from-backup attribute of a file or
// folder: the extended attribute "com.apple.MobileBackup" (in Linux's user
// name space, "user.com.apple.MobileBackup") holding one byte of value 1.
// True when the system call succeeded; removing an attribute that is not
// there fails, as the system reports.
bool ShellSetExcludeFromBackup(const char* path, bool exclude);
// Whether the attribute is set (for hosts and tests).
bool ShellIsExcludedFromBackup(const char* path);
