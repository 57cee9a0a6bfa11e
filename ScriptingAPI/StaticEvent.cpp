#include "ScriptingAPI/StaticEvent.h"

#include "Kits/ManagedRuntime/ManagedException.h"

namespace quarnapi
{
System::Delegate* CheckedEventValue(System::Delegate* value, const ManagedClass* eventClass)
{
    if (value != nullptr && !mr::ClassDerivesFrom(value->klass, eventClass))
        mr::RaiseNamed("System", "InvalidCastException", "Specified cast is not valid.");
    return value;
}
}
