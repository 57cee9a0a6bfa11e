// TextFileUtil: the game's text files (the save file) as whole texts, over
// the native file code of SaveFileIo.h: a write goes to a synced temporary
// renamed over the file, a read refuses files over kSaveFileMaxBytes and
// anything but a regular file. The managed operations raise the class
// library's exceptions: System.IO.FileNotFoundException for a missing file
// on read, System.IO.IOException (the reason in its message) for any other
// failure. The native forms below report the reason in error instead; the
// save manager uses them. Main thread only for the managed operations.
#pragma once

#include <string>

#include "Game/Core/SaveFileIo.h"
#include "ScriptingAPI/CoreClasses.h"

bool TextFileExistsAt(const std::string& path);
// True when the file is gone afterwards (also when there was none).
bool TextFileDeleteIfExists(const std::string& path, std::string& error);
inline bool TextFileWrite(const std::string& path, const std::string& text, std::string& error)
{
    return WriteSaveFileSafely(path, text, error);
}
inline SaveFileReadResult TextFileRead(const std::string& path, std::string& text, std::string& error)
{
    return ReadSaveFile(path, text, error);
}

struct TextFileUtil : ManagedObject
{
    static Bool Exists(ManagedString* path);
    static void DeleteIfExists(ManagedString* path);
    static void Write(ManagedString* path, ManagedString* text);
    static ManagedString* Read(ManagedString* path);
};

QUARN_DECLARE_MANAGED_TYPE(TextFileUtil);

void AddTextFileUtilClasses(mr::AssemblyBuilder& assembly);
