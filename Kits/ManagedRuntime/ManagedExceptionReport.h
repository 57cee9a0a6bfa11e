// The runtime's own report of an exception that nobody can hand back
// ("Unhandled managed exception (context): Class: message", an error),
// whatever reporter is installed (ManagedException.h): for an installed
// reporter whose own path failed.
#pragma once

struct ManagedObject;

namespace mr
{
void ReportUnhandledExceptionByDefault(ManagedObject* exception, const char* context);
}
