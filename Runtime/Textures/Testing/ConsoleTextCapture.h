// Test support: collects the text printed to the console (PrintConsole and
// the other console writers) while it is alive, keeping the console quiet.
// The console hook is process-wide: use one capture at a time.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "Runtime/Core/Logging/Console.h"

class ConsoleTextCapture
{
public:
    ConsoleTextCapture() : m_Previous(GetConsolePrintHook())
    {
        {
            std::lock_guard<std::mutex> lock(Mutex());
            Text().clear();
        }
        SetConsolePrintHook(&Record);
    }
    ~ConsoleTextCapture() { SetConsolePrintHook(m_Previous); }

    ConsoleTextCapture(const ConsoleTextCapture&) = delete;
    ConsoleTextCapture& operator=(const ConsoleTextCapture&) = delete;

    std::string Take()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        std::string text;
        text.swap(Text());
        return text;
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    static int Record(int, const char* format, va_list args)
    {
        char buffer[1024];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        std::lock_guard<std::mutex> lock(Mutex());
        Text() += buffer;
        return 0;
    }

    ConsolePrintHook m_Previous;
};
