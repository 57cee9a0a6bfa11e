#include "Runtime/Core/Logging/Console.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace
{
std::atomic<ConsolePrintHook> s_ConsolePrintHook{nullptr};

FILE* CachedStdout()
{
    static FILE* const s_Stdout = stdout;
    return s_Stdout;
}
}

void SetConsolePrintHook(ConsolePrintHook hook)
{
    s_ConsolePrintHook.store(hook, std::memory_order_release);
}

ConsolePrintHook GetConsolePrintHook()
{
    return s_ConsolePrintHook.load(std::memory_order_acquire);
}

void ConsoleWrite(int consoleType, const char* format, va_list args)
{
    if (ConsolePrintHook hook = GetConsolePrintHook())
    {
        va_list hookArgs;
        va_copy(hookArgs, args);
        const int result = hook(consoleType, format, hookArgs);
        va_end(hookArgs);
        if ((result & 1) == 0)
            return;
    }
    FILE* out = CachedStdout();
    va_list outArgs;
    va_copy(outArgs, args);
    vfprintf(out, format, outArgs);
    va_end(outArgs);
    fflush(out);
}

#define QUARN_DEFINE_CONSOLE_PRINT(name, type)      \
    void name(const char* format, ...)              \
    {                                               \
        va_list args;                               \
        va_start(args, format);                     \
        ConsoleWrite(type, format, args);               \
        va_end(args);                               \
    }

QUARN_DEFINE_CONSOLE_PRINT(PrintConsole, 5)
QUARN_DEFINE_CONSOLE_PRINT(ConsolePrintType0, 0)
QUARN_DEFINE_CONSOLE_PRINT(ConsolePrintType1, 1)
QUARN_DEFINE_CONSOLE_PRINT(ConsolePrintType2, 2)
QUARN_DEFINE_CONSOLE_PRINT(ConsolePrintType3, 3)

#undef QUARN_DEFINE_CONSOLE_PRINT

void PrintLongText(const char* text, int width)
{
    if (text == nullptr)
        return;
    if (width < 0)
        width = 1023;
    if (width == 0)
        return; // a zero width would never advance

    const char* p = text;
    while (*p == '\r' || *p == '\n')
        ++p;

    std::string piece;
    while (*p != '\0')
    {
        int length = 0;
        while (length < width && p[length] != '\0' && p[length] != '\n' && p[length] != '\r')
            ++length;
        piece.assign(p, (size_t)length);
        PrintConsole("%s\n", piece.c_str());
        p += length;
        while (*p == '\r' || *p == '\n')
            ++p;
    }
}
