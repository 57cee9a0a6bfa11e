// Test support: records every log entry dispatched while it is alive, from
// any thread, and keeps the console quiet meanwhile. Captures nest; each one
// restores the console hook it found. The captures' one log callback is
// registered before main and stays: the callback list is not locked, and a
// thread may log while a capture starts or ends.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"

class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        std::string stackTrace;
        LogType type;
        bool isMainThread;
    };

    explicit LogCapture(bool silenceConsole = true)
        : m_PreviousHook(GetConsolePrintHook()), m_SilencedConsole(silenceConsole)
    {
        static_cast<void>(s_CallbackRegistered);
        if (m_SilencedConsole)
            SetConsolePrintHook(&SilentConsole);
        std::lock_guard<std::mutex> lock(LiveMutex());
        LiveCaptures().push_back(this);
    }

    ~LogCapture()
    {
        {
            std::lock_guard<std::mutex> lock(LiveMutex());
            std::vector<LogCapture*>& live = LiveCaptures();
            live.erase(std::find(live.begin(), live.end(), this));
        }
        if (m_SilencedConsole)
            SetConsolePrintHook(m_PreviousHook);
    }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> Entries() const
    {
        std::lock_guard<std::mutex> lock(*m_Mutex);
        return m_Entries;
    }

    std::vector<std::string> Messages() const
    {
        std::lock_guard<std::mutex> lock(*m_Mutex);
        std::vector<std::string> messages;
        for (const Entry& entry : m_Entries)
            messages.push_back(entry.message);
        return messages;
    }

    std::vector<LogType> Types() const
    {
        std::lock_guard<std::mutex> lock(*m_Mutex);
        std::vector<LogType> types;
        for (const Entry& entry : m_Entries)
            types.push_back(entry.type);
        return types;
    }

    bool Contains(std::string_view substring) const { return Count(substring) > 0; }

    int Count(std::string_view substring) const
    {
        std::lock_guard<std::mutex> lock(*m_Mutex);
        return (int)std::count_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& entry) {
            return entry.message.find(substring) != std::string::npos;
        });
    }

    size_t Size() const
    {
        std::lock_guard<std::mutex> lock(*m_Mutex);
        return m_Entries.size();
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(*m_Mutex);
        m_Entries.clear();
    }

private:
    // The callback list matches entries by function only, so all captures
    // share one registration and a list of the live ones.
    static std::mutex& LiveMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    static std::vector<LogCapture*>& LiveCaptures()
    {
        static std::vector<LogCapture*> captures;
        return captures;
    }

    static void OnLogEntry(const char* message, const char* stackTrace, LogType type, bool isMainThread)
    {
        std::lock_guard<std::mutex> liveLock(LiveMutex());
        for (LogCapture* capture : LiveCaptures())
        {
            std::lock_guard<std::mutex> lock(*capture->m_Mutex);
            capture->m_Entries.push_back(Entry{message, stackTrace, type, isMainThread});
        }
    }

    static int SilentConsole(int, const char*, va_list) { return 0; }

    static bool RegisterCallback()
    {
        GetEngineEventCallbackTable().logEntry.Register(&OnLogEntry);
        return true;
    }
    static inline const bool s_CallbackRegistered = RegisterCallback();

    // On the heap: a capture usually lives on a test's stack, and a mutex
    // there would outlive it for ThreadSanitizer (std::mutex ends without a
    // call it sees) and be taken for whatever lock the stack holds next.
    std::unique_ptr<std::mutex> m_Mutex = std::make_unique<std::mutex>();
    std::vector<Entry> m_Entries;
    ConsolePrintHook m_PreviousHook;
    bool m_SilencedConsole;
};
