#pragma once

// Small file operations the engine core needs, on the local file system.
// Paths are "/"-separated; every function answers false on failure.

#include <string>

// An existing path answers whether it is a directory; otherwise the directory
// is created (with every missing parent when recursive).
bool CreateDirectoryAt(const std::string& path, bool recursive);

// True for an empty path or an existing directory, false when the path is an
// existing file; otherwise creates missing parents first, then the directory.
bool CreateDirectoryRecursive(const std::string& path);

// An existing path answers whether it is not a directory; a missing one is
// created as an empty file.
bool EnsureFile(const std::string& path);

// Deletes an existing file or directory; a directory's contents go first when
// recursive (symbolic links are removed, never followed). False when the path
// is missing or anything could not be removed.
bool DeletePath(const std::string& path, bool recursive);

// The application's folder: the folder named by QUARN_BUNDLE when it is set,
// else the folder of the running executable. Empty when neither is known.
std::string GetApplicationFolder();
