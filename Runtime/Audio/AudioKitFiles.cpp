/*
 * Serves the audio kit's file callbacks from the engine's file system. Open turns the name into an
 * absolute path, refuses it unless a mounted handler serves it or it lies below the data folder,
 * and hands out a heap-allocated FileAccessor as the handle. Read and seek work on that handle,
 * and close deletes it, so it must not be used afterwards.
 */
#include "Runtime/Audio/AudioKitFiles.h"

#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/WordFormat.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"

namespace
{
// Splits at both kinds of slash and matches whole elements only: "a/../b" is caught, while "a..b"
// passes.
bool HasParentElement(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// The character after the prefix must be a slash, so "/data2/x" is not inside "/data". The folder
// has to come without a trailing slash, and an empty one contains nothing.
bool IsInside(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// The absolute path the kit may open, or empty when the name leads outside
// the places data is read from.
std::string ResolveKitFile(const char* name)
{
    // Parent elements are refused in the name as given, because the folder check below compares
    // text only and would accept "/data/../x".
    if (name == nullptr || name[0] == '\0' || HasParentElement(name))
        return std::string();
    FileSystem* fileSystem = GetFileSystemPointer();
    if (fileSystem == nullptr)
        return std::string();
    FileSystem& files = *fileSystem;
    const std::string absolute = files.ToAbsolute(name);
    FileSystemHandler* handler = files.FindHandler(absolute.c_str());
    // Paths served by the root or local handler are plain disk files and go on to the folder
    // check.
    if (handler != files.GetRootHandler() && handler != static_cast<FileSystemHandler*>(files.GetLocalHandler()))
        return absolute;  // a mounted archive, bundle or memory file
    if (IsInside(absolute, GetDataFolderPath()))
        return absolute;
    return std::string();
}
}  // namespace

FMOD_RESULT AudioKitFileOpen(const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData)
{
    // Cleared before anything can fail, so a refused open leaves a null handle.
    if (handle != nullptr)
        *handle = nullptr;
    const std::string path = ResolveKitFile(name);
    if (path.empty())
    {
        const std::string message = FormatString("Audio file '%s' lies outside the player's data and is not opened.",
                                                 name != nullptr ? name : "");
        DebugLog(message.c_str(), 0, "Runtime/Audio/AudioKitFiles.cpp", 0, kLogModeError);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    FileAccessor* file = QUARN_NEW(FileAccessor, kMemAudio)();
    if (!file->Open(path.c_str(), kReadPermission))
    {
        QUARN_DELETE(file, kMemAudio);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    if (fileSize != nullptr)
        *fileSize = static_cast<unsigned int>(file->Size());
    if (handle != nullptr)
        *handle = file;
    return FMOD_OK;
}

FMOD_RESULT AudioKitFileClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return FMOD_ERR_FILE_BAD;
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    // The accessor is deleted even when closing fails, so the result is taken first and the handle
    // is gone either way.
    const bool closed = file->Close();
    QUARN_DELETE(file, kMemAudio);
    return closed ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

FMOD_RESULT AudioKitFileRead(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead,
                             void* userData)
{
    if (handle == nullptr)
        return FMOD_ERR_INTERNAL;
    uint64_t read = 0;
    const bool ok = static_cast<FileAccessor*>(handle)->Read(sizeBytes, buffer, &read);
    // Stored before the error check, so the kit gets the count on failure too.
    if (bytesRead != nullptr)
        *bytesRead = static_cast<unsigned int>(read);
    if (!ok)
        return FMOD_ERR_FILE_BAD;
    // A short read still delivers its bytes: asking for 4096 with 1000 left reports 1000 together
    // with the end-of-file result.
    return read < sizeBytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT AudioKitFileSeek(void* handle, unsigned int position, void* userData)
{
    if (handle == nullptr)
        return FMOD_ERR_INTERNAL;
    return static_cast<FileAccessor*>(handle)->Seek(position, kBeginning) ? FMOD_OK : FMOD_ERR_FILE_BAD;
}
