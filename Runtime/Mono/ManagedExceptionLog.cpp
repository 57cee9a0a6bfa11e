#include "Runtime/Mono/ManagedExceptionLog.h"

#include <string>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"

namespace
{
struct ManagedExceptionRecord
{
    std::string message;
    std::string strippedStackTrace;
    std::string stackTrace;
    int errorNum = 0;
    std::string file;
    int line = 0;
};

void ExtractManagedExceptionRecord(ManagedObject* exception, ManagedExceptionRecord& record)
{
    record.message = ManagedClassGetName(ManagedObjectGetClass(exception));
    const std::string message = ManagedStringToUtf8(mr::ExceptionGetMessage(exception));
    if (!message.empty())
        record.message.append(": ").append(message);
    if (ManagedClassDerivesFrom(ManagedObjectGetClass(exception), mr::ClassOf<System::Exception>()))
        record.stackTrace = ManagedStringToUtf8(static_cast<const System::Exception*>(exception)->stackTrace);
    record.strippedStackTrace = record.stackTrace;
    record.errorNum = 0;
    record.file = "currently not available on morvik";
    record.line = -1;
}
}

void LogManagedException(ManagedObject* exception, InstanceID contextInstanceID, const char* prefix)
{
    if (exception == nullptr)
        return;
    ManagedExceptionRecord record;
    ExtractManagedExceptionRecord(exception, record);
    if (prefix != nullptr)
        record.message.insert(0, prefix);

    LogEntry entry;
    entry.message = record.message.c_str();
    entry.stackTrace = record.strippedStackTrace.c_str();
    entry.secondStackTrace = record.stackTrace.c_str();
    entry.errorNum = record.errorNum;
    entry.file = record.file.c_str();
    entry.line = record.line;
    entry.mode = kLogModeManagedException;
    entry.instanceID = contextInstanceID;
    LogEntry::Dispatch(entry);
}
