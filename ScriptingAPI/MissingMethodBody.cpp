/*
 * Turns a call of a bodiless method into a System.MissingMethodException carrying its name.
 */
#include "ScriptingAPI/MissingMethodBody.h"

#include "Kits/ManagedRuntime/ManagedException.h"

namespace quarnapi
{
void RaiseMissingMethodBody(const char* fullName)
{
    mr::RaiseNamed("System", "MissingMethodException", fullName);
}
}
