/*
 * Delivers engine log entries to at most two script handlers held in Application's static storage.
 * Registering swaps a pointer atomically, and delivery loads it atomically, so the two may run on
 * different threads.
 */
#include "ScriptingAPI/ApplicationLog.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

using namespace QuarnEngine;

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ApplicationLogCallback)
{
    mr::DescribeDelegate(builder, "QuarnEngine", "LogCallback");
}

namespace
{
ApplicationStatics& LogStatics()
{
    return mr::StaticsOf<Application, ApplicationStatics>();
}
}  // namespace

namespace quarnapi
{
// The handlers are read and written atomically: the engine's log reads
// them from any thread to skip entries no handler would hear.
void ApplicationCallLogCallback(ManagedString* condition, ManagedString* stackTrace, LogType type, Bool invokedOnMainThread)
{
    ApplicationStatics& statics = LogStatics();
    if (invokedOnMainThread.IsTrue())
    {
        // Loads the pointer once and tests and invokes that same copy, so a handler cleared
        // meanwhile cannot turn into a null call.
        if (ApplicationLogCallback* handler = __atomic_load_n(&statics.mainThreadLogHandler, __ATOMIC_ACQUIRE))
            handler->Invoke(condition, stackTrace, type);
    }
    // Loaded only after the main-thread handler has returned, so a threaded handler registered by
    // it hears this same entry. An exception leaving the first handler skips this one.
    if (ApplicationLogCallback* handler = __atomic_load_n(&statics.threadedLogHandler, __ATOMIC_ACQUIRE))
        handler->Invoke(condition, stackTrace, type);
}

void ApplicationRegisterLogCallback(ApplicationLogCallback* handler)
{
    // Replaces the earlier handler instead of combining with it. The release store pairs with the
    // acquire load in delivery.
    __atomic_store_n(&LogStatics().mainThreadLogHandler, handler, __ATOMIC_RELEASE);
}

void ApplicationRegisterLogCallbackThreaded(ApplicationLogCallback* handler)
{
    __atomic_store_n(&LogStatics().threadedLogHandler, handler, __ATOMIC_RELEASE);
}

void DescribeApplicationLog(mr::ClassBuilderOf<Application>& builder)
{
    builder.Statics<ApplicationStatics>();
    builder.StaticField("mainThreadLogHandler", &ApplicationStatics::mainThreadLogHandler);
    builder.StaticField("threadedLogHandler", &ApplicationStatics::threadedLogHandler);
    builder.Method("CallLogCallback", &ApplicationCallLogCallback, kMethodAttrPrivate);
    builder.Method("RegisterLogCallback", &ApplicationRegisterLogCallback, kMethodAttrPublic);
    builder.Method("RegisterLogCallbackThreaded", &ApplicationRegisterLogCallbackThreaded, kMethodAttrPublic);
}
}
