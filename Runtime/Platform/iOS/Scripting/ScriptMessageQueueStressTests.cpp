/*
 * Runs three adding threads against repeated deliveries and counts the results. All messages name
 * an object that does not exist, so each delivery prints one "not found" line, and a console hook
 * counts these lines in an atomic.
 */
#include "Runtime/Platform/iOS/Scripting/ScriptMessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
    std::atomic<int> g_StressNotFoundLines{0};

    int CountNotFoundLines(int, const char* format, va_list)
    {
        // Looks at the unformatted text, so the arguments need not be read.
        if (std::strstr(format, "not found") != nullptr)
            g_StressNotFoundLines.fetch_add(1);
        return 0;
    }

    struct StressAdder
    {
        ScriptMessageQueue* queue;
        int count;
    };
}

// Threads add while the main thread delivers frame after frame: every
// message is delivered exactly once.
TEST(Platform_ScriptMessageQueueStress, AddingWhileDelivering)
{
    const int kThreads = 3;
    const int kPerThread = 300;
    ScriptMessageQueue queue;
    const ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&CountNotFoundLines);
    g_StressNotFoundLines.store(0);

    StressAdder adders[kThreads];
    Thread threads[kThreads];
    for (int t = 0; t < kThreads; ++t)
    {
        // Each thread keeps a pointer to its element, so the array must stay alive until the
        // threads have been waited for.
        adders[t] = StressAdder{&queue, kPerThread};
        threads[t].Run([](void* data) -> void* {
            StressAdder& adder = *static_cast<StressAdder*>(data);
            ScriptMessageArgument argument;
            argument.type = ScriptMessageArgument::kTypeString;
            argument.stringValue = "payload";
            argument.stringLength = 7;
            for (int i = 0; i < adder.count; ++i)
                adder.queue->Add("Nobody", "Method", argument);
            return nullptr;
        }, &adders[t]);
    }
    bool running = true;
    while (running)
    {
        SendMessage(queue);
        running = false;
        for (Thread& thread : threads)
            running = running || thread.IsRunning();
    }
    for (Thread& thread : threads)
        thread.WaitForExit();
    // Collects messages added after the loop's last delivery. The total must then be 3 * 300 =
    // 900.
    SendMessage(queue);
    SetConsolePrintHook(previous);

    EXPECT_EQ(g_StressNotFoundLines.load(), kThreads * kPerThread);
    EXPECT_EQ(queue.GetCount(), 0u);
}
