// Test support of the immediate-mode GUI: a capture of what the engine's log
// prints while it lives, and events made in one line.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Player/Services/GUIEventManager.h"

namespace imguitest
{
// Collects console text while alive (one at a time: the hook is global).
class LogCapture
{
public:
    LogCapture() : m_Previous(GetConsolePrintHook())
    {
        Text().clear();
        SetConsolePrintHook(&Record);
    }
    ~LogCapture() { SetConsolePrintHook(m_Previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // What was printed since the last Take.
    std::string Take()
    {
        std::string text;
        text.swap(Text());
        return text;
    }
    // How often the text occurs in what was printed since the last Take.
    size_t Count(const std::string& needle) const
    {
        size_t count = 0;
        for (size_t at = Text().find(needle); at != std::string::npos; at = Text().find(needle, at + needle.size()))
            ++count;
        return count;
    }

private:
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    static int Record(int, const char* format, va_list args)
    {
        char buffer[4096];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        Text() += buffer;
        return 0;
    }

    ConsolePrintHook m_Previous;
};

inline InputEventRecord MakeEvent(int32_t type, float x = 0.0f, float y = 0.0f, int32_t display = 0)
{
    InputEventRecord event(display);
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    return event;
}
}  // namespace imguitest
