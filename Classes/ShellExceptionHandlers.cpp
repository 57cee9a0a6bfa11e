/*
 * Installs a std::terminate handler that prints the uncaught exception's type, text and call
 * stack, runs the handler that was in place before, and aborts if that one returns. The type can
 * only be read from an exception that is being handled, so the logger rethrows the pointer it is
 * given and reads the type inside the catch. A separate function aborts the process at once.
 */
#include "Classes/ShellExceptionHandlers.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <string>
#include <typeinfo>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
std::terminate_handler s_PreviousHandler = nullptr;
bool s_Installed = false;

std::string CallStackSymbols()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    std::string text;
    for (int i = 0; symbols != nullptr && i < count; ++i)
    {
        text += symbols[i];
        text += "\n";
    }
    // The strings lie in the one block that backtrace_symbols allocates, so only the array is
    // freed.
    std::free(symbols);
    return text;
}

std::string DemangledCurrentExceptionType()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr)
        return "unknown";
    int status = 0;
    char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name != nullptr ? name : type->name();
    std::free(name);
    return result;
}

void TerminateHandler()
{
    LogUncaughtException(std::current_exception());
    // The process ends abnormally next: what was logged must not stay in a
    // buffer.
    std::fflush(stdout);
    if (s_PreviousHandler != nullptr)
        s_PreviousHandler();
    std::abort();
}
}  // namespace

void LogUncaughtException(std::exception_ptr exception)
{
    // Terminate can also be reached with no exception in flight, and rethrowing a null pointer is
    // undefined.
    if (exception == nullptr)
        return;
    std::string name = "unknown";
    std::string reason;
    try
    {
        std::rethrow_exception(exception);
    }
    catch (const std::exception& caught)
    {
        name = DemangledCurrentExceptionType();
        reason = caught.what();
    }
    catch (...)
    {
        name = DemangledCurrentExceptionType();
    }
    PrintConsole("Uncaught exception: %s: %s\n%s", name.c_str(), reason.c_str(), CallStackSymbols().c_str());
}

void InstallUncaughtExceptionHandler()
{
    // A second set_terminate would return TerminateHandler itself as the previous handler, which
    // would then call itself without end.
    if (s_Installed)
        return;
    s_Installed = true;
    s_PreviousHandler = std::set_terminate(&TerminateHandler);
}

void ShellAbortProcess()
{
    if (Thread::CurrentThreadIsMainThread())
        std::abort();
}
