#include "Runtime/Mono/ManagedWrapper.h"

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"

ManagedObject* BindManagedWrapper(ManagedObject* wrapper, Object* native)
{
    if (wrapper == nullptr || native == nullptr)
        return nullptr;
    GlobalObjectMutexLock lock;
    if (ManagedObject* bound = native->GetCachedScriptingObject())
        return bound;
    ManagedObjectSetNative(wrapper, native);
    native->SetCachedScriptingObject(wrapper);
    return wrapper;
}
