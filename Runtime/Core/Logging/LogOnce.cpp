// LogOnce's memory of what it already logged. The set comes into being when
// the engine empties it after start-up; until then, and after shut-down has
// destroyed it, every LogOnce message is logged.
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeStatic.h"

namespace
{
template<class T>
struct UtilityAllocator
{
    typedef T value_type;
    UtilityAllocator() = default;
    template<class U>
    UtilityAllocator(const UtilityAllocator<U>&) {}
    T* allocate(size_t count) { return static_cast<T*>(MallocLabeled(count * sizeof(T), alignof(T), kMemUtility)); }
    void deallocate(T* p, size_t) { FreeLabeled(p, kMemUtility); }
    template<class U>
    bool operator==(const UtilityAllocator<U>&) const { return true; }
};

struct LogOnceKey
{
    std::string message;
    int mode;
    int instanceID;

    bool operator<(const LogOnceKey& other) const
    {
        if (instanceID != other.instanceID)
            return instanceID < other.instanceID;
        if (mode != other.mode)
            return mode < other.mode;
        // Byte order; a prefix sorts before the longer text.
        return message < other.message;
    }
};

typedef std::set<LogOnceKey, std::less<LogOnceKey>, UtilityAllocator<LogOnceKey>> LogMessageSet;

RuntimeStatic<LogMessageSet> s_LogMessages(kMemUtility, 16, nullptr, "LogMessages",
                                           kRuntimeStaticCreateOnFirstUse, 0);
// Any thread may log once; the set itself is not thread-safe.
std::mutex s_LogMessagesMutex;
}

void LogOnce(const std::string& message, int mode, int instanceID)
{
    {
        std::lock_guard<std::mutex> lock(s_LogMessagesMutex);
        if (LogMessageSet* messages = s_LogMessages.GetIfCreated())
        {
            if (!messages->insert(LogOnceKey{message, mode, instanceID}).second)
                return;
        }
    }
    DebugLog(message.c_str(), 0, "", 0, mode, instanceID, 0, 0);
}

void ClearLogOnceMessages()
{
    std::lock_guard<std::mutex> lock(s_LogMessagesMutex);
    if (LogMessageSet* messages = s_LogMessages.Get())
        messages->clear();
}
