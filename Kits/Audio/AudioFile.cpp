// Files the kit opens by name: through the file callbacks the system was
// given, else straight through the C library.

#include <cstdio>

#include "Kits/Audio/AudioKitPrivate.h"

namespace audiokit
{
// An open file with one of two backings: a non-null stream means the C library, a null one means
// the system's callbacks with handle and userData. The other functions choose their path by that
// test alone.
struct File
{
    SystemImpl* system = nullptr;
    void* handle = nullptr;
    void* userData = nullptr;
    std::FILE* stream = nullptr;
};

// Once the arguments pass, *file is null on every failure. On success the caller owns the File and
// ends it with CloseFile; size may be null.
FMOD_RESULT OpenFile(SystemImpl* system, const char* name, File** file, unsigned int* size)
{
    if (system == nullptr || name == nullptr || file == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *file = nullptr;
    File* opened = New<File>(FMOD_MEMORY_STREAM_FILE);
    if (opened == nullptr)
        return FMOD_ERR_MEMORY;
    opened->system = system;
    unsigned int length = 0;
    if (system->fileOpen != nullptr)
    {
        const FMOD_RESULT result = system->fileOpen(name, 0, &length, &opened->handle, &opened->userData);
        if (result != FMOD_OK)
        {
            // The callback reported that nothing was opened, so the close callback is not called.
            Delete(opened, FMOD_MEMORY_STREAM_FILE);
            return result;
        }
    }
    else
    {
        opened->stream = std::fopen(name, "rb");
        if (opened->stream == nullptr)
        {
            Delete(opened, FMOD_MEMORY_STREAM_FILE);
            return FMOD_ERR_FILE_NOTFOUND;
        }
        // The length is found by seeking to the end, and the position must return to the start
        // before the first read. It has to fit the unsigned int used for sizes.
        long end = -1;
        if (std::fseek(opened->stream, 0, SEEK_END) == 0)
            end = std::ftell(opened->stream);
        if (end < 0 || end > 0xFFFFFFFFL || std::fseek(opened->stream, 0, SEEK_SET) != 0)
        {
            std::fclose(opened->stream);
            Delete(opened, FMOD_MEMORY_STREAM_FILE);
            return FMOD_ERR_FILE_BAD;
        }
        length = static_cast<unsigned int>(end);
    }
    if (size != nullptr)
        *size = length;
    *file = opened;
    return FMOD_OK;
}

// A short read from the C library still delivers its bytes: asking for 100 with 40 left sets read
// to 40 and returns FMOD_ERR_FILE_EOF.
FMOD_RESULT ReadFile(File* file, void* buffer, unsigned int bytes, unsigned int* read)
{
    if (file == nullptr || (buffer == nullptr && bytes > 0))
        return FMOD_ERR_INVALID_PARAM;
    unsigned int got = 0;
    FMOD_RESULT result = FMOD_OK;
    if (file->stream == nullptr)
    {
        result = file->system->fileRead(file->handle, buffer, bytes, &got, file->userData);
        // Keeps a callback's count from exceeding the buffer the caller passed.
        if (got > bytes)
            got = bytes;
    }
    else
    {
        got = static_cast<unsigned int>(std::fread(buffer, 1, bytes, file->stream));
        if (got < bytes)
            result = std::ferror(file->stream) ? FMOD_ERR_FILE_BAD : FMOD_ERR_FILE_EOF;
    }
    if (read != nullptr)
        *read = got;
    return result;
}

// Positions count from the start of the file; a callback's own result is passed on unchanged.
FMOD_RESULT SeekFile(File* file, unsigned int position)
{
    if (file == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (file->stream == nullptr)
        return file->system->fileSeek(file->handle, position, file->userData);
    return std::fseek(file->stream, static_cast<long>(position), SEEK_SET) == 0 ? FMOD_OK
                                                                                 : FMOD_ERR_FILE_COULDNOTSEEK;
}

// The File is freed even when closing fails, so the pointer must not be used again whatever the
// result, unless it was null.
FMOD_RESULT CloseFile(File* file)
{
    if (file == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    FMOD_RESULT result = FMOD_OK;
    if (file->stream == nullptr)
        result = file->system->fileClose(file->handle, file->userData);
    else if (std::fclose(file->stream) != 0)
        result = FMOD_ERR_FILE_BAD;
    Delete(file, FMOD_MEMORY_STREAM_FILE);
    return result;
}
}  // namespace audiokit
