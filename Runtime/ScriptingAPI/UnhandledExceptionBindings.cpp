#include "Runtime/ScriptingAPI/UnhandledExceptionBindings.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Core/Threads/Thread.h"

namespace
{
std::atomic<ScriptingCrashHook> s_CrashHook{nullptr};
}  // namespace

ScriptingCrashHook SetScriptingCrashHook(ScriptingCrashHook hook)
{
    return s_CrashHook.exchange(hook);
}

ScriptingCrashHook GetScriptingCrashHook()
{
    return s_CrashHook.load();
}

void UnhandledExceptionHandlerNativeHandler()
{
    if (!Thread::CurrentThreadIsMainThread())
        return;
    // The log entries of the exception went out before this call; whatever
    // a stream still buffers must not be lost with the process.
    std::fflush(nullptr);
    if (ScriptingCrashHook hook = s_CrashHook.load())
        hook();
    std::abort();
}
