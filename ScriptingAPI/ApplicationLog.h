// The managed end of the engine's log: QuarnEngine.Application's two log
// handlers and the method the engine calls with each log entry.
//
//   LogCallback (condition, stackTrace, type)   the handlers' callable type;
//                                               its native-call form takes
//                                               two UTF-8 texts and the type
//                                               as a 32-bit integer
//   Application.RegisterLogCallback (handler)   sets mainThreadLogHandler
//   Application.RegisterLogCallbackThreaded (handler)
//                                               sets threadedLogHandler
//                                               (null clears either)
//   Application.CallLogCallback (condition, stackTrace, type, invokedOnMainThread)
//       the main-thread handler first, only for an entry logged on the main
//       thread; then the threaded handler, whatever the thread; nothing
//       without handlers
//
// The handlers are read once per call, so a handler that replaces the other
// takes effect from the next entry.
#pragma once

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct ApplicationLogCallback : mr::DelegateOf<void, ManagedString*, ManagedString*, LogType> {};

struct ApplicationStatics
{
    ApplicationLogCallback* mainThreadLogHandler;
    ApplicationLogCallback* threadedLogHandler;
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ApplicationLogCallback);

namespace quarnapi
{
void ApplicationCallLogCallback(ManagedString* condition, ManagedString* stackTrace, QuarnEngine::LogType type,
                                Bool invokedOnMainThread);
void ApplicationRegisterLogCallback(QuarnEngine::ApplicationLogCallback* handler);
void ApplicationRegisterLogCallbackThreaded(QuarnEngine::ApplicationLogCallback* handler);

// Adds the statics and the members above to Application's registration.
void DescribeApplicationLog(mr::ClassBuilderOf<QuarnEngine::Application>& builder);
}
