// What the kit's files share: the engine's null rule and a handler list
// raised part by part. Kit-internal.
#pragma once

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreClasses.h"

namespace Gestures
{
struct GestureEventHandler;

// Present and not destroyed.
inline bool IsAlive(QuarnEngine::Object* object)
{
    return QuarnEngine::Object::op_Implicit(object).IsTrue();
}

// Calls each part of the list in order; a part that raises is logged and
// the next one is called.
void LogHandlerException(const mr::RaisedException& raised);

template<class Call>
void ForEachDelegatePart(System::MulticastDelegate* handlers, Call call)
{
    if (handlers == nullptr)
        return;
    ManagedArray* parts = handlers->invocationList;
    const int32_t count = parts != nullptr ? parts->length : 1;
    for (int32_t i = 0; i < count; ++i)
    {
        System::Delegate* part =
            parts != nullptr ? static_cast<System::Delegate*>(mr::ArrayGetReference(parts, i)) : handlers;
        try
        {
            call(part);
        }
        catch (const mr::RaisedException& raised)
        {
            LogHandlerException(raised);
        }
    }
}

void RaiseGestureEvent(GestureEventHandler* handlers, ManagedObject* sender);
}  // namespace Gestures
