/*
 * Writes the engine's problem entries to one file through a callback on its log. Starting opens
 * the file before registering ListEntry, and stopping unregisters it before closing. Both share
 * s_File with the logging threads, so s_Mutex guards each use of it.
 */
#include "Classes/PlayerProblemLog.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
std::mutex s_Mutex;
std::FILE* s_File = nullptr;

// Entries come from any thread.
void ListEntry(const char* message, const char*, LogType type, bool)
{
    const std::string line = PlayerProblemLine(message, type);
    if (line.empty())
        return;
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_File == nullptr)
        return;
    std::fputs(line.c_str(), s_File);
    // Flushed per entry, so that the lines survive a process that ends without closing its files.
    std::fflush(s_File);
}
}  // namespace

std::string PlayerProblemLine(const char* message, int logType)
{
    const char* kind = nullptr;
    switch (logType)
    {
        case LogType_Error: kind = "error"; break;
        case LogType_Assert: kind = "assert"; break;
        case LogType_Warning: kind = "warning"; break;
        case LogType_Exception: kind = "exception"; break;
        default: return std::string();
    }
    const char* text = message != nullptr ? message : "";
    // Only the first line is kept: a warning "a\nb" becomes "warning: a". A null message leaves
    // just "warning: ".
    const char* end = std::strchr(text, '\n');
    return std::string(kind) + ": " + std::string(text, end != nullptr ? static_cast<size_t>(end - text) : std::strlen(text)) + "\n";
}

bool StartPlayerProblemLog(const std::string& path)
{
    // Closes an earlier list first; if the new file then fails to open, nothing is listed.
    StopPlayerProblemLog();
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_File = file;
    }
    GlobalCallbackList<const char*, const char*, LogType, bool>& list = GetEngineEventCallbackTable().logEntry;
    if (!list.Contains(&ListEntry))
        list.Register(&ListEntry);
    return true;
}

void StopPlayerProblemLog()
{
    GetEngineEventCallbackTable().logEntry.Unregister(&ListEntry);
    std::lock_guard<std::mutex> lock(s_Mutex);
    // Null when no list was started.
    if (s_File != nullptr)
        std::fclose(s_File);
    s_File = nullptr;
}
