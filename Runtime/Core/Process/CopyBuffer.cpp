#include "Runtime/Core/Process/CopyBuffer.h"

#include <mutex>

namespace
{
    struct CopyBufferStorage
    {
        std::mutex mutex;
        std::string text;
    };

    CopyBufferStorage& GetStorage()
    {
        static CopyBufferStorage storage;
        return storage;
    }
}

std::string GetSystemCopyBuffer()
{
    CopyBufferStorage& storage = GetStorage();
    std::lock_guard<std::mutex> lock(storage.mutex);
    return storage.text;
}

void SetSystemCopyBuffer(std::string_view text)
{
    CopyBufferStorage& storage = GetStorage();
    std::lock_guard<std::mutex> lock(storage.mutex);
    storage.text.assign(text);
}
