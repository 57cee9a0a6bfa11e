// Console output: standard output (looked up once, flushed after every
// write) or a hook installed by the platform layer. Console types: 0 plain,
// 1 assert, 2 warning, 3 log; PrintConsole uses 5.
#pragma once

#include <cstdarg>

// Returns a value whose bit 0, when set, asks for the text to go to
// standard output as well.
typedef int (*ConsolePrintHook)(int consoleType, const char* format, va_list args);
void SetConsolePrintHook(ConsolePrintHook hook);
ConsolePrintHook GetConsolePrintHook();

void ConsoleWrite(int consoleType, const char* format, va_list args);

#if defined(__GNUC__)
#define QUARN_PRINTF_FORMAT(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define QUARN_PRINTF_FORMAT(fmt, first)
#endif

void PrintConsole(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
void ConsolePrintType0(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
void ConsolePrintType1(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
void ConsolePrintType2(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
void ConsolePrintType3(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);

// Prints text line by line, cutting lines longer than width (-1: 1,023).
void PrintLongText(const char* text, int width = -1);
