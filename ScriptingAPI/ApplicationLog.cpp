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
void ApplicationCallLogCallback(ManagedString* condition, ManagedString* stackTrace, LogType type, Bool invokedOnMainThread)
{
    ApplicationStatics& statics = LogStatics();
    if (invokedOnMainThread.IsTrue())
    {
        if (ApplicationLogCallback* handler = statics.mainThreadLogHandler)
            handler->Invoke(condition, stackTrace, type);
    }
    if (ApplicationLogCallback* handler = statics.threadedLogHandler)
        handler->Invoke(condition, stackTrace, type);
}

void ApplicationRegisterLogCallback(ApplicationLogCallback* handler)
{
    LogStatics().mainThreadLogHandler = handler;
}

void ApplicationRegisterLogCallbackThreaded(ApplicationLogCallback* handler)
{
    LogStatics().threadedLogHandler = handler;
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
