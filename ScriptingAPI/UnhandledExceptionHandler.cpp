#include "ScriptingAPI/UnhandledExceptionHandler.h"

#include <string>

#include "Kits/ManagedRuntime/CoreEventArgs.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedExceptionReport.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "ScriptingAPI/InternalCall.h"

namespace quarnapi
{
const char* const kUnhandledExceptionTitle = "Unhandled Exception: ";
const char* const kInnerExceptionTitle = "Inner Exception: ";

namespace
{
// The exception's text: its class's full name, ": " and its message when it
// has one, then its stack trace on the next line when it has one.
std::string ExceptionText(System::Exception* exception)
{
    char name[256];
    mr::ClassGetFullName(exception->klass, name, sizeof(name));
    std::string text = name;
    const std::string message = mr::StringToUtf8(exception->message);
    if (!message.empty())
        text.append(": ").append(message);
    const std::string trace = mr::StringToUtf8(exception->stackTrace);
    if (!trace.empty())
        text.append("\n").append(trace);
    return text;
}

void LogScriptError(const std::string& text)
{
    typedef void LogCall(QuarnEngine::LogType type, ManagedString* message, QuarnEngine::Object* context);
    InternalCall<"QuarnEngine.DebugLogHandler::Internal_Log(QuarnEngine.LogType,System.String,QuarnEngine.Object)", LogCall>()(
        QuarnEngine::LogType::Error, mr::StringFromUtf8(text.c_str(), text.size()), nullptr);
}

// The runtime's unhandled-exception event, with OnUnhandledException as its
// subscriber. Should the handler itself fail, the runtime's own report
// stands in, so that the exception is not lost.
void CatchUnhandledException(ManagedObject* exception, const char* context)
{
    try
    {
        System::UnhandledExceptionEventArgs* args = mr::New<System::UnhandledExceptionEventArgs>();
        args->exceptionObject = exception;
        OnUnhandledException(nullptr, args);
    }
    catch (...)
    {
        mr::ReportUnhandledExceptionByDefault(exception, context);
    }
}
}  // namespace

void RegisterUECatcher()
{
    if (mr::DomainGet() == nullptr)
        mr::RaiseNamed("System", "NullReferenceException", "");
    mr::SetUnhandledExceptionReporter(&CatchUnhandledException);
}

void OnUnhandledException(ManagedObject* sender, System::UnhandledExceptionEventArgs* args)
{
    (void)sender;
    mr::CheckNull(args);
    ManagedObject* exception = args->exceptionObject;
    if (exception != nullptr && mr::ClassDerivesFrom(exception->klass, mr::ClassOf<System::Exception>()))
    {
        try
        {
            LogExceptionChain(mr::StringFromUtf8(kUnhandledExceptionTitle), static_cast<System::Exception*>(exception));
        }
        catch (const mr::RaisedException&)
        {
            // The script log refused the entries: the runtime's own report
            // puts the exception in the log before the process may end.
            mr::ReportUnhandledExceptionByDefault(exception, "unhandled exception");
        }
    }
    typedef void NativeHandlerCall();
    InternalCall<"QuarnEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler()", NativeHandlerCall>()();
}

void LogExceptionChain(ManagedString* title, System::Exception* exception)
{
    std::string heading = mr::StringToUtf8(title);
    for (System::Exception* current = exception; current != nullptr; current = current->innerException)
    {
        LogScriptError(heading + ExceptionText(current));
        heading = kInnerExceptionTitle;
    }
}
}
