/*
 * Keeps log handlers in the order they were added and calls each of them for a dispatched message.
 * New nodes go in just before the ring head, and dispatch walks from the node after the head until
 * it meets the head again. One mutex covers adding, removing, dispatching and shutdown, and it
 * stays locked while handlers run, so a handler must not call back into these functions on its own
 * thread.
 */
#include "Runtime/Core/Logging/LogHandlers.h"

#include <mutex>

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
struct LogHandlerNode
{
    LogHandlerNode* next;
    LogHandlerNode* prev;
    LogHandler handler;
};

// The ring head is a self-linked sentinel, allocated with the first handler
// and released by ShutdownLogging.
LogHandlerNode* s_Ring = nullptr;
std::mutex s_RingMutex;

// Builds a fresh va_list for each call, because a handler that reads the list leaves it unusable
// for the next one.
void CallHandler(LogHandler handler, LogType type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    handler(type, format, args);
    va_end(args);
}
}

bool AddLogHandler(LogHandler handler)
{
    if (handler == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(s_RingMutex);
    if (s_Ring == nullptr)
    {
        s_Ring = static_cast<LogHandlerNode*>(MallocLabeled(sizeof(LogHandlerNode), 16, kMemLog));
        if (s_Ring == nullptr)
            return false;
        s_Ring->next = s_Ring;
        s_Ring->prev = s_Ring;
        s_Ring->handler = nullptr;
    }
    LogHandlerNode* node = static_cast<LogHandlerNode*>(MallocLabeled(sizeof(LogHandlerNode), 16, kMemLog));
    if (node == nullptr)
        return false;
    node->handler = handler;
    node->next = s_Ring;
    // The old tail has to be read before s_Ring->prev is overwritten below. In an empty ring that
    // tail is the head itself, so the node becomes both first and last.
    node->prev = s_Ring->prev;
    s_Ring->prev->next = node;
    s_Ring->prev = node;
    return true;
}

// Unlinks the first match only, so a handler added twice needs two calls. The head stays allocated
// even when the last handler goes.
bool RemoveLogHandler(LogHandler handler)
{
    std::lock_guard<std::mutex> lock(s_RingMutex);
    if (s_Ring == nullptr)
        return false;
    for (LogHandlerNode* node = s_Ring->next; node != s_Ring; node = node->next)
    {
        if (node->handler == handler)
        {
            node->prev->next = node->next;
            node->next->prev = node->prev;
            FreeLabeled(node, kMemLog);
            return true;
        }
    }
    return false;
}

void DispatchToLogHandlers(LogType type, const char* message, int errorNum)
{
    std::lock_guard<std::mutex> lock(s_RingMutex);
    if (s_Ring == nullptr)
        return;
    for (LogHandlerNode* node = s_Ring->next; node != s_Ring; node = node->next)
    {
        if (errorNum != 0)
            CallHandler(node->handler, type, "%s (Error: %d)\n\n", message, errorNum);
        else
            CallHandler(node->handler, type, "%s\n\n", message);
    }
}

void ShutdownLogging()
{
    std::lock_guard<std::mutex> lock(s_RingMutex);
    if (s_Ring == nullptr)
        return;
    LogHandlerNode* node = s_Ring->next;
    while (node != s_Ring)
    {
        // The link is read before the node that holds it is freed.
        LogHandlerNode* next = node->next;
        FreeLabeled(node, kMemLog);
        node = next;
    }
    FreeLabeled(s_Ring, kMemLog);
    s_Ring = nullptr;
}
